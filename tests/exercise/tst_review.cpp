// The review page on a real base with a clock moved by hand: the day's queue and its
// limits, the day's start hour, learned words left out, undo, a word deleted while
// its card is shown, a clock set back, and the keys.
#include "MainWindowFixture.h"
#include "uClock.h"
#include "uControls.h"
#include "uReplay.h"
#include "uReview.h"
#include "uScheduleTexts.h"
#include "uTrainer.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QDateTime>
#include <QtTest>

namespace {

// Local time, so the day's start hour is the learner's whatever the machine's zone.
int64_t local(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

struct Fixture : MainWindowFixture {
    TReviewPage* page = nullptr;
    fsrs::TManualClock clock{local(10, 10)};
    QList<int32_t> numbers;

    explicit Fixture(int words = 10)
        : MainWindowFixture([](TfMain* m) {
              InstallBrowser(m);
              InstallExercise(m);
              InstallTrainer(m);
              InstallReview(m);
          }) {
        ScheduleSettings = fsrs::TScheduleSettings{};
        ScheduleSettings.Fuzz = false;
        page = w->findChild<TReviewPage*>();
        page->SetClock(&clock);
        page->StartSpeech = {};
        dm.CreateSetWordsTable();
        for (int i = 1; i <= words; ++i) {
            TeWord word;
            word.word = QStringLiteral("word%1").arg(i);
            word.translated = QStringLiteral("слово %1").arg(i);
            const TResult r = dm.AddNewWord(word);
            TSetWords s;
            s.N = r.N;
            s.Word = word.word;
            s.Translated = word.translated;
            dm.AppendSetRow(s);
            numbers << r.N;
        }
    }
    ~Fixture() { ScheduleSettings = fsrs::TScheduleSettings{}; }
    void answer(int rating) {
        page->ShowAnswer();
        page->Answer(rating);
    }
    QList<TDM::TReview> reviews() {
        QList<TDM::TReview> out;
        dm.ReadAllReviews(out);
        return out;
    }
    // Every stored schedule is what its answers replay to.
    QStringList replayDifferences() {
        QList<fsrs::THistoryAnswer> answers;
        for (const TDM::TReview& r : reviews())
            answers.append({r.N, r.At, r.Rating});
        QHash<int32_t, fsrs::TCard> schedules;
        dm.ReadAllSchedules(schedules);
        QHash<int, fsrs::TCard> byWord;
        for (auto it = schedules.begin(); it != schedules.end(); ++it)
            byWord.insert(it.key(), it.value());
        return fsrs::CompareWithReplay(fsrs::TScheduler(ScheduleSettings.Parameters()), answers,
                                       byWord);
    }
};

} // namespace

class TstReview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseIconTheme(); }
    void intervalTexts_data();
    void intervalTexts();
    void newWordsFollowTheSetUpToTheLimit();
    void theDayStartsAtItsHour();
    void learnedWordsWaitWithTheirSchedule();
    void reviewsComeBackWhenDue();
    void undoTakesAnswersBack();
    void aWordDeletedWhileShownIsSkipped();
    void aWordAnotherLearnerDeletedLeavesTheSet_data();
    void aWordAnotherLearnerDeletedLeavesTheSet();
    void aClockSetBackKeepsTheHistoryInOrder();
    void keysAnswer();
    void anAnswerTheBaseCannotTakeKeepsTheWord();
};

void TstReview::intervalTexts_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    const qint64 minute = fsrs::kMinuteMs, day = fsrs::kDayMs;
    QTest::newRow("seconds round up to a minute") << qint64(5000) << "1 мин";
    QTest::newRow("ten minutes") << 10 * minute << "10 мин";
    QTest::newRow("an hour") << 60 * minute << "1 ч";
    QTest::newRow("a day") << day << "1 дн.";
    QTest::newRow("eight days") << 8 * day << "8 дн.";
    QTest::newRow("a month and a half") << 45 * day << "1,5 мес.";
    QTest::newRow("two years") << 730 * day << "2 г.";
}

