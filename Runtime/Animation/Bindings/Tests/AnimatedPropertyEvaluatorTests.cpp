// The animated property evaluator: field paths bound against a managed class (own and base fields,
// embedded value fields, the types it writes, the paths it refuses), the writes per type, and
// evaluation of a clip's float curves into an object.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableExtensions.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Bindings/AnimatedPropertyEvaluator.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Vovoraz/CurveRecords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace evaluatorfixture
{
// The member list of each fixture type is included three times: here to declare the fields, later
// to define them, and last to register them with the runtime. A field changed in the list
// therefore changes in all three places. The tests bind x as a Single and y as a Double.
struct Inner
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Bindings/Tests/Inner.members.inc"
};
// Holds an Inner by value, so a path such as "outer.inner.x" ends at bytes inside the owning
// object and needs no pointer to be followed.
struct Outer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Bindings/Tests/Outer.members.inc"
};
// Gives Driven an inherited field, so that binding "baseValue" on a Driven has to look beyond the
// fields Driven declares itself.
struct Base : RazezAraruz::Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(Base, RazezAraruz::Playables::PlayableBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Bindings/Tests/Base.members.inc"
};
// Driven's statics.
struct DrivenStatics
{
    // Lives in the statics and not in the instance, so it has no offset inside a Driven; the path
    // "shared" must be refused.
    float shared;
};
// The object the tests animate. It derives from PlayableBehaviour through Base, which lets the
// same class serve as a plain target and as the behaviour of a ScriptPlayable.
struct Driven : Base
{
    SCRIPTING_OBJECT(Driven, Base)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Bindings/Tests/Driven.members.inc"
};
} // namespace evaluatorfixture

SCRIPTING_DECLARE_VALUE_TYPE(evaluatorfixture::Inner)
SCRIPTING_DECLARE_VALUE_TYPE(evaluatorfixture::Outer)
namespace evaluatorfixture
{
// The macro carries the type whose members are being defined. It gets a different value for the
// next type with no #undef in between, so each list has to undefine it itself.
#define SCRIPTING_MEMBERS_DEFINE Inner
#include "Runtime/Animation/Bindings/Tests/Inner.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Outer
#include "Runtime/Animation/Bindings/Tests/Outer.members.inc"
} // namespace evaluatorfixture

SCRIPTING_VALUE_TYPE(evaluatorfixture::Inner, "EvaluatorFixture", "Inner", enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Bindings/Tests/Inner.members.inc"
} SCRIPTING_VALUE_TYPE(evaluatorfixture::Outer, "EvaluatorFixture", "Outer", enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Bindings/Tests/Outer.members.inc"
}
namespace evaluatorfixture
{
#define SCRIPTING_MEMBERS_DEFINE Base
#include "Runtime/Animation/Bindings/Tests/Base.members.inc"
} // namespace evaluatorfixture

// The using directive in the body lets the included list name the fixture's types without
// qualifying them.
SCRIPTING_CLASS(evaluatorfixture::Base, "EvaluatorFixture", "Base", enginetests::kExportTestAssembly)
{
    using namespace evaluatorfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Bindings/Tests/Base.members.inc"
}
namespace evaluatorfixture
{
#define SCRIPTING_MEMBERS_DEFINE Driven
#include "Runtime/Animation/Bindings/Tests/Driven.members.inc"
} // namespace evaluatorfixture

SCRIPTING_CLASS(evaluatorfixture::Driven, "EvaluatorFixture", "Driven", enginetests::kExportTestAssembly)
{
    using namespace evaluatorfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Bindings/Tests/Driven.members.inc"
}

