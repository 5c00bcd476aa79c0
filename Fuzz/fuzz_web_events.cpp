// A web request's connection events from the bytes, in any order, fired through its transport's
// event table while the hop's connection lives: statuses, headers, response starts, data,
// failures, completions, certificate checks and upload reads, with aborts, new
// requests (with and without handlers and bodies) and web-request updates between, so redirects
// are followed and requests complete while events still arrive. The transport answers nothing by
// itself; the bytes speak for it. Checks: a done request stays done with what it had, its
// progress is within 0 to 1, it never holds more bytes than were delivered, no request follows
// more than the redirect limit, and every request completes once the events end and it is aborted.
//
// Seeds are made by our own event writer: with WEB_EVENTS_SEED_DIR set, the target writes event
// scripts of a plain GET, a redirect chain and a failure into that folder and exits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
class HeldTransport;

// A hop's connection: it only says to the layer whether it still lives.
class HeldConnection final : public WebConnection
{
public:
    explicit HeldConnection(HeldTransport& layer) : m_Layer(layer) {}
    ~HeldConnection() override;
    void Start(const void*, uint64_t, int, int64_t, bool) override {}
    void Cancel() override {}

private:
    HeldTransport& m_Layer;
};

// Holds every exchange it is given open until the events end it; the bytes speak for the
// connection through the table it was given.
class HeldTransport final : public WebRequestTransport
{
public:
    void Begin(DurezWebRequest& request) override { (void)request; }
    WebConnection* CreateConnection(const WebConnectionEvents& table, void* user, DurezWebRequest& request,
                                    const char* method, const NSDictionary& headers, const char* url) override
    {
        (void)request, (void)method, (void)headers, (void)url;
        events = &table;
        userData = user;
        live = new HeldConnection(*this);
        return live;
    }
    const WebConnectionEvents* events = nullptr;
    void* userData = nullptr;
    HeldConnection* live = nullptr; // the hop's connection until it is destroyed
};

HeldConnection::~HeldConnection()
{
    if (m_Layer.live == this)
        m_Layer.live = nullptr;
}

enum Event : uint8_t
{
    kStatus,
    kHeader,
    kResponse,
    kData,
    kError,
    kFinished,
    kAbort,
    kUpdate,
    kUploadRead,
    kCertificate,
    kNewRequest,
    kEventCount,
};

struct Running
{
    DurezWebRequest* request = nullptr;
    DownloadHandlerBuffer* download = nullptr;
    uint64_t delivered = 0;
    bool wasDone = false;
    int64_t doneCode = 0;
    WebErrorCode doneError = WebErrorCode::kOk;
    uint64_t doneBytes = 0;
};

void Check(Running& r)
{
    DurezWebRequest& request = *r.request;
    const float download = request.GetDownloadProgress();
    const float upload = request.GetUploadProgress();
    FuzzRequire((download >= 0.0f && download <= 1.0f) || download == -1.0f);
    FuzzRequire((upload >= 0.0f && upload <= 1.0f) || upload == -1.0f);
    FuzzRequire(request.GetDownloadedBytes() <= r.delivered);
    FuzzRequire(request.GetRedirectCount() <= kDefaultWebRedirectLimit + 1);
    // A done request's state follows from its error code, and neither changes afterwards.
    if (request.IsDone())
        FuzzRequire(request.GetState() == WebRequestFinalStateOf(request.GetError()));
    if (r.wasDone)
    {
        FuzzRequire(request.IsDone());
        FuzzRequire(request.GetError() == r.doneError);
        FuzzRequire(request.GetResponseCode() == r.doneCode);
        FuzzRequire(request.GetDownloadedBytes() == r.doneBytes);
    }
    else if (request.IsDone())
    {
        r.wasDone = true;
        r.doneCode = request.GetResponseCode();
        r.doneError = request.GetError();
        r.doneBytes = request.GetDownloadedBytes();
    }
}

void Start(Running& r, uint8_t shape)
{
    r = Running{};
    r.request = DurezWebRequest::Create("https://127.0.0.1/start",
                                        (shape & 1) ? WebRequestMethod::kPost : WebRequestMethod::kGet);
    if (shape & 2)
    {
        r.download = DownloadHandlerBuffer::Create();
        r.request->SetDownloadHandler(r.download);
    }
    if (shape & 4)
        r.request->SetUploadData(std::vector<uint8_t>(size_t(shape) * 37, uint8_t('u')), "");
    r.request->SetChunkedTransfer((shape & 8) != 0);
    r.request->Send();
}

void Finish(Running& r)
{
    if (r.request == nullptr)
        return;
    // An abort ends the open hop; the update then completes it (a finished redirect hop that was not
    // completed yet begins its next hop first, which the next abort ends).
    for (int i = 0; i < 4 && !r.request->IsDone(); ++i)
    {
        r.request->Abort();
        DurezWebRequestUpdate();
    }
    FuzzRequire(r.request->IsDone());
    Check(r);
    if (r.download != nullptr)
        r.download->Release();
    r.request->Release();
    r = Running{};
}

void AppendEvent(std::vector<uint8_t>& out, Event event, const std::string& a = "", const std::string& b = "")
{
    out.push_back(event);
    out.push_back(static_cast<uint8_t>(a.size()));
    out.push_back(static_cast<uint8_t>(b.size()));
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
}

std::string Status(int status)
{
    return std::string{char(status >> 8), char(status & 0xFF)};
}

