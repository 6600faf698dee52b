// The exercise set page and the job frame on a real base: the exercise-file job,
// the autosave file, marks in the set and the base, adding and finding words,
// and closing the window while a job runs.
#include "MainWindowFixture.h"
#include "Modal.h"
#include "ModalAnswerer.h"
#include "TestBase.h"
#include "platform/dataset/Snapshot.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uBuilder.h"
#include "uControls.h"
#include "uEditConflict.h"
#include "uEditConflictTexts.h"
#include "uGlobals.h"
#include "uJob.h"
#include "uLog.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uWord.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Takes the table of words away, with the schedule's tables that refer to it.
void dropWords(TestBase& base) {
    base.exec("drop table reviews");
    base.exec("drop table schedule");
    base.exec("drop table words");
}

// Inserts words "w1".."w<count>" numbered from a given N on (%1 first N, %2 count).
const char* const FillWords =
    "insert into words (N, word) select %1 - 1 + r, 'w' || r from (select row_number() over () "
    "as r from rdb$types a cross join rdb$types b) where r <= %2";

struct Fixture : MainWindowFixture {
    TWordSetPage* set = nullptr;
    TWordListPage* list = nullptr;
    int builds = 0;

    explicit Fixture(bool connect = true)
        : MainWindowFixture(
              [](TfMain* m) {
                  InstallBrowser(m);
                  InstallExercise(m);
              },
              connect) {
        set = w->findChild<TWordSetPage*>();
        list = w->findChild<TWordListPage*>();
        set->AddWordsToSet = [this] { ++builds; };
    }
    void words(const QStringList& list, const QStringList& learned = {}) {
        for (const QString& word : list)
            base.exec(QString("insert into words (N, word, translated, hidden) values (%1, '%2', "
                              "'t_%2', %3)")
                          .arg(n++)
                          .arg(word)
                          .arg(learned.contains(word) ? "1" : "null"));
    }
    QStringList setWords() const {
        QStringList out;
        const int col = dm.cdsSetWords.FieldIndex("word");
        for (int i = 0; i < dm.cdsSetWords.RecordCount(); ++i)
            out << dm.cdsSetWords.AsString(i, col);
        return out;
    }
    void loadFile(const QStringList& lines, int lastN = 0) {
        const QString name = folder.file("in.txt");
        QVERIFY(textfile::WriteLines(name, lines));
        set->InitWordSetTable();
        TJob::Launch<TImportExerciseThread>(w.get(), name, lastN);
        QTRY_COMPARE(TJob::RunningCount(), 0);
    }
    // count words "w1", "w2", ... numbered from n on, in one statement.
    QStringList manyWords(int count) {
        base.exec(QString(FillWords).arg(n).arg(count));
        n += count;
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out << QString("w%1").arg(i);
        return out;
    }
    // Serves the main thread until the set has a row (the job's steps run there).
    void waitForFirstRow() {
        QElapsedTimer t;
        t.start();
        while (dm.cdsSetWords.RecordCount() == 0 && TJob::RunningCount() > 0 && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Serves the jobs' steps until they have ended (a QTRY wait sleeps between rounds,
    // which makes every step of a long job slow).
    void serveJobsToTheEnd() {
        QElapsedTimer t;
        t.start();
        while (TJob::RunningCount() > 0 && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int n = 1;
};

// The set's rows as "N word" in the set's order.
QStringList numberedSet(const TClientDataSet& set) {
    QStringList out;
    for (int i = 0; i < set.RecordCount(); ++i)
        out << QString("%1 %2").arg(set.Value(i, 0).toInt()).arg(set.AsString(i, 1));
    return out;
}

// Every stored word with its mark and translation.
QString baseState(TestBase& base) {
    return base
        .scalar("select cast(list(N || ' ' || word || ' ' || coalesce(hidden, '-') || ' ' || "
                "coalesce(translated, '-'), '; ') as varchar(2000)) from "
                "(select * from words order by N)")
        .toString();
}

// A base-changing job's frame: it reloads the exercise at its end, which starts the
// exercise job while it still runs.
class TReloadingJob : public TJob {
public:
    using TJob::TJob;

protected:
    void Execute() override {
        StepStart();
        StepReloadExercise();
        StepFinish();
    }
};

} // namespace

class TstExercise : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseIconTheme(); }

    void cutField_data();
    void cutField();
    void flagsAndEmptyWord();

    void exerciseFileJob();
    void emptyOrUnreadableFileRunsTheEndSteps();
    void oneColumnRoundTripTakesTheBaseAsItIsNow();
    void autosaveAtStartUp_data();
    void autosaveAtStartUp();
    void noStoreKeepsTheAutosaveFile();
    void linesNotFoundAreToldAndKept_data();
    void linesNotFoundAreToldAndKept();
    void wordWithALineBreakSurvivesTheAutosave();
    void marksInSetAndBase();
    void baseFailureKeepsTheSetMark();
    void snapshotIsMatchedToTheBase();
    void snapshotNotOfTheSetIsRefusedAsItIsRead_data();
    void snapshotNotOfTheSetIsRefusedAsItIsRead();
    void staleRowChangesNothing_data();
    void staleRowChangesNothing();
    void wordAnotherUserDeletedLeavesTheSet_data();
    void wordAnotherUserDeletedLeavesTheSet();
    void editFromTheSetAgainstAnotherUser_data();
    void editFromTheSetAgainstAnotherUser();
    void addFindAndRemove();
    void commandsWithoutTheirWorkStayDisabled();
    void findInBaseLooksBeyondTheFilter();
    void setGridKeepsItsWidthsThroughChanges();
    void editingKeepsTheSetRowInStep();
    void unmarkAllJob();
    void closingWhileAJobRunsLosesNothing_data();
    void closingWhileAJobRunsLosesNothing();
    void failingLookUpsStopTheRestoreWithOneMessage_data();
    void failingLookUpsStopTheRestoreWithOneMessage();
    void baseFaultsStopTheRestoreInPlainWords_data();
    void baseFaultsStopTheRestoreInPlainWords();
    void builderReportsWhatItAdded_data();
    void builderReportsWhatItAdded();
    void nestedJobsKeepTheFlag();
    void closingStopsTheUnmarkJobAndTheNextStartSaysSo();
};

// ------------------------------------------------------------ line helpers

void TstExercise::cutField_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("empty middle") << "a;;b" << QStringList{"a", "", "b"};
    QTest::newRow("blank before ;") << "a ; b" << QStringList{"a ", "b"};
    QTest::newRow("leading blanks go") << "a;   1;x" << QStringList{"a", "1", "x"};
    QTest::newRow("last field trimmed") << "a; b  " << QStringList{"a", "b"};
    QTest::newRow("no separator") << "word" << QStringList{"word"};
    QTest::newRow("trailing separator") << "a;" << QStringList{"a", ""};
}

void TstExercise::cutField() {
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QString rest = TrimLine(line);
    QStringList got;
    bool more = true;
    while (more)
        got << CutField(rest, &more);
    QCOMPARE(got, fields);
}

