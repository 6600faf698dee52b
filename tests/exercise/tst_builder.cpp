// The exercise builder: statements for builder states, checked as text and run on a
// real word base; the random choice over lists with fixed seeds; the add command on
// the store's set table; the page with real widgets on the offscreen platform.
#include "Modal.h"
#include "ProgramFolder.h"
#include "TestBase.h"
#include "TextPlaces.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uBuilder.h"
#include "uFsrs.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uLanguage.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uReplay.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

// The data-driven tests keep whole settings objects in QTest columns, and column values travel
// through Qt's meta-type system. The macro has to stand at global scope, so it comes before the
// anonymous namespace.
Q_DECLARE_METATYPE(TMainSettings)

namespace {

using Change = std::function<void(TMainSettings&)>;

// Starts from default-constructed settings and applies the change to them, so a test row names
// just the fields that differ. The change is called unconditionally, and an empty std::function
// would throw here; that is why anyWord has a do-nothing lambda as its default.
TMainSettings state(const Change& change) {
    TMainSettings s;
    change(s);
    return s;
}

// No condition at all: every word of the base qualifies.
TMainSettings anyWord(const Change& change = [](TMainSettings&) {}) {
    // The neutral values go in first and the caller's change runs after them, so a change can
    // switch a single condition back on. For example, setting isTransl to 0 on top of this gives a
    // statement with nothing but the translation condition.
    return state([&](TMainSettings& s) {
        s.F = 0;
        s.isTransl = s.isTransk = 2;
        s.H = 3;
        s.K = 2;
        change(s);
    });
}

// The result is compared with the builder's output character by character, so spaces, parentheses
// and the case of column names in the conditions passed here all count.
QString where(const QString& condition) {
    return QStringLiteral("select * from words where ") + condition;
}
const QString kAll = QStringLiteral("select * from words");

// The test base, inserted out of N order so that the base does not hand the words
// out ascending.
const QStringList kAllWords = {"and",     "cat", "give up", "nulltk", "nulltr",
                               "quickly", "run", "semi",    "xyz"};
// Columns a row does not name stay null, and the tests lean on that: an unlearned word has hidden
// null, not 0. 'nulltk' and 'nulltr' hold a real null where 'xyz' holds empty strings, because SQL
// treats a comparison with null as unknown, so neither ='' nor its negation matches. Many expected
// lists below are worked out from these nine rows; changing a mark here changes them.
const QStringList kRows = {
    "insert into words (N, word, translated, transkript, other, top5000) "
    "values (6, 'and', 'и', 'ænd', 1, 1)",
    "insert into words (N, word, translated, transkript, verb2, verb3, transkript2, transkript3, "
    "hidden, verb, irregular, top100, B2, theme2) "
    "values (2, 'run', 'бежать', '', 'ran', 'run', 'ræn', 'rʌn', 1, 1, 1, 1, 1, 1)",
    "insert into words (N, word, translated, transkript, noun, top1000) "
    "values (9, 'semi', ' ;с точкой; ', 'semi', 1, 1)",
    "insert into words (N, word, translated, transkript, noun, top500, top1000, A1, theme1) "
    "values (1, 'cat', 'кот', 'kæt', 1, 1, 1, 1, 1)",
    "insert into words (N, word, translated, transkript) values (4, 'xyz', '', '')",
    "insert into words (N, word, translated, transkript) values (8, 'nulltk', 'нуль', null)",
    "insert into words (N, word, translated, transkript, adverb, top1000, C2) "
    "values (3, 'quickly', '', 'ˈkwɪkli', 1, 1, 1)",
    "insert into words (N, word, translated, transkript) values (7, 'nulltr', null, 'nʌl')",
    "insert into words (N, word, translated, transkript, hidden, pverb, A2, theme2) "
    "values (5, 'give up', 'сдаваться', 'ɡɪv ʌp', 1, 1, 1, 1)",
};

// A set row as the tests write and read it: "N", or "N*" when learned.
QString rowText(int n, bool learned) {
    // presetSet reads the same notation back, so the two have to agree on the trailing star.
    return QString::number(n) + (learned ? QStringLiteral("*") : QString());
}

// Numbers run from 1 to count in ascending order. The draw tests depend on this: because the input
// is sorted, a sorted result shows that the draw kept the order of the candidates. A count of 0
// gives an empty list.
QList<TSetWords> candidatesNumbered(int count) {
    QList<TSetWords> list;
    for (int n = 1; n <= count; ++n) {
        TSetWords w;
        w.N = n;
        w.Word = QStringLiteral("w%1").arg(n);
        list << w;
    }
    return list;
}

QList<int> numbersOf(const QList<TSetWords>& list) {
    QList<int> ns;
    for (const TSetWords& w : list)
        ns << w.N;
    return ns;
}

// Answers the next modal window from the event loop.

// Counts Enter keys that reach a widget, i.e. that the control below did not swallow.
struct KeyProbe : QObject {
    // The filter sits on the window, not on the controls. Qt hands a key press that a control
    // ignores on to its parent, so a press counted here is one that travelled all the way up.
    int enters = 0;
    int others = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            // The main Return key and the keypad's Enter have different key codes, and both count
            // as Enter. The conditional yields one of the two counters itself, which is then
            // incremented.
            const int key = static_cast<QKeyEvent*>(e)->key();
            (key == Qt::Key_Return || key == Qt::Key_Enter ? enters : others)++;
        }
        // Returning false lets the event go on to the window, so counting does not change how the
        // key is handled.
        return false;
    }
};

// A page inside a shown, active window of its own.
struct ShownPage {
    // Members are destroyed in reverse order, so the host goes last and deletes the page, which is
    // its child; that is why page is a raw pointer. The start action is a child of the host too,
    // but as a later member it is destroyed first and leaves the host's list of children, so it is
    // not deleted twice.
    QWidget host;
    QAction start{&host};
    TBuilderPage* page;
    KeyProbe probe;
    ShownPage() {
        page = new TBuilderPage(&start, &host);
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(page);
        host.installEventFilter(&probe);
        host.show();
        // Keyboard focus belongs to the active window. Without this, QApplication::focusWidget()
        // could be null and the key tests would have nothing to compare.
        QApplication::setActiveWindow(&host);
    }
    // Looks a control up by object name and type together, through all levels of the page. A wrong
    // name and a wrong type both end in null plus a warning, so callers verify the pointer before
    // using it.
    template <class T = QWidget> T* control(const QString& name) const {
        T* w = page->findChild<T*>(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w;
    }
    // Starts from default settings and lets the page write its own fields over them. Two results
    // taken at different moments therefore differ just where the page's state has changed.
    TMainSettings saved() const {
        TMainSettings s;
        page->SaveState(s);
        return s;
    }
};

// Clicks a button where a user would: on its indicator.
void clickButton(QAbstractButton* b) {
    // Without a position QTest clicks the centre of the widget. For a box or radio button
    // stretched by its layout, the centre can lie beyond the text, where a click does nothing.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// The main window with the page in its place, as the program builds it.
TBuilderPage* installInto(TfMain* main) {
    // The tab is the page's parent and owns it, so the returned pointer is good as long as the
    // main window lives. The layout's margins are set to zero so that the page gets the full area
    // of the tab, which pageFitsInTheMainWindow measures.
    auto* page = new TBuilderPage(main->actAddWordsToSetFull, main->TabSheet8);
    auto* layout = new QVBoxLayout(main->TabSheet8);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return page;
}

} // namespace

// The fixture fills one word base and connects one store in initTestCase, then gives each test an
// empty set table in init. Tests of the statement and of the draw work on plain values; tests of
// the add command preset the set, run AddWordsToSet and read the set back as text; page tests
// build their own widgets. The shared word base is read but not changed after the start, so tests
// do not depend on one another, while the set and the messages are reset between them.
class TstBuilder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void buildWordSetQuery_data();
    void buildWordSetQuery();
    // Both tests share one table: buildWordSetQuery checks the text column and this one runs the
    // built statement and checks the words column. A new row therefore has to fill in both.
    void statementSelectsOnTheBase_data() { buildWordSetQuery_data(); }
    void statementSelectsOnTheBase();

    void drawKeepsNeedEntries_data();
    void drawKeepsNeedEntries();
    void drawIsUniform();
    void flaggedEntriesHoldPlacesInTheDraw();
    void fewCandidatesAreAddedWithoutDraw();

    void addWordsToSet_data();
    void addWordsToSet();
    void candidatesReachTheSetUnchanged();
    void drawnLearnedWordIsAddedAgain();
    void drawnUnlearnedWordIsNotAddedAgain();
    void selectFailureIsShownAndAddsNothing();

