// The search window and the About window with real widgets on the offscreen
// platform: what a search asks of the main window, keys, hiding, the saved
// position, the language sections and the About window's texts and link.
#include "UrlCatcher.h"
#include "browser/About.h"
#include "browser/uSearch.h"
#include "platform/textfile/TextFile.h"
#include "uGlobals.h"
#include "uIniFile.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "Modal.h"
#include "ProgramFolder.h"

#include <functional>

namespace {

// A program folder of its own for each test: settings and language files.
struct SearchFolder : ProgramFolder {
    // "en" copies the shipped English file; anything else is written as the file.
    void englishFile(const QString& source) const {
        const QString target = file("Lexaro_en.lng");
        // The bare word "en" is a switch, so a file holding just that word can't be made here.
        // Splitting keeps empty pieces: "<about>\n\n<delquest>" becomes three lines with an empty
        // one in the middle, which a row of aboutCaption depends on.
        if (source == QLatin1String("en"))
            QVERIFY(QFile::copy(ResourceFile("Lexaro_en.lng"), target));
        else
            QVERIFY(textfile::WriteLines(target, source.split(QLatin1Char('\n'))));
        // Reached only once the file is in place. A failing QVERIFY above returns from this helper
        // alone, so the language stays as it was while the calling test runs on.
        ProgramSettings.Language = 1;
    }
};

// Stands in for the main window that owns the search window.
struct Owner {
    // A window made with this widget as its parent is deleted along with it, so leaving the scope
    // of an Owner also ends the search window it owns.
    QWidget w;
    Owner() {
        // The right edge comes to 50 + 700 = 750 and the bottom to 50 + 500 = 550. The middle is
        // near (400, 300), so a 362 x 334 About box centred there fits on the screen too.
        w.setGeometry(50, 50, 700, 500); // inside the 800 x 600 offscreen screen
        w.show();
    }
};

// The order is shared with builtInSearchTexts() and the rows of searchLanguage, which compare
// whole lists. Places 5 and 6 must stay the two search buttons, because searchLanguage checks the
// actions' texts against them by index.
QStringList searchTexts(const TfSearch& w) {
    return {w.windowTitle(),    w.Label1->text(),       w.GroupBox2->title(), w.rbtLang1->text(),
            w.rbtLang2->text(), w.btSearchDown->text(), w.btSearchUp->text(), w.btClose->text(),
            w.rbtVerb2->text(), w.rbtVerb3->text()};
}

QStringList builtInSearchTexts() {
    // The first two entries are equal because the window's title and the label above the edit
    // field show the same text. The list is what the window shows in Russian, and also where a
    // language file gives no line for a text.
    return {QString::fromUtf8("Что искать"),
            QString::fromUtf8("Что искать"),
            QString::fromUtf8("Где искать"),
            QString::fromUtf8("В словах"),
            QString::fromUtf8("В переводах"),
            QString::fromUtf8("Искать ниже (F7)"),
            QString::fromUtf8("Искать выше (ctrl+F7)"),
            QString::fromUtf8("Закрыть"),
            QString::fromUtf8("В глаголах формы 2"),
            QString::fromUtf8("В глаголах формы 3")};
}

int searchWindowCount() {
    int n = 0;
    // topLevelWidgets() lists hidden windows as well, so a search window that was closed but not
    // deleted is still counted.
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<TfSearch*>(w) != nullptr;
    return n;
}

// Types the text key by key (QTest::keyClicks only knows Latin-1).
void type(QWidget* w, const QString& text) {
    // The key code is taken from the capital letter, as Qt numbers its letter keys, while the
    // event's text carries the character in its real case. The edit field inserts that text, so
    // capitals need no Shift modifier.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

// Clicks the round indicator: only it and the text take clicks.
void choose(QRadioButton* rb) {
    // Without a position mouseClick aims at the widget's centre, which in a button wider than its
    // text can lie beyond the text and choose nothing. Six pixels from the left edge, at half
    // height, hits the indicator.
    QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(6, rb->height() / 2));
}

void activate(QWidget* w) {
    // A widget gets the application's keyboard focus only while its window is active, so tests
    // that check focusWidget() or send shortcuts have to wait for activation first. On a timeout
    // the failure is recorded, but only this helper returns.
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Each test declares its SearchFolder before its windows. Locals are
// destroyed in reverse order, so the windows are gone before the folder with the settings and
// language files they use.
class TstSearch : public QObject {
    Q_OBJECT

private slots:
    void searchFieldAndText_data();
    void searchFieldAndText();
    void searchDirection_data();
    void searchDirection();
    void enterMovesFocusWithoutSearching_data();
    void enterMovesFocusWithoutSearching();
    void closingHidesAndKeepsChoice_data();
    void closingHidesAndKeepsChoice();
    void showSearchMakesOneOwnedWindow();
    void positionRoundTrip_data();
    void positionRoundTrip();
    void ownLook_data();
    void ownLook();
    void searchLanguage_data();
    void searchLanguage();

    void aboutTextsAndGeometry();
    void aboutCaption_data();
    void aboutCaption();
    void aboutCloses_data();
    void aboutCloses();
    void aboutHasNoInventedPage();
};

// ------------------------------------------------------------------ search

void TstSearch::searchFieldAndText_data() {
    // The radio column holds an object name for findChild, and field is the number the signal must
    // carry for that button. The lower column is the typed text in small letters with its blanks
    // untouched.
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("lower");
    // Lower-casing must reach beyond Latin letters, and the blank at the end must survive: "ЁЖ "
    // is asked for as "ёж ", not "ёж".
    QTest::newRow("words, Cyrillic capitals, trailing blank")
        << "rbtLang1" << QString::fromUtf8("ЁЖ ") << 0 << QString::fromUtf8("ёж ");
    QTest::newRow("translations, leading blanks")
        << "rbtLang2" << QString::fromUtf8("  Дом Книги") << 1 << QString::fromUtf8("  дом книги");
    QTest::newRow("verb form 2") << "rbtVerb2"
                                 << "WENT" << 2 << "went";
    QTest::newRow("verb form 3") << "rbtVerb3"
                                 << "GoNe" << 3 << "gone";
    // An empty field is not a reason to stay silent: the click must still give exactly one signal,
    // with an empty text.
    QTest::newRow("empty text still asks") << "rbtVerb3"
                                           << "" << 3 << "";
}

void TstSearch::searchFieldAndText() {
    QFETCH(QString, radio);
    QFETCH(QString, typed);
    QFETCH(int, field);
    QFETCH(QString, lower);
    SearchFolder folder;
    TfSearch w;
    activate(&w);
    QSignalSpy spy(&w, &TfSearch::SearchRequested);
    w.eSearch->setFocus();
    type(w.eSearch, typed);
    // The field keeps the capitals as typed; only the text sent with the signal is lower-cased.
    QCOMPARE(w.eSearch->text(), typed);
    choose(w.findChild<QRadioButton*>(radio));
    QTest::mouseClick(w.btSearchDown, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    // The signal's arguments are read by position: the field number, the text, then true for a
    // search downwards.
    QCOMPARE(spy[0][0].value<quint16>(), quint16(field));
    QCOMPARE(spy[0][1].toString(), lower);
    QCOMPARE(spy[0][2].toBool(), true);
}

void TstSearch::searchDirection_data() {
    // A name starting with "bt" is the object name of a button to click; any other value is read
    // as a key sequence.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("down");
    QTest::newRow("button down") << "btSearchDown" << true;
    QTest::newRow("button up") << "btSearchUp" << false;
    QTest::newRow("F7") << "F7" << true;
    QTest::newRow("Ctrl+F7") << "Ctrl+F7" << false;
}

void TstSearch::searchDirection() {
    QFETCH(QString, trigger);
    QFETCH(bool, down);
    SearchFolder folder;
    TfSearch w;
    activate(&w);
    w.eSearch->setFocus();
    QTest::keyClicks(w.eSearch, "Ab");
    choose(w.rbtLang2);
    QSignalSpy spy(&w, &TfSearch::SearchRequested);
    // The keys are sent to the edit field, so these rows also show that the window's shortcuts
    // work from there. Whichever way is taken, the signal must carry the same field and text and
    // differ only in direction.
    if (trigger.startsWith(QLatin1String("bt")))
        QTest::mouseClick(w.findChild<QPushButton*>(trigger), Qt::LeftButton);
    else
        QTest::keySequence(w.eSearch, QKeySequence(trigger));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy[0][0].value<quint16>(), quint16(TfSearch::FieldTranslated));
    QCOMPARE(spy[0][1].toString(), QString("ab"));
    QCOMPARE(spy[0][2].toBool(), down);
}

void TstSearch::enterMovesFocusWithoutSearching_data() {
    // Enter walks in stages: from the edit field to the chosen radio button, and from a radio
    // button straight to the search button, not to the next radio button.
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("edit, Return") << "eSearch" << int(Qt::Key_Return) << "rbtLang1";
    QTest::newRow("edit, keypad Enter") << "eSearch" << int(Qt::Key_Enter) << "rbtLang1";
    QTest::newRow("radio button, Return") << "rbtLang1" << int(Qt::Key_Return) << "btSearchDown";
    QTest::newRow("last radio button, Return")
        << "rbtLang2" << int(Qt::Key_Return) << "btSearchDown";
}

void TstSearch::enterMovesFocusWithoutSearching() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    SearchFolder folder;
    TfSearch w;
    activate(&w);
    QTest::keyClicks(w.eSearch, "word");
    auto* start = w.findChild<QWidget*>(from);
    // A radio button is chosen before it gets the focus, so the rbtLang2 row starts with the focus
    // on the button that is also checked, and not on an unchecked neighbour of rbtLang1.
    if (auto* rb = qobject_cast<QRadioButton*>(start))
        rb->setChecked(true);
    start->setFocus();
    // Confirms the starting point; without this, a setFocus() that did nothing could let a row
    // pass without testing the move it names.
    QCOMPARE(QApplication::focusWidget(), start);
    QSignalSpy spy(&w, &TfSearch::SearchRequested);
    QTest::keyClick(start, Qt::Key(key));
    // Return must neither press a button nor close the window, which is what a dialog's default
    // button could otherwise cause.
    QCOMPARE(spy.count(), 0);
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    QCOMPARE(w.eSearch->text(), QString("word"));
}

void TstSearch::closingHidesAndKeepsChoice_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close button") << "btClose";
    QTest::newRow("close box") << "box";
}

