/*
 * Turns review histories into schedules by running each answer through the scheduler in turn.
 * TReplay keeps the latest card of each id, so a line's result rests on the good lines before it
 * with the same id. CompareWithReplay does the same for stored answers and reports where the cards
 * differ from the stored schedules. A rejected line or answer leaves its card as it was, and the
 * run goes on.
 */
#include "uReplay.h"

#include <QMap>

#include <algorithm>
#include <cstdio>

namespace fsrs {

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // The year is counted from March, so a leap day comes last and shifts no later month. January
    // and February belong to the year before: 2025-02-10 counts in 2024.
    y -= m <= 2;
    // The calendar repeats every 400 years, or 146097 days. Taking 399 off a negative year makes
    // the division round down: year -1 falls in era -1 with yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
    // March, 31 for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01, so that 1970-01-01 comes out as
    // day 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last day of the first four years, doe
    // 1460, becomes 1459 and stays in year 3; undivided by this correction it would land in year
    // 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the March start: January and February go back to the following calendar year.
    y = yoe + era * 400 + (m <= 2);
}

bool leap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

// A replay reads and writes a million of these: done by hand, not through QDateTime.
std::optional<int64_t> ParseUtc(const QString& text) {
    // "YYYY-MM-DDTHH:MM:SS", then ".f" to ".fff", then "Z": only UTC, since a time
    // without a zone would silently be local.
    const qsizetype n = text.size();
    // 20 characters hold a time without a fraction, 24 one with three digits. This check must come
    // first, because the lambdas below index the text without testing its length.
    if (n < 20 || n > 24 || text[n - 1] != QLatin1Char('Z'))
        return std::nullopt;
    // Takes plain ASCII digits only, so a sign or a space inside a field fails, which a general
    // number parser might let through.
    const auto digits = [&](qsizetype at, int count, int& value) {
        value = 0;
        for (int k = 0; k < count; ++k) {
            const char16_t c = text[at + k].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    const auto is = [&](qsizetype at, char c) { return text[at] == QLatin1Char(c); };
    int y, mo, d, h, mi, sec;
    if (!digits(0, 4, y) || !is(4, '-') || !digits(5, 2, mo) || !is(7, '-') || !digits(8, 2, d) ||
        !is(10, 'T') || !digits(11, 2, h) || !is(13, ':') || !digits(14, 2, mi) || !is(16, ':') ||
        !digits(17, 2, sec))
        return std::nullopt;
    int ms = 0;
    if (n > 20) {
        const int count = int(n - 21);
        int fraction = 0;
        if (!is(19, '.') || count < 1 || !digits(20, count, fraction))
            return std::nullopt;
        // Scales the fraction by its number of digits: ".5" is 500 ms, ".25" is 250 ms.
        ms = count == 1 ? fraction * 100 : count == 2 ? fraction * 10 : fraction;
    }
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes the table. The leap test adds one day to February, so
    // 2024-02-29 passes and 2025-02-29 does not. A leap second, written as 60, is refused.
    if (mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] + (mo == 2 && leap(y)) || h > 23 ||
        mi > 59 || sec > 59)
        return std::nullopt;
    return ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000 + int64_t(sec) * 1000 + ms;
}

QString FormatUtc(int64_t ms) {
    // Rounds down so that rest is never negative: -1 ms is day -1 with 86399999 ms left, written
    // as 1969-12-31T23:59:59.999Z.
    const int64_t days = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
    int64_t rest = ms - days * kDayMs;
    int64_t y;
    int m, d;
    civilFromDays(days, y, m, d);
    const int h = int(rest / 3600000), mi = int(rest / 60000 % 60), sec = int(rest / 1000 % 60),
              milli = int(rest % 1000);
    char buf[40];
    const int len = milli ? std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ",
                                          static_cast<long long>(y), m, d, h, mi, sec, milli)
                          : std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                                          static_cast<long long>(y), m, d, h, mi, sec);
    return QString::fromLatin1(buf, len);
}

