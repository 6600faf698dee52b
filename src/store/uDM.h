// The word store: the one connection to the word base, its transactions and every
// statement on the table of words. Operations report failures in TResult and never
// throw. One lock serialises the store's use from several threads; messages the
// store shows are delivered after the lock is released, so a handler may block on
// the main thread without deadlocking a job.
#pragma once

#include "platform/dataset/ClientDataSet.h"
#include "platform/ib/IBX.h"
#include "schedule/uFsrs.h"
#include "schedule/uQueue.h"
#include "schedule/uStats.h"
#include "uTypes.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <functional>
#include <mutex>

// What a look-up of a word by its text found.
struct TWordLookup {
    bool Ok = true;     // false when the look-up itself failed
    QString eMessage;   // the database error text when it failed
    bool Found = false; // a row came back
    TeWord Word;        // the row of the lowest number, flags read as "=1"
};

// Every stored row holding exactly a word.
struct TWordRows {
    bool Ok = true;      // false when the look-up failed
    QString eMessage;    // the database error text then
    QList<TeWord> Words; // in the order of their numbers, flags read as "=1"
};

// What marking the rows of one word learned did.
struct TMarkOutcome {
    bool Ok = true;
    QString eMessage;
    int Marked = 0;  // rows that were unlearned and are learned now
    int Already = 0; // rows that were learned before
};

// What adding a learner's list of words did (or, when it failed, where).
struct TListAddOutcome {
    int Added = 0;
    // Per word: its new number, 0 when its text was stored already (looked up inside
    // the transaction), -1 when nothing was written.
    QList<int32_t> Numbers;
    int Already = 0;
    int FailedAt = -1; // the word the base refused; the transaction was undone
};

// Why the word base could not be opened, as far as the store can tell.
enum class TBaseFault {
    None,
    Missing,       // no file at the path
    Empty,         // a file of zero bytes
    NotABase,      // the engine does not take the file as a database
    ReadOnly,      // the file may not be written; it is not opened at all
    InUseByLexaro, // another running copy of the program holds it
    InUse,         // another program holds it
    Damaged,       // a database the engine cannot read whole (cut short, broken pages)
    Foreign,       // a database, but without the table of words (another program's)
    NotConnected,  // an operation ran without an open connection
    // A base on a server:
    ServerUnreachable, // no server answers at the address (down, wrong host or port)
    LoginRefused,      // the server does not know the user name with that password
    ServerNoBase,      // the server has no base at that path or alias
    NoRights,          // the user may not read or change the words
    ConnectionLost,    // the connection broke while the base was open
    Other,
};

// What saving an edited word found (SaveWordEdit).
struct TWordEditOutcome {
    TResult Result;        // Ok when the edit is stored
    bool Conflict = false; // someone else changed the word since the edit began
    bool Deleted = false;  // ... or deleted it
    TeWord Stored;         // the stored version then (when not deleted)
};

// What an exercise line found in the base.
struct TExerciseMatch {
    bool Failed = false; // the look-up itself failed; eMessage has the engine's text
    QString eMessage;
    bool Found = false;
    TSetWords Word;
};

class TDM {
public:
    using MessageHandler = std::function<void(const QString&)>;

    static constexpr const char* kDefaultDatabaseName = "words.fdb";
    static constexpr const char* kDefaultUserName = "sysdba";
    static constexpr const char* kDefaultPassword = "plumtrove";

    explicit TDM(const QString& databaseName = QString::fromLatin1(kDefaultDatabaseName));
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The store's user name and password; they take effect at the next connect.
    void SetCredentials(const QString& userName, const QString& password);
    QString UserName();
    // Where the base is: empty for the local words.fdb, a path for another local file,
    // or a server's connection string ("host:/path/words.fdb", "host/3051:alias",
    // "inet://host:3051/alias"). Takes effect at the next connect.
    void SetLocation(const QString& location);
    QString DatabaseName();
    bool IsServerBase();
    // The word list's reader signs in with this password on a server (an embedded
    // base asks for none).
    void SetReaderPassword(const QString& password);
    // How long a connect to a server may take before it is given up, in seconds.
    void SetConnectTimeout(int seconds);
    static constexpr int kDefaultConnectTimeout = 10;
    // Attaches to the base at location as the user, checks that the table of words
    // can be read, and lets it go. The result's message is the engine's text; fault
    // tells what it means.
    static TResult TestConnection(const QString& location, const QString& userName,
                                  const QString& password, TBaseFault* fault,
                                  int timeoutSeconds = kDefaultConnectTimeout);
    // Where the store's messages (information window) go; any thread may call it.
    void SetMessageHandler(MessageHandler handler);

