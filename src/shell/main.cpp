// Program entry: the main window, the store, the second data module and the log,
// created in this order.
#include "store/uDM.h"
#include "store/uDM2.h"
#include "uControls.h"
#include "uWordList.h"
#include "uTrainer.h"
#include "uWordSet.h"
#include "uGlobals.h"
#include "uLog.h"
#include "uMain.h"
#include "uMyMessage.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A termination request (logout, shutdown, kill) closes the window the normal way,
// so the exercise and the settings are written as on any close.
int g_signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
}

void closeOnTermination(QWidget* window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[1], &c, 1);
        notifier->setEnabled(false);
        window->close();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

} // namespace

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
        InstallTrainer(w);
    });
    fMain = main;
    RouteStoreMessages(dm, main);
    TDM2 dm2;
    DM2 = &dm2;
    TfLog log;
    fLog = &log;

    closeOnTermination(main);
    main->show();
    const int rc = app.exec();
    delete main; // writes the settings
    fMain = nullptr;
    DM = nullptr;
    return rc;
}
