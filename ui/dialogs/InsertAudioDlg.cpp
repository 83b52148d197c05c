/*
 * Lets the user pick silence or a file and carries the choice out when OK is pressed. OnOk checks
 * the chosen source, records the result in choice_ and its companion field, calls the matching
 * action and closes; input it turns down leaves the dialog open. The exit code is the same for OK
 * and Cancel, so a caller tells them apart by choice(). The actions can also replace the file
 * dialog and the message box.
 */
#include "ui/dialogs/InsertAudioDlg.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <system_error>

#include "base/RegularFile.h"
#include "codec/FileTypes.h"
#include "ui/controls/Accessibility.h"
#include "ui/controls/ButtonFocus.h"
#include "ui/look/Texts.h"
#include "ui/track/TrackTime.h"
#include "ui_insertaudio.h"

namespace vt::ui {

InsertAudio::InsertAudio(QWidget* parent, InsertAudioActions actions)
    : QDialog(parent), ui_(std::make_unique<Ui::InsertAudioLayout>()), actions_(std::move(actions)) {
    ui_->setupUi(this);
    setWindowTitle(text::T(text::kInsertAudioTitle));
    ui_->radio_1->setText(text::T(text::kInsertSilence));
    ui_->label_unit->setText(text::T(text::kMinutesSeconds));
    ui_->radio_2->setText(text::T(text::kInsertFile));
    ui_->btn_ok->setText(text::T(text::kOk));
    ui_->btn_cancel->setText(text::T(text::kCancel));
    ui_->btn_select->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ui_->edit_spin->setText(text::T(text::kTimeZero));
    connect(ui_->btn_cancel, &QAbstractButton::clicked, this, [this] { done(kClosed); });
    // The spin button's arrows step the typed length by a hundredth of a second.
    connect(ui_->spinButton1->upButton(), &QAbstractButton::clicked, this,
            [this] { ui_->edit_spin->setText(IncrementLengthText(ui_->edit_spin->text())); });
    // Both arrows work on the text in the field, so a typed length is stepped from what is shown;
    // the spin button's own value is not read here.
    connect(ui_->spinButton1->downButton(), &QAbstractButton::clicked, this,
            [this] { ui_->edit_spin->setText(DecrementLengthText(ui_->edit_spin->text())); });
    connect(ui_->btn_select, &QAbstractButton::clicked, this, [this] { ChooseFile(); });
    connect(ui_->btn_ok, &QAbstractButton::clicked, this, [this] { OnOk(); });
    // The length field keeps the keyboard; Enter there presses OK, the default button.
    KeepButtonsOutOfFocus(this);
    // Comes before MakeControlsAccessible, which builds names and descriptions from the tooltips
    // it finds.
    text::ApplyControlTips(this);
    MakeControlsAccessible(this);
}

// Defined here because unique_ptr can delete the layout only where its full type is known.
InsertAudio::~InsertAudio() = default;

// QDialog's own reject() would end with Rejected (0) instead of kClosed.
void InsertAudio::reject() { done(kClosed); }

void InsertAudio::ChooseFile() {
    const QString path = actions_.chooseFile
                             ? actions_.chooseFile(this)
                             : QFileDialog::getOpenFileName(this, text::T(text::kChooseInsertFileTitle), QString(),
                                                            text::OpenFileFilters());
    // Cancelling yields an empty text and keeps the path chosen before.
    if (!path.isEmpty()) ui_->edit_select->setText(path);
}

int InsertAudio::ShowTip(const QString& text, const QString& title) {
    if (actions_.showTip) return actions_.showTip(text, title);
    // The dialog's tips only inform: OK alone.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(text::T(text::kOk));
    const int answer = box.exec();
    return answer == QMessageBox::Ok ? 1 : kClosed;
}

void InsertAudio::OnOk() {
    if (ui_->radio_1->isChecked()) {
        const double seconds = ParseLengthText(ui_->edit_spin->text()).Seconds();
        // Zero seconds would insert nothing, so OK has no effect and the length can be corrected.
        if (seconds <= 0) return;
        // Recorded before the action runs, so the getters already hold the result while it does.
        choice_ = Choice::Silence;
        silenceSeconds_ = seconds;
        if (actions_.insertSilence) actions_.insertSilence(seconds);
        done(kClosed);
        return;
    }
    const QString text = ui_->edit_select->text();
    // encodeName gives the 8-bit form Qt uses for file names, which keeps names outside ASCII in
    // the encoding Qt expects.
    const std::filesystem::path path(QFile::encodeName(text).toStdString());
    if (text.isEmpty()) {
        ShowTip(text::T(text::kNoFileChosen), text::T(text::kTitleTip));
        return;
    }
    if (GetFileTypeCode(path.string()) == kUnsupportedFileType) {
        ShowTip(text::T(text::kUnsupportedFile), text::T(text::kTitleTip));
        return;
    }
    if (IsThereButNotRegular(path)) {
        ShowTip(text::T(text::kNotRegularFile), text::T(text::kTitleTip));
        return;
    }
    std::error_code error;
    // This overload returns false when the lookup fails instead of throwing; choice_ then stays as
    // it was and no action runs.
    if (std::filesystem::exists(path, error)) {
        choice_ = Choice::File;
        insertFile_ = path;
        if (actions_.startInsertFile) actions_.startInsertFile(path);
    }
    done(kClosed);
}

}  // namespace vt::ui
