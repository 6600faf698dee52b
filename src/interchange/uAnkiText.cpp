// Anki's texts: a field's HTML as plain text, the fields' roles, and the text export.
#include "uAnkiInternal.h"

#include <QHash>
#include <QStringDecoder>

namespace anki {

namespace {

// Stands for a line break while the text is cleaned; control characters of the input
// are spaces by then, so it cannot come from there.
constexpr QChar kBreak(0x1);

// The size check comes first, so an i near or past the end gives false. Letter case is ignored:
// "[SOUND:" and "<!--" go through the same test.
bool at(const QString& s, qsizetype i, QLatin1String what) {
    return s.size() - i >= what.size() &&
           QStringView(s).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// {{c1::text::hint}} as "text", clozes inside clozes too; a text whose braces do not
// close is left as it is.
QString withoutClozes(const QString& s) {
    // Most texts hold no cloze; they come back as they are, without the walk below.
    if (!s.contains(QLatin1String("{{c")))
        return s;
    QString out;
    out.reserve(s.size());
    // Works as a stack: an opening appends false, the cloze's own "::" turns its entry true, "}}"
    // removes it. inHints counts the true entries, so a cloze nested in a hint stays hidden until
    // the outer hint ends.
    QList<bool> open; // for each cloze open: in its hint
    int inHints = 0;
    for (qsizetype i = 0; i < s.size();) {
        if (at(s, i, QLatin1String("{{c"))) {
            // At least one digit and then "::" are needed after the 3 characters of "{{c".
            // Otherwise, as in "{{cat}}", the braces fall through and are copied as text.
            qsizetype j = i + 3;
            while (j < s.size() && s.at(j).isDigit())
                ++j;
            if (j > i + 3 && at(s, j, QLatin1String("::"))) {
                open.append(false);
                i = j + 2;
                continue;
            }
        }
        // In "{{c1::go::verb}}" the opening is skipped, "go" is copied, this "::" starts the hint,
        // "verb" is passed over and "}}" closes, leaving "go". A second "::" inside a hint is not
        // special; it is dropped with the rest of the hint.
        if (!open.isEmpty() && !open.last() && at(s, i, QLatin1String("::"))) {
            open.last() = true;
            ++inHints;
            i += 2;
            continue;
        }
        // With no cloze open a "}}" is plain text and is copied.
        if (!open.isEmpty() && at(s, i, QLatin1String("}}"))) {
            if (open.takeLast())
                --inHints;
            i += 2;
            continue;
        }
        if (inHints == 0)
            out += s.at(i);
        ++i;
    }
    // A cloze still open would have lost text to its hint or its braces, so the untouched input is
    // returned instead of the half-built one.
    return open.isEmpty() ? out : s;
}

// Built once, at the first call. The lookup keeps letter case, since "prime" and "Prime" are
// different marks.
const QHash<QString, QChar>& namedEntities() {
    static const QHash<QString, QChar> names{
        {"amp", u'&'},         {"lt", u'<'},        {"gt", u'>'},        {"quot", u'"'},
        {"apos", u'\''},       {"nbsp", u'\u00a0'}, {"ensp", u'\u2002'}, {"emsp", u'\u2003'},
        {"thinsp", u'\u2009'}, {"shy", u'\u00ad'},  {"zwnj", u'\u200c'}, {"zwj", u'\u200d'},
        {"lrm", u'\u200e'},    {"rlm", u'\u200f'},  {"ndash", u'–'},     {"mdash", u'—'},
        {"minus", u'−'},       {"hellip", u'…'},    {"laquo", u'«'},     {"raquo", u'»'},
        {"lsquo", u'‘'},       {"rsquo", u'’'},     {"sbquo", u'‚'},     {"ldquo", u'“'},
        {"rdquo", u'”'},       {"bdquo", u'„'},     {"prime", u'′'},     {"Prime", u'″'},
        {"copy", u'©'},        {"reg", u'®'},       {"trade", u'™'},     {"deg", u'°'},
        {"middot", u'·'},      {"bull", u'•'},      {"times", u'×'},     {"divide", u'÷'},
        {"plusmn", u'±'},      {"frac12", u'½'},    {"frac14", u'¼'},    {"frac34", u'¾'},
        {"euro", u'€'},        {"pound", u'£'},     {"cent", u'¢'},      {"yen", u'¥'},
        {"sect", u'§'},        {"para", u'¶'},      {"iexcl", u'¡'},     {"iquest", u'¿'},
        {"acute", u'´'},       {"uml", u'¨'},       {"larr", u'←'},      {"rarr", u'→'},
        {"harr", u'↔'},        {"uarr", u'↑'},      {"darr", u'↓'},
    };
    return names;
}

// The entity at s[i] ('&') decoded into out; the characters it took, 0 when it is none.
qsizetype entity(const QString& s, qsizetype i, QString& out) {
    // The semicolon must be among the 12 characters after '&', so a lone '&' in a long text costs
    // a short look and not a search to the end. An index of 0 is "&;", which has no name and is
    // refused too.
    constexpr qsizetype kLongest = 12;
    const qsizetype found = QStringView(s).mid(i + 1, kLongest).indexOf(u';');
    if (found <= 0)
        return 0;
    const qsizetype semi = i + 1 + found;
    const QString body = s.mid(i + 1, semi - i - 1);
    if (body.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X');
        // For "&#x41;" the body is "#x41", the digits "41" read in base 16 give 65, so 'A' is
        // added and 6 characters are taken. No digits, a wrong digit or a number too big for uint
        // make ok false, and the '&' stays as text.
        const uint code = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return 0;
        // Zero, surrogates and codes past the Unicode range are no characters and become the
        // replacement mark. Control codes become a blank: a decoded "&#1;" would otherwise be the
        // same character as kBreak and make a false line break. Codes above 0xffff come out as a
        // surrogate pair.
        if (code == 0 || code > 0x10ffff || QChar::isSurrogate(code))
            out += QChar(QChar::ReplacementCharacter);
        else if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            out += QLatin1Char(' ');
        else
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        return semi - i + 1;
    }
    const auto it = namedEntities().constFind(body);
    if (it == namedEntities().cend())
        return 0;
    out += *it;
    return semi - i + 1;
}

// Tags that end a line of the field's text.
bool breaksLine(const QString& tag) {
    static const QStringList tags{"br", "hr",    "div",        "p",  "li", "ul", "ol",
                                  "tr", "table", "blockquote", "dl", "dt", "dd", "h1",
                                  "h2", "h3",    "h4",         "h5", "h6", "pre"};
    return tags.contains(tag);
}

// The next `c` at or after `from`, remembered: a text of many '<' and no '>' is
// searched once, not once for each '<'.
class NextOf {
public:
    NextOf(const QString& s, QChar c) : s_(s), c_(c) {}
    qsizetype operator()(qsizetype from) {
        // The remembered place answers as long as it is not behind `from`, and -1 is final. Both
        // hold only if calls come with a `from` that does not go back, as the index in PlainText
        // does.
        if (found_ == -1 || (found_ >= from && searched_))
            return found_;
        found_ = s_.indexOf(c_, from);
        searched_ = true;
        return found_;
    }

private:
    // A reference, not a copy: the text must outlive this object and stay unchanged while it is in
    // use.
    const QString& s_;
    QChar c_;
    qsizetype found_ = 0;
    bool searched_ = false;
};

} // namespace

// Works in stages: control characters to blanks, clozes opened, then one walk that drops tags and
// decodes entities, then the blanks and breaks settled. Tags and entities share one walk so that
// "&lt;b&gt;" ends as the text "<b>" and is not taken for a tag afterwards.
QString PlainText(const QString& html) {
    QString s;
    s.reserve(html.size());
    // Newlines and tabs of the source are control characters too, so "a\nb" gives "a b": as in
    // HTML, a line break comes from a tag, not from the source's layout.
    for (QChar c : html)
        s += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    // Done before the tags and entities, so markup inside a hint goes with the hint, and braces
    // written as entities do not open a cloze.
    s = withoutClozes(s);

    QString text;
    text.reserve(s.size());
    NextOf nextBracket(s, u']'), nextGt(s, u'>');
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s.at(i);
        if (c == u'[' && at(s, i, QLatin1String("[sound:"))) {
            // Without a closing bracket the "[sound:" is kept as ordinary text.
            const qsizetype end = nextBracket(i);
            if (end > 0) {
                i = end + 1;
                continue;
            }
        }
        if (c == u'&') {
            // entity() adds to text by itself when it succeeds. On 0 it has added nothing, and the
            // '&' is copied further down.
            if (const qsizetype n = entity(s, i, text)) {
                i += n;
                continue;
            }
        }
        if (c == u'<' && i + 1 < s.size()) {
            const QChar n = s.at(i + 1);
            // Tested ahead of the general tag case, because a comment may hold a '>' that would
            // end it too early. A comment without its end takes the rest of the text with it.
            if (at(s, i, QLatin1String("<!--"))) {
                const qsizetype end = s.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? s.size() : end + 3;
                continue;
            }
            // A '<' before a blank or a digit is text, as in "a < b" or "<3".
            if (n.isLetter() || n == u'/' || n == u'!' || n == u'?') {
                // With no '>' left in the text the '<' is no tag and is copied.
                const qsizetype end = nextGt(i);
                if (end > 0) {
                    // The name runs to the first character that is no letter or digit: "<br/>"
                    // gives "br", "</DIV>" gives "div". For "<!" and "<?" the name is empty, so
                    // they are dropped without a break.
                    qsizetype j = i + 1 + (n == u'/' ? 1 : 0);
                    const qsizetype from = j;
                    while (j < end && s.at(j).isLetterOrNumber())
                        ++j;
                    const QString tag = s.mid(from, j - from).toLower();
                    i = end + 1;
                    // Opening tags only: a stray "</style>" is dropped like any other tag and
                    // swallows nothing after it.
                    if (n != u'/' &&
                        (tag == QLatin1String("script") || tag == QLatin1String("style"))) {
                        // Their text is code, never shown: up to the closing tag.
                        const qsizetype close =
                            s.indexOf(QLatin1String("</") + tag, i, Qt::CaseInsensitive);
                        const qsizetype closeEnd =
                            close < 0 ? -1 : s.indexOf(QLatin1Char('>'), close);
                        i = closeEnd < 0 ? s.size() : closeEnd + 1;
                    } else if (breaksLine(tag)) {
                        text += kBreak;
                    }
                    continue;
                }
            }
        }
        text += c;
        ++i;
    }

