// The e-readers' look-up files: real SQLite files made in a temporary folder in each
// reader's table shape, read back as the words the learner adds.
#include "Files.h"
#include "ReaderFixtures.h"
#include "uReaderFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sqlite3.h>

namespace {

QDateTime utcMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Reads the file, failing the test with the reader's message when it does not read.
TReaderLookups readOk(const QString& path) {
    TReaderLookups r;
    QString error;
    // A failed read is only printed here. The caller still gets the result object, and it is the
    // caller's own checks that then fail the test.
    if (!ReadReaderLookups(path, r, &error))
        qWarning("%s", qPrintable(error));
    return r;
}

// Every row is accounted for: taken, skipped or past the limit.
int accounted(const TReaderLookups& r) {
    // The skipped count already holds the look-ups in another language, those without a word and
    // the merged ones, so adding them again would count them twice. In the Kindle test 4 words + 4
    // skipped + 0 not read = 8 rows.
    return int(r.words.size()) + r.skipped + r.notRead;
}

// The three texts are filled in by one call, so none of them can take another's placeholder. The
// time is filled in after them, so a text given here must not itself contain a percent sign
// followed by a digit. SqlText supplies the quotes around the texts.
QString kindleLookup(int id, const QString& wordKey, const QString& book, const QString& usage,
                     qint64 ms) {
    return QStringLiteral("INSERT INTO LOOKUPS VALUES ('%1', %2, %3, '', '', %4, %5);")
        .arg(id)
        .arg(SqlText(wordKey), SqlText(book), SqlText(usage))
        .arg(ms);
}

// The id is what a look-up's wordKey refers to. An empty stem is allowed and has a meaning of its
// own, shown by "houses" below.
QString kindleWord(const QString& id, const QString& word, const QString& stem,
                   const QString& lang) {
    return QStringLiteral("INSERT INTO WORDS VALUES (%1, %2, %3, %4, 0, 0, '');")
        .arg(SqlText(id), SqlText(word), SqlText(stem), SqlText(lang));
}

} // namespace

// Each test writes a small database with SqliteExec or a fixture maker and reads it back through
// ReadReaderLookups, mostly by way of readOk. All tests share one temporary folder, which goes
// when the object does, so file names can meet between tests and between data rows.
class TestReaders : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Gives a path with no file at it. Several tests and rows use the same name, and an old file
    // would make CREATE TABLE fail or add its rows to the new ones. Removing a file that is not
    // there does no harm.
    QString fresh(const QString& name) {
        const QString path = dir_.filePath(name);
        QFile::remove(path);
        return path;
    }

private slots:
    void kindle();
    void koreader();
    void kobo();
    void languageFilter_data();
    void languageFilter();
    void caps();
    void lookupLimit();
    void progress();
    void badFiles_data();
    void badFiles();
    void fileUnchanged_data();
    void fileUnchanged();
    void lockedByAnother();
    void writerLeftovers_data();
    void writerLeftovers();
    void noteOf_data();
    void noteOf();
};