void TstExercise::flagsAndEmptyWord() {
    QCOMPARE(FlagText(true), QString("1"));
    QCOMPARE(FlagText(false), QString());
    QCOMPARE(TrimLine("\t  a b \r\n"), QString("a b"));
    TeWord w;
    w.N = 7;
    w.word = "x";
    w.hidden = w.top100 = true;
    EmptyWord(w);
    TeWord expected;
    expected.N = 7;
    QCOMPARE(w, expected);
    QCOMPARE(ProgressStep(99), 1);
    QCOMPARE(ProgressStep(100), 5);
    QCOMPARE(ProgressStep(499), 5);
    QCOMPARE(ProgressStep(500), 10);
}

// ------------------------------------------------------------ exercise files

void TstExercise::exerciseFileJob() {
    Fixture f;
    f.words({"cat", "Dog", "emu", "fox"}, {"emu"});
    // Repeats (any case) keep the first line; another case matches nothing and is told;
    // a trailing blank finds the one word without it.
    ModalAnswerer modal;
    f.loadFile({"emu", "cat", "CAT", "dog", "fox ", "", "emu", "Dog"}, 3);
    QCOMPARE(f.setWords(), (QStringList{"cat", "emu", "fox"})); // ascending N
    QCOMPARE(modal.messages.size(), 1);
    QVERIFY2(modal.messages[0].endsWith("\n" + SharedTexts.ExerciseLine.arg("4", "dog")),
             qPrintable(modal.messages[0]));
    QCOMPARE(f.dm.cdsSetWords.FieldValue("N").toInt(), 3); // positioned on "DSetE"
    QCOMPARE(f.dm.cdsSetWords.FieldValue("hidden").toInt(), 1);
    QCOMPARE(f.dm.cdsSetWords.FieldValue("translated").toString(), QString("t_emu"));
    QVERIFY(!f.w->ImportIsRunning);
    QCOMPARE(f.w->SBPanel0->text(), QString());
    QVERIFY(!f.w->statusBar()->findChild<QProgressBar*>());
    QCOMPARE(f.w->wMessg, 19); // the welcome text
    // A position that is not in the set moves nothing.
    f.loadFile({"fox", "cat"}, 3);
    QCOMPARE(f.setWords(), (QStringList{"cat", "fox"}));
}

void TstExercise::emptyOrUnreadableFileRunsTheEndSteps() {
    Fixture f;
    f.words({"cat"});
    f.loadFile({});
    QVERIFY(!f.w->ImportIsRunning);
    QVERIFY(f.setWords().isEmpty());
    QCOMPARE(f.w->wMessg, 20); // the empty-exercise text
    TJob::Launch<TImportExerciseThread>(f.w.get(), f.folder.file("missing.txt"), 0);
    QTRY_COMPARE(TJob::RunningCount(), 0);
    QVERIFY(!f.w->ImportIsRunning);
    QVERIFY(!f.w->statusBar()->findChild<QProgressBar*>());
}

void TstExercise::oneColumnRoundTripTakesTheBaseAsItIsNow() {
    Fixture f;
    f.words({"ant", "bee", "cow"});
    f.loadFile({"cow", "ant"});
    const QString file = f.folder.file("saved.txt");
    QVERIFY(f.set->WriteOneColumnFile(file));
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(raw.readAll(), QByteArray("\xEF\xBB\xBF"
                                       "ant\r\ncow\r\n"));
    f.base.exec("update words set translated='новый', hidden=1 where word='cow'");
    f.loadFile({"ant", "cow"});
    QVERIFY(f.dm.cdsSetWords.Locate("word", "cow"));
    QCOMPARE(f.dm.cdsSetWords.FieldValue("translated").toString(), QString::fromUtf8("новый"));
    QCOMPARE(f.dm.cdsSetWords.FieldValue("hidden").toInt(), 1);
}

void TstExercise::autosaveAtStartUp_data() {
    QTest::addColumn<QString>("file"); // "missing", "empty" or "words"
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<int>("builds");
    QTest::addColumn<QStringList>("set");
    QTest::newRow("missing file builds") << "missing" << false << 1 << QStringList{};
    QTest::newRow("empty file, first run builds") << "empty" << true << 1 << QStringList{};
    QTest::newRow("empty file later stays empty") << "empty" << false << 0 << QStringList{};
    QTest::newRow("words are restored") << "words" << false << 0 << QStringList{"bee", "cow"};
    // Blank lines ask for no word, however many there are.
    QTest::newRow("blank lines only stay empty") << "blank" << false << 0 << QStringList{};
    QTest::newRow("words among a million blank lines")
        << "sparse" << false << 0 << QStringList{"bee", "cow"};
}

void TstExercise::autosaveAtStartUp() {
    QFETCH(QString, file);
    QFETCH(bool, firstRun);
    QFETCH(int, builds);
    QFETCH(QStringList, set);
    Fixture f;
    f.words({"ant", "bee", "cow"});
    if (file == "empty")
        QVERIFY(textfile::WriteLines(ExerciseFileName(), {}));
    else if (file == "words")
        QVERIFY(textfile::WriteLines(ExerciseFileName(), {"cow", "bee"}));
    else if (file == "blank")
        QVERIFY(textfile::WriteLines(ExerciseFileName(), QStringList(1000, QString())));
    else if (file == "sparse") {
        QFile sparse(ExerciseFileName());
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        sparse.write("cow\r\n" + QByteArray(1'000'000, '\n') + "bee\r\n" +
                     QByteArray(1'000'000, '\n'));
    }
    f.w->FirstRun = firstRun;
    emit f.w->StoreConnected(true);
    QTRY_COMPARE(TJob::RunningCount(), 0);
    QCOMPARE(f.builds, builds);
    QCOMPARE(f.setWords(), set);
    if (builds == 0 && set.isEmpty())
        QCOMPARE(f.w->wMessg, 20);

    // Closing writes the exercise back; an unopened set leaves the file alone.
    f.w->close();
    QStringList back;
    const bool exists = textfile::ReadLines(ExerciseFileName(), back);
    QCOMPARE(exists, file != "missing");
    // An exercise restored as empty leaves its file as it was.
    QCOMPARE(back, file == "blank" ? QStringList(1000, QString()) : set);
}

void TstExercise::noStoreKeepsTheAutosaveFile() {
    Fixture f(false);
    QVERIFY(textfile::WriteLines(ExerciseFileName(), {"cow", "bee"}));
    emit f.w->StoreConnected(false);
    QTRY_COMPARE(TJob::RunningCount(), 0);
    QCOMPARE(f.builds, 0);
    QCOMPARE(f.w->wMessg, 20);
    f.w->close();
    QStringList kept;
    QVERIFY(textfile::ReadLines(ExerciseFileName(), kept));
    QCOMPARE(kept, (QStringList{"cow", "bee"}));
}

