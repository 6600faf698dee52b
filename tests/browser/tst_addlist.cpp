// The list of words the learner pastes: how the text is read, and the window that
// fills it from a small dictionary and a real base and adds the ticked words in one
// transaction, with their collections and into the exercise set.
#include "MainWindowFixture.h"
#include "ReaderFixtures.h"
#include "store/uDM.h"
#include "uAddList.h"
#include "uDictionary.h"
#include "uDictionaryTexts.h"
#include "uGlobals.h"
#include "uScheduleStats.h"
#include "uWordList.h"
#include "uWordListInput.h"
#include "uWordSet.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QtTest>

namespace {

// A parsed list as "word|translation|line" strings.
QStringList rowsOf(const TParsedList& p) {
    // A word without a translation leaves the middle part empty, as in "cat||1".
    QStringList out;
    for (const TListRow& r : p.rows)
        out << QStringLiteral("%1|%2|%3").arg(r.word, r.translation).arg(r.line);
    return out;
}

// The refused lines as "line:reason", for example "2:word"; a reason other than WordTooLong reads
// as "translation".
QStringList refusalsOf(const TParsedList& p) {
    QStringList out;
    for (const TListRefusal& r : p.refused)
        out << QStringLiteral("%1:%2").arg(r.line).arg(
            r.why == TListRefusal::WordTooLong ? "word" : "translation");
    return out;
}

// A noun of level A1 whose rank alone decides its rank flags: 40 ends up in top100, 1500 in
// top2000. The transcription is the word in brackets, so a test can tell that it came from the
// dictionary.
TDictEntry entry(const QString& word, const QString& translation, int rank) {
    TDictEntry e;
    e.word.word = word;
    e.word.translated = translation;
    e.word.transkript = QStringLiteral("[%1]").arg(word);
    e.word.noun = true;
    e.rank = rank;
    e.level = TCefrLevel::A1;
    SetDictionaryFlags(e.word, rank, e.level);
    return e;
}

// The main window with the add-list window on top of it, over a four-word dictionary written to
// the fixture's folder and then opened. The dictionary is a member declared before the window,
// which keeps a pointer to it, so it must outlive the window. Passing false leaves the dictionary
// unopened.
struct Fixture : MainWindowFixture {
    TDictionary dict;
    std::unique_ptr<TfAddList> win;

    explicit Fixture(bool withDictionary = true)
        : MainWindowFixture([](TfMain* m) {
              InstallBrowser(m);
              InstallExercise(m);
              InstallAddList(m);
          }) {
        if (withDictionary) {
            // entry makes a noun, so the verb's fields are put right afterwards and the rank and
            // level flags set again on the finished word. Together with the form pairs below,
            // "went" and "gone" lead back to this entry.
            TDictEntry go = entry("go", QString::fromUtf8("идти"), 40);
            go.word.noun = false;
            go.word.verb = go.word.irregular = true;
            go.word.verb2 = "went";
            go.word.verb3 = "gone";
            SetDictionaryFlags(go.word, go.rank, go.level);
            const QString path = folder.file(kDictionaryFileName);
            QString error;
            QVERIFY2(WriteDictionary(path,
                                     {go, entry("cat", QString::fromUtf8("кошка"), 900),
                                      entry("apple", QString::fromUtf8("яблоко"), 1500),
                                      entry("dog", QString::fromUtf8("собака"), 700)},
                                     {{"went", "go"}, {"gone", "go"}}, 1000, &error),
                     qPrintable(error));
            QVERIFY2(dict.Open(path, &error), qPrintable(error));
        }
        win = std::make_unique<TfAddList>(w.get(), &dict, QStringLiteral("no file"), w.get());
    }
    // The window is a child of the main window, so it has to go first: a parent destroyed earlier
    // would delete it, and win would then delete it a second time.
    ~Fixture() { win.reset(); }

