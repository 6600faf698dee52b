/*
 * Wraps the Firebird client's C API in a connection, a transaction and a statement, with field and
 * parameter objects that refer back to their statement. A statement borrows the handles of its
 * database and transaction, so the database must be open and the transaction started before it is
 * prepared. SQL with named parameters is rewritten to "?" marks, prepared once, bound from a map
 * of values at each execution, and fetched row by row into one set of column buffers that the
 * fields decode on demand. A status vector that holds an error becomes an EIBError carrying the
 * engine's codes, and building that exception is also what counts lost connections.
 */
#include "IBX.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

// Handles are kept as integers throughout, with 0 meaning "none"; a client whose handles are
// pointers would not fit these tests and assignments.
static_assert(std::is_same_v<FB_API_HANDLE, unsigned int>, "64-bit client handles expected");

namespace {

// Put into sqlsubtype of text parameters, so that the engine reads their bytes as UTF-8, the
// encoding ExecQuery produces.
constexpr short kUtf8CharsetId = 4;

QString statusText(const ISC_STATUS* status) {
    QStringList lines;
    const ISC_STATUS* p = status;
    char buf[1024];
    // fb_interpret moves p on to the next message at each call and returns 0 when none is left, so
    // one vector can give several lines.
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << QString::fromUtf8(buf);
    if (lines.isEmpty())
        return QStringLiteral("unknown database error");
    return lines.join(QLatin1Char('\n'));
}

// Counts errors, not connections: two calls failing on the same broken connection add two. Atomic,
// because databases used in different threads share it.
std::atomic<quint64> lossCount{0};

// The engine's codes in a status vector, skipping the arguments between them.
QList<long> statusCodes(const ISC_STATUS* status) {
    // The vector is a run of kind and argument pairs closed by isc_arg_end. For example gds, code
    // A, string, pointer, gds, code B, end gives the list A, B.
    QList<long> codes;
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds)
            codes << static_cast<long>(*p++);
        else if (kind == isc_arg_cstring)
            p += 2;
        else
            ++p; // a string, a number, an interpreted text, an OS code, an SQL state
    }
    return codes;
}

// Builds the exception for a failed call and counts it if the connection was lost. Every engine
// error should be made here, even one that is not thrown (see Ping), or LossCount misses it.
EIBError engineError(const ISC_STATUS* status) {
    EIBError e(statusText(status), static_cast<long>(isc_sqlcode(status)), statusCodes(status));
    if (e.ConnectionLost())
        ++lossCount;
    return e;
}

// An error vector starts with 1 (isc_arg_gds) and a non-zero code. A success that only carries
// warnings has 0 in the second place and passes.
void check(const ISC_STATUS* status) {
    if (status[0] == 1 && status[1] != 0)
        throw engineError(status);
}

// Appends tag, length, bytes. The length is a single byte, hence the limit of 255; it counts UTF-8
// bytes, so a Cyrillic value reaches it at about half as many letters.
void appendItem(std::string& dpb, char tag, const QByteArray& value) {
    if (value.size() > 255)
        throw EIBError(QStringLiteral("connection parameter too long"));
    dpb += tag;
    dpb += static_cast<char>(value.size());
    dpb.append(value.constData(), value.size());
}

