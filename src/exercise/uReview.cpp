/*
 * Walks the user through a day's queue of words: a card, its answer, a rating, the next card.
 * Reload reads the base into input_, builds queue_ from that copy and goes through showNext to
 * showWord, or to showDone when the queue is empty. Answer changes input_ in memory first and
 * writes afterwards, so input_ runs ahead of the base for a moment and is put back if the write
 * fails. A negative current_ means that no card is up, and ShowAnswer, Answer and the wake timer
 * rely on it. readInput must run before rebuildQueue, because it sets both input_ and day_.
 */
#include "uReview.h"

#include "speech/uSpeechThread.h"
#include "uGlobals.h"
#include "uLanguage.h"
#include "uMyMessage.h"
#include "uReviewHistory.h"
#include "uScheduleTexts.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// With nothing else to show, a learning word due this soon is shown at once rather
// than the day's end, so "Again" on the last card brings it back.
constexpr int64_t kLearnAheadMs = 20 * fsrs::kMinuteMs;
// The status bar's count is read again this often while the page is not in use.
constexpr int kDueRefreshMs = 5 * 60 * 1000;

QString trimmedNumber(double x) {
    QString s = InterfaceLocale(ProgramSettings.Language).toString(x, 'f', 1);
    const QString zero =
        InterfaceLocale(ProgramSettings.Language).decimalPoint() + QLatin1Char('0');
    if (s.endsWith(zero))
        s.chop(zero.size());
    return s;
}

// The page takes its day bounds from here, so the DayStartHour setting moves the queue, the due
// line and the wake timer together.
fsrs::TDay learnerDay(int64_t now) {
    return fsrs::LearnerDay(now, ScheduleSettings.DayStartHour, fsrs::SystemOffsetSeconds);
}

// The status bar's line: the learning and review words due before today ends.
QString dueLine(const TDM::TQueueInput& in, int64_t now) {
    // Uses the plain learner's day and the limits as set, without the page's aheadDays_ and
    // extraNew_, so the line keeps meaning today. New words are left out of the sum.
    const fsrs::TQueue q =
        fsrs::BuildQueue(in.Words, now, learnerDay(now), ScheduleSettings.Limits(), in.Done);
    return ScheduleTexts().StatusDue.arg(q.Learning + q.Review);
}

// The clock is a function-local static, so the address the constructor keeps in clock_ stays valid
// as long as the page lives.
const fsrs::TSystemClock& systemClock() {
    static const fsrs::TSystemClock clock;
    return clock;
}

} // namespace

// Each unit gives way just before its rounded value would reach the next one. 59.4 minutes shows
// as 59 minutes, but 59.5 rounds to 60 and falls through to 1 hour; 23.5 hours shows as 1 day,
// never as 24 hours. 105 days gives 3.5 months, and 365 days gives 1 year.
QString IntervalText(int64_t ms) {
    const TScheduleTexts& t = ScheduleTexts();
    // The lower bound makes a zero or negative interval read as 1 minute.
    const double minutes = std::max<double>(1, std::round(double(ms) / fsrs::kMinuteMs));
    if (minutes < 60)
        return t.Minutes.arg(int(minutes));
    const double hours = double(ms) / (60 * fsrs::kMinuteMs);
    if (hours < 23.5)
        return t.Hours.arg(int(std::lround(hours)));
    const double days = double(ms) / fsrs::kDayMs;
    if (days < 30.5)
        return t.Days.arg(int(std::lround(days)));
    if (days < 365)
        return t.Months.arg(trimmedNumber(days / 30));
    return t.Years.arg(trimmedNumber(days / 365));
}

// An inactive set, or one without the field N, gives an empty list. Rows whose N is null are
// skipped, so the list can be shorter than the set and its indexes are not row numbers.
QList<int32_t> SetWordNumbers(TDM& dm) {
    QList<int32_t> numbers;
    TClientDataSet& set = dm.cdsSetWords;
    if (!set.Active())
        return numbers;
    const int field = set.FieldIndex(QStringLiteral("N"));
    if (field < 0)
        return numbers;
    numbers.reserve(set.RecordCount());
    for (int i = 0; i < set.RecordCount(); ++i) {
        const QVariant v = set.Value(i, field);
        if (!v.isNull())
            numbers << int32_t(v.toInt());
    }
    return numbers;
}

// ---------------------------------------------------------------- widgets

