// Curves bound to script behaviour fields: float, bool and int fields of the managed instance, an int
// field declared as an enumeration rounded as one, object-reference fields for object curves (only
// objects of the field's class stored), the behaviour chosen by its script, one table per script class,
// and the tables dropped when the script domain unloads; clips compiling an enumeration field's curve
// as a discrete one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ScriptFieldBinding.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace bindingfixture
{
// The values match what the float writes below leave in the field: writing 1.4 must give 1, which
// is kRun. The type also drives the compile test, where a curve on a field of this type must come
// out discrete while one on a plain int must not.
enum class Mode : std::int32_t
{
    kWalk = 0,
    kRun = 1,
    kJump = 2,
};
// The members come from a list that is included three times: here to declare them in the class,
// below to define them, and last inside the registration body. A field added to the list reaches
// the three places together. The tests use speed, count, mode, flag and target.
struct AnimatedScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AnimatedScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/AnimatedScript.members.inc"
};
// It has a speed field, like AnimatedScript, but none called mode. The shared name shows that
// tables are kept per class, and the absent one that a curve is judged by the fields of its own
// script.
struct OtherScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(OtherScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Director/Tests/OtherScript.members.inc"
};
} // namespace bindingfixture

// The enumeration is registered under its own name in the test assembly, which lets a field of
// this type be told from a plain int32 field although both store the same underlying type.
SCRIPTING_DECLARE_VALUE_TYPE(bindingfixture::Mode)
SCRIPTING_VALUE_TYPE(bindingfixture::Mode, "BindingFixture", "Mode", enginetests::kExportTestAssembly) {}
namespace bindingfixture
{
// Second pass over the member list, now for the definitions. The macro carries the class name and
// is defined again further down with OtherScript; as no #undef stands here, the included list has
// to clear it.
#define SCRIPTING_MEMBERS_DEFINE AnimatedScript
#include "Runtime/Animation/Director/Tests/AnimatedScript.members.inc"
} // namespace bindingfixture

// Third pass, which registers the members. The body lies outside the fixture namespace, so the
// using directive is needed for names such as Mode that the list may write without a qualifier.
SCRIPTING_CLASS(bindingfixture::AnimatedScript, "BindingFixture", "AnimatedScript",
                enginetests::kExportTestAssembly)
{
    using namespace bindingfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/AnimatedScript.members.inc"
}
namespace bindingfixture
{
#define SCRIPTING_MEMBERS_DEFINE OtherScript
#include "Runtime/Animation/Director/Tests/OtherScript.members.inc"
} // namespace bindingfixture

SCRIPTING_CLASS(bindingfixture::OtherScript, "BindingFixture", "OtherScript",
                enginetests::kExportTestAssembly)
{
    using namespace bindingfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Director/Tests/OtherScript.members.inc"
}

namespace
{
using bindingfixture::AnimatedScript;
using bindingfixture::OtherScript;

// Type ID put into the bindings that are built by hand here, and passed to CreateGenericBinding
// for the object curve.
constexpr int32_t kScriptClassID = 114;

// CRC-32 of the characters without the terminating zero. Field names and clip paths must be hashed
// just as the clip compiler does it, or the search of the compiled bindings by path would find
// nothing.
uint32_t Hash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

class ScriptFieldBindingTest : public enginetests::ScriptedEngineTest
{
protected:
    // The base class sets up first. Memory under the two labels is then left out of this test's
    // leak check, so what is allocated there may outlive the test.
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemTypeTree);
    }
    // Adds a behaviour that runs the managed class registered for T. Callers check the result for
    // null before they use it.
    template <class T>
    MonoBehaviour* Add(GameObject& object)
    {
        return AddScript(object, scripting::ManagedClassOf<T>::Get());
    }
    // A binding as a clip would carry it, holding the hash of the field and not its name. The
    // script reference is taken from the behaviour itself, and this is what lets the binder choose
    // among several behaviours. The path is a fixed 1, since the tests hand the target object to
    // the bind call themselves.
    static GenericBinding Binding(const MonoBehaviour& behaviour, const char* field, bool objectCurve = false)
    {
        GenericBinding binding;
        binding.path = 1;
        binding.attribute = Hash(field);
        binding.typeID = kScriptClassID;
        binding.script.SetInstanceID(behaviour.GetScriptPPtr().GetInstanceID());
        binding.isPPtrCurve = objectCurve ? 1 : 0;
        return binding;
    }
    // The cast goes through void*, so nothing checks the class: the behaviour must have been added
    // with Add<AnimatedScript>, otherwise the fields would be read from a wrong layout.
    static AnimatedScript& Managed(MonoBehaviour& behaviour)
    {
        return *static_cast<AnimatedScript*>(static_cast<void*>(behaviour.GetInstance()));
    }
};

