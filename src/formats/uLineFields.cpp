/*
 * Cuts and cleans the text fields that the line parsers build on. CutField eats its argument from
 * the left, so repeated calls walk along a line.
 */
#include "uLineFields.h"

#include "store/uFunctions.h"

QString TrimLine(const QString& line) {
    qsizetype b = 0, e = line.size();
    while (b < e && line[b].unicode() <= 32)
        ++b;
    while (e > b && line[e - 1].unicode() <= 32)
        --e;
    return line.mid(b, e - b);
}

QString CutField(QString& rest, bool* hasMore) {
    const qsizetype p = rest.indexOf(QLatin1Char(';'));
    if (hasMore)
        *hasMore = p >= 0;
    // A field's text is cleaned as the word editor cleans what is typed.
    if (p < 0) {
        const QString field = OneLineText(rest);
        rest.clear();
        return field;
    }
    const QString field = OneLineText(rest.left(p));
    // Trimming what is left spares the next field its leading blanks: "a; b;c" gives "a" and
    // leaves "b;c".
    rest = TrimLine(rest.mid(p + 1));
    return field;
}

QString VisibleText(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const QChar::Category k = c.category();
        // A zero-width space, for example, comes out as "<U+200B>".
        if (k == QChar::Other_Control || k == QChar::Other_Format || k == QChar::Separator_Line ||
            k == QChar::Separator_Paragraph)
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString FlagText(bool flag) {
    return flag ? QStringLiteral("1") : QString();
}

void EmptyWord(TeWord& w) {
    // N is saved first because the assignment resets the whole record.
    const int32_t n = w.N;
    w = TeWord{};
    w.N = n;
}

QString CollectionLineWord(const QString& line) {
    const QString trimmed = TrimLine(line);
    // "go ; x" gives "go " with its blank, since trimming comes before the cut.
    const qsizetype p = trimmed.indexOf(QLatin1Char(';'));
    return p < 0 ? trimmed : trimmed.left(p);
}
