// RecordingWebTransport (see RecordingWebTransport.h).

#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"

// Plays the network's part without a network: Begin pulls the upload through the transport's chunk
// calls, stores what it saw, then reports the next scripted answer before it returns. Answers are
// used first in, first out, one per request. ScopedWebTransport swaps the installed transport in
// its constructor and restores the earlier one in its destructor, so nested scopes have to end in
// reverse order.
std::string RecordedWebRequest::Header(const std::string& name) const
{
    for (const auto& header : headers)
        if (header.first == name)
            return header.second;
    return "";
}

void RecordingWebTransport::Begin(DurezWebRequest& request)
{
    RecordedWebRequest record;
    record.method = request.GetMethodText();
    record.url = request.GetUrl();
    record.headers = request.GetRequestHeaders();
    // The body as a network transport takes it: in chunks, each consumed after it was "sent".
    for (;;)
    {
        // Set anew in each round, since the call may change it to the size of the chunk it hands
        // out.
        size_t size = 1024;
        const uint8_t* chunk = TransportNextUploadChunk(&request, size);
        if (chunk == nullptr || size == 0)
            break;
        // Copied before the chunk is reported as consumed, so its pointer is not needed after
        // that.
        record.body.insert(record.body.end(), chunk, chunk + size);
        TransportUploadConsumed(&request, size);
        TransportReportUploadProgress(&request, record.body.size(), request.GetUploadData().size());
    }
    m_Requests.push_back(std::move(record));

    WebTransportAnswer answer;
    if (!m_Answers.empty())
    {
        answer = std::move(m_Answers.front());
        m_Answers.pop_front();
    }
    if (answer.error.has_value())
    {
        TransportReportError(&request, *answer.error);
        // An error ends the exchange: no status, header or finish is reported after it.
        return;
    }
    // In the host connection's order: the status, the headers, then the response with its length.
    TransportReportStatus(&request, answer.status);
    for (const auto& header : answer.headers)
        TransportReportHeader(&request, header.first.c_str(), header.second.c_str());
    TransportReportResponse(&request, answer.body.size());
    // An empty body reports no data, just a length of 0 and the finish.
    if (!answer.body.empty())
        TransportReportData(&request, reinterpret_cast<const uint8_t*>(answer.body.data()),
                            answer.body.size(), answer.body.size());
    TransportReportFinished(&request);
}

void RecordingWebTransport::Abort(DurezWebRequest& request)
{
    (void)request;
    ++m_Aborts;
}

void RecordingWebTransport::QueueBody(int32_t status, std::string body)
{
    WebTransportAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    Queue(std::move(answer));
}

void RecordingWebTransport::Clear()
{
    m_Answers.clear();
    m_Requests.clear();
    m_Aborts = 0;
}

ScopedWebTransport::ScopedWebTransport(WebRequestTransport& transport)
    : m_Previous(GetWebRequestHttpTransport())
{
    SetWebRequestHttpTransport(&transport);
}

ScopedWebTransport::~ScopedWebTransport()
{
    SetWebRequestHttpTransport(m_Previous);
}
