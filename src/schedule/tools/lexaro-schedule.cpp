// lexaro-schedule: replays review histories through the scheduler.
//   lexaro-schedule replay [--retention R] [--no-fuzz]  < reviews  > schedules
//   lexaro-schedule check BASE [--retention R] [--no-fuzz]
#include "store/uDM.h"
#include "uReplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns the exit status 2, which main passes on for a wrong command line.
int usage() {
    std::fputs("usage: lexaro-schedule replay [--retention R] [--no-fuzz]\n"
               "  reads id<TAB>time<TAB>rating lines (time ISO 8601 UTC, rating 1-4) and\n"
               "  writes id<TAB>time<TAB>rating<TAB>state<TAB>stability<TAB>difficulty<TAB>due\n"
               "usage: lexaro-schedule check BASE [--retention R] [--no-fuzz]\n"
               "  replays every word's answers in the word base BASE and names each stored\n"
               "  schedule that differs (exit status 1 if any)\n",
               stderr);
    return 2;
}

// Compares the schedules stored in a word base with those that a replay of its answers gives.
// Returns 0 when they agree, 1 when some differ and 2 when the base cannot be read, so a script
// can tell a difference from a failure.
int check(const fsrs::TScheduler& scheduler, const QString& path) {
    // Tested before the base is opened, so a mistyped path is reported as a missing file.
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "lexaro-schedule: %s: no such file\n", qPrintable(path));
        return 2;
    }
    TDM dm(path);
    const TResult connected = dm.ConnectToDataBase();
    // The second test runs only once connected; the message below picks its text by which of the
    // two failed.
    if (!connected.Ok || !dm.ScheduleReady()) {
        std::fprintf(stderr, "lexaro-schedule: %s: %s\n", qPrintable(path),
                     qPrintable(connected.Ok ? dm.ScheduleFault() : connected.eMessage));
        return 2;
    }
    QList<TDM::TReview> reviews;
    QHash<int32_t, fsrs::TCard> schedules;
    QString error;
    if (!dm.ReadAllReviews(reviews, &error) || !dm.ReadAllSchedules(schedules, &error)) {
        std::fprintf(stderr, "lexaro-schedule: %s: %s\n", qPrintable(path), qPrintable(error));
        return 2;
    }
    QList<fsrs::THistoryAnswer> answers;
    for (const TDM::TReview& r : reviews)
        answers.append({r.N, r.At, r.Rating});
    const QStringList differences = fsrs::CompareWithReplay(scheduler, answers, schedules);
    for (const QString& d : differences)
        std::printf("%s\n", qPrintable(d));
    // The summary follows the differences on standard output, and is printed even when there are
    // none.
    std::printf("%lld answers of %lld words checked; schedules that differ: %lld\n",
                static_cast<long long>(answers.size()), static_cast<long long>(schedules.size()),
                static_cast<long long>(differences.size()));
    dm.Disconnect();
    return differences.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    QString base;
    // The base must come straight after check. "check --no-fuzz" leaves it unset and falls through
    // to the usage text, since the command is not replay either.
    if (command == QLatin1String("check") && !args.isEmpty() && !args.first().startsWith('-'))
        base = args.takeFirst();
    else if (command != QLatin1String("replay"))
        return usage();
    fsrs::TParameters p;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--no-fuzz")) {
            // Options change the parameters before the scheduler is built from them below.
            p.Fuzz = false;
        } else if (a == QLatin1String("--retention") && !args.isEmpty()) {
            bool ok = false;
            p.Retention = args.takeFirst().toDouble(&ok);
            // Both ends are refused: at 0 or 1 the interval formula has no usable result. A
            // --retention without a value ends in the usage text.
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
    if (!base.isEmpty())
        return check(scheduler, base);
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
        // Lines saved with CR LF would otherwise carry the CR into the last field, the rating.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString result, error;
        if (replay.Add(line, number, result, error)) {
            writer << result << '\n';
        } else {
            // Flushed first, so that results of earlier lines come out before the error when both
            // streams share a terminal.
            writer.flush();
            std::fprintf(stderr, "lexaro-schedule: %s\n", qPrintable(error));
            // A bad line does not stop the run: later lines are still replayed, and the exit
            // status becomes 1.
            failed = true;
        }
    }
    writer.flush();
    return failed ? 1 : 0;
}
