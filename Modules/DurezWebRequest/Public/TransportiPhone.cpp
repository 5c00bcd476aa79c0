// TransportiPhone (see TransportiPhone.h).

#include "Modules/DurezWebRequest/Public/TransportiPhone.h"

#include <strings.h>

#include <algorithm>
#include <chrono>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsWebScheme(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// Codes 0 and 1 count as no error. m_Error starts at 0, so a hop that nobody marked as failed is
// reported as finished.
bool IsWebError(WebErrorCode code)
{
    return static_cast<int32_t>(code) >= 2;
}

// The steady clock never jumps when the device's time is changed. Its zero point is arbitrary, so
// only differences between two readings mean anything.
double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The cast is unchecked: `self` must be the pointer Perform hands to WebConnectionCreate as user
// data, which is the TransportiPhone itself.
TransportiPhone& TransportOf(void* self)
{
    return *static_cast<TransportiPhone*>(self);
}

// A connection over a layer that only knows Begin, Abort and Completed: the layer reports to the
// request itself.
class LayerConnection final : public WebConnection
{
public:
    // `transport` may be null, for a caller that reports through another event table; Cancel then
    // has no abort flag to consult.
    LayerConnection(WebRequestTransport& layer, DurezWebRequest& request, const TransportiPhone* transport)
        : m_Layer(layer), m_Request(request), m_Transport(transport)
    {
    }
    ~LayerConnection() override
    {
        // Completed pairs with Begin, so a connection that was created but never started tells the
        // layer nothing.
        if (m_Started)
            m_Layer.Completed(m_Request);
    }
    // Body, length and timeout are dropped here: the layer gets the request alone through Begin.
    void Start(const void*, uint64_t, int, int64_t, bool) override
    {
        // Set ahead of Begin, so the layer already counts as started if control comes back to this
        // object from inside that call.
        m_Started = true;
        m_Layer.Begin(m_Request);
    }
    // Only an abort stops the layer: a hop that ended needs nothing more.
    void Cancel() override
    {
        if (m_Started && (m_Transport == nullptr || m_Transport->IsAborted()))
            m_Layer.Abort(m_Request);
    }

private:
    // Layer and request are borrowed and both are used in the destructor, so they must outlive the
    // connection.
    WebRequestTransport& m_Layer;
    DurezWebRequest& m_Request;
    const TransportiPhone* m_Transport;
    bool m_Started = false;
};

const char* MethodTextOf(const TransportProto& description)
{
    switch (description.method)
    {
        case WebRequestMethod::kGet:
            return "GET";
        case WebRequestMethod::kPost:
            return "POST";
        case WebRequestMethod::kPut:
            return "PUT";
        case WebRequestMethod::kHead:
            return "HEAD";
        case WebRequestMethod::kCustom:
            // Points into the description's own string, so it is good only while the description
            // lives; Perform uses it within its own call.
            return description.customMethod.c_str();
    }
    // Reached only by a value outside the cases above.
    return "unknown";
}
} // namespace

WebConnection* WebRequestTransport::CreateConnection(const WebConnectionEvents& events, void* userData,
                                                     DurezWebRequest& request, const char* method,
                                                     const NSDictionary& headers, const char* url)
{
    (void)events, (void)method, (void)headers, (void)url;
    const TransportiPhone* transport = nullptr;
    // User data has no type of its own, so the table's address tells whose it is: only with this
    // transport's table may it be cast to TransportiPhone. This relies on Events() returning the
    // same object each time.
    if (&events == &TransportiPhone::Events())
        transport = static_cast<const TransportiPhone*>(userData);
    return new LayerConnection(*this, request, transport);
}

WebConnection* WebConnectionCreate(void* userData, const char* method, const NSDictionary& headers, const char* url)
{
    TransportiPhone* transport = static_cast<TransportiPhone*>(userData);
    // GetRequest() is null until Perform has stored the description's request, so that store must
    // come before this call.
    if (transport == nullptr || transport->GetConnectionLayer() == nullptr || transport->GetRequest() == nullptr)
        return nullptr;
    return transport->GetConnectionLayer()->CreateConnection(TransportiPhone::Events(), userData,
                                                             *transport->GetRequest(), method, headers, url);
}

void WebConnectionStart(WebConnection* connection, const void* bytes, uint64_t length, int unused,
                        int64_t timeoutSeconds, bool wantCertificateCallback)
{
    if (connection != nullptr)
        connection->Start(bytes, length, unused, timeoutSeconds, wantCertificateCallback);
}

