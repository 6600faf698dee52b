// Killed without warning (kill -9) at random moments while it writes, the program
// leaves a base that opens and validates, every commit it reported, and each of its
// files either as it was or whole in its new form.
#include "Files.h"
#include "SignalWait.h"
#include "TestBase.h"
#include "store/uDM.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uJobMark.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <optional>

namespace {

constexpr int kWords = 500;
constexpr int kKills = 20;

// The base opens, and the engine's full validation finds nothing.
QString baseProblem(const QString& path) {
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start("gfix",
               {"-v", "-full", "-user", "sysdba", "-password", TDM::kDefaultPassword, path});
    if (!gfix.waitForFinished(60000))
        return "gfix did not end";
    const QByteArray out = gfix.readAll().trimmed();
    // After a process dies the engine may find a pointer page's free-space note behind
    // the data pages; it reports that as a warning, and nothing is lost. Any error fails.
    bool onlyWarnings = gfix.exitCode() == 0;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.isEmpty() && l != "Summary of validation errors" && !l.contains("warnings"))
            onlyWarnings = false;
    }
    if (!onlyWarnings)
        return "gfix: " + QString::fromUtf8(out);
    TDM dm(path);
    const TResult r = dm.ConnectToDataBase();
    return r.Ok ? QString() : r.eMessage;
}

QList<TeWord> wordsOf(const QString& path) {
    TDM dm(path);
    QList<TeWord> words;
    if (dm.ConnectToDataBase().Ok)
        dm.ReadAllWords(words);
    std::sort(words.begin(), words.end(),
              [](const TeWord& a, const TeWord& b) { return a.N < b.N; });
    return words;
}

// Starts the program, waits the delay, then kills it outright; returns the lines it
// told before it died (the commits it reported), nothing when it did not start.
std::optional<QList<QByteArray>> runAndKillLines(const QString& program, const QStringList& args,
                                                 int delayMs) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return std::nullopt;
    const qint64 pid = p.processId(); // 0 once it has ended: never kill that
    QTest::qWait(delayMs);
    if (p.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    p.waitForFinished(10000);
    QList<QByteArray> told;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            told << line.trimmed();
    return told;
}

// The same for a program that tells one number a line.
QList<long> runAndKill(const QString& program, const QStringList& args, int delayMs) {
    const std::optional<QList<QByteArray>> lines = runAndKillLines(program, args, delayMs);
    if (!lines)
        return {-1};
    QList<long> told;
    for (const QByteArray& line : *lines)
        told << line.toLong();
    return told;
}

// Starts the program and kills it outright as soon as it has told a number of at
// least `at` (or when it ends first); returns the numbers it told.
QList<long> runAndKillAt(const QString& program, const QStringList& args, long at) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {-1};
    const qint64 pid = p.processId();
    QList<long> told;
    QByteArray pending;
    bool killed = false;
    while (!killed && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(20);
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            told << pending.left(nl).trimmed().toLong();
            if (!killed && told.last() >= at) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                killed = true;
            }
        }
    }
    p.waitForFinished(10000);
    pending += p.readAllStandardOutput();
    for (const QByteArray& line : pending.split('\n'))
        if (!line.trimmed().isEmpty())
            told << line.trimmed().toLong();
    return told;
}

} // namespace

class TstCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void closingLeavesOldOrWholeFiles();
    void reportedEditsSurvive();
    void replacementLeavesOldOrNewWords();
    void inPlaceImportsLeaveOldOrNewWords_data();
    void inPlaceImportsLeaveOldOrNewWords();
    void reportedAnswersSurviveAndAgreeWithTheirReplay();

private:
    // From the base as init() leaves it, runs an import of `lines` lines and kills it:
    // odd kills at a random moment, even ones at a random line of its writes. The base
    // must then be sound; told gets what the import told before it died.
    void killImport(const QStringList& args, int kill, int lines, QList<long>& told) {
        init();
        told = kill % 2 ? runAndKill(LEXARO_CRASH_CHILD, args, rng_.bounded(2500))
                        : runAndKillAt(LEXARO_CRASH_CHILD, args, 1 + rng_.bounded(lines));
        QVERIFY(!told.contains(-1));
        const QString problem = baseProblem(path_);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    QTemporaryDir folder_;
    QByteArray base_; // a base of kWords words, word1 .. wordN numbered 1 .. N
    QString path_;
    QRandomGenerator rng_;
};

