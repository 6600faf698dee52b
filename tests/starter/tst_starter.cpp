// The starter word base: words read from Mueller's real dictionary, the old
// transcription notation in IPA, the frequency rows a headword counts, the tool's
// command line and the generated exchange file as a whole.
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

const QString kDictDir = QStringLiteral(LEXARO_DICTD_DIR);
const QString kDict = kDictDir + QStringLiteral("/mueller7.dict.dz");
const QString kIndex = kDictDir + QStringLiteral("/mueller7.index");
const QString kFrequencies =
    QStringLiteral(LEXARO_RESOURCES "/starter/subtlex-word-frequencies.tsv");

QStringList FileLines(const QString& path, QByteArray* raw = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    if (raw)
        *raw = data;
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TstStarter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void words_data();
    void words();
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
    TStarterBase base_;
};

void TstStarter::initTestCase() {
    QString error;
    QVERIFY2(base_.Open(kDict, kIndex, &error), qPrintable(error));
}

void TstStarter::words_data() {
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("transcription"); // "*": any, but not empty
    QTest::addColumn<QString>("verb2");
    QTest::addColumn<QString>("verb3");
    QTest::addColumn<QString>("flags");      // the flags set, as kWordFlags names them
    QTest::addColumn<QString>("translated"); // a part the translation holds

    QTest::newRow("go") << "go"
                        << "go" << QString::fromUtf8("gəʊ") << "went"
                        << "gone"
                        << "irregular noun verb" << QString::fromUtf8("идти");
    QTest::newRow("be: two pasts") << "be"
                                   << "be" << QString::fromUtf8("biː") << "was, were"
                                   << "been"
                                   << "irregular verb" << QString::fromUtf8("быть");
    QTest::newRow("take") << "take"
                          << "take" << QString::fromUtf8("teɪk") << "took"
                          << "taken"
                          << "irregular noun verb" << QString::fromUtf8("брать");
    QTest::newRow("have: one form for both") << "have"
                                             << "have" << QString::fromUtf8("hæv") << "had"
                                             << "had"
                                             << "irregular noun verb" << QString::fromUtf8("иметь");
    QTest::newRow("can: a modal has no participle")
        << "can"
        << "can" << QString::fromUtf8("kæn") << "could"
        << ""
        << "irregular noun verb" << QString::fromUtf8("мочь");
    QTest::newRow("good: better - best is no verb")
        << "good"
        << "good" << QString::fromUtf8("gʊd") << ""
        << ""
        << "noun adjective" << QString::fromUtf8("хороший");
    QTest::newRow("quickly") << "quickly"
                             << "quickly" << QString::fromUtf8("ˈkwɪklɪ") << ""
                             << ""
                             << "adverb" << QString::fromUtf8("быстро");
    QTest::newRow("the: an article") << "the"
                                     << "the" << QString::fromUtf8("ðiː") << ""
                                     << ""
                                     << "adverb other" << QString::fromUtf8("определённый артикль");
    QTest::newRow("I keeps its capital, the letter's noun does not count")
        << "i"
        << "I" << QString::fromUtf8("aɪ") << ""
        << ""
        << "pronoun" << QString::fromUtf8("я");
    QTest::newRow("What is an ordinary word") << "What"
                                              << "what" << QString::fromUtf8("wɒt") << ""
                                              << ""
                                              << "pronoun" << QString::fromUtf8("что");
    QTest::newRow("yeah: an unmarked particle") << "yeah"
                                                << "yeah" << QString::fromUtf8("jeə") << ""
                                                << ""
                                                << "other" << QString::fromUtf8("да");
    QTest::newRow("okay: the entry it refers to")
        << "okay"
        << "okay" << QString::fromUtf8("ˈəʊˈkeɪ") << ""
        << ""
        << "noun verb adjective other" << QString::fromUtf8("всё в порядке");
    QTest::newRow("blond: no transcription in the dictionary")
        << "blond"
        << "blond"
        << "*"
        << ""
        << ""
        << "noun adjective" << QString::fromUtf8("белокурый");
}

void TstStarter::words() {
    QFETCH(QString, headword);
    QFETCH(QString, word);
    QFETCH(QString, transcription);
    QFETCH(QString, verb2);
    QFETCH(QString, verb3);
    QFETCH(QString, flags);
    QFETCH(QString, translated);
    const TeWord w = base_.Word(headword);
    QCOMPARE(w.word, word);
    if (transcription == QLatin1String("*"))
        QVERIFY(!w.transkript.isEmpty());
    else
        QCOMPARE(w.transkript, transcription);
    QCOMPARE(w.verb2, verb2);
    QCOMPARE(w.verb3, verb3);
    QCOMPARE(SetFlagNames(w).join(QLatin1Char(' ')), flags);
    QVERIFY2(w.translated.contains(translated), qPrintable(w.translated));
    QVERIFY(w.translated.count(QStringLiteral(", ")) <= 4);
    QVERIFY(w.translated.size() <= 150);
    QVERIFY(!w.translated.contains(QLatin1Char(';')));
    // The forms' transcriptions come from their own entries, one per form.
    if (!verb2.isEmpty()) {
        QCOMPARE(w.transkript2.count(QStringLiteral(", ")), verb2.count(QStringLiteral(", ")));
        QVERIFY(!w.transkript2.isEmpty());
    }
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

void TstStarter::rowsCountFor_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("countsFor");
    QTest::newRow("a headword") << "time"
                                << "time";
    QTest::newRow("capitalised") << "What"
                                 << "what";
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
    QTest::newRow("fragment won of won't") << "won"
                                           << "";
    QTest::newRow("a single letter") << "x"
                                     << "";
    QTest::newRow("regular past the dictionary lacks") << "asked"
                                                       << "ask";
    QTest::newRow("regular plural the dictionary lacks") << "years"
                                                         << "year";
    QTest::newRow("doubled consonant") << "stopped"
                                       << "stop";
    QTest::newRow("a person's name") << "Jack"
                                     << "";
    QTest::newRow("the word, not the name") << "jack"
                                            << "jack";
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
    row("ɪ before a long ɜ", "rɪɜ:d", "rɪɜːd");
    row("a stray stress mark at the end", "↗ɘnɜ↘", "ˈɒnə");
    row("a stray mark before the first stress", "ʌ↗dædɪ", "ˈdædɪ");
    row("k spelt c", "clæm", "klæm");
}

