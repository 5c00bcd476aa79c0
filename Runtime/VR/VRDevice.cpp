/*
 * Drives a VR plug-in through a block of callbacks and settings that its definition fills, turning
 * the engine's frame steps into numbered events. Initialize fills the block, enables the device
 * and joins the frame lists, whose handlers look up the current device and call its steps from
 * FrameBegin to AfterPresent. SendEvent calls the plug-in at once, while SendGraphicsEvent goes
 * through the graphics device to the stored render-thread entry. m_Enabled holds what was asked
 * for, m_Present whether the hardware is there, and m_Active whether activation succeeded; most
 * frame work needs m_Active. Texture changes asked for during a frame wait for FrameEnd.
 */
#include "Runtime/VR/VRDevice.h"

#include "Runtime/Misc/PlayerSettings.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VRDeviceManager.h"

namespace
{
// Engine services reached through function pointers. Each use tests its entry for null, so a host
// may leave out those it doesn't offer.
VRDeviceHost s_Host;
// Stored with release and loaded with acquire, so a thread that sees the pointer also sees what
// was written to the device before it was published.
std::atomic<VRDevice*> s_CurrentDevice{nullptr};

// The render-thread entry of the last initialised device. Kept past the device's deletion so a
// shutdown event still queued in the command stream reaches the plug-in's code, never a freed device.
std::atomic<void (*)(int32_t, intptr_t, const VRNativeHandleFunctions*)> s_RenderThreadEntry{nullptr};

// The device behind the recording one (the threaded client's), or the device itself when direct.
GfxDevice* RealDeviceOrNull()
{
    if (GfxDevice* real = RealGfxDevicePtr())
        return real;
    return IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
}

// The real graphics device's two native handles (the second is none on every device built here).
void* GetNativeHandleA()
{
    GfxDevice* real = RealDeviceOrNull();
    return real != nullptr ? real->GetNativeGfxDevice() : nullptr;
}
void* GetNativeHandleB()
{
    return nullptr;
}
const VRNativeHandleFunctions s_NativeHandles{&GetNativeHandleA, &GetNativeHandleB};

// Installed as the graphics device's handler for VR events. It goes to the stored entry without
// touching any VRDevice, and an event that finds no entry is dropped.
void OnGraphicsVREvent(int eventId, void* data)
{
    // The entry is loaded once, so the null test and the call use the same value even if another
    // device is initialised in between.
    if (auto entry = s_RenderThreadEntry.load(std::memory_order_acquire))
        entry(eventId, reinterpret_cast<intptr_t>(data), &s_NativeHandles);
}

// Events carry a pointer-sized integer, so a float travels as its bit pattern: 1.0f arrives as
// 0x3F800000, not as 1. The receiver has to copy the bits back into a float; a numeric conversion
// would give a wrong value.
intptr_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return static_cast<intptr_t>(bits);
}

// Like the other handlers, it looks up the current device at the time of the call, so switching
// devices needs no new registration. Only this one also requires the player loop to be playing.
void FixedUpdateHandler(void*)
{
    if (!GetPlayerLoopIsPlaying())
        return;
    if (VRDevice* device = GetCurrentVRDevice())
        device->FixedUpdate();
}
void FrameBeginHandler(void*)
{
    if (VRDevice* device = GetCurrentVRDevice())
        device->FrameBegin();
}
void FrameEndHandler(void*)
{
    if (VRDevice* device = GetCurrentVRDevice())
        device->FrameEnd();
}
void BeforePresentHandler(void*)
{
    if (VRDevice* device = GetCurrentVRDevice())
        device->BeforePresent();
}
void AfterPresentHandler(void*)
{
    if (VRDevice* device = GetCurrentVRDevice())
        device->AfterPresent();
}
} // namespace

void SetVRDeviceHost(const VRDeviceHost& host)
{
    s_Host = host;
}

const VRDeviceHost& GetVRDeviceHost()
{
    return s_Host;
}

VRDevice* GetCurrentVRDevice()
{
    return s_CurrentDevice.load(std::memory_order_acquire);
}

// Updates this file's pointer and the one behind SetVRDevice together. Changing the current device
// any other way would let the two disagree.
void SetCurrentVRDevice(VRDevice* device)
{
    s_CurrentDevice.store(device, std::memory_order_release);
    SetVRDevice(device);
}

VRDevice::VRDevice(const VRDeviceDefinition* definition) : m_Definition(definition)
{
    // A null callback means that the plug-in doesn't offer it, and the code tests for that before
    // its calls. Zeroing the block makes this hold even if the definition fills none of it.
    std::memset(&m_Block, 0, sizeof(m_Block));
}

VRDevice::~VRDevice()
{
    LeaveFrameLists();
    DeleteEyeTextures();
    // Clears the current device only if it is still this one, so destroying a replaced device
    // doesn't unset its successor.
    if (GetCurrentVRDevice() == this)
        SetCurrentVRDevice(nullptr);
}

