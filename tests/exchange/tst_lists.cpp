// The maintenance window's word lists: merging translations, the form splitter, the
// variant join and the line parsers, on the examples the lists are made of.
#include "WordFlags.h"
#include "uListMerge.h"

#include <QtTest>

// Most slots come in pairs: Qt Test runs the _data slot first to fill a table, then runs the slot
// of the same name once per row. QFETCH finds a column by its name and type, so both must agree in
// the two slots of a pair. The functions under test are called directly on strings, with no base
// or window, and the slots share no state, so their order does not matter.
class TstLists : public QObject {
    Q_OBJECT

private slots:
    void splitCommaList_data();
    void splitCommaList();
    void mergeTranslations_data();
    void mergeTranslations();
    void formEntryAndJoin();
    void threeColumnList_data();
    void threeColumnList();
    void fourColumnLine_data();
    void fourColumnLine();
    void levelsLine_data();
    void levelsLine();
    void irregularVerbLine();
    void rebuiltLineCountsTheDigitsOfItsIndex_data();
    void rebuiltLineCountsTheDigitsOfItsIndex();
};

void TstLists::splitCommaList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("trimmed, empties dropped")
        << QString::fromUtf8(" дом , , здание,")
        << QStringList{QString::fromUtf8("дом"), QString::fromUtf8("здание")};
    // The input runs to e12 but the expected list stops at e10, so e11 and e12 must be dropped and
    // not glued to the tenth entry.
    QStringList twelve, ten;
    for (int i = 1; i <= 12; ++i) {
        twelve << QString("e%1").arg(i);
        if (i <= 10)
            ten << QString("e%1").arg(i);
    }
    QTest::newRow("at most 10") << twelve.join(",") << ten;
    // Two blanks must give a list of no entries, which differs from a list holding one empty
    // string.
    QTest::newRow("empty") << "  " << QStringList{};
}

void TstLists::splitCommaList() {
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(SplitCommaList(text), entries);
}

void TstLists::mergeTranslations_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("merged");
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    // "здание" is in both lists and comes first, then "дом" from the file, then "жильё" from the
    // stored list.
    QTest::newRow("both first, then the file's, then the stored")
        << u("дом, здание") << u("здание, жильё") << u("здание, дом, жильё");
    // The same two lists with their roles changed: "здание" still leads, but now "жильё" is the
    // file's and goes before "дом". The argument order therefore decides the result.
    QTest::newRow("swapped") << u("здание, жильё") << u("дом, здание") << u("здание, жильё, дом");
    QTest::newRow("case ignored, the file's spelling") << u("Дом") << u("дом") << u("Дом");
    QTest::newRow("nothing stored normalises the file") << u(" a ,b,, c") << ""
                                                        << "a, b, c";
    QTest::newRow("nothing in the file") << ""
                                         << "x, y"
                                         << "x, y";
    // The one stored "a" is matched by the file's "a". The file's "A" then finds no stored entry
    // left to match and follows as the file's own, so it is not lost as a duplicate.
    QTest::newRow("a stored entry is used once") << "a, A"
                                                 << "a"
                                                 << "a, A";
}

void TstLists::mergeTranslations() {
    QFETCH(QString, file);
    QFETCH(QString, stored);
    QFETCH(QString, merged);
    // The comparison follows the locale's lower case whatever the system's locale is.
    QCOMPARE(MergeTranslations(file, stored, QLocale(QLocale::Russian)), merged);
}

void TstLists::formEntryAndJoin() {
    QCOMPARE(SplitFormEntry(" was [wɒz] "), (TMyTwoWords{"was", "wɒz"}));
    QCOMPARE(SplitFormEntry("were"), (TMyTwoWords{"were", ""}));
    // Without the closing bracket the transcription runs to the end of the entry.
    QCOMPARE(SplitFormEntry("got [gɒt"), (TMyTwoWords{"got", "gɒt"}));
    // An empty variant at the end adds no separator, so unused slots can be passed along with the
    // filled ones.
    QCOMPARE(JoinVariants({"was", "were", ""}), QString("was, were"));
    QCOMPARE(JoinVariants({"", "gotten"}), QString(", gotten")); // an empty first stays
}

void TstLists::threeColumnList_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields"); // word, transcription, translation
    // Only the piece after the last ";" is trimmed. The pieces before it keep their blanks, which
    // is why "cat " and " kæt " are expected as they stand.
    QTest::newRow("three") << "cat ; kæt ;  кошка " << QStringList{"cat ", " kæt ", "кошка"};
    QTest::newRow("two") << "cat; kæt " << QStringList{"cat", "kæt", ""};
    // A line without ";" yields three empty fields; the text is not taken as the word.
    QTest::newRow("no separator") << "cat" << QStringList{"", "", ""};
}

void TstLists::threeColumnList() {
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    const TTreeWords t = ParseThreeColumnList(line);
    QCOMPARE((QStringList{t.word, t.transkr, t.transl}), fields);
}

void TstLists::fourColumnLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields"); // part, word, transcription, translation
    QTest::addColumn<QString>("flag");
    QTest::newRow("'-' is no transcription")
        << "noun;house;-;дом" << QStringList{"noun", "house", "", "дом"} << "noun";
    // The transcription loses its leading blank here but keeps the trailing one, unlike in the
    // three-column list, where both stay.
    QTest::newRow("phrasal verb") << "p. v.;give up; ˌɡɪv ˈʌp ;сдаваться"
                                  << QStringList{"p. v.", "give up", "ˌɡɪv ˈʌp ", "сдаваться"}
                                  << "pverb";
    QTest::newRow("word only") << "adj.; big " << QStringList{"adj.", "big", "", ""} << "adjective";
    QTest::newRow("unknown part") << "conj.;and;ænd" << QStringList{"conj.", "and", "ænd", ""}
                                  << "";
}

