// The word list page on a real base: reloading and positioning, the SQL page's
// refusals, painting decisions, column fitting, the search walk and the commands
// on the current word.
#include "MainWindowFixture.h"
#include "Modal.h"
#include "ModalAnswerer.h"
#include "TestBase.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uConstructor.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uSearch.h"
#include "uWord.h"
#include "uWordList.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {


// Closes every information window that opens and keeps its text.
struct MessageCatcher {
    QStringList texts;
    QTimer timer;
    // The poll runs inside the nested event loop of a modal window, so it can press OK while the
    // command that opened the window is still waiting. Windows of another type fail the cast and
    // stay open, so a test that expects a question needs a different helper. The text is stored
    // before the click, because the window may be gone afterwards.
    MessageCatcher() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* m = qobject_cast<TfMyMessage*>(QApplication::activeModalWidget())) {
                texts << m->Label1->text();
                m->btOk->click();
            }
        });
        timer.start();
    }
};

// A main window with the word base pages on a fresh base holding a few words.
struct Fixture : MainWindowFixture {
    // Points to a child of the window, so it lives no longer than w. After a test resets or
    // replaces w, this pointer dangles and has to be looked up again.
    TWordListPage* page = nullptr;

    // The lambda passed to the base installs the word base pages while the window is being built;
    // findChild in the body relies on that having happened already.
    Fixture() : MainWindowFixture([](TfMain* m) { InstallBrowser(m); }) {
        page = w->findChild<TWordListPage*>();
    }
    // Inserts words with their translations ("" = NULL) and learned marks.
    int n = 100;
    // Writes to the base only; the list shows the rows after the next RefreshTable or refresh
    // command. Numbers run on from n across calls, so the first three words get 100, 101 and 102,
    // and several tests count on that. The texts are pasted into the statement between single
    // quotes, so a word with an apostrophe would break the insert.
    void words(const QList<std::tuple<QString, QString, bool>>& list) {
        for (const auto& [word, translated, hidden] : list)
            base.exec(QString("insert into words (N, word, translated, verb2, hidden) values "
                              "(%1, '%2', %3, null, %4)")
                          .arg(n++)
                          .arg(word)
                          .arg(translated.isEmpty() ? "null" : "'" + translated + "'")
                          .arg(hidden ? "1" : "null"));
    }
    QString current() const { return dm.cdsWords.FieldValue("word").toString(); }
    // Walks the rows by index in the order the list holds them, so comparing the result checks
    // both the content and the sorting.
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < dm.cdsWords.RecordCount(); ++i)
            out << dm.cdsWords.AsString(i, dm.cdsWords.FieldIndex("word"));
        return out;
    }
    // A failed QVERIFY marks the test as failed but returns from this helper only; the calling
    // test carries on with the cursor where it was.
    void go(const QString& word) { QVERIFY(dm.cdsWords.FindKey(word)); }
};

} // namespace

// Tests that need a window build their own Fixture, so changes to the list, the base or the filter
// don't carry over between them. A slot ending in _data fills the table of rows for the slot of
// the same name, which then runs once per row.
class TstBrowser : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the first test, so the icon theme is set before a window
    // is built.
    void initTestCase() { UseIconTheme(); }

    void listIsInWordOrderAndKeepsTheWord();
    void listCollatesByTheInterfaceLanguageUnderTheCLocale();
    void refreshPositions_data();
    void refreshPositions();
    void sqlPageRefusals_data();
    void sqlPageRefusals();
    void listRefusesANumberTwice_data();
    void listRefusesANumberTwice();
    void rowMarkFollowsTheCursorOnScreen();
    void learnedRowColors();
    void fitPairWidths_data();
    void fitPairWidths();
    void fitColumnPairOnAGrid();
    void reloadsKeepWidthsAndPlace_data();
    void reloadsKeepWidthsAndPlace();
    void search_data();
    void search();
    void constructorFiltersAndShowsItsText();
    void searchWindowDrivesTheList();
    void commandsReachTheBase();
    void editorStartsFromTheStoredWord();
    void staleRowChangesNothing_data();
    void staleRowChangesNothing();
    void deleteAsksFirst();
    void actionsFollowTheListAndJobs();
    void newWordOnAnEmptyBase();
    void infoPanelAndClipboard();
};

void TstBrowser::listIsInWordOrderAndKeepsTheWord() {
    Fixture f;
    f.words({{"pear", "груша", false}, {"Apple", "", false}, {"apple", "яблоко", true}});
    // A statement with its own order still shows the list in word order.
    QVERIFY(f.dm.RefreshTable(-1, "select * from words order by N desc", ""));
    QStringList sorted = f.listed();
    QCOMPARE(sorted.size(), 3);
    // Only the place of "pear" is fixed here. The two spellings of apple may come in either order;
    // the check below just wants both to be present.
    QCOMPARE(sorted.last(), QString("pear"));
    QVERIFY(sorted.indexOf("apple") >= 0 && sorted.indexOf("Apple") >= 0);

    // F12 reloads the whole base and stays on the same word, matched exactly.
    f.go("apple");
    f.w->actRefresh->trigger();
    QCOMPARE(f.current(), QString("apple"));
    f.go("Apple");
    // 'aaa' sorts before both apples and shifts them down one row. Keeping the row index instead
    // of the word would therefore leave the cursor on a different word after the reload.
    f.base.exec("insert into words (N, word) values (1, 'aaa')");
    f.w->actRefresh->trigger();
    QCOMPARE(f.current(), QString("Apple"));
    QCOMPARE(f.dm.cdsWords.RecordCount(), 4);
}

