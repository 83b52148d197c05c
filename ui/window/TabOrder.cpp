#include "ui/window/TabOrder.h"

#include <QAbstractButton>
#include <QWidget>

#include <algorithm>

#include "ui/controls/ButtonFocus.h"

namespace vt::ui {

std::span<const char* const> TabOrder() {
    static constexpr const char* kStops[] = {
        // The caption.
        "btn_menu", "btn_min", "btn_max", "btn_restore", "btn_close",
        // The toolbar: open and clear, where the export goes, its format, export.
        "btn_addFile", "btn_clear", "radio_dir", "radio_custom", "txt_outpath", "btn_addmulu", "combo_format",
        "combo_quality", "btn_save",
        // The drop page.
        "btn_addFile1",
        // The editor page: history and view, the waveform and playback, the selection's times,
        // the edits. ("all_select" is a button of no size: Ctrl+A is its way in.)
        "btn_init", "btn_undo", "btn_redo", "btn_track_big", "btn_track_small", "audiotrack", "btn_play", "btn_loop",
        "start_time", "end_time", "sele_time", "btn_cut", "btn_copy", "btn_paste", "btn_insert_audio", "btn_fadein",
        "btn_fadeout", "btn_truncsilent",
        // The bottom bar.
        "btn_web", "btn_qq", "btn_wechat",
    };
    return kStops;
}

void ApplyTabOrder(QWidget* window) {
    const std::span<const char* const> order = TabOrder();
    const auto isStop = [&order](const QWidget* widget) {
        const QByteArray name = widget->objectName().toLatin1();
        return std::any_of(order.begin(), order.end(), [&name](const char* stop) { return name == stop; });
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (isStop(widget) || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        // A click may still focus what takes clicks (the scroll area), never a button.
        const bool clicks = widget->focusPolicy() == Qt::StrongFocus && !qobject_cast<QAbstractButton*>(widget);
        widget->setFocusPolicy(clicks ? Qt::ClickFocus : Qt::NoFocus);
    }
    QWidget* previous = nullptr;
    for (const char* name : order) {
        auto* stop = window->findChild<QWidget*>(QString::fromLatin1(name));
        if (!stop) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(stop)) {
            ReachByTab(button);
        } else if (!(stop->focusPolicy() & Qt::TabFocus)) {
            stop->setFocusPolicy(Qt::TabFocus);
        }
        if (previous) QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

}  // namespace vt::ui