    // Fill returns before the look-ups are done, as they run in slices from the event loop.
    // QTRY_VERIFY keeps that loop turning until the fill ends, so a test can read the rows
    // straight after this call.
    void fill(const QString& text) {
        win->Input->setPlainText(text);
        win->Fill();
        QTRY_VERIFY(!win->Filling());
    }
    // Compares the row's present word, case included, and gives the first match: after a row is
    // renamed or takes its base word, it is found under the new word only.
    int rowOf(const QString& word) const {
        const auto& rows = win->Model->Rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].word.word == word)
                return i;
        return -1;
    }
    // The word must be in the grid, since the -1 of rowOf is no valid index.
    const TAddRow& row(const QString& word) const { return win->Model->Rows()[rowOf(word)]; }
    // Goes through setData as a cell editor does, so what the model does on an edit, such as
    // ticking a row, happens here too. A failed check leaves this helper but not the test that
    // called it.
    void set(const QString& word, int column, const QVariant& value,
             int role = Qt::EditRole) const {
        const int r = rowOf(word);
        QVERIFY(r >= 0);
        QVERIFY(win->Model->setData(win->Model->index(r, column), value, role));
    }
    // "cat" in the base with a translation of its own.
    bool storeCat() {
        TeWord cat;
        cat.word = "cat";
        cat.translated = QString::fromUtf8("кот, из базы");
        return dm.AddNewWord(cat).Ok;
    }
    // Counts instead of asking whether the word exists, so that a word added twice shows as 2.
    int stored(const QString& word) {
        return base.scalar(QString("select count(*) from words where word = '%1'").arg(word))
            .toInt();
    }
    // Reads the exercise set as the program holds it in memory, in record order, so a test checks
    // the order as well as the words.
    QStringList setWords() const {
        QStringList out;
        const int col = dm.cdsSetWords.FieldIndex("word");
        for (int i = 0; i < dm.cdsSetWords.RecordCount(); ++i)
            out << dm.cdsSetWords.AsString(i, col);
        return out;
    }
};

} // namespace

// Qt Test runs the private slots as tests and takes a slot ending in _data as the table for the
// one named before the suffix. The tests that need a window build a Fixture of their own, so no
// rows or stored words pass from one to the next.
class TstAddList : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void cappedAndWalked();
    void junkGivesRowsNotCrashes();

    void fillShowsWhatTheDictionaryAndBaseSay();
    void addWritesTickedRowsWithCollectionsAndSet();
    void takeBaseWordOfAForm();
    void failedRowAddsNothingAndIsNamed_data();
    void failedRowAddsNothingAndIsNamed();
    void aStoredWordIsNeverAddedTwice();
    void fillingInSlicesCanStop();
    void withoutDictionaryOnlyGivenTranslationsAreTicked();
    void commandFollowsJobsBaseAndLanguage();
    void readerFileFillsTheGrid();
    void gainGoesIntoBaseAndExercise();
};

void TstAddList::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("empty");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<QStringList>("refused");

    QTest::newRow("plain, three line ends")
        << "cat\ndog\r\nbird\rfox" << QStringList{"cat||1", "dog||2", "bird||3", "fox||4"} << 0 << 0
        << QStringList{};
    QTest::newRow("semicolon") << QString::fromUtf8("cat;кошка\n dog ; собака ")
                               << QStringList{QString::fromUtf8("cat|кошка|1"),
                                              QString::fromUtf8("dog|собака|2")}
                               << 0 << 0 << QStringList{};
    QTest::newRow("tab; the first separator cuts")
        << QString::fromUtf8("go\tидти; ехать\nrun;бежать\tмчаться")
        << QStringList{QString::fromUtf8("go|идти; ехать|1"),
                       QString::fromUtf8("run|бежать мчаться|2")}
        << 0 << 0 << QStringList{};
    QTest::newRow("blanks and empty lines") << "  \n\t\n  give    up  \n\n;only translation\n"
                                            << QStringList{"give up||3"} << 4 << 0 << QStringList{};
    // Control characters, the zero-width space, the byte order mark and an unpaired surrogate
    // vanish without splitting the word or leaving a blank.
    QTest::newRow("control characters")
        << QString("c") + QChar(1) + "a" + QChar(0x7f) + "t" + QChar(0x200b) + "\n" +
               QChar(0xfeff) + "dog" + QChar(0) + ";" + QChar(0x85) + "x" + QChar(0xd800)
        << QStringList{"cat||1", "dog|x|2"} << 0 << 0 << QStringList{};
    QTest::newRow("duplicates, case ignored; a later translation fills in")
        << QString::fromUtf8("Cat\ncat;кошка\ndog\nCAT;кот")
        << QStringList{QString::fromUtf8("Cat|кошка|1"), "dog||3"} << 0 << 2 << QStringList{};
    QTest::newRow("too long word and translation")
        << QString(100, 'a') + "\n" + QString(101, 'b') + "\nw;" + QString(4001, QChar(0x44f)) +
               "\nv;" + QString(4000, 'x')
        << QStringList{QString(100, 'a') + "||1", "v|" + QString(4000, 'x') + "|4"} << 0 << 0
        << QStringList{"2:word", "3:translation"};
    // 99 letters and one emoji are 101 UTF-16 units but 100 characters, so a limit checked with
    // size() would wrongly refuse this word.
    QTest::newRow("a character beyond the BMP counts once")
        << QString(99, 'a') + QString::fromUtf8("😀") << QStringList{QString(99, 'a') + "😀||1"} << 0
        << 0 << QStringList{};
}