// A file goes to the embedded engine in this process only, a connection string to
// the server it names only: neither ever falls back to the other.
std::string buildDpb(const QStringList& params, const QString& createCharset, int pageSize,
                     bool server) {
    // The block is binary and may hold zero bytes, so it is passed on with its size and never as a
    // C string.
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    for (const QString& line : params) {
        // Only the first "=" separates, so a value may contain more of them. The key is trimmed
        // and compared without case, while the value is taken exactly as written, spaces included.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed().toLower();
        const QByteArray value = line.mid(eq + 1).toUtf8();
        // With no "=" at all, left(-1) has returned the whole line, so the message shows it in
        // full.
        if (eq < 0)
            throw EIBError(QStringLiteral("bad connection parameter: ") + key);
        if (key == QLatin1String("user_name"))
            appendItem(dpb, isc_dpb_user_name, value);
        else if (key == QLatin1String("password"))
            appendItem(dpb, isc_dpb_password, value);
        else if (key == QLatin1String("lc_ctype"))
            appendItem(dpb, isc_dpb_lc_ctype, value);
        else if (key == QLatin1String("connect_timeout")) {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok || seconds < 0)
                throw EIBError(QStringLiteral("bad connection parameter: ") + key);
            dpb += static_cast<char>(isc_dpb_connect_timeout);
            dpb += '\4';
            // Numbers go in as four bytes, lowest first: 300 is 0x12C and becomes 2C 01 00 00. The
            // page size below is written in the same way.
            for (int i = 0; i < 4; ++i)
                dpb += static_cast<char>((seconds >> (8 * i)) & 0xff);
        } else
            throw EIBError(QStringLiteral("unknown connection parameter: ") + key);
    }
    appendItem(dpb, isc_dpb_config,
               server ? QByteArrayLiteral("Providers=Remote")
                      : QByteArrayLiteral("Providers=Engine12"));
    // A tag with zero length: its presence alone says that the file name is in UTF-8, which is how
    // attachName encodes it.
    dpb += static_cast<char>(isc_dpb_utf8_filename);
    dpb += '\0';
    if (!createCharset.isEmpty())
        appendItem(dpb, isc_dpb_set_db_charset, createCharset.toUtf8());
    if (pageSize > 0) {
        dpb += static_cast<char>(isc_dpb_page_size);
        dpb += '\4';
        for (int i = 0; i < 4; ++i)
            dpb += static_cast<char>((pageSize >> (8 * i)) & 0xff);
    }
    return dpb;
}

// What the client is given: a file's absolute path, a connection string as it is.
QByteArray attachName(const QString& name) {
    if (TIBDatabase::IsServerName(name))
        return name.toUtf8();
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath()).toUtf8();
}

} // namespace

// The text is kept twice: as UTF-8 for what(), and as a QString for callers that show it.
EIBError::EIBError(const QString& text, long sqlCode, QList<long> codes)
    : std::runtime_error(text.toStdString()), text_(text), sqlCode_(sqlCode),
      codes_(std::move(codes)) {}

bool EIBError::ConnectionLost() const {
    // A refused or failed connect (isc_net_connect_err and the like) is no loss:
    // there was nothing to lose.
    for (const long c : {isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                         isc_att_shutdown, isc_conn_lost, isc_shutdown})
        if (Has(c))
            return true;
    return false;
}

// The engine may report a clash with another transaction under different codes, alone or together
// in one vector, so any one of them is enough.
bool EIBError::UpdateConflict() const {
    return Has(isc_update_conflict) || Has(isc_lock_conflict) || Has(isc_deadlock) ||
           Has(isc_lock_timeout);
}

// Makes the "key=value" lines that buildDpb parses. lc_ctype has to remain UTF8, because names,
// texts and parameters are converted as UTF-8 throughout. A timeout of zero or less adds no line,
// which leaves the client's own default.
QStringList LoginParams(const QString& userName, const QString& password, int connectTimeout) {
    QStringList params = {QStringLiteral("user_name=") + userName,
                          QStringLiteral("password=") + password, QStringLiteral("lc_ctype=UTF8")};
    if (connectTimeout > 0)
        params << QStringLiteral("connect_timeout=%1").arg(connectTimeout);
    return params;
}

// Decides between file and server by the form of the name alone. "srv:base", "srv/3050:base" and
// "[::1]:base" are servers; "C:\data\a.fdb" is a file, because a host needs at least two
// characters and a drive letter has one; "/data/a:b" is a file, because a host cannot contain a
// slash.
bool TIBDatabase::IsServerName(const QString& name) {
    static const QRegularExpression protocol(QStringLiteral("^(inet[46]?|xnet|wnet)://"),
                                             QRegularExpression::CaseInsensitiveOption);
    // host[/port]: before the first colon, with no path separator in the host; an
    // IPv6 address in brackets.
    static const QRegularExpression hostColon(
        QStringLiteral("^(\\[[0-9A-Fa-f:.%]+\\]|[^/\\\\:\\[\\]\\s]{2,})(/[^/\\\\:\\s]+)?:"));
    return protocol.match(name).hasMatch() || hostColon.match(name).hasMatch();
}

quint64 TIBDatabase::LossCount() {
    return lossCount.load();
}

// ---------------------------------------------------------------- database

TIBDatabase::TIBDatabase() = default;

// A destructor must not throw, so an error from detaching is dropped here; call Close directly to
// learn of it.
TIBDatabase::~TIBDatabase() {
    try {
        Close();
    } catch (const EIBError&) {
    }
}