void TstCrash::initTestCase() {
    QVERIFY(folder_.isValid());
    for (const char* name : {"Lexaro_ru.lng", "Lexaro_en.lng"})
        QVERIFY(QFile::copy(QStringLiteral(LEXARO_RESOURCES "/") + name, folder_.filePath(name)));
    QVERIFY(QFile::copy(LEXARO_PROGRAM, folder_.filePath("Lexaro")));
    TestBase base;
    QVERIFY2(base.ok(), qPrintable(base.error()));
    {
        TDM dm(base.path());
        QVERIFY(dm.ConnectToDataBase().Ok);
        int n = 0;
        const TResult r = dm.AddNewWords([&n](TeWord& w) {
            if (n == kWords)
                return false;
            ++n;
            w = TeWord{};
            w.word = QStringLiteral("word%1").arg(n);
            w.translated = QStringLiteral("translation %1").arg(n);
            w.transkript = QStringLiteral("tr%1").arg(n);
            return true;
        });
        QVERIFY2(r.Ok, qPrintable(r.eMessage));
        QVERIFY(dm.Disconnect());
    }
    base_ = FileBytes(base.path());
    path_ = folder_.filePath("words.fdb");
    SetProgramPath(folder_.filePath("Lexaro")); // where the killed jobs leave their marks
    // Seeded once per run and told, so a failing moment can be found again.
    const quint32 seed = QRandomGenerator::global()->generate();
    rng_.seed(seed);
    qInfo("seed %u", seed);
}

void TstCrash::cleanupTestCase() {
    // The killed writers could not take their lock away with them.
    QFile::remove(TDM::InstanceLockFile(path_));
}

void TstCrash::init() {
    QVERIFY(WriteFileBytes(path_, base_));
    QDir(folder_.filePath("backup")).removeRecursively();
    for (const QString& mark : QDir(folder_.path()).entryList({"~job-*.txt"}, QDir::Files))
        QFile::remove(folder_.filePath(mark));
}

// (a) The close writes the exercise and the settings: each is the old file or a new
// one written whole, and the base is sound.
void TstCrash::closingLeavesOldOrWholeFiles() {
    const QString exercise = folder_.filePath("~exercise.txt");
    const QString settings = folder_.filePath("Lexaro.ini");
    QByteArray oldExercise("\xEF\xBB\xBF");
    for (int i = kWords; i >= 1; i -= 2)
        oldExercise += QStringLiteral("word%1\r\n").arg(i).toUtf8();
    const QByteArray oldSettings = "\xEF\xBB\xBF[Main]\r\nNWords=55\r\nmarker=old\r\n";
    int written = 0; // kills after the settings were written anew
    for (int kill = 0; kill < kKills; ++kill) {
        QVERIFY(WriteFileBytes(path_, base_));
        QVERIFY(WriteFileBytes(exercise, oldExercise));
        QVERIFY(WriteFileBytes(settings, oldSettings));
        QProcess p;
        p.setWorkingDirectory(folder_.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(folder_.filePath("Lexaro"), {});
        QVERIFY(p.waitForStarted(10000));
        const auto pid = static_cast<pid_t>(p.processId()); // 0 once ended: never signal that
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(pid, SIGTERM), 10000);
        QTest::qWait(300 + rng_.bounded(700)); // the exercise restored or on its way
        ::kill(pid, SIGTERM);
        QTest::qWait(rng_.bounded(400));
        if (p.state() != QProcess::NotRunning)
            ::kill(pid, SIGKILL);
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(10000));

        const QString problem = baseProblem(path_);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QByteArray ex = FileBytes(exercise);
        // The program writes the exercise it restored: the same words, in the set's order.
        if (ex != oldExercise) {
            QVERIFY2(ex.startsWith("\xEF\xBB\xBF") && ex.endsWith("\r\n"),
                     ex.right(40).constData());
            QCOMPARE(ex.count("\r\n"), oldExercise.count("\r\n"));
        }
        const QByteArray ini = FileBytes(settings);
        if (ini != oldSettings) {
            ++written;
            QVERIFY(ini.endsWith("\r\n"));
            const TIniFile parsed(settings);
            QVERIFY(parsed.SectionExists("Main") && parsed.SectionExists("Position"));
            QCOMPARE(parsed.ReadString("Main", "marker", ""), QString("old")); // kept keys stay
        }
    }
    // The program did get as far as its close: the moments were not all before it.
    QVERIFY(written > 0);
}