void TstAddList::parse() {
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(int, empty);
    QFETCH(int, duplicates);
    QFETCH(QStringList, refused);
    const TParsedList p = ParseWordList(text);
    QCOMPARE(rowsOf(p), rows);
    QCOMPARE(p.empty, empty);
    QCOMPARE(p.duplicates, duplicates);
    QCOMPARE(refusalsOf(p), refused);
    // The samples are far below the cap on rows, so no word may be left out.
    QCOMPARE(p.leftOut, 0);
}

// The first 10,000 words are taken and the rest counted; a million lines, one of them
// a megabyte long, are walked without a row of their own each.
void TstAddList::cappedAndWalked() {
    // w0 to w9999 fill the 10,000 rows, and the last five words are only counted.
    QString text;
    for (int i = 0; i < 10005; ++i)
        text += QString("w%1\n").arg(i);
    TParsedList p = ParseWordList(text);
    QCOMPARE(p.rows.size(), 10000);
    QCOMPARE(p.rows.last().word, QString("w9999"));
    QCOMPARE(p.leftOut, 5);
    QCOMPARE(p.lines, 10005);

    QString huge;
    // The text comes to about 6.4 million characters, so one allocation holds it.
    huge.reserve(8'000'000);
    huge += QString(1'000'000, 'x') + "\n"; // refused: no megabyte copy kept
    for (int i = 0; i < 1'000'000; ++i)
        huge += QString::number(i % 20000) + QLatin1Char('\n');
    p = ParseWordList(huge);
    QCOMPARE(p.lines, 1'000'001);
    // The refused first line takes no place under the cap: the numbers 0 to 9999 still fill all
    // the rows.
    QCOMPARE(p.rows.size(), 10000);
    QCOMPARE(p.refused.size(), 1);
    QCOMPARE(p.refused[0].excerpt, QString(30, 'x') + "...");
    QCOMPARE(p.duplicates, 0); // the cap is reached before any number repeats
    // From the 20,000th number on, words already in the rows come again, yet they count as left
    // out and not as duplicates: once the cap is reached, the remaining 990,000 lines go to this
    // one count.
    QCOMPARE(p.leftOut, 1'000'000 - 10000);
}

void TstAddList::junkGivesRowsNotCrashes() {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray bytes(200'000, 0);
    for (char& c : bytes)
        c = char(random.bounded(256));
    for (qsizetype i = 0; i < bytes.size(); i += 1 + random.bounded(60))
        bytes[i] = '\n'; // lines of a few dozen bytes, as in a binary file of records
    // The same bytes read in three ways: Latin-1 maps each byte to a character, UTF-8 meets many
    // invalid sequences, and raw UTF-16 gives 100,000 arbitrary units with unpaired surrogates
    // among them.
    for (const QString& text :
         {QString::fromLatin1(bytes), QString::fromUtf8(bytes),
          QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2)}) {
        const TParsedList p = ParseWordList(text);
        // Every line is accounted for.
        QCOMPARE(p.rows.size() + p.refused.size() + p.empty + p.duplicates + p.leftOut, p.lines);
        for (const TListRow& r : p.rows) {
            // The range 0x7f to 0x9f is checked beside the codes below 0x20, because Latin-1 turns
            // such bytes into control characters as well.
            QVERIFY(CharacterCount(r.word) <= 100 && !r.word.isEmpty());
            for (QChar c : r.word + r.translation)
                QVERIFY(c.unicode() >= 0x20 && !(c.unicode() >= 0x7f && c.unicode() <= 0x9f));
        }
    }
    // And the window shows such rows as not in the dictionary.
    Fixture f;
    // A short piece is enough here. The fill has ended by the time fill returns, so a row still
    // Pending would be one that the look-up had skipped.
    f.fill(QString::fromLatin1(bytes.left(4000)));
    QVERIFY(!f.win->Model->Rows().isEmpty());
    for (const TAddRow& r : f.win->Model->Rows())
        QVERIFY(r.status != TAddStatus::Pending);
}

