#pragma once
// The editor's look: the style sheet from the resources and the CJK sans font.

class QApplication;

namespace vt::ui {

// The face of every text the editor draws, the ruler's labels included.
inline constexpr char kFontFamily[] = "Noto Sans CJK SC";

void ApplySkin(QApplication& app);

// Registers the images and the style sheet of the resource file (once).
void InitResources();

}  // namespace vt::ui
