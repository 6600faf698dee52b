/*
 * Turns a query state into the text of a select on words, and makes the controls from which such a
 * state is chosen. Each group of conditions becomes one fragment, empty when it restricts nothing,
 * and BuildWordsSelect joins the others with "and"; an overload adds conditions on the learner's
 * schedule. The functions in QueryParts create the matching clauses, radio buttons and lists. The
 * two halves are tied by numbers: button ids and item positions are the values the fragments
 * switch on, so a change of order on one side needs the same on the other.
 */
#include "uQueryParts.h"

#include "store/uDM.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Indexed by the item position in TopCombo. The item after the last one here, 7, selects kNoTop
// instead.
constexpr std::array<const char*, 7> kTopConditions = {"(top100=1)",  "(top200=1)",  "(top500=1)",
                                                       "(top1000=1)", "(top2000=1)", "(top3000=1)",
                                                       "(top5000=1)"};
// Tests for null, while the conditions above test for 1; a word with 0 in these columns would
// match neither.
constexpr const char* kNoTop =
    "((top100 is null) and (top200 is null) and (top500 is null) and (top1000 is null) and "
    "(top2000 is null) and (top3000 is null) and (top5000 is null))";

// Positions follow CEFRCombo, where item 6, "unknown", stands for kNoCEFR.
constexpr std::array<const char*, 6> kCEFRConditions = {"(A1=1)", "(A2=1)", "(B1=1)",
                                                        "(B2=1)", "(C1=1)", "(C2=1)"};
constexpr const char* kNoCEFR = "((A1 is null) and (A2 is null) and (B1 is null) and "
                                "(B2 is null) and (C1 is null) and (C2 is null))";

constexpr std::array<const char*, 3> kThemeConditions = {"(theme1=1)", "(theme2=1)", "(theme3=1)"};

// In TQueryState::parts order; the last one by TOtherSpelling.
constexpr std::array<const char*, 9> kPartConditions = {
    "(noun=1)",    "(verb=1)",        "(adjective=1)", "(adverb=1)", "(numeral=1)",
    "(pronoun=1)", "(preposition=1)", "(pverb=1)",     "(phr=1)"};
// SQL ignores case in unquoted names, so both spellings mean the same column and only the
// statement's text differs.
constexpr const char* kOtherLower = "(other=1)";
constexpr const char* kOtherCapital = "(Other=1)";

constexpr const char* kNoPart =
    "((noun is null) and (verb is null) and (adjective is null) and (adverb is null) and "
    "(numeral is null) and (pronoun is null) and (preposition is null) and (pverb is null) and "
    "(phr is null) and (other is null))";

// Same order as the part conditions with "other" as the tenth; PartBox picks its caption by this
// index.
constexpr std::array<const char*, 10> kPartCaptions = {
    "Существительное", "Глагол",  "Прилагательное", "Наречие", "Числительное",
    "Местоимение",     "Предлог", "Фраз. глагол",   "Фраза",   "Прочее"};

// Item `index` of a fragment list, or empty when there is no such item.
template <std::size_t N> QString itemOf(const std::array<const char*, N>& list, int index) {
    // An index of -1, which a list without a selection reports, also ends here as "no condition".
    return index >= 0 && index < int(N) ? QLatin1String(list[index]) : QString();
}

// Value 0, all words, falls to the default with any unknown value and adds no condition.
QString learnedFragment(const TQueryState& q) {
    switch (q.learned) {
    case 1:
        return QStringLiteral("(hidden is null)");
    case 2:
        return QStringLiteral("(hidden=1)");
    default:
        return {};
    }
}

// Item 2 of both lists, "неважно", lies past the two-element arrays and so gives no condition.
// With translation 0, transcription 1 and joiner 1 the result is ((not (translated='')) or
// (transkript='')). The outer parentheses are needed because the fragment is later joined with
// "and", which binds tighter than "or".
QString stateFragment(const TQueryState& q) {
    static constexpr std::array<const char*, 2> translation = {"(not (translated=''))",
                                                               "(translated='')"};
    static constexpr std::array<const char*, 2> transcription = {"(not (transkript=''))",
                                                                 "(transkript='')"};
    const QString tr = itemOf(translation, q.translation);
    const QString tk = itemOf(transcription, q.transcription);
    const QString joiner = q.joiner == 1 ? QStringLiteral(" or ") : QStringLiteral(" and ");
    if (!tr.isEmpty() && !tk.isEmpty())
        return '(' + tr + joiner + tk + ')';
    // One of the two is empty here, so joining them yields just the other.
    if (!tr.isEmpty() || !tk.isEmpty())
        return '(' + tr + tk + ')';
    return {};
}

