// The store's core: the connection, the hold on the base, the numbering and the batches.
#include "uDM.h"

#include "uDMPrivate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>

#include <ibase.h>

#include <algorithm>
#include <memory>
#include <utility>

using namespace dm_private;

namespace {

QString updateText(bool withHidden) {
    QStringList sets;
    for (const QString& c : kWriteColumns)
        sets << c + QStringLiteral("=:") + c;
    if (withHidden)
        sets << QStringLiteral("hidden=:hidden");
    return QStringLiteral("update words set ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" where N=:N");
}

} // namespace

TDM::TDM(const QString& databaseName)
    : userName_(QString::fromLatin1(kDefaultUserName)),
      password_(QString::fromLatin1(kDefaultPassword)), TR(&IBDatabase1, kReadOptions),
      TW(&IBDatabase1, kWriteOptions), TGen(&IBDatabase1, kWriteOptions),
      TWThread(&IBDatabase1, kWriteOptions), TEdit(&IBDatabase1, kSharedWriteOptions),
      qGen(&IBDatabase1, &TGen, "qGen"), qNewWord(&IBDatabase1, &TW, "qNewWord"),
      qEditWord(&IBDatabase1, &TW, "qEditWord"), qDelete(&IBDatabase1, &TW, "qDelete"),
      qDeleteAll(&IBDatabase1, &TW, "qDeleteAll"), qClearGen(&IBDatabase1, &TW, "qClearGen"),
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
    Session s(*this, false);
    userName_ = userName;
    password_ = password;
}

void TDM::SetMessageHandler(MessageHandler handler) {
    Session s(*this, false);
    handler_ = std::move(handler);
}

void TDM::showMessage(const QString& text) {
    pending_ << text;
}

namespace {

// What an empty location means: the local base under its own name.
QString baseName(const QString& location) {
    const QString name = location.trimmed();
    return name.isEmpty() ? QString::fromLatin1(TDM::kDefaultDatabaseName) : name;
}

// A server lets any of its users attach; whether this one may read the words shows
// only when it tries.
void probeWords(TIBDatabase& db) {
    TIBTransaction tr(&db, kReadOptions);
    tr.StartTransaction();
    TIBSQL q(&db, &tr, QStringLiteral("qProbe"));
    q.SetSQL(QStringLiteral("select first 1 N from words"));
    q.ExecQuery();
    q.Close();
    tr.Commit();
}

} // namespace

bool TDM::Connected() {
    Session s(*this, false);
    return IBDatabase1.Connected() && !lost_;
}

QString TDM::UserName() {
    Session s(*this, false);
    return userName_;
}

void TDM::SetLocation(const QString& location) {
    Session s(*this, false);
    IBDatabase1.DatabaseName = baseName(location);
}

QString TDM::DatabaseName() {
    Session s(*this, false);
    return IBDatabase1.DatabaseName;
}

bool TDM::IsServerBase() {
    Session s(*this, false);
    return IBDatabase1.IsServer();
}

void TDM::SetReaderPassword(const QString& password) {
    Session s(*this, false);
    readerPassword_ = password;
}

void TDM::SetConnectTimeout(int seconds) {
    Session s(*this, false);
    connectTimeout_ = std::max(1, seconds);
}

QStringList TDM::writeOptions() const {
    return IBDatabase1.IsServer() ? kSharedWriteOptions : kWriteOptions;
}

TResult TDM::ConnectToDataBase() {
    Session s(*this, false);
    if (lost_)
        disconnectLocked(); // asked for, so at once
    return connectLocked();
}

TResult TDM::connectLocked() {
    TResult r;
    if (IBDatabase1.Connected()) {
        r.Ok = true;
        return r;
    }
    r.N = -1;
    const QString prefix = QStringLiteral("try connect to database : ");
    const bool server = IBDatabase1.IsServer();
    // A server keeps its own files: the checks of a file and the hold that keeps a
    // second copy of the program away are a local base's.
    if (!server) {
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
    }
    const QStringList options = writeOptions();
    for (TIBTransaction* t : {&TW, &TGen, &TWThread})
        t->Params = options;
    IBDatabase1.Params = LoginParams(userName_, password_, server ? connectTimeout_ : 0);
    try {
        IBDatabase1.Open();
        if (server)
            probeWords(IBDatabase1);
        r.Ok = true;
        lastFault_ = TBaseFault::None;
        lost_ = false;
        lossSeen_ = TIBDatabase::LossCount();
        readTextLimitsLocked();
        ensureScheduleLocked();
    } catch (const EIBError& e) {
        r.eMessage = prefix + e.Message();
        lastFault_ = FaultOf(IBDatabase1.DatabaseName, e);
        // A base the user may not read is no base to work on.
        IBDatabase1.Abandon();
        releaseBase();
    }
    return r;
}

