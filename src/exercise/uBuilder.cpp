/*
 * Turns the builder's settings into a select statement, draws words at random from its result,
 * appends them to the exercise set, and lays out the page where the settings are edited.
 * AddWordsToSet is the main path: it works out how many unlearned words the set lacks, runs the
 * statement, lets ChooseWordsToAdd pick and appends the rows. The page does none of this itself;
 * its button triggers an action passed in, and SaveState and Filter hand the settings out. Page
 * and statement share the kPartBoxes table and the radio encodings, which must mean the same on
 * both sides.
 */
#include "uBuilder.h"

#include "browser/uQueryParts.h"
#include "schedule/uQueue.h"
#include "store/uDM.h"
#include "uGlobals.h"
#include "uMyMessage.h"
#include "uScheduleTexts.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <numeric>

namespace {

using namespace QueryParts;

// Part-of-speech boxes in TQueryState::parts order.
struct TPartBox {
    // The member pointers let one loop serve each of the page's constructor, LoadState, SaveState
    // and queryOf, so a part of speech is tied to its setting and its box in a single place.
    const char* object;
    bool TMainSettings::*field;
    QCheckBox* TBuilderPage::*box;
};

// A row's index is its place in q.parts and also the number given to PartBox. Swapping the first
// two rows would make the noun setting select verbs.
constexpr std::array<TPartBox, 10> kPartBoxes = {{
    {"chbNoun", &TMainSettings::Noun, &TBuilderPage::chbNoun},
    {"chbVerb", &TMainSettings::Verb, &TBuilderPage::chbVerb},
    {"chbAdjective", &TMainSettings::Adjective, &TBuilderPage::chbAdjective},
    {"chbAdverb", &TMainSettings::Adverb, &TBuilderPage::chbAdverb},
    {"chbNumeral", &TMainSettings::Numeral, &TBuilderPage::chbNumeral},
    {"chbPronoun", &TMainSettings::Pronoun, &TBuilderPage::chbPronoun},
    {"chbPreposition", &TMainSettings::Preposition, &TBuilderPage::chbPreposition},
    {"chbPVerb", &TMainSettings::PVerb, &TBuilderPage::chbPVerb},
    {"chbPhrase", &TMainSettings::PhraseS, &TBuilderPage::chbPhrase},
    {"chbOther", &TMainSettings::Other, &TBuilderPage::chbOther},
}};

// Design choices of the radio groups, which values outside a group fall back to.
constexpr int kLearnedDesign = 1; // unlearned
constexpr int kJoinerDesign = 0;  // "И"
constexpr int kListDesign = 0;    // top list
constexpr int kPartDesign = 2;    // any part of speech

constexpr int kMinWords = 5;
constexpr int kMaxWords = 10000;

// The second argument of ChoiceOf is the number of choices in the group, the third what a value
// outside it becomes: F = 7 is read as 1, unlearned. The item indices of the lists are passed on
// as they are.
TQueryState queryOf(const TMainSettings& s) {
    TQueryState q;
    q.learned = ChoiceOf(s.F, 3, kLearnedDesign);
    q.translation = s.isTransl;
    q.transcription = s.isTransk;
    q.joiner = ChoiceOf(s.G, 2, kJoinerDesign);
    q.list = ChoiceOf(s.H, 4, kListDesign);
    q.top = s.Top;
    q.cefr = s.CEFR;
    q.collection = s.Theme;
    q.part = ChoiceOf(s.K, 3, kPartDesign);
    for (std::size_t i = 0; i < kPartBoxes.size(); ++i)
        q.parts[i] = s.*kPartBoxes[i].field;
    return q;
}

// A generator that differs from run to run.
QRandomGenerator clockSeeded() {
    const auto ticks =
        static_cast<quint64>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // Both halves of the tick count go into the seed. A default-constructed QRandomGenerator would
    // not do here, as it starts from a fixed seed and repeats the same sequence in each run.
    const quint32 seed[2] = {quint32(ticks), quint32(ticks >> 32)};
    return QRandomGenerator(seed, 2);
}

} // namespace

QString BuildWordSetQuery(const TMainSettings& s) {
    return BuildWordsSelect(queryOf(s), TOtherSpelling::Capital);
}

