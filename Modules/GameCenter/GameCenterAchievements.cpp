#include "Modules/GameCenter/GameCenterAchievements.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "GameKit/GameKit.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "PlatformDependent/Linux/Foundation/NSLog.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
constexpr int32_t kAchievementsViewState = 1;

std::mutex g_CacheMutex;
// Null until the first successful load or report.
std::unique_ptr<std::map<std::string, gk::Achievement>> s_AchievementCache;
std::atomic<bool> s_ShowCompletionBanner{false};
std::unique_ptr<gk::GameCenterViewController> g_AchievementsView;

ScriptingStringPtr Text(const std::string& text)
{
    return NewManagedString(text.c_str());
}

void StoreInCache(const std::vector<gk::Achievement>& achievements, bool replace)
{
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    if (!replace && s_AchievementCache != nullptr)
        return;
    auto cache = std::make_unique<std::map<std::string, gk::Achievement>>();
    for (const gk::Achievement& achievement : achievements)
        (*cache)[achievement.identifier] = achievement;
    s_AchievementCache = std::move(cache);
}

bool HasCache()
{
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    return s_AchievementCache != nullptr;
}

using ProgressCallback = std::function<void(int32_t success)>;

// The achievement to report, if the new progress improves the cached one (the cache updated).
std::optional<gk::Achievement> TakeForReport(const std::string& identifier, double progress)
{
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    if (s_AchievementCache == nullptr)
        s_AchievementCache = std::make_unique<std::map<std::string, gk::Achievement>>();
    const auto it = s_AchievementCache->find(identifier);
    if (it != s_AchievementCache->end())
    {
        gk::Achievement& cached = it->second;
        if (cached.percentComplete >= 100.0 || cached.percentComplete >= progress)
            return std::nullopt;
        cached.showsCompletionBanner = s_ShowCompletionBanner;
        cached.percentComplete = progress;
        return cached;
    }
    gk::Achievement created;
    created.identifier = identifier;
    created.percentComplete = progress;
    created.showsCompletionBanner = s_ShowCompletionBanner;
    (*s_AchievementCache)[identifier] = created;
    return created;
}

// Reports one achievement; `done` gets 1 when the report went through, else 0.
void ReportSingleAchievement(const gk::Achievement& achievement, const ProgressCallback& done)
{
    gk::ReportAchievements({achievement}, [done](const gk::Error* error) { done(error == nullptr ? 1 : 0); });
}

void ReportProgressWithCache(double progress, const std::string& identifier, const ProgressCallback& done)
{
    const std::optional<gk::Achievement> report = TakeForReport(identifier, progress);
    if (!report)
    {
        done(0);
        return;
    }
    ReportSingleAchievement(*report, done);
}

// One description load's count of finished images.
struct DescriptionLoad
{
    GameCenterCallbackRef callback;
    int32_t total = 0;
    std::atomic<int32_t> images{0};
};
} // namespace

void GameCenterLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(callback);
    if (GKAchievementDescriptionClass() == nullptr)
        return;
    gk::LoadAchievementDescriptions(
        [held](const std::vector<gk::AchievementDescription>* descriptions, const gk::Error* error)
        {
            if (error != nullptr)
            {
                NSLog("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str());
                QueueGameCenterMethod("ClearAchievementDescriptions", 0);
                QueueGameCenterMethod("TriggerAchievementDescriptionCallback", held);
                return;
            }
            ScriptingThreadAttachScope attach(ScriptingGetDomain());
            const int32_t count = descriptions != nullptr ? static_cast<int32_t>(descriptions->size()) : 0;
            CallGameCenterMethod("ClearAchievementDescriptions", count);
            if (count == 0)
            {
                QueueGameCenterMethod("TriggerAchievementDescriptionCallback", held);
                return;
            }
            auto load = std::make_shared<DescriptionLoad>();
            load->callback = held;
            load->total = count;
            for (int32_t i = 0; i < count; ++i)
            {
                const gk::AchievementDescription& description = (*descriptions)[static_cast<size_t>(i)];
                GcAchievementDescriptionData data;
                data.m_Identifier = Text(description.identifier);
                data.m_Title = Text(description.title);
                data.m_AchievedDescription = Text(description.achievedDescription);
                data.m_UnachievedDescription = Text(description.unachievedDescription);
                data.m_Hidden = description.hidden ? 1 : 0;
                data.m_Points = description.maximumPoints;
                CallGameCenterMethod("SetAchievementDescription", &data, i);
                gk::LoadDescriptionImage(description,
                                         [load, i](const gk::Image* image, const gk::Error* imageError)
                                         {
                                             if (imageError == nullptr)
                                             {
                                                 ScriptingThreadAttachScope imageAttach(ScriptingGetDomain());
                                                 CallGameCenterMethod("SetAchievementDescriptionImage",
                                                                      TextureFromImage(image), i);
                                             }
                                             if (load->images.fetch_add(1) + 1 == load->total)
                                                 QueueGameCenterMethod(
                                                     "TriggerAchievementDescriptionCallback", load->callback);
                                         });
            }
        });
}

