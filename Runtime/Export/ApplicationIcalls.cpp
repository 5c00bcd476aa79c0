// Internal calls of RazezAraruz.Application, Debug, DebugLogHandler, Screen, Display and Cursor: static
// members over the player's settings, the log dispatcher, the screen manager and the host's device
// services (HostScreen.h, HostDevice.h; the headless host has a fixed density and records URLs instead
// of opening them), and the two of
// AsyncOperation (its release and its isDone). None raises, except isDone for a wrapper without its
// operation (ArgumentNullException, the owner-form receiver check).
//
// Threads: the main thread, except Internal_Log and Internal_LogException, which any attached thread
// may call; the context object is read only on the main thread.

#include "Runtime/Export/ApplicationIcalls.h"

#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/File/DataFolders.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/ApplicationInfo.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlatformIdentity.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenBindingServices.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"

// The source position every script log entry carries.
inline constexpr const char* kScriptLogFile = "Runtime/Export/Debug.bindings";
inline constexpr int32_t kScriptLogLine = 43;

// Mode bits of a managed log type; every entry is marked as coming from a script (0x4000).
uint32_t ScriptLogModeForType(int32_t logType)
{
    constexpr uint32_t kFromScript = 0x4000;
    switch (logType)
    {
        case 0:
            return 0x100 | kFromScript;
        case 1:
            return 0x200000 | kFromScript;
        case 2:
            return 0x200 | kFromScript;
        case 3:
            return 0x400 | kFromScript;
        case 4:
            return 0x20000 | kFromScript;
        default:
            return 0x204000;
    }
}

namespace
{
// The context's instance ID on the main thread (0 for null or an unbound wrapper); 0 elsewhere, where
// the wrapper's native object may be going away under the caller.
int32_t ScriptLogContextID(ScriptingObjectPtr context)
{
    if (context == nullptr || !IsMainThread())
        return 0;
    return ScriptingObjectGetInstanceID(context);
}

ScriptingStringPtr NewManagedStringFrom(const core::string& text)
{
    return NewManagedStringWithLength(text.c_str(), text.size());
}

// ---- Application ----

// Both quit flags; the player loop acts on them after the frame.
void Application_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(true);
}
bool Application_get_isPlaying()
{
    return IsPlaying();
}
int32_t Application_get_platform()
{
    return static_cast<int32_t>(GetRuntimePlatform());
}
bool Application_get_runInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->runInBackground;
}
bool Application_get_isBatchMode()
{
    return IsBatchMode();
}
ScriptingStringPtr Application_get_dataPath()
{
    return NewManagedStringFrom(GetDataPath());
}
ScriptingStringPtr Application_get_streamingAssetsPath()
{
    return NewManagedStringFrom(GetStreamingDataFolder() + "/StreamingAssets");
}
ScriptingStringPtr Application_get_persistentDataPath()
{
    return NewManagedStringFrom(GetPersistentDataPath());
}
ScriptingStringPtr Application_get_durezVersion()
{
    return NewManagedString(kEngineVersionText);
}
ScriptingStringPtr Application_get_identifier()
{
    const ApplicationInfo* info = GetApplicationInfo();
    return info != nullptr ? NewManagedStringFrom(info->m_ApplicationIdentifier) : NewManagedString("");
}
ScriptingStringPtr Application_get_productName()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? NewManagedStringFrom(settings->productName) : NewManagedString("");
}
// A null URL is the empty text; nothing is reported back.
void Application_OpenURL(ScriptingStringPtr url)
{
    MarshalledString text(url);
    GetHostDevice().OpenURL(text.CStr());
}
void Application_set_targetFrameRate(int32_t rate)
{
    SetTargetFrameRate(rate);
}
int32_t Application_get_systemLanguage()
{
    return static_cast<int32_t>(GetSystemLanguage());
}

// ---- DebugLogHandler and Debug ----

void LogFromScript(int32_t logType, const char* message, int32_t contextInstanceID)
{
    LogEntry entry;
    entry.message = message;
    entry.file = kScriptLogFile;
    entry.line = kScriptLogLine;
    entry.mode = ScriptLogModeForType(logType);
    entry.instanceId = contextInstanceID;
    DispatchLogEntry(entry);
}
void LogExceptionFromScript(ScriptingExceptionPtr exception, int32_t contextInstanceID)
{
    LogManagedException(exception, contextInstanceID, nullptr, true);
}
void DebugLogHandler_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    MarshalledString text(message);
    LogFromScript(logType, text.CStr(), ScriptLogContextID(context));
}
void DebugLogHandler_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogExceptionFromScript(exception, ScriptLogContextID(context));
}
bool Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDebugBuild;
}
// Lines are an editor aid: nothing is drawn in the player.
void Debug_DrawLine_Injected(Vector3f*, Vector3f*, ColorRGBAf*, float, bool) {}
// Managed console output: the text reaches the engine's console log as a plain print.
void DurezLogWriter_WriteStringToDurezLogImpl(ScriptingStringPtr text)
{
    MarshalledString converted(text);
    PrintConsole("%s", converted.CStr());
}

// ---- Screen and Cursor ----

struct ResolutionRecord
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};
static_assert(sizeof(ResolutionRecord) == 12, "the managed Resolution");
inline constexpr int32_t kScreenRefreshRate = 60;

