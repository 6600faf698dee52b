// A thin layer over the Firebird client API: a connection, transactions with
// explicit options, statements with named parameters and forward-only result rows.
// Every failure is thrown as EIBError carrying the client's own error text.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ib {
struct Sqlda;
} // namespace ib

// The longest statement text the engine takes, in bytes of the connection's
// character set (UTF-8 here): 10 MiB in Firebird 3.
inline constexpr qsizetype kMaxStatementBytes = 10 * 1024 * 1024;

class EIBError : public std::runtime_error {
public:
    // sqlCode is the engine's SQLCODE for the status; 0 for a fault this layer found
    // before the engine was asked.
    explicit EIBError(const QString& text, long sqlCode = 0, QList<long> codes = {});
    QString Message() const { return text_; }
    long SqlCode() const { return sqlCode_; }
    // The engine's error codes (isc_...) in the order of its status, empty for a fault
    // this layer found.
    const QList<long>& Codes() const { return codes_; }
    bool Has(long code) const { return codes_.contains(code); }
    // The connection to a server broke (the engine's text follows the code).
    bool ConnectionLost() const;
    // Another transaction changed or holds the row this one wanted to change.
    bool UpdateConflict() const;

private:
    QString text_;
    long sqlCode_ = 0;
    QList<long> codes_;
};

// The connection parameters of a sign-in as TIBDatabase::Params takes them, texts in
// UTF-8; a connect timeout (a server's) only when connectTimeout is above 0.
QStringList LoginParams(const QString& userName, const QString& password, int connectTimeout = 0);

class TIBDatabase {
public:
    TIBDatabase();
    ~TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    // A local file (a relative name resolves against the current folder, the engine
    // runs in this process) or a server's connection string (IsServerName).
    QString DatabaseName;
    // "user_name=...", "password=...", "lc_ctype=...", "connect_timeout=<seconds>"
    // (a server's); unknown keys are refused.
    QStringList Params;

    // Whether a name is a connection string of a Firebird server rather than a file:
    // "host:/path", "host/port:path", "[ipv6]:path", "inet://host:port/path" and
    // the like. A host is at least two characters, so "c:..." stays a file.
    static bool IsServerName(const QString& name);
    bool IsServer() const { return IsServerName(DatabaseName); }
    // How many connections to a server have been found broken in this process, so far.
    // A caller compares it before and after its work to learn whether a broken
    // connection is what failed it.
    static quint64 LossCount();

    void Open();
    void Close();
    bool Connected() const;
    // Asks the engine whether the connection still works (a round trip to a server).
    bool Ping();
    // Lets go of a connection that is known broken: the client's handle is freed
    // without waiting for the server.
    void Abandon();
    // Why the connection is not there, when it broke rather than was never made or
    // was closed: what a transaction or statement asked of it meanwhile fails with
    // this text instead of the client's "invalid database handle". Open and Close
    // forget it.
    void MarkBroken(const QString& why) { broken_ = why; }
    void checkUsable() const; // throws the broken connection's text

    // Creates a new database (a file, or on a server); fails when it exists.
    static void CreateDatabase(const QString& path, const QStringList& params,
                               const QString& defaultCharset, int pageSize);
    // Removes a database the caller made (a server's, which no file removal reaches);
    // quiet, for undoing a creation that failed.
    static void DropDatabase(const QString& path, const QStringList& params);

    // The client library answers SIGINT and SIGTERM by shutting itself down on a
    // thread of its own, which races with the program's own close and exit. This
    // refuses those shutdowns: the program closes on the signal itself and ends the
    // client with ShutdownClient once everything is detached.
    static void RefuseSignalShutdown();
    // Shuts the client library down on this thread and waits for it (at most
    // timeoutMs); afterwards nothing attaches again. False when it did not finish.
    static bool ShutdownClient(int timeoutMs);

    unsigned int* handle() { return &db_; } // isc_db_handle*

private:
    unsigned int db_ = 0;
    QString broken_;
};

class TIBTransaction {
public:
    explicit TIBTransaction(TIBDatabase* db, QStringList params = {});
    ~TIBTransaction();
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    TIBDatabase* DefaultDatabase;
    // Option names: "read", "write", "read_committed", "rec_version",
    // "no_rec_version", "nowait", "wait", "consistency", "concurrency".
    QStringList Params;

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    unsigned int* handle() { return &tr_; } // isc_tr_handle*

private:
    unsigned int tr_ = 0;
};