// Lines the base does not hold are told once, and the save that drops them keeps the
// file as it was beside the new one.
void TstExercise::linesNotFoundAreToldAndKept_data() {
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("set");
    // Parts of the one message (<file>, <backup>: the autosave file and its copy);
    // empty: no message.
    QTest::addColumn<QStringList>("told");
    const TSharedTexts t;
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty << QString("x%1").arg(i);
    QTest::newRow("none of the words is in the base")
        << QStringList{"ant"} << thirty << QStringList{}
        << QStringList{t.ExerciseNotFound.arg("<file>", "30", "30"),
                       t.ExerciseBackupNote.arg("<backup>"), t.ExerciseLine.arg("10", "x10"),
                       t.MoreNotFound.arg(20)};
    // The engine would refuse a text longer than its column; it simply names no word.
    const QString overlong = QString(300, 'a');
    QTest::newRow("a line longer than a word can be")
        << QStringList{"ant", "bee"} << QStringList{"ant", overlong, "bee"}
        << QStringList{"ant", "bee"}
        << QStringList{t.ExerciseLine.arg("2", QString(60, 'a') + QChar(0x2026))};
    // Blanks at an end: the one stored word without them is meant, and the two lines
    // give one row.
    QTest::newRow("blanks at the ends find the word")
        << QStringList{"ant", "bee"} << QStringList{" bee", "ant\t", "bee"}
        << QStringList{"ant", "bee"} << QStringList{};
    // Two stored words equal the line without its blanks: neither is guessed.
    QTest::newRow("blanks at an end, two words without them")
        << QStringList{"fox", " fox", "ant"} << QStringList{"ant", "fox  "} << QStringList{"ant"}
        << QStringList{t.ExerciseNotFound.arg("<file>", "1", "2"),
                       t.ExerciseLine.arg("2", "fox  ")};
}

void TstExercise::linesNotFoundAreToldAndKept() {
    QFETCH(QStringList, base);
    QFETCH(QStringList, file);
    QFETCH(QStringList, set);
    QFETCH(QStringList, told);
    Fixture f;
    f.words(base);
    QVERIFY(textfile::WriteLines(ExerciseFileName(), file));
    const QByteArray before = [] {
        QFile in(ExerciseFileName());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    {
        ModalAnswerer modal;
        emit f.w->StoreConnected(true);
        QTRY_COMPARE(TJob::RunningCount(), 0);
        QCOMPARE(modal.messages.size(), told.isEmpty() ? 0 : 1);
        for (QString part : told) {
            part.replace("<file>", ExerciseFileName())
                .replace("<backup>", ExerciseBackupFileName());
            QVERIFY2(modal.messages[0].contains(part), qPrintable(modal.messages[0]));
        }
    }
    QCOMPARE(f.setWords(), set);
    QVERIFY(f.set->SetComplete());

    f.w->close();
    QStringList after;
    QVERIFY(textfile::ReadLines(ExerciseFileName(), after));
    QCOMPARE(after, set);
    // Fewer words than the file held: the file as it was stays beside the new one.
    QFile backup(ExerciseBackupFileName());
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), before);
    QVERIFY(f.w->findChildren<TfMyMessage*>().isEmpty());
}

void TstExercise::wordWithALineBreakSurvivesTheAutosave() {
    Fixture f;
    f.words({"ant"});
    // As an older base or isql may have stored them; "a" and "b" alone are words too.
    f.base.exec("insert into words (N, word) values (10, 'a' || ascii_char(10) || 'b')");
    f.base.exec("insert into words (N, word) values (11, 'c' || ascii_char(13) || ascii_char(10) "
                "|| 'd')");
    f.words({"a", "b", "c", "d"});
    QVERIFY(textfile::WriteLines(ExerciseFileName(), {"ant"}));
    emit f.w->StoreConnected(true);
    QTRY_COMPARE(TJob::RunningCount(), 0);
    DM->AppendSetRow(DM->isHidden("a\nb"));
    DM->AppendSetRow(DM->isHidden("c\r\nd"));
    QCOMPARE(f.setWords(), (QStringList{"ant", "a\nb", "c\r\nd"}));

    // Written at the start of a job that changes the base, read back at its end.
    ModalAnswerer modal;
    f.set->DoWriteWordSet();
    QStringList lines;
    QVERIFY(textfile::ReadLines(ExerciseFileName(), lines));
    QCOMPARE(lines.size(), 3); // one line a word
    f.set->ReloadLastSet();
    QTRY_COMPARE(TJob::RunningCount(), 0);
    QCOMPARE(modal.messages, QStringList{});
    QCOMPARE(f.setWords(), (QStringList{"ant", "a\nb", "c\r\nd"}));
}

// ------------------------------------------------------------ marks

void TstExercise::marksInSetAndBase() {
    Fixture f;
    f.words({"ant", "bee"});
    f.loadFile({"ant", "bee"});
    QVERIFY(f.dm.cdsSetWords.Locate("word", "bee"));
    f.w->actMarkAsLearnedInSet->trigger();
    QCOMPARE(f.dm.cdsSetWords.FieldValue("hidden").toInt(), 1);
    QCOMPARE(f.base.scalar("select hidden from words where word='bee'").toInt(), 1);
    QCOMPARE(f.dm.cdsWords.FieldValue("word").toString(), QString("bee")); // list on the word
    f.w->actUnMarkAsLearnedInSet->trigger();
    QVERIFY(f.dm.cdsSetWords.FieldValue("hidden").isNull());
    QVERIFY(f.base.scalar("select hidden from words where word='bee'").isNull());

    // The word list's mark reaches the set's copy, and a word not in the set only the base.
    f.dm.RefreshTable(-1, "select * from words", "ant");
    f.w->actMarkAsLearned->trigger();
    QVERIFY(f.dm.cdsSetWords.Locate("word", "ant"));
    QCOMPARE(f.dm.cdsSetWords.FieldValue("hidden").toInt(), 1);
}

void TstExercise::baseFailureKeepsTheSetMark() {
    Fixture f;
    f.words({"ant"}, {"ant"});
    f.loadFile({"ant"});
    f.base.exec("create exception no_change 'words are read-only'");
    f.base.exec("create trigger words_ro for words before update as begin exception no_change; "
                "end");
    QStringList shown;
    whenModal([&](QWidget* m) {
        shown << static_cast<TfMyMessage*>(m)->Label1->text();
        static_cast<TfMyMessage*>(m)->btOk->click();
    });
    f.w->actUnMarkAsLearnedInSet->trigger();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith("qMarkAsLearned.ExecQuery : "), qPrintable(shown[0]));
    QCOMPARE(f.dm.cdsSetWords.FieldValue("hidden").toInt(), 1); // the set keeps its mark
}

