// The application controller's interface: the root view controllers, the window's view tree, the
// game shown once the engine is ready, and the orientation steps (requests from scripts, system
// rotations, the enabled orientations).
#include "Classes/Durez/DisplayManager.h"
#include "Classes/DurezAppController.h"
#include "Classes/DurezEngine.h"
#include "Classes/DurezInfo.h"
#include "Classes/UI/DurezView.h"
#include "Classes/UI/DurezViewControllerBase.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Player.h"

// Hands back a new object that the caller owns; both callers put it straight into a unique_ptr
// slot, one for the shared autorotating controller and one for its stand-by.
UIViewController* DurezAppController::CreateDurezViewControllerDefault()
{
    return new DurezDefaultViewController();
}

// Orientations 1 to 4 each map to a controller class locked to that one orientation; note that 3
// is landscape right and 4 is landscape left. The result is a fresh object for the caller to own,
// and any other value gives null.
UIViewController* DurezAppController::CreateDurezViewControllerForOrientation(int32_t orientation)
{
    switch (orientation)
    {
        case 1:
            return new DurezPortraitOnlyViewController();
        case 2:
            return new DurezPortraitUpsideDownOnlyViewController();
        case 3:
            return new DurezLandscapeRightOnlyViewController();
        case 4:
            return new DurezLandscapeLeftOnlyViewController();
        default:
            AssertMsg(false, "bad UIInterfaceOrientation provided");
            return nullptr;
    }
}

// Fixed-orientation controllers are built on first use and then kept, so a second request for
// orientation 3 returns the same object from slot 3. The array keeps ownership and callers get a
// borrowed pointer. Slot 0 is refused here because it belongs to the autorotating controller.
UIViewController* DurezAppController::CreateRootViewControllerForOrientation(int32_t orientation)
{
    if (orientation <= 0 || orientation > 4)
    {
        AssertMsg(false, "Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    std::unique_ptr<UIViewController>& entry = m_ViewControllerForOrientation[static_cast<size_t>(orientation)];
    if (entry == nullptr)
        entry.reset(CreateDurezViewControllerForOrientation(orientation));
    return entry.get();
}

// Picks the controller from the current script request: slot 0 for autorotation, otherwise the
// slot of the requested orientation. A request that converts to 0 has no fixed controller, so it
// falls back to 1, portrait.
UIViewController* DurezAppController::CreateRootViewController()
{
    if (DurezIsAutorotationRequested())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0].reset(CreateDurezViewControllerDefault());
        return m_ViewControllerForOrientation[0].get();
    }
    return CreateRootViewControllerForOrientation(ConvertToIosScreenOrientation(DurezGetRequestedOrientation()) == 0
                                                      ? 1
                                                      : ConvertToIosScreenOrientation(DurezGetRequestedOrientation()));
}

// Looks up without creating: an empty slot gives null, as does an index outside 0 to 4. The
// pointer stays owned by the array.
UIViewController* DurezAppController::GetCachedViewController(int index) const
{
    return index >= 0 && index < 5 ? m_ViewControllerForOrientation[static_cast<size_t>(index)].get() : nullptr;
}

// The game view doubles as the root view, and the same view is later handed from controller to
// controller. The content scale is set before the view is attached, since the view multiplies its
// sizes by it when reporting to the engine.
void DurezAppController::WillStartWithViewController(UIViewController* controller)
{
    const UIScreen* screen = UIScreen::MainScreen();
    m_DurezView->SetContentScaleFactor(ScreenContentScale(screen));
    m_RootView = m_DurezView.get();
    if (controller != nullptr)
        controller->SetView(m_RootView);
}

