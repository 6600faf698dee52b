// Anki's files read into plain rows: packages of each schema (fixtures made by
// tests/interchange/data/make_fixtures.py and by another program's exporter), text
// exports, bare collections made here with SQLite, and files that must be refused.
#include "Files.h"
#include "uAnkiPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace anki;

namespace {

// The folder comes from the build as the string literal LEXARO_ANKI_DATA, which the compiler joins
// to "/" before the name is added, so that macro must expand to a quoted literal.
QString dataFile(const QString& name) {
    return QStringLiteral(LEXARO_ANKI_DATA "/") + name;
}

// Every file under the folder, relative to it, sorted.
QStringList listing(const QString& dir) {
    QStringList files;
    // Hidden and system entries are asked for too, and AllEntries takes in folders, so a dot file
    // or an empty folder left by the reader shows up in the list.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    // QDirIterator promises no order, so two listings of an unchanged folder compare equal only
    // after the sort.
    files.sort();
    return files;
}

// Keeps one note on one line of the dump: a real line break in a field becomes the two characters
// \n. The argument is taken by value, so replace() changes a copy and the caller's string stays as
// it was.
QString escaped(QString s) {
    return s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// The collection as lines, one a row, to compare with what the file holds.
QStringList dump(const TCollection& c) {
    // Indexed by the number of the TSource value, so the names must stand in the same order as
    // that enum's values.
    static const char* const sources[] = {"anki2", "anki21", "anki21b", "text"};
    QStringList l;
    l << QStringLiteral("source %1").arg(QLatin1String(sources[int(c.Source)]));
    // The id goes in first, then the three texts in a single arg() call. That call fills its
    // markers in one pass, so a "%3" inside a type's name is printed as it is and not taken for a
    // marker.
    for (const TNoteType& t : c.Types)
        l << QStringLiteral("type %1 %2%3: %4")
                 .arg(t.Id)
                 .arg(t.Name, t.Cloze ? QStringLiteral(" (cloze)") : QString(),
                      t.Fields.join(QLatin1Char('|')));
    for (const TDeck& d : c.Decks)
        l << QStringLiteral("deck %1 %2").arg(d.Id).arg(d.Name);
    // The four numbers fill %1 to %4 first and hold no percent sign; the three texts then fill %5
    // to %7 in one pass, so nothing in a guid, tag or field can be mistaken for a marker. An empty
    // guid leaves two blanks before "tags", as the expected lines for text exports show.
    for (const TNote& n : c.Notes)
        l << QStringLiteral("note %1 type %2 deck %3 card %4 guid %5 tags \"%6\": %7")
                 .arg(n.Id)
                 .arg(n.TypeId)
                 .arg(n.DeckId)
                 .arg(n.CardId)
                 .arg(n.Guid, n.Tags, escaped(n.Fields.join(QLatin1Char('|'))));
    for (const TAnswer& a : c.Answers)
        l << QStringLiteral("answer note %1 at %2 rating %3 %4 ms")
                 .arg(a.NoteId)
                 .arg(a.At)
                 .arg(a.Rating)
                 .arg(a.DurationMs);
    // Written for every collection, so even one with no rows dumps as two lines: its source and
    // these counters. A test that expects no loss still has to say so with zeros.
    l << QStringLiteral("skipped %1 answers, dropped %2 fields, %3 notes")
             .arg(c.SkippedAnswers)
             .arg(c.DroppedFields)
             .arg(c.DroppedNotes);
    return l;
}

// Goes through the lines both lists have before it looks at their sizes, so a failure shows the
// first line that differs and not just two counts. QCOMPARE returns from this helper alone and the
// calling test would run on, so callers make it their last step.
void compareLines(const QStringList& actual, const QStringList& expected) {
    for (qsizetype i = 0; i < qMin(actual.size(), expected.size()); ++i)
        QCOMPARE(actual.at(i), expected.at(i));
    QCOMPARE(actual.size(), expected.size());
}

// Turns roles into one comma-separated string, so that a test row can state them as text. The
// names are indexed by the value of TRole and must follow its order.
QString roleNames(const QList<TRole>& roles) {
    static const char* const names[] = {"none", "word", "translation", "transcription", "note"};
    QStringList l;
    for (TRole r : roles)
        l << QLatin1String(names[int(r)]);
    return l.join(QLatin1Char(','));
}

// Runs one or more statements split by semicolons; SQLite stops at the first that fails, and those
// before it stay done. The message is allocated by SQLite, so it is given back with sqlite3_free
// once printed.
bool exec(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK)
        return true;
    qWarning("%s", err);
    sqlite3_free(err);
    return false;
}

// A bare schema-11 collection: one note type of `typeFields` fields and one note whose
// fields are `flds` (joined by 0x1f already), with its card.
bool makeBareCollection(const QString& path, int typeFields, const QByteArray& flds) {
    sqlite3* db = nullptr;
    // Each later step is joined to ok with &&, so after the first failure the rest are skipped and
    // control still reaches the clean-up. SQLite may hand back a handle even when opening fails,
    // which is why the close below doesn't depend on ok.
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    QStringList fields;
    // Both markers are %1 and take the same number, so field 0 becomes F0 with ord 0. Names count
    // from zero: the last of n fields is F(n-1), which fieldCaps relies on.
    for (int i = 0; i < typeFields; ++i)
        fields << QStringLiteral("{\"name\": \"F%1\", \"ord\": %1}").arg(i);
    // The type's id 5 must match the mid of the note inserted below. This JSON is later pasted
    // between single quotes in the SQL, so no name in it may hold an apostrophe.
    const QString models =
        QStringLiteral("{\"5\": {\"id\": 5, \"name\": \"Wide\", \"type\": 0, \"flds\": [%1], "
                       "\"tmpls\": [{\"name\": \"Card 1\", \"ord\": 0, \"qfmt\": \"{{F0}}\"}]}}")
            .arg(fields.join(QLatin1String(", ")));
    // The rows point at each other by number: card 10 belongs to note 1 and lies in deck 1, the
    // "Default" of the decks JSON. The revlog table is made but left empty, so a read of this
    // collection has no answers to return.
    ok = ok &&
         exec(db, QStringLiteral(
                      "CREATE TABLE col (id integer primary key, ver integer, models text, "
                      "decks text);"
                      "CREATE TABLE notes (id integer primary key, guid text, mid integer, "
                      "tags text, flds text);"
                      "CREATE TABLE cards (id integer primary key, nid integer, did integer, "
                      "ord integer);"
                      "CREATE TABLE revlog (id integer primary key, cid integer, ease integer, "
                      "time integer, type integer);"
                      "INSERT INTO col VALUES (1, 11, '%1', '{\"1\": {\"name\": \"Default\"}}');"
                      "INSERT INTO cards VALUES (10, 1, 1, 0);")
                      .arg(models));
    sqlite3_stmt* st = nullptr;
    // The fields are bound rather than pasted into the SQL because they hold 0x1f separators and
    // can be very long. Their size is passed explicitly, and SQLITE_TRANSIENT makes SQLite take
    // its own copy. An INSERT returns no rows, so success is SQLITE_DONE and not SQLITE_ROW.
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO notes VALUES (1, 'g', 5, '', ?)", -1, &st, nullptr) ==
             SQLITE_OK &&
         sqlite3_bind_text(st, 1, flds.constData(), int(flds.size()), SQLITE_TRANSIENT) ==
             SQLITE_OK &&
         sqlite3_step(st) == SQLITE_DONE;
    // The statement must go before the connection, as sqlite3_close refuses to close one that
    // still has statements. Both calls accept null, so they also suit the case where an earlier
    // step failed and st was never set.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

} // namespace

// Each test with a _data twin runs once per row of that table, fetching the columns by name. Files
// are read through read(), which adds its checks on the folders to whatever the test itself
// checks. Inputs made here go into base_, shared by all tests and deleted with this object, so a
// file of one test may still lie there in the next.
class TestAnki : public QObject {
    Q_OBJECT
    QTemporaryDir base_;
    QString work_; // the reader's temporary folder, inside base_

