// The replay of review histories: 1,000,000 answers of 50,000 words given as text
// lines, as lexaro-schedule replay reads them (parsing, scheduling, writing each
// result line), against the baseline in the same run: a bare loop of the same
// scheduling over the same answers already in memory. The target: at most twice it.
#include "uFsrs.h"
#include "uReplay.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kWords = 50000;
constexpr int kAnswersPerWord = 20;

struct Answer {
    int id;
    int64_t at;
    int rating;
};

// Answers at or around each word's due time, ratings mostly Good, ids interleaved.
QList<Answer> makeAnswers(const fsrs::TScheduler& s) {
    QList<Answer> out;
    out.reserve(kWords * kAnswersPerWord);
    QList<fsrs::TCard> cards(kWords);
    QList<int64_t> next(kWords, 1735689600000LL); // 2025-01-01
    uint32_t seed = 12345;
    const auto random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < kAnswersPerWord; ++round)
        for (int id = 0; id < kWords; ++id) {
            const int r = random() % 10;
            const int rating = r == 0 ? 1 : r == 1 ? 2 : r == 9 ? 4 : 3;
            const int64_t at = next[id] + (random() % 120) * fsrs::kMinuteMs;
            cards[id] = s.Next(cards[id], at, rating).value();
            next[id] = cards[id].Due;
            out.append({id, at, rating});
        }
    return out;
}

} // namespace

int main() {
    fsrs::TParameters p; // fuzz on, as the program schedules
    const fsrs::TScheduler scheduler(p);
    const QList<Answer> answers = makeAnswers(scheduler);
    QStringList lines;
    lines.reserve(answers.size());
    for (const Answer& a : answers)
        lines << QStringLiteral("w%1\t%2\t%3").arg(a.id).arg(fsrs::FormatUtc(a.at)).arg(a.rating);

    // Baseline: the scheduling alone, cards by index.
    QElapsedTimer t;
    t.start();
    QList<fsrs::TCard> cards(kWords);
    double checksum = 0;
    for (const Answer& a : answers) {
        cards[a.id] = scheduler.Next(cards[a.id], a.at, a.rating).value();
        checksum += cards[a.id].Stability;
    }
    const qint64 bare = t.elapsed();

    t.restart();
    fsrs::TReplay replay(scheduler);
    qint64 written = 0;
    QString out, error;
    for (int i = 0; i < lines.size(); ++i) {
        if (!replay.Add(lines[i], i + 1, out, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        written += out.size();
    }
    const qint64 replayed = t.elapsed();

    std::printf("schedule replay of %lld answers (%d words): bare scheduling %lld ms, replay of "
                "the text lines %lld ms, ratio %.2f (target: at most 2.00); checksum %.1f, %lld "
                "characters written\n",
                static_cast<long long>(answers.size()), kWords, static_cast<long long>(bare),
                static_cast<long long>(replayed), bare > 0 ? double(replayed) / double(bare) : 0.0,
                checksum, static_cast<long long>(written));
    return 0;
}
