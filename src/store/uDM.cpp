#include "uDM.h"

#include "platform/textfile/TextFile.h"
#include "uSchema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QStringList kReadOptions = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                  QStringLiteral("nowait")};
const QStringList kWriteOptions = {QStringLiteral("write"), QStringLiteral("consistency")};

// Columns of the full insert and update, in the statement's order (every field but hidden).
const QStringList kWriteColumns = {
    "word",        "verb2",  "verb3",  "translated", "transkript", "transkript2", "transkript3",
    "irregular",   "top100", "top200", "top500",     "top1000",    "top2000",     "top3000",
    "top5000",     "noun",   "verb",   "adjective",  "adverb",     "numeral",     "pronoun",
    "preposition", "A1",     "A2",     "B1",         "B2",         "C1",          "C2",
    "pverb",       "phr",    "other",  "theme1",     "theme2",     "theme3",      "note"};

QString insertText() {
    QStringList params;
    for (const QString& c : kWriteColumns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("insert into words (N, ") + kWriteColumns.join(QStringLiteral(", ")) +
           QStringLiteral(") values (:N, ") + params.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString updateText(bool withHidden) {
    QStringList sets;
    for (const QString& c : kWriteColumns)
        sets << c + QStringLiteral("=:") + c;
    if (withHidden)
        sets << QStringLiteral("hidden=:hidden");
    return QStringLiteral("update words set ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" where N=:N");
}

QVariant flag(bool b) {
    return b ? QVariant(1) : QVariant();
}
QVariant nullText(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}
QVariant plainText(const QString& s) {
    return QVariant(s.isNull() ? QString("") : s);
}

void setParam(TIBSQL& q, const char* name, const QVariant& v) {
    q.ParamByName(QString::fromLatin1(name)).SetValue(v);
}

// Ends a transaction that failed or must not keep anything; the failure already
// reported is the one that counts.
void rollbackQuietly(TIBTransaction& tr) {
    if (!tr.InTransaction())
        return;
    try {
        tr.Rollback();
    } catch (const EIBError&) {
    }
}

enum class Texts { Plain, Null };

// Binds every column of the full insert or update from the word.
void bindWord(TIBSQL& q, const TeWord& W, Texts texts, bool withHidden) {
    for (const auto& t : kWordTexts) {
        const QString& value = W.*t.field;
        const bool nullable = texts == Texts::Null && QLatin1String(t.column) != "word";
        setParam(q, t.column, nullable ? nullText(value) : plainText(value));
    }
    for (const auto& f : kWordFlags) {
        if (f.field == &TeWord::hidden && !withHidden)
            continue;
        setParam(q, f.column, flag(W.*f.field));
    }
}

bool validCollection(int k) {
    return k >= 1 && k <= 3;
}

QString outOfRange(int k) {
    return QStringLiteral("collection number %1 is not 1, 2 or 3").arg(k);
}

} // namespace

// Holds the store's lock for one operation; messages raised meanwhile are shown
// once the lock is free.
class TDM::Session {
public:
    explicit Session(TDM& dm) : dm_(dm), lock_(dm.mutex_) {}
    // Runs f with the lock let go.
    template <class F> void Unlocked(F&& f) {
        lock_.unlock();
        struct Relock {
            std::unique_lock<std::mutex>& lock;
            ~Relock() { lock.lock(); }
        } relock{lock_};
        f();
    }
    ~Session() {
        QStringList messages;
        messages.swap(dm_.pending_);
        MessageHandler handler = dm_.handler_;
        lock_.unlock();
        for (const QString& m : messages) {
            if (handler)
                handler(m);
            else
                qWarning("%s", qPrintable(m));
        }
    }

private:
    TDM& dm_;
    std::unique_lock<std::mutex> lock_;
};

namespace {

// Changes a set row found by its N without moving the set's cursor: the trainer's
// card and the set's commands stay on the row they were on.
class TKeepSetCursor {
public:
    explicit TKeepSetCursor(TClientDataSet& set) : set_(set), recNo_(set.RecNo()) {
        set_.DisableControls();
    }
    ~TKeepSetCursor() {
        if (recNo_ >= 0)
            set_.SetRecNo(recNo_);
        set_.EnableControls();
    }
    TKeepSetCursor(const TKeepSetCursor&) = delete;
    TKeepSetCursor& operator=(const TKeepSetCursor&) = delete;

private:
    TClientDataSet& set_;
    int recNo_;
};

} // namespace

QString TrimControl(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

namespace {
// How a stored flag reads: as "=1" (the program's meaning of a set flag) or as "not
// zero" (what an export writes as "1").
enum class FlagRead { IsOne, NotZero };

// Where the word's columns stand in a statement's result (-1: not selected). A loop
// over many rows finds them once: looking each up by name per row costs as much as
// the fetch itself.
struct WordColumns {
    int n = -1;
    std::array<int, kWordTexts.size()> texts{};
    std::array<int, kWordFlags.size()> flags{};

    explicit WordColumns(const TIBSQL& q) : n(q.FieldIndex(QStringLiteral("N"))) {
        for (size_t k = 0; k < kWordTexts.size(); ++k)
            texts[k] = q.FieldIndex(QString::fromLatin1(kWordTexts[k].column));
        for (size_t k = 0; k < kWordFlags.size(); ++k)
            flags[k] = q.FieldIndex(QString::fromLatin1(kWordFlags[k].column));
    }
};

TeWord readRow(const TIBSQL& q, const WordColumns& c, FlagRead flags) {
    TeWord w;
    if (c.n >= 0)
        w.N = static_cast<int32_t>(q.Fields(c.n).AsInteger());
    for (size_t k = 0; k < kWordTexts.size(); ++k)
        if (const int i = c.texts[k]; i >= 0)
            w.*kWordTexts[k].field = q.Fields(i).AsString();
    for (size_t k = 0; k < kWordFlags.size(); ++k)
        if (const int i = c.flags[k]; i >= 0) {
            const auto& field = q.Fields(i);
            const auto v = field.IsNull() ? 0 : field.AsInteger();
            w.*kWordFlags[k].field = flags == FlagRead::IsOne ? v == 1 : v != 0;
        }
    return w;
}

TeWord readRow(const TIBSQL& q, FlagRead flags) {
    return readRow(q, WordColumns(q), flags);
}
} // namespace

TeWord ReadWordRow(const TIBSQL& q) {
    return readRow(q, FlagRead::IsOne);
}

TDM::TDM(const QString& databaseName)
    : userName_(QString::fromLatin1(kDefaultUserName)),
      password_(QString::fromLatin1(kDefaultPassword)), TR(&IBDatabase1, kReadOptions),
      TW(&IBDatabase1, kWriteOptions), TGen(&IBDatabase1, kWriteOptions),
      TWThread(&IBDatabase1, kWriteOptions), qGen(&IBDatabase1, &TGen, "qGen"),
      qNewWord(&IBDatabase1, &TW, "qNewWord"), qEditWord(&IBDatabase1, &TW, "qEditWord"),
      qDelete(&IBDatabase1, &TW, "qDelete"), qDeleteAll(&IBDatabase1, &TW, "qDeleteAll"),
      qClearGen(&IBDatabase1, &TW, "qClearGen"),
      qNewFromThread(&IBDatabase1, &TWThread, "qNewFromThread"),
      qEditFromThread(&IBDatabase1, &TWThread, "qEditFromThread"),
      qEditWordThreadShort(&IBDatabase1, &TWThread, "qEditWordThreadShort"),
      qEditSecondImport(&IBDatabase1, &TWThread, "qEditSecondImport"),
      qNewWordThread3Col(&IBDatabase1, &TWThread, "qNewWordThread3Col"),
      qWriteTopRanking(&IBDatabase1, &TWThread, "qWriteTopRanking"),
      qOther(&IBDatabase1, &TWThread, "qOther"),
      qMarkAsLearned(&IBDatabase1, &TW, "qMarkAsLearned"),
      qMarkAllAsUnLearned(&IBDatabase1, &TW, "qMarkAllAsUnLearned"),
      qMarkAllAsLearned(&IBDatabase1, &TW, "qMarkAllAsLearned"),
      qAddWordToTheme(&IBDatabase1, &TW, "qAddWordToTheme"),
      qWriteTheme(&IBDatabase1, &TWThread, "qWriteTheme"),
      qClearTheme(&IBDatabase1, &TWThread, "qClearTheme"),
      qMarkWordAsLearned(&IBDatabase1, &TWThread, "qMarkWordAsLearned"),
      qReplaceWord(&IBDatabase1, &TWThread, "qReplaceWord"),
      qClearForReplacement(&IBDatabase1, &TWThread, "qClearForReplacement"),
      dstCheckWord(&IBDatabase1, &TR, "dstCheckWord"),
      qExtractHidden(&IBDatabase1, &TR, "qExtractHidden"),
      qAllLearnedWords(&IBDatabase1, &TR, "qAllLearnedWords"), qTheme(&IBDatabase1, &TR, "qTheme"),
      qReadAll(&IBDatabase1, &TR, "qReadAll"), qExtractWord(&IBDatabase1, &TR, "qExtractWord"),
      qWordByN(&IBDatabase1, &TR, "qWordByN"), qSelectWordSet(&IBDatabase1, &TR, "qSelectWordSet"),
      qStatistic(&IBDatabase1, &TR, "qStatistic"), qExport(&IBDatabase1, &TR, "qExport"),
      TRWords(&IBReader,
              {QStringLiteral("read"), QStringLiteral("concurrency"), QStringLiteral("nowait")}),
      qWords(&IBReader, &TRWords, "qWords"), qListCheck(&IBReader, &TRWords, "qListCheck") {
    IBDatabase1.DatabaseName = databaseName;
    qGen.SetSQL("select GEN_ID(NUMWORD, 1) FROM RDB$DATABASE");
    qNewWord.SetSQL(insertText());
    qEditWord.SetSQL(updateText(false));
    qDelete.SetSQL("delete from words where N=:N");
    qDeleteAll.SetSQL("delete from words");
    qClearGen.SetSQL("SET generator NUMWORD to 0");
    qNewFromThread.SetSQL(insertText());
    qReplaceWord.SetSQL(insertText());
    qClearForReplacement.SetSQL("delete from words");
    qEditFromThread.SetSQL(updateText(true));
    qEditWordThreadShort.SetSQL(
        "update words set translated=:translated, transkript=:transkript where N=:N");
    qEditSecondImport.SetSQL(
        "update words set translated=:translated, transkript=:transkript, noun=:noun, "
        "verb=:verb, pverb=:pverb, adjective=:adjective, adverb=:adverb, phr=:phr where N=:N");
    qNewWordThread3Col.SetSQL("insert into words (N, word, translated, transkript) values (:N, "
                              ":word, :translated, :transkript)");
    qWriteTopRanking.SetSQL("update words set top100=:top100, top200=:top200, top500=:top500, "
                            "top1000=:top1000, top2000=:top2000, top3000=:top3000, "
                            "top5000=:top5000 where N=:N");
    qOther.SetSQL("update words set other=1 where (conjunction=1) or (exclaim=1) or (det=1) or "
                  "(article=1)");
    qMarkAsLearned.SetSQL("update words set hidden=:hidden where N=:N");
    qMarkAllAsUnLearned.SetSQL("update words set hidden=:hidden");
    qMarkAllAsLearned.SetSQL("update words set hidden=1");
    qMarkWordAsLearned.SetSQL("update words set hidden=1 where word=:word");
    dstCheckWord.SetSQL("select * from words where word=:word");
    qExtractHidden.SetSQL("select hidden from words where word=:word");
    qAllLearnedWords.SetSQL("select word from words where hidden=1");
    qReadAll.SetSQL("select * from words");
    qWords.SetSQL("select * from words");
    qListCheck.SetSQL("select N, word from words");
    cdsWords.SetIndexFieldName(QStringLiteral("word"));
    qExtractWord.SetSQL("select N, word, verb2, verb3, transkript, transkript2, transkript3, "
                        "translated, hidden from words where word=:word");
    qWordByN.SetSQL("select * from words\nwhere N=:N");
    qStatistic.SetSQL("select * from words");
    cdsSetWords.SetIndexFieldName(QStringLiteral("N"));
}

namespace {

// The program's hold on a base: one lock file per base (in the temporary folder, so
// nothing is written beside the base), shared by the stores of this process. A
// second copy of the program finds it held; a lock left by a crashed copy is stale
// and taken over.
class TInstanceLocks {
public:
    static TInstanceLocks& Get() {
        static TInstanceLocks locks;
        return locks;
    }
    // False when another running process holds the base; pid tells which.
    bool Acquire(const QString& base, qint64* pid) {
        std::lock_guard<std::mutex> g(m_);
        Held& h = held_[base];
        if (h.count > 0) {
            ++h.count;
            return true;
        }
        h.lock = std::make_unique<QLockFile>(TDM::InstanceLockFile(base));
        h.lock->setStaleLockTime(0); // only a dead owner makes it stale
        if (h.lock->tryLock(0) || h.lock->error() != QLockFile::LockFailedError) {
            // A lock that cannot be made (no temporary folder) does not keep the base shut.
            ++h.count;
            return true;
        }
        QString host, app;
        if (pid)
            h.lock->getLockInfo(pid, &host, &app);
        held_.remove(base);
        return false;
    }
    void Release(const QString& base) {
        std::lock_guard<std::mutex> g(m_);
        auto it = held_.find(base);
        if (it != held_.end() && --it->count <= 0)
            held_.erase(it);
    }

private:
    struct Held {
        std::shared_ptr<QLockFile> lock;
        int count = 0;
    };
    std::mutex m_;
    QHash<QString, Held> held_;
};

QString basePath(const QString& name) {
    return QFileInfo(name).absoluteFilePath();
}

} // namespace

QString TDM::InstanceLockFile(const QString& databaseName) {
    const QByteArray key =
        QCryptographicHash::hash(basePath(databaseName).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir::tempPath() + QStringLiteral("/lexaro-") + QString::fromLatin1(key) +
           QStringLiteral(".lock");
}

namespace {

// A file whose permissions deny its owner writing is read-only to us, whoever runs
// the program: root could write it, but the user marked it so.
bool writable(const QFileInfo& f) {
    return f.isWritable() && (f.permissions() & QFileDevice::WriteOwner);
}

} // namespace

TDM::~TDM() {
    DetachReader();
    releaseBase();
}

void TDM::SetCredentials(const QString& userName, const QString& password) {
    Session s(*this);
    userName_ = userName;
    password_ = password;
}

void TDM::SetMessageHandler(MessageHandler handler) {
    Session s(*this);
    handler_ = std::move(handler);
}

void TDM::showMessage(const QString& text) {
    pending_ << text;
}

bool TDM::Connected() {
    Session s(*this);
    return IBDatabase1.Connected();
}

TResult TDM::ConnectToDataBase() {
    Session s(*this);
    TResult r;
    if (IBDatabase1.Connected()) {
        r.Ok = true;
        return r;
    }
    r.N = -1;
    const QString prefix = QStringLiteral("try connect to database : ");
    const QString path = basePath(IBDatabase1.DatabaseName);
    const QFileInfo file(path);
    if (file.exists() && file.size() > 0 && !writable(file)) {
        lastFault_ = TBaseFault::ReadOnly;
        r.eMessage = prefix + QStringLiteral("\"%1\" is read-only").arg(file.filePath());
        return r;
    }
    if (heldBase_.isEmpty()) {
        qint64 pid = 0;
        if (!TInstanceLocks::Get().Acquire(path, &pid)) {
            lastFault_ = TBaseFault::InUseByLexaro;
            r.eMessage = prefix + QStringLiteral("\"%1\" is open in another process (%2)")
                                      .arg(file.filePath())
                                      .arg(pid);
            return r;
        }
        heldBase_ = path;
    }
    IBDatabase1.Params = {QStringLiteral("user_name=") + userName_,
                          QStringLiteral("password=") + password_, QStringLiteral("lc_ctype=UTF8")};
    try {
        IBDatabase1.Open();
        r.Ok = true;
        lastFault_ = TBaseFault::None;
        readTextLimitsLocked();
    } catch (const EIBError& e) {
        r.eMessage = prefix + e.Message();
        lastFault_ = classifyFailure(e.Message());
        releaseBase();
    }
    return r;
}

TBaseFault TDM::FaultOfEngineText(const QString& t) {
    const auto has = [&t](const char* part) {
        return t.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    // "lock" also covers the engine's "I/O error during "lock" operation".
    if (has("already opened") || has("lock"))
        return TBaseFault::InUse;
    if (has("not a valid database") || has("on-disk structure"))
        return TBaseFault::NotABase;
    if (has("File size is less than expected") || has("I/O error during \"read\"") ||
        has("corrupt") || has("checksum error") || has("wrong page type"))
        return TBaseFault::Damaged;
    if (has("Table unknown") && t.contains(QLatin1String("WORDS")))
        return TBaseFault::Foreign;
    if (has("invalid database handle"))
        return TBaseFault::NotConnected;
    return TBaseFault::Other;
}

TBaseFault TDM::classifyFailure(const QString& engineText) const {
    const QFileInfo file(basePath(IBDatabase1.DatabaseName));
    if (!file.exists())
        return TBaseFault::Missing;
    if (file.size() == 0)
        return TBaseFault::Empty;
    const TBaseFault told = FaultOfEngineText(engineText);
    if (told != TBaseFault::Other && told != TBaseFault::NotConnected)
        return told;
    if (!writable(file))
        return TBaseFault::ReadOnly;
    return TBaseFault::Other;
}

bool TDM::Disconnect(QString* error) {
    Session s(*this);
    detachReaderLocked(); // the list's reader goes first, it reads the same file
    TIBSQL* const statements[] = {&qGen,
                                  &qNewWord,
                                  &qEditWord,
                                  &qDelete,
                                  &qDeleteAll,
                                  &qClearGen,
                                  &qNewFromThread,
                                  &qEditFromThread,
                                  &qEditWordThreadShort,
                                  &qEditSecondImport,
                                  &qNewWordThread3Col,
                                  &qWriteTopRanking,
                                  &qOther,
                                  &qMarkAsLearned,
                                  &qMarkAllAsUnLearned,
                                  &qMarkAllAsLearned,
                                  &qAddWordToTheme,
                                  &qWriteTheme,
                                  &qClearTheme,
                                  &qMarkWordAsLearned,
                                  &qReplaceWord,
                                  &qClearForReplacement,
                                  &dstCheckWord,
                                  &qExtractHidden,
                                  &qAllLearnedWords,
                                  &qTheme,
                                  &qReadAll,
                                  &qExtractWord,
                                  &qWordByN,
                                  &qSelectWordSet,
                                  &qStatistic,
                                  &qExport};
    for (TIBSQL* q : statements)
        q->Unprepare();
    // Only the reading transactions stay open between operations; a write never does.
    for (TIBTransaction* t : {&TR, &TW, &TGen, &TWThread, &TRWords})
        rollbackQuietly(*t);
    try {
        IBDatabase1.Close();
    } catch (const EIBError& e) {
        if (error)
            *error = e.Message();
        return false;
    }
    releaseBase();
    return true;
}

void TDM::releaseBase() {
    if (heldBase_.isEmpty())
        return;
    TInstanceLocks::Get().Release(heldBase_);
    heldBase_.clear();
}

int32_t TDM::NextNum() {
    Session s(*this);
    return nextNumLocked();
}

int32_t TDM::nextNumLocked() {
    int32_t result = 0;
    try {
        TGen.StartTransaction();
        qGen.ExecQuery();
        result = static_cast<int32_t>(qGen.Fields(0).AsInteger());
        qGen.Close();
        TGen.Commit();
    } catch (const EIBError& e) {
        showMessage(QStringLiteral("qGen.execQuery : ") + e.Message());
        qGen.Close();
        rollbackQuietly(TGen);
        result = 0;
    }
    return result;
}

namespace {

// A value the table cannot take fails its own statement only; anything else (disk,
// connection, locks, a damaged page) is the base's.
bool rowFault(const EIBError& e) {
    switch (e.SqlCode()) {
    case 0:    // refused before the engine was asked (a text too long to send)
    case -303: // conversion error, string truncation
    case -413: // conversion error
    case -802: // arithmetic exception, string truncation
    case -625: // a value that may not be null
    case -297: // a check
    case -803: // a duplicate in a unique index
    case -530: // a foreign key
        return true;
    default:
        return false;
    }
}

const char* const kBatchBusy = "База слов занята: идёт импорт, изменения будут возможны после "
                               "его окончания.";

} // namespace

bool TDM::refusedByBatch(const TIBTransaction& tr, TResult& r) const {
    if (!batch_.open || &tr == &TWThread)
        return false;
    r.Ok = false;
    r.eMessage = QString::fromUtf8(kBatchBusy);
    return true;
}

TResult TDM::runWrite(TIBSQL& q, TIBTransaction& tr, int32_t n, const QString& prefix,
                      const Binder& bind) {
    TResult r;
    r.Ok = false;
    r.N = n;
    if (refusedByBatch(tr, r))
        return r;
    // Inside a batch the statement joins its transaction; a failed statement is undone
    // alone by the engine and the batch goes on.
    const bool own = !(batch_.open && &tr == &TWThread);
    try {
        if (own)
            tr.StartTransaction();
        bind(q);
        q.ExecQuery();
        if (own)
            tr.Commit();
        r.Ok = true;
    } catch (const EIBError& e) {
        r.Ok = false;
        r.Fatal = !rowFault(e);
        if (own)
            rollbackQuietly(tr);
        r.eMessage = prefix + e.Message();
    }
    return r;
}

namespace {
QString execPrefix(const TIBSQL& q) {
    return q.Name + QStringLiteral(".ExecQuery : ");
}
} // namespace

TResult TDM::AddNewWord(const TeWord& W) {
    Session s(*this);
    int32_t drawn = -1;
    TResult r = runWrite(qNewWord, TW, -1, execPrefix(qNewWord), [&](TIBSQL& q) {
        bindWord(q, W, Texts::Plain, false);
        drawn = nextNumLocked();
        q.ParamByName("N").SetAsInteger(drawn);
    });
    r.N = drawn;
    return r;
}

TResult TDM::AddNewWords(const std::function<bool(TeWord&)>& next) {
    Session s(*this);
    // The number comes from the generator inside the insert itself: one statement per
    // word and one commit for all of them.
    TIBSQL q(&IBDatabase1, &TW, "qNewWords");
    QString text = insertText();
    text.replace(QStringLiteral("values (:N, "), QStringLiteral("values (gen_id(NUMWORD, 1), "));
    q.SetSQL(text);
    TResult r;
    r.Ok = false;
    r.N = 0;
    if (refusedByBatch(TW, r))
        return r;
    int32_t added = 0;
    try {
        TW.StartTransaction();
        TeWord w;
        while (next(w)) {
            bindWord(q, w, Texts::Plain, false);
            q.ExecQuery();
            ++added;
        }
        TW.Commit();
        r.Ok = true;
        r.N = added;
    } catch (const EIBError& e) {
        rollbackQuietly(TW);
        r.eMessage = execPrefix(q) + e.Message();
    }
    return r;
}

TResult TDM::EditWord(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditWord, TW, W.N, execPrefix(qEditWord), [&](TIBSQL& q) {
        q.ParamByName("N").SetAsInteger(W.N);
        bindWord(q, W, Texts::Plain, false);
    });
}

TResult TDM::ShortEditWord(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditWordThreadShort, TWThread, W.N, execPrefix(qEditWordThreadShort),
                    [&](TIBSQL& q) {
                        q.ParamByName("N").SetAsInteger(W.N);
                        q.ParamByName("translated").SetValue(plainText(W.translated));
                        q.ParamByName("transkript").SetValue(plainText(W.transkript));
                    });
}

TResult TDM::SecondShortEditWord(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditSecondImport, TWThread, W.N, execPrefix(qEditSecondImport),
                    [&](TIBSQL& q) {
                        q.ClearParams();
                        q.ParamByName("N").SetAsInteger(W.N);
                        q.ParamByName("translated").SetValue(plainText(W.translated));
                        q.ParamByName("transkript").SetValue(plainText(W.transkript));
                        q.ParamByName("noun").SetValue(flag(W.noun));
                        q.ParamByName("verb").SetValue(flag(W.verb));
                        q.ParamByName("adjective").SetValue(flag(W.adjective));
                        q.ParamByName("adverb").SetValue(flag(W.adverb));
                        q.ParamByName("pverb").SetValue(flag(W.pverb));
                        q.ParamByName("phr").SetValue(flag(W.phr));
                    });
}

TResult TDM::EditWordFromThread(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditFromThread, TWThread, W.N, execPrefix(qEditFromThread), [&](TIBSQL& q) {
        q.ClearParams();
        q.ParamByName("N").SetAsInteger(W.N);
        bindWord(q, W, Texts::Null, true);
    });
}

TResult TDM::EditWordFrom3ColThread(const TeWord& W) {
    Session s(*this);
    return runWrite(qEditWordThreadShort, TWThread, W.N, execPrefix(qEditWordThreadShort),
                    [&](TIBSQL& q) {
                        q.ClearParams();
                        q.ParamByName("N").SetAsInteger(W.N);
                        q.ParamByName("translated").SetValue(nullText(W.translated));
                        q.ParamByName("transkript").SetValue(nullText(W.transkript));
                    });
}

TResult TDM::AddNewFromThread(const TeWord& W) {
    Session s(*this);
    int32_t drawn = -1;
    TResult r = runWrite(qNewFromThread, TWThread, -1, execPrefix(qNewFromThread), [&](TIBSQL& q) {
        q.ClearParams();
        bindWord(q, W, Texts::Null, false);
        drawn = nextNumLocked();
        q.ParamByName("N").SetAsInteger(drawn);
    });
    r.N = drawn;
    return r;
}

TResult TDM::AddNewFromThread3Col(const TeWord& W) {
    Session s(*this);
    if (W.word.isEmpty())
        return TResult{};
    int32_t drawn = -1;
    TResult r =
        runWrite(qNewWordThread3Col, TWThread, -1, execPrefix(qNewWordThread3Col), [&](TIBSQL& q) {
            q.ClearParams();
            q.ParamByName("word").SetValue(nullText(W.word));
            q.ParamByName("transkript").SetValue(nullText(W.transkript));
            q.ParamByName("translated").SetValue(nullText(W.translated));
            drawn = nextNumLocked();
            q.ParamByName("N").SetAsInteger(drawn);
        });
    r.N = drawn;
    return r;
}

TResult TDM::WriteRankingTop(const TeWord& W) {
    Session s(*this);
    return runWrite(qWriteTopRanking, TWThread, W.N, execPrefix(qWriteTopRanking), [&](TIBSQL& q) {
        q.ClearParams();
        q.ParamByName("N").SetAsInteger(W.N);
        q.ParamByName("top100").SetValue(flag(W.top100));
        q.ParamByName("top200").SetValue(flag(W.top200));
        q.ParamByName("top500").SetValue(flag(W.top500));
        q.ParamByName("top1000").SetValue(flag(W.top1000));
        q.ParamByName("top2000").SetValue(flag(W.top2000));
        q.ParamByName("top3000").SetValue(flag(W.top3000));
        q.ParamByName("top5000").SetValue(flag(W.top5000));
    });
}

TResult TDM::DeleteWord(int32_t N) {
    Session s(*this);
    return runWrite(qDelete, TW, N, execPrefix(qDelete),
                    [&](TIBSQL& q) { q.ParamByName("N").SetAsInteger(N); });
}

TResult TDM::DeleteAllWords() {
    TResult r;
    {
        Session s(*this);
        r = runWrite(qDeleteAll, TW, -1, execPrefix(qDeleteAll), [](TIBSQL&) {});
    }
    if (!r.Ok)
        return r;
    DoClearGen(); // its outcome is not looked at
    return r;
}

TResult TDM::DoClearGen() {
    Session s(*this);
    TResult r = runWrite(qClearGen, TW, -1, {}, [](TIBSQL&) {});
    if (!r.Ok)
        r.eMessage = QStringLiteral("qClearGen error : ") + r.eMessage;
    return r;
}

TResult TDM::BeginBatch() {
    Session s(*this);
    TResult r;
    if (batch_.open) {
        r.eMessage = QString::fromUtf8(kBatchBusy);
        return r;
    }
    try {
        TWThread.StartTransaction();
        batch_ = Batch{};
        batch_.open = true;
        r.Ok = true;
    } catch (const EIBError& e) {
        r.Fatal = true;
        r.eMessage = e.Message();
    }
    return r;
}

bool TDM::InBatch() {
    Session s(*this);
    return batch_.open;
}

TResult TDM::EndBatch(bool commit) {
    Session s(*this);
    TResult r;
    if (!batch_.open) {
        r.eMessage = QStringLiteral("no batch");
        return r;
    }
    const Batch done = batch_;
    batch_ = Batch{};
    if (!commit) {
        rollbackQuietly(TWThread);
        r.Ok = true;
        return r;
    }
    try {
        // The generator is outside every transaction. Raised past the new numbers
        // before the commit, it never hands out a number a committed word holds,
        // whatever moment a crash comes at; lowered to them once they are committed.
        if (done.replacing) {
            TIBSQL q(&IBDatabase1, &TWThread, QStringLiteral("qRaiseGen"));
            q.SetSQL(QStringLiteral("select gen_id(NUMWORD, 0) from rdb$database"));
            q.ExecQuery();
            const qint64 current = q.Fields(0).AsInteger();
            q.Close();
            if (current < done.lastN) {
                q.SetSQL(QStringLiteral("select gen_id(NUMWORD, %1) from rdb$database")
                             .arg(done.lastN - current));
                q.ExecQuery();
                q.Close();
            }
        }
        TWThread.Commit();
    } catch (const EIBError& e) {
        rollbackQuietly(TWThread);
        r.Fatal = true;
        r.eMessage = e.Message();
        return r;
    }
    r.Ok = true;
    if (done.replacing) {
        TIBSQL q(&IBDatabase1, &TGen, QStringLiteral("qSetGen"));
        try {
            TGen.StartTransaction();
            q.SetSQL(QStringLiteral("set generator NUMWORD to %1").arg(done.lastN));
            q.ExecQuery();
            TGen.Commit();
        } catch (const EIBError& e) {
            // The words are in; only their numbering goes on from a higher number.
            rollbackQuietly(TGen);
            qWarning("%s", qPrintable(e.Message()));
        }
    }
    return r;
}

TResult TDM::ClearForReplacement() {
    Session s(*this);
    TResult r;
    if (!batch_.open) {
        r.eMessage = QStringLiteral("no batch");
        return r;
    }
    r = runWrite(qClearForReplacement, TWThread, -1, execPrefix(qDeleteAll), [](TIBSQL&) {});
    if (r.Ok) {
        batch_.replacing = true;
        batch_.lastN = 0;
    }
    return r;
}

TResult TDM::AddReplacementWord(const TeWord& W) {
    Session s(*this);
    TResult r;
    if (!batch_.replacing) {
        r.eMessage = QStringLiteral("no replacement");
        return r;
    }
    // A refused word takes no number: the words stay numbered without gaps.
    const int32_t n = batch_.lastN + 1;
    r = runWrite(qReplaceWord, TWThread, n, execPrefix(qNewWord), [&](TIBSQL& q) {
        bindWord(q, W, Texts::Plain, false);
        q.ParamByName("N").SetAsInteger(n);
    });
    if (r.Ok)
        batch_.lastN = n;
    return r;
}

TResult TDM::DoFillOther() {
    Session s(*this);
    TResult r = runWrite(qOther, TWThread, -1, {}, [](TIBSQL&) {});
    if (!r.Ok)
        r.eMessage = QStringLiteral("qOther error : ") + r.eMessage;
    return r;
}

bool TDM::isWordExist(const QString& word) {
    Session s(*this);
    bool exists = true;
    try {
        dstCheckWord.Close();
        dstCheckWord.ParamByName("word").SetAsString(TrimControl(word));
        dstCheckWord.OpenQuery();
        exists = !dstCheckWord.Eof();
        dstCheckWord.Close();
    } catch (const EIBError&) {
        dstCheckWord.Close();
        exists = true; // a failing check must not let a duplicate through
    }
    return exists;
}

TWordLookup TDM::CheckWord(const QString& word) {
    return lookUp(word, false);
}

TWordLookup TDM::CheckWordExact(const QString& word) {
    return lookUp(word, true);
}

TWordLookup TDM::lookUp(const QString& word, bool exact) {
    Session s(*this);
    const TWordRows rows = rowsLocked(word, exact);
    TWordLookup r;
    r.Ok = rows.Ok;
    r.eMessage = rows.eMessage;
    if (!rows.Words.isEmpty()) {
        r.Found = true;
        r.Word = rows.Words.front();
    }
    return r;
}

TWordRows TDM::CheckWordRows(const QString& word) {
    Session s(*this);
    return rowsLocked(word, true);
}

TWordRows TDM::rowsLocked(const QString& word, bool exact) {
    TWordRows r;
    // Inside a batch the look-up must see the rows the batch wrote.
    struct Reader {
        TIBQuery& q;
        TIBTransaction* was;
        ~Reader() { q.Transaction = was; }
    } reader{dstCheckWord, dstCheckWord.Transaction};
    if (batch_.open)
        dstCheckWord.Transaction = &TWThread;
    try {
        dstCheckWord.Close();
        dstCheckWord.ParamByName("word").SetAsString(word);
        dstCheckWord.OpenQuery();
        for (; !dstCheckWord.Eof(); dstCheckWord.Next()) {
            TeWord w = ReadWordRow(dstCheckWord);
            // The engine's equality ignores trailing blanks ('fox ' = 'fox').
            if (!exact || w.word == word)
                r.Words << std::move(w);
        }
        dstCheckWord.Close();
    } catch (const EIBError& e) {
        dstCheckWord.Close();
        r = TWordRows{};
        r.Ok = false;
        r.eMessage = e.Message();
    }
    std::sort(r.Words.begin(), r.Words.end(),
              [](const TeWord& a, const TeWord& b) { return a.N < b.N; });
    return r;
}

QStringList TDM::CaseVariants(const QString& word, bool* failed) {
    const QString trimmed = TrimControl(word);
    QStringList found;
    if (failed)
        *failed = false;
    if (trimmed.isEmpty())
        return found;
    Session s(*this);
    // No index serves a comparison without case; the words alone are read, which
    // takes a few milliseconds even for a large base.
    TIBQuery q(&IBDatabase1, &TR, QStringLiteral("qCaseVariants"));
    try {
        q.SetSQL(QStringLiteral("select word from words where upper(word) = upper(:word)"));
        q.ParamByName("word").SetAsString(trimmed);
        q.OpenQuery();
        for (; !q.Eof(); q.Next()) {
            const QString stored = TrimControl(q.Fields(0).AsString());
            if (stored != trimmed && stored.compare(trimmed, Qt::CaseInsensitive) == 0 &&
                !found.contains(stored))
                found << stored;
        }
        q.Close();
    } catch (const EIBError& e) {
        q.Close();
        if (failed)
            *failed = true;
        found.clear();
    }
    return found;
}

TTextLimits TDM::TextLimits() {
    Session s(*this);
    return limits_;
}

// An older base may have narrower columns than a new one; what it holds is read
// from the engine's own tables. Anything unreadable keeps the new base's widths.
void TDM::readTextLimitsLocked() {
    limits_ = TTextLimits{};
    TIBTransaction tr(&IBDatabase1, kReadOptions);
    try {
        tr.StartTransaction();
        TIBQuery q(&IBDatabase1, &tr, QStringLiteral("qTextLimits"));
        q.SetSQL(QStringLiteral(
            "select trim(rf.rdb$field_name), f.rdb$character_length from rdb$relation_fields rf "
            "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$relation_name = 'WORDS'"));
        q.ExecQuery();
        for (; !q.Eof(); q.Next()) {
            const QString column = q.Fields(0).AsString();
            const qint64 length = q.Fields(1).AsInteger();
            for (size_t i = 0; i < kWordTexts.size(); ++i)
                if (column.compare(QLatin1String(kWordTexts[i].column), Qt::CaseInsensitive) == 0 &&
                    length > 0)
                    limits_.Length[i] = static_cast<int>(std::min<qint64>(length, 1 << 20));
        }
        q.Close();
        tr.Commit();
    } catch (const EIBError&) {
        rollbackQuietly(tr);
        limits_ = TTextLimits{};
    }
}

TMarkOutcome TDM::MarkWordAsLearned(const QString& word) {
    Session s(*this);
    TMarkOutcome out;
    const TWordRows rows = rowsLocked(word, true);
    if (!rows.Ok) {
        out.Ok = false;
        out.eMessage = rows.eMessage;
        return out;
    }
    QList<int32_t> unlearned;
    for (const TeWord& w : rows.Words)
        if (w.hidden)
            ++out.Already;
        else
            unlearned << w.N;
    if (unlearned.isEmpty())
        return out;
    TResult busy;
    if (refusedByBatch(TW, busy)) {
        out.Ok = false;
        out.eMessage = busy.eMessage;
        return out;
    }
    // By number: the word's own statement would also mark "fox " for "fox".
    try {
        TW.StartTransaction();
        for (const int32_t n : unlearned) {
            qMarkAsLearned.ParamByName("N").SetAsInteger(n);
            qMarkAsLearned.ParamByName("hidden").SetAsInteger(1);
            qMarkAsLearned.ExecQuery();
        }
        TW.Commit();
        out.Marked = static_cast<int>(unlearned.size());
    } catch (const EIBError& e) {
        rollbackQuietly(TW);
        out.Ok = false;
        out.eMessage = execPrefix(qMarkAsLearned) + e.Message();
    }
    return out;
}

TResult TDM::MarkAsLearned(int32_t N) {
    Session s(*this);
    return runWrite(qMarkAsLearned, TW, N, execPrefix(qMarkAsLearned), [&](TIBSQL& q) {
        q.ParamByName("N").SetAsInteger(N);
        q.ParamByName("hidden").SetAsInteger(1);
    });
}

TResult TDM::UnMarkAsLearned(int32_t N) {
    Session s(*this);
    return runWrite(qMarkAsLearned, TW, N, execPrefix(qMarkAsLearned), [&](TIBSQL& q) {
        q.ParamByName("N").SetAsInteger(N);
        q.ParamByName("hidden").Clear();
    });
}

TResult TDM::UnMarAllkAsLearned() {
    Session s(*this);
    return runWrite(qMarkAllAsUnLearned, TW, -1, execPrefix(qMarkAllAsUnLearned),
                    [](TIBSQL& q) { q.ParamByName("hidden").Clear(); });
}

TResult TDM::MarkAllAsLearned() {
    Session s(*this);
    return runWrite(qMarkAllAsLearned, TW, -2, execPrefix(qMarkAllAsLearned), [](TIBSQL&) {});
}

bool TDM::isLearned(const QString& w) {
    if (w.isEmpty())
        return false;
    Session s(*this);
    bool learned = false;
    try {
        qExtractHidden.Close();
        qExtractHidden.ParamByName("word").SetAsString(w);
        qExtractHidden.OpenQuery();
        if (!qExtractHidden.Eof()) {
            const TIBField h = qExtractHidden.FieldByName("hidden");
            learned = !h.IsNull() && h.AsInteger() == 1;
        }
        qExtractHidden.Close();
    } catch (const EIBError& e) {
        qExtractHidden.Close();
        showMessage(e.Message());
        learned = false;
    }
    return learned;
}

TResult TDM::setTheme(int32_t N, int k, bool add) {
    Session s(*this);
    const QString prefix = execPrefix(qAddWordToTheme);
    if (!validCollection(k)) {
        TResult r;
        r.N = N;
        r.eMessage = prefix + outOfRange(k);
        return r;
    }
    qAddWordToTheme.SetSQL(QStringLiteral("update words set theme%1=:theme where N=:N").arg(k));
    return runWrite(qAddWordToTheme, TW, N, prefix, [&](TIBSQL& q) {
        q.ParamByName("N").SetAsInteger(N);
        q.ParamByName("theme").SetValue(flag(add));
    });
}

TResult TDM::AddWordToTheme(int32_t N, uint16_t k) {
    return setTheme(N, k, true);
}

TResult TDM::RemoveWordFromTheme(int32_t N, uint16_t k) {
    return setTheme(N, k, false);
}

TResult TDM::WriteTheme(int32_t N, int k) {
    Session s(*this);
    const QString prefix = execPrefix(qWriteTheme);
    if (!validCollection(k)) {
        TResult r;
        r.N = N;
        r.eMessage = prefix + outOfRange(k);
        return r;
    }
    // The text changes only with the collection, so a whole import runs one prepared statement.
    const QString text = QStringLiteral("update words\nset\ntheme%1=:theme\nwhere N=:N").arg(k);
    if (qWriteTheme.SQL() != text)
        qWriteTheme.SetSQL(text);
    return runWrite(qWriteTheme, TWThread, N, prefix, [&](TIBSQL& q) {
        q.ClearParams();
        q.ParamByName("N").SetAsInteger(N);
        q.ParamByName("theme").SetAsInteger(1);
    });
}

TResult TDM::ClearTheme(int k) {
    Session s(*this);
    const QString prefix = execPrefix(qClearTheme);
    if (!validCollection(k)) {
        TResult r;
        r.eMessage = prefix + outOfRange(k);
        return r;
    }
    qClearTheme.SetSQL(QStringLiteral("update words\nset theme%1=:theme\nwhere Theme%1=1").arg(k));
    return runWrite(qClearTheme, TWThread, -1, prefix,
                    [](TIBSQL& q) { q.ParamByName("theme").Clear(); });
}

TResult TDM::saveWordList(TIBQuery& q, const QString& fileName, const QString& prefix) {
    TResult r;
    try {
        QStringList words;
        q.OpenQuery();
        for (; !q.Eof(); q.Next()) {
            const QString w = q.FieldByName("word").AsString();
            if (!w.isEmpty())
                words << w;
        }
        q.Close();
        const QString target = textfile::ChangeFileExt(fileName, QStringLiteral(".txt"));
        QString error;
        if (!textfile::WriteLines(target, words, &error))
            throw EIBError(QStringLiteral("cannot write \"%1\": %2")
                               .arg(QFileInfo(target).absoluteFilePath(), error));
        r.Ok = true;
    } catch (const EIBError& e) {
        q.Close();
        r.Ok = false;
        r.eMessage = prefix + e.Message();
    }
    return r;
}

TResult TDM::SaveThemeToFile(const QString& fileName, uint16_t k) {
    Session s(*this);
    const QString prefix = QStringLiteral("qTheme.open : ");
    qTheme.Close();
    if (!validCollection(k)) {
        TResult r;
        r.eMessage = prefix + outOfRange(k);
        return r;
    }
    qTheme.SetSQL(QStringLiteral("select word from words where theme%1=1").arg(k));
    return saveWordList(qTheme, fileName, prefix);
}

TResult TDM::SaveLearned(const QString& fileName) {
    Session s(*this);
    qAllLearnedWords.Close();
    return saveWordList(qAllLearnedWords, fileName, QStringLiteral("qAllLearnedWords.open : "));
}

QString TDM::ExportText(TExportOrder order) {
    switch (order) {
    case TExportOrder::ByWord:
        return QStringLiteral("select * from words order by word");
    case TExportOrder::Unordered:
        return QStringLiteral("select * from words");
    case TExportOrder::ByNumber:
        return QStringLiteral("select * from words order by N");
    case TExportOrder::ThreeColumns:
        return QStringLiteral("select word, transkript, translated from words order by word");
    }
    return {};
}

bool TDM::ExportWords(const QString& sqlText, const std::function<void(const TeWord&)>& row,
                      QString* error) {
    Session s(*this);
    try {
        qExport.Close();
        qExport.SetSQL(sqlText);
        qExport.OpenQuery();
        const WordColumns columns(qExport);
        for (; !qExport.Eof(); qExport.Next())
            row(readRow(qExport, columns, FlagRead::NotZero));
        qExport.Close();
        return true;
    } catch (const EIBError& e) {
        qExport.Close();
        if (error)
            *error = QStringLiteral("qExport.open : ") + e.Message();
        return false;
    }
}

bool TDM::ReadAllWords(QList<TeWord>& words, QString* error) {
    Session s(*this);
    words.clear();
    try {
        qReadAll.OpenQuery();
        for (; !qReadAll.Eof(); qReadAll.Next())
            words << ReadWordRow(qReadAll);
        qReadAll.Close();
        return true;
    } catch (const EIBError& e) {
        qReadAll.Close();
        if (error)
            *error = e.Message();
        return false;
    }
}

const QStringList& TDM::ListColumns() {
    static const QStringList columns = {"N",          "word",        "transkript",
                                        "translated", "verb2",       "transkript2",
                                        "verb3",      "transkript3", "hidden"};
    return columns;
}

namespace {

// A statement of the word list must be one select; a trailing ";" is forgiven.
QString listStatementText(const QString& text) {
    QString t = text.trimmed();
    while (t.endsWith(QLatin1Char(';')))
        t = t.left(t.size() - 1).trimmed();
    return t;
}

// The first word of a statement, past blanks and comments, in upper case.
QString firstKeyword(const QString& s) {
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s.mid(i, 2) == QLatin1String("--")) {
            const qsizetype e = s.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? s.size() : e + 1;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? s.size() : e + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
        ++j;
    return s.mid(i, j - i).toUpper();
}

// The plan of a query that reads one stream of one table (no join, union,
// subquery or derived table).
const QRegularExpression kOneStreamPlan(QStringLiteral(
    R"(^PLAN (SORT )?\([\w$]+ (NATURAL|INDEX \([^()]*\)|ORDER [\w$]+( INDEX \([^()]*\))?)\)$)"));

QString onlyOneSelect() {
    return QString::fromUtf8(
        "Список слов можно получить только одним запросом SELECT; запрос не выполнен.");
}

// Required columns that are not the table's own columns of the same name (an
// expression, a column of another source or of another name under that alias).
QStringList foreignListColumns(const TIBSQL& q) {
    QStringList foreign;
    const QStringList aliases = q.FieldNames();
    for (const QString& c : TDM::ListColumns()) {
        for (int i = 0; i < aliases.size(); ++i) {
            if (aliases[i].compare(c, Qt::CaseInsensitive) != 0)
                continue;
            if (q.FieldRelation(i).compare(QLatin1String("WORDS"), Qt::CaseInsensitive) != 0 ||
                q.FieldOrigin(i).compare(c, Qt::CaseInsensitive) != 0) {
                foreign << c;
                break;
            }
        }
    }
    return foreign;
}

// The word numbers a list load has met. Numbers come from a generator, so they
// are mostly small and dense: a bit each is much cheaper than a hash of them.
class TSeenNumbers {
public:
    // False when n was already there.
    bool Insert(qint64 n) {
        if (n < 0 || n >= kDenseLimit) {
            const qsizetype before = sparse_.size();
            sparse_.insert(n);
            return sparse_.size() != before;
        }
        const size_t i = static_cast<size_t>(n);
        if (i >= dense_.size())
            dense_.resize(std::min<size_t>(std::max(i + 1, dense_.size() * 2), kDenseLimit));
        if (dense_[i])
            return false;
        dense_[i] = true;
        return true;
    }

private:
    static constexpr qint64 kDenseLimit = qint64(1) << 24; // 2 MiB of bits at most
    std::vector<bool> dense_;
    QSet<qint64> sparse_;
};

// Drops input to every window while a long list loads, as a modal window would;
// a window that runs its own event loop meanwhile (a message) takes input.
class TInputBlocker : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (QThread::currentThread()->loopLevel() > level_)
            return false;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            return e->spontaneous(); // the window manager's close button
        default:
            return false;
        }
    }