    void designState();
    void loadSaveRoundTrip_data();
    void loadSaveRoundTrip();
    void clickedStateGivesItsStatement_data();
    void clickedStateGivesItsStatement();
    void enterMovesFocusAndIsSwallowed_data();
    void enterMovesFocusAndIsSwallowed();
    void startButtonFollowsItsAction();

    void scheduleFiltersSelectOnTheBase_data();
    void scheduleFiltersSelectOnTheBase();
    void scheduleFiltersTakeNoText();
    void filterKeptInTheSettingsFile();

    void builtInTextsMatchRussianFile();
    void languageFileReachesControlsByName();
    void pageFitsInTheMainWindow();

private:
    // The set's rows in its order, "N" or "N*".
    QStringList setRows() const;
    void presetSet(const QStringList& rows);

    // Declared before the store so that it is destroyed after it; the store is connected to this
    // base.
    std::unique_ptr<TestBase> base;
    std::unique_ptr<TDM> dm;
    QStringList messages; // shown by the store itself
};

// Runs once before the other tests, and a failed check here makes QTest skip them. The message
// handler is installed before connecting, so anything the store has to say during the connection
// lands in messages too.
void TstBuilder::initTestCase() {
    base = std::make_unique<TestBase>();
    QVERIFY2(base->ok(), qPrintable(base->error()));
    for (const QString& sql : kRows)
        base->exec(sql);
    dm = std::make_unique<TDM>(base->path());
    dm->SetMessageHandler([this](const QString& m) { messages << m; });
    const TResult r = dm->ConnectToDataBase();
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
}

// QTest calls this before each test function and each data row. Tests that loop over seeds call it
// themselves at the start of a pass, since otherwise the rows added with one seed would still be
// there for the next.
void TstBuilder::init() {
    dm->cdsSetWords.Close();
    QVERIFY(dm->CreateSetWordsTable().Ok);
    messages.clear();
}

// Reads the rows in the data set's own order, which is by N and not by insertion: rows preset as
// 2*, 1, 40* come back as 1, 2*, 40*. A null in hidden converts to 0 and so reads as unlearned.
QStringList TstBuilder::setRows() const {
    const TClientDataSet& set = dm->cdsSetWords;
    const int colN = set.FieldIndex("N");
    const int colHidden = set.FieldIndex("hidden");
    QStringList rows;
    for (int i = 0; i < set.RecordCount(); ++i)
        rows << rowText(set.Value(i, colN).toInt(), set.Value(i, colHidden).toInt() == 1);
    return rows;
}

// The loop variable is a copy because the star is cut off in place. The star must be looked at
// before it is removed, and removed before the conversion, as toInt gives 0 for "2*". Rows are
// added to whatever the set holds, so this expects the empty table left by init.
void TstBuilder::presetSet(const QStringList& rows) {
    for (QString row : rows) {
        TSetWords w;
        w.hidden = row.endsWith('*') ? 1 : 0;
        row.remove('*');
        w.N = row.toInt();
        w.Word = QStringLiteral("set %1").arg(w.N);
        dm->AppendSetRow(w);
    }
}

// ------------------------------------------------------------ statements

void TstBuilder::buildWordSetQuery_data() {
    QTest::addColumn<TMainSettings>("settings");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("words"); // what it selects from the test base

    // Traced over the base: run and give up are learned, quickly has an empty translation, and the
    // other words carry no top1000 mark, which leaves cat and semi.
    QTest::newRow("restored defaults")
        << TMainSettings{}
        << where("(hidden is null) and ((not (translated='')) and (not (transkript=''))) and "
                 "(top1000=1)")
        << QStringList{"cat", "semi"};
    // With no condition left the statement has no "where" at all, not an empty one.
    QTest::newRow("no condition anywhere") << anyWord() << kAll << kAllWords;
    // The list indexes are set, but H still says that no list is used, so they must not leak into
    // the statement.
    QTest::newRow("all words of the list ignore its lists") << anyWord([](TMainSettings& s) {
        s.Top = 0;
        s.CEFR = 0;
        s.Theme = 0;
    }) << kAll << kAllWords;
    // With one of the two text conditions switched off there is nothing to join, so both joiners
    // must give the same statement. nulltr is among the words because its missing translation is
    // not looked at here; nulltk drops out because its transcription is null.
    for (int joiner : {0, 1})
        QTest::addRow("has transcription, translation does not matter, joiner %d", joiner)
            << anyWord([joiner](TMainSettings& s) {
                   s.isTransk = 0;
                   s.G = joiner;
               })
            << where("((not (transkript='')))")
            << QStringList{"and", "cat", "give up", "nulltr", "quickly", "semi"};
    // Just the empty strings of quickly and xyz match. The null translation of nulltr is not equal
    // to an empty string.
    QTest::newRow("no translation, transcription does not matter, or")
        << anyWord([](TMainSettings& s) {
               s.isTransl = 1;
               s.G = 1;
           })
        << where("((translated=''))") << QStringList{"quickly", "xyz"};
    QTest::newRow("has translation")
        << anyWord([](TMainSettings& s) { s.isTransl = 0; }) << where("((not (translated='')))")
        << QStringList{"and", "cat", "give up", "nulltk", "run", "semi"};
    QTest::newRow("no transcription") << anyWord([](TMainSettings& s) { s.isTransk = 1; })
                                      << where("((transkript=''))") << QStringList{"run", "xyz"};
    // Shows how nulls behave under "or". For nulltr the translation test is unknown but the
    // transcription test is true, so the word is in. For nulltk the translation test is false and
    // the transcription test unknown, which is not true, so it is out.
    QTest::newRow("no translation or has transcription")
        << anyWord([](TMainSettings& s) {
               s.isTransl = 1;
               s.isTransk = 0;
               s.G = 1;
           })
        << where("((translated='') or (not (transkript='')))")
        << QStringList{"and", "cat", "give up", "nulltr", "quickly", "semi", "xyz"};
    QTest::newRow("has translation and no transcription") << anyWord([](TMainSettings& s) {
        s.isTransl = 0;
        s.isTransk = 1;
    }) << where("((not (translated='')) and (transkript=''))")
                                                          << QStringList{"run"};
    // Neither an unselected list (-1) nor an index past the known choices (3) produces a
    // condition.
    QTest::newRow("translation unselected") << anyWord([](TMainSettings& s) {
        s.isTransl = -1;
        s.isTransk = 3;
    }) << kAll << kAllWords;
    QTest::newRow("learned") << anyWord([](TMainSettings& s) { s.F = 2; }) << where("(hidden=1)")
                             << QStringList{"give up", "run"};
    QTest::newRow("unlearned") << anyWord([](TMainSettings& s) { s.F = 1; })
                               << where("(hidden is null)")
                               << QStringList{"and",     "cat",  "nulltk", "nulltr",
                                              "quickly", "semi", "xyz"};
    QTest::newRow("nouns and verbs") << anyWord([](TMainSettings& s) {
        s.K = 0;
        s.Noun = s.Verb = true;
    }) << where("((noun=1) or (verb=1))")
                                     << QStringList{"cat", "run", "semi"};
    // The statement writes the column as Other while the base was filled through other. Unquoted
    // names in SQL ignore case, so it is the same column, but the text comparison does see the
    // capital.
    QTest::newRow("other, with its capital") << anyWord([](TMainSettings& s) {
        s.K = 0;
        s.Other = true;
    }) << where("((Other=1))") << QStringList{"and"};
    // Ticking all ten boxes means no restriction, which is not the same as ten conditions joined
    // by "or": those would lose nulltk, nulltr and xyz, which have no part of speech marked.
    QTest::newRow("all ten boxes") << anyWord([](TMainSettings& s) {
        s.K = 0;
        s.Noun = s.Verb = s.Adjective = s.Adverb = s.Numeral = s.Pronoun = s.Preposition = s.PVerb =
            s.PhraseS = s.Other = true;
    }) << kAll << kAllWords;
    // One box fewer than all, so the condition is back. Besides "and", the single word marked as
    // other, the three words without any part of speech drop out.
    QTest::newRow("nine boxes")
        << anyWord([](TMainSettings& s) {
               s.K = 0;
               s.Noun = s.Verb = s.Adjective = s.Adverb = s.Numeral = s.Pronoun = s.Preposition =
                   s.PVerb = s.PhraseS = true;
           })
        << where("((noun=1) or (verb=1) or (adjective=1) or (adverb=1) or (numeral=1) or "
                 "(pronoun=1) or (preposition=1) or (pverb=1) or (phr=1))")
        << QStringList{"cat", "give up", "quickly", "run", "semi"};
    // Choosing parts of speech without ticking one adds no condition, so it selects the whole base
    // and not an empty list.
    QTest::newRow("parts of speech, no box")
        << anyWord([](TMainSettings& s) { s.K = 0; }) << kAll << kAllWords;
    // K stays at 2 here, so the ticked noun box has no effect. The irregular verbs row below
    // checks the same for K = 1.
    QTest::newRow("boxes without their choice")
        << anyWord([](TMainSettings& s) { s.Noun = true; }) << kAll << kAllWords;
    QTest::newRow("irregular verbs") << anyWord([](TMainSettings& s) {
        s.K = 1;
        s.Noun = true;
    }) << where("(irregular=1)") << QStringList{"run"};
    QTest::newRow("top 100") << anyWord([](TMainSettings& s) {
        s.H = 0;
        s.Top = 0;
    }) << where("(top100=1)") << QStringList{"run"};
    // The index picks a single column and does not take in the smaller lists: run is marked top100
    // but not top5000, and it is not selected.
    QTest::newRow("top 5000") << anyWord([](TMainSettings& s) {
        s.H = 0;
        s.Top = 6;
    }) << where("(top5000=1)") << QStringList{"and"};
    // Index 7 stands after the seven lists and asks for words that are in none of them, so each
    // column has to be null. One mark is enough to be left out, as with run and its top100.
    QTest::newRow("top none")
        << anyWord([](TMainSettings& s) {
               s.H = 0;
               s.Top = 7;
           })
        << where("((top100 is null) and (top200 is null) and (top500 is null) and "
                 "(top1000 is null) and (top2000 is null) and (top3000 is null) and "
                 "(top5000 is null))")
        << QStringList{"give up", "nulltk", "nulltr", "xyz"};
    QTest::newRow("CEFR A2") << anyWord([](TMainSettings& s) {
        s.H = 1;
        s.CEFR = 1;
    }) << where("(A2=1)") << QStringList{"give up"};
    // Index 6 follows the six levels and works like the last entry of the top lists: all six
    // columns have to be null.
    QTest::newRow("CEFR unknown")
        << anyWord([](TMainSettings& s) {
               s.H = 1;
               s.CEFR = 6;
           })
        << where("((A1 is null) and (A2 is null) and (B1 is null) and (B2 is null) and "
                 "(C1 is null) and (C2 is null))")
        << QStringList{"and", "nulltk", "nulltr", "semi", "xyz"};
    QTest::newRow("collection 2") << anyWord([](TMainSettings& s) {
        s.H = 2;
        s.Theme = 1;
    }) << where("(theme2=1)") << QStringList{"give up", "run"};
    // The list kind is chosen but no entry in it, so the fragment is left out. The next two rows
    // check the same for levels and collections.
    QTest::newRow("top list unselected") << anyWord([](TMainSettings& s) {
        s.H = 0;
        s.Top = -1;
    }) << kAll << kAllWords;
    QTest::newRow("CEFR unselected") << anyWord([](TMainSettings& s) {
        s.H = 1;
        s.CEFR = -1;
    }) << kAll << kAllWords;
    QTest::newRow("collection unselected") << anyWord([](TMainSettings& s) {
        s.H = 2;
        s.Theme = -1;
    }) << kAll << kAllWords;
    // Fixes the order of the fragments: learned state, texts, list, part of speech. Both learned
    // words pass: they have a translation, belong to the second collection, and are marked as verb
    // (run) or phrasal verb (give up).
    QTest::newRow("every fragment at once")
        << state([](TMainSettings& s) {
               s.F = 2;
               s.isTransl = 0;
               s.isTransk = 1;
               s.G = 1;
               s.H = 2;
               s.Theme = 1;
               s.K = 0;
               s.Verb = s.PVerb = true;
           })
        << where("(hidden=1) and ((not (translated='')) or (transkript='')) and (theme2=1) and "
                 "((verb=1) or (pverb=1))")
        << QStringList{"give up", "run"};
    // Unknown radio values fall back to the default choice: F = 5 acts as 1, G = 9 as "and", H =
    // -2 as the top lists, and K = 7 as no restriction, so the verb box is ignored. The result is
    // empty because run, the one word with top100, is learned.
    QTest::newRow("radio values outside their groups count as designed")
        << state([](TMainSettings& s) {
               s.F = 5;
               s.isTransl = 0;
               s.isTransk = 1;
               s.G = 9;
               s.H = -2;
               s.Top = 0;
               s.K = 7;
               s.Verb = true;
           })
        << where("(hidden is null) and ((not (translated='')) and (transkript='')) and "
                 "(top100=1)")
        << QStringList{};
}