void TstAddList::fillShowsWhatTheDictionaryAndBaseSay() {
    Fixture f;
    QVERIFY(f.storeCat());
    // Eight lines give six rows: the empty line makes none, and "GO" repeats "go". The rows cover
    // each case: stored, new, a form, unknown, unknown with a translation, and new with the list's
    // own translation.
    f.fill(QString::fromUtf8("cat\ngo\nwent\nzzyzx\nqwerty;своё\napple;мой перевод\n\nGO"));

    QCOMPARE(f.win->Model->Rows().size(), 6);
    const TAddRow& c = f.row("cat");
    // A stored word shows the translation from the base, not the dictionary's "кошка", and its box
    // cannot be ticked by hand, so it stays out of an add.
    QCOMPARE(c.status, TAddStatus::Stored);
    QVERIFY(!c.ticked);
    QCOMPARE(c.word.translated, QString::fromUtf8("кот, из базы"));
    QVERIFY(!(f.win->Model->flags(f.win->Model->index(f.rowOf("cat"), TAddListModel::Tick)) &
              Qt::ItemIsUserCheckable));

    const TAddRow& go = f.row("go");
    QCOMPARE(go.status, TAddStatus::New);
    QVERIFY(go.ticked);
    QCOMPARE(go.word.translated, QString::fromUtf8("идти"));
    QCOMPARE(go.word.transkript, QString("[go]"));
    QCOMPARE(go.word.verb2, QString("went"));
    QCOMPARE(go.word.verb3, QString("gone"));
    QVERIFY(go.word.verb && go.word.irregular && go.word.top100 && go.word.A1);

    // A form is not ticked by itself; the row names its base word, and the status text shows it to
    // the learner.
    const TAddRow& went = f.row("went");
    QCOMPARE(went.status, TAddStatus::Form);
    QCOMPARE(went.base, QString("go"));
    QVERIFY(!went.ticked);
    QCOMPARE(
        f.win->Model
            ->data(f.win->Model->index(f.rowOf("went"), TAddListModel::Status), Qt::DisplayRole)
            .toString(),
        DictionaryTexts().StatusForm.arg("go"));

    QCOMPARE(f.row("zzyzx").status, TAddStatus::Unknown);
    QVERIFY(!f.row("zzyzx").ticked);
    QCOMPARE(f.row("qwerty").status, TAddStatus::Unknown);
    QVERIFY(f.row("qwerty").ticked); // the list gave a translation
    // The list's translation wins over the dictionary's.
    QCOMPARE(f.row("apple").status, TAddStatus::New);
    QCOMPARE(f.row("apple").word.translated, QString::fromUtf8("мой перевод"));
    // Rank 1500 gives top2000: the list replaces the translation, while the other fields still
    // come from the dictionary.
    QVERIFY(f.row("apple").word.top2000);
    QVERIFY(f.win->Notes->text().contains(DictionaryTexts().Duplicates.arg(1)));
    // Two new (go, apple), one stored (cat), one form (went), two unknown (zzyzx, qwerty), and
    // three ticked (go, qwerty, apple).
    QCOMPARE(f.win->Progress->text(), DictionaryTexts().Counts.arg(2).arg(1).arg(1).arg(2).arg(3));
    // A translation typed for an unknown word ticks it.
    f.set("zzyzx", TAddListModel::Translation, QString::fromUtf8("  нечто "));
    QVERIFY(f.row("zzyzx").ticked);
    QCOMPARE(f.row("zzyzx").word.translated, QString::fromUtf8("нечто"));
    QCOMPARE(f.stored("go"), 0); // nothing is written before "Добавить"
}

