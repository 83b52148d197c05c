#pragma once
// One editor per user folder. The first start takes a lock file in the user root folder and
// listens on a local socket named "Vellumtone.exe"; a later start finds the lock taken, asks
// the first one over the socket to restore and raise its window, and ends with 0.

#include <QLocalServer>
#include <QLockFile>

#include <filesystem>
#include <functional>

namespace vt {

class SingleInstance {
public:
    explicit SingleInstance(const std::filesystem::path& rootFolder);

    // True when this process is the first instance (it then owns the temp folder).
    bool Acquire();
    // From a later instance: asks the first one to show its window. False when it could not
    // be reached (it may not have created its window yet).
    bool AskFirstToRaise(int timeoutMs = 2000);
    // Called on the UI thread whenever a later start asks to be shown.
    void OnRaiseRequest(std::function<void()> raise) { raise_ = std::move(raise); }

    const QString& serverName() const { return serverName_; }

private:
    void AcceptRequests();

    QString serverName_;
    QLockFile lock_;
    QLocalServer server_;
    std::function<void()> raise_;
};

}  // namespace vt
