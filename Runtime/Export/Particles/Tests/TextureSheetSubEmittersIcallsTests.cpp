// The texture sheet animation and sub-emitters modules' calls on a live system: the sheet's integer
// and float clamps as rows, its frame curves kept below the sheet's end, the cycle count kept as a
// float and read back truncated (saturating beyond the int range), its flags; the sub-emitter list's
// count, add, remove and getters with their index checks and messages, the empty slot, destroyed
// emitters, and the waits and change flag of the list calls; the managed structs reaching their
// system.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Tests/LogCapture.h"

namespace
{
namespace tsa = icall::ParticleSystem::TextureSheetAnimationModule;
namespace sub = icall::ParticleSystem::SubEmittersModule;
using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
using enginetests::ExceptionMessage;
using particlebindings::Call;
using particlebindings::ExpectFlagsStoredAndReadBack;
using particlebindings::FlagRow;
using particlebindings::ParticleBindings;

using FloatSetter = void(ScriptingObjectPtr, float);
using FloatGetter = float(ScriptingObjectPtr);
using IntSetter = void(ScriptingObjectPtr, int32_t);
using IntGetter = int32_t(ScriptingObjectPtr);
using CurveCall = void(ScriptingObjectPtr, ScriptingMinMaxCurve*);
using AddCall = void(ScriptingObjectPtr, ScriptingObjectPtr, int32_t, int32_t);
using RemoveCall = void(ScriptingObjectPtr, int32_t);
using IndexIntGetter = int32_t(ScriptingObjectPtr, int32_t);
using IndexObjectGetter = ScriptingObjectPtr(ScriptingObjectPtr, int32_t);

// Returns a reference into the system's own module set, so a test can read the native field, or
// write it, without going through the calls under test.
UVModule& Sheet(ParticleSystem& system)
{
    return system.GetModules().uv;
}
SubModule& SubEmitters(ParticleSystem& system)
{
    return system.GetModules().sub;
}

TEST_F(ParticleBindings, TextureSheetIntegersAndFloatsAreClampedAndReadBack)
{
    ParticleSystem* system = NewSystem("Sheet");
    ScriptingObjectPtr self = Wrapper(system);
    using IntRow = particlebindings::ValueRow<int32_t>;
    // These readers look at the native field directly. A row can thus check what was stored
    // separately from what the getter returns, and a setter and getter sharing one mistake would
    // not cancel out.
    const auto tilesX = [](ParticleSystem& s) { return Sheet(s).tilesX; };
    const auto tilesY = [](ParticleSystem& s) { return Sheet(s).tilesY; };
    const auto animationType = [](ParticleSystem& s) { return Sheet(s).animationType; };
    const auto rowIndex = [](ParticleSystem& s) { return Sheet(s).rowIndex; };
    const auto mask = [](ParticleSystem& s) { return Sheet(s).uvChannelMask; };
    // A row holds the setter, the getter, the value written, the value expected and the native
    // reader. Tile counts have a floor of 1, so 0 and -7 both become 1. The animation type is held
    // within 0..1, so 2 becomes 1 and -1 becomes 0.
    const IntRow intRows[] = {
        {tsa::SetNumTilesX, tsa::GetNumTilesX, 0, 1, tilesX},
        {tsa::SetNumTilesX, tsa::GetNumTilesX, -7, 1, tilesX},
        {tsa::SetNumTilesX, tsa::GetNumTilesX, 6, 6, tilesX},
        {tsa::SetNumTilesY, tsa::GetNumTilesY, 0, 1, tilesY},
        {tsa::SetNumTilesY, tsa::GetNumTilesY, 4, 4, tilesY},
        {tsa::SetAnimationType, tsa::GetAnimationType, 2, 1, animationType},
        {tsa::SetAnimationType, tsa::GetAnimationType, -1, 0, animationType},
        {tsa::SetAnimationType, tsa::GetAnimationType, 1, 1, animationType},
        // The row and the channel mask are stored as given (the row beyond the sheet included).
        {tsa::SetRowIndex, tsa::GetRowIndex, 9, 9, rowIndex},
        {tsa::SetRowIndex, tsa::GetRowIndex, -3, -3, rowIndex},
        {tsa::SetUVChannelMask, tsa::GetUVChannelMask, 5, 5, mask},
        {tsa::SetUVChannelMask, tsa::GetUVChannelMask, -1, -1, mask},
    };
    particlebindings::ExpectValuesStoredAndReadBack<int32_t>(*system, self, intRows);

    using FloatRow = particlebindings::ValueRow<float>;
    const auto flipU = [](ParticleSystem& s) { return Sheet(s).flipU; };
    const auto flipV = [](ParticleSystem& s) { return Sheet(s).flipV; };
    // The multiplier calls work on the curve's scalar, so that is the field read for them.
    const auto frameScalar = [](ParticleSystem& s) { return Sheet(s).frameOverTime.scalar; };
    const auto startScalar = [](ParticleSystem& s) { return Sheet(s).startFrame.scalar; };
    // Flips are held within 0..1, and NaN ends up as 0 instead of being stored. The frame values
    // have 0 as their floor and kParticleFrameCurveLimit as their ceiling: 1 is lowered to the
    // limit while 0.75 passes unchanged.
    const FloatRow floatRows[] = {
        {tsa::SetFlipU, tsa::GetFlipU, 2.0f, 1.0f, flipU},
        {tsa::SetFlipU, tsa::GetFlipU, -0.5f, 0.0f, flipU},
        {tsa::SetFlipU, tsa::GetFlipU, 0.25f, 0.25f, flipU},
        {tsa::SetFlipV, tsa::GetFlipV, 3.0f, 1.0f, flipV},
        {tsa::SetFlipV, tsa::GetFlipV, std::numeric_limits<float>::quiet_NaN(), 0.0f, flipV},
        {tsa::SetStartFrameMultiplier, tsa::GetStartFrameMultiplier, -1.0f, 0.0f, startScalar},
        {tsa::SetStartFrameMultiplier, tsa::GetStartFrameMultiplier, 0.5f, 0.5f, startScalar},
        {tsa::SetFrameOverTimeMultiplier, tsa::GetFrameOverTimeMultiplier, 1.0f, kParticleFrameCurveLimit,
         frameScalar},
        {tsa::SetFrameOverTimeMultiplier, tsa::GetFrameOverTimeMultiplier, 0.75f, 0.75f, frameScalar},
    };
    particlebindings::ExpectValuesStoredAndReadBack<float>(*system, self, floatRows);
    // Getters return zero for a missing system instead of raising. For the tile count this differs
    // from what the setter can leave behind, since that is at least 1.
    EXPECT_EQ(Call<IntGetter>(tsa::GetNumTilesX)(nullptr), 0) << "no system";
    EXPECT_EQ(Call<FloatGetter>(tsa::GetFlipU)(nullptr), 0.0f) << "no system";
}

TEST_F(ParticleBindings, TextureSheetFrameCurvesStayBelowTheSheetsEnd)
{
    ParticleSystem* system = NewSystem("Frames");
    ScriptingObjectPtr self = Wrapper(system);
    using Row = particlebindings::CurveRow;
    // The return type is written out because a deduced one would drop the reference and hand back
    // a copy of the curve.
    const auto frameOverTime = [](ParticleSystem& s) -> MinMaxCurve& { return Sheet(s).frameOverTime; };
    const auto startFrame = [](ParticleSystem& s) -> MinMaxCurve& { return Sheet(s).startFrame; };
    // The last two values of a row are the minimum and maximum expected after clamping. The first
    // row takes its minimum from the system while the table is built, before any setter runs, so
    // it expects constant mode to leave that field alone. Each end is clamped by itself and the
    // ends are not exchanged: 2 and -2 become the limit and 0, leaving the minimum above the
    // maximum.
    const Row rows[] = {
        {tsa::SetFrameOverTime, tsa::GetFrameOverTime, kCurveModeConstant, 0.0f, 1.0f, frameOverTime,
         Sheet(*system).frameOverTime.minScalar, kParticleFrameCurveLimit},
        {tsa::SetFrameOverTime, tsa::GetFrameOverTime, kCurveModeRandomConstants, -1.0f, 5.0f, frameOverTime,
         0.0f, kParticleFrameCurveLimit},
        {tsa::SetStartFrame, tsa::GetStartFrame, kCurveModeRandomConstants, 0.25f, 0.5f, startFrame, 0.25f,
         0.5f},
        {tsa::SetStartFrame, tsa::GetStartFrame, kCurveModeRandomConstants, 2.0f, -2.0f, startFrame,
         kParticleFrameCurveLimit, 0.0f},
    };
    particlebindings::ExpectCurvesStoredAndReadBack(*system, self, rows);
}

TEST_F(ParticleBindings, TheCycleCountIsKeptAsAFloatAndReadBackTruncated)
{
    ParticleSystem* system = NewSystem("Cycles");
    ScriptingObjectPtr self = Wrapper(system);
    struct Row
    {
        int32_t written;
        float stored;
        int32_t read;
    };
    // Counts below 1 are raised to 1. INT32_MAX has no exact float form and rounds up to
    // 2147483648, one past the int range, so the getter has to saturate to return INT32_MAX again.
    const Row rows[] = {
        {0, 1.0f, 1},
        {-5, 1.0f, 1},
        {3, 3.0f, 3},
        {INT32_MAX, 2147483648.0f, INT32_MAX},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.written);
        Call<IntSetter>(tsa::SetCycleCount)(self, row.written);
        EXPECT_EQ(Sheet(*system).cycles, row.stored);
        EXPECT_EQ(Call<IntGetter>(tsa::GetCycleCount)(self), row.read);
    }

