#include "crash/DumpCatchUpload.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Status.h"
#include "base/TempWriteFile.h"
#include "base/Utf8Text.h"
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
    // The log folder is made on first use, private like the rest of the user folder, and
    // written through the descriptor this process holds of it.
    if (Status root = InitUserFolders(); !root) return root;
    if (Status folder = OpenLogFolder(); !folder) return folder;
    const std::string name = LogFileName();
    TempWriteFile file;
    if (Status opened = file.Open(AnchoredLogFolder() / name); !opened) return opened;
    file.Write(content.data(), content.size());
    if (Status committed = file.Commit(); !committed) return committed;
    written = GetLogFolder() / name;
    return Status::Ok();
}

std::string UploadUrl(std::string address) {
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address + kUploadPath;
}

// What is wrong with the log service's answer `body`, or empty when it is a receipt: text
// for the user to read, in UTF-8, not blank. Anything else (a login page's redirect, an empty
// "no content") means the report did not arrive where it should.
std::string WhyNoReceipt(const std::string& body) {
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) return "an empty answer";
    if (body.find('\0') != std::string::npos || !IsValidUtf8(body)) return "an answer that is not UTF-8 text";
    return {};
}

// Every notice after a crash ends on its own line saying the session will be offered back.
std::string WithEditsNote(const std::string& message) { return message + "\n" + crash_texts::kEditsOfferedAgain; }

}  // namespace

std::string WithHomeAsTilde(const std::string& text, const std::string& home) {
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.size() < 2 || folder[0] != '/') return text;
    // A character that may continue a file name, so a match next to it is part of another one.
    const auto inName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/';
    };
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(folder, at)) != std::string::npos;) {
        const std::size_t after = found + folder.size();
        // The whole folder at the start of a path: not "/home/anna", nor "/srv/home/ann".
        const bool whole = (found == 0 || !inName(text[found - 1])) &&
                           (after == text.size() || text[after] == '/' || !inName(text[after]));
        out.append(text, at, found - at);
        out.append(whole ? std::string("~") : folder);
        at = after;
    }
    out.append(text, at, std::string::npos);
    return out;
}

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
    post.SetMaxBodyBytes(kMaxReportReplyBytes);
    post.SetFormBody(BuildFormBody({{"exception", WithHomeAsTilde(text, HomeFolder().string())}, {"mcode", ""}, {"uid", ""}, {"vform", build_config::kReportVersion}}));
    // Only a 2xx status with a receipt is a report that arrived; the notice says what the
    // server answered otherwise, and no log is written.
    if (!post.Perform()) {
        m_sink.ShowMessage(crash_texts::kCaptionError, WithEditsNote(post.LastError()));
        return 1;
    }
    if (const std::string why = WhyNoReceipt(post.ReceivedBody()); !why.empty()) {
        m_sink.ShowMessage(crash_texts::kCaptionError,
                           WithEditsNote("the server answered " + post.AnsweredStatus() + " with " + why));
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
