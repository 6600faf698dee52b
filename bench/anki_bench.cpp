// Anki decks in and out, against the bare work in the same run.
// Import: a package of 20,000 notes with 200,000 review-log rows read, mapped and added
// to a fresh word base with every answer and schedule, in one transaction. The bare
// work: the collection inflated with libzip, the same rows stepped through with SQLite,
// and the same words, answers and schedule rows inserted through the client API in one
// transaction.
// Export: a base of 50,000 words (a fifth with a schedule and five answers) written as
// a package without sound. The bare work: the same rows fetched from the base, written
// to an SQLite file in one transaction and zipped with libzip.
#include "BenchBase.h"
#include "platform/ib/IBX.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uAnkiBase.h"
#include "uAnkiExport.h"
#include "uAnkiImport.h"
#include "uAnkiPackage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <functional>

namespace {

// Both imports check their result against this number, so a package that was only partly read
// fails the run.
constexpr int kNotes = 20000;
constexpr int kAnswersPerNote = 10;
constexpr int kRuns = 3;
// Stands both in the models' JSON and in each note's mid, which is how a note finds its fields.
// kDeckId links the cards to their deck in the same way.
constexpr qint64 kTypeId = 1700000000000;
constexpr qint64 kDeckId = 1700000000001;
// In milliseconds, as the review log's ids are; the collection's own creation time below is the
// same moment in seconds.
constexpr qint64 kFirstAnswer = 1640995200000; // 2022-01-01
constexpr qint64 kDay = 86400000;

// Runs all statements in the string and stops at the first that fails. SQLite allocates the
// message, so it has to be released with sqlite3_free, and it may be null.
bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
}

