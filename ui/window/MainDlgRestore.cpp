// The window's share of the session journal: the state it hands the session where it
// changes (names, output choice, selection), and the offer at start-up to restore a session
// that did not end normally.
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>

#include "base/FileHelpers.h"
#include "ui/window/ExportChoice.h"
#include "ui/window/MainDlg.h"
#include "ui/look/Texts.h"
#include "ui_MainDlg.h"

namespace vt::ui {

namespace {
// Keys of the window's state.
constexpr QLatin1String kName("fileName");
constexpr QLatin1String kSourceFolder("sourceFolder");
constexpr QLatin1String kToSourceFolder("toSourceFolder");
constexpr QLatin1String kOutputFolder("outputFolder");
// The export's format by its name ("mp3", "flac" ...) and its quality (0: none chosen).
constexpr QLatin1String kFormat("exportFormat");
constexpr QLatin1String kQuality("exportQuality");
constexpr QLatin1String kStart("selectionStart");
constexpr QLatin1String kEnd("selectionEnd");
}  // namespace

void CMainDlg::RecordStateOnChanges() {
    // A selection made with the mouse, once the track has taken it.
    panel_->OnSelectionChosen([this] { RecordWindowState(); });
    // The output choice: the radios, and the folder typed in its field (a chosen folder is
    // recorded with its command).
    connect(ui_->radio_dir, &QRadioButton::toggled, this, [this] { RecordWindowState(); });
    connect(ui_->txt_outpath, &QLineEdit::editingFinished, this, [this] { RecordWindowState(); });
    // The format box refills the quality box before this hears of the change.
    connect(ui_->combo_format, &QComboBox::currentIndexChanged, this, [this] { RecordWindowState(); });
    connect(ui_->combo_quality, &QComboBox::currentIndexChanged, this, [this] { RecordWindowState(); });
}

void CMainDlg::RecordWindowState() {
    if (closing_ || !session_.hasFile()) return;
    // The job's thread writes the journal until its outcome arrives; the job's end records
    // what changed meanwhile.
    if (controller_.jobThreadWorks()) return;
    const Selection selection = panel_->GetSelectionTimes();
    const ExportFormat format = exportFormat();
    const std::string_view formatName = ExportFormatName(format.kind);
    const QJsonObject state{
        {kName, ui_->file_name->text()},
        {kSourceFolder, m_strSourceFolder},
        {kToSourceFolder, ui_->radio_dir->isChecked()},
        {kOutputFolder, ui_->txt_outpath->text()},
        {kFormat, QString::fromLatin1(formatName.data(), static_cast<qsizetype>(formatName.size()))},
        {kQuality, format.quality},
        {kStart, selection.start},
        {kEnd, selection.end},
    };
    session_.SetWindowState(QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString(), selection);
}

void CMainDlg::ApplyWindowState(const std::string& text) {
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    // A state missing a part leaves that part as the restored file gives it.
    if (state.contains(kName)) ui_->file_name->setText(state.value(kName).toString());
    if (state.contains(kSourceFolder)) m_strSourceFolder = state.value(kSourceFolder).toString();
    if (state.contains(kOutputFolder)) ui_->txt_outpath->setText(state.value(kOutputFolder).toString());
    if (state.contains(kToSourceFolder)) {
        (state.value(kToSourceFolder).toBool() ? ui_->radio_dir : ui_->radio_custom)->setChecked(true);
    }
    // A journal from before the format choice, or with a format no longer known, exports
    // MP3 at 320 kbit/s as every export did then.
    ExportFormat format;
    if (const auto kind = ExportFormatNamed(state.value(kFormat).toString().toStdString())) {
        format = {*kind, state.value(kQuality).toInt()};
    }
    exportChoice_->Show(format);
    if (state.contains(kStart) && state.contains(kEnd)) {
        panel_->ShowSelection({state.value(kStart).toDouble(), state.value(kEnd).toDouble()});
    }
}

bool CMainDlg::OfferRestore() {
    if (const std::optional<JournalRecord> found = FindRestorableSession(session_.workFolder())) {
        TipText offer = Question(text::kRestoreOffer);
        offer.ok = text::T(text::kRestore);
        offer.cancel = text::T(text::kDiscard);
        if (dialogs_.RunTip(this, offer) == kTipOk) {
            if (session_.Restore(*found)) {
                ShowRestoredSession();
                return true;
            }
            ShowNotice(text::kRestoreFailed);
        }
    }
    // Declined, or nothing whole to restore: the folder is emptied as at every start.
    session_.DeleteWorkingFiles();
    return false;
}

void CMainDlg::ShowRestoredSession() {
    const AudioInfo& info = session_.info();
    m_strSourceFolder = QString::fromStdString(info.folder.string());
    ui_->file_name->setText(QString::fromStdString(NameUpToFirstDot(info.fileName)));
    panel_->OnSessionRestored(session_.GetCurrentDuration());
    // The first Space waits neither for PortAudio's start nor for the stream's open.
    session_.playback().WarmUp(session_.info().sampleRate, session_.info().channels);
    HoldCommands(kHeldWithoutFile, false);
    ui_->tab_main->setCurrentIndex(1);
    ApplyWindowState(session_.windowState());
    // The journal's own selection: the one the last edit left, even when the window's state
    // was not handed over after it (a journal of the earlier format has none).
    if (!(session_.selection() == Selection{})) panel_->ShowSelection(session_.selection());
    panel_->Refresh();
}

}  // namespace vt::ui