    // Blanks collapsed, breaks as "; " between texts only, invisible marks dropped.
    QString out;
    out.reserve(text.size());
    // Blanks and breaks are only remembered here and written when the next visible character
    // comes, so none can stand at the start or the end. For "a<br> <br>b" both flags are set
    // before 'b' and one "; " is written.
    bool space = false, lineBreak = false;
    for (QChar c : std::as_const(text)) {
        if (c == kBreak) {
            lineBreak = true;
            continue;
        }
        // isSpace() holds for the no-break space as well, so a run of "&nbsp;" collapses like
        // other blanks.
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            space = true;
            continue;
        }
        // Soft hyphens, joiners and direction marks vanish without parting the word: "co&shy;op"
        // becomes "coop". The flags stay as they were, so a blank or break before such a mark
        // still counts.
        if (c.category() == QChar::Other_Format)
            continue;
        if (!out.isEmpty()) {
            // A text that already ends in ';' gets just a blank: "a;<br>b" gives "a; b", not "a;;
            // b". A break outweighs a blank when both were seen.
            if (lineBreak)
                out += out.endsWith(QLatin1Char(';')) ? QStringLiteral(" ") : QStringLiteral("; ");
            else if (space)
                out += QLatin1Char(' ');
        }
        space = lineBreak = false;
        out += c;
    }
    return out;
}

