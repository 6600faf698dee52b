// Program entry: the main window, the store, the second data module and the log,
// created in this order.
#include "store/uDM.h"
#include "store/uDM2.h"
#include "uControls.h"
#include "uWordList.h"
#include "uWordSet.h"
#include "uGlobals.h"
#include "uLog.h"
#include "uMain.h"
#include "uMyMessage.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexaro"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    UseIconTheme();

    // The store exists before the window's pages are installed: they bind to its
    // word list. It is only connected on the window's first timer tick.
    TDM dm;
    DM = &dm;
    auto* main = new TfMain([](TfMain* w) {
        InstallBrowser(w);
        InstallExercise(w);
    });
    fMain = main;
    RouteStoreMessages(dm, main);
    TDM2 dm2;
    DM2 = &dm2;
    TfLog log;
    fLog = &log;

    main->show();
    const int rc = app.exec();
    delete main; // writes the settings
    fMain = nullptr;
    DM = nullptr;
    return rc;
}
