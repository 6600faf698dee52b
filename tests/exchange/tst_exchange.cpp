// Word exchange files and three-column files: the line formats, the exports, the
// replacement of the base, the edits and three-column imports, and the dialog that
// runs them, on real bases and real files.
#include "Files.h"
#include "FullDisk.h"
#include "JobWait.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "TestBase.h"
#include "WordFlags.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uConstructor.h"
#include "uDelQuest.h"
#include "uExchangeCommands.h"
#include "uExchangeFormat.h"
#include "uExchangeJobs.h"
#include "uGlobals.h"
#include "uJobMark.h"
#include "uMain.h"
#include "uMarksJobs.h"
#include "uWordList.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace {

// The owner of the jobs in these tests: records what the jobs showed and asks to
// stop after a given number of progress steps.
struct TestHost : TJobHost {
    // HostWindow() hands out the address of this widget, so a host must stay alive until its jobs
    // have ended. The helpers exportNow() and runImport() wait for the job before they return; a
    // test that launches a job itself calls waitForJobs() while its host is still in scope.
    QWidget window;
    // Only the frame around a job is noted here. Positions, the maximum, log lines and "done"
    // messages go to fields of their own, so a test can compare the whole list exactly whatever
    // the number of lines in its file.
    QStringList steps; // the window steps in order
    QStringList log;
    QList<int> positions;
    int max = 0;
    int done = 0;
    // Counts the positions recorded, not the value shown: with 5 the fifth positive position
    // raises the stop. The default -1 leaves the stop down, and 0 would raise it at the first
    // ProgressPos() call, even one with position 0.
    int stopAfter = -1; // progress positions before the stop button is "pressed"
    bool stop = false;
    // Lets a test act in the middle of a job. It is tested before the call because calling an
    // empty std::function throws.
    std::function<void(int)> onPosition;

    QWidget* HostWindow() override { return &window; }
    void ImportProcessOn() override { steps << "on"; }
    void ImportProcessOff() override { steps << "off"; }
    void DoWriteWordSet() override { steps << "save exercise"; }
    void ReloadLastSet() override { steps << "reload exercise"; }
    void RefreshList() override { steps << "refresh"; }
    void SetStatusText(const QString& t) override { steps << "status " + t; }
    void ProgressShow() override { steps << "progress"; }
    void ProgressMax(int m) override { max = m; }
    // The order matters to the tests: the position is recorded first, then the stop is decided
    // from the number recorded, then the test's own hook runs and sees both. A position of 0 or
    // less is not recorded but still reaches the hook.
    void ProgressPos(int p) override {
        if (p > 0)
            positions << p;
        if (stopAfter >= 0 && positions.size() >= stopAfter)
            stop = true;
        if (onPosition)
            onPosition(p);
    }
    void ProgressHide() override { steps << "progress hidden"; }
    void AddLogLine(const QString& l) override { log << l; }
    void ShowMyDoneMessage() override { ++done; }
    bool StopPressed() override { return stop; }
    // Clears the flag that ProgressPos() raised and leaves a trace in the steps. A test that
    // stopped a job can thus check that the job itself cleared the stop at its end, and where
    // among the end steps it did so.
    void ResetStop() override {
        stop = false;
        steps << "reset stop";
    }
    // Recorded because not each job locks: the expected steps of the replacement and of the
    // three-column import hold "lock" and "unlock", those of the learned list and of the
    // collections do not.
    void LockControls() override { steps << "lock"; }
    void UnlockControls() override { steps << "unlock"; }
};

// The 36 fields of a line from the texts, the set flags (by column name) and the note.
QString line(const QStringList& texts, const QStringList& flags, const QString& note) {
    // Builds the expected line without ExchangeLine(), so the writer is checked against something
    // independent. Seven texts, one field for each entry of kWordFlags and the note are joined as
    // they are: a ';' inside the note simply becomes one more separator, which some rows below use
    // on purpose.
    QStringList fields = texts;
    // The texts given are padded to seven so that the first flag lands in the eighth field. A list
    // of more than seven texts would push the flags out of their places.
    while (fields.size() < 7)
        fields << QString();
    for (const auto& f : kWordFlags)
        fields << (flags.contains(QLatin1String(f.column)) ? QStringLiteral("1") : QString());
    fields << note;
    return fields.join(QLatin1Char(';'));
}

// Sets the texts most tests need and leaves forms, flags, note and number at their defaults. The
// number is given by the base when the word is added, so N means something only in words read back
// through stored().
TeWord word(const QString& text, const QString& transkript = {}, const QString& translated = {}) {
    TeWord w;
    w.word = text;
    w.transkript = transkript;
    w.translated = translated;
    return w;
}

} // namespace

// Each test starts from a fresh folder and an empty base, so words are numbered 1, 2, 3 in the
// order they are added. Many tests rely on this when they mark a word by a literal number or index
// the list from stored(). Qt Test runs a slot ending in _data first and then the test of the same
// name once for each of its rows.
class TstExchange : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Line formats.
    void exchangeLineReadsByPosition_data();
    void exchangeLineReadsByPosition();
    void exchangeLineWritesFlagsAndBreaks();
    void threeColumnLine_data();
    void threeColumnLine();
    void latinCaseOnlyComparison_data();
    void latinCaseOnlyComparison();
    void sameWordContentAndMerge();
    void exportNames_data();
    void exportNames();

    // Exports.
    void exportWritesTheKnownBytes();
    void exportOfAnEmptyBaseIsTheByteOrderMarkAlone();
    void exportToAFullDiskSaysWhy();
    void threeColumnExportOrdersByWord();

    // Replacement.
    void replacementRoundTripGivesTheSameBytes();
    void replacementSkipsWhatIsNotAWordAndNumbersFromOne();
    void replacementKeepsTheBaseWhenTheFileHasNoWord();
    void replacementStopsAfterTheLineInHand();
    void replacementLeavesACopyThatReadsBack();
    void closingStopsAReplacementAndTheNextStartSaysSo();
    void replacementTakesAnyFile_data();
    void replacementTakesAnyFile();
    void starterWordsReadBackThroughTheReplacement();
    void doubtfulFilesAreAskedAboutFirst_data();
    void doubtfulFilesAreAskedAboutFirst();
    void importsUndoEveryWriteOnAFaultOfTheBase_data();
    void importsUndoEveryWriteOnAFaultOfTheBase();
    void reportsShowControlCharactersVisibly();

    // Three-column and edits imports.
    void threeColumnImportAddsAndUpdates();
    void threeColumnImportMatchesTheExactWord();
    void editsOfTheJustExportedFileWriteNothing();
    void editsMergeIntoTheStoredWord();
    void repeatedWordRoundTripsWriteNothing_data();
    void repeatedWordRoundTripsWriteNothing();
    void repeatedWordLineMatchingNoRowIsLeft_data();
    void repeatedWordLineMatchingNoRowIsLeft();

    // The dialog.
    void dialogModes_data();
    void dialogModes();
    void dialogShortSectionReplacesOnlyItsLines();
    void dialogRefusesToCloseWhileAJobRuns();
    void dialogDeletesAllWordsAfterTheQuestion();

    // The main window's commands.
    void mainWindowCommandsFollowTheJobFlag();
    void replacementThroughTheMenuAndTheDialogs();
    void filteredExportTakesTheConstructorsConditions();

    // Learned-marks files and collections.
    void learnedFileRestoresExactlyItsWords();
    void learnedLinesAreTakenAsTheyAre();
    void learnedMarksReachEveryRowOfARepeatedWord();
    void emptyLearnedFileLeavesTheStatusBarClear();
    void collectionFromAnyWordFile_data();
    void collectionFromAnyWordFile();
    void collectionWordsAlreadyThereAreNotWrittenAgain();
    void removingAllMarksAsksFirst();
    void fullCycleKeepsMarksAndCollections();
    void wordListsTakeAnyFile_data();
    void wordListsTakeAnyFile();

private:
    // Declared in the order they are built. Members are destroyed in reverse, so even without
    // cleanup() the store would go before the base it is connected to, and the base before the
    // folder.
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<TestBase> base_;
    std::unique_ptr<TDM> dm_;

    // A word that cannot be added is recorded as a failure of the running test, but QVERIFY
    // returns only from this helper, so the statements after the call in the test still run.
    void add(const TeWord& w) { QVERIFY(dm_->AddNewWord(w).Ok); }
    // Runs the export job to its end and returns the name really written, which may differ from
    // the one asked for: the extension becomes .csve, so "out.txt" gives "out.csve". Read the file
    // under the returned name.
    QString exportNow(TestHost& host, const QString& name,
                      TDM::TExportOrder order = TDM::TExportOrder::ByWord) {
        TJob::Launch<TExportBaseThreat>(&host, name, TDM::ExportText(order));
        waitForJobs();
        return ExchangeExportName(name);
    }
    // Serves the jobs that are built from a host and a file name alone. The collection import also
    // takes the number of the collection, so its tests launch it directly.
    template <typename Job> void runImport(TestHost& host, const QString& file) {
        TJob::Launch<Job>(&host, file);
        waitForJobs();
    }
    // Sorted by number, so index 0 is the word with the lowest number whatever order
    // ReadAllWords() gives. Two such lists can be compared as a whole to prove that a base was
    // left as it was, numbers and learned marks included.
    QList<TeWord> stored() {
        QList<TeWord> words;
        dm_->ReadAllWords(words);
        std::sort(words.begin(), words.end(),
                  [](const TeWord& a, const TeWord& b) { return a.N < b.N; });
        return words;
    }
};

// The jobs and windows under test are handed no store, so the global DM has to point at this
// test's store before any of them is made. The base file must exist before the store connects to
// it.
void TstExchange::init() {
    folder_ = std::make_unique<ProgramFolder>();
    base_ = std::make_unique<TestBase>();
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
    dm_ = std::make_unique<TDM>(base_->path());
    DM = dm_.get();
    QVERIFY(dm_->ConnectToDataBase().Ok);
}

// A failed check leaves its test early, so a job may still be running here: it has to end before
// anything it uses goes away. DM is cleared before the store is destroyed so that it never points
// at a dead one; the base file goes after the store has let go of it, and the folder last.
void TstExchange::cleanup() {
    waitForJobs();
    DM = nullptr;
    dm_.reset();
    base_.reset();
    folder_.reset();
}

// ---------------------------------------------------------------- line formats

