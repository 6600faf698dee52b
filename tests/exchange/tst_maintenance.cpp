// The maintenance window and its list imports on a real base, with the real window as
// the jobs' owner: what they store, what they log, the lock, and files of any kind.
#include "Files.h"
#include "JobWait.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "QuietJobHost.h"
#include "TestBase.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uGlobals.h"
#include "uImpInfo.h"
#include "uMain.h"
#include "uMaintenanceJobs.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTextBlock>
#include <QtTest>

#include <memory>

namespace {

// The main window's side of the jobs, recorded.
struct MainSide : TQuietJobHost {
    // One list for all the callbacks, so that a test can check their order as well as the fact
    // that they came.
    QStringList steps;
    void ImportProcessOn() override { steps << "on"; }
    void ImportProcessOff() override { steps << "off"; }
    void DoWriteWordSet() override { steps << "save exercise"; }
    void ReloadLastSet() override { steps << "reload exercise"; }
    void RefreshList() override { steps << "refresh"; }
    // These lines go to the main window's log, which is separate from the maintenance window's own
    // memo.
    QStringList log;
    int logShown = 0;
    void AddLogLine(const QString& line) override { log << line; }
    void ShowLog() override { ++logShown; }
};

// Returns one string per text block. An empty document still holds one empty block, so a lone
// empty string is turned into an empty list; a memo with a single blank line therefore reads as
// empty too.
QStringList memoLines(const QPlainTextEdit* memo) {
    QStringList out;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        out << b.text();
    if (out == QStringList{QString()})
        out.clear();
    return out;
}

// Selects the import that run() starts. The data table carries it as an int, and the test casts it
// back.
enum class Kind { Levels, Rank, ThreeCol, FourCol, Irregular };

} // namespace

// init() gives each test a new folder, base, data module, main side and window, and cleanup()
// takes them down. Most tests write a list file, start an import through run(), then read the
// outcome in three places: the base, the window's memo and the steps recorded by the main side.
// The global DM and the static pauses of TMaintenanceJob are shared by the whole program, so both
// slots must set them.
class TstMaintenance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLayoutAndLock();
    void enterOnATopChoiceMovesOn();
    void rankImportMarksTheChosenListAndTheLarger_data();
    void rankImportMarksTheChosenListAndTheLarger();
    void listsBuildABaseAndTheSavedLogReadsAsLogged();
    void fourColumnListSetsOnePartAtMost();
    void anyFileEndsCleanly_data();
    void anyFileEndsCleanly();
    void closingWhileAJobRunsStopsItAndThenCloses_data();
    void closingWhileAJobRunsStopsItAndThenCloses();
    void menuShownOnlyWhenAskedFor();

private:
    // The import calls return while the job is still working, so the results may be read only
    // after the wait. A test that has to act during a job calls the import itself, as the closing
    // test does.
    void run(Kind kind, const QString& file) {
        switch (kind) {
        case Kind::Levels:
            window_->ImportOxford(file);
            break;
        case Kind::Rank:
            window_->ImportRanking(file);
            break;
        case Kind::ThreeCol:
            window_->Import3Col(file);
            break;
        case Kind::FourCol:
            window_->Import4Col(file);
            break;
        case Kind::Irregular:
            window_->ImportIrregVerbs(file);
            break;
        }
        waitForJobs();
    }
    // Whether the word was found is not reported. A test for which that matters must look at Found
    // itself, as anyFileEndsCleanly() does.
    TeWord stored(const QString& word) {
        const TWordLookup found = dm_->CheckWordExact(word);
        return found.Word;
    }
    int count() { return base_->scalar("select count(*) from words").toInt(); }

    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<TestBase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<MainSide> main_;
    // The window deletes itself when closed. QPointer then turns null, which lets a test see the
    // destruction and makes the delete in cleanup() harmless.
    QPointer<TfImpInfo> window_;
};

