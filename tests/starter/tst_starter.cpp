// The starter word base: words read from Mueller's real dictionary, the old
// transcription notation in IPA, the frequency rows a headword counts, the tool's
// command line, the CEFR lists and the generated exchange file as a whole.
#include "WordFlags.h"
#include "uExchangeFormat.h"
#include "uStarterBase.h"
#include "uTranscription.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The path macros must expand to string literals, since they are joined to other literals at
// compile time. kDict and kIndex are built from this constant when the program starts, so it has
// to stay declared above them.
const QString kDictDir = QStringLiteral(LEXARO_DICTD_DIR);
const QString kDict = kDictDir + QStringLiteral("/mueller7.dict.dz");
const QString kIndex = kDictDir + QStringLiteral("/mueller7.index");
const QString kFrequencies =
    QStringLiteral(LEXARO_RESOURCES "/starter/subtlex-word-frequencies.tsv");
// Both lists are read into one TCefrLevels in initTestCase, and the tool gets them in the same
// order through two --cefr options.
const QString kCefrJ = QStringLiteral(LEXARO_RESOURCES "/cefr/cefrj-vocabulary-profile-1.5.csv");
const QString kCefrC =
    QStringLiteral(LEXARO_RESOURCES "/cefr/octanove-vocabulary-profile-c1c2-1.0.csv");

// LevelName indexes this list with the number of a TCefrLevel, so the order must follow that enum,
// with the empty name at 0 for no level. The two flag functions below rely on the same order, A1
// at 1 up to C2 at 6.
const QStringList kLevelNames = {QString(),
                                 QStringLiteral("A1"),
                                 QStringLiteral("A2"),
                                 QStringLiteral("B1"),
                                 QStringLiteral("B2"),
                                 QStringLiteral("C1"),
                                 QStringLiteral("C2")};

// A number outside the list gives an empty name, the same as no level.
QString LevelName(TCefrLevel level) {
    return kLevelNames.value(int(level));
}

// The level flags are cumulative: the level's own and every higher one.
QString LevelFlagsOf(const TeWord& w) {
    // In the order of kLevelNames but without its empty first entry, hence the i + 1 below:
    // flags[2] is B1 and is named by kLevelNames[3]. A B1 word gives "B1 B2 C1 C2".
    const bool flags[] = {w.A1, w.A2, w.B1, w.B2, w.C1, w.C2};
    QStringList set;
    for (int i = 0; i < 6; ++i)
        if (flags[i])
            set << kLevelNames[i + 1];
    return set.join(QLatin1Char(' '));
}

// Builds the text LevelFlagsOf must give for a level: "B2" stands at 4, so the names from there on
// make "B2 C1 C2". No level is handled apart, because the empty name is found at 0 and would bring
// in every level. Any other argument must be one of the names in the list.
QString ExpectedLevelFlags(const QString& level) {
    const qsizetype from = kLevelNames.indexOf(level);
    return level.isEmpty() ? QString() : kLevelNames.mid(from).join(QLatin1Char(' '));
}

// The flags set on a word other than the levels.
QString FlagsWithoutLevels(const TeWord& w) {
    // The names stay in the order SetFlagNames gives them, so the flags column of words_data has
    // to use that order too, as in "irregular noun verb". The levels are taken out because words()
    // compares them separately.
    QStringList set = SetFlagNames(w);
    set.removeIf([](const QString& name) { return kLevelNames.contains(name); });
    return set.join(QLatin1Char(' '));
}

// A CEFR list written to a temporary folder.
QString WriteList(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    // Returns an empty path if the file can't be opened or is written short. The file is closed
    // when f goes out of scope, so the bytes are on disk before the caller reads the path. It
    // lives only as long as the caller's temporary folder.
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return {};
    return path;
}

// Splits a text file into its lines without the byte-order mark and line ends. A caller that has
// to check those passes raw and gets the untouched bytes. An unreadable file gives an empty list
// and leaves raw as it was.
QStringList FileLines(const QString& path, QByteArray* raw = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    if (raw)
        *raw = data;
    QString text = QString::fromUtf8(data);
    // A mark left in the text would stick to the first line and so to the first word.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only CR LF ends a line here; a lone LF would stay inside its line. "a", "b" each ended by CR
    // LF split into three pieces, the last one empty, and that piece is dropped so that the count
    // is 2.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Checks the starter base at three levels: the classes and functions directly, the tool as a
// separate process, and the finished exchange file. Qt Test runs initTestCase first and calls each
// test once per row of the _data slot that shares its name, so the two names must change together.
class TstStarter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void words_data();
    void words();
    void levels_data();
    void levels();
    void listRows_data();
    void listRows();
    void damagedListAddsNothing_data();
    void damagedListAddsNothing();
    void firstTranslations_data();
    void firstTranslations();
    void sensesToPickFrom();
    void absentAsHeadwords_data();
    void absentAsHeadwords();
    void rowsCountFor_data();
    void rowsCountFor();
    void oldNotationInIpa_data();
    void oldNotationInIpa();
    void espeakIpaTidied_data();
    void espeakIpaTidied();
    void missingInputFailsWithoutWriting_data();
    void missingInputFailsWithoutWriting();
    void toolWritesTheFirstWordsOfTheBase();
    void generatedFile();

private:
    // Opened once in initTestCase and shared by the tests that look up words or ask which headword
    // a row counts for. The list tests use a TCefrLevels of their own, so their small or damaged
    // lists never reach it.
    TStarterBase base_;
};