// (b) Word edits, one commit each: every commit reported before the kill is in the
// base, the words after the one in hand are untouched.
void TstCrash::reportedEditsSurvive() {
    long reported = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        QVERIFY(WriteFileBytes(path_, base_));
        const QList<long> told = runAndKill(
            LEXARO_CRASH_CHILD, {"edit", path_, QString::number(kWords)}, 150 + rng_.bounded(1500));
        QVERIFY(!told.contains(-1));
        const long last = told.isEmpty() ? 0 : told.last();
        reported += last;
        const QString problem = baseProblem(path_);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QList<TeWord> words = wordsOf(path_);
        QCOMPARE(words.size(), kWords);
        for (const TeWord& w : words) {
            if (w.N <= last)
                QCOMPARE(w.translated, QStringLiteral("edited %1").arg(w.N));
            else if (w.N > last + 1)
                QCOMPARE(w.translated, QStringLiteral("translation %1").arg(w.N));
        }
    }
    QVERIFY(reported > 0); // the writer was at work when it was killed
}

namespace {

// The mark a killed import leaves names it and its safety copy, and says whether its
// writes were in (or were being committed, when either may be); the note removes it.
void checkCutOffNote(bool committed) {
    const QStringList marks = QDir(ProgramDir()).entryList({"~job-*.txt"}, QDir::Files);
    QCOMPARE(marks.size(), 1);
    const QString note = CutOffJobsNote();
    QVERIFY2(
        note.contains(committed ? SharedTexts.JobCutOffCommitted : SharedTexts.JobCutOffWhole) ||
            note.contains(SharedTexts.JobCutOffCommitting),
        qPrintable(note));
    QVERIFY2(note.contains(QDir::toNativeSeparators(ProgramDir() + "backup/words_")),
             qPrintable(note));
    QVERIFY(QDir(ProgramDir()).entryList({"~job-*.txt"}, QDir::Files).isEmpty());
}

// The safety copies that exist are whole.
void checkCopies(const QString& folder) {
    for (const QFileInfo& f : QDir(folder).entryInfoList({"words_*.csve"}, QDir::Files)) {
        const QByteArray copy = FileBytes(f.filePath());
        QCOMPARE(copy.count("\r\n"), kWords);
        QVERIFY(copy.endsWith("\r\n"));
    }
}

} // namespace

// (c) A replacement, one transaction: all the old words, or all the file's words
// numbered from 1, never a mix; a kill in the middle leaves a mark the next start tells.
void TstCrash::replacementLeavesOldOrNewWords() {
    const QString file = folder_.filePath("new.csve");
    QByteArray lines("\xEF\xBB\xBF");
    constexpr int kNew = 1500;
    for (int i = 1; i <= kNew; ++i)
        lines += QStringLiteral("new%1;;;neu %1\r\n").arg(i).toUtf8();
    QVERIFY(WriteFileBytes(file, lines));
    int before = 0, during = 0, after = 0; // kills before the writes, during, after them
    for (int kill = 0; kill < kKills; ++kill) {
        QList<long> told;
        killImport({"replace", path_, file}, kill, kNew, told);
        if (QTest::currentTestFailed())
            return;
        const QList<TeWord> words = wordsOf(path_);
        const bool old = words.size() == kWords && words.first().word == "word1" &&
                         words.last().word == QStringLiteral("word%1").arg(kWords);
        if (!old) {
            QCOMPARE(words.size(), kNew);
            for (int i = 0; i < words.size(); ++i) {
                QCOMPARE(words[i].N, i + 1);
                QCOMPARE(words[i].word, QStringLiteral("new%1").arg(i + 1));
            }
        }
        const bool marked = !QDir(ProgramDir()).entryList({"~job-*.txt"}, QDir::Files).isEmpty();
        if (marked)
            checkCutOffNote(!old);
        ++(old ? (told.isEmpty() ? before : during) : after);
        checkCopies(folder_.filePath("backup"));
        // The numbering goes on past every stored word. A kill between raising the
        // numbering and the commit keeps the old words with the raised numbering.
        TDM dm(path_);
        QVERIFY(dm.ConnectToDataBase().Ok);
        TeWord next;
        next.word = "next";
        const TResult r = dm.AddNewWord(next);
        QVERIFY2(r.Ok, qPrintable(r.eMessage));
        if (old)
            QVERIFY2(r.N == kWords + 1 || r.N == kNew + 1, qPrintable(QString::number(r.N)));
        else
            QCOMPARE(r.N, static_cast<int32_t>(kNew + 1));
    }
    qInfo("killed %d times before the writes, %d times during them, %d times after", before, during,
          after);
    QVERIFY(during > 0);
}

