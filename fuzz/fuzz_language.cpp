// The language file: a window's section is the lines after the line equal to its
// tag, up to the next line holding "<".
#include "FuzzSupport.h"

#include "platform/textfile/TextFile.h"
#include "uLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::WriteScratch(QStringLiteral("input.lng"), bytes);
    const QStringList lines = textfile::SplitLines(textfile::Decode(bytes));

    // The program's own tags, and whatever tags the file holds.
    QStringList tags = {QStringLiteral("<main>"), QStringLiteral("<about>"),
                        QStringLiteral("<settings>"), QStringLiteral("<messages>")};
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('<')) && tags.size() < 50)
            tags << line;

    for (const QString& tag : tags) {
        QStringList fromFile;
        ReadLanguageSection(path, tag, fromFile);
        QStringList section = {QStringLiteral("kept")};
        ReadLanguageSectionFromLines(lines, tag, section);
        FUZZ_CHECK(section.value(0) == QLatin1String("kept"));
        section.removeFirst();
        FUZZ_CHECK(section == fromFile);
        const qsizetype start = lines.indexOf(tag);
        if (start < 0) {
            FUZZ_CHECK(section.isEmpty());
            continue;
        }
        FUZZ_CHECK(start + 1 + section.size() <= lines.size());
        for (qsizetype i = 0; i < section.size(); ++i) {
            FUZZ_CHECK(section[i] == lines[start + 1 + i]);
            FUZZ_CHECK(!section[i].contains(QLatin1Char('<')));
        }
        const qsizetype after = start + 1 + section.size();
        FUZZ_CHECK(after == lines.size() || lines[after].contains(QLatin1Char('<')));
    }
    return 0;
}