private:
    const int level_ = QThread::currentThread()->loopLevel();
};

} // namespace

void TDM::DetachReader() {
    Session s(*this);
    detachReaderLocked();
}

// Ends a load of the list: its statements closed, its snapshot given back.
void TDM::endListReadLocked() {
    qWords.Close();
    qListCheck.Close();
    rollbackQuietly(TRWords);
}

void TDM::detachReaderLocked() {
    endListReadLocked();
    // Dropping the statements before their attachment; they prepare again on the next load.
    qWords.SetSQL(qWords.SQL());
    qListCheck.SetSQL(qListCheck.SQL());
    try {
        IBReader.Close();
    } catch (const EIBError&) {
    }
}

// The list's reader holds SELECT on the table of words and nothing else. Bases made
// before it existed get the grant here, through the owner's connection.
void TDM::attachReaderLocked() {
    if (IBReader.Connected())
        return;
    const QString reader = QString::fromLatin1(kWordListReader);
    if (reader.compare(userName_, Qt::CaseInsensitive) == 0)
        throw EIBError(QString::fromUtf8("Пользователь базы \"%1\" зарезервирован для чтения "
                                         "списка слов; укажите другого пользователя.")
                           .arg(userName_));
    {
        TIBTransaction tr(&IBDatabase1, kWriteOptions);
        tr.StartTransaction();
        TIBQuery q(&IBDatabase1, &tr, QStringLiteral("qReaderGrant"));
        q.SetSQL(QStringLiteral("select count(*) from rdb$user_privileges where rdb$user = "
                                "'%1' and rdb$relation_name = 'WORDS' and rdb$privilege = 'S' "
                                "and rdb$field_name is null")
                     .arg(reader));
        q.ExecQuery();
        const bool granted = !q.Eof() && q.Fields(0).AsInteger() > 0;
        q.Close();
        if (!granted) {
            q.SetSQL(QStringLiteral("grant select on words to user %1").arg(reader));
            q.ExecQuery();
        }
        tr.Commit();
    }
    IBReader.DatabaseName = IBDatabase1.DatabaseName;
    IBReader.Params = {QStringLiteral("user_name=") + reader, QStringLiteral("lc_ctype=UTF8")};
    IBReader.Open();
    // The guard holds only if the reader cannot move the word numbers (a grant to
    // PUBLIC, say, would let it): refuse to read through it then.
    bool mayUseGenerator = false;
    {
        TIBTransaction tr(&IBReader, {QStringLiteral("read"), QStringLiteral("concurrency")});
        tr.StartTransaction();
        TIBQuery probe(&IBReader, &tr);
        probe.SetSQL(QStringLiteral("select gen_id(NUMWORD, 0) from rdb$database"));
        try {
            probe.ExecQuery();
            mayUseGenerator = true;
        } catch (const EIBError&) {
        }
        probe.Close();
        tr.Commit();
    }
    if (mayUseGenerator) {
        detachReaderLocked();
        throw EIBError(QString::fromUtf8("Пользователь %1 может изменять генератор NUMWORD "
                                         "(права в базе шире, чем SELECT на WORDS); "
                                         "список слов не загружен.")
                           .arg(reader));
    }
}