// A failed check here keeps the other tests from running, so they may take an open dictionary and
// loaded levels for granted. The second Load adds to the rows of the first, and the base gets the
// levels once both lists are in.
void TstStarter::initTestCase() {
    QString error;
    QVERIFY2(base_.Open(kDict, kIndex, &error), qPrintable(error));
    TCefrLevels levels;
    QVERIFY2(levels.Load(kCefrJ, &error), qPrintable(error));
    QVERIFY2(levels.Load(kCefrC, &error), qPrintable(error));
    base_.SetCefrLevels(levels);
}

// One row per kind of entry. The values of a row must follow the order of these columns. The
// headword is what is looked up, the word is the spelling expected back; they differ for "i",
// which gives "I", and for "What", which gives "what".
void TstStarter::words_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("transcription"); // "*": any, but not empty
    QTest::addColumn<QString>("verb2");
    QTest::addColumn<QString>("verb3");
    QTest::addColumn<QString>("flags");      // the flags set, as kWordFlags names them
    QTest::addColumn<QString>("translated"); // a part the translation holds
    QTest::addColumn<QString>("level");      // the CEFR level, "" for none

    QTest::newRow("go") << "go"
                        << "go" << QString::fromUtf8("gəʊ") << "went"
                        << "gone"
                        << "irregular noun verb" << QString::fromUtf8("идти")
                        << QStringLiteral("A1");
    // Two past forms share one field, separated by a comma and a blank. words() counts those
    // separators and wants as many in the transcriptions of the forms.
    QTest::newRow("be: two pasts")
        << "be"
        << "be" << QString::fromUtf8("biː") << "was, were"
        << "been"
        << "irregular verb" << QString::fromUtf8("быть") << QStringLiteral("A1");
    QTest::newRow("take") << "take"
                          << "take" << QString::fromUtf8("teɪk") << "took"
                          << "taken"
                          << "irregular noun verb" << QString::fromUtf8("брать")
                          << QStringLiteral("A1");
    QTest::newRow("have: one form for both")
        << "have"
        << "have" << QString::fromUtf8("hæv") << "had"
        << "had"
        << "irregular noun verb" << QString::fromUtf8("иметь") << QStringLiteral("A1");
    // The empty verb3 is an expected value, not a gap: words() compares it exactly, so any
    // participle given for "can" fails.
    QTest::newRow("can: a modal has no participle")
        << "can"
        << "can" << QString::fromUtf8("kæn") << "could"
        << ""
        << "irregular noun verb" << QString::fromUtf8("мочь") << QStringLiteral("A1");
    QTest::newRow("good: better - best is no verb")
        << "good"
        << "good" << QString::fromUtf8("gʊd") << ""
        << ""
        << "noun adjective" << QString::fromUtf8("хороший") << QStringLiteral("A1");
    QTest::newRow("quickly") << "quickly"
                             << "quickly" << QString::fromUtf8("ˈkwɪklɪ") << ""
                             << ""
                             << "adverb" << QString::fromUtf8("быстро") << QStringLiteral("A1");
    QTest::newRow("the: an article")
        << "the"
        << "the" << QString::fromUtf8("ðiː") << ""
        << ""
        << "adverb other" << QString::fromUtf8("определённый артикль") << QStringLiteral("A1");
    QTest::newRow("I keeps its capital, the letter's noun does not count")
        << "i"
        << "I" << QString::fromUtf8("aɪ") << ""
        << ""
        << "pronoun" << QString::fromUtf8("я") << QStringLiteral("A1");
    QTest::newRow("What is an ordinary word")
        << "What"
        << "what" << QString::fromUtf8("wɒt") << ""
        << ""
        << "pronoun" << QString::fromUtf8("что") << QStringLiteral("A1");
    QTest::newRow("yeah: an unmarked particle")
        << "yeah"
        << "yeah" << QString::fromUtf8("jeə") << ""
        << ""
        << "other" << QString::fromUtf8("да") << QStringLiteral("A2");
    QTest::newRow("okay: the entry it refers to")
        << "okay"
        << "okay" << QString::fromUtf8("ˈəʊˈkeɪ") << ""
        << ""
        << "noun verb adjective other" << QString::fromUtf8("всё в порядке")
        << QStringLiteral("A1");
    // The star leaves the sound open and asks only that there is one. The null level expects no
    // level and none of the six level flags.
    QTest::newRow("blond: no transcription in the dictionary")
        << "blond"
        << "blond"
        << "*"
        << ""
        << ""
        << "noun adjective" << QString::fromUtf8("белокурый") << QString();
}

