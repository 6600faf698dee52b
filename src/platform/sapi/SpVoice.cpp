#include "SpVoice.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

struct TTagLcid {
    const char* tag; // lower case
    quint16 lcid;
};

// espeak language tags to Windows LCIDs. A plain language tag gets the LCID of the
// country Windows gives that language by default, except where espeak's plain tag
// names another country's speech (noted).
constexpr TTagLcid kTagLcids[] = {
    {"af", 0x0436},     {"am", 0x045E},    {"ar", 0x0401},      {"as", 0x044D},
    {"az", 0x042C},     {"ba", 0x046D},    {"be", 0x0423},      {"bg", 0x0402},
    {"bn", 0x0445},     {"bs", 0x141A},    {"ca", 0x0403},      {"chr", 0x045C},
    {"cmn", 0x0804},    {"cs", 0x0405},    {"cy", 0x0452},      {"da", 0x0406},
    {"de", 0x0407},     {"de-at", 0x0C07}, {"de-ch", 0x0807},   {"el", 0x0408},
    {"en", 0x0809}, // espeak's plain English is British
    {"en-029", 0x2409}, {"en-au", 0x0C09}, {"en-ca", 0x1009},   {"en-gb", 0x0809},
    {"en-ie", 0x1809},  {"en-in", 0x4009}, {"en-nz", 0x1409},   {"en-us", 0x0409},
    {"en-za", 0x1C09},  {"es", 0x0C0A},    {"es-419", 0x580A},  {"es-es", 0x0C0A},
    {"es-mx", 0x080A},  {"et", 0x0425},    {"eu", 0x042D},      {"fa", 0x0429},
    {"fi", 0x040B},     {"fil", 0x0464},   {"fr", 0x040C},      {"fr-be", 0x080C},
    {"fr-ca", 0x0C0C},  {"fr-ch", 0x100C}, {"fr-fr", 0x040C},   {"ga", 0x083C},
    {"gd", 0x0491},     {"gl", 0x0456},    {"gn", 0x0474},      {"gu", 0x0447},
    {"ha", 0x0468},     {"haw", 0x0475},   {"he", 0x040D},      {"hi", 0x0439},
    {"hr", 0x041A},     {"hu", 0x040E},    {"hy", 0x042B},      {"id", 0x0421},
    {"ig", 0x0470},     {"is", 0x040F},    {"it", 0x0410},      {"ja", 0x0411},
    {"ka", 0x0437},     {"kk", 0x043F},    {"kl", 0x046F},      {"km", 0x0453},
    {"kn", 0x044B},     {"ko", 0x0412},    {"kok", 0x0457},     {"ky", 0x0440},
    {"la", 0x0476},     {"lb", 0x046E},    {"lo", 0x0454},      {"lt", 0x0427},
    {"lv", 0x0426},     {"mi", 0x0481},    {"mk", 0x042F},      {"ml", 0x044C},
    {"mn", 0x0450},     {"mr", 0x044E},    {"ms", 0x043E},      {"mt", 0x043A},
    {"my", 0x0455},     {"nb", 0x0414},    {"ne", 0x0461},      {"nl", 0x0413},
    {"nl-be", 0x0813},  {"nn", 0x0814},    {"no", 0x0414},      {"om", 0x0472},
    {"or", 0x0448},     {"pa", 0x0446},    {"pap", 0x0479},     {"pl", 0x0415},
    {"pt", 0x0816}, // espeak's plain Portuguese is Portugal's
    {"pt-br", 0x0416},  {"pt-pt", 0x0816}, {"qu", 0x046B},      {"quc", 0x0486},
    {"ro", 0x0418},     {"ru", 0x0419},    {"sd", 0x0859},      {"si", 0x045B},
    {"sk", 0x041B},     {"sl", 0x0424},    {"smj", 0x143B},     {"so", 0x0477},
    {"sq", 0x041C},     {"sr", 0x281A},    {"sr-latn", 0x241A}, {"sv", 0x041D},
    {"sw", 0x0441},     {"ta", 0x0449},    {"te", 0x044A},      {"tg", 0x0428},
    {"th", 0x041E},     {"tk", 0x0442},    {"tn", 0x0432},      {"tr", 0x041F},
    {"tt", 0x0444},     {"ug", 0x0480},    {"uk", 0x0422},      {"ur", 0x0420},
    {"uz", 0x0443},     {"vi", 0x042A},    {"xh", 0x0434},      {"yo", 0x046A},
    {"yue", 0x0C04}, // Cantonese: Windows files it under Hong Kong
    {"zh", 0x0804},     {"zh-cn", 0x0804}, {"zh-hk", 0x0C04},   {"zh-tw", 0x0404},
    {"zu", 0x0435},
};