QString BuildWordSetQuery(const TMainSettings& s, const TScheduleConditions& schedule) {
    return BuildWordsSelect(queryOf(s), TOtherSpelling::Capital, schedule);
}

TScheduleConditions ScheduleConditionsOf(const fsrs::TBuilderFilter& f, int64_t now,
                                         int dayStartHour,
                                         const std::function<int(int64_t)>& offsetOf) {
    TScheduleConditions c;
    c.Now = now;
    if (f.DueOn) {
        // A day at a time, so each keeps its local start hour across a change of clocks.
        fsrs::TDay day = fsrs::LearnerDay(now, dayStartHour, offsetOf);
        // With DueDays 3 the loop runs twice and ends on the day after tomorrow. The End of one
        // day serves as a moment of the next, which is how LearnerDay is led on. The clamp makes 0
        // or less mean today.
        for (int i = 1; i < std::clamp(f.DueDays, 1, fsrs::kDueDaysMax); ++i)
            day = fsrs::LearnerDay(day.End, dayStartHour, offsetOf);
        c.DueBefore = day.End;
    }
    if (f.ForgettingOn) {
        const fsrs::TScheduler scheduler(ScheduleSettings.Parameters());
        c.ForgettingBelow = std::clamp(f.ForgettingPercent, 1, 100);
        c.Factor = scheduler.Factor();
        c.Decay = scheduler.Decay();
    }
    return c;
}

QList<TSetWords> ChooseWordsToAdd(QList<TSetWords> candidates, const QList<TSetRowKey>& set,
                                  int need, QRandomGenerator& random) {
    // A negative need would become a huge number in the cast to size_t below; the removal loop
    // would then not run and no candidate would be drawn out.
    need = std::max(need, 0);
    if (candidates.size() <= need) {
        // Nothing to draw here: with 12 candidates for 20 places, 3 of them already in the set,
        // the other 9 are returned and random is not used.
        QSet<int32_t> present;
        for (const TSetRowKey& row : set)
            present.insert(row.N);
        candidates.removeIf([&](const TSetWords& c) { return present.contains(c.N); });
        return candidates;
    }
    // Flags are taken before the draw: a word already in the set still holds one
    // of the places the draw keeps.
    QHash<int32_t, qsizetype> firstOf;
    // Walking backwards lets the earliest place win, since insert replaces the value of a key
    // already there: for an N at places 2 and 5 the hash ends with 2.
    for (qsizetype i = candidates.size() - 1; i >= 0; --i)
        firstOf.insert(candidates[i].N, i);
    QList<bool> flagged(candidates.size(), false);
    for (const TSetRowKey& row : set) {
        // A learned row flags nothing, so a candidate with its N can still be chosen here, whereas
        // the short branch above leaves it out.
        if (row.learned)
            continue;
        const auto it = firstOf.constFind(row.N);
        if (it != firstOf.constEnd())
            flagged[it.value()] = true;
    }
    // Removing one entry at a uniformly drawn place until Need remain; swapping the
    // last entry into the gap keeps each removal cheap and the draw uniform.
    std::vector<qsizetype> alive(candidates.size());
    std::iota(alive.begin(), alive.end(), 0);
    while (alive.size() > static_cast<size_t>(need)) {
        // For places 0 1 2 3 and need 2, drawing 0 leaves 3 1 2, then drawing 1 leaves 3 2. The
        // sort below turns that into 2 3, which is candidate order again.
        const auto i = static_cast<size_t>(random.bounded(int(alive.size())));
        alive[i] = alive.back();
        alive.pop_back();
    }
    std::sort(alive.begin(), alive.end());
    QList<TSetWords> chosen;
    // Flagged words go only now, after the draw, so fewer than need may come back: if 4 of 20 kept
    // places are flagged, 16 words are returned.
    for (const qsizetype i : alive)
        if (!flagged[i])
            chosen << candidates[i];
    return chosen;
}

// Meant for an outcome with Ran set: after a failure to create the table Need is 0 as well, and
// the first text would claim that the target was met.
QString BuildOutcomeText(const TBuildOutcome& o) {
    // The count is a target: a set that holds enough unlearned words gets none.
    if (o.Need == 0)
        return SharedTexts.SetTargetMet.arg(o.Unlearned).arg(o.Target);
    if (o.Added == 0)
        return SharedTexts.NothingNewForExercise.arg(o.Qualifying);
    if (o.Added < o.Need)
        return SharedTexts.FewerWordsAddedToSet.arg(o.Added).arg(o.Need);
    return SharedTexts.WordsAddedToSet.arg(o.Added);
}