struct RectRecord
{
    float x, y, width, height;
};
static_assert(sizeof(RectRecord) == 16, "the managed Rect");

int32_t Screen_get_width()
{
    return GetHostScreen().GetWidth();
}
int32_t Screen_get_height()
{
    return GetHostScreen().GetHeight();
}
float Screen_get_dpi()
{
    return GetHostDevice().GetScreenDpi();
}
// Requests reach the host device and, once installed, the phone's screen state, which the application
// layer reads at its next repaint.
void Screen_RequestOrientation(int32_t orientation)
{
    GetHostDevice().RequestOrientation(static_cast<ScreenOrientation>(orientation));
    if (GetScreenBindingServices() != nullptr)
        GetScreenBindingServices()->requestOrientation(orientation);
}
void Screen_SetOrientationEnabled(int32_t orientation, bool enabled)
{
    GetHostDevice().SetOrientationEnabled(static_cast<EnabledOrientation>(orientation), enabled);
    // The managed switches are already one bit each (portrait 1, upside down 2, left 4, right 8).
    if (GetScreenBindingServices() != nullptr)
        GetScreenBindingServices()->setOrientationEnabled(static_cast<uint32_t>(orientation), enabled);
}
void Screen_get_currentResolution_Injected(ResolutionRecord* out)
{
    ResolutionRecord value{};
    if (GetScreenBindingServices() == nullptr ||
        !GetScreenBindingServices()->currentResolution(value.width, value.height, value.refreshRate))
    {
        const HostScreen& screen = GetHostScreen();
        value = ResolutionRecord{screen.GetWidth(), screen.GetHeight(), kScreenRefreshRate};
    }
    *out = value;
}
// Every full-screen mode but windowed (3), and the unspecified -1, counts as full screen.
bool Screen_get_fullScreen()
{
    const int32_t mode = static_cast<int32_t>(GetHostDevice().GetFullScreenMode());
    return mode >= -1 && mode <= 2;
}
int32_t Screen_get_fullScreenMode()
{
    return static_cast<int32_t>(GetHostDevice().GetFullScreenMode());
}
// The safe area the application layer reported; without one (the host's screen has no cut-outs) the
// whole screen.
void Screen_get_safeArea_Injected(RectRecord* out)
{
    RectRecord reported{};
    if (GetScreenBindingServices() != nullptr &&
        GetScreenBindingServices()->safeArea(reported.x, reported.y, reported.width, reported.height))
    {
        *out = reported;
        return;
    }
    const HostScreen& screen = GetHostScreen();
    const RectRecord value{0.0f, 0.0f, static_cast<float>(screen.GetWidth()),
                           static_cast<float>(screen.GetHeight())};
    *out = value;
}

// A display's sizes are the application layer's (its display query); without one, or when it does
// not know the display, the host screen's. A null display answers nothing.
void DisplaySizes(void* nativeDisplay, bool rendering, int32_t* width, int32_t* height)
{
    if (nativeDisplay == nullptr)
        return;
    if (HostDisplaySizeQuery query = GetHostDisplaySizeQuery())
    {
        int32_t w = 0;
        int32_t h = 0;
        if (query(nativeDisplay, rendering, w, h))
        {
            *width = w;
            *height = h;
            return;
        }
    }
    const HostScreen& screen = GetHostScreen();
    *width = screen.GetWidth();
    *height = screen.GetHeight();
}
void Display_GetSystemExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    DisplaySizes(nativeDisplay, false, width, height);
}
void Display_GetRenderingExtImpl(void* nativeDisplay, int32_t* width, int32_t* height)
{
    DisplaySizes(nativeDisplay, true, width, height);
}
// No mouse on this platform.
int32_t Display_RelativeMouseAtImpl(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    *rx = 0;
    *ry = 0;
    return 0;
}

bool Cursor_get_visible()
{
    return true;
}
int32_t Cursor_get_lockState()
{
    return static_cast<int32_t>(GetHostScreen().GetCursorLockMode());
}
// ---- AsyncOperation ----

// The managed wrapper's reference: the operation lets go of the wrapper, then of the reference the
// wrapper held (the last reference destroys the operation under its own label).
void AsyncOperation_InternalDestroy(void* operation)
{
    AsyncOperationRelease(static_cast<AsyncOperation*>(operation));
}

// Owner form: a wrapper without its operation raises ArgumentNullException.
bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return OwnerReceiverOrThrow<AsyncOperation>(self)->IsDone();
}
} // namespace

void AsyncOperationRelease(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    operation->SetManagedWrapper(nullptr);
    operation->Release();
}

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleScreen
#include "Managed/RazezAraruz.CoreModule/CoreModuleScreen.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleCursor
#include "Managed/RazezAraruz.CoreModule/CoreModuleCursor.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleAsyncOperation
#include "Managed/RazezAraruz.CoreModule/CoreModuleAsyncOperation.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleDurezLogWriter
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezLogWriter.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleApplication
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleDisplay
#include "Managed/RazezAraruz.CoreModule/CoreModuleDisplay.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleDebug
#include "Managed/RazezAraruz.CoreModule/CoreModuleDebug.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleDebugLogHandler
#include "Managed/RazezAraruz.CoreModule/CoreModuleDebugLogHandler.members.inc"
