// The queue of the learner's day: which word comes next and how many are left. Pure
// functions over the words' schedules, the exercise set and a time.
#pragma once

#include "uFsrs.h"

#include <QList>

#include <functional>
#include <optional>

namespace fsrs {

// The learner's day runs from DayStartHour local time to the same hour the next day.
struct TDay {
    int64_t Start = 0, End = 0; // ms since the epoch, UTC
};
// offsetOf gives the local time's offset from UTC, in seconds, at a time (so a day
// across a change of summer time still starts at the right hour).
TDay LearnerDay(int64_t now, int dayStartHour, const std::function<int(int64_t)>& offsetOf);

struct TQueueLimits {
    int NewPerDay = 20;
    int ReviewsPerDay = 200;
};

// A word the queue may take: a scheduled word (Card set) or a new one of the exercise
// set (Card empty); learned words are left out before they reach it.
struct TQueueWord {
    int N = 0;
    std::optional<TCard> Card;
};

// What is already done today, read from the answers.
struct TDone {
    int NewWords = 0; // words first answered today
    int Reviews = 0;  // answers to words that were in review
};

struct TQueue {
    QList<int> Order; // the words to show now, first first
    int New = 0, Learning = 0, Review = 0;
    // When nothing is due now: the time the next scheduled word falls due.
    std::optional<int64_t> NextDue;
};

// Learning and relearning words whose step is due come first (soonest first), then
// review words due before the day ends (oldest due first, up to the reviews left),
// then new words in the set's order (up to the new words left). Learning words due
// later today count in Learning but wait for their time.
TQueue BuildQueue(const QList<TQueueWord>& words, int64_t now, const TDay& day,
                  const TQueueLimits& limits, const TDone& done);

} // namespace fsrs
