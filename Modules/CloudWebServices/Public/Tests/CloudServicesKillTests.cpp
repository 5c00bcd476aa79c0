// A service handler killed while it saves and posts events: a child process queues events that
// ask to be saved at once, posts the closed blocks to a loopback server on 127.0.0.1 between
// events and reports each saved event on a pipe until it is killed. After each kill every block
// folder must load, and a second child (a fresh handler over the same folders) must deliver every
// reported event, whole, before it ends. The parent only runs the server and checks what it got:
// it starts no job or web threads of its own, so each child forks from a quiet process, and the
// whole test runs in a fresh run of the program, whatever ran before it.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Durez/WWWConnection.h"
#include "Modules/CloudWebServices/Public/CloudWebServicesManager.h"
#include "Modules/CloudWebServices/Public/Tests/KillRound.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Tests/FreshProcess.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/TemporaryDirectory.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
constexpr int kKills = 50;
const char* const kSession = "{\"session\":\"kill\"}";

std::string EventText(int round, int n)
{
    return "{\"round\":" + std::to_string(round) + ",\"n\":" + std::to_string(n) + ",\"pad\":\"" +
           std::string(static_cast<size_t>((round * 31 + n * 7) % 200), 'x') + "\"}";
}

struct Signal
{
    std::mutex mutex;
    std::condition_variable done;
    bool reached = false;
};

void SignalJob(void* data)
{
    Signal* signal = static_cast<Signal*>(data);
    std::lock_guard<std::mutex> lock(signal->mutex);
    signal->reached = true;
    signal->done.notify_all();
}

// Job system, web requests over the engine's connection, and a handler posting to `url`.
CloudServiceHandler* StartHandler(const std::string& url)
{
    JobSystemCreate();
    DurezWebRequestManagerInitialize();
    SetWebRequestHttpTransport(&GetWWWConnectionTransport());
    CloudServiceHandler* handler = CloudServiceHandler::Create(kServiceAnalytics, nullptr);
    if (!handler->Initialize("kill", 0))
        _exit(3);
    DispatchConfig config;
    config.endpoint1 = url;
    config.maxItemsPerRequest = 0;
    config.retryIntervals = {1};
    // No pause after a run of back-to-back posts: the blocks of all rounds go out in one run.
    config.continuousRequestLimit = 1000000;
    if (!handler->Configure(config, {}))
        _exit(3);
    return handler;
}

void RunFrame(CloudServiceHandler& handler)
{
    handler.Update();
    DurezWebRequestUpdate();
}

// The writer: never returns; the parent kills it.
[[noreturn]] void RunWriter(const std::string& url, int round, int reportFd)
{
    CloudServiceHandler* handler = StartHandler(url);
    if (!handler->StartSession(kSession, 30, 1000))
        _exit(4);
    for (int n = 0; n < 100000; ++n)
    {
        // Every fourth event closes its block, so blocks are posted while the writer runs.
        const uint32_t flags = kEventItemSaveNow | (n % 4 == 3 ? kEventItemCloseBlock : 0u);
        EventItem* item = EventItem::Create(EventText(round, n), flags, kEventItemPlain);
        const bool queued = handler->QueueEvent(item);
        item->Release();
        if (!queued)
            _exit(5);
        Signal signal;
        if (!handler->GetScheduler().ScheduleJob(&SignalJob, &signal))
            _exit(6);
        {
            std::unique_lock<std::mutex> lock(signal.mutex);
            signal.done.wait(lock, [&] { return signal.reached; });
        }
        const std::string line = std::to_string(n) + "\n";
        if (write(reportFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            _exit(7);
        RunFrame(*handler);
    }
    _exit(0);
}

bool ArchiveIsEmpty(const std::string& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error) && !error;
}

// The fresh handler: posts what is on disk and ends once nothing is left (8 when it cannot).
[[noreturn]] void RunDeliverer(const std::string& url)
{
    CloudServiceHandler* handler = StartHandler(url);
    const std::string folder = handler->GetArchiveFolder();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ArchiveIsEmpty(folder))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            // What was left, for the failure's log.
            std::error_code error;
            std::fprintf(stderr, "dispatcher state %d idle %d wait %u retry %u\n",
                         static_cast<int>(handler->GetDispatcher().GetState()),
                         handler->GetDispatcher().IsIdle(), handler->GetDispatcher().GetWait(),
                         handler->GetDispatcher().GetRetryIndex());
            std::fprintf(stderr, "client done %d code %d request %p\n", handler->GetRestClient().IsDone(),
                         handler->GetRestClient().GetResponseCode(),
                         static_cast<void*>(handler->GetRestClient().GetRequest()));
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
                std::fprintf(stderr, "left: %s\n", entry.path().string().c_str());
            _exit(8);
        }
        RunFrame(*handler);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    handler->Shutdown();
    _exit(0);
}