TReviewPage::TReviewPage(TReviewHost* host, QWidget* parent)
    : QWidget(parent), host_(host), clock_(&systemClock()) {
    setObjectName(QStringLiteral("ReviewPage"));
    // The speech host is asked for once, here, and its pointer is kept in the function; it has to
    // stay valid for as long as the page may speak.
    StartSpeech = [speech = host->Speech()](quint16 voice, quint16 volume, int rate,
                                            const QString& text) {
        TSpeechThread::Start(speech, voice, volume, rate, text);
    };
    // The widget pointers have no initial values, so the widgets must exist before ApplyLanguage
    // puts texts on them.
    buildWidgets();
    ApplyLanguage();

    // Keys of the page only: shortcuts of a hidden widget do not fire.
    const auto key = [this](QKeySequence seq, std::function<void()> f) {
        auto* s = new QShortcut(seq, this);
        // With the window as context the keys work whichever widget of the window has the focus;
        // the page needs no focus of its own.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(f));
    };
    // Space works in two steps: the first press reveals the answer, the second rates it Good.
    // Return and Enter do only the second step and are ignored while the answer is hidden.
    const auto showOrGood = [this] {
        if (answerShown_)
            Answer(fsrs::Good);
        else
            ShowAnswer();
    };
    key(QKeySequence(Qt::Key_Space), showOrGood);
    key(QKeySequence(Qt::Key_Down), [this] { ShowAnswer(); });
    for (int k : {Qt::Key_Return, Qt::Key_Enter})
        key(QKeySequence(k), [this] {
            if (answerShown_)
                Answer(fsrs::Good);
        });
    // The digit key codes follow one another, so Key_0 + 3 is Key_3 and sends rating 3. Answer
    // itself refuses a rating given before the answer is shown.
    for (int r = 1; r <= 4; ++r)
        key(QKeySequence(Qt::Key_0 + r), [this, r] { Answer(r); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo(); });

    wake_ = new QTimer(this);
    wake_->setSingleShot(true);
    connect(wake_, &QTimer::timeout, this, [this] {
        // Reloads only from the done screen, so a card being read is not replaced under the user.
        // A hidden page is left alone, because showEvent reloads it when current_ is negative.
        if (isVisible() && current_ < 0)
            Reload();
    });
    auto* due = new QTimer(this);
    due->start(kDueRefreshMs);
    connect(due, &QTimer::timeout, this, [this] {
        // A visible page sets the due line itself each time rebuildQueue runs.
        if (!isVisible())
            RefreshDueCount();
    });
}

