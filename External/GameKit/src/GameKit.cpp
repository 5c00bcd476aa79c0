/*
 * Runs the fake kit as one mutex-guarded state object with two queues: completions go through Post
 * to a single worker thread, and timed main-thread work waits until RunMainThreadWork collects it.
 * Public load functions check that the kit is enabled, copy what they need into a closure and
 * return; the closure later reads settings or the store under the lock and calls the handler with
 * the lock released. Store changes share one route that checks authentication, applies the change,
 * writes the file and then answers. Work flows only after KitConfigure enables the kit, and
 * authentication takes effect only when RunMainThreadWork runs the queued handler entry.
 */
#include "GameKit/GameKit.h"

#include "GameKitStore.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace gk
{
namespace
{
using Clock = std::chrono::steady_clock;

// ClassFromString hands out the addresses of these entries as class tokens, so the table needs
// static storage and each name must appear once.
const char* const kClassNames[] = {"GKScore",       "GKAchievement", "GKAchievementDescription",
                                   "GKLeaderboard", "GKPlayer",      "GKGameCenterViewController",
                                   "GKLocalPlayer"};

// One piece of main-thread work with the earliest time it may run. The steady clock keeps the
// delay right when the system time is changed.
struct PendingMain
{
    Clock::time_point due;
    std::function<void()> work;
};

// The whole state of the kit, shared by callers, the main thread and the worker.
struct Kit
{
    // Guards the fields below. It is not recursive, so code that holds it must not call helpers
    // that take it themselves, such as Enabled, Authenticated, Post or SaveStore.
    std::mutex mutex;
    KitSettings settings;
    bool loaded = false;
    bool authenticated = false;
    std::deque<PendingMain> mainWork;
    // The worker: one thread running completions in order.
    std::deque<std::function<void()>> work;
    // Signalled when work is queued, the hold changes or the worker must stop; idle is signalled
    // when the queue has run empty.
    std::condition_variable wake;
    std::condition_variable idle;
    // True while a completion runs outside the lock. It has already left the queue by then, so an
    // empty queue alone does not mean the worker is idle.
    bool busy = false;
    bool stopping = false;
    // Keeps queued completions waiting without stopping the thread; stopping overrides it.
    bool held = false;
    std::thread worker;
    // The service's store for the local player.
    StoreContents store;

    // At process exit the worker finishes the completion it runs and stops.
    ~Kit()
    {
        {
            // The lock has to be released before the join below, because the worker needs it to
            // notice the stop. Clearing the queue here is what makes the exit drop waiting
            // completions, whereas KitReset lets them run.
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            work.clear();
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }
};

Kit& TheKit()
{
    // Built on first use, which the language makes thread-safe, and destroyed at process exit,
    // where the destructor joins the worker.
    static Kit kit;
    return kit;
}

// The worker's thread function. It takes completions from the front one at a time, so they finish
// in the order they were posted.
void WorkerLoop()
{
    Kit& kit = TheKit();
    std::unique_lock<std::mutex> lock(kit.mutex);
    for (;;)
    {
        // Stopping ends the wait even while the kit is held, so a KitReset during a hold still
        // drains the queue instead of blocking in its join.
        kit.wake.wait(lock, [&] { return kit.stopping || (!kit.held && !kit.work.empty()); });
        // Without a stop the wait only ends with work in the queue, so an empty queue here means
        // stopping. With work left, the loop goes on until the last completion has run.
        if (kit.work.empty())
            return;
        std::function<void()> next = std::move(kit.work.front());
        kit.work.pop_front();
        kit.busy = true;
        // Completions take the kit's mutex themselves and call user handlers that may call back
        // into the kit, so running one under the lock would deadlock.
        lock.unlock();
        next();
        lock.lock();
        kit.busy = false;
        // Waiters are told only when nothing is queued; a completion that posted another one
        // leaves the queue non-empty and the worker not idle.
        if (kit.work.empty())
            kit.idle.notify_all();
    }
}

// Queues a completion for the worker (started on first use).
void Post(std::function<void()> completion)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    // Not joinable means that no worker has been started yet or that KitReset has moved the last
    // one out, so a reset kit gets a fresh thread with the next completion.
    if (!kit.worker.joinable())
    {
        kit.stopping = false;
        kit.worker = std::thread(&WorkerLoop);
    }
    kit.work.push_back(std::move(completion));
    kit.wake.notify_one();
}

bool Authenticated()
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.authenticated;
}

// Writes the store to its file after a change (a snapshot taken under the lock, written outside).
void SaveStore()
{
    Kit& kit = TheKit();
    std::string path;
    StoreContents snapshot;
    {
        std::lock_guard<std::mutex> lock(kit.mutex);
        path = kit.settings.storePath;
        // Without a path the store lives in memory only, and the copy is spared.
        if (path.empty())
            return;
        snapshot = kit.store;
    }
    // File work stays outside the lock so that a slow disk does not block other callers.
    // PostStoreChange calls this from the worker only, so snapshots reach the file in the order of
    // the changes.
    WriteStoreFile(path, snapshot);
}

// Lives as long as the program, so completions can pass its address without making a copy.
const Error kNotAuthenticated{6, "The requesting application is not recognized by Game Center."};

void PostMain(std::function<void()> work)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    // Due at once, but still run only by a RunMainThreadWork call, not from within this one.
    kit.mainWork.push_back(PendingMain{Clock::now(), std::move(work)});
}

