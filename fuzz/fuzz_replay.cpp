// The review lines lexaro-schedule replay reads: every line gives one result line or
// one error naming it, and every time read is written back the same.
#include "FuzzSupport.h"

#include "platform/textfile/TextFile.h"
#include "uReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = textfile::SplitLines(textfile::Decode(fuzz::Bytes(data, size)));
    fsrs::TParameters p;
    const fsrs::TScheduler scheduler(p);
    fsrs::TReplay replay(scheduler);
    for (int i = 0; i < lines.size() && i < 2000; ++i) {
        QString out, error;
        const bool ok = replay.Add(lines[i], i + 1, out, error);
        FUZZ_CHECK(ok == error.isEmpty() && ok == !out.isEmpty());
        if (!ok) {
            FUZZ_CHECK(error.startsWith(QStringLiteral("line %1: ").arg(i + 1)));
            continue;
        }
        const QStringList f = out.split(QLatin1Char('\t'));
        FUZZ_CHECK(f.size() == 7);
        const std::optional<int64_t> at = fsrs::ParseUtc(f[1]);
        FUZZ_CHECK(at.has_value() && fsrs::FormatUtc(*at) == f[1]);
        FUZZ_CHECK(fsrs::ParseUtc(f[6]).has_value());
    }
    return 0;
}
