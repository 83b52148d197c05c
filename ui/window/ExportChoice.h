#pragma once
// The export's format and quality, chosen in two combo boxes beside the export button. The
// quality box offers the bit rates (the Vorbis qualities) of the chosen format, and shows a
// single disabled entry for the formats with nothing to choose: WAV and FLAC are lossless, and
// the source's format is only known when the export resolves it, at its default quality.

#include "codec/ExportFormat.h"

class QComboBox;

namespace vt::ui {

class ExportChoice {
public:
    // Fills both boxes and shows MP3 at 320 kbit/s. The format box refills the quality box
    // whenever it changes.
    ExportChoice(QComboBox* format, QComboBox* quality);

    // What the boxes show; quality 0 where there is none to choose.
    ExportFormat current() const;
    // Shows `format`; a quality its list does not offer shows the format's default.
    void Show(ExportFormat format);

private:
    void FillQualities(ExportFormatKind kind);

    QComboBox* format_;
    QComboBox* quality_;
};

}  // namespace vt::ui
