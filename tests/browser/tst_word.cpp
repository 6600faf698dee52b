// The word editor with real widgets over a real word base: record building, the OK
// checks, keys, position, language and the three flows of the main window.
#include "DesktopScreen.h"
#include "Modal.h"
#include "ProgramFolder.h"
#include "TestBase.h"
#include "WordFlags.h"
#include "browser/uEditConflict.h"
#include "browser/uWord.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uControls.h"
#include "uEditConflictTexts.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uMyMessage.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <optional>

// Test columns store their values in QVariant, so both structs must be known to the meta type
// system before addColumn and QFETCH name them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TWordDialogState)
Q_DECLARE_METATYPE(TeWord)

namespace {

// Closes every message window that opens while `act` runs; returns their texts.
// A question is answered with `yes` and noted as "? " and its text.
QStringList messagesDuring(const std::function<void()>& act, bool yes = true) {
    QStringList texts;
    QTimer t;
    // A timer of interval 0 fires whenever an event loop is idle, including the nested loop of a
    // modal window. That is how it gets to press a button while act is still blocked inside that
    // window.
    t.setInterval(0);
    QObject::connect(&t, &QTimer::timeout, [&] {
        // Just the two message classes are answered. Another modal window, such as the word
        // editor, is left alone, so whole flows can be wrapped in this helper and driven by
        // whenModal at the same time.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* m = qobject_cast<TfMyMessage*>(modal)) {
            // The text is taken before the click, because the click closes the window.
            texts << m->Label1->text();
            m->btOk->click();
        } else if (auto* q = qobject_cast<TfMyMessageDlg*>(modal)) {
            texts << "? " + q->Label1->text();
            (yes ? q->btYes : q->btNo)->click();
        }
    });
    t.start();
    act();
    // The lambda refers to texts and yes on this stack frame, so the timer must not fire after the
    // return.
    t.stop();
    return texts;
}

// A program folder of its own (settings and language files) and a fresh word base
// with a store connected to it.
struct Fixture {
    // The order of the members counts: dm is built from base.path(), and all three are destroyed
    // in reverse, so the store goes first and the folder last.
    QTemporaryDir dir;
    TestBase base;
    TDM dm;
    Fixture() : dm(base.path()) {
        // The path is that of a program named Lexaro inside the temporary folder. The settings and
        // language files are then looked for beside it, which is where file() points.
        SetProgramPath(dir.filePath("Lexaro"));
        // Settings and shared texts are globals. Starting each fixture with fresh ones keeps a
        // language or message set by an earlier test from reaching this one.
        ProgramSettings = TProgramSettings{};
        SharedTexts = TSharedTexts{};
    }
    // The folder is about to be deleted, so the global path must not go on naming it.
    ~Fixture() { SetProgramPath(QString()); }
    bool connect() { return dm.ConnectToDataBase().Ok; }
    QString file(const QString& name) const { return dir.filePath(name); }

    // Goes through the store, unlike the SQL statements elsewhere, and turns a failure into -1, so
    // callers can test for a number above 0.
    int add(TeWord w) {
        const TResult r = dm.AddNewWord(w);
        return r.Ok ? r.N : -1;
    }
    int count() { return base.scalar("select count(*) from words").toInt(); }
    // Read with plain SQL and not through dm, so a check sees what is in the table. The QVariant
    // keeps NULL apart from an empty text, which newWordLandsInTheBase needs.
    QVariant column(int n, const QString& name) {
        return base.scalar(QString("select %1 from words where N=%2").arg(name).arg(n));
    }
    // The names of the flags stored as 1, in the record's order; a stored 0 shows
    // as "name=0".
    QStringList flags(int n) {
        // Fetches the flags in one query by joining one character per column: 1 or 0 for a stored
        // value and - for NULL. With three columns of which just the second is set, the answer
        // would be -1-.
        QStringList parts;
        for (const auto& f : kWordFlags)
            parts << QString("coalesce(cast(%1 as varchar(1)), '-')").arg(f.column);
        const QString v =
            base.scalar(QString("select %1 from words where N=%2").arg(parts.join("||")).arg(n))
                .toString();
        QStringList set;
        // The second bound covers a row that does not exist: the text is then empty and the result
        // is an empty list.
        for (int i = 0; i < int(kWordFlags.size()) && i < v.size(); ++i)
            if (v[i] != '-')
                set << QString(kWordFlags[i].column) + (v[i] == '1' ? "" : "=" + QString(v[i]));
        return set;
    }
};

TeWord word(const QString& text) {
    TeWord w;
    w.word = text;
    return w;
}

// Gives null for a name that is not there, so a test that takes the name from its rows checks the
// pointer first.
TLabeledEdit* edit(TfWord& d, const QString& name) {
    return d.findChild<TLabeledEdit*>(name);
}

// The dialog shown and active, so that focus and keys behave as for the user.
void showActive(TfWord& d) {
    d.show();
    d.activateWindow();
    // Activation is granted by the window system some time after the request, and a widget gets
    // the keyboard focus only in the active window, so the tests must wait here.
    QVERIFY(QTest::qWaitForWindowActive(&d));
}

// In the order of the record, from the smallest list to the largest. The comparison with flags()
// is position by position, so this order must match it.
const QStringList kRankFlags = {"top100",  "top200",  "top500", "top1000",
                                "top2000", "top3000", "top5000"};

} // namespace

// Qt Test runs the slots as declared and pairs each test with the slot of the same name plus
// _data. The tests go from plain record functions through the single dialog to the complete flows;
// the flows block in a modal window, so their handlers are set up beforehand with whenModal.
class TstWord : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void recordFromDialog_data();
    void recordFromDialog();
    void dialogFromRecord_data();
    void dialogFromRecord();
    void collectionsKeptOnEditOnly();

    void freshDialog();
    void irregularEnablesVerbForms();
    void typingStopsAtTheLimit_data();
    void typingStopsAtTheLimit();
    void pasteBeyondTheLimitSaysWhy_data();
    void pasteBeyondTheLimitSaysWhy();
    void lengthChecks_data();
    void lengthChecks();
    void emptyWordDoesNothing();
    void duplicateCheck_data();
    void duplicateCheck();
    void blanksOnlyWordIsNoWord();
    void pastedLineBreaksBecomeBlanks_data();
    void pastedLineBreaksBecomeBlanks();
    void keys_data();
    void keys();

    void newWordLandsInTheBase();
    void editRewritesFlagsKeepsCollectionsAndMark();
    void copyIsANewWordInNoCollection();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void storeFailureIsShown();
    void editMeetsAnotherUsersChange_data();
    void editMeetsAnotherUsersChange();
    void editOfAWordSomeoneElseDeleted_data();
    void editOfAWordSomeoneElseDeleted();
    void conflictWindowShowsEveryTextWhole_data();
    void conflictWindowShowsEveryTextWhole();

    void positionRestoredAndSaved_data();
    void positionRestoredAndSaved();
    void englishTexts_data();
    void englishTexts();
    void languageNeedsBothSections();

    // dictionary
    void fillKeepsWhatWasTyped_data();
    void fillKeepsWhatWasTyped();
    void fillFromTheDictionary();
};

// Runs once before the first dialog is built. The switch is global and no fixture resets it, so
// the whole program of tests runs with it on.
void TstWord::initTestCase() {
    OwnDrawLook = true;
}

// ------------------------------------------------------------ record building

void TstWord::recordFromDialog_data() {
    QTest::addColumn<TWordDialogState>("state");
    QTest::addColumn<TeWord>("expected");

    // One state and one record are reused from row to row; each row takes copies, so later changes
    // do not reach the rows already added.
    TWordDialogState s;
    s.word = " \tcat \n";
    s.transkript = " kæt ";
    s.verb2 = "  ";
    // Control characters at the ends go the same way as blanks, tabs and line ends.
    s.translated = "\x01кошка\x1f";
    s.transkript3 = "\r\nx";
    s.note = "  a note  ";
    s.top = TTopChoice::None;
    s.level = TLevelChoice::None;
    TeWord w;
    // A record built from the dialog alone belongs to no stored row yet, which the number -1
    // expresses.
    w.N = -1;
    w.word = "cat";
    w.transkript = "kæt";
    w.translated = QString::fromUtf8("кошка");
    w.transkript3 = "x";
    // The note is the exception: its outer blanks are part of the text and stay.
    w.note = "  a note  ";
    QTest::newRow("texts trimmed, note as typed") << s << w;

    s = TWordDialogState{};
    s.word = "   ";
    w = TeWord{};
    w.N = -1; // no level until one is chosen
    QTest::newRow("blanks only give an empty word") << s << w;

    s = TWordDialogState{};
    s.word = "go";
    s.irregular = s.verb = s.pverb = s.other = true;
    s.top = TTopChoice::T500;
    s.level = TLevelChoice::B1;
    w = TeWord{};
    w.N = -1;
    w.word = "go";
    w.irregular = w.verb = w.pverb = w.other = true;
    // A word in the 500 most frequent is also in each larger list, so the choice T500 sets five
    // flags, from 500 to 5000. In the same way B1 below sets four, from B1 to C2.
    w.top500 = w.top1000 = w.top2000 = w.top3000 = w.top5000 = true;
    w.B1 = w.B2 = w.C1 = w.C2 = true;
    QTest::newRow("500 and B1 with every larger list and higher level") << s << w;

    // Goes on from the row before: choosing the smallest list and the lowest level just adds the
    // two smaller lists and A1 and A2 to what is already expected.
    s.top = TTopChoice::T100;
    s.level = TLevelChoice::A1;
    w.top100 = w.top200 = true;
    w.A1 = w.A2 = true;
    QTest::newRow("100 and A1 set everything") << s << w;

    // The other end of both scales: one list flag and one level flag are left, while the parts of
    // speech from the earlier rows stay set.
    s.top = TTopChoice::T5000;
    s.level = TLevelChoice::C2;
    w.top100 = w.top200 = w.top500 = w.top1000 = w.top2000 = w.top3000 = false;
    w.A1 = w.A2 = w.B1 = w.B2 = w.C1 = false;
    QTest::newRow("5000 and C2 alone") << s << w;
}