    // Connection and numbering. A base another copy of the program holds, or a file
    // that may not be written, is not opened; LastFault tells why a connect failed.
    TResult ConnectToDataBase();
    TBaseFault LastFault() const { return lastFault_; }
    // What an engine error text says about the base, as far as the text alone tells
    // (Other when it tells nothing).
    static TBaseFault FaultOfEngineText(const QString& engineText);
    // The lock file by which the program's running copies know that one of them has
    // the base (any path to it) open.
    static QString InstanceLockFile(const QString& databaseName);
    bool Connected();
    // Ends the connection at close: cursors closed, statements released, open
    // transactions rolled back, then detached. Every attachment the store holds is
    // ended here. False, with the client's text, when a detach failed.
    bool Disconnect(QString* error = nullptr);
    int32_t NextNum();

    // Word writes.
    TResult AddNewWord(const TeWord& W);
    // Adds the words next() hands out (until it returns false) as AddNewWord stores
    // them, numbered in order, all in one transaction: either every word is added or,
    // on a failure, none. N of the result is the number of words added.
    TResult AddNewWords(const std::function<bool(TeWord&)>& next);
    // Adds the words as AddNewWord stores them, in one transaction: a word whose exact
    // text is stored already (looked up inside the transaction, so also one added
    // earlier in the list) is left out. Either every other word is added or, on a
    // failure, none; outcome.FailedAt names the word then. Refused during a batch.
    TResult AddWordsOnce(const QList<TeWord>& words, TListAddOutcome& outcome);
    TResult EditWord(const TeWord& W);
    // Editing one word in the word editor against others who change it meanwhile: the
    // edit reads the word in a snapshot of its own and saves into that snapshot, so a
    // change another user committed since the read makes the save fail with the
    // engine's update conflict instead of being overwritten. Found is false (and no
    // edit is open) when the word is gone. One edit at a time; refused during a batch.
    TWordLookup BeginWordEdit(int32_t N);
    TWordEditOutcome SaveWordEdit(const TeWord& W);
    void CancelWordEdit();
    TResult ShortEditWord(const TeWord& W);
    TResult SecondShortEditWord(const TeWord& W);
    TResult EditWordFromThread(const TeWord& W);
    TResult EditWordFrom3ColThread(const TeWord& W);
    TResult AddNewFromThread(const TeWord& W);
    TResult AddNewFromThread3Col(const TeWord& W);
    TResult WriteRankingTop(const TeWord& W);
    TResult DeleteWord(int32_t N);
    TResult DeleteAllWords();
    TResult DoClearGen();
    TResult DoFillOther();

