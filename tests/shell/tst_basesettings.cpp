// The word base's settings at work: the settings page's connection test and the
// start-up against a private Firebird server of the test's own on 127.0.0.1, the
// sign-in window, a server that does not answer, and a change of base from the
// settings dialog.
#include "Modal.h"
#include "ProgramFolder.h"
#include "TestBase.h"
#include "TestServer.h"
#include "platform/ib/IBX.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uBaseConnect.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uMain.h"
#include "uMyMessage.h"
#include "uSettings.h"
#include "uTrainer.h"
#include "uWordList.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kAnna = QStringLiteral("ANNA"), kAnnaPassword = QStringLiteral("anna-pw");
const QString kReaderPassword = QStringLiteral("reader-pw");

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A main window over a store that starts out on a local base, with the pages the
// settings command and the word list need; the settings file is written first.
struct Window {
    ProgramFolder folder;
    TestBase local;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfMain> w;

    explicit Window(const QStringList& settings, const TBaseSettings& kept = {}) {
        folder.copyLanguageFiles();
        folder.writeSettings(settings);
        if (!WriteSecretsFile(secrets(), kept))
            qWarning("secrets file not written");
        dm = std::make_unique<TDM>(local.path());
        DM = dm.get();
        w = std::make_unique<TfMain>([](TfMain* m) {
            InstallBrowser(m);
            InstallTrainer(m);
        });
        w->Timer1->stop(); // the test runs the first tick itself
        RouteStoreMessages(*dm, w.get());
    }
    ~Window() {
        w.reset();
        dm->Disconnect();
        DM = nullptr;
    }
    QString secrets() const { return folder.file("Lexaro.secrets"); }
};

// Answers the sign-in window as `signIn` says and notes the messages shown.
struct Answerer {
    std::function<void(TfSignIn*)> signIn;
    int signIns = 0;
    QStringList messages;
    QTimer timer;
    Answerer() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (auto* s = qobject_cast<TfSignIn*>(m)) {
                ++signIns;
                if (signIn)
                    signIn(s);
                else
                    s->btCancel->click();
            } else if (auto* message = qobject_cast<TfMyMessage*>(m)) {
                messages << message->Label1->text();
                message->btOk->click();
            }
        });
        timer.start();
    }
};

} // namespace

class TstBaseSettings : public QObject {
    Q_OBJECT

    TTestServer server_;
    QString url_;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(server_.Start({{kAnna, kAnnaPassword}}, &error), qPrintable(error));
        url_ = server_.Url(QStringLiteral("words.fdb"));
        QVERIFY2(CreateWordBase(url_, &error, QStringLiteral("SYSDBA"), server_.SysdbaPassword()),
                 qPrintable(error));
        QVERIFY2(SetUpServerBase(url_, QStringLiteral("SYSDBA"), server_.SysdbaPassword(), {kAnna},
                                 kReaderPassword, nullptr, &error),
                 qPrintable(error));
    }

    void testConnectionOnThePage_data();
    void testConnectionOnThePage();
    void startUpSignsInOrStaysUsable_data();
    void startUpSignsInOrStaysUsable();
    void unreachableServerIsToldFirst();
    void dialogMovesToAnotherBase();
};

void TstBaseSettings::testConnectionOnThePage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("connects");
    QTest::newRow("connected") << 0 << kAnnaPassword << true;
    QTest::newRow("wrong password") << 0 << QString("not-hers") << false;
    QTest::newRow("wrong password, English") << 1 << QString("not-hers") << false;
}