void TstWord::recordFromDialog() {
    QFETCH(TWordDialogState, state);
    QFETCH(TeWord, expected);
    const TeWord got = WordFromDialog(state);
    // Compared by name first, so a wrong flag is reported by its name and not just as two unequal
    // records.
    QCOMPARE(SetFlagNames(got), SetFlagNames(expected));
    QCOMPARE(got, expected);

    // A learned word in collection 1 stays there when changed; the learned mark is
    // never taken from the dialog.
    TeWord current = expected;
    // Number 42, a collection and the learned mark exist only in the stored record, not in the
    // dialog's state.
    current.N = 42;
    current.theme1 = true;
    current.hidden = true;
    // The expected result has the number and the collection of the stored word but no learned
    // mark; that mark stays out of the record even though current has it.
    TeWord edited = expected;
    edited.N = 42;
    edited.theme1 = true;
    QCOMPARE(EditedWord(state, current), edited);
}

void TstWord::dialogFromRecord_data() {
    QTest::addColumn<TeWord>("stored");
    // The choices travel as plain int, so the two enum types need no registration as test column
    // types.
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("level");

    TeWord w;
    QTest::newRow("no flags: none and none")
        << w << int(TTopChoice::None) << int(TLevelChoice::None);
    w.top100 = true;
    // C2 and B2 are set without C1 between them; the lower one, B2, decides the button.
    w.C2 = w.B2 = true;
    QTest::newRow("100 alone: the smallest list wins, lowest level")
        << w << int(TTopChoice::T100) << int(TLevelChoice::B2);
    // Again a gap: 1000 and 5000 without 2000 and 3000 give the button 1000, and A2 with C1 gives
    // A2. Records like these do not come from the dialog, which sets every step upwards.
    w = TeWord{};
    w.top1000 = w.top5000 = true;
    w.A2 = w.C1 = true;
    QTest::newRow("1000 and 5000") << w << int(TTopChoice::T1000) << int(TLevelChoice::A2);
}

void TstWord::dialogFromRecord() {
    QFETCH(TeWord, stored);
    QFETCH(int, top);
    QFETCH(int, level);
    stored.word = "w";
    // The blanks around the note must survive loading as well as saving.
    stored.note = " n ";
    const TWordDialogState s = DialogStateOf(stored);
    QCOMPARE(int(s.top), top);
    QCOMPARE(int(s.level), level);
    QCOMPARE(s.note, QString(" n "));

    // SetTops and SetLevels of the dialog choose the same buttons.
    Fixture f;
    TfWord d(nullptr, f.dm);
    // The dialog takes its list flags upwards from 100 to 5000. They are all bool, so the compiler
    // would accept them in another order.
    d.SetTops(stored.top100, stored.top200, stored.top500, stored.top1000, stored.top2000,
              stored.top3000, stored.top5000);
    d.SetLevels(stored.A1, stored.A2, stored.B1, stored.B2, stored.C1, stored.C2);
    QCOMPARE(int(d.State().top), top);
    QCOMPARE(int(d.State().level), level);
}

void TstWord::collectionsKeptOnEditOnly() {
    TeWord current;
    current.N = 7;
    current.word = "run";
    current.theme2 = true;
    current.hidden = true;
    // The state has no place for a collection or the learned mark, so what EditedWord and
    // WordFromDialog do with them shows in the two results below.
    const TWordDialogState s = DialogStateOf(current);
    // With the stored word at hand, its number and its collection are carried over; hidden is left
    // false even though current has it set.
    const TeWord edited = EditedWord(s, current);
    QCOMPARE(edited.N, 7);
    QVERIFY(edited.theme2 && !edited.theme1 && !edited.theme3 && !edited.hidden);
    // Without the stored word the result is number -1 with no collection, which is what a copy
    // needs to become a row of its own.
    const TeWord copy = WordFromDialog(s);
    QCOMPARE(copy.N, -1);
    QVERIFY(!copy.theme1 && !copy.theme2 && !copy.theme3 && !copy.hidden);
}

// ------------------------------------------------------------ the dialog

void TstWord::freshDialog() {
    Fixture f;
    TfWord d(nullptr, f.dm);
    QCOMPARE(d.size(), QSize(526, 600));
    // Equal minimum and maximum mean that the user cannot resize the window.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QCOMPARE(d.font().family(), QString("Tahoma"));
    QCOMPARE(d.font().pixelSize(), 11);
    QCOMPARE(d.palette().color(QPalette::Window), OwnColor());
    QCOMPARE(d.chbIrregular->text(), QString::fromUtf8("  Неправильный глагол  "));
    QCOMPARE(d.ledTranskription3->EditLabel->text(), QString::fromUtf8("Транскрипция 3"));
    QCOMPARE(d.chbPVerb->text(), QString::fromUtf8("Фразовый глагол"));
    // The verb forms are closed while the irregular box is not ticked, but the box itself must
    // stay usable, or nothing could open them.
    QVERIFY(!d.GroupBox2->isEnabled());
    QVERIFY(d.chbIrregular->isEnabled());
    QVERIFY(d.rbNone->isChecked());
    QVERIFY(d.rblNone->isChecked()); // a new word has no level until one is chosen

    // The first argument says whether a new row will result, the second whether it starts from an
    // existing word: true and false is adding, true and true is copying, and a false first
    // argument gives the caption for editing.
    d.SetCaption(true, false);
    QCOMPARE(d.windowTitle(), QString::fromUtf8("Добавляем слово"));
    d.SetCaption(false, true);
    QCOMPARE(d.windowTitle(), QString::fromUtf8("Изменяем слово"));
    // SetCaption sets more than the title: newWord follows its first argument.
    QVERIFY(!d.newWord);
    d.SetCaption(true, true);
    QCOMPARE(d.windowTitle(), QString::fromUtf8("Копируем слово"));
    QVERIFY(d.newWord);

    // Clearing for a new word leaves the level as it was.
    d.rblB2->setChecked(true);
    d.rb200->setChecked(true);
    d.ledWord->setText("x");
    d.chbNoun->setChecked(true);
    d.ClearForNewWord();
    TWordDialogState expected;
    // The state expected is a default one apart from the level, so the list choice, the word and
    // the part of speech set above must all have been cleared.
    expected.level = TLevelChoice::B2;
    QCOMPARE(d.State(), expected);
}

void TstWord::irregularEnablesVerbForms() {
    Fixture f;
    TfWord d(nullptr, f.dm);
    // The form is filled while its group is still closed, to see later that neither opening nor
    // closing the group touches the text.
    d.ledVerb2->setText("went");
    d.chbIrregular->setChecked(true);
    QVERIFY(d.GroupBox2->isEnabled());
    QVERIFY(d.ledVerb2->isEnabled());
    // A click, where the box was ticked from code before: both ways have to switch the group.
    d.chbIrregular->click();
    QVERIFY(!d.GroupBox2->isEnabled());
    QVERIFY(!d.ledVerb3->isEnabled());
    QCOMPARE(d.ledVerb2->text(), QString("went"));
    QCOMPARE(WordFromDialog(d.State()).verb2, QString("went")); // stored either way
}

void TstWord::typingStopsAtTheLimit_data() {
    QTest::addColumn<bool>("oldBase"); // columns as narrow as an early base's
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    // Adds one row per field and puts the kind of base in front of its name, since the same field
    // appears with two different limits.
    const auto rows = [](bool old, const QList<std::pair<const char*, int>>& limits) {
        for (const auto& [field, limit] : limits)
            QTest::newRow(qPrintable(QString(old ? "old base, " : "new base, ") + field))
                << old << QString(field) << limit;
    };
    rows(false, {{"ledWord", 1000},
                 {"ledTranskription", 1000},
                 {"ledVerb2", 1000},
                 {"ledTranskription3", 1000},
                 {"ledTranslated", 4000},
                 {"ledNote", 4000}});
    // The early base had 100 characters for the four main texts and 32 for the verb forms and
    // their transcriptions.
    rows(true, {{"ledWord", 100},
                {"ledTranskription", 100},
                {"ledVerb2", 32},
                {"ledVerb3", 32},
                {"ledTranskription2", 32},
                {"ledTranskription3", 32},
                {"ledTranslated", 100},
                {"ledNote", 100}});
}