bool TDM::RefreshTable(int num, const QString& sqlText, const QString& kWord) {
    if (listLoading_) { // asked from an event handled while a list loads
        deferred_ = {true, num, sqlText, kWord};
        return false;
    }
    listLoading_ = true;
    cdsWords.DisableControls();
    // The grid hears of the new rows after the lock is let go, so what it runs on a
    // move of the cursor may use the store.
    const bool loaded = refreshLocked(num, sqlText, kWord);
    cdsWords.EnableControls();
    listLoading_ = false;
    if (deferred_.pending) {
        const Deferred d = std::exchange(deferred_, Deferred{});
        RefreshTable(d.num, d.sqlText, d.kWord);
    }
    return loaded;
}

bool TDM::refreshLocked(int num, const QString& sqlText, const QString& kWord) {
    Session s(*this);
    const QString previousText = qWords.SQL();
    const int previousRecNo = cdsWords.RecNo();
    try {
        if (!sqlText.isEmpty())
            qWords.SetSQL(listStatementText(sqlText));
        attachReaderLocked();
        TRWords.StartTransaction();
        // Preparing runs nothing; the engine names a mistake in the text. A block of
        // procedure language passes as a select, so the text itself must be one.
        const QString first = firstKeyword(qWords.SQL());
        const bool selectText = first == QLatin1String("SELECT") || first == QLatin1String("WITH");
        int type = 0;
        try {
            type = qWords.StatementType();
        } catch (const EIBError& e) {
            if (!selectText)
                throw EIBError(onlyOneSelect() + QLatin1Char('\n') + e.Message());
            throw;
        }
        if (type != 1 /* select */ || !selectText)
            throw EIBError(onlyOneSelect());
        QStringList missing;
        for (const QString& c : ListColumns())
            if (qWords.FieldIndex(c) < 0)
                missing << c;
        if (!missing.isEmpty())
            throw EIBError(QString::fromUtf8("В результате запроса нет нужных столбцов: ") +
                           missing.join(QStringLiteral(", ")) + QLatin1Char('.'));
        if (const QStringList foreign = foreignListColumns(qWords); !foreign.isEmpty())
            throw EIBError(QString::fromUtf8("Столбцы %1 должны быть столбцами таблицы WORDS, "
                                             "а не выражениями или столбцами других "
                                             "источников; запрос не выполнен.")
                               .arg(foreign.join(QStringLiteral(", "))));

        // Every row must be a stored word, each at most once: the commands act on a
        // row by its number. So the list can never hold more rows than the table.
        // A query of one stream of the table gives each stored row as it is; any
        // other (joins, unions, subqueries) is checked against the stored words.
        const bool oneStream = kOneStreamPlan.match(qWords.Plan()).hasMatch();
        QHash<qint64, QString> stored;
        if (!oneStream) {
            qListCheck.ExecQuery();
            for (; !qListCheck.Eof(); qListCheck.Next())
                stored.insert(qListCheck.Fields(0).AsInteger(), qListCheck.Fields(1).AsString());
            qListCheck.Close();
        }
        TSeenNumbers seen;

        QElapsedTimer clock;
        clock.start();
        qint64 lastPump = 0;
        struct Busy {
            const std::function<void(bool)>& report;
            bool shown = false;
            ~Busy() {
                if (shown)
                    report(false);
            }
        } busy{ListBusy};
        const bool mayPump = QCoreApplication::instance() &&
                             QThread::currentThread() == QCoreApplication::instance()->thread();

        qWords.ExecQuery();
        const QStringList fields = qWords.FieldNames();
        const int nCol = qWords.FieldIndex(QStringLiteral("N"));
        const int wordCol = qWords.FieldIndex(QStringLiteral("word"));
        TTableLoader rows(fields, cdsWords);
        std::vector<TIBValueKind> kinds; // the same on every row
        for (int i = 0; i < fields.size(); ++i)
            kinds.push_back(qWords.Fields(i).Kind());
        for (; !qWords.Eof(); qWords.Next()) {
            const TIBField nField = qWords.Fields(nCol);
            // Only the checks read the word alone, and mostly only to name it.
            const auto currentWord = [&] { return qWords.Fields(wordCol).AsString(); };
            if (nField.IsNull())
                throw EIBError(QString::fromUtf8("В результате запроса есть строка без номера "
                                                 "слова (N), слово \"%1\"; список не загружен.")
                                   .arg(currentWord()));
            const qint64 n = nField.AsInteger();
            if (!oneStream) {
                const QString word = currentWord();
                const auto it = stored.constFind(n);
                if (it == stored.constEnd())
                    throw EIBError(QString::fromUtf8("В результате запроса у слова \"%1\" номер "
                                                     "%2, а в базе нет слова с таким номером; "
                                                     "список не загружен.")
                                       .arg(word)
                                       .arg(n));
                if (*it != word)
                    throw EIBError(QString::fromUtf8("В результате запроса у слова \"%1\" номер "
                                                     "%2, а в базе это номер слова \"%3\"; список "
                                                     "не загружен.")
                                       .arg(word)
                                       .arg(n)
                                       .arg(*it));
            }
            if (!seen.Insert(n))
                throw EIBError(
                    QString::fromUtf8("Запрос возвращает слово \"%1\" (номер %2) больше одного "
                                      "раза, а в списке каждое слово стоит один раз; список "
                                      "не загружен.")
                        .arg(currentWord())
                        .arg(n));
            // As plain values, not variants: a variant per value costs more than the
            // rest of the row's work together.
            for (int i = 0; i < fields.size(); ++i) {
                const TIBField f = qWords.Fields(i);
                if (f.IsNull())
                    rows.AddNull(i);
                else if (kinds[i] == TIBValueKind::Integer)
                    rows.AddInteger(i, f.AsInteger());
                else if (kinds[i] == TIBValueKind::Text)
                    rows.AddUtf8(i, f.AsUtf8());
                else
                    rows.AddValue(i, f.AsVariant());
            }
            rows.EndRow();
            if (mayPump && (rows.Count() & 63) == 0 &&
                clock.elapsed() - lastPump >= ListPumpInterval) {
                s.Unlocked([&busy] {
                    if (!busy.shown && busy.report) {
                        busy.shown = true;
                        busy.report(true);
                    }
                    TInputBlocker blocker;
                    QCoreApplication::instance()->installEventFilter(&blocker);
                    QCoreApplication::processEvents();
                    QCoreApplication::instance()->removeEventFilter(&blocker);
                });
                lastPump = clock.elapsed();
                if (!IBReader.Connected()) { // the store shut down meanwhile
                    if (!sqlText.isEmpty())
                        qWords.SetSQL(previousText);
                    deferred_ = Deferred{};
                    return false;
                }
            }
        }
        qWords.Close();
        TRWords.Commit();
        cdsWords.Open(std::move(rows));
        bool found = false;
        if (num != -1)
            found = cdsWords.Locate(QStringLiteral("N"), num);
        else if (!kWord.isEmpty())
            found = cdsWords.FindKey(kWord);
        if (!found && previousRecNo >= 0)
            cdsWords.SetRecNo(previousRecNo); // near where the user was
        return true;
    } catch (const EIBError& e) {
        endListReadLocked();
        if (!sqlText.isEmpty() && qWords.SQL() != previousText)
            qWords.SetSQL(previousText); // a refused statement does not stay in force
        showMessage(e.Message());
        return false;
    }
}

