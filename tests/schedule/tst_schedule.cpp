// The scheduler against the reference's table, the replay of text histories, and
// the lexaro-schedule tool on real input.
#include "TestBase.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uClock.h"
#include "uFsrs.h"
#include "uIniFile.h"
#include "uQueue.h"
#include "uReplay.h"
#include "uReviewHistory.h"
#include "uScheduleSettings.h"
#include "uStats.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cmath>

using namespace fsrs;

using StatAnswers = QList<TStatAnswer>;
using StatRows = QList<TStatScheduleRow>;
using DayCounts = QMap<int, int>; // day index -> count; days not named count 0
// Lets the aliases serve as types of test data columns. The macro takes one argument, so a bare
// QMap<int, int> would be split at its comma; the alias avoids that.
Q_DECLARE_METATYPE(StatAnswers)
Q_DECLARE_METATYPE(StatRows)
Q_DECLARE_METATYPE(DayCounts)

namespace {

// One review of the table: the fields up to rating are what goes into the scheduler, those from
// state on are the card expected after it. Times are UTC milliseconds, with -1 for a text that
// could not be read.
struct TVectorRow {
    QString sequence;
    double retention = 0;
    bool fuzz = false;
    int64_t time = 0;
    int rating = 0;
    QString state;
    int step = 0;
    double stability = 0, difficulty = 0;
    int64_t due = 0;
    int scheduledDays = 0, reps = 0, lapses = 0;
};

// A table that cannot be opened gives an empty list, which referenceTable turns into a failure by
// asking for more than 1000 rows.
QList<TVectorRow> readVectors() {
    QList<TVectorRow> rows;
    QFile f(QStringLiteral(LEXARO_SCHEDULE_DATA "/fsrs-vectors.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> c = line.split('\t');
        // Also drops the empty piece that split leaves after the last line break.
        if (c.size() != 13)
            continue;
        TVectorRow r;
        r.sequence = QString::fromUtf8(c[0]);
        r.retention = c[1].toDouble();
        r.fuzz = c[2] == "1";
        // -1 marks an unreadable time, so that the test can name the row instead of throwing here.
        r.time = ParseUtc(QString::fromUtf8(c[3])).value_or(-1);
        r.rating = c[4].toInt();
        r.state = QString::fromUtf8(c[5]);
        r.step = c[6].toInt();
        r.stability = c[7].toDouble();
        r.difficulty = c[8].toDouble();
        r.due = ParseUtc(QString::fromUtf8(c[9])).value_or(-1);
        r.scheduledDays = c[10].toInt();
        r.reps = c[11].toInt();
        r.lapses = c[12].toInt();
        rows << r;
    }
    return rows;
}

// The tolerance is relative to the expected value b above 1 and absolute below it: 1e-7 for 0.212,
// but 2.5e-5 for 250.
bool near(double a, double b) {
    return std::abs(a - b) <= 1e-7 * std::max(1.0, std::abs(b));
}

// Names a review for a failure message; i counts from 0, the text from 1.
QString where(const TVectorRow& r, int i) {
    return QStringLiteral("%1, review %2").arg(r.sequence).arg(i + 1);
}

} // namespace

// Each slot is a test, and a slot ending in _data supplies the rows for its namesake. The tests
// that need a base make a TestBase of their own, so none depends on what another has stored.
class TstSchedule : public QObject {
    Q_OBJECT
private slots:
    void publishedCheck();
    void referenceTable();
    void replayRefusesBadLines_data();
    void replayRefusesBadLines();
    void toolReplaysAndReports();
    void utcTimesAsTheCalendarHasThem();
    void historyLines_data();
    void historyLines();
    void settingsFallBackToDefaults_data();
    void settingsFallBackToDefaults();
    void settingsRoundTrip();
    void learnerDayStartsAtItsHour_data();
    void learnerDayStartsAtItsHour();
    void queueOrderAndLimits();
    void olderBaseGetsTheTablesOnce();
    void answersAreTheTruthAndUndoGoesBack();
    void aRefusedAnswerChangesNothing_data();
    void aRefusedAnswerChangesNothing();
    void deletingAWordRemovesItsHistory();
    void checkNamesEveryDifference();
    void replacementKeepsTheHistoryOfWordsThatComeBack();
    void queueOverARealBaseAsTheDaysGoBy();
    void statsOverSmallHistories_data();
    void statsOverSmallHistories();
    void statsReadAgreeWithTheWholeHistory();
};

// Good x6, Again x2, Good x5 from 2022-11-29 12:30 UTC, each at its due time.
void TstSchedule::publishedCheck() {
    TParameters p;
    // With fuzz the intervals would be spread around their computed values and could not be
    // compared with fixed numbers.
    p.Fuzz = false;
    const TScheduler s(p);
    TCard card;
    int64_t now = ParseUtc(QStringLiteral("2022-11-29T12:30:00Z")).value();
    QList<int> intervals;
    // The first Good leaves the card in its learning steps (0 days), the second moves it on to 2
    // days. The two Agains give 0 days each, and the Good after them starts again from 2 days
    // instead of the 498 reached before.
    for (int rating : {3, 3, 3, 3, 3, 3, 1, 1, 3, 3, 3, 3, 3}) {
        card = s.Next(card, now, rating).value();
        intervals << card.ScheduledDays;
        // The next answer comes exactly when the card falls due, so the expected intervals hold
        // for a learner who is neither early nor late.
        now = card.Due;
    }
    QCOMPARE(intervals, (QList<int>{0, 2, 11, 46, 163, 498, 0, 0, 2, 4, 7, 12, 21}));
}

// Every review of the reference's sequences gives the reference's card.
void TstSchedule::referenceTable() {
    const QList<TVectorRow> rows = readVectors();
    // Guards against passing on a missing or cut table, for which the loop below would check
    // little or nothing.
    QVERIFY(rows.size() > 1000);
    QString sequence;
    TCard card;
    // Empty until the first row, because retention and fuzz come from the table and each sequence
    // needs a scheduler of its own.
    std::optional<TScheduler> s;
    int index = 0;
    for (const TVectorRow& r : rows) {
        // A change of name starts a new sequence with a fresh card, so the rows of one sequence
        // must stand together and in the order of their reviews.
        if (r.sequence != sequence) {
            sequence = r.sequence;
            TParameters p;
            p.Retention = r.retention;
            p.Fuzz = r.fuzz;
            s.emplace(p);
            card = {};
            index = 0;
        }
        // Catches the -1 of an unreadable time before it reaches the scheduler.
        QVERIFY2(r.time >= 0 && r.due >= 0, qPrintable(where(r, index)));
        // The computed card, not the table's, goes into the next review, so errors add up along a
        // sequence as they would in use.
        card = s->Next(card, r.time, r.rating).value();
        // The counter steps here, once per row; the checks below share the finished text.
        const QString at = where(r, index++);
        QVERIFY2(StateName(card.State) == r.state, qPrintable(at));
        QVERIFY2(card.Step == r.step, qPrintable(at));
        QVERIFY2(near(card.Stability, r.stability),
                 qPrintable(at + QStringLiteral(": stability %1, expected %2")
                                     .arg(card.Stability, 0, 'g', 12)
                                     .arg(r.stability, 0, 'g', 12)));
        QVERIFY2(near(card.Difficulty, r.difficulty),
                 qPrintable(at + QStringLiteral(": difficulty %1, expected %2")
                                     .arg(card.Difficulty, 0, 'g', 12)
                                     .arg(r.difficulty, 0, 'g', 12)));
        // Due times are compared to the millisecond, without the tolerance given to stability and
        // difficulty.
        QVERIFY2(card.Due == r.due, qPrintable(at + QStringLiteral(": due ") + FormatUtc(card.Due) +
                                               QStringLiteral(", expected ") + FormatUtc(r.due)));
        QVERIFY2(card.ScheduledDays == r.scheduledDays, qPrintable(at));
        QVERIFY2(card.Reps == r.reps && card.Lapses == r.lapses, qPrintable(at));
    }
}

// The second column is a word that the error must contain, so a line refused for the wrong reason
// fails as well.
void TstSchedule::replayRefusesBadLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("why");
    QTest::newRow("rating 0") << "a\t2025-05-08T06:40:00Z\t0"
                              << "rating";
    QTest::newRow("rating 5") << "a\t2025-05-08T06:40:00Z\t5"
                              << "rating";
    QTest::newRow("rating text") << "a\t2025-05-08T06:40:00Z\tgood"
                                 << "rating";
    QTest::newRow("local time") << "a\t2025-05-08T06:40:00\t3"
                                << "time";
    QTest::newRow("no date") << "a\tyesterday\t3"
                             << "time";
    QTest::newRow("two fields") << "a\t2025-05-08T06:40:00Z"
                                << "tabs";
    QTest::newRow("empty id") << "\t2025-05-08T06:40:00Z\t3"
                              << "id";
    // Correct in itself, but a week earlier than the answer already replayed for the same id, so
    // the refusal depends on the state kept for x.
    QTest::newRow("before the last") << "x\t2025-05-01T00:00:00Z\t3"
                                     << "before";
}

