// The editor's process: user folders, one instance per user, the main window, the loop.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "app/CurlTextFetch.h"
#include "app/EndSignals.h"
#include "app/MessageBoxSink.h"
#include "app/SingleInstance.h"
#include "base/WorkFolders.h"
#include "codec/FfmpegMessages.h"
#include "crash/CrashCatchStartup.h"
#include "crash/DumpCatchUpload.h"
#include "engine/AudioManage.h"
#include "engine/PlaybackDeviceLog.h"
#include "ui/look/Language.h"
#include "ui/window/MainDlg.h"
#include "ui/look/Skin.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/window/WindowPlacement.h"
#include "base/BuildConfig.h"

#include <iostream>

int main(int argc, char** argv) {
    // Crash reports first, before any window or thread exists; the editor starts either way.
    vt::MessageBoxSink messages;
    vt::CCatchHelperDll crashHelper(messages);
    vt::CBLLDumpCatchUpload crashUpload(messages);
    vt::StartCrashCatching(crashHelper, crashUpload);

    // Damaged input is reported in the window; FFmpeg's own notes about it are not for users.
    vt::SetFfmpegMessages(vt::FfmpegMessages::FatalOnly);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumtone"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(vt::build_config::kTitle));
    // Docks and task bars find the icon and launcher through the desktop entry's name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(vt::build_config::kDesktopFileName));
    if (!vt::ui::InstallTranslations(app, vt::ui::SystemLanguage()))
        std::cerr << "vellumtone: the English translation is missing; the window stays in Chinese\n";

    // A user folder that is not private to this user (a link, another user's, no home folder
    // at all) is never used: another user could have the editor empty some folder of ours.
    if (const vt::Status folders = vt::InitUserFolders(); !folders) {
        const std::string caption = vt::ui::text::T(vt::ui::text::kTitleTip).toStdString();
        const std::string reason = (vt::ui::text::T(vt::ui::text::kStartFailed) + QString::fromStdString(folders.message())).toStdString();
        vt::StderrMessageSink().ShowMessage(caption, reason);
        if (vt::MessageBoxSink::CanShowWindows()) messages.ShowMessage(caption, reason);
        return 1;
    }
    // ALSA's and JACK's chatter, in the held log folder; one that is not private (a link,
    // another user's) is not used, and the chatter is dropped.
    if (const vt::Status log = vt::OpenLogFolder(); log) {
        vt::SetPlaybackDeviceLogFile(vt::AnchoredLogFolder() / "audio-devices.log");
    } else {
        std::cerr << "vellumtone: the sound libraries' messages are not kept: " << log.message() << '\n';
    }
    vt::SingleInstance instance(vt::GetUserRootFolder());
    // `vellumtone FILE` opens FILE as a drop would, in whichever editor owns the folder.
    const QStringList arguments = QApplication::arguments();
    const QString file = arguments.size() > 1 ? QFileInfo(arguments.at(1)).absoluteFilePath() : QString();
    switch (instance.Acquire()) {
        case vt::SingleInstance::Role::First:
            break;
        case vt::SingleInstance::Role::Second:
            // Another editor owns the temp folder: show it, leave its files alone.
            if (!instance.HandToFirst(file)) std::cerr << "vellumtone: the running editor did not answer\n";
            return 0;
        case vt::SingleInstance::Role::Failed: {
            const std::string caption = vt::ui::text::T(vt::ui::text::kTitleTip).toStdString();
            const std::string reason = (vt::ui::text::T(vt::ui::text::kStartFailed) + instance.failure()).toStdString();
            vt::StderrMessageSink().ShowMessage(caption, reason);
            if (vt::MessageBoxSink::CanShowWindows()) messages.ShowMessage(caption, reason);
            return 1;
        }
    }
    vt::ui::ApplySkin(app);
    // Only this instance, which owns the temp folder, keeps a journal there and reads it.
    // Through the held folder: a folder renamed above it cannot turn its housekeeping elsewhere.
    vt::AudioManage session(vt::AnchoredTempFolder());
    session.KeepJournal();
    // Made before the window and gone after it: an update check still running at the end is
    // stopped there (see CurlTextFetch).
    vt::CurlTextFetch updateFetch;
    vt::ui::DesktopDialogs dialogs(updateFetch);
    vt::ui::CMainDlg window(session, dialogs);
    if (const auto userFolder = vt::AnchoredUserRootFolder(); !userFolder.empty()) {
        window.KeepRecentFilesIn(userFolder / "recent-files");
    }
    vt::ui::PlaceOnScreen(window);
    window.show();
    // What a run that ended without closing its window left is offered back before anything
    // is removed (declined, the folder is emptied); only then do handed files open.
    window.OfferRestore();
    // A logout or a kill from here on ends the editor as a close would, without the question.
    // (During the restore question above it still ends the process where it stands: the
    // session to restore stays as it was.)
    vt::EndSignals endSignals([&window](int) {
        window.EndBySignal();
        QCoreApplication::exit(0);  // also leaves a modal question that is open
    });

    instance.OnLaterStart([&window](const QString& handed) {
        window.showNormal();
        window.raise();
        window.activateWindow();
        // Not inside the socket's signal: opening may ask a modal question.
        if (!handed.isEmpty()) QTimer::singleShot(0, &window, [&window, handed] { window.OpenHandedFile(handed); });
    });
    if (!file.isEmpty()) QTimer::singleShot(0, &window, [&window, file] { window.OpenHandedFile(file); });
    return QApplication::exec();
}
