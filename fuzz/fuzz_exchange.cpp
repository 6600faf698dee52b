// The word exchange file (36 fields), the three-column file and the collection
// files, line by line as their imports read them.
#include "FuzzSupport.h"

#include "platform/textfile/TextFile.h"
#include "uExchangeFormat.h"
#include "uLineFields.h"

namespace {

// Decodes the input, splits it into lines and puts each line through three independent checks: the
// exchange line, the three columns and the cutting of fields. No expected values are kept; the
// results are compared with each other, by writing and parsing again, by cutting narrower, or by
// matching each piece with the text it came from. A blank here is any character up to code 32, so
// a no-break space (160) is not one.
bool isBlank(QChar c) {
    return c.unicode() <= 32;
}

// The empty case goes first because front() and back() need at least one character.
bool trimmed(const QString& s) {
    return s.isEmpty() || (!isBlank(s.front()) && !isBlank(s.back()));
}

void exchangeLine(const QString& line) {
    TeWord w;
    // A marker: parsing must leave N as it was.
    w.N = 77;
    if (!ParseExchangeLine(line, w)) {
        // A line may be refused only when it has no semicolon after trimming.
        FUZZ_CHECK(!TrimLine(line).contains(QLatin1Char(';')));
        return;
    }
    FUZZ_CHECK(w.N == 77);
    // Written back and read again: the same word.
    TLineWriteNotes notes;
    const QString written = ExchangeLine(w, &notes);
    // The fields came from one line split at semicolons, so the writer must find neither a line
    // break nor a semicolon to report.
    FUZZ_CHECK(!notes.lineBreak && !notes.semicolon);
    TeWord again;
    FUZZ_CHECK(ParseExchangeLine(written, again));
    FUZZ_CHECK(again.word == w.word);
    FUZZ_CHECK(again.hidden == w.hidden);
    FUZZ_CHECK(SameWordContent(again, w));
    FUZZ_CHECK(ExchangeLine(again) == written);
}

void threeColumnLine(const QString& line) {
    const TTreeWords t = ParseThreeColumnLine(line);
    const TTextLimits limits;
    FUZZ_CHECK(CharacterCount(t.word) <= limits.Of(&TeWord::word));
    FUZZ_CHECK(CharacterCount(t.transkr) <= limits.Of(&TeWord::transkript));
    FUZZ_CHECK(CharacterCount(t.transl) <= limits.Of(&TeWord::translated));
    // Narrow columns cut every field to their width.
    TTextLimits narrow;
    narrow.Length.fill(3);
    const TTreeWords n = ParseThreeColumnLine(line, narrow);
    for (const QString* f : {&n.word, &n.transkr, &n.transl})
        FUZZ_CHECK(CharacterCount(*f) <= 3);
    // A narrow field must be the start of the wide one: abcdef cut to three is abc.
    FUZZ_CHECK(t.word.startsWith(n.word) && t.transkr.startsWith(n.transkr) &&
               t.transl.startsWith(n.transl));
    // Whether a line is complete must not depend on the column widths.
    FUZZ_CHECK(t.Complete == n.Complete);
    FUZZ_CHECK(!t.word.contains(QLatin1Char(';')) && !t.transkr.contains(QLatin1Char(';')));
    FUZZ_CHECK(t.Part.isEmpty());
    // A cut never leaves half of a surrogate pair behind.
    if (line.isValidUtf16())
        for (const QString* f : {&t.word, &t.transkr, &t.transl})
            FUZZ_CHECK(f->isValidUtf16());
}

void fields(const QString& line) {
    FUZZ_CHECK(trimmed(TrimLine(line)));
    FUZZ_CHECK(TrimLine(TrimLine(line)) == TrimLine(line));
    // Cutting every field off gives the line's pieces back.
    QString rest = line;
    QString rebuilt;
    bool more = true;
    int count = 0;
    // The bound keeps a line of very many semicolons from taking long; fields past the hundredth
    // are not checked.
    while (more && count < 100) {
        const QString before = rest;
        const QString field = CutField(rest, &more);
        FUZZ_CHECK(!field.contains(QLatin1Char(';')));
        if (more) {
            FUZZ_CHECK(before.startsWith(field + QLatin1Char(';')));
            // The remainder is trimmed after each cut: "a; b;c" gives the field "a" and leaves
            // "b;c".
            FUZZ_CHECK(rest == TrimLine(before.mid(field.size() + 1)));
        } else {
            // With no semicolon left, the last field is the whole remainder, unchanged.
            FUZZ_CHECK(field == before && rest.isEmpty());
        }
        ++count;
    }
    const QString word = CollectionLineWord(line);
    FUZZ_CHECK(!word.contains(QLatin1Char(';')));
    // An empty word passes here too, as every text starts with the empty one.
    FUZZ_CHECK(TrimLine(line).startsWith(word));
    FUZZ_CHECK(word.isEmpty() || !isBlank(word.front()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = textfile::SplitLines(textfile::Decode(fuzz::Bytes(data, size)));
    for (const QString& line : lines) {
        exchangeLine(line);
        threeColumnLine(line);
        fields(line);
    }
    return 0;
}