namespace {

// Lower case, with each run of other characters as one blank: "Back_Extra" becomes "back extra".
// The names in roleNames() must be written in this form to be found.
QString normalName(const QString& name) {
    QString n;
    for (QChar c : name.toLower())
        n += c.isLetterOrNumber() ? c : QChar(u' ');
    return n.simplified();
}

struct RoleNames {
    TRole role;
    QStringList exact; // whole names
    // A shorter list than the whole names: "back", "answer" or "reading" are too loose to decide a
    // role as one word among others.
    QStringList words; // a word of the name
};

const QList<RoleNames>& roleNames() {
    static const QList<RoleNames> roles{
        {TRole::Word,
         {"front",
          "word",
          "words",
          "term",
          "english",
          "english word",
          "vocab",
          "vocabulary",
          "expression",
          "headword",
          "lemma",
          "question",
          "en",
          "слово",
          "термин",
          "английский",
          "английское слово",
          "лицо",
          "лицевая сторона",
          "вопрос"},
         {"word", "front", "term", "english", "слово", "английский"}},
        {TRole::Translation,
         {"back", "translation", "meaning", "meanings", "russian", "definition", "answer", "ru",
          "перевод", "значение", "русский", "ответ", "оборот", "оборотная сторона"},
         {"translation", "meaning", "russian", "перевод", "значение", "русский"}},
        {TRole::Transcription,
         {"ipa", "transcription", "pronunciation", "phonetic", "phonetics", "reading",
          "транскрипция", "произношение"},
         {"ipa", "transcription", "pronunciation", "phonetic", "транскрипция", "произношение"}},
        {TRole::Note,
         {"note",    "notes",       "example",    "examples",   "sentence",   "example sentence",
          "context", "comment",     "comments",   "extra",      "back extra", "hint",
          "usage",   "примечание",  "примечания", "пример",     "примеры",    "заметка",
          "заметки", "комментарий", "контекст",   "предложение"},
         {"note", "notes", "example", "examples", "sentence", "context", "comment", "extra",
          "примечание", "пример", "примеры", "заметка", "комментарий", "контекст"}},
    };
    return roles;
}

// What the samples of one field look like.
struct FieldLook {
    // Counts of the samples that have any text; a sample raises at most one of latin, cyrillic and
    // wrapped.
    int texts = 0, latin = 0, cyrillic = 0, wrapped = 0;
    qint64 chars = 0;
    // At least half: with 5 texts, 3 are enough (6 >= 5) and 2 are not (4 < 5). A field with no
    // texts is mostly nothing.
    bool mostly(int n) const { return texts > 0 && n * 2 >= texts; }
};

FieldLook look(const QList<QStringList>& samples, qsizetype field) {
    FieldLook l;
    for (const QStringList& note : samples) {
        // A sample note may have fewer fields than there are names.
        if (field >= note.size())
            continue;
        const QString t = note.at(field).trimmed();
        if (t.isEmpty())
            continue;
        ++l.texts;
        l.chars += t.size();
        // Two characters at least, so that a single "/" does not count as both of its ends. The
        // letters of a wrapped text are not looked at, since those of "[kæt]" are Latin and would
        // speak for the word.
        if (t.size() >= 2 &&
            ((t.front() == u'/' && t.back() == u'/') || (t.front() == u'[' && t.back() == u']'))) {
            ++l.wrapped;
            continue;
        }
        int latin = 0, cyrillic = 0, letters = 0;
        for (QChar c : t) {
            if (!c.isLetter())
                continue;
            ++letters;
            if (c.script() == QChar::Script_Latin)
                ++latin;
            else if (c.script() == QChar::Script_Cyrillic)
                ++cyrillic;
        }
        // More than half of all letters, other scripts included. "cat кот" has 3 of 6 each and
        // counts for neither side.
        if (letters && latin * 2 > letters)
            ++l.latin;
        else if (letters && cyrillic * 2 > letters)
            ++l.cyrillic;
    }
    return l;
}

} // namespace

