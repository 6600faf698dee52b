/*
 * Computes a card's next state after an answer with the FSRS memory model. TScheduler::Next is the
 * entry: it counts the days since the last review, draws one seeded fuzz number, updates stability
 * and difficulty through nextMemory, and turns the result into a due time by short steps or
 * whole-day intervals. The methods are const and take the time as an argument, so the same card,
 * time, rating and parameters give the same result. Rounding to eight decimals at fixed points is
 * part of that result, so moving it would change schedules.
 */
#include "uFsrs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace fsrs {

namespace {

constexpr double kStabilityMin = 1e-3;
constexpr double kStabilityMax = 36500;

double clamp(double v, double lo, double hi) {
    return std::min(std::max(v, lo), hi);
}

// The number as the reference writes it into a fuzz seed: the shortest text that
// reads back as the same number, without an exponent.
QString numberText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the length comes from the returned pointer.
    return QString::fromLatin1(buf, r.ptr - buf);
}

// JavaScript's ToUint32 and ToInt32 of a finite number.
uint32_t toUint32(double v) {
    // The fraction is dropped first, then the value is wrapped into 0 to 4294967295: -1 becomes
    // 4294967295. The cast goes through int64_t because a direct cast of an out-of-range double
    // would be undefined.
    const double t = std::trunc(v);
    const double m = std::fmod(t, 4294967296.0);
    return static_cast<uint32_t>(static_cast<int64_t>(m < 0 ? m + 4294967296.0 : m));
}
int32_t toInt32(double v) {
    return static_cast<int32_t>(toUint32(v));
}

// The seeded generator the algorithm's fuzz draws from (Alea), so that a given
// answer always gets the same interval.
class TAlea {
public:
    // The order of the mash calls matters, as each one moves n_ on. The three states start from a
    // blank, then have the seed's hash taken off, and 1 is added to a negative one to bring it
    // back into 0 to 1.
    explicit TAlea(const QString& seed) {
        s0_ = mash(QStringLiteral(" "));
        s1_ = mash(QStringLiteral(" "));
        s2_ = mash(QStringLiteral(" "));
        s0_ -= mash(seed);
        if (s0_ < 0)
            s0_ += 1;
        s1_ -= mash(seed);
        if (s1_ < 0)
            s1_ += 1;
        s2_ -= mash(seed);
        if (s2_ < 0)
            s2_ += 1;
    }
    double Next() {
        // The whole part of t becomes the carry for the next draw and the fraction is the number
        // returned, so a draw lies from 0 up to but not including 1.
        const double t = 2091639 * s0_ + c_ * 2.3283064365386963e-10;
        s0_ = s1_;
        s1_ = s2_;
        c_ = toInt32(t);
        s2_ = t - c_;
        return s2_;
    }

private:
    // Hashes text into a fraction below 1. n_ is kept between calls, so the same text gives
    // different values when hashed again.
    double mash(const QString& data) {
        for (QChar ch : data) {
            n_ += ch.unicode();
            double h = 0.02519603282416938 * n_;
            n_ = toUint32(h);
            h -= n_;
            h *= n_;
            n_ = toUint32(h);
            h -= n_;
            n_ += h * 4294967296.0;
        }
        return toUint32(n_) * 2.3283064365386963e-10;
    }

    double n_ = 4022871197.0;
    double c_ = 1, s0_ = 0, s1_ = 0, s2_ = 0;
};

// The interval's fuzz range: wider for longer intervals, never below two days nor
// at or before the days already waited.
std::pair<int, int> fuzzRange(double interval, int elapsedDays, int maximumInterval) {
    struct Range {
        double start, end, factor;
    };
    static constexpr Range ranges[] = {{2.5, 7, 0.15}, {7, 20, 0.1}, {20, 1e300, 0.05}};
    double delta = 1;
    // Each band adds its factor times the part of the interval inside it. For 10 days: 1 + 0.15 *
    // 4.5 + 0.1 * 3 = 1.975, so the range is 8.025 to 11.975, rounded to 8 to 12.
    for (const Range& r : ranges)
        delta += r.factor * std::max(std::min(interval, r.end) - r.start, 0.0);
    interval = std::min(interval, double(maximumInterval));
    int lo = std::max(2, int(RoundHalfUp(interval - delta)));
    const int hi = std::min(int(RoundHalfUp(interval + delta)), maximumInterval);
    if (interval > elapsedDays)
        lo = std::max(lo, elapsedDays + 1);
    // The lower bound may have been raised above hi by the two-day floor or the days waited; hi,
    // which respects the maximum, wins.
    lo = std::min(lo, hi);
    return {lo, hi};
}

} // namespace

