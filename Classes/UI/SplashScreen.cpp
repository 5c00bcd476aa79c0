/*
 * Puts a full-screen view over the window at launch, works out which launch image belongs to it,
 * and manages a loading indicator on top. ShowSplashScreen reads the supported orientations from
 * the bundle first, because both the controller's rotation mask and the image names depend on
 * them; it then builds the view, reports the screen to the engine and picks the image. All of this
 * lives in one shared state, g_Splash, which owns the view, the controller and the indicator,
 * while the window is handed plain pointers.
 */
#include "Classes/UI/SplashScreen.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include "Classes/Durez/DisplayManager.h"
#include "Classes/DurezInfo.h"
#include "Classes/UI/DurezViewControllerBase.h"
#include "Classes/UI/OrientationSupport.h"
#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/Misc/Player.h"

namespace
{
class SplashScreenController : public DurezViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() const override;
};

// The window and the parent views get raw pointers to these objects, so each one is detached
// before its owner here is reset.
struct SplashState
{
    std::unique_ptr<UIView> view;
    std::unique_ptr<SplashScreenController> controller;
    std::unique_ptr<UIView> indicator;
    SplashOrientationSupport support;
    bool rotating = false;
    int32_t orientation = 1;
    std::string imageName;
};

SplashState g_Splash;

// Each bit is 1 shifted left by the orientation code: portrait and landscape left together give 2
// | 16 = 18.
uint32_t SplashScreenController::SupportedInterfaceOrientations() const
{
    const SplashOrientationSupport& s = g_Splash.support;
    return (s.supportsPortrait ? 2u : 0u) | (s.supportsPortraitUpsideDown ? 4u : 0u) | (s.supportsLandscapeRight ? 8u : 0u) |
           (s.supportsLandscapeLeft ? 16u : 0u);
}

// Compares whole strings, since the portrait key is also the beginning of the upside-down key.
bool Has(const std::vector<std::string>& list, const char* name)
{
    for (const std::string& entry : list)
    {
        if (entry == name)
            return true;
    }
    return false;
}

// Returns 1 when the model name begins with "iPad", and 0 for other names or a null model.
int DeviceIdiom()
{
    const char* model = GetHostDeviceProfile().model;
    return model != nullptr && std::string(model).rfind("iPad", 0) == 0 ? 1 : 0;
}

// The format must hold exactly one %s; a result longer than 127 characters is cut.
std::string Format(const char* format, const char* a)
{
    char name[128];
    std::snprintf(name, sizeof(name), format, a);
    return name;
}

// stat follows symbolic links, so a link to a regular file passes, while a directory or a missing
// path does not.
bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reports the splash's screen and picks its image.
void UpdateSplashOrientation(int32_t orientation)
{
    const UIScreen* screen = UIScreen::MainScreen();
    if (screen == nullptr)
        return;
    // The engine is told pixels, not points: 320 points at scale 2 become 640, with fractions
    // dropped. This happens before the runtime check, so the size is reported even when no image
    // can be looked up.
    const CGFloat scale = ScreenContentScale(screen);
    const CGRect bounds = g_Splash.view->GetBounds();
    DurezSetScreenSizeAndOrientation(static_cast<int32_t>(static_cast<uint32_t>(bounds.size.width * scale)),
                                     static_cast<int32_t>(static_cast<uint32_t>(bounds.size.height * scale)),
                                     orientation);
    // The data folder is the engine's: without a runtime there is none to look in.
    if (!IsRuntimeInitialized())
        return;
    const CGRect screenBounds = screen->GetBounds();
    g_Splash.imageName = FindLaunchImage(std::string(GetDataFolder().c_str()),
                                         LaunchImageNames(DeviceIdiom(), screenBounds.size.width,
                                                          screenBounds.size.height, screen->GetScale(), orientation,
                                                          g_Splash.support));
}
} // namespace

std::string FindLaunchImage(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        // Names come from the fixed rules above, never from outside: no separators to escape.
        if (IsRegularFile(folder + "/" + name + ".png"))
            return name;
    }
    return std::string();
}

// An orientation the bundle does not support falls back to the other kind: 3 with only portrait
// supported gives "-Portrait". An unknown code prefers portrait, and with no support at all the
// result is "-Landscape".
const char* LaunchImageOrientationSuffix(int32_t orientation, const SplashOrientationSupport& support)
{
    const bool portrait = support.supportsPortrait || support.supportsPortraitUpsideDown;
    const bool landscape = support.supportsLandscapeRight || support.supportsLandscapeLeft;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    return portrait ? "-Portrait" : "-Landscape";
}

