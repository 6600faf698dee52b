// The text-file reader: decoding a whole file, splitting it into lines, and the
// streaming LineReader, which must give exactly the same lines at any chunk size.
#include "FuzzSupport.h"

#include "platform/textfile/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QStringList lines = textfile::SplitLines(textfile::Decode(bytes));
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));

    const QString path = fuzz::WriteScratch(QStringLiteral("input.txt"), bytes);
    QStringList read;
    FUZZ_CHECK(textfile::ReadLines(path, read));
    FUZZ_CHECK(read == lines);

    // Small chunks cut byte-order marks, multi-byte sequences, surrogate pairs and
    // CR LF pairs at every place.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5),
                                  qsizetype(64), textfile::LineReader::kDefaultChunkSize}) {
        textfile::LineReader reader(chunk);
        FUZZ_CHECK(reader.Open(path));
        FUZZ_CHECK(reader.LineCount() == lines.size());
        for (int pass = 0; pass < (chunk == 3 ? 2 : 1); ++pass) {
            if (pass > 0)
                FUZZ_CHECK(reader.Rewind());
            qsizetype i = 0;
            QString line;
            while (reader.Next(line)) {
                FUZZ_CHECK(i < lines.size());
                FUZZ_CHECK(line == lines[i]);
                ++i;
            }
            FUZZ_CHECK(!reader.Failed());
            FUZZ_CHECK(i == lines.size());
        }
    }

    // What the program writes reads back as the same lines, for text that UTF-8 can
    // hold (no unpaired surrogate).
    QString joined = lines.join(QLatin1Char('\n'));
    if (joined.isValidUtf16() && !joined.startsWith(QChar(0xFEFF)))
        FUZZ_CHECK(textfile::SplitLines(textfile::Decode(textfile::Encode(lines))) == lines);
    return 0;
}
