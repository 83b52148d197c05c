#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/UniqueFd.h"

namespace vt {

namespace {

constexpr char kInstanceName[] = "Vellumtone.exe";
// A later start's message: this line, then the file it was given (possibly none).
constexpr char kRaiseRequest[] = "raise\n";
// sockaddr_un holds 108 bytes with the terminating zero.
constexpr qsizetype kMaxSocketPath = 100;
// How long a start waits on a socket's answer when telling a live editor from a stale socket.
constexpr int kAnswerTimeoutMs = 1000;

QString ServerNameFor(const std::filesystem::path& rootFolder) {
    const QString inRoot = QString::fromStdString((rootFolder / kInstanceName).string());
    if (inRoot.toUtf8().size() <= kMaxSocketPath) return inRoot;
    // A deep root folder: a name in the temp folder, private to this user and root folder.
    const QByteArray key = QCryptographicHash::hash(inRoot.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::temp().filePath(QStringLiteral("%1-%2-%3").arg(QLatin1String(kInstanceName)).arg(::getuid()).arg(
        QString::fromLatin1(key)));
}

// The system's reason why no file can be written in `folder` (as the lock file is), or empty
// when a file can be made and written there.
QString WhyNoFileCanBeWritten(const std::filesystem::path& folder) {
    UniqueFd probe(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!probe.valid() && errno != EOPNOTSUPP && errno != EISDIR) return QString::fromLocal8Bit(std::strerror(errno));
    const char byte = 0;
    if (probe.valid() && ::write(probe.get(), &byte, 1) != 1) return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

QString LockErrorText(QLockFile::LockError error) {
    switch (error) {
        case QLockFile::PermissionError:
            return QStringLiteral("permission denied");
        case QLockFile::LockFailedError:
            return QStringLiteral("locked by another process");
        default:
            return QStringLiteral("the lock file could not be written");
    }
}

// True when a process accepts connections on `name`: an editor, not a socket left by a crash.
bool SomeoneAnswers(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(kAnswerTimeoutMs);
}

}  // namespace

SingleInstance::SingleInstance(const std::filesystem::path& rootFolder)
    : rootFolder_(rootFolder),
      serverName_(ServerNameFor(rootFolder)),
      lock_(QString::fromStdString((rootFolder / (std::string(kInstanceName) + ".lock")).string())) {
    // Only a lock whose process is gone is taken over, never one that is merely old.
    lock_.setStaleLockTime(0);
}

SingleInstance::Role SingleInstance::Acquire() {
    if (lock_.tryLock(0)) return Listen();
    if (lock_.error() == QLockFile::LockFailedError) return Role::Second;
    QString cause = WhyNoFileCanBeWritten(rootFolder_);
    if (cause.isEmpty()) cause = LockErrorText(lock_.error());
    failure_ = QStringLiteral("%1: %2").arg(lock_.fileName(), cause);
    return Role::Failed;
}

SingleInstance::Role SingleInstance::Listen() {
    // An editor whose lock file was removed under it still owns the folder. Listening would
    // take its socket's name away from it, so ask first.
    if (SomeoneAnswers(serverName_)) {
        lock_.unlock();
        return Role::Second;
    }
    // Nobody answers: a socket left there is an editor's that crashed; the lock says the name
    // is ours now.
    QLocalServer::removeServer(serverName_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(serverName_)) {
        failure_ = QStringLiteral("%1: %2").arg(serverName_, server_.errorString());
        lock_.unlock();
        return Role::Failed;
    }
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { AcceptRequests(); });
    return Role::First;
}

void SingleInstance::AcceptRequests() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // The message is complete when the later start hangs up.
        auto message = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, message] { *message += socket->readAll(); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket, message] {
            *message += socket->readAll();
            socket->deleteLater();
            if (!message->startsWith(kRaiseRequest) || !laterStart_) return;
            laterStart_(QString::fromUtf8(message->mid(static_cast<qsizetype>(std::strlen(kRaiseRequest)))));
        });
    }
}

bool SingleInstance::HandToFirst(const QString& file, int timeoutMs) {
    // The first start listens a moment after it took the lock: until then, ask again.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    socket.write(QByteArray(kRaiseRequest) + file.toUtf8());
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState ||
           socket.waitForDisconnected(static_cast<int>(deadline.remainingTime()));
}

}  // namespace vt
