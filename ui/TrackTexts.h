#pragma once
// Texts of the waveform panel and the insert-audio dialog that code writes (the dialog's own
// labels live in its layout).

namespace vt::texts {

inline constexpr char kZeroTime[] = "00:00.00";
inline constexpr char kInsertTitle[] = "插入音频";
inline constexpr char kTipTitle[] = "提示";
inline constexpr char kTipOk[] = "确定";
inline constexpr char kTipCancel[] = "取消";
inline constexpr char kUnsupportedInsertFile[] = "请添加支持的文件格式! ";
inline constexpr char kChooseInsertFile[] = "选择要插入的文件";
inline constexpr char kAllFilesFilter[] = "All files (*.*)";

// The ruler's label face.
inline constexpr char kLabelFontFamily[] = "Noto Sans CJK SC";

}  // namespace vt::texts
