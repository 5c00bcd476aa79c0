// The display link and the frame loop of the application controller: the rendering API chosen at
// launch, one engine frame per tick, the engine's graphics-ready, present and frame-rate calls.
#include <algorithm>

#include "Classes/Durez/DisplayManager.h"
#include "Classes/DurezAppController.h"
#include "Classes/DurezEngine.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/UI/DurezView.h"
#include "Classes/UI/Keyboard.h"
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "PlatformDependent/Linux/HostAppRequests.h"
#include "PlatformDependent/Linux/HostKeyboard.h"
#include "PlatformDependent/Linux/HostLoop.h"
#include "PlatformDependent/Linux/QuartzCore/CADisplayLink.h"
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// The engine's frame rate without a script's target.
constexpr int kDefaultTargetFrameRate = 30;

const char* APIName(int32_t api)
{
    switch (api)
    {
        case apiOpenGLES2:
            return "OpenGL ES 2";
        case apiOpenGLES3:
            return "OpenGL ES 3";
        case apiMetal:
            return "Metal";
        default:
            return "unknown";
    }
}

// The engine's target frame rate: the script's when set, else the default.
int EngineTargetFrameRate()
{
    const int target = GetTargetFrameRate();
    return target > 0 ? target : kDefaultTargetFrameRate;
}

int ScreenMaximumFramesPerSecond()
{
    const UIScreen* screen = UIScreen::MainScreen();
    return screen != nullptr ? screen->GetMaximumFramesPerSecond() : 60;
}

uint64_t g_TouchPumps = 0;
} // namespace

void DurezAppController::SetRenderingAPIList(const int32_t* apis, int count)
{
    m_APICount = 0;
    for (int i = 0; apis != nullptr && i < count && m_APICount < static_cast<int>(m_APIList.size()); ++i)
        m_APIList[m_APICount++] = apis[i];
    if (m_APICount == 0)
        m_APIList[m_APICount++] = apiOpenGLES2;
}

namespace
{
// The engine asks the layer's choice through this (its surface code and device creation).
DurezRenderingAPI SelectedAPIForEngine()
{
    return static_cast<DurezRenderingAPI>(GetAppLayerState().renderingAPI);
}
} // namespace

void DurezAppController::SelectRenderingAPI()
{
    AppLayerState& state = GetAppLayerState();
    if (state.renderingAPI != apiNone)
    {
        AssertMsg(false, "[DurezAppController selectRenderingApi] called twice");
        return;
    }
    state.renderingAPISelected = true;
    DurezSetSelectedRenderingAPISource(&SelectedAPIForEngine);
    // Batch mode renders nothing: no API is chosen.
    if (IsBatchMode())
        return;
    std::string tried;
    for (int i = 0; i < m_APICount; ++i)
    {
        const int32_t api = m_APIList[i];
        if (api == apiOpenGLES2 || api == apiOpenGLES3)
        {
            delete m_SelectionContextGLES;
            m_SelectionContextGLES = EAGLContext::Create(api == apiOpenGLES2 ? EAGLRenderingAPI::OpenGLES2
                                                                             : EAGLRenderingAPI::OpenGLES3);
            if (m_SelectionContextGLES != nullptr)
            {
                state.renderingAPI = api;
                return;
            }
        }
        else if (api != apiMetal)
            continue; // not an API of this layer
        // Metal: the kit stands in for it when the host turns it on ("metal-kit"); absent, the next
        // entry is tried.
        else if (InitMetalRendering(0, 0))
        {
            state.renderingAPI = api;
            return;
        }
        tried += tried.empty() ? "" : ", ";
        tried += APIName(api);
    }
    // None could be made: the engine runs its null device and the headless surface serves.
    WarningStringMsg("no rendering API of the list could be created (tried %s): rendering API none",
                     tried.empty() ? "none" : tried.c_str());
}

int32_t DurezAppController::GetRenderingAPI() const
{
    const AppLayerState& state = GetAppLayerState();
    if (!state.renderingAPISelected)
        AssertMsg(false,
                  "[DurezAppController renderingAPI] called before [DurezAppController selectRenderingApi]");
    return state.renderingAPI;
}

bool DurezAppController::IsPaused() const
{
    return PlayerIsPaused();
}

void DurezAppController::SetPaused(bool paused)
{
    PlayerSetPaused(paused ? 1 : 0);
}

void DurezAppController::CreateDisplayLink()
{
    if (m_DisplayLink != nullptr)
        return;
    m_DisplayLink = std::make_unique<CADisplayLink>([this] { RepaintDisplayLink(); });
    m_DisplayLink->SetMaximumFramesPerSecond(ScreenMaximumFramesPerSecond());
    CallbackFramerateChange(-1);
    SetHostFramerateListener(&NotifyFramerateChange);
    m_DisplayLink->AddToRunLoop(NSRunLoop::Main());
}

