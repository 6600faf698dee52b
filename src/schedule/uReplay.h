// Replays review histories given as text lines, "id<TAB>time<TAB>rating" (time in
// ISO 8601 UTC, rating 1-4; one id's lines in time order, ids interleaved), into
// one line per review: "id<TAB>time<TAB>rating<TAB>state<TAB>stability<TAB>
// difficulty<TAB>due", stability and difficulty with four decimals.
#pragma once

#include "uFsrs.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace fsrs {

// Reads and writes the times of the replay lines: "2025-05-08T06:40:00Z", with
// milliseconds when the time has them.
std::optional<int64_t> ParseUtc(const QString& text);
QString FormatUtc(int64_t ms);

struct TReplayResult {
    QStringList Lines;  // one per good input line, in input order
    QStringList Errors; // one per bad input line, naming it
};

class TReplay {
public:
    explicit TReplay(const TScheduler& scheduler) : scheduler_(scheduler) {}
    // One input line (its number for messages); the output line or an error.
    bool Add(const QString& line, int lineNumber, QString& out, QString& error);

private:
    const TScheduler& scheduler_;
    QHash<QString, TCard> cards_;
};

TReplayResult ReplayLines(const TScheduler& scheduler, const QStringList& lines);

// One stored answer, for a check of the stored schedules.
struct THistoryAnswer {
    int N = 0;
    int64_t At = 0;
    int Rating = 0;
};
// Replays each word's answers (in time order) and names every word whose stored
// schedule is not what they give, or that has one without the other. Empty: all agree.
QStringList CompareWithReplay(const TScheduler& scheduler, const QList<THistoryAnswer>& answers,
                              const QHash<int, TCard>& schedules);

} // namespace fsrs
