// The private Firebird server the tests run: users log in over TCP with their own
// passwords, it listens on 127.0.0.1 alone, and a crash and restart keep what was
// committed. Spoken to by isql-fb as a plain client, as another program would.
#include "TestServer.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

namespace {

struct Isql {
    bool ok = false;
    QString output;
};

// Runs the script through a client-side isql-fb: no FIREBIRD in its environment,
// so it cannot reach the server's folder except over the network.
Isql isql(const QString& script) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"FIREBIRD", "FIREBIRD_LOCK", "ISC_USER", "ISC_PASSWORD"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("isql-fb", {"-q", "-bail"});
    Isql r;
    if (!p.waitForStarted())
        return r;
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    r.output = QString::fromLocal8Bit(p.readAll());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

QString loginScript(const QString& url, const QString& user, const QString& password) {
    return QString("connect '%1' user '%2' password '%3';\nset list on;\n")
        .arg(url, user, password);
}

qint64 serverPid(const TTestServer& server) {
    QFile f(server.DataDir() + "/../server.pid");
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

// A process that exited but was not reaped yet is gone as well.
bool processGone(qint64 pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    return QString::fromLatin1(f.readAll()).contains(QRegularExpression("State:\\s*Z"));
}

} // namespace

class TestServerTest : public QObject {
    Q_OBJECT

    TTestServer server_;
    qint64 pid_ = 0;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(server_.Start({{"ANNA", "anna-pw"}, {"BORIS", "boris pw"}}, &error),
                 qPrintable(error));
        pid_ = serverPid(server_);
        QVERIFY(pid_ > 0);
        QVERIFY(server_.Port() != 3050);
        const Isql made = isql(QString("create database '%1' user 'SYSDBA' password '%2';\n"
                                       "create table t (a integer);\n"
                                       "insert into t values (7);\ncommit;\n")
                                   .arg(server_.Url("t.fdb"), server_.SysdbaPassword()));
        QVERIFY2(made.ok, qPrintable(made.output));
        QVERIFY(QFile::exists(server_.DataDir() + "/t.fdb"));
    }

    void login_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ANNA") << "ANNA"
                              << "anna-pw" << true;
        QTest::newRow("BORIS, a space in the password") << "BORIS"
                                                        << "boris pw" << true;
        QTest::newRow("ANNA, BORIS's password") << "ANNA"
                                                << "boris pw" << false;
        QTest::newRow("SYSDBA, a guessed password") << "SYSDBA"
                                                    << "masterkey" << false;
        QTest::newRow("nobody") << "CARL"
                                << "anna-pw" << false;
    }
    void login() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        const Isql r = isql(loginScript(server_.Url("t.fdb"), user, password) +
                            "select current_user from rdb$database;\n");
        QCOMPARE(r.ok, accepted);
        if (accepted)
            QVERIFY2(r.output.contains(QRegularExpression("USER\\s+" + user + "\\s")),
                     qPrintable(r.output));
        else
            QVERIFY2(r.output.contains("user name and password are not defined"),
                     qPrintable(r.output));
    }

    // SYSDBA adds a user through the running server, which holds its security
    // database, and that user's grants work.
    void sysdbaAddsUser() {
        const QString url = server_.Url("t.fdb");
        const Isql made = isql(loginScript(url, "SYSDBA", server_.SysdbaPassword()) +
                               "create user DORA password 'dora-pw';\n"
                               "grant select on t to DORA;\ncommit;\n");
        QVERIFY2(made.ok, qPrintable(made.output));
        const Isql r = isql(loginScript(url, "DORA", "dora-pw") + "select a from t;\n");
        QVERIFY2(r.ok, qPrintable(r.output));
        QVERIFY(r.output.contains(QRegularExpression("A\\s+7\\s")));
    }

    void listensOnLoopbackOnly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("answers");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        // Still loopback, so it would answer a server bound to every address.
        QTest::newRow("127.0.0.2") << "127.0.0.2" << false;
        QTest::newRow("::1") << "::1" << false;
    }
    void listensOnLoopbackOnly() {
        QFETCH(QString, address);
        QFETCH(bool, answers);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(address), server_.Port());
        QCOMPARE(socket.waitForConnected(10000), answers);
    }

    // Killed like a crash, the server refuses every connection at once; started
    // again on the same folder it serves the same database with what was committed.
    void killAndRestart() {
        const QString url = server_.Url("t.fdb");
        const QString sysdba = loginScript(url, "SYSDBA", server_.SysdbaPassword());
        QVERIFY(isql(sysdba + "insert into t values (8);\ncommit;\n").ok);

        QVERIFY(server_.Kill());
        QVERIFY(processGone(pid_));
        const Isql down = isql(sysdba + "select count(*) from t;\n");
        QVERIFY(!down.ok);
        QVERIFY2(down.output.contains("Unable to complete network request"),
                 qPrintable(down.output));

        QString error;
        QVERIFY2(server_.Restart(&error), qPrintable(error));
        pid_ = serverPid(server_);
        QVERIFY(pid_ > 0);
        const Isql back = isql(sysdba + "select sum(a) from t;\n");
        QVERIFY2(back.ok, qPrintable(back.output));
        QVERIFY2(back.output.contains(QRegularExpression("SUM\\s+15\\s")), qPrintable(back.output));
    }

    void cleanupTestCase() {
        QVERIFY(server_.Stop());
        QVERIFY(processGone(pid_));
    }
};

QTEST_GUILESS_MAIN(TestServerTest)
#include "tst_testserver.moc"