bool Enabled()
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.settings.enabled;
}

// A change of the local player's store on the worker: refused (with the error) until the player
// is authenticated; the store is written after the change.
void PostStoreChange(CompletionHandler handler,
                     std::function<void(StoreContents&, const KitSettings&)> change)
{
    // On a disabled kit the change is dropped and the handler is not called at all.
    if (!Enabled())
        return;
    Post(
        [handler, change]
        {
            // Checked when the completion runs, not when it is posted, so a report made before
            // authentication succeeds if the player is authenticated by the time the worker
            // reaches it.
            if (!Authenticated())
            {
                if (handler)
                    handler(&kNotAuthenticated);
                return;
            }
            {
                Kit& kit = TheKit();
                std::lock_guard<std::mutex> lock(kit.mutex);
                // Runs under the kit's lock, which is why the store and settings are passed in;
                // the change must not call a function that locks the kit.
                change(kit.store, kit.settings);
            }
            // Written before the handler is called, so the write has been attempted by the time
            // the caller gets its answer. A null handler skips only the answer, not the change.
            SaveStore();
            if (handler)
                handler(nullptr);
        });
}
} // namespace

// Replaces settings and store together, leaving the loaded and authenticated flags, queued work
// and the worker as they are.
void KitConfigure(const KitSettings& settings)
{
    StoreContents store;
    // The file is read before the lock is taken. A file that is absent or refused leaves the store
    // empty, so the kit then starts without achievements or scores.
    if (!settings.storePath.empty())
        ReadStoreFile(settings.storePath, store);
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.settings = settings;
    kit.store = std::move(store);
}

bool StoreFromJson(const char* text, size_t length)
{
    StoreContents store;
    const bool read = ParseStore(text, length, store);
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    // Assigned even when parsing failed: ParseStore leaves its output empty then, which gives the
    // promised empty store. The store file is not touched.
    kit.store = std::move(store);
    return read;
}

std::string StoreToJson()
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return FormatStore(kit.store);
}

// Stops the worker first and clears the state afterwards, so completions still in the queue run
// with the old settings, store and authentication.
void KitReset()
{
    Kit& kit = TheKit();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(kit.mutex);
        kit.stopping = true;
        kit.wake.notify_all();
        // Moving the thread out leaves the kit's own handle not joinable, which Post reads as a
        // sign to start a new worker.
        worker = std::move(kit.worker);
    }
    // Joined without the lock, since the remaining completions and the loop itself need it to
    // finish.
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.work.clear();
    kit.mainWork.clear();
    kit.settings = KitSettings();
    kit.loaded = false;
    kit.authenticated = false;
    kit.stopping = false;
    kit.held = false;
    kit.store = StoreContents();
}

bool LoadFramework(const char* path)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    // Each call sets the flag anew, so a later call with another path or null makes
    // ClassFromString answer null again.
    kit.loaded = kit.settings.enabled && path != nullptr && std::strcmp(path, kFrameworkPath) == 0;
    return kit.loaded;
}

const void* ClassFromString(const char* name)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    if (!kit.loaded || name == nullptr)
        return nullptr;
    // The reference matters: the address returned is that of the table entry, which stays valid,
    // and not that of a loop copy. The same name gives the same pointer every time, and callers
    // can only compare it or test it for null.
    for (const char* const& known : kClassNames)
        if (std::strcmp(known, name) == 0)
            return &known;
    return nullptr;
}

