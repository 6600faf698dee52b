// Program entry: the main window, the store, the second data module and the log,
// created in this order.
#include "store/uDM.h"
#include "store/uDM2.h"
#include "uAnkiExportDlg.h"
#include "uAnkiImportDlg.h"
#include "uControls.h"
#include "uExchangeCommands.h"
#include "uGlobals.h"
#include "uImpInfo.h"
#include "uLog.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uPrinterDlg.h"
#include "uScheduleStats.h"
#include "uTrainer.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A termination request (logout, shutdown, kill) ends the program the way a close
// does, on the main thread: windows waiting for an answer are closed, then the main
// window (jobs stop, the exercise is written); after the loop the settings are
// written, the store detaches and the database client shuts down; then the process
// exits with status 0. The handler only wakes the main loop.
int g_signalPipe[2] = {-1, -1};
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onTerminate(int) {
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &c, 1);
    errno = saved;
}

// First thing in main, so that a signal that arrives while the program starts is
// kept until the main loop runs.
void catchTerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    for (int fd : g_signalPipe)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kTerminationSignals)
        sigaction(s, &sa, nullptr);
    // The database client would otherwise shut itself down on these signals from a
    // thread of its own, while this program still uses it or already exits.
    TIBDatabase::RefuseSignalShutdown();
}

// Once everything is shut down, further requests have nothing left to do.
void ignoreTerminationSignals() {
    for (int s : kTerminationSignals)
        std::signal(s, SIG_IGN);
}

class TTermination : public QObject {
public:
    explicit TTermination(QWidget* window) : window_(window) {
        if (g_signalPipe[1] < 0)
            return;
        auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &TTermination::onSignal);
        retry_.setInterval(50);
        connect(&retry_, &QTimer::timeout, this, &TTermination::step);
    }

private:
    void onSignal() {
        char buf[64];
        while (::read(g_signalPipe[1], buf, sizeof buf) > 0) {
        }
        Terminating = true;
        retry_.start();
        step();
    }

    // A window waiting for an answer runs a loop of its own; it is closed first, so
    // that the main window closes from the main loop and not inside one of them.
    void step() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            return;
        }
        retry_.stop();
        if (window_ && window_->isVisible())
            window_->close(); // a close already under way is not started again
    }

    QPointer<QWidget> window_;
    QTimer retry_;
};

// Closing the main window ends the program, whatever other windows are open.
class TQuitOnClose : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Close)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

int main(int argc, char** argv) {
    catchTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexaro"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false);
    UseIconTheme();

    // The store exists before the window's pages are installed: they bind to its
    // word list. It is only connected on the window's first timer tick.
    TDM dm;
    DM = &dm;
    auto* main = new TfMain([](TfMain* w) {
        InstallBrowser(w);
        InstallPrinting(w); // before the exercise page, whose rule enables its command
        InstallExercise(w);
        InstallTrainer(w);
        InstallReview(w);
        InstallExchange(w);
        InstallScheduleStats(w);
        InstallAddList(w);
        InstallAnkiImport(w);
        InstallAnkiExport(w);
        // The maintenance tools' menu stays hidden unless asked for.
        InstallMaintenance(w,
                           QCoreApplication::arguments().contains(QStringLiteral("--maintenance")));
    });
    fMain = main;
    RouteStoreMessages(dm, main);
    TDM2 dm2;
    DM2 = &dm2;
    TfLog log;
    fLog = &log;

    TTermination termination(main);
    TQuitOnClose quitOnClose;
    main->installEventFilter(&quitOnClose);
    main->show();
    const int rc = app.exec();

    // The close stopped the jobs; whatever its last steps started stops as well.
    if (main->OnStopJobs)
        main->OnStopJobs();
    delete main; // writes the settings
    fMain = nullptr;
    log.hide();
    QThreadPool::globalInstance()->waitForDone();
    QString error;
    if (!dm.Disconnect(&error))
        qWarning("word base not detached: %s", qPrintable(error));
    DM = nullptr;
    const bool clientDown = TIBDatabase::ShutdownClient(10000);
    TfMain::ReportUnsavedFiles();
    ignoreTerminationSignals();
    if (!clientDown) {
        // A client thread still at work would race with the exit's own clean-up.
        std::fflush(nullptr);
        ::_exit(rc);
    }
    return rc;
}
