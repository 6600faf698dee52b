#include "uBuilder.h"

#include "store/uDM.h"
#include "uMyMessage.h"

#include <QAction>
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
#include <QRandomGenerator>
#include <QHash>
#include <QSet>

#include <numeric>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>

namespace {

// Part-of-speech boxes in the order their conditions are joined.
struct TPartBox {
    const char* object;
    const char* caption;
    bool TMainSettings::*field;
    QCheckBox* TBuilderPage::*box;
    const char* condition;
};

constexpr std::array<TPartBox, 10> kPartBoxes = {{
    {"chbNoun", "Существительное", &TMainSettings::Noun, &TBuilderPage::chbNoun, "(noun=1)"},
    {"chbVerb", "Глагол", &TMainSettings::Verb, &TBuilderPage::chbVerb, "(verb=1)"},
    {"chbAdjective", "Прилагательное", &TMainSettings::Adjective, &TBuilderPage::chbAdjective,
     "(adjective=1)"},
    {"chbAdverb", "Наречие", &TMainSettings::Adverb, &TBuilderPage::chbAdverb, "(adverb=1)"},
    {"chbNumeral", "Числительное", &TMainSettings::Numeral, &TBuilderPage::chbNumeral,
     "(numeral=1)"},
    {"chbPronoun", "Местоимение", &TMainSettings::Pronoun, &TBuilderPage::chbPronoun,
     "(pronoun=1)"},
    {"chbPreposition", "Предлог", &TMainSettings::Preposition, &TBuilderPage::chbPreposition,
     "(preposition=1)"},
    {"chbPVerb", "Фраз. глагол", &TMainSettings::PVerb, &TBuilderPage::chbPVerb, "(pverb=1)"},
    {"chbPhrase", "Фраза", &TMainSettings::PhraseS, &TBuilderPage::chbPhrase, "(phr=1)"},
    {"chbOther", "Прочее", &TMainSettings::Other, &TBuilderPage::chbOther, "(Other=1)"},
}};

constexpr std::array<const char*, 7> kTopConditions = {"(top100=1)",  "(top200=1)",  "(top500=1)",
                                                       "(top1000=1)", "(top2000=1)", "(top3000=1)",
                                                       "(top5000=1)"};
constexpr const char* kNoTop =
    "((top100 is null) and (top200 is null) and (top500 is null) and (top1000 is null) and "
    "(top2000 is null) and (top3000 is null) and (top5000 is null))";

constexpr std::array<const char*, 6> kCEFRConditions = {"(A1=1)", "(A2=1)", "(B1=1)",
                                                        "(B2=1)", "(C1=1)", "(C2=1)"};
constexpr const char* kNoCEFR = "((A1 is null) and (A2 is null) and (B1 is null) and "
                                "(B2 is null) and (C1 is null) and (C2 is null))";

constexpr std::array<const char*, 3> kThemeConditions = {"(theme1=1)", "(theme2=1)", "(theme3=1)"};

// Design choices of the radio groups, which values outside a group fall back to.
constexpr int kLearnedDesign = 1; // unlearned
constexpr int kJoinerDesign = 0;  // "И"
constexpr int kListDesign = 0;    // top list
constexpr int kPartDesign = 2;    // any part of speech

constexpr int kMinWords = 5;
constexpr int kMaxWords = 10000;

// The group's value, or its design choice when the group has no such value.
int choiceOf(int value, int count, int design) {
    return value >= 0 && value < count ? value : design;
}

// Item `index` of a fragment list, or empty when there is no such item.
template <std::size_t N> QString itemOf(const std::array<const char*, N>& list, int index) {
    return index >= 0 && index < int(N) ? QLatin1String(list[index]) : QString();
}

QString learnedFragment(const TMainSettings& s) {
    switch (choiceOf(s.F, 3, kLearnedDesign)) {
    case 1:
        return QStringLiteral("(hidden is null)");
    case 2:
        return QStringLiteral("(hidden=1)");
    default:
        return {};
    }
}

QString stateFragment(const TMainSettings& s) {
    static constexpr std::array<const char*, 2> translation = {"(not (translated=''))",
                                                               "(translated='')"};
    static constexpr std::array<const char*, 2> transcription = {"(not (transkript=''))",
                                                                 "(transkript='')"};
    const QString tr = itemOf(translation, s.isTransl);
    const QString tk = itemOf(transcription, s.isTransk);
    const QString joiner =
        choiceOf(s.G, 2, kJoinerDesign) == 1 ? QStringLiteral(" or ") : QStringLiteral(" and ");
    if (!tr.isEmpty() && !tk.isEmpty())
        return '(' + tr + joiner + tk + ')';
    if (!tr.isEmpty() || !tk.isEmpty())
        return '(' + tr + tk + ')';
    return {};
}

QString listFragment(const TMainSettings& s) {
    switch (choiceOf(s.H, 4, kListDesign)) {
    case 0:
        return s.Top == int(kTopConditions.size()) ? QLatin1String(kNoTop)
                                                   : itemOf(kTopConditions, s.Top);
    case 1:
        return s.CEFR == int(kCEFRConditions.size()) ? QLatin1String(kNoCEFR)
                                                     : itemOf(kCEFRConditions, s.CEFR);
    case 2:
        return itemOf(kThemeConditions, s.Theme);
    default:
        return {};
    }
}

QString partFragment(const TMainSettings& s) {
    switch (choiceOf(s.K, 3, kPartDesign)) {
    case 0: {
        QStringList checked;
        for (const TPartBox& p : kPartBoxes)
            if (s.*p.field)
                checked << QLatin1String(p.condition);
        // Every part at once restricts nothing, the same as none.
        if (checked.isEmpty() || checked.size() == int(kPartBoxes.size()))
            return {};
        return '(' + checked.join(QStringLiteral(" or ")) + ')';
    }
    case 1:
        return QStringLiteral("(irregular=1)");
    default:
        return {};
    }
}

// A generator that differs from run to run.
QRandomGenerator clockSeeded() {
    const auto ticks =
        static_cast<quint64>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const quint32 seed[2] = {quint32(ticks), quint32(ticks >> 32)};
    return QRandomGenerator(seed, 2);
}

// Inner margins of the clause frames.
constexpr int kBoxSide = 10;
constexpr int kBoxTop = 6;

QFont tahoma() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

// A frame around one clause of the conditions; its title stays empty because the
// language file has no text for it.
QGroupBox* clause(QWidget* parent, const char* name) {
    auto* box = new QGroupBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text, QButtonGroup* group,
                    int id) {
    auto* b = new QRadioButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    group->addButton(b, id);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<const char*> items,
                 int initial) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (const char* item : items)
        c->addItem(QString::fromUtf8(item));
    c->setCurrentIndex(initial);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// Checks the button of `value`, or the design choice when the group has no such value.
void selectIn(QButtonGroup* group, int value, int design) {
    QAbstractButton* b = group->button(value);
    (b ? b : group->button(design))->setChecked(true);
}

// The settings' encoding of a group: the checked id, the last one when none is checked.
int encodingOf(const QButtonGroup* group, int last) {
    const int id = group->checkedId();
    return id < 0 ? last : id;
}

// An item index outside the list leaves the list without a selection.
void selectItem(QComboBox* c, int index) {
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

} // namespace

QString BuildWordSetQuery(const TMainSettings& s) {
    QString where = learnedFragment(s);
    for (const QString& fragment : {stateFragment(s), listFragment(s), partFragment(s)}) {
        if (!where.isEmpty() && !fragment.isEmpty())
            where += QStringLiteral(" and ");
        where += fragment;
    }
    if (!where.isEmpty())
        where.prepend(QStringLiteral(" where "));
    return QStringLiteral("select * from words") + where;
}

QList<TSetWords> ChooseWordsToAdd(QList<TSetWords> candidates, const QList<TSetRowKey>& set,
                                  int need, QRandomGenerator& random) {
    need = std::max(need, 0);
    if (candidates.size() <= need) {
        QSet<int32_t> present;
        for (const TSetRowKey& row : set)
            present.insert(row.N);
        candidates.removeIf([&](const TSetWords& c) { return present.contains(c.N); });
        return candidates;
    }
    // Flags are taken before the draw: a word already in the set still holds one
    // of the places the draw keeps.
    QHash<int32_t, qsizetype> firstOf;
    for (qsizetype i = candidates.size() - 1; i >= 0; --i)
        firstOf.insert(candidates[i].N, i);
    QList<bool> flagged(candidates.size(), false);
    for (const TSetRowKey& row : set) {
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
        const auto i = static_cast<size_t>(random.bounded(int(alive.size())));
        alive[i] = alive.back();
        alive.pop_back();
    }
    std::sort(alive.begin(), alive.end());
    QList<TSetWords> chosen;
    for (const qsizetype i : alive)
        if (!flagged[i])
            chosen << candidates[i];
    return chosen;
}

TResult AddWordsToSet(TDM& dm, const TMainSettings& state, QWidget* messageOwner,
                      QRandomGenerator* random) {
    TResult r = dm.CreateSetWordsTable();
    if (!r.Ok) {
        ShowMyMessage(messageOwner, r.eMessage);
        return r;
    }
    if (state.after)
        dm.RemoveLearnedFromSet();

    // The spin edit never holds a number outside its range.
    const int target = std::clamp(state.NWords, kMinWords, kMaxWords);
    const TCountRows counted = dm.GountHidden();
    const int unlearned = counted.Total - counted.Hidden;
    if (target < unlearned)
        return r;
    const int need = target - unlearned;

    QList<TSetWords> candidates;
    QString error;
    if (!dm.SelectWordSet(BuildWordSetQuery(state), candidates, &error)) {
        r.Ok = false;
        r.eMessage = error;
        ShowMyMessage(messageOwner, error);
        return r;
    }

    TClientDataSet& set = dm.cdsSetWords;
    set.BeginBulkChange();
    QList<TSetRowKey> rows;
    const int colN = set.FieldIndex(QStringLiteral("N"));
    const int colHidden = set.FieldIndex(QStringLiteral("hidden"));
    for (int i = 0; i < set.RecordCount(); ++i)
        rows << TSetRowKey{set.Value(i, colN).toInt(), set.Value(i, colHidden).toInt() == 1};
    QRandomGenerator own = random ? QRandomGenerator() : clockSeeded();
    for (const TSetWords& w :
         ChooseWordsToAdd(std::move(candidates), rows, need, random ? *random : own))
        dm.AppendSetRow(w);
    set.EndBulkChange();
    return r;
}

TBuilderPage::TBuilderPage(QAction* startAction, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BuilderPage"));
    setFont(tahoma());

    LearnedGroup = new QButtonGroup(this);
    JoinerGroup = new QButtonGroup(this);
    ListGroup = new QButtonGroup(this);
    PartGroup = new QButtonGroup(this);

    // Controls are created in reading order, which is also their focus order.

    // "Выбрать [50] слов в случайном порядке из числа" [learned state]
    Label1 = label(this, "Label1", "Выбрать ");
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(kMinWords, kMaxWords);
    SpinEdit1->setSingleStep(5);
    SpinEdit1->setValue(50);
    SpinEdit1->setMinimumWidth(64);
    Label2 = label(this, "Label2", "слов в случайном порядке из числа");
    Label1->setBuddy(SpinEdit1);
    QGroupBox* learnedBox = clause(this, "GroupBoxLearned");
    rbBoth = radio(learnedBox, "rbBoth", "всех слов", LearnedGroup, 0);
    rbUnHidden = radio(learnedBox, "rbUnHidden", "невыученных", LearnedGroup, 1);
    rbHidden = radio(learnedBox, "rbHidden", "выученных", LearnedGroup, 2);
    rbUnHidden->setChecked(true);
    auto* learnedRow = new QHBoxLayout(learnedBox);
    learnedRow->setSpacing(18);
    for (QWidget* w : {rbBoth, rbUnHidden, rbHidden})
        learnedRow->addWidget(w);
    learnedRow->addStretch(1);

    // "которые удовлетворяют следующим условиям:" [translation] И/ИЛИ [transcription]
    Label10 = label(this, "Label10", "которые удовлетворяют следующим условиям:");
    QGroupBox* stateBox = clause(this, "GroupBoxState");
    Label4 = label(stateBox, "Label4", "состояние перевода");
    cbxTranslated =
        combo(stateBox, "cbxTranslated", {"имеют перевод", "не имеют перевод", "неважно"}, 0);
    rbAndTr = radio(stateBox, "rbAndTr", "И", JoinerGroup, 0);
    rbOrTr = radio(stateBox, "rbOrTr", "ИЛИ", JoinerGroup, 1);
    rbAndTr->setChecked(true);
    Label5 = label(stateBox, "Label5", "состояние транскрипции");
    cbxTranskript = combo(stateBox, "cbxTranskript",
                          {"имеют транскрипцию", "не имеют транскрипции", "неважно"}, 0);
    auto* stateGrid = new QGridLayout(stateBox);
    stateGrid->setHorizontalSpacing(18);
    stateGrid->setVerticalSpacing(3);
    stateGrid->addWidget(Label4, 0, 0);
    stateGrid->addWidget(cbxTranslated, 1, 0);
    stateGrid->addWidget(rbAndTr, 0, 1);
    stateGrid->addWidget(rbOrTr, 1, 1);
    stateGrid->addWidget(Label5, 0, 2);
    stateGrid->addWidget(cbxTranskript, 1, 2);
    stateGrid->setColumnStretch(3, 1);
    Label4->setBuddy(cbxTranslated);
    Label5->setBuddy(cbxTranskript);

    // "(и)" [top list, CEFR level, collection or all words]
    Label8 = label(this, "Label8", "(и)");
    QGroupBox* listBox = clause(this, "GroupBoxList");
    rbByTop = radio(listBox, "rbByTop", "относятся к ТОП", ListGroup, 0);
    cbxTop = combo(
        listBox, "cbxTop",
        {"Топ 100", "Топ 200", "Топ 500", "Топ 1000", "Топ 2000", "Топ 3000", "Топ 5000", "Нет"},
        2);
    rbByCEFR = radio(listBox, "rbByCEFR", "относятся к уровню CEFR", ListGroup, 1);
    cbxCEFR = combo(listBox, "cbxCEFR", {"A1", "A2", "B1", "B2", "C1", "C2", "unknown"}, 3);
    rbByTheme = radio(listBox, "rbByTheme", "включены в коллекцию", ListGroup, 2);
    cbxTheme = combo(listBox, "cbxTheme", {"Коллекция 1", "Коллекция 2", "Коллекция 3"}, 0);
    rbByAllWords = radio(listBox, "rbByAllWords", "все слова", ListGroup, 3);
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
    Label9 = label(this, "Label9", "(и)");
    QGroupBox* partBox = clause(this, "GroupBoxPart");
    rbByPart = radio(partBox, "rbByPart", "являются частями речи:", PartGroup, 0);
    for (const TPartBox& p : kPartBoxes) {
        auto* c = new QCheckBox(QString::fromUtf8(p.caption), partBox);
        c->setObjectName(QLatin1String(p.object));
        this->*p.box = c;
    }
    rbByIrregular =
        radio(partBox, "rbByIrregular", "являются неправильными глаголами", PartGroup, 1);
    rbByAllParts = radio(partBox, "rbByAllParts", "являются любыми частями речи", PartGroup, 2);
    rbByAllParts->setChecked(true);
    // The boxes sit under their choice, indented like a sub-clause.
    auto* boxGrid = new QGridLayout;
    boxGrid->setContentsMargins(22, 0, 0, 0);
    boxGrid->setHorizontalSpacing(14);
    boxGrid->setVerticalSpacing(4);
    constexpr int kBoxColumns = 5;
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        boxGrid->addWidget(this->partBox(i), i / kBoxColumns, i % kBoxColumns);
    boxGrid->setColumnStretch(kBoxColumns, 1);
    auto* partColumn = new QVBoxLayout(partBox);
    partColumn->setSpacing(4);
    partColumn->addWidget(rbByPart);
    partColumn->addLayout(boxGrid);
    partColumn->addSpacing(3);
    partColumn->addWidget(rbByIrregular);
    partColumn->addWidget(rbByAllParts);

    // "Добавить слово в набор", "предварительно убрав из него выученные слова"
    btStart = new QPushButton(QString::fromUtf8("Добавить слово в набор"), this);
    btStart->setObjectName(QStringLiteral("btStart"));
    btStart->setMinimumWidth(std::max(120, btStart->sizeHint().width() + 16));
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
    for (QGroupBox* box : {learnedBox, stateBox, listBox, partBox})
        box->layout()->setContentsMargins(kBoxSide, kBoxTop, kBoxSide, kBoxTop);
    auto* sentence = new QGridLayout(this);
    sentence->setContentsMargins(12, 10, 12, 10);
    sentence->setHorizontalSpacing(6);
    sentence->setVerticalSpacing(8);
    const int inset = learnedBox->contentsMargins().top() + kBoxTop;
    const int half = Label8->sizeHint().height() / 2;
    const int radioRow = rbBoth->sizeHint().height();
    const int comboRow = std::max(cbxTop->sizeHint().height(), radioRow);
    const auto caption = [sentence](QLabel* l, int row, int firstLine) {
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
    sentence->addLayout(startRow, 6, 1);
    sentence->setRowStretch(7, 1);
    sentence->setColumnStretch(1, 1);
    sentence->setColumnMinimumWidth(0, 24);

    // Enter moves on instead of acting; every control gets the filter.
    const QList<QWidget*> controls = {
        SpinEdit1,    rbBoth,        rbUnHidden,    rbHidden,     cbxTranslated,  rbAndTr,
        rbOrTr,       cbxTranskript, rbByTop,       cbxTop,       rbByCEFR,       cbxCEFR,
        rbByTheme,    cbxTheme,      rbByAllWords,  rbByPart,     chbNoun,        chbVerb,
        chbAdjective, chbAdverb,     chbNumeral,    chbPronoun,   chbPreposition, chbPVerb,
        chbPhrase,    chbOther,      rbByIrregular, rbByAllParts, btStart,        CheckBox1};
    for (int i = 0; i < controls.size(); ++i) {
        controls[i]->installEventFilter(this);
        if (i > 0)
            setTabOrder(controls[i - 1], controls[i]);
    }

    if (startAction) {
        connect(btStart, &QPushButton::clicked, startAction, &QAction::trigger);
        btStart->setEnabled(startAction->isEnabled());
        connect(startAction, &QAction::changed, btStart,
                [this, startAction] { btStart->setEnabled(startAction->isEnabled()); });
    }
}

QCheckBox* TBuilderPage::partBox(int i) const {
    return this->*kPartBoxes[i].box;
}

void TBuilderPage::LoadState(const TMainSettings& s) {
    SpinEdit1->setValue(s.NWords);
    selectIn(LearnedGroup, s.F, kLearnedDesign);
    selectItem(cbxTranslated, s.isTransl);
    selectItem(cbxTranskript, s.isTransk);
    selectIn(JoinerGroup, s.G, kJoinerDesign);
    selectItem(cbxTop, s.Top);
    selectItem(cbxCEFR, s.CEFR);
    selectItem(cbxTheme, s.Theme);
    selectIn(ListGroup, s.H, kListDesign);
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        partBox(i)->setChecked(s.*kPartBoxes[i].field);
    selectIn(PartGroup, s.K, kPartDesign);
    CheckBox1->setChecked(s.after);
}

void TBuilderPage::SaveState(TMainSettings& s) const {
    s.NWords = SpinEdit1->value();
    s.F = encodingOf(LearnedGroup, 2);
    s.isTransl = cbxTranslated->currentIndex();
    s.isTransk = cbxTranskript->currentIndex();
    s.G = encodingOf(JoinerGroup, 1);
    s.Top = cbxTop->currentIndex();
    s.CEFR = cbxCEFR->currentIndex();
    s.Theme = cbxTheme->currentIndex();
    s.H = encodingOf(ListGroup, 3);
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        s.*kPartBoxes[i].field = partBox(i)->isChecked();
    s.K = encodingOf(PartGroup, 2);
    s.after = CheckBox1->isChecked();
}

bool TBuilderPage::eventFilter(QObject* watched, QEvent* event) {
    const auto isEnter = [event] {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    };
    if (event->type() == QEvent::ShortcutOverride && isEnter()) {
        // Claim the key so that no window shortcut on Enter takes it first.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && isEnter()) {
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
