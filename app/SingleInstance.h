#pragma once
// One editor per user folder. The first start takes a lock file, "Vellumtone.lock", in the
// user root folder (an earlier release's "Vellumtone.exe.lock", while its editor holds it,
// counts as taken) and listens on a local socket "Vellumtone.exe" in a folder only this user
// may enter ($XDG_RUNTIME_DIR, else the root folder); a later start finds the lock taken (or
// an editor answering on the socket), hands the first one its file over the socket and ends
// with 0. Both ends check that the other runs as this user before they read or send anything.
// The editor listens to a few later starts at once, each for a short time and a short message
// (SingleInstance.cpp says how few and how short). Anything else that keeps a start from
// taking the folder is a failure with a cause.

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <filesystem>
#include <functional>

namespace vt {

class SingleInstance {
public:
    enum class Role {
        First,   // this process owns the user folder, its temp folder included
        Second,  // a running editor owns it
        Failed,  // neither: failure() says why
    };

    explicit SingleInstance(const std::filesystem::path& rootFolder);

    Role Acquire();
    // Why Acquire failed: the file or socket and the system's reason.
    const QString& failure() const { return failure_; }

    // From a later start: asks the first one to show its window and, when `file` is not
    // empty, to open it (an absolute path). True once the editor confirmed it has the whole
    // request; false when none did in time, or when `file` is longer than a path can be
    // (PATH_MAX with its terminating zero; said on stderr). The time is longer than the editor
    // gives a client that sends nothing, so a start still gets through while stuck clients
    // take up its connections.
    bool HandToFirst(const QString& file, int timeoutMs = 5000);
    // Called on the UI thread for each later start, with the file it handed over or empty.
    void OnLaterStart(std::function<void(const QString& file)> handler) { laterStart_ = std::move(handler); }

    const QString& serverName() const { return serverName_; }

private:
    Role Listen();
    void AcceptRequests();
    void Deliver(const QByteArray& received);

    std::filesystem::path rootFolder_;
    QString failure_;  // before serverName_, which may set it
    QString serverName_;
    QLockFile lock_;
    QLocalServer server_;
    int heldClients_ = 0;  // connections of later starts being listened to
    std::function<void(const QString&)> laterStart_;
};

}  // namespace vt
