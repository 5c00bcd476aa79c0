#pragma once
// The application layer's side of Game Center's screens: a kit view controller (the login,
// achievements or leaderboards screen) is presented over the root view controller as a
// GameCenterPresentedViewController record and dismissed when the screen finishes. Only one is
// shown at a time: while the root presents another controller, a new screen is refused with a
// warning. The presenter is installed for Game Center when the program starts.
//
// Threads: main thread only.

#include "PlatformDependent/Linux/UIKit/UIViewController.h"

class GameCenterPresentedViewController final : public UIViewController
{
public:
    explicit GameCenterPresentedViewController(void* kitController) : m_KitController(kitController) {}
    void* GetKitController() const { return m_KitController; }
    // Every orientation, as the kit's screens allow.
    uint32_t SupportedInterfaceOrientations() const override { return kUIInterfaceOrientationMaskAll; }

private:
    void* m_KitController;
};

void PresentGameCenterViewController(void* kitController);
void DismissGameCenterViewController(void* kitController);
// The record on screen, or null.
GameCenterPresentedViewController* GetPresentedGameCenterViewController();