    // The learning schedule (uDMSchedule.cpp), for the base's current user. The tables
    // come with a new base and are added to an older one when it is first opened;
    // ScheduleReady says whether they are there, ScheduleFault why not.
    bool ScheduleReady() const { return scheduleReady_; }
    QString ScheduleFault() const { return scheduleFault_; }
    // Word N's schedule row; nothing when it has none (or on a failure, *failed set).
    std::optional<fsrs::TCard> ReadSchedule(int32_t N, bool* failed = nullptr);
    // An answer: its review row and the word's new schedule row in one transaction.
    TResult RecordAnswer(int32_t N, int64_t reviewedAt, int rating, int durationMs,
                         const fsrs::TCard& after, int64_t* reviewId = nullptr);
    // Takes an answer back: its review row goes and the schedule row is put back as it
    // was before the answer (removed when there was none), in one transaction.
    TResult UndoAnswer(int64_t reviewId, int32_t N, const std::optional<fsrs::TCard>& before);
    struct TReview {
        int64_t Id;
        int32_t N;
        int64_t At; // ms since the epoch, UTC
        int Rating;
        int DurationMs;
    };
    // Word N's answers in time order.
    bool ReadReviews(int32_t N, QList<TReview>& out, QString* error = nullptr);
    // Every answer of the current learner, by word in time order, and every schedule
    // row: what a check compares the stored schedules with.
    bool ReadAllReviews(QList<TReview>& out, QString* error = nullptr);
    bool ReadAllSchedules(QHash<int32_t, fsrs::TCard>& out, QString* error = nullptr);
    // An answer as the history file carries it: by the word's text.
    struct TWordAnswer {
        QString Word;
        int64_t At; // ms since the epoch, UTC
        int Rating;
        int DurationMs;
        int32_t N = 0; // the word's number, as ReadHistory reads it; an import ignores it
    };
    // Every answer of the current learner with its word's text: words in the order of
    // their numbers, each word's answers in time order.
    bool ReadHistory(QList<TWordAnswer>& out, QString* error = nullptr);
    // What an import of answers did (or would have done, when it failed).
    struct TReviewImport {
        qint64 Added = 0;          // answers written
        qint64 Words = 0;          // words that got at least one of them
        qint64 Already = 0;        // the word had an answer at that millisecond already
        qint64 MissingWords = 0;   // texts no stored word holds exactly
        qint64 MissingAnswers = 0; // the answers of those texts
    };
    // Adds answers to the words holding exactly their texts (the lowest number when a
    // text is stored more than once), all in one transaction. An answer of a word at a
    // millisecond it already has an answer at is not added again. Each word that gets
    // one has its whole history replayed in time order under `parameters`: its review
    // rows' computed columns and its schedule row are written anew. A rating outside
    // 1..4 refuses the whole import. progress (words done, words to do) is called as
    // the words are written; its false stops the import and undoes it.
    TResult ImportReviews(const QList<TWordAnswer>& answers, const fsrs::TParameters& parameters,
                          TReviewImport& outcome,
                          const std::function<bool(qint64, qint64)>& progress = {});
    // Words another program's file brings, with their answers.
    struct TImportedWord {
        TeWord Word;                // its texts and flags (N is ignored)
        QList<TWordAnswer> Answers; // its answers in any order (Word is ignored)
    };
    // What becomes of an imported word whose exact text is stored already: the stored
    // texts kept, its translations merged (empty transcription and note filled), or its
    // translation, transcription and note replaced by the imported ones that are not empty.
    enum class TExisting { Keep, Merge, Replace };
    struct TWordsImport {
        qint64 Added = 0, Kept = 0, Merged = 0, Replaced = 0;
        qint64 Answers = 0;        // answers written
        qint64 AnswersAlready = 0; // the word had an answer at that millisecond already
        qint64 WordsWithAnswers = 0;
    };
    // Adds the words (a text the base or the list holds already is dealt with as
    // `existing` says; merge(imported, stored) gives a merged translation) and their
    // answers, each word's history replayed under `parameters`, all in one transaction.
    // Without the schedule's tables the answers are left out. progress (words done,
    // words to do) may stop the import, which undoes it.
    TResult ImportWords(const QList<TImportedWord>& words, TExisting existing,
                        const std::function<QString(const QString&, const QString&)>& merge,
                        const fsrs::TParameters& parameters, TWordsImport& outcome,
                        const std::function<bool(qint64, qint64)>& progress = {});
    // What the day's queue is built from: the schedules of words not marked learned
    // that fall due before dayEnd, the words among setWords (the exercise set's, in its
    // order) that have no schedule and are not learned, what was done since dayStart,
    // and when the next scheduled word falls due after now.
    struct TQueueInput {
        QList<fsrs::TQueueWord> Words;
        fsrs::TDone Done;
        std::optional<int64_t> NextDue;
    };
    bool ReadQueueInput(const QList<int32_t>& setWords, const fsrs::TDay& day, int64_t now,
                        TQueueInput& out, QString* error = nullptr);
    // The statements ReadQueueInput runs, with the times written in (a benchmark's
    // baseline fetches the same rows).
    static QStringList QueueInputStatements(const fsrs::TDay& day, int64_t now);
    // A time (ms since the epoch, UTC) as an SQL expression of the schedule's columns.
    static QString TimeLiteral(int64_t ms);
    // What the statistics page's schedule section is computed from (fsrs::ComputeStats),
    // in one snapshot: the answers from `from` on, the state each of their words had
    // before `from` (given as an answer just before it, rating 0), and every schedule
    // row's state and due time.
    struct TStatInput {
        QList<fsrs::TStatAnswer> Answers;
        QList<fsrs::TStatScheduleRow> Schedule;
    };
    bool ReadStatInput(int64_t from, TStatInput& out, QString* error = nullptr);
    // The words the learner knows: marked learned, or in review on this learner's
    // schedule.
    bool ReadKnownWords(QStringList& words, QString* error = nullptr);
    // The statements ReadStatInput runs, with `from` written in: what a bare fetch of
    // the same rows runs (the benchmark's baseline).
    static QStringList StatInputStatements(int64_t from);

