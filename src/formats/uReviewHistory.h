// The review history file: one answer per line, "word<TAB>time<TAB>rating<TAB>
// duration", the time in ISO 8601 UTC and the duration in milliseconds (UTF-8 with
// a byte-order mark, CR LF, as every file the program writes).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct THistoryLine {
    QString Word;
    int64_t At = 0; // ms since the epoch, UTC
    int Rating = 0; // 1..4
    int DurationMs = 0;
    bool operator==(const THistoryLine&) const = default;
};

// The line of an answer; a tab or line break inside the word is written as a blank.
QString HistoryLineText(const THistoryLine& line);
// The answer of a line, or nothing with the reason in *why.
std::optional<THistoryLine> ParseHistoryLine(const QString& text, QString* why = nullptr);

inline constexpr int kMaxDurationMs = 24 * 60 * 60 * 1000;