QString StateName(TState state) {
    switch (state) {
    case TState::New:
        return QStringLiteral("new");
    case TState::Learning:
        return QStringLiteral("learning");
    case TState::Review:
        return QStringLiteral("review");
    case TState::Relearning:
        return QStringLiteral("relearning");
    }
    // Reached only for a value outside the enumeration; StateFromName compares against the four
    // named states.
    return {};
}

std::optional<TState> StateFromName(const QString& name) {
    for (TState s : {TState::New, TState::Learning, TState::Review, TState::Relearning})
        if (StateName(s) == name)
            return s;
    return std::nullopt;
}

double RoundHalfUp(double x) {
    // Not std::round: halves of negative numbers go up too, as in the reference.
    const double f = std::floor(x);
    // For -2.5 the floor is -3 and the remainder 0.5, giving -2, where std::round would give -3.
    return x - f >= 0.5 ? f + 1 : f;
}

double RoundTo8(double x) {
    return RoundHalfUp(x * 1e8) / 1e8;
}

int DaysBetween(int64_t from, int64_t to) {
    const auto day = [](int64_t ms) {
        // Division truncates towards zero, so negative times are rounded down by hand: -1 ms
        // belongs to day -1, not day 0. The days are UTC calendar days, so two reviews a minute
        // apart across midnight are one day apart.
        return ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
    };
    return int(day(to) - day(from));
}

std::array<double, 21> TParameters::DefaultWeights() {
    return {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
            1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
}

// Derives the curve's constants, in this order because each uses the one before. factor_ makes
// recall 0.9 when the elapsed days equal the stability. intervalModifier_ then scales stability to
// the wanted retention: about 1 for 0.9, more for a lower retention.
TScheduler::TScheduler(TParameters p) : p_(std::move(p)) {
    decay_ = -p_.W[20];
    factor_ = RoundTo8(std::exp(std::log(0.9) / decay_) - 1);
    intervalModifier_ = RoundTo8((std::pow(p_.Retention, 1 / decay_) - 1) / factor_);
}

double TScheduler::ForgettingCurve(double elapsedDays, double stability) const {
    return RoundTo8(std::pow(1 + factor_ * elapsedDays / stability, decay_));
}

double TScheduler::Retrievability(const TCard& card, int64_t now) const {
    // A card without a usable memory counts as fully recalled, which also keeps a zero stability
    // out of the division.
    if (card.State == TState::New || !card.LastReview || card.Stability <= 0)
        return 1;
    // Uses fractions of a day, unlike Next, which counts whole calendar days; a last review in the
    // future counts as zero days.
    const double days = std::max<int64_t>(0, now - *card.LastReview) / double(kDayMs);
    return ForgettingCurve(days, card.Stability);
}

double TScheduler::initStability(int rating) const {
    return std::max(p_.W[rating - 1], 0.1);
}

double TScheduler::initDifficulty(int rating) const {
    // The result is not limited to 1 to 10 here: nextMemory clamps it for a first answer, while
    // nextDifficulty uses the raw value.
    return RoundTo8(p_.W[4] - std::exp((rating - 1) * p_.W[5]) + 1);
}

double TScheduler::nextDifficulty(double d, int rating) const {
    const double delta = -p_.W[6] * (rating - 3);
    // Changes shrink as difficulty nears 10, and Good changes nothing at this step. With the
    // default weights, Again at 5 gives 6.0388 * 5 / 9, about 3.35, so 8.35; the pull towards
    // Easy's starting value then makes it about 8.34.
    const double damped = RoundTo8(delta * (10 - d) / 9);
    const double next = d + damped;
    const double reverted = RoundTo8(p_.W[7] * initDifficulty(Easy) + (1 - p_.W[7]) * next);
    return clamp(reverted, 1, 10);
}

double TScheduler::nextRecallStability(double d, double s, double r, int rating) const {
    const auto& w = p_.W;
    const double hardPenalty = rating == Hard ? w[15] : 1;
    const double easyBonus = rating == Easy ? w[16] : 1;
    // The gain grows as recall r falls. At r = 1 the bracket with the exponent is 0, so the
    // stability stays as it was.
    return RoundTo8(clamp(s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) *
                                       (std::exp((1 - r) * w[10]) - 1) * hardPenalty * easyBonus),
                          kStabilityMin, kStabilityMax));
}