void VRDevice::SendEvent(int32_t event, intptr_t data)
{
    if (m_Block.onEvent)
        m_Block.onEvent(event, data);
}

// Without a graphics device or a render-thread entry the event is dropped. The data is a plain
// value cast to a pointer, not an address to be read.
void VRDevice::SendGraphicsEvent(int32_t event, intptr_t data)
{
    if (m_Block.onRenderThreadEvent && IsGfxDeviceCreated())
        GetGfxDevice().IssueVRDeviceEvent(event, reinterpret_cast<void*>(data));
}

void VRDevice::HandleRenderThreadEvent(int32_t event, intptr_t data)
{
    // A Metal device hands its command queue to the plug-in around present when the block asks
    // (+172: 1 from after present to before the next present, 2 after present only).
    GfxDevice* real = RealDeviceOrNull();
    if (real != nullptr && real->GetRenderer() == GfxDeviceRenderer::Metal)
    {
        if (event == 3 && (m_Block.renderThreadSync == 1 || m_Block.renderThreadSync == 2)) // after present
            real->AcquireThreadOwnership();
        else if (event == 2 && m_Block.renderThreadSync == 1) // before present
            real->ReleaseThreadOwnership();
    }
    // Called after the ownership step above, so on Metal an after-present event finds the
    // ownership already taken and a before-present event finds it already released.
    if (m_Block.onRenderThreadEvent)
        m_Block.onRenderThreadEvent(event, data, &s_NativeHandles);
}

bool VRDevice::Initialize(bool enable)
{
    // Any result other than 1 stops here, before the frame lists are joined or the device is
    // enabled. A definition without fillBlock goes on with the zeroed block.
    if (m_Definition->fillBlock && m_Definition->fillBlock(&m_Block) != 1)
        return false;
    // The block's entries come from the plug-in; a name field it filled without a NUL is cut.
    m_Block.deviceInfo[sizeof(m_Block.deviceInfo) - 1] = 0;
    // Must come before SetEnabled, because activation sends its first render-thread event straight
    // away and that event needs the entry.
    s_RenderThreadEntry.store(m_Block.onRenderThreadEvent, std::memory_order_release);
    // One handler serves successive devices, since it reads the entry anew for each event. A
    // handler that is already installed is left in place.
    if (GetGfxVRDeviceEventHandler() == nullptr)
        SetGfxVRDeviceEventHandler(&OnGraphicsVREvent);
    // The offset is relative to 1: 0 gives a scale of 1.0 and 0.4 gives 1.4. It is set before
    // enabling, so the first eye textures already have the right size.
    SetRenderScale(1.0f + m_Block.renderScaleOffset);
    SetEnabled(enable);
    // Made after SetEnabled, so the first activation runs with m_Input still null. It receives the
    // address of the block inside this device, so it must not outlive the device.
    m_Input = std::make_unique<VRInput>(&m_Block);
    JoinFrameLists();
    ApplyAudioDevices();
    m_TrackedTransforms.clear();
    return true;
}

void VRDevice::JoinFrameLists()
{
    if (m_JoinedFrameLists)
        return;
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    XRFrameCallbacks::Register(hub.onFixedUpdate, &FixedUpdateHandler, nullptr);
    XRFrameCallbacks::Register(hub.onUpdate, &FrameBeginHandler, nullptr);
    // FrameEnd closes the update part of the frame and runs before rendering, not after it.
    // Rendering lies between FrameEnd and BeforePresent.
    XRFrameCallbacks::Register(hub.onBeforeRender, &FrameEndHandler, nullptr);
    XRFrameCallbacks::Register(hub.onAfterRender, &BeforePresentHandler, nullptr);
    XRFrameCallbacks::Register(hub.onAfterPresent, &AfterPresentHandler, nullptr);
    m_JoinedFrameLists = true;
}

// Has to name the same lists, handlers and null user pointer as JoinFrameLists; a pair added there
// needs its match here. The flag makes repeated calls harmless, which matters as both Shutdown and
// the destructor call it.
void VRDevice::LeaveFrameLists()
{
    if (!m_JoinedFrameLists)
        return;
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    XRFrameCallbacks::Unregister(hub.onFixedUpdate, &FixedUpdateHandler, nullptr);
    XRFrameCallbacks::Unregister(hub.onUpdate, &FrameBeginHandler, nullptr);
    XRFrameCallbacks::Unregister(hub.onBeforeRender, &FrameEndHandler, nullptr);
    XRFrameCallbacks::Unregister(hub.onAfterRender, &BeforePresentHandler, nullptr);
    XRFrameCallbacks::Unregister(hub.onAfterPresent, &AfterPresentHandler, nullptr);
    m_JoinedFrameLists = false;
}

