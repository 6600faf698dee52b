// The learning schedule's rows: the answers (reviews) and each word's schedule, for
// the base's current user, and the tables themselves on an older base.
#include "uDMPrivate.h"
#include "uFunctions.h"
#include "uSchema.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

#include <cmath>

using namespace dm_private;

namespace {

// Times travel as milliseconds since the epoch, as doubles (exact at this size; the
// bases are of SQL dialect 1, which has no BIGINT); the columns hold UTC.
const QString kEpoch = QStringLiteral("TIMESTAMP '1970-01-01 00:00:00'");
// Words marked learned keep their schedule but wait outside the queue and its counts.
const QString kNotLearned = QStringLiteral("(w.hidden is null or w.hidden = 0)");

} // namespace

// Writes the time as a number into the text, for statements that are to be complete without
// parameters. 86400000 gives 1970-01-02 00:00:00.
QString TDM::TimeLiteral(int64_t ms) {
    return QStringLiteral("DATEADD(CAST(%1 AS DOUBLE PRECISION) MILLISECOND TO %2)")
        .arg(ms)
        .arg(kEpoch);
}

namespace {

// The same expression as TimeLiteral with a named parameter in place of the number; setTime binds
// it under that name. The cast tells the engine the parameter's type, and a null bound to it makes
// the whole expression null, which bindSchedule uses for a missing last review.
QString timeParam(const char* name) {
    return QStringLiteral("DATEADD(CAST(:%1 AS DOUBLE PRECISION) MILLISECOND TO %2)")
        .arg(QLatin1String(name), kEpoch);
}

void setTime(TIBSQL& q, const char* name, int64_t ms) {
    q.ParamByName(QLatin1String(name)).SetValue(QVariant(double(ms)));
}

// Rounds instead of cutting off, so a value that arrives as 999.9999 is read as 1000. A null turns
// into 0, that is the epoch itself, so a column that may be null has to be tested before this is
// called.
int64_t timeOf(const TIBField& f) {
    return std::llround(f.AsVariant().toDouble());
}

// The reverse of timeParam: the column comes back as milliseconds since the epoch, or as null when
// the column is null.
QString timeColumn(const char* column) {
    return QStringLiteral("DATEDIFF(MILLISECOND FROM %1 TO %2)").arg(kEpoch, QLatin1String(column));
}

// Binds the five values that a review row and a schedule row have in common. The review insert,
// the review update and the schedule upsert all have to use these parameter names.
void bindCard(TIBSQL& q, const fsrs::TCard& c) {
    q.ParamByName("state").SetAsInteger(int(c.State));
    q.ParamByName("step").SetAsInteger(c.Step);
    q.ParamByName("stability").SetValue(c.Stability);
    q.ParamByName("difficulty").SetValue(c.Difficulty);
    setTime(q, "due", c.Due);
}

// Neither id nor learner is in the column list, so the table itself supplies them. RecordAnswer
// therefore has to ask for the id after the insert.
QString reviewInsertText() {
    return QStringLiteral("INSERT INTO reviews (N, reviewed_at, rating, duration_ms, state, "
                          "step, stability, difficulty, due) VALUES (:N, %1, :rating, "
                          ":duration, :state, :step, :stability, :difficulty, %2)")
        .arg(timeParam("at"), timeParam("due"));
}

// Each word text with the lowest number that holds it, read exactly (the engine's
// equality would ignore trailing blanks); `key` turns a stored text into the key it
// is looked up by.
QHash<QString, int32_t> firstNumberOfTexts(TIBSQL& q,
                                           const std::function<QString(const QString&)>& key) {
    QHash<QString, int32_t> numberOf;
    q.SetSQL(QStringLiteral("select N, word from words order by N"));
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) {
        const QString text = key(q.Fields(1).AsString());
        // The rows come in rising N and insert() would replace an earlier entry, so this test is
        // what keeps the lowest number. With "fox" at 5 and at 9, the result is 5.
        if (!numberOf.contains(text))
            numberOf.insert(text, int32_t(q.Fields(0).AsInteger()));
    }
    q.Close();
    return numberOf;
}

// MATCHING (N, learner) updates the user's row for the word when there is one and inserts it
// otherwise, so callers need not know whether the word was scheduled before.
QString scheduleUpsertText() {
    return QStringLiteral("UPDATE OR INSERT INTO schedule (N, learner, state, step, stability, "
                          "difficulty, due, last_review, scheduled_days, reviews, lapses) VALUES "
                          "(:N, CURRENT_USER, :state, :step, :stability, :difficulty, %1, %2, "
                          ":days, :reviews, :lapses) MATCHING (N, learner)")
        .arg(timeParam("due"), timeParam("last"));
}

void bindSchedule(TIBSQL& q, int32_t n, const fsrs::TCard& c) {
    q.ParamByName("N").SetAsInteger(n);
    bindCard(q, c);
    // A card never reviewed binds null, and last_review is then stored as null; cardAt turns that
    // null back into an empty LastReview.
    if (c.LastReview)
        setTime(q, "last", *c.LastReview);
    else
        q.ParamByName("last").SetValue(QVariant());
    q.ParamByName("days").SetAsInteger(c.ScheduledDays);
    q.ParamByName("reviews").SetAsInteger(c.Reps);
    q.ParamByName("lapses").SetAsInteger(c.Lapses);
}

// cardAt reads these nine columns by position, so a column added or moved here must be added or
// moved there too. queueStatements also looks for the text "state," in this list to put the table
// alias before it.
QString cardColumns() {
    return QStringLiteral("state, step, stability, difficulty, %1, %2, scheduled_days, reviews, "
                          "lapses")
        .arg(timeColumn("due"), timeColumn("last_review"));
}

