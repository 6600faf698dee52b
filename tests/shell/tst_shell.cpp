// The application shell with real widgets on the offscreen platform: page
// shortcuts, message windows, the settings file, language files and start-up.
#include "DesktopScreen.h"
#include "Modal.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "TestBase.h"
#include "TextPlaces.h"
#include "UrlCatcher.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uHelp.h"
#include "uIniFile.h"
#include "uLanguage.h"
#include "uLog.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uSettingsFile.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {} // namespace

// Clicks the link whose text is `text` in a text browser, as the user would.
void clickLink(QTextBrowser* browser, const QString& text) {
    // QTextDocument::find returns a cursor that selects the match, or a null cursor when the text
    // does not occur. A failed check returns from this helper alone, so the calling test goes on
    // and fails later on what the click should have done.
    const QTextCursor found = browser->document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor at(browser->document());
    // One character past the start puts the cursor between the first and second letters, so the
    // click lands inside the link and not on its left edge, where it could hit the text before it.
    at.setPosition(found.selectionStart() + 1);
    const QPoint p = browser->cursorRect(at).center();
    // cursorRect gives viewport coordinates, so the click must go to the viewport; sent to the
    // browser itself it would be off by the frame.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, p);
}

// Tests of the shell, run by Qt Test in the order the slots are declared; a slot ending in _data
// fills the rows for the slot it is named after. Many of them change process-wide state such as
// SharedTexts, ProgramSettings, BaseSettings, UnsavedFiles, Terminating and DM. A new test should
// therefore set what it depends on, and clear any pointer or flag that would outlive it.
class TstShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void pageShortcutGroups_data();
    void pageShortcutGroups();
    void fixedShortcutsOnEveryPage();
    void toolButtonsLeaveTheFocusAlone();

    void messageLayout_data();
    void messageLayout();
    void messageWindowsSizeToTheirText();
    void aBrokenConnectionIsSaidFirst();
    void messageWindowsShowEveryLine_data();
    void messageWindowsShowEveryLine();
    void confirmationAnswers_data();
    void confirmationAnswers();
    void doneWindowNeverGrows();
    void logSavesItsLines();
    void logComesUpBesideTheWindow_data();
    void logComesUpBesideTheWindow();

    void settingsFirstRunAndRoundTrip();
    void settingsEdgeCases_data();
    void settingsEdgeCases();
    void settingsNamesMatchWithoutCase();
    void baseSettingsKeepPasswordsApart_data();
    void baseSettingsKeepPasswordsApart();
    void voiceChoicesFollowTheSignature();
    void maximisedCloseKeepsPosition();
    void fitRectInto_data();
    void fitRectInto();
    void savedPlaceOutsideTheScreenIsFitted_data();
    void savedPlaceOutsideTheScreenIsFitted();
    void unwritableFolderIsToldAtStartAndClose();
    void fileStamp();

    void languageSections_data();
    void languageSections();
    void shippedLanguageFilesAreComplete();
    void englishFileReplacesCaptions();
    void russianFileKeepsBuiltInTexts();
    void mainWithoutStatKeepsStatTexts();
    void toolButtonHintsFollowTheLanguage_data();
    void toolButtonHintsFollowTheLanguage();
    void qtTextsFollowTheLanguage();

    void firstStartWithMissingBase();
    void baseFaultsAtStartUp_data();
    void baseFaultsAtStartUp();

    void helpShowsTheShippedFile();
    void helpFollowsItsLinks();
    void helpMissing();
    void helpRefusesADamagedFile_data();
    void helpRefusesADamagedFile();
    void helpLinkToADamagedPageSaysSo();

    void statementEditWrapsARunWithoutBreaksAnywhere();
    void statementEditRefusesAPastePastItsLimit_data();
    void statementEditRefusesAPastePastItsLimit();
};

// Runs once before the first test, so the icon theme is chosen before any window is built.
void TstShell::initTestCase() {
    UseIconTheme();
}

// ------------------------------------------------------------ page shortcuts

void TstShell::pageShortcutGroups_data() {
    // The three numbers are tab indexes: outer for PageControl1, inner for the page control inside
    // that outer page, and sql for PageControl4. PageControl4 is set in each row, even where its
    // page is not the one in front.
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("sql");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("action"); // "" when no action may hold the key
    const QKeySequence f8(Qt::Key_F8), ctrlS(Qt::CTRL | Qt::Key_S);
    // F8 is one key with several meanings: it belongs to actDelete on the word list, to
    // actRemoveFromSet on the trainer and set pages, and to no action on the statistics and
    // builder pages. The rows pin this down so that a key moved to one page cannot leak to
    // another.
    QTest::newRow("word list F8 deletes") << 1 << 0 << 0 << f8 << "actDelete";
    QTest::newRow("trainer F8 removes from set") << 0 << 0 << 0 << f8 << "actRemoveFromSet";
    QTest::newRow("set page F8 removes from set") << 0 << 2 << 0 << f8 << "actRemoveFromSet";
    QTest::newRow("statistics F8 nothing") << 1 << 2 << 0 << f8 << "";
    QTest::newRow("builder F8 nothing") << 0 << 1 << 0 << f8 << "";
    // This row and the next differ only in the PageControl4 tab, 1 against 0, so they show that a
    // change of that innermost tab alone hands Ctrl+S over or takes it away.
    QTest::newRow("SQL page Ctrl+S saves text") << 1 << 1 << 1 << ctrlS << "actSaveSQLText";
    QTest::newRow("constructor Ctrl+S nothing") << 1 << 1 << 0 << ctrlS << "";
    QTest::newRow("set page Ctrl+S saves set") << 0 << 2 << 0 << ctrlS << "actSaveWordSet";
    QTest::newRow("trainer right arrow")
        << 0 << 0 << 0 << QKeySequence(Qt::Key_Right) << "actNextWord";
    QTest::newRow("word list Ctrl+F searches")
        << 1 << 0 << 0 << QKeySequence(Qt::CTRL | Qt::Key_F) << "actSearchForm";
}

// Checks a page's shortcuts twice: first by asking the actions which of them hold the key, then by
// pressing it and noting which of them fire. The second step catches a key that is assigned
// properly but swallowed by the focused widget or claimed by two actions.
void TstShell::pageShortcutGroups() {
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(int, sql);
    QFETCH(QKeySequence, key);
    QFETCH(QString, action);
    ProgramFolder folder;
    TfMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The outer page comes first because it decides which control the inner index is meant for:
    // PageControl3 under outer page 0, PageControl2 under outer page 1.
    w.PageControl1->setCurrentIndex(outer);
    (outer == 0 ? w.PageControl3 : w.PageControl2)->setCurrentIndex(inner);
    w.PageControl4->setCurrentIndex(sql);

    // Collects the names of all holders and not just the expected one, so two actions sharing a
    // key show up as a two-name list. Qt would treat such a key as ambiguous.
    QStringList holders;
    for (QAction* a : w.Actions)
        if (a->shortcuts().contains(key))
            holders << a->objectName();
    // An empty action name in the row stands for an empty list, not for a list holding one empty
    // name.
    QCOMPARE(holders, action.isEmpty() ? QStringList() : QStringList{action});

    // The key really reaches the action (and only it).
    QStringList fired;
    // Every action is watched, not only the expected one, so a stray action fired by the same key
    // makes the list differ.
    for (QAction* a : w.Actions)
        connect(a, &QAction::triggered, &w, [&fired, a] { fired << a->objectName(); });
    // Qt matches window shortcuts only in the active window, so the key may not be sent before the
    // activation has gone through.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Typed into the window as a user would: the key reaches whatever has the focus.
    QTest::keySequence(w.windowHandle(), key);
    // Comparing lists also checks the number of firings: one key press that triggered an action
    // twice would give its name twice.
    QCOMPARE(fired, holders);
}

