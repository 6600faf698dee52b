#include "uAnkiPackage.h"

#include "uAnkiInternal.h"
#include "uZipReader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace anki {

namespace detail {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString Capped(QString s, qsizetype max) {
    if (s.size() > max) {
        s.truncate(max);
        if (s.back().isHighSurrogate())
            s.chop(1);
    }
    return s;
}

} // namespace detail

namespace {

using namespace detail;

using Status = ZipReader::Status;

// Rows between two calls of the progress callback, and SQLite's steps between two
// looks at it while it sorts.
constexpr int kProgressStep = 1000;
constexpr int kProgressOps = 200000;
// Names of types, fields and decks, guids and tags are cut here.
constexpr int kMaxNameChars = 1000;
// The schema-11 `models` and `decks` JSON texts.
constexpr int kMaxJsonBytes = 64 * 1024 * 1024;
// The `meta` member: a few bytes of protobuf.
constexpr int kMaxMetaBytes = 1024;

const char kSqliteHeader[] = "SQLite format 3"; // 16 bytes with its NUL

// Closes what it holds when it goes.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

// A file: URI of the path, every byte outside the unreserved set escaped.
QByteArray fileUri(const QString& path, const char* query) {
    const QByteArray abs = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    return "file://" + abs.toPercentEncoding("/") + '?' + query;
}

// A cell's UTF-8 cut to what `maxChars` characters can take, decoded and cut again.
QString textAt(sqlite3_stmt* st, int col, int maxChars = kMaxNameChars) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    if (!p)
        return {};
    const qsizetype bytes = qMin<qsizetype>(sqlite3_column_bytes(st, col), qsizetype(maxChars) * 4);
    return Capped(QString::fromUtf8(p, bytes), maxChars);
}

// Schema 18 declares its names with this collation; SQLite refuses the tables without it.
int unicaseCompare(void*, int na, const void* a, int nb, const void* b) {
    const int c =
        QString::fromUtf8(static_cast<const char*>(a), na)
            .compare(QString::fromUtf8(static_cast<const char*>(b), nb), Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QString sqliteFailure(const QString& path, sqlite3* db, int rc) {
    const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Коллекция Anki в файле «%1» повреждена, SQLite не может её "
                              "прочитать (%2).")
            .arg(Shown(path), detail);
    case SQLITE_NOMEM:
        return QStringLiteral("Файл «%1» не читается: не хватило памяти.").arg(Shown(path));
    }
    return QStringLiteral("Коллекция Anki в файле «%1» не читается (%2).").arg(Shown(path), detail);
}

