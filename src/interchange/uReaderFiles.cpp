#include "uReaderFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <memory>

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Enough bytes of UTF-8 for kMaxReaderText characters: a longer value is cut before
// it is decoded, so a huge cell costs no more than a short one once SQLite hands it over.
constexpr int kMaxTextBytes = kMaxReaderText * 4;
// Rows between two calls of the progress callback, and SQLite's steps (a few
// milliseconds of them) while it sorts before the first row.
constexpr int kProgressStep = 1000;
constexpr int kProgressOps = 200000;

// A file: URI of the path, every byte outside the unreserved set escaped, so '%', '?',
// '#' and spaces in the path stay in the path.
QByteArray fileUri(const QString& path, const char* query) {
    const QByteArray abs = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    return "file://" + abs.toPercentEncoding("/") + '?' + query;
}

// What a writer left beside the file: a write-ahead log not yet copied into it, or the
// journal of a change cut off halfway. Read immutable, the file alone would miss the
// newest look-ups or show a change half made.
QStringList sideFiles(const QString& path) {
    QStringList found;
    for (const char* suffix : {"-wal", "-journal"})
        if (QFileInfo(path + QLatin1String(suffix)).size() > 0)
            found << QLatin1String(suffix);
    return found;
}

// Copies the database and its side files into dir, under one name; false with the
// learner's message.
bool copyWithSideFiles(const QString& path, const QStringList& sides, const QString& dir,
                       QString& copy, QString& why) {
    copy = dir + QStringLiteral("/reader.sqlite");
    QStringList suffixes = sides;
    suffixes.prepend(QString());
    for (const QString& suffix : suffixes) {
        QFile from(path + suffix);
        if (!from.copy(copy + suffix)) {
            why = QStringLiteral("Файл «%1» не копируется во временную папку для чтения: %2.")
                      .arg(shown(path + suffix), from.errorString());
            return false;
        }
    }
    return true;
}

// The first 16 bytes of every SQLite database file.
constexpr char kSqliteHeader[] = "SQLite format 3";

// Checks the file is there, readable and starts as an SQLite database does.
bool checkFile(const QString& path, QString& why) {
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("Файл «%1» не найден.").arg(shown(path));
        return false;
    }
    if (info.isDir()) {
        why = QStringLiteral("«%1» — папка, а не файл слов читалки.").arg(shown(path));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("Файл «%1» не открывается: %2.").arg(shown(path), f.errorString());
        return false;
    }
    if (f.size() == 0) {
        why = QStringLiteral("Файл «%1» пуст.").arg(shown(path));
        return false;
    }
    const QByteArray head = f.read(16);
    if (head.size() < 16 || memcmp(head.constData(), kSqliteHeader, 16) != 0) {
        why = QStringLiteral("Файл «%1» — не база SQLite (или она зашифрована): это не файл "
                             "слов Kindle, KOReader или Kobo.")
                  .arg(shown(path));
        return false;
    }
    return true;
}

QString shapeFailure(const QString& path, const QString& kindName, const QString& detail) {
    return QStringLiteral("Файл «%1» похож на файл слов %2, но в нём нет нужных таблиц или "
                          "столбцов (%3).")
        .arg(shown(path), kindName, detail);
}

// The learner's words for an SQLite failure; context names what was being read.
QString sqliteFailure(const QString& path, sqlite3* db, int rc, const QString& context = {}) {
    const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Файл «%1» повреждён или зашифрован, SQLite не может его "
                              "прочитать (%2).")
            .arg(shown(path), detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Файл «%1» занят другой программой (%2). Закройте её или "
                              "скопируйте файл и попробуйте снова.")
            .arg(shown(path), detail);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Файл «%1» не открывается (%2).").arg(shown(path), detail);
    case SQLITE_IOERR:
        return QStringLiteral("Файл «%1» не читается: ошибка чтения (%2).")
            .arg(shown(path), detail);
    case SQLITE_NOMEM:
        return QStringLiteral("Файл «%1» не читается: не хватило памяти.").arg(shown(path));
    case SQLITE_ERROR:
        if (!context.isEmpty())
            return shapeFailure(path, context, detail);
        break;
    }
    return QStringLiteral("Файл «%1» не читается (%2).").arg(shown(path), detail);
}