// Walks through the six combinations of two outer and three inner pages. Page changes reassign
// shortcuts, and these three must come through each change untouched.
void TstShell::fixedShortcutsOnEveryPage() {
    ProgramFolder folder;
    TfMain w;
    for (int outer : {0, 1})
        for (int inner : {0, 1, 2}) {
            w.PageControl1->setCurrentIndex(outer);
            (outer == 0 ? w.PageControl3 : w.PageControl2)->setCurrentIndex(inner);
            QCOMPARE(w.actCopyWordToBuffer->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
            QCOMPARE(w.actCopyTransToBuffer->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
            QCOMPARE(w.actAddList->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
        }
}

void TstShell::toolButtonsLeaveTheFocusAlone() {
    // A focused tool button would take the trainer's arrow keys for itself.
    ProgramFolder folder;
    TfMain w;
    const QList<QToolButton*> buttons = w.findChildren<QToolButton*>();
    // Guards against an empty pass: if the buttons were no longer found, the loop below would
    // check nothing and still succeed.
    QVERIFY(buttons.size() > 20);
    // Only buttons placed directly on a tool bar are held to the rule; other tool buttons, such as
    // those Qt creates inside its own widgets, are passed over.
    for (QToolButton* b : buttons)
        if (qobject_cast<QToolBar*>(b->parentWidget()))
            QVERIFY2(b->focusPolicy() == Qt::NoFocus, qPrintable(b->objectName()));
}

// ------------------------------------------------------------ message windows

void TstShell::messageLayout_data() {
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("labelHeight");
    QTest::addColumn<QList<int>>("expected"); // width, height, label left, button left, top
    using L = QList<int>;
    // The rows follow from a least width of 170, a margin of 20 on both sides of the label and a
    // button 134 wide. An empty label sits at 170 / 2 = 85, and the button at (170 - 134) / 2 =
    // 18.
    QTest::newRow("empty") << 0 << 13 << L{170, 125, 85, 18, 57};
    // The label would need 129 + 40 = 169, so the minimum of 170 holds; (170 - 129) / 2 = 20.5
    // goes to the even 20.
    QTest::newRow("half rounds down to even") << 129 << 13 << L{170, 125, 20, 18, 57};
    // (170 - 127) / 2 = 21.5 goes to the even 22. Together with the row above this tells
    // half-to-even rounding from plain cutting, which would give 21, and from rounding halves up,
    // which would give 21 there.
    QTest::newRow("half rounds up to even") << 127 << 13 << L{170, 125, 22, 18, 57};
    // The first width past the minimum: 131 + 40 = 171. The button's (171 - 134) / 2 = 18.5 goes
    // down to the even 18.
    QTest::newRow("wider than minimum") << 131 << 13 << L{171, 125, 20, 18, 57};
    // (173 - 134) / 2 = 19.5 goes up to the even 20, the opposite direction from the 18.5 of the
    // row above.
    QTest::newRow("button half to even") << 133 << 13 << L{173, 125, 20, 20, 57};
    // 900 + 40 = 940 for the window and (940 - 134) / 2 = 403 for the button. The calculation
    // itself has no upper bound; keeping a window on the screen is tested with the real windows
    // further down.
    QTest::newRow("long text") << 900 << 13 << L{940, 125, 20, 403, 57};
    // The button's top follows the label's height at a distance of 44: 13 + 44 = 57 in the rows
    // above, 40 + 44 = 84 here.
    QTest::newRow("tall label") << 50 << 40 << L{170, 150, 60, 18, 84};
}

void TstShell::messageLayout() {
    QFETCH(int, labelWidth);
    QFETCH(int, labelHeight);
    QFETCH(QList<int>, expected);
    const TMessageLayout m = MessageLayout(labelWidth, labelHeight);
    // The extra parentheses keep the braced list together as one macro argument; without them the
    // preprocessor would split it at its commas.
    QCOMPARE((QList<int>{m.width, m.height, m.labelLeft, m.buttonLeft, m.buttonTop}), expected);
}

// Whatever shows the engine's text of a server gone away, the learner's sentence comes
// first, once; other texts are shown as they are.
void TstShell::aBrokenConnectionIsSaidFirst() {
    ProgramFolder folder;
    const QString lost = "qNewWord.ExecQuery : Error reading data from the connection.";
    const QString other = "qNewWord.ExecQuery : violation of PRIMARY KEY constraint";
    // Has to exist before the first message, because ShowMyMessage does not return until its
    // window is closed.
    ModalAnswerer answers;
    ShowMyMessage(nullptr, lost);
    // This text has already been through ExplainStoreFailure, so it reaches the window with the
    // learner's sentence in front. The expected list holds the same string for it as for the raw
    // text, which proves the sentence is not put there a second time.
    ShowMyMessage(nullptr, ExplainStoreFailure(lost));
    ShowMyMessage(nullptr, other);
    const QString said = SharedTexts.BaseConnectionLost + "\n\n" + lost;
    QCOMPARE(answers.messages, (QStringList{said, said, other}));
}

void TstShell::messageWindowsSizeToTheirText() {
    ProgramFolder folder;
    {
        // 170 x 125 is the size with the window frame, while size() is the area inside it, hence
        // the subtraction of the frame constants.
        TfMyMessage empty(nullptr, QString());
        QCOMPARE(empty.size(), QSize(170 - kFrameWidth, 125 - kFrameHeight));
        QCOMPARE(empty.btOk->geometry(), QRect(18, 57, 134, 26));
        QCOMPARE(empty.windowTitle(), QString::fromUtf8("Сообщение"));
        QCOMPARE(empty.btOk->text(), QString("Ok"));
    }
    const QString error =
        "qNewWord.ExecQuery : " + QString("violation of PRIMARY KEY ").repeated(3);
    TfMyMessage wide(nullptr, error);
    const int labelWidth = wide.Label1->width();
    // A precondition of the checks that follow: if the text did not fit on the screen in one line,
    // the window would take its wrapping layout and the exact widths below would not apply.
    QVERIFY(labelWidth + 40 < QGuiApplication::primaryScreen()->availableGeometry().width());
    QCOMPARE(labelWidth, QFontMetrics(wide.font()).horizontalAdvance(error));
    QVERIFY(!wide.Label1->wordWrap() && !wide.TextArea);
    // The window is the label plus 20 on each side, the same sum the layout rows test with made-up
    // widths.
    QCOMPARE(wide.width() + kFrameWidth, labelWidth + 40);
    QCOMPARE(wide.Label1->x(), 20);
    QCOMPARE(wide.Label1->text(), error); // never wrapped or cut

    TfMyMessageDlg ask(nullptr, error);
    QCOMPARE(ask.width() + kFrameWidth, labelWidth + 40);
    // The two buttons are 107 wide with a gap of 13, so "no" starts 120 to the right of "yes".
    QCOMPARE(ask.btNo->x(), ask.btYes->x() + 107 + 13);
    TfMyMessageDlg small(nullptr, "?");
    // The confirmation has its own least width, 296 with the frame, since it must hold two buttons
    // side by side; a one-character question shows it.
    QCOMPARE(small.width() + kFrameWidth, 296);
    QCOMPARE(small.btYes->x(), 34); // (296 - 107 - 107 - 13) / 2 = 34.5, half to even
}

void TstShell::messageWindowsShowEveryLine_data() {
    QTest::addColumn<QString>("text");
    // The scrolls column says whether the text is expected in a scroll area, and linesFit whether
    // each line of the source text is short enough to be shown unwrapped.
    QTest::addColumn<int>("lines"); // at least this many lines of height
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<bool>("linesFit");
    const QString engine = QString::fromUtf8("qWords.ExecQuery : Dynamic SQL Error\nSQL error code "
                                             "= -104\nToken unknown - line 1, column 8 \"form\"");
    QTest::newRow("three lines") << engine << 3 << false << true;
    // 37 characters repeated 60 times make 2,220 characters with no line break among them, so the
    // label has to wrap them into at least two lines.
    QTest::newRow("one line wider than the screen")
        << QString("lock conflict on no wait transaction ").repeated(60) << 2 << false << false;
    // The engine's text has three lines, so 400 copies make 1,200 and the last line one more. The
    // column is a lower bound, which is why 1,200 is enough.
    QTest::newRow("more lines than the screen holds")
        << (engine + "\n").repeated(400) + QString("last line") << 1200 << true << false;
}

void TstShell::messageWindowsShowEveryLine() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, scrolls);
    QFETCH(bool, linesFit);
    ProgramFolder folder;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One set of checks for both kinds of window, which have no common type for these members; the
    // label, scroll area and lowest button are therefore handed in. The area is null when the text
    // is shown without scrolling.
    const auto check = [&](QDialog& d, QLabel* label, QScrollArea* area, QWidget* button) {
        const QFontMetrics fm(d.font());
        QCOMPARE(label->text(), text); // the whole text, nothing cut off
        QVERIFY(label->wordWrap());
        // Measured on the label and not on the window, as the label keeps the full height of its
        // text even when only part of it is visible in the scroll area.
        QVERIFY2(label->height() >= lines * fm.height(),
                 qPrintable(QString::number(label->height())));
        if (linesFit) // each line on a line of its own, none wrapped
            for (const QString& line : text.split('\n'))
                QVERIFY2(fm.horizontalAdvance(line) <= label->width(), qPrintable(line));
        // The window stays on the screen; the text scrolls only beyond it.
        QVERIFY(d.width() + kFrameWidth <= screen.width());
        QVERIFY(d.height() + kFrameHeight <= screen.height());
        QCOMPARE(area != nullptr, scrolls);
        // The widget that takes up room in the window is the scroll area when there is one; the
        // label then lives inside it, in coordinates that say nothing about the window.
        QWidget* box = area ? static_cast<QWidget*>(area) : label;
        QVERIFY(QRect(QPoint(), d.size()).contains(box->geometry()));
        // The button has to start below the text's box, otherwise a tall message would cover the
        // only way to answer it.
        QVERIFY(button->y() > box->geometry().bottom());
        if (area) {
            QCOMPARE(area->widget(), label);
            d.show(); // the scroll bar takes its range once laid out
            QVERIFY(area->verticalScrollBar()->maximum() > 0);
            // The text may scroll downwards only: a label wider than the viewport would hide the
            // ends of its lines.
            QVERIFY(label->width() <= area->viewport()->width());
            d.hide();
        } else {
            QVERIFY(label->width() + 40 <= screen.width());
        }
    };
    TfMyMessage info(nullptr, text);
    check(info, info.Label1, info.TextArea, info.btOk);
    TfMyMessageDlg ask(nullptr, text);
    check(ask, ask.Label1, ask.TextArea, ask.btYes);
    // Both answers stay on one row however tall the text makes the window.
    QCOMPARE(ask.btNo->y(), ask.btYes->y());
}

void TstShell::confirmationAnswers_data() {
    // The name selects a branch in the test; "close" is handled by its final else, so a misspelt
    // name would silently be tested as the close box.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("close box") << "close" << false;
    QTest::newRow("enter on default yes") << "enter" << true;
}

// The ways of leaving the question without choosing "yes" must count as "no", since the answer
// decides whether something is deleted. Return counts as "yes" because that button is the default.
void TstShell::confirmationAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, answer);
    ProgramFolder folder;
    QString caption;
    // Set up before the question is asked: MyMessageDlg blocks until it is answered, so the answer
    // must come from inside its own event loop.
    whenModal([&](QWidget* w) {
        caption = w->windowTitle();
        auto* dlg = qobject_cast<TfMyMessageDlg*>(w);
        QVERIFY(dlg);
        if (how == "yes")
            dlg->btYes->click();
        else if (how == "no")
            dlg->btNo->click();
        else if (how == "escape")
            QTest::keyClick(dlg, Qt::Key_Escape);
        else if (how == "enter")
            QTest::keyClick(dlg, Qt::Key_Return);
        else
            dlg->close();
    });
    QCOMPARE(MyMessageDlg(nullptr, QString::fromUtf8("Удалить слово \"cat\" из упражнения?")),
             answer);
    // The caption was copied while the window was open; the window is gone by the time the call
    // has returned.
    QCOMPARE(caption, QString::fromUtf8("Подтверждение"));
}