void TDM::reviveLocked() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastRevive_ < 3000)
        return;
    lastRevive_ = now;
    disconnectLocked();
    const TResult r = connectLocked();
    // Until it comes back, lost_ stays set and later operations try again; meanwhile
    // they fail with why it is not back (the server not answering, say), not with
    // the client's word for a base that was never opened.
    lost_ = !r.Ok;
    if (!r.Ok) {
        IBDatabase1.MarkBroken(r.eMessage);
        IBReader.MarkBroken(r.eMessage);
        lastFault_ = TBaseFault::ConnectionLost;
    }
}

TResult TDM::TestConnection(const QString& location, const QString& userName,
                            const QString& password, TBaseFault* fault, int timeoutSeconds) {
    TResult r;
    TIBDatabase db;
    db.DatabaseName = baseName(location);
    db.Params = LoginParams(userName, password, db.IsServer() ? std::max(1, timeoutSeconds) : 0);
    TBaseFault found = TBaseFault::None;
    try {
        db.Open();
        probeWords(db);
        db.Close();
        r.Ok = true;
    } catch (const EIBError& e) {
        r.eMessage = e.Message();
        found = FaultOf(db.DatabaseName, e);
        db.Abandon();
    }
    if (fault)
        *fault = found;
    return r;
}

TBaseFault TDM::FaultOfEngineText(const QString& t) {
    const auto has = [&t](const char* part) {
        return t.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    // A server's: the connection first, as its texts may name a file too.
    if (has("Error reading data from the connection") ||
        has("Error writing data to the connection") || has("connection lost to database") ||
        has("connection shutdown"))
        return TBaseFault::ConnectionLost;
    if (has("Failed to establish a connection") || has("Failed to locate host machine") ||
        has("Connection refused") || has("Connection timed out"))
        return TBaseFault::ServerUnreachable;
    if (has("user name and password are not defined"))
        return TBaseFault::LoginRefused;
    if (has("no permission for"))
        return TBaseFault::NoRights;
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

TBaseFault TDM::FaultOf(const QString& databaseName, const EIBError& e) {
    const QString engineText = e.Message();
    if (TIBDatabase::IsServerName(databaseName)) {
        const TBaseFault told = FaultOfEngineText(engineText);
        if (told != TBaseFault::Other && told != TBaseFault::NotConnected)
            return told;
        // The server's own file checks, as it words them.
        if (e.Has(isc_io_error) || e.Has(isc_io_open_err))
            return TBaseFault::ServerNoBase;
        return TBaseFault::Other;
    }
    const QFileInfo file(basePath(databaseName));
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
    Session s(*this, false);
    lost_ = false;
    if (IBDatabase1.Connected() && IBDatabase1.IsServer() && !IBDatabase1.Ping()) {
        // Nothing to end on a server that is gone; waiting for it would only hang.
        disconnectLocked();
        IBDatabase1.MarkBroken({});
        IBReader.MarkBroken({});
        return true;
    }
    detachReaderLocked(); // the list's reader goes first, it reads the same file
    releaseStatementsLocked();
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

// Lets go of everything a broken connection held: statements, transactions (a batch
// under way is lost with it: its writes were never committed), both attachments.
void TDM::disconnectLocked() {
    detachReaderLocked(true);
    releaseStatementsLocked();
    IBDatabase1.Abandon();
    releaseBase();
}

void TDM::releaseStatementsLocked() {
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
    for (TIBTransaction* t : {&TR, &TW, &TGen, &TWThread, &TEdit, &TRWords})
        rollbackQuietly(*t);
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
    const Batch done = std::move(batch_);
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
        if (done.replacing)
            restoreHistoryLocked(done);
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
