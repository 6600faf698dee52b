// The query constructor: statements for constructor states, checked as text and
// run on a real word base, and the page with real widgets on the offscreen platform.
#include "ProgramFolder.h"
#include "TestBase.h"
#include "TextPlaces.h"
#include "browser/uConstructor.h"
#include "platform/textfile/TextFile.h"
#include "uGlobals.h"
#include "uLanguage.h"
#include "uMain.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

// QTest tables can carry TMainSettings only as a registered metatype. The macro has to stand
// outside any namespace and ahead of the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(TMainSettings)

namespace {

using Change = std::function<void(TMainSettings&)>;

// Begins with the default settings and lets the change edit them, so a test row names only the
// fields that matter to it and the rest stay as designed.
TMainSettings state(const Change& change) {
    TMainSettings s;
    change(s);
    return s;
}

// A word counts as having no part of speech when all ten flag columns are null. The text has to
// match the built statement exactly, spaces included.
const QString kNoPart = QStringLiteral(
    "((noun is null) and (verb is null) and (adjective is null) and (adverb is null) and "
    "(numeral is null) and (pronoun is null) and (preposition is null) and (pverb is null) and "
    "(phr is null) and (other is null))");

// Puts a condition into the fixed frame of the statement. Callers pass the condition with its own
// outer brackets.
QString where(const QString& condition) {
    return QStringLiteral("select * from words where ") + condition +
           QStringLiteral(" order by word");
}
// With no condition to apply, the statement has no where clause at all rather than an empty one.
const QString kAll = QStringLiteral("select * from words order by word");
// Kept in alphabetical order, because the words read from the base are sorted before they are
// compared with it.
const QStringList kAllWords = {"and", "cat", "give up", "quickly", "run", "xyz"};

// Counts Enter keys that reach a widget, i.e. that the control below did not swallow.
struct KeyProbe : QObject {
    // Return and keypad Enter are counted together here, and any other key press goes to others.
    int enters = 0;
    int others = 0;
    // Installed on the host window, so it sees a key press only after the focused control and its
    // parents have ignored it and Qt has passed it up. Returning false lets the host handle the
    // event as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            (key == Qt::Key_Return || key == Qt::Key_Enter ? enters : others)++;
        }
        return false;
    }
};

// A page inside a shown, active window of its own.
struct ShownPage {
    // Declared first because apply takes it as parent. Members are destroyed in reverse order, so
    // apply leaves the host's children before the host goes and is not deleted twice. The page is
    // made with new and belongs to the host.
    QWidget host;
    QAction apply{&host};
    TConstructorPage* page;
    KeyProbe probe;
    explicit ShownPage() {
        page = new TConstructorPage(&apply, &host);
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(page);
        host.installEventFilter(&probe);
        host.show();
        // Key presses and focus checks need an active window. Tests that depend on focus also wait
        // for the activation to take effect.
        QApplication::setActiveWindow(&host);
    }
    // Looks a control up by object name and type. QVERIFY cannot be used here since it returns
    // without a value, so a miss gives a warning and null, and the caller has to verify the
    // pointer.
    template <class T = QWidget> T* control(const QString& name) const {
        T* w = page->findChild<T*>(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w;
    }
};

// Clicks a button where a user would: on its indicator.
void clickButton(QAbstractButton* b) {
    // A radio button or check box reacts only on its indicator and text. When the layout stretches
    // it, the default click at the centre may miss both, so the click goes 8 pixels from the left
    // edge at half height.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

} // namespace

// Qt Test runs the private slots in order, initTestCase first, and calls a slot with the suffix
// _data once to fill the table for the test of the same name. The word base is filled at the start
// and afterwards only read, so rows do not depend on each other. Each test that needs a page
// builds its own.
class TstConstructor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void buildSelectText_data();
    void buildSelectText();
    // Qt Test finds a table by the test's name, so this forwards to the shared one. Every
    // statement checked as text is therefore also run on the base.
    void statementSelectsOnTheBase_data() { buildSelectText_data(); }
    void statementSelectsOnTheBase();

    void designState();
    void loadSaveRoundTrip_data();
    void loadSaveRoundTrip();
    void clickedStateGivesItsStatement_data();
    void clickedStateGivesItsStatement();