// (d) The in-place imports, one transaction each: every edit of the file or none.
void TstCrash::inPlaceImportsLeaveOldOrNewWords_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("bytes");
    QByteArray edits("\xEF\xBB\xBF"), threeColumns("\xEF\xBB\xBF");
    for (int i = 1; i <= kWords; ++i) {
        edits += QStringLiteral("word%1;;;edited %1\r\n").arg(i).toUtf8();
        threeColumns += QStringLiteral("word%1;tr%1;edited %1\r\n").arg(i).toUtf8();
    }
    QTest::newRow("edits") << "edits" << edits;
    QTest::newRow("three columns") << "threecol" << threeColumns;
}

void TstCrash::inPlaceImportsLeaveOldOrNewWords() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, bytes);
    const QString file = folder_.filePath("edits.txt");
    QVERIFY(WriteFileBytes(file, bytes));
    // The field an import changes: the note for edits, the translation for three columns.
    const auto changed = [&mode](const TeWord& w) {
        return mode == "edits" ? w.note : w.translated;
    };
    int during = 0;
    for (int kill = 0; kill < kKills / 2; ++kill) {
        QList<long> told;
        killImport({mode, path_, file}, kill, kWords, told);
        if (QTest::currentTestFailed())
            return;
        const QList<TeWord> words = wordsOf(path_);
        QCOMPARE(words.size(), kWords);
        const bool edited = changed(words.first()) == "edited 1";
        for (const TeWord& w : words) {
            if (edited)
                QCOMPARE(changed(w), QStringLiteral("edited %1").arg(w.N));
            else
                QCOMPARE(w.translated, QStringLiteral("translation %1").arg(w.N));
        }
        if (!QDir(ProgramDir()).entryList({"~job-*.txt"}, QDir::Files).isEmpty()) {
            checkCutOffNote(edited);
            during += !told.isEmpty() && !edited;
        }
        checkCopies(folder_.filePath("backup"));
    }
    QVERIFY(during > 0);
}

// (e) Answers, one commit each: every answer told before the kill is in the base, and
// each word's schedule is what its answers give (the schedule tool's check).
void TstCrash::reportedAnswersSurviveAndAgreeWithTheirReplay() {
    QVERIFY(WriteFileBytes(path_, base_));
    struct Answer {
        int n;
        qint64 at;
        int rating;
        bool operator==(const Answer&) const = default;
    };
    QList<Answer> told;
    constexpr int kAnswerKills = 8;
    for (int kill = 0; kill < kAnswerKills; ++kill) {
        const std::optional<QList<QByteArray>> lines =
            runAndKillLines(LEXARO_CRASH_CHILD, {"answer", path_, QString::number(rng_.generate())},
                            300 + rng_.bounded(1500));
        QVERIFY(lines);
        const QString problem = baseProblem(path_);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        for (const QByteArray& line : *lines) {
            const QList<QByteArray> f = line.split('\t');
            QCOMPARE(f.size(), 3);
            told << Answer{f[0].toInt(), f[1].toLongLong(), f[2].toInt()};
        }
        QList<TDM::TReview> stored;
        {
            TDM dm(path_);
            QVERIFY(dm.ConnectToDataBase().Ok);
            QVERIFY(dm.ReadAllReviews(stored));
        }
        QList<Answer> in;
        for (const TDM::TReview& r : stored)
            in << Answer{r.N, r.At, r.Rating};
        QVERIFY(in.size() >= told.size());
        for (const Answer& a : std::as_const(told))
            QVERIFY2(
                in.contains(a),
                qPrintable(
                    QStringLiteral("word %1 at %2 rated %3").arg(a.n).arg(a.at).arg(a.rating)));
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(LEXARO_SCHEDULE_TOOL, {"check", path_});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
                 check.readAll().constData());
    }
    qInfo("answers told before the kills: %lld", static_cast<long long>(told.size()));
    QVERIFY(!told.isEmpty()); // the learner was at work when it was killed
}

QTEST_GUILESS_MAIN(TstCrash)
#include "tst_crash.moc"