void VRDevice::Shutdown()
{
    // The frame lists are left first, so no frame step starts on a device that is being taken
    // down. Disabling follows while input and eye textures still exist, because Deactivate uses
    // both. Event 16 reaches the plug-in after they are gone.
    LeaveFrameLists();
    m_Splash.reset();
    SetEnabled(false);
    if (IsGfxDeviceCreated())
    {
        SendGraphicsEvent(9);
        RefreshPresentationHandle();
    }
    m_Input.reset();
    DeleteEyeTextures();
    SendEvent(16);
    // The default output is restored only for a device that names an output of its own, since
    // ApplyAudioDevices changes the output in that case alone.
    if (m_Definition->audioOutputId && s_Host.audioAvailable && s_Host.audioAvailable() &&
        s_Host.useDefaultAudioOutput)
        s_Host.useDefaultAudioOutput();
    m_TrackedTransforms.clear();
}

void VRDevice::ChangeOrientation(int32_t wanted)
{
    const int32_t requested = s_Host.getRequestedOrientation ? s_Host.getRequestedOrientation() : 0;
    const int32_t actual = s_Host.getActualOrientation ? s_Host.getActualOrientation() : 0;
    // Both values must match before the request is skipped. If the wanted orientation is requested
    // but not yet in effect, it is requested again.
    if (requested == wanted && actual == wanted)
        return;
    if (s_Host.requestOrientation)
        s_Host.requestOrientation(wanted);
}

void VRDevice::SetEnabled(bool enable)
{
    if (enable == m_Enabled)
        return;
    m_Enabled = enable;
    if (enable)
    {
        // Remembers the orientation to restore on disabling: the requested one, or the actual one
        // if nothing is requested. With 0 requested and 1 in effect, 1 is saved, 3 is requested
        // now, and 1 is asked for again later. Orientations 3 and 4 are kept as they are.
        const int32_t requested = s_Host.getRequestedOrientation ? s_Host.getRequestedOrientation() : 0;
        m_SavedOrientation =
            requested != 0 ? requested : (s_Host.getActualOrientation ? s_Host.getActualOrientation() : 0);
        if (m_SavedOrientation != 3 && m_SavedOrientation != 4)
            ChangeOrientation(3);
        Activate();
    }
    else
    {
        Deactivate();
        if (m_SavedOrientation != 0)
            ChangeOrientation(m_SavedOrientation);
    }
}

void VRDevice::Activate()
{
    if (m_Input)
        m_Input->Reset();
    // Also updates m_Present, which the test below relies on. A device that is enabled but absent
    // stops there and waits for PollDevice to see it return.
    RefreshUserPresence();
    m_ShowDeviceView = true;
    m_Block.frameIndex = 0;
    if (!m_Enabled || !m_Present)
        return;
    if (m_Definition->initialize && m_Initialized)
        WarningString("If your machine has multiple graphics adapters, Durez may have created a WindowContext "
                      "on the wrong adapter. If you experience a black screen when playing, please restart "
                      "the Editor.");
    SendEvent(10);
    SendGraphicsEvent(4);
    RefreshPresentationHandle();
    // The plug-in may rewrite the block here, so this has to come before the eye textures and
    // compositor layers are made from the block's values.
    if (m_Block.refresh)
    {
        m_Block.refresh(&m_Block);
        m_Block.deviceInfo[sizeof(m_Block.deviceInfo) - 1] = 0;
        // The aspect ratio goes to the device-status report as a number; a NaN is no ratio at all.
        if (!std::isnan(m_Block.aspectRatio) && s_Host.reportStatus)
            s_Host.reportStatus("vr_aspect_ratio", m_Block.aspectRatio);
    }
    SendEvent(11);
    // A failure is not acted on yet. m_Active must first become true, or Deactivate would skip the
    // events that close this activation for the plug-in.
    const bool texturesMade = CreateEyeTexturesForDevice();
    // Reset even if the block has no layers, so that none registered in an earlier activation are
    // submitted in this one.
    m_Compositor.Reset();
    if (m_Block.compositorLayerCount >= 1)
        m_Compositor.Configure(m_Block);
    m_Active = true;
    if (!texturesMade)
        Deactivate();
}