// Closes what it holds when it goes.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

// The text cut at kMaxReaderText characters, never inside a surrogate pair.
QString capped(QString s) {
    if (s.size() > kMaxReaderText) {
        s.truncate(kMaxReaderText);
        if (s.back().isHighSurrogate())
            s.chop(1);
    }
    return s;
}

// A cell as text, cut at kMaxReaderText characters; "" for NULL.
QString textAt(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    if (!p)
        return {};
    return capped(QString::fromUtf8(p, qMin(sqlite3_column_bytes(st, col), kMaxTextBytes)));
}

bool isControl(QChar c) {
    const QChar::Category cat = c.category();
    return cat == QChar::Other_Control || cat == QChar::Other_Format;
}

// A sentence on one line: control characters become spaces (soft hyphens and other
// invisible marks go), runs of white space one space.
QString cleanText(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c.category() == QChar::Other_Format)
            continue;
        out += isControl(c) ? QChar(' ') : c;
    }
    return capped(out.simplified()).trimmed();
}

// The word as the learner adds it: no control or invisible characters, no punctuation
// around it ("“Hello,”" is "Hello"); "" when what is left is too long or has no letter.
QString cleanWord(const QString& s) {
    QString w;
    w.reserve(s.size());
    for (QChar c : s)
        if (!isControl(c))
            w += c;
    w = w.simplified();
    auto edge = [](QChar c) { return c.isPunct() || c.isSymbol() || c.isSpace(); };
    qsizetype from = 0, to = w.size();
    while (from < to && edge(w.at(from)))
        ++from;
    while (to > from && edge(w.at(to - 1)))
        --to;
    w = w.mid(from, to - from);
    if (w.size() > kMaxReaderWord)
        return {};
    for (QChar c : w)
        if (c.isLetter())
            return w;
    return {};
}

// English, or a regional English: "en", "en-GB", "en_US" (any case).
bool isEnglish(const QString& lang) {
    const QString l = lang.trimmed().toLower();
    return l == QLatin1String("en") || l.startsWith(QLatin1String("en-")) ||
           l.startsWith(QLatin1String("en_"));
}

// Seconds or milliseconds since the epoch as a UTC time; invalid when 0, negative or
// past the year 3000 (a broken or foreign value, not a date).
QDateTime fromEpoch(qint64 value, qint64 unitMs) {
    constexpr qint64 kYear3000Ms = 32503680000000LL;
    if (value <= 0 || value > kYear3000Ms / unitMs)
        return {};
    return QDateTime::fromMSecsSinceEpoch(value * unitMs, Qt::UTC);
}

// Kobo's DateCreated: ISO 8601 text, UTC when it names no offset.
QDateTime fromIsoText(QString s) {
    s = s.trimmed();
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        return {};
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeZone(QTimeZone::utc()); // the same fields, read as UTC
    return t.toUTC();
}

// Kobo's book from its VolumeId when the content table gives no title: a side-loaded
// book's id is its path ("file:///mnt/onboard/Books/Title.kepub.epub"), so its base
// name without extensions; a store book's id is a bare id, which names nothing.
QString bookFromVolume(QString id) {
    id = id.trimmed();
    if (id.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        id = id.mid(7);
    id.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name = id.section(QLatin1Char('/'), -1);
    if (!id.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('.')))
        return {};
    for (int i = 0; i < 2; ++i) { // "x.kepub.epub"
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = name.mid(dot + 1).toLower();
        if (dot <= 0 || ext.size() > 5 || (i == 1 && ext != QLatin1String("kepub")))
            break;
        name.truncate(dot);
    }
    return name.trimmed();
}

