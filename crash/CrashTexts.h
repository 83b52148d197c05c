#pragma once
// The texts the crash-catching and crash-report code shows or records, in one place.

namespace vt::crash_texts {

inline constexpr const char* kCaptionNotice = "提示";
inline constexpr const char* kCaptionError = "错误";

// Followed by the crash-catching library's file name.
inline constexpr const char* kCannotLoadLibrary = "无法加载DLL,";
inline constexpr const char* kMissingEntry = "无法获取导出函数,getBLLDumpCatchMgrExportInterface";
inline constexpr const char* kEntryReturnedNull = "函数返回空,getBLLDumpCatchMgrExportInterface";

// Ends every notice after a crash: the session's journal survives it.
inline constexpr const char* kEditsOfferedAgain = "您的编辑内容已保存，下次启动时将提示恢复。";

// Followed by the path of the saved crash report (no log service configured).
inline constexpr const char* kCrashReportSaved = "程序发生错误，错误报告已保存到：";

}  // namespace vt::crash_texts
