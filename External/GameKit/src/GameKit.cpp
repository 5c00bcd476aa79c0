#include "GameKit/GameKit.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace gk
{
namespace
{
using Clock = std::chrono::steady_clock;

const char* const kClassNames[] = {"GKScore",  "GKAchievement",          "GKAchievementDescription", "GKLeaderboard",
                                   "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"};

struct PendingMain
{
    Clock::time_point due;
    std::function<void()> work;
};

struct Kit
{
    std::mutex mutex;
    KitSettings settings;
    bool loaded = false;
    bool authenticated = false;
    std::deque<PendingMain> mainWork;
    // The worker: one thread running completions in order.
    std::deque<std::function<void()>> work;
    std::condition_variable wake;
    std::condition_variable idle;
    bool busy = false;
    bool stopping = false;
    std::thread worker;
};

Kit& TheKit()
{
    static Kit kit;
    return kit;
}

void WorkerLoop()
{
    Kit& kit = TheKit();
    std::unique_lock<std::mutex> lock(kit.mutex);
    for (;;)
    {
        kit.wake.wait(lock, [&] { return kit.stopping || !kit.work.empty(); });
        if (kit.work.empty())
            return;
        std::function<void()> next = std::move(kit.work.front());
        kit.work.pop_front();
        kit.busy = true;
        lock.unlock();
        next();
        lock.lock();
        kit.busy = false;
        if (kit.work.empty())
            kit.idle.notify_all();
    }
}

// Queues a completion for the worker (started on first use).
void Post(std::function<void()> completion)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    if (!kit.worker.joinable())
    {
        kit.stopping = false;
        kit.worker = std::thread(&WorkerLoop);
    }
    kit.work.push_back(std::move(completion));
    kit.wake.notify_one();
}

bool Enabled()
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.settings.enabled;
}
} // namespace

void KitConfigure(const KitSettings& settings)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.settings = settings;
}

void KitReset()
{
    Kit& kit = TheKit();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(kit.mutex);
        kit.stopping = true;
        kit.wake.notify_all();
        worker = std::move(kit.worker);
    }
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.work.clear();
    kit.mainWork.clear();
    kit.settings = KitSettings();
    kit.loaded = false;
    kit.authenticated = false;
    kit.stopping = false;
}

bool LoadFramework(const char* path)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.loaded = kit.settings.enabled && path != nullptr && std::strcmp(path, kFrameworkPath) == 0;
    return kit.loaded;
}

const void* ClassFromString(const char* name)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    if (!kit.loaded || name == nullptr)
        return nullptr;
    for (const char* const& known : kClassNames)
        if (std::strcmp(known, name) == 0)
            return &known;
    return nullptr;
}

size_t RunMainThreadWork()
{
    Kit& kit = TheKit();
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(kit.mutex);
        const Clock::time_point now = Clock::now();
        for (auto it = kit.mainWork.begin(); it != kit.mainWork.end();)
        {
            if (it->due <= now)
            {
                due.push_back(std::move(it->work));
                it = kit.mainWork.erase(it);
            }
            else
                ++it;
        }
    }
    for (std::function<void()>& work : due)
        work();
    return due.size();
}

bool WaitForWorkerIdle(int64_t timeoutMilliseconds)
{
    Kit& kit = TheKit();
    std::unique_lock<std::mutex> lock(kit.mutex);
    return kit.idle.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                             [&] { return kit.work.empty() && !kit.busy; });
}

LocalPlayer& LocalPlayer::Shared()
{
    static LocalPlayer player;
    return player;
}

bool LocalPlayer::IsAuthenticated() const
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.authenticated;
}

std::string LocalPlayer::PlayerID() const
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.authenticated ? kit.settings.playerID : std::string();
}

std::string LocalPlayer::Alias() const
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.authenticated ? kit.settings.alias : std::string();
}

bool LocalPlayer::IsUnderage() const
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.authenticated && kit.settings.underage;
}

void LocalPlayer::SetAuthenticateHandler(AuthenticateHandler handler)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    if (!kit.settings.enabled || !handler)
        return;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(kit.settings.authenticateDelayMilliseconds);
    kit.mainWork.push_back(PendingMain{due, [handler]
                                       {
                                           Kit& k = TheKit();
                                           bool succeeded;
                                           {
                                               std::lock_guard<std::mutex> inner(k.mutex);
                                               succeeded = k.settings.authenticateSucceeds;
                                               k.authenticated = succeeded;
                                           }
                                           if (succeeded)
                                               handler(nullptr, nullptr);
                                           else
                                           {
                                               const Error error{2, "The requested operation has been cancelled."};
                                               handler(nullptr, &error);
                                           }
                                       }});
}

void LocalPlayer::LoadFriendPlayers(PlayersHandler handler)
{
    if (!Enabled() || !handler)
        return;
    Post([handler]
         {
             const std::vector<Player> none;
             handler(&none, nullptr);
         });
}

void LocalPlayer::LoadPhoto(int32_t size, PhotoHandler handler)
{
    LoadPlayerPhoto(Player{}, size, std::move(handler));
}

void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler)
{
    if (!Enabled() || !handler)
        return;
    Post([identifiers, handler]
         {
             std::vector<Player> players;
             for (const std::string& id : identifiers)
                 players.push_back(Player{id, "Player " + id, false});
             handler(&players, nullptr);
         });
}

void LoadPlayerPhoto(const Player&, int32_t, PhotoHandler handler)
{
    if (!Enabled() || !handler)
        return;
    Post([handler]
         {
             const Error error{5, "The player has no photo."};
             handler(nullptr, &error);
         });
}
} // namespace gk