void TstStarter::words() {
    QFETCH(QString, headword);
    QFETCH(QString, word);
    QFETCH(QString, transcription);
    QFETCH(QString, verb2);
    QFETCH(QString, verb3);
    QFETCH(QString, flags);
    QFETCH(QString, translated);
    QFETCH(QString, level);
    // Starts at a level on purpose: if Word left it untouched, the row that expects no level would
    // fail instead of passing by chance.
    TCefrLevel found = TCefrLevel::C2;
    const TeWord w = base_.Word(headword, nullptr, &found);
    QCOMPARE(w.word, word);
    if (transcription == QLatin1String("*"))
        QVERIFY(!w.transkript.isEmpty());
    else
        QCOMPARE(w.transkript, transcription);
    QCOMPARE(w.verb2, verb2);
    QCOMPARE(w.verb3, verb3);
    QCOMPARE(FlagsWithoutLevels(w), flags);
    QCOMPARE(LevelName(found), level);
    QCOMPARE(LevelFlagsOf(w), ExpectedLevelFlags(level));
    QVERIFY2(w.translated.contains(translated), qPrintable(w.translated));
    // Four separators mean at most five items in a translation.
    QVERIFY(w.translated.count(QStringLiteral(", ")) <= 4);
    QVERIFY(w.translated.size() <= 150);
    // The exchange file separates its fields with semicolons, and generatedFile counts 35 in each
    // line, so one inside a translation would shift the fields after it.
    QVERIFY(!w.translated.contains(QLatin1Char(';')));
    // The forms' transcriptions come from their own entries, one per form.
    if (!verb2.isEmpty()) {
        QCOMPARE(w.transkript2.count(QStringLiteral(", ")), verb2.count(QStringLiteral(", ")));
        // Needed beside the count: for a single form such as "went" both sides count 0, and an
        // empty transcription would pass.
        QVERIFY(!w.transkript2.isEmpty());
    }
}

// Each row picks another way to a level: one list or the other, a blank after the headword, two
// parts of speech, a spelling given as a variant, or no row at all.
void TstStarter::levels_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("level");
    QTest::newRow("CEFR-J") << "abandon"
                            << "B1";
    QTest::newRow("the C1/C2 list") << "cloak"
                                    << "C1";
    QTest::newRow("C2, a blank after the headword") << "laud"
                                                    << "C2";
    QTest::newRow("noun A1, verb B1: the noun is the main part") << "kid"
                                                                 << "A1";
    // The two lists are weighed together: the A2 noun of one decides over the C1 verb of the
    // other.
    QTest::newRow("noun A2 in one list, verb C1 in the other") << "desert"
                                                               << "A2";
    QTest::newRow("a variant of color/colour") << "colour"
                                               << "A1";
    QTest::newRow("a variant with a dot, Mr./Mr") << "mr"
                                                  << "A1";
    QTest::newRow("in neither list") << "crap"
                                     << "";
}

// The level of the word's main part of speech, its flags cumulative.
void TstStarter::levels() {
    QFETCH(QString, headword);
    QFETCH(QString, level);
    TCefrLevel found = TCefrLevel::C2;
    const TeWord w = base_.Word(headword, nullptr, &found);
    // An empty word carries no level flags either, so the row without a level needs this to tell a
    // known word from one that was not found.
    QVERIFY(!w.word.isEmpty());
    QCOMPARE(LevelName(found), level);
    QCOMPARE(LevelFlagsOf(w), ExpectedLevelFlags(level));
}