void TstExercise::snapshotIsMatchedToTheBase() {
    Fixture f;
    f.words({"apple", "house", "water", "friend"}); // N 1 to 4

    // A snapshot of this base loads as it is, without a word.
    f.loadFile({"apple", "house", "water", "friend"});
    const QString same = f.folder.file("same.cds");
    QVERIFY(SaveSnapshot(f.dm.cdsSetWords, same, nullptr));
    f.set->InitWordSetTable();
    {
        ModalAnswerer answers;
        QVERIFY(f.set->LoadSetSnapshot(same));
        QCOMPARE(answers.messages, QStringList{});
    }
    QCOMPARE(numberedSet(f.dm.cdsSetWords),
             (QStringList{"1 apple", "2 house", "3 water", "4 friend"}));

    // One of an older base: every N one too high, a word the base no longer holds
    // (under the number of "apple" now), and "apple" twice.
    TClientDataSet old;
    old.SetIndexFieldName("N");
    old.CreateDataSet(TDM::SetWordsFields());
    const auto row = [](int n, const QString& word) {
        return TClientDataSet::Row{n,          word,       QVariant(),  QVariant(), QVariant(),
                                   QVariant(), QVariant(), "t_" + word, QVariant()};
    };
    old.Append(row(1, "gone"));
    old.Append(row(2, "apple"));
    old.Append(row(3, "house"));
    old.Append(row(4, "water"));
    old.Append(row(5, "friend"));
    old.Append(row(9, "apple"));
    const QString shifted = f.folder.file("shifted.cds");
    QVERIFY(SaveSnapshot(old, shifted, nullptr));
    {
        ModalAnswerer answers;
        QVERIFY(f.set->LoadSetSnapshot(shifted));
        QCOMPARE(answers.messages,
                 QStringList{QString::fromUtf8(
                                 "Снимок \"%1\" не совпадает с базой слов. Слов с исправленными "
                                 "номерами: 4. Убрано из упражнения (нет в базе или повтор): 2.")
                                 .arg(shifted)});
    }
    QCOMPARE(numberedSet(f.dm.cdsSetWords),
             (QStringList{"1 apple", "2 house", "3 water", "4 friend"}));

    // The commands now reach the words the rows show.
    QVERIFY(f.dm.cdsSetWords.Locate("word", "water"));
    f.w->actMarkAsLearnedInSet->trigger();
    QCOMPARE(f.base.scalar("select word from words where hidden=1").toString(), QString("water"));
    QVERIFY(f.dm.cdsSetWords.Locate("word", "apple"));
    {
        ModalAnswerer answers;
        f.w->actRemoveOneFromSetAndBase->trigger();
    }
    QCOMPARE(f.base
                 .scalar("select cast(list(word, ' ') as varchar(200)) from "
                         "(select word from words order by N)")
                 .toString(),
             QString("house water friend"));

    // A snapshot no word of which the base holds empties the set, saying so once.
    old.EmptyDataSet();
    old.Append(row(2, "nothing"));
    QVERIFY(SaveSnapshot(old, shifted, nullptr));
    ModalAnswerer answers;
    QVERIFY(f.set->LoadSetSnapshot(shifted));
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY(answers.messages[0].endsWith(QString::fromUtf8("(нет в базе или повтор): 1.")));
    QCOMPARE(f.dm.cdsSetWords.RecordCount(), 0);
    QCOMPARE(f.w->wMessg, 20); // the empty-exercise text
}

void TstExercise::snapshotNotOfTheSetIsRefusedAsItIsRead_data() {
    QTest::addColumn<bool>("setFields");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("reason");
    // Other fields are refused from the header, however many rows follow.
    QTest::newRow("other fields, many rows") << false << 200000 << "это не снимок набора слов";
    // The set's fields, but rows without a word: refused at the first such row.
    QTest::newRow("rows without a word") << true << 200000 << "строка 2: нет слова";
}

void TstExercise::snapshotNotOfTheSetIsRefusedAsItIsRead() {
    QFETCH(bool, setFields);
    QFETCH(int, rows);
    QFETCH(QString, reason);
    Fixture f;
    f.words({"apple", "house"});
    f.loadFile({"apple", "house"});
    TClientDataSet foreign;
    foreign.CreateDataSet(
        setFields ? TDM::SetWordsFields()
                  : QList<TFieldDef>{{"N", QMetaType::Int, 0}, {"word", QMetaType::QString, 100}});
    for (int i = 0; i < rows; ++i) {
        TClientDataSet::Row r(foreign.FieldDefs().size());
        if (i == 0)
            r[1] = "apple";
        foreign.Append(r);
    }
    const QString path = f.folder.file("foreign.cds");
    QVERIFY(SaveSnapshot(foreign, path, nullptr));
    ModalAnswerer answers;
    QVERIFY(!f.set->LoadSetSnapshot(path));
    QCOMPARE(answers.messages,
             QStringList{QString::fromUtf8("Не удалось прочитать снимок \"%1\": %2.")
                             .arg(QDir::toNativeSeparators(path), reason)});
    QCOMPARE(numberedSet(f.dm.cdsSetWords), (QStringList{"1 apple", "2 house"}));
}

void TstExercise::staleRowChangesNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("learned"); // the row and "house" in the base
    QTest::newRow("remove from exercise and base") << "remove" << false;
    QTest::newRow("mark learned") << "mark" << false;
    QTest::newRow("unmark") << "unmark" << true;
    QTest::newRow("edit") << "edit" << false;
    QTest::newRow("unmark all") << "unmark all" << true;
}

void TstExercise::staleRowChangesNothing() {
    QFETCH(QString, command);
    QFETCH(bool, learned);
    Fixture f;
    f.words({"apple", "house"}, learned ? QStringList{"house"} : QStringList{});
    // A row that shows "apple" under the number of "house".
    f.set->InitWordSetTable();
    TSetWords stale;
    stale.N = 2;
    stale.Word = "apple";
    stale.Translated = "t_apple";
    stale.hidden = learned ? 1 : 0;
    f.dm.AppendSetRow(stale);
    const QString before = baseState(f.base);
    QCOMPARE(before, QString("1 apple - t_apple; 2 house %1 t_house").arg(learned ? "1" : "-"));
    const QStringList setBefore = numberedSet(f.dm.cdsSetWords);

    TfLog log;
    fLog = &log;
    const auto noLog = qScopeGuard([] { fLog = nullptr; });
    ModalAnswerer answers;
    QAction* action = command == "remove"   ? f.w->actRemoveOneFromSetAndBase
                      : command == "mark"   ? f.w->actMarkAsLearnedInSet
                      : command == "unmark" ? f.w->actUnMarkAsLearnedInSet
                      : command == "edit"   ? f.w->actEditWordFromSet
                                            : f.w->actUnmarkLearnedFromWordSet;
    action->trigger();
    QTRY_COMPARE(TJob::RunningCount(), 0);

    const QString why = QString::fromUtf8("В базе слов под номером 2 хранится слово \"house\", "
                                          "а не \"apple\". Ничего не изменено.");
    if (command == "unmark all") {
        QCOMPARE(answers.messages, QStringList{}); // a job logs instead of asking each time
        QCOMPARE(log.Lines(), QStringList{why});
    } else {
        QCOMPARE(answers.messages, QStringList{why});
    }
    QCOMPARE(answers.others, QStringList{}); // no editor opened
    QCOMPARE(baseState(f.base), before);
    QCOMPARE(numberedSet(f.dm.cdsSetWords), setBefore);
    QCOMPARE(f.dm.cdsSetWords.FieldValue("hidden").toInt(), learned ? 1 : 0);
}