void TstBuilder::buildWordSetQuery() {
    QFETCH(TMainSettings, settings);
    QFETCH(QString, statement);
    QCOMPARE(BuildWordSetQuery(settings), statement);
}

void TstBuilder::statementSelectsOnTheBase() {
    QFETCH(TMainSettings, settings);
    QFETCH(QStringList, words);
    QList<TSetWords> candidates;
    QString error;
    QVERIFY2(dm->SelectWordSet(BuildWordSetQuery(settings), candidates, &error), qPrintable(error));
    QStringList got;
    for (const TSetWords& c : candidates)
        got << c.Word;
    // The statement has no "order by", so the order of the answer is up to the base. The expected
    // lists are written alphabetically to match this sort.
    got.sort();
    QCOMPARE(got, words);
}

// ------------------------------------------------------------ the random choice

void TstBuilder::drawKeepsNeedEntries_data() {
    // The columns are the number of candidates, the set's rows in the "N" or "N*" notation, and
    // how many words to choose. In these rows the candidates outnumber the need, so a draw does
    // take place.
    QTest::addColumn<int>("candidates");
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<int>("need");

    QTest::newRow("empty set") << 10 << QStringList{} << 4;
    QTest::newRow("one more than need") << 6 << QStringList{} << 5;
    QTest::newRow("need 0") << 7 << QStringList{"3", "4"} << 0;
    QTest::newRow("learned rows flag nothing") << 8 << QStringList{"2*", "5*"} << 3;
    // Words 1 and 8 can be drawn and then left out; 4 is learned and 40 is not a candidate, so
    // neither has any effect on the draw.
    QTest::newRow("unlearned rows and words outside the candidates")
        << 9 << QStringList{"1", "4*", "8", "40"} << 6;
}

void TstBuilder::drawKeepsNeedEntries() {
    QFETCH(int, candidates);
    QFETCH(QStringList, set);
    QFETCH(int, need);
    QList<TSetRowKey> rows;
    QList<int> unlearned;
    for (QString r : set) {
        // The star is read first because the next line removes it from the loop's copy.
        const bool learned = r.endsWith('*');
        const int n = r.remove('*').toInt();
        rows << TSetRowKey{n, learned};
        if (!learned)
            unlearned << n;
    }
    // The checks are properties that have to hold for any seed, not one recorded outcome, so they
    // do not depend on which words a seed happens to pick.
    for (quint32 seed = 1; seed <= 200; ++seed) {
        QRandomGenerator random(seed);
        const QList<int> got =
            numbersOf(ChooseWordsToAdd(candidatesNumbered(candidates), rows, need, random));
        // The survivors of the draw are `need` in candidate order; those already in
        // the set unlearned are left out afterwards.
        QVERIFY(got.size() <= need);
        QVERIFY(std::is_sorted(got.begin(), got.end()));
        // Looking at neighbours is enough to find a duplicate because the line above has shown the
        // list to be sorted.
        QVERIFY(std::adjacent_find(got.begin(), got.end()) == got.end());
        int flaggedAmongSurvivors = 0;
        for (int n : got)
            QVERIFY2(!unlearned.contains(n), qPrintable(QString::number(n)));
        // Re-running the same seed without the set shows which words survived.
        QRandomGenerator again(seed);
        // Both runs consume the same random numbers, which makes them comparable. If words already
        // in the set were taken out before the draw, the two runs would drift apart and the count
        // at the end would not fit.
        const QList<int> survivors =
            numbersOf(ChooseWordsToAdd(candidatesNumbered(candidates), {}, need, again));
        QCOMPARE(survivors.size(), need);
        for (int n : survivors)
            flaggedAmongSurvivors += unlearned.contains(n) ? 1 : 0;
        // An example with need 6 and words 1 and 8 unlearned in the set: if both survive the draw,
        // four words are returned; if just one does, five.
        QCOMPARE(got.size(), need - flaggedAmongSurvivors);
    }
}

