/*
 * Answers the layer's questions from two sources that behave differently. The Info keys are parsed
 * from the bundle once and kept in one static object, which the first GetAppInfo fills unless
 * LoadAppInfo ran before it. The settings are never kept: each getter builds the whole set afresh,
 * from the host's override when there is one and from the engine's entry points otherwise, so a
 * change shows at the next call.
 */
#include "Classes/DurezInfo.h"

#include <rapidjson/document.h>

#include "PlatformDependent/iPhonePlayer/BoundedFile.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "Runtime/Logging/LogAssert.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"

namespace
{
AppInfo g_Info;
bool g_InfoLoaded = false;
bool g_HasSettingsOverride = false;
AppLayerSettings g_SettingsOverride;

// The settings in force.
AppLayerSettings CurrentSettings()
{
    // An override replaces all four settings together; a field the host left alone has the
    // struct's default, not the engine's value.
    if (g_HasSettingsOverride)
        return g_SettingsOverride;
    // The engine's entry points answer the settings' defaults while no settings exist.
    AppLayerSettings current;
    // One bit per screen edge: top 1, left 2, bottom 4, right 8. Top and bottom together give 1 +
    // 4 = 5.
    current.deferSystemGesturesMode = (DurezDeferSystemGesturesTop() ? 1 : 0) | (DurezDeferSystemGesturesLeft() ? 2 : 0) |
                                      (DurezDeferSystemGesturesBottom() ? 4 : 0) |
                                      (DurezDeferSystemGesturesRight() ? 8 : 0);
    current.hideHomeButton = DurezHideHomeIndicator();
    current.useOSAutorotation = DurezGetUseOSAutorotation();
    current.appInBackgroundBehavior = DurezGetBackgroundBehavior();
    return current;
}

// The value of a key of the expected kind; false (and `wrong` set) when present with another kind.
bool ReadBool(const rapidjson::Value& object, const char* key, bool& out, bool& present, bool& wrong)
{
    // Tells whether the key exists, whatever its kind, so it is true for a key of the wrong kind
    // too. In both failing cases `out` keeps the value it came with, which is how an absent key
    // gets its default.
    present = object.HasMember(key);
    if (!present)
        return false;
    if (!object[key].IsBool())
    {
        wrong = true;
        return false;
    }
    out = object[key].GetBool();
    return true;
}

// Goes on after a key of the wrong kind and only raises `wrong`, so `info` may then be half
// filled; the caller has to drop it. `wrong` is never set back to false here.
void ReadInfo(const rapidjson::Value& object, AppInfo& info, bool& wrong)
{
    bool present = false;
    ReadBool(object, "UIStatusBarHidden", info.statusBarHidden, present, wrong);
    ReadBool(object, "UIViewControllerBasedStatusBarAppearance", info.viewControllerBasedStatusBarAppearance, present,
             wrong);
    // `present` still belongs to the ReadBool call just above, so no other read may come between
    // them. The kind is tested again because `present` alone does not prove a boolean.
    info.hasViewControllerBasedStatusBarAppearance = present && object["UIViewControllerBasedStatusBarAppearance"].IsBool();
    if (object.HasMember("UIStatusBarStyle"))
    {
        if (object["UIStatusBarStyle"].IsString())
            info.statusBarStyle = object["UIStatusBarStyle"].GetString();
        else
            wrong = true;
    }
    if (object.HasMember("UILaunchStoryboardName"))
    {
        if (object["UILaunchStoryboardName"].IsString())
            info.launchStoryboardName = object["UILaunchStoryboardName"].GetString();
        else
            wrong = true;
    }
    if (object.HasMember("Durez_LoadingActivityIndicatorStyle"))
    {
        // IsInt accepts only whole numbers that fit 32 bits: 1 passes, while 1.0 is parsed as a
        // double and counts as the wrong kind.
        if (object["Durez_LoadingActivityIndicatorStyle"].IsInt())
            info.loadingIndicatorStyle = object["Durez_LoadingActivityIndicatorStyle"].GetInt();
        else
            wrong = true;
    }
    if (object.HasMember("UISupportedInterfaceOrientations"))
    {
        const rapidjson::Value& list = object["UISupportedInterfaceOrientations"];
        if (!list.IsArray())
            wrong = true;
        else
        {
            for (const rapidjson::Value& entry : list.GetArray())
            {
                if (entry.IsString())
                    info.supportedInterfaceOrientations.emplace_back(entry.GetString(), entry.GetStringLength());
                else
                    wrong = true;
            }
        }
    }
}
} // namespace

const AppInfo& LoadAppInfo(const std::string& bundlePath)
{
    // Reset and marked as loaded before anything can fail, so each early return leaves plain
    // defaults and GetAppInfo does not try a failed file again. References handed out earlier
    // point to this same object and see the new values.
    g_Info = AppInfo();
    g_InfoLoaded = true;
    if (bundlePath.empty())
        return g_Info;
    const std::string path = bundlePath + "/" + kInfoFileName;
    std::string bytes;
    std::string error;
    const BoundedFileResult result = ReadBoundedRegularFile(path, kMaxInfoFileSize, bytes, error);
    if (result == BoundedFileResult::kMissing)
    {
        WarningStringMsg("there is no '%s': the Info keys take their defaults", path.c_str());
        return g_Info;
    }
    if (result != BoundedFileResult::kRead)
    {
        WarningStringMsg("'%s' is not read (%s): the Info keys take their defaults", path.c_str(), error.c_str());
        return g_Info;
    }
    rapidjson::Document document;
    // The iterative parser keeps its state on the heap, so deeply nested input cannot exhaust the
    // call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
    if (document.HasParseError() || !document.IsObject())
    {
        WarningStringMsg("'%s' is not a JSON object: the Info keys take their defaults", path.c_str());
        return g_Info;
    }
    bool wrong = false;
    // Filled aside and moved into g_Info only when every key read was of the right kind; one bad
    // key therefore gives defaults for all of them.
    AppInfo info;
    ReadInfo(document, info, wrong);
    if (wrong)
    {
        WarningStringMsg("'%s' holds an Info key of the wrong type: the Info keys take their defaults", path.c_str());
        return g_Info;
    }
    g_Info = std::move(info);
    return g_Info;
}

const AppInfo& GetAppInfo()
{
    if (!g_InfoLoaded)
        LoadAppInfo(GetApplicationBundlePath());
    return g_Info;
}

void SetAppLayerSettingsOverride(const AppLayerSettings* settings)
{
    g_HasSettingsOverride = settings != nullptr;
    g_SettingsOverride = settings != nullptr ? *settings : AppLayerSettings();
}

int32_t GetDeferSystemGesturesMode()
{
    return CurrentSettings().deferSystemGesturesMode;
}

bool GetHideHomeButton()
{
    return CurrentSettings().hideHomeButton;
}

bool GetUseOSAutorotation()
{
    return CurrentSettings().useOSAutorotation;
}

uint32_t GetAppInBackgroundBehavior()
{
    // The conversion makes a negative setting large: -1 becomes 4294967295, which counts as above
    // 1 where the layer compares.
    return static_cast<uint32_t>(CurrentSettings().appInBackgroundBehavior);
}
