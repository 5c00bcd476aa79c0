#pragma once
// DurezAppController: the application delegate of the game. It turns the application's life-cycle
// events into the engine's start-up, focus, pause, resume, low-memory and shut-down calls (the
// platform runtime's entry points, PlatformDependent/iPhonePlayer/EntryPoints), and owns the window,
// the game view, the root view controllers and the display link that runs one engine frame per tick.
//
// Launch (DidFinishLaunching) starts the engine without graphics, chooses the rendering API, makes
// the window, the game view, the main display connection and the interface; the first activation
// schedules StartDurez once on the main queue (graphics, display list, first scene, game view shown,
// display link, focus). A resignation takes the focus and, unless the game paused the engine itself
// or iosAppInBackgroundBehavior (unsigned) is above 1, draws one last frame and pauses; becoming
// active again resumes only what the layer paused. Termination shuts the engine down. Each life-cycle
// event prints one line to the console ("-> applicationDidBecomeActive()").
//
// The singleton is the last controller made (GetAppController); a subclass may override the hooks
// (PreStartDurez, ShouldAttachRenderDelegate, CreateSnapshotView, WillTransitionToViewController,
// DidRunFrame). Programming errors log assertions with fixed texts.
//
// Threads: main thread only; NotifyFramerateChange from any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "PlatformDependent/Linux/UIKit/UIApplication.h"

class CADisplayLink;
class DisplayConnection;
class DurezView;
class EAGLContext;
class RenderPluginDelegate;
class UIView;
class UIViewController;
class UIWindow;

// The engine's statistics of the frame it presents; this layer passes it on without reading it.
struct DurezFrameStats;

// The rendering API codes of the layer.
// Posted (by the controller, with the notification's fields as user info) for a local notification
// that arrives while the application runs.
inline constexpr char kDurezDidReceiveLocalNotification[] = "kDurezDidReceiveLocalNotification";

inline constexpr int32_t apiNone = 0;
inline constexpr int32_t apiOpenGLES2 = 2;
inline constexpr int32_t apiOpenGLES3 = 3;
inline constexpr int32_t apiMetal = 4;

// The process-wide state of the layer, zero at start (the controller's construction resets it).
struct AppLayerState
{
    bool appReady = false;
    bool appInactive = false;
    bool pausedAtResign = false;
    bool startScheduled = false;
    uint32_t statusBarOrientationMask = 0;
    int32_t renderingAPI = apiNone;
    bool renderingAPISelected = false;
    bool renderingInited = false;
    bool skipPresent = false;
    bool touchPumpEnabled = false;
};
AppLayerState& GetAppLayerState();

class DurezAppController : public UIApplicationDelegate
{
public:
    DurezAppController();
    ~DurezAppController() override;
    DurezAppController(const DurezAppController&) = delete;
    DurezAppController& operator=(const DurezAppController&) = delete;

    // ---- Life cycle ----
    bool WillFinishLaunching(UIApplication& application) override;
    bool DidFinishLaunching(UIApplication& application) override;
    void DidBecomeActive(UIApplication& application) override;
    void WillResignActive(UIApplication& application) override;
    void DidEnterBackground(UIApplication& application) override;
    void WillEnterForeground(UIApplication& application) override;
    void DidReceiveMemoryWarning(UIApplication& application) override;
    // Posts kDurezDidReceiveLocalNotification with the notification's fields as user info, then
    // keeps it for the managed side.
    void DidReceiveLocalNotification(UIApplication& application,
                                     const UILocalNotification& notification) override;
    void WillTerminate(UIApplication& application) override;
    // Posts "kDurezOnOpenURL" with the arguments that are given; true.
    bool OpenURL(const char* url, const char* sourceApplication, const char* annotation);
    uint32_t SupportedInterfaceOrientationsForWindow(const UIWindow* window) const;
    void WillChangeStatusBarOrientation(int32_t orientation);
    virtual void StartDurez(UIApplication& application);
    void RemoveSnapshotView();

    // Hooks (empty here).
    virtual void PreStartDurez() {}
    virtual void ShouldAttachRenderDelegate() {}
    virtual std::unique_ptr<UIView> CreateSnapshotView();
    virtual void WillTransitionToViewController(UIViewController* /*to*/, UIViewController* /*from*/) {}
    // After each engine frame RunFrame ran.
    virtual void DidRunFrame() {}
    // After a display-link tick that ran no frame because the application is inactive.
    virtual void DidSkipInactiveFrame() {}

