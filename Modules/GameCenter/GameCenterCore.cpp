/*
 * Resolves the kit's classes once into a mutex-guarded table and keeps one local-user record whose
 * support flag comes from that table. Results reach the managed class either at once, through the
 * CallGameCenterMethod overloads, or later, as native-only records appended to a locked queue. The
 * player-loop callback takes one record per pass, rebuilds its managed arguments and ends in the
 * same InvokeGameCenterMethod as the immediate calls. Module start-up installs that callback and
 * shut-down empties the queue. The class table, the local user and the queue each have their own
 * mutex, and managed methods run with none of the three held here.
 */
#include "Modules/GameCenter/GameCenterCore.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "GameKit/GameKit.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/DataFolders.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"

namespace
{
// ---- The kit's class table ----

struct ClassTable
{
    // Means that a load was tried, not that it worked: after a failed load this is true while the
    // pointers below stay null.
    bool loaded = false;
    const void* score = nullptr;
    const void* achievement = nullptr;
    const void* achievementDescription = nullptr;
    const void* leaderboard = nullptr;
    const void* player = nullptr;
    const void* viewController = nullptr;
    const void* localPlayer = nullptr;
};
std::mutex g_ClassMutex;
ClassTable g_Classes;

// The member pointer picks the field, so the public class getters share one load-and-lock path.
// LoadGameKit locks g_ClassMutex itself and std::mutex is not recursive, so it has to return
// before the lock here is taken.
const void* ClassOf(const void* ClassTable::*member)
{
    LoadGameKit();
    std::lock_guard<std::mutex> lock(g_ClassMutex);
    return g_Classes.*member;
}

// ---- The local user ----

std::atomic<GameCenterViewPresenter> g_Presenter{nullptr};
std::atomic<GameCenterViewDismisser> g_Dismisser{nullptr};

// Guards the pointer, meaning its creation and deletion. The image inside the record has a mutex
// of its own.
std::mutex g_LocalUserMutex;
GcLocalUser* g_LocalUser = nullptr;

// ---- The queue ----

// A queued call keeps no managed reference in native memory: the callback through its handle, the
// value and text as native data; the arguments are built when the call runs.
struct PendingGameCenterCall
{
    const char* name = nullptr;
    GameCenterCallbackRef callback;
    bool hasValue = false;
    int32_t value = 0;
    bool hasText = false;
    // std::string cannot hold a null, so this flag keeps a null text apart from an empty one until
    // Run passes it on.
    bool textIsNull = true;
    std::string text;
};

struct CallQueue
{
    std::mutex mutex;
    std::deque<PendingGameCenterCall> calls;
};

// A function-local static is built on first use, so a call queued during static initialisation
// still finds a constructed queue.
CallQueue& Queue()
{
    static CallQueue queue;
    return queue;
}

void Append(PendingGameCenterCall call)
{
    CallQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.calls.push_back(std::move(call));
}

// Sets only the name and callback; the has-flags stay false, and the queueing overloads switch on
// just the arguments they were given.
PendingGameCenterCall Pending(const char* name, GameCenterCallbackRef callback)
{
    PendingGameCenterCall call;
    call.name = name;
    call.callback = std::move(callback);
    return call;
}

// The argument order is fixed as callback, value, text, and an absent part takes no position. A
// call queued with value 1 and a text gives (1, text), while one with a callback and value 1 gives
// (object, 1). A new combination must match the managed method's parameters in this order.
void Run(const PendingGameCenterCall& call)
{
    ScriptingArguments arguments;
    // This tests the holder, not the object in it: a holder built from a null callback still adds
    // its argument, so the parameter count does not change.
    if (call.callback != nullptr)
        ScriptingArgumentsAddManagedObject(arguments, call.callback->Object());
    if (call.hasValue)
        ScriptingArgumentsAddInt(arguments, call.value);
    if (call.hasText)
        ScriptingArgumentsAddString(arguments, call.textIsNull ? nullptr : call.text.c_str());
    InvokeGameCenterMethod(call.name, arguments);
}

void ReportMissingMethod(const char* name)
{
    // Kit threads can get here as well as the main thread, so the set of names already reported
    // has a lock.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // The second member of insert's result is true only when the name is new, which limits the log
    // to one line per name even if the call repeats every frame.
    if (reported.insert(name).second)
        ErrorStringMsg("GameCenter: the managed method %s.%s.%s was not found", kGameCenterNamespace,
                       kGameCenterPlatformClass, name);
}

// A new ARGB32 texture of the size; `made` tells whether its initialisation succeeded. A texture
// whose size cannot be made (0 x 0) is kept without data.
Texture2D* NewNativeTexture(int32_t width, int32_t height, bool& made)
{
    Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    made = false;
    if (object == nullptr)
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(object);
    // Both conditions must hold before pixels may be loaded: the initialisation succeeded and
    // there is shared data behind the texture.
    made = texture->InitTexture(width, height, kTexFormatARGB32, 0, 1, -1, nullptr, 2) &&
           texture->GetSharedData() != nullptr;
    return texture;
}

ScriptingObjectPtr NewTexture(int32_t width, int32_t height)
{
    bool made = false;
    Texture2D* texture = NewNativeTexture(width, height, made);
    // The result of the initialisation is ignored here, so a texture without data still gets a
    // wrapper; null comes back only when no object was produced.
    return texture != nullptr ? ManagedObjectForNative(texture) : nullptr;
}

void ModuleStartup(void*)
{
    RegisterGameCenterPlayerLoopCallback();
}

void ModuleShutdown(void*)
{
    ClearGameCenterCallbackQueue();
}

// Only its address is used, as the key under which the module is registered.
int g_ModuleInterface = 0;

void RegisterGameCenterModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleInterface, &ModuleStartup, nullptr, &ModuleShutdown);
}

