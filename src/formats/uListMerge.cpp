/*
 * Turns lines of several ";"-separated word lists into word records, and merges or rebuilds the
 * comma-separated texts inside them. Each parser trims the line, cuts it from the left and leaves
 * the fields it does not reach empty, so a short line gives a partly filled record instead of an
 * error. Variant lists go through splitForms and SplitFormEntry when read and through formsPart
 * when written again. The callers must check for an empty word themselves.
 */
#include "uListMerge.h"

#include "store/uFunctions.h"
#include "uLineFields.h"

#include <algorithm>

namespace {

constexpr int kMostEntries = 10;

// The entry forms of one variant list: "first [t], second [t]".
QString formsPart(const TMyTwoWords (&forms)[3]) {
    const auto one = [](const TMyTwoWords& f) {
        return f.t.isEmpty() ? f.w : f.w + QStringLiteral(" [") + f.t + QLatin1Char(']');
    };
    // The first form is written even when empty, so a lone second form comes out as ", b" and is
    // read back into the second place.
    QString out = one(forms[0]);
    for (int i = 1; i < 3; ++i)
        if (!forms[i].w.isEmpty())
            out += QStringLiteral(", ") + one(forms[i]);
    return out;
}

// Up to three entries: before the first ",", between the first and the second, and
// the whole rest after the second.
void splitForms(const QString& field, TMyTwoWords (&forms)[3]) {
    QString rest = TrimLine(field);
    for (int i = 0; i < 3; ++i) {
        // The third entry looks for no comma, so it takes all that is left: "a, b, c, d" gives
        // "a", "b" and "c, d".
        const qsizetype comma = i < 2 ? rest.indexOf(QLatin1Char(',')) : -1;
        forms[i] = SplitFormEntry(comma < 0 ? rest : rest.left(comma));
        if (comma < 0)
            break;
        rest = TrimLine(rest.mid(comma + 1));
    }
}

} // namespace

QStringList SplitCommaList(const QString& text) {
    QStringList out;
    for (const QString& piece : TrimLine(text).split(QLatin1Char(','))) {
        const QString t = TrimLine(piece);
        if (t.isEmpty())
            continue;
        out << t;
        // Empty pieces were skipped before this, so they do not use up the limit.
        if (out.size() == kMostEntries)
            break;
    }
    return out;
}

QString MergeTranslations(const QString& fromFile, const QString& stored, const QLocale& locale) {
    const QStringList file = SplitCommaList(fromFile);
    const QStringList kept = SplitCommaList(stored);
    // Marks the stored entries already matched, so that each one pairs with a single file entry
    // and is not added again at the end.
    QList<bool> used(kept.size(), false);
    QStringList both, fileOnly;
    for (const QString& entry : file) {
        const QString lower = locale.toLower(entry);
        bool found = false;
        for (qsizetype i = 0; i < kept.size() && !found; ++i)
            if (!used[i] && locale.toLower(kept[i]) == lower)
                used[i] = found = true;
        (found ? both : fileOnly) << entry;
    }
    // For the file's "a, B, c" and the stored "b, d, C" the matches are B and c, so the result is
    // "B, c, a, d". A matched entry takes the file's spelling, and the result holds up to 20
    // entries, 10 from each side.
    QStringList out = both + fileOnly;
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (!used[i])
            out << kept[i];
    return out.join(QStringLiteral(", "));
}

TMyTwoWords SplitFormEntry(const QString& entry) {
    const qsizetype open = entry.indexOf(QLatin1Char('['));
    if (open < 0)
        return {TrimLine(entry), QString()};
    const qsizetype close = entry.indexOf(QLatin1Char(']'), open + 1);
    // Text after the "]" is dropped, and a missing "]" lets the transcription run to the end: "go
    // [gou" gives "go" and "gou".
    return {TrimLine(entry.left(open)),
            TrimLine(close < 0 ? entry.mid(open + 1) : entry.mid(open + 1, close - open - 1))};
}

QString JoinVariants(const QStringList& variants) {
    // value(0) gives an empty text for an empty list, where an index would be out of range.
    QString out = variants.value(0);
    for (qsizetype i = 1; i < variants.size(); ++i)
        if (!variants[i].isEmpty())
            out += QStringLiteral(", ") + variants[i];
    return out;
}

TTreeWords ParseThreeColumnList(const QString& rawLine) {
    TTreeWords t;
    const QString line = TrimLine(rawLine);
    const qsizetype first = line.indexOf(QLatin1Char(';'));
    if (first < 0)
        return t;
    t.word = line.left(first);
    const QString rest = line.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(';'));
    if (second < 0) {
        t.transkr = TrimLine(rest);
    } else {
        t.transkr = rest.left(second);
        // Further ";" stay in the translation, as no cut is made after the second: "go;gou;walk;
        // move" gives "walk; move".
        t.transl = TrimLine(rest.mid(second + 1));
    }
    return t;
}

