// Signing in to the word base: the settings applied to the store, the sign-in window
// a server base without a kept password asks through, and the texts of both and of
// the settings dialog's page (section "<base>" of the language file).
#pragma once

#include "uSettingsFile.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

struct TBaseTexts {
    QString Tab, Location, LocationHint, ServerHint, UserName, Password, Remember, ReaderPassword,
        ReaderHint, Timeout;
    QString Test, Testing, Connected;
    QString SignInTitle, SignInServer, Cancel;
    QString ReconnectLater;
};
// The texts for the interface language in force (read again when it changes).
const TBaseTexts& BaseTexts();

// The local base an empty location means: the file the store was made with.
QString& LocalBaseName();
// The base a location names: the local base when it is empty.
QString ResolveLocation(const QString& location);
bool IsServerLocation(const QString& location);
// Who the store signs in as. A local file is opened as the store's own user, as it
// always was: the embedded engine checks no password, and the file's rights and its
// schedule rows are that user's. A server gets the learner's name and password (an
// empty password then waits for the sign-in window).
QString SignInUser(const TBaseSettings& s);
QString SignInPassword(const TBaseSettings& s);
// A server base without a password: the sign-in window asks for one first.
bool NeedsSignIn(const TBaseSettings& s);
// Location, user, password, the reader's password and the timeout; they take
// effect at the store's next connect.
void ApplyBaseSettings(TDM& dm, const TBaseSettings& s);

class TfSignIn : public QDialog {
    Q_OBJECT
public:
    TfSignIn(QWidget* owner, const TBaseSettings& s);
    QLabel* lbServer;
    QLabel *lbUser, *lbPassword;
    QLineEdit *edUser, *edPassword;
    QCheckBox* cbRemember;
    QPushButton *btOk, *btCancel;
};

// Asks for the user name and password of a server base. On "Ok" they go into s
// (with the choice to remember the password); false when the learner cancelled.
bool AskSignIn(QWidget* owner, TBaseSettings& s);
