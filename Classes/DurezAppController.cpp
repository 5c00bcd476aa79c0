#include "Classes/DurezAppController.h"
#include "Classes/DurezEngine.h"

#include <cstdlib>
#include <string>

#include "Classes/DeviceSettings.h"
#include "Classes/Durez/DisplayManager.h"
#include "Classes/Durez/WWWConnection.h"
#include "Classes/DurezInfo.h"
#include "Classes/UI/DurezView.h"
#include "Classes/UI/Keyboard.h"
#include "Modules/DurezWebRequest/Public/WebRequestTransport.h"
#include "PlatformDependent/Linux/EAGL/EAGLContext.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/Foundation/NSRunLoop.h"
#include "PlatformDependent/Linux/HostDevice.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "PlatformDependent/Linux/QuartzCore/CADisplayLink.h"
#include "PlatformDependent/Linux/UIKit/UIDevice.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIViewController.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlatformServices/PlatformServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Player.h"

namespace
{
AppLayerState g_State;
DurezAppController* g_Controller = nullptr;

inline constexpr char kOnOpenURL[] = "kDurezOnOpenURL";

// Points per pixel of the device the host presents itself as.
CGFloat DeviceScreenScale()
{
    const char* model = GetHostDeviceProfile().model;
    return model != nullptr && std::string(model) == "iPhone10,3" ? 3 : 2;
}

// The main screen, made from the engine's screen once it exists (the device's size in portrait).
void MakeMainScreenIfNeeded()
{
    if (UIScreen::MainScreen() != nullptr)
        return;
    const HostScreen* screen = GetHostScreenPtr();
    if (screen == nullptr)
        return;
    UIScreen::MakeMainScreen(screen->GetWidth(), screen->GetHeight(), DeviceScreenScale(), 60);
}
} // namespace

AppLayerState& GetAppLayerState()
{
    return g_State;
}

bool IsAppReady()
{
    return g_State.appReady;
}

bool IsRenderingInited()
{
    return g_State.renderingInited;
}

void SetSkipPresent(bool skip)
{
    g_State.skipPresent = skip;
}

DurezAppController* GetAppController()
{
    return g_Controller;
}

namespace
{
const FullScreenVideoCalls* g_FullScreenVideo = nullptr;
} // namespace

void SetFullScreenVideoCalls(const FullScreenVideoCalls* calls)
{
    g_FullScreenVideo = calls;
}

DurezAppController::DurezAppController()
{
    g_State = AppLayerState();
    g_Controller = this;
}

DurezAppController::~DurezAppController()
{
    DestroyDisplayLink();
    if (m_RootController != nullptr)
        m_RootController->SetView(nullptr);
    m_RootView = nullptr;
    m_RootController = nullptr;
    DisplayManager::Destroy();
    delete m_SelectionContextGLES;
    if (g_Controller == this)
        g_Controller = nullptr;
}

bool DurezAppController::WillFinishLaunching(UIApplication&)
{
    return true;
}

bool DurezAppController::DidFinishLaunching(UIApplication& application)
{
    PrintConsole("-> applicationDidFinishLaunching()\n");
    if (const UILocalNotification* launch = application.GetLaunchLocalNotification())
        DurezRememberLocalNotification(*launch);
    UIDevice& device = UIDevice::Current();
    if (!device.IsGeneratingDeviceOrientationNotifications())
        device.BeginGeneratingDeviceOrientationNotifications();
    // Web requests to "http(s):" go over the web connection (which reaches only allowed hosts).
    SetWebRequestHttpTransport(&GetWWWConnectionTransport());
    EngineInitNoGraphics(nullptr);
    MakeMainScreenIfNeeded();
    // The engine's screen DPI is the layer's, from its table by device generation.
    GetHostDevice().SetScreenDpi(GetScreenDPI());
    SelectRenderingAPI();
    DurezRenderingView::InitializeForAPI(g_State.renderingAPI);
    const UIScreen* screen = UIScreen::MainScreen();
    m_Window = std::make_unique<UIWindow>(screen != nullptr ? screen->GetBounds() : CGRect{});
    m_DurezView.reset(DurezView::CreateFromMainScreen());
    if (DisplayManager::Instance() == nullptr)
        DisplayManager::Initialize();
    m_MainDisplay = DisplayManager::Instance()->GetMainDisplay();
    if (m_MainDisplay != nullptr)
        m_MainDisplay->CreateWithWindow(m_Window.get(), m_DurezView.get());
    CreateUI();
    PreStartDurez();
    // The on-screen keyboard exists from launch on (a relaunch in one process keeps it).
    if (KeyboardDelegate::Existing() == nullptr)
        KeyboardDelegate::Initialize();
    return true;
}

void DurezAppController::DidReceiveLocalNotification(UIApplication&, const UILocalNotification& notification)
{
    NSDictionary userInfo;
    userInfo["alertBody"] = notification.alertBody;
    userInfo["alertAction"] = notification.alertAction;
    userInfo["soundName"] = notification.soundName;
    userInfo["userInfo"] = notification.userInfo;
    userInfo["fireDate"] = std::to_string(notification.fireDateTicks);
    userInfo["applicationIconBadgeNumber"] = std::to_string(notification.applicationIconBadgeNumber);
    userInfo["repeatInterval"] = std::to_string(notification.repeatInterval);
    userInfo["repeatCalendar"] = notification.repeatCalendar;
    userInfo["hasAction"] = notification.hasAction ? "1" : "0";
    NSNotificationCenter::DefaultCenter().PostNotificationName(kDurezDidReceiveLocalNotification, this,
                                                               userInfo);
    DurezRememberLocalNotification(notification);
}

