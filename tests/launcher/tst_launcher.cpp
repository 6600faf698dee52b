// The real launcher in a portable folder whose path has blanks, with a shell script
// standing in for the main program.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Every file and folder below root, as relative paths.
QStringList Tree(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

class TstLauncher : public QObject {
    Q_OBJECT

private slots:
    void startsMainProgramFromItsFolder_data();
    void startsMainProgramFromItsFolder();
};

void TstLauncher::startsMainProgramFromItsFolder_data() {
    QTest::addColumn<bool>("mainPresent");
    QTest::addColumn<int>("launches");

    QTest::newRow("main program present") << true << 1;
    QTest::newRow("second start while the first still runs") << true << 2;
    QTest::newRow("main program missing") << false << 1;
}

void TstLauncher::startsMainProgramFromItsFolder() {
    QFETCH(bool, mainPresent);
    QFETCH(int, launches);

    QTemporaryDir portable(QDir::tempPath() + "/lexaro portable XXXXXX");
    QTemporaryDir elsewhere(QDir::tempPath() + "/lexaro elsewhere XXXXXX");
    QVERIFY(portable.isValid() && elsewhere.isValid());
    const QString launcher = portable.filePath("LexaroPortable");
    QVERIFY(QFile::copy(LEXARO_LAUNCHER, launcher));
    QVERIFY(QDir(portable.path()).mkdir("App"));
    const QString appFolder = portable.filePath("App");

    // The stand-in records where and with how many arguments it ran, then keeps
    // running until told to stop (or its record folder is gone).
    const QString runs = elsewhere.filePath("runs.txt");
    const QString stop = elsewhere.filePath("stop");
    if (mainPresent) {
        QFile script(appFolder + "/Lexaro");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\n"
                             "echo \"$(pwd -P)|$#\" >> '%1'\n"
                             "i=0\n"
                             "while [ -d '%2' ] && [ ! -e '%3' ] && [ $i -lt 300 ]; do\n"
                             "  sleep 0.1; i=$((i+1))\n"
                             "done\n")
                         .arg(runs, elsewhere.path(), stop)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    const QStringList before = Tree(portable.path());

    for (int n = 1; n <= launches; ++n) {
        QProcess p;
        p.setWorkingDirectory(elsewhere.path());
        // Whatever it is given, nothing is passed on.
        p.start(launcher, {"--first", "two words"});
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(p.waitForFinished(60000), qPrintable(p.errorString()));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(clock.elapsed() >= 900); // it stays for its second
        if (mainPresent)                 // every start adds a running instance
            QTRY_COMPARE_WITH_TIMEOUT(ReadLines(runs).size(), n, 30000);
    }

    if (mainPresent) {
        const QString expected = QFileInfo(appFolder).canonicalFilePath() + "|0";
        QCOMPARE(ReadLines(runs), QStringList(launches, expected));
        QFile(stop).open(QIODevice::WriteOnly);
    } else {
        QVERIFY(!QFile::exists(runs));
    }
    QCOMPARE(Tree(portable.path()), before);
}

QTEST_GUILESS_MAIN(TstLauncher)
#include "tst_launcher.moc"