double TScheduler::nextForgetStability(double d, double s, double r) const {
    const auto& w = p_.W;
    return RoundTo8(clamp(w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) *
                              std::exp((1 - r) * w[14]),
                          kStabilityMin, kStabilityMax));
}

double TScheduler::nextShortTermStability(double s, int rating) const {
    const auto& w = p_.W;
    double sinc = std::pow(s, -w[19]) * std::exp(w[17] * (rating - 3 + w[18]));
    // From Hard upwards a same-day answer cannot lower the stability; only Again can.
    if (rating >= Hard)
        sinc = std::max(sinc, 1.0);
    return RoundTo8(clamp(s * sinc, kStabilityMin, kStabilityMax));
}

TScheduler::TMemory TScheduler::nextMemory(const TCard& card, double elapsedDays, int rating,
                                           std::optional<double> retrievability) const {
    const double d = card.Difficulty, s = card.Stability;
    // Zero for both values marks a card with no memory yet, which starts from the rating alone.
    if (d == 0 && s == 0)
        return {initStability(rating), clamp(initDifficulty(rating), 1, 10)};
    const double r = retrievability ? *retrievability : ForgettingCurve(elapsedDays, s);
    double next;
    // The same-day formula comes first, so it also handles Again; the forgetting formula below is
    // for later days or when short-term handling is off.
    if (elapsedDays == 0 && p_.ShortTerm) {
        next = nextShortTermStability(s, rating);
    } else if (rating == Again) {
        const double afterFail = nextForgetStability(d, s, r);
        const double w17 = p_.ShortTerm ? p_.W[17] : 0, w18 = p_.ShortTerm ? p_.W[18] : 0;
        // Forgetting must not raise the stability: afterFail is the upper limit, and the old
        // stability, reduced by the short-term weights, is taken when it is lower.
        next = clamp(RoundTo8(s / std::exp(w17 * w18)), kStabilityMin, afterFail);
    } else {
        next = nextRecallStability(d, s, r, rating);
    }
    return {next, nextDifficulty(d, rating)};
}

int TScheduler::nextInterval(double stability, int elapsedDays, double fuzz) const {
    const double interval = std::min(std::max(1.0, RoundHalfUp(stability * intervalModifier_)),
                                     double(p_.MaximumInterval));
    // Intervals of 1 and 2 days are never fuzzed, as the shift could be as large as the interval.
    if (!p_.Fuzz || interval < 2.5)
        return int(RoundHalfUp(interval));
    const auto [lo, hi] = fuzzRange(interval, elapsedDays, p_.MaximumInterval);
    // The +1 gives every whole day from lo to hi an equal share. For 8 to 12, a draw of 0.5 gives
    // floor(0.5 * 5 + 8) = 10.
    return int(std::floor(fuzz * (hi - lo + 1) + lo));
}

