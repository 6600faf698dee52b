// The statistics page's schedule section over 1,000,000 answers of 50,000 words: the
// store's read and the count (TDM::ReadStatInput, fsrs::ComputeStats) against the
// baseline in the same run, a bare client-API fetch of the same rows by the same
// statements. The target: at most twice it. For scale, a bare fetch of every answer
// and schedule row is printed too (what reading without the engine's filtering costs).
#include "BenchBase.h"
#include "store/uDM.h"
#include "uStats.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kWords = 50000;
constexpr int kAnswersPerWord = 20;
// 2025-09-30 12:00 UTC: the answers run from June 2024 to about the end of 2025, so
// the chart's 30 days hold a few per cent of them.
constexpr int64_t kNow = 1759233600000LL;

// Every word's answers, 1 to 40 days apart, and its schedule row, written by the engine
// itself in one statement and one transaction: the first two answers leave the word
// learning, every eleventh one relearning, the rest in review.
bool addHistory(const QString& path) {
    return ExecuteImmediate(
        path,
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE n INTEGER = 1; DECLARE k INTEGER; DECLARE t TIMESTAMP; "
            "DECLARE st SMALLINT; BEGIN WHILE (n <= %1) DO BEGIN t = TIMESTAMP '2024-06-01 "
            "08:00:00' + MOD(n, 100) + MOD(n, 7) / 24e0; k = 0; WHILE (k < %2) DO BEGIN st = CASE "
            "WHEN k < 2 THEN 1 WHEN MOD(n + k, 11) = 0 THEN 3 ELSE 2 END; INSERT INTO reviews (N, "
            "reviewed_at, rating, duration_ms, state, step, stability, difficulty, due) VALUES "
            "(:n, :t, CASE WHEN :st = 3 THEN 1 WHEN MOD(:n + :k, 5) = 0 THEN 2 WHEN MOD(:n + :k, "
            "7) = 0 THEN 4 ELSE 3 END, 4000, :st, 0, 5, 5, :t + 3); t = t + 1 + MOD(n * 7 + k * "
            "13, 40); k = k + 1; END INSERT INTO schedule (N, state, step, stability, "
            "difficulty, due, last_review, scheduled_days, reviews, lapses) VALUES (:n, CASE "
            "WHEN MOD(:n, 11) = 0 THEN 3 ELSE 2 END, 0, 10, 5, :t + MOD(:n, 60) - 20, :t - 3, 3, "
            "%2, 0); n = n + 1; END END")
            .arg(kWords)
            .arg(kAnswersPerWord));
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath("words.fdb");
    QElapsedTimer made;
    made.start();
    if (!MakeBenchBase(path, kWords) || !addHistory(path))
        return 1;
    const qint64 makeMs = made.elapsed();

    const fsrs::TStatDays days = fsrs::StatDays(kNow, 4, [](int64_t) { return 0; });
    const QStringList statements = TDM::StatInputStatements(days.From());

    TDM dm(path);
    if (!dm.ConnectToDataBase().Ok)
        return 1;
    // Each measured three times; the best of each counts (the machine is shared).
    double ours = 1e300, bare = 1e300;
    fsrs::TStats stats;
    TBareFetch fetched;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        TDM::TStatInput input;
        QString error;
        if (!dm.ReadStatInput(days.From(), input, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        stats = fsrs::ComputeStats(std::move(input.Answers), input.Schedule, days);
        ours = std::min(ours, double(t.nsecsElapsed()) / 1e6);
        fetched = BareFetch(path, statements);
        bare = std::min(bare, fetched.ms);
    }
    const TBareFetch everything =
        BareFetch(path, {QStringLiteral("select N, reviewed_at, rating, state from reviews where "
                                        "learner = CURRENT_USER"),
                         QStringLiteral("select state, due from schedule where learner = "
                                        "CURRENT_USER")});

    int answered = 0;
    for (const auto& day : stats.Answers)
        for (int n : day)
            answered += n;
    std::printf("schedule statistics over %d answers of %d words (base made in %lld ms): read and "
                "count %.0f ms, bare fetch of the same %ld rows %.0f ms, ratio %.2f (target: at "
                "most 2.00); bare fetch of every answer and schedule row (%ld rows) %.0f ms; %d "
                "answers in the chart, %d due today, retention %.3f\n",
                kWords * kAnswersPerWord, kWords, static_cast<long long>(makeMs), ours,
                fetched.rows, bare, bare > 0 ? ours / bare : 0.0, everything.rows, everything.ms,
                answered, stats.DueToday, stats.Retention().value_or(0));
    return 0;
}