// Does nothing when already connected, so changes to Params or DatabaseName take effect only after
// Close. A new attempt first clears the reason left in broken_.
void TIBDatabase::Open() {
    if (Connected())
        return;
    broken_.clear();
    const std::string dpb = buildDpb(Params, {}, 0, IsServer());
    const QByteArray path = attachName(DatabaseName);
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, 0, path.constData(), &db_, static_cast<short>(dpb.size()),
                        dpb.data());
    if (status[0] == 1 && status[1] != 0) {
        // The handle is reset before throwing, so that Connected() answers false after a failed
        // attach.
        db_ = 0;
        throw engineError(status);
    }
}

void TIBDatabase::Close() {
    broken_.clear();
    if (!db_)
        return;
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &db_);
    db_ = 0; // a failed detach leaves nothing we could use again
    check(status);
}

bool TIBDatabase::Connected() const {
    return db_ != 0;
}

// Asks the server whether the connection still works and reports the answer without throwing. A
// failure leaves db_ set, so Connected() goes on answering true until Close or Abandon.
bool TIBDatabase::Ping() {
    if (!db_)
        return false;
    ISC_STATUS_ARRAY status;
    fb_ping(status, &db_);
    if (status[0] == 1 && status[1] != 0) {
        (void)engineError(status); // counts a loss
        return false;
    }
    return true;
}

// Throws the stored reason when there is no handle and broken_ holds a text. It passes when
// broken_ is empty, even if the database was never opened.
void TIBDatabase::checkUsable() const {
    if (!db_ && !broken_.isEmpty())
        throw EIBError(broken_);
}

// Gives up a connection without reporting errors, unlike Close, which throws when detaching fails.
// It also leaves broken_ as it is, where Close clears it.
void TIBDatabase::Abandon() {
    if (!db_)
        return;
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &db_); // fails on a broken connection, but frees the handle
    db_ = 0;
}

namespace {

// Non-zero refuses the shutdown; only the client's own reaction to a signal is refused.
int refuseSignalShutdown(const int reason, const int, void*) {
    return reason == fb_shutrsn_signal ? 1 : 0;
}

constexpr int kProgramShutdownReason = 1; // callers' reasons are positive

} // namespace

// Registers the callback for the confirmation stage, where its answer can stop a shutdown. The
// flag is set only on success, so a failed registration is tried again at the next call.
void TIBDatabase::RefuseSignalShutdown() {
    static bool installed = false;
    if (installed)
        return;
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
    installed = !(status[0] == 1 && status[1] != 0);
}

// Passes a positive reason, which refuseSignalShutdown lets through. A negative timeout is raised
// to 0, because converted to unsigned it would become a wait of many days.
bool TIBDatabase::ShutdownClient(int timeoutMs) {
    // Zero is success; a refused or unfinished shutdown gives another value.
    return fb_shutdown(static_cast<unsigned>(std::max(timeoutMs, 0)), kProgramShutdownReason) == 0;
}

// Creates the database and detaches at once; the caller opens it separately. An empty charset or a
// page size of 0 or less is left out of the block, so the engine's default applies.
void TIBDatabase::CreateDatabase(const QString& path, const QStringList& params,
                                 const QString& defaultCharset, int pageSize) {
    const std::string dpb = buildDpb(params, defaultCharset, pageSize, IsServerName(path));
    const QByteArray file = attachName(path);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_create_database(status, 0, file.constData(), &db, static_cast<short>(dpb.size()),
                        dpb.data(), 0);
    check(status);
    isc_detach_database(status, &db);
    check(status);
}

// Drops through a temporary connection, since the engine can only drop a database it is attached
// to. It reports nothing to the caller: a failed attach simply returns.
void TIBDatabase::DropDatabase(const QString& path, const QStringList& params) {
    TIBDatabase db;
    db.DatabaseName = path;
    db.Params = params;
    try {
        db.Open();
    } catch (const EIBError&) {
        return;
    }
    ISC_STATUS_ARRAY status;
    isc_drop_database(status, db.handle());
    // A successful drop also ends the attachment, so the handle is cleared to keep db's destructor
    // from detaching again. After a failed drop the handle stays and the destructor detaches it.
    if (!(status[0] == 1 && status[1] != 0))
        db.db_ = 0;
}

// ---------------------------------------------------------------- transaction

TIBTransaction::TIBTransaction(TIBDatabase* db, QStringList params)
    : DefaultDatabase(db), Params(std::move(params)) {}