// Reads the first varint of field 1 of a protobuf message; -1 when it has none or the
// bytes are no message.
qint64 protobufField1(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    auto varint = [&](quint64& v) {
        v = 0;
        for (int shift = 0; shift < 64 && p < end; shift += 7) {
            const unsigned char b = *p++;
            v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    while (p < end) {
        quint64 key = 0, v = 0;
        if (!varint(key))
            return -1;
        switch (key & 7) {
        case 0:
            if (!varint(v))
                return -1;
            if ((key >> 3) == 1)
                return qint64(v & 0x7fffffffffffffffULL);
            break;
        case 1:
            if (end - p < 8)
                return -1;
            p += 8;
            break;
        case 2:
            if (!varint(v) || v > quint64(end - p))
                return -1;
            p += v;
            break;
        case 5:
            if (end - p < 4)
                return -1;
            p += 4;
            break;
        default:
            return -1;
        }
    }
    return -1;
}

// One read of one collection file.
class CollectionReader {
public:
    CollectionReader(const QString& shownPath, sqlite3* db, TCollection& out,
                     const Progress& progress)
        : path_(shownPath), db_(db), out_(out), progress_(progress) {}

    Result run(QString& why);
    bool modern() const { return modern_; }

private:
    const QString& path_;
    sqlite3* db_;
    TCollection& out_;
    const Progress& progress_;
    QString why_;
    bool stopped_ = false;
    bool modern_ = false;
    qint64 done_ = 0, total_ = 0;
    QHash<qint64, int> typeIndex_; // type id → index in out_.Types

    struct Taken {
        qint64 card = 0, deck = 0;
        int ord = 0;
    };
    QHash<qint64, Taken> taken_; // note id → its taken card

    bool ask() { return stopped_ = stopped_ || (progress_ && !progress_(done_, total_)); }
    bool tick() { return ++done_ % kProgressStep != 0 || !ask(); }

    bool fail(int rc) {
        if (!stopped_ && why_.isEmpty())
            why_ = sqliteFailure(path_, db_, rc);
        return false;
    }
    bool prepare(Statement& s, const char* sql) {
        const int rc = sqlite3_prepare_v2(db_, sql, -1, &s.st, nullptr);
        return rc == SQLITE_OK || fail(rc);
    }
    bool finished(int rc) { return rc == SQLITE_DONE || fail(rc); }
    void noteType(TNoteType t) {
        if (typeIndex_.contains(t.Id)) // a broken file's second type of one id
            return;
        typeIndex_.insert(t.Id, int(out_.Types.size()));
        out_.Types.append(std::move(t));
    }

    bool readSchema11();
    bool readSchema18();
    bool readCards();
    bool readNotes();
    bool readRevlog();
};

bool CollectionReader::readSchema11() {
    Statement s;
    if (!prepare(s, "SELECT models, decks FROM col LIMIT 1"))
        return false;
    int rc = sqlite3_step(s.st);
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_DONE)
            why_ = QStringLiteral("Коллекция Anki в файле «%1» пуста: в таблице col нет строки.")
                       .arg(Shown(path_));
        return fail(rc);
    }
    auto json = [&](int col, const QString& what, QJsonObject& obj) {
        if (sqlite3_column_bytes(s.st, col) > kMaxJsonBytes) {
            why_ = QStringLiteral("Коллекция Anki в файле «%1»: описание %2 слишком велико.")
                       .arg(Shown(path_), what);
            return false;
        }
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s.st, col));
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(
            QByteArray::fromRawData(p ? p : "", sqlite3_column_bytes(s.st, col)), &err);
        if (!doc.isObject()) {
            why_ = QStringLiteral("Коллекция Anki в файле «%1»: описание %2 повреждено (%3).")
                       .arg(Shown(path_), what,
                            err.error == QJsonParseError::NoError ? QStringLiteral("не объект")
                                                                  : err.errorString());
            return false;
        }
        obj = doc.object();
        return true;
    };
    auto idOf = [](const QString& key, const QJsonObject& o) {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        return ok ? id : qint64(o.value(QLatin1String("id")).toDouble());
    };

    QJsonObject models, decks;
    if (!json(0, QStringLiteral("типов записей"), models) ||
        !json(1, QStringLiteral("колод"), decks))
        return false;
    QList<TNoteType> types;
    for (auto it = models.begin(); it != models.end(); ++it) {
        const QJsonObject m = it.value().toObject();
        TNoteType t;
        t.Id = idOf(it.key(), m);
        t.Name = Capped(m.value(QLatin1String("name")).toString(), kMaxNameChars);
        QList<std::pair<double, QString>> fields;
        const QJsonArray flds = m.value(QLatin1String("flds")).toArray();
        for (qsizetype i = 0; i < flds.size(); ++i) {
            const QJsonObject f = flds.at(i).toObject();
            fields.append({f.value(QLatin1String("ord")).toDouble(double(i)),
                           Capped(f.value(QLatin1String("name")).toString(), kMaxNameChars)});
        }
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& f : fields) {
            if (t.Fields.size() == kMaxFieldsPerNote)
                break;
            t.Fields << f.second;
        }
        t.Cloze = m.value(QLatin1String("type")).toInt() == 1;
        for (const QJsonValue& tmpl : m.value(QLatin1String("tmpls")).toArray())
            if (tmpl.toObject()
                    .value(QLatin1String("qfmt"))
                    .toString()
                    .contains(QLatin1String("{{cloze:")))
                t.Cloze = true;
        types.append(std::move(t));
    }
    std::stable_sort(types.begin(), types.end(),
                     [](const TNoteType& a, const TNoteType& b) { return a.Id < b.Id; });
    for (TNoteType& t : types)
        noteType(std::move(t));
    for (auto it = decks.begin(); it != decks.end(); ++it) {
        const QJsonObject d = it.value().toObject();
        out_.Decks.append(
            {idOf(it.key(), d), Capped(d.value(QLatin1String("name")).toString(), kMaxNameChars)});
    }
    std::stable_sort(out_.Decks.begin(), out_.Decks.end(),
                     [](const TDeck& a, const TDeck& b) { return a.Id < b.Id; });
    return true;
}