void TstAddList::addWritesTickedRowsWithCollectionsAndSet() {
    Fixture f;
    TeWord cat;
    cat.word = "cat";
    QVERIFY(f.dm.AddNewWord(cat).Ok);
    // Loads the word list before the add, so that the record count further down shows whether the
    // add brought it up to date.
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", QString()));
    f.fill(QString::fromUtf8("cat\ngo\nwent\nzzyzx\nqwerty;своё\napple\ndog"));
    // The tick is set through the check state role, as a click on the box would do, which is why
    // set takes a role.
    f.set("dog", TAddListModel::Tick, Qt::Unchecked, Qt::CheckStateRole);
    f.set("go", TAddListModel::Note, QString::fromUtf8("из книги"));
    f.win->Theme[1]->setChecked(true);
    f.win->ToSet->setChecked(true);
    f.win->show();
    // The cell editor below is found as the focus widget, and a window that is not active gives it
    // no focus.
    QVERIFY(QTest::qWaitForWindowActive(f.win.get()));
    // Ctrl+Enter in a cell's editor takes what it holds: the unknown word gets its
    // translation and goes in too.
    const QModelIndex cell = f.win->Model->index(f.rowOf("zzyzx"), TAddListModel::Translation);
    f.win->Grid->setCurrentIndex(cell);
    f.win->Grid->edit(cell);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && f.win->Grid->isAncestorOf(editor));
    QTest::keyClicks(editor, "zz");
    // The key has to commit the open editor before the add begins. In the other order "zzyzx"
    // would still lack its translation, stay unticked, and be missing from the four added words.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);

    // Four of the seven rows are added (go, zzyzx, qwerty, apple). Three stay out: cat is stored
    // already, while went and dog are not ticked.
    QCOMPARE(f.win->Result->text(), DictionaryTexts().Added.arg(4).arg(3).arg(1).arg(2).arg(0) +
                                        " " + DictionaryTexts().AddedToSet.arg(4));
    QCOMPARE(f.base.scalar("select translated from words where word = 'zzyzx'").toString(),
             QString("zz"));
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 5);
    // The digits are theme1, theme2, theme3 and hidden, so "0100" means that Theme[1] set theme2
    // and nothing else. A null would make the whole concatenation null, hence coalesce. Sorting by
    // N shows that the words were numbered in the order of the rows.
    QCOMPARE(
        f.base
            .scalar("select cast(list(word || ':' || coalesce(theme1, 0) || coalesce(theme2, 0) || "
                    "coalesce(theme3, 0) || coalesce(hidden, 0), ' ') as varchar(200)) from "
                    "(select * from "
                    "words where word <> 'cat' order by N)")
            .toString(),
        QString("go:0100 zzyzx:0100 qwerty:0100 apple:0100"));
    QCOMPARE(f.base
                 .scalar("select note || '/' || verb2 || '/' || verb3 || '/' || translated || "
                         "'/' || top100 || '/' || A1 from words where word = 'go'")
                 .toString(),
             QString::fromUtf8("из книги/went/gone/идти/1/1"));
    QCOMPARE(f.setWords(), QStringList({"go", "zzyzx", "qwerty", "apple"}));
    // The word list shows them, on the first added.
    QCOMPARE(f.dm.cdsWords.RecordCount(), 5);
    QCOMPARE(f.dm.cdsWords.FieldValue("word").toString(), QString("go"));
    // Added rows are stored now and cannot be ticked again.
    QCOMPARE(f.row("go").status, TAddStatus::Stored);
    // The added rows are no longer ticked, so a second add finds nothing to do, returns false and
    // leaves the five words as they are.
    QVERIFY(!f.win->AddTicked());
    QCOMPARE(f.win->Result->text(), DictionaryTexts().NothingTicked);
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 5);
}

void TstAddList::takeBaseWordOfAForm() {
    Fixture f;
    // Both words are forms of "go", so the second row can be tried once the first has put the base
    // word into the base.
    f.fill("went\ngone");
    f.win->Grid->setCurrentIndex(f.win->Model->index(0, TAddListModel::Word));
    QVERIFY(f.win->TakeBaseButton->isEnabled());
    f.win->TakeBaseButton->click();
    QCOMPARE(f.win->Model->Rows()[0].word.word, QString("go"));
    QCOMPARE(f.win->Model->Rows()[0].status, TAddStatus::New);
    QVERIFY(f.win->Model->Rows()[0].ticked);
    // "gone" is still an unticked form, so this adds "go" alone.
    QVERIFY(f.win->AddTicked());
    // The other form's base is in the base now.
    f.win->TakeBase(1);
    QCOMPARE(f.win->Model->Rows()[1].status, TAddStatus::Stored);
    QCOMPARE(f.stored("go"), 1);
}

void TstAddList::failedRowAddsNothingAndIsNamed_data() {
    // With the bad word last, the rows before it have gone through by the time it fails, and they
    // must not remain. With it first, nothing has been written yet.
    QTest::addColumn<QString>("bad");
    QTest::newRow("first row") << "apple";
    QTest::newRow("last row") << "dog";
}

// A translation longer than the base's column, edited in, refuses the whole add.
void TstAddList::failedRowAddsNothingAndIsNamed() {
    QFETCH(QString, bad);
    Fixture f;
    f.fill("apple\ngo\ncat\ndog");
    // 4001 characters, one over the column. The model accepts the edit, so the refusal comes with
    // the add and not in the cell.
    f.set(bad, TAddListModel::Translation, QString(kLongColumnLength + 1, QChar(0x44f)));
    f.win->Theme[0]->setChecked(true);
    QVERIFY(!f.win->AddTicked());
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 0);
    const TAddRow& r = f.row(bad);
    // The engine's own reason follows the line and the word, so the start of the message is
    // compared, with an empty reason in its place.
    QVERIFY2(f.win->Result->text().startsWith(
                 DictionaryTexts().AddFailedAt.arg(r.line).arg(bad, QString()).left(40)),
             qPrintable(f.win->Result->text()));
    // The grid moves to the bad row, which stays ticked and new, so the learner can correct it and
    // add again.
    QCOMPARE(f.win->Grid->currentIndex().row(), f.rowOf(bad));
    QVERIFY(r.ticked && r.status == TAddStatus::New);
    // Shortened, the same rows go in.
    f.set(bad, TAddListModel::Translation, QString::fromUtf8("короче"));
    QVERIFY(f.win->AddTicked());
    // All four words carry theme1, so the collection chosen before the failure still holds for the
    // second attempt.
    QCOMPARE(f.base.scalar("select count(*) from words where theme1 = 1").toInt(), 4);
}