bool TDM::FindWordInBase(const QString& word) {
    if (word.isEmpty())
        return false;
    cdsWords.DisableControls();
    const bool found = cdsWords.Active() && cdsWords.FindKey(word);
    cdsWords.EnableControls();
    return found;
}

// ---------------------------------------------------------------- exercise set

QList<TFieldDef> TDM::SetWordsFields() {
    return {{"N", QMetaType::Int, 0},
            {"word", QMetaType::QString, 100},
            {"verb2", QMetaType::QString, 64},
            {"verb3", QMetaType::QString, 64},
            {"transk", QMetaType::QString, 100},
            {"transk2", QMetaType::QString, 64},
            {"transk3", QMetaType::QString, 64},
            {"translated", QMetaType::QString, 200},
            {"hidden", QMetaType::UShort, 0}};
}

TResult TDM::CreateSetWordsTable() {
    TResult r;
    if (!cdsSetWords.Active())
        cdsSetWords.CreateDataSet(SetWordsFields());
    r.Ok = true;
    return r;
}

bool TDM::SetOpen() const {
    return cdsSetWords.Active();
}

bool TDM::SetEmpty() const {
    return !cdsSetWords.Active() || cdsSetWords.RecNo() < 0 ||
           cdsSetWords.FieldValue(QStringLiteral("N")).isNull();
}