// The limits are what the base's columns hold, so that a word the program stored
// itself can be saved again.
void TstWord::typingStopsAtTheLimit() {
    QFETCH(bool, oldBase);
    QFETCH(QString, field);
    QFETCH(int, limit);
    Fixture f;
    // Built only for the rows about an early base. The base is declared before its store so that
    // it is destroyed after it.
    std::optional<TestBase> old;
    std::optional<TDM> oldDm;
    if (oldBase) {
        // The false leaves the new base without tables, because the loop creates them with
        // narrower columns.
        old.emplace(false);
        QVERIFY2(old->ok(), qPrintable(old->error()));
        // Each statement is taken by value, since the replacements change it.
        for (QString statement : WordBaseSchema()) {
            // The order of the three replacements matters. First 4000 becomes 100, then the four
            // named columns go from 1000 to 100, and last whatever is still 1000 becomes 32. With
            // the last step before the second, the word column would end up at 32. The pattern
            // wants a blank right after the name, so transkript2 is not taken for transkript.
            statement.replace("VARCHAR(4000)", "VARCHAR(100)");
            statement.replace(
                QRegularExpression("(word|transkript|translated|note) VARCHAR\\(1000\\)"),
                "\\1 VARCHAR(100)");
            statement.replace("VARCHAR(1000)", "VARCHAR(32)");
            old->exec(statement);
        }
        oldDm.emplace(old->path());
    }
    TDM& dm = oldBase ? *oldDm : f.dm;
    // Connected before the dialog is made, as the limits checked below are those of the base's own
    // columns.
    QVERIFY(dm.ConnectToDataBase().Ok);
    TfWord d(nullptr, dm);
    // The verb forms take keys only while their group is enabled.
    d.chbIrregular->setChecked(true);
    TLabeledEdit* e = edit(d, field);
    QVERIFY(e);
    QCOMPARE(e->MaxLength(), limit);
    // Counted in characters, as the base counts them: a character of two UTF-16
    // units counts once.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // One clef and limit - 3 letters are limit - 2 characters. Of the five typed letters b and c
    // still fit and the rest is refused. At 100 that is 1 + 97 + 2 = 100 characters but 101 UTF-16
    // units, so a count in units would stop one letter earlier.
    e->setText(clef + QString(limit - 3, 'a'));
    QTest::keyClicks(e, "bcdef");
    QCOMPARE(e->text(), clef + QString(limit - 3, 'a') + "bc");

    // A longer text from the base is shown whole and can still be shortened.
    e->setText(QString(limit + 3, 'b'));
    QCOMPARE(e->text().size(), limit + 3);
    // After one Backspace the text is still two characters too long. The limit must refuse just
    // what makes a text longer, or such a text could never be corrected.
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text().size(), limit + 2);
}

void TstWord::pasteBeyondTheLimitSaysWhy_data() {
    QTest::addColumn<int>("there");  // characters in the field before
    QTest::addColumn<int>("pasted"); // characters on the clipboard; 0: one is typed
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("refused");
    const QKeySequence ctrlV(Qt::CTRL | Qt::Key_V), shiftInsert(Qt::SHIFT | Qt::Key_Insert);
    // The sums decide: 2 + 998 = 1000 just fits, and 2 + 999 = 1001 in the next row is one too
    // many.
    QTest::newRow("paste that fits") << 2 << 998 << ctrlV << false;
    QTest::newRow("paste one too long") << 2 << 999 << ctrlV << true;
    QTest::newRow("paste into a full field") << 1000 << 1 << ctrlV << true;
    QTest::newRow("paste by Shift+Insert") << 0 << 5000 << shiftInsert << true;
    // No keys: the context menu's paste.
    QTest::newRow("paste from the context menu") << 0 << 5000 << QKeySequence() << true;
    // The largest paste an empty field takes, as the counterpart to the refused one from the same
    // menu.
    QTest::newRow("context menu paste that fits") << 0 << 1000 << QKeySequence() << false;
    // A typed character past the limit is not taken, without a word, as anywhere.
    QTest::newRow("typing into a full field") << 1000 << 0 << QKeySequence(Qt::Key_A) << false;
}

// A paste the field's limit refuses whole shows the length message the OK button
// gives, and leaves the text as it was.
void TstWord::pasteBeyondTheLimitSaysWhy() {
    QFETCH(int, there);
    QFETCH(int, pasted);
    QFETCH(QKeySequence, keys);
    QFETCH(bool, refused);
    Fixture f;
    QVERIFY(f.connect());
    TfWord d(nullptr, f.dm);
    showActive(d);
    // The rows are worked out for a limit of 1000, so this is checked before their numbers are
    // used.
    QCOMPARE(d.ledWord->MaxLength(), 1000);
    const QString before(there, 'w');
    d.ledWord->setText(before);
    d.ledWord->setFocus();
    QApplication::clipboard()->setText(QString(pasted, 'p'));
    const QStringList shown = messagesDuring([&] {
        if (keys.isEmpty()) {
            // An empty key sequence stands for the context menu, which is opened by sending the
            // field the event a right click would cause.
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
            QApplication::sendEvent(d.ledWord, &menuEvent);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            const QList<QAction*> actions = menu->actions();
            // Found by the beginning of its text, because Qt may put the shortcut behind the name;
            // the name goes through Qt's own translation, so this works in another language too.
            const auto paste = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
                return a->text().startsWith(QLineEdit::tr("&Paste"));
            });
            QVERIFY(paste != actions.end());
            (*paste)->trigger();
            // Triggering the action from code does not close the menu, and an open popup would
            // stay in the way of the message window.
            menu->close();
        } else {
            QTest::keySequence(d.ledWord, keys);
        }
        // Still inside the wrapped call, so a message that comes through the event loop appears
        // while the timer is there to close it.
        QCoreApplication::processEvents();
    });
    QCOMPARE(shown, refused ? QStringList{SharedTexts.LengthMessage} : QStringList{});
    // For the typed letter nothing is said, but the text must be the old one just as after a
    // refused paste.
    if (refused || pasted == 0)
        QCOMPARE(d.ledWord->text(), before);
    else
        QCOMPARE(d.ledWord->text(), before + QString(pasted, 'p'));
    QVERIFY(d.isVisible());
}

void TstWord::lengthChecks_data() {
    QTest::addColumn<QStringList>("tooLong");
    QTest::addColumn<QString>("focus"); // empty: accepted

    // This is the order in which the fields are expected to be checked, so with several texts too
    // long the earliest one here gets the focus.
    const QStringList order = {
        "ledWord",           "ledTranskription",  "ledVerb2",      "ledVerb3",
        "ledTranskription2", "ledTranskription3", "ledTranslated", "ledNote"};
    QTest::newRow("everything at its limit") << QStringList{} << "";
    for (const QString& name : order)
        QTest::newRow(qPrintable(name)) << QStringList{name} << name;
    // The list names the note first, yet the focus goes to form 3: the order of the checks
    // decides, not that of the test data.
    QTest::newRow("note and form 3: form 3 first")
        << QStringList{"ledNote", "ledVerb3"} << "ledVerb3";
    QTest::newRow("translation and transcription 3")
        << QStringList{"ledTranslated", "ledTranskription3"} << "ledTranskription3";
    QTest::newRow("all of them: the word") << order << "ledWord";
}

