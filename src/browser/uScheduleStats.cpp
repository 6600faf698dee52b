/*
 * Fills the statistics page from one read of the base and keeps the result, so that texts, charts
 * and colours can be redone without reading again. Refresh hands the counts to ShowStats;
 * ApplyTexts then chooses between a failure text, a no-history text and the charts, which
 * fillCharts rebuilds. InstallScheduleStats wires this to the window: opening the page, the
 * statistics action and a new store connection lead to a refresh, a language change to ApplyTexts
 * alone. AddGainToExercise serves the vocabulary section and puts a word into the exercise set,
 * storing it first if needed.
 */
#include "uScheduleStats.h"

#include "store/uFunctions.h"
#include "uCoverageView.h"
#include "uDictionaryTexts.h"

#include "store/uDM.h"
#include "uGlobals.h"
#include "uLanguage.h"
#include "uScheduleTexts.h"
#include "uStatisticThread.h"

#include <QAction>
#include <QBarSet>
#include <QBoxLayout>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <array>

namespace {

// The ratings' colours, the only colours of their own the charts have: Again, Hard,
// Good, Easy.
constexpr std::array<QRgb, 4> kRatingColours = {0xd9534f, 0xf0ad4e, 0x5cb85c, 0x5bc0de};

// Gives the number without a percent sign, in the locale's notation: 0.9137 is shown as 91.4, or
// as 91,4 where a comma is used.
QString percent(double share, const QLocale& locale) {
    return locale.toString(share * 100, 'f', 1);
}

QChartView* chartView(const char* name) {
    auto* view = new QChartView(new QChart);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(180);
    view->chart()->legend()->setAlignment(Qt::AlignBottom);
    view->chart()->setBackgroundRoundness(0);
    return view;
}

} // namespace

TScheduleStatsView::TScheduleStatsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScheduleStats"));
    Lines = new QLabel(this);
    Lines->setObjectName(QStringLiteral("ScheduleStatsLines"));
    Lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Lines->setTextFormat(Qt::PlainText);
    NoHistory = new QLabel(this);
    NoHistory->setObjectName(QStringLiteral("ScheduleStatsNoHistory"));
    NoHistory->setAlignment(Qt::AlignCenter);
    AnswersView = chartView("ScheduleAnswersChart");
    ForecastView = chartView("ScheduleForecastChart");
    auto* pair = new QWidget;
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(AnswersView, 1);
    row->addWidget(ForecastView, 1);
    // ApplyTexts switches by index, so the order matters: 0 is the text, 1 the pair of charts.
    Charts = new QStackedWidget(this);
    Charts->addWidget(NoHistory);
    Charts->addWidget(pair);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Lines);
    layout->addWidget(Charts, 1);
    ApplyTexts();
}

bool TScheduleStatsView::Refresh(TDM& dm, const fsrs::TClock& clock) {
    const int64_t now = clock.NowMs();
    // One reading of the clock sets the days for the query, the counts and the chart labels, so
    // they agree even if a day ends meanwhile.
    const fsrs::TStatDays days =
        fsrs::StatDays(now, ScheduleSettings.DayStartHour, fsrs::SystemOffsetSeconds);
    TDM::TStatInput input;
    QString error;
    if (!dm.ScheduleReady() || !dm.ReadStatInput(days.From(), input, &error)) {
        // ApplyTexts tells a failure by a non-empty error_, so a dash stands in when neither
        // source gives a reason; an empty string would lead to the numbers instead.
        error_ = error.isEmpty() ? dm.ScheduleFault() : error;
        if (error_.isEmpty())
            error_ = QStringLiteral("-");
        stats_ = fsrs::TStats{};
        days_ = days;
        shown_ = true;
        ApplyTexts();
        return false;
    }
    // Must come before ShowStats, which leaves error_ alone: with an old error still set,
    // ApplyTexts would show the failure again instead of the new numbers.
    error_.clear();
    ShowStats(fsrs::ComputeStats(std::move(input.Answers), input.Schedule, days), days);
    return true;
}

void TScheduleStatsView::ShowStats(const fsrs::TStats& stats, const fsrs::TStatDays& days) {
    stats_ = stats;
    days_ = days;
    shown_ = true;
    ApplyTexts();
}