// A bad line is named and left out; the lines around it are replayed as if it were
// not there.
void TstSchedule::replayRefusesBadLines() {
    QFETCH(QString, line);
    QFETCH(QString, why);
    TParameters p;
    p.Fuzz = false;
    const TScheduler s(p);
    // The second answer comes ten minutes after the first. Both share the id x, so a bad line that
    // touched its card would show in the second result.
    const QStringList good = {QStringLiteral("x\t2025-05-08T06:40:00Z\t3"),
                              QStringLiteral("x\t2025-05-08T06:50:00Z\t3")};
    const TReplayResult clean = ReplayLines(s, good);
    QCOMPARE(clean.Errors, QStringList());
    const TReplayResult r = ReplayLines(s, {good[0], line, good[1]});
    // Equal output also means that the refused line leaves no line of its own.
    QCOMPARE(r.Lines, clean.Lines);
    QCOMPARE(r.Errors.size(), 1);
    QVERIFY2(r.Errors[0].startsWith(QStringLiteral("line 2: ")), qPrintable(r.Errors[0]));
    QVERIFY2(r.Errors[0].contains(why), qPrintable(r.Errors[0]));
}

void TstSchedule::toolReplaysAndReports() {
    // Two words are mixed to show that each keeps its own card. The fourth line has a rating out
    // of range, and the fifth repeats its time with a good one, so the refused line must not have
    // moved w1 forward.
    const QByteArray input = "w1\t2022-11-29T12:30:00Z\t3\n"
                             "w2\t2022-11-29T12:31:00Z\t1\n"
                             "w1\t2022-11-29T12:40:00Z\t3\n"
                             "w1\t2022-12-01T12:40:00Z\t9\n"
                             "w1\t2022-12-01T12:40:00Z\t3\n";
    QProcess tool;
    tool.start(QStringLiteral(LEXARO_SCHEDULE_TOOL),
               {QStringLiteral("replay"), QStringLiteral("--no-fuzz")});
    QVERIFY(tool.waitForStarted());
    tool.write(input);
    // Closing the channel tells the tool that its input has ended; without it the tool could wait
    // for more lines.
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished());
    // One bad line makes the exit code 1, though the other four are still replayed and printed.
    QCOMPARE(tool.exitCode(), 1); // the bad rating
    const QStringList out = QString::fromUtf8(tool.readAllStandardOutput())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Results come in the order of the input. The last one shows the chain for w1: due on 1
    // December, answered on time with Good, stability 10.9710, and so due 11 days later.
    QCOMPARE(out,
             (QStringList{
                 "w1\t2022-11-29T12:30:00Z\t3\tlearning\t2.3065\t2.1181\t2022-11-29T12:40:00Z",
                 "w2\t2022-11-29T12:31:00Z\t1\tlearning\t0.2120\t6.4133\t2022-11-29T12:32:00Z",
                 "w1\t2022-11-29T12:40:00Z\t3\treview\t2.3065\t2.1112\t2022-12-01T12:40:00Z",
                 "w1\t2022-12-01T12:40:00Z\t3\treview\t10.9710\t2.1043\t2022-12-12T12:40:00Z"}));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("line 4: ")), qPrintable(err));

    tool.start(QStringLiteral(LEXARO_SCHEDULE_TOOL), {QStringLiteral("check-everything")});
    QVERIFY(tool.waitForFinished());
    // A command the tool does not know gives 2, apart from the 1 for bad input lines.
    QCOMPARE(tool.exitCode(), 2);
}

// The replay's own reading and writing of UTC times agrees with Qt's calendar, and
// refuses dates the calendar does not have.
void TstSchedule::utcTimesAsTheCalendarHasThem() {
    // A fixed start value gives the same 5000 times on each run, so a failure can be repeated.
    uint32_t seed = 7;
    for (int i = 0; i < 5000; ++i) {
        // The product is meant to wrap; unsigned arithmetic makes that well defined.
        seed = seed * 1103515245u + 12345u;
        // The start is 1900-01-01, and the largest seed, just under 2^32, times 2200 ms reaches
        // about 299 years further. The seed is widened first, as the product does not fit 32 bits.
        // Every third round adds i milliseconds, which brings in times that are not multiples of
        // 200 ms.
        const int64_t ms = -2208988800000LL + int64_t(seed) * 2200 + (i % 3 ? 0 : i); // 1900..2200
        const QString text = FormatUtc(ms);
        const QDateTime qt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        // The fraction is written only when there is one. For times before 1970 the remainder is
        // negative, but still not zero.
        QCOMPARE(text,
                 qt.toString(ms % 1000 ? "yyyy-MM-ddTHH:mm:ss.zzzZ" : "yyyy-MM-ddTHH:mm:ssZ"));
        QCOMPARE(ParseUtc(text), std::optional<int64_t>(ms));
    }
    QCOMPARE(ParseUtc("2024-02-29T00:00:00Z"),
             std::optional<int64_t>(
                 QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()));
    // Fraction digits count from the left: .5 is 500 milliseconds, not 5.
    QCOMPARE(ParseUtc("2025-05-08T06:40:00.5Z"), ParseUtc("2025-05-08T06:40:00.500Z"));
    // Among these are a day, a month and an hour that do not exist, a blank in place of the T, and
    // a fraction with no digit or with four. The last text begins with a full-width 2, a digit in
    // Unicode but not in ASCII.
    for (const char* bad :
         {"2023-02-29T00:00:00Z", "2025-13-01T00:00:00Z", "2025-04-31T00:00:00Z",
          "2025-05-08T24:00:00Z", "2025-05-08T06:60:00Z", "2025-05-08 06:40:00Z",
          "2025-05-08T06:40:00.Z", "2025-05-08T06:40:00.1234Z", "２025-05-08T06:40:00Z"})
        QVERIFY2(!ParseUtc(QString::fromUtf8(bad)), bad);
}