void TstExchange::exchangeLineReadsByPosition_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isWord");
    QTest::addColumn<QStringList>("texts"); // word, verb2, verb3, translated, transkript...
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("note");
    const QString full = line({"go", "went", "gone", QString::fromUtf8("идти"), "gəʊ"},
                              {"irregular", "verb", "top100", "hidden"}, "a note");
    QTest::newRow("whole line") << full << true
                                << QStringList{"go", "went", "gone", QString::fromUtf8("идти"),
                                               "gəʊ"}
                                << QStringList{"irregular", "verb", "top100", "hidden"} << "a note";
    QTest::newRow("no separator") << "  just words  " << false << QStringList{} << QStringList{}
                                  << "";
    // The text after the last separator is the note however short the line is; the pieces before
    // it fill the fields from the left. "a;b;c" is therefore word a, second form b and note c, not
    // three texts.
    QTest::newRow("short line: the last piece is the note")
        << "a;b;c" << true << QStringList{"a", "b"} << QStringList{} << "c";
    QTest::newRow("two separators in a row give an empty field")
        << "a;;b" << true << QStringList{"a"} << QStringList{} << "b";
    // The blanks before a field are cut and those after it are kept, since a trailing blank makes
    // another word here. The note is the exception and loses both: "  c  " comes back as "c".
    QTest::newRow("leading blanks go, trailing blanks stay")
        << "  a ;   b ; c  " << true << QStringList{"a ", "b "} << QStringList{} << "c";
    // Seven separators follow the word before the first flag, so " 1" is the eighth piece, which
    // is "irregular". The next three pieces, "0", "true" and "1 ", leave their flags unset: blanks
    // before the digit are forgiven, blanks after it are not.
    QTest::newRow("flag texts: 1 with blanks before is true, 0/true/\"1 \" are not")
        << "w;;;;;;; 1;0;true;1 ;x" << true << QStringList{"w"} << QStringList{"irregular"} << "x";
    // Pieces past the 35th are dropped; the text after the last ";" is the note.
    QTest::newRow("more than 35 separators")
        << line({"w"}, {"theme3"}, "dropped") + ";also dropped;the note" << true << QStringList{"w"}
        << QStringList{"theme3"} << "the note";
    QTest::newRow("a note holding ';' keeps only its last part")
        << line({"w"}, {}, "first; second") << true << QStringList{"w"} << QStringList{}
        << "second";
    QTest::newRow("ends with ';': empty note")
        << "w;" << true << QStringList{"w"} << QStringList{} << "";
    // Cleaned as the word editor cleans what is typed: a tab is a blank, other control
    // characters and the bidirectional overrides go.
    QTest::newRow("control characters are cleaned")
        << QString::fromUtf8("a\x1B"
                             "b\u202E;went\tto;;\u2028x\u0085y;n\x01o\x0Bte")
        << true << QStringList{"ab", "went to", "", " x y"} << QStringList{} << "no te";
}

void TstExchange::exchangeLineReadsByPosition() {
    QFETCH(QString, text);
    QFETCH(bool, isWord);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, flags);
    QFETCH(QString, note);
    TeWord w;
    // The word goes in dirty on purpose, as it would when one TeWord is reused for line after
    // line. A translation or flag left from the previous line must be wiped even when the new line
    // does not name it, while the number is the caller's and stays 7.
    w.N = 7;
    w.translated = "left from the line before";
    w.noun = true;
    QCOMPARE(ParseExchangeLine(text, w), isWord);
    QCOMPARE(w.N, 7);
    if (!isWord)
        return;
    const QStringList got = {w.word,       w.verb2,       w.verb3,      w.translated,
                             w.transkript, w.transkript2, w.transkript3};
    while (texts.size() < 7)
        texts << QString();
    // In the row with control characters the translation is expected as " x y": U+2028 and U+0085
    // each turn into a blank, and the one at the start stays although plain leading blanks of a
    // field are cut.
    QCOMPARE(got, texts);
    QCOMPARE(SetFlagNames(w), flags);
    QCOMPARE(w.note, note);
}

// A line break in a note would split the exchange line in two, so it is written as one blank, with
// "\r\n" counting as a single break. A ';' in the note is written as it is and only reported
// through the notes, because reading the line back would keep just the part after it.
void TstExchange::exchangeLineWritesFlagsAndBreaks() {
    TeWord w = word("go", "gəʊ", QString::fromUtf8("идти"));
    w.verb2 = "went";
    w.irregular = w.hidden = true;
    w.note = "two\r\nlines;and\nmore";
    TLineWriteNotes notes;
    const QString l = ExchangeLine(w, &notes);
    QCOMPARE(l, line({"go", "went", "", QString::fromUtf8("идти"), "gəʊ"}, {"irregular", "hidden"},
                     "two lines;and more"));
    QCOMPARE(l.count(';'), 36); // the note's own ";" makes the 36th
    QVERIFY(notes.lineBreak);
    QVERIFY(notes.semicolon);
    // The second run uses a word with nothing to report and checks that both marks stay down, so
    // that the export's report does not count words that were written unchanged.
    TLineWriteNotes plain;
    ExchangeLine(word("a"), &plain);
    QVERIFY(!plain.lineBreak && !plain.semicolon);
    QCOMPARE(ThreeColumnLine(w), QString::fromUtf8("go;gəʊ;идти"));
}

void TstExchange::threeColumnLine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("width"); // of every column; 0: a new base's widths
    QTest::newRow("three fields, trimmed")
        << "  cat ;  kæt ;  кошка  " << QStringList{"cat", "kæt", QString::fromUtf8("кошка")}
        << true << 0;
    // With a single separator nobody can tell whether the second text is a transcription or a
    // translation. It is put in the transcription's place and the line is called incomplete; the
    // three-column import leaves the stored word alone for such a line.
    QTest::newRow("two fields: no second separator")
        << "cat;кошка" << QStringList{"cat", QString::fromUtf8("кошка"), ""} << false << 0;
    QTest::newRow("word alone") << "cat" << QStringList{"cat", "", ""} << false << 0;
    // Only the first two separators split the line. What follows belongs to the translation as it
    // stands, inner blanks and further separators included, so "a;b ; c" comes back whole.
    QTest::newRow("further ';' stay in the translation")
        << "cat;kæt;a;b ; c" << QStringList{"cat", "kæt", "a;b ; c"} << true << 0;
    QTest::newRow("empty rest") << "cat;   " << QStringList{"cat", "", ""} << false << 0;
    QTest::newRow("empty translation") << "cat;kæt;" << QStringList{"cat", "kæt", ""} << true << 0;
    QTest::newRow("empty") << "   " << QStringList{"", "", ""} << false << 0;
    QTest::newRow("control characters are cleaned")
        << QString::fromUtf8("c\x1B"
                             "at\u202E;\tkæt\u2066;ко\x7Fшка\t")
        << QStringList{"cat", "kæt", QString::fromUtf8("кошка")} << true << 0;
    // A new base holds long texts: nothing a learner writes is cut.
    QTest::newRow("long fields stay whole")
        << QString(120, 'w') + ";" + QString(101, 't') + ";" + QString(3000, 'x')
        << QStringList{QString(120, 'w'), QString(101, 't'), QString(3000, 'x')} << true << 0;
    QTest::newRow("cut to a narrow base's columns")
        << QString(120, 'w') + ";" + QString(101, 't') + ";" + QString(150, 'x')
        << QStringList{QString(100, 'w'), QString(100, 't'), QString(100, 'x')} << true << 100;
    // U+1D11E is two UTF-16 units and one character, as the base counts.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // With a width of 50 the word keeps "a" and 49 clefs, which is 50 characters but 99 UTF-16
    // units. A cut by units would stop after "a", 24 clefs and half of the next one, leaving a
    // broken surrogate pair.
    QTest::newRow("characters of two units count once")
        << "a" + clef.repeated(60) + ";" + clef.repeated(60) + ";x"
        << QStringList{"a" + clef.repeated(49), clef.repeated(50), "x"} << true << 50;
}

void TstExchange::threeColumnLine() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(bool, complete);
    QFETCH(int, width);
    // Limits left at their defaults stand for a new base. A positive width overrides each column
    // alike, so one number in the data row is enough to play a base with narrow columns.
    TTextLimits limits;
    if (width > 0)
        limits.Length.fill(width);
    const TTreeWords t = ParseThreeColumnLine(text, limits);
    QCOMPARE((QStringList{t.word, t.transkr, t.transl}), fields);
    QCOMPARE(t.Complete, complete);
    QVERIFY(t.Part.isEmpty());
}

void TstExchange::latinCaseOnlyComparison_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("latin case") << "KæT"
                                << "kæt" << true;
    QTest::newRow("cyrillic case")
        << QString::fromUtf8("Кошка") << QString::fromUtf8("кошка") << false;
    QTest::newRow("latin-1 letter case") << "É"
                                         << "é" << false;
    QTest::newRow("length") << "cat"
                            << "cats" << false;
    QTest::newRow("both empty") << ""
                                << "" << true;
}

// Folding is limited to the letters A to Z. The three-column import depends on it: "KÆT" against
// "kÆt" is no change, while "Собака" against "собака" is an edit the learner made and has to be
// stored.
void TstExchange::latinCaseOnlyComparison() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameIgnoringLatinCase(a, b), same);
}

// Two rules the edits import is built on: SameWordContent() decides whether a line changes
// anything, and MergeWord() makes the word to store when it does.
void TstExchange::sameWordContentAndMerge() {
    TeWord stored = word("go", "gəʊ", QString::fromUtf8("идти"));
    stored.N = 5;
    stored.verb2 = "went";
    stored.verb3 = "gone";
    stored.note = "irregular";
    stored.hidden = true;
    TeWord file = stored;
    file.N = 0;
    file.hidden = false;
    QVERIFY(SameWordContent(file, stored)); // number and learned mark do not count
    struct Change {
        const char* name;
        std::function<void(TeWord&)> apply;
    };
    // One change at a time, each enough to make the words differ. The trailing blank in the note
    // and the emptied third form are there because a comparison that trimmed texts or skipped
    // empty ones would miss them.
    const Change changes[] = {
        {"text case", [](TeWord& w) { w.translated = QString::fromUtf8("Идти"); }},
        {"a flag", [](TeWord& w) { w.theme3 = true; }},
        {"the note", [](TeWord& w) { w.note = "irregular "; }},
        {"an emptied text", [](TeWord& w) { w.verb3.clear(); }},
    };
    for (const Change& c : changes) {
        TeWord changed = file;
        c.apply(changed);
        QVERIFY2(!SameWordContent(changed, stored), c.name);
    }
    // Empty texts of the file keep the stored ones; the word and the flags are the file's.
    TeWord edit;
    edit.word = "go";
    edit.transkript = "ɡoʊ";
    edit.noun = true;
    // The merged word starts from the file's side: flags, number and learned mark are the file's,
    // and only empty texts are filled from the stored word. Since N comes out as 0 and hidden as
    // false, the row to write and its learned mark must be supplied by the caller.
    const TeWord merged = MergeWord(edit, stored);
    QCOMPARE(merged.transkript, QString("ɡoʊ"));
    QCOMPARE(merged.translated, stored.translated);
    QCOMPARE(merged.verb2, QString("went"));
    QCOMPARE(merged.verb3, QString("gone"));
    QCOMPARE(merged.note, QString("irregular"));
    QVERIFY(merged.noun);
    QVERIFY(!merged.hidden);
    QCOMPARE(merged.N, 0);
}

