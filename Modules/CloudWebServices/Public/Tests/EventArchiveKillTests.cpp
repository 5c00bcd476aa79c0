#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"
#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Modules/CloudWebServices/Public/Tests/KillRound.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/TemporaryDirectory.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
constexpr int kKills = 50;

uint32_t OneSecond()
{
    return 1700000000u; // every run in the same second: block names meet again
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

std::string EventText(int round, int n)
{
    return "{\"round\":" + std::to_string(round) + ",\"n\":" + std::to_string(n) + ",\"pad\":\"" +
           std::string(static_cast<size_t>((round * 31 + n * 7) % 200), 'x') + "\"}";
}

// The child: queues events that ask to be saved at once and reports each one once its add job
// (and so its save) has run. Never returns; the parent kills it.
[[noreturn]] void RunWriter(const std::string& folder, int round, int reportFd)
{
    SetEventArchiveWallClock(&OneSecond);
    JobSystemCreate();
    CloudJobScheduler scheduler;
    EventArchive archive;
    if (!scheduler.Start() || !archive.Initialize(folder, &scheduler) ||
        !archive.Start("{\"session\":\"kill\"}", 30, 1000))
        _exit(3);
    for (int n = 0; n < 100000; ++n)
    {
        EventItem* item = EventItem::Create(EventText(round, n), kEventItemSaveNow, kEventItemPlain);
        const bool queued = archive.QueueEvent(item);
        item->Release();
        if (!queued)
            _exit(4);
        Signal signal;
        if (!scheduler.ScheduleJob(&SignalJob, &signal))
            _exit(5);
        {
            std::unique_lock<std::mutex> lock(signal.mutex);
            signal.done.wait(lock, [&] { return signal.reached; });
        }
        const std::string line = std::to_string(n) + "\n";
        if (write(reportFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            _exit(6);
    }
    _exit(0);
}
} // namespace

TEST(EventArchive, SavedEventsSurviveAKilledWriter)
{
    TemporaryDirectory directory("event-archive-kill");
    const std::string folder = directory.Path() + "/ArchivedEvents";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::set<std::pair<int, int>> reported;
    const std::regex form("^\\{\"round\":([0-9]+),\"n\":([0-9]+),\"pad\":\"x*\"\\}$");
    for (int round = 0; round < kKills; ++round)
    {
        // Kill after a number of reports that changes from round to round; the writer keeps going
        // meanwhile, so the kill lands anywhere in a save.
        std::vector<int> numbers;
        ASSERT_TRUE(KillWriterAfterReports([&](int fd) { RunWriter(folder, round, fd); },
                                           1 + (round * 7) % 45, numbers))
            << "round " << round;
        for (int number : numbers)
            reported.insert({round, number});

        // A fresh reader: every folder loads (or was made just before the kill and holds neither
        // file), every line is a whole event, every reported event is there.
        EventArchive reader;
        ASSERT_TRUE(reader.Initialize(folder, nullptr));
        EventBlock& block = reader.GetBlock(0);
        std::set<std::pair<int, int>> onDisk;
        char buffer[2048];
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            if (!reader.LoadBlock(block, name, buffer, sizeof(buffer)))
            {
                EXPECT_FALSE(std::filesystem::exists(entry.path() / "e")) << name;
                EXPECT_FALSE(std::filesystem::exists(entry.path() / "s")) << name;
                continue;
            }
            EXPECT_EQ(block.GetSessionHeader(), "{\"session\":\"kill\"}") << name;
            for (const EventItem* item : block.GetItems())
            {
                std::smatch match;
                ASSERT_TRUE(std::regex_match(item->text, match, form)) << name << ": " << item->text;
                const int r = std::stoi(match[1].str());
                const int k = std::stoi(match[2].str());
                EXPECT_EQ(item->text, EventText(r, k));
                EXPECT_EQ(item->flags, kEventItemSaveNow);
                onDisk.insert({r, k});
            }
            reader.ResetBlock(block);
        }
        for (const auto& event : reported)
            ASSERT_TRUE(onDisk.count(event) == 1) << "event " << event.second << " of round " << event.first
                                                  << " was reported saved but is gone";
    }
    std::printf("kept %zu of %zu saved events after %d kills\n", reported.size(), reported.size(), kKills);
}