void TstSchedule::historyLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("word"); // empty: the line is refused
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("why"); // a part of the reason
    QTest::newRow("plain") << "house\t2025-05-08T06:40:00Z\t3\t1500"
                           << "house"
                           << "2025-05-08T06:40:00Z" << 3 << 1500 << "";
    // An empty duration field is allowed and reads as 0, but its tab must be there: the row with
    // three fields is refused.
    QTest::newRow("milliseconds, no duration")
        << QString::fromUtf8("дом\t2025-05-08T06:41:00.250Z\t1\t") << QString::fromUtf8("дом")
        << "2025-05-08T06:41:00.250Z" << 1 << 0 << "";
    QTest::newRow("local time") << "a\t2025-05-08T06:40:00\t3\t0"
                                << ""
                                << "" << 0 << 0 << "time";
    QTest::newRow("rating 0") << "a\t2025-05-08T06:40:00Z\t0\t0"
                              << ""
                              << "" << 0 << 0 << "rating";
    QTest::newRow("negative duration") << "a\t2025-05-08T06:40:00Z\t2\t-5"
                                       << ""
                                       << "" << 0 << 0 << "duration";
    QTest::newRow("three fields") << "a\t2025-05-08T06:40:00Z\t2"
                                  << ""
                                  << "" << 0 << 0 << "tabs";
    // A word made of blanks counts as no word.
    QTest::newRow("no word") << " \t2025-05-08T06:40:00Z\t2\t0"
                             << ""
                             << "" << 0 << 0 << "word";
}

// Lines read as answers, bad ones refused with their reason; what is read is written
// back the same.
void TstSchedule::historyLines() {
    QFETCH(QString, line);
    QFETCH(QString, word);
    QFETCH(QString, why);
    QString reason;
    const std::optional<THistoryLine> h = ParseHistoryLine(line, &reason);
    // An empty word in the row means that the line must be refused; the row's other expected
    // values are then not looked at.
    if (word.isEmpty()) {
        QVERIFY(!h);
        QVERIFY2(reason.contains(why), qPrintable(reason));
        return;
    }
    QVERIFY2(h, qPrintable(reason));
    QCOMPARE(h->Word, word);
    // QTEST compares with the column of that name in the current row. Formatting the time back to
    // text shows that the .250 of the second row is kept.
    QTEST(FormatUtc(h->At), "time");
    QTEST(h->Rating, "rating");
    QTEST(h->DurationMs, "duration");
    QCOMPARE(ParseHistoryLine(HistoryLineText(*h)), h);
    // A word with a tab or a line break keeps to one line and one field.
    THistoryLine odd = *h;
    // Starts from a line that has been read, so only the word is unusual.
    odd.Word = QStringLiteral("a\tb\nc");
    QCOMPARE(ParseHistoryLine(HistoryLineText(odd))->Word, QStringLiteral("a b c"));
}

void TstSchedule::settingsFallBackToDefaults_data() {
    QTest::addColumn<QStringList>("lines"); // of the [Schedule] section
    QTest::addColumn<double>("retention");
    QTest::addColumn<int>("newPerDay");
    QTest::addColumn<QList<int>>("learning");
    QTest::addColumn<QList<int>>("relearning");
    QTest::addColumn<int>("hour");
    QTest::addColumn<bool>("fuzz");
    // The default steps in minutes: 1 and 10 for learning, 10 for relearning.
    const QList<int> dl{1, 10}, dr{10};
    QTest::newRow("no section") << QStringList() << 0.9 << 20 << dl << dr << 4 << true;
    // Units are turned into minutes: 2m 1h 1d gives 2, 60, 1440. An empty RelearningSteps is a
    // valid value meaning no steps, and does not bring back the default.
    QTest::newRow("all set") << QStringList{"Retention=0.85",         "NewPerDay=5",
                                            "LearningSteps=2m 1h 1d", "RelearningSteps=",
                                            "DayStartHour=0",         "Fuzz=0"}
                             << 0.85 << 5 << QList<int>{2, 60, 1440} << QList<int>{} << 0 << false;
    // Numbers that can be read but lie outside the allowed range are treated like missing ones;
    // they are not moved to the nearest limit.
    QTest::newRow("out of range") << QStringList{"Retention=0.99", "NewPerDay=-3",
                                                 "DayStartHour=24"}
                                  << 0.9 << 20 << dl << dr << 4 << true;
    QTest::newRow("not numbers") << QStringList{"Retention=high", "NewPerDay=many", "Fuzz=yes"}
                                 << 0.9 << 20 << dl << dr << 4 << true;
    // An unknown unit and a step of zero length each make their list invalid.
    QTest::newRow("bad steps") << QStringList{"LearningSteps=10x", "RelearningSteps=0m"} << 0.9
                               << 20 << dl << dr << 4 << true;
    // One bad step discards the whole list. The result is the default 1 and 10; keeping the valid
    // 1m would have given 1 alone.
    QTest::newRow("too long a step")
        << QStringList{"LearningSteps=1m 31d"} << 0.9 << 20 << dl << dr << 4 << true;
}

void TstSchedule::settingsFallBackToDefaults() {
    QFETCH(QStringList, lines);
    TIniFile ini;
    // The row's lines are put after the section header and so belong to it; a row without lines
    // leaves the header with nothing below it.
    ini.SetLines(QStringList{"[Main]", "Language=0", "[Schedule]"} + lines);
    const TScheduleSettings s = ReadScheduleSettings(ini);
    QTEST(s.Retention, "retention");
    QTEST(s.NewPerDay, "newPerDay");
    QTEST(s.LearningSteps, "learning");
    QTEST(s.RelearningSteps, "relearning");
    QTEST(s.DayStartHour, "hour");
    QTEST(s.Fuzz, "fuzz");
    // No row sets this key, so its default must come through whatever the others hold.
    QCOMPARE(s.ReviewsPerDay, 200);
}