// The rows are looked up in the small list written by listRows. The part of speech travels as an
// int and is cast back there.
void TstStarter::listRows_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("pos"); // TPartOfSpeech
    QTest::addColumn<QString>("level");
    const int none = int(TPartOfSpeech::None);
    QTest::newRow("a variant") << "am" << none << "A1";
    QTest::newRow("a variant with dots") << "A.M." << none << "A1";
    QTest::newRow("a variant's other case") << "a.m." << none << "A1";
    // An exact spelling decides before any other case is considered: "May" finds its A1 row and
    // "may" its A2 row.
    QTest::newRow("the month, its own spelling") << "May" << none << "A1";
    QTest::newRow("the modal, its own spelling") << "may" << none << "A2";
    // "MAY" matches neither spelling exactly, so both rows count, and the lower of A1 and A2 is
    // expected.
    QTest::newRow("a spelling the list lacks: the lowest of any case") << "MAY" << none << "A1";
    QTest::newRow("the adjective's row") << "light" << int(TPartOfSpeech::Adjective) << "B1";
    QTest::newRow("the verb's row") << "light" << int(TPartOfSpeech::Verb) << "B2";
    // Of the three rows for "light", B1, A2 and B2, the lowest is taken. The adverb below has no
    // row of its own and falls back to the same A2.
    QTest::newRow("no part of speech: the lowest") << "light" << none << "A2";
    QTest::newRow("a part of speech the list lacks: the lowest")
        << "light" << int(TPartOfSpeech::Adverb) << "A2";
    QTest::newRow("a modal auxiliary is a verb") << "may" << int(TPartOfSpeech::Verb) << "A2";
    QTest::newRow("absent") << "lamp" << none << "";
}

void TstStarter::listRows() {
    QFETCH(QString, word);
    QFETCH(int, pos);
    QFETCH(QString, level);
    QTemporaryDir dir;
    // Covers in one file what a real list may hold: a byte-order mark, CR LF, variants joined by
    // slashes, a column after the level, and a quoted note whose comma must not split the field.
    // The expected levels in listRows_data come from these rows, so change both together.
    const QString path = WriteList(dir, QStringLiteral("list.csv"),
                                   "\xEF\xBB\xBFheadword,pos,CEFR,notes\r\n"
                                   "a.m./A.M./am/AM,adverb,A1,\r\n"
                                   "May,noun,A1,\r\n"
                                   "may,modal auxiliary,A2,\r\n"
                                   "light,adjective,B1,\"bright, not heavy\"\r\n"
                                   "light,noun,A2,\r\n"
                                   "light,verb,B2,\r\n");
    TCefrLevels levels;
    QString error;
    QVERIFY2(levels.Load(path, &error), qPrintable(error));
    QCOMPARE(LevelName(levels.Level(word, TPartOfSpeech(pos))), level);
}

void TstStarter::damagedListAddsNothing_data() {
    QTest::addColumn<QByteArray>("text"); // "-": no file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray("-") << "not found";
    QTest::newRow("no level column") << QByteArray("headword,pos\nabandon,verb\n") << "line 1";
    QTest::newRow("a level out of range")
        << QByteArray("headword,pos,CEFR\nabandon,verb,B1\ncloak,noun,D3\n") << "line 3";
    // The error must name the line where the quote opens, though the text runs on to the end of
    // the file without closing it.
    QTest::newRow("a quote left open")
        << QByteArray("headword,pos,CEFR\nabandon,verb,B1\n\"cloak,noun,C1\n") << "line 3";
    QTest::newRow("too few columns")
        << QByteArray("headword,pos,CEFR\nabandon,verb,B1\ncloak\n") << "line 3";
    QTest::newRow("no headword") << QByteArray("headword,pos,CEFR\nabandon,verb,B1\n,noun,C1\n")
                                 << "line 3";
    QTest::newRow("the header only") << QByteArray("headword,pos,CEFR\r\n") << "no rows";
    // The length is given because the bytes contain zeros; without it the array would end at the
    // first one. It must be kept in step with the literal.
    QTest::newRow("binary") << QByteArray("\x1f\x8b\x08\x00\xff\xfe,\x00\n\x01", 10) << "line 1";
}

// A damaged list fails with its name and line and adds none of its rows; the lists read
// before stay.
void TstStarter::damagedListAddsNothing() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Loaded first, so that there is something a failed Load could damage: one row, "light" at A2.
    const QString good =
        WriteList(dir, QStringLiteral("good.csv"), "headword,pos,CEFR\nlight,noun,A2\n");
    const QString bad = text == "-" ? dir.filePath(QStringLiteral("absent.csv"))
                                    : WriteList(dir, QStringLiteral("bad.csv"), text);
    TCefrLevels levels;
    QString error;
    QVERIFY2(levels.Load(good, &error), qPrintable(error));
    QVERIFY(!levels.Load(bad, &error));
    QVERIFY2(error.contains(bad) && error.contains(message), qPrintable(error));
    // In several rows "abandon" stands in a correct line above the damaged one. Finding no level
    // for it shows that Load does not keep the rows it had read before the fault.
    QCOMPARE(levels.Level(QStringLiteral("abandon")), TCefrLevel::None);
    QCOMPARE(levels.Level(QStringLiteral("light")), TCefrLevel::A2);
    // Also catches a row kept under some other word, which the two lookups above would miss.
    QCOMPARE(levels.WordCount(), 1);
}

