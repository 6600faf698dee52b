/*
 * Finds the bounds of the learner's day and, from them, the words to show now. LearnerDay gives
 * the bounds in UTC; BuildQueue sorts words into learning, review and new by their cards, cuts the
 * last two to what the day's limits leave, and joins them. Neither keeps state, so the caller
 * passes in the day and the counts already done.
 */
#include "uQueue.h"

#include <algorithm>

namespace fsrs {

TDay LearnerDay(int64_t now, int dayStartHour, const std::function<int(int64_t)>& offsetOf) {
    const int64_t offsetMs = int64_t(offsetOf ? offsetOf(now) : 0) * 1000;
    const int64_t shift = int64_t(dayStartHour) * 60 * kMinuteMs;
    // Local time moved back by the start hour: its calendar day is the learner's day.
    const int64_t local = now + offsetMs - shift;
    // Rounds down for times before 1970 too: local = -1 gives day -1, where plain division would
    // give 0.
    const int64_t dayIndex = local >= 0 ? local / kDayMs : -((-local + kDayMs - 1) / kDayMs);
    TDay d;
    // With a 4 o'clock start and an offset of +2 hours, the day starts at 02:00 UTC.
    d.Start = dayIndex * kDayMs + shift - offsetMs;
    d.End = d.Start + kDayMs;
    if (offsetOf) {
        // The end's own offset, should the clocks change during the day.
        d.End += offsetMs - int64_t(offsetOf(d.End)) * 1000;
    }
    return d;
}

TQueue BuildQueue(const QList<TQueueWord>& words, int64_t now, const TDay& day,
                  const TQueueLimits& limits, const TDone& done) {
    struct Due {
        int64_t due;
        int n;
    };
    QList<Due> learningNow, reviews;
    QList<int> fresh;
    TQueue q;
    std::optional<int64_t> nextDue;
    for (const TQueueWord& w : words) {
        if (!w.Card || w.Card->State == TState::New) {
            fresh << w.N;
            continue;
        }
        const TCard& c = *w.Card;
        const bool learning = c.State == TState::Learning || c.State == TState::Relearning;
        if (learning && c.Due < day.End) {
            ++q.Learning;
            if (c.Due <= now)
                learningNow.append({c.Due, w.N});
        } else if (c.State == TState::Review && c.Due < day.End) {
            // Compared with the day's end, not with now, so a review due this evening can be shown
            // this morning.
            reviews.append({c.Due, w.N});
        }
        if (c.Due > now && (!nextDue || c.Due < *nextDue))
            nextDue = c.Due;
    }
    const auto byDue = [](const Due& a, const Due& b) {
        return a.due != b.due ? a.due < b.due : a.n < b.n;
    };
    std::sort(learningNow.begin(), learningNow.end(), byDue);
    std::sort(reviews.begin(), reviews.end(), byDue);
    // The count done can exceed the limit: 205 done of 200 leaves 0, not -5.
    const int reviewsLeft = std::max(0, limits.ReviewsPerDay - done.Reviews);
    const int newLeft = std::max(0, limits.NewPerDay - done.NewWords);
    q.Review = std::min<int>(reviews.size(), reviewsLeft);
    q.New = std::min<int>(fresh.size(), newLeft);
    for (const Due& d : learningNow)
        q.Order << d.n;
    for (int i = 0; i < q.Review; ++i)
        q.Order << reviews[i].n;
    for (int i = 0; i < q.New; ++i)
        q.Order << fresh[i];
    if (q.Order.isEmpty())
        q.NextDue = nextDue;
    return q;
}

} // namespace fsrs