// The expected count is 3000 * 3 / 10 = 900, with a standard deviation of about 25, so the
// accepted band of 150 either way is some six deviations wide. The seeds are fixed, so the outcome
// repeats from run to run. The band is there to leave room for a different but equally fair way of
// drawing.
void TstBuilder::drawIsUniform() {
    constexpr int kCandidates = 10;
    constexpr int kNeed = 3;
    constexpr int kRuns = 3000;
    // One slot more than there are candidates, so that a word's number is its index; slot 0 stays
    // unused.
    QList<int> chosen(kCandidates + 1, 0);
    for (quint32 seed = 1; seed <= kRuns; ++seed) {
        QRandomGenerator random(seed);
        for (int n :
             numbersOf(ChooseWordsToAdd(candidatesNumbered(kCandidates), {}, kNeed, random)))
            ++chosen[n];
    }
    // Each word is chosen with probability 3/10, i.e. about 900 times.
    for (int n = 1; n <= kCandidates; ++n)
        QVERIFY2(chosen[n] > 750 && chosen[n] < 1050,
                 qPrintable(QString("word %1 chosen %2 times").arg(n).arg(chosen[n])));
}

void TstBuilder::flaggedEntriesHoldPlacesInTheDraw() {
    // Word 1 is already in the set unlearned. It survives half of the draws of two
    // out of four, and then takes one of the two places.
    int short_ = 0;
    constexpr int kRuns = 1000;
    for (quint32 seed = 1; seed <= kRuns; ++seed) {
        QRandomGenerator random(seed);
        const QList<int> got =
            numbersOf(ChooseWordsToAdd(candidatesNumbered(4), {{1, false}}, 2, random));
        QVERIFY(!got.contains(1));
        // One word at most can be dropped after the draw, so of the two places at least one is
        // filled.
        QVERIFY(got.size() == 1 || got.size() == 2);
        short_ += got.size() == 1 ? 1 : 0;
    }
    // Half of 1000 draws is 500, with a standard deviation of about 16, so the band is wide for a
    // fair draw. A count of 0 would mean that word 1 had been removed before the draw and its
    // place given to another word.
    QVERIFY2(short_ > 400 && short_ < 600, qPrintable(QString::number(short_)));
}

// When the candidates do not exceed the need, a different rule applies than after a draw: words
// already in the set are left out whether learned or not. So 2 and 4 both go, 9 is not a candidate
// and has no effect, and 1, 3, 5 remain. A need of 5 is the boundary, equal to the number of
// candidates.
void TstBuilder::fewCandidatesAreAddedWithoutDraw() {
    for (int need : {5, 6, 50}) {
        QRandomGenerator random(7);
        const QList<TSetWords> got = ChooseWordsToAdd(
            candidatesNumbered(5), {{2, true}, {4, false}, {9, false}}, need, random);
        QCOMPARE(numbersOf(got), (QList<int>{1, 3, 5}));
        QCOMPARE(got[1].Word, QString("w3"));
        // The generator was not used.
        QRandomGenerator fresh(7);
        // A fresh generator with the same seed gives the same next number only if nothing was
        // taken from the first one.
        QCOMPARE(random.generate(), fresh.generate());
    }
}

// ------------------------------------------------------------ the add command

void TstBuilder::addWordsToSet_data() {
    // The rows are picked so that the result does not hang on the random choice: either no word is
    // needed, or there are no more candidates than places. The "after" lists are in order of N, as
    // the set returns its rows.
    QTest::addColumn<TMainSettings>("settings");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    // Six unlearned rows against a target of five make the need negative. Nothing may be added,
    // and nothing already there is taken away.
    QTest::newRow("target already exceeded")
        << anyWord([](TMainSettings& s) { s.NWords = 5; })
        << QStringList{"1", "3", "4", "6", "7", "8"} << QStringList{"1", "3", "4", "6", "7", "8"};
    // The need is counted after the learned rows are gone: six rows less 2* leaves five, which is
    // the target.
    QTest::newRow("target met exactly, need 0")
        << anyWord([](TMainSettings& s) { s.NWords = 5; })
        << QStringList{"1", "3", "4", "6", "7", "2*"}
        << QStringList{"1", "3", "4", "6", "7"}; // learned row removed first
    // A target of 1 is raised to 5. With four rows in the set that leaves one place, and run, the
    // single irregular verb, takes it. Were the 1 taken as it stands, the set would remain
    // unchanged.
    QTest::newRow("below the spin edit's range counts as 5") << anyWord([](TMainSettings& s) {
        s.NWords = 1;
        s.K = 1;
    }) << QStringList{"1", "3", "4", "6"} << QStringList{"1", "2*", "3", "4", "6"};
    // The default settings select cat (1) and semi (9). Word 1 is in the set already, so 9 is the
    // one addition.
    QTest::newRow("fewer candidates than need")
        << TMainSettings{} << QStringList{"1"} << QStringList{"1", "9"};
    QTest::newRow("empty set, every word")
        << anyWord() << QStringList{} << QStringList{"1", "2*", "3", "4", "5*", "6", "7", "8", "9"};
    // Word 2 is a candidate and also in the set as learned. Without a draw it is not added a
    // second time; compare drawnLearnedWordIsAddedAgain, where a draw does take place. Row 40
    // matches no word of the base and is left alone.
    QTest::newRow("fewer candidates never duplicate a learned row")
        << anyWord([](TMainSettings& s) { s.after = false; }) << QStringList{"2*", "40"}
        << QStringList{"1", "2*", "3", "4", "5*", "6", "7", "8", "9", "40"};
    // Learned rows go by their mark alone: 40* is removed although the base has no such word, and
    // 2 and 5 do not come back because the default settings ask for unlearned words.
    QTest::newRow("learned rows removed first")
        << TMainSettings{} << QStringList{"2*", "1", "5*", "40*"} << QStringList{"1", "9"};
    QTest::newRow("learned rows kept")
        << state([](TMainSettings& s) { s.after = false; }) << QStringList{"2*", "1", "40*"}
        << QStringList{"1", "2*", "9", "40*"};
    // Word 7 has a null translation and is missing here and in the next row as well, where just
    // the empty translations of 3 and 4 qualify.
    QTest::newRow("null translation is not a translation")
        << anyWord([](TMainSettings& s) { s.isTransl = 0; }) << QStringList{}
        << QStringList{"1", "2*", "5*", "6", "8", "9"};
    QTest::newRow("null translation is not an empty one")
        << anyWord([](TMainSettings& s) { s.isTransl = 1; }) << QStringList{}
        << QStringList{"3", "4"};
    // The same for transcriptions: 2 and 4 hold empty strings, while the null of word 8 matches
    // neither way of asking.
    QTest::newRow("null transcription is neither") << anyWord([](TMainSettings& s) {
        s.isTransk = 1;
        s.isTransl = 2;
    }) << QStringList{} << QStringList{"2*", "4"};
    // The learned words are run and give up, and neither is a noun, so the statement selects
    // nothing. That is a success which leaves the set as it was, not an error.
    QTest::newRow("no qualifying word") << anyWord([](TMainSettings& s) {
        s.F = 2;
        s.K = 0;
        s.Noun = true;
    }) << QStringList{"3"} << QStringList{"3"};
}

void TstBuilder::addWordsToSet() {
    QFETCH(TMainSettings, settings);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    presetSet(before);
    QRandomGenerator random(1);
    const TResult r = AddWordsToSet(*dm, settings, nullptr, &random);
    QVERIFY2(r.Ok, qPrintable(r.eMessage));
    QCOMPARE(setRows(), after);
    // The store must have stayed silent: a message here would mean that a problem was reported
    // although the result says all went well.
    QCOMPARE(messages, QStringList());
}

