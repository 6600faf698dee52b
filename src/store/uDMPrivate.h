// What the store's files share and the rest of the program need not see: the
// session that holds the store's lock, and helpers of several files.
#pragma once

#include "uDM.h"

#include <QDateTime>
#include <QStringList>

#include <mutex>

// Holds the store's lock for one operation; messages raised meanwhile are shown
// once the lock is free.
class TDM::Session {
public:
    // An operation takes up a broken connection again first; asking about the
    // connection, or ending it, does not (revive false).
    explicit Session(TDM& dm, bool revive = true) : dm_(dm), lock_(dm.mutex_) {
        if (!revive)
            return;
        // A server may have restarted while the program sat idle: one round trip
        // tells before the operation fails on it.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (!dm_.lost_ && now - dm_.lastUse_ > kIdleCheckMs && dm_.IBDatabase1.Connected() &&
            dm_.IBDatabase1.IsServer() && !dm_.IBDatabase1.Ping())
            dm_.lost_ = true;
        if (dm_.lost_)
            dm_.reviveLocked();
    }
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
        dm_.lastUse_ = QDateTime::currentMSecsSinceEpoch();
        // A broken connection found by this operation (or by another store's, in this
        // process: then a round trip tells whether this one's is broken too).
        const quint64 losses = TIBDatabase::LossCount();
        if (losses != dm_.lossSeen_) {
            dm_.lossSeen_ = losses;
            if (dm_.IBDatabase1.Connected() && !dm_.IBDatabase1.Ping())
                dm_.lost_ = true;
        }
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
    static constexpr qint64 kIdleCheckMs = 5000;
    TDM& dm_;
    std::unique_lock<std::mutex> lock_;
};

// Helpers more than one of the store's files needs.
namespace dm_private {

inline const QStringList kReadOptions = {QStringLiteral("read_committed"),
                                         QStringLiteral("rec_version"), QStringLiteral("nowait")};
inline const QStringList kWriteOptions = {QStringLiteral("write"), QStringLiteral("consistency")};
// On a server several users write: a writer locks only the rows it changes (no table
// reservation that would hold the others up for a whole import) and a row another
// user changed or holds is refused at once with the engine's update conflict.
inline const QStringList kSharedWriteOptions = {
    QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("nowait")};

// Columns of the full insert and update, in the statement's order (every field but hidden).
inline const QStringList kWriteColumns = {
    "word",        "verb2",  "verb3",  "translated", "transkript", "transkript2", "transkript3",
    "irregular",   "top100", "top200", "top500",     "top1000",    "top2000",     "top3000",
    "top5000",     "noun",   "verb",   "adjective",  "adverb",     "numeral",     "pronoun",
    "preposition", "A1",     "A2",     "B1",         "B2",         "C1",          "C2",
    "pverb",       "phr",    "other",  "theme1",     "theme2",     "theme3",      "note"};

inline QString insertText() {
    QStringList params;
    for (const QString& c : kWriteColumns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("insert into words (N, ") + kWriteColumns.join(QStringLiteral(", ")) +
           QStringLiteral(") values (:N, ") + params.join(QStringLiteral(", ")) + QLatin1Char(')');
}

inline QVariant flag(bool b) {
    return b ? QVariant(1) : QVariant();
}

// Ends a transaction that failed or must not keep anything; the failure already
// reported is the one that counts.
inline void rollbackQuietly(TIBTransaction& tr) {
    if (!tr.InTransaction())
        return;
    try {
        tr.Rollback();
    } catch (const EIBError&) {
    }
}

// Binds the full insert's columns (insertText) from the word, as AddNewWord stores it.
void BindNewWord(TIBSQL& q, const TeWord& w);

inline QString execPrefix(const TIBSQL& q) {
    return q.Name + QStringLiteral(".ExecQuery : ");
}

inline constexpr const char* kBatchBusy =
    "База слов занята: идёт импорт, изменения будут возможны после "
    "его окончания.";

} // namespace dm_private
