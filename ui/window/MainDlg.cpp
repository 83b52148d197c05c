#include "ui/window/MainDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>

#include "ui/controls/Accessibility.h"
#include "ui/window/ExportChoice.h"
#include "ui/window/WindowStateRecorder.h"
#include "ui/window/JobProgress.h"
#include "ui/look/Texts.h"
#include "ui/window/PlayControls.h"
#include "ui/window/TabOrder.h"
#include "ui/look/Skin.h"
#include "ui/look/SvgImages.h"
#include "ui/controls/WindowMover.h"
#include "ui_MainDlg.h"

namespace vt::ui {

CMainDlg::CMainDlg(AudioManage& session, IUserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::MainDlg>()),
      session_(session),
      dialogs_(dialogs),
      controller_(session) {
    session_.SetJournalListener(this);
    InitResources();
    ui_->setupUi(this);
    exportChoice_ = std::make_unique<ExportChoice>(ui_->combo_format, ui_->combo_quality);
    DrawSvgImages(this);
    text::ApplyControlTexts(this);
    // A double click on the caption maximises or restores, as its buttons do.
    WindowMover::Install(ui_->caption, [this] { OnCommand(isMaximized() ? "restore" : "maximize"); });
    ResizeBorders::Install(this);
    InstallCommandButtons();
    InitDialog();
}

CMainDlg::~CMainDlg() {
    // Closing: a read error that cut the playback short no longer matters, and the outcome
    // of a stopped job is dropped.
    closing_ = true;
    if (stateRecorder_) stateRecorder_->Stop();
    if (playing()) (void)session_.StopPlayback();
    controller_.Cancel();
    WaitForJobs();
    session_.SetJournalListener(nullptr);
}

void CMainDlg::InitDialog() {
    panel_.Attach(ui_->audiotrack, ui_->timeruler, ui_->scroll, ui_->start_time, ui_->end_time, ui_->sele_time);
    panel_.SetSession(&session_);
    playControls_ = std::make_unique<PlayControls>(
        session_, panel_, PlayControls::Parts{ui_->play_slider, ui_->play_time, ui_->position, ui_->btn_loop, ui_->timeruler},
        [this] { StopPlaying(); });
    CDropTarget::RegisterOn(this, this);
    m_bLayoutReady = true;

    jobProgress_ = new JobProgress(this, controller_);
    // The first picture of an import ends with 100, which closes the progress window.
    panel_.SetProgressSink([this](int percent) { jobProgress_->Show(percent); });
    // What changed while the job's thread held the journal (a selection made meanwhile).
    connect(&controller_, &SessionController::JobEnded, this, [this] { RecordWindowState(); });
    stateRecorder_ = std::make_unique<WindowStateRecorder>(
        session_, controller_,
        WindowStateRecorder::Controls{ui_->file_name, ui_->radio_dir, ui_->radio_custom, ui_->txt_outpath,
                                      ui_->combo_format, ui_->combo_quality, exportChoice_.get()},
        WindowStateRecorder::SelectionAccess{[this] { return panel_.model().selection(); },
                                             [this](Selection selection) { panel_.model().ShowSelection(selection); }});
    stateRecorder_->RecordOnChanges(this);
    // A selection made with the mouse, once the track has taken it.
    connect(&panel_.model(), &TrackViewModel::selectionChosen, this, [this] { RecordWindowState(); });

    overlay_ = ui_->bkgnd_hm;
    overlay_->raise();

    InstallKeys();
    ApplyTabOrder(this);
    // On Linux a list is named by its label, its own name being its value ("MP3").
    ui_->lbl_format->setBuddy(ui_->combo_format);
    // After the commands' tips, which name their keys.
    MakeControlsAccessible(this);

    // The wheel is this window's business wherever it turns in it (see TrackView::OnWheel).
    installEventFilter(this);
    for (QWidget* part : findChildren<QWidget*>()) part->installEventFilter(this);
}

void CMainDlg::InstallCommandButtons() {
    for (const Command& command : Commands()) {
        auto* button = qobject_cast<QAbstractButton*>(commandButton(command.id));
        if (!button) continue;
        if (command.label) {
            button->setText(text::T(command.label));
            text::FitToText(button);
        }
        button->setToolTip(TipOf(command));
        // Assistive technology names the button without its key.
        button->setProperty(kKeyProperty, KeyText(command));
        connect(button, &QAbstractButton::clicked, this, [this, id = command.id] { OnCommand(id); });
    }
}

QWidget* CMainDlg::control(const char* name) const { return findChild<QWidget*>(QString::fromLatin1(name)); }

QWidget* CMainDlg::commandButton(std::string_view id) const {
    const Command* command = FindCommand(id);
    return command && command->widget ? control(command->widget) : nullptr;
}

void CMainDlg::HoldCommands(unsigned holds, bool on) {
    commandHolds_ = on ? (commandHolds_ | holds) : (commandHolds_ & ~holds);
    for (const Command& command : Commands()) {
        if (command.heldBy == 0) continue;
        if (QWidget* button = commandButton(command.id)) button->setEnabled((command.heldBy & commandHolds_) == 0);
    }
    // The history, view and edit buttons, and the keys that follow them.
    const bool groupsOn = (commandHolds_ & (kHeldByInsertion | kHeldByPlayback)) == 0;
    ui_->btn_view->setEnabled(groupsOn);
    ui_->btn_effect->setEnabled(groupsOn);
}

const SProgressDlg* CMainDlg::progressDialog() const { return jobProgress_->dialog(); }

const QString& CMainDlg::sourceFolder() const { return stateRecorder_->sourceFolder(); }

void CMainDlg::RecordWindowState() { stateRecorder_->Record(); }

bool CMainDlg::IsPlaybackActive() const { return session_.IsPlaybackActive(); }

// --- window state, wheel and close ---------------------------------------------------------

void CMainDlg::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && m_bLayoutReady) {
        if (isMaximized()) {
            ui_->btn_restore->show();
            ui_->btn_max->hide();
        } else if (!isMinimized()) {
            ui_->btn_restore->hide();
            ui_->btn_max->show();
        }
    }
    QWidget::changeEvent(event);
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay fills the window while the customer-service picture is open.
    if (overlay_ && overlay_->width() > 0) overlay_->setGeometry(rect());
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Zoom is the view's business: it goes on during playback, as the buttons do, but not
        // while exporting.
        panel_.OnWheel(*static_cast<QWheelEvent*>(event), session_.activity() != Activity::Exporting);
        return true;  // the wheel scrolls nothing else in this window
    }
    return QWidget::eventFilter(watched, event);
}

void CMainDlg::WaitForJobs() {
    controller_.WaitForIdle();
    // What was posted meanwhile is handled now, while the window still exists.
    QCoreApplication::sendPostedEvents(this);
}

void CMainDlg::StopForClosing() {
    if (playing()) StopPlaying();
    // The running job stops at its next block; its thread ends before the files go.
    controller_.Cancel();
    closing_ = true;
    stateRecorder_->Stop();
    WaitForJobs();
}

void CMainDlg::OnClose() {
    if (closing_) return;
    StopForClosing();
    session_.DeleteWorkingFiles();
    jobProgress_->Hide();
    close();
}

void CMainDlg::EndBySignal() {
    if (closing_) return;
    StopForClosing();
    // Nobody is there to answer a question (a logout, a kill): unexported edits stay in the
    // working folder with their journal, to be offered at the next start; anything else goes
    // as on a close.
    if (HasUnexportedEdits()) {
        session_.WaitForDurability();
    } else {
        session_.DeleteWorkingFiles();
    }
    jobProgress_->Hide();
    close();
}

}  // namespace vt::ui