    void enterMovesFocusAndIsSwallowed_data();
    void enterMovesFocusAndIsSwallowed();
    void label20FollowsTopList();
    void showTextReportsTheStatement_data();
    void showTextReportsTheStatement();
    void applyButtonFollowsItsAction();

    void builtInTextsMatchRussianFile();
    void languageFileReachesControlsByName();

private:
    // Created in initTestCase rather than with the test object, so that a failure to open it is
    // reported as a test failure.
    std::unique_ptr<TestBase> base;
};

void TstConstructor::initTestCase() {
    base = std::make_unique<TestBase>();
    QVERIFY2(base->ok(), qPrintable(base->error()));
    // Flags an insert does not name stay null, which is what the "is null" conditions look for.
    // The texts are empty strings instead, because the statements compare them with ''. The word
    // xyz has no flag and no text, so it stands for everything undefined.
    const QStringList rows = {
        "insert into words (N, word, translated, transkript, noun, top500, A1, theme1) "
        "values (1, 'cat', 'кот', 'kæt', 1, 1, 1, 1)",
        "insert into words (N, word, translated, transkript, hidden, verb, irregular, top100, "
        "B2, theme2) values (2, 'run', 'бежать', '', 1, 1, 1, 1, 1, 1)",
        "insert into words (N, word, translated, transkript, adverb, top1000, C2) "
        "values (3, 'quickly', '', 'ˈkwɪkli', 1, 1, 1)",
        "insert into words (N, word, translated, transkript) values (4, 'xyz', '', '')",
        "insert into words (N, word, translated, transkript, hidden, pverb, A2, theme2) "
        "values (5, 'give up', 'сдаваться', 'ɡɪv ʌp', 1, 1, 1, 1)",
        "insert into words (N, word, translated, transkript, other, top5000) "
        "values (6, 'and', 'и', 'ænd', 1, 1)",
    };
    for (const QString& sql : rows)
        base->exec(sql);
}

// ------------------------------------------------------------ statements

