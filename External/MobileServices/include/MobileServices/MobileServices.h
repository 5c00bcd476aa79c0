#pragma once

// The mobile-services kit: initialisation, saved games, sign-in, achievements and the store-rating
// prompt, with the shapes the game calls. A kit of its own with no dependency on the engine.
//
// Every request is answered by a callback on the main thread, never inside the request: answers
// wait in a queue that Update (called once a frame, before the frame's scripts) delivers, in the
// order the requests were made; the work itself (the file reads and writes) runs as its answer is
// delivered, so a read asked after a write sees it. A request made from a callback is answered at
// the next Update, so an answer always comes a frame later.
//
// Modes:
// - Absent (before Initialize, after Shutdown): every request answers with kNotAvailable; no
//   saved game is open, nobody is signed in.
// - Headless: saved games are files "<name>.save" in the configured folder, written atomically
//   (a temporary file, flushed and synced, then renamed over the target); sign-in and the store
//   rules answer from the configuration; failures can be injected per operation.
//
// A saved-game name that is empty or holds a path separator or ".." is refused with an error text
// (kBadName) and nothing is touched. Errors are texts: empty means success.
//
// Threads: main thread only; no locks.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mobileservices
{
inline constexpr const char* kNotAvailable = "mobile services are not available";
inline constexpr const char* kBadName = "the saved-game name is empty or holds a separator or \"..\"";
inline constexpr const char* kNotOpen = "the saved game is not open";
inline constexpr const char* kNotSignedIn = "the local player is not signed in";
inline constexpr std::size_t kMaxSavedGameBytes = 16u * 1024u * 1024u;

enum class Operation : std::uint8_t
{
    kInitialize,
    kOpen,
    kRead,
    kWrite,
    kDelete,
    kSignIn,
    kReportAchievement,
};

struct RatingRules
{
    std::int32_t minimumLaunches = 3;
    std::int32_t minimumSignificantEvents = 1;
};

struct Config
{
    std::string savedGamesFolder; // must exist
    bool signInSucceeds = true;
    std::string playerName = "Player";
    RatingRules rating;
};

using SavedGameId = std::int32_t;
using DoneCallback = std::function<void(const std::string& error)>;
using OpenCallback = std::function<void(const std::string& error, SavedGameId id)>;
using ReadCallback = std::function<void(const std::string& error, const std::vector<std::uint8_t>& bytes)>;

class Services
{
public:
    // Headless mode over the configuration; the answer comes at the next Update.
    void Initialize(const Config& config, DoneCallback done);
    // Back to the absent mode: open saved games are closed; answers still queued are delivered at the
    // next Update with kNotAvailable.
    void Shutdown();
    bool IsInitialized() const { return m_Initialized; }

    // Delivers every answer queued before this call, in call order.
    void Update();
    std::size_t PendingAnswers() const { return m_Queue.size(); }

    // Saved games.
    void OpenSavedGame(const std::string& name, OpenCallback done);
    void ReadSavedGame(SavedGameId id, ReadCallback done);
    void WriteSavedGame(SavedGameId id, const std::vector<std::uint8_t>& bytes, DoneCallback done);
    void DeleteSavedGame(const std::string& name, DoneCallback done);
    bool IsOpen(SavedGameId id) const;

    // Sign-in: the answer and, on success, every sign-in listener.
    void SignIn(DoneCallback done);
    bool IsSignedIn() const { return m_SignedIn; }
    const std::string& PlayerName() const { return m_Config.playerName; }
    std::int32_t AddSignedInListener(std::function<void()> listener);
    bool RemoveSignedInListener(std::int32_t handle);

    // Achievements: percent in [0, 100]; the view shows when signed in (false otherwise).
    void ReportAchievement(const std::string& id, double percent, DoneCallback done);
    double AchievementPercent(const std::string& id) const;
    bool ShowAchievements();
    std::int32_t AchievementViewsShown() const { return m_ViewsShown; }

    // The store-rating prompt: asked for when the rules hold and the player never declined.
    void RecordLaunch() { ++m_Launches; }
    void RecordSignificantEvent() { ++m_SignificantEvents; }
    bool RatingRulesMet() const;
    bool RequestRating();
    void SetRatingNeverAgain() { m_NeverAgain = true; }
    std::int32_t RatingPromptsShown() const { return m_PromptsShown; }

    // The next `count` requests of the operation fail with the error (headless mode only).
    void InjectFailure(Operation operation, const std::string& error, std::int32_t count = 1);

private:
    void Answer(std::function<void()> answer) { m_Queue.push_back(std::move(answer)); }
    // The injected error for the operation, taking one use; "" for none.
    std::string TakeInjected(Operation operation);
    std::string PathOf(const std::string& name) const;

    bool m_Initialized = false;
    bool m_SignedIn = false;
    Config m_Config;
    std::vector<std::function<void()>> m_Queue;
    std::map<SavedGameId, std::string> m_Open;
    SavedGameId m_NextId = 1;
    std::vector<std::pair<std::int32_t, std::function<void()>>> m_SignedInListeners;
    std::int32_t m_NextHandle = 1;
    std::map<std::string, double> m_Achievements;
    std::int32_t m_ViewsShown = 0;
    std::int32_t m_Launches = 0;
    std::int32_t m_SignificantEvents = 0;
    std::int32_t m_PromptsShown = 0;
    bool m_NeverAgain = false;
    std::map<Operation, std::pair<std::string, std::int32_t>> m_Injected;
};

// The process's services (absent until initialised).
Services& GetServices();

// Whether a saved-game name is acceptable (not empty, no '/', '\\' or "..").
bool IsValidSavedGameName(const std::string& name);
} // namespace mobileservices
