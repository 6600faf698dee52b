// The statistics page's schedule section on a real word base: the no-history text for
// an empty base, the charts' bars for a base with answers, and the texts following
// the interface language.
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "TestBase.h"
#include "browser/uCoverageView.h"
#include "browser/uScheduleStats.h"
#include "store/uDM.h"
#include "uClock.h"
#include "uGlobals.h"
#include "uScheduleTexts.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// The bars of a chart's single series: per category, the sum of its sets.
QMap<int, int> barTotals(QChartView* view) {
    QMap<int, int> totals;
    const QList<QAbstractSeries*> series = view->chart()->series();
    if (series.size() != 1)
        return {{-1, int(series.size())}};
    auto* bars = qobject_cast<QStackedBarSeries*>(series.front());
    for (QBarSet* set : bars->barSets())
        for (int i = 0; i < set->count(); ++i)
            if (set->at(i) != 0)
                totals[i] += int(set->at(i));
    return totals;
}

// Noon local time: whatever the machine's zone, an answer a whole number of days
// earlier falls on that learner's day (the day starts at 04:00).
int64_t localNoon() {
    return QDateTime(QDate(2025, 5, 8), QTime(12, 0)).toMSecsSinceEpoch();
}

struct Base {
    ProgramFolder folder;
    TestBase base;
    TDM dm;
    Base() : dm(base.path()) {
        for (int n = 1; n <= 3; ++n)
            base.exec(QStringLiteral("insert into words (N, word) values (%1, 'w%1')").arg(n));
    }
};

} // namespace

class TstScheduleStats : public QObject {
    Q_OBJECT
private slots:
    void emptyBaseShowsNoHistory();
    void chartsShowTheAnswersAndTheForecast();
    void textsFollowTheLanguage();
    void coverageOfTheKnownWords();
};

void TstScheduleStats::emptyBaseShowsNoHistory() {
    Base b;
    QVERIFY(b.dm.ConnectToDataBase().Ok);
    TScheduleStatsView view;
    const fsrs::TManualClock clock(localNoon());
    QVERIFY(view.Refresh(b.dm, clock));
    QCOMPARE(view.Charts->currentWidget(), view.NoHistory);
    QCOMPARE(view.NoHistory->text(), ScheduleTexts().StatNoHistory);
    QVERIFY(view.Lines->text().contains(ScheduleTexts().StatNoRetention));
    QVERIFY(view.AnswersView->chart()->series().isEmpty());
}

void TstScheduleStats::chartsShowTheAnswersAndTheForecast() {
    Base b;
    QVERIFY(b.dm.ConnectToDataBase().Ok);
    fsrs::TParameters p;
    p.Fuzz = false;
    const fsrs::TScheduler s(p);
    const int64_t now = localNoon();
    QHash<int, fsrs::TCard> cards;
    const auto answer = [&](int n, int daysAgo, int rating) {
        const int64_t at = now - daysAgo * fsrs::kDayMs - 60 * fsrs::kMinuteMs;
        const fsrs::TCard next = s.Next(cards.value(n), at, rating).value();
        QVERIFY(b.dm.RecordAnswer(n, at, rating, 1000, next).Ok);
        cards.insert(n, next);
    };
    answer(1, 40, 3); // before the chart's days
    answer(1, 39, 3);
    answer(1, 3, 3);
    answer(1, 1, 2);
    answer(1, 0, 1);
    answer(2, 0, 4);
    answer(3, 0, 3);

    TScheduleStatsView view;
    const fsrs::TManualClock clock(now);
    QVERIFY(view.Refresh(b.dm, clock));
    QCOMPARE(view.Charts->currentIndex(), 1);
    const int today = fsrs::kStatDays - 1;
    QCOMPARE(barTotals(view.AnswersView),
             (QMap<int, int>{{today - 3, 1}, {today - 1, 1}, {today, 3}}));
    // Today's bar by rating: Again, Hard, Good, Easy.
    auto* answers = qobject_cast<QStackedBarSeries*>(view.AnswersView->chart()->series()[0]);
    QList<int> byRating;
    for (QBarSet* set : answers->barSets())
        byRating << int(set->at(today));
    QCOMPARE(byRating, (QList<int>{1, 0, 1, 1}));
    QCOMPARE(answers->barSets()[0]->label(), ScheduleTexts().Again);

    // The forecast: each word's due day, today first.
    const fsrs::TStatDays days = fsrs::StatDays(now, ScheduleSettings.DayStartHour, [](int64_t t) {
        return QDateTime::fromMSecsSinceEpoch(t).offsetFromUtc();
    });
    QMap<int, int> due;
    for (const fsrs::TCard& c : std::as_const(cards)) {
        int d = 0;
        while (d < fsrs::kStatDays && c.Due >= days.DayStart(d + 1))
            ++d;
        if (d < fsrs::kStatDays)
            ++due[d];
    }
    QVERIFY(!due.isEmpty());
    QCOMPARE(barTotals(view.ForecastView), due);
    QVERIFY(view.Lines->text().contains(ScheduleTexts().StatAnswersToday.arg(3)));
    // Word 1 was in review from its second answer on: three answers in the chart's days
    // to a word in review, the last of them Again.
    QCOMPARE(view.Stats().ReviewAnswers, 3);
    QCOMPARE(view.Stats().Recalled, 2);
}

