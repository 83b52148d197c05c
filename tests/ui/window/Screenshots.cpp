// Saves a picture of each page and dialog of the editor into the folder given as argument;
// tools/ui-screenshots.sh runs it under Xvfb at 100 % and 200 % scale, in Chinese and English.
#include <QApplication>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QThread>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ScopedTempFolder.h"
#include "engine/AudioManage.h"
#include "tests/ui/ScriptedDialogs.h"
#include "ui/look/Language.h"
#include "ui/window/JobProgress.h"
#include "ui/window/MainDlg.h"
#include "ui/dialogs/InsertAudioDlg.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/look/Skin.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/TipDlg.h"
#include "ui/track/TrackView.h"
#include "ui/dialogs/WechatDlg.h"

namespace {

// A short stereo 16-bit WAV tone.
bool WriteTone(const QString& path, int seconds) {
    // Builds the whole tone in memory, then writes the 44-byte PCM header and the samples. False
    // means only that the file could not be opened; the writes themselves are not checked.
    const int rate = 44100;
    const int channels = 2;
    // Samples are interleaved, left then right: 12 s needs 44,100 * 12 * 2 = 1,058,400 of them.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate * seconds * channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The integer division gives both samples of a frame the same time: i = 2 and i = 3 both
        // yield frame 1, so the two channels are identical.
        const double t = static_cast<double>(i / channels) / rate;
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * t));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    auto u32 = [&](std::uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF");
    // The RIFF size leaves out its own 8-byte opening, hence 36 header bytes plus the data:
    // 2,116,836 for 12 s.
    u32(36 + dataBytes);
    file.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    // Bytes per second, 176,400 here; the next field is the bytes in one frame, 4. Both must
    // follow the rate, channels and sample width if those change.
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    file.write("data");
    u32(dataBytes);
    file.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return true;
}

// Runs the event loop for the full time, even when nothing is pending, so that layouts, repaints
// and short timers finish. The sleep keeps the wait from spinning.
void Settle(int ms = 200) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Renders the widget itself, not the screen, so windows lying over it do not appear. The widget
// must not be null.
void Save(QWidget* widget, const QDir& out, const char* name) {
    Settle();
    widget->grab().save(out.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

}  // namespace

// The pictures build on one another: the file opened and the selection made early on stay for the
// later ones. Returns 2 without a folder argument, 1 if the translations or the tone fail.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has already removed the options Qt itself understands, so what is left to count
    // is the folder.
    if (argc < 2) return 2;
    // The language the locale picks (LANGUAGE=en or zh_CN), as in the editor.
    if (!vt::ui::InstallTranslations(app, vt::ui::SystemLanguage())) return 1;
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));
    vt::ui::ApplySkin(app);

    vt::ScopedTempFolder work("vt-shots");
    vt::ScopedTempFolder media("vt-shots-media");
    vt::AudioManage session(work.path());
    vt::ui::test::ScriptedDialogs dialogs;
    // Declared after the session and dialogs it refers to, so it is destroyed before them and
    // before the folders.
    vt::ui::CMainDlg window(session, dialogs);
    vt::ui::TrackView& panel = window.panel();
    window.show();
    Save(&window, out, "main-drop-page");

    const QString tone = QString::fromStdString((media.path() / "My.Song.wav").string());
    if (!WriteTone(tone, 12)) return 1;
    window.OnFilesDropped({tone});
    // Without this wait the picture could be taken before the dropped file is open.
    window.WaitForJobs();
    Save(&window, out, "main-editor-page");
    panel.model().ShowSelection({2.0, 6.5});
    Save(&window, out, "main-selection");
    // A selection time being typed, in the field over its text.
    panel.timeEdits()->Open(vt::ui::TimeField::End);
    if (QLineEdit* field = panel.timeEdits()->openField()) field->setText(QStringLiteral("0:06.500"));
    Save(&window, out, "main-typing-time");
    panel.timeEdits()->Open(vt::ui::TimeField::Start);  // closes the other one unchanged
    // Leaving the field closes it, so the later pictures of the window show no open field.
    if (QLineEdit* field = panel.timeEdits()->openField()) field->clearFocus();
    {
        // Shown without exec(), which would block here; the scope destroys the dialog before the
        // next picture.
        vt::ui::InsertAudio insert(&window);
        insert.show();
        Save(&insert, out, "insert-audio");
    }

    // The progress dialog as a decode at 40 % shows it; 100 % hides it again.
    window.jobProgress().Show(40);
    Save(window.findChild<vt::ui::SProgressDlg*>(), out, "progress-40");
    window.jobProgress().Show(100);

    {
        vt::ui::TipDlg tip(vt::ui::Notice(vt::ui::text::kUnsupportedFile), &window);
        tip.show();
        Save(&tip, out, "tip-notice");
    }
    {
        using namespace vt::ui::text;
        vt::ui::TipDlg tip({T(kNewVersion), T(kNewVersionLine1), T(kNewVersionLine2), T(kNewVersionLine3),
                            T(kDownloadUpdate), T(kCancel), T(kTitleUpdate)},
                           &window);
        tip.show();
        Save(&tip, out, "tip-update");
    }

    {
        // The caption's menu, below its button, with two recent files, the second one gone.
        const std::unique_ptr<QMenu> menu = vt::ui::MakeCaptionMenu(
            &window, {{QStringLiteral("/home/someone/Music/Evening take.flac"), true},
                      {QStringLiteral("/home/someone/Music/Old interview.mp3"), false}});
        QWidget* button = window.commandButton("menu");
        // popup() returns at once, unlike exec(), so the menu is still open when it is saved.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        Save(menu.get(), out, "menu");
    }

    window.OnCommand("wechat");
    Settle();
    Save(&window, out, "main-dimmed");
    // The command hands back no pointer to its dialog, so it is looked up among the open top-level
    // widgets.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* wechat = qobject_cast<vt::ui::WechatDlg*>(top)) Save(wechat, out, "wechat");
    }
    // Unlike the other pictures, this one takes the whole screen, with the windows as they lie
    // over each other.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        screen->grabWindow(0).save(out.filePath(QStringLiteral("screen.png")));
    }
    window.OnClose();
    return 0;
}
