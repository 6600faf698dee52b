/*
 * Shows the dialog in which a word is typed, copied or changed, and runs the steps around it up to
 * the store. A word travels as TeWord to TWordDialogState by DialogStateOf, into the controls by
 * SetState, back out by State, and to a TeWord again by WordFromDialog or EditedWord. btOkClick
 * checks the texts before the dialog may be accepted; the Run functions then write the word.
 * RunEditWord also settles what happens when the word was changed or deleted by someone else while
 * the dialog was open.
 */
#include "uWord.h"

#include "store/uDM.h"
#include "store/uFunctions.h"
#include "uControls.h"
#include "uDictionaryTexts.h"
#include "uEditConflict.h"
#include "uEditConflictTexts.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uKillVistaColors.h"
#include "uLanguage.h"
#include "uMyMessage.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <array>
#include <functional>

namespace {

const QString kSection = QStringLiteral("Word");
constexpr int kDefaultPosition = 150;
constexpr int kEditHeight = 21;
constexpr int kLabelSpacing = 3;

// Refuses an edit that would make the text longer than the edit's limit. A text set
// from code is never cut, and while it is too long the user may still shorten it.
// refused hears of each refusal.
class TLengthValidator : public QValidator {
public:
    TLengthValidator(int limit, std::function<void()> refused, QObject* parent)
        : QValidator(parent), limit_(limit), refused_(std::move(refused)) {}
    State validate(QString& input, int&) const override {
        // The same measure as in btOkClick, so typing and OK agree: with a limit of 50, 50
        // characters pass and 51 are refused.
        if (CharacterCount(input) <= limit_)
            return Acceptable;
        // This is also called for a too long text set from code. The owner's callback therefore
        // heeds it only during an insertion.
        refused_();
        // Invalid makes the line edit take the whole change back, so a paste that is too long is
        // dropped entirely and not cut to fit.
        return Invalid;
    }

private:
    int limit_;
    std::function<void()> refused_;
};

// The events by which a user puts in more than a typed character: the paste keys,
// the middle button's paste of the selection and a drop. (The context menu's paste
// comes after its event, from the menu.)
bool isInsertion(QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
        return static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste);
    case QEvent::MouseButtonRelease:
    // A release of any button counts here. One that inserts nothing causes no refusal and so no
    // message.
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

QString cleaned(TWordTexts texts, const QString& s) {
    // With any value other than Trimmed the text passes through unchanged.
    return texts == TWordTexts::Trimmed ? TrimControl(s) : s;
}

// A line past the end of the section leaves the present caption standing, so a shorter language
// file does not blank the controls.
void setIf(const QStringList& lines, int line, const std::function<void(const QString&)>& set) {
    if (line < lines.size())
        set(lines[line]);
}

// A cancel is reported with Ok true, so a caller has to look at wasCancel to tell it from a write
// that took place.
TResult cancelled(int32_t n) {
    TResult r;
    r.Ok = true;
    r.N = n;
    r.wasCancel = true;
    return r;
}

// Passes the result on unchanged; a failure is shown to the user on the way, so callers need not
// show it again.
TResult store(QWidget* owner, const TResult& r) {
    if (!r.Ok)
        ShowMyMessage(owner, r.eMessage);
    return r;
}

} // namespace

// ------------------------------------------------------------ record building

TTopChoice TopChoiceOf(bool t100, bool t200, bool t500, bool t1000, bool t2000, bool t3000,
                       bool t5000) {
    // The flags are tested from the smallest list up and the first one set wins: a word flagged
    // top100 and top500 gives T100. The radio buttons can show just one choice.
    if (t100)
        return TTopChoice::T100;
    if (t200)
        return TTopChoice::T200;
    if (t500)
        return TTopChoice::T500;
    if (t1000)
        return TTopChoice::T1000;
    if (t2000)
        return TTopChoice::T2000;
    if (t3000)
        return TTopChoice::T3000;
    if (t5000)
        return TTopChoice::T5000;
    return TTopChoice::None;
}

TLevelChoice LevelChoiceOf(bool a1, bool a2, bool b1, bool b2, bool c1, bool c2) {
    // The lowest level wins when several flags are set: A2 together with B1 gives A2.
    if (a1)
        return TLevelChoice::A1;
    if (a2)
        return TLevelChoice::A2;
    if (b1)
        return TLevelChoice::B1;
    if (b2)
        return TLevelChoice::B2;
    if (c1)
        return TLevelChoice::C1;
    if (c2)
        return TLevelChoice::C2;
    return TLevelChoice::None;
}

// The number, the three themes and the hidden mark have no place in the dialog and are dropped
// here. EditedWord brings the number and themes back from the stored word.
TWordDialogState DialogStateOf(const TeWord& w) {
    TWordDialogState s;
    s.word = w.word;
    s.transkript = w.transkript;
    s.verb2 = w.verb2;
    s.verb3 = w.verb3;
    s.transkript2 = w.transkript2;
    s.transkript3 = w.transkript3;
    s.translated = w.translated;
    s.note = w.note;
    s.irregular = w.irregular;
    s.noun = w.noun;
    s.verb = w.verb;
    s.adjective = w.adjective;
    s.adverb = w.adverb;
    s.numeral = w.numeral;
    s.pronoun = w.pronoun;
    s.preposition = w.preposition;
    s.pverb = w.pverb;
    s.phr = w.phr;
    s.other = w.other;
    s.top = TopChoiceOf(w.top100, w.top200, w.top500, w.top1000, w.top2000, w.top3000, w.top5000);
    s.level = LevelChoiceOf(w.A1, w.A2, w.B1, w.B2, w.C1, w.C2);
    return s;
}

