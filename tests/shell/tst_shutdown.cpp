// The real program in a program folder of its own, on a base with words, ended by
// termination signals (logout, kill) at varied moments of its life.
#include "SignalWait.h"
#include "TestBase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr int kWords = 2000;

QString WordAt(int i) {
    return QStringLiteral("word%1").arg(i);
}

// The exercise file as the program writes it: byte-order mark, CR LF after each line.
QByteArray ExerciseFile(int words) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (int i = 1; i <= words; ++i)
        bytes += WordAt(i).toUtf8() + "\r\n";
    return bytes;
}

// A file written whole: every line ended, each a word of the base, none twice.
QString WholeExerciseProblem(const QByteArray& bytes) {
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("no byte-order mark");
    const QByteArray body = bytes.mid(3);
    if (!body.isEmpty() && !body.endsWith("\r\n"))
        return QStringLiteral("last line cut");
    QSet<QByteArray> seen;
    for (const QByteArray& line : body.split('\n')) {
        if (line.isEmpty())
            continue;
        if (!line.endsWith('\r'))
            return QStringLiteral("a line without CR LF");
        const QByteArray word = line.chopped(1);
        bool ok = false;
        const int n = word.startsWith("word") ? word.mid(4).toInt(&ok) : 0;
        if (!ok || n < 1 || n > kWords)
            return QStringLiteral("not a word of the base: ") + QString::fromUtf8(word);
        if (seen.contains(word))
            return QStringLiteral("twice: ") + QString::fromUtf8(word);
        seen.insert(word);
    }
    return {};
}

} // namespace

class TstShutdown : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void terminationClosesInOrder_data();
    void terminationClosesInOrder();

private:
    QTemporaryDir folder_;
    QByteArray base_; // the word base as made once, copied for every run
};

void TstShutdown::initTestCase() {
    QVERIFY(folder_.isValid());
    const QString program = folder_.filePath("Lexaro");
    QVERIFY(QFile::copy(LEXARO_PROGRAM, program));
    for (const char* name : {"Lexaro_ru.lng", "Lexaro_en.lng"})
        QVERIFY(QFile::copy(QStringLiteral(LEXARO_RESOURCES "/") + name, folder_.filePath(name)));

    TestBase base;
    QVERIFY2(base.ok(), qPrintable(base.error()));
    {
        // Every third word learned, so the exercise restore has work of both kinds.
        TIBDatabase db;
        db.DatabaseName = base.path();
        db.Params = {"user_name=sysdba", "password=plumtrove", "lc_ctype=UTF8"};
        db.Open();
        TIBTransaction tr(&db, {"write", "concurrency", "nowait"});
        tr.StartTransaction();
        TIBSQL q(&db, &tr);
        q.SetSQL("insert into words (N, word, translated, transkript, hidden) values "
                 "(:N, :word, :translated, :transkript, :hidden)");
        for (int i = 1; i <= kWords; ++i) {
            q.ParamByName("N").SetAsInteger(i);
            q.ParamByName("word").SetAsString(WordAt(i));
            q.ParamByName("translated").SetAsString(QStringLiteral("translation %1").arg(i));
            q.ParamByName("transkript").SetAsString(QStringLiteral("tr%1").arg(i));
            if (i % 3 == 0)
                q.ParamByName("hidden").SetAsInteger(1);
            else
                q.ParamByName("hidden").Clear();
            q.ExecQuery();
        }
        tr.Commit();
    }
    base.exec(QStringLiteral("set generator NUMWORD to %1").arg(kWords));
    QFile f(base.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    base_ = f.readAll();
}

void TstShutdown::terminationClosesInOrder_data() {
    QTest::addColumn<bool>("withBase");
    QTest::addColumn<int>("delayMs"); // after the handler is in place

    // Before, during and after the exercise restore, and at the very start.
    for (int run = 0; run < 15; ++run)
        QTest::addRow("signal after %d ms", run * 160) << true << run * 160;
    // A missing base leaves the connection's message window waiting for an answer.
    QTest::newRow("message window open") << false << 1500;
}

void TstShutdown::terminationClosesInOrder() {
    QFETCH(bool, withBase);
    QFETCH(int, delayMs);

    const QString exercise = folder_.filePath("~exercise.txt");
    const QString settings = folder_.filePath("Lexaro.ini");
    const QString base = folder_.filePath("words.fdb");
    QFile::remove(settings);
    QFile::remove(base);
    if (withBase) {
        QFile f(base);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(base_) == base_.size());
    }
    {
        QFile f(exercise);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ExerciseFile(kWords));
    }

    QProcess p;
    p.setWorkingDirectory(folder_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(folder_.filePath("Lexaro"), {});
    QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(p.processId(), SIGTERM), 10000);
    QTest::qWait(delayMs);

    // A session manager may repeat its request.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3 && p.state() != QProcess::NotRunning; ++i) {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        p.waitForFinished(150);
    }
    const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(30000);
    if (!ended)
        p.kill();
    QVERIFY2(ended, "the program did not end on the termination signal");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit); // no crash signal
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 30000, "the close took too long");

    // The close ran in full: the settings were written after the signal.
    QVERIFY(QFile::exists(settings));
    QFile f(exercise);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString problem = WholeExerciseProblem(bytes);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Restored whole or not at all, the exercise comes back as it was.
    QVERIFY2(bytes == ExerciseFile(kWords), "the exercise file changed");
    QVERIFY(!QDir(folder_.path()).exists("core"));
}

QTEST_GUILESS_MAIN(TstShutdown)
#include "tst_shutdown.moc"