namespace {

// The exercise's view of the current row of a look-up selecting N, the word, its
// forms, transcriptions, translation and learned mark.
TSetWords setWordOf(const TIBSQL& q) {
    TSetWords w;
    w.N = static_cast<int32_t>(q.FieldByName("N").AsInteger());
    w.Word = q.FieldByName("word").AsString();
    const TIBField h = q.FieldByName("hidden");
    w.hidden = h.IsNull() ? 0 : static_cast<uint16_t>(h.AsInteger());
    w.Verb2 = q.FieldByName("verb2").AsString();
    w.Verb3 = q.FieldByName("verb3").AsString();
    w.Transkript = q.FieldByName("transkript").AsString();
    w.Transkript2 = q.FieldByName("transkript2").AsString();
    w.Transkript3 = q.FieldByName("transkript3").AsString();
    w.Translated = q.FieldByName("translated").AsString();
    return w;
}

} // namespace

TSetWords TDM::isHidden(const QString& w, bool* failed) {
    TSetWords r;
    r.Word = w;
    if (w.isEmpty())
        return r;
    Session s(*this);
    try {
        qExtractWord.Close();
        qExtractWord.ParamByName("word").SetAsString(w);
        qExtractWord.OpenQuery();
        if (!qExtractWord.Eof())
            r = setWordOf(qExtractWord);
        qExtractWord.Close();
    } catch (const EIBError& e) {
        qExtractWord.Close();
        showMessage(e.Message());
        if (failed)
            *failed = true;
        r = TSetWords{};
        r.Word = w;
    }
    return r;
}