void TstConstructor::buildSelectText_data() {
    // One table serves two tests: buildSelectText reads the statement column and
    // statementSelectsOnTheBase the words column.
    QTest::addColumn<TMainSettings>("settings");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("words"); // what it selects from the test base

    QTest::newRow("every choice as designed") << TMainSettings{} << kAll << kAllWords;
    // B keeps its default, so the two text conditions are joined by "and". TopS = 2 is the third
    // list entry, top500. Only cat is not hidden, has both texts, is in the top 500 and is a noun
    // or verb.
    QTest::newRow("unlearned, both texts, top 500, nouns and verbs")
        << state([](TMainSettings& s) {
               s.A = 1;
               s.isTranslS = 0;
               s.isTranskS = 0;
               s.C = 0;
               s.TopS = 2;
               s.E = 0;
               s.NounS = s.VerbS = true;
           })
        << where("(hidden is null) and ((not (translated='')) and (not (transkript=''))) and "
                 "(top500=1) and ((noun=1) or (verb=1))")
        << QStringList{"cat"};
    QTest::newRow("learned alone") << state([](TMainSettings& s) { s.A = 2; })
                                   << where("(hidden=1)") << QStringList{"give up", "run"};
    // List indexes start at 0 and the columns at 1, so ThemeS = 1 selects theme2.
    QTest::newRow("collection 2") << state([](TMainSettings& s) {
        s.C = 2;
        s.ThemeS = 1;
    }) << where("(theme2=1)") << QStringList{"give up", "run"};
    // With a single text condition there is nothing to join, so both joiners must give the same
    // statement. The outer brackets stay even around one condition.
    for (int joiner : {0, 1})
        QTest::addRow("has transcription alone, joiner %d", joiner)
            << state([joiner](TMainSettings& s) {
                   s.isTranskS = 0;
                   s.B = joiner;
               })
            << where("((not (transkript='')))") << QStringList{"and", "cat", "give up", "quickly"};
    QTest::newRow("no transcription alone with or") << state([](TMainSettings& s) {
        s.isTranskS = 1;
        s.B = 1;
    }) << where("((transkript=''))") << QStringList{"run", "xyz"};
    // The words without translation are quickly and xyz, and those with transcription are and,
    // cat, give up and quickly. The union leaves out only run, which has a translation and no
    // transcription.
    QTest::newRow("no translation or has transcription")
        << state([](TMainSettings& s) {
               s.isTranslS = 1;
               s.isTranskS = 0;
               s.B = 1;
           })
        << where("((translated='') or (not (transkript='')))")
        << QStringList{"and", "cat", "give up", "quickly", "xyz"};
    QTest::newRow("has translation, transcription unselected") << state([](TMainSettings& s) {
        s.isTranslS = 0;
        s.isTranskS = -1;
    }) << where("((not (translated='')))") << QStringList{"and", "cat", "give up", "run"};
    // The lists have three items, so 3 is one past the last index, and -1 means no selection.
    // Neither may add a condition.
    QTest::newRow("both states unselected or outside their lists") << state([](TMainSettings& s) {
        s.isTranslS = 3;
        s.isTranskS = -1;
    }) << kAll << kAllWords;
    // Choosing parts of speech without checking a box must not produce empty brackets, which would
    // be invalid SQL. The choice then restricts nothing.
    QTest::newRow("parts of speech, none checked")
        << state([](TMainSettings& s) { s.E = 0; }) << kAll << kAllWords;
    // Ten checked boxes also mean no restriction. Ten conditions joined by "or" would drop xyz,
    // which has no part of speech, yet it is expected here.
    QTest::newRow("parts of speech, all ten checked") << state([](TMainSettings& s) {
        s.E = 0;
        s.NounS = s.VerbS = s.AdjectiveS = s.AdverbS = s.NumeralS = s.PronounS = s.PrepositionS =
            s.PVerbS = s.PhraseSS = s.OtherS = true;
    }) << kAll << kAllWords;
    // B joins the two text conditions only. The part of speech keeps its own brackets and is not
    // affected by it.
    QTest::newRow("phrasal verb alone, joiner or") << state([](TMainSettings& s) {
        s.E = 0;
        s.PVerbS = true;
        s.B = 1;
    }) << where("((pverb=1))") << QStringList{"give up"};
    // D = 1 asks for words with no part at all, and then the checked noun box must not count.
    QTest::newRow("part of speech not defined ignores the boxes") << state([](TMainSettings& s) {
        s.E = 0;
        s.D = 1;
        s.NounS = true;
    }) << where(kNoPart) << QStringList{"xyz"};
    // E = 1 replaces the whole part of speech condition, so the noun box left checked adds
    // nothing.
    QTest::newRow("irregular verbs") << state([](TMainSettings& s) {
        s.E = 1;
        s.NounS = true;
    }) << where("(irregular=1)") << QStringList{"run"};
    QTest::newRow("top 100") << state([](TMainSettings& s) {
        s.C = 0;
        s.TopS = 0;
    }) << where("(top100=1)") << QStringList{"run"};
    QTest::newRow("top 5000") << state([](TMainSettings& s) {
        s.C = 0;
        s.TopS = 6;
    }) << where("(top5000=1)") << QStringList{"and"};
    // Index 7 follows the seven top columns and asks for words in none of them. The words give up
    // and xyz are the two inserted without a top flag.
    QTest::newRow("no top list")
        << state([](TMainSettings& s) {
               s.C = 0;
               s.TopS = 7;
           })
        << where("((top100 is null) and (top200 is null) and (top500 is null) and "
                 "(top1000 is null) and (top2000 is null) and (top3000 is null) and "
                 "(top5000 is null))")
        << QStringList{"give up", "xyz"};
    QTest::newRow("CEFR A1") << state([](TMainSettings& s) {
        s.C = 1;
        s.CEFRS = 0;
    }) << where("(A1=1)") << QStringList{"cat"};
    // Index 6 comes after the six levels A1 to C2 and selects words with no level, here and and
    // xyz.
    QTest::newRow("CEFR unknown")
        << state([](TMainSettings& s) {
               s.C = 1;
               s.CEFRS = 6;
           })
        << where("((A1 is null) and (A2 is null) and (B1 is null) and (B2 is null) and "
                 "(C1 is null) and (C2 is null))")
        << QStringList{"and", "xyz"};
    QTest::newRow("top list unselected") << state([](TMainSettings& s) {
        s.C = 0;
        s.TopS = -1;
    }) << kAll << kAllWords;
    QTest::newRow("CEFR unselected") << state([](TMainSettings& s) {
        s.C = 1;
        s.CEFRS = -1;
    }) << kAll << kAllWords;
    QTest::newRow("collection unselected") << state([](TMainSettings& s) {
        s.C = 2;
        s.ThemeS = -1;
    }) << kAll << kAllWords;
    // C decides which one of the three lists is read. At 3 none is, although all three hold a
    // valid index.
    QTest::newRow("lists of the other choices do not count") << state([](TMainSettings& s) {
        s.C = 3;
        s.TopS = 0;
        s.CEFRS = 0;
        s.ThemeS = 0;
    }) << kAll << kAllWords;
    // Fixes the order of the fragments: learned state, texts, list choice, part of speech. The
    // word quickly meets all four: not hidden, no translation, level C2 and an adverb.
    QTest::newRow("every fragment at once")
        << state([](TMainSettings& s) {
               s.A = 1;
               s.isTranslS = 1;
               s.isTranskS = 0;
               s.B = 1;
               s.C = 1;
               s.CEFRS = 5;
               s.E = 0;
               s.NounS = s.AdverbS = true;
           })
        << where("(hidden is null) and ((translated='') or (not (transkript=''))) and (C2=1) "
                 "and ((noun=1) or (adverb=1))")
        << QStringList{"quickly"};
    // A = 5 adds no learned condition, B = 9 joins with "and", C = -2 reads no list although TopS
    // = 0 is valid, and D = 4 still uses the boxes. That leaves run, a hidden verb with a
    // translation and no transcription.
    QTest::newRow("radio values outside their groups count as designed")
        << state([](TMainSettings& s) {
               s.A = 5;
               s.B = 9;
               s.isTranslS = 0;
               s.isTranskS = 1;
               s.C = -2;
               s.TopS = 0;
               s.E = 0;
               s.D = 4;
               s.VerbS = true;
           })
        << where("((not (translated='')) and (transkript='')) and ((verb=1))")
        << QStringList{"run"};
    QTest::newRow("part choice outside its group is any part") << state([](TMainSettings& s) {
        s.E = 3;
        s.NounS = true;
    }) << kAll << kAllWords;
}