int LookUp(const QByteArray& tag) {
    for (const auto& e : kTagLcids) {
        if (tag == e.tag)
            return e.lcid;
    }
    return -1;
}

// espeak's language list: pairs of a priority byte and a zero-terminated tag, ended
// by a zero priority. The first tag is the voice's own language.
QByteArray PrimaryTag(const char* languages) {
    if (!languages || !languages[0])
        return {};
    return QByteArray(languages + 1);
}

bool IsLanguageVoice(const espeak_VOICE& v) {
    // Variants only change a voice's sound; mbrola voices need data we do not ship.
    if (!v.identifier || !v.languages || !v.languages[0])
        return false;
    if (std::strncmp(v.identifier, "mb/", 3) == 0 || std::strstr(v.identifier, "!v") != nullptr)
        return false;
    return std::strcmp(v.languages + 1, "variant") != 0;
}

enum class TEngineState { Untried, Ready, Failed };
TEngineState gEngine = TEngineState::Untried; // guarded by EngineLock()
int gSampleRate = 0;                          // guarded by EngineLock()
bool gWarm = false;                           // guarded by EngineLock()

// The sound device: tried on the first speech, given up for good when it fails to
// open or a sample sink is installed. espeak's audio library refuses to open a
// device twice, so once left, device output is never switched back on.
enum class TDevice { Untried, Ready, Failed, Off };
TDevice gDevice = TDevice::Untried; // guarded by EngineLock()
bool gOutputToDevice = false;       // espeak's current output mode; guarded by EngineLock()

std::mutex gSinkLock;
TSpVoice::TSampleSink gSink; // guarded by gSinkLock
std::atomic<bool> gSinkInstalled = false;

// Where the synthesis callback puts what espeak hands over; set only for one
// synthesis while EngineLock() is held.
struct TCapture {
    qint64 count = 0;
    QList<qint16>* keep = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};
TCapture* gCapture = nullptr;

int OnSamples(short* wav, int count, espeak_EVENT*) {
    TCapture* c = gCapture;
    if (!c)
        return 0; // device output: espeak reports events only
    if (c->cancel && c->cancel->load())
        return 1; // stops the synthesis
    if (wav && count > 0) {
        c->count += count;
        if (c->keep) {
            const qsizetype at = c->keep->size();
            c->keep->resize(at + count);
            std::copy(wav, wav + count, c->keep->begin() + at);
        }
    }
    return 0;
}

espeak_ng_STATUS Synthesize(const QByteArray& utf8) {
    return espeak_ng_Synthesize(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                espeakCHARS_UTF8, nullptr, nullptr);
}

// Caller holds EngineLock().
void SetDeviceOutput(bool on) {
    if (gOutputToDevice == on)
        return;
    const int mode =
        on ? ENOUTPUT_MODE_SYNCHRONOUS | ENOUTPUT_MODE_SPEAK_AUDIO : ENOUTPUT_MODE_SYNCHRONOUS;
    if (espeak_ng_InitializeOutput(espeak_ng_OUTPUT_MODE(mode), 0, nullptr) == ENS_OK)
        gOutputToDevice = on;
    else if (on)
        gDevice = TDevice::Failed;
}