void TstStarter::firstTranslations_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("level"); // of the part of speech the translation starts with
    // Test names stay plain char pointers as newRow takes them, while the Cyrillic literals have
    // to be decoded as UTF-8.
    const auto row = [](const char* name, const char* word, const char* first, const char* level) {
        QTest::newRow(name) << QString::fromUtf8(word) << QString::fromUtf8(first)
                            << QString::fromLatin1(level);
    };
    row("dialectal senses passed over", "crap", "чепуха", "");
    row("the A1 noun before the B1 verb \"kidding\" speaks for", "kid", "козлёнок", "A1");
    row("the A1 noun before the B1 verb", "name", "имя", "A1");
    // The level belongs to the part of speech that leads the translation, not to the easiest one:
    // "call" has an A1 noun, yet its verb comes first, so A2 is expected.
    row("the A2 verb \"called\" speaks for, not the A1 noun", "call", "звать", "A2");
    row("an auxiliary keeps the dictionary's order", "can", "мочь", "A1");
    row("an auxiliary keeps the dictionary's order, will", "will", "воля", "B2");
    row("as it was: go", "go", "идти", "A1");
    row("as it was: time", "time", "время", "A1");
    row("as it was: hand", "hand", "рука", "A1");
    row("as it was: good", "good", "хороший", "A1");
}

// The built base's first translations and levels, made with the forms' use and the
// CEFR lists.
void TstStarter::firstTranslations() {
    QFETCH(QString, word);
    QFETCH(QString, first);
    QFETCH(QString, level);
    // Static because the test runs once per row: the first row parses the whole file and the later
    // ones reuse the result. Lines that don't parse are passed over here; generatedFile is the
    // test that fails on them.
    static QHash<QString, TeWord> words;
    if (words.isEmpty())
        for (const QString& line : FileLines(QStringLiteral(LEXARO_STARTER_FILE))) {
            TeWord w;
            if (ParseExchangeLine(line, w))
                words.insert(w.word, w);
        }
    // Looking up an absent word yields an empty TeWord, so a missing word is reported here and not
    // as a wrong translation. An unreadable file leaves the hash empty and fails here too.
    QVERIFY(words.contains(word));
    // Takes the text before the first separator, or the whole translation if it has a single item.
    QCOMPARE(words.value(word).translated.section(QStringLiteral(", "), 0, 0), first);
    QCOMPARE(LevelFlagsOf(words.value(word)), ExpectedLevelFlags(level));
}

// Other senses to pick a translation from: the dictionary's order, each short, none
// repeating an item of the translation or of another sense; the passed-over ones last.
void TstStarter::sensesToPickFrom() {
    QStringList senses;
    const TeWord kid = base_.Word(QStringLiteral("kid"), &senses);
    QVERIFY2(senses.contains(QString::fromUtf8("ребёнок, малыш")), qPrintable(senses.join('|')));
    QVERIFY(senses.size() <= 12);
    // Begins with the items of the translation and grows by every item seen in the loop, so each
    // sense is checked against the translation, all earlier senses and its own earlier items,
    // ignoring case.
    QStringList items = kid.translated.split(QStringLiteral(", "));
    for (const QString& sense : senses) {
        QVERIFY(sense.size() <= 80);
        for (const QString& item : sense.split(QStringLiteral(", "))) {
            QVERIFY2(!items.contains(item, Qt::CaseInsensitive), qPrintable(item));
            items << item;
        }
    }
    // "call" has more senses than the list takes.
    base_.Word(QStringLiteral("call"), &senses);
    // Exactly the limit that "kid" only has to keep within. The same list is passed to Word again,
    // so this also fails if the senses of "kid" were still in it.
    QCOMPARE(senses.size(), 12);
    const qsizetype signal = senses.indexOf(QString::fromUtf8("призыв, сигнал"));
    const qsizetype rollCall = senses.indexOf(QString::fromUtf8("перекличка"));
    // An absent sense has index -1. With signal at 0 or more and rollCall above it, both are
    // present and in the dictionary's order.
    QVERIFY2(signal >= 0 && rollCall > signal, qPrintable(senses.join('|')));
    base_.Word(QStringLiteral("crap"), &senses);
    // The whole list is compared: the senses passed over for the translation "чепуха" are still
    // offered, in this order.
    QCOMPARE(senses, QStringList({QString::fromUtf8("гречиха"), QString::fromUtf8("деньги")}));
}

