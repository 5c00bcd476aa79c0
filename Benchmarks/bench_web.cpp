// The engine's web requests against libcurl alone, both fetching from loopback servers started by
// the program (127.0.0.1, ephemeral ports; the only hosts allowed):
//   LoopbackGet64K  one GET of a 64 KiB body: Engine is a request sent through the web connection,
//                   its steps on the background job queue (the job system made as the player makes
//                   it), its reports and the connection queue, waited for until done (WaitForDone),
//                   then the web-request update on the calling thread; CurlEasy is
//                   curl_easy_perform of the same URL
//   Get64Kx8        eight such GETs at once, each to a server of its own: Engine sends eight
//                   requests; CurlMulti runs eight easy handles on one multi handle
//   Download16M     one GET of a 16 MiB body: Engine keeps it in a DownloadHandlerBuffer (reserved
//                   from the announced length); CurlEasy is curl_easy_perform into a vector
//                   reserved for the whole body
//   SaveUpload      a 4 KiB value (1,024 ints under one tag) uploaded to a save endpoint: Engine is
//                   the binary save kit's web upload (the tagged target written, the form built, the
//                   managed request sent over the web connection, the coroutine run to its end);
//                   CurlEasyPost is curl_easy_perform posting the same form's bytes and content type,
//                   taken from the engine's first upload
//   UrlEncode4K     form-data escaping of 4 KiB of mixed bytes: Engine is the form codec's
//                   EncodeDataBytes; CurlEscape is curl_easy_escape of the same bytes (CPU time)
//   FormBody64K     a multipart form of 8 text fields and one 64 KiB binary field: Engine makes the
//                   WebForm (managed names and values, the caller's byte[]), adds the fields and takes
//                   its body (a byte[]); StringAppend does the same work natively: it draws the 40
//                   boundary characters from the system's random source as the form does, holds the
//                   fields as the form holds them (names, text values, types copied; the binary field
//                   by reference) and appends the body's pieces (checked equal to the form's once, with
//                   the form's boundary) to a reserved std::string; EngineNative is Engine with the
//                   body taken natively (as CreatePost sends it), without the managed byte[]
// Wall-clock time (the work runs on other threads). Each exchange opens one connection, as the
// servers close after one answer.
//
// Where the engine's time goes. LoopbackGet64K: a request crosses threads four times (the send to
// the background queue, its transmit step to the connection thread, the connection's end back to
// the queue for the finish step, the finish to the waiting thread); on a quiet machine each costs a
// few microseconds, as the background workers yield between their idle loops instead of sleeping.
// Those workers run at low priority, so on a loaded machine they wait for a processor at each hop
// and the figure grows with the load, while the reference runs all of it on the calling thread.
// FormBody64K: the body is a new managed byte[] each time, and the collector hands out a block it
// has not touched since its last collection (the heap between two collections is walked through
// once), so the 66 KB write misses the cache on every line: about 2 us of the engine's 6-7 us,
// against some 0.7 us into the block the reference's allocator hands back warm, and the large
// block's allocation about 1 us more. Those 3 us are the price of the body being a new managed
// array; the rest is the form's managed fields (four lists, an array and a type per field).
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <sys/random.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Classes/Durez/WWWConnection.h"
#include "Game/Save/Binary/WebTransfer/SaveKit2Web.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/BootConfig.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LoopbackHttpServer.h"

namespace
{
constexpr int kServers = 8;
const std::string& Body64K()
{
    static const std::string body(64 * 1024, 'w');
    return body;
}

std::vector<std::unique_ptr<LoopbackHttpServer>>& Servers()
{
    static std::vector<std::unique_ptr<LoopbackHttpServer>> servers = []
    {
        std::vector<std::unique_ptr<LoopbackHttpServer>> made;
        for (int i = 0; i < kServers; ++i)
            made.push_back(std::make_unique<LoopbackHttpServer>(
                [](const LoopbackHttpRequest&) {
                    return LoopbackHttpResponse{200, {}, Body64K()};
                },
                1 << 30));
        return made;
    }();
    return servers;
}

std::string Url(int server)
{
    return Servers()[static_cast<size_t>(server)]->Url("/body");
}

// The save endpoint: answers every upload "OK" and keeps the last form's bytes and content type.
class SaveEndpoint
{
public:
    LoopbackHttpResponse Answer(const LoopbackHttpRequest& request)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Body = request.body;
        m_ContentType = request.Header("Content-Type");
        return {200, {}, "OK"};
    }
    std::pair<std::string, std::string> LastForm()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return {m_Body, m_ContentType};
    }

