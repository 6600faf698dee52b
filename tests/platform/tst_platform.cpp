// The Firebird access layer on a real embedded database, and the text file layer
// on real files.
#include "FullDisk.h"
#include "TestBase.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ib/IBX.h"
#include "platform/textfile/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {
// lc_ctype=UTF8 makes the client exchange text as UTF-8, which the Cyrillic values written and
// read below rely on.
const QStringList kParams = {"user_name=sysdba", "password=plumtrove", "lc_ctype=UTF8"};

// The returned pointer owns the connection, while transactions and statements hold raw pointers to
// it. Callers therefore declare it first, so that it is destroyed after them. A failed Open throws
// EIBError, and the half-made object is freed on the way out.
std::unique_ptr<TIBDatabase> openDb(const QString& path) {
    auto db = std::make_unique<TIBDatabase>();
    db->DatabaseName = path;
    db->Params = kParams;
    db->Open();
    return db;
}
} // namespace

// Qt Test calls the private slots one by one; a slot ending in _data fills the table of rows for
// its namesake, which then runs once per row. Each test makes its own database, table or folder,
// so none depends on what another left. The process-wide locale settings changed by the collation
// test are put back by a scope guard.
class TstPlatform : public QObject {
    Q_OBJECT

private slots:
    void translateParams_data();
    void translateParams();
    void namedParametersAndNulls();
    void failuresCarryClientText();
    void nowaitFailsAtOnceOnLockConflict();
    void statementType();
    void fieldReadsAgreeWithTheVariant_data();
    void fieldReadsAgreeWithTheVariant();

    void tableKeepsItsIndexOrder();
    void tableKeepsValuesAsGiven();
    void loaderForAnIndexGivesTheSortedOrder_data();
    void loaderForAnIndexGivesTheSortedOrder();
    void loaderLeftUnopenedStopsItsWork();
    void textIndexCollatesUnderTheCLocale_data();
    void textIndexCollatesUnderTheCLocale();
    void decode_data();
    void decode();
    void splitLines();
    void lineReader_data();
    void lineReader();
    void lineReaderKeepsItsFileOpen();
    void writeLinesAtomically();
    void writeFailuresGiveTheSystemsReason_data();
    void writeFailuresGiveTheSystemsReason();
    void changeFileExt_data();
    void changeFileExt();
};

// Each row pairs a statement with its form after translation and the names found. Names come out
// in upper case, one per question mark and in the same order, so ":a ... :N" gives "A", "N".
void TstPlatform::translateParams_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("translated");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "update t set a=:a where N=:N"
                           << "update t set a=? where N=?" << QStringList{"A", "N"};
    // A name used twice is listed twice. The list stays parallel to the question marks, which is
    // what lets a position be mapped back to its name.
    QTest::newRow("repeated") << "select :x, :X from r"
                              << "select ?, ? from r" << QStringList{"X", "X"};
    // A colon inside a string literal or a quoted identifier is plain text, so only :yes counts.
    QTest::newRow("in quotes") << "select ':no', \":nor\" from t where a=:yes"
                               << "select ':no', \":nor\" from t where a=?" << QStringList{"YES"};
    // The pair '' is a quote within the literal, so the literal runs on past :no and ends at the
    // quote after it.
    QTest::newRow("doubled quote") << "select 'it''s :no' from t where b=:b"
                                   << "select 'it''s :no' from t where b=?" << QStringList{"B"};
    // A line comment ends at the line break and a block comment at its closing mark, so scanning
    // resumes in time for :c_1. Underscores and digits belong to a name once it has begun.
    QTest::newRow("comments") << "select 1 -- :no\nfrom t /* :nor */ where c=:c_1"
                              << "select 1 -- :no\nfrom t /* :nor */ where c=?"
                              << QStringList{"C_1"};
    // A digit cannot begin a name: ":1" stays in the text as it is and the list of names is empty.
    QTest::newRow("no name after colon")
        << "select ':' || '1' from t where x = :1"
        << "select ':' || '1' from t where x = :1" << QStringList{};
}

void TstPlatform::translateParams() {
    QFETCH(QString, sql);
    QFETCH(QString, translated);
    QFETCH(QStringList, names);
    std::vector<QString> got;
    QCOMPARE(QString::fromStdString(TranslateParams(sql, got)), translated);
    QCOMPARE(QStringList(got.begin(), got.end()), names);
}

