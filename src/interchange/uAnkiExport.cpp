#include "uAnkiExport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cmath>

namespace anki {
namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// ---------------------------------------------------------------- ids

// Ids are Anki's: ms times. Kept between 2001-09 and 2019-01, so the "added" dates Anki
// shows from them lie in the past; even, so a note's cards take the next id or two.
constexpr qint64 kIdBase = 1000000000000LL;
constexpr qint64 kIdSpan = qint64(1) << 39;
constexpr qint64 kDefaultDeckId = 1;

// The alphabet of Anki's guids: base 91 of a 64-bit number.
constexpr char kGuidAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                 "0123456789!#$%&()*+,-./:;<=>?@[]^_`{|}~";
static_assert(sizeof(kGuidAlphabet) - 1 == 91);

QByteArray sha1(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

quint64 bigEndian64(const QByteArray& digest, int at) {
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | quint8(digest[at + i]);
    return v;
}

qint64 idOfHash(quint64 hash) {
    return kIdBase + (qint64(hash % quint64(kIdSpan)) & ~qint64(1));
}

QString base91(quint64 n) {
    QString out;
    do {
        out.prepend(QLatin1Char(kGuidAlphabet[n % 91]));
        n /= 91;
    } while (n);
    return out;
}

QString guidOfKey(const QByteArray& key) {
    return base91(bigEndian64(sha1(key), 0));
}

// Levels trimmed, empty ones dropped; nothing left is the program's own deck.
QString normalDeckName(const QString& name) {
    QStringList levels;
    for (const QString& level : name.split(QStringLiteral("::")))
        if (!level.trimmed().isEmpty())
            levels << level.simplified();
    return levels.isEmpty() ? QStringLiteral("Lexaro") : levels.join(QStringLiteral("::"));
}

// ---------------------------------------------------------------- field texts

// Plain text as a field's HTML: the characters HTML gives meaning escaped, line breaks
// as <br>; Anki's field separator and NUL, which SQLite's text would cut, dropped.
QString fieldHtml(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("<br>");
            break;
        case '\n':
            out += QLatin1String("<br>");
            break;
        case 0x1f:
            out += QLatin1Char(' ');
            break;
        case 0:
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Anki's stripHTMLMedia on the HTML fieldHtml makes: the tags (only <br>) removed, the
// entities decoded. [sound:…] is text to it and stays.
QString strippedHtml(const QString& html) {
    QString out;
    out.reserve(html.size());
    for (int i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            const int end = html.indexOf(QLatin1Char('>'), i);
            if (end >= 0) {
                i = end;
                continue;
            }
        } else if (c == QLatin1Char('&')) {
            static const std::pair<QLatin1String, QChar> entities[] = {
                {QLatin1String("&amp;"), QLatin1Char('&')},
                {QLatin1String("&lt;"), QLatin1Char('<')},
                {QLatin1String("&gt;"), QLatin1Char('>')},
                {QLatin1String("&quot;"), QLatin1Char('"')}};
            bool decoded = false;
            for (const auto& [entity, ch] : entities)
                if (QStringView(html).mid(i).startsWith(entity)) {
                    out += ch;
                    i += entity.size() - 1;
                    decoded = true;
                    break;
                }
            if (decoded)
                continue;
        }
        out += c;
    }
    return out;
}

// Anki's first-field checksum: the first 8 hex digits of the SHA-1 of the stripped text.
qint64 fieldChecksum(const QString& stripped) {
    const QByteArray d = sha1(stripped.toUtf8());
    return (qint64(quint8(d[0])) << 24) | (quint8(d[1]) << 16) | (quint8(d[2]) << 8) | quint8(d[3]);
}

// ---------------------------------------------------------------- media

struct TMedia {
    QString Path, Name;
};

// Sounds that are compressed already are stored as they are; deflating them gains
// nothing and costs time.
bool storedAsIs(const QString& name) {
    static const QStringList kinds = {QStringLiteral("mp3"),  QStringLiteral("ogg"),
                                      QStringLiteral("opus"), QStringLiteral("m4a"),
                                      QStringLiteral("aac"),  QStringLiteral("flac"),
                                      QStringLiteral("webm")};
    return kinds.contains(QFileInfo(name).suffix());
}

// The file names in Anki's media folder, which every deck shares and which may be a
// folder of Windows or macOS: ASCII letters, digits and '-' in lower case, the word in
// them, the program's prefix, the original extension.
class TMediaNames {
public:
    QString Next(const QString& word, const QString& path) {
        QString base;
        for (const QChar c : word.toLower()) {
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                base += c;
            else if (!base.isEmpty() && !base.endsWith(QLatin1Char('-')))
                base += QLatin1Char('-');
            if (base.size() >= 40)
                break;
        }
        while (base.endsWith(QLatin1Char('-')))
            base.chop(1);
        if (base.isEmpty())
            base = QString::fromLatin1(sha1(word.toUtf8()).toHex().left(8));
        base.prepend(QLatin1String("lexaro-"));

        QString ext = QFileInfo(path).suffix().toLower();
        const bool plain = ext.size() <= 8 && std::all_of(ext.begin(), ext.end(), [](QChar c) {
                               return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                      (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
                           });
        ext = plain && !ext.isEmpty() ? QLatin1Char('.') + ext : QString();

        QString name = base + ext;
        for (int n = 2; used_.contains(name); ++n)
            name = base + QLatin1Char('-') + QString::number(n) + ext;
        used_.insert(name);
        return name;
    }

private:
    QSet<QString> used_;
};

// ---------------------------------------------------------------- the collection's JSON

QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject deckJson(qint64 id, const QString& name, qint64 modSecs, int usn) {
    const QJsonArray zeroes{0, 0};
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"mod", modSecs},
                       {"usn", usn},
                       {"desc", ""},
                       {"dyn", 0},
                       {"conf", 1},
                       {"collapsed", false},
                       {"browserCollapsed", false},
                       {"newToday", zeroes},
                       {"revToday", zeroes},
                       {"lrnToday", zeroes},
                       {"timeToday", zeroes},
                       {"extendNew", 10},
                       {"extendRev", 50}};
}

// The learner's deck, its parents and Anki's Default deck, which every collection has.
QJsonObject decksJson(const QString& deckName, qint64 modSecs) {
    QJsonObject decks;
    decks.insert(QString::number(kDefaultDeckId),
                 deckJson(kDefaultDeckId, QStringLiteral("Default"), modSecs, 0));
    const QStringList levels = deckName.split(QStringLiteral("::"));
    for (int i = 1; i <= levels.size(); ++i) {
        const QString name = levels.mid(0, i).join(QStringLiteral("::"));
        const qint64 id = DeckIdOf(name);
        if (id != kDefaultDeckId)
            decks.insert(QString::number(id), deckJson(id, name, modSecs, -1));
    }
    return decks;
}

QJsonObject dconfJson() {
    const QJsonObject newCards{{"delays", QJsonArray{1, 10}},
                               {"ints", QJsonArray{1, 4, 7}},
                               {"initialFactor", 2500},
                               {"separate", true},
                               {"order", 1},
                               {"perDay", 20},
                               {"bury", false}};
    const QJsonObject lapse{{"delays", QJsonArray{10}},
                            {"mult", 0},
                            {"minInt", 1},
                            {"leechFails", 8},
                            {"leechAction", 1}};
    const QJsonObject rev{{"perDay", 200}, {"ease4", 1.3},    {"fuzz", 0.05},  {"minSpace", 1},
                          {"ivlFct", 1},   {"maxIvl", 36500}, {"bury", false}, {"hardFactor", 1.2}};
    const QJsonObject conf{{"id", 1},         {"name", "Default"}, {"mod", 0},
                           {"usn", 0},        {"dyn", false},      {"maxTaken", 60},
                           {"timer", 0},      {"autoplay", true},  {"replayq", true},
                           {"new", newCards}, {"lapse", lapse},    {"rev", rev}};
    return QJsonObject{{"1", conf}};
}

QJsonObject confJson(qint64 deckId, int notes) {
    return QJsonObject{{"activeDecks", QJsonArray{deckId}},
                       {"curDeck", deckId},
                       {"curModel", kNoteTypeId},
                       {"nextPos", notes + 1},
                       {"newSpread", 0},
                       {"collapseTime", 1200},
                       {"timeLim", 0},
                       {"estTimes", true},
                       {"dueCounts", true},
                       {"sortType", "noteFld"},
                       {"sortBackwards", false},
                       {"addToCur", true},
                       {"dayLearnFirst", false},
                       {"schedVer", 2},
                       {"rollover", 4}};
}

// The back of both cards shows what the front did not, each part only when it is there.
const char kCss[] = ".card {\n font-family: arial;\n font-size: 24px;\n text-align: center;\n"
                    " color: black;\n background-color: white;\n}\n"
                    ".transcription {\n color: #555;\n font-size: 80%;\n}\n"
                    ".forms, .note {\n margin-top: 0.5em;\n font-size: 80%;\n color: #444;\n}\n";
const char kTranscription[] =
    "{{#Transcription}}<div class=\"transcription\">{{Transcription}}</div>{{/Transcription}}";
const char kFormsAndNote[] = "{{#Forms}}<div class=\"forms\">{{Forms}}</div>{{/Forms}}"
                             "{{#Note}}<div class=\"note\">{{Note}}</div>{{/Note}}";

QJsonObject templateJson(int ord, const QString& name, const QString& front, const QString& back) {
    return QJsonObject{{"name", name},
                       {"ord", ord},
                       {"qfmt", front},
                       {"afmt", QStringLiteral("{{FrontSide}}\n\n<hr id=answer>\n\n") + back},
                       {"did", QJsonValue::Null},
                       {"bqfmt", ""},
                       {"bafmt", ""},
                       {"bfont", ""},
                       {"bsize", 0}};
}

QJsonObject modelsJson(qint64 deckId, qint64 modSecs, bool reverse) {
    QJsonArray fields;
    const QStringList names = ExportFieldNames();
    for (int i = 0; i < names.size(); ++i)
        fields.append(QJsonObject{{"name", names[i]},
                                  {"ord", i},
                                  {"sticky", false},
                                  {"rtl", false},
                                  {"font", "Arial"},
                                  {"size", 20},
                                  {"media", QJsonArray()}});
    const QString transcription = QLatin1String(kTranscription);
    const QString formsAndNote = QLatin1String(kFormsAndNote);
    QJsonArray templates{templateJson(0, QStringLiteral("Узнавание"),
                                      QStringLiteral("{{Word}}") + transcription,
                                      QStringLiteral("{{Translation}}") + formsAndNote)};
    // Anki makes a card of a template when its front is not empty: the recognition card
    // when the word or the transcription is there, the reverse one when the translation is.
    // Appended, not braced: a single QJsonArray in braces is a copy under some compilers.
    QJsonArray req;
    req.append(QJsonArray{0, "any", QJsonArray{0, 1}});
    if (reverse) {
        templates.append(templateJson(1, QStringLiteral("Вспоминание"),
                                      QStringLiteral("{{Translation}}"),
                                      QStringLiteral("{{Word}}") + transcription + formsAndNote));
        req.append(QJsonArray{1, "all", QJsonArray{2}});
    }
    const QJsonObject model{
        {"id", kNoteTypeId},
        {"name", QLatin1String(kNoteTypeName)},
        {"type", 0},
        {"mod", modSecs},
        {"usn", -1},
        {"sortf", 0},
        {"did", deckId},
        {"tmpls", templates},
        {"flds", fields},
        {"css", QLatin1String(kCss)},
        {"latexPre", "\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n"
                     "\\usepackage[utf8]{inputenc}\n\\usepackage{amssymb,amsmath}\n"
                     "\\pagestyle{empty}\n\\setlength{\\parindent}{0in}\n\\begin{document}\n"},
        {"latexPost", "\\end{document}"},
        {"latexsvg", false},
        {"req", req},
        {"tags", QJsonArray()},
        {"vers", QJsonArray()}};
    return QJsonObject{{QString::number(kNoteTypeId), model}};
}

// ---------------------------------------------------------------- the collection's tables

// Schema 11 as Anki 2.1 lays it out, with its indexes (made after the rows, which is
// quicker than keeping them up row by row).
const char kSchema[] = R"(
create table col (
    id integer primary key, crt integer not null, mod integer not null,
    scm integer not null, ver integer not null, dty integer not null,
    usn integer not null, ls integer not null, conf text not null,
    models text not null, decks text not null, dconf text not null, tags text not null);
create table notes (
    id integer primary key, guid text not null, mid integer not null,
    mod integer not null, usn integer not null, tags text not null,
    flds text not null, sfld integer not null, csum integer not null,
    flags integer not null, data text not null);
create table cards (
    id integer primary key, nid integer not null, did integer not null,
    ord integer not null, mod integer not null, usn integer not null,
    type integer not null, queue integer not null, due integer not null,
    ivl integer not null, factor integer not null, reps integer not null,
    lapses integer not null, left integer not null, odue integer not null,
    odid integer not null, flags integer not null, data text not null);
create table revlog (
    id integer primary key, cid integer not null, usn integer not null,
    ease integer not null, ivl integer not null, lastIvl integer not null,
    factor integer not null, time integer not null, type integer not null);
create table graves (usn integer not null, oid integer not null, type integer not null);
)";
const char kIndexes[] = R"(
create index ix_notes_usn on notes (usn);
create index ix_cards_usn on cards (usn);
create index ix_revlog_usn on revlog (usn);
create index ix_cards_nid on cards (nid);
create index ix_cards_sched on cards (did, queue, due);
create index ix_revlog_cid on revlog (cid);
create index ix_notes_csum on notes (csum);
)";