void TstBuilder::candidatesReachTheSetUnchanged() {
    // The base hands the words out in an order other than by N.
    QList<TSetWords> candidates;
    QVERIFY(dm->SelectWordSet(kAll, candidates, nullptr));
    const QList<int> baseOrder = numbersOf(candidates);
    // A precondition of the test: if the base already returned the words in order of N, the sorted
    // set further down would prove nothing about the set's own ordering.
    QVERIFY(!std::is_sorted(baseOrder.begin(), baseOrder.end()));

    QVERIFY(AddWordsToSet(*dm, anyWord(), nullptr).Ok);
    TClientDataSet& set = dm->cdsSetWords;
    QStringList ns;
    for (int i = 0; i < set.RecordCount(); ++i)
        ns << set.AsString(i, set.FieldIndex("N"));
    QCOMPARE(ns, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));

    // Records are counted from 0 and the set holds words 1 to 9 in order, so record 1 is word 2
    // (run) and record 8 is word 9 (semi).
    const auto field = [&set](int recNo, const char* name) {
        return set.Value(recNo, set.FieldIndex(name));
    };
    // run: every text in its own field.
    QCOMPARE(field(1, "word").toString(), QString("run"));
    QCOMPARE(field(1, "verb2").toString(), QString("ran"));
    QCOMPARE(field(1, "verb3").toString(), QString("run"));
    QCOMPARE(field(1, "transk").toString(), QString(""));
    QCOMPARE(field(1, "transk2").toString(), QString("ræn"));
    QCOMPARE(field(1, "transk3").toString(), QString("rʌn"));
    QCOMPARE(field(1, "translated").toString(), QString("бежать"));
    QCOMPARE(field(1, "hidden").toInt(), 1);
    // semi: blanks and semicolons as stored; unlearned is empty, not 0.
    QCOMPARE(field(8, "translated").toString(), QString(" ;с точкой; "));
    QCOMPARE(field(8, "transk").toString(), QString("semi"));
    QVERIFY(field(8, "hidden").isNull());
}

void TstBuilder::drawnLearnedWordIsAddedAgain() {
    // "всех слов" without removing learned rows: 9 candidates, 5 places, word 2 is
    // in the set learned and flags nothing.
    const TMainSettings settings = anyWord([](TMainSettings& s) {
        s.NWords = 5;
        s.after = false;
    });
    int twice = 0;
    for (quint32 seed = 1; seed <= 30; ++seed) {
        // Clears the set between seeds, since QTest calls init just once for this whole function.
        init();
        presetSet({"2*"});
        QRandomGenerator random(seed);
        QVERIFY(AddWordsToSet(*dm, settings, nullptr, &random).Ok);
        const QStringList rows = setRows();
        // The kept learned row does not count towards the target of 5, so five words come on top
        // of it. Words that are in the set unlearned do count, as the next test shows.
        QCOMPARE(rows.size(), 1 + 5);
        const int runs = int(rows.count("2*"));
        QVERIFY(runs == 1 || runs == 2);
        twice += runs == 2 ? 1 : 0;
    }
    // Word 2 is drawn with probability 5/9 for each seed, so across 30 seeds it has to come up;
    // never seeing it would mean that learned rows were excluded after all.
    QVERIFY2(twice > 0, "word 2 was never drawn again");
}

void TstBuilder::drawnUnlearnedWordIsNotAddedAgain() {
    // Word 1 in the set unlearned: 4 places among 9 candidates; when word 1 is drawn
    // it takes a place and the set ends one word short.
    const TMainSettings settings = anyWord([](TMainSettings& s) {
        s.NWords = 5;
        s.after = false;
    });
    QSet<qsizetype> sizes;
    for (quint32 seed = 1; seed <= 30; ++seed) {
        init();
        presetSet({"1"});
        QRandomGenerator random(seed);
        QVERIFY(AddWordsToSet(*dm, settings, nullptr, &random).Ok);
        const QStringList rows = setRows();
        // Whether or not word 1 is drawn, it has to be in the set exactly once.
        QCOMPARE(rows.count("1"), 1);
        sizes.insert(rows.size());
    }
    // Four places are drawn next to the one row already there. If word 1 is among the four, three
    // words are added and the set has 4 rows; otherwise it has 5. Comparing the whole set of sizes
    // demands that both cases occur among the seeds.
    QCOMPARE(sizes, (QSet<qsizetype>{1 + 3, 1 + 4}));
}

void TstBuilder::selectFailureIsShownAndAddsNothing() {
    // A separate base and store, so that the failure leaves the shared ones untouched.
    TestBase empty(false); // no table of words
    QVERIFY2(empty.ok(), qPrintable(empty.error()));
    TDM store(empty.path());
    QVERIFY(store.ConnectToDataBase().Ok);
    QVERIFY(store.CreateSetWordsTable().Ok);
    // This row is a marker for the order of steps: the default settings remove learned rows, and
    // the final count shows whether that happened even though the statement failed.
    TSetWords learned;
    learned.N = 3;
    learned.hidden = 1;
    store.AppendSetRow(learned);

    QString shown;
    // Has to be set up before the command runs, because the command does not return while its
    // message window is open. A failed check inside the lambda ends just the lambda, so the window
    // would then stay open.
    whenModal([&](QWidget* w) {
        auto* message = qobject_cast<TfMyMessage*>(w);
        QVERIFY(message);
        shown = message->Label1->text();
        message->close();
    });
    const TResult r = AddWordsToSet(store, TMainSettings{}, nullptr);
    QVERIFY(!r.Ok);
    QVERIFY2(r.eMessage.startsWith("qSelectWordSet : "), qPrintable(r.eMessage));
    // The prefix alone is not enough; some text about the cause has to follow it.
    QVERIFY2(r.eMessage.size() > QString("qSelectWordSet : ").size(), qPrintable(r.eMessage));
    // What is wrong with the base in the user's words first, then the engine's text.
    QCOMPARE(shown, SharedTexts.BaseForeign + "\n\n" + r.eMessage);
    // The learned row went before the statement ran; nothing came in.
    QCOMPARE(store.cdsSetWords.RecordCount(), 0);
}

// ------------------------------------------------------------ the page's state

void TstBuilder::designState() {
    TBuilderPage page(nullptr);
    TMainSettings saved = state([](TMainSettings& s) {
        // Filled with a value that no control is expected to return, so a field that SaveState
        // forgot to write would still be 42 and show up in the comparison.
        s.NWords = s.F = s.isTransl = s.isTransk = s.G = s.Top = s.CEFR = s.Theme = s.H = s.K = 42;
        s.Noun = s.Other = true;
        s.after = false;
    });
    page.SaveState(saved);
    // As designed: the settings' defaults but for the top list, which shows "Топ 500".
    QCOMPARE(saved, state([](TMainSettings& s) { s.Top = 2; }));
    // The lower limit is the same 5 to which the add command raises smaller targets; the two have
    // to stay in step.
    QCOMPARE(page.SpinEdit1->minimum(), 5);
    QCOMPARE(page.SpinEdit1->maximum(), 10000);
    QCOMPARE(page.SpinEdit1->singleStep(), 5);
    QStringList cefr;
    for (int i = 0; i < page.cbxCEFR->count(); ++i)
        cefr << page.cbxCEFR->itemText(i);
    // The position in this list is the value stored in CEFR, so the order matters: 6 must be the
    // entry for words without a level.
    QCOMPARE(cefr, (QStringList{"A1", "A2", "B1", "B2", "C1", "C2", "unknown"}));
}

void TstBuilder::loadSaveRoundTrip_data() {
    // The two columns differ just where a control cannot show the loaded value; elsewhere the page
    // has to return what it was given.
    QTest::addColumn<TMainSettings>("loaded");
    QTest::addColumn<TMainSettings>("saved");

    const TMainSettings other = state([](TMainSettings& s) {
        s.NWords = 135;
        s.F = 2;
        s.isTransl = 1;
        s.isTransk = 2;
        s.G = 1;
        s.Top = 7;
        s.CEFR = 6;
        s.Theme = 2;
        s.H = 2;
        s.Verb = s.PVerb = s.Other = true;
        s.K = 1;
        s.after = false;
    });
    QTest::newRow("restored defaults") << TMainSettings{} << TMainSettings{};
    QTest::newRow("every value off its default") << other << other;
    // Together with the defaults (0) and the row above (2), this covers all four choices of the
    // list kind.
    for (int h : {1, 3})
        QTest::addRow("list choice %d", h) << state([h](TMainSettings& s) { s.H = h; })
                                           << state([h](TMainSettings& s) { s.H = h; });
    QTest::newRow("all words, all boxes, parts") << anyWord([](TMainSettings& s) {
        s.K = 0;
        s.Noun = s.Verb = s.Adjective = s.Adverb = s.Numeral = s.Pronoun = s.Preposition = s.PVerb =
            s.PhraseS = s.Other = true;
    }) << anyWord([](TMainSettings& s) {
        s.K = 0;
        s.Noun = s.Verb = s.Adjective = s.Adverb = s.Numeral = s.Pronoun = s.Preposition = s.PVerb =
            s.PhraseS = s.Other = true;
    });
    // A list without a selection is a state of its own and has to survive loading and saving; it
    // must not turn into the first entry.
    QTest::newRow("no selection in every list")
        << state([](TMainSettings& s) { s.isTransl = s.isTransk = s.Top = s.CEFR = s.Theme = -1; })
        << state([](TMainSettings& s) { s.isTransl = s.isTransk = s.Top = s.CEFR = s.Theme = -1; });
    // Three kinds of correction in one row: radio groups go back to their default button, lists
    // lose their selection (-1), and the number of words is moved to the nearest limit, from 3 to
    // 5.
    QTest::newRow("values outside groups, lists and range") << state([](TMainSettings& s) {
        s.NWords = 3;
        s.F = 3;
        s.G = -1;
        s.H = 4;
        s.K = 7;
        s.isTransl = 3;
        s.isTransk = 99;
        s.Top = 8;
        s.CEFR = 7;
        s.Theme = -5;
    }) << state([](TMainSettings& s) {
        s.NWords = 5;
        s.isTransl = s.isTransk = s.Top = s.CEFR = s.Theme = -1;
    });
    QTest::newRow("above the range") << state([](TMainSettings& s) { s.NWords = 20000; })
                                     << state([](TMainSettings& s) { s.NWords = 10000; });
}

