// The texts of the learning schedule's pages, commands and messages: Russian built
// in, each line of the language file's "<schedule>" section put over its own.
#pragma once

#include <QString>

struct TScheduleTexts {
    // The review page.
    QString ReviewTab, Counts, ShowAnswer, Again, Hard, Good, Easy;
    QString Minutes, Hours, Days, Months, Years;
    QString AllDone, NextDue, NoneScheduled, Tomorrow, StudyAhead, MoreNew, EmptyQueue;
    QString Undone, WordGone, AnswerFailed, Unavailable, StatusDue, FutureAnswer;
    // The settings dialog's group.
    QString Group, Retention, NewPerDay, ReviewsPerDay, LearningSteps, RelearningSteps;
    QString DayStart, Fuzz, BadSteps;
    // The builder's filters.
    QString DueWithin, Forgetting;
    // The history commands.
    QString ExportHistory, ImportHistory, HistoryFilter, HistoryExported, HistoryImported,
        HistoryLineRefused, HistoryCopy;
    // The statistics section.
    QString StatTitle, StatStates, StatDue, StatAnswersToday, StatRetention, StatNoRetention,
        StatNoHistory, ChartAnswers, ChartForecast, ChartDays, ChartWords;
    // Why an import of a review history wrote nothing (%1).
    QString HistoryUnchanged;
};

// The texts for the interface language in force (read again when it changes).
const TScheduleTexts& ScheduleTexts();