private:
    std::mutex m_Mutex;
    std::string m_Body;
    std::string m_ContentType;
};

SaveEndpoint& Endpoint()
{
    static SaveEndpoint endpoint;
    return endpoint;
}

LoopbackHttpServer& SaveServer()
{
    static LoopbackHttpServer server(
        [](const LoopbackHttpRequest& request) { return Endpoint().Answer(request); }, 1 << 30);
    return server;
}

std::string SaveIdentifier()
{
    return SaveServer().Url("/saves") + "?tag=scores&webfilename=slot.dat&webusername=ann&webpassword=abc";
}

bool g_ManagedStarted = false;

void Prepare()
{
    g_ManagedStarted = StartManagedBenchmarkScene({RazezAraruz::kDurezWebRequestModuleFileName});
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), "127.0.0.1", 9);
    SetWebRequestHttpTransport(&GetWWWConnectionTransport());
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

// Sends `count` requests (to servers 0..count-1) and advances them until all are done.
void EngineGets(benchmark::State& state, int count)
{
    std::vector<DurezWebRequest*> requests(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        requests[static_cast<size_t>(i)] = DurezWebRequest::Create(Url(i), WebRequestMethod::kGet);
        requests[static_cast<size_t>(i)]->Send();
    }
    for (DurezWebRequest* request : requests)
        if (!request->WaitForDone(30.0))
            state.SkipWithError("a request did not finish");
    DurezWebRequestUpdate();
    for (DurezWebRequest* request : requests)
    {
        if (request->GetDownloadedBytes() != Body64K().size())
            state.SkipWithError("a request did not receive the body");
        request->Release();
    }
}

size_t Discard(char*, size_t size, size_t count, void* received)
{
    *static_cast<size_t*>(received) += size * count;
    return size * count;
}

CURL* EasyFor(const std::string& url, size_t* received)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, received);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    return easy;
}

