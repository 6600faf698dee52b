// The review page ("Повторение"): today's queue of the learning schedule, one card
// at a time in the trainer's look, answered with the keys 1-4 and taken back with
// Ctrl+Z. The answers go to the store's review history at once.
#pragma once

#include "uClock.h"
#include "uFsrs.h"
#include "uPageFrame.h"
#include "uQueue.h"
#include "uTrainer.h"

#include "store/uDM.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

// What the review page needs of the main window besides the frame.
class TReviewHost : public virtual TPageFrame {
public:
    // The trainer's sound buttons decide which side is spoken here too.
    virtual TTrainerWidgets TrainerWidgets() = 0;
    virtual TSpeechHost* Speech() = 0;
    // The status bar's line of words due today (empty hides it).
    virtual void ShowDueLine(const QString& text) = 0;
    // The page's own tab sheet.
    virtual QWidget* ReviewSheet() = 0;
};

// An interval as the answer buttons show it: "1 мин", "6 ч", "8 дн.", "3,5 мес.".
QString IntervalText(int64_t ms);

// The word numbers of the exercise set, in its order.
QList<int32_t> SetWordNumbers(TDM& dm);

class TReviewPage : public QWidget {
    Q_OBJECT
public:
    explicit TReviewPage(TReviewHost* host, QWidget* parent = nullptr);

    // Tests and tools move time by hand; the page does not own the clock.
    void SetClock(const fsrs::TClock* clock) { clock_ = clock; }
    // Reads today's queue from the base again and shows its first card.
    void Reload();
    // The status bar's count, read from the base without showing anything.
    void RefreshDueCount();
    void ApplyLanguage();
    void ApplyLook();

    // The page's commands, as the keys give them.
    void ShowAnswer();
    void Answer(int rating);
    void Undo();
    void StudyAhead();
    void MoreNew();

    // What the page shows, for tests.
    int CurrentWord() const { return current_; }
    bool AnswerShown() const { return answerShown_; }
    const fsrs::TQueue& Queue() const { return queue_; }
    QString CountsText() const;
    QString NoticeText() const;
    QString WordText() const;
    QString AnswerText() const;
    QString ButtonText(int rating) const;
    bool AllDoneShown() const;
    QString DoneText() const;

    // Starts speech; tests replace it to hear what would be said.
    std::function<void(quint16 voice, quint16 volume, int rate, const QString& text)> StartSpeech;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TUndo {
        int64_t ReviewId;
        int32_t N;
        std::optional<fsrs::TCard> Before;
    };

    void buildWidgets();
    bool readInput(); // false: the schedule cannot be read (notice shown)
    void rebuildQueue();
    void showNext();
    void showWord(int32_t n);
    void showDone();
    void showCounts();
    void notice(const QString& text);
    void speak(bool studiedSide, const QString& text);
    fsrs::TDay effectiveDay(int64_t now) const;
    fsrs::TScheduler scheduler() const;
    void scheduleWake(int64_t now);

    TReviewHost* host_;
    const fsrs::TClock* clock_;
    TDM::TQueueInput input_;
    fsrs::TDay day_;
    fsrs::TQueue queue_;
    int aheadDays_ = 0, extraNew_ = 0;
    int64_t dayStarted_ = 0;
    int32_t current_ = -1;
    std::optional<fsrs::TCard> currentCard_;
    TeWord currentWord_;
    bool answerShown_ = false;
    QElapsedTimer shownFor_;
    QList<TUndo> undo_;
    bool loaded_ = false;

    QLabel *lbCounts_, *lbNotice_;
    QStackedWidget* stack_;
    QFrame* panel_;
    QLabel *lbWord_, *lbTranskr_, *lbLine_, *lbTranslation_, *lbNote_;
    QLabel *lbDone_, *lbNextDue_, *lbTomorrow_;
    QPushButton *btShow_, *btAhead_, *btMoreNew_;
    QPushButton* btRate_[4];
    QStackedWidget* buttons_;
    QTimer* wake_;
};

// Makes the review page in its sheet and ties it to the window's moments.
TReviewPage* InstallReview(TReviewHost* host);
