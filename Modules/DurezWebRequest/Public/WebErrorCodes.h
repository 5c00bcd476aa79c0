#pragma once
// The web error codes scripts see: what the request's setters answer (0 when the change was made)
// and what a request that failed in transport holds as its error. One list gives the enumeration and
// the texts; codes outside it (0, 1 and past the last) have no text.
//
// Threads: constants and a pure lookup; any thread.

#include <cstdint>

#define WEB_ERROR_CODES(X)                                                                                   \
    X(kUnknown, 2, "Unknown Error")                                                                          \
    X(kSdkError, 3, "Backend Initialization Error")                                                          \
    X(kUnsupportedProtocol, 4, "Unsupported Protocol")                                                       \
    X(kMalformedUrl, 5, "Malformed URL")                                                                     \
    X(kCannotResolveProxy, 6, "Cannot resolve proxy")                                                        \
    X(kCannotResolveHost, 7, "Cannot resolve destination host")                                              \
    X(kCannotConnectToHost, 8, "Cannot connect to destination host")                                         \
    X(kAccessDenied, 9, "Access denied")                                                                     \
    X(kGenericHttpError, 10, "Generic/unknown HTTP error")                                                   \
    X(kWriteError, 11, "Unable to write data")                                                               \
    X(kReadError, 12, "Unable to read data")                                                                 \
    X(kOutOfMemory, 13, "Out of memory")                                                                     \
    X(kTimeout, 14, "Request timeout")                                                                       \
    X(kHttpPostError, 15, "Error during HTTP POST transmission")                                             \
    X(kSslCannotConnect, 16, "Unable to complete SSL connection")                                            \
    X(kAborted, 17, "Request aborted")                                                                       \
    X(kTooManyRedirects, 18, "Redirect limit exceeded")                                                      \
    X(kReceivedNoData, 19, "Received no data in response")                                                   \
    X(kSslNotSupported, 20, "Destination host does not support SSL")                                         \
    X(kFailedToSendData, 21, "Failed to transmit data")                                                      \
    X(kFailedToReceiveData, 22, "Failed to receive data")                                                    \
    X(kSslCertificateError, 23, "Destination host has an erroneous SSL certificate")                         \
    X(kSslCipherNotAvailable, 24, "Unable to load SSL Cipher for verification")                              \
    X(kSslCACertError, 25, "SSL CA certificate error")                                                       \
    X(kUnrecognizedContentEncoding, 26, "Unrecognized content-encoding")                                     \
    X(kLoginFailed, 27, "Login failed")                                                                      \
    X(kSslShutdownFailed, 28, "SSL shutdown failed")                                                         \
    X(kRedirectLimitInvalid, 29, "Redirect limit is invalid")                                                \
    X(kInvalidRedirect, 30, "Encountered invalid redirect (missing Location header?)")                       \
    X(kCannotModifyRequest, 31, "Cannot modify request at this time")                                        \
    X(kHeaderNameContainsInvalidCharacters, 32, "Header name contains invalid characters")                   \
    X(kHeaderValueContainsInvalidCharacters, 33, "Header value contains invalid characters")                 \
    X(kCannotOverrideSystemHeaders, 34, "Cannot override system-specified headers")                          \
    X(kAlreadySent, 35, "Request already transmitted")                                                       \
    X(kInvalidMethod, 36, "Invalid HTTP Method")                                                             \
    X(kNotImplemented, 37, "Not implemented")                                                                \
    X(kNoInternetConnection, 38, "No Internet Connection")

enum class WebErrorCode : int32_t
{
    kOk = 0,
#define WEB_ERROR_CODE_ENUM(name, value, text) name = value,
    WEB_ERROR_CODES(WEB_ERROR_CODE_ENUM)
#undef WEB_ERROR_CODE_ENUM
};

// The failure codes of the platform's URL loading (the phone's, which the host connection reports in
// their place) and the web error codes they become; every other platform code becomes kUnknown.
WebErrorCode WebErrorCodeOfPlatformCode(int32_t platformCode);

// The code's text; null for kOk and for a value outside the list.
const char* GetWebErrorString(int32_t code);
inline const char* GetWebErrorString(WebErrorCode code)
{
    return GetWebErrorString(static_cast<int32_t>(code));
}
