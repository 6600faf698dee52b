// The job that speaks one text on a thread of its own and tells the trainer when it
// starts and ends.
#pragma once

#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>

#include <functional>
#include <mutex>

class TSpVoice;

// What the speech job needs of the window that starts it: whether a job speaks now,
// and the callbacks it runs on the main thread around its speaking.
class TSpeechHost {
public:
    virtual ~TSpeechHost() = default;
    // The job's callbacks are skipped once this window has gone.
    virtual QWidget* HostWindow() = 0;
    virtual bool IsSpeechOn() const = 0;
    virtual void SetSpeechOn() = 0;
    virtual void SetSpeechOff() = 0;
    // Speaks the text that waited while this job spoke.
    virtual void doNext() = 0;
};

class TSpeechThread : public QThread {
    Q_OBJECT
public:
    // Starts a job that speaks `text` with the installed voice at position vIndex,
    // volume 0..100 and rate -10..10, then deletes itself. Only one job speaks at a
    // time: one that finds speech on in own ends at once, without speaking and
    // without callbacks. Call on the main thread.
    static void Start(TSpeechHost* own, quint16 vIndex, quint16 vVolume, int vRate,
                      const QString& text);

    // Cuts every running job short and waits for each, running the main-thread steps
    // they hand over meanwhile; jobs started during the wait end without speaking.
    // Call on the main thread before the main window goes away.
    static void StopAll();
    // Jobs started and not yet deleted.
    static int Count();

    ~TSpeechThread() override;

protected:
    void run() override;

private:
    TSpeechThread(TSpeechHost* own, quint16 vIndex, quint16 vVolume, int vRate,
                  const QString& text);
    void onMain(const std::function<void()>& step);
    void requestStop();
    bool attachVoice(TSpVoice* voice);

    TSpeechHost* host_;
    QPointer<QWidget> Own;
    quint16 vIndex;
    quint16 vVolume;
    int vRate;
    QString MyWord;
    bool lSpeechOn = false;

    std::mutex voiceLock_;
    TSpVoice* voice_ = nullptr; // while speaking; guarded by voiceLock_
    bool stop_ = false;         // guarded by voiceLock_
};