// A schedule row's card from the columns cardColumns() names, starting at `first`.
fsrs::TCard cardAt(const TIBSQL& q, int first) {
    // ReadSchedule passes 0 for `first`; ReadAllSchedules and ReadQueueInput pass 1, because N
    // stands before the card's columns in their statements.
    fsrs::TCard c;
    c.State = fsrs::TState(q.Fields(first).AsInteger());
    c.Step = int(q.Fields(first + 1).AsInteger());
    c.Stability = q.Fields(first + 2).AsVariant().toDouble();
    c.Difficulty = q.Fields(first + 3).AsVariant().toDouble();
    c.Due = timeOf(q.Fields(first + 4));
    // Without the null test a card with no last review would seem to have been reviewed at the
    // epoch.
    if (!q.Fields(first + 5).AsVariant().isNull())
        c.LastReview = timeOf(q.Fields(first + 5));
    c.ScheduledDays = int(q.Fields(first + 6).AsInteger());
    c.Reps = int(q.Fields(first + 7).AsInteger());
    c.Lapses = int(q.Fields(first + 8).AsInteger());
    return c;
}

// With "concurrency" every statement of the transaction sees the base as it was at the start.
// Under kReadOptions each statement sees what has been committed by then, which is enough for
// methods that run a single one.
const QStringList kSnapshotOptions = {QStringLiteral("read"), QStringLiteral("concurrency")};

QString ratingRefusal(int rating) {
    return QStringLiteral("The rating %1 is not one of 1 (again), 2 (hard), 3 (good), 4 (easy); "
                          "the answer is not saved")
        .arg(rating);
}

// Names only the columns that a replay computes, so updating a stored answer leaves its time,
// rating and duration as they were given.
QString reviewCardText() {
    return QStringLiteral("state = :state, step = :step, stability = :stability, difficulty = "
                          ":difficulty, due = %1")
        .arg(timeParam("due"));
}

} // namespace

// A base made before the schedule gets its tables on the first open, all in one
// transaction; the words are not touched. A base that cannot take them (no right to
// change it) still opens, without the schedule.
void TDM::ensureScheduleLocked() {
    // Starts from "not available", so any failure below leaves the schedule off, with the reason
    // in scheduleFault_. scheduleWrite and scheduleRead look at this flag before they touch the
    // tables.
    scheduleReady_ = false;
    scheduleFault_.clear();
    TIBTransaction tr(&IBDatabase1, writeOptions());
    try {
        tr.StartTransaction();
        TIBSQL q(&IBDatabase1, &tr);
        q.SetSQL(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in "
                                "('%1', '%2')")
                     .arg(QLatin1String(kScheduleTables[0]), QLatin1String(kScheduleTables[1])));
        q.ExecQuery();
        const qint64 present = q.Eof() ? 0 : q.Fields(0).AsInteger();
        q.Close();
        // The tables are made only when none of them is there. A base holding just some of them is
        // left unchanged and reported as a fault, because the create statements would run into the
        // table that exists.
        if (present == 0) {
            for (const QString& ddl : ScheduleSchema()) {
                q.SetSQL(ddl);
                q.ExecQuery();
            }
        }
        tr.Commit();
        // Decided after the commit, so a commit that fails cannot leave the flag set for tables
        // that were never made.
        scheduleReady_ = present == 0 || present == qint64(std::size(kScheduleTables));
        if (!scheduleReady_)
            scheduleFault_ = QStringLiteral("the base holds only part of the schedule's tables");
    } catch (const EIBError& e) {
        rollbackQuietly(tr);
        scheduleFault_ = e.Message();
    }
}

// Runs `body` in a write transaction of its own and commits when it returns. An EIBError from the
// body, thrown by the engine or on purpose to stop, rolls back everything it wrote. The store's
// lock is held throughout and is not recursive, so a body, or a callback it runs, must not call a
// method that opens a Session: it would wait for itself.
TResult TDM::scheduleWrite(int32_t N, const std::function<void(TIBSQL&)>& body) {
    Session s(*this);
    TResult r;
    r.N = N;
    TIBTransaction tr(&IBDatabase1, writeOptions());
    // Both refusals come before the transaction starts, so there is nothing to roll back on these
    // returns.
    if (refusedByBatch(tr, r))
        return r;
    if (!scheduleReady_) {
        r.eMessage = QStringLiteral("The schedule is not available: ") + scheduleFault_;
        return r;
    }
    try {
        tr.StartTransaction();
        TIBSQL q(&IBDatabase1, &tr);
        body(q);
        tr.Commit();
        r.Ok = true;
    } catch (const EIBError& e) {
        rollbackQuietly(tr);
        r.eMessage = e.Message();
    }
    return r;
}

// The reading counterpart of scheduleWrite; it does not ask refusedByBatch, so a running batch
// does not refuse it. The bodies fill the caller's lists row by row, and a failure midway leaves
// the rows read so far in them, so the lists count only when the result is true.
bool TDM::scheduleRead(const QStringList& options, QString* error,
                       const std::function<void(TIBSQL&)>& body) {
    Session s(*this);
    if (!scheduleReady_ || !IBDatabase1.Connected()) {
        if (error)
            *error = scheduleFault_;
        return false;
    }
    TIBTransaction tr(&IBDatabase1, options);
    try {
        tr.StartTransaction();
        TIBSQL q(&IBDatabase1, &tr);
        body(q);
        tr.Commit();
        return true;
    } catch (const EIBError& e) {
        rollbackQuietly(tr);
        if (error)
            *error = e.Message();
        return false;
    }
}

