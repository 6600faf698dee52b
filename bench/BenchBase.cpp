/*
 * Builds repeatable word bases and measures the yardsticks the benchmarks compare the program
 * with. RunIsql times a child process from outside, while BareFetch, BareLookups and BareExport
 * all pass through bareRun, which attaches, runs its statements in one read-only transaction and
 * counts the rows. Timed results start at ms = -1 and get a real time only once the work has
 * succeeded, so callers test for a negative value. The generators use fixed seeds, so a caller can
 * work out a stored word from its number instead of reading it back.
 */
#include "BenchBase.h"

#include "platform/ib/IBX.h"
#include "store/uSchema.h"
#include "store/uTypes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <ibase.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Seeds a generator from i alone, so a number gives the same word in every call and process. The
// syllables hold no digits, so the number at the end keeps words unique: BenchWord(7) is two to
// four syllables followed by 7.
QString BenchWord(int i) {
    static const char* const en[] = {"ka", "lo", "ter", "min", "sa",
                                     "ro", "pe", "dun", "ish", "ex"};
    QRandomGenerator rng(static_cast<quint32>(i) * 2654435761u);
    QString w;
    for (int k = 0, n = 2 + rng.bounded(3); k < n; ++k)
        w += QLatin1String(en[rng.bounded(10)]);
    return w + QString::number(i);
}

