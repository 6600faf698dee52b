// The statistics page's vocabulary section: the share of spoken English the learner's
// words cover, and the unknown words that would raise it most, each with a button that
// puts it into the exercise.
#pragma once

#include "uCoverage.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTableWidget;
class TDM;

class TCoverageView : public QWidget {
    Q_OBJECT
public:
    explicit TCoverageView(QWidget* parent = nullptr);

    // Reads the known words and shows the share; false when the base or the dictionary
    // cannot be read, and the section says why.
    bool Refresh(TDM& dm, const TDictionary& dict);
    // Puts the texts of the interface language in force over the shown section.
    void ApplyTexts();

    QLabel *Title, *Share, *Explanation, *GainsTitle;
    QTableWidget* Gains; // word, translation, what it adds, the add button

    // Puts a word into the base (filled from the dictionary) when it is missing and into
    // the exercise; gives the text that says what it did.
    std::function<QString(const TDictEntry&)> OnAdd;

private:
    void fill();

    TCoverage coverage_;
    const TDictionary* dict_ = nullptr;
    QString error_; // set when the last read failed
};