// Gives one role per name, in the same order. Names are tried first and the looks of the samples
// fill only roles that no name has claimed; fields left over stay None.
QList<TRole> GuessRoles(const QStringList& fieldNames, const QList<QStringList>& samples) {
    const qsizetype n = fieldNames.size();
    QList<TRole> roles(n, TRole::None);
    // A lone field is the word, whatever its name or texts.
    if (n == 1) {
        roles[0] = TRole::Word;
        return roles;
    }
    auto taken = [&](TRole r) { return roles.contains(r); };
    // Names first: whole names, then a word of a name.
    for (int pass = 0; pass < 2; ++pass)
        for (qsizetype i = 0; i < n; ++i) {
            // Whole names get a full pass of their own first. With the fields "Word audio" and
            // "Word" the second takes the role in pass 0, and the first then finds it taken in
            // pass 1.
            if (roles.at(i) != TRole::None)
                continue;
            const QString name = normalName(fieldNames.at(i));
            const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            TRole found = TRole::None;
            int matches = 0;
            for (const RoleNames& r : roleNames()) {
                const bool hit =
                    pass == 0 ? r.exact.contains(name)
                              : std::any_of(words.begin(), words.end(),
                                            [&](const QString& w) { return r.words.contains(w); });
                if (hit) {
                    found = r.role;
                    ++matches;
                }
            }
            // A name that points to two roles decides nothing: "Example translation" matches both
            // Note and Translation and is left to its texts. When two fields fit one role, the
            // earlier one gets it.
            if (matches == 1 && !taken(found))
                roles[i] = found;
        }

    // Then the texts of the fields still unnamed.
    QList<FieldLook> looks;
    for (qsizetype i = 0; i < n; ++i)
        looks << look(samples, i);
    // Gives the index of the leftmost field without a role that passes the test, or -1, which
    // assign() ignores.
    auto firstFree = [&](auto pred) {
        for (qsizetype i = 0; i < n; ++i)
            if (roles.at(i) == TRole::None && pred(looks.at(i)))
                return i;
        return qsizetype(-1);
    };
    auto assign = [&](TRole r, qsizetype i) {
        if (i >= 0 && !taken(r))
            roles[i] = r;
    };
    // Comes before the word: a field of half wrapped and half Latin texts passes both tests and
    // belongs here.
    if (!taken(TRole::Transcription))
        assign(TRole::Transcription,
               firstFree([](const FieldLook& l) { return l.mostly(l.wrapped); }));
    if (!taken(TRole::Word))
        assign(TRole::Word, firstFree([](const FieldLook& l) { return l.mostly(l.latin); }));
    if (!taken(TRole::Translation))
        assign(TRole::Translation,
               firstFree([](const FieldLook& l) { return l.mostly(l.cyrillic); }));
    // Waits until the translation is given out, so with a Cyrillic field first and a Japanese one
    // second the Japanese field becomes the word.
    if (!taken(TRole::Word)) // a word in another script: the first field left
        assign(TRole::Word, firstFree([](const FieldLook& l) { return l.texts > 0; }));
    // The note is the free field with the longest texts on average. The averages are compared
    // crosswise, without division: 300 characters in 10 texts against 200 in 5 is 300 * 5 < 200 *
    // 10, so the second (40 each) wins over the first (30 each). A tie keeps the earlier field.
    if (!taken(TRole::Note)) {
        qsizetype best = -1;
        for (qsizetype i = 0; i < n; ++i)
            if (roles.at(i) == TRole::None && looks.at(i).texts > 0 &&
                (best < 0 || looks.at(i).chars * looks.at(best).texts >
                                 looks.at(best).chars * looks.at(i).texts))
                best = i;
        assign(TRole::Note, best);
    }
    return roles;
}

