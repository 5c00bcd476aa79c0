#pragma once
// The game-services kit: the framework the engine's Game Center module loads at run time and the
// classes it looks up by name. Absent by default: the framework path does not load and every class
// look-up answers null, as on a system without the framework. A host option (KitConfigure with
// `enabled`) turns on the fake kit: a local player that authenticates after a configurable delay
// (yes or no, with its identifier and alias), player look-ups, and no friends or photos.
//
// Threads: completions of loads run on the kit's worker thread; the authenticate handler runs on
// the main thread, from RunMainThreadWork (the module calls it between frames). Everything else may
// be called from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gk
{
inline constexpr char kFrameworkPath[] = "/System/Library/Frameworks/GameKit.framework";

struct KitSettings
{
    bool enabled = false;
    // Authentication: the handler is called this long after it is set, once.
    int64_t authenticateDelayMilliseconds = 0;
    bool authenticateSucceeds = true;
    std::string playerID = "G:1000000001";
    std::string alias = "Local Player";
    bool underage = false;
};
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
// True once the worker has no work left (waits at most `timeoutMilliseconds`).
bool WaitForWorkerIdle(int64_t timeoutMilliseconds);

struct Error
{
    int32_t code = 0;
    std::string localizedDescription;
};
struct Image
{
    int32_t width = 0;
    int32_t height = 0;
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

// The players of the identifiers (the fake knows every identifier; the alias is "Player <id>").
void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler);
// A player's photo: the fake has none, so the handler gets no photo and an error.
void LoadPlayerPhoto(const Player& player, int32_t size, PhotoHandler handler);
} // namespace gk
