/*
 * Turns stored answers and schedule rows into the figures of the statistics page. StatDays first
 * lays out the boundaries of the learner's days; ComputeStats then places each answer and each due
 * time between those boundaries. The functions share no state, so the same input gives the same
 * figures.
 */
#include "uStats.h"

#include "uQueue.h"

#include <algorithm>

namespace fsrs {

TStatDays StatDays(int64_t now, int dayStartHour, const std::function<int(int64_t)>& offsetOf) {
    TStatDays days;
    // 29 past days, 30 from today on and one closing boundary make 60 entries, with today at index
    // 29.
    days.Start.resize(kStatPast + kStatDays + 1);
    const TDay today = LearnerDay(now, dayStartHour, offsetOf);
    days.Start[kStatPast] = today.Start;
    // Walked a day at a time, so each day keeps its own local start hour.
    for (int i = kStatPast - 1; i >= 0; --i)
        days.Start[i] = LearnerDay(days.Start[i + 1] - 1, dayStartHour, offsetOf).Start;
    // The end of one day is the start of the next, so the last entry closes the forecast.
    for (int i = kStatPast + 1; i < days.Start.size(); ++i)
        days.Start[i] = LearnerDay(days.Start[i - 1], dayStartHour, offsetOf).End;
    return days;
}

std::optional<double> TStats::Retention() const {
    if (ReviewAnswers == 0)
        return std::nullopt;
    // The cast keeps the fraction: 9 of 12 gives 0.75, not 0.
    return double(Recalled) / ReviewAnswers;
}

namespace {

// The day of a time among the days' starts: -1 before the first, Start.size() - 1 at
// or after the last.
int dayIndex(const QList<int64_t>& start, int64_t t) {
    // With starts 100, 200, 300, a time of 99 gives -1, 200 gives 1 and 350 gives 2.
    return int(std::upper_bound(start.cbegin(), start.cend(), t) - start.cbegin()) - 1;
}

} // namespace

TStats ComputeStats(QList<TStatAnswer> answers, const QList<TStatScheduleRow>& schedule,
                    const TStatDays& days) {
    TStats s;
    s.HasHistory = !answers.isEmpty() || !schedule.isEmpty();
    const int64_t from = days.From();
    const int64_t todayStart = days.DayStart(0), todayEnd = days.DayStart(1);

    // Sorting puts a word's answers side by side in time order, so the entry before an answer
    // holds the state it was given in.
    std::sort(answers.begin(), answers.end(), [](const TStatAnswer& a, const TStatAnswer& b) {
        if (a.N != b.N)
            return a.N < b.N;
        return a.At != b.At ? a.At < b.At : a.Id < b.Id;
    });
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const TStatAnswer& a = answers[i];
        // Older answers are not counted, but they stay in the list as the predecessor of a later
        // one.
        if (a.At < from || a.At >= todayEnd)
            continue;
        const bool first = i == 0 || answers[i - 1].N != a.N;
        const TState before = first ? TState::New : answers[i - 1].After;
        if (a.Rating >= Again && a.Rating <= Easy)
            ++s.Answers[dayIndex(days.Start, a.At)][a.Rating - 1];
        if (a.At >= todayStart)
            ++s.AnswersToday;
        if (before == TState::Review) {
            ++s.ReviewAnswers;
            if (a.Rating != Again)
                ++s.Recalled;
        }
    }

    const int64_t tomorrowEnd = days.DayStart(2), weekEnd = days.DayStart(7);
    for (const TStatScheduleRow& r : schedule) {
        switch (r.State) {
        case TState::New:
            ++s.New;
            continue; // a new word waits among the new ones, not for a day
        case TState::Learning:
            ++s.Learning;
            break;
        case TState::Review:
            ++s.Review;
            break;
        case TState::Relearning:
            ++s.Relearning;
            break;
        }
        if (r.Due < todayEnd)
            ++s.DueToday;
        else if (r.Due < tomorrowEnd)
            ++s.DueTomorrow;
        if (r.Due < weekEnd)
            ++s.DueWeek;
        // Overdue words go to day 0, which avoids a negative index. A due time past the last
        // boundary gives 59 - 29 = 30 and is left out.
        const int d = r.Due < todayEnd ? 0 : dayIndex(days.Start, r.Due) - kStatPast;
        if (d < kStatDays)
            ++s.Forecast[d];
    }
    return s;
}

} // namespace fsrs
