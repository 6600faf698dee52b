#include "uExchangeCommands.h"

#include "store/uDM.h"
#include "uControls.h"
#include "uDelQuest.h"
#include "uExchangeFormat.h"
#include "uExchangeJobs.h"
#include "uGlobals.h"
#include "uMain.h"
#include "uMarksJobs.h"
#include "uMyMessage.h"
#include "uWordList.h"

#include <QAction>

namespace {

void exportWords(TfMain* main, const QString& sqlText) {
    main->SDExport.FileName = QStringLiteral("words_") + FileStamp() + QStringLiteral(".csve");
    if (!main->SDExport.Execute(main))
        return;
    if (DM)
        DM->ConnectToDataBase(); // a failure shows in the export's own message
    TJob::Launch<TExportBaseThreat>(main, main->SDExport.FileName, sqlText);
}

void exportThreeColumns(TfMain* main) {
    main->SDExport3Col.FileName = QStringLiteral("words_") + FileStamp() + QStringLiteral(".csv3");
    if (!main->SDExport3Col.Execute(main))
        return;
    if (DM)
        DM->ConnectToDataBase();
    TJob::Launch<TExport3ColThreat>(
        main, ThreeColumnExportName(main->SDExport3Col.FileName, main->SDExport3Col.FilterIndex));
}

void openDialog(TfMain* main, int mode) {
    TfDelQuest dialog(main, main);
    dialog.SetControls(mode);
    dialog.exec();
}

void restoreLearnedMarks(TfMain* main) {
    if (main->OD.Execute(main))
        TJob::Launch<TImportLearnedMarksThreadFile>(main, main->OD.FileName);
}

void removeAllLearnedMarks(TfMain* main) {
    if (!main->EnsureConnected() ||
        !MyMessageDlg(main, SharedTexts.RemoveAllLearnedQuestion + QLatin1Char('?')))
        return;
    DM->UnMarkAllAsLearnedInSet();
    const TResult r = DM->UnMarAllkAsLearned();
    if (r.Ok)
        main->RefreshList();
    else
        ShowMyMessage(main, r.eMessage); // the marks are still there: say so
}

void addWordsToCollection(TfMain* main, int k) {
    if (main->OD.Execute(main))
        TJob::Launch<TImportThemeThread>(main, main->OD.FileName, k);
}

} // namespace

void InstallExchange(TfMain* main) {
    // Their enabling rules are the word list's (the job flag); the two three-column
    // commands do not depend on it.
    for (QAction* a :
         {main->actExportToCSV, main->actExroptToCSVWithParams, main->actExportToCSV3,
          main->actImportFromCsv, main->actImportEdits, main->actImport3Col, main->actDeleteAll,
          main->actLoadLearnedFromFile, main->actRemoveAllLerntMarks, main->actAddWordsToTheme1,
          main->actAddWordsToTheme2, main->actAddWordsToTheme3})
        MarkReady(a);
    EnableAction(main->actExportToCSV3, true);
    EnableAction(main->actImport3Col, true);
    QObject::connect(main->actExportToCSV, &QAction::triggered, main,
                     [main] { exportWords(main, TDM::ExportText(TDM::TExportOrder::ByWord)); });
    QObject::connect(main->actExroptToCSVWithParams, &QAction::triggered, main, [main] {
        // The word list's filters as the query constructor shows them now.
        auto* list = main->findChild<TWordListPage*>();
        const QString sql = list && list->SelectTextSource
                                ? list->SelectTextSource()
                                : TDM::ExportText(TDM::TExportOrder::ByWord);
        exportWords(main, sql);
    });
    QObject::connect(main->actExportToCSV3, &QAction::triggered, main,
                     [main] { exportThreeColumns(main); });
    QObject::connect(main->actImportFromCsv, &QAction::triggered, main,
                     [main] { openDialog(main, TfDelQuest::ImportAll); });
    QObject::connect(main->actImportEdits, &QAction::triggered, main,
                     [main] { openDialog(main, TfDelQuest::ImportEdits); });
    QObject::connect(main->actDeleteAll, &QAction::triggered, main,
                     [main] { openDialog(main, TfDelQuest::DeleteAll); });
    QObject::connect(main->actImport3Col, &QAction::triggered, main,
                     [main] { openDialog(main, TfDelQuest::Import3Col); });
    QObject::connect(main->actLoadLearnedFromFile, &QAction::triggered, main,
                     [main] { restoreLearnedMarks(main); });
    QObject::connect(main->actRemoveAllLerntMarks, &QAction::triggered, main,
                     [main] { removeAllLearnedMarks(main); });
    const std::pair<QAction*, int> collections[] = {{main->actAddWordsToTheme1, 1},
                                                    {main->actAddWordsToTheme2, 2},
                                                    {main->actAddWordsToTheme3, 3}};
    for (const auto& [action, k] : collections)
        QObject::connect(action, &QAction::triggered, main,
                         [main, k = k] { addWordsToCollection(main, k); });
    // The list's rule runs now that the commands are ready.
    if (auto* list = main->findChild<TWordListPage*>())
        list->UpdateActions();
}
