// Where the schedule takes the time from: the system's clock in the program, a clock
// that tests and tools move by hand without sleeping.
#pragma once

#include <QDateTime>

#include <cstdint>

namespace fsrs {

// The local time's offset from UTC at a time, in seconds: where a learner's day starts.
inline int SystemOffsetSeconds(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
}

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds since the epoch, UTC.
    virtual int64_t NowMs() const = 0;
};

class TSystemClock : public TClock {
public:
    int64_t NowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
};

class TManualClock : public TClock {
public:
    explicit TManualClock(int64_t now = 0) : now_(now) {}
    int64_t NowMs() const override { return now_; }
    void Set(int64_t now) { now_ = now; }
    void Advance(int64_t ms) { now_ += ms; }

private:
    int64_t now_;
};

} // namespace fsrs