void TstReview::intervalTexts() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    ProgramSettings.Language = 0;
    QCOMPARE(IntervalText(ms), text);
}

// New words come in the set's order, as many as the day allows; an answer moves a
// word from new to learning and is stored with its schedule.
void TstReview::newWordsFollowTheSetUpToTheLimit() {
    Fixture f;
    ScheduleSettings.NewPerDay = 3;
    f.page->Reload();
    QCOMPARE(f.page->Queue().New, 3);
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
    QCOMPARE(f.page->WordText(), QStringLiteral("word1"));
    QCOMPARE(f.page->AnswerText(), QString());
    f.page->ShowAnswer();
    QCOMPARE(f.page->AnswerText(), QStringLiteral("слово 1"));
    QVERIFY(f.page->ButtonText(3).contains(QStringLiteral("10 мин")));
    f.page->Answer(fsrs::Good);
    QCOMPARE(f.page->CurrentWord(), f.numbers[1]);
    QCOMPARE(f.page->CountsText(), QStringLiteral("новые 2 · изучаются 1 · повторить 0"));
    f.answer(fsrs::Easy);
    f.answer(fsrs::Easy);
    // The new words of the day are taken; the learning word is shown again once its
    // step is near, not the fourth new word.
    QCOMPARE(f.page->Queue().New, 0);
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
    QCOMPARE(f.reviews().size(), 3);
    QVERIFY2(f.replayDifferences().isEmpty(), qPrintable(f.replayDifferences().join('\n')));
    // More new words on request.
    f.answer(fsrs::Easy);
    QVERIFY(f.page->AllDoneShown());
    f.page->MoreNew();
    QCOMPARE(f.page->Queue().New, 3);
    QCOMPARE(f.page->CurrentWord(), f.numbers[3]);
}

void TstReview::theDayStartsAtItsHour() {
    Fixture f;
    ScheduleSettings.NewPerDay = 1;
    f.clock.Set(local(10, 3, 30));
    f.page->Reload();
    f.answer(fsrs::Easy); // a review word due days later
    QVERIFY(f.page->AllDoneShown());
    struct {
        int64_t at;
        int fresh;
    } const cases[] = {{local(10, 3, 59), 0}, {local(10, 4, 0), 1}, {local(11, 3, 59), 1}};
    for (const auto& c : cases) {
        f.clock.Set(c.at);
        f.page->Reload();
        QCOMPARE(f.page->Queue().New, c.fresh);
    }
    // A later start hour keeps the early answer in the day that is still running.
    f.clock.Set(local(10, 4, 30));
    f.page->Reload();
    QCOMPARE(f.page->Queue().New, 1);
    ScheduleSettings.DayStartHour = 5;
    f.page->Reload();
    QCOMPARE(f.page->Queue().New, 0);
}

void TstReview::learnedWordsWaitWithTheirSchedule() {
    Fixture f(3);
    f.page->Reload();
    f.answer(fsrs::Again);
    QVERIFY(f.dm.MarkAsLearned(f.numbers[0]).Ok);
    QVERIFY(f.dm.MarkAsLearned(f.numbers[1]).Ok);
    f.page->Reload();
    QCOMPARE(f.page->Queue().Learning, 0);
    QCOMPARE(f.page->Queue().New, 1);
    QCOMPARE(f.page->CurrentWord(), f.numbers[2]);
    // Unmarked, the word comes back with the schedule it had.
    QVERIFY(f.dm.UnMarkAsLearned(f.numbers[0]).Ok);
    f.clock.Advance(2 * fsrs::kMinuteMs);
    f.page->Reload();
    QCOMPARE(f.page->Queue().Learning, 1);
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
}