void TstStarter::oldNotationInIpa() {
    QFETCH(QString, old);
    QFETCH(QString, ipa);
    QCOMPARE(MuellerToIpa(old), ipa);
}

void TstStarter::espeakIpaTidied_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("ipa");
    const auto row = [](const char* name, const char* raw, const char* ipa) {
        QTest::newRow(name) << QString::fromUtf8(raw) << QString::fromUtf8(ipa);
    };
    row("stress before the onset", "ɪntˈɛnd", "ɪnˈtend");
    row("a cluster that opens a syllable", "ɛkspɹˈɛʃən", "ekˈspreʃən");
    row("one syllable, no stress", "blˈɒnd", "blɒnd");
    row("espeak's a, ɹ and final i", "hˈapi", "ˈhæpɪ");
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
}

void TstStarter::missingInputFailsWithoutWriting() {
    QFETCH(QString, missing);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("starter.csve"));
    const QString absent = dir.filePath(QStringLiteral("absent"));
    QStringList args{
        QStringLiteral("--dict"),        kDict,        QStringLiteral("--index"), kIndex,
        QStringLiteral("--frequencies"), kFrequencies, QStringLiteral("--out"),   out};
    args[args.indexOf(missing) + 1] = absent;
    QProcess p;
    p.start(QStringLiteral(LEXARO_STARTER_TOOL), args);
    QVERIFY(p.waitForFinished(60000));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(absent));
    QVERIFY(!QFile::exists(out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

// The tool's first words are the generated base's first words, ranks and all.
void TstStarter::toolWritesTheFirstWordsOfTheBase() {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("first.csve"));
    QProcess p;
    p.start(QStringLiteral(LEXARO_STARTER_TOOL),
            {QStringLiteral("--dict"), kDict, QStringLiteral("--index"), kIndex,
             QStringLiteral("--frequencies"), kFrequencies, QStringLiteral("--out"), out,
             QStringLiteral("--count"), QStringLiteral("150")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(FileLines(out), FileLines(QStringLiteral(LEXARO_STARTER_FILE)).mid(0, 150));
}

void TstStarter::generatedFile() {
    QByteArray raw;
    const QStringList lines = FileLines(QStringLiteral(LEXARO_STARTER_FILE), &raw);
    QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
    QVERIFY(raw.endsWith("\r\n"));
    QCOMPARE(raw.count("\r\n"), raw.count('\n'));
    QCOMPARE(lines.size(), 5000);

    QHash<QString, TeWord> words;
    int translated = 0, transcribed = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines[i].count(QLatin1Char(';')), 35);
        TeWord w;
        QVERIFY(ParseExchangeLine(lines[i], w));
        QVERIFY(!w.word.isEmpty());
        QVERIFY2(!words.contains(w.word), qPrintable(w.word));
        translated += !w.translated.isEmpty();
        transcribed += !w.transkript.isEmpty();
        // Rank flags by position: each word has its class and every larger one.
        const int rank = i + 1;
        QCOMPARE(w.top5000, true);
        QCOMPARE(w.top3000, rank <= 3000);
        QCOMPARE(w.top2000, rank <= 2000);
        QCOMPARE(w.top1000, rank <= 1000);
        QCOMPARE(w.top500, rank <= 500);
        QCOMPARE(w.top200, rank <= 200);
        QCOMPARE(w.top100, rank <= 100);
        QVERIFY(!w.A1 && !w.C2 && !w.hidden && !w.theme1 && w.note.isEmpty());
        words.insert(w.word, w);
    }
    QVERIFY2(translated >= 4700, qPrintable(QString::number(translated)));
    QVERIFY2(transcribed >= 4900, qPrintable(QString::number(transcribed)));

    QVERIFY(words.value(QStringLiteral("go")).top100);
    QCOMPARE(words.value(QStringLiteral("go")).verb3, QStringLiteral("gone"));
    for (const char* form : {"went", "children", "was", "s", "don"})
        QVERIFY2(!words.contains(QString::fromLatin1(form)), form);

    // Every word of the list's first 100 rows that is a headword of its own is there.
    QList<TFrequencyRow> rows;
    QString error;
    QVERIFY2(ReadFrequencies(kFrequencies, rows, &error), qPrintable(error));
    QSet<QString> lower;
    for (auto it = words.cbegin(); it != words.cend(); ++it)
        lower.insert(it.key().toLower());
    int headwords = 0;
    for (const TFrequencyRow& row : rows.mid(0, 100)) {
        const QString w = row.word.toLower();
        if (base_.CountsFor(row.word) != w)
            continue; // a fragment, a pointing form or not in the dictionary
        ++headwords;
        QVERIFY2(lower.contains(w), qPrintable(row.word));
    }
    QVERIFY(headwords >= 60);
}

QTEST_GUILESS_MAIN(TstStarter)
#include "tst_starter.moc"
