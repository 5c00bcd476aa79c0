#pragma once
// The engine's web request: one exchange with an address (GET or POST with an upload body and request
// headers), its response kept in memory (status, headers, body) and its outcome (done, an error kind
// and its text). The managed DurezWebRequest, its download handler and its asynchronous operation
// each hold a reference; the request manager holds one while the request runs.
//
// Life: made, configured (address, method, headers, upload and download handlers), sent once (Send picks the
// transport by the scheme and begins it), reported into by the transport, and completed by the manager on the
// main thread (DurezWebRequestManager.h), after which IsDone is true and the response is final. Abort ends a
// running request with the "Request aborted" error.
//
// Configuration is refused once the request was sent: each setter answers kCannotModifyRequest then,
// and otherwise the web error code of its own checks (WebErrorCodes.h), kOk when the change was
// made. Without a download handler the request keeps the response body itself.
//
// Sending adds the engine's headers: "X-Durez-Version" ("2018.2.18f1") always, and with an upload
// handler a "Content-Type" unless the script set one (even an empty one): the handler's type, else
// "application/octet-stream".
//
// Redirects are followed in the web-request update: a response that IsRedirect (WebRequestHeaders.h)
// is counted against the redirect limit (the 33rd fails with "Redirect limit exceeded"), needs a
// "Location" ("Encountered invalid redirect ..." without one), whose value (made absolute by the
// host connection) is the next address; it must be "http:" or "https:" ("Malformed URL" otherwise,
// so no redirect ever reads a local file). 302 and 303 go on as GET; the body goes again only after
// a 307. A redirect hop's own body is never delivered. The response code is the last hop's.
//
// Bounds: a response body past kMaxWebResponseBytes ends the request with an error instead of
// growing without limit; an address past kMaxWebRequestUrlBytes is refused when sent.
//
// Threads: configuration, Send, Abort and the completion on the main thread; transport reports on any
// thread (a mutex guards the response state); the getters from any thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Modules/DurezWebRequest/Public/WebErrorCodes.h"
#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"

class DownloadHandler;
class DurezWebRequestAsyncOperation;
class UploadHandler;

inline constexpr size_t kMaxWebResponseBytes = size_t(256) << 20;
inline constexpr size_t kMaxWebRequestUrlBytes = 64 * 1024;
inline constexpr const char* kWebRequestEngineVersion = "2018.2.18f1";
inline constexpr const char* kDefaultWebUploadContentType = "application/octet-stream";

// The values scripts pass; kCustom stands for the custom method text.
enum class WebRequestMethod : int32_t
{
    kGet = 0,
    kPost = 1,
    kPut = 2,
    kHead = 3,
    kCustom = 4,
};

enum class WebRequestState : uint8_t
{
    kNew,      // not sent yet
    kRunning,  // sent; the transport reports
    kFinished, // the transport's last report arrived; the manager completes it next
    kDone,     // completed on the main thread: the response is final
};

// The request's error kind; kNone while no error occurred.
enum class WebRequestError : int32_t
{
    kNone = 0,
    kUnknown,
    kMalformedUrl,
    kUnsupportedProtocol,
    kCannotResolveHost,
    kCannotConnect,
    kTimeout,
    kAborted,
    kSslFailure,
    kReadFailure,
    kWriteFailure,
    kFileNotFound,
    kFileRefused,
    kResponseTooLarge,
    kAlreadySent,
    kHttpError,
    kAuthenticationCancelled,
    kTooManyRedirects,
    kInvalidRedirect,
    kInvalidMethod,
};

// The error kind's text ("Request aborted"); null for kNone and kHttpError (whose text is the status
// line, see GetErrorText).
const char* WebRequestErrorText(WebRequestError error);
// The web error code scripts see for an error kind: kOk for kNone and kHttpError (whose outcome is
// the status).
WebErrorCode WebErrorCodeOf(WebRequestError error);
// The reason phrase of an HTTP status ("Not Found"); "" for one without a standard phrase.
const char* HttpStatusReason(int64_t status);