// One prepared insert is run in three transactions, then the rows are read back through a second
// transaction with other settings. This covers binding by name, nulls and look-up of columns
// together.
void TstPlatform::namedParametersAndNulls() {
    TestBase base(false);
    QVERIFY2(base.ok(), qPrintable(base.error()));
    base.exec("create table t (id integer, a varchar(20), b varchar(20))");

    const auto dbp = openDb(base.path());
    TIBDatabase& db = *dbp;
    TIBTransaction tw(&db, {"write", "consistency"});
    TIBSQL ins(&db, &tw, "ins");
    // The name :a fills two columns, so the single value set for it below must reach both
    // placeholders. Column b is read back to show that it did.
    ins.SetSQL("insert into t (id, a, b) values (:id, :a, :a)");
    // An empty text, a missing value and a Cyrillic text: the first two must stay different in the
    // database, the third must survive the character set.
    const struct {
        int id;
        QVariant a;
    } rows[] = {{1, QString("")}, {2, QVariant()}, {3, QString("слово")}};
    for (const auto& r : rows) {
        tw.StartTransaction();
        ins.ParamByName("ID").SetAsInteger(r.id);
        ins.ParamByName("a").SetValue(r.a);
        ins.ExecQuery();
        tw.Commit();
        QVERIFY(ins.Prepared()); // stays prepared across transactions
    }

    TIBTransaction tr(&db, {"read_committed", "rec_version", "nowait"});
    TIBQuery q(&db, &tr, "q");
    q.SetSQL("select id, a as Alias, b from t order by id");
    q.OpenQuery();
    // Nothing called StartTransaction on tr, so opening the query must have started it.
    QVERIFY(tr.InTransaction());
    QStringList seen;
    for (; !q.Eof(); q.Next()) {
        // The column is found by its alias, whatever the letter case: "alias" here, Alias in the
        // statement.
        const TIBField a = q.FieldByName("alias");
        seen << QString("%1:%2:%3:%4")
                    .arg(q.FieldByName("ID").AsInteger())
                    .arg(a.IsNull() ? "null" : "value")
                    .arg(a.AsString())
                    .arg(q.FieldByName("b").AsString());
    }
    // Rows 1 and 2 both read as empty text and differ only in IsNull, so code that must tell them
    // apart has to ask IsNull and not compare the text.
    QCOMPARE(seen, (QStringList{"1:value::", "2:null::", "3:value:слово:слово"}));
    // FieldIndex reports an unknown name with -1, while FieldByName and ParamByName throw.
    // FieldIndex is thus the one to use for a column that may be absent.
    QCOMPARE(q.FieldIndex("missing"), -1);
    QVERIFY_THROWS_EXCEPTION(EIBError, q.FieldByName("missing"));
    QVERIFY_THROWS_EXCEPTION(EIBError, ins.ParamByName("nope"));
}

// Each failure must reach the caller as an EIBError holding the Firebird client's own wording, so
// the checks look for a telling part of that text and not for the whole of it.
void TstPlatform::failuresCarryClientText() {
    TestBase base(false);
    QVERIFY(base.ok());
    TIBDatabase db;
    db.DatabaseName = base.dir() + "/absent.fdb";
    db.Params = kParams;
    try {
        db.Open();
        QFAIL("opened a missing file");
    } catch (const EIBError& e) {
        QVERIFY2(e.Message().contains("absent.fdb"), qPrintable(e.Message()));
    }
    // A failed Open must leave the object unconnected, because the same object is given another
    // file name and opened again just below.
    QVERIFY(!db.Connected());

    db.DatabaseName = base.path();
    db.Open();
    TIBTransaction tr(&db, {"write", "consistency"});
    tr.StartTransaction();
    TIBSQL q(&db, &tr);
    q.SetSQL("selec 1 from rdb$database");
    try {
        q.ExecQuery();
        QFAIL("ran a bad statement");
    } catch (const EIBError& e) {
        QVERIFY2(e.Message().contains("Token unknown"), qPrintable(e.Message()));
    }
    // The refused statement ends neither the transaction nor the use of q: the same object takes
    // new SQL and runs it in the transaction already started.
    q.SetSQL("select x from no_such_table");
    try {
        q.ExecQuery();
        QFAIL("ran a statement on a missing table");
    } catch (const EIBError& e) {
        // Firebird folds unquoted identifiers to upper case, so the table is named that way in the
        // message.
        QVERIFY2(e.Message().contains("NO_SUCH_TABLE"), qPrintable(e.Message()));
    }
    // The transaction is ended while its connection is still open. The object itself lives on and
    // is used for the failing start below.
    tr.Rollback();

    // A transaction on a closed connection fails with the client's words.
    db.Close();
    try {
        tr.StartTransaction();
        QFAIL("started a transaction without a connection");
    } catch (const EIBError& e) {
        QVERIFY2(!e.Message().isEmpty(), "empty error text");
    }
    // A start that throws must not leave the object believing it is in a transaction.
    QVERIFY(!tr.InTransaction());
}

