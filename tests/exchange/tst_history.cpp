// The review history file: its export and import through the main window's commands,
// what an import counts and refuses, an import undone whole, and the history in the
// replacement's safety copy, on real bases and real files.
#include "Files.h"
#include "JobWait.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "QuietJobHost.h"
#include "ScheduleStore.h"
#include "TestBase.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uExchangeCommands.h"
#include "uExchangeJobs.h"
#include "uGlobals.h"
#include "uHistoryJobs.h"
#include "uMain.h"
#include "uReplay.h"
#include "uReviewHistory.h"
#include "uScheduleTexts.h"
#include "uWordList.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace fsrs;

namespace {

struct LogHost : TQuietJobHost {
    QStringList log;
    int done = 0;
    void AddLogLine(const QString& l) override { log << l; }
    void ShowMyDoneMessage() override { ++done; }
};

const int64_t kStart = ParseUtc(QStringLiteral("2025-01-10T08:00:00.250Z")).value();

// A history line as the file has it.
QString line(const QString& word, int64_t time, int rating, int duration = 800) {
    return HistoryLineText({word, time, rating, duration});
}

void answer(QFileDialog* files, const QString& name) {
    auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
    QMetaObject::invokeMethod(files, "accept");
}

std::unique_ptr<TfMain> historyWindow() {
    auto w = std::make_unique<TfMain>([](TfMain* m) {
        InstallBrowser(m);
        InstallExchange(m);
    });
    w->Timer1->stop();
    return w;
}

// Triggers a command and answers its file dialog (and the done window) with `file`.
void runCommand(QAction* command, const QString& file) {
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(m))
            answer(files, file);
        else if (auto* done = qobject_cast<TfDone*>(m))
            done->btOk->click();
    });
    user.start();
    command->trigger();
    waitForJobs();
}

} // namespace

class TstHistory : public QObject, TScheduleStore {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandsFollowTheJobFlagAndTheBase();
    void captionsFollowTheLanguage();
    void exportAndImportGiveBackTheSameSchedules();
    void aTextOnSeveralLinesComesBack();
    void importCounts_data();
    void importCounts();
    void failedImportLeavesTheHistoryAsItWas_data();
    void failedImportLeavesTheHistoryAsItWas();
    void replacementCopyHoldsTheHistory();

private:
    int32_t add(const QString& text) {
        TeWord w;
        w.word = text;
        const TResult r = dm_->AddNewWord(w);
        return r.Ok ? r.N : -1;
    }
    // Answers word n with the ratings, each at the time the previous one fell due (plus
    // an hour), from `from`, as the program does: the card from the stored schedule.
    void answerWord(int32_t n, const QList<int>& ratings, int64_t from) {
        const TScheduler s(ScheduleSettings.Parameters());
        int64_t now = from;
        for (int rating : ratings) {
            const TCard card = s.Next(dm_->ReadSchedule(n).value_or(TCard{}), now, rating).value();
            QVERIFY(dm_->RecordAnswer(n, now, rating, 500 + rating, card).Ok);
            now = card.Due + 3600 * 1000;
        }
    }
    // Every stored schedule, and every review's state after it, agrees with its word's
    // answers.
    void checkReplay() {
        QList<TDM::TReview> reviews;
        QHash<int32_t, TCard> schedules;
        QVERIFY(dm_->ReadAllReviews(reviews) && dm_->ReadAllSchedules(schedules));
        QList<THistoryAnswer> answers;
        const TScheduler s(ScheduleSettings.Parameters());
        QHash<int32_t, TCard> cards;
        QStringList rows;
        for (const TDM::TReview& r : reviews) {
            answers.append({r.N, r.At, r.Rating});
            const TCard c = s.Next(cards.value(r.N), r.At, r.Rating).value();
            cards.insert(r.N, c);
            rows << QStringLiteral("(id = %1 and state = %2 and step = %3 and abs(stability - %4) "
                                   "< 1e-9 and abs(difficulty - %5) < 1e-9 and datediff("
                                   "millisecond from timestamp '1970-01-01 00:00:00' to due) = "
                                   "%6)")
                        .arg(r.Id)
                        .arg(int(c.State))
                        .arg(c.Step)
                        .arg(c.Stability, 0, 'g', 17)
                        .arg(c.Difficulty, 0, 'g', 17)
                        .arg(c.Due);
        }
        if (!rows.isEmpty())
            QCOMPARE(
                base_->scalar("select count(*) from reviews where " + rows.join(" or ")).toInt(),
                reviews.size());
        QHash<int, TCard> byWord;
        for (auto it = schedules.cbegin(); it != schedules.cend(); ++it)
            byWord.insert(it.key(), *it);
        QCOMPARE(CompareWithReplay(TScheduler(ScheduleSettings.Parameters()), answers, byWord),
                 QStringList());
    }
    // The stored reviews' every column, for a comparison before and after.
    QString reviewRows() {
        return base_
            ->scalar("select list(id || '/' || N || '/' || rating || '/' || state || '/' || "
                     "step || '/' || stability || '/' || difficulty || '/' || due, ' ') from "
                     "(select * from reviews order by id)")
            .toString();
    }
    QString scheduleRows() {
        return base_
            ->scalar("select list(N || '/' || state || '/' || stability || '/' || difficulty "
                     "|| '/' || due || '/' || reviews, ' ') from (select * from schedule order "
                     "by N)")
            .toString();
    }
};

