#include "crash/DumpCatchUpload.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Status.h"
#include "base/TempWriteFile.h"
#include "base/WorkFolders.h"
#include "net/CurlHttp.h"
#include "net/FormBody.h"
#include "crash/CrashTexts.h"
#include "base/BuildConfig.h"

namespace vt {

namespace {

constexpr const char* kUploadPath = "/DoLoadLog.php";

// The reporter process is invisible: a log service that accepts the connection and never
// answers must not keep it alive for ever.
constexpr std::int32_t kConnectTimeoutMs = 15000;
constexpr std::int32_t kTimeoutSeconds = 60;

// Writes `content` to a new file named after the current UTC time in the log folder.
Status WriteLogFile(const std::string& content, std::filesystem::path& written) {
    std::error_code ec;
    std::filesystem::create_directories(GetLogFolder(), ec);
    TempWriteFile file;
    if (Status opened = file.Open(BuildLogFilePath()); !opened) return opened;
    file.Write(content.data(), content.size());
    if (Status committed = file.Commit(); !committed) return committed;
    written = file.target();
    return Status::Ok();
}

std::string UploadUrl(std::string address) {
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address + kUploadPath;
}

// Every notice after a crash ends on its own line saying the session will be offered back.
std::string WithEditsNote(const std::string& message) { return message + "\n" + crash_texts::kEditsOfferedAgain; }

}  // namespace

std::string LogServiceAddress() {
    if (const char* fromEnvironment = std::getenv("VELLUMTONE_LOG_URL")) return fromEnvironment;
    return build_config::kLogUrl;
}

int CBLLDumpCatchUpload::OnDumpCatch(const std::string& text) {
    const std::string address = LogServiceAddress();
    std::filesystem::path logFile;

    if (address.empty()) {
        if (Status saved = WriteLogFile(text, logFile); saved)
            m_sink.ShowMessage(crash_texts::kCaptionNotice,
                               WithEditsNote(crash_texts::kCrashReportSaved + logFile.string()));
        else
            m_sink.ShowMessage(crash_texts::kCaptionError, WithEditsNote(saved.message()));
        return 1;
    }

    // The machine and user identifiers stay empty: nothing identifying leaves the computer.
    CCurlHttpPost post(UploadUrl(address), "", kConnectTimeoutMs, kTimeoutSeconds, false);
    post.SetFormBody(BuildFormBody({{"exception", text}, {"mcode", ""}, {"uid", ""}, {"vform", build_config::kReportVersion}}));
    if (!post.Perform()) {
        m_sink.ShowMessage(crash_texts::kCaptionError, WithEditsNote(post.LastError()));
        return 1;
    }

    // The answer is UTF-8 text; it is kept as received. A log that cannot be written does
    // not stop the message.
    const std::string& answer = post.ReceivedBody();
    (void)WriteLogFile(answer, logFile);
    m_sink.ShowMessage(crash_texts::kCaptionNotice, WithEditsNote(answer));
    return 1;
}

}  // namespace vt
