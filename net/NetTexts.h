#pragma once
// The texts the HTTP client records, in one place.

namespace vt::net_texts {

inline constexpr const char* kNoCurlHandle = "Error:无法初始化curlCCurlHttpBase::initCurl";

}  // namespace vt::net_texts