// Two transactions on one connection update the same row. Both are driven by this single thread,
// so if the second waited for the first instead of being refused, the commit that would release it
// could never be reached and the test would hang. That is what nowait prevents.
void TstPlatform::nowaitFailsAtOnceOnLockConflict() {
    TestBase base(false);
    QVERIFY(base.ok());
    base.exec("create table t (id integer, a integer)");
    base.exec("insert into t values (1, 0)");
    const auto dbp = openDb(base.path());
    TIBDatabase& db = *dbp;
    TIBTransaction t1(&db, {"write", "read_committed", "rec_version", "nowait"});
    TIBTransaction t2(&db, {"write", "read_committed", "rec_version", "nowait"});
    TIBSQL u1(&db, &t1), u2(&db, &t2);
    u1.SetSQL("update t set a=1 where id=1");
    u2.SetSQL("update t set a=2 where id=1");
    t1.StartTransaction();
    t2.StartTransaction();
    // This update stays uncommitted until after the second attempt, and so holds the row against
    // t2.
    u1.ExecQuery();
    try {
        u2.ExecQuery();
        QFAIL("second writer was not refused");
    } catch (const EIBError& e) {
        QVERIFY2(e.Message().contains("concurrent update"), qPrintable(e.Message()));
    }
    t2.Rollback();
    t1.Commit();
    // The value went from 0 to 1: the first writer's change was kept and nothing of the refused 2
    // got in.
    QCOMPARE(base.scalar("select a from t where id=1").toInt(), 1);
}

