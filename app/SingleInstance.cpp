#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

namespace vt {

namespace {

constexpr char kInstanceName[] = "Vellumtone.exe";
constexpr char kRaiseRequest[] = "raise\n";
// sockaddr_un holds 108 bytes with the terminating zero.
constexpr qsizetype kMaxSocketPath = 100;

QString ServerNameFor(const std::filesystem::path& rootFolder) {
    const QString inRoot = QString::fromStdString((rootFolder / kInstanceName).string());
    if (inRoot.toUtf8().size() <= kMaxSocketPath) return inRoot;
    // A deep root folder: a name in the temp folder, private to this user and root folder.
    const QByteArray key = QCryptographicHash::hash(inRoot.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir::temp().filePath(QStringLiteral("%1-%2-%3").arg(QLatin1String(kInstanceName)).arg(::getuid()).arg(
        QString::fromLatin1(key)));
}

}  // namespace

SingleInstance::SingleInstance(const std::filesystem::path& rootFolder)
    : serverName_(ServerNameFor(rootFolder)),
      lock_(QString::fromStdString((rootFolder / (std::string(kInstanceName) + ".lock")).string())) {
    // Only a lock whose process is gone is taken over, never one that is merely old.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::Acquire() {
    if (!lock_.tryLock(0)) return false;
    // The socket of a crashed first instance is left behind; the lock says it is ours now.
    QLocalServer::removeServer(serverName_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(serverName_)) {
        QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { AcceptRequests(); });
    }
    return true;
}

void SingleInstance::AcceptRequests() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (socket->readAll().contains("raise") && raise_) raise_();
        });
    }
}

bool SingleInstance::AskFirstToRaise(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kRaiseRequest);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

}  // namespace vt