QString listFragment(const TQueryState& q) {
    switch (q.list) {
    case 0:
        return q.top == int(kTopConditions.size()) ? QLatin1String(kNoTop)
                                                   : itemOf(kTopConditions, q.top);
    case 1:
        return q.cefr == int(kCEFRConditions.size()) ? QLatin1String(kNoCEFR)
                                                     : itemOf(kCEFRConditions, q.cefr);
    // Collections have no "none" item, so an index past the list simply restricts nothing.
    case 2:
        return itemOf(kThemeConditions, q.collection);
    default:
        return {};
    }
}

QString partFragment(const TQueryState& q, TOtherSpelling other) {
    if (q.part == 1)
        return QStringLiteral("(irregular=1)");
    if (q.part != 0)
        return {};
    // Asking for words without a part of speech overrides the check boxes, whose state is then
    // ignored.
    if (q.undefinedPart)
        return QLatin1String(kNoPart);
    QStringList checked;
    // Covers the first nine flags; the tenth is added separately because its spelling depends on
    // the caller.
    for (std::size_t i = 0; i < kPartConditions.size(); ++i)
        if (q.parts[i])
            checked << QLatin1String(kPartConditions[i]);
    if (q.parts.back())
        checked << QLatin1String(other == TOtherSpelling::Capital ? kOtherCapital : kOtherLower);
    // Every part at once restricts nothing, the same as none.
    if (checked.isEmpty() || checked.size() == int(q.parts.size()))
        return {};
    // Noun and verb give ((noun=1) or (verb=1)); the outer parentheses keep the "or" together
    // among the other conditions.
    return '(' + checked.join(QStringLiteral(" or ")) + ')';
}

} // namespace

// An "and" goes in only between two non-empty fragments. With learned 1, list 0, top 2 and nothing
// else restricted, the result is: select * from words where (hidden is null) and (top500=1). If
// all fragments are empty, no "where" is written.
QString BuildWordsSelect(const TQueryState& q, TOtherSpelling other) {
    QString where = learnedFragment(q);
    for (const QString& fragment : {stateFragment(q), listFragment(q), partFragment(q, other)}) {
        if (!where.isEmpty() && !fragment.isEmpty())
            where += QStringLiteral(" and ");
        where += fragment;
    }
    if (!where.isEmpty())
        where.prepend(QStringLiteral(" where "));
    return QStringLiteral("select * from words") + where;
}

namespace {

constexpr int64_t kLatestMs = 253402300799000LL; // 9999-12-31 23:59:59 UTC

// Both ends are allowed; times before 1970 are refused.
bool timeInRange(int64_t ms) {
    return ms >= 0 && ms <= kLatestMs;
}

// A time as the statement's timestamp; digits only come from the number.
// The shortest text that reads back as the same double.
// In exponent form the engine reads it as a double, as it was written.
QString exactNumber(double v) {
    // 16 digits after the point make 17 significant ones, enough to restore any double. 0.5
    // becomes 5.0000000000000000e-01. The value must be finite; ScheduleFragment checks that
    // first.
    return QString::number(v, 'e', 16);
}

// What a condition with a number out of its range selects: nothing, rather than
// dropping the condition and selecting more than asked.
const QString kNothing = QStringLiteral("(1 = 0)");

} // namespace

// Gives the conditions that are set, joined with "and", or an empty text when none is. They refer
// to words.N, so they fit only into a statement that selects from words. One value out of range
// makes the whole result kNothing, even if the other condition is valid.
QString ScheduleFragment(const TScheduleConditions& c) {
    // The learner's own row of the word; New rows wait among the new words.
    const QString row =
        QStringLiteral("s.N = words.N and s.learner = CURRENT_USER and s.state <> 0");
    QStringList parts;
    if (c.DueBefore) {
        if (!timeInRange(*c.DueBefore))
            return kNothing;
        parts << QStringLiteral("(exists (select 1 from schedule s where %1 and s.due < %2))")
                     .arg(row, TDM::TimeLiteral(*c.DueBefore));
    }
    if (c.ForgettingBelow) {
        // The threshold is a whole percentage. A positive factor with a negative decay makes the
        // computed value start at 1 and fall as days pass. Now is checked only here, as the due
        // condition does not use it.
        if (*c.ForgettingBelow < 1 || *c.ForgettingBelow > 100 || !timeInRange(c.Now) ||
            !std::isfinite(c.Factor) || !(c.Factor > 0) || !std::isfinite(c.Decay) ||
            !(c.Decay < 0))
            return kNothing;
        // The scheduler's Retrievability, step for step: elapsed days never below 0,
        // (1 + factor * days / stability) ^ decay, rounded to 8 places.
        const QString days =
            QStringLiteral("(MAXVALUE(0, DATEDIFF(MILLISECOND FROM s.last_review TO %1)) / "
                           "CAST(86400000 AS DOUBLE PRECISION))")
                .arg(TDM::TimeLiteral(c.Now));
        // With factor 1, decay -1 and as many days as the stability, this is (1 + 1) ^ -1 = 0.5.
        // Half a day counts as 0.5 because the milliseconds are divided by a double.
        const QString r = QStringLiteral("ROUND(POWER(1 + %1 * %2 / s.stability, %3), 8)")
                              .arg(exactNumber(c.Factor), days, exactNumber(c.Decay));
        // Rows without a last review or a positive stability are left out, since the formula
        // counts from the one and divides by the other. A threshold of 90 compares with 0.9, so
        // 0.85 is selected; without the cast, 90 / 100 would be an integer division giving 0. The
        // first arg call fills %1 and %2 together, the second the remaining %3.
        parts << QStringLiteral("(exists (select 1 from schedule s where %1 and s.last_review is "
                                "not null and s.stability > 0 and %2 < CAST(%3 AS DOUBLE "
                                "PRECISION) / 100))")
                     .arg(row, r)
                     .arg(*c.ForgettingBelow);
    }
    return parts.join(QStringLiteral(" and "));
}

