/*
 * Turns pasted text into word rows and counts the lines that gave none. ParseWordList takes one
 * line at a time as a view, splits it at the first separator and passes both halves through clean,
 * which copies only what it keeps. Each line ends in exactly one place, rows, empty, leftOut,
 * refused or duplicates, so together these add up to lines.
 */
#include "uWordListInput.h"

#include <QHash>

namespace {

// Tested before blank, so these characters vanish without leaving a gap, while a tab is spared to
// become a blank.
bool dropped(QChar c) {
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F) || u == 0xFEFF || u == 0x200B;
}

bool blank(QChar c) {
    return c.unicode() == u'\t' || c.isSpace();
}

// The cleaned text, built only up to cap + 1 characters: a longer one is refused
// whole, so a megabyte line never gets copied. *over tells it went past cap.
QString clean(QStringView s, qsizetype cap, bool* over) {
    QString out;
    bool pendingBlank = false;
    qsizetype chars = 0;
    if (over)
        *over = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (dropped(c))
            continue;
        if (c.isSurrogate()) {
            const bool pair = c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
            if (!pair)
                continue; // a lone half is nothing the base could store
        }
        if (blank(c)) {
            // A blank is only remembered, and written once a character follows, so leading and
            // trailing ones neither appear nor count: "  ice   cream " gives "ice cream", 9
            // characters.
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank) {
            out += QLatin1Char(' ');
            ++chars;
            pendingBlank = false;
        }
        out += c;
        if (c.isHighSurrogate()) {
            // Takes the low half along, which the loop would otherwise drop as a lone one; the
            // pair counts as one character.
            out += s[++i];
        }
        if (++chars > cap) {
            if (over)
                *over = true;
            return out;
        }
    }
    return out;
}

QString excerptOf(QStringView line) {
    bool over = false;
    QString e = clean(line.left(200), 30, &over);
    if (over)
        e = e.left(30) + QStringLiteral("...");
    return e;
}

} // namespace

QString CleanListText(QStringView text) {
    // The result cannot outgrow the input, so this cap is never passed.
    return clean(text, text.size(), nullptr);
}

TParsedList ParseWordList(QStringView text, const TListLimits& limits) {
    TParsedList out;
    // Where each word's row is: a repeat may bring the translation the first lacked.
    QHash<QString, qsizetype> rowOf;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.mid(pos, end - pos);
        // CRLF ends one line, not two, and a break at the very end of the text opens no further
        // line.
        if (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n')
            pos = end + 2;
        else
            pos = end + 1;
        const int number = ++out.lines;

        // Only the first separator cuts: "run;a;b" gives "run" and "a;b".
        qsizetype cut = -1;
        for (qsizetype i = 0; i < line.size(); ++i)
            if (line[i] == u';' || line[i] == u'\t') {
                cut = i;
                break;
            }
        const QStringView wordPart = cut < 0 ? line : line.left(cut);
        const QStringView translationPart = cut < 0 ? QStringView() : line.mid(cut + 1);

        bool wordOver = false, translationOver = false;
        const QString word = clean(wordPart, limits.maxWord, &wordOver);
        if (word.isEmpty()) {
            ++out.empty;
            continue;
        }
        // Checked before length and repeats: once the rows are full, a repeated word counts as
        // leftOut and brings no translation.
        if (out.rows.size() >= limits.maxRows) {
            ++out.leftOut;
            continue;
        }
        if (wordOver) {
            out.refused.append({number, TListRefusal::WordTooLong, excerptOf(line)});
            continue;
        }
        const QString translation = clean(translationPart, limits.maxTranslation, &translationOver);
        if (translationOver) {
            out.refused.append({number, TListRefusal::TranslationTooLong, excerptOf(line)});
            continue;
        }
        const QString key = word.toCaseFolded();
        if (const auto it = rowOf.constFind(key); it != rowOf.constEnd()) {
            ++out.duplicates;
            TListRow& first = out.rows[*it];
            if (first.translation.isEmpty())
                first.translation = translation;
            continue;
        }
        rowOf.insert(key, out.rows.size());
        out.rows.append({word, translation, number});
    }
    return out;
}
