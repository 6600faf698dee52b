// The word store on a real embedded base in a temporary folder. What the store
// wrote is read back through a connection of the test's own.
#include "Files.h"
#include "TestBase.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "store/uFunctions.h"
#include "store/uSchema.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <thread>

namespace {

// Every flag column the store may write, older part-of-speech columns included.
QString anyFlagIs(const QString& value) {
    // The value brings its own operator and any leading space, because it is glued straight to the
    // column name: "=0" gives terms like hidden=0, while " is null" needs its space. The terms are
    // joined with "or", so a count over the result counts a row once however many of its flags
    // match.
    QStringList conds;
    for (const auto& f : kWordFlags)
        conds << QString("%1%2").arg(f.column, value);
    return conds.join(" or ");
}

// N and the flags keep the defaults of TeWord. A test that edits or deletes must put a stored
// number into N first. The Cyrillic translation also makes a wrong character set show up where a
// test reads it back.
TeWord sampleWord(const QString& w) {
    TeWord e;
    e.word = w;
    e.translated = "перевод";
    e.transkript = "[tr]";
    return e;
}

// Takes the word by value and returns the changed copy, so the caller's word stays as it was. The
// flags are reached through the member pointers in kWordFlags, hidden included; texts and N are
// not touched.
TeWord allFlags(TeWord w, bool on) {
    for (const auto& f : kWordFlags)
        w.*f.field = on;
    return w;
}

// Every stored row as text, in the order of N, for seeing that nothing changed.
QStringList storedRows(const QString& path) {
    // Opens a connection of its own, so it sees what was committed and none of the store's pending
    // writes. The batch test relies on that to show that nothing leaks out before the end.
    TIBDatabase db;
    db.DatabaseName = path;
    db.Params = {"user_name=sysdba", "password=plumtrove", "lc_ctype=UTF8"};
    db.Open();
    // A read-only snapshot: all rows come from one moment, and reading does not have to wait for a
    // batch that is still open.
    TIBTransaction tr(&db, {"read", "concurrency"});
    TIBQuery q(&db, &tr);
    q.SetSQL("select * from words order by N");
    q.OpenQuery();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        // Null is written as "<null>" and empty text as nothing, so a column that turned from null
        // into empty text makes the rows differ.
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << (q.Fields(i).IsNull() ? QString("<null>") : q.Fields(i).AsString());
        rows << cells.join('|');
    }
    q.Close();
    tr.Commit();
    return rows;
}

// Reads by row index through a const reference, so looking at the rows does not move the list's
// current record, which some tests check afterwards.
QStringList listedWords(const TClientDataSet& list) {
    QStringList out;
    for (int i = 0; i < list.RecordCount(); ++i)
        out << list.AsString(i, list.FieldIndex("word"));
    return out;
}

// A store connected to a fresh base; messages it shows are collected.
struct Fixture {
    // The order of these members matters. The base must exist before the store is given its path,
    // and as members are destroyed in reverse order, the store goes before the base file does.
    TestBase base;
    TDM dm;
    QStringList messages;
    // With withSchema false the base has no words table and no number generator. Connecting still
    // works then, and the statements fail one by one, which is what the failure tests need.
    explicit Fixture(bool withSchema = true) : base(withSchema), dm(base.path()) {
        // The handler keeps the fixture's address, so a Fixture must stay where it was built and
        // not be copied or moved.
        dm.SetMessageHandler([this](const QString& m) { messages << m; });
    }
    // Drops the error text. A test that cares about the message calls ConnectToDataBase itself.
    bool connect() { return dm.ConnectToDataBase().Ok; }
};

} // namespace

// Qt Test runs each private slot as a test, in the order declared. A slot ending in _data fills a
// table for the slot of the same name, which then runs once for each row. The class has no fields,
// so tests pass nothing to each other: those that need a base build a new one in a temporary
// folder. A failing QVERIFY or QCOMPARE returns from the function it stands in, so checks after it
// in that function do not run.
class TstStore : public QObject {
    Q_OBJECT

private slots:
    void rankFlags_data();
    void rankFlags();
    void levelFlags_data();
    void levelFlags();

    void connect();
    void disconnectEndsTheAttachmentWithReadsOpen();
    void emptyTextConventions_data();
    void emptyTextConventions();
    void flagsAreOneOrNullNeverZero();
    void generatorResetGivesOne();
    void batchIsCommittedOrUndoneAsAWhole_data();
    void batchIsCommittedOrUndoneAsAWhole();
    void editsAndLearnedMark();
    void partialEditsTouchOnlyTheirColumns();
    void deleteAndFillOther();
    void threeColumnInsertNeedsAWord();
    void failuresCarryTheirPrefix();
    void nextNumFailureShownAndInsertGoesOn();

    void isWordExist();
    void checkWordIsExactAndReadsTheRow();
    void isLearned();
    void learnedMarks();
    void collections();
    void collectionNumberOutOfRangeIsRefused();
    void wordListFiles();
    void wordListFileFailure();

    void lockSerialisesThreadsAndMessagesArriveUnlocked();
    void newBaseTool();
    void newBaseToolFillsFromAStarterFile_data();
    void newBaseToolFillsFromAStarterFile();

    void listStatementsCannotChangeTheBase_data();
    void listStatementsCannotChangeTheBase();
    void listRowsMustBeStoredWordsOnce_data();
    void listRowsMustBeStoredWordsOnce();
    void listFollowsWritesAndOlderBases();
    void eventsAreHandledWhileAListLoads();
};

// ------------------------------------------------------------ rank and level helpers

void TstStore::rankFlags_data() {
    // The two lists run in opposite directions: in[0] is the 5000 mark and in[6] the 100 mark, as
    // SetRankFlags takes them, while out[0] is top100 and out[6] is top5000.
    QTest::addColumn<QList<bool>>("in");  // 5000 .. 100
    QTest::addColumn<QList<bool>>("out"); // top100 .. top5000
    using L = QList<bool>;
    // A word among the first 100 is also among the first 200, 500 and so on, so one mark at the
    // narrow end sets all seven flags.
    QTest::newRow("100 only") << L{0, 0, 0, 0, 0, 0, 1} << L{1, 1, 1, 1, 1, 1, 1};
    // With several marks the widest wins. The 5000 mark at in[0] beats the 100 mark at in[6], so
    // only top5000, the last place of the result, is set.
    QTest::newRow("5000 and 100") << L{1, 0, 0, 0, 0, 0, 1} << L{0, 0, 0, 0, 0, 0, 1};
    // The mark at in[3] sets top1000 and the three wider flags at out[4] to out[6]; the three
    // narrower ones stay off.
    QTest::newRow("1000") << L{0, 0, 0, 1, 0, 0, 0} << L{0, 0, 0, 1, 1, 1, 1};
    // Again the wider of the two: 500 at in[4] decides, so the result starts at top500 and top200
    // stays off although it was marked.
    QTest::newRow("500 and 200") << L{0, 0, 0, 0, 1, 1, 0} << L{0, 0, 1, 1, 1, 1, 1};
    QTest::newRow("none") << L{0, 0, 0, 0, 0, 0, 0} << L{0, 0, 0, 0, 0, 0, 0};
}

void TstStore::rankFlags() {
    QFETCH(QList<bool>, in);
    QFETCH(QList<bool>, out);
    TeWord w = allFlags(TeWord{}, true); // stale flags must be cleared
    SetRankFlags(w, in[0], in[1], in[2], in[3], in[4], in[5], in[6]);
    // The inner parentheses keep the commas of the braced list from being taken as separate
    // arguments of the QCOMPARE macro.
    QCOMPARE(
        (QList<bool>{w.top100, w.top200, w.top500, w.top1000, w.top2000, w.top3000, w.top5000}),
        out);
    // Both flags were switched on by allFlags, so a helper that cleared more than the rank flags
    // would be caught here.
    QVERIFY(w.A1 && w.hidden); // nothing else is touched
}

void TstStore::levelFlags_data() {
    // Unlike the ranks, both lists run the same way here, from A1 to C2.
    QTest::addColumn<QList<bool>>("in");  // A1 .. C2
    QTest::addColumn<QList<bool>>("out"); // A1 .. C2
    using L = QList<bool>;
    // A level sets itself and the levels above it: the mark at index 3 gives B2, C1 and C2.
    QTest::newRow("B2 only") << L{0, 0, 0, 1, 0, 0} << L{0, 0, 0, 1, 1, 1};
    QTest::newRow("A1 only") << L{1, 0, 0, 0, 0, 0} << L{1, 1, 1, 1, 1, 1};
    // Marks at A2 and C1 give the flags from A2 upwards, so the lower mark decides. With ranks it
    // is the mark of the larger number that decides.
    QTest::newRow("lowest wins") << L{0, 1, 0, 0, 1, 0} << L{0, 1, 1, 1, 1, 1};
    QTest::newRow("none") << L{0, 0, 0, 0, 0, 0} << L{0, 0, 0, 0, 0, 0};
}

void TstStore::levelFlags() {
    QFETCH(QList<bool>, in);
    QFETCH(QList<bool>, out);
    // Starting with all flags on makes the "none" row meaningful: its zeros can only come from the
    // helper clearing them.
    TeWord w = allFlags(TeWord{}, true);
    SetLevelFlags(w, in[0], in[1], in[2], in[3], in[4], in[5]);
    QCOMPARE((QList<bool>{w.A1, w.A2, w.B1, w.B2, w.C1, w.C2}), out);
}

// ------------------------------------------------------------ connection and writes