void TReviewPage::buildWidgets() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(6);

    lbCounts_ = new QLabel;
    lbCounts_->setObjectName(QStringLiteral("lbReviewCounts"));
    lbCounts_->setAlignment(Qt::AlignCenter);
    QFont countsFont = lbCounts_->font();
    countsFont.setPixelSize(16);
    lbCounts_->setFont(countsFont);
    // showCounts supplies coloured spans, which need rich text.
    lbCounts_->setTextFormat(Qt::RichText);
    layout->addWidget(lbCounts_);

    panel_ = new QFrame;
    panel_->setObjectName(QStringLiteral("reviewPanel"));
    panel_->setAutoFillBackground(true);
    panel_->setFrameShape(QFrame::StyledPanel);
    auto* card = new QVBoxLayout(panel_);
    card->setContentsMargins(20, 20, 20, 20);
    card->setSpacing(8);
    const auto label = [](const char* name) {
        auto* l = new QLabel;
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        return l;
    };
    // The order of addWidget fixes the indexes used elsewhere as bare numbers. In stack_, 0 is the
    // card and 1 the done screen; in buttons_, 0 is the show button, 1 the four ratings and 2 an
    // empty row. Inserting a page in the middle would break showWord, ShowAnswer, showDone and
    // Reload.
    stack_ = new QStackedWidget;
    auto* cardPage = new QWidget;
    auto* cardLayout = new QVBoxLayout(cardPage);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    lbWord_ = label("lbReviewWord");
    lbTranskr_ = label("lbReviewTranskr");
    lbLine_ = new QLabel;
    lbLine_->setFrameShape(QFrame::HLine);
    lbLine_->setFrameShadow(QFrame::Sunken);
    lbTranslation_ = label("lbReviewTranslation");
    lbNote_ = label("lbReviewNote");
    cardLayout->addStretch(2);
    cardLayout->addWidget(lbWord_);
    cardLayout->addWidget(lbTranskr_);
    cardLayout->addSpacing(12);
    cardLayout->addWidget(lbLine_);
    cardLayout->addSpacing(12);
    cardLayout->addWidget(lbTranslation_);
    cardLayout->addWidget(lbNote_);
    cardLayout->addStretch(3);
    stack_->addWidget(cardPage);

    auto* donePage = new QWidget;
    auto* doneLayout = new QVBoxLayout(donePage);
    lbDone_ = label("lbReviewDone");
    lbNextDue_ = label("lbReviewNextDue");
    lbTomorrow_ = label("lbReviewTomorrow");
    btAhead_ = new QPushButton;
    btAhead_->setObjectName(QStringLiteral("btStudyAhead"));
    btMoreNew_ = new QPushButton;
    btMoreNew_->setObjectName(QStringLiteral("btMoreNew"));
    auto* doneButtons = new QHBoxLayout;
    doneButtons->addStretch();
    doneButtons->addWidget(btAhead_);
    doneButtons->addWidget(btMoreNew_);
    doneButtons->addStretch();
    doneLayout->addStretch(2);
    doneLayout->addWidget(lbDone_);
    doneLayout->addWidget(lbNextDue_);
    doneLayout->addWidget(lbTomorrow_);
    doneLayout->addSpacing(16);
    doneLayout->addLayout(doneButtons);
    doneLayout->addStretch(3);
    stack_->addWidget(donePage);
    card->addWidget(stack_);
    layout->addWidget(panel_, 1);

    lbNotice_ = new QLabel;
    lbNotice_->setObjectName(QStringLiteral("lbReviewNotice"));
    lbNotice_->setAlignment(Qt::AlignCenter);
    lbNotice_->setWordWrap(true);
    layout->addWidget(lbNotice_);

    buttons_ = new QStackedWidget;
    buttons_->setFixedHeight(52);
    auto* showRow = new QWidget;
    auto* showLayout = new QHBoxLayout(showRow);
    showLayout->setContentsMargins(0, 0, 0, 6);
    btShow_ = new QPushButton;
    btShow_->setObjectName(QStringLiteral("btShowAnswer"));
    btShow_->setMinimumSize(240, 42);
    showLayout->addStretch();
    showLayout->addWidget(btShow_);
    showLayout->addStretch();
    buttons_->addWidget(showRow);
    auto* rateRow = new QWidget;
    auto* rateLayout = new QHBoxLayout(rateRow);
    rateLayout->setContentsMargins(0, 0, 0, 6);
    rateLayout->addStretch();
    // The rating colours of the usual convention: red, amber, green, blue.
    const QColor colours[4] = {QColor(192, 57, 43), QColor(183, 121, 31), QColor(39, 128, 61),
                               QColor(41, 98, 175)};
    // The array counts from 0 and ratings from 1: btRate_[2] sends Answer(3).
    for (int i = 0; i < 4; ++i) {
        btRate_[i] = new QPushButton;
        btRate_[i]->setObjectName(QStringLiteral("btRate%1").arg(i + 1));
        btRate_[i]->setMinimumSize(130, 42);
        QPalette p = btRate_[i]->palette();
        p.setColor(QPalette::ButtonText, colours[i]);
        btRate_[i]->setPalette(p);
        rateLayout->addWidget(btRate_[i]);
        connect(btRate_[i], &QPushButton::clicked, this, [this, i] { Answer(i + 1); });
    }
    rateLayout->addStretch();
    buttons_->addWidget(rateRow);
    buttons_->addWidget(new QWidget); // nothing to answer
    layout->addWidget(buttons_);

    // The keys belong to the page: no button takes the focus from them.
    for (QPushButton* b :
         {btShow_, btAhead_, btMoreNew_, btRate_[0], btRate_[1], btRate_[2], btRate_[3]})
        b->setFocusPolicy(Qt::NoFocus);
    connect(btShow_, &QPushButton::clicked, this, &TReviewPage::ShowAnswer);
    connect(btAhead_, &QPushButton::clicked, this, &TReviewPage::StudyAhead);
    connect(btMoreNew_, &QPushButton::clicked, this, &TReviewPage::MoreNew);
    lbLine_->hide();
}

void TReviewPage::ApplyLanguage() {
    const TScheduleTexts& t = ScheduleTexts();
    btShow_->setText(t.ShowAnswer);
    btAhead_->setText(t.StudyAhead);
    btMoreNew_->setText(t.MoreNew);
    lbDone_->setText(t.AllDone);
    // answerShown_ is already true here, so ShowAnswer only renews the button texts and does not
    // speak the translation again.
    if (answerShown_)
        ShowAnswer(); // the buttons' interval texts
    showCounts();
}