void TstReview::reviewsComeBackWhenDue() {
    Fixture f(2);
    ScheduleSettings.NewPerDay = 1;
    f.page->Reload();
    f.answer(fsrs::Good); // learning, 10 minutes
    f.clock.Advance(11 * fsrs::kMinuteMs);
    f.page->Reload();
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
    f.answer(fsrs::Good); // review, days later
    QVERIFY(f.page->AllDoneShown());
    QVERIFY(f.page->DoneText().startsWith(ScheduleTexts().AllDone));
    // The word answered on this page is the next due, days ahead.
    QVERIFY2(f.page->DoneText().contains(ScheduleTexts().NextDue.section('%', 0, 0)),
             qPrintable(f.page->DoneText()));
    const std::optional<fsrs::TCard> card = f.dm.ReadSchedule(f.numbers[0]);
    QVERIFY(card && card->State == fsrs::TState::Review);
    f.clock.Set(card->Due);
    f.page->Reload();
    QCOMPARE(f.page->Queue().Review, 1);
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
    QCOMPARE(f.page->CountsText(), QStringLiteral("новые 1 · изучаются 0 · повторить 1"));
}

void TstReview::undoTakesAnswersBack() {
    Fixture f(3);
    f.page->Reload();
    f.answer(fsrs::Good);
    f.answer(fsrs::Again);
    QCOMPARE(f.reviews().size(), 2);
    f.page->Undo();
    QCOMPARE(f.page->CurrentWord(), f.numbers[1]);
    QVERIFY(!f.page->AnswerShown());
    QVERIFY(f.page->NoticeText().contains(QStringLiteral("word2")));
    QVERIFY(!f.dm.ReadSchedule(f.numbers[1]));
    f.page->Undo();
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
    QVERIFY(f.reviews().isEmpty());
    QVERIFY(!f.dm.ReadSchedule(f.numbers[0]));
    f.page->Undo(); // nothing more this session
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
    QCOMPARE(f.page->Queue().New, 3);
}

void TstReview::aWordDeletedWhileShownIsSkipped() {
    Fixture f(3);
    f.page->Reload();
    f.page->ShowAnswer();
    QVERIFY(f.dm.DeleteWord(f.numbers[0]).Ok);
    f.page->Answer(fsrs::Good);
    QCOMPARE(f.page->NoticeText(), ScheduleTexts().WordGone);
    QCOMPARE(f.page->CurrentWord(), f.numbers[1]);
    QVERIFY(f.reviews().isEmpty());
}

void TstReview::aWordAnotherLearnerDeletedLeavesTheSet_data() {
    QTest::addColumn<bool>("undo"); // else an answer to the shown word
    QTest::newRow("answer") << false;
    QTest::newRow("undo of an answer") << true;
}

// Another learner on the same base deletes the word: the answer or its undo writes
// nothing, says so once, and the word leaves the queue and the set.
void TstReview::aWordAnotherLearnerDeletedLeavesTheSet() {
    QFETCH(bool, undo);
    Fixture f(3);
    TDM other(f.base.path());
    QVERIFY(other.ConnectToDataBase().Ok);
    f.page->Reload();
    const int32_t gone = f.numbers[0];
    if (undo) {
        f.answer(fsrs::Again); // learning: back in a minute
        f.clock.Advance(2 * fsrs::kMinuteMs);
        f.page->Reload();
        QCOMPARE(f.page->CurrentWord(), gone);
        f.answer(fsrs::Good); // its undo puts the learning schedule back
        QVERIFY(other.DeleteWord(gone).Ok);
        f.page->Undo();
    } else {
        f.page->ShowAnswer();
        QVERIFY(other.DeleteWord(gone).Ok);
        f.page->Answer(fsrs::Good);
        QCOMPARE(f.page->CurrentWord(), f.numbers[1]);
    }
    QCOMPARE(f.page->NoticeText(), ScheduleTexts().WordGone);
    QVERIFY(f.reviews().isEmpty());
    QVERIFY(!SetWordNumbers(f.dm).contains(gone));
    // Nothing of it comes back.
    f.page->Undo();
    f.page->Reload();
    QCOMPARE(f.page->NoticeText(), QString());
    QVERIFY(f.page->CurrentWord() != gone);
    QVERIFY(f.reviews().isEmpty());
}