namespace detail {

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;
// A longer header line is still read to its end; only the characters past this are not stored.
constexpr qsizetype kMaxHeaderChars = 64 * 1024;
// Lines looked at to guess the separator, and at most this much of them.
constexpr int kGuessLines = 10;
constexpr qsizetype kGuessChars = 256 * 1024;
// A column named by a header past this is not believed.
constexpr int kMaxSpecialColumn = 1000;

// The file's characters one by one, decoded as they are read; line breaks of any
// system as '\n'.
class TextSource {
public:
    explicit TextSource(QFile& f) : f_(f) {}

    // The '\n' after a '\r' may lie in the next chunk, so ensure() is asked again before looking
    // at it. Without that, a pair split between chunks would count as two line ends.
    bool next(QChar& c) {
        if (!ensure(1))
            return false;
        c = buf_.at(pos_++);
        if (c == u'\r') {
            if (ensure(1) && buf_.at(pos_) == u'\n')
                ++pos_;
            c = u'\n';
        }
        if (c == u'\n')
            ++line_;
        return true;
    }
    // Gives the character as it stands in the buffer: a '\r' is not turned into '\n' here, and the
    // line count does not move.
    bool peek(QChar& c) {
        if (!ensure(1))
            return false;
        c = buf_.at(pos_);
        return true;
    }
    // Up to `lines` lines ahead, not taken.
    QStringList peekLines(int lines, qsizetype maxChars) {
        // Reads on until enough line ends or characters are in the buffer. The place of reading
        // does not move, so next() gives the same characters again afterwards.
        while (!eof_ && buf_.size() - pos_ < maxChars &&
               QStringView(buf_).mid(pos_).count(u'\n') < lines)
            fill();
        return QStringView(buf_)
            .mid(pos_, qMin(buf_.size() - pos_, maxChars))
            .toString()
            .replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .split(QLatin1Char('\n'))
            .mid(0, lines);
    }
    qint64 line() const { return line_; }
    bool binary() const { return binary_; }
    bool badText() const { return decoder_.hasError(); }
    bool failed() const { return failed_; }

private:
    QFile& f_;
    // Keeps its state between chunks, so a character whose bytes are split by a chunk's end is
    // still decoded whole.
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString buf_;
    qsizetype pos_ = 0;
    qint64 line_ = 1;
    bool eof_ = false, binary_ = false, failed_ = false;

    bool ensure(qsizetype n) {
        // A loop, since a chunk may add no characters, for instance when it holds just the first
        // bytes of one. False means that the input has ended, for whatever reason.
        while (buf_.size() - pos_ < n && !eof_)
            fill();
        return buf_.size() - pos_ >= n;
    }
    void fill() {
        const QByteArray bytes = f_.read(kChunkBytes);
        // An empty read is either the end or an error; the file's error state tells which, and
        // both stop the reading.
        if (bytes.isEmpty()) {
            failed_ = f_.error() != QFileDevice::NoError;
            eof_ = true;
            return;
        }
        if (bytes.contains('\0'))
            binary_ = true;
        // Characters already taken are cut off before new ones are added, so the buffer does not
        // grow with the file.
        if (pos_ > 0) {
            buf_.remove(0, pos_);
            pos_ = 0;
        }
        buf_ += decoder_.decode(bytes);
        // Bad bytes end the read: the message tells them, the text after is not taken.
        if (binary_ || decoder_.hasError())
            eof_ = true;
    }
};

// A single character stands for itself and is taken from the untrimmed value, so a real tab after
// "#separator:" works. An unknown name gives a null character, which makes ReadTextExport guess.
QChar separatorNamed(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("tab") || v == QLatin1String("\\t"))
        return u'\t';
    if (v == QLatin1String("semicolon"))
        return u';';
    if (v == QLatin1String("comma"))
        return u',';
    if (v == QLatin1String("pipe"))
        return u'|';
    if (v == QLatin1String("space"))
        return u' ';
    return value.size() == 1 ? value.at(0) : QChar();
}

