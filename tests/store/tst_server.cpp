// The word base on a Firebird server: a private server of the test's own on
// 127.0.0.1, two learners on one base, the engine's update conflict, and a server
// that goes away under the store.
#include "TestServer.h"
#include "platform/ib/IBX.h"
#include "schedule/uFsrs.h"
#include "store/uDM.h"
#include "store/uSchema.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kAnna = QStringLiteral("ANNA"), kAnnaPassword = QStringLiteral("anna-pw");
const QString kBoris = QStringLiteral("BORIS"), kBorisPassword = QStringLiteral("boris-pw");
const QString kCarl = QStringLiteral("CARL"), kCarlPassword = QStringLiteral("carl-pw");
const QString kReaderPassword = QStringLiteral("reader-pw");

TeWord word(const QString& text, const QString& translation) {
    TeWord w;
    w.word = text;
    w.translated = translation;
    return w;
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestServerBase : public QObject {
    Q_OBJECT

    TTestServer server_;
    QString base_;

    // A learner's store on the server's base, connected.
    std::unique_ptr<TDM> learner(const QString& user, const QString& password) {
        auto dm = std::make_unique<TDM>();
        dm->SetLocation(base_);
        dm->SetCredentials(user, password);
        dm->SetReaderPassword(kReaderPassword);
        dm->SetConnectTimeout(3);
        const TResult r = dm->ConnectToDataBase();
        if (!r.Ok)
            qWarning("%s", qPrintable(r.eMessage));
        return dm;
    }

    int32_t addWord(TDM& dm, const TeWord& w) {
        const TResult r = dm.AddNewWord(w);
        return r.Ok ? r.N : -1;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(
            server_.Start(
                {{kAnna, kAnnaPassword}, {kBoris, kBorisPassword}, {kCarl, kCarlPassword}}, &error),
            qPrintable(error));
        base_ = server_.Url(QStringLiteral("words.fdb"));
        QVERIFY(TIBDatabase::IsServerName(base_));
        QVERIFY2(CreateWordBase(base_, &error, QStringLiteral("SYSDBA"), server_.SysdbaPassword()),
                 qPrintable(error));
        TServerSetup done;
        QVERIFY2(SetUpServerBase(base_, QStringLiteral("SYSDBA"), server_.SysdbaPassword(),
                                 {QStringLiteral("anna"), QStringLiteral("Boris")}, kReaderPassword,
                                 &done, &error),
                 qPrintable(error));
        QVERIFY(done.ReaderCreated);
        QCOMPARE(done.Learners, (QStringList{kAnna, kBoris}));
        // Run again, it grants again and leaves the reader's password alone.
        QVERIFY2(SetUpServerBase(base_, QStringLiteral("SYSDBA"), server_.SysdbaPassword(), {kAnna},
                                 QStringLiteral("other"), &done, &error),
                 qPrintable(error));
        QVERIFY(!done.ReaderCreated);
    }

    // Names that would change the statement they stand in are refused before any
    // statement runs.
    void learnerNamesAreChecked() {
        QString error;
        for (const QString& bad :
             {QStringLiteral("anna; drop table words"), QStringLiteral("1anna"),
              QStringLiteral("an na"), QStringLiteral("\"ANNA\""), QString()}) {
            QVERIFY2(!SetUpServerBase(base_, QStringLiteral("SYSDBA"), server_.SysdbaPassword(),
                                      {bad}, kReaderPassword, nullptr, &error),
                     qPrintable(bad));
        }
        QVERIFY(IsPlainUserName(QStringLiteral("anna_2$")));
    }

    // The new base's tool makes a base on the server as its administrator (the
    // password from the environment, never the command line) and readies it for the
    // learners it names; the reader's new password is printed once.
    void newBaseTool() {
        const QString url = server_.Url(QStringLiteral("tool.fdb"));
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), server_.SysdbaPassword());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(LEXARO_NEWBASE), {url, QStringLiteral("--learner"), kBoris});
        QVERIFY(tool.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        QVERIFY2(tool.exitCode() == 0, qPrintable(tool.readAllStandardError()));
        // The reader exists from the first base, so its password stays unprinted.
        QVERIFY2(out.contains(QStringLiteral("stays as it was")), qPrintable(out));
        QVERIFY(out.contains(kBoris));
        TBaseFault fault = TBaseFault::Other;
        QVERIFY(TDM::TestConnection(url, kBoris, kBorisPassword, &fault).Ok);
        QVERIFY(!TDM::TestConnection(url, kAnna, kAnnaPassword, &fault).Ok);
        QCOMPARE(int(fault), int(TBaseFault::NoRights));

        // A second run on the same base refuses and leaves it alone.
        tool.start(QStringLiteral(LEXARO_NEWBASE), {url});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY(tool.exitCode() != 0);
        QVERIFY(TDM::TestConnection(url, kBoris, kBorisPassword, &fault).Ok);
        // Options for a server are refused for a file.
        tool.start(QStringLiteral(LEXARO_NEWBASE),
                   {server_.DataDir() + QStringLiteral("/local.fdb"), QStringLiteral("--learner"),
                    kBoris});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 2);
    }

    void connectionFaults_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("fault");
        QTest::newRow("wrong password")
            << base_ << kAnna << "not-hers" << int(TBaseFault::LoginRefused);
        QTest::newRow("unknown user") << base_ << "NOBODY"
                                      << "x" << int(TBaseFault::LoginRefused);
        QTest::newRow("nobody listens")
            << QStringLiteral("127.0.0.1/%1:%2")
                   .arg(freePort())
                   .arg(server_.DataDir() + "/words.fdb")
            << kAnna << kAnnaPassword << int(TBaseFault::ServerUnreachable);
        QTest::newRow("no such base") << server_.Url(QStringLiteral("none.fdb")) << kAnna
                                      << kAnnaPassword << int(TBaseFault::ServerNoBase);
        QTest::newRow("no rights") << base_ << kCarl << kCarlPassword << int(TBaseFault::NoRights);
    }

    // Each failure is told apart, by the start-up's connect and by the settings'
    // test alike, and a failed connect leaves the store usable for another try.
    void connectionFaults() {
        QFETCH(QString, location);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, fault);
        TBaseFault tested = TBaseFault::None;
        const TResult t = TDM::TestConnection(location, user, password, &tested, 3);
        QVERIFY(!t.Ok);
        QCOMPARE(int(tested), fault);
        QVERIFY(!t.eMessage.contains(password) || password.size() < 3);

        TDM dm;
        dm.SetLocation(location);
        dm.SetCredentials(user, password);
        dm.SetConnectTimeout(3);
        const TResult r = dm.ConnectToDataBase();
        QVERIFY(!r.Ok);
        QCOMPARE(int(dm.LastFault()), fault);
        QVERIFY(!dm.Connected());
        QVERIFY(!r.eMessage.contains(QStringLiteral("password=")));
        dm.SetLocation(base_);
        dm.SetCredentials(kAnna, kAnnaPassword);
        dm.SetReaderPassword(kReaderPassword);
        QVERIFY(dm.ConnectToDataBase().Ok);
        QVERIFY(dm.Disconnect());

        TBaseFault good = TBaseFault::Other;
        QVERIFY(TDM::TestConnection(base_, kBoris, kBorisPassword, &good).Ok);
        QCOMPARE(int(good), int(TBaseFault::None));
    }

    // The commands that read or write words, each by one learner and seen by the other.
    void commandsWorkOnTheServer_data() {
        QTest::addColumn<QString>("command");
        for (const char* c : {"add", "edit", "learned", "collection", "list", "look up", "add list",
                              "exercise words", "export", "batch import", "batch undone", "answers",
                              "delete", "theme file"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    void commandsWorkOnTheServer() {
        QFETCH(QString, command);
        auto anna = learner(kAnna, kAnnaPassword);
        auto boris = learner(kBoris, kBorisPassword);
        QVERIFY(anna->Connected() && boris->Connected());
        QVERIFY(anna->ScheduleReady());
        const QString text = QStringLiteral("%1-%2").arg(
            command, QString::number(QRandomGenerator::global()->generate()));
        const int32_t n = addWord(*anna, word(text, QStringLiteral("слово")));
        QVERIFY(n > 0);
        const auto seen = [&](int32_t num) { return boris->ReadWordByN(num); };

        if (command == "add") {
            QCOMPARE(seen(n).Word.translated, QStringLiteral("слово"));
        } else if (command == "edit") {
            TeWord w = seen(n).Word;
            w.translated = QStringLiteral("изменено");
            QVERIFY(boris->EditWord(w).Ok);
            QCOMPARE(anna->ReadWordByN(n).Word.translated, QStringLiteral("изменено"));
        } else if (command == "learned") {
            QVERIFY(boris->MarkAsLearned(n).Ok);
            QVERIFY(anna->isLearned(text));
        } else if (command == "collection") {
            QVERIFY(boris->AddWordToTheme(n, 2).Ok);
            QVERIFY(anna->ReadWordByN(n).Word.theme2);
        } else if (command == "list") {
            // The list reads through its reader, with the reader's password.
            QVERIFY(boris->RefreshTable(-1,
                                        QStringLiteral("select * from words where word = '") +
                                            text + QStringLiteral("'"),
                                        QString()));
            QCOMPARE(boris->cdsWords.RecordCount(), 1);
        } else if (command == "look up") {
            const TWordLookup found = boris->CheckWordExact(text);
            QVERIFY(found.Ok && found.Found);
            QCOMPARE(found.Word.N, n);
        } else if (command == "add list") {
            TListAddOutcome out;
            QVERIFY(
                boris->AddWordsOnce({word(text, QString()), word(text + "-b", QString())}, out).Ok);
            QCOMPARE(out.Added, 1);
            QCOMPARE(out.Already, 1);
            QVERIFY(anna->CheckWordExact(text + "-b").Found);
        } else if (command == "exercise words") {
            QList<TSetWords> rows;
            QString error;
            QVERIFY2(boris->SelectWordSet(QStringLiteral("select * from words where N = %1").arg(n),
                                          rows, &error),
                     qPrintable(error));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].Word, text);
        } else if (command == "export") {
            int rows = 0;
            QString error;
            QVERIFY2(boris->ExportWords(
                         TDM::ExportText(TDM::TExportOrder::ByWord),
                         [&](const TeWord& w) { rows += w.word == text; }, &error),
                     qPrintable(error));
            QCOMPARE(rows, 1);
        } else if (command == "batch import" || command == "batch undone") {
            const bool commit = command == "batch import";
            QVERIFY(boris->BeginBatch().Ok);
            QVERIFY(boris->AddNewFromThread(word(text + "-batch", QStringLiteral("пакет"))).Ok);
            // Another learner works on meanwhile: no table is held for the batch's length.
            QVERIFY(anna->AddNewWord(word(text + "-beside", QString())).Ok);
            QVERIFY(boris->EndBatch(commit).Ok);
            QCOMPARE(anna->CheckWordExact(text + "-batch").Found, commit);
        } else if (command == "answers") {
            fsrs::TScheduler scheduler;
            const int64_t now = QDateTime::currentMSecsSinceEpoch();
            const auto after = scheduler.Next(fsrs::TCard{}, now, 3);
            QVERIFY(after);
            QVERIFY(boris->RecordAnswer(n, now, 3, 1500, *after).Ok);
            QVERIFY(boris->ReadSchedule(n));
            QVERIFY(!anna->ReadSchedule(n)); // Boris's progress, not Anna's
        } else if (command == "delete") {
            QVERIFY(boris->DeleteWord(n).Ok);
            QVERIFY(!anna->ReadWordByN(n).Found);
        } else if (command == "theme file") {
            QVERIFY(anna->AddWordToTheme(n, 3).Ok);
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("theme.txt"));
            QVERIFY(boris->SaveThemeToFile(file, 3).Ok);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(f.readAll()).contains(text));
        } else {
            QFAIL("no such command");
        }
        QVERIFY(anna->Disconnect());
        QVERIFY(boris->Disconnect());
    }

    // Two learners answer the same word: each keeps their own answers and schedule.
    void learnersKeepTheirOwnProgress() {
        auto anna = learner(kAnna, kAnnaPassword);
        auto boris = learner(kBoris, kBorisPassword);
        const int32_t n = addWord(*anna, word(QStringLiteral("shared-progress"), QString()));
        QVERIFY(n > 0);
        fsrs::TScheduler scheduler;
        int64_t at = QDateTime::currentMSecsSinceEpoch() - 10 * fsrs::kDayMs;
        fsrs::TCard a, b;
        for (int i = 0; i < 3; ++i, at += fsrs::kDayMs) {
            a = *scheduler.Next(a, at, 3);
            QVERIFY(anna->RecordAnswer(n, at, 3, 1000, a).Ok);
        }
        b = *scheduler.Next(b, at, 1);
        QVERIFY(boris->RecordAnswer(n, at, 1, 1000, b).Ok);
        QList<TDM::TReview> annas, boriss;
        QVERIFY(anna->ReadReviews(n, annas));
        QVERIFY(boris->ReadReviews(n, boriss));
        QCOMPARE(annas.size(), 3);
        QCOMPARE(boriss.size(), 1);
        QCOMPARE(*anna->ReadSchedule(n), a);
        QCOMPARE(*boris->ReadSchedule(n), b);
        // A word Anna adds is in Boris's list after his next load.
        QVERIFY(boris->RefreshTable(-1, QStringLiteral("select * from words"), QString()));
        const int before = boris->cdsWords.RecordCount();
        QVERIFY(addWord(*anna, word(QStringLiteral("shared-new"), QString())) > 0);
        QVERIFY(boris->RefreshTable(-1, QString(), QString()));
        QCOMPARE(boris->cdsWords.RecordCount(), before + 1);
    }

    // Two learners edit one word: the second save gets the engine's update conflict
    // and the stored version, and nothing is overwritten behind anyone's back.
    void updateConflict() {
        auto anna = learner(kAnna, kAnnaPassword);
        auto boris = learner(kBoris, kBorisPassword);
        const int32_t n = addWord(*anna, word(QStringLiteral("conflict"), QStringLiteral("один")));
        QVERIFY(n > 0);

        const TWordLookup annaRead = anna->BeginWordEdit(n);
        QVERIFY(annaRead.Ok && annaRead.Found);
        TeWord borisEdit = boris->ReadWordByN(n).Word;
        borisEdit.translated = QStringLiteral("два");
        QVERIFY(boris->EditWord(borisEdit).Ok);

        TeWord annaEdit = annaRead.Word;
        annaEdit.translated = QStringLiteral("три");
        const TWordEditOutcome clash = anna->SaveWordEdit(annaEdit);
        QVERIFY(!clash.Result.Ok);
        QVERIFY(clash.Conflict);
        QVERIFY(!clash.Deleted);
        QCOMPARE(clash.Stored.translated, QStringLiteral("два"));
        QCOMPARE(boris->ReadWordByN(n).Word.translated, QStringLiteral("два"));
        // Anna keeps hers, knowingly.
        QVERIFY(anna->EditWord(annaEdit).Ok);
        QCOMPARE(boris->ReadWordByN(n).Word.translated, QStringLiteral("три"));

        // Without anyone else's change the save goes through.
        QVERIFY(anna->BeginWordEdit(n).Found);
        annaEdit.translated = QStringLiteral("четыре");
        QVERIFY(anna->SaveWordEdit(annaEdit).Result.Ok);
        QCOMPARE(boris->ReadWordByN(n).Word.translated, QStringLiteral("четыре"));

        // Boris deletes the word Anna has open.
        QVERIFY(anna->BeginWordEdit(n).Found);
        QVERIFY(boris->DeleteWord(n).Ok);
        const TWordEditOutcome gone = anna->SaveWordEdit(annaEdit);
        QVERIFY(gone.Conflict && gone.Deleted);
        QVERIFY(!anna->BeginWordEdit(n).Found);
    }

    // The server goes away under the store: the next operations fail at once with the
    // broken connection's text, the work not committed is gone and said to be, the
    // committed words are there when the server is back, and the store takes up the
    // connection again by itself.
    void serverGoesAway() {
        auto anna = learner(kAnna, kAnnaPassword);
        QVERIFY(anna->Connected());
        const int32_t kept = addWord(*anna, word(QStringLiteral("committed-before"), QString()));
        QVERIFY(kept > 0);
        QVERIFY(anna->RefreshTable(-1, QStringLiteral("select * from words"), QString()));
        QVERIFY(anna->BeginBatch().Ok);
        QVERIFY(anna->AddNewFromThread(word(QStringLiteral("in-the-batch"), QString())).Ok);

        QVERIFY(server_.Kill());
        QElapsedTimer clock;
        clock.start();
        const TResult lost = anna->AddNewFromThread(word(QStringLiteral("after-kill"), QString()));
        QVERIFY(!lost.Ok);
        QVERIFY(lost.Fatal);
        QCOMPARE(int(TDM::FaultOfEngineText(lost.eMessage)), int(TBaseFault::ConnectionLost));
        QVERIFY(!anna->EndBatch(true).Ok); // the batch is reported as not saved
        QVERIFY(!anna->Connected());
        const TResult whileDown = anna->AddNewWord(word(QStringLiteral("while-down"), QString()));
        QVERIFY(!whileDown.Ok);
        // Said as what it is: the server does not answer the try to connect again.
        QCOMPARE(int(TDM::FaultOfEngineText(whileDown.eMessage)),
                 int(TBaseFault::ServerUnreachable));
        QVERIFY(!anna->RefreshTable(-1, QString(), QString()));
        // No wait anywhere near a hang: a refused connection answers at once.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));

        QVERIFY(server_.Restart());
        // The next command takes the connection up again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(anna->ReadWordByN(kept).Found, 20000);
        QVERIFY(anna->Connected());
        QVERIFY(!anna->CheckWordExact(QStringLiteral("in-the-batch")).Found);
        QVERIFY(!anna->CheckWordExact(QStringLiteral("while-down")).Found);
        QVERIFY(addWord(*anna, word(QStringLiteral("after-restart"), QString())) > 0);
        QVERIFY(anna->RefreshTable(-1, QString(), QString()));
        QVERIFY(anna->Disconnect());
    }

    // A server restarted while the program sat idle: the next command finds out
    // before it runs, connects again and works, with nothing to tell.
    void serverRestartedWhileIdle() {
        auto boris = learner(kBoris, kBorisPassword);
        QStringList shown;
        boris->SetMessageHandler([&](const QString& m) { shown << m; });
        QVERIFY(boris->RefreshTable(-1, QStringLiteral("select * from words"), QString()));
        QVERIFY(server_.Restart());
        QTest::qWait(5500); // idle for longer than the store trusts a connection unchecked
        QVERIFY(boris->RefreshTable(-1, QString(), QString()));
        QVERIFY(boris->AddNewWord(word(QStringLiteral("after-idle-restart"), QString())).Ok);
        QCOMPARE(shown, QStringList());
        QVERIFY(boris->Disconnect());
    }

    // A closing program does not wait for a server that is gone.
    void disconnectFromAGoneServer() {
        auto anna = learner(kAnna, kAnnaPassword);
        QVERIFY(anna->Connected());
        QVERIFY(server_.Kill());
        QVERIFY(anna->Disconnect());
        QVERIFY(!anna->Connected());
        QVERIFY(server_.Restart());
    }

    // The reader's password is the server's: a wrong one loads no list, and says so.
    void wrongReaderPassword() {
        auto boris = learner(kBoris, kBorisPassword);
        boris->SetReaderPassword(QStringLiteral("wrong"));
        QString shown;
        boris->SetMessageHandler([&](const QString& m) { shown += m; });
        QVERIFY(!boris->RefreshTable(-1, QStringLiteral("select * from words"), QString()));
        QCOMPARE(int(TDM::FaultOfEngineText(shown)), int(TBaseFault::LoginRefused));
        QVERIFY(!shown.contains(QStringLiteral("wrong")));
    }
};

QTEST_GUILESS_MAIN(TestServerBase)
#include "tst_server.moc"