TExerciseMatch TDM::MatchExerciseLine(const QString& line) {
    TExerciseMatch r;
    r.Word.Word = line;
    if (line.isEmpty())
        return r;
    Session s(*this);
    const int limit = limits_.Of(&TeWord::word);
    // A text longer than the column holds equals no stored word; binding it would
    // only make the engine refuse it.
    const auto fits = [limit](const QString& t) { return CharacterCount(t) <= limit; };
    // The rows of a look-up whose word passes take, in the order of their numbers.
    const auto rows = [](TIBQuery& q, const QString& value,
                         const std::function<bool(const QString&)>& take) {
        QList<TSetWords> out;
        q.Close();
        q.ParamByName("word").SetAsString(value);
        q.OpenQuery();
        for (; !q.Eof(); q.Next())
            if (take(q.FieldByName("word").AsString()))
                out << setWordOf(q);
        q.Close();
        std::sort(out.begin(), out.end(),
                  [](const TSetWords& a, const TSetWords& b) { return a.N < b.N; });
        return out;
    };
    try {
        // The engine's equality ignores trailing blanks; the exact text is picked here.
        if (fits(line)) {
            const QList<TSetWords> exact =
                rows(qExtractWord, line, [&line](const QString& w) { return w == line; });
            if (!exact.isEmpty()) {
                r.Found = true;
                r.Word = exact.front();
                return r;
            }
        }
        const QString trimmed = TrimControl(line);
        if (trimmed != line && !trimmed.isEmpty() && fits(trimmed)) {
            // Every stored word that is the trimmed text with blanks or control
            // characters at its ends: it starts with the text, or with such a character.
            TIBQuery q(&IBDatabase1, &TR, QStringLiteral("qExerciseLine"));
            q.SetSQL(QStringLiteral("select N, word, verb2, verb3, transkript, transkript2, "
                                    "transkript3, translated, hidden from words where word "
                                    "starting with :word or word < '!'"));
            const QList<TSetWords> near = rows(
                q, trimmed, [&trimmed](const QString& w) { return TrimControl(w) == trimmed; });
            // Two different texts would both be a guess; one text stored twice is the
            // exact case's lowest number.
            const bool oneText = std::all_of(near.begin(), near.end(), [&near](const TSetWords& w) {
                return w.Word == near.front().Word;
            });
            if (!near.isEmpty() && oneText) {
                r.Found = true;
                r.Word = near.front();
            }
        }
    } catch (const EIBError& e) {
        qExtractWord.Close();
        r = TExerciseMatch{};
        r.Word.Word = line;
        r.Failed = true;
        r.eMessage = e.Message();
    }
    return r;
}

