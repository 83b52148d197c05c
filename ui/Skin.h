#pragma once
// The editor's look: the style sheet from the resources and the CJK sans font.

class QApplication;

namespace vt::ui {

void ApplySkin(QApplication& app);

// Registers the images and the style sheet of the resource file (once).
void InitResources();

}  // namespace vt::ui
