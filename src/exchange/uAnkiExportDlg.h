// The export to Anki: its two commands (a deck, Anki's text file) and their window,
// which asks what to export and how, then runs the export with a progress bar and a
// stop button of its own.
#pragma once

#include "uAnkiBase.h"
#include "uExchangeCommands.h"
#include "uJobHost.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

void InstallAnkiExport(TExchangeHost* host);

// The exercise set's word numbers in its order (main thread: the set is a window's table).
QList<int32_t> ExerciseSetNumbers(TDM& dm);

class TfAnkiExport : public QDialog, public TDialogJobHost {
    Q_OBJECT
public:
    enum TKind { Deck, Text };
    // setNumbers: the exercise set's words. main: the main window's side of the job.
    TfAnkiExport(TJobHost* main, TKind kind, QList<int32_t> setNumbers, QWidget* parent);
    ~TfAnkiExport() override;

    // What the window's choices make of the export into `fileName`.
    anki::TExportScope Scope() const;
    TKind Kind() const { return kind_; }
    // Starts the export into the file (the file dialog's answer); the window closes
    // when it has ended.
    void StartExport(const QString& fileName);
    // The word count each choice shows: the set, collections 1..3, the whole base
    // (-1 when the base could not be read).
    int Count(int choice) const { return counts_[size_t(choice)]; }
    int RunningJobs() const { return runningJobs_; }

    // The job host: the progress bar, the lock and the stop button are the window's;
    // the rest goes to the main window.
    QWidget* HostWindow() override { return this; }
    void AddLogLine(const QString& line) override { main_->AddLogLine(line); }
    void ShowLog() override { main_->ShowLog(); }
    void ShowMyDoneMessage() override {}
    bool StopPressed() override { return stop_; }
    void ResetStop() override { stop_ = false; }
    void LockControls() override;
    void UnlockControls() override;

    std::array<QRadioButton*, 5> rbScope; // the set, collections 1..3, the whole base
    QLineEdit* edDeck;
    QCheckBox *cbReverse, *cbSound;
    QLabel *lbSummary, *lbVoice;
    QProgressBar* PrBar;
    QPushButton *btExport, *btStop, *btClose;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    anki::TExportScope scopeOf(int choice) const;
    int choice() const; // the checked choice, -1 when none is
    void chooseFile();
    void updateSummary();
    void updateEnabled();
    const anki::TNotesRead* notesOf(int choice); // read once a choice

    TKind kind_;
    QList<int32_t> set_;
    std::array<int, 5> counts_{};
    std::array<std::optional<anki::TNotesRead>, 5> notes_;
    QString readError_;
    bool hasVoices_ = false;
    bool stop_ = false;
    bool locked_ = false;
    int runningJobs_ = 0;
};