void TstHistory::init() {
    OpenStore();
}

void TstHistory::cleanup() {
    CloseStore();
}

// The two commands wait while a job runs and without a base.
void TstHistory::commandsFollowTheJobFlagAndTheBase() {
    auto w = historyWindow();
    CheckCommandsFollowJobsAndBase(*w, {w->actExportHistory, w->actImportHistory});
}

void TstHistory::captionsFollowTheLanguage() {
    folder_->copyLanguageFiles();
    auto w = historyWindow();
    QCOMPARE(w->actExportHistory->text(), QString::fromUtf8("Экспорт истории повторений..."));
    ProgramSettings.Language = 1;
    w->ApplyLanguage(1);
    QCOMPARE(w->actExportHistory->text(), QString("Export the review history..."));
    QCOMPARE(w->actImportHistory->text(), QString("Import a review history..."));
    ProgramSettings.Language = 0;
    w->ApplyLanguage(0);
    QCOMPARE(w->actImportHistory->text(), QString::fromUtf8("Импорт истории повторений..."));
}

// The history written out and read back into the same words, deleted and added again
// under other numbers, gives every word the schedule it had, field by field.
void TstHistory::exportAndImportGiveBackTheSameSchedules() {
    const QStringList texts = {"alpha", "fox", "fox ", QString::fromUtf8("ёж"), "quiet"};
    for (const QString& t : texts)
        QVERIFY(add(t) > 0);
    answerWord(1, {3, 3, 1, 3, 4, 2, 3}, kStart);
    answerWord(2, {1, 1, 3}, kStart + 7);
    answerWord(3, {4, 3}, kStart + 7); // same times as "fox", another word
    answerWord(4, {3, 2, 3, 3}, kStart + 3 * kDayMs);
    // "quiet" has no answer.
    QHash<int32_t, TCard> before;
    QVERIFY(dm_->ReadAllSchedules(before));
    QCOMPARE(before.size(), 4);

    auto w = historyWindow();
    const QString file = folder_->file("history.tsv");
    runCommand(w->actExportHistory, file);
    QStringList lines;
    QVERIFY(textfile::ReadLines(file, lines));
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines[0], line("alpha", kStart, 3, 503));
    const QByteArray bytes = FileBytes(file);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF") && bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 16);
    // The job alone writes the same bytes and logs what it wrote.
    LogHost host;
    TJob::Launch<THistoryExportJob>(&host, folder_->file("again.tsv"));
    waitForJobs();
    QCOMPARE(FileBytes(folder_->file("again.tsv")), bytes);
    QCOMPARE(host.log, QStringList{ScheduleTexts().HistoryExported.arg(
                           "16", "4", QDir::toNativeSeparators(folder_->file("again.tsv")))});
    QCOMPARE(host.done, 1);

    QVERIFY(dm_->DeleteAllWords().Ok);
    QCOMPARE(base_->scalar("select count(*) from reviews").toInt(), 0);
    QHash<QString, int32_t> numberOf;
    // Back in the other order: each word under another number.
    for (auto t = texts.crbegin(); t != texts.crend(); ++t)
        numberOf.insert(*t, add(*t));
    QCOMPARE(numberOf.value("alpha"), 5);

    runCommand(w->actImportHistory, file);
    QHash<int32_t, TCard> after;
    QVERIFY(dm_->ReadAllSchedules(after));
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < 4; ++i) {
        const TCard was = before.value(i + 1);
        const auto now = after.constFind(numberOf.value(texts[i]));
        QVERIFY2(now != after.cend(), qPrintable(texts[i]));
        QCOMPARE(int(now->State), int(was.State));
        QCOMPARE(now->Step, was.Step);
        QCOMPARE(now->Stability, was.Stability);
        QCOMPARE(now->Difficulty, was.Difficulty);
        QCOMPARE(now->Due, was.Due);
        QCOMPARE(now->LastReview, was.LastReview);
        QCOMPARE(now->ScheduledDays, was.ScheduledDays);
        QCOMPARE(now->Reps, was.Reps);
        QCOMPARE(now->Lapses, was.Lapses);
    }
    checkReplay();
    // The same file again adds nothing.
    runCommand(w->actImportHistory, file);
    QCOMPARE(base_->scalar("select count(*) from reviews").toInt(), 16);
}