// The server process: checks each body (split by hand: a pattern over a whole body would recurse
// once per character) and logs what it got. Never returns; the parent kills it.
[[noreturn]] void RunServer(const std::string& logPath, int portFd)
{
    const std::string prefix = std::string("{\"header\":") + kSession + ",\"events\":[";
    const std::string suffix = "]}";
    const std::regex one("^\\{\"round\":([0-9]+),\"n\":([0-9]+),\"pad\":\"x*\"\\}$");
    FILE* log = std::fopen(logPath.c_str(), "a");
    if (log == nullptr)
        _exit(9);
    std::mutex mutex;
    LoopbackHttpServer server(
        [&](const LoopbackHttpRequest& request)
        {
            std::lock_guard<std::mutex> lock(mutex);
            const std::string& text = request.body;
            if (text.size() < prefix.size() + suffix.size() + 2 ||
                text.compare(0, prefix.size(), prefix) != 0 ||
                text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
            {
                std::fprintf(log, "bad\n");
                std::fflush(log);
                return LoopbackHttpResponse{200, {}, "{}"};
            }
            const std::string events =
                text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
            size_t start = 0;
            while (start < events.size())
            {
                size_t end = events.find("},{", start);
                end = end == std::string::npos ? events.size() : end + 1;
                const std::string event = events.substr(start, end - start);
                std::smatch match;
                if (std::regex_match(event, match, one) &&
                    event == EventText(std::stoi(match[1].str()), std::stoi(match[2].str())))
                    std::fprintf(log, "%s %s\n", match[1].str().c_str(), match[2].str().c_str());
                else
                    std::fprintf(log, "bad\n");
                start = end + 1;
            }
            std::fflush(log);
            return LoopbackHttpResponse{200, {}, "{}"};
        },
        1000000);
    const uint16_t port = server.Port();
    if (write(portFd, &port, sizeof(port)) != static_cast<ssize_t>(sizeof(port)))
        _exit(9);
    for (;;)
        pause();
}

int WaitForExit(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
} // namespace

static void KillHandlersAndDeliverWhatTheySaved()
{
    TemporaryDirectory directory("cloud-services-kill");
    const char* previous = ::getenv("XDG_DATA_HOME");
    const std::string previousDataHome = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", directory.Path().c_str(), 1);
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), "127.0.0.1", 9);
    const std::string archive = directory.Path() + "/vantorel/Durez/kill/Analytics/ArchivedEvents";

    // The server runs in a process of its own: a thread of the parent could hold a lock of the
    // allocator at a fork and leave the child stuck. It appends one line per delivered event
    // ("<round> <n>") or "bad" to the log before it answers, and sends its port on a pipe.
    const std::string log = directory.Path() + "/delivered.log";
    int portPipe[2];
    ASSERT_EQ(pipe(portPipe), 0);
    const pid_t serverProcess = fork();
    ASSERT_GE(serverProcess, 0);
    if (serverProcess == 0)
    {
        close(portPipe[0]);
        RunServer(log, portPipe[1]);
    }
    close(portPipe[1]);
    struct Reaper
    {
        pid_t pid;
        ~Reaper()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reaper{serverProcess};
    uint16_t port = 0;
    ASSERT_EQ(read(portPipe[0], &port, sizeof(port)), static_cast<ssize_t>(sizeof(port)));
    close(portPipe[0]);
    ASSERT_NE(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/events";

    std::set<std::pair<int, int>> reported;
    size_t reached = 0;
    for (int round = 0; round < kKills; ++round)
    {
        SCOPED_TRACE(round);
        // Killed after a number of reports that changes from round to round, anywhere in a save or
        // a post.
        std::vector<int> numbers;
        ASSERT_TRUE(KillWriterAfterReports([&](int fd) { RunWriter(url, round, fd); }, 1 + (round * 7) % 45,
                                           numbers));
        for (int number : numbers)
            reported.insert({round, number});

        // Every block folder loads, or was made just before the kill and holds neither file.
        {
            EventArchive reader;
            ASSERT_TRUE(reader.Initialize(archive, nullptr));
            EventBlock& block = reader.GetBlock(0);
            char buffer[2048];
            for (const auto& entry : std::filesystem::directory_iterator(archive))
            {
                const std::string name = entry.path().filename().string();
                if (!reader.LoadBlock(block, name, buffer, sizeof(buffer)))
                {
                    EXPECT_FALSE(std::filesystem::exists(entry.path() / "e")) << name;
                    EXPECT_FALSE(std::filesystem::exists(entry.path() / "s")) << name;
                    continue;
                }
                EXPECT_EQ(block.GetSessionHeader(), kSession) << name;
                reader.ResetBlock(block);
            }
        }

        const pid_t deliverer = fork();
        ASSERT_GE(deliverer, 0);
        if (deliverer == 0)
            RunDeliverer(url);
        ASSERT_EQ(WaitForExit(deliverer), 0) << "the fresh handler did not deliver everything";

        std::set<std::pair<int, int>> delivered;
        FILE* lines = std::fopen(log.c_str(), "r");
        ASSERT_NE(lines, nullptr);
        char line[64];
        while (std::fgets(line, sizeof(line), lines) != nullptr)
        {
            int r = 0;
            int k = 0;
            ASSERT_EQ(std::sscanf(line, "%d %d", &r, &k), 2) << "a posted event was not whole: " << line;
            delivered.insert({r, k});
        }
        std::fclose(lines);
        for (const auto& event : reported)
            ASSERT_EQ(delivered.count(event), 1u) << "event " << event.second << " of round " << event.first
                                                  << " was saved but never delivered";
        reached = 0;
        for (const auto& event : reported)
            reached += delivered.count(event);
    }
    std::printf("delivered %zu of %zu saved events after %d kills\n", reached, reported.size(), kKills);
    std::fflush(stdout); // the fresh run ends without flushing its buffers

    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), nullptr, 0);
    if (previous != nullptr)
        ::setenv("XDG_DATA_HOME", previousDataHome.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// The rounds run in a fresh run of this program: a process that other tests have left with job or
// web threads cannot fork a handler that works, since the child has none of those threads.
TEST(CloudServices, EventsReachTheServerAcrossAKill)
{
    EXPECT_IN_FRESH_PROCESS({ KillHandlersAndDeliverWhatTheySaved(); });
}