void TestReaders::kindle() {
    // Named as Kobo's file: the tables tell the kind, not the name.
    const QString path = fresh("KoboReader.sqlite");
    QString sql = kKindleSchema;
    sql += "INSERT INTO BOOK_INFO VALUES ('b1', '', '', 'en', 'Moby-Dick', 'Herman Melville');"
           "INSERT INTO BOOK_INFO VALUES ('b2', '', '', 'en', 'Emma', 'Jane Austen');";
    sql += kindleWord("en:running", "running", "run", "en");
    sql += kindleWord("en:ran", "ran", "run", "en");
    // With no stem, the word is taken in the form that was looked up.
    sql += kindleWord("en:houses", "houses", "", "en");
    sql += kindleWord("de:Haus", "Haus", "Haus", "de");
    sql += kindleWord("en-GB:colour", "colour", "colour", "en-GB");
    sql += kindleWord("en:1984", "1984", "1984", "en");
    // The stem holds a soft hyphen and a control character, and both have to go to give "control".
    // The form looked up ends in an extra "s", so the result also shows that the stem was used.
    sql += kindleWord("en:control", "con\u00ADtrol\u0007s",
                      QString::fromUtf8("con\u00ADtrol\u0007"), "en");
    // Inserted out of time order: the reader's order is the look-ups' times.
    sql += kindleLookup(1, "en:running", "b1", "He was running\nlate again.", 2000000);
    sql += kindleLookup(2, "en:houses", "b2", "Two houses stood there.", 3000000);
    sql += kindleLookup(3, "de:Haus", "b2", "Das Haus.", 4000000);
    sql += kindleLookup(4, "en:ran", "b2", "She ran.", 5000000);
    sql += kindleLookup(5, "en-GB:colour", "b1", "The colour of the sea.", 1000000);
    // No WORDS row has this key, so the look-up is counted as having no word.
    sql += kindleLookup(6, "en:gone", "b1", "A word whose row is gone.", 6000000);
    sql += kindleLookup(7, "en:1984", "b1", "In 1984.", 7000000);
    // The book is unknown too, but that costs only the title: the word and its sentence are still
    // taken.
    sql += kindleLookup(8, "en:control", "nobook", "Out of control.", 8000000);
    QString error;
    QVERIFY2(SqliteExec(path, sql, &error), qPrintable(error));

    const TReaderLookups r = readOk(path);
    QCOMPARE(r.kind, TReaderKind::Kindle);
    QStringList words;
    for (const TLookedUpWord& w : r.words)
        words << w.word;
    // The order is that of the times: 1000000, 2000000, 3000000 and 8000000. The look-up of "ran"
    // at 5000000 adds no word, as "run" is already taken.
    QCOMPARE(words, (QStringList{"colour", "run", "houses", "control"}));
    QCOMPARE(r.words[0].context, QString("The colour of the sea."));
    QCOMPARE(r.words[0].book, QString("Moby-Dick"));
    QCOMPARE(r.words[0].when, utcMs(1000000));
    // Comparing two QDateTimes compares the instants only, so the time specification needs a check
    // of its own.
    QCOMPARE(r.words[0].when.timeSpec(), Qt::UTC);
    // "ran" shares the stem: the first look-up's sentence and book stay.
    QCOMPARE(r.words[1].context, QString("He was running late again."));
    // The look-up of "ran" was in "Emma", so a later look-up overwriting the first would show
    // here.
    QCOMPARE(r.words[1].book, QString("Moby-Dick"));
    QCOMPARE(r.words[1].when, utcMs(2000000));
    QCOMPARE(r.words[2].book, QString("Emma"));
    QCOMPARE(r.words[3].book, QString());

    QCOMPARE(r.otherLanguage, 1);
    QCOMPARE(r.noWord, 2); // the missing WORDS row, "1984"
    QCOMPARE(r.merged, 1);
    // One in another language, two without a word and one merged make 4.
    QCOMPARE(r.skipped, 4);
    QCOMPARE(r.notRead, 0);
    QCOMPARE(accounted(r), 8);
    QVERIFY2(r.skippedWhy.contains("на другом языке — 1"), qPrintable(r.skippedWhy));
    QVERIFY2(r.skippedWhy.contains("повторные поиски уже взятого слова — 1"),
             qPrintable(r.skippedWhy));
}

void TestReaders::koreader() {
    const QString path = fresh("vocabulary_builder.sqlite3");
    QString sql = kKOReaderSchema;
    // KOReader keeps the text before and after a word in separate columns, and the sentence is put
    // together from them. The rows cover spaces at both ends, missing contexts, a missing title,
    // and a word saved with its quotation marks and comma.
    sql += "INSERT INTO title (id, name) VALUES (1, 'Dracula'), (2, 'Ulysses');"
           "INSERT INTO vocabulary (word, title_id, create_time, prev_context, next_context) "
           "VALUES ('uncanny', 1, 1700000200, 'It was an ', ' feeling, as of '),"
           "('dwell', 2, 1700000100, '  Where we ', ' now  '),"
           "('alone', NULL, 1700000300, NULL, NULL),"
           "('“Hello,”', 1, 0, 'He said ', ' and left.')";
    QString error;
    QVERIFY2(SqliteExec(path, sql, &error), qPrintable(error));

    const TReaderLookups r = readOk(path);
    QCOMPARE(r.kind, TReaderKind::KOReader);
    QCOMPARE(r.words.size(), 4);
    // No time sorts first; its time stays unknown.
    QCOMPARE(r.words[0].word, QString("Hello"));
    // The word loses its punctuation, but the sentence is built with the form as it was saved.
    QCOMPARE(r.words[0].context, QString("He said “Hello,” and left."));
    QVERIFY(!r.words[0].when.isValid());
    QCOMPARE(r.words[1].word, QString("dwell"));
    QCOMPARE(r.words[1].context, QString("Where we dwell now"));
    QCOMPARE(r.words[1].book, QString("Ulysses"));
    // KOReader's times are in seconds: 1700000100 becomes 1700000100000 milliseconds.
    QCOMPARE(r.words[1].when, utcMs(1700000100000));
    QCOMPARE(r.words[2].word, QString("uncanny"));
    QCOMPARE(r.words[2].context, QString("It was an uncanny feeling, as of"));
    QCOMPARE(r.words[2].book, QString("Dracula"));
    QCOMPARE(r.words[3].word, QString("alone"));
    QCOMPARE(r.words[3].context, QString()); // the word alone is no sentence
    QCOMPARE(r.words[3].book, QString());
    QCOMPARE(r.skipped, 0);
    QVERIFY(r.skippedWhy.isEmpty());
}

