#include "uSpeechThread.h"

#include "platform/sapi/SpVoice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>

namespace {

// Jobs alive, touched on the main thread only (start, deletion, StopAll).
QSet<TSpeechThread*>& liveJobs() {
    static QSet<TSpeechThread*> jobs;
    return jobs;
}

bool gStopping = false; // main thread only

} // namespace

TSpeechThread::TSpeechThread(TSpeechHost* own, quint16 vIndex, quint16 vVolume, int vRate,
                             const QString& text)
    : host_(own), Own(own->HostWindow()), vIndex(vIndex), vVolume(vVolume), vRate(vRate),
      MyWord(text) {
    liveJobs().insert(this);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TSpeechThread::~TSpeechThread() {
    liveJobs().remove(this);
}

void TSpeechThread::Start(TSpeechHost* own, quint16 vIndex, quint16 vVolume, int vRate,
                          const QString& text) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (gStopping || !own)
        return;
    (new TSpeechThread(own, vIndex, vVolume, vRate, text))->start();
}

int TSpeechThread::Count() {
    return static_cast<int>(liveJobs().size());
}

void TSpeechThread::StopAll() {
    gStopping = true;
    const QList<TSpeechThread*> jobs = liveJobs().values();
    for (TSpeechThread* job : jobs)
        job->requestStop();
    for (TSpeechThread* job : jobs) {
        // A job may be blocked handing a step to this thread; run its steps while
        // waiting, or neither side would ever go on.
        while (!job->wait(QDeadlineTimer(20)))
            QCoreApplication::sendPostedEvents(job, QEvent::MetaCall);
        delete job;
    }
    gStopping = false;
}

void TSpeechThread::requestStop() {
    std::lock_guard guard(voiceLock_);
    stop_ = true;
    if (voice_)
        voice_->Cancel();
}

bool TSpeechThread::attachVoice(TSpVoice* voice) {
    std::lock_guard guard(voiceLock_);
    voice_ = voice;
    return !stop_;
}

void TSpeechThread::onMain(const std::function<void()>& step) {
    QMetaObject::invokeMethod(this, step, Qt::BlockingQueuedConnection);
}

void TSpeechThread::run() {
    // Reading and setting the flag in one main-thread step keeps two jobs started
    // close together from both speaking.
    bool speak = false;
    onMain([this, &speak] {
        if (!Own || gStopping)
            return;
        lSpeechOn = host_->IsSpeechOn();
        if (!lSpeechOn) {
            host_->SetSpeechOn();
            speak = true;
        }
    });
    if (!speak)
        return;

    {
        TSpVoice voice;
        // Failures (a voice that has gone, an engine error) end the speaking quietly.
        if (attachVoice(&voice) && voice.SetVoice(vIndex)) {
            voice.SetVolume(vVolume);
            voice.SetRate(vRate);
            if (voice.Speak(MyWord))
                voice.WaitUntilDone();
        }
        attachVoice(nullptr);
    }

    onMain([this] {
        if (Own)
            host_->SetSpeechOff();
    });
    onMain([this] {
        if (Own)
            host_->doNext();
    });
}