void TstExercise::wordAnotherUserDeletedLeavesTheSet_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("baseAfterNext"); // after the command on the next row, "cow"
    QTest::addColumn<QStringList>("setAfterNext");
    const QString both = "1 ant - t_ant; 3 cow - t_cow";
    QTest::newRow("mark learned") << "mark"
                                  << "1 ant - t_ant; 3 cow 1 t_cow"
                                  << QStringList{"1 ant", "3 cow"};
    QTest::newRow("unmark") << "unmark" << both << QStringList{"1 ant", "3 cow"};
    QTest::newRow("edit") << "edit" << both << QStringList{"1 ant", "3 cow"};
    QTest::newRow("remove from exercise and base") << "remove"
                                                   << "1 ant - t_ant" << QStringList{"1 ant"};
}

// Another learner on the same base deletes the word of the current set row: the
// command says so, writes nothing, and the row leaves the set, so the next command
// acts on a word that is there.
void TstExercise::wordAnotherUserDeletedLeavesTheSet() {
    QFETCH(QString, command);
    QFETCH(QString, baseAfterNext);
    QFETCH(QStringList, setAfterNext);
    Fixture f;
    f.words({"ant", "bee", "cow"}, {"bee"});
    f.loadFile({"ant", "bee", "cow"});
    QVERIFY(f.dm.cdsSetWords.Locate("word", "bee"));
    TDM other(f.base.path());
    QVERIFY(other.ConnectToDataBase().Ok);
    QVERIFY(other.DeleteWord(2).Ok);
    const QString before = baseState(f.base);
    QCOMPARE(before, QString("1 ant - t_ant; 3 cow - t_cow"));

    ModalAnswerer answers;
    QAction* action = command == "remove"   ? f.w->actRemoveOneFromSetAndBase
                      : command == "mark"   ? f.w->actMarkAsLearnedInSet
                      : command == "unmark" ? f.w->actUnMarkAsLearnedInSet
                                            : f.w->actEditWordFromSet;
    action->trigger();
    const QString gone = EditConflictTexts().GoneFromSet.arg("bee");
    QCOMPARE(answers.messages, QStringList{gone});
    QCOMPARE(answers.others, QStringList{}); // no editor opened
    QCOMPARE(baseState(f.base), before);
    QCOMPARE(numberedSet(f.dm.cdsSetWords), (QStringList{"1 ant", "3 cow"}));
    QCOMPARE(f.dm.cdsSetWords.FieldValue("word").toString(), QString("cow"));

    // The same command again meets the next row's word, which is there.
    answers.messages.clear();
    action->trigger();
    QCOMPARE(answers.messages, QStringList{});
    QCOMPARE(answers.others,
             command == "edit" ? QStringList{"TfWord"} : QStringList{}); // cancelled
    QCOMPARE(baseState(f.base), baseAfterNext);
    QCOMPARE(numberedSet(f.dm.cdsSetWords), setAfterNext);
}

void TstExercise::editFromTheSetAgainstAnotherUser_data() {
    QTest::addColumn<QString>("other"); // what the other learner does meanwhile
    QTest::addColumn<bool>("mine");     // the learner's choice in the conflict window
    QTest::addColumn<QString>("row");   // the set row of "bee" afterwards, "" for none
    QTest::addColumn<QString>("base");  // the stored "bee"s
    QTest::newRow("changed, keep mine") << "change" << true << "2 bee mine"
                                        << "2 bee mine";
    QTest::newRow("changed, take theirs") << "change" << false << "2 bee theirs"
                                          << "2 bee theirs";
    QTest::newRow("deleted, saved as new") << "delete" << true << "3 bee mine"
                                           << "3 bee mine";
    QTest::newRow("deleted, discarded") << "delete" << false << ""
                                        << "";
}

// The exercise's edit of a word another learner changes or deletes while its editor
// is open: the set row shows what the base holds afterwards.
void TstExercise::editFromTheSetAgainstAnotherUser() {
    QFETCH(QString, other);
    QFETCH(bool, mine);
    QFETCH(QString, row);
    QFETCH(QString, base);
    Fixture f;
    for (const char* text : {"ant", "bee"}) {
        TeWord w;
        w.word = text;
        w.translated = "t";
        QVERIFY(f.dm.AddNewWord(w).Ok);
    }
    f.loadFile({"ant", "bee"});
    QVERIFY(f.dm.cdsSetWords.Locate("word", "bee"));
    TDM second(f.base.path());
    QVERIFY(second.ConnectToDataBase().Ok);
    whenModal([&](QWidget* m) {
        auto* d = qobject_cast<TfWord*>(m);
        QVERIFY(d);
        if (other == "delete") {
            QVERIFY(second.DeleteWord(2).Ok);
        } else {
            TeWord theirs = second.ReadWordByN(2).Word;
            theirs.translated = "theirs";
            QVERIFY(second.EditWord(theirs).Ok);
        }
        d->ledTranslated->setText("mine");
        whenModal([&](QWidget* m) {
            auto* c = qobject_cast<TfEditConflict*>(m);
            QVERIFY(c);
            if (mine && other == "change") // what keeping one's own says
                whenModal([](QWidget* m) { qobject_cast<TfMyMessage*>(m)->btOk->click(); });
            (mine ? c->btMine : c->btTheirs)->click();
        });
        d->btOk->click();
    });
    f.w->actEditWordFromSet->trigger();

    QStringList rows;
    for (int i = 0; i < f.dm.cdsSetWords.RecordCount(); ++i)
        if (f.dm.cdsSetWords.AsString(i, 1) == "bee")
            rows << QString("%1 bee %2")
                        .arg(f.dm.cdsSetWords.Value(i, 0).toInt())
                        .arg(f.dm.cdsSetWords.AsString(i,
                                                       f.dm.cdsSetWords.FieldIndex("translated")));
    QCOMPARE(rows.join(";"), row);
    QCOMPARE(f.base
                 .scalar("select cast(list(N || ' bee ' || translated, ';') as varchar(200)) "
                         "from words where word = 'bee'")
                 .toString(),
             base);
    QCOMPARE(f.setWords().first(), QString("ant"));
}

// ------------------------------------------------------------ other commands

void TstExercise::commandsWithoutTheirWorkStayDisabled() {
    Fixture f;
    f.words({"ant", "bee"});
    f.dm.RefreshTable(-1, "select * from words", "bee");
    f.w->actAddWordToSet->trigger();
    f.list->UpdateActions();
    f.set->UpdateActions();
    // The rules that govern them enable their neighbours here.
    QVERIFY(f.w->actSaveWordSet->isEnabled() && f.w->actSaveLearnedToFile->isEnabled());
    for (QAction* a :
         {f.w->actPrint, f.w->actExportToCSV, f.w->actExroptToCSVWithParams, f.w->actExportToCSV3,
          f.w->actImportFromCsv, f.w->actImportEdits, f.w->actImport3Col, f.w->actDeleteAll,
          f.w->actAddWordsToTheme1, f.w->actLoadLearnedFromFile, f.w->actRemoveAllLerntMarks,
          f.w->actImpInfoShow})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // Once its work exists, the command follows its rule again.
    MarkReady(f.w->actPrint);
    f.set->UpdateActions();
    QVERIFY(f.w->actPrint->isEnabled());
}

