// The word base on a Firebird server over loopback against the same base as an
// embedded file, in one run: the word list's reload of 50,000 words, and the store
// work of one answer on the review page (its review and schedule rows written, the
// schedule read back). Beside each, a bare client-API baseline through the server.
#include "BenchBase.h"
#include "TestServer.h"
#include "platform/ib/IBX.h"
#include "schedule/uFsrs.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "store/uTypes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Every reload and bare fetch is checked against this exact count, so a partly filled base or a
// short result ends the run instead of giving a flattering time.
constexpr int kWords = 50000;
constexpr int kReloads = 7;
// The server runs start at words 1, 1001 and 2001, so with 200 answers they cover 1-200, 1001-1200
// and 2001-2200. Above 1000 the ranges would overlap, and a later run would update schedule rows
// left by an earlier one instead of inserting new ones.
constexpr int kAnswers = 200;
constexpr int kRating = fsrs::Good;
const QString kLearner = QStringLiteral("ANNA");
const QString kLearnerPassword = QStringLiteral("annapw");
const QString kReaderPassword = QStringLiteral("readerpw");
const QString kList = QStringLiteral("select * from words");

void report(const QString& m) {
    std::fprintf(stderr, "%s\n", qPrintable(m));
}

// The same words on both bases: a translation and a transcription each, a tenth with
// a second form, half nouns, all among the 1000 most frequent.
bool fill(TDM& dm) {
    static const char* const ru[] = {"ка", "ло", "тер", "мин", "са", "ро", "пе", "дун", "ищ", "эк"};
    // The fixed seed makes both calls of fill draw the same sequence, so the embedded and the
    // server base hold the same words. Adding or reordering a draw in the callback changes every
    // word after it, but equally on both sides.
    QRandomGenerator rng(7);
    int i = 0;
    const TResult r = dm.AddNewWords([&](TeWord& w) {
        // Numbering starts at 1, and the call that would make word 50001 returns false to end the
        // supply.
        if (++i > kWords)
            return false;
        // Starting from an empty record matters because verb2 is set only for about a tenth of the
        // words; a value left from an earlier word would otherwise stay in a reused object.
        w = TeWord{};
        w.word = BenchWord(i);
        w.transkript = "[" + w.word + "]";
        // bounded(4) gives 0 to 3, so the last argument runs from 2 to 5.
        w.translated = Syllables(rng, ru, 10, 2 + rng.bounded(4));
        if (rng.bounded(10) == 0)
            w.verb2 = w.word + "ed";
        w.noun = rng.bounded(2) != 0;
        w.top1000 = w.top2000 = w.top3000 = w.top5000 = true;
        return true;
    });
    if (!r.Ok || r.N != kWords) {
        report("filling the base failed: " + r.eMessage);
        return false;
    }
    return true;
}

// The program's reload of the whole list, kReloads times after one unmeasured (which
// attaches the reader).
std::vector<double> programReloads(TDM& dm, const std::function<void()>& between = {}) {
    std::vector<double> ms;
    // The loop runs kReloads + 1 times: with 7, passes 0 to 7 make eight reloads, and pass 0 is
    // left out of the result.
    for (int k = 0; k <= kReloads; ++k) {
        QElapsedTimer t;
        t.start();
        if (!dm.RefreshTable(-1, kList, QString()) || dm.cdsWords.RecordCount() != kWords) {
            report("reload failed");
            // An empty vector is the failure signal; main tests for it before taking a median.
            return {};
        }
        // The time is taken before the callback runs, so whatever between does is not charged to
        // the program's reload.
        if (k > 0)
            ms.push_back(t.nsecsElapsed() / 1e6);
        // This also runs after the unmeasured pass 0, so a callback that records its own times
        // ends with one entry more than this function returns. The caller has to drop the first.
        if (between)
            between();
    }
    return ms;
}

// Appends one time to out only when the fetch succeeded and returned the whole list; on failure
// out stays as it was.
bool bareReload(const QString& location, const TBareLogin& login, std::vector<double>& out) {
    const TBareFetch f = BareFetch(location, {kList}, login);
    if (f.ms < 0 || f.rows != kWords) {
        report("bare fetch failed");
        return false;
    }
    out.push_back(f.ms);
    return true;
}

// Times in milliseconds, one entry per answer at the same index in all three vectors. For each
// index total is write plus read, since read is computed as the difference.
struct TAnswerTimes {
    std::vector<double> total, write, read;
};