void TstShell::doneWindowNeverGrows() {
    ProgramFolder folder;
    // A text far too long for the 145-pixel label, so a window that adapted to its text would miss
    // the fixed size checked below.
    SharedTexts.Done = QString("Done, and a much longer text than the label can hold");
    TfDone done(nullptr);
    QCOMPARE(done.size(), QSize(259, 111));
    QCOMPARE(done.Label1->geometry(), QRect(49, 29, 145, 13));
    QCOMPARE(done.Label1->text(), SharedTexts.Done);
    QString shown;
    whenModal([&](QWidget* w) {
        shown = w->findChild<QLabel*>("Label1")->text();
        // Escape has to close this window, or ShowMyDone would never return.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    ShowMyDone(nullptr);
    QCOMPARE(shown, SharedTexts.Done);
}

void TstShell::logSavesItsLines() {
    QTemporaryDir dir;
    TfLog log;
    QCOMPARE(log.windowTitle(), QString::fromUtf8("Журнал"));
    QVERIFY(log.SaveToFile(dir.filePath("empty.txt")));
    // A log without lines still produces a file, with nothing in it, not even a line end.
    QCOMPARE(QFileInfo(dir.filePath("empty.txt")).size(), 0);
    log.AddLine("qMarkAsLearned.ExecQuery : lock conflict");
    log.AddLine(QString::fromUtf8("второе"));
    QVERIFY(log.SaveToFile(dir.filePath("log.txt")));
    QFile f(dir.filePath("log.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte: UTF-8 without a byte order mark, and CR LF after each line including
    // the last.
    QCOMPARE(f.readAll(), QByteArray("qMarkAsLearned.ExecQuery : lock conflict\r\n") +
                              QString::fromUtf8("второе").toUtf8() + "\r\n");
    QString error;
    // Missing folders are not created on the way; the save returns false and fills the error text.
    QVERIFY(!log.SaveToFile(dir.filePath("no/dir/log.txt"), &error));
    QVERIFY(!error.isEmpty());
    // A failed save must not cost the log its content, so that it can be saved again elsewhere.
    QCOMPARE(log.Lines().size(), 2);
}

void TstShell::logComesUpBesideTheWindow_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QPoint>("place");
    // A 1280 x 800 work area; the log's frame is 500 x 300.
    QTest::newRow("room on the right") << QRect(0, 50, 700, 600) << QPoint(708, 50);
    // On the right the log would span 600 + 600 + 8 = 1208 to 1708, beyond 1280, so it goes to the
    // left of the owner: 600 - 8 - 500 = 92.
    QTest::newRow("room on the left only") << QRect(600, 50, 600, 600) << QPoint(92, 50);
    // Neither side has 508 pixels: the owner leaves 100 on the left and 1280 - 1116 = 164 on the
    // right. The log then takes the bottom right corner, 1280 - 500 = 780 and 800 - 300 = 500.
    QTest::newRow("no room: over the window, against the screen's corner")
        << QRect(100, 100, 1016, 650) << QPoint(780, 500);
    // The right side has room, 600 + 8 = 608, but a top of 700 would push the log off the screen;
    // 800 - 300 = 500 is the lowest place that shows it whole.
    QTest::newRow("owner low on the screen: moved up to be whole")
        << QRect(0, 700, 600, 100) << QPoint(608, 500);
    // The log lines up with the owner's top except where that is off the screen, so -40 becomes 0.
    QTest::newRow("owner above the screen's top") << QRect(0, -40, 600, 300) << QPoint(608, 0);
}

void TstShell::logComesUpBesideTheWindow() {
    QFETCH(QRect, owner);
    QFETCH(QPoint, place);
    const QRect screen(0, 0, 1280, 800);
    // The screen is passed in as a rectangle, so the result does not depend on the display the
    // test runs on.
    const QPoint at = PlaceBeside(owner, QSize(500, 300), screen);
    QCOMPARE(at, place);
    QVERIFY(screen.contains(QRect(at, QSize(500, 300))));
}

// ------------------------------------------------------------ settings

void TstShell::settingsFirstRunAndRoundTrip() {
    // Reads from an empty file first, which shows every default, then sends changed values through
    // a write and a second read. What is compared at the end is therefore what survives the file's
    // text form.
    TIniFile empty;
    TVoiceDefaults voices;
    // Voices are found by an index counted from 0 but kept in the settings counted from 1, with 0
    // for none. So target 1 is expected as languageFirst 2, and native 4 as languageSecond 5.
    voices.found.native = 4;
    voices.found.target = 1;
    voices.signature = "409419";
    // The fonts the reader falls back to when the file names none; p.TeFont is compared with the
    // first of them below.
    TFontParams te{"Times New Roman", 36, 4608629, false, false};
    TFontParams tr{"Times New Roman", 36, 8421376, false, false};
    TMainSettings m;
    TProgramSettings p;
    ReadMainSection(empty, voices, te, tr, m, p);
    QCOMPARE(m, TMainSettings{}); // every default
    QVERIFY(m.rtf);
    QCOMPARE(p.languageFirst, 2);
    QCOMPARE(p.languageSecond, 5);
    QCOMPARE(p.TeFont, te);
    QCOMPARE(p.FonColor, 16777215);

    // Change everything away from its default, write, read back.
    m.sequence = m.ipanel = true;
    // The values from here on differ from the defaults but stay inside their permitted ranges; the
    // reader replaces values out of range, which would spoil the comparison after the round trip.
    m.status = 3;
    m.A = 2;
    m.isTranslS = 0;
    m.C = 1;
    m.PhraseSS = m.Other = true;
    m.NWords = 120;
    m.H = 2;
    m.Theme = 2;
    m.after = false;
    p.sVolume1 = 40;
    p.sRate2 = -7;
    p.Language = 1;
    // Cyrillic letters and a blank in the path check that the value is not re-encoded or cut on
    // its way through the file.
    p.OtherLanguage = QString::fromUtf8("/home/ученик/my lang.lng");
    p.DSetE = 17;
    p.TeFont = {"DejaVu Sans", 20, 255, true, true};
    TIniFile ini;
    WriteMainSection(ini, m, p, voices.signature);
    // m.rtf is still true from the first read, yet 0 is written: the flag is on only until the
    // settings have been saved once.
    QVERIFY(ini.Lines().contains("rtf=0"));
    QCOMPARE(ini.Lines().at(1), QString("rtf=0")); // first key of the section

    TIniFile back;
    // The text is parsed anew in a second object, so nothing the first one holds in memory can
    // help the read.
    back.SetLines(ini.Lines());
    TMainSettings m2;
    TProgramSettings p2;
    ReadMainSection(back, voices, te, tr, m2, p2);
    // The one field that does not come back as it was, because the writer puts 0 in its place; the
    // expected value is adjusted so that the other fields can be compared in one go.
    m.rtf = false;
    QCOMPARE(m2, m);
    QCOMPARE(p2.sVolume1, 40);
    QCOMPARE(p2.sRate2, -7);
    QCOMPARE(p2.OtherLanguage, p.OtherLanguage);
    QCOMPARE(p2.DSetE, 17);
    QCOMPARE(p2.TeFont, p.TeFont);
}

// Each row is a single line placed under [Main], the name of the field to look at, and the number
// expected there. Flags are compared as 0 or 1.
void TstShell::settingsEdgeCases_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    // The two kinds of out-of-range choice are treated differently: status and the radio group C
    // fall back to a valid choice, 1 and 3, whereas the combo boxes go to -1, which selects
    // nothing.
    QTest::newRow("status 7 keeps unlearned") << "status=7"
                                              << "status" << 1;
    QTest::newRow("status 2") << "status=2"
                              << "status" << 2;
    QTest::newRow("radio out of range") << "C=9"
                                        << "C" << 3;
    QTest::newRow("combo out of range: no selection") << "TopS=8"
                                                      << "TopS" << -1;
    QTest::newRow("negative combo") << "CEFR=-3"
                                    << "CEFR" << -1;
    QTest::newRow("not a number takes default") << "NWords=many"
                                                << "NWords" << 50;
    QTest::newRow("any non-zero is true") << "after=5"
                                          << "after" << 1;
    QTest::newRow("rtf zero") << "rtf=0"
                              << "rtf" << 0;
    QTest::newRow("font size") << "teFontSize=48"
                               << "teFontSize" << 48;
    // The test passes an empty font as the design, so 0 here is that design's size and not a limit
    // put on 60000.
    QTest::newRow("huge font size takes the design") << "teFontSize=60000"
                                                     << "teFontSize" << 0;
    // A volume out of 0..100 is taken at the nearer end, not wrapped round in 16 bits.
    QTest::newRow("volume 55 as it is") << "Volume1=55"
                                        << "sVolume1" << 55;
    QTest::newRow("volume above 100") << "Volume1=99999"
                                      << "sVolume1" << 100;
    QTest::newRow("negative volume") << "Volume2=-5"
                                     << "sVolume2" << 0;
    // In 16 bits 65536 would wrap round to 0 and mute the voice; taken at the nearer end it is
    // 100.
    QTest::newRow("volume 65536") << "Volume2=65536"
                                  << "sVolume2" << 100;
}

void TstShell::settingsEdgeCases() {
    QFETCH(QString, line);
    QFETCH(QString, field);
    QFETCH(int, value);
    TIniFile ini;
    ini.SetLines({"[Main]", line});
    TMainSettings m;
    TProgramSettings p;
    ReadMainSection(ini, {}, {}, {}, m, p);
    // The map gives the rows access to fields by name. A row naming a field that is not listed
    // here makes at() throw, so a new field needs an entry first.
    const std::map<QString, int> got = {{"status", m.status},     {"C", m.C},
                                        {"TopS", m.TopS},         {"CEFR", m.CEFR},
                                        {"NWords", m.NWords},     {"after", m.after},
                                        {"rtf", m.rtf},           {"teFontSize", p.TeFont.Size},
                                        {"sVolume1", p.sVolume1}, {"sVolume2", p.sVolume2}};
    QCOMPARE(got.at(field), value);
}

void TstShell::settingsNamesMatchWithoutCase() {
    TIniFile ini;
    ini.SetLines({"[Main]", "Status=1", "STATUS=2", "[position]", "Left=5", "[MAIN]", "rtf=0"});
    // Status=1 and STATUS=2 are the same key to the reader, and the later line is ignored, not
    // taken as a correction.
    QCOMPARE(ini.ReadInteger("main", "status", 0), 1); // the first of repeated keys
    QCOMPARE(ini.ReadString("Main", "RTF", "?"),
             QString("0")); // a repeated section adds to the first
    QCOMPARE(ini.ReadInteger("POSITION", "left", 0), 5);
    ini.WriteInteger("MAIN", "sTaTuS", 3);
    // The rewrite shows how the file is normalised: the key keeps the spelling it had first, its
    // repeat is gone, the keys of the second [MAIN] have moved into [Main], and a blank line
    // separates the sections.
    QCOMPARE(ini.Lines(), QStringList({"[Main]", "Status=3", "rtf=0", "", "[position]", "Left=5"}));

    // A file with very many names: every one is found, the first of each twice-written key.
    QStringList lines;
    // 2,000 sections of 100 keys, where the value is the section's number, so a lookup that ends
    // up in the wrong section returns a wrong number.
    for (int s = 0; s < 2000; ++s) {
        lines << QString("[S%1]").arg(s);
        for (int k = 0; k < 100; ++k)
            lines << QString("K%1=%2").arg(k).arg(s);
    }
    // Opens each section a second time in lower case, repeats one of its keys with the text "late"
    // and adds a new key. Were the repeat to win, ReadInteger would meet a non-number and give the
    // default of -1.
    for (int s = 0; s < 2000; ++s)
        lines << QString("[s%1]").arg(s) << QString("k%1=late").arg(s % 100)
              << QString("Extra=%1").arg(s);
    ini.SetLines(lines);
    // The steps sample the names and still meet repeated keys: s = 111 with k = 11, for example,
    // is a key that was written twice.
    for (int s = 0; s < 2000; s += 37)
        for (int k = 0; k < 100; k += 11) {
            QCOMPARE(ini.ReadInteger(QString("s%1").arg(s), QString("k%1").arg(k), -1), s);
            QCOMPARE(ini.ReadInteger(QString("S%1").arg(s), "extra", -1), s);
        }
    // Per section one header, 100 keys and Extra, which makes 102, plus a blank line between
    // neighbours: 204,000 + 1,999 = 205,999. The 2,000 repeated keys and headers are not kept.
    QCOMPARE(ini.Lines().size(), 2000 * 102 + 1999);
}

void TstShell::voiceChoicesFollowTheSignature() {
    const QStringList installed = {"809", "409", "419", "40C"};
    // Each code is padded with zeros to three places before joining, so 9 becomes 009 and 19
    // becomes 019. Without padding, different sets of voices could give the same signature.
    QCOMPARE(VoiceLanguageSignature({"409", "9", "19", "40C"}), QString("40900901940C"));
    // The number is compared by its decimal digits with the code's text: 409 finds "409", at index
    // 1 counted from 0.
    QCOMPARE(FindVoiceByLanguage(installed, 409), 1);
    QCOMPARE(FindVoiceByLanguage(installed, 419), 2);
    // Neither a code with a letter in it nor something that is no code at all may match by
    // accident or stop the search; the answer for no match is -1.
    QCOMPARE(FindVoiceByLanguage({"40C", "x"}, 409), -1);

    TVoiceDefaults now;
    now.found = {FindVoiceByLanguage(installed, 419), FindVoiceByLanguage(installed, 409), {}};
    now.signature = VoiceLanguageSignature(installed);
    TIniFile ini;
    // The stored signature equals that of the voices present, so the saved choices 4 and 1 still
    // point at the voices the user picked and are taken as they are.
    ini.SetLines({"[Main]", "firstLang=4", "secondLang=1", "lSequence=" + now.signature});
    TMainSettings m;
    TProgramSettings p;
    ReadMainSection(ini, now, {}, {}, m, p);
    QCOMPARE(p.languageFirst, 4);
    QCOMPARE(p.languageSecond, 1);

    // A voice was added: the saved choices give way to the detected voices.
    ini.SetLines({"[Main]", "firstLang=4", "secondLang=1", "lSequence=809409419"});
    // The stored signature lacks the 40C voice that is installed now. Saved choices are mere
    // positions in the voice list, so after a change of the list they could point at a different
    // voice.
    ReadMainSection(ini, now, {}, {}, m, p);
    QCOMPARE(p.languageFirst, 2);  // the 409 voice, counted from 1
    QCOMPARE(p.languageSecond, 3); // the 419 voice
    QCOMPARE(p.lsequence, now.signature);

    // No 409 voice at all: none for the studied language.
    now.found.target = -1;
    // -1 for "not found" turns into 0 by the same step from counting from 0 to counting from 1,
    // and 0 means no voice.
    ReadMainSection(ini, now, {}, {}, m, p);
    QCOMPARE(p.languageFirst, 0);
}

// Follows the window's place through three sessions on one settings file: closed while maximised,
// restored to normal, and moved by hand. Each session is a block, because the settings have to be
// written before the next window reads them.
void TstShell::maximisedCloseKeepsPosition() {
    ProgramFolder folder;
    folder.writeSettings({"[Position]", "Left=50", "Top=60", "Width=900", "Height=700", "",
                          "[Word]", "Left=7", "Top=8", "", "[Main]", "status=7"});
    {
        TfMain w;
        QCOMPARE(w.pos(), QPoint(50, 60));
        QCOMPARE(w.size(), QSize(900, 700));
        // The file said status=7, which is out of range and is read as 1.
        QCOMPARE(w.WordStatusFilter(), 1);
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.close();
    }
    const TIniFile ini(folder.file("Lexaro.ini"));
    // The normal place is written even though the window was maximised at the close; saving the
    // maximised size would leave nothing to restore to.
    QCOMPARE(ini.ReadInteger("Position", "Left", 0), 50);
    QCOMPARE(ini.ReadInteger("Position", "Width", 0), 900);
    QCOMPARE(ini.ReadInteger("Position", "Height", 0), 700);
    QVERIFY(ini.ReadBool("Position", "Maximized", false));
    QCOMPARE(ini.ReadInteger("Word", "Left", 0), 7); // other windows' sections survive
    // It opens maximised again, and goes back to its normal place when restored.
    {
        TfMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.isMaximized());
        w.showNormal();
        QTRY_COMPARE(w.size(), QSize(900, 700));
    }
    // The default passed is true, so a missing key would fail the check: the restored window must
    // really have written a 0.
    QVERIFY(!TIniFile(folder.file("Lexaro.ini")).ReadBool("Position", "Maximized", true));
    QCOMPARE(ini.ReadInteger("Main", "status", 0), 1);
    QCOMPARE(ini.ReadString("Main", "rtf", ""), QString("0"));

    // A normal close writes where the window is.
    {
        // This window is neither shown nor closed by a call; leaving the block destroys it, and
        // that alone has to write the settings.
        TfMain w;
        w.move(120, 130);
        w.resize(800, 640);
        w.tbtAudio2->setChecked(true);
        w.SetWordStatusFilter(2);
    }
    const TIniFile again(folder.file("Lexaro.ini"));
    QCOMPARE(again.ReadInteger("Position", "Left", 0), 120);
    QCOMPARE(again.ReadInteger("Position", "Height", 0), 640);
    QVERIFY(again.ReadBool("Main", "audio2", false));
    QCOMPARE(again.ReadInteger("Main", "status", 0), 2);
}

void TstShell::fitRectInto_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("fitted");

    const QRect desk(0, 0, 1280, 770);
    // A default QSize is invalid in Qt and sets no minimum, so the result is decided by the area
    // alone.
    QTest::newRow("inside stays") << QRect(100, 100, 900, 600) << desk << QSize()
                                  << QRect(100, 100, 900, 600);
    // The size is cut to the area first. A window that fills the whole area has only one place
    // left, its corner, so the wanted 100, 100 is given up.
    QTest::newRow("huge size") << QRect(100, 100, 2000000, 1000000) << desk << QSize()
                               << QRect(0, 0, 1280, 770);
    // Size before place: 900 x 600 fits and is kept, then the window is moved back just far
    // enough, to 1280 - 900 = 380 and 770 - 600 = 170.
    QTest::newRow("off to the right and below")
        << QRect(5000, 4000, 900, 600) << desk << QSize() << QRect(380, 170, 900, 600);
    QTest::newRow("above and left")
        << QRect(-900, -40, 900, 600) << desk << QSize() << QRect(0, 0, 900, 600);
    // The area need not start at 0. Only the left edge lies outside it, so x moves from 1200 to
    // 1280 while y stays at 50.
    QTest::newRow("second screen's area") << QRect(1200, 50, 800, 600) << QRect(1280, 0, 1920, 1050)
                                          << QSize() << QRect(1280, 50, 800, 600);
    // When the two demands conflict the minimum wins: the window ends up 700 x 500 in an area of
    // 640 x 480, against its top left corner so that the title bar can be reached.
    QTest::newRow("area smaller than the minimum")
        << QRect(50, 50, 300, 200) << QRect(0, 0, 640, 480) << QSize(700, 500)
        << QRect(0, 0, 700, 500);
    // The size grows from the corner and the place stays, since 50 + 624 and 50 + 400 are still
    // inside the desk.
    QTest::newRow("minimum grows a tiny size")
        << QRect(50, 50, 10, 10) << desk << QSize(624, 400) << QRect(50, 50, 624, 400);
}