    // Reads the file with work_ as the temporary folder; the folder is empty after it
    // and nothing new is beside it or beside the fixtures.
    bool read(const QString& path, TCollection& out, QString* error,
              const std::function<bool(qint64, qint64)>& progress = {}) {
        // Both listings are taken after the caller has written its input, so that file counts as
        // already there. Comparing with a snapshot, not with fixed contents, lets files of earlier
        // tests stay in base_.
        const QStringList fixtures = listing(QStringLiteral(LEXARO_ANKI_DATA));
        const QStringList before = listing(base_.path());
        const bool ok = ReadAnkiFile(path, work_, out, error, progress);
        // QCOMPARE and QVERIFY leave the function with a plain return, which a function returning
        // bool can't have, so they sit in a lambda that returns nothing. A failed check there is
        // recorded against the running test, but read() goes on and still returns the reader's
        // result. The path under /tmp is the member name held by bad-absolute.apkg.
        [&] {
            QCOMPARE(listing(work_), QStringList());
            QCOMPARE(listing(base_.path()), before);
            QCOMPARE(listing(QStringLiteral(LEXARO_ANKI_DATA)), fixtures);
            QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/lexaro-absolute")));
        }();
        return ok;
    }

    // Puts the bytes into base_, beside work_ and not in it, so the check that work_ is empty
    // isn't disturbed. If the write fails there is only a warning and the path is returned all the
    // same.
    QString written(const QString& name, const QByteArray& bytes) {
        const QString path = base_.filePath(name);
        if (!WriteFileBytes(path, bytes))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // Qt Test calls this once before the first test, and a failure here keeps the others from
    // running. The work folder has to be made now, so that it is already part of each "before"
    // listing in read().
    void initTestCase() {
        QVERIFY(base_.isValid());
        work_ = base_.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work_));
    }
    void packages_data();
    void packages();
    void textExports_data();
    void textExports();
    void fieldCaps();
    void textCaps();
    void progressStops();
    void badInputs_data();
    void badInputs();
    void plainText_data();
    void plainText();
    void guessRoles_data();
    void guessRoles();
    void fixtureRoles_data();
    void fixtureRoles();
};