QString BuildWordsSelect(const TQueryState& q, TOtherSpelling other,
                         const TScheduleConditions& schedule) {
    const QString select = BuildWordsSelect(q, other);
    const QString fragment = ScheduleFragment(schedule);
    if (fragment.isEmpty())
        return select;
    // None of the fixed fragments contains " where ", so finding it means the base statement
    // already has conditions. Only that statement is searched, because the schedule fragment has a
    // "where" of its own inside its subqueries.
    const bool hasWhere = select.contains(QStringLiteral(" where "));
    return select + (hasWhere ? QStringLiteral(" and ") : QStringLiteral(" where ")) + fragment;
}

// With a count of 3, values 0 to 2 pass and 3 or -1 give design, which is itself not checked.
int ChoiceOf(int value, int count, int design) {
    return value >= 0 && value < count ? value : design;
}

namespace QueryParts {

QGroupBox* Clause(QWidget* parent, const char* name) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* text, QButtonGroup* group,
                    int id) {
    auto* b = new QRadioButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    // The explicit id is the encoding that SelectIn and EncodingOf work with. The group also makes
    // the buttons exclude each other, even if they have different parents.
    group->addButton(b, id);
    return b;
}

QLabel* Label(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items,
                 int initial) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (const char* item : items)
        c->addItem(QString::fromUtf8(item));
    // Set after the items are added, because an index into a list still empty would select
    // nothing.
    c->setCurrentIndex(initial);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

QComboBox* TopCombo(QWidget* parent, const char* name, int initial) {
    // The order must match kTopConditions, with the "none" item directly after the last condition.
    return Combo(
        parent, name,
        {"Топ 100", "Топ 200", "Топ 500", "Топ 1000", "Топ 2000", "Топ 3000", "Топ 5000", "Нет"},
        initial);
}

QComboBox* CEFRCombo(QWidget* parent, const char* name) {
    // The list starts on item 3, B2.
    return Combo(parent, name, {"A1", "A2", "B1", "B2", "C1", "C2", "unknown"}, 3);
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    // A natural width of 90 gives 120, one of 130 gives 146.
    b->setMinimumWidth(std::max(120, b->sizeHint().width() + 16));
    return b;
}

// The ids 0, 1 and 2 are the values learnedFragment switches on. No button is checked here, so the
// caller has to make the first choice, for example with SelectIn.
TLearnedClause LearnedClause(QWidget* parent, QButtonGroup* group, const char* box, const char* all,
                             const char* unlearned, const char* learned) {
    TLearnedClause c;
    c.box = Clause(parent, box);
    c.all = Radio(c.box, all, "всех слов", group, 0);
    c.unlearned = Radio(c.box, unlearned, "невыученных", group, 1);
    c.learned = Radio(c.box, learned, "выученных", group, 2);
    auto* row = new QHBoxLayout(c.box);
    row->setSpacing(18);
    for (QWidget* w : {c.all, c.unlearned, c.learned})
        row->addWidget(w);
    row->addStretch(1);
    return c;
}