void TstStore::connect() {
    Fixture f;
    QVERIFY(f.base.ok());
    // Called directly and not through the fixture, because the result itself is under test:
    // success must come with an empty message.
    TResult r = f.dm.ConnectToDataBase();
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    QVERIFY(r.eMessage.isEmpty());
    // Connecting again leaves the open connection alone.
    const unsigned int handle = *f.dm.IBDatabase1.handle();
    r = f.dm.ConnectToDataBase();
    QVERIFY(r.Ok);
    // The handle stands for the attachment in the client library, so the same value after the
    // second call shows that the store kept its connection and did not attach anew.
    QCOMPARE(*f.dm.IBDatabase1.handle(), handle);

    // A path with no file behind it. The store must not create one, and must report the failure in
    // the result with N at -1.
    TDM missing(f.base.dir() + "/absent.fdb");
    r = missing.ConnectToDataBase();
    QVERIFY(!r.Ok);
    QCOMPARE(r.N, -1);
    // The length check asks for more than the bare prefix: the reason for the failure has to
    // follow it.
    QVERIFY2(r.eMessage.startsWith("try connect to database : ") &&
                 r.eMessage.size() > QString("try connect to database : ").size(),
             qPrintable(r.eMessage));
    QVERIFY(!missing.Connected());
}

void TstStore::disconnectEndsTheAttachmentWithReadsOpen() {
    Fixture f;
    QVERIFY(f.connect());
    // The word is built by a lambda called on the spot, so that no half-filled variable stays
    // around in the test.
    f.dm.AddNewWord([] {
        TeWord w;
        w.word = "cat";
        return w;
    }());
    // The reading transactions stay open between operations: the list and a look-up.
    QVERIFY(f.dm.RefreshTable(-1, QString(), QString()));
    QVERIFY(f.dm.isWordExist("cat"));
    // Counts the attachments to this base apart from the counting connection itself and the
    // engine's own system ones, which leaves those the store holds.
    const QString others = "select count(*) from mon$attachments "
                           "where mon$attachment_id <> current_connection and mon$system_flag = 0";
    QCOMPARE(f.base.scalar(others).toInt(), 2); // the store's and the list's reader

    // Both reads above leave a transaction open, and Disconnect has to end those before it can let
    // go of the attachments. Connected() alone would not prove that, hence the count asked of the
    // engine afterwards.
    QString error;
    QVERIFY2(f.dm.Disconnect(&error), qPrintable(error));
    QVERIFY(!f.dm.Connected());
    QCOMPARE(f.base.scalar(others).toInt(), 0); // really detached
    QCOMPARE(f.dm.cdsWords.RecordCount(), 1);   // the list stays in memory
    // A second call with nothing connected must succeed, so callers need not ask first whether the
    // store is connected.
    QVERIFY(f.dm.Disconnect());                 // nothing left to end
    QVERIFY(f.messages.isEmpty());
}

void TstStore::emptyTextConventions_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("column");
    // The operations fall into two groups. Those with Thread in their name store an empty text as
    // null; AddNewWord, EditWord, ShortEditWord and SecondShortEditWord store it as empty text.
    // Code that queries with "is null" depends on which of them wrote the row.
    QTest::addColumn<bool>("storedAsNull");
    QTest::newRow("AddNewWord") << "AddNewWord"
                                << "verb2" << false;
    QTest::newRow("AddNewWord note") << "AddNewWord"
                                     << "note" << false;
    QTest::newRow("AddNewFromThread") << "AddNewFromThread"
                                      << "verb2" << true;
    QTest::newRow("AddNewFromThread3Col") << "AddNewFromThread3Col"
                                          << "transkript" << true;
    QTest::newRow("EditWord") << "EditWord"
                              << "translated" << false;
    QTest::newRow("EditWordFromThread") << "EditWordFromThread"
                                        << "transkript3" << true;
    QTest::newRow("ShortEditWord") << "ShortEditWord"
                                   << "translated" << false;
    QTest::newRow("SecondShortEditWord") << "SecondShortEditWord"
                                         << "transkript" << false;
    QTest::newRow("EditWordFrom3ColThread") << "EditWordFrom3ColThread"
                                            << "translated" << true;
}

void TstStore::emptyTextConventions() {
    QFETCH(QString, operation);
    QFETCH(QString, column);
    QFETCH(bool, storedAsNull);
    Fixture f;
    QVERIFY(f.connect());
    // Start from a word whose texts are all filled, then write one with the column empty.
    TeWord full = sampleWord("run");
    // Gives each text column a value naming it, such as x_note. An edit that forgot to write the
    // column would leave that value behind and be noticed.
    for (const auto& t : kWordTexts)
        full.*t.field = QString("x_") + t.column;
    // The loop above has also overwritten the word itself, so it is put back.
    full.word = "run";
    TResult r = f.dm.AddNewWord(full);
    QVERIFY(r.Ok);
    TeWord w = full;
    // The edits need the number of the stored row. The inserts draw a number of their own, so the
    // same w serves both kinds.
    w.N = r.N;
    // Empties just the column under test, found by its name in kWordTexts; the other texts stay
    // filled.
    for (const auto& t : kWordTexts)
        if (column == t.column)
            w.*t.field = QString();

    // Maps the names in the data table to calls, so that a row can choose its operation by text. A
    // name missing here makes at() throw.
    const std::map<QString, std::function<TResult(const TeWord&)>> ops = {
        {"AddNewWord", [&](const TeWord& x) { return f.dm.AddNewWord(x); }},
        {"AddNewFromThread", [&](const TeWord& x) { return f.dm.AddNewFromThread(x); }},
        {"AddNewFromThread3Col", [&](const TeWord& x) { return f.dm.AddNewFromThread3Col(x); }},
        {"EditWord", [&](const TeWord& x) { return f.dm.EditWord(x); }},
        {"EditWordFromThread", [&](const TeWord& x) { return f.dm.EditWordFromThread(x); }},
        {"ShortEditWord", [&](const TeWord& x) { return f.dm.ShortEditWord(x); }},
        {"SecondShortEditWord", [&](const TeWord& x) { return f.dm.SecondShortEditWord(x); }},
        {"EditWordFrom3ColThread", [&](const TeWord& x) { return f.dm.EditWordFrom3ColThread(x); }},
    };
    // From here on r.N is the row the operation wrote: row 1 again for an edit, a new row for an
    // insert.
    r = ops.at(operation)(w);
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    const QVariant v =
        f.base.scalar(QString("select %1 from words where N=%2").arg(column).arg(r.N));
    // This check tells the two apart. A null value also turns into empty text in toString, so the
    // comparison below would pass for null as well.
    QCOMPARE(v.isNull(), storedAsNull);
    if (!storedAsNull)
        QCOMPARE(v.toString(), QString(""));
}

void TstStore::flagsAreOneOrNullNeverZero() {
    Fixture f;
    QVERIFY(f.connect());
    const TeWord off = sampleWord("off");
    const TeWord on = allFlags(sampleWord("on"), true);
    // The order is used below: results[1] and results[3] are the two words stored with their flags
    // on, one by each way of inserting.
    QList<TResult> results = {f.dm.AddNewWord(off), f.dm.AddNewWord(on), f.dm.AddNewFromThread(off),
                              f.dm.AddNewFromThread(on)};
    // Set flags are 1; hidden is never written by an insert.
    QStringList setFlags;
    // Builds "column=1" for all flags but hidden, so that joined with "and" the condition matches
    // only rows where the whole set was stored as 1.
    for (const auto& fl : kWordFlags)
        if (fl.field != &TeWord::hidden)
            setFlags << QString("%1=1").arg(fl.column);
    QCOMPARE(f.base.scalar("select count(*) from words where " + setFlags.join(" and ")).toInt(),
             2);
    // All four rows, although the word "on" was passed in with hidden true. An insert ignores it;
    // the mark has to be set by a separate call.
    QCOMPARE(f.base.scalar("select count(*) from words where hidden is null").toInt(), 4);

    TeWord edited = allFlags(sampleWord("edited"), false);
    edited.N = results[1].N;
    // Runs the operations that take flags away. Both whole-word edits, the partial edits,
    // unmarking, and taking words out of a collection must all write null where a flag is off.
    results << f.dm.EditWord(edited) << f.dm.EditWordFromThread(edited)
            << f.dm.SecondShortEditWord(edited) << f.dm.WriteRankingTop(edited)
            << f.dm.MarkAsLearned(results[3].N) << f.dm.UnMarkAsLearned(results[3].N)
            << f.dm.RemoveWordFromTheme(results[3].N, 2) << f.dm.ClearTheme(1)
            << f.dm.UnMarAllkAsLearned();
    for (const TResult& r : results)
        QVERIFY2(r.Ok, qPrintable(r.eMessage));
    // Zero would break queries that look for unlearned words with "hidden is null", so no flag
    // column may hold it in any row.
    QCOMPARE(f.base.scalar("select count(*) from words where " + anyFlagIs("=0")).toInt(), 0);
    // Shows that the zero count above is not due to missing rows: all four are there and each has
    // at least one null flag.
    QCOMPARE(f.base.scalar("select count(*) from words where " + anyFlagIs(" is null")).toInt(), 4);
}

void TstStore::generatorResetGivesOne() {
    Fixture f;
    QVERIFY(f.connect());
    // A fresh generator gives 1 first, and both ways of inserting draw from the same sequence.
    QCOMPARE(f.dm.AddNewWord(sampleWord("a")).N, 1);
    QCOMPARE(f.dm.AddNewFromThread(sampleWord("b")).N, 2);
    QCOMPARE(f.dm.NextNum(), 3); // a drawn number is used up even without an insert
    // Deleting all words also sets the generator back, so the next word gets 1 and not 4.
    TResult r = f.dm.DeleteAllWords();
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 0);
    QCOMPARE(f.dm.AddNewWord(sampleWord("c")).N, 1);

    r = f.dm.DoClearGen();
    QVERIFY(r.Ok);
    QCOMPARE(r.N, -1);
    // The word "c" still holds number 1 here. Clearing the generator does not look at the stored
    // words, so used while words remain it hands out numbers that are already taken.
    QCOMPARE(f.dm.NextNum(), 1);
}

