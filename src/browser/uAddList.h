// The window "Добавить список слов...": a list the learner pastes or types, filled
// from the dictionary and the base into a grid, checked and added in one transaction.
// The base is not written until "Добавить".
#pragma once

#include "store/uTypes.h"
#include "uPageFrame.h"
#include "uWordListInput.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDialog>
#include <QHash>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class TDictionary;

// What the window needs of the main window besides the frame.
class TAddListHost : public virtual TPageFrame {
public:
    virtual bool EnsureConnected() = 0;
    // Appends the words to the exercise set, each once; how many it took.
    virtual int AddToExerciseSet(const QList<TSetWords>& words) = 0;
};

enum class TAddStatus { Pending, New, Stored, Form, Unknown };

// One row of the grid: what would be added, and what the dictionary and base say.
struct TAddRow {
    bool ticked = false;
    TeWord word;
    TAddStatus status = TAddStatus::Pending;
    QString base;  // a form's base word
    QString given; // the translation the list gave
    int line = 0;
    QDateTime lookedUp;          // from an e-reader's file: when the word was looked up
    bool importedBefore = false; // that look-up came in with an earlier import
};

class TAddListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tick, Word, Transcription, Translation, Verb2, Verb3, Status, Note, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Reset(QList<TAddRow> rows);
    const QList<TAddRow>& Rows() const { return rows_; }
    TAddRow& Row(int i) { return rows_[i]; }
    void RowsChanged(int first, int last);
    void RetranslateHeader();

signals:
    // The learner changed a row's word: it is to be looked up again.
    void WordEdited(int row);

private:
    QList<TAddRow> rows_;
};

class TfAddList : public QDialog {
    Q_OBJECT
public:
    // dictionary may be null or not open: every row is then "not in the dictionary".
    // dictionaryError says why it is not open.
    TfAddList(TAddListHost* host, const TDictionary* dictionary, QString dictionaryError,
              QWidget* parent = nullptr);
    ~TfAddList() override;

    // Rows looked up in the first turn of the event loop while filling, and how long
    // a turn may take: later turns take as many rows as fit, so the grid fills fast and
    // the window still answers.
    int SliceRows = 200;
    int SliceMs = 15;

    // Parses the text box and starts filling the grid.
    void Fill();
    // Reads an e-reader's look-up file (the window stays responsive, Stop ends it) and
    // fills the grid with its words, the sentence each was met in going to the note. A
    // look-up an earlier add took in is shown so and unticked. False with the reason
    // shown when the file cannot be read; the grid then stays as it was.
    bool FillFromReaderFile(const QString& path);
    void StopFill();
    bool Filling() const;
    // Adds the ticked rows; false when nothing was written.
    bool AddTicked();
    // Replaces a form row's word by its base word and looks it up again.
    void TakeBase(int row);
    void ApplyTexts();
    void UpdateEnabled();

    QPlainTextEdit* Input;
    QTableView* Grid;
    TAddListModel* Model;
    QPushButton *FillButton, *ReaderButton, *StopButton, *TakeBaseButton, *AddButton, *CloseButton;
    QCheckBox *Theme[3], *ToSet;
    QLabel *Prompt, *Progress, *Notes, *Result, *CollectionLabel;

protected:
    // A closed window stops filling; it keeps its list for the next opening.
    void hideEvent(QHideEvent* event) override;

private:
    void fillSlice();
    void startFill(QList<TAddRow> rows, QStringList notes);
    void markReaderImported();
    void classify(int row, const QHash<QString, TeWord>& stored);
    void lookUpRows(int first, int last);
    void showCounts();

    TAddListHost* host_;
    const TDictionary* dict_;
    QString dictError_;
    TParsedList parsed_;
    QTimer* slicer_;
    int next_ = 0;        // the first row not looked up yet
    int rowsPerTurn_ = 0; // rows the next turn looks up
    bool reading_ = false;
    // Shared with the reading thread, which may outlive a window closed under it.
    std::shared_ptr<std::atomic<bool>> stopReading_;
    QString readerKey_; // the reader the grid's rows came from, "" for a typed list
    QString storeError_;
};

void InstallAddList(TAddListHost* host);
