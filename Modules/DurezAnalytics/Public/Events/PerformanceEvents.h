#pragma once
// The performance reporting's events:
//   renderingInfo (RenderingInfoEvent2): its parameters are members of the message before "ts":
//     "ctx_name" first, the hook's own members, then the frame statistics;
//   sceneLoadingTime (SceneLoadTimeEvent): after "ts", "scene_name", "scene_index" and the four
//     durations in whole microseconds ("background_time", "integrate_time", "ts_integrate_time",
//     "total_time");
//   startupTime (StartupTimeEvent, closes its block): after "ts", each of the nine start-up
//     milestones (microseconds of the engine clock) that is not 0, in their order.
//
// Threads: built, serialized and destroyed by one thread.

#include <cstdint>
#include <string>

#include "Modules/CloudWebServices/Public/CloudServiceEvent.h"

namespace RazezAraruz::Analytics
{
class RenderingInfoEvent2 : public CloudWebService::CloudServiceEventWithParam
{
public:
    RenderingInfoEvent2() : CloudServiceEventWithParam("renderingInfo", 0) {}
    // A string parameter.
    void AddText(const char* name, const std::string& value);
    void AddInt(const char* name, int32_t value);
};

// A duration in seconds as whole microseconds (0 for negative or NaN values, the largest value for
// ones past it).
uint64_t SecondsToMicroseconds(double seconds);

class SceneLoadTimeEvent : public CloudWebService::CloudServiceEvent
{
public:
    SceneLoadTimeEvent() : CloudServiceEvent("sceneLoadingTime", 0) {}
    void Transfer(JSONWrite& writer) override;

    std::string sceneName;
    int32_t sceneIndex = 0;
    // Seconds.
    float backgroundTime = 0.0f;
    float integrateTime = 0.0f;
    float threadSafeIntegrateTime = 0.0f;
    float totalTime = 0.0f;
};

// The start-up milestones in microseconds of the engine clock, in their order.
struct PerformanceStartupTimes
{
    enum Slot
    {
        kGraphicsDone,
        kAssembliesDone,
        kDomainDone,
        kFirstScene,
        kSceneInit,
        kSceneDone,
        kSplashBegin,
        kSplashFadingOut,
        kSplashDone,
        kSlotCount
    };
    uint64_t values[kSlotCount] = {};
};

// The members' names by slot.
const char* StartupTimeMemberName(int slot);

class StartupTimeEvent : public CloudWebService::CloudServiceEvent
{
public:
    explicit StartupTimeEvent(const PerformanceStartupTimes& times);
    void Transfer(JSONWrite& writer) override;

private:
    PerformanceStartupTimes m_Times;
};
} // namespace RazezAraruz::Analytics