void TstWord::lengthChecks() {
    QFETCH(QStringList, tooLong);
    QFETCH(QString, focus);
    Fixture f;
    QVERIFY(f.connect());
    // An invented text, so that the comparison can only succeed with the shared length message.
    SharedTexts.LengthMessage = "too long!";
    TfWord d(nullptr, f.dm);
    showActive(d);
    d.chbIrregular->setChecked(true);
    // Fills every edit exactly to its own limit and adds one more character where the row asks for
    // it; for the word that is 1000 or 1001.
    for (TLabeledEdit* e : d.findChildren<TLabeledEdit*>())
        e->setText(QString(e->MaxLength() + (tooLong.contains(e->objectName()) ? 1 : 0), 'w'));
    // The counted length is that of the text as typed, blanks included.
    d.ledNote->setText(" " + d.ledNote->text().mid(1));
    // Starts away from the field expected at the end, so in most rows the focus has to move.
    d.ledTranslated->setFocus();

    const QStringList shown = messagesDuring([&] { d.btOk->click(); });
    if (focus.isEmpty()) {
        QCOMPARE(shown, QStringList{});
        QCOMPARE(d.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(shown, QStringList{"too long!"});
    // An open dialog has the result Rejected as well, so the visibility check after it is what
    // shows that the window was not closed.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.isVisible());
    QVERIFY(d.focusWidget());
    QCOMPARE(d.focusWidget()->objectName(), focus);
}

void TstWord::emptyWordDoesNothing() {
    Fixture f;
    QVERIFY(f.connect());
    f.add(word("")); // an empty word in the base would make any check complain
    SharedTexts.LengthMessage = "too long!";
    TfWord d(nullptr, f.dm);
    showActive(d);
    d.ledNote->setText(QString(d.ledNote->MaxLength() + 1, 'x')); // no length check runs
    d.ledTranslated->setFocus();
    QCOMPARE(messagesDuring([&] { d.btOk->click(); }), QStringList{});
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    // The focus is still where it was put, so the button gave up before the checks that move it.
    QCOMPARE(d.focusWidget(), d.ledTranslated);
}

void TstWord::duplicateCheck_data() {
    QTest::addColumn<QString>("mode"); // new, edit or copy
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("origWord");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("yes");          // the answer to a question
    QTest::addColumn<QStringList>("shown"); // messages, questions as "? " + text
    QTest::addColumn<bool>("accepted");

    // The text with the word still to be filled in; each row names the word as the message should
    // show it, which is after trimming.
    const QString dup = QString::fromUtf8("Слово \"%1\" уже есть в базе.");
    const QString caseQuestion = "? " + TSharedTexts{}.CaseVariantQuestion;
    // The stored words are chosen for the edge cases: apple is there twice, one word is Cyrillic,
    // and house was stored with a blank at its end.
    const QStringList base = {"apple", "apple", "pear", QString::fromUtf8("дом"), "house "};
    // Puts the values of a row into the order of the columns, with the literals turned into
    // QString.
    const auto row = [](const char* name, const char* mode, const QStringList& stored,
                        const QString& orig, const QString& typed, bool yes,
                        const QStringList& shown, bool accepted) {
        QTest::newRow(name) << QString(mode) << stored << orig << typed << yes << shown << accepted;
    };
    row("new, unknown word", "new", base, "", "plum", true, {}, true);
    row("new, stored word", "new", base, "", "pear", true, {dup.arg("pear")}, false);
    row("new, stored word in blanks", "new", base, "", " \tpear  ", true, {dup.arg("pear")}, false);
    // The engine's equality ignores trailing blanks: "house" is "house ".
    row("new, stored with a trailing blank", "new", base, "", "house", true, {dup.arg("house")},
        false);
    // Another spelling in capitals is not refused but asked about, and the answer decides; this
    // row says yes and the next one no.
    row("new, other case: asked, added", "new", base, "", "Pear", true,
        {caseQuestion.arg("pear", "Pear")}, true);
    row("new, other case: asked, not added", "new", base, "", "Pear", false,
        {caseQuestion.arg("pear", "Pear")}, false);
    // Three things at once: the typed blank is trimmed, the case differs, and the stored text ends
    // in a blank. The question shows both words without it.
    row("new, other case with a trailing blank", "new", base, "", "House ", false,
        {caseQuestion.arg("house", "House")}, false);
    row("new, cyrillic in other case", "new", base, "", QString::fromUtf8("Дом"), true,
        {caseQuestion.arg(QString::fromUtf8("дом"), QString::fromUtf8("Дом"))}, true);
    // A copy counts as a new word, so leaving the word as it is must be refused.
    row("copy, word unchanged", "copy", base, "", "apple", true, {dup.arg("apple")}, false);
    row("copy, word changed", "copy", base, "", "apples", true, {}, true);
    // "apple" is stored twice: any check of it would refuse it.
    row("edit, word unchanged", "edit", base, "apple", "apple", true, {}, true);
    // The comparison with the original word comes after trimming, so added blanks do not make it a
    // changed word.
    row("edit, word unchanged after trimming", "edit", base, "apple", " apple ", true, {}, true);
    row("edit, changed to a stored word", "edit", base, "apple", "pear", true, {dup.arg("pear")},
        false);
    row("edit, changed to a new word", "edit", base, "apple", "plum", true, {}, true);
    // The answer is set to no but never needed: when an edited word differs from its own original
    // just in case, there is no question.
    row("edit, only its own case changed", "edit", base, "pear", "Pear", false, {}, true);
}

void TstWord::duplicateCheck() {
    QFETCH(QString, mode);
    QFETCH(QStringList, stored);
    QFETCH(QString, origWord);
    QFETCH(QString, typed);
    QFETCH(bool, yes);
    QFETCH(QStringList, shown);
    QFETCH(bool, accepted);
    Fixture f;
    QVERIFY(f.connect());
    for (const QString& w : stored)
        QVERIFY(f.add(word(w)) > 0);
    TfWord d(nullptr, f.dm);
    // Gives true and false for new, true and true for copy, and false and false for edit.
    d.SetCaption(mode != "edit", mode == "copy");
    // In the rows for new and copy this is empty; in those for edit it is the word the editor was
    // opened with, against which the typed one is compared.
    d.origWord = origWord;
    d.ledWord->setText(typed);
    QCOMPARE(messagesDuring([&] { d.btOk->click(); }, yes), shown);
    // The window is not shown here, so the result alone tells whether OK went through.
    QCOMPARE(d.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
}

void TstWord::blanksOnlyWordIsNoWord() {
    Fixture f;
    QVERIFY(f.connect());
    // Non-empty texts that are empty once trimmed, so a check on the raw text would let them pass.
    for (const QString& typed : {QString("   "), QString(" \t ")}) {
        TfWord d(nullptr, f.dm);
        d.SetCaption(true, false);
        d.ledWord->setText(typed);
        const QStringList shown = messagesDuring([&] { d.btOk->click(); });
        QVERIFY(shown.isEmpty());
        QCOMPARE(d.result(), int(QDialog::Rejected)); // still open, nothing to store
    }
}

void TstWord::pastedLineBreaksBecomeBlanks_data() {
    QTest::addColumn<QString>("field"); // the edit and the column
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored");
    // The columns are the field, the pasted text and the text the base must hold afterwards.
    const auto row = [](const char* name, const char* field, const QString& pasted,
                        const QString& stored) {
        QTest::newRow(name) << QString(field) << pasted << stored;
    };
    row("word, line end", "word", "apple\r\n", "apple");
    row("word, two lines", "word", "ice\ncream", "ice cream");
    // Two line ends in a row become a single blank, not one for each.
    row("word, empty line between", "word", "ice\r\n\r\ncream", "ice cream");
    row("word, tab first", "word", "\tapple", "apple");
    row("translation, tab", "translated", QString::fromUtf8("яблоко;\tяблоня"),
        QString::fromUtf8("яблоко; яблоня"));
    row("translation, line separator", "translated", QString("a") + QChar(0x2028) + "b", "a b");
    // A control character that is no kind of blank disappears without leaving a gap, so the parts
    // around it join up.
    row("transcription, control character", "transkript", QString::fromUtf8("ˈæ\x01pl"),
        QString::fromUtf8("ˈæpl"));
    row("form 2, vertical tab", "verb2", "went\x0b", "went");
    // In the note the line ends turn into blanks as well, but the outer ones stay: the blank in
    // front and the one from the last line end are both stored.
    row("note, lines kept apart by blanks", "note", " one\ntwo\n", " one two ");
    row("note, delete character", "note", "\x7f x", " x");
}

void TstWord::pastedLineBreaksBecomeBlanks() {
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    Fixture f;
    QVERIFY(f.connect());
    // The rows name the database column; this map gives the edit that belongs to it.
    const QMap<QString, QString> edits = {{"word", "ledWord"},
                                          {"translated", "ledTranslated"},
                                          {"transkript", "ledTranskription"},
                                          {"verb2", "ledVerb2"},
                                          {"note", "ledNote"}};
    QString held;
    // Set up before RunNewWord, which does not return until the dialog is closed.
    whenModal([&](QWidget* w) {
        auto* d = static_cast<TfWord*>(w);
        d->chbIrregular->setChecked(true);
        // An empty word would keep OK from closing the dialog, so rows about another field need
        // some word.
        if (field != "word")
            d->ledWord->setText("w");
        TLabeledEdit* e = edit(*d, edits[field]);
        // Uses the real clipboard and paste(), the way the text comes in for a user; setText would
        // take another path.
        QApplication::clipboard()->setText(pasted);
        e->setFocus();
        e->selectAll();
        e->paste();
        // Read before OK so that it can be compared with the pasted text: the cleaning belongs to
        // building the record and not to the edit.
        held = e->text();
        d->btOk->click();
    });
    const TResult r = RunNewWord(nullptr, f.dm);
    QVERIFY(r.Ok && !r.wasCancel);
    QCOMPARE(held, pasted); // the edit takes the pasted text as it is
    QCOMPARE(f.column(r.N, field).toString(), stored);
}

void TstWord::keys_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("irregular");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The column holds either the name of the widget that has the focus afterwards or one of two
    // words for a closed dialog; no widget may therefore be called accepted or rejected.
    QTest::addColumn<QString>("focus"); // afterwards; "accepted" or "rejected" when closed

    const int enter = Qt::Key_Return, none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("word") << "ledWord" << false << enter << none << "ledTranskription";
    QTest::newRow("keypad enter") << "ledWord" << false << int(Qt::Key_Enter)
                                  << int(Qt::KeypadModifier) << "ledTranskription";
    QTest::newRow("transcription")
        << "ledTranskription" << false << enter << none << "chbIrregular";
    // With the verb forms closed, Enter jumps over them to the translation; the next row has them
    // open and stops at form 2.
    QTest::newRow("irregular off skips the forms")
        << "chbIrregular" << false << enter << none << "ledTranslated";
    QTest::newRow("irregular on") << "chbIrregular" << true << enter << none << "ledVerb2";
    QTest::newRow("form 2") << "ledVerb2" << true << enter << none << "ledVerb3";
    QTest::newRow("transcription 3")
        << "ledTranskription3" << true << enter << none << "ledTranslated";
    QTest::newRow("check box") << "chbNoun" << false << enter << none << "chbVerb";
    // The end of the chain: Enter leads to the OK button and does not press it.
    QTest::newRow("note") << "ledNote" << false << enter << none << "btOk";
    QTest::newRow("ctrl+enter in an edit")
        << "ledTranslated" << false << enter << ctrl << "accepted";
    QTest::newRow("ctrl+enter on a check box")
        << "chbOther" << false << enter << ctrl << "accepted";
    QTest::newRow("ctrl+keypad enter")
        << "ledNote" << false << int(Qt::Key_Enter) << int(ctrl | Qt::KeypadModifier) << "accepted";
    QTest::newRow("esc in an edit")
        << "ledNote" << false << int(Qt::Key_Escape) << none << "rejected";
    QTest::newRow("esc on a radio button")
        << "rb500" << false << int(Qt::Key_Escape) << none << "rejected";
}

void TstWord::keys() {
    QFETCH(QString, from);
    QFETCH(bool, irregular);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    Fixture f;
    QVERIFY(f.connect());
    TfWord d(nullptr, f.dm);
    // The dialog's own result cannot tell an open window from a rejected one, since both are 0; -1
    // here means that finished was not sent.
    int closed = -1;
    QObject::connect(&d, &QDialog::finished, [&](int r) { closed = r; });
    showActive(d);
    // A word that is not empty and not in the base, so that Ctrl+Enter gets through the checks of
    // OK.
    d.ledWord->setText("new word");
    d.chbIrregular->setChecked(irregular);
    auto* w = d.findChild<QWidget*>(from);
    QVERIFY(w);
    w->setFocus();
    // Makes sure of the starting point: a disabled widget, such as a verb form without the
    // irregular box, would not take the focus, and the key would prove nothing.
    QCOMPARE(QApplication::focusWidget(), w);
    QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (focus == "accepted" || focus == "rejected") {
        // The dialog is closed, so there is no focus left to compare.
        QCOMPARE(closed, focus == "accepted" ? int(QDialog::Accepted) : int(QDialog::Rejected));
        return;
    }
    QCOMPARE(closed, -1);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    if (auto* box = qobject_cast<QCheckBox*>(w))
        QCOMPARE(box->isChecked(), irregular && box == d.chbIrregular); // Enter never ticks
}

// ------------------------------------------------------------ flows

void TstWord::newWordLandsInTheBase() {
    Fixture f;
    QVERIFY(f.connect());
    // A word is stored beforehand so that its number is known and the new one can be expected to
    // follow it.
    const int before = f.add(word("first"));
    QString caption;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfWord*>(w);
        QVERIFY(d);
        caption = d->windowTitle();
        d->ledWord->setText("  run ");
        d->ledTranslated->setText(QString::fromUtf8(" бежать"));
        d->chbIrregular->setChecked(true);
        d->ledVerb2->setText("ran ");
        d->chbIrregular->setChecked(false); // the forms are stored all the same
        d->chbVerb->setChecked(true);
        d->rb500->setChecked(true);
        // Clicked as the user would: one list and one level. The five list flags and four level
        // flags checked below come out of building the record.
        d->rblB1->setChecked(true);
        d->ledNote->setText(" irregular ");
        d->btOk->click();
    });
    const TResult r = RunNewWord(nullptr, f.dm);
    QVERIFY(r.Ok);
    QVERIFY(!r.wasCancel);
    // The new row gets the next number after the last one in use.
    QCOMPARE(r.N, before + 1);
    QCOMPARE(caption, QString::fromUtf8("Добавляем слово"));
    QCOMPARE(f.column(r.N, "word").toString(), QString("run"));
    QCOMPARE(f.column(r.N, "translated").toString(), QString::fromUtf8("бежать"));
    QCOMPARE(f.column(r.N, "verb2").toString(), QString("ran"));
    QCOMPARE(f.column(r.N, "note").toString(), QString(" irregular "));
    // The irregular flag is missing because the box was unticked again, although verb2 was stored.
    // An unset flag must be NULL, since flags() would list a stored 0 as well.
    QCOMPARE(f.flags(r.N), (QStringList{"verb", "top500", "top1000", "top2000", "top3000",
                                        "top5000", "B1", "B2", "C1", "C2"}));
    // Empty texts are stored as empty strings, not as NULL.
    QCOMPARE(f.base
                 .scalar(QString("select count(*) from words where N=%1 and transkript='' "
                                 "and verb3='' and transkript2='' and transkript3=''")
                             .arg(r.N))
                 .toInt(),
             1);

    // Left as it opens: no list, no level.
    whenModal([&](QWidget* w) {
        auto* d = static_cast<TfWord*>(w);
        d->ledWord->setText("walk");
        d->btOk->click();
    });
    const TResult r2 = RunNewWord(nullptr, f.dm);
    QVERIFY(r2.Ok);
    QCOMPARE(f.flags(r2.N), QStringList{});
    QCOMPARE(f.column(r2.N, "note").toString(), QString(""));
    // Needed besides the line above, because a NULL turned into a QString also compares equal to
    // an empty text.
    QVERIFY(!f.column(r2.N, "note").isNull());
}

