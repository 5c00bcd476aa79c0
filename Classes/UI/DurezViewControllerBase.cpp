/*
 * Publishes the system's view callbacks as notifications and carries a rotation through two steps
 * joined by m_TransitionFrom. ViewWillTransitionToSize works out the target orientation, warns the
 * keyboard and the app controller, and records the old orientation. CompleteTransition hands that
 * old orientation to the controller and undoes the temporary state. An unsupported target stops
 * the first step before it records anything. Locked controllers put an orientation update in front
 * of the shared appearance notification.
 */
#include "Classes/UI/DurezViewControllerBase.h"

#include "Classes/DurezAppController.h"
#include "Classes/DurezInfo.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void PostViewEvent(const char* name)
{
    // The notification's object is the root view controller, not the controller that got the
    // callback; it is null while there is no app controller.
    DurezAppController* controller = GetAppController();
    NSNotificationCenter::DefaultCenter().PostNotificationName(
        name, controller != nullptr ? controller->GetRootViewController() : nullptr);
}
} // namespace

uint32_t ScreenEdgesForDeferMode(int32_t mode)
{
    // Only the low four bits are kept: mode 6 gives left and bottom (2 + 4), and 22 gives the same
    // 6 because bit 16 is dropped.
    return static_cast<uint32_t>(mode) & 15u;
}

bool DurezViewControllerBase::PrefersStatusBarHidden() const
{
    return GetAppInfo().statusBarHidden;
}

UIStatusBarStyle DurezViewControllerBase::PreferredStatusBarStyle() const
{
    return GetAppInfo().statusBarStyle == "UIStatusBarStyleLightContent" ? UIStatusBarStyle::kLightContent
                                                                         : UIStatusBarStyle::kDefault;
}

uint32_t DurezViewControllerBase::PreferredScreenEdgesDeferringSystemGestures() const
{
    return ScreenEdgesForDeferMode(GetDeferSystemGesturesMode());
}

bool DurezViewControllerBase::PrefersHomeIndicatorAutoHidden() const
{
    return GetHideHomeButton();
}

void DurezViewControllerBase::ViewWillLayoutSubviews()
{
    PostViewEvent(kDurezViewWillLayoutSubviews);
}

void DurezViewControllerBase::ViewDidLayoutSubviews()
{
    PostViewEvent(kDurezViewDidLayoutSubviews);
}

void DurezViewControllerBase::ViewWillDisappear(bool)
{
    PostViewEvent(kDurezViewWillDisappear);
}

void DurezViewControllerBase::ViewDidDisappear(bool)
{
    PostViewEvent(kDurezViewDidDisappear);
}

void DurezViewControllerBase::ViewWillAppear(bool)
{
    PostViewEvent(kDurezViewWillAppear);
}

void DurezViewControllerBase::ViewDidAppear(bool)
{
    PostViewEvent(kDurezViewDidAppear);
}

void DurezViewControllerBase::ViewWillTransitionToSize(const CGSize&, const UIViewControllerTransitionCoordinator* coordinator)
{
    const int32_t from = ClampedContentOrientationOfController(this);
    const CGAffineTransform turn = coordinator != nullptr ? coordinator->targetTransform : CGAffineTransformIdentity;
    const int32_t to = ConvertToIosScreenOrientation(OrientationAfterTransform(from, turn));
    // This check comes before any side effect, so a refused turn leaves animations, keyboard and
    // controller untouched.
    if ((SupportedInterfaceOrientations() & OrientationMaskBit(to)) == 0)
        return;
    // Unless the OS autorotation is in use, animations stay off for the turn; CompleteTransition
    // switches them on again in either case.
    UIView::SetAnimationsEnabled(GetUseOSAutorotation());
    KeyboardDelegate::StartReorientation();
    if (DurezAppController* controller = GetAppController())
        controller->InterfaceWillChangeOrientationTo(to);
    m_TransitionFrom = from;
}

void DurezViewControllerBase::CompleteTransition()
{
    // -1 means no accepted transition is open, so a completion without one, or a second
    // completion, does nothing.
    if (m_TransitionFrom < 0)
        return;
    if (UIView* view = GetView())
        view->SetNeedsLayout();
    if (DurezAppController* controller = GetAppController())
        controller->InterfaceDidChangeOrientationFrom(m_TransitionFrom);
    KeyboardDelegate::FinishReorientation();
    m_TransitionFrom = -1;
    UIView::SetAnimationsEnabled(true);
}

uint32_t DurezDefaultViewController::SupportedInterfaceOrientations() const
{
    if (!DurezIsAutorotationRequested())
        AssertMsg(false, "DurezDefaultViewController should be used only if durez is set to autorotate");
    return AllowedOrientationMask();
}

void DurezLockedViewController::ViewWillAppear(bool animated)
{
    // The orientation is updated before the base class posts its event, so observers of the
    // appearance run after the update.
    if (DurezAppController* controller = GetAppController())
        controller->UpdateAppOrientation(m_Orientation);
    DurezViewControllerBase::ViewWillAppear(animated);
}