void TstMaintenance::init() {
    folder_ = std::make_unique<ProgramFolder>();
    base_ = std::make_unique<TestBase>();
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
    dm_ = std::make_unique<TDM>(base_->path());
    DM = dm_.get();
    QVERIFY(dm_->ConnectToDataBase().Ok);
    main_ = std::make_unique<MainSide>();
    window_ = new TfImpInfo(main_.get(), nullptr);
    // The pauses are static and would slow the long files down, so they are off unless a test sets
    // them again. cleanup() puts back 5 and 10.
    TMaintenanceJob::ShortPause = TMaintenanceJob::LongPause = 0;
}

// The order matters. Jobs must end first, because they still report to the window; the window goes
// before the main side it was given a pointer to; DM is cleared before its object is destroyed, so
// it never points at a dead one; the base outlives the data module opened on its path.
void TstMaintenance::cleanup() {
    waitForJobs();
    delete window_;
    main_.reset();
    DM = nullptr;
    dm_.reset();
    base_.reset();
    folder_.reset();
    TMaintenanceJob::ShortPause = 5;
    TMaintenanceJob::LongPause = 10;
}

void TstMaintenance::windowLayoutAndLock() {
    TfImpInfo& w = *window_;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QString("Import words"));
    QCOMPARE(w.size(), QSize(833, 626));
    QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!w.isModal());
    QCOMPARE(w.Panel2->width(), 225);
    QCOMPARE(w.Panel1->height(), 58);
    QCOMPARE(w.Panel4->height(), 41);
    QVERIFY(w.Memo1->isReadOnly());
    // font() gives the family that was asked for, while QFontInfo describes the font really in
    // use. The second half accepts any fixed-pitch font.
    QVERIFY(w.Memo1->font().family() == "Courier New" || QFontInfo(w.Memo1->font()).fixedPitch());
    QCOMPARE(w.Memo1->font().pointSize(), 10);
    QVERIFY(w.rb5000->isChecked());
    QVERIFY(w.PB->isHidden());
    // The memo takes what the window gains.
    const int memoWidth = w.Memo1->width();
    // The window grows by 167 pixels, from 833 to 1000, and the memo must gain all of them while
    // Panel2 stays at 225. The layout may settle a little later, hence the retrying compare.
    w.resize(1000, 700);
    QTRY_COMPARE(w.Memo1->width(), memoWidth + 1000 - 833);
    QCOMPARE(w.Panel2->width(), 225);

    // The lock covers exactly these controls.
    const QList<QWidget*> locked = {w.GroupBox1, w.btStart,      w.btOxford,
                                    w.btClose,   w.btImport4col, w.btImportRankingFirst,
                                    w.Memo1};
    // These must stay usable under the lock. Checking them too catches a lock that spreads, for
    // instance by disabling a parent, which disables its children as well.
    const QList<QWidget*> free = {w.btFillOther, w.btIrregVerbs, w.btSaveLog};
    w.doDisableControls();
    for (QWidget* c : locked)
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    for (QWidget* c : free)
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    w.doEnableControls();
    for (QWidget* c : locked)
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
}

void TstMaintenance::enterOnATopChoiceMovesOn() {
    TfImpInfo& w = *window_;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Giving a radio button the focus from code does not check it, so rb5000 is still the choice
    // when Return is pressed.
    w.rb3000->setFocus();
    QTRY_VERIFY(w.rb3000->hasFocus());
    QTest::keyClick(w.rb3000, Qt::Key_Return);
    QVERIFY(!w.rb3000->hasFocus());
    QVERIFY(w.rb5000->isChecked()); // the choice stays
}

void TstMaintenance::rankImportMarksTheChosenListAndTheLarger_data() {
    QTest::addColumn<bool>("none");
    QTest::newRow("top 1000") << false;
    QTest::newRow("None writes nothing") << true;
}