void TstExchange::exportNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("threeColumns");
    QTest::addColumn<QString>("exchange");
    // The filter chosen in the file dialog decides the ending of a three-column file: the first
    // gives .csv3, the second .csv, and the third leaves the name as typed. The exchange name
    // ignores the filter and ends in .csve in each row.
    QTest::newRow("first filter") << "/d/list" << 1 << "/d/list.csv3"
                                  << "/d/list.csve";
    QTest::newRow("second filter") << "/d/list" << 2 << "/d/list.csv"
                                   << "/d/list.csve";
    QTest::newRow("third filter keeps the name") << "/d/list.txt" << 3 << "/d/list.txt"
                                                 << "/d/list.csve";
    // A known extension is replaced, not added to, so the proposed "words_1.csv" does not become
    // "words_1.csv.csve". The next row checks that a dot in a folder's name is not mistaken for
    // the start of an extension.
    QTest::newRow("proposed .csv") << "/d/words_1.csv" << 1 << "/d/words_1.csv3"
                                   << "/d/words_1.csve";
    QTest::newRow("dot in a folder") << "/d.x/list" << 2 << "/d.x/list.csv"
                                     << "/d.x/list.csve";
}

void TstExchange::exportNames() {
    QFETCH(QString, chosen);
    QFETCH(int, filter);
    QFETCH(QString, threeColumns);
    QFETCH(QString, exchange);
    QCOMPARE(ThreeColumnExportName(chosen, filter), threeColumns);
    QCOMPARE(ExchangeExportName(chosen), exchange);
}

// ---------------------------------------------------------------- exports

void TstExchange::exportWritesTheKnownBytes() {
    // "go" is added first and has the lower number, yet "cat" is expected first in the file: the
    // default order of the export is by word. The bytes are compared whole, so the byte-order
    // mark, the "\r\n" endings and the ending after the last line are all part of what is fixed
    // here.
    TeWord go = word("go", "gəʊ", QString::fromUtf8("идти"));
    go.verb2 = "went";
    go.verb3 = "gone";
    go.irregular = go.verb = true;
    go.note = "note";
    add(go);
    add(word("cat", "", QString::fromUtf8("кошка")));
    // A flag stored as 0 or null writes nothing, any other value "1"; a null text nothing.
    base_->exec("update words set noun=0, adjective=2, transkript=null where word='cat'");
    TestHost host;
    const QString name = exportNow(host, folder_->file("out.txt"));
    QCOMPARE(name, folder_->file("out.csve"));
    const QByteArray expected =
        "\xEF\xBB\xBF" +
        line({"cat", "", "", QString::fromUtf8("кошка"), ""}, {"adjective"}, "").toUtf8() + "\r\n" +
        line({"go", "went", "gone", QString::fromUtf8("идти"), "gəʊ"}, {"irregular", "verb"},
             "note")
            .toUtf8() +
        "\r\n";
    QCOMPARE(FileBytes(name), expected);
    QCOMPARE(host.done, 1);
    // An export only reads the base, so it neither raises the import flag nor shows the progress
    // bar. An entry in this list would mean that the window was locked for nothing.
    QCOMPARE(host.steps, QStringList{}); // no flag, no progress
    QCOMPARE(
        host.log,
        QStringList{
            SharedTexts.ExportReport.arg(QDir::toNativeSeparators(name)).arg(2).arg(0).arg(0)});
}

void TstExchange::exportOfAnEmptyBaseIsTheByteOrderMarkAlone() {
    TestHost host;
    QCOMPARE(FileBytes(exportNow(host, folder_->file("empty.csve"))), QByteArray("\xEF\xBB\xBF"));
    QCOMPARE(host.done, 1);
    // A failing export says so instead of "done", and writes nothing.
    TestHost failing;
    // A modal message would wait for a click that never comes; the answerer closes it and keeps
    // its text. The statement names a table that does not exist, so the export fails while
    // reading, before a file may appear under the name.
    ModalAnswerer answers;
    TJob::Launch<TExportBaseThreat>(&failing, folder_->file("x.csve"),
                                    QStringLiteral("select * from no_such_table"));
    waitForJobs();
    QCOMPARE(failing.done, 0);
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY(!QFile::exists(folder_->file("x.csve")));
}

// The message names the file and the system's reason, not "unknown error"; nothing
// is left under the name.
void TstExchange::exportToAFullDiskSaysWhy() {
    // Only the export's target lies on the small disk. The base is elsewhere and still takes the
    // 300 words added after Fill().
    FullDisk disk;
    if (!disk.Mounted())
        QSKIP("a small disk cannot be mounted here (it takes root)");
    const QString name = disk.FilePath("words.csve");
    disk.Fill();
    // More than the room left, so the file is begun and cut short.
    for (int i = 0; i < 300; ++i)
        add(word(QString("word%1").arg(i), "wɜːd", QString::fromUtf8("перевод слова %1").arg(i)));
    TestHost host;
    ModalAnswerer answers;
    TJob::Launch<TExportBaseThreat>(&host, name, TDM::ExportText(TDM::TExportOrder::ByWord));
    waitForJobs();
    QCOMPARE(host.done, 0);
    // The system's own text for "no space left" is asked for at run time, so the comparison holds
    // whatever language the system speaks. The same sentence is expected both in the message and
    // in the log.
    const QString expected = SharedTexts.ExportFailed.arg(
        QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), qt_error_string(ENOSPC)));
    QCOMPARE(answers.messages, QStringList{expected});
    QCOMPARE(host.log, QStringList{expected});
    QVERIFY(!QFile::exists(name));
}

// This job writes to exactly the name it is given, so "three.txt" stays "three.txt"; the exchange
// export would have changed the extension. A word without a transcription still gets both
// separators, which is what makes its line complete when read back.
void TstExchange::threeColumnExportOrdersByWord() {
    add(word("zebra", "ˈzebrə", QString::fromUtf8("зебра")));
    add(word("ant", "", QString::fromUtf8("муравей")));
    TestHost host;
    TJob::Launch<TExport3ColThreat>(&host, folder_->file("three.txt"));
    waitForJobs();
    QCOMPARE(FileBytes(folder_->file("three.txt")),
             QByteArray("\xEF\xBB\xBF") +
                 QString::fromUtf8("ant;;муравей\r\nzebra;ˈzebrə;зебра\r\n").toUtf8());
    QCOMPARE(host.done, 1);
}

// ---------------------------------------------------------------- replacement

void TstExchange::replacementRoundTripGivesTheSameBytes() {
    TeWord go = word("go", "gəʊ", QString::fromUtf8("идти"));
    go.verb2 = "went";
    go.transkript2 = "went";
    go.irregular = go.top100 = go.A1 = go.theme2 = true;
    go.note = "a plain note";
    go.verb3 = "gone  "; // trailing blanks of a field stay
    add(go);
    add(word("fox ", "fɒks", QString::fromUtf8("лиса"))); // a trailing blank is kept
    add(word(QString::fromUtf8("ёж"), "", QString::fromUtf8("hedgehog")));
    // Number 2 is "fox ", the first in word order, so the file lists it first and the replacement
    // gives it number 1. That is why the mark is set again further down through words[0].N and not
    // through the old number.
    QVERIFY(dm_->MarkAsLearned(2).Ok);
    TestHost host;
    const QString first = exportNow(host, folder_->file("first.csve"));
    runImport<TImportBaseThread>(host, first);
    const QList<TeWord> words = stored();
    QCOMPARE(words.size(), 3);
    for (const TeWord& w : words)
        QVERIFY(!w.hidden);  // the learned mark is the one field that does not come back
    QCOMPARE(words[0].N, 1); // numbered from 1 in the file's order
    QCOMPARE(words[0].word, QString("fox "));
    // With the same word marked again both files agree byte for byte.
    QVERIFY(dm_->MarkAsLearned(words[0].N).Ok);
    const QString second = exportNow(host, folder_->file("second.csve"));
    QCOMPARE(FileBytes(second), FileBytes(first));
}

void TstExchange::replacementSkipsWhatIsNotAWordAndNumbersFromOne() {
    // After the byte-order mark the file has three lines: an empty one, one without a separator
    // and one word. The question weighs the two lines that hold text, 1 word against 2; the bar's
    // maximum is all 3, and only the word moves the bar.
    add(word("old"));
    add(word("older"));
    QVERIFY(WriteFileBytes(folder_->file("three.csve"),
                           "\xEF\xBB\xBF\r\nno separator here\r\nnew;;;"
                           "translation\r\n"));
    TestHost host;
    ModalAnswerer answers; // half the lines are no words: asked first
    runImport<TImportBaseThread>(host, folder_->file("three.csve"));
    QCOMPARE(answers.shown.size(), 1);
    QVERIFY2(answers.shown[0].startsWith(
                 "question: " + SharedTexts.FileLookParsed
                                    .arg(QDir::toNativeSeparators(folder_->file("three.csve")))
                                    .arg(1)
                                    .arg(2)),
             qPrintable(answers.shown[0]));
    const QList<TeWord> words = stored();
    QCOMPARE(words.size(), 1);
    QCOMPARE(words[0].N, 1);
    QCOMPARE(words[0].word, QString("new"));
    // "new;;;translation" has only three separators, so its last piece is the note by position,
    // whatever it says.
    QCOMPARE(words[0].note, QString("translation"));
    QCOMPARE(host.max, 3);
    QCOMPARE(host.positions, QList<int>{1});
    // The frame's steps in their order, the end steps on the way out.
    QCOMPARE(host.steps,
             (QStringList{"on", "save exercise", "lock", "progress",
                          "status " + SharedTexts.ImportingStatus, "progress hidden", "status ",
                          "unlock", "refresh", "reload exercise", "off", "reset stop"}));
    // The numbers of the report are, in order: lines read, words added, words changed, words left
    // the same, lines that are no words, and words the base refused. The empty line is counted in
    // the 3 lines read and in no other number.
    QVERIFY2(host.log.join('\n').contains(
                 SharedTexts.ImportReport.arg(QDir::toNativeSeparators(folder_->file("three.csve")))
                     .arg(3)
                     .arg(1)
                     .arg(0)
                     .arg(0)
                     .arg(1)
                     .arg(0)),
             qPrintable(host.log.join('\n')));
}

// A replacement must not empty the base for a file that brings nothing: no bytes, a byte-order
// mark alone, or lines without a separator. The missing "progress" step shows that the job turned
// back before the replacing began, while the end steps still ran and gave the window back its
// exercise.
void TstExchange::replacementKeepsTheBaseWhenTheFileHasNoWord() {
    add(word("kept"));
    ModalAnswerer answers;
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("just\r\nwords\r\n\r\n")}) {
        QVERIFY(WriteFileBytes(folder_->file("none.csve"), bytes));
        TestHost host;
        runImport<TImportBaseThread>(host, folder_->file("none.csve"));
        QCOMPARE(stored().size(), 1);
        QVERIFY(host.steps.contains("reload exercise"));
        QVERIFY(host.steps.contains("off"));
        QVERIFY(!host.steps.contains("progress"));
    }
    TestHost host;
    runImport<TImportBaseThread>(host, folder_->file("missing.csve"));
    QCOMPARE(stored().size(), 1);
    // The safety copy belongs to a replacement that really starts. None of the files above, the
    // missing one included, got that far, so not even the folder for copies was made.
    QVERIFY(!QDir(BackupFolder()).exists());
}