void TstShell::fitRectInto() {
    QFETCH(QRect, wanted);
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    QFETCH(QRect, fitted);
    QCOMPARE(FitRectInto(wanted, available, minimum), fitted);
}

void TstShell::savedPlaceOutsideTheScreenIsFitted_data() {
    QTest::addColumn<QStringList>("position");
    // 30000 x 20000 pixels at four bytes each are 2.4 billion bytes for the window's picture, so
    // the size must be cut before the window is shown.
    QTest::newRow("2 GB of window")
        << QStringList{"Left=100", "Top=100", "Width=30000", "Height=20000"};
    // Each value is the largest 32-bit int. Adding Left and Width in that type would overflow, so
    // fitting must not depend on such a sum.
    QTest::newRow("largest integers") << QStringList{"Left=2147483647", "Top=2147483647",
                                                     "Width=2147483647", "Height=2147483647"};
    QTest::newRow("a strip of title bar left")
        << QStringList{"Left=1250", "Top=780", "Width=900", "Height=650"};
    QTest::newRow("no size") << QStringList{"Left=400", "Top=300", "Width=0", "Height=0"};
    QTest::newRow("far above and left")
        << QStringList{"Left=-99999", "Top=-5000", "Width=900", "Height=650"};
}

void TstShell::savedPlaceOutsideTheScreenIsFitted() {
    QFETCH(QStringList, position);
    ProgramFolder folder;
    folder.writeSettings(QStringList{"[Position]"} + position);
    TfMain w;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Checked before the window is shown, as the constructor already has to place it properly; the
    // text gives the actual geometry if it does not.
    QVERIFY2(
        area.contains(w.frameGeometry()),
        qPrintable(QString("%1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
    // Once shown, with its frame, it is still whole on the screen.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // An inactive timer means the start-up tick has been dealt with, so the geometry is measured
    // after the start-up had its chance to change it.
    QTRY_VERIFY(!w.Timer1->isActive());
    QVERIFY(area.contains(w.frameGeometry()));
    QVERIFY(w.width() >= w.minimumWidth() && w.height() >= w.minimumHeight());
}

void TstShell::unwritableFolderIsToldAtStartAndClose() {
    ProgramFolder folder;
    // A folder nothing can be written to: its path runs through a plain file.
    QFile blocker(folder.file("plain"));
    // Opening for writing creates the empty file. With a plain file in the place of a folder,
    // creating anything beneath it fails for any user, whereas permission bits would not stop a
    // test run as root.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetProgramPath(folder.file("plain/Lexaro"));
    QStringList shown;
    // Prepares the answer to one message and has to be called again ahead of each further one.
    const auto watch = [&shown] {
        whenModal([&shown](QWidget* m) {
            shown << static_cast<TfMyMessage*>(m)->Label1->text();
            m->close();
        });
    };
    {
        TfMain w;
        // Set up after the constructor and before show, so the message is expected from the
        // start-up of the shown window, not from its construction.
        watch();
        w.show();
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(SharedTexts.ReadOnlyFolder), qPrintable(shown[0]));
        QVERIFY(shown[0].contains(QDir::toNativeSeparators(folder.file("plain"))));
        // Gives a second message time to turn up; checking at once would pass even if the warning
        // were repeated.
        QTest::qWait(300);
        QCOMPARE(shown.size(), 1); // once
        // The close fails to write the settings but only notes the file in UnsavedFiles. Telling
        // the user is left to ReportUnsavedFiles, which needs no window and can run after this one
        // is gone.
        w.close();
    }
    // The settings of the session could not be written: the close says which.
    QCOMPARE(UnsavedFiles, QStringList{SettingsFileName()});
    watch();
    TfMain::ReportUnsavedFiles();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], SharedTexts.NotSaved + "\n" + QDir::toNativeSeparators(SettingsFileName()));
    // Reporting empties the list, so a second call would not name the same file again.
    QVERIFY(UnsavedFiles.isEmpty());

    // After a termination request nobody would answer: nothing waits.
    UnsavedFiles << SettingsFileName();
    // The flag is process-wide and must be cleared right after the call, or the tests that follow
    // would run as if the program were being ended.
    Terminating = true;
    TfMain::ReportUnsavedFiles();
    Terminating = false;
    // No answer was prepared for this call, so a message window would have blocked the test
    // instead of merely raising the count.
    QCOMPARE(shown.size(), 2);
    QTest::qWait(50);
}