// Words stored after the fill, or twice in the grid, are looked up again inside the
// transaction and left out.
void TstAddList::aStoredWordIsNeverAddedTwice() {
    Fixture f;
    f.fill("apple\ngo\ncat\nfresh;свежий");
    // Rows 0 and 2 now both say "apple". Both remain New, because the status compares with the
    // base, which does not hold the word yet.
    f.set("cat", TAddListModel::Word, "apple");
    QCOMPARE(f.win->Model->Rows()[2].status, TAddStatus::New);
    TeWord fresh;
    // Stored behind the window's back: the grid still shows "fresh" as a ticked row to be added.
    fresh.word = "fresh";
    const TResult stored = f.dm.AddNewWord(fresh);
    QVERIFY(stored.Ok);
    QVERIFY(f.win->AddTicked());
    QCOMPARE(f.stored("apple"), 1);
    QCOMPARE(f.stored("fresh"), 1);
    QCOMPARE(f.stored("go"), 1);
    // "apple" and "go" are added; the second "apple" and "fresh" are left out as stored by the
    // time their turn comes.
    QCOMPARE(f.win->Result->text(), DictionaryTexts().Added.arg(2).arg(2).arg(2).arg(0).arg(0));
    QCOMPARE(f.win->Model->Rows()[3].status, TAddStatus::Stored);
    // The row takes the number of the word that is already in the base, so it stands for that word
    // from now on.
    QCOMPARE(f.win->Model->Rows()[3].word.N, stored.N);
}

void TstAddList::fillingInSlicesCanStop() {
    Fixture f;
    // Three rows to a slice and no time allowance make the fill stop between slices at known
    // places, so the test can interrupt it half-way.
    f.win->SliceRows = 3;
    f.win->SliceMs = 0;
    QStringList words;
    for (int i = 0; i < 10; ++i)
        words << QString("apple%1").arg(i);
    f.win->Input->setPlainText(words.join('\n'));
    f.win->Fill();
    QVERIFY(f.win->Filling());
    // During a fill adding is blocked and stopping allowed; once stopped, the part looked up so
    // far can be added.
    QVERIFY(!f.win->AddButton->isEnabled());
    QVERIFY(f.win->StopButton->isEnabled());
    // Turns the event loop until the first slice is done, so that Stop finds some rows ready and
    // others waiting.
    while (f.win->Model->Rows()[0].status == TAddStatus::Pending)
        QCoreApplication::processEvents();
    f.win->StopButton->click();
    QVERIFY(!f.win->Filling());
    int pending = 0;
    for (const TAddRow& r : f.win->Model->Rows())
        pending += r.status == TAddStatus::Pending && !r.ticked;
    // After one, two or three slices of three, 7, 4 or 1 of the ten rows remain, and each of these
    // leaves 1 when divided by 3. Another remainder would mean that a slice was cut in the middle.
    QVERIFY(pending > 0 && pending <= 7 && pending % 3 == 1);
    QVERIFY(f.win->Progress->text().startsWith(
        DictionaryTexts().FillStopped.arg(10 - pending).arg(10)));
    QVERIFY(f.win->AddButton->isEnabled());
    // Closing the window stops a fill too; the list stays for the next opening.
    f.win->show();
    f.win->Fill();
    QVERIFY(f.win->Filling());
    f.win->close();
    QVERIFY(!f.win->Filling());
    QCOMPARE(f.win->Model->Rows().size(), 10);
}

void TstAddList::withoutDictionaryOnlyGivenTranslationsAreTicked() {
    // The dictionary is never opened, so "go" is unknown and unticked, while "apple" goes in on
    // the strength of its own translation. The note repeats the reason that the fixture handed to
    // the window, "no file".
    Fixture f(false);
    f.fill(QString::fromUtf8("go\napple;яблоко"));
    QCOMPARE(f.row("go").status, TAddStatus::Unknown);
    QVERIFY(!f.row("go").ticked);
    QVERIFY(f.row("apple").ticked);
    QVERIFY(f.win->Notes->text().contains(DictionaryTexts().NoDictionary.arg("no file")));
    QVERIFY(f.win->AddTicked());
    QCOMPARE(f.base.scalar("select translated from words").toString(), QString::fromUtf8("яблоко"));
}

