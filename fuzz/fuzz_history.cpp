// The review history file: every line read as an answer or refused with a reason,
// and every answer read back the same after it is written.
#include "FuzzSupport.h"

#include "platform/textfile/TextFile.h"
#include "uReviewHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = textfile::SplitLines(textfile::Decode(fuzz::Bytes(data, size)));
    for (const QString& text : lines) {
        QString why;
        const std::optional<THistoryLine> line = ParseHistoryLine(text, &why);
        FUZZ_CHECK(line.has_value() == why.isEmpty());
        if (!line)
            continue;
        FUZZ_CHECK(line->Rating >= 1 && line->Rating <= 4);
        FUZZ_CHECK(line->DurationMs >= 0 && line->DurationMs <= kMaxDurationMs);
        const QString written = HistoryLineText(*line);
        FUZZ_CHECK(!written.contains(QLatin1Char('\n')) && !written.contains(QLatin1Char('\r')));
        const std::optional<THistoryLine> again = ParseHistoryLine(written);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->At == line->At && again->Rating == line->Rating &&
                   again->DurationMs == line->DurationMs);
        FUZZ_CHECK(HistoryLineText(*again) == written);
    }
    return 0;
}