void DurezAppController::DestroyDisplayLink()
{
    if (m_DisplayLink == nullptr)
        return;
    SetHostFramerateListener(nullptr);
    m_DisplayLink->Invalidate();
    m_DisplayLink.reset();
}

void DurezAppController::CallbackFramerateChange(int framesPerSecond)
{
    const int maximum = ScreenMaximumFramesPerSecond();
    const int target = framesPerSecond > 0 ? framesPerSecond : EngineTargetFrameRate();
    GetAppLayerState().touchPumpEnabled = target >= maximum && GetProcessorCount() > 1;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPreferredFramesPerSecond(std::min(target, maximum));
}

void DurezAppController::RepaintDisplayLink()
{
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(true);
    if (!GetAppLayerState().appInactive)
    {
        Repaint();
        ProcessTouchEvents();
    }
    else
        DidSkipInactiveFrame();
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(false);
}

void DurezAppController::Repaint()
{
    CheckOrientationRequest();
    if (m_Window != nullptr)
        m_Window->LayoutIfNeeded();
    if (m_DurezView != nullptr)
        m_DurezView->RecreateRenderingSurfaceIfNeeded();
    ApplyPendingAppRequests();
    if (!PlayerIsPaused())
        RunFrame();
}

void DurezAppController::DeliverKeyboardEvents()
{
    DurezDeliverKeyboardEvents(&KeyboardShow);
}

void DurezAppController::ApplyPendingAppRequests()
{
    DeliverKeyboardEvents();
    if (TakeHideHomeButtonChangeQueued())
        NotifyHideHomeButtonChange();
    if (TakeDeferSystemGesturesChangeQueued())
        NotifyDeferSystemGesturesChange();
}

void DurezAppController::ProcessTouchEvents()
{
    const UIApplication* application = UIApplication::Shared();
    if (application != nullptr && application->IsIgnoringInteractionEvents())
        return;
    if (!GetAppLayerState().touchPumpEnabled)
        return;
    // The headless host delivers its touches with the frame; what is counted is the pump.
    ++g_TouchPumps;
}

void DurezAppController::CallbackGfxInited()
{
    AppLayerState& state = GetAppLayerState();
    if (m_MainDisplay != nullptr)
        m_MainDisplay->InitRendering();
    state.renderingInited = true;
    ShouldAttachRenderDelegate();
    if (m_RenderDelegate != nullptr && m_MainDisplay != nullptr)
        m_RenderDelegate->MainDisplayInited(m_MainDisplay->GetSurface());
    if (m_DurezView != nullptr)
        m_DurezView->RecreateRenderingSurface();
    if (m_MainDisplay != nullptr && m_MainDisplay->GetSurface() != nullptr)
        m_MainDisplay->GetSurface()->allowScreenCapture = true;
}

void DurezAppController::CallbackPresent(const DurezFrameStats*)
{
    const AppLayerState& state = GetAppLayerState();
    if (state.appInactive || state.skipPresent)
        return;
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->Present();
}

uint64_t GetTouchPumpCount()
{
    return g_TouchPumps;
}

void RunFrame()
{
    const UIApplication* application = UIApplication::Shared();
    if (application != nullptr && application->IsTerminating())
        return;
    InputUpdate();
    PlayerLoopStep();
    // The engine presented during the frame: its display surfaces follow.
    NotifyPresent(nullptr);
    if (DurezAppController* controller = GetAppController())
        controller->DidRunFrame();
}

int32_t DurezSelectedRenderingAPI()
{
    return GetAppLayerState().renderingAPI;
}

void NotifyGfxInited()
{
    if (DurezAppController* controller = GetAppController())
        controller->CallbackGfxInited();
}

void NotifyPresent(const DurezFrameStats* frameStats)
{
    if (DurezAppController* controller = GetAppController())
        controller->CallbackPresent(frameStats);
}

void NotifyRenderDelegateFrameResolved()
{
    DurezAppController* controller = GetAppController();
    if (RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr)
        delegate->OnFrameResolved();
}

void NotifyFramerateChange(int framesPerSecond)
{
    if (DurezAppController* controller = GetAppController())
        controller->CallbackFramerateChange(framesPerSecond);
}

void InitMainDisplayRendering()
{
    DurezAppController* controller = GetAppController();
    if (controller != nullptr && controller->GetMainDisplay() != nullptr)
        controller->GetMainDisplay()->InitRendering();
}

void MainDisplayEndFrameRendering()
{
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->EndFrameRendering();
}
