/*
 * Decides which word base the store opens and under which name and password, and asks the learner
 * for them when a server base has no password. The location is resolved first, since the choice
 * between the store's own sign-in and the learner's depends on whether it names a server.
 * ApplyBaseSettings hands the results to the store. AskSignIn only changes the settings it is
 * given, so they have to be applied after it to reach the store.
 */
#include "uBaseConnect.h"

#include "platform/ib/IBX.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uKillVistaColors.h"
#include "uMyMessage.h"
#include "uSectionTexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Pairs each text member with its Russian wording; the table is built once, on the first call. The
// %1 in SignInServer is where the sign-in window puts the location, so a changed wording has to
// keep it.
const TTextLines<TBaseTexts>& lines() {
    using T = TBaseTexts;
    static const TTextLines<TBaseTexts> table = {
        {&T::Tab, "База слов"},
        {&T::Location, "Расположение базы слов:"},
        {&T::LocationHint, "Пусто — локальный файл words.fdb в папке программы."},
        {&T::ServerHint, "Сервер: host:/путь/words.fdb или host/3051:псевдоним"},
        {&T::UserName, "Пользователь:"},
        {&T::Password, "Пароль:"},
        {&T::Remember, "Запомнить пароль"},
        {&T::ReaderPassword, "Пароль читателя списка слов:"},
        {&T::ReaderHint, "нужен только для сервера"},
        {&T::Timeout, "Ожидание соединения, секунд:"},
        {&T::Test, "Проверить соединение"},
        {&T::Testing, "Проверяем соединение..."},
        {&T::Connected, "Соединение установлено"},
        {&T::SignInTitle, "Вход в базу слов"},
        {&T::SignInServer, "База слов на сервере: %1"},
        {&T::Cancel, "Отмена"},
        {&T::ReconnectLater, "Идёт фоновая работа: новые настройки базы слов вступят в силу "
                             "при следующем запуске Lexaro."},
    };
    return table;
}

} // namespace

const TBaseTexts& BaseTexts() {
    return SectionTexts<TBaseTexts>("<base>", lines());
}

// Returns a reference to the one stored name, so assigning to it changes what an empty location
// means in later calls.
QString& LocalBaseName() {
    static QString name = QString::fromLatin1(TDM::kDefaultDatabaseName);
    return name;
}

// Spaces around the location are dropped, so one made of spaces alone also means the local base.
QString ResolveLocation(const QString& location) {
    const QString l = location.trimmed();
    return l.isEmpty() ? LocalBaseName() : l;
}

// Resolved first, so an empty location is judged by the local base's name.
bool IsServerLocation(const QString& location) {
    return TIBDatabase::IsServerName(ResolveLocation(location));
}

QString SignInUser(const TBaseSettings& s) {
    return IsServerLocation(s.Location) ? s.UserName : QString::fromLatin1(TDM::kDefaultUserName);
}

// A password that was entered is used for a local file too; the default one only fills in for an
// empty password there. For a server the empty password is returned as it is, the case NeedsSignIn
// reports.
QString SignInPassword(const TBaseSettings& s) {
    if (!s.Password.isEmpty() || IsServerLocation(s.Location))
        return s.Password;
    return QString::fromLatin1(TDM::kDefaultPassword);
}

bool NeedsSignIn(const TBaseSettings& s) {
    return IsServerLocation(s.Location) && s.Password.isEmpty();
}

void ApplyBaseSettings(TDM& dm, const TBaseSettings& s) {
    dm.SetLocation(ResolveLocation(s.Location));
    dm.SetCredentials(SignInUser(s), SignInPassword(s));
    dm.SetReaderPassword(s.ReaderPassword);
    dm.SetConnectTimeout(s.ConnectTimeout);
}

TfSignIn::TfSignIn(QWidget* owner, const TBaseSettings& s) : QDialog(owner) {
    const TBaseTexts& t = BaseTexts();
    setObjectName(QStringLiteral("fSignIn"));
    setWindowFlags(kDialogWindowFlags);
    setFont(MessageFont());
    setWindowTitle(t.SignInTitle);

    lbServer = new QLabel(t.SignInServer.arg(ResolveLocation(s.Location)), this);
    lbServer->setObjectName(QStringLiteral("lbServer"));
    // A label would otherwise guess the format and could read a location with markup characters as
    // rich text.
    lbServer->setTextFormat(Qt::PlainText);
    lbServer->setWordWrap(true);
    lbServer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edUser = new QLineEdit(s.UserName, this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cbRemember = new QCheckBox(t.Remember, this);
    cbRemember->setObjectName(QStringLiteral("cbRemember"));
    cbRemember->setChecked(s.RememberPassword);
    lbUser = new QLabel(t.UserName, this);
    lbUser->setObjectName(QStringLiteral("lbUser"));
    lbUser->setBuddy(edUser);
    lbPassword = new QLabel(t.Password, this);
    lbPassword->setObjectName(QStringLiteral("lbPassword"));
    lbPassword->setBuddy(edPassword);

    auto* form = new QFormLayout;
    form->addRow(lbUser, edUser);
    form->addRow(lbPassword, edPassword);
    form->addRow(QString(), cbRemember);
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(t.Cancel, this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(btCancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* box = new QVBoxLayout(this);
    box->addWidget(lbServer);
    box->addLayout(form);
    box->addWidget(buttons);
    // The window follows its layout's size and cannot be resized by hand; the label's minimum
    // width keeps a wrapped location from making it narrow.
    box->setSizeConstraint(QLayout::SetFixedSize);
    lbServer->setMinimumWidth(360);
    if (OwnDrawLook)
        KillColorsAll();
    (s.UserName.isEmpty() ? edUser : edPassword)->setFocus();
}

bool AskSignIn(QWidget* owner, TBaseSettings& s) {
    // During termination no new window may open, as it would hold up the closing of the main
    // window. A sign-in window already open is closed by the termination steps, which counts as a
    // cancel.
    if (Terminating)
        return false;
    TfSignIn w(owner, s);
    if (w.exec() != QDialog::Accepted)
        return false;
    // Reached only after "Ok", so a cancel leaves s unchanged. The name is trimmed, but the
    // password is kept as typed because spaces may belong to it.
    s.UserName = w.edUser->text().trimmed();
    s.Password = w.edPassword->text();
    s.RememberPassword = w.cbRemember->isChecked();
    return true;
}