void WebConnectionCancel(WebConnection* connection)
{
    if (connection != nullptr)
        connection->Cancel();
}

void WebConnectionDestroy(WebConnection* connection)
{
    delete connection;
}

TransportiPhone::~TransportiPhone()
{
    CleanupTransport();
}

const WebConnectionEvents& TransportiPhone::Events()
{
    // Entries are matched to the struct's fields by position, so their order must follow the
    // declaration of WebConnectionEvents.
    static const WebConnectionEvents kEvents = {
        &TransportiPhone::OnStatus,         &TransportiPhone::OnResponseHeader,  &TransportiPhone::OnResponseReceived,
        &TransportiPhone::OnDataReceived,   &TransportiPhone::OnFailed,          &TransportiPhone::OnHostFailed,
        &TransportiPhone::OnFinished,       &TransportiPhone::OnBodySent,        &TransportiPhone::OnBodyChunkRequest,
        &TransportiPhone::OnBodyChunkSent,  &TransportiPhone::OnCertificate,
    };
    return kEvents;
}

void TransportiPhone::Abort(WebErrorCode code)
{
    // Stored before the flag and before the completion report, so whoever acts on either finds the
    // code in place.
    m_Error.store(static_cast<int32_t>(code), std::memory_order_release);
    if (m_Aborted.exchange(true, std::memory_order_acq_rel))
        return;
    {
        // Held during the cancel so that CleanupTransport can't take the connection and delete it
        // meanwhile. The mutex is not recursive, but an Abort made from inside the cancel returns
        // at the flag above and never reaches the lock.
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        if (m_Connection == nullptr)
            return; // Perform cancels the one it is starting when it sees the flag
        WebConnectionCancel(m_Connection);
    }
    // Called after the lock is released: if the request reacts by cleaning up or finalising, those
    // calls take the same mutex.
    ReportCompletion();
}

void TransportiPhone::ReportCompletion()
{
    // The exchange picks one winner when a finish, a redirect, a timeout and an abort race: the
    // first finds true and reports, the others find false and leave.
    if (!m_Waiting.exchange(false, std::memory_order_acq_rel))
        return;
    DurezWebRequest* request = GetRequest();
    if (request == nullptr)
        return;
    const WebErrorCode error = GetTransportError();
    if (IsWebError(error))
        request->ReportError(error);
    else
        request->ReportFinished();
}

bool TransportiPhone::TimedOut()
{
    // A timeout of 0 means no limit. With 1.5 seconds, an elapsed 1.4 goes on, while exactly 1.5
    // already counts as passed.
    if (m_Timeout <= 0.0 || NowSeconds() - m_StartTime < m_Timeout)
        return false;
    // Within the connection's own event: the connection is not asked to stop from here; the
    // request's clean-up destroys it.
    m_Error.store(static_cast<int32_t>(WebErrorCode::kTimeout), std::memory_order_release);
    if (!m_Aborted.exchange(true, std::memory_order_acq_rel))
        ReportCompletion();
    return true;
}

void TransportiPhone::CleanupTransport()
{
    WebConnection* connection = nullptr;
    {
        // The pointer is taken out under the lock, so an abort sees either a live connection or
        // null. A second clean-up, such as the destructor's, finds null and deletes nothing.
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        connection = m_Connection;
        m_Connection = nullptr;
    }
    // Outside the lock: destroying waits for the connection's thread to let go of it.
    WebConnectionDestroy(connection);
}

void TransportiPhone::FinalizeTransport()
{
    // The connection stays in m_Connection, still owned, until CleanupTransport destroys it. Null
    // is accepted when no hop is running.
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    WebConnectionCancel(m_Connection);
}

WebErrorCode TransportiPhone::GetTransportError() const
{
    return static_cast<WebErrorCode>(m_Error.load(std::memory_order_acquire));
}