void TstLists::fourColumnLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(QString, flag);
    const TTreeWords t = ParseFourColumnLine(line);
    QCOMPARE((QStringList{t.Part, t.word, t.transkr, t.transl}), fields);
    TeWord w;
    // An empty flag column in the table means the part is unknown: SetPartFlag must return false
    // and leave the fresh word without flags.
    QCOMPARE(SetPartFlag(t.Part, w), !flag.isEmpty());
    // Going through the whole table, and not just the expected flag, also catches a part that sets
    // a second flag.
    for (const auto& f : kWordFlags)
        QCOMPARE(w.*f.field, flag == QLatin1String(f.column));
}

void TstLists::levelsLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("flags"); // every flag set, by column
    QTest::addColumn<QString>("note");
    // The word keeps its trailing blank while the note is trimmed. A1 switches on the five levels
    // above it as well.
    QTest::newRow("noun, A1 and every higher level")
        << "1;house ;noun;x;A1; a building "
        << "house " << QStringList{"noun", "A1", "A2", "B1", "B2", "C1", "C2"} << "a building";
    QTest::newRow("lower-case level sets none") << "3;quickly;adv.;x;b1;"
                                                << "quickly" << QStringList{"adverb"} << "";
    // Parts are found as pieces of the text: "verb" occurs inside "adverb", but "adv." does not,
    // so this line makes a verb.
    QTest::newRow("\"adverb\" holds \"verb\", not \"adv.\"")
        << "5;fast;adverb;x;C1;"
        << "fast" << QStringList{"verb", "C1", "C2"} << "";
    QTest::newRow("pron. alone") << "4;they;pron.;x;A2;"
                                 << "they" << QStringList{"pronoun", "A2", "B1", "B2", "C1", "C2"}
                                 << "";
    // "modal_v." gives verb, "number" gives numeral and "prep." gives preposition, while the
    // capital in "Noun" keeps it from matching.
    QTest::newRow("several parts, case matters")
        << "2;can;modal_v., Noun, number, prep.;x;B2;"
        << "can" << QStringList{"verb", "numeral", "preposition", "B2", "C1", "C2"} << "";
    QTest::newRow("no ';' after the level: it is the note")
        << "6;it;pron.;x;A1"
        << "it" << QStringList{"pronoun"} << "A1";
    QTest::newRow("number only") << "7"
                                 << "" << QStringList{} << "";
}

void TstLists::levelsLine() {
    QFETCH(QString, line);
    QFETCH(QString, word);
    QFETCH(QStringList, flags);
    QFETCH(QString, note);
    const TeWord w = ParseLevelsLine(line);
    QCOMPARE(w.word, word);
    // Lists compare element by element, so an extra flag fails and the expected names must stand
    // in the order SetFlagNames gives them.
    QCOMPARE(SetFlagNames(w), flags);
    QCOMPARE(w.note, note);
}

void TstLists::irregularVerbLine() {
    const TWordFromIrreg v =
        ParseIrregLine("7; be [biː]; was [wɒz], were [wɜː]; been [biːn]; быть, находиться");
    QCOMPARE(v.word, QString("be"));
    QCOMPARE(v.transkript, QString("biː"));
    // The line has two past forms, so the third slot is empty and JoinVariants leaves it out.
    QCOMPARE(JoinVariants({v.verb2[0].w, v.verb2[1].w, v.verb2[2].w}), QString("was, were"));
    QCOMPARE(JoinVariants({v.verb2[0].t, v.verb2[1].t, v.verb2[2].t}), QString("wɒz, wɜː"));
    QCOMPARE(v.verb3[0], (TMyTwoWords{"been", "biːn"}));
    QCOMPARE(v.translated, QString::fromUtf8("быть, находиться"));
    // The third variant is the whole rest after the second ",".
    const TWordFromIrreg w = ParseIrregLine("1;get;got, got, gat, gotten;gotten;x");
    QCOMPARE(w.verb2[2].w, QString("gat, gotten"));
    // A field is read only when a ";" follows it.
    const TWordFromIrreg short1 = ParseIrregLine("1; go [ɡəʊ]");
    QVERIFY(short1.word.isEmpty());
}

// The index counts from 0, and its own digits set the number of x: 0 gives one, 10 gives two, 100
// gives three.
void TstLists::rebuiltLineCountsTheDigitsOfItsIndex_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("start");
    QTest::newRow("first line") << 0 << "x;";
    QTest::newRow("eleventh line") << 10 << "xx;";
    QTest::newRow("line 101") << 100 << "xxx;";
}

void TstLists::rebuiltLineCountsTheDigitsOfItsIndex() {
    QFETCH(int, index);
    QFETCH(QString, start);
    const TWordFromIrreg v = ParseIrregLine("1;be [biː];was [wɒz],were [wɜː];been;быть");
    const QString line = RebuiltIrregLine(v, index);
    QVERIFY(line.startsWith(start));
    // Apart from the number, the line comes back as read except for the blank now put after the
    // comma between variants. "been" had no transcription and gets no brackets.
    QCOMPARE(line.mid(start.size()), QString::fromUtf8("be [biː];was [wɒz], were [wɜː];been;быть"));
}

QTEST_MAIN(TstLists)
#include "tst_lists.moc"
