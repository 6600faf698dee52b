/*
 * Takes apart the plain text of a dictionary article and picks out its parts, transcriptions,
 * references, verb forms and Russian equivalents. ParseArticle joins wrapped lines, sorts them
 * into homonyms, sections and senses, and flattens these into one TPart per section, or per
 * homonym that has no sections. The remaining functions work on such a part or on a piece of its
 * text: FormOf and ReferenceIn find the word it points to, SenseEquivalents cuts out short
 * translations, ReadVerbForms reads the bracket after a verb mark. Nothing is kept between calls
 * but constant tables and patterns built on first use.
 */
#include "uMueller.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The range holds the Russian capitals and small letters from А to я; Ё and ё lie outside it in
// Unicode and are tested by themselves.
bool IsCyrillic(QChar c) {
    return (c >= QChar(0x0410) && c <= QChar(0x044F)) || c == QChar(0x0401) || c == QChar(0x0451);
}

bool HasCyrillic(const QString& s) {
    for (const QChar c : s)
        if (IsCyrillic(c))
            return true;
    return false;
}

// Plain a to z only, so accented letters and most phonetic signs do not count as Latin.
bool IsLatin(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool HasLatin(const QString& s) {
    for (const QChar c : s)
        if (IsLatin(c))
            return true;
    return false;
}

// The end of the bracket group opening at from (nested groups of the same kind
// included), or the text's end when it is never closed.
qsizetype GroupEnd(const QString& s, qsizetype from, QChar open, QChar close) {
    int depth = 0;
    // from must stand on an opening bracket: a closing one met at depth 0 would take the depth
    // below zero and the end would be missed. For "(a (b) c) d" the depth goes 1, 2, 1, 0 and the
    // result is 9, just past the outer bracket.
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == open)
            ++depth;
        else if (s[i] == close && --depth == 0)
            return i + 1;
    }
    return s.size();
}

// A blank takes the place of each group so that the words around it do not run together: "a(b)c"
// becomes "a c". A group never closed takes the rest of the text with it, while a closing bracket
// without a partner stays.
QString WithoutGroups(QString s, QChar open, QChar close) {
    for (qsizetype p = s.indexOf(open); p >= 0; p = s.indexOf(open, p)) {
        const qsizetype end = GroupEnd(s, p, open, close);
        s.remove(p, end - p);
        s.insert(p, QLatin1Char(' '));
    }
    return s;
}

QString Simplified(const QString& s) {
    return s.simplified();
}

// Marks the dictionary writes without the underscore in a few places.
QString PlainMark(const QString& word) {
    // An unlisted word gives an empty string, which ReadHead takes to mean that the word is no
    // mark. The spelling must match exactly, a final dot or colon included.
    static const QHash<QString, QString> plain = {
        {QStringLiteral("int"), QStringLiteral("_interj.")},
        {QStringLiteral("int."), QStringLiteral("_interj.")},
        {QStringLiteral("int:"), QStringLiteral("_interj.")},
        {QStringLiteral("sj"), QStringLiteral("_cj.")},
        {QStringLiteral("pron"), QStringLiteral("_pron.")},
        {QStringLiteral("pron:"), QStringLiteral("_pron.")},
        {QStringLiteral("part"), QStringLiteral("part")},
        {QStringLiteral("prop"), QStringLiteral("_pron.")},
        {QStringLiteral("pers"), QStringLiteral("_pers.")},
        {QStringLiteral("sing"), QStringLiteral("_sg.")},
    };
    return plain.value(word);
}

// The marked kinds nest in this order: a homonym holds sections, a section senses, a sense
// subsenses. Text is a line with no marker.
enum class TLineKind { Text, Homonym, Section, Sense, Subsense };

// The marker keeps its sign ("_II", "2.", "3)") and is cut from the text; it is empty for a Text
// line.
struct TLine {
    TLineKind kind;
    QString text;
    QString marker;
};

const QRegularExpression& HomonymMarker() {
    static const QRegularExpression re(
        QStringLiteral(R"(^_(?:VI{0,3}|IV|IX|X|I{1,3})(?=[\s\[(]|$))"));
    return re;
}

