#pragma once
// Samples.Showcase (a MonoBehaviour, in "Samples.dll"): a script's reach into its scene, shown from
// Start, one log line per step (the kShowcase... formats):
//   - its own components, found with GetComponent<T> and with the list form of GetComponents;
//   - a copy of its `prefab` field (named "<prefab>(Clone)"), re-parented under its `holder` field
//     keeping its world position;
//   - a coroutine that yields null, a WaitForSeconds, a WaitForFixedUpdate and a nested coroutine,
//     logging each step it resumes from, then that it finished;
//   - a Samples.ShowcaseAsset (a ScriptableObject) made with CreateInstance.
// Serialized fields, in stream order: prefab, holder (references set by the data builder); a
// missing prefab or holder logs that the step was skipped.
//
// Threads: the callbacks and coroutine steps run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kShowcaseClassName = "Showcase";
inline constexpr const char* kShowcaseFullName = "Samples.Showcase";
inline constexpr const char* kShowcaseAssetClassName = "ShowcaseAsset";

// The wait of the coroutine's WaitForSeconds step, in scaled seconds.
inline constexpr float kShowcaseWaitSeconds = 0.25f;

inline constexpr const char* kShowcaseFoundFormat =
    "Showcase found its Transform with GetComponent<Transform>: %s";
inline constexpr const char* kShowcaseListedFormat = "Showcase listed %d components on '%s'";
inline constexpr const char* kShowcaseInstantiatedFormat = "Showcase instantiated '%s'";
inline constexpr const char* kShowcaseReparentedFormat =
    "Showcase re-parented '%s' under '%s' at world position (%.3f, %.3f, %.3f), %s";
inline constexpr const char* kShowcaseSkippedFormat = "Showcase has no %s: that step is skipped";
inline constexpr const char* kShowcaseStepFormat = "Showcase coroutine resumed after %s";
inline constexpr const char* kShowcaseNestedStepFormat = "Showcase nested coroutine step %d";
inline constexpr const char* kShowcaseFinishedText = "Showcase coroutine finished";
inline constexpr const char* kShowcaseAssetFormat = "Showcase created a %s with value %d";

struct Showcase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Showcase, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Showcase.members.inc"
};

// Made by CreateInstance; its constructor sets the value.
struct ShowcaseAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(ShowcaseAsset, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/ShowcaseAsset.members.inc"
};
inline constexpr std::int32_t kShowcaseAssetValue = 42;

// The iterator enumerators a compiler makes for Steps and NestedSteps. State 0 has not started;
// m_Current is what was yielded last.
struct ShowcaseStepsEnumerator : scripting::Object
{
    SCRIPTING_OBJECT(ShowcaseStepsEnumerator, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/ShowcaseStepsEnumerator.members.inc"
};

inline scripting::Object* ShowcaseStepsEnumerator::GetCurrent()
{
    return m_Current;
}
struct ShowcaseNestedEnumerator : scripting::Object
{
    SCRIPTING_OBJECT(ShowcaseNestedEnumerator, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/ShowcaseNestedEnumerator.members.inc"
};

inline scripting::Object* ShowcaseNestedEnumerator::GetCurrent()
{
    return m_Current;
}
} // namespace Samples
