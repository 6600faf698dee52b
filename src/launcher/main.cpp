// LexaroPortable: starts the main program from the App folder beside it, with that
// folder as its current folder so its relative file names resolve there, and ends a
// second later. It reads no command line, passes none on and never shows anything.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    // Our own folder, not the current one: shortcuts may start us from anywhere.
    const QString appFolder = QCoreApplication::applicationDirPath() + "/App";
    const QString mainExeName = appFolder + "/Lexaro";
    if (QFileInfo(mainExeName).isFile())
        QProcess::startDetached(mainExeName, {}, appFolder);

    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        timer.stop();
        app.quit();
    });
    timer.start();
    return app.exec();
}