void TDM::AppendSetRow(const TSetWords& w) {
    const auto text = [](const QString& t) { return t.isNull() ? QVariant() : QVariant(t); };
    cdsSetWords.Append({w.N, text(w.Word), text(w.Verb2), text(w.Verb3), text(w.Transkript),
                        text(w.Transkript2), text(w.Transkript3), text(w.Translated),
                        w.hidden == 1 ? QVariant(static_cast<ushort>(1)) : QVariant()});
}

void TDM::UpdateSetRow(const TeWord& w) {
    const TKeepSetCursor keep(cdsSetWords);
    if (!cdsSetWords.Active() || !cdsSetWords.Locate(QStringLiteral("N"), w.N))
        return;
    cdsSetWords.SetFieldValue(QStringLiteral("word"), w.word);
    cdsSetWords.SetFieldValue(QStringLiteral("verb2"), w.verb2);
    cdsSetWords.SetFieldValue(QStringLiteral("verb3"), w.verb3);
    cdsSetWords.SetFieldValue(QStringLiteral("transk"), w.transkript);
    cdsSetWords.SetFieldValue(QStringLiteral("transk2"), w.transkript2);
    cdsSetWords.SetFieldValue(QStringLiteral("transk3"), w.transkript3);
    cdsSetWords.SetFieldValue(QStringLiteral("translated"), w.translated);
}

