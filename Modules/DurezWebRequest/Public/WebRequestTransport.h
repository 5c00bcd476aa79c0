#pragma once
// The transports of a web request. Each request makes its own DurezWebRequestTransport in its
// prepare step (DurezWebRequest::CreateTransport) and keeps it for every hop of a redirect chain:
// - TransportVFS (WebRequestFileTransport.h) reads a local file URL within Perform;
// - TransportiPhone (TransportiPhone.h) runs every other URL over the web connection layer, the
//   WebRequestTransport installed with SetWebRequestHttpTransport (the application layer installs
//   the host URL connection; a test installs a recording one; without one the request fails with
//   "Unsupported Protocol"), and finishes later, from the connection's reports.
//
// A connection answers through the Transport* reports below, each taking the request as `udata`
// first. Reports may come from any thread and at any time until TransportReportFinished or
// TransportReportError ends the hop; the request ignores reports after either. The end of a hop
// resumes the request's step chain.

#include <cstddef>
#include <cstdint>
#include <string>

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"

class DurezWebRequest;
class DownloadHandler;
class HeaderHelper;
class UploadHandler;
struct WebResponse;
enum class WebErrorCode : int32_t;
enum class WebRequestMethod : int32_t;
enum class TransportErrorCode : int32_t;

// What a connection of the application layer reports back, each entry taking the user data it was
// made with (TransportiPhone's table takes the transport). Every entry may be called from the
// connection's own thread only, one at a time; none after the connection was destroyed.
struct WebConnectionEvents
{
    void (*status)(void* userData, int32_t code);
    void (*responseHeader)(void* userData, const char* name, const char* value);
    // The response's headers are all there; expectedLength 0 when the server gave none.
    void (*responseReceived)(void* userData, uint64_t expectedLength);
    void (*dataReceived)(void* userData, const uint8_t* bytes, size_t length, uint64_t expectedLength);
    // A failure in the platform's URL-loading codes; the finished event follows.
    void (*failed)(void* userData, int32_t platformCode);
    // A host failure that has no URL-loading code; the finished event follows.
    void (*hostFailed)(void* userData, TransportErrorCode code);
    void (*finished)(void* userData);
    void (*bodySent)(void* userData, uint64_t bytesWritten, uint64_t bytesExpected);
    // At most `capacity` bytes of the streamed body from where the last sent chunk ended; null
    // (available 0) at its end or without a body.
    const uint8_t* (*bodyChunkRequest)(void* userData, size_t capacity, size_t& available);
    void (*bodyChunkSent)(void* userData, size_t count);
    // The leaf certificate of a chain the system does not trust: true accepts it.
    bool (*certificate)(void* userData, const uint8_t* der, size_t length);
};

// One exchange of the application layer, made by WebConnectionCreate (TransportiPhone.h).
// Destroying it stops it: no event of it comes once the destructor returned.
class WebConnection
{
public:
    virtual ~WebConnection() = default;
    // `bytes` null with a length: the body is streamed through bodyChunkRequest.
    virtual void Start(const void* bytes, uint64_t length, int unused, int64_t timeoutSeconds,
                       bool wantCertificateCallback) = 0;
    // Stop as soon as possible; nothing for an exchange that is over.
    virtual void Cancel() = 0;
};

// The web connection layer under TransportiPhone: one exchange per Begin.
class WebRequestTransport
{
public:
    virtual ~WebRequestTransport() = default;
    // Starts the exchange of the request (from the request's transmit step, on a background worker
    // or in the web-request update). The transport keeps no reference past its final report unless
    // it retains the request.
    virtual void Begin(DurezWebRequest& request) = 0;
    // The caller gave up on the request (any thread). The transport should stop reporting; reports
    // that still arrive are ignored.
    virtual void Abort(DurezWebRequest& request) { (void)request; }
    // The hop is over (after its final report or an abort): no report of it may come any more once
    // this returns, so the transport lets go of what it holds for it.
    virtual void Completed(DurezWebRequest& request) { (void)request; }
    // A connection that reports through `events` with `userData`, for `request`'s current hop. This
    // base makes one over Begin, Abort and Completed (its reports go to the request itself, keyed by
    // the request); the application layer's own connection reports through the table.
    virtual WebConnection* CreateConnection(const WebConnectionEvents& events, void* userData,
                                            DurezWebRequest& request, const char* method,
                                            const NSDictionary& headers, const char* url);
};