void TstConstructor::buildSelectText() {
    QFETCH(TMainSettings, settings);
    QFETCH(QString, statement);
    QCOMPARE(BuildSelectText(settings), statement);
}

void TstConstructor::statementSelectsOnTheBase() {
    QFETCH(TMainSettings, settings);
    QFETCH(QStringList, words);
    const QString sql = BuildSelectText(settings);
    try {
        // Run without the wrapper used below, so that the exact text the program would send is
        // proved to be accepted. The value is not needed.
        base->scalar(sql); // the statement itself, unchanged
        // Gathers the word column of all selected rows into one string, as scalar returns a single
        // value. The separator '|' occurs in none of the test words.
        const QVariant list =
            base->scalar("select cast(list(word, '|') as varchar(200)) from (" + sql + ")");
        // Over no rows the list is null. Splitting an empty string would give one empty word
        // instead of an empty list.
        QStringList got = list.isNull() ? QStringList() : list.toString().split('|');
        // Sorting makes the comparison independent of the order in which the rows were gathered.
        got.sort();
        QCOMPARE(got, words);
    } catch (const EIBError& e) {
        // The statement is put before the database's message, so a failed row shows which SQL was
        // refused.
        QFAIL(qPrintable(sql + " : " + e.Message()));
    }
}

// ------------------------------------------------------------ state

void TstConstructor::designState() {
    TConstructorPage page(nullptr);
    TMainSettings saved;
    // 42 lies outside every group and list, so a field that SaveState fails to write shows up in
    // the comparison. The two boxes set to true do the same for writing false.
    saved.A = saved.B = saved.C = saved.D = saved.E = 42;
    saved.isTranslS = saved.isTranskS = saved.TopS = saved.CEFRS = saved.ThemeS = 42;
    saved.NounS = saved.OtherS = true;
    page.SaveState(saved);
    // The choices as designed are the settings' defaults.
    QCOMPARE(saved, TMainSettings{});
    QCOMPARE(page.SelectText(), kAll);
    QCOMPARE(page.Label20->text(), QString("Label20"));
    QStringList cefr;
    for (int i = 0; i < page.cbxCEFRS->count(); ++i)
        cefr << page.cbxCEFRS->itemText(i);
    // The index of an item is the value stored in CEFRS, so this order has to agree with the
    // statements: 0 gives A1 and 6 the words without a level. These texts are not in textPlaces,
    // so they are checked here.
    QCOMPARE(cefr, (QStringList{"A1", "A2", "B1", "B2", "C1", "C2", "unknown"}));
}

