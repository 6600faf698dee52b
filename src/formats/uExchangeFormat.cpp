/*
 * Turns a stored word into a line of ";"-separated fields and back, in a 36-field and a
 * three-column form. The member table kLineTexts and the flag table kWordFlags give the long
 * form's field order to both its writer and its reader, so the two stay in step. Outgoing texts
 * pass through fieldText, which keeps a word on one line. The comparisons and the merge work on
 * words already read, and the last two functions settle the export file's name.
 */
#include "uExchangeFormat.h"

#include "platform/textfile/TextFile.h"
#include "store/uFunctions.h"
#include "uLineFields.h"

namespace {

constexpr int kTextFields = 7;
constexpr int kFlagFields = 28;

// The texts of the exchange line in the file's order (the translation before the
// transcriptions).
constexpr QString TeWord::*kLineTexts[kTextFields] = {
    &TeWord::word,       &TeWord::verb2,       &TeWord::verb3,      &TeWord::translated,
    &TeWord::transkript, &TeWord::transkript2, &TeWord::transkript3};

// A stored text as a field: a line break would split the line, so each becomes one
// blank (CR LF counts as one break).
QString fieldText(const QString& text, TLineWriteNotes* notes) {
    // A ";" is noted but written as it is: in the long line the word "a;b" reads back as word "a"
    // and verb2 "b", with the texts after it moved on by one. Notes are set here and not cleared,
    // so one object can gather them over many lines.
    if (notes && text.contains(QLatin1Char(';')))
        notes->semicolon = true;
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    if (notes)
        notes->lineBreak = true;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Skipping the LF after a CR turns "a", CR, LF, "b" into "a b"; LF followed by CR
            // still gives two blanks.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

bool isBlank(QChar c) {
    return c.unicode() <= 32;
}

} // namespace

QString ExchangeLine(const TeWord& w, TLineWriteNotes* notes) {
    // Flags are read by position, so a flag added to kWordFlags without raising kFlagFields has to
    // stop the build.
    static_assert(kWordFlags.size() == kFlagFields);
    QString line;
    for (const auto text : kLineTexts) {
        line += fieldText(w.*text, notes);
        line += QLatin1Char(';');
    }
    for (const auto& f : kWordFlags) {
        line += FlagText(w.*f.field);
        line += QLatin1Char(';');
    }
    line += fieldText(w.note, notes);
    return line;
}

QString ThreeColumnLine(const TeWord& w, TLineWriteNotes* notes) {
    return fieldText(w.word, notes) + QLatin1Char(';') + fieldText(w.transkript, notes) +
           QLatin1Char(';') + fieldText(w.translated, notes);
}

// Cuts with the rules of CutField, by position, so that a line of many thousand ";"
// costs no more than its length.
bool ParseExchangeLine(const QString& rawLine, TeWord& w) {
    // Emptied before the ";" test, so w loses its former texts even when the result is false.
    EmptyWord(w);
    const QString line = TrimLine(rawLine);
    if (!line.contains(QLatin1Char(';')))
        return false;
    const qsizetype end = line.size();
    qsizetype pos = 0;
    int piece = 0;
    for (;;) {
        const qsizetype p = line.indexOf(QLatin1Char(';'), pos);
        if (p < 0)
            break;
        if (piece < kTextFields) {
            w.*kLineTexts[piece] = OneLineText(line.mid(pos, p - pos));
        } else if (piece < kTextFields + kFlagFields) {
            // Pieces 7 to 34, counted from 0, land on flags 0 to 27. "1" is true; an empty piece,
            // "0" or "1" with a trailing blank is false.
            w.*kWordFlags[piece - kTextFields].field =
                p - pos == 1 && line[pos] == QLatin1Char('1');
        }
        ++piece;
        pos = p + 1;
        // Leaves pos at the start of the next piece, or of the note once no ";" follows.
        while (pos < end && isBlank(line[pos]))
            ++pos;
    }
    w.note = OneLineText(line.mid(pos));
    return true;
}

TTreeWords ParseThreeColumnLine(const QString& rawLine, const TTextLimits& limits) {
    TTreeWords t;
    const QString line = TrimLine(rawLine);
    if (line.isEmpty())
        return t;
    const qsizetype first = line.indexOf(QLatin1Char(';'));
    if (first < 0) {
        t.word = line;
    } else {
        t.word = TrimLine(line.left(first));
        const QString rest = TrimLine(line.mid(first + 1));
        // "cat;[kæt];кот;кошка" gives transkr "[kæt]" and transl "кот;кошка". For "cat; ;кот" rest
        // is ";кот", so transkr stays empty and the line is still complete.
        const qsizetype second = rest.indexOf(QLatin1Char(';'));
        if (second < 0) {
            t.transkr = rest;
        } else {
            t.transkr = TrimLine(rest.left(second));
            t.transl = TrimLine(rest.mid(second + 1));
            t.Complete = true;
        }
    }
    // Cleaned as the word editor cleans what is typed; a tab may leave a blank at an end.
    t.word = TrimLine(OneLineText(t.word));
    t.transkr = TrimLine(OneLineText(t.transkr));
    t.transl = TrimLine(OneLineText(t.transl));
    // Cut after the cleaning, so that blanks trimmed above do not use up the column's length.
    t.word = CutToCharacters(t.word, limits.Of(&TeWord::word));
    t.transkr = CutToCharacters(t.transkr, limits.Of(&TeWord::transkript));
    t.transl = CutToCharacters(t.transl, limits.Of(&TeWord::translated));
    return t;
}

bool SameIgnoringLatinCase(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    const auto lower = [](char16_t c) -> char16_t {
        // Maps one code unit to one, which is why unequal sizes can be refused first. "Cat" equals
        // "cAT", but "Кот" differs from "кот".
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i].unicode()) != lower(b[i].unicode()))
            return false;
    return true;
}

bool SameWordContent(const TeWord& a, const TeWord& b) {
    for (const auto text : kLineTexts)
        if (a.*text != b.*text)
            return false;
    for (const auto& f : kWordFlags)
        if (f.field != &TeWord::hidden && a.*f.field != b.*f.field)
            return false;
    return a.note == b.note;
}

TeWord MergeWord(const TeWord& fromFile, const TeWord& stored) {
    // Starting from the file's word keeps its N and its flags, even a flag that is off there and
    // on in the stored word.
    TeWord m = fromFile;
    for (QString TeWord::*text :
         {&TeWord::verb2, &TeWord::verb3, &TeWord::transkript, &TeWord::transkript2,
          &TeWord::transkript3, &TeWord::translated, &TeWord::note})
        if ((m.*text).isEmpty())
            m.*text = stored.*text;
    return m;
}

// The result can differ from the name chosen, so the file has to be written under the returned
// name.
QString ThreeColumnExportName(const QString& chosen, int filterIndex) {
    if (filterIndex == 1)
        return textfile::ChangeFileExt(chosen, QStringLiteral(".csv3"));
    if (filterIndex == 2)
        return textfile::ChangeFileExt(chosen, QStringLiteral(".csv"));
    return chosen;
}

QString ExchangeExportName(const QString& chosen) {
    return textfile::ChangeFileExt(chosen, QStringLiteral(".csve"));
}