    // Stored data may hold any float of at least 1: truncated toward zero, saturating past the int
    // range instead of overflowing the conversion.
    struct StoredRow
    {
        float stored;
        int32_t read;
    };
    // 2147483520 is the largest float below 2147483648. It still fits an int32_t and must come
    // back exactly, while 3e9 and infinity are beyond the range and saturate.
    const StoredRow stored[] = {
        {2.75f, 2},
        {1.0f, 1},
        {3e9f, INT32_MAX},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {2147483520.0f, 2147483520},
    };
    for (const StoredRow& row : stored)
    {
        SCOPED_TRACE(row.stored);
        // The field is written directly because the setter takes an int32_t and could not produce
        // 2.75 or infinity.
        Sheet(*system).cycles = row.stored;
        EXPECT_EQ(Call<IntGetter>(tsa::GetCycleCount)(self), row.read);
    }
    EXPECT_EQ(Call<IntGetter>(tsa::GetCycleCount)(nullptr), 0) << "no system";
}

TEST_F(ParticleBindings, TextureSheetAndSubEmitterFlagsAreStoredAndReadBack)
{
    ParticleSystem* system = NewSystem("Flags");
    ScriptingObjectPtr self = Wrapper(system);
    // Each row pairs a setter and getter with a reader of the native flag, so storage and
    // read-back are checked separately.
    const FlagRow rows[] = {
        {tsa::SetEnabled, tsa::GetEnabled, [](ParticleSystem& s) { return Sheet(s).GetEnabled(); }},
        {tsa::SetUseRandomRow, tsa::GetUseRandomRow, [](ParticleSystem& s) { return Sheet(s).randomRow; }},
    };
    ExpectFlagsStoredAndReadBack(*system, self, rows);

    // The sub-emitters switch has a setter only.
    for (bool value : {true, false, true})
    {
        // With no getter to call, the native switch is read instead. The sequence true, false,
        // true changes the value at least once whatever it was before, so a setter without effect
        // would fail.
        Call<void(ScriptingObjectPtr, bool)>(sub::SetEnabled)(self, value);
        EXPECT_EQ(SubEmitters(*system).GetEnabled(), value);
    }
}

