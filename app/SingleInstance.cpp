#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <memory>

#include "base/UniqueFd.h"
#include "base/WorkFolders.h"

namespace vt {

namespace {

// The socket keeps the name earlier releases listened on, so either release finds the other.
constexpr char kInstanceName[] = "Vellumtone.exe";
constexpr char kLockName[] = "Vellumtone.lock";
// The lock file of earlier releases: an editor of one still running owns the folder.
constexpr char kEarlierLockName[] = "Vellumtone.exe.lock";
// A later start's message: this line, then the file it was given (possibly none), then a zero
// byte, which no path holds. The editor answers kAccepted once it has the whole message.
// (A start that hangs up after the file, without the zero byte, is heard as well.)
constexpr char kRaiseRequest[] = "raise\n";
constexpr char kAccepted[] = "ok\n";

// Limits on the later starts the editor listens to. A message is a command and a path, so it is
// never longer than these bytes; a client that sends more is dropped where it passes them, and
// nothing past them is read. Only a few starts ever come at once: more connections than that
// are closed as they come, and a client that has not sent its whole message in its time is
// dropped, so that neither memory, descriptors nor the window's time go to a stuck or hostile
// client. A later start tries again until its own deadline, which is longer than a client's time.
// (PATH_MAX counts a path's terminating zero, which here ends the message.)
constexpr qsizetype kMaxMessageBytes = static_cast<qsizetype>(sizeof kRaiseRequest - 1) + PATH_MAX;
constexpr int kMaxClientsAtOnce = 8;
constexpr int kClientTimeoutMs = 2000;
// sockaddr_un holds 108 bytes with the terminating zero.
constexpr qsizetype kMaxSocketPath = 100;
// How long a start waits on a socket's answer when telling a live editor from a stale socket.
constexpr int kAnswerTimeoutMs = 1000;

// True when `folder` is a real folder of this user that nobody else may enter.
bool IsPrivateFolder(const std::filesystem::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// Where the socket of the editor of `rootFolder` lives, in a folder only this user may enter:
// the user's runtime folder, else the root folder itself (private, as the editor makes it),
// else (a root folder too deep for a socket's name, or not private) a private folder of this
// user's own in the temp folder. Empty, with `failure` set, when none can be had.
QString ServerNameFor(const std::filesystem::path& rootFolder, QString& failure) {
    const QString inRoot = QString::fromStdString((rootFolder / kInstanceName).string());
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(inRoot.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString perRoot = QStringLiteral("%1-%2").arg(QLatin1String(kInstanceName), key);
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); runtime.startsWith('/')) {
        const std::filesystem::path folder(runtime.toStdString());
        const QString name = QString::fromStdString((folder / perRoot.toStdString()).string());
        if (IsPrivateFolder(folder) && name.toUtf8().size() <= kMaxSocketPath) return name;
    }
    if (IsPrivateFolder(rootFolder) && inRoot.toUtf8().size() <= kMaxSocketPath) return inRoot;
    const std::filesystem::path own = std::filesystem::path(QDir::tempPath().toStdString()) /
                                      ("vellumtone-" + std::to_string(::geteuid()));
    if (const Status made = EnsurePrivateFolder(own); !made) {
        failure = QString::fromStdString(made.message());
        return {};
    }
    return QString::fromStdString((own / perRoot.toStdString()).string());
}

// True when the process at the other end of `socket` runs as this user. Another user's
// listener on our name gets nothing from us, nor does another user's client get heard.
bool PeerIsThisUser(const QLocalSocket& socket) {
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

void SayForeignListener(const QString& name) {
    std::cerr << "vellumtone: " << name.toStdString()
              << " is held by another user's process; it is not an editor and is told nothing\n";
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

// True when an editor of an earlier release holds its lock file in `rootFolder`. One left by
// a process that has ended is removed.
bool EarlierEditorHoldsFolder(const std::filesystem::path& rootFolder) {
    const std::filesystem::path path = rootFolder / kEarlierLockName;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return false;
    QLockFile earlier(QString::fromStdString(path.string()));
    earlier.setStaleLockTime(0);
    if (earlier.tryLock(0)) {
        earlier.unlock();  // removes it
        return false;
    }
    return earlier.error() == QLockFile::LockFailedError;
}

// True when a process accepts connections on `name`: an editor, not a socket left by a crash.
// A listener of another user is no editor.
bool SomeoneAnswers(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerTimeoutMs)) return false;
    if (PeerIsThisUser(socket)) return true;
    SayForeignListener(name);
    return false;
}

}  // namespace

SingleInstance::SingleInstance(const std::filesystem::path& rootFolder)
    : rootFolder_(rootFolder),
      serverName_(ServerNameFor(rootFolder, failure_)),
      lock_(QString::fromStdString((rootFolder / kLockName).string())) {
    // Only a lock whose process is gone is taken over, never one that is merely old.
    lock_.setStaleLockTime(0);
}

SingleInstance::Role SingleInstance::Acquire() {
    if (serverName_.isEmpty()) return Role::Failed;  // failure_ says why
    if (lock_.tryLock(0)) {
        if (!EarlierEditorHoldsFolder(rootFolder_)) return Listen();
        lock_.unlock();
        return Role::Second;
    }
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
        if (heldClients_ >= kMaxClientsAtOnce || !PeerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++heldClients_;
        QObject::connect(socket, &QObject::destroyed, &server_, [this] { --heldClients_; });
        // Qt reads no further ahead than this either: what a client sends past the bound stays
        // in the kernel's buffer until the client is dropped.
        socket->setReadBufferSize(kMaxMessageBytes + 1);
        auto message = std::make_shared<QByteArray>();
        auto ended = std::make_shared<bool>(false);
        const auto drop = [socket, ended] {
            *ended = true;
            socket->abort();
            socket->deleteLater();
        };
        QTimer::singleShot(kClientTimeoutMs, socket, drop);
        // Takes what has arrived, up to one byte past the bound; false when that byte came.
        const auto take = [socket, message] {
            *message += socket->read(kMaxMessageBytes + 1 - message->size());
            return message->size() <= kMaxMessageBytes;
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, message, ended, drop, take] {
            if (*ended) return;
            if (!take()) {
                std::cerr << "vellumtone: a later start sent more than " << kMaxMessageBytes << " bytes; it is not heard\n";
                drop();
                return;
            }
            if (!message->contains('\0')) return;
            *ended = true;
            socket->write(kAccepted);
            socket->disconnectFromServer();
            Deliver(*message);
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket, message, ended, take] {
            socket->deleteLater();
            if (*ended) return;
            *ended = true;
            if (take()) Deliver(*message);
        });
    }
}