// A batch's writes are one transaction: rolled back they leave no trace, committed
// they are all there. Meanwhile its look-ups see its own rows, other writes are
// refused at once instead of waiting for its lock, and a replacement's numbering
// carries on past its words.
void TstStore::batchIsCommittedOrUndoneAsAWhole_data() {
    // The four rows are the combinations of two choices: whether the batch ends with a commit, and
    // whether it replaces the whole table or just edits and adds.
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("replace");
    QTest::newRow("edits undone") << false << false;
    QTest::newRow("edits committed") << true << false;
    QTest::newRow("replacement undone") << false << true;
    QTest::newRow("replacement committed") << true << true;
}

void TstStore::batchIsCommittedOrUndoneAsAWhole() {
    QFETCH(bool, commit);
    QFETCH(bool, replace);
    Fixture f;
    QVERIFY(f.connect());
    // These four words take the numbers 1 to 4, which the numbers expected at the end build on.
    for (const char* w : {"a", "b", "c", "d"})
        QVERIFY(f.dm.AddNewWord(sampleWord(w)).Ok);
    const QStringList before = storedRows(f.base.path());
    QVERIFY(f.dm.BeginBatch().Ok);
    QVERIFY(f.dm.InBatch());
    // The refused second call must not disturb the batch already open; the steps below go on using
    // it.
    QVERIFY(!f.dm.BeginBatch().Ok); // one at a time
    if (replace) {
        QVERIFY(f.dm.ClearForReplacement().Ok);
        // A replacement counts from 1 by itself, without regard to the four numbers the generator
        // has already given out.
        QCOMPARE(f.dm.AddReplacementWord(sampleWord("x")).N, 1);
        // A refused word takes no number.
        QVERIFY(!f.dm.AddReplacementWord(sampleWord(QString(5000, 'w'))).Ok);
        // The word of 5000 letters just before was refused, so "y" follows "x" directly. A number
        // spent on the failure would leave a gap in the new table.
        QCOMPARE(f.dm.AddReplacementWord(sampleWord("y")).N, 2);
        // The batch's own look-up already sees the table emptied, while for other connections the
        // word "a" is still there.
        QCOMPARE(f.dm.CheckWordRows("a").Words.size(), 0);
    } else {
        TeWord a = f.dm.CheckWordRows("a").Words.value(0);
        a.translated = "new";
        QVERIFY(f.dm.EditWordFromThread(a).Ok);
        QVERIFY(f.dm.AddNewFromThread(sampleWord("e")).Ok);
    }
    // EditWord is not part of the batch and writes in a transaction of its own, so it meets the
    // batch's lock. It has to come back with an ordinary failure, Fatal staying false; if it
    // waited, this single thread would hang, as the batch is ended further down.
    const TResult refused = f.dm.EditWord(f.dm.ReadWordByN(4).Word);
    QVERIFY(!refused.Ok);
    QVERIFY(!refused.Fatal);
    QCOMPARE(f.dm.CheckWordRows(replace ? "x" : "e").Words.size(), 1);
    QCOMPARE(storedRows(f.base.path()), before); // nothing is visible outside yet
    QVERIFY(f.dm.EndBatch(commit).Ok);
    QVERIFY(!f.dm.InBatch());
    const QStringList after = storedRows(f.base.path());
    if (!commit)
        QCOMPARE(after, before);
    else
        QCOMPARE(after.size(), replace ? 2 : 5);
    // The next word takes a free number.
    const TResult next = f.dm.AddNewWord(sampleWord("next"));
    QVERIFY2(next.Ok, qPrintable(next.eMessage));
    // A committed replacement holds 1 and 2, so 3 follows. The edits drew 5 from the generator for
    // "e", and a rollback does not give a drawn number back, so 6 follows either way. An undone
    // replacement leaves the old words 1 to 4 and has used up no generator numbers, so 5 follows.
    QCOMPARE(next.N, commit && replace ? 3 : commit ? 6 : replace ? 5 : 6);
}

void TstStore::editsAndLearnedMark() {
    Fixture f;
    QVERIFY(f.connect());
    TeWord w = sampleWord("go");
    w.theme2 = true;
    w.N = f.dm.AddNewWord(w).N;
    // The mark needs its own call, since inserting a word does not write hidden.
    QVERIFY(f.dm.MarkAsLearned(w.N).Ok);

    // The editor never writes the learned mark; it does write collections.
    w.translated = "идти";
    // The word in memory now disagrees with the base, where the mark is set. If EditWord wrote
    // hidden, the mark would be gone below.
    w.hidden = false;
    w.theme2 = false;
    w.theme3 = true;
    TResult r = f.dm.EditWord(w);
    QVERIFY(r.Ok);
    QCOMPARE(r.N, w.N);
    // Starts with a space because the column name is put in front of it.
    const QString where = QString(" from words where N=%1").arg(w.N);
    QCOMPARE(f.base.scalar("select hidden" + where).toInt(), 1);
    QCOMPARE(f.base.scalar("select translated" + where).toString(), QString("идти"));
    // A collection left is stored as null, not as 0.
    QVERIFY(f.base.scalar("select theme2" + where).isNull());
    QCOMPARE(f.base.scalar("select theme3" + where).toInt(), 1);

    // The edits import writes it, both ways.
    r = f.dm.EditWordFromThread(w);
    QVERIFY(r.Ok);
    QVERIFY(f.base.scalar("select hidden" + where).isNull());
    // The second direction: the same call must set the mark when hidden is true, after it has just
    // cleared it.
    w.hidden = true;
    QVERIFY(f.dm.EditWordFromThread(w).Ok);
    QCOMPARE(f.base.scalar("select hidden" + where).toInt(), 1);

    // Editing a number no word has changes nothing and still succeeds.
    TeWord ghost = sampleWord("ghost");
    // An update that matches no row is no error to the engine, so the store reports success and
    // hands back the number it was given. A caller cannot learn from Ok that the word existed.
    ghost.N = 999;
    r = f.dm.EditWord(ghost);
    QVERIFY(r.Ok);
    QCOMPARE(r.N, 999);
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 1);
}

void TstStore::partialEditsTouchOnlyTheirColumns() {
    Fixture f;
    QVERIFY(f.connect());
    TeWord w = allFlags(sampleWord("set"), true);
    w.note = "keep";
    w.N = f.dm.AddNewWord(w).N;
    // The insert left hidden out, so it is set here; otherwise the check that hidden is kept would
    // fail for the wrong reason.
    QVERIFY(f.dm.MarkAsLearned(w.N).Ok);
    const QString where = QString(" from words where N=%1").arg(w.N);

    // All flags off, although the stored row has them on. That way a column the edit does write
    // turns null, and one it leaves alone still reads 1.
    TeWord edit = allFlags(sampleWord("set"), false);
    edit.N = w.N;
    edit.translated = "ставить";
    QVERIFY(f.dm.SecondShortEditWord(edit).Ok);
    for (const char* cleared : {"noun", "verb", "adjective", "adverb", "pverb", "phr"})
        QVERIFY2(f.base.scalar(QString("select %1").arg(cleared) + where).isNull(), cleared);
    // A column cleared by mistake would read null, which toInt turns into 0, so comparing with 1
    // catches it.
    for (const char* kept : {"numeral", "pronoun", "preposition", "other", "top100", "hidden"})
        QVERIFY2(f.base.scalar(QString("select %1").arg(kept) + where).toInt() == 1, kept);
    QCOMPARE(f.base.scalar("select translated" + where).toString(), QString("ставить"));
    QCOMPARE(f.base.scalar("select note" + where).toString(), QString("keep"));

    // Only two ranks are on, not a full run up to 5000. This shows that WriteRankingTop stores the
    // seven flags just as they are given; filling in the wider ranks is the work of SetRankFlags
    // beforehand.
    edit.top1000 = edit.top2000 = true;
    QVERIFY(f.dm.WriteRankingTop(edit).Ok);
    QStringList ranks;
    for (const char* c : {"top100", "top200", "top500", "top1000", "top2000", "top3000", "top5000"})
        ranks << (f.base.scalar(QString("select %1").arg(c) + where).isNull() ? "-" : "1");
    // One character for each rank from 100 to 5000: the fourth and fifth, 1000 and 2000, are set,
    // and the top100 that the partial edit had left is gone.
    QCOMPARE(ranks.join(""), QString("---11--"));
    // A1 is off in the edit but on in the base, so it would have been lost if the ranking
    // statement wrote levels too.
    QCOMPARE(f.base.scalar("select A1" + where).toInt(), 1);
}

void TstStore::deleteAndFillOther() {
    Fixture f;
    QVERIFY(f.connect());
    const int keep = f.dm.AddNewWord(sampleWord("keep")).N;
    const int gone = f.dm.AddNewWord(sampleWord("gone")).N;
    TResult r = f.dm.DeleteWord(gone);
    QVERIFY(r.Ok);
    QCOMPARE(r.N, gone);
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 1);
    // With one row left, its number tells that the right word was deleted.
    QCOMPARE(f.base.scalar("select N from words").toInt(), keep);

    // Written by the test's own connection, because the rows need det or exclaim set without
    // other. Numbers 50 and 51 stay clear of those the generator gave to the first two words.
    f.base.exec("insert into words (N, word, det) values (50, 'the', 1)");
    f.base.exec("insert into words (N, word, exclaim) values (51, 'oh', 1)");
    r = f.dm.DoFillOther();
    QVERIFY(r.Ok);
    QCOMPARE(r.N, -1);
    QCOMPARE(f.base.scalar("select count(*) from words where other=1").toInt(), 2);
    // A word with neither det nor exclaim must not be swept along.
    QVERIFY(f.base.scalar("select other from words where N=" + QString::number(keep)).isNull());
}

