// The learner's settings of the schedule, kept in the ini file's [Schedule] section.
// A value that is missing or out of its range reads as its default.
#pragma once

#include "uFsrs.h"
#include "uQueue.h"

#include <QList>
#include <QString>

#include <optional>

class TIniFile;

namespace fsrs {

struct TScheduleSettings {
    double Retention = 0.9;          // 0.70 .. 0.97
    int NewPerDay = 20;              // 0 .. 9999
    int ReviewsPerDay = 200;         // 0 .. 99999
    QList<int> LearningSteps{1, 10}; // minutes, at most 10 steps of 1 minute .. 30 days
    QList<int> RelearningSteps{10};
    int DayStartHour = 4; // 0 .. 23, local time
    bool Fuzz = true;

    TParameters Parameters() const;
    TQueueLimits Limits() const;
    bool operator==(const TScheduleSettings&) const = default;
};

inline constexpr double kRetentionMin = 0.70, kRetentionMax = 0.97;

// Steps as the settings write them, "1m 10m 1h 2d", and back; nothing for a text
// that is not such a list.
QString StepsText(const QList<int>& minutes);
std::optional<QList<int>> ParseSteps(const QString& text);

TScheduleSettings ReadScheduleSettings(const TIniFile& ini);
void WriteScheduleSettings(TIniFile& ini, const TScheduleSettings& settings);

// The exercise builder's schedule filters, kept in the same section under keys of
// their own: words due within DueDays learner days (today the first), words whose
// chance of recall now is below ForgettingPercent.
struct TBuilderFilter {
    bool DueOn = false;
    int DueDays = 1; // 1 .. 365
    bool ForgettingOn = false;
    int ForgettingPercent = 80; // 1 .. 100
    bool operator==(const TBuilderFilter&) const = default;
};
inline constexpr int kDueDaysMax = 365;

TBuilderFilter ReadBuilderFilter(const TIniFile& ini);
void WriteBuilderFilter(TIniFile& ini, const TBuilderFilter& filter);

} // namespace fsrs