void TestReaders::kobo() {
    QString sql = kKoboSchema;
    // The five rows differ in how the book is named (a path, or a bare id), in the language suffix
    // and in the shape of the date: with a Z, with a T and milliseconds but no zone, with a space,
    // and one that is no date at all.
    sql += "INSERT INTO content (ContentID, ContentType, Title) VALUES "
           "('0a1b2c3d-1111-2222-3333-444455556666', '6', 'War and Peace'),"
           "('file:///mnt/onboard/Books/Titled.epub', '6', 'A Title From Content');"
           "INSERT INTO WordList VALUES "
           "('whale', 'file:///mnt/onboard/Books/Moby Dick.kepub.epub', '', "
           "'2023-05-01T12:34:56Z'),"
           "('bonjour', 'file:///mnt/onboard/Books/Moby Dick.kepub.epub', '-fr', "
           "'2023-05-01T12:40:00Z'),"
           "('prince', '0a1b2c3d-1111-2222-3333-444455556666', '-en', "
           "'2023-05-02T08:00:00.000'),"
           "('titled', 'file:///mnt/onboard/Books/Titled.epub', '', '2023-05-03 09:00:00'),"
           "('store', 'ffffffff-0000-0000-0000-000000000000', '', 'not a date')";
    const QString path = fresh("KoboReader.sqlite");
    QString error;
    QVERIFY2(SqliteExec(path, sql, &error), qPrintable(error));
    TReaderLookups r = readOk(path);
    QCOMPARE(r.kind, TReaderKind::Kobo);
    // Five rows less the French one.
    QCOMPARE(r.words.size(), 4);
    QCOMPARE(r.words[0].word, QString("whale"));
    // The path has no row in the content table, so the title comes from the file name, with both
    // of its extensions removed.
    QCOMPARE(r.words[0].book, QString("Moby Dick"));
    // This word list has no column for a sentence, so the context stays empty.
    QCOMPARE(r.words[0].context, QString());
    QCOMPARE(r.words[0].when, QDateTime(QDate(2023, 5, 1), QTime(12, 34, 56), QTimeZone::utc()));
    QCOMPARE(r.words[1].book, QString("War and Peace"));
    // Without an offset the time is UTC, as the reader keeps it.
    QCOMPARE(r.words[1].when, QDateTime(QDate(2023, 5, 2), QTime(8, 0), QTimeZone::utc()));
    // The path alone would give "Titled". A title found in the content table goes first.
    QCOMPARE(r.words[2].book, QString("A Title From Content"));
    QCOMPARE(r.words[2].when, QDateTime(QDate(2023, 5, 3), QTime(9, 0), QTimeZone::utc()));
    // A store book not in content: its bare id names nothing.
    QCOMPARE(r.words[3].word, QString("store"));
    QCOMPARE(r.words[3].book, QString());
    // An unreadable date leaves the time unknown but keeps the word. Here the undated word comes
    // last, while in the KOReader test it comes first.
    QVERIFY(!r.words[3].when.isValid());
    QCOMPARE(r.otherLanguage, 1);

    // Without a content table the books come from the paths alone.
    const QString bare = fresh("bare.sqlite");
    // The statement starts with a semicolon because the script before it ends without one.
    QVERIFY2(SqliteExec(bare, sql + "; DROP TABLE content", &error), qPrintable(error));
    r = readOk(bare);
    QCOMPARE(r.words.size(), 4);
    QCOMPARE(r.words[0].book, QString("Moby Dick"));
    // A bare id is not a path, so without the table nothing gives this book a name.
    QCOMPARE(r.words[1].book, QString());
    // The same word had "A Title From Content" above and now falls back to its file name.
    QCOMPARE(r.words[2].book, QString("Titled"));
}

