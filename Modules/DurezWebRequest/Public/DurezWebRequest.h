#pragma once
// The engine's web request: one exchange with an address (GET or POST with an upload body and request
// headers), its response kept in memory (status, headers, body) and its outcome: its state (1 to 5,
// WebRequestState) and its web error code (WebErrorCodes.h), stored only by a compare-and-swap from
// 0 or 1, so the first error stays. The managed DurezWebRequest, its download handler and its asynchronous
// operation each hold a reference; the step chain holds one while it runs.
//
// Life: made, configured (address, method, headers, upload and download handlers) and sent once on the
// main thread. Begin pushes the step chain (Prepare, Transmit, Finish) and schedules its runner on the
// background job queue; the runner pops and runs one step after another under the step mutex, one at
// a time per request. Prepare adds the engine's headers, starts the download handler and picks the
// transport by the scheme; Transmit starts one hop and pauses the chain (a null entry) until the
// transport's final report schedules the runner again; HandleResponse follows a redirect (pushing the
// next Transmit); Finish waits while the download handler is busy (polled every 0.01 s), tells it how
// the transfer ended (its content completed on the main thread when it asks for that) and Finalize
// writes the final state (3, 4 or 5 by the error code, so IsDone turns true on the worker) and queues
// the operation's completion event for the main thread ("EarlyUpdate/ExecuteMainThreadJobs").
// Without a background queue (tools and tests that make no job system) the web-request update runs
// the runners and the main-thread calls instead (DurezWebRequestManager.h).
//
// Abort ends a running request with "Request aborted" (17); a request aborted before its send is
// done in the send itself, nothing transmitted.
//
// Configuration is refused once the request was sent: each setter answers kCannotModifyRequest then,
// and otherwise the web error code of its own checks (WebErrorCodes.h), kOk when the change was
// made. Without a download handler the request keeps the response body itself.
//
// Sending adds the engine's headers: "X-Durez-Version" ("2018.2.18f1") always, and with an upload
// handler a "Content-Type" unless the script set one (even an empty one): the handler's type, else
// "application/octet-stream".
//
// Redirects: a response that IsRedirect (WebRequestHeaders.h) is counted against the redirect limit
// (the 33rd fails with "Redirect limit exceeded"), needs a "Location" ("Encountered invalid redirect
// ..." without one), whose value (made absolute by the host connection) is the next address; it must
// be "http:" or "https:" ("Malformed URL" otherwise, so no redirect ever reads a local file). 302 and
// 303 go on as GET; the body goes again only after a 307. A redirect hop's own body is never
// delivered. The response code is the last hop's.
//
// Bounds: a response body past kMaxWebResponseBytes ends the request with an error instead of
// growing without limit; an address past kMaxWebRequestUrlBytes is refused when sent.
//
// Threads: configuration, Send and the completion event on the main thread; Abort from any thread
// (it never takes the step mutex); the steps on a background worker; transport reports on any
// thread (a mutex guards the response state, never held while a step waits); the getters from any
// thread.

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
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class CertificateHandler;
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

// The request's life, in the numbers scripts see. It only moves forward: 1 -> 2 when sent, 2 -> 3, 4 or 5
// when completed on the main thread; a request aborted before its send goes 1 -> 4 in the send.
enum class WebRequestState : int32_t
{
    kModifiable = 1,   // made, not sent yet
    kExecuting = 2,    // sent; the transport reports, then the manager completes it
    kDone = 3,         // done without error (the error code 0 or 1)
    kNetworkError = 4, // done with an error other than kGenericHttpError
    kHttpError = 5,    // done with kGenericHttpError (a final status of 400 or more)
};

// The state a request completes in with this error code.
WebRequestState WebRequestFinalStateOf(WebErrorCode code);
// The code that says "finished early without error": a download handler declared its content
// complete before anything was transmitted. It is no error, like kOk.
inline constexpr WebErrorCode kWebFinishedEarly = static_cast<WebErrorCode>(1);
// The reason phrase of an HTTP status ("Not Found"); "" for one without a standard phrase.
const char* HttpStatusReason(int64_t status);

class DurezWebRequest
{
public:
    // A new request with one reference (the caller's).
    static DurezWebRequest* Create(const std::string& url, WebRequestMethod method);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Retain unless the last reference is gone already (the request is being destroyed): for the
    // manager's walk over its live list.
    bool TryRetain();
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
    // The request keeps a reference of its own; the same handler again changes nothing, another
    // one replaces (and releases) it, null removes it. Only before the send (else
    // kCannotModifyRequest).
    WebErrorCode SetCertificateHandler(CertificateHandler* handler);
    CertificateHandler* GetCertificateHandler() const { return m_CertificateHandler; }
    // A handler over a callback, for native callers.
    using CertificateCallback = std::function<bool(const uint8_t* der, size_t length)>;
    WebErrorCode SetCertificateHandler(CertificateCallback callback);
    bool HasCertificateHandler() const { return m_CertificateHandler != nullptr; }

