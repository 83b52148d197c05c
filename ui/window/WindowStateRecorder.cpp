#include "ui/window/WindowStateRecorder.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "engine/AudioManage.h"
#include "ui/window/ExportChoice.h"
#include "ui/window/SessionController.h"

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

WindowStateRecorder::WindowStateRecorder(AudioManage& session, const SessionController& controller, Controls controls,
                                         SelectionAccess selection)
    : session_(session), controller_(controller), controls_(controls), selection_(std::move(selection)) {}

void WindowStateRecorder::RecordOnChanges(QWidget* context) {
    // The radios, and the folder typed in its field (a chosen folder is recorded with its
    // command).
    QObject::connect(controls_.toSourceFolder, &QRadioButton::toggled, context, [this] { Record(); });
    QObject::connect(controls_.outputFolder, &QLineEdit::editingFinished, context, [this] { Record(); });
    // The format box refills the quality box before this hears of the change.
    QObject::connect(controls_.format, &QComboBox::currentIndexChanged, context, [this] { Record(); });
    QObject::connect(controls_.quality, &QComboBox::currentIndexChanged, context, [this] { Record(); });
}

void WindowStateRecorder::Record() {
    if (stopped_ || !session_.hasFile()) return;
    if (controller_.jobThreadWorks()) return;
    const Selection selection = selection_.get();
    const ExportFormat format = controls_.exportChoice->current();
    const std::string_view formatName = ExportFormatName(format.kind);
    const QJsonObject state{
        {kName, controls_.fileName->text()},
        {kSourceFolder, sourceFolder_},
        {kToSourceFolder, controls_.toSourceFolder->isChecked()},
        {kOutputFolder, controls_.outputFolder->text()},
        {kFormat, QString::fromLatin1(formatName.data(), static_cast<qsizetype>(formatName.size()))},
        {kQuality, format.quality},
        {kStart, selection.start},
        {kEnd, selection.end},
    };
    session_.SetWindowState(QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString(), selection);
}

void WindowStateRecorder::Apply(const std::string& text) {
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    if (state.contains(kName)) controls_.fileName->setText(state.value(kName).toString());
    if (state.contains(kSourceFolder)) sourceFolder_ = state.value(kSourceFolder).toString();
    if (state.contains(kOutputFolder)) controls_.outputFolder->setText(state.value(kOutputFolder).toString());
    if (state.contains(kToSourceFolder)) {
        (state.value(kToSourceFolder).toBool() ? controls_.toSourceFolder : controls_.toCustomFolder)->setChecked(true);
    }
    // A journal from before the format choice, or with a format no longer known, exports
    // MP3 at 320 kbit/s as every export did then.
    ExportFormat format;
    if (const auto kind = ExportFormatNamed(state.value(kFormat).toString().toStdString())) {
        format = {*kind, state.value(kQuality).toInt()};
    }
    controls_.exportChoice->Show(format);
    if (state.contains(kStart) && state.contains(kEnd)) {
        selection_.show({state.value(kStart).toDouble(), state.value(kEnd).toDouble()});
    }
}

}  // namespace vt::ui