void TstSearch::closingHidesAndKeepsChoice() {
    QFETCH(QString, how);
    SearchFolder folder;
    Owner owner;
    // The QPointer turns null if the window is deleted, which lets the checks after closing tell a
    // hidden window from a destroyed one.
    QPointer<TfSearch> w = TfSearch::ShowSearch(&owner.w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    type(w->eSearch, QString::fromUtf8("Кот "));
    choose(w->rbtVerb3);
    // Moves the focus off the edit field, so that finding it there after the second ShowSearch
    // proves that the call puts it back.
    w->btSearchUp->setFocus();

    if (how == QLatin1String("Esc"))
        QTest::keyClick(w->btSearchUp, Qt::Key_Escape);
    else if (how == QLatin1String("btClose"))
        QTest::mouseClick(w->btClose, Qt::LeftButton);
    else
        QVERIFY(w->close());
    // Lets events posted by the closing run before the window's state is checked.
    QApplication::processEvents();
    QVERIFY(w);
    QVERIFY(!w->isVisible());

    TfSearch* again = TfSearch::ShowSearch(&owner.w);
    QCOMPARE(again, w.data());
    QVERIFY(again->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(again));
    QCOMPARE(QApplication::focusWidget(), again->eSearch);
    // The text comes back exactly as typed, with its capital and its blank at the end; the
    // lower-casing done for a search never touches the field.
    QCOMPARE(again->eSearch->text(), QString::fromUtf8("Кот "));
    QVERIFY(again->rbtVerb3->isChecked());
    QCOMPARE(again->SearchField(), quint16(TfSearch::FieldVerb3));
}

void TstSearch::showSearchMakesOneOwnedWindow() {
    SearchFolder folder;
    Owner owner;
    // Hidden search windows count too, so this holds only if the tests run before have destroyed
    // theirs.
    QCOMPARE(searchWindowCount(), 0);
    TfSearch* first = TfSearch::ShowSearch(&owner.w);
    // Having a parent and still being a window of its own is what makes it an owned window: it is
    // deleted with the owner but is not laid out inside it.
    QCOMPARE(first->parentWidget(), &owner.w);
    QVERIFY(first->isWindow());
    QVERIFY(!first->isModal());
    QVERIFY(QTest::qWaitForWindowActive(first));
    QCOMPARE(QApplication::focusWidget(), first->eSearch);
    // The owner stays usable while the window is open.
    owner.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner.w));
    // The owner is the active window at this point, so the call has to find the existing window
    // and bring it forward again, which the wait below confirms.
    QCOMPARE(TfSearch::ShowSearch(&owner.w), first);
    QCOMPARE(searchWindowCount(), 1);
    QVERIFY(QTest::qWaitForWindowActive(first));

    // Fixed design: client 415 x 202, no resizing, at most 100 characters.
    QCOMPARE(first->size(), QSize(415, 202));
    QCOMPARE(first->minimumSize(), first->maximumSize());
    QVERIFY(!(first->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(first->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(first->eSearch->maxLength(), 100);
    QCOMPARE(first->font().pixelSize(), 11);
    QVERIFY(first->rbtLang1->isChecked());
    QCOMPARE(first->actSearchDown->shortcut(), QKeySequence(Qt::Key_F7));
    QCOMPARE(first->actSearchUp->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F7));
}

void TstSearch::positionRoundTrip_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("maximise");
    // The opened column is where the window must appear, and written is what the settings file
    // must hold after the window has been destroyed.
    QTest::addColumn<QPoint>("opened");
    QTest::addColumn<QPoint>("written");
    // Must equal the point the test moves the window to, since the rows without maximising expect
    // it in the file.
    const QPoint moved(230, 240);
    QTest::newRow("no file: defaults, then written")
        << QStringList() << false << QPoint(100, 100) << moved;
    // The [Main] entry is there to show that saving the position leaves other sections of the file
    // alone.
    QTest::newRow("saved position")
        << QStringList{"[Main]", "rtf=0", "[Search]", "Left=150", "Top=120"} << false
        << QPoint(150, 120) << moved;
    // Each coordinate falls back by itself: "abc" gives the default 100 for Left, while Top keeps
    // its 77.
    QTest::newRow("not a number reads as default")
        << QStringList{"[Search]", "Left=abc", "Top=77"} << false << QPoint(100, 77) << moved;
    // The window is moved to (230, 240) before it is maximised, yet the file must still say 150
    // and 120: closing in the maximised state writes no position at all.
    QTest::newRow("maximised keeps the file") << QStringList{"[Search]", "Left=150", "Top=120"}
                                              << true << QPoint(150, 120) << QPoint(150, 120);
}