// The expected lines are in the format of dump() and in its order: source, types, decks, notes,
// answers, counters. A change to a format string there means changing each of these rows too.
void TestAnki::packages_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    // Covers notes with gaps: note 105 has only a word and its transcription, so its four fields
    // end in two empty ones, and note 107 has no card, so its deck and card are both 0. The
    // answers come in order of time, not of note.
    QTest::newRow("schema 11, collection.anki2")
        << "legacy-anki2.apkg"
        << QStringList{
               "source anki2",
               "type 1000 Basic (and reversed card): Front|Back",
               "type 2000 Vocabulary: Word|IPA|Meaning|Example",
               "type 3000 Cloze (cloze): Text|Back Extra",
               "deck 1 Default",
               "deck 1500 English",
               "deck 1501 English::Verbs",
               "note 101 type 1000 deck 1500 card 5001 guid guid101 tags \"animals pets\": "
               "<b>cat</b>|кошка&nbsp;[sound:cat.mp3]",
               "note 102 type 1000 deck 1501 card 5003 guid guid102 tags \"\": "
               "dog<br>hound|собака<img src=\"dog.jpg\">",
               "note 103 type 2000 deck 1501 card 5004 guid guid103 tags \"verbs\": "
               "run|/rʌn/|бежать|I <i>run</i> every day.",
               "note 104 type 2000 deck 1500 card 5005 guid guid104 tags \"\": "
               "sun|/sʌn/|солнце|The sun is hot.",
               "note 105 type 2000 deck 1500 card 5006 guid guid105 tags \"\": moon|/muːn/||",
               "note 106 type 3000 deck 1 card 5007 guid guid106 tags \"\": "
               "The {{c1::cat::animal}} sleeps|",
               "note 107 type 1000 deck 0 card 0 guid guid107 tags \"\": cardless|без карточек",
               "answer note 103 at 1699999000000 rating 2 0 ms",
               "answer note 101 at 1700000000000 rating 3 5000 ms",
               "answer note 102 at 1700000400000 rating 4 3600000 ms",
               "answer note 101 at 1700000600000 rating 1 12000 ms",
               "skipped 5 answers, dropped 2 fields, 0 notes",
           };
    // The source line proves the choice: the package also holds a dummy collection, and the rows
    // must come from the anki21 one. Note 302 was answered five seconds before note 301, so its
    // answer is listed first although its id is higher.
    QTest::newRow("schema 11, collection.anki21 beside the dummy")
        << "legacy-anki21.colpkg"
        << QStringList{
               "source anki21",
               "type 1 Basic: Front|Back",
               "deck 1 Default",
               "deck 20 Words",
               "note 301 type 1 deck 20 card 7001 guid guid301 tags \"\": tree|дерево",
               "note 302 type 1 deck 1 card 7002 guid guid302 tags \"home\": house|дом",
               "answer note 302 at 1720000000000 rating 3 2000 ms",
               "answer note 301 at 1720000005000 rating 4 1500 ms",
               "skipped 0 answers, dropped 0 fields, 0 notes",
           };
    // The same dump format is expected from the newer schema, so both layouts must end up as the
    // same plain rows. Deck levels are joined by "::" here as well.
    QTest::newRow("schema 18, collection.anki21b beside the dummy")
        << "modern-anki21b.apkg"
        << QStringList{
               "source anki21b",
               "type 1 Basic: Front|Back",
               "type 2 Cloze (cloze): Text|Back Extra",
               "type 3 Old cloze (cloze): Text",
               "deck 1 Default",
               "deck 1600 Languages::English",
               "deck 1601 Languages::English::Idioms",
               "note 201 type 1 deck 1600 card 6001 guid guid201 tags \"greeting\": hello|привет",
               "note 202 type 2 deck 1 card 6002 guid guid202 tags \"\": "
               "{{c1::Moscow}} is a city|",
               "note 203 type 3 deck 1601 card 6003 guid guid203 tags \"\": piece of {{c1::cake}}",
               "answer note 201 at 1710000000000 rating 3 3000 ms",
               "answer note 203 at 1710000002000 rating 1 2500 ms",
               "skipped 2 answers, dropped 0 fields, 0 notes",
           };
    // The type and a deck share the id 1797575992987, so ids are unique only within their own
    // kind. They also need more than 32 bits, so an id cut to an int anywhere on the way would
    // show here.
    QTest::newRow("made by anki-apkg-export")
        << "anki-apkg-export-3.apkg"
        << QStringList{
               "source anki2",
               "type 1797575992987 Lexaro fixture: Front|Back",
               "deck 1 Default",
               "deck 1797575992987 Lexaro fixture",
               "note 1797575992997 type 1797575992987 deck 1797575992987 card 1797575992997 "
               "guid 68c07a89e972d767e6d5fa392d360d99ef45f7a4 tags \"\": cat|кошка",
               "note 1797575993017 type 1797575992987 deck 1797575992987 card 1797575993017 "
               "guid 045765027b7ef42d087f7c8ea6ced7c859a12004 tags \"\": "
               "<b>dog</b>|собака<br>пёс",
               "note 1797575993024 type 1797575992987 deck 1797575992987 card 1797575993024 "
               "guid 4df57c55537d5b3a71b0b87f8bcc190ddee786b6 tags \"\": sun|солнце",
               "skipped 0 answers, dropped 0 fields, 0 notes",
           };
    // A text file has no ids of its own for types, decks and notes, so each kind is numbered from
    // 1 in order of appearance: "Vocab" is first met in the third note and becomes type 2. Cards
    // don't exist in text, hence card 0. The \\n stands for a real line break in a quoted field.
    QTest::newRow("text export with headers")
        << "text-export.txt"
        << QStringList{
               "source text",
               "type 1 Basic: Front|Back",
               "type 2 Vocab: Front|Back",
               "deck 1 English",
               "deck 2 English::Verbs",
               "note 1 type 1 deck 1 card 0 guid g1 tags \"animals\": <b>cat</b>|кошка",
               "note 2 type 1 deck 2 card 0 guid g2 tags \"verbs\": "
               "run|бежать; \"быстро\"\\nидти",
               "note 3 type 2 deck 1 card 0 guid g3 tags \"\": sun|солнце",
               "skipped 0 answers, dropped 0 fields, 0 notes",
           };
}

