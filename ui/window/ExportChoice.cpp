/*
 * Fills a format box and a quality box and reads the user's choice back from them. Each entry
 * carries its value as item data, the format as its enum number and the quality as an int, so
 * choices are found and read without parsing labels. A change of format rebuilds the quality list
 * at that format's default. The two boxes hold all the state; nothing is cached here.
 */
#include "ui/window/ExportChoice.h"

#include <QComboBox>

#include <span>

#include "ui/look/Texts.h"

namespace vt::ui {

namespace {

// Each list must contain its format's DefaultQuality: the default is looked up among the entries,
// and a miss gives index -1, a box with nothing selected.
constexpr int kMp3Rates[] = {128, 192, 256, 320};
constexpr int kOpusRates[] = {96, 128, 160, 192, 256};
constexpr int kAacRates[] = {128, 192, 256, 320};
constexpr int kVorbisQualities[] = {3, 4, 5, 6, 7, 8, 9, 10};

std::span<const int> QualitiesOf(ExportFormatKind kind) {
    switch (kind) {
        case ExportFormatKind::Mp3: return kMp3Rates;
        case ExportFormatKind::Opus: return kOpusRates;
        case ExportFormatKind::M4a: return kAacRates;
        case ExportFormatKind::Vorbis: return kVorbisQualities;
        // An empty span means there is nothing to choose; FillQualities then shows one disabled
        // entry.
        default: return {};
    }
}

QString FormatLabel(ExportFormatKind kind) {
    switch (kind) {
        case ExportFormatKind::Mp3: return QStringLiteral("MP3");
        case ExportFormatKind::Wav: return QStringLiteral("WAV");
        case ExportFormatKind::Flac: return QStringLiteral("FLAC");
        case ExportFormatKind::Opus: return QStringLiteral("Opus");
        case ExportFormatKind::Vorbis: return QStringLiteral("Vorbis");
        case ExportFormatKind::M4a: return QStringLiteral("M4A/AAC");
        case ExportFormatKind::Source: return text::T(text::kFormatOfSource);
    }
    return {};
}

QString QualityLabel(ExportFormatKind kind, int quality) {
    if (kind == ExportFormatKind::Vorbis) return text::T(text::kVorbisQuality).arg(quality);
    return QStringLiteral("%1 kbps").arg(quality);
}

}  // namespace

ExportChoice::ExportChoice(QComboBox* format, QComboBox* quality) : format_(format), quality_(quality) {
    // As with the buttons, a click leaves the keyboard to the window's keys (Space plays);
    // Tab still reaches the boxes.
    for (QComboBox* box : {format_, quality_}) box->setFocusPolicy(Qt::TabFocus);
    for (const ExportFormatKind kind : kAllExportFormats) format_->addItem(FormatLabel(kind), static_cast<int>(kind));
    format_->setCurrentIndex(format_->findData(static_cast<int>(ExportFormatKind::Mp3)));
    FillQualities(ExportFormatKind::Mp3);
    // Connected after the first selection, hence the direct FillQualities call above. The
    // connection ends with either box, not with this object, so the format must not change once
    // this object is gone.
    QObject::connect(format_, &QComboBox::currentIndexChanged, quality_,
                     [this] { FillQualities(current().kind); });
}

ExportFormat ExportChoice::current() const {
    return {static_cast<ExportFormatKind>(format_->currentData().toInt()), quality_->currentData().toInt()};
}

void ExportChoice::Show(ExportFormat format) {
    // A change of format refills the quality box (at its default) first.
    format_->setCurrentIndex(format_->findData(static_cast<int>(format.kind)));
    // With MP3, 192 is found and shown; 200 gives -1 and falls back to the default.
    int at = quality_->findData(format.quality);
    if (at < 0) at = quality_->findData(DefaultQuality(format.kind));
    quality_->setCurrentIndex(at);
}

void ExportChoice::FillQualities(ExportFormatKind kind) {
    // Clearing and adding would each move the current index and signal it. Listeners to the
    // quality box hear nothing of a refill, not even the new default; the format box's own signal
    // is what announces it.
    const QSignalBlocker quiet(quality_);
    quality_->clear();
    const std::span<const int> qualities = QualitiesOf(kind);
    for (const int q : qualities) quality_->addItem(QualityLabel(kind, q), q);
    if (qualities.empty()) {
        const char* none = kind == ExportFormatKind::Source ? text::kQualityOfSource : text::kLossless;
        // The data 0 is what current() reports as the quality here, and what the selection below
        // looks for.
        quality_->addItem(text::T(none), 0);
    }
    quality_->setCurrentIndex(quality_->findData(qualities.empty() ? 0 : DefaultQuality(kind)));
    quality_->setEnabled(!qualities.empty());
}

}  // namespace vt::ui
