// The word lists the maintenance window reads: three- and four-column lists, the
// levels list, the irregular verbs list, and the comma-separated translations merged
// with the stored ones (each line with the next).
#include "FuzzSupport.h"

#include "platform/textfile/TextFile.h"
#include "uLineFields.h"
#include "uListMerge.h"

namespace {

bool trimmed(const QString& s) {
    return TrimLine(s) == s;
}

void commaList(const QString& text) {
    const QStringList list = SplitCommaList(text);
    FUZZ_CHECK(list.size() <= 10);
    for (const QString& e : list) {
        FUZZ_CHECK(!e.isEmpty());
        FUZZ_CHECK(trimmed(e));
        FUZZ_CHECK(!e.contains(QLatin1Char(',')));
    }
}

void merge(const QString& fromFile, const QString& stored) {
    const QStringList file = SplitCommaList(fromFile);
    const QStringList kept = SplitCommaList(stored);
    const QString merged = MergeTranslations(fromFile, stored);
    const QStringList entries =
        merged.isEmpty() ? QStringList() : merged.split(QStringLiteral(", "));
    FUZZ_CHECK(entries.size() <= file.size() + kept.size());
    FUZZ_CHECK(entries.size() >= qMax(file.size(), kept.size()));
    // Every entry of the file is kept, and nothing that was in neither.
    for (const QString& e : file)
        FUZZ_CHECK(entries.contains(e));
    for (const QString& e : entries)
        FUZZ_CHECK(file.contains(e) || kept.contains(e));
    // With nothing stored, the file's entries as they are.
    FUZZ_CHECK(MergeTranslations(fromFile, QString()) == file.join(QStringLiteral(", ")));
}

void irregLine(const QString& line) {
    const TWordFromIrreg v = ParseIrregLine(line);
    if (!TrimLine(line).contains(QLatin1Char(';'))) {
        FUZZ_CHECK(v.word.isEmpty() && v.translated.isEmpty());
        return;
    }
    const QString rebuilt = RebuiltIrregLine(v, 12);
    FUZZ_CHECK(rebuilt.startsWith(QStringLiteral("xx;")));
    // The clean line reads as the same verb, and is written the same again unless a
    // last form holds commas of its own (they split it when read again).
    const TWordFromIrreg again = ParseIrregLine(rebuilt);
    FUZZ_CHECK(again.word == v.word && again.transkript == v.transkript);
    FUZZ_CHECK(again.translated == v.translated);
    bool commas = false;
    for (const TMyTwoWords* forms : {v.verb2, v.verb3})
        for (int i = 0; i < 3; ++i)
            commas = commas || forms[i].w.contains(QLatin1Char(',')) ||
                     forms[i].t.contains(QLatin1Char(','));
    if (!commas)
        FUZZ_CHECK(RebuiltIrregLine(again, 12) == rebuilt);
}

void columnLines(const QString& line) {
    const TTreeWords three = ParseThreeColumnList(line);
    FUZZ_CHECK(!three.word.contains(QLatin1Char(';')));
    FUZZ_CHECK(trimmed(three.transl));
    if (!line.contains(QLatin1Char(';')))
        FUZZ_CHECK(three.word.isEmpty() && three.transkr.isEmpty() && three.transl.isEmpty());

    const TTreeWords four = ParseFourColumnLine(line);
    FUZZ_CHECK(!four.Part.contains(QLatin1Char(';')));
    if (!four.transl.isEmpty())
        FUZZ_CHECK(!four.transkr.contains(QLatin1Char(';')) && four.transkr != QLatin1String("-"));
    TeWord w;
    if (SetPartFlag(four.Part, w))
        FUZZ_CHECK(w.noun || w.verb || w.adjective || w.adverb || w.pverb || w.phr);

    const TeWord level = ParseLevelsLine(line);
    FUZZ_CHECK(!level.word.contains(QLatin1Char(';')));
    FUZZ_CHECK(level.N == TeWord{}.N);
    FUZZ_CHECK(trimmed(level.note));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = textfile::SplitLines(textfile::Decode(fuzz::Bytes(data, size)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        columnLines(line);
        irregLine(line);
        commaList(line);
        const TTreeWords three = ParseThreeColumnList(line);
        commaList(three.transl);
        if (i + 1 < lines.size())
            merge(line, lines[i + 1]);
    }
    return 0;
}