bool MakeBenchBase(const QString& path, int n) {
    static const char* const ru[] = {"ка", "ло", "тер", "мин", "са", "ро", "пе", "дун", "ищ", "эк"};
    QString error;
    if (!CreateWordBase(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    // One fixed seed for the whole base: equal n gives equal rows. An extra draw anywhere in the
    // loop would shift the values of all later words.
    QRandomGenerator rng(7);
    try {
        TIBDatabase db;
        db.DatabaseName = path;
        db.Params = {"user_name=sysdba", "password=plumtrove", "lc_ctype=UTF8"};
        db.Open();
        TIBTransaction tr(&db, {"write", "concurrency"});
        tr.StartTransaction();
        TIBSQL q(&db, &tr);
        q.SetSQL(
            "insert into words (N, word, transkript, translated, verb2, hidden, noun, top1000, "
            "top2000, top3000, top5000) values (:N, :word, :transkript, :translated, :verb2, "
            ":hidden, :noun, 1, 1, 1, 1)");
        for (int i = 1; i <= n; ++i) {
            const QString w = BenchWord(i);
            QString t;
            for (int k = 0, m = 2 + rng.bounded(4); k < m; ++k)
                t += QString::fromUtf8(ru[rng.bounded(10)]);
            q.ParamByName("N").SetAsInteger(i);
            q.ParamByName("word").SetAsString(w);
            q.ParamByName("transkript").SetAsString("[" + w + "]");
            q.ParamByName("translated").SetAsString(t);
            // The draw is made whether or not the word gets a second form, so its outcome does not
            // disturb the sequence behind the later columns.
            q.ParamByName("verb2").SetValue(rng.bounded(10) == 0 ? QVariant(w + "ed") : QVariant());
            q.ParamByName("hidden").SetValue(rng.bounded(4) == 0 ? QVariant(1) : QVariant());
            q.ParamByName("noun").SetValue(rng.bounded(2) ? QVariant(1) : QVariant());
            q.ExecQuery();
        }
        TIBSQL gen(&db, &tr);
        // The rows carry explicit numbers, which leave the generator untouched. Set to 5000 after
        // 5000 words, it hands out 5001 next instead of a number already taken.
        gen.SetSQL(QString("SET generator NUMWORD to %1").arg(n));
        gen.ExecQuery();
        tr.Commit();
        return true;
    } catch (const EIBError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return false;
    }
}

// The peak covers the process's whole life and cannot fall again, so a call at the end includes
// every earlier phase, but not child processes.
long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Doubles each quote inside the text: it's becomes 'it''s'. The copy is needed because replace
// works in place.
QString IsqlText(const QString& s) {
    return "'" + QString(s).replace("'", "''") + "'";
}

// Columns and values grow in step, so each must be appended to both lists or neither. The number
// goes in unquoted, which lets a caller pass an expression such as gen_id(NUMWORD, 1).
QString IsqlInsert(const TeWord& w, const QString& number) {
    QStringList columns = {"N"};
    QStringList values = {number};
    for (const auto& t : kWordTexts) {
        columns << QLatin1String(t.column);
        values << IsqlText(w.*t.field);
    }
    for (const auto& f : kWordFlags) {
        if (f.field == &TeWord::hidden)
            continue;
        columns << QLatin1String(f.column);
        // A flag that is not set is written as null, not 0.
        values << (w.*f.field ? "1" : "null");
    }
    return "insert into words (" + columns.join(", ") + ") values (" + values.join(", ") + ");\n";
}

// Blocks until the child ends. The time includes starting the process and connecting, as well as
// the script itself.
TIsqlRun RunIsql(const QString& scriptPath, const QString& script) {
    TIsqlRun r;
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return r;
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    // Only standard output is discarded; standard error must stay readable, because GNU time
    // writes its figure there.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // GNU time reports isql-fb's own peak; ours would cloud the children's figure.
    p.start("/usr/bin/time", {"-f", "%M", LEXARO_ISQL, "-q", "-ch", "UTF8", "-i", scriptPath});
    // -1 waits without limit; the default of 30 seconds would cut off a long script.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "isql-fb failed: %s\n", p.readAllStandardError().constData());
        return r;
    }
    r.ms = t.nsecsElapsed() / 1e6;
    // GNU time reports after its child has ended, so the peak is the last line and anything before
    // it came from isql-fb.
    const QList<QByteArray> err = p.readAllStandardError().trimmed().split('\n');
    r.peakKiB = err.isEmpty() ? -1 : err.last().trimmed().toLong();
    return r;
}

namespace {

// Fails the run loudly: a baseline that silently did less work would flatter us.
bool bareOk(const ISC_STATUS* status, const char* what) {
    // A status vector that starts with 1 and a nonzero code holds an error; 1 followed by 0 means
    // success.
    if (status[0] == 1 && status[1] != 0) {
        char buf[512];
        const ISC_STATUS* p = status;
        std::fprintf(stderr, "bare fetch: %s:", what);
        // Each call moves p on to the next message of the chain and returns 0 at its end.
        while (fb_interpret(buf, sizeof buf, &p) > 0)
            std::fprintf(stderr, " %s", buf);
        std::fprintf(stderr, "\n");
        return false;
    }
    return true;
}

// Appends tag, length and bytes. The length takes a single byte, so a value may have at most 255
// bytes; "UTF8" adds six bytes in all.
void bareItem(std::string& dpb, char item, const QByteArray& value) {
    dpb += item;
    dpb += static_cast<char>(value.size());
    dpb.append(value.constData(), static_cast<size_t>(value.size()));
}

// Appends the fetched row as one export line: the values separated by ";".
void bareLine(std::string& out, const XSQLDA& da) {
    // The separator is written before the null test, so a null keeps its place: 1, null, 3 becomes
    // 1;;3.
    for (int i = 0; i < da.sqld; ++i) {
        if (i > 0)
            out += ';';
        const XSQLVAR& v = da.sqlvar[i];
        // The low bit of sqltype marks a nullable column, and only then does the indicator count;
        // negative means null.
        if ((v.sqltype & 1) && *v.sqlind < 0)
            continue;
        char num[24];
        // The longest 64-bit number takes 20 characters with its sign, so num has room for each
        // integer type below.
        const auto decimal = [&](auto n) {
            out.append(num, static_cast<size_t>(std::to_chars(num, num + sizeof num, n).ptr - num));
        };
        switch (v.sqltype & ~1) {
        // The data starts with a two-byte length; bytes beyond that length are not part of the
        // value.
        case SQL_VARYING: {
            short len;
            std::memcpy(&len, v.sqldata, sizeof len);
            out.append(v.sqldata + 2, static_cast<size_t>(len));
            break;
        }
        // A fixed-width column has no length of its own, so its padding is written too.
        case SQL_TEXT:
            out.append(v.sqldata, static_cast<size_t>(v.sqllen));
            break;
        case SQL_SHORT:
            decimal(*reinterpret_cast<const short*>(v.sqldata));
            break;
        case SQL_LONG:
            decimal(*reinterpret_cast<const ISC_LONG*>(v.sqldata));
            break;
        case SQL_INT64:
            decimal(*reinterpret_cast<const ISC_INT64*>(v.sqldata));
            break;
        default:
            break; // the word base holds no other types
        }
    }
    out += "\r\n";
}

} // namespace

namespace {

// Attaches as the program does: its user, UTF-8, the embedded engine for a file and
// the remote provider for a server's connection string.
void bareAttach(ISC_STATUS* status, const QString& path, isc_db_handle* db,
                const TBareLogin& login = {}) {
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    bareItem(dpb, isc_dpb_user_name, login.user.toUtf8());
    bareItem(dpb, isc_dpb_password, login.password.toUtf8());
    bareItem(dpb, isc_dpb_lc_ctype, "UTF8");
    bareItem(dpb, isc_dpb_config,
             TIBDatabase::IsServerName(path) ? "Providers=Remote" : "Providers=Engine12");
    const QByteArray file = path.toLocal8Bit();
    isc_attach_database(status, 0, file.constData(), db, static_cast<short>(dpb.size()),
                        dpb.data());
}

// Without values each statement runs once; with values it is prepared once and run for each of
// them. The row count adds up over all runs, and ms stays -1 after a failure.
TBareFetch bareRun(const QString& path, const QStringList& statements, const QStringList* values,
                   bool countAttach, const QString* outFile = nullptr,
                   const TBareLogin& login = {}) {
    TBareFetch r;
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    QElapsedTimer t;
    t.start();
    bareAttach(status, path, &db, login);
    if (!bareOk(status, "attach"))
        return r;
    static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                         isc_tpb_rec_version, isc_tpb_nowait};
    isc_start_transaction(status, &tr, 1, &db, static_cast<unsigned short>(sizeof tpb), tpb);
    bool ok = bareOk(status, "start");
    // The clock has run since before the attach; restarting here leaves out both the attach and
    // the start of the transaction.
    if (!countAttach)
        t.restart();
    // The export's file, written through a buffer of 1 MiB.
    std::FILE* out = nullptr;
    std::string buf;
    if (outFile && ok) {
        out = std::fopen(QFile::encodeName(*outFile).constData(), "wb");
        ok = out != nullptr;
        if (!ok)
            std::fprintf(stderr, "bare export: cannot write %s\n", qPrintable(*outFile));
        // The byte-order mark waits in the buffer, so even an export without rows gets it at the
        // final flush.
        buf = "\xEF\xBB\xBF";
    }
    const auto flush = [&] {
        if (out && !buf.empty() && std::fwrite(buf.data(), 1, buf.size(), out) != buf.size()) {
            std::fprintf(stderr, "bare export: write failed\n");
            ok = false;
        }
        buf.clear();
    };
    for (const QString& sql : statements) {
        if (!ok)
            break;
        isc_stmt_handle st = 0;
        isc_dsql_allocate_statement(status, &db, &st);
        // Room for 64 columns, which is the most a statement here may return.
        std::vector<char> daBuf(XSQLDA_LENGTH(64));
        auto* da = reinterpret_cast<XSQLDA*>(daBuf.data());
        da->version = SQLDA_VERSION1;
        da->sqln = 64;
        const QByteArray text = sql.toUtf8();
        // Length 0 means the text ends at its zero byte. Passing da makes prepare describe the
        // columns as well, which the buffers below depend on.
        isc_dsql_prepare(status, &tr, &st, 0, text.constData(), SQL_DIALECT_V6, da);
        if (!(ok = bareOk(status, "prepare")))
            break;
        // Every column into a buffer of its own described size.
        std::vector<std::vector<char>> data(static_cast<size_t>(da->sqld));
        // da keeps pointers into data and nulls, so neither may be resized after this loop.
        std::vector<short> nulls(static_cast<size_t>(da->sqld));
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            // The described length of a varying text leaves out its length prefix: 100 bytes of
            // text need a buffer of 102.
            const int extra = (v.sqltype & ~1) == SQL_VARYING ? 2 : 0;
            data[static_cast<size_t>(i)].resize(static_cast<size_t>(v.sqllen + extra));
            v.sqldata = data[static_cast<size_t>(i)].data();
            v.sqlind = &nulls[static_cast<size_t>(i)];
        }
        // One text parameter, sent as a plain text value.
        std::vector<char> inBuf(XSQLDA_LENGTH(1));
        auto* in = reinterpret_cast<XSQLDA*>(inBuf.data());
        in->version = SQLDA_VERSION1;
        in->sqln = 1;
        in->sqld = values ? 1 : 0;
        short inNull = 0;
        QByteArray value;
        const int runs = values ? static_cast<int>(values->size()) : 1;
        for (int k = 0; k < runs && ok; ++k) {
            if (values) {
                // Each conversion may move the bytes, so sqldata and sqllen are set anew for every
                // value.
                value = values->at(k).toUtf8();
                XSQLVAR& v = in->sqlvar[0];
                v.sqltype = SQL_TEXT + 1;
                v.sqlsubtype = 0;
                v.sqlscale = 0;
                v.sqllen = static_cast<short>(value.size());
                v.sqldata = value.data();
                v.sqlind = &inNull;
            }
            isc_dsql_execute(status, &tr, &st, SQLDA_VERSION1, values ? in : nullptr);
            if (!(ok = bareOk(status, "execute")))
                break;
            ISC_STATUS rc;
            // 0 means a row and 100 the end of the cursor; anything else is an error.
            while ((rc = isc_dsql_fetch(status, &st, SQLDA_VERSION1, da)) == 0) {
                ++r.rows;
                if (out) {
                    bareLine(buf, *da);
                    if (buf.size() >= (1u << 20))
                        flush();
                }
            }
            if (rc != 100)
                ok = bareOk(status, "fetch");
            // Closes the cursor but keeps the prepared statement for the next value; DSQL_drop
            // below releases it.
            isc_dsql_free_statement(status, &st, DSQL_close);
        }
        isc_dsql_free_statement(status, &st, DSQL_drop);
    }
    // The last partial buffer and the close fall inside the measured time, and a failure of either
    // leaves ms at -1.
    if (out) {
        flush();
        if (std::fclose(out) != 0)
            ok = false;
    }
    if (ok)
        r.ms = t.nsecsElapsed() / 1e6;
    isc_commit_transaction(status, &tr);
    isc_detach_database(status, &db);
    return r;
}

} // namespace