void VRDevice::Deactivate()
{
    if (m_Input)
        m_Input->Reset();
    if (ReleaseEyeTextures())
        DeleteEyeTextures();
    // With a graphics device the render thread is told first, through event 5, and the plug-in's
    // main entry after it. Without one only event 12 is sent, and the cameras keep their matrices.
    if (IsGfxDeviceCreated() && m_Active)
    {
        SendGraphicsEvent(5);
        RefreshPresentationHandle();
        SendEvent(12);
        m_Active = false;
        // Cameras drop the eye matrices they kept.
        {
            const RenderManager& manager = GetRenderManager();
            for (const std::list<int32_t>* list : {&manager.GetOnScreenCameras(), &manager.GetOffscreenCameras()})
                for (int32_t id : *list)
                {
                    // The lists hold instance IDs, so an entry may no longer resolve to an object
                    // or may not be a camera; those are passed over.
                    Object* object = InstanceIDMapFind(id);
                    if (object == nullptr || !object->Is<Camera>())
                        continue;
                    Camera* camera = static_cast<Camera*>(object);
                    camera->ResetStereoViewMatrices();
                    camera->ResetStereoProjectionMatrices();
                }
        }
    }
    else if (m_Active)
    {
        SendEvent(12);
        m_Active = false;
    }
    // Set even if the device was inactive, so a release made by UpdateFocus doesn't carry over
    // into the next activation.
    m_EyeTexturesWanted = true;
}

void VRDevice::DeactivateIfActive()
{
    if (m_Active)
        Deactivate();
}

void VRDevice::RefreshPresentationHandle()
{
    // Zeroed before the event, so an old handle can't be mistaken for an answer to this request.
    m_PresentationHandle = 0;
    SendEvent(2);
}

void VRDevice::PollDevice()
{
    // Taken before the recreation below, because Activate refreshes m_Present too. Read any later,
    // a change of presence in that step would go unnoticed.
    const bool wasPresent = m_Present;
    if (m_Block.mustRecreate && m_Block.mustRecreate() == 1)
    {
        Deactivate();
        Activate();
    }
    RefreshUserPresence();
    if (m_Present != wasPresent)
    {
        if (!m_Present)
            std::memset(m_Block.deviceInfo, 0, sizeof(m_Block.deviceInfo));
        else if (m_Block.refresh)
        {
            m_Block.refresh(&m_Block);
            m_Block.deviceInfo[sizeof(m_Block.deviceInfo) - 1] = 0;
        }
    }
    // A lost device is deactivated, and if it was enabled a reload is noted. When it returns, the
    // manager is asked to load it by name; this function doesn't activate it directly.
    if (!m_Present)
    {
        if (m_Active)
            Deactivate();
        if (m_Enabled)
            m_ReloadPending = true;
    }
    else if (m_ReloadPending)
    {
        // Cleared before the request, so each return of the device leads to at most one load.
        m_ReloadPending = false;
        if (VRDeviceManager* manager = GetVRDeviceManager())
        {
            std::vector<core::string> names{GetDeviceName()};
            manager->RequestLoad(names, m_Enabled, false);
        }
    }
}

int32_t VRDevice::QueryBackRequest()
{
    return m_Active && m_Block.backRequested ? m_Block.backRequested() : 0;
}

void VRDevice::UpdateFocus()
{
    if (!m_Block.hasLostFocus)
        return;
    const bool lost = HasLostFocus() != 0;
    const bool background = s_Host.runInBackground && s_Host.runInBackground();
    // Two ways to handle lost focus. If the player may run in the background and the block doesn't
    // insist on pausing, the game goes on and just the eye textures are given up. Otherwise the
    // player is paused and resumed.
    if (background && m_Block.keepPauseOnFocusLoss == 0)
    {
        // m_EyeTexturesWanted remembers which side of the change has been handled, so the release
        // and the new creation each happen once per change and not on each call.
        if (lost && m_EyeTexturesWanted)
        {
            if (s_Host.clearBackBuffer)
                s_Host.clearBackBuffer();
            m_EyeTexturesWanted = false;
            ReleaseEyeTextures();
        }
        else if (!lost && !m_EyeTexturesWanted)
        {
            CreateEyeTexturesForDevice();
            m_EyeTexturesWanted = true;
        }
        return;
    }
    // While this is set, ArbitratePause records a request as the device's own, and the block's
    // refusal to pause doesn't apply to it. It must be cleared again on both paths, or later
    // requests from the application would be counted as the device's.
    m_PauseOverride = true;
    if (lost)
    {
        if (s_Host.setPlayerPaused)
            s_Host.setPlayerPaused(1);
        // Cleared before the callback, so a pause request made from inside it is not counted as
        // the device's.
        m_PauseOverride = false;
        if (m_Block.pausedByDevice)
            m_Block.pausedByDevice();
    }
    else
    {
        if (s_Host.setPlayerPaused)
            s_Host.setPlayerPaused(0);
        m_PauseOverride = false;
    }
}

int32_t VRDevice::UpdateSplashScreen()
{
    if (!m_Splash)
        return 0;
    const int32_t result = m_Splash->Update(m_SplashCallback);
    // A non-zero result means the splash is still running and is passed on. Zero ends it and frees
    // it; a device without a splash gives zero too.
    if (result != 0)
        return result;
    m_Splash.reset();
    return 0;
}

bool VRDevice::ShouldShowSplash()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    const SplashScreenSettings& splash = settings->GetSplashScreenSettings();
    // The VR splash image counts only if it is already loaded; this test doesn't load it.
    return splash.m_ShowDurezSplashScreen || splash.m_VirtualRealitySplashScreen.GetIfLoaded() != nullptr;
}