class DurezWebRequest
{
public:
    // A new request with one reference (the caller's).
    static DurezWebRequest* Create(const std::string& url, WebRequestMethod method);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // ---- configuration (before Send; main thread) ----
    // kInvalidMethod for kCustom (SetCustomMethod names one) or a value outside the list.
    WebErrorCode SetMethod(WebRequestMethod method);
    // The method becomes kCustom with this text; kInvalidMethod unless it is a non-empty token (it
    // goes into the request line as it is).
    WebErrorCode SetCustomMethod(const std::string& method);
    // The text is checked when the request is sent.
    WebErrorCode SetUrl(const std::string& url);
    // The header rules of WebRequestHeaders.h; an existing header of the name (compared without
    // case) gets the new value, or with `replace` false the new value after the old one and ", ".
    WebErrorCode SetHeader(const std::string& name, const std::string& value, bool replace);
    // The handler gets a reference of the request's; the one it replaces loses it. Null detaches.
    WebErrorCode SetUploadHandler(UploadHandler* handler);
    WebErrorCode SetDownloadHandler(DownloadHandler* handler);
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    // The body as a raw upload handler over a copy of the bytes, and the Content-Type header unless
    // contentType is empty; refusals are logged.
    void SetUploadData(std::vector<uint8_t> bytes, const std::string& contentType);
    // SetHeader replacing; a refusal is logged with its text.
    void SetRequestHeader(const std::string& name, const std::string& value);
    void SetTimeoutSeconds(double seconds) { m_TimeoutSeconds = seconds; }
    double GetTimeoutSeconds() const { return m_TimeoutSeconds; }
    // A chunked body is produced for the transport as it goes (TransportNextUploadChunk), sent
    // without a length; otherwise the body goes whole with its Content-Length.
    WebErrorCode SetChunkedTransfer(bool chunked);
    bool IsChunkedTransfer() const { return m_Chunked; }
    // A certificate handler decides about a server certificate the system does not trust (its chain
    // reaches no known root): it gets the leaf's DER bytes and answers true to accept it. It is
    // called on the transport's thread. Without one, such certificates are refused.
    using CertificateCallback = std::function<bool(const uint8_t* der, size_t length)>;
    void SetCertificateHandler(CertificateCallback handler) { m_CertificateHandler = std::move(handler); }
    bool HasCertificateHandler() const { return static_cast<bool>(m_CertificateHandler); }

    // Begins the exchange; false (logged, the request then done with its error) when it was sent
    // before or its address cannot be used, and false without a log when it was aborted before (it
    // then completes with kAborted, nothing sent). A "file:" exchange is finished when Send returns.
    bool Send();
    // Ends a running request with kAborted; a request not sent yet keeps kAborted for its send; nothing
    // for one that finished. The download handler hears of the first abort (OnAbort).
    void Abort();
    // Blocks until the transport's last report arrived or `seconds` passed; true when it arrived.
    // The request still completes in the next web-request update. Any thread but the transport's.
    bool WaitForFinish(double seconds) const;

    // ---- what the transport reads ----
    const std::string& GetUrl() const { return m_Url; }
    WebRequestMethod GetMethod() const { return m_Method; }
    const char* GetMethodText() const;
    // The upload handler's body; empty without one.
    const std::vector<uint8_t>& GetUploadData() const;
    const WebHeaderPairs& GetRequestHeaders() const { return m_Headers.Pairs(); }
    const HeaderHelper& GetRequestHeaderHelper() const { return m_Headers; }
    // The redirects this request followed so far.
    int32_t GetRedirectCount() const { return m_Redirects.GetRedirectCount(); }

