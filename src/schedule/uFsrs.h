// The FSRS-6 scheduler: a word's memory state (stability, difficulty), the state of
// its learning (new, learning, review, relearning, with the step it stands on), and
// the next state for an answer graded 1 (Again) to 4 (Easy) at a given time. Pure
// functions over values; times are milliseconds since the epoch, UTC.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace fsrs {

enum class TState { New = 0, Learning = 1, Review = 2, Relearning = 3 };
enum TRating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

QString StateName(TState state); // "new", "learning", "review", "relearning"
std::optional<TState> StateFromName(const QString& name);

inline constexpr int64_t kMinuteMs = 60 * 1000;
inline constexpr int64_t kDayMs = 24 * 60 * kMinuteMs;

struct TCard {
    TState State = TState::New;
    int Step = 0; // the learning or relearning step the word stands on
    double Stability = 0;
    double Difficulty = 0;
    int64_t Due = 0;
    std::optional<int64_t> LastReview;
    int ScheduledDays = 0;
    int Reps = 0;
    int Lapses = 0;
    bool operator==(const TCard&) const = default;
};

struct TParameters {
    std::array<double, 21> W = DefaultWeights();
    double Retention = 0.9;          // desired retention, in (0, 1]
    int MaximumInterval = 36500;     // days
    QList<int> LearningSteps{1, 10}; // minutes
    QList<int> RelearningSteps{10};
    bool Fuzz = true;
    bool ShortTerm = true; // same-day reviews change stability as the algorithm says

    static std::array<double, 21> DefaultWeights();
};

class TScheduler {
public:
    explicit TScheduler(TParameters p = {});
    const TParameters& Parameters() const { return p_; }

    // The card after an answer with this rating at time `now`. A rating outside 1..4
    // gives nothing.
    std::optional<TCard> Next(const TCard& card, int64_t now, int rating) const;
    // The chance of recall of a reviewed card at `now` (1 for a new card).
    double Retrievability(const TCard& card, int64_t now) const;

    // The parts of the algorithm, for tests and tools.
    double IntervalModifier() const { return intervalModifier_; }
    // The forgetting curve's constants: R = (1 + Factor * t / S) ^ Decay.
    double Factor() const { return factor_; }
    double Decay() const { return decay_; }
    double ForgettingCurve(double elapsedDays, double stability) const;

private:
    struct TMemory {
        double Stability, Difficulty;
    };
    TMemory nextMemory(const TCard& card, double elapsedDays, int rating,
                       std::optional<double> retrievability) const;
    double initStability(int rating) const;
    double initDifficulty(int rating) const;
    double nextDifficulty(double d, int rating) const;
    double nextRecallStability(double d, double s, double r, int rating) const;
    double nextForgetStability(double d, double s, double r) const;
    double nextShortTermStability(double s, int rating) const;
    // fuzz: the answer's draw of the fuzz generator, in [0, 1).
    int nextInterval(double stability, int elapsedDays, double fuzz) const;
    void applySteps(TCard& next, const TCard& current, int rating, TState toState, int64_t now,
                    int elapsedDays, double fuzz) const;

    TParameters p_;
    double decay_, factor_, intervalModifier_;
};

// Calendar days between two times, counted on UTC dates.
int DaysBetween(int64_t from, int64_t to);
// Rounds as the reference does: halves go up.
double RoundHalfUp(double x);
double RoundTo8(double x);

} // namespace fsrs
