#pragma once
// One HTTP request at a time over a libcurl easy handle, run synchronously on the calling
// thread. The received body and the last error stay in the object after `Perform`.
// An object is used by one thread at a time.

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/CurlPtr.h"
#include "net/UniteBase.h"

namespace vt {

// libcurl's process-wide initialisation. Every request object asks for it when it is built;
// a failed initialisation is tried again by the next one. The global cleanup never runs.
class CCurlHttpGlobal {
public:
    static bool EnsureInitialized();
    static bool IsInitialized();
};

class CCurlHttpBase : public CUniteBase {
public:
    // Every answer the program reads is short (a version number, a report's receipt).
    static constexpr std::size_t kDefaultMaxBodyBytes = 64 * 1024;

    CCurlHttpBase();
    // `caFile` empty: the system's trusted certificates. `connectTimeoutMs` and
    // `timeoutSeconds` 0: libcurl's default connect timeout and no overall limit.
    CCurlHttpBase(std::string url, std::string caFile, std::int32_t connectTimeoutMs, std::int32_t timeoutSeconds,
                  bool debug);
    ~CCurlHttpBase() override = default;
    CCurlHttpBase(const CCurlHttpBase&) = delete;
    CCurlHttpBase& operator=(const CCurlHttpBase&) = delete;

    // Runs the request; true when the transfer succeeded and the server answered with a 2xx
    // status. A redirect is not followed: it fails like any other status ("the server answered
    // 302 Found"). On false, LastError() says why.
    bool Perform();

    const std::string& ReceivedBody() const { return m_strBody; }
    // The status the server answered with, as "302 Found" (its number and the server's reason,
    // printable ASCII only), or empty before an answer.
    const std::string& AnsweredStatus() const { return m_strStatus; }
    // The longest answer accepted; a longer one fails the request ("the answer is longer
    // than N bytes") as soon as it passes the bound.
    void SetMaxBodyBytes(std::size_t bytes) { m_nMaxBodyBytes = bytes; }

    void SetUrl(std::string url) { m_strUrl = std::move(url); }
    void SetProxy(std::string proxy) { m_strProxy = std::move(proxy); }

    // Appends one header line; false when the list cannot grow. A list started here replaces
    // the two default headers, which are added only when there is no list at all.
    bool AddHeader(const char* line);
    void FreeHeaders() { m_pHeaders.reset(); }

    // Without `keep`, frees the header list and the handle now rather than at destruction.
    void Cleanup(bool keep);

protected:
    // Options every request sets, in a fixed order; false (with the last error) at the first
    // option libcurl refuses.
    virtual bool SetCommonOptions();
    virtual bool SetMethodOptions() { return true; }
    virtual bool BeforePerform() { return true; }
    virtual bool AfterPerform();

    virtual int OnDebug(curl_infotype type, const char* text, std::size_t size);
    virtual std::size_t OnWrite(const char* data, std::size_t size, std::size_t count);

    // Sets one option; on failure libcurl's text becomes the last error.
    template <typename Value>
    bool SetOption(CURLoption option, Value value) {
        const CURLcode code = curl_easy_setopt(m_hCurl.get(), option, value);
        if (code != CURLE_OK) SetCurlError(code);
        return code == CURLE_OK;
    }
    void SetCurlError(CURLcode code);

private:
    bool Prepare();
    void Reset();
    bool initCurl();
    bool InitHeaders();

    static std::size_t WriteThunk(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t HeaderThunk(char* data, std::size_t size, std::size_t count, void* self);
    static int DebugThunk(CURL* handle, curl_infotype type, char* text, std::size_t size, void* self);

    CurlEasyPtr m_hCurl;
    CurlSlistPtr m_pHeaders;
    std::int32_t m_nConnectTimeoutMs = 0;
    std::int32_t m_nTimeoutSeconds = 0;
    bool m_bDebug = false;
    std::string m_strUrl;
    std::string m_strCaFile;
    std::string m_strBody;
    std::size_t m_nMaxBodyBytes = kDefaultMaxBodyBytes;
    bool m_bBodyTooLong = false;
    std::string m_strStatus;
    std::string m_strProxy;
    char m_szErrorDetail[CURL_ERROR_SIZE] = {};
};

// A POST of a form body (application/x-www-form-urlencoded).
class CCurlHttpPost : public CCurlHttpBase {
public:
    using CCurlHttpBase::CCurlHttpBase;
    void SetFormBody(std::string body) { m_strFormBody = std::move(body); }

protected:
    bool SetMethodOptions() override;

private:
    std::string m_strFormBody;
};

// A plain GET.
class CCurlHttpQuery : public CCurlHttpBase {
public:
    using CCurlHttpBase::CCurlHttpBase;
};

}  // namespace vt