// Caller holds EngineLock(). Whether this speech goes to the sound device.
bool ChooseDevice() {
    if (gSinkInstalled)
        gDevice = TDevice::Off;
    if (gDevice == TDevice::Untried || gDevice == TDevice::Ready)
        SetDeviceOutput(true);
    if (gDevice == TDevice::Failed || gDevice == TDevice::Off)
        SetDeviceOutput(false);
    return gOutputToDevice;
}

} // namespace

std::mutex& TSpVoice::EngineLock() {
    static std::mutex lock;
    return lock;
}

bool TSpVoice::EnsureEngine() {
    if (gEngine == TEngineState::Untried) {
        // DONT_EXIT: without it espeak ends the whole process when its data is missing.
        const int rate =
            espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        gEngine = rate > 0 ? TEngineState::Ready : TEngineState::Failed;
        if (rate > 0) {
            gSampleRate = rate;
            espeak_SetSynthCallback(OnSamples);
        }
    }
    return gEngine == TEngineState::Ready;
}

void TSpVoice::WarmUp() {
    std::lock_guard guard(EngineLock());
    if (!EnsureEngine() || gWarm)
        return;
    gWarm = true;
    if (gOutputToDevice)
        return; // something has been spoken already
    // A silent word loads a voice and its dictionary, never reaching a device.
    espeak_ng_SetVoiceByName("en");
    espeak_SetParameter(espeakVOLUME, 0, 0);
    TCapture capture;
    gCapture = &capture;
    Synthesize(QByteArrayLiteral("Hi!"));
    gCapture = nullptr;
}

void TSpVoice::SetSampleSink(TSampleSink sink) {
    std::lock_guard guard(gSinkLock);
    gSink = std::move(sink);
    gSinkInstalled = true;
}

int TSpVoice::WordsPerMinute(int rate) {
    rate = std::clamp(rate, -10, 10);
    const double wpm = espeakRATE_NORMAL * std::pow(3.0, rate / 10.0);
    return std::clamp(int(std::lround(wpm)), espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
}

bool TSpVoice::SetVoice(int index) {
    const QList<TVoiceInfo> voices = GetVoices();
    if (index < 0 || index >= voices.size())
        return false;
    voice_ = voices[index].Identifier.toUtf8();
    return true;
}

void TSpVoice::SetVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
}

void TSpVoice::SetRate(int rate) {
    rate_ = std::clamp(rate, -10, 10);
}

bool TSpVoice::prepareEngine() {
    if (!EnsureEngine())
        return false;
    const QByteArray voice = voice_.isEmpty() ? QByteArrayLiteral("en") : voice_;
    if (espeak_ng_SetVoiceByName(voice.constData()) != ENS_OK)
        return false;
    espeak_ng_SetParameter(espeakRATE, WordsPerMinute(rate_), 0);
    espeak_ng_SetParameter(espeakVOLUME, volume_, 0);
    return true;
}

bool TSpVoice::Speak(const QString& text) {
    doneAt_ = std::chrono::steady_clock::now();
    if (cancel_)
        return false;
    const QByteArray utf8 = text.toUtf8();
    TSampleSink sink;
    if (gSinkInstalled) {
        std::lock_guard guard(gSinkLock);
        sink = gSink;
    }
    QList<qint16> samples;
    TCapture capture;
    capture.cancel = &cancel_;
    capture.keep = sink ? &samples : nullptr;
    int sampleRate = 0;
    {
        std::lock_guard guard(EngineLock());
        if (!prepareEngine())
            return false;
        if (ChooseDevice()) {
            const espeak_ng_STATUS played = Synthesize(utf8);
            if (played == ENS_OK) {
                gDevice = TDevice::Ready;
                return true; // heard by now
            }
            if (played != ENS_AUDIO_ERROR)
                return false;
            // No device could be opened: speak without sound from now on.
            gDevice = TDevice::Failed;
            SetDeviceOutput(false);
        }
        gCapture = &capture;
        const espeak_ng_STATUS status = Synthesize(utf8);
        gCapture = nullptr;
        if (status != ENS_OK)
            return false;
        sampleRate = gSampleRate;
    }
    if (sink)
        sink(text, samples, sampleRate);
    doneAt_ += std::chrono::microseconds(capture.count * 1'000'000 / sampleRate);
    return true;
}

