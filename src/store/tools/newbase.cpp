// lexaro-newbase PATH [--starter FILE]: creates a new word base at PATH, empty or
// filled from a word exchange file in one transaction.
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uExchangeFormat.h"
#include "uLineFields.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr, "usage: lexaro-newbase PATH [--starter FILE]\n");
    return 2;
}

// Fills the new base from the file the way the replacement import reads it: blank
// lines and lines without a word are left out, every word starts unlearned.
bool fill(const QString& base, const QString& file, qsizetype* added, QString* error) {
    textfile::LineReader in;
    if (!in.Open(file, error))
        return false;
    TDM dm(base);
    const TResult connected = dm.ConnectToDataBase();
    if (!connected.Ok) {
        *error = connected.eMessage;
        return false;
    }
    const TResult r = dm.AddNewWords([&in](TeWord& w) {
        QString line;
        while (in.Next(line)) {
            if (ParseExchangeLine(line, w) && !w.word.isEmpty()) {
                w.hidden = false;
                return true;
            }
        }
        return false;
    });
    // A read error ends the words early: then the words read so far are not the file.
    const bool ok = r.Ok && !in.Failed();
    if (!r.Ok)
        *error = r.eMessage;
    else if (in.Failed())
        *error = in.ErrorString();
    *added = r.N;
    QString detachError;
    if (!dm.Disconnect(&detachError) && ok) {
        *error = detachError;
        return false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString path, starter;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--starter") && i + 1 < args.size() && starter.isEmpty())
            starter = args[++i];
        // An option is never taken for a file name ("./-name" reaches such a file).
        else if (args[i].startsWith(QLatin1Char('-')) || !path.isEmpty())
            return usage();
        else
            path = args[i];
    }
    if (path.isEmpty())
        return usage();
    QString error;
    if (!CreateWordBase(path, &error)) {
        std::fprintf(stderr, "lexaro-newbase: %s\n", qPrintable(error));
        return 1;
    }
    if (starter.isEmpty())
        return 0;
    qsizetype added = 0;
    if (!fill(path, starter, &added, &error)) {
        // A base half made would pass for a filled one at the next start.
        QFile::remove(path);
        std::fprintf(stderr, "lexaro-newbase: %s: %s\n", qPrintable(starter), qPrintable(error));
        return 1;
    }
    std::printf("lexaro-newbase: %s holds %lld words from %s\n", qPrintable(path),
                static_cast<long long>(added), qPrintable(starter));
    return 0;
}
