// The speech object and the speech job over the real espeak-ng. Apart from the first
// test, texts are only synthesised and caught by a sample sink, so nothing is heard.
#include "platform/sapi/SpVoice.h"
#include "uGlobals.h"
#include "uMain.h"
#include "uSpeechThread.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct TSpoken {
    QString text;
    QList<qint16> samples;
};

// What the sink has caught, in order, from whichever thread spoke.
class TSpokenLog {
public:
    void add(const QString& text, const QList<qint16>& samples) {
        std::function<void()> hook;
        {
            std::lock_guard guard(lock_);
            items_.append({text, samples});
            hook = whileSpeaking_;
        }
        if (hook)
            hook();
    }
    QList<TSpoken> take() {
        std::lock_guard guard(lock_);
        return std::exchange(items_, {});
    }
    QStringList texts() {
        std::lock_guard guard(lock_);
        QStringList t;
        for (const TSpoken& s : items_)
            t << s.text;
        return t;
    }
    // Runs on the speaking thread after each text has been synthesised.
    void setWhileSpeaking(std::function<void()> hook) {
        std::lock_guard guard(lock_);
        whileSpeaking_ = std::move(hook);
    }

private:
    std::mutex lock_;
    QList<TSpoken> items_;
    std::function<void()> whileSpeaking_;
};

// Installed on first use: from then on this process makes no sound.
TSpokenLog& Spoken() {
    static TSpokenLog* log = [] {
        auto* l = new TSpokenLog;
        TSpVoice::SetSampleSink(
            [l](const QString& text, const QList<qint16>& samples, int) { l->add(text, samples); });
        return l;
    }();
    return *log;
}

bool Silent(const QList<qint16>& s) {
    return std::all_of(s.begin(), s.end(), [](qint16 v) { return v == 0; });
}

int Peak(const QList<qint16>& s) {
    int peak = 0;
    for (qint16 v : s)
        peak = std::max(peak, std::abs(int(v)));
    return peak;
}

// The voices' list position of an American English voice, else the first voice.
int EnglishVoice() {
    const QList<TVoiceInfo> voices = TSpVoice::GetVoices();
    for (qsizetype i = 0; i < voices.size(); ++i)
        if (voices[i].Language == QLatin1String("409"))
            return int(i);
    return 0;
}

QList<qint16> SpeakWith(int rate, int volume, const QString& text) {
    TSpVoice voice;
    if (!voice.SetVoice(EnglishVoice()))
        return {};
    voice.SetRate(rate);
    voice.SetVolume(volume);
    Spoken().take();
    if (!voice.Speak(text))
        return {};
    const QList<TSpoken> spoken = Spoken().take();
    return spoken.size() == 1 ? spoken[0].samples : QList<qint16>{};
}

// The main window with its own program folder, and what the job does to it.
struct Trainer {
    QTemporaryDir dir;
    std::unique_ptr<TfMain> w;
    int doNextCalls = 0;
    QList<bool> speechOnAtDoNext;
    QList<bool> speechOnWhileSpeaking; // as the main thread saw it
    QString followUp;                  // spoken through doNext, once

    Trainer() {
        SetProgramPath(dir.filePath("Lexaro"));
        Spoken().take();
        w = std::make_unique<TfMain>();
        w->OnDoNext = [this] {
            ++doNextCalls;
            speechOnAtDoNext << w->SpeechOn;
            if (!followUp.isEmpty())
                TSpeechThread::Start(w.get(), quint16(EnglishVoice()), 100, 0,
                                     std::exchange(followUp, QString()));
        };
        Spoken().setWhileSpeaking([this] {
            QMetaObject::invokeMethod(
                qApp, [this] { speechOnWhileSpeaking << w->SpeechOn; },
                Qt::BlockingQueuedConnection);
        });
    }
    ~Trainer() {
        TSpeechThread::StopAll();
        Spoken().setWhileSpeaking({});
        w.reset();
        SetProgramPath(QString());
    }
};

} // namespace

class TstSpeech : public QObject {
    Q_OBJECT

private slots:
    // First, before the sink keeps the process away from the sound device.
    void speaksWithOrWithoutDevice();

    void rateMapping_data();
    void rateMapping();
    void rateAndVolumeReachTheEngine();
    void voiceIndexBeyondTheList();