    // ---- the outcome (any thread) ----
    WebRequestState GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsDone() const { return GetState() == WebRequestState::kDone; }
    bool IsModifiable() const { return GetState() == WebRequestState::kNew; }
    // Sent and not completed yet.
    bool IsExecuting() const
    {
        const WebRequestState state = GetState();
        return state == WebRequestState::kRunning || state == WebRequestState::kFinished;
    }
    WebRequestError GetError() const;
    WebErrorCode GetWebErrorCode() const { return WebErrorCodeOf(GetError()); }
    // The error's text: the kind's text, or for an HTTP error "HTTP/1.1 <status> <reason>"; "" without.
    std::string GetErrorText() const;
    // True when the exchange failed in transport (an error other than an HTTP status).
    bool IsNetworkError() const;
    bool IsHttpError() const { return GetError() == WebRequestError::kHttpError; }
    int64_t GetResponseCode() const;
    uint64_t GetDownloadedBytes() const;
    // The download handler's bytes (empty for a handler that keeps none), or without a handler the
    // body the request kept.
    std::vector<uint8_t> GetDownloadData() const;
    // The value of the last response's header (names compared without case; a header the response
    // repeated is its values joined by ","), or false.
    bool GetResponseHeader(const std::string& name, std::string& value) const;
    float GetDownloadProgress() const;
    float GetUploadProgress() const;

    // ---- transport reports (any thread; see WebRequestTransport.h) ----
    const uint8_t* NextUploadChunk(size_t& size);
    void UploadConsumed(size_t count);
    void ReportUploadProgress(uint64_t sent, uint64_t expected);
    void ReportResponse(uint64_t expectedLength);
    void ReportStatus(int32_t status);
    void ReportHeader(const char* name, const char* value);
    void ReportData(const uint8_t* bytes, size_t length, uint64_t expectedLength);
    void ReportError(WebRequestError error);
    void ReportFinished();
    // False without a handler or for bytes that are not one DER certificate (parsed through the TLS
    // interface before the handler sees them; logged); else the handler's answer.
    bool ValidateCertificate(const uint8_t* der, size_t length) const;

    // ---- the manager's side (main thread) ----
    // Completes a finished request: IsDone becomes true, then the operation's completion event runs.
    // A finished redirect hop instead begins the next hop (false: the request runs on).
    bool Complete();
    // As Complete, without the operation's completion event (the engine's shutdown: the scripts the
    // event would run may be gone).
    void CompleteSilently();
    void SetOperation(DurezWebRequestAsyncOperation* operation);
    DurezWebRequestAsyncOperation* GetOperation() const { return m_Operation; }

    // Public for the label's deleter; callers release their reference instead.
    DurezWebRequest(const std::string& url, WebRequestMethod method);
    ~DurezWebRequest();

private:
    // Under m_Mutex: the first final report wins.
    void FinishLocked(WebRequestError error);
    // Adds the engine's headers before the first hop.
    void SetEngineHeaders();
    // A finished hop that is a redirect: true when the next hop began; a refused redirect becomes
    // the request's error.
    bool FollowRedirect();
    // Nothing when the hop is no redirect; kNone when the next hop began; else the refusal.
    std::optional<WebRequestError> BeginRedirectHop();
    // The download handler learns how the request ended.
    void FinishDownloadHandler();
    bool TimedOutLocked() const;

    std::atomic<int32_t> m_RefCount{1};
    std::string m_Url;
    WebRequestMethod m_Method;
    std::string m_CustomMethod; // the method's text for kCustom
    HeaderHelper m_Headers;
    RedirectHelper m_Redirects;
    bool m_SendBody = true;        // false after a redirect that drops the body
    double m_TimeoutSeconds = 0.0; // 0: no timeout
    bool m_Chunked = false;
    CertificateCallback m_CertificateHandler;
    UploadHandler* m_UploadHandler = nullptr;     // a reference of the request's, or null
    DownloadHandler* m_DownloadHandler = nullptr; // a reference of the request's, or null
    WebRequestTransport* m_Transport = nullptr;
    DurezWebRequestAsyncOperation* m_Operation = nullptr; // a reference of its own, or null

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_FinishedEvent;
    std::atomic<WebRequestState> m_State{WebRequestState::kNew};
    WebRequestError m_Error = WebRequestError::kNone;
    ResponseHelper m_Responses;      // one entry per hop
    std::vector<uint8_t> m_Download; // the body, without a download handler
    uint64_t m_DownloadedBytes = 0;
    uint64_t m_ExpectedLength = 0;
    uint64_t m_UploadSent = 0;
    uint64_t m_SentAtTicks = 0;
};