// An empty result can mean that the word has no schedule or that the read failed. `failed` tells
// the two apart; a caller that passes null cannot.
std::optional<fsrs::TCard> TDM::ReadSchedule(int32_t N, bool* failed) {
    std::optional<fsrs::TCard> card;
    const bool read = scheduleRead(kReadOptions, nullptr, [&](TIBSQL& q) {
        q.SetSQL(QStringLiteral("select ") + cardColumns() +
                 QStringLiteral(" from schedule where N = :N and learner = CURRENT_USER"));
        q.ParamByName("N").SetAsInteger(N);
        q.ExecQuery();
        if (!q.Eof())
            card = cardAt(q, 0);
        q.Close();
    });
    if (failed)
        *failed = !read;
    // The card may have been filled in before the commit failed, so it is returned only when the
    // whole read succeeded.
    return read ? card : std::nullopt;
}

// Stores the answer and the word's new schedule in one transaction, so neither can be saved
// without the other. `after` is the card the caller has already worked out; the same values go
// into the review row and the schedule row.
TResult TDM::RecordAnswer(int32_t N, int64_t reviewedAt, int rating, int durationMs,
                          const fsrs::TCard& after, int64_t* reviewId) {
    if (rating < fsrs::Again || rating > fsrs::Easy) {
        // Refused before the base is asked: its own check's text names a constraint.
        TResult refused;
        refused.N = N;
        refused.eMessage = ratingRefusal(rating);
        return refused;
    }
    int64_t id = 0;
    TResult r = scheduleWrite(N, [&](TIBSQL& q) {
        q.SetSQL(reviewInsertText());
        q.ParamByName("N").SetAsInteger(N);
        setTime(q, "at", reviewedAt);
        q.ParamByName("rating").SetAsInteger(rating);
        q.ParamByName("duration").SetAsInteger(durationMs);
        bindCard(q, after);
        q.ExecQuery();
        // The row just written is the word's newest for this learner: the transaction
        // holds the table for writing, so no other answer can come between.
        q.SetSQL(
            QStringLiteral("select max(id) from reviews where N = :N and learner = CURRENT_USER"));
        q.ParamByName("N").SetAsInteger(N);
        q.ExecQuery();
        id = q.Eof() ? 0 : q.Fields(0).AsInteger();
        q.Close();
        q.SetSQL(scheduleUpsertText());
        bindSchedule(q, N, after);
        q.ExecQuery();
    });
    // The id is handed out only when the transaction was committed, so the caller does not get the
    // number of a row that was rolled back. UndoAnswer takes this id.
    if (r.Ok && reviewId)
        *reviewId = id;
    return r;
}

// Removes the answer and puts the schedule back to `before` in the same transaction. An empty
// `before` means the word had no schedule until that answer, so its row is deleted instead of
// written.
TResult TDM::UndoAnswer(int64_t reviewId, int32_t N, const std::optional<fsrs::TCard>& before) {
    return scheduleWrite(N, [&](TIBSQL& q) {
        // The word and the user stand beside the id, so an id that belongs to another word or
        // another learner deletes nothing.
        q.SetSQL(QStringLiteral("DELETE FROM reviews WHERE id = :id AND N = :N AND learner = "
                                "CURRENT_USER"));
        q.ParamByName("id").SetAsInteger(reviewId);
        q.ParamByName("N").SetAsInteger(N);
        q.ExecQuery();
        if (before) {
            q.SetSQL(scheduleUpsertText());
            bindSchedule(q, N, *before);
        } else {
            q.SetSQL(
                QStringLiteral("DELETE FROM schedule WHERE N = :N AND learner = CURRENT_USER"));
            q.ParamByName("N").SetAsInteger(N);
        }
        q.ExecQuery();
    });
}

bool TDM::ReadReviews(int32_t N, QList<TReview>& out, QString* error) {
    return readReviews(&N, out, error);
}

bool TDM::ReadAllReviews(QList<TReview>& out, QString* error) {
    return readReviews(nullptr, out, error);
}

// A null N reads the answers to all the user's words, otherwise those of one word. The rows come
// grouped by word and in time order, with the id deciding between answers of the same millisecond.
bool TDM::readReviews(const int32_t* N, QList<TReview>& out, QString* error) {
    out.clear();
    return scheduleRead(kReadOptions, error, [&](TIBSQL& q) {
        q.SetSQL(
            QStringLiteral("select id, N, %1, rating, duration_ms from reviews where "
                           "learner = CURRENT_USER%2 order by N, reviewed_at, id")
                .arg(timeColumn("reviewed_at"), N ? QStringLiteral(" and N = :N") : QString()));
        // The parameter exists only when the condition was put into the text above, so it is bound
        // under the same test.
        if (N)
            q.ParamByName("N").SetAsInteger(*N);
        q.ExecQuery();
        while (!q.Eof()) {
            out << TReview{q.Fields(0).AsInteger(), int32_t(q.Fields(1).AsInteger()),
                           timeOf(q.Fields(2)), int(q.Fields(3).AsInteger()),
                           int(q.Fields(4).AsInteger())};
            q.Next();
        }
        q.Close();
    });
}

// The words table is not joined, so the cards of words marked learned are included, which the
// queue leaves out.
bool TDM::ReadAllSchedules(QHash<int32_t, fsrs::TCard>& out, QString* error) {
    out.clear();
    return scheduleRead(kReadOptions, error, [&](TIBSQL& q) {
        q.SetSQL(QStringLiteral("select N, ") + cardColumns() +
                 QStringLiteral(" from schedule where learner = CURRENT_USER"));
        q.ExecQuery();
        while (!q.Eof()) {
            out.insert(int32_t(q.Fields(0).AsInteger()), cardAt(q, 1));
            q.Next();
        }
        q.Close();
    });
}