    void job_data();
    void job();
    void jobFindingSpeechOnEndsAtOnce();
    void twoJobsStartedTogether();
    void stopAllCutsTheJobShort();

    void warmUpAndSpeechFromThreadsAtOnce();
};

void TstSpeech::speaksWithOrWithoutDevice() {
    // Silent, so that a machine with sound hears nothing; one without sound (or whose
    // device does not open) still speaks the text.
    TSpVoice voice;
    QVERIFY(voice.SetVoice(EnglishVoice()));
    voice.SetVolume(0);
    for (const QString& text : {QStringLiteral("Hello"), QStringLiteral("again")}) {
        QVERIFY2(voice.Speak(text), qPrintable(text));
        voice.WaitUntilDone();
    }
}

void TstSpeech::rateMapping_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("wpm");
    QTest::newRow("normal") << 0 << 175;
    QTest::newRow("fastest: 525 kept at espeak's maximum") << 10 << 450;
    QTest::newRow("slowest: 58 kept at espeak's minimum") << -10 << 80;
    QTest::newRow("half way up: root of three") << 5 << 303;
    QTest::newRow("half way down") << -5 << 101;
    QTest::newRow("one step up") << 1 << 195;
    QTest::newRow("beyond 10 counts as 10") << 25 << 450;
    QTest::newRow("beyond -10 counts as -10") << -25 << 80;
}

void TstSpeech::rateMapping() {
    QFETCH(int, rate);
    QFETCH(int, wpm);
    QCOMPARE(TSpVoice::WordsPerMinute(rate), wpm);
    TSpVoice voice;
    voice.SetRate(rate);
    QCOMPARE(voice.Rate(), std::clamp(rate, -10, 10));
}

void TstSpeech::rateAndVolumeReachTheEngine() {
    const QString text = QStringLiteral("The quick brown fox");
    const QList<qint16> slow = SpeakWith(-10, 100, text);
    const QList<qint16> normal = SpeakWith(0, 100, text);
    const QList<qint16> fast = SpeakWith(10, 100, text);
    QVERIFY(!Silent(normal));
    QVERIFY2(slow.size() > normal.size() * 3 / 2, qPrintable(QString::number(slow.size())));
    QVERIFY2(fast.size() < normal.size() * 2 / 3, qPrintable(QString::number(fast.size())));

    const QList<qint16> half = SpeakWith(0, 50, text);
    const QList<qint16> none = SpeakWith(0, 0, text);
    QVERIFY(Peak(half) > 0);
    QVERIFY(Peak(half) < Peak(normal));
    // Silence still lasts as long as the speech.
    QVERIFY(!none.isEmpty());
    QVERIFY(Silent(none));
    QVERIFY(std::abs(none.size() - normal.size()) < normal.size() / 10);
}

void TstSpeech::voiceIndexBeyondTheList() {
    const int count = int(TSpVoice::GetVoices().size());
    QVERIFY(count > 0);
    TSpVoice voice;
    QVERIFY(voice.SetVoice(count - 1));
    QVERIFY(!voice.SetVoice(count));
    QVERIFY(!voice.SetVoice(-1));
}

// A job's text, then the text waiting for doNext, which the trainer speaks through a
// new job: the first text's failure must not keep the second from being spoken.
void TstSpeech::job_data() {
    QTest::addColumn<bool>("voiceExists");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QStringList>("spoken");
    QTest::newRow("spoken") << true << 100 << QStringList{"Hello", "next"};
    QTest::newRow("volume 0 is silent") << true << 0 << QStringList{"Hello", "next"};
    QTest::newRow("voice number beyond the list") << false << 100 << QStringList{"next"};
}

void TstSpeech::job() {
    QFETCH(bool, voiceExists);
    QFETCH(int, volume);
    QFETCH(QStringList, spoken);
    Trainer t;
    t.followUp = QStringLiteral("next");
    const int index = voiceExists ? EnglishVoice() : int(TSpVoice::GetVoices().size());

    TSpeechThread::Start(t.w.get(), quint16(index), quint16(volume), 0, QStringLiteral("Hello"));
    QTRY_COMPARE(t.doNextCalls, 2);
    QTRY_COMPARE(TSpeechThread::Count(), 0);

    const QList<TSpoken> items = Spoken().take();
    QStringList texts;
    for (const TSpoken& s : items)
        texts << s.text;
    QCOMPARE(texts, spoken);
    for (const TSpoken& s : items) {
        QVERIFY(!s.samples.isEmpty());
        QCOMPARE(Silent(s.samples), s.text == QLatin1String("Hello") && volume == 0);
    }
    // SpeechOn is set while a text is spoken and cleared before doNext.
    QCOMPARE(t.speechOnWhileSpeaking, QList<bool>(items.size(), true));
    QCOMPARE(t.speechOnAtDoNext, (QList<bool>{false, false}));
    QVERIFY(!t.w->SpeechOn);
}