// The article body as logical lines: each numbered or lettered line with the wrapped
// lines that continue it.
QList<TLine> LogicalLines(const QStringList& raw) {
    // A section's dot needs a blank or the line's end after it, so "1.5" opens none; a sense's
    // bracket has no such condition.
    static const QRegularExpression section(QStringLiteral(R"(^\d{1,2}\.(?=\s|$))"));
    static const QRegularExpression sense(QStringLiteral(R"(^\d{1,2}\))"));
    static const QRegularExpression subsense(QStringLiteral(u"^[а-яё]\\)"));
    QList<TLine> lines;
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const QString& line = raw[i];
        const QString s = line.trimmed();
        if (s.isEmpty())
            continue;
        TLineKind kind = TLineKind::Text;
        qsizetype markerLength = 0;
        // Only an indented line can carry a marker; a line that starts at the margin with "1)" is
        // a continuation.
        if (line.startsWith(QLatin1Char(' '))) {
            QRegularExpressionMatch m;
            if ((m = HomonymMarker().match(s)).hasMatch())
                kind = TLineKind::Homonym;
            else if ((m = section.match(s)).hasMatch())
                kind = TLineKind::Section;
            else if ((m = sense.match(s)).hasMatch())
                kind = TLineKind::Sense;
            else if ((m = subsense.match(s)).hasMatch())
                kind = TLineKind::Subsense;
            if (kind != TLineKind::Text)
                markerLength = m.capturedLength();
        }
        // A line without a marker joins the one before it, whatever its kind, so a Text line can
        // only be the first of the result.
        if (kind == TLineKind::Text && !lines.isEmpty()) {
            QString& last = lines.last().text;
            // A word broken at its hyphen goes on without a blank ("кого-" "л.").
            const bool hyphen = last.size() >= 2 && last.endsWith(QLatin1Char('-')) &&
                                last[last.size() - 2].isLetter();
            // A marker alone on its line leaves an empty text, which must not get a blank in
            // front.
            if (!hyphen && !last.isEmpty())
                last += QLatin1Char(' ');
            last += s;
            continue;
        }
        lines.append({kind, s.mid(markerLength).trimmed(), s.left(markerLength)});
    }
    return lines;
}

// The bracket right after "_v." in a head, without its brackets.
QString VerbBracket(const QString& head) {
    static const QRegularExpression verb(QStringLiteral(R"(_v\.\s*\()"));
    const QRegularExpressionMatch m = verb.match(head);
    if (!m.hasMatch())
        return {};
    // The match ends on the opening bracket itself, hence the step back by one. For "_v. (got;
    // got)" open is 4 and end is 14, so 8 characters are taken from 5: "got; got".
    const qsizetype open = m.capturedEnd() - 1;
    const qsizetype end = GroupEnd(head, open, QLatin1Char('('), QLatin1Char(')'));
    return head.mid(open + 1, end - open - 2).trimmed();
}

// The first transcription not inside parentheses.
QString FirstTranscription(const QString& body) {
    // A transcription in parentheses may belong to an inflected form ("read [rɛd]" in a verb's
    // bracket), so those are passed over. A closing parenthesis without a partner must not take
    // the depth below zero, or later brackets would be missed.
    int depth = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        else if (c == QLatin1Char('[') && depth == 0) {
            const qsizetype end = body.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                return {};
            return body.mid(i + 1, end - i - 1).trimmed();
        }
    }
    return {};
}

// A text that is no numeral gives 0, as indexOf returns -1 for it; "IV" at index 3 gives 4.
// Callers use 0 as the test for "not a numeral".
int RomanValue(const QString& s) {
    static const QStringList numerals = {
        QStringLiteral("I"),  QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV"),
        QStringLiteral("V"),  QStringLiteral("VI"), QStringLiteral("VII"), QStringLiteral("VIII"),
        QStringLiteral("IX"), QStringLiteral("X")};
    return int(numerals.indexOf(s)) + 1;
}