// Gives the word's text with each answer, as ImportReviews needs it to find the word again by text
// instead of by number. The join drops answers whose number has no row in words.
bool TDM::ReadHistory(QList<TWordAnswer>& out, QString* error) {
    out.clear();
    return scheduleRead(kReadOptions, error, [&](TIBSQL& q) {
        q.SetSQL(
            QStringLiteral("select w.word, %1, r.rating, r.duration_ms, r.N from reviews r join "
                           "words w on w.N = r.N where r.learner = CURRENT_USER order by "
                           "r.N, r.reviewed_at, r.id")
                .arg(timeColumn("r.reviewed_at")));
        q.ExecQuery();
        while (!q.Eof()) {
            out << TWordAnswer{q.Fields(0).AsString(), timeOf(q.Fields(1)),
                               int(q.Fields(2).AsInteger()), int(q.Fields(3).AsInteger()),
                               int32_t(q.Fields(4).AsInteger())};
            q.Next();
        }
        q.Close();
    });
}

namespace {

// Adds answers to a word's stored ones and replays its whole history in time order:
// the review rows' computed columns and the schedule row are written anew.
class ReplayWriter {
public:
    // The four statements get their text once here, and Add then only binds values for each word.
    // They all run in the caller's transaction, so its commit or rollback decides about everything
    // the replay writes.
    ReplayWriter(TIBDatabase& db, TIBTransaction& tr, const fsrs::TParameters& parameters)
        : scheduler_(parameters), read_(&db, &tr), update_(&db, &tr), insert_(&db, &tr),
          upsert_(&db, &tr) {
        read_.SetSQL(QStringLiteral("select id, %1, rating from reviews where N = :N and "
                                    "learner = CURRENT_USER order by reviewed_at, id")
                         .arg(timeColumn("reviewed_at")));
        update_.SetSQL(QStringLiteral("UPDATE reviews SET ") + reviewCardText() +
                       QStringLiteral(" WHERE id = :id"));
        insert_.SetSQL(reviewInsertText());
        upsert_.SetSQL(scheduleUpsertText());
    }

    // The answers added to word n; one at a millisecond the word has an answer at
    // already is counted in `already` instead. A word added in this transaction (`fresh`)
    // has no stored answers to read.
    qint64 Add(int32_t n, const QList<const TDM::TWordAnswer*>& answers, qint64& already,
               bool fresh = false) {
        struct Row {
            int64_t id; // 0: a new answer
            int64_t at;
            int rating;
            int duration;
        };
        QList<Row> rows;
        QSet<int64_t> times;
        if (!fresh) {
            read_.ParamByName("N").SetAsInteger(n);
            read_.ExecQuery();
            for (; !read_.Eof(); read_.Next()) {
                // The duration of a stored answer is not read and stands as 0. That does no harm,
                // because the update for stored rows does not write the duration.
                rows << Row{read_.Fields(0).AsInteger(), timeOf(read_.Fields(1)),
                            int(read_.Fields(2).AsInteger()), 0};
                times.insert(rows.last().at);
            }
            read_.Close();
        }
        qint64 added = 0;
        for (const TDM::TWordAnswer* a : answers) {
            if (times.contains(a->At)) {
                ++already;
                continue;
            }
            // The new time is remembered too, so a repeat within the given answers is also caught.
            // Two answers at 1000 for a word with none stored give one added and one counted in
            // `already`.
            times.insert(a->At);
            rows << Row{0, a->At, a->Rating, a->DurationMs};
            ++added;
        }
        // With nothing new the history is the same, so the stored rows and the schedule are left
        // untouched.
        if (added == 0)
            return 0;
        // The stored answers keep their order among themselves; a new one has a time of
        // its own, so the order is the check's (time, then id).
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row& x, const Row& y) { return x.at < y.at; });
        // The replay starts from a blank card, because a new answer may fall between old ones and
        // change every state after it. With answers stored at 1000 and 3000 and a new one at 2000,
        // the order is 1000, 2000, 3000: the first and last rows are updated, the middle one is
        // inserted.
        fsrs::TCard card;
        for (const Row& row : std::as_const(rows)) {
            // An empty card means the scheduler refused the step. The exception leaves Add, and
            // the caller's handler rolls back the whole import, not only this word.
            const std::optional<fsrs::TCard> next = scheduler_.Next(card, row.at, row.rating);
            if (!next)
                throw EIBError(
                    QStringLiteral("an answer rated %1 cannot be scheduled").arg(row.rating));
            card = *next;
            TIBSQL& w = row.id ? update_ : insert_;
            if (row.id) {
                w.ParamByName("id").SetAsInteger(row.id);
            } else {
                w.ParamByName("N").SetAsInteger(n);
                setTime(w, "at", row.at);
                w.ParamByName("rating").SetAsInteger(row.rating);
                w.ParamByName("duration").SetAsInteger(row.duration);
            }
            bindCard(w, card);
            w.ExecQuery();
        }
        // After the loop the card is the state that the latest answer left, which is what the
        // schedule row has to hold.
        bindSchedule(upsert_, n, card);
        upsert_.ExecQuery();
        return added;
    }

private:
    const fsrs::TScheduler scheduler_;
    TIBSQL read_, update_, insert_, upsert_;
};

// A rating outside 1..4, as the refusal names it; empty when every rating is one.
QString refusedRating(const QList<TDM::TWordAnswer>& answers, const QString& word) {
    // A null `word` means that each answer's own Word is named in the message, as ImportReviews
    // asks; ImportWords passes the text of the word that carries the answers. The search stops at
    // the first bad rating.
    for (const TDM::TWordAnswer& a : answers)
        if (a.Rating < fsrs::Again || a.Rating > fsrs::Easy)
            return QStringLiteral("\"%1\": ").arg(word.isNull() ? a.Word : word) +
                   ratingRefusal(a.Rating);
    return {};
}

} // namespace