void TstStarter::absentAsHeadwords_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("countsFor");
    QTest::newRow("a past") << "went"
                            << "go";
    QTest::newRow("a plural") << "children"
                              << "child";
    QTest::newRow("a form of be") << "was"
                                  << "be";
    QTest::newRow("the form, then a rare noun") << "are"
                                                << "be";
    QTest::newRow("a participle with a phrase") << "approved"
                                                << "approve";
}

// Forms whose entry only points to the base are no headwords: they count for the base.
void TstStarter::absentAsHeadwords() {
    QFETCH(QString, row);
    QFETCH(QString, countsFor);
    QCOMPARE(base_.CountsFor(row), countsFor);
}

// An empty countsFor means that the row adds its frequency to no headword. The rows cover plain
// headwords, pieces left when a contraction is split, regular forms, names and coarse words.
void TstStarter::rowsCountFor_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("countsFor");
    QTest::newRow("a headword") << "time"
                                << "time";
    QTest::newRow("capitalised") << "What"
                                 << "what";
    // The answer is the lower-case key, not the spelling of the word: Word gives "I" for the same
    // "i".
    QTest::newRow("I") << "I"
                       << "i";
    QTest::newRow("a") << "a"
                       << "a";
    QTest::newRow("fragment s") << "s"
                                << "";
    QTest::newRow("fragment don") << "don"
                                  << "";
    QTest::newRow("fragment ll") << "ll"
                                 << "";
    // Counts for nothing although it is also the past of "win": the row is treated as the piece of
    // "won't".
    QTest::newRow("fragment won of won't") << "won"
                                           << "";
    QTest::newRow("a single letter") << "x"
                                     << "";
    QTest::newRow("regular past the dictionary lacks") << "asked"
                                                       << "ask";
    QTest::newRow("regular plural the dictionary lacks") << "years"
                                                         << "year";
    // Taking off the ending alone leaves "stopp"; the doubled p has to be undone as well to reach
    // "stop".
    QTest::newRow("doubled consonant") << "stopped"
                                       << "stop";
    QTest::newRow("a person's name") << "Jack"
                                     << "";
    // Case decides here: "Jack" above counts for nothing, while "jack" counts for itself.
    QTest::newRow("the word, not the name") << "jack"
                                            << "jack";
    // The answer keeps the dot of the dictionary's headword, so it differs from the row even in
    // lower case. generatedFile passes over such rows for that reason.
    QTest::newRow("filed with a dot") << "Mr"
                                      << "mr.";
    QTest::newRow("unknown") << "gonna"
                             << "";
    QTest::newRow("coarse as a whole") << "fucking"
                                       << "";
    QTest::newRow("coarse in one sense only") << "bitch"
                                              << "bitch";
}

void TstStarter::rowsCountFor() {
    QFETCH(QString, row);
    QFETCH(QString, countsFor);
    QCOMPARE(base_.CountsFor(row), countsFor);
}

// The old notation uses one sign for several sounds, so the neighbours decide. Plain ɜ becomes ə
// but stays ɜ before a length mark; ɘ becomes ɒ alone and ɔ before a length mark or ɪ; ɛ becomes
// e. The arrows up and down turn into the primary and secondary stress marks, and the colon into
// ː.
void TstStarter::oldNotationInIpa_data() {
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("ipa");
    const auto row = [](const char* name, const char* old, const char* ipa) {
        QTest::newRow(name) << QString::fromUtf8(old) << QString::fromUtf8(ipa);
    };
    row("schwa and stress", "↗tʃɪldrɜn", "ˈtʃɪldrən");
    row("long ɜ", "bɜ:d", "bɜːd");
    row("əʊ", "gɜʊ", "gəʊ");
    row("ɔː", "bɘ:d", "bɔːd");
    row("short o", "nɘt", "nɒt");
    row("ɔɪ", "bɘɪ", "bɔɪ");
    row("eɪ", "tɛɪk", "teɪk");
    row("e alone", "wɛnt", "went");
    row("eə written with ɛ", "ðɛɜ", "ðeə");
    row("eə written with e", "ðeɜ", "ðeə");
    row("ɪə", "ʃɪɜ", "ʃɪə");
    row("ʊə", "ɜb↗dʒʊɜ", "əbˈdʒʊə");
    row("aɪə", "ɜ↗kwaɪɜ", "əˈkwaɪə");
    row("uː", "ʃʊ:t", "ʃuːt");
    row("iː", "twi:n", "twiːn");
    row("iː written with ɪ", "↗dɘgzmɪ:t", "ˈdɒgzmiːt");
    row("ɑː", "↗vɑ:sɪtɪ", "ˈvɑːsɪtɪ");
    row("secondary stress", "ɜ↘bri:vɪ↗ɛɪʃɜn", "əˌbriːvɪˈeɪʃən");
    row("əʊ in a plural", "oʊz", "əʊz");
    // The pair ɪɜ reads as the diphthong ɪə in the rows above. Here the length mark claims the ɜ,
    // so the two vowels stay apart.
    row("ɪ before a long ɜ", "rɪɜ:d", "rɪɜːd");
    row("a stray stress mark at the end", "↗ɘnɜ↘", "ˈɒnə");
    // The sign before the arrow is dropped along with its place in the word: the result starts at
    // the stress mark.
    row("a stray mark before the first stress", "ʌ↗dædɪ", "ˈdædɪ");
    row("k spelt c", "clæm", "klæm");
}

