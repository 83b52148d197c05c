#include "net/CurlHttp.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "net/NetTexts.h"

namespace vt {

namespace {

constexpr const char* kAcceptHeader =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8";
constexpr const char* kUserAgentHeader =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/69.0.3497.100 Safari/537.36";

// Only this much of a server's reason phrase is kept: it ends up in a notice.
constexpr std::size_t kMaxStatusTextBytes = 80;

std::mutex g_globalMutex;
bool g_globalInitialized = false;

}  // namespace

bool CCurlHttpGlobal::EnsureInitialized() {
    std::lock_guard lock(g_globalMutex);
    if (!g_globalInitialized) g_globalInitialized = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return g_globalInitialized;
}

bool CCurlHttpGlobal::IsInitialized() {
    std::lock_guard lock(g_globalMutex);
    return g_globalInitialized;
}

CCurlHttpBase::CCurlHttpBase() { CCurlHttpGlobal::EnsureInitialized(); }

CCurlHttpBase::CCurlHttpBase(std::string url, std::string caFile, std::int32_t connectTimeoutMs,
                             std::int32_t timeoutSeconds, bool debug)
    : m_nConnectTimeoutMs(connectTimeoutMs),
      m_nTimeoutSeconds(timeoutSeconds),
      m_bDebug(debug),
      m_strUrl(std::move(url)),
      m_strCaFile(std::move(caFile)) {
    CCurlHttpGlobal::EnsureInitialized();
}

bool CCurlHttpBase::Perform() {
    ClearLastError();
    m_szErrorDetail[0] = '\0';
    if (!Prepare() || !SetCommonOptions() || !SetMethodOptions() || !BeforePerform()) return false;
    const CURLcode code = curl_easy_perform(m_hCurl.get());
    if (m_bBodyTooLong) {
        SetLastError("the answer is longer than %zu bytes", m_nMaxBodyBytes);
        return false;
    }
    if (code != CURLE_OK) {
        SetCurlError(code);
        return false;
    }
    return AfterPerform();
}

bool CCurlHttpBase::Prepare() {
    Reset();
    return initCurl() && InitHeaders();
}

void CCurlHttpBase::Reset() {
    Cleanup(true);
    m_strBody.clear();
    m_bBodyTooLong = false;
    m_strStatus.clear();
}

void CCurlHttpBase::Cleanup(bool keep) {
    if (keep) return;
    m_pHeaders.reset();
    m_hCurl.reset();
}

bool CCurlHttpBase::initCurl() {
    if (m_hCurl) return true;
    m_hCurl.reset(curl_easy_init());
    if (!m_hCurl) {
        SetLastError("%s", net_texts::kNoCurlHandle);
        return false;
    }
    // libcurl's detail for a failure (which host, which port, how long) lands here.
    return SetOption(CURLOPT_ERRORBUFFER, m_szErrorDetail);
}

bool CCurlHttpBase::InitHeaders() {
    if (m_pHeaders) return true;
    return AddHeader(kAcceptHeader) && AddHeader(kUserAgentHeader);
}

bool CCurlHttpBase::AddHeader(const char* line) {
    curl_slist* grown = curl_slist_append(m_pHeaders.get(), line);
    if (!grown) return false;
    // curl_slist_append returns the head of the list, which is new only for an empty list.
    if (!m_pHeaders) m_pHeaders.reset(grown);
    return true;
}

bool CCurlHttpBase::SetCommonOptions() {
    // An empty proxy text turns proxies off, including those named by the environment.
    if (!SetOption(CURLOPT_PROXY, m_strProxy.c_str())) return false;

    if (m_bDebug) {
        if (!SetOption(CURLOPT_VERBOSE, 1L) || !SetOption(CURLOPT_DEBUGFUNCTION, &CCurlHttpBase::DebugThunk) ||
            !SetOption(CURLOPT_DEBUGDATA, static_cast<void*>(this)))
            return false;
    } else {
        if (!SetOption(CURLOPT_VERBOSE, 0L) ||
            !SetOption(CURLOPT_DEBUGFUNCTION, static_cast<curl_debug_callback>(nullptr)) ||
            !SetOption(CURLOPT_DEBUGDATA, static_cast<void*>(nullptr)))
            return false;
    }

    if (!SetOption(CURLOPT_URL, m_strUrl.c_str())) return false;

    if (!SetOption(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr)) ||
        !SetOption(CURLOPT_WRITEFUNCTION, &CCurlHttpBase::WriteThunk) ||
        !SetOption(CURLOPT_WRITEDATA, static_cast<void*>(this)) ||
        !SetOption(CURLOPT_HEADERFUNCTION, &CCurlHttpBase::HeaderThunk) ||
        !SetOption(CURLOPT_HEADERDATA, static_cast<void*>(this)))
        return false;