// Fixture for the list tests. It gives each test a fresh parent system with its wrapper, and its
// helpers go through the script calls instead of the native list, so that preparing a test uses
// the same path as the checks.
class SubEmitterCalls : public ParticleBindings
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, because creating systems and wrappers below relies on the
        // fixture it prepares.
        ParticleBindings::SetUp();
        parent = NewSystem("Parent");
        self = Wrapper(parent);
    }
    // Asks the script call, whose answer can differ from the native list's size: a lone entry
    // naming no system counts as 0. Tests that need the real size read the list itself.
    int32_t Count() { return Call<IntGetter>(sub::GetSubEmittersCount)(self); }
    // Takes a live system, since the wrapper is obtained from it. Tests of a null or destroyed
    // sub-emitter make the call themselves. Type and properties are passed on as they are, so a
    // test can send values such as 17 or -1.
    void Add(ParticleSystem* child, int32_t type, int32_t properties)
    {
        Call<AddCall>(sub::AddSubEmitter)(self, Wrapper(child), type, properties);
    }
    // The exception of a call, its class and message.
    static void ExpectRaised(const std::function<void()>& body, const char* className,
                             const std::string& message)
    {
        const ScriptingExceptionPtr raised = CatchManaged(body);
        EXPECT_EQ(ExceptionClassName(raised), className);
        // The message is compared as well as the class, because different causes in these tests
        // raise the same class.
        EXPECT_EQ(ExceptionMessage(raised), message);
    }

    ParticleSystem* parent = nullptr;
    // The managed wrapper of parent, passed as the first argument of the calls. No test in this
    // fixture destroys the parent, so it refers to a live system throughout.
    ScriptingObjectPtr self = nullptr;
};