bool TSpVoice::SynthesizeSamples(const QString& text, QList<qint16>& samples, int* sampleRate) {
    samples.clear();
    if (cancel_)
        return false;
    const QByteArray utf8 = text.toUtf8();
    std::lock_guard guard(EngineLock());
    if (gOutputToDevice) {
        // espeak keeps its device open, and switching it back on after synchronous
        // output would open it a second time, which its audio library refuses. Ending
        // the engine closes the device; the next speech starts both again.
        espeak_ng_Terminate();
        gEngine = TEngineState::Untried;
        gOutputToDevice = false;
        gWarm = false;
        if (gDevice == TDevice::Ready)
            gDevice = TDevice::Untried;
    }
    if (!prepareEngine())
        return false;
    TCapture capture;
    capture.cancel = &cancel_;
    capture.keep = &samples;
    gCapture = &capture;
    const espeak_ng_STATUS status = Synthesize(utf8);
    gCapture = nullptr;
    if (sampleRate)
        *sampleRate = gSampleRate;
    return status == ENS_OK && !cancel_;
}

void TSpVoice::WaitUntilDone() {
    // Short slices, so that Cancel ends the wait quickly.
    using namespace std::chrono;
    while (!cancel_) {
        const auto left = doneAt_ - steady_clock::now();
        if (left <= steady_clock::duration::zero())
            return;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(left, milliseconds(20)));
    }
}

QString TSpVoice::LcidForTag(const QString& tag) {
    QByteArray key = tag.trimmed().toLower().toLatin1().replace('_', '-');
    while (!key.isEmpty()) {
        const int lcid = LookUp(key);
        if (lcid >= 0)
            return QString::number(lcid, 16).toUpper();
        const int cut = key.lastIndexOf('-');
        if (cut < 0)
            break;
        key.truncate(cut);
    }
    return {};
}

QList<TVoiceInfo> TSpVoice::GetVoices() {
    struct TEntry {
        QByteArray tag;
        TVoiceInfo info;
    };
    QList<TEntry> entries;
    {
        std::lock_guard guard(EngineLock());
        if (!EnsureEngine())
            return {};
        // The returned array is espeak's own and changes on the next call: copy it now.
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (; list && *list; ++list) {
            const espeak_VOICE& v = **list;
            if (!IsLanguageVoice(v))
                continue;
            TEntry e;
            e.tag = PrimaryTag(v.languages).toLower();
            e.info.Identifier = QString::fromUtf8(v.identifier);
            e.info.Description =
                v.name && v.name[0] ? QString::fromUtf8(v.name) : e.info.Identifier;
            entries.append(e);
        }
    }

    // The program keys saved voice choices on list positions, so the order must not
    // depend on directory listing order or on how an espeak release sorts.
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        if (a.tag != b.tag)
            return a.tag < b.tag;
        if (a.info.Description != b.info.Description)
            return a.info.Description < b.info.Description;
        return a.info.Identifier < b.info.Identifier;
    });

    QList<TVoiceInfo> voices;
    voices.reserve(entries.size());
    QSet<QString> seen;
    for (TEntry& e : entries) {
        e.info.Language = LcidForTag(QString::fromLatin1(e.tag));
        // Two voices of one name would look the same in the voice lists.
        if (seen.contains(e.info.Description))
            e.info.Description += QStringLiteral(" (%1)").arg(e.info.Identifier);
        seen.insert(e.info.Description);
        voices.append(e.info);
    }
    return voices;
}