void GameCenterLoadAchievements(ScriptingObjectPtr callback)
{
    GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(callback);
    if (GKAchievementClass() == nullptr)
        return;
    gk::LoadAchievements(
        [held](const std::vector<gk::Achievement>* achievements, const gk::Error* error)
        {
            ScriptingThreadAttachScope attach(ScriptingGetDomain());
            ScriptingClassPtr element =
                ScriptingFindClass(kGameCenterAssembly, kGameCenterNamespace, "GcAchievementData");
            const size_t count = error == nullptr && achievements != nullptr ? achievements->size() : 0;
            if (error != nullptr)
                NSLog("Failed to load achievements %s\n", error->localizedDescription.c_str());
            ScriptingArrayPtr array =
                element != nullptr ? NewManagedArray(element, sizeof(GcAchievementData), count) : nullptr;
            if (error == nullptr && achievements != nullptr)
            {
                StoreInCache(*achievements, true);
                for (size_t i = 0; i < count && array != nullptr; ++i)
                {
                    const gk::Achievement& a = (*achievements)[i];
                    NSLog("Nr %d: %s - %d - %lld\n", static_cast<int>(i), a.identifier.c_str(),
                          a.IsCompleted() ? 1 : 0, static_cast<long long>(a.lastReportedDate));
                    auto* out = static_cast<GcAchievementData*>(
                        ManagedArrayElementAddress(array, i, sizeof(GcAchievementData)));
                    out->m_Identifier = Text(a.identifier);
                    out->m_PercentCompleted = a.percentComplete;
                    out->m_Completed = a.IsCompleted() ? 1 : 0;
                    out->m_Hidden = a.hidden ? 1 : 0;
                    out->m_LastReportedDate = static_cast<int32_t>(a.lastReportedDate);
                }
            }
            CallGameCenterMethod("AchievementCallbackWrapper", held->Object(), array);
        });
}

void GameCenterReportProgress(const char* identifier, double progress, ScriptingObjectPtr callback)
{
    GameCenterCallbackRef held = std::make_shared<GameCenterCallback>(callback);
    const std::string id = identifier != nullptr ? identifier : "";
    ProgressCallback done = [held](int32_t success)
    { QueueGameCenterMethod("ProgressCallbackWrapper", held, success); };
    if (GKAchievementClass() == nullptr)
        return;
    if (HasCache())
    {
        ReportProgressWithCache(progress, id, done);
        return;
    }
    gk::LoadAchievements(
        [progress, id, done](const std::vector<gk::Achievement>* achievements, const gk::Error* error)
        {
            if (error != nullptr || achievements == nullptr)
            {
                done(0);
                return;
            }
            StoreInCache(*achievements, false);
            ReportProgressWithCache(progress, id, done);
        });
}

void GameCenterResetAllAchievements()
{
    if (GKAchievementClass() == nullptr)
        return;
    gk::ResetAchievements(
        [](const gk::Error* error)
        { QueueGameCenterMethod("TriggerResetAchievementCallback", error == nullptr ? 1 : 0); });
}

void GameCenterShowDefaultAchievementBanner(bool show)
{
    s_ShowCompletionBanner = show;
}

void GameCenterShowAchievementsUI()
{
    if (GKGameCenterViewControllerClass() == nullptr)
        return;
    g_AchievementsView = std::make_unique<gk::GameCenterViewController>(
        []
        {
            // gameCenterViewControllerDidFinish: the screen goes, the focus comes back.
            DismissGameCenterView(g_AchievementsView.get());
            g_AchievementsView.reset();
            SetPlayerFocus(true);
        });
    g_AchievementsView->viewState = kAchievementsViewState;
    PresentGameCenterView(g_AchievementsView.get());
    SetPlayerFocus(false);
    g_AchievementsView->Present();
}

void ResetGameCenterAchievements()
{
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    s_AchievementCache.reset();
    s_ShowCompletionBanner = false;
    g_AchievementsView.reset();
}

bool GetCachedAchievementProgress(const char* identifier, double& percent)
{
    std::lock_guard<std::mutex> lock(g_CacheMutex);
    if (s_AchievementCache == nullptr || identifier == nullptr)
        return false;
    const auto it = s_AchievementCache->find(identifier);
    if (it == s_AchievementCache->end())
        return false;
    percent = it->second.percentComplete;
    return true;
}