    // Every address the program asks is an http or https one, and it is asked there only: a
    // redirect is an answer of its own, never followed to another place or scheme.
    if (!SetOption(CURLOPT_PROTOCOLS_STR, "http,https") || !SetOption(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") ||
        !SetOption(CURLOPT_FOLLOWLOCATION, 0L))
        return false;

    // Certificates are always checked, peer and host name alike.
    if (!m_strCaFile.empty() && !SetOption(CURLOPT_CAINFO, m_strCaFile.c_str())) return false;
    if (!SetOption(CURLOPT_SSL_VERIFYPEER, 1L) || !SetOption(CURLOPT_SSL_VERIFYHOST, 2L)) return false;

    if (!SetOption(CURLOPT_NOSIGNAL, 1L)) return false;

    if (m_nConnectTimeoutMs != 0 && !SetOption(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_nConnectTimeoutMs)))
        return false;
    if (m_nTimeoutSeconds != 0 && !SetOption(CURLOPT_TIMEOUT, static_cast<long>(m_nTimeoutSeconds))) return false;

    return !m_pHeaders || SetOption(CURLOPT_HTTPHEADER, m_pHeaders.get());
}

bool CCurlHttpBase::AfterPerform() {
    // An error page, a redirect or an empty "no content" is not the answer the caller asked for.
    long status = 0;
    if (curl_easy_getinfo(m_hCurl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
    if (m_strStatus.empty()) m_strStatus = std::to_string(status);
    if (status < 200 || status > 299) {
        SetLastError("the server answered %s", m_strStatus.c_str());
        return false;
    }
    return true;
}

void CCurlHttpBase::SetCurlError(CURLcode code) {
    const std::size_t detailLength = ::strnlen(m_szErrorDetail, sizeof m_szErrorDetail);
    if (detailLength == 0) {
        SetLastError("%s", curl_easy_strerror(code));
        return;
    }
    std::string detail(m_szErrorDetail, detailLength);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
    SetLastError("%s (%s)", curl_easy_strerror(code), detail.c_str());
}

int CCurlHttpBase::OnDebug(curl_infotype type, const char* text, std::size_t size) {
    std::fprintf(stderr, "Type:%d,%.*s\n", static_cast<int>(type), static_cast<int>(size), text);
    return 0;
}

std::size_t CCurlHttpBase::OnWrite(const char* data, std::size_t size, std::size_t count) {
    if (!data) return 0;  // any count other than the one offered aborts the transfer
    // An answer past its bound stops the transfer: a server never makes us hold more.
    if (size * count > m_nMaxBodyBytes - m_strBody.size()) {
        m_bBodyTooLong = true;
        return 0;
    }
    m_strBody.append(data, size * count);
    return size * count;
}

std::size_t CCurlHttpBase::HeaderThunk(char* data, std::size_t size, std::size_t count, void* self) {
    // The status line of each answer ("HTTP/1.1 302 Found"); the last one is the final answer.
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        std::string& status = static_cast<CCurlHttpBase*>(self)->m_strStatus;
        status.clear();
        const std::size_t space = line.find(' ');
        for (std::size_t i = space == std::string_view::npos ? line.size() : space + 1;
             i < line.size() && status.size() < kMaxStatusTextBytes; ++i) {
            if (line[i] >= 0x20 && line[i] < 0x7F) status += line[i];
        }
        while (!status.empty() && status.back() == ' ') status.pop_back();
    }
    return size * count;
}

std::size_t CCurlHttpBase::WriteThunk(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<CCurlHttpBase*>(self)->OnWrite(data, size, count);
}

int CCurlHttpBase::DebugThunk(CURL*, curl_infotype type, char* text, std::size_t size, void* self) {
    return static_cast<CCurlHttpBase*>(self)->OnDebug(type, text, size);
}

bool CCurlHttpPost::SetMethodOptions() {
    return SetOption(CURLOPT_POST, 1L) &&
           SetOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_strFormBody.size())) &&
           SetOption(CURLOPT_POSTFIELDS, m_strFormBody.c_str());
}

}  // namespace vt