// Stopped half-way, the replacement leaves the old words, their marks and numbers.
void TstExchange::replacementStopsAfterTheLineInHand() {
    // The old word carries a collection and a learned mark so that the comparison with the list
    // read before proves more than the survival of its text: a replacement that deleted the word
    // and put it back from a file line would lose the mark.
    TeWord old = word("old");
    old.theme2 = true;
    add(old);
    QVERIFY(dm_->MarkAsLearned(1).Ok);
    const QList<TeWord> before = stored();
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QString("w%1;;;t").arg(i);
    QVERIFY(textfile::WriteLines(folder_->file("many.csve"), lines));
    TestHost host;
    host.stopAfter = 5;
    runImport<TImportBaseThread>(host, folder_->file("many.csve"));
    QCOMPARE(stored(), before);
    QVERIFY(!host.stop); // cleared at the end
    const QString report = host.log.join('\n');
    QVERIFY2(report.contains(SharedTexts.BaseUnchanged.arg(
                 SharedTexts.ImportStoppedWhole.arg(5).arg(20),
                 QDir::toNativeSeparators(host.log.filter(".csve").value(0).section('"', 1, 1)))),
             qPrintable(report));
    // A word added afterwards is numbered past the old one.
    add(word("next"));
    // The replacement restarts numbering from 1 for its own words. After the undo the counter has
    // to be past the words that came back, or the next word added would take the number of "old".
    QCOMPARE(stored().last().N, 2);
}

void TstExchange::replacementLeavesACopyThatReadsBack() {
    TeWord go = word("go", "gəʊ", QString::fromUtf8("идти"));
    go.theme1 = true;
    add(go);
    add(word("cat"));
    QVERIFY(dm_->MarkAsLearned(1).Ok);
    TestHost host;
    // Exported by number because the safety copy is written in that order, "go" before "cat"; an
    // export by word would have them the other way round and the bytes would not match.
    const QByteArray before =
        FileBytes(exportNow(host, folder_->file("before.csve"), TDM::TExportOrder::ByNumber));
    QVERIFY(textfile::WriteLines(folder_->file("wrong.csve"), {"x;y"}));
    runImport<TImportBaseThread>(host, folder_->file("wrong.csve"));
    QCOMPARE(stored().size(), 1);
    const QStringList copies = QDir(BackupFolder()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(copies.size(), 3); // the words, the learned list, the review history
    // The names are taken before the copy is imported. That second replacement makes copies of its
    // own, and a search of the folder afterwards could pick one of those.
    const QString words = BackupFolder() + copies.filter(".csve").value(0);
    const QString learned = BackupFolder() + copies.filter(".txt").value(0);
    QCOMPARE(FileBytes(words), before);
    QStringList learnedLines;
    QVERIFY(textfile::ReadLines(learned, learnedLines));
    QCOMPARE(learnedLines, QStringList{"go"});
    QVERIFY(host.log.join('\n').contains(QDir::toNativeSeparators(words)));
    // The copy undoes the wrong replacement.
    runImport<TImportBaseThread>(host, words);
    // Words and their collections come back from the .csve copy alone. The learned marks do not,
    // which is why the list in the .txt copy is kept beside it.
    QList<TeWord> back = stored();
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0].word, QString("go"));
    QVERIFY(back[0].theme1);
}

void TstExchange::closingStopsAReplacementAndTheNextStartSaysSo() {
    add(word("old"));
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString("w%1;;;t").arg(i);
    QVERIFY(textfile::WriteLines(folder_->file("many.csve"), lines));
    TestHost host;
    // The close is posted, not called from here: StopAllAndWait() waits for the very job whose
    // progress step is being served, and that job cannot go on until this call returns. With 200
    // lines there is still plenty left to do at the fifth.
    host.onPosition = [](int p) {
        if (p == 5) // the program's close, from the main loop
            QTimer::singleShot(0, [] { TJob::StopAllAndWait(); });
    };
    runImport<TImportBaseThread>(host, folder_->file("many.csve"));
    QCOMPARE(stored().size(), 1);
    QStringList note;
    // The note is left in a file because the window that could show it is closing. It is worded
    // for a job that is undone as a whole, in line with the single old word found in the base
    // above.
    QVERIFY(textfile::ReadLines(StoppedJobFileName(), note));
    QCOMPARE(note, QStringList{SharedTexts.WholeJobStoppedAtClose.arg(SharedTexts.ImportJobName.arg(
                       QDir::toNativeSeparators(folder_->file("many.csve"))))});
    QVERIFY(host.steps.contains("reload exercise")); // the end steps ran
    QVERIFY(CutOffJobsNote().isEmpty());             // a close is no crash: its mark is gone
}

void TstExchange::replacementTakesAnyFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    // A count of -1 means that no number is expected: for junk it is enough that the job ends, its
    // end steps run and the words stored are well formed.
    QTest::addColumn<int>("words"); // words stored afterwards, when the learner agrees
    QTest::addColumn<int>("refused");
    QByteArray junk;
    quint32 seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        // A linear congruential generator with a fixed seed gives the same junk in each run, so a
        // failure can be repeated. The top byte is taken because the low bits of such a generator
        // repeat after very short periods.
        seed = seed * 1103515245u + 12345u;
        junk += static_cast<char>(seed >> 24);
    }
    QTest::newRow("binary junk") << junk << -1 << -1;
    // The length is passed because a constructor from a plain C string would stop at the first NUL
    // and the row would test almost nothing.
    QTest::newRow("NUL bytes") << QByteArray("a\0b;;;x\r\n\0\0;\0\r\n", 16) << -1 << -1;
    QTest::newRow("UTF-16 LE")
        << (QByteArray("\xFF\xFE") +
            QByteArray(reinterpret_cast<const char*>(u"кот;;;cat\r\nпёс;;;dog\r\n"), 44))
        << 2 << 0;
    QTest::newRow("UTF-16 LE without a byte-order mark")
        << QByteArray(reinterpret_cast<const char*>(u"кот;;;cat\r\nпёс;;;dog\r\n"), 44) << 2 << 0;
    QTest::newRow("windows-1251") << QByteArray("\xea\xee\xf2;;;cat\r\n") << 1 << 0;
    QTest::newRow("10,000 separators") << ("w" + QByteArray(10000, ';') + "end") << 1 << 0;
    QTest::newRow("a line of 1 MB") << ("big;;;" + QByteArray(1 << 20, 'x')) << 0 << 1;
    // A line the base refuses must not take the rest with it: the word of 1500 letters is counted
    // as refused, and "ok" on the next line is still stored.
    QTest::newRow("word past its column") << (QByteArray(1500, 'w') + ";;;t\r\nok;;;t") << 1 << 1;
}

void TstExchange::replacementTakesAnyFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, words);
    QFETCH(int, refused);
    add(word("before"));
    QVERIFY(WriteFileBytes(folder_->file("any.csve"), bytes));
    TestHost host;
    ModalAnswerer answers; // the odd ones are asked about first
    runImport<TImportBaseThread>(host, folder_->file("any.csve"));
    QVERIFY(host.steps.contains("reload exercise"));
    const QList<TeWord> got = stored();
    if (words >= 0)
        QCOMPARE(got.size(), words);
    const QString report = host.log.join('\n');
    if (refused >= 0)
        QVERIFY2(report.contains(QString::fromUtf8("не принято базой %1.").arg(refused)),
                 qPrintable(report.left(2000)));
    // Whatever came in, every stored word is whole and holds no control character.
    for (const TeWord& w : got) {
        // These rules hold for each row of the data, the junk included: a stored word has a text,
        // and no line break, NUL or other control character has reached the base.
        QVERIFY(!w.word.isEmpty());
        for (const QString& t : {w.word, w.translated, w.transkript, w.note})
            for (const QChar c : t)
                QVERIFY2(c.category() != QChar::Other_Control, qPrintable(VisibleText(t)));
    }
    if (QTest::currentDataTag() == QByteArray("UTF-16 LE without a byte-order mark"))
        QCOMPARE(got[0].word, QString::fromUtf8("кот"));
}

// The words the build makes for a new base go in whole: none refused, every field as
// the file gives it.
void TstExchange::starterWordsReadBackThroughTheReplacement() {
    // The path is set by the build. The file is first read here with the same line reader and
    // parser the tests above check, and the job's result is then compared with that list word by
    // word.
    const QString file = QStringLiteral(LEXARO_STARTER_FILE);
    textfile::LineReader in;
    QVERIFY(in.Open(file));
    QList<TeWord> expected;
    QString line;
    TeWord w;
    while (in.Next(line)) {
        QVERIFY2(ParseExchangeLine(line, w) && !w.word.isEmpty(), qPrintable(line));
        // A replacement stores its words unlearned whatever the file's last flag says, so the
        // expectation drops the mark as well.
        w.hidden = false;
        expected << w;
    }
    // Guards the comparison below against passing for nothing: an empty or badly cut file would
    // otherwise agree with an equally short base.
    QVERIFY(expected.size() >= 5000);
    TestHost host;
    runImport<TImportBaseThread>(host, file);
    const QString report = host.log.join('\n');
    QVERIFY2(report.contains(QString::fromUtf8("не принято базой 0.")), qPrintable(report));
    const QList<TeWord> got = stored();
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        // The number is part of the comparison too. It is set to the position in the file plus
        // one, so the check also proves that the words were numbered from 1 in the file's order
        // without gaps.
        expected[i].N = i + 1;
        QVERIFY2(got[i] == expected[i], qPrintable(expected[i].word));
    }
}

enum class ImportKind { Replace, ThreeColumns, Edits };
// Needed for the kind to travel in a column of the test data, since Qt Test keeps the values as
// meta-types. It has to stand at file scope, outside the unnamed namespace and before the first
// addColumn that uses the type.
Q_DECLARE_METATYPE(ImportKind)

namespace {

// The job's class is a template argument and must be known when compiling, so the kind from a data
// row is turned into a class here. It only starts the job: the caller has to wait, and to keep the
// host alive until then.
void launchImport(ImportKind kind, TJobHost* host, const QString& file) {
    switch (kind) {
    case ImportKind::Replace:
        TJob::Launch<TImportBaseThread>(host, file);
        break;
    case ImportKind::ThreeColumns:
        TJob::Launch<TImport3Col>(host, file);
        break;
    case ImportKind::Edits:
        TJob::Launch<TImportEdits>(host, file);
        break;
    }
}

} // namespace

// A file unlike a word file changes nothing until the learner agrees: the question
// names what was found, No is the default, and saying No leaves no safety copy either.
void TstExchange::doubtfulFilesAreAskedAboutFirst_data() {
    QTest::addColumn<ImportKind>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("found"); // in the question, after the parsed count
    QByteArray junk;
    quint32 seed = 777;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245u + 12345u;
        junk += static_cast<char>(seed >> 24);
    }
    QTest::newRow("random bytes") << ImportKind::Replace << junk << SharedTexts.FileLookNul;
    QByteArray lines;
    for (int i = 0; i < 50; ++i)
        lines += QStringLiteral("w%1;;;t %1\r\n").arg(i).toUtf8();
    // The five bytes cut are " 49\r\n", so the last line ends as "w49;;;t" without a line end.
    // Each line still parses as a word; the missing line end alone is what raises the question.
    QTest::newRow("cut short") << ImportKind::Replace << lines.left(lines.size() - 5)
                               << SharedTexts.FileLookUnterminated;
    QTest::newRow("control characters")
        << ImportKind::Edits << QByteArray(lines).replace("t 1", "t\x1B 1")
        << SharedTexts.FileLookControl.arg(11);
    QTest::newRow("three columns of random bytes")
        << ImportKind::ThreeColumns << junk << SharedTexts.FileLookNul;
}