// The numbers are the statement type codes of the Firebird client interface. Neither statement is
// executed here: the type is asked for right after the text is set, with only the transaction
// started.
void TstPlatform::statementType() {
    TestBase base(false);
    QVERIFY(base.ok());
    const auto dbp = openDb(base.path());
    TIBDatabase& db = *dbp;
    TIBTransaction tr(&db, {"read", "read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    TIBSQL q(&db, &tr);
    q.SetSQL("select 1 from rdb$database");
    QCOMPARE(q.StatementType(), 1); // select
    q.SetSQL("delete from rdb$roles where 1=0");
    QCOMPARE(q.StatementType(), 4); // delete
    tr.Commit();
}

// The numeric column is the telling one: Firebird stores numeric(9,2) as a scaled integer, 12.5 as
// 1250, yet its kind must be Other, or a direct integer read would return the unscaled number.
void TstPlatform::fieldReadsAgreeWithTheVariant_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("kind");
    QTest::newRow("smallint") << "s" << int(TIBValueKind::Integer);
    QTest::newRow("integer") << "i" << int(TIBValueKind::Integer);
    QTest::newRow("numeric with a scale") << "d" << int(TIBValueKind::Other);
    QTest::newRow("double") << "f" << int(TIBValueKind::Other);
    QTest::newRow("varchar") << "v" << int(TIBValueKind::Text);
    QTest::newRow("char") << "c" << int(TIBValueKind::Text);
}

void TstPlatform::fieldReadsAgreeWithTheVariant() {
    // The direct reads of a value give what reading it through a variant gives.
    QFETCH(QString, column);
    QFETCH(int, kind);
    TestBase base(false);
    QVERIFY2(base.ok(), qPrintable(base.error()));
    base.exec("create table t (id integer, s smallint, i integer, d numeric(9,2), "
              "f double precision, v varchar(20), c char(5))");
    // The four rows are ordinary values, all nulls, zeros with empty texts, and the number 12 also
    // written as text. Together they show a null being confused with 0 or with an empty text.
    base.exec("insert into t values (1, -7, 70000, 12.5, 0.25, 'слово', 'ab')");
    base.exec("insert into t values (2, null, null, null, null, null, null)");
    base.exec("insert into t values (3, 0, 0, 0, 0, '', '')");
    base.exec("insert into t values (4, 12, 12, 12, 12, '12', '12')");

    const auto dbp = openDb(base.path());
    TIBTransaction tr(dbp.get(), {"read", "read_committed", "rec_version", "nowait"});
    TIBQuery q(dbp.get(), &tr);
    q.SetSQL("select " + column + " from t order by id");
    q.OpenQuery();
    // The kind belongs to the column, so it is the same for the row of nulls.
    QCOMPARE(int(q.Fields(0).Kind()), kind);
    int rows = 0;
    for (; !q.Eof(); q.Next(), ++rows) {
        const TIBField f = q.Fields(0);
        const QVariant v = f.AsVariant();
        QCOMPARE(f.IsNull(), v.isNull());
        QCOMPARE(f.AsString(), v.isNull() ? QString() : v.toString());
        // QString compares a null and an empty text as equal, so the comparison above would miss a
        // mix-up. This check demands a null string for NULL and a non-null one for an empty text.
        QCOMPARE(f.AsString().isNull(), v.isNull());
        if (kind == int(TIBValueKind::Integer)) {
            // A smallint arrives as a 64-bit integer too, so callers need not handle each column
            // width separately.
            QCOMPARE(v.isNull() || v.typeId() == QMetaType::LongLong, true);
            // For a null the variant converts to 0, so AsInteger must give 0 as well and not
            // throw.
            QCOMPARE(f.AsInteger(), v.toLongLong());
        } else if (kind == int(TIBValueKind::Text)) {
            QCOMPARE(v.isNull() || v.typeId() == QMetaType::QString, true);
        }
    }
    // Without the count, a query that ended early or returned nothing would pass, since the checks
    // above sit inside the loop.
    QCOMPARE(rows, 4);
}

// The first table sorts integers while rows are appended in bulk, the second sorts texts on Open.
// Both name their index column before they have any columns.
void TstPlatform::tableKeepsItsIndexOrder() {
    TClientDataSet t;
    t.SetIndexFieldName("N");
    t.CreateDataSet({{"N", QMetaType::Int, 0}, {"word", QMetaType::QString, 10}});
    int resets = 0;
    t.OnAfterReset = [&] { ++resets; };
    t.BeginBulkChange();
    // The values arrive unsorted and 10 comes twice, so equal keys must both be kept. The second
    // 10 is the last row appended, which matters for the current row checked below.
    for (int n : {30, 10, 20, 10})
        t.Append({n, QString("w%1").arg(n)});
    t.EndBulkChange();
    QCOMPARE(resets, 1); // one reset for the whole bulk change
    QStringList order;
    for (int i = 0; i < t.RecordCount(); ++i)
        order << t.Value(i, 0).toString();
    QCOMPARE(order, (QStringList{"10", "10", "20", "30"}));
    QCOMPARE(t.FieldValue("N").toInt(), 10); // the appended row is current
    QVERIFY(t.Locate("N", 30));
    // RecNo counts from 0: 30 is the fourth row of 10, 10, 20, 30.
    QCOMPARE(t.RecNo(), 3);
    t.Delete();
    QCOMPARE(t.FieldValue("N").toInt(), 20); // the last row went: the one before is current

    // A text index finds only the exact text; the cursor stays when it is absent.
    TClientDataSet words;
    words.SetIndexFieldName("word");
    words.Open({"word"}, {{"pear"}, {"Apple"}, {"apple"}, {QVariant()}});
    QVERIFY(words.FindKey("apple"));
    QCOMPARE(words.FieldValue("word").toString(), QString("apple"));
    // The miss must return false without moving to "apple" or "Apple", which differ from the key
    // in letter case alone.
    QVERIFY(!words.FindKey("APPLE"));
    QCOMPARE(words.FieldValue("word").toString(), QString("apple"));
    QVERIFY(words.Value(0, 0).isNull()); // nulls first
    QCOMPARE(words.Value(3, 0).toString(), QString("pear"));
}

void TstPlatform::tableKeepsValuesAsGiven() {
    // Whatever form a column is stored in, a value comes back as it was put in.
    TClientDataSet t;
    // The mixed column puts a missing value, texts and three number types side by side. The last
    // entry is a valid variant holding a null string, which must not come back as a missing value.
    const QList<QVariant> values = {
        QVariant(),          QVariant(QString("")), QVariant(QString("я")), QVariant(qlonglong(7)),
        QVariant(ushort(1)), QVariant(2.5),         QVariant(QString())};
    std::vector<TClientDataSet::Row> rows;
    // The second column stays wholly missing. The third holds the integer 3 except in row 0, where
    // the value is missing.
    for (const QVariant& v : values)
        rows.push_back({v, QVariant(), v.isValid() ? QVariant(int(3)) : QVariant()});
    t.Open({"mixed", "empty", "ints"}, rows);
    QCOMPARE(t.RecordCount(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        const QVariant got = t.Value(i, 0);
        QCOMPARE(got.isValid(), values[i].isValid());
        // The type is checked apart from the value because QVariant treats numbers of different
        // types as equal: a 7 that came back as int would pass the comparison alone.
        QCOMPARE(got.typeId(), values[i].typeId());
        QCOMPARE(got, values[i]);
        QVERIFY(!t.Value(i, 1).isValid());
    }
    QCOMPARE(t.Value(2, 0).toString(), QString("я"));
    QVERIFY(t.Value(1, 0) != t.Value(0, 0)); // an empty text is not a missing one
    // A column of integers keeps their type, and takes a text when it is given one.
    QCOMPARE(t.Value(1, 2).typeId(), int(QMetaType::Int));
    t.SetRecNo(1);
    // A text put into a column that so far held integers must change this row only; row 2 is read
    // below to see that its 3 is still an int.
    t.SetFieldValue("ints", QString("x"));
    // Likewise for the column with no values at all: row 1 gets a ushort with its type kept, and
    // row 2 stays missing.
    t.SetFieldValue("empty", ushort(9));
    QCOMPARE(t.Value(1, 2), QVariant(QString("x")));
    QCOMPARE(t.Value(2, 2), QVariant(int(3)));
    QCOMPARE(t.Value(1, 1), QVariant(ushort(9)));
    QVERIFY(!t.Value(2, 1).isValid());
    t.Delete();
    QCOMPARE(t.RecordCount(), values.size() - 1);
    // No index is set, so rows keep the order given, and deleting row 1 moves the old row 2 up
    // into its place.
    QCOMPARE(t.Value(1, 0), QVariant(QString("я")));
}

void TstPlatform::loaderForAnIndexGivesTheSortedOrder_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("leadingNulls");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("numbersAmong");
    // Few rows are ordered where they are opened, many on a thread while they
    // arrive; a column may start with missing values, rows may come as lists, and
    // a column that turns out not to hold texts only is ordered as such.
    QTest::newRow("few") << 40 << 0 << true << false;
    QTest::newRow("few, nulls first") << 40 << 5 << true << false;
    QTest::newRow("many") << 10001 << 0 << true << false;
    // No text arrives before row 9000, so the kind of the index column remains open for most of
    // the load.
    QTest::newRow("many, nulls first") << 10001 << 9000 << true << false;
    QTest::newRow("many as lists") << 10001 << 0 << false << false;
    // These rows go in as lists because the typed path would turn the numbers into texts through
    // AddText.
    QTest::newRow("many with numbers among") << 10001 << 0 << false << true;
}

// The same rows are put in order twice, once by a plain Open and once through the loader, and the
// results are compared row by row. The plain Open serves as the reference, so no expected order is
// spelled out.
void TstPlatform::loaderForAnIndexGivesTheSortedOrder() {
    QFETCH(int, rows);
    QFETCH(int, leadingNulls);
    QFETCH(bool, typed);
    QFETCH(bool, numbersAmong);
    // Texts that collate alike or repeat, with missing values among them.
    const QStringList texts = {"apple", "Apple", "ёж",    "еж",     "Ёж", "apple",
                               "",      "zebra", "Zebra", "яблоко", "and"};
    // The result depends on i alone, so each run gives the same rows. For i=3 the value is
    // missing; for i=4 the index is 20 % 11 = 9 and a suffix is added, giving "яблоко4"; with
    // numbersAmong, i=1 gives the number 1.
    const auto text = [&](int i) -> QVariant {
        if (i < leadingNulls || i % 7 == 3)
            return QVariant();
        if (numbersAmong && i % 500 == 1)
            return i;
        return texts[(i * 5) % texts.size()] + (i % 4 == 0 ? QString::number(i % 13) : QString());
    };
    std::vector<TClientDataSet::Row> all;
    for (int i = 0; i < rows; ++i)
        all.push_back({i, text(i)});

    // The order a table sorts itself into.
    TClientDataSet sorted;
    sorted.SetIndexFieldName("word");
    sorted.Open({"id", "word"}, all);

    TClientDataSet t;
    // The index is named in another letter case than the column "word", and must still match it.
    // It is set before the loader is built on t, because the loader has to know the index column
    // to order rows while they arrive.
    t.SetIndexFieldName("WORD");
    int resets = 0;
    t.OnAfterReset = [&] { ++resets; };
    TTableLoader loader({"id", "word"}, t);
    for (const TClientDataSet::Row& r : all) {
        if (!typed) {
            loader.Add(r);
            continue;
        }
        // The typed path fills a row column by column and closes it with EndRow, whereas Add takes
        // a complete row.
        loader.AddInteger(0, r[0].toLongLong());
        if (r[1].isNull())
            loader.AddNull(1);
        else
            loader.AddText(1, r[1].toString());
        loader.EndRow();
    }
    // The loader is moved into the table and is not to be used afterwards. Listeners get a single
    // reset for the whole load.
    t.Open(std::move(loader));
    QCOMPARE(resets, 1);
    QCOMPARE(t.RecordCount(), rows);
    for (int i = 0; i < rows; ++i) {
        // The id is compared as well as the text: many rows share a text, and those ties must fall
        // in the same sequence on both paths.
        QCOMPARE(t.Value(i, 0).toInt(), sorted.Value(i, 0).toInt());
        QCOMPARE(t.Value(i, 1), sorted.Value(i, 1));
    }
    if (numbersAmong)
        return;
    // Look-ups work on the order as made.
    QVERIFY(t.FindKey("Zebra"));
    QCOMPARE(t.FieldValue("word").toString(), QString("Zebra"));
    QVERIFY(!t.FindKey("ZEBRA"));
}

void TstPlatform::loaderLeftUnopenedStopsItsWork() {
    // A load given up halfway (a refused row, say) leaves no work behind.
    TClientDataSet t;
    t.SetIndexFieldName("word");
    {
        // The inner scope destroys the loader without handing it to Open. Its destructor must
        // therefore end any ordering still under way before the scope is left.
        TTableLoader loader({"word"}, t);
        for (int i = 0; i < 20000; ++i) {
            loader.AddText(0, QString::number(i));
            loader.EndRow();
        }
    }
    // Rows reach the table only through Open, so it is still closed and empty.
    QVERIFY(!t.Active());
    QCOMPARE(t.RecordCount(), 0);
}

void TstPlatform::textIndexCollatesUnderTheCLocale_data() {
    // Both rows hold the same words and differ only in which alphabet comes first. Within
    // Cyrillic, "ё" ranks as a form of "е": "ёж" follows "еж", yet "ёлка" precedes "ель" because
    // the third letter decides, "к" before "ь".
    QTest::addColumn<QLocale>("fallback");
    QTest::addColumn<QStringList>("expected");
    // Russian rules put Cyrillic first; a case tie puts the lower case first.
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia)
                             << QStringList{"еж",    "Еж",     "ёж",     "Ёж",  "ёлка",
                                            "ель",   "Ель",    "яблоко", "and", "apple",
                                            "Apple", "Banana", "zebra"};
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringList{"and", "apple", "Apple", "Banana", "zebra",
                                            "еж",  "Еж",    "ёж",    "Ёж",     "ёлка",
                                            "ель", "Ель",   "яблоко"};
}