// Words first..first+kAnswers-1 answered once each, a minute apart.
bool programAnswers(TDM& dm, int first, TAnswerTimes& out) {
    const fsrs::TScheduler scheduler;
    // The clock starts at the present and is moved on by 60000 ms per answer without waiting, so
    // the last of 200 answers is stamped 199 minutes ahead.
    int64_t now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < kAnswers; ++i, now += 60000) {
        const int32_t n = first + i;
        // Each word is scheduled from a blank card, as a first answer, and before the timer
        // starts, so only the store's work is measured.
        const fsrs::TCard after = *scheduler.Next(fsrs::TCard{}, now, kRating);
        QElapsedTimer t;
        t.start();
        const TResult r = dm.RecordAnswer(n, now, kRating, 1500, after);
        // The timer keeps running over both steps: 3 ms here and 4 ms after the read give 3 for
        // the write and 1 for the read.
        const double written = t.nsecsElapsed() / 1e6;
        bool failed = false;
        const std::optional<fsrs::TCard> read = dm.ReadSchedule(n, &failed);
        const double total = t.nsecsElapsed() / 1e6;
        // Comparing Due shows that the row read back is the one just written. The test for an
        // empty result has to come before the dereference.
        if (!r.Ok || failed || !read || read->Due != after.Due) {
            report("answer failed: " + r.eMessage);
            return false;
        }
        out.total.push_back(total);
        out.write.push_back(written);
        out.read.push_back(total - written);
    }
    return true;
}

// The statements RecordAnswer and ReadSchedule run, through IBX with nothing around
// them: the write transaction (review insert, its id read back, schedule upsert), then
// the schedule read in a read-committed transaction. prepareEach makes new statements
// for every answer, as the store does; otherwise they are prepared once.
const QString kEpoch = QStringLiteral("TIMESTAMP '1970-01-01 00:00:00'");
// SQL that turns a parameter in milliseconds since 1970 into a timestamp: 60000 becomes 1970-01-01
// 00:01:00. The cast fixes the parameter's type as double, which is how bareAnswers sets it.
QString timeParam(const char* name) {
    return QStringLiteral("DATEADD(CAST(:%1 AS DOUBLE PRECISION) MILLISECOND TO %2)")
        .arg(QLatin1String(name), kEpoch);
}
// The inverse of timeParam: the milliseconds from the epoch to the column, so a value written
// through one can be compared with what the other reads.
QString timeColumn(const char* column) {
    return QStringLiteral("DATEDIFF(MILLISECOND FROM %1 TO %2)").arg(kEpoch, QLatin1String(column));
}

