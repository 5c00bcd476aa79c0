// The services scene (Tools/Scenes/services.json) played by the player as a process against a web
// server and an analytics collector this test starts on 127.0.0.1 at ephemeral ports: the
// description's "@WEB_PORT@" and "@COLLECTOR_PORT@" are replaced by their ports, the data builder
// builds it, and the player plays it on the virtual clock. Samples.ServicesProbe stays running once
// done (`stayWhenDone`), as a phone's player runs until its user leaves it: the test ends the run
// with SIGTERM once the collector holds the probe's custom event and the tracker's (or once a bound
// has passed, and then fails). The player's output, with the lines that differ from run to run
// dropped and the ports written as PORT, must equal Tools/Scenes/services.log; the server must have
// received exactly the probe's two requests, the form's body field for field; the collector must
// have been asked for the configuration and received each custom event once, with its parameters.
//
// The probe also signs in through the fake game kit (the description's boot option "game-kit"),
// reports a score above 2^32 and loads its leaderboard; the kit's store is in a user data folder of
// the test's own, which also holds the analytics service's archive, so each run starts fresh.
//
// With SERVICES_SCENE_WRITE_GOLDEN=1 in the environment the test writes the golden log instead.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
constexpr int kPlayerDeadlineSeconds = 300;
// How long the collector may take to receive the events once the player runs; then the run is
// stopped all the same and the test fails on what the collector lacks.
constexpr int kCollectorBoundSeconds = 120;
// A bound on frames far past what the run needs (the test stops it first; a run of "--frames 0"
// would log its progress every second of frames).
const char kFrameBound[] = "100000000";
const char kFormBody[] = "player=Ada+Lovelace&score=42+%26+more";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The lines of one run that another run of the same build need not repeat: the unload's time, the
// baker's thread addresses, the source line a logged error names, and the frame counts and clock of
// the run's end and the progress lines before it (the test stops the player once the collector has
// the events, which real time decides).
// (Made per call: a test's allocations must all be given back by its end.)
bool RunSpecific(const std::string& line)
{
    const std::vector<std::regex> patterns = {
        std::regex("^UnloadTime: [0-9.]+ ms$"),
        std::regex("^  Thread -> id: [0-9a-f]+ -> priority: [0-9]+ ?$"),
        std::regex("^\\(Filename: .* Line: -?[0-9]+\\)$"),
        std::regex("^vantorel: the game quit after [0-9]+ frames$"),
        std::regex("^vantorel: [0-9]+ frames run, .*$"),
        std::regex("^vantorel: virtual clock at .*$"),
        std::regex("^vantorel: stopped by SIGINT or SIGTERM after [0-9]+ frames$"),
        std::regex("^vantorel: frame [0-9]+$"),
    };
    for (const std::regex& pattern : patterns)
        if (std::regex_match(line, pattern))
            return true;
    return false;
}

std::string Normalised(const std::string& out, const std::vector<std::uint16_t>& ports)
{
    std::string kept;
    size_t at = 0;
    while (at < out.size())
    {
        size_t end = out.find('\n', at);
        const bool last = end == std::string::npos;
        if (last)
            end = out.size();
        const std::string line = out.substr(at, end - at);
        if (!RunSpecific(line))
        {
            std::string written = line;
            for (const std::uint16_t port : ports)
                written = ReplaceAll(written, ":" + std::to_string(port), ":PORT");
            kept += written + (last ? "" : "\n");
        }
        at = end + 1;
    }
    return kept;
}

LoopbackHttpResponse Serve(const LoopbackHttpRequest& request)
{
    LoopbackHttpResponse response;
    if (request.method == "GET" && request.target == "/hello")
    {
        response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        response.body = "hello from the services server";
    }
    else if (request.method == "POST" && request.target == "/form")
    {
        // The form echoed back, so the log shows what the server read.
        response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        response.body = "form " + request.body;
    }
    else
    {
        response.status = 404;
        response.body = "no such page";
    }
    return response;
}

// The analytics service's remote configuration: analytics on, and blocks closed after at most one
// second, so the events go out while the player runs.
const char kCollectorConfig[] =
    R"({"connect":{"enabled":true,"session":{"grouping":{"max_timeout_in_sec":1}}},)"
    R"("analytics":{"enabled":true}})";

// A collector: answers "/config" with the configuration above and keeps each custom event posted to
// "/events" (its name and its parameters as text, in arrival order).
class Collector
{
public:
    struct CustomEvent
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> parameters;
    };

    Collector() : m_Server([this](const LoopbackHttpRequest& request) { return Answer(request); }, 64) {}
    bool IsListening() const { return m_Server.IsListening(); }
    std::uint16_t Port() const { return m_Server.Port(); }
    void Stop() { m_Server.Stop(); }
    int ConfigRequests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ConfigRequests;
    }
    std::vector<CustomEvent> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    bool Holds(const std::string& name) const
    {
        for (const CustomEvent& event : Events())
            if (event.name == name)
                return true;
        return false;
    }