void TstConstructor::loadSaveRoundTrip_data() {
    QTest::addColumn<TMainSettings>("loaded");
    QTest::addColumn<TMainSettings>("saved");

    const TMainSettings other = state([](TMainSettings& s) {
        s.A = 2;
        s.isTranslS = 1;
        s.isTranskS = 0;
        s.B = 1;
        s.TopS = 7;
        s.CEFRS = 6;
        s.ThemeS = 2;
        s.C = 2;
        s.VerbS = s.PVerbS = s.OtherS = true;
        s.D = 1;
        s.E = 1;
    });
    QTest::newRow("as designed") << TMainSettings{} << TMainSettings{};
    QTest::newRow("every value off its default") << other << other;
    // Covers the C values that the two rows above leave out: the defaults keep the designed one,
    // and the other row has 2.
    for (int c : {0, 1})
        QTest::addRow("list choice %d", c) << state([c](TMainSettings& s) { s.C = c; })
                                           << state([c](TMainSettings& s) { s.C = c; });
    QTest::newRow("no selection in every list") << state([](TMainSettings& s) {
        s.isTranslS = s.isTranskS = s.TopS = s.CEFRS = s.ThemeS = -1;
    }) << state([](TMainSettings& s) {
        s.isTranslS = s.isTranskS = s.TopS = s.CEFRS = s.ThemeS = -1;
    });
    // A choice outside its radio group comes back as the designed default, while an index outside
    // its list comes back as -1. TopS = 8 is just past the eight items and CEFRS = 7 just past the
    // seven.
    QTest::newRow("values outside groups and lists") << state([](TMainSettings& s) {
        s.A = 3;
        s.B = -1;
        s.C = 4;
        s.D = 2;
        s.E = 7;
        s.isTranslS = 3;
        s.isTranskS = 99;
        s.TopS = 8;
        s.CEFRS = 7;
        s.ThemeS = -5;
    }) << state([](TMainSettings& s) {
        s.isTranslS = s.isTranskS = s.TopS = s.CEFRS = s.ThemeS = -1;
    });
}

void TstConstructor::loadSaveRoundTrip() {
    QFETCH(TMainSettings, loaded);
    QFETCH(TMainSettings, saved);
    TConstructorPage page(nullptr);
    // Start away from the design so that every control has to be set.
    page.LoadState(state([](TMainSettings& s) {
        s.A = 1;
        s.isTranslS = s.isTranskS = 0;
        s.B = 1;
        s.TopS = s.CEFRS = s.ThemeS = 1;
        s.C = 1;
        s.NounS = s.AdjectiveS = s.PhraseSS = true;
        s.D = 1;
        s.E = 0;
    }));
    // The second load has to overwrite everything the first one set, including unchecking boxes
    // and clearing selections.
    page.LoadState(loaded);

    // Fields of other pages stay as they were.
    TMainSettings got;
    got.NWords = 77;
    got.F = 2;
    got.Noun = true;
    got.status = 3;
    page.SaveState(got);
    TMainSettings expected = saved;
    expected.NWords = 77;
    expected.F = 2;
    expected.Noun = true;
    expected.status = 3;
    QCOMPARE(got, expected);
    // Compared with the settings as loaded, not as saved. Values out of range must therefore give
    // the same statement whether they pass through the controls or go straight to BuildSelectText.
    QCOMPARE(page.SelectText(), BuildSelectText(loaded));
}

