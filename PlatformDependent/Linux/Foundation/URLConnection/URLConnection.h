#pragma once
// The host's URL connection: one HTTP or HTTPS exchange over libcurl, reported to a delegate, in
// place of the phone's URL loading. Connections run on one process-wide queue: a thread driving a
// curl multi handle, made on the first start; every delegate call comes from that thread.
//
// Policy, the same for every connection:
// - Hosts: a connection reaches only a host on the boot option "web-allowed-hosts" (a
//   comma-separated list of names or addresses, compared without case; empty by default, so nothing
//   is contacted). Another host fails with kCannotConnect before any socket opens.
// - Redirects are reported, never followed: a 3xx response goes to DidReceiveResponse with its
//   "Location" made absolute and an expected length of 0, then the exchange finishes.
// - Credentials: a 401 asks the delegate once per attempt; an answer repeats the exchange with them
//   (basic authentication), a refusal fails with kAuthenticationCancelled.
// - Certificates: verified by libcurl against the system's CA list, never skipped. A request that
//   wants the certificate callback hands the leaf certificate (DER) of a chain that fails only for
//   want of a known root (self-signed, or an unknown issuer) to the delegate, whose answer decides;
//   any other verification failure stays a failure, and such exchanges resume no TLS session.
// - Bounds: a response body past the download cap (SetURLConnectionMaxDownloadBytes, 64 MiB by
//   default) fails with kResponseTooLarge; the request's timeout bounds the whole exchange.
// - Bodies: one in memory goes with "Content-Length"; a streamed one is pulled from the delegate
//   1,024 bytes at a time and sent chunked.
//
// Life: Create, Start once, then Cancel at any time (a cancel before the start means it never
// starts); destroy with Destroy, which returns only when no delegate call can come any more.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kWebAllowedHostsBootOption = "web-allowed-hosts";
inline constexpr size_t kURLConnectionUploadChunkBytes = 1024;

enum class URLConnectionError : int32_t
{
    kCannotResolveHost = 1,
    kCannotConnect = 2,
    kTimeout = 3,
    kSslFailure = 4,
    kReadFailure = 5,
    kWriteFailure = 6,
    kResponseTooLarge = 9,
    kAuthenticationCancelled = 10,
    kMalformedUrl = 11,
    kUnknown = 12,
};

using URLHeaders = std::vector<std::pair<std::string, std::string>>;

struct URLRequest
{
    std::string url;
    std::string method = "GET";
    URLHeaders headers;
    std::vector<uint8_t> body;  // sent with Content-Length when not streamed
    bool streamedBody = false;  // pull the body from the delegate, chunked
    uint64_t timeoutSeconds = 0; // 0: none
    bool wantCertificateCallback = false;
};

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    // The response head (for a redirect, its 3xx with "Location" absolute).
    virtual void DidReceiveResponse(int32_t status, const URLHeaders& headers, uint64_t expectedLength) = 0;
    virtual void DidReceiveData(const uint8_t* bytes, size_t length) = 0;
    virtual void DidSendBodyData(uint64_t totalWritten, uint64_t totalExpected) = 0;
    // Up to `capacity` bytes of a streamed body into `buffer`; 0 ends it.
    virtual size_t NextBodyChunk(uint8_t* buffer, size_t capacity) = 0;
    // A 401 on attempt `attempt` (1 first): true with credentials to try them.
    virtual bool AnswerChallenge(int attempt, std::string& user, std::string& password) = 0;
    // The leaf certificate of a chain with no known root (only with wantCertificateCallback): true
    // accepts it.
    virtual bool ValidateCertificate(const uint8_t* der, size_t length)
    {
        (void)der;
        (void)length;
        return false;
    }
    virtual void DidFail(URLConnectionError error) = 0;
    virtual void DidFinish() = 0;
};

struct URLConnection;

// A connection of the request, not started; the delegate must outlive it.
URLConnection* URLConnectionCreate(URLRequest request, URLConnectionDelegate& delegate);
void URLConnectionStart(URLConnection& connection);
void URLConnectionCancel(URLConnection& connection);
// Cancels when running, waits until the queue let go of it, and frees it.
void URLConnectionDestroy(URLConnection* connection);

// The outcome of a whole exchange.
struct URLResponse
{
    int32_t status = 0; // 0 when no response came
    URLHeaders headers;
    std::vector<uint8_t> data;
    bool failed = false;
    URLConnectionError error = URLConnectionError::kUnknown; // when failed
};

// Sends the request as one exchange on the connection queue and calls `completion` with the
// response, its data and its error on the queue's thread once it ended (the application layer's
// asynchronous URL request; a host off the list is refused at once, on the caller's thread). The
// connection frees itself after the call; the completion must not wait for the queue.
void CustomSendAsynchronousRequest(URLRequest request, std::function<void(const URLResponse&)> completion);

// True when the boot option lists the URL's host.
bool URLConnectionHostAllowed(const std::string& url);
void SetURLConnectionMaxDownloadBytes(uint64_t bytes);
uint64_t GetURLConnectionMaxDownloadBytes();