void TReviewPage::ApplyLook() {
    const TProgramSettings& p = ProgramSettings;
    QPalette pal = panel_->palette();
    pal.setColor(QPalette::Window, ColorFromInt(p.FonColor));
    panel_->setPalette(pal);
    const auto font = [](const TFontParams& fp, double scale) {
        QFont f(fp.Name);
        // A point size must be above zero. A font of size 2 scaled by 0.45 would give 0.9 and is
        // raised to 1.
        f.setPointSizeF(std::max(1.0, fp.Size * scale));
        f.setBold(fp.isBold);
        f.setItalic(fp.isItalic);
        return f;
    };
    const auto colour = [](QLabel* l, const TFontParams& fp) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, ColorFromInt(fp.Color));
        l->setPalette(lp);
    };
    lbWord_->setFont(font(p.TeFont, 1));
    colour(lbWord_, p.TeFont);
    lbTranskr_->setFont(font(p.TrFont, 0.8));
    colour(lbTranskr_, p.TrFont);
    lbTranslation_->setFont(font(p.TeFont, 0.7));
    colour(lbTranslation_, p.TeFont);
    lbNote_->setFont(font(p.TrFont, 0.45));
    colour(lbNote_, p.TrFont);
    lbDone_->setFont(font(p.TeFont, 0.8));
    colour(lbDone_, p.TeFont);
    for (QLabel* l : {lbNextDue_, lbTomorrow_}) {
        l->setFont(font(p.TrFont, 0.45));
        colour(l, p.TrFont);
    }
}

void TReviewPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ApplyLook();
    // Back to the page: the day may have turned or the set changed meanwhile.
    if (!loaded_ || current_ < 0 || clock_->NowMs() >= day_.End)
        Reload();
}

// ---------------------------------------------------------------- the queue

fsrs::TScheduler TReviewPage::scheduler() const {
    // Built anew for each use, so changed schedule settings count from the next preview or answer.
    return fsrs::TScheduler(ScheduleSettings.Parameters());
}

// Only the end moves, the start stays today's: with aheadDays_ at 2 the day ends two day lengths
// later.
fsrs::TDay TReviewPage::effectiveDay(int64_t now) const {
    fsrs::TDay day = learnerDay(now);
    day.End += int64_t(aheadDays_) * fsrs::kDayMs;
    return day;
}

// Each failing path empties input_, so no stale words can be queued afterwards. Having no
// connection is silent; the other two failures leave a notice.
bool TReviewPage::readInput() {
    const TScheduleTexts& t = ScheduleTexts();
    if (!DM || !DM->Connected()) {
        input_ = {};
        return false;
    }
    if (!DM->ScheduleReady()) {
        notice(t.Unavailable.arg(DM->ScheduleFault()));
        input_ = {};
        return false;
    }
    const int64_t now = clock_->NowMs();
    day_ = effectiveDay(now);
    QString error;
    if (!DM->ReadQueueInput(SetWordNumbers(*DM), day_, now, input_, &error)) {
        notice(t.Unavailable.arg(error));
        input_ = {};
        return false;
    }
    return true;
}

// Works from input_ alone without touching the base, which lets Answer show the next card before
// its write.
void TReviewPage::rebuildQueue() {
    const int64_t now = clock_->NowMs();
    fsrs::TQueueLimits limits = ScheduleSettings.Limits();
    limits.NewPerDay += extraNew_;
    // Studying ahead takes what falls due before the extended day's end.
    const int64_t at = aheadDays_ > 0 ? day_.End - 1 : now;
    queue_ = fsrs::BuildQueue(input_.Words, at, day_, limits, input_.Done);
    // The look-ahead is tried only when nothing is due now. A learning word due in 10 minutes
    // therefore waits behind other cards, but comes up at once when it is all that is left.
    if (queue_.Order.isEmpty()) {
        const fsrs::TQueue soon =
            fsrs::BuildQueue(input_.Words, at + kLearnAheadMs, day_, limits, input_.Done);
        if (!soon.Order.isEmpty())
            queue_ = soon;
    }
    // Studying ahead counts tomorrow's words in the queue, not in today's due line.
    host_->ShowDueLine(aheadDays_ > 0
                           ? dueLine(input_, now)
                           : ScheduleTexts().StatusDue.arg(queue_.Learning + queue_.Review));
}

