/*
 * Builds SQLite files laid out like e-reader vocabulary databases, and can fill a Kindle one with
 * made-up lookups whose content depends on the requested count alone. MakeKindleVocabDb creates
 * the tables, then inserts books, words and lookups through three prepared statements inside one
 * transaction. SqliteExec runs SQL text against a file, and SqlText quotes values for such text.
 * Both database functions open their own connection, return false on failure and, if the caller
 * passed an error string, put the failed step and SQLite's message in it.
 */
#include "ReaderFixtures.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

// The inserts in MakeKindleVocabDb give values by position, without column names, so a column
// added, dropped or moved here must be matched there.
const char* const kKindleSchema =
    "CREATE TABLE WORDS (id TEXT PRIMARY KEY NOT NULL, word TEXT, stem TEXT, lang TEXT, "
    "category INTEGER DEFAULT 0, timestamp INTEGER DEFAULT 0, profileid TEXT);"
    "CREATE TABLE LOOKUPS (id TEXT PRIMARY KEY NOT NULL, word_key TEXT, book_key TEXT, "
    "dict_key TEXT, pos TEXT, usage TEXT, timestamp INTEGER DEFAULT 0);"
    "CREATE TABLE BOOK_INFO (id TEXT PRIMARY KEY NOT NULL, asin TEXT, guid TEXT, lang TEXT, "
    "title TEXT, authors TEXT);"
    "CREATE TABLE DICT_INFO (id TEXT PRIMARY KEY NOT NULL, asin TEXT, langin TEXT, "
    "langout TEXT);"
    "CREATE TABLE METADATA (id TEXT PRIMARY KEY NOT NULL, dsname TEXT, sscnt INTEGER, "
    "profileid TEXT);"
    "CREATE INDEX LOOKUPS_WORD ON LOOKUPS (word_key);";

// A word can stand in vocabulary once, whatever title it came from. create_time has no default, so
// an insert must supply it.
const char* const kKOReaderSchema =
    "CREATE TABLE title (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE, "
    "filter INTEGER NOT NULL DEFAULT 1);"
    "CREATE TABLE vocabulary (word TEXT NOT NULL UNIQUE PRIMARY KEY, title_id INTEGER, "
    "create_time INTEGER NOT NULL, review_time INTEGER, due_time INTEGER NOT NULL DEFAULT 0, "
    "review_count INTEGER NOT NULL DEFAULT 0, prev_context TEXT, next_context TEXT, "
    "streak_count INTEGER NOT NULL DEFAULT 0, FOREIGN KEY(title_id) REFERENCES title(id));";

// Text alone is the key of WordList, so the same word from a second volume collides with the
// first.
const char* const kKoboSchema =
    "CREATE TABLE content (ContentID TEXT NOT NULL, ContentType TEXT NOT NULL, MimeType TEXT, "
    "BookID TEXT, BookTitle TEXT, Title TEXT, Attribution TEXT, PRIMARY KEY (ContentID));"
    "CREATE TABLE WordList (Text TEXT NOT NULL, VolumeId TEXT NOT NULL, DictSuffix TEXT NOT "
    "NULL, DateCreated TEXT NOT NULL, PRIMARY KEY (Text));";

namespace {

// Closes the connection on each way out of a function. sqlite3_open_v2 usually leaves a handle to
// close even when it fails, and closing a null one does nothing. Prepared statements must be
// finalized before this runs, or sqlite3_close refuses and the connection stays open.
struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }
};

// Returns false so that a caller can report and leave in one statement. The message is copied
// while the connection is still open, since the caller's Db closes it only after the return value
// is made. A null db means SQLite could not even allocate the handle.
bool failWith(QString* error, sqlite3* db, const char* what) {
    if (error)
        *error = QString::fromUtf8(what) + QStringLiteral(": ") +
                 QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    return false;
}

// A fixed sequence of numbers, so the same count makes the same file.
struct Lcg {
    quint64 s = 0x2545F4914F6CDD1DULL;
    // Gives 0 to n - 1; n must be above zero. The product wraps at 64 bits by design, and the
    // shift keeps the upper 31 bits, because the low bits of such a generator repeat after short
    // cycles.
    int next(int n) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((s >> 33) % quint64(n));
    }
};