void TstSearch::positionRoundTrip() {
    QFETCH(QStringList, settings);
    QFETCH(bool, maximise);
    QFETCH(QPoint, opened);
    QFETCH(QPoint, written);
    SearchFolder folder;
    if (!settings.isEmpty())
        QVERIFY(textfile::WriteLines(SettingsFileName(), settings));
    {
        // The settings are written before this block because the position is read when the window
        // opens. The block ends before the file is read back, so that a position saved as late as
        // the window's destruction is still seen.
        Owner owner;
        TfSearch* w = TfSearch::ShowSearch(&owner.w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->pos(), opened);
        w->move(230, 240);
        if (maximise) {
            w->setWindowState(Qt::WindowMaximized);
            QVERIFY(w->isMaximized());
        }
    } // the owner takes the window with it
    // The default of -1 is no position used in the rows, so a missing key can't pass for a saved
    // one.
    const TIniFile ini(SettingsFileName());
    QCOMPARE(ini.ReadInteger("Search", "Left", -1), written.x());
    QCOMPARE(ini.ReadInteger("Search", "Top", -1), written.y());
    if (settings.contains("rtf=0"))
        QCOMPARE(ini.ReadInteger("Main", "rtf", -1), 0);
}

void TstSearch::ownLook_data() {
    QTest::addColumn<bool>("own");
    QTest::newRow("own look") << true;
    QTest::newRow("system look") << false;
}