void TestAnki::packages() {
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    TCollection c;
    QString error;
    const bool ok = read(dataFile(file), c, &error);
    // The message is compared before the result, so a failed read prints the reader's own words
    // and not merely that ok was false.
    QCOMPARE(error, QString());
    QVERIFY(ok);
    compareLines(dump(c), expected);
}

void TestAnki::textExports_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    // What a file without headers gives: one type under the fallback name, with its fields named
    // by their position from 1. Without a deck header the notes get deck 0 and no deck line is
    // listed.
    const QString plain = QStringLiteral("type 1 Текст: 1|2");
    QTest::newRow("tab guessed, no headers")
        << QByteArray("cat\tкошка\ndog\tсобака\n")
        << QStringList{"source text", plain,
                       "note 1 type 1 deck 0 card 0 guid  tags \"\": cat|кошка",
                       "note 2 type 1 deck 0 card 0 guid  tags \"\": dog|собака",
                       "skipped 0 answers, dropped 0 fields, 0 notes"};
    // The byte order mark is a literal of its own because a hex escape takes as many hex digits as
    // follow: joined to "cat", it would swallow the "c" and the "a". The empty line and the one of
    // two blanks must give no notes, so two remain.
    QTest::newRow("semicolon guessed, BOM, CRLF, blank lines, no last break")
        << QByteArray("\xef\xbb\xbf"
                      "cat;кошка\r\n\r\n  \r\ndog;собака")
        << QStringList{"source text", plain,
                       "note 1 type 1 deck 0 card 0 guid  tags \"\": cat|кошка",
                       "note 2 type 1 deck 0 card 0 guid  tags \"\": dog|собака",
                       "skipped 0 answers, dropped 0 fields, 0 notes"};
    // Inside quotes a comma and a line break belong to the field, and a doubled quote stands for
    // one. So the first line yields a, b and say "hi", and the second record spans two lines of
    // the file.
    QTest::newRow("comma guessed, quoted separators, quotes and breaks")
        << QByteArray("\"a, b\",\"say \"\"hi\"\"\"\n\"two\nlines\",x\n")
        << QStringList{"source text", plain,
                       "note 1 type 1 deck 0 card 0 guid  tags \"\": a, b|say \"hi\"",
                       "note 2 type 1 deck 0 card 0 guid  tags \"\": two\\nlines|x",
                       "skipped 0 answers, dropped 0 fields, 0 notes"};
    QTest::newRow("tab beats the comma of a sentence")
        << QByteArray("run\tI run, you run\n")
        << QStringList{"source text", plain,
                       "note 1 type 1 deck 0 card 0 guid  tags \"\": run|I run, you run",
                       "skipped 0 answers, dropped 0 fields, 0 notes"};
    // With html:false the fields are plain text, yet the rows always carry HTML, so < and & become
    // entities and the break inside the quotes becomes <br>. The comma row above has no such
    // header and keeps its break as it is.
    QTest::newRow("pipe, plain text escaped as HTML")
        << QByteArray("#separator:pipe\n#html:false\na < b|\"x & y\nz\"\n")
        << QStringList{"source text", plain,
                       "note 1 type 1 deck 0 card 0 guid  tags \"\": a &lt; b|x &amp; y<br>z",
                       "skipped 0 answers, dropped 0 fields, 0 notes"};
    QTest::newRow("a separator named by its character")
        << QByteArray("#separator:/\ncat/кошка\n")
        << QStringList{"source text", plain,
                       "note 1 type 1 deck 0 card 0 guid  tags \"\": cat|кошка",
                       "skipped 0 answers, dropped 0 fields, 0 notes"};
    QTest::newRow("space") << QByteArray("#separator:space\ncat кошка\n")
                           << QStringList{"source text", plain,
                                          "note 1 type 1 deck 0 card 0 guid  tags \"\": cat|кошка",
                                          "skipped 0 answers, dropped 0 fields, 0 notes"};
    // Two names in the columns header fix the type's width at two, so the third cell, "extra", is
    // left out and counted as one dropped field. The type, deck and tags of the headers apply to
    // every note.
    QTest::newRow("note type, deck and tags for the whole file, named columns")
        << QByteArray("#separator:Semicolon\n#notetype:Words\n#deck:English\n#tags:imported\n"
                      "#columns:Word;Translation\ncat;кошка;extra\n")
        << QStringList{"source text", "type 1 Words: Word|Translation", "deck 1 English",
                       "note 1 type 1 deck 1 card 0 guid  tags \"imported\": cat|кошка",
                       "skipped 0 answers, dropped 1 fields, 0 notes"};
    // Column numbers count from 1, and the tags and type columns are not fields. Type A is as wide
    // as its widest note, three fields, so the later note "x" is padded with two empty ones; B
    // stays at one. Padding isn't counted as dropping.
    QTest::newRow("types of their own widths, padded")
        << QByteArray("#separator:tab\n#notetype column:2\n#tags column:1\n"
                      "t1 t2\tA\tone\ttwo\tthree\n\tB\tsolo\n\tA\tx\n")
        << QStringList{"source text",
                       "type 1 A: 1|2|3",
                       "type 2 B: 1",
                       "note 1 type 1 deck 0 card 0 guid  tags \"t1 t2\": one|two|three",
                       "note 2 type 2 deck 0 card 0 guid  tags \"\": solo",
                       "note 3 type 1 deck 0 card 0 guid  tags \"\": x||",
                       "skipped 0 answers, dropped 0 fields, 0 notes"};
    // The type cell before the tab is empty, so the note takes the type of the notetype header and
    // no type with an empty name is made.
    QTest::newRow("an empty note type column falls back")
        << QByteArray("#notetype column:1\n#notetype:Default type\n\tcat\n")
        << QStringList{"source text", "type 1 Default type: 1",
                       "note 1 type 1 deck 0 card 0 guid  tags \"\": cat",
                       "skipped 0 answers, dropped 0 fields, 0 notes"};
}