// A transaction still active at the end of its life is rolled back, so work is kept only by an
// explicit Commit. The status is ignored, as a destructor must not throw.
TIBTransaction::~TIBTransaction() {
    if (InTransaction()) {
        ISC_STATUS_ARRAY status;
        isc_rollback_transaction(status, &tr_);
    }
}

// Turns the option words in Params into the engine's parameter block, one byte each and in the
// given order, then starts the transaction on the single database. An unknown word is refused
// before the engine is called.
void TIBTransaction::StartTransaction() {
    if (InTransaction())
        throw EIBError(QStringLiteral("transaction is active"));
    if (!DefaultDatabase)
        throw EIBError(QStringLiteral("transaction has no database"));
    DefaultDatabase->checkUsable();
    static const std::map<QString, char> options = {
        {QStringLiteral("read"), isc_tpb_read},
        {QStringLiteral("write"), isc_tpb_write},
        {QStringLiteral("read_committed"), isc_tpb_read_committed},
        {QStringLiteral("rec_version"), isc_tpb_rec_version},
        {QStringLiteral("no_rec_version"), isc_tpb_no_rec_version},
        {QStringLiteral("nowait"), isc_tpb_nowait},
        {QStringLiteral("wait"), isc_tpb_wait},
        {QStringLiteral("consistency"), isc_tpb_consistency},
        {QStringLiteral("concurrency"), isc_tpb_concurrency},
    };
    std::string tpb(1, static_cast<char>(isc_tpb_version3));
    for (const QString& p : Params) {
        const auto it = options.find(p.trimmed().toLower());
        if (it == options.end())
            throw EIBError(QStringLiteral("unknown transaction option: ") + p);
        tpb += it->second;
    }
    // The layout is fixed by isc_start_multiple: handle address, length, pointer, in this order.
    // The block points into tpb, which must outlive the call.
    struct {
        FB_API_HANDLE* db;
        int tpbLength;
        const char* tpb;
    } teb{DefaultDatabase->handle(), static_cast<int>(tpb.size()), tpb.data()};
    ISC_STATUS_ARRAY status;
    isc_start_multiple(status, &tr_, 1, &teb);
    if (status[0] == 1 && status[1] != 0) {
        tr_ = 0;
        throw engineError(status);
    }
}

// The handle is cleared only after success. When the commit fails, InTransaction() stays true, so
// the caller can still call Rollback.
void TIBTransaction::Commit() {
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &tr_);
    check(status);
    tr_ = 0;
}

void TIBTransaction::Rollback() {
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &tr_);
    tr_ = 0; // whatever the engine says, this handle is finished with
    check(status);
}

bool TIBTransaction::InTransaction() const {
    return tr_ != 0;
}

// ---------------------------------------------------------------- descriptor areas

namespace ib {

// An XSQLDA of variable length together with the buffers its columns point to. The order is
// resize, describe, allocate: the describe call fills in sqld and the column types that allocate
// reads.
struct Sqlda {
    std::vector<char> area;
    std::vector<std::vector<char>> data;
    std::vector<ISC_SHORT> ind;

    explicit Sqlda(int n) { resize(n); }
    // Zeroes the whole area, so earlier descriptions and buffer pointers are gone and the
    // statement must be described again. sqln is the room available, while sqld, read by count(),
    // is the number the engine needs and may be larger.
    void resize(int n) {
        area.assign(XSQLDA_LENGTH(std::max(n, 1)), 0);
        x()->version = SQLDA_VERSION1;
        x()->sqln = static_cast<ISC_SHORT>(std::max(n, 1));
    }
    XSQLDA* x() { return reinterpret_cast<XSQLDA*>(area.data()); }
    const XSQLDA* x() const { return reinterpret_cast<const XSQLDA*>(area.data()); }
    XSQLVAR& var(int i) { return x()->sqlvar[i]; }
    const XSQLVAR& var(int i) const { return x()->sqlvar[i]; }
    int count() const { return x()->sqld; }

    // Gives every column a buffer of the described size.
    void allocate() {
        data.assign(count(), {});
        // Both vectors get their full size before the loop, because the columns keep addresses
        // into them; growing them later would leave those addresses dangling.
        ind.assign(count(), 0);
        for (int i = 0; i < count(); ++i) {
            XSQLVAR& v = var(i);
            int size = v.sqllen;
            // The low bit of sqltype only says that the column may be null, so it is masked off. A
            // varying text stores a two-byte length before its bytes: a described length of 40
            // needs 42.
            if ((v.sqltype & ~1) == SQL_VARYING)
                size += 2;
            // The minimum of 8 bytes gives even a column of described length 0 a real address.
            data[i].assign(std::max(size, 8), 0);
            v.sqldata = data[i].data();
            v.sqlind = &ind[i];
        }
    }
};

} // namespace ib

