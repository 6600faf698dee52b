// The statistics page's schedule section: counts by state, words due, today's answers
// and true retention as text lines, and two charts (answers per day by rating, the
// forecast of due words). Its numbers come from fsrs::ComputeStats over what
// TDM::ReadStatInput reads.
#pragma once

#include "schedule/uClock.h"
#include "schedule/uStats.h"
#include "store/uTypes.h"
#include "uDictionary.h"
#include "uPageFrame.h"

#include <QWidget>

#include <functional>

class QChart;
class QChartView;
class QLabel;
class QStackedWidget;
class TDM;

// What the section needs of the main window besides the frame: the place below the
// statistics list it fills, and the place beside the list for the vocabulary section.
class TScheduleStatsHost : public virtual TPageFrame {
public:
    virtual QWidget* ScheduleStatsPlace() = 0;
    virtual QWidget* CoveragePlace() = 0;
    // Appends the words to the exercise set, each once; how many it took.
    virtual int AddToExerciseSet(const QList<TSetWords>& words) = 0;
};

class TScheduleStatsView : public QWidget {
    Q_OBJECT
public:
    explicit TScheduleStatsView(QWidget* parent = nullptr);

    // Reads the base for the clock's time and shows the section. False when the base
    // could not be read; the section then says why.
    bool Refresh(TDM& dm, const fsrs::TClock& clock);
    // Shows these numbers; their day labels come from the days' starts.
    void ShowStats(const fsrs::TStats& stats, const fsrs::TStatDays& days);
    // Puts the texts of the interface language in force over the shown section.
    void ApplyTexts();

    const fsrs::TStats& Stats() const { return stats_; }

    QLabel* Lines;     // the text lines
    QLabel* NoHistory; // instead of the charts when there is no history
    QChartView *AnswersView, *ForecastView;
    QStackedWidget* Charts; // the no-history text or the two charts

    // Called when the section comes into view.
    std::function<void()> OnShown;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void fillCharts();
    void applyPalette(QChart* chart);

    fsrs::TStats stats_;
    fsrs::TStatDays days_;
    QString error_; // set when the last read failed
    bool shown_ = false;
};

// Puts the section below the statistics list and the vocabulary section beside it;
// both are filled when the page's statistics are taken (actGetStat), when they come into
// view and when the store connects, and follow the interface language.
void InstallScheduleStats(TScheduleStatsHost* host);
// A word of the vocabulary section into the exercise: added to the base first (filled from
// the dictionary) when it is missing. Gives the text that says what was done.
QString AddGainToExercise(TScheduleStatsHost* host, const TDictEntry& e);