// A return other than kOk means the hop never started and no completion will be reported for it;
// after kOk the outcome arrives through ReportCompletion.
WebErrorCode TransportiPhone::Perform(const TransportProto& description)
{
    // The flag never clears, so once aborted, later hops on this transport are refused too.
    if (m_Aborted.load(std::memory_order_acquire))
        return WebErrorCode::kAborted;
    if (!IsWebScheme(description.url))
    {
        WarningStringMsg("Web request to '%.200s' refused: %s", description.url.c_str(),
                         GetWebErrorString(WebErrorCode::kMalformedUrl));
        return WebErrorCode::kMalformedUrl;
    }
    if (m_Layer == nullptr || description.request == nullptr)
    {
        WarningStringMsg("Web request to '%.200s' refused: %s", description.url.c_str(),
                         GetWebErrorString(WebErrorCode::kUnsupportedProtocol));
        return WebErrorCode::kUnsupportedProtocol;
    }
    m_Request.store(description.request, std::memory_order_release);
    m_UploadHandler = description.uploadHandler;
    m_DownloadHandler.store(description.downloadHandler, std::memory_order_release);
    m_Response = description.response;
    m_CertificateHandler = description.certificateHandler;
    // Taken anew for each hop, so every redirect gets the full timeout again.
    m_StartTime = NowSeconds();
    m_Timeout = description.timeoutMilliseconds / 1000.0;

    const size_t count = description.headers != nullptr ? description.headers->Pairs().size() : 0;
    NSDictionary headers = NSDictionaryWithCapacity(count);
    if (description.headers != nullptr)
        for (const auto& pair : description.headers->Pairs())
            NSDictionarySetStringForKey(headers, pair.first, pair.second);
    // Must be set before the connection starts: its events may arrive during the start, and
    // status, data and failures are dropped while no completion is awaited.
    m_Waiting.store(true, std::memory_order_release);
    WebConnection* connection = WebConnectionCreate(this, MethodTextOf(description), headers, description.url.c_str());
    if (connection == nullptr)
    {
        // Withdrawn because the return value carries this failure; otherwise a later abort could
        // report a completion for a hop that never began.
        m_Waiting.store(false, std::memory_order_release);
        return WebErrorCode::kUnsupportedProtocol;
    }

    // The body whole from the upload handler's read position, or streamed in pieces when chunked.
    const void* body = nullptr;
    uint64_t length = 0;
    if (m_UploadHandler != nullptr)
    {
        // With 10 bytes of data and 4 remaining, the body starts at offset 6 and the length is 4.
        // A chunked upload leaves the body null but still passes the length. The bytes are not
        // copied here: they belong to the upload handler.
        length = m_UploadHandler->GetRemaining();
        const std::vector<uint8_t>& data = m_UploadHandler->GetData();
        if (!description.chunked && length != 0 && length <= data.size())
            body = data.data() + (data.size() - length);
    }
    // The host takes whole seconds: a part second goes up, so a short timeout never becomes none.
    const int64_t timeoutSeconds =
        description.timeoutMilliseconds > 0 ? (int64_t(description.timeoutMilliseconds) + 999) / 1000 : 0;
    // Runs without the lock and before the connection is published, so an abort during it finds
    // null and leaves the cancel to the check below. As examples of the rounding, 1 ms gives 1
    // second, 1500 ms gives 2 and 2000 ms gives 2.
    WebConnectionStart(connection, body, length, 0, timeoutSeconds, m_CertificateHandler);
    {
        // Abort sets its flag before taking this lock, so either it sees the connection or this
        // block sees the flag. Both can happen, so a connection may be cancelled twice.
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        m_Connection = connection;
        // An abort that came while the hop started reaches the connection now.
        if (m_Aborted.load(std::memory_order_acquire))
            WebConnectionCancel(m_Connection);
    }
    return WebErrorCode::kOk;
}

WebErrorCode TransportiPhone::GetResultCode() const
{
    // The status wins over the stored error: a 404 followed by a timeout still gives the generic
    // HTTP error. Below 400, or with no request yet (status 0), the transport's own error is
    // returned.
    return GetStatusCode() >= 400 ? WebErrorCode::kGenericHttpError : GetTransportError();
}

int32_t TransportiPhone::GetStatusCode() const
{
    const DurezWebRequest* request = GetRequest();
    return request != nullptr ? static_cast<int32_t>(request->GetResponseCode()) : 0;
}

// ---- the events (the connection's thread) ----

void TransportiPhone::OnStatus(void* self, int32_t code)
{
    TransportiPhone& transport = TransportOf(self);
    if (transport.IsAborted() || !transport.IsWaitingForCompletion())
        return;
    // Only records the error: the hop goes on, so the body of an error response still reaches the
    // request.
    if (code >= 400)
        transport.m_Error.store(static_cast<int32_t>(WebErrorCode::kGenericHttpError), std::memory_order_release);
    transport.GetRequest()->ReportStatus(code);
}