void VRDevice::EnsureSplashScreen()
{
    if (m_Splash)
        return;
    if (m_SplashFactory != nullptr)
        m_Splash.reset(m_SplashFactory(-1));
    else
        m_Splash = std::make_unique<VRSplashScreen>(
            MakeDefaultVRSplashSettings(m_Definition == nullptr || m_Definition->splashHeadLockInverse == 0), this);
}

void VRDevice::StartFirstScene()
{
    m_FirstSceneTaken = true;
    EnsureSplashScreen();
}

void VRDevice::RegisterNoneDevice()
{
    // The interface is published first, so the lookup that follows can find it. The "None" device
    // is then registered through that interface, as a plug-in's definition would be.
    PublishVRDeviceDefinitionInterface();
    const auto* iface = static_cast<const VRDeviceDefinitionInterface*>(
        GetPluginInterfaces()->FindInterface(&kVRDeviceDefinitionInterfaceGuid));
    if (iface && iface->RegisterDeviceDefinition)
        iface->RegisterDeviceDefinition(MakeVRDeviceDefinition("None"));
}

void VRDevice::RefreshUserPresence()
{
    // A definition that can't tell whether it is present counts as absent, and Activate will not
    // start it.
    m_Present = m_Definition->isPresent ? m_Definition->isPresent() : false;
    const int32_t previous = m_UserPresence;
    m_UserPresence = -1;
    if (m_Block.userPresence)
        m_UserPresence = m_Block.userPresence();
    // -1 stands for an unknown presence. The step from -1 to 1 is therefore not reported, while a
    // later change from 1 to 0 is.
    if (previous != -1 && previous != m_UserPresence && s_Host.reportStatus)
        s_Host.reportStatus("vr_user_presence", m_UserPresence);
}

void VRDevice::ApplyAudioDevices()
{
    if (!s_Host.audioAvailable || !s_Host.audioAvailable())
        return;
    if (m_Definition->audioOutputId)
    {
        const uint8_t* id = m_Definition->audioOutputId();
        // The output ID is stored only once the host has accepted it. A refused one still differs
        // from the stored ID, so a later FrameBegin tries it again. The input ID below is stored
        // whatever the host does.
        if (s_Host.setAudioOutputDriver && s_Host.setAudioOutputDriver(id))
        {
            if (id)
                std::memcpy(m_AudioOutputId, id, 16);
            else
                std::memset(m_AudioOutputId, 0, 16);
        }
        else
            WarningString("XR: Error setting active audio output driver.  Falling back to default.");
    }
    if (m_Definition->audioInputId)
    {
        const uint8_t* id = m_Definition->audioInputId();
        if (s_Host.setAudioInputDriver)
            s_Host.setAudioInputDriver(id);
        if (id)
            std::memcpy(m_AudioInputId, id, 16);
        else
            std::memset(m_AudioInputId, 0, 16);
    }
}

// A null ID compares as sixteen zero bytes, which is also how ApplyAudioDevices stores it. A
// plug-in that keeps returning null therefore doesn't count as changed.
bool VRDevice::AudioDevicesChanged() const
{
    static const uint8_t kZero[16] = {};
    auto differs = [](const uint8_t* id, const uint8_t* stored) {
        return std::memcmp(id ? id : kZero, stored, 16) != 0;
    };
    if (m_Definition->audioOutputId && differs(m_Definition->audioOutputId(), m_AudioOutputId))
        return true;
    return m_Definition->audioInputId && differs(m_Definition->audioInputId(), m_AudioInputId);
}

void VRDevice::FrameBegin()
{
    // The block can ask for this event and the input update while inactive. Cameras, audio and the
    // layer window below still need an active device.
    if (m_Active || m_Block.frameBeginWhileInactive)
    {
        SendEvent(0, m_Block.frameIndex);
        if (m_Input)
        {
            m_Input->UpdateNodes();
            m_Input->UpdateJoysticks();
            m_Input->FlushHaptics();
        }
    }
    if (!m_Active)
        return;
    UpdateTrackedCameras();
    if (AudioDevicesChanged())
        ApplyAudioDevices();
    // Layers may be registered from the frame's update code, not while it renders.
    m_Compositor.SetFrameBegun(true);
}

void VRDevice::FixedUpdate()
{
    if (m_Active)
        SendEvent(1);
}