void TstSchedule::settingsRoundTrip() {
    // The fields are set away from the defaults used above, since a value lost in writing would
    // otherwise be hidden by the fallback in reading.
    TScheduleSettings s;
    s.Retention = 0.875;
    s.NewPerDay = 0;
    s.ReviewsPerDay = 9000;
    s.LearningSteps = {1, 90, 2880};
    // An empty list must be written in a way that reads back as empty, not as the default step.
    s.RelearningSteps = {};
    s.DayStartHour = 23;
    s.Fuzz = false;
    TIniFile ini;
    WriteScheduleSettings(ini, s);
    QCOMPARE(ReadScheduleSettings(ini), s);
    // 2880 minutes are two whole days and are written as 2d; 90 minutes are no whole number of
    // hours and stay 90m.
    QVERIFY(ini.Lines().contains(QStringLiteral("LearningSteps=1m 90m 2d")));
}

void TstSchedule::learnerDayStartsAtItsHour_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("offsetHours");
    QTest::addColumn<QString>("start");
    // 04:00 in Moscow (UTC+3) is 01:00 UTC.
    QTest::newRow("03:59 local is yesterday")
        << "2025-05-08T00:59:00Z" << 3 << "2025-05-07T01:00:00Z";
    QTest::newRow("04:00 local is today") << "2025-05-08T01:00:00Z" << 3 << "2025-05-08T01:00:00Z";
    QTest::newRow("late evening") << "2025-05-08T20:30:00Z" << 3 << "2025-05-08T01:00:00Z";
    // 03:00 UTC is 22:00 on 7 May at UTC-5. That day began at 04:00 local time, which is 09:00 UTC
    // on the 7th.
    QTest::newRow("west of UTC") << "2025-05-08T03:00:00Z" << -5 << "2025-05-07T09:00:00Z";
    QTest::newRow("UTC") << "2025-05-08T04:00:00Z" << 0 << "2025-05-08T04:00:00Z";
}

void TstSchedule::learnerDayStartsAtItsHour() {
    QFETCH(QString, now);
    QFETCH(int, offsetHours);
    QFETCH(QString, start);
    // The last argument gives the offset from UTC in seconds for a moment. It is passed in, so the
    // result does not depend on the time zone of the machine running the test.
    const TDay d =
        LearnerDay(ParseUtc(now).value(), 4, [offsetHours](int64_t) { return offsetHours * 3600; });
    QCOMPARE(FormatUtc(d.Start), start);
    // Holds because the offset is constant here, with no change of clocks inside the day.
    QCOMPARE(d.End - d.Start, kDayMs);
}

// Learning words whose step is due, then reviews by due date, then new words in the
// set's order, each within what is left of the day's limits.
void TstSchedule::queueOrderAndLimits() {
    const int64_t now = ParseUtc(QStringLiteral("2025-05-08T12:00:00Z")).value();
    // A learner's day from 04:00 to 04:00 at UTC+3, so a review due at 20:00 UTC still belongs to
    // today.
    const TDay day{ParseUtc(QStringLiteral("2025-05-08T01:00:00Z")).value(),
                   ParseUtc(QStringLiteral("2025-05-09T01:00:00Z")).value()};
    // Makes a card that has been answered before; a word without a card is a new one.
    const auto card = [](TState state, const char* due) {
        TCard c;
        c.State = state;
        c.Stability = 2;
        c.Difficulty = 5;
        c.Due = ParseUtc(QString::fromLatin1(due)).value();
        return std::optional<TCard>(c);
    };
    const QList<TQueueWord> words = {
        {1, std::nullopt},
        {2, card(TState::Review, "2025-05-08T20:00:00Z")},   // due tonight
        {3, card(TState::Learning, "2025-05-08T11:55:00Z")}, // step due
        {4, card(TState::Review, "2025-05-01T09:00:00Z")},   // overdue
        {5, std::nullopt},
        {6, card(TState::Review, "2025-05-09T02:00:00Z")},     // tomorrow
        {7, card(TState::Relearning, "2025-05-08T12:05:00Z")}, // step in five minutes
        {8, card(TState::Relearning, "2025-05-08T11:00:00Z")}, // step due earlier
        {9, std::nullopt},
    };
    TQueue q = BuildQueue(words, now, day, {20, 200}, {});
    // Due steps go first by time, 8 (11:00) before 3 (11:55). Reviews follow, 4 from a week ago
    // before 2, which is due later today but inside the day. New words 1, 5, 9 keep the set's
    // order. Word 6 falls after the day's end and 7 is not due for five minutes.
    QCOMPARE(q.Order, (QList<int>{8, 3, 4, 2, 1, 5, 9}));
    QCOMPARE(q.New, 3);
    QCOMPARE(q.Learning, 3); // 7 counts, though it waits for its time
    QCOMPARE(q.Review, 2);
    // A next due time is given when there is nothing to show now.
    QVERIFY(!q.NextDue);

    // Limits: one new word left of two, one review left of three.
    q = BuildQueue(words, now, day, {2, 3}, {1, 2});
    QCOMPARE(q.Order, (QList<int>{8, 3, 4, 1}));
    QCOMPARE(q.New, 1);
    QCOMPARE(q.Review, 1);

    // Nothing due now: the next due time is the waiting relearning step.
    q = BuildQueue(words, now, day, {0, 0}, {});
    // Limits of zero stop new words and reviews, while learning steps already begun go on.
    QCOMPARE(q.Order, (QList<int>{8, 3}));
    // Indexes count from 0, so these are words 6 and 7.
    q = BuildQueue({words[5], words[6]}, now, day, {20, 200}, {});
    QVERIFY(q.Order.isEmpty());
    // The earlier of the two times: word 7 in five minutes, not word 6 tomorrow.
    QCOMPARE(q.NextDue, ParseUtc(QStringLiteral("2025-05-08T12:05:00Z")));
}

// A base made before the schedule: the first open adds both tables (and the reader's
// right to read them) and leaves the words as they were; the next open adds nothing.
void TstSchedule::olderBaseGetsTheTablesOnce() {
    // The argument false leaves the schema to this test, which builds the one with words but
    // without the schedule's tables.
    TestBase base(false);
    QVERIFY2(base.ok(), qPrintable(base.error()));
    for (const QString& statement : WordBaseSchema())
        base.exec(statement);
    base.exec("insert into words (N, word, translated) values (7, 'house', 'дом')");
    // Asks Firebird's own catalogue, where names that were not quoted are stored in capitals.
    const auto tables = [&] {
        return base
            .scalar("select count(*) from rdb$relations where rdb$relation_name in ('REVIEWS', "
                    "'SCHEDULE')")
            .toInt();
    };
    QCOMPARE(tables(), 0);
    // The first round must add the tables, the second must find them and still succeed. Each round
    // uses a new TDM, as a new start of the program would.
    for (int open = 0; open < 2; ++open) {
        TDM dm(base.path());
        QVERIFY(dm.ConnectToDataBase().Ok);
        QVERIFY2(dm.ScheduleReady(), qPrintable(dm.ScheduleFault()));
        QVERIFY(dm.Disconnect());
        QCOMPARE(tables(), 2);
    }
    // Privilege S is the right to select, with one row for each of the two tables.
    QCOMPARE(base.scalar("select count(*) from rdb$user_privileges where rdb$user = "
                         "'LEXARO_READER' and rdb$relation_name in ('REVIEWS', 'SCHEDULE') and "
                         "rdb$privilege = 'S'")
                 .toInt(),
             2);
    QCOMPARE(base.scalar("select word || '=' || translated from words where N = 7").toString(),
             QString::fromUtf8("house=дом"));
}