ModuleRegistration g_Registration;
// The lambda runs during static initialisation, so the registration is added without a call from
// elsewhere. The bool exists just to give that initialiser something to initialise.
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterGameCenterModule);
    return true;
}();
} // namespace

void ApplyGameKitHostOptions()
{
    // Without the option nothing is configured at all, which leaves settings made earlier, for
    // example by EnableFakeGameKit, in force.
    BootConfigBoolOption enabled{GetBootConfigData(), kGameKitOption, false};
    if (!enabled())
        return;
    BootConfigIntOption delay{GetBootConfigData(), kGameKitAuthenticateDelayOption, 0};
    BootConfigBoolOption refused{GetBootConfigData(), kGameKitRefuseOption, false};
    gk::KitSettings settings;
    settings.enabled = true;
    // A negative delay is raised to zero: -5 gives 0, 250 stays 250.
    settings.authenticateDelayMilliseconds = delay() > 0 ? delay() : 0;
    settings.authenticateSucceeds = !refused();
    // The service's achievements and scores are kept for the next run under the persistent folder.
    const core::string folder = GetPersistentDataPath();
    // With no persistent folder the store path keeps its default instead of becoming a path at the
    // file system's root.
    if (!folder.empty())
        settings.storePath = std::string(folder.c_str()) + "/" + kGameKitStoreFileName;
    gk::KitConfigure(settings);
}

void LoadGameKit()
{
    // Held for the entire load, so a second thread asking for a class at the same time waits for
    // the filled table and cannot read a half-filled one.
    std::lock_guard<std::mutex> lock(g_ClassMutex);
    if (g_Classes.loaded)
        return;
    // The configuration has to precede LoadFramework, because the host options decide which kit
    // that call finds.
    ApplyGameKitHostOptions();
    if (gk::LoadFramework(gk::kFrameworkPath))
    {
        g_Classes.score = gk::ClassFromString("GKScore");
        g_Classes.achievement = gk::ClassFromString("GKAchievement");
        g_Classes.achievementDescription = gk::ClassFromString("GKAchievementDescription");
        g_Classes.leaderboard = gk::ClassFromString("GKLeaderboard");
        g_Classes.player = gk::ClassFromString("GKPlayer");
        g_Classes.viewController = gk::ClassFromString("GKGameCenterViewController");
        g_Classes.localPlayer = gk::ClassFromString("GKLocalPlayer");
    }
    // Set on failure too, so later calls return early with null classes until ResetGameKitClasses
    // clears the table.
    g_Classes.loaded = true;
}

const void* GKScoreClass()
{
    return ClassOf(&ClassTable::score);
}
const void* GKAchievementClass()
{
    return ClassOf(&ClassTable::achievement);
}
const void* GKAchievementDescriptionClass()
{
    return ClassOf(&ClassTable::achievementDescription);
}
const void* GKLeaderboardClass()
{
    return ClassOf(&ClassTable::leaderboard);
}
const void* GKPlayerClass()
{
    return ClassOf(&ClassTable::player);
}
const void* GKGameCenterViewControllerClass()
{
    return ClassOf(&ClassTable::viewController);
}
const void* GKLocalPlayerClass()
{
    return ClassOf(&ClassTable::localPlayer);
}

