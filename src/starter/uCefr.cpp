/*
 * Reads CSV word lists into a table of rows keyed by lower-case spelling and answers which level a
 * word has, if asked as one part of speech. Load checks a whole file into a table of its own
 * before merging it into rows_, so lists can be loaded one after another and a refused one leaves
 * the earlier rows as they were. Lookups pass through Rows, which narrows by letter case, and then
 * Level, which narrows by part of speech and takes the lowest level left.
 */
#include "uCefr.h"

#include <QFile>

#include <algorithm>

namespace {

// One CSV record per line: fields split at commas, a field in double quotes may hold
// commas and doubled quotes. False for a quote left open.
bool SplitRecord(const QString& line, QStringList& fields) {
    // Load hands in the same list for the header and for each row, so the last record's fields
    // must go first.
    fields.clear();
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes a comma is plain text and a doubled quote gives one quote: "a ""b"",
            // c" in quotes reads as a "b", c.
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                field += line[++i];
            else
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here; a line ending in a comma thus gets an
    // empty last field.
    fields << field;
    return !quoted;
}

// Blanks and letter case do not matter; text that names no level gives None, which Load reports as
// an error.
TCefrLevel LevelOf(const QString& text) {
    static const QHash<QString, TCefrLevel> levels = {
        {QStringLiteral("A1"), TCefrLevel::A1}, {QStringLiteral("A2"), TCefrLevel::A2},
        {QStringLiteral("B1"), TCefrLevel::B1}, {QStringLiteral("B2"), TCefrLevel::B2},
        {QStringLiteral("C1"), TCefrLevel::C1}, {QStringLiteral("C2"), TCefrLevel::C2},
    };
    return levels.value(text.trimmed().toUpper(), TCefrLevel::None);
}

} // namespace

// Load keeps a row whose name gives None here: Level can still return its level, but never as a
// match for a part of speech.
TPartOfSpeech TCefrLevels::PartOfSpeechOf(const QString& name) {
    static const QHash<QString, TPartOfSpeech> names = {
        {QStringLiteral("noun"), TPartOfSpeech::Noun},
        {QStringLiteral("verb"), TPartOfSpeech::Verb},
        {QStringLiteral("vern"), TPartOfSpeech::Verb}, // a slip in the C1/C2 list
        {QStringLiteral("be-verb"), TPartOfSpeech::Verb},
        {QStringLiteral("do-verb"), TPartOfSpeech::Verb},
        {QStringLiteral("have-verb"), TPartOfSpeech::Verb},
        {QStringLiteral("modal auxiliary"), TPartOfSpeech::Verb},
        {QStringLiteral("adjective"), TPartOfSpeech::Adjective},
        {QStringLiteral("adverb"), TPartOfSpeech::Adverb},
        {QStringLiteral("number"), TPartOfSpeech::Numeral},
        {QStringLiteral("pronoun"), TPartOfSpeech::Pronoun},
        // Mueller files "this", "some", "every" as pronouns.
        {QStringLiteral("determiner"), TPartOfSpeech::Pronoun},
        {QStringLiteral("preposition"), TPartOfSpeech::Preposition},
        {QStringLiteral("conjunction"), TPartOfSpeech::Other},
        {QStringLiteral("interjection"), TPartOfSpeech::Other},
        {QStringLiteral("infinitive-to"), TPartOfSpeech::Other},
    };
    return names.value(name.trimmed().toLower(), TPartOfSpeech::None);
}