// An underscore, then letters, digits or hyphens, then perhaps a dot. The Unicode option lets \w
// take Russian letters, without which "_ам." would not match.
const QRegularExpression& Label() {
    static const QRegularExpression re(QStringLiteral(R"(_[\w\-]+\.?)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

} // namespace

// Cuts the meaning at its first Cyrillic letter and lets the first English word decide, so "noun
// имя существительное" gives Noun. A text without Cyrillic counts as English throughout, and an
// unknown first word leads on to the pronoun test or None.
TPartOfSpeech PartOfSpeechOfMeaning(const QString& meaning) {
    const QString m = Simplified(meaning);
    qsizetype cyr = 0;
    while (cyr < m.size() && !IsCyrillic(m[cyr]))
        ++cyr;
    const QString english = m.left(cyr).trimmed().toLower();
    const QString russian = m.mid(cyr).trimmed();
    const QString first = english.section(QLatin1Char(' '), 0, 0);
    if (first == QLatin1String("noun"))
        return TPartOfSpeech::Noun;
    if (first == QLatin1String("verb"))
        return TPartOfSpeech::Verb;
    if (first == QLatin1String("adjective"))
        return TPartOfSpeech::Adjective;
    if (first == QLatin1String("adverb"))
        return TPartOfSpeech::Adverb;
    if (first == QLatin1String("number"))
        return TPartOfSpeech::Numeral;
    if (first == QLatin1String("preposition"))
        return TPartOfSpeech::Preposition;
    if (first == QLatin1String("pronoun"))
        return TPartOfSpeech::Pronoun;
    if (first == QLatin1String("conjunction") || first == QLatin1String("interjection") ||
        first == QLatin1String("particle"))
        return TPartOfSpeech::Other;
    // Kinds of pronoun ("demonstrative (pronoun) указательное местоимение"); a label
    // that only says how a verb is used names no part of speech.
    if (english.contains(QLatin1String("(pronoun)")) &&
        russian.endsWith(QStringLiteral(u"местоимение")))
        return TPartOfSpeech::Pronoun;
    return TPartOfSpeech::None;
}

// Works in two passes. The first eats marks, transcriptions and parenthesised groups up to the
// first ordinary word, and what is left becomes rest. The second looks for further marks in the
// first piece of rest but does not cut them out: "_ам. = defence _n." gives the marks "_ам." and
// "_n." and the rest "= defence _n.".
THead ReadHead(const QString& text) {
    THead h;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace() || c == QLatin1Char(';') || c == QLatin1Char(',')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = text.indexOf(QLatin1Char(']'), i);
            // An unclosed transcription ends the pass, and its bracket stays in rest.
            if (end < 0)
                break;
            h.transcriptions << text.mid(i + 1, end - i - 1).trimmed();
            i = end + 1;
        } else if (c == QLatin1Char('(')) {
            // Groups are dropped here; a verb's forms are read from the whole head by VerbBracket,
            // not from rest.
            i = GroupEnd(text, i, QLatin1Char('('), QLatin1Char(')'));
        } else {
            qsizetype end = i;
            while (end < n && !text[end].isSpace() && text[end] != QLatin1Char('(') &&
                   text[end] != QLatin1Char('['))
                ++end;
            const QString word = text.mid(i, end - i);
            if (c == QLatin1Char('_')) {
                h.marks << word;
            } else if (!PlainMark(word).isEmpty()) {
                h.marks << PlainMark(word);
            } else if (word == QStringLiteral(u"и") && end < n &&
                       text.mid(end).trimmed().startsWith(QLatin1Char('_'))) {
                // "_p. и _p-p." joins two marks
            } else {
                break;
            }
            i = end;
        }
    }
    h.rest = text.mid(i).trimmed();
    // A mark may follow a reference in the head's first piece ("_ам. = defence _n.").
    int depth = 0;
    // Starts where the first pass stopped, so no mark is counted twice. A mark counts only outside
    // parentheses, after a blank and before the first semicolon; an underscore within a word opens
    // none.
    for (qsizetype k = i; k < n; ++k) {
        const QChar c = text[k];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        else if (depth == 0 && c == QLatin1Char(';'))
            break;
        else if (depth == 0 && c == QLatin1Char('_') && (k == 0 || text[k - 1].isSpace())) {
            qsizetype end = k;
            while (end < n && !text[end].isSpace() && text[end] != QLatin1Char('(') &&
                   text[end] != QLatin1Char(';') && text[end] != QLatin1Char(','))
                ++end;
            h.marks << text.mid(k, end - k);
            // The loop's own step then lands on the character that ended the mark, so a semicolon
            // there still stops the scan.
            k = end - 1;
        }
    }
    return h;
}

// Builds a tree of homonyms, sections and senses first, because a part's size and lead need its
// whole section, and then flattens it into parts. An empty entry gives an empty headword and no
// parts.
TArticle ParseArticle(const QString& entry) {
    TArticle a;
    const QStringList raw = entry.split(QLatin1Char('\n'));
    a.headword = raw.value(0).trimmed();
    const QList<TLine> lines = LogicalLines(raw);

    // The number 1 stands when senses come without a numbered section.
    struct TSectionText {
        QString head;
        int number = 1;
        QList<QStringList> senses; // a sense's text, then its subsenses
    };
    // Number 0 means that no homonym marker was seen; size adds up the text of all the homonym's
    // lines, without their markers.
    struct THomonymText {
        QString head;
        int number = 0;
        QList<TSectionText> sections;
        qsizetype size = 0;
    };
    QList<THomonymText> homonyms;
    for (const TLine& line : lines) {
        // A first line of any other kind opens a homonym too, so that h below always exists.
        if (line.kind == TLineKind::Homonym || homonyms.isEmpty())
            homonyms.append(THomonymText{});
        THomonymText& h = homonyms.last();
        h.size += line.text.size();
        switch (line.kind) {
        // LogicalLines gives a Text line only in first place, so no earlier head is overwritten
        // here.
        case TLineKind::Text:
            h.head = line.text;
            break;
        case TLineKind::Homonym:
            h.head = line.text;
            // Drops the underscore before the lookup: "_IV" gives 4.
            h.number = RomanValue(line.marker.mid(1));
            break;
        case TLineKind::Section:
            h.sections.append(TSectionText{line.text, line.marker.chopped(1).toInt(), {}});
            break;
        case TLineKind::Sense:
            // The section made here has an empty head, by which the second pass knows to use the
            // homonym's head as the lead.
            if (h.sections.isEmpty())
                h.sections.append(TSectionText{});
            h.sections.last().senses.append(QStringList{line.text});
            break;
        case TLineKind::Subsense:
            if (h.sections.isEmpty())
                h.sections.append(TSectionText{});
            // The empty string keeps index 0 for the sense's own text; without it the first
            // lettered use would be taken for the sense itself.
            if (h.sections.last().senses.isEmpty())
                h.sections.last().senses.append(QStringList{QString()});
            h.sections.last().senses.last().append(line.text);
            break;
        }
    }

    // The article's transcription may stand in any line, so all the texts are searched as one, in
    // order. A part may still carry a transcription of its own.
    QString body;
    for (const TLine& line : lines)
        body += line.text + QLatin1Char(' ');
    a.transcription = FirstTranscription(body);

    for (const THomonymText& h : homonyms) {
        const THead hh = ReadHead(h.head);
        const QString homonymForms = VerbBracket(h.head);
        // What all parts of a homonym share; each part starts as a copy of it. homonymSize is
        // therefore the same in each of them, while size grows by the part's own section.
        TPart base;
        base.homonym = h.number;
        base.size = ReadHead(h.head).rest.size();
        base.homonymSize = h.size;
        base.marks = hh.marks;
        base.transcription = hh.transcriptions.value(0);
        // Without sections the homonym gives a single part: the rest of its head is the lead and
        // no senses are filled in.
        if (h.sections.isEmpty()) {
            TPart p = base;
            p.lead = hh.rest;
            p.forms = homonymForms;
            a.parts.append(p);
            continue;
        }
        for (const TSectionText& s : h.sections) {
            TPart p = base;
            p.section = s.number;
            p.size += s.head.size();
            // Subsenses count towards the size even where only one text per sense is kept below.
            for (const QStringList& sense : s.senses)
                for (const QString& t : sense)
                    p.size += t.size();
            if (s.head.isEmpty()) {
                // Senses straight under the homonym: its head leads them.
                p.lead = hh.rest;
                p.forms = homonymForms;
            } else {
                const THead sh = ReadHead(s.head);
                p.marks += sh.marks;
                if (!sh.transcriptions.isEmpty())
                    p.transcription = sh.transcriptions[0];
                p.lead = sh.rest;
                p.forms = VerbBracket(s.head);
                // A bracket in the section's head goes before the one in the homonym's head, which
                // serves all sections that have none.
                if (p.forms.isEmpty())
                    p.forms = homonymForms;
            }
            // Keeps one text for each sense. The sense's own text is taken when it holds Russian
            // or has no subsenses; otherwise the first subsense stands for it, so "_attr."
            // followed by "а) каменный" gives "каменный". The lead can step in only for the first
            // sense, and only when it holds Russian.
            for (const QStringList& sense : s.senses) {
                const QString own = sense.value(0);
                if (own.isEmpty() && p.senses.isEmpty() && HasCyrillic(p.lead))
                    p.senses << p.lead; // "этот, эта, это" before its lettered uses
                else if (HasCyrillic(own) || sense.size() < 2)
                    p.senses << own;
                else
                    p.senses << sense[1];
            }
            a.parts.append(p);
        }
    }
    return a;
}