void TstStarter::oldNotationInIpa() {
    QFETCH(QString, old);
    QFETCH(QString, ipa);
    QCOMPARE(MuellerToIpa(old), ipa);
}

// In the raw text the stress mark stands right before the vowel, while the tidied form wants it
// before the consonants that open the syllable. In "ɪntˈɛnd" the t moves behind the mark and the n
// stays in the first syllable, giving "ɪnˈtend".
void TstStarter::espeakIpaTidied_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("ipa");
    const auto row = [](const char* name, const char* raw, const char* ipa) {
        QTest::newRow(name) << QString::fromUtf8(raw) << QString::fromUtf8(ipa);
    };
    row("stress before the onset", "ɪntˈɛnd", "ɪnˈtend");
    // As many consonants move as can open a syllable: of "kspɹ" the last three go behind the mark
    // and the k stays before it.
    row("a cluster that opens a syllable", "ɛkspɹˈɛʃən", "ekˈspreʃən");
    row("one syllable, no stress", "blˈɒnd", "blɒnd");
    row("espeak's a, ɹ and final i", "hˈapi", "ˈhæpɪ");
    // The tie bars go and ː stays. With a single syllable the stress mark is dropped too, as in
    // "blɒnd".
    row("ties and length kept apart", "t͡ʃˈɜːt͡ʃ", "tʃɜːtʃ");
}

void TstStarter::espeakIpaTidied() {
    QFETCH(QString, raw);
    QFETCH(QString, ipa);
    QCOMPARE(TidyEspeakIpa(raw), ipa);
}

void TstStarter::missingInputFailsWithoutWriting_data() {
    QTest::addColumn<QString>("missing");
    QTest::newRow("dictionary") << "--dict";
    QTest::newRow("index") << "--index";
    QTest::newRow("frequencies") << "--frequencies";
    // The option is given twice and the test replaces the path after the first one, so the second
    // list is still there and the tool has to fail over one missing list out of two.
    QTest::newRow("CEFR list") << "--cefr";
}

void TstStarter::missingInputFailsWithoutWriting() {
    QFETCH(QString, missing);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("starter.csve"));
    const QString absent = dir.filePath(QStringLiteral("absent"));
    QStringList args{
        QStringLiteral("--dict"),        kDict,        QStringLiteral("--index"), kIndex,
        QStringLiteral("--frequencies"), kFrequencies, QStringLiteral("--cefr"),  kCefrJ,
        QStringLiteral("--cefr"),        kCefrC,       QStringLiteral("--out"),   out};
    // The arguments are pairs of option and value, so the entry after the option is its path. The
    // other inputs stay real, which leaves the absent path as the only reason to fail.
    args[args.indexOf(missing) + 1] = absent;
    QProcess p;
    p.start(QStringLiteral(LEXARO_STARTER_TOOL), args);
    QVERIFY(p.waitForFinished(60000));
    QVERIFY(p.exitCode() != 0);
    // The error output must name the path, so that a user with several inputs can tell which one
    // is missing.
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(absent));
    QVERIFY(!QFile::exists(out));
    // Goes further than the check above: no file may be left under another name either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