void TstExchange::doubtfulFilesAreAskedAboutFirst() {
    QFETCH(ImportKind, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, found);
    add(word("kept", "", "t"));
    const QList<TeWord> before = stored();
    const QString file = folder_->file("odd.csve");
    QVERIFY(WriteFileBytes(file, bytes));
    TestHost host;
    ModalAnswerer answers;
    // The answerer says No from here on. Exactly one question may come, and what follows checks
    // that a refusal ends the job before it writes a word or makes a copy, yet leaves a line in
    // the log and runs the end step that frees the window.
    answers.agree = false;
    launchImport(kind, &host, file);
    waitForJobs();
    QCOMPARE(answers.shown.size(), 1);
    const QString question = answers.shown[0];
    QVERIFY2(question.startsWith("question: " + SharedTexts.FileLookParsed.section("%2", 0, 0)
                                                    .arg(QDir::toNativeSeparators(file))),
             qPrintable(question));
    QVERIFY2(question.contains(found), qPrintable(question));
    QVERIFY(question.endsWith(kind == ImportKind::Replace ? SharedTexts.AskReplaceAnyway
                                                          : SharedTexts.AskImportAnyway));
    QCOMPARE(stored(), before);
    QVERIFY(!QDir(BackupFolder()).exists());
    QVERIFY(host.log.contains(SharedTexts.ImportDeclined.arg(QDir::toNativeSeparators(file))));
    QVERIFY(host.steps.contains("off"));
}

// A fault of the base itself half-way (here a trigger's exception) undoes every
// write the import made: the base is as it was, the learner is told why and where
// the safety copy is, and a word added next takes a free number.
void TstExchange::importsUndoEveryWriteOnAFaultOfTheBase_data() {
    QTest::addColumn<ImportKind>("kind");
    QTest::addColumn<QByteArray>("bytes");
    // The third line fails after work has been done: by then "a" and "c" have been taken in, so
    // there is something to undo, and "d" after the fault must not be reached. The other rows use
    // the same words in their own formats.
    QTest::newRow("replacement") << ImportKind::Replace
                                 << QByteArray("a;;;new a\r\nc;;;c\r\nboom;;;x\r\nd;;;d\r\n");
    QTest::newRow("three columns")
        << ImportKind::ThreeColumns << QByteArray("a;;new a\r\nc;;c\r\nboom;x;y\r\nd;;d\r\n");
    QTest::newRow("edits") << ImportKind::Edits
                           << QByteArray("a;;;new a\r\nc;;;c\r\nboom;;;x\r\nd;;;d\r\n");
}