// Builds the interface as far as the splash screen. The view and the window must exist already,
// otherwise nothing is built. The root controller is prepared here but joins the window only in
// ShowGameUI.
void DurezAppController::CreateUI()
{
    if (m_DurezView == nullptr)
        AssertMsg(false, "_durezView should be inited at this point");
    if (m_Window == nullptr)
        AssertMsg(false, "_window should be inited at this point");
    if (m_DurezView == nullptr || m_Window == nullptr)
        return;
    m_RootController = CreateRootViewController();
    WillStartWithViewController(m_RootController);
    if (m_RootView == nullptr)
        AssertMsg(false, "_rootView  should be inited at this point");
    if (m_RootController == nullptr)
        AssertMsg(false, "_rootController should be inited at this point");
    m_Window->MakeKeyAndVisible();
    // Stays off until the end of ShowGameUI, so the steps between the splash screen and the first
    // game frame are not animated.
    UIView::SetAnimationsEnabled(false);
    ShowSplashScreen(m_Window.get());
    // Reads the orientation from the controller the window holds at this moment, not from
    // m_RootController, which has not been given to the window yet.
    UpdateAppOrientation(ClampedContentOrientationOfController(m_Window->GetRootViewController()));
    const AppInfo& info = GetAppInfo();
    ShowActivityIndicator(info.loadingIndicatorStyle);
    if (info.hasViewControllerBasedStatusBarAppearance && !info.viewControllerBasedStatusBarAppearance)
        PrintConsole("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\n"
                     "Apple actively discourages that, and all application-wide methods of changing status bar "
                     "appearance are deprecated\n");
}

// Swaps the splash screen for the game. A pending orientation request is settled first, because it
// may replace m_RootController, and the lines below install whichever controller is current by
// then.
void DurezAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    CheckOrientationRequest();
    m_DurezView->RecreateRenderingSurface();
    m_Window->AddSubview(m_RootView);
    m_Window->SetRootViewController(m_RootController);
    m_Window->BringSubviewToFront(m_RootView);
    UpdateAppOrientation(ClampedContentOrientationOfController(m_RootController));
    // Adding the view lays it out: its size and orientation reach the engine before the first frame.
    m_Window->LayoutIfNeeded();
    AppLayerState& state = GetAppLayerState();
    // The first frame runs with presenting suppressed and the application already marked ready.
    // Once the flag is cleared, Repaint follows. A paused player skips that first frame but still
    // gets the repaint.
    state.skipPresent = true;
    state.appReady = true;
    if (!PlayerIsPaused())
        RunFrame();
    state.skipPresent = false;
    Repaint();
    UIView::SetAnimationsEnabled(true);
}

// Moves the single root view from the current controller to the given one. The old controller must
// let go of the view before the new one takes it, and the appearance calls bracket the move:
// disappear on the old, then appear on the new, with ViewDidAppear held back until the window has
// its bounds and has been laid out. A null controller leaves everything as it was.
void DurezAppController::TransitionToViewController(UIViewController* controller)
{
    if (controller == nullptr)
        return;
    WillTransitionToViewController(controller, m_RootController);
    m_Window->SetHidden(true);
    m_Window->SetHidden(false);
    if (m_RootController != nullptr)
    {
        m_RootController->ViewWillDisappear(false);
        m_RootController->SetView(nullptr);
        m_RootController->ViewDidDisappear(false);
    }
    m_Window->SetRootViewController(nullptr);
    m_Window->SetRootViewController(controller);
    // Updated before the view is attached and laid out, so code that reads m_RootController during
    // those steps sees the incoming controller.
    m_RootController = controller;
    controller->ViewWillAppear(false);
    controller->SetView(m_RootView);
    const UIScreen* screen = UIScreen::MainScreen();
    const CGRect screenBounds = screen != nullptr ? screen->GetBounds() : CGRect{};
    m_Window->SetBounds(screenBounds);
    m_RootView->SetBounds(m_Window->GetBounds());
    m_RootView->SetCenter(m_Window->GetCenter());
    m_Window->MakeKeyAndVisible();
    m_Window->LayoutSubviews();
    controller->ViewDidAppear(false);
}

// Follows the chain of presented controllers to its end: if the root presents A and A presents B,
// the result is B. Null when there is no window or the window has no root controller.
UIViewController* DurezAppController::TopMostController() const
{
    UIViewController* top = m_Window != nullptr ? m_Window->GetRootViewController() : nullptr;
    while (top != nullptr && top->GetPresentedViewController() != nullptr)
        top = top->GetPresentedViewController();
    return top;
}