// The collection file zipped as a package's collection.anki2 with an empty media list,
// and removed.
bool zipCollection(const QString& collection, const QString& package) {
    int error = 0;
    zip_t* zip = zip_open(package.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    // libzip only notes the source here and reads the file during zip_close, so the collection
    // must still exist at that point.
    zip_source_t* source = zip_source_file(zip, collection.toUtf8().constData(), 0, -1);
    // The final 0 keeps libzip from freeing the buffer, which is a string literal and lives long
    // enough for zip_close.
    zip_source_t* media = zip_source_buffer(zip, "{}", 2, 0);
    const bool ok = source && media &&
                    zip_file_add(zip, "collection.anki2", source, ZIP_FL_ENC_UTF_8) >= 0 &&
                    zip_file_add(zip, "media", media, ZIP_FL_ENC_UTF_8) >= 0;
    // The order matters: zip_close comes first, so the archive is written before anything else is
    // decided, and the collection is removed only after the package has succeeded.
    return zip_close(zip) == 0 && ok && QFile::remove(collection);
}

// A schema-11 collection of kNotes Basic notes, one card each, kAnswersPerNote answers
// a card, written with SQLite alone and zipped with libzip.
bool makePackage(const QString& dir, const QString& package) {
    const QString collection = dir + QStringLiteral("/collection.anki2");
    sqlite3* db = nullptr;
    if (sqlite3_open(collection.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    // From here on ok carries the state: after a failure the later steps are skipped, while the
    // clean-up at the end still runs.
    bool ok =
        exec(db, "create table col (id integer primary key, crt integer, mod integer, scm "
                 "integer, ver integer, dty integer, usn integer, ls integer, conf text, models "
                 "text, decks text, dconf text, tags text);"
                 "create table notes (id integer primary key, guid text, mid integer, mod "
                 "integer, usn integer, tags text, flds text, sfld integer, csum integer, flags "
                 "integer, data text);"
                 "create table cards (id integer primary key, nid integer, did integer, ord "
                 "integer, mod integer, usn integer, type integer, queue integer, due integer, "
                 "ivl integer, factor integer, reps integer, lapses integer, left integer, odue "
                 "integer, odid integer, flags integer, data text);"
                 "create table revlog (id integer primary key, cid integer, usn integer, ease "
                 "integer, ivl integer, lastIvl integer, factor integer, time integer, type "
                 "integer);"
                 "create table graves (usn integer, oid integer, type integer);");
    // Both places of %1 get the type's id, the key and the "id" inside it. The doubled braces
    // belong to the card templates and pass through unchanged.
    const QByteArray models =
        QStringLiteral("{\"%1\": {\"id\": %1, \"name\": \"Basic\", \"type\": 0, \"flds\": "
                       "[{\"name\": \"Front\", \"ord\": 0}, {\"name\": \"Back\", \"ord\": 1}], "
                       "\"tmpls\": [{\"name\": \"Card 1\", \"ord\": 0, \"qfmt\": "
                       "\"{{Front}}\", \"afmt\": \"{{Back}}\"}]}}")
            .arg(kTypeId)
            .toUtf8();
    const QByteArray decks = QStringLiteral("{\"1\": {\"id\": 1, \"name\": \"Default\"}, \"%1\": "
                                            "{\"id\": %1, \"name\": \"English\"}}")
                                 .arg(kDeckId)
                                 .toUtf8();
    // The JSON contains only double quotes, so it can stand between SQL quotes without escaping.
    // The 11 is the schema version.
    const QByteArray col = "insert into col values (1, 1640995200, 0, 0, 11, 0, 0, 0, '{}', '" +
                           models + "', '" + decks + "', '{}', '{}')";
    // The transaction spans all 240,000 rows that follow; without it SQLite would commit each row
    // on its own. The statements can be prepared only now that the tables exist.
    ok = ok && exec(db, col.constData()) && exec(db, "begin");
    sqlite3_stmt *note = nullptr, *card = nullptr, *answer = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "insert into notes values (?, ?, ?, 0, -1, '', ?, ?, 0, 0, '')", -1,
                            &note, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "insert into cards values (?, ?, ?, 0, 0, -1, 2, 2, 100, 30, "
                            "2500, ?, 0, 0, 0, 0, 0, '')",
                            -1, &card, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "insert into revlog values (?, ?, -1, ?, 1, 0, 2500, ?, 1)", -1,
                            &answer, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kNotes; ++i) {
        // Note ids run without gaps and end just below kFirstAnswer, so a note's position is its
        // id less the first id. bareImport uses this to number its words. Ten times the note id
        // keeps the card ids unique as well.
        const qint64 nid = kFirstAnswer - kNotes + i, cid = nid * 10;
        const QByteArray word = BenchWord(i).toUtf8();
        // The byte 0x1f separates a note's fields: the word for Front, the translation for Back.
        const QByteArray fields = word + '\x1f' + QStringLiteral("перевод %1").arg(i).toUtf8();
        sqlite3_bind_int64(note, 1, nid);
        // SQLITE_TRANSIENT makes SQLite copy the text at once; the temporary byte array is gone
        // when this statement ends.
        sqlite3_bind_text(note, 2, QByteArray::number(nid, 36).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(note, 3, kTypeId);
        sqlite3_bind_text(note, 4, fields.constData(), int(fields.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 5, word.constData(), int(word.size()), SQLITE_TRANSIENT);
        // A statement that has been stepped must be reset before new values can be bound, so the
        // reset counts as part of each row's success.
        ok = sqlite3_step(note) == SQLITE_DONE && sqlite3_reset(note) == SQLITE_OK;
        sqlite3_bind_int64(card, 1, cid);
        sqlite3_bind_int64(card, 2, nid);
        sqlite3_bind_int64(card, 3, kDeckId);
        sqlite3_bind_int(card, 4, kAnswersPerNote);
        ok = ok && sqlite3_step(card) == SQLITE_DONE && sqlite3_reset(card) == SQLITE_OK;
        // An answer's id is its time: three days per round plus one second per note. The second
        // answer of note 2 comes 3 days and 2 seconds after the start. The 20,000 seconds of a
        // round are less than three days, so rounds do not overlap and ids stay unique.
        for (int k = 0; ok && k < kAnswersPerNote; ++k) {
            // Answers days apart, one card's rows interleaved with the others'.
            sqlite3_bind_int64(answer, 1, kFirstAnswer + qint64(k) * 3 * kDay + i * 1000);
            sqlite3_bind_int64(answer, 2, cid);
            // Runs through the four ratings: note 2 gives 3, 4, 1, 2 and then starts over.
            sqlite3_bind_int(answer, 3, 1 + (i + k) % 4);
            sqlite3_bind_int(answer, 4, 3000 + k * 100);
            ok = sqlite3_step(answer) == SQLITE_DONE && sqlite3_reset(answer) == SQLITE_OK;
        }
    }
    // Finalizing a null statement does nothing, so this also holds when a prepare failed. It has
    // to precede sqlite3_close, which refuses to close while statements are open.
    sqlite3_finalize(note);
    sqlite3_finalize(card);
    sqlite3_finalize(answer);
    ok = ok && exec(db, "commit");
    sqlite3_close(db);
    if (!ok)
        return false;
    return zipCollection(collection, package);
}

// Times everything the work does, connecting and clean-up included, and gives -1 for a failure,
// which main tests before it takes a median.
double elapsed(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    if (!work())
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

// The program's import: read, mapped as guessed, added with the answers.
bool programImport(const QString& package, const QString& base, const QString& temp) {
    // The whole collection is read into memory before the base is opened; temp is the directory
    // handed to the reader.
    anki::TCollection c;
    QString error;
    if (!anki::ReadAnkiFile(package, temp, c, &error)) {
        std::fprintf(stderr, "read: %s\n", qPrintable(error));
        return false;
    }
    TDM dm(base);
    if (!dm.ConnectToDataBase().Ok)
        return false;
    // Comes after the connection, because the limits for the texts are asked of the open base.
    const anki::TImportRows rows = anki::ImportRows(c, anki::GuessChoice(c), dm.TextLimits());
    TDM::TWordsImport outcome;
    const TResult r =
        anki::ImportWords(dm, rows, TDM::TExisting::Keep, fsrs::TParameters{}, outcome);
    // Demands all 20,000 words and 200,000 answers, so a time is reported only for the full work.
    // The widening to qint64 matches the type of the counter.
    if (!r.Ok || outcome.Added != kNotes || outcome.Answers != qint64(kNotes) * kAnswersPerNote) {
        std::fprintf(stderr, "import: %s (%lld words, %lld answers)\n", qPrintable(r.eMessage),
                     outcome.Added, outcome.Answers);
        return false;
    }
    dm.Disconnect();
    return true;
}

// The bare work: the member inflated, the rows stepped through, the rows inserted.
bool bareImport(const QString& package, const QString& base, const QString& temp) {
    int error = 0;
    zip_t* zip = zip_open(package.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!zip)
        return false;
    // Has a name of its own in the run's temporary directory, where the SQLite reader below opens
    // it.
    const QString collection = temp + QStringLiteral("/bare.anki2");
    zip_file_t* member = zip_fopen(zip, "collection.anki2", 0);
    QFile out(collection);
    bool ok = member && out.open(QIODevice::WriteOnly);
    char buffer[1 << 16];
    // Copies the member in pieces of 64 KiB, so memory use does not grow with the collection. A
    // short write ends the loop with ok false.
    for (zip_int64_t n = 0; ok && (n = zip_fread(member, buffer, sizeof buffer)) > 0;)
        ok = out.write(buffer, n) == n;
    // Closing writes out what QFile still buffers; SQLite opens the file right after.
    out.close();
    if (member)
        zip_fclose(member);
    zip_close(zip);
    sqlite3* db = nullptr;
    ok = ok && sqlite3_open_v2(collection.toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                               nullptr) == SQLITE_OK;
    struct Note {
        QString word, translation;
    };
    QList<Note> notes;
    QList<std::array<qint64, 4>> answers; // note, time, ease, duration
    // The log names cards while the inserts need notes, so the cards must be read before the log.
    QHash<qint64, qint64> noteOfCard;
    // Prepares the statement, calls row for each row it returns and finalizes it. A false result
    // stops the chain of queries below.
    const auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK)
            return false;
        while (sqlite3_step(q) == SQLITE_ROW)
            row(q);
        sqlite3_finalize(q);
        return true;
    };
    // The row with the models and decks is stepped over but not parsed, which keeps this to the
    // bare reading.
    ok = ok && each("select models, decks from col", [](sqlite3_stmt*) {}) &&
         each("select id, mid, flds from notes order by id",
              [&](sqlite3_stmt* q) {
                  // Splits at the separator that makePackage wrote. value() gives an empty text
                  // for a missing field instead of reading out of range.
                  const QString flds =
                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)));
                  const QStringList f = flds.split(QChar(0x1f));
                  notes.append({f.value(0), f.value(1)});
              }) &&
         each("select id, nid, did, ord from cards",
              [&](sqlite3_stmt* q) {
                  noteOfCard.insert(sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 1));
              }) &&
         each("select id, cid, ease, time, type from revlog order by id", [&](sqlite3_stmt* q) {
             answers.append({noteOfCard.value(sqlite3_column_int64(q, 1)),
                             sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 2),
                             sqlite3_column_int64(q, 3)});
         });
    sqlite3_close(db);
    // The log's rows are not counted here, but a missing note stops the run before anything is
    // inserted.
    if (!ok || notes.size() != kNotes)
        return false;

    // The database is declared before the transaction, and the statements inside the try block
    // after both, so they are destroyed in the reverse order.
    TIBDatabase fb;
    fb.DatabaseName = base;
    fb.Params = {QStringLiteral("user_name=") + QLatin1String(TDM::kDefaultUserName),
                 QStringLiteral("password=") + QLatin1String(TDM::kDefaultPassword),
                 QStringLiteral("lc_ctype=UTF8")};
    TIBTransaction tr(&fb, {QStringLiteral("write"), QStringLiteral("consistency")});
    try {
        fb.Open();
        tr.StartTransaction();
        TIBSQL word(&fb, &tr), review(&fb, &tr), schedule(&fb, &tr);
        word.SetSQL(QStringLiteral("insert into words (N, word, translated) values (:N, :word, "
                                   ":translated)"));
        // Turns milliseconds since 1970 into a timestamp; the placeholder takes the parameter's
        // name, so one text serves all the times below. A double holds whole numbers exactly up to
        // about 9 * 10^15, far above the 1.6 * 10^12 used here.
        const QString time = QStringLiteral("DATEADD(CAST(:%1 AS DOUBLE PRECISION) MILLISECOND TO "
                                            "TIMESTAMP '1970-01-01 00:00:00')");
        review.SetSQL(QStringLiteral("insert into reviews (N, reviewed_at, rating, duration_ms, "
                                     "state, step, stability, difficulty, due) values (:N, %1, "
                                     ":rating, :duration, 2, 0, 3.5, 5.5, %2)")
                          .arg(time.arg("at"), time.arg("due")));
        // State, stability and difficulty are constants: rows of the right shape are written, and
        // no schedule is computed.
        schedule.SetSQL(QStringLiteral("insert into schedule (N, learner, state, step, "
                                       "stability, difficulty, due, last_review, scheduled_days, "
                                       "reviews, lapses) values (:N, CURRENT_USER, 2, 0, 3.5, "
                                       "5.5, %1, %2, 3, 10, 0)")
                            .arg(time.arg("due"), time.arg("last")));
        // The notes were read in the order of their ids, so the position plus one serves as the
        // word's number.
        for (int i = 0; i < notes.size(); ++i) {
            word.ParamByName("N").SetAsInteger(i + 1);
            word.ParamByName("word").SetAsString(notes[i].word);
            word.ParamByName("translated").SetAsString(notes[i].translation);
            word.ExecQuery();
        }
        const qint64 firstNote = kFirstAnswer - kNotes;
        for (const auto& a : std::as_const(answers)) {
            // Undoes the numbering of makePackage: the note with the id firstNote + 2 was inserted
            // as word 3. The difference is at most 19,999, so it fits an int.
            review.ParamByName("N").SetAsInteger(int(a[0] - firstNote + 1));
            review.ParamByName("at").SetValue(double(a[1]));
            // Three days on, the same distance as between two answers of a card in the package.
            review.ParamByName("due").SetValue(double(a[1] + 3 * kDay));
            review.ParamByName("rating").SetAsInteger(int(a[2]));
            review.ParamByName("duration").SetAsInteger(int(a[3]));
            review.ExecQuery();
        }
        for (int i = 0; i < notes.size(); ++i) {
            schedule.ParamByName("N").SetAsInteger(i + 1);
            schedule.ParamByName("due").SetValue(double(kFirstAnswer + 40 * kDay));
            // 27 days are nine steps of three, the round of a card's tenth and last answer.
            schedule.ParamByName("last").SetValue(double(kFirstAnswer + 27 * kDay));
            schedule.ExecQuery();
        }
        tr.Commit();
        fb.Close();
    } catch (const EIBError& e) {
        std::fprintf(stderr, "bare insert: %s\n", qPrintable(e.Message()));
        return false;
    }
    return true;
}

