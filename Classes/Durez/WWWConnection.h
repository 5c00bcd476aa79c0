#pragma once
// The web connection of the engine's web requests: a connection delegate owns one transfer over
// the host's URL connection (PlatformDependent/Linux/Foundation/URLConnection), builds its request,
// sends its body and reports status, headers, data, upload progress, errors and completion back
// through the event table it was made with, each event taking its `udata`: a web request's
// transport's table (TransportiPhone::Events()), or by default the engine's Transport* reports
// keyed by the request pointer `udata`.
//
// Redirects are reported and not followed. Credentials in the URL are moved out of it (the query
// stays: dropping it would send the request elsewhere) and answer the first 401 only. The URL
// connection's host allow-list applies to every transfer.
//
// The delegate and request-provider classes are chosen by name through settings
// (SetWWWConnectionClassNames; "DurezWWWConnectionDelegate" and "DurezWWWRequestDefaultProvider"
// by default); an unknown name fails an assertion as a wrong class would.
//
// Threads: the four entries on the main thread; the reports from the URL connection's queue.

#include <cstdint>
#include <string>

#include "PlatformDependent/Linux/Foundation/URLConnection/URLConnection.h"

class WebRequestTransport;
struct WebConnectionEvents;

// The table whose events are the engine's Transport* reports, `udata` being the request.
const WebConnectionEvents& RequestReportEvents();

class DurezWWWConnectionDelegate : public URLConnectionDelegate
{
public:
    DurezWWWConnectionDelegate() = default;
    ~DurezWWWConnectionDelegate() override;

    // `url` with user and password moved into the properties.
    void InitWithURL(const std::string& url, void* udata);
    // Scheme, host, port, path, query and fragment of the URL; its user and password stored.
    std::string ExtractUserPassFromUrl(const std::string& url);

    void StartConnection();
    void CancelConnection();
    void Abort() { CancelConnection(); }
    void Cleanup();

    // Subclass hook for a challenge this class does not answer; false: not handled.
    virtual bool HandleAuthenticationChallenge(int attempt) { (void)attempt; return false; }

    void* udata = nullptr;
    const WebConnectionEvents* events = nullptr; // never null once made
    URLRequest request;
    URLConnection* connection = nullptr;
    std::string url;
    std::string user;
    std::string password;
    bool manuallyHandleRedirect = false;
    bool wantCertificateCallback = false;
    bool shouldAbort = false; // kept for subclasses; nothing here reads it
    bool loggedHttp = false;

    // ---- URLConnectionDelegate (the queue's thread) ----
    void DidReceiveResponse(int32_t status, const URLHeaders& headers, uint64_t expectedLength) override;
    void DidReceiveData(const uint8_t* bytes, size_t length) override;
    void DidSendBodyData(uint64_t totalWritten, uint64_t totalExpected) override;
    size_t NextBodyChunk(uint8_t* buffer, size_t capacity) override;
    bool AnswerChallenge(int attempt, std::string& user, std::string& password) override;
    bool ValidateCertificate(const uint8_t* der, size_t length) override;
    void DidFail(URLConnectionError error) override;
    void DidFinish() override;

protected:
    int32_t m_Status = 0;
    uint64_t m_EstimatedLength = 0;
    int32_t m_RetryCount = 0;
    bool m_ConnectionStarted = false;
    bool m_ConnectionCancelled = false;
};

// The subclass the delegate option may name for servers with their own certificates; it answers
// server-trust questions as its base does.
class DurezWWWConnectionSelfSignedCertDelegate : public DurezWWWConnectionDelegate
{
};

// Makes the request of a transfer: the method, the URL and every header given.
struct DurezWWWRequestDefaultProvider
{
    static URLRequest AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                const URLHeaders& headers);
};

// The class names the entries use (settings; empty keeps the current one).
void SetWWWConnectionClassNames(const std::string& delegateClassName, const std::string& providerClassName);

// ---- the four C entries ----
// Reports through `events` (null: RequestReportEvents()).
DurezWWWConnectionDelegate* CreateWebConnection(const char* url, const char* method, const URLHeaders& headers,
                                                void* udata, const WebConnectionEvents* events = nullptr);
// `bytes` null with a length: the body is produced by the engine and streamed.
void StartWebConnection(DurezWWWConnectionDelegate* delegate, const void* bytes, uint64_t length, int ignored,
                        uint64_t timeoutSeconds, bool wantCertificateCallback);
void CancelWebConnection(DurezWWWConnectionDelegate* delegate);
void DestroyWebConnection(DurezWWWConnectionDelegate* delegate);

// The engine's "http:" and "https:" transport over these connections (installed with
// SetWebRequestHttpTransport; the application's start-up does it). Its CreateConnection makes the
// connection a TransportiPhone's WebConnectionCreate asks for, reporting through the transport's
// own event table.
WebRequestTransport& GetWWWConnectionTransport();
