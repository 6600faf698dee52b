// The run-time dictionary: look-ups of words and forms in the file the build writes,
// the file's agreement with the starter words, and files that are missing or damaged.
#include "WordFlags.h"
#include "uDictionary.h"
#include "uExchangeFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QStringLiteral needs a string literal, so the build has to define both macros as quoted paths;
// an unquoted definition does not compile.
const QString kBuilt = QStringLiteral(LEXARO_DICTIONARY_FILE);
const QString kStarter = QStringLiteral(LEXARO_STARTER_FILE);

// Makes an entry with just enough filled in for the tests: the transcription is the word plus a
// length mark, and the noun mark is on. The flags come from the same rank and level that go into
// the entry, so the two agree. A caller that changes rank or level afterwards has to call
// SetDictionaryFlags again.
TDictEntry entry(const QString& word, const QString& translated, int rank, qint64 count,
                 TCefrLevel level) {
    TDictEntry e;
    e.word.word = word;
    e.word.translated = translated;
    e.word.transkript = word + QStringLiteral("ː");
    e.word.noun = true;
    e.rank = rank;
    e.count = count;
    e.level = level;
    SetDictionaryFlags(e.word, rank, level);
    return e;
}

// A file that can't be opened gives the same empty array as a file with no bytes.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing alone empties an existing file first. True means that every byte was
// accepted; the QFile closes on return, so a reader that opens the path next finds the whole
// content.
bool writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

// The look-up and starter-word tests share built_, which is opened once and then only read. The
// other tests write small files of their own into temporary folders and open them with a fresh
// TDictionary, so nothing they do reaches the built file. QtTest runs initTestCase first and skips
// the tests if it fails, which is why they use built_ without asking whether it is open.
class TestDictionary : public QObject {
    Q_OBJECT