void TstSearch::ownLook() {
    QFETCH(bool, own);
    SearchFolder folder;
    // The flag is global, so it is put back before the first check: a failing QCOMPARE returns at
    // once and would leave the changed value to the tests that follow. The checks still see the
    // chosen look because the window takes its colours when it is created.
    const bool saved = OwnDrawLook;
    OwnDrawLook = own;
    TfSearch w;
    Owner other; // another window is left alone
    OwnDrawLook = saved;
    // The comparison's result is itself compared with the row's flag, so the system look row
    // demands that neither widget has the own colour.
    for (QWidget* x : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.GroupBox2)})
        QCOMPARE(x->palette().color(QPalette::Window) == OwnColor(), own);
    // Shows that the colour is set on the search window and not through the application's palette,
    // which would reach this widget too.
    QVERIFY(other.w.palette().color(QPalette::Window) != OwnColor());
}

void TstSearch::searchLanguage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("English file") << "en" << QStringList{"Find what",           "Find what",
                                                         "Where to search",     "In words",
                                                         "In translations",     "Search down (F7)",
                                                         "Search up (Ctrl+F7)", "Close",
                                                         "In verb form 2",      "In verb form 3"};
    // One line of the section can fill several texts: "Look for" sets places 0 and 1, "Where" sets
    // place 2, and places 3 to 9 keep their built-in Russian.
    QStringList shortSection = builtInSearchTexts();
    shortSection[0] = shortSection[1] = "Look for";
    shortSection[2] = "Where";
    QTest::newRow("short section leaves later texts")
        << "<search>\nLook for\nWhere\n<about>\nAbout" << shortSection;
    // The next heading ends the section, so "About" must not be taken as the search window's
    // title.
    QTest::newRow("empty section") << "<search>\n<about>\nAbout" << builtInSearchTexts();
    QTest::newRow("no section") << "<about>\nAbout" << builtInSearchTexts();
}

