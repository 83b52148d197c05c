#pragma once
// The editor's real main window with its waveform panel, shown (offscreen) at the editor's
// size, its dialogs answered by script.

#include <QApplication>

#include <memory>

#include "engine/AudioManage.h"
#include "tests/ui/ScriptedDialogs.h"
#include "ui/window/MainDlg.h"
#include "ui/window/WaveformPanel.h"

namespace vt::bench {

struct ShownWindow {
    explicit ShownWindow(AudioManage& session)
        : panel(new ui::WaveformPanel), window(session, dialogs, std::unique_ptr<ui::WaveformPanel>(panel)) {
        window.resize(1000, 650);
        window.show();
        QApplication::processEvents();
    }

    ui::test::ScriptedDialogs dialogs;
    ui::WaveformPanel* panel;  // the window's
    ui::CMainDlg window;
};

}  // namespace vt::bench
