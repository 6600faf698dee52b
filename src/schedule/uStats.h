// The numbers of the statistics page's schedule section: counts by state, words due,
// answers per day, true retention and the forecast of due words. Pure functions over
// the answers and schedule rows the store reads, a time and the learner's days.
#pragma once

#include "uFsrs.h"

#include <QList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace fsrs {

// Days of the answers chart (the last ones, today included) and of the forecast
// (today and the days after it).
inline constexpr int kStatDays = 30;

// One answer: the word, its time, its rating and the word's state after it. Id orders
// answers given at the same time.
struct TStatAnswer {
    int32_t N = 0;
    int64_t At = 0;
    int Rating = 0;
    TState After = TState::New;
    int64_t Id = 0;
};

struct TStatScheduleRow {
    TState State = TState::New;
    int64_t Due = 0;
};

// The learner's days around today: Start[d + kStatPast] is the start of day d, for
// d from -(kStatDays - 1) (the oldest day of the answers chart) to kStatDays (the end
// of the forecast's last day).
inline constexpr int kStatPast = kStatDays - 1;
struct TStatDays {
    QList<int64_t> Start; // kStatPast + kStatDays + 1 entries, ascending
    int64_t DayStart(int d) const { return Start[d + kStatPast]; }
    // Where the answers the count needs begin: the oldest day's start.
    int64_t From() const { return Start.front(); }
};
// The days for `now` with the day starting at dayStartHour local time; offsetOf as for
// LearnerDay (a day across a change of summer time keeps its local start hour).
TStatDays StatDays(int64_t now, int dayStartHour, const std::function<int(int64_t)>& offsetOf);

struct TStats {
    bool HasHistory = false; // any answer or schedule row at all
    // Schedule rows by state.
    int New = 0, Learning = 0, Review = 0, Relearning = 0;
    // Scheduled words (not new) due before the end of today (overdue ones too), due
    // tomorrow, due before the end of the seventh day (today the first).
    int DueToday = 0, DueTomorrow = 0, DueWeek = 0;
    int AnswersToday = 0;
    // Answers of the chart's days to words that were in review before them, and how
    // many of those were not Again.
    int ReviewAnswers = 0, Recalled = 0;
    std::optional<double> Retention() const; // Recalled / ReviewAnswers, nothing for none
    // Answers per day, oldest day first (index kStatDays - 1 is today), by rating.
    std::array<std::array<int, 4>, kStatDays> Answers{};
    // Scheduled words due per day, today first (overdue ones counted today).
    std::array<int, kStatDays> Forecast{};
    bool operator==(const TStats&) const = default;
};

// The section's numbers. `answers` must hold, for each word, every answer from
// days.From() on and the word's last answer before it (when it has one): the state
// before an answer is the state after the word's previous answer in the list, and a
// word's first answer in the list that is not preceded is an answer to a new word.
// Order does not matter.
// `now` is in the days (StatDays); an answer after it (a clock set back) counts in its
// own day.
TStats ComputeStats(QList<TStatAnswer> answers, const QList<TStatScheduleRow>& schedule,
                    const TStatDays& days);

} // namespace fsrs