void TstScheduleStats::textsFollowTheLanguage() {
    Base b;
    b.folder.copyLanguageFiles();
    QVERIFY(b.dm.ConnectToDataBase().Ok);
    fsrs::TCard card;
    card = fsrs::TScheduler().Next(card, localNoon() - fsrs::kDayMs, 3).value();
    QVERIFY(b.dm.RecordAnswer(1, localNoon() - fsrs::kDayMs, 3, 1000, card).Ok);
    TScheduleStatsView view;
    QVERIFY(view.Refresh(b.dm, fsrs::TManualClock(localNoon())));
    const QString russian = view.AnswersView->chart()->title();
    QCOMPARE(russian, ScheduleTexts().ChartAnswers);
    ProgramSettings.Language = 1;
    view.ApplyTexts();
    QCOMPARE(view.AnswersView->chart()->title(), QStringLiteral("Answers per day over 30 days"));
    QCOMPARE(view.ForecastView->chart()->title(),
             QStringLiteral("Due words over the next 30 days"));
    auto* axis =
        qobject_cast<QCategoryAxis*>(view.AnswersView->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    // Day labels in the interface's language: English month names, today's bar labelled.
    QVERIFY2(axis->categoriesLabels().last().contains(QStringLiteral("May")),
             qPrintable(axis->categoriesLabels().last()));
    QCOMPARE(axis->endValue(axis->categoriesLabels().last()), fsrs::kStatDays - 1);
    ProgramSettings.Language = 0;
    view.ApplyTexts();
    QCOMPARE(view.AnswersView->chart()->title(), russian);
}

// The vocabulary section: known words (learned, or in review) and their forms make up
// the share; phrases the dictionary lacks add nothing; the most frequent unknown words
// come first, each with its add button.
void TstScheduleStats::coverageOfTheKnownWords() {
    Base b;
    b.folder.copyLanguageFiles();
    const auto entry = [](const char* word, const char* translated, int rank, qint64 count) {
        TDictEntry e;
        e.word.word = QString::fromUtf8(word);
        e.word.translated = QString::fromUtf8(translated);
        e.rank = rank;
        e.count = count;
        return e;
    };
    const QString path = b.folder.dir.filePath("lexaro.dict");
    QString error;
    QVERIFY2(WriteDictionary(path,
                             {entry("the", "определённый артикль", 1, 1000),
                              entry("go", "идти", 2, 600), entry("cat", "кошка", 3, 300),
                              entry("run", "бежать", 4, 100), entry("ode", "ода", 0, 0)},
                             {{"went", "go"}}, 10000, &error),
             qPrintable(error));
    TDictionary dict;
    QVERIFY(dict.Open(path, &error));
    // 1-3 are "w1".."w3"; the learned ones and the one in review are known.
    b.base.exec("insert into words (N, word, hidden) values (11, 'Went', 1)");
    b.base.exec("insert into words (N, word, hidden) values (12, 'the cat sat', 1)");
    b.base.exec("insert into words (N, word) values (13, 'cat')");
    b.base.exec("insert into words (N, word) values (14, 'run')");
    QVERIFY(b.dm.ConnectToDataBase().Ok);
    const int64_t at = localNoon() - fsrs::kDayMs;
    const fsrs::TCard review = fsrs::TScheduler().Next({}, at, 4).value();
    QCOMPARE(review.State, fsrs::TState::Review);
    QVERIFY(b.dm.RecordAnswer(13, at, 4, 1000, review).Ok);
    const fsrs::TCard learning = fsrs::TScheduler().Next({}, at, 1).value();
    QVERIFY(b.dm.RecordAnswer(14, at, 1, 1000, learning).Ok); // still learning: not known

    QStringList known;
    QVERIFY(b.dm.ReadKnownWords(known));
    known.sort();
    QCOMPARE(known, QStringList({"Went", "cat", "the cat sat"}));
    const TCoverage c = CoverageOf(dict, known);
    QCOMPARE(c.known, qint64(900));
    QCOMPARE(c.knownHeadwords, 2);
    QCOMPARE(c.gains, QList<int>({0, 3})); // "the", then "run"; "ode" is not ranked
    // A word named twice, or by two of its forms, counts once.
    QCOMPARE(CoverageOf(dict, {"go", "went", "Go", "cat"}).known, qint64(900));

    TCoverageView view;
    QVERIFY(view.Refresh(b.dm, dict));
    QCOMPARE(view.Share->text(),
             QString::fromUtf8("Вы знаете слова, покрывающие 9,0 % устной речи"));
    QCOMPARE(view.Gains->rowCount(), 2);
    QCOMPARE(view.Gains->item(0, 0)->text(), QString("the"));
    QCOMPARE(view.Gains->item(0, 2)->text(), QString("+10,00 %"));
    auto* add = qobject_cast<QPushButton*>(view.Gains->cellWidget(1, 3));
    QVERIFY(add);
    QVERIFY(!add->isEnabled()); // nothing to do it with
    QString added;
    view.OnAdd = [&](const TDictEntry& e) {
        added = e.word.word;
        return QStringLiteral("done: ") + e.word.word;
    };
    view.ApplyTexts();
    add = qobject_cast<QPushButton*>(view.Gains->cellWidget(1, 3));
    QVERIFY(add->isEnabled());
    ModalAnswerer answers;
    add->click();
    QCOMPARE(added, QString("run"));
    QCOMPARE(answers.messages, QStringList{"done: run"});

    ProgramSettings.Language = 1;
    view.ApplyTexts();
    QCOMPARE(view.Share->text(), QString("The words you know cover 9.0% of spoken English"));
    QCOMPARE(view.Gains->item(0, 2)->text(), QString("+10.00%"));
    ProgramSettings.Language = 0;

    // No dictionary: the section says why.
    TDictionary none;
    QVERIFY(!view.Refresh(b.dm, none));
    QVERIFY(view.Share->text().startsWith(QString::fromUtf8("Словарь недоступен")));
    QVERIFY(view.Gains->isHidden());
}

QTEST_MAIN(TstScheduleStats)
#include "tst_schedule_stats.moc"