void TestReaders::languageFilter_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("kept");
    QTest::newRow("kindle en") << "kindle"
                               << "en" << true;
    QTest::newRow("kindle en-US") << "kindle"
                                  << "en-US" << true;
    // Neither the case of the code nor an underscore before the region matters.
    QTest::newRow("kindle EN_gb") << "kindle"
                                  << "EN_gb" << true;
    QTest::newRow("kindle de") << "kindle"
                               << "de" << false;
    // The code has to be "en" itself, not merely begin with those letters.
    QTest::newRow("kindle eng") << "kindle"
                                << "eng" << false;
    // On a Kindle an empty language counts as another language. On a Kobo, in the next row, having
    // no suffix counts as English.
    QTest::newRow("kindle empty") << "kindle"
                                  << "" << false;
    QTest::newRow("kobo no suffix") << "kobo"
                                    << "" << true;
    QTest::newRow("kobo -en") << "kobo"
                              << "-en" << true;
    // Of two codes in a Kobo suffix the first decides. That is why "-en-ru" is kept and "-fr-en"
    // below is not.
    QTest::newRow("kobo -en-ru") << "kobo"
                                 << "-en-ru" << true;
    QTest::newRow("kobo -fr") << "kobo"
                              << "-fr" << false;
    QTest::newRow("kobo -fr-en") << "kobo"
                                 << "-fr-en" << false;
}

void TestReaders::languageFilter() {
    QFETCH(QString, kind);
    QFETCH(QString, lang);
    QFETCH(bool, kept);
    const QString path = fresh("lang.sqlite");
    // Both branches make a file with a single look-up, so it is either the one word taken or the
    // one counted as another language.
    const QString sql =
        kind == "kindle"
            ? kKindleSchema + kindleWord("w", "word", "", lang) + kindleLookup(1, "w", "", "", 1)
            : kKoboSchema + QStringLiteral("INSERT INTO WordList VALUES ('word', 'b', %1, '');")
                                .arg(SqlText(lang));
    QString error;
    QVERIFY2(SqliteExec(path, sql, &error), qPrintable(error));
    const TReaderLookups r = readOk(path);
    QCOMPARE(r.words.size(), kept ? 1 : 0);
    // A refused word has to be counted under the language, not under some other reason.
    QCOMPARE(r.otherLanguage, kept ? 0 : 1);
}

void TestReaders::caps() {
    const QString path = fresh("caps.sqlite3");
    const QString letters100(100, 'a');
    QString sql = kKOReaderSchema;
    sql += QStringLiteral("INSERT INTO title (id, name) VALUES (1, %1);")
               .arg(SqlText(QString(5000, 'T')));
    // Three rows: a word of exactly 100 letters with a sentence and a title far over the limit, a
    // word of 101 letters, and one with no letter in it.
    sql += QStringLiteral("INSERT INTO vocabulary (word, title_id, create_time, prev_context) "
                          "VALUES (%1, 1, 1, %2), (%3, 1, 2, 'x '), ('--', 1, 3, 'x ');")
               .arg(SqlText(letters100), SqlText(QString(10000, 'c') + ' '),
                    SqlText(letters100 + 'b'));
    QString error;
    QVERIFY2(SqliteExec(path, sql, &error), qPrintable(error));
    const TReaderLookups r = readOk(path);
    QCOMPARE(r.words.size(), 1);
    // A word of 100 letters is still taken whole. One letter more and it is dropped, not cut
    // short.
    QCOMPARE(r.words[0].word, letters100);
    // Long sentences and titles are treated differently from long words: they are cut to the limit
    // and kept.
    QCOMPARE(r.words[0].context.size(), kMaxReaderText);
    QCOMPARE(r.words[0].book.size(), kMaxReaderText);
    QCOMPARE(r.noWord, 2); // 101 letters, no letter at all
}

