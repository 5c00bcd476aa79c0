// analytics-run: plays a data folder headless with the analytics client pointed at a loopback
// server and prints one line per event the server received (Tools/AnalyticsRun/README.md).

#include <rapidjson/document.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"
#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Modules/DurezAnalytics/Public/Events/UserCustomEvent.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"
#include "PlatformDependent/Linux/Foundation/URLConnection/URLConnection.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/ScriptedToolSanitizerOptions.h"

namespace
{
using namespace RazezAraruz::Analytics;

// The status tells a script what went wrong: kExitUsage is returned for a bad command line before
// the engine is touched, kExitFailed for failures found by Run.
constexpr int kExitOK = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 64;

// kHelp repeats this number as text, so the two change together.
constexpr int kDefaultFrames = 240;
// Bounds both --frames and the frame of a --custom, and fits an int, so the cast in ReadNumber
// loses nothing.
constexpr long kMostFrames = 1000000;
// Each call of PumpUntil gets this much time anew; it is not a limit on the whole run.
constexpr auto kNetworkWait = std::chrono::seconds(30);
// Largest configuration file served.
constexpr std::uintmax_t kMostConfigBytes = 1024 * 1024;

const char kUsage[] = "usage: analytics-run [--workers N] [--frames N] [--custom NAME:KEY=VALUE@FRAME]... "
                      "--config FILE DATA_FOLDER\n";
const char kHelp[] =
    "Plays DATA_FOLDER headless for N frames (default 240) with the analytics client's test URLs\n"
    "pointed at a loopback server that serves FILE as the remote configuration; the second scene of\n"
    "the build loads halfway. Each --custom sends a custom event NAME with one string parameter\n"
    "KEY=VALUE in frame FRAME. At the end the session pauses, the events are flushed and one line\n"
    "per event received is printed: its type, its member names in order and the values of \"name\",\n"
    "\"ctx_name\", \"ctx_mode\", \"durez_ver\" and the custom parameters. The client's files live\n"
    "under the user data folder (XDG_DATA_HOME), so a second run on the same folders is a second\n"
    "launch.\n";

// One --custom option. Run counts frames from 0, so with the default 240 frames the last one that
// can send an event is 239; an event with a later frame is accepted but its turn does not come.
struct CustomEvent
{
    std::string name;
    std::string key;
    std::string value;
    int frame = 0;
};

// The values here stand when an option is absent; an empty config is how ReadOptions recognises
// that --config was not given.
struct Options
{
    int workers = 1;
    int frames = kDefaultFrames;
    std::string config;
    std::string dataFolder;
    std::vector<CustomEvent> customs;
};

// An empty argument ends at the first comparison, so the second character is read only when there
// is one to read or a terminator.
bool LooksLikeLongOption(const char* argument)
{
    return argument[0] == '-' && argument[1] == '-';
}

// Accepts a whole decimal number within the two limits, which must themselves fit an int; out is
// untouched on failure.
bool ReadNumber(const std::string& text, long lowest, long highest, int& out)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test: strtol returns 0 and leaves end on the terminator, which
    // would pass as a number where 0 is allowed. For "12x" end stops at the x and the text is
    // refused.
    if (text.empty() || errno != 0 || *end != '\0' || parsed < lowest || parsed > highest)
        return false;
    out = static_cast<int>(parsed);
    return true;
}

// NAME:KEY=VALUE@FRAME; the frame is the text after the last '@'.
std::string ReadCustom(const std::string& text, CustomEvent& out)
{
    // Searching for '@' from the end lets the value contain one. "shop:item=a@b@12" has its colon
    // at 4, equals sign at 9 and last '@' at 13, which gives name "shop", key "item", value "a@b"
    // and frame 12.
    const size_t at = text.rfind('@');
    const size_t colon = text.find(':');
    const size_t equals = colon == std::string::npos ? std::string::npos : text.find('=', colon + 1);
    // The name and key may not be empty, but the value may. Refusing an equals sign after the last
    // '@' also keeps the length computed for the value from wrapping below zero.
    if (at == std::string::npos || colon == std::string::npos || equals == std::string::npos || colon == 0 ||
        equals == colon + 1 || equals > at)
        return "\"--custom\" needs NAME:KEY=VALUE@FRAME, not '" + text + "'";
    if (!ReadNumber(text.substr(at + 1), 0, kMostFrames, out.frame))
        return "\"--custom\" needs a frame from 0 to " + std::to_string(kMostFrames) + " after '@', not '" +
               text + "'";
    out.name = text.substr(0, colon);
    out.key = text.substr(colon + 1, equals - colon - 1);
    out.value = text.substr(equals + 1, at - equals - 1);
    return "";
}