TResult AddWordsToSet(TDM& dm, const TMainSettings& state, QWidget* messageOwner,
                      QRandomGenerator* random, TBuildOutcome* outcome,
                      const TScheduleConditions& schedule) {
    TBuildOutcome own;
    TBuildOutcome& done = outcome ? *outcome : own;
    done = TBuildOutcome{};
    TResult r = dm.CreateSetWordsTable();
    if (!r.Ok) {
        ShowMyMessage(messageOwner, r.eMessage);
        return r;
    }
    // Done before the rows are read below: a learned word taken out here no longer counts as
    // present and may be picked again if it meets the conditions.
    if (state.after)
        dm.RemoveLearnedFromSet();

    // The spin edit never holds a number outside its range.
    const int target = std::clamp(state.NWords, kMinWords, kMaxWords);
    // Hidden rows are the learned ones. With 60 rows, 25 of them hidden, and a target of 50,
    // unlearned is 35 and need is 15.
    const TCountRows counted = dm.GountHidden();
    const int unlearned = counted.Total - counted.Hidden;
    done.Target = target;
    done.Unlearned = unlearned;
    // A set above the target returns here with Need 0 and no statement run. One exactly at the
    // target goes on, fills Qualifying and adds nothing, since ChooseWordsToAdd keeps no place
    // when need is 0.
    if (target < unlearned) {
        done.Ran = true;
        return r;
    }
    const int need = target - unlearned;
    done.Need = need;

    QList<TSetWords> candidates;
    QString error;
    // The caller gets the store's own message in r, while the window shows the explained text. Ran
    // stays false, which sets this apart from a run that found no words.
    if (!dm.SelectWordSet(BuildWordSetQuery(state, schedule), candidates, &error)) {
        r.Ok = false;
        r.eMessage = error;
        ShowMyMessage(messageOwner, ExplainStoreFailure(error));
        return r;
    }

    TClientDataSet& set = dm.cdsSetWords;
    // Begun after the last early return, so that no return skips EndBulkChange.
    set.BeginBulkChange();
    QList<TSetRowKey> rows;
    const int colN = set.FieldIndex(QStringLiteral("N"));
    const int colHidden = set.FieldIndex(QStringLiteral("hidden"));
    for (int i = 0; i < set.RecordCount(); ++i)
        rows << TSetRowKey{set.Value(i, colN).toInt(), set.Value(i, colHidden).toInt() == 1};
    // Taken before the list is moved into ChooseWordsToAdd, after which candidates can no longer
    // be relied on for its size.
    done.Qualifying = static_cast<int>(candidates.size());
    QRandomGenerator seeded = random ? QRandomGenerator() : clockSeeded();
    for (const TSetWords& w :
         ChooseWordsToAdd(std::move(candidates), rows, need, random ? *random : seeded)) {
        dm.AppendSetRow(w);
        ++done.Added;
    }
    set.EndBulkChange();
    done.Ran = true;
    return r;
}