// ---------------------------------------------------------------- parameters

std::string TranslateParams(const QString& sql, std::vector<QString>& names) {
    names.clear();
    const QString& s = sql;
    QString out;
    out.reserve(s.size());
    const auto isStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    const auto isPart = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < s.size()) {
                if (s[j] == c) {
                    // A doubled quote is a quote character within the text: in 'it''s :x' both
                    // middle ones are skipped together, so the literal ends at the last quote and
                    // :x stays as it is.
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Without a closing quote j stops at s.size(), and j + 1 would lie past the end; the
            // rest of the text is then copied as it stands.
            const qsizetype end = std::min(j + 1, s.size());
            out += s.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
            qsizetype j = s.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = s.size();
            // The line break is left for the next pass, which copies it, so the comment still ends
            // where it did.
            out += s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? s.size() : j + 2;
            out += s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < s.size() && isStart(s[i + 1])) {
            qsizetype j = i + 1;
            while (j < s.size() && isPart(s[j]))
                ++j;
            names.push_back(s.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out.toStdString();
}

// The setters write into the owning statement's map under the parameter's name. The engine sees
// the value at the next ExecQuery, and every "?" of that name receives it.
void TIBXSQLVAR::SetAsString(const QString& v) {
    owner_->setParam(name_, v);
}
void TIBXSQLVAR::SetAsInteger(qint64 v) {
    owner_->setParam(name_, v);
}
void TIBXSQLVAR::Clear() {
    owner_->setParam(name_, QVariant());
}
void TIBXSQLVAR::SetValue(const QVariant& v) {
    owner_->setParam(name_, v);
}

// ---------------------------------------------------------------- statement

TIBSQL::TIBSQL(TIBDatabase* db, TIBTransaction* tr, QString name)
    : Name(std::move(name)), Database(db), Transaction(tr) {}

TIBSQL::~TIBSQL() {
    free();
}

// Returns to the unprepared state but keeps the SQL, its translation and the parameter values, so
// Prepare can follow directly. Fields obtained earlier must not be read after this, as their
// buffers are gone.
void TIBSQL::free() {
    open_ = false;
    eof_ = true;
    prepared_ = false;
    if (stmt_) {
        ISC_STATUS_ARRAY status;
        // A handle whose connection is gone cannot be dropped; nothing more to do then.
        isc_dsql_free_statement(status, &stmt_, DSQL_drop);
        stmt_ = 0;
    }
    in_.reset();
    out_.reset();
    fieldNames_.clear();
    fieldRelations_.clear();
    fieldOrigins_.clear();
    fieldIndex_.clear();
}

// Replaces the statement and sets all its parameters to null. params_ has one entry per distinct
// name, while paramOrder_ has one per "?".
void TIBSQL::SetSQL(const QString& text) {
    free();
    sql_ = text;
    translated_ = TranslateParams(text, paramOrder_);
    params_.clear();
    for (const QString& n : paramOrder_)
        params_[n] = QVariant();
}

bool TIBSQL::Prepared() const {
    return prepared_;
}

// Prepares the statement and describes its columns and parameters; repeated calls return at once.
// Any failure after the handle is allocated frees everything, and prepared_ is set last, so a
// half-prepared statement is never taken for a ready one.
void TIBSQL::Prepare() {
    if (prepared_)
        return;
    if (!Database || !Transaction)
        throw EIBError(QStringLiteral("statement has no database or transaction"));
    Database->checkUsable();
    free();
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, Database->handle(), &stmt_);
    check(status);
    try {
        // Room for 20 columns is a first guess that saves a second call for narrower results. With
        // 35 columns sqld comes back as 35, the area is enlarged and the description is asked for
        // again.
        out_ = std::make_unique<ib::Sqlda>(20);
        isc_dsql_prepare(status, Transaction->handle(), &stmt_, 0, translated_.c_str(),
                         SQL_DIALECT_V6, out_->x());
        check(status);
        if (out_->count() > out_->x()->sqln) {
            out_->resize(out_->count());
            isc_dsql_describe(status, &stmt_, SQLDA_VERSION1, out_->x());
            check(status);
        }
        out_->allocate();
        for (int i = 0; i < out_->count(); ++i) {
            const XSQLVAR& v = out_->var(i);
            fieldNames_ << QString::fromUtf8(v.aliasname, v.aliasname_length);
            fieldRelations_ << QString::fromUtf8(v.relname, v.relname_length).trimmed();
            fieldOrigins_ << QString::fromUtf8(v.sqlname, v.sqlname_length).trimmed();
            const QString key = fieldNames_.back().toUpper();
            if (!fieldIndex_.contains(key)) // a repeated name finds its first column
                fieldIndex_.insert(key, i);
        }
        in_ = std::make_unique<ib::Sqlda>(std::max<int>(1, paramOrder_.size()));
        isc_dsql_describe_bind(status, &stmt_, SQLDA_VERSION1, in_->x());
        check(status);
        // The binding loop in ExecQuery indexes paramOrder_ by the engine's count, so the two must
        // agree. They differ, for instance, when the SQL itself already contains a plain "?".
        if (in_->count() != static_cast<int>(paramOrder_.size()))
            throw EIBError(QStringLiteral("parameter count mismatch in ") + Name);
        in_->allocate();

        const char item = isc_info_sql_stmt_type;
        char buf[16] = {};
        isc_dsql_sql_info(status, &stmt_, 1, &item, sizeof buf, buf);
        check(status);
        stmtType_ = 0;
        // The reply is the item byte, a two-byte length and then the value, lowest byte first:
        // after the item, 04 00 03 00 00 00 means length 4, value 3.
        if (buf[0] == isc_info_sql_stmt_type) {
            const short len = static_cast<short>(isc_vax_integer(buf + 1, 2));
            stmtType_ = isc_vax_integer(buf + 3, len);
        }
    } catch (...) {
        free();
        throw;
    }
    prepared_ = true;
}

int TIBSQL::StatementType() {
    Prepare();
    return stmtType_;
}

// Tries buffers of 1024, 4096, 16384 and 65536 bytes while the reply is cut short. The length is
// passed as a short, so the last try offers 32767. An empty string means there is no plan or it
// did not fit.
QString TIBSQL::Plan() {
    Prepare();
    const char item = isc_info_sql_get_plan;
    for (int size = 1024; size <= 65536; size *= 4) {
        std::vector<char> buf(size, 0);
        ISC_STATUS_ARRAY status;
        isc_dsql_sql_info(status, &stmt_, 1, &item, static_cast<short>(std::min(size, 32767)),
                          buf.data());
        check(status);
        if (buf[0] == isc_info_truncated)
            continue;
        if (buf[0] != isc_info_sql_get_plan)
            return QString();
        const int len = static_cast<int>(isc_vax_integer(buf.data() + 1, 2));
        return QString::fromUtf8(buf.data() + 3, len).trimmed();
    }
    return QString();
}

// Finds the name without regard to case. The returned object holds a pointer to this statement, so
// it must not outlive it.
TIBXSQLVAR TIBSQL::ParamByName(const QString& name) {
    const QString key = name.toUpper();
    if (!params_.count(key))
        throw EIBError(QStringLiteral("parameter not found: ") + name);
    return TIBXSQLVAR(this, key);
}

void TIBSQL::setParam(const QString& name, const QVariant& v) {
    params_[name] = v;
}

void TIBSQL::ClearParams() {
    for (auto& [k, v] : params_)
        v = QVariant();
}

// Closes the previous cursor, binds the current values and executes; for a select it also fetches
// the first row. Parameter values stay in the map, so a further call repeats the query with
// whatever was changed.
void TIBSQL::ExecQuery() {
    Close();
    Prepare();
    // Bind every "?" from the value of its name.
    for (int i = 0; i < in_->count(); ++i) {
        XSQLVAR& v = in_->var(i);
        std::vector<char>& buf = in_->data[i];
        const QVariant& value = params_[paramOrder_[i]];
        v.sqlind = &in_->ind[i];
        if (value.isNull() || !value.isValid()) {
            // The engine looks at the indicator only when the low bit of sqltype is set, so the
            // parameter is marked as nullable before -1 is stored.
            v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
            in_->ind[i] = -1;
            continue;
        }
        in_->ind[i] = 0;
        const int type = value.typeId();
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
            type == QMetaType::Bool || type == QMetaType::Short || type == QMetaType::UShort) {
            // Integers and booleans are all sent as 64-bit, and the engine converts them to the
            // type it needs.
            const ISC_INT64 n = value.toLongLong();
            buf.assign(sizeof n, 0);
            std::memcpy(buf.data(), &n, sizeof n);
            v.sqltype = SQL_INT64 | 1;
            // The described scale belongs to the target column and must be cleared. With a scale
            // of -2 left in place, the value 5 would be taken as 0.05.
            v.sqlscale = 0;
            v.sqllen = sizeof n;
        } else if (type == QMetaType::Double) {
            const double d = value.toDouble();
            buf.assign(sizeof d, 0);
            std::memcpy(buf.data(), &d, sizeof d);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof d;
        } else {
            const QByteArray text = value.toString().toUtf8();
            // sqllen is a signed 16-bit number of bytes, so 32767 is the largest length it can
            // hold.
            if (text.size() > 32767)
                throw EIBError(QStringLiteral("text parameter too long: ") + paramOrder_[i]);
            buf.assign(text.constData(), text.constData() + text.size());
            // The extra byte gives an empty text a valid address as well; it is not counted in
            // sqllen.
            buf.push_back('\0');
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = kUtf8CharsetId;
            v.sqlscale = 0;
            v.sqllen = static_cast<ISC_SHORT>(text.size());
        }
        // Set last, because assign and push_back may have moved the buffer.
        v.sqldata = buf.data();
    }
    ISC_STATUS_ARRAY status;
    isc_dsql_execute(status, Transaction->handle(), &stmt_, SQLDA_VERSION1,
                     in_->count() ? in_->x() : nullptr);
    check(status);
    if (stmtType_ == isc_info_sql_stmt_select || stmtType_ == isc_info_sql_stmt_select_for_upd) {
        open_ = true;
        eof_ = false;
        // The first row is read at once, so an empty result is already at its end when this
        // returns.
        Next();
    }
}