// Builds everything anew from stats_, days_ and error_ without touching the base, which is why a
// language change can call it directly, even before the first Refresh.
void TScheduleStatsView::ApplyTexts() {
    const TScheduleTexts& t = ScheduleTexts();
    const QLocale locale = InterfaceLocale(ProgramSettings.Language);
    QStringList lines{t.StatTitle};
    if (!error_.isEmpty()) {
        lines << t.Unavailable.arg(error_);
        Lines->setText(lines.join(QLatin1Char('\n')));
        NoHistory->clear(); // nothing is known of the history
        Charts->setCurrentIndex(0);
        return;
    }
    const fsrs::TStats& s = stats_;
    lines << t.StatStates.arg(s.New).arg(s.Learning).arg(s.Review).arg(s.Relearning)
          << t.StatDue.arg(s.DueToday).arg(s.DueTomorrow).arg(s.DueWeek)
          << t.StatAnswersToday.arg(s.AnswersToday);
    if (const auto r = s.Retention())
        lines << t.StatRetention.arg(percent(*r, locale)).arg(s.ReviewAnswers);
    else
        lines << t.StatNoRetention;
    // Nothing but the title until the base has been read.
    Lines->setText(shown_ ? lines.join(QLatin1Char('\n')) : t.StatTitle);
    NoHistory->setText(shown_ ? t.StatNoHistory : QString());
    Charts->setCurrentIndex(shown_ && s.HasHistory ? 1 : 0);
    if (shown_ && s.HasHistory)
        fillCharts();
}

// Colours the axes the chart has at the moment of the call, so it has to run after new axes are
// added; setUp calls it last for this reason.
void TScheduleStatsView::applyPalette(QChart* chart) {
    // The system's colours: the view's base and text, its mid tone for the grid.
    const QPalette p = palette();
    chart->setBackgroundBrush(p.color(QPalette::Base));
    chart->setBackgroundPen(Qt::NoPen);
    chart->setTitleBrush(p.color(QPalette::Text));
    chart->legend()->setLabelColor(p.color(QPalette::Text));
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsColor(p.color(QPalette::Text));
        axis->setTitleBrush(p.color(QPalette::Text));
        axis->setLinePenColor(p.color(QPalette::Mid));
        axis->setGridLineColor(p.color(QPalette::Midlight));
    }
}

void TScheduleStatsView::fillCharts() {
    const TScheduleTexts& t = ScheduleTexts();
    const QLocale locale = InterfaceLocale(ProgramSettings.Language);
    const auto dayLabel = [&](int d) {
        return locale.toString(QDateTime::fromMSecsSinceEpoch(days_.DayStart(d)).date(),
                               QStringLiteral("d MMM"));
    };
    // A date under every fifth bar, counted from the bar of today: thirty dates
    // side by side do not fit.
    const auto setUp = [&](QChart* chart, QAbstractBarSeries* series, const QStringList& days,
                           int today, int top, const QString& title) {
        // A refill starts from an empty chart. removeAllSeries deletes the old series with their
        // bar sets, but removeAxis hands the axis back to the caller, so it is deleted here.
        chart->removeAllSeries();
        for (QAbstractAxis* axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
        chart->setTitle(title);
        chart->addSeries(series);
        auto* x = new QCategoryAxis;
        // Bars are centred on whole numbers, so half a unit on either side keeps the outer ones
        // whole: 30 days give the range -0.5 to 29.5.
        x->setRange(-0.5, days.size() - 0.5);
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Today's bar gets a date in both charts: with 30 bars, today = 29 labels 4, 9 and so on
        // to 29, and today = 0 labels 0, 5 and so on to 25. A negative difference works too, as
        // -25 % 5 is 0.
        for (int i = 0; i < days.size(); ++i)
            if ((i - today) % 5 == 0)
                x->append(days[i], i);
        x->setGridLineVisible(false);
        x->setTitleText(t.ChartDays);
        auto* y = new QValueAxis;
        y->setTitleText(t.ChartWords);
        y->setLabelFormat(QStringLiteral("%d"));
        // Days without a single word would give the empty range 0 to 0, hence at least 1.
        // applyNiceNumbers rounds the range it finds, so it comes after.
        y->setRange(0, std::max(top, 1));
        y->applyNiceNumbers();
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        applyPalette(chart);
    };

    auto* answers = new QStackedBarSeries;
    const QString names[4] = {t.Again, t.Hard, t.Good, t.Easy};
    QStringList past;
    int top = 0;
    // The bars are stacked, so the axis has to reach the day's sum, not its largest rating: 3, 2,
    // 10 and 5 answers need 20.
    for (int d = 0; d < fsrs::kStatDays; ++d) {
        past << dayLabel(d - fsrs::kStatPast);
        int sum = 0;
        for (int r = 0; r < 4; ++r)
            sum += stats_.Answers[d][r];
        top = std::max(top, sum);
    }
    for (int r = 0; r < 4; ++r) {
        auto* set = new QBarSet(names[r]);
        set->setColor(QColor(kRatingColours[r]));
        set->setBorderColor(QColor(kRatingColours[r]));
        for (int d = 0; d < fsrs::kStatDays; ++d)
            *set << stats_.Answers[d][r];
        answers->append(set);
    }
    setUp(AnswersView->chart(), answers, past, int(past.size()) - 1, top, t.ChartAnswers);
    AnswersView->chart()->legend()->setVisible(true);

    auto* forecast = new QStackedBarSeries;
    auto* due = new QBarSet(t.ChartWords);
    due->setColor(palette().color(QPalette::Highlight));
    due->setBorderColor(palette().color(QPalette::Highlight));
    QStringList ahead;
    for (int d = 0; d < fsrs::kStatDays; ++d) {
        ahead << dayLabel(d);
        *due << stats_.Forecast[d];
    }
    forecast->append(due);
    setUp(ForecastView->chart(), forecast, ahead, 0,
          *std::max_element(stats_.Forecast.cbegin(), stats_.Forecast.cend()), t.ChartForecast);
    ForecastView->chart()->legend()->setVisible(false);
}

void TScheduleStatsView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The page opened, not the window brought back from an icon.
    if (!e->spontaneous() && OnShown)
        OnShown();
}