void BM_LoopbackGet64K_Engine(benchmark::State& state)
{
    for (auto _ : state)
        EngineGets(state, 1);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * 1024);
}
BENCHMARK(BM_LoopbackGet64K_Engine)
    ->Name("LoopbackGet64K/Engine")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_LoopbackGet64K_CurlEasy(benchmark::State& state)
{
    const std::string url = Url(0);
    for (auto _ : state)
    {
        size_t received = 0;
        CURL* easy = EasyFor(url, &received);
        if (curl_easy_perform(easy) != CURLE_OK || received != Body64K().size())
            state.SkipWithError("the transfer failed");
        curl_easy_cleanup(easy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * 1024);
}
BENCHMARK(BM_LoopbackGet64K_CurlEasy)
    ->Name("LoopbackGet64K/CurlEasy")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_Get64Kx8_Engine(benchmark::State& state)
{
    for (auto _ : state)
        EngineGets(state, kServers);
}
BENCHMARK(BM_Get64Kx8_Engine)->Name("Get64Kx8/Engine")->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Get64Kx8_CurlMulti(benchmark::State& state)
{
    for (auto _ : state)
    {
        CURLM* multi = curl_multi_init();
        std::vector<size_t> received(kServers, 0);
        std::vector<CURL*> easies;
        for (int i = 0; i < kServers; ++i)
        {
            easies.push_back(EasyFor(Url(i), &received[static_cast<size_t>(i)]));
            curl_multi_add_handle(multi, easies.back());
        }
        int running = 1;
        while (running > 0)
        {
            curl_multi_perform(multi, &running);
            if (running > 0)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (size_t i = 0; i < easies.size(); ++i)
        {
            if (received[i] != Body64K().size())
                state.SkipWithError("a transfer did not receive the body");
            curl_multi_remove_handle(multi, easies[i]);
            curl_easy_cleanup(easies[i]);
        }
        curl_multi_cleanup(multi);
    }
}
BENCHMARK(BM_Get64Kx8_CurlMulti)->Name("Get64Kx8/CurlMulti")->UseRealTime()->Unit(benchmark::kMicrosecond);

// One upload of the value through the kit, run to its end as a behaviour's scheduler would (each
// yielded download waited for, then the web-request update); false when it failed.
bool EngineUpload(const std::vector<std::int32_t>& value)
{
    SaveKit2Web web(SaveIdentifier());
    auto* routine = reinterpret_cast<scripting::CoroutineEnumerator*>(web.Upload(value));
    while (routine->MoveNext())
    {
        auto* download = static_cast<RazezAraruz::WWW*>(
            scripting::ObjectIsInstance(routine->GetCurrent(), RazezAraruz::WWW::ManagedClass()));
        if (download == nullptr || download->m_Request == nullptr || download->m_Request->m_Ptr == nullptr)
            continue;
        if (!static_cast<DurezWebRequest*>(download->m_Request->m_Ptr)->WaitForDone(30.0))
            return false;
        DurezWebRequestUpdate();
    }
    return web.isDone && !web.isError;
}

const std::vector<std::int32_t>& Value4K()
{
    static const std::vector<std::int32_t> value = []
    {
        std::vector<std::int32_t> made(1024);
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = static_cast<std::int32_t>(i * 2654435761u);
        return made;
    }();
    return value;
}

void BM_SaveUpload_Engine(benchmark::State& state)
{
    if (!g_ManagedStarted)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    for (auto _ : state)
        if (!EngineUpload(Value4K()))
            state.SkipWithError("the upload failed");
}
BENCHMARK(BM_SaveUpload_Engine)->Name("SaveUpload/Engine")->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SaveUpload_CurlEasyPost(benchmark::State& state)
{
    if (!g_ManagedStarted || !EngineUpload(Value4K()))
    {
        state.SkipWithError("no engine upload to take the form from");
        return;
    }
    const auto [body, contentType] = Endpoint().LastForm();
    const std::string url = SaveIdentifier().substr(0, SaveIdentifier().find('?'));
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
    headers = curl_slist_append(headers, "Expect:"); // as the engine's connection sends it
    for (auto _ : state)
    {
        size_t received = 0;
        CURL* easy = EasyFor(url, &received);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        if (curl_easy_perform(easy) != CURLE_OK || received != 2)
            state.SkipWithError("the post failed");
        curl_easy_cleanup(easy);
    }
    curl_slist_free_all(headers);
}
BENCHMARK(BM_SaveUpload_CurlEasyPost)
    ->Name("SaveUpload/CurlEasyPost")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

constexpr size_t k16M = size_t(16) << 20;

LoopbackHttpServer& BigServer()
{
    static const std::string body(k16M, 'd');
    static LoopbackHttpServer server(
        [](const LoopbackHttpRequest&) {
            return LoopbackHttpResponse{200, {}, body};
        },
        1 << 30);
    return server;
}

void BM_Download16M_Engine(benchmark::State& state)
{
    const std::string url = BigServer().Url("/big");
    for (auto _ : state)
    {
        DurezWebRequest* request = DurezWebRequest::Create(url, WebRequestMethod::kGet);
        DownloadHandlerBuffer* handler = DownloadHandlerBufferCreate();
        request->SetDownloadHandler(handler);
        request->Send();
        if (!request->WaitForDone(60.0))
            state.SkipWithError("the request did not finish");
        DurezWebRequestUpdate();
        if (!request->IsDone() || handler->GetSize() != k16M || request->GetError() != WebErrorCode::kOk)
            state.SkipWithError("the request did not receive the body");
        handler->Release();
        request->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(k16M));
}
BENCHMARK(BM_Download16M_Engine)->Name("Download16M/Engine")->UseRealTime()->Unit(benchmark::kMillisecond);

size_t Append(char* bytes, size_t size, size_t count, void* vector)
{
    auto* out = static_cast<std::vector<uint8_t>*>(vector);
    out->insert(out->end(), bytes, bytes + size * count);
    return size * count;
}

void BM_Download16M_CurlEasy(benchmark::State& state)
{
    const std::string url = BigServer().Url("/big");
    for (auto _ : state)
    {
        std::vector<uint8_t> received;
        received.reserve(k16M);
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        if (curl_easy_perform(easy) != CURLE_OK || received.size() != k16M)
            state.SkipWithError("the transfer failed");
        curl_easy_cleanup(easy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(k16M));
}
BENCHMARK(BM_Download16M_CurlEasy)
    ->Name("Download16M/CurlEasy")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Form-data escaping of 4 KiB of mixed bytes (letters, digits, spaces, punctuation, UTF-8 and
// controls): the form codec against libcurl's escaping of the same bytes.
std::string MixedBytes4K()
{
    static const std::string pattern = "Name=Ann Smith&city=K\xC3\xB6ln; note: 100% ok~_-.\x01\t/?#[]";
    std::string bytes;
    while (bytes.size() < 4096)
        bytes += pattern;
    bytes.resize(4096);
    return bytes;
}

void BM_UrlEncode4K_Engine(benchmark::State& state)
{
    const std::string bytes = MixedBytes4K();
    for (auto _ : state)
    {
        std::string encoded = RazezAraruz::Networking::EncodeDataBytes(bytes);
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_UrlEncode4K_Engine)->Name("UrlEncode4K/Engine")->Unit(benchmark::kMicrosecond);

void BM_UrlEncode4K_CurlEscape(benchmark::State& state)
{
    const std::string bytes = MixedBytes4K();
    CURL* easy = curl_easy_init();
    for (auto _ : state)
    {
        char* encoded = curl_easy_escape(easy, bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(encoded);
        curl_free(encoded);
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_UrlEncode4K_CurlEscape)->Name("UrlEncode4K/CurlEscape")->Unit(benchmark::kMicrosecond);

constexpr int kFormTextFields = 8;

std::string FormFieldName(int i)
{
    return "field" + std::to_string(i);
}

std::string FormFieldValue(int i)
{
    return "value " + std::to_string(i) + " of the form, thirty-two";
}

const std::string& FormBinary64K()
{
    static const std::string bytes = []
    {
        std::string out(64 * 1024, '\0');
        std::uint32_t state = 0x12345678u;
        for (char& c : out)
        {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>(state >> 24);
        }
        return out;
    }();
    return bytes;
}

// The form's body, made from managed names and values and the caller's 64 KiB byte[].
scripting::Array* EngineFormBody(scripting::Array* binary, std::string* contentType = nullptr)
{
    RazezAraruz::WebForm* form = RazezAraruz::WebForm::New();
    for (int i = 0; i < kFormTextFields; ++i)
        form->AddTextField(scripting::StringNew(FormFieldName(i).c_str()),
                           scripting::StringNew(FormFieldValue(i).c_str()));
    form->AddBinaryField(scripting::StringNew("data"), binary, scripting::StringNew("save.dat"),
                         scripting::StringNew("application/octet-stream"));
    if (contentType != nullptr)
        *contentType = form->ContentTypeText();
    return form->get_body();
}

scripting::Array* ManagedBinary64K()
{
    const std::string& binary = FormBinary64K();
    return scripting::detail::NewByteArray(binary.data(), binary.size());
}

// The reference's form as the engine's holds it: each field's name, bytes (a text field's value
// copied), file name and type, the binary field's bytes kept by reference, and a 40-character boundary
// of letters and digits drawn from the system's random source.
struct NativeForm
{
    std::vector<std::string> names;
    std::vector<std::string> texts;
    std::vector<std::string> types;
    std::string fileName;
    std::string binaryType;
    const std::string* binary = nullptr;
    std::string boundary;
};

bool DrawBoundary(std::string& boundary)
{
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    boundary.clear();
    while (boundary.size() < 40)
    {
        unsigned char random[40];
        if (getrandom(random, sizeof(random), 0) != static_cast<ssize_t>(sizeof(random)))
            return false;
        for (unsigned char byte : random)
            if (byte < 248 && boundary.size() < 40)
                boundary += kAlphabet[byte % 62];
    }
    return true;
}

NativeForm MakeNativeForm()
{
    NativeForm form;
    form.names.reserve(kFormTextFields + 1);
    form.texts.reserve(kFormTextFields);
    form.types.reserve(kFormTextFields);
    for (int i = 0; i < kFormTextFields; ++i)
    {
        form.names.push_back(FormFieldName(i));
        form.texts.push_back(FormFieldValue(i));
        form.types.push_back("text/plain; charset=\"utf-8\"");
    }
    form.names.push_back("data");
    form.fileName = "save.dat";
    form.binaryType = "application/octet-stream";
    form.binary = &FormBinary64K();
    return form;
}

std::string AppendedFormBody(const NativeForm& form)
{
    std::string out;
    out.reserve(form.binary->size() + 2048);
    for (int i = 0; i < kFormTextFields; ++i)
    {
        out += "\r\n--";
        out += form.boundary;
        out += "\r\nContent-Type: ";
        out += form.types[static_cast<size_t>(i)];
        out += "\r\nContent-Disposition: form-data; name=\"";
        out += form.names[static_cast<size_t>(i)];
        out += "\"\r\n\r\n";
        out += form.texts[static_cast<size_t>(i)];
    }
    out += "\r\n--";
    out += form.boundary;
    out += "\r\nContent-Type: ";
    out += form.binaryType;
    out += "\r\nContent-Disposition: form-data; name=\"";
    out += form.names.back();
    out += "\"; filename=\"";
    out += form.fileName;
    out += "\"\r\n\r\n";
    out += *form.binary;
    out += "\r\n--";
    out += form.boundary;
    out += "--\r\n";
    return out;
}

void BM_FormBody64K_Engine(benchmark::State& state)
{
    if (!g_ManagedStarted)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    scripting::Array* binary = ManagedBinary64K();
    for (auto _ : state)
    {
        scripting::Array* body = EngineFormBody(binary);
        benchmark::DoNotOptimize(body);
    }
    benchmark::DoNotOptimize(binary);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(FormBinary64K().size()));
}
BENCHMARK(BM_FormBody64K_Engine)->Name("FormBody64K/Engine")->Unit(benchmark::kMicrosecond);

// The same form with its body taken natively (what CreatePost sends), without the managed byte[].
void BM_FormBody64K_EngineNative(benchmark::State& state)
{
    if (!g_ManagedStarted)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    scripting::Array* binary = ManagedBinary64K();
    for (auto _ : state)
    {
        RazezAraruz::WebForm* form = RazezAraruz::WebForm::New();
        for (int i = 0; i < kFormTextFields; ++i)
            form->AddTextField(scripting::StringNew(FormFieldName(i).c_str()),
                               scripting::StringNew(FormFieldValue(i).c_str()));
        form->AddBinaryField(scripting::StringNew("data"), binary, scripting::StringNew("save.dat"),
                             scripting::StringNew("application/octet-stream"));
        std::string body = form->BodyBytes();
        benchmark::DoNotOptimize(body.data());
    }
    benchmark::DoNotOptimize(binary);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(FormBinary64K().size()));
}
BENCHMARK(BM_FormBody64K_EngineNative)->Name("FormBody64K/EngineNative")->Unit(benchmark::kMicrosecond);

void BM_FormBody64K_StringAppend(benchmark::State& state)
{
    if (!g_ManagedStarted)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    std::string contentType;
    scripting::Array* body = EngineFormBody(ManagedBinary64K(), &contentType);
    const std::string engine(static_cast<const char*>(scripting::ArrayElementAddress(body, 0)),
                             scripting::ArrayLength(body));
    const std::string prefix = "multipart/form-data; boundary=\"";
    NativeForm checked = MakeNativeForm();
    checked.boundary = contentType.substr(prefix.size(), contentType.size() - prefix.size() - 1);
    if (AppendedFormBody(checked) != engine)
    {
        state.SkipWithError("the appended body differs from the form's");
        return;
    }
    for (auto _ : state)
    {
        NativeForm form = MakeNativeForm();
        if (!DrawBoundary(form.boundary))
            state.SkipWithError("no random bytes");
        std::string body = AppendedFormBody(form);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(FormBinary64K().size()));
}
BENCHMARK(BM_FormBody64K_StringAppend)->Name("FormBody64K/StringAppend")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    JobSystemCreate(); // as the player starts it: the requests' steps run on its background queue
    DurezWebRequestManagerInitialize();
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DurezWebRequestManagerShutdown();
    SetWebRequestHttpTransport(nullptr);
    JobSystemDestroy();
    return 0;
}
