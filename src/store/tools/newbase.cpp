// lexaro-newbase PATH [--starter FILE] [--user NAME] [--learner NAME]...: creates a
// new word base at PATH, empty or filled from a word exchange file in one
// transaction. PATH may be a server's connection string ("host:/path/words.fdb"):
// then the base is made as the server's administrator (--user, else ISC_USER, else
// SYSDBA; the password from ISC_PASSWORD or asked for, never on the command line),
// the word list's reader user is made with a new password when the server has none,
// and each --learner is given the rights to use the base.
#include "platform/ib/IBX.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uExchangeFormat.h"
#include "uLineFields.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <QRandomGenerator>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: lexaro-newbase PATH [--starter FILE] [--user NAME] "
                         "[--learner NAME]...\n"
                         "  PATH: a file, or a server's base such as host:/path/words.fdb\n");
    return 2;
}

// The administrator's password: from the environment, as Firebird's own tools take
// it, or typed at the terminal without being shown.
QString adminPassword() {
    const QByteArray env = qgetenv("ISC_PASSWORD");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    std::fprintf(stderr, "password of the server's administrator: ");
    std::fflush(stderr);
    termios saved{};
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    return QString::fromLocal8Bit(line.c_str());
}

QString newPassword() {
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString p;
    for (int i = 0; i < 20; ++i)
        p += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof kChars - 1))]);
    return p;
}

// Fills the new base from the file the way the replacement import reads it: blank
// lines and lines without a word are left out, every word starts unlearned.
bool fill(const QString& base, const QString& file, const QString& user, const QString& password,
          qsizetype* added, QString* error) {
    textfile::LineReader in;
    if (!in.Open(file, error))
        return false;
    TDM dm(base);
    dm.SetCredentials(user, password);
    const TResult connected = dm.ConnectToDataBase();
    if (!connected.Ok) {
        *error = connected.eMessage;
        return false;
    }
    const TResult r = dm.AddNewWords([&in](TeWord& w) {
        QString line;
        while (in.Next(line)) {
            if (ParseExchangeLine(line, w) && !w.word.isEmpty()) {
                w.hidden = false;
                return true;
            }
        }
        return false;
    });
    // A read error ends the words early: then the words read so far are not the file.
    const bool ok = r.Ok && !in.Failed();
    if (!r.Ok)
        *error = r.eMessage;
    else if (in.Failed())
        *error = in.ErrorString();
    *added = r.N;
    QString detachError;
    if (!dm.Disconnect(&detachError) && ok) {
        *error = detachError;
        return false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString path, starter, user;
    QStringList learners;
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--starter") && hasValue && starter.isEmpty())
            starter = args[++i];
        else if (args[i] == QLatin1String("--user") && hasValue && user.isEmpty())
            user = args[++i];
        else if (args[i] == QLatin1String("--learner") && hasValue)
            learners << args[++i];
        // An option is never taken for a file name ("./-name" reaches such a file).
        else if (args[i].startsWith(QLatin1Char('-')) || !path.isEmpty())
            return usage();
        else
            path = args[i];
    }
    if (path.isEmpty())
        return usage();
    const bool server = TIBDatabase::IsServerName(path);
    if (!server && (!user.isEmpty() || !learners.isEmpty())) {
        std::fprintf(stderr, "lexaro-newbase: --user and --learner are for a base on a server\n");
        return 2;
    }
    for (const QString& l : learners)
        if (!IsPlainUserName(l)) {
            std::fprintf(stderr, "lexaro-newbase: \"%s\" is not a user name the base can take\n",
                         qPrintable(l));
            return 2;
        }
    QString password = QString::fromLatin1(TDM::kDefaultPassword);
    if (server) {
        if (user.isEmpty())
            user = QString::fromLocal8Bit(qgetenv("ISC_USER"));
        if (user.isEmpty())
            user = QStringLiteral("SYSDBA");
        password = adminPassword();
    } else {
        user = QString::fromLatin1(TDM::kDefaultUserName);
    }
    QString error;
    if (!CreateWordBase(path, &error, user, password)) {
        std::fprintf(stderr, "lexaro-newbase: %s\n", qPrintable(error));
        return 1;
    }
    const auto undo = [&] {
        // A base half made would pass for a filled one at the next start.
        if (server)
            TIBDatabase::DropDatabase(path, LoginParams(user, password));
        else
            QFile::remove(path);
    };
    if (server) {
        const QString readerPassword = newPassword();
        TServerSetup done;
        if (!SetUpServerBase(path, user, password, learners, readerPassword, &done, &error)) {
            undo();
            std::fprintf(stderr, "lexaro-newbase: %s\n", qPrintable(error));
            return 1;
        }
        if (done.ReaderCreated)
            std::printf("lexaro-newbase: the word list's reader %s was made on the server; give "
                        "each copy of Lexaro its password in the settings (Base page): %s\n",
                        kWordListReader, qPrintable(readerPassword));
        else
            std::printf("lexaro-newbase: the server has the reader %s already; its password "
                        "stays as it was\n",
                        kWordListReader);
        if (!done.Learners.isEmpty())
            std::printf("lexaro-newbase: learners who may use the base: %s\n",
                        qPrintable(done.Learners.join(QStringLiteral(", "))));
    }
    if (starter.isEmpty())
        return 0;
    qsizetype added = 0;
    if (!fill(path, starter, user, password, &added, &error)) {
        undo();
        std::fprintf(stderr, "lexaro-newbase: %s: %s\n", qPrintable(starter), qPrintable(error));
        return 1;
    }
    std::printf("lexaro-newbase: %s holds %lld words from %s\n", qPrintable(path),
                static_cast<long long>(added), qPrintable(starter));
    return 0;
}