// Returns the problem as text, or an empty string when the options are complete or help was asked
// for. Arguments are taken from left to right and the first problem ends the reading, so "--help"
// after a bad option is not reached. A repeated --custom adds an event; the other options keep
// their last value.
std::string ReadOptions(int argc, char** argv, Options& options, bool& help)
{
    help = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--help")
        {
            // Returns before the checks for required arguments, so --help works alone.
            help = true;
            return "";
        }
        if (argument == "--workers" || argument == "--frames" || argument == "--custom" ||
            argument == "--config")
        {
            // With "--config --frames 10" this reports the missing file instead of taking
            // "--frames" as its name. A value with a single dash, such as -5, goes on to the
            // option's own check.
            if (i + 1 >= argc || LooksLikeLongOption(argv[i + 1]))
                return "\"" + argument + "\" needs a value";
            const std::string value = argv[++i];
            std::string problem;
            if (argument == "--workers")
                problem = tools::ReadWorkersOption(value.c_str(), options.workers);
            else if (argument == "--frames")
            {
                if (!ReadNumber(value, 1, kMostFrames, options.frames))
                    problem = "\"--frames\" needs a number from 1 to " + std::to_string(kMostFrames) +
                              ", not '" + value + "'";
            }
            else if (argument == "--custom")
            {
                CustomEvent custom;
                problem = ReadCustom(value, custom);
                if (problem.empty())
                    options.customs.push_back(custom);
            }
            else
                options.config = value;
            if (!problem.empty())
                return problem;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            // A new option needs its name here as well as in the comparisons above. A lone "-"
            // does not come this way; it counts as a positional argument.
            static const char* const kOptionNames[] = {"--config", "--custom", "--frames", "--help",
                                                       "--workers"};
            return UnknownOptionMessage(argument, kOptionNames);
        }
        else
            positional.push_back(argument);
    }
    if (options.config.empty())
        return "\"--config\" is needed";
    if (positional.size() != 1)
        return "one data folder is needed";
    options.dataFolder = positional[0];
    return "";
}

// Sends the engine's log to standard error, which keeps it apart from the event lines on standard
// output.
int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

// The server: "/config" answers the configuration, "/events" keeps every batch's body. After the
// run's events are in, batches are refused (503), so what the quit sends stays archived for the next
// launch whatever the timing.
class Server
{
public:
    explicit Server(std::string config)
        : m_Config(std::move(config)),
          m_Server([this](const LoopbackHttpRequest& request) { return Answer(request); }, 4096)
    {
    }
    bool IsListening() const { return m_Server.IsListening(); }
    std::string Url(const char* path) const { return m_Server.Url(path); }
    // Returns a copy made under the lock, so the caller can go through it while Answer may still
    // add batches.
    std::vector<std::string> Batches() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Batches;
    }
    // There is no way back to accepting. Since Answer holds the same lock, a batch is either
    // stored before this call or refused after it.
    void RefuseBatches()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Refusing = true;
    }

private:
    // Target and method must match exactly; any other request gets 404.
    LoopbackHttpResponse Answer(const LoopbackHttpRequest& request)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (request.target == "/config" && request.method == "POST")
            return LoopbackHttpResponse{200, {{"ETag", "\"analytics-run\""}}, m_Config};
        if (request.target == "/events" && request.method == "POST")
        {
            // A refused batch is not stored, so Batches holds just those that were answered with
            // 200.
            if (m_Refusing)
                return LoopbackHttpResponse{503, {}, ""};
            m_Batches.push_back(request.body);
            return LoopbackHttpResponse{200, {}, "{}"};
        }
        return LoopbackHttpResponse{404, {}, ""};
    }

    // Guards m_Batches and m_Refusing, which the answering function and Run both use; mutable so
    // that the const Batches can lock it.
    mutable std::mutex m_Mutex;
    std::string m_Config;
    std::vector<std::string> m_Batches;
    bool m_Refusing = false;
    // Declared last because its answering function uses the members above: it is constructed after
    // them and destroyed before them.
    LoopbackHttpServer m_Server;
};

// PointTestUrls takes no arguments, so the server's URLs reach it through these two; Run fills
// them before it starts the engine.
std::string g_ConfigUrl;
std::string g_EventsUrl;

void PointTestUrls()
{
    if (DurezConnectSettings* settings = GetConnectSettings())
    {
        settings->m_TestConfigUrl = core::string(g_ConfigUrl.c_str());
        settings->m_TestEventUrl = core::string(g_EventsUrl.c_str());
    }
}