    // Sends the request: kAlreadySent (logged) when it is not modifiable; the stored error when it
    // was aborted before (the request is then done at once in state 4, nothing sent, its operation
    // given up); else kOk, the step chain is pushed and its runner scheduled: what goes wrong from
    // here (an address that cannot be used, the transport's failures, HTTP errors) becomes its error
    // code when it completes.
    WebErrorCode Begin();
    // Begin for native callers: false when it answered an error, or when the address will be refused
    // (the prepare step logs it and the request completes with that error).
    bool Send();
    // Stores kAborted unless an error is stored already; a running request's transport is aborted and
    // the request completes with it; a request not sent yet keeps it for its send; nothing for one
    // that is done. The download handler hears of the first abort that took effect (OnAbort).
    void Abort();
    // Blocks until the current hop's last report arrived or the request is done, or `seconds`
    // passed; true when it did. A sent request whose first hop has not started yet (its steps wait
    // for a worker) is waited for too. Any thread but the transport's.
    bool WaitForFinish(double seconds) const;
    // Blocks until the request is done (its final state written) or `seconds` passed.
    bool WaitForDone(double seconds) const;

    // ---- what the transport reads ----
    // A copy: a redirect step on a worker may change it meanwhile.
    std::string GetUrl() const;
    WebRequestMethod GetMethod() const { return m_Method.load(std::memory_order_acquire); }
    const char* GetMethodText() const;
    // The upload handler's body; empty without one.
    const std::vector<uint8_t>& GetUploadData() const;
    const WebHeaderPairs& GetRequestHeaders() const { return m_Headers.Pairs(); }
    const HeaderHelper& GetRequestHeaderHelper() const { return m_Headers; }
    // The redirects this request followed so far.
    int32_t GetRedirectCount() const { return m_Redirects.GetRedirectCount(); }

    // ---- the outcome (any thread) ----
    WebRequestState GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsDone() const { return GetState() >= WebRequestState::kDone; }
    bool IsModifiable() const { return GetState() == WebRequestState::kModifiable; }
    // Sent and not completed yet.
    bool IsExecuting() const { return GetState() == WebRequestState::kExecuting; }
    // The error code: kOk or kWebFinishedEarly (no error), else the first error stored. It only moves
    // away from those two: every writer goes through StoreError.
    WebErrorCode GetError() const
    {
        return static_cast<WebErrorCode>(m_Error.load(std::memory_order_acquire));
    }
    // Stores `code` while the error code is 0 or 1 (compare-and-swap); false when an error was there
    // first, which then stays.
    bool StoreError(WebErrorCode code);
    // The error's text (GetWebErrorString), for kGenericHttpError "HTTP/1.1 <status> <reason>"; ""
    // without an error.
    std::string GetErrorText() const;
    // Done, and failed in transport (state 4) or with an HTTP error status (state 5).
    bool IsNetworkError() const { return GetState() == WebRequestState::kNetworkError; }
    bool IsHttpError() const { return GetState() == WebRequestState::kHttpError; }
    // The transport's last report arrived: the next update completes the request.
    bool IsTransportFinished() const { return m_TransportFinished.load(std::memory_order_acquire); }
    int64_t GetResponseCode() const;
    uint64_t GetDownloadedBytes() const;
    // The download handler's bytes (empty for a handler that keeps none), or without a handler the
    // body the request kept.
    std::vector<uint8_t> GetDownloadData() const;
    // The value of the last response's header (names compared without case; a header the response
    // repeated is its values joined by ","), or false.
    bool GetResponseHeader(const std::string& name, std::string& value) const;
    // A copy of every header of the first response the request recorded (before any redirect it
    // followed); empty before one arrived.
    WebHeaderPairs GetFirstResponseHeaders() const;
    float GetDownloadProgress() const;
    float GetUploadProgress() const;
    // The upload handler's read position (the body bytes handed to the transport so far); 0 without
    // a handler.
    uint64_t GetUploadedBytes() const;

    // ---- transport reports (any thread; see WebRequestTransport.h) ----
    const uint8_t* NextUploadChunk(size_t& size);
    void UploadConsumed(size_t count);
    void ReportUploadProgress(uint64_t sent, uint64_t expected);
    void ReportResponse(uint64_t expectedLength);
    void ReportStatus(int32_t status);
    void ReportHeader(const char* name, const char* value);
    void ReportData(const uint8_t* bytes, size_t length, uint64_t expectedLength);
    void ReportError(WebErrorCode error);
    void ReportFinished();
    // False without a handler or for bytes that are not one DER certificate (parsed through the TLS
    // interface before the handler sees them; logged); else the handler's answer.
    bool ValidateCertificate(const uint8_t* der, size_t length) const;

    // ---- the step chain ----
    // Pops and runs steps under the step mutex until a null entry (paused: whoever pushed it
    // schedules the runner again) or the end (the chain's reference is dropped). A background job,
    // or the web-request update without a background queue.
    void RunSteps();
    void SetOperation(DurezWebRequestAsyncOperation* operation);
    DurezWebRequestAsyncOperation* GetOperation() const { return m_Operation; }