const char* const kRoots[] = {
    "abandon", "balance", "capture",  "dwell",    "echo",    "falter",  "gather",  "hover",
    "imagine", "justify", "kindle",   "linger",   "murmur",  "neglect", "obscure", "ponder",
    "quiver",  "reckon",  "shiver",   "tremble",  "utter",   "venture", "wander",  "yearn",
    "conceal", "dread",   "glimpse",  "haunt",    "intrude", "lament",  "mend",    "nudge",
    "pledge",  "ransack", "scorn",    "thrive",   "unravel", "vanish",  "wither",  "beckon",
    "cherish", "defy",    "endure",   "flourish", "grumble", "heed",    "loathe",  "mutter",
    "plead",   "relish",  "scatter",  "stumble",  "sway",    "tangle",  "whisper", "brood",
    "clutch",  "cower",   "dazzle",   "embark",   "flinch",  "gleam",   "hinder",  "kneel",
    "loom",    "meddle",  "nestle",   "oblige",   "perish",  "quell",   "rally",   "saunter",
    "shudder", "smother", "squander", "stagger",  "summon",  "swagger", "taunt",   "tether",
    "topple",  "trudge",  "unfold",   "uphold",   "vex",     "waver",   "wince",   "writhe",
    "yield",   "bristle", "coax",     "dangle",   "drift",   "fumble",  "glare",   "grope",
    "hurl",    "jostle",  "leer",     "lurch",    "mourn",   "pluck",   "prowl",   "recoil",
    "rummage", "scowl",   "seethe",   "shrug",    "slouch",  "snatch",  "sneer",   "sprawl",
    "stifle",  "strut",   "swoon",    "throb",    "tinker",  "tousle",  "twitch",  "veer",
    "wallow",  "whimper", "wrangle",
};
const char* const kPrefixes[] = {"", "re", "un", "over", "mis", "out", "under", "fore"};
// Endings that make a new word of a stem, each kept as a stem of its own.
const char* const kSuffixes[] = {"", "er", "ment", "able", "ful", "less", "ness", "ly"};
const char* const kEndings[] = {"", "s", "ed", "ing"};
// The draws below use literal sizes: 5 for this list and the sentences, 4 for the endings. A list
// that changes length needs its draw changed too.
const char* const kGerman[] = {"Gemütlichkeit", "Fernweh", "Zeitgeist", "Schadenfreude",
                               "Weltschmerz"};
const char* const kSentences[] = {
    "She said the %1 was never quite what the old man in the harbour had promised her.",
    "By the time the rain stopped, even the dogs had learned to %1 without a sound.",
    "\"You'll %1 it soon enough,\" he answered, turning the lamp down for the night.",
    "Nobody in the village could explain why the letters kept %1 after the funeral.",
    "It was the kind of %1 that follows a man from one town to the next, unasked.",
};

} // namespace