void TestReaders::lookupLimit() {
    // One more than the limit, 7 times over; the newest 7 look up a word of their own.
    const QString path = fresh("big-vocab.db");
    const int rows = kMaxReaderLookups + 7;
    // SQLite generates the rows itself through recursive queries. There are 1000 ordinary words,
    // each unlike the others: number 27, for example, is "wordb27". Look-up i refers to word i %
    // 1000 at the time 1000 * i, so the order of the ids is also the order of the times.
    const QString sql =
        kKindleSchema +
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
            "INSERT INTO WORDS SELECT 'w' || i, 'word' || char(97 + i % 26) || i, '', 'en', 0, "
            "0, '' FROM n;"
            "INSERT INTO WORDS VALUES ('newest', 'newest', '', 'en', 0, 0, '');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO LOOKUPS SELECT i, CASE WHEN i > %2 THEN 'newest' ELSE 'w' || (i % "
            "1000) END, '', '', '', 'A sentence.', 1000 * i FROM n;")
            .arg(rows)
            .arg(kMaxReaderLookups);
    QString error;
    QVERIFY2(SqliteExec(path, sql, &error), qPrintable(error));
    const TReaderLookups r = readOk(path);
    // The look-ups past the limit are the latest ones, so "newest" never becomes a word.
    QCOMPARE(r.notRead, 7);
    QCOMPARE(r.words.size(), 1000);
    // The first look-up of each word takes it, and the other look-ups that were read are repeats.
    QCOMPARE(r.merged, kMaxReaderLookups - 1000);
    // Look-ups 1 to 999 bring in w1 to w999, and look-up 1000 brings in w0, since 1000 % 1000 is
    // 0. The last new word therefore has the time 1000 * 1000.
    QCOMPARE(r.words.last().when, utcMs(1000 * 1000));
    QCOMPARE(accounted(r), rows);
    QVERIFY2(
        r.skippedWhy.contains(QString("первые %1 поисков из %2").arg(kMaxReaderLookups).arg(rows)),
        qPrintable(r.skippedWhy));
}

void TestReaders::progress() {
    const QString path = fresh("vocab.db");
    QString error;
    QVERIFY2(MakeKindleVocabDb(path, 10000, &error), qPrintable(error));

    QList<QPair<qint64, qint64>> calls;
    TReaderLookups r;
    // The callback gets the rows done and the total, and reading goes on for as long as it returns
    // true.
    QVERIFY2(ReadReaderLookups(path, r, &error,
                               [&](qint64 done, qint64 total) {
                                   calls.append({done, total});
                                   return true;
                               }),
             qPrintable(error));
    QCOMPARE(accounted(r), 10000);
    // The fixture has to contain both kinds of skipped look-up, or the total above would say
    // little about how they are counted.
    QVERIFY(r.otherLanguage > 0 && r.merged > 0);
    QVERIFY(r.words.size() > 5000);
    QVERIFY(calls.size() > 2);
    // The total is known by the first call, before a row has been read, and the last call reports
    // all the rows as done.
    QCOMPARE(calls.first(), (QPair<qint64, qint64>(0, 10000)));
    QCOMPARE(calls.last(), (QPair<qint64, qint64>(10000, 10000)));
    for (int i = 1; i < calls.size(); ++i)
        QVERIFY(calls[i].first >= calls[i - 1].first);
    // Equal times are allowed: words looked up at the same moment may stand in either order.
    for (int i = 1; i < r.words.size(); ++i)
        QVERIFY(r.words[i - 1].when <= r.words[i].when);

    // Stopped halfway, or while SQLite still sorts before the first row (the second
    // call): nothing kept, no message.
    error = "unchanged";
    // Being stopped returns false like a failure, but with an empty message, which is how a caller
    // can tell the two apart. The message is filled in beforehand to show that the reader clears
    // it.
    QVERIFY(!ReadReaderLookups(path, r, &error, [](qint64 done, qint64) { return done < 5000; }));
    QCOMPARE(error, QString());
    QVERIFY(r.words.isEmpty());
    int asked = 0;
    qint64 lastDone = -1;
    QVERIFY(!ReadReaderLookups(path, r, &error, [&](qint64 done, qint64) {
        lastDone = done;
        // The first call is let through and the second refused.
        return ++asked < 2;
    }));
    QCOMPARE(error, QString());
    // Nothing had been read at the second call, so a stop works even before the first row arrives.
    QCOMPARE(lastDone, 0);
    QVERIFY(r.words.isEmpty());
}

