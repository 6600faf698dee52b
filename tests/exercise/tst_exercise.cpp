// The exercise set page and the job frame on a real base: the exercise-file job,
// the autosave file, marks in the set and the base, adding and finding words,
// and closing the window while a job runs.
#include "Modal.h"
#include "MainWindowFixture.h"
#include "TestBase.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uJob.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uWordList.h"
#include "uWord.h"
#include "uWordSet.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {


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
    int n = 1;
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
    void marksInSetAndBase();
    void baseFailureKeepsTheSetMark();
    void addFindAndRemove();
    void editingKeepsTheSetRowInStep();
    void unmarkAllJob();
    void closingWhileAJobRunsLosesNothing();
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
    // Repeats (any case) keep the first line; a trailing blank or other case matches nothing.
    f.loadFile({"emu", "cat", "CAT", "dog", "fox ", "", "emu", "Dog"}, 3);
    QCOMPARE(f.setWords(), (QStringList{"cat", "emu"})); // ascending N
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
    QCOMPARE(raw.readAll(), QByteArray("\xEF\xBB\xBF" "ant\r\ncow\r\n"));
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
    QCOMPARE(back, set);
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

// ------------------------------------------------------------ other commands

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

void TstExercise::closingWhileAJobRunsLosesNothing() {
    Fixture f;
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << QString("w%1").arg(i);
    f.words(many);
    const QString name = f.folder.file("big.txt");
    QVERIFY(textfile::WriteLines(name, many));
    f.set->InitWordSetTable();
    TJob::Launch<TImportExerciseThread>(f.w.get(), name, 0);
    QTRY_VERIFY(f.dm.cdsSetWords.RecordCount() > 0 || TJob::RunningCount() == 0);
    f.w->close(); // waits for the job to stop after its current line
    QCOMPARE(TJob::RunningCount(), 0);
    QVERIFY(!f.w->ImportIsRunning);
    QStringList saved;
    QVERIFY(textfile::ReadLines(ExerciseFileName(), saved));
    QCOMPARE(saved.size(), f.dm.cdsSetWords.RecordCount());
    QVERIFY(saved.size() > 0);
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