void TstPlatform::textIndexCollatesUnderTheCLocale() {
    QFETCH(QLocale, fallback);
    QFETCH(QStringList, expected);
    // What LC_ALL=C gives the program: a default locale without collation rules.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    SetFallbackCollationLocale(fallback);
    // The guard also runs when a failed check returns early; otherwise the C locale and the row's
    // fallback would carry over into later tests.
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(before);
        SetFallbackCollationLocale(QLocale(QLocale::Russian, QLocale::Russia));
    });

    TClientDataSet t;
    t.SetIndexFieldName("word");
    std::vector<TClientDataSet::Row> rows;
    QStringList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    // Reversed and then rotated by five, the input is neither sorted nor exactly backwards. The
    // Russian set, for instance, starts at "яблоко" and ends with "and".
    std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
    for (const QString& w : shuffled)
        rows.push_back({w});
    t.Open({"word"}, rows);
    QStringList order;
    for (int i = 0; i < t.RecordCount(); ++i)
        order << t.AsString(i, 0);
    QCOMPARE(order, expected);

    // Look-ups stay exact: letter case and "ё" count.
    for (const QString& w : expected) {
        // Collation places "еж" next to "ёж", so each word is looked up to show that the search
        // lands on that word and not on its neighbour.
        QVERIFY2(t.FindKey(w), qPrintable(w));
        QCOMPARE(t.FieldValue("word").toString(), w);
    }
    QVERIFY(t.FindKey("Banana"));
    QVERIFY(!t.FindKey("banana"));
    QVERIFY(!t.FindKey("ЁЖ"));
    // Both misses left the cursor on the row found before them.
    QCOMPARE(t.FieldValue("word").toString(), QString("Banana"));
    QVERIFY(t.Locate("word", "Ёж"));
    QCOMPARE(t.FieldValue("word").toString(), QString("Ёж"));
    QVERIFY(!t.Locate("word", "APPLE"));
}