TResult TDM::ImportReviews(const QList<TWordAnswer>& answers, const fsrs::TParameters& parameters,
                           TReviewImport& outcome,
                           const std::function<bool(qint64, qint64)>& progress) {
    outcome = TReviewImport{};
    // All ratings are checked before the lock is taken or a transaction starts, so one bad rating
    // refuses the whole list with nothing written.
    if (const QString refusal = refusedRating(answers, QString()); !refusal.isEmpty()) {
        TResult refused;
        refused.eMessage = refusal;
        return refused;
    }
    TReviewImport counted;
    const TResult r = scheduleWrite(0, [&](TIBSQL& q) {
        // The file writes each text on one line (OneLineText), so a stored text is
        // matched in that form; a text stored more than once means its first row.
        const QHash<QString, int32_t> numberOf = firstNumberOfTexts(q, OneLineText);
        // Holds pointers into `answers` instead of copies, so that list must stay unchanged until
        // the import ends.
        QHash<int32_t, QList<const TWordAnswer*>> byWord;
        QSet<QString> missing;
        for (const TWordAnswer& a : answers) {
            const auto n = numberOf.constFind(a.Word);
            if (n == numberOf.cend()) {
                // Answers are counted one by one, but their words once each: three answers to a
                // text the base lacks add 3 to MissingAnswers and 1 to MissingWords. They do not
                // stop the import.
                ++counted.MissingAnswers;
                missing.insert(a.Word);
            } else {
                byWord[*n] << &a;
            }
        }
        counted.MissingWords = missing.size();
        // A hash gives its keys in no fixed order; sorting makes the words go through by rising
        // number on each run.
        QList<int32_t> words = byWord.keys();
        std::sort(words.begin(), words.end());

        // Takes the transaction that scheduleWrite opened for q, so the replayed rows are
        // committed or rolled back together with it.
        ReplayWriter replay(IBDatabase1, *q.Transaction, parameters);
        qint64 done = 0;
        for (const int32_t n : words) {
            const qint64 added = replay.Add(n, byWord[n], counted.Already);
            if (added > 0) {
                counted.Added += added;
                ++counted.Words;
            }
            // Called after each word with the store's lock held. Returning false throws, and
            // scheduleWrite then rolls back the words already done, so a stopped import leaves no
            // answers behind.
            if (progress && !progress(++done, words.size()))
                throw EIBError(QStringLiteral("stopped"));
        }
    });
    outcome = counted;
    return r;
}

// Adds new words and treats those already in the base as `existing` says, with their answers, all
// in one transaction. It does not go through scheduleWrite, because that refuses when the schedule
// is not available, and words can be imported without it.
TResult TDM::ImportWords(const QList<TImportedWord>& words, TExisting existing,
                         const std::function<QString(const QString&, const QString&)>& merge,
                         const fsrs::TParameters& parameters, TWordsImport& outcome,
                         const std::function<bool(qint64, qint64)>& progress) {
    outcome = TWordsImport{};
    for (const TImportedWord& w : words) {
        if (const QString refusal = refusedRating(w.Answers, w.Word.word); !refusal.isEmpty()) {
            TResult refused;
            refused.eMessage = refusal;
            return refused;
        }
    }
    Session s(*this);
    TResult r;
    TIBTransaction tr(&IBDatabase1, writeOptions());
    if (refusedByBatch(tr, r))
        return r;
    TWordsImport counted;
    try {
        tr.StartTransaction();
        TIBSQL q(&IBDatabase1, &tr);
        // The write transaction reserves the table, so the texts read here stay true.
        QHash<QString, int32_t> numberOf =
            firstNumberOfTexts(q, [](const QString& text) { return text; });
        // Each statement has an object of its own, so its text is set once and the loop only binds
        // and runs.
        TIBSQL gen(&IBDatabase1, &tr), insert(&IBDatabase1, &tr), stored(&IBDatabase1, &tr),
            update(&IBDatabase1, &tr);
        // A generator does not take part in transactions: numbers drawn by an import that is
        // rolled back are not given out again, so gaps in N are normal.
        gen.SetSQL(QStringLiteral("select gen_id(NUMWORD, 1) from rdb$database"));
        insert.SetSQL(insertText());
        stored.SetSQL(
            QStringLiteral("select translated, transkript, note from words where N = :N"));
        update.SetSQL(QStringLiteral("update words set translated = :translated, transkript = "
                                     ":transkript, note = :note where N = :N"));
        // Stays empty when the schedule is not available; the words still go in, and their answers
        // are passed over.
        std::optional<ReplayWriter> replay;
        if (scheduleReady_)
            replay.emplace(IBDatabase1, tr, parameters);
        QSet<int32_t> added;
        qint64 done = 0;
        for (const TImportedWord& w : words) {
            // value() gives 0 for a text not in the hash, so 0 stands here for a word the base
            // does not have.
            int32_t n = numberOf.value(w.Word.word);
            if (n == 0) {
                gen.ExecQuery();
                n = int32_t(gen.Fields(0).AsInteger());
                gen.Close();
                BindNewWord(insert, w.Word);
                insert.ParamByName("N").SetAsInteger(n);
                insert.ExecQuery();
                // From here on the text counts as existing. If "fox" comes twice in the list, the
                // first adds it and the second is kept, merged or replaced like any word of the
                // base.
                numberOf.insert(w.Word.word, n);
                added.insert(n);
                ++counted.Added;
            } else if (existing == TExisting::Keep) {
                ++counted.Kept;
            } else {
                // The update writes all three columns, so the stored values are read first and
                // those that do not change are written back.
                stored.ParamByName("N").SetAsInteger(n);
                stored.ExecQuery();
                QString translated = stored.Fields(0).AsString();
                QString transcription = stored.Fields(1).AsString();
                QString note = stored.Fields(2).AsString();
                stored.Close();
                // An empty incoming text never erases a stored one. With "a" stored and "b"
                // incoming, onlyEmpty true keeps "a" and false takes "b"; with nothing stored,
                // both take "b".
                const auto take = [&](QString& into, const QString& incoming, bool onlyEmpty) {
                    if (!incoming.isEmpty() && (!onlyEmpty || into.isEmpty()))
                        into = incoming;
                };
                if (existing == TExisting::Merge) {
                    // The callback gets the incoming translation first and the stored one second.
                    // Without a callback the stored translation stays.
                    translated = merge ? merge(w.Word.translated, translated) : translated;
                    take(transcription, w.Word.transkript, true);
                    take(note, w.Word.note, true);
                    ++counted.Merged;
                } else {
                    take(translated, w.Word.translated, false);
                    take(transcription, w.Word.transkript, false);
                    take(note, w.Word.note, false);
                    ++counted.Replaced;
                }
                update.ParamByName("translated").SetValue(translated);
                update.ParamByName("transkript").SetValue(transcription);
                update.ParamByName("note").SetValue(note);
                update.ParamByName("N").SetAsInteger(n);
                update.ExecQuery();
            }
            // Answers are added for kept words as well: `existing` governs only the word's texts,
            // not its history.
            if (replay && !w.Answers.isEmpty()) {
                QList<const TWordAnswer*> answers;
                for (const TWordAnswer& a : w.Answers)
                    answers << &a;
                if (const qint64 written =
                        replay->Add(n, answers, counted.AnswersAlready, added.contains(n))) {
                    counted.Answers += written;
                    ++counted.WordsWithAnswers;
                }
            }
            // A false from `progress` ends in the handler below, which rolls back every word of
            // this import, not just the current one.
            if (progress && !progress(++done, words.size()))
                throw EIBError(QStringLiteral("stopped"));
        }
        tr.Commit();
        r.Ok = true;
        // N carries the number of words added here, not the number of a word.
        r.N = int(counted.Added);
        // Filled only after the commit, so a failed or stopped import hands back the blank outcome
        // set at the start.
        outcome = counted;
    } catch (const EIBError& e) {
        rollbackQuietly(tr);
        r.Ok = false;
        r.eMessage = e.Message();
    }
    return r;
}