// The first of tab, semicolon and comma in every sampled line, else in any; tab when
// none is there.
QChar guessSeparator(const QStringList& lines) {
    // In order of preference: for "a;b,c" and "d;e" the semicolon is in both lines and wins. The
    // second, looser round helps when a quoted field runs over a line end and leaves a sampled
    // line without the separator.
    const QChar candidates[] = {u'\t', u';', u','};
    QStringList data;
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty())
            data << l;
    for (QChar c : candidates)
        if (!data.isEmpty() &&
            std::all_of(data.begin(), data.end(), [&](const QString& l) { return l.contains(c); }))
            return c;
    for (QChar c : candidates)
        if (std::any_of(data.begin(), data.end(), [&](const QString& l) { return l.contains(c); }))
            return c;
    return u'\t';
}

// Headers count columns from 1, the reader from 0: "3" gives 2. Text, "0" and "1001" give -1,
// which stands for no such column.
int columnNumber(const QString& value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= kMaxSpecialColumn ? n - 1 : -1;
}

struct Headers {
    // Null until a header names it or it is guessed.
    QChar separator;
    bool html = true;
    QString columns; // the raw #columns: text
    int typeColumn = -1, deckColumn = -1, tagsColumn = -1, guidColumn = -1; // 0-based
    QString typeName, deckName, tags;
};

void takeHeader(const QString& line, Headers& h) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    // For "#deck column:3" the colon is at 12, so the 11 characters after '#' are the key and "3"
    // is the value. Lines without a colon and unknown keys are passed over; a key given twice
    // keeps its last value.
    const QString key = line.mid(1, colon - 1).trimmed().toLower();
    // Not trimmed here, because a tab or a blank can be the separator itself or part of the
    // columns' list.
    const QString value = line.mid(colon + 1);
    if (key == QLatin1String("separator"))
        h.separator = separatorNamed(value);
    else if (key == QLatin1String("html"))
        h.html = value.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    else if (key == QLatin1String("columns"))
        h.columns = value;
    else if (key == QLatin1String("notetype column"))
        h.typeColumn = columnNumber(value);
    else if (key == QLatin1String("deck column"))
        h.deckColumn = columnNumber(value);
    else if (key == QLatin1String("tags column"))
        h.tagsColumn = columnNumber(value);
    else if (key == QLatin1String("guid column"))
        h.guidColumn = columnNumber(value);
    else if (key == QLatin1String("notetype"))
        h.typeName = Capped(value.trimmed(), 1000);
    else if (key == QLatin1String("deck"))
        h.deckName = Capped(value.trimmed(), 1000);
    else if (key == QLatin1String("tags"))
        h.tags = Capped(value.simplified(), 1000);
}

// The records of the file as notes.
class TextExportReader {
public:
    // The separator must be settled by now, as the column names are split by it. Special columns
    // are left out of the names: "GUID, Front, Back" with the guid in column 1 leaves two names
    // and a limit of two fields per note.
    TextExportReader(const Headers& h, TCollection& out) : h_(h), out_(out) {
        if (!h.columns.isEmpty()) {
            const QStringList names = h.columns.split(h.separator);
            for (qsizetype i = 0; i < names.size(); ++i)
                if (!isSpecial(int(i)) && fieldNames_.size() < kMaxFieldsPerNote)
                    fieldNames_ << Capped(names.at(i).trimmed(), 1000);
            named_ = !fieldNames_.isEmpty();
        }
        fieldLimit_ = named_ ? int(fieldNames_.size()) : kMaxFieldsPerNote;
    }

    // Headers not given are -1 and match no column, since columns count from 0.
    bool isSpecial(int column) const {
        return column == h_.typeColumn || column == h_.deckColumn || column == h_.tagsColumn ||
               column == h_.guidColumn;
    }
    // Whether the column's text is kept, and how much of it.
    qsizetype keepChars(int column) const {
        if (isSpecial(column))
            return column == h_.tagsColumn ? kMaxFieldChars : 1000;
        // Depends on how many data fields the record has so far, so it must be asked anew after
        // each endField(). 0 means that the text is read past but not stored.
        return dataIndex_ < fieldLimit_ ? kMaxFieldChars : 0;
    }
    int column() const { return column_; }

    void endField(QString& text) {
        if (column_ == h_.typeColumn)
            type_ = text.trimmed();
        else if (column_ == h_.deckColumn)
            deck_ = text.trimmed();
        else if (column_ == h_.tagsColumn)
            tags_ = text;
        else if (column_ == h_.guidColumn)
            guid_ = text.trimmed();
        else {
            // column_ counts all columns, dataIndex_ only those that become fields; special
            // columns must not use up the limit.
            if (dataIndex_ < fieldLimit_)
                fields_ << text;
            else
                ++dropped_;
            ++dataIndex_;
        }
        ++column_;
        text.clear();
    }