namespace {

// Marks that make a text an inflected form of the word it points to.
bool IsFormMark(const QString& mark) {
    static const QStringList forms = {
        QStringLiteral("_p."),      QStringLiteral("_p-p."),  QStringLiteral("_pl."),
        QStringLiteral("_pres-p."), QStringLiteral("_comp."), QStringLiteral("_sup."),
        QStringLiteral("_obj."),    QStringLiteral("_pres."),
    };
    return forms.contains(mark);
}

// The word a reference names, read from pos: Latin words (with dots, apostrophes,
// hyphens and a bracketed ending such as "hallo(a)"), then an optional homonym numeral
// and section number.
TReference ReadTarget(const QString& text, qsizetype pos) {
    // "get I 2" gives the word "get", homonym 1 and section 2. When no Latin word stands at pos,
    // the result is left as constructed, and callers test for that with IsEmpty.
    TReference r;
    const QStringList tokens = text.mid(pos).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList words;
    int t = 0;
    for (; t < tokens.size(); ++t) {
        QString tok = tokens[t];
        // A comma, semicolon or colon closes the name after its word, so what follows is not drawn
        // into it.
        const bool comma = tok.endsWith(QLatin1Char(',')) || tok.endsWith(QLatin1Char(';')) ||
                           tok.endsWith(QLatin1Char(':'));
        if (comma)
            tok.chop(1);
        // Only a numeral after a word is a homonym number; in first place "I" is read as the word
        // itself.
        if (RomanValue(tok) > 0 && !words.isEmpty())
            break;
        bool ok = !tok.isEmpty() && IsLatin(tok[0]);
        for (const QChar c : tok)
            ok = ok && (IsLatin(c) || c == QLatin1Char('.') || c == QLatin1Char('\'') ||
                        c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')'));
        if (!ok)
            break;
        words << tok;
        if (comma || words.size() == 3) {
            // Steps past the token just taken, so that the numeral is looked for in the next one.
            ++t;
            break;
        }
    }
    if (words.isEmpty())
        return r;
    r.word = words.join(QLatin1Char(' '));
    if (t < tokens.size()) {
        QString tok = tokens[t];
        if (tok.endsWith(QLatin1Char(',')) || tok.endsWith(QLatin1Char(';')))
            tok.chop(1);
        if (const int v = RomanValue(tok)) {
            r.homonym = v;
            ++t;
            // If the numeral was the last token, tok still holds it; the digit pattern below
            // rejects it and no section is set.
            if (t < tokens.size())
                tok = tokens[t];
        }
        // One or two digits, perhaps with a comma or semicolon: "2," gives section 2. Anything
        // else is taken as ordinary text.
        static const QRegularExpression number(QStringLiteral(R"(^(\d{1,2})[,;]?$)"));
        const QRegularExpressionMatch m = number.match(tok);
        if (m.hasMatch())
            r.section = m.captured(1).toInt();
    }
    return r;
}

} // namespace