void VRDevice::FrameEnd()
{
    if (!m_Active)
        return;
    // Clears the target once after the device view is switched on or off, so the picture from the
    // previous setting doesn't stay on the screen.
    if (m_MirrorChanged)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        m_MirrorChanged = false;
    }
    // In this mode the handle is asked for anew each frame, and AfterPresent sets it to 1 once the
    // frame has been shown.
    if (m_Block.presentMode == 2)
    {
        m_PresentationHandle = 0;
        SendEvent(2);
    }
    SendGraphicsEvent(0, m_Block.frameIndex);
    SendEvent(3, m_Block.frameIndex);
    // SetRenderScale only raises this flag; the textures are replaced here, before the frame is
    // drawn. If the textures are not wanted, the flag is still dropped, and the next creation
    // takes its size from the current scale.
    if (m_RecreateTextures)
    {
        m_RecreateTextures = false;
        if (m_EyeTexturesWanted)
        {
            ReleaseEyeTextures();
            if (!CreateEyeTexturesForDevice())
            {
                Deactivate();
                return;
            }
        }
    }
    // Comes after the recreation, so the frame is selected in the textures that will really be
    // drawn to.
    if (m_EyeTextures != nullptr)
        m_EyeTextures->SelectFrame(m_Block.frameIndex);
    m_Compositor.SetFrameBegun(false);
    // Nodes and cameras were updated in FrameBegin already. They are sampled again right before
    // rendering, so the frame is drawn with newer poses than the ones the update code saw.
    if (m_Input)
        m_Input->UpdateNodes();
    UpdateTrackedCameras();
    SendEvent(6);
}

void VRDevice::BeforePresent()
{
    if (!m_Active)
        return;
    // The eyes the cameras have just drawn are resolved, copied into the device's own textures when
    // the engine drew them elsewhere, and shown on the screen.
    ResolveEyeTextures();
    CopyToDeviceTextures(UsesDeviceDepth());
    m_Compositor.Submit(m_Block);
    RenderMirror(nullptr);
    // Sent after the resolve, the copies and the mirror, so the plug-in's render-thread step
    // follows their graphics work.
    SendGraphicsEvent(2, m_Block.frameIndex);
    if (m_Block.presentMode == 1)
        RefreshPresentationHandle();
    SendEvent(8, m_Block.frameIndex);
    // Opens the period in which SetViewportScale is accepted again; the frame's eyes are finished
    // by now.
    m_FirstEyePending = true;
}

void VRDevice::AfterPresent()
{
    if (!m_Active)
        return;
    SendGraphicsEvent(3, m_Block.frameIndex);
    SendEvent(9, m_Block.frameIndex);
    if (m_Block.presentMode == 2)
        m_PresentationHandle = 1;
    // Advanced last, so the frame events from FrameBegin to here carry the same index. Activate
    // starts it at 0 again.
    m_Block.frameIndex += 1;
}

int32_t VRDevice::InitializePlugin(int32_t argument)
{
    // Cleared first, so a failed attempt leaves the plug-in marked as not initialised even if an
    // earlier one succeeded. The plug-in's non-zero result goes back to the caller unchanged; a
    // definition without an initialize entry succeeds.
    m_Initialized = false;
    if (m_Definition->initialize)
    {
        const int32_t result = m_Definition->initialize(argument);
        if (result != 0)
            return result;
    }
    m_Initialized = true;
    return 0;
}

void VRDevice::RecreateWindow(void* window)
{
    if (!m_Active)
        return;
    if (window == nullptr && !IsGfxDeviceCreated())
        LogString("Could not recreate VR window because GfxDevice is in an invalid state (device lost)");
    SendEvent(17, reinterpret_cast<intptr_t>(window));
    SendGraphicsEvent(6, reinterpret_cast<intptr_t>(window));
}

void VRDevice::SendDeviceEvent7(int32_t value)
{
    if (m_Active)
        SendEvent(7, value);
}

bool VRDevice::HasCapabilityA() const
{
    return m_Active && m_Block.capabilityA != 0;
}
bool VRDevice::HasCapabilityB() const
{
    return m_Active && m_Block.capabilityB != 0;
}
bool VRDevice::HasCapabilityC() const
{
    // Stored inverted, unlike the other capabilities: a plug-in that leaves the field at zero has
    // this one.
    return m_Active && m_Block.capabilityCInverse == 0;
}
bool VRDevice::HasCapabilityD() const
{
    return m_Active && m_Block.capabilityD != 0;
}
bool VRDevice::HasCapabilityE() const
{
    return m_Active && m_Block.capabilityE != 0;
}

void VRDevice::SetViewportScale(float scale)
{
    if (!m_FirstEyePending)
    {
        ErrorString("Cannot change renderViewportScale while cameras are rendering!");
        return;
    }
    if (!m_ViewportScaleSupported)
    {
        ErrorString("RenderViewportScale is not supported on this rendering path");
        return;
    }
    if (!(scale > 0.0f))
        scale = 0.0f; // negative values and NaN
    if (scale > 1.0f)
        scale = 1.0f;
    // Differences up to a millionth count as no change, so setting the same scale repeatedly sends
    // no events.
    if (std::fabs(scale - m_ViewportScale) <= 1e-6f)
        return;
    m_ViewportScale = scale;
    SendEvent(4, FloatBits(scale));
}