TeWord WordFromDialog(const TWordDialogState& s, TWordTexts texts) {
    TeWord w;
    // The dialog knows no number. A new word keeps -1 until the store assigns one; EditedWord puts
    // the existing number in.
    w.N = -1;
    w.word = cleaned(texts, s.word);
    w.verb2 = cleaned(texts, s.verb2);
    w.verb3 = cleaned(texts, s.verb3);
    w.translated = cleaned(texts, s.translated);
    w.transkript = cleaned(texts, s.transkript);
    w.transkript2 = cleaned(texts, s.transkript2);
    w.transkript3 = cleaned(texts, s.transkript3);
    // The note is taken as it stands, whatever texts says; the other seven texts go through
    // cleaned.
    w.note = s.note;
    w.irregular = s.irregular;
    w.noun = s.noun;
    w.verb = s.verb;
    w.adjective = s.adjective;
    w.adverb = s.adverb;
    w.numeral = s.numeral;
    w.pronoun = s.pronoun;
    w.preposition = s.preposition;
    w.pverb = s.pverb;
    w.phr = s.phr;
    w.other = s.other;
    using T = TTopChoice;
    // The arguments run from 5000 down to 100, the reverse of TopChoiceOf. All of them are bool,
    // so the compiler would not notice a swapped pair.
    SetRankFlags(w, s.top == T::T5000, s.top == T::T3000, s.top == T::T2000, s.top == T::T1000,
                 s.top == T::T500, s.top == T::T200, s.top == T::T100);
    using L = TLevelChoice;
    SetLevelFlags(w, s.level == L::A1, s.level == L::A2, s.level == L::B1, s.level == L::B2,
                  s.level == L::C1, s.level == L::C2);
    return w; // hidden stays false: the store's writes leave the learned mark alone
}

TeWord EditedWord(const TWordDialogState& s, const TeWord& current, TWordTexts texts) {
    // Lays the dialog's content over an existing word. current should be the version read from the
    // store, since its themes are written back with the result.
    TeWord w = WordFromDialog(s, texts);
    w.N = current.N;
    w.theme1 = current.theme1;
    w.theme2 = current.theme2;
    w.theme3 = current.theme3;
    return w;
}

QList<TFilledPart> FillFromDictionary(TWordDialogState& s, const TDictEntry& e) {
    QList<TFilledPart> filled;
    const TeWord& w = e.word;
    // Writes only into a field that is empty or holds just blanks, and only when the entry has
    // something to give. The result tells whether it wrote, which is how the list of filled parts
    // comes about.
    const auto fill = [](QString& field, const QString& from) {
        if (!field.trimmed().isEmpty() || from.isEmpty())
            return false;
        field = from;
        return true;
    };
    if (fill(s.transkript, w.transkript))
        filled << TFilledPart::Transcription;
    if (fill(s.translated, w.translated))
        filled << TFilledPart::Translation;
    // In the loop fill must stand before the ||. With the operands swapped, the first form filled
    // would short-circuit the rest, and the remaining forms would stay empty.
    bool forms = false;
    for (auto [field, from] :
         {std::pair{&s.verb2, &w.verb2}, std::pair{&s.verb3, &w.verb3},
          std::pair{&s.transkript2, &w.transkript2}, std::pair{&s.transkript3, &w.transkript3}})
        forms = fill(*field, *from) || forms;
    if (forms) {
        // The mark can be set here but not cleared, and it is left alone when no form was filled.
        s.irregular = s.irregular || w.irregular;
        filled << TFilledPart::Forms;
    }
    // The two arrays run in parallel: the same index must name the same part of speech in both, or
    // the copy below would tick the wrong boxes.
    const std::array<bool TWordDialogState::*, 10> parts = {
        &TWordDialogState::noun,        &TWordDialogState::verb,    &TWordDialogState::adjective,
        &TWordDialogState::adverb,      &TWordDialogState::numeral, &TWordDialogState::pronoun,
        &TWordDialogState::preposition, &TWordDialogState::pverb,   &TWordDialogState::phr,
        &TWordDialogState::other};
    const std::array<bool TeWord::*, 10> entryParts = {
        &TeWord::noun,    &TeWord::verb,    &TeWord::adjective,   &TeWord::adverb,
        &TeWord::numeral, &TeWord::pronoun, &TeWord::preposition, &TeWord::pverb,
        &TeWord::phr,     &TeWord::other};
    // The parts of speech are taken as a whole or not at all. If the learner has ticked noun and
    // the entry says verb, noun alone stays.
    const bool noneTicked = std::none_of(parts.begin(), parts.end(), [&](auto p) { return s.*p; });
    const bool entryHas =
        std::any_of(entryParts.begin(), entryParts.end(), [&](auto p) { return w.*p; });
    if (noneTicked && entryHas) {
        for (size_t i = 0; i < parts.size(); ++i)
            s.*parts[i] = w.*entryParts[i];
        filled << TFilledPart::PartsOfSpeech;
    }
    const TTopChoice top =
        TopChoiceOf(w.top100, w.top200, w.top500, w.top1000, w.top2000, w.top3000, w.top5000);
    // A choice the learner has already made is kept; the entry counts only while the dialog says
    // None. The level below follows the same rule.
    if (s.top == TTopChoice::None && top != TTopChoice::None) {
        s.top = top;
        filled << TFilledPart::Top;
    }
    const TLevelChoice level = LevelChoiceOf(w.A1, w.A2, w.B1, w.B2, w.C1, w.C2);
    if (s.level == TLevelChoice::None && level != TLevelChoice::None) {
        s.level = level;
        filled << TFilledPart::Level;
    }
    return filled;
}

// Adds a sense to the translation unless it is there already. "house" with "home" gives "house,
// home"; adding "home" once more returns the text as it came, outer blanks included.
QString WithSense(const QString& translation, const QString& sense) {
    const QString t = translation.trimmed();
    if (t.isEmpty())
        return sense;
    const QStringList items = t.split(QStringLiteral(", "));
    // The split looks for whole items, so "house" is not taken as present in "houseboat". The
    // second test catches a sense that itself contains a comma and is the entire translation.
    if (items.contains(sense) || t == sense)
        return translation;
    return t + QStringLiteral(", ") + sense;
}

// ------------------------------------------------------------ TLabeledEdit