void ResetGameKitClasses()
{
    std::lock_guard<std::mutex> lock(g_ClassMutex);
    g_Classes = ClassTable();
}

// Changes the kit's settings but not the class table. If a load was already tried, its result
// stays until ResetGameKitClasses is called.
void EnableFakeGameKit(bool authenticationSucceeds)
{
    gk::KitSettings settings;
    settings.enabled = true;
    settings.authenticateSucceeds = authenticationSucceeds;
    gk::KitConfigure(settings);
}

void ResetGameKit()
{
    gk::KitReset();
}

void HoldGameKitWorker(bool hold)
{
    gk::KitHoldWorker(hold);
}

bool WaitForGameKitIdle(int64_t timeoutMilliseconds)
{
    return gk::WaitForWorkerIdle(timeoutMilliseconds);
}

GcLocalUser& GetInstance()
{
    std::lock_guard<std::mutex> lock(g_LocalUserMutex);
    if (g_LocalUser == nullptr)
    {
        g_LocalUser = new GcLocalUser;
        // Evaluated once, when the record is made; a later ResetGameKitClasses does not refresh
        // it. ClassOf takes g_ClassMutex while g_LocalUserMutex is held, so code holding the class
        // mutex must not call GetInstance.
        g_LocalUser->m_Supported = ClassOf(&ClassTable::localPlayer) != nullptr;
    }
    return *g_LocalUser;
}

// References obtained earlier from GetInstance dangle after this; callers have to fetch the record
// again.
void ResetGameCenterLocalUser()
{
    std::lock_guard<std::mutex> lock(g_LocalUserMutex);
    if (g_LocalUser != nullptr)
        ReleaseGCHandle(g_LocalUser->m_UserImage);
    delete g_LocalUser;
    g_LocalUser = nullptr;
}

GameCenterCallback::GameCenterCallback(ScriptingObjectPtr callback)
{
    if (callback != nullptr)
        AcquireStrongGCHandle(m_Record, callback);
}

GameCenterCallback::~GameCenterCallback()
{
    // The last holder may be a kit thread.
    if (m_Record.handle != kScriptingNoGCHandle)
    {
        ScriptingThreadAttachScope attach(ScriptingGetDomain());
        ReleaseGCHandle(m_Record);
    }
}

ScriptingObjectPtr GameCenterCallback::Object() const
{
    return GetGCHandleTarget(m_Record);
}

void InvokeGameCenterMethod(const char* name, const ScriptingArguments& arguments)
{
    // Attaching comes before the method lookup because the caller may be a kit thread the runtime
    // does not know yet.
    ScriptingThreadAttachScope attach(ScriptingGetDomain());
    ScriptingMethodPtr method =
        FindManagedMethodSilent(kGameCenterAssembly, kGameCenterNamespace, kGameCenterPlatformClass, name);
    if (method == nullptr)
    {
        ReportMissingMethod(name);
        return;
    }
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    invocation.arguments = arguments;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

void CallGameCenterMethod(const char* name, int32_t value, const char* text)
{
    // The text is added to the arguments before InvokeGameCenterMethod makes its own attachment,
    // so the thread is attached here first.
    ScriptingThreadAttachScope attach(ScriptingGetDomain());
    ScriptingArguments arguments;
    ScriptingArgumentsAddInt(arguments, value);
    ScriptingArgumentsAddString(arguments, text);
    InvokeGameCenterMethod(name, arguments);
}

void CallGameCenterMethod(const char* name, const void* record, int32_t value)
{
    ScriptingArguments arguments;
    ScriptingArgumentsAddStruct(arguments, record);
    ScriptingArgumentsAddInt(arguments, value);
    InvokeGameCenterMethod(name, arguments);
}

void CallGameCenterMethod(const char* name, ScriptingObjectPtr object, int32_t value)
{
    ScriptingArguments arguments;
    ScriptingArgumentsAddManagedObject(arguments, object);
    ScriptingArgumentsAddInt(arguments, value);
    InvokeGameCenterMethod(name, arguments);
}

void CallGameCenterMethod(const char* name, ScriptingObjectPtr object, ScriptingArrayPtr array)
{
    ScriptingArguments arguments;
    ScriptingArgumentsAddManagedObject(arguments, object);
    ScriptingArgumentsAddArray(arguments, array);
    InvokeGameCenterMethod(name, arguments);
}

void CallGameCenterMethod(const char* name, int32_t value)
{
    ScriptingArguments arguments;
    ScriptingArgumentsAddInt(arguments, value);
    InvokeGameCenterMethod(name, arguments);
}

void QueueGameCenterMethod(const char* name, int32_t value, const char* text)
{
    PendingGameCenterCall call = Pending(name, nullptr);
    call.hasValue = true;
    call.value = value;
    call.hasText = true;
    // A null text is stored as an empty string with the flag set and reaches the managed method as
    // null; an empty text arrives as empty.
    call.textIsNull = text == nullptr;
    call.text = text != nullptr ? text : "";
    Append(std::move(call));
}

void QueueGameCenterMethod(const char* name, GameCenterCallbackRef callback)
{
    Append(Pending(name, std::move(callback)));
}

void QueueGameCenterMethod(const char* name, int32_t value)
{
    PendingGameCenterCall call = Pending(name, nullptr);
    call.hasValue = true;
    call.value = value;
    Append(std::move(call));
}

void QueueGameCenterMethod(const char* name, GameCenterCallbackRef callback, int32_t value)
{
    PendingGameCenterCall call = Pending(name, std::move(callback));
    call.hasValue = true;
    call.value = value;
    Append(std::move(call));
}

void ExecuteGameCenterCallbacks()
{
    // Runs even when the queue is empty. A call queued by this work can still go out in the same
    // pass if nothing older is waiting.
    gk::RunMainThreadWork();
    // Declared outside the locked block so that the call, and with it perhaps the last hold on the
    // callback, outlives the lock and is destroyed after Run.
    PendingGameCenterCall call;
    {
        CallQueue& queue = Queue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (queue.calls.empty())
            return;
        call = std::move(queue.calls.front());
        queue.calls.pop_front();
    }
    Run(call);
    // The callback's handle goes with the call.
}

size_t GetQueuedGameCenterCallCount()
{
    CallQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.calls.size();
}

void ClearGameCenterCallbackQueue()
{
    // Declared before the lock so that it is destroyed after the unlock: releasing the callbacks
    // attaches to the runtime and frees handles, which should not happen under the queue's mutex.
    std::deque<PendingGameCenterCall> dropped;
    CallQueue& queue = Queue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        dropped.swap(queue.calls);
    }
}

