#include "uReplay.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>

namespace fsrs {

std::optional<int64_t> ParseUtc(const QString& text) {
    // Only the UTC form with its "Z": a time without a zone would silently be local.
    if (!text.endsWith(QLatin1Char('Z')) || text.size() < 20)
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

QString FormatUtc(int64_t ms) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return t.toString(ms % 1000 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")
                                : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

bool TReplay::Add(const QString& line, int lineNumber, QString& out, QString& error) {
    const auto fail = [&](const QString& why) {
        error = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
        return false;
    };
    const QStringList f = line.split(QLatin1Char('\t'));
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
    const TCard card = it == cards_.end() ? TCard{} : *it;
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
        const std::optional<TCard> next = scheduler.Next(replayed.value(a.N), a.At, a.Rating);
        if (!next) {
            differences << QStringLiteral("word %1: an answer rated %2 at %3 cannot be replayed")
                               .arg(a.N)
                               .arg(a.Rating)
                               .arg(FormatUtc(a.At));
            continue;
        }
        replayed.insert(a.N, *next);
    }
    QList<int> words = schedules.keys();
    std::sort(words.begin(), words.end());
    for (int n : words)
        if (!replayed.contains(n))
            differences << QStringLiteral("word %1: a schedule without answers (%2)")
                               .arg(n)
                               .arg(cardText(schedules.value(n)));
    for (auto it = replayed.cbegin(); it != replayed.cend(); ++it) {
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