void TReviewPage::Reload() {
    loaded_ = true;
    // Cleared before the read, so a notice set by readInput or showNext stays visible.
    lbNotice_->clear();
    // A new day starts without the last one's study ahead and extra new words.
    const int64_t dayStart = learnerDay(clock_->NowMs()).Start;
    // Must come before readInput, which takes the day's end from aheadDays_. StudyAhead and
    // MoreNew raise their counters just before calling Reload, and the raise holds only while the
    // learner's day is still the same one. dayStarted_ begins at 0, so the first load resets them
    // too.
    if (dayStart != dayStarted_) {
        dayStarted_ = dayStart;
        aheadDays_ = extraNew_ = 0;
    }
    if (!readInput()) {
        // Leaves the page without a card, so the answer keys do nothing until a later Reload
        // succeeds.
        queue_ = {};
        current_ = -1;
        stack_->setCurrentIndex(1);
        buttons_->setCurrentIndex(2);
        lbNextDue_->clear();
        lbTomorrow_->clear();
        btAhead_->setEnabled(false);
        btMoreNew_->setEnabled(false);
        showCounts();
        return;
    }
    rebuildQueue();
    showNext();
}

void TReviewPage::RefreshDueCount() {
    if (!DM || !DM->Connected() || !DM->ScheduleReady() || host_->State().ImportIsRunning)
        return;
    const int64_t now = clock_->NowMs();
    // Read into a local, so the page's queue and the card on it are not disturbed. A failed read
    // leaves the previous line standing.
    TDM::TQueueInput in;
    if (DM->ReadQueueInput(SetWordNumbers(*DM), learnerDay(now), now, in))
        host_->ShowDueLine(dueLine(in, now));
}

void TReviewPage::showNext() {
    // Words another window deleted are dropped on the way; each is tried once.
    for (int tries = 0; tries < 1000 && !queue_.Order.isEmpty(); ++tries) {
        const int32_t n = queue_.Order.first();
        const TWordLookup found = DM->ReadWordByN(n);
        // A failed look-up says nothing about whether the word exists, so the word stays in the
        // set and the done screen appears with the notice.
        if (!found.Ok) {
            notice(ScheduleTexts().Unavailable.arg(found.eMessage));
            break;
        }
        if (found.Found) {
            // showWord takes its texts from currentWord_, so this must be set first.
            currentWord_ = found.Word;
            showWord(n);
            return;
        }
        notice(ScheduleTexts().WordGone);
        // Out of the set too, or every reload would meet it again.
        DM->RemoveSetRow(n);
        // The copy in memory must lose the word as well, or rebuildQueue could put the same number
        // first again.
        input_.Words.removeIf([n](const fsrs::TQueueWord& w) { return w.N == n; });
        rebuildQueue();
    }
    showDone();
}

// Expects currentWord_ to hold word n already. The card comes from input_, so after an answer or
// an undo it is the state the queue was built from; a word without one leaves currentCard_ empty.
void TReviewPage::showWord(int32_t n) {
    current_ = n;
    currentCard_ = std::nullopt;
    for (const fsrs::TQueueWord& w : input_.Words)
        if (w.N == n)
            currentCard_ = w.Card;
    answerShown_ = false;
    TSetRowTexts row;
    row.word = currentWord_.word;
    row.verb2 = currentWord_.verb2;
    row.verb3 = currentWord_.verb3;
    row.transk = currentWord_.transkript;
    row.transk2 = currentWord_.transkript2;
    row.transk3 = currentWord_.transkript3;
    const TStudiedSide side = ComposeStudiedSide(row, QStringLiteral(" | "));
    lbWord_->setText(side.wordLine);
    lbTranskr_->setText(side.transkLine);
    lbTranskr_->setVisible(!side.transkLine.isEmpty());
    lbLine_->hide();
    lbTranslation_->clear();
    lbNote_->clear();
    lbTranslation_->hide();
    lbNote_->hide();
    stack_->setCurrentIndex(0);
    buttons_->setCurrentIndex(0);
    showCounts();
    // Answer reads this timer, so the recorded duration covers both recalling the word and looking
    // at its answer.
    shownFor_.start();
    speak(true, side.wordForVoice);
}

void TReviewPage::ShowAnswer() {
    if (current_ < 0)
        return;
    // Only the first reveal of a card is spoken; pressing Down again just refreshes the intervals.
    const bool first = !answerShown_;
    answerShown_ = true;
    lbLine_->show();
    lbTranslation_->setText(currentWord_.translated);
    lbTranslation_->setVisible(!currentWord_.translated.isEmpty());
    lbNote_->setText(currentWord_.note);
    lbNote_->setVisible(!currentWord_.note.isEmpty());
    const TScheduleTexts& t = ScheduleTexts();
    const QString names[4] = {t.Again, t.Hard, t.Good, t.Easy};
    const int64_t now = clock_->NowMs();
    const fsrs::TScheduler s = scheduler();
    const fsrs::TCard card = currentCard_.value_or(fsrs::TCard{});
    // Previews each rating without storing anything. Answer computes again from its own time, so a
    // card left open can get a slightly different due time than its button showed. A rating the
    // scheduler gives no result for leaves the interval blank.
    for (int r = 1; r <= 4; ++r) {
        const std::optional<fsrs::TCard> next = s.Next(card, now, r);
        const QString interval = next ? IntervalText(next->Due - now) : QString();
        btRate_[r - 1]->setText(QStringLiteral("%1  %2\n%3").arg(r).arg(names[r - 1], interval));
    }
    buttons_->setCurrentIndex(1);
    if (first)
        speak(false, currentWord_.translated);
}

