// The replacement dialog: the operations that rebuild the word base (replace it
// from an exchange file, import edits, import a three-column file, delete every
// word), with the export and the learned list beside them as a safeguard.
#pragma once

#include "uJobHost.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;

// The dialog's texts, lines 0..13 of its language section.
QStringList DefaultDelQuestTexts();

class TfDelQuest : public QDialog, public TDialogJobHost {
    Q_OBJECT
public:
    enum Mode { ImportAll = 1, ImportEdits = 2, DeleteAll = 3, Import3Col = 4 };

    // main: the main window's side of the jobs (flag, exercise, list, status, log).
    TfDelQuest(TJobHost* main, QWidget* parent);
    ~TfDelQuest() override;

    void SetControls(int mode);
    void DisControls();
    void EnbControls();
    int RunningJobs() const { return runningJobs_; }

    // The job host: the progress bar, the lock and the stop button are the dialog's;
    // the rest goes to the main window.
    QWidget* HostWindow() override { return this; }
    void AddLogLine(const QString& line) override { main_->AddLogLine(line); }
    void ShowLog() override { main_->ShowLog(); }
    void ShowMyDoneMessage() override;
    bool StopPressed() override { return isStop; }
    void ResetStop() override { isStop = false; }
    void LockControls() override { DisControls(); }
    void UnlockControls() override { EnbControls(); }

    // The dialog's commands, run by its buttons; the file names come from the
    // standard dialogs.
    void ExportWords();
    void SaveLearned();
    void ImportFrom(int mode, const QString& fileName); // starts the mode's job
    void DeleteAllWords();

    QStringList Texts; // lines 0..13
    QLabel* Label1;
    QPushButton *btExportWords, *btSaveLearned, *btImport, *btCancel, *btStop;
    QProgressBar* PrBar;
    QAction *actImportAll, *actImportEdits, *actImport3Col, *actDeleteAll, *actSaveLearnedToFile,
        *actExportToCSV;
    bool ProcessOn = false;
    bool isStop = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    bool mayClose();
    void chooseAndImport(int mode);
    void bind(QPushButton* button, QAction* action);

    QAction* run_ = nullptr; // what btImport runs in the mode set
    int runningJobs_ = 0;    // jobs owned by the dialog, until they have ended
};