namespace {

// The columns of each table a replacement carries over, after N and learner; times
// as milliseconds so they go back in exactly.
const QString kKeptReviewColumns = QStringLiteral("rating, duration_ms, state, step, stability, "
                                                  "difficulty");
const QString kKeptScheduleColumns =
    QStringLiteral("state, step, stability, difficulty, scheduled_days, reviews, lapses");

} // namespace

// Copies the answers and schedules of all learners, not only the current user, into the batch. The
// word's text is kept in place of its number, because restoreHistoryLocked finds the words by
// text. It reads through TWThread and is to be called with the store's lock held. The lists are
// emptied first, so nothing of an earlier batch gets in.
void TDM::keepHistoryLocked() {
    batch_.keptTexts.clear();
    batch_.keptReviews.clear();
    batch_.keptSchedules.clear();
    if (!scheduleReady_)
        return;
    QHash<QString, int> textIndex;
    // Stores each distinct text once and gives its index, so a word with many answers does not
    // repeat its text in every row. Words and learner names share the one list.
    const auto intern = [&](const QString& text) {
        const auto it = textIndex.constFind(text);
        if (it != textIndex.cend())
            return *it;
        batch_.keptTexts << text;
        return *textIndex.insert(text, int(batch_.keptTexts.size() - 1));
    };
    TIBSQL q(&IBDatabase1, &TWThread, QStringLiteral("qKeepHistory"));
    // Each statement must select the word, the learner and then exactly `values` numeric columns,
    // since they are read by position.
    const auto keep = [&](const QString& sql, int values, QList<KeptRow>& into) {
        q.SetSQL(sql);
        q.ExecQuery();
        while (!q.Eof()) {
            KeptRow row{intern(q.Fields(0).AsString()), intern(q.Fields(1).AsString()), {}};
            for (int i = 0; i < values; ++i) {
                const QVariant v = q.Fields(2 + i).AsVariant();
                // The kept values are plain doubles, which have no null, so NaN marks one;
                // restoreHistoryLocked turns it back into null.
                row.values[i] = v.isNull() ? std::nan("") : v.toDouble();
            }
            into << row;
            q.Next();
        }
        q.Close();
    };
    // The 8 is the two times plus the six columns of kKeptReviewColumns. The alias in the text
    // covers the first of these and replace() the others: "rating, duration_ms" becomes "r.rating,
    // r.duration_ms". Reading by id lets the answers go back in their old order, though the table
    // numbers them anew.
    keep(
        QStringLiteral("select w.word, r.learner, %1, %2, r.%3 from reviews r join words w on "
                       "w.N = r.N order by r.id")
            .arg(timeColumn("r.reviewed_at"), timeColumn("r.due"),
                 QString(kKeptReviewColumns).replace(QStringLiteral(", "), QStringLiteral(", r."))),
        8, batch_.keptReviews);
    // Here 9 values follow the two texts: due, last_review and the seven columns of
    // kKeptScheduleColumns. A null last_review passes through as NaN.
    keep(QStringLiteral("select w.word, s.learner, %1, %2, s.%3 from schedule s join words w on "
                        "w.N = s.N")
             .arg(timeColumn("s.due"), timeColumn("s.last_review"),
                  QString(kKeptScheduleColumns)
                      .replace(QStringLiteral(", "), QStringLiteral(", s."))),
         9, batch_.keptSchedules);
}