TResult TDM::MarkAsLearnedInSet(int32_t N) {
    TResult r;
    r.N = N;
    const TKeepSetCursor keep(cdsSetWords);
    if (!cdsSetWords.Active() || !cdsSetWords.Locate(QStringLiteral("N"), N))
        return r;
    cdsSetWords.SetFieldValue(QStringLiteral("hidden"), static_cast<ushort>(1));
    r.Ok = true;
    return r;
}

TResult TDM::UnMarkAsLearnedInSet(int32_t N) {
    TResult r;
    r.N = N;
    const TKeepSetCursor keep(cdsSetWords);
    if (!cdsSetWords.Active() || !cdsSetWords.Locate(QStringLiteral("N"), N)) {
        r.eMessage = QStringLiteral(" not found : ") + QString::number(N);
        return r;
    }
    cdsSetWords.SetFieldValue(QStringLiteral("hidden"), QVariant());
    r.Ok = true;
    return r;
}

TResult TDM::UnMarkAllAsLearnedInSet() {
    TResult r;
    if (SetEmpty())
        return r;
    cdsSetWords.BeginBulkChange();
    const int keep = cdsSetWords.RecNo();
    for (int i = 0; i < cdsSetWords.RecordCount(); ++i) {
        cdsSetWords.SetRecNo(i);
        cdsSetWords.SetFieldValue(QStringLiteral("hidden"), QVariant());
    }
    cdsSetWords.SetRecNo(keep);
    cdsSetWords.EndBulkChange();
    r.Ok = true;
    return r;
}

void TDM::RemoveLearnedFromSet() {
    if (SetEmpty())
        return;
    const int col = cdsSetWords.FieldIndex(QStringLiteral("hidden"));
    cdsSetWords.BeginBulkChange();
    for (int i = cdsSetWords.RecordCount() - 1; i >= 0; --i) {
        if (cdsSetWords.Value(i, col).toInt() == 1) {
            cdsSetWords.SetRecNo(i);
            cdsSetWords.Delete();
        }
    }
    cdsSetWords.EndBulkChange();
}

TCountRows TDM::GountHidden() {
    TCountRows c;
    if (SetEmpty())
        return c;
    const int col = cdsSetWords.FieldIndex(QStringLiteral("hidden"));
    c.Total = cdsSetWords.RecordCount();
    for (int i = 0; i < c.Total; ++i)
        if (cdsSetWords.Value(i, col).toInt() == 1)
            ++c.Hidden;
    return c;
}

TWordLookup TDM::ReadWordByN(int32_t N) {
    Session s(*this);
    TWordLookup r;
    try {
        qWordByN.Close();
        qWordByN.ParamByName("N").SetAsInteger(N);
        qWordByN.OpenQuery();
        r.Found = !qWordByN.Eof();
        if (r.Found)
            r.Word = ReadWordRow(qWordByN);
        qWordByN.Close();
    } catch (const EIBError& e) {
        qWordByN.Close();
        r.Ok = false;
        r.eMessage = QStringLiteral("qWordByN.Open : ") + e.Message();
    }
    return r;
}

bool TDM::SelectWordSet(const QString& sql, QList<TSetWords>& candidates, QString* error) {
    Session s(*this);
    candidates.clear();
    try {
        qSelectWordSet.Close();
        if (qSelectWordSet.SQL() != sql)
            qSelectWordSet.SetSQL(sql);
        qSelectWordSet.OpenQuery();
        for (; !qSelectWordSet.Eof(); qSelectWordSet.Next()) {
            const TeWord w = ReadWordRow(qSelectWordSet);
            TSetWords c;
            c.N = w.N;
            c.Word = qSelectWordSet.FieldByName("word").AsString();
            c.Transkript = w.transkript;
            c.Translated = w.translated;
            c.Verb2 = w.verb2;
            c.Verb3 = w.verb3;
            c.Transkript2 = w.transkript2;
            c.Transkript3 = w.transkript3;
            c.hidden = w.hidden ? 1 : 0;
            candidates << c;
        }
        qSelectWordSet.Close();
        return true;
    } catch (const EIBError& e) {
        qSelectWordSet.Close();
        if (error)
            *error = QStringLiteral("qSelectWordSet : ") + e.Message();
        return false;
    }
}

bool TDM::ForEachWord(const std::function<void(const TeWord&)>& f, QString* error) {
    Session s(*this);
    try {
        qStatistic.Close();
        qStatistic.OpenQuery();
        for (; !qStatistic.Eof(); qStatistic.Next())
            f(ReadWordRow(qStatistic));
        qStatistic.Close();
        return true;
    } catch (const EIBError& e) {
        qStatistic.Close();
        if (error)
            *error = e.Message();
        return false;
    }
}
