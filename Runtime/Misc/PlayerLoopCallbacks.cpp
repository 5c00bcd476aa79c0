#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/SplashScreen.h"

#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CameraIntermediateRenderers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
bool g_FrameRenderingEnabled = true;
bool g_PresentPending = true;
bool g_FirstPresentPending = true;
// The input manager's text-field flag as "PreUpdate/CheckTexFieldInput" saw it this frame.
bool g_TextFieldInputAtPreUpdate = false;
PresentNotificationHook g_PresentNotificationHook = nullptr;

// Source position of the lost-device line.
constexpr int kDeviceLostLogLine = 298;
uint32_t g_SkippedRenderFrames = 0;
// The asynchronous upload's time slice (ms) and buffer size (MB) while no quality level exists.
constexpr int kDefaultAsyncUploadTimeSlice = 2;
constexpr int kDefaultAsyncUploadBufferSize = 4;

PlayerLoopCallbacks& Slots()
{
    return GetPlayerLoopCallbacks();
}

void Call(PlayerLoopCallback callback)
{
    if (callback != nullptr)
        callback();
}

bool RenderingOn()
{
    return g_FrameRenderingEnabled;
}

bool BatchFlag()
{
    return IsBatchMode();
}

// The device the loop renders and presents through; null before graphics start-up, and then the
// rendering and presenting callbacks do nothing.
GfxDevice* Device()
{
    return GetGfxDevicePtr();
}

void RunDelayedCalls(DelayedCallMode mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}

// Without player settings the colour space is not the linear one.
bool ActiveColorSpaceIsLinear()
{
    return false;
}

// The frame's time for the shaders, as the frame's rendering begins: the shader time values and the
// device's built-in time vectors from the time source (nothing before start-up installs one).
void RefreshFrameTimeValues(GfxDevice& device)
{
    ShaderTimeInputs inputs;
    if (!GetShaderTimeInputs(inputs))
        return;
    SetShaderTimeValues(-1.0f);
    SetBuiltinTimeValues(device, -1.0f);
}

void CallDisplaySlot(PlayerLoopDisplayCallback slot, int displayIndex)
{
    if (slot != nullptr)
        slot(displayIndex);
}

void PlayerRenderDisplay(GfxDevice& device, int displayIndex)
{
    const bool savedSRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    // The display's frame starts from a cleared back buffer (opaque black, the far depth): what the
    // buffer held before is undefined after a present (a new one holds whatever memory it was given),
    // so a frame that nothing draws over, or draws over with blending, shows the same pixels on
    // every run.
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    if (PlayerLoopDisplayCallback e6 = GetPlayerLoopCallbacks().E6)
        e6(displayIndex);
    GetRenderManager().RenderCameras(displayIndex);
    // What draws over the display's cameras: the overlay canvases, then the immediate-mode GUI.
    CallDisplaySlot(GetPlayerLoopCallbacks().E14, displayIndex);
    CallDisplaySlot(GetPlayerLoopCallbacks().E15, displayIndex);
    // The end of the display's frame: the splash screen over what the cameras drew.
    SplashScreenEndOfFrameOverlay();
    device.SetSRGBWrite(savedSRGBWrite);
}

// Presents through the device unless an XR device presents the frame itself.
void PresentDevice()
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    if (IVRDevice* vr = GetVRDevice())
    {
        if (!vr->AllowPresent())
            return;
    }
    device->PresentFrame();
    g_PresentPending = false;
}

void DoNothing() {}

// ---- Initialization ----

void PlayerUpdateTime()
{
    if (IPlayerLoopHookInterface* hook = GetPlayerLoopHookInterface())
    {
        if (!hook->IsReady() && hook->Wait() != 1)
            return;
    }
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

// The current quality level's upload slice and ring size.
void AsyncUploadTimeSliced()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    if (level != nullptr)
        AsyncUploadTimeSlicedUpdate(level->asyncUploadTimeSlice, level->asyncUploadBufferSize);
    else
        AsyncUploadTimeSlicedUpdate(kDefaultAsyncUploadTimeSlice, kDefaultAsyncUploadBufferSize);
}

// ---- EarlyUpdate ----

void ExecuteMainThreadJobs()
{
    if (BackgroundWorker* queue = GetBackgroundJobQueue())
        RunMainThreadCallbacks(queue);
}

