/*
 * Holds the tables that match object names to texts and tips, and puts them on the controls of a
 * window or dialog. The tables keep the Chinese source texts and T() translates them when they are
 * applied, so the translators must be installed before these functions run. Controls are looked up
 * by name and missing ones are skipped, which lets one table serve several windows. Later language
 * changes do not reach controls already filled.
 */
#include "ui/look/Texts.h"
#include "base/BuildConfig.h"
#include "codec/FileTypes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QWidget>

namespace vt::ui::text {

namespace {

struct ControlText {
    const char* name;
    const char* text;
};

// Labels of the main window (its command buttons aside), the progress dialog and the message
// dialog.
const ControlText kControlTexts[] = {
    {"lbl_outdir", "输出目录："},
    {"radio_dir", "原文件夹"},
    {"radio_custom", "自定义"},
    {"lbl_drop_prompt", "点击添加文件或拖拽文件到此处"},
    {"file_name", kFileNameDefault},
    {"play_time", kTimeZero},
    {"lbl_selected", "选中"},
    {"lbl_position", "播放位置"},
    {"lbl_start", kLabelStartTime},
    {"lbl_end", kLabelEndTime},
    {"lbl_length", kLabelLengthTime},
    {"position", kTimeZero},
    {"start_time", kTimeZero},
    {"end_time", kTimeZero},
    {"sele_time", kTimeZero},
    {"lbl_edit", "剪辑:"},
    {"lbl_effect", "效果:"},
    {"ui_txt_title", kProgressTitle},
    {"lbl_format", "输出格式："},
};

struct ControlTip {
    const char* name;
    const char* tip;
};

const ControlTip kControlTips[] = {
    // The dialogs' close buttons.
    {"btn_close", kTipClose},
    // Tips that also describe the control to assistive technology (Accessibility.h).
    {"radio_dir", "导出到源文件所在的文件夹"},
    {"radio_custom", "导出到自选的文件夹"},
    {"txt_outpath", "自选的输出文件夹"},
    {"play_slider", "播放进度"},
    {"start_time", "开始时间：单击输入（分:秒.毫秒），回车确认，Esc取消"},
    {"end_time", "结束时间：单击输入（分:秒.毫秒），回车确认，Esc取消"},
    {"sele_time", "选中长度：单击输入（分:秒.毫秒），回车确认，Esc取消"},
    // The insert-audio dialog.
    {"edit_spin", "静音长度（分:秒.百分秒）"},
    {"btn_up", "加长0.01秒"},
    {"btn_down", "缩短0.01秒"},
    {"edit_select", "要插入的文件"},
    {"btn_select", "选择要插入的文件"},
    {"combo_format", "导出格式"},
    {"combo_quality", "音质"},
};

// Tries label, button and line edit in turn; a widget of another kind is left as it is. Only
// buttons are widened to fit, so labels and edits keep the width of their layout.
void SetText(QWidget* w, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
        FitToText(button);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
    }
}

}  // namespace

// Gives a string of the form "name (*.a *.b);;name (*)": Qt separates filters at ";;" and patterns
// at the blanks inside the brackets. The pattern list follows the accepted-types table, so a new
// type there shows up here by itself.
QString OpenFileFilters() {
    QStringList patterns;
    for (const AcceptedFileType& type : AcceptedFileTypes()) {
        // The length is passed along, so the extension's characters need no terminating zero.
        patterns << QStringLiteral("*.") + QString::fromLatin1(type.extension.data(), static_cast<qsizetype>(type.extension.size()));
    }
    return T(kAcceptedFilesFilter) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;") +
           T(kAllFilesFilter);
}

void FitToText(QAbstractButton* button) {
    // Applies the style sheet first; otherwise the size hint could be measured with the wrong font
    // and padding.
    button->ensurePolished();
    const int wanted = button->sizeHint().width();
    // Some room either side, as the Chinese texts have.
    if (wanted > button->maximumWidth()) button->setFixedWidth(wanted + 2 * button->fontMetrics().averageCharWidth());
}

void ApplyControlTexts(QWidget* root) {
    for (const auto& entry : kControlTexts) {
        // A text without a translation, such as "00:00.00", comes back from T() unchanged, so
        // times can share the table with words.
        if (auto* w = root->findChild<QWidget*>(QString::fromLatin1(entry.name))) SetText(w, T(entry.text));
    }
    ApplyControlTips(root);
    if (auto* tabs = root->findChild<QStackedWidget*>(QStringLiteral("tab_main"))) {
        // Both pages have to exist, as widget() returns null for an index past the end.
        if (tabs->count() > 1) {
            tabs->widget(0)->setAccessibleName(T(kPageDrop));
            tabs->widget(1)->setAccessibleName(T(kPageEditor));
        }
    }
    if (auto* version = root->findChild<QLabel*>(QStringLiteral("lbl_version")))
        version->setText(T(kVersionPrefix) + QString::fromUtf8(build_config::kVersion));
    // The title comes from the build configuration and is shown as it stands, without passing
    // through T().
    if (auto* title = root->findChild<QLabel*>(QStringLiteral("lbl_title"))) title->setText(QString::fromUtf8(build_config::kTitle));
    root->setWindowTitle(QString::fromUtf8(build_config::kTitle));
}

// Replaces whatever tip a listed control already has, so a tip that differs from the table must be
// set after this call.
void ApplyControlTips(QWidget* root) {
    for (const auto& entry : kControlTips) {
        if (auto* w = root->findChild<QWidget*>(QString::fromLatin1(entry.name))) w->setToolTip(T(entry.tip));
    }
}

}  // namespace vt::ui::text