void TstShell::fileStamp() {
    // The minutes and seconds, 41 and 13, serve as the landmark. The date and the hour are not
    // compared, only that one underscore stands before the time and that the stamp has no dot,
    // colon or slash.
    const QString s = FileStampOf(QDateTime(QDate(2026, 12, 14), QTime(5, 41, 13)));
    QVERIFY2(!s.contains('.') && !s.contains(':') && !s.contains('/'), qPrintable(s));
    QCOMPARE(s.count('_'), 1);
    QVERIFY2(s.contains("41-13"), qPrintable(s));
    QVERIFY(s.indexOf('_') < s.indexOf("41-13"));
}

// ------------------------------------------------------------ language files

void TstShell::languageSections_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("expected");
    // A section starts after its tag's line and keeps its lines as they are, with blank lines and
    // surrounding blanks. Texts are found by position, so dropping an empty line would shift the
    // ones after it.
    QTest::newRow("plain") << QStringList{"x", "<main>", "a", "", " b ", "<stat>", "s"} << "<main>"
                           << QStringList{"a", "", " b "};
    QTest::newRow("missing tag") << QStringList{"<stat>", "s"} << "<main>" << QStringList{};
    // The tag must be the whole line; one trailing blank and the section counts as missing.
    QTest::newRow("tag with a trailing blank")
        << QStringList{"<main> ", "a"} << "<main>" << QStringList{};
    QTest::newRow("main directly followed by stat")
        << QStringList{"<main>", "<stat>", "s"} << "<main>" << QStringList{};
    // A "<" anywhere in a line ends the section, not only at its start. A text of a language file
    // may therefore not contain that character, or it and the texts after it are lost.
    QTest::newRow("a < ends the section")
        << QStringList{"<main>", "a", "b < c", "d"} << "<main>" << QStringList{"a"};
    // The second tag contains a "<" as well, so it ends the section and what follows it is not
    // added.
    QTest::newRow("only the first tag counts")
        << QStringList{"<main>", "a", "<main>", "b"} << "<main>" << QStringList{"a"};
    QTest::newRow("to the end of the file")
        << QStringList{"<stat>", "s", "t"} << "<stat>" << QStringList{"s", "t"};
}

void TstShell::languageSections() {
    QFETCH(QStringList, lines);
    QFETCH(QString, tag);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath("x.lng");
    QVERIFY(textfile::WriteLines(file, lines));
    QStringList got;
    ReadLanguageSection(file, tag, got);
    QCOMPARE(got, expected);
    QStringList none;
    // No file name and a missing file are both treated as an empty section: the list stays as it
    // was and no error is raised.
    ReadLanguageSection(QString(), tag, none);
    ReadLanguageSection(dir.filePath("missing.lng"), tag, none);
    QVERIFY(none.isEmpty());
}

void TstShell::baseSettingsKeepPasswordsApart_data() {
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("reader");
    // The equals sign and the trailing blank in the reader's password are there to be lost by
    // careless parsing; the value must come back exact.
    QTest::newRow("remembered") << true << QString("reader pw=1 ");
    QTest::newRow("typed for the session") << false << QString("reader-pw");
    QTest::newRow("nothing to keep") << false << QString();
}

// [Base] goes to the settings file; the passwords only to the secrets file beside
// it, the learner's only when remembered, and that file only its owner may read.
void TstShell::baseSettingsKeepPasswordsApart() {
    QFETCH(bool, remember);
    QFETCH(QString, reader);
    ProgramFolder folder;
    // Leading and trailing blanks, an equals sign, a percent sign, a line break and Cyrillic
    // letters. Written raw into a file of lines, the line break alone would cut the password in
    // two.
    const QString password = QString::fromUtf8(" пароль=%\nx ");
    folder.writeSettings({"[Base]", "Location=db.example/3051:words", "UserName=anna",
                          "ConnectTimeout=7", "RememberPassword=1"});
    const QString secrets = folder.file("Lexaro.secrets");
    // A file left readable to all from before is replaced, not reused.
    QVERIFY(textfile::WriteLines(secrets, {"[Base]", "Password=old"}));
    QVERIFY(
        QFile::setPermissions(secrets, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    {
        TfMain w;
        w.Timer1->stop();
        QCOMPARE(BaseSettings.Location, QString("db.example/3051:words"));
        QCOMPARE(BaseSettings.UserName, QString("anna"));
        QCOMPARE(BaseSettings.ConnectTimeout, 7);
        QVERIFY(BaseSettings.RememberPassword);
        // The settings file has no password, so "old" can only have come from the secrets file;
        // the read is proven before the values are replaced.
        QCOMPARE(BaseSettings.Password, QString("old"));
        BaseSettings.RememberPassword = remember;
        BaseSettings.Password = password;
        BaseSettings.ReaderPassword = reader;
    } // the close writes the settings
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray ini = bytes(folder.file("Lexaro.ini"));
    // These two finds also give weight to the checks below: an unreadable file would come back
    // empty and contain no password either.
    QVERIFY(ini.contains("[Base]") && ini.contains("UserName=anna"));
    QVERIFY(ini.contains(remember ? "RememberPassword=1" : "RememberPassword=0"));
    // The line break in front makes the key match only at the start of a line; otherwise
    // RememberPassword= would be taken for a password.
    QVERIFY(!ini.contains("\nPassword=") && !ini.contains("ReaderPassword"));
    QVERIFY(!ini.contains(QString::fromUtf8("пароль").toUtf8()));
    QVERIFY(reader.isEmpty() || !ini.contains(reader.toUtf8()));
    if (!remember && reader.isEmpty()) {
        // With nothing to keep the file is removed, even though one existed before the start;
        // leaving it would keep the old password on disk.
        QVERIFY(!QFile::exists(secrets));
    } else {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(secrets).constData(), &st), 0);
        // The exact nine permission bits: reading and writing for the owner and nothing for the
        // group or others. The read right for others set above must be gone.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        const QByteArray kept = bytes(secrets);
        // ReaderPassword= cannot satisfy this find because of the line break in front, so it
        // speaks of the learner's password alone.
        QCOMPARE(kept.contains("\nPassword="), remember);
        QVERIFY(!kept.contains("old"));
    }
    // Read again at the next start: exactly what was kept.
    TfMain again;
    again.Timer1->stop();
    // A password not remembered lasts for the session only and is empty at the next start, whereas
    // the reader's password is kept in either case.
    QCOMPARE(BaseSettings.Password, remember ? password : QString());
    QCOMPARE(BaseSettings.ReaderPassword, reader);
    QCOMPARE(BaseSettings.Location, QString("db.example/3051:words"));
}

