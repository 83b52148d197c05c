#pragma once
// The editor's real main window with its waveform panel, shown (offscreen) at the editor's
// size, its dialogs answered by script.

#include <QApplication>

#include <memory>

#include "engine/AudioManage.h"
#include "tests/ui/ScriptedDialogs.h"
#include "ui/window/MainDlg.h"
#include "ui/track/AudioTrack.h"
#include "ui/track/TrackView.h"

namespace vt::bench {

struct ShownWindow {
    explicit ShownWindow(AudioManage& session)
        : window(session, dialogs), panel(&window.panel()) {
        window.resize(1000, 650);
        window.show();
        QApplication::processEvents();
    }

    ui::test::ScriptedDialogs dialogs;
    ui::CMainDlg window;
    ui::TrackView* panel;  // the window's
};

}  // namespace vt::bench
