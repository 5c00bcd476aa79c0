#pragma once
// The engine's web request: one exchange with an address (GET or POST with an upload body and request
// headers), its response kept in memory (status, headers, body) and its outcome (done, an error kind
// and its text). The managed DurezWebRequest, its download handler and its asynchronous operation
// each hold a reference; the request manager holds one while the request runs.
//
// Life: made, configured (upload data, headers), sent once (Send picks the transport by the scheme and
// begins it), reported into by the transport, and completed by the manager on the main thread
// (DurezWebRequestManager.h), after which IsDone is true and the response is final. Abort ends a
// running request with the "Request aborted" error.
//
// Bounds: a response body past kMaxWebResponseBytes ends the request with an error instead of
// growing without limit; an address past kMaxWebRequestUrlBytes is refused when sent.
//
// Threads: configuration, Send, Abort and the completion on the main thread; transport reports on any
// thread (a mutex guards the response state); the getters from any thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"

class DurezWebRequestAsyncOperation;

inline constexpr size_t kMaxWebResponseBytes = size_t(256) << 20;
inline constexpr size_t kMaxWebRequestUrlBytes = 64 * 1024;

enum class WebRequestMethod : uint8_t
{
    kGet,
    kPost,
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
};

// The error kind's text ("Request aborted"); null for kNone and kHttpError (whose text is the status
// line, see GetErrorText).
const char* WebRequestErrorText(WebRequestError error);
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
    void SetUploadData(std::vector<uint8_t> bytes, const std::string& contentType);
    void SetRequestHeader(const std::string& name, const std::string& value);
    void SetTimeoutSeconds(double seconds) { m_TimeoutSeconds = seconds; }
    double GetTimeoutSeconds() const { return m_TimeoutSeconds; }
    // A chunked body is produced for the transport as it goes (TransportNextUploadChunk), sent
    // without a length; otherwise the body goes whole with its Content-Length.
    void SetChunkedTransfer(bool chunked) { m_Chunked = chunked; }
    bool IsChunkedTransfer() const { return m_Chunked; }
    // A certificate handler decides about a server certificate the system does not trust (its chain
    // reaches no known root): it gets the leaf's DER bytes and answers true to accept it. It is
    // called on the transport's thread. Without one, such certificates are refused.
    using CertificateHandler = std::function<bool(const uint8_t* der, size_t length)>;
    void SetCertificateHandler(CertificateHandler handler) { m_CertificateHandler = std::move(handler); }
    bool HasCertificateHandler() const { return static_cast<bool>(m_CertificateHandler); }

    // Begins the exchange; false (logged, the request then done with its error) when it was sent
    // before or its address cannot be used. A "file:" exchange is finished when Send returns.
    bool Send();
    // Ends a running request with kAborted; nothing for one not running.
    void Abort();
    // Blocks until the transport's last report arrived or `seconds` passed; true when it arrived.
    // The request still completes in the next web-request update. Any thread but the transport's.
    bool WaitForFinish(double seconds) const;

    // ---- what the transport reads ----
    const std::string& GetUrl() const { return m_Url; }
    WebRequestMethod GetMethod() const { return m_Method; }
    const char* GetMethodText() const { return m_Method == WebRequestMethod::kPost ? "POST" : "GET"; }
    const std::vector<uint8_t>& GetUploadData() const { return m_UploadData; }
    const std::vector<std::pair<std::string, std::string>>& GetRequestHeaders() const
    {
        return m_RequestHeaders;
    }

    // ---- the outcome (any thread) ----
    WebRequestState GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsDone() const { return GetState() == WebRequestState::kDone; }
    WebRequestError GetError() const;
    // The error's text: the kind's text, or for an HTTP error "HTTP/1.1 <status> <reason>"; "" without.
    std::string GetErrorText() const;
    // True when the exchange failed in transport (an error other than an HTTP status).
    bool IsNetworkError() const;
    bool IsHttpError() const { return GetError() == WebRequestError::kHttpError; }
    int64_t GetResponseCode() const;
    uint64_t GetDownloadedBytes() const;
    std::vector<uint8_t> GetDownloadData() const;
    // The value of the response header (names compared without case), or false.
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
    // False without a handler or for bytes that are not one DER certificate structure; else the
    // handler's answer.
    bool ValidateCertificate(const uint8_t* der, size_t length) const;

    // ---- the manager's side (main thread) ----
    // Completes a finished request: IsDone becomes true, then the operation's completion event runs.
    void Complete();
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
    bool TimedOutLocked() const;

    std::atomic<int32_t> m_RefCount{1};
    std::string m_Url;
    WebRequestMethod m_Method;
    std::vector<uint8_t> m_UploadData;
    std::vector<std::pair<std::string, std::string>> m_RequestHeaders;
    double m_TimeoutSeconds = 0.0; // 0: no timeout
    bool m_Chunked = false;
    CertificateHandler m_CertificateHandler;
    WebRequestTransport* m_Transport = nullptr;
    DurezWebRequestAsyncOperation* m_Operation = nullptr; // a reference of its own, or null

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_FinishedEvent;
    std::atomic<WebRequestState> m_State{WebRequestState::kNew};
    WebRequestError m_Error = WebRequestError::kNone;
    int64_t m_ResponseCode = 0;
    std::vector<std::pair<std::string, std::string>> m_ResponseHeaders;
    std::vector<uint8_t> m_Download;
    uint64_t m_ExpectedLength = 0;
    size_t m_UploadOffset = 0;
    uint64_t m_UploadSent = 0;
    uint64_t m_SentAtTicks = 0;
};
