// The program's writers run here for the crash tests to kill: each commit the store
// reports is told on stdout, one number a line, before the next write starts.
//   crash_child edit BASE COUNT     edits words 1..COUNT, one commit each
//   crash_child replace BASE FILE   replaces the base from an exchange file
//   crash_child edits BASE FILE     imports an exchange file's edits
//   crash_child threecol BASE FILE  imports a three-column file
//   crash_child answer BASE SEED    answers words for ever, one commit each: after each
//                                   answer "N<TAB>ms<TAB>rating" (a rating drawn from SEED,
//                                   the time a clock moved by hand from the last answer)
#include "QuietJobHost.h"
#include "store/uDM.h"
#include "uClock.h"
#include "uExchangeJobs.h"
#include "uFsrs.h"
#include "uGlobals.h"
#include "uJob.h"

#include <QApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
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

// Answers the first words of the base as a learner would, each answer on the card the
// store holds, and tells each answer once RecordAnswer has returned.
int answerForEver(TDM& dm, quint32 seed) {
    QList<TDM::TReview> before;
    if (!dm.ReadAllReviews(before))
        return 1;
    int64_t last = 1736496000000; // 2025-01-10, or the last answer of an earlier run
    for (const TDM::TReview& r : before)
        last = std::max(last, r.At);
    fsrs::TManualClock clock(last + 1000);
    QRandomGenerator rng(seed);
    const fsrs::TScheduler scheduler; // the program's defaults, as the check's
    for (;;) {
        const int32_t n = 1 + int32_t(rng.bounded(20));
        const int rating = 1 + int(rng.bounded(4));
        bool failed = false;
        const std::optional<fsrs::TCard> card = dm.ReadSchedule(n, &failed);
        if (failed)
            return 1;
        const fsrs::TCard next =
            scheduler.Next(card.value_or(fsrs::TCard{}), clock.NowMs(), rating).value();
        if (!dm.RecordAnswer(n, clock.NowMs(), rating, int(rng.bounded(5000)), next).Ok)
            return 1;
        std::printf("%d\t%lld\t%d\n", n, static_cast<long long>(clock.NowMs()), rating);
        std::fflush(stdout);
        // From a few seconds to a few days on.
        clock.Advance(1000 + int64_t(rng.bounded(3 * 24 * 3600)) * 1000);
    }
}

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
    if (args[1] == QLatin1String("answer"))
        return answerForEver(dm, args[3].toUInt());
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