TBareFetch BareFetch(const QString& path, const QStringList& statements, const TBareLogin& login) {
    return bareRun(path, statements, nullptr, false, nullptr, login);
}

TBareFetch BareLookups(const QString& path, const QString& statement, const QStringList& values,
                       bool countAttach) {
    return bareRun(path, {statement}, &values, countAttach);
}

TBareFetch BareExport(const QString& path, const QString& statement, const QString& outFile) {
    return bareRun(path, {statement}, nullptr, false, &outFile);
}

// Sorts its own copy, so the caller's list keeps its order. For 4, 1, 3, 2 it takes index 2 of the
// sorted values, which is 3.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString Syllables(QRandomGenerator& rng, const char* const* set, int setSize, int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QString::fromUtf8(set[rng.bounded(setSize)]);
    return s;
}

bool ExecuteImmediate(const QString& path, const QString& sql) {
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    bareAttach(status, path, &db);
    if (!bareOk(status, "attach"))
        return false;
    static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
    isc_start_transaction(status, &tr, 1, &db, static_cast<unsigned short>(sizeof tpb), tpb);
    bool ok = bareOk(status, "start");
    if (ok) {
        const QByteArray text = sql.toUtf8();
        // The word base's own dialect.
        isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), 1, nullptr);
        ok = bareOk(status, "execute");
        // The commit can fail too, so its status decides the result. A failed statement is rolled
        // back so that no transaction is open at the detach.
        if (ok) {
            isc_commit_transaction(status, &tr);
            ok = bareOk(status, "commit");
        } else {
            isc_rollback_transaction(status, &tr);
        }
    }
    isc_detach_database(status, &db);
    return ok;
}
