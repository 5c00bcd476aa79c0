/*
 * Puts one kit screen at a time over the root view controller and takes it down again. A static
 * initialiser hands the two functions to Game Center, which then reaches this layer through
 * pointers alone. Both work on one record that owns the wrapping controller and remembers its
 * root: presenting fills it, and dismissing clears it only for the kit controller it holds.
 */
#include "Classes/GameCenterViewPresenter.h"

#include <memory>

#include "Classes/DurezAppController.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct Shown
{
    std::unique_ptr<GameCenterPresentedViewController> controller;
    UIViewController* presenter = nullptr; // the root it was presented over
};

Shown& Current()
{
    // Function-local, so it is constructed on first use whatever the order of static initialisers.
    static Shown shown;
    return shown;
}

// Game Center's screens go through this layer from the start of the program.
[[maybe_unused]] const bool g_Installed =
    (SetGameCenterViewPresenter(&PresentGameCenterViewController, &DismissGameCenterViewController), true);
} // namespace

void PresentGameCenterViewController(void* kitController)
{
    UIViewController* root = GetRootViewController();
    if (root == nullptr || kitController == nullptr)
        return;
    // Tested before the record is touched: replacing the controller while the root still points at
    // it would leave the root with a dangling pointer.
    if (root->GetPresentedViewController() != nullptr)
    {
        WarningString("Game Center: the root view controller presents another view; the screen is not shown");
        return;
    }
    Shown& shown = Current();
    shown.controller = std::make_unique<GameCenterPresentedViewController>(kitController);
    shown.presenter = root;
    shown.controller->ViewWillAppear(true);
    root->SetPresentedViewController(shown.controller.get());
    shown.controller->ViewDidAppear(true);
}

void DismissGameCenterViewController(void* kitController)
{
    Shown& shown = Current();
    if (shown.controller == nullptr || shown.controller->GetKitController() != kitController)
        return;
    shown.controller->ViewWillDisappear(true);
    // Another controller put on the root since then stays. The root holds a raw pointer, so this
    // has to come before the reset.
    if (shown.presenter != nullptr && shown.presenter->GetPresentedViewController() == shown.controller.get())
        shown.presenter->SetPresentedViewController(nullptr);
    shown.controller->ViewDidDisappear(true);
    shown.controller.reset();
    shown.presenter = nullptr;
}

GameCenterPresentedViewController* GetPresentedGameCenterViewController()
{
    return Current().controller.get();
}
