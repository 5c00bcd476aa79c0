// TargetMotionTracker and TargetMotionRecord (see TargetMotionTracker.h).

#include "Managed/Vevazuraduz/Core/TargetMotionTracker.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vevazuraduz
{
using RazezAraruz::Matrix4x4;
using RazezAraruz::Transform;

namespace
{
// Creates the map and the removal list on first use, so the methods below can use both without
// null checks whichever of them runs first.
TargetMotionTrackerStatics* Statics()
{
    TargetMotionTrackerStatics* statics =
        scripting::StaticsOf<TargetMotionTracker, TargetMotionTrackerStatics>();
    if (statics->s_Records == nullptr)
        statics->s_Records = MotionRecordMap::New();
    if (statics->s_RemovalList == nullptr)
        statics->s_RemovalList = TransformList::New();
    return statics;
}
} // namespace

// The move and window counters are not set here; Update relies on a new object starting with them
// at zero. The matrix passed in is the baseline for the first comparison.
TargetMotionRecord* TargetMotionRecord::New(std::int32_t frame, Matrix4x4 matrix)
{
    auto* record = static_cast<TargetMotionRecord*>(scripting::ObjectNew(ManagedClass()));
    if (record == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    record->m_WindowStart = frame;
    record->m_CreationFrame = frame;
    record->m_LastMatrix = matrix;
    record->PreferredClock = kLateClock;
    return record;
}

void TargetMotionRecord::Update(std::int32_t frame, std::int32_t clock, Matrix4x4 matrix)
{
    // A still target leaves here, before the window check, so it keeps its clock however many
    // frames pass. m_LastMatrix also stays as it was, so any difference the comparison tolerates
    // adds up over steps until it counts as a move.
    if (Matrix4x4::op_Equality(matrix, m_LastMatrix))
        return;
    if (clock == kLateClock)
        ++m_LateMoves;
    else if (frame != m_CreationFrame)
        ++m_FixedMoves;
    m_LastMatrix = matrix;
    // With 9 fixed moves the limit is 9 / 3 = 3, so 2 late moves give Fixed and 3 give Late. With
    // 4 or 5 fixed moves the limit is 1, and a single late move is enough for Late.
    const std::int32_t decision =
        m_FixedMoves >= 4 && m_LateMoves < m_FixedMoves / 3 ? kFixedClock : kLateClock;
    if (m_Windows == 0)
        PreferredClock = decision;
    // A window closes on a move, not on a timer: one started at frame 100 ends with the first move
    // seen at frame 130 or later.
    if (frame < m_WindowStart + kMotionWindowFrames)
        return;
    ++m_Windows;
    PreferredClock = decision;
    m_WindowStart = frame;
    // The seed favours the clock just chosen. After Late, the one late move means 6 fixed moves
    // are needed to switch; after Fixed, 3 more fixed moves without a late one are enough to stay.
    m_LateMoves = decision == kLateClock ? 1 : 0;
    m_FixedMoves = decision == kLateClock ? 0 : 1;
}

std::int32_t TargetMotionTracker::GetPreferredClock(Transform* target)
{
    return GetPreferredClockAt(target, RazezAraruz::Application::get_isPlaying(),
                               RazezAraruz::Time::get_frameCount());
}

std::int32_t TargetMotionTracker::GetPreferredClockAt(Transform* target, bool playing, std::int32_t frame)
{
    if (!playing || !RazezAraruz::Object::op_Implicit(target))
        return kLateClock;
    MotionRecordMap* records = Statics()->s_Records;
    TargetMotionRecord* record = nullptr;
    if (records->TryGetValue(target, record) && record != nullptr)
        return record->PreferredClock;
    // The current matrix becomes the baseline, so movement before this call never counts.
    records->Set(target, TargetMotionRecord::New(frame, target->get_localToWorldMatrix()));
    return kLateClock;
}

void TargetMotionTracker::OnClockStep(std::int32_t clock)
{
    OnClockStepAt(clock, RazezAraruz::Time::get_time(), RazezAraruz::Time::get_frameCount());
}

void TargetMotionTracker::OnClockStepAt(std::int32_t clock, float time, std::int32_t frame)
{
    TargetMotionTrackerStatics* statics = Statics();
    // The test ignores the clock: if both clocks step at the same time value, only the first call
    // is counted.
    if (time == statics->s_LastUpdateTime)
        return;
    statics->s_LastUpdateTime = time;
    TransformList* removals = statics->s_RemovalList;
    MotionRecordMap::Enumerator entries = statics->s_Records->GetEnumerator();
    while (entries.MoveNext())
    {
        // A destroyed transform is only queued here, since its matrix can't be read and removing
        // entries would disturb the running enumeration.
        if (!RazezAraruz::Object::op_Implicit(entries.m_Key))
            removals->Add(entries.m_Key);
        else
            entries.m_Value->Update(frame, clock, entries.m_Key->get_localToWorldMatrix());
    }
    for (std::int32_t i = removals->GetCount() - 1; i >= 0; --i)
        statics->s_Records->Remove(removals->GetItem(i));
    // The list is shared between steps, so it must be emptied to avoid keeping references to
    // destroyed transforms.
    removals->Clear();
}

void TargetMotionTracker::ClearRecords()
{
    TargetMotionTrackerStatics* statics = Statics();
    statics->s_Records->Clear();
    statics->s_LastUpdateTime = 0.0f;
}

TargetMotionRecord* TargetMotionTracker::RecordOf(Transform* target)
{
    TargetMotionRecord* record = nullptr;
    // Unlike GetPreferredClock, this never adds a record, and it can still find a destroyed target
    // until the next step drops it.
    if (target == nullptr || !Statics()->s_Records->TryGetValue(target, record))
        return nullptr;
    return record;
}

std::int32_t TargetMotionTracker::RecordCount()
{
    return Statics()->s_Records->GetCount();
}

#define SCRIPTING_MEMBERS_DEFINE TargetMotionRecord
#include "Managed/Vevazuraduz/Core/TargetMotionRecord.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TargetMotionTracker
#include "Managed/Vevazuraduz/Core/TargetMotionTracker.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::TargetMotionRecord, Vevazuraduz::kVevazuraduzNamespace, "TargetMotionRecord",
                Vevazuraduz::kVevazuraduzFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/TargetMotionRecord.members.inc"
}

SCRIPTING_CLASS(Vevazuraduz::TargetMotionTracker, Vevazuraduz::kVevazuraduzNamespace, "TargetMotionTracker",
                Vevazuraduz::kVevazuraduzFileName)
{
    // Abstract and sealed together are how .NET metadata marks a static class.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/TargetMotionTracker.members.inc"
}