void TestAnki::textExports() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    TCollection c;
    QString error;
    // The rows share one file name, and each writes its bytes there before read() takes its first
    // listing.
    const bool ok = read(written(QStringLiteral("export.txt"), text), c, &error);
    QCOMPARE(error, QString());
    QVERIFY(ok);
    compareLines(dump(c), expected);
}

void TestAnki::fieldCaps() {
    // 100,000 fields for a type of two, the first longer than a field may be; a type
    // of more fields than a note may have.
    QByteArray flds = QByteArray(kMaxFieldChars + 5000, 'a');
    // Together with the long first field this makes 100,000 fields, the others holding "1" to
    // "99999", so a field's text tells its position.
    for (int i = 1; i < 100000; ++i)
        flds += "\x1f" + QByteArray::number(i);
    const QString path = base_.filePath(QStringLiteral("collection.anki2"));
    QVERIFY(makeBareCollection(path, 2, flds));
    TCollection c;
    QString error;
    QVERIFY2(read(path, c, &error), qPrintable(error));
    QCOMPARE(c.Source, TSource::Anki2);
    QCOMPARE(c.Notes.size(), 1);
    QCOMPARE(c.Notes[0].Fields.size(), 2);
    QCOMPARE(c.Notes[0].Fields[0], QString(kMaxFieldChars, u'a'));
    QCOMPARE(c.Notes[0].Fields[1], QStringLiteral("1"));
    // Only whole fields beyond the type's two are counted, 99,998 of them. The 5,000 characters
    // cut from the first field don't add to the number.
    QCOMPARE(c.DroppedFields, qint64(100000 - 2));
    QCOMPARE(c.Notes[0].CardId, qint64(10));

    // The old file has to go first: SQLite would open it again, and CREATE TABLE fails on tables
    // that exist.
    QFile::remove(path);
    QVERIFY(makeBareCollection(path, kMaxFieldsPerNote + 6, "x"));
    // The same collection object is used again, so these checks also prove that a read starts
    // afresh: the count of 99,998 from the first read must be back at 0. The note has one field,
    // "x", and is padded to the capped width of its type. The six fields cut from the type itself
    // aren't counted as dropped.
    QVERIFY2(read(path, c, &error), qPrintable(error));
    QCOMPARE(c.Types[0].Fields.size(), kMaxFieldsPerNote);
    QCOMPARE(c.Types[0].Fields.last(), QStringLiteral("F%1").arg(kMaxFieldsPerNote - 1));
    QCOMPARE(c.Notes[0].Fields.size(), kMaxFieldsPerNote);
    QCOMPARE(c.DroppedFields, qint64(0));
    QFile::remove(path);
}

void TestAnki::textCaps() {
    // A line of 100 columns and an unquoted field longer than a field may be.
    QByteArray line = QByteArray(kMaxFieldChars + 10, 'b');
    // Columns 1 to 99 hold their own zero-based number, so the last field kept must read
    // kMaxFieldsPerNote - 1. The test needs that cap to stay below 100, or nothing would be
    // dropped.
    for (int i = 1; i < 100; ++i)
        line += "\t" + QByteArray::number(i);
    TCollection c;
    QString error;
    // An unquoted field that is too long is cut and the file is still read; a quoted one past the
    // cap is refused, as a row of badInputs_data shows. The second line has one cell and is padded
    // to the width set by the first.
    QVERIFY2(read(written(QStringLiteral("wide.txt"), line + "\nshort\n"), c, &error),
             qPrintable(error));
    QCOMPARE(c.Types[0].Fields.size(), kMaxFieldsPerNote);
    QCOMPARE(c.Notes.size(), 2);
    QCOMPARE(c.Notes[0].Fields[0], QString(kMaxFieldChars, u'b'));
    QCOMPARE(c.Notes[0].Fields.last(), QString::number(kMaxFieldsPerNote - 1));
    QCOMPARE(c.Notes[1].Fields.size(), kMaxFieldsPerNote);
    QCOMPARE(c.DroppedFields, qint64(100 - kMaxFieldsPerNote));
}