void RegisterGameCenterPlayerLoopCallback()
{
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_ExecuteGameCenterCallbacks) = &ExecuteGameCenterCallbacks;
}

void SetGameCenterViewPresenter(GameCenterViewPresenter presenter, GameCenterViewDismisser dismisser)
{
    g_Presenter.store(presenter);
    g_Dismisser.store(dismisser);
}

void PresentGameCenterView(void* viewController)
{
    // The pointer is loaded once into a local, so a presenter removed by another thread between
    // the test and the call cannot turn it into a call through null.
    if (GameCenterViewPresenter presenter = g_Presenter.load())
        presenter(viewController);
}

void DismissGameCenterView(void* viewController)
{
    if (GameCenterViewDismisser dismisser = g_Dismisser.load())
        dismisser(viewController);
}

ScriptingObjectPtr CreateBlankUserImage()
{
    return NewTexture(kGameCenterBlankImageSize, kGameCenterBlankImageSize);
}

ScriptingObjectPtr TextureFromImage(const gk::Image* image)
{
    bool made = false;
    Texture2D* texture =
        NewNativeTexture(image != nullptr ? image->width : 0, image != nullptr ? image->height : 0, made);
    if (texture == nullptr)
        return nullptr;
    // The first initialisation acts as a gate: an image whose size cannot be made is returned as a
    // texture without data, and its PNG bytes are not decoded.
    if (made && image != nullptr)
        LoadImageIntoTexture(*texture, image->png.data(), image->png.size());
    return ManagedObjectForNative(texture);
}

ScriptingObjectPtr UserImageFromPhoto(const gk::Image* photo, bool hasError)
{
    // A photo wins over an error that came with it. An error alone gives the 76 x 76 blank, and
    // neither photo nor error gives the 0 x 0 texture.
    if (hasError && photo == nullptr)
        return CreateBlankUserImage();
    return TextureFromImage(photo);
}

std::vector<core::string> StringArrayToNSArray(ScriptingArrayPtr array)
{
    std::vector<core::string> texts;
    const size_t count = GetArrayLengthSafe(array);
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The array's elements are references, so the address is read as a pointer to a string
        // pointer with that pointer's size as the stride.
        auto* element = *static_cast<ScriptingStringPtr*>(
            ManagedArrayElementAddress(array, i, sizeof(ScriptingStringPtr)));
        core::string text;
        ManagedStringToUtf8(text, element);
        // Null elements are added too, so index i of the result matches index i of the managed
        // array.
        texts.push_back(text);
    }
    return texts;
}