// Each answer stores its review and the word's new schedule; replaying the stored
// reviews gives the stored schedule; undo steps back one answer at a time.
void TstSchedule::answersAreTheTruthAndUndoGoesBack() {
    TestBase base;
    QVERIFY2(base.ok(), qPrintable(base.error()));
    base.exec("insert into words (N, word) values (3, 'go')");
    TDM dm(base.path());
    QVERIFY(dm.ConnectToDataBase().Ok);
    QVERIFY(dm.ScheduleReady());
    TParameters p;
    p.Fuzz = false;
    const TScheduler s(p);

    // A word that was never answered has no schedule at all, which is not the same as a default
    // card.
    QVERIFY(!dm.ReadSchedule(3).has_value());
    int64_t now = ParseUtc(QStringLiteral("2025-05-08T06:40:00.123Z")).value();
    // Holds the schedule as it was before each answer, for the undo below; the first entry is
    // empty because the word was new.
    QList<std::optional<TCard>> before;
    QList<int64_t> ids;
    std::optional<TCard> card;
    for (int rating : {3, 3, 1, 4}) {
        // A word without a schedule starts from a default card.
        const TCard next = s.Next(card.value_or(TCard{}), now, rating).value();
        int64_t id = 0;
        QVERIFY(dm.RecordAnswer(3, now, rating, 1500, next, &id).Ok);
        before << card;
        ids << id;
        card = next;
        QCOMPARE(dm.ReadSchedule(3), card);
        // Answers come 61 seconds after the due time, so the replay must use the stored times and
        // cannot get by with the due ones.
        now = next.Due + 61 * 1000;
    }
    QList<TDM::TReview> reviews;
    QVERIFY(dm.ReadReviews(3, reviews));
    QCOMPARE(reviews.size(), 4);
    // The milliseconds must survive the store, as the replay works from these times.
    QCOMPARE(reviews[0].At, ParseUtc(QStringLiteral("2025-05-08T06:40:00.123Z")).value());
    TCard replayed;
    // Starts from a default card and relies on ReadReviews giving the answers in the order they
    // were made.
    for (const TDM::TReview& r : reviews)
        replayed = s.Next(replayed, r.At, r.Rating).value();
    QCOMPARE(std::optional<TCard>(replayed), dm.ReadSchedule(3));

    // Newest first, because each entry of before is the state left by the answers older than it.
    // The last round restores the empty entry, so the schedule must be gone again and not merely
    // reset. The index is signed, as it has to pass below 0 to end the loop.
    for (int i = ids.size() - 1; i >= 0; --i) {
        QVERIFY(dm.UndoAnswer(ids[i], 3, before[i]).Ok);
        QCOMPARE(dm.ReadSchedule(3), before[i]);
        QVERIFY(dm.ReadReviews(3, reviews));
        QCOMPARE(reviews.size(), i);
    }
}

// An answer with a rating outside 1-4, or to a word that is not there, is refused
// with its reason: neither a review nor a schedule is written, the word's own stay.
void TstSchedule::aRefusedAnswerChangesNothing_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("why"); // a part of the message
    QTest::newRow("rating 5") << 1 << 5 << "rating 5 is not one of 1";
    QTest::newRow("rating 0") << 1 << 0 << "rating 0 is not one of 1";
    QTest::newRow("rating -1") << 1 << -1 << "rating -1 is not one of 1";
    // Any text contains an empty one, so for this row the check is that there is a message, not
    // what it says.
    QTest::newRow("no such word") << 99 << 3 << "";
}

void TstSchedule::aRefusedAnswerChangesNothing() {
    QFETCH(int, n);
    QFETCH(int, rating);
    QFETCH(QString, why);
    TestBase base;
    base.exec("insert into words (N, word) values (1, 'a')");
    TDM dm(base.path());
    QVERIFY(dm.ConnectToDataBase().Ok);
    const TScheduler s;
    const TCard first = s.Next(TCard{}, 0, 3).value();
    // A valid answer comes first, so that there is a review and a schedule which the refused
    // answer could damage.
    QVERIFY(dm.RecordAnswer(1, 0, 3, 0, first).Ok);
    // Differs from the stored card, so an overwritten schedule would show in the last check.
    TCard card;
    card.State = TState::Review;
    card.Stability = 3;
    card.Difficulty = 5;
    card.Due = 1000;
    const TResult r = dm.RecordAnswer(n, 60000, rating, 0, card);
    QVERIFY(!r.Ok);
    QVERIFY(!r.eMessage.isEmpty());
    QVERIFY2(r.eMessage.contains(why), qPrintable(r.eMessage));
    // Counts the whole table, so a row written for the missing word 99 would be found too.
    QCOMPARE(base.scalar("select count(*) from reviews").toInt(), 1);
    QCOMPARE(base.scalar("select count(*) from schedule").toInt(), 1);
    QCOMPARE(dm.ReadSchedule(1), std::optional<TCard>(first));
}

void TstSchedule::deletingAWordRemovesItsHistory() {
    TestBase base;
    base.exec("insert into words (N, word) values (1, 'a')");
    base.exec("insert into words (N, word) values (2, 'b')");
    TDM dm(base.path());
    QVERIFY(dm.ConnectToDataBase().Ok);
    const TScheduler s;
    // Both words get the same answer; the second shows that deleting the first touches nothing
    // else.
    for (int n : {1, 2})
        QVERIFY(dm.RecordAnswer(n, 0, 3, 0, s.Next(TCard{}, 0, 3).value()).Ok);
    QVERIFY(dm.DeleteWord(1).Ok);
    QCOMPARE(base.scalar("select count(*) from reviews where N = 1").toInt(), 0);
    QCOMPARE(base.scalar("select count(*) from schedule where N = 1").toInt(), 0);
    QCOMPARE(base.scalar("select count(*) from reviews where N = 2").toInt(), 1);
}

