/*
 * Turns raw input into consistent field values for a word. Two setters widen one choice into
 * cumulative rank or level flags, two helpers measure and cut text by code points instead of
 * UTF-16 units, and OneLineText flattens a text to a single line. The functions share no state and
 * work on their arguments alone; SetRowOf copies the texts of a word into a new record.
 */
#include "uFunctions.h"

void SetRankFlags(TeWord& w, bool r5000, bool r3000, bool r2000, bool r1000, bool r500, bool r200,
                  bool r100) {
    // Rank classes from the largest down; choosing one sets it and every larger class.
    bool TeWord::*const classes[7] = {&TeWord::top5000, &TeWord::top3000, &TeWord::top2000,
                                      &TeWord::top1000, &TeWord::top500,  &TeWord::top200,
                                      &TeWord::top100};
    const bool inputs[7] = {r5000, r3000, r2000, r1000, r500, r200, r100};
    for (auto f : classes)
        w.*f = false;
    // With r1000 and r200 both true the loop stops at index 3 and sets top5000 down to top1000;
    // with no input true the flags stay cleared.
    for (int chosen = 0; chosen < 7; ++chosen) {
        if (!inputs[chosen])
            continue;
        for (int k = 0; k <= chosen; ++k)
            w.*classes[k] = true;
        return;
    }
}

void SetLevelFlags(TeWord& w, bool a1, bool a2, bool b1, bool b2, bool c1, bool c2) {
    // From A2 on, each line reads the flag written just above it, so the order matters: b1 alone
    // gives B1, B2, C1 and C2, with A1 and A2 false.
    w.A1 = a1;
    w.A2 = w.A1 || a2;
    w.B1 = w.A2 || b1;
    w.B2 = w.B1 || b2;
    w.C1 = w.B2 || c1;
    w.C2 = w.C1 || c2;
}

qsizetype CharacterCount(const QString& text) {
    // Starts from the UTF-16 units and takes one off per surrogate pair, so "a😀" goes from 3 to 2;
    // a lone surrogate counts as one.
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --n;
            ++i;
        }
    return n;
}

QString CutToCharacters(const QString& text, qsizetype n) {
    if (text.size() <= n)
        return text; // fewer units than n means fewer characters too
    // "a😀b" cut to 2 moves i to 1, then to 3, so the pair is kept whole.
    qsizetype i = 0;
    for (qsizetype chars = 0; i < text.size() && chars < n; ++chars)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                              : 1;
    return text.left(i);
}

namespace {

// Embeddings, overrides and isolates turn how the rest of a text reads (a word shown
// backwards); no word needs them.
bool bidiControl(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString OneLineText(const QString& s) {
    const auto breaks = [](QChar c) {
        switch (c.unicode()) {
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case 0x0085: // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            return true;
        default:
            return false;
        }
    };
    QString out;
    out.reserve(s.size());
    bool inBreak = false;
    for (const QChar c : s) {
        // Tested first: tabs and line feeds are control characters too and would otherwise be
        // dropped without leaving a blank.
        if (breaks(c)) {
            if (!inBreak)
                out += QLatin1Char(' ');
            inBreak = true;
        } else if (c.category() != QChar::Other_Control && !bidiControl(c)) {
            out += c;
            inBreak = false;
        }
    }
    return out;
}

TSetWords SetRowOf(const TeWord& w) {
    TSetWords s;
    s.N = w.N;
    s.Word = w.word;
    s.Verb2 = w.verb2;
    s.Verb3 = w.verb3;
    s.Transkript = w.transkript;
    s.Transkript2 = w.transkript2;
    s.Transkript3 = w.transkript3;
    s.Translated = w.translated;
    s.hidden = 0;
    return s;
}
