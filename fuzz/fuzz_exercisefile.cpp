// The one-column exercise file: the words it asks the base for.
#include "FuzzSupport.h"

#include "platform/textfile/TextFile.h"
#include "uExerciseFile.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::WriteScratch(QStringLiteral("exercise.txt"), bytes);
    QStringList words;
    FUZZ_CHECK(ReadExerciseFile(path, words));
    const QStringList lines = textfile::SplitLines(textfile::Decode(bytes));

    // The words are the file's non-empty lines in order, each the first of its
    // case-folded kind, and every such line's kind is there.
    QSet<QString> kinds;
    qsizetype at = 0;
    for (const QString& w : words) {
        FUZZ_CHECK(!w.isEmpty());
        FUZZ_CHECK(!kinds.contains(w.toCaseFolded()));
        kinds.insert(w.toCaseFolded());
        while (at < lines.size() && lines[at] != w)
            ++at;
        FUZZ_CHECK(at < lines.size());
        ++at;
    }
    for (const QString& line : lines)
        FUZZ_CHECK(line.isEmpty() || kinds.contains(line.toCaseFolded()));

    // Written as the program saves a set and read again: the same words.
    // (Each line on its own: halves of a pair on two lines are two unpaired halves.)
    if (lines.join(QLatin1Char('\n')).isValidUtf16()) {
        FUZZ_CHECK(textfile::WriteLines(path, words));
        QStringList again;
        FUZZ_CHECK(ReadExerciseFile(path, again));
        if (words.value(0).startsWith(QChar(0xFEFF)))
            return 0; // a mark at the start is taken for the file's own
        FUZZ_CHECK(again == words);
    }
    return 0;
}
