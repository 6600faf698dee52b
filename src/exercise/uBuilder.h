// The exercise builder: the statement that picks the words a new exercise may take,
// the random choice among them, the command that fills the set, and the page
// "Настройки набора слов" whose controls hold the builder's state.
#pragma once

#include "browser/uQueryParts.h"
#include "schedule/uScheduleSettings.h"
#include "store/uTypes.h"
#include "uSettingsFile.h"

#include <QList>

#include <QWidget>
#include <functional>

class QAction;
class QRandomGenerator;
class QSpinBox;
class TDM;

// The select statement on `words` for a builder state (the fields F .. K of the
// settings, with their encodings). Built from fixed fragments only; no ordering.
// A radio value outside its group counts as the group's design choice, an item
// index outside its list as no selection.
QString BuildWordSetQuery(const TMainSettings& s);
// The same with the schedule's filters joined to it.
QString BuildWordSetQuery(const TMainSettings& s, const TScheduleConditions& schedule);

// The builder's schedule filters as conditions at `now`: due before the end of the
// learner's day DueDays - 1 days after today (days start at dayStartHour local time,
// offsetOf as for fsrs::LearnerDay), chance of recall below the percent on the
// scheduler's forgetting curve. Filters that are off give no condition.
TScheduleConditions ScheduleConditionsOf(const fsrs::TBuilderFilter& f, int64_t now,
                                         int dayStartHour,
                                         const std::function<int(int64_t)>& offsetOf);

// A row of the exercise set as the choice sees it.
struct TSetRowKey {
    int32_t N = -1;
    bool learned = false;
};

// The candidates that go into the set, in candidate order. With more candidates
// than `need`, entries are removed at uniformly drawn indices until `need` remain,
// then those equal to an unlearned set row are dropped (they still took part in the
// draw). Otherwise every candidate whose N is not in the set yet, learned or not.
QList<TSetWords> ChooseWordsToAdd(QList<TSetWords> candidates, const QList<TSetRowKey>& set,
                                  int need, QRandomGenerator& random);

// What one run of the add command did.
struct TBuildOutcome {
    bool Ran = false;   // it ran to its end without a failure
    int Need = 0;       // unlearned words the set lacked (0: the target was met)
    int Qualifying = 0; // words the statement selected
    int Added = 0;      // rows appended to the set
    int Target = 0;     // unlearned words the set was to hold
    int Unlearned = 0;  // unlearned words it held before
};

// What the add command tells the learner it did.
QString BuildOutcomeText(const TBuildOutcome& outcome);

// The add command on the store's set table: makes the set hold `state.NWords`
// unlearned words if enough qualify (see ChooseWordsToAdd). Failures are shown in
// the information window owned by messageOwner and returned; reaching the target
// already is no failure. random null: a generator seeded from the clock.
// schedule: the schedule's conditions the words must meet as well.
TResult AddWordsToSet(TDM& dm, const TMainSettings& state, QWidget* messageOwner,
                      QRandomGenerator* random = nullptr, TBuildOutcome* outcome = nullptr,
                      const TScheduleConditions& schedule = {});

// The page "Настройки набора слов". The main window applies the interface language
// to its controls by object name.
class TBuilderPage : public QWidget {
    Q_OBJECT
public:
    // btStart triggers startAction and follows its enabled state.
    explicit TBuilderPage(QAction* startAction, QWidget* parent = nullptr);

    // Sets the controls from the builder fields of s. The spin edit keeps the number
    // within its range; a radio value outside its group selects the design choice;
    // an item index outside a list leaves the list without a selection.
    void LoadState(const TMainSettings& s);
    // Writes the controls' state into the builder fields of s; other fields stay.
    void SaveState(TMainSettings& s) const;
    // The schedule's filters: set from f (numbers kept within their ranges), read back.
    void LoadFilter(const fsrs::TBuilderFilter& f);
    fsrs::TBuilderFilter Filter() const;
    // The schedule filters' texts for the interface language in force.
    void ApplyScheduleTexts();

    // Number of words.
    QLabel *Label1, *Label2;
    QSpinBox* SpinEdit1;
    // Learned state.
    QRadioButton *rbBoth, *rbUnHidden, *rbHidden;
    QLabel* Label10;
    // Translation and transcription.
    QLabel *Label4, *Label5;
    QComboBox *cbxTranslated, *cbxTranskript;
    QRadioButton *rbAndTr, *rbOrTr;
    // List.
    QLabel* Label8;
    QRadioButton *rbByTop, *rbByCEFR, *rbByTheme, *rbByAllWords;
    QComboBox *cbxTop, *cbxCEFR, *cbxTheme;
    // Part of speech.
    QLabel* Label9;
    QRadioButton *rbByPart, *rbByIrregular, *rbByAllParts;
    QCheckBox *chbNoun, *chbVerb, *chbAdjective, *chbAdverb, *chbNumeral, *chbPronoun,
        *chbPreposition, *chbPVerb, *chbPhrase, *chbOther;
    // The schedule: due within days, forgetting below a percent.
    QCheckBox *chbDueWithin, *chbForgetting;
    QSpinBox *seDueDays, *seForgetting;
    // Start.
    QPushButton* btStart;
    QCheckBox* CheckBox1;

    // Radio groups; button ids are the settings' encodings.
    QButtonGroup *LearnedGroup, *JoinerGroup, *ListGroup, *PartGroup;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* partBox(int i) const;
};