void TstPlatform::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString ru = QString::fromUtf8("Ёж;кот");
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF") + ru.toUtf8() << ru;
    QTest::newRow("utf8 plain") << ru.toUtf8() << ru;
    // The same text in both byte orders, after its mark: "Ё" is U+0401, so it becomes 01 04 in
    // little endian and 04 01 in big endian.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (const QChar c : ru) {
        le += char(c.unicode() & 0xff);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xff);
    }
    QTest::newRow("utf16 le") << le << ru;
    QTest::newRow("utf16 be") << be << ru;
    // Without a mark, bytes that are not valid UTF-8 are read as cp1251. A8 cannot begin a UTF-8
    // character, and in cp1251 it is "Ё".
    QTest::newRow("cp1251") << QByteArray("\xA8\xE6;\xEA\xEE\xF2") << ru;
    // D0 B6 alone would be "ж", but the last D0 lacks its second byte, so the whole text counts as
    // cp1251 and gives three characters.
    QTest::newRow("utf8 cut at the end") << QByteArray("\xD0\xB6\xD0") << QString("Р¶Р");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TstPlatform::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(textfile::Decode(bytes), text);
}

void TstPlatform::splitLines() {
    // CR LF is one break, while a lone LF or a lone CR is a break too.
    QCOMPARE(textfile::SplitLines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    // A break ends a line and does not open another: the second CR LF closes an empty line, and
    // nothing follows it.
    QCOMPARE(textfile::SplitLines("a\r\n\r\n"), (QStringList{"a", ""}));
    QCOMPARE(textfile::SplitLines(""), QStringList{});
}

void TstPlatform::lineReader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Built from a QChar because a NUL written in a plain string literal would end the text there.
    const QString nul(QChar(0));
    // Writes the mark and then each unit in the chosen byte order. The rows without a mark cut
    // these first two bytes off again.
    auto utf16 = [](const QString& text, bool le) {
        QByteArray out(le ? "\xFF\xFE" : "\xFE\xFF");
        for (const QChar c : text) {
            out += char(le ? c.unicode() & 0xff : c.unicode() >> 8);
            out += char(le ? c.unicode() >> 8 : c.unicode() & 0xff);
        }
        return out;
    };
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    // The run after "d" is LF, CR LF, CR: the first ends "d" and the other two each end an empty
    // line.
    QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd\n\r\n\re")
                                  << QStringList{"a", "b", "c", "d", "", "", "e"};
    // LF followed by CR is two breaks, unlike CR LF, hence the empty line between "a" and "b".
    QTest::newRow("cr at the end") << QByteArray("a\n\rb\r") << QStringList{"a", "", "b"};
    // With 3-byte chunks the CR ends one chunk and the LF starts the next.
    QTest::newRow("crlf across chunks") << QByteArray("ab\r\ncd\r\n") << QStringList{"ab", "cd"};
    QTest::newRow("utf8 across chunks") << QString("Ёж\r\n€😀").toUtf8() << QStringList{"Ёж", "€😀"};
    // The stray bytes at the end make the whole file cp1251, so even the good UTF-8 of the earlier
    // line reads as "РЃР¶". The reader must settle the encoding over the full file before it hands
    // out its first line.
    QTest::newRow("bad utf8 near the end")
        << QString("ok\r\nЁж\n").toUtf8() + "\xEA\xEE\xF2" << QStringList{"ok", "РЃР¶", "кот"};
    QTest::newRow("utf8 cut at the end") << QByteArray("\xD0\xB6\n\xD0") << QStringList{"Р¶", "Р"};
    // Bad bytes after a mark become replacement characters, however chunks fall.
    QTest::newRow("bad bytes after a mark") << QByteArray("\xEF\xBB\xBF"
                                                          "a\xC3(\r\n\xE2\x82")
                                            << QStringList{"a\uFFFD(", "\uFFFD\uFFFD"};
    // Marks at the very start are dropped, even a repeated one, whereas a mark heading a later
    // line stays in the text as U+FEFF.
    QTest::newRow("marks after a mark") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                      "a\n\xEF\xBB\xBF"
                                                      "b")
                                        << QStringList{"a", QChar(0xFEFF) + QString("b")};
    QTest::newRow("utf16 le") << utf16("a\r\nж\rb\n", true) << QStringList{"a", "ж", "b"};
    QTest::newRow("utf16 be") << utf16("a\r\nж\rb\n", false) << QStringList{"a", "ж", "b"};
    // The length is passed because the bytes contain NULs, at which the constructor would
    // otherwise stop.
    QTest::newRow("nul bytes") << QByteArray("a\0b\n\0\r\n", 7)
                               << QStringList{"a" + nul + "b", nul};
    // Without a mark, UTF-16 shows by a NUL beside every Latin letter and line break.
    QTest::newRow("utf16 le without a mark")
        << utf16("cat;кот\r\ndog;пёс\r\n", true).mid(2) << QStringList{"cat;кот", "dog;пёс"};
    QTest::newRow("utf16 be without a mark")
        << utf16("cat;кот\r\ndog", false).mid(2) << QStringList{"cat;кот", "dog"};
    // Read as UTF-16 this would contain a NUL character, from the two zero bytes after "a" and its
    // own zero. Such a pair rules UTF-16 out, so the NULs stay in the lines.
    QTest::newRow("nul pairs are no utf16")
        << QByteArray("a\0\0\0b\0c\0\n\0", 10)
        << QStringList{"a" + nul + nul + nul + "b" + nul + "c" + nul, nul};
}