// The tool's check agrees with what the answers wrote, and names a schedule changed
// behind their back and one with no answers at all.
void TstSchedule::checkNamesEveryDifference() {
    TestBase base;
    for (int n : {1, 2, 3})
        base.exec(QStringLiteral("insert into words (N, word) values (%1, 'w%1')").arg(n));
    {
        // The block closes this connection before the tool, a separate process, opens the same
        // base.
        TDM dm(base.path());
        QVERIFY(dm.ConnectToDataBase().Ok);
        const TScheduler s; // with fuzz, as the program answers
        for (int n : {1, 2}) {
            TCard card;
            // The words start a second apart, so their histories are not equal.
            int64_t now = ParseUtc(QStringLiteral("2025-01-10T08:00:00Z")).value() + n * 1000;
            for (int rating : {3, 3, 3, 2, 3, 1, 3, 4}) {
                card = s.Next(card, now, rating).value();
                QVERIFY(dm.RecordAnswer(n, now, rating, 900, card).Ok);
                // Three hours late each time, so the check has to work from the real times of the
                // answers.
                now = card.Due + 3 * 3600 * 1000;
            }
        }
        QVERIFY(dm.Disconnect());
    }
    // Returns the exit code and puts both output streams into one text, so the checks need not
    // know which stream a message uses.
    const auto run = [&](QString* out) {
        QProcess tool;
        tool.start(QStringLiteral(LEXARO_SCHEDULE_TOOL), {QStringLiteral("check"), base.path()});
        tool.waitForFinished(60000);
        *out = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        return tool.exitCode();
    };
    QString out;
    QCOMPARE(run(&out), 0);
    // Two words with eight answers each make 16; word 3 has none yet and is not counted.
    QVERIFY2(
        out.contains(QStringLiteral("16 answers of 2 words checked; schedules that differ: 0")),
        qPrintable(out));

    // Written straight into the table, past RecordAnswer, so the schedule no longer follows from
    // the stored answers.
    base.exec("update schedule set stability = stability + 1 where N = 2");
    base.exec("insert into schedule (N, state, step, stability, difficulty, due, scheduled_days, "
              "reviews, lapses) values (3, 2, 0, 5, 5, current_timestamp, 5, 1, 0)");
    // Differences give 1, a base that cannot be opened gives 2 (below), and agreement gave 0.
    QCOMPARE(run(&out), 1);
    QVERIFY2(out.contains(QStringLiteral("word 2: the schedule says")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("word 3: a schedule without answers")), qPrintable(out));
    // The untouched word must not be reported along with the others.
    QVERIFY2(!out.contains(QStringLiteral("word 1:")), qPrintable(out));

    QTemporaryDir empty;
    QProcess tool;
    tool.start(QStringLiteral(LEXARO_SCHEDULE_TOOL),
               {QStringLiteral("check"), empty.filePath(QStringLiteral("none.fdb"))});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 2);
}

// Replacing the words keeps the answers and the schedule of every word that comes
// back under the same text, now under its new number; an undone replacement keeps all.
void TstSchedule::replacementKeepsTheHistoryOfWordsThatComeBack() {
    TestBase base;
    for (const char* w : {"alpha", "beta", "gamma"})
        base.exec(QStringLiteral("insert into words (N, word) values (gen_id(NUMWORD, 1), '%1')")
                      .arg(QLatin1String(w)));
    TDM dm(base.path());
    QVERIFY(dm.ConnectToDataBase().Ok);
    const TScheduler s;
    QHash<int, TCard> before;
    // The generator gave alpha, beta and gamma the numbers 1 to 3 in the order of insertion.
    for (int n : {1, 2, 3}) {
        TCard card;
        int64_t now = ParseUtc(QStringLiteral("2025-02-01T10:00:00.250Z")).value() + n;
        for (int rating : {3, 1, 3, 4}) {
            card = s.Next(card, now, rating).value();
            // The duration marks the owner of an answer: 702 belongs to beta, so answers moved to
            // the wrong word would be noticed.
            QVERIFY(dm.RecordAnswer(n, now, rating, 700 + n, card).Ok);
            now = card.Due + 60 * 1000;
        }
        before.insert(n, card);
    }
    QList<TDM::TReview> betaBefore;
    QVERIFY(dm.ReadReviews(2, betaBefore));

    // Clearing and adding run inside one batch, and the argument decides whether it is kept or
    // undone.
    const auto replace = [&](bool commit) {
        QVERIFY(dm.BeginBatch().Ok);
        QVERIFY(dm.ClearForReplacement().Ok);
        // Alpha is missing, delta is new and gamma comes twice, which covers a word lost, added
        // and doubled.
        for (const char* w : {"beta", "delta", "gamma", "gamma"}) {
            TeWord word;
            word.word = QLatin1String(w);
            QVERIFY(dm.AddReplacementWord(word).Ok);
        }
        QVERIFY(dm.EndBatch(commit).Ok);
    };
    // After the undone batch the old numbers must still lead to the old schedules.
    replace(false);
    for (int n : {1, 2, 3})
        QCOMPARE(dm.ReadSchedule(n), std::optional<TCard>(before[n]));

    replace(true);
    // beta is now 1 and gamma 3 (its first row); alpha's history went with it.
    QCOMPARE(dm.ReadSchedule(1), std::optional<TCard>(before[2]));
    QCOMPARE(dm.ReadSchedule(3), std::optional<TCard>(before[3]));
    // Number 2 was beta and is now delta, a word without history; beta's schedule must not stay
    // behind under its old number.
    QVERIFY(!dm.ReadSchedule(2).has_value());
    // The second gamma starts as new, since a history goes to one row only.
    QVERIFY(!dm.ReadSchedule(4).has_value());
    QList<TDM::TReview> betaAfter;
    QVERIFY(dm.ReadReviews(1, betaAfter));
    QCOMPARE(betaAfter.size(), betaBefore.size());
    for (int i = 0; i < betaAfter.size(); ++i) {
        QCOMPARE(betaAfter[i].At, betaBefore[i].At);
        QCOMPARE(betaAfter[i].Rating, betaBefore[i].Rating);
        QCOMPARE(betaAfter[i].DurationMs, betaBefore[i].DurationMs);
    }
    // Four answers of beta and four of gamma. Twelve would mean that alpha's were kept or gamma's
    // were copied to its second row.
    QCOMPARE(base.scalar("select count(*) from reviews").toInt(), 8);
}