void TstWord::editRewritesFlagsKeepsCollectionsAndMark() {
    Fixture f;
    QVERIFY(f.connect());
    TeWord stored = word("apple");
    stored.translated = QString::fromUtf8("яблоко");
    stored.transkript = "ˈæpl";
    stored.noun = true;
    stored.top100 = true; // stored without its larger lists
    stored.B1 = true;
    stored.theme2 = true;
    const int n = f.add(stored);
    f.add(word("apple")); // a second "apple": a duplicate check would refuse
    // The mark is set with plain SQL after the word was added, as something the dialog knows
    // nothing about.
    f.base.exec(QString("update words set hidden=1 where N=%1").arg(n));
    const TWordLookup current = f.dm.CheckWord("apple");
    QVERIFY(current.Found);
    // Two rows hold the word apple. The rest of the test is about row n, so this makes sure that
    // the lookup gave that one.
    QCOMPARE(current.Word.N, n);

    TWordDialogState shown;
    QString caption;
    whenModal([&](QWidget* w) {
        auto* d = static_cast<TfWord*>(w);
        caption = d->windowTitle();
        // Taken before the test changes anything, so it shows how the stored record was loaded.
        shown = d->State();
        QCOMPARE(d->origWord, QString("apple"));
        d->ledTranslated->setText(QString::fromUtf8("яблоко, яблоня "));
        d->btOk->click();
    });
    TeWord written;
    const TResult r = RunEditWord(nullptr, f.dm, current.Word, &written);
    QVERIFY(r.Ok);
    QVERIFY(!r.wasCancel);
    QCOMPARE(r.N, n);
    QCOMPARE(caption, QString::fromUtf8("Изменяем слово"));
    QCOMPARE(shown.top, TTopChoice::T100);
    QCOMPARE(shown.level, TLevelChoice::B1);
    QCOMPARE(shown.transkript, QString("ˈæpl"));
    QVERIFY(shown.noun);

    QCOMPARE(f.column(n, "translated").toString(), QString::fromUtf8("яблоко, яблоня"));
    QCOMPARE(f.column(n, "word").toString(), QString("apple"));
    // Saving fills in the gaps: the stored 100 alone becomes all seven lists, and B1 alone becomes
    // B1 to C2. Collection and learned mark are as before, the latter although the edited record
    // does not carry it.
    QCOMPARE(f.flags(n), QStringList({"noun"}) + kRankFlags +
                             QStringList({"B1", "B2", "C1", "C2", "theme2", "hidden"}));
    // The last argument of RunEditWord receives the record as written, with number, trimmed text
    // and collection, so a caller can update its list without reading again.
    QCOMPARE(written.N, n);
    QCOMPARE(written.translated, QString::fromUtf8("яблоко, яблоня"));
    QVERIFY(written.theme2);
    // Still the two rows from the start: the edit changed one in place and added none.
    QCOMPARE(f.count(), 2);
}

void TstWord::copyIsANewWordInNoCollection() {
    Fixture f;
    QVERIFY(f.connect());
    TeWord stored = word("run");
    stored.translated = QString::fromUtf8("бежать");
    stored.irregular = stored.verb = true;
    stored.verb2 = "ran";
    stored.verb3 = "run";
    stored.top1000 = stored.top2000 = stored.top3000 = stored.top5000 = true;
    stored.theme2 = true;
    stored.note = " n ";
    const int n = f.add(stored);
    const TeWord current = f.dm.CheckWord("run").Word;

    QStringList refused;
    QString caption;
    bool verbFormsOpen = false;
    whenModal([&](QWidget* w) {
        auto* d = static_cast<TfWord*>(w);
        caption = d->windowTitle();
        // The stored word is irregular, so the forms must be open as soon as the editor shows it.
        verbFormsOpen = d->GroupBox2->isEnabled();
        // OK is pressed on the unchanged word first. The refusal is closed by the inner helper
        // while the editor stays open, so the test can change the word and press again.
        refused = messagesDuring([&] { d->btOk->click(); }); // the word must change
        d->ledWord->setText("runs");
        d->btOk->click();
    });
    const TResult r = RunCopyWord(nullptr, f.dm, current);
    QVERIFY(r.Ok);
    QCOMPARE(caption, QString::fromUtf8("Копируем слово"));
    QVERIFY(verbFormsOpen);
    QCOMPARE(refused, QStringList{QString::fromUtf8("Слово \"run\" уже есть в базе.")});
    QVERIFY(r.N > n);
    QCOMPARE(f.column(r.N, "word").toString(), QString("runs"));
    QCOMPARE(f.column(r.N, "verb2").toString(), QString("ran"));
    QCOMPARE(f.column(r.N, "note").toString(), QString(" n "));
    // The copy has the flags of the original but not theme2, since a new word starts in no
    // collection.
    QCOMPARE(f.flags(r.N), (QStringList{"irregular", "verb", "top1000", "top2000", "top3000",
                                        "top5000"})); // no level, as the original
    QCOMPARE(f.flags(n), (QStringList{"irregular", "verb", "top1000", "top2000", "top3000",
                                      "top5000", "theme2"})); // the original untouched
}

void TstWord::cancelChangesNothing_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("how");
    // Three flows times three ways to leave the window give nine rows.
    for (const char* mode : {"new", "edit", "copy"})
        for (const char* how : {"button", "escape", "close"})
            QTest::newRow(qPrintable(QString("%1 %2").arg(mode, how))) << mode << how;
}

void TstWord::cancelChangesNothing() {
    QFETCH(QString, mode);
    QFETCH(QString, how);
    Fixture f;
    QVERIFY(f.connect());
    TeWord stored = word("cat");
    stored.translated = QString::fromUtf8("кот");
    const int n = f.add(stored);
    const TeWord current = f.dm.CheckWord("cat").Word;

    whenModal([&](QWidget* w) {
        auto* d = static_cast<TfWord*>(w);
        // Both texts are changed first, so an accidental save would show in the base.
        d->ledWord->setText("dog");
        d->ledTranslated->setText(QString::fromUtf8("собака"));
        if (how == "button")
            d->btCancel->click();
        else if (how == "escape")
            QTest::keyClick(d->ledTranslated, Qt::Key_Escape);
        else
            d->close();
    });
    const TResult r = mode == "new"    ? RunNewWord(nullptr, f.dm)
                      : mode == "edit" ? RunEditWord(nullptr, f.dm, current)
                                       : RunCopyWord(nullptr, f.dm, current);
    QVERIFY(r.wasCancel);
    // Leaving the editor is no error: Ok stays true, there is no message, and wasCancel alone
    // tells the caller that nothing was written.
    QVERIFY(r.Ok);
    QVERIFY(r.eMessage.isEmpty());
    // One row means that neither the new nor the copy flow added a word; the two texts below show
    // that the edit flow wrote nothing.
    QCOMPARE(f.count(), 1);
    QCOMPARE(f.column(n, "word").toString(), QString("cat"));
    QCOMPARE(f.column(n, "translated").toString(), QString::fromUtf8("кот"));
}