// Ids 0 and 1 of the joiner are "and" and "or" in stateFragment, and "and" is checked from the
// start. The grid is handed back in the result so that the caller can add to it.
TStateClause StateClause(QWidget* parent, QButtonGroup* joiner, const TStateNames& names,
                         int initialItem) {
    TStateClause c;
    c.box = Clause(parent, names.box);
    c.translationLabel = Label(c.box, names.translationLabel, "состояние перевода");
    c.translation = Combo(c.box, names.translation,
                          {"имеют перевод", "не имеют перевод", "неважно"}, initialItem);
    c.andButton = Radio(c.box, names.andButton, "И", joiner, 0);
    c.orButton = Radio(c.box, names.orButton, "ИЛИ", joiner, 1);
    c.andButton->setChecked(true);
    c.transcriptionLabel = Label(c.box, names.transcriptionLabel, "состояние транскрипции");
    c.transcription =
        Combo(c.box, names.transcription,
              {"имеют транскрипцию", "не имеют транскрипции", "неважно"}, initialItem);
    c.grid = new QGridLayout(c.box);
    c.grid->setHorizontalSpacing(18);
    c.grid->setVerticalSpacing(3);
    c.grid->addWidget(c.translationLabel, 0, 0);
    c.grid->addWidget(c.translation, 1, 0);
    c.grid->addWidget(c.andButton, 0, 1);
    c.grid->addWidget(c.orButton, 1, 1);
    c.grid->addWidget(c.transcriptionLabel, 0, 2);
    c.grid->addWidget(c.transcription, 1, 2);
    // The empty fourth column takes the spare width and keeps the controls together on the left.
    c.grid->setColumnStretch(3, 1);
    c.translationLabel->setBuddy(c.translation);
    c.transcriptionLabel->setBuddy(c.transcription);
    return c;
}

QCheckBox* PartBox(QWidget* parent, int i, const char* name) {
    // The index is not checked: i must be 0 to 9.
    auto* c = new QCheckBox(QString::fromUtf8(kPartCaptions[i]), parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QGridLayout* PartBoxGrid(const std::array<QCheckBox*, 10>& boxes) {
    // Made without a parent, so the caller must put the grid into a layout or a widget.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(22, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    constexpr int kColumns = 5;
    // Five boxes to a row: box 7 lands in row 1, column 2.
    for (int i = 0; i < int(boxes.size()); ++i)
        grid->addWidget(boxes[i], i / kColumns, i % kColumns);
    grid->setColumnStretch(kColumns, 1);
    return grid;
}

// Each clause must already have its layout, which is used here without a null test. The boxes are
// not placed; the caller adds them to the returned grid.
QGridLayout* SentenceGrid(QWidget* page, std::initializer_list<QGroupBox*> clauses) {
    for (QGroupBox* box : clauses)
        box->layout()->setContentsMargins(kClauseSide, kClauseTop, kClauseSide, kClauseTop);
    auto* sentence = new QGridLayout(page);
    sentence->setContentsMargins(12, 10, 12, 10);
    sentence->setHorizontalSpacing(6);
    sentence->setVerticalSpacing(8);
    return sentence;
}

void SelectIn(QButtonGroup* group, int value, int design) {
    // A value without a button gives null, and the design choice is checked instead; design must
    // therefore be an id the group really has.
    QAbstractButton* b = group->button(value);
    (b ? b : group->button(design))->setChecked(true);
}

int EncodingOf(const QButtonGroup* group, int last) {
    // checkedId() is -1 while no button is checked; the caller then gets last. This relies on ids
    // being 0 or more.
    const int id = group->checkedId();
    return id < 0 ? last : id;
}

void SelectItem(QComboBox* c, int index) {
    // An index of -1 clears the selection, so a bad stored value is not replaced by some other
    // item.
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

// The page's eventFilter sees the events of each control first. Tab order is linked pair by pair,
// so the list's order is the order of focus.
void ChainControls(QWidget* page, const QList<QWidget*>& controls) {
    for (int i = 0; i < controls.size(); ++i) {
        controls[i]->installEventFilter(page);
        if (i > 0)
            QWidget::setTabOrder(controls[i - 1], controls[i]);
    }
}

bool TakeEnter(QEvent* event, const std::function<void()>& moveOn) {
    // The cast is valid only for key events, so both callers below test the event type before
    // calling this.
    const auto isEnter = [event] {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    };
    if (event->type() == QEvent::ShortcutOverride && isEnter()) {
        // Claim the key so that no window shortcut on Enter takes it first.
        event->accept();
        // Once the override is accepted, Qt sends the same key as an ordinary press. That press
        // reaches the branch below, so moveOn runs once per key press and not here.
        return true;
    }
    if (event->type() == QEvent::KeyPress && isEnter()) {
        moveOn();
        // Returning true from the event filter keeps the control itself from handling the key;
        // other events return false and go through unchanged.
        return true;
    }
    return false;
}

} // namespace QueryParts