bool CollectionReader::readSchema18() {
    {
        Statement s;
        if (!prepare(s, "SELECT id, name, config FROM notetypes ORDER BY id"))
            return false;
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
            TNoteType t;
            t.Id = sqlite3_column_int64(s.st, 0);
            t.Name = textAt(s.st, 1);
            // Notetype.Config: field 1 is the kind, 1 for cloze.
            const auto* p = static_cast<const char*>(sqlite3_column_blob(s.st, 2));
            t.Cloze = protobufField1(
                          QByteArray::fromRawData(p ? p : "", sqlite3_column_bytes(s.st, 2))) == 1;
            noteType(std::move(t));
        }
        if (!finished(rc))
            return false;
    }
    {
        Statement s;
        if (!prepare(s, "SELECT ntid, name FROM fields ORDER BY ntid, ord"))
            return false;
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
            const auto it = typeIndex_.constFind(sqlite3_column_int64(s.st, 0));
            if (it == typeIndex_.cend())
                continue;
            QStringList& fields = out_.Types[*it].Fields;
            if (fields.size() < kMaxFieldsPerNote)
                fields << textAt(s.st, 1);
        }
        if (!finished(rc))
            return false;
    }
    {
        // A type whose config says nothing of its kind is still cloze by its template.
        Statement s;
        if (!prepare(s, "SELECT ntid FROM templates WHERE instr(config, '{{cloze:') > 0"))
            return false;
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
            const auto it = typeIndex_.constFind(sqlite3_column_int64(s.st, 0));
            if (it != typeIndex_.cend())
                out_.Types[*it].Cloze = true;
        }
        if (!finished(rc))
            return false;
    }
    Statement s;
    if (!prepare(s, "SELECT id, name FROM decks ORDER BY id"))
        return false;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        QString name = textAt(s.st, 1);
        name.replace(QChar(0x1f), QLatin1String("::"));
        out_.Decks.append({sqlite3_column_int64(s.st, 0), name});
    }
    return finished(rc);
}

bool CollectionReader::readCards() {
    Statement s;
    if (!prepare(s, "SELECT id, nid, did, ord FROM cards"))
        return false;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        const Taken card{sqlite3_column_int64(s.st, 0), sqlite3_column_int64(s.st, 2),
                         sqlite3_column_int(s.st, 3)};
        const qint64 note = sqlite3_column_int64(s.st, 1);
        auto it = taken_.find(note);
        if (it == taken_.end())
            taken_.insert(note, card);
        else if (card.ord < it->ord || (card.ord == it->ord && card.card < it->card))
            *it = card;
        if (!tick())
            return false;
    }
    return finished(rc);
}