// One row as read, before it becomes an entry.
struct Raw {
    QString word;
    bool english = true;
    QString context;
    QString book;
    QDateTime when;
};

struct KindPlan {
    TReaderKind kind;
    QStringList tables; // all read, all tables (lower case)
    QString countSql;
    QString selectSql; // its one parameter: the row limit
    std::function<Raw(sqlite3_stmt*)> row;
};

KindPlan kindlePlan() {
    return {TReaderKind::Kindle,
            {"words", "lookups", "book_info"},
            QStringLiteral("SELECT count(*) FROM LOOKUPS"),
            QStringLiteral(
                "SELECT w.word, w.stem, w.lang, l.usage, b.title, l.timestamp FROM LOOKUPS l "
                "LEFT JOIN WORDS w ON w.id = l.word_key "
                "LEFT JOIN BOOK_INFO b ON b.id = l.book_key "
                "ORDER BY l.timestamp LIMIT ?1"),
            [](sqlite3_stmt* st) {
                Raw r;
                r.word = cleanWord(textAt(st, 1)); // the stem, the word itself without one
                if (r.word.isEmpty())
                    r.word = cleanWord(textAt(st, 0));
                r.english = isEnglish(textAt(st, 2));
                r.context = cleanText(textAt(st, 3));
                r.book = cleanText(textAt(st, 4));
                r.when = fromEpoch(sqlite3_column_int64(st, 5), 1);
                return r;
            }};
}

KindPlan koreaderPlan() {
    return {TReaderKind::KOReader,
            {"vocabulary", "title"},
            QStringLiteral("SELECT count(*) FROM vocabulary"),
            QStringLiteral("SELECT v.word, v.prev_context, v.next_context, t.name, v.create_time "
                           "FROM vocabulary v LEFT JOIN title t ON t.id = v.title_id "
                           "ORDER BY v.create_time LIMIT ?1"),
            [](sqlite3_stmt* st) {
                Raw r;
                const QString word = textAt(st, 0);
                const QString prev = textAt(st, 1), next = textAt(st, 2);
                r.word = cleanWord(word);
                // The contexts hold the spaces around the word themselves; without
                // either the word alone is no sentence.
                if (!prev.trimmed().isEmpty() || !next.trimmed().isEmpty())
                    r.context = cleanText(prev + word + next);
                r.book = cleanText(textAt(st, 3));
                r.when = fromEpoch(sqlite3_column_int64(st, 4), 1000);
                return r;
            }};
}

KindPlan koboPlan(bool withContent) {
    const QString title =
        withContent ? QStringLiteral("c.Title FROM WordList w LEFT JOIN (SELECT ContentID, "
                                     "max(Title) AS Title FROM content GROUP BY ContentID) c "
                                     "ON c.ContentID = w.VolumeId ")
                    : QStringLiteral("NULL FROM WordList w ");
    return {TReaderKind::Kobo,
            withContent ? QStringList{"wordlist", "content"} : QStringList{"wordlist"},
            QStringLiteral("SELECT count(*) FROM WordList"),
            QStringLiteral("SELECT w.Text, w.DictSuffix, w.VolumeId, w.DateCreated, ") + title +
                QStringLiteral("ORDER BY w.DateCreated LIMIT ?1"),
            [](sqlite3_stmt* st) {
                Raw r;
                r.word = cleanWord(textAt(st, 0));
                // "-fr" names the dictionary's language; the built-in English one has none.
                QString suffix = textAt(st, 1).trimmed();
                if (suffix.startsWith(QLatin1Char('-')))
                    suffix.remove(0, 1);
                r.english = suffix.isEmpty() || isEnglish(suffix);
                r.when = fromIsoText(textAt(st, 3));
                r.book = cleanText(textAt(st, 4));
                if (r.book.isEmpty())
                    r.book = cleanText(bookFromVolume(textAt(st, 2)));
                return r;
            }};
}

