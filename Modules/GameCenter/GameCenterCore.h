#pragma once
// The Game Center module's shared core: the game-services kit loaded at run time with the seven
// classes it uses (absent kit: every class is null and nothing completes), the local-user record,
// and the two roads results take to the managed "GameCenterPlatform" class (static methods found by
// name): an immediate call on the calling thread (attached to the scripting runtime first), and a
// queue of calls the player loop delivers on the main thread, one per pass of
// "PostLateUpdate/ExecuteGameCenterCallbacks", the oldest first.
//
// The queue's mutex guards only the queue: a pass takes the front call under it and runs the
// managed method outside it, so a method that waits for a kit thread queueing a call cannot
// deadlock the frame, and a method that queues a call itself leaves it for a later pass.
//
// Threads: the immediate calls and the queue on any thread; ExecuteGameCenterCallbacks on the main
// thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

namespace gk
{
struct Image;
}

inline constexpr char kGameCenterAssembly[] = "RazezAraruz.GameCenterModule.dll";
inline constexpr char kGameCenterNamespace[] = "RazezAraruz.SocialPlatforms.GameCenter";
inline constexpr char kGameCenterPlatformClass[] = "GameCenterPlatform";

// ---- The kit ----

// Host options (boot.config or the command line) that turn on the fake kit when the framework is
// first loaded: "game-kit" on, the authentication's delay in milliseconds, and a refusal.
inline constexpr char kGameKitOption[] = "game-kit";
inline constexpr char kGameKitAuthenticateDelayOption[] = "game-kit-authenticate-delay";
inline constexpr char kGameKitRefuseOption[] = "game-kit-refuse-authentication";
// The fake service's store in the persistent data folder.
inline constexpr char kGameKitStoreFileName[] = "GameKitStore.json";
// Loads the kit's framework once per process (a failed load is not tried again); the host options
// above configure the kit first when they turn it on (otherwise it keeps its configuration).
void ApplyGameKitHostOptions();
void LoadGameKit();
const void* GKScoreClass();
const void* GKAchievementClass();
const void* GKAchievementDescriptionClass();
const void* GKLeaderboardClass();
const void* GKPlayerClass();
const void* GKGameCenterViewControllerClass();
const void* GKLocalPlayerClass();
// Forgets the load and the classes (tests start over with another kit setting).
void ResetGameKitClasses();
// The kit as tests above this module drive it (they reach the kit only through here): the fake
// service on with its default settings (sign-in refused when asked), absent again (KitReset), its
// worker held before its next completion or released, and a wait of at most `timeoutMilliseconds`
// for it to run out of work.
void EnableFakeGameKit(bool authenticationSucceeds = true);
void ResetGameKit();
void HoldGameKitWorker(bool hold);
bool WaitForGameKitIdle(int64_t timeoutMilliseconds);

// ---- The local user ----

struct GcLocalUser
{
    bool m_Supported = false;
    // The local player's image (a Texture2D wrapper), held strongly while it is kept here. The
    // photo's completion sets it on a kit thread while the main thread reads it, so both hold the
    // mutex.
    std::mutex m_UserImageMutex;
    ScriptingGCHandle m_UserImage;
};
// Made on first use (supported when the kit's local-player class was found) and kept.
GcLocalUser& GetInstance();
// Drops the record and its image (tests).
void ResetGameCenterLocalUser();

// ---- Calls to the managed class ----

// A managed callback object held across a kit request (strongly); the handle is released when the
// last holder drops it.
class GameCenterCallback
{
public:
    explicit GameCenterCallback(ScriptingObjectPtr callback);
    ~GameCenterCallback();
    GameCenterCallback(const GameCenterCallback&) = delete;
    GameCenterCallback& operator=(const GameCenterCallback&) = delete;
    ScriptingObjectPtr Object() const;

private:
    ScriptingGCHandle m_Record;
};
using GameCenterCallbackRef = std::shared_ptr<GameCenterCallback>;

// Calls the static method `name` of "GameCenterPlatform" now, on the calling thread, with the
// arguments (any parameter count matches). A missing class or method is logged once per name; a
// managed exception is logged and goes no further.
void InvokeGameCenterMethod(const char* name, const ScriptingArguments& arguments);
void CallGameCenterMethod(const char* name, int32_t value, const char* text);
void CallGameCenterMethod(const char* name, const void* record, int32_t value);
void CallGameCenterMethod(const char* name, ScriptingObjectPtr object, int32_t value);
void CallGameCenterMethod(const char* name, ScriptingObjectPtr object, ScriptingArrayPtr array);
void CallGameCenterMethod(const char* name, int32_t value);

// Queues the call for the main thread; `name` is a static text. The callback (may be null) is held
// until its call has run and is passed as the first argument.
void QueueGameCenterMethod(const char* name, int32_t value, const char* text);
void QueueGameCenterMethod(const char* name, GameCenterCallbackRef callback);
void QueueGameCenterMethod(const char* name, int32_t value);
void QueueGameCenterMethod(const char* name, GameCenterCallbackRef callback, int32_t value);

// Runs the kit's due main-thread work, then delivers the oldest queued call (if any).
void ExecuteGameCenterCallbacks();
size_t GetQueuedGameCenterCallCount();
// Drops every queued call and its callback (the module's shut-down, tests).
void ClearGameCenterCallbackQueue();
// Fills the player-loop slot (the module's start-up does it).
void RegisterGameCenterPlayerLoopCallback();

// ---- Views ----

// Presents a kit view controller from the application's root view controller, and dismisses it when
// the screen finishes (the application layer installs both; without them nothing is shown).
using GameCenterViewPresenter = void (*)(void* viewController);
using GameCenterViewDismisser = void (*)(void* viewController);
void SetGameCenterViewPresenter(GameCenterViewPresenter presenter, GameCenterViewDismisser dismisser = nullptr);
void PresentGameCenterView(void* viewController);
void DismissGameCenterView(void* viewController);

// ---- Images and strings ----

inline constexpr int32_t kGameCenterBlankImageSize = 76;
// A new blank 76 x 76 texture's wrapper.
ScriptingObjectPtr CreateBlankUserImage();
// A kit image as a texture: made at the image's size (no image: 0 x 0, no data), then, when that
// succeeds, the image's PNG bytes loaded into it (LoadImageIntoTexture: the texture takes the PNG's
// size and pixels; bytes that do not decode leave the question-mark placeholder).
ScriptingObjectPtr TextureFromImage(const gk::Image* image);
// A photo answer as a texture: the blank image when only an error came.
ScriptingObjectPtr UserImageFromPhoto(const gk::Image* photo, bool hasError);
// The managed string array as UTF-8 texts (null gives none, a null element the empty text).
std::vector<core::string> StringArrayToNSArray(ScriptingArrayPtr array);