// Recolours the filled charts in place, without reading or rebuilding. In the other states there
// is nothing to do, because fillCharts applies the current palette when it next builds them.
void TScheduleStatsView::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange && shown_ && stats_.HasHistory && error_.isEmpty()) {
        applyPalette(AnswersView->chart());
        applyPalette(ForecastView->chart());
    }
}

QString AddGainToExercise(TScheduleStatsHost* host, const TDictEntry& e) {
    const TDictionaryTexts& t = DictionaryTexts();
    if (!DM || !DM->Connected() || host->State().ImportIsRunning)
        return t.Busy;
    // The stored word when there is one; otherwise the dictionary's, added first.
    QHash<QString, TeWord> stored;
    QString error;
    if (!DM->FindStoredWords({e.word.word}, stored, &error))
        return t.AddFailed.arg(error);
    TeWord w = stored.value(e.word.word, e.word);
    bool added = false;
    if (!stored.contains(e.word.word)) {
        TListAddOutcome outcome;
        const TResult r = DM->AddWordsOnce({w}, outcome);
        if (!r.Ok)
            return t.AddFailed.arg(r.eMessage);
        // An insert that yields no number is not an error yet: the word may have got into the base
        // since the first lookup, so it is looked up again and the stored row is used.
        if (outcome.Numbers.value(0) > 0) {
            w.N = outcome.Numbers[0];
            added = true;
        } else if (DM->FindStoredWords({w.word}, stored) && stored.contains(w.word)) {
            w = stored.value(w.word); // stored meanwhile
        }
    }
    // A word without a positive number is not offered to the set; taken is 0 then, as it is when
    // the set already has the word.
    const int taken = w.N > 0 ? host->AddToExerciseSet({SetRowOf(w)}) : 0;
    if (added)
        DM->RefreshTable(w.N, QString(), QString());
    return added   ? t.CoverageAddedNew.arg(w.word)
           : taken ? t.CoverageAdded.arg(w.word)
                   : t.CoverageInSet.arg(w.word);
}

void InstallScheduleStats(TScheduleStatsHost* host) {
    const auto placeIn = [](QWidget* place, QWidget* view) {
        auto* layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    };
    auto* view = new TScheduleStatsView(host->ScheduleStatsPlace());
    placeIn(host->ScheduleStatsPlace(), view);
    auto* coverage = new TCoverageView(host->CoveragePlace());
    placeIn(host->CoveragePlace(), coverage);
    // Static, because the refresh below may run long after this function has returned.
    static const fsrs::TSystemClock clock;
    // The base count and the jobs hold the store for their whole run: the section waits
    // for them instead of freezing the window until they end.
    const auto refresh = [view, coverage, host](const auto& self) -> void {
        if (TStatisticThread::Count() > 0 || host->State().ImportIsRunning) {
            // The lambda gets itself as a parameter so that it can start again after 250 ms; the
            // timer holds a copy. With view as its context, a pending retry is dropped when the
            // view is destroyed.
            QTimer::singleShot(250, view, [self] { self(self); });
            return;
        }
        if (DM && DM->Connected()) {
            view->Refresh(*DM, clock);
            coverage->Refresh(*DM, ProgramDictionary());
        }
    };
    const auto refreshNow = [refresh] { refresh(refresh); };
    view->OnShown = refreshNow;
    coverage->OnAdd = [host](const TDictEntry& e) { return AddGainToExercise(host, e); };
    QObject::connect(host->Commands().actGetStat, &QAction::triggered, view, refreshNow);
    // A hidden page is left alone here, since OnShown refreshes it when it is next opened. The
    // signal's flag is not needed, as refresh asks DM itself.
    QObject::connect(host->Events(), &TFrameEvents::StoreConnected, view, [view, refreshNow](bool) {
        if (view->isVisible())
            refreshNow();
    });
    QObject::connect(host->Events(), &TFrameEvents::LanguageApplied, view,
                     &TScheduleStatsView::ApplyTexts);
    QObject::connect(host->Events(), &TFrameEvents::LanguageApplied, coverage,
                     &TCoverageView::ApplyTexts);
}