void TestAnki::progressStops() {
    for (const QString& file :
         {QStringLiteral("legacy-anki2.apkg"), QStringLiteral("modern-anki21b.apkg")}) {
        // Seen through to the end: done never past total once rows are counted.
        TCollection c;
        QString error;
        qint64 lastDone = 0, lastTotal = 0;
        QVERIFY(read(dataFile(file), c, &error, [&](qint64 done, qint64 total) {
            // Calls without a positive total are passed over, as there is nothing yet to compare
            // done with.
            if (total > 0) {
                // The lambda inside is needed since QVERIFY returns nothing, while the callback
                // has to return bool.
                [&] { QVERIFY(done <= total); }();
                lastDone = done;
                lastTotal = total;
            }
            return true;
        }));
        // Guards the next line: if no call had brought a total, both values would still be 0 and
        // would compare equal.
        QVERIFY(lastTotal > 0);
        QCOMPARE(lastDone, lastTotal);

        // Stopped at the first call: false, no message, nothing kept.
        error = QStringLiteral("stale");
        QVERIFY(!read(dataFile(file), c, &error, [](qint64, qint64) { return false; }));
        QCOMPARE(error, QString());
        QVERIFY(c.Notes.isEmpty() && c.Types.isEmpty());
    }
}

void TestAnki::badInputs_data() {
    QTest::addColumn<QString>("file"); // a fixture, or "@name" for `bytes` written here
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // The name of the member is part of the expected text, so the message has to quote it just as
    // the package spells it.
    const QString unsafe = QStringLiteral("опасным именем «%1»");
    QTest::newRow("member in the parent folder")
        << "bad-parent.apkg" << QByteArray() << unsafe.arg("../x");
    QTest::newRow("absolute member")
        << "bad-absolute.apkg" << QByteArray() << unsafe.arg("/tmp/lexaro-absolute");
    QTest::newRow("backslashes") << "bad-backslash.apkg" << QByteArray()
                                 << unsafe.arg("media\\..\\x");
    QTest::newRow("drive letter") << "bad-drive.apkg" << QByteArray() << unsafe.arg("C:x");
    QTest::newRow("truncated zip")
        << "bad-truncated.apkg" << QByteArray() << "повреждён или обрезан";
    // Four rows share this text: whether the size is declared, hidden by false headers or comes
    // out of zstd, the user is told the same.
    const QString bomb = QStringLiteral("распаковывается в слишком большой объём");
    QTest::newRow("zip bomb") << "bad-bomb.apkg" << QByteArray() << bomb;
    QTest::newRow("zip bomb with lying headers") << "bad-bomb-lying.apkg" << QByteArray() << bomb;
    QTest::newRow("declared 3 GB") << "bad-huge.apkg" << QByteArray() << bomb;
    QTest::newRow("zstd bomb") << "bad-zstd-bomb.apkg" << QByteArray() << bomb;
    QTest::newRow("SQLite, not a collection")
        << "bad-not-collection.apkg" << QByteArray() << "не коллекция Anki";
    QTest::newRow("no cards table") << "bad-no-cards.apkg" << QByteArray() << "нет таблицы cards";
    QTest::newRow("no fields table")
        << "bad-no-fields.apkg" << QByteArray() << "нет таблицы fields";
    // The number is that of the line where the quote was opened, not where the file ended, as that
    // is the place to mend.
    QTest::newRow("unbalanced quote")
        << "bad-unbalanced.txt" << QByteArray() << "не закрыта кавычка, открытая в строке 3";
    QTest::newRow("quoted field past the cap")
        << "@long.txt"
        << "a\tb\n\"" + QByteArray(kMaxFieldChars + 1, 'q') + "\"\n"
        << "не закрыта кавычка, открытая в строке 2";
    QTest::newRow("missing") << "@" << QByteArray() << "не найден";
    QTest::newRow("empty") << "@empty.apkg" << QByteArray() << "пуст";
    // A whole zip without members: the four-byte signature of the end record and 18 zero bytes, 22
    // in all. It passes as a zip, so the refusal has to come from the missing collection.
    QTest::newRow("zip without a collection")
        << "@nocollection.apkg" << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')
        << "нет коллекции Anki";
    QTest::newRow("damaged zstd") << "@zstd.apkg" << QByteArray()
                                  << "не распаковывается"; // made in the test
    // The length is given because the literal holds a zero byte, at which a plain C string would
    // end.
    QTest::newRow("binary") << "@random.bin" << QByteArray("\x01\x02\x00\x03garbage", 10)
                            << "не пакет Anki";
    // In UTF-8 the byte 0xEA opens a sequence of three and must be followed by a continuation
    // byte; 0xEE isn't one, so the text is invalid from there on.
    QTest::newRow("not UTF-8") << "@cp1251.txt" << QByteArray("cat\t\xea\xee\xf8\xea\xe0\n")
                               << "не текст в кодировке UTF-8";
    QTest::newRow("no records") << "@headers.txt" << QByteArray("#separator:tab\n\n")
                                << "нет записей";
    // The file only begins like a database: a 16-byte header text and zeros. Its journal is made
    // in badInputs, and the message asks to close the program that holds it, so the journal must
    // be noticed before the contents are found wanting.
    QTest::newRow("bare collection with a journal")
        << "@open.anki2" << QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0')
        << "Закройте Anki";
}