TEST_F(ScriptFieldBindingTest, FieldsOfTheInstanceBindByKind)
{
    GameObject* object = NewGameObject("Scripted");
    MonoBehaviour* behaviour = Add<AnimatedScript>(*object);
    ASSERT_NE(behaviour, nullptr);
    GenericBindingRegistry& registry = *GetGenericBindingRegistry();
    // One field, the kind it must bind as, the float written through the binding and the float
    // that must be read back after conversion.
    struct Case
    {
        const char* field;
        BoundValueType type;
        float value;
        float readBack;
    };
    // The inputs tell the conversions apart. 2.5 must become 3, which truncation and rounding
    // halves to even would both make 2. 1.4 rounds to 1. -0.002 must set the flag, which neither a
    // test for positive values nor rounding to an integer would do; it then reads back as 1.
    const Case cases[] = {
        {"speed", BoundValueType::kFloat, 2.25f, 2.25f},
        {"count", BoundValueType::kInt, 2.5f, 3.0f},
        {"mode", BoundValueType::kEnum, 1.4f, 1.0f},
        {"flag", BoundValueType::kBool, -0.002f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // A fresh property for each case, so a bind that fills in nothing cannot pass on the
        // result of the case before.
        BoundProperty bound;
        ASSERT_TRUE(BindValue(registry, Binding(*behaviour, c.field), *object, bound)) << c.field;
        EXPECT_EQ(bound.valueType, c.type) << c.field;
        EXPECT_EQ(bound.targetObject, behaviour);
        EXPECT_TRUE(SetFloatValue(bound, c.value)) << c.field;
        EXPECT_EQ(GetFloatValue(bound), c.readBack) << c.field;
    }
    // The fields are also read straight from the managed instance. Reading back through the
    // binding alone would not show that the values reached the script.
    AnimatedScript& managed = Managed(*behaviour);
    EXPECT_EQ(managed.speed, 2.25f);
    EXPECT_EQ(managed.count, 3);
    EXPECT_EQ(managed.mode, bindingfixture::Mode::kRun);
    EXPECT_TRUE(managed.flag);

    // Three refusals: a name that no field has, a reference field asked for as a value and, last,
    // a float field asked for as an object reference. Kind of curve and kind of field have to
    // agree in both directions.
    BoundProperty none;
    EXPECT_FALSE(BindValue(registry, Binding(*behaviour, "missing"), *object, none));
    EXPECT_FALSE(BindValue(registry, Binding(*behaviour, "target"), *object, none))
        << "a reference field takes object curves only";
    EXPECT_FALSE(BindObjectReference(registry, Binding(*behaviour, "speed", true), *object, none));
}

TEST_F(ScriptFieldBindingTest, ObjectReferenceFieldsHoldOnlyObjectsOfTheirClass)
{
    GameObject* object = NewGameObject("Scripted");
    GameObject* other = NewGameObject("Target");
    MonoBehaviour* behaviour = Add<AnimatedScript>(*object);
    ASSERT_NE(behaviour, nullptr);
    BoundProperty bound;
    ASSERT_TRUE(BindObjectReference(*GetGenericBindingRegistry(), Binding(*behaviour, "target", true),
                                    *object, bound));
    EXPECT_EQ(bound.valueType, BoundValueType::kObjectReference);
    // A null reference reads as instance ID 0.
    EXPECT_EQ(GetObjectReference(bound), 0);
    EXPECT_TRUE(SetObjectReference(bound, other->GetInstanceID()));
    EXPECT_EQ(GetObjectReference(bound), other->GetInstanceID());
    // The field holds the managed counterpart of the native object, not its ID, so the comparison
    // is made between managed objects.
    EXPECT_EQ(ScriptingObjectPtr(Managed(*behaviour).target), ManagedObjectForNative(other));
    // False means here that nothing changed, not that the write was refused: the field already
    // holds this object.
    EXPECT_FALSE(SetObjectReference(bound, other->GetInstanceID())) << "the same object again";
    // An object of another class is stored as null. The call still returns true because the field
    // changes from the game object to null, and the ID read next is 0.
    EXPECT_TRUE(SetObjectReference(bound, behaviour->GetInstanceID())) << "a behaviour is no game object";
    EXPECT_EQ(GetObjectReference(bound), 0);
}

TEST_F(ScriptFieldBindingTest, TablesAreSharedPerClassAndDroppedWithTheDomain)
{
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    GameObject* third = NewGameObject("Third");
    MonoBehaviour* a = Add<AnimatedScript>(*first);
    MonoBehaviour* b = Add<AnimatedScript>(*second);
    MonoBehaviour* other = Add<OtherScript>(*third);
    ASSERT_TRUE(other != nullptr && a != nullptr && b != nullptr);
    GenericBindingRegistry& registry = *GetGenericBindingRegistry();
    // The registry is shared by the tests of the process, and tables built by earlier ones would
    // raise the counts below. Clearing them makes the counts start from 0.
    registry.ClearScriptTables();
    BoundProperty bound;
    // The first bind for the class adds its table and the second one, for another instance, finds
    // it again. The target must still be the instance on the object passed in, so a table may not
    // hold on to a behaviour.
    ASSERT_TRUE(BindValue(registry, Binding(*a, "speed"), *first, bound));
    EXPECT_EQ(bound.targetObject, a);
    ASSERT_TRUE(BindValue(registry, Binding(*b, "speed"), *second, bound));
    EXPECT_EQ(bound.targetObject, b);
    EXPECT_EQ(registry.GetScriptTableCount(), 1u) << "two behaviours of one class, one table";
    ASSERT_TRUE(BindValue(registry, Binding(*other, "speed"), *third, bound));
    EXPECT_EQ(bound.targetObject, other);
    EXPECT_EQ(registry.GetScriptTableCount(), 2u);
    // The write must land in OtherScript's own speed field. A table mixed up with that of
    // AnimatedScript could put it at the wrong place in the instance.
    SetFloatValue(bound, 4.0f);
    EXPECT_EQ(static_cast<OtherScript*>(static_cast<void*>(other->GetInstance()))->speed, 4.0f);

    // Runs the callbacks registered for the unload, without unloading the domain in this test. The
    // registry has to be among them, as its tables describe classes that go away with the domain.
    GlobalCallbacksGet()[kGlobalCallbackBeforeDomainUnload].InvokeAll();
    EXPECT_EQ(registry.GetScriptTableCount(), 0u) << "the domain unload drops the script tables";
}

// A clip's float curve on a script field declared as an enumeration compiles as a discrete curve, and
// so as an integer value of the animation set; the script's other fields, another script without the
// field and object curves do not. "m_Enabled" compiles under the script behaviour binding's custom type
// and binds the behaviour that runs the curve's script, not the first behaviour of the object.
TEST_F(ScriptFieldBindingTest, AnEnumerationFieldCompilesAsADiscreteCurve)
{
    // Script assets first, so the behaviours added below run them.
    MonoScript* scriptAsset = CreateMonoScriptForClass(scripting::ManagedClassOf<AnimatedScript>::Get());
    // Each class gets its own asset, and the instance IDs of the two are what the curves below
    // name as their script.
    MonoScript* otherAsset = CreateMonoScriptForClass(scripting::ManagedClassOf<OtherScript>::Get());
    ASSERT_TRUE(scriptAsset != nullptr && otherAsset != nullptr);
    Track(scriptAsset);
    Track(otherAsset);
    GameObject* object = NewGameObject("Scripted");
    // Added first on purpose: a binder that took the first behaviour of the object would pick this
    // one, and the m_Enabled check at the end would fail.
    MonoBehaviour* other = Add<OtherScript>(*object);
    MonoBehaviour* behaviour = Add<AnimatedScript>(*object);
    ASSERT_TRUE(other != nullptr && behaviour != nullptr);
    const int32_t script = scriptAsset->GetInstanceID();
    const int32_t otherScript = otherAsset->GetInstanceID();
    // The rest depends on this. If a behaviour ran some other script asset, a curve naming these
    // IDs would match nothing on the object.
    ASSERT_EQ(behaviour->GetScriptPPtr().GetInstanceID(), script);
    ASSERT_EQ(other->GetScriptPPtr().GetInstanceID(), otherScript);
    auto* clip = static_cast<AnimationClip*>(NewObjectOfType(AnimationClip::GetClassRuntimeType()));
    ASSERT_NE(clip, nullptr);
    // One curve to add and what its compiled binding must say. A script of 0 means that the curve
    // names none.
    struct Case
    {
        const char* path;
        const char* field;
        int32_t script;
        uint8_t discrete;
        uint8_t customType;
    };
    // The paths differ, so each binding can be found again whatever order the compiler gives them.
    // A alone is discrete. B is an int field but no enumeration, C a float, D names no field, E
    // asks the script without a mode field, and F has no script to look in.
    const Case cases[] = {
        {"A", "mode", script, 1, 0},
        {"B", "count", script, 0, 0},
        {"C", "speed", script, 0, 0},
        {"D", "missing", script, 0, 0},
        {"E", "mode", otherScript, 0, 0},
        {"F", "mode", 0, 0, 0},
        {"G", "m_Enabled", script, 0, uint8_t(kMonoBehaviourBindingID)},
    };
    // The same two keys, 0 at time 0 and 2 at time 1, serve for the seven curves. A difference in
    // the result can thus come only from the path, the field or the script.
    AnimationCurve keys;
    keys.m_Curve.push_back(Keyframe(0.0f, 0.0f));
    keys.m_Curve.push_back(Keyframe(1.0f, 2.0f));
    for (const Case& c : cases)
        ASSERT_TRUE(clip->AddFloatCurve(keys, c.path, MonoBehaviour::GetClassRuntimeType(), c.field,
                                        MonoScriptReference::FromInstanceID(c.script)))
            << c.path;
    // The bindings are read after this call, since it compiles the curves added above.
    vovoraz::EnsureMuscleClip(*clip);
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    const dynamic_array<GenericBinding>& bindings = clip->GetClipBindingConstant().genericBindings;
    ASSERT_EQ(bindings.size(), std::size(cases));
    const GenericBinding* enabled = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // A search by path hash. It ends in an assertion, so a curve that was dropped is reported
        // under its path instead of crashing on a null pointer.
        const GenericBinding* found = nullptr;
        for (const GenericBinding& b : bindings)
            if (b.path == Hash(c.path))
                found = &b;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->isDiscreteCurve, c.discrete);
        EXPECT_EQ(found->customType, c.customType);
        EXPECT_EQ(found->script.GetInstanceID(), c.script);
        // Case G is the one with a custom type. Its compiled binding is kept and bound to the
        // object at the end.
        if (c.customType != 0)
            enabled = found;
    }

    // The discrete curve is the set's one enumeration.
    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    AnimationClip* clips[] = {clip};
    AnimationSetBindings* set = vovoraz::CreateAnimationSetBindings(clips, 1, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_EnumerationCount, 1u);
    // Compares two truths: the value is an integer exactly when it comes from path A. An integer
    // on another path fails as well as a float on A.
    for (uint32_t v = 0; v < set->m_ValueCount; ++v)
        EXPECT_EQ(set->m_Values[v].kind == vovoraz::kSetValueInt, set->m_Values[v].path == Hash("A")) << v;
    // Given back to the allocator it was created with.
    vovoraz::DestroyAnimationSetBindings(set, allocator);

    // An object curve on the field is no discrete curve.
    GenericBinding reference;
    // Same path, script and field as case A, with only the object-curve flag turned on.
    vovoraz::CreateGenericBinding(vovoraz::GetGenericBindingContext(), "A", kScriptClassID,
                                  PPtr<Object>::FromInstanceID(script), "mode", true, reference);
    EXPECT_EQ(reference.isDiscreteCurve, 0);

    ASSERT_NE(enabled, nullptr);
    BoundProperty bound;
    // Uses the binding as the clip compiled it, not one built by hand, so compiling and binding
    // are checked together.
    ASSERT_TRUE(BindValue(*GetGenericBindingRegistry(), *enabled, *object, bound));
    EXPECT_EQ(bound.valueType, BoundValueType::kCustom);
    EXPECT_EQ(bound.targetObject, behaviour);
    // Writing 0 disables the behaviour of the curve's script; the other one on the same object has
    // to stay enabled.
    SetFloatValue(bound, 0.0f);
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_TRUE(other->GetEnabled());
}
// Script bindings merge by the scripts' managed class: two script assets of one class animate the same
// fields, so clips naming one or the other make one value; a script of another class stays apart. Without
// the scripting layer's class lookup only equal instance IDs merge.
TEST_F(ScriptFieldBindingTest, SetBindingsMergeScriptsOfOneClass)
{
    // Two assets for one class. They stand for the same fields but have different instance IDs,
    // which is the case that merging by class has to handle.
    MonoScript* first = CreateMonoScriptForClass(scripting::ManagedClassOf<AnimatedScript>::Get());
    MonoScript* second = CreateMonoScriptForClass(scripting::ManagedClassOf<AnimatedScript>::Get());
    MonoScript* other = CreateMonoScriptForClass(scripting::ManagedClassOf<OtherScript>::Get());
    ASSERT_TRUE(first != nullptr && second != nullptr && other != nullptr);
    Track(first);
    Track(second);
    Track(other);
    // With equal IDs the two would merge without the class lookup too, and the second case would
    // prove nothing.
    ASSERT_NE(first->GetInstanceID(), second->GetInstanceID());
    vovoraz::ClipMuscleConstant compiled; // marks the clips compiled; float bindings read nothing of it
    // Path, attribute and type are the same for each binding, which leaves the script as the one
    // thing that can keep two values apart.
    const auto speed = [](const MonoScript* script)
    {
        GenericBinding b;
        b.path = 1;
        b.attribute = Hash("speed");
        b.typeID = kScriptClassID;
        b.script.SetInstanceID(script->GetInstanceID());
        return b;
    };
    auto* a = static_cast<AnimationClip*>(NewObjectOfType(AnimationClip::GetClassRuntimeType()));
    auto* b = static_cast<AnimationClip*>(NewObjectOfType(AnimationClip::GetClassRuntimeType()));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    a->SetMuscleClip(&compiled, 1);
    b->SetMuscleClip(&compiled, 1);
    a->GetClipBindingConstant().genericBindings = {speed(first)};
    // The second asset's binding is put behind the other script's, at index 1. Its index then
    // differs from the 0 it has in the first clip, so a merged value must keep a separate index
    // for each clip.
    b->GetClipBindingConstant().genericBindings = {speed(other), speed(second)};
    AnimationClip* clips[] = {a, b};
    const ScriptFieldBindingServices* services = GetScriptFieldBindingServices();
    ASSERT_NE(services, nullptr);
    struct Case
    {
        const char* what;
        bool withServices;
        uint32_t values;
    };
    // Three bindings go in. By class, first and second fall together and leave 2 values; by
    // instance ID the 3 stay separate.
    const Case cases[] = {{"by class", true, 2}, {"by instance ID", false, 3}};
    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The services are global. They are swapped for the one call and put back before the first
        // assertion, because a failing ASSERT returns from the test and would leave later tests
        // without them.
        SetScriptFieldBindingServices(c.withServices ? services : nullptr);
        AnimationSetBindings* set = vovoraz::CreateAnimationSetBindings(clips, 2, allocator);
        SetScriptFieldBindingServices(services);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->m_ValueCount, c.values);
        // The first script's value: in A at 0 and, merged by class, in B at 1.
        for (uint32_t v = 0; v < set->m_ValueCount; ++v)
        {
            if (set->m_Values[v].script != first->GetInstanceID())
                continue;
            EXPECT_EQ(set->At(v, 0).index, 0);
            // -1 marks a clip that does not animate the value: without the class lookup the second
            // clip's binding belongs to a value of its own.
            EXPECT_EQ(set->At(v, 1).index, c.withServices ? 1 : -1);
        }
        ASSERT_EQ(set->m_FloatBindingCount, c.values);
        vovoraz::DestroyAnimationSetBindings(set, allocator);
    }
    // The clips are detached from the compiled constant before it goes out of scope, as it is a
    // local of this test.
    a->SetMuscleClip(nullptr, 0);
    b->SetMuscleClip(nullptr, 0);
}
} // namespace