void SingleInstance::Deliver(const QByteArray& received) {
    const qsizetype end = received.indexOf('\0');
    const QByteArray message = end < 0 ? received : received.left(end);
    if (!message.startsWith(kRaiseRequest) || !laterStart_) return;
    laterStart_(QString::fromUtf8(message.mid(static_cast<qsizetype>(std::strlen(kRaiseRequest)))));
}

bool SingleInstance::HandToFirst(const QString& file, int timeoutMs) {
    const QByteArray message = QByteArray(kRaiseRequest) + file.toUtf8() + '\0';
    if (message.size() > kMaxMessageBytes) {
        std::cerr << "vellumtone: the file name given is longer than " << PATH_MAX - 1 << " bytes; it is not handed over\n";
        return false;
    }
    // The first start listens a moment after it took the lock, and an editor busy with other
    // starts closes a connection at once: until the deadline, ask again.
    const QDeadlineTimer deadline(timeoutMs);
    const auto remaining = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
    for (;; QThread::msleep(50)) {
        if (deadline.hasExpired()) return false;
        QLocalSocket socket;
        socket.connectToServer(serverName_);
        if (!socket.waitForConnected(remaining())) continue;
        if (!PeerIsThisUser(socket)) {
            SayForeignListener(serverName_);
            return false;
        }
        socket.write(message);
        if (!socket.waitForBytesWritten(remaining())) continue;
        QByteArray answer;
        while (answer.size() < qsizetype(sizeof kAccepted - 1) && socket.waitForReadyRead(remaining()))
            answer += socket.read(qsizetype(sizeof kAccepted - 1) - answer.size());
        if (answer == kAccepted) return true;
    }
}

}  // namespace vt