void TstWord::storeFailureIsShown() {
    Fixture f;
    // The trigger makes the base itself refuse the insert. The dialog's checks pass, and the
    // failure comes from the store at the last step.
    f.base.exec("create exception word_refused 'no more words'");
    f.base.exec("create trigger words_refuse for words before insert as "
                "begin exception word_refused; end");
    QVERIFY(f.connect());
    whenModal([&](QWidget* w) {
        auto* d = static_cast<TfWord*>(w);
        d->ledWord->setText("cat");
        d->btOk->click();
    });
    TResult r;
    // Two helpers share this call: the handler above fills in the editor, and the timer closes the
    // message that follows it.
    const QStringList shown = messagesDuring([&] { r = RunNewWord(nullptr, f.dm); });
    QVERIFY(!r.Ok);
    QVERIFY(!r.wasCancel);
    // The message starts with the step that failed and goes on with the text from the base.
    QVERIFY2(r.eMessage.startsWith("qNewWord.ExecQuery : "), qPrintable(r.eMessage));
    QVERIFY(r.eMessage.contains("no more words"));
    // Shown exactly once, and with the same text the caller gets back.
    QCOMPARE(shown, QStringList{r.eMessage});
    QCOMPARE(f.count(), 0);
}

// The conflict window's comparison: the values of the fields that differ, blanks for
// the break chances of long runs taken out.
QStringList differingValues(TfEditConflict* w) {
    QStringList out;
    for (QLabel* l : w->ValueLabels())
        if (l->property("differs").toBool())
            out << l->text().remove(QChar(0x200B));
    // Sorted, so the tests compare which values differ and do not depend on the order of the
    // labels in the window.
    out.sort();
    return out;
}

// Another learner on the same base changes the word while its editor is open; the
// learner keeps their version or takes the other's, and what was chosen is what the
// base holds, with the other's collection mark kept either way.
void TstWord::editMeetsAnotherUsersChange_data() {
    QTest::addColumn<bool>("keepMine");
    QTest::newRow("keep mine") << true;
    QTest::newRow("take theirs") << false;
}

void TstWord::editMeetsAnotherUsersChange() {
    QFETCH(bool, keepMine);
    Fixture f;
    QVERIFY(f.connect());
    TeWord stored = word("apple");
    stored.translated = QString::fromUtf8("яблоко");
    stored.note = "first";
    const int n = f.add(stored);
    // A second store on the same base plays the other learner; it has a connection of its own.
    TDM other(f.base.path());
    QVERIFY(other.ConnectToDataBase().Ok);
    // The list row is older than the base: the editor starts from the base.
    TeWord listRow = f.dm.ReadWordByN(n).Word;
    // If this word turned up in the editor, the flow would have trusted the list row and not read
    // the base.
    listRow.translated = "stale";

    QString shownTranslation, caption, text;
    QStringList differing;
    bool stayedOnEscape = false;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfWord*>(w);
        QVERIFY(d);
        // Read before anything is typed, to be compared with the text in the base later.
        shownTranslation = d->ledTranslated->text();
        // The other learner reads, changes and saves while this editor is open, which makes the
        // conflict; the collection is changed along with the two texts.
        TeWord theirs = other.ReadWordByN(n).Word;
        theirs.translated = QString::fromUtf8("яблоня");
        theirs.note = "second";
        theirs.theme3 = true;
        QVERIFY(other.EditWord(theirs).Ok);
        d->ledTranslated->setText(QString::fromUtf8("яблоко, моё"));
        // Set up before OK is pressed, because the click does not return until the conflict window
        // is closed. The inner w is that window and hides the outer one.
        whenModal([&](QWidget* w) {
            auto* c = qobject_cast<TfEditConflict*>(w);
            QVERIFY(c);
            caption = c->windowTitle();
            // The window puts zero-width spaces into its texts so that long runs can break; they
            // are taken out to compare the plain wording.
            text = c->Label1->text().remove(QChar(0x200B));
            differing = differingValues(c);
            QTest::keyClick(c, Qt::Key_Escape); // no choice: the window stays
            stayedOnEscape = c->isVisible();
            (keepMine ? c->btMine : c->btTheirs)->click();
        });
        d->btOk->click();
    });
    TeWord written;
    TEditEnd end = TEditEnd::Failed;
    TResult r;
    // Catches the note shown after keeping one's own version; the two dialogs are not message
    // windows and are handled above.
    const QStringList messages = messagesDuring(
        [&] { r = RunEditWord(nullptr, f.dm, listRow, &written, TWordTexts::Trimmed, &end); });

    const TEditConflictTexts& t = EditConflictTexts();
    QCOMPARE(shownTranslation, QString::fromUtf8("яблоко"));
    QCOMPARE(caption, t.ChangedCaption);
    QCOMPARE(text, t.ChangedText.arg("apple"));
    QVERIFY(stayedOnEscape);
    // Two fields differ, each with two values, in sorted order. The note counts because the other
    // learner changed it, although this one did not touch it.
    QCOMPARE(differing, (QStringList{"first", "second", QString::fromUtf8("яблоко, моё"),
                                     QString::fromUtf8("яблоня")}));
    QVERIFY(r.Ok);
    QVERIFY(!r.wasCancel);
    QCOMPARE(r.N, n);
    QCOMPARE(int(end), int(keepMine ? TEditEnd::KeptMine : TEditEnd::TookTheirs));
    // The choice covers the whole record: keeping one's own brings back the old note too, and
    // taking the other's drops the typed translation.
    const QString translation = keepMine ? "яблоко, моё" : "яблоня";
    const QString note = keepMine ? "first" : "second";
    QCOMPARE(messages, keepMine ? QStringList{t.KeptMine.arg("apple")} : QStringList{});
    QCOMPARE(f.column(n, "translated").toString(), translation);
    QCOMPARE(f.column(n, "note").toString(), note);
    // The collection set by the other learner is there after both choices.
    QCOMPARE(f.flags(n), QStringList{"theme3"});
    // The returned record must agree with the base in both cases, since the next edit starts from
    // it.
    QCOMPARE(written.translated, translation);
    QCOMPARE(written.note, note);
    QCOMPARE(f.count(), 1);
    // The edit's snapshot is closed: a later edit saves without any conflict.
    whenModal([](QWidget* w) { static_cast<TfWord*>(w)->btOk->click(); });
    QVERIFY(RunEditWord(nullptr, f.dm, written, nullptr, TWordTexts::Trimmed, &end).Ok);
    QCOMPARE(int(end), int(TEditEnd::Saved));
}

// Another learner deletes the word before its editor opens (no editor then), or while
// it is open: the learner's version becomes a new word or is dropped, as chosen.
void TstWord::editOfAWordSomeoneElseDeleted_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("saveAsNew");
    QTest::newRow("before the editor opens") << "before" << false;
    QTest::newRow("while open, saved as a new word") << "while" << true;
    QTest::newRow("while open, discarded") << "while" << false;
}

void TstWord::editOfAWordSomeoneElseDeleted() {
    QFETCH(QString, when);
    QFETCH(bool, saveAsNew);
    Fixture f;
    QVERIFY(f.connect());
    TeWord stored = word("pear");
    stored.translated = QString::fromUtf8("груша");
    const int n = f.add(stored);
    // Read while the word still exists; this is the record a list would go on showing after
    // someone else has deleted it.
    const TeWord current = f.dm.ReadWordByN(n).Word;
    TDM other(f.base.path());
    QVERIFY(other.ConnectToDataBase().Ok);
    if (when == "before")
        QVERIFY(other.DeleteWord(n).Ok);

    // Set by the handler when an editor appears. In the row where the word is already gone no
    // handler is set up, so it stays false.
    bool editorOpened = false;
    QString caption, mineButton, theirsButton;
    QStringList differing;
    if (when == "while") {
        whenModal([&](QWidget* w) {
            auto* d = qobject_cast<TfWord*>(w);
            QVERIFY(d);
            editorOpened = true;
            // Deleted after the editor has opened and before OK, so the loss is found only when
            // saving.
            QVERIFY(other.DeleteWord(n).Ok);
            d->ledTranslated->setText(QString::fromUtf8("груша, моя"));
            whenModal([&](QWidget* w) {
                auto* c = qobject_cast<TfEditConflict*>(w);
                QVERIFY(c);
                caption = c->windowTitle();
                mineButton = c->btMine->text();
                theirsButton = c->btTheirs->text();
                differing = differingValues(c);
                (saveAsNew ? c->btMine : c->btTheirs)->click();
            });
            d->btOk->click();
        });
    }
    TeWord written;
    TEditEnd end = TEditEnd::Failed;
    TResult r;
    const QStringList messages = messagesDuring(
        [&] { r = RunEditWord(nullptr, f.dm, current, &written, TWordTexts::Trimmed, &end); });

    const TEditConflictTexts& t = EditConflictTexts();
    if (when == "before") {
        QVERIFY(!editorOpened);
        QCOMPARE(messages, QStringList{t.Gone.arg("pear")});
        QCOMPARE(int(end), int(TEditEnd::Gone));
        // Unlike a cancelled edit this counts as a failure, as there was nothing to open.
        QVERIFY(!r.Ok);
        QCOMPARE(f.count(), 0);
        return;
    }
    QCOMPARE(caption, t.DeletedCaption);
    QCOMPARE(mineButton, QString::fromUtf8("Сохранить как новое слово"));
    QCOMPARE(theirsButton, QString::fromUtf8("Отменить"));
    QCOMPARE(differing, QStringList{}); // one version only
    // The conflict window asked already, so no further message follows either choice.
    QCOMPARE(messages, QStringList{});
    QVERIFY(r.Ok);
    if (saveAsNew) {
        QCOMPARE(int(end), int(TEditEnd::SavedAsNew));
        QVERIFY(!r.wasCancel);
        // The learner's version is inserted as a new row and does not take the old number back.
        QVERIFY(r.N != n);
        QCOMPARE(written.N, r.N);
        QCOMPARE(f.count(), 1);
        QCOMPARE(f.column(r.N, "word").toString(), QString("pear"));
        QCOMPARE(f.column(r.N, "translated").toString(), QString::fromUtf8("груша, моя"));
    } else {
        QCOMPARE(int(end), int(TEditEnd::Discarded));
        // Discarding is reported as a cancelled edit that went well, with Ok still true.
        QVERIFY(r.wasCancel);
        QCOMPARE(f.count(), 0);
    }
}