void TstShell::shippedLanguageFilesAreComplete() {
    // The number of texts each section must have. A 0 leaves the number open, but the section must
    // still hold something and be as long in both files. Adding a text means adding it to both
    // languages and raising the number here.
    const std::map<QString, int> sizes = {
        {"<main>", 233},      {"<stat>", 34},     {"<dialogs>", 2},      {"<word>", 0},
        {"<search>", 0},      {"<settings>", 0},  {"<print>", 0},        {"<about>", 0},
        {"<delquest>", 0},    {"<schedule>", 55}, {"<dictionary>", 68},  {"<ankiimport>", 31},
        {"<ankiexport>", 35}, {"<base>", 17},     {"<editconflict>", 21}};
    QStringList sections[2];
    for (int f = 0; f < 2; ++f) {
        const QString path = ResourceFile(f == 0 ? "Lexaro_ru.lng" : "Lexaro_en.lng");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        // Equal counts mean that each line feed has a carriage return before it, so no line ends
        // in the bare form.
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
        for (const auto& [tag, size] : sizes) {
            QStringList texts;
            ReadLanguageSection(path, tag, texts);
            QVERIFY2(!texts.isEmpty(), qPrintable(tag));
            if (size)
                QCOMPARE(texts.size(), size);
            // Tag and count go into one string, so a difference between the two languages names
            // the section it is in.
            sections[f] << QString("%1:%2").arg(tag).arg(texts.size());
        }
    }
    QCOMPARE(sections[0], sections[1]);
}

void TstShell::englishFileReplacesCaptions() {
    ProgramFolder folder;
    folder.copyLanguageFiles();
    folder.writeSettings({"[Main]", "Language=1"});
    TfMain w;
    QStringList english;
    ReadLanguageSection(folder.file("Lexaro_en.lng"), "<main>", english);
    // The captions are tied to their texts by position, counted from 0 after the tag. A line
    // inserted in the middle of the section would move the texts behind it to the wrong captions,
    // and these numbers would have to follow.
    QCOMPARE(w.actQuit->text(), english[15]);
    QCOMPARE(w.actNew->toolTip(), english[19]);
    QCOMPARE(w.PageControl1->tabText(0), english[16]);
    QCOMPARE(w.File1->title(), english[0]);
    QCOMPARE(w.pmiLernedOnly->text(), english[154]);
    QCOMPARE(w.ToolButton10->toolTip(), english[25]);
    QCOMPARE(SharedTexts.ColumnTitles[3], english[121]);
    QCOMPARE(SharedTexts.Done, english[141]);
    QStringList stat, dialogs;
    ReadLanguageSection(folder.file("Lexaro_en.lng"), "<stat>", stat);
    ReadLanguageSection(folder.file("Lexaro_en.lng"), "<dialogs>", dialogs);
    QCOMPARE(SharedTexts.Stat, stat);
    QCOMPARE(SharedTexts.SaveTitle, dialogs[1]);
    // Rules out an English file that holds the Russian text: the comparisons with the file alone
    // would still succeed.
    QVERIFY(w.actQuit->text() != QString::fromUtf8("Выход"));

    // While the welcome text shows, a language change replaces it at once.
    w.wMessg = 19;
    ProgramSettings.Language = 0;
    w.ApplyLanguage(0);
    QStringList russian;
    ReadLanguageSection(folder.file("Lexaro_ru.lng"), "<main>", russian);
    QCOMPARE(w.lbWelcome->text(), russian[104]);
    QCOMPARE(w.actQuit->text(), QString::fromUtf8("Выход"));
}

void TstShell::russianFileKeepsBuiltInTexts() {
    ProgramFolder folder;
    // Built while the folder has no language files, so the window shows the texts compiled into
    // the program; they are noted here as the standard for the comparison.
    TfMain builtIn;
    QStringList before;
    for (QAction* a : builtIn.Actions)
        before << a->objectName() + "|" + a->text() + "|" + a->toolTip();
    const TSharedTexts sharedBefore = SharedTexts;

    folder.copyLanguageFiles();
    // Applied to the same window, so the before and after lists have the same actions in the same
    // order and can be compared by index.
    builtIn.ApplyLanguage(0);
    QStringList after;
    for (QAction* a : builtIn.Actions)
        after << a->objectName() + "|" + a->text() + "|" + a->toolTip();
    // The help item takes the menu's text and the unmark-all command the question's;
    // everything else is as built in.
    for (int i = 0; i < before.size(); ++i)
        if (!before[i].startsWith("actHelp|") &&
            !before[i].startsWith("actUnmarkLearnedFromWordSet|"))
            QCOMPARE(after[i], before[i]);
    QCOMPARE(SharedTexts.Welcome, sharedBefore.Welcome);
    QCOMPARE(SharedTexts.NoExercise, sharedBefore.NoExercise);
    QCOMPARE(SharedTexts.Stat, sharedBefore.Stat);
    QCOMPARE(SharedTexts.ColumnTitles, sharedBefore.ColumnTitles);
    for (QString TSharedTexts::*text :
         {&TSharedTexts::ImportReport, &TSharedTexts::ImportLeft, &TSharedTexts::MoreLeft,
          &TSharedTexts::LogCaption, &TSharedTexts::ImportRunningQuestion,
          &TSharedTexts::ImportStoppedAtWindowClose, &TSharedTexts::SetTargetMet,
          &TSharedTexts::WordsAddedToSet, &TSharedTexts::FewerWordsAddedToSet,
          &TSharedTexts::CaseVariantQuestion, &TSharedTexts::WordListNotLoaded,
          &TSharedTexts::FileNotWritten, &TSharedTexts::HelpDamaged, &TSharedTexts::SqlTooLong,
          &TSharedTexts::BaseServerUnreachable, &TSharedTexts::BaseLoginRefused,
          &TSharedTexts::BaseServerNoBase, &TSharedTexts::BaseNoRights,
          &TSharedTexts::BaseConnectionLost})
        QCOMPARE(SharedTexts.*text, sharedBefore.*text);
}

void TstShell::mainWithoutStatKeepsStatTexts() {
    ProgramFolder folder;
    // Sixteen lines, indexes 0 to 15: actQuit uses the last of them, while the hint of actNew, at
    // index 19, has no line and keeps its built-in text.
    QStringList main(16, "x");
    main[15] = ""; // an empty line gives an empty caption
    QVERIFY(textfile::WriteLines(folder.file("Lexaro_en.lng"),
                                 QStringList{"<main>"} + main + QStringList{"<dialogs>", "Open!"}));
    TfMain w;
    w.ApplyLanguage(1);
    QCOMPARE(w.actQuit->text(), QString());
    QCOMPARE(w.actAbout->text(), QString("x"));
    QCOMPARE(w.actNew->toolTip(), QString::fromUtf8("Новое...")); // beyond the section
    // The shared statistics texts come as a block from <stat>; without that section the defaults
    // stay in place.
    QCOMPARE(SharedTexts.Stat, TSharedTexts::DefaultStatTexts());
    QCOMPARE(SharedTexts.OpenTitle, QString::fromUtf8("Открыть")); // <stat> missing: stop

    // "<stat>" present but "<main>" empty: nothing at all.
    QVERIFY(textfile::WriteLines(folder.file("Lexaro_en.lng"),
                                 {"<main>", "<stat>", "S0", "<dialogs>", "O"}));
    // A second window starts with built-in captions again; the first one still carries the texts
    // replaced above.
    TfMain w2;
    w2.ApplyLanguage(1);
    QCOMPARE(SharedTexts.Stat[0], QString::fromUtf8("Всего в базе"));
    QCOMPARE(w2.actQuit->text(), QString::fromUtf8("Выход"));
}

void TstShell::toolButtonHintsFollowTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 1;
    QTest::newRow("Russian after English") << 0;
}

// The tool buttons that are not bound to an action take their hints from the section.
void TstShell::toolButtonHintsFollowTheLanguage() {
    QFETCH(int, language);
    ProgramFolder folder;
    folder.copyLanguageFiles();
    TfMain w;
    // English goes first in both rows. For the Russian row this means the hints must truly be
    // replaced, as a window that ignored the file would still look right with its built-in Russian
    // texts.
    w.ApplyLanguage(1);
    w.ApplyLanguage(language);
    QStringList section;
    ReadLanguageSection(folder.file(language == 1 ? "Lexaro_en.lng" : "Lexaro_ru.lng"), "<main>",
                        section);
    // Each entry names a button and the position in <main> of the text its hint must show.
    TTextPlaceList hints;
    hints.Hint("ToolButton10", 25);
    hints.Hint("tbtRefresh", 26);
    hints.Hint("ToolButton18", 109);
    hints.Hint("ToolButton3", 110);
    hints.Hint("ToolButton49", 125);
    hints.Hint("ToolButton25", 152);
    const QStringList wrong = TextMismatches(&w, hints.places, section);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
}

// Qt's own texts: standard buttons and the file dialog.
void TstShell::qtTextsFollowTheLanguage() {
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
        QSKIP("Qt's translations (qt6-translations-l10n) are not installed");
    ProgramFolder folder;
    folder.copyLanguageFiles();
    // A new button box is made for each call, since its text is looked up when the button is
    // created; an old box could show the language of an earlier moment.
    const auto yes = [] {
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No);
        return box.button(QDialogButtonBox::Yes)->text();
    };
    const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    // Checks a button and the file dialog together, so a translation that reaches only one of them
    // is noticed.
    const auto english = [&](bool on) {
        QCOMPARE(yes() == "&Yes", on);
        QCOMPARE(lookIn() == "Look in:", on);
    };

    TfMain w; // the built-in texts are Russian
    english(false);
    QCOMPARE(yes(), QString::fromUtf8("&Да"));
    w.ApplyLanguage(1);
    english(true);
    w.ApplyLanguage(0);
    english(false);
    // A language whose file is missing leaves the texts that were last applied.
    QVERIFY(QFile::remove(folder.file("Lexaro_en.lng")));
    w.ApplyLanguage(1);
    // Qt's texts stay Russian along with the program's own; switching them alone would mix two
    // languages in one window.
    english(false);
    // Called directly, Qt's translation needs no language file of the program, which shows that
    // the refusal above came from ApplyLanguage.
    ApplyQtTranslations(QtLocaleOfLanguage(1));
    english(true);
}