void TstSpeech::jobFindingSpeechOnEndsAtOnce() {
    Trainer t;
    t.w->SpeechOn = true; // another job is speaking
    TSpeechThread::Start(t.w.get(), quint16(EnglishVoice()), 100, 0, QStringLiteral("Hello"));
    QTRY_COMPARE(TSpeechThread::Count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(Spoken().texts(), QStringList());
    QCOMPARE(t.doNextCalls, 0);
    QVERIFY(t.w->SpeechOn); // not cleared: that is the speaking job's business
}

void TstSpeech::twoJobsStartedTogether() {
    Trainer t;
    const quint16 voice = quint16(EnglishVoice());
    const QString first = QStringLiteral("Good morning to everybody here");
    const QString second = QStringLiteral("Good evening to everybody there");
    TSpeechThread::Start(t.w.get(), voice, 100, 0, first);
    TSpeechThread::Start(t.w.get(), voice, 100, 0, second);
    QTRY_COMPARE(TSpeechThread::Count(), 0);
    QCoreApplication::processEvents();

    const QStringList texts = Spoken().texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts[0] == first || texts[0] == second);
    QCOMPARE(t.doNextCalls, 1);
    QVERIFY(!t.w->SpeechOn);
}

void TstSpeech::stopAllCutsTheJobShort() {
    Trainer t;
    t.followUp = QStringLiteral("never spoken");
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("This sentence takes a while to say. ");
    TSpeechThread::Start(t.w.get(), quint16(EnglishVoice()), 100, 0, longText);
    // Synthesised and seen by the main thread: the job now waits for the speech's end.
    QTRY_COMPARE(t.speechOnWhileSpeaking.size(), 1);

    TSpeechThread::StopAll();
    QCOMPARE(TSpeechThread::Count(), 0);
    // The ending steps still ran; the text doNext offered found no job to speak it.
    QVERIFY(!t.w->SpeechOn);
    QCOMPARE(t.doNextCalls, 1);
    QCOMPARE(Spoken().texts(), QStringList{longText});

    // Jobs start again afterwards.
    TSpeechThread::Start(t.w.get(), quint16(EnglishVoice()), 100, 0, QStringLiteral("back"));
    QTRY_COMPARE(t.doNextCalls, 2);
    QCOMPARE(Spoken().texts(), (QStringList{longText, "back"}));
}

void TstSpeech::warmUpAndSpeechFromThreadsAtOnce() {
    const int index = EnglishVoice();
    Spoken().take();
    std::latch start(3);
    bool ok[2] = {false, false};
    int voiceCount = 0;
    auto speak = [&](int k, const QString& text) {
        TSpVoice voice;
        const bool chosen = voice.SetVoice(index);
        start.arrive_and_wait();
        ok[k] = chosen && voice.Speak(text);
        voice.WaitUntilDone();
    };
    std::thread a(speak, 0, QStringLiteral("alpha"));
    std::thread b(speak, 1, QStringLiteral("beta"));
    std::thread c([&] {
        start.arrive_and_wait();
        TSpVoice::WarmUp();
        voiceCount = int(TSpVoice::GetVoices().size());
        TSpVoice::WarmUp();
    });
    a.join();
    b.join();
    c.join();

    QVERIFY(ok[0]);
    QVERIFY(ok[1]);
    QVERIFY(voiceCount > 0);
    QList<TSpoken> items = Spoken().take();
    std::sort(items.begin(), items.end(),
              [](const TSpoken& x, const TSpoken& y) { return x.text < y.text; });
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].text, QStringLiteral("alpha"));
    QCOMPARE(items[1].text, QStringLiteral("beta"));
    QVERIFY(!Silent(items[0].samples));
    QVERIFY(!Silent(items[1].samples));
}

QTEST_MAIN(TstSpeech)
#include "tst_speech.moc"