void TstBuilder::loadSaveRoundTrip() {
    QFETCH(TMainSettings, loaded);
    QFETCH(TMainSettings, saved);
    TBuilderPage page(nullptr);
    // Start away from the design so that every control has to be set.
    page.LoadState(state([](TMainSettings& s) {
        // These values also matter for radio numbers out of range: the result must be the default
        // button, not the one left over from here.
        s.NWords = 500;
        s.F = 0;
        s.isTransl = s.isTransk = 1;
        s.G = 1;
        s.Top = s.CEFR = s.Theme = 1;
        s.H = 1;
        s.Noun = s.Adjective = s.PhraseS = true;
        s.K = 0;
        s.after = false;
    }));
    page.LoadState(loaded);

    // Fields of other pages stay as they were.
    TMainSettings got;
    // Values other than the defaults, so that SaveState resetting a field it does not own would be
    // noticed.
    got.A = 2;
    got.TopS = 6;
    got.NounS = true;
    got.status = 3;
    page.SaveState(got);
    TMainSettings expected = saved;
    expected.A = 2;
    expected.TopS = 6;
    expected.NounS = true;
    expected.status = 3;
    QCOMPARE(got, expected);
}

void TstBuilder::clickedStateGivesItsStatement_data() {
    QTest::addColumn<QStringList>("clicks"); // object names; "name=i" picks item i
    QTest::addColumn<QString>("statement");

    // A fresh page asks for top500, whereas default settings ask for top1000; designState checks
    // the same difference.
    const QString design = where("(hidden is null) and ((not (translated='')) and "
                                 "(not (transkript=''))) and (top500=1)");
    QTest::newRow("as designed") << QStringList{} << design;
    QTest::newRow("no condition anywhere")
        << QStringList{"rbBoth", "cbxTranslated=2", "cbxTranskript=2", "rbByAllWords"} << kAll;
    // The verb box is clicked before the noun box, yet noun comes first in the statement: the
    // order is that of the builder, not of the clicks.
    QTest::newRow("learned, or, collection 3, nouns and verbs")
        << QStringList{"rbHidden",  "rbOrTr",   "cbxTranskript=1", "cbxTheme=2",
                       "rbByTheme", "rbByPart", "chbVerb",         "chbNoun"}
        << where("(hidden=1) and ((not (translated='')) or (transkript='')) and (theme3=1) and "
                 "((noun=1) or (verb=1))");
    QTest::newRow("box checked twice is unchecked")
        << QStringList{"rbBoth",   "cbxTranslated=2", "cbxTranskript=2", "rbByAllWords",
                       "rbByPart", "chbOther",        "chbPhrase",       "chbOther"}
        << where("((phr=1))");
    QTest::newRow("irregular, CEFR unknown")
        << QStringList{"rbByIrregular", "rbByCEFR", "cbxCEFR=6", "cbxTranslated=2"}
        << where("(hidden is null) and ((not (transkript=''))) and ((A1 is null) and "
                 "(A2 is null) and (B1 is null) and (B2 is null) and (C1 is null) and "
                 "(C2 is null)) and (irregular=1)");
}

void TstBuilder::clickedStateGivesItsStatement() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, statement);
    ShownPage shown;
    for (const QString& click : clicks) {
        // "cbxTheme=2" splits into a name and an index, while a plain name stays one part and is
        // clicked. Lists are set through their index without opening a popup; buttons get real
        // mouse clicks, so they have to be visible and enabled.
        const QStringList parts = click.split('=');
        if (parts.size() == 2) {
            auto* c = shown.control<QComboBox>(parts[0]);
            QVERIFY(c);
            c->setCurrentIndex(parts[1].toInt());
        } else {
            auto* b = shown.control<QAbstractButton>(click);
            QVERIFY(b);
            clickButton(b);
        }
    }
    QCOMPARE(BuildWordSetQuery(shown.saved()), statement);
}

// ------------------------------------------------------------ keys and buttons

void TstBuilder::enterMovesFocusAndIsSwallowed_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // At least one control of each kind on the page. Each name gives two rows, one per Enter key,
    // so the 13 names make 26 rows.
    for (const char* name :
         {"SpinEdit1", "rbUnHidden", "cbxTranslated", "rbAndTr", "cbxTranskript", "rbByTop",
          "cbxTop", "cbxTheme", "chbNoun", "chbOther", "rbByAllParts", "btStart", "CheckBox1"}) {
        QTest::addRow("%s, Return", name) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
        // A real keypad Enter arrives with the keypad modifier set, so a handler that insists on
        // no modifiers at all would fail here.
        QTest::addRow("%s, keypad Enter", name)
            << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

// The test first asks Tab where the focus goes from the control, then returns and expects Enter to
// lead to the same place. Nothing else may happen: the window sees no key, neither action fires
// and the page's state stays the same.
void TstBuilder::enterMovesFocusAndIsSwallowed() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ShownPage shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.host));
    // A window shortcut on the same key must not take it either.
    QAction shortcut(&shown.host);
    // Qt tries shortcuts before it delivers an ordinary key press, so the control has to claim
    // Enter before this action can take it.
    shortcut.setShortcut(QKeySequence(key));
    shown.host.addAction(&shortcut);
    QSignalSpy shortcutSpy(&shortcut, &QAction::triggered);
    QSignalSpy startSpy(&shown.start, &QAction::triggered);
    const TMainSettings before = shown.saved();

    QWidget* w = shown.control(control);
    QVERIFY(w);
    w->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), w);
    QTest::keyClick(w, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    QVERIFY(next != w);
    // The probe sees keys nobody takes.
    QTest::keyClick(next, Qt::Key_F9);
    // A control check: if an ordinary key did not reach the probe, the zero count of Enter keys
    // below would say nothing.
    QCOMPARE(shown.probe.others, 1);

    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget(), next);
    QCOMPARE(shown.probe.enters, 0);
    QCOMPARE(shortcutSpy.count(), 0);
    // Matters above all for btStart itself, where Enter must move the focus and not start the
    // command.
    QCOMPARE(startSpy.count(), 0);
    QCOMPARE(shown.saved(), before);
}

void TstBuilder::startButtonFollowsItsAction() {
    ShownPage shown;
    QSignalSpy startSpy(&shown.start, &QAction::triggered);
    const TMainSettings before = shown.saved();
    clickButton(shown.page->btStart);
    QCOMPARE(startSpy.count(), 1);
    QCOMPARE(shown.saved(), before);

    shown.start.setEnabled(false);
    QVERIFY(!shown.page->btStart->isEnabled());
    clickButton(shown.page->btStart);
    // The count is still 1, so the click on the disabled button did not get through to the action.
    QCOMPARE(startSpy.count(), 1);
    shown.start.setEnabled(true);
    QVERIFY(shown.page->btStart->isEnabled());

    // The page is built with an action that is already off, which shows that the button takes over
    // the state at construction and does not wait for the next change. The action is declared
    // first so that it outlives the page.
    QAction disabled;
    disabled.setEnabled(false);
    TBuilderPage page(&disabled);
    QVERIFY(!page.btStart->isEnabled());
}

// ------------------------------------------------------------ texts and look