size_t RunMainThreadWork()
{
    Kit& kit = TheKit();
    // Due work is moved out first and run after the lock is released, because the work locks the
    // kit and may queue more. Anything it queues waits for the next call.
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(kit.mutex);
        const Clock::time_point now = Clock::now();
        for (auto it = kit.mainWork.begin(); it != kit.mainWork.end();)
        {
            // Entries not yet due stay in their order. With one entry due now and one in 500 ms, a
            // call after 100 ms runs the first, answers 1 and keeps the second.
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

void KitHoldWorker(bool hold)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    // A completion already running is not interrupted; the hold applies from the next one on.
    kit.held = hold;
    kit.wake.notify_all();
}

bool WaitForWorkerIdle(int64_t timeoutMilliseconds)
{
    Kit& kit = TheKit();
    std::unique_lock<std::mutex> lock(kit.mutex);
    // Answers at once when nothing is queued or running, also when no worker was ever started.
    // With completions queued behind a hold it waits the full timeout and answers false.
    return kit.idle.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                             [&] { return kit.work.empty() && !kit.busy; });
}

LocalPlayer& LocalPlayer::Shared()
{
    // The object has no data of its own; its methods read the shared kit, so what they answer
    // changes with KitConfigure and KitReset.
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
    // False until authenticated, like the empty identifier and alias.
    return kit.authenticated && kit.settings.underage;
}

void LocalPlayer::SetAuthenticateHandler(AuthenticateHandler handler)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    // A null handler is ignored and does not cancel one set earlier. Each handler that is set gets
    // its own entry and its own call.
    if (!kit.settings.enabled || !handler)
        return;
    // The delay is fixed here, while the outcome is read when the entry runs. With a delay of 200
    // ms, the first RunMainThreadWork at least 200 ms from now calls the handler.
    const Clock::time_point due =
        Clock::now() + std::chrono::milliseconds(kit.settings.authenticateDelayMilliseconds);
    kit.mainWork.push_back(
        PendingMain{due, [handler]
                    {
                        Kit& k = TheKit();
                        bool succeeded;
                        {
                            // The flag is set and the lock released before the handler runs, so a
                            // handler that asks for IsAuthenticated or PlayerID sees the new state
                            // and does not deadlock. A failed attempt also clears an earlier
                            // authentication.
                            std::lock_guard<std::mutex> inner(k.mutex);
                            succeeded = k.settings.authenticateSucceeds;
                            k.authenticated = succeeded;
                        }
                        if (succeeded)
                            handler(nullptr, nullptr);
                        else
                        {
                            // Exists only during the call; a handler that needs the error later
                            // has to copy it.
                            const Error error{2, "The requested operation has been cancelled."};
                            handler(nullptr, &error);
                        }
                    }});
}

void LocalPlayer::LoadFriendPlayers(PlayersHandler handler)
{
    if (!Enabled() || !handler)
        return;
    Post(
        [handler]
        {
            // An empty list with no error, so callers can tell having no friends from a failed
            // load.
            const std::vector<Player> none;
            handler(&none, nullptr);
        });
}

void LocalPlayer::LoadPhoto(int32_t size, PhotoHandler handler)
{
    Player self;
    // PlayerID takes and releases the lock before the photo look-up takes it again.
    self.playerID = PlayerID();
    LoadPlayerPhoto(self, size, std::move(handler));
}

void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler)
{
    if (!Enabled() || !handler)
        return;
    // The identifiers are copied because the caller's vector may be gone when the worker runs.
    // Order and duplicates are kept: "A", "A" gives two players, both with the alias "Player A".
    Post(
        [identifiers, handler]
        {
            std::vector<Player> players;
            for (const std::string& id : identifiers)
                players.push_back(Player{id, "Player " + id, false});
            handler(&players, nullptr);
        });
}

// The fake has no pictures: the handler gets none and the error.
void PostNoImage(PhotoHandler handler, const char* description)
{
    if (!Enabled() || !handler)
        return;
    // Only the pointer to the description is captured, so it must outlive the completion; the
    // callers here pass string literals.
    Post(
        [handler, description]
        {
            const Error error{5, description};
            handler(nullptr, &error);
        });
}