    // A job's writes as one whole. Between BeginBatch and EndBatch the writes of the
    // imports (the ...FromThread calls, ClearForReplacement, AddReplacementWord) and
    // CheckWordRows run in one transaction, so a failure, a stop or a killed process
    // leaves the base as it was. Every other write is refused meanwhile: it would wait
    // for the batch's lock on the table while holding the store.
    TResult BeginBatch();
    // Commits (commit) or rolls back the batch. After a replacement the numbering
    // generator follows the new words.
    TResult EndBatch(bool commit);
    bool InBatch();
    // Inside a batch: deletes every word; the words added next are numbered from 1.
    TResult ClearForReplacement();
    // Inside a batch after ClearForReplacement: adds a word (as AddNewWord stores it)
    // under the next number.
    TResult AddReplacementWord(const TeWord& W);

    // Look-ups.
    bool isWordExist(const QString& word);
    TWordLookup CheckWord(const QString& word); // dstCheckWord, exact text
    // The same, but only a row holding exactly this text counts: the engine's
    // equality ignores trailing blanks ('fox ' = 'fox').
    TWordLookup CheckWordExact(const QString& word);
    // Every row holding exactly this text; a word may be stored more than once.
    TWordRows CheckWordRows(const QString& word);
    // The stored words that equal the trimmed word when case is ignored, but not
    // exactly; empty when there are none or (with *failed set) the look-up failed.
    QStringList CaseVariants(const QString& word, bool* failed = nullptr);
    // The stored rows of the texts (exact text; the lowest number of each), with their
    // number, word, forms, transcription, translation and note, in one snapshot.
    bool FindStoredWords(const QStringList& texts, QHash<QString, TeWord>& found,
                         QString* error = nullptr);
    // How many characters the base's text columns hold (read when it is opened).
    TTextLimits TextLimits();

    // Learned marks.
    TResult MarkAsLearned(int32_t N);
    // Marks every row holding exactly this word learned, in one transaction.
    TMarkOutcome MarkWordAsLearned(const QString& word);
    TResult UnMarkAsLearned(int32_t N);
    TResult UnMarAllkAsLearned();
    TResult MarkAllAsLearned();
    bool isLearned(const QString& w);

    // Collections; k is 1, 2 or 3, anything else is refused.
    TResult AddWordToTheme(int32_t N, uint16_t k);
    TResult RemoveWordFromTheme(int32_t N, uint16_t k);
    TResult WriteTheme(int32_t N, int k);
    TResult ClearTheme(int k);
    TResult SaveThemeToFile(const QString& fileName, uint16_t k);
    TResult SaveLearned(const QString& fileName);

    // The word list: reloads cdsWords from qWords. sqlText replaces the statement
    // when not empty; then the cursor goes to the word numbered num, or (num = -1) to
    // the word kWord. The statement must be one select whose required columns are the
    // table's own and whose rows are stored words, each once; anything else is refused.
    // Failures are shown as messages; a refused statement leaves list and text.
    // A call made while a list loads (from an event handled meanwhile) runs after it.
    bool RefreshTable(int num, const QString& sqlText, const QString& kWord); // true: loaded
    // Moves the word list to the word (exact, case-sensitive); false when absent.
    bool FindWordInBase(const QString& word);
    // The columns a statement of the word list must deliver.
    static const QStringList& ListColumns();