void TstExchange::importsUndoEveryWriteOnAFaultOfTheBase() {
    QFETCH(ImportKind, kind);
    QFETCH(QByteArray, bytes);
    TeWord a = word("a", "", "old a");
    a.theme1 = true;
    add(a);
    add(word("b", "", "b"));
    QVERIFY(dm_->MarkAsLearned(1).Ok);
    const QList<TeWord> before = stored();
    // The exception is created before the trigger because the trigger's text names it. The trigger
    // fires on inserts and updates alike, so it catches the word whichever way an import writes
    // it, and lets the rest pass.
    base_->exec("create exception boom 'the base refuses this word'");
    base_->exec("create trigger words_boom for words before insert or update as begin "
                "if (new.word = 'boom') then exception boom; end");
    const QString file = folder_->file("faulty.csv");
    QVERIFY(WriteFileBytes(file, bytes));
    TestHost host;
    ModalAnswerer answers;
    launchImport(kind, &host, file);
    waitForJobs();
    QCOMPARE(stored(), before);
    // Asked for by the pattern of the words' copy, because a replacement puts more than one file
    // in this folder. One such copy is expected for each of the three kinds of import.
    const QStringList copies = QDir(BackupFolder()).entryList({"words_*.csve"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    // One message means that no question came first: each line of these files parses as a word, so
    // nothing about them looks doubtful and only the fault is told.
    QCOMPARE(answers.messages.size(), 1);
    const QString told = answers.messages[0];
    QVERIFY2(told.startsWith(SharedTexts.BaseUnchanged.section("%1", 0, 0)), qPrintable(told));
    QVERIFY2(told.contains("the base refuses this word"), qPrintable(told));
    QVERIFY2(told.contains(QDir::toNativeSeparators(BackupFolder() + copies[0])), qPrintable(told));
    QVERIFY(host.log.contains(told));
    QVERIFY(CutOffJobsNote().isEmpty()); // the job ended: no mark is left
    add(word("after"));                  // numbered past every stored word
    QCOMPARE(stored().size(), 3);
}

// Words a report names are shown with their control characters visible: a line
// break inside one must not split the log's line.
void TstExchange::reportsShowControlCharactersVisibly() {
    add(word("ant"));
    const QString file = folder_->file("learned.txt");
    // The second line names a word the base does not hold, so the report has to list it. U+2028
    // would break the line in the log and the escape character would vanish from view; both are
    // spelled out by their code points instead.
    QVERIFY(textfile::WriteLines(file, {"ant", QString::fromUtf8("a\u2028b\x1B")}));
    TestHost host;
    runImport<TImportLearnedMarksThreadFile>(host, file);
    const QStringList missing = host.log.filter("<U+2028>");
    QCOMPARE(missing, QStringList{"  \"a<U+2028>b<U+001B>\""});
}

// ---------------------------------------------------------------- three columns, edits

void TstExchange::threeColumnImportAddsAndUpdates() {
    add(word("cat", "KÆT", QString::fromUtf8("кошка")));
    add(word("dog", "dɒg", QString::fromUtf8("собака")));
    add(word("cow", "kaʊ", QString::fromUtf8("корова")));
    add(word("owl", "aʊl", QString::fromUtf8("сова")));
    QVERIFY(textfile::WriteLines(folder_->file("edit.csv3"),
                                 {QString::fromUtf8("cat;kÆt;кошка"),  // latin case only: unchanged
                                  QString::fromUtf8("dog;dɒg;Собака"), // cyrillic case: rewritten
                                  QString::fromUtf8("cow;kaʊ ;"),      // translation empty: kept
                                  QString::fromUtf8("owl;сыч"),        // two fields: skipped
                                  "lonely",                            // word alone: skipped
                                  "",                                  // empty
                                  QString(120, 'n') + QString::fromUtf8(";;новое")}));
    TestHost host;
    ModalAnswerer answers; // two lines of six are no words: asked first
    runImport<TImport3Col>(host, folder_->file("edit.csv3"));
    QCOMPARE(answers.shown.size(), 1);
    const QList<TeWord> w = stored();
    QCOMPARE(w.size(), 5);
    QCOMPARE(w[0].transkript, QString("KÆT"));
    QCOMPARE(w[1].translated, QString::fromUtf8("Собака"));
    QCOMPARE(w[2].translated, QString::fromUtf8("корова"));
    QCOMPARE(w[2].transkript, QString::fromUtf8("kaʊ"));
    // Which column "сыч" belongs in cannot be told: the stored word stays.
    QCOMPARE(w[3].transkript, QString::fromUtf8("aʊl"));
    QCOMPARE(w[3].translated, QString::fromUtf8("сова"));
    QCOMPARE(w[4].word, QString(120, 'n')); // the base holds it whole
    QCOMPARE(w[4].translated, QString::fromUtf8("новое"));
    QCOMPARE(host.positions.size(), 7); // every line counts, the empty one too
    // Of the 7 lines one word is added, two are changed, one is the same and two are skipped; the
    // empty line is in none of these. "cow" counts as changed beside "dog": its empty translation
    // differs from the stored one, although the merge keeps the stored text. "cat" is the same,
    // "owl" and "lonely" are skipped.
    QVERIFY(host.log.contains(
        SharedTexts.ImportReport.arg(QDir::toNativeSeparators(folder_->file("edit.csv3")))
            .arg(7)
            .arg(1)
            .arg(2)
            .arg(1)
            .arg(2)
            .arg(0)));
    QCOMPARE(host.steps,
             (QStringList{"on", "save exercise", "lock", "progress",
                          "status " + SharedTexts.ImportingStatus, "progress hidden", "status ",
                          "unlock", "refresh", "reload exercise", "off", "reset stop"}));
}

void TstExchange::threeColumnImportMatchesTheExactWord() {
    // Firebird's "=" ignores blanks at the end of a text, so a search by the word alone would find
    // "fox " for "fox" and overwrite it. The import has to compare exactly and add "fox" as a
    // second word.
    add(word("fox ", "old", "old"));
    QVERIFY(textfile::WriteLines(folder_->file("fox.csv3"), {"fox;fɒks;лиса"}));
    TestHost host;
    runImport<TImport3Col>(host, folder_->file("fox.csv3"));
    const QList<TeWord> w = stored();
    QCOMPARE(w.size(), 2);
    QCOMPARE(w[0].transkript, QString("old")); // 'fox ' is another word
    QCOMPARE(w[1].word, QString("fox"));
}

void TstExchange::editsOfTheJustExportedFileWriteNothing() {
    TeWord go = word("go", "gəʊ", QString::fromUtf8("идти"));
    go.verb2 = "went";
    go.irregular = true;
    add(go);
    add(word("cat", "kæt", QString::fromUtf8("кошка")));
    QVERIFY(dm_->MarkAsLearned(2).Ok);
    TestHost host;
    const QString file = exportNow(host, folder_->file("same.csve"));
    // Table and trigger are made after the words are in and marked, so what they record comes from
    // the import alone. An import that rewrote a row with the same values would leave the base
    // looking right and would be caught only here.
    base_->exec("create table seen (n integer)");
    base_->exec("create trigger words_written for words after update or insert as begin "
                "insert into seen values (new.N); end");
    runImport<TImportEdits>(host, file);
    QCOMPARE(base_->scalar("select count(*) from seen").toInt(), 0);
    // The bar moves for lines that change nothing as well; a long file without edits would
    // otherwise look like a job that hangs.
    QCOMPARE(host.positions, (QList<int>{1, 2}));
    QVERIFY(
        host.log.join('\n').contains(SharedTexts.ImportReport.arg(QDir::toNativeSeparators(file))
                                         .arg(2)
                                         .arg(0)
                                         .arg(0)
                                         .arg(2)
                                         .arg(0)
                                         .arg(0)));
}

void TstExchange::editsMergeIntoTheStoredWord() {
    TeWord go = word("go", "gəʊ", QString::fromUtf8("идти"));
    go.verb2 = "went";
    go.verb3 = "gone";
    go.irregular = true;
    add(go);
    QVERIFY(dm_->MarkAsLearned(1).Ok);
    // An empty field of the line keeps the stored text, but flags are taken as the line has them.
    // "irregular" is therefore repeated beside the new "noun": left out, it would be cleared in
    // the stored word.
    QVERIFY(textfile::WriteLines(
        folder_->file("edits.csve"),
        {line({"go", "", "", "", "ɡoʊ"}, {"irregular", "noun"}, ""),        // translation empty
         line({"new", "", "", QString::fromUtf8("новое")}, {"hidden"}, ""), // added unlearned
         "", "no separator"}));
    TestHost host;
    ModalAnswerer answers; // a line of three is no word: asked first
    runImport<TImportEdits>(host, folder_->file("edits.csve"));
    QCOMPARE(answers.shown.size(), 1);
    const QList<TeWord> w = stored();
    QCOMPARE(w.size(), 2);
    QCOMPARE(w[0].N, 1);
    QCOMPARE(w[0].transkript, QString("ɡoʊ"));
    QCOMPARE(w[0].translated, QString::fromUtf8("идти"));
    QCOMPARE(w[0].verb3, QString("gone"));
    QVERIFY(w[0].noun && w[0].irregular);
    QVERIFY(w[0].hidden); // the learned mark stays
    QCOMPARE(w[1].N, 2);
    QVERIFY(!w[1].hidden);
    // In an exchange file only the lines that hold a word move the bar, two of the four here. The
    // three-column import differs: it moves the bar for each line, empty ones too.
    QCOMPARE(host.positions, (QList<int>{1, 2}));
}

namespace {

// A base as the levels import leaves it: a word stored twice with other data, and a
// translation longer than a column of old.
void addRepeatedAndLong(const std::function<void(const TeWord&)>& add) {
    // Adds three rows: numbers 1 and 2 share the word "house" but differ in transcription,
    // translation, flags and note, and number 3 has a translation of 149 characters, longer than
    // the 100 of a narrow column. The adding function is passed in because add() is private to the
    // test class.
    TeWord a = word("house", "haʊs", QString::fromUtf8("дом"));
    a.noun = true;
    a.A1 = a.A2 = a.B1 = a.B2 = a.C1 = a.C2 = true;
    TeWord b = word("house", "haʊz", QString::fromUtf8("помещать, приютить"));
    b.verb = true;
    b.note = "second";
    TeWord c = word("barbecue", "ˈbɑːbɪkjuː", QString::fromUtf8("барбекю, ") + QString(140, u'ж'));
    for (const TeWord& w : {a, b, c})
        add(w);
}

} // namespace

void TstExchange::repeatedWordRoundTripsWriteNothing_data() {
    QTest::addColumn<bool>("threeColumns");
    QTest::addColumn<bool>("starter"); // the starter words with one of them added again
    QTest::newRow("edits import of an exchange file") << false << false;
    QTest::newRow("three-column import") << true << false;
    QTest::newRow("edits import, starter words") << false << true;
    QTest::newRow("three-column import, starter words") << true << true;
}

// A file just exported, imported unchanged, writes no row: each line finds the row it
// equals, whatever else is stored under the same word, and no text is cut. Learned
// marks saved and restored come back on every row they were on.
void TstExchange::repeatedWordRoundTripsWriteNothing() {
    QFETCH(bool, threeColumns);
    QFETCH(bool, starter);
    if (starter) {
        textfile::LineReader in;
        QVERIFY(in.Open(QStringLiteral(LEXARO_STARTER_FILE)));
        QList<TeWord> words;
        QString line;
        TeWord w;
        while (in.Next(line))
            if (ParseExchangeLine(line, w))
                words << w;
        // The twin copies the word at index 100, takes another translation and flips one flag,
        // then goes to the end of the list. The two rows are thus far apart in number and agree in
        // the rest, which makes it easy for an import to match the wrong one.
        TeWord again = words.value(100);
        again.translated = QString::fromUtf8("другое значение");
        again.noun = !again.noun;
        words << again;
        qsizetype i = 0;
        // AddNewWords() pulls the words one by one: the function fills the next word and returns
        // true, or returns false when there are no more. Thousands of starter words go in through
        // this one call instead of one add() each.
        QVERIFY(dm_->AddNewWords([&](TeWord& next) {
                       if (i == words.size())
                           return false;
                       next = words[i++];
                       return true;
                   })
                    .Ok);
    } else {
        addRepeatedAndLong([this](const TeWord& w) { add(w); });
    }
    // Both rows of the repeated word and one other are learned.
    const QList<TeWord> all = stored();
    // For the starter words these are the twin at the end, its original at index 100, and an
    // unrelated word at 7. In the small base they are both rows of "house", while "barbecue" stays
    // unlearned.
    const QList<qsizetype> learned =
        starter ? QList<qsizetype>{all.size() - 1, 100, 7} : QList<qsizetype>{0, 1};
    for (const qsizetype i : learned)
        QVERIFY(dm_->MarkAsLearned(all[i].N).Ok);
    const QList<TeWord> before = stored();
    TestHost host;
    QString file = folder_->file("round.csve");
    if (threeColumns) {
        file = folder_->file("round.csv3");
        TJob::Launch<TExport3ColThreat>(&host, file);
        waitForJobs();
    } else {
        exportNow(host, file);
    }
    // Saved before the import, while the marks are as the test set them, and used at the very end.
    // The counting trigger is created after this and its count is read straight after the import,
    // so the unmarking and restoring below do not disturb it.
    QVERIFY(dm_->SaveLearned(folder_->file("learned.txt")).Ok);
    base_->exec("create table seen (n integer)");
    base_->exec("create trigger words_written for words after update or insert as begin "
                "insert into seen values (new.N); end");
    if (threeColumns)
        runImport<TImport3Col>(host, file);
    else
        runImport<TImportEdits>(host, file);
    QCOMPARE(base_->scalar("select count(*) from seen").toInt(), 0);
    QCOMPARE(stored(), before);

    // The second half: with no mark left, the saved list alone has to bring each one back. The
    // comparison with the list read before covers both rows of the repeated word and also fails if
    // a row gains a mark it did not have.
    QVERIFY(dm_->UnMarAllkAsLearned().Ok);
    TJob::Launch<TImportLearnedMarksThreadFile>(&host, folder_->file("learned.txt"));
    waitForJobs();
    QCOMPARE(stored(), before);
}

void TstExchange::repeatedWordLineMatchingNoRowIsLeft_data() {
    QTest::addColumn<bool>("threeColumns");
    QTest::newRow("edits import") << false;
    QTest::newRow("three-column import") << true;
}

// A line whose word is stored twice and that equals neither row is reported and
// written over neither; the word stored once is changed as before.
void TstExchange::repeatedWordLineMatchingNoRowIsLeft() {
    // A line can be tied to one of two equal words only when it equals one of them whole. Here the
    // translation is new, so nothing tells which "house" was meant, and writing either could
    // destroy the other meaning; "barbecue" is stored once and can be changed without doubt.
    QFETCH(bool, threeColumns);
    addRepeatedAndLong([this](const TeWord& w) { add(w); });
    const QList<TeWord> before = stored();
    const QString file = folder_->file(threeColumns ? "fix.csv3" : "fix.csve");
    const QString changed = QString::fromUtf8("жилище");
    QVERIFY(textfile::WriteLines(
        file, threeColumns ? QStringList{"house;haʊs;" + changed, "barbecue;ˈbɑːbɪkjuː;" + changed}
                           : QStringList{line({"house", "", "", changed}, {"noun"}, ""),
                                         line({"barbecue", "", "", changed}, {}, "")}));
    TestHost host;
    if (threeColumns)
        runImport<TImport3Col>(host, file);
    else
        runImport<TImportEdits>(host, file);
    const QList<TeWord> after = stored();
    QCOMPARE(after.mid(0, 2), before.mid(0, 2));
    QCOMPARE(after[2].translated, changed);
    const QStringList log = host.log;
    QVERIFY2(log.contains(SharedTexts.ImportLeft.arg(1)), qPrintable(log.join('\n')));
    QVERIFY(log.contains("  \"house\": 2"));
}

// ---------------------------------------------------------------- the dialog

void TstExchange::dialogModes_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("labelStart");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stop");
    QTest::newRow("ru 1") << 0 << 1 << QString::fromUtf8("Импорт")
                          << QString::fromUtf8("Перед выполнением этой операции будет произведено "
                                               "полное удаление всех слов из базы данных. Поэтому")
                          << QString::fromUtf8("Импортировать...") << true;
    QTest::newRow("ru 2") << 0 << 2 << QString::fromUtf8("Импорт")
                          << QString::fromUtf8(
                                 "Эта операция выполнит замену переводов, транскрипций")
                          << QString::fromUtf8("Импортировать...") << true;
    QTest::newRow("ru 3") << 0 << 3 << QString::fromUtf8("Удаление")
                          << QString::fromUtf8("Эта операция выполнит полное удаление всех слов из "
                                               "базы данных. Поэтому")
                          << QString::fromUtf8("Удалить") << false;
    QTest::newRow("ru 4") << 0 << 4 << QString::fromUtf8("Импорт")
                          << QString::fromUtf8(
                                 "Эта операция выполнит замену переводов и транскрипций на")
                          << QString::fromUtf8("Импортировать...") << true;
    QTest::newRow("en 1") << 1 << 1 << "Import"
                          << "Before this operation runs, all words will be "
                             "completely deleted from the database. It is"
                          << "Import..." << true;
    QTest::newRow("en 3") << 1 << 3 << "Deletion"
                          << "This operation will completely delete all words "
                             "from the database. It is"
                          << "Delete" << false;
}

void TstExchange::dialogModes() {
    QFETCH(int, language);
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(QString, labelStart);
    QFETCH(QString, button);
    QFETCH(bool, stop);
    folder_->copyLanguageFiles();
    // Language and files have to be in place before the dialog is made and SetControls() gives it
    // its texts. Language 0 is Russian and 1 is English.
    ProgramSettings.Language = static_cast<uint16_t>(language);
    TestHost main;
    TfDelQuest d(&main, nullptr);
    d.SetControls(mode);
    d.show();
    QCOMPARE(d.size(), QSize(459, 237));
    QCOMPARE(d.windowTitle(), caption);
    QVERIFY2(d.Label1->text().startsWith(labelStart), qPrintable(d.Label1->text()));
    QCOMPARE(d.btImport->text(), button);
    // Mode 3, the deletion, is the only one here without a stop button. In the others the button
    // is shown from the start but stays disabled, since there is no job to stop until an import
    // begins.
    QCOMPARE(d.btStop->isVisible(), stop);
    QVERIFY(!d.btStop->isEnabled());
    QVERIFY(!d.PrBar->isVisible());
    QCOMPARE(d.btCancel->geometry(), QRect(162, 198, 132, 25));
    QCOMPARE(d.PrBar->geometry(), QRect(24, 174, 408, 13));
}

void TstExchange::dialogShortSectionReplacesOnlyItsLines() {
    // The section holds just the caption and the first line before <print> starts the next one.
    // The texts it lacks keep their built-in values by position, so the label joins the file's
    // first line with entry 2 of the defaults.
    QVERIFY(textfile::WriteLines(
        folder_->file("Lexaro_ru.lng"),
        {"<main>", "x", "<delquest>", "Own caption", "Own first line", "<print>"}));
    TestHost main;
    TfDelQuest d(&main, nullptr);
    d.SetControls(1);
    QCOMPARE(d.windowTitle(), QString("Own caption"));
    QVERIFY(d.Label1->text().startsWith("Own first line "));
    QCOMPARE(d.Label1->text(), "Own first line " + DefaultDelQuestTexts()[2]);
    QCOMPARE(d.btStop->text(), QString::fromUtf8("Стоп"));
    d.SetControls(3);
    QCOMPARE(d.windowTitle(), QString::fromUtf8("Удаление"));
}

void TstExchange::dialogRefusesToCloseWhileAJobRuns() {
    add(word("old"));
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QString("w%1;;;t").arg(i);
    QVERIFY(textfile::WriteLines(folder_->file("l.csve"), lines));
    TestHost main;
    TfDelQuest d(&main, nullptr);
    d.SetControls(1);
    d.show();
    bool triedWhileRunning = false;
    // Each added word is a window step: try to close and press stop from inside one.
    QObject::connect(d.PrBar, &QProgressBar::valueChanged, &d, [&](int v) {
        // The guard lets this run once, at the third step, when most of the 30 lines are still to
        // come. Closing is refused there because the job uses the dialog's bar and buttons; the
        // stop button is the way out and is pressed right after.
        if (v == 3 && !triedWhileRunning) {
            triedWhileRunning = true;
            QVERIFY(!d.btCancel->isEnabled());
            QVERIFY(d.btStop->isEnabled());
            d.close();
            QVERIFY(d.isVisible());
            d.btStop->click();
        }
    });
    // Starts the import directly with a name, so no file dialog has to be answered in this test.
    d.ImportFrom(TfDelQuest::ImportAll, folder_->file("l.csve"));
    waitForJobs();
    // Polled with QTRY because the dialog's own count of jobs may settle only after some more
    // events have been handled. The checks after it need the dialog to be back at rest, ready for
    // another run or for closing.
    QTRY_COMPARE(d.RunningJobs(), 0);
    QVERIFY(triedWhileRunning);
    QCOMPARE(stored().size(), 1); // stopped: the replacement is undone
    QVERIFY(!d.isStop);
    QVERIFY(!d.ProcessOn);
    QVERIFY(d.btCancel->isEnabled());
    QVERIFY(!d.PrBar->isVisible());
    d.close();
    QVERIFY(!d.isVisible());
}

void TstExchange::dialogDeletesAllWordsAfterTheQuestion() {
    add(word("a"));
    add(word("b"));
    TestHost main;
    TfDelQuest d(&main, nullptr);
    d.SetControls(3);
    ModalAnswerer answers;
    // The deletion is over when click() returns, so no wait follows. The question and the "done"
    // window are both modal and are answered by the helper in the order they appear.
    d.btImport->click();
    QCOMPARE(answers.shown.value(0), QString::fromUtf8("question: Удалить все слова из базы?"));
    QCOMPARE(answers.shown.value(1), QString("done"));
    QCOMPARE(stored().size(), 0);
    QVERIFY(main.steps.contains("refresh"));
    add(word("c"));
    QCOMPARE(stored().value(0).N, 1); // the counter starts again
    // The words, the learned list and the review history.
    QCOMPARE(QDir(BackupFolder()).entryList(QDir::Files).size(), 3);
}

// ---------------------------------------------------------------- main window

namespace {

// Types the name into the file dialog, the way a user does, and accepts it.
void answer(QFileDialog* files, const QString& name) {
    // This is the object name of the name field in Qt's own file dialog; a native system dialog
    // would have no such child. accept() is protected in QFileDialog, so it is called by name
    // through the meta-object.
    auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
    QMetaObject::invokeMethod(files, "accept");
}

// Makes the main window with just the two parts these tests use, the word browser and the exchange
// commands. Its timer is stopped so that nothing it would do falls into the middle of a test.
std::unique_ptr<TfMain> exchangeWindow() {
    auto w = std::make_unique<TfMain>([](TfMain* m) {
        InstallBrowser(m);
        InstallExchange(m);
    });
    w->Timer1->stop();
    return w;
}

} // namespace

void TstExchange::mainWindowCommandsFollowTheJobFlag() {
    auto w = exchangeWindow();
    QList<QAction*> order;
    // Separators are turned into null pointers, so one comparison fixes the order of the commands
    // and the places of the lines between the groups.
    for (QAction* a : w->N6->actions())
        order << (a->isSeparator() ? nullptr : a);
    QCOMPARE(order, (QList<QAction*>{
                        w->actExportToCSV, w->actExroptToCSVWithParams, w->actExportToCSV3, nullptr,
                        w->actImportFromCsv, w->actImportEdits, w->actImport3Col, nullptr,
                        w->actExportHistory, w->actImportHistory, nullptr, w->actDeleteAll}));
    const QList<QAction*> locked = {w->actExportToCSV, w->actExroptToCSVWithParams,
                                    w->actImportFromCsv, w->actImportEdits, w->actDeleteAll};
    for (QAction* a : locked)
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    w->ImportProcessOn();
    for (QAction* a : locked)
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // The three-column export and import do not follow the flag: they stay enabled while it is
    // set, unlike the five commands checked above.
    QVERIFY(w->actExportToCSV3->isEnabled() && w->actImport3Col->isEnabled());
    w->ImportProcessOff();
    QVERIFY(w->actImportFromCsv->isEnabled());
}

// A user's way: the menu command opens the dialog, its button the file dialog, the
// job replaces the base, the dialog closes.
void TstExchange::replacementThroughTheMenuAndTheDialogs() {
    add(word("old"));
    QVERIFY(textfile::WriteLines(folder_->file("new.csve"), {"one;;;1", "two;;;2"}));
    auto w = exchangeWindow();
    QStringList seen;
    // The trigger() below does not return until the dialog is closed, so something has to act from
    // inside its event loop. The timer keeps firing in nested loops and plays the user on
    // whichever modal window is on top.
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(m)) {
            seen << "files";
            answer(files, folder_->file("new.csve"));
        } else if (auto* d = qobject_cast<TfDelQuest*>(m)) {
            // On the first sight of the dialog its button is pressed. Later ticks find "dialog"
            // already noted and press Cancel, but only once the flag is down and no job runs: the
            // dialog would refuse to close before that.
            if (!seen.contains("dialog")) {
                seen << "dialog";
                // Clicked outside this handler: the file dialog it opens waits in there.
                QTimer::singleShot(0, d->btImport, &QPushButton::click);
            } else if (!d->ProcessOn && d->RunningJobs() == 0) {
                seen << "closed";
                d->btCancel->click();
            }
        }
    });
    user.start();
    w->actImportFromCsv->trigger();
    QCOMPARE(seen, (QStringList{"dialog", "files", "closed"}));
    waitForJobs();
    const QList<TeWord> words = stored();
    QCOMPARE(words.size(), 2);
    QCOMPARE(words[0].word, QString("one"));
    QVERIFY(!w->ImportIsRunning);
}