// Gives the kept history to the words of the replacement with the same text (the
// first such word when the text comes back more than once); the rest is dropped.
void TDM::restoreHistoryLocked(const Batch& done) {
    // With nothing kept, the words table need not be read at all.
    if (done.keptReviews.isEmpty() && done.keptSchedules.isEmpty())
        return;
    TIBSQL q(&IBDatabase1, &TWThread, QStringLiteral("qRestoreHistory"));
    const QHash<QString, int32_t> numberOf =
        firstNumberOfTexts(q, [](const QString& text) { return text; });
    const auto restore = [&](const QString& sql, const QList<KeptRow>& rows,
                             const QStringList& names) {
        q.SetSQL(sql);
        for (const KeptRow& row : rows) {
            const auto n = numberOf.constFind(done.keptTexts[row.word]);
            if (n == numberOf.cend())
                continue;
            q.ParamByName("N").SetAsInteger(*n);
            // The learner is bound by name instead of being left to the table or CURRENT_USER,
            // since the rows belong to several users and one connection puts them all back.
            q.ParamByName("learner").SetAsString(done.keptTexts[row.learner]);
            // names[i] takes values[i], so each list of names must follow the column order in
            // which keepHistoryLocked read the rows.
            for (int i = 0; i < names.size(); ++i)
                q.ParamByName(names[i]).SetValue(
                    std::isnan(row.values[i]) ? QVariant() : QVariant(row.values[i]));
            q.ExecQuery();
        }
    };
    // In this call t1 is the time of the answer and t2 the due time. Two old words with the same
    // text both lead to the first new one, and the answers of both are inserted there.
    restore(QStringLiteral("insert into reviews (N, learner, reviewed_at, due, %1) values (:N, "
                           ":learner, %2, %3, :rating, :duration_ms, :state, :step, :stability, "
                           ":difficulty)")
                .arg(kKeptReviewColumns, timeParam("t1"), timeParam("t2")),
            done.keptReviews,
            {"t1", "t2", "rating", "duration_ms", "state", "step", "stability", "difficulty"});
    // For schedules t1 is the due time and t2 the last review. Two old words of one text lead to
    // the same N and learner, and the matching makes the later row overwrite the earlier instead
    // of adding a second one.
    restore(QStringLiteral("update or insert into schedule (N, learner, due, last_review, %1) "
                           "values (:N, :learner, %2, %3, :state, :step, :stability, "
                           ":difficulty, :scheduled_days, :reviews, :lapses) matching (N, learner)")
                .arg(kKeptScheduleColumns, timeParam("t1"), timeParam("t2")),
            done.keptSchedules,
            {"t1", "t2", "state", "step", "stability", "difficulty", "scheduled_days", "reviews",
             "lapses"});
}

namespace {

// The queue's statements, each time given by `time` as an SQL expression: the
// schedules due before the day ends (dayEnd), the scheduled and the learned numbers,
// the words first answered since the day began (dayStart, before), the answers since
// then to words that were in review, and the next due time after now.
QStringList queueStatements(const std::function<QString(const char*)>& time) {
    const QString& notLearned = kNotLearned;
    const QString scheduled = QStringLiteral(
        " from schedule s join words w on w.N = s.N where s.learner = CURRENT_USER and ");
    // ReadQueueInput picks these six by index, so their order is fixed. In the fifth, an answer
    // counts when the word's answer just before it left the word in review. If yesterday's answer
    // left it in review and today's first answer took it out, that first answer counts and the
    // next one today does not.
    return {
        QStringLiteral("select s.N, ") +
            cardColumns().replace(QStringLiteral("state,"), QStringLiteral("s.state,")) +
            scheduled + notLearned + QStringLiteral(" and s.due < ") + time("dayEnd"),
        QStringLiteral("select N from schedule where learner = CURRENT_USER"),
        QStringLiteral("select N from words w where not ") + notLearned,
        QStringLiteral("select count(distinct r.N) from reviews r where r.learner = "
                       "CURRENT_USER and r.reviewed_at >= %1 and not exists (select 1 from "
                       "reviews p where p.N = r.N and p.learner = r.learner and p.reviewed_at < "
                       "%2)")
            .arg(time("dayStart"), time("before")),
        QStringLiteral("select count(*) from reviews r where r.learner = CURRENT_USER and "
                       "r.reviewed_at >= %1 and (select first 1 p.state from reviews p where "
                       "p.N = r.N and p.learner = r.learner and (p.reviewed_at < r.reviewed_at "
                       "or (p.reviewed_at = r.reviewed_at and p.id < r.id)) order by "
                       "p.reviewed_at desc, p.id desc) = %2")
            .arg(time("dayStart"))
            .arg(int(fsrs::TState::Review)),
        QStringLiteral("select ") + timeColumn("min(s.due)") + scheduled + notLearned +
            QStringLiteral(" and s.due > ") + time("now"),
    };
}

} // namespace

// The same statements as ReadQueueInput runs, with the times written in as literals, so they have
// no parameters left to bind.
QStringList TDM::QueueInputStatements(const fsrs::TDay& day, int64_t now) {
    return queueStatements([&](const char* name) {
        const QByteArray n(name);
        // Both "dayStart" and "before" take the last branch and become the day's start.
        return TimeLiteral(n == "dayEnd" ? day.End : n == "now" ? now : day.Start);
    });
}