    // ---- Accessors ----
    DurezView* GetDurezView() const { return m_DurezView.get(); }
    CADisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    UIWindow* GetWindow() const { return m_Window.get(); }
    UIView* GetRootView() const { return m_RootView; }
    UIViewController* GetRootViewController() const { return m_RootController; }
    UIView* GetSnapshotView() const { return m_SnapshotView.get(); }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    int32_t GetInterfaceOrientation() const { return m_CurOrientation; }
    RenderPluginDelegate* GetRenderDelegate() const { return m_RenderDelegate; }
    void SetRenderDelegate(RenderPluginDelegate* delegate) { m_RenderDelegate = delegate; }
    const std::function<void()>& GetQuitHandler() const { return m_QuitHandler; }
    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }

    // ---- Rendering ----
    void CreateDisplayLink();
    void DestroyDisplayLink();
    void RepaintDisplayLink();
    void Repaint();
    void ProcessTouchEvents();
    void CallbackGfxInited();
    void CallbackPresent(const DurezFrameStats* frameStats);
    void CallbackFramerateChange(int framesPerSecond);
    void SelectRenderingAPI();
    int32_t GetRenderingAPI() const;
    bool IsPaused() const;
    void SetPaused(bool paused);
    EAGLContext* GetSelectionContextGLES() const { return m_SelectionContextGLES; }
    // The rendering APIs SelectRenderingAPI tries, in order (the engine's default list when none
    // is given; at most 3 are taken).
    void SetRenderingAPIList(const int32_t* apis, int count);

    // ---- View handling and orientation ----
    UIViewController* CreateDurezViewControllerDefault();
    UIViewController* CreateDurezViewControllerForOrientation(int32_t orientation);
    UIViewController* CreateRootViewController();
    UIViewController* CreateRootViewControllerForOrientation(int32_t orientation);
    void WillStartWithViewController(UIViewController* controller);
    void CreateUI();
    void ShowGameUI();
    void TransitionToViewController(UIViewController* controller);
    UIViewController* TopMostController() const;
    void ExecuteForEveryViewController(const std::function<void(UIViewController*)>& block) const;
    void NotifyHideHomeButtonChange();
    void NotifyDeferSystemGesturesChange();
    // The requests the engine queued since the last frame (keyboard show, home-indicator and
    // deferred-gesture changes), each performed once; repaint calls it before the frame.
    void ApplyPendingAppRequests();
    // Shows the on-screen keyboard when the engine asked for it (DurezDeliverKeyboardEvents).
    void DeliverKeyboardEvents();
    void UpdateAppOrientation(int32_t orientation);
    void InterfaceWillChangeOrientationTo(int32_t orientation);
    void InterfaceDidChangeOrientationFrom(int32_t orientation);
    void CheckOrientationRequest();
    void OrientInterface(int32_t orientation);
    void ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
    // The host's window took a new size (a window system's resize): when it swaps portrait and
    // landscape, the root controller gets the system's rotation to the other kind (the first of 3
    // and 4, or of 1 and 2, that it supports) and the screen turns with it. False when nothing
    // turned (the same kind, no root controller, or a controller locked to its orientation).
    bool RotateForHostWindowSize(float width, float height);
    UIViewController* CreateSecondaryAutorotatingViewController();
    UIViewController* GetCachedViewController(int index) const;

private:
    std::unique_ptr<DurezView> m_DurezView;
    std::unique_ptr<CADisplayLink> m_DisplayLink;
    std::unique_ptr<UIWindow> m_Window;
    UIView* m_RootView = nullptr;
    UIViewController* m_RootController = nullptr;
    std::unique_ptr<UIView> m_SnapshotView;
    DisplayConnection* m_MainDisplay = nullptr;
    std::array<std::unique_ptr<UIViewController>, 5> m_ViewControllerForOrientation;
    int32_t m_CurOrientation = 0;
    std::unique_ptr<UIViewController> m_SecondaryAutorotatingViewController;
    RenderPluginDelegate* m_RenderDelegate = nullptr;
    std::function<void()> m_QuitHandler;
    EAGLContext* m_SelectionContextGLES = nullptr;
    std::array<int32_t, 3> m_APIList{apiMetal, apiOpenGLES3, apiOpenGLES2};
    int m_APICount = 3;
};

DurezAppController* GetAppController();
// A display surface resolved its frame: the controller's render delegate hears of it (nothing
// without a controller or a delegate). The surfaces' frame-resolve step.
void NotifyRenderDelegateFrameResolved();
// The running application controller's RotateForHostWindowSize (false without one).
bool DurezHostWindowResized(float width, float height);

// ---- C entry points ----
// Ends a game that quit: frames stop; the controller's quit handler runs, or the process exits 0.
void QuitApplication();
void AppDestroyDisplayLink();
UIViewController* GetRootViewController();

// Full-screen video as the application layer's video code answers it (set when that code is linked;
// without it no full-screen video is ever active): whether one is current, and telling it to resume.
struct FullScreenVideoCalls
{
    bool (*active)() = nullptr;
    void (*resume)() = nullptr;
};
void SetFullScreenVideoCalls(const FullScreenVideoCalls* calls);
DurezView* GetGameView();
int32_t GetContentOrientation();

// One engine frame: the input update and one player-loop iteration (nothing once the application
// terminates). Also run outside the display link (the first frame shown, surface rebuilds).
void RunFrame();
int32_t DurezSelectedRenderingAPI();
void NotifyGfxInited();
void NotifyPresent(const DurezFrameStats* frameStats);
void NotifyFramerateChange(int framesPerSecond);
void InitMainDisplayRendering();
void MainDisplayEndFrameRendering();
void RequestOrientationRefresh();
void NotifyHideHomeButtonChange();
void NotifyDeferSystemGesturesChange();

// How often touches were pumped after a frame.
uint64_t GetTouchPumpCount();

// The view's state the other units read.
bool IsAppReady();
bool IsRenderingInited();
void SetSkipPresent(bool skip);
