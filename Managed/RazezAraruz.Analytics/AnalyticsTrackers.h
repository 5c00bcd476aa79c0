#pragma once
// The analytics package's event trackers, "RazezAraruz.Analytics.dll": scene components that send
// analytics events without code.
//
// AnalyticsEventTracker (menu "Analytics/Analytics Event Tracker") sends its payload's event when its
// trigger fires: at a life-cycle message of its game object (triggerType 0; lifecycleEvent 1 awake,
// 2 start, 3 enable, 4 disable, 5 pausing, 6 resuming, 7 destroy), on a timer started by Start
// (triggerType 2: initialDelay, then every repeatInterval seconds, every frame for 0), or when
// TriggerEvent is called (any type). With applyRules the trigger first tests its rules: ruleMatch 0
// all pass (an empty list passes), 1 at least one passes, 2 none passes; each passing firing counts
// against repetitions (0: unlimited). A rule compares a value read from a scene object (a dotted path
// of public properties) with a fixed or read value by its declared type: text and booleans for
// (in)equality, numbers as doubles (equal within 1e-7; greater, less, between and between-or-equal),
// enumerations by their lower-case text, anything else by its own equality. A rule that cannot read
// its values fails and logs one warning, "Analytics rule {0} failed: {1}{2}".
//
// EventPayload.Send refuses an empty event name, a parameter with a value but no name, and required
// parameters whose group holds no value (the ungrouped ones each need theirs), raising Exception;
// otherwise it sends the trimmed name with the valid parameters' texts through
// StandardEventSender::SendWithLogging and answers its result.
//
// AnalyticsTracker (menu "Analytics/AnalyticsTracker") sends eventName through AnalyticsGateway at
// one life-cycle message (sendOn 1 awake, 2 start, 3 enable, 4 disable, 5 every pause change,
// 6 destroy; 0 only on request) with parameters read from scene objects along dotted paths of
// fields or properties (or static texts). The parameters are kept between sends and cleared only when
// the list of parameter names changes (its hash); SendOnly sends them without reading them again.
//
// Threads: the main thread (script code); the payloads' parameter dictionary is shared.

#include <cstdint>

#include "Managed/RazezAraruz.Analytics/StandardEventSender.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/List.h"

namespace RazezAraruz::Analytics
{
struct TrackedMember;
struct RuleValue;
struct TrackerRule;
struct RuleList;
struct TrackerTrigger;
struct PayloadParameter;
struct ParameterList;
struct EventPayload;
struct AnalyticsEventTracker;
struct TrackedMemberEntry;
struct TrackedMemberList;
struct AnalyticsTracker;
} // namespace RazezAraruz::Analytics

