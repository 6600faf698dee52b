// The trainer on a 1,000-word exercise: the time from a Right-arrow key event to the
// repainted card (median over many presses) against a bare repaint of the same
// labels, and the time from the end of the 250 ms delay to the synthesised samples.
#include "BenchBase.h"
#include "platform/sapi/SpVoice.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uMain.h"
#include "uSpeechThread.h"
#include "uTrainer.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Opens the main window over a temporary base, fills the exercise with kSet rows and measures
// three rounds: key presses, bare label repaints and speech. The rounds share one window and one
// trainer page, so their order matters: StartSpeech is emptied for the key round and set to a real
// job for the last. The sample sink and the speech round read the same clock, which lets their
// times be subtracted. The speech round and its line of output are left out when no English voice
// is found.
constexpr int kSet = 1000;
constexpr int kPresses = 300;

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseIconTheme();
    QTemporaryDir dir;
    const QString path = dir.filePath("words.fdb");
    if (!MakeBenchBase(path, kSet))
        return 1;
    SetProgramPath(dir.filePath("Lexaro"));
    TDM dm(path);
    // The global points at a local object, so it is cleared at the end, after the window is
    // deleted and before dm goes out of scope.
    DM = &dm;
    if (!dm.ConnectToDataBase().Ok)
        return 1;
    auto* w = new TfMain([](TfMain* m) {
        InstallBrowser(m);
        InstallExercise(m);
        InstallTrainer(m);
    });
    w->Timer1->stop();
    dm.CreateSetWordsTable();
    dm.cdsSetWords.BeginBulkChange();
    for (int i = 1; i <= kSet; ++i) {
        TSetWords s;
        s.N = i;
        s.Word = BenchWord(i);
        s.Transkript = "[" + s.Word + "]";
        s.Translated = QString::fromUtf8("перевод слова номер %1").arg(i);
        dm.AppendSetRow(s);
    }
    dm.cdsSetWords.EndBulkChange();
    w->SetWordStatusFilter(3);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowExposed(w) || !QTest::qWaitForWindowActive(w))
        return 1;
    auto* trainer = w->findChild<TTrainerPage*>();
    trainer->StartSpeech = {}; // the key bench measures showing only

    std::vector<double> keyMs, bareMs;
    QElapsedTimer t;
    for (int i = 0; i < kPresses; ++i) {
        t.start();
        QTest::keyClick(w, Qt::Key_Right);
        // repaint draws at once, where update would only queue the drawing and leave it out of the
        // time.
        w->playPanel->repaint();
        keyMs.push_back(t.nsecsElapsed() / 1e6);
        // Stopped outside the measured span, so that no delay tick of one press runs into the
        // next.
        w->DelayTimer->stop();
    }
    for (int i = 0; i < kPresses; ++i) {
        t.start();
        w->lbWord->setText(BenchWord(i));
        w->lbTranskr->setText("[" + BenchWord(i) + "]");
        w->playPanel->repaint();
        bareMs.push_back(t.nsecsElapsed() / 1e6);
    }

    // Delay end to samples: a real speech job with the first English voice.
    int english = -1;
    const QList<TVoiceInfo> voices = TSpVoice::GetVoices();
    for (int i = 0; i < voices.size() && english < 0; ++i)
        if (voices[i].Language == "409")
            english = i;
    // Atomic because the sink may be called from a speech thread. The value -1 means that no
    // samples have come yet.
    std::atomic<qint64> firstSample = -1;
    QElapsedTimer clock;
    clock.start();
    TSpVoice::SetSampleSink([&](const QString&, const QList<qint16>&, int) {
        qint64 expected = -1;
        // Stores the time only while firstSample is still -1, so later blocks of the same word
        // leave the first time in place.
        firstSample.compare_exchange_strong(expected, clock.nsecsElapsed());
    });
    TSpVoice::WarmUp();
    std::vector<double> speechMs;
    // The setting counts voices from one: index 0 is stored as 1, and an english of -1 becomes 0.
    ProgramSettings.languageFirst = static_cast<uint16_t>(english + 1);
    trainer->StartSpeech = [w](quint16 voice, quint16 volume, int rate, const QString& text) {
        TSpeechThread::Start(w, voice, volume, rate, text);
    };
    w->tbtAudio1->setChecked(true);
    w->tbtSequence->setChecked(false);
    for (int i = 0; i < 10 && english >= 0; ++i) {
        QTest::keyClick(w, Qt::Key_Right);
        w->DelayTimer->stop();
        // The ticks are called by hand with the timer stopped, so the real wait stays out of the
        // measurement.
        for (int k = 0; k < 4; ++k)
            trainer->DelayTimerTick();
        firstSample = -1;
        const qint64 delayEnd = clock.nsecsElapsed();
        trainer->DelayTimerTick(); // the fifth tick: the word is spoken
        // Waits for the samples and also for the speech to end and its threads to go, so the next
        // word starts with nothing of this one running. Events are processed meanwhile so that the
        // main thread's queued work goes on.
        while (firstSample < 0 || w->SpeechOn || TSpeechThread::Count() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        // Nanoseconds to milliseconds: samples at 1,250,000,000 after a delay end at 1,200,000,000
        // give 50 ms.
        speechMs.push_back((firstSample - delayEnd) / 1e6);
    }

    std::printf("trainer bench: %d-word exercise, %d presses\n", kSet, kPresses);
    std::printf("  Right arrow to repainted card  median %6.2f ms   bare label repaint median "
                "%6.2f ms   ratio %.2f\n",
                Median(keyMs), Median(bareMs), Median(keyMs) / Median(bareMs));
    if (english >= 0)
        std::printf("  delay end to synthesised samples of the word  median %6.1f ms\n",
                    Median(speechMs));
    // The speech jobs were started with a pointer to the window, so they are stopped before it is
    // deleted.
    TSpeechThread::StopAll();
    delete w;
    DM = nullptr;
    return 0;
}
