// Program entry: a main window that opens the word base beside the program.
#include "store/uDM.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexaro"));

    QMainWindow fMain;
    fMain.setWindowTitle(QStringLiteral("Lexaro"));
    fMain.resize(900, 600);
    auto* status = new QLabel(&fMain);
    status->setAlignment(Qt::AlignCenter);
    fMain.setCentralWidget(status);

    TDM DM;
    DM.SetMessageHandler([&fMain](const QString& text) {
        QMessageBox::information(&fMain, QStringLiteral("Lexaro"), text);
    });

    // The store is connected after the window is up, so a failure is shown over it.
    QTimer::singleShot(100, &fMain, [&] {
        const TResult r = DM.ConnectToDataBase();
        if (!r.Ok) {
            status->setText(QStringLiteral("Нет соединения с базой слов."));
            QMessageBox::information(&fMain, QStringLiteral("Lexaro"), r.eMessage);
        } else {
            status->setText(QStringLiteral("База слов открыта."));
        }
    });

    fMain.show();
    return app.exec();
}
