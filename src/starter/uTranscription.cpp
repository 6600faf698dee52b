#include "uTranscription.h"

#include <QStringList>

#include <espeak-ng/speak_lib.h>

#include <utility>

namespace {

// Old symbol to IPA, two-symbol units first. Mueller writes the schwa "ɜ" and the long
// "ɜ:" apart, "ɘ" for the open o, "ɛ" for e and "↗"/"↘" for the stress marks; a few
// entries spell k as "c" ("clæm").
constexpr std::pair<const char16_t*, const char16_t*> kNotation[] = {
    {u"ɜ:", u"ɜː"}, {u"ɜʊ", u"əʊ"}, {u"ɘ:", u"ɔː"}, {u"ɘɪ", u"ɔɪ"}, {u"ɘʊ", u"əʊ"}, {u"ɛɪ", u"eɪ"},
    {u"ɛɜ", u"eə"}, {u"ɛʊ", u"əʊ"}, {u"eɜ", u"eə"}, {u"ɪɜ", u"ɪə"}, {u"ʊɜ", u"ʊə"}, {u"ɪ:", u"iː"},
    {u"ʊ:", u"uː"}, {u"i:", u"iː"}, {u"ɑ:", u"ɑː"}, {u"a:", u"ɑː"}, {u"oʊ", u"əʊ"}, {u"ɜ", u"ə"},
    {u"ɘ", u"ɒ"},   {u"ɛ", u"e"},   {u"↗", u"ˈ"},   {u"↘", u"ˌ"},   {u":", u"ː"},   {u"c", u"k"},
};

bool IsStress(QChar c) {
    return c == QChar(0x02C8) || c == QChar(0x02CC);
}

bool IsIpaVowel(QChar c) {
    static const QString vowels = QStringLiteral(u"aeiouæɑɒɔəɜɪʊʌɐ");
    return vowels.contains(c);
}

// Consonant clusters that may open an English syllable.
bool IsOnset(const QString& c) {
    static const QStringList onsets = {
        QStringLiteral(u"pl"),  QStringLiteral(u"pr"),  QStringLiteral(u"pj"),
        QStringLiteral(u"bl"),  QStringLiteral(u"br"),  QStringLiteral(u"bj"),
        QStringLiteral(u"tr"),  QStringLiteral(u"tj"),  QStringLiteral(u"tw"),
        QStringLiteral(u"dr"),  QStringLiteral(u"dj"),  QStringLiteral(u"dw"),
        QStringLiteral(u"kl"),  QStringLiteral(u"kr"),  QStringLiteral(u"kj"),
        QStringLiteral(u"kw"),  QStringLiteral(u"gl"),  QStringLiteral(u"gr"),
        QStringLiteral(u"gj"),  QStringLiteral(u"gw"),  QStringLiteral(u"fl"),
        QStringLiteral(u"fr"),  QStringLiteral(u"fj"),  QStringLiteral(u"θr"),
        QStringLiteral(u"θw"),  QStringLiteral(u"θj"),  QStringLiteral(u"ʃr"),
        QStringLiteral(u"sp"),  QStringLiteral(u"st"),  QStringLiteral(u"sk"),
        QStringLiteral(u"sm"),  QStringLiteral(u"sn"),  QStringLiteral(u"sl"),
        QStringLiteral(u"sw"),  QStringLiteral(u"sf"),  QStringLiteral(u"sj"),
        QStringLiteral(u"vj"),  QStringLiteral(u"mj"),  QStringLiteral(u"nj"),
        QStringLiteral(u"lj"),  QStringLiteral(u"hj"),  QStringLiteral(u"spl"),
        QStringLiteral(u"spr"), QStringLiteral(u"spj"), QStringLiteral(u"str"),
        QStringLiteral(u"stj"), QStringLiteral(u"skr"), QStringLiteral(u"skw"),
        QStringLiteral(u"skj"), QStringLiteral(u"tʃ"),  QStringLiteral(u"dʒ"),
    };
    if (c.size() == 1)
        return c != QStringLiteral(u"ŋ");
    return onsets.contains(c);
}

// Moves each stress mark that stands right before a vowel back over the longest
// consonant cluster before it that can open a syllable ("blˈɒnd" -> "ˈblɒnd").
QString StressBeforeOnset(QString s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!IsStress(s[i]) || i + 1 >= s.size() || !IsIpaVowel(s[i + 1]))
            continue;
        qsizetype start = i;
        while (start > 0 && !IsIpaVowel(s[start - 1]) && !IsStress(s[start - 1]) &&
               s[start - 1] != QLatin1Char(' ') && s[start - 1] != QChar(0x02D0))
            --start;
        qsizetype onset = i;
        for (qsizetype from = start; from < i; ++from)
            if (IsOnset(s.mid(from, i - from))) {
                onset = from;
                break;
            }
        if (onset < i) {
            const QChar mark = s[i];
            s.remove(i, 1);
            s.insert(onset, mark);
        }
    }
    return s;
}

} // namespace