namespace
{
using evaluatorfixture::Driven;

// Reads the expected offset from the runtime's field metadata, so the binding tests hold no
// hard-coded layout and keep working when fields are added or moved.
int32_t OffsetOf(ScriptingClassPtr klass, const char* name)
{
    return ManagedFieldOffset(FindManagedField(klass, name));
}

class AnimatedPropertyEvaluatorTest : public enginetests::ScriptedEngineTest
{
protected:
    // Callers assert the result before use, because the allocation's result is handed on
    // unchecked.
    Driven* NewDriven()
    {
        return static_cast<Driven*>(ObjectNewApiStub(scripting::ManagedClassOf<Driven>::Get()));
    }
    // A clip of two float curves: "speed" from 0 at time 0 to 10 at time 1, "visible" one key of 1.
    AnimationClip* NewSpeedClip()
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
            nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        if (clip == nullptr)
            return nullptr;
        // Handed to the fixture before any curve is added, so the null returns further down do not
        // leave with an untracked clip.
        Track(clip);
        // The speed record is completely filled before the next one is added, so nothing relies on
        // this pointer staying valid while the curve array grows.
        FloatCurve* speed = AddCurveRecord(clip->GetFloatCurves());
        if (speed == nullptr)
            return nullptr;
        speed->attribute = "speed";
        AnimationCurveAddKey(speed->curve, CurveKeyInit(0.0f, 0.0f));
        AnimationCurveAddKey(speed->curve, CurveKeyInit(1.0f, 10.0f));
        FloatCurve* visible = AddCurveRecord(clip->GetFloatCurves());
        if (visible == nullptr)
            return nullptr;
        visible->attribute = "visible";
        // The value 1 lies above the 0.001 threshold for bools, so visible becomes true at
        // whatever time the clip is evaluated.
        AnimationCurveAddKey(visible->curve, CurveKeyInit(0.0f, 1.0f));
        return clip;
    }
};

// Registers a module for one test and puts the previous one back.
struct ScopedAnimationModule
{
    // The initializer reads the current module before the body replaces it; the other way round
    // the previous one would be lost.
    explicit ScopedAnimationModule(IAnimation* module) : previous(GetIAnimation()) { SetIAnimation(module); }
    // Also runs when a failed ASSERT returns early from the test, so later tests still find the
    // module they expect. The struct only borrows both pointers and deletes neither.
    ~ScopedAnimationModule() { SetIAnimation(previous); }
    IAnimation* previous;
};

// Follows one extension through the interface: create, prepare at a time, release. Prepare
// evaluates the clip's curves and writes the results straight into the object.
TEST_F(AnimatedPropertyEvaluatorTest, TheModulesPlayableExtensionIsTheClipsEvaluator)
{
    AnimationClip* clip = NewSpeedClip();
    ASSERT_NE(clip, nullptr);
    Driven* object = NewDriven();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(GetIAnimation(), nullptr);
    IAnimation& module = *GetIAnimation();
    EXPECT_EQ(module.CreatePlayableExtension(nullptr, object), nullptr) << "no clip, no extension";
    void* extension = module.CreatePlayableExtension(clip, object);
    ASSERT_NE(extension, nullptr);
    // Halfway between the keys the eased curve gives 10 (3 * 0.25 - 2 * 0.125) = 5.
    module.PreparePlayableExtension(extension, 0.5f, object);
    EXPECT_NEAR(object->speed, 5.0f, 1e-4f);
    EXPECT_TRUE(object->visible);
    // Time 1 would have written 10, so a speed that is still 5 proves that the null extension
    // wrote nothing.
    module.PreparePlayableExtension(nullptr, 1.0f, object); // nothing
    EXPECT_NEAR(object->speed, 5.0f, 1e-4f);
    // Release clears the caller's variable as well as freeing the evaluator, which is what makes
    // the second call harmless.
    module.ReleasePlayableExtension(extension);
    EXPECT_EQ(extension, nullptr);
    module.ReleasePlayableExtension(extension); // an empty slot stays empty
    EXPECT_EQ(extension, nullptr);
}