// Fills the queue with two kinds of words: those whose schedule falls due before the day ends,
// with their cards, and those of setWords never scheduled, without a card. The day's counts and
// the next due time come from the same transaction.
bool TDM::ReadQueueInput(const QList<int32_t>& setWords, const fsrs::TDay& day, int64_t now,
                         TQueueInput& out, QString* error) {
    out = TQueueInput{};
    const QStringList sql = queueStatements(timeParam);
    // One snapshot for every count, so they agree with each other.
    return scheduleRead(kSnapshotOptions, error, [&](TIBSQL& q) {
        const auto run = [&q](const QString& text,
                              std::initializer_list<std::pair<const char*, int64_t>> times) {
            // The statements use different time parameters, so each call lists just those that its
            // own text contains.
            q.SetSQL(text);
            for (const auto& [name, t] : times)
                setTime(q, name, t);
            q.ExecQuery();
        };
        run(sql[0], {{"dayEnd", day.End}});
        for (; !q.Eof(); q.Next())
            out.Words.append({int(q.Fields(0).AsInteger()), cardAt(q, 1)});
        q.Close();

        // The set's words without a schedule and not learned, in the set's order.
        QSet<int32_t> skipped;
        // Every scheduled word is skipped here, due or not: the due ones are in the list already
        // and the others must wait. With a set of 4, 7 and 9, where 7 is due next week and 9 is
        // learned, only 4 is added as new.
        for (int i : {1, 2}) {
            run(sql[i], {});
            for (; !q.Eof(); q.Next())
                skipped.insert(int32_t(q.Fields(0).AsInteger()));
            q.Close();
        }
        for (int32_t n : setWords)
            if (!skipped.contains(n))
                out.Words.append({int(n), std::nullopt});

        // Done today: words first answered since the day began, and answers to words
        // that were in review before them.
        run(sql[3], {{"dayStart", day.Start}, {"before", day.Start}});
        out.Done.NewWords = q.Eof() ? 0 : int(q.Fields(0).AsInteger());
        q.Close();
        run(sql[4], {{"dayStart", day.Start}});
        out.Done.Reviews = q.Eof() ? 0 : int(q.Fields(0).AsInteger());
        q.Close();

        run(sql[5], {{"now", now}});
        // min() over no rows still returns one row, holding null. Without this test NextDue would
        // be set to the epoch when nothing is due later; with it the field stays as it was reset
        // above.
        if (!q.Eof() && !q.Fields(0).AsVariant().isNull())
            out.NextDue = timeOf(q.Fields(0));
        q.Close();
    });
}

namespace {

// The statistics' statements with `from` given as an SQL expression: the answers from
// it on; for each word answered since (found through its schedule row, which every
// answered word has), the state after its last answer before it; and the schedule
// rows. Only the columns the count uses; the engine does the filtering.
QStringList statStatements(const QString& from) {
    // ReadStatInput runs these three by index. The first two need the time `from`, the third has
    // no time in it. The lower bound is inclusive: an answer exactly at `from` belongs to the
    // first, and the second looks only at what came before.
    return {
        QStringLiteral("select N, id, %1, rating, state from reviews where learner = CURRENT_USER "
                       "and reviewed_at >= %2")
            .arg(timeColumn("reviewed_at"), from),
        QStringLiteral("select s.N, (select first 1 p.state from reviews p where p.N = s.N and "
                       "p.learner = s.learner and p.reviewed_at < %1 order by p.reviewed_at desc, "
                       "p.id desc) from schedule s where s.learner = CURRENT_USER and exists "
                       "(select 1 from reviews r where r.N = s.N and r.learner = s.learner and "
                       "r.reviewed_at >= %1)")
            .arg(from),
        QStringLiteral("select s.state, %1 from schedule s join words w on w.N = s.N where "
                       "s.learner = CURRENT_USER and %2")
            .arg(timeColumn("s.due"), kNotLearned),
    };
}

} // namespace

// The statements with the time written in as a literal, for use without parameters, as
// QueueInputStatements does for the queue.
QStringList TDM::StatInputStatements(int64_t from) {
    return statStatements(TimeLiteral(from));
}

// Collects the answers since `from`, the state each of those words was in before it, and the
// schedules of words not marked learned, all from one snapshot.
bool TDM::ReadStatInput(int64_t from, TStatInput& out, QString* error) {
    out = TStatInput{};
    const QStringList sql = statStatements(timeParam("from"));
    return scheduleRead(kSnapshotOptions, error, [&](TIBSQL& q) {
        q.SetSQL(sql[0]);
        setTime(q, "from", from);
        q.ExecQuery();
        // The statement asks for no order, so the rows may come in any; each carries its time and
        // its id, by which they can be put in order.
        for (; !q.Eof(); q.Next())
            out.Answers.append({int32_t(q.Fields(0).AsInteger()), timeOf(q.Fields(2)),
                                int(q.Fields(3).AsInteger()), fsrs::TState(q.Fields(4).AsInteger()),
                                q.Fields(1).AsInteger()});
        q.Close();
        q.SetSQL(sql[1]);
        setTime(q, "from", from);
        q.ExecQuery();
        for (; !q.Eof(); q.Next()) {
            const QVariant state = q.Fields(1).AsVariant();
            // A word's earlier state is added as a made-up answer one millisecond before `from`,
            // with rating 0 and id 0; for `from` 5000 it stands at 4999. Real ratings are 1 to 4,
            // so 0 marks it. Null means the word had no answer before `from`, and nothing is
            // added.
            if (!state.isNull())
                out.Answers.append({int32_t(q.Fields(0).AsInteger()), from - 1, 0,
                                    fsrs::TState(state.toInt()), 0});
        }
        q.Close();
        q.SetSQL(sql[2]);
        q.ExecQuery();
        for (; !q.Eof(); q.Next())
            out.Schedule.append({fsrs::TState(q.Fields(0).AsInteger()), timeOf(q.Fields(1))});
        q.Close();
    });
}

// A word is known when it is marked learned or when its schedule is in review. The mark is a
// column of the words table and so holds for all users, while the schedule is the current user's.
// A text stored in several matching rows is listed once for each.
bool TDM::ReadKnownWords(QStringList& words, QString* error) {
    words.clear();
    return scheduleRead(kSnapshotOptions, error, [&](TIBSQL& q) {
        q.SetSQL(QStringLiteral("select w.word from words w where w.hidden = 1 or exists (select "
                                "1 from schedule s where s.N = w.N and s.learner = "
                                "CURRENT_USER and s.state = %1)")
                     .arg(int(fsrs::TState::Review)));
        q.ExecQuery();
        for (; !q.Eof(); q.Next())
            words << q.Fields(0).AsString();
        q.Close();
    });
}
