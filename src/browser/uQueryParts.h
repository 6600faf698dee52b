// What the query constructor of the word list and the exercise builder have in
// common: the select statement on `words` made of fixed fragments, and the small
// parts their pages are built from.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QEvent;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// The conditions of a statement. Radio choices are already resolved (see ChoiceOf);
// an item index outside its list stands for no selection.
struct TQueryState {
    int learned = 0;        // 0 all words, 1 unlearned, 2 learned
    int translation = -1;   // 0 translated, 1 untranslated
    int transcription = -1; // 0 with transcription, 1 without
    int joiner = 0;         // between translation and transcription: 0 "and", 1 "or"
    int list = 3;           // 0 top list, 1 CEFR level, 2 collection, 3 all words
    int top = -1;           // one past the last list: in no top list
    int cefr = -1;          // one past the last level: of no level
    int collection = -1;
    int part = 2;               // 0 by the parts below, 1 irregular verbs, 2 any
    bool undefinedPart = false; // with part 0: the words that have no part at all
    // Noun, verb, adjective, adverb, numeral, pronoun, preposition, phrasal verb,
    // phrase, other: the order their conditions are joined in.
    std::array<bool, 10> parts{};
};

// The builder has always spelt the column of the part "other" with a capital.
enum class TOtherSpelling { Lower, Capital };

// "select * from words" with the where clause of q; fixed fragments only.
QString BuildWordsSelect(const TQueryState& q, TOtherSpelling other);

// The schedule's conditions on a word, on the current learner's schedule row (a word
// without one, or with one in state New, meets neither). Numbers only; each is
// checked before it is written into the statement.
struct TScheduleConditions {
    // Due before this time (ms since the epoch, UTC): a word due exactly at it is left out.
    std::optional<int64_t> DueBefore;
    // The chance of recall at Now below this percent (1 .. 100), on the forgetting
    // curve R = (1 + Factor * t / S) ^ Decay rounded to 8 places, as the scheduler
    // computes it: a word exactly at the threshold is left out.
    std::optional<int> ForgettingBelow;
    int64_t Now = 0;
    double Factor = 0, Decay = 0;
};
// The conditions joined with "and", empty for none. A number out of its range (times
// within the years 1970 .. 9999, the percent, the curve's constants finite with
// Factor > 0 and Decay < 0) gives a condition no word meets.
QString ScheduleFragment(const TScheduleConditions& c);
// BuildWordsSelect with the schedule's conditions joined to its where clause.
QString BuildWordsSelect(const TQueryState& q, TOtherSpelling other,
                         const TScheduleConditions& schedule);

// The group's value, or its design choice when the group has no such value.
int ChoiceOf(int value, int count, int design);

// Building blocks of the two pages.
namespace QueryParts {

// Inner margins of the clause frames.
constexpr int kClauseSide = 10;
constexpr int kClauseTop = 6;

// A frame around one clause of the sentence; its title stays empty because the
// language file has no text for it.
QGroupBox* Clause(QWidget* parent, const char* name);
QRadioButton* Radio(QWidget* parent, const char* name, const char* text, QButtonGroup* group,
                    int id);
QLabel* Label(QWidget* parent, const char* name, const char* text);
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items,
                 int initial);
// The top lists with "Нет" last, and the CEFR levels with "unknown" last (B2 chosen).
QComboBox* TopCombo(QWidget* parent, const char* name, int initial);
QComboBox* CEFRCombo(QWidget* parent, const char* name);
// A push button wide enough for its text and never narrower than 120 px.
QPushButton* Button(QWidget* parent, const char* name, const char* text);

// The learned-state clause: "всех слов", "невыученных", "выученных" in a row, ids 0 .. 2.
struct TLearnedClause {
    QGroupBox* box;
    QRadioButton *all, *unlearned, *learned;
};
TLearnedClause LearnedClause(QWidget* parent, QButtonGroup* group, const char* box, const char* all,
                             const char* unlearned, const char* learned);

// The translation and transcription clause: two lists with the "И"/"ИЛИ" joiner
// (ids 0, 1; "И" checked) between them.
struct TStateNames {
    const char *box, *translationLabel, *translation, *andButton, *orButton, *transcriptionLabel,
        *transcription;
};
struct TStateClause {
    QGroupBox* box;
    QGridLayout* grid;
    QLabel* translationLabel;
    QComboBox* translation;
    QRadioButton *andButton, *orButton;
    QLabel* transcriptionLabel;
    QComboBox* transcription;
};
TStateClause StateClause(QWidget* parent, QButtonGroup* joiner, const TStateNames& names,
                         int initialItem);

// Part-of-speech box `i` (in TQueryState::parts order) with its caption.
QCheckBox* PartBox(QWidget* parent, int i, const char* name);
// The boxes in five columns, indented like a sub-clause.
QGridLayout* PartBoxGrid(const std::array<QCheckBox*, 10>& boxes);

// The page's grid, after setting the clause frames' inner margins.
QGridLayout* SentenceGrid(QWidget* page, std::initializer_list<QGroupBox*> clauses);

// Checks the button of `value`, or the design choice when the group has no such value.
void SelectIn(QButtonGroup* group, int value, int design);
// The settings' encoding of a group: the checked id, the last one when none is checked.
int EncodingOf(const QButtonGroup* group, int last);
// An item index outside the list leaves the list without a selection.
void SelectItem(QComboBox* c, int index);

// Enter moves on instead of acting: `page` filters every control, and the controls
// take the focus in this order.
void ChainControls(QWidget* page, const QList<QWidget*>& controls);
// The page's filter: true when `event` is an Enter it has taken; on the key press it
// calls moveOn.
bool TakeEnter(QEvent* event, const std::function<void()>& moveOn);

} // namespace QueryParts
