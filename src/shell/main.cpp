// Program entry: the main window, the store, the second data module and the log,
// created in this order.
#include "store/uDM.h"
#include "store/uDM2.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uLog.h"
#include "uMain.h"
#include "uMyMessage.h"

#include <QApplication>
#include <QMetaObject>
#include <QStyleFactory>
#include <QThread>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexaro"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    UseIconTheme();

    auto* main = new TfMain;
    fMain = main;
    TDM dm;
    DM = &dm;
    // Store messages reach the information window on the main thread, from any thread.
    dm.SetMessageHandler([](const QString& text) {
        if (QThread::currentThread() == qApp->thread())
            ShowMyMessage(fMain, text);
        else
            QMetaObject::invokeMethod(
                qApp, [text] { ShowMyMessage(fMain, text); }, Qt::BlockingQueuedConnection);
    });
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
