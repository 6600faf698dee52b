#include "uExchangeCommands.h"

#include "store/uDM.h"
#include "uControls.h"
#include "uDelQuest.h"
#include "uExchangeFormat.h"
#include "uExchangeJobs.h"
#include "uGlobals.h"
#include "uMain.h"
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

void updateActions(TfMain* main) {
    const bool free = !main->ImportIsRunning;
    for (QAction* a : {main->actExportToCSV, main->actExroptToCSVWithParams, main->actImportFromCsv,
                       main->actImportEdits, main->actDeleteAll})
        EnableAction(a, free);
    EnableAction(main->actExportToCSV3, true);
    EnableAction(main->actImport3Col, true);
}

} // namespace

void InstallExchange(TfMain* main) {
    for (QAction* a :
         {main->actExportToCSV, main->actExroptToCSVWithParams, main->actExportToCSV3,
          main->actImportFromCsv, main->actImportEdits, main->actImport3Col, main->actDeleteAll})
        MarkReady(a);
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
    QObject::connect(main, &TfMain::ImportStateChanged, main, [main] { updateActions(main); });
    updateActions(main);
}