TLabeledEdit::TLabeledEdit(QWidget* parent, const QString& name, const QString& caption,
                           int maxLength)
    : QLineEdit(parent), maxLength_(maxLength) {
    setObjectName(name);
    // A validator is used rather than QLineEdit's own maximum length, which would cut a longer
    // text set from code. The callback notes a refusal only while insert is at work, so plain
    // typing stays silent.
    setValidator(new TLengthValidator(
        maxLength, [this] { refused_ = refused_ || inserting_; }, this));
    // The label is a sibling of the edit, not its child: both are placed in the parent's
    // coordinates, and both turn grey when the parent group is disabled.
    EditLabel = new QLabel(caption, parent);
    EditLabel->setObjectName(name + QStringLiteral("Label"));
    EditLabel->setBuddy(this);
}

bool TLabeledEdit::event(QEvent* e) {
    // Events that may bring in a whole text are handled inside insert, so that a refusal by the
    // validator can be reported; all others take the usual way.
    if (!isInsertion(e))
        return QLineEdit::event(e);
    bool handled = false;
    insert([&] { handled = QLineEdit::event(e); });
    return handled;
}

void TLabeledEdit::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = createStandardContextMenu();
    // popup returns at once, so nothing here is left to delete the menu; it has to go by itself
    // when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste is known by the text the line edit gives it.
    const QString pasteText = QLineEdit::tr("&Paste");
    // The comparison is by the start of the text because Qt may append the shortcut to the
    // action's caption.
    for (QAction* a : menu->actions())
        if (a->text().startsWith(pasteText)) {
            // The built-in connection to this edit is cut first. Otherwise one choice of Paste
            // would insert the text twice, the first time without the refusal being noticed.
            a->disconnect(this);
            connect(a, &QAction::triggered, this, [this] { insert([this] { paste(); }); });
        }
    menu->popup(e->globalPos());
}

void TLabeledEdit::insert(const std::function<void()>& paste) {
    // A typed character past the limit is simply not taken, as in any limited field;
    // a paste refused whole says why, as the dialog's OK does.
    inserting_ = true;
    // Cleared before each insertion, and raised by the validator's callback during paste().
    // However often the validator refuses meanwhile, one message follows.
    refused_ = false;
    paste();
    inserting_ = false;
    if (refused_) {
        refused_ = false;
        // Not from within the drop or the menu that is still being handled.
        QMetaObject::invokeMethod(
            this, [this] { ShowMyMessage(window(), SharedTexts.LengthMessage); },
            Qt::QueuedConnection);
    }
}

// top is the top of the edit, and the label is placed above it. With top 28 and a label 14 high,
// the label starts at 28 - 3 - 14 = 11, so callers must leave room for it.
void TLabeledEdit::SetBounds(int left, int top, int width) {
    setGeometry(left, top, width, kEditHeight);
    const int h = EditLabel->sizeHint().height();
    EditLabel->setGeometry(left, top - kLabelSpacing - h, width, h);
}

// ------------------------------------------------------------ TfWord

namespace {

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QRadioButton* radio(QGroupBox* group, const char* name, const char* caption) {
    auto* r = new QRadioButton(QString::fromUtf8(caption), group);
    r->setObjectName(QString::fromLatin1(name));
    // The group must already have its layout, which radioGroup gives it. Buttons with the same
    // parent exclude each other, so the choice of top and the choice of level stay independent.
    group->layout()->addWidget(r);
    return r;
}

QGroupBox* radioGroup(QWidget* parent, const char* name, const char* caption) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(QString::fromLatin1(name));
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(12, 4, 12, 6);
    l->setSpacing(0); // the buttons spread over the whole width
    return g;
}

} // namespace