void TstExercise::addFindAndRemove() {
    Fixture f;
    f.words({"ant", "bee", "cow"}, {"bee"});
    f.dm.RefreshTable(-1, "select * from words", "bee");
    f.w->actAddWordToSet->trigger();
    f.w->actAddWordToSet->trigger(); // already there: nothing
    QCOMPARE(f.setWords(), QStringList{"bee"});
    QVERIFY(f.dm.cdsSetWords.FieldValue("hidden").isNull()); // added unmarked

    // Finding the set word moves the word list and shows its page.
    f.dm.RefreshTable(-1, "select * from words", "ant");
    f.w->actFindInBase->trigger();
    QCOMPARE(f.dm.cdsWords.FieldValue("word").toString(), QString("bee"));
    QCOMPARE(f.w->PageControl1->currentIndex(), 1);

    // Removing the only word empties the trainer and shows the empty-exercise text.
    QString question;
    whenModal([&](QWidget* m) {
        question = static_cast<TfMyMessageDlg*>(m)->Label1->text();
        static_cast<TfMyMessageDlg*>(m)->btYes->click();
    });
    f.w->actRemoveFromSet->trigger();
    QCOMPARE(question, QString::fromUtf8("Удалить слово \"bee\" из упражнения?"));
    QVERIFY(f.setWords().isEmpty());
    QCOMPARE(f.w->wMessg, 20);
    QCOMPARE(f.base.scalar("select count(*) from words").toInt(), 3);

    // Removing from the set and the base.
    f.dm.RefreshTable(-1, "", "cow");
    f.w->actAddWordToSet->trigger();
    whenModal([](QWidget* m) { static_cast<TfMyMessageDlg*>(m)->btYes->click(); });
    f.w->actRemoveOneFromSetAndBase->trigger();
    QVERIFY(f.setWords().isEmpty());
    QCOMPARE(f.base.scalar("select count(*) from words where word='cow'").toInt(), 0);
}

void TstExercise::findInBaseLooksBeyondTheFilter() {
    Fixture f;
    f.words({"ant", "bee", "cow"});
    f.dm.RefreshTable(-1, "select * from words", "bee");
    f.w->actAddWordToSet->trigger();
    f.dm.RefreshTable(-1, "select * from words where word <> 'bee'", "ant");
    QCOMPARE(f.dm.cdsWords.RecordCount(), 2);
    QStringList messages; // the one answer below waits for the first window that opens
    whenModal([&](QWidget* m) {
        messages << static_cast<TfMyMessage*>(m)->Label1->text();
        static_cast<TfMyMessage*>(m)->btOk->click();
    });
    f.w->actFindInBase->trigger();
    QCOMPARE(messages, QStringList());
    QCOMPARE(f.dm.cdsWords.FieldValue("word").toString(), QString("bee"));
    QCOMPARE(f.dm.cdsWords.RecordCount(), 3);
    QCOMPARE(f.w->PageControl1->currentIndex(), 1);

    // A word the base no longer holds is still reported missing.
    f.base.exec("delete from words where word='bee'");
    f.dm.RefreshTable(-1, "select * from words where word='ant'", "");
    f.w->actFindInBase->trigger();
    QCOMPARE(messages, QStringList{QString::fromUtf8("Слово \"bee\" не найдено.")});
}

void TstExercise::setGridKeepsItsWidthsThroughChanges() {
    Fixture f;
    f.words({"ant", "bee", "cow"});
    QTableView* grid = f.w->DBGrid2;
    f.w->PageControl1->setCurrentIndex(0);
    f.w->PageControl3->setCurrentWidget(f.w->TabSheet2);
    f.w->resize(1100, 700);
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    grid->horizontalHeader()->resizeSection(3, 111); // as a drag does
    FitColumnPair(grid, "translated", "word");
    const int word = grid->columnWidth(0), translated = grid->columnWidth(2);
    QVERIFY(translated > 126);

    // Adding, marking and removing rows reload the grid; the widths stay.
    f.dm.RefreshTable(-1, "select * from words", "bee");
    f.w->actAddWordToSet->trigger();
    f.dm.RefreshTable(-1, "", "ant");
    f.w->actAddWordToSet->trigger();
    f.w->actMarkAsLearnedInSet->trigger();
    whenModal([](QWidget* m) { static_cast<TfMyMessageDlg*>(m)->btYes->click(); });
    f.w->actRemoveFromSet->trigger();
    QCOMPARE(f.setWords(), QStringList{"bee"});
    QCOMPARE(grid->columnWidth(0), word);
    QCOMPARE(grid->columnWidth(2), translated);
    QCOMPARE(grid->columnWidth(3), 111);
}

void TstExercise::editingKeepsTheSetRowInStep() {
    Fixture f;
    f.words({"ant", "bee"}, {"bee"});
    f.base.exec("update words set theme2=1 where word='bee'");
    f.loadFile({"ant", "bee"});
    QVERIFY(f.dm.cdsSetWords.Locate("word", "bee"));
    const auto typeTranslation = [](const QString& text) {
        whenModal([text](QWidget* m) {
            auto* d = qobject_cast<TfWord*>(m);
            QVERIFY(d);
            d->ledTranslated->setText(text);
            d->btOk->click();
        });
    };
    // From the exercise: texts as entered, the mark and the collections stay.
    typeTranslation(QString::fromUtf8(" пчела "));
    f.w->actEditWordFromSet->trigger();
    QCOMPARE(f.base.scalar("select translated from words where word='bee'").toString(),
             QString::fromUtf8(" пчела "));
    QCOMPARE(f.base.scalar("select theme2 from words where word='bee'").toInt(), 1);
    QCOMPARE(f.dm.cdsSetWords.FieldValue("translated").toString(), QString::fromUtf8(" пчела "));
    QCOMPARE(f.dm.cdsSetWords.FieldValue("hidden").toInt(), 1);

    // From the word list: the set's copy follows too.
    f.dm.RefreshTable(-1, "select * from words", "ant");
    typeTranslation(QString::fromUtf8("муравей"));
    f.w->actEdit->trigger();
    QVERIFY(f.dm.cdsSetWords.Locate("word", "ant"));
    QCOMPARE(f.dm.cdsSetWords.FieldValue("translated").toString(), QString::fromUtf8("муравей"));
    QCOMPARE(f.dm.cdsWords.FieldValue("word").toString(), QString("ant"));
}

void TstExercise::unmarkAllJob() {
    Fixture f;
    f.words({"ant", "bee", "cow"}, {"ant", "cow"});
    f.loadFile({"ant", "bee", "cow"});
    QVERIFY(f.dm.cdsSetWords.Locate("word", "bee"));
    whenModal([](QWidget* m) { static_cast<TfMyMessageDlg*>(m)->btYes->click(); });
    f.w->actUnmarkLearnedFromWordSet->trigger();
    QTRY_COMPARE(TJob::RunningCount(), 0);
    QCOMPARE(f.base.scalar("select count(*) from words where hidden=1").toInt(), 0);
    QCOMPARE(f.dm.GountHidden().Hidden, 0);
    QCOMPARE(f.dm.cdsSetWords.FieldValue("word").toString(), QString("bee")); // back on its row
    QVERIFY(!f.w->ImportIsRunning);
}