// Visits the cached controllers whether or not they are on screen, so a setting changed now also
// reaches one that is shown later. Slots are filled lazily, hence the null checks.
void DurezAppController::ExecuteForEveryViewController(const std::function<void(UIViewController*)>& block) const
{
    for (const std::unique_ptr<UIViewController>& controller : m_ViewControllerForOrientation)
    {
        if (controller != nullptr)
            block(controller.get());
    }
    if (m_SecondaryAutorotatingViewController != nullptr)
        block(m_SecondaryAutorotatingViewController.get());
}

void DurezAppController::NotifyHideHomeButtonChange()
{
    ExecuteForEveryViewController(
        [](UIViewController* controller)
        {
            if (auto* base = dynamic_cast<DurezViewControllerBase*>(controller))
                base->SetNeedsUpdateOfHomeIndicatorAutoHidden();
        });
}

void DurezAppController::NotifyDeferSystemGesturesChange()
{
    ExecuteForEveryViewController(
        [](UIViewController* controller)
        {
            if (auto* base = dynamic_cast<DurezViewControllerBase*>(controller))
                base->SetNeedsUpdateOfScreenEdgesDeferringSystemGestures();
        });
}

// Sets the orientation outright, without a turn from an earlier one: passing 0 as the starting
// orientation makes the view adopt the new value. No notifications are posted, unlike the
// InterfaceWillChange and InterfaceDidChange pair.
void DurezAppController::UpdateAppOrientation(int32_t orientation)
{
    m_CurOrientation = orientation;
    if (m_DurezView == nullptr)
        return;
    m_DurezView->WillRotateToOrientation(orientation, 0);
    m_DurezView->DidRotate();
}

void DurezAppController::InterfaceWillChangeOrientationTo(int32_t orientation)
{
    // Saved before the overwrite, because the view works out its turn from the old and new values
    // together.
    const int32_t old = m_CurOrientation;
    m_CurOrientation = orientation;
    if (m_DurezView != nullptr)
        m_DurezView->WillRotateToOrientation(orientation, old);
    NSNotificationCenter::DefaultCenter().PostNotificationName(kDurezInterfaceWillChangeOrientation,
                                                               m_RootController);
}

// The view finishes first, rebuilding its surface if the size changed, so listeners hear of the
// change after that work. The sender is the controller current now; in OrientInterface that is the
// incoming one, whereas the earlier notification named the outgoing one.
void DurezAppController::InterfaceDidChangeOrientationFrom(int32_t)
{
    if (m_DurezView != nullptr)
        m_DurezView->DidRotate();
    NSNotificationCenter::DefaultCenter().PostNotificationName(kDurezInterfaceDidChangeOrientation,
                                                               m_RootController);
}

// Consumes a pending script request. For autorotation, a root already in slot 0 only needs its
// enabled orientations refreshed; a fixed controller is replaced by the autorotating one, which is
// then asked to follow the device. A fixed request goes to OrientInterface. The request is cleared
// in either case, even when OrientInterface ignores the value.
void DurezAppController::CheckOrientationRequest()
{
    if (!DurezHasOrientationRequest())
        return;
    if (DurezIsAutorotationRequested())
    {
        if (m_RootController != nullptr && m_RootController == m_ViewControllerForOrientation[0].get())
            ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
        else
        {
            TransitionToViewController(CreateRootViewController());
            UIViewController::AttemptRotationToDeviceOrientation();
        }
    }
    else
        OrientInterface(ConvertToIosScreenOrientation(DurezGetRequestedOrientation()));
    DurezClearOrientationRequest();
}

// Forces one fixed orientation, for values 1 to 4 only. The will-change step must come first,
// since it marks the view as rotating; the resizing in between may flag the surface as outdated,
// and the did-change step then rebuilds it and ends the rotation.
void DurezAppController::OrientInterface(int32_t orientation)
{
    if (orientation < 1 || orientation > 4)
        return;
    const int32_t old = m_CurOrientation;
    // The keyboard keeps its place while the interface turns under it.
    KeyboardDelegate::StartReorientation();
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    if (UIApplication* application = UIApplication::Shared())
        application->SetStatusBarOrientation(orientation);
    else if (UIScreen* screen = UIScreen::MainScreen())
        screen->SetInterfaceOrientation(orientation);
    // The screen turned: the window and the game view take its bounds.
    if (const UIScreen* screen = UIScreen::MainScreen())
    {
        m_Window->SetBounds(screen->GetBounds());
        m_RootView->SetBounds(screen->GetBounds());
    }
    InterfaceDidChangeOrientationFrom(old);
    KeyboardDelegate::FinishReorientation();
}