void TstMaintenance::rankImportMarksTheChosenListAndTheLarger() {
    QFETCH(bool, none);
    TeWord cat; // in the first 100: the 1000 list clears its smaller lists
    cat.word = "cat";
    cat.top100 = true;
    TeWord dog; // already in the 1000 list: left as it is, its top100 too
    dog.word = "dog";
    dog.top100 = dog.top200 = dog.top500 = dog.top1000 = dog.top2000 = dog.top3000 = dog.top5000 =
        true;
    TeWord fox;
    fox.word = "fox";
    TeWord foxSpace; // the stored word is compared exactly
    foxSpace.word = "fox ";
    // The words are stored before the trigger exists, so the writes table can only count what the
    // import does.
    for (const TeWord& w : {cat, dog, fox, foxSpace})
        QVERIFY(dm_->AddNewFromThread(w).Ok);
    QVERIFY(textfile::WriteLines(folder_->file("top.txt"),
                                 {"cat", "dog;extra", "fox", "missing", "", ";"}));
    (none ? window_->rbNone : window_->rb1000)->setChecked(true);
    // SQLite fires this trigger for every updated row, even when the new values equal the old
    // ones. A needless rewrite of "dog", invisible in its flags, would therefore show up in the
    // count.
    base_->exec("create table writes (n integer)");
    base_->exec("create trigger counted for words after update as begin "
                "insert into writes values (new.N); end");
    run(Kind::Rank, folder_->file("top.txt"));

    const auto tops = [this](const QString& word) {
        const TeWord w = stored(word);
        return QList<bool>{w.top100,  w.top200,  w.top500, w.top1000,
                           w.top2000, w.top3000, w.top5000};
    };
    // In the order 100, 200, 500, 1000, 2000, 3000, 5000: a word of the 1000 list is in that list
    // and the larger ones, and in none of the smaller.
    const QList<bool> thousand = {false, false, false, true, true, true, true};
    if (none) {
        QCOMPARE(base_->scalar("select count(*) from writes").toInt(), 0);
    } else {
        QCOMPARE(tops("cat"), thousand);
        QCOMPARE(tops("fox"), thousand);
        QCOMPARE(tops("dog"), QList<bool>(7, true));
        QCOMPARE(tops("fox "), QList<bool>(7, false));
        // The two writes are "cat" and "fox". "dog" was already in the 1000 list and "missing" has
        // no row to update.
        QCOMPARE(base_->scalar("select count(*) from writes").toInt(), 2);
    }
    // Four lines held a word; the closing line says one less.
    const QStringList log = memoLines(window_->Memo1);
    // The same text is expected in both rows of the table, so the number follows the lines read
    // and not the updates: with None nothing is written and the log still says 3.
    QCOMPARE(log.last(), QString("3 words ranked"));
    QVERIFY(log.contains(" line 6 skipped: no word"));
    // The list is refreshed before the import is reported as over.
    QCOMPARE(main_->steps, (QStringList{"on", "refresh", "off"}));
}

