/*
 * Turns a form that reads like a sentence into the text of an SQL select over the words. The state
 * of the controls goes through SaveState into a TMainSettings, queryOf turns that into a
 * TQueryState, and BuildSelectText makes the text from it; LoadState goes the other way, from
 * settings to controls. The page runs no query itself: it emits the text with ShowTextRequested or
 * triggers the action it was given. What ties these steps together is the number each radio button
 * has in its group, so the constructor, queryOf, LoadState and SaveState must agree on those
 * numbers.
 */
#include "uConstructor.h"

#include "browser/uQueryParts.h"
#include "uMyMessage.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

using namespace QueryParts;

// Part-of-speech boxes in TQueryState::parts order.
struct TPartBox {
    // The pointers to members let one index reach both the setting and its check box: s.*field for
    // the bool, this->*box for the control.
    const char* object;
    bool TMainSettings::*field;
    QCheckBox* TConstructorPage::*box;
};

// The position in this table is the index into TQueryState::parts, so swapping two rows would tie
// a box to another part of speech with no compile error. A new row needs the size raised as well;
// a size larger than the list would leave null member pointers at the end.
constexpr std::array<TPartBox, 10> kPartBoxes = {{
    {"chbNounS", &TMainSettings::NounS, &TConstructorPage::chbNounS},
    {"chbVerbS", &TMainSettings::VerbS, &TConstructorPage::chbVerbS},
    {"chbAdjectiveS", &TMainSettings::AdjectiveS, &TConstructorPage::chbAdjectiveS},
    {"chbAdverbS", &TMainSettings::AdverbS, &TConstructorPage::chbAdverbS},
    {"chbNumeralS", &TMainSettings::NumeralS, &TConstructorPage::chbNumeralS},
    {"chbPronounS", &TMainSettings::PronounS, &TConstructorPage::chbPronounS},
    {"chbPrepositionS", &TMainSettings::PrepositionS, &TConstructorPage::chbPrepositionS},
    {"chbPVerbS", &TMainSettings::PVerbS, &TConstructorPage::chbPVerbS},
    {"chbPhraseSS", &TMainSettings::PhraseSS, &TConstructorPage::chbPhraseSS},
    {"chbOtherS", &TMainSettings::OtherS, &TConstructorPage::chbOtherS},
}};

// Design choices of the radio groups, which values outside a group fall back to.
constexpr int kLearnedDesign = 0; // all words
constexpr int kJoinerDesign = 0;  // "И"
constexpr int kListDesign = 3;    // all words
// This is the button's number in DefinedGroup, not its place on screen: "не определено" stands to
// the left of it but has number 1.
constexpr int kDefinedDesign = 0; // "определено как"
constexpr int kPartDesign = 2;    // any part of speech

// The second argument of each ChoiceOf is the number of buttons in that group: 4 for C, whose
// buttons are numbered 0 to 3. The fallback covers the radio choices only; the combo indexes are
// handed on as they were stored.
TQueryState queryOf(const TMainSettings& s) {
    TQueryState q;
    q.learned = ChoiceOf(s.A, 3, kLearnedDesign);
    q.translation = s.isTranslS;
    q.transcription = s.isTranskS;
    q.joiner = ChoiceOf(s.B, 2, kJoinerDesign);
    q.list = ChoiceOf(s.C, 4, kListDesign);
    q.top = s.TopS;
    q.cefr = s.CEFRS;
    q.collection = s.ThemeS;
    q.part = ChoiceOf(s.E, 3, kPartDesign);
    // D = 1 gives true. A value outside the group becomes 0 first and so counts as "определено
    // как", giving false.
    q.undefinedPart = ChoiceOf(s.D, 2, kDefinedDesign) == 1;
    for (std::size_t i = 0; i < kPartBoxes.size(); ++i)
        q.parts[i] = s.*kPartBoxes[i].field;
    return q;
}

} // namespace

// Needs settings only, not a page, so a query can be built from stored settings too. The text from
// BuildWordsSelect has to end where an "order by" may follow; the leading space keeps the two
// apart.
QString BuildSelectText(const TMainSettings& s) {
    return BuildWordsSelect(queryOf(s), TOtherSpelling::Lower) + QStringLiteral(" order by word");
}

