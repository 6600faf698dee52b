// The program's writers run here for the crash tests to kill: each commit the store
// reports is told on stdout, one number a line, before the next write starts.
//   crash_child edit BASE COUNT     edits words 1..COUNT, one commit each
//   crash_child replace BASE FILE   replaces the base from an exchange file
//   crash_child edits BASE FILE     imports an exchange file's edits
//   crash_child threecol BASE FILE  imports a three-column file
#include "QuietJobHost.h"
#include "store/uDM.h"
#include "uExchangeJobs.h"
#include "uGlobals.h"
#include "uJob.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

void tell(long n) {
    std::printf("%ld\n", n);
    std::fflush(stdout);
}

// An import's owner: a progress position is the line in hand.
struct Host : TQuietJobHost {
    void ProgressPos(int pos) override {
        if (pos > 0)
            tell(pos);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    SetProgramPath(QFileInfo(args[2]).absolutePath() + QStringLiteral("/Lexaro"));
    TDM dm(args[2]);
    if (!dm.ConnectToDataBase().Ok)
        return 1;
    DM = &dm;
    if (args[1] == QLatin1String("edit")) {
        const int count = args[3].toInt();
        for (int n = 1; n <= count; ++n) {
            TWordLookup w = dm.ReadWordByN(n);
            if (!w.Ok || !w.Found)
                return 1;
            w.Word.translated = QStringLiteral("edited %1").arg(n);
            if (!dm.EditWord(w.Word).Ok)
                return 1;
            tell(n);
        }
        return 0;
    }
    Host host;
    if (args[1] == QLatin1String("replace"))
        TJob::Launch<TImportBaseThread>(&host, args[3]);
    else if (args[1] == QLatin1String("edits"))
        TJob::Launch<TImportEdits>(&host, args[3]);
    else if (args[1] == QLatin1String("threecol"))
        TJob::Launch<TImport3Col>(&host, args[3]);
    else
        return 2;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [] {
        if (TJob::RunningCount() == 0)
            QCoreApplication::quit();
    });
    poll.start(20);
    return app.exec();
}
