/*
 * Gets the service's address, fetches its text and turns the answer into one of three message
 * dialogs. Everything after the request is reduced to the number -1, 0 or 1, so a bad address, a
 * failed request and an unreadable answer all end in the same failure notice. With a usable
 * address StartUpdateCheck hands over a callback that shows the dialog later, so `dialogs` must
 * outlive the request, while the owner may disappear first.
 */
#include "ui/dialogs/UpdateCheck.h"

#include <QPointer>
#include <QUrl>
#include <QVersionNumber>
#include <QWidget>

#include "ui/look/TextFetch.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/UserDialogs.h"
#include "base/BuildConfig.h"

namespace vt::ui {

QString UpdateServiceUrl() {
    const QString fromEnvironment = qEnvironmentVariable("VELLUMTONE_UPDATE_URL");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QString::fromUtf8(build_config::kUpdateUrl);
}

int CompareWithOwnVersion(const QString& answer) {
    // Versions compare number by number, so "1.10.0" is newer than "1.9.0", which a text
    // comparison would get wrong. Trimming matters because a leading blank would make the parse
    // fail.
    const QVersionNumber latest = QVersionNumber::fromString(answer.trimmed());
    if (latest.isNull()) return -1;
    return latest > QVersionNumber::fromString(QLatin1String(build_config::kVersion)) ? 1 : 0;
}

namespace {

void ShowAnswer(QWidget* owner, IUserDialogs& dialogs, int comparison) {
    if (comparison < 0) {
        dialogs.RunTip(owner, Notice(text::kUpdateCheckFailed));
        return;
    }
    if (comparison == 0) {
        dialogs.RunTip(owner, Notice(text::kLatestVersion));
        return;
    }
    const TipText update{text::T(text::kNewVersion),       text::T(text::kNewVersionLine1),
                         text::T(text::kNewVersionLine2),  text::T(text::kNewVersionLine3),
                         text::T(text::kDownloadUpdate),   text::T(text::kCancel),
                         text::T(text::kTitleUpdate)};
    // Cancel and the caption button both leave the window open and the website unvisited.
    if (dialogs.RunTip(owner, update) == kTipOk) {
        dialogs.OpenUrl(QUrl(QString::fromUtf8(build_config::kWebUrl)));
        owner->close();
    }
}

}  // namespace

void StartUpdateCheck(QWidget* owner, IUserDialogs& dialogs, ITextFetch& fetch) {
    const QUrl url(UpdateServiceUrl());
    if (!url.isValid() || url.isEmpty()) {
        ShowAnswer(owner, dialogs, -1);
        return;
    }
    // The window may be closed by the time the service answers.
    QPointer<QWidget> guardedOwner(owner);
    fetch.Fetch(url.toString(), [guardedOwner, &dialogs](std::optional<QByteArray> body) {
        if (!guardedOwner) return;
        // A version number is short; whatever follows the first 64 bytes is not one.
        ShowAnswer(guardedOwner, dialogs, body ? CompareWithOwnVersion(QString::fromUtf8(body->left(64))) : -1);
    });
}

}  // namespace vt::ui