// Sets out on success and error on failure, leaving the other untouched. The new card is stored
// only after every check has passed.
bool TReplay::Add(const QString& line, int lineNumber, QString& out, QString& error) {
    const auto fail = [&](const QString& why) {
        error = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
        return false;
    };
    const QStringList f = line.split(QLatin1Char('\t'));
    // The split keeps empty fields, so a trailing tab makes four and the line is refused.
    if (f.size() != 3)
        return fail(QStringLiteral("expected id, time and rating separated by tabs"));
    const QString& id = f[0];
    if (id.isEmpty())
        return fail(QStringLiteral("the id is empty"));
    const std::optional<int64_t> time = ParseUtc(f[1]);
    if (!time)
        return fail(QStringLiteral("the time is not ISO 8601 UTC (such as 2025-05-08T06:40:00Z)"));
    bool ok = false;
    const int rating = f[2].toInt(&ok);
    if (!ok || rating < Again || rating > Easy)
        return fail(QStringLiteral("the rating is not 1, 2, 3 or 4"));
    auto it = cards_.find(id);
    // An id not seen before starts from a default card, in state New.
    const TCard card = it == cards_.end() ? TCard{} : *it;
    // Two reviews at the same time are allowed; only a step back is refused.
    if (card.LastReview && *time < *card.LastReview)
        return fail(QStringLiteral("the time is before the previous review of this id"));
    const std::optional<TCard> next = scheduler_.Next(card, *time, rating);
    if (!next)
        return fail(QStringLiteral("the review could not be scheduled"));
    cards_.insert(id, *next);
    out = QStringList{id,
                      FormatUtc(*time),
                      QString::number(rating),
                      StateName(next->State),
                      QString::number(next->Stability, 'f', 4),
                      QString::number(next->Difficulty, 'f', 4),
                      FormatUtc(next->Due)}
              .join(QLatin1Char('\t'));
    return true;
}

TReplayResult ReplayLines(const TScheduler& scheduler, const QStringList& lines) {
    TReplay replay(scheduler);
    TReplayResult result;
    for (int i = 0; i < lines.size(); ++i) {
        QString out, error;
        // Numbers count from 1 and cover every input line. An empty line is an error, as it has
        // one field.
        if (replay.Add(lines[i], i + 1, out, error))
            result.Lines << out;
        else
            result.Errors << error;
    }
    return result;
}

namespace {

QString cardText(const TCard& c) {
    return QStringLiteral("%1, stability %2, difficulty %3, due %4, answers %5, lapses %6")
        .arg(StateName(c.State), QString::number(c.Stability, 'f', 4),
             QString::number(c.Difficulty, 'f', 4), FormatUtc(c.Due))
        .arg(c.Reps)
        .arg(c.Lapses);
}

} // namespace

QStringList CompareWithReplay(const TScheduler& scheduler, const QList<THistoryAnswer>& answers,
                              const QHash<int, TCard>& schedules) {
    QMap<int, TCard> replayed; // in word order, for a stable report
    QStringList differences;
    for (const THistoryAnswer& a : answers) {
        // Times are not checked here as Add checks them, so the caller must pass each word's
        // answers in time order; different words may be interleaved.
        const std::optional<TCard> next = scheduler.Next(replayed.value(a.N), a.At, a.Rating);
        if (!next) {
            differences << QStringLiteral("word %1: an answer rated %2 at %3 cannot be replayed")
                               .arg(a.N)
                               .arg(a.Rating)
                               .arg(FormatUtc(a.At));
            // Later answers of the word continue from its last good card. If none succeeds, the
            // word has no replayed card and its schedule is also reported as having no answers.
            continue;
        }
        replayed.insert(a.N, *next);
    }
    // A hash gives its keys in no fixed order; sorting keeps the report the same from run to run.
    QList<int> words = schedules.keys();
    std::sort(words.begin(), words.end());
    for (int n : words)
        if (!replayed.contains(n))
            differences << QStringLiteral("word %1: a schedule without answers (%2)")
                               .arg(n)
                               .arg(cardText(schedules.value(n)));
    for (auto it = replayed.cbegin(); it != replayed.cend(); ++it) {
        // Cards are compared on every field and on exact doubles, while cardText rounds to four
        // decimals and leaves out fields such as Step, so a reported pair can read alike.
        const auto stored = schedules.constFind(it.key());
        if (stored == schedules.cend())
            differences << QStringLiteral("word %1: answers without a schedule (they give %2)")
                               .arg(it.key())
                               .arg(cardText(*it));
        else if (!(*stored == *it))
            differences << QStringLiteral("word %1: the schedule says %2; its answers give %3")
                               .arg(it.key())
                               .arg(cardText(*stored), cardText(*it));
    }
    return differences;
}

} // namespace fsrs
