#pragma once
// The menu's update check: fetches the newest version number (plain text such as "1.6.0")
// from the update service, whose address is the build setting VT_UPDATE_URL or the
// environment variable VELLUMTONE_UPDATE_URL, and answers with a message dialog.

#include <QString>

class QWidget;

namespace vt::ui {

class IUserDialogs;
class ITextFetch;

// The service's address; empty when none is configured.
QString UpdateServiceUrl();

// Compares the service's answer with this program's version: 1 newer, 0 not newer, -1 unreadable.
int CompareWithOwnVersion(const QString& answer);

// Starts the request through `fetch`; the answer shows a message dialog owned by `owner`
// (nothing when the owner is gone by then). A newer version confirmed with OK opens the
// website and closes the owner's window.
void StartUpdateCheck(QWidget* owner, IUserDialogs& dialogs, ITextFetch& fetch);

}  // namespace vt::ui