class TDb {
public:
    ~TDb() {
        for (sqlite3_stmt* s : statements_)
            sqlite3_finalize(s);
        if (db_)
            sqlite3_close(db_);
    }
    bool Open(const QString& path) {
        return sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    }
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == 0; }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
            return nullptr;
        statements_.push_back(s);
        return s;
    }
    QString Error() const {
        return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
    }
    // Closes the file, the statements first; false when SQLite could not finish it.
    bool Close() {
        for (sqlite3_stmt* s : statements_)
            sqlite3_finalize(s);
        statements_.clear();
        const bool ok = sqlite3_close(db_) == SQLITE_OK;
        db_ = nullptr;
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// Binds the values in order and runs the statement once.
class TRow {
public:
    explicit TRow(sqlite3_stmt* s) : s_(s) {}
    TRow& operator<<(qint64 v) {
        sqlite3_bind_int64(s_, ++at_, v);
        return *this;
    }
    TRow& operator<<(int v) { return *this << qint64(v); }
    TRow& operator<<(const QString& v) {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(s_, ++at_, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool Run() {
        const bool ok = sqlite3_step(s_) == SQLITE_DONE;
        sqlite3_reset(s_);
        return ok;
    }

private:
    sqlite3_stmt* s_;
    int at_ = 0;
};

// Anki's day: it starts at 4 in the morning, local time.
constexpr int kRolloverHour = 4;

QDate ankiDay(qint64 ms, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(ms, zone).addSecs(-kRolloverHour * 3600).date();
}

struct TCardRow {
    int Type = 0, Queue = 0;
    qint64 Due = 0;
    int Ivl = 0, Factor = 0, Reps = 0, Lapses = 0, Left = 0;
    QString Data;
};

// The word's schedule as Anki's card: new cards due at their note's position, learning
// ones at a time (epoch seconds), review ones on a day counted from the collection's.
TCardRow cardRow(const std::optional<TExportCard>& card, int position, const QDate& crtDay,
                 const QTimeZone& zone) {
    TCardRow r;
    if (!card || card->State < 1 || card->State > 3) {
        r.Due = position;
        return r;
    }
    const TExportCard& c = *card;
    r.Reps = std::max(0, c.Reps);
    r.Lapses = std::max(0, c.Lapses);
    switch (c.State) {
    case 1:
        r.Type = 1;
        r.Queue = 1;
        r.Due = c.Due / 1000;
        r.Left = 1001; // one step to go, all of it today
        break;
    case 2:
        r.Type = 2;
        r.Queue = 2;
        r.Due = crtDay.daysTo(ankiDay(c.Due, zone));
        r.Ivl = std::max(1, c.IntervalDays);
        r.Factor = 2500;
        break;
    case 3:
        r.Type = 3;
        r.Queue = 1;
        r.Due = c.Due / 1000;
        r.Ivl = std::max(1, c.IntervalDays);
        r.Factor = 2500;
        r.Left = 1001;
        break;
    }
    // Anki keeps the FSRS memory state in the card's data; a collection on FSRS goes on
    // from it, one on the older scheduler ignores it.
    if (c.Stability > 0 && c.Difficulty > 0)
        r.Data = json(QJsonObject{{"s", std::round(c.Stability * 1000) / 1000},
                                  {"d", std::round(c.Difficulty * 1000) / 1000}});
    return r;
}

// The revlog's type: 0 learning, 1 review, 2 relearning.
int revlogType(int stateBefore) {
    switch (stateBefore) {
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

constexpr int kProgressNotes = 500;
constexpr int kMaxAnswerMs = 60000; // Anki's cap on an answer's time

struct TWriteState {
    const std::function<bool(qint64, qint64)>* Progress = nullptr;
    qint64 Notes = 0, Media = 0;
    qint64 Done = -1;
    bool Stopped = false;

    bool Tell(qint64 done) {
        if (Stopped)
            return false;
        if (done == Done || !*Progress)
            return true;
        Done = done;
        Stopped = !(*Progress)(done, Notes + Media);
        return !Stopped;
    }
};

// Writes collection.anki2; false with the reason (empty when stopped).
bool writeCollection(const QString& file, const TExportOptions& options,
                     const QList<TExportNote>& notes, const QList<QStringList>& soundNames,
                     TWriteState& state, QString& why) {
    const qint64 now = options.Now > 0 ? options.Now : QDateTime::currentMSecsSinceEpoch();
    // The system's zone as an object: asked each time, the C library reads the zone's
    // file again for every card.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate crtDay = ankiDay(now, zone);
    const qint64 crt = QDateTime(crtDay, QTime(kRolloverHour, 0), zone).toSecsSinceEpoch();
    const qint64 nowSecs = now / 1000;
    const QString deckName = normalDeckName(options.DeckName);
    const qint64 deckId = DeckIdOf(deckName);

    TDb db;
    const auto failed = [&] {
        why = QStringLiteral("Не удалось собрать базу пакета Anki: %1.").arg(db.Error());
        return false;
    };
    if (!db.Open(file))
        return failed();
    // A throwaway file: no journal, no syncing, and room to keep the pages of a large
    // export in memory, since the rows go in by their ids' order, which is no order.
    if (!db.Exec("pragma page_size = 4096; pragma journal_mode = off; pragma synchronous = off;"
                 "pragma locking_mode = exclusive; pragma cache_size = -131072; begin;") ||
        !db.Exec(kSchema))
        return failed();

    sqlite3_stmt* colRow = db.Prepare("insert into col values (1,?,?,?,11,0,0,0,?,?,?,?,'{}')");
    sqlite3_stmt* noteRow = db.Prepare("insert into notes values (?,?,?,?,-1,'',?,?,?,0,'')");
    sqlite3_stmt* cardRowStmt =
        db.Prepare("insert into cards values (?,?,?,?,?,-1,?,?,?,?,?,?,?,?,0,0,0,?)");
    sqlite3_stmt* revlogRow = db.Prepare("insert into revlog values (?,?,-1,?,?,?,?,?,?)");
    if (!colRow || !noteRow || !cardRowStmt || !revlogRow)
        return failed();
    if (!(TRow(colRow) << crt << now << now << json(confJson(deckId, int(notes.size())))
                       << json(modelsJson(deckId, nowSecs, options.Reverse))
                       << json(decksJson(deckName, nowSecs)) << json(dconfJson()))
             .Run())
        return failed();

    // The ids first, in the notes' order: a word met twice in one export (or two words of
    // one hash) still gets ids and a guid of its own, else Anki would take the second
    // for the first.
    struct TKey {
        qint64 Id;
        int Index;
    };
    std::vector<TKey> keys;
    keys.reserve(notes.size());
    QStringList guids;
    {
        QSet<qint64> ids;
        QSet<QString> taken;
        ids.reserve(notes.size());
        taken.reserve(notes.size());
        for (int i = 0; i < notes.size(); ++i) {
            const QString& word = notes[i].Word;
            qint64 id = NoteIdOf(word);
            while (ids.contains(id))
                id += 2;
            ids.insert(id);
            keys.push_back({id, i});
            QString guid = GuidOf(word);
            for (int k = 1; taken.contains(guid); ++k)
                guid = guidOfKey(word.toUtf8() + '\x1f' + QByteArray::number(k));
            taken.insert(guid);
            guids << guid;
        }
    }
    // The rows then go in by id: SQLite appends them to its trees instead of splitting
    // pages all over.
    std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) { return a.Id < b.Id; });

    struct TRevlog {
        qint64 Id, Cid;
        const TExportAnswer* Answer;
    };
    std::vector<TRevlog> revlog;
    QSet<qint64> revlogIds;
    for (size_t done = 0; done < keys.size(); ++done) {
        if (done % kProgressNotes == 0 && !state.Tell(qint64(done))) {
            why.clear();
            return false;
        }
        const qint64 nid = keys[done].Id;
        const int i = keys[done].Index;
        const TExportNote& n = notes[i];
        const QString word = fieldHtml(n.Word);
        QString wordField = word;
        for (const QString& name : soundNames[i])
            wordField += QStringLiteral("[sound:%1]").arg(name);
        const QStringList fields{wordField, fieldHtml(n.Transcription), fieldHtml(n.Translation),
                                 fieldHtml(n.Forms), fieldHtml(n.Note)};
        if (!(TRow(noteRow) << nid << guids[i] << kNoteTypeId << nowSecs << fields.join(QChar(0x1f))
                            << strippedHtml(word) << fieldChecksum(strippedHtml(wordField)))
                 .Run())
            return failed();

        const TCardRow c = cardRow(n.Card, i + 1, crtDay, zone);
        if (!(TRow(cardRowStmt) << nid << nid << deckId << 0 << nowSecs << c.Type << c.Queue
                                << c.Due << c.Ivl << c.Factor << c.Reps << c.Lapses << c.Left
                                << c.Data)
                 .Run())
            return failed();
        // A reverse card with an empty front is one Anki would call empty and delete.
        if (options.Reverse && !fields[2].trimmed().isEmpty() &&
            !(TRow(cardRowStmt) << nid + 1 << nid << deckId << 1 << nowSecs << 0 << 0
                                << qint64(i + 1) << 0 << 0 << 0 << 0 << 0 << QString())
                 .Run())
            return failed();

        for (const TExportAnswer& a : n.Answers) {
            if (a.Rating < 1 || a.Rating > 4)
                continue;
            qint64 id = a.At;
            while (revlogIds.contains(id))
                ++id;
            revlogIds.insert(id);
            revlog.push_back({id, nid, &a});
        }
    }
    std::sort(revlog.begin(), revlog.end(),
              [](const TRevlog& a, const TRevlog& b) { return a.Id < b.Id; });
    for (const TRevlog& r : revlog) {
        const TExportAnswer& a = *r.Answer;
        const int type = revlogType(a.StateBefore);
        if (!(TRow(revlogRow) << r.Id << r.Cid << a.Rating << a.IntervalDays << a.LastIntervalDays
                              << (type == 0 ? 0 : 2500) << std::clamp(a.DurationMs, 0, kMaxAnswerMs)
                              << type)
                 .Run())
            return failed();
    }
    if (!state.Tell(notes.size())) {
        why.clear();
        return false;
    }
    if (!db.Exec(kIndexes) || !db.Exec("commit;") || !db.Close())
        return failed();
    return true;
}

// ---------------------------------------------------------------- the zip

class TZip {
public:
    ~TZip() {
        if (zip_)
            zip_discard(zip_);
    }
    bool Open(const QString& path) {
        int code = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!zip_) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            error_ = QString::fromLocal8Bit(zip_error_strerror(&e));
            zip_error_fini(&e);
        }
        return zip_;
    }
    bool AddFile(const char* name, const QString& path, bool store) {
        zip_source_t* s = zip_source_file(zip_, QFile::encodeName(path).constData(), 0, -1);
        return s ? add(name, s, store) : failed();
    }
    // The bytes must live until Close().
    bool AddBytes(const char* name, const QByteArray& bytes) {
        zip_source_t* s = zip_source_buffer(zip_, bytes.constData(), bytes.size(), 0);
        return s ? add(name, s, false) : failed();
    }
    // Writes the archive: libzip writes a temporary file beside it and renames it onto
    // the path when whole, and removes it on a failure or a stop.
    bool Close(TWriteState& state) {
        zip_register_progress_callback_with_state(
            zip_, 0.001,
            [](zip_t*, double part, void* ud) {
                auto* st = static_cast<TWriteState*>(ud);
                // The collection and the media list come first, then a member a sound.
                const qint64 entries = st->Media + 2;
                const qint64 sounds =
                    std::clamp<qint64>(qint64(part * double(entries)) - 2, 0, st->Media);
                st->Tell(st->Notes + sounds);
            },
            nullptr, &state);
        zip_register_cancel_callback_with_state(
            zip_, [](zip_t*, void* ud) { return static_cast<TWriteState*>(ud)->Stopped ? 1 : 0; },
            nullptr, &state);
        if (zip_close(zip_) == 0) {
            zip_ = nullptr;
            return true;
        }
        return failed();
    }
    QString Error() const { return error_; }

private:
    bool failed() {
        error_ = QString::fromLocal8Bit(zip_strerror(zip_));
        return false;
    }
    bool add(const char* name, zip_source_t* s, bool store) {
        const zip_int64_t at = zip_file_add(zip_, name, s, ZIP_FL_ENC_UTF_8);
        if (at < 0) {
            zip_source_free(s);
            return failed();
        }
        // The fastest deflate: the collection of 50,000 words shrinks a few percent less
        // than at zlib's usual level, in half the time.
        zip_set_file_compression(zip_, zip_uint64_t(at), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : 1);
        return true;
    }

    zip_t* zip_ = nullptr;
    QString error_;
};

// The place the file goes: a file or nothing yet, in a folder that is there. The
// system's /dev/full and the like are no place for a package: libzip would put a file
// beside them and rename it over them.
bool placeUsable(const QString& path, QString& why) {
    if (path.isEmpty()) {
        why = QStringLiteral("Не указан файл, в который записать.");
        return false;
    }
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        why = QStringLiteral("«%1» — не обычный файл: записать туда нельзя.").arg(shown(path));
        return false;
    }
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) {
        why = QStringLiteral("Нет папки «%1»: файл «%2» не записан.")
                  .arg(shown(folder.filePath()), shown(target.fileName()));
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- public

QStringList ExportFieldNames() {
    return {QStringLiteral("Word"), QStringLiteral("Transcription"), QStringLiteral("Translation"),
            QStringLiteral("Forms"), QStringLiteral("Note")};
}

qint64 NoteIdOf(const QString& word) {
    return idOfHash(bigEndian64(sha1(word.toUtf8()), 8));
}

QString GuidOf(const QString& word) {
    return guidOfKey(word.toUtf8());
}

qint64 DeckIdOf(const QString& deckName) {
    const QString name = normalDeckName(deckName).toCaseFolded();
    if (name == QLatin1String("default"))
        return kDefaultDeckId;
    return idOfHash(bigEndian64(sha1("deck\x1f" + name.toUtf8()), 0));
}

bool WriteAnkiPackage(const QString& path, const TExportOptions& options,
                      const QList<TExportNote>& notes, QString* error,
                      const std::function<bool(qint64, qint64)>& progress) {
    QString why;
    const auto fail = [&] {
        if (error)
            *error = why;
        return false;
    };
    if (!placeUsable(path, why))
        return fail();

    // Each sound file once, whichever notes name it.
    QList<TMedia> media;
    QList<QStringList> soundNames(notes.size());
    QHash<QString, QString> nameOfPath;
    TMediaNames names;
    for (int i = 0; i < notes.size(); ++i)
        for (const QString& sound : notes[i].Sounds) {
            const QString key = QFileInfo(sound).absoluteFilePath();
            auto it = nameOfPath.constFind(key);
            if (it == nameOfPath.constEnd()) {
                const QFileInfo fi(sound);
                if (!fi.isFile() || !fi.isReadable()) {
                    why = QStringLiteral("Нет звукового файла «%1» (слово «%2»).")
                              .arg(shown(sound), notes[i].Word);
                    return fail();
                }
                it = nameOfPath.insert(key, names.Next(notes[i].Word, sound));
                media.append({sound, *it});
            }
            soundNames[i] << *it;
        }

    TWriteState state;
    state.Progress = &progress;
    state.Notes = notes.size();
    state.Media = media.size();

    QTemporaryDir temp;
    if (!temp.isValid()) {
        why = QStringLiteral("Не удалось создать временную папку для пакета Anki: %1.")
                  .arg(temp.errorString());
        return fail();
    }
    const QString collection = temp.filePath(QStringLiteral("collection.anki2"));
    if (!writeCollection(collection, options, notes, soundNames, state, why))
        return fail();

    QJsonObject mediaMap;
    for (int i = 0; i < media.size(); ++i)
        mediaMap.insert(QString::number(i), media[i].Name);
    const QByteArray mediaJson = QJsonDocument(mediaMap).toJson(QJsonDocument::Compact);

    TZip zip;
    bool ok = zip.Open(path) && zip.AddFile("collection.anki2", collection, false) &&
              zip.AddBytes("media", mediaJson);
    for (int i = 0; ok && i < media.size(); ++i)
        ok = zip.AddFile(QByteArray::number(i).constData(), media[i].Path,
                         storedAsIs(media[i].Name));
    ok = ok && zip.Close(state);
    if (state.Stopped && !ok) {
        why.clear();
        return fail();
    }
    if (!ok) {
        why = QStringLiteral("Не удалось записать пакет Anki «%1»: %2.")
                  .arg(shown(path), zip.Error());
        return fail();
    }
    return true;
}

qint64 EstimatePackageSize(const QList<TExportNote>& notes) {
    // Measured on packages of made-up words: the collection's fixed part (its empty
    // pages, the JSON), each note's rows and index entries, its text as it deflates (about
    // 0.4 of its UTF-8), an answer's row; a sound is stored as it is, plus its headers.
    constexpr qint64 kFixed = 2600, kPerNote = 82, kPerAnswer = 16, kPerMember = 100;
    const auto utf8Size = [](const QString& s) {
        qint64 bytes = 0;
        for (const QChar c : s)
            bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
        return bytes;
    };
    qint64 text = 0, size = kFixed;
    QSet<QString> seen;
    for (const TExportNote& n : notes) {
        for (const QString* f : {&n.Word, &n.Transcription, &n.Translation, &n.Forms, &n.Note})
            text += utf8Size(*f);
        size += kPerNote + kPerAnswer * n.Answers.size();
        for (const QString& sound : n.Sounds) {
            const QFileInfo fi(sound);
            if (!seen.contains(fi.absoluteFilePath())) {
                seen.insert(fi.absoluteFilePath());
                size += fi.size() + kPerMember;
            }
        }
    }
    return size + text * 2 / 5;
}

namespace {

// A field of the text export: quoted when it holds the separator, a quote or a line
// break, or, first on its line, starts as Anki's comment and header lines do.
QString textField(const QString& text, bool first) {
    QString t = text;
    t.remove(QChar(0));
    const bool quote = t.contains(QLatin1Char('\t')) || t.contains(QLatin1Char('"')) ||
                       t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')) ||
                       (first && t.startsWith(QLatin1Char('#')));
    if (!quote)
        return t;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// A header's value stays on its line.
QString headerValue(const QString& text) {
    QString t = text;
    for (QChar& c : t)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return t;
}

} // namespace

bool WriteAnkiTextExport(const QString& path, const TExportOptions& options,
                         const QList<TExportNote>& notes, QString* error) {
    QString why;
    if (!placeUsable(path, why)) {
        if (error)
            *error = why;
        return false;
    }
    QString text;
    text += QLatin1String("#separator:tab\n#html:false\n#notetype:") +
            QLatin1String(kNoteTypeName) + QLatin1String("\n#deck:") +
            headerValue(normalDeckName(options.DeckName)) + QLatin1String("\n#columns:") +
            ExportFieldNames().join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const TExportNote& n : notes) {
        text += textField(n.Word, true);
        for (const QString* f : {&n.Transcription, &n.Translation, &n.Forms, &n.Note})
            text += QLatin1Char('\t') + textField(*f, false);
        text += QLatin1Char('\n');
    }

    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл «%1»: %2.")
                         .arg(shown(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace anki
