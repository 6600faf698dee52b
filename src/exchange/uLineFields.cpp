/*
 * Helpers for reading list lines: trimming, cutting fields at ';' and resetting a word record.
 */
#include "uLineFields.h"

QString TrimLine(const QString& line) {
    qsizetype b = 0, e = line.size();
    while (b < e && line[b].unicode() <= 32)
        ++b;
    while (e > b && line[e - 1].unicode() <= 32)
        --e;
    return line.mid(b, e - b);
}

// Takes the first field off rest: "a; b;c" gives "a" and leaves "b;c". hasMore tells "a;" (true)
// from "a" (false), as both leave rest empty.
QString CutField(QString& rest, bool* hasMore) {
    const qsizetype p = rest.indexOf(QLatin1Char(';'));
    if (hasMore)
        *hasMore = p >= 0;
    if (p < 0) {
        const QString field = rest;
        rest.clear();
        return field;
    }
    const QString field = rest.left(p);
    rest = TrimLine(rest.mid(p + 1));
    return field;
}

QString FlagText(bool flag) {
    return flag ? QStringLiteral("1") : QString();
}

void EmptyWord(TeWord& w) {
    // N survives the reset; all other fields return to their defaults.
    const int32_t n = w.N;
    w = TeWord{};
    w.N = n;
}

QString CollectionLineWord(const QString& line) {
    const QString trimmed = TrimLine(line);
    const qsizetype p = trimmed.indexOf(QLatin1Char(';'));
    return p < 0 ? trimmed : trimmed.left(p);
}