private:
    LoopbackHttpResponse Answer(const LoopbackHttpRequest& request)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (request.target == "/config")
        {
            ++m_ConfigRequests;
            return LoopbackHttpResponse{200, {}, kCollectorConfig};
        }
        if (request.target == "/events")
        {
            Record(request.body);
            return LoopbackHttpResponse{200, {}, "{}"};
        }
        return LoopbackHttpResponse{404, {}, ""};
    }
    // One event a line; only the custom events are kept.
    void Record(const std::string& body)
    {
        size_t start = 0;
        while (start < body.size())
        {
            size_t end = body.find('\n', start);
            if (end == std::string::npos)
                end = body.size();
            rapidjson::Document line;
            line.Parse(body.c_str() + start, end - start);
            start = end + 1;
            if (line.HasParseError() || !line.IsObject() || !line.HasMember("type") || !line["type"].IsString() ||
                std::string(line["type"].GetString()) != "analytics.custom.v1" || !line.HasMember("msg") ||
                !line["msg"].IsObject())
                continue;
            const rapidjson::Value& message = line["msg"];
            CustomEvent event;
            if (message.HasMember("name") && message["name"].IsString())
                event.name = message["name"].GetString();
            if (message.HasMember("custom_params") && message["custom_params"].IsObject())
                for (const auto& parameter : message["custom_params"].GetObject())
                    event.parameters.emplace_back(parameter.name.GetString(), parameter.value.IsString()
                                                                                  ? parameter.value.GetString()
                                                                                  : "<not a string>");
            m_Events.push_back(std::move(event));
        }
    }

    mutable std::mutex m_Mutex;
    int m_ConfigRequests = 0;
    std::vector<CustomEvent> m_Events;
    LoopbackHttpServer m_Server;
};
} // namespace

TEST(PlayerServicesScene, PlaysAgainstTheLoopbackServerAndMatchesTheGoldenLog)
{
    LoopbackHttpServer server(Serve, 8);
    ASSERT_TRUE(server.IsListening());
    Collector collector;
    ASSERT_TRUE(collector.IsListening());

    const std::string description = ReadFileBytes(SERVICES_SCENE_DESCRIPTION);
    ASSERT_NE(description.find("@WEB_PORT@"), std::string::npos) << SERVICES_SCENE_DESCRIPTION;
    ASSERT_NE(description.find("@COLLECTOR_PORT@"), std::string::npos) << SERVICES_SCENE_DESCRIPTION;
    TemporaryDirectory data("player-services");
    ASSERT_FALSE(data.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(data, "none", false, {},
                                  ReplaceAll(ReplaceAll(description, "@WEB_PORT@", std::to_string(server.Port())),
                                             "@COLLECTOR_PORT@", std::to_string(collector.Port()))),
              "");

    // The fake game kit keeps its scores in the user's data folder: a folder of this run's own, so
    // each run starts with an empty store.
    TemporaryDirectory userData("player-services-user");
    ASSERT_FALSE(userData.Path().empty());
    const char* savedUserData = std::getenv("XDG_DATA_HOME");
    const std::string savedUserDataText = savedUserData != nullptr ? savedUserData : "";
    ::setenv("XDG_DATA_HOME", userData.Path().c_str(), 1);
    // The player runs until it is stopped: once the collector holds both custom events, or once the
    // bound has passed.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(kCollectorBoundSeconds);
    const ChildProcessResult run = RunChildProcessUntil(
        VANTOREL_PATH,
        {"--data-dir", PlayerTestDataFolder(data), "-batchmode", "--virtual-clock", "--workers", "1", "--frames", kFrameBound},
        kPlayerDeadlineSeconds,
        [&]
        {
            return (collector.Holds("services_probe") && collector.Holds("services_started")) ||
                   std::chrono::steady_clock::now() >= bound;
        });
    if (savedUserData != nullptr)
        ::setenv("XDG_DATA_HOME", savedUserDataText.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // What the server received: the probe's two requests, each once.
    server.Stop();
    const std::vector<LoopbackHttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    int gets = 0;
    int posts = 0;
    for (const LoopbackHttpRequest& request : requests)
    {
        if (request.method == "GET")
        {
            ++gets;
            EXPECT_EQ(request.target, "/hello");
            EXPECT_EQ(request.body, "");
        }
        else
        {
            ++posts;
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.target, "/form");
            EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(request.body, kFormBody);
        }
    }
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(posts, 1);

    // What the collector received: a configuration request, then the probe's event and the tracker's,
    // each once, the tracker's with its parameter.
    collector.Stop();
    EXPECT_GE(collector.ConfigRequests(), 1);
    int probeEvents = 0;
    int trackerEvents = 0;
    for (const Collector::CustomEvent& event : collector.Events())
    {
        if (event.name == "services_probe")
        {
            ++probeEvents;
            EXPECT_TRUE(event.parameters.empty());
        }
        else if (event.name == "services_started")
        {
            ++trackerEvents;
            using Parameters = std::vector<std::pair<std::string, std::string>>;
            EXPECT_EQ(event.parameters, (Parameters{{"where", "services"}}));
        }
        else
            ADD_FAILURE() << "an unexpected custom event '" << event.name << "'";
    }
    EXPECT_EQ(probeEvents, 1);
    EXPECT_EQ(trackerEvents, 1);

    const std::string log = Normalised(run.out, {server.Port(), collector.Port()});
    EXPECT_EQ(log.find(std::to_string(server.Port())), std::string::npos) << log;
    EXPECT_EQ(log.find(std::to_string(collector.Port())), std::string::npos) << log;
    const char* write = std::getenv("SERVICES_SCENE_WRITE_GOLDEN");
    if (write != nullptr && std::string(write) == "1")
    {
        std::ofstream(SERVICES_SCENE_GOLDEN, std::ios::binary) << log;
        GTEST_SKIP() << "wrote " << SERVICES_SCENE_GOLDEN;
    }
    const std::string golden = ReadFileBytes(SERVICES_SCENE_GOLDEN);
    ASSERT_FALSE(golden.empty()) << "no golden log " << SERVICES_SCENE_GOLDEN
                                 << ": run with SERVICES_SCENE_WRITE_GOLDEN=1 to write it";
    EXPECT_EQ(log, golden);
}