// What the transmit step hands a transport for one hop; valid during Perform.
struct TransportProto
{
    std::string url;
    int32_t timeoutMilliseconds = 0; // 0: none
    WebRequestMethod method{};
    std::string customMethod;
    bool chunked = false;
    const HeaderHelper* headers = nullptr;
    UploadHandler* uploadHandler = nullptr; // null when the body is withheld after a redirect
    DownloadHandler* downloadHandler = nullptr;
    WebResponse* response = nullptr; // the entry appended for this hop
    bool certificateHandler = false; // the request judges untrusted certificates itself
    DurezWebRequest* request = nullptr;
};

// One request's transport. Perform runs in the transmit step; AbortTransport from any thread (it
// sets the aborted state before anything else, so later events are ignored); the rest in the steps.
class DurezWebRequestTransport
{
public:
    virtual ~DurezWebRequestTransport() = default;
    // Stop as soon as possible with "Request aborted".
    virtual void AbortTransport() = 0;
    // Release what the last hop holds (the finish step calls it in every case, a redirect before
    // the next hop).
    virtual void CleanupTransport() = 0;
    // The finish step, only when the request has no error.
    virtual void FinalizeTransport() = 0;
    // The transport's current error (the prepare step stores it).
    virtual WebErrorCode GetTransportError() const = 0;
    // Starts (or carries out) one transmission; an error code other than kOk when it could not.
    virtual WebErrorCode Perform(const TransportProto& description) = 0;
    // The code that ends a response that is not a redirect.
    virtual WebErrorCode GetResultCode() const = 0;
    virtual int32_t GetStatusCode() const = 0;
    // True when Perform returns only after the transfer is over.
    virtual bool CompletesInPerform() const = 0;
};

// True for a URL TransportVFS reads: "file://" (any case) followed by a slash that is not a second
// one ("file:///var/x"), or by "localhost" or "127.0.0.1" (any case); also the one-slash form
// "file:/var/x". "file:////x" and "file://server/x" go to the connection.
bool IsLocalFileUrl(const std::string& url);

// The transport of "http:" and "https:" addresses; null removes it. The caller keeps ownership and
// must keep it alive until every request it began has finished. Main thread.
void SetWebRequestHttpTransport(WebRequestTransport* transport);
WebRequestTransport* GetWebRequestHttpTransport();

// The system error codes TransportReportError translates.
enum class TransportErrorCode : int32_t
{
    kCannotResolveHost = 1,
    kCannotConnect = 2,
    kTimeout = 3,
    kSslFailure = 4,
    kReadFailure = 5,
    kWriteFailure = 6,
    kFileNotFound = 7,
    kFileRefused = 8,
    kResponseTooLarge = 9,
    kAuthenticationCancelled = 10,
    kMalformedUrl = 11,
    kUnknown = 12,
};

// The request's code of a host failure (TransportErrorCode), as TransportReportError stores it.
WebErrorCode WebErrorCodeOfTransportCode(TransportErrorCode code);

// Bytes of the upload body from where the last consumed chunk ended: `size` in is the most wanted,
// out the bytes available; null (size 0) without upload data or at its end.
const uint8_t* TransportNextUploadChunk(void* udata, size_t& size);
// Count bytes of the upload body were sent.
void TransportUploadConsumed(void* udata, size_t count);
void TransportReportUploadProgress(void* udata, uint64_t bytesSent, uint64_t bytesExpected);
// The response begins; expectedLength 0 when unknown.
void TransportReportResponse(void* udata, uint64_t expectedLength);
void TransportReportStatus(void* udata, int32_t status);
void TransportReportHeader(void* udata, const char* name, const char* value);
void TransportReportData(void* udata, const uint8_t* bytes, size_t length, uint64_t expectedLength);
void TransportReportError(void* udata, TransportErrorCode code);
// A failure in the platform's URL-loading codes, stored as WebErrorCodeOfPlatformCode maps it.
void TransportReportPlatformError(void* udata, int32_t platformCode);
void TransportReportFinished(void* udata);
// The leaf certificate of a chain the system does not trust: false without a certificate handler on
// the request or for bytes that are not a certificate; else the handler's answer.
bool TransportValidateCertificate(void* udata, const uint8_t* der, size_t length);