// The lower-cased names of the file's tables; SQLite's code. Views are not looked at:
// a reader keeps its words in tables, and a view of a foreign file could run any query.
int readTables(sqlite3* db, QSet<QString>& tables) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, "SELECT lower(name) FROM sqlite_master WHERE type = 'table'",
                                -1, &s.st, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW)
        tables.insert(textAt(s.st, 0));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether the table has all the columns (lower-cased names).
bool hasColumns(sqlite3* db, const char* table, const QStringList& columns) {
    Statement s;
    const QByteArray sql = QByteArray("SELECT lower(name) FROM pragma_table_info('") + table + "')";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s.st, nullptr) != SQLITE_OK)
        return false;
    QSet<QString> have;
    while (sqlite3_step(s.st) == SQLITE_ROW)
        have.insert(textAt(s.st, 0));
    for (const QString& c : columns)
        if (!have.contains(c))
            return false;
    return true;
}

QString skippedReason(const TReaderLookups& r, qint64 total) {
    QStringList parts;
    if (r.otherLanguage)
        parts << QStringLiteral("на другом языке — %1").arg(r.otherLanguage);
    if (r.noWord)
        parts << QStringLiteral("без слова (пустое, без букв или длиннее %1 знаков) — %2")
                     .arg(kMaxReaderWord)
                     .arg(r.noWord);
    if (r.merged)
        parts << QStringLiteral("повторные поиски уже взятого слова — %1").arg(r.merged);
    QString why = parts.join(QStringLiteral(", "));
    if (r.notRead) {
        if (!why.isEmpty())
            why += QStringLiteral("; ");
        why += QStringLiteral("прочитаны первые %1 поисков из %2, остальные %3 не прочитаны")
                   .arg(kMaxReaderLookups)
                   .arg(total)
                   .arg(r.notRead);
    }
    return why;
}

} // namespace

QString ReaderName(TReaderKind kind) {
    switch (kind) {
    case TReaderKind::Kindle:
        return QStringLiteral("Kindle");
    case TReaderKind::KOReader:
        return QStringLiteral("KOReader");
    case TReaderKind::Kobo:
        return QStringLiteral("Kobo");
    }
    return {};
}

QString NoteOf(const TLookedUpWord& w) {
    QString note;
    if (!w.context.isEmpty())
        note = QStringLiteral("«%1»").arg(w.context);
    if (!w.book.isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral(" — ")) + w.book;
    return note;
}

