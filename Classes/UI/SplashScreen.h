#pragma once
// The splash screen and the loading indicator: what shows from launch until the game view is shown.
// The splash is an ordinary view over the window with the launch image the name rules pick: the
// screen's size in points, its scale and the orientation give a list of names, and the first that
// names a PNG file in the data folder ("<name>.png") is the image. A window backend shows that
// image; the headless host records its name. The loading indicator, when the bundle's style asks
// for one (0 or more), sits at the centre of the splash.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

class UIWindow;
class UIViewController;
class UIView;

// The orientations the bundle's Info keys support, as the splash reads them.
struct SplashOrientationSupport
{
    bool supportsPortrait = false;
    bool supportsPortraitUpsideDown = false;
    bool supportsLandscapeRight = false;
    bool supportsLandscapeLeft = false;
};

// "-Portrait" or "-Landscape" for an orientation, as the support allows.
const char* LaunchImageOrientationSuffix(int32_t orientation, const SplashOrientationSupport& support);
// The launch-image names to try, in order, for a screen of width x height points at `scale`
// (idiom 1: a tablet).
std::vector<std::string> LaunchImageNames(int idiom, double width, double height, double scale, int32_t orientation,
                                          const SplashOrientationSupport& support);

// The first of the names that is a regular file "<name>.png" in the folder ("" when none is).
std::string FindLaunchImage(const std::string& folder, const std::vector<std::string>& names);

// Shows the splash in `window` (its controller becomes the root view controller).
void ShowSplashScreen(UIWindow* window);
void HideSplashScreen();
bool IsSplashScreenShown();
// The name of the image shown ("" when none was found or nothing shows).
const std::string& GetSplashImageName();
// The orientation a splash that does not rotate is shown in (1 before the first showing).
int32_t GetSplashOrientation();
bool IsRotatingSplash();

void ShowActivityIndicator(int32_t style);
void HideActivityIndicator();
bool IsActivityIndicatorShown();