// Recognises two wordings: marks followed by "от", and a description in words that ends in the
// English word. Bracketed transcriptions go first, as they could stand between the marks and "от".
// The part's own marks count like those in the text, so "от child" in a part marked "_pl." is a
// form of "child". An empty reference means that the text is no inflected form.
TReference FormOf(const QString& text, const QStringList& partMarks) {
    const QString t = Simplified(WithoutGroups(text, QLatin1Char('['), QLatin1Char(']')));
    // "_p. и _p-p. от get 1", "_pl. от child", "_obj. от he"
    static const QRegularExpression marked(QStringLiteral(u"^((?:(?:_[\\w\\-]+\\.?|и)\\s+)*)от\\s"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = marked.match(t);
    if (m.hasMatch()) {
        QStringList marks = partMarks;
        // The "и" between two marks comes along in this list; it does no harm, as IsFormMark knows
        // only real marks.
        marks += m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool form = std::any_of(marks.begin(), marks.end(), IsFormMark);
        // Without a form mark "от" may show mere origin, and "_сокр." marks an abbreviation even
        // next to a form mark. The result is empty at once; the wordings below are not tried.
        if (!form || marks.contains(QStringLiteral(u"_сокр.")))
            return {};
        TReference r = ReadTarget(t, m.capturedEnd());
        // Only past, past participle and present participle marks make a verb form: "_p. от get"
        // does, "_pl. от child" does not.
        r.verbForm = marks.contains(QStringLiteral("_p.")) ||
                     marks.contains(QStringLiteral("_p-p.")) ||
                     marks.contains(QStringLiteral("_pres-p."));
        return r;
    }
    // "прошедшее время ед. ч. гл. to be", "отриц. форма гл. can I",
    // "эмфатическая форма от whatever"
    static const QRegularExpression verb(
        QStringLiteral(u"^[^A-Za-z]*(?:(?<!\\w)гл\\.\\s+(?:to\\s+)?|форма "
                       u"от\\s+)([a-z]+)(?:\\s+[IVX]+)?\\.?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The pattern has to reach the end of the text, so a translation after the English word
    // prevents a match.
    const QRegularExpressionMatch v = verb.match(t);
    if (!v.hasMatch())
        return {};
    // Reads again from the captured word to pick up a numeral too: "отриц. форма гл. can I" gives
    // "can" with homonym 1.
    TReference r = ReadTarget(t, v.capturedStart(1));
    // The wording with "гл." speaks of a verb, the one with "форма от" does not: "эмфатическая
    // форма от whatever" leaves verbForm false.
    r.verbForm = !v.captured(0).contains(QStringLiteral(u"форма от"));
    return r;
}

TReference ReferenceIn(const QString& text) {
    const QString t = Simplified(WithoutGroups(text, QLatin1Char('['), QLatin1Char(']')));
    static const QRegularExpression ref(QStringLiteral(u"(?:^|\\s)(?:=|см\\.|от)\\s+"));
    // "От" is also an everyday preposition. Before a Russian word ReadTarget finds nothing and the
    // search goes on to the next sign, so the first one with a Latin word after it wins.
    for (QRegularExpressionMatchIterator it = ref.globalMatch(t); it.hasNext();) {
        const TReference r = ReadTarget(t, it.next().capturedEnd());
        if (!r.IsEmpty())
            return r;
    }
    return {};
}

// Mueller explains function words instead of translating them ("указывает на
// направление к, в, на", "соединительный союз и"); such an explanation is no
// equivalent, the short words it ends in are.
bool IsExplanation(const QString& text) {
    // Only the beginning is compared, and many entries are stems, so "указывающ" takes every
    // ending of that participle. Letter case counts.
    const QString item = Simplified(text);
    static const QRegularExpression start(
        QStringLiteral(u"^(?:указывает|указывают|указывающ|употр|"
                       u"служит|выражает|выражающ|выражают|придаёт|придает|имеет|означает|"
                       u"обозначает|передаётся|передается|присоединяет|вводит|соединяет|"
                       u"подчёркивает|усиливает|в сочетани|в сложных|в функции|в значени|"
                       u"в знач|в пространств|во временном|в разговорной|в обороте|"
                       u"в составе|в составном|в вопр|в отриц|в безл|"
                       u"для усиления|для образования|для выражения|для обозначения|"
                       u"с гл|при гл|перед сущ|после гл|как вспомогательн|"
                       u"соединительный|противительный|разделительный|подчинительный|"
                       u"усилительн|эмфатическ|в устойчивых|в выражени|в грам|в эллипт|в ответ|"
                       u"в восклицани|в предложени|в придаточн|в главн)"));
    return start.match(item).hasMatch();
}

// The last word of an explanation when it is a preposition or conjunction ("к" in
// "указывает на направление к", "и" in "соединительный союз и").
QString ExplainedWord(const QString& item) {
    static const QStringList functionWords = {
        QStringLiteral(u"к"),        QStringLiteral(u"ко"),       QStringLiteral(u"в"),
        QStringLiteral(u"во"),       QStringLiteral(u"на"),       QStringLiteral(u"до"),
        QStringLiteral(u"по"),       QStringLiteral(u"с"),        QStringLiteral(u"со"),
        QStringLiteral(u"у"),        QStringLiteral(u"о"),        QStringLiteral(u"об"),
        QStringLiteral(u"от"),       QStringLiteral(u"из"),       QStringLiteral(u"за"),
        QStringLiteral(u"над"),      QStringLiteral(u"под"),      QStringLiteral(u"при"),
        QStringLiteral(u"для"),      QStringLiteral(u"про"),      QStringLiteral(u"без"),
        QStringLiteral(u"через"),    QStringLiteral(u"перед"),    QStringLiteral(u"между"),
        QStringLiteral(u"около"),    QStringLiteral(u"среди"),    QStringLiteral(u"и"),
        QStringLiteral(u"против"),   QStringLiteral(u"вдоль"),    QStringLiteral(u"сквозь"),
        QStringLiteral(u"вокруг"),   QStringLiteral(u"мимо"),     QStringLiteral(u"после"),
        QStringLiteral(u"кроме"),    QStringLiteral(u"ради"),     QStringLiteral(u"вместо"),
        QStringLiteral(u"внутри"),   QStringLiteral(u"вне"),      QStringLiteral(u"возле"),
        QStringLiteral(u"напротив"), QStringLiteral(u"согласно"), QStringLiteral(u"благодаря"),
        QStringLiteral(u"а"),        QStringLiteral(u"но"),       QStringLiteral(u"или"),
        QStringLiteral(u"что"),      QStringLiteral(u"чтобы"),    QStringLiteral(u"чем"),
        QStringLiteral(u"если"),     QStringLiteral(u"хотя"),     QStringLiteral(u"пока"),
        QStringLiteral(u"когда"),    QStringLiteral(u"как"),      QStringLiteral(u"ли"),
    };
    // The item must come without closing punctuation, as "и." is not in the list; TidyItem sees to
    // that for SenseEquivalents. A lone function word is its own last word and comes back
    // unchanged, which keeps the "в" and "на" of "к, в, на".
    const QString last = item.section(QLatin1Char(' '), -1);
    return functionWords.contains(last) ? last : QString();
}

namespace {

// A hyphen is stripped only at the end, so an item that starts with one, such as an ending, keeps
// it. An item of nothing but punctuation becomes empty.
QString TidyItem(QString item) {
    item = Simplified(item);
    static const QRegularExpression edge(QStringLiteral(u"^[\\s–—.!?:]+|[\\s\\-–—.!?:]+$"));
    item.remove(edge);
    return item;
}

} // namespace

// Strips brackets, examples, labels and remarks, then splits at semicolons and commas until cap
// items are found or a piece turns to English. "_n. (большой) стол, доска; _разг. еда: table-talk"
// gives "стол", "доска" and "еда". The order of the steps matters, as each relies on what the
// former ones removed.
QStringList SenseEquivalents(const QString& text, int cap, bool phrases, bool explainedStart) {
    QStringList out;
    if (cap <= 0)
        return out;
    QString t = text;
    // Groups go before any splitting, or a comma or semicolon inside a bracket would cut an item
    // in two.
    t = WithoutGroups(t, QLatin1Char('{'), QLatin1Char('}'));
    t = WithoutGroups(t, QLatin1Char('['), QLatin1Char(']'));
    t = WithoutGroups(t, QLatin1Char('('), QLatin1Char(')'));
    static const QRegularExpression example(QStringLiteral(u"(?:^|\\s)(?:напр\\.|e\\.g\\.)"));
    // All that follows "напр." or "e.g." is example text, later pieces included.
    const qsizetype ex = t.indexOf(example);
    if (ex >= 0)
        t.truncate(ex);
    t.replace(Label(), QStringLiteral(" "));
    static const QRegularExpression remarks(
        QStringLiteral(u"(?<![\\w])(?:тж|обыкн|особ|преим|букв|распр|усил|вм|тк|"
                       u"гл\\. обр|и т\\. ?[пд]|и пр|и др|как сущ|как прил|как нареч)\\."),
        QRegularExpression::UseUnicodePropertiesOption);
    // A remark must start a word; a longer abbreviation that merely ends in the same letters is
    // left alone.
    t.replace(remarks, QStringLiteral(" "));
    // WithoutGroups leaves a closing bracket that had no partner, and it would stick to an item.
    t.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('"'));
    const QStringList chunks = t.split(QLatin1Char(';'));
    for (int c = 0; c < chunks.size(); ++c) {
        QString chunk = chunks[c];
        // Set when examples or a reference begin in this piece: the items before that point are
        // still taken, then the loop ends.
        bool last = false;
        const qsizetype colon = chunk.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            chunk.truncate(colon);
            last = true;
        }
        // An English phrase and its translation ("the said вышеупомянутый"), taken only
        // when asked for: elsewhere it starts the examples.
        if (phrases && c == 0) {
            // Moves the start to the first Russian letter, but only if no Latin letter comes
            // later. Otherwise the piece is left whole and the tests below stop at its English.
            qsizetype i = 0;
            while (i < chunk.size() && !IsCyrillic(chunk[i]))
                ++i;
            if (i > 0 && i < chunk.size() && !HasLatin(chunk.mid(i)))
                chunk = chunk.mid(i);
        }
        // A reference ends the equivalents ("_сокр. от bicycle велосипед").
        static const QRegularExpression reference(
            QStringLiteral(u"(?:^|\\s)(?:от|см\\.|ср\\.|=)\\s*[A-Za-z]"));
        // The cut takes the text after the English word as well, so "велосипед" in the example is
        // not returned.
        if (const qsizetype r = chunk.indexOf(reference); r >= 0) {
            chunk.truncate(r);
            last = true;
        }
        // "ножницы scissors and paste компиляция": the example starts mid-piece.
        for (qsizetype i = 0; i < chunk.size(); ++i)
            if (IsLatin(chunk[i])) {
                // If no Russian stands before the first Latin letter there is nothing to save; the
                // piece stays whole and the test below ends the search.
                if (HasCyrillic(chunk.left(i))) {
                    chunk.truncate(i);
                    last = true;
                    // an abbreviation that led into the English ("косв. me меня")
                    static const QRegularExpression abbreviation(QStringLiteral(R"(\s*\S+\.\s*$)"));
                    chunk.remove(abbreviation);
                }
                break;
            }
        // Ends the loop instead of passing over the piece, since what follows an English piece is
        // taken for its examples.
        if (HasLatin(chunk) || chunk.contains(QLatin1Char('=')) ||
            chunk.contains(QStringLiteral(u"см.")))
            break;
        // Lasts to the end of the piece. In "указывает на направление к, в, на" the first item
        // sets it, and each item is then cut to its last function word, which gives "к", "в",
        // "на".
        bool explained = false;
        bool first = c == 0;
        for (const QString& raw : chunk.split(QLatin1Char(','))) {
            QString item = TidyItem(raw);
            if (IsExplanation(item))
                explained = true;
            // explainedStart forces only the text's very first item through ExplainedWord, while
            // explained also covers the items after it. An item that ends in no function word
            // becomes empty and falls to the Cyrillic test below.
            if (explained || (first && explainedStart))
                item = ExplainedWord(item);
            first = false;
            // "себя; ся": the reflexive ending is no word
            if (!HasCyrillic(item) || item.size() > 40 || item == QStringLiteral(u"ся") ||
                item == QStringLiteral(u"сь"))
                continue;
            // Senses often repeat a word in another piece; a repeat in any letter case is dropped
            // and does not count towards cap.
            if (!out.contains(item, Qt::CaseInsensitive))
                out << item;
            if (out.size() >= cap)
                return out;
        }
        if (last)
            break;
    }
    return out;
}

// The mark is compared whole, with its underscore and dot, in the form in which ReadHead and
// LeadingMarks cut it out.
bool IsMarginalMark(const QString& mark) {
    static const QStringList marginal = {
        // dialectal and regional
        QStringLiteral(u"_диал."),
        QStringLiteral(u"_шотл."),
        QStringLiteral(u"_ирл."),
        QStringLiteral(u"_сев."),
        QStringLiteral(u"_австрал."),
        QStringLiteral(u"_инд."),
        QStringLiteral(u"_канад."),
        QStringLiteral(u"_ю-афр."),
        QStringLiteral(u"_ю-ам."),
        // obsolete, rare, slang, coarse
        QStringLiteral(u"_уст."),
        QStringLiteral(u"_редк."),
        QStringLiteral(u"_жарг."),
        QStringLiteral(u"_груб."),
    };
    return marginal.contains(mark);
}

// Collects the marks before the first ordinary word, passing over blanks and parenthesised groups:
// "_уст. _разг. стол _редк." gives the first two. A later mark concerns only what follows it, so
// IsMarginalSense does not count it against the whole sense.
QStringList LeadingMarks(const QString& text) {
    QStringList marks;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            i = GroupEnd(text, i, QLatin1Char('('), QLatin1Char(')'));
        } else if (c == QLatin1Char('_')) {
            qsizetype end = i;
            // The scan starts on the underscore itself, so i moves on by at least one character
            // and the outer loop ends.
            while (end < text.size() && !text[end].isSpace() && text[end] != QLatin1Char('('))
                ++end;
            marks << text.mid(i, end - i);
            i = end;
        } else {
            break;
        }
    }
    return marks;
}