// error must not be null: each failure writes through it unchecked.
bool TCefrLevels::Load(const QString& path, QString* error) {
    QFile f(path);
    if (!f.exists()) {
        *error = QStringLiteral("CEFR list %1 not found").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open CEFR list %1: %2").arg(path, f.errorString());
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark left in place would become part of the first column's name, and the search
    // for that column would fail.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines are cut before quotes are looked at, so a quoted field cannot run over a line end. The
    // trimmed() calls below drop the carriage return of a CRLF file.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto fail = [&](int line, const QString& what) {
        *error = QStringLiteral("CEFR list %1, line %2: %3").arg(path).arg(line).arg(what);
        return false;
    };

    QStringList fields;
    if (!SplitRecord(lines.value(0).trimmed(), fields))
        return fail(1, QStringLiteral("a quote is left open"));
    for (QString& name : fields)
        name = name.trimmed().toLower();
    const qsizetype wordAt = fields.indexOf(QStringLiteral("headword"));
    const qsizetype posAt = fields.indexOf(QStringLiteral("pos"));
    const qsizetype levelAt = fields.indexOf(QStringLiteral("cefr"));
    if (wordAt < 0 || posAt < 0 || levelAt < 0)
        return fail(1, QStringLiteral("the header lacks the headword, pos and CEFR columns"));
    // A row must reach only the rightmost of the three columns: with indexes 0, 1 and 3, four
    // fields are needed and further ones are ignored.
    const qsizetype needed = std::max({wordAt, posAt, levelAt}) + 1;

    // Rows wait here until the last line has passed, because a failure may come at any of them.
    QHash<QString, QList<TCefrRow>> read;
    int rows = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (!SplitRecord(line, fields))
            return fail(i + 1, QStringLiteral("a quote is left open"));
        if (fields.size() < needed)
            return fail(i + 1,
                        QStringLiteral("%1 columns, %2 wanted").arg(fields.size()).arg(needed));
        const QString headword = fields[wordAt].simplified();
        const TCefrLevel level = LevelOf(fields[levelAt]);
        if (headword.isEmpty())
            return fail(i + 1, QStringLiteral("no headword"));
        if (level == TCefrLevel::None)
            return fail(i + 1,
                        QStringLiteral("level \"%1\" is none of A1..C2").arg(fields[levelAt]));
        const TPartOfSpeech pos = PartOfSpeechOf(fields[posAt]);
        const QString posName = fields[posAt].trimmed().toLower();
        // The hyphen matters: "be-verb" and "have-verb" end in "-verb", a plain "verb" does not.
        const bool auxiliary =
            posName == QLatin1String("modal auxiliary") || posName.endsWith(QLatin1String("-verb"));
        // "a.m./A.M./am/AM": each variant is a spelling of its own.
        for (const QString& variant : headword.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            // The key is lower-case and the row keeps the real spelling, so "a.m./A.M./am/AM" puts
            // two rows under "a.m." and two under "am".
            const QString spelling = variant.trimmed();
            if (!spelling.isEmpty())
                read[spelling.toLower()].append({spelling, pos, level, auxiliary});
        }
        ++rows;
    }
    if (rows == 0)
        return fail(int(lines.size()), QStringLiteral("no rows"));
    // Appends to what an earlier list filed under the same spelling instead of replacing it.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        rows_[it.key()] += it.value();
    return true;
}

// The key finds the spellings of any case, then an exact comparison picks among them: "MAY" equals
// neither "May" nor "may" and so gets the rows of both.
QList<TCefrRow> TCefrLevels::Rows(const QString& word) const {
    const QList<TCefrRow> all = rows_.value(word.trimmed().toLower());
    QList<TCefrRow> own;
    for (const TCefrRow& r : all)
        if (r.spelling == word.trimmed())
            own << r;
    return own.isEmpty() ? all : own;
}

// None in lowest means that no row has been taken yet. The comparison needs TCefrLevel to rise
// from A1 to C2.
TCefrLevel LowestLevel(const QList<TCefrRow>& rows) {
    TCefrLevel lowest = TCefrLevel::None;
    for (const TCefrRow& r : rows)
        if (lowest == TCefrLevel::None || r.level < lowest)
            lowest = r.level;
    return lowest;
}

// With a noun row at A2 and a verb row at B1, asking for the verb gives B1, and asking for an
// adjective, which has no row, gives A2.
TCefrLevel TCefrLevels::Level(const QString& word, TPartOfSpeech pos) const {
    const QList<TCefrRow> rows = Rows(word);
    QList<TCefrRow> matching;
    if (pos != TPartOfSpeech::None)
        for (const TCefrRow& r : rows)
            if (r.pos == pos)
                matching << r;
    return LowestLevel(matching.isEmpty() ? rows : matching);
}