void TstAddList::commandFollowsJobsBaseAndLanguage() {
    Fixture f;
    f.folder.copyLanguageFiles();
    QAction* a = f.w->actAddList;
    QVERIFY(a->isEnabled());
    QCOMPARE(a->shortcut(), QKeySequence("Ctrl+Shift+N"));
    QVERIFY(f.w->File1->actions().contains(a));
    f.w->ImportProcessOn();
    QVERIFY(!a->isEnabled());
    // Look-ups still work while an import runs. The row is ticked, yet both the button and a
    // direct call to AddTicked refuse to write.
    f.fill("apple");
    QVERIFY(!f.win->AddButton->isEnabled());
    QVERIFY(!f.win->AddTicked());
    QCOMPARE(f.stored("apple"), 0);
    f.w->ImportProcessOff();
    QVERIFY(a->isEnabled());
    QVERIFY(f.dm.Disconnect());
    // The test sends the signal itself after disconnecting, as the command follows the signal; the
    // same is done after connecting again.
    emit f.w->StoreConnected(false);
    QVERIFY(!a->isEnabled());
    QVERIFY(f.dm.ConnectToDataBase().Ok);
    emit f.w->StoreConnected(true);
    QVERIFY(a->isEnabled());

    // The command opens the program's own window, which follows the language.
    a->trigger();
    TfAddList* opened = nullptr;
    // The fixture's window is a child of the main window too, so it is passed over to find the one
    // that the command opened.
    for (TfAddList* w : f.w->findChildren<TfAddList*>())
        if (w != f.win.get())
            opened = w;
    QVERIFY(opened && opened->isVisible());
    QCOMPARE(opened->windowTitle(), QString::fromUtf8("Добавить список слов"));
    // The setting and the call are changed together, and both go back to 0 at the end, since the
    // setting is global and would carry over into the next test.
    ProgramSettings.Language = 1;
    f.w->ApplyLanguage(1);
    QCOMPARE(a->text(), QString("Add a list of words..."));
    QCOMPARE(opened->windowTitle(), QString("Add a list of words"));
    QCOMPARE(opened->Model->headerData(TAddListModel::Translation, Qt::Horizontal, Qt::DisplayRole)
                 .toString(),
             QString("Translation"));
    ProgramSettings.Language = 0;
    f.w->ApplyLanguage(0);
    QCOMPARE(opened->AddButton->text(), QString::fromUtf8("Добавить (Ctrl+Enter)"));
}