// The base out of reach (a server gone away) is no deleted word: the answer is not
// written, the word stays shown and in the set, and is answered once the base is back.
void TstReview::anAnswerTheBaseCannotTakeKeepsTheWord() {
    Fixture f(3);
    f.page->Reload();
    const int32_t shown = f.numbers[0];
    f.page->ShowAnswer();
    QVERIFY(f.dm.Disconnect());
    f.page->Answer(fsrs::Good);
    QCOMPARE(f.page->CurrentWord(), shown);
    QCOMPARE(f.page->WordText(), QStringLiteral("word1"));
    QVERIFY(f.page->NoticeText() != ScheduleTexts().WordGone);
    QVERIFY(f.page->NoticeText().startsWith(ScheduleTexts().AnswerFailed.section('%', 0, 0)));
    QVERIFY(f.dm.ConnectToDataBase().Ok);
    QVERIFY(SetWordNumbers(f.dm).contains(shown));
    QVERIFY(f.reviews().isEmpty());
    f.page->ShowAnswer();
    f.page->Answer(fsrs::Good);
    QCOMPARE(f.reviews().size(), 1);
    QCOMPARE(f.page->CurrentWord(), f.numbers[1]);
}

// Answers given after the clock went back go right after the word's last answer, so
// the stored schedule is still what the history replays to.
void TstReview::aClockSetBackKeepsTheHistoryInOrder() {
    Fixture f(2);
    f.page->Reload();
    const int64_t first = f.clock.NowMs();
    f.answer(fsrs::Again);
    // A day back: the word is not due yet by that clock, and nothing is lost.
    f.clock.Set(first - fsrs::kDayMs);
    f.page->Reload();
    QCOMPARE(f.page->CurrentWord(), f.numbers[1]);
    QVERIFY(f.dm.ReadSchedule(f.numbers[0]));
    f.answer(fsrs::Easy);
    // Half a minute back: the word's step is near, and its answer goes after the last.
    f.clock.Set(first - 30 * 1000);
    f.page->Reload();
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
    f.answer(fsrs::Good);
    QCOMPARE(f.page->NoticeText(), ScheduleTexts().FutureAnswer);
    const QList<TDM::TReview> r = f.reviews();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[1].N, f.numbers[0]);
    QCOMPARE(r[1].At, first + 1);
    QVERIFY2(f.replayDifferences().isEmpty(), qPrintable(f.replayDifferences().join('\n')));
}

void TstReview::keysAnswer() {
    Fixture f(3);
    f.w->show();
    f.w->PageControl1->setCurrentIndex(0);
    f.w->PageControl3->setCurrentWidget(f.w->TabSheet12);
    f.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    QCOMPARE(f.page->CurrentWord(), f.numbers[0]);
    QTest::keyClick(f.w.get(), Qt::Key_4); // no answer before the answer is shown
    QVERIFY(f.reviews().isEmpty());
    QTest::keyClick(f.w.get(), Qt::Key_Down);
    QVERIFY(f.page->AnswerShown());
    QTest::keyClick(f.w.get(), Qt::Key_4);
    QTest::keyClick(f.w.get(), Qt::Key_Space);
    QTest::keyClick(f.w.get(), Qt::Key_Space); // shown, then Good
    QTest::keyClick(f.w.get(), Qt::Key_Space);
    QTest::keyClick(f.w.get(), Qt::Key_Return);
    QList<TDM::TReview> r = f.reviews();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].Rating, 4);
    QCOMPARE(r[1].Rating, 3);
    QCOMPARE(r[2].Rating, 3);
    QTest::keyClick(f.w.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.reviews().size(), 2);
    QCOMPARE(f.page->CurrentWord(), f.numbers[2]);
}

QTEST_MAIN(TstReview)
#include "tst_review.moc"
