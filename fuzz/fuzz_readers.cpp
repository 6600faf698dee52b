// An e-reader's look-up file: whatever SQLite makes of the bytes, the words taken are
// clean and capped, every row is accounted for, and the file is left as it was.
#include "FuzzSupport.h"

#include "uReaderFiles.h"

#include <QSet>

#include <algorithm>

namespace {

// An empty string passes, which a missing context or book title needs; the caller tests the word
// itself for emptiness. The cap counts UTF-16 units, not characters.
bool clean(const QString& s, int max) {
    if (s.size() > max || s != s.trimmed())
        return false;
    for (QChar c : s)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::WriteScratch(QStringLiteral("reader.sqlite"), bytes);
    TReaderLookups r;
    QString error;
    if (!ReadReaderLookups(path, r, &error)) {
        // A failed read must name the file in its error and hand back nothing, not even a partial
        // count.
        FUZZ_CHECK(error.contains(path));
        FUZZ_CHECK(r.words.isEmpty() && r.skipped == 0 && r.notRead == 0);
    } else {
        FUZZ_CHECK(error.isEmpty());
        // Success with no word and no skipped row is not allowed: a file that yields nothing has
        // to come back as an error.
        FUZZ_CHECK(!r.words.isEmpty() || r.skipped > 0);
        // Each skipped row has exactly one reason, so 2 without a word, 1 in another language and
        // 3 merged must give 6.
        FUZZ_CHECK(r.skipped == r.noWord + r.otherLanguage + r.merged);
        FUZZ_CHECK(r.words.size() + r.skipped <= kMaxReaderLookups && r.notRead >= 0);
        FUZZ_CHECK(r.skippedWhy.isEmpty() == (r.skipped == 0 && r.notRead == 0));
        QSet<QString> seen;
        for (const TLookedUpWord& w : r.words) {
            FUZZ_CHECK(!w.word.isEmpty() && clean(w.word, kMaxReaderWord));
            FUZZ_CHECK(
                std::any_of(w.word.begin(), w.word.end(), [](QChar c) { return c.isLetter(); }));
            FUZZ_CHECK(!seen.contains(w.word));
            seen.insert(w.word);
            FUZZ_CHECK(clean(w.context, kMaxReaderText) && clean(w.book, kMaxReaderText));
            FUZZ_CHECK(!w.when.isValid() || w.when.timeSpec() == Qt::UTC);
        }
    }
    // Reading the file back after the look-up shows whether SQLite changed a byte.
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == bytes);
    return 0;
}
