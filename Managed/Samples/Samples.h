#pragma once
// The sample assembly, "Samples.dll": script classes written against the managed core module, used
// by the player's sample scene, the data builder and the scripted-scene tests.
//
// Samples.LapRunner (a MonoBehaviour) logs each engine callback through Debug.Log, moves its
// transform along x by speed × Time.deltaTime in Update, and from Start runs a coroutine that waits
// kLapSeconds per lap (independent of speed) and then counts and logs the lap. Its serialized
// fields, in stream order: speed, lapCount (private, SerializeField), offset, label, checkpoints.
// The call counters are private and not serialized.
//
// Log lines: the k...Format constants below are printf formats; every line starts with the label
// ("" for a null label). Update, LateUpdate and FixedUpdate log their calls 1, 2 and 3 and then
// every kPeriodicLogInterval-th one (ShouldLogCall), with the call number in the text.
//
// Linking: the class registers itself from static initialisers, so a program takes the area's
// closure (`engine_link_areas(<target> ManagedSamples)`, an OBJECT library), like the core module.
//
// Threads: registration runs before main; the callbacks run on the main thread.

#include <cstdint>
#include <cstdio>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Samples
{
inline constexpr const char* kSamplesImageName = "Samples.dll";
inline constexpr const char* kSamplesNamespace = "Samples";
inline constexpr const char* kLapRunnerClassName = "LapRunner";
inline constexpr const char* kLapRunnerFullName = "Samples.LapRunner";

// The wait of one lap, in scaled seconds.
inline constexpr float kLapSeconds = 0.5f;
inline constexpr std::int32_t kPeriodicLogInterval = 60;

// %s is the label; %d the call or lap number; the three %.3f the position after the move.
inline constexpr const char* kAwakeFormat = "LapRunner '%s' Awake";
inline constexpr const char* kOnEnableFormat = "LapRunner '%s' OnEnable";
inline constexpr const char* kStartFormat = "LapRunner '%s' Start";
inline constexpr const char* kUpdateFormat = "LapRunner '%s' Update %d position (%.3f, %.3f, %.3f)";
inline constexpr const char* kLateUpdateFormat = "LapRunner '%s' LateUpdate %d";
inline constexpr const char* kFixedUpdateFormat = "LapRunner '%s' FixedUpdate %d";
inline constexpr const char* kLapFormat = "LapRunner '%s' lap %d";
// The host's pause and focus messages; %s after the label is "True" or "False".
inline constexpr const char* kPauseFormat = "LapRunner '%s' OnApplicationPause %s";
inline constexpr const char* kFocusFormat = "LapRunner '%s' OnApplicationFocus %s";

// The text of a printf format and its arguments, sized to fit (never cut); "" for a bad format.
template <class... Arguments>
std::string FormatText(const char* format, Arguments... arguments)
{
    const int length = std::snprintf(nullptr, 0, format, arguments...);
    if (length < 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, arguments...);
    return text;
}

// Whether call number `callNumber` (1 for the first call) is logged.
constexpr bool ShouldLogCall(std::int32_t callNumber)
{
    return (callNumber >= 1 && callNumber <= 3) || (callNumber > 0 && callNumber % kPeriodicLogInterval == 0);
}

struct LapRunner : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LapRunner, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/LapRunner.members.inc"
};
// LapRunner's lap loop, written out as the enumerator class a compiler makes for an iterator
// method ("LapRunner/LapLoopEnumerator", an IEnumerator). State 0 has not started; from 1 on it
// waits for a lap to end. m_Current is the WaitForSeconds yielded last.
struct LapLoopEnumerator : scripting::Object
{
    SCRIPTING_OBJECT(LapLoopEnumerator, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/LapLoopEnumerator.members.inc"
};

inline scripting::Object* LapLoopEnumerator::GetCurrent()
{
    return m_Current;
}
} // namespace Samples
