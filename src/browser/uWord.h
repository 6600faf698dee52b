// The word editor: one modal dialog for adding, changing and copying a word, and
// the three flows of the main window that run it and store the result.
#pragma once

#include "store/uFunctions.h"
#include "store/uTypes.h"
#include "uDictionary.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDM;

// The radio buttons of the "Топ" group, left to right.
enum class TTopChoice { None, T5000, T3000, T2000, T1000, T500, T200, T100 };
// The radio buttons of the level group, left to right.
enum class TLevelChoice { None, C2, C1, B2, B1, A2, A1 };

// What the dialog's controls hold.
struct TWordDialogState {
    QString word, transkript, verb2, verb3, transkript2, transkript3, translated, note;
    bool irregular = false;
    bool noun = false, verb = false, adjective = false, adverb = false, numeral = false,
         pronoun = false, preposition = false, pverb = false, phr = false, other = false;
    TTopChoice top = TTopChoice::None;
    TLevelChoice level = TLevelChoice::None; // the dialog's initial choice

    bool operator==(const TWordDialogState&) const = default;
};

// Whether the texts of the record are trimmed of blanks and control characters at
// both ends (the note never is) or taken exactly as entered.
enum class TWordTexts { Trimmed, AsEntered };

// The smallest list wins: the first true flag in the order 100, 200, ... 5000.
TTopChoice TopChoiceOf(bool t100, bool t200, bool t500, bool t1000, bool t2000, bool t3000,
                       bool t5000);
// The lowest level wins: the first true flag in the order A1, A2, ... C2.
TLevelChoice LevelChoiceOf(bool a1, bool a2, bool b1, bool b2, bool c1, bool c2);

// The controls' state for a stored word (texts as stored, smallest list, lowest level).
TWordDialogState DialogStateOf(const TeWord& w);
// The record of a new word or a copy: N = -1, in no collection, not learned; list and
// level flags cumulative from the chosen radio buttons.
TeWord WordFromDialog(const TWordDialogState& s, TWordTexts texts = TWordTexts::Trimmed);
// The record of a changed word: the current word's N and collections kept.
TeWord EditedWord(const TWordDialogState& s, const TeWord& current,
                  TWordTexts texts = TWordTexts::Trimmed);

// What a fill from the dictionary put into the dialog.
enum class TFilledPart { Transcription, Translation, Forms, PartsOfSpeech, Top, Level };

// Puts a dictionary entry into the empty fields of the dialog's state: transcription,
// translation, the verb forms with their transcriptions (ticking "irregular" when it
// fills them), the parts of speech when none is ticked, the frequency list and the
// level when none is chosen. What the learner typed or chose stays. Gives what it filled.
QList<TFilledPart> FillFromDictionary(TWordDialogState& s, const TDictEntry& e);
// The translation with a sense added after it ("a, b" + "c" -> "a, b, c"); as it was
// when the sense is already there.
QString WithSense(const QString& translation, const QString& sense);

// An edit with its caption label above it. The length limit stops typing and pasting
// beyond it but, unlike QLineEdit::setMaxLength, never cuts a text set from code, so
// an over-long stored text reaches the dialog's length check whole. A refused paste
// or drop shows the length message.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    TLabeledEdit(QWidget* parent, const QString& name, const QString& caption, int maxLength);
    // Places the edit; the label goes 3 pixels above it.
    void SetBounds(int left, int top, int width);
    // In characters, as the base counts them.
    int MaxLength() const { return maxLength_; }
    QLabel* EditLabel;

protected:
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // Runs a paste of the user's; one the limit refuses shows the length message.
    void insert(const std::function<void()>& paste);
    int maxLength_;
    bool inserting_ = false; // within a paste or drop of the user's
    bool refused_ = false;   // the limit refused it
};

class TfWord : public QDialog {
    Q_OBJECT
public:
    // The duplicate check asks dm.
    TfWord(QWidget* owner, TDM& dm);
    ~TfWord() override; // writes the position to section "Word"

    // isNew false: changing; otherwise adding, copying when isCopy.
    void SetCaption(bool isNew, bool isCopy);
    void SetTops(bool t100, bool t200, bool t500, bool t1000, bool t2000, bool t3000, bool t5000);
    void SetLevels(bool a1, bool a2, bool b1, bool b2, bool c1, bool c2);
    // Applies sections "<word>" and "<main>" of the given language file, only when
    // both have lines.
    void SetLanguage(const QString& fileName);