TConstructorPage::TConstructorPage(QAction* applyAction, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConstructorPage"));
    // Set before any child exists, so that children without a font of their own inherit it and the
    // size hints measured further down already reckon with it.
    setFont(MessageFont());

    LearnedGroup = new QButtonGroup(this);
    JoinerGroup = new QButtonGroup(this);
    ListGroup = new QButtonGroup(this);
    PartGroup = new QButtonGroup(this);
    DefinedGroup = new QButtonGroup(this);

    // Controls are created in reading order, which is also their focus order.

    // "Выбрать слова из числа" [learned state]
    Label3 = Label(this, "Label3", "Выбрать слова из числа ");
    const TLearnedClause learned = LearnedClause(this, LearnedGroup, "GroupBoxLearnedS", "rbBothS",
                                                 "rbUnHiddenS", "rbHiddenS");
    QGroupBox* learnedBox = learned.box;
    rbBothS = learned.all;
    // In these member names "hidden" stands for learned: the clause's unlearned button is
    // rbUnHiddenS and its learned one rbHiddenS.
    rbUnHiddenS = learned.unlearned;
    rbHiddenS = learned.learned;
    rbBothS->setChecked(true);

    // "(и) которые" [translation] И/ИЛИ [transcription]
    Label6 = Label(this, "Label6", "(и)");
    Label14 = Label(this, "Label14", "которые ");
    const TStateClause state = StateClause(this, JoinerGroup,
                                           {"GroupBoxStateS", "Label15", "cbxTranslatedS",
                                            "rbAndTrS", "rbOrTrS", "Label16", "cbxTranskriptS"},
                                           2);
    QGroupBox* stateBox = state.box;
    Label15 = state.translationLabel;
    cbxTranslatedS = state.translation;
    rbAndTrS = state.andButton;
    rbOrTrS = state.orButton;
    Label16 = state.transcriptionLabel;
    cbxTranskriptS = state.transcription;

    // "(и)" [top list, CEFR level, collection or all words]
    Label11 = Label(this, "Label11", "(и)");
    QGroupBox* listBox = Clause(this, "GroupBoxListS");
    // The last argument is the number stored in TMainSettings::C, so renumbering these four
    // buttons would change the meaning of settings already saved.
    rbByTopS = Radio(listBox, "rbByTopS", "относятся к ТОП", ListGroup, 0);
    cbxTopS = TopCombo(listBox, "cbxTopS", 3);
    rbByCEFRS = Radio(listBox, "rbByCEFRS", "относятся к уровню CEFR", ListGroup, 1);
    cbxCEFRS = CEFRCombo(listBox, "cbxCEFRS");
    rbByThemeS = Radio(listBox, "rbByThemeS", "входят в коллекцию", ListGroup, 2);
    cbxThemeS = Combo(listBox, "cbxThemeS", {"Коллекция 1", "Коллекция 2", "Коллекция 3"}, 0);
    rbByAllWordsS = Radio(listBox, "rbByAllWordsS", "все слова", ListGroup, 3);
    rbByAllWordsS->setChecked(true);
    Label20 = Label(listBox, "Label20", "Label20");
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
    // Column 3 holds nothing and takes the spare width, which keeps the combos next to their radio
    // buttons.
    listGrid->setColumnStretch(3, 1);

    // "(и)" [parts of speech, irregular verbs or any]
    Label12 = Label(this, "Label12", "(и)");
    QGroupBox* partBox = Clause(this, "GroupBoxPartS");
    rbByPartS = Radio(partBox, "rbByPartS", "являются частями речи:", PartGroup, 0);
    // The box holds buttons of two groups, so a choice in DefinedGroup stands beside the one in
    // PartGroup. In a single group, picking "не определено" would switch "являются частями речи:"
    // off.
    rbIfNotDefined = Radio(partBox, "rbIfNotDefined", "не определено", DefinedGroup, 1);
    rbIfDefined = Radio(partBox, "rbIfDefined", "определено как", DefinedGroup, 0);
    rbIfDefined->setChecked(true);
    std::array<QCheckBox*, kPartBoxes.size()> boxes;
    // Each box is kept twice: in its member for later use and in the local array, which
    // PartBoxGrid needs in table order.
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        boxes[i] = this->*kPartBoxes[i].box = PartBox(partBox, i, kPartBoxes[i].object);
    rbByIrregularS =
        Radio(partBox, "rbByIrregularS", "являются неправильными глаголами", PartGroup, 1);
    rbByAllPartsS = Radio(partBox, "rbByAllPartsS", "являются любыми частями речи", PartGroup, 2);
    rbByAllPartsS->setChecked(true);

    auto* definedRow = new QHBoxLayout;
    definedRow->setSpacing(18);
    definedRow->addWidget(rbByPartS);
    definedRow->addWidget(rbIfNotDefined);
    definedRow->addWidget(rbIfDefined);
    definedRow->addStretch(1);
    auto* partColumn = new QVBoxLayout(partBox);
    partColumn->setSpacing(4);
    partColumn->addLayout(definedRow);
    // The boxes sit under "определено как".
    partColumn->addLayout(PartBoxGrid(boxes));
    partColumn->addSpacing(3);
    partColumn->addWidget(rbByIrregularS);
    partColumn->addWidget(rbByAllPartsS);

    // Buttons.
    btApply = Button(this, "btApply", "Применить");
    btShowText = Button(this, "btShowText", "Показать текст запроса");
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addWidget(btApply);
    buttonRow->addWidget(btShowText);
    buttonRow->addStretch(1);

    // The sentence: captions on the left, each level with the first line of the
    // clause it leads into.
    QGridLayout* sentence = SentenceGrid(this, {learnedBox, stateBox, listBox, partBox});
    // The stretch pushes the labels right, against their clause, and the top margin lowers them to
    // the wanted line. Qt::AlignTop keeps the cell at the top of its row, however tall the clause
    // beside it is.
    const auto caption = [sentence](std::initializer_list<QLabel*> labels, int row, int firstLine) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(4);
        cell->setContentsMargins(0, firstLine, 0, 0);
        cell->addStretch(1);
        for (QLabel* l : labels)
            cell->addWidget(l);
        sentence->addLayout(cell, row, 0, Qt::AlignTop);
    };
    // Offsets from a box's top to the middle of its rows, less half a caption.
    const int inset = learnedBox->contentsMargins().top() + kClauseTop;
    const int half = Label3->sizeHint().height() / 2;
    const int radioRow = rbBothS->sizeHint().height();
    // With an inset of 20, a radio row of 18 and a caption 15 high, half is 7 and the caption
    // starts at 20 + 9 - 7 = 22.
    const int radioLine = inset + radioRow / 2 - half;
    // A row is as tall as its tallest control. The height of cbxTranslatedS also serves for the
    // first row of the list clause, which holds a combo and a radio button too.
    const int comboRow = std::max(cbxTranslatedS->sizeHint().height(), radioRow);
    // The combos of this clause are in its second row, so the first row and the grid spacing are
    // added. With the numbers above, a label of 15, a spacing of 3 and a combo of 24, that is 20 +
    // 18 + 3 + 12 - 7 = 46.
    const int comboLine = inset + std::max(Label15->sizeHint().height(), radioRow) +
                          state.grid->verticalSpacing() + comboRow / 2 - half;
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
    // The empty row 5 takes the spare height, so the clauses are not pulled apart in a tall
    // window.
    sentence->setRowStretch(5, 1);
    sentence->setColumnStretch(1, 1);

    // Enter moves on instead of acting.
    ChainControls(this,
                  {rbBothS,        rbUnHiddenS,    rbHiddenS,      cbxTranslatedS,  rbAndTrS,
                   rbOrTrS,        cbxTranskriptS, rbByTopS,       cbxTopS,         rbByCEFRS,
                   cbxCEFRS,       rbByThemeS,     cbxThemeS,      rbByAllWordsS,   rbByPartS,
                   rbIfNotDefined, rbIfDefined,    chbNounS,       chbVerbS,        chbAdjectiveS,
                   chbAdverbS,     chbNumeralS,    chbPronounS,    chbPrepositionS, chbPVerbS,
                   chbPhraseSS,    chbOtherS,      rbByIrregularS, rbByAllPartsS,   btApply,
                   btShowText});

    // QComboBox::activated comes only from a choice by the user, not from an index set in code;
    // btShowTextClick therefore writes the number again.
    connect(cbxTopS, &QComboBox::activated, this,
            [this](int index) { Label20->setText(QString::number(index)); });
    connect(btShowText, &QPushButton::clicked, this, &TConstructorPage::btShowTextClick);
    // Without an action btApply is left unconnected.
    if (applyAction) {
        connect(btApply, &QPushButton::clicked, applyAction, &QAction::trigger);
        // QAction::changed reports later changes only, so the present state has to be copied once
        // here.
        btApply->setEnabled(applyAction->isEnabled());
        // btApply is the context object, so the connection ends with the button; the captured
        // action is the sender and thus exists whenever the lambda runs.
        connect(applyAction, &QAction::changed, btApply,
                [this, applyAction] { btApply->setEnabled(applyAction->isEnabled()); });
    }
}