void TReviewPage::Answer(int rating) {
    if (current_ < 0 || !answerShown_ || rating < fsrs::Again || rating > fsrs::Easy)
        return;
    const TScheduleTexts& t = ScheduleTexts();
    const int64_t now = clock_->NowMs();
    const fsrs::TCard before = currentCard_.value_or(fsrs::TCard{});
    // A clock set back behind the word's last answer: the answer goes right after it,
    // so the history stays in time order and replays to the same schedule.
    int64_t at = now;
    QString note;
    // Equal times count too, so the new answer is strictly later than the last. With the last
    // answer at 5000 and the clock at 4000, the answer is recorded at 5001.
    if (before.LastReview && *before.LastReview >= now) {
        at = *before.LastReview + 1;
        note = t.FutureAnswer;
    }
    const std::optional<fsrs::TCard> after = scheduler().Next(before, at, rating);
    // Nothing has been changed up to here, so leaving now keeps the card up as it was.
    if (!after)
        return;
    // The cap is applied while the value is still 64-bit, before it is narrowed to int.
    const int durationMs = int(std::min<qint64>(shownFor_.elapsed(), kMaxDurationMs));
    // showNext below overwrites current_, currentCard_ and currentWord_, so the write, the undo
    // entry and the way back from a failure all need these copies.
    const int32_t n = current_;
    const std::optional<fsrs::TCard> previous = currentCard_;
    const TeWord answered = currentWord_;
    const TDM::TQueueInput saved = input_;
    const bool wasNew = !previous || previous->State == fsrs::TState::New;
    const bool wasReview = previous && previous->State == fsrs::TState::Review;

    // The next card is painted first; the answer is written right after, so the key
    // is answered at once. A failed write puts the word back.
    bool found = false;
    for (fsrs::TQueueWord& w : input_.Words)
        if (w.N == n) {
            w.Card = after;
            found = true;
        }
    if (!found)
        input_.Words.append({int(n), after});
    // Done feeds the daily limits in BuildQueue, so the counts must move now for the next card to
    // respect them. An answer to a word in a learning state changes neither count.
    if (wasNew)
        ++input_.Done.NewWords;
    if (wasReview)
        ++input_.Done.Reviews;
    rebuildQueue();
    // Set before showNext, so that a notice from there wins; an empty note clears the previous
    // card's notice.
    lbNotice_->setText(note);
    // The day's end is shown after the write, so it reads the answer with the rest.
    const bool cardNext = !queue_.Order.isEmpty();
    if (cardNext) {
        showNext();
        // Paints at once rather than on the next pass of the event loop, which would come only
        // after the write below returns.
        repaint();
    }

    int64_t reviewId = 0;
    const TResult r = DM->RecordAnswer(n, at, rating, durationMs, *after, &reviewId);
    if (!r.Ok) {
        // Undoes the new card state and the Done counts together.
        input_ = saved;
        rebuildQueue();
        const TWordLookup w = DM->ReadWordByN(n);
        if (w.Ok && !w.Found) {
            // Deleted by someone else: nothing was written, and the word leaves the set.
            DM->RemoveSetRow(n);
            // The restored copy contains the word again, so it has to be taken out a second time.
            input_.Words.removeIf([n](const fsrs::TQueueWord& q) { return q.N == n; });
            rebuildQueue();
            showNext();
            notice(t.WordGone);
            return;
        }
        // Not written (the base refused it, or the server is out of reach, when the
        // word cannot be read again either): the word stays up to be answered again.
        currentWord_ = w.Ok ? w.Word : answered;
        // Puts the card back with its answer hidden, so it must be revealed again before it can be
        // rated.
        showWord(n);
        notice(t.AnswerFailed.arg(ExplainStoreFailure(r.eMessage)));
        return;
    }
    // Only a written answer can be undone. The entry keeps the card as it was before, empty for a
    // word that had none.
    undo_.append({reviewId, n, previous});
    // current_ is negative here if showNext above met only deleted words and ended on the done
    // screen. That screen read the base before this answer was written, so it is filled again.
    if (!cardNext || current_ < 0)
        showNext();
}