QString MuellerToIpa(const QString& raw) {
    // A stray "ʌ" the electronic edition left before a first stress mark ("ʌ↗dædɪ").
    QString old = raw.trimmed();
    if (old.size() > 2 && old[0] == QChar(u'ʌ') && (old[1] == QChar(u'↗') || old[1] == QChar(u'↘')))
        old.remove(0, 1);
    QString out;
    out.reserve(old.size() + 8);
    qsizetype i = 0;
    while (i < old.size()) {
        bool done = false;
        for (const auto& [from, to] : kNotation) {
            const QString f = QString::fromUtf16(from);
            if (QStringView(old).mid(i, f.size()) != f)
                continue;
            // "ɪɜ:" is ɪ and a long ɜ, not the diphthong.
            if (f.size() == 2 && f[1] == QChar(u'ɜ') && i + 2 < old.size() &&
                old[i + 2] == QLatin1Char(':'))
                continue;
            out += QString::fromUtf16(to);
            i += f.size();
            done = true;
            break;
        }
        if (!done)
            out += old[i++];
    }
    out = out.trimmed();
    while (!out.isEmpty() && IsStress(out.back()))
        out.chop(1);
    return out;
}

QString TidyEspeakIpa(const QString& raw) {
    static constexpr std::pair<const char16_t*, const char16_t*> kSwaps[] = {
        {u"ɹ", u"r"}, {u"ɛ", u"e"}, {u"ɐ", u"ə"}, {u"ᵻ", u"ɪ"},   {u"ɚ", u"ə"},
        {u"ɾ", u"t"}, {u"ɡ", u"g"}, {u"ɬ", u"l"}, {u"oː", u"ɔː"}, {u"_", u" "},
    };
    QString s = raw;
    for (const auto& [from, to] : kSwaps)
        s.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    static const QString allowed = QStringLiteral(u"abdefhijklmnoprstuvwzæɑɒɔəɜɪʊʌθðʃʒŋgˈˌː ");
    QString kept;
    for (const QChar c : s)
        if (allowed.contains(c))
            kept += c;
    kept = kept.simplified();
    // espeak's "a" is the vowel of "cat" unless it starts a diphthong.
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept[i] == QLatin1Char('a') &&
            (i + 1 >= kept.size() || !QStringLiteral(u"ɪʊː").contains(kept[i + 1])))
            kept[i] = QChar(u'æ');
    // espeak ends a word in "i" where the dictionary writes the short "ɪ" (happy).
    if (kept.endsWith(QLatin1Char('i')))
        kept.back() = QChar(u'ɪ');
    // Like the dictionary, no stress mark on a word of one syllable.
    QStringList words = StressBeforeOnset(kept).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& w : words) {
        int nuclei = 0;
        for (qsizetype i = 0; i < w.size(); ++i)
            if (IsIpaVowel(w[i]) && (i == 0 || !IsIpaVowel(w[i - 1])))
                ++nuclei;
        if (nuclei <= 1)
            w.remove(QChar(0x02C8)).remove(QChar(0x02CC));
    }
    return words.join(QLatin1Char(' '));
}

TEspeakIpa::~TEspeakIpa() {
    if (state_ == 1)
        espeak_Terminate();
}

bool TEspeakIpa::Start() {
    if (state_ == 0) {
        // DONT_EXIT: without it espeak ends the process when its data is missing.
        const int rate =
            espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        state_ = rate > 0 && espeak_SetVoiceByName("en") == EE_OK ? 1 : -1;
    }
    return state_ == 1;
}

QString TEspeakIpa::Transcribe(const QString& text) {
    if (!Start())
        return {};
    const QByteArray utf8 = text.toUtf8();
    const void* pos = utf8.constData();
    QString raw;
    while (pos) {
        const char* phonemes = espeak_TextToPhonemes(&pos, espeakCHARS_UTF8, espeakPHONEMES_IPA);
        if (!phonemes)
            break;
        if (!raw.isEmpty())
            raw += QLatin1Char(' ');
        raw += QString::fromUtf8(phonemes);
    }
    return TidyEspeakIpa(raw);
}