// Last frame's script-queued renderers go: the global list and every camera's.
void ClearIntermediateRenderers()
{
    IntermediateRendererList& renderers = GetIntermediateRenderers();
    ClearIntermediateRenderers(renderers, 0);
    renderers.SetCulled(false);
    if (CameraIntermediateRendererMap* map = GetCameraIntermediateRendererMap())
        CameraIntermediateRendererMapClearAll(*map);
}

void PresentBeforeUpdate()
{
    if (BatchFlag())
        return;
    GfxDevice* device = Device();
    if (device != nullptr && device->GetPresentQuery() == GfxPresentQuery::PresentBeforeUpdate &&
        g_PresentPending)
        PresentFrame();
}

void ResetFrameStatsAfterPresent()
{
    GfxDevice* device = Device();
    if (device != nullptr && device->GetPresentQuery() == GfxPresentQuery::PresentBeforeUpdate)
        device->ResetFrameStats();
}

void UpdateInputManager()
{
    if (!GetPlayerLoopIsPlaying())
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

void PlayerCleanupCachedData()
{
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        buffers->GarbageCollect(kRenderBufferFramesToKeep);
    Call(Slots().E13);
}

void ScriptRunDelayedStartupFrame()
{
    RunDelayedCalls(DelayedCallMode::kStartup);
}

// ---- PreUpdate ----

void CheckTexFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    g_TextFieldInputAtPreUpdate = input != nullptr && input->GetTextFieldInput();
}

// ---- FixedUpdate, Update, PreLateUpdate ----

void ScriptRunBehaviourFixedUpdate()
{
    if (!GetPlayerLoopIsPlaying())
        return;
    if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
        manager->Update();
}

void ScriptRunDelayedFixedFrameRate()
{
    if (GetPlayerLoopIsPlaying())
        RunDelayedCalls(DelayedCallMode::kFixedStep);
}

void ScriptRunDelayedDynamicFrameRate()
{
    RunDelayedCalls(DelayedCallMode::kFrameRate);
}

void ScriptRunDelayedTasks()
{
    if (IsPlayerLoopScriptingAvailable())
        ExecuteTasksEntry();
}

void ScriptRunBehaviourUpdate()
{
    if (BehaviourManager* manager = GetBehaviourManagerPtr())
        manager->Update();
}

void ScriptRunBehaviourLateUpdate()
{
    if (LateBehaviourManager* manager = GetLateBehaviourManagerPtr())
        manager->Update();
}

// ---- PostLateUpdate ----

void PlayerSendFrameStarted()
{
    const PlayerLoopCallbacks& slots = Slots();
    Call(slots.E16);
    Call(slots.E7);
    Call(slots.E12);
    Call(slots.E10);
    Call(slots.E11);
}

void PlayerUpdateCanvases()
{
    Call(Slots().E1);
    Call(Slots().E2);
}

void PlayerEmitCanvasGeometry()
{
    Call(Slots().E4);
    Call(Slots().E3);
}

void InvokeOnBeforeRender()
{
    if (!IsPlayerLoopScriptingAvailable())
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, GetCoreScriptingClasses().application_InvokeOnBeforeRender);
    if (invocation.method != nullptr)
        ScriptingInvocationInvoke(invocation, nullptr);
}

void FinishFrameRendering()
{
    if (RenderingOn() && !BatchFlag())
        PlayerRenderFrame(false);
    if (RenderingOn())
        Call(Slots().E17);
    // The frame's view-projections become the previous ones for the next frame's motion vectors.
    GetRenderManager().UpdateMotionVectorFrame();
    // What the cameras' renders kept for this frame is given back.
    GetRenderManager().TrimCameraRenderCaches(RenderingOn());
}

void BatchModeUpdate()
{
    if (RenderingOn() && BatchFlag())
        GetRenderManager().UpdateBatchMode();
}

void PlayerSendFrameComplete()
{
    // A batch-mode frame draws nothing, yet it ends: what waits for the end of the frame (a
    // coroutine's end-of-frame wait) resumes there, or it would wait for the whole run.
    if (!RenderingOn())
    {
        if (BatchFlag())
            RunDelayedCalls(DelayedCallMode::kEndOfFrame);
        return;
    }
    RunDelayedCalls(DelayedCallMode::kEndOfFrame);
    Call(Slots().E8);
}

void PresentAfterDraw()
{
    if (!RenderingOn() || BatchFlag())
        return;
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    const GfxPresentQuery query = device->GetPresentQuery();
    if (device->IsInsideFrame())
        device->EndFrame();
    PresentFrameIfNeeded(static_cast<int>(query));
}