// A text with a tab or a line break is written on one line; it is found again by
// that line.
void TstHistory::aTextOnSeveralLinesComesBack() {
    const QString text = QStringLiteral("two\twords\nhere");
    QVERIFY(add(text) > 0);
    answerWord(1, {3, 3}, kStart);
    QHash<int32_t, TCard> before;
    QVERIFY(dm_->ReadAllSchedules(before));
    auto w = historyWindow();
    const QString file = folder_->file("lines.tsv");
    runCommand(w->actExportHistory, file);
    QVERIFY(dm_->DeleteAllWords().Ok);
    const int32_t n = add(text);
    runCommand(w->actImportHistory, file);
    QHash<int32_t, TCard> after;
    QVERIFY(dm_->ReadAllSchedules(after));
    QVERIFY(after.contains(n));
    QCOMPARE(after.value(n), before.value(1));
}

// What an import adds, finds already there, cannot place, and refuses (with the
// first lines refused named); the stored schedules then agree with the answers.
void TstHistory::importCounts_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("counts");  // added, words, already, missing words and
                                             // answers, bad lines
    QTest::addColumn<QList<int>>("refused"); // the line numbers the log names
    const int64_t day = kDayMs;
    QTest::newRow("new answers") << QStringList{line("alpha", kStart + day, 3),
                                                line("beta", kStart, 3),
                                                line("beta", kStart + day, 4)}
                                 << QList<int>{3, 2, 0, 0, 0, 0} << QList<int>{};
    QTest::newRow("an answer earlier than the stored one")
        << QStringList{line("alpha", kStart - day, 1)} << QList<int>{1, 1, 0, 0, 0, 0}
        << QList<int>{};
    QTest::newRow("already there, whatever its rating")
        << QStringList{line("alpha", kStart, 1), line("alpha", kStart + day, 3)}
        << QList<int>{1, 1, 1, 0, 0, 0} << QList<int>{};
    QTest::newRow("twice in the file")
        << QStringList{line("beta", kStart, 3), "", line("beta", kStart, 3)}
        << QList<int>{1, 1, 1, 0, 0, 0} << QList<int>{};
    QTest::newRow("not in the base, exactly")
        << QStringList{line("delta", kStart, 3), line("delta", kStart + 1, 3),
                       line("Alpha", kStart + day, 3), line("alpha ", kStart + day, 3)}
        << QList<int>{0, 0, 0, 3, 4, 0} << QList<int>{};
    QTest::newRow("bad lines, a future one among them")
        << QStringList{line("beta", kStart, 3),
                       "beta\tyesterday\t3\t0",
                       "beta\t2025-01-11T08:00:00Z\t5\t0",
                       "just a word",
                       line("beta", kStart + 40 * day + 2 * kMinuteMs, 3),
                       line("beta", kStart + 40 * day + kMinuteMs, 3)}
        << QList<int>{2, 1, 0, 0, 0, 4} << QList<int>{2, 3, 4, 5};
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QStringLiteral("bad %1").arg(i);
    QList<int> first20;
    for (int i = 1; i <= 20; ++i)
        first20 << i;
    QTest::newRow("more bad lines than are named")
        << many << QList<int>{0, 0, 0, 0, 0, 25} << first20;
}

void TstHistory::importCounts() {
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, refused);
    QCOMPARE(add("alpha"), 1);
    QCOMPARE(add("beta"), 2);
    QCOMPARE(add("gamma"), 3);
    answerWord(1, {3}, kStart);
    const QString file = folder_->file("history.tsv");
    QVERIFY(textfile::WriteLines(file, lines));
    // The clock stands 40 days on: a minute past it still counts, two do not.
    auto clock = std::make_shared<TManualClock>(kStart + 40 * kDayMs);
    LogHost host;
    TJob::Launch<THistoryImportJob>(&host, file, ScheduleSettings.Parameters(), clock);
    waitForJobs();
    const auto n = [](int v) { return QString::number(v); };
    QVERIFY(!host.log.isEmpty());
    QCOMPARE(host.log[0], ScheduleTexts().HistoryImported.arg(
                              QDir::toNativeSeparators(file), n(counts[0]), n(counts[1]),
                              n(counts[2]), n(counts[3]), n(counts[4]), n(counts[5])));
    QCOMPARE(host.log.size(), 1 + refused.size());
    for (int i = 0; i < refused.size(); ++i)
        QVERIFY2(host.log[1 + i].contains(
                     ScheduleTexts().HistoryLineRefused.arg(n(refused[i]), QString())),
                 qPrintable(host.log[1 + i]));
    if (QTest::currentDataTag() == QByteArray("bad lines, a future one among them"))
        QVERIFY2(host.log[4].contains("later than the computer's clock"), qPrintable(host.log[4]));
    QCOMPARE(base_->scalar("select count(*) from reviews").toInt(), 1 + counts[0]);
    checkReplay();
}

