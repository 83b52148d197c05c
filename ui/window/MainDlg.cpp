#include "ui/window/MainDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>

#include "ui/controls/Accessibility.h"
#include "ui/controls/ButtonFocus.h"
#include "ui/window/ExportChoice.h"
#include "ui/dialogs/ProgressDlg.h"
#include "ui/look/Texts.h"
#include "ui/window/WaveformPanel.h"
#include "ui/window/WindowEvents.h"
#include "ui/look/Skin.h"
#include "ui/look/SvgImages.h"
#include "ui/controls/WindowMover.h"
#include "ui_MainDlg.h"

namespace vt::ui {

CMainDlg::CMainDlg(AudioManage& session, IUserDialogs& dialogs, std::unique_ptr<ITrackPanel> panel, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::MainDlg>()),
      session_(session),
      dialogs_(dialogs),
      panel_(panel ? std::move(panel) : std::make_unique<WaveformPanel>()),
      controller_(session) {
    session_.SetJournalListener(this);
    InitResources();
    ui_->setupUi(this);
    exportChoice_ = std::make_unique<ExportChoice>(ui_->combo_format, ui_->combo_quality);
    DrawSvgImages(this);
    text::ApplyControlTexts(this);
    // A double click on the caption maximises or restores, as its buttons do.
    WindowMover::Install(ui_->caption, [this] { OnCommand(QLatin1String(isMaximized() ? "btn_restore" : "btn_max")); });
    setMouseTracking(true);
    ConnectButtons();
    KeepButtonsOutOfFocus(this);
    InitDialog();
}

CMainDlg::~CMainDlg() {
    // Closing: a read error that cut the playback short no longer matters, and the outcome
    // of a stopped job is dropped.
    closing_ = true;
    if (playing()) (void)session_.StopPlayback();
    controller_.Cancel();
    WaitForJobs();
    session_.SetJournalListener(nullptr);
}

void CMainDlg::InitDialog() {
    panel_->Bind(this, session_);
    CDropTarget::RegisterOn(this, this);
    m_bLayoutReady = true;

    m_pProgressDlg = new SProgressDlg(this);
    m_pProgressDlg->hide();
    connect(m_pProgressDlg, &SProgressDlg::CancelRequested, &controller_, &SessionController::Cancel);
    connect(&controller_, &SessionController::Progress, this, &CMainDlg::OnProgressMessage);
    connect(&controller_, &SessionController::JobEnded, this, &CMainDlg::OnJobEnded);
    RecordStateOnChanges();

    overlay_ = ui_->bkgnd_hm;
    overlay_->raise();

    InstallKeys();
    InstallSeekClicks();
    // After the keys: the tooltips carry them.
    MakeControlsAccessible(this);

    // The wheel is this window's business wherever it turns in it (see OnWheel).
    installEventFilter(this);
    for (QWidget* part : findChildren<QWidget*>()) part->installEventFilter(this);
}

void CMainDlg::ConnectButtons() {
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(QLatin1String("radio_"))) continue;
        connect(button, &QAbstractButton::clicked, this, [this, button] { OnCommand(button->objectName()); });
    }
}

QWidget* CMainDlg::control(const char* name) const { return findChild<QWidget*>(QString::fromLatin1(name)); }

void CMainDlg::SetEnabled(const char* name, bool on) {
    if (QWidget* w = control(name)) w->setEnabled(on);
}

void CMainDlg::LockFileButtons(bool lock) {
    SetEnabled("btn_save", !lock);
    SetEnabled("btn_clear", !lock);
}

void CMainDlg::EnableEditControls(bool on) {
    for (const char* name : {"btn_clear", "btn_save", "btn_view", "btn_effect"}) SetEnabled(name, on);
}

bool CMainDlg::IsPlaybackActive() const { return session_.IsPlaybackActive(); }

// --- posted messages -------------------------------------------------------------------------

bool CMainDlg::event(QEvent* event) {
    switch (static_cast<int>(event->type())) {
        case UM_PROGRESS:
            OnProgressMessage(static_cast<ProgressEvent*>(event)->percent);
            return true;
        case UM_PLAY_POSITION:
            OnPlayPosition(static_cast<PlayPositionEvent*>(event)->heardFrame);
            return true;
        case UM_PLAY_FINISHED:
            OnPlayFinished();
            return true;
        case UM_INSERT_START:
            OnInsertStart(static_cast<InsertStartEvent*>(event)->file);
            return true;
        default:
            return QWidget::event(event);
    }
}

