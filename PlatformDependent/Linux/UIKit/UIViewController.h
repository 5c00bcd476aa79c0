#pragma once
// UIViewController: a view controller record: the view it manages (not owned), the orientations it
// supports as a mask (1 shifted by each interface orientation code: 1 portrait, 2 upside down,
// 3 landscape right, 4 landscape left), the status-bar and gesture questions, and the appearance
// and layout calls its window makes. A controller presented over it is `presented`.
//
// Threads: main thread only.

#include <cstdint>

#include "PlatformDependent/Linux/UIKit/UIGeometry.h"

class UIView;

enum class UIInterfaceOrientation : int32_t
{
    kUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeRight = 3,
    kLandscapeLeft = 4,
};

// The mask of one orientation: 1 shifted left by its code (0 for codes outside 0..31).
constexpr uint32_t OrientationMaskBit(int32_t orientation)
{
    return orientation >= 0 && orientation < 32 ? 1u << orientation : 0u;
}

inline constexpr uint32_t kUIInterfaceOrientationMaskAll = 30;            // all four
inline constexpr uint32_t kUIInterfaceOrientationMaskAllButUpsideDown = 26; // the phone's default

// The system's rotation of a controller's view: the new size and the rotation the transition
// applies (identity when none).
struct UIViewControllerTransitionCoordinator
{
    CGAffineTransform targetTransform;
};

class UIViewController
{
public:
    virtual ~UIViewController() = default;

    UIView* GetView() const { return m_View; }
    void SetView(UIView* view) { m_View = view; }
    UIViewController* GetPresentedViewController() const { return m_Presented; }
    void SetPresentedViewController(UIViewController* controller) { m_Presented = controller; }

    virtual uint32_t SupportedInterfaceOrientations() const { return kUIInterfaceOrientationMaskAllButUpsideDown; }
    virtual bool ShouldAutorotate() const { return true; }
    virtual bool PrefersStatusBarHidden() const { return false; }

    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewDidDisappear(bool /*animated*/) {}
    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidLayoutSubviews() {}
    // A system rotation: the host calls it before the window's orientation changes; `coordinator`
    // may be null. The completion of the transition is CompleteTransition below.
    virtual void ViewWillTransitionToSize(const CGSize& /*size*/, const UIViewControllerTransitionCoordinator* /*coordinator*/) {}

    // How often the system asked every controller to rotate to the device's orientation.
    static void AttemptRotationToDeviceOrientation();
    static uint64_t RotationAttemptCount();

private:
    UIView* m_View = nullptr;
    UIViewController* m_Presented = nullptr;
};