    // The exercise set table (main thread only).
    static QList<TFieldDef> SetWordsFields();
    TResult CreateSetWordsTable();
    bool SetOpen() const;  // the table exists and is active
    bool SetEmpty() const; // it has no current row
    // Looks a word up for the exercise (any thread); not found gives N = -1. A failed
    // look-up shows its message and sets *failed, so a caller can stop there.
    TSetWords isHidden(const QString& w, bool* failed = nullptr);
    // The stored word a line of an exercise file names: the word of exactly that text;
    // else, for a line with blanks or control characters at an end, the one stored word
    // equal to it without them (none when several are). A line longer than a stored
    // word can be names none. Shows nothing.
    TExerciseMatch MatchExerciseLine(const QString& line);
    TResult MarkAsLearnedInSet(int32_t N);
    TResult UnMarkAsLearnedInSet(int32_t N);
    TResult UnMarkAllAsLearnedInSet();
    void RemoveLearnedFromSet();
    TCountRows GountHidden();
    // Puts an edited word's texts into its set row, if the set holds it; the row's
    // learned mark stays.
    void UpdateSetRow(const TeWord& w);
    // Takes word N's row out of the set (a word no longer in the base); the cursor stays
    // on the row it was on, or moves to the next one when that row goes. False when
    // the set has no such row.
    bool RemoveSetRow(int32_t N);
    // Appends a set row from a looked-up or candidate word (hidden 1 only when learned).
    void AppendSetRow(const TSetWords& w);

    // The whole base row of word N: Ok false with the message on a failure,
    // Found false when no row has that number.
    TWordLookup ReadWordByN(int32_t N);
    // The builder's candidates: every row of its statement (built from fixed fragments).
    bool SelectWordSet(const QString& sql, QList<TSetWords>& candidates, QString* error);
    // Every word of the base, one at a time, for the statistics (any thread).
    bool ForEachWord(const std::function<void(const TeWord&)>& f, QString* error);

    // The export query's texts.
    enum class TExportOrder { ByWord, Unordered, ByNumber, ThreeColumns };
    static QString ExportText(TExportOrder order);
    // Runs the export query with the given text (one of the texts above, or the word
    // list's select built by the query constructor) and hands over each row: a null
    // text is empty, a flag is set when its value is not null and not zero.
    bool ExportWords(const QString& sqlText, const std::function<void(const TeWord&)>& row,
                     QString* error = nullptr);

    // Reads every word of the base in the base's order (benchmarks and checks).
    bool ReadAllWords(QList<TeWord>& words, QString* error = nullptr);

private:
    class Session;
    void ensureScheduleLocked();
    bool readReviews(const int32_t* N, QList<TReview>& out, QString* error);
    // The schedule's transaction frames: a write transaction of its own (refused while
    // a batch is open), and a read one; an engine error rolls back and is reported.
    TResult scheduleWrite(int32_t N, const std::function<void(TIBSQL&)>& body);
    bool scheduleRead(const QStringList& options, QString* error,
                      const std::function<void(TIBSQL&)>& body);
    bool scheduleReady_ = false;
    QString scheduleFault_;
    using Binder = std::function<void(TIBSQL&)>;

    int32_t nextNumLocked();
    TWordLookup lookUp(const QString& word, bool exact);
    // Word N's whole row as tr sees it (ReadWordByN's read).
    TWordLookup readWordLocked(int32_t N, TIBTransaction& tr);
    TWordRows rowsLocked(const QString& word, bool exact);
    void readTextLimitsLocked();
    TResult runWrite(TIBSQL& q, TIBTransaction& tr, int32_t n, const QString& prefix,
                     const Binder& bind);
    TResult setTheme(int32_t N, int k, bool add);
    bool refusedByBatch(const TIBTransaction& tr, TResult& r) const;
    TResult saveWordList(TIBQuery& q, const QString& fileName, const QString& prefix);
    void showMessage(const QString& text); // called with the lock held
    bool refreshLocked(int num, const QString& sqlText, const QString& kWord);
    void attachReaderLocked();
    // broken: the connection is known gone, so nothing waits for its server.
    void detachReaderLocked(bool broken = false);
    void endListReadLocked();