// The day's queue read from a real base as the clock moves: new words come from the
// exercise set within the day's limit, learned words stay out (keeping their
// schedule), and the day turns at 04:00.
void TstSchedule::queueOverARealBaseAsTheDaysGoBy() {
    TestBase base;
    // Word 5 is hidden from the start, as a learned word is, and word 6 is left out of the set
    // below; neither may appear in a queue.
    for (int n = 1; n <= 6; ++n)
        base.exec(QStringLiteral("insert into words (N, word, hidden) values (%1, 'w%1', %2)")
                      .arg(n)
                      .arg(n == 5 ? QStringLiteral("1") : QStringLiteral("null")));
    TDM dm(base.path());
    QVERIFY(dm.ConnectToDataBase().Ok);
    TParameters p;
    p.Fuzz = false;
    const TScheduler s(p);
    const QList<int32_t> set = {1, 2, 3, 4, 5};
    const TQueueLimits limits{3, 200};
    const auto utc = [](int) { return 0; };
    TManualClock clock(ParseUtc(QStringLiteral("2025-03-01T09:00:00Z")).value());
    QHash<int, TCard> cards;
    // Stores the answer in the base and keeps the same card in cards, which gives the expected
    // values later. A word not answered yet starts from the default card.
    const auto answer = [&](int n, int rating) {
        const TCard next = s.Next(cards.value(n), clock.NowMs(), rating).value();
        QVERIFY(dm.RecordAnswer(n, clock.NowMs(), rating, 1000, next).Ok);
        cards.insert(n, next);
    };
    // Reads the input for the clock's present day and builds the queue from it. A failed read
    // gives an empty queue, so the comparison of the order fails. The pointer hands the raw input
    // to a caller that wants to look at it.
    const auto queue = [&](TDM::TQueueInput* in = nullptr) {
        const TDay day = LearnerDay(clock.NowMs(), 4, utc);
        TDM::TQueueInput input;
        const bool read = dm.ReadQueueInput(set, day, clock.NowMs(), input);
        if (in)
            *in = input;
        return read ? BuildQueue(input.Words, clock.NowMs(), day, limits, input.Done) : TQueue{};
    };

    answer(2, 3); // learning, step due 09:10
    clock.Advance(10 * kMinuteMs);
    answer(2, 3); // review, due 03-03 09:10
    clock.Set(ParseUtc(QStringLiteral("2025-03-01T10:00:00Z")).value());
    answer(1, 3); // learning, step due 10:10
    TDM::TQueueInput input;
    TQueue q = queue(&input);
    // Words 1 and 2 both had their first answer today, though word 2 was answered twice. From the
    // limit of 3 that leaves one new word.
    QCOMPARE(input.Done.NewWords, 2);
    QCOMPARE(q.Order, (QList<int>{3})); // one new word left today; word 1 waits
    // Word 1 is counted while it waits for its step at 10:10; word 2 is already a review, due in
    // two days.
    QCOMPARE(q.Learning, 1);
    QCOMPARE(q.Review, 0);
    QCOMPARE(input.NextDue, std::optional<int64_t>(cards[1].Due));

    // Two days later, before 04:00 it is still the day before: word 2 is not due yet.
    clock.Set(ParseUtc(QStringLiteral("2025-03-03T03:59:00Z")).value());
    q = queue();
    // The day still ends at 04:00 and word 2 falls due at 09:10, after it. Word 1's step is long
    // overdue, and a new day's limit lets in 3 and 4; word 5 is hidden.
    QCOMPARE(q.Order, (QList<int>{1, 3, 4}));
    clock.Set(ParseUtc(QStringLiteral("2025-03-03T04:00:00Z")).value());
    q = queue();
    // A minute later the day runs to 04:00 on the 4th and takes in word 2, about five hours before
    // its time. It stands after the learning step and before the new words.
    QCOMPARE(q.Order, (QList<int>{1, 2, 3, 4}));

    // A word marked learned leaves the queue and keeps its schedule.
    QVERIFY(dm.MarkAsLearned(2).Ok);
    q = queue();
    QCOMPARE(q.Order, (QList<int>{1, 3, 4}));
    QCOMPARE(dm.ReadSchedule(2), std::optional<TCard>(cards[2]));
}

namespace {

// Throws on a text that is not a UTC time, so a mistyped row stops the test instead of giving a
// wrong moment.
int64_t utcMs(const char* text) {
    return ParseUtc(QLatin1String(text)).value();
}

// The state is the one after the answer; what the word was before it has to come from the answer
// preceding it. The last field is the id of the stored review, left at 0 as these answers are not
// in a base.
TStatAnswer ans(int n, const char* at, int rating, TState after) {
    return {n, utcMs(at), rating, after, 0};
}

TStatScheduleRow row(TState state, const char* due) {
    return {state, utcMs(due)};
}

} // namespace

// The statistics over small histories; now is 2025-05-08 12:00 UTC, the day starts at
// 04:00 local time, so today runs from 04:00 (UTC) or 01:00 UTC (UTC+3).
void TstSchedule::statsOverSmallHistories_data() {
    QTest::addColumn<int>("offsetHours");
    QTest::addColumn<StatAnswers>("answers");
    QTest::addColumn<StatRows>("schedule");
    // has history, new, learning, review, relearning, due today, tomorrow, within 7
    // days, answers today, answers to review words, recalled
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<DayCounts>("answerDays"); // 29 is today
    QTest::addColumn<DayCounts>("forecast");   // 0 is today
    const TState L = TState::Learning, R = TState::Review, RL = TState::Relearning;

    QTest::newRow("empty history")
        << 0 << StatAnswers{} << StatRows{} << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
        << DayCounts{} << DayCounts{};
    // The first answer is to a new word; the second to a word in review (Again).
    QTest::newRow("day boundary at the start hour")
        << 0
        << StatAnswers{ans(1, "2025-05-08T03:59:59Z", 3, R), ans(1, "2025-05-08T04:00:00Z", 1, RL)}
        << StatRows{row(RL, "2025-05-08T04:10:00Z")} << QList<int>{1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0}
        << DayCounts{{28, 1}, {29, 1}} << DayCounts{{0, 1}};
    // With the offset these are 03:59 and 04:00 local time, a minute apart but on two learner's
    // days, so they land in 28 and 29.
    QTest::newRow("day boundary east of UTC")
        << 3
        << StatAnswers{ans(1, "2025-05-08T00:59:00Z", 3, R), ans(1, "2025-05-08T01:00:00Z", 1, RL)}
        << StatRows{row(RL, "2025-05-08T01:10:00Z")} << QList<int>{1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0}
        << DayCounts{{28, 1}, {29, 1}} << DayCounts{{0, 1}};
    // Word 1 runs its steps, lapses and comes back; word 2's state before the window
    // comes as its last answer before it; word 3 was answered only before the window.
    QTest::newRow("retention counts only answers to review words")
        << 0
        << StatAnswers{ans(1, "2025-05-01T10:00:00Z", 3, L),  ans(1, "2025-05-01T10:01:00Z", 3, R),
                       ans(1, "2025-05-05T10:00:00Z", 1, RL), ans(1, "2025-05-05T10:10:00Z", 3, R),
                       ans(1, "2025-05-07T10:00:00Z", 2, R),  ans(2, "2025-04-01T10:00:00Z", 3, R),
                       ans(2, "2025-05-02T10:00:00Z", 1, RL), ans(3, "2025-04-01T10:00:00Z", 3, R),
                       ans(3, "2025-04-05T10:00:00Z", 3, R),  ans(4, "2025-05-08T11:00:00Z", 4, R)}
        << StatRows{row(R, "2025-05-20T10:00:00Z"), row(RL, "2025-05-02T10:10:00Z"),
                    row(R, "2025-06-20T10:00:00Z"), row(R, "2025-05-25T10:00:00Z")}
        << QList<int>{1, 0, 0, 3, 1, 1, 0, 1, 1, 3, 1}
        << DayCounts{{22, 2}, {23, 1}, {26, 2}, {28, 1}, {29, 1}}
        << DayCounts{{0, 1}, {12, 1}, {17, 1}};
    // Overdue and later-today words count today; a word due at the end of a day
    // belongs to the next; the forecast ends with its thirtieth day; a new row counts
    // among the new words only.
    QTest::newRow("forecast buckets")
        << 0 << StatAnswers{}
        << StatRows{row(R, "2025-05-01T00:00:00Z"),          row(L, "2025-05-08T20:00:00Z"),
                    row(R, "2025-05-09T03:59:59Z"),          row(R, "2025-05-09T04:00:00Z"),
                    row(RL, "2025-05-14T12:00:00Z"),         row(R, "2025-05-15T04:00:00Z"),
                    row(R, "2025-06-07T03:59:59Z"),          row(R, "2025-06-07T04:00:00Z"),
                    row(TState::New, "2025-05-01T00:00:00Z")}
        << QList<int>{1, 1, 1, 6, 1, 3, 1, 5, 0, 0, 0} << DayCounts{}
        << DayCounts{{0, 3}, {1, 1}, {6, 1}, {7, 1}, {29, 1}};
}