bool ReadReaderLookups(const QString& path, TReaderLookups& out, QString* error,
                       const std::function<bool(qint64, qint64)>& progress) {
    out = TReaderLookups{};
    if (error)
        error->clear();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        out = TReaderLookups{};
        return false;
    };
    QString why;
    if (!checkFile(path, why))
        return fail(why);

    // Read-only and immutable: no lock is taken, no journal or WAL file is looked for or
    // made, nothing is written. With a writer's side files beside it, a copy of all of
    // them is read instead, and SQLite finishes the writer's work on the copy.
    std::unique_ptr<QTemporaryDir> copyDir; // outlives the connection
    QByteArray uri = fileUri(path, "mode=ro&immutable=1");
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    if (const QStringList sides = sideFiles(path); !sides.isEmpty()) {
        copyDir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/lexaro-reader-XXXXXX"));
        if (!copyDir->isValid())
            return fail(QStringLiteral("Для чтения файла «%1» не создаётся временная папка: %2.")
                            .arg(shown(path), copyDir->errorString()));
        QString copy;
        if (!copyWithSideFiles(path, sides, copyDir->path(), copy, why))
            return fail(why);
        uri = fileUri(copy, "mode=rw");
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI;
    }
    Connection c;
    int rc = sqlite3_open_v2(uri.constData(), &c.db, flags, nullptr);
    if (rc != SQLITE_OK)
        return fail(sqliteFailure(path, c.db, rc));
    sqlite3_extended_result_codes(c.db, 1);
    // The file is foreign: its schema runs no functions with side effects.
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    QSet<QString> tables;
    if ((rc = readTables(c.db, tables)) != SQLITE_OK)
        return fail(sqliteFailure(path, c.db, rc));
    KindPlan plan;
    if (tables.contains(QStringLiteral("words")) && tables.contains(QStringLiteral("lookups")))
        plan = kindlePlan();
    else if (tables.contains(QStringLiteral("vocabulary")))
        plan = koreaderPlan();
    else if (tables.contains(QStringLiteral("wordlist")))
        plan = koboPlan(tables.contains(QStringLiteral("content")) &&
                        hasColumns(c.db, "content", {"contentid", "title"}));
    else
        return fail(QStringLiteral("Файл «%1» — база SQLite, но не файл слов читалки: в нём нет "
                                   "таблиц слов Kindle (vocab.db), KOReader "
                                   "(vocabulary_builder.sqlite3) или Kobo (KoboReader.sqlite).")
                        .arg(shown(path)));
    out.kind = plan.kind;
    const QString kindName = ReaderName(plan.kind);
    for (const QString& table : plan.tables)
        if (!tables.contains(table))
            return fail(shapeFailure(path, kindName, QStringLiteral("no table %1").arg(table)));

    // Prepared first: a table or column missing is told even when the file has no rows.
    Statement s;
    rc = sqlite3_prepare_v2(c.db, plan.selectSql.toUtf8().constData(), -1, &s.st, nullptr);
    if (rc != SQLITE_OK)
        return fail(sqliteFailure(path, c.db, rc, kindName));
    qint64 total = 0;
    {
        Statement count;
        rc = sqlite3_prepare_v2(c.db, plan.countSql.toUtf8().constData(), -1, &count.st, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(count.st)) == SQLITE_ROW) {
            total = sqlite3_column_int64(count.st, 0);
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK)
            return fail(sqliteFailure(path, c.db, rc, kindName));
    }
    auto noWords = [&] {
        return QStringLiteral("В файле «%1» (%2) нет слов.").arg(shown(path), kindName);
    };
    if (total <= 0)
        return fail(noWords());
    const qint64 toRead = qMin<qint64>(total, kMaxReaderLookups);
    sqlite3_bind_int64(s.st, 1, toRead);
    // While SQLite sorts the look-ups before the first row, and between rows, the
    // caller may stop the read.
    qint64 done = 0;
    bool stopped = false;
    auto ask = [&] { return stopped = stopped || (progress && !progress(done, toRead)); };
    if (ask())
        return fail({});
    std::function<bool()> askFromSqlite = ask;
    if (progress)
        sqlite3_progress_handler(
            c.db, kProgressOps,
            [](void* f) { return (*static_cast<std::function<bool()>*>(f))() ? 1 : 0; },
            &askFromSqlite);

    QSet<QString> seen;
    QSet<QString> books; // one string for each book, shared by its words
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        Raw r = plan.row(s.st);
        if (r.word.isEmpty())
            ++out.noWord;
        else if (!r.english)
            ++out.otherLanguage;
        else if (seen.contains(r.word))
            ++out.merged; // the first look-up, the oldest, keeps its context
        else {
            seen.insert(r.word);
            auto book = books.constFind(r.book);
            if (book == books.cend())
                book = books.insert(r.book);
            out.words.append({r.word, r.context, *book, r.when});
        }
        if (++done % kProgressStep == 0 && ask())
            return fail({});
    }
    if (stopped)
        return fail({});
    if (rc != SQLITE_DONE)
        return fail(sqliteFailure(path, c.db, rc, kindName));
    // The count is the table's, the rows are the query's: in a damaged file they may
    // differ, so only a full read says the rest was left.
    if (done == 0)
        return fail(noWords());
    out.notRead = done == toRead && total > done ? int(total - done) : 0;
    out.skipped = out.noWord + out.otherLanguage + out.merged;
    out.skippedWhy = skippedReason(out, total);
    if (ask())
        return fail({});
    return true;
}
