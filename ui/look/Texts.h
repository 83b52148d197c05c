#pragma once
// Every text the editor shows: control labels, dialog texts, notices and formats. The layouts
// carry no texts of their own; ApplyControlTexts puts these on the controls by name, except
// the main window's command buttons, whose labels and tips its command table names.
// The texts are written in Chinese; T() shows them through Qt's translation system, whose
// English translation is ui/look/translations/vellumtone_en.ts (one message per text, context
// "Texts", the Chinese text as its source).

#include <QCoreApplication>
#include <QString>

class QAbstractButton;
class QWidget;

namespace vt::ui::text {

// The translation context of every text here.
inline constexpr const char* kContext = "Texts";
// The compiled English translation, in the resources.
inline constexpr const char* kEnglishTranslation = ":/i18n/vellumtone_en.qm";
// The Chinese of the file chooser's texts that Qt's own translation lacks.
inline constexpr const char* kChineseChooserTranslation = ":/i18n/qtfiles_zh_CN.qm";

// A text in the window's language.
inline QString T(const char* utf8) { return QCoreApplication::translate(kContext, utf8); }

// --- main window ---------------------------------------------------------------------------
// Followed by the program's version (base/BuildConfig.h).
inline constexpr const char* kVersionPrefix = "版本：v";
inline constexpr const char* kFileNameDefault = "文件名";
inline constexpr const char* kTimeZero = "00:00.00";
inline constexpr const char* kTipPlay = "播放";
inline constexpr const char* kTipStop = "停止";
inline constexpr const char* kPageDrop = "首页";
inline constexpr const char* kPageEditor = "音频剪辑";
inline constexpr const char* kMenuCheckUpdate = "检查更新";
// The caption menu's list of the files opened last, and its item that empties it.
inline constexpr const char* kMenuRecentFiles = "最近打开的文件";
inline constexpr const char* kMenuClearRecent = "清除列表";
// A button's tip followed by its key.
inline constexpr const char* kTipWithKey = "%1 (%2)";
// The labels and tips of the main window's command buttons (ui/window/Commands.cpp).
inline constexpr const char* kLabelAddFile = "添加文件";
inline constexpr const char* kLabelClear = "清除音频";
inline constexpr const char* kLabelExport = "导出";
inline constexpr const char* kLabelReturnToSource = "返回源文件";
inline constexpr const char* kLabelUndo = "撤销";
inline constexpr const char* kLabelRedo = "重做";
inline constexpr const char* kLabelZoomIn = "放大";
inline constexpr const char* kLabelZoomOut = "缩小";
inline constexpr const char* kLabelCut = "剪切";
inline constexpr const char* kLabelCopy = "复制";
inline constexpr const char* kLabelPaste = "粘贴";
inline constexpr const char* kLabelFadeIn = "淡入";
inline constexpr const char* kLabelFadeOut = "淡出";
inline constexpr const char* kLabelRemoveSilence = "去除静音";
inline constexpr const char* kLabelWeb = "官方网站";
inline constexpr const char* kLabelQq = "客服QQ";
inline constexpr const char* kLabelWechat = "微信客服";
inline constexpr const char* kTipClose = "关闭";
inline constexpr const char* kTipMaximize = "最大化";
inline constexpr const char* kTipRestore = "还原";
inline constexpr const char* kTipMinimize = "最小化";
inline constexpr const char* kTipMenu = "菜单";
inline constexpr const char* kTipChooseOutputFolder = "选择输出目录";
// Tips that also describe the control to assistive technology (Accessibility.h).
inline constexpr const char* kTipOpenFileOnDropPage = "添加要编辑的音频或视频文件";
inline constexpr const char* kTipClear = "关闭当前文件，回到首页";
inline constexpr const char* kTipReturnToSource = "回到导入时的源文件";
inline constexpr const char* kTipInsertAudio = "在光标处插入静音或其他文件";
inline constexpr const char* kTipFadeIn = "选区的音量由小渐大";
inline constexpr const char* kTipFadeOut = "选区的音量由大渐小";
inline constexpr const char* kTipRemoveSilence = "去除选区中的静音段";
inline constexpr const char* kTipSelectAll = "全选";
inline constexpr const char* kTipWeb = "打开官方网站";
inline constexpr const char* kTipQq = "联系客服QQ";
inline constexpr const char* kTipWechat = "显示微信客服二维码";

// --- insert-audio dialog (its labels live in its layout) -------------------------------------
inline constexpr const char* kInsertAudioTitle = "插入音频";
inline constexpr const char* kInsertSilence = "插入静音";
inline constexpr const char* kInsertFile = "插入文件";
// The unit of the silence's length (minutes:seconds.hundredths).
inline constexpr const char* kMinutesSeconds = "分秒";

// --- progress dialog -----------------------------------------------------------------------
inline constexpr const char* kProgressTitle = "音频处理进度";
inline constexpr const char* kProgressTip = "程序正在处理中.............请勿关闭程序！";
inline constexpr const char* kPercentFormat = "%1%";
// What assistive technology calls the progress bar (the dialog goes by its title).
inline constexpr const char* kProgressBarName = "处理进度";

// --- message dialog ------------------------------------------------------------------------
inline constexpr const char* kTitleTip = "提示";
inline constexpr const char* kTitleUpdate = "更新";
inline constexpr const char* kOk = "确定";
inline constexpr const char* kCancel = "取消";
inline constexpr const char* kDownloadUpdate = "下载更新";

inline constexpr const char* kUnsupportedFile = "请添加支持的文件格式! ";
inline constexpr const char* kCloseAndOpen = "是否关闭当前文件编辑，打开新文件! ";
inline constexpr const char* kInvalidFolder = "无效目录，请选择输出到文件夹位置";
inline constexpr const char* kNewVersion = "发现新版本，是否立即升级到最新版本?";
inline constexpr const char* kNewVersionLine1 = "1、修复预览偶尔导致程序崩溃的问题；";
inline constexpr const char* kNewVersionLine2 = "2、优化程序,提升程序的运行效率；";
inline constexpr const char* kNewVersionLine3 = "3、修复其他累积的bug。";
inline constexpr const char* kLatestVersion = "当前已是最新版!";

// Notices the editor adds for failures it reports instead of ignoring.
inline constexpr const char* kImportFailed = "无法读取该文件的音频，请添加其他文件! ";
inline constexpr const char* kNotRegularFile = "该项不是普通文件，请添加其他文件! ";
inline constexpr const char* kTooManyChannels = "该文件声道过多，最多支持8个声道! ";
inline constexpr const char* kUnsupportedRate = "该文件的采样率不受支持，仅支持4Hz至768000Hz! ";
inline constexpr const char* kEditFailed = "编辑失败，请检查磁盘空间后重试! ";
inline constexpr const char* kExportFailed = "导出失败，请检查输出目录和磁盘空间! ";
inline constexpr const char* kPlayFailed = "无法播放，请检查音频输出设备! ";
inline constexpr const char* kUpdateCheckFailed = "检查更新失败，请稍后再试! ";
inline constexpr const char* kImportWriteFailed = "导入失败，请检查磁盘空间后重试! ";
// Questions before work is thrown away.
inline constexpr const char* kDiscardEditsOnClose = "编辑尚未导出，关闭后修改将丢失，是否关闭? ";
inline constexpr const char* kDiscardEditsOnClear = "编辑尚未导出，清除后修改将丢失，是否清除? ";
inline constexpr const char* kDiscardEditsOnOpen = "编辑尚未导出，是否放弃修改并打开新文件? ";
inline constexpr const char* kCloseDuringExport = "正在导出，关闭将放弃本次导出，是否关闭? ";
// The end of an export: the notice, followed by the written file, and its two buttons.
inline constexpr const char* kExportDone = "导出完成! ";
inline constexpr const char* kOpenFolder = "打开文件夹";
inline constexpr const char* kClose = "关闭";
// The chat link found no program to open it; followed by the customer-service number.
inline constexpr const char* kQqNoHandler = "无法打开QQ，请手动添加客服QQ: ";
// The offer at start-up to restore a session that did not end normally, and its buttons
// (Enter chooses to restore).
inline constexpr const char* kRestoreOffer = "上次的编辑没有正常结束，是否恢复？";
inline constexpr const char* kRestore = "恢复";
inline constexpr const char* kDiscard = "放弃";
inline constexpr const char* kRestoreFailed = "无法恢复上次的编辑，已放弃! ";
// Followed by the folder or socket and the system's reason.
inline constexpr const char* kStartFailed = "无法启动，用户文件夹不可用: ";
// The session's journal cannot be written (full disk): a crash would restore an earlier state.
inline constexpr const char* kJournalNotWritten = "无法保存编辑记录，磁盘可能已满；程序意外退出时将无法恢复最近的编辑! ";
// An export was asked for audio of no length: nothing is written.
inline constexpr const char* kNothingToExport = "音频为空，没有可导出的内容! ";
// The file was changed (written, cut short) while it was being read: nothing was imported.
inline constexpr const char* kSourceChanged = "文件在读取过程中被修改，导入已取消，请稍后重试! ";

// --- file and folder choosers --------------------------------------------------------------
inline constexpr const char* kChooseFolderTitle = "请选择要添加的文件夹";
inline constexpr const char* kChooseInsertFileTitle = "选择要插入的文件";
// The choosers' filters: every accepted type first (followed by its patterns), then all files.
inline constexpr const char* kAcceptedFilesFilter = "支持的文件";

// --- added by the third round of mends ---------------------------------------------------------
inline constexpr const char* kAllFilesFilter = "所有文件 (*)";
// "插入文件" with no file chosen.
inline constexpr const char* kNoFileChosen = "未选择文件，请选择要插入的文件! ";
// No program opened the folder of an export; followed by the folder.
inline constexpr const char* kOpenFolderFailed = "无法打开文件夹，导出的文件在: ";
// The zoom buttons' tips name the keys of the two zooms without a button of their own.
inline constexpr const char* kTipZoomToSelection = "放大到选区";
inline constexpr const char* kTipZoomToFit = "显示全部";

// --- typed selection times and assistive technology -------------------------------------------
// A typed time that was not taken, shown beside its text, which goes back to what it was.
inline constexpr const char* kTypedTimeMalformed = "请按“分:秒.毫秒”输入时间，例如 01:02.350";
inline constexpr const char* kTypedTimeNegative = "时间不能为负";
inline constexpr const char* kTypedTimeSecondsPastMinute = "分钟后的秒数应小于60";
// Followed by the length of the audio.
inline constexpr const char* kTypedTimePastEnd = "时间超出音频长度 %1";
// The selection's times, as their labels name them and as assistive technology names the
// fields.
inline constexpr const char* kLabelStartTime = "开始时间";
inline constexpr const char* kLabelEndTime = "结束时间";
inline constexpr const char* kLabelLengthTime = "选中时间";
// What the waveform track tells assistive technology: its name, and the cursor or selection.
inline constexpr const char* kTrackName = "波形";
inline constexpr const char* kTrackCursor = "光标 %1";
inline constexpr const char* kTrackSelection = "选区 %1 至 %2，长度 %3";
// The loop button beside play: the selection, or the whole audio, plays again and again.
inline constexpr const char* kTipLoop = "循环播放";

// --- the export's format and quality ---------------------------------------------------------
// The format choice that keeps the source's container and codec.
inline constexpr const char* kFormatOfSource = "与源文件相同";
// The quality box for WAV and FLAC, and for the source's format (its default quality).
inline constexpr const char* kLossless = "无损";
inline constexpr const char* kQualityOfSource = "默认音质";
// A Vorbis quality, 3 to 10.
inline constexpr const char* kVorbisQuality = "质量 %1";

// The accepted types, then all files, in the window's language, from the table of
// accepted types.
QString OpenFileFilters();

// The layouts give many buttons a fixed width that fits their Chinese text: a longer
// translation widens the button to its text instead of being cut.
void FitToText(QAbstractButton* button);

// Puts the label, tip and page texts on the controls of `root` found by object name.
void ApplyControlTexts(QWidget* root);

// Puts only the tips on the controls of `root` found by object name (the dialogs that set
// their own labels).
void ApplyControlTips(QWidget* root);

}  // namespace vt::ui::text