void CMainDlg::PostProgress(std::int64_t done, std::int64_t total) {
    // Only changes are posted: a decode reports once per frame.
    const int percent = ProgressPercent(done, total);
    if (lastPostedPercent_.exchange(percent) == percent) return;
    QCoreApplication::postEvent(this, new ProgressEvent(percent));
}

void CMainDlg::OnProgress(const std::string&, std::int64_t done, std::int64_t total) { PostProgress(done, total); }

void CMainDlg::OnProgressEx(const std::string&, std::int64_t done, std::int64_t total) { PostProgress(done, total); }

void CMainDlg::OnProgressMessage(int percent) {
    if (!m_pProgressDlg) return;
    const bool finished = percent > 99;
    // A job's end shows nothing that was not shown: a 100 alone (a short decode, the first
    // picture after a restore) does not bring the dialog up.
    if (finished && !m_pProgressDlg->isVisible()) {
        lastPostedPercent_.store(-1);
        return;
    }
    if (!m_pProgressDlg->isVisible()) m_pProgressDlg->show();
    m_pProgressDlg->SetProgress(percent);
    // A job ends when its outcome has been handled (the first picture, the splice, the
    // commit follow its last report): the dialog stays up until then.
    if (finished && !controller_.busy()) HideProgress();
}

void CMainDlg::HideProgress() {
    if (m_pProgressDlg) m_pProgressDlg->hide();
    lastPostedPercent_.store(-1);
}

void CMainDlg::OnJobEnded() {
    HideProgress();
    // What changed while the job's thread held the journal (a selection made meanwhile).
    RecordWindowState();
}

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

Qt::Edges CMainDlg::EdgesAt(QPoint at) const {
    constexpr int kBorder = 10;
    Qt::Edges edges;
    if (isMaximized()) return edges;
    if (at.x() < kBorder) edges |= Qt::LeftEdge;
    if (at.x() >= width() - kBorder) edges |= Qt::RightEdge;
    if (at.y() < kBorder) edges |= Qt::TopEdge;
    if (at.y() >= height() - kBorder) edges |= Qt::BottomEdge;
    return edges;
}

void CMainDlg::mouseMoveEvent(QMouseEvent* event) {
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeFDiagCursor);
    } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeBDiagCursor);
    } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        setCursor(Qt::SizeHorCursor);
    } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void CMainDlg::mousePressEvent(QMouseEvent* event) {
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        return;
    }
    QWidget::mousePressEvent(event);
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        OnWheel(static_cast<QWheelEvent*>(event));
        return true;  // the wheel scrolls nothing else in this window
    }
    return QWidget::eventFilter(watched, event);
}

bool CMainDlg::OnWheel(QWheelEvent* wheel) {
    if (wheel->buttons() != Qt::NoButton) return false;
    if (!session_.hasFile()) return false;
    const QRect track = panel_->TrackRect();
    const int hitRight = static_cast<int>(static_cast<double>(track.height()) * 810.0 / 242.0);
    const QPoint at = mapFromGlobal(wheel->globalPosition().toPoint());
    if (at.x() < 0 || at.x() > hitRight || at.y() < track.top() || at.y() > track.bottom()) return false;
    const Qt::KeyboardModifiers keys = wheel->modifiers();
    // Without Ctrl (Shift included) the wheel, and a touchpad's sideways swipe, scroll along
    // the time.
    if (keys == Qt::NoModifier || keys == Qt::ShiftModifier) {
        const QPoint angle = wheel->angleDelta();
        panel_->ScrollWheel(angle.x() != 0 ? angle.x() : angle.y());
        return true;
    }
    if (keys != Qt::ControlModifier) return false;
    // Zoom is the view's business: it goes on during playback, as the buttons do.
    if (session_.activity() == Activity::Exporting) return false;
    // One step per notch of 120: a fine wheel or a touchpad sends parts of one, which add up.
    // Turning the other way drops what was left over from the old direction.
    const int delta = wheel->angleDelta().y();
    if (delta == 0) return true;
    if ((delta > 0) != (wheelAngle_ > 0)) wheelAngle_ = 0;
    wheelAngle_ += delta;
    for (; wheelAngle_ >= kWheelStep; wheelAngle_ -= kWheelStep) panel_->ZoomAt(true, at);
    for (; wheelAngle_ <= -kWheelStep; wheelAngle_ += kWheelStep) panel_->ZoomAt(false, at);
    return true;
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
    WaitForJobs();
}

void CMainDlg::OnClose() {
    if (closing_) return;
    StopForClosing();
    session_.DeleteWorkingFiles();
    if (m_pProgressDlg) m_pProgressDlg->hide();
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
    if (m_pProgressDlg) m_pProgressDlg->hide();
    close();
}

}  // namespace vt::ui