TEST_F(SubEmitterCalls, AddAppendsEntriesStoredUncheckedAndRemoveKeepsTheOrder)
{
    ParticleSystem* a = NewSystem("A");
    ParticleSystem* b = NewSystem("B");
    ParticleSystem* c = NewSystem("C");
    EXPECT_EQ(Count(), 0);
    Add(a, kSubEmitterBirth, kSubEmitterInheritColor);
    Add(b, kSubEmitterManual, -1); // properties as given
    {
        // The capture lives only in this block, so the message it counts comes from the refused
        // add and not from the valid ones around it.
        LogCapture capture;
        // The refusal is a log message and not an exception: the call returns normally and the
        // list keeps its two entries.
        Add(c, 17, 0);
        EXPECT_EQ(capture.Count("Sub-emitter type 17"), 1u) << "a type without a count slot is refused";
        EXPECT_EQ(Count(), 2);
    }
    // The same system is accepted once its type is valid. It lands at index 2, since the refused
    // add left no gap.
    Add(c, kSubEmitterDeath, kSubEmitterInheritSize | kSubEmitterInheritLifetime);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Call<IndexIntGetter>(sub::GetSubEmitterType)(self, 1), kSubEmitterManual);
    EXPECT_EQ(Call<IndexIntGetter>(sub::GetSubEmitterProperties)(self, 1), -1);
    EXPECT_EQ(Call<IndexObjectGetter>(sub::GetSubEmitterSystem)(self, 2), Wrapper(c));
    EXPECT_FALSE(parent->GetState().ParticleStateChangedByScript) << "the list calls do not mark the system";

    // Removing index 1 from a, b, c leaves a, c. The entry for c moves from index 2 to index 1 and
    // has to take its type and its properties along, which the checks below read at the new index.
    Call<RemoveCall>(sub::RemoveSubEmitter)(self, 1);
    ASSERT_EQ(Count(), 2);
    const dynamic_array<SubEmitterData>& list = SubEmitters(*parent).subEmitters;
    // The native entries are compared by instance ID, which identifies the system without going
    // through the wrapper that the getter returns.
    EXPECT_EQ(list[0].emitter.GetInstanceID(), a->GetInstanceID());
    EXPECT_EQ(list[1].emitter.GetInstanceID(), c->GetInstanceID());
    EXPECT_EQ(Call<IndexIntGetter>(sub::GetSubEmitterType)(self, 0), kSubEmitterBirth);
    EXPECT_EQ(Call<IndexIntGetter>(sub::GetSubEmitterType)(self, 1), kSubEmitterDeath);
    EXPECT_EQ(Call<IndexIntGetter>(sub::GetSubEmitterProperties)(self, 1),
              kSubEmitterInheritSize | kSubEmitterInheritLifetime);
    EXPECT_EQ(Call<IndexObjectGetter>(sub::GetSubEmitterSystem)(self, 0), Wrapper(a));
    EXPECT_FALSE(parent->GetState().ParticleStateChangedByScript);
}