bool CollectionReader::readNotes() {
    Statement s;
    if (!prepare(s, "SELECT id, guid, mid, flds, tags FROM notes ORDER BY id"))
        return false;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        const auto type = typeIndex_.constFind(sqlite3_column_int64(s.st, 2));
        if (out_.Notes.size() >= kMaxNotes || type == typeIndex_.cend()) {
            ++out_.DroppedNotes;
            if (!tick())
                return false;
            continue;
        }
        TNote n;
        n.Id = sqlite3_column_int64(s.st, 0);
        n.Guid = textAt(s.st, 1);
        n.TypeId = sqlite3_column_int64(s.st, 2);
        n.Tags = textAt(s.st, 4, kMaxFieldChars).simplified();
        // The fields split one by one: a note of a hundred thousand fields costs no more
        // than one of the type's count.
        const qsizetype keep = out_.Types.at(*type).Fields.size();
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.st, 3));
        qsizetype left = p ? sqlite3_column_bytes(s.st, 3) : 0;
        n.Fields.reserve(keep);
        while (p) {
            const auto* sep = static_cast<const char*>(std::memchr(p, 0x1f, size_t(left)));
            const qsizetype len = sep ? sep - p : left;
            if (n.Fields.size() < keep)
                n.Fields << Capped(
                    QString::fromUtf8(p, qMin<qsizetype>(len, qsizetype(kMaxFieldChars) * 4)),
                    kMaxFieldChars);
            else
                ++out_.DroppedFields;
            if (!sep)
                break;
            left -= len + 1;
            p = sep + 1;
        }
        while (n.Fields.size() < keep)
            n.Fields << QString();
        if (const auto t = taken_.constFind(n.Id); t != taken_.cend()) {
            n.CardId = t->card;
            n.DeckId = t->deck;
        }
        out_.Notes.append(std::move(n));
        if (!tick())
            return false;
    }
    return finished(rc);
}

bool CollectionReader::readRevlog() {
    QHash<qint64, qint64> noteOfCard; // the taken cards of the notes read
    noteOfCard.reserve(out_.Notes.size());
    for (const TNote& n : std::as_const(out_.Notes))
        if (n.CardId)
            noteOfCard.insert(n.CardId, n.Id);
    taken_.clear();
    Statement s;
    if (!prepare(s, "SELECT id, cid, ease, time, type FROM revlog ORDER BY id"))
        return false;
    constexpr qint64 kHourMs = 3600 * 1000;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        const auto note = noteOfCard.constFind(sqlite3_column_int64(s.st, 1));
        const qint64 ease = sqlite3_column_int64(s.st, 2);
        // Type 4 is a manual reschedule, not an answer.
        if (note == noteOfCard.cend() || sqlite3_column_int64(s.st, 4) == 4 || ease < 1 ||
            ease > 4 || out_.Answers.size() >= kMaxAnswers)
            ++out_.SkippedAnswers;
        else
            out_.Answers.append({*note, sqlite3_column_int64(s.st, 0), int(ease),
                                 int(qBound<qint64>(0, sqlite3_column_int64(s.st, 3), kHourMs))});
        if (!tick())
            return false;
    }
    return finished(rc);
}

Result CollectionReader::run(QString& why) {
    auto result = [&](bool ok) {
        why = why_;
        return stopped_ ? Result::Stopped : ok ? Result::Ok : Result::Failed;
    };
    QSet<QString> tables;
    {
        Statement s;
        if (!prepare(s, "SELECT lower(name) FROM sqlite_master WHERE type = 'table'"))
            return result(false);
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW)
            tables.insert(textAt(s.st, 0));
        if (!finished(rc))
            return result(false);
    }
    if (!tables.contains(QStringLiteral("notes")) || !tables.contains(QStringLiteral("col"))) {
        why_ = QStringLiteral("Файл «%1» — база SQLite, но не коллекция Anki: в ней нет таблиц "
                              "col и notes.")
                   .arg(Shown(path_));
        return result(false);
    }
    const bool modern = modern_ = tables.contains(QStringLiteral("notetypes"));
    QStringList needed{"cards", "revlog"};
    if (modern)
        needed << QStringLiteral("fields") << QStringLiteral("templates")
               << QStringLiteral("decks");
    for (const QString& t : std::as_const(needed))
        if (!tables.contains(t)) {
            why_ = QStringLiteral("В коллекции Anki в файле «%1» нет таблицы %2: файл повреждён "
                                  "или сделан не Anki.")
                       .arg(Shown(path_), t);
            return result(false);
        }

    // One read transaction: the counts and the rows come from one state of the file.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return result(fail(sqlite3_errcode(db_)));
    {
        Statement s;
        if (!prepare(s, "SELECT (SELECT count(*) FROM notes) + (SELECT count(*) FROM cards) + "
                        "(SELECT count(*) FROM revlog)"))
            return result(false);
        if (sqlite3_step(s.st) != SQLITE_ROW)
            return result(fail(sqlite3_errcode(db_)));
        total_ = sqlite3_column_int64(s.st, 0);
    }
    if (ask())
        return result(false);
    const bool ok =
        (modern ? readSchema18() : readSchema11()) && readCards() && readNotes() && readRevlog();
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (ok && ask())
        return result(false);
    return result(ok);
}