// An import that fails part-way leaves every review and schedule as it was: the
// engine refusing a word's answer, a stop after the first word, a rating the
// scheduler has not.
void TstHistory::failedImportLeavesTheHistoryAsItWas_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the engine refuses the third word") << "trigger";
    QTest::newRow("stopped after the first word") << "stop";
    QTest::newRow("a rating outside 1..4") << "rating";
}

void TstHistory::failedImportLeavesTheHistoryAsItWas() {
    QFETCH(QString, how);
    for (const char* t : {"alpha", "beta", "gamma"})
        add(t);
    answerWord(1, {3, 3}, kStart);
    answerWord(3, {1}, kStart);
    const QString reviews = reviewRows(), schedules = scheduleRows();
    QVERIFY(!reviews.isEmpty());
    if (how == "trigger") {
        base_->exec("CREATE EXCEPTION history_refused 'refused by the test'");
        base_->exec("CREATE TRIGGER refuse_gamma FOR reviews BEFORE INSERT AS BEGIN IF (NEW.N = "
                    "3) THEN EXCEPTION history_refused; END");
    }
    // alpha gets one before its stored answers, which replays them anew.
    QList<TDM::TWordAnswer> answers = {{"alpha", kStart - kDayMs, 2, 100},
                                       {"beta", kStart, 3, 100},
                                       {"gamma", kStart + kDayMs, how == "rating" ? 0 : 3, 100}};
    TDM::TReviewImport outcome;
    const TResult r =
        dm_->ImportReviews(answers, ScheduleSettings.Parameters(), outcome,
                           [&](qint64 done, qint64) { return how != "stop" || done < 1; });
    QVERIFY(!r.Ok);
    QVERIFY(!r.eMessage.isEmpty());
    if (how == "trigger")
        QVERIFY2(r.eMessage.contains("HISTORY_REFUSED", Qt::CaseInsensitive),
                 qPrintable(r.eMessage));
    if (how == "rating")
        QVERIFY2(r.eMessage.contains("rating 0"), qPrintable(r.eMessage));
    QCOMPARE(reviewRows(), reviews);
    QCOMPARE(scheduleRows(), schedules);

    if (how != "trigger")
        return;
    // The job says so, in the log and in a window.
    const QString file = folder_->file("history.tsv");
    QStringList lines;
    for (const TDM::TWordAnswer& a : answers)
        lines << line(a.Word, a.At, a.Rating, a.DurationMs);
    QVERIFY(textfile::WriteLines(file, lines));
    ModalAnswerer user;
    LogHost host;
    TJob::Launch<THistoryImportJob>(&host, file, ScheduleSettings.Parameters());
    waitForJobs();
    QCOMPARE(host.log.size(), 1);
    QVERIFY2(host.log[0].startsWith(ScheduleTexts().HistoryUnchanged.arg(QString())),
             qPrintable(host.log[0]));
    QCOMPARE(user.messages, host.log);
    QCOMPARE(reviewRows(), reviews);
}

// Replacing the base writes the history beside the words and the learned list, as
// the export writes it, and the log names the file.
void TstHistory::replacementCopyHoldsTheHistory() {
    add("alpha");
    add("beta");
    add("gamma");
    answerWord(3, {3, 1}, kStart);
    answerWord(1, {4}, kStart + 5);
    QVERIFY(textfile::WriteLines(folder_->file("new.csve"), {"one;;;1", "two;;;2"}));
    LogHost host;
    ModalAnswerer user;
    TJob::Launch<TImportBaseThread>(&host, folder_->file("new.csve"));
    waitForJobs();
    const QStringList copies = QDir(BackupFolder()).entryList({"reviews_*.tsv"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString copy = BackupFolder() + copies[0];
    QStringList lines;
    QVERIFY(textfile::ReadLines(copy, lines));
    const TScheduler s(ScheduleSettings.Parameters());
    const TCard first = s.Next({}, kStart, 3).value();
    QCOMPARE(lines, (QStringList{line("alpha", kStart + 5, 4, 504), line("gamma", kStart, 3, 503),
                                 line("gamma", first.Due + 3600 * 1000, 1, 501)}));
    QVERIFY2(host.log.join('\n').contains(
                 ScheduleTexts().HistoryCopy.arg(QDir::toNativeSeparators(copy))),
             qPrintable(host.log.join('\n')));
    // None of the words came back: their answers are kept in the copy alone.
    QCOMPARE(base_->scalar("select count(*) from reviews").toInt(), 0);
}

QTEST_MAIN(TstHistory)
#include "tst_history.moc"