void TstConstructor::clickedStateGivesItsStatement_data() {
    QTest::addColumn<QStringList>("clicks"); // object names; "name=i" picks item i
    QTest::addColumn<QString>("statement");

    QTest::newRow("learned") << QStringList{"rbHiddenS"} << where("(hidden=1)");
    QTest::newRow("back to all words") << QStringList{"rbUnHiddenS", "rbBothS"} << kAll;
    QTest::newRow("boxes without their choice") << QStringList{"chbNounS"} << kAll;
    // The boxes are clicked verb first, but the statement lists the parts in its own fixed order,
    // noun first.
    QTest::newRow("nouns and verbs")
        << QStringList{"rbByPartS", "chbVerbS", "chbNounS"} << where("((noun=1) or (verb=1))");
    QTest::newRow("box checked twice is unchecked")
        << QStringList{"rbByPartS", "chbVerbS", "chbNounS", "chbVerbS"} << where("((noun=1))");
    QTest::newRow("not defined") << QStringList{"rbByPartS", "chbNounS", "rbIfNotDefined"}
                                 << where(kNoPart);
    // The inner pair is a group of its own: choosing irregular verbs keeps it.
    QTest::newRow("irregular after not defined")
        << QStringList{"rbByPartS", "rbIfNotDefined", "rbByIrregularS"} << where("(irregular=1)");
    // Choosing the inner option does not also choose rbByPartS, so the statement stays
    // unrestricted.
    QTest::newRow("inner choice alone keeps any part") << QStringList{"rbIfNotDefined"} << kAll;
    // The list item is picked before the choice that uses it, to show that the order of clicks
    // does not matter. Item 2 is theme3.
    QTest::newRow("collection 3 with or")
        << QStringList{"cbxThemeS=2", "rbByThemeS", "rbOrTrS", "cbxTranslatedS=0",
                       "cbxTranskriptS=1"}
        << where("((not (translated='')) or (transkript='')) and (theme3=1)");
    QTest::newRow("top list none, then CEFR B1")
        << QStringList{"rbByTopS", "cbxTopS=7", "rbByCEFRS", "cbxCEFRS=2"} << where("(B1=1)");
}

void TstConstructor::clickedStateGivesItsStatement() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, statement);
    ShownPage shown;
    for (const QString& click : clicks) {
        const QStringList parts = click.split('=');
        if (parts.size() == 2) {
            auto* c = shown.control<QComboBox>(parts[0]);
            QVERIFY(c);
            // Items are set by code, without the list being opened. The statement must follow the
            // current index however it was set.
            c->setCurrentIndex(parts[1].toInt());
        } else {
            auto* b = shown.control<QAbstractButton>(click);
            QVERIFY(b);
            clickButton(b);
        }
    }
    TMainSettings saved;
    shown.page->SaveState(saved);
    // The page's own statement and the one built from its saved state must both match, so what is
    // shown and what is stored cannot drift apart.
    QCOMPARE(shown.page->SelectText(), statement);
    QCOMPARE(BuildSelectText(saved), statement);
}

// ------------------------------------------------------------ keys and buttons

void TstConstructor::enterMovesFocusAndIsSwallowed_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    // A selection with each kind of control: radio buttons, lists, check boxes and push buttons.
    // The last two matter most, since Enter must not press them.
    for (const char* name :
         {"rbBothS", "cbxTranslatedS", "rbAndTrS", "cbxTranskriptS", "cbxTopS", "rbIfDefined",
          "chbNounS", "chbOtherS", "rbByAllPartsS", "btApply", "btShowText"}) {
        QTest::addRow("%s, Return", name) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::addRow("%s, keypad Enter", name)
            << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

void TstConstructor::enterMovesFocusAndIsSwallowed() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ShownPage shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.host));
    // A window shortcut on the same key must not take it either.
    QAction shortcut(&shown.host);
    // The shortcut uses the very key under test, so its spy shows whether the control claimed the
    // key before the window's shortcuts did.
    shortcut.setShortcut(QKeySequence(key));
    shown.host.addAction(&shortcut);
    QSignalSpy shortcutSpy(&shortcut, &QAction::triggered);
    QSignalSpy applySpy(&shown.apply, &QAction::triggered);
    QSignalSpy showSpy(shown.page, &TConstructorPage::ShowTextRequested);
    // Taken before any key is sent, so that the comparison at the end shows a radio button, box or
    // list changed by Enter.
    const TMainSettings before = [&] {
        TMainSettings s;
        shown.page->SaveState(s);
        return s;
    }();

    QWidget* w = shown.control(control);
    QVERIFY(w);
    w->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), w);
    // Tab finds out which control comes next, so the test does not hold the tab order itself.
    // Enter must later lead to the same one.
    QTest::keyClick(w, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    // If Tab left the focus in place, the focus check after Enter would pass without Enter doing
    // anything.
    QVERIFY(next != w);
    // The probe sees keys nobody takes.
    QTest::keyClick(next, Qt::Key_F9);
    // Proves that the probe works; without this, a count of zero Enter keys would mean nothing.
    // Exactly one also shows that the Tab before it was taken.
    QCOMPARE(shown.probe.others, 1);

    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget(), next);
    QCOMPARE(shown.probe.enters, 0);
    QCOMPARE(shortcutSpy.count(), 0);
    QCOMPARE(applySpy.count(), 0);
    QCOMPARE(showSpy.count(), 0);
    TMainSettings after;
    shown.page->SaveState(after);
    QCOMPARE(after, before);
}