    TDictionary built_;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(built_.Open(kBuilt, &error), qPrintable(error));
        // A lower bound, not an exact count, so the dictionary can grow without a change here.
        QVERIFY(built_.EntryCount() > 40000);
    }

    // Headwords are given in lower case because they are compared with the key, not with the word
    // as written. A capital alone does not make a form: "House" finds "house" with form false,
    // while "Went" leads to "go" with form true.
    void lookUp_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("headword"); // empty: not found
        QTest::addColumn<bool>("form");
        QTest::newRow("base word") << "go"
                                   << "go" << false;
        QTest::newRow("irregular past") << "went"
                                        << "go" << true;
        QTest::newRow("irregular participle") << "bought"
                                              << "buy" << true;
        QTest::newRow("irregular plural") << "children"
                                          << "child" << true;
        QTest::newRow("plural in -ies") << "studies"
                                        << "study" << true;
        QTest::newRow("doubled consonant") << "stopped"
                                           << "stop" << true;
        QTest::newRow("lost e") << "hoping"
                                << "hope" << true;
        QTest::newRow("capitalised") << "House"
                                     << "house" << false;
        QTest::newRow("capitalised form") << "Went"
                                          << "go" << true;
        QTest::newRow("rare regular form, by the rules") << "abbreviates"
                                                         << "abbreviate" << true;
        QTest::newRow("a headword that looks like a form") << "news"
                                                           << "news" << false;
        QTest::newRow("missing") << "qzxwv"
                                 << "" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void lookUp() {
        QFETCH(QString, word);
        QFETCH(QString, headword);
        QFETCH(bool, form);
        const TDictHit hit = built_.Find(word);
        QCOMPARE(hit.Found(), !headword.isEmpty());
        // A word that was not found has no entry to read, so its row ends here; the comparison
        // above has already checked that this was expected.
        if (!hit.Found())
            return;
        QCOMPARE(built_.Key(hit.entry), headword);
        QCOMPARE(hit.IsForm(), form);
        if (form)
            QCOMPARE(hit.base, headword);
        const TDictEntry e = built_.Entry(hit.entry);
        // The entry keeps the spelling of its word, capitals included, while the key is lower
        // case, so the word is lowered before the comparison.
        QCOMPARE(e.word.word.toLower(), headword);
        QVERIFY(!e.word.translated.isEmpty());
        QVERIFY(!e.word.transkript.isEmpty());
    }

    // A word filled from the dictionary reads as its starter row: the same reading of
    // the same sources, the same rank.
    void agreesWithStarterWords() {
        QFile f(kStarter);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        // Takes out every U+FEFF, wherever it stands. One left in front of the first row would
        // become part of the text parsed there.
        text.remove(QChar(0xFEFF));
        int rows = 0;
        // The order of the rows matters, since a row's place is its expected rank. Skipping empty
        // parts keeps the line end after the last row from counting as one more row.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            TeWord starter;
            QVERIFY(ParseExchangeLine(line, starter));
            const TDictHit hit = built_.Find(starter.word);
            // Finding the word is not enough: it must be a headword itself. A starter word reached
            // as a form of another would bring that other word's entry into the comparison below.
            QVERIFY2(hit.Found() && !hit.IsForm(), qPrintable(starter.word));
            const TDictEntry e = built_.Entry(hit.entry);
            QCOMPARE(e.word, starter);
            // Ranks start at 1 and rows at 0, so the first row must have rank 1 and the last, with
            // rows at 4999, rank 5000.
            QCOMPARE(e.rank, rows + 1);
            ++rows;
        }
        // Without this count an empty starter file would pass, as the loop would have nothing to
        // compare.
        QCOMPARE(rows, 5000);
        // The ranked entries follow their counts, most frequent first.
        const QList<int> order = built_.RankOrder();
        QVERIFY(order.size() > 5000);
        // Starts at 1 so that i - 1 is a valid place. Neighbours with equal counts are in order
        // too.
        for (int i = 1; i < 200; ++i)
            QVERIFY(built_.Count(order[i - 1]) >= built_.Count(order[i]));
        // An exact figure: a dictionary built from a different corpus total needs a new number
        // here.
        QCOMPARE(built_.CorpusTotal(), qint64(49719560));
    }

    // Writes three entries and four forms, reads them back through a separate TDictionary and
    // compares. The entries differ on purpose: "cat" has senses, a rank and a level, "run" has
    // verb forms and the learner's marks, and "Ode" has a capital and no rank.
    void roundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("small.dict"));
        TDictEntry cat =
            entry(QStringLiteral("cat"), QStringLiteral("кошка, кот"), 2, 500, TCefrLevel::A1);
        // The control character inside the second sense must come back as a space, and the list
        // must still have two senses.
        cat.senses = {QStringLiteral("парень"), QStringLiteral("плеть\x1f; с узлами")};
        TDictEntry run =
            entry(QStringLiteral("run"), QStringLiteral("бежать"), 1, 900, TCefrLevel::None);
        run.word.verb = true;
        run.word.irregular = true;
        run.word.verb2 = QStringLiteral("ran");
        run.word.verb3 = QStringLiteral("run");
        run.word.transkript2 = QStringLiteral("ræn");
        run.word.theme1 = true; // collections and the learned mark are the learner's
        run.word.hidden = true;
        const TDictEntry ode =
            entry(QStringLiteral("Ode"), QStringLiteral("ода"), 0, 0, TCefrLevel::C2);
        QString error;
        // Two of the four forms survive. "run" is given as a form of "cat" but is a headword, and
        // the headword wins; "dogs" names a base that is not among the entries and is dropped.
        // Neither makes the writing fail.
        QVERIFY2(WriteDictionary(path, {cat, run, ode},
                                 {{QStringLiteral("cats"), QStringLiteral("cat")},
                                  {QStringLiteral("ran"), QStringLiteral("run")},
                                  {QStringLiteral("run"), QStringLiteral("cat")},   // a headword
                                  {QStringLiteral("dogs"), QStringLiteral("dog")}}, // no base
                                 12345, &error),
                 qPrintable(error));
        TDictionary d;
        QVERIFY2(d.Open(path, &error), qPrintable(error));
        QCOMPARE(d.EntryCount(), 3);
        QCOMPARE(d.CorpusTotal(), qint64(12345));
        // The list holds entry numbers, which follow the order given to the writer: "run" is 1
        // with rank 1, "cat" is 0 with rank 2. "Ode" has rank 0, which means unranked, and is left
        // out.
        QCOMPARE(d.RankOrder(), QList<int>({1, 0}));

        // "CAT" finds "cat", so the look-up ignores case.
        TDictEntry got = d.Entry(d.Find(u"CAT").entry);
        QCOMPARE(got.word, cat.word);
        QCOMPARE(got.senses,
                 QStringList({QStringLiteral("парень"), QStringLiteral("плеть ; с узлами")}));
        QCOMPARE(got.rank, 2);
        QCOMPARE(got.count, qint64(500));
        QCOMPARE(got.level, TCefrLevel::A1);
        // The flags are cumulative. Rank 2 lies within every top list from 100 to 5000, and level
        // A1 brings all the levels above it as well.
        QCOMPARE(SetFlagNames(got.word),
                 QStringList({"noun", "top100", "top200", "top500", "top1000", "top2000", "top3000",
                              "top5000", "A1", "A2", "B1", "B2", "C1", "C2"}));

        // The stored word must equal the one written except for the two learner's marks, which are
        // set in run.word and must come back off.
        TeWord expected = run.word;
        expected.theme1 = false;
        expected.hidden = false;
        QCOMPARE(d.Entry(d.Find(u"run").entry).word, expected);
        QCOMPARE(d.Find(u"ran").base, QStringLiteral("run"));
        QCOMPARE(d.Find(u"cats").base, QStringLiteral("cat"));
        QVERIFY(!d.Find(u"run").IsForm());
        QVERIFY(!d.Find(u"dogs").Found());
        QCOMPARE(d.Entry(d.Find(u"ode").entry).word.word, QStringLiteral("Ode"));
        // Rank 0 gives no top flag at all, and C2, with no level above it, gives only itself.
        QCOMPARE(SetFlagNames(d.Entry(d.Find(u"ode").entry).word), QStringList({"noun", "C2"}));
    }

    // Thousands of forms, past every growth of the writer's tables: each still leads to
    // its own headword.
    void manyFormsKeepTheirBase() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.dict"));
        QList<TDictEntry> entries;
        QList<TDictForm> forms;
        // Rank rises as count falls: w0 has rank 1 and count 5000, w4999 has rank 5000 and count
        // 1. Each word gets one form, such as "w7ed" for "w7".
        for (int i = 0; i < 5000; ++i) {
            entries << entry(QStringLiteral("w%1").arg(i), QStringLiteral("слово %1").arg(i), i + 1,
                             5000 - i, TCefrLevel::B2);
            forms.append({QStringLiteral("w%1ed").arg(i), QStringLiteral("w%1").arg(i)});
        }
        QString error;
        QVERIFY2(WriteDictionary(path, entries, forms, 1, &error), qPrintable(error));
        TDictionary d;
        QVERIFY2(d.Open(path, &error), qPrintable(error));
        for (int i = 0; i < 5000; ++i) {
            const TDictHit hit = d.Find(QStringLiteral("w%1ed").arg(i));
            QVERIFY(hit.Found());
            QCOMPARE(hit.base, QStringLiteral("w%1").arg(i));
        }
    }

    // A file that is missing, of another kind or damaged anywhere leaves the dictionary
    // closed with a message; look-ups then find nothing.
    void damagedFiles_data() {
        // Besides -1, the value -2 means that no file is written at all.
        QTest::addColumn<int>("cutAt");  // -1: whole
        QTest::addColumn<int>("flipAt"); // -1: none; counted from the end when negative below -1
        QTest::addColumn<QString>("message");
        // The message is a fragment that the error must contain, so each row also fixes which
        // check speaks first. The offsets depend on the file's layout: a change at byte 0 is
        // reported as another kind of file, at byte 8 as another format, at 13 or 70 as damage,
        // and ten bytes from the end as a wrong checksum. A new layout means going over these
        // numbers again.
        QTest::newRow("missing") << -2 << -1 << "no such file";
        QTest::newRow("empty") << 0 << -1 << "not a dictionary file";
        QTest::newRow("header only") << 64 << -1 << "damaged";
        QTest::newRow("cut short") << 5000 << -1 << "damaged";
        QTest::newRow("other magic") << -1 << 0 << "not a dictionary file";
        QTest::newRow("other version") << -1 << 8 << "format";
        QTest::newRow("a count") << -1 << 13 << "damaged";
        QTest::newRow("a key record") << -1 << 70 << "damaged";
        QTest::newRow("a text") << -1 << -10 << "checksum";
    }
    void damagedFiles() {
        QFETCH(int, cutAt);
        QFETCH(int, flipAt);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.dict"));
        QString error;
        QVERIFY(WriteDictionary(
            good, {entry(QStringLiteral("cat"), QStringLiteral("кошка"), 1, 5, TCefrLevel::A1)}, {},
            5, &error));
        // Enough texts that a cut lands inside the file.
        QList<TDictEntry> many;
        for (int i = 0; i < 300; ++i)
            many << entry(QStringLiteral("w%1").arg(i), QStringLiteral("слово %1").arg(i), i + 1,
                          1000 - i, TCefrLevel::B1);
        // Written over the one-entry file at the same path, so the bytes read next are those of
        // the 300 words. The file has to stay longer than 5000 bytes: truncate does nothing past
        // the end, and the "cut short" row would then open a whole file.
        QVERIFY(WriteDictionary(good, many, {}, 100000, &error));
        QByteArray data = readAll(good);
        const QString path = dir.filePath(QStringLiteral("bad.dict"));
        if (cutAt != -2) {
            if (cutAt >= 0)
                data.truncate(cutAt);
            // The XOR changes four bits, so the byte differs whatever it held. A flipAt of -10
            // lands on data.size() - 10.
            if (flipAt != -1)
                data[flipAt >= 0 ? flipAt : data.size() + flipAt] ^= 0x5a;
            QVERIFY(writeAll(path, data));
        }
        TDictionary d;
        QVERIFY(!d.Open(path, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(error.contains(path));
        QVERIFY(!d.IsOpen());
        // "w1" is in the undamaged file, so finding it would mean that a failed opening left data
        // behind. Entry number 0 must likewise give an empty entry on a closed dictionary.
        QVERIFY(!d.Find(u"w1").Found());
        QCOMPARE(d.Entry(0).word.word, QString());
        QCOMPARE(d.EntryCount(), 0);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