// The export with filters writes the words the query constructor selects now, in
// the order of the word.
void TstExchange::filteredExportTakesTheConstructorsConditions() {
    // Numbers are 1 zebra, 2 ant, 3 cow, and zebra and cow are marked. The expected file has cow
    // before zebra, against the order of their numbers, so the check covers both the choice of
    // words and the sorting by word.
    add(word("zebra"));
    add(word("ant"));
    add(word("cow"));
    QVERIFY(dm_->MarkAsLearned(1).Ok);
    QVERIFY(dm_->MarkAsLearned(3).Ok);
    auto w = exchangeWindow();
    auto* constructor = w->findChild<TConstructorPage*>();
    QVERIFY(constructor);
    // Clicked as a user would, so that the page's own reaction to the button runs and the
    // conditions it builds are the ones the export takes.
    constructor->rbHiddenS->click();
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // The name is typed without an extension and the file is looked for as "learned.csve":
            // the command adds the ending itself.
            answer(files, folder_->file("learned"));
        } else if (auto* done = qobject_cast<TfDone*>(QApplication::activeModalWidget())) {
            done->btOk->click();
        }
    });
    user.start();
    w->actExroptToCSVWithParams->trigger();
    waitForJobs();
    QStringList lines;
    QVERIFY2(textfile::ReadLines(folder_->file("learned.csve"), lines),
             qPrintable(QDir(folder_->file("")).entryList(QDir::Files).join(", ")));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("cow;"));
    QVERIFY(lines[1].startsWith("zebra;"));
}

// ---------------------------------------------------------------- learned marks, collections

namespace {

// Sorted, so the result does not depend on the order of reading. A word stored twice is listed
// once for each row that carries the mark.
QStringList learnedWords(TDM& dm) {
    QList<TeWord> words;
    dm.ReadAllWords(words);
    QStringList out;
    for (const TeWord& w : words)
        if (w.hidden)
            out << w.word;
    out.sort();
    return out;
}

} // namespace

void TstExchange::learnedFileRestoresExactlyItsWords() {
    for (const char* w : {"ant", "bee", "cow", "doe"})
        add(word(w));
    QVERIFY(dm_->MarkAsLearned(2).Ok);
    QVERIFY(dm_->MarkAsLearned(4).Ok);
    QVERIFY(dm_->SaveLearned(folder_->file("learned.txt")).Ok);
    QVERIFY(dm_->UnMarAllkAsLearned().Ok);
    TestHost host;
    TJob::Launch<TImportLearnedMarksThreadFile>(&host, folder_->file("learned.txt"));
    waitForJobs();
    QCOMPARE(learnedWords(*dm_), (QStringList{"bee", "doe"}));
    // After the file's name the numbers are: lines read, marks set, rows that had the mark
    // already, and words the base does not hold.
    QCOMPARE(host.log.value(0),
             SharedTexts.LearnedReport.arg(QDir::toNativeSeparators(folder_->file("learned.txt")),
                                           "2", "2", "0", "0"));
    // The frame's steps, the end steps in their order.
    QCOMPARE(host.steps,
             (QStringList{"on", "save exercise", "progress",
                          "status " + SharedTexts.RestoringLearnedStatus, "progress hidden", "off",
                          "status ", "refresh", "reload exercise"}));
}

void TstExchange::learnedLinesAreTakenAsTheyAre() {
    add(word("cat"));
    add(word("fox"));
    add(word("a;b"));
    QVERIFY(textfile::WriteLines(folder_->file("l.txt"),
                                 {"cat", "cat", "fox ", "", "a", "a;b", " cat"}));
    TestHost host;
    TJob::Launch<TImportLearnedMarksThreadFile>(&host, folder_->file("l.txt"));
    waitForJobs();
    // Listed twice: marked once. A blank at either end is part of the word; ";" cuts nothing.
    QCOMPARE(learnedWords(*dm_), (QStringList{"a;b", "cat"}));
    QCOMPARE(host.positions.size(), 7); // every line counts, the empty one too
    // Traced through the 7 lines: "cat" and "a;b" are marked, the second "cat" finds its mark
    // already there, and "fox ", "a" and " cat" are not in the base. The empty line is in the 7
    // and in no other number.
    QCOMPARE(host.log.value(0),
             SharedTexts.LearnedReport.arg(QDir::toNativeSeparators(folder_->file("l.txt")), "7",
                                           "2", "1", "3"));
    QCOMPARE(host.log.mid(1), (QStringList{"  \"fox \"", "  \"a\"", "  \" cat\""}));
}

