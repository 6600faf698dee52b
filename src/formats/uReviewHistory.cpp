/*
 * Converts one answer to a tab-separated line and back. The reader checks the fields from left to
 * right and stops at the first bad one, so *why names a single reason and is left alone on
 * success.
 */
#include "uReviewHistory.h"

#include "schedule/uReplay.h"
#include "store/uFunctions.h"

#include <QStringList>

QString HistoryLineText(const THistoryLine& line) {
    // A tab or line break in the word becomes a blank, so the word stays one field.
    return QStringList{OneLineText(line.Word), fsrs::FormatUtc(line.At),
                       QString::number(line.Rating), QString::number(line.DurationMs)}
        .join(QLatin1Char('\t'));
}

std::optional<THistoryLine> ParseHistoryLine(const QString& text, QString* why) {
    const auto fail = [why](const char* reason) {
        if (why)
            *why = QLatin1String(reason);
        return std::nullopt;
    };
    const QStringList f = text.split(QLatin1Char('\t'));
    // An empty duration still needs its tab, as exactly four fields are accepted.
    if (f.size() != 4)
        return fail("expected the word, the time, the rating and the duration, separated by tabs");
    THistoryLine line;
    line.Word = f[0];
    if (line.Word.trimmed().isEmpty())
        return fail("the word is empty");
    const std::optional<int64_t> at = fsrs::ParseUtc(f[1].trimmed());
    if (!at)
        return fail("the time is not ISO 8601 UTC (such as 2025-05-08T06:40:00Z)");
    line.At = *at;
    bool ok = false;
    line.Rating = f[2].trimmed().toInt(&ok);
    if (!ok || line.Rating < 1 || line.Rating > 4)
        return fail("the rating is not 1, 2, 3 or 4");
    const QString duration = f[3].trimmed();
    // An empty duration means 0. ok is then still true from the rating, so the test below passes;
    // the limit itself, 86400000, is accepted.
    line.DurationMs = duration.isEmpty() ? 0 : duration.toInt(&ok);
    if (!ok || line.DurationMs < 0 || line.DurationMs > kMaxDurationMs)
        return fail("the duration is not a number of milliseconds up to a day");
    return line;
}
