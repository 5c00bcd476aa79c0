#pragma once
// The transport a web request runs over. A request that is sent picks its transport by the address's
// scheme: "file:" addresses are read from the local disk (WebRequestFileTransport.h), "http:" and
// "https:" ones go to the transport installed with SetWebRequestHttpTransport (none by default, so
// they fail with "Unsupported Protocol"; a test installs a recording one).
//
// A transport answers through the Transport* reports below, each taking the request as `udata`
// first. Reports may come from any thread and at any time until TransportReportFinished or
// TransportReportError; the request ignores reports after either. The request completes on the main
// thread in the next web-request update of the player loop.

#include <cstddef>
#include <cstdint>

class DurezWebRequest;

class WebRequestTransport
{
public:
    virtual ~WebRequestTransport() = default;
    // Starts the exchange of the request (main thread, inside Send). The transport keeps no
    // reference past its final report unless it retains the request.
    virtual void Begin(DurezWebRequest& request) = 0;
    // The caller gave up on the request (main thread). The transport should stop reporting; reports
    // that still arrive are ignored.
    virtual void Abort(DurezWebRequest& request) { (void)request; }
    // The request completed on the main thread (after its final report or an abort): no report of
    // it may come any more once this returns, so the transport lets go of what it holds for it.
    virtual void Completed(DurezWebRequest& request) { (void)request; }
};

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