// i must be a valid index into kPartBoxes, 0 to 9; it is not checked.
QCheckBox* TConstructorPage::partBox(int i) const {
    return this->*kPartBoxes[i].box;
}

// Uses the same fallback constants as queryOf, so for a stored number outside its group the page
// shows the choice the query is built with.
void TConstructorPage::LoadState(const TMainSettings& s) {
    SelectIn(LearnedGroup, s.A, kLearnedDesign);
    SelectItem(cbxTranslatedS, s.isTranslS);
    SelectItem(cbxTranskriptS, s.isTranskS);
    SelectIn(JoinerGroup, s.B, kJoinerDesign);
    SelectItem(cbxTopS, s.TopS);
    SelectItem(cbxCEFRS, s.CEFRS);
    SelectItem(cbxThemeS, s.ThemeS);
    SelectIn(ListGroup, s.C, kListDesign);
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        partBox(i)->setChecked(s.*kPartBoxes[i].field);
    SelectIn(DefinedGroup, s.D, kDefinedDesign);
    SelectIn(PartGroup, s.E, kPartDesign);
}

// Writes only the fields this page edits and leaves the rest of s as it was.
void TConstructorPage::SaveState(TMainSettings& s) const {
    // EncodingOf takes the highest number in the group, one less than the count queryOf passes: 2
    // here against 3 there. Adding a button to a group means changing both.
    s.A = EncodingOf(LearnedGroup, 2);
    s.isTranslS = cbxTranslatedS->currentIndex();
    s.isTranskS = cbxTranskriptS->currentIndex();
    s.B = EncodingOf(JoinerGroup, 1);
    s.TopS = cbxTopS->currentIndex();
    s.CEFRS = cbxCEFRS->currentIndex();
    s.ThemeS = cbxThemeS->currentIndex();
    s.C = EncodingOf(ListGroup, 3);
    for (int i = 0; i < int(kPartBoxes.size()); ++i)
        s.*kPartBoxes[i].field = partBox(i)->isChecked();
    s.D = EncodingOf(DefinedGroup, 1);
    s.E = EncodingOf(PartGroup, 2);
}

// Works on a settings object of its own, so showing the text leaves the stored settings alone.
// SaveState fills every field queryOf reads; a field newly read there must be written in SaveState
// too, or the text would be built from its initial value.
QString TConstructorPage::SelectText() const {
    TMainSettings s;
    SaveState(s);
    return BuildSelectText(s);
}

void TConstructorPage::btShowTextClick() {
    Label20->setText(QString::number(cbxTopS->currentIndex()));
    emit ShowTextRequested(SelectText());
}

// When TakeEnter returns true, the base class is not asked and the event does not reach the
// watched control; otherwise the base class decides.
bool TConstructorPage::eventFilter(QObject* watched, QEvent* event) {
    return TakeEnter(event, [this] { focusNextChild(); }) || QWidget::eventFilter(watched, event);
}