void TstSearch::searchLanguage() {
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    SearchFolder folder;
    folder.englishFile(file);

    TfSearch opened; // reads the language in force when created
    QCOMPARE(searchTexts(opened), texts);
    // The actions take the same texts as the buttons they stand for, so a change of language has
    // to reach both.
    QCOMPARE(opened.actSearchDown->text(), texts[5]);
    QCOMPARE(opened.actSearchUp->text(), texts[6]);

    // A window opened in Russian follows a later change, called by name.
    ProgramSettings.Language = 0;
    TfSearch changed;
    QCOMPARE(searchTexts(changed), builtInSearchTexts());
    ProgramSettings.Language = 1;
    // Calling by name works only while ApplyLanguage is a slot or marked invokable, and
    // invokeMethod returns false otherwise. A plain method would still compile but fail here.
    QVERIFY(QMetaObject::invokeMethod(&changed, "ApplyLanguage"));
    QCOMPARE(searchTexts(changed), texts);
}

// ------------------------------------------------------------------- About

void TstSearch::aboutTextsAndGeometry() {
    SearchFolder folder;
    Owner owner;
    // The box is placed by the owner's frame, so the owner has to be on the screen before the box
    // is made.
    QVERIFY(QTest::qWaitForWindowExposed(&owner.w));
    TAboutBox box(&owner.w);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QCOMPARE(box.windowTitle(), QString("About"));
    QCOMPARE(box.size(), QSize(362, 334));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(box.font().family(), QString("MS Sans Serif"));
    QCOMPARE(box.font().pixelSize(), 11);
    // Centres of whole-number rectangles are rounded, so a small difference is allowed. The two
    // distances are added: an offset of (1, -1) gives 2 and passes, (2, 1) gives 3 and fails.
    const QPoint off = box.frameGeometry().center() - owner.w.frameGeometry().center();
    QVERIFY2(off.manhattanLength() <= 2, qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));

    const QList<QPair<QLabel*, QString>> titles = {{box.lbProductName, "Product Name  :"},
                                                   {box.lbVersion, "Version  :"},
                                                   {box.lbAuthor, "Author  :"},
                                                   {box.lbPage, "Page  :"},
                                                   {box.lbWords, "Words  :"}};
    // The same order as titles and valueTexts: the loop pairs the three lists by index, so a new
    // row has to be added at the same place in each.
    const QList<QLabel*> values = {box.ProductName, box.Version, box.Author, box.lnkPage,
                                   box.Words};
    const QStringList valueTexts = {"Lexaro", "1.2.2", "The Lexaro project",
                                    "A desktop program for learning the words of a foreign "
                                    "language",
                                    "V. K. Mueller's English-Russian Dictionary (GPL-2+); "
                                    "SUBTLEXus word frequencies (ISC); levels: The CEFR-J "
                                    "Wordlist 1.5, Yukio Tono, TUFS (cited by its terms); "
                                    "Octanove Vocabulary Profile C1/C2 1.0, Octanove Labs "
                                    "(CC BY-SA 4.0)"};
    for (int i = 0; i < titles.size(); ++i) {
        QLabel* title = titles[i].first;
        QCOMPARE(title->text(), titles[i].second);
        QVERIFY(title->alignment() & Qt::AlignRight);
        QCOMPARE(title->parentWidget(), box.Panel1);
        QCOMPARE(values[i]->text(), valueTexts[i]);
        // Values stand on the title's row, to its right.
        QCOMPARE(values[i]->y(), title->y());
        // right() is the last column inside the title, so a value that starts beyond it does not
        // overlap the title.
        QVERIFY(values[i]->x() > title->geometry().right());
    }
    // The description is read whole, inside the panel.
    QVERIFY(box.lnkPage->wordWrap());
    // heightForWidth() is the height the wrapped text needs at the label's present width; a lower
    // label would cut off its last lines. The same test is made for the longer word list below.
    QVERIFY(box.lnkPage->height() >= box.lnkPage->heightForWidth(box.lnkPage->width()));
    QVERIFY(box.Panel1->rect().contains(box.lnkPage->geometry()));
    QVERIFY(box.Words->height() >= box.Words->heightForWidth(box.Words->width()));
    QVERIFY(box.Panel1->rect().contains(box.Words->geometry()));
    QVERIFY(box.Words->y() > box.lnkPage->geometry().bottom());

    QCOMPARE(box.btOk->text(), QString("Ok"));
    // The middle of 362 is 181, with one pixel allowed for rounding.
    QVERIFY(qAbs(box.btOk->geometry().center().x() - 362 / 2) <= 1);
    QVERIFY(box.btOk->y() > box.Panel1->geometry().bottom());
    // bottom() is the last row inside the button, and the rows of a window 334 high run from 0 to
    // 333.
    QVERIFY(box.btOk->geometry().bottom() < 334);
    // Own look: the window takes the colour, the panel keeps its own.
    QCOMPARE(box.palette().color(QPalette::Window), OwnColor());
    QVERIFY(box.Panel1->palette().color(QPalette::Window) != OwnColor());
}