namespace {

// Maps object names to line numbers in the main section of a language file. Items takes the first
// line and the number of entries: cbxTranslated from 40 covers 40 to 42, and cbxTranskript follows
// at 43. The level list is absent; designState checks its entries.
std::vector<TTextPlace> textPlaces() {
    TTextPlaceList list;
    list.Caption("rbBoth", 34);
    list.Caption("rbUnHidden", 35);
    list.Caption("rbHidden", 36);
    list.Caption("Label4", 38);
    list.Caption("Label5", 39);
    list.Items("cbxTranslated", 40, 3);
    list.Items("cbxTranskript", 43, 3);
    list.Caption("rbAndTr", 46);
    list.Caption("rbOrTr", 47);
    list.Caption("rbByTop", 48);
    list.Caption("rbByCEFR", 49);
    list.Caption("rbByTheme", 50);
    list.Caption("rbByAllWords", 51);
    list.Items("cbxTop", 52, 8);
    list.Items("cbxTheme", 60, 3);
    list.Caption("rbByPart", 63);
    int position = 66;
    for (const char* box : {"chbNoun", "chbVerb", "chbAdjective", "chbAdverb", "chbNumeral",
                            "chbPronoun", "chbPreposition", "chbPVerb", "chbPhrase", "chbOther"})
        list.Caption(box, position++);
    list.Caption("rbByIrregular", 76);
    list.Caption("rbByAllParts", 77);
    list.Caption("Label1", 96);
    list.Caption("Label2", 97);
    list.Caption("Label10", 98);
    list.Caption("btStart", 99);
    list.Caption("CheckBox1", 120);
    list.Caption("Label8", 140);
    list.Caption("Label9", 140);
    return list.places;
}

// Returns the places whose text differs. Comparing with an empty list makes a failing test print
// what is wrong, not just that something is.
QStringList mismatches(QWidget* root, const QStringList& section) {
    return TextMismatches(root, textPlaces(), section);
}

} // namespace

void TstBuilder::builtInTextsMatchRussianFile() {
    QStringList russian;
    ReadLanguageSection(ResourceFile("Lexaro_ru.lng"), "<main>", russian);
    QVERIFY2(russian.size() > 140, qPrintable(ResourceFile("Lexaro_ru.lng")));
    // The file's lines 50 and 60..62 carry the word list's texts; the builder's own
    // are about collections.
    russian[50] = QString::fromUtf8("включены в коллекцию");
    for (int i = 0; i < 3; ++i)
        russian[60 + i] = QString::fromUtf8("Коллекция %1").arg(i + 1);
    TBuilderPage page(nullptr);
    QCOMPARE(mismatches(&page, russian), QStringList());
}

void TstBuilder::languageFileReachesControlsByName() {
    ProgramFolder folder;
    QStringList section;
    // Each line gets a text of its own, so a control that was given its neighbour's line is
    // noticed. The loop includes 140, the last line that is used.
    for (int i = 0; i <= 140; ++i)
        section << QString("text %1").arg(i);
    QVERIFY(textfile::WriteLines(folder.file("Lexaro_en.lng"), QStringList{"<main>"} + section));
    TfMain w;
    // The page has to be in the window before the language is applied, since the texts are handed
    // out to the controls found by name at that moment.
    TBuilderPage* page = installInto(&w);
    w.ApplyLanguage(1);
    QCOMPARE(mismatches(page, section), QStringList());
}

void TstBuilder::pageFitsInTheMainWindow() {
    ProgramFolder folder;
    TBuilderPage* page = nullptr;
    // The page is installed through the callback given to the constructor, so it is already in
    // place when construction ends, which the next line confirms.
    TfMain w([&page](TfMain* main) { page = installInto(main); });
    QVERIFY(page);
    w.Timer1->stop(); // no store to connect to here
    w.resize(w.DesignSize());
    // The builder's tab lies inside another tab, so both levels have to be switched; otherwise the
    // page would stay hidden and have no proper size to measure.
    w.PageControl1->setCurrentWidget(w.TabSheet3);
    w.PageControl3->setCurrentWidget(w.TabSheet8);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Every control is shown whole inside the page at the window's design size.
    const QRect area = w.TabSheet8->rect();
    for (QWidget* c : page->findChildren<QWidget*>()) {
        if (c->objectName().isEmpty() || !c->isVisibleTo(page))
            continue;
        // A control's position is relative to its direct parent, which may be a group inside the
        // page, so it is converted to the tab's coordinates first.
        const QRect r(c->mapTo(w.TabSheet8, QPoint(0, 0)), c->size());
        QVERIFY2(area.contains(r), qPrintable(c->objectName()));
        // Lying inside the page is not enough: a control squeezed below its minimum width would
        // have its text cut off.
        QVERIFY2(c->width() >= c->minimumSizeHint().width(), qPrintable(c->objectName()));
    }
    QVERIFY(w.grab().save(QStringLiteral("/tmp/builder.png")));
}

// ------------------------------------------------------------ the schedule's filters

namespace {

// A schedule row: word, state, due, last review (empty: none), stability, learner.
struct TScheduleRow {
    int n;
    fsrs::TState state;
    const char* due;
    const char* last;
    double stability;
    // Null stands for the connected user: the insert then writes CURRENT_USER. A name here makes
    // the row belong to somebody else, and the filters must ignore it.
    const char* learner = nullptr; // the base's user
};

const char* const kFilterNow = "2025-05-08T12:00:00Z";

// Today (the day starts at 04:00 UTC) ends 2025-05-09T04:00:00Z.
const std::vector<TScheduleRow> kScheduleRows = {
    {1, fsrs::TState::Review, "2025-05-08T10:00:00Z", "2025-05-01T10:00:00Z", 7},
    {2, fsrs::TState::Review, "2025-05-09T03:59:59Z", "2025-05-08T11:00:00Z", 10},
    {3, fsrs::TState::Review, "2025-05-09T04:00:00Z", "2025-05-08T11:00:00Z", 10},
    {4, fsrs::TState::Learning, "2025-05-08T12:10:00Z", "2025-05-08T11:00:00Z", 10},
    {5, fsrs::TState::New, "2025-05-01T00:00:00Z", nullptr, 0},
    {6, fsrs::TState::Review, "2025-05-10T03:59:00Z", "2025-05-08T11:00:00Z", 10},
    // word 7 has no schedule row; word 8's is another learner's
    {8, fsrs::TState::Review, "2025-05-01T00:00:00Z", "2025-04-01T00:00:00Z", 1, "OTHER"},
    // the elapsed days equal the stability: R is 0.9 exactly
    {9, fsrs::TState::Review, "2025-06-30T00:00:00Z", "2025-05-03T12:00:00Z", 5},
    {10, fsrs::TState::Review, "2025-06-30T00:00:00Z", "2025-05-08T12:00:00Z", 3},
    // answered after now (a clock set back): no time has passed
    {11, fsrs::TState::Review, "2025-06-30T00:00:00Z", "2025-05-09T12:00:00Z", 3},
};

// Gives milliseconds since 1970. A literal that cannot be parsed leaves no value, and value() then
// throws, so a typing mistake in the table stops the test.
int64_t utc(const char* text) {
    return fsrs::ParseUtc(QLatin1String(text)).value();
}

// Turns the same millisecond count into an SQL expression, so the base and the C++ side start from
// identical moments without a date format in between.
QString timestampSql(const char* text) {
    return QStringLiteral("DATEADD(%1 MILLISECOND TO TIMESTAMP '1970-01-01 00:00:00')")
        .arg(utc(text));
}

// Every word, whatever its marks.
TMainSettings allWords() {
    TMainSettings s;
    s.F = 0;
    s.isTransl = 2;
    s.isTransk = 2;
    s.H = 3;
    s.K = 2;
    return s;
}

// A base with words 1 .. 11 and the schedule rows above.
struct ScheduleBase {
    // Declared before the store so that the store is destroyed first. The constructor fills the
    // tables but does not connect; a test has to call ConnectToDataBase before select.
    TestBase base;
    std::unique_ptr<TDM> dm;
    ScheduleBase() {
        for (int n = 1; n <= 11; ++n)
            base.exec(QStringLiteral("insert into words (N, word) values (%1, 'w%1')").arg(n));
        for (const TScheduleRow& r : kScheduleRows)
            base.exec(QStringLiteral("insert into schedule (N, learner, state, step, stability, "
                                     "difficulty, due, last_review, scheduled_days, reviews, "
                                     "lapses) values (%1, %2, %3, 0, %4, 5, %5, %6, 0, 1, 0)")
                          .arg(r.n)
                          .arg(r.learner ? QStringLiteral("'%1'").arg(QLatin1String(r.learner))
                                         : QStringLiteral("CURRENT_USER"))
                          .arg(int(r.state))
                          .arg(r.stability)
                          .arg(timestampSql(r.due),
                               r.last ? timestampSql(r.last) : QStringLiteral("null")));
        dm = std::make_unique<TDM>(base.path());
    }
    QList<int> select(const fsrs::TBuilderFilter& f, QString* error) {
        // The 4 is the hour at which a day starts, and the lambda gives a zone offset of zero, so
        // the result does not depend on the time zone of the machine running the test.
        const TScheduleConditions c =
            ScheduleConditionsOf(f, utc(kFilterNow), 4, [](int64_t) { return 0; });
        QList<TSetWords> candidates;
        QList<int> got;
        if (!dm->SelectWordSet(BuildWordSetQuery(allWords(), c), candidates, error))
            return {-1};
        for (const TSetWords& w : candidates)
            got << w.N;
        // The base returns the rows in an order of its own, so they are sorted before the
        // comparison. On failure the result is a list with just -1, which no row of the table
        // expects.
        std::sort(got.begin(), got.end());
        return got;
    }
};

} // namespace