// A Kindle's vocab.db fills the grid with its English stems, each with the sentence and
// the book in its note; after an add, the next import of the same reader shows the
// look-ups taken in before as such, unticked. A file that is not a reader's leaves the
// grid as it was.
void TstAddList::readerFileFillsTheGrid() {
    Fixture f;
    const QString path = f.folder.file("vocab.db");
    QString sql = kKindleSchema;
    // One English book with three look-ups: "cats" has the stem "cat", "went" is its own stem and
    // so meets the dictionary as a form, and the German word is skipped. That leaves two rows and
    // a skipped count of 1.
    sql += "INSERT INTO BOOK_INFO VALUES ('b1', '', '', 'en', 'Emma', 'Jane Austen');"
           "INSERT INTO WORDS VALUES ('en:cats', 'cats', 'cat', 'en', 0, 0, '');"
           "INSERT INTO WORDS VALUES ('en:went', 'went', 'went', 'en', 0, 0, '');"
           "INSERT INTO WORDS VALUES ('de:Haus', 'Haus', 'Haus', 'de', 0, 0, '');"
           "INSERT INTO LOOKUPS VALUES ('1', 'en:cats', 'b1', '', '', 'Two cats sat.', 1000);"
           "INSERT INTO LOOKUPS VALUES ('2', 'en:went', 'b1', '', '', 'She went home.', 2000);"
           "INSERT INTO LOOKUPS VALUES ('3', 'de:Haus', 'b1', '', '', 'Das Haus.', 3000);";
    QString error;
    QVERIFY2(SqliteExec(path, sql, &error), qPrintable(error));

    QVERIFY(f.win->FillFromReaderFile(path));
    QTRY_VERIFY(!f.win->Filling());
    QCOMPARE(f.win->Model->Rows().size(), 2);
    QCOMPARE(f.row("cat").status, TAddStatus::New);
    QVERIFY(f.row("cat").ticked);
    QCOMPARE(f.row("cat").word.translated, QString::fromUtf8("кошка"));
    QVERIFY(f.row("cat").word.note.contains("Two cats sat."));
    QVERIFY(f.row("cat").word.note.contains("Emma"));
    QCOMPARE(f.row("went").status, TAddStatus::Form);
    QVERIFY(f.win->Notes->text().contains(
        DictionaryTexts().ReaderRead.arg("vocab.db", "Kindle").arg(2)));
    QVERIFY(f.win->Notes->text().contains(DictionaryTexts().ReaderSkipped.arg(1).arg("").left(20)));

    // "cat" alone is ticked, so "went" is not stored; the next import must recognise it by its
    // look-up, as the base does not hold it.
    QVERIFY(f.win->AddTicked());
    QCOMPARE(f.stored("cat"), 1);
    QVERIFY(f.base.scalar("select note from words where word = 'cat'")
                .toString()
                .contains("Two cats sat."));

    // The next import: the look-ups seen before are marked and unticked; one made since
    // is not.
    QVERIFY2(SqliteExec(path,
                        "INSERT INTO WORDS VALUES ('en:dogs', 'dogs', 'dog', 'en', 0, 0, '');"
                        "INSERT INTO LOOKUPS VALUES ('4', 'en:dogs', 'b1', '', '', 'A dog.', "
                        "9000);",
                        &error),
             qPrintable(error));
    QVERIFY(f.win->FillFromReaderFile(path));
    QTRY_VERIFY(!f.win->Filling());
    QCOMPARE(f.row("cat").status, TAddStatus::Stored);
    QVERIFY(f.row("went").importedBefore);
    QVERIFY(!f.row("went").ticked);
    QVERIFY(f.win->Model
                ->data(f.win->Model->index(f.rowOf("went"), TAddListModel::Status), Qt::DisplayRole)
                .toString()
                .endsWith(DictionaryTexts().ReaderImportedBefore));
    // "dog" has a look-up that the first import did not see, so it comes as a fresh, ticked row.
    QVERIFY(!f.row("dog").importedBefore);
    QVERIFY(f.row("dog").ticked);

    // Not a reader's file: the message, the grid unchanged.
    const QString junk = f.folder.file("junk.db");
    QVERIFY2(SqliteExec(junk, "CREATE TABLE t (x);", &error), qPrintable(error));
    QVERIFY(!f.win->FillFromReaderFile(junk));
    QVERIFY(!f.win->Result->text().isEmpty());
    QVERIFY(f.win->Result->text().contains("junk.db"));
    // The three rows of the second import (cat, went, dog) are still there.
    QCOMPARE(f.win->Model->Rows().size(), 3);
}

// The vocabulary section's add: a word the base lacks is added from the dictionary and
// put into the exercise; a stored one only into the exercise; once there, it is said so.
void TstAddList::gainGoesIntoBaseAndExercise() {
    Fixture f;
    QVERIFY(f.storeCat());
    // The main window serves as the host through which the vocabulary section reaches the base and
    // the exercise set.
    TScheduleStatsHost* host = f.w.get();
    const TDictEntry dog = f.dict.Entry(f.dict.Find(u"dog").entry);
    QCOMPARE(AddGainToExercise(host, dog), DictionaryTexts().CoverageAddedNew.arg("dog"));
    QCOMPARE(f.stored("dog"), 1);
    QCOMPARE(f.base.scalar("select translated from words where word = 'dog'").toString(),
             QString::fromUtf8("собака"));
    // A second call for the same word changes nothing: it reports that the word is in the set, and
    // the base still holds it once.
    QCOMPARE(AddGainToExercise(host, dog), DictionaryTexts().CoverageInSet.arg("dog"));
    QCOMPARE(f.stored("dog"), 1);
    // "cat" is stored but not in the set, so its message differs from that of "dog", which also
    // had to be added to the base.
    QCOMPARE(AddGainToExercise(host, f.dict.Entry(f.dict.Find(u"cat").entry)),
             DictionaryTexts().CoverageAdded.arg("cat"));
    QCOMPARE(f.setWords(), QStringList({"cat", "dog"})); // in the order of their numbers
    // The set takes the stored word, not the dictionary's.
    QCOMPARE(f.dm.cdsSetWords.AsString(0, f.dm.cdsSetWords.FieldIndex("translated")),
             QString::fromUtf8("кот, из базы"));
}

// The test class is declared in a .cpp, so its moc output has to be included below, after the
// class.
QTEST_MAIN(TstAddList)
#include "tst_addlist.moc"