// Levels, three columns, a top list and irregular verbs through the window, as a base
// is built; then the log saved and read back.
void TstMaintenance::listsBuildABaseAndTheSavedLogReadsAsLogged() {
    QVERIFY(textfile::WriteLines(folder_->file("levels.csve"),
                                 {"1;house;noun;x;A1;a building", "2;run;verb, noun;x;B1;",
                                  "3;quickly;adv.;x;b1;", "4;fast;adverb;x;C1;note here"}));
    QVERIFY(textfile::WriteLines(folder_->file("three.txt"), {"run;rʌn;бег, бежать"}));
    QVERIFY(textfile::WriteLines(folder_->file("top.txt"), {"house", "run", "nothing"}));
    QVERIFY(textfile::WriteLines(folder_->file("irregular.txt"),
                                 {"1;run [rʌn];ran [ræn];run [rʌn];бежать, бегать",
                                  "2;be [biː];was [wɒz], were [wɜː];been [biːn];быть"}));
    // The levels list goes first because it creates "run", which the later lists then complete. No
    // choice is made before the top list, so it is imported with the default 5000.
    run(Kind::Levels, folder_->file("levels.csve"));
    run(Kind::ThreeCol, folder_->file("three.txt"));
    run(Kind::Rank, folder_->file("top.txt"));
    run(Kind::Irregular, folder_->file("irregular.txt"));

    // Four words come from the levels list and "be" from the irregular verbs; "run" is only
    // updated by the other lists.
    QCOMPARE(count(), 5);
    const TeWord house = stored("house");
    QVERIFY(house.noun && house.A1 && house.C2 && house.top5000 && !house.top3000);
    QCOMPARE(house.note, QString("a building"));
    const TeWord run = stored("run");
    QVERIFY(run.noun && run.verb && run.irregular && !run.A2 && run.B1 && run.top5000);
    // The three-column list stored "бег, бежать", then the verb list brought "бежать, бегать". The
    // shared "бежать" leads, the file's "бегать" follows and the stored "бег" ends the line.
    QCOMPARE(run.translated, QString("бежать, бегать, бег"));
    QCOMPARE((QStringList{run.transkript, run.verb2, run.transkript2, run.verb3, run.transkript3}),
             (QStringList{"rʌn", "ran", "ræn", "run", "rʌn"}));
    const TeWord fast = stored("fast");
    // The part was written "adverb", in which the levels parser finds "verb" but not "adv.".
    QVERIFY(fast.verb && !fast.adverb && fast.C1 && !fast.B2);
    const TeWord be = stored("be");
    QVERIFY(be.verb && be.irregular);
    QCOMPARE((QStringList{be.translated, be.verb2, be.transkript2, be.verb3}),
             (QStringList{"быть", "was, were", "wɒz, wɜː", "been"}));

    // The levels import reports all its 4 words, while the other closing lines say one less than
    // the lines with a word: 1 gives 0, 3 give 2, 2 give 1. Each irregular verb logs its line as
    // read, the line rebuilt with x for the number, and then whether the word was edited or new.
    const QStringList expected = {"4 words imported",
                                  "0 words imported",
                                  "2 words ranked",
                                  "1;run [rʌn];ran [ræn];run [rʌn];бежать, бегать",
                                  "x;run [rʌn];ran [ræn];run [rʌn];бежать, бегать",
                                  " edit word : run; rʌn; бежать, бегать, бег",
                                  "2;be [biː];was [wɒz], were [wɜː];been [biːn];быть",
                                  "x;be [biː];was [wɒz], were [wɜː];been [biːn];быть",
                                  " new word : be; biː; быть",
                                  "1 words imported"};
    QCOMPARE(memoLines(window_->Memo1), expected);
    // The name is given with .txt, but the log is written under .csve, and nothing may appear
    // under the first name.
    QVERIFY(window_->SaveLog(folder_->file("log.txt")));
    QVERIFY(!QFile::exists(folder_->file("log.txt")));
    // The file starts with the UTF-8 byte order mark, and every line ends with CR LF, the last one
    // too.
    QByteArray bytes = "\xEF\xBB\xBF";
    for (const QString& l : expected)
        bytes += l.toUtf8() + "\r\n";
    QCOMPARE(FileBytes(folder_->file("log.csve")), bytes);
}

void TstMaintenance::fourColumnListSetsOnePartAtMost() {
    TeWord house;
    house.word = "house";
    house.translated = "здание, жильё";
    house.verb = house.adverb = true; // stored parts: adverb comes first of the two
    QVERIFY(dm_->AddNewFromThread(house).Ok);
    QVERIFY(
        textfile::WriteLines(folder_->file("four.txt"), {"noun;house;haʊs;дом, здание",
                                                         "noun;home;-;дом", "no separator here"}));
    run(Kind::FourCol, folder_->file("four.txt"));
    const TeWord h = stored("house");
    // "здание" is in both lists and leads, then the file's "дом", then the stored "жильё".
    QCOMPARE(h.translated, QString("здание, дом, жильё"));
    QCOMPARE(h.transkript, QString("haʊs"));
    // The file says noun, but a part already stored wins. Of the two stored parts only adverb is
    // left.
    QVERIFY(h.adverb && !h.noun && !h.verb);
    const TeWord home = stored("home");
    // A new word has no stored part, so it takes the one from the file.
    QVERIFY(home.noun);
    QCOMPARE(home.transkript, QString());
    // Two lines were good and the closing line says 1. The "-" of the second is logged as an empty
    // transcription, and the line without a separator is reported by its number.
    QCOMPARE(memoLines(window_->Memo1),
             (QStringList{" MyWord.translated :  WTransl : здание, жильё",
                          " edit word : 1; house; haʊs; здание, дом, жильё; 0; 0; 0; 1; 0; 0 "
                          "wPart=noun",
                          " new word : noun; home;;дом", " MyWord.translated :  WTransl : ",
                          " line 3 skipped: no \";\"", "1 words imported"}));
}