void VRDevice::SetOcclusionMaskScale(float scale)
{
    // Written as a negated comparison so that NaN becomes 1 as well. There is no upper limit.
    if (!(scale >= 1.0f))
        scale = 1.0f;
    if (std::fabs(scale - m_OcclusionMaskScale) <= 1e-6f)
        return;
    m_OcclusionMaskScale = scale;
    if (m_Active && m_Block.setOcclusionMaskScale)
        m_Block.setOcclusionMaskScale(scale);
}

void VRDevice::SetViewportScaleSupported(bool supported)
{
    if (!supported && m_ViewportScale != 1.0f)
    {
        ErrorString("RenderViewportScale is not supported on this rendering path");
        // SetViewportScale rejects every change while the scale is unsupported, so support is
        // switched on briefly to let the return to 1 through. The last line then stores the real
        // value.
        m_ViewportScaleSupported = true;
        SetViewportScale(1.0f);
    }
    m_ViewportScaleSupported = supported;
}

namespace
{
int32_t ScaledEyeSize(int32_t eyeSize, float scale, bool width)
{
    if (eyeSize != 0)
    {
        // Rounds halves up: 1001 at a scale of 0.5 is 500.5 and becomes 501. A result that doesn't
        // fit an int32_t, or is NaN, gives 0, because converting it would be undefined.
        const double scaled = std::floor(static_cast<double>(eyeSize) * scale + 0.5);
        return scaled > 2147483647.0 || !(scaled >= 0.0) ? 0 : static_cast<int32_t>(scaled);
    }
    // A plug-in that names no eye size gets the screen's size, and the render scale isn't applied
    // to it.
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return 0;
    return width ? screen->GetWidth() : screen->GetHeight();
}
} // namespace

int32_t VRDevice::GetEyeTextureWidth() const
{
    return ScaledEyeSize(m_Block.eyeTextures.eyeWidth, m_RenderScale, true);
}

int32_t VRDevice::GetEyeTextureHeight() const
{
    return ScaledEyeSize(m_Block.eyeTextures.eyeHeight, m_RenderScale, false);
}

bool VRDevice::ArbitratePause(PlayerPauseState current, PlayerPauseState requested)
{
    const int32_t request = static_cast<int32_t>(requested);
    // The order of the cases matters. A request from the device itself is recorded first and can't
    // be refused by the block. Going from paused to paused in background is allowed without being
    // recorded. Only then can an active device refuse the application's request.
    if (m_PauseOverride)
        m_DevicePauseRequest = request;
    else if (current == PlayerPauseState::kPaused && requested == PlayerPauseState::kPausedInBackground)
        return true;
    else if (m_Active && m_Block.refusesPause)
        return false;
    else
        m_ApplicationPauseRequest = request;
    // The stronger of the two latest requests wins. If the device's stands at 2 and the
    // application asks for 0, the larger is 2 and the answer is false; a request of 2 would pass.
    const int32_t larger = m_DevicePauseRequest > m_ApplicationPauseRequest ? m_DevicePauseRequest
                                                                           : m_ApplicationPauseRequest;
    return request >= larger;
}

bool VRDevice::PreventsPause() const
{
    return m_Active && m_Block.refusesPause != 0;
}

int32_t VRDevice::HasLostFocus() const
{
    return m_Block.hasLostFocus ? m_Block.hasLostFocus() : 0;
}

int32_t VRDevice::CallDeviceEntryA(int32_t texture, const float* position, const float* scale)
{
    return m_Active && m_Block.entryA ? m_Block.entryA(texture, position, scale) : 0;
}
int32_t VRDevice::CallDeviceEntryB()
{
    return m_Active && m_Block.entryB ? m_Block.entryB() : 0;
}
int32_t VRDevice::CallDeviceEntryC()
{
    if (m_Active && m_Block.entryC)
        m_Block.entryC();
    return 0;
}
// This entry and the next are also called while the device is inactive, unlike the three above.
int32_t VRDevice::CallDeviceEntryD()
{
    return m_Block.entryD ? m_Block.entryD() : 0;
}
int32_t VRDevice::CallDeviceEntryE(int32_t value)
{
    return m_Block.entryE ? m_Block.entryE(value) : 0;
}

core::string VRDevice::GetDeviceName() const
{
    // The length is bounded by the field, so a name that fills it completely, without a NUL, is
    // not read past its end.
    return core::string(m_Definition->name, strnlen(m_Definition->name, kVRDeviceNameLength));
}

core::string VRDevice::GetDeviceModel() const
{
    return core::string(m_Block.deviceInfo, strnlen(m_Block.deviceInfo, sizeof(m_Block.deviceInfo)));
}

float VRDevice::GetRefreshRate() const
{
    return m_Active ? m_Block.refreshRate : 0.0f;
}