void TstStore::threeColumnInsertNeedsAWord() {
    Fixture f;
    QVERIFY(f.connect());
    // A refusal without a message: callers have to go by Ok, as there is no text to show.
    TResult r = f.dm.AddNewFromThread3Col(TeWord{});
    QVERIFY(!r.Ok);
    QVERIFY(r.eMessage.isEmpty());
    QCOMPARE(r.N, -1);
    // This call uses up 1 itself, which is why the word added next gets 2.
    QCOMPARE(f.dm.NextNum(), 1); // no number was drawn for it

    r = f.dm.AddNewFromThread3Col(sampleWord("cat"));
    QVERIFY(r.Ok);
    QCOMPARE(r.N, 2);
    QCOMPARE(f.base.scalar("select translated from words where word='cat'").toString(),
             QString("перевод"));
}

void TstStore::failuresCarryTheirPrefix() {
    // A base without the table: every statement fails in the engine.
    Fixture f(false);
    // The file itself is in order and can be connected to. Without this check a broken setup could
    // pass for the failures expected below.
    QVERIFY(f.base.ok());
    QVERIFY(f.connect());
    TeWord w = sampleWord("x");
    // The operations on one word must hand this number back even when they fail, so that the
    // caller can tell which word it was.
    w.N = 7;
    // Each case gives the expected start of the message and the expected N: the word's number for
    // operations on one word, -1 for those on the whole table or a file, and -2 for
    // MarkAllAsLearned. Some operations share a statement and so a prefix: ShortEditWord and
    // EditWordFrom3ColThread, marking and unmarking one word, adding to a collection and removing
    // from it.
    const struct {
        const char* name;
        std::function<TResult()> op;
        QString prefix;
        int n;
    } cases[] = {
        {"EditWord", [&] { return f.dm.EditWord(w); }, "qEditWord.ExecQuery : ", 7},
        {"ShortEditWord", [&] { return f.dm.ShortEditWord(w); },
         "qEditWordThreadShort.ExecQuery : ", 7},
        {"SecondShortEditWord", [&] { return f.dm.SecondShortEditWord(w); },
         "qEditSecondImport.ExecQuery : ", 7},
        {"EditWordFromThread", [&] { return f.dm.EditWordFromThread(w); },
         "qEditFromThread.ExecQuery : ", 7},
        {"EditWordFrom3ColThread", [&] { return f.dm.EditWordFrom3ColThread(w); },
         "qEditWordThreadShort.ExecQuery : ", 7},
        {"WriteRankingTop", [&] { return f.dm.WriteRankingTop(w); },
         "qWriteTopRanking.ExecQuery : ", 7},
        {"DeleteWord", [&] { return f.dm.DeleteWord(7); }, "qDelete.ExecQuery : ", 7},
        {"DeleteAllWords", [&] { return f.dm.DeleteAllWords(); }, "qDeleteAll.ExecQuery : ", -1},
        {"DoClearGen", [&] { return f.dm.DoClearGen(); }, "qClearGen error : ", -1},
        {"DoFillOther", [&] { return f.dm.DoFillOther(); }, "qOther error : ", -1},
        {"MarkAsLearned", [&] { return f.dm.MarkAsLearned(7); }, "qMarkAsLearned.ExecQuery : ", 7},
        {"UnMarkAsLearned", [&] { return f.dm.UnMarkAsLearned(7); },
         "qMarkAsLearned.ExecQuery : ", 7},
        {"UnMarAllkAsLearned", [&] { return f.dm.UnMarAllkAsLearned(); },
         "qMarkAllAsUnLearned.ExecQuery : ", -1},
        {"MarkAllAsLearned", [&] { return f.dm.MarkAllAsLearned(); },
         "qMarkAllAsLearned.ExecQuery : ", -2},
        {"AddWordToTheme", [&] { return f.dm.AddWordToTheme(7, 1); },
         "qAddWordToTheme.ExecQuery : ", 7},
        {"RemoveWordFromTheme", [&] { return f.dm.RemoveWordFromTheme(7, 3); },
         "qAddWordToTheme.ExecQuery : ", 7},
        {"WriteTheme", [&] { return f.dm.WriteTheme(7, 2); }, "qWriteTheme.ExecQuery : ", 7},
        {"ClearTheme", [&] { return f.dm.ClearTheme(2); }, "qClearTheme.ExecQuery : ", -1},
        {"SaveThemeToFile", [&] { return f.dm.SaveThemeToFile(f.base.dir() + "/c.txt", 1); },
         "qTheme.open : ", -1},
        {"SaveLearned", [&] { return f.dm.SaveLearned(f.base.dir() + "/l.txt"); },
         "qAllLearnedWords.open : ", -1},
    };
    for (const auto& c : cases) {
        const TResult r = c.op();
        QVERIFY2(!r.Ok, c.name);
        QVERIFY2(r.eMessage.startsWith(c.prefix), qPrintable(r.eMessage));
        // The rest is the engine's own text naming what is missing.
        QVERIFY2(r.eMessage.contains("WORDS") || r.eMessage.contains("NUMWORD"),
                 qPrintable(r.eMessage));
        QVERIFY2(r.N == c.n, c.name);
        // A failed statement must not leave either writing transaction open, or later operations
        // would run inside what is left of this one.
        QVERIFY2(!f.dm.TW.InTransaction() && !f.dm.TWThread.InTransaction(), c.name);
    }
    // The query fails before anything is written, so no empty file is left that could be taken for
    // a real export.
    QVERIFY(!QFile::exists(f.base.dir() + "/c.txt"));
    // These operations report through their result only. A caller that ignores the result gets no
    // message on the screen.
    QVERIFY(f.messages.isEmpty());

    // A store that never connected fails the same way, with the client's text.
    TDM closed(f.base.path());
    // No connection at all must give the same kind of result as a failing statement: Ok false, the
    // same prefix and some text after it, and no crash.
    const TResult r = closed.DeleteWord(3);
    QVERIFY(!r.Ok);
    QVERIFY2(r.eMessage.startsWith("qDelete.ExecQuery : ") &&
                 r.eMessage.size() > QString("qDelete.ExecQuery : ").size(),
             qPrintable(r.eMessage));
}

void TstStore::nextNumFailureShownAndInsertGoesOn() {
    Fixture f;
    QVERIFY(f.connect());
    // Dropped after the store has connected, so connecting succeeds and it is the drawing of a
    // number that fails.
    f.base.exec("drop generator NUMWORD");
    const TResult r = f.dm.AddNewWord(sampleWord("zero"));
    // The failed number is shown, and the insert goes on with 0.
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(
        f.messages[0].startsWith("qGen.execQuery : NUMWORD") ||
            (f.messages[0].startsWith("qGen.execQuery : ") && f.messages[0].contains("NUMWORD")),
        qPrintable(f.messages[0]));
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    // The result carries the number that was really stored, so the caller sees 0 for this word.
    QCOMPARE(r.N, 0);
    QCOMPARE(f.base.scalar("select word from words where N=0").toString(), QString("zero"));
    // The transaction of the generator is separate from the one that writes, and it must be ended
    // after the failure too.
    QVERIFY(!f.dm.TGen.InTransaction());
}

// ------------------------------------------------------------ look-ups

void TstStore::isWordExist() {
    Fixture f;
    QVERIFY(f.connect());
    f.dm.AddNewWord(sampleWord("apple"));
    QVERIFY(f.dm.isWordExist("apple"));
    // Spaces, tabs and line ends around the word are cut off before looking, so a line read from a
    // file can be passed as it is.
    QVERIFY(f.dm.isWordExist("  apple\t\r\n"));
    // The case of letters counts: "Apple" and "apple" are two words.
    QVERIFY(!f.dm.isWordExist("Apple"));
    QVERIFY(!f.dm.isWordExist("pear"));

    Fixture broken(false);
    QVERIFY(broken.connect());
    QVERIFY(broken.dm.isWordExist("anything")); // a failing check counts as "exists"
    TDM closed(f.base.path());
    // Without a connection the answer is "exists" even for a word the base does not have. A caller
    // that adds only missing words therefore adds nothing while the check cannot be made.
    QVERIFY(closed.isWordExist("pear"));
}

void TstStore::checkWordIsExactAndReadsTheRow() {
    Fixture f;
    QVERIFY(f.connect());
    TeWord w = sampleWord("Moon");
    w.theme3 = w.noun = true;
    w.N = f.dm.AddNewFromThread(w).N;
    QVERIFY(f.dm.MarkAsLearned(w.N).Ok);
    // Brings the word in memory in line with the mark set in the base, since the whole word is
    // compared next.
    w.hidden = true;

    TWordLookup l = f.dm.CheckWord("Moon");
    QVERIFY(l.Ok && l.Found);
    QCOMPARE(l.Word, w);
    l = f.dm.CheckWord("moon");
    QVERIFY(l.Ok && !l.Found);
    // Unlike isWordExist, CheckWord takes the text exactly as it is, leading space included.
    l = f.dm.CheckWord(" Moon");
    QVERIFY(l.Ok && !l.Found);

    Fixture broken(false);
    QVERIFY(broken.connect());
    l = broken.dm.CheckWord("Moon");
    // A failed look-up is told apart from a word that is not there: Ok is false here, while it was
    // true for "moon".
    QVERIFY(!l.Ok && !l.Found);
    QVERIFY(l.eMessage.contains("WORDS"));
}