void TstSchedule::statsOverSmallHistories() {
    QFETCH(int, offsetHours);
    QFETCH(StatAnswers, answers);
    QFETCH(StatRows, schedule);
    QFETCH(QList<int>, counts);
    QFETCH(DayCounts, answerDays);
    QFETCH(DayCounts, forecast);
    const TStatDays days = StatDays(utcMs("2025-05-08T12:00:00Z"), 4,
                                    [offsetHours](int64_t) { return offsetHours * 3600; });
    // Neighbouring days are exactly one day long, as the offset does not change.
    QCOMPARE(days.DayStart(1) - days.DayStart(0), kDayMs);
    const TStats s = ComputeStats(answers, schedule, days);
    // The order must follow the counts column, for the numbers are compared by position.
    const QList<int> got{s.HasHistory,   s.New,           s.Learning,    s.Review,
                         s.Relearning,   s.DueToday,      s.DueTomorrow, s.DueWeek,
                         s.AnswersToday, s.ReviewAnswers, s.Recalled};
    QCOMPARE(got, counts);
    // Without answers to review words there is no retention, which is different from 0. In the
    // retention row three answers count: Again for word 1 on 5 May, Hard for it on 7 May, and
    // Again for word 2. Only the Hard one is recalled, so the result is 1/3.
    QCOMPARE(s.Retention().has_value(), s.ReviewAnswers > 0);
    if (s.Retention())
        QCOMPARE(*s.Retention(), double(s.Recalled) / s.ReviewAnswers);
    // Days with nothing are left out, to match how the expected maps are written.
    DayCounts perDay, due;
    for (int d = 0; d < kStatDays; ++d) {
        // Each day keeps its answers apart by rating; the sum over the four is the day's total.
        const int total = s.Answers[d][0] + s.Answers[d][1] + s.Answers[d][2] + s.Answers[d][3];
        if (total)
            perDay.insert(d, total);
        if (s.Forecast[d])
            due.insert(d, s.Forecast[d]);
    }
    QCOMPARE(perDay, answerDays);
    QCOMPARE(due, forecast);
    // Shuffled input gives the same numbers.
    StatAnswers reversed(answers.crbegin(), answers.crend());
    // ComputeStats must put the answers in order by itself, because the state before an answer
    // depends on the one preceding it in time.
    QCOMPARE(ComputeStats(reversed, schedule, days), s);
}

// What the store reads for the statistics (the window's answers and each word's state
// before it) gives the same numbers as the whole history does.
void TstSchedule::statsReadAgreeWithTheWholeHistory() {
    TestBase base;
    for (int n = 1; n <= 5; ++n)
        base.exec(QStringLiteral("insert into words (N, word) values (%1, 'w%1')").arg(n));
    TDM dm(base.path());
    QVERIFY(dm.ConnectToDataBase().Ok);
    TParameters p;
    p.Fuzz = false;
    const TScheduler s(p);
    QHash<int, TCard> cards;
    // A log kept beside the base, with every answer in it, to compute the expected numbers without
    // the store's selection.
    StatAnswers whole;
    // Ratings per word, one answer every 9 days from 2025-02-01; word 5 never answered.
    const QList<QList<int>> ratings = {{3, 3, 3, 3, 3, 1, 3, 3, 2, 3, 3, 3, 3, 3},
                                       {3, 3, 1, 1, 3, 3, 3, 4, 3, 3, 1, 3, 3},
                                       {4, 3, 3},
                                       {1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1}};
    for (int n = 1; n <= int(ratings.size()); ++n) {
        // The words are a minute apart, so no two answers share a time.
        int64_t at = utcMs("2025-02-01T10:00:00Z") + n * kMinuteMs;
        for (int rating : ratings[n - 1]) {
            const TCard next = s.Next(cards.value(n), at, rating).value();
            int64_t id = 0;
            QVERIFY(dm.RecordAnswer(n, at, rating, 1000, next, &id).Ok);
            whole.append({n, at, rating, next.State, id});
            cards.insert(n, next);
            // A fixed step, whatever the due date is, so answers come both early and late and the
            // histories reach from before the window into it.
            at += 9 * kDayMs;
        }
    }
    const TStatDays days = StatDays(utcMs("2025-05-08T12:00:00Z"), 4, [](int64_t) { return 0; });
    TDM::TStatInput input;
    QVERIFY(dm.ReadStatInput(days.From(), input));
    StatRows rows;
    // A hash has no fixed order, so the result must not depend on the order of the schedule rows.
    for (const TCard& c : std::as_const(cards))
        rows.append({c.State, c.Due});
    const TStats expected = ComputeStats(whole, rows, days);
    // These two make sure that the window holds both recalled and forgotten review words; without
    // them the comparison below could succeed on zeros.
    QVERIFY(expected.ReviewAnswers > 0);
    QVERIFY(expected.Recalled < expected.ReviewAnswers);
    // Four rows, as word 5 was never answered and has no schedule.
    QCOMPARE(input.Schedule.size(), rows.size());
    // Equal here means that the reduced input still tells, for the first answer of each word in
    // the window, what state the word was in before it.
    QCOMPARE(ComputeStats(input.Answers, input.Schedule, days), expected);
    // Only the window's answers and one earlier state per word answered in it.
    int inWindow = 0;
    for (const TStatAnswer& a : whole)
        inWindow += a.At >= days.From() ? 1 : 0;
    // With answers 9 days apart and the window starting on 9 April, 6, 5 and 6 answers of words 1,
    // 2 and 4 lie in it and none of word 3. That makes 17, so at most 21 rows may be read; the
    // whole history has 44.
    QVERIFY(input.Answers.size() <= inWindow + 4);
}

QTEST_GUILESS_MAIN(TstSchedule)
#include "tst_schedule.moc"