void TstSearch::aboutCaption_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::newRow("English file") << "en"
                                  << "About";
    QTest::newRow("own caption") << QString::fromUtf8("<about>\nО программе\n<delquest>\nImport")
                                 << QString::fromUtf8("О программе");
    // No line and an empty line are different things. With the next heading directly below, the
    // built-in caption stays; in the following row the section has one empty line, and the caption
    // becomes empty.
    QTest::newRow("empty section keeps About") << "<about>\n<delquest>\nImport"
                                               << "About";
    QTest::newRow("empty first line") << "<about>\n\n<delquest>"
                                      << "";
}

void TstSearch::aboutCaption() {
    QFETCH(QString, file);
    QFETCH(QString, caption);
    SearchFolder folder;
    folder.englishFile(file);
    TAboutBox box;
    QCOMPARE(box.windowTitle(), caption);
}

void TstSearch::aboutCloses_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Ok") << false;
    QTest::newRow("Esc") << true;
}

void TstSearch::aboutCloses() {
    QFETCH(bool, escape);
    SearchFolder folder;
    Owner owner;
    // Both start at the failing value, so the test cannot pass if the handler is never called.
    bool answered = false, stillOpen = true;
    // Has to be set up before Execute, which returns only when the box has closed; the clicks and
    // keys are sent from inside that modal run.
    whenModal([&answered, &stillOpen, escape](QWidget* w) {
        auto* box = qobject_cast<TAboutBox*>(w);
        // A failure here leaves only the lambda. Because answered is set after it, the check
        // behind Execute fails as well if some other modal window came up.
        QVERIFY(box);
        answered = true;
        if (escape)
            QTest::keyClick(box->btOk, Qt::Key_Escape);
        else
            QTest::mouseClick(box->btOk, Qt::LeftButton);
        stillOpen = box->isVisible();
        if (stillOpen)
            box->done(-1); // do not hang the test
    });
    TAboutBox::Execute(&owner.w);
    QVERIFY(answered);
    QVERIFY(!stillOpen);
    // The search goes through the owner's children, where a box that was merely hidden would still
    // be found.
    QVERIFY(owner.w.findChildren<TAboutBox*>().isEmpty()); // freed when closed
}

// With no home page there is no link: the description opens nothing.
void TstSearch::aboutHasNoInventedPage() {
    SearchFolder folder;
    UrlCatcher catcher;
    // While a handler is set for a scheme, QDesktopServices passes its addresses to the catcher's
    // "open" slot, so a click that did open something would be recorded and no outside program
    // started.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.lnkPage, Qt::LeftButton);
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
    QVERIFY(catcher.urls.isEmpty());
    QVERIFY(box.lnkPage->cursor().shape() != Qt::PointingHandCursor);
    QVERIFY(!box.lnkPage->font().underline());
    QCOMPARE(QString(kProductPage), QString());

    // A link label, for when there is an address, still reports its clicks.
    TLinkLabel link("example.org", box.Panel1);
    // A child added to a parent that is already visible stays hidden until it is shown itself, and
    // the click needs a visible label.
    link.show();
    QSignalSpy clicked(&link, &TLinkLabel::Clicked);
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
}

// Makes the application object the widgets need and runs the tests. The moc file is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TstSearch)
#include "tst_search.moc"
