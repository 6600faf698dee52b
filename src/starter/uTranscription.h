// Transcriptions for the starter base: the dictionary's old notation turned into
// today's IPA, and espeak-ng's IPA for words the dictionary gives none.
#pragma once

#include <QString>

// The dictionary's notation ("↗gɜʊ", "tɛɪk", "bɘ:d") in IPA ("ˈgəʊ", "teɪk", "bɔːd").
QString MuellerToIpa(const QString& old);

// espeak-ng's raw IPA cleaned to the same style: only IPA letters and marks, "r" for
// "ɹ", the stress marks moved before the stressed syllable's onset.
QString TidyEspeakIpa(const QString& raw);

// espeak-ng's English voice, started on first use.
class TEspeakIpa {
public:
    TEspeakIpa() = default;
    TEspeakIpa(const TEspeakIpa&) = delete;
    TEspeakIpa& operator=(const TEspeakIpa&) = delete;
    ~TEspeakIpa();

    // The tidied IPA of a word or phrase; empty when espeak-ng cannot start.
    QString Transcribe(const QString& text);

private:
    bool Start();
    int state_ = 0; // 0 not started, 1 running, -1 failed
};