// Creates the file if it is absent. The text may hold several statements; execution stops at the
// first that fails, and what earlier ones committed stays.
bool SqliteExec(const QString& path, const QString& sql, QString* error) {
    Db d;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &d.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return failWith(error, d.db, "open");
    if (sqlite3_exec(d.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failWith(error, d.db, "exec");
    return true;
}

// A null string becomes the bare word NULL, an empty one that is not null becomes ''. Quotes
// inside are doubled: it's gives 'it''s'.
QString SqlText(const QString& s) {
    if (s.isNull())
        return QStringLiteral("NULL");
    QString q = s;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

bool MakeKindleVocabDb(const QString& path, int lookups, QString* error) {
    // An old file would make CREATE TABLE fail on tables that already exist.
    QFile::remove(path);
    Db d;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &d.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return failWith(error, d.db, "open");
    // The tables are committed before BEGIN opens the transaction for the rows. Without it each
    // insert would be a commit of its own, far slower. A failure later on rolls the rows back when
    // the connection closes and leaves the empty tables.
    const QByteArray schema = QByteArray(kKindleSchema) + "BEGIN;";
    if (sqlite3_exec(d.db, schema.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failWith(error, d.db, "schema");

    sqlite3_stmt* book = nullptr;
    sqlite3_stmt* word = nullptr;
    sqlite3_stmt* lookup = nullptr;
    // Works after a partly failed prepare as well: the statements not reached are still null,
    // which sqlite3_finalize ignores.
    auto finish = [&] {
        sqlite3_finalize(book);
        sqlite3_finalize(word);
        sqlite3_finalize(lookup);
    };
    if (sqlite3_prepare_v2(d.db, "INSERT INTO BOOK_INFO VALUES (?1, ?2, ?3, 'en', ?4, ?5)", -1,
                           &book, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(d.db, "INSERT OR IGNORE INTO WORDS VALUES (?1, ?2, ?3, ?4, 0, ?5, '')",
                           -1, &word, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(d.db, "INSERT INTO LOOKUPS VALUES (?1, ?2, ?3, '', '', ?4, ?5)", -1,
                           &lookup, nullptr) != SQLITE_OK) {
        finish();
        return failWith(error, d.db, "prepare");
    }
    auto bind = [](sqlite3_stmt* st, int i, const QByteArray& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy; many values passed here are temporaries
        // that are gone before the statement runs.
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    // The reset readies the statement for the next row but keeps its bindings, so each row must
    // bind all its parameters again. A word skipped by OR IGNORE also ends in SQLITE_DONE and
    // counts as success.
    auto run = [&](sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    };

    constexpr int kBooks = 25;
    for (int b = 0; b < kBooks; ++b) {
        const QByteArray id = "CR!BOOK" + QByteArray::number(b) + ":EBOK";
        bind(book, 1, id);
        bind(book, 2, "B00" + QByteArray::number(1000000 + b));
        bind(book, 3, id);
        bind(book, 4,
             "The " + QByteArray(kRoots[b]) + " of Willow Street, Volume " +
                 QByteArray::number(b + 1));
        bind(book, 5, "Author Number " + QByteArray::number(b));
        if (!run(book)) {
            finish();
            return failWith(error, d.db, "book");
        }
    }

    constexpr int kRootCount = int(sizeof kRoots / sizeof *kRoots);
    constexpr int kPrefixCount = int(sizeof kPrefixes / sizeof *kPrefixes);
    constexpr int kSuffixCount = int(sizeof kSuffixes / sizeof *kSuffixes);
    Lcg rnd;
    QList<QByteArray> known;
    const qint64 start = 1672531200000LL; // 2023-01-01T00:00:00Z
    // Spreads the lookups over 365 days: 1000 of them lie 31,536,000 ms apart, under nine hours.
    // With no lookups the division is skipped and the file holds just the books.
    const qint64 step = lookups > 0 ? 365LL * 86400000 / lookups : 0;
    for (int i = 0; i < lookups; ++i) {
        QByteArray stem, form, lang = "en";
        // About one lookup in 50 is German. The order and number of draws shape all that follows,
        // so an extra draw anywhere changes the whole file.
        if (rnd.next(50) == 0) {
            lang = "de";
            stem = form = kGerman[rnd.next(5)];
        } else if (!known.isEmpty() && rnd.next(4) == 0) {
            // About a quarter of the other lookups return to an earlier stem in its bare form. If
            // that stem was first met as "trembled", "tremble" becomes a second word row with the
            // same stem.
            stem = known.at(rnd.next(int(known.size())));
            form = stem;
        } else {
            // Distinct stems first, so a long file keeps finding new words.
            const int n = int(known.size());
            // Roots turn fastest, then prefixes, then suffixes. For n = 1000, 1000 % 123 picks
            // "quiver" and made is 8, so the prefix is back at the empty one and the suffix moves
            // on to "er": "quiverer".
            const int made = n / kRootCount; // the root's turn, its prefix and suffix
            stem = QByteArray(kPrefixes[made % kPrefixCount]) + kRoots[n % kRootCount] +
                   kSuffixes[(made / kPrefixCount) % kSuffixCount];
            // Past every made word (7,872 of them), a number keeps them distinct.
            if (n >= kRootCount * kPrefixCount * kSuffixCount)
                stem += QByteArray::number(n / (kRootCount * kPrefixCount * kSuffixCount));
            const QByteArray ending = kEndings[rnd.next(4)];
            form = stem;
            if (form.endsWith('e') && (ending == "ed" || ending == "ing"))
                form.chop(1); // "tremble": "trembled", "trembling"
            form += ending;
            known.append(stem);
        }
        // The added part stays under a minute, so times keep rising while the step is at least
        // 60,000 ms, that is up to 525,600 lookups.
        const qint64 when = start + i * step + rnd.next(60000);
        const QByteArray wordId = lang + ":" + form;
        bind(word, 1, wordId);
        bind(word, 2, form);
        bind(word, 3, stem);
        bind(word, 4, lang);
        sqlite3_bind_int64(word, 5, when);
        const QByteArray usage =
            QString::fromUtf8(kSentences[rnd.next(5)]).arg(QString::fromUtf8(form)).toUtf8();
        bind(lookup, 1, QByteArray::number(i));
        bind(lookup, 2, wordId);
        // Deals lookups to the books in equal runs, in order: of 1000, numbers 0 to 39 fall in
        // book 0 and 40 starts book 1. As i is below lookups, the result stays below kBooks.
        bind(lookup, 3, "CR!BOOK" + QByteArray::number(i * kBooks / qMax(lookups, 1)) + ":EBOK");
        bind(lookup, 4, usage);
        sqlite3_bind_int64(lookup, 5, when);
        // The word goes in first, and a form seen before keeps its first row and the time of its
        // first lookup.
        if (!run(word) || !run(lookup)) {
            finish();
            return failWith(error, d.db, "lookup");
        }
    }
    finish();
    if (sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failWith(error, d.db, "commit");
    return true;
}