// Opens the SQLite file read-only and reads it; the messages name `shownPath`.
Result readCollection(const QString& file, const QString& shownPath, TCollection& out, QString& why,
                      const Progress& progress, bool* modern = nullptr) {
    Connection c;
    // Immutable: SQLite takes no lock and writes nothing beside the file.
    int rc = sqlite3_open_v2(fileUri(file, "mode=ro&immutable=1").constData(), &c.db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        why = sqliteFailure(shownPath, c.db, rc);
        return Result::Failed;
    }
    sqlite3_extended_result_codes(c.db, 1);
    // The file is foreign: its schema runs no functions with side effects.
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_create_collation_v2(c.db, "unicase", SQLITE_UTF8, nullptr, unicaseCompare, nullptr);
    std::function<bool()> busy = [&] { return progress && !progress(0, 0); };
    if (progress)
        sqlite3_progress_handler(
            c.db, kProgressOps,
            [](void* f) { return (*static_cast<std::function<bool()>*>(f))() ? 1 : 0; }, &busy);
    CollectionReader reader(shownPath, c.db, out, progress);
    const Result r = reader.run(why);
    if (modern)
        *modern = reader.modern();
    return r;
}

// The inflated collection in the caller's folder, removed with its side files when
// it goes.
struct TempCollection {
    QString path;
    ~TempCollection() {
        if (path.isEmpty())
            return;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    }
};

struct Member {
    const char* name;
    TSource source;
    int metaVersion; // PackageMetadata.version naming it
};
// Newest first.
constexpr Member kMembers[] = {{"collection.anki21b", TSource::Anki21b, 3},
                               {"collection.anki21", TSource::Anki21, 2},
                               {"collection.anki2", TSource::Anki2, 1}};

QString zipFailure(const QString& path, Status s, const QString& detail) {
    switch (s) {
    case Status::CantOpen:
        return QStringLiteral("Файл «%1» не открывается (%2).").arg(Shown(path), detail);
    case Status::UnsafeName:
        return QStringLiteral("Пакет «%1» отклонён: в нём есть файл с опасным именем «%2» (путь "
                              "вне папки пакета).")
            .arg(Shown(path), detail);
    case Status::Bomb:
        return QStringLiteral("Пакет «%1» отклонён: коллекция в нём распаковывается в слишком "
                              "большой объём (больше %2 МБ или в %3 раз больше сжатой).")
            .arg(Shown(path))
            .arg(kMaxMemberBytes / (1024 * 1024))
            .arg(kMaxInflateRatio);
    case Status::Unsupported:
        return QStringLiteral("Пакет «%1» не читается: коллекция в нём зашифрована или сжата "
                              "неизвестным способом.")
            .arg(Shown(path));
    case Status::Damaged:
    default:
        return QStringLiteral("Пакет «%1» повреждён или обрезан: это не целый zip-архив (%2).")
            .arg(Shown(path), detail);
    }
}

