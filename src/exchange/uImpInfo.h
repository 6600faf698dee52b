// The maintenance window: builds a word base from ready lists (words with levels,
// frequency top lists, three- and four-column lists, irregular verbs), each import a
// job that writes its log into the window.
#pragma once

#include "uJobHost.h"
#include "uPageFrame.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QMenu;
class TMaintenanceJob;
struct TTopRankingSet;

class TfImpInfo : public QWidget, public TDialogJobHost {
    Q_OBJECT
public:
    // main: the main window's side of the jobs (flag, word list).
    TfImpInfo(TJobHost* main, QWidget* parent);
    ~TfImpInfo() override;

    void doDisableControls();
    void doEnableControls();
    bool JobRunning() const { return !job_.isNull(); }
    TTopRankingSet ChosenTop() const;

    // The commands behind the buttons, with the file already chosen.
    void ImportOxford(const QString& fileName);
    void ImportRanking(const QString& fileName);
    void Import3Col(const QString& fileName);
    void Import4Col(const QString& fileName);
    void ImportIrregVerbs(const QString& fileName);
    void DoFillOther();
    bool SaveLog(const QString& fileName); // the extension becomes ".csve"

    // The job host: the progress bar, the lock and the log are the window's; the flag
    // and the word list the main window's.
    QWidget* HostWindow() override { return this; }
    void AddLogLine(const QString& line) override;
    void ShowMyDoneMessage() override;
    void LockControls() override { doDisableControls(); }
    void UnlockControls() override { doEnableControls(); }

    QWidget *Panel1, *Panel2, *Panel3, *Panel4;
    QGroupBox* GroupBox1;
    QRadioButton *rbNone, *rb5000, *rb3000, *rb2000, *rb1000, *rb500, *rb200, *rb100;
    QPushButton *btOxford, *btStart, *btImport4col, *btImportRankingFirst, *btFillOther,
        *btIrregVerbs, *btSaveLog, *btClose;
    QPlainTextEdit* Memo1;
    QProgressBar* PB;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Starts the job unless one runs; the window outlives it.
    template <typename Job, typename... Args> void start(Args&&... args);
    void chooseAndRun(bool levelsList, void (TfImpInfo::*run)(const QString&));

    QPointer<TMaintenanceJob> job_;
    bool closeWhenDone_ = false;
};

// Connects the main window's "ImpInfo Show" and, with the program's option
// "--maintenance", shows the menu that holds it.
// What the maintenance window needs of the main window besides the frame: the menu
// that holds its command.
class TMaintenanceHost : public virtual TPageFrame {
public:
    virtual QMenu* MaintenanceMenu() = 0;
};

void InstallMaintenance(TMaintenanceHost* host, bool showMenu);