// Measures the same two steps as programAnswers, with the checks made after the clock is read. It
// attaches by itself as the learner, and the words from first on should have no schedule row yet,
// so that the upsert inserts as it does for the program.
bool bareAnswers(const QString& location, int first, bool prepareEach, TAnswerTimes& out) {
    const QString insertText =
        QStringLiteral("INSERT INTO reviews (N, reviewed_at, rating, duration_ms, state, step, "
                       "stability, difficulty, due) VALUES (:N, %1, :rating, :duration, :state, "
                       ":step, :stability, :difficulty, %2)")
            .arg(timeParam("at"), timeParam("due"));
    // An aggregate gives one row even when nothing matches, so a missing review is caught by the
    // test for a positive id further down rather than by the end of the cursor alone.
    const QString idText =
        QStringLiteral("select max(id) from reviews where N = :N and learner = CURRENT_USER");
    const QString upsertText =
        QStringLiteral("UPDATE OR INSERT INTO schedule (N, learner, state, step, stability, "
                       "difficulty, due, last_review, scheduled_days, reviews, lapses) VALUES "
                       "(:N, CURRENT_USER, :state, :step, :stability, :difficulty, %1, %2, "
                       ":days, :reviews, :lapses) MATCHING (N, learner)")
            .arg(timeParam("due"), timeParam("last"));
    // The column order matters: due is the fifth column, read below as Fields(4).
    const QString readText =
        QStringLiteral("select state, step, stability, difficulty, %1, %2, scheduled_days, "
                       "reviews, lapses from schedule where N = :N and learner = CURRENT_USER")
            .arg(timeColumn("due"), timeColumn("last_review"));
    try {
        TIBDatabase db;
        db.DatabaseName = location;
        db.Params = {"user_name=" + kLearner, "password=" + kLearnerPassword, "lc_ctype=UTF8"};
        db.Open();
        // With nowait a lock conflict raises an error at once, so no time spent waiting on another
        // transaction can slip into the figures.
        TIBTransaction tw(&db, {"write", "concurrency", "nowait"});
        // Read committed lets this transaction see the schedule row that tw has just committed;
        // rec_version lets it read the last committed version of a row even while another
        // transaction is changing it.
        TIBTransaction tr(&db, {"read_committed", "rec_version", "nowait"});
        // Declared after the database and the transactions, so the statements are destroyed before
        // the objects they point to.
        std::unique_ptr<TIBSQL> ins, id, ups, rd;
        // The first three statements belong to the write transaction and the last to the read one.
        // Calling this again replaces all four, which releases the previous set.
        const auto make = [&] {
            ins = std::make_unique<TIBSQL>(&db, &tw);
            id = std::make_unique<TIBSQL>(&db, &tw);
            ups = std::make_unique<TIBSQL>(&db, &tw);
            rd = std::make_unique<TIBSQL>(&db, &tr);
            ins->SetSQL(insertText);
            id->SetSQL(idText);
            ups->SetSQL(upsertText);
            rd->SetSQL(readText);
        };
        const fsrs::TScheduler scheduler;
        int64_t now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < kAnswers; ++i, now += 60000) {
            const int32_t n = first + i;
            const fsrs::TCard c = *scheduler.Next(fsrs::TCard{}, now, kRating);
            QElapsedTimer t;
            t.start();
            // In the prepared-once mode ins is empty only at the first answer, so the statements
            // are made there and reused for the rest.
            if (prepareEach || !ins)
                make();
            if (!prepareEach && i == 0)
                t.restart(); // the one prepare is not part of an answer
            tw.StartTransaction();
            ins->ParamByName("N").SetAsInteger(n);
            // Epoch milliseconds are far below 2^53, so the conversion to double loses nothing.
            ins->ParamByName("at").SetValue(double(now));
            ins->ParamByName("rating").SetAsInteger(kRating);
            ins->ParamByName("duration").SetAsInteger(1500);
            ins->ParamByName("state").SetAsInteger(int(c.State));
            ins->ParamByName("step").SetAsInteger(c.Step);
            ins->ParamByName("stability").SetValue(c.Stability);
            ins->ParamByName("difficulty").SetValue(c.Difficulty);
            ins->ParamByName("due").SetValue(double(c.Due));
            ins->ExecQuery();
            id->ParamByName("N").SetAsInteger(n);
            id->ExecQuery();
            const qint64 reviewId = id->Eof() ? 0 : id->Fields(0).AsInteger();
            // The cursor is closed so that the same statement can be executed again for the next
            // answer.
            id->Close();
            ups->ParamByName("N").SetAsInteger(n);
            ups->ParamByName("state").SetAsInteger(int(c.State));
            ups->ParamByName("step").SetAsInteger(c.Step);
            ups->ParamByName("stability").SetValue(c.Stability);
            ups->ParamByName("difficulty").SetValue(c.Difficulty);
            ups->ParamByName("due").SetValue(double(c.Due));
            ups->ParamByName("last").SetValue(double(*c.LastReview));
            ups->ParamByName("days").SetAsInteger(c.ScheduledDays);
            ups->ParamByName("reviews").SetAsInteger(c.Reps);
            ups->ParamByName("lapses").SetAsInteger(c.Lapses);
            ups->ExecQuery();
            // The commit belongs to the write time, and it must come before the read: tr cannot
            // see the row until then.
            tw.Commit();
            const double written = t.nsecsElapsed() / 1e6;
            tr.StartTransaction();
            rd->ParamByName("N").SetAsInteger(n);
            rd->ExecQuery();
            // Exact equality of doubles is sound here because both sides are whole milliseconds.
            const bool found = !rd->Eof() && rd->Fields(4).AsVariant().toDouble() == double(c.Due);
            rd->Close();
            tr.Commit();
            const double total = t.nsecsElapsed() / 1e6;
            if (reviewId <= 0 || !found) {
                report("bare answer read back nothing");
                return false;
            }
            out.total.push_back(total);
            out.write.push_back(written);
            out.read.push_back(total - written);
        }
        return true;
    } catch (const EIBError& e) {
        report("bare answer: " + e.Message());
        return false;
    }
}