// ------------------------------------------------------------ start-up

void TstShell::firstStartWithMissingBase() {
    ProgramFolder folder;
    // Naming a base that does not exist raises nothing yet; the message is expected only once the
    // shown window goes through its start-up.
    TDM dm(folder.file("words.fdb")); // no such file
    DM = &dm;
    QStringList shown;
    int windows = 0;
    // Looks for the message window every 10 ms and stops after the first one. It is a
    // std::function because the lambda has to pass itself to the timer. Since it stops, a later
    // message needs an answer of its own, as given below.
    std::function<void()> watch = [&] {
        if (auto* m = qobject_cast<TfMyMessage*>(QApplication::activeModalWidget())) {
            ++windows;
            shown << m->Label1->text();
            m->btOk->click();
        }
        if (windows == 0)
            QTimer::singleShot(10, watch);
    };
    QTimer::singleShot(0, watch);
    {
        TfMain w;
        w.show();
        QCOMPARE(w.windowTitle(), QString("Lexaro"));
        QCOMPARE(w.pos(), QPoint(100, 100));
        QCOMPARE(w.size(), w.DesignSize());
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QCOMPARE(w.PageControl3->currentIndex(), 0);
        // There is no settings file in the new folder, which is what makes this a first run with
        // default place and size.
        QVERIFY(w.FirstRun);
        QTRY_COMPARE(windows, 1);
        // The user's sentence, then the engine's own text.
        QVERIFY2(shown[0].startsWith(SharedTexts.BaseMissing + "\n\ntry connect to database : ") &&
                     !shown[0].endsWith("try connect to database : "),
                 qPrintable(shown[0]));
        QTest::qWait(300);
        QCOMPARE(windows, 1); // once
        // The window stays usable.
        w.PageControl1->setCurrentIndex(1);
        QVERIFY(w.actDelete->shortcuts().contains(QKeySequence(Qt::Key_F8)));
        // A command that needs the store tries again and says so.
        whenModal([&](QWidget* m) {
            shown << static_cast<TfMyMessage*>(m)->Label1->text();
            QTest::keyClick(m, Qt::Key_Escape);
        });
        // EnsureConnected shows its message before it returns, so the answer has been prepared
        // above; false tells the calling command to give up.
        QVERIFY(!w.EnsureConnected());
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[1].startsWith(SharedTexts.BaseMissing));
    }
    // DM points at a local object and must not keep doing so after this function ends.
    DM = nullptr;
    const TIniFile ini(folder.file("Lexaro.ini"));
    // The close has created the settings file, and with rtf=0 in it the next start no longer
    // counts as the first.
    QCOMPARE(ini.ReadString("Main", "rtf", ""), QString("0"));
    QCOMPARE(ini.ReadInteger("Position", "Left", 0), 100);
}

namespace {

// A file that cannot be opened gives a marker instead of no bytes. A base that was missing before
// and exists afterwards, even empty, is then seen as a change.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

void TstShell::baseFaultsAtStartUp_data() {
    QTest::addColumn<QString>("fault");
    // The row's name is also the fault the test prepares, compared as text. The last one, "held by
    // another copy", is handled by the final else and has no comparison of its own.
    for (const char* f : {"missing", "zero bytes", "random bytes", "cut short", "read-only",
                          "read-only folder", "held by another copy"})
        QTest::newRow(f) << QString(f);
}

// Each fault of the base at start-up: one message that says it in the user's words,
// a window that stays usable, and nothing written into the base.
void TstShell::baseFaultsAtStartUp() {
    QFETCH(QString, fault);
    ProgramFolder folder;
    const QString base = folder.file("words.fdb");
    QString expected;
    QProcess other;
    if (fault == "missing") {
        expected = SharedTexts.BaseMissing;
    } else if (fault == "zero bytes") {
        QFile f(base);
        // Opening for writing creates the file; nothing is written, so it stays at zero bytes, and
        // the block's end closes it.
        QVERIFY(f.open(QIODevice::WriteOnly));
        expected = SharedTexts.BaseEmpty;
    } else if (fault == "random bytes") {
        QFile f(base);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 65,536 random bytes, enough that the file cannot be turned down for its size alone. The
        // file is closed at the end of this block, so the bytes are on disk before the base is
        // opened.
        QByteArray junk(64 * 1024, '\0');
        for (char& c : junk)
            c = char(QRandomGenerator::global()->bounded(256));
        f.write(junk);
        expected = SharedTexts.BaseNotABase;
    } else if (fault == "cut short") {
        // A whole base of which only the first pages arrived.
        QString error;
        QVERIFY2(CreateWordBase(base, &error), qPrintable(error));
        // Keeps the first 32,768 bytes of a properly made base, so its beginning is genuine and
        // only the rest is missing; this has to be told apart from random bytes.
        QVERIFY(QFile::resize(base, 2 * 16384));
        expected = SharedTexts.BaseDamaged;
    } else {
        QString error;
        QVERIFY2(CreateWordBase(base, &error), qPrintable(error));
        if (fault == "read-only") {
            QVERIFY(QFile::setPermissions(base, QFile::ReadOwner | QFile::ReadGroup));
            expected = SharedTexts.BaseReadOnly;
        } else if (fault == "read-only folder") {
            // The base itself is fine; what cannot be saved is the program's own files.
            QVERIFY(QFile::setPermissions(folder.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            expected = SharedTexts.ReadOnlyFolder;
        } else {
            // The program is copied beside the base and started there, so that it takes this
            // folder's words.fdb for its own.
            QVERIFY(QFile::copy(LEXARO_PROGRAM, folder.file("Lexaro")));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Lets the second copy run without a display.
            env.insert("QT_QPA_PLATFORM", "offscreen");
            other.setProcessEnvironment(env);
            other.setWorkingDirectory(folder.dir.path());
            other.start(folder.file("Lexaro"), {});
            QVERIFY(other.waitForStarted(10000));
            // The other copy has the base once its lock names it.
            const auto holder = [&] {
                // The first line of the lock file is the holder's process number. An absent lock
                // gives 0, which no started process has, so the wait below simply goes on.
                QFile lock(TDM::InstanceLockFile(base));
                return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
            };
            QTRY_COMPARE_WITH_TIMEOUT(holder(), other.processId(), 20000);
            expected = SharedTexts.BaseInUseByLexaro;
        }
    }
    // Taken after the fault has been prepared and before the store sees the file, so any
    // difference later comes from the start-up.
    const QByteArray before = fileBytes(base);

    TDM dm(base);
    DM = &dm;
    QStringList shown;
    whenModal([&](QWidget* m) {
        shown << static_cast<TfMyMessage*>(m)->Label1->text();
        QTest::keyClick(m, Qt::Key_Escape);
    });
    {
        TfMain w;
        w.show();
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(expected), qPrintable(shown[0]));
        QTest::qWait(200);
        QCOMPARE(shown.size(), 1); // one message
        // The window stays usable.
        w.PageControl1->setCurrentIndex(1);
        QCOMPARE(w.PageControl1->currentIndex(), 1);
        const bool baseFine = fault == "read-only folder";
        // An unwritable folder is the one fault here that does not keep the base from opening; in
        // the other cases the program runs without one.
        QCOMPARE(dm.Connected(), baseFine);
        if (!baseFine) {
            whenModal([&](QWidget* m) {
                shown << static_cast<TfMyMessage*>(m)->Label1->text();
                QTest::keyClick(m, Qt::Key_Escape);
            });
            // A repeated attempt has to give the same explanation, not a different error caused by
            // what the first attempt left behind.
            QVERIFY(!w.EnsureConnected());
            QTRY_COMPARE(shown.size(), 2);
            QVERIFY(shown[1].startsWith(expected));
        }
    }
    DM = nullptr;
    // The base is released before its bytes are compared and before the folder is cleared away.
    dm.Disconnect();
    // Two cases are left out: with the read-only folder the base was really opened, and in the
    // other one a second process is using the file.
    if (fault != "read-only folder" && fault != "held by another copy")
        QCOMPARE(fileBytes(base), before); // nothing written
    // Gives back the right to write, without which the temporary folder's content could not be
    // deleted.
    QFile::setPermissions(folder.dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (other.state() != QProcess::NotRunning) {
        // Ended and waited for before the folder goes, as the process still has the base and its
        // lock open there.
        other.terminate();
        QVERIFY(other.waitForFinished(30000));
    }
}

// ------------------------------------------------------------ help

void TstShell::helpShowsTheShippedFile() {
    ProgramFolder folder;
    QVERIFY(QFile::copy(ResourceFile("Help.htm"), folder.file("Help.htm")));
    TfMain w;
    w.show();
    w.actHelp->trigger();
    auto* help = w.findChild<THelpWindow*>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), QString::fromUtf8("Lexaro — справка"));
    QVERIFY(help->Browser->toPlainText().contains(QString::fromUtf8("Тренажер")));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // At least 600 pixels, or 80 per cent of a narrow screen: at 700 pixels of width 560 are
    // enough, from 750 on the full 600 are needed.
    QVERIFY(help->width() >= std::min(600, screen.width() * 8 / 10)); // room for its tables
    QVERIFY(screen.contains(help->frameGeometry()));

    // Esc closes it; Help again shows the same window.
    help->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(help));
    // Sent to the browser, which fills the window and would normally have the focus; Escape must
    // get through it to the window.
    QTest::keyClick(help->Browser, Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    w.actHelp->trigger();
    QVERIFY(help->isVisible());
    // Closing only hides the window, and the second call shows it again, so no further window
    // piles up under the main one.
    QCOMPARE(w.findChildren<THelpWindow*>().size(), 1);
}

void TstShell::helpFollowsItsLinks() {
    ProgramFolder folder;
    QString page = "<html><head><title>Own help</title></head><body><h1>Start</h1>"
                   "<p><a href=\"#end\">to the end</a> and <a href=\"https://example.org/more\">"
                   "to the web</a></p>";
    // The 300 paragraphs push the target below the visible part; otherwise the jump would not move
    // the scroll bar and could not be seen.
    page += QString("<p>filler</p>").repeated(300) +
            "<h2><a name=\"end\"></a>The end</h2></body></html>";
    QVERIFY(textfile::WriteLines(folder.file("Help.htm"), {page}));
    UrlCatcher catcher;
    // Web addresses opened through QDesktopServices now go to the catcher, so the test opens no
    // real browser. The handler is process-wide and the catcher local, so it is removed again
    // straight after the click.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    TfMain w;
    w.actHelp->trigger();
    auto* help = w.findChild<THelpWindow*>();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QCOMPARE(help->windowTitle(), QString("Own help"));
    QCOMPARE(help->Browser->verticalScrollBar()->value(), 0);

    clickLink(help->Browser, "to the web");
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://example.org/more")});
    // The web link is handed to the system and the help window stays on its own page, while the
    // link within the page below is followed in the window.
    QCOMPARE(help->Browser->source().fileName(), QString("Help.htm"));

    clickLink(help->Browser, "to the end");
    QTRY_VERIFY(help->Browser->verticalScrollBar()->value() > 0);
    QCOMPARE(help->Browser->source().fragment(), QString("end"));
}

void TstShell::helpMissing() {
    ProgramFolder folder;
    TfMain w;
    QString shown;
    whenModal([&](QWidget* m) {
        shown = static_cast<TfMyMessage*>(m)->Label1->text();
        QTest::keyClick(m, Qt::Key_Escape);
    });
    w.actHelp->trigger();
    QCOMPARE(shown, QString::fromUtf8("Help.htm не найден."));
    // The file is looked for before a window is made, so there is no empty help window left behind
    // the message.
    QVERIFY(!w.findChild<THelpWindow*>());
}

void TstShell::helpRefusesADamagedFile_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("shown");
    const auto page = [](const QString& body) {
        return "<html><head><title>Own help</title></head><body>" + body + "</body></html>";
    };
    // Repeats the opening and closing tags depth times around one word, so the result is well
    // formed however deep it is.
    const auto nested = [](const QString& open, const QString& close, int depth) {
        return open.repeated(depth) + "deep" + close.repeated(depth);
    };
    const QString table = "<table><tr><td>", tableEnd = "</td></tr></table>";
    // What froze the program: some 30,000 tables inside one another.
    QTest::newRow("tables nested 30,000 deep") << page(nested(table, tableEnd, 30000)) << false;
    // Marks the limit from the outside: four tables inside one another are refused, while the last
    // row, two nested in an outer one and so three deep, is accepted.
    QTest::newRow("tables nested 4 deep") << page(nested(table, tableEnd, 4)) << false;
    // Depth is bounded for plain blocks too, not only for tables.
    QTest::newRow("blocks nested 1,000 deep") << page(nested("<div>", "</div>", 1000)) << false;
    // 2,500 rows of two cells with hardly any nesting: the number of cells is limited
    // independently of the depth.
    QTest::newRow("a table of 5,000 cells")
        << page("<table>" + QString("<tr><td>a</td><td>b</td></tr>").repeated(2500) + "</table>")
        << false;
    QTest::newRow("600 KB") << page(QString("<p>line</p>\n").repeated(60000)) << false;
    // Within the bounds, however it is written.
    QTest::newRow("tables 3 deep, side by side, unclosed cells")
        << page(QString("<table><tr><td>" + nested(table, tableEnd, 2) + "<td>b</table>")
                    .repeated(50) +
                QString("<p>para<br>line<img src=\"x.png\"><hr/>").repeated(200) +
                "<!-- <table><table><table><table> -->")
        << true;
}

