// The services scene (Tools/Scenes/services.json) played by the player as a process against a web
// server this test starts on 127.0.0.1 at an ephemeral port: the description's "@WEB_PORT@" is
// replaced by the server's port, the data builder builds it, and the player plays it on the virtual
// clock until Samples.ServicesProbe quits (after both of its requests were answered, or after its
// bound of Updates). The player's output, with the lines that differ from run to run dropped and the
// server's port written as PORT, must equal Tools/Scenes/services.log; the server must have received
// exactly the probe's two requests, the form's body field for field.
//
// The probe also signs in through the fake game kit (the description's boot option "game-kit"),
// reports a score above 2^32 and loads its leaderboard; the kit's store is in a user data folder of
// the test's own. The analytics events find no service in this build and log their refusal.
//
// With SERVICES_SCENE_WRITE_GOLDEN=1 in the environment the test writes the golden log instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
constexpr int kPlayerDeadlineSeconds = 300;
// A bound on frames far past what the probe needs; the probe's own bound quits first.
const char kFrameBound[] = "100000";
const char kFormBody[] = "player=Ada+Lovelace&score=42+%26+more";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The lines of one run that another run of the same build need not repeat: the unload's time, the
// baker's thread addresses, the source line a logged error names, and the frame counts and clock of
// the quit (the probe quits in the frame its answers arrived, which real time decides).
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
    };
    for (const std::regex& pattern : patterns)
        if (std::regex_match(line, pattern))
            return true;
    return false;
}

std::string Normalised(const std::string& out, std::uint16_t port)
{
    const std::string portText = ":" + std::to_string(port);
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
            kept += ReplaceAll(line, portText, ":PORT") + (last ? "" : "\n");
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
} // namespace

TEST(PlayerServicesScene, PlaysAgainstTheLoopbackServerAndMatchesTheGoldenLog)
{
    LoopbackHttpServer server(Serve, 8);
    ASSERT_TRUE(server.IsListening());

    const std::string description = ReadFileBytes(SERVICES_SCENE_DESCRIPTION);
    ASSERT_NE(description.find("@WEB_PORT@"), std::string::npos) << SERVICES_SCENE_DESCRIPTION;
    TemporaryDirectory data("player-services");
    ASSERT_FALSE(data.Path().empty());
    ASSERT_EQ(BuildPlayerTestData(data, "none", false, {},
                                  ReplaceAll(description, "@WEB_PORT@", std::to_string(server.Port()))),
              "");

    // The fake game kit keeps its scores in the user's data folder: a folder of this run's own, so
    // each run starts with an empty store.
    TemporaryDirectory userData("player-services-user");
    ASSERT_FALSE(userData.Path().empty());
    const char* savedUserData = std::getenv("XDG_DATA_HOME");
    const std::string savedUserDataText = savedUserData != nullptr ? savedUserData : "";
    ::setenv("XDG_DATA_HOME", userData.Path().c_str(), 1);
    const ChildProcessResult run =
        RunChildProcess(VANTOREL_PATH,
                        {"--data-dir", PlayerTestDataFolder(data), "-batchmode", "--virtual-clock", "--workers", "1",
                         "--frames", kFrameBound},
                        kPlayerDeadlineSeconds);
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

    const std::string log = Normalised(run.out, server.Port());
    EXPECT_EQ(log.find(std::to_string(server.Port())), std::string::npos) << log;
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