// Has to divide evenly by kScheduledEvery, because main works out the number of answers by integer
// division.
constexpr int kExportWords = 50000;
constexpr int kScheduledEvery = 5; // a fifth of the words have answers
constexpr int kExportAnswers = 5;

// The base the export reads: the generated words, a fifth with answers and a schedule.
bool makeExportBase(const QString& path) {
    if (!MakeBenchBase(path, kExportWords))
        return false;
    TDM dm(path);
    // The answers need the schedule to be ready, so this is asked before any are imported.
    if (!dm.ConnectToDataBase().Ok || !dm.ScheduleReady())
        return false;
    QList<TDM::TWordAnswer> answers;
    // Takes the words 1, 6, 11 and so on up to 49,996, which are 10,000 words. BenchWord gives the
    // very text stored under each number, so the answers can be matched by word.
    for (int i = 1; i <= kExportWords; i += kScheduledEvery)
        for (int k = 0; k < kExportAnswers; ++k)
            answers.append(
                {BenchWord(i), kFirstAnswer + qint64(k) * 4 * kDay + i, 1 + (i + k) % 4, 2500});
    TDM::TReviewImport outcome;
    const TResult r = dm.ImportReviews(answers, fsrs::TParameters{}, outcome);
    // Every word exists and the base has no answers yet, so each one must be added; if any is
    // counted as already there or without a word, the base is refused.
    if (!r.Ok || outcome.Added != answers.size()) {
        std::fprintf(stderr, "answers: %s (%lld written, %lld already, %lld of no word)\n",
                     qPrintable(r.eMessage), outcome.Added, outcome.Already,
                     outcome.MissingAnswers);
        return false;
    }
    return dm.Disconnect();
}