void TstStore::isLearned() {
    Fixture f;
    QVERIFY(f.connect());
    // Two rows with the same text: the answer comes from the first row returned.
    f.base.exec("insert into words (N, word, hidden) values (1, 'twice', 1)");
    f.base.exec("insert into words (N, word, hidden) values (2, 'twice', null)");
    f.base.exec("insert into words (N, word) values (3, 'fresh')");
    f.base.exec("insert into words (N, word, hidden) values (4, ' padded ', 1)");
    // Without an "order by" the engine may return either of the two rows first. The test asks the
    // engine the same question and does not fix an answer of its own.
    const bool first = f.base.scalar("select hidden from words where word='twice'").toInt() == 1;
    QCOMPARE(f.dm.isLearned("twice"), first);
    QVERIFY(!f.dm.isLearned("fresh"));
    QVERIFY(!f.dm.isLearned("absent"));
    QVERIFY(!f.dm.isLearned(""));
    QVERIFY(!f.dm.isLearned("padded")); // not trimmed
    QVERIFY(f.dm.isLearned(" padded "));
    QVERIFY(f.messages.isEmpty());

    Fixture broken(false);
    QVERIFY(broken.connect());
    // A failure here reads as "not learned" and is shown as a message, whereas isWordExist answers
    // true for a failure.
    QVERIFY(!broken.dm.isLearned("twice"));
    QCOMPARE(broken.messages.size(), 1);
    QVERIFY(broken.messages[0].contains("WORDS"));
    QVERIFY(!broken.messages[0].contains(".open : ")); // shown without a prefix
}

// ------------------------------------------------------------ learned marks and collections

void TstStore::learnedMarks() {
    Fixture f;
    QVERIFY(f.connect());
    const int a = f.dm.AddNewWord(sampleWord("a")).N;
    const int b = f.dm.AddNewWord(sampleWord("b")).N;
    TResult r = f.dm.MarkAsLearned(a);
    QVERIFY(r.Ok);
    QCOMPARE(r.N, a);
    QCOMPARE(f.base.scalar("select count(*) from words where hidden=1").toInt(), 1);
    r = f.dm.UnMarkAsLearned(a);
    QVERIFY(r.Ok);
    QVERIFY(f.base.scalar(QString("select hidden from words where N=%1").arg(a)).isNull());
    // No word has this number; as with the edits, that counts as success and the number comes
    // back.
    r = f.dm.UnMarkAsLearned(12345);
    QVERIFY(r.Ok);
    QCOMPARE(r.N, 12345);

    r = f.dm.MarkAllAsLearned();
    QVERIFY(r.Ok);
    // The code -2 sets this result apart from the -1 that other operations on the whole table
    // return.
    QCOMPARE(r.N, -2);
    QCOMPARE(f.base.scalar("select count(*) from words where hidden=1").toInt(), 2);
    // Must write null to all rows: both counts below are needed, as a mark set to 0 would look
    // unlearned but be missed by "is null".
    r = f.dm.UnMarAllkAsLearned();
    QVERIFY(r.Ok);
    QCOMPARE(f.base.scalar("select count(*) from words where hidden is null").toInt(), 2);
    QCOMPARE(f.base.scalar("select count(*) from words where hidden=0").toInt(), 0);
    Q_UNUSED(b);
}

void TstStore::collections() {
    Fixture f;
    QVERIFY(f.connect());
    TeWord all = sampleWord("all");
    all.theme1 = all.theme2 = all.theme3 = true;
    const int n1 = f.dm.AddNewWord(all).N;
    const int n2 = f.dm.AddNewWord(sampleWord("none")).N;
    // The learned mark is set only so that clearing a collection can be shown to leave it alone.
    QVERIFY(f.dm.MarkAsLearned(n1).Ok);

    TResult r = f.dm.AddWordToTheme(n2, 2);
    QVERIFY(r.Ok);
    QCOMPARE(r.N, n2);
    QCOMPARE(f.base.scalar(QString("select theme2 from words where N=%1").arg(n2)).toInt(), 1);
    // Adding to collection 2 must not touch collection 1 of the same word.
    QVERIFY(f.base.scalar(QString("select theme1 from words where N=%1").arg(n2)).isNull());
    r = f.dm.RemoveWordFromTheme(n2, 2);
    QVERIFY(r.Ok);
    QVERIFY(f.base.scalar(QString("select theme2 from words where N=%1").arg(n2)).isNull());

    // WriteTheme also puts the word into a collection, here number 3, through a statement of its
    // own.
    r = f.dm.WriteTheme(n2, 3);
    QVERIFY(r.Ok);
    QCOMPARE(f.base.scalar(QString("select theme3 from words where N=%1").arg(n2)).toInt(), 1);

    // Clearing collection 2 leaves the other collections and the learned marks alone.
    r = f.dm.ClearTheme(2);
    QVERIFY(r.Ok);
    QCOMPARE(r.N, -1);
    QCOMPARE(f.base.scalar("select count(*) from words where theme2=1").toInt(), 0);
    QCOMPARE(f.base.scalar("select count(*) from words where theme1=1").toInt(), 1);
    // Both words are in collection 3: the first since it was added, the second through WriteTheme.
    // Collection 1 has just the first.
    QCOMPARE(f.base.scalar("select count(*) from words where theme3=1").toInt(), 2);
    QCOMPARE(f.base.scalar("select count(*) from words where hidden=1").toInt(), 1);
}

void TstStore::collectionNumberOutOfRangeIsRefused() {
    Fixture f;
    QVERIFY(f.connect());
    const int n = f.dm.AddNewWord(sampleWord("w")).N;
    // Collections go from 1 to 3, so 0 and 4 lie right outside on either side, and 65535 lies far
    // above.
    for (int k : {0, 4, 65535}) {
        const QList<TResult> results = {f.dm.AddWordToTheme(n, k), f.dm.RemoveWordFromTheme(n, k),
                                        f.dm.WriteTheme(n, k), f.dm.ClearTheme(k),
                                        f.dm.SaveThemeToFile(f.base.dir() + "/x.txt", k)};
        for (const TResult& r : results) {
            QVERIFY(!r.Ok);
            // The refused number has to be named in the message, which also shows that the refusal
            // is about the number and not some other failure.
            QVERIFY2(r.eMessage.contains(QString::number(k)), qPrintable(r.eMessage));
        }
    }
    // The number is checked before the file is opened, so a refused export leaves no file.
    QVERIFY(!QFile::exists(f.base.dir() + "/x.txt"));
    QVERIFY(!f.dm.WriteTheme(n, -1).Ok);
}

void TstStore::wordListFiles() {
    Fixture f;
    QVERIFY(f.connect());
    const QString dir = f.base.dir();

    // Nothing learned yet: the file holds the byte-order mark alone.
    TResult r = f.dm.SaveLearned(dir + "/learned.csv");
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    // The extension given is replaced: learned.csv ends up as learned.txt, and nothing appears
    // under the name asked for.
    QVERIFY(!QFile::exists(dir + "/learned.csv"));
    QCOMPARE(FileBytes(dir + "/learned.txt"), QByteArray("\xEF\xBB\xBF"));

    // Words 1 and 3 have the same text, 2 has spaces around it, 4 is empty and 5 is null. These
    // five are learned and in collection 1; word 6 is in collection 2 alone.
    f.base.exec("insert into words (N, word, theme1, hidden) values (1, 'кот', 1, 1)");
    f.base.exec("insert into words (N, word, theme1, hidden) values (2, ' кот ', 1, 1)");
    f.base.exec("insert into words (N, word, theme1, hidden) values (3, 'кот', 1, 1)");
    f.base.exec("insert into words (N, word, theme1, hidden) values (4, '', 1, 1)");
    f.base.exec("insert into words (N, word, theme1, hidden) values (5, null, 1, 1)");
    f.base.exec("insert into words (N, word, theme2) values (6, 'dog', 1)");

    r = f.dm.SaveLearned(dir + "/learned");
    QVERIFY(r.Ok);
    QStringList lines;
    QVERIFY(textfile::ReadLines(dir + "/learned.txt", lines));
    // Sorted because the order of the words in the file is not promised.
    lines.sort();
    // Three lines from five rows: repeated words are kept, spaces are not trimmed, and the empty
    // and the null word are left out.
    QCOMPARE(lines, (QStringList{" кот ", "кот", "кот"}));
    const QByteArray bytes = FileBytes(dir + "/learned.txt");
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 3);
    // As many line feeds as CR LF pairs means that no line ends in a bare line feed.
    QCOMPARE(bytes.count("\n"), 3);

    r = f.dm.SaveThemeToFile(dir + "/collection.dat", 2);
    QVERIFY(r.Ok);
    // The text is split in two after the byte-order mark on purpose: in one literal the "d" of
    // "dog" would be read as a further digit of the \xBF escape.
    QCOMPARE(FileBytes(dir + "/collection.txt"), QByteArray("\xEF\xBB\xBF"
                                                            "dog\r\n"));
    // An existing file is overwritten.
    r = f.dm.SaveThemeToFile(dir + "/collection.txt", 1);
    QVERIFY(r.Ok);
    QVERIFY(textfile::ReadLines(dir + "/collection.txt", lines));
    // The three words of collection 1 alone; "dog" from the previous export is gone, so the file
    // was replaced and not added to.
    QCOMPARE(lines.size(), 3);
}

void TstStore::wordListFileFailure() {
    Fixture f;
    QVERIFY(f.connect());
    f.base.exec("insert into words (N, word, hidden, theme3) values (1, 'a', 1, 1)");
    // The folders do not exist, so the query succeeds and creating the file is what fails. The
    // message still starts with the prefix of the query.
    const QString bad = f.base.dir() + "/missing/dir/list";
    TResult r = f.dm.SaveLearned(bad);
    QVERIFY(!r.Ok);
    QVERIFY2(r.eMessage.startsWith("qAllLearnedWords.open : ") && r.eMessage.contains("list.txt"),
             qPrintable(r.eMessage));
    r = f.dm.SaveThemeToFile(bad, 3);
    QVERIFY(!r.Ok);
    QVERIFY2(r.eMessage.startsWith("qTheme.open : "), qPrintable(r.eMessage));
    // The statements are usable again afterwards.
    QVERIFY(f.dm.SaveThemeToFile(f.base.dir() + "/ok", 3).Ok);
}

// ------------------------------------------------------------ threads and the tool