// Overwrites the buffers of the current row with the next one. Past the end, or with no open
// cursor, it does nothing.
void TIBSQL::Next() {
    if (!open_ || eof_)
        return;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &stmt_, SQLDA_VERSION1, out_->x());
    if (rc == 100) {
        eof_ = true;
        return;
    }
    if (rc != 0) {
        // Marked as ended before check throws, so that fields then read as null instead of showing
        // a partly fetched row.
        eof_ = true;
        check(status);
    }
}

// Closes only the cursor; the statement stays prepared and can be executed again without a new
// Prepare.
void TIBSQL::Close() {
    if (open_ && stmt_) {
        ISC_STATUS_ARRAY status;
        // The cursor may already be gone with its transaction; that is fine.
        isc_dsql_free_statement(status, &stmt_, DSQL_close);
    }
    open_ = false;
    eof_ = true;
}

int TIBSQL::FieldCount() const {
    return out_ ? out_->count() : 0;
}

int TIBSQL::FieldIndex(const QString& name) const {
    return fieldIndex_.value(name.toUpper(), -1);
}

QStringList TIBSQL::FieldNames() const {
    return fieldNames_;
}

// The field keeps the column's number, not a value, so one obtained before a loop follows each
// Next().
TIBField TIBSQL::FieldByName(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0)
        throw EIBError(QStringLiteral("field not found: ") + name);
    return TIBField(this, i);
}