    void endRecord(bool blank) {
        if (!blank) {
            if (out_.Notes.size() >= kMaxNotes)
                ++out_.DroppedNotes;
            else
                addNote();
        }
        // Cleared for blank and dropped records too, since endField() has already stored their
        // texts and they would leak into the next note.
        fields_.clear();
        type_.clear();
        deck_.clear();
        tags_.clear();
        guid_.clear();
        column_ = dataIndex_ = 0;
        dropped_ = 0;
    }

    // To be called once, after the last record, when the widths are final. Unnamed fields are
    // called "1", "2" and so on up to the widest note of the type; shorter notes are then filled
    // with empty texts, so that every note has as many fields as its type.
    void finish() {
        for (qsizetype t = 0; t < out_.Types.size(); ++t) {
            QStringList& names = out_.Types[t].Fields;
            if (named_)
                names = fieldNames_;
            else
                for (int i = 0; i < widths_.at(t); ++i)
                    names << QString::number(i + 1);
        }
        for (TNote& n : out_.Notes) {
            const qsizetype width = out_.Types.at(n.TypeId - 1).Fields.size();
            while (n.Fields.size() < width)
                n.Fields << QString();
        }
    }

private:
    // References: the headers and the collection must outlive the reader.
    const Headers& h_;
    TCollection& out_;
    QStringList fieldNames_;
    bool named_ = false;
    int fieldLimit_ = 0;
    QHash<QString, qint64> types_, decks_;
    // Runs parallel to out_.Types, so the type with Id 3 has its width at index 2.
    QList<int> widths_; // the most fields of a note of each type

    QStringList fields_;
    QString type_, deck_, tags_, guid_;
    int column_ = 0, dataIndex_ = 0;
    qint64 dropped_ = 0;

    void addNote() {
        // A type in the record's own column goes before the header's, and the fixed name serves
        // when neither is given. The deck below follows the same order but may stay without a
        // name.
        QString typeName = type_.isEmpty() ? h_.typeName : type_;
        if (typeName.isEmpty())
            typeName = QStringLiteral("Текст");
        auto type = types_.constFind(typeName);
        if (type == types_.cend()) {
            TNoteType t;
            // Ids are made up as place in the list plus one. finish() and widths_ rely on it to
            // find a type by its id, and for decks it leaves 0 free to mean none.
            t.Id = out_.Types.size() + 1;
            t.Name = typeName;
            out_.Types << t;
            widths_ << 0;
            type = types_.insert(typeName, t.Id);
        }
        const QString deckName = deck_.isEmpty() ? h_.deckName : deck_;
        qint64 deckId = 0;
        if (!deckName.isEmpty()) {
            auto deck = decks_.constFind(deckName);
            if (deck == decks_.cend()) {
                out_.Decks << TDeck{out_.Decks.size() + 1, deckName};
                deck = decks_.insert(deckName, out_.Decks.size());
            }
            deckId = *deck;
        }
        TNote n;
        n.Id = out_.Notes.size() + 1;
        n.Guid = guid_;
        n.TypeId = *type;
        n.DeckId = deckId;
        n.Tags = (tags_ + QLatin1Char(' ') + h_.tags).simplified();
        // TNote holds HTML, so texts of a plain export are escaped to match: "a < b" becomes "a
        // &lt; b", and PlainText later gives back the same characters. Escaping goes first, or it
        // would spoil the "<br>" put in for newlines.
        if (!h_.html)
            for (QString& f : fields_)
                f = f.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
        n.Fields = fields_;
        out_.DroppedFields += dropped_;
        int& width = widths_[*type - 1];
        width = qMax(width, int(n.Fields.size()));
        out_.Notes << n;
    }
};

} // namespace