// The settings' picture under `key` in one of its lists, or null.
std::shared_ptr<const Image>
FindImage(std::vector<std::pair<std::string, std::shared_ptr<const Image>>> KitSettings::*list,
          const std::string& key)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    for (const auto& [name, image] : kit.settings.*list)
        if (name == key)
            return image;
    return nullptr;
}

// The picture when there is one, else no image and the error.
void PostImage(std::shared_ptr<const Image> image, PhotoHandler handler, const char* description)
{
    if (image == nullptr)
    {
        PostNoImage(std::move(handler), description);
        return;
    }
    if (!Enabled() || !handler)
        return;
    // The closure holds the picture until it has run; the handler gets a plain pointer and must
    // not keep it beyond the call.
    Post([image, handler] { handler(image.get(), nullptr); });
}

void LoadPlayerPhoto(const Player& player, int32_t, PhotoHandler handler)
{
    // The picture is looked up now, on the caller's thread, so settings changed before the worker
    // answers do not affect it. The requested size is ignored.
    PostImage(FindImage(&KitSettings::photos, player.playerID), std::move(handler),
              "The player has no photo.");
}

void LoadAchievementDescriptions(DescriptionsHandler handler)
{
    if (!Enabled() || !handler)
        return;
    Post(
        [handler]
        {
            std::vector<AchievementDescription> descriptions;
            {
                // Copied under the lock when the completion runs, so the handler can work on the
                // list without holding the kit. Authentication is not required.
                Kit& kit = TheKit();
                std::lock_guard<std::mutex> lock(kit.mutex);
                descriptions = kit.settings.descriptions;
            }
            handler(&descriptions, nullptr);
        });
}

void LoadDescriptionImage(const AchievementDescription& description, PhotoHandler handler)
{
    PostImage(FindImage(&KitSettings::descriptionImages, description.identifier), std::move(handler),
              "The achievement has no image.");
}

void LoadAchievements(AchievementsHandler handler)
{
    if (!Enabled() || !handler)
        return;
    Post(
        [handler]
        {
            if (!Authenticated())
            {
                handler(nullptr, &kNotAuthenticated);
                return;
            }
            std::vector<Achievement> achievements;
            {
                Kit& kit = TheKit();
                std::lock_guard<std::mutex> lock(kit.mutex);
                // Copies the achievements out, so the list the handler sees does not change with
                // later reports and is valid only during the call.
                for (const auto& [id, achievement] : kit.store.achievements)
                    achievements.push_back(achievement);
            }
            handler(&achievements, nullptr);
        });
}

void ReportAchievements(const std::vector<Achievement>& achievements, CompletionHandler handler)
{
    PostStoreChange(std::move(handler),
                    [achievements](StoreContents& store, const KitSettings&)
                    {
                        for (const Achievement& reported : achievements)
                        {
                            // Creates an entry at 0 percent for an identifier reported for the
                            // first time.
                            Achievement& stored = store.achievements[reported.identifier];
                            stored.identifier = reported.identifier;
                            // Progress only rises and stays within 0 to 100, the range the store
                            // reader accepts. With 40 stored, a report of 25 keeps 40 and one of
                            // 150 gives 100. The banner flag and date below are updated even when
                            // the progress is not.
                            stored.percentComplete =
                                std::max(stored.percentComplete, std::min(reported.percentComplete, 100.0));
                            stored.showsCompletionBanner = reported.showsCompletionBanner;
                            stored.lastReportedDate = static_cast<int64_t>(std::time(nullptr));
                        }
                    });
}

void ResetAchievements(CompletionHandler handler)
{
    // Removes the achievements only; the scores stay.
    PostStoreChange(std::move(handler),
                    [](StoreContents& store, const KitSettings&) { store.achievements.clear(); });
}

bool GetStoredAchievement(const std::string& identifier, Achievement& out)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    // Reads the store directly, without the worker or an authentication check, so a report still
    // in the queue is not seen. When nothing is found, out is left unchanged.
    const auto it = kit.store.achievements.find(identifier);
    if (it == kit.store.achievements.end())
        return false;
    out = it->second;
    return true;
}

