#pragma once
// The root view controllers of the game: the base answers the status-bar, home-indicator and
// screen-edge questions (the bundle's Info keys and the engine's settings), publishes its
// appearance and layout events as notifications with the root view controller as object, and turns
// the system's rotations into the layer's orientation steps. DurezDefaultViewController autorotates
// within the orientations the engine allows; the four locked ones support one orientation each and
// tell the layer that orientation when they are about to appear.
//
// Threads: main thread only.

#include <cstdint>

#include "PlatformDependent/Linux/UIKit/UIViewController.h"

inline constexpr char kDurezViewWillLayoutSubviews[] = "kDurezViewWillLayoutSubviews";
inline constexpr char kDurezViewDidLayoutSubviews[] = "kDurezViewDidLayoutSubviews";
inline constexpr char kDurezViewWillDisappear[] = "kDurezViewWillDisappear";
inline constexpr char kDurezViewDidDisappear[] = "kDurezViewDidDisappear";
inline constexpr char kDurezViewWillAppear[] = "kDurezViewWillAppear";
inline constexpr char kDurezViewDidAppear[] = "kDurezViewDidAppear";
inline constexpr char kDurezInterfaceWillChangeOrientation[] = "kDurezInterfaceWillChangeOrientation";
inline constexpr char kDurezInterfaceDidChangeOrientation[] = "kDurezInterfaceDidChangeOrientation";

// The status-bar style answers.
enum class UIStatusBarStyle
{
    kDefault,
    kLightContent,
};

// The edge bits of the deferred system gestures: top 1, left 2, bottom 4, right 8.
uint32_t ScreenEdgesForDeferMode(int32_t mode);

class DurezViewControllerBase : public UIViewController
{
public:
    bool ShouldAutorotate() const override { return true; }
    bool PrefersStatusBarHidden() const override;
    UIStatusBarStyle PreferredStatusBarStyle() const;
    uint32_t PreferredScreenEdgesDeferringSystemGestures() const;
    bool PrefersHomeIndicatorAutoHidden() const;

    void ViewWillLayoutSubviews() override;
    void ViewDidLayoutSubviews() override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillTransitionToSize(const CGSize& size, const UIViewControllerTransitionCoordinator* coordinator) override;

    // Hosts call it when the transition a coordinator announced is complete.
    void CompleteTransition();

    // How often the system was asked to refresh the home indicator and the deferred edges.
    uint32_t HomeIndicatorUpdates() const { return m_HomeIndicatorUpdates; }
    uint32_t DeferredEdgesUpdates() const { return m_DeferredEdgesUpdates; }
    void SetNeedsUpdateOfHomeIndicatorAutoHidden() { ++m_HomeIndicatorUpdates; }
    void SetNeedsUpdateOfScreenEdgesDeferringSystemGestures() { ++m_DeferredEdgesUpdates; }

private:
    int32_t m_TransitionFrom = -1;
    uint32_t m_HomeIndicatorUpdates = 0;
    uint32_t m_DeferredEdgesUpdates = 0;
};

class DurezDefaultViewController : public DurezViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() const override;
};

// A controller locked to one orientation (1 to 4).
class DurezLockedViewController : public DurezViewControllerBase
{
public:
    explicit DurezLockedViewController(int32_t orientation) : m_Orientation(orientation) {}
    int32_t GetOrientation() const { return m_Orientation; }
    uint32_t SupportedInterfaceOrientations() const override { return OrientationMaskBit(m_Orientation); }
    void ViewWillAppear(bool animated) override;

private:
    int32_t m_Orientation;
};

class DurezPortraitOnlyViewController : public DurezLockedViewController
{
public:
    DurezPortraitOnlyViewController() : DurezLockedViewController(1) {}
};
class DurezPortraitUpsideDownOnlyViewController : public DurezLockedViewController
{
public:
    DurezPortraitUpsideDownOnlyViewController() : DurezLockedViewController(2) {}
};
class DurezLandscapeRightOnlyViewController : public DurezLockedViewController
{
public:
    DurezLandscapeRightOnlyViewController() : DurezLockedViewController(3) {}
};
class DurezLandscapeLeftOnlyViewController : public DurezLockedViewController
{
public:
    DurezLandscapeLeftOnlyViewController() : DurezLockedViewController(4) {}
};