void TstConstructor::label20FollowsTopList() {
    ShownPage shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.host));
    QLabel* label = shown.page->Label20;
    QComboBox* top = shown.page->cbxTopS;

    // Setting the state is no choice of the user's.
    shown.page->LoadState(state([](TMainSettings& s) { s.TopS = 5; }));
    QCOMPARE(label->text(), QString("Label20"));

    top->setFocus(Qt::OtherFocusReason);
    // The arrow key stands for a choice by the user: from the loaded index 5 it goes to 6, and the
    // label follows.
    QTest::keyClick(top, Qt::Key_Down);
    QCOMPARE(top->currentIndex(), 6);
    QCOMPARE(label->text(), QString("6"));
    QTest::keyClick(top, Qt::Key_End);
    QCOMPARE(label->text(), QString("7"));
    QTest::keyClick(top, Qt::Key_Home);
    QCOMPARE(label->text(), QString("0"));

    // Other lists leave it alone.
    shown.page->cbxCEFRS->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(shown.page->cbxCEFRS, Qt::Key_Down);
    QCOMPARE(label->text(), QString("0"));

    // An index set by code is not a choice by the user, so the label keeps 0 until the button
    // brings it up to date.
    top->setCurrentIndex(4);
    QCOMPARE(label->text(), QString("0"));
    clickButton(shown.page->btShowText);
    QCOMPARE(label->text(), QString("4"));
}

void TstConstructor::showTextReportsTheStatement_data() {
    QTest::addColumn<TMainSettings>("settings");
    QTest::addColumn<QString>("label");

    QTest::newRow("as designed") << TMainSettings{} << "3";
    // The label shows the index of the top list even when C selects the CEFR list, so 6 is
    // expected and not 4.
    QTest::newRow("CEFR C1, top list 6") << state([](TMainSettings& s) {
        s.C = 1;
        s.CEFRS = 4;
        s.TopS = 6;
        s.A = 1;
    }) << "6";
    QTest::newRow("top list unselected") << state([](TMainSettings& s) {
        s.C = 0;
        s.TopS = -1;
        s.E = 1;
    }) << "-1";
}

void TstConstructor::showTextReportsTheStatement() {
    QFETCH(TMainSettings, settings);
    QFETCH(QString, label);
    ShownPage shown;
    shown.page->LoadState(settings);
    // Holds the label's text at the moment of the signal. The label has to be updated before
    // ShowTextRequested is emitted, which a check after the click could not tell.
    QStringList labelAtSignal;
    QStringList texts;
    connect(shown.page, &TConstructorPage::ShowTextRequested, shown.page, [&](const QString& text) {
        texts << text;
        labelAtSignal << shown.page->Label20->text();
    });
    QSignalSpy applySpy(&shown.apply, &QAction::triggered);
    clickButton(shown.page->btShowText);
    // Comparing the whole list also requires that one click emits the signal exactly once.
    QCOMPARE(texts, QStringList{BuildSelectText(settings)});
    QCOMPARE(labelAtSignal, QStringList{label});
    QCOMPARE(applySpy.count(), 0);
}