// Through a graph: the node's prepare pass writes its behaviour's fields at the node's local time, and
// the node's destruction frees the evaluator (the label check of the fixture sees a leak otherwise).
TEST_F(AnimatedPropertyEvaluatorTest, AScriptPlayablesExtensionDrivesItsBehaviourEachFrame)
{
    namespace mp = RazezAraruz::Playables;
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    AnimationClip* clip = NewSpeedClip();
    ASSERT_NE(clip, nullptr);
    // Lives until the end of the test, so the module is still registered while the node, the graph
    // and the director manager are torn down below.
    ScopedAnimationModule registered(GetAnimationModule());
    mp::PlayableGraph graph = mp::PlayableGraph::Create(scripting::StringNew("driven"));
    // The managed graph struct wraps the same handle as the native one. bit_cast compiles only
    // while both have the same size and are trivially copyable, so a change to either layout shows
    // up at build time.
    PlayableGraph* native = std::bit_cast<HPlayableGraph>(graph).Resolve();
    ASSERT_NE(native, nullptr);
    auto scripted = mp::ScriptPlayable<Driven>::Create(graph, 0);
    Playable* node = std::bit_cast<HPlayable>(scripted.m_Handle).Resolve();
    ASSERT_NE(node, nullptr);
    // Binding the clip makes the node create its extension through the registered module, so the
    // module has to be in place before this call.
    node->BindExtension(clip);
    ASSERT_NE(node->GetExtension(), nullptr);
    mp::ScriptPlayableOutput output = mp::ScriptPlayableOutput::Create(graph, scripting::StringNew("out"));
    // Makes the scripted node the source of an output, which joins it to the graph's evaluation
    // before the first frame runs.
    mp::PlayableOutputExtensions::SetSourcePlayable(output, scripted);
    Driven* behaviour = scripted.GetBehaviour();
    ASSERT_NE(behaviour, nullptr);
    // Each frame's prepare pass sees the node's time after that frame's delta: 0.25, 0.5, 0.75 on the
    // curve's flat-tangent ease (10 (3t^2 - 2t^3)).
    const float expected[] = {1.5625f, 5.0f, 8.4375f};
    // At 0.25 the ease gives 10 (0.1875 - 0.03125) = 1.5625, where a straight line would give 2.5.
    // The first and last values therefore also check the curve's shape; the middle one is 5 either
    // way.
    for (float speed : expected)
    {
        native->Evaluate(0.25, 0, 0);
        EXPECT_NEAR(behaviour->speed, speed, 1e-4f);
        EXPECT_TRUE(behaviour->visible);
    }
    // The node goes first and the pending pass completes its destruction before the graph and the
    // manager disappear. The behaviour pointer must not be used from here on.
    native->DestroyPlayable(std::bit_cast<HPlayable>(scripted.m_Handle));
    native->DestroyPendingPlayables();
    graph.Destroy();
    DestroyDirectorManager();
}

// Checks type and offset for each accepted path, then writes through one nested binding, then goes
// through the paths that must not bind.
TEST_F(AnimatedPropertyEvaluatorTest, PathsBindToTheFieldsTheyName)
{
    Driven* object = NewDriven();
    ASSERT_NE(object, nullptr);
    ScriptingClassPtr driven = scripting::ManagedClassOf<Driven>::Get();
    ScriptingClassPtr outer = scripting::ManagedClassOf<evaluatorfixture::Outer>::Get();
    ScriptingClassPtr inner = scripting::ManagedClassOf<evaluatorfixture::Inner>::Get();
    // Offsets of a value type's fields are counted as if the value were boxed, header included. An
    // embedded value has no header, so each nested step subtracts it once. With a header of 16,
    // outer at 40, inner at 24 and x at 16, the path ends at 40 + 8 + 0 = 48. The first term keeps
    // its header because bindings count from the start of the object.
    const int32_t header = static_cast<int32_t>(kScriptingBoxedDataOffset);
    struct Case
    {
        const char* path;
        AnimatedFieldType type;
        int32_t offset;
    };
    const Case cases[] = {
        {"speed", AnimatedFieldType::Single, OffsetOf(driven, "speed")},
        {"distance", AnimatedFieldType::Double, OffsetOf(driven, "distance")},
        {"visible", AnimatedFieldType::Bool, OffsetOf(driven, "visible")},
        {"baseValue", AnimatedFieldType::Single, OffsetOf(driven, "baseValue")},
        {"outer.inner.x", AnimatedFieldType::Single,
         OffsetOf(driven, "outer") + OffsetOf(outer, "inner") - header + OffsetOf(inner, "x") - header},
        {"outer.inner.y", AnimatedFieldType::Double,
         OffsetOf(driven, "outer") + OffsetOf(outer, "inner") - header + OffsetOf(inner, "y") - header},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        FieldPathBinding binding;
        ASSERT_TRUE(BindFieldPath(c.path, object, binding));
        EXPECT_EQ(binding.type, c.type);
        EXPECT_EQ(binding.offset, c.offset);
    }
    // The field reached through the path is the one written.
    FieldPathBinding binding;
    ASSERT_TRUE(BindFieldPath("outer.inner.x", object, binding));
    WriteField(binding, object, 4.5f);
    EXPECT_EQ(object->outer.inner.x, 4.5f);

    // A path must end exactly at an instance field of a writable type. "count" is a field, but not
    // of a type the evaluator writes; "outer" stops at a whole struct; "speed.x" goes on past a
    // plain value; "outer..x" has an empty segment.
    const char* refused[] = {"count",   "missing",       "next.speed", "outer", "outer.pad",
                             "speed.x", "outer.inner.z", "shared",     "",      "outer..x"};
    for (const char* path : refused)
    {
        SCOPED_TRACE(path);
        // The binding still holds the result of the earlier success. Only the return value is
        // checked, so callers should not read the binding after a refusal.
        EXPECT_FALSE(BindFieldPath(path, object, binding));
    }
    EXPECT_FALSE(BindFieldPath("speed", nullptr, binding));
}