void TstBrowser::listCollatesByTheInterfaceLanguageUnderTheCLocale() {
    // A default-constructed QLocale copies the default in force, so this has to come before
    // setDefault.
    const QLocale before;
    QLocale::setDefault(QLocale::c()); // as under LC_ALL=C
    // A failing QCOMPARE returns from the test early; the guard still puts the old locale back, so
    // later tests don't run under C. It is declared before the fixture, so the window is destroyed
    // first.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    Fixture f; // Russian interface
    f.words({{"Banana", "", false},
             {"apple", "", false},
             {"яблоко", "", false},
             {"and", "", false},
             {"ёлка", "", false},
             {"Ель", "", false},
             {"Apple", "", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", "Apple"));
    // Plain code point order would give Apple, Banana, and, apple, Ель, яблоко, ёлка. The expected
    // order puts Cyrillic before Latin, treats ё as е, so that к before ь decides between ёлка and
    // Ель, and uses case only to break the tie between apple and Apple.
    QCOMPARE(f.listed(), (QStringList{"ёлка", "Ель", "яблоко", "and", "apple", "Apple", "Banana"}));
    QCOMPARE(f.current(), QString("Apple"));
    // The search walk follows the same order.
    f.go("яблоко");
    // The row after "яблоко" is "and", which contains an "a"; the second call starts from there
    // and must move on to "apple".
    f.page->SearchDown(0, "a");
    QCOMPARE(f.current(), QString("and"));
    f.page->SearchDown(0, "a");
    QCOMPARE(f.current(), QString("apple"));
}

// The fixture numbers the words from 100, so ant is 100, bee 101, cat 102 and dog 103. A num of -1
// means that no number is asked for.
void TstBrowser::refreshPositions_data() {
    QTest::addColumn<int>("num");
    QTest::addColumn<QString>("kWord");
    QTest::addColumn<QString>("expected");
    QTest::newRow("by number") << 102 << "" << "cat";
    QTest::newRow("by word") << -1 << "dog" << "dog";
    QTest::newRow("word is case-sensitive: stays") << -1 << "DOG" << "bee";
    QTest::newRow("no position: stays") << -1 << "" << "bee";
    QTest::newRow("missing number: stays") << 999 << "" << "bee";
}

void TstBrowser::refreshPositions() {
    QFETCH(int, num);
    QFETCH(QString, kWord);
    QFETCH(QString, expected);
    Fixture f;
    f.words({{"ant", "", false}, {"bee", "", false}, {"cat", "", false}, {"dog", "", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", ""));
    // The cursor starts on "bee", which is neither the first row nor a requested target. That way
    // "stays" can be told from a jump to the top and from a successful search.
    f.go("bee");
    QVERIFY(f.dm.RefreshTable(num, "", kWord));
    QCOMPARE(f.current(), expected);
}

// The second column is a part of the message that shows which check refused the statement; a
// refusal for another reason would fail the row.
void TstBrowser::sqlPageRefusals_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("delete") << "DELETE FROM words" << "SELECT";
    QTest::newRow("update") << "update words set hidden=1" << "SELECT";
    QTest::newRow("for update") << "select * from words with lock" << "permission";
    // The statement selects N and word, and the message has to list the remaining required columns
    // in this order.
    QTest::newRow("missing columns") << "select N, word from words"
                                     << "transkript, translated, verb2, transkript2, verb3, "
                                        "transkript3, hidden";
    // "Token unknown" is the Firebird parser's own wording, so this row expects the server's error
    // text to reach the user.
    QTest::newRow("not valid") << "selec * from words" << "Token unknown";
    // The column has the right name but holds a computed value. With N+1, the row of word 100
    // would carry number 101, and a command working by number would address another word.
    QTest::newRow("computed N")
        << "select N+1 as N, word, transkript, translated, verb2, transkript2, verb3, "
           "transkript3, hidden from words"
        << "Столбцы N должны быть столбцами таблицы WORDS";
    // With the two words of the test, the join gives 2 x 2 x 2 = 8 rows, so each number appears
    // four times.
    QTest::newRow("cross join") << "select w.* from words w, words a, words b"
                                << "больше одного раза";
    // gen_id with a step of 1000 would advance the generator although the statement is a select,
    // so looking at the first keyword isn't enough to refuse it.
    QTest::newRow("generator") << "select gen_id(NUMWORD, 1000) as x, w.* from words w"
                               << "USAGE";
    // The block returns all the required column names, so a check of the columns would pass it; it
    // is the form of the statement that must be refused.
    QTest::newRow("changes hidden in a block")
        << "execute block returns (N integer, word varchar(10), transkript varchar(1), "
           "translated varchar(1), verb2 varchar(1), transkript2 varchar(1), verb3 varchar(1), "
           "transkript3 varchar(1), hidden integer) as begin delete from words; suspend; end"
        << "SELECT";
}

void TstBrowser::sqlPageRefusals() {
    QFETCH(QString, sql);
    QFETCH(QString, messagePart);
    Fixture f;
    f.words({{"ant", "", false}, {"bee", "", true}});
    // The filter leaves one of the two words in the list. If a refused statement took its place,
    // the later checks would see a different set of rows.
    QVERIFY(f.dm.RefreshTable(-1, "select * from words where hidden=1", ""));
    // Must be alive before the command is triggered, since it is what presses OK in the message
    // window.
    MessageCatcher messages;
    f.w->PageControl1->setCurrentIndex(1);
    f.w->PageControl2->setCurrentWidget(f.w->TabSheet9);
    f.w->PageControl4->setCurrentWidget(f.w->TabSheet11);
    f.w->MemoSQL->setPlainText(sql);
    f.w->actApplySQL->trigger();
    QTRY_COMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts[0].contains(messagePart, Qt::CaseInsensitive),
             qPrintable(messages.texts[0]));
    // Base, list and the statement in force are as they were; the page stays.
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 2);
    QCOMPARE(f.listed(), QStringList{"bee"});
    QCOMPARE(f.w->PageControl4->currentWidget(), f.w->TabSheet11);
    // Runs the statement in force again. Getting only "bee" back shows that the refused text
    // didn't replace the filter, which the unchanged list alone would not prove.
    f.page->RefreshAfterChange(-1);
    QCOMPARE(f.listed(), QStringList{"bee"});

    // A select with a trailing semicolon is taken and switches to the list.
    f.w->MemoSQL->setPlainText("select * from words;\n");
    f.w->actApplySQL->trigger();
    QCOMPARE(f.dm.cdsWords.RecordCount(), 2);
    QCOMPARE(f.w->PageControl2->currentWidget(), f.w->TabSheet4);
    // The count is still the one from the refusal, so the accepted statement opened no message of
    // its own.
    QCOMPARE(messages.texts.size(), 1);
}

// The three values cover a small, a negative and a large number; the last is still below the
// 32-bit limit of 2147483647.
void TstBrowser::listRefusesANumberTwice_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("small") << 7;
    QTest::newRow("negative") << -7;
    QTest::newRow("large") << 2000000000;
}

void TstBrowser::listRefusesANumberTwice() {
    QFETCH(int, number);
    Fixture f;
    f.words({{"ant", "", false}});
    // The next insert takes n and then n + 1, so "bee" gets number - 1 and "cat" gets number
    // itself. For 7 that is 6 and 7, while "ant" keeps 100.
    f.n = number - 1;
    f.words({{"bee", "", false}, {"cat", "", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", "cat"));
    QCOMPARE(f.listed(), (QStringList{"ant", "bee", "cat"}));

    MessageCatcher messages;
    // The second half of the union returns "cat" once more, so one number occurs twice in a result
    // that is otherwise valid.
    QVERIFY(!f.dm.RefreshTable(-1,
                               QString("select * from words union all select * from words "
                                       "where N = %1")
                                   .arg(number),
                               ""));
    QTRY_COMPARE(messages.texts.size(), 1);
    QVERIFY2(
        messages.texts[0].contains(QString("\"cat\" (номер %1) больше одного раза").arg(number)),
        qPrintable(messages.texts[0]));
    // A refused reload must leave the former rows and the cursor alone, not an empty or
    // half-filled list.
    QCOMPARE(f.listed(), (QStringList{"ant", "bee", "cat"}));
    QCOMPARE(f.current(), QString("cat"));
}

void TstBrowser::rowMarkFollowsTheCursorOnScreen() {
    Fixture f;
    f.words({{"ant", "", false}, {"bee", "", false}, {"cat", "", false}});
    QTableView* grid = f.w->DBGrid1;
    f.w->PageControl1->setCurrentIndex(1);
    f.w->PageControl2->setCurrentWidget(f.w->TabSheet4);
    f.w->show();
    // The pictures below are read from the screen, so the window has to be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", "ant"));
    // Asks the model for the header texts, which checks the mark's logic apart from whether it was
    // painted.
    const auto marks = [&] {
        QStringList m;
        for (int r = 0; r < 3; ++r)
            m << f.page->Model()->headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
        return m;
    };
    // What the window last put on the screen, against the header drawn afresh.
    QWidget* header = grid->verticalHeader()->viewport();
    // Copies the header's rectangle from the window as it appears on the screen. If the cursor
    // moved and no repaint followed, this would still show the old mark.
    const auto shown = [&] {
        const QPoint at = header->mapTo(f.w.get(), QPoint(0, 0));
        return f.w->screen()
            ->grabWindow(f.w->winId(), at.x(), at.y(), header->width(), header->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // grab() makes the header paint itself anew, so this is how it should look for the present
    // state of the model. Both pictures are converted to one format, so that they compare by their
    // pixels.
    const auto drawn = [&] {
        return header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QString mark = QStringLiteral("\u25B6");
    QCOMPARE(marks(), (QStringList{mark, "", ""}));
    // Repainting happens later in the event loop, hence the repeated comparison instead of a
    // single one.
    QTRY_COMPARE(shown(), drawn());
    const QImage atFirst = shown();

    f.go("cat"); // the cursor moved by a command
    QCOMPARE(marks(), (QStringList{"", "", mark}));
    QTRY_COMPARE(shown(), drawn());
    // Guards the comparison itself: if the mark weren't visible in the pictures, shown and drawn
    // would agree whatever the cursor did.
    QVERIFY(shown() != atFirst);

    // A click in the grid moves the cursor and the mark.
    grid->selectionModel()->setCurrentIndex(f.page->Model()->index(1, 0),
                                            QItemSelectionModel::ClearAndSelect);
    QCOMPARE(f.current(), QString("bee"));
    QCOMPARE(marks(), (QStringList{"", mark, ""}));
    QTRY_COMPARE(shown(), drawn());
}

void TstBrowser::learnedRowColors() {
    // The first argument is the value of the hidden column, the second tells whether the focus is
    // there. A learned row has its own text colour with focus; without focus it takes the
    // palette's text colour.
    const auto focused = LearnedCellColors(1, true);
    QVERIFY(focused);
    QCOMPARE(focused->text, QColor(255, 255, 0));
    QCOMPARE(focused->background, QColor(255, 125, 190));
    const auto unfocused = LearnedCellColors(1, false);
    QVERIFY(unfocused);
    QCOMPARE(unfocused->background, QColor(208, 249, 193));
    QCOMPARE(unfocused->text, QApplication::palette().color(QPalette::WindowText));
    // NULL, 0 and 2 give no colours at all: only the value 1 counts as learned.
    QVERIFY(!LearnedCellColors(QVariant(), true));
    QVERIFY(!LearnedCellColors(0, false));
    QVERIFY(!LearnedCellColors(2, true));
}

// In the rows that have widths, first and second add up to free - 2, one pixel less per column. An
// odd width is halved to the even neighbour: 561 / 2 = 280.5 becomes 280, giving 279 and 280,
// while 563 / 2 = 281.5 becomes 282, giving 281 and 280. A first of -1 stands for no result.
void TstBrowser::fitPairWidths_data() {
    QTest::addColumn<int>("free");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("561") << 561 << 279 << 280;
    QTest::newRow("563") << 563 << 281 << 280;
    QTest::newRow("600") << 600 << 299 << 299;
    QTest::newRow("66") << 66 << 32 << 32;
    QTest::newRow("65 leaves them") << 65 << -1 << -1;
}

void TstBrowser::fitPairWidths() {
    QFETCH(int, free);
    QFETCH(int, first);
    QFETCH(int, second);
    const auto w = FitPairWidths(free);
    // For the row marked -1 the function must return no value; the return keeps the checks below
    // from reading an empty result.
    if (first < 0) {
        QVERIFY(!w);
        return;
    }
    QVERIFY(w);
    QCOMPARE(w->first, first);
    QCOMPARE(w->second, second);
}

void TstBrowser::fitColumnPairOnAGrid() {
    Fixture f;
    f.words({{"ant", "", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", ""));
    QTableView* grid = f.w->DBGrid1;
    grid->resize(1000, 300);
    FitColumnPair(grid, "translated", "word");
    // The width of a scroll bar depends on the style, so it is asked for, not written down. With
    // 16 pixels, free would be 1000 - 365 - 34 = 601.
    const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Others: transkript 80, verb2, transkript2, verb3, transkript3 70 each, +1 each; hidden 0.
    const int free = 1000 - (81 + 4 * 71) - (2 * bar + 2);
    const auto expected = FitPairWidths(free);
    // The first width goes to the column named first in the call: "translated" is column 2 and
    // "word" is column 0.
    QCOMPARE(grid->columnWidth(2), expected->first);
    QCOMPARE(grid->columnWidth(0), expected->second);
}

void TstBrowser::reloadsKeepWidthsAndPlace_data() {
    QTest::addColumn<QString>("reload");
    QTest::newRow("refresh") << "refresh";
    QTest::newRow("after a change") << "change";
    QTest::newRow("mark as learned") << "mark";
    QTest::newRow("filter") << "filter";
}

void TstBrowser::reloadsKeepWidthsAndPlace() {
    QFETCH(QString, reload);
    Fixture f;
    QList<std::tuple<QString, QString, bool>> many;
    // The numbers are padded to three digits, so that word order equals the order of insertion:
    // w000 is number 100 and w100 is number 200.
    for (int i = 0; i < 200; ++i)
        many.append({QString("w%1").arg(i, 3, 10, QChar('0')), "", false});
    f.words(many);
    QTableView* grid = f.w->DBGrid1;
    f.w->PageControl1->setCurrentIndex(1);
    f.w->PageControl2->setCurrentWidget(f.w->TabSheet4);
    f.w->resize(1100, 700);
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", "w100"));

    // The grid's size fitted the pair; a column the user dragged keeps its width too.
    const auto fitted = [grid] {
        const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Sums the columns outside the fitted pair as they are now, with one pixel for each. The
        // dragged width of column 1 therefore goes into the expected result.
        int others = 0;
        for (int c : {1, 3, 4, 5, 6})
            others += grid->columnWidth(c) + 1;
        return FitPairWidths(grid->width() - others - (2 * bar + 2));
    };
    // Has to come before FitColumnPair, so that the pair is fitted around the 123 pixels. The
    // reload must then keep this width as well as the two fitted ones.
    grid->horizontalHeader()->resizeSection(1, 123); // as a drag does
    FitColumnPair(grid, "translated", "word");
    const auto expected = fitted();
    QVERIFY(expected);
    QCOMPARE(grid->columnWidth(2), expected->first);
    QCOMPARE(grid->columnWidth(0), expected->second);

    // The current row sits a few rows below the top of the view.
    QTest::qWait(1);
    const int row = f.dm.cdsWords.RecNo();
    grid->scrollTo(f.page->Model()->index(row, 0), QAbstractItemView::PositionAtTop);
    // The scroll bar counts rows in one mode and pixels in the other, so moving back by three rows
    // means 3 or three row heights.
    const bool perItem = grid->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() -
                                        3 * (perItem ? 1 : grid->rowHeight(row)));
    const int y = grid->rowViewportPosition(row);
    // Confirms the starting place before the reload. w100 lies in the middle of 200 rows, so there
    // is room to scroll both ways and the view isn't held at an end.
    QCOMPARE(y, 3 * grid->rowHeight(row));

    // The four ways to reload must give the same result. RefreshAfterChange gets 100 + 100 = 200,
    // the number of w100, and the filter call names the word itself.
    if (reload == "refresh")
        f.w->actRefresh->trigger();
    else if (reload == "change")
        f.page->RefreshAfterChange(100 + 100);
    else if (reload == "mark")
        f.w->actMarkAsLearned->trigger();
    else
        QVERIFY(f.dm.RefreshTable(-1, "select * from words where word > 'w050'", "w100"));
    QCOMPARE(f.current(), QString("w100"));
    QCOMPARE(grid->columnWidth(1), 123);
    QCOMPARE(grid->columnWidth(2), expected->first);
    QCOMPARE(grid->columnWidth(0), expected->second);
    // The row is asked for again because the filter moves it: with w051 to w199 left, w100 goes
    // from row 100 to row 49. Its distance from the top of the view must still be y.
    QCOMPARE(grid->rowViewportPosition(f.dm.cdsWords.RecNo()), y);
}

void TstBrowser::search_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QString>("expected");
    // List order: apple, banana, cherry, grape, lemon (lemon's translation is NULL).
    QTest::newRow("capitals find the middle") << "apple" << 0 << "AN" << true << "banana";
    // "banana" contains "an" itself, so a search that looked at the current row would stay. No
    // later word matches, and the walk ends on the last row.
    QTest::newRow("current row skipped") << "banana" << 0 << "an" << true << "lemon";
    QTest::newRow("no match walks to the end") << "apple" << 0 << "zzz" << true << "lemon";
    QTest::newRow("from the last row down stays") << "lemon" << 0 << "a" << true << "lemon";
    // "lemon" has an "e" too, so this shows that the upward search also leaves out the current
    // row.
    QTest::newRow("up to a match") << "lemon" << 0 << "e" << false << "grape";
    QTest::newRow("no match walks to the start") << "lemon" << 0 << "zzz" << false << "apple";
    // The blank isn't trimmed: "grape " isn't found in "grape", so the walk goes on to the last
    // row.
    QTest::newRow("trailing blank takes part") << "apple" << 0 << "grape " << true << "lemon";
    QTest::newRow("in translations") << "apple" << 1 << "ВИШ" << true << "cherry";
    QTest::newRow("null translation never matches") << "cherry" << 1 << "" << true << "cherry";
    QTest::newRow("empty text does nothing") << "banana" << 0 << "" << false << "banana";
}

void TstBrowser::search() {
    QFETCH(QString, start);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(bool, down);
    QFETCH(QString, expected);
    Fixture f;
    f.words({{"banana", "банан", false},
             {"apple", "яблоко", false},
             {"lemon", "", false},
             {"cherry", "вишня", false},
             {"grape", "виноград", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", ""));
    f.go(start);
    // The capitals in the table are folded here, before the call: SearchDown and SearchUp receive
    // text in lower case, "AN" as "an" and "ВИШ" as "виш".
    const QString lower = QLocale().toLower(text);
    if (down)
        f.page->SearchDown(field, lower);
    else
        f.page->SearchUp(field, lower);
    QCOMPARE(f.current(), expected);
}

void TstBrowser::constructorFiltersAndShowsItsText() {
    Fixture f;
    f.words({{"ant", "муравей", false}, {"bee", "", true}, {"cat", "кошка", true}});
    auto* c = f.w->findChild<TConstructorPage*>();
    QVERIFY(c);
    f.w->PageControl1->setCurrentIndex(1);
    f.w->PageControl2->setCurrentWidget(f.w->TabSheet9);
    c->rbHiddenS->click();
    f.w->actApplyConstr->trigger();
    QCOMPARE(f.listed(), (QStringList{"bee", "cat"}));
    QCOMPARE(f.w->PageControl2->currentWidget(), f.w->TabSheet4);
    // Refresh with filters keeps the constructor's statement and the current word.
    f.go("cat");
    // Changed directly in the base, so the list learns of it only by running its statement again;
    // "ant" appearing afterwards proves a real reload.
    f.base.exec("update words set hidden=1 where word='ant'");
    f.w->actRefreshWithFilters->trigger();
    QCOMPARE(f.listed(), (QStringList{"ant", "bee", "cat"}));
    QCOMPARE(f.current(), QString("cat"));

    // Its text goes to the SQL page, and applying that shows the same rows.
    f.w->PageControl2->setCurrentWidget(f.w->TabSheet9);
    c->btShowText->click();
    QCOMPARE(f.w->PageControl4->currentWidget(), f.w->TabSheet11);
    // The exact text matters, since it is run unchanged through the SQL page in the next step.
    QCOMPARE(f.w->MemoSQL->toPlainText(),
             QString("select * from words where (hidden=1) order by word"));
    f.w->actApplySQL->trigger();
    QCOMPARE(f.listed(), (QStringList{"ant", "bee", "cat"}));

    // The constructor's choices reach the settings file.
    c->rbByCEFRS->click();
    c->cbxCEFRS->setCurrentIndex(6);
    // Destroying the window has to leave the choices in the settings file, which is read right
    // after this. From here on, c and f.page point to deleted objects.
    f.w.reset();
    const TIniFile ini(SettingsFileName());
    // The default of -9 is none of the expected values, so a missing key can't pass for a stored
    // choice.
    QCOMPARE(ini.ReadInteger("Main", "A", -9), 2);
    QCOMPARE(ini.ReadInteger("Main", "C", -9), 1);
    QCOMPARE(ini.ReadInteger("Main", "CEFRS", -9), 6);
    // A second window built from the same settings must show the choices again, which checks the
    // reading side as well as the writing.
    f.w = std::make_unique<TfMain>([](TfMain* m) { InstallBrowser(m); });
    c = f.w->findChild<TConstructorPage*>();
    QVERIFY(c->rbHiddenS->isChecked() && c->rbByCEFRS->isChecked());
    QCOMPARE(c->cbxCEFRS->currentIndex(), 6);
}

void TstBrowser::searchWindowDrivesTheList() {
    Fixture f;
    f.words({{"banana", "", false}, {"apple", "", false}, {"grape", "", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", "apple"));
    f.w->actSearchForm->trigger();
    // Triggered twice on purpose: the second call has to reuse the existing search window, and the
    // count below would be 2 if it made another.
    f.w->actSearchForm->trigger();
    QCOMPARE(f.w->findChildren<TfSearch*>().size(), 1);
    TfSearch* search = f.w->findChild<TfSearch*>();
    // Typed in capitals, although the words are in lower case. From "apple" downwards, "banana"
    // has no "ap" and "grape" does; the way up passes "banana" again and ends on "apple".
    search->eSearch->setText("AP");
    search->btSearchDown->click();
    QCOMPARE(f.current(), QString("grape"));
    search->btSearchUp->click();
    QCOMPARE(f.current(), QString("apple"));
}

void TstBrowser::commandsReachTheBase() {
    Fixture f;
    f.words({{"ant", "муравей", false}, {"bee", "пчела", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words where word <> 'x'", ""));
    QList<int> markedInSet;
    // Stands in for the receiver of learned marks and records the numbers. "bee" was inserted
    // second, so 101 is expected, once.
    f.page->MarkAsLearnedInSet = [&](int n) { markedInSet << n; };
    f.go("bee");
    f.w->actMarkAsLearned->trigger();
    QCOMPARE(f.base.scalar("select hidden from words where word='bee'").toInt(), 1);
    QCOMPARE(markedInSet, QList<int>{101});
    QCOMPARE(f.current(), QString("bee")); // the same word stays current
    f.w->actUnMarkAsLearned->trigger();
    // Removing the mark stores NULL, not 0, the same state as a word that was not marked.
    QVERIFY(f.base.scalar("select hidden from words where word='bee'").isNull());

    f.w->actAddWordToTheme2->trigger();
    QCOMPARE(f.base.scalar("select theme2 from words where word='bee'").toInt(), 1);
    f.go("ant");
    // "ant" goes into collections 3 and 2 and then leaves 2. Together with "bee" in collection 2,
    // this leaves one word in each, so that clearing 2 can be seen to spare 3.
    f.w->actAddWordToTheme3->trigger();
    f.w->actAddWordToTheme2->trigger();
    f.w->actRemoveWordFromTheme2->trigger();
    QVERIFY(f.base.scalar("select theme2 from words where word='ant'").isNull());
    QCOMPARE(f.current(), QString("ant"));

    // Clearing collection 2 asks nothing and says it is done.
    QString done;
    // Registered before the trigger, because the command returns only after its modal window has
    // been closed.
    whenModal([&](QWidget* m) {
        done = static_cast<TfDone*>(m)->Label1->text();
        QTest::keyClick(m, Qt::Key_Escape);
    });
    f.w->actClearTheme2->trigger();
    QCOMPARE(done, QString::fromUtf8("Сделано."));
    QCOMPARE(f.base.scalar("select count(*) from words where theme2=1").toInt(), 0);
    QCOMPARE(f.base.scalar("select count(*) from words where theme3=1").toInt(), 1);
    // The filter stays in force after the changes.
    f.base.exec("insert into words (N, word) values (5, 'x')");
    f.page->RefreshAfterChange(-1);
    // The base now holds three words, but the statement excludes 'x', so the list still has two.
    QCOMPARE(f.dm.cdsWords.RecordCount(), 2);
}

void TstBrowser::editorStartsFromTheStoredWord() {
    Fixture f;
    f.base.exec("insert into words (N, word, translated, irregular, noun, top1000, top2000, "
                "top3000, top5000, B2, C1, C2, theme2, note) values (7, 'apple', 'yabloko', 1, 1, "
                "1, 1, 1, 1, 1, 1, 1, 1, ' a note ')");
    const auto stored = [&f](const QString& word) {
        // In SQL, joining a NULL makes the whole string NULL, so the columns that may be empty are
        // replaced by '-'. The marks appear in the order irregular, noun, top1000, top5000,
        // top500, B2, C2, B1, theme2; 1111-11-1 thus means that top500 and B1 are unset.
        return f.base
            .scalar("select translated || '|' || irregular || noun || top1000 || top5000 || "
                    "coalesce(top500, '-') || B2 || C2 || coalesce(B1, '-') || "
                    "coalesce(theme2, '-') || '|' || note from words where word='" +
                    word + "'")
            .toString();
    };
    QCOMPARE(stored("apple"), QString("yabloko|1111-11-1| a note "));
    // The list holds only the columns it needs.
    QVERIFY(f.dm.RefreshTable(-1,
                              "select N, word, transkript, translated, verb2, transkript2, "
                              "verb3, transkript3, hidden from words",
                              ""));
    f.go("apple");

    TWordDialogState shown;
    whenModal([&](QWidget* m) {
        auto* d = qobject_cast<TfWord*>(m);
        QVERIFY(d);
        shown = d->State();
        d->ledTranslated->setText("yabloko, yablonya");
        d->btOk->click();
    });
    f.w->actEdit->trigger();
    QCOMPARE(shown.note, QString(" a note "));
    QVERIFY(shown.irregular && shown.noun);
    // The base has top1000 to top5000 and B2 to C2 set, while the editor offers one choice for
    // each group: the lowest mark that is set. The comparison below shows that saving writes the
    // whole range back.
    QCOMPARE(shown.top, TTopChoice::T1000);
    QCOMPARE(shown.level, TLevelChoice::B2);
    QCOMPARE(stored("apple"), QString("yabloko, yablonya|1111-11-1| a note "));

    // A copy starts from the stored word too, in no collection.
    whenModal([&](QWidget* m) {
        auto* d = static_cast<TfWord*>(m);
        d->ledWord->setText("apples");
        d->btOk->click();
    });
    f.w->actCopy->trigger();
    // The copy carries the translation saved a moment ago, not the first one. Only the last mark
    // differs: '-' in place of 1, as theme2 isn't copied.
    QCOMPARE(stored("apples"), QString("yabloko, yablonya|1111-11--| a note "));
    QCOMPARE(f.current(), QString("apples"));
}

void TstBrowser::staleRowChangesNothing_data() {
    QTest::addColumn<QString>("command");
    for (const char* c : {"delete", "mark", "unmark", "add to collection", "edit", "copy"})
        QTest::newRow(c) << QString(c);
}

void TstBrowser::staleRowChangesNothing() {
    QFETCH(QString, command);
    Fixture f;
    f.words({{"apple", "yabloko", true}, {"house", "dom", false}});
    // The list is read before the base is changed, so it goes on showing "apple" under number 100.
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", "apple"));
    // The base changes behind the list: number 100 is another word now.
    f.base.exec("update words set word='pear', translated='grusha' where N=100");
    const auto state = [&f] {
        // Folds the whole table into one string, so a change to a row other than the current one
        // would show too. After the update, word 100 reads 100peargrusha1- and word 101 reads
        // 101housedom--.
        return f.base
            .scalar("select cast(list(N || word || translated || coalesce(hidden, '-') || "
                    "coalesce(theme1, '-'), ' ') as varchar(200)) from words")
            .toString();
    };
    const QString before = state();

    ModalAnswerer answers;
    // The last branch takes the remaining name, "add to collection"; a new name in the table
    // without a branch here would run that command as well.
    QAction* action = command == "delete"   ? f.w->actDelete
                      : command == "mark"   ? f.w->actMarkAsLearned
                      : command == "unmark" ? f.w->actUnMarkAsLearned
                      : command == "edit"   ? f.w->actEdit
                      : command == "copy"   ? f.w->actCopy
                                            : f.w->actAddWordToTheme1;
    action->trigger();
    answers.timer.stop();

    QCOMPARE(answers.messages,
             QStringList{QString::fromUtf8("В базе слов под номером 100 хранится слово "
                                           "\"pear\", а не \"apple\". Ничего не "
                                           "изменено.")});
    QCOMPARE(answers.others, QStringList{}); // no editor opened
    QCOMPARE(state(), before);
}

void TstBrowser::deleteAsksFirst() {
    Fixture f;
    f.words({{"ant", "", false}, {"bee", "", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", ""));
    f.go("bee");
    QString question;
    whenModal([&](QWidget* m) {
        question = static_cast<TfMyMessageDlg*>(m)->Label1->text();
        static_cast<TfMyMessageDlg*>(m)->btNo->click();
    });
    f.w->actDelete->trigger();
    QCOMPARE(question, QString::fromUtf8("Удалить слово \"bee\"?"));
    // The answer was No, so both words remain and "bee" stays current for the second attempt.
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 2);

    // The grid's Delete key runs the same command.
    whenModal([](QWidget* m) { static_cast<TfMyMessageDlg*>(m)->btYes->click(); });
    // Sent straight to the grid, so the key handling of the grid is tested, not only the action.
    QTest::keyClick(f.w->DBGrid1, Qt::Key_Delete);
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 1);
    QCOMPARE(f.listed(), QStringList{"ant"});
}

void TstBrowser::actionsFollowTheListAndJobs() {
    Fixture f;
    f.page->UpdateActions();
    QVERIFY(!f.w->actEdit->isEnabled()); // before the first refresh
    QVERIFY(f.w->actNew->isEnabled());   // needs the store only
    QVERIFY(f.w->actRefresh->isEnabled());
    // The base is still empty, so the list is now loaded but has no row. Commands on a word stay
    // off, while adding one is possible.
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", ""));
    f.page->UpdateActions();
    QVERIFY(!f.w->actEdit->isEnabled() && !f.w->actDelete->isEnabled()); // no current row
    QVERIFY(f.w->actNew->isEnabled());
    f.words({{"ant", "", false}});
    f.w->actRefresh->trigger();
    f.page->UpdateActions();
    QVERIFY(f.w->actNew->isEnabled() && f.w->actDelete->isEnabled());
    // Simulates a running import. Commands that change or reload the base must go off, even though
    // the list has a current row.
    f.w->ImportProcessOn();
    f.page->UpdateActions();
    QVERIFY(!f.w->actNew->isEnabled() && !f.w->actRefresh->isEnabled() &&
            !f.w->actDeleteAll->isEnabled());
    QVERIFY(f.w->actCopyWordToBuffer->isEnabled()); // no enabling rule
    f.w->ImportProcessOff();
    f.page->UpdateActions();
    QVERIFY(f.w->actRefresh->isEnabled());
}

void TstBrowser::newWordOnAnEmptyBase() {
    // The second argument false gives a fixture whose store isn't connected yet, as the disabled
    // command below shows.
    MainWindowFixture f([](TfMain* m) { InstallBrowser(m); }, false);
    auto* page = f.w->findChild<TWordListPage*>();
    page->UpdateActions();
    QVERIFY(!f.w->actNew->isEnabled()); // no store yet
    f.w->Timer1Timer();                 // the first tick connects
    // UpdateActions isn't called between the tick and this check, so the tick itself has to bring
    // the actions up to date.
    QVERIFY(f.w->actNew->isEnabled());
    QCOMPARE(f.dm.cdsWords.RecordCount(), 0);

    // Insert on the empty grid opens the editor; its word becomes the list's first.
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<TfWord*>(m);
        QVERIFY(d);
        // Only the word is filled in, so the editor must accept an entry without a translation.
        d->ledWord->setText("first");
        d->btOk->click();
    });
    QTest::keyClick(f.w->DBGrid1, Qt::Key_Insert);
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 1);
    QCOMPARE(f.dm.cdsWords.RecordCount(), 1);
    QCOMPARE(f.dm.cdsWords.FieldValue("word").toString(), QString("first"));
    QVERIFY(f.w->actEdit->isEnabled());
}

void TstBrowser::infoPanelAndClipboard() {
    Fixture f;
    f.words({{"go", "идти", false}});
    // transkript2 is left NULL on purpose, while the other two transcriptions are set. This
    // separates the bracketed labels from the one that must stay blank.
    f.base.exec("update words set transkript='gəʊ', verb2='went', verb3='gone', "
                "transkript3='gɒn' where word='go'");
    f.words({{"empty", "", false}});
    QVERIFY(f.dm.RefreshTable(-1, "select * from words", "go"));
    QCOMPARE(f.w->LabelWord->text(), QString("go"));
    QCOMPARE(f.w->LabelTransk->text(), QString("[gəʊ]"));
    QCOMPARE(f.w->LabelVerb2->text(), QString("went"));
    QCOMPARE(f.w->LabelTransk2->text(), QString()); // no empty brackets
    QCOMPARE(f.w->LabelTransk3->text(), QString("[gɒn]"));
    QCOMPARE(f.w->LabelTransl->text(), QString::fromUtf8("идти"));

    // Ctrl+1 / Ctrl+2 copy from the list on any page; a NULL translation copies nothing.
    QApplication::clipboard()->setText("before");
    // Leaves the word list's page, which the other tests open as index 1, so the copy can't depend
    // on that page being in front.
    f.w->PageControl1->setCurrentIndex(0);
    f.w->actCopyTransToBuffer->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8("идти"));
    f.go("empty");
    QCOMPARE(f.w->LabelTransl->text(), QString());
    f.w->actCopyTransToBuffer->trigger();
    // The clipboard still holds the translation of "go" from the earlier copy; an empty string
    // here would mean that the NULL had been copied over it.
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8("идти"));
    f.w->actCopyWordToBuffer->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("empty"));
}

// Supplies main() with a QApplication and runs the test slots. The include after it is needed
// because a Q_OBJECT class defined in a source file gets its meta-object code from there.
QTEST_MAIN(TstBrowser)
#include "tst_browser.moc"