void ReportScores(const std::vector<Score>& scores, CompletionHandler handler)
{
    PostStoreChange(std::move(handler),
                    [scores](StoreContents& store, const KitSettings& settings)
                    {
                        // Taken by value because the player, date and text are filled in here,
                        // whatever the caller put in those fields.
                        for (Score score : scores)
                        {
                            score.playerID = settings.playerID;
                            score.date = static_cast<int64_t>(std::time(nullptr));
                            score.formattedValue = std::to_string(score.value);
                            std::vector<Score>& board = store.scores[score.leaderboardIdentifier];
                            // Updates the local player's entry on this board instead of adding
                            // another. Only a higher value replaces it: with 300 stored, 250 and
                            // 300 leave the entry and its date alone, and 310 replaces it.
                            auto mine =
                                std::find_if(board.begin(), board.end(),
                                             [&](const Score& s) { return s.playerID == score.playerID; });
                            if (mine == board.end())
                                board.push_back(score);
                            else if (score.value > mine->value)
                                *mine = score;
                        }
                    });
}

bool Leaderboard::IsLoading() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Loading;
}

std::string Leaderboard::Title() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Title;
}

int32_t Leaderboard::MaxRange() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MaxRange;
}

bool Leaderboard::LocalPlayerScore(Score& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Leaves out unchanged when the last load found no score for the local player.
    if (m_HasLocal)
        out = m_Local;
    return m_HasLocal;
}

void Leaderboard::LoadScores(const std::shared_ptr<Leaderboard>& leaderboard, ScoresHandler handler)
{
    if (!Enabled() || leaderboard == nullptr || !handler)
        return;
    {
        // Set before posting, so IsLoading is true as soon as this returns. The worker reads the
        // public request fields without this mutex, so they must not be changed until loading has
        // ended.
        std::lock_guard<std::mutex> lock(leaderboard->m_Mutex);
        leaderboard->m_Loading = true;
    }
    Post(
        [leaderboard, handler]
        {
            std::vector<Score> board;
            std::string localID;
            {
                Kit& kit = TheKit();
                std::lock_guard<std::mutex> lock(kit.mutex);
                // A board without scores is not an error: the handler gets an empty list and the
                // title is still set. The kit's lock is released before the leaderboard's is
                // taken, so the two are not held together.
                const auto it = kit.store.scores.find(leaderboard->identifier);
                if (it != kit.store.scores.end())
                    board = it->second;
                localID = kit.authenticated ? kit.settings.playerID : std::string();
            }
            // Filtering comes before ranking, so ranks, MaxRange and the local player's score
            // count only the listed players.
            if (!leaderboard->players.empty())
                board.erase(std::remove_if(board.begin(), board.end(),
                                           [&](const Score& s)
                                           {
                                               return std::find(leaderboard->players.begin(),
                                                                leaderboard->players.end(),
                                                                s.playerID) == leaderboard->players.end();
                                           }),
                            board.end());
            // Stable, so equal values keep their stored order. They still get different ranks:
            // 300, 200, 200 become 1, 2 and 3.
            std::stable_sort(board.begin(), board.end(),
                             [](const Score& a, const Score& b) { return a.value > b.value; });
            for (size_t i = 0; i < board.size(); ++i)
                board[i].rank = static_cast<int32_t>(i + 1);
            std::vector<Score> range;
            // A location below 1 counts as 1, and the 64-bit type keeps the sum below from
            // overflowing. Location 2 with length 2 gives ranks 2 and 3; a range past the end
            // gives fewer scores or none.
            const int64_t first = std::max<int64_t>(leaderboard->rangeLocation, 1);
            for (const Score& score : board)
                if (score.rank >= first && score.rank < first + leaderboard->rangeLength)
                    range.push_back(score);
            {
                std::lock_guard<std::mutex> lock(leaderboard->m_Mutex);
                leaderboard->m_Title = "Leaderboard " + leaderboard->identifier;
                leaderboard->m_MaxRange = static_cast<int32_t>(board.size());
                // Searched in the whole filtered board, so the local score is found even when it
                // lies outside the requested range. Without authentication the identifier is empty
                // and nothing matches.
                const auto local =
                    std::find_if(board.begin(), board.end(),
                                 [&](const Score& s) { return !localID.empty() && s.playerID == localID; });
                leaderboard->m_HasLocal = local != board.end();
                if (leaderboard->m_HasLocal)
                    leaderboard->m_Local = *local;
                // Cleared together with the new results and before the handler runs, so the
                // handler can read the title, range and local score of this load.
                leaderboard->m_Loading = false;
            }
            handler(&range, nullptr);
        });
}

void GameCenterViewController::Present()
{
    // The callback is copied into the queue, so the controller may be destroyed before it runs.
    if (m_Finished)
        PostMain(m_Finished);
}
} // namespace gk