// Covers the conversion from the curve's float to the stored type: a threshold for bools and a
// widening for doubles.
TEST_F(AnimatedPropertyEvaluatorTest, WritesPerFieldType)
{
    Driven* object = NewDriven();
    ASSERT_NE(object, nullptr);
    struct Case
    {
        const char* path;
        float value;
        bool visible;
    };
    // The test is |value| > 0.001, so the sign does not matter: -0.002 gives true. The comparison
    // is strict, so -0.001, exactly at the limit, gives false.
    const Case bools[] = {{"visible", 0.0005f, false},
                          {"visible", -0.002f, true},
                          {"visible", 0.0011f, true},
                          {"visible", -0.001f, false}};
    for (const Case& c : bools)
    {
        SCOPED_TRACE(c.value);
        FieldPathBinding binding;
        ASSERT_TRUE(BindFieldPath(c.path, object, binding));
        // Starts from the opposite value, so a write that does nothing fails the case.
        object->visible = !c.visible;
        WriteField(binding, object, c.value);
        unsigned char stored = 0;
        // Reads the raw byte, because managed code expects a bool to be stored as exactly 0 or 1,
        // and reading it as a C++ bool could hide any other value.
        std::memcpy(&stored, &object->visible, 1);
        EXPECT_EQ(stored, c.visible ? 1 : 0);
    }
    FieldPathBinding distance;
    ASSERT_TRUE(BindFieldPath("distance", object, distance));
    WriteField(distance, object, 0.25f);
    // 0.25 is exact in both float and double, so the widened value can be compared for equality.
    EXPECT_EQ(object->distance, 0.25);
}