void TestAnki::badInputs() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString path;
    if (!file.startsWith(u'@'))
        path = dataFile(file);
    else if (file == QLatin1String("@"))
        path = base_.filePath(QStringLiteral("missing.apkg"));
    else if (file == QLatin1String("@zstd.apkg")) {
        // The modern package with bytes of its stored zstd collection spoilt: zstd or
        // the zip's CRC refuses them.
        QByteArray zip = FileBytes(dataFile(QStringLiteral("modern-anki21b.apkg")));
        // The first place of the name is in the member's local header. The name is 18 characters
        // long, so 100 bytes on is past it and within the stored data. The fixture must keep that
        // member stored and longer than the 200 bytes changed here.
        const qsizetype at = zip.indexOf("collection.anki21b") + 100;
        // XOR with a value other than zero changes every byte it touches, so the data surely
        // differs from what the checksum was made for.
        for (qsizetype i = at; i < at + 200; ++i)
            zip[i] = char(zip[i] ^ 0x5a);
        path = written(QStringLiteral("zstd.apkg"), zip);
        // Either of two checks may refuse the file, so the text looked for is this word, and it
        // takes the place of the one in the row.
        message = QStringLiteral("повреждён");
    } else {
        // Drops the "@" and keeps the extension. The journal for the open collection carries the
        // full name plus "-wal", as SQLite names it, and must be there before the read.
        path = written(file.mid(1), bytes);
        if (file == QLatin1String("@open.anki2"))
            written(file.mid(1) + QStringLiteral("-wal"), "x");
    }
    TCollection c;
    // A note is put in beforehand, so that finding the collection empty after the refusal proves
    // it was cleared and not just left alone.
    c.Notes << TNote{};
    QString error;
    QVERIFY(!read(path, c, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // Every refusal must name the file, in the form the platform shows paths.
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY(c.Notes.isEmpty() && c.Types.isEmpty() && c.Answers.isEmpty());
}

// The rows pin down how markup turns into one line of text: block ends and breaks become "; ",
// blanks shrink to one, and the ends are trimmed. Several rows exist for the places where two of
// these rules meet.
void TestAnki::plainText_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("tags") << "<b>cat</b> and <span style=\"x\">dog</span>"
                          << "cat and dog";
    QTest::newRow("sound and nbsp") << "кошка&nbsp;[sound:cat.mp3]"
                                    << "кошка";
    QTest::newRow("image") << "собака<img src=\"dog.jpg\">"
                           << "собака";
    QTest::newRow("br") << "dog<br>hound"
                        << "dog; hound";
    // Three breaks in a row give one "; ", in any case and with or without the slash.
    QTest::newRow("breaks not doubled") << "a<br><br/><BR />b"
                                        << "a; b";
    QTest::newRow("divs") << "one<div>two</div><div>three</div>"
                          << "one; two; three";
    // The line break between the paragraphs is only a blank, so it neither adds a second separator
    // nor leaves a space before it.
    QTest::newRow("paragraphs") << "<p>x</p>\n<p>y</p>"
                                << "x; y";
    QTest::newRow("list") << "<ul><li>a</li><li>b</li></ul>"
                          << "a; b";
    // The text before the break already ends in a semicolon, so only the space is added.
    QTest::newRow("break after a semicolon") << "a;<br>b"
                                             << "a; b";
    QTest::newRow("breaks at the ends") << "<br>middle<div></div>"
                                        << "middle";
    QTest::newRow("cloze with hint") << "The {{c1::cat::animal}} sleeps"
                                     << "The cat sleeps";
    QTest::newRow("clozes") << "{{c1::Moscow}} is {{c12::big}}"
                            << "Moscow is big";
    // The inner cloze loses its hint "x" and leaves "b", and the outer one then gives "a b c".
    // Ending the outer cloze at the first "}}" would break this.
    QTest::newRow("nested clozes") << "{{c1::a {{c2::b::x}} c}}"
                                   << "a b c";
    QTest::newRow("unclosed cloze") << "{{c1::open"
                                    << "{{c1::open";
    // Entities have to be decoded after the tags are taken out: done the other way round,
    // &lt;b&gt; would become a tag and vanish from the result.
    QTest::newRow("entities")
        << "&lt;b&gt; &amp; &quot;q&quot; &#39;s&#39; &#x41;&#66; &laquo;ё&raquo;"
        << "<b> & \"q\" 's' AB «ё»";
    QTest::newRow("unknown entity") << "a &bogus; & b"
                                    << "a &bogus; & b";
    // The contents go together with the tags, including the "<b>" inside the script, which must
    // not be seen as markup of the text.
    QTest::newRow("script and style") << "x<script>alert('<b>')</script>y<style>p{}</style>z"
                                      << "xyz";
    QTest::newRow("comment") << "<!-- <b>note</b> -->text"
                             << "text";
    QTest::newRow("blanks") << "  many \t  spaces\n\u00a0"
                            << "many spaces";
    QTest::newRow("soft hyphen") << "soft&shy;ware"
                                 << "software";
    // A "<" followed by a blank opens no tag, so nothing up to the later ">" is lost.
    QTest::newRow("comparison signs") << "1 < 2 and 3 > 2"
                                      << "1 < 2 and 3 > 2";
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape. The 0x1f itself counts as a blank.
    QTest::newRow("control characters") << "a\x1f"
                                           "b"
                                        << "a b";
}