void VRDevice::ForwardPluginInt(int32_t value)
{
    if (m_Block.forwardInt)
        m_Block.forwardInt(value);
}

void VRDevice::GetNodePosition(float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    if (m_Block.nodePose)
        m_Block.nodePose(out, 0);
}

void VRDevice::GetNodeRotation(float out[4])
{
    // The selector 1 asks for a rotation of four floats, 0 for a position of three. Without an
    // entry the result stays all zero, which is not the identity rotation.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (m_Block.nodePose)
        m_Block.nodePose(out, 1);
}

void VRDevice::SendNodeValueA(int32_t value)
{
    if (m_Block.nodeValue)
        m_Block.nodeValue(0, &value);
}

void VRDevice::SendNodeValueB(int32_t value)
{
    if (m_Block.nodeValue)
        m_Block.nodeValue(1, &value);
}

int32_t VRDevice::QueryNode(int32_t a, int32_t b)
{
    if (m_Block.nodePose)
    {
        // The value goes in as the first float, and whatever the plug-in writes back is dropped;
        // the result is always 0. Four floats leave room for the longer of the two answers, a
        // rotation.
        float scratch[4] = {static_cast<float>(a), 0.0f, 0.0f, 0.0f};
        m_Block.nodePose(scratch, b);
    }
    return 0;
}

void VRDevice::SendNodeValue(int32_t value, int32_t node)
{
    // Zero is not forwarded here, while SendNodeValueA and SendNodeValueB do pass it on.
    if (value != 0 && m_Block.nodeValue)
        m_Block.nodeValue(node, &value);
}

int32_t VRDevice::GetPluginValueA()
{
    return m_Block.pluginValueA ? m_Block.pluginValueA() : 0;
}

void VRDevice::SetPluginValue(int32_t value)
{
    if (m_Block.setPluginValue)
        m_Block.setPluginValue(value);
}

int32_t VRDevice::GetPluginValueB()
{
    return m_Block.pluginValueB ? m_Block.pluginValueB() : 0;
}

void VRDevice::SetRenderScale(float scale)
{
    if (!(scale > 0.0f))
        return; // no texture can be made at a scale of zero, a negative one or NaN
    if (std::fabs(m_RenderScale - scale) <= 1e-6f)
        return;
    // The check is needed only if eye textures exist, so a scale set before the first activation
    // is taken without it. A result of 0 keeps the old scale and textures.
    if (m_EyeTextures != nullptr && GetEyeTexture(0) != nullptr && EyeTextureMemoryCheck(scale) == 0)
    {
        WarningStringMsg("The Requested Render Scale: %f, is too large. Not enough memory to allocate Eye Textures. "
                         "VRSettings.renderScale reverted to %f.",
                         scale, m_RenderScale);
        return;
    }
    m_RenderScale = scale;
    if (m_Active)
    {
        SendEvent(13, FloatBits(scale));
        // The textures may still be in use in this frame, so FrameEnd replaces them. An inactive
        // device only stores the scale, and the next activation sizes its textures by it.
        m_RecreateTextures = true;
    }
}

void VRDevice::SetShowDeviceView(bool show)
{
    if (show == m_ShowDeviceView)
        return;
    m_ShowDeviceView = show;
    // Makes the next FrameEnd clear the screen. It is set while inactive too, and waits until the
    // device runs.
    m_MirrorChanged = true;
    if (m_Active)
    {
        SendEvent(14, show ? 1 : 0);
        if (s_Host.reportStatus)
            s_Host.reportStatus("vr_device_mirror_mode", show ? 1 : 0);
    }
}

bool VRDevice::CanMirrorDirectly() const
{
    return m_Active && m_Definition->noDirectMirror == 0;
}

int32_t VRDevice::GetDeviceInt216() const
{
    return m_Active ? m_Block.deviceInt216 : 0;
}

int32_t VRDevice::GetMirrorMode() const
{
    // Depends on the device being present, not active, so the mode can be read and set before
    // activation. An absent device reports 1.
    return m_Present ? m_Block.mirrorMode : 1;
}

bool VRDevice::SetMirrorMode(int32_t mode)
{
    // Modes 1 to 5 are accepted, and only if the plug-in hasn't locked its choice; otherwise the
    // current mode stays.
    if (!m_Present || mode < 1 || mode > 5 || m_Block.mirrorModeLocked != 0)
        return false;
    m_Block.mirrorMode = mode;
    return true;
}

bool VRDevice::GetOptionalValue(int index, int32_t& out) const
{
    // The caller must pass an index inside the array. The output is written either way: an
    // inactive device or an absent value gives 0 and false, so a real 0 can be told apart only by
    // the return value.
    const VROptionalValue& value = m_Block.optionalValues[index];
    if (m_Active && value.present != 0)
    {
        out = value.value;
        return true;
    }
    out = 0;
    return false;
}