void TstWord::conflictWindowShowsEveryTextWhole_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("mineButton");
    QTest::addColumn<QString>("theirsButton");
    QTest::newRow("Russian, changed") << 0 << false << QString::fromUtf8("Оставить моё")
                                      << QString::fromUtf8("Взять сохранённое");
    QTest::newRow("Russian, deleted") << 0 << true << QString::fromUtf8("Сохранить как новое слово")
                                      << QString::fromUtf8("Отменить");
    QTest::newRow("English, changed") << 1 << false << "Keep mine"
                                      << "Take theirs";
    QTest::newRow("English, deleted") << 1 << true << "Save as a new word"
                                      << "Discard";
}

// Long texts and a run without blanks wrap inside the window: every label is as tall
// as its text needs at its width and lies wholly inside the window.
void TstWord::conflictWindowShowsEveryTextWhole() {
    QFETCH(int, language);
    QFETCH(bool, deleted);
    QFETCH(QString, mineButton);
    QFETCH(QString, theirsButton);
    Fixture f;
    // The file is there in the Russian rows too; what selects it is the language number in the
    // next line.
    QVERIFY(QFile::copy(ResourceFile("Lexaro_en.lng"), f.file("Lexaro_en.lng")));
    ProgramSettings.Language = language;
    TeWord stored = word("take off");
    stored.translated = QString::fromUtf8("снимать, взлетать, уходить, убирать, сбавлять, "
                                          "отнимать, вычитать, пародировать, передразнивать");
    stored.verb2 = "took off";
    stored.verb3 = "taken off";
    // A run of more than 120 characters without a blank, which ordinary word wrapping could not
    // break.
    stored.note = "https://example.org/" + QString(120, 'x');
    TeWord mine = stored;
    mine.translated = QString::fromUtf8("снимать (одежду); взлетать (о самолёте)");
    mine.note = QString::fromUtf8("заметка");
    // A null pointer for the other version means that the word was deleted; otherwise the window
    // compares the two records.
    TfEditConflict w(nullptr, mine, deleted ? nullptr : &stored);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(),
             deleted ? EditConflictTexts().DeletedCaption : EditConflictTexts().ChangedCaption);
    QCOMPARE(w.btMine->text(), mineButton);
    QCOMPARE(w.btTheirs->text(), theirsButton);
    const QRect inside = w.rect();
    for (QLabel* l : w.findChildren<QLabel*>()) {
        if (l->text().isEmpty())
            continue;
        // The label's position is translated to the window, since a label may sit inside another
        // widget and its own coordinates would then start there.
        const QRect r(l->mapTo(&w, QPoint(0, 0)), l->size());
        QVERIFY2(inside.contains(r), qPrintable(l->text()));
        // The height the text needs at the given width must not be more than the height the label
        // has, or its last lines would be cut off.
        QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(l->text()));
    }
    for (QPushButton* b : {w.btMine, w.btTheirs})
        QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width());
}

// ------------------------------------------------------------ position and language

void TstWord::positionRestoredAndSaved_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QPoint>("opened");
    // Without saved values the window opens at 150, 150.
    QTest::newRow("no settings file") << QStringList{} << QPoint(150, 150);
    QTest::newRow("saved position")
        << QStringList{"[Main]", "Language=0", "[Word]", "Left=321", "Top=77"} << QPoint(321, 77);
    // Each coordinate falls back on its own: the unreadable Left gives 150 while the readable Top
    // is used.
    QTest::newRow("not a number") << QStringList{"[Word]", "Left=x", "Top=12"} << QPoint(150, 12);
}

void TstWord::positionRestoredAndSaved() {
    QFETCH(QStringList, settings);
    QFETCH(QPoint, opened);
    Fixture f;
    if (!settings.isEmpty())
        QVERIFY(textfile::WriteLines(f.file("Lexaro.ini"), settings));
    {
        // The block ends the dialog's life before the settings are read, so by then the position
        // must have been written.
        TfWord d(nullptr, f.dm);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.pos(), opened);
        // Two numbers that no row uses for opening, so finding them in the file proves that they
        // were saved.
        d.move(203, 171);
    }
    const TIniFile ini(f.file("Lexaro.ini"));
    QCOMPARE(ini.ReadInteger("Word", "Left", 0), 203);
    QCOMPARE(ini.ReadInteger("Word", "Top", 0), 171);
    if (!settings.isEmpty() && settings[0] == "[Main]")
        QCOMPARE(ini.ReadInteger("Main", "Language", -1), 0); // other sections kept
    // A further dialog is already at the saved place without being shown: the position is restored
    // when it is built.
    TfWord again(nullptr, f.dm);
    QCOMPARE(again.pos(), QPoint(203, 171));
}

void TstWord::englishTexts_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");
    // The rows name child objects; the label of an edit has the edit's name with Label added.
    QTest::newRow("word label") << "ledWordLabel"
                                << "Word";
    QTest::newRow("transcription label") << "ledTranskriptionLabel"
                                         << "Transcription";
    QTest::newRow("translation label") << "ledTranslatedLabel"
                                       << "Translation";
    QTest::newRow("irregular") << "chbIrregular"
                               << "  Irregular verb  ";
    QTest::newRow("form 2") << "ledVerb2Label"
                            << "Form 2";
    QTest::newRow("transcription 3") << "ledTranskription3Label"
                                     << "Transcription 3";
    QTest::newRow("parts of speech") << "GroupBox4"
                                     << "Part of speech";
    QTest::newRow("top") << "GroupBox1"
                         << "Top";
    QTest::newRow("level") << "GroupBox3"
                           << "CEFR level";
    QTest::newRow("no list") << "rbNone"
                             << "None";
    QTest::newRow("no level") << "rblNone"
                              << "None";
    QTest::newRow("note") << "ledNoteLabel"
                          << "Note";
    QTest::newRow("cancel") << "btCancel"
                            << "Cancel";
    QTest::newRow("ok stays") << "btOk"
                              << "Ok";
    // The parts of speech take their texts from the section of the main window, so one change
    // there reaches both windows.
    QTest::newRow("noun from <main>") << "chbNoun"
                                      << "Noun";
    QTest::newRow("phrasal verb from <main>") << "chbPVerb"
                                              << "Phrasal verb";
    QTest::newRow("other from <main>") << "chbOther"
                                       << "Other";
}

void TstWord::englishTexts() {
    QFETCH(QString, object);
    QFETCH(QString, expected);
    Fixture f;
    QVERIFY(QFile::copy(ResourceFile("Lexaro_en.lng"), f.file("Lexaro_en.lng")));
    // Set before the dialog is built, because it reads its texts while being built.
    ProgramSettings.Language = 1;
    TfWord d(nullptr, f.dm);
    QObject* o = d.findChild<QObject*>(object);
    QVERIFY(o);
    QString text;
    // A group box keeps its text in title; labels, boxes and buttons have a text property that can
    // be read without knowing the class.
    if (auto* g = qobject_cast<QGroupBox*>(o))
        text = g->title();
    else
        text = o->property("text").toString();
    QCOMPARE(text, expected);

    d.SetCaption(false, false);
    QCOMPARE(d.windowTitle(), QString("Editing a word"));
    d.SetCaption(true, true);
    QCOMPARE(d.windowTitle(), QString("Copying a word"));
    d.SetCaption(true, false);
    QCOMPARE(d.windowTitle(), QString("Adding a word"));
    // The message about a stored word is put together from two parts around the quoted word, and
    // both must have been translated.
    QCOMPARE(d.msg1 + " \"x\" " + d.msg2, QString("Word \"x\" is already in the base."));
}

void TstWord::languageNeedsBothSections() {
    Fixture f;
    // With language 2 the texts come from the file named in OtherLanguage.
    ProgramSettings.Language = 2;
    ProgramSettings.OtherLanguage = f.file("other.lng");
    // Just four lines: three captions and the label of the word. The texts after them must keep
    // their built-in wording.
    const QStringList word = {"New", "Edit", "Copy", "W"};
    // The section ends at index 69. The noun is read from index 66, marked with a text of its own,
    // the adverb still falls inside, and the numeral lies beyond the end.
    QStringList main(70, "m");
    main[66] = "N!";

    // "<word>" without "<main>": nothing changes.
    QVERIFY(textfile::WriteLines(f.file("other.lng"), QStringList{"<word>"} + word));
    {
        // The file has a word section only, so even the four texts it does hold are not used.
        TfWord d(nullptr, f.dm);
        QCOMPARE(d.ledWord->EditLabel->text(), QString::fromUtf8("Слово"));
        QCOMPARE(d.newCaption, QString::fromUtf8("Добавляем слово"));
    }
    // Both: positions the sections reach change, the rest keep their texts.
    QVERIFY(textfile::WriteLines(f.file("other.lng"),
                                 QStringList{"<word>"} + word + QStringList{"<main>"} + main));
    TfWord d(nullptr, f.dm);
    QCOMPARE(d.ledWord->EditLabel->text(), QString("W"));
    QCOMPARE(d.newCaption, QString("New"));
    QCOMPARE(d.copyCaption, QString("Copy"));
    // The word section ended one line before this label, so the Russian text stays; the same goes
    // for the message part below.
    QCOMPARE(d.ledTranskription->EditLabel->text(), QString::fromUtf8("Транскрипция"));
    QCOMPARE(d.msg2, QString::fromUtf8("уже есть в базе."));
    QCOMPARE(d.chbNoun->text(), QString("N!"));
    QCOMPARE(d.chbAdverb->text(), QString("m"));
    // Past the end of the 70 lines, so it is unchanged although its neighbours were replaced.
    QCOMPARE(d.chbNumeral->text(), QString::fromUtf8("Числительное"));
}