void TestReaders::badFiles_data() {
    // The recipe tells badFiles how to make the file. The message is a part of the error that the
    // reader must give for it.
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing"
                             << "не найден";
    QTest::newRow("folder") << "folder"
                            << "папка";
    QTest::newRow("zero bytes") << "zero"
                                << "пуст";
    QTest::newRow("binary junk") << "junk"
                                 << "не база SQLite";
    QTest::newRow("text file") << "text"
                               << "не база SQLite";
    // An encrypted database hides its header too.
    QTest::newRow("encrypted") << "encrypted"
                               << "не база SQLite (или она зашифрована)";
    QTest::newRow("header, then junk") << "headerjunk"
                                       << "повреждён или зашифрован";
    // Half a database still begins with a proper header, so it is reported as damaged and not as
    // something other than SQLite.
    QTest::newRow("truncated") << "truncated"
                               << "повреждён или зашифрован";
    QTest::newRow("other tables") << "other"
                                  << "не файл слов читалки";
    QTest::newRow("kindle without a column") << "nocolumn"
                                             << "нет нужных таблиц или столбцов";
    QTest::newRow("kindle without books") << "nobooks"
                                          << "нет нужных таблиц или столбцов";
    // A view could run any query: only tables are read.
    QTest::newRow("kindle books as a view") << "bookview"
                                            << "no table book_info";
    QTest::newRow("koreader without titles") << "notitles"
                                             << "нет нужных таблиц или столбцов";
    // A file with the right tables but no look-ups is an error too, and the message names the
    // reader it came from.
    QTest::newRow("empty kindle") << "empty"
                                  << "(Kindle) нет слов";
}