// The expected lines must come from both routes: decoding the bytes in one go and splitting them,
// and reading a file in chunks.
void TstPlatform::lineReader() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(textfile::SplitLines(textfile::Decode(bytes)), lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    // Chunks of one and three bytes make boundaries fall inside line breaks and inside characters
    // of several bytes; the default size shows ordinary use.
    for (const qsizetype chunk :
         {qsizetype(1), qsizetype(3), textfile::LineReader::kDefaultChunkSize}) {
        textfile::LineReader reader(chunk);
        QVERIFY(reader.Open(path));
        // The count is asked for before any line is read, and must not use up lines that Next has
        // still to return.
        QCOMPARE(reader.LineCount(), lines.size());
        QStringList got;
        for (QString line; reader.Next(line);)
            got << line;
        QCOMPARE(got, lines);
        QVERIFY(!reader.Failed());
        const QString text = textfile::Decode(bytes);
        // Unterminated tells a last line without a break from one that has it: true for "mixed
        // breaks", which ends in "e", false for "cr at the end" and for an empty text.
        QCOMPARE(reader.Unterminated(),
                 !text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'));
    }
}

void TstPlatform::lineReaderKeepsItsFileOpen() {
    QTemporaryDir dir;
    const QString path = dir.filePath("in.txt");
    QVERIFY(textfile::WriteLines(path, {"one", "два", "three"}));
    // The chunk of four bytes is shorter than the first line with its mark, so the rest has to be
    // read after the file has been removed.
    textfile::LineReader reader(4);
    QVERIFY(reader.Open(path));
    // On Unix a removed file stays readable through an open handle. A reader that opened the file
    // again by name, for the count or for the lines, would fail here.
    QVERIFY(QFile::remove(path));
    QCOMPARE(reader.LineCount(), 3);
    QStringList got;
    for (QString line; reader.Next(line);)
        got << line;
    QCOMPARE(got, (QStringList{"one", "два", "three"}));
    QVERIFY(!reader.Failed());

    QString error;
    QVERIFY(!reader.Open(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(reader.ErrorString(), error);
    QString line;
    // A failed Open also lets go of the file read before, so no line of it can turn up after the
    // error.
    QVERIFY(!reader.Next(line));
}

void TstPlatform::writeLinesAtomically() {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QVERIFY(textfile::WriteLines(path, {"one", "два", ""}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The format on disk is a UTF-8 mark, then CR LF after each line, the last included. The empty
    // third line is therefore a bare CR LF at the end, and reading back still gives three lines.
    QCOMPARE(f.readAll(),
             QByteArray("\xEF\xBB\xBF") + "one\r\n" + QString("два").toUtf8() + "\r\n\r\n");
    f.close();
    QStringList back;
    QVERIFY(textfile::ReadLines(path, back));
    QCOMPARE(back, (QStringList{"one", "два", ""}));

    // A failed write leaves nothing behind and reports why.
    QString error;
    QVERIFY(!textfile::WriteLines(dir.filePath("no/such/dir/x.txt"), {"a"}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!textfile::ReadLines(dir.filePath("missing.txt"), back, &error));
}

// Where a file cannot be written the reason is the system's own, never "Unknown
// error", and the file under the name keeps what it held.
void TstPlatform::writeFailuresGiveTheSystemsReason_data() {
    // The rows come from a shared helper and have to supply the columns "where" and "code" fetched
    // below.
    AddWriteFailureRows();
}

void TstPlatform::writeFailuresGiveTheSystemsReason() {
    QFETCH(QString, where);
    QFETCH(int, code);
    QTemporaryDir dir;
    FullDisk disk;
    const QString path = WriteFailurePath(where, dir.path(), "list.txt", disk);
    if (path.isEmpty())
        QSKIP("a small disk cannot be mounted here (it takes root)");
    // More than one block, so that a part of it fits where a little room is left.
    const QStringList lines(20000, QStringLiteral("a line of a long list"));
    QString error;
    // Each line takes 21 characters and CR LF, so with the mark the text comes to 20000 * 23 + 3 =
    // 460003 bytes.
    QVERIFY(!textfile::WriteLines(path, lines, &error));
    // The whole text is compared, so the error must be taken from the call that failed, before
    // later clean-up can overwrite the system's code.
    QCOMPARE(error, qt_error_string(code));
    if (where == "full disk") {
        QStringList back;
        QVERIFY(textfile::ReadLines(path, back));
        QCOMPARE(back, QStringList{"old"});
        // Apart from the filler and the old list nothing is in the folder, so a partly written
        // temporary file must have been removed.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                 (QStringList{"filler", "list.txt"}));
    }
    // The device must still be a device: replacing the name with a finished regular file would
    // wrongly succeed here.
    if (where == "/dev/full")
        QVERIFY(!QFileInfo(path).isFile());
}

void TstPlatform::changeFileExt_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("csv") << "/a/learned.csv"
                         << "/a/learned.txt";
    QTest::newRow("none") << "/a/learned"
                          << "/a/learned.txt";
    // Only the part after the last dot is replaced, so ".y" stays.
    QTest::newRow("two dots") << "/a/x.y.csv"
                              << "/a/x.y.txt";
    // A dot in a folder name starts no extension: the new one is added to "list" and the folder is
    // left alone.
    QTest::newRow("dotted folder") << "/a.b/list"
                                   << "/a.b/list.txt";
    QTest::newRow("already") << "list.txt"
                             << "list.txt";
}

void TstPlatform::changeFileExt() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(textfile::ChangeFileExt(in, ".txt"), out);
}

// The tests need no display, so the generated main sets up a core application only. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