void PlayerSendFramePostPresent()
{
    if (RenderingOn())
    {
        Call(Slots().E9);
        Call(Slots().E18);
    }
}

void UpdateResolution()
{
    if (HostScreen* screen = GetHostScreenPtr())
        screen->ApplyPendingResolution();
}

// A text field that took the keyboard during this frame: the axes let go of what the typing held.
void ResetInputAxis()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->GetTextFieldInput() && !g_TextFieldInputAtPreUpdate)
        input->ResetInputAxis();
}

void GUIClearEvents()
{
    if (GUIEventManager* events = GetInputEventQueue())
        events->Clear();
}

void InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

void TriggerEndOfFrame()
{
    TriggerEndOfFrameCallbacks();
}

void ProfilerEndFrame()
{
    GfxDevice* device = Device();
    if (device != nullptr && device->GetPresentQuery() == GfxPresentQuery::PresentAfterDraw)
        device->ResetFrameStats();
}

void MemoryFrameMaintenance()
{
    MemoryManagerFrameMaintenance(false);
}

void Install(PlayerLoopSystem system, PlayerLoopCallback callback)
{
    PlayerLoopSlot(system) = callback;
}
} // namespace

bool IsPlayerLoopScriptingAvailable()
{
    return GetCommonScriptingClasses().systemObject != nullptr;
}

int FixedUpdateCondition()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return 0;
    return time->StepFixedTime() ? 1 : 0;
}

void SetFrameRenderingEnabled(bool enabled)
{
    g_FrameRenderingEnabled = enabled;
}

bool IsFrameRenderingEnabled()
{
    return g_FrameRenderingEnabled;
}

