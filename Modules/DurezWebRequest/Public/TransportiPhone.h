#pragma once
// TransportiPhone, the transport of every URL that is not a local file: it runs each hop over one
// connection of the application layer (WebConnectionCreate and WebConnectionStart in Perform,
// WebConnectionCancel when the request finalises, WebConnectionDestroy when it cleans up), made by
// the web connection layer installed with SetWebRequestHttpTransport. The connection reports to the
// transport through its event table (Events()), and the transport hands each event on to its
// request. Perform only starts the hop; the request's chain pauses until the transport reports the
// hop's completion, which it does once per hop: at the finished event, at a redirect's response
// (its body is not wanted), or at an abort.
//
// Perform refuses a URL whose scheme is not "http" or "https" with "Malformed URL" (as the host
// connection would: nothing outside the web is ever opened from here) and, without a connection
// layer, with "Unsupported Protocol". An abort sets the error to its code and the aborted flag
// first (it never clears; events after it are ignored), then asks the connection to stop; a second
// abort does nothing. A status of 400 or more sets the error to "Generic/unknown HTTP error", the
// result code of such a response. The timeout is checked when data or upload progress arrives
// (the host connection also bounds the whole exchange); when it has passed, the hop ends with
// "Request timeout".
//
// Threads: Perform, CleanupTransport and FinalizeTransport in the request's steps; AbortTransport
// from any thread; the events on the connection's thread.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Modules/DurezWebRequest/Public/WebErrorCodes.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"

class TransportiPhone final : public DurezWebRequestTransport
{
public:
    // Over `connection` (null: every Perform fails with "Unsupported Protocol").
    explicit TransportiPhone(WebRequestTransport* connection) : m_Layer(connection) {}
    ~TransportiPhone() override;

    void AbortTransport() override { Abort(WebErrorCode::kAborted); }
    // Destroys the hop's connection.
    void CleanupTransport() override;
    // Asks the hop's connection to cancel (it has ended; nothing more comes of it).
    void FinalizeTransport() override;
    WebErrorCode GetTransportError() const override;
    WebErrorCode Perform(const TransportProto& description) override;
    WebErrorCode GetResultCode() const override;
    int32_t GetStatusCode() const override;
    bool CompletesInPerform() const override { return false; }

    // The table every connection of this transport reports through, the transport as user data.
    static const WebConnectionEvents& Events();
    WebRequestTransport* GetConnectionLayer() const { return m_Layer; }
    DurezWebRequest* GetRequest() const { return m_Request.load(std::memory_order_acquire); }
    // Waiting for the current hop's completion report.
    bool IsWaitingForCompletion() const { return m_Waiting.load(std::memory_order_acquire); }
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }

private:
    // Stores `code`, sets the aborted flag (once), cancels the connection and reports completion.
    void Abort(WebErrorCode code);
    // The first caller of a hop reports its completion to the request with the error field.
    void ReportCompletion();
    // True (after ending the hop with "Request timeout") when the timeout passed.
    bool TimedOut();

    static void OnStatus(void* self, int32_t code);
    static void OnResponseHeader(void* self, const char* name, const char* value);
    static void OnResponseReceived(void* self, uint64_t expectedLength);
    static void OnDataReceived(void* self, const uint8_t* bytes, size_t length, uint64_t expectedLength);
    static void OnFailed(void* self, int32_t platformCode);
    static void OnHostFailed(void* self, TransportErrorCode code);
    static void OnFinished(void* self);
    static void OnBodySent(void* self, uint64_t written, uint64_t expected);
    static const uint8_t* OnBodyChunkRequest(void* self, size_t capacity, size_t& available);
    static void OnBodyChunkSent(void* self, size_t count);
    static bool OnCertificate(void* self, const uint8_t* der, size_t length);

    WebRequestTransport* const m_Layer;
    // Copied from the description at Perform.
    std::atomic<DurezWebRequest*> m_Request{nullptr};
    UploadHandler* m_UploadHandler = nullptr;
    std::atomic<DownloadHandler*> m_DownloadHandler{nullptr}; // null once the hop finished
    WebResponse* m_Response = nullptr;
    bool m_CertificateHandler = false;

    std::mutex m_ConnectionMutex; // guards m_Connection against an abort from another thread
    WebConnection* m_Connection = nullptr; // the hop's, owned
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_Waiting{false};
    std::atomic<int32_t> m_Error{0};
    double m_StartTime = 0.0; // seconds
    double m_Timeout = 0.0;   // seconds; 0: none
};

// The application layer's entries TransportiPhone calls, per hop in this order. `userData` is the
// transport: the connection reports through TransportiPhone::Events() with it.
WebConnection* WebConnectionCreate(void* userData, const char* method, const NSDictionary& headers, const char* url);
void WebConnectionStart(WebConnection* connection, const void* bytes, uint64_t length, int unused,
                        int64_t timeoutSeconds, bool wantCertificateCallback);
void WebConnectionCancel(WebConnection* connection);
void WebConnectionDestroy(WebConnection* connection);
