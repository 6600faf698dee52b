// The list of words a learner pastes into the list window: read as UTF-8 and as
// UTF-16, with the program's limits and with small ones that reach the cap on rows
// and the refusals.
#include "FuzzSupport.h"

#include "store/uTypes.h"
#include "uWordListInput.h"

namespace {

bool clean(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0xfeff)
            return false;
        if (s[i].isHighSurrogate() && !(i + 1 < s.size() && s[i + 1].isLowSurrogate()))
            return false;
        if (s[i].isLowSurrogate() && !(i > 0 && s[i - 1].isHighSurrogate()))
            return false;
    }
    return !s.startsWith(QLatin1Char(' ')) && !s.endsWith(QLatin1Char(' ')) &&
           !s.contains(QStringLiteral("  "));
}

void parse(const QString& text, const TListLimits& limits) {
    const TParsedList p = ParseWordList(text, limits);
    // Every line is a row, empty, a repeat, refused or left out.
    FUZZ_CHECK(p.rows.size() + p.refused.size() + p.empty + p.duplicates + p.leftOut == p.lines);
    FUZZ_CHECK(p.rows.size() <= limits.maxRows);
    FUZZ_CHECK(p.leftOut == 0 || p.rows.size() == limits.maxRows);
    int last = 0;
    for (const TListRow& r : p.rows) {
        FUZZ_CHECK(!r.word.isEmpty() && clean(r.word) && clean(r.translation));
        FUZZ_CHECK(CharacterCount(r.word) <= limits.maxWord);
        FUZZ_CHECK(CharacterCount(r.translation) <= limits.maxTranslation);
        FUZZ_CHECK(!r.word.contains(QLatin1Char(';')));
        FUZZ_CHECK(r.line > last && r.line <= p.lines);
        last = r.line;
        FUZZ_CHECK(CleanListText(r.word) == r.word);
    }
    for (qsizetype i = 0; i < p.rows.size(); ++i)
        for (qsizetype j = i + 1; j < p.rows.size() && j < i + 50; ++j)
            FUZZ_CHECK(p.rows[i].word.toCaseFolded() != p.rows[j].word.toCaseFolded());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString texts[] = {
        QString::fromUtf8(bytes),
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)};
    for (const QString& text : texts) {
        parse(text, TListLimits{});
        TListLimits small;
        small.maxRows = 5;
        small.maxWord = 8;
        small.maxTranslation = 10;
        parse(text, small);
    }
    return 0;
}