bool RestoreGfxDeviceForRendering(GfxDevice& device)
{
    for (int attempt = 0; !device.IsValidState(); ++attempt)
    {
        if (attempt == kMaxGfxDeviceRestoreAttempts || !device.HandleInvalidState())
        {
            LogStringWithMode(kLogModeLog, kDeviceLostLogLine, 0, "%s",
                              "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            ++g_SkippedRenderFrames;
            return false;
        }
    }
    g_SkippedRenderFrames = 0;
    return true;
}

uint32_t GetConsecutiveSkippedRenderFrames()
{
    return g_SkippedRenderFrames;
}

void PlayerRenderFrame(bool presentNow)
{
    GfxDevice* device = Device();
    if (device == nullptr || !RestoreGfxDeviceForRendering(*device))
        return;
    device->SetUsesLinearColorSpace(ActiveColorSpaceIsLinear());
    RenderManager& renderManager = GetRenderManager();
    renderManager.PrepareFrame();
    if (!device->IsInsideFrame())
        device->BeginFrame();
    RefreshFrameTimeValues(*device);

    // Cameras that draw into render textures first, then the displays from the back buffer.
    renderManager.RenderOffscreenCameras();
    RenderTextureSetActive(nullptr);

    HostScreen* screen = GetHostScreenPtr();
    const int displayCount = screen != nullptr ? screen->GetDisplayCount() : 1;
    for (int display = 0; display < displayCount; ++display)
    {
        if (screen != nullptr && !screen->IsDisplayActive(display))
            continue;
        if (screen != nullptr)
            screen->SetCurrentDisplay(display);
        device->SetActiveDisplay(display);
        renderManager.PrepareDisplay(display);
        if (PlayerLoopDisplayCallback e5 = Slots().E5)
            e5(display);
        PlayerRenderDisplay(*device, display);
    }
    EndFrameDrawingOfDevice(*device);

    if (device->IsThreaded())
        device->FlushCommands();
    g_PresentPending = true;
    if (presentNow)
    {
        device->EndFrame();
        PresentDevice();
    }
    if (screen != nullptr)
        screen->SetCurrentDisplay(0);
}

void SetPresentNotificationHook(PresentNotificationHook hook)
{
    g_PresentNotificationHook = hook;
}

void PresentFrame()
{
    if (PresentNotificationHook hook = g_PresentNotificationHook)
        hook(true);
    PresentDevice();
    if (PresentNotificationHook hook = g_PresentNotificationHook)
        hook(false);
}

void PresentFrameIfNeeded(int presentQuery)
{
    if (presentQuery == 1 || (presentQuery == 0 && g_FirstPresentPending))
        PresentFrame();
    g_FirstPresentPending = false;
}

bool IsPresentPending()
{
    return g_PresentPending;
}

bool IsFirstPresentPending()
{
    return g_FirstPresentPending;
}

void ResetPlayerLoopFrameState()
{
    g_PresentPending = true;
    g_FirstPresentPending = true;
}

void RegisterPlayerLoopCallbacks()
{
    using S = PlayerLoopSystem;
    Install(S::Initialization_PlayerUpdateTime, &PlayerUpdateTime);
    Install(S::Initialization_AsyncUploadTimeSlicedUpdate, &AsyncUploadTimeSliced);
    Install(S::EarlyUpdate_GpuTimestamp, &DoNothing);
    Install(S::EarlyUpdate_ExecuteMainThreadJobs, &ExecuteMainThreadJobs);
    Install(S::EarlyUpdate_ClearLines, &DoNothing);
    Install(S::EarlyUpdate_ClearIntermediateRenderers, &ClearIntermediateRenderers);
    Install(S::EarlyUpdate_PresentBeforeUpdate, &PresentBeforeUpdate);
    Install(S::EarlyUpdate_ResetFrameStatsAfterPresent, &ResetFrameStatsAfterPresent);
    Install(S::EarlyUpdate_PlayerCleanupCachedData, &PlayerCleanupCachedData);
    Install(S::EarlyUpdate_ScriptRunDelayedStartupFrame, &ScriptRunDelayedStartupFrame);
    Install(S::EarlyUpdate_DeliverIosPlatformEvents, &DeliverPlatformEvents);
    Install(S::EarlyUpdate_UpdateInputManager, &UpdateInputManager);
    Install(S::PreUpdate_CheckTexFieldInput, &CheckTexFieldInput);
    Install(S::FixedUpdate_ClearLines, &DoNothing);
    Install(S::FixedUpdate_ScriptRunBehaviourFixedUpdate, &ScriptRunBehaviourFixedUpdate);
    Install(S::FixedUpdate_ScriptRunDelayedFixedFrameRate, &ScriptRunDelayedFixedFrameRate);
    Install(S::Update_ScriptRunBehaviourUpdate, &ScriptRunBehaviourUpdate);
    Install(S::Update_ScriptRunDelayedDynamicFrameRate, &ScriptRunDelayedDynamicFrameRate);
    Install(S::Update_ScriptRunDelayedTasks, &ScriptRunDelayedTasks);
    Install(S::PreLateUpdate_ScriptRunBehaviourLateUpdate, &ScriptRunBehaviourLateUpdate);
    Install(S::PostLateUpdate_PlayerSendFrameStarted, &PlayerSendFrameStarted);
    Slots().E11 = &InvokeOnBeforeRender;
    Install(S::PostLateUpdate_ScriptRunDelayedDynamicFrameRate, &ScriptRunDelayedDynamicFrameRate);
    Install(S::PostLateUpdate_PlayerUpdateCanvases, &PlayerUpdateCanvases);
    Install(S::PostLateUpdate_PlayerEmitCanvasGeometry, &PlayerEmitCanvasGeometry);
    Install(S::PostLateUpdate_FinishFrameRendering, &FinishFrameRendering);
    // Shaders whose GPU programs failed this frame drop to the error shader's form.
    Install(S::PostLateUpdate_ShaderHandleErrors, &ShaderProcessPendingErrors);
    Install(S::PostLateUpdate_BatchModeUpdate, &BatchModeUpdate);
    Install(S::PostLateUpdate_PlayerSendFrameComplete, &PlayerSendFrameComplete);
    Install(S::PostLateUpdate_PresentAfterDraw, &PresentAfterDraw);
    Install(S::PostLateUpdate_PlayerSendFramePostPresent, &PlayerSendFramePostPresent);
    Install(S::PostLateUpdate_UpdateResolution, &UpdateResolution);
    Install(S::PostLateUpdate_InputEndFrame, &InputEndFrame);
    Install(S::PostLateUpdate_GUIClearEvents, &GUIClearEvents);
    Install(S::PostLateUpdate_ResetInputAxis, &ResetInputAxis);
    Install(S::PostLateUpdate_TriggerEndOfFrameCallbacks, &TriggerEndOfFrame);
    Install(S::PostLateUpdate_MemoryFrameMaintenance, &MemoryFrameMaintenance);
    Install(S::PostLateUpdate_ProfilerEndFrame, &ProfilerEndFrame);
}
