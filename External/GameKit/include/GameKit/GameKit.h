#pragma once
// The game-services kit: the framework the engine's Game Center module loads at run time and the
// classes it looks up by name. Absent by default: the framework path does not load and every class
// look-up answers null, as on a system without the framework. A host option (KitConfigure with
// `enabled`) turns on the fake kit: a local player that authenticates after a configurable delay
// (yes or no, with its identifier and alias), player look-ups, no friends, and the photos and
// achievement images the settings give.
//
// Threads: completions of loads run on the kit's worker thread; the authenticate handler runs on
// the main thread, from RunMainThreadWork (the module calls it between frames). Everything else may
// be called from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gk
{
inline constexpr char kFrameworkPath[] = "/System/Library/Frameworks/GameKit.framework";

struct AchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
};

struct Image;

struct KitSettings
{
    bool enabled = false;
    // The game's achievement descriptions and leaderboard titles as the service would list them.
    std::vector<AchievementDescription> descriptions;
    // Authentication: the handler is called this long after it is set, once.
    int64_t authenticateDelayMilliseconds = 0;
    bool authenticateSucceeds = true;
    std::string playerID = "G:1000000001";
    std::string alias = "Local Player";
    bool underage = false;
    // The JSON file the service's achievements and scores are kept in ("" keeps them in memory only).
    // Read when the kit is configured; written (temporary file, then rename) after every change.
    std::string storePath;
    // The pictures the service hands out: player photos by player identifier, achievement images by
    // achievement identifier. Players and achievements without one get no picture and an error.
    std::vector<std::pair<std::string, std::shared_ptr<const Image>>> photos;
    std::vector<std::pair<std::string, std::shared_ptr<const Image>>> descriptionImages;
};

// The store's text: {"achievements":[{"identifier","percentComplete","lastReportedDate",...}],
// "scores":[{"leaderboardIdentifier","playerID","value","date"}]}. Reading replaces the kit's
// store; a text that is not such a document (or above kMaxStoreBytes) is refused and leaves the
// store empty. Writing gives the current store.
inline constexpr size_t kMaxStoreBytes = 1024 * 1024;
bool StoreFromJson(const char* text, size_t length);
std::string StoreToJson();
// The kit's switch and settings; a configured kit keeps its state until KitReset.
void KitConfigure(const KitSettings& settings);
// Absent again: the worker stops after the work it has, pending main-thread work is dropped and the
// local player forgets its handler and its authentication.
void KitReset();

// Loads the framework at `path`: true only for kFrameworkPath while the kit is enabled.
bool LoadFramework(const char* path);
// A class of the loaded framework by name (the seven classes the engine uses), null otherwise.
const void* ClassFromString(const char* name);

// Runs the main-thread work that is due (the authenticate handler); answers how many ran.
size_t RunMainThreadWork();
// Holds the worker before its next completion until released (tests that must act before the
// kit answers).
void KitHoldWorker(bool hold);
// True once the worker has no work left (waits at most `timeoutMilliseconds`).
bool WaitForWorkerIdle(int64_t timeoutMilliseconds);

struct Error
{
    int32_t code = 0;
    std::string localizedDescription;
};
// A picture: its size in points and its PNG representation (the bytes the platform's PNG writer
// would give for it).
struct Image
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> png;
};
struct Player
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
};
using PlayersHandler = std::function<void(const std::vector<Player>* players, const Error* error)>;
using PhotoHandler = std::function<void(const Image* photo, const Error* error)>;

class LocalPlayer
{
public:
    static LocalPlayer& Shared();

    bool IsAuthenticated() const;
    std::string PlayerID() const; // "" until authenticated
    std::string Alias() const;    // "" until authenticated
    bool IsUnderage() const;

    // view controller (null: none offered), error (null: none). Called on the main thread.
    using AuthenticateHandler = std::function<void(void* viewController, const Error* error)>;
    void SetAuthenticateHandler(AuthenticateHandler handler);
    bool RespondsToLoadFriendPlayers() const { return true; }
    void LoadFriendPlayers(PlayersHandler handler);
    void LoadPhoto(int32_t size, PhotoHandler handler);
};

// ---- Achievements ----

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool hidden = false;
    int64_t lastReportedDate = 0; // seconds since 1970
    bool showsCompletionBanner = false;
    bool IsCompleted() const { return percentComplete >= 100.0; }
};
using DescriptionsHandler =
    std::function<void(const std::vector<AchievementDescription>* descriptions, const Error* error)>;
using AchievementsHandler =
    std::function<void(const std::vector<Achievement>* achievements, const Error* error)>;
using CompletionHandler = std::function<void(const Error* error)>;

void LoadAchievementDescriptions(DescriptionsHandler handler);
// A description's image: the settings' image for its identifier, else no image and an error.
void LoadDescriptionImage(const AchievementDescription& description, PhotoHandler handler);
// The local player's achievements (an error until authenticated).
void LoadAchievements(AchievementsHandler handler);
// Stores each achievement's progress (the highest reported is kept), stamped now.
void ReportAchievements(const std::vector<Achievement>& achievements, CompletionHandler handler);
void ResetAchievements(CompletionHandler handler);
// What the service stores for an identifier (tests); false when it has nothing.
bool GetStoredAchievement(const std::string& identifier, Achievement& out);

// ---- Leaderboards and scores ----

struct Score
{
    std::string leaderboardIdentifier;
    int64_t value = 0;
    int64_t date = 0; // seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;
};
using ScoresHandler = std::function<void(const std::vector<Score>* scores, const Error* error)>;

// Stores the scores under their leaderboards for the local player (an error until authenticated).
void ReportScores(const std::vector<Score>& scores, CompletionHandler handler);

// A leaderboard request: identifier, scopes and range, then LoadScores. Shared by its users; the
// kit's worker holds it while it loads.
class Leaderboard
{
public:
    std::string identifier;
    int32_t timeScope = 2;
    int32_t playerScope = 0;
    int32_t rangeLocation = 1;
    int32_t rangeLength = 10;
    std::vector<std::string> players; // empty: every player

    bool IsLoading() const;
    // After a load: the title, the number of scores and the local player's score (when it has one).
    std::string Title() const;
    int32_t MaxRange() const;
    bool LocalPlayerScore(Score& out) const;

    // Loads the range's scores, best first, ranks from 1.
    static void LoadScores(const std::shared_ptr<Leaderboard>& leaderboard, ScoresHandler handler);

private:
    mutable std::mutex m_Mutex;
    bool m_Loading = false;
    std::string m_Title;
    int32_t m_MaxRange = 0;
    bool m_HasLocal = false;
    Score m_Local;
};

// ---- The Game Center screen ----

// A view controller that finishes at once: `finished` runs on the main thread at the next
// RunMainThreadWork after Present.
class GameCenterViewController
{
public:
    explicit GameCenterViewController(std::function<void()> finished) : m_Finished(std::move(finished)) {}
    int32_t viewState = 0;
    std::string leaderboardIdentifier;
    int32_t leaderboardTimeScope = 2;
    void Present();

private:
    std::function<void()> m_Finished;
};

// The players of the identifiers (the fake knows every identifier; the alias is "Player <id>").
void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler);
// A player's photo: the settings' photo for its identifier, else no photo and an error.
void LoadPlayerPhoto(const Player& player, int32_t size, PhotoHandler handler);
} // namespace gk