#define ANALYTICS_TRACKER_NAME(Type)                                                                         \
    SCRIPTING_MANAGED_NAME(RazezAraruz::Analytics::Type, "RazezAraruz.Analytics." #Type)
ANALYTICS_TRACKER_NAME(TrackedMember)
ANALYTICS_TRACKER_NAME(RuleValue)
ANALYTICS_TRACKER_NAME(TrackerRule)
ANALYTICS_TRACKER_NAME(RuleList)
ANALYTICS_TRACKER_NAME(TrackerTrigger)
ANALYTICS_TRACKER_NAME(PayloadParameter)
ANALYTICS_TRACKER_NAME(ParameterList)
ANALYTICS_TRACKER_NAME(EventPayload)
ANALYTICS_TRACKER_NAME(AnalyticsEventTracker)
ANALYTICS_TRACKER_NAME(TrackedMemberEntry)
ANALYTICS_TRACKER_NAME(TrackedMemberList)
ANALYTICS_TRACKER_NAME(AnalyticsTracker)
#undef ANALYTICS_TRACKER_NAME

namespace RazezAraruz::Analytics
{
// The fixed texts.
inline constexpr const char* kRuleFailedFormat = "Analytics rule {0} failed: {1}{2}";
inline constexpr const char* kRuleObjectFormat = " (on '{0}')";
inline constexpr const char* kRuleNoTargetValueMessage = "The rule's target has no value.";
inline constexpr const char* kRuleNoValueMessage = "The rule has no value to compare with.";
inline constexpr const char* kPayloadNoNameMessage = "The event to send has no name.";
inline constexpr const char* kPayloadUnnamedParameterMessage = "A parameter with a value has no name.";
inline constexpr const char* kPayloadRequiredMessage = "A required parameter has no value.";
inline constexpr const char* kDefaultGroupKey = "(ungrouped)";
inline constexpr const char* kDefaultStandardEventType = "custom_event";
// The declared type name that rule values of enumerations carry.
inline constexpr const char* kEnumTypeMarker = "enum";
// The assembly a rule value's declared type is looked up in first.
inline constexpr const char* kTrackerAssemblyName =
    "RazezAraruz.Analytics, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// Two numbers closer than this are equal.
inline constexpr double kRuleEpsilon = 1e-7;

enum TriggerType : std::int32_t
{
    kTriggerLifecycle = 0,
    kTriggerTimer = 2,
};
enum LifecycleEvent : std::int32_t
{
    kLifecycleAwake = 1,
    kLifecycleStart = 2,
    kLifecycleEnable = 3,
    kLifecycleDisable = 4,
    kLifecyclePaused = 5,
    kLifecycleResumed = 6,
    kLifecycleDestroy = 7,
};
enum RuleOperator : std::int32_t
{
    kRuleEqual = 0,
    kRuleNotEqual = 1,
    kRuleGreater = 2,
    kRuleGreaterOrEqual = 3,
    kRuleLess = 4,
    kRuleLessOrEqual = 5,
    kRuleBetween = 6,
    kRuleBetweenOrEqual = 7,
};
enum RuleMatch : std::int32_t
{
    kMatchAll = 0,
    kMatchAny = 1,
    kMatchNone = 2,
};

// A value read from a scene object: the target, then each '.'-separated public property in turn.
struct TrackedMember : scripting::Object
{
    SCRIPTING_OBJECT(TrackedMember, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/TrackedMember.members.inc"

    // A member with the text names of the given classes as its valid types.
    static TrackedMember* New(RazezAraruz::Object* target, const char* path,
                              std::initializer_list<scripting::ClassRecord*> validTypes = {});
};

struct RuleValue : scripting::Object
{
    SCRIPTING_OBJECT(RuleValue, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/RuleValue.members.inc"

    enum : std::int32_t
    {
        kFixed = 1,
        kRead = 2,
    };
    static RuleValue* NewFixed(const char* valueTypeName, const char* fixedValue);
    static RuleValue* NewRead(const char* valueTypeName, TrackedMember* target);
};

// What a rule's test found.
struct RuleOutcome
{
    bool pass = false;
    bool error = false;
    scripting::String* message = nullptr;
};

struct TrackerRule : scripting::Object
{
    SCRIPTING_OBJECT(TrackerRule, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/TrackerRule.members.inc"

    RuleOutcome Evaluate();
};

struct RuleList : scripting::Object
{
    SCRIPTING_OBJECT(RuleList, scripting::Object)
    using Rules = scripting::List<TrackerRule*>;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/RuleList.members.inc"
    static RuleList* New();
};

struct TrackerTrigger : scripting::Object
{
    SCRIPTING_OBJECT(TrackerTrigger, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/TrackerTrigger.members.inc"
    static TrackerTrigger* New();
    RuleList::Rules* Rules();
};

struct PayloadParameter : scripting::Object
{
    SCRIPTING_OBJECT(PayloadParameter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/PayloadParameter.members.inc"
    static PayloadParameter* New(const char* name, RuleValue* value, std::int32_t requirement = 0,
                                 const char* groupID = "");
};

struct ParameterList : scripting::Object
{
    SCRIPTING_OBJECT(ParameterList, scripting::Object)
    using Parameters = scripting::List<PayloadParameter*>;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/ParameterList.members.inc"
    static ParameterList* New();
};

struct EventPayloadStatics
{
    EventData* sendParameters; // shared by every payload, rebuilt on every send
};

struct EventPayload : scripting::Object
{
    SCRIPTING_OBJECT(EventPayload, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/EventPayload.members.inc"
    static EventPayload* New();
    ParameterList::Parameters* Parameters();
    static EventData* SendParameters();
};

struct AnalyticsEventTracker : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AnalyticsEventTracker, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/AnalyticsEventTracker.members.inc"
    void FireIfAllowed();
    void OnLifecycle(std::int32_t lifecycleEvent);
};

struct TrackedMemberEntry : scripting::Object
{
    SCRIPTING_OBJECT(TrackedMemberEntry, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/TrackedMemberEntry.members.inc"
    static TrackedMemberEntry* New(const char* paramName, RazezAraruz::Object* target,
                                   const char* memberPath);
    static TrackedMemberEntry* NewStatic(const char* paramName, const char* staticValue);
};

struct TrackedMemberList : scripting::Object
{
    SCRIPTING_OBJECT(TrackedMemberList, scripting::Object)
    using Entries = scripting::List<TrackedMemberEntry*>;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/TrackedMemberList.members.inc"
    static TrackedMemberList* New();
};

struct AnalyticsTracker : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AnalyticsTracker, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Analytics/AnalyticsTracker.members.inc"
    enum : std::int32_t
    {
        kSendOnRequest = 0,
        kSendAwake = 1,
        kSendStart = 2,
        kSendEnable = 3,
        kSendDisable = 4,
        kSendPauseChange = 5,
        kSendDestroy = 6,
    };
    void BuildParameters();
    void SendOn(std::int32_t moment);
};
} // namespace RazezAraruz::Analytics