void TstBuilder::scheduleFiltersSelectOnTheBase_data() {
    QTest::addColumn<bool>("dueOn");
    QTest::addColumn<int>("dueDays");
    QTest::addColumn<bool>("forgettingOn");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QList<int>>("words");
    // Due: overdue words count; a word due exactly at the end of the last day is the
    // next day's and is left out; New rows and other learners' rows never count.
    QTest::newRow("due today") << true << 1 << false << 80 << QList<int>{1, 2, 4};
    // The limit moves to 04:00 on 10 May. Word 3, due exactly at the end of today, is now inside,
    // and word 6 makes it by one minute.
    QTest::newRow("due within 2 days") << true << 2 << false << 80 << QList<int>{1, 2, 3, 4, 6};
    QTest::newRow("due within a year")
        << true << 365 << false << 80 << QList<int>{1, 2, 3, 4, 6, 9, 10, 11};
    // Forgetting: R below the threshold; word 9 at exactly 90 % is left out at 90.
    QTest::newRow("forgetting below 90 %") << false << 1 << true << 90 << QList<int>{1};
    // One point higher takes in word 9, whose recall is exactly 0.9. Word 1 was last reviewed 7
    // days and 2 hours ago with a stability of 7, so it is just under 0.9 and already qualifies at
    // 90.
    QTest::newRow("forgetting below 91 %") << false << 1 << true << 91 << QList<int>{1, 9};
    // Words 2, 3, 4 and 6 were reviewed an hour ago and are slightly below 1. Words 10 and 11 have
    // no time elapsed, which makes their recall exactly 1, so even this threshold leaves them out.
    QTest::newRow("forgetting below 100 %")
        << false << 1 << true << 100 << QList<int>{1, 2, 3, 4, 6, 9};
    QTest::newRow("forgetting below 1 %") << false << 1 << true << 1 << QList<int>{};
    // Both conditions must hold: 1, 2 and 4 are due and 1 and 9 are being forgotten, which leaves
    // word 1.
    QTest::newRow("both") << true << 1 << true << 91 << QList<int>{1};
    // The numbers 7 and 50 have no effect while their switches are off, and words without a
    // schedule row are selected as well.
    QTest::newRow("neither") << false << 7 << false << 50
                             << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
}

void TstBuilder::scheduleFiltersSelectOnTheBase() {
    QFETCH(bool, dueOn);
    QFETCH(int, dueDays);
    QFETCH(bool, forgettingOn);
    QFETCH(int, percent);
    QFETCH(QList<int>, words);
    ScheduleBase b;
    QVERIFY(b.dm->ConnectToDataBase().Ok);
    QString error;
    const QList<int> got = b.select({dueOn, dueDays, forgettingOn, percent}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got, words);

    // What follows compares the statement with the scheduler's own formula, which makes sense only
    // when the forgetting filter was on.
    if (!forgettingOn)
        return;
    // The statement and the scheduler agree on every row of the learner.
    const fsrs::TScheduler scheduler;
    const int64_t now = utc(kFilterNow);
    for (const TScheduleRow& r : kScheduleRows) {
        // With the due filter also on, a word may be missing because it is not due, which says
        // nothing about forgetting, so such rows are passed over.
        if (r.learner || (dueOn && !words.contains(r.n)))
            continue;
        fsrs::TCard c;
        c.State = r.state;
        c.Stability = r.stability;
        if (r.last)
            c.LastReview = utc(r.last);
        // The same strict comparison as in the statement: at 90 % word 9 with 0.9 is not below the
        // threshold.
        const bool forgetting = scheduler.Retrievability(c, now) < percent / 100.0;
        QVERIFY2(got.contains(r.n) == forgetting, qPrintable(QString::number(r.n)));
        if (r.n == 9)
            QCOMPARE(scheduler.Retrievability(c, now), 0.9);
    }
}

// The statement is made of fixed fragments and numbers: no value that was not checked
// reaches it, and one out of its range selects nothing.
void TstBuilder::scheduleFiltersTakeNoText() {
    TScheduleConditions c;
    c.DueBefore = utc(kFilterNow);
    const QString due = ScheduleFragment(c);
    QVERIFY(due.contains(QString::number(utc(kFilterNow))));
    // A negative moment is out of range. The fragment then becomes a condition that is always
    // false, so a bad number narrows the selection to nothing and does not widen it to every word.
    c.DueBefore = -1;
    QCOMPARE(ScheduleFragment(c), QStringLiteral("(1 = 0)"));
    // Drops the due condition so that the percentage alone decides the next result. Now, Factor
    // and Decay get usable values for the same reason.
    c.DueBefore.reset();
    c.ForgettingBelow = 101;
    c.Now = utc(kFilterNow);
    c.Factor = 0.2;
    c.Decay = -0.15;
    QCOMPARE(ScheduleFragment(c), QStringLiteral("(1 = 0)"));
    // The percentage is valid again, which leaves the factor that is not a number as the sole
    // cause of the rejection.
    c.ForgettingBelow = 50;
    c.Factor = std::nan("");
    QCOMPARE(ScheduleFragment(c), QStringLiteral("(1 = 0)"));
    // No condition set gives an empty fragment, unlike a bad one, which gives the false condition.
    QCOMPARE(ScheduleFragment(TScheduleConditions{}), QString());
    // Out-of-range numbers in the settings come back within their ranges.
    const TScheduleConditions clamped =
        ScheduleConditionsOf({true, 100000, true, -5}, utc(kFilterNow), 4, {});
    QCOMPARE(*clamped.ForgettingBelow, 1);
    // The extra day is needed because the limit is the end of a day, which can lie up to a day
    // after the current moment plus whole days.
    QVERIFY(*clamped.DueBefore <= utc(kFilterNow) + (fsrs::kDueDaysMax + 1) * fsrs::kDayMs);
}

// The filters are kept under [Schedule] beside the schedule's own keys, which stay as
// they were; the page shows what was kept.
void TstBuilder::filterKeptInTheSettingsFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Lexaro.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Schedule]\r\nNewPerDay=33\r\nBuilderDueDays=999\r\n");
    }
    TIniFile ini(path);
    // A number out of range in the file gives way to the default, whereas ScheduleConditionsOf
    // moves such numbers to the nearest limit.
    QCOMPARE(fsrs::ReadBuilderFilter(ini), fsrs::TBuilderFilter{}); // 999 is out of range
    const fsrs::TBuilderFilter f{true, 14, true, 75};
    fsrs::WriteBuilderFilter(ini, f);
    // The new values reach the disk here; the second TIniFile is opened afterwards so that the
    // check reads the file and not the first object's memory.
    QVERIFY(ini.UpdateFile(nullptr));
    const TIniFile back(path);
    QCOMPARE(fsrs::ReadBuilderFilter(back), f);
    // NewPerDay was in the file before the filter was written, so its value shows that writing
    // left the other keys of the section alone.
    QCOMPARE(fsrs::ReadScheduleSettings(back).NewPerDay, 33);

    TBuilderPage page(nullptr);
    // The number of days can be edited only while the due filter is on. It is off on a fresh page,
    // and loading a filter that has it on must enable the field.
    QVERIFY(!page.seDueDays->isEnabled());
    page.LoadFilter(f);
    QVERIFY(page.seDueDays->isEnabled());
    QCOMPARE(page.Filter(), f);
}

// Creates the application object that widgets need and runs the test slots. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TstBuilder)
#include "tst_builder.moc"
