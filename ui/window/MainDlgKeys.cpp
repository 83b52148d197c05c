// The keys of the main window: each goes through the routing table like a press of its
// button, and none acts while a text field has the keyboard.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>

#include "engine/ClipboardEdits.h"
#include "ui/controls/Accessibility.h"
#include "ui/window/KeyBindings.h"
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
    for (const KeyBinding& binding : KeyBindings()) {
        auto* shortcut = new QShortcut(QKeySequence(binding.key), this);
        shortcut->setAutoRepeat(binding.autoRepeat);
        connect(shortcut, &QShortcut::activated, this, [this, &binding] { OnKey(binding); });
    }
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        const QString tip = button->toolTip().isEmpty() ? button->text() : button->toolTip();
        const QByteArray command = button->objectName().toLatin1();
        const QString withKey = WithKey(tip, command.constData());
        button->setProperty(kKeyProperty, KeyTextOf(command.constData()));
        if (withKey != tip) button->setToolTip(withKey);
    }
    // The zooms without a button of their own are named beside the zoom buttons.
    const std::pair<QAbstractButton*, std::pair<const char*, const char*>> alsoNamed[] = {
        {ui_->btn_track_big, {text::kTipZoomToSelection, "zoom_selection"}},
        {ui_->btn_track_small, {text::kTipZoomToFit, "zoom_fit"}},
    };
    for (const auto& [button, also] : alsoNamed) {
        button->setToolTip(button->toolTip() + QLatin1Char('\n') + WithKey(text::T(also.first), also.second));
    }
    // The window itself holds the keyboard at the start, not its first text field; a click on
    // the waveform takes the keyboard back from the text fields.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    // The track also takes it by Tab, so that assistive technology can read the selection there.
    if (QWidget* track = control("audiotrack")) track->setFocusPolicy(Qt::StrongFocus);
}

CMainDlg::Route CMainDlg::OnKey(const KeyBinding& binding) {
    if (TextFieldHasFocus()) return Route::Refused;
    if (binding.editorPageOnly && ui_->tab_main->currentIndex() != 1) return Route::Refused;
    const QWidget* follows = control(binding.followsControl);
    if (!follows || !follows->isEnabled()) return Route::Refused;
    return OnCommand(QString::fromLatin1(binding.command));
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