TfWord::TfWord(QWidget* owner, TDM& dm) : QDialog(owner), dm_(dm) {
    setObjectName(QStringLiteral("fWord"));
    setWindowFlags(kDialogWindowFlags);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    // The size is fixed because the controls are placed by pixel positions. A new row means moving
    // everything below it and raising the height.
    setFixedSize(526, 600);

    // The window is 526 wide; 16 on either side leaves 494.
    constexpr int left = 16, width = 494;
    // The limits are what the base's columns hold: every text the program itself
    // stored can be saved again.
    const TTextLimits limits = dm_.TextLimits();
    // Each edit names the TeWord member it will fill, and the limit is looked up by that member.
    const auto limit = [&limits](QString TeWord::*field) { return limits.Of(field); };
    // Created in the tab order; the labels take no focus.
    ledWord = new TLabeledEdit(this, QStringLiteral("ledWord"), QString::fromUtf8("Слово"),
                               limit(&TeWord::word));
    ledWord->SetBounds(left, 28, width);
    ledTranskription =
        new TLabeledEdit(this, QStringLiteral("ledTranskription"),
                         QString::fromUtf8("Транскрипция"), limit(&TeWord::transkript));
    ledTranskription->SetBounds(left, 76, width);

    chbIrregular = checkBox(this, "chbIrregular", "  Неправильный глагол  ");
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(left, 118, width, 110);
    // Three margins of 12 leave (494 - 36) / 2 = 229 for each column. The second one starts at 24
    // + 229 = 253 and ends at 482, which is 12 short of the group's edge.
    const int half = (width - 3 * 12) / 2;
    ledVerb2 = new TLabeledEdit(GroupBox2, QStringLiteral("ledVerb2"), QString::fromUtf8("Форма 2"),
                                limit(&TeWord::verb2));
    ledVerb2->SetBounds(12, 32, half);
    ledVerb3 = new TLabeledEdit(GroupBox2, QStringLiteral("ledVerb3"), QString::fromUtf8("Форма 3"),
                                limit(&TeWord::verb3));
    ledVerb3->SetBounds(24 + half, 32, half);
    ledTranskription2 =
        new TLabeledEdit(GroupBox2, QStringLiteral("ledTranskription2"),
                         QString::fromUtf8("Транскрипция 2"), limit(&TeWord::transkript2));
    ledTranskription2->SetBounds(12, 76, half);
    ledTranskription3 =
        new TLabeledEdit(GroupBox2, QStringLiteral("ledTranskription3"),
                         QString::fromUtf8("Транскрипция 3"), limit(&TeWord::transkript3));
    ledTranskription3->SetBounds(24 + half, 76, half);
    // Agrees with the check box, which starts unticked. toggled is sent only on a change, so the
    // two have to match from the outset.
    GroupBox2->setEnabled(false);
    // The check box sits on the group's top edge as its header; it must stay
    // outside the group, or disabling the group would disable it too.
    chbIrregular->adjustSize();
    // Moved up by half its height so that the group's upper edge, at 118, runs through its middle:
    // a box 16 high starts at 110.
    chbIrregular->move(left + 8, 118 - chbIrregular->height() / 2);
    // The filled background hides the group's frame line behind the caption.
    chbIrregular->setAutoFillBackground(true);
    // The group was created after the check box and would otherwise lie on top of it.
    chbIrregular->raise();
    connect(chbIrregular, &QCheckBox::toggled, GroupBox2, &QWidget::setEnabled);

    ledTranslated = new TLabeledEdit(this, QStringLiteral("ledTranslated"),
                                     QString::fromUtf8("Перевод"), limit(&TeWord::translated));
    ledTranslated->SetBounds(left, 256, width);

    GroupBox4 = new QGroupBox(QString::fromUtf8("Часть речи"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setGeometry(left, 290, width, 92);
    chbNoun = checkBox(GroupBox4, "chbNoun", "Существительное");
    chbVerb = checkBox(GroupBox4, "chbVerb", "Глагол");
    chbAdjective = checkBox(GroupBox4, "chbAdjective", "Прилагательное");
    chbAdverb = checkBox(GroupBox4, "chbAdverb", "Наречие");
    chbNumeral = checkBox(GroupBox4, "chbNumeral", "Числительное");
    chbPronoun = checkBox(GroupBox4, "chbPronoun", "Местоимение");
    chbPreposition = checkBox(GroupBox4, "chbPreposition", "Предлог");
    chbPVerb = checkBox(GroupBox4, "chbPVerb", "Фразовый глагол");
    chbPhrase = checkBox(GroupBox4, "chbPhrase", "Фраза");
    chbOther = checkBox(GroupBox4, "chbOther", "Прочее");
    {
        auto* g = new QGridLayout(GroupBox4);
        g->setContentsMargins(12, 4, 12, 8);
        g->setHorizontalSpacing(8);
        g->setVerticalSpacing(4);
        const QList<QCheckBox*> parts = {chbNoun,    chbVerb,    chbAdjective,   chbAdverb,
                                         chbNumeral, chbPronoun, chbPreposition, chbPVerb,
                                         chbPhrase,  chbOther};
        // Fills column by column, three to a column: chbAdverb, index 3, starts the second column,
        // and chbOther, index 9, stands alone in the fourth.
        for (qsizetype i = 0; i < parts.size(); ++i)
            g->addWidget(parts[i], int(i % 3), int(i / 3));
        for (int c = 0; c < 4; ++c)
            g->setColumnStretch(c, 1);
    }

    GroupBox1 = radioGroup(this, "GroupBox1", "Топ");
    GroupBox1->setGeometry(left, 392, width, 46);
    rbNone = radio(GroupBox1, "rbNone", "Нет");
    rb5000 = radio(GroupBox1, "rb5000", "5000");
    rb3000 = radio(GroupBox1, "rb3000", "3000");
    rb2000 = radio(GroupBox1, "rb2000", "2000");
    rb1000 = radio(GroupBox1, "rb1000", "1000");
    rb500 = radio(GroupBox1, "rb500", "500");
    rb200 = radio(GroupBox1, "rb200", "200");
    rb100 = radio(GroupBox1, "rb100", "100");
    // One button of the group has to be checked from the start, since State reads the choice from
    // the checked button.
    rbNone->setChecked(true);

    GroupBox3 = radioGroup(this, "GroupBox3", "Уровень по CEFR");
    GroupBox3->setGeometry(left, 448, width, 46);
    rblNone = radio(GroupBox3, "rblNone", "Нет");
    rblC2 = radio(GroupBox3, "rblC2", "C2");
    rblC1 = radio(GroupBox3, "rblC1", "C1");
    rblB2 = radio(GroupBox3, "rblB2", "B2");
    rblB1 = radio(GroupBox3, "rblB1", "B1");
    rblA2 = radio(GroupBox3, "rblA2", "A2");
    rblA1 = radio(GroupBox3, "rblA1", "A1");
    // A new word has no level until the learner chooses one.
    rblNone->setChecked(true);
    // Both rows of radio buttons line up in the same columns.
    static_cast<QHBoxLayout*>(GroupBox3->layout())->addStretch(1);
    // Eight columns, because the upper row has eight buttons: (494 - 24) / 8 gives 58 pixels each.
    // The lower row has seven, and the stretch added above takes up the rest.
    for (QRadioButton* r : {rbNone, rb5000, rb3000, rb2000, rb1000, rb500, rb200, rb100, rblNone,
                            rblC2, rblC1, rblB2, rblB1, rblA2, rblA1})
        r->setFixedWidth((width - 24) / 8);

    ledNote = new TLabeledEdit(this, QStringLiteral("ledNote"), QString::fromUtf8("Комментарий"),
                               limit(&TeWord::note));
    ledNote->SetBounds(left, 526, width);

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setGeometry(left, 562, 90, 25);
    // Connected to the checks, not to accept, so the dialog stays open when a check fails.
    connect(btOk, &QPushButton::clicked, this, &TfWord::btOkClick);
    btCancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(left + 98, 562, 90, 25);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The dictionary's fill sits at the right end of the buttons' row; what it did is
    // said on the word's caption line, where the learner looks.
    btFromDictionary = new QToolButton(this);
    btFromDictionary->setObjectName(QStringLiteral("btFromDictionary"));
    // A click on the button fills the empty fields; its arrow opens the menu of senses.
    btFromDictionary->setPopupMode(QToolButton::MenuButtonPopup);
    btFromDictionary->setGeometry(left + width - 150, 562, 150, 25);
    btFromDictionary->setMenu(new QMenu(btFromDictionary));
    connect(btFromDictionary, &QToolButton::clicked, this, &TfWord::btFromDictionaryClick);
    // The menu is rebuilt each time it opens, because the word may have changed since.
    connect(btFromDictionary->menu(), &QMenu::aboutToShow, this, &TfWord::FillSensesMenu);
    lbDictionary = new QLabel(this);
    lbDictionary->setObjectName(QStringLiteral("lbDictionary"));
    lbDictionary->setGeometry(left + 80, 4, width - 80, 21);
    lbDictionary->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    // What the line says concerns the word as it was, so any change of the word clears it. Code
    // that changes the word must therefore write the line afterwards.
    connect(ledWord, &QLineEdit::textChanged, this, [this] { SetDictionaryLine({}); });

    actOk = new QAction(this);
    actOk->setObjectName(QStringLiteral("actOk"));
    // Return and the number pad's Enter are two different keys to Qt, so both are listed.
    actOk->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // The shortcut presses the button, so it passes through the same checks as a click.
    connect(actOk, &QAction::triggered, btOk, &QPushButton::click);
    addAction(actOk);

    // Enter only moves on to the next control.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) ||
            qobject_cast<QRadioButton*>(w))
            w->installEventFilter(this);

    if (OwnDrawLook)
        KillColorsAll();
    // These texts stay in force when SetLanguage cannot read its sections and returns early.
    newCaption = QString::fromUtf8("Добавляем слово");
    editCaption = QString::fromUtf8("Изменяем слово");
    copyCaption = QString::fromUtf8("Копируем слово");
    msg1 = QString::fromUtf8("Слово");
    msg2 = QString::fromUtf8("уже есть в базе.");
    setWindowTitle(newCaption);

    LoadPosition();
    // Must follow the creation of the controls, since it writes captions straight into them.
    SetLanguage(LanguageFileName(ProgramSettings.Language, ProgramSettings));
    UpdateDictionaryButton();
    ledWord->setFocus();
}

void TfWord::UpdateDictionaryButton() {
    const TDictionaryTexts& t = DictionaryTexts();
    btFromDictionary->setText(t.Fill);
    const bool open = ProgramDictionary().IsOpen();
    // Without an open dictionary the button is disabled, and its tip gives the reason instead of
    // the usual explanation.
    btFromDictionary->setEnabled(open);
    btFromDictionary->setToolTip(open ? t.FillTip : t.Unavailable.arg(ProgramDictionaryError()));
}

void TfWord::SetDictionaryLine(const QString& text) {
    // Right of the word's caption, on one line; a text too long for it shows whole in
    // its tip.
    const int from =
        ledWord->EditLabel->geometry().left() +
        ledWord->EditLabel->fontMetrics().horizontalAdvance(ledWord->EditLabel->text()) + 12;
    // Worked out anew on each call, because the caption's width changes with the language. QRect's
    // right() is the last pixel inside, hence the + 1: the line ends at 16 + 494 = 510, flush with
    // the edit.
    lbDictionary->setGeometry(from, 4, ledWord->geometry().right() + 1 - from, 21);
    lbDictionary->setText(
        lbDictionary->fontMetrics().elidedText(text, Qt::ElideRight, lbDictionary->width()));
    lbDictionary->setToolTip(lbDictionary->text() == text ? QString() : text);
}

void TfWord::btFromDictionaryClick() {
    const TDictionaryTexts& t = DictionaryTexts();
    const TDictionary& dict = ProgramDictionary();
    // The trimmed word is what is looked up; the edit itself keeps its text unless a base form
    // replaces it below.
    const QString word = TrimControl(ledWord->text());
    if (word.isEmpty()) {
        SetDictionaryLine(t.NoWord);
        ledWord->setFocus();
        return;
    }
    const TDictHit hit = dict.Find(word);
    if (!hit.Found()) {
        SetDictionaryLine(t.NotFound.arg(word));
        return;
    }
    // The fill works on a copy of the controls' content. Leaving before SetState therefore leaves
    // the dialog untouched.
    TWordDialogState s = State();
    // The word was found as a form of another one. The learner is asked first, because going on
    // replaces the typed word by its base; a no changes nothing.
    if (hit.IsForm()) {
        if (!MyMessageDlg(this, t.FormOf.arg(word, hit.base)))
            return;
        s.word = hit.base;
    }
    const QList<TFilledPart> filled = FillFromDictionary(s, dict.Entry(hit.entry));
    SetState(s); // clears the line, which the word's change empties
    // Even with nothing filled, an accepted base form has already replaced the word.
    if (filled.isEmpty()) {
        SetDictionaryLine(t.NothingEmpty);
        return;
    }
    // The parts' short names, in the order of TFilledPart.
    const QStringList partNames = t.FilledParts.split(QLatin1Char('|'));
    QStringList names;
    // The enum's value is the index into the split text. A name missing there comes out empty.
    for (TFilledPart p : filled)
        names << partNames.value(int(p));
    SetDictionaryLine(t.Filled.arg(names.join(QStringLiteral(", "))));
}

void TfWord::FillSensesMenu() {
    QMenu* menu = btFromDictionary->menu();
    // Clearing also deletes the old actions, which the menu owns, and their connections with them.
    menu->clear();
    const TDictionary& dict = ProgramDictionary();
    const TDictHit hit = dict.Find(TrimControl(ledWord->text()));
    // A form is not asked about here: the senses of the entry it leads to are offered and the
    // typed word stays.
    const QStringList senses = hit.Found() ? dict.Entry(hit.entry).senses : QStringList();
    QAction* title = menu->addAction(DictionaryTexts().Senses);
    // Disabled, so it serves as a heading that cannot be chosen.
    title->setEnabled(false);
    if (senses.isEmpty()) {
        // Two cases end up here: a word that is in the dictionary without senses shows a dash, an
        // unknown word shows the not-found text.
        const QString none = hit.Found()
                                 ? QStringLiteral("—")
                                 : DictionaryTexts().NotFound.arg(TrimControl(ledWord->text()));
        menu->addAction(none)->setEnabled(false);
        return;
    }
    menu->addSeparator();
    // Each action keeps its own copy of the sense, since the list is gone by the time one is
    // chosen.
    for (const QString& sense : senses)
        connect(menu->addAction(sense), &QAction::triggered, this, [this, sense] {
            // Joined with the translation as it is at that moment, so several senses can be added
            // one after the other.
            ledTranslated->setText(WithSense(ledTranslated->text(), sense));
            SetDictionaryLine(DictionaryTexts().SenseAdded);
        });
}

TfWord::~TfWord() {
    // Saved on destruction, so the position is kept after a cancel as well.
    SavePosition();
}

void TfWord::LoadPosition() {
    LoadWindowPosition(this, kSection, kDefaultPosition);
}

void TfWord::SavePosition() {
    SaveWindowPosition(this, kSection);
}

void TfWord::SetLanguage(const QString& fileName) {
    QStringList word, main;
    ReadLanguageSection(fileName, QStringLiteral("<word>"), word);
    ReadLanguageSection(fileName, QStringLiteral("<main>"), main);
    // Both sections are read before anything is changed. If either is empty, all captions stay as
    // they were, so the dialog does not end up in two languages.
    if (word.isEmpty() || main.isEmpty())
        return;
    // The place in this list is the line number within "<word>", from 0 for newCaption to 18 for
    // msg2. An entry put in the middle would shift the captions after it.
    const QList<std::function<void(const QString&)>> wordTargets = {
        [this](const QString& s) { newCaption = s; },
        [this](const QString& s) { editCaption = s; },
        [this](const QString& s) { copyCaption = s; },
        [this](const QString& s) { ledWord->EditLabel->setText(s); },
        [this](const QString& s) { ledTranskription->EditLabel->setText(s); },
        [this](const QString& s) { ledTranslated->EditLabel->setText(s); },
        [this](const QString& s) {
            chbIrregular->setText(s);
            // The box is not in a layout, so it must be resized by hand or a longer caption would
            // be cut.
            chbIrregular->adjustSize();
        },
        [this](const QString& s) { ledVerb2->EditLabel->setText(s); },
        [this](const QString& s) { ledVerb3->EditLabel->setText(s); },
        [this](const QString& s) { ledTranskription2->EditLabel->setText(s); },
        [this](const QString& s) { ledTranskription3->EditLabel->setText(s); },
        [this](const QString& s) { GroupBox4->setTitle(s); },
        [this](const QString& s) { GroupBox1->setTitle(s); },
        [this](const QString& s) { GroupBox3->setTitle(s); },
        [this](const QString& s) {
            // One line of the language file serves both None buttons.
            rbNone->setText(s);
            rblNone->setText(s);
        },
        [this](const QString& s) { ledNote->EditLabel->setText(s); },
        [this](const QString& s) { btCancel->setText(s); },
        [this](const QString& s) { msg1 = s; },
        [this](const QString& s) { msg2 = s; },
    };
    for (int i = 0; i < wordTargets.size(); ++i)
        setIf(word, i, wordTargets[i]);
    const QList<QCheckBox*> parts = {chbNoun,    chbVerb,    chbAdjective,   chbAdverb,
                                     chbNumeral, chbPronoun, chbPreposition, chbPVerb,
                                     chbPhrase,  chbOther};
    for (int i = 0; i < parts.size(); ++i)
        setIf(main, 66 + i, [&](const QString& s) { parts[i]->setText(s); });
}

void TfWord::SetCaption(bool isNew, bool isCopy) {
    // btOkClick reads this: for a new word the duplicate check runs in any case, for an edited one
    // only if the word was altered.
    newWord = isNew;
    // isCopy matters only together with isNew, as a copy is stored as a new word. Call this after
    // the language is set, since SetLanguage does not touch the title.
    setWindowTitle(!isNew ? editCaption : isCopy ? copyCaption : newCaption);
}

void TfWord::SetTops(bool t100, bool t200, bool t500, bool t1000, bool t2000, bool t3000,
                     bool t5000) {
    // Takes the whole state and puts it back with one choice replaced, so the mapping from choice
    // to button stays in State and SetState.
    TWordDialogState s = State();
    s.top = TopChoiceOf(t100, t200, t500, t1000, t2000, t3000, t5000);
    SetState(s);
}

void TfWord::SetLevels(bool a1, bool a2, bool b1, bool b2, bool c1, bool c2) {
    TWordDialogState s = State();
    s.level = LevelChoiceOf(a1, a2, b1, b2, c1, c2);
    SetState(s);
}

TWordDialogState TfWord::State() const {
    TWordDialogState s;
    s.word = ledWord->text();
    s.transkript = ledTranskription->text();
    s.verb2 = ledVerb2->text();
    s.verb3 = ledVerb3->text();
    s.transkript2 = ledTranskription2->text();
    s.transkript3 = ledTranskription3->text();
    s.translated = ledTranslated->text();
    s.note = ledNote->text();
    s.irregular = chbIrregular->isChecked();
    s.noun = chbNoun->isChecked();
    s.verb = chbVerb->isChecked();
    s.adjective = chbAdjective->isChecked();
    s.adverb = chbAdverb->isChecked();
    s.numeral = chbNumeral->isChecked();
    s.pronoun = chbPronoun->isChecked();
    s.preposition = chbPreposition->isChecked();
    s.pverb = chbPVerb->isChecked();
    s.phr = chbPhrase->isChecked();
    s.other = chbOther->isChecked();
    const QList<QRadioButton*> tops = {rbNone, rb5000, rb3000, rb2000, rb1000, rb500, rb200, rb100};
    // The index becomes the enum value, so the list must keep the order of TTopChoice: rb3000 at
    // index 2 gives TTopChoice(2). SetState has the same list and must change with it. The levels
    // work alike.
    for (int i = 0; i < tops.size(); ++i)
        if (tops[i]->isChecked())
            s.top = TTopChoice(i);
    const QList<QRadioButton*> levels = {rblNone, rblC2, rblC1, rblB2, rblB1, rblA2, rblA1};
    for (int i = 0; i < levels.size(); ++i)
        if (levels[i]->isChecked())
            s.level = TLevelChoice(i);
    return s;
}

void TfWord::SetState(const TWordDialogState& s) {
    // A text beyond the edit's limit still appears in full here; btOkClick is what holds it back
    // later.
    ledWord->setText(s.word);
    ledTranskription->setText(s.transkript);
    ledVerb2->setText(s.verb2);
    ledVerb3->setText(s.verb3);
    ledTranskription2->setText(s.transkript2);
    ledTranskription3->setText(s.transkript3);
    ledTranslated->setText(s.translated);
    ledNote->setText(s.note);
    // A change of this box also enables or disables the group of verb forms through its toggled
    // signal.
    chbIrregular->setChecked(s.irregular);
    chbNoun->setChecked(s.noun);
    chbVerb->setChecked(s.verb);
    chbAdjective->setChecked(s.adjective);
    chbAdverb->setChecked(s.adverb);
    chbNumeral->setChecked(s.numeral);
    chbPronoun->setChecked(s.pronoun);
    chbPreposition->setChecked(s.preposition);
    chbPVerb->setChecked(s.pverb);
    chbPhrase->setChecked(s.phr);
    chbOther->setChecked(s.other);
    const QList<QRadioButton*> tops = {rbNone, rb5000, rb3000, rb2000, rb1000, rb500, rb200, rb100};
    // Checking one button unchecks the others of its group, so there is no need to clear the
    // former choice.
    tops[int(s.top)]->setChecked(true);
    const QList<QRadioButton*> levels = {rblNone, rblC2, rblC1, rblB2, rblB1, rblA2, rblA1};
    levels[int(s.level)]->setChecked(true);
}

void TfWord::ClearForNewWord() {
    TWordDialogState s;
    // The chosen level is carried over into the emptied form; it must be read before SetState
    // overwrites the buttons.
    s.level = State().level;
    SetState(s);
}

void TfWord::btOkClick() {
    // Pasted line breaks would split the word in the exercise and export files.
    for (TLabeledEdit* e : findChildren<TLabeledEdit*>())
        if (const QString line = OneLineText(e->text()); line != e->text())
            e->setText(line);
    // A word of blanks alone would be stored as an empty word; it counts as no word.
    if (TrimControl(ledWord->text()).isEmpty())
        return;
    // The untrimmed texts count, in the order of the form.
    for (TLabeledEdit* e : {ledWord, ledTranskription, ledVerb2, ledVerb3, ledTranskription2,
                            ledTranskription3, ledTranslated, ledNote}) {
        // Counts what is in the edit, before WordFromDialog trims it, so blanks at the ends use up
        // the limit too. The first field that is too long gets the focus.
        if (CharacterCount(e->text()) > e->MaxLength()) {
            ShowMyMessage(this, SharedTexts.LengthMessage);
            e->setFocus();
            return;
        }
    }
    const QString word = TrimControl(ledWord->text());
    // An edited word whose spelling is unchanged skips the checks, because it would find itself in
    // the base and be refused as a duplicate.
    if (newWord || word != origWord) {
        // "House" beside "house" is most often a slip; the learner decides. A word
        // renamed only in its own case is no other word. A check that fails counts
        // as a duplicate.
        bool duplicate = dm_.isWordExist(word);
        QStringList variants;
        if (!duplicate)
            variants = dm_.CaseVariants(word, &duplicate);
        // This may come from either call: the exact word exists, or the search for case variants
        // reported failure through its out parameter.
        if (duplicate) {
            ShowMyMessage(this, msg1 + QStringLiteral(" \"") + word + QStringLiteral("\" ") + msg2);
            return;
        }
        // When "house" is renamed to "House", the search finds the old "house" itself. Taking it
        // out avoids a question about the very word being edited.
        variants.removeAll(origWord);
        if (!variants.isEmpty() &&
            !MyMessageDlg(this, SharedTexts.CaseVariantQuestion.arg(variants.first(), word)))
            return;
    }
    // The one place where the dialog accepts; each return above leaves it open with the texts as
    // they are.
    accept();
}

bool TfWord::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Enter with Ctrl is let through, as it is the shortcut of actOk.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            !(k->modifiers() & Qt::ControlModifier)) {
            focusNextChild();
            // Swallowed here, so that QDialog does not press its default button on the same key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------ flows

TResult RunNewWord(QWidget* owner, TDM& dm) {
    TWordDialogState s;
    {
        TfWord dlg(owner, dm);
        dlg.SetCaption(true, false);
        dlg.origWord.clear();
        dlg.ClearForNewWord();
        if (dlg.exec() != QDialog::Accepted)
            return cancelled(-1);
        // The state is copied out before the block ends. The dialog is then gone, its position
        // saved, before the store is written and a failure is shown over owner.
        s = dlg.State();
    }
    return store(owner, dm.AddNewWord(WordFromDialog(s)));
}

namespace {

// The learner's version of a word someone else deleted meanwhile: saved as a new word
// or dropped, as the learner chooses.
TResult offerAsNew(QWidget* owner, TDM& dm, const TeWord& mine, TeWord* stored, TEditEnd& end) {
    // No stored version is passed, since there is none left to compare with.
    TfEditConflict w(owner, mine, nullptr);
    // During shutdown no question is asked. The inner test also covers a shutdown that began while
    // the window was open, so the lost edit leaves a trace in the log.
    if (Terminating || w.exec() != TfEditConflict::kMine) {
        if (Terminating)
            qWarning("edit of \"%s\" not saved: the word was deleted", qPrintable(mine.word));
        end = TEditEnd::Discarded;
        return cancelled(mine.N);
    }
    TeWord added = mine;
    // The old number belonged to the deleted row, so the word goes in without one.
    added.N = -1;
    const TResult r = store(owner, dm.AddNewWord(added));
    end = r.Ok ? TEditEnd::SavedAsNew : TEditEnd::Failed;
    if (r.Ok && stored) {
        *stored = added;
        // The caller gets the number the store has just assigned, not the one it started from.
        stored->N = r.N;
    }
    return r;
}

} // namespace

TResult RunEditWord(QWidget* owner, TDM& dm, const TeWord& current, TeWord* stored,
                    TWordTexts texts, TEditEnd* endOut) {
    TEditEnd localEnd = TEditEnd::Failed;
    // Bound to the caller's variable or to a local one, so the code below can set it without
    // testing for null.
    TEditEnd& end = endOut ? *endOut : localEnd;
    // Failed stands from the start, so the error returns below need not set it.
    end = TEditEnd::Failed;
    // The dialog starts from the version stored now, read in the edit's own snapshot.
    const TWordLookup begun = dm.BeginWordEdit(current.N);
    if (!begun.Ok) {
        TResult r;
        r.N = current.N;
        r.eMessage = begun.eMessage;
        return store(owner, r);
    }
    if (!begun.Found) {
        end = TEditEnd::Gone;
        // The message is shown here and the result returned directly; passing it through store
        // could show the same text twice.
        ShowMyMessage(owner, EditConflictTexts().Gone.arg(current.word));
        TResult r;
        r.N = current.N;
        r.eMessage = EditConflictTexts().Gone.arg(current.word);
        return r;
    }
    TWordDialogState s;
    {
        TfWord dlg(owner, dm);
        dlg.SetCaption(false, false);
        // The stored spelling, not that of current, which may be out of date: btOkClick decides by
        // it whether the word was renamed.
        dlg.origWord = begun.Word.word;
        dlg.SetState(DialogStateOf(begun.Word));
        if (dlg.exec() != QDialog::Accepted) {
            // BeginWordEdit opened an edit that has to be ended on this path too; on acceptance
            // SaveWordEdit takes over.
            dm.CancelWordEdit();
            end = TEditEnd::Cancelled;
            return cancelled(current.N);
        }
        s = dlg.State();
    }
    // Number and themes come from the version read at the start of the edit, the rest from the
    // dialog.
    const TeWord mine = EditedWord(s, begun.Word, texts);
    const TWordEditOutcome saved = dm.SaveWordEdit(mine);
    if (saved.Result.Ok) {
        end = TEditEnd::Saved;
        if (stored)
            *stored = mine;
        TResult r = saved.Result;
        r.wasCancel = false;
        return r;
    }
    // A failure without conflict is an ordinary error: it is shown, and end stays Failed.
    if (!saved.Conflict)
        return store(owner, saved.Result);
    if (saved.Deleted)
        return offerAsNew(owner, dm, mine, stored, end);

    TfEditConflict w(owner, mine, &saved.Stored);
    // Anything but an express choice of the learner's own version leaves the stored word alone,
    // closing the window and a shutdown included.
    if (Terminating || w.exec() != TfEditConflict::kMine) {
        if (Terminating)
            qWarning("edit of \"%s\" not saved: someone else changed the word",
                     qPrintable(mine.word));
        end = TEditEnd::TookTheirs;
        if (stored)
            *stored = saved.Stored;
        // Nothing was written, yet this counts as success: stored now holds the other user's
        // version, and end tells the caller what happened.
        TResult r;
        r.Ok = true;
        r.N = current.N;
        return r;
    }
    // The learner's texts and marks over the stored word: the collections and the
    // learned mark, which the editor does not show, stay as the other user left them.
    const TeWord kept = EditedWord(s, saved.Stored, texts);
    TResult r = dm.EditWord(kept);
    r.wasCancel = false;
    if (!r.Ok)
        return store(owner, r);
    // A deletion between the conflict and this write updates nothing.
    const TWordLookup after = dm.ReadWordByN(kept.N);
    // Only a read that succeeded and found no row counts as a deletion. If the read itself fails,
    // the write above is still taken as done.
    if (after.Ok && !after.Found)
        return offerAsNew(owner, dm, kept, stored, end);
    end = TEditEnd::KeptMine;
    if (stored)
        *stored = kept;
    ShowMyMessage(owner, EditConflictTexts().KeptMine.arg(kept.word));
    return r;
}

TResult RunCopyWord(QWidget* owner, TDM& dm, const TeWord& current) {
    TWordDialogState s;
    {
        TfWord dlg(owner, dm);
        // A copy counts as new, so the duplicate check runs even when nothing was altered: copying
        // "house" and pressing OK at once is refused until the word is changed.
        dlg.SetCaption(true, true);
        dlg.origWord.clear();
        // The state carries neither number nor themes nor the hidden mark, so the copy starts
        // without them.
        dlg.SetState(DialogStateOf(current));
        if (dlg.exec() != QDialog::Accepted)
            return cancelled(-1);
        s = dlg.State();
    }
    return store(owner, dm.AddNewWord(WordFromDialog(s)));
}

QString StoredWordMismatch(TDM& dm, int32_t n, const QString& word, TeWord* stored) {
    // Checks that row n still holds the expected word. An empty result means it does; otherwise
    // the text tells of a failed read, a missing row or a different word.
    const TWordLookup found = dm.ReadWordByN(n);
    if (!found.Ok)
        return found.eMessage;
    if (!found.Found)
        // One pass: the word may hold "%1".
        return SharedTexts.StoredWordMissing.arg(QString::number(n), word);
    // An exact comparison: "House" in the row does not match an expected "house".
    if (found.Word.word != word)
        return SharedTexts.StoredWordDiffers.arg(QString::number(n), found.Word.word, word);
    // Filled on a match only, so after a reported problem the caller's variable is as it was.
    if (stored)
        *stored = found.Word;
    return QString();
}

std::optional<TeWord> StoredWordOf(QWidget* owner, TDM& dm, int32_t n, const QString& word) {
    TeWord stored;
    const QString problem = StoredWordMismatch(dm, n, word, &stored);
    if (problem.isEmpty())
        return stored;
    // The problem has been shown by the time the empty result is returned, so the caller can
    // simply stop.
    ShowMyMessage(owner, problem);
    return std::nullopt;
}