Result ReadTextExport(const QString& path, QFile& file, TCollection& out, QString& why,
                      const Progress& progress) {
    out.Source = TSource::Text;
    TextSource src(file);
    // Gives true and fills the message when the reading ended badly. The order matters: a file
    // with zero bytes may fail as UTF-8 too, and is then reported as no text export at all.
    auto badBytes = [&] {
        if (src.failed())
            why = QStringLiteral("Файл «%1» не читается: %2.").arg(Shown(path), file.errorString());
        else if (src.binary())
            why = QStringLiteral("Файл «%1» — не пакет Anki (.apkg, .colpkg) и не текстовый "
                                 "экспорт Anki.")
                      .arg(Shown(path));
        else if (src.badText())
            why = QStringLiteral("Файл «%1» — не текст в кодировке UTF-8 (строка %2): текстовый "
                                 "экспорт Anki сохраняется в UTF-8.")
                      .arg(Shown(path))
                      .arg(src.line());
        else
            return false;
        return true;
    };

    // The header lines: "#key:value" at the top.
    Headers h;
    QChar c;
    // Only the unbroken run of '#' lines at the top counts as headers; a later line that starts
    // with '#' is a record.
    while (src.peek(c) && c == u'#') {
        QString line;
        while (src.next(c) && c != u'\n')
            if (line.size() < kMaxHeaderChars)
                line += c;
        takeHeader(line, h);
    }
    // Asked after the headers are taken, so the sampled lines are data and not "#key:value" lines.
    if (h.separator.isNull())
        h.separator = guessSeparator(src.peekLines(kGuessLines, kGuessChars));
    if (badBytes())
        return Result::Failed;

    TextExportReader reader(h, out);
    // QuoteInQuoted means a quote was just met inside a quoted field, and the next character tells
    // whether it was doubled or closed the field. The input "a ""b""" with its outer quotes thus
    // gives a "b".
    enum class State { FieldStart, Plain, Quoted, QuoteInQuoted } state = State::FieldStart;
    QString field;
    qsizetype keep = reader.keepChars(0), quotedChars = 0;
    qint64 quoteLine = 0, records = 0;
    bool recordBlank = true; // nothing but one empty field so far
    auto endField = [&] {
        reader.endField(field);
        keep = reader.keepChars(reader.column());
        state = State::FieldStart;
    };
    auto endRecord = [&] {
        // Worked out before endField(), which empties the field and moves the column on. A line
        // with just "" is not blank, because an opening quote has cleared recordBlank.
        const bool blank = recordBlank && reader.column() == 0 && field.trimmed().isEmpty();
        endField();
        reader.endRecord(blank);
        keep = reader.keepChars(0);
        recordBlank = true;
        ++records;
        // Progress is told once per 1000 records, blank ones included. For a text export both
        // numbers are bytes of the file, and pos() runs ahead of the records by what is still
        // buffered.
        return records % 1000 != 0 || !progress || progress(file.pos(), file.size());
    };
    auto append = [&](QChar ch) {
        if (field.size() < keep)
            field += ch;
    };
    const QChar sep = h.separator;
    while (src.next(c)) {
        switch (state) {
        case State::FieldStart:
            // A quote opens a quoted field at its very start only; later on, as in 5" pipe, it is
            // plain text. When the quote is itself the separator there is no quoting.
            if (c == u'"' && sep != u'"') {
                state = State::Quoted;
                quoteLine = src.line();
                quotedChars = 0;
                recordBlank = false;
                continue;
            }
            // The first character is handled as plain text at once, so a separator or a line end
            // here closes an empty field.
            state = State::Plain;
            [[fallthrough]];
        case State::Plain:
            if (c == sep) {
                recordBlank = false;
                endField();
            } else if (c == u'\n') {
                if (!endRecord())
                    return Result::Stopped;
            } else {
                recordBlank = recordBlank && c.isSpace();
                append(c);
            }
            break;
        case State::Quoted:
            if (c == u'"') {
                state = State::QuoteInQuoted;
                break;
            }
            // A quote never closed swallows the rest of the file: past a field's cap
            // it is taken as that, not as a field.
            if (++quotedChars > kMaxFieldChars) {
                why = QStringLiteral("В файле «%1» не закрыта кавычка, открытая в строке %2.")
                          .arg(Shown(path))
                          .arg(quoteLine);
                return Result::Failed;
            }
            // Separators and newlines land here too and are part of the text while the quote is
            // open.
            append(c);
            break;
        case State::QuoteInQuoted:
            if (c == u'"') {
                append(c);
                state = State::Quoted;
            } else if (c == sep) {
                endField();
            } else if (c == u'\n') {
                if (!endRecord())
                    return Result::Stopped;
            } else {
                // Text after a closing quote is joined on as plain: "a"b gives ab.
                append(c);
                state = State::Plain;
            }
            break;
        }
    }
    // The loop ends in the same way at the end of the file and at bad bytes, so this is asked
    // before the state is judged: a cut-off read could look like an open quote.
    if (badBytes())
        return Result::Failed;
    if (state == State::Quoted) {
        why = QStringLiteral("В файле «%1» не закрыта кавычка, открытая в строке %2.")
                  .arg(Shown(path))
                  .arg(quoteLine);
        return Result::Failed;
    }
    // The last line may lack its line end. FieldStart in column 0 means nothing is pending, while
    // after "a;" the column is 1 and the record still gets its empty second field.
    if (state != State::FieldStart || reader.column() > 0)
        endRecord();
    reader.finish();
    // A file of headers and blank lines alone ends here, as blank records make no notes.
    if (out.Notes.isEmpty() && out.DroppedNotes == 0) {
        why = QStringLiteral("В файле «%1» нет записей.").arg(Shown(path));
        return Result::Failed;
    }
    if (progress && !progress(file.size(), file.size()))
        return Result::Stopped;
    return Result::Ok;
}

} // namespace detail

} // namespace anki
