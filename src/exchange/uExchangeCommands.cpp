/*
 * Connects the main window's exchange commands to their handlers. Most handlers ask for a file
 * through the host's dialogs and launch a job on the host's job side; the replacing and deleting
 * commands open TfDelQuest instead, and removing the learned marks runs directly. InstallExchange
 * marks the commands ready, makes the connections and finally lets the word list apply its
 * enabling rule. The history commands are handled apart by FollowJobsAndBase, which keeps their
 * state and texts in step with the import flag, the base and the language.
 */
#include "uExchangeCommands.h"

#include "store/uDM.h"
#include "uControls.h"
#include "uDelQuest.h"
#include "uExchangeFormat.h"
#include "uExchangeJobs.h"
#include "uGlobals.h"
#include "uHistoryJobs.h"
#include "uMarksJobs.h"
#include "uMyMessage.h"
#include "uScheduleTexts.h"
#include "uWordList.h"

#include <QAction>

namespace {

// Serves two commands that differ only in the query: the plain export passes the by-word text, the
// other the word list's current one. The dialog object belongs to the host and is reused, so the
// suggested name is set anew, with a fresh stamp, on each call.
void exportWords(TExchangeHost* host, const QString& sqlText) {
    TFileDialog& dialog = host->FileDialogs().SDExport;
    dialog.FileName = QStringLiteral("words_") + FileStamp() + QStringLiteral(".csve");
    if (!dialog.Execute(host->HostWindow()))
        return;
    if (DM)
        DM->ConnectToDataBase(); // a failure shows in the export's own message
    TJob::Launch<TExportBaseThreat>(host->Jobs(), dialog.FileName, sqlText);
}

void exportThreeColumns(TExchangeHost* host) {
    TFileDialog& dialog = host->FileDialogs().SDExport3Col;
    dialog.FileName = QStringLiteral("words_") + FileStamp() + QStringLiteral(".csv3");
    if (!dialog.Execute(host->HostWindow()))
        return;
    if (DM)
        DM->ConnectToDataBase();
    // The chosen filter goes along with the name, because ThreeColumnExportName works out the
    // final file name from both.
    TJob::Launch<TExport3ColThreat>(host->Jobs(),
                                    ThreeColumnExportName(dialog.FileName, dialog.FilterIndex));
}

void openDialog(TExchangeHost* host, int mode) {
    // The dialog lives on the stack and exec() returns only once it is closed. Its import jobs use
    // it as their host, so this relies on TfDelQuest refusing to close while they run.
    TfDelQuest dialog(host->Jobs(), host->HostWindow());
    dialog.SetControls(mode);
    dialog.exec();
}

void restoreLearnedMarks(TExchangeHost* host) {
    TFileDialog& dialog = host->FileDialogs().OD;
    if (dialog.Execute(host->HostWindow()))
        TJob::Launch<TImportLearnedMarksThreadFile>(host->Jobs(), dialog.FileName);
}

void removeAllLearnedMarks(TExchangeHost* host) {
    QWidget* window = host->HostWindow();
    // The connection is checked first, so the question is not asked without it; the DM calls below
    // have no null test of their own and depend on this check.
    if (!host->EnsureConnected() ||
        !MyMessageDlg(window, SharedTexts.RemoveAllLearnedQuestion + QLatin1Char('?')))
        return;
    DM->UnMarkAllAsLearnedInSet();
    const TResult r = DM->UnMarAllkAsLearned();
    if (r.Ok)
        host->Jobs()->RefreshList();
    else
        ShowMyMessage(window, r.eMessage); // the marks are still there: say so
}

// k is the collection's number, 1 to 3 from the table in InstallExchange, and is passed on to the
// job unchanged.
void addWordsToCollection(TExchangeHost* host, int k) {
    TFileDialog& dialog = host->FileDialogs().OD;
    if (dialog.Execute(host->HostWindow()))
        TJob::Launch<TImportThemeThread>(host->Jobs(), dialog.FileName, k);
}

// The history file's filter in the interface language, then every file.
QString historyFilter() {
    // Descriptions and patterns alternate, separated by bars. The text is built on each call, so
    // the file dialogs follow a change of language.
    return ScheduleTexts().HistoryFilter + QStringLiteral("|*.tsv|All files (*.*)|*.*");
}

void exportHistory(TExchangeHost* host) {
    TFileDialog& dialog = host->FileDialogs().SDHistory;
    dialog.filter = historyFilter();
    dialog.FileName = QStringLiteral("reviews_") + FileStamp() + QStringLiteral(".tsv");
    if (dialog.Execute(host->HostWindow()))
        TJob::Launch<THistoryExportJob>(host->Jobs(), dialog.FileName);
}

void importHistory(TExchangeHost* host) {
    TFileDialog& dialog = host->FileDialogs().ODHistory;
    dialog.filter = historyFilter();
    if (dialog.Execute(host->HostWindow()))
        TJob::Launch<THistoryImportJob>(host->Jobs(), dialog.FileName,
                                        ScheduleSettings.Parameters());
}

void applyHistoryTexts(TExchangeHost* host) {
    const TMainActions& a = host->Commands();
    const TScheduleTexts& t = ScheduleTexts();
    a.actExportHistory->setText(t.ExportHistory);
    a.actExportHistory->setToolTip(t.ExportHistory);
    a.actImportHistory->setText(t.ImportHistory);
    a.actImportHistory->setToolTip(t.ImportHistory);
}

} // namespace