TTreeWords ParseFourColumnLine(const QString& rawLine) {
    TTreeWords t;
    const QString line = TrimLine(rawLine);
    const qsizetype first = line.indexOf(QLatin1Char(';'));
    if (first < 0)
        return t;
    t.Part = line.left(first);
    // Trimming after each cut removes the blanks before the next field; those before a ";" stay in
    // the field.
    QString rest = TrimLine(line.mid(first + 1));
    const qsizetype second = rest.indexOf(QLatin1Char(';'));
    if (second < 0) {
        t.word = rest;
        return t;
    }
    t.word = rest.left(second);
    rest = TrimLine(rest.mid(second + 1));
    const qsizetype third = rest.indexOf(QLatin1Char(';'));
    if (third < 0) {
        t.transkr = rest;
    } else {
        t.transkr = rest.left(third);
        // The list writes "-" for no transcription; the comparison is exact, so a longer text that
        // merely starts with it is kept.
        if (t.transkr == QLatin1String("-"))
            t.transkr.clear();
        t.transl = TrimLine(rest.mid(third + 1));
    }
    return t;
}

TeWord ParseLevelsLine(const QString& line) {
    TeWord w;
    QString rest = TrimLine(line);
    bool more = false;
    CutField(rest, &more); // the list's own number
    // Without a ";" there is just the number, and the word stays empty.
    if (!more)
        return w;
    w.word = CutField(rest, &more);
    const QString parts = more ? CutField(rest, &more) : QString();
    w.noun = parts.contains(QLatin1String("noun"));
    // The two longer names do not contain "verb", so they need their own tests.
    w.verb = parts.contains(QLatin1String("verb")) || parts.contains(QLatin1String("modal_v.")) ||
             parts.contains(QLatin1String("auxiliary_v."));
    w.adjective = parts.contains(QLatin1String("adj."));
    w.adverb = parts.contains(QLatin1String("adv."));
    w.numeral = parts.contains(QLatin1String("number"));
    w.pronoun = parts.contains(QLatin1String("pron."));
    w.preposition = parts.contains(QLatin1String("prep."));
    if (more)
        CutField(rest, &more); // dropped
    QString level;
    // The level is read when a ";" follows it. In "12;run;verb;x;A1;fast" the level is A1 and the
    // note "fast"; without that last ";" the remaining text goes to the note.
    if (more && rest.contains(QLatin1Char(';')))
        level = CutField(rest, &more);
    SetLevelFlags(w, level == QLatin1String("A1"), level == QLatin1String("A2"),
                  level == QLatin1String("B1"), level == QLatin1String("B2"),
                  level == QLatin1String("C1"), level == QLatin1String("C2"));
    if (more)
        w.note = TrimLine(rest);
    return w;
}

bool SetPartFlag(const QString& part, TeWord& w) {
    const std::pair<const char*, bool TeWord::*> parts[] = {
        {"adj.", &TeWord::adjective}, {"adv.", &TeWord::adverb}, {"noun", &TeWord::noun},
        {"p. v.", &TeWord::pverb},    {"phr.", &TeWord::phr},    {"verb", &TeWord::verb}};
    // The part must equal a name exactly, case included; on no match w is left as it was.
    for (const auto& [name, flag] : parts)
        if (part == QLatin1String(name)) {
            w.*flag = true;
            return true;
        }
    return false;
}

TWordFromIrreg ParseIrregLine(const QString& rawLine) {
    TWordFromIrreg v;
    QString rest = TrimLine(rawLine);
    qsizetype p = rest.indexOf(QLatin1Char(';'));
    if (p < 0)
        return v; // field 1 alone: no word
    rest = TrimLine(rest.mid(p + 1));
    // "1;go [gou];went;gone;walk" fills the word, verb2 and verb3 in turn, and "walk" is left for
    // the translation. On a shorter line the text after the last ";" is the translation.
    for (int field = 2; field <= 4; ++field) {
        p = rest.indexOf(QLatin1Char(';'));
        if (p < 0)
            break; // a field is read only when a ";" follows it
        const QString text = rest.left(p);
        if (field == 2) {
            const TMyTwoWords w = SplitFormEntry(text);
            v.word = w.w;
            v.transkript = w.t;
        } else {
            splitForms(text, field == 3 ? v.verb2 : v.verb3);
        }
        rest = TrimLine(rest.mid(p + 1));
    }
    v.translated = TrimLine(rest);
    return v;
}

QString RebuiltIrregLine(const TWordFromIrreg& v, int index) {
    // The number is replaced by as many "x" as it has digits: 7 gives "x", 12 gives "xx". A
    // negative index counts as 0, so no minus sign adds to the width.
    QString line(QString::number(std::max(index, 0)).size(), QLatin1Char('x'));
    line += QLatin1Char(';') + v.word;
    if (!v.transkript.isEmpty())
        line += QStringLiteral(" [") + v.transkript + QLatin1Char(']');
    line += QLatin1Char(';') + formsPart(v.verb2) + QLatin1Char(';') + formsPart(v.verb3) +
            QLatin1Char(';') + v.translated;
    return line;
}