void TestAnki::plainText() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(PlainText(html), text);
}

// Each inner list of samples is one note, with its fields in the order of the names. Rows without
// samples test the names alone, and rows with meaningless names test the content alone.
void TestAnki::guessRoles_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QStringList>>("samples");
    QTest::addColumn<QString>("roles");

    QTest::newRow("one field") << QStringList{"Text"} << QList<QStringList>{} << "word";
    QTest::newRow("English names")
        << QStringList{"FRONT", "Back"} << QList<QStringList>{} << "word,translation";
    QTest::newRow("Russian names") << QStringList{"Слово", "Транскрипция", "Перевод", "Пример"}
                                   << QList<QStringList>{} << "word,transcription,translation,note";
    QTest::newRow("a word of the name")
        << QStringList{"English word (EN)", "Russian meaning", "IPA"} << QList<QStringList>{}
        << "word,translation,transcription";
    // The names say nothing here. Slashes or square brackets around the text mark the
    // transcription, Latin letters the word and Cyrillic ones the translation.
    QTest::newRow("content only") << QStringList{"1", "2", "3"}
                                  << QList<QStringList>{{"cat", "/kæt/", "кошка"},
                                                        {"dog", "[dɒɡ]", "собака"}}
                                  << "word,transcription,translation";
    // After the word and the translation are found, two fields are left; the longer sentence
    // becomes the note and "x" gets no role.
    QTest::newRow("the longest text left is the note")
        << QStringList{"A", "B", "C", "D"}
        << QList<QStringList>{{"run", "бежать", "I run every day to stay healthy", "x"}}
        << "word,translation,note,none";
    // A role is given once. The first "Word" takes it, and the second is judged by its content,
    // "кошка", which makes it the translation.
    QTest::newRow("a role named twice")
        << QStringList{"Word", "Word"} << QList<QStringList>{{"cat", "кошка"}}
        << "word,translation";
    QTest::newRow("a word in another script")
        << QStringList{"Hanzi", "Перевод"} << QList<QStringList>{{"猫", "кошка"}}
        << "word,translation";
    // The first note has its languages swapped, but in two of three the first field is Latin and
    // the second Cyrillic, and that majority wins.
    QTest::newRow("most samples decide")
        << QStringList{"X", "Y"}
        << QList<QStringList>{{"кот", "cat"}, {"dog", "собака"}, {"sun", "солнце"}}
        << "word,translation";
    // Unlike the single field of the first row, which is the word even with no samples, two
    // unknown fields stay without roles.
    QTest::newRow("nothing to go by")
        << QStringList{"A", "B"} << QList<QStringList>{} << "none,none";
}

void TestAnki::guessRoles() {
    QFETCH(QStringList, names);
    QFETCH(QList<QStringList>, samples);
    QFETCH(QString, roles);
    QCOMPARE(roleNames(GuessRoles(names, samples)), roles);
}

// The type ids are those listed in packages_data for the same files. They are wrapped in qint64
// because Qt Test requires the value's type to match the column's exactly, and a bare 1000 is an
// int.
void TestAnki::fixtureRoles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("roles");

    QTest::newRow("Basic (and reversed card)")
        << "legacy-anki2.apkg" << qint64(1000) << "word,translation";
    QTest::newRow("Vocabulary") << "legacy-anki2.apkg" << qint64(2000)
                                << "word,transcription,translation,note";
    QTest::newRow("Cloze") << "legacy-anki2.apkg" << qint64(3000) << "word,note";
    QTest::newRow("schema 18 Basic") << "modern-anki21b.apkg" << qint64(1) << "word,translation";
    QTest::newRow("anki-apkg-export")
        << "anki-apkg-export-3.apkg" << qint64(1797575992987) << "word,translation";
    QTest::newRow("text export") << "text-export.txt" << qint64(1) << "word,translation";
}

void TestAnki::fixtureRoles() {
    QFETCH(QString, file);
    QFETCH(qint64, type);
    QFETCH(QString, roles);
    TCollection c;
    QString error;
    QVERIFY2(read(dataFile(file), c, &error), qPrintable(error));
    QStringList names;
    for (const TNoteType& t : c.Types)
        if (t.Id == type)
            names = t.Fields;
    QList<QStringList> samples;
    for (const TNote& n : c.Notes)
        if (n.TypeId == type) {
            // Roles are guessed from text without markup, so each field goes through PlainText
            // first; tags or sound marks would otherwise count as content. The order is kept, so
            // sample i belongs to name i.
            QStringList plain;
            for (const QString& f : n.Fields)
                plain << PlainText(f);
            samples << plain;
        }
    // A type id that isn't in the file leaves both lists empty; this check reports that directly
    // instead of letting the guess run on nothing.
    QVERIFY(!names.isEmpty() && !samples.isEmpty());
    QCOMPARE(roleNames(GuessRoles(names, samples)), roles);
}

// Makes a main() with QCoreApplication, so the test runs without a display. The .moc include after
// it is needed because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestAnki)
#include "tst_anki.moc"