void TstStore::lockSerialisesThreadsAndMessagesArriveUnlocked() {
    Fixture f;
    QVERIFY(f.connect());
    // 4 threads with 40 words each give 160 inserts, the figure the three counts below are
    // compared with.
    constexpr int kThreads = 4, kWords = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The calls mix the writing, reading and generator transactions of one store, which is
            // where threads would get in each other's way without the lock. Results are not
            // checked here; the counts after the join decide.
            for (int i = 0; i < kWords; ++i) {
                const QString w = QString("w%1-%2").arg(t).arg(i);
                f.dm.AddNewFromThread(sampleWord(w));
                f.dm.isWordExist(w);
                // Marks the numbers 1, 11, 21 and 31, whichever thread's words they belong to. One
                // that is not stored yet does no harm, since marking a missing number succeeds.
                if (i % 10 == 0)
                    f.dm.MarkAsLearned(i + 1);
            }
        });
    for (auto& th : threads)
        th.join();
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), kThreads * kWords);
    QCOMPARE(f.base.scalar("select count(distinct N) from words").toInt(), kThreads * kWords);
    // 160 rows, 160 different numbers and 160 as the highest together mean the numbers 1 to 160
    // without gap or repeat. A lost insert or a shared number would break one of the three.
    QCOMPARE(f.base.scalar("select max(N) from words").toInt(), kThreads * kWords);
    QVERIFY(f.messages.isEmpty());

    // Messages are handed out after the lock is let go: a handler that uses the
    // store again, as a window showing the message on another thread would, goes on.
    Fixture broken(false);
    QVERIFY(broken.connect());
    // Atomic because the handler can be called on both threads at once.
    std::atomic<int> seen = 0;
    broken.dm.SetMessageHandler([&](const QString&) {
        // Uses the store from inside the handler. If the message were handed out with the lock
        // still held, this call could wait for ever. It adds no message of its own, so the handler
        // is not called again from within.
        broken.dm.isWordExist("again");
        ++seen;
    });
    threads.clear();
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                QVERIFY(!broken.dm.isLearned("any"));
        });
    for (auto& th : threads)
        th.join();
    // Two threads with five failing look-ups each: one message for each failure, none lost or
    // doubled.
    QCOMPARE(seen.load(), 10);
}

void TstStore::newBaseTool() {
    QTemporaryDir dir;
    // The space in the folder name checks that the path reaches the tool and the engine in one
    // piece.
    const QString path = dir.filePath("sub folder/words.fdb");
    QVERIFY(QDir().mkpath(dir.filePath("sub folder")));
    QProcess p;
    // The path goes as an element of a list, so no quoting is needed. LEXARO_NEWBASE, the tool to
    // start, comes from the build.
    p.start(LEXARO_NEWBASE, {path});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);

    // Held by a pointer so that the connection can be closed in the middle of the test, before the
    // file's bytes are compared.
    auto dm = std::make_unique<TDM>(path);
    QVERIFY(dm->ConnectToDataBase().Ok);
    QCOMPARE(dm->NextNum(), 1);
    // Letters that take two bytes in UTF-8, so a column measured in bytes and not in characters
    // would be too short for them.
    TeWord longest = allFlags(sampleWord(QString(100, QChar(0x0416))), true);
    longest.transkript = longest.translated = longest.note = QString(100, QChar(0x0259));
    longest.verb2 = longest.verb3 = longest.transkript2 = longest.transkript3 = QString(32, 'x');
    TResult r = dm->AddNewWord(longest);
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    // Much longer texts than the editor allows still fit, none cut.
    TeWord imported = sampleWord(QString(900, QChar(0x0416)));
    imported.translated = imported.note = QString(3500, QChar(0x044F));
    imported.verb2 = imported.transkript3 = QString(900, QChar(0x0259));
    r = dm->AddNewFromThread(imported);
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    // An insert without an error is not enough; the word is read back to see that nothing was cut.
    const TWordLookup back = dm->CheckWord(imported.word);
    QVERIFY(back.Found);
    QCOMPARE(back.Word.translated, imported.translated);
    QCOMPARE(back.Word.verb2, imported.verb2);

    // A second call refuses and leaves the file exactly as it was.
    dm.reset();
    // Taken only after the store has been closed, as an open connection could still change the
    // file.
    const QByteArray before = FileBytes(path);
    p.start(LEXARO_NEWBASE, {path});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardError().contains("already exists"));
    QCOMPARE(FileBytes(path), before);

    // Options are refused with the usage, never created as a file of that name.
    p.setWorkingDirectory(dir.path());
    p.start(LEXARO_NEWBASE, {"--help"});
    QVERIFY(p.waitForFinished(60000));
    // Wrong usage gives 2, while a base that already exists gives 1, so a script can tell the two
    // apart.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().startsWith("usage:"));
    QVERIFY(!QFile::exists(dir.filePath("--help")));

    // Tables and generator the program expects.
    const auto scalar = [&](const QString& sql) { return TestBase::ScalarAt(path, sql); };
    QCOMPARE(scalar("select count(*) from rdb$relations where rdb$relation_name in "
                    "('WORDS', 'LEARNED')")
                 .toInt(),
             2);
    QCOMPARE(scalar("select count(*) from rdb$generators where rdb$generator_name = "
                    "'NUMWORD'")
                 .toInt(),
             1);
    // This number has to be changed whenever a column is added to the table of words or taken
    // away.
    QCOMPARE(scalar("select count(*) from rdb$relation_fields where rdb$relation_name = "
                    "'WORDS'")
                 .toInt(),
             41);
    // The word list's reader may select from the table of words and the schedule's
    // two tables, and nothing else.
    QCOMPARE(
        scalar("select count(*) from rdb$user_privileges where rdb$user = 'LEXARO_READER'").toInt(),
        3);
    // The same count with conditions: all three privileges are for selecting, cover a whole table
    // and not single columns, and belong to the tables named. Together with the total above this
    // leaves no room for another right.
    QCOMPARE(scalar("select count(*) from rdb$user_privileges where rdb$user = 'LEXARO_READER' "
                    "and rdb$privilege = 'S' and rdb$field_name is null and rdb$relation_name in "
                    "('WORDS', 'REVIEWS', 'SCHEDULE')")
                 .toInt(),
             3);
}

void TstStore::newBaseToolFillsFromAStarterFile_data() {
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("words"); // in number order

    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray flags35 = QByteArray(";").repeated(28);
    // Six lines follow the first word's pattern or break it: "go" with all its fields, a blank
    // line, one without a separator, one with an empty word, then "cat" with many empty fields and
    // "the" with few. Three words remain. The file also starts with a byte-order mark, which must
    // not become part of "go".
    QTest::newRow("words in file order, blank and wordless lines left out")
        << bom + "go;went;gone;\xD0\xB8\xD0\xB4\xD1\x82\xD0\xB8;g\xC9\x99\xCA\x8A;;;1;;1" +
               QByteArray(";").repeated(25) + "1;note\r\n\r\nno separator\r\n;;;\r\ncat;;;" +
               flags35 + "\r\nthe;;;\r\n"
        << 0 << QStringList{"go", "cat", "the"};
    // One word the table cannot take: nothing is kept, not even the base.
    QTest::newRow("a failing word undoes all") << "go;;;\r\n" + QByteArray(1200, 'x') + ";;;\r\n"
                                               << 1 << QStringList{};
    // Empty bytes mean that the test writes no file, so the tool is given the name of a file that
    // does not exist.
    QTest::newRow("missing file") << QByteArray() << 1 << QStringList{};
}

void TstStore::newBaseToolFillsFromAStarterFile() {
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QStringList, words);
    QTemporaryDir dir;
    const QString path = dir.filePath("words.fdb");
    const QString starter = dir.filePath("starter.csve");
    if (!file.isEmpty())
        QVERIFY(WriteFileBytes(starter, file));
    QProcess p;
    p.start(LEXARO_NEWBASE, {path, "--starter", starter});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), exitCode);
    // A failed run must say why and leave no base behind. Otherwise the next try would be refused
    // because the file already exists.
    if (exitCode != 0) {
        QVERIFY(!p.readAllStandardError().isEmpty());
        QVERIFY(!QFile::exists(path));
        return;
    }
    TDM dm(path);
    QVERIFY(dm.ConnectToDataBase().Ok);
    QList<TeWord> stored;
    QVERIFY(dm.ReadAllWords(stored));
    // ReadAllWords is not relied on for the order, and the checks below go by number.
    std::sort(stored.begin(), stored.end(),
              [](const TeWord& a, const TeWord& b) { return a.N < b.N; });
    QStringList got;
    for (int i = 0; i < stored.size(); ++i) {
        got << stored[i].word;
        // The numbers follow the stored words and not the lines of the file: skipped lines leave
        // no gaps, so "cat" is 2 though it stands on the fifth line.
        QCOMPARE(stored[i].N, i + 1);
        QVERIFY(!stored[i].hidden); // every word starts unlearned
    }
    QCOMPARE(got.join(u'|'), words.join(u'|'));
    // From here on the checks fit only a file whose first word is "go" with these fields. A
    // further row with exit code 0 would need the same first line or a test of its own.
    const TeWord& go = stored[0];
    QCOMPARE(go.verb2, QString("went"));
    QCOMPARE(go.translated, QString::fromUtf8("\xD0\xB8\xD0\xB4\xD1\x82\xD0\xB8"));
    QVERIFY(go.irregular && go.verb && !go.noun);
    QCOMPARE(go.note, QString("note"));
    // Texts are stored as the replacement stores them: empty, not null.
    QCOMPARE(
        TestBase::ScalarAt(path, "select count(*) from words where translated is null").toInt(), 0);
    // The next word the program adds follows on.
    QCOMPARE(dm.NextNum(), int(words.size()) + 1);
}

// ------------------------------------------------------------ word list statements

