#pragma once
// Vevazuraduz.TargetMotionTracker: on which clock each camera target moves, for the brain's smart
// update mode. A record per watched transform counts the moves seen after fixed steps and after late
// updates (a move is a change of localToWorldMatrix under the engine's Matrix4x4 ==); fixed moves in
// the frame the record was made are not counted. The decision is Fixed once there are at least 4
// fixed moves and fewer late moves than a third of them (integer division), else Late; it is taken
// continuously in the first window and then at the end of every 30-frame window, each new window
// starting with one move of the decided clock.
//
// GetPreferredClock answers Late outside play mode and for a missing or destroyed target (making no
// record), the record's clock for a watched target, and Late for a new one (whose record it makes).
// OnClockStep updates every record once per distinct Time.time, dropping destroyed targets.
// ClearRecords empties the map and forgets the last update's time (as at start-up), so the next
// step updates whatever its time. The ...At forms take the playing flag, time and frame count as
// arguments (the engine forms read Application.isPlaying, Time.time and Time.frameCount).
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vevazuraduz
{
// The update clocks, numbered as the registry's update filter numbers them.
inline constexpr std::int32_t kFixedClock = 0;
inline constexpr std::int32_t kLateClock = 1;
// Rendered frames per decision window.
inline constexpr std::int32_t kMotionWindowFrames = 30;

struct TargetMotionRecord : scripting::Object
{
    SCRIPTING_OBJECT(TargetMotionRecord, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/TargetMotionRecord.members.inc"

    static TargetMotionRecord* New(std::int32_t frame, RazezAraruz::Matrix4x4 matrix);
};

using MotionRecordMap = scripting::Dictionary<RazezAraruz::Transform*, TargetMotionRecord*>;
using TransformList = scripting::List<RazezAraruz::Transform*>;

struct TargetMotionTrackerStatics
{
    MotionRecordMap* s_Records;
    TransformList* s_RemovalList;
    float s_LastUpdateTime;
};

struct TargetMotionTracker : scripting::Object
{
    SCRIPTING_OBJECT(TargetMotionTracker, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/TargetMotionTracker.members.inc"

    static std::int32_t GetPreferredClockAt(RazezAraruz::Transform* target, bool playing, std::int32_t frame);
    static void OnClockStepAt(std::int32_t clock, float time, std::int32_t frame);
    // The record of a watched target, or null.
    static TargetMotionRecord* RecordOf(RazezAraruz::Transform* target);
    static std::int32_t RecordCount();
};
} // namespace Vevazuraduz
