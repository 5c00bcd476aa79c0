#pragma once
// What the application layer reads of the bundle and the engine's settings: the Info keys of the
// bundle's info.json (the folder that holds the data folder) and the player settings behind the
// view controllers' answers. A missing info.json, or one that cannot be read (not a regular file,
// too large, not a JSON object, a key of the wrong type), gives the defaults of absent keys with
// one warning naming the file.
//
// Threads: main thread; the Info keys are read once (LoadAppInfo reads them again, for tests).

#include <cstdint>
#include <string>
#include <vector>

struct AppInfo
{
    // "UIStatusBarHidden": YES when absent.
    bool statusBarHidden = true;
    // "UIStatusBarStyle".
    std::string statusBarStyle;
    // "Durez_LoadingActivityIndicatorStyle": -1 (none) when absent.
    int32_t loadingIndicatorStyle = -1;
    // "UIViewControllerBasedStatusBarAppearance", when present.
    bool hasViewControllerBasedStatusBarAppearance = false;
    bool viewControllerBasedStatusBarAppearance = true;
    // "UISupportedInterfaceOrientations" (names such as "UIInterfaceOrientationPortrait").
    std::vector<std::string> supportedInterfaceOrientations;
    // "UILaunchStoryboardName".
    std::string launchStoryboardName;
};

// The Info keys of `bundlePath`/info.json (defaults for an empty path); kept as GetAppInfo's.
const AppInfo& LoadAppInfo(const std::string& bundlePath);
// The kept keys; the first call reads the bundle the platform information names.
const AppInfo& GetAppInfo();

// The engine's settings the layer answers from: the player settings' values (their defaults while
// no settings exist), or those a host gives in their place.
struct AppLayerSettings
{
    int32_t deferSystemGesturesMode = 0;
    bool hideHomeButton = false;
    bool useOSAutorotation = true;
    int32_t appInBackgroundBehavior = 0;
};
// Null goes back to the player settings. The settings given are copied.
void SetAppLayerSettingsOverride(const AppLayerSettings* settings);

int32_t GetDeferSystemGesturesMode();
bool GetHideHomeButton();
bool GetUseOSAutorotation();
// iosAppInBackgroundBehavior, as the layer compares it: unsigned.
uint32_t GetAppInBackgroundBehavior();