    // What a failed connect to the base of that name means, from the engine's error
    // and, for a local file, the file itself.
    static TBaseFault FaultOf(const QString& databaseName, const EIBError& e);
    void releaseBase();
    // The connection is dropped and made again when the last operation found it broken
    // (at most every few seconds while the server stays away).
    void reviveLocked();
    void disconnectLocked();
    TResult connectLocked();
    QStringList writeOptions() const;
    // Every statement of the main connection released and every transaction rolled
    // back: what ending a connection, whole or broken, starts with.
    void releaseStatementsLocked();
    quint64 lossSeen_ = 0;
    bool lost_ = false;
    qint64 lastRevive_ = 0;
    qint64 lastUse_ = 0; // when the last operation ended, ms since the epoch
    QString readerPassword_;
    int connectTimeout_ = kDefaultConnectTimeout;

    std::mutex mutex_;
    TBaseFault lastFault_ = TBaseFault::None;
    QString heldBase_; // the base this store counts in the program's hold on, if any
    QStringList pending_;
    MessageHandler handler_;
    QString userName_;
    QString password_;
    bool listLoading_ = false;
    TTextLimits limits_;
    // A schedule row or an answer of a word a replacement cleared, kept by the word's
    // text so that it goes to the word that comes back under the same text. Compact,
    // as a base may hold a million answers: the texts are kept once, in keptTexts,
    // and every column is a number (NaN for NULL; times in ms).
    struct KeptRow {
        int word, learner; // positions in keptTexts
        std::array<double, 9> values;
    };
    struct Batch {
        bool open = false;
        bool replacing = false; // the words were cleared for a replacement
        int32_t lastN = 0;      // the last number a replacement gave
        QStringList keptTexts;
        QList<KeptRow> keptReviews, keptSchedules;
    } batch_;
    void keepHistoryLocked();
    void restoreHistoryLocked(const Batch& done);
    struct Deferred {
        bool pending = false;
        int num = -1;
        QString sqlText, kWord;
    } deferred_;

public:
    // Components keep the names the rest of the program knows them by.
    TIBDatabase IBDatabase1;
    TIBTransaction TR, TW, TGen, TWThread;
    TIBTransaction TEdit; // the word editor's snapshot (BeginWordEdit)

    TIBSQL qGen, qNewWord, qEditWord, qDelete, qDeleteAll, qClearGen;
    TIBSQL qNewFromThread, qEditFromThread, qEditWordThreadShort, qEditSecondImport,
        qNewWordThread3Col, qWriteTopRanking, qOther;
    TIBSQL qMarkAsLearned, qMarkAllAsUnLearned, qMarkAllAsLearned, qAddWordToTheme, qWriteTheme,
        qClearTheme, qMarkWordAsLearned, qReplaceWord, qClearForReplacement;
    TIBQuery dstCheckWord, qExtractHidden, qAllLearnedWords, qTheme, qReadAll;
    TIBQuery qExtractWord, qWordByN, qSelectWordSet, qStatistic, qExport;
    TClientDataSet cdsSetWords;

    // The word list. Its statement may come from the user, so it runs on an
    // attachment of its own, as a user that may only select from the table of words
    // (generators are outside every transaction), in a read-only snapshot taken
    // afresh for each load.
    TIBDatabase IBReader;
    TIBTransaction TRWords;
    TIBQuery qWords;
    TIBQuery qListCheck; // number and word of every stored word
    TClientDataSet cdsWords;
    // While a list loads, events are handled at most this many ms apart (input to
    // the windows is dropped meanwhile).
    int ListPumpInterval = 100;
    // Told when a load starts to take long (true) and when it ends (false).
    std::function<void(bool busy)> ListBusy;

    // Lets the word list's attachment go; the next load attaches it again. The
    // store's shutdown calls it before the main connection is closed.
    void DetachReader();
};

// Removes blanks and control characters from both ends, as the duplicate check needs.
QString TrimControl(const QString& s);

// Reads the word of the current row of a statement selecting word columns by name;
// columns the statement lacks stay empty or false.
TeWord ReadWordRow(const TIBSQL& q);
