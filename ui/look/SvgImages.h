#pragma once
// Sharp pictures at any scale: a layout's label names its SVG file in the "svgImage"
// property, and the picture is drawn from it at the label's size times the screen's device
// pixel ratio, again whenever either changes (a small picture stretched would blur).

class QWidget;

namespace vt::ui {

// Every label under `root` (and `root` itself) with an "svgImage" property.
void DrawSvgImages(QWidget* root);

}  // namespace vt::ui