// If the orientation now on screen is still among the allowed ones, a rotation attempt is enough.
// If it is not, for example showing 1 when only 3 and 4 are allowed, the root is exchanged for
// another autorotating controller.
void DurezAppController::ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded()
{
    if (!DurezIsAutorotationRequested())
        return;
    if ((OrientationMaskBit(ContentOrientationOfController(m_RootController)) & AllowedOrientationMask()) != 0)
        UIViewController::AttemptRotationToDeviceOrientation();
    else
        TransitionToViewController(CreateSecondaryAutorotatingViewController());
}

UIViewController* DurezAppController::CreateSecondaryAutorotatingViewController()
{
    if (m_SecondaryAutorotatingViewController == nullptr)
        m_SecondaryAutorotatingViewController.reset(CreateDurezViewControllerDefault());
    // The swap keeps both controllers alive: with A in slot 0 and B standing by, B becomes the
    // root and A waits, still owned, while TransitionToViewController detaches the view from it.
    // The next call swaps them back.
    std::swap(m_SecondaryAutorotatingViewController, m_ViewControllerForOrientation[0]);
    return m_ViewControllerForOrientation[0].get();
}

void RequestOrientationRefresh()
{
    if (DurezAppController* controller = GetAppController())
        controller->ForceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
}

void NotifyHideHomeButtonChange()
{
    if (DurezAppController* controller = GetAppController())
        controller->NotifyHideHomeButtonChange();
}

void NotifyDeferSystemGesturesChange()
{
    if (DurezAppController* controller = GetAppController())
        controller->NotifyDeferSystemGesturesChange();
}

// Turns a host window resize into a system-style rotation and returns true only if one took place.
// A square size counts as portrait.
bool DurezAppController::RotateForHostWindowSize(float width, float height)
{
    const CGSize size{width, height};
    auto* root = dynamic_cast<DurezViewControllerBase*>(m_RootController);
    UIScreen* screen = UIScreen::MainScreen();
    if (root == nullptr || screen == nullptr || size.width <= 0 || size.height <= 0)
        return false;
    const int32_t from = ClampedContentOrientationOfController(root);
    const bool landscape = size.width > size.height;
    // Both sides say whether the shape is landscape; when they agree, as with orientation 1 and a
    // 720 by 1280 window, there is nothing to turn.
    if ((from == 3 || from == 4) == landscape)
        return false;
    // The first supported candidate wins. From orientation 1 with a 1280 by 720 window, 3 is tried
    // before 4; a controller that supports only 4 gets 4, and one that supports neither leaves the
    // screen untouched.
    const int32_t candidates[2] = {landscape ? 3 : 1, landscape ? 4 : 2};
    int32_t to = 0;
    for (int32_t candidate : candidates)
        if ((root->SupportedInterfaceOrientations() & OrientationMaskBit(candidate)) != 0)
        {
            to = candidate;
            break;
        }
    if (to == 0)
        return false;
    // The system's rotation: the controller hears it coming, the screen turns, the transition ends.
    const UIViewControllerTransitionCoordinator coordinator{TransformBetweenOrientations(from, to)};
    // The coordinator is a local passed by address, so it is valid only until this method returns;
    // CompleteTransition below ends the transition within that time.
    root->ViewWillTransitionToSize(size, &coordinator);
    screen->SetInterfaceOrientation(to);
    if (m_Window != nullptr)
        m_Window->SetBounds(screen->GetBounds());
    if (m_RootView != nullptr)
        m_RootView->SetBounds(screen->GetBounds());
    root->CompleteTransition();
    return true;
}

bool DurezHostWindowResized(float width, float height)
{
    DurezAppController* controller = GetAppController();
    return controller != nullptr && controller->RotateForHostWindowSize(width, height);
}