// Takes back the last answer in the base first and drops its entry only when that worked or the
// word is gone, so other failures can be retried. Reload does not clear the list, so repeated
// calls go back through earlier answers of this page.
void TReviewPage::Undo() {
    if (undo_.isEmpty())
        return;
    const TUndo u = undo_.last();
    const TResult r = DM->UndoAnswer(u.ReviewId, u.N, u.Before);
    if (!r.Ok) {
        // A word deleted since has no answer left to take back.
        const TWordLookup w = DM->ReadWordByN(u.N);
        if (w.Ok && !w.Found) {
            undo_.removeLast();
            DM->RemoveSetRow(u.N);
            notice(ScheduleTexts().WordGone);
        } else {
            notice(ScheduleTexts().AnswerFailed.arg(r.eMessage));
        }
        return;
    }
    undo_.removeLast();
    if (!readInput())
        return;
    rebuildQueue();
    // The word taken back is shown directly, even if the rebuilt queue has another word first.
    const TWordLookup w = DM->ReadWordByN(u.N);
    if (w.Ok && w.Found) {
        currentWord_ = w.Word;
        showWord(u.N);
        notice(ScheduleTexts().Undone.arg(w.Word.word));
    } else {
        showNext();
    }
}

// Each press adds one more day, until a new learner's day resets the count in Reload.
void TReviewPage::StudyAhead() {
    ++aheadDays_;
    Reload();
}

void TReviewPage::MoreNew() {
    // Adds another daily portion: with NewPerDay at 20, two presses make extraNew_ 40. The minimum
    // of 1 lets the button have an effect when the setting is 0.
    extraNew_ += std::max(1, ScheduleSettings.NewPerDay);
    Reload();
}

void TReviewPage::showDone() {
    const TScheduleTexts& t = ScheduleTexts();
    current_ = -1;
    answerShown_ = false;
    stack_->setCurrentIndex(1);
    buttons_->setCurrentIndex(2);
    showCounts();
    // One read gives the next due time (the answers given since the page read the base
    // moved theirs) and what falls due before tomorrow ends.
    const int64_t now = clock_->NowMs();
    const fsrs::TDay today = learnerDay(now);
    // Follows the real today, not the extended day, so the forecast is the same after studying
    // ahead.
    const fsrs::TDay tomorrow{today.End, today.End + fsrs::kDayMs};
    TDM::TQueueInput next;
    const bool read = DM && DM->Connected() && DM->ScheduleReady() &&
                      DM->ReadQueueInput(SetWordNumbers(*DM), tomorrow, now, next);
    // If the read failed, the time from the page's last successful read is kept.
    if (read)
        input_.NextDue = next.NextDue;
    const QLocale locale = InterfaceLocale(ProgramSettings.Language);
    if (input_.NextDue) {
        const QDateTime due = QDateTime::fromMSecsSinceEpoch(*input_.NextDue).toLocalTime();
        // Before the learner's day ends the time alone is enough; later times need the date as
        // well.
        lbNextDue_->setText(t.NextDue.arg(*input_.NextDue < today.End
                                              ? locale.toString(due.time(), QLocale::ShortFormat)
                                              : locale.toString(due, QLocale::ShortFormat)));
    } else {
        lbNextDue_->setText(t.NoneScheduled);
    }
    if (read) {
        // The empty last argument means that nothing is answered yet tomorrow, so the forecast has
        // the full daily limits.
        const fsrs::TQueue q =
            fsrs::BuildQueue(next.Words, tomorrow.Start, tomorrow, ScheduleSettings.Limits(), {});
        lbTomorrow_->setText(t.Tomorrow.arg(q.New).arg(q.Review + q.Learning));
    } else {
        lbTomorrow_->clear();
    }
    // Words without a card are the ones MoreNew could bring in; with none left its button is
    // disabled.
    int fresh = 0;
    for (const fsrs::TQueueWord& w : input_.Words)
        fresh += w.Card ? 0 : 1;
    btAhead_->setEnabled(input_.NextDue.has_value());
    btMoreNew_->setEnabled(fresh > 0);
    if (input_.Words.isEmpty() && !input_.NextDue)
        notice(t.EmptyQueue);
    scheduleWake(now);
}