namespace {
// The columns a word list has to deliver. The block and union statements below are put together
// from this text, so the names and their order must agree with kBlockColumns and kBlockInto.
const QString kNine = "N, word, transkript, translated, verb2, transkript2, verb3, transkript3, "
                      "hidden";
const QString kBlockColumns = "N integer, word varchar(100), transkript varchar(100), translated "
                              "varchar(100), verb2 varchar(100), transkript2 varchar(100), verb3 "
                              "varchar(100), transkript3 varchar(100), hidden smallint";
const QString kBlockInto = "N, word, transkript, translated, verb2, transkript2, verb3, "
                           "transkript3, hidden"; // no colons: the store takes ":x" for a parameter

// A base of 30 words, the generator at 332 as after years of use and deletions.
void fillThirty(TestBase& base) {
    // Numbers go up in steps of 11, from 11 for w01 to 330 for w30, so N + 1 belongs to no word
    // and N + 11 to the next one. Every third word is learned, which makes 10 learned and 20 not.
    for (int i = 1; i <= 30; ++i)
        base.exec(QString("insert into words (N, word, translated, hidden) values (%1, 'w%2', "
                          "'t%2', %3)")
                      .arg(i * 11)
                      .arg(i, 2, 10, QChar('0'))
                      .arg(i % 3 == 0 ? "1" : "null"));
    // Above the highest number, 330, so the next word added gets 333. A statement that moved the
    // generator would show at once.
    base.exec("set generator NUMWORD to 332");
}
} // namespace

void TstStore::listStatementsCannotChangeTheBase_data() {
    QTest::addColumn<QString>("sql"); // %1 stands for the base's path
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("setup"); // run by the owner first
    // Most statements are to be refused and need nothing prepared, so those are the defaults; a
    // row names only what differs.
    const auto row = [](const char* name, const QString& sql, bool taken = false,
                        const QString& setup = {}) {
        QTest::newRow(name) << sql << taken << setup;
    };
    row("gen_id in the columns", "select gen_id(NUMWORD, 1000) as x, w.* from words w");
    // A plain select that would set the generator from 332 to 0 if it ran. Changes to a generator
    // are not undone by a rollback, so a read that is rolled back afterwards would be no
    // protection.
    row("gen_id down to zero", "select * from words where gen_id(NUMWORD, -332) is not null");
    row("gen_id one down", "select * from words where gen_id(NUMWORD, -1) is not null");
    row("next value for", "select next value for NUMWORD as x, w.* from words w");
    row("gen_id in a subquery",
        "select w.* from words w where (select gen_id(NUMWORD, 5) from rdb$database) > 0");
    row("gen_id in a recursive cte",
        "with recursive r (k) as (select 1 from rdb$database union all select k + 1 from r "
        "where k < gen_id(NUMWORD, 1) - 330) select w.* from words w where w.N in (select k "
        "from r)");
    // A block that returns proper rows of words, so its result looks like a list. Only the
    // assignment before the loop tries to move the generator.
    row("gen_id in a block", "execute block returns (" + kBlockColumns +
                                 ") as declare x integer; begin x = "
                                 "gen_id(NUMWORD, 1000); for select " +
                                 kNine + " from words into " + kBlockInto + " do suspend; end");
    // The block tries to open a second connection to the same base file as the owner, once to draw
    // numbers and once to delete in a transaction of its own. Here %1 is replaced by the path of
    // the base.
    row("block as the owner through an external source",
        "execute block returns (" + kBlockColumns +
            ") as declare x integer; begin execute "
            "statement 'select gen_id(NUMWORD, 1000) from rdb$database' on external '%1' as user "
            "'SYSDBA' password '' into x; execute statement 'delete from words' on external '%1' "
            "as user 'SYSDBA' password '' with autonomous transaction; for select " +
            kNine + " from words into " + kBlockInto + " do suspend; end");
    row("block with a delete",
        "execute block returns (" + kBlockColumns + ") as begin delete from words; suspend; end");
    row("block without results", "execute block as begin update words set hidden = 1; end");
    row("delete", "delete from words");
    row("update", "update words set word = 'x', hidden = 1");
    row("insert", "insert into words (N, word) values (5000, 'new')");
    row("update or insert", "update or insert into words (N, word) values (11, 'x') matching (N)");
    row("set generator", "set generator NUMWORD to 1");
    row("alter sequence", "alter sequence NUMWORD restart with 1");
    row("drop", "drop table words");
    row("grant", "grant all on words to public");
    row("revoke", "revoke select on words from LEXARO_READER");
    row("procedure", "execute procedure nothing_here");
    // The change is hidden in a procedure that the owner created beforehand, so the text of the
    // select itself names no generator.
    row("procedure of the base", "select w.* from words w, next_numbers p", false,
        "create procedure next_numbers returns (x integer) as begin x = gen_id(NUMWORD, 1000); "
        "suspend; end");
    row("function of the base", "select w.* from words w where bump() > 0", false,
        "create function bump returns integer as begin return gen_id(NUMWORD, 1000); end");
    // Locking rows counts as writing, even though the statement is a select.
    row("with lock", "select * from words with lock");
    row("two statements", "select * from words; delete from words");
    // A harmless statement must still work. The recursion gives 11, 22, 33, 44 and 55, the numbers
    // of the first five words.
    row("a plain recursive cte",
        "with recursive r (k) as (select 11 from rdb$database union all select k + 11 from r "
        "where k < 55) select w.* from words w where w.N in (select k from r)",
        true);
    // Sets a variable of the session and nothing in the base, so it is accepted.
    row("session context",
        "select w.* from words w where rdb$set_context('USER_SESSION', 'a', "
        "'1') is not null",
        true);
}

void TstStore::listStatementsCannotChangeTheBase() {
    QFETCH(QString, sql);
    QFETCH(bool, taken);
    QFETCH(QString, setup);
    Fixture f;
    // Filled before the store connects, and any setup is run before that too, so the store meets a
    // finished base.
    fillThirty(f.base);
    if (!setup.isEmpty())
        f.base.exec(setup);
    QVERIFY(f.connect());
    QVERIFY(f.dm.RefreshTable(-1, "select * from words where hidden = 1", ""));
    // Both pictures are taken before the statement runs: the rows in the base and the words in the
    // list. A refused statement may change neither.
    const QStringList before = storedRows(f.base.path());
    const QStringList listBefore = listedWords(f.dm.cdsWords);
    QCOMPARE(listBefore.size(), 10);

    // Only one statement has the marker; calling arg on a text without it would draw a warning
    // from Qt. Both places in the block are filled by the one call.
    if (sql.contains("%1"))
        sql = sql.arg(f.base.path());
    const bool loaded = f.dm.RefreshTable(-1, sql, "");
    QCOMPARE(loaded, taken);
    // A refusal is shown exactly once, and a statement that was taken shows nothing.
    QCOMPARE(f.messages.size(), taken ? 0 : 1);
    if (!taken)
        QCOMPARE(listedWords(f.dm.cdsWords), listBefore);

    // A step of 0 reads the generator without moving it. This is checked for accepted statements
    // as well as for refused ones.
    QCOMPARE(f.base.scalar("select gen_id(NUMWORD, 0) from rdb$database").toInt(), 332);
    QCOMPARE(storedRows(f.base.path()), before);
    // The reader is unharmed: the list and the numbering go on as before.
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", ""));
    QCOMPARE(f.dm.cdsWords.RecordCount(), 30);
    // One more than 332, so the owner's side of the store can still write and count on from where
    // it was.
    QCOMPARE(f.dm.AddNewWord(sampleWord("next")).N, 333);
}

void TstStore::listRowsMustBeStoredWordsOnce_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message"); // a part of the refusal
    // The name N is there, but the value is computed. Edits and deletes go by N, so a list with
    // shifted numbers would lead them to the wrong word.
    QTest::newRow("computed N") << "select N+1 as N, word, transkript, translated, verb2, "
                                   "transkript2, verb3, transkript3, hidden from words"
                                << "Столбцы N должны быть столбцами таблицы WORDS";
    // Both offending columns have to be named in one message.
    QTest::newRow("computed word and hidden")
        << "select N, coalesce(word, '') as word, transkript, translated, verb2, transkript2, "
           "verb3, transkript3, cast(hidden as integer) as hidden from words"
        << "Столбцы word, hidden должны";
    // The value does come from the table of words, but from a different column than its name says.
    QTest::newRow("another column under the name")
        << "select N, translated as word, transkript, translated, verb2, transkript2, verb3, "
           "transkript3, hidden from words"
        << "Столбцы word должны";
    // The right N is there through w.*, yet a second column of the same name is enough for a
    // refusal.
    QTest::newRow("a second N computed") << "select w.*, N + 1 as N from words w"
                                         << "Столбцы N должны";
    // The first half of the union is in order, so looking at that half alone would not be enough.
    QTest::newRow("computed N in a union")
        << "select " + kNine +
               " from words where N = 11 union all select N + 1000, word, "
               "transkript, translated, verb2, transkript2, verb3, transkript3, hidden from words"
        << "Столбцы N должны";
    QTest::newRow("computed N in a cte")
        << "with t as (select N + 11 as N, word, transkript, translated, verb2, transkript2, "
           "verb3, transkript3, hidden from words) select * from t"
        << "Столбцы N должны";
    // All columns are real ones here, but number and word come from different rows: w01 would be
    // listed with 22, the number of w02. This shows only when the rows are compared with what is
    // stored.
    QTest::newRow("number of the next word")
        << "select v.N, w.word, w.transkript, w.translated, w.verb2, w.transkript2, w.verb3, "
           "w.transkript3, w.hidden from words w join words v on v.N = w.N + 11"
        << "в базе это номер слова";
    QTest::newRow("number of the next word by a subquery")
        << "select (select v.N from words v where v.N = w.N + 11) as N, w.word, w.transkript, "
           "w.translated, w.verb2, w.transkript2, w.verb3, w.transkript3, w.hidden from words w"
        << "номер";
    // No word has the number N + 1, as the numbers go in steps of 11, so the join leaves N null.
    QTest::newRow("missing word by an outer join")
        << "select v.N, w.word, w.transkript, w.translated, w.verb2, w.transkript2, w.verb3, "
           "w.transkript3, w.hidden from words w left join words v on v.N = w.N + 1"
        << "без номера";
    // 30 words crossed with themselves twice would give 27000 rows, 900 for each word.
    QTest::newRow("cross join beyond the table") << "select w.* from words w, words a, words b"
                                                 << "больше одного раза";
    // "Is not distinct from" also matches null with null, so each of the 20 unlearned words
    // appears 20 times and each of the 10 learned ones 10 times.
    QTest::newRow("join repeating words")
        << "select w.* from words w join words v on v.hidden is not distinct from w.hidden"
        << "больше одного раза";
    QTest::newRow("union all of the table twice")
        << "select * from words union all select * from words"
        << "больше одного раза";
}