// Inflates the chosen member into `to`; anki21b is also decompressed from zstd under
// the same caps.
Result extractCollection(const QString& path, ZipReader& zip, qint64 index, bool zstd,
                         const QString& to, QString& why, const Progress& progress) {
    QFile file(to);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        why = QStringLiteral("Для чтения пакета «%1» не создаётся временный файл «%2»: %3.")
                  .arg(Shown(path), Shown(to), file.errorString());
        return Result::Failed;
    }
    bool writeFailed = false;
    auto write = [&](const char* p, qint64 n) {
        if (file.write(p, n) != n) {
            writeFailed = true;
            return Status::Stopped;
        }
        return Status::Ok;
    };
    std::function<Status(const char*, qint64)> consume = write;

    struct DStream {
        ZSTD_DStream* s = ZSTD_createDStream();
        ~DStream() { ZSTD_freeDStream(s); }
    } ds;
    QByteArray out;
    size_t lastRc = 0;
    qint64 produced = 0;
    bool zstdBroken = false;
    QString zstdError;
    const qint64 declared = zip.declaredSize(index);
    const qint64 zstdCap =
        declared < 0 ? 0
                     : qMin(kMaxMemberBytes, qMax<qint64>(declared, 1) * qint64(kMaxInflateRatio));
    if (zstd) {
        if (!ds.s) {
            why = QStringLiteral("Файл «%1» не читается: не хватило памяти.").arg(Shown(path));
            return Result::Failed;
        }
        ZSTD_initDStream(ds.s);
        out.resize(qsizetype(ZSTD_DStreamOutSize()));
        consume = [&](const char* p, qint64 n) {
            ZSTD_inBuffer in{p, size_t(n), 0};
            ZSTD_outBuffer o{out.data(), size_t(out.size()), 0};
            do {
                o.pos = 0;
                lastRc = ZSTD_decompressStream(ds.s, &o, &in);
                if (ZSTD_isError(lastRc)) {
                    zstdBroken = true;
                    zstdError = QString::fromUtf8(ZSTD_getErrorName(lastRc));
                    return Status::Damaged;
                }
                produced += qint64(o.pos);
                if (produced > zstdCap)
                    return Status::Bomb;
                if (const Status s = write(out.constData(), qint64(o.pos)); s != Status::Ok)
                    return s;
            } while (in.pos < in.size || o.pos == o.size);
            return Status::Ok;
        };
    }
    const Status s = zip.read(index, consume, [&] { return !progress || progress(0, 0); });
    if (writeFailed) {
        why = QStringLiteral("Для чтения пакета «%1» не записывается временный файл «%2»: %3.")
                  .arg(Shown(path), Shown(to), file.errorString());
        return Result::Failed;
    }
    if (s == Status::Stopped)
        return Result::Stopped;
    if (s == Status::Ok && zstd && lastRc != 0) {
        zstdBroken = true;
        zstdError = QStringLiteral("the zstd stream ends early");
    }
    if (zstdBroken && s != Status::Bomb) {
        why = QStringLiteral("Пакет «%1» повреждён: сжатая коллекция (collection.anki21b) не "
                             "распаковывается (%2).")
                  .arg(Shown(path), zstdError);
        return Result::Failed;
    }
    if (s != Status::Ok) {
        why = zipFailure(path, s, zip.detail());
        return Result::Failed;
    }
    if (!file.flush()) {
        why = QStringLiteral("Для чтения пакета «%1» не записывается временный файл «%2»: %3.")
                  .arg(Shown(path), Shown(to), file.errorString());
        return Result::Failed;
    }
    return Result::Ok;
}