// Mixes curves that bind with curves that do not, to show that the evaluator leaves out the latter
// and still drives the others.
TEST_F(AnimatedPropertyEvaluatorTest, EvaluatesTheClipsBoundCurves)
{
    auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
        nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
    ASSERT_NE(clip, nullptr);
    Track(clip);
    struct CurveCase
    {
        const char* attribute;
        int keys; // 1: a constant key of 7; 2: 0 at time 0 to 10 at time 1
    };
    // "missing" names no field and "count" has a type that is not written, so three of the five
    // curves become entries.
    const CurveCase curves[] = {{"speed", 2}, {"missing", 2}, {"distance", 1}, {"count", 2}, {"visible", 2}};
    for (const CurveCase& c : curves)
    {
        FloatCurve* record = AddCurveRecord(clip->GetFloatCurves());
        ASSERT_NE(record, nullptr);
        record->path = "Some/Path"; // not read
        record->attribute = c.attribute;
        AnimationCurveAddKey(record->curve, CurveKeyInit(0.0f, c.keys == 1 ? 7.0f : 0.0f));
        if (c.keys == 2)
            AnimationCurveAddKey(record->curve, CurveKeyInit(1.0f, 10.0f));
    }
    Driven* object = NewDriven();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(CreateAnimatedPropertyEvaluator(nullptr, object), nullptr);
    AnimatedPropertyEvaluator* evaluator = CreateAnimatedPropertyEvaluator(clip, object);
    ASSERT_NE(evaluator, nullptr);
    EXPECT_EQ(evaluator->GetEntryCount(), 3u); // speed, distance, visible
    // The count curve reaches 10 at time 1, so finding 3 afterwards shows that it was skipped and
    // not merely written with the same value.
    object->count = 3;
    evaluator->Evaluate(1.0f, object);
    EXPECT_NEAR(object->speed, 10.0f, 1e-4f);
    EXPECT_EQ(object->distance, 7.0);
    EXPECT_TRUE(object->visible);
    EXPECT_EQ(object->count, 3);
    // One key: its value at every time, whatever the wrap modes.
    evaluator->Evaluate(-50.0f, object);
    EXPECT_EQ(object->distance, 7.0);
    // Time -50 is a whole number of curve lengths before the first key, so holding the first key
    // and looping both give 0. The change from 10 shows that the value was written again.
    EXPECT_NEAR(object->speed, 0.0f, 1e-4f);
    evaluator->Evaluate(0.0f, nullptr); // nothing
    // The caller owns what CreateAnimatedPropertyEvaluator returns and has to free it here; the
    // evaluator is not tied to the lifetime of the clip or the object.
    DestroyAnimatedPropertyEvaluator(evaluator);
}
// The module hands the same evaluators out through its interface: a playable's extension is the
// evaluator of the clip it was bound with, prepared at the playable's time over its script instance.
TEST_F(AnimatedPropertyEvaluatorTest, TheModuleMakesAndFreesEvaluatorsForPlayables)
{
    auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
        nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
    ASSERT_NE(clip, nullptr);
    Track(clip);
    FloatCurve* record = AddCurveRecord(clip->GetFloatCurves());
    ASSERT_NE(record, nullptr);
    record->attribute = "speed";
    AnimationCurveAddKey(record->curve, CurveKeyInit(0.0f, 0.0f));
    AnimationCurveAddKey(record->curve, CurveKeyInit(1.0f, 10.0f));
    Driven* object = NewDriven();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(GetAnimationModule(), nullptr);
    VovorazAnimation& module = *GetAnimationModule();
    EXPECT_EQ(module.CreateAnimatedPropertyEvaluator(nullptr, object), nullptr);
    GameObject* notAClip = NewGameObject("NotAClip");
    ASSERT_NE(notAClip, nullptr);
    // The parameter accepts objects of other classes too, so the module has to check the class at
    // run time and answer null for anything that is not a clip.
    EXPECT_EQ(module.CreateAnimatedPropertyEvaluator(notAClip, object), nullptr);
    IAnimatedPropertyEvaluator* evaluator = module.CreateAnimatedPropertyEvaluator(clip, object);
    ASSERT_NE(evaluator, nullptr);
    evaluator->Evaluate(1.0f, object);
    EXPECT_NEAR(object->speed, 10.0f, 1e-4f);
    // Takes the holder by reference and empties it, so a repeated call finds nothing left to free.
    module.DestroyAnimatedPropertyEvaluator(evaluator);
    EXPECT_EQ(evaluator, nullptr);
    module.DestroyAnimatedPropertyEvaluator(evaluator); // an empty holder stays empty

    void* extension = module.CreatePlayableExtension(clip, object);
    ASSERT_NE(extension, nullptr);
    module.PreparePlayableExtension(extension, 0.5f, object);
    // The evaluator above left speed at 10, so reading 5 shows that the extension did its own
    // evaluation at time 0.5.
    EXPECT_NEAR(object->speed, 5.0f, 1e-4f);
    // Time 0 would give a speed of 0; the field keeps its 5 because there is no instance to write
    // to.
    module.PreparePlayableExtension(extension, 0.0f, nullptr); // no instance: nothing
    EXPECT_NEAR(object->speed, 5.0f, 1e-4f);
    module.ReleasePlayableExtension(extension);
    EXPECT_EQ(extension, nullptr);
}
} // namespace