void WriteSeeds(const char* folder)
{
    std::vector<uint8_t> get;
    AppendEvent(get, kNewRequest, "\x02");
    AppendEvent(get, kStatus, Status(200));
    AppendEvent(get, kHeader, "Content-Length", "5");
    AppendEvent(get, kResponse, "\x05");
    AppendEvent(get, kData, "hello");
    AppendEvent(get, kFinished);
    AppendEvent(get, kUpdate);
    FuzzWriteSeedBytes(folder, 0, get);

    std::vector<uint8_t> redirects;
    AppendEvent(redirects, kNewRequest, "\x07");
    for (int hop = 0; hop < 3; ++hop)
    {
        AppendEvent(redirects, kUploadRead, "\x40");
        AppendEvent(redirects, kStatus, Status(hop == 0 ? 303 : 307));
        AppendEvent(redirects, kHeader, "Location", "https://127.0.0.1/next");
        AppendEvent(redirects, kResponse);
        AppendEvent(redirects, kData, "ignored");
        AppendEvent(redirects, kFinished);
        AppendEvent(redirects, kUpdate);
    }
    AppendEvent(redirects, kStatus, Status(404));
    AppendEvent(redirects, kFinished);
    AppendEvent(redirects, kUpdate);
    FuzzWriteSeedBytes(folder, 1, redirects);

    std::vector<uint8_t> failure;
    AppendEvent(failure, kNewRequest, "\x06");
    AppendEvent(failure, kCertificate, std::string("\x30\x03\x02\x01\x05", 5));
    AppendEvent(failure, kStatus, Status(200));
    AppendEvent(failure, kData, "part");
    AppendEvent(failure, kAbort);
    AppendEvent(failure, kError, "\x03");
    AppendEvent(failure, kUpdate);
    AppendEvent(failure, kData, "late");
    FuzzWriteSeedBytes(folder, 2, failure);

    std::vector<uint8_t> platform;
    AppendEvent(platform, kStatus, Status(200));
    AppendEvent(platform, kError, "", std::string("\xff\xff\xfc\x0f", 4)); // -1009
    AppendEvent(platform, kFinished);
    AppendEvent(platform, kUpdate);
    AppendEvent(platform, kAbort);
    FuzzWriteSeedBytes(folder, 3, platform);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DurezWebRequestManagerInitialize();
    FuzzWriteSeedsIfAsked("WEB_EVENTS_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    HeldTransport transport;
    WebRequestTransport* previous = GetWebRequestHttpTransport();
    SetWebRequestHttpTransport(&transport);
    FuzzRecordReader reader{data, size};
    Running r;
    Start(r, 0);
    uint8_t event = 0;
    uint8_t aLength = 0;
    uint8_t bLength = 0;
    int requests = 1;
    uint64_t sentBytes = 0;
    while (reader.Read(event) && reader.Read(aLength) && reader.Read(bLength) &&
           reader.size - reader.at >= size_t(aLength) + bLength)
    {
        const std::string a(reinterpret_cast<const char*>(reader.data + reader.at), aLength);
        reader.at += aLength;
        const std::string b(reinterpret_cast<const char*>(reader.data + reader.at), bLength);
        reader.at += bLength;
        void* udata = transport.userData;
        const WebConnectionEvents* on = transport.events;
        // Events come only from a connection that lives, as a real one's would.
        const bool open = transport.live != nullptr && transport.events != nullptr;
        switch (event % kEventCount)
        {
            case kStatus:
                if (open)
                    on->status(udata, a.size() >= 2 ? (uint8_t(a[0]) << 8 | uint8_t(a[1])) % 1000 : 200);
                break;
            case kHeader:
                if (open)
                    on->responseHeader(udata, a.c_str(), b.c_str());
                break;
            case kResponse:
                if (open)
                    on->responseReceived(udata, a.empty() ? 0 : uint64_t(uint8_t(a[0])) << (uint8_t(a[0]) % 40));
                break;
            case kData:
                if (open)
                {
                    on->dataReceived(udata, reinterpret_cast<const uint8_t*>(a.data()), a.size(), 0);
                    r.delivered += a.size();
                }
                break;
            case kError:
                if (open && b.size() >= 4)
                    on->failed(udata, int32_t(uint32_t(uint8_t(b[0])) << 24 | uint32_t(uint8_t(b[1])) << 16 |
                                             uint32_t(uint8_t(b[2])) << 8 | uint8_t(b[3])));
                else if (open)
                    on->hostFailed(udata, static_cast<TransportErrorCode>(a.empty() ? 0 : uint8_t(a[0]) % 14));
                break;
            case kFinished:
                if (open)
                    on->finished(udata);
                break;
            case kAbort:
                r.request->Abort();
                break;
            case kUpdate:
                DurezWebRequestUpdate();
                break;
            case kUploadRead:
                if (open)
                {
                    const size_t want = a.empty() ? 1024 : uint8_t(a[0]);
                    size_t available = 0;
                    const uint8_t* chunk = on->bodyChunkRequest(udata, want, available);
                    FuzzRequire((chunk != nullptr || available == 0) && available <= want);
                    if (chunk != nullptr)
                    {
                        on->bodyChunkSent(udata, available);
                        on->bodySent(udata, sentBytes += available, 0);
                    }
                }
                break;
            case kCertificate:
                if (open)
                    FuzzRequire(!on->certificate(udata, reinterpret_cast<const uint8_t*>(a.data()), a.size()));
                break;
            case kNewRequest:
                if (requests >= 64)
                    break;
                Finish(r);
                Start(r, a.empty() ? 0 : uint8_t(a[0]));
                sentBytes = 0;
                ++requests;
                break;
        }
        Check(r);
    }
    Finish(r);
    FuzzRequire(DurezWebRequestManagerRunningCount() == 0);
    SetWebRequestHttpTransport(previous);
    return 0;
}
