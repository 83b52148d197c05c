// The keys of the main window: each runs its command of the table like a press of its button,
// and none acts while a text field has the keyboard.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>

#include "engine/ClipboardEdits.h"
#include "ui/window/MainDlg.h"
#include "ui/look/Texts.h"
#include "ui_MainDlg.h"

namespace vt::ui {

namespace {
bool TextFieldHasFocus() {
    const QWidget* focus = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
           qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus);
}
}  // namespace

void CMainDlg::InstallKeys() {
    for (const Command& command : Commands()) {
        for (const QKeyCombination key : command.keys) {
            if (key.key() == Qt::Key_unknown) continue;
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setAutoRepeat(command.autoRepeat);
            connect(shortcut, &QShortcut::activated, this, [this, &command] { OnKey(command); });
        }
    }
    // The window itself holds the keyboard at the start, not its first text field; a click on
    // the waveform takes the keyboard back from the text fields.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    // The track also takes it by Tab, so that assistive technology can read the selection there.
    ui_->audiotrack->setFocusPolicy(Qt::StrongFocus);
}

CMainDlg::Route CMainDlg::OnKey(const Command& command) {
    if (TextFieldHasFocus()) return Route::Refused;
    if (command.editorPageOnly && ui_->tab_main->currentIndex() != 1) return Route::Refused;
    const QWidget* follows = commandButton(EnabledWith(command).id);
    if (!follows || !follows->isEnabled()) return Route::Refused;
    return OnCommand(command.id);
}

void CMainDlg::OnCursorToStart() {
    panel_.model().ShowSelection({0.0, 0.0});
    panel_.RevealTime(0.0);
}

void CMainDlg::OnCursorToEnd() {
    const double end = session_.GetCurrentDuration();
    panel_.model().ShowSelection({end, end});
    panel_.RevealTime(end);
}

void CMainDlg::OnStopKey() {
    if (playing()) StopPlaying();
}

}  // namespace vt::ui
