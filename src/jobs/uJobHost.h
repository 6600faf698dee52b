// What a background job needs of the window that owns it: the program's job flag,
// the exercise file, the word list, a status text, a progress display, a log line,
// the done message, and (for a dialog) its lock and stop button. The main window
// implements it over its status bar; a dialog that owns jobs implements it over its
// own progress bar and hands the rest on to the main window.
#pragma once

#include <QString>

class QProgressBar;
class QWidget;

class TJobHost {
public:
    virtual ~TJobHost() = default;

    // The window messages and file dialogs belong to.
    virtual QWidget* HostWindow() = 0;

    // The program's flag: true while an import-type job runs.
    virtual void ImportProcessOn() = 0;
    virtual void ImportProcessOff() = 0;
    // Writes the exercise to its file / reads it back from there.
    virtual void DoWriteWordSet() = 0;
    virtual void ReloadLastSet() = 0;
    // Re-reads the word list.
    virtual void RefreshList() = 0;
    // The text of the main window's first status panel.
    virtual void SetStatusText(const QString& text) = 0;

    // The owner's progress display: shown at 0 of 100, then its maximum and position.
    virtual void ProgressShow() = 0;
    virtual void ProgressMax(int max) = 0;
    virtual void ProgressPos(int pos) = 0;
    virtual void ProgressHide() = 0; // position 0, then hidden or removed

    // One line in the log window; ShowLog brings the window up without taking the
    // focus from the owner.
    virtual void AddLogLine(const QString& line) = 0;
    virtual void ShowLog() {}
    // The "done" window over the owner.
    virtual void ShowMyDoneMessage() = 0;

    // A dialog's stop button and lock; the main window has neither.
    virtual bool StopPressed() { return false; }
    virtual void ResetStop() {}
    virtual void LockControls() {}
    virtual void UnlockControls() {}
};

// The host of a window over the main one that owns jobs: the window, its progress
// bar and its lock are its own; the job flag, the exercise, the word list and the
// status text go on to the main window's host.
class TDialogJobHost : public TJobHost {
public:
    explicit TDialogJobHost(TJobHost* main) : main_(main) {}

    void ImportProcessOn() override { main_->ImportProcessOn(); }
    void ImportProcessOff() override { main_->ImportProcessOff(); }
    void DoWriteWordSet() override { main_->DoWriteWordSet(); }
    void ReloadLastSet() override { main_->ReloadLastSet(); }
    void RefreshList() override { main_->RefreshList(); }
    void SetStatusText(const QString& text) override { main_->SetStatusText(text); }

    // Over the window's progress bar, which is hidden between jobs.
    void ProgressShow() override;
    void ProgressMax(int max) override;
    void ProgressPos(int pos) override;
    void ProgressHide() override;

protected:
    TJobHost* main_;
    QProgressBar* progressBar_ = nullptr; // set by the window once it has made the bar
};