TEST_F(SubEmitterCalls, AnIndexOutsideTheListRaisesBeforeAnythingChanges)
{
    ParticleSystem* a = NewSystem("A");
    ParticleSystem* b = NewSystem("B");
    Add(a, kSubEmitterBirth, 0);
    Add(b, kSubEmitterBirth, 0);
    // The four lambdas share one signature, so a single table can drive them. The getters' results
    // are dropped because only the exception matters.
    const auto remove = [this](int32_t index) { Call<RemoveCall>(sub::RemoveSubEmitter)(self, index); };
    const auto system = [this](int32_t index)
    { Call<IndexObjectGetter>(sub::GetSubEmitterSystem)(self, index); };
    const auto type = [this](int32_t index) { Call<IndexIntGetter>(sub::GetSubEmitterType)(self, index); };
    const auto properties = [this](int32_t index)
    { Call<IndexIntGetter>(sub::GetSubEmitterProperties)(self, index); };
    struct Row
    {
        const char* name;
        std::function<void(int32_t)> call;
        int32_t index;
        const char* message;
    };
    // With two entries the valid indices are 0 and 1, and the message prints that range. 2 is the
    // first index past the end. Negative indices must be refused as well and must appear in the
    // message with their sign.
    const Row rows[] = {
        {"remove", remove, 2, "index (2) is out of bounds (0-1)"},
        {"remove", remove, -1, "index (-1) is out of bounds (0-1)"},
        {"system", system, 5, "index (5) is out of bounds (0-1)"},
        {"type", type, -3, "index (-3) is out of bounds (0-1)"},
        {"properties", properties, 2, "index (2) is out of bounds (0-1)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SCOPED_TRACE(row.index);
        ExpectRaised([&] { row.call(row.index); }, "System.IndexOutOfRangeException", row.message);
        // Counting after each row catches a remove that raises only after it has already erased an
        // entry.
        EXPECT_EQ(Count(), 2) << "nothing removed";
    }
}

TEST_F(SubEmitterCalls, TheEmptySlotCountsAsNoneAndAddReplacesIt)
{
    // What an old file with no sub-emitter reads as: one entry naming no system.
    SubEmitters(*parent).subEmitters.push_back(SubEmitterData());
    // The list has one element here, yet the call reports none, because a lone entry without a
    // system stands for an empty list.
    EXPECT_EQ(Count(), 0);
    // The upper bound in the message is the count minus 1. With a count of 0 that is -1, which
    // gives the odd-looking range 0--1.
    ExpectRaised([&] { Call<IndexIntGetter>(sub::GetSubEmitterType)(self, 0); },
                 "System.IndexOutOfRangeException", "index (0) is out of bounds (0--1)");
    ExpectRaised([&] { Call<RemoveCall>(sub::RemoveSubEmitter)(self, 0); }, "System.IndexOutOfRangeException",
                 "index (0) is out of bounds (0--1)");
    // The native size is read because the script count cannot tell the empty slot from an empty
    // list. Neither the count nor the refused remove may have dropped the slot.
    ASSERT_EQ(SubEmitters(*parent).subEmitters.size(), 1u) << "the slot stays until an add";

    ParticleSystem* child = NewSystem("Child");
    Add(child, kSubEmitterCollision, kSubEmitterInheritRotation);
    EXPECT_EQ(Count(), 1);
    // The size is still 1, so the add took over the empty slot. Appending would have given 2
    // entries, with the new one at index 1 instead of 0.
    ASSERT_EQ(SubEmitters(*parent).subEmitters.size(), 1u);
    EXPECT_EQ(SubEmitters(*parent).subEmitters[0].emitter.GetInstanceID(), child->GetInstanceID());
    EXPECT_EQ(Call<IndexIntGetter>(sub::GetSubEmitterType)(self, 0), kSubEmitterCollision);
}

TEST_F(SubEmitterCalls, ADestroyedEmitterReadsAsNull)
{
    ParticleSystem* kept = NewSystem("Kept");
    ParticleSystem* gone = NewSystem("Gone");
    Add(kept, kSubEmitterBirth, 0);
    Add(gone, kSubEmitterDeath, 0);
    // The wrapper has to be fetched while the system is alive. After the destruction below, gone
    // must not be dereferenced, but the wrapper can still be passed to calls.
    ScriptingObjectPtr goneWrapper = Wrapper(gone);
    DestroyGameObjectHierarchy(gone->GetGameObject());
    EXPECT_EQ(Count(), 2) << "only a lone entry is the empty slot";
    // The entry of the destroyed system stays in the list and only its lookup yields null. The
    // other entry therefore keeps its index, and callers have to expect null from a valid index.
    EXPECT_EQ(Call<IndexObjectGetter>(sub::GetSubEmitterSystem)(self, 1), nullptr);
    EXPECT_EQ(Call<IndexObjectGetter>(sub::GetSubEmitterSystem)(self, 0), Wrapper(kept));

    // A wrapper whose system is gone adds an entry naming no system.
    Call<AddCall>(sub::AddSubEmitter)(self, goneWrapper, kSubEmitterBirth, 0);
    ASSERT_EQ(Count(), 3);
    // An instance ID of 0 marks an entry that names no system. It still counts, giving 3, because
    // it is not alone in the list.
    EXPECT_EQ(SubEmitters(*parent).subEmitters[2].emitter.GetInstanceID(), 0);
    EXPECT_EQ(Call<IndexObjectGetter>(sub::GetSubEmitterSystem)(self, 2), nullptr);
}

TEST_F(SubEmitterCalls, MissingSystemsAndANullSubEmitterRaiseTheirOwnExceptions)
{
    ParticleSystem* child = NewSystem("Child");
    ScriptingObjectPtr childWrapper = Wrapper(child);
    // The null sub-emitter is reported first, even without a system.
    ExpectRaised([&] { Call<AddCall>(sub::AddSubEmitter)(nullptr, nullptr, 0, 0); },
                 "System.NullReferenceException", "subEmitter is null");
    ExpectRaised([&] { Call<AddCall>(sub::AddSubEmitter)(self, nullptr, 0, 0); },
                 "System.NullReferenceException", "subEmitter is null");
    // With a live sub-emitter given, the missing parent is what raises. The class is the same as
    // before, so only the message separates the two causes.
    ExpectRaised([&] { Call<AddCall>(sub::AddSubEmitter)(nullptr, childWrapper, 0, 0); },
                 "System.NullReferenceException", "");
    ExpectRaised([&] { Call<RemoveCall>(sub::RemoveSubEmitter)(nullptr, 0); },
                 "System.NullReferenceException", "");
    ExpectRaised([&] { Call<IndexObjectGetter>(sub::GetSubEmitterSystem)(nullptr, 0); },
                 "System.NullReferenceException", "");
    // Of the calls above, only the second was given this parent, and it must have left the list
    // empty.
    EXPECT_EQ(Count(), 0);
    // The count answers 0 for a missing system where the indexed getter raises, so a loop bounded
    // by the count simply does not run.
    EXPECT_EQ(Call<IntGetter>(sub::GetSubEmittersCount)(nullptr), 0) << "the count is lenient";
}

TEST_F(SubEmitterCalls, AddAndRemoveCompleteThePendingJobAndTheGettersDoNot)
{
    ParticleSystem* child = NewSystem("Child");
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    // Brings the parent into the state the test needs, with a simulation job scheduled and not yet
    // completed. It plays the system, adds it to the manager and schedules a frame of 0.02
    // seconds. The ASSERT returns from this lambda only, so the test body goes on after a failure.
    const auto schedule = [&]
    {
        parent->Play();
        manager.Add(*parent);
        ScheduleAll(manager, ParticleTestFrameTime(0.02f), 1.0f);
        ASSERT_TRUE(parent->jobPending);
    };
    schedule();
    // Adding changes the list of a system whose job is still pending, so the call has to complete
    // that job before it touches the data.
    Add(child, kSubEmitterBirth, 0);
    EXPECT_FALSE(parent->jobPending) << "add waits";
    // The add has used up the first job, so a new one is needed for the getters to have something
    // to leave pending.
    schedule();
    EXPECT_EQ(Call<IndexIntGetter>(sub::GetSubEmitterType)(self, 0), kSubEmitterBirth);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(parent->jobPending) << "getters do not wait";
    // The getters left the second job pending, so the remove can be tested against it without
    // scheduling a third.
    Call<RemoveCall>(sub::RemoveSubEmitter)(self, 0);
    EXPECT_FALSE(parent->jobPending) << "remove waits";
    EXPECT_FALSE(parent->GetState().ParticleStateChangedByScript);
}

TEST_F(ParticleBindings, TheManagedTextureSheetAndSubEmitterModulesActOnTheirSystem)
{
    using RazezAraruz::ParticleSystemSubEmittersModule;
    using RazezAraruz::ParticleSystemTextureSheetAnimationModule;
    ParticleSystem* system = NewSystem("Managed");
    ParticleSystem* child = NewSystem("Child");
    auto* managed = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(system));
    auto* managedChild = static_cast<RazezAraruz::ParticleSystem*>(Wrapper(child));
    // The managed module struct is a handle that carries its system in m_ParticleSystem. The
    // temporary returned by the property is therefore enough: the call acts on the system's native
    // module, as the next check reads.
    ParticleSystemTextureSheetAnimationModule::SetAnimationType(
        managed->get_textureSheetAnimation().m_ParticleSystem,
        RazezAraruz::ParticleSystemAnimationType::OneRow);
    EXPECT_EQ(Sheet(*system).animationType, kAnimationTypeOneRow);
    // No tile count was written in this test, so the 1 is the value a new system starts with.
    EXPECT_EQ(ParticleSystemTextureSheetAnimationModule::GetNumTilesX(
                  managed->get_textureSheetAnimation().m_ParticleSystem),
              1);
    ParticleSystemSubEmittersModule::AddSubEmitter(managed->get_subEmitters().m_ParticleSystem, managedChild,
                                                   kSubEmitterDeath, 0);
    EXPECT_EQ(
        ParticleSystemSubEmittersModule::GetSubEmittersCount(managed->get_subEmitters().m_ParticleSystem), 1);
    // The getter returns the very wrapper that was passed to the add, so managed code can compare
    // the two by reference.
    EXPECT_EQ(
        ParticleSystemSubEmittersModule::GetSubEmitterSystem(managed->get_subEmitters().m_ParticleSystem, 0),
        managedChild);

    // A value-initialised struct has no system in m_ParticleSystem, the state of a module struct
    // that was not obtained from a system.
    const ParticleSystemTextureSheetAnimationModule none{};
    const ScriptingExceptionPtr raised = CatchManaged(
        [&] { ParticleSystemTextureSheetAnimationModule::SetFlipU(none.m_ParticleSystem, 1.0f); });
    EXPECT_EQ(ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    // The getter answers with FullSheet for the missing system where the setter above raises, the
    // same split between lenient getters and strict setters that the native calls show.
    EXPECT_EQ(ParticleSystemTextureSheetAnimationModule::GetAnimationType(none.m_ParticleSystem),
              RazezAraruz::ParticleSystemAnimationType::FullSheet);
}
} // namespace
