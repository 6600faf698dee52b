// lexaro-schedule: replays review histories through the scheduler.
//   lexaro-schedule replay [--retention R] [--no-fuzz]  < reviews  > schedules
#include "uReplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

int usage() {
    std::fputs("usage: lexaro-schedule replay [--retention R] [--no-fuzz]\n"
               "  reads id<TAB>time<TAB>rating lines (time ISO 8601 UTC, rating 1-4) and\n"
               "  writes id<TAB>time<TAB>rating<TAB>state<TAB>stability<TAB>difficulty<TAB>due\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.takeFirst() != QLatin1String("replay"))
        return usage();
    fsrs::TParameters p;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--no-fuzz")) {
            p.Fuzz = false;
        } else if (a == QLatin1String("--retention") && !args.isEmpty()) {
            bool ok = false;
            p.Retention = args.takeFirst().toDouble(&ok);
            if (!ok || p.Retention <= 0 || p.Retention >= 1) {
                std::fputs("lexaro-schedule: the retention must be a number between 0 and 1\n",
                           stderr);
                return 2;
            }
        } else {
            return usage();
        }
    }
    const fsrs::TScheduler scheduler(p);
    fsrs::TReplay replay(scheduler);

    QFile in, out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 2;
    QTextStream reader(&in), writer(&out);
    reader.setEncoding(QStringConverter::Utf8);
    writer.setEncoding(QStringConverter::Utf8);
    bool failed = false;
    int number = 0;
    QString line;
    while (reader.readLineInto(&line)) {
        ++number;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString result, error;
        if (replay.Add(line, number, result, error)) {
            writer << result << '\n';
        } else {
            writer.flush();
            std::fprintf(stderr, "lexaro-schedule: %s\n", qPrintable(error));
            failed = true;
        }
    }
    writer.flush();
    return failed ? 1 : 0;
}