// The page's button tries the typed settings off the main thread and shows the
// outcome under it: "connected", or the learner's sentence and the engine's text,
// wrapped in full.
void TstBaseSettings::testConnectionOnThePage() {
    QFETCH(int, language);
    QFETCH(QString, password);
    QFETCH(bool, connects);
    ProgramFolder folder;
    folder.copyLanguageFiles();
    folder.writeSettings({"[Main]", QString("Language=%1").arg(language)});
    {
        TfMain w; // reads the language's shared texts
        w.Timer1->stop();
    }
    TfSettings d(nullptr, ProgramSettings);
    d.LoadBase(TBaseSettings{});
    d.ShowPage(3);
    QCOMPARE(d.PageControl1->currentWidget(), d.TabSheet4);
    QCOMPARE(d.PageControl1->tabText(3), BaseTexts().Tab);
    QCOMPARE(d.edPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(d.edReaderPassword->echoMode(), QLineEdit::Password);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.edLocation->setText(url_);
    d.edUserName->setText(kAnna);
    d.edPassword->setText(password);
    d.seTimeout->setValue(5);
    d.btTestConnection->click();
    QVERIFY(!d.btTestConnection->isEnabled()); // until the answer comes
    QTRY_VERIFY_WITH_TIMEOUT(d.btTestConnection->isEnabled(), 30000);
    const QString shown = d.lbTestResult->text();
    if (connects) {
        QCOMPARE(shown, BaseTexts().Connected);
        return;
    }
    QVERIFY2(shown.startsWith(SharedTexts.BaseLoginRefused + "\n\n") &&
                 shown.size() > SharedTexts.BaseLoginRefused.size() + 10,
             qPrintable(shown));
    if (language == 1)
        QVERIFY2(shown.startsWith("The word base's server did not accept"), qPrintable(shown));
    // Every line of it can be read: wrapped, as tall as its text, inside the page.
    QVERIFY(d.lbTestResult->wordWrap());
    QTRY_VERIFY(d.lbTestResult->height() >=
                d.lbTestResult->heightForWidth(d.lbTestResult->width()));
    QVERIFY(d.lbTestResult->height() > 2 * d.lbTestResult->fontMetrics().height());
    QVERIFY(d.saTestResult->geometry().bottom() < d.TabSheet4->height());
    QVERIFY(d.lbTestResult->width() <= d.saTestResult->viewport()->width());
}

void TstBaseSettings::startUpSignsInOrStaysUsable_data() {
    QTest::addColumn<bool>("signIn");
    QTest::newRow("signed in and remembered") << true;
    QTest::newRow("sign-in cancelled") << false;
}

// A server base without a kept password asks for one before the first connect. A
// cancelled sign-in leaves the program open without a base and without a message.
void TstBaseSettings::startUpSignsInOrStaysUsable() {
    QFETCH(bool, signIn);
    Window f({"[Base]", "Location=" + url_, "UserName=ANNA", "ConnectTimeout=5"});
    QString server;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    Answerer answers;
    answers.signIn = [&](TfSignIn* s) {
        server = s->lbServer->text();
        echo = s->edPassword->echoMode();
        QCOMPARE(s->edUser->text(), kAnna);
        if (!signIn) {
            s->btCancel->click();
            return;
        }
        s->edPassword->setText(kAnnaPassword);
        s->cbRemember->setChecked(true);
        s->btOk->click();
    };
    f.w->Timer1Timer();
    QCOMPARE(answers.signIns, 1);
    QVERIFY2(server.contains(url_), qPrintable(server));
    QCOMPARE(echo, QLineEdit::Password);
    QCOMPARE(f.dm->Connected(), signIn);
    QVERIFY2(answers.messages.isEmpty(), qPrintable(answers.messages.join('\n')));
    QCOMPARE(f.w->actNew->isEnabled(), signIn);
    QVERIFY(f.w->actSettings->isEnabled());
    if (!signIn) {
        f.w.reset(); // the close writes the settings: no password to keep
        QVERIFY(!QFile::exists(f.secrets()));
        return;
    }
    QVERIFY(f.dm->IsServerBase());
    QCOMPARE(f.dm->UserName(), kAnna);
    f.w.reset();
    QCOMPARE(TIniFile(f.secrets()).ReadString("Base", "Password", QString()), kAnnaPassword);
    const TIniFile ini(f.folder.file("Lexaro.ini"));
    QCOMPARE(ini.ReadString("Base", "Location", QString()), url_);
    QCOMPARE(ini.ReadBool("Base", "RememberPassword", false), true);
}

// Nobody listens at the port: the start-up says so in the learner's words first,
// then the engine's text, and the window stays usable without a base.
void TstBaseSettings::unreachableServerIsToldFirst() {
    const QString nowhere =
        QStringLiteral("127.0.0.1/%1:%2").arg(freePort()).arg(server_.DataDir() + "/words.fdb");
    TBaseSettings kept;
    kept.RememberPassword = true;
    kept.Password = kAnnaPassword;
    Window f({"[Base]", "Location=" + nowhere, "UserName=ANNA", "RememberPassword=1"}, kept);
    Answerer answers;
    f.w->Timer1Timer();
    QCOMPARE(answers.messages.size(), 1);
    QCOMPARE(answers.signIns, 0); // the password was kept
    const QString shown = answers.messages[0];
    QVERIFY2(shown.startsWith(SharedTexts.BaseServerUnreachable + "\n\ntry connect to database : "),
             qPrintable(shown));
    QVERIFY(!f.dm->Connected());
    QVERIFY(!f.w->actNew->isEnabled());
    QVERIFY(f.w->actSettings->isEnabled());
    f.w->PageControl1->setCurrentIndex(1);
    QCOMPARE(f.w->PageControl1->currentIndex(), 1);
}

// "Ok" with an empty location lets the server's base go and opens the program's own
// one again: the pages hear of it and the word list shows the new base's words.
void TstBaseSettings::dialogMovesToAnotherBase() {
    TBaseSettings kept;
    kept.RememberPassword = true;
    kept.Password = kAnnaPassword;
    kept.ReaderPassword = kReaderPassword;
    Window f({"[Base]", "Location=" + url_, "UserName=ANNA", "RememberPassword=1"}, kept);
    f.local.exec("insert into words (N, word) values (1, 'local-word')");
    f.w->Timer1Timer();
    QVERIFY(f.dm->Connected() && f.dm->IsServerBase());
    QVERIFY(f.dm->AddNewWord([] {
                    TeWord w;
                    w.word = "server-word";
                    return w;
                }())
                .Ok);
    f.w->RefreshList();
    QVERIFY(f.dm->cdsWords.Active());
    QVERIFY(f.dm->FindWordInBase("server-word"));

    QSignalSpy connected(f.w.get(), &TfMain::StoreConnected);
    whenModal([&](QWidget* m) {
        auto* d = qobject_cast<TfSettings*>(m);
        QVERIFY(d);
        QCOMPARE(d->edLocation->text(), url_);
        QCOMPARE(d->edPassword->text(), kAnnaPassword);
        d->ShowPage(3);
        d->edLocation->clear(); // the program's own base
        d->btOk->click();
    });
    f.w->actSettings->trigger();
    QCOMPARE(connected.size(), 1);
    QCOMPARE(connected[0][0].toBool(), true);
    QVERIFY(f.dm->Connected());
    QVERIFY(!f.dm->IsServerBase());
    QCOMPARE(f.dm->UserName(), QString::fromLatin1(TDM::kDefaultUserName)); // the file's own
    QCOMPARE(f.dm->DatabaseName(), f.local.path());
    QCOMPARE(BaseSettings.Location, QString());
    QVERIFY(f.dm->cdsWords.Active());
    QVERIFY(f.dm->FindWordInBase("local-word"));
    QVERIFY(!f.dm->FindWordInBase("server-word"));

    // A server that does not answer: the sentence, no base, and the settings open again.
    const QString nowhere =
        QStringLiteral("127.0.0.1/%1:%2").arg(freePort()).arg(server_.DataDir() + "/words.fdb");
    whenModal([&](QWidget* m) {
        auto* d = qobject_cast<TfSettings*>(m);
        QVERIFY(d);
        d->edLocation->setText(nowhere);
        d->edUserName->setText(kAnna);
        d->btOk->click();
    });
    Answerer answers;
    f.w->actSettings->trigger();
    QCOMPARE(connected.size(), 2);
    QCOMPARE(connected[1][0].toBool(), false);
    QCOMPARE(answers.messages.size(), 1);
    QVERIFY2(answers.messages[0].startsWith(SharedTexts.BaseServerUnreachable + "\n\n"),
             qPrintable(answers.messages[0]));
    QVERIFY(!f.dm->Connected());
    QVERIFY(!f.dm->cdsWords.Active()); // the old base's words are not shown
    QVERIFY(!f.w->actNew->isEnabled());
    QVERIFY(f.w->actSettings->isEnabled());
    answers.timer.stop();
    QString shownAgain;
    whenModal([&](QWidget* m) {
        auto* d = qobject_cast<TfSettings*>(m);
        QVERIFY(d);
        shownAgain = d->edLocation->text();
        d->btCancel->click();
    });
    f.w->actSettings->trigger();
    QCOMPARE(shownAgain, nowhere);
}

QTEST_MAIN(TstBaseSettings)
#include "tst_basesettings.moc"