// The handlers keep the host as a plain pointer, so it must outlive the connections. These have
// the main window as context and end with it.
void InstallExchange(TExchangeHost* host) {
    const TMainActions& a = host->Commands();
    QWidget* main = host->HostWindow();
    // Their enabling rules are the word list's (the job flag); the two three-column
    // commands do not depend on it.
    for (QAction* action : {a.actExportToCSV, a.actExroptToCSVWithParams, a.actExportToCSV3,
                            a.actImportFromCsv, a.actImportEdits, a.actImport3Col, a.actDeleteAll,
                            a.actLoadLearnedFromFile, a.actRemoveAllLerntMarks,
                            a.actAddWordsToTheme1, a.actAddWordsToTheme2, a.actAddWordsToTheme3})
        MarkReady(action);
    EnableAction(a.actExportToCSV3, true);
    EnableAction(a.actImport3Col, true);
    QObject::connect(a.actExportToCSV, &QAction::triggered, main,
                     [host] { exportWords(host, TDM::ExportText(TDM::TExportOrder::ByWord)); });
    QObject::connect(a.actExroptToCSVWithParams, &QAction::triggered, main, [host, main] {
        // The word list's filters as the query constructor shows them now.
        auto* list = main->findChild<TWordListPage*>();
        // Looked up when the command is triggered, so the query reflects the filters of that
        // moment. Without a list page, or with no SelectTextSource set on it, the export falls
        // back to the whole base by word.
        const QString sql = list && list->SelectTextSource
                                ? list->SelectTextSource()
                                : TDM::ExportText(TDM::TExportOrder::ByWord);
        exportWords(host, sql);
    });
    QObject::connect(a.actExportToCSV3, &QAction::triggered, main,
                     [host] { exportThreeColumns(host); });
    QObject::connect(a.actImportFromCsv, &QAction::triggered, main,
                     [host] { openDialog(host, TfDelQuest::ImportAll); });
    QObject::connect(a.actImportEdits, &QAction::triggered, main,
                     [host] { openDialog(host, TfDelQuest::ImportEdits); });
    QObject::connect(a.actDeleteAll, &QAction::triggered, main,
                     [host] { openDialog(host, TfDelQuest::DeleteAll); });
    QObject::connect(a.actImport3Col, &QAction::triggered, main,
                     [host] { openDialog(host, TfDelQuest::Import3Col); });
    QObject::connect(a.actLoadLearnedFromFile, &QAction::triggered, main,
                     [host] { restoreLearnedMarks(host); });
    QObject::connect(a.actRemoveAllLerntMarks, &QAction::triggered, main,
                     [host] { removeAllLearnedMarks(host); });
    const std::pair<QAction*, int> collections[] = {
        {a.actAddWordsToTheme1, 1}, {a.actAddWordsToTheme2, 2}, {a.actAddWordsToTheme3, 3}};
    // k is copied by an init-capture because C++17 does not let a lambda capture a structured
    // binding directly.
    for (const auto& [action, k] : collections)
        QObject::connect(action, &QAction::triggered, main,
                         [host, k = k] { addWordsToCollection(host, k); });
    // These two are absent from the MarkReady loop above, since FollowJobsAndBase marks them
    // itself.
    QObject::connect(a.actExportHistory, &QAction::triggered, main,
                     [host] { exportHistory(host); });
    QObject::connect(a.actImportHistory, &QAction::triggered, main,
                     [host] { importHistory(host); });
    // The history needs the base with its schedule.
    FollowJobsAndBase(
        host, {a.actExportHistory, a.actImportHistory}, [host] { applyHistoryTexts(host); },
        [] { return DM->ScheduleReady(); });
    // The list's rule runs now that the commands are ready.
    if (auto* list = main->findChild<TWordListPage*>())
        list->UpdateActions();
}

// Enables the commands only while no import runs, the base is connected and ready, if given,
// agrees. An empty ready means no further condition, but applyTexts must be callable, as it is
// called without a test.
void FollowJobsAndBase(TExchangeHost* host, const QList<QAction*>& commands,
                       const std::function<void()>& applyTexts,
                       const std::function<bool()>& ready) {
    QWidget* main = host->HostWindow();
    for (QAction* a : commands)
        MarkReady(a);
    // Captures copies of the list and of ready, because the connections go on using them after
    // this function has returned.
    const auto update = [host, commands, ready] {
        // The order of the tests protects ready(): it is reached only when DM exists and is
        // connected, so a callback such as the history's may use DM directly. During an import the
        // first test already gives false and ready() is not called.
        const bool on =
            !host->State().ImportIsRunning && DM && DM->Connected() && (!ready || ready());
        for (QAction* a : commands)
            EnableAction(a, on);
    };
    TFrameEvents* events = host->Events();
    QObject::connect(events, &TFrameEvents::ImportStateChanged, main, update);
    QObject::connect(events, &TFrameEvents::StoreConnected, main, update);
    QObject::connect(events, &TFrameEvents::LanguageApplied, main, applyTexts);
    // Run once by hand, so that texts and state are right from the start and do not wait for the
    // first signal. Later, a change in what ready() returns shows only at the next import or
    // connection signal.
    applyTexts();
    update();
}