// Sets the state, step and due time of next from the learning or relearning steps. minutes left at
// 0 means that no step applies, and the card moves to review with a whole-day interval. That
// happens for Easy, for Good on the last step, and for a step number past the end of the list.
void TScheduler::applySteps(TCard& next, const TCard& current, int rating, TState toState,
                            int64_t now, int elapsedDays, double fuzz) const {
    // The steps of the card's state: relearning ones once it has been in review.
    const bool relearning = current.State == TState::Relearning || current.State == TState::Review;
    const QList<int>& steps = relearning ? p_.RelearningSteps : p_.LearningSteps;
    const int count = int(steps.size());
    const int step = std::max(0, current.Step);
    int minutes = 0, nextStep = 0;
    if (count > 0 && step < count) {
        if (current.State == TState::Review) {
            if (rating == Again)
                minutes = steps[step];
        } else if (rating == Again) {
            minutes = steps[0];
        } else if (rating == Hard) {
            // Hard repeats the current step after a delay taken from the first steps: a single
            // step of 10 gives 15 minutes, and steps of 1 and 10 give 5.5, rounded to 6.
            minutes = count == 1 ? int(RoundHalfUp(steps[0] * 1.5))
                                 : int(RoundHalfUp((steps[0] + steps[1]) / 2.0));
            nextStep = step;
        } else if (rating == Good && step + 1 < count && steps[step + 1] > 0) {
            minutes = steps[step + 1];
            nextStep = step + 1;
        }
    }
    if (minutes > 0 && minutes < 1440) {
        next.Step = nextStep;
        next.ScheduledDays = 0;
        next.State = toState;
        next.Due = now + minutes * kMinuteMs;
        return;
    }
    next.State = TState::Review;
    // A step of a day or longer puts the card in review but keeps its step number, and the due
    // time follows the step, not the stability.
    if (minutes >= 1440) {
        next.Step = nextStep;
        next.Due = now + minutes * kMinuteMs;
        next.ScheduledDays = minutes / 1440;
    } else {
        next.Step = 0;
        next.ScheduledDays = nextInterval(next.Stability, elapsedDays, fuzz);
        next.Due = now + next.ScheduledDays * kDayMs;
    }
}

std::optional<TCard> TScheduler::Next(const TCard& card, int64_t now, int rating) const {
    if (rating < Again || rating > Easy)
        return std::nullopt;
    // Taken from card, because current gets the new review time just below; a new card has waited
    // 0 days.
    const int elapsed =
        card.State != TState::New && card.LastReview ? DaysBetween(*card.LastReview, now) : 0;
    TCard current = card;
    current.LastReview = now;
    current.Reps += 1;
    // The fuzz draw of this answer: the same for every interval it gives, as the
    // generator is seeded by the answer alone.
    const double fuzz =
        p_.Fuzz ? TAlea(QString::number(now) + QLatin1Char('_') + QString::number(current.Reps) +
                        QLatin1Char('_') + numberText(card.Difficulty * card.Stability))
                      .Next()
                : 0;

    const auto withMemory = [&](int g, std::optional<double> r) {
        // The memory is computed from the card before the answer, and the copy of current supplies
        // the updated count and review time.
        const TMemory m = nextMemory(card, elapsed, g, r);
        TCard c = current;
        c.Stability = m.Stability;
        c.Difficulty = m.Difficulty;
        return c;
    };

    if (card.State != TState::Review) {
        TCard next = withMemory(rating, std::nullopt);
        applySteps(next, current, rating, card.State == TState::New ? TState::Learning : card.State,
                   now, elapsed, fuzz);
        return next;
    }

    // In review all four answers are worked out together: the intervals keep their
    // order (Hard <= Good < Easy) whatever the fuzz gives.
    const double r = ForgettingCurve(elapsed, card.Stability);
    if (rating == Again) {
        TCard next = withMemory(Again, r);
        applySteps(next, current, Again, TState::Relearning, now, elapsed, fuzz);
        next.Lapses += 1;
        return next;
    }
    TCard hard = withMemory(Hard, r), good = withMemory(Good, r), easy = withMemory(Easy, r);
    int hardDays = nextInterval(hard.Stability, elapsed, fuzz);
    int goodDays = nextInterval(good.Stability, elapsed, fuzz);
    // Hard is first lowered to Good if it is longer, then Good is pushed past it and Easy past
    // Good. Raw days of 10, 8 and 9 become 8, 9 and 10. These pushes come after nextInterval, so
    // they can pass its maximum by a day or two.
    hardDays = std::min(hardDays, goodDays);
    goodDays = std::max(goodDays, hardDays + 1);
    const int easyDays = std::max(nextInterval(easy.Stability, elapsed, fuzz), goodDays + 1);
    TCard& next = rating == Hard ? hard : rating == Good ? good : easy;
    next.ScheduledDays = rating == Hard ? hardDays : rating == Good ? goodDays : easyDays;
    next.Due = now + next.ScheduledDays * kDayMs;
    next.State = TState::Review;
    next.Step = 0;
    return next;
}

} // namespace fsrs
