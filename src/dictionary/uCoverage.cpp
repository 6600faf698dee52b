/*
 * Looks up each known word, adds the corpus count of each distinct entry once however many of its
 * forms are listed, then takes the first gainCount unknown entries from the rank order.
 */
#include "uCoverage.h"

#include <QSet>

TCoverage CoverageOf(const TDictionary& dict, const QStringList& knownWords, int gainCount) {
    TCoverage c;
    c.total = dict.CorpusTotal();
    QSet<int> known;
    for (const QString& w : knownWords) {
        const TDictHit hit = dict.Find(QStringView(w).trimmed());
        if (hit.Found() && !known.contains(hit.entry)) {
            known.insert(hit.entry);
            c.known += dict.Count(hit.entry);
        }
    }
    c.knownHeadwords = int(known.size());
    for (int e : dict.RankOrder()) {
        if (c.gains.size() >= gainCount)
            break;
        if (!known.contains(e))
            c.gains << e;
    }
    return c;
}
