// A private Firebird server for tests that talk to a server rather than the embedded
// engine: its own folder, a free port on 127.0.0.1 and a random SYSDBA password,
// run through scripts/fbserver so the system's service is never involved.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

class TTestServer {
public:
    TTestServer() = default;
    ~TTestServer();
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    // Lays out a fresh server with SYSDBA and the given (name, password) users and
    // starts it.
    bool Start(const QList<QPair<QString, QString>>& users = {}, QString* error = nullptr);
    bool Stop();
    // SIGKILL, as a crash would.
    bool Kill();
    // Starts again on the same folder and port, stopping it first if it runs.
    bool Restart(QString* error = nullptr);

    int Port() const { return port_; }
    QString SysdbaPassword() const { return password_; }
    QString DataDir() const { return dir_ + "/data"; }
    // A client's connection string for a database file in DataDir().
    QString Url(const QString& fileName) const;

private:
    bool run(const QStringList& args, const QByteArray& input, QString* output);

    QTemporaryDir tmp_;
    QString dir_;
    int port_ = 0;
    QString password_;
};