void TstExercise::closingWhileAJobRunsLosesNothing_data() {
    QTest::addColumn<bool>("restoring"); // else a file of the user's is loading
    QTest::newRow("restore of the autosave file") << true;
    QTest::newRow("load of another file") << false;
}

void TstExercise::closingWhileAJobRunsLosesNothing() {
    QFETCH(bool, restoring);
    Fixture f;
    const QStringList many = f.manyWords(3000);
    const QStringList saved = restoring ? many : many.mid(0, 10);
    QVERIFY(textfile::WriteLines(ExerciseFileName(), saved));
    emit f.w->StoreConnected(true);
    if (!restoring) {
        QTRY_COMPARE(TJob::RunningCount(), 0);
        QCOMPARE(f.setWords(), saved);
        const QString name = f.folder.file("big.txt");
        QVERIFY(textfile::WriteLines(name, many));
        f.set->InitWordSetTable();
        TJob::Launch<TImportExerciseThread>(f.w.get(), name, 0);
    }
    f.waitForFirstRow();
    QVERIFY(f.dm.cdsSetWords.RecordCount() > 0);
    f.w->close(); // the job stops after its current line
    QCOMPARE(TJob::RunningCount(), 0);
    QVERIFY(!f.w->ImportIsRunning);
    QVERIFY2(f.dm.cdsSetWords.RecordCount() < many.size(), "the job was not interrupted");
    // The part that came in does not replace the exercise saved last time.
    QStringList kept;
    QVERIFY(textfile::ReadLines(ExerciseFileName(), kept));
    QCOMPARE(kept, saved);
}

void TstExercise::failingLookUpsStopTheRestoreWithOneMessage_data() {
    QTest::addColumn<QString>("table"); // the table of words the base has instead
    QTest::addColumn<int>("rowsBeforeFailure");
    QTest::newRow("base of another structure")
        << "create table words (N integer, word varchar(100))" << 0;
    // A row whose translation cannot be read, as on a damaged page.
    QTest::newRow("unreadable row in the middle")
        << "create table words (N integer, word varchar(100), verb2 varchar(10), verb3 "
           "varchar(10), transkript varchar(10), transkript2 varchar(10), transkript3 "
           "varchar(10), hidden smallint, translated computed by (cast(1 / (N - 150) as "
           "varchar(20))))"
        << 149;
}

void TstExercise::failingLookUpsStopTheRestoreWithOneMessage() {
    QFETCH(QString, table);
    QFETCH(int, rowsBeforeFailure);
    Fixture f(false);
    dropWords(f.base);
    f.base.exec(table);
    f.base.exec(QString(FillWords).arg(1).arg(300));
    QVERIFY(f.dm.ConnectToDataBase().Ok);
    QStringList saved;
    for (int i = 1; i <= 300; ++i)
        saved << QString("w%1").arg(i);
    QVERIFY(textfile::WriteLines(ExerciseFileName(), saved));

    ModalAnswerer modal;
    emit f.w->StoreConnected(true);
    QTRY_COMPARE(TJob::RunningCount(), 0);
    QTest::qWait(50); // a second window would be up by now
    QCOMPARE(modal.shown.size(), 1);
    // The file and the line first, then the engine's text.
    const QString failedLine = QString::number(rowsBeforeFailure + 1);
    QVERIFY2(modal.shown[0].startsWith("message: " +
                                       SharedTexts.ExerciseLineFailed.arg(
                                           ExerciseFileName(), failedLine, "w" + failedLine) +
                                       "\n\n"),
             qPrintable(modal.shown[0]));
    QCOMPARE(f.dm.cdsSetWords.RecordCount(), rowsBeforeFailure);
    QVERIFY(!f.w->ImportIsRunning);
    QVERIFY(!f.set->SetComplete());

    f.w->close();
    QStringList kept;
    QVERIFY(textfile::ReadLines(ExerciseFileName(), kept));
    QCOMPARE(kept, saved);
}

void TstExercise::baseFaultsStopTheRestoreInPlainWords_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("engineText"); // a part of what the engine said
    // Cut short after the start: the engine opens it and fails where a missing page is read.
    QTest::newRow("cut short") << "cut short"
                               << "File size is less than expected";
    // A sound database of another program: it opens, but holds no table of words.
    QTest::newRow("another program's base") << "another program's base"
                                            << "Table unknown";
}

void TstExercise::baseFaultsStopTheRestoreInPlainWords() {
    QFETCH(QString, fault);
    QFETCH(QString, engineText);
    Fixture f(false);
    f.base.exec(QString(FillWords).arg(1).arg(20000));
    QStringList saved;
    for (int i = 20000; i > 19990; --i)
        saved << QString("w%1").arg(i);
    QVERIFY(textfile::WriteLines(ExerciseFileName(), saved));
    QString expected;
    if (fault == "cut short") {
        QFile file(f.base.path());
        QVERIFY(file.resize(file.size() / 2));
        expected = SharedTexts.BaseDamaged;
    } else {
        dropWords(f.base);
        f.base.exec("create table invoices (id integer, amount integer)");
        expected = SharedTexts.BaseForeign;
    }
    const TResult connected = f.dm.ConnectToDataBase();
    QVERIFY2(connected.Ok, qPrintable(connected.eMessage));

    ModalAnswerer modal;
    emit f.w->StoreConnected(true);
    QTRY_COMPARE(TJob::RunningCount(), 0);
    QCOMPARE(modal.messages.size(), 1);
    // What is wrong and what to do first, then the file and its line, then the engine.
    const QString head = expected + "\n\n" + SharedTexts.ExerciseLineFailed.left(20);
    QVERIFY2(modal.messages[0].startsWith(head) && modal.messages[0].contains(ExerciseFileName()) &&
                 modal.messages[0].contains(engineText),
             qPrintable(modal.messages[0]));
    QVERIFY(!f.set->SetComplete());
    f.w->close();
    QStringList kept;
    QVERIFY(textfile::ReadLines(ExerciseFileName(), kept));
    QCOMPARE(kept, saved);
}

