// The editor's process: user folders, one instance per user, the main window, the loop.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "app/MessageBoxSink.h"
#include "app/SingleInstance.h"
#include "app/WorkFolders.h"
#include "engine/AudioManage.h"
#include "engine/PlaybackDeviceLog.h"
#include "net/CrashCatchStartup.h"
#include "net/DumpCatchUpload.h"
#include "ui/MainDlg.h"
#include "ui/Skin.h"
#include "ui/UserDialogs.h"

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
    // Crash reports first, before any window or thread exists; the editor starts either way.
    vt::MessageBoxSink messages;
    vt::CCatchHelperDll crashHelper(messages);
    vt::CBLLDumpCatchUpload crashUpload(messages);
    vt::StartCrashCatching(crashHelper, crashUpload);

    // Damaged input is reported in the window; FFmpeg's own notes about it are not for users.
    av_log_set_level(AV_LOG_FATAL);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumtone"));
    QApplication::setApplicationDisplayName(QStringLiteral(VT_TITLE));

    vt::InitUserFolders();
    vt::SetPlaybackDeviceLogFile(vt::GetLogFolder() / "audio-devices.log");  // ALSA's and JACK's chatter
    vt::SingleInstance instance(vt::GetUserRootFolder());
    if (!instance.Acquire()) {
        // Another editor owns the temp folder: show it, leave its files alone.
        instance.AskFirstToRaise();
        return 0;
    }
    // Left over from a run that ended without closing its window.
    vt::DeleteFilesInFolder(vt::GetTempFolder());

    vt::ui::ApplySkin(app);
    vt::AudioManage session(vt::GetTempFolder());
    vt::ui::DesktopDialogs dialogs;
    vt::ui::CMainDlg window(session, dialogs);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
    window.show();

    instance.OnRaiseRequest([&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });

    // `vellumtone FILE` opens FILE as a drop would.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QString file = arguments.at(1);
        QTimer::singleShot(0, &window, [&window, file] { window.OnFilesDropped({file}); });
    }
    return QApplication::exec();
}
