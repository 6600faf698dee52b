/*
 * Drives a private Firebird server by running a script, one child process per command. Start picks
 * the password, port and folder that the later calls reuse; until it has set dir_, Stop, Kill and
 * Restart return false. The destructor falls back to Kill when Stop fails.
 */
#include "TestServer.h"

#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>

namespace {

QString randomPassword() {
    static const QString chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 20; ++i)
        s += chars[QRandomGenerator::global()->bounded(int(chars.size()))];
    return s;
}

// Listening on port 0 lets the system choose; the probe closes on return, freeing the port for the
// server. 0 means failure.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

TTestServer::~TTestServer() {
    if (!dir_.isEmpty() && !Stop())
        Kill();
}

bool TTestServer::run(const QStringList& args, const QByteArray& input, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(LEXARO_FBSERVER), args);
    if (!p.waitForStarted()) {
        if (output)
            *output = p.errorString();
        return false;
    }
    p.write(input);
    // Gives the script end-of-file, so reading its input to the end cannot block.
    p.closeWriteChannel();
    // The script bounds its own waits (15 s to start, 10 s to stop); this is a guard.
    const bool finished = p.waitForFinished(60000);
    if (!finished)
        p.kill();
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TTestServer::Start(const QList<QPair<QString, QString>>& users, QString* error) {
    if (!tmp_.isValid()) {
        if (error)
            *error = tmp_.errorString();
        return false;
    }
    password_ = randomPassword();
    // First line the SYSDBA password, then one line per user, as in "ann pw1"; the space separates
    // the two.
    QByteArray input = password_.toUtf8() + '\n';
    for (const auto& [name, password] : users)
        input += name.toUtf8() + ' ' + password.toUtf8() + '\n';

    // The port is free when probed but may be taken before the server binds it.
    QString output;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A failed attempt, or an earlier Start, may have left a server and files here; both go
        // before init reuses the path.
        if (!dir_.isEmpty()) {
            run({"kill", dir_}, {}, nullptr);
            QDir(dir_).removeRecursively();
        }
        dir_ = tmp_.filePath("server");
        port_ = freePort();
        // 3050 is Firebird's default port, where a system service may listen. Skipping uses up an
        // attempt.
        if (port_ == 0 || port_ == 3050)
            continue;
        if (run({"init", dir_, QString::number(port_)}, input, &output) &&
            run({"start", dir_}, {}, &output))
            return true;
    }
    if (error)
        *error = output;
    return false;
}

bool TTestServer::Stop() {
    return !dir_.isEmpty() && run({"stop", dir_}, {}, nullptr);
}

bool TTestServer::Kill() {
    return !dir_.isEmpty() && run({"kill", dir_}, {}, nullptr);
}

bool TTestServer::Restart(QString* error) {
    return Stop() && run({"start", dir_}, {}, error);
}

QString TTestServer::Url(const QString& fileName) const {
    return QString("127.0.0.1/%1:%2/%3").arg(port_).arg(DataDir(), fileName);
}