void TstConstructor::applyButtonFollowsItsAction() {
    ShownPage shown;
    QSignalSpy applySpy(&shown.apply, &QAction::triggered);
    QSignalSpy showSpy(shown.page, &TConstructorPage::ShowTextRequested);
    clickButton(shown.page->btApply);
    QCOMPARE(applySpy.count(), 1);
    QCOMPARE(showSpy.count(), 0);

    // While a job runs the action is disabled, and so is the button.
    shown.apply.setEnabled(false);
    QVERIFY(!shown.page->btApply->isEnabled());
    // A click on a disabled button must not reach the action, so the count stays at 1.
    clickButton(shown.page->btApply);
    QCOMPARE(applySpy.count(), 1);
    shown.apply.setEnabled(true);
    QVERIFY(shown.page->btApply->isEnabled());

    // A page made while the action is disabled starts disabled.
    QAction disabled;
    disabled.setEnabled(false);
    TConstructorPage page(&disabled);
    QVERIFY(!page.btApply->isEnabled());
}

// ------------------------------------------------------------ texts

namespace {

std::vector<TTextPlace> textPlaces() {
    TTextPlaceList list;
    list.Caption("Label3", 33);
    list.Caption("rbBothS", 34);
    list.Caption("rbUnHiddenS", 35);
    list.Caption("rbHiddenS", 36);
    list.Caption("Label14", 37);
    list.Caption("Label15", 38);
    list.Caption("Label16", 39);
    list.Items("cbxTranslatedS", 40, 3);
    list.Items("cbxTranskriptS", 43, 3);
    list.Caption("rbAndTrS", 46);
    list.Caption("rbOrTrS", 47);
    list.Caption("rbByTopS", 48);
    list.Caption("rbByCEFRS", 49);
    list.Caption("rbByThemeS", 50);
    list.Caption("rbByAllWordsS", 51);
    list.Items("cbxTopS", 52, 8);
    list.Items("cbxThemeS", 60, 3);
    list.Caption("rbByPartS", 63);
    list.Caption("rbIfNotDefined", 64);
    list.Caption("rbIfDefined", 65);
    int position = 66;
    for (const char* box :
         {"chbNounS", "chbVerbS", "chbAdjectiveS", "chbAdverbS", "chbNumeralS", "chbPronounS",
          "chbPrepositionS", "chbPVerbS", "chbPhraseSS", "chbOtherS"})
        list.Caption(box, position++);
    list.Caption("rbByIrregularS", 76);
    list.Caption("rbByAllPartsS", 77);
    list.Caption("btApply", 78);
    list.Caption("btShowText", 79);
    list.Caption("Label6", 140);
    list.Caption("Label11", 140);
    list.Caption("Label12", 140);
    return list.places;
}

// Callers expect an empty list, so a failed comparison names the places that differ.
QStringList mismatches(QWidget* root, const QStringList& section) {
    return TextMismatches(root, textPlaces(), section);
}

} // namespace

void TstConstructor::builtInTextsMatchRussianFile() {
    QStringList russian;
    ReadLanguageSection(ResourceFile("Lexaro_ru.lng"), "<main>", russian);
    // The highest line used is 140, so at least 141 lines are needed. A file that was not found or
    // is cut short fails here with its path.
    QVERIFY2(russian.size() > 140, qPrintable(ResourceFile("Lexaro_ru.lng")));
    TConstructorPage page(nullptr);
    QCOMPARE(mismatches(&page, russian), QStringList());
}

void TstConstructor::languageFileReachesControlsByName() {
    // Declared before the window, so it is still there for as long as the window exists.
    ProgramFolder folder;
    QStringList section;
    // Each line gets a text of its own, so a control tied to the wrong line is noticed: btApply,
    // for example, must show "text 78". The lines run from 0 to 140, the highest one used.
    for (int i = 0; i <= 140; ++i)
        section << QString("text %1").arg(i);
    QVERIFY(textfile::WriteLines(folder.file("Lexaro_en.lng"), QStringList{"<main>"} + section));
    TfMain w;
    // Made under the window's tab sheet before the language is applied, so that the texts have to
    // reach it there. The tab sheet owns it.
    auto* page = new TConstructorPage(w.actApplyConstr, w.TabSheet10);
    w.ApplyLanguage(1);
    QCOMPARE(mismatches(page, section), QStringList());
}

QTEST_MAIN(TstConstructor)
#include "tst_constructor.moc"