void TstExercise::builderReportsWhatItAdded_data() {
    QTest::addColumn<QString>("start");    // "nothing", "set" (the words already in it), "no base"
    QTest::addColumn<int>("learnedState"); // the builder's "F"
    QTest::addColumn<int>("count");        // the builder's number of words
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("fileAfterClose");
    const QStringList earlier{"earlier", "exercise"};
    const QStringList all{"ant", "bee", "cow", "doe", "eel", "fox"};
    const TSharedTexts texts;
    QTest::newRow("as many words added as wanted")
        << "nothing" << 0 << 5 << "message: " + texts.WordsAddedToSet.arg(5) << QStringList{};
    QTest::newRow("fewer words qualify than wanted")
        << "nothing" << 0 << 10 << "message: " + texts.FewerWordsAddedToSet.arg(6).arg(10) << all;
    QTest::newRow("no word qualifies")
        << "nothing" << 2 << 10 << "message: " + texts.NothingNewForExercise.arg(0) << earlier;
    QTest::newRow("every qualifying word is in the set already")
        << "set" << 0 << 10 << "message: " + texts.NothingNewForExercise.arg(6) << all;
    // The number is what the set is to hold: a set that holds as many adds none.
    QTest::newRow("the set holds enough already")
        << "set" << 0 << 5 << "message: " + texts.SetTargetMet.arg(6).arg(5) << all;
    // What is wrong in the user's words first, then the engine's text.
    QTest::newRow("no base") << "no base" << 0 << 10
                             << "message: " + texts.BaseNotConnected + "\n\nqSelectWordSet : "
                             << earlier;
}

void TstExercise::builderReportsWhatItAdded() {
    QFETCH(QString, start);
    QFETCH(int, learnedState);
    QFETCH(int, count);
    QFETCH(QString, shown);
    QFETCH(QStringList, fileAfterClose);
    Fixture f(start != "no base");
    f.words({"ant", "bee", "cow", "doe", "eel", "fox"});
    QVERIFY(textfile::WriteLines(ExerciseFileName(), {"earlier", "exercise"}));
    if (start == "set")
        f.loadFile({"ant", "bee", "cow", "doe", "eel", "fox"});
    TMainSettings s;
    s.F = learnedState;
    s.isTransl = s.isTransk = 2; // does not matter
    s.H = 3;                     // every word
    s.NWords = count;
    f.w->findChild<TBuilderPage*>("BuilderPage")->LoadState(s);

    ModalAnswerer modal;
    f.w->actAddWordsToSetFull->trigger(); // its windows open and close inside
    QCOMPARE(modal.shown.size(), 1);
    QVERIFY2(modal.shown[0].startsWith(shown), qPrintable(modal.shown[0]));
    f.w->close();
    QStringList file;
    QVERIFY(textfile::ReadLines(ExerciseFileName(), file));
    if (fileAfterClose.isEmpty()) // five of the six, chosen at random
        QCOMPARE(file.size(), 5);
    else
        QCOMPARE(file, fileAfterClose);
}

void TstExercise::nestedJobsKeepTheFlag() {
    Fixture f;
    f.w->ImportProcessOn();
    f.w->ImportProcessOn();
    f.w->ImportProcessOff();
    QVERIFY(f.w->ImportIsRunning);
    f.w->ImportProcessOff();
    QVERIFY(!f.w->ImportIsRunning);
    f.w->ImportProcessOff(); // one end too many takes nothing away from the next job
    f.w->ImportProcessOn();
    QVERIFY(f.w->ImportIsRunning);
    f.w->ImportProcessOff();

    // The exercise reload a job starts at its end runs under the same flag.
    const QStringList many = f.manyWords(500);
    QVERIFY(textfile::WriteLines(ExerciseFileName(), many));
    QList<QPair<bool, int>> states; // flag, set rows, at every change
    QObject::connect(f.w.get(), &TfMain::ImportStateChanged, [&] {
        states << qMakePair(f.w->ImportIsRunning, f.dm.cdsSetWords.RecordCount());
    });
    TJob::Launch<TReloadingJob>(f.w.get());
    f.serveJobsToTheEnd();
    QCOMPARE(TJob::RunningCount(), 0);
    QVERIFY(!states.isEmpty());
    for (int i = 0; i + 1 < states.size(); ++i)
        QVERIFY2(states[i].first, qPrintable(QString("dropped at change %1 of %2 with %3 rows")
                                                 .arg(i + 1)
                                                 .arg(states.size())
                                                 .arg(states[i].second)));
    QCOMPARE(states.last(), qMakePair(false, int(many.size())));
    QCOMPARE(f.setWords(), many);
}

void TstExercise::closingStopsTheUnmarkJobAndTheNextStartSaysSo() {
    Fixture f;
    constexpr int kLearned = 1000;
    f.base.exec(QString("insert into words (N, word, translated, hidden) "
                        "with recursive r(i) as (select 1 from rdb$database union all "
                        "select i + 1 from r where i < %1) "
                        "select i, 'w' || i, 't' || i, 1 from r")
                    .arg(kLearned));
    f.set->InitWordSetTable();
    for (int i = 1; i <= kLearned; ++i) {
        TSetWords row;
        row.N = i;
        row.Word = QString("w%1").arg(i);
        row.Translated = QString("t%1").arg(i);
        row.hidden = 1;
        f.dm.AppendSetRow(row);
    }
    QCOMPARE(f.dm.GountHidden().Hidden, kLearned);

    whenModal([](QWidget* m) { static_cast<TfMyMessageDlg*>(m)->btYes->click(); });
    f.w->actUnmarkLearnedFromWordSet->trigger();
    QTRY_VERIFY(f.base.scalar("select count(*) from words where hidden=1").toInt() < kLearned);
    f.w->close(); // as a termination signal does: the job stops after its word
    QCOMPARE(TJob::RunningCount(), 0);
    QVERIFY(!f.w->ImportIsRunning);

    // Stopped half-way, and every word alike in the set and in the base.
    const int learned = f.base.scalar("select count(*) from words where hidden=1").toInt();
    QVERIFY2(learned > 0, "the job ran to its end before the close");
    QCOMPARE(f.dm.GountHidden().Hidden, learned);
    const int col = f.dm.cdsSetWords.FieldIndex("hidden");
    const int ncol = f.dm.cdsSetWords.FieldIndex("N");
    for (int i = 0; i < f.dm.cdsSetWords.RecordCount(); ++i) {
        const int n = f.dm.cdsSetWords.Value(i, ncol).toInt();
        const bool inSet = f.dm.cdsSetWords.Value(i, col).toInt() == 1;
        const bool inBase =
            f.base.scalar(QString("select hidden from words where N=%1").arg(n)).toInt() == 1;
        QVERIFY2(inSet == inBase, qPrintable(QString("word %1").arg(n)));
    }

    // The next start tells it once.
    QVERIFY(QFile::exists(StoppedJobFileName()));
    QString told;
    whenModal([&told](QWidget* m) {
        told = static_cast<TfMyMessage*>(m)->Label1->text();
        m->close();
    });
    f.w->ShowStartNotes();
    QCOMPARE(told, SharedTexts.JobStoppedAtClose.arg(SharedTexts.UnmarkExerciseStatus)
                       .arg(kLearned - learned)
                       .arg(kLearned));
    QVERIFY(!QFile::exists(StoppedJobFileName()));
    bool again = false;
    QTimer::singleShot(100, [&again] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            again = true;
            m->close();
        }
    });
    f.w->ShowStartNotes();
    QTest::qWait(200);
    QVERIFY(!again);
}

QTEST_MAIN(TstExercise)
#include "tst_exercise.moc"