bool HasMarginalMark(const QStringList& marks) {
    return std::any_of(marks.begin(), marks.end(), IsMarginalMark);
}

bool IsMarginalSense(const QString& text) {
    return HasMarginalMark(LeadingMarks(text));
}

// Only the part's first text is looked at; a part with no texts gives an empty string and so
// false.
bool IsLetterPart(const TPart& part) {
    const QString first = part.Leaves().value(0);
    return first.contains(QStringLiteral(u"буква англ. алфавита")) ||
           first.contains(QStringLiteral(u"название буквы"));
}

// Either sign is enough: the prefix mark, or a lead that opens by saying the word is used in
// compounds.
bool IsAffixPart(const TPart& part) {
    return part.marks.contains(QStringLiteral("_pref.")) ||
           part.lead.startsWith(QStringLiteral(u"в сложных словах"));
}

// Tries the lead first and then the first text. Only the opening 80 characters count, so an
// article mentioned further on does not make the part one. The optional "не" is part of the match,
// so the name returned tells the indefinite article from the definite one.
QString ArticleName(const TPart& part) {
    static const QRegularExpression article(QStringLiteral(u"(?:не)?определённый артикль"));
    for (const QString& text : {part.lead, part.Leaves().value(0)}) {
        const QString t = Simplified(text.left(80));
        const QRegularExpressionMatch m = article.match(t);
        if (m.hasMatch())
            return m.captured(0);
    }
    return {};
}