// ---------------------------------------------------------------- fields

QString TIBField::Name() const {
    return owner_->fieldNames_.value(index_);
}

// Also true when there is no current row, which keeps the readers below from decoding stale
// buffers.
bool TIBField::IsNull() const {
    const XSQLVAR& v = owner_->out_->var(index_);
    if (!owner_->open_ || owner_->eof_)
        return true;
    return (v.sqltype & 1) && *v.sqlind < 0;
}

namespace {

// Returns the stored integer without applying the scale: 12.34 in a column of scale -2 gives 1234.
// Callers must pass an integer column, since any other type would be read as 64-bit. memcpy avoids
// assumptions about the buffer's alignment.
qint64 scaledInteger(const XSQLVAR& v) {
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        ISC_SHORT n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    case SQL_LONG: {
        ISC_LONG n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    default: {
        ISC_INT64 n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    }
}

} // namespace

// Uses only the column's description, so it does not depend on the current row. An integer type
// with a scale holds a decimal fraction and therefore counts as Other.
TIBValueKind TIBField::Kind() const {
    const XSQLVAR& v = owner_->out_->var(index_);
    switch (v.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
        return TIBValueKind::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return v.sqlscale == 0 ? TIBValueKind::Integer : TIBValueKind::Other;
    default:
        return TIBValueKind::Other;
    }
}

QVariant TIBField::AsVariant() const {
    if (IsNull())
        return QVariant();
    const XSQLVAR& v = owner_->out_->var(index_);
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, v.sqldata, sizeof len);
        return QString::fromUtf8(v.sqldata + 2, len);
    }
    case SQL_TEXT: {
        QByteArray b(v.sqldata, v.sqllen);
        // A fixed-length text comes padded with spaces. Trailing ones are removed, including any
        // that were part of the stored value.
        while (b.endsWith(' '))
            b.chop(1);
        return QString::fromUtf8(b);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 n = scaledInteger(v);
        if (v.sqlscale == 0)
            return n;
        double d = static_cast<double>(n);
        // The scale is zero or negative: 1234 with -2 is divided twice, giving 123.4 and then
        // 12.34. The result is a double, so long decimals may lose their last digits.
        for (int i = 0; i < -v.sqlscale; ++i)
            d /= 10.0;
        return d;
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, v.sqldata, sizeof f);
        return static_cast<double>(f);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, v.sqldata, sizeof d);
        return d;
    }
    case SQL_BOOLEAN:
        return *reinterpret_cast<const unsigned char*>(v.sqldata) != 0;
    case SQL_TYPE_DATE: {
        struct tm t {};
        isc_decode_sql_date(reinterpret_cast<const ISC_DATE*>(v.sqldata), &t);
        // struct tm counts years from 1900 and months from 0: 5 March 2024 arrives as 124, 2, 5.
        return QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    }
    case SQL_TYPE_TIME: {
        struct tm t {};
        isc_decode_sql_time(reinterpret_cast<const ISC_TIME*>(v.sqldata), &t);
        // struct tm has no fractions of a second, so times and timestamps are cut to whole
        // seconds.
        return QTime(t.tm_hour, t.tm_min, t.tm_sec);
    }
    case SQL_TIMESTAMP: {
        struct tm t {};
        isc_decode_timestamp(reinterpret_cast<const ISC_TIMESTAMP*>(v.sqldata), &t);
        return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                         QTime(t.tm_hour, t.tm_min, t.tm_sec));
    }
    default:
        return QStringLiteral("(BLOB)");
    }
}