// The levels import stores a word twice by design; a learned list saved before a
// replacement names it twice as well. Every row gets its mark back, and the report
// counts rows.
void TstExchange::learnedMarksReachEveryRowOfARepeatedWord() {
    for (const char* w : {"house", "house", "house ", "cat"})
        add(word(w));
    QVERIFY(dm_->MarkAsLearned(1).Ok);
    QVERIFY(dm_->MarkAsLearned(2).Ok);
    QVERIFY(dm_->SaveLearned(folder_->file("learned.txt")).Ok);
    QVERIFY(dm_->UnMarAllkAsLearned().Ok);
    // With this mark already set, the report shows that it counts rows and not lines: two lines
    // over two rows each make four, one newly marked and three found marked.
    QVERIFY(dm_->MarkAsLearned(2).Ok); // one row kept its mark
    TestHost host;
    TJob::Launch<TImportLearnedMarksThreadFile>(&host, folder_->file("learned.txt"));
    waitForJobs();
    const QList<TeWord> w = stored();
    QVERIFY(w[0].hidden && w[1].hidden);
    QVERIFY(!w[2].hidden && !w[3].hidden); // "house " is another word
    // Two lines "house": the first marks row 1 and finds row 2 marked, the second
    // finds both marked.
    QCOMPARE(host.log.value(0),
             SharedTexts.LearnedReport.arg(QDir::toNativeSeparators(folder_->file("learned.txt")),
                                           "2", "1", "3", "0"));
}

void TstExchange::emptyLearnedFileLeavesTheStatusBarClear() {
    add(word("cat"));
    // The real main window owns the job here, because the point is what it leaves in its status
    // bar: neither a progress bar nor a status text may remain after a file with no line to
    // restore.
    auto w = exchangeWindow();
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        QVERIFY(WriteFileBytes(folder_->file("empty.txt"), bytes));
        TJob::Launch<TImportLearnedMarksThreadFile>(w.get(), folder_->file("empty.txt"));
        waitForJobs();
        QVERIFY(!w->ImportIsRunning);
        QVERIFY(w->statusBar()->findChildren<QProgressBar*>().isEmpty());
        QVERIFY(w->SBPanel0->text().isEmpty());
    }
    QVERIFY(learnedWords(*dm_).isEmpty());
}

void TstExchange::collectionFromAnyWordFile_data() {
    QTest::addColumn<QStringList>("lines");
    const QStringList words = {"ant", "bee", "missing"};
    QStringList exchange, three;
    for (const QString& w : words) {
        // The same three words in each of the three formats must give the same collection, because
        // the word is what stands before the first ";" and the rest of the line does not matter.
        exchange << ExchangeLine(word(w, "t", QString::fromUtf8("перевод")));
        three << ThreeColumnLine(word(w, "t", QString::fromUtf8("перевод")));
    }
    QTest::newRow("collection file") << words;
    QTest::newRow("exchange file") << exchange;
    QTest::newRow("three-column file") << three;
}

void TstExchange::collectionFromAnyWordFile() {
    QFETCH(QStringList, lines);
    add(word("ant"));
    add(word("bee"));
    add(word("cow"));
    lines << ";cow"
          << "";
    QVERIFY(textfile::WriteLines(folder_->file("c.txt"), lines));
    // The job pauses between look-ups, which would only slow the test down. The setting is static,
    // so it stays at 0 for the tests that run later in this program.
    TImportThemeThread::LookupPause = 0;
    TestHost host;
    TJob::Launch<TImportThemeThread>(&host, folder_->file("c.txt"), 2);
    waitForJobs();
    const QList<TeWord> w = stored();
    QVERIFY(w[0].theme2 && w[1].theme2);
    QVERIFY(!w[2].theme2); // after ";" the line has no word
    QVERIFY(!w[0].theme1 && !w[0].theme3);
    // Lines with a word count, found or not; the others do not.
    QCOMPARE(host.positions, (QList<int>{1, 2, 3}));
    // The collection's number comes first, then the file and the counts: 5 lines with the ";cow"
    // and the empty one added above, 2 words put in, 0 there already, 1 not found.
    QCOMPARE(host.log.value(0),
             SharedTexts.CollectionReport.arg("2", QDir::toNativeSeparators(folder_->file("c.txt")),
                                              "5", "2", "0", "1"));
    QCOMPARE(host.log.value(1), QString("  \"missing\""));
    QCOMPARE(host.steps, (QStringList{"on", "progress", "status 5",
                                      "status " + SharedTexts.CollectionImportStatus,
                                      "progress hidden", "status ", "off", "refresh"}));
}

void TstExchange::collectionWordsAlreadyThereAreNotWrittenAgain() {
    add(word("ant"));
    add(word("bee"));
    QVERIFY(dm_->AddWordToTheme(1, 3).Ok);
    // The trigger is created after "ant" was put in the collection, so that write is not counted.
    // Of the four lines only the first "bee" may write: "ant" was there before the import, and the
    // second "bee" after the first.
    base_->exec("create table seen (n integer)");
    base_->exec("create trigger words_written for words after update as begin "
                "insert into seen values (new.N); end");
    QVERIFY(textfile::WriteLines(folder_->file("c.txt"), {"ant", "bee", "bee", "ant"}));
    TImportThemeThread::LookupPause = 0;
    TestHost host;
    TJob::Launch<TImportThemeThread>(&host, folder_->file("c.txt"), 3);
    waitForJobs();
    QCOMPARE(base_->scalar("select count(*) from seen").toInt(), 1); // bee, once
    QVERIFY(stored().value(1).theme3);
}

void TstExchange::removingAllMarksAsksFirst() {
    add(word("ant"));
    QVERIFY(dm_->MarkAsLearned(1).Ok);
    {
        // Not connected: the store's message, no question.
        TDM missing(folder_->file("none.fdb"));
        // The window looks at the global store, so this store, never connected, is put in its
        // place before the window is made. The command stays enabled even so and answers with a
        // message instead of the question.
        DM = &missing;
        auto w = exchangeWindow();
        ModalAnswerer answers;
        QVERIFY(w->actRemoveAllLerntMarks->isEnabled());
        w->actRemoveAllLerntMarks->trigger();
        QCOMPARE(answers.shown.size(), 1);
        QVERIFY(answers.shown[0].startsWith("message: "));
        // Put back before the block ends, because the unconnected store is destroyed there and DM
        // must not be left pointing at it.
        DM = dm_.get();
    }
    auto w = exchangeWindow();
    ModalAnswerer answers;
    w->actRemoveAllLerntMarks->trigger();
    QCOMPARE(answers.shown, QStringList{"question: " + SharedTexts.RemoveAllLearnedQuestion + "?"});
    QVERIFY(learnedWords(*dm_).isEmpty());
}

// Export, save the learned list, replace the base from the export, restore the marks:
// the base exports to the same bytes as before.
void TstExchange::fullCycleKeepsMarksAndCollections() {
    for (int i = 0; i < 30; ++i) {
        // The number is padded to two digits, "w00" to "w29", so the order by word is also the
        // order of adding and the words keep their numbers through the replacement. The remainders
        // by 3, 5 and 4 overlap: word 0 has both collections and the mark, others have two, one or
        // none.
        TeWord w = word(QString("w%1").arg(i, 2, 10, QChar('0')), "t", QString::fromUtf8("п"));
        w.theme1 = i % 3 == 0;
        w.theme3 = i % 5 == 0;
        add(w);
        if (i % 4 == 0)
            QVERIFY(dm_->MarkAsLearned(i + 1).Ok);
    }
    TestHost host;
    const QString before = exportNow(host, folder_->file("before.csve"));
    QVERIFY(dm_->SaveLearned(folder_->file("learned.txt")).Ok);
    runImport<TImportBaseThread>(host, before);
    QVERIFY(learnedWords(*dm_).isEmpty());
    TJob::Launch<TImportLearnedMarksThreadFile>(&host, folder_->file("learned.txt"));
    waitForJobs();
    // Both files are written in word order with the learned flag in each line, so equal bytes mean
    // that texts, flags, collections and marks have all come through the cycle.
    QCOMPARE(FileBytes(exportNow(host, folder_->file("after.csve"))), FileBytes(before));
}

void TstExchange::wordListsTakeAnyFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("found"); // words the file names that the base holds
    QByteArray junk;
    quint32 seed = 777;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        junk += static_cast<char>(seed >> 24);
    }
    QTest::newRow("binary junk") << junk << -1;
    // The length is given because the text is full of NUL bytes: 2 for the byte-order mark, 12 for
    // "cat" with its line end and 6 for the Cyrillic word, which makes 20 less the 2 of no further
    // line end, 18 in all.
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0c\0a\0t\0\r\0\n\x04\x3a\x04\x3e\x04\x42",
                                             18)
                               << 2;
    // The two jobs read "cat;x" differently. The collection cuts at ";" and finds "cat", which
    // with the Cyrillic word makes 2; the learned list looks for "cat;x" whole and finds nothing,
    // so it marks one word fewer.
    QTest::newRow("windows-1251") << QByteArray("\xea\xee\xf2\r\ncat;x") << 2;
    QTest::newRow("NUL bytes") << QByteArray("c\0at\r\n\0\0\r\ncat", 13) << 1;
    QTest::newRow("a line of 1 MB") << (QByteArray(1 << 20, 'x') + "\r\ncat") << 1;
}

void TstExchange::wordListsTakeAnyFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, found);
    add(word("cat"));
    add(word(QString::fromUtf8("кот")));
    QVERIFY(WriteFileBytes(folder_->file("any.txt"), bytes));
    TImportThemeThread::LookupPause = 0;
    // Each job gets a host of its own, so the steps and log of one cannot make up for something
    // missing in the other.
    TestHost learned, theme;
    TJob::Launch<TImportLearnedMarksThreadFile>(&learned, folder_->file("any.txt"));
    waitForJobs();
    TJob::Launch<TImportThemeThread>(&theme, folder_->file("any.txt"), 1);
    waitForJobs();
    for (const TestHost* h : {&learned, &theme}) {
        QVERIFY(h->steps.contains("off"));
        QVERIFY(!h->log.isEmpty());
    }
    if (found < 0)
        return;
    int marked = 0, inTheme = 0;
    for (const TeWord& w : stored()) {
        marked += w.hidden;
        inTheme += w.theme1;
    }
    // The learned list takes lines as they are; the collection cuts at ";".
    QCOMPARE(inTheme, found);
    QVERIFY(marked <= found);
}

QTEST_MAIN(TstExchange)
#include "tst_exchange.moc"