void TstMaintenance::anyFileEndsCleanly_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("word"); // a word the file adds, when it adds one

    QByteArray million;
    million.reserve(4'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        million += ";;\n";
    // The second field alone is 1,048,576 characters long. The row names no word to look up, so
    // only the clean end of the import is checked.
    const QByteArray megaLine = "1;" + QByteArray(1 << 20, 'w') + ";x;y;z\r\n";
    // The sample lines use a Cyrillic word because it is found again only if the file's encoding
    // was recognised. The rank line names no word, as a top list adds none.
    const struct {
        Kind kind;
        const char* name;
        QString line; // one good line of the kind
        QString word;
    } kinds[] = {
        {Kind::Levels, "levels", "1;кот;noun;x;A1;", "кот"},
        {Kind::Rank, "rank", "кот", ""},
        {Kind::ThreeCol, "three", "кот;kɒt;кошка", "кот"},
        {Kind::FourCol, "four", "noun;кот;kɒt;кошка", "кот"},
        {Kind::Irregular, "irregular", "1;кот [kɒt];a;b;кошка", "кот"},
    };
    for (const auto& k : kinds) {
        // Returns the address of the new row so that the caller can stream values into it; a plain
        // auto return would drop the reference and try to copy the row. Five kinds with six files
        // each make 30 rows.
        const auto row = [&](const char* what) {
            return &QTest::newRow(QByteArray(k.name) + ", " + what);
        };
        *row("empty") << int(k.kind) << QByteArray() << QString();
        *row("junk") << int(k.kind) << QByteArray("\x01\xFF\xFE;\x00;;\x80\r\r\n\x00", 11)
                     << QString();
        // The encoder writes the byte order mark only at the start of its output, so each file
        // needs a new one.
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        *row("UTF-16") << int(k.kind) << QByteArray(utf16.encode(k.line + "\r\n")) << k.word;
        // The sign ɒ does not exist in this code page and cannot survive the encoding, so the test
        // looks up only the word and not its transcription.
        QStringEncoder cp1251("windows-1251");
        *row("windows-1251") << int(k.kind) << QByteArray(cp1251.encode(k.line + "\r\n")) << k.word;
        *row("a million lines") << int(k.kind) << million << QString();
        *row("a line of 1 MB") << int(k.kind) << megaLine << QString();
    }
}

void TstMaintenance::anyFileEndsCleanly() {
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, word);
    QVERIFY(WriteFileBytes(folder_->file("any.txt"), bytes));
    run(Kind(kind), folder_->file("any.txt"));
    // The end steps ran: flag given back, lock lifted, bar hidden, closing line last.
    QCOMPARE(main_->steps.first(), QString("on"));
    QCOMPARE(main_->steps.last(), QString("off"));
    QVERIFY(window_->btOxford->isEnabled() && window_->Memo1->isEnabled());
    QVERIFY(window_->PB->isHidden());
    const QStringList log = memoLines(window_->Memo1);
    QVERIFY(!log.isEmpty());
    // The minus is allowed because some closing lines say one less than the lines counted, which
    // for a file without words would be -1.
    QVERIFY2(log.last().contains(QRegularExpression("^-?\\d+ words (imported|ranked)$")),
             qPrintable(log.last().left(200)));
    // Skipped lines are told, the first hundred one by one.
    QVERIFY(log.size() <= TMaintenanceJob::kSkippedShown + 20);
    if (bytes.size() > 3'000'000)
        QVERIFY(log.contains(" 999900 more lines skipped"));
    if (!word.isEmpty())
        QVERIFY2(dm_->CheckWordExact(word).Found, qPrintable(log.join('\n')));
}

