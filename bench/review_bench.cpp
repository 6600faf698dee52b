// The review page on a 50,000-word base with 1,000,000 answers: the time from an
// answer's key to the painted next card (median) against a bare repaint of the same
// labels; an answer's write (review row, schedule row, one commit) against isql-fb
// running the same two statements with one commit; and opening the page (today's
// queue) against a bare client-API fetch of the rows it reads.
#include "BenchBase.h"
#include "store/uDM.h"
#include "uClock.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uMain.h"
#include "uReview.h"
#include "uTrainer.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {

// kSet and kWrites should divide this evenly: main steps through the base by kWords / kSet and
// kWords / kWrites, both 50 here.
constexpr int kWords = 50000;
constexpr int kAnswersPerWord = 20; // 1,000,000 answers
constexpr int kSet = 1000;
constexpr int kPresses = 300;
constexpr int kWrites = 1000;

// Every word gets its answers, three days apart, and a schedule row in review, due
// between 3 days ago and 87 days ahead: about 2,000 words due today.
bool addHistory(const QString& path, int64_t now) {
    // Runs as one block in the server, with no round trip for each row. Answer k of word n lies
    // (20 - k) * 3 days and n seconds back: for word 1, from 60 days ago to 3 days ago, each a
    // second earlier. The due day is n mod 90 less 3, so word 90 was due 3 days ago, word 3 is due
    // now and word 89 in 86 days. The time is put in with format 'f' and no decimals, so it never
    // appears with an exponent.
    return ExecuteImmediate(
        path,
        QStringLiteral(
            "EXECUTE BLOCK AS\n"
            "DECLARE n INTEGER = 1;\nDECLARE k INTEGER;\n"
            "DECLARE t DOUBLE PRECISION;\n"
            "BEGIN\n"
            "  WHILE (n <= %1) DO BEGIN\n"
            "    k = 0;\n"
            "    WHILE (k < %2) DO BEGIN\n"
            "      t = %3 - (%2 - k) * 259200000.0 - n * 1000.0;\n"
            "      INSERT INTO reviews (N, learner, reviewed_at, rating, duration_ms, state, "
            "step, stability, difficulty, due) VALUES (:n, 'SYSDBA', DATEADD(:t MILLISECOND TO "
            "TIMESTAMP '1970-01-01 00:00:00'), IIF(MOD(:n + :k, 7) = 0, 1, 3), 4000, 2, 0, "
            "10.0 + :k, 5.0, DATEADD(:t + 259200000.0 MILLISECOND TO TIMESTAMP '1970-01-01 "
            "00:00:00'));\n"
            "      k = k + 1;\n"
            "    END\n"
            "    INSERT INTO schedule (N, learner, state, step, stability, difficulty, due, "
            "last_review, scheduled_days, reviews, lapses) VALUES (:n, 'SYSDBA', 2, 0, 30.0, "
            "5.0, DATEADD((%3 + (MOD(:n, 90) - 3) * 86400000.0) MILLISECOND TO TIMESTAMP "
            "'1970-01-01 00:00:00'), DATEADD((%3 - 30 * 86400000.0) MILLISECOND TO TIMESTAMP "
            "'1970-01-01 00:00:00'), 30, %2, 2);\n"
            "    n = n + 1;\n"
            "  END\n"
            "END")
            .arg(kWords)
            .arg(kAnswersPerWord)
            .arg(double(now), 0, 'f', 0));
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication reads it, and whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseIconTheme();
    QTemporaryDir dir;
    const QString path = dir.filePath("words.fdb");
    if (!MakeBenchBase(path, kWords))
        return 1;
    // Taken once and used for the history, the page's clock and the bare queue statements, so all
    // of them agree on what is due.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer fill;
    fill.start();
    if (!addHistory(path, now))
        return 1;
    const double fillMs = fill.nsecsElapsed() / 1e6;
    SetProgramPath(dir.filePath("Lexaro"));
    TDM dm(path);
    // The global points to a local of main, so it is cleared again before main returns.
    DM = &dm;
    if (!dm.ConnectToDataBase().Ok || !dm.ScheduleReady())
        return 1;
    auto* w = new TfMain([](TfMain* m) {
        InstallBrowser(m);
        InstallExercise(m);
        InstallTrainer(m);
        InstallReview(m);
    });
    // Keeps the timer's ticks out of the measurements.
    w->Timer1->stop();
    // The exercise: scheduled words and new ones, as a learner's would be.
    dm.CreateSetWordsTable();
    dm.cdsSetWords.BeginBulkChange();
    for (int i = 1; i <= kSet; ++i) {
        TSetWords s;
        // Words 50, 100 and so on up to 50000, spread over the whole base. By the due days set in
        // addHistory, the 111 multiples of 450 among them are due and the others lie at least a
        // week ahead.
        s.N = i * (kWords / kSet);
        s.Word = BenchWord(s.N);
        s.Translated = QString::fromUtf8("перевод слова номер %1").arg(s.N);
        dm.AppendSetRow(s);
    }
    dm.cdsSetWords.EndBulkChange();
    auto* page = w->findChild<TReviewPage*>();
    page->StartSpeech = {};
    // This clock starts at now and moves only through Advance. The page is given its address, so
    // it has to outlive the window, which is deleted further down.
    fsrs::TManualClock clock(now);
    page->SetClock(&clock);
    // Above the number of words in the base, so the daily limit cannot shorten the queue.
    ScheduleSettings.ReviewsPerDay = 100000;

    // Opening the page: today's queue, against the bare fetch of the rows it reads.
    std::vector<double> openMs;
    QElapsedTimer t;
    for (int i = 0; i < 5; ++i) {
        t.start();
        page->Reload();
        openMs.push_back(t.nsecsElapsed() / 1e6);
    }
    // The same statements the page runs, times written in.
    const QStringList reads = TDM::QueueInputStatements(
        fsrs::LearnerDay(now, ScheduleSettings.DayStartHour, fsrs::SystemOffsetSeconds), now);
    std::vector<double> bareOpenMs;
    long bareRows = 0;
    for (int i = 0; i < 5; ++i) {
        // A negative time means the fetch failed. The row count of the last round is the one
        // reported.
        const TBareFetch b = BareFetch(path, reads);
        if (b.ms < 0)
            return 1;
        bareOpenMs.push_back(b.ms);
        bareRows = b.rows;
    }

    // The key of an answer to the painted next card.
    w->resize(1016, 620);
    w->show();
    // The review page has to be in front, since a hidden label gets no paint events.
    w->PageControl1->setCurrentIndex(0);
    w->PageControl3->setCurrentWidget(w->TabSheet12);
    w->activateWindow();
    // Without an exposed and active window the key presses and paints below could go missing, so
    // the run stops instead.
    if (!QTest::qWaitForWindowExposed(w) || !QTest::qWaitForWindowActive(w))
        return 1;
    auto* word = w->findChild<QLabel*>("lbReviewWord");
    // Negative means no paint since the last reset. The probe fills it in once, so later paints of
    // the same answer do not move the mark.
    qint64 paintedAt = -1;
    struct PaintProbe : QObject {
        qint64* at;
        QElapsedTimer* timer;
        // A filter sees the event before the label does, so the time noted is that of the paint's
        // arrival. Returning false passes the event on, and the label still draws itself.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && *at < 0)
                *at = timer->nsecsElapsed();
            return false;
        }
    } probe;
    probe.at = &paintedAt;
    // The probe reads the same timer that is restarted right before each answer key, so its marks
    // count from the key.
    probe.timer = &t;
    word->installEventFilter(&probe);
    std::vector<double> keyMs, wholeMs, bareMs;
    // Ends early if the page runs out of cards, so there may be fewer than kPresses samples.
    for (int i = 0; i < kPresses && page->CurrentWord() >= 0; ++i) {
        QTest::keyClick(w, Qt::Key_Space); // the answer side
        // Three seconds pass for the page without any real waiting.
        clock.Advance(3000);
        // Reset only after the space key, because showing the answer may paint the label as well.
        paintedAt = -1;
        t.start();
        QTest::keyClick(w, Qt::Key_3);
        // Covers the whole key press until it returns, the write included. The paint time is added
        // only if the label was painted within it.
        wholeMs.push_back(t.nsecsElapsed() / 1e6);
        if (paintedAt >= 0)
            keyMs.push_back(paintedAt / 1e6);
    }
    // The repaints below are timed directly and should not pass through the probe.
    word->removeEventFilter(&probe);
    auto* panel = w->findChild<QWidget*>("reviewPanel");
    for (int i = 0; i < kPresses; ++i) {
        t.start();
        word->setText(BenchWord(i));
        // repaint draws at once instead of queueing an update, so the drawing falls inside the
        // measured time.
        panel->repaint();
        bareMs.push_back(t.nsecsElapsed() / 1e6);
    }

    // An answer's write, against isql-fb with the same two statements and one commit.
    const fsrs::TScheduler scheduler;
    t.start();
    for (int i = 0; i < kWrites; ++i) {
        // Words 1, 51 and so on to 49951, while the isql-fb script takes 2, 52 and so on to 49952,
        // so the two never write to the same word.
        const int32_t n = 1 + i * (kWords / kWrites);
        // Each answer is a millisecond later than the one before, and each is rated as the first
        // answer to a new card.
        const fsrs::TCard after = *scheduler.Next(fsrs::TCard{}, now + i, fsrs::Good);
        if (!dm.RecordAnswer(n, now + i, fsrs::Good, 3000, after).Ok)
            return 1;
    }
    const double writeMs = t.nsecsElapsed() / 1e6;
    QString script = QString("connect '%1' user 'sysdba' password 'plumtrove';\n").arg(path);
    script += "set autoddl off;\n";
    // The script holds ready-made values, so one scheduled card serves all its rows; only the word
    // and the answer's time change.
    const fsrs::TCard card = *scheduler.Next(fsrs::TCard{}, now, fsrs::Good);
    for (int i = 0; i < kWrites; ++i) {
        const int32_t n = 2 + i * (kWords / kWrites);
        // Seventeen significant digits are enough to carry a double through text unchanged.
        script += QString("INSERT INTO reviews (N, reviewed_at, rating, duration_ms, state, step, "
                          "stability, difficulty, due) VALUES (%1, %2, 3, 3000, %3, %4, %5, %6, "
                          "%7);\n")
                      .arg(n)
                      .arg(TDM::TimeLiteral(now + i))
                      .arg(int(card.State))
                      .arg(card.Step)
                      .arg(card.Stability, 0, 'g', 17)
                      .arg(card.Difficulty, 0, 'g', 17)
                      .arg(TDM::TimeLiteral(card.Due));
        // addHistory gave each word a schedule row for this same user, so MATCHING finds it and
        // the statement updates. The commit after each pair makes every answer a transaction of
        // its own, as in the store.
        script += QString("UPDATE OR INSERT INTO schedule (N, learner, state, step, stability, "
                          "difficulty, due, last_review, scheduled_days, reviews, lapses) VALUES "
                          "(%1, CURRENT_USER, %2, %3, %4, %5, %6, %7, 0, 1, 0) MATCHING (N, "
                          "learner);\ncommit;\n")
                      .arg(n)
                      .arg(int(card.State))
                      .arg(card.Step)
                      .arg(card.Stability, 0, 'g', 17)
                      .arg(card.Difficulty, 0, 'g', 17)
                      .arg(TDM::TimeLiteral(card.Due), TDM::TimeLiteral(now + i));
    }
    // The window goes first, while the data module and the clock its page was given still exist.
    // The store then disconnects before isql-fb opens the base.
    delete w;
    w = nullptr;
    dm.Disconnect();
    const TIsqlRun isql = RunIsql(dir.filePath("answers.sql"), script);
    if (isql.ms < 0)
        return 1;

    std::printf("review bench: %d words, %d answers, %d-word exercise (history made in %.0f ms)\n",
                kWords, kWords * kAnswersPerWord, kSet, fillMs);
    std::printf("  answer key to painted next card  median %6.2f ms   bare label repaint median "
                "%6.2f ms   (whole key with the write: median %.2f ms)\n",
                Median(keyMs), Median(bareMs), Median(wholeMs));
    std::printf("  %d answers written               store %8.1f ms   isql-fb %8.1f ms   ratio "
                "%.2f\n",
                kWrites, writeMs, isql.ms, writeMs / isql.ms);
    std::printf("  opening the page (today's queue) median %6.1f ms   bare fetch of its %ld rows "
                "median %6.1f ms   ratio %.2f\n",
                Median(openMs), bareRows, Median(bareOpenMs), Median(openMs) / Median(bareOpenMs));
    DM = nullptr;
    return 0;
}