// Moves on the services, the web requests and the client without a call to engine.Frame, so
// waiting does not use up any of the run's frames.
void Pump()
{
    CloudWebServicesUpdate();
    DurezWebRequestUpdate();
    DurezConnectClientUpdate();
}

// Network frames (the engine's clock stands still) until `done`, at most kNetworkWait.
bool PumpUntil(const std::function<bool()>& done)
{
    // A steady clock keeps the wait the same length when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + kNetworkWait;
    while (!done() && std::chrono::steady_clock::now() < deadline)
    {
        Pump();
        // Asking again after the pump avoids a sleep once the condition holds. The condition is
        // evaluated several times a round, so it must not change anything.
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// True once nothing is left to send: no current block, no adds pending, an idle dispatcher and no
// subfolder in the archive folder. The folder is listed last, after the checks that need no disk
// access.
bool ArchiveDrained(RazezAraruz::CloudWebService::CloudServiceHandler& handler)
{
    auto& archive = handler.GetArchive();
    if (archive.GetCurrentBlockIndex() < RazezAraruz::CloudWebService::kEventArchiveBlockCount ||
        archive.GetPendingAdds() != 0 || !handler.GetDispatcher().IsIdle())
        return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(handler.GetArchiveFolder(), error))
        if (entry.is_directory(error))
            return false;
    // A folder that could not be opened skips the loop and leaves the error set; that counts as
    // not drained, so the caller keeps waiting.
    return !error;
}

std::string ValueText(const rapidjson::Value& value)
{
    if (value.IsString())
        return value.GetString();
    if (value.IsBool())
        return value.GetBool() ? "true" : "false";
    // Signed is tried first and covers everything up to 9223372036854775807; just larger numbers
    // reach the unsigned branch. Fractions, null, arrays and objects print as "<value>".
    if (value.IsInt64())
        return std::to_string(value.GetInt64());
    if (value.IsUint64())
        return std::to_string(value.GetUint64());
    return "<value>";
}

// One line per event of a batch: the common header's line, then one event a line.
void PrintBatch(const std::string& body)
{
    size_t start = 0;
    while (start < body.size())
    {
        // The last line may lack its newline. For "ab\ncd" the ends are 2 and 5 and the next
        // starts 3 and 6, and 6 is past the size, so the loop stops.
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        rapidjson::Document line;
        line.Parse(body.c_str() + start, end - start);
        start = end + 1;
        // The order matters: members can be looked up only in an object, and "type" only once it
        // is known to exist. Empty lines fail to parse and are skipped here too.
        if (line.HasParseError() || !line.IsObject() || line.HasMember("common") || !line.HasMember("type") ||
            !line["type"].IsString())
            continue;
        // For {"type":"t","msg":{"name":"shop","custom_params":{"item":"a"}}} the line printed is
        // "t name,custom_params name=shop item=a".
        std::string text = line["type"].GetString();
        std::string members;
        std::string values;
        if (line.HasMember("msg") && line["msg"].IsObject())
        {
            const rapidjson::Value& message = line["msg"];
            // RapidJSON keeps members in the order they were parsed, so the printed names show the
            // order the client wrote them in.
            for (const auto& member : message.GetObject())
            {
                const std::string name = member.name.GetString();
                members += (members.empty() ? "" : ",") + name;
                if (name == "name" || name == "ctx_name" || name == "ctx_mode" || name == "durez_ver")
                    values += " " + name + "=" + ValueText(member.value);
            }
            if (message.HasMember("custom_params") && message["custom_params"].IsObject())
                for (const auto& param : message["custom_params"].GetObject())
                    values += std::string(" ") + param.name.GetString() + "=" + ValueText(param.value);
        }
        std::printf("%s %s%s\n", text.c_str(), members.c_str(), values.c_str());
    }
}

// Called once a frame, before the engine plays it; events with the same frame go out in command
// line order.
void SendCustoms(const Options& options, int frame)
{
    DurezAnalytics* client = GetConnectClient();
    for (const CustomEvent& custom : options.customs)
    {
        if (custom.frame != frame || client == nullptr)
            continue;
        // A custom event meets the limits of the remote configuration, which the client applies as
        // it enters its running state: wait for that, so a slow answer (a loaded machine) cannot
        // send an event the configuration would have limited.
        if (client->GetState() != kClientRunning)
            PumpUntil([&] { return client->GetState() == kClientRunning; });
        UserCustomEvent event(custom.name.c_str());
        event.AddString(custom.key.c_str(), custom.value.c_str());
        const int32_t status = client->SendCustomEvent(&event);
        // A refused event is reported but does not end the run or change its exit status.
        if (status != kCustomEventSent)
            std::fprintf(stderr, "analytics-run: custom event %s in frame %d: status %d\n",
                         custom.name.c_str(), frame, status);
    }
}

bool ReadConfig(const std::string& path, std::string& text)
{
    std::error_code error;
    // The size is checked before reading, so an oversized file is not loaded; a file of exactly
    // the limit is accepted.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMostConfigBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could be measured but not opened, for example for lack of read permission,
    // leaves the stream failed without end of file and is refused here.
    return bool(in) || in.eof();
}

// Starts the server, then the engine, plays the frames, waits for the events to arrive and prints
// them. Event lines appear only after every check has passed, so a failed run prints none.
int Run(const Options& options)
{
    std::string config;
    if (!ReadConfig(options.config, config))
    {
        std::fprintf(stderr, "analytics-run: cannot read the configuration %s (at most 1 MiB)\n",
                     options.config.c_str());
        return kExitFailed;
    }
    // Declared before the engine, so on every return the engine object is destroyed first, while
    // the server still exists.
    Server server(config);
    if (!server.IsListening())
    {
        std::fprintf(stderr, "analytics-run: the loopback server could not listen\n");
        return kExitFailed;
    }
    g_ConfigUrl = server.Url("/config");
    g_EventsUrl = server.Url("/events");
    // Web requests to "http(s):" go over the web connection, as the application layer sets it up.
    SetWebRequestHttpTransport(&GetWWWConnectionTransport());
    tools::HeadlessEngine engine;
    // Only the loopback host is contacted.
    engine.SetEngineArguments({std::string("-") + kWebAllowedHostsBootOption, "127.0.0.1"});
    const std::string started =
        engine.Start(options.dataFolder, "analytics-run", options.workers, &PointTestUrls);
    // Start answers with the problem as text; empty means the engine runs.
    if (!started.empty())
    {
        std::fprintf(stderr, "analytics-run: %s\n", started.c_str());
        return kExitFailed;
    }
    // Both are used below without a further null check.
    if (GetConnectClient() == nullptr || GetConnectService() == nullptr)
    {
        std::fprintf(stderr, "analytics-run: the analytics client did not start\n");
        return kExitFailed;
    }
    // 240 frames give frame 120, and a run of one frame gives 0. As at least one frame is
    // required, the load is requested exactly once.
    const int secondScene = options.frames / 2;
    for (int frame = 0; frame < options.frames; ++frame)
    {
        SendCustoms(options, frame);
        if (frame == secondScene)
        {
            // Gives up this reference at once; nothing here waits for the load, and a null result
            // lets the run go on without a second scene.
            if (LoadSceneOperation* load =
                    GetSceneManager().LoadSceneAsyncByNameOrIndex(nullptr, 1, false, true))
                load->Release();
        }
        engine.Frame();
    }
    DurezAnalytics* client = GetConnectClient();
    // A short run can end before the configuration has been answered, so the client gets time to
    // reach its running state before the session is paused.
    if (!PumpUntil([&] { return client->GetState() == kClientRunning; }))
    {
        std::fprintf(stderr, "analytics-run: the client did not reach its running state (state %d)\n",
                     client->GetState());
        return kExitFailed;
    }
    // The pause comes before the wait for the archive, so the events it causes are among those
    // waited for and printed.
    GetConnectService()->OnPlayerPause(true);
    RazezAraruz::CloudWebService::CloudServiceHandler* handler = client->GetHandler();
    if (handler == nullptr || !PumpUntil([&] { return ArchiveDrained(*handler); }))
    {
        std::fprintf(stderr, "analytics-run: the events were not all sent\n");
        return kExitFailed;
    }
    // Refusing any earlier would turn away the events just waited for. Done before the batches are
    // copied, it makes the copy final.
    server.RefuseBatches();
    for (const std::string& batch : server.Batches())
        PrintBatch(batch);
    // Puts the lines out before the engine's shutdown runs.
    std::fflush(stdout);
    // The quit's appStop is refused by the server and stays archived for the next launch.
    engine.Stop();
    return kExitOK;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    const std::string usage = ReadOptions(argc, argv, options, help);
    // Help goes to standard output with success; a usage problem goes to standard error with its
    // own status.
    if (help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitOK;
    }
    if (!usage.empty())
    {
        std::fprintf(stderr, "analytics-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    // Set before Run so that messages from the engine's start are caught as well, and removed once
    // Run has returned and its engine and server are gone.
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    SetConsoleHook(nullptr);
    return status;
}
