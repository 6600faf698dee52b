// The main window: the frame every page lives in, its action list, menus, tool
// bars, page shortcuts, settings and interface language.
#pragma once

#include "store/uTypes.h"
#include "uActions.h"
#include "uAddList.h"
#include "uExchangeCommands.h"
#include "uFileDialog.h"
#include "uImpInfo.h"
#include "uJobHost.h"
#include "uMainState.h"
#include "uPageControl.h"
#include "uPageFrame.h"
#include "uReview.h"
#include "uScheduleStats.h"
#include "uSettingsFile.h"
#include "uSpeechThread.h"
#include "uStatisticThread.h"
#include "uTrainer.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;

// The main window holds the commands, the shared state, the hooks and the file
// dialogs under their own names, and hands each page only its own host.
class TfMain : public QMainWindow,
               public TJobHost,
               public TMainActions,
               public TMainState,
               public TMainHooks,
               public TMainFileDialogs,
               public TTrainerHost,
               public TWordSetHost,
               public TWordListHost,
               public TExchangeHost,
               public TMaintenanceHost,
               public TStatisticHost,
               public TReviewHost,
               public TScheduleStatsHost,
               public TSpeechHost,
               public TAddListHost {
    Q_OBJECT
public:
    // installPages adds the pages' own widgets and commands to the frame; it runs
    // before the window reads its settings and language, so those reach them too.
    using PageInstaller = std::function<void(TfMain*)>;
    explicit TfMain(const PageInstaller& installPages = {}, QWidget* parent = nullptr);
    ~TfMain() override;
    // A page's controller: a plain object that reaches this window's widgets through
    // it (event filters, slots). The window deletes it before its widgets.
    void AdoptPage(QObject* page) override;

    // What the pages get (uMainHosts.cpp).
    TMainActions& Commands() override { return *this; }
    TMainState& State() override { return *this; }
    TMainHooks& Hooks() override { return *this; }
    TMainFileDialogs& FileDialogs() override { return *this; }
    TJobHost* Jobs() override { return this; }
    TSpeechHost* Speech() override { return this; }
    TFrameEvents* Events() override;
    TTrainerWidgets TrainerWidgets() override;
    TWordSetWidgets WordSetWidgets() override;
    TWordListWidgets WordListWidgets() override;
    void SetInfoLabels(const TInfoLabels& labels) override;
    QListWidget* StatList() override;
    QWidget* ScheduleStatsPlace() override { return StatSchedulePlace; }
    QWidget* CoveragePlace() override { return StatCoveragePlace; }
    QMenu* MaintenanceMenu() override;
    bool IsSpeechOn() const override { return SpeechOn; }
    void ShowDueLine(const QString& text) override;
    QWidget* ReviewSheet() override { return TabSheet12; }

    // Lifecycle.
    void FormCreate();
    void FormDestroy();
    void Timer1Timer();

    // For background jobs and commands.
    QWidget* HostWindow() override { return this; }
    void ImportProcessOn() override;
    void ImportProcessOff() override;
    void ShowMyDoneMessage() override;
    void RefreshList() override;
    void SetStatusText(const QString& text) override;
    // The progress bar of the status bar, over its second panel.
    void ProgressShow() override;
    void ProgressMax(int max) override;
    void ProgressPos(int pos) override;
    void ProgressHide() override;
    void AddLogLine(const QString& line) override;
    void ShowLog() override;
    bool EnsureConnected() override;
    // After the settings dialog changed where the base is or how to sign in: the
    // store lets the old base go, connects as the settings say, and the pages follow.
    void ReconnectBase() override;
    int AddToExerciseSet(const QList<TSetWords>& words) override;
    // What to tell the user when the word base cannot be opened.
    QString ConnectFailureText(const TResult& r) const;

    // The trainer's notice: the welcome text the first time, the empty-exercise text
    // when there is no exercise, otherwise a move to the next word.
    void ShowWelcomeMessage() override;

    // Callbacks of the speech job, run on the main thread.
    void SetSpeechOn() override { SpeechOn = true; }
    void SetSpeechOff() override { SpeechOn = false; }
    void doNext() override; // speaks the text waiting in NextWord (the trainer sets the hook)

    // The exercise's autosave file (the exercise pages set the hooks).
    void DoWriteWordSet() override;
    void ReloadLastSet() override;

    // Frame.
    void ApplyPageShortcuts() override;
    void ApplyLanguage(int language) override;
    void ApplySearchLanguage() override;
    void LoadSettings();
    void SaveSettings();
    void ApplyTrainerLook() override;
    // Moves and shrinks the window into the work area of its screen: as it is, or
    // placed and sized as `wanted` (the frame's top-left, the client size).
    void FitIntoScreen();
    void FitIntoScreen(const QRect& wanted);
    // What the first tick tells: a folder that cannot be written to, or the jobs the
    // last close stopped.
    void ShowStartNotes();
    // After the window has gone: the files its close could not write, in one message
    // (after a termination request only on the error output: nobody would answer).
    static void ReportUnsavedFiles();
    void ClearDisplays();
    void FindVoices();
    void WarmUpSpeech();

    // The trainer's word filter as the settings encode it (1, 2, 3).
    int WordStatusFilter() const override;
    void SetWordStatusFilter(int status);

    // The design size of the window (client area with the menu bar).
    QSize DesignSize() const;

    // Pages.
    TPageControl *PageControl1, *PageControl2, *PageControl3, *PageControl4;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5, *TabSheet7, *TabSheet8,
        *TabSheet9, *TabSheet10, *TabSheet11;
    QWidget* TabSheet12; // the review page

    // Tool bars and their own buttons.
    QToolBar *ToolBar1, *ToolBar2, *ToolBar3, *ToolBar4, *ToolBar5;
    QToolButton *ToolButton3, *ToolButton10, *ToolButton18, *ToolButton25, *ToolButton49,
        *tbtRefresh;
    QToolButton *tbtSequence, *tbtAudio1, *tbtAudio2;

    // Menus.
    QMenu *File1, *N3, *mmiBase, *N6, *N12, *mmiTemp, *mmiHelp;
    QMenu *pmPM1andCopy, *pmPM1andCopyTrans, *PopupMenu1, *PopupMenu2, *PopupMenu3, *PopupMenu4,
        *mpUnmark, *ddMenu, *pmWordStatusFilter;
    QAction *pmiUnLernedOnly, *pmiLernedOnly, *pmiLernedAndUnlerned;
    QActionGroup* StatusFilterGroup;

    // Timers.
    QTimer *Timer1, *DelayTimer, *Timer4;

    // Status bar panels.
    QLabel *SBPanel0, *SBPanel1;
    QLabel* SBDue; // words due today

    // Trainer page.
    QFrame* playPanel;
    QLabel *lbWord, *lbTranskr, *lbWelcome;
    // Exercise set page.
    QTableView* DBGrid2;
    // Word list page.
    QFrame* ViewPanel;
    QTableView* DBGrid1;
    QLabel *LabelWord = nullptr, *LabelTransk = nullptr, *LabelTransl = nullptr,
           *LabelVerb2 = nullptr, *LabelTransk2 = nullptr, *LabelVerb3 = nullptr,
           *LabelTransk3 = nullptr;
    // SQL page.
    QPlainTextEdit* MemoSQL;
    QFrame* Panel2;
    QPushButton* btApplySQL;
    // Statistics page: the list, and below it the place of the schedule section.
    QListWidget* lbStat;
    QWidget* StatSchedulePlace;
    QWidget* StatCoveragePlace;

signals:
    // The window's moments; Events() carries each on to the pages (see TFrameEvents).
    void LanguageApplied();
    void SettingsLoaded();
    void SettingsSaving();
    void StoreConnected(bool ok);
    void ImportStateChanged();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QMargins frameMargins() const;
    void createActions();
    void createMenus();
    void createPages();
    void createTrainerPage();
    void createSetPage();
    void createWordListPage();
    void createSqlPage();
    void createStatPage();
    void createStatusBar();
    QToolBar* newToolBar(const QString& name, int buttonWidth);
    QToolButton* addDropDown(QToolBar* bar, const QString& name, QAction* action, QMenu* menu,
                             int buttonWidth);
    QToolButton* addCheckButton(QToolBar* bar, const QString& name, const QString& hint,
                                const QString& icon, int buttonWidth);
    void PageControl1Change();
    void actHelpExecute();
    void actShowLogExecute();
    void actQuitExecute();
    // The sign-in window when the base needs one; false when it was cancelled.
    bool signIn();
    // Connects the store as the settings say; a failure is shown.
    TResult connectStore();
    void applyMainSettingsToControls();
    void readControlsIntoMainSettings();

    int runningJobs_ = 0; // jobs between their ImportProcessOn and ImportProcessOff
    QPointer<QProgressBar> prBar_;
    QList<QPointer<QObject>> pages_;
    TFrameEvents* events_ = nullptr;
};