// Names run from the most specific to the plain "LaunchImage", and FindLaunchImage takes the first
// that exists, so the order is the priority. A 375 x 667 phone at scale 2 tries
// "LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x" and "LaunchImage".
std::vector<std::string> LaunchImageNames(int idiom, double width, double height, double scale, int32_t orientation,
                                          const SplashOrientationSupport& support)
{
    std::vector<std::string> names;
    const char* suffix = LaunchImageOrientationSuffix(orientation, support);
    if (idiom == 1)
    {
        char name[128];
        // In portrait at scale 2 this gives "LaunchImage-700-Portrait@2x~ipad"; at scale 1 the
        // "@2x" is left out.
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", "-700", suffix, scale <= 1 ? "" : "@2x");
        names.emplace_back(name);
        names.emplace_back("LaunchImage");
        return names;
    }
    // Either side may match, so a screen measured in landscape finds the same names. The
    // comparison is exact.
    const auto matches = [&](double side) { return width == side || height == side; };
    if (matches(568))
    {
        names.push_back(Format("LaunchImage%s-568h@2x", "-700"));
        names.emplace_back("LaunchImage~568h");
    }
    else if (matches(667))
    {
        if (scale < 2)
            names.emplace_back("LaunchImage-800-667h");
        names.emplace_back("LaunchImage-800-667h@2x");
        names.emplace_back("LaunchImage~667h");
    }
    else if (matches(736))
    {
        // Below scale 3 the name without a scale goes first, and the @3x image stays as the next
        // choice.
        if (scale < 3)
            names.push_back(Format("LaunchImage-800%s-736h", suffix));
        names.push_back(Format("LaunchImage-800%s-736h@3x", suffix));
        names.emplace_back("LaunchImage~736h");
    }
    else if (matches(812))
    {
        if (scale < 3)
            names.push_back(Format("LaunchImage-1100%s-2436h", suffix));
        names.push_back(Format("LaunchImage-1100%s-2436h@3x", suffix));
    }
    if (scale > 1)
        names.emplace_back("LaunchImage@2x");
    names.emplace_back("LaunchImage");
    return names;
}

void ShowSplashScreen(UIWindow* window)
{
    const UIScreen* screen = UIScreen::MainScreen();
    if (window == nullptr || screen == nullptr)
        return;
    const std::vector<std::string>& orientations = GetAppInfo().supportedInterfaceOrientations;
    SplashOrientationSupport& support = g_Splash.support;
    support.supportsPortrait = Has(orientations, "UIInterfaceOrientationPortrait");
    support.supportsPortraitUpsideDown = Has(orientations, "UIInterfaceOrientationPortraitUpsideDown");
    support.supportsLandscapeRight = Has(orientations, "UIInterfaceOrientationLandscapeRight");
    support.supportsLandscapeLeft = Has(orientations, "UIInterfaceOrientationLandscapeLeft");
    // Every OS this host stands for is 11.0 or later: the splash rotates with the device.
    g_Splash.rotating = true;
    g_Splash.orientation = 1;
    // UpdateSplashOrientation can return before choosing an image, and a name from an earlier
    // showing must not remain then.
    g_Splash.imageName.clear();
    g_Splash.view = std::make_unique<UIView>(screen->GetBounds());
    g_Splash.view->SetContentScaleFactor(screen->GetScale());
    g_Splash.controller = std::make_unique<SplashScreenController>();
    g_Splash.controller->SetView(g_Splash.view.get());
    window->SetRootViewController(g_Splash.controller.get());
    window->AddSubview(g_Splash.view.get());
    window->BringSubviewToFront(g_Splash.view.get());
    const int32_t content = ContentOrientationOfController(g_Splash.controller.get());
    UpdateSplashOrientation(content);
    // A rotating splash asks for the content orientation itself, so the turn between the two is
    // none and the view keeps the screen's size.
    OrientView(g_Splash.controller.get(), g_Splash.view.get(), g_Splash.rotating ? content : g_Splash.orientation);
    window->MakeKeyAndVisible();
}

void HideSplashScreen()
{
    if (g_Splash.view == nullptr)
        return;
    if (UIWindow* window = g_Splash.view->GetWindow())
    {
        // Another controller may have become the root in the meantime; only the splash's own is
        // cleared, before it is destroyed below.
        if (window->GetRootViewController() == g_Splash.controller.get())
            window->SetRootViewController(nullptr);
    }
    g_Splash.view->RemoveFromSuperview();
    g_Splash.view.reset();
    g_Splash.controller.reset();
}

bool IsSplashScreenShown()
{
    return g_Splash.view != nullptr;
}

const std::string& GetSplashImageName()
{
    return g_Splash.imageName;
}

int32_t GetSplashOrientation()
{
    return g_Splash.orientation;
}

bool IsRotatingSplash()
{
    return g_Splash.rotating;
}

void ShowActivityIndicator(int32_t style)
{
    // Only the sign of the style matters here. A call while an indicator exists changes nothing.
    if (style < 0 || g_Splash.indicator != nullptr)
        return;
    g_Splash.indicator = std::make_unique<UIView>();
    if (const UIScreen* screen = UIScreen::MainScreen())
        g_Splash.indicator->SetContentScaleFactor(screen->GetScale());
    // Without a splash the indicator is created but attached to no view, and it still counts as
    // shown.
    if (g_Splash.view != nullptr)
    {
        g_Splash.view->AddSubview(g_Splash.indicator.get());
        const CGRect bounds = g_Splash.view->GetBounds();
        // The centre is in the splash view's own coordinates: (160, 284) for bounds of 320 x 568.
        g_Splash.indicator->SetCenter(CGPoint{bounds.size.width / 2, bounds.size.height / 2});
    }
}

void HideActivityIndicator()
{
    if (g_Splash.indicator == nullptr)
        return;
    g_Splash.indicator->RemoveFromSuperview();
    g_Splash.indicator.reset();
}

bool IsActivityIndicatorShown()
{
    return g_Splash.indicator != nullptr;
}