TBuilderPage::TBuilderPage(QAction* startAction, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BuilderPage"));
    setFont(MessageFont());

    LearnedGroup = new QButtonGroup(this);
    JoinerGroup = new QButtonGroup(this);
    ListGroup = new QButtonGroup(this);
    PartGroup = new QButtonGroup(this);

    // Controls are created in reading order, which is also their focus order.

    // "Выбрать [50] слов в случайном порядке из числа" [learned state]
    Label1 = Label(this, "Label1", "Выбрать ");
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(kMinWords, kMaxWords);
    SpinEdit1->setSingleStep(5);
    SpinEdit1->setValue(50);
    SpinEdit1->setMinimumWidth(64);
    Label2 = Label(this, "Label2", "слов в случайном порядке из числа");
    Label1->setBuddy(SpinEdit1);
    const TLearnedClause learned =
        LearnedClause(this, LearnedGroup, "GroupBoxLearned", "rbBoth", "rbUnHidden", "rbHidden");
    QGroupBox* learnedBox = learned.box;
    rbBoth = learned.all;
    rbUnHidden = learned.unlearned;
    rbHidden = learned.learned;
    rbUnHidden->setChecked(true);

    // "которые удовлетворяют следующим условиям:" [translation] И/ИЛИ [transcription]
    Label10 = Label(this, "Label10", "которые удовлетворяют следующим условиям:");
    const TStateClause state = StateClause(this, JoinerGroup,
                                           {"GroupBoxState", "Label4", "cbxTranslated", "rbAndTr",
                                            "rbOrTr", "Label5", "cbxTranskript"},
                                           0);
    QGroupBox* stateBox = state.box;
    Label4 = state.translationLabel;
    cbxTranslated = state.translation;
    rbAndTr = state.andButton;
    rbOrTr = state.orButton;
    Label5 = state.transcriptionLabel;
    cbxTranskript = state.transcription;

    // "(и)" [top list, CEFR level, collection or all words]
    Label8 = Label(this, "Label8", "(и)");
    QGroupBox* listBox = Clause(this, "GroupBoxList");
    // The ids 0 to 3 in this group are the values of H that queryOf passes on as the list choice;
    // renumbering them would change what stored settings mean.
    rbByTop = Radio(listBox, "rbByTop", "относятся к ТОП", ListGroup, 0);
    cbxTop = TopCombo(listBox, "cbxTop", 2);
    rbByCEFR = Radio(listBox, "rbByCEFR", "относятся к уровню CEFR", ListGroup, 1);
    cbxCEFR = CEFRCombo(listBox, "cbxCEFR");
    rbByTheme = Radio(listBox, "rbByTheme", "включены в коллекцию", ListGroup, 2);
    cbxTheme = Combo(listBox, "cbxTheme", {"Коллекция 1", "Коллекция 2", "Коллекция 3"}, 0);
    rbByAllWords = Radio(listBox, "rbByAllWords", "все слова", ListGroup, 3);
    rbByTop->setChecked(true);
    auto* listGrid = new QGridLayout(listBox);
    listGrid->setHorizontalSpacing(12);
    listGrid->setVerticalSpacing(3);
    listGrid->addWidget(rbByTop, 0, 0);
    listGrid->addWidget(cbxTop, 0, 1);
    listGrid->addWidget(rbByCEFR, 1, 0);
    listGrid->addWidget(cbxCEFR, 1, 1);
    listGrid->addWidget(rbByTheme, 2, 0);
    listGrid->addWidget(cbxTheme, 2, 1);
    listGrid->addWidget(rbByAllWords, 3, 0);
    listGrid->setColumnMinimumWidth(1, 110);
    listGrid->setColumnStretch(2, 1);

    // "(и)" [parts of speech, irregular verbs or any]
    Label9 = Label(this, "Label9", "(и)");
    QGroupBox* partBox = Clause(this, "GroupBoxPart");
    rbByPart = Radio(partBox, "rbByPart", "являются частями речи:", PartGroup, 0);
    std::array<QCheckBox*, kPartBoxes.size()> boxes;
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        boxes[i] = this->*kPartBoxes[i].box = PartBox(partBox, i, kPartBoxes[i].object);
    rbByIrregular =
        Radio(partBox, "rbByIrregular", "являются неправильными глаголами", PartGroup, 1);
    rbByAllParts = Radio(partBox, "rbByAllParts", "являются любыми частями речи", PartGroup, 2);
    rbByAllParts->setChecked(true);
    auto* partColumn = new QVBoxLayout(partBox);
    partColumn->setSpacing(4);
    partColumn->addWidget(rbByPart);
    // The boxes sit under their choice.
    partColumn->addLayout(PartBoxGrid(boxes));
    partColumn->addSpacing(3);
    partColumn->addWidget(rbByIrregular);
    partColumn->addWidget(rbByAllParts);

    // The schedule: due within [N] days, forgetting below [P] %.
    QGroupBox* scheduleBox = Clause(this, "GroupBoxSchedule");
    chbDueWithin = new QCheckBox(scheduleBox);
    chbDueWithin->setObjectName(QStringLiteral("chbDueWithin"));
    seDueDays = new QSpinBox(scheduleBox);
    seDueDays->setObjectName(QStringLiteral("seDueDays"));
    seDueDays->setRange(1, fsrs::kDueDaysMax);
    chbForgetting = new QCheckBox(scheduleBox);
    chbForgetting->setObjectName(QStringLiteral("chbForgetting"));
    seForgetting = new QSpinBox(scheduleBox);
    seForgetting->setObjectName(QStringLiteral("seForgetting"));
    seForgetting->setRange(1, 100);
    auto* scheduleGrid = new QGridLayout(scheduleBox);
    scheduleGrid->setHorizontalSpacing(12);
    scheduleGrid->setVerticalSpacing(3);
    scheduleGrid->addWidget(chbDueWithin, 0, 0);
    scheduleGrid->addWidget(seDueDays, 0, 1);
    scheduleGrid->addWidget(chbForgetting, 1, 0);
    scheduleGrid->addWidget(seForgetting, 1, 1);
    scheduleGrid->setColumnStretch(2, 1);
    for (auto [box, spin] : {std::pair{chbDueWithin, seDueDays}, {chbForgetting, seForgetting}}) {
        // A new check box is unchecked and toggled fires only on a change, so the spin box has to
        // be disabled here to match.
        spin->setEnabled(false);
        connect(box, &QCheckBox::toggled, spin, &QWidget::setEnabled);
    }
    // Has to follow the connections above: if a filter is on by default, it is the toggled signal
    // that enables its spin box.
    LoadFilter(fsrs::TBuilderFilter{});
    ApplyScheduleTexts();

    // "Добавить слово в набор", "предварительно убрав из него выученные слова"
    btStart = Button(this, "btStart", "Добавить слово в набор");
    CheckBox1 =
        new QCheckBox(QString::fromUtf8("предварительно убрав из него выученные слова"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    auto* startRow = new QHBoxLayout;
    startRow->setSpacing(12);
    startRow->addWidget(btStart);
    startRow->addWidget(CheckBox1);
    startRow->addStretch(1);

    // The sentence: its opening and the line before the conditions run the full
    // width; the clauses stand indented, the "(и)" marks in front of the clauses
    // they join, level with their first line.
    QGridLayout* sentence =
        SentenceGrid(this, {learnedBox, stateBox, listBox, partBox, scheduleBox});
    const int inset = learnedBox->contentsMargins().top() + kClauseTop;
    const int half = Label8->sizeHint().height() / 2;
    const int radioRow = rbBoth->sizeHint().height();
    const int comboRow = std::max(cbxTop->sizeHint().height(), radioRow);
    const auto caption = [sentence](QLabel* l, int row, int firstLine) {
        // The stretch pushes the mark to the right, against its clause, and the top margin lowers
        // it to the clause's first row. With an inset of 10, a row of 24 and a label of 16, the
        // margin is 10 + 12 - 8 = 14, which puts both centres at 22.
        auto* cell = new QHBoxLayout;
        cell->setContentsMargins(0, firstLine, 0, 0);
        cell->addStretch(1);
        cell->addWidget(l);
        sentence->addLayout(cell, row, 0, Qt::AlignTop);
    };
    auto* opening = new QHBoxLayout;
    opening->setSpacing(6);
    opening->addWidget(Label1);
    opening->addWidget(SpinEdit1);
    opening->addWidget(Label2);
    opening->addStretch(1);
    sentence->addLayout(opening, 0, 0, 1, 2);
    sentence->addWidget(learnedBox, 1, 1);
    sentence->addWidget(Label10, 2, 0, 1, 2);
    sentence->addWidget(stateBox, 3, 1);
    caption(Label8, 4, inset + comboRow / 2 - half);
    sentence->addWidget(listBox, 4, 1);
    caption(Label9, 5, inset + radioRow / 2 - half);
    sentence->addWidget(partBox, 5, 1);
    sentence->addWidget(scheduleBox, 6, 1);
    sentence->addLayout(startRow, 7, 1);
    sentence->setRowStretch(8, 1);
    sentence->setColumnStretch(1, 1);
    sentence->setColumnMinimumWidth(0, 24);

    // Enter moves on instead of acting.
    ChainControls(this, {SpinEdit1,     rbBoth,        rbUnHidden,     rbHidden,     cbxTranslated,
                         rbAndTr,       rbOrTr,        cbxTranskript,  rbByTop,      cbxTop,
                         rbByCEFR,      cbxCEFR,       rbByTheme,      cbxTheme,     rbByAllWords,
                         rbByPart,      chbNoun,       chbVerb,        chbAdjective, chbAdverb,
                         chbNumeral,    chbPronoun,    chbPreposition, chbPVerb,     chbPhrase,
                         chbOther,      rbByIrregular, rbByAllParts,   chbDueWithin, seDueDays,
                         chbForgetting, seForgetting,  btStart,        CheckBox1});

    if (startAction) {
        connect(btStart, &QPushButton::clicked, startAction, &QAction::trigger);
        // The changed signal reports later changes only, so the action's present state is copied
        // once first.
        btStart->setEnabled(startAction->isEnabled());
        connect(startAction, &QAction::changed, btStart,
                [this, startAction] { btStart->setEnabled(startAction->isEnabled()); });
    }
}

QCheckBox* TBuilderPage::partBox(int i) const {
    return this->*kPartBoxes[i].box;
}

// The controls correct what they are given, so SaveState after a load need not return the same
// numbers: NWords 3 comes back as 5, and an item index outside its list comes back as -1.
void TBuilderPage::LoadState(const TMainSettings& s) {
    SpinEdit1->setValue(s.NWords);
    SelectIn(LearnedGroup, s.F, kLearnedDesign);
    SelectItem(cbxTranslated, s.isTransl);
    SelectItem(cbxTranskript, s.isTransk);
    SelectIn(JoinerGroup, s.G, kJoinerDesign);
    SelectItem(cbxTop, s.Top);
    SelectItem(cbxCEFR, s.CEFR);
    SelectItem(cbxTheme, s.Theme);
    SelectIn(ListGroup, s.H, kListDesign);
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        partBox(i)->setChecked(s.*kPartBoxes[i].field);
    SelectIn(PartGroup, s.K, kPartDesign);
    CheckBox1->setChecked(s.after);
}

void TBuilderPage::SaveState(TMainSettings& s) const {
    s.NWords = SpinEdit1->value();
    // The second argument is one less than the number of choices queryOf gives for the same field:
    // 2 here against 3 there for F. The two have to change together when a group gains a button.
    s.F = EncodingOf(LearnedGroup, 2);
    s.isTransl = cbxTranslated->currentIndex();
    s.isTransk = cbxTranskript->currentIndex();
    s.G = EncodingOf(JoinerGroup, 1);
    s.Top = cbxTop->currentIndex();
    s.CEFR = cbxCEFR->currentIndex();
    s.Theme = cbxTheme->currentIndex();
    s.H = EncodingOf(ListGroup, 3);
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        s.*kPartBoxes[i].field = partBox(i)->isChecked();
    s.K = EncodingOf(PartGroup, 2);
    s.after = CheckBox1->isChecked();
}

// Changing a check box enables or disables its spin box through toggled. The number is set even
// when its filter is off, so it is there once the learner turns the filter on.
void TBuilderPage::LoadFilter(const fsrs::TBuilderFilter& f) {
    chbDueWithin->setChecked(f.DueOn);
    seDueDays->setValue(f.DueDays);
    chbForgetting->setChecked(f.ForgettingOn);
    seForgetting->setValue(f.ForgettingPercent);
}

fsrs::TBuilderFilter TBuilderPage::Filter() const {
    // The values are matched to the fields of TBuilderFilter by position; with the two pairs
    // swapped this would still compile.
    return {chbDueWithin->isChecked(), seDueDays->value(), chbForgetting->isChecked(),
            seForgetting->value()};
}

void TBuilderPage::ApplyScheduleTexts() {
    const TScheduleTexts& t = ScheduleTexts();
    chbDueWithin->setText(t.DueWithin);
    chbForgetting->setText(t.Forgetting);
}

bool TBuilderPage::eventFilter(QObject* watched, QEvent* event) {
    // A true result keeps the event from the watched control, so an Enter that TakeEnter takes
    // goes no further; other events are left to the base class.
    return TakeEnter(event, [this] { focusNextChild(); }) || QWidget::eventFilter(watched, event);
}