void TReviewPage::scheduleWake(int64_t now) {
    // Learning words come back within the day; the day itself ends too.
    int64_t at = learnerDay(now).End;
    // Wakes 20 minutes before the due time, because rebuildQueue already shows a learning word
    // that close.
    if (input_.NextDue)
        at = std::min(at, *input_.NextDue - kLearnAheadMs);
    // A word due in 30 minutes gives a wait of 10. One due in 5 gives a negative wait, raised to a
    // second, and one due in 8 hours is cut to an hour, after which a visible page reloads and
    // showDone sets the timer again.
    const int64_t wait = std::clamp<int64_t>(at - now, 1000, 60 * fsrs::kMinuteMs);
    wake_->start(int(wait));
}

void TReviewPage::showCounts() {
    const TScheduleTexts& t = ScheduleTexts();
    const auto part = [](int n, const char* colour) {
        return QStringLiteral("<span style=\"color:%1\"><b>%2</b></span>")
            .arg(QLatin1String(colour))
            .arg(n);
    };
    // Escaped before the spans go in; the other way round their tags would show as text.
    QString line = t.Counts.toHtmlEscaped();
    line = line.arg(part(queue_.New, "#2962af"), part(queue_.Learning, "#c0392b"),
                    part(queue_.Review, "#27803d"));
    lbCounts_->setText(line);
}

void TReviewPage::notice(const QString& text) {
    lbNotice_->setText(text);
}

void TReviewPage::speak(bool studiedSide, const QString& text) {
    if (text.isEmpty() || !StartSpeech)
        return;
    const TTrainerWidgets w = host_->TrainerWidgets();
    const TProgramSettings& p = ProgramSettings;
    // The language settings count from 1 while voices count from 0: a setting of 3 starts voice 2,
    // and 0 keeps that side silent.
    if (studiedSide && w.tbtAudio1 && w.tbtAudio1->isChecked() && p.languageFirst > 0)
        StartSpeech(p.languageFirst - 1, p.sVolume1, p.sRate1, text);
    else if (!studiedSide && w.tbtAudio2 && w.tbtAudio2->isChecked() && p.languageSecond > 0)
        StartSpeech(p.languageSecond - 1, p.sVolume2, p.sRate2, text);
}

// The sheet is the page's parent and so deletes it. With page as the context of the connections,
// they end when it is destroyed.
TReviewPage* InstallReview(TReviewHost* host) {
    QWidget* sheet = host->ReviewSheet();
    auto* page = new TReviewPage(host, sheet);
    if (sheet->layout())
        sheet->layout()->addWidget(page);
    TFrameEvents* events = host->Events();
    QObject::connect(events, &TFrameEvents::LanguageApplied, page, &TReviewPage::ApplyLanguage);
    QObject::connect(events, &TFrameEvents::StoreConnected, page, [page](bool ok) {
        if (ok)
            page->RefreshDueCount();
    });
    // A job may have changed the words; a change of settings changes the queue.
    QObject::connect(events, &TFrameEvents::ImportStateChanged, page, [page, host] {
        // Only the end of a job matters; reading while one runs would show a half-changed set.
        if (host->State().ImportIsRunning)
            return;
        if (page->isVisible())
            page->Reload();
        else
            page->RefreshDueCount();
    });
    // The hook is a plain function, not a connection, so it holds the page pointer without
    // noticing the page's end and must not be called after it.
    host->Hooks().OnSettingsApplied = [page] {
        page->ApplyLook();
        page->Reload();
    };
    return page;
}

// ---------------------------------------------------------------- for tests

QString TReviewPage::CountsText() const {
    return QTextDocumentFragment::fromHtml(lbCounts_->text()).toPlainText();
}
QString TReviewPage::NoticeText() const {
    return lbNotice_->text();
}
QString TReviewPage::WordText() const {
    // The label keeps its last word behind the done screen, hence the check of which page is up.
    return stack_->currentIndex() == 0 ? lbWord_->text() : QString();
}
QString TReviewPage::AnswerText() const {
    return answerShown_ ? lbTranslation_->text() : QString();
}
QString TReviewPage::ButtonText(int rating) const {
    return rating >= 1 && rating <= 4 ? btRate_[rating - 1]->text() : QString();
}
bool TReviewPage::AllDoneShown() const {
    // Also true after a Reload that could not read the schedule, as it switches to the same
    // screen.
    return stack_->currentIndex() == 1 && current_ < 0;
}
QString TReviewPage::DoneText() const {
    return lbDone_->text() + QLatin1Char('\n') + lbNextDue_->text() + QLatin1Char('\n') +
           lbTomorrow_->text();
}