// The program's export: the notes read with their schedules and answers, the package
// written.
bool programExport(const QString& base, const QString& package) {
    TDM dm(base);
    if (!dm.ConnectToDataBase().Ok)
        return false;
    anki::TNotesRead read;
    QString error;
    // The tests run from left to right: the package is written only when reading worked and
    // brought all 50,000 notes.
    if (!anki::ReadExportNotes(dm, anki::TExportScope{}, fsrs::TParameters{}, read, &error) ||
        read.Notes.size() != kExportWords ||
        !anki::WriteAnkiPackage(package, anki::TExportOptions{}, read.Notes, &error)) {
        std::fprintf(stderr, "export: %s\n", qPrintable(error));
        return false;
    }
    return dm.Disconnect();
}

// The bare work: the same rows fetched, written to an SQLite file in one transaction,
// the file zipped.
bool bareExport(const QString& base, const QList<TeWord>& words, int answers, const QString& dir,
                const QString& package) {
    // BareFetch only counts the rows and drops their contents. The texts written below therefore
    // come from words, which main reads outside the timing, while the fetch itself is still paid
    // for here.
    const TBareFetch fetched =
        BareFetch(base, {QStringLiteral("select * from words order by N"),
                         QStringLiteral("select * from schedule"),
                         QStringLiteral("select * from reviews order by N, reviewed_at")});
    if (fetched.ms < 0)
        return false;
    // The tables are created without a check for old ones, so each run needs a directory that
    // holds no collection yet.
    const QString collection = dir + QStringLiteral("/collection.anki2");
    sqlite3* db = nullptr;
    if (sqlite3_open(collection.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = exec(db, "create table notes (id integer primary key, guid text, mid integer, "
                       "mod integer, usn integer, tags text, flds text, sfld integer, csum "
                       "integer, flags integer, data text);"
                       "create table cards (id integer primary key, nid integer, did integer, "
                       "ord integer, mod integer, usn integer, type integer, queue integer, due "
                       "integer, ivl integer, factor integer, reps integer, lapses integer, left "
                       "integer, odue integer, odid integer, flags integer, data text);"
                       "create table revlog (id integer primary key, cid integer, usn integer, "
                       "ease integer, ivl integer, lastIvl integer, factor integer, time integer, "
                       "type integer);") &&
              exec(db, "begin");
    sqlite3_stmt *note = nullptr, *card = nullptr, *answer = nullptr;
    // What is the same in all rows stands in the SQL, so only ids, texts and the card's position
    // are bound.
    ok = ok &&
         sqlite3_prepare_v2(db, "insert into notes values (?, ?, 1, 0, -1, '', ?, ?, 0, 0, '')", -1,
                            &note, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "insert into cards values (?, ?, 1, 0, 0, -1, 0, 0, ?, 0, 2500, 0, "
                            "0, 0, 0, 0, 0, '')",
                            -1, &card, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "insert into revlog values (?, ?, -1, 3, 1, 0, 2500, 2500, 1)", -1,
                            &answer, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < words.size(); ++i) {
        const TeWord& w = words[i];
        // Joins five fields with the separator byte. An empty one still leaves its separator, so
        // the later fields keep their places.
        const QByteArray fields = (w.word + QChar(0x1f) + w.transkript + QChar(0x1f) +
                                   w.translated + QChar(0x1f) + w.verb2 + QChar(0x1f) + w.note)
                                      .toUtf8();
        const QByteArray word = w.word.toUtf8();
        // Note and card share the number i + 1, which is also the id that the answers below point
        // to.
        sqlite3_bind_int64(note, 1, i + 1);
        sqlite3_bind_text(note, 2, QByteArray::number(i, 36).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 3, fields.constData(), int(fields.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(note, 4, word.constData(), int(word.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(note) == SQLITE_DONE && sqlite3_reset(note) == SQLITE_OK;
        sqlite3_bind_int64(card, 1, i + 1);
        sqlite3_bind_int64(card, 2, i + 1);
        // For a new card, due is its place in the queue, here simply the order of the words.
        sqlite3_bind_int(card, 3, i);
        ok = ok && sqlite3_step(card) == SQLITE_DONE && sqlite3_reset(card) == SQLITE_OK;
    }
    for (int i = 0; ok && i < answers; ++i) {
        sqlite3_bind_int64(answer, 1, kFirstAnswer + i);
        // Integer division groups the answers by five: i = 7 gives 1 + 1 * 5 = 6, so answers 5 to
        // 9 belong to card 6. These are the cards that makeExportBase chose.
        sqlite3_bind_int64(answer, 2, 1 + i / kExportAnswers * kScheduledEvery);
        ok = sqlite3_step(answer) == SQLITE_DONE && sqlite3_reset(answer) == SQLITE_OK;
    }
    sqlite3_finalize(note);
    sqlite3_finalize(card);
    sqlite3_finalize(answer);
    ok = ok && exec(db, "commit");
    sqlite3_close(db);
    // Zips only after the commit and the close, when the file on disk is complete.
    return ok && zipCollection(collection, package);
}

} // namespace

// Exits with 0 when both directions stay within twice the bare work, with 2 when one does not, and
// with 1 when a step fails.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("deck.apkg"));
    // Made once and only read afterwards, so all runs of both sides import the same package.
    if (!makePackage(dir.path(), package)) {
        std::fprintf(stderr, "cannot make the package\n");
        return 1;
    }
    std::vector<double> ours, bare;
    for (int run = 0; run < kRuns; ++run) {
        // Each run and each side gets a base of its own: a second import would meet the words of
        // the first, and the expected counts would not come out.
        const QString a = dir.filePath(QStringLiteral("ours%1.fdb").arg(run));
        const QString b = dir.filePath(QStringLiteral("bare%1.fdb").arg(run));
        QString error;
        if (!CreateWordBase(a, &error) || !CreateWordBase(b, &error)) {
            std::fprintf(stderr, "cannot create base: %s\n", qPrintable(error));
            return 1;
        }
        // The schedule's tables come with the first open.
        {
            // Opened outside the timing, because bareImport inserts into these tables and does not
            // create them. For the other base the first open falls inside programImport and is
            // timed.
            TDM dm(b);
            if (!dm.ConnectToDataBase().Ok)
                return 1;
        }
        // Separate directories, so neither side meets the other's extracted files; they are
        // removed at the end of the run.
        QTemporaryDir tempA, tempB;
        ours.push_back(elapsed([&] { return programImport(package, a, tempA.path()); }));
        bare.push_back(elapsed([&] { return bareImport(package, b, tempB.path()); }));
        if (ours.back() < 0 || bare.back() < 0)
            return 1;
    }
    const double o = Median(ours), b = Median(bare);
    std::printf("anki import: %d notes, %d review-log rows, package %.1f MB\n", kNotes,
                kNotes * kAnswersPerNote, double(QFile(package).size()) / 1e6);
    std::printf("  program %.0f ms, bare work %.0f ms: %.2fx (target <= 2x)\n", o, b, o / b);

    const QString base = dir.filePath(QStringLiteral("export.fdb"));
    // Built once for all runs, since both exports only read from it.
    if (!makeExportBase(base)) {
        std::fprintf(stderr, "cannot make the export's base\n");
        return 1;
    }
    // Loaded once before the timed runs and handed to bareExport as the texts to write.
    QList<TeWord> words;
    {
        TDM dm(base);
        QString error;
        if (!dm.ConnectToDataBase().Ok || !dm.ReadAllWords(words, &error))
            return 1;
    }
    // Evaluated from left to right: 50,000 / 5 = 10,000 words with five answers each, 50,000 in
    // all.
    const int answers = kExportWords / kScheduledEvery * kExportAnswers;
    std::vector<double> oursOut, bareOut;
    qint64 packageBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        const QString a = dir.filePath(QStringLiteral("ours%1.apkg").arg(run));
        const QString c = dir.filePath(QStringLiteral("bare%1.apkg").arg(run));
        QTemporaryDir temp;
        oursOut.push_back(elapsed([&] { return programExport(base, a); }));
        bareOut.push_back(
            elapsed([&] { return bareExport(base, words, answers, temp.path(), c); }));
        if (oursOut.back() < 0 || bareOut.back() < 0)
            return 1;
        // The size printed is that of the program's package from the last run, not of the bare
        // one.
        packageBytes = QFile(a).size();
    }
    const double oo = Median(oursOut), bo = Median(bareOut);
    std::printf("anki export: %d words, %d answers, no sound, package %.1f MB\n", kExportWords,
                answers, double(packageBytes) / 1e6);
    std::printf("  program %.0f ms, bare work %.0f ms: %.2fx (target <= 2x)\n", oo, bo, oo / bo);
    // Both comparisons are made before the choice: an import of 900 ms against 500 passes its
    // half, as 900 is within 1000, but a slow export still gives 2.
    return o <= 2 * b && oo <= 2 * bo ? 0 : 2;
}
