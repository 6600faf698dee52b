// The installed voices, over espeak-ng. Each voice carries the language code the
// program keys its voice choices on: the Windows LCID as upper-case hex text.
#pragma once

#include <QList>
#include <QString>

#include <mutex>

struct TVoiceInfo {
    QString Description; // readable name, unique within the list
    QString Language;    // LCID in upper-case hex without leading zeros, "" if none
    QString Identifier;  // selects the voice through espeak_SetVoiceByName
};

class TSpVoice {
public:
    // All installed language voices, in the same order on every call and run as
    // long as the installed voices stay the same. Empty when the engine is missing.
    static QList<TVoiceInfo> GetVoices();

    // Loads the engine now so the first speech does not pay for it. Any thread,
    // any number of times.
    static void WarmUp();

    // espeak-ng is not reentrant: every call into it, here or elsewhere, is made
    // while holding this lock.
    static std::mutex& EngineLock();

    // Initialises the engine (synchronous output, no audio device) on first use.
    // The caller holds EngineLock(). False when espeak-ng could not start.
    static bool EnsureEngine();

    // The LCID text for a language tag such as "en-us" or "pt-BR". A tag that is
    // not known falls back to its shorter forms ("en-gb-x-rp" -> "en-gb");
    // "" when none is known.
    static QString LcidForTag(const QString& tag);
};