void TstMaintenance::closingWhileAJobRunsStopsItAndThenCloses_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("the learner stops the import") << true;
    QTest::newRow("the learner lets it run") << false;
}

void TstMaintenance::closingWhileAJobRunsStopsItAndThenCloses() {
    QFETCH(bool, stop);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString("1;word%1;noun;x;A1;").arg(i);
    const QString file = folder_->file("levels.csve");
    QVERIFY(textfile::WriteLines(file, lines));
    // init() switched the pause off, so it has to come back before the import starts, or 200 lines
    // could be finished before close() is called.
    TMaintenanceJob::ShortPause = 5; // time to close before the end
    TfImpInfo* w = window_;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->ImportOxford(file);
    // Waiting for progress makes sure that some words are in before the stop, which the check on
    // the count below relies on.
    QTRY_VERIFY(w->PB->value() > 0);
    QVERIFY(!w->btClose->isEnabled());
    QString asked;
    // Must be queued before close(), which blocks in the modal question. The timer fires inside
    // that dialog's event loop and presses the button; otherwise close() would never return. For
    // the same reason the captured local is still alive.
    QTimer::singleShot(0, [&asked, stop] {
        auto* q = qobject_cast<TfMyMessageDlg*>(QApplication::activeModalWidget());
        QVERIFY(q);
        asked = q->Label1->text();
        (stop ? q->btYes : q->btNo)->click();
    });
    QVERIFY(!w->close()); // refused for now: the job still reports to the window
    QCOMPARE(asked, SharedTexts.ImportRunningQuestion);
    waitForJobs();
    QCOMPARE(main_->steps.last(), QString("off"));
    // Left to run, the job stores all 200 words and the window stays open, so nothing is sent to
    // the main log.
    if (!stop) {
        QCOMPARE(count(), 200);
        QVERIFY(window_ && w->isVisible());
        QVERIFY(main_->log.isEmpty());
        return;
    }
    // The window is destroyed through the event loop, so this has to wait. From here on w points
    // to a deleted object and must not be used.
    QTRY_VERIFY(window_.isNull()); // closed once the job had ended, and destroyed
    // The base itself gives the number that both log lines must repeat. It has to lie between 1
    // and 199 to prove that the job was cut short.
    const int added = count();
    QVERIFY2(added > 0 && added < 200, qPrintable(QString::number(added)));
    // What was done is told in the program's log, which comes up.
    QCOMPARE(main_->log,
             (QStringList{SharedTexts.ImportStoppedAtWindowClose.arg(QDir::toNativeSeparators(file))
                              .arg(added)
                              .arg(200),
                          QString("%1 words imported").arg(added)}));
    QCOMPARE(main_->logShown, 1);
}

void TstMaintenance::menuShownOnlyWhenAskedFor() {
    for (bool asked : {false, true}) {
        // The callback gets the main window and installs the maintenance menu in it, once hidden
        // and once shown.
        TfMain m([asked](TfMain* main) { InstallMaintenance(main, asked); });
        m.Timer1->stop();
        QCOMPARE(m.mmiTemp->menuAction()->isVisible(), asked);
        // Hiding the menu does not disable the action: triggered directly, it must still open the
        // window.
        QVERIFY(m.actImpInfoShow->isEnabled());
        m.actImpInfoShow->trigger();
        auto* w = m.findChild<TfImpInfo*>();
        // The window is a child of the main window, which is how findChild reaches it, and still a
        // top-level window of its own.
        QVERIFY(w && w->isVisible() && w->isWindow());
        w->close();
        // A window that deletes itself on close does so by a deferred event. No event loop runs
        // here, so the event is delivered by hand before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m.findChild<TfImpInfo*>());
    }
}

QTEST_MAIN(TstMaintenance)
#include "tst_maintenance.moc"