// ------------------------------------------------------------ dictionary

namespace {

// An entry with each fillable part present, so a test decides through the dialog's state alone
// what there is to fill.
TDictEntry goEntry() {
    TDictEntry e;
    e.word.word = "go";
    e.word.transkript = "ɡəʊ";
    e.word.translated = QString::fromUtf8("идти, ходить");
    e.word.verb2 = "went";
    e.word.verb3 = "gone";
    e.word.transkript2 = "went";
    e.word.transkript3 = "ɡɒn";
    e.word.irregular = true;
    e.word.verb = true;
    e.word.noun = true;
    e.rank = 40;
    e.level = TCefrLevel::A1;
    // Turns the rank and the level into the record's flags; the fill test expects list 100 for
    // rank 40. It has to run after the two values are set.
    SetDictionaryFlags(e.word, e.rank, e.level);
    // Further meanings that are not in the translation itself; the button's menu offers them one
    // by one.
    e.senses = {QString::fromUtf8("ехать"), QString::fromUtf8("уходить, уезжать")};
    return e;
}

} // namespace

void TstWord::fillKeepsWhatWasTyped_data() {
    QTest::addColumn<TWordDialogState>("typed");
    QTest::addColumn<TWordDialogState>("filled");
    QTest::addColumn<QList<int>>("parts");
    using P = TFilledPart;
    // The parts in the order in which a fill reports them; the comparison is by position.
    const QList<int> every = {int(P::Transcription), int(P::Translation), int(P::Forms),
                              int(P::PartsOfSpeech), int(P::Top),         int(P::Level)};
    TWordDialogState empty;
    empty.word = "go";
    TWordDialogState all = empty;
    all.transkript = "ɡəʊ";
    all.translated = QString::fromUtf8("идти, ходить");
    all.verb2 = "went";
    all.verb3 = "gone";
    all.transkript2 = "went";
    all.transkript3 = "ɡɒn";
    all.irregular = true;
    all.noun = all.verb = true;
    all.top = TTopChoice::T100;
    all.level = TLevelChoice::A1;
    QTest::newRow("every empty field") << empty << all << every;

    TWordDialogState typed = empty;
    typed.translated = QString::fromUtf8("ехать");
    typed.verb2 = "goed";
    // One part of speech chosen by the learner blocks the whole group: noun and verb from the
    // entry are not added beside it.
    typed.adverb = true; // the learner's parts of speech stay, none added
    typed.top = TTopChoice::T5000;
    typed.level = TLevelChoice::C2;
    // Starts from what was typed and adds just what was empty. The wrong form goed stays, while
    // form 3 and the two transcriptions come in and the irregular box is ticked with them.
    TWordDialogState kept = typed;
    kept.transkript = "ɡəʊ";
    kept.verb3 = "gone";
    kept.transkript2 = "went";
    kept.transkript3 = "ɡɒn";
    kept.irregular = true;
    // Only two parts are reported: a group counts as filled when some of its fields were empty,
    // and the translation, list and level were already chosen.
    QTest::newRow("typed texts and choices stay")
        << typed << kept << QList<int>{int(P::Transcription), int(P::Forms)};

    // With nothing left empty the state must come back unchanged and the list of parts be empty.
    TWordDialogState full = all;
    full.note = "mine";
    QTest::newRow("nothing empty") << full << full << QList<int>{};

    TWordDialogState blanks = empty;
    blanks.translated = "   "; // blanks alone count as empty
    QTest::newRow("blanks are empty") << blanks << all << every;
}

void TstWord::fillKeepsWhatWasTyped() {
    QFETCH(TWordDialogState, typed);
    QFETCH(TWordDialogState, filled);
    QFETCH(QList<int>, parts);
    // The fill changes the state it is given, so it works on a copy and the row's own value stays
    // as it was.
    TWordDialogState s = typed;
    QList<int> got;
    for (TFilledPart p : FillFromDictionary(s, goEntry()))
        got << int(p);
    QCOMPARE(s, filled);
    QCOMPARE(got, parts);
    // A sense is added behind a comma; the second case shows that one already in the list is not
    // added twice.
    QCOMPARE(WithSense(QString::fromUtf8("идти, ходить"), QString::fromUtf8("ехать")),
             QString::fromUtf8("идти, ходить, ехать"));
    QCOMPARE(WithSense(QString::fromUtf8("идти, ехать"), QString::fromUtf8("ехать")),
             QString::fromUtf8("идти, ехать"));
}

// The button over a real dictionary file: a form asks for its base word, an unknown word
// says so, the senses' menu adds to the translation, a missing file turns it off.
void TstWord::fillFromTheDictionary() {
    Fixture f;
    QVERIFY(f.connect());
    const QString path = f.file("lexaro.dict");
    QString error;
    // One entry and one form that leads to it: went points to go.
    QVERIFY2(WriteDictionary(path, {goEntry()}, {{"went", "go"}}, 1000, &error), qPrintable(error));
    // Opens the file for the whole program, before the dialog is built, because the button's state
    // is checked right after.
    QVERIFY(OpenProgramDictionary(path));
    {
        TfWord d(nullptr, f.dm);
        showActive(d);
        QVERIFY(d.btFromDictionary->isEnabled());
        // Typed with a capital while the file has went, so the lookup must not depend on case; the
        // question repeats the word as typed.
        d.ledWord->setText("Went");
        // "No" leaves the dialog as it was.
        QCOMPARE(messagesDuring([&] { d.btFromDictionary->click(); }, false),
                 QStringList{QString::fromUtf8("? «Went» — форма слова «go». Заполнить слово «go» "
                                               "из словаря?")});
        QCOMPARE(d.ledWord->text(), QString("Went"));
        QCOMPARE(d.ledTranslated->text(), QString());
        // This time the answer is yes, and the word itself is replaced by its base form before the
        // fields are filled.
        messagesDuring([&] { d.btFromDictionary->click(); }, true);
        QCOMPARE(d.ledWord->text(), QString("go"));
        QCOMPARE(d.ledVerb2->text(), QString("went"));
        QVERIFY(d.chbIrregular->isChecked());
        // The fill ticked the irregular box, and that must open the verb forms just as a click
        // does.
        QVERIFY(d.GroupBox2->isEnabled());
        // The entry's rank and level have become the buttons for list 100 and A1.
        QVERIFY(d.rb100->isChecked());
        QVERIFY(d.rblA1->isChecked());
        QCOMPARE(d.lbDictionary->text(),
                 QString::fromUtf8("Из словаря: транскрипция, перевод, формы, часть речи, "
                                   "топ, уровень."));
        // A second fill finds nothing empty.
        d.btFromDictionary->click();
        QCOMPARE(d.lbDictionary->text(),
                 QString::fromUtf8("Все поля уже заполнены; ничего не изменено."));

        QMenu* menu = d.btFromDictionary->menu();
        // The menu is filled when it is about to open. Sending the signal by hand gives the same
        // entries without a popup on the screen.
        emit menu->aboutToShow();
        QStringList senses;
        // Disabled entries and separators are not senses, so they are left out of the comparison.
        for (QAction* a : menu->actions())
            if (a->isEnabled() && !a->isSeparator())
                senses << a->text();
        QCOMPARE(senses, goEntry().senses);
        // The senses are triggered by their text; this one is not in the translation yet, so it is
        // appended.
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8("ехать"))
                a->trigger();
        QCOMPARE(d.ledTranslated->text(), QString::fromUtf8("идти, ходить, ехать"));

        // A word that is neither an entry nor a form: the answer is a line of text in the dialog,
        // not a message window.
        d.ledWord->setText("qzx");
        d.btFromDictionary->click();
        QCOMPARE(d.lbDictionary->text(), QString::fromUtf8("Слова «qzx» нет в словаре."));
        // With no word there is nothing to look up, and the line asks for one first.
        d.ledWord->clear();
        d.btFromDictionary->click();
        QCOMPARE(d.lbDictionary->text(), QString::fromUtf8("Сначала введите слово."));
    }
    // Opening a missing file reports failure, and a dialog built after it has its button turned
    // off; the first dialog ended with its block above.
    QVERIFY(!OpenProgramDictionary(f.file("missing.dict")));
    TfWord d(nullptr, f.dm);
    QVERIFY(!d.btFromDictionary->isEnabled());
    QVERIFY(d.btFromDictionary->toolTip().startsWith(QString::fromUtf8("Словарь недоступен: ")));
    // The reason in the tooltip must name the file, so that the user can tell which one was not
    // found.
    QVERIFY(d.btFromDictionary->toolTip().contains("missing.dict"));
}

// Supplies main for this test program. The moc output follows it because the class with Q_OBJECT
// is declared in this .cpp.
LEXARO_DESKTOP_TEST_MAIN(TstWord)
#include "tst_word.moc"
