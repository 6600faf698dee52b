// The window shown when saving an edited word found that someone else had changed or
// deleted it meanwhile: the learner chooses which version stays, so that neither is
// lost without a word.
#pragma once

#include "store/uTypes.h"

#include <QDialog>

class QLabel;
class QPushButton;

// One row of the comparison: a text field of the word.
struct TConflictRow {
    QString name;
    QString stored, mine;
    bool differs = false;
};
// The text fields the dialog edits, stored and mine side by side (stored empty when
// the word is gone), in the order of the word editor.
QList<TConflictRow> ConflictRows(const TeWord* stored, const TeWord& mine);

class TfEditConflict : public QDialog {
    Q_OBJECT
public:
    // The exec() results: the learner's version, or the stored one (when deleted: save
    // as a new word, or discard).
    static constexpr int kMine = 1, kTheirs = 2;
    // stored is null when the word was deleted.
    TfEditConflict(QWidget* owner, const TeWord& mine, const TeWord* stored);
    QLabel* Label1;
    QPushButton* btMine; // "Оставить моё" / "Сохранить как новое слово"
    QPushButton* btTheirs; // "Взять сохранённое" / "Отменить"
    // The comparison's value labels; those of a field that differs have the property
    // "differs" true.
    QList<QLabel*> ValueLabels() const;

public slots:
    // Escape and the close button choose nothing: one of the two must be chosen.
    void reject() override {}
};