    // The transport of the URL, made by the first prepare step: a TransportVFS for a local file URL
    // (IsLocalFileUrl), else a TransportiPhone over the installed connection layer. Owned by the
    // request (web-request label).
    virtual DurezWebRequestTransport* CreateTransport();
    DurezWebRequestTransport* GetTransport() const { return m_Transport.load(std::memory_order_acquire); }
    // The managed domain current when the request was sent (null without a started scripting
    // runtime); work of the request that runs managed code attaches to it.
    ScriptingDomainPtr GetScriptingDomain() const { return m_Domain; }
    // A local transport's piece of the body: handed to the download handler (or kept); false when
    // the handler took less than all of it or the body would pass the cap.
    bool DeliverLocalData(const uint8_t* bytes, size_t length, uint64_t expectedLength);

    // Public for the label's deleter; callers release their reference instead.
    DurezWebRequest(const std::string& url, WebRequestMethod method);
    virtual ~DurezWebRequest();

private:
    using Step = void (DurezWebRequest::*)();

    // Under m_Mutex: the first final report ends the current hop; its error is stored unless one is
    // there already. True when this call ended it (the caller then schedules the runner).
    bool FinishLocked(WebErrorCode error);
    // Under m_Mutex: keeps the body without a handler; true when the cap ended the hop.
    bool KeepBodyLocked(const uint8_t* bytes, size_t length);
    // Counts what the handler took (without the lock held meanwhile); true when its refusal ended
    // the hop.
    bool CountHandedOn(bool accepted, size_t length);
    // Schedules the runner after a hop ended, then lets WaitForFinish see the end.
    void ResumeAfterHop();
    // Ends the current hop with `error` and resumes the chain; nothing when the hop ended already.
    void FinishHop(WebErrorCode error);
    // The state of the error code, written once the request completes.
    void SetFinalState();
    // The refusal of the address (logged by the prepare step), or kOk.
    WebErrorCode AddressRefusal() const;
    // Adds the engine's headers before the first hop.
    void SetEngineHeaders();
    // The steps, each run by RunSteps with the step mutex held.
    void StepPrepare();
    void StepTransmit();
    void StepHandleResponse();
    void StepFinish();
    void StepFinalize();
    // Under the step mutex.
    void PushStep(Step step) { m_Steps.push_back(step); }
    // The runner again: a background job, or the update's list without a background queue (the
    // first runner then runs within Begin).
    void ScheduleRunner();
    // Runs on the main thread: the handler's content completion, then the chain resumes.
    static void CompleteContentOnMainThread(void* request);
    static void RunStepsJob(void* request);
    bool TimedOutLocked() const;
    // Sent, and the transport's last report has not arrived yet.
    bool IsTransferring() const { return IsExecuting() && !IsTransportFinished(); }

    std::atomic<int32_t> m_RefCount{1};
    std::string m_Url; // written under m_Mutex once sent
    std::atomic<WebRequestMethod> m_Method;
    std::string m_CustomMethod; // the method's text for kCustom
    HeaderHelper m_Headers;
    RedirectHelper m_Redirects;
    std::atomic<bool> m_SendBody{true}; // false after a redirect that drops the body
    double m_TimeoutSeconds = 0.0;      // 0: no timeout
    bool m_Chunked = false;
    CertificateHandler* m_CertificateHandler = nullptr;          // a reference of the request's, or null
    UploadHandler* m_UploadHandler = nullptr;                    // a reference of the request's, or null
    DownloadHandler* m_DownloadHandler = nullptr;                // a reference of the request's, or null
    std::atomic<DurezWebRequestTransport*> m_Transport{nullptr}; // made by the first prepare step
    DurezWebRequestAsyncOperation* m_Operation = nullptr;        // a reference of its own, or null

    std::mutex m_StepMutex;                // guards m_Steps; held while a step runs
    std::vector<Step> m_Steps;             // the last entry runs next; null pauses the chain
    JobFence m_Fence;                      // of the last scheduled runner job
    ScriptingDomainPtr m_Domain = nullptr; // captured by Begin

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_FinishedEvent;
    std::atomic<WebRequestState> m_State{WebRequestState::kModifiable};
    std::atomic<int32_t> m_Error{0};
    std::atomic<bool> m_TransportFinished{true}; // no hop is waiting for its transport
    bool m_HopResumed = true;                    // under m_Mutex: the ended hop's runner was scheduled
    bool m_HopBegun = false;                     // under m_Mutex: a hop was armed since the send
    ResponseHelper m_Responses;                  // one entry per hop
    std::vector<uint8_t> m_Download;             // the body, without a download handler
    uint64_t m_DownloadedBytes = 0;
    uint64_t m_ExpectedLength = 0;
    uint64_t m_UploadSent = 0;
    uint64_t m_SentAtTicks = 0;
};
