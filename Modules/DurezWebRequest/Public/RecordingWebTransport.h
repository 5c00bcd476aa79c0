#pragma once
// A transport for "http:" and "https:" that records every request it is given (method, address,
// headers, upload body read through the transport's chunk reports) and answers each from a queue of
// scripted answers: a status, headers and a body, or a transport error. Without a queued answer it
// answers 200 with an empty body. Answers are reported within Begin, so a request is finished when
// Send returns and completes with the next web-request update. Tests and tools install one with
// ScopedWebTransport.
//
// Threads: main thread only.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"

struct RecordedWebRequest
{
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<uint8_t> body;

    std::string BodyText() const { return std::string(body.begin(), body.end()); }
    // The header's value ("" when absent); names compared exactly.
    std::string Header(const std::string& name) const;
};

struct WebTransportAnswer
{
    int32_t status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<TransportErrorCode> error; // set: the exchange fails with it instead
};

class RecordingWebTransport final : public WebRequestTransport
{
public:
    void Begin(DurezWebRequest& request) override;
    void Abort(DurezWebRequest& request) override;

    void Queue(WebTransportAnswer answer) { m_Answers.push_back(std::move(answer)); }
    void QueueBody(int32_t status, std::string body);
    const std::vector<RecordedWebRequest>& Requests() const { return m_Requests; }
    void Clear();
    int AbortCount() const { return m_Aborts; }

private:
    std::deque<WebTransportAnswer> m_Answers;
    std::vector<RecordedWebRequest> m_Requests;
    int m_Aborts = 0;
};

// Installs the transport for "http(s):" while it lives, and puts the previous one back.
class ScopedWebTransport
{
public:
    explicit ScopedWebTransport(WebRequestTransport& transport);
    ~ScopedWebTransport();
    ScopedWebTransport(const ScopedWebTransport&) = delete;
    ScopedWebTransport& operator=(const ScopedWebTransport&) = delete;

private:
    WebRequestTransport* m_Previous;
};
