// The installed voices and speech over espeak-ng. Each voice carries the language
// code the program keys its voice choices on: the Windows LCID as upper-case hex text.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

struct TVoiceInfo {
    QString Description; // readable name, unique within the list
    QString Language;    // LCID in upper-case hex without leading zeros, "" if none
    QString Identifier;  // selects the voice through espeak_SetVoiceByName
};

// One speech object: a chosen voice, volume and rate, and the text it speaks.
//
// Sound goes through espeak-ng's own playback (its audio library, PulseAudio or
// ALSA) when a device opens on the first speech. When none does, or once a sample
// sink is installed, texts are only synthesised and WaitUntilDone takes as long as
// the synthesised speech lasts, so callers behave the same with or without sound.
class TSpVoice {
public:
    TSpVoice() = default;
    TSpVoice(const TSpVoice&) = delete;
    TSpVoice& operator=(const TSpVoice&) = delete;

    // The voice at `index` in GetVoices(). False, with the voice unchanged, when the
    // index is beyond the list or there is no engine.
    bool SetVoice(int index);
    // 0..100; 0 is silence, 100 the engine's normal loudness. Clamped.
    void SetVolume(int volume);
    // -10..10, 0 normal. Clamped.
    void SetRate(int rate);
    int Volume() const { return volume_; }
    int Rate() const { return rate_; }

    // Starts speaking and returns; WaitUntilDone waits for the end. espeak-ng plays
    // to a device from the calling thread, so with a device Speak itself returns
    // only once the text has been heard. False when the engine or the voice fails or
    // Cancel was called.
    bool Speak(const QString& text);
    void WaitUntilDone();
    // Synthesises the text into samples (mono, 16 bit) at *sampleRate, for a file: never
    // to the sound device and never shown to a sample sink. When the device is open (a
    // text was heard), the engine is ended and started again, which closes it; the next
    // Speak opens it afresh. False when the engine or the voice fails or Cancel was called.
    bool SynthesizeSamples(const QString& text, QList<qint16>& samples, int* sampleRate);
    // Any thread: ends a wait and a synthesis in progress; later Speak calls fail.
    // Playback already handed to a device finishes its text.
    void Cancel() { cancel_ = true; }

    // espeak's words per minute for a rate: 175 at 0, three times as fast at 10 and
    // three times as slow at -10, kept within espeak's limits.
    static int WordsPerMinute(int rate);

    // Receives every text spoken from now on with its samples (mono, 16 bit) and the
    // sample rate, on the speaking thread. Installing one, even an empty one, keeps
    // this process off the sound device for good: it exists for tests.
    using TSampleSink =
        std::function<void(const QString& text, const QList<qint16>& samples, int sampleRate)>;
    static void SetSampleSink(TSampleSink sink);

    // All installed language voices, in the same order on every call and run as
    // long as the installed voices stay the same. Empty when the engine is missing.
    static QList<TVoiceInfo> GetVoices();

    // Loads the engine and a voice now so the first speech does not pay for it. Any
    // thread, any number of times; makes no sound.
    static void WarmUp();

    // espeak-ng is not reentrant: every call into it, here or elsewhere, is made
    // while holding this lock. Speech played to a device holds it while it plays.
    static std::mutex& EngineLock();

    // Initialises the engine (synchronous output, no audio device) on first use.
    // The caller holds EngineLock(). False when espeak-ng could not start.
    static bool EnsureEngine();

    // The LCID text for a language tag such as "en-us" or "pt-BR". A tag that is
    // not known falls back to its shorter forms ("en-gb-x-rp" -> "en-gb");
    // "" when none is known.
    static QString LcidForTag(const QString& tag);

private:
    // With the engine's lock held: the engine started, this voice's name, rate and
    // volume set.
    bool prepareEngine();
    QByteArray voice_; // espeak identifier; empty: espeak's default voice
    int volume_ = 100;
    int rate_ = 0;
    std::atomic<bool> cancel_ = false;
    std::chrono::steady_clock::time_point doneAt_{};
};