// A help file beyond what the window lays out opens no window, and says it is
// damaged instead of keeping the program busy; the main window stays usable.
void TstShell::helpRefusesADamagedFile() {
    QFETCH(QString, page);
    QFETCH(bool, shown);
    ProgramFolder folder;
    QVERIFY(textfile::WriteLines(folder.file("Help.htm"), {page}));
    TfMain w;
    w.show();
    ModalAnswerer answers;
    w.actHelp->trigger();
    auto* help = w.findChild<THelpWindow*>();
    // Copied at once, as the trigger has already returned and any message has been answered by
    // then.
    const QStringList messages = answers.messages;
    if (shown) {
        QCOMPARE(messages, QStringList{});
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->windowTitle(), QString("Own help"));
        return;
    }
    QCOMPARE(messages, QStringList{SharedTexts.HelpDamaged.arg(
                           QDir::toNativeSeparators(folder.file("Help.htm")))});
    // The window must not exist at all, not even hidden, or the next call for help could bring it
    // up.
    QVERIFY(!help);
    QVERIFY(w.isEnabled() && w.isVisible());
}

// A page the help links to is held to the same bounds: the window says that page is
// damaged and can go back.
void TstShell::helpLinkToADamagedPageSaysSo() {
    ProgramFolder folder;
    QVERIFY(textfile::WriteLines(folder.file("Help.htm"),
                                 {"<html><head><title>Own help</title></head><body>"
                                  "<p><a href=\"more.htm\">more help</a></p></body></html>"}));
    // 20,000 tables opened and none closed: the check has to count depth from the opening tags and
    // may not rely on matching ends.
    QVERIFY(textfile::WriteLines(folder.file("more.htm"),
                                 {QString("<table><tr><td>").repeated(20000)}));
    TfMain w;
    w.actHelp->trigger();
    auto* help = w.findChild<THelpWindow*>();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    clickLink(help->Browser, "more help");
    QTRY_COMPARE(help->Browser->source().fileName(), QString("more.htm"));
    // Here the explanation takes the place of the page inside the browser, with no message window,
    // because a help window is already open to show it.
    QCOMPARE(help->Browser->toPlainText(),
             SharedTexts.HelpDamaged.arg(QDir::toNativeSeparators(folder.file("more.htm"))));
    // The damaged page still counts as a step in the history, so "back" leads to the page that
    // linked to it.
    QVERIFY(help->Browser->isBackwardAvailable());
    help->Browser->backward();
    QCOMPARE(help->Browser->source().fileName(), QString("Help.htm"));
    QVERIFY(help->Browser->toPlainText().contains("more help"));
}

// Word wrapping a long run with no place to break costs time growing with the square
// of its length; the SQL page's editor wraps such text anywhere, and only while the
// text holds one.
void TstShell::statementEditWrapsARunWithoutBreaksAnywhere() {
    ProgramFolder folder;
    TfMain w;
    w.show();
    QPlainTextEdit* memo = w.MemoSQL;
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The run is 8 x 20,000 = 160,000 letters without a blank. The words around it have blanks, so
    // one long run is enough to change the mode for the whole text.
    const QString run =
        "select * from words where word in ('" + QString("abcdefgh").repeated(20000) + "')";
    QApplication::clipboard()->setText(run);
    memo->setFocus();
    memo->selectAll();
    QTest::keySequence(memo, QKeySequence::Paste);
    QCOMPARE(memo->toPlainText(), run);
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAnywhere);
    // The document's own option is checked as well as the editor's property, since the layout goes
    // by the document's.
    QCOMPARE(memo->document()->defaultTextOption().wrapMode(), QTextOption::WrapAnywhere);
    // Typed text and text set from a file are judged alike.
    memo->setPlainText("select * from words\nwhere word = 'cat'");
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A run of exactly the limit is still wrapped at words. The letter typed next makes it one
    // longer and switches the mode, and removing it switches back, so the check must follow each
    // edit in both directions.
    memo->setPlainText(QString(TStatementEdit::kLongestWordWrappedRun, 'a'));
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // setPlainText leaves the cursor at the start; moving it makes the letter extend the run the
    // way a user's typing would.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_B);
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAnywhere);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TstShell::statementEditRefusesAPastePastItsLimit_data() {
    QTest::addColumn<QString>("there");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("refused");
    // The editor under test takes 20 bytes: 5 + 15 = 20 is accepted and 5 + 16 = 21 in the next
    // row is not.
    QTest::newRow("up to the limit") << "12345" << false << QString(15, 'x') << false;
    QTest::newRow("one byte past it") << "12345" << false << QString(16, 'x') << true;
    // Counted in bytes, as the engine counts them: a Cyrillic letter takes two.
    QTest::newRow("Cyrillic past it") << "" << false << QString::fromUtf8("ж").repeated(11) << true;
    // The 20 bytes that are replaced do not count: 20 - 20 + 20 = 20. Counted without the
    // selection's removal it would be 40 and be refused wrongly.
    QTest::newRow("replacing a selection") << QString(20, 'o') << true << QString(20, 'x') << false;
}

void TstShell::statementEditRefusesAPastePastItsLimit() {
    QFETCH(QString, there);
    QFETCH(bool, selectAll);
    QFETCH(QString, pasted);
    QFETCH(bool, refused);
    ProgramFolder folder;
    TStatementEdit edit(20);
    edit.show();
    edit.setPlainText(there);
    // Puts the paste behind the existing text, which the expected there + pasted relies on.
    edit.moveCursor(QTextCursor::End);
    if (selectAll)
        edit.selectAll();
    QApplication::clipboard()->setText(pasted);
    ModalAnswerer answers;
    edit.paste();
    if (!refused) {
        QCOMPARE(answers.messages, QStringList{});
        QCOMPARE(edit.toPlainText(), selectAll ? pasted : there + pasted);
        return;
    }
    // A paste that is too long is refused as a whole; shortening it to fit would leave a statement
    // the user did not write.
    QCOMPARE(edit.toPlainText(), there);
    // The message names the size the text would have had, existing and pasted bytes together, in
    // kilobytes rounded up: (21 + 1023) / 1024 = 1. The limit of 20 bytes comes out as 0
    // kilobytes, hence the second argument.
    const qsizetype bytes = there.toUtf8().size() + pasted.toUtf8().size();
    QCOMPARE(answers.messages,
             QStringList{SharedTexts.SqlTooLong.arg((bytes + 1023) / 1024).arg(0)});
}

LEXARO_DESKTOP_TEST_MAIN(TstShell)
#include "tst_shell.moc"