// The tool's first words are the generated base's first words, ranks and all.
void TstStarter::toolWritesTheFirstWordsOfTheBase() {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("first.csve"));
    QProcess p;
    p.start(QStringLiteral(LEXARO_STARTER_TOOL),
            {QStringLiteral("--dict"), kDict, QStringLiteral("--index"), kIndex,
             QStringLiteral("--frequencies"), kFrequencies, QStringLiteral("--cefr"), kCefrJ,
             QStringLiteral("--cefr"), kCefrC, QStringLiteral("--out"), out,
             QStringLiteral("--count"), QStringLiteral("150")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // Whole lines are compared, so --count may only cut the output short and not alter ranks or
    // fields. If the tool or one of its inputs changes any of these 150 lines, the test fails
    // until the stored base is generated anew.
    QCOMPARE(FileLines(out), FileLines(QStringLiteral(LEXARO_STARTER_FILE)).mid(0, 150));
}

// Reads the finished file as a user's import would get it: first the raw bytes, then every line,
// then samples of known words, and last a comparison with the frequency list.
void TstStarter::generatedFile() {
    QByteArray raw;
    const QStringList lines = FileLines(QStringLiteral(LEXARO_STARTER_FILE), &raw);
    QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
    QVERIFY(raw.endsWith("\r\n"));
    // Equal counts mean that no LF stands without its CR. FileLines splits on the pair only and
    // would leave a lone LF hidden in a line.
    QCOMPARE(raw.count("\r\n"), raw.count('\n'));
    QCOMPARE(lines.size(), 5000);

    QHash<QString, TeWord> words;
    int translated = 0, transcribed = 0, levelled = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // 35 separators make 36 fields, empty ones included.
        QCOMPARE(lines[i].count(QLatin1Char(';')), 35);
        TeWord w;
        QVERIFY(ParseExchangeLine(lines[i], w));
        QVERIFY(!w.word.isEmpty());
        QVERIFY2(!words.contains(w.word), qPrintable(w.word));
        translated += !w.translated.isEmpty();
        transcribed += !w.transkript.isEmpty();
        // Rank flags by position: each word has its class and every larger one.
        const int rank = i + 1;
        // At rank 150, for example, top100 is false while top200 and every larger class are true.
        // Since the rank is the position in the file, reordering the lines breaks these checks.
        QCOMPARE(w.top5000, true);
        QCOMPARE(w.top3000, rank <= 3000);
        QCOMPARE(w.top2000, rank <= 2000);
        QCOMPARE(w.top1000, rank <= 1000);
        QCOMPARE(w.top500, rank <= 500);
        QCOMPARE(w.top200, rank <= 200);
        QCOMPARE(w.top100, rank <= 100);
        // Level flags are cumulative like the rank flags.
        QVERIFY(!w.A1 || w.A2);
        QVERIFY(!w.A2 || w.B1);
        QVERIFY(!w.B1 || w.B2);
        QVERIFY(!w.B2 || w.C1);
        QVERIFY(!w.C1 || w.C2);
        // By the chain just checked, a word of any level has C2 set, so this one flag counts all
        // words with a level.
        levelled += w.C2;
        QVERIFY(!w.hidden && !w.theme1 && w.note.isEmpty());
        words.insert(w.word, w);
    }
    // Lower bounds, as the sources don't cover every word: of 5000, up to 300 may lack a
    // translation, 100 a transcription and 1200 a level.
    QVERIFY2(translated >= 4700, qPrintable(QString::number(translated)));
    QVERIFY2(transcribed >= 4900, qPrintable(QString::number(transcribed)));
    QVERIFY2(levelled >= 3800, qPrintable(QString::number(levelled)));

    QVERIFY(words.value(QStringLiteral("go")).top100);
    QVERIFY(words.value(QStringLiteral("go")).A1);
    // Not A2 but B1 means exactly B1, because the chain above rules out A1 when A2 is not set.
    QVERIFY(!words.value(QStringLiteral("abandon")).A2 &&
            words.value(QStringLiteral("abandon")).B1);
    QCOMPARE(words.value(QStringLiteral("go")).verb3, QStringLiteral("gone"));
    for (const char* form : {"went", "children", "was", "s", "don"})
        QVERIFY2(!words.contains(QString::fromLatin1(form)), form);

    // Every word of the list's first 100 rows that is a headword of its own is there.
    QList<TFrequencyRow> rows;
    QString error;
    QVERIFY2(ReadFrequencies(kFrequencies, rows, &error), qPrintable(error));
    // The keys of words keep their spelling, such as "I", whereas the list rows are compared in
    // lower case, so a lowered copy is needed for the lookup.
    QSet<QString> lower;
    for (auto it = words.cbegin(); it != words.cend(); ++it)
        lower.insert(it.key().toLower());
    int headwords = 0;
    for (const TFrequencyRow& row : rows.mid(0, 100)) {
        const QString w = row.word.toLower();
        // Only a row that counts for itself has to be in the base: "went" counts for "go" and is
        // passed over.
        if (base_.CountsFor(row.word) != w)
            continue; // a fragment, a pointing form or not in the dictionary
        ++headwords;
        QVERIFY2(lower.contains(w), qPrintable(row.word));
    }
    // Keeps the loop from passing emptily: if CountsFor sent most rows elsewhere, few or no words
    // would have been looked up.
    QVERIFY(headwords >= 60);
}

// Runs with a QCoreApplication and no window system, which is enough for the files and processes
// used here. The moc file below is included because the Q_OBJECT class is defined in this source
// and not in a header.
QTEST_GUILESS_MAIN(TstStarter)
#include "tst_starter.moc"
