#pragma once
// TransportiPhone, the transport of every URL that is not a local file: it runs each hop over the
// web connection layer (the WebRequestTransport installed with SetWebRequestHttpTransport; on this
// platform the application layer's connection over the host URL connection), which reports the
// status, headers, body and the end of the hop to the request (WebRequestTransport.h). Perform
// only starts the hop; the request's chain pauses until the hop's final report.
//
// Perform refuses a URL whose scheme is not "http" or "https" with "Malformed URL" (as the host
// connection would: nothing outside the web is ever opened from here) and, without a connection
// layer, with "Unsupported Protocol". An abort sets the error to "Request aborted" and the aborted
// flag first (it never clears), then asks the connection to stop; a second abort does nothing.
// The result code of a response of 400 or more is "Generic/unknown HTTP error".
//
// Threads: Perform, CleanupTransport and FinalizeTransport in the request's steps; AbortTransport
// from any thread.

#include <atomic>
#include <cstdint>

#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"

class TransportiPhone final : public DurezWebRequestTransport
{
public:
    // Over `connection` (null: every Perform fails with "Unsupported Protocol").
    explicit TransportiPhone(WebRequestTransport* connection) : m_Connection(connection) {}

    void AbortTransport() override;
    void CleanupTransport() override;
    // A hop that ended without an error needs nothing more: the connection ended itself.
    void FinalizeTransport() override {}
    WebErrorCode GetTransportError() const override;
    WebErrorCode Perform(const TransportProto& description) override;
    WebErrorCode GetResultCode() const override;
    int32_t GetStatusCode() const override;
    bool CompletesInPerform() const override { return false; }

private:
    WebRequestTransport* const m_Connection;
    std::atomic<DurezWebRequest*> m_Request{nullptr}; // the owning request, set by the first Perform
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_HopOpen{false}; // a hop began and was not cleaned up yet
    std::atomic<int32_t> m_Error{0};
};
