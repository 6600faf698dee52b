// The query constructor of the word list: the select statement a constructor state
// describes, and the page whose controls hold that state.
#pragma once

#include "browser/uQueryParts.h"
#include "uSettingsFile.h"

#include <QWidget>

class QAction;

// The select statement on `words` for a constructor state (the fields A .. E of the
// settings, with their encodings). Built from fixed fragments only. A radio value
// outside its group counts as the group's design choice, an item index outside its
// list as no selection.
QString BuildSelectText(const TMainSettings& s);

// The page "Конструктор запросов". The main window applies the interface language
// to its controls by object name.
class TConstructorPage : public QWidget {
    Q_OBJECT
public:
    // btApply triggers applyAction and follows its enabled state.
    explicit TConstructorPage(QAction* applyAction, QWidget* parent = nullptr);

    // Sets the controls from the constructor fields of s. A radio value outside its
    // group selects the design choice; an item index outside a list leaves the list
    // without a selection.
    void LoadState(const TMainSettings& s);
    // Writes the controls' state into the constructor fields of s; other fields stay.
    void SaveState(TMainSettings& s) const;
    // BuildSelectText of the controls' current state.
    QString SelectText() const;

    // Learned state.
    QLabel* Label3;
    QRadioButton *rbBothS, *rbUnHiddenS, *rbHiddenS;
    QLabel* Label6;
    // Translation and transcription.
    QLabel *Label14, *Label15, *Label16;
    QComboBox *cbxTranslatedS, *cbxTranskriptS;
    QRadioButton *rbAndTrS, *rbOrTrS;
    QLabel* Label11;
    // List.
    QRadioButton *rbByTopS, *rbByCEFRS, *rbByThemeS, *rbByAllWordsS;
    QComboBox *cbxTopS, *cbxCEFRS, *cbxThemeS;
    QLabel* Label20;
    QLabel* Label12;
    // Part of speech.
    QRadioButton *rbByPartS, *rbByIrregularS, *rbByAllPartsS;
    QRadioButton *rbIfNotDefined, *rbIfDefined;
    QCheckBox *chbNounS, *chbVerbS, *chbAdjectiveS, *chbAdverbS, *chbNumeralS, *chbPronounS,
        *chbPrepositionS, *chbPVerbS, *chbPhraseSS, *chbOtherS;
    // Buttons.
    QPushButton *btApply, *btShowText;

    // Radio groups; button ids are the settings' encodings.
    QButtonGroup *LearnedGroup, *JoinerGroup, *ListGroup, *PartGroup, *DefinedGroup;

signals:
    // "Показать текст запроса" was pressed; Label20 is already updated.
    void ShowTextRequested(const QString& selectText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btShowTextClick();
    QCheckBox* partBox(int i) const;
};