    TWordDialogState State() const;
    void SetState(const TWordDialogState& s);
    // Empty edits, no box checked, "Нет" in "Топ"; the level group is left as it is.
    void ClearForNewWord();

    // Runs the OK checks and closes with the OK result when they pass.
    void btOkClick();
    // Fills the empty fields from the program's dictionary; a form offers its base word.
    void btFromDictionaryClick();

    QString newCaption, editCaption, copyCaption;
    bool newWord = true;
    QString msg1, msg2;
    QString origWord;

    TLabeledEdit* ledWord;
    TLabeledEdit* ledTranskription;
    QCheckBox* chbIrregular;
    QGroupBox* GroupBox2;
    TLabeledEdit* ledVerb2;
    TLabeledEdit* ledVerb3;
    TLabeledEdit* ledTranskription2;
    TLabeledEdit* ledTranskription3;
    TLabeledEdit* ledTranslated;
    QGroupBox* GroupBox4;
    QCheckBox *chbNoun, *chbVerb, *chbAdjective, *chbAdverb, *chbNumeral, *chbPronoun,
        *chbPreposition, *chbPVerb, *chbPhrase, *chbOther;
    QGroupBox* GroupBox1;
    QRadioButton *rbNone, *rb5000, *rb3000, *rb2000, *rb1000, *rb500, *rb200, *rb100;
    QGroupBox* GroupBox3;
    QRadioButton *rblNone, *rblC2, *rblC1, *rblB2, *rblB1, *rblA2, *rblA1;
    TLabeledEdit* ledNote;
    QPushButton* btOk;
    QPushButton* btCancel;
    QToolButton* btFromDictionary; // its menu: the other senses of the word
    QLabel* lbDictionary;          // what the fill did
    QAction* actOk;                // Ctrl+Enter

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadPosition();
    void FillSensesMenu();
    void SetDictionaryLine(const QString& text);
    void UpdateDictionaryButton();
    void SavePosition();

    TDM& dm_;
};

// How an edit through RunEditWord ended.
enum class TEditEnd {
    Cancelled,  // the dialog was cancelled; nothing written
    Saved,      // the learner's version stored
    KeptMine,   // someone else had changed the word; the learner's version stored over it
    TookTheirs, // ... and the learner took the stored version; nothing written
    Gone,       // the word was deleted by someone else before the dialog opened
    SavedAsNew, // ... or while it was open, and the learner's version is a new word now
    Discarded,  // ... or while it was open, and the learner's version was dropped
    Failed,     // the store failed (its message was shown)
};

// The main window's commands. Each shows the dialog modally over owner, stores the
// word when the user confirms and shows a store failure's message itself. A cancelled
// dialog gives Ok true and wasCancel true; otherwise the result is the store's, with
// the word's number in N (the new number after adding), for reloading the list.
TResult RunNewWord(QWidget* owner, TDM& dm); // actNew
// The edit starts from the word as stored now under current.N and saves against
// others' changes meanwhile: a change by someone else shows both versions to choose
// from; a deletion offers to save the learner's version as a new word. stored
// receives the version the base holds afterwards (the learner's, or the other user's
// when taken); the result is Ok and not cancelled whenever the list should show it
// (N the new number after SavedAsNew). end tells which way it went.
TResult RunEditWord(QWidget* owner, TDM& dm, const TeWord& current, // actEdit
                    TeWord* stored = nullptr,
                    TWordTexts texts = TWordTexts::Trimmed, // as entered: the exercise's
                    TEditEnd* end = nullptr);
TResult RunCopyWord(QWidget* owner, TDM& dm, const TeWord& current); // actCopy

// A list or exercise row names a word by its number n and shows its text word. A
// command that writes by n first reads the stored word: it is given only when it
// is stored under n with exactly that text. Otherwise (another word, none, or a
// failed read) the reason is shown in the information window over owner, and the
// command must change nothing.
std::optional<TeWord> StoredWordOf(QWidget* owner, TDM& dm, int32_t n, const QString& word);
// The same check without a window (any thread): the reason, empty when the base holds
// word under n; stored then receives the stored word.
QString StoredWordMismatch(TDM& dm, int32_t n, const QString& word, TeWord* stored = nullptr);