void TestReaders::badFiles() {
    QFETCH(QString, recipe);
    QFETCH(QString, message);
    const QString path = fresh("bad-" + recipe + ".db");
    QString error;
    // A small generator with a fixed seed, so the junk is the same on every run. Each byte is
    // taken from the top of the 32-bit state because the low bits of such a generator repeat after
    // short cycles.
    auto random = [](int n) {
        QByteArray b(n, 0);
        quint32 s = 12345;
        for (char& c : b)
            c = char((s = s * 1103515245 + 12345) >> 24);
        return b;
    };
    // The "missing" recipe has no branch, as fresh() already gives a path with nothing at it. In
    // the junk recipe the first byte stands in a literal of its own, because the E of "ELF" would
    // otherwise be read as one more hex digit. The header recipe gives its length of 16 so that
    // the closing zero byte, part of SQLite's header, is written as well.
    if (recipe == "folder")
        QVERIFY(QDir(dir_.path()).mkpath(path));
    else if (recipe == "zero")
        QVERIFY(WriteFileBytes(path, {}));
    else if (recipe == "junk")
        QVERIFY(WriteFileBytes(path, QByteArray("\x7f"
                                                "ELF\x02\x01",
                                                6) +
                                         random(4000)));
    else if (recipe == "text")
        QVERIFY(WriteFileBytes(path, "word;translation\r\nrun;бежать\r\n"));
    else if (recipe == "encrypted")
        QVERIFY(WriteFileBytes(path, random(8192)));
    else if (recipe == "headerjunk")
        QVERIFY(WriteFileBytes(path, QByteArray("SQLite format 3\0", 16) + random(8192)));
    else if (recipe == "truncated") {
        QVERIFY2(MakeKindleVocabDb(path, 3000, &error), qPrintable(error));
        // The cut comes after the file was made and closed properly, so its beginning is sound and
        // its later pages are gone.
        QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
    } else if (recipe == "other")
        QVERIFY2(SqliteExec(path, "CREATE TABLE notes (id, text); INSERT INTO notes VALUES (1, 2)",
                            &error),
                 qPrintable(error));
    else if (recipe == "nocolumn")
        QVERIFY2(SqliteExec(path,
                            QString(kKindleSchema).replace("usage TEXT", "use TEXT") +
                                kindleWord("w", "w", "", "en") +
                                "INSERT INTO LOOKUPS (id, word_key) VALUES (1, 'w')",
                            &error),
                 qPrintable(error));
    else if (recipe == "nobooks")
        QVERIFY2(SqliteExec(
                     path, kKindleSchema + kindleLookup(1, "w", "", "", 1) + "DROP TABLE BOOK_INFO",
                     &error),
                 qPrintable(error));
    else if (recipe == "bookview")
        QVERIFY2(
            SqliteExec(
                path,
                QString(kKindleSchema).replace("CREATE TABLE BOOK_INFO (", "CREATE TABLE b (") +
                    "CREATE VIEW BOOK_INFO AS SELECT * FROM b;" + kindleLookup(1, "w", "", "", 1),
                &error),
            qPrintable(error));
    else if (recipe == "notitles")
        QVERIFY2(SqliteExec(path,
                            kKOReaderSchema + QStringLiteral("DROP TABLE title;"
                                                             "INSERT INTO vocabulary "
                                                             "(word, create_time) "
                                                             "VALUES ('w', 1)"),
                            &error),
                 qPrintable(error));
    else if (recipe == "empty")
        QVERIFY2(SqliteExec(path, kKindleSchema, &error), qPrintable(error));

    TReaderLookups r;
    // A leftover value shows that a failed read also resets the result, so a caller cannot take
    // old counts for new ones.
    r.skipped = 99;
    QVERIFY(!ReadReaderLookups(path, r, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // The message must name the file, written with the separators the user's system shows.
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY(r.words.isEmpty());
    QCOMPARE(r.skipped, 0);
}

void TestReaders::fileUnchanged_data() {
    QTest::addColumn<QString>("journal");
    QTest::newRow("rollback journal") << "DELETE";
    // The journal mode is stored in the database file, so the reader meets a file that asks for a
    // log even though no log lies beside it.
    QTest::newRow("write-ahead log") << "WAL";
}

void TestReaders::fileUnchanged() {
    QFETCH(QString, journal);
    // A path SQLite's URIs would misread unescaped.
    QTemporaryDir dir(dir_.filePath("a %41 b?#&=XXXXXX"));
    QVERIFY(dir.isValid());
    // In a URI the # would end the path, the ? would begin the options and %3F would turn into a
    // question mark. Unescaped, the name would lead to another file or ask for write access.
    const QString path = dir.filePath("vocab #1%3F?mode=rw.db");
    QString error;
    QVERIFY2(MakeKindleVocabDb(path, 300, &error), qPrintable(error));
    QVERIFY2(SqliteExec(path, "PRAGMA journal_mode=" + journal, &error), qPrintable(error));
    // When its last connection closes, SQLite folds the log into the database and removes the side
    // files. The folder has to start with one file for the check at the end to mean anything.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    const QByteArray bytes = FileBytes(path);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // With the date moved years back, even a write made within the same clock tick as the
        // fixture would change it visibly. The block closes the file before the time is read
        // again.
        QVERIFY(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
                              QFileDevice::FileModificationTime));
    }
    const QDateTime mtime = QFileInfo(path).lastModified();

    const TReaderLookups r = readOk(path);
    QCOMPARE(accounted(r), 300);
    QVERIFY(r.words.size() > 150);
    // The bytes and the date are checked apart, since a file rewritten with the same content would
    // pass the first check alone.
    QCOMPARE(FileBytes(path), bytes);
    QCOMPARE(QFileInfo(path).lastModified(), mtime);
    // No -journal, -wal or -shm beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

void TestReaders::lockedByAnother() {
    const QString path = fresh("locked-vocab.db");
    QString error;
    QVERIFY2(MakeKindleVocabDb(path, 100, &error), qPrintable(error));
    // Read before the lock is taken, to give the number of words to expect during it.
    const TReaderLookups before = readOk(path);

    // Another connection holds the write lock in the middle of a change it has not
    // committed: the file on disk is still the committed one, and it is read as it is.
    sqlite3* writer = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    // An exclusive transaction keeps ordinary connections from reading, so a plain open and query
    // would report that the database is busy.
    QCOMPARE(sqlite3_exec(writer,
                          "BEGIN EXCLUSIVE; INSERT INTO LOOKUPS (id, word_key, timestamp) "
                          "VALUES ('x', 'en:abandon', 1)",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    TReaderLookups r;
    // The outcome is only stored at first. A failed QVERIFY returns at once, which would leave the
    // other connection open and the file locked.
    const bool read = ReadReaderLookups(path, r, &error);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(r.words.size(), before.words.size());
    // The look-up not yet committed would have made this 101.
    QCOMPARE(accounted(r), 100);
}

void TestReaders::writerLeftovers_data() {
    QTest::addColumn<QString>("journal");
    // The reader unplugged with its newest look-up still in the write-ahead log.
    QTest::newRow("log not yet in the file") << "WAL";
    // The reader cut off halfway through a change it had begun to write into the file.
    QTest::newRow("change half written") << "DELETE";
}

// What the writer left is read with the file, from a copy: the reader's files stay as
// they are, with nothing new beside them.
void TestReaders::writerLeftovers() {
    QFETCH(QString, journal);
    // The writer works in the first folder. The second receives the files as they stand in the
    // middle of its work, and only those are read.
    QTemporaryDir live(dir_.filePath("live-XXXXXX")), left(dir_.filePath("left-XXXXXX"));
    const QString path = live.filePath("vocab.db");
    QString error;
    QVERIFY2(MakeKindleVocabDb(path, 300, &error), qPrintable(error));
    QVERIFY2(SqliteExec(path, "PRAGMA journal_mode=" + journal, &error), qPrintable(error));
    const QByteArray committed = FileBytes(path);

    sqlite3* writer = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    // With automatic checkpoints off, the new look-up stays in the log; its time is later than the
    // others, so it must come out last. In the other case a cache of two pages is too small for
    // the deletion, so SQLite writes changed pages into the file before any commit, while the
    // journal keeps the old ones.
    const char* change =
        journal == "WAL"
            ? "PRAGMA wal_autocheckpoint=0; INSERT INTO WORDS VALUES ('en:newest', 'newest', '', "
              "'en', 0, 0, ''); INSERT INTO LOOKUPS VALUES ('new', 'en:newest', '', '', '', "
              "'The newest.', 4102444800000)"
            : "PRAGMA cache_size=2; BEGIN; DELETE FROM LOOKUPS";
    QCOMPARE(sqlite3_exec(writer, change, nullptr, nullptr, nullptr), SQLITE_OK);
    // The files as the writer leaves them when it stops here.
    const QString side = journal == "WAL" ? "-wal" : "-journal";
    const QString copy = left.filePath("vocab.db");
    // Both files are copied while the writer is still open. Closing it would move the log into the
    // database or undo the deletion, and nothing would be left to recover.
    QVERIFY(QFile::copy(path, copy));
    QVERIFY(QFile::copy(path + side, copy + side));
    // In the log case there is no open transaction, and the error this gives is ignored.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    // Had the deletion stayed in memory, the copy would be an ordinary file and the test would
    // show nothing about recovery.
    if (journal != "WAL")
        QVERIFY(FileBytes(copy) != committed); // the change did reach the file

    const QByteArray bytes = FileBytes(copy), sideBytes = FileBytes(copy + side);
    const TReaderLookups r = readOk(copy);
    if (journal == "WAL") {
        // The 300 look-ups of the fixture and the one found only in the log.
        QCOMPARE(accounted(r), 301);
        QCOMPARE(r.words.last().word, QString("newest"));
    } else {
        QCOMPARE(accounted(r), 300); // the half-made change undone
    }
    // Recovering in place would write to the database and could remove the side file, so both are
    // compared byte for byte, and the folder must hold just these two.
    QCOMPARE(FileBytes(copy), bytes);
    QCOMPARE(FileBytes(copy + side), sideBytes);
    QCOMPARE(QDir(left.path()).entryList(QDir::Files),
             (QStringList{"vocab.db", "vocab.db" + side}));
}

void TestReaders::noteOf_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("note");
    // The sentence goes in quotation marks, and the dash appears only when there is a book to
    // follow it.
    QTest::newRow("both") << "He ran."
                          << "Emma"
                          << "«He ran.» — Emma";
    QTest::newRow("sentence only") << "He ran."
                                   << ""
                                   << "«He ran.»";
    QTest::newRow("book only") << ""
                               << "Emma"
                               << "Emma";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void TestReaders::noteOf() {
    QFETCH(QString, context);
    QFETCH(QString, book);
    QFETCH(QString, note);
    // The looked-up word is not part of the note, and the time is left unset because the note does
    // not use it.
    QCOMPARE(NoteOf({"run", context, book, {}}), note);
}

// These tests only read files, so a main without a graphical application is enough.
QTEST_GUILESS_MAIN(TestReaders)
#include "tst_readers.moc"