void TstStore::listRowsMustBeStoredWordsOnce() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    Fixture f;
    fillThirty(f.base);
    QVERIFY(f.connect());
    QVERIFY(f.dm.RefreshTable(-1, "select * from words where hidden = 1", "w06"));
    // Ten learned words with w06 as the current one, a state that is easy to tell from a list
    // loaded anew.
    const QStringList listBefore = listedWords(f.dm.cdsWords);

    QVERIFY(!f.dm.RefreshTable(-1, sql, ""));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(message), qPrintable(f.messages[0]));
    // The list keeps its rows, its current word and its statement.
    QCOMPARE(listedWords(f.dm.cdsWords), listBefore);
    QCOMPARE(f.dm.cdsWords.FieldValue("word").toString(), QString("w06"));
    // An empty statement repeats the one in force. Getting the ten words again shows that the
    // refused statement did not take its place.
    QVERIFY(f.dm.RefreshTable(-1, "", ""));
    QCOMPARE(listedWords(f.dm.cdsWords), listBefore);

    // Joins are fine as long as each row is one stored word, once.
    QVERIFY(f.dm.RefreshTable(-1, "select w.* from words w join words v on v.N = w.N + 11", ""));
    // w30 has no word 11 numbers above it, so 29 of the 30 remain.
    QCOMPARE(f.dm.cdsWords.RecordCount(), 29);
    QVERIFY(f.dm.RefreshTable(-1,
                              "select distinct w.* from words w, words a where a.hidden = 1 "
                              "and w.N < 100",
                              ""));
    // Nine words have numbers below 100, from 11 to 99. The cross join repeats each for the ten
    // learned ones, and "distinct" brings the 90 rows back to nine.
    QCOMPARE(f.dm.cdsWords.RecordCount(), 9);
}

void TstStore::listFollowsWritesAndOlderBases() {
    Fixture f;
    fillThirty(f.base);
    // A base made before the list had a reader of its own: the store grants it.
    f.base.exec("revoke select on words from user LEXARO_READER");
    // Counts the reader's rights on the table of words, to see them missing now and restored
    // later.
    const QString grants = "select count(*) from rdb$user_privileges where rdb$user = "
                           "'LEXARO_READER' and rdb$relation_name = 'WORDS'";
    QCOMPARE(f.base.scalar(grants).toInt(), 0);
    QVERIFY(f.connect());
    const QString filter = "select * from words where (hidden is null) order by word";
    QVERIFY2(f.dm.RefreshTable(-1, filter, ""), qPrintable(f.messages.join('\n')));
    // The missing right was granted on the way to loading the list, without a message to the user.
    QCOMPARE(f.base.scalar(grants).toInt(), 1);
    QCOMPARE(f.dm.cdsWords.RecordCount(), 20);

    // Writes go through the owner's connection; the filter stays in force and each
    // reload sees what was committed.
    const TResult added = f.dm.AddNewWord(sampleWord("added"));
    QVERIFY2(added.Ok, qPrintable(added.eMessage));
    // The number given makes that word the current one after loading; the empty statement keeps
    // the filter.
    QVERIFY(f.dm.RefreshTable(added.N, "", ""));
    QCOMPARE(f.dm.cdsWords.RecordCount(), 21);
    QCOMPARE(f.dm.cdsWords.FieldValue("word").toString(), QString("added"));
    QVERIFY(f.dm.MarkAsLearned(added.N).Ok);
    QVERIFY(f.dm.DeleteWord(11).Ok);
    QVERIFY(f.dm.RefreshTable(-1, "", ""));
    // From 21 rows two drop out: the word just marked as learned no longer fits the filter, and
    // number 11, the unlearned w01, was deleted.
    QCOMPARE(f.dm.cdsWords.RecordCount(), 19);
    QVERIFY(!listedWords(f.dm.cdsWords).contains("added"));
    QVERIFY(!listedWords(f.dm.cdsWords).contains("w01"));
    QCOMPARE(f.dm.qWords.SQL(), filter);

    // A store that went away and came back reads again.
    f.dm.DetachReader();
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", ""));
    // One word was added and one deleted, so there are 30 again, learned ones included.
    QCOMPARE(f.dm.cdsWords.RecordCount(), 30);
    QVERIFY(f.messages.isEmpty());

    // A reader that may move the generator (a grant to everyone) is not used.
    f.dm.DetachReader();
    // Granted while the reader is detached, so that the next refresh has to connect it again and
    // meets the new right. The right comes through everyone and not through the reader's own name,
    // and must be noticed all the same.
    f.base.exec("grant usage on sequence NUMWORD to public");
    QVERIFY(!f.dm.RefreshTable(-1, "select * from words", ""));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains("NUMWORD"), qPrintable(f.messages[0]));
    // The list loaded before the refusal stays in memory.
    QCOMPARE(f.dm.cdsWords.RecordCount(), 30);
}

void TstStore::eventsAreHandledWhileAListLoads() {
    Fixture f;
    // Enough rows for the load to stop and handle events on the way; the five learned ones give
    // the second statement a clearly different result.
    for (int i = 1; i <= 2000; ++i)
        f.base.exec(QString("insert into words (N, word, hidden) values (%1, 'w%1', %2)")
                        .arg(i)
                        .arg(i <= 5 ? "1" : "null"));
    QVERIFY(f.connect());
    f.dm.ListPumpInterval = 0; // every few rows
    QList<bool> busy;
    // Notes each change of the busy state, so the order and number of calls can be checked at the
    // end.
    f.dm.ListBusy = [&](bool b) { busy << b; };
    // The receiver stands for a window that was there before the load, the dialog for one that
    // opens during it.
    QObject receiver, dialog;
    int input = 0, dialogInput = 0, timers = 0;
    // Counts mouse presses that get through to the object it watches. It returns false, so the
    // event itself is passed on unchanged.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress)
                ++*n;
            return false;
        }
    } counter(&input), dialogCounter(&dialogInput);
    receiver.installEventFilter(&counter);
    dialog.installEventFilter(&dialogCounter);
    // Waits in the queue until events are handled, which first happens inside the load. Qt owns
    // the event once it is posted.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::MouseButtonPress));
    int seenRows = -1;
    // A timer can fire only when events are handled, so its running before RefreshTable returns
    // shows that the load lets them through.
    QTimer::singleShot(0, [&] {
        ++timers;
        seenRows = f.dm.cdsWords.RecordCount(); // the old list stays whole meanwhile
        // A reload asked meanwhile (a job ending, say) runs once this one is done.
        QVERIFY(!f.dm.RefreshTable(-1, "select * from words where hidden = 1", ""));
        // A window of its own shown meanwhile (a job's message) takes input.
        QEventLoop modal;
        // Posted while the inner event loop is about to run, so it belongs to the dialog's own
        // loop and must be delivered, unlike the press sent to the receiver.
        QCoreApplication::postEvent(&dialog, new QEvent(QEvent::MouseButtonPress));
        // Ends the inner loop after 20 milliseconds; without it exec would not return and the load
        // would stand still.
        QTimer::singleShot(20, &modal, &QEventLoop::quit);
        modal.exec();
    });
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", ""));
    QCOMPARE(timers, 1);
    // The list was still empty when the timer ran, even though rows were already being read: new
    // rows appear together once the load is done.
    QCOMPARE(seenRows, 0);
    QCOMPARE(dialogInput, 1);
    QCOMPARE(input, 0); // input was dropped, not kept for later
    // Handles events once more after the load, in case the press had only been held back.
    QCoreApplication::processEvents();
    QCOMPARE(input, 0);
    // Five and not 2000: the reload asked for by the timer has run as well before the outer call
    // returned, and its statement is the one in force.
    QCOMPARE(f.dm.cdsWords.RecordCount(), 5);
    QVERIFY(f.messages.isEmpty());
    // Busy is reported once for the load and the waiting reload together, so a window would not
    // flicker between the two.
    QCOMPARE(busy, (QList<bool>{true, false}));

    // The store shutting down meanwhile ends the load quietly; the list stays.
    QTimer::singleShot(0, [&] {
        // Takes the reader away in the middle of reading. The load has to notice this and stop
        // without treating it as an error to show.
        f.dm.DetachReader();
        f.dm.RefreshTable(-1, "", ""); // nor does a reload asked meanwhile open it again
    });
    QVERIFY(!f.dm.RefreshTable(-1, "select * from words", ""));
    QVERIFY(!f.dm.IBReader.Connected());
    QCOMPARE(f.dm.cdsWords.RecordCount(), 5);
    QVERIFY(f.messages.isEmpty());
    // The statement that was cut short does not come into force; the last one that loaded fully
    // stays.
    QCOMPARE(f.dm.qWords.SQL(), QString("select * from words where hidden = 1"));
}

// Gives the test an application object without a graphical part, enough for timers and events. The
// moc file included after it is needed because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TstStore)
#include "tst_store.moc"