// Covers the spellings of a regular past: "walked", "loved" after a final e, "tried" after a final
// y, and "stopped" with the last letter doubled. Only the spelling is tested, not whether the verb
// really doubles its letter. An unchanged form such as "put" is not regular.
bool IsRegularForm(const QString& verb, const QString& form) {
    if (form == verb + QLatin1String("ed") || form == verb + QLatin1String("'d"))
        return true;
    if (verb.endsWith(QLatin1Char('e')) && form == verb + QLatin1Char('d'))
        return true;
    if (verb.endsWith(QLatin1Char('y')) && form == verb.chopped(1) + QLatin1String("ied"))
        return true;
    if (!verb.isEmpty() && form == verb + verb.back() + QLatin1String("ed"))
        return true;
    return false;
}

// Reads the text before the first semicolon of a bracket as past and participle forms. Labels go
// first, and Russian text ends the forms. The result is empty when nothing usable is found or when
// all forms are regular, so a filled one always holds an irregular form.
TVerbForms ReadVerbForms(const QString& bracket, const QString& verb, bool modal) {
    TVerbForms v;
    QString g = bracket.section(QLatin1Char(';'), 0, 0);
    g.replace(Label(), QStringLiteral(" "));
    for (qsizetype i = 0; i < g.size(); ++i)
        if (IsCyrillic(g[i])) {
            g.truncate(i);
            break;
        }
    // Each form, with the transcription the bracket gives it ("read [rɛd]").
    const auto formsOf = [&](const QString& list) {
        QStringList forms;
        for (QString f : list.split(QLatin1Char(','))) {
            QString given;
            if (const qsizetype open = f.indexOf(QLatin1Char('[')); open >= 0) {
                // Without a closing bracket, the rest of the item is taken as the transcription.
                const qsizetype close = f.indexOf(QLatin1Char(']'), open);
                given = f.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
                f.truncate(open);
            }
            f = f.trimmed();
            // "sing was" states the singular form; the word and its blank make the five characters
            // skipped.
            if (f.startsWith(QLatin1String("sing ")))
                f = f.mid(5).trimmed();
            // "-ed", "-d": the regular form written short
            if (f == QLatin1String("-ed") || f == QLatin1String("-d"))
                f = verb + f.mid(1);
            // A form is a single lower-case word. Phrases, empty items and repeats are passed over
            // and do not spoil the rest of the list.
            static const QRegularExpression word(QStringLiteral(R"(^[a-z][a-z'\-]*$)"));
            if (!word.match(f).hasMatch() || forms.contains(f))
                continue;
            forms << f;
            // "[d]", "[ɪd]" after a regular form only spell its ending.
            if (!given.isEmpty() && !IsRegularForm(verb, f))
                v.given.insert(f, given);
        }
        return forms;
    };
    QStringList past, participle;
    // The dash needs its blanks, or the hyphen of "-ed" would split the list; the 3 below skips
    // all three characters. "wrote - written" gives "wrote" and "written".
    const qsizetype dash = g.indexOf(QLatin1String(" - "));
    if (dash >= 0) {
        past = formsOf(g.left(dash));
        participle = formsOf(g.mid(dash + 3));
    } else {
        const QStringList all = formsOf(g);
        // "(wrote, written)": a past and a participle in "-n" given without the dash.
        if (all.size() == 2 && all[1].endsWith(QLatin1Char('n')) &&
            !all[0].endsWith(QLatin1String("ed")) && all[0] != all[1]) {
            past = {all[0]};
            participle = {all[1]};
        } else {
            // One list serves for both: "put" is past and participle alike. A modal verb with a
            // single form, such as "could", gets a past and no participle.
            past = all;
            if (!(modal && all.size() == 1))
                participle = all;
        }
    }
    // Returns a fresh value, so that transcriptions already put into v.given are not handed out
    // without forms.
    if (past.isEmpty())
        return {};
    bool irregular = false;
    // One irregular form is enough to keep them all: for "learn" the list "learnt, learned" stays
    // whole, regular form included.
    for (const QStringList* list : {&past, &participle})
        for (const QString& f : *list)
            irregular = irregular || !IsRegularForm(verb, f);
    if (!irregular)
        return {};
    v.past = past.join(QStringLiteral(", "));
    v.participle = participle.join(QStringLiteral(", "));
    return v;
}