// Gives 0 instead of dividing by zero, so a printed 0.00 means there was no usable baseline.
double ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Declared before the stores that open files in it, so the directory is removed only after
    // they are gone.
    QTemporaryDir dir;
    const QString file = dir.filePath("words.fdb");
    QString error;

    // The embedded base: made, filled, its list reloaded and answers recorded through
    // the store, the bare fetch between the reloads.
    std::vector<double> embProgram, embBare;
    const TBareLogin embReader{QString::fromLatin1(kWordListReader), QString()};
    TAnswerTimes embAnswers;
    if (!CreateWordBase(file, &error)) {
        report(error);
        return 1;
    }
    {
        // The store lives in this block alone, so it is gone before the server part begins.
        TDM dm(file);
        dm.SetMessageHandler(report);
        if (const TResult r = dm.ConnectToDataBase(); !r.Ok) {
            report(r.eMessage);
            return 1;
        }
        if (!fill(dm))
            return 1;
        // The engine runs in this process: the bare fetch attaches beside the store.
        bool bareOk = bareReload(file, embReader, embBare); // warms the cache
        // The warming fetch was wanted for its effect on the cache, not for its time.
        embBare.clear();
        embProgram =
            programReloads(dm, [&] { bareOk = bareOk && bareReload(file, embReader, embBare); });
        if (embProgram.empty() || !bareOk || !programAnswers(dm, 1, embAnswers))
            return 1;
        // Eight fetches were recorded, one after each reload; dropping the first leaves seven, as
        // many as embProgram holds.
        embBare.erase(embBare.begin()); // the one after the unmeasured reload
    }

    // The same on a private server on 127.0.0.1, as a learner; the bare fetch runs
    // between the program's reloads so both meet the server in the same state.
    TTestServer server;
    if (!server.Start({{kLearner, kLearnerPassword}}, &error)) {
        report("server: " + error);
        return 1;
    }
    const QString url = server.Url(QStringLiteral("words.fdb"));
    // Both steps run as SYSDBA and in this order, since the set-up needs an existing base. It has
    // to precede the connection below, which uses the learner's and the reader's passwords.
    if (!CreateWordBase(url, &error, QStringLiteral("SYSDBA"), server.SysdbaPassword()) ||
        !SetUpServerBase(url, QStringLiteral("SYSDBA"), server.SysdbaPassword(), {kLearner},
                         kReaderPassword, nullptr, &error)) {
        report("server base: " + error);
        return 1;
    }
    std::vector<double> srvProgram, srvBare;
    TAnswerTimes srvAnswers, bareOnce, bareEach;
    const TBareLogin srvReader{QString::fromLatin1(kWordListReader), kReaderPassword};
    QElapsedTimer fillClock;
    double fillMs = 0;
    {
        TDM dm;
        dm.SetLocation(url);
        dm.SetCredentials(kLearner, kLearnerPassword);
        dm.SetReaderPassword(kReaderPassword);
        dm.SetMessageHandler(report);
        if (const TResult r = dm.ConnectToDataBase(); !r.Ok) {
            report(r.eMessage);
            return 1;
        }
        fillClock.start();
        if (!fill(dm))
            return 1;
        fillMs = fillClock.nsecsElapsed() / 1e6;
        bool bareOk = bareReload(url, srvReader, srvBare); // warms the server's cache
        srvBare.clear();
        srvProgram =
            programReloads(dm, [&] { bareOk = bareOk && bareReload(url, srvReader, srvBare); });
        if (srvProgram.empty() || !bareOk || !programAnswers(dm, 1, srvAnswers))
            return 1;
        srvBare.erase(srvBare.begin()); // the one after the unmeasured reload
        // Runs while the program's store is still connected. Each mode gets its own fresh words,
        // so both write new rows just as programAnswers did.
        if (!bareAnswers(url, 1001, false, bareOnce) || !bareAnswers(url, 2001, true, bareEach))
            return 1;
    }

    const double eP = Median(embProgram), eB = Median(embBare);
    const double sP = Median(srvProgram), sB = Median(srvBare);
    std::printf("server bench: %d words, median of %d reloads; %d answers; server on 127.0.0.1:%d "
                "(filled in %.0f ms)\n",
                kWords, kReloads, kAnswers, server.Port(), fillMs);
    std::printf(
        "  word-list reload (select * from words)     embedded     server   server/embedded\n");
    std::printf("    program (TDM::RefreshTable)            %8.1f ms %8.1f ms   %.2f\n", eP, sP,
                ratio(sP, eP));
    std::printf("    bare client API fetch                  %8.1f ms %8.1f ms   %.2f  (network)\n",
                eB, sB, ratio(sB, eB));
    std::printf("    program / bare                          %8.2f   %8.2f     (target on the "
                "server: <= 1.30)\n",
                ratio(eP, eB), ratio(sP, sB));
    // The whole cost of moving from a bare embedded fetch to the program on a server: 120 ms
    // against 80 ms prints 1.50.
    std::printf("    program on the server / bare embedded   %.2f\n", ratio(sP, eB));

    // Each median is taken on its own, so write and read need not add up to total: writes 1, 2, 9
    // with reads 5, 1, 1 give medians 2 and 1, but a total of 6.
    const auto line = [](const char* what, const TAnswerTimes& t) {
        std::printf("    %-38s %8.3f ms %8.3f ms %8.3f ms\n", what, Median(t.total),
                    Median(t.write), Median(t.read));
    };
    std::printf("  one answer (median)                          total      write       read\n");
    line("program, embedded", embAnswers);
    line("program, server", srvAnswers);
    line("bare IBX, server, prepared once", bareOnce);
    line("bare IBX, server, prepared per answer", bareEach);
    const double aE = Median(embAnswers.total), aS = Median(srvAnswers.total);
    std::printf("    server/embedded %.2f   program/bare prepared once %.2f   program/bare "
                "prepared per answer %.2f\n",
                ratio(aS, aE), ratio(aS, Median(bareOnce.total)),
                ratio(aS, Median(bareEach.total)));
    // The targets are only printed for the reader; a ratio above them does not change the exit
    // code.
    return 0;
}
