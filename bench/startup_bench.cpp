// Start-up to interactive on a 50,000-word base with a 1,000-word autosaved exercise:
// the main window created and shown, the store connected on its first tick, the
// exercise restored by its job and the trainer's card painted. The baseline, in the
// same run: a bare Qt window shown plus the bare client API attaching and looking up
// the same rows. Each side runs in a fresh process of its own, so both pay for
// loading the engine and Qt's first window.
#include "BenchBase.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uJob.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uTrainer.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWords = 50000;
constexpr int kSet = 1000;
constexpr int kRuns = 5;

// The child processes' own command line for QApplication (it must outlive it).
int g_argc = 1;
char g_name[] = "startup_bench";
char* g_argv[] = {g_name, nullptr};

QStringList exerciseWords() {
    QStringList words; // every 50th word, so the look-ups spread over the whole index
    for (int i = 1; i <= kSet; ++i)
        words << BenchWord(i * (kWords / kSet));
    return words;
}

// The program's start: prints the milliseconds from process start to interactive.
int runProgram(QElapsedTimer& t, const QString& folder) {
    QApplication app(g_argc, g_argv);
    UseIconTheme();
    SetProgramPath(folder + "/Lexaro");
    TDM dm(folder + "/words.fdb");
    DM = &dm;
    auto* w = new TfMain([](TfMain* m) {
        InstallBrowser(m);
        InstallExercise(m);
        InstallTrainer(m);
    });
    RouteStoreMessages(dm, w);
    bool connected = false;
    QObject::connect(w, &TfMain::StoreConnected, [&connected](bool) { connected = true; });
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return 1;
    // The first tick connects and starts the restore; interactive once it ended.
    while (!connected || TJob::RunningCount() > 0 || w->ImportIsRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    w->playPanel->repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    const int restored = dm.cdsSetWords.RecordCount();
    delete w;
    DM = nullptr;
    if (restored != kSet)
        return 1;
    std::printf("%.1f\n", ms);
    return 0;
}

// The baseline: a bare window shown and painted, then the bare attach and look-ups.
int runBare(QElapsedTimer& t, const QString& folder) {
    QApplication app(g_argc, g_argv);
    {
        QMainWindow bare;
        auto* label = new QLabel(QStringLiteral("word"), &bare);
        bare.setCentralWidget(label);
        bare.resize(800, 600);
        bare.show();
        if (!QTest::qWaitForWindowExposed(&bare))
            return 1;
        label->repaint();
    }
    const TBareFetch lookups = BareLookups(folder + "/words.fdb", QString::fromLatin1(kBenchLookup),
                                           exerciseWords(), true);
    if (lookups.ms < 0 || lookups.rows != kSet)
        return 1;
    std::printf("%.1f\n", t.nsecsElapsed() / 1e6);
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Runs this program in the given mode kRuns times; the median of what it printed.
double measure(const QString& mode, const QString& folder) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        // The exercise file is rewritten at each close: put the whole one back.
        QFile::remove(folder + "/~exercise.txt");
        textfile::WriteLines(folder + "/~exercise.txt", exerciseWords());
        QFile::remove(folder + "/Lexaro.ini");
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {mode, folder});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s run failed: %s\n", qPrintable(mode),
                         p.readAllStandardError().constData());
            return -1;
        }
        runs.push_back(p.readAllStandardOutput().trimmed().toDouble());
    }
    return median(runs);
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer t;
    t.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--program")
        return runProgram(t, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--bare")
        return runBare(t, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!MakeBenchBase(dir.filePath("words.fdb"), kWords))
        return 1;
    const double programMs = measure("--program", dir.path());
    const double bareMs = measure("--bare", dir.path());
    if (programMs < 0 || bareMs < 0)
        return 1;
    std::printf("start-up bench: %d-word base, %d-word exercise, median of %d fresh processes\n",
                kWords, kSet, kRuns);
    std::printf("  start to interactive %8.1f ms (includes the first tick's fixed 100 ms)\n",
                programMs);
    std::printf("  bare window, attach and look-ups %8.1f ms   ratio %.2f   (without the 100 ms "
                "tick %.2f)\n",
                bareMs, programMs / bareMs, (programMs - 100) / bareMs);
    return 0;
}