// Gives the text without copying: the view points into the row buffer and is valid only until the
// next fetch or until the statement is freed. Null, an empty text and a column that is not text
// all give an empty view.
QByteArrayView TIBField::AsUtf8() const {
    if (IsNull())
        return {};
    const XSQLVAR& v = owner_->out_->var(index_);
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, v.sqldata, sizeof len);
        return QByteArrayView(v.sqldata + 2, len);
    }
    case SQL_TEXT: {
        qsizetype len = v.sqllen;
        while (len > 0 && v.sqldata[len - 1] == ' ')
            --len;
        return QByteArrayView(v.sqldata, len);
    }
    default:
        return {};
    }
}

QString TIBField::AsString() const {
    // A varying text, the most read, goes straight from the buffer.
    if (const XSQLVAR& x = owner_->out_->var(index_); (x.sqltype & ~1) == SQL_VARYING) {
        if (IsNull())
            return QString();
        unsigned short len;
        std::memcpy(&len, x.sqldata, sizeof len);
        return QString::fromUtf8(x.sqldata + 2, len);
    }
    const QVariant v = AsVariant();
    if (v.isNull())
        return QString();
    // Fifteen significant digits hide the rounding noise of the binary form, so a value scaled to
    // 12.34 prints as "12.34".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Null gives 0, so ask IsNull first where the difference matters. Columns that are not plain
// integers go through AsVariant, and a text such as "abc" throws.
qint64 TIBField::AsInteger() const {
    if (Kind() == TIBValueKind::Integer)
        return IsNull() ? 0 : scaledInteger(owner_->out_->var(index_));
    const QVariant v = AsVariant();
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw EIBError(QStringLiteral("not an integer: ") + Name());
    return n;
}

// ---------------------------------------------------------------- reading dataset

void TIBQuery::OpenQuery() {
    // Starts a transaction only when none is active, so several queries can share one. It is left
    // open afterwards, because the cursor needs it while rows are being read.
    if (Transaction && !Transaction->InTransaction())
        Transaction->StartTransaction();
    ExecQuery();
}