class TIBSQL;

// One parameter name of a statement; a name may stand several times in the text.
class TIBXSQLVAR {
public:
    TIBXSQLVAR(TIBSQL* owner, QString name) : owner_(owner), name_(std::move(name)) {}
    void SetAsString(const QString& v);
    void SetAsInteger(qint64 v);
    void Clear();                     // NULL
    void SetValue(const QVariant& v); // invalid or null variant means NULL

private:
    TIBSQL* owner_;
    QString name_;
};

// What a column's values read as through AsVariant: a whole number (a qint64), a
// text (a QString), or anything else.
enum class TIBValueKind { Integer, Text, Other };

// A column of the current result row.
class TIBField {
public:
    TIBField(const TIBSQL* owner, int index) : owner_(owner), index_(index) {}
    TIBValueKind Kind() const; // the column's, the same on every row
    bool IsNull() const;
    QString AsString() const; // NULL reads as an empty text
    // A text's UTF-8 bytes, as AsString reads them; empty for NULL or other kinds.
    QByteArrayView AsUtf8() const;
    qint64 AsInteger() const;   // NULL reads as 0; texts are converted
    QVariant AsVariant() const; // NULL gives a null variant
    QString Name() const;

private:
    const TIBSQL* owner_;
    int index_;
};

class TIBSQL {
public:
    TIBSQL(TIBDatabase* db, TIBTransaction* tr, QString name = {});
    virtual ~TIBSQL();
    TIBSQL(const TIBSQL&) = delete;
    TIBSQL& operator=(const TIBSQL&) = delete;

    QString Name;
    TIBDatabase* Database;
    TIBTransaction* Transaction;

    // Setting a new text closes and unprepares the statement and drops its parameters.
    void SetSQL(const QString& text);
    QString SQL() const { return sql_; }

    // Prepares once; later calls do nothing until the text changes.
    void Prepare();
    bool Prepared() const;
    // Closes and releases the prepared statement; the text stays for the next Prepare.
    void Unprepare() { free(); }

    TIBXSQLVAR ParamByName(const QString& name);
    void ClearParams(); // every parameter NULL

    // Runs the statement; a select opens its cursor and reads the first row.
    void ExecQuery();
    bool Eof() const { return eof_; }
    void Next();
    void Close();
    bool Open() const { return open_; }

    int FieldCount() const;
    TIBField Fields(int i) const { return TIBField(this, i); }
    TIBField FieldByName(const QString& name) const;
    int FieldIndex(const QString& name) const; // -1 when missing
    QStringList FieldNames() const;
    // Where a column comes from: the table (or view) and its column name, both as
    // the engine gives them (upper case); the table is empty for an expression.
    QString FieldRelation(int i) const { return fieldRelations_.value(i); }
    QString FieldOrigin(int i) const { return fieldOrigins_.value(i); }

    // isc_info_sql_stmt_* of the prepared statement.
    int StatementType();
    // The engine's plan of the prepared statement, one line per query.
    QString Plan();

private:
    friend class TIBXSQLVAR;
    friend class TIBField;
    void free();
    void setParam(const QString& name, const QVariant& v);

    QString sql_;
    std::string translated_;          // the text with :name replaced by ?
    std::vector<QString> paramOrder_; // parameter name at each ? (upper case)
    std::map<QString, QVariant> params_;
    unsigned int stmt_ = 0;
    bool prepared_ = false;
    bool open_ = false;
    bool eof_ = true;
    int stmtType_ = 0;
    std::unique_ptr<ib::Sqlda> in_;
    std::unique_ptr<ib::Sqlda> out_;
    QStringList fieldNames_;         // column aliases as the engine gives them
    QStringList fieldRelations_;     // relname of each column
    QStringList fieldOrigins_;       // sqlname of each column
    QHash<QString, int> fieldIndex_; // upper-case alias -> first column with it
};

// A reading dataset: opening starts its transaction when that is not active.
class TIBQuery : public TIBSQL {
public:
    using TIBSQL::TIBSQL;
    void OpenQuery();
};
using TIBDataSet = TIBQuery;

// Splits ":name" parameters out of a statement text, leaving quoted texts and
// comments alone. Returns the text with "?" in their place; names are upper case.
std::string TranslateParams(const QString& sql, std::vector<QString>& names);