void TransportiPhone::OnResponseHeader(void* self, const char* name, const char* value)
{
    TransportiPhone& transport = TransportOf(self);
    if (!transport.IsAborted())
        transport.GetRequest()->ReportHeader(name, value);
}

void TransportiPhone::OnResponseReceived(void* self, uint64_t expectedLength)
{
    TransportiPhone& transport = TransportOf(self);
    if (transport.IsAborted())
        return;
    // Comes before the redirect check, since completion clears the waiting flag and ends the hop.
    transport.GetRequest()->ReportResponse(expectedLength);
    // A redirect's body is not wanted: the hop is over (its status and headers were written by
    // this thread's own events).
    if (transport.m_Response != nullptr && IsRedirect(*transport.m_Response))
        transport.ReportCompletion();
}

void TransportiPhone::OnDataReceived(void* self, const uint8_t* bytes, size_t length, uint64_t expectedLength)
{
    TransportiPhone& transport = TransportOf(self);
    // TimedOut stands last because it is more than a test: it can end the hop, which must not
    // happen for one that is already over.
    if (transport.IsAborted() || !transport.IsWaitingForCompletion() || transport.TimedOut())
        return;
    transport.GetRequest()->ReportData(bytes, length, expectedLength);
}

// A hop whose completion was reported (a redirect's response) keeps its outcome: what its
// connection says while it is being let go changes nothing.
void TransportiPhone::OnFailed(void* self, int32_t platformCode)
{
    TransportiPhone& transport = TransportOf(self);
    // Stores the code without completing the hop; the completion report comes with OnFinished,
    // which reads what was stored here.
    if (!transport.IsAborted() && transport.IsWaitingForCompletion())
        transport.m_Error.store(static_cast<int32_t>(WebErrorCodeOfPlatformCode(platformCode)),
                                std::memory_order_release);
}

void TransportiPhone::OnHostFailed(void* self, TransportErrorCode code)
{
    TransportiPhone& transport = TransportOf(self);
    if (!transport.IsAborted() && transport.IsWaitingForCompletion())
        transport.m_Error.store(static_cast<int32_t>(WebErrorCodeOfTransportCode(code)), std::memory_order_release);
}

void TransportiPhone::OnFinished(void* self)
{
    TransportiPhone& transport = TransportOf(self);
    // Cleared even after an abort, and before the completion report, so the request never hears of
    // the end while the handler is still set.
    transport.m_DownloadHandler.store(nullptr, std::memory_order_release);
    if (!transport.IsAborted())
        transport.ReportCompletion();
}

void TransportiPhone::OnBodySent(void* self, uint64_t written, uint64_t expected)
{
    TransportiPhone& transport = TransportOf(self);
    if (transport.IsAborted() || transport.TimedOut())
        return;
    transport.GetRequest()->ReportUploadProgress(written, expected);
}

const uint8_t* TransportiPhone::OnBodyChunkRequest(void* self, size_t capacity, size_t& available)
{
    TransportiPhone& transport = TransportOf(self);
    // Set first, so that each null return also reports zero bytes.
    available = 0;
    if (transport.IsAborted() || transport.m_UploadHandler == nullptr)
        return nullptr;
    // Passed by reference: it goes in as the room available and comes back as the chunk's size.
    // The clamp below keeps the count within the connection's capacity whatever comes back.
    size_t size = capacity;
    const uint8_t* chunk = transport.GetRequest()->NextUploadChunk(size);
    if (chunk == nullptr)
        return nullptr;
    available = std::min(size, capacity);
    return chunk;
}

void TransportiPhone::OnBodyChunkSent(void* self, size_t count)
{
    TransportiPhone& transport = TransportOf(self);
    if (!transport.IsAborted() && transport.m_UploadHandler != nullptr)
        transport.GetRequest()->UploadConsumed(count);
}

bool TransportiPhone::OnCertificate(void* self, const uint8_t* der, size_t length)
{
    TransportiPhone& transport = TransportOf(self);
    // With no certificate handler the answer is false and the request isn't asked. Perform passes
    // the same flag to the connection as wantCertificateCallback.
    if (transport.IsAborted() || !transport.m_CertificateHandler)
        return false;
    return transport.GetRequest()->ValidateCertificate(der, length);
}