Result readPackage(const QString& path, const QString& tempDir, TCollection& out, QString& why,
                   const Progress& progress) {
    ZipReader zip;
    if (const Status s = zip.open(path); s != Status::Ok) {
        why = zipFailure(path, s, zip.detail());
        return Result::Failed;
    }
    // The newest collection present; `meta` names the one the package was made for.
    const Member* chosen = nullptr;
    for (const Member& m : kMembers)
        if (!chosen && zip.find(m.name) >= 0)
            chosen = &m;
    if (!chosen) {
        why = QStringLiteral("В пакете «%1» нет коллекции Anki (collection.anki21b, "
                             "collection.anki21 или collection.anki2).")
                  .arg(Shown(path));
        return Result::Failed;
    }
    if (const qint64 meta = zip.find("meta"); meta >= 0) {
        QByteArray bytes;
        if (zip.readAll(meta, kMaxMetaBytes, bytes) == Status::Ok) {
            const qint64 version = protobufField1(bytes);
            for (const Member& m : kMembers)
                if (m.metaVersion == version && zip.find(m.name) >= 0)
                    chosen = &m;
        }
    }

    if (!QFileInfo(tempDir).isDir()) {
        why = QStringLiteral("Для чтения пакета «%1» нет временной папки «%2».")
                  .arg(Shown(path), Shown(tempDir));
        return Result::Failed;
    }
    TempCollection temp;
    {
        QTemporaryFile name(QDir(tempDir).filePath(QStringLiteral("anki-XXXXXX.collection")));
        name.setAutoRemove(false);
        if (!name.open()) {
            why = QStringLiteral("Для чтения пакета «%1» не создаётся временный файл в папке "
                                 "«%2»: %3.")
                      .arg(Shown(path), Shown(tempDir), name.errorString());
            return Result::Failed;
        }
        temp.path = name.fileName();
    }
    const Result r =
        extractCollection(path, zip, zip.find(chosen->name), chosen->source == TSource::Anki21b,
                          temp.path, why, progress);
    if (r != Result::Ok)
        return r;
    out.Source = chosen->source;
    return readCollection(temp.path, path, out, why, progress);
}

// A profile's collection file as it is, not in a package.
Result readBareCollection(const QString& path, TCollection& out, QString& why,
                          const Progress& progress) {
    if (QFileInfo(path + QLatin1String("-wal")).size() > 0 ||
        QFileInfo(path + QLatin1String("-journal")).size() > 0) {
        why = QStringLiteral("Коллекция Anki «%1» сейчас открыта или не закрыта как следует "
                             "(рядом лежит её журнал). Закройте Anki и попробуйте снова или "
                             "экспортируйте колоду в пакет .apkg.")
                  .arg(Shown(path));
        return Result::Failed;
    }
    bool modern = false;
    const Result r = readCollection(path, path, out, why, progress, &modern);
    out.Source = modern ? TSource::Anki21b : TSource::Anki2;
    return r;
}

} // namespace

bool ReadAnkiFile(const QString& path, const QString& tempDir, TCollection& out, QString* error,
                  const std::function<bool(qint64, qint64)>& progress) {
    out = TCollection{};
    if (error)
        error->clear();
    QString why;
    auto finish = [&](Result r) {
        if (r == Result::Ok)
            return true;
        out = TCollection{};
        if (error)
            *error = r == Result::Stopped ? QString() : why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("Файл «%1» не найден.").arg(Shown(path));
        return finish(Result::Failed);
    }
    if (info.isDir()) {
        why = QStringLiteral("«%1» — папка, а не файл Anki.").arg(Shown(path));
        return finish(Result::Failed);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("Файл «%1» не открывается: %2.").arg(Shown(path), f.errorString());
        return finish(Result::Failed);
    }
    if (f.size() == 0) {
        why = QStringLiteral("Файл «%1» пуст.").arg(Shown(path));
        return finish(Result::Failed);
    }
    const QByteArray head = f.peek(16);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        f.close();
        return finish(readPackage(path, tempDir, out, why, progress));
    }
    if (head.size() == 16 && std::memcmp(head.constData(), kSqliteHeader, 16) == 0) {
        f.close();
        return finish(readBareCollection(path, out, why, progress));
    }
    return finish(ReadTextExport(path, f, out, why, progress));
}

} // namespace anki