void DurezAppController::DidBecomeActive(UIApplication& application)
{
    PrintConsole("-> applicationDidBecomeActive()\n");
    RemoveSnapshotView();
    if (g_State.appReady)
    {
        if (PlayerIsPaused() && !g_State.pausedAtResign)
        {
            PlayerWillResume();
            PlayerSetPaused(0);
        }
        // The engine stays paused under a full-screen movie; the movie itself plays on.
        if (g_State.pausedAtResign && g_FullScreenVideo != nullptr && g_FullScreenVideo->active != nullptr &&
            g_FullScreenVideo->active() && g_FullScreenVideo->resume != nullptr)
            g_FullScreenVideo->resume();
        PlayerSetFocus(true);
    }
    else if (!g_State.startScheduled)
    {
        g_State.startScheduled = true;
        UIApplication* app = &application;
        application.GetRunLoop().PerformAsync([this, app] { StartDurez(*app); });
    }
    g_State.appInactive = false;
}

void DurezAppController::StartDurez(UIApplication&)
{
    if (g_State.appReady)
    {
        AssertMsg(false, "[DurezAppController startDurez:] called after Durez has been initialized");
        return;
    }
    EngineInitGraphics();
    // The engine's graphics are up: on this host the layer hears it when the step returns.
    NotifyGfxInited();
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->UpdateDisplayListCacheInDurez();
    LoadFirstScene();
    ShowGameUI();
    CreateDisplayLink();
    PlayerSetFocus(true);
}

void DurezAppController::WillResignActive(UIApplication& application)
{
    PrintConsole("-> applicationWillResignActive()\n");
    if (g_State.appReady)
    {
        PlayerSetFocus(false);
        g_State.pausedAtResign = PlayerIsPaused();
        if (!g_State.pausedAtResign && GetAppInBackgroundBehavior() <= 1)
        {
            PlayerWillPause();
            Repaint();
            PlayerSetPaused(1);
            application.GetRunLoop().PerformAsync(
                [this]
                {
                    if (!g_State.appInactive)
                        return;
                    m_SnapshotView = CreateSnapshotView();
                    if (m_SnapshotView != nullptr && m_RootView != nullptr)
                        m_RootView->AddSubview(m_SnapshotView.get());
                });
        }
    }
    g_State.appInactive = true;
}

std::unique_ptr<UIView> DurezAppController::CreateSnapshotView()
{
    return nullptr;
}

void DurezAppController::RemoveSnapshotView()
{
    NSRunLoop::Main().PerformAsync(
        [this]
        {
            if (m_SnapshotView == nullptr)
                return;
            m_SnapshotView->RemoveFromSuperview();
            m_SnapshotView.reset();
        });
}

void DurezAppController::DidEnterBackground(UIApplication&)
{
    PrintConsole("-> applicationDidEnterBackground()\n");
}

void DurezAppController::WillEnterForeground(UIApplication&)
{
    PrintConsole("-> applicationWillEnterForeground()\n");
    if (g_State.appReady && m_DurezView != nullptr)
        m_DurezView->RecreateRenderingSurfaceIfNeeded();
}

void DurezAppController::DidReceiveMemoryWarning(UIApplication&)
{
    PrintConsole("WARNING -> applicationDidReceiveMemoryWarning()\n");
    HandleLowMemory();
}

void DurezAppController::WillTerminate(UIApplication&)
{
    PrintConsole("-> applicationWillTerminate()\n");
    DestroyDisplayLink();
    EngineCleanup();
}

bool DurezAppController::OpenURL(const char* url, const char* sourceApplication, const char* annotation)
{
    NSDictionary info;
    if (url != nullptr)
        info["url"] = url;
    if (sourceApplication != nullptr)
        info["sourceApplication"] = sourceApplication;
    if (annotation != nullptr)
        info["annotation"] = annotation;
    NSNotificationCenter::DefaultCenter().PostNotificationName(kOnOpenURL, this, info);
    return true;
}

uint32_t DurezAppController::SupportedInterfaceOrientationsForWindow(const UIWindow* window) const
{
    if (window == nullptr || window->GetRootViewController() == nullptr)
        return kUIInterfaceOrientationMaskAll;
    return window->GetRootViewController()->SupportedInterfaceOrientations() |
           g_State.statusBarOrientationMask;
}

void DurezAppController::WillChangeStatusBarOrientation(int32_t orientation)
{
    g_State.statusBarOrientationMask = OrientationMaskBit(orientation);
}

void QuitApplication()
{
    g_State.appInactive = true;
    if (g_Controller != nullptr && g_Controller->GetQuitHandler())
    {
        g_Controller->GetQuitHandler()();
        return;
    }
    std::exit(0);
}

void AppDestroyDisplayLink()
{
    if (g_Controller != nullptr)
        g_Controller->DestroyDisplayLink();
}

UIViewController* GetRootViewController()
{
    return g_Controller != nullptr ? g_Controller->GetRootViewController() : nullptr;
}

DurezView* GetGameView()
{
    return g_Controller != nullptr ? g_Controller->GetDurezView() : nullptr;
}

int32_t GetContentOrientation()
{
    const DurezView* view = GetGameView();
    return view != nullptr ? view->GetContentOrientation() : 0;
}
