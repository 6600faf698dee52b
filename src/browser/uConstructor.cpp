#include "uConstructor.h"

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
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Part-of-speech boxes in the order their conditions are joined.
struct TPartBox {
    const char* object;
    const char* caption;
    bool TMainSettings::*field;
    QCheckBox* TConstructorPage::*box;
    const char* condition;
};

constexpr std::array<TPartBox, 10> kPartBoxes = {{
    {"chbNounS", "Существительное", &TMainSettings::NounS, &TConstructorPage::chbNounS, "(noun=1)"},
    {"chbVerbS", "Глагол", &TMainSettings::VerbS, &TConstructorPage::chbVerbS, "(verb=1)"},
    {"chbAdjectiveS", "Прилагательное", &TMainSettings::AdjectiveS,
     &TConstructorPage::chbAdjectiveS, "(adjective=1)"},
    {"chbAdverbS", "Наречие", &TMainSettings::AdverbS, &TConstructorPage::chbAdverbS, "(adverb=1)"},
    {"chbNumeralS", "Числительное", &TMainSettings::NumeralS, &TConstructorPage::chbNumeralS,
     "(numeral=1)"},
    {"chbPronounS", "Местоимение", &TMainSettings::PronounS, &TConstructorPage::chbPronounS,
     "(pronoun=1)"},
    {"chbPrepositionS", "Предлог", &TMainSettings::PrepositionS, &TConstructorPage::chbPrepositionS,
     "(preposition=1)"},
    {"chbPVerbS", "Фраз. глагол", &TMainSettings::PVerbS, &TConstructorPage::chbPVerbS,
     "(pverb=1)"},
    {"chbPhraseSS", "Фраза", &TMainSettings::PhraseSS, &TConstructorPage::chbPhraseSS, "(phr=1)"},
    {"chbOtherS", "Прочее", &TMainSettings::OtherS, &TConstructorPage::chbOtherS, "(other=1)"},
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

constexpr const char* kNoPart =
    "((noun is null) and (verb is null) and (adjective is null) and (adverb is null) and "
    "(numeral is null) and (pronoun is null) and (preposition is null) and (pverb is null) and "
    "(phr is null) and (other is null))";

// Item `index` of a fragment list, or empty when there is no such item.
template <std::size_t N> QString itemOf(const std::array<const char*, N>& list, int index) {
    return index >= 0 && index < int(N) ? QLatin1String(list[index]) : QString();
}

QString learnedFragment(const TMainSettings& s) {
    if (s.A == 1)
        return QStringLiteral("(hidden is null)");
    if (s.A == 2)
        return QStringLiteral("(hidden=1)");
    return {};
}

QString stateFragment(const TMainSettings& s) {
    static constexpr std::array<const char*, 2> translation = {"(not (translated=''))",
                                                               "(translated='')"};
    static constexpr std::array<const char*, 2> transcription = {"(not (transkript=''))",
                                                                 "(transkript='')"};
    const QString tr = itemOf(translation, s.isTranslS);
    const QString tk = itemOf(transcription, s.isTranskS);
    const QString joiner = s.B == 1 ? QStringLiteral(" or ") : QStringLiteral(" and ");
    if (!tr.isEmpty() && !tk.isEmpty())
        return '(' + tr + joiner + tk + ')';
    if (!tr.isEmpty() || !tk.isEmpty())
        return '(' + tr + tk + ')';
    return {};
}

QString listFragment(const TMainSettings& s) {
    switch (s.C) {
    case 0:
        return s.TopS == int(kTopConditions.size()) ? QLatin1String(kNoTop)
                                                    : itemOf(kTopConditions, s.TopS);
    case 1:
        return s.CEFRS == int(kCEFRConditions.size()) ? QLatin1String(kNoCEFR)
                                                      : itemOf(kCEFRConditions, s.CEFRS);
    case 2:
        return itemOf(kThemeConditions, s.ThemeS);
    default:
        return {};
    }
}

QString partFragment(const TMainSettings& s) {
    if (s.E == 1)
        return QStringLiteral("(irregular=1)");
    if (s.E != 0)
        return {};
    if (s.D == 1)
        return QLatin1String(kNoPart);
    QStringList checked;
    for (const TPartBox& p : kPartBoxes)
        if (s.*p.field)
            checked << QLatin1String(p.condition);
    // Every part at once restricts nothing, the same as none.
    if (checked.isEmpty() || checked.size() == int(kPartBoxes.size()))
        return {};
    return '(' + checked.join(QStringLiteral(" or ")) + ')';
}

// Inner margins of the clause frames.
constexpr int kBoxSide = 10;
constexpr int kBoxTop = 6;

QFont tahoma() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

// A frame around one clause of the sentence; its title stays empty because the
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

QString BuildSelectText(const TMainSettings& s) {
    QString where = learnedFragment(s);
    for (const QString& fragment : {stateFragment(s), listFragment(s), partFragment(s)}) {
        if (!where.isEmpty() && !fragment.isEmpty())
            where += QStringLiteral(" and ");
        where += fragment;
    }
    if (!where.isEmpty())
        where.prepend(QStringLiteral(" where "));
    return QStringLiteral("select * from words") + where + QStringLiteral(" order by word");
}

TConstructorPage::TConstructorPage(QAction* applyAction, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConstructorPage"));
    setFont(tahoma());

    LearnedGroup = new QButtonGroup(this);
    JoinerGroup = new QButtonGroup(this);
    ListGroup = new QButtonGroup(this);
    PartGroup = new QButtonGroup(this);
    DefinedGroup = new QButtonGroup(this);

    // Controls are created in reading order, which is also their focus order.

    // "Выбрать слова из числа" [learned state]
    Label3 = label(this, "Label3", "Выбрать слова из числа ");
    QGroupBox* learnedBox = clause(this, "GroupBoxLearnedS");
    rbBothS = radio(learnedBox, "rbBothS", "всех слов", LearnedGroup, 0);
    rbUnHiddenS = radio(learnedBox, "rbUnHiddenS", "невыученных", LearnedGroup, 1);
    rbHiddenS = radio(learnedBox, "rbHiddenS", "выученных", LearnedGroup, 2);
    rbBothS->setChecked(true);
    auto* learnedRow = new QHBoxLayout(learnedBox);
    learnedRow->setSpacing(18);
    for (QWidget* w : {rbBothS, rbUnHiddenS, rbHiddenS})
        learnedRow->addWidget(w);
    learnedRow->addStretch(1);

    // "(и) которые" [translation] И/ИЛИ [transcription]
    Label6 = label(this, "Label6", "(и)");
    Label14 = label(this, "Label14", "которые ");
    QGroupBox* stateBox = clause(this, "GroupBoxStateS");
    Label15 = label(stateBox, "Label15", "состояние перевода");
    cbxTranslatedS =
        combo(stateBox, "cbxTranslatedS", {"имеют перевод", "не имеют перевод", "неважно"}, 2);
    rbAndTrS = radio(stateBox, "rbAndTrS", "И", JoinerGroup, 0);
    rbOrTrS = radio(stateBox, "rbOrTrS", "ИЛИ", JoinerGroup, 1);
    rbAndTrS->setChecked(true);
    Label16 = label(stateBox, "Label16", "состояние транскрипции");
    cbxTranskriptS = combo(stateBox, "cbxTranskriptS",
                           {"имеют транскрипцию", "не имеют транскрипции", "неважно"}, 2);
    auto* stateGrid = new QGridLayout(stateBox);
    stateGrid->setHorizontalSpacing(18);
    stateGrid->setVerticalSpacing(3);
    stateGrid->addWidget(Label15, 0, 0);
    stateGrid->addWidget(cbxTranslatedS, 1, 0);
    stateGrid->addWidget(rbAndTrS, 0, 1);
    stateGrid->addWidget(rbOrTrS, 1, 1);
    stateGrid->addWidget(Label16, 0, 2);
    stateGrid->addWidget(cbxTranskriptS, 1, 2);
    stateGrid->setColumnStretch(3, 1);
    Label15->setBuddy(cbxTranslatedS);
    Label16->setBuddy(cbxTranskriptS);

    // "(и)" [top list, CEFR level, collection or all words]
    Label11 = label(this, "Label11", "(и)");
    QGroupBox* listBox = clause(this, "GroupBoxListS");
    rbByTopS = radio(listBox, "rbByTopS", "относятся к ТОП", ListGroup, 0);
    cbxTopS = combo(
        listBox, "cbxTopS",
        {"Топ 100", "Топ 200", "Топ 500", "Топ 1000", "Топ 2000", "Топ 3000", "Топ 5000", "Нет"},
        3);
    rbByCEFRS = radio(listBox, "rbByCEFRS", "относятся к уровню CEFR", ListGroup, 1);
    cbxCEFRS = combo(listBox, "cbxCEFRS", {"A1", "A2", "B1", "B2", "C1", "C2", "unknown"}, 3);
    rbByThemeS = radio(listBox, "rbByThemeS", "относятся к теме", ListGroup, 2);
    cbxThemeS = combo(listBox, "cbxThemeS", {"Тема 1", "Тема 2", "Тема 3"}, 0);
    rbByAllWordsS = radio(listBox, "rbByAllWordsS", "все слова", ListGroup, 3);
    rbByAllWordsS->setChecked(true);
    Label20 = label(listBox, "Label20", "Label20");
    auto* listGrid = new QGridLayout(listBox);
    listGrid->setHorizontalSpacing(12);
    listGrid->setVerticalSpacing(3);
    listGrid->addWidget(rbByTopS, 0, 0);
    listGrid->addWidget(cbxTopS, 0, 1);
    listGrid->addWidget(Label20, 0, 2);
    listGrid->addWidget(rbByCEFRS, 1, 0);
    listGrid->addWidget(cbxCEFRS, 1, 1);
    listGrid->addWidget(rbByThemeS, 2, 0);
    listGrid->addWidget(cbxThemeS, 2, 1);
    listGrid->addWidget(rbByAllWordsS, 3, 0);
    listGrid->setColumnMinimumWidth(1, 110);
    listGrid->setColumnStretch(3, 1);

    // "(и)" [parts of speech, irregular verbs or any]
    Label12 = label(this, "Label12", "(и)");
    QGroupBox* partBox = clause(this, "GroupBoxPartS");
    rbByPartS = radio(partBox, "rbByPartS", "являются частями речи:", PartGroup, 0);
    rbIfNotDefined = radio(partBox, "rbIfNotDefined", "не определено", DefinedGroup, 1);
    rbIfDefined = radio(partBox, "rbIfDefined", "определено как", DefinedGroup, 0);
    rbIfDefined->setChecked(true);
    for (const TPartBox& p : kPartBoxes) {
        auto* c = new QCheckBox(QString::fromUtf8(p.caption), partBox);
        c->setObjectName(QLatin1String(p.object));
        this->*p.box = c;
    }
    rbByIrregularS =
        radio(partBox, "rbByIrregularS", "являются неправильными глаголами", PartGroup, 1);
    rbByAllPartsS = radio(partBox, "rbByAllPartsS", "являются любыми частями речи", PartGroup, 2);
    rbByAllPartsS->setChecked(true);

    auto* definedRow = new QHBoxLayout;
    definedRow->setSpacing(18);
    definedRow->addWidget(rbByPartS);
    definedRow->addWidget(rbIfNotDefined);
    definedRow->addWidget(rbIfDefined);
    definedRow->addStretch(1);
    // The boxes sit under "определено как", indented like a sub-clause.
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
    partColumn->addLayout(definedRow);
    partColumn->addLayout(boxGrid);
    partColumn->addSpacing(3);
    partColumn->addWidget(rbByIrregularS);
    partColumn->addWidget(rbByAllPartsS);

    // Buttons.
    btApply = new QPushButton(QString::fromUtf8("Применить"), this);
    btApply->setObjectName(QStringLiteral("btApply"));
    btShowText = new QPushButton(QString::fromUtf8("Показать текст запроса"), this);
    btShowText->setObjectName(QStringLiteral("btShowText"));
    for (QPushButton* b : {btApply, btShowText})
        b->setMinimumWidth(std::max(120, b->sizeHint().width() + 16));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addWidget(btApply);
    buttonRow->addWidget(btShowText);
    buttonRow->addStretch(1);

    // The sentence: captions on the left, each level with the first line of the
    // clause it leads into.
    for (QGroupBox* box : {learnedBox, stateBox, listBox, partBox})
        box->layout()->setContentsMargins(kBoxSide, kBoxTop, kBoxSide, kBoxTop);
    auto* sentence = new QGridLayout(this);
    sentence->setContentsMargins(12, 10, 12, 10);
    sentence->setHorizontalSpacing(6);
    sentence->setVerticalSpacing(8);
    const auto caption = [this, sentence](std::initializer_list<QLabel*> labels, int row,
                                          int firstLine) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(4);
        cell->setContentsMargins(0, firstLine, 0, 0);
        cell->addStretch(1);
        for (QLabel* l : labels)
            cell->addWidget(l);
        sentence->addLayout(cell, row, 0, Qt::AlignTop);
    };
    // Offsets from a box's top to the middle of its rows, less half a caption.
    const int inset = learnedBox->contentsMargins().top() + kBoxTop;
    const int half = Label3->sizeHint().height() / 2;
    const int radioRow = rbBothS->sizeHint().height();
    const int radioLine = inset + radioRow / 2 - half;
    const int comboRow = std::max(cbxTranslatedS->sizeHint().height(), radioRow);
    const int comboLine = inset + std::max(Label15->sizeHint().height(), radioRow) +
                          stateGrid->verticalSpacing() + comboRow / 2 - half;
    const int listLine = inset + comboRow / 2 - half;
    caption({Label3}, 0, radioLine);
    sentence->addWidget(learnedBox, 0, 1);
    caption({Label6, Label14}, 1, comboLine);
    sentence->addWidget(stateBox, 1, 1);
    caption({Label11}, 2, listLine);
    sentence->addWidget(listBox, 2, 1);
    caption({Label12}, 3, radioLine);
    sentence->addWidget(partBox, 3, 1);
    sentence->addLayout(buttonRow, 4, 1);
    sentence->setRowStretch(5, 1);
    sentence->setColumnStretch(1, 1);

    // Enter moves on instead of acting; every control gets the filter.
    const QList<QWidget*> controls = {
        rbBothS,        rbUnHiddenS,   rbHiddenS,  cbxTranslatedS, rbAndTrS,      rbOrTrS,
        cbxTranskriptS, rbByTopS,      cbxTopS,    rbByCEFRS,      cbxCEFRS,      rbByThemeS,
        cbxThemeS,      rbByAllWordsS, rbByPartS,  rbIfNotDefined, rbIfDefined,   chbNounS,
        chbVerbS,       chbAdjectiveS, chbAdverbS, chbNumeralS,    chbPronounS,   chbPrepositionS,
        chbPVerbS,      chbPhraseSS,   chbOtherS,  rbByIrregularS, rbByAllPartsS, btApply,
        btShowText};
    for (int i = 0; i < controls.size(); ++i) {
        controls[i]->installEventFilter(this);
        if (i > 0)
            setTabOrder(controls[i - 1], controls[i]);
    }

    connect(cbxTopS, &QComboBox::activated, this,
            [this](int index) { Label20->setText(QString::number(index)); });
    connect(btShowText, &QPushButton::clicked, this, &TConstructorPage::btShowTextClick);
    if (applyAction) {
        connect(btApply, &QPushButton::clicked, applyAction, &QAction::trigger);
        btApply->setEnabled(applyAction->isEnabled());
        connect(applyAction, &QAction::changed, btApply,
                [this, applyAction] { btApply->setEnabled(applyAction->isEnabled()); });
    }
}

QCheckBox* TConstructorPage::partBox(int i) const {
    return this->*kPartBoxes[i].box;
}

void TConstructorPage::LoadState(const TMainSettings& s) {
    selectIn(LearnedGroup, s.A, 0);
    selectItem(cbxTranslatedS, s.isTranslS);
    selectItem(cbxTranskriptS, s.isTranskS);
    selectIn(JoinerGroup, s.B, 0);
    selectItem(cbxTopS, s.TopS);
    selectItem(cbxCEFRS, s.CEFRS);
    selectItem(cbxThemeS, s.ThemeS);
    selectIn(ListGroup, s.C, 3);
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        partBox(i)->setChecked(s.*kPartBoxes[i].field);
    selectIn(DefinedGroup, s.D, 0);
    selectIn(PartGroup, s.E, 2);
}

void TConstructorPage::SaveState(TMainSettings& s) const {
    s.A = encodingOf(LearnedGroup, 2);
    s.isTranslS = cbxTranslatedS->currentIndex();
    s.isTranskS = cbxTranskriptS->currentIndex();
    s.B = encodingOf(JoinerGroup, 1);
    s.TopS = cbxTopS->currentIndex();
    s.CEFRS = cbxCEFRS->currentIndex();
    s.ThemeS = cbxThemeS->currentIndex();
    s.C = encodingOf(ListGroup, 3);
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        s.*kPartBoxes[i].field = partBox(i)->isChecked();
    s.D = encodingOf(DefinedGroup, 1);
    s.E = encodingOf(PartGroup, 2);
}

QString TConstructorPage::SelectText() const {
    TMainSettings s;
    SaveState(s);
    return BuildSelectText(s);
}

void TConstructorPage::btShowTextClick() {
    Label20->setText(QString::number(cbxTopS->currentIndex()));
    emit ShowTextRequested(SelectText());
}

bool TConstructorPage::eventFilter(QObject* watched, QEvent* event) {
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
