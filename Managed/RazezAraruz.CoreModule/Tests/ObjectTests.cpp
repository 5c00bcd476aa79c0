// RazezAraruz.Object, TrackedReference, DurezException, NoAllocHelpers, GameObject and Component on
// their own: recording natives registered under the members' signature texts stand in for the engine,
// so the tests see which internal calls a member makes, in which order and with which arguments.
// Wrappers are bound to small native stand-ins (a buffer whose instance ID sits at kFakeIDOffset).
//
// Internal-call slots resolve once per process, so every native is registered once, for the whole
// program, and reads what the running test asks of it from the recorder. Managed objects the natives
// answer with are also held in the test's own locals, where the collector sees them.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleNoAllocHelpers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace objecttests
{
namespace
{
using RazezAraruz::Component;
using RazezAraruz::GameObject;
using RazezAraruz::NoAllocHelpers;
using RazezAraruz::Quaternion;
using RazezAraruz::ScriptableObject;
using RazezAraruz::TrackedReference;
using RazezAraruz::Transform;
using RazezAraruz::Vector3;
using ManagedObject = RazezAraruz::Object;

// Native_GetOffset reports this value to the wrappers, and it has to match the real layout of
// FakeNative: the eight-byte header comes first, then the ID.
inline constexpr std::int32_t kFakeIDOffset = 8;

// A native object as far as the wrappers can tell: the instance ID at kFakeIDOffset.
struct FakeNative
{
    // The header keeps the ID away from offset 0. A read at the start of the object would return 0
    // and not the ID the test stored.
    std::int64_t header = 0;
    std::int32_t instanceID = 0;
};
// GetInstanceID reads raw memory at the reported offset, so a field added ahead of instanceID
// would make it return other bytes. This stops the build instead.
static_assert(offsetof(FakeNative, instanceID) == kFakeIDOffset);

// What the natives did and what they are to answer. Managed references here are copies of locals.
struct Recorder
{
    // The log is compared as a whole, so order and count matter. Native_AddComponent also works
    // out its answer index from it, which means that clearing the log restarts the answers at slot
    // 0.
    std::vector<std::string> calls;
    // While this is set, a call to the offset native is a test failure in itself. The counter
    // below still goes up, so a test can check either one.
    bool offsetCallForbidden = false;
    int offsetCalls = 0;
    ManagedObject* clone = nullptr;       // the clone natives' answer
    scripting::Array* found = nullptr;    // FindObjectsOfType's answer
    Component* component = nullptr;       // the single component queries' answer
    GameObject* owner = nullptr;          // Component.get_gameObject's answer
    // refuse and added share one index, with one slot per AddComponent call, so a refused call
    // needs a placeholder in added. Running past the end of refuse means no refusal; running past
    // the end of added means a null answer.
    std::vector<bool> refuse;             // AddComponent answers null where true, in call order
    std::vector<Component*> added;        // AddComponent answers otherwise
    // GetComponentsInternal's arguments: typedArray, recursive, includeInactive, towardParents, list.
    std::string queryArguments;
    scripting::ClassRecord* queriedClass = nullptr;
};
// The natives are plain functions without a context argument, so this single static is how a test
// reaches them. It outlives each test, and the fixture has to reset it.
Recorder& Rec()
{
    static Recorder recorder;
    return recorder;
}

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

// ---- Recording natives ----

std::int32_t Native_GetOffset()
{
    // ADD_FAILURE marks the test as failed without leaving the function, so the caller still gets
    // a usable offset and the test runs to its end.
    if (Rec().offsetCallForbidden)
        ADD_FAILURE() << "GetOffsetOfInstanceIDInCPlusPlusObject was called";
    ++Rec().offsetCalls;
    return kFakeIDOffset;
}
ManagedObject* Native_CloneSingle(ManagedObject*)
{
    // The source is ignored and the answer is whatever the test stored, which may be null, gone or
    // of another class. That is how the checks made after cloning are reached.
    Rec().calls.push_back("CloneSingle");
    return Rec().clone;
}
ManagedObject* Native_CloneSingleWithParent(ManagedObject*, Transform*, bool worldPositionStays)
{
    Rec().calls.push_back("CloneSingleWithParent(" + Flag(worldPositionStays) + ")");
    return Rec().clone;
}
ManagedObject* Native_InstantiateSingle(ManagedObject*, Vector3* position, Quaternion* rotation)
{
    // One number from each structure, cut to an integer, is enough to show that both arrived:
    // position (0, 2, 0) and rotation (0, 0, 0, 1) are logged as "InstantiateSingle(2,1)".
    Rec().calls.push_back("InstantiateSingle(" + std::to_string(static_cast<int>(position->y)) + "," +
                          std::to_string(static_cast<int>(rotation->w)) + ")");
    return Rec().clone;
}
scripting::Array* Native_FindObjectsOfType(scripting::SystemType* type)
{
    Rec().calls.push_back(std::string("FindObjectsOfType(") +
                          scripting::ClassGetName(scripting::ClassFromSystemType(type)) + ")");
    return Rec().found;
}
// Sets the count; a size beyond the backing array is refused, as the engine refuses it.
void Native_ResizeList(scripting::Object* list, std::int32_t size)
{
    auto* typed = static_cast<scripting::List<scripting::Object*>*>(list);
    Rec().calls.push_back("ResizeList(" + std::to_string(size) + ")");
    // Only the count is written. The backing array and its elements stay as they were, so an
    // element dropped by shrinking can still be found there. A refused size is logged but changes
    // nothing.
    if (size >= 0 && size <= typed->GetCapacity())
        typed->m_Size = size;
}
void Native_FastPath(GameObject*, scripting::SystemType* type, void* slotEnd)
{
    Rec().queriedClass = scripting::ClassFromSystemType(type);
    Component* answer = Rec().component;
    // slotEnd points just past the place for the answer, so the reference is written one reference
    // size before it. Writing at slotEnd itself would miss the slot and overwrite what follows it.
    // No class check is made on this path.
    std::memcpy(static_cast<unsigned char*>(slotEnd) - scripting::kReferenceSize, &answer, sizeof(answer));
}
scripting::Array* Native_GetComponentsInternal(GameObject*, scripting::SystemType* type, bool typedArray,
                                               bool recursive, bool includeInactive, bool towardParents,
                                               scripting::Object* resultList)
{
    Rec().queriedClass = scripting::ClassFromSystemType(type);
    // Each flag becomes one digit in parameter order, followed by L or - for the list. A typed,
    // non-recursive search that includes inactive objects and has no list reads "1010-".
    Rec().queryArguments = Flag(typedArray) + Flag(recursive) + Flag(includeInactive) + Flag(towardParents) +
                           (resultList != nullptr ? "L" : "-");
    // The list forms answer through the list, so there is no array to return. The list is left as
    // it was, since the tests look only at the arguments.
    if (resultList != nullptr)
        return nullptr;
    // As the engine: the searched class's array when typed, else Component[].
    scripting::Array* array =
        scripting::ArrayNew(typedArray ? Rec().queriedClass : Component::ManagedClass(), 1, nullptr);
    scripting::ArraySetReference(array, 0, Rec().component);
    return array;
}
void Native_ListInternal(Component*, scripting::SystemType* type, scripting::Object* results)
{
    Rec().queriedClass = scripting::ClassFromSystemType(type);
    // The "ForList" prefix sets this entry point apart from GetComponentsInternal, so a test can
    // see which of the two a list query went through.
    Rec().queryArguments = std::string("ForList") + (results != nullptr ? "L" : "-");
}
Component* Native_GetComponentInChildren(GameObject*, scripting::SystemType* type, bool includeInactive)
{
    Rec().queriedClass = scripting::ClassFromSystemType(type);
    Rec().queryArguments = "InChildren" + Flag(includeInactive);
    return Rec().component;
}
Component* Native_GetComponentInParent(GameObject*, scripting::SystemType* type)
{
    Rec().queriedClass = scripting::ClassFromSystemType(type);
    Rec().queryArguments = "InParent";
    return Rec().component;
}
GameObject* Native_GetGameObject(Component*)
{
    return Rec().owner;
}
Component* Native_AddComponent(GameObject*, scripting::SystemType* type)
{
    // The index is taken before the new entry is pushed, so the loop below counts only earlier
    // adds and not this one.
    const size_t index = Rec().calls.size();
    Rec().calls.push_back(std::string("Add(") + scripting::ClassGetName(scripting::ClassFromSystemType(type)) +
                          ")");
    // Calls before the adds (the creation) take no answer slot.
    size_t answer = 0;
    // rfind with position 0 is a prefix test. After "Create(made)" and "Add(Transform)" one entry
    // matches, so the next add uses slot 1 even though it is the third call in the log.
    for (size_t i = 0; i < index; ++i)
        answer += Rec().calls[i].rfind("Add(", 0) == 0 ? 1 : 0;
    // A refusal wins over whatever added holds in the same slot. Both vectors may be shorter than
    // the number of calls, hence the range checks.
    if (answer < Rec().refuse.size() && Rec().refuse[answer])
        return nullptr;
    return answer < Rec().added.size() ? Rec().added[answer] : nullptr;
}
void Native_CreateGameObject(GameObject* wrapper, scripting::String* name)
{
    std::string text;
    scripting::StringToUtf8(name, text);
    Rec().calls.push_back("Create(" + (name != nullptr ? text : std::string("null")) + ")");
    static FakeNative native;
    wrapper->m_CachedPtr = &native;
}

// The texts are the lookup keys, and each function has to have the signature its caller expects,
// as nothing visible here checks one against the other. This must run before a member resolves its
// slot.
void RegisterRecordingNatives()
{
    using scripting::InternalCallRegisterFunction;
    InternalCallRegisterFunction("RazezAraruz.Object::GetOffsetOfInstanceIDInCPlusPlusObject", &Native_GetOffset);
    InternalCallRegisterFunction("RazezAraruz.Object::Internal_CloneSingle", &Native_CloneSingle);
    InternalCallRegisterFunction("RazezAraruz.Object::Internal_CloneSingleWithParent",
                                 &Native_CloneSingleWithParent);
    // The key carries the suffix _Injected, unlike the managed member Internal_InstantiateSingle,
    // and this native receives pointers to the position and rotation instead of the structures.
    InternalCallRegisterFunction("RazezAraruz.Object::Internal_InstantiateSingle_Injected",
                                 &Native_InstantiateSingle);
    InternalCallRegisterFunction("RazezAraruz.Object::FindObjectsOfType", &Native_FindObjectsOfType);
    InternalCallRegisterFunction("RazezAraruz.NoAllocHelpers::Internal_ResizeList", &Native_ResizeList);
    InternalCallRegisterFunction("RazezAraruz.GameObject::GetComponentFastPath", &Native_FastPath);
    InternalCallRegisterFunction("RazezAraruz.GameObject::GetComponentsInternal", &Native_GetComponentsInternal);
    InternalCallRegisterFunction("RazezAraruz.GameObject::GetComponentInChildren",
                                 &Native_GetComponentInChildren);
    InternalCallRegisterFunction("RazezAraruz.GameObject::GetComponentInParent", &Native_GetComponentInParent);
    InternalCallRegisterFunction("RazezAraruz.GameObject::Internal_AddComponentWithType", &Native_AddComponent);
    InternalCallRegisterFunction("RazezAraruz.GameObject::Internal_CreateGameObject", &Native_CreateGameObject);
    InternalCallRegisterFunction("RazezAraruz.Component::get_gameObject", &Native_GetGameObject);
    InternalCallRegisterFunction("RazezAraruz.Component::GetComponentsForListInternal", &Native_ListInternal);
}

// ---- Wrappers ----

template <class T>
T* Wrapper(FakeNative* native)
{
    T* wrapper = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    wrapper->m_CachedPtr = native;
    return wrapper;
}
template <class T>
T* Destroyed()
{
    // A destroyed object is a managed wrapper that still exists but whose m_CachedPtr is null. No
    // other state marks it as gone.
    return Wrapper<T>(nullptr);
}

scripting::Exception* Catch(const std::function<void()>& body)
{
    // Managed exceptions travel as a C++ exception of this carrier type. Anything else thrown
    // passes through and fails the test, and a null return means that the body ran to its end.
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}
std::string ClassOf(scripting::Object* object)
{
    // Null becomes "none", so the tables can put "no exception" or "no array" in the same column
    // as a class name and compare once.
    if (object == nullptr)
        return "none";
    scripting::ClassRecord* klass = scripting::ObjectGetClass(object);
    return std::string(scripting::ClassGetNamespace(klass)) + "." + scripting::ClassGetName(klass);
}
std::string Utf8(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

class ManagedObjectTest : public ::testing::Test
{
protected:
    // The natives, and the metadata the tests use made before the first test's memory baseline (class
    // records, array classes and list instantiations stay for the process).
    static void SetUpTestSuite()
    {
        RegisterRecordingNatives();
        // Each class is described and gets its array class here, because a record first made in
        // the middle of a test would look like memory that the test left behind.
        for (scripting::ClassRecord* klass :
             {ManagedObject::ManagedClass(), GameObject::ManagedClass(), Transform::ManagedClass(),
              Component::ManagedClass(), RazezAraruz::Behaviour::ManagedClass(), ScriptableObject::ManagedClass(),
              TrackedReference::ManagedClass(), NoAllocHelpers::ManagedClass(),
              RazezAraruz::DurezException::ManagedClass()})
        {
            scripting::EnsureClassDescribed(klass);
            scripting::ArrayClassOf(klass, 1);
            // The class of a type object is the element class of the arrays passed to
            // ConstructWithComponents, so its array class is prepared as well.
            scripting::ArrayClassOf(scripting::ObjectGetClass(scripting::ClassGetSystemType(klass)), 1);
        }
        scripting::ArrayClassOf(scripting::ObjectClass(), 1);
        scripting::List<scripting::Object*>::New(1)->Add(nullptr);
        scripting::List<Transform*>::New(1);
        scripting::List<Component*>::New(1);
        // One exception is raised and dropped here so that whatever the first raise sets up for
        // the process also exists before the baseline.
        Catch([] { scripting::RaiseNullReference(); });
    }
    // The reset drops the answers and log of the previous test. The instance ID offset that
    // ManagedObject remembers is not covered by it and carries over between tests.
    void SetUp() override { Rec() = Recorder{}; }
    // The recorder is static and would otherwise go on holding pointers to managed objects after
    // the test's own locals, which keep them visible to the collector, are gone.
    void TearDown() override { Rec() = Recorder{}; }
};

// ---- Identity ----

TEST_F(ManagedObjectTest, EqualityFollowsReferencesAndGoneWrappersEqualNull)
{
    FakeNative nativeA, nativeB;
    ManagedObject* liveA = Wrapper<GameObject>(&nativeA);
    ManagedObject* liveB = Wrapper<GameObject>(&nativeB);
    ManagedObject* deadA = Destroyed<GameObject>();
    ManagedObject* deadB = Destroyed<Transform>();
    struct Case
    {
        const char* name;
        ManagedObject* left;
        ManagedObject* right;
        bool equal;
    };
    // Equality here is not transitive: deadA == null and null == deadB both hold, yet deadA ==
    // deadB does not. A gone wrapper equals null and itself, but two gone ones are still told
    // apart by reference, so code must not treat them as one value.
    const Case cases[] = {
        {"null == null", nullptr, nullptr, true},
        {"null == live", nullptr, liveA, false},
        {"live == null", liveA, nullptr, false},
        {"null == dead", nullptr, deadA, true},
        {"dead == null", deadA, nullptr, true},
        {"live == itself", liveA, liveA, true},
        {"two live", liveA, liveB, false},
        {"dead == itself", deadA, deadA, true},
        {"two dead", deadA, deadB, false},
        {"live == dead", liveA, deadA, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ManagedObject::op_Equality(c.left, c.right), c.equal) << c.name;
        EXPECT_EQ(ManagedObject::op_Inequality(c.left, c.right), !c.equal) << c.name;
    }
    // The static_cast gives the list a single element type, which a bare nullptr beside the
    // pointers would prevent. Null and a gone wrapper have to give the same answer in both
    // members.
    for (ManagedObject* object : {static_cast<ManagedObject*>(nullptr), deadA, liveA})
    {
        const bool alive = object == liveA;
        EXPECT_EQ(ManagedObject::IsAlive(object), alive);
        EXPECT_EQ(ManagedObject::op_Implicit(object), alive);
    }
}

TEST_F(ManagedObjectTest, EqualsTakesOnlyObjectsAndADestroyedWrapperEqualsNullAndItself)
{
    FakeNative native;
    ManagedObject* live = Wrapper<GameObject>(&native);
    ManagedObject* dead = Destroyed<GameObject>();
    ManagedObject* otherDead = Destroyed<GameObject>();
    scripting::Object* text = scripting::StringNew("text");
    struct Case
    {
        const char* name;
        ManagedObject* self;
        scripting::Object* other;
        bool equal;
    };
    // The string rows matter because a failed conversion to Object yields null, and a gone wrapper
    // equals null. If Equals did not separate a wrong type from a real null, dead.Equals("text")
    // would be true.
    const Case cases[] = {
        {"dead.Equals(null)", dead, nullptr, true},
        {"dead.Equals(string)", dead, text, false},
        {"dead.Equals(itself)", dead, dead, true},
        {"dead.Equals(other dead)", dead, otherDead, false},
        {"live.Equals(null)", live, nullptr, false},
        {"live.Equals(string)", live, text, false},
        {"live.Equals(itself)", live, live, true},
        {"live.Equals(dead)", live, dead, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.self->Equals(c.other), c.equal) << c.name;
}

TEST_F(ManagedObjectTest, InstanceIDOfADestroyedWrapperIsZeroWithoutAnInternalCall)
{
    // A gone wrapper has no native memory to read, so the member must answer 0 before it asks for
    // the offset. The forbidden flag reports a call at the point where it happens.
    Rec().offsetCallForbidden = true;
    ManagedObject* dead = Destroyed<GameObject>();
    EXPECT_EQ(dead->GetInstanceID(), 0);
    EXPECT_EQ(Rec().offsetCalls, 0);
}

TEST_F(ManagedObjectTest, InstanceIDIsReadAtTheReportedOffsetWhichIsAskedForOnce)
{
    FakeNative native;
    native.instanceID = -4242;
    ManagedObject* live = Wrapper<GameObject>(&native);
    // The offset is remembered for the whole process, so an earlier test may already have fetched
    // it. This has to be read before the first GetInstanceID; afterwards the offset is known and
    // the expected number of calls could not be worked out.
    const bool known = ManagedObject::KnownInstanceIDOffset() != RazezAraruz::kInstanceIDOffsetUnknown;
    EXPECT_EQ(live->GetInstanceID(), -4242);
    EXPECT_EQ(Rec().offsetCalls, known ? 0 : 1);
    EXPECT_EQ(ManagedObject::KnownInstanceIDOffset(), kFakeIDOffset);

    // Known now: reads make no call, and the class static holds the value.
    Rec().offsetCallForbidden = true;
    // Changing the ID in the native object shows that only the offset is remembered. The ID is
    // read again on each call, so 77 must come back instead of -4242.
    native.instanceID = 77;
    EXPECT_EQ(live->GetInstanceID(), 77);
    scripting::FieldRecord* field =
        scripting::ClassGetFieldFromName(ManagedObject::ManagedClass(), "InstanceIDOffset");
    ASSERT_NE(field, nullptr);
    // Starting from 0 makes sure that the 8 found below was written by the field read and was not
    // there before.
    std::int32_t stored = 0;
    ASSERT_TRUE(scripting::FieldGetStaticValue(field, &stored));
    EXPECT_EQ(stored, kFakeIDOffset);
}

// ---- Instantiate ----

struct InstantiateCase
{
    const char* name;
    std::function<ManagedObject*()> call;
    const char* exception; // "none" or the class raised
    // The exact engine calls in order. An empty list states that the member must fail before it
    // reaches the engine.
    std::vector<std::string> calls;
};

TEST_F(ManagedObjectTest, InstantiateChecksInOrderAndCallsTheRightClone)
{
    FakeNative sourceNative, parentNative, cloneNative;
    GameObject* source = Wrapper<GameObject>(&sourceNative);
    GameObject* deadSource = Destroyed<GameObject>();
    Transform* parent = Wrapper<Transform>(&parentNative);
    Transform* deadParent = Destroyed<Transform>();
    ScriptableObject* asset = Wrapper<ScriptableObject>(&sourceNative);
    GameObject* goodClone = Wrapper<GameObject>(&cloneNative);
    ScriptableObject* assetClone = Wrapper<ScriptableObject>(&cloneNative);
    GameObject* deadClone = Destroyed<GameObject>();
    const Vector3 position{0, 2, 0};
    const Quaternion rotation{0, 0, 0, 1};
    // This null has a static type, so overload resolution and template matching treat it as they
    // would a real GameObject source.
    GameObject* none = nullptr;

    const char* kArgument = "System.ArgumentException";
    const char* kDurez = "RazezAraruz.DurezException";
    const char* kCast = "System.InvalidCastException";
    struct Row
    {
        InstantiateCase c;
        // This is the answer for the clone natives. It is a good clone even in rows that expect no
        // call, so a missing argument check would end in success and show up as "none" instead of
        // the expected exception.
        ManagedObject* clone;
    };
    // The rows fix the order of the checks: null source first, then a scriptable object that is to
    // be placed, then the engine call, and last the checks on the clone. When a Transform is asked
    // for and a gone GameObject comes back, the cast fails first and gives InvalidCastException; a
    // gone clone of the right class gives DurezException. The generic form with only a parent
    // passes false, logged as "(0)".
    const Row rows[] = {
        // A null source fails before any internal call, in every form.
        {{"null", [&] { return ManagedObject::Instantiate(none); }, kArgument, {}}, goodClone},
        {{"null placed", [&] { return ManagedObject::Instantiate(none, position, rotation); }, kArgument, {}},
         goodClone},
        {{"null under parent", [&] { return ManagedObject::Instantiate(none, parent, true); }, kArgument, {}},
         goodClone},
        {{"null generic", [&] { return ManagedObject::Instantiate<GameObject>(none); }, kArgument, {}},
         goodClone},
        {{"null generic placed", [&] { return ManagedObject::Instantiate<GameObject>(none, position, rotation); },
          kArgument,
          {}},
         goodClone},
        // A null source with a gone parent is the one-argument form.
        {{"null under gone parent", [&] { return ManagedObject::Instantiate(none, deadParent, true); }, kArgument,
          {}},
         goodClone},
        // Scriptable objects clone, but not placed.
        {{"asset", [&] { return ManagedObject::Instantiate(static_cast<ManagedObject*>(asset)); }, "none",
          {"CloneSingle"}},
         assetClone},
        {{"asset generic", [&] { return ManagedObject::Instantiate<ScriptableObject>(asset); }, "none",
          {"CloneSingle"}},
         assetClone},
        {{"asset placed", [&] { return ManagedObject::Instantiate(asset, position, rotation); }, kArgument, {}},
         goodClone},
        // Parents: a gone or null one copies without it and ignores the flag.
        {{"gone parent", [&] { return ManagedObject::Instantiate(source, deadParent, true); }, "none",
          {"CloneSingle"}},
         goodClone},
        {{"null parent", [&] { return ManagedObject::Instantiate(source, static_cast<Transform*>(nullptr), true); },
          "none",
          {"CloneSingle"}},
         goodClone},
        {{"parent kept world", [&] { return ManagedObject::Instantiate(source, parent, true); }, "none",
          {"CloneSingleWithParent(1)"}},
         goodClone},
        {{"generic parent", [&] { return ManagedObject::Instantiate<GameObject>(source, parent); }, "none",
          {"CloneSingleWithParent(0)"}},
         goodClone},
        {{"placed", [&] { return ManagedObject::Instantiate(source, position, rotation); }, "none",
          {"InstantiateSingle(2,1)"}},
         goodClone},
        // A destroyed source passes the argument check; the engine decides.
        {{"gone source", [&] { return ManagedObject::Instantiate(deadSource); }, "none", {"CloneSingle"}},
         goodClone},
        // Clones that are null or gone.
        {{"null clone", [&] { return ManagedObject::Instantiate(source); }, kDurez, {"CloneSingle"}}, nullptr},
        {{"gone clone", [&] { return ManagedObject::Instantiate(source); }, kDurez, {"CloneSingle"}}, deadClone},
        {{"gone clone placed", [&] { return ManagedObject::Instantiate(source, position, rotation); }, kDurez,
          {"InstantiateSingle(2,1)"}},
         deadClone},
        {{"gone clone under parent", [&] { return ManagedObject::Instantiate(source, parent, false); }, kDurez,
          {"CloneSingleWithParent(0)"}},
         deadClone},
        // Generic forms: the strict cast; the one-argument form casts before the null-clone test.
        {{"generic wrong class", [&] { return ManagedObject::Instantiate<Transform>(parent); }, kCast,
          {"CloneSingle"}},
         goodClone},
        {{"generic gone wrong class", [&] { return ManagedObject::Instantiate<Transform>(parent); }, kCast,
          {"CloneSingle"}},
         deadClone},
        {{"generic gone clone", [&] { return ManagedObject::Instantiate<GameObject>(source); }, kDurez,
          {"CloneSingle"}},
         deadClone},
        {{"generic placed wrong class", [&] { return ManagedObject::Instantiate<Transform>(parent, position, rotation); },
          kCast,
          {"InstantiateSingle(2,1)"}},
         goodClone},
    };
    for (const Row& row : rows)
    {
        // The log is compared whole for each row, so entries of the previous row would make this
        // one fail.
        Rec().calls.clear();
        Rec().clone = row.clone;
        ManagedObject* result = nullptr;
        // If the call raises, result keeps its null and is not looked at. The exception class is
        // checked first, with "none" standing for a normal return.
        scripting::Exception* raised = Catch([&] { result = row.c.call(); });
        EXPECT_EQ(ClassOf(raised), row.c.exception) << row.c.name;
        EXPECT_EQ(Rec().calls, row.c.calls) << row.c.name;
        if (raised == nullptr)
        {
                // The member must hand back the very object the native answered with, not another
                // wrapper around the same native.
                EXPECT_EQ(result, row.clone) << row.c.name;
        }
    }
}

// The placed copy goes through a private member of the natural signature: reflection finds it with
// its structures by value, and calling it hands the internal call their copies by reference.
TEST_F(ManagedObjectTest, ThePlacedCopyIsAPrivateMemberTakingItsStructuresByValue)
{
    scripting::ClassRecord* klass = ManagedObject::ManagedClass();
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(klass, "Internal_InstantiateSingle", 3);
    ASSERT_NE(method, nullptr);
    const std::uint16_t flags = scripting::MethodGetFlags(method);
    // Both access constants are masked in before the comparison, so the method passes only if its
    // access is exactly private. Testing for the private bits alone could also accept another
    // access level.
    EXPECT_EQ(flags & (scripting::kMethodPublic | scripting::kMethodPrivate), scripting::kMethodPrivate);
    EXPECT_NE(flags & scripting::kMethodStatic, 0);
    const char* const expected[] = {"RazezAraruz.Object", "RazezAraruz.Vector3", "RazezAraruz.Quaternion"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        // TypeGetName returns a string that the caller owns, and each one has to be released with
        // RuntimeFree, as the return type's name is below.
        char* name = scripting::TypeGetName(scripting::MethodGetParamType(method, i));
        EXPECT_STREQ(name, expected[i]) << i;
        scripting::RuntimeFree(name);
    }
    char* result = scripting::TypeGetName(scripting::MethodGetReturnType(method));
    EXPECT_STREQ(result, "RazezAraruz.Object");
    scripting::RuntimeFree(result);

    FakeNative sourceNative, cloneNative;
    GameObject* source = Wrapper<GameObject>(&sourceNative);
    GameObject* clone = Wrapper<GameObject>(&cloneNative);
    // The second row differs in every component that is logged. A member that passed fixed or
    // stale values could match "InstantiateSingle(2,1)" but not also -7 and 0.
    const struct
    {
        Vector3 position;
        Quaternion rotation;
        const char* call;
    } rows[] = {
        {{0, 2, 0}, {0, 0, 0, 1}, "InstantiateSingle(2,1)"},
        {{5, -7, 3}, {0, 1, 0, 0}, "InstantiateSingle(-7,0)"},
    };
    for (const auto& row : rows)
    {
        Rec().calls.clear();
        Rec().clone = clone;
        Vector3 position = row.position;
        Quaternion rotation = row.rotation;
        // The source is a reference type and goes in as the object pointer itself, while the two
        // structures are passed by the address of their storage. Taking the address of source as
        // well would hand over a pointer to a local.
        void* arguments[] = {source, &position, &rotation};
        scripting::Exception* failure = nullptr;
        scripting::Object* answer = scripting::RuntimeInvoke(method, nullptr, arguments, 3, &failure);
        ASSERT_EQ(failure, nullptr) << row.call;
        // The return type is a reference type, so the answer is the object itself and nothing
        // needs unboxing.
        EXPECT_EQ(answer, clone) << row.call;
        EXPECT_EQ(Rec().calls, std::vector<std::string>{row.call});
        // The member passed copies: what the caller holds is untouched.
        EXPECT_EQ(position.y, row.position.y);
        EXPECT_EQ(rotation.w, row.rotation.w);
    }
}

TEST_F(ManagedObjectTest, AFailedStrictCastNamesBothTypes)
{
    FakeNative native, cloneNative;
    Transform* source = Wrapper<Transform>(&native);
    GameObject* clone = Wrapper<GameObject>(&cloneNative);
    // The source is a Transform but the engine answers with a GameObject, which is what makes the
    // strict cast of the generic form fail.
    Rec().clone = clone;
    scripting::Exception* raised = Catch([&] { ManagedObject::Instantiate<Transform>(source); });
    ASSERT_NE(raised, nullptr);
    const std::string message = Utf8(scripting::ExceptionGetMessage(raised));
    // Only the two type names are searched for, so the wording around them may change, but both
    // the actual and the wanted class must stay in the message.
    EXPECT_NE(message.find("RazezAraruz.GameObject"), std::string::npos) << message;
    EXPECT_NE(message.find("RazezAraruz.Transform"), std::string::npos) << message;
}

// ---- FindObjectsOfType ----

TEST_F(ManagedObjectTest, FindObjectsOfTypeFormsCastEachElementAndKeepNull)
{
    FakeNative nativeA, nativeB;
    GameObject* a = Wrapper<GameObject>(&nativeA);
    Transform* b = Wrapper<Transform>(&nativeB);
    // The engine's array has the element class Object whatever was searched for. The generic form
    // therefore has to build or obtain an array of the asked class, which the class name check
    // below relies on.
    scripting::Array* objects = scripting::ArrayNew(ManagedObject::ManagedClass(), 2, nullptr);
    scripting::ArraySetReference(objects, 0, a);
    scripting::ArraySetReference(objects, 1, a);
    scripting::Array* mixed = scripting::ArrayNew(ManagedObject::ManagedClass(), 2, nullptr);
    scripting::ArraySetReference(mixed, 0, a);
    scripting::ArraySetReference(mixed, 1, b);
    scripting::Array* empty = scripting::ArrayNew(ManagedObject::ManagedClass(), 0, nullptr);

    Rec().found = objects;
    scripting::Array* typed = ManagedObject::FindObjectsOfType<GameObject>();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(ClassOf(typed), "RazezAraruz.GameObject[]");
    ASSERT_EQ(scripting::ArrayLength(typed), 2u);
    EXPECT_EQ(scripting::ArrayGetReference(typed, 1), a);
    EXPECT_EQ(Rec().calls, std::vector<std::string>{"FindObjectsOfType(GameObject)"});
    // The single form returns the first element of the same engine search, here a.
    EXPECT_EQ(ManagedObject::FindObjectOfType<GameObject>(), a);

    // An element of another class is an error and is not skipped. With a GameObject at 0 and a
    // Transform at 1, the array form fails on element 1, and the single form asked for a Transform
    // fails on element 0 without looking further.
    Rec().found = mixed;
    EXPECT_EQ(ClassOf(Catch([] { ManagedObject::FindObjectsOfType<GameObject>(); })),
              "System.InvalidCastException");
    EXPECT_EQ(ClassOf(Catch([] { ManagedObject::FindObjectOfType<Transform>(); })), "System.InvalidCastException");

    // An empty answer and a null one stay distinct in the array form: the first gives an array of
    // the asked class with length 0, the second gives null. The single form returns null for both.
    Rec().found = empty;
    typed = ManagedObject::FindObjectsOfType<GameObject>();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(scripting::ArrayLength(typed), 0u);
    EXPECT_EQ(ClassOf(typed), "RazezAraruz.GameObject[]");
    EXPECT_EQ(ManagedObject::FindObjectOfType<GameObject>(), nullptr);
    EXPECT_EQ(ManagedObject::FindObjectOfType(scripting::ClassGetSystemType(GameObject::ManagedClass())), nullptr);

    Rec().found = nullptr;
    EXPECT_EQ(ManagedObject::FindObjectsOfType<GameObject>(), nullptr);
    EXPECT_EQ(ManagedObject::FindObjectOfType<GameObject>(), nullptr);
}

// ---- TrackedReference ----

TEST_F(ManagedObjectTest, TrackedReferencesCompareByHandle)
{
    // The handles are just two distinct addresses. They are compared and hashed, and the values
    // behind them play no part.
    int handleA = 0, handleB = 0;
    auto make = [](void* handle)
    {
        auto* reference = static_cast<TrackedReference*>(scripting::ObjectNew(TrackedReference::ManagedClass()));
        reference->m_Ptr = handle;
        return reference;
    };
    TrackedReference* first = make(&handleA);
    TrackedReference* second = make(&handleA);
    TrackedReference* other = make(&handleB);
    TrackedReference* empty = make(nullptr);
    TrackedReference* none = nullptr;
    struct Case
    {
        const char* name;
        TrackedReference* x;
        TrackedReference* y;
        bool equal;
    };
    // Two wrappers of one handle are equal here, unlike two RazezAraruz.Object wrappers, which are
    // compared by reference. A wrapper without a handle equals null in both directions.
    const Case cases[] = {
        {"two with one handle", first, second, true}, {"other handles", first, other, false},
        {"empty == null", empty, none, true},          {"null == empty", none, empty, true},
        {"live == null", first, none, false},          {"null == null", none, none, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TrackedReference::op_Equality(c.x, c.y), c.equal) << c.name;
        EXPECT_EQ(TrackedReference::op_Inequality(c.x, c.y), !c.equal) << c.name;
    }
    EXPECT_TRUE(first->Equals(second));
    EXPECT_FALSE(first->Equals(other));
    EXPECT_TRUE(empty->Equals(nullptr));
    // Something that is not a tracked reference is never equal, even to one without a handle.
    EXPECT_FALSE(empty->Equals(scripting::StringNew("x")));
    // Wrappers that are equal must hash alike, so the hash comes from the handle and not from the
    // wrapper. It is the low 32 bits of the address, so on a 64-bit platform different handles can
    // share a hash.
    EXPECT_EQ(first->GetHashCode(), second->GetHashCode());
    EXPECT_EQ(first->GetHashCode(),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&handleA))));
}

// ---- DurezException ----

TEST_F(ManagedObjectTest, DurezExceptionConstructorsSetTheResultCode)
{
    scripting::ClassRecord* klass = RazezAraruz::DurezException::ManagedClass();
    scripting::Exception* failure = nullptr;
    auto* plain = static_cast<scripting::Exception*>(scripting::ObjectNewConstructed(klass, &failure));
    ASSERT_EQ(failure, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Utf8(plain->m_Message), RazezAraruz::kDurezExceptionDefaultMessage);
    EXPECT_EQ(plain->m_HResult, RazezAraruz::kDurezExceptionResult);
    // The code has its top bit set and is negative as a signed 32-bit value, so it is cast to
    // unsigned before it is compared with the hexadecimal form.
    EXPECT_EQ(static_cast<std::uint32_t>(plain->m_HResult), 0x80004003u);

    // The constructors share the name ".ctor" and are told apart by parameter count: one takes the
    // message, two belong to the serialization form.
    scripting::MethodRecord* withMessage = scripting::ClassGetMethodFromName(klass, ".ctor", 1);
    scripting::MethodRecord* forSerialization = scripting::ClassGetMethodFromName(klass, ".ctor", 2);
    ASSERT_NE(withMessage, nullptr);
    ASSERT_NE(forSerialization, nullptr);
    // ObjectNew leaves the object unconstructed, so the constructor is invoked on it by hand, with
    // the object as the instance. This allows a chosen constructor to run, where
    // ObjectNewConstructed runs the one without parameters.
    auto* messaged = static_cast<scripting::Exception*>(scripting::ObjectNew(klass));
    void* arguments[] = {scripting::StringNew("boom")};
    scripting::RuntimeInvoke(withMessage, messaged, arguments, 1, &failure);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(Utf8(messaged->m_Message), "boom");
    EXPECT_EQ(messaged->m_HResult, RazezAraruz::kDurezExceptionResult);

    // The serialization constructor only runs the base's: no result code of its own.
    auto* restored = static_cast<scripting::Exception*>(scripting::ObjectNew(klass));
    void* serialized[] = {nullptr, nullptr};
    scripting::RuntimeInvoke(forSerialization, restored, serialized, 2, &failure);
    ASSERT_EQ(failure, nullptr);
    EXPECT_NE(restored->m_HResult, RazezAraruz::kDurezExceptionResult);
}

// ---- NoAllocHelpers ----

TEST_F(ManagedObjectTest, ResizeListChecksItsArgumentsAndLeavesTheArrayAlone)
{
    using List = scripting::List<scripting::Object*>;
    struct Case
    {
        const char* name;
        std::int32_t size;
        const char* exception;
        std::int32_t countAfter;
        bool reachesEngine;
    };
    // The list starts with two elements and a capacity of 4. Size 4 is still allowed and 5 is not;
    // size 2 equals the present count, so the member returns without calling the engine. In the
    // failing rows the count must still be 2.
    const Case cases[] = {
        {"to capacity", 4, "none", 4, true},
        {"beyond capacity", 5, "System.ArgumentException", 2, false},
        {"negative", -1, "System.ArgumentException", 2, false},
        {"same count", 2, "none", 2, false},
        {"shrink", 1, "none", 1, true},
    };
    for (const Case& c : cases)
    {
        List* list = List::New(4);
        scripting::Object* kept = scripting::StringNew("kept");
        list->Add(kept);
        list->Add(kept);
        // The array is remembered before the call, so the comparison below can show that the list
        // was resized in place and not given a new one.
        scripting::Array* items = list->m_Items;
        Rec().calls.clear();
        scripting::Exception* raised = Catch([&] { NoAllocHelpers::ResizeList(list, c.size); });
        EXPECT_EQ(ClassOf(raised), c.exception) << c.name;
        if (raised != nullptr)
        {
                // The same exception class is raised for too large and for negative sizes, so the
                // parameter name confirms that it is the size that was refused.
                EXPECT_EQ(Utf8(scripting::ExceptionGetParamName(raised)), "size") << c.name;
        }
        EXPECT_EQ(list->GetCount(), c.countAfter) << c.name;
        EXPECT_EQ(list->m_Items, items) << c.name;
        EXPECT_EQ(Rec().calls.size(), c.reachesEngine ? 1u : 0u) << c.name;
        // Shrinking leaves the dropped element in the backing array.
        EXPECT_EQ(scripting::ArrayGetReference(items, 1), kept) << c.name;
    }
    // The cast supplies the element type, which a bare nullptr could not. A null list is reported
    // ahead of the size check, with its own exception class and parameter name.
    scripting::Exception* raised = Catch([] { NoAllocHelpers::ResizeList(static_cast<List*>(nullptr), 0); });
    EXPECT_EQ(ClassOf(raised), "System.ArgumentNullException");
    EXPECT_EQ(Utf8(scripting::ExceptionGetParamName(raised)), "list");
}

TEST_F(ManagedObjectTest, EnsureListElemCountGivesThatManyDefaultElements)
{
    using List = scripting::List<scripting::Object*>;
    // The list begins full, with one element and a capacity of 1, so asking for 6 forces it to
    // grow. Index 0 must be null as well, which shows that "old" is cleared and not kept at the
    // front.
    List* list = List::New(1);
    list->Add(scripting::StringNew("old"));
    NoAllocHelpers::EnsureListElemCount(list, 6);
    EXPECT_EQ(list->GetCount(), 6);
    EXPECT_GE(list->GetCapacity(), 6);
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(list->GetItem(i), nullptr) << i;
    // A null list gives NullReferenceException here, while ResizeList raises ArgumentNullException
    // for it, so a caller that handles one does not handle the other.
    EXPECT_EQ(ClassOf(Catch([] { NoAllocHelpers::EnsureListElemCount(static_cast<List*>(nullptr), 1); })),
              "System.NullReferenceException");

    // SafeLength answers 0 for null instead of raising. The casts choose between the array and the
    // list form, which a plain nullptr would leave undecided.
    EXPECT_EQ(NoAllocHelpers::SafeLength(static_cast<scripting::Array*>(nullptr)), 0);
    EXPECT_EQ(NoAllocHelpers::SafeLength(scripting::ArrayNew(scripting::ObjectClass(), 3, nullptr)), 3);
    EXPECT_EQ(NoAllocHelpers::SafeLength(static_cast<List*>(nullptr)), 0);
    EXPECT_EQ(NoAllocHelpers::SafeLength(list), 6);
}

// ---- GameObject and Component ----

TEST_F(ManagedObjectTest, TheComponentQueriesPassTheirArgumentsAsTheTableGives)
{
    FakeNative goNative, componentNative;
    GameObject* gameObject = Wrapper<GameObject>(&goNative);
    Transform* transform = Wrapper<Transform>(&componentNative);
    Rec().component = transform;
    // The Component forms that forward to a game object get it through get_gameObject. Without an
    // owner they would raise before they made any query.
    Rec().owner = gameObject;
    auto* list = scripting::List<Transform*>::New(0);
    auto* components = scripting::List<Component*>::New(0);
    scripting::SystemType* transformType = scripting::ClassGetSystemType(Transform::ManagedClass());
    struct Case
    {
        const char* name;
        std::function<scripting::Array*()> call;
        const char* arguments; // typedArray, recursive, includeInactive, towardParents, list
        const char* arrayClass;
    };
    // The generic array forms ask for a typed array and get Transform[], while those taking a type
    // get Component[]. Non-recursive queries pass 1 for includeInactive, as in "0010-". The list
    // forms return nothing, so the comma expression supplies the null array that the common
    // signature needs. Component's own GetComponents<T>(list) goes to a separate internal call,
    // recorded as "ForListL".
    const Case cases[] = {
        {"GetComponents(type)", [&] { return gameObject->GetComponents(transformType); }, "0010-",
         "RazezAraruz.Component[]"},
        {"GetComponents(type, list)",
         [&] { return gameObject->GetComponents(transformType, components), nullptr; }, "0010L", "none"},
        {"GetComponents<T>()", [&] { return gameObject->GetComponents<Transform>(); }, "1010-",
         "RazezAraruz.Transform[]"},
        {"GetComponents<T>(list)", [&] { return gameObject->GetComponents<Transform>(list), nullptr; }, "0010L",
         "none"},
        {"GetComponentsInChildren(type, true)",
         [&] { return gameObject->GetComponentsInChildren(transformType, true); }, "0110-",
         "RazezAraruz.Component[]"},
        {"GetComponentsInChildren<T>(false)", [&] { return gameObject->GetComponentsInChildren<Transform>(false); },
         "1100-", "RazezAraruz.Transform[]"},
        {"GetComponentsInChildren<T>()", [&] { return gameObject->GetComponentsInChildren<Transform>(); }, "1100-",
         "RazezAraruz.Transform[]"},
        {"GetComponentsInChildren<T>(true, list)",
         [&] { return gameObject->GetComponentsInChildren<Transform>(true, list), nullptr; }, "1110L", "none"},
        {"GetComponentsInParent<T>(true, list)",
         [&] { return gameObject->GetComponentsInParent<Transform>(true, list), nullptr; }, "1111L", "none"},
        {"Component.GetComponents<T>()", [&] { return transform->GetComponents<Transform>(); }, "1010-",
         "RazezAraruz.Transform[]"},
        {"Component.GetComponentsInChildren<T>()", [&] { return transform->GetComponentsInChildren<Transform>(); },
         "1100-", "RazezAraruz.Transform[]"},
        {"Component.GetComponentsInChildren<T>(list)",
         [&] { return transform->GetComponentsInChildren<Transform>(list), nullptr; }, "1100L", "none"},
        {"Component.GetComponentsInParent<T>(false, list)",
         [&] { return transform->GetComponentsInParent<Transform>(false, list), nullptr; }, "1101L", "none"},
        {"Component.GetComponents<T>(list)", [&] { return transform->GetComponents<Transform>(list), nullptr; },
         "ForListL", "none"},
    };
    for (const Case& c : cases)
    {
        // Both records are cleared for each row, so a member that made no query at all cannot pass
        // on what the row before it left.
        Rec().queryArguments.clear();
        Rec().queriedClass = nullptr;
        scripting::Array* result = nullptr;
        scripting::Exception* raised = Catch([&] { result = c.call(); });
        EXPECT_EQ(raised, nullptr) << c.name;
        EXPECT_EQ(Rec().queryArguments, c.arguments) << c.name;
        EXPECT_EQ(Rec().queriedClass, Transform::ManagedClass()) << c.name;
        EXPECT_EQ(ClassOf(result), c.arrayClass) << c.name;
        // Only the array forms return something. Their first element is the component that the
        // recorder answered with.
        if (result != nullptr)
        {
                EXPECT_EQ(scripting::ArrayGetReference(result, 0), transform) << c.name;
        }
    }
}

TEST_F(ManagedObjectTest, TheSingleComponentFormsCastAndPassIncludeInactive)
{
    FakeNative goNative, componentNative;
    GameObject* gameObject = Wrapper<GameObject>(&goNative);
    Transform* transform = Wrapper<Transform>(&componentNative);
    Rec().owner = gameObject;
    Rec().component = transform;

    // Without an argument includeInactive is false, recorded as 0. The Component forms further
    // down give the same records because they forward to the owner.
    EXPECT_EQ(gameObject->GetComponentInChildren<Transform>(), transform);
    EXPECT_EQ(Rec().queryArguments, "InChildren0");
    EXPECT_EQ(gameObject->GetComponentInChildren<Transform>(true), transform);
    EXPECT_EQ(Rec().queryArguments, "InChildren1");
    EXPECT_EQ(transform->GetComponentInChildren<Transform>(), transform);
    EXPECT_EQ(Rec().queryArguments, "InChildren0");
    EXPECT_EQ(transform->GetComponentInParent<Transform>(), transform);
    EXPECT_EQ(Rec().queryArguments, "InParent");
    // An answer of another class than T is a strict-cast failure.
    EXPECT_EQ(ClassOf(Catch([&] { transform->GetComponentInParent<RazezAraruz::Behaviour>(); })),
              "System.InvalidCastException");

    // The fast path: the answer, or a plain null for a missing T.
    EXPECT_EQ(gameObject->GetComponent<Transform>(), transform);
    EXPECT_EQ(Rec().queriedClass, Transform::ManagedClass());
    Rec().component = nullptr;
    EXPECT_EQ(gameObject->GetComponent<Transform>(), nullptr);

    // A component without a game object raises NullReferenceException from the members that need it.
    Rec().owner = nullptr;
    EXPECT_EQ(ClassOf(Catch([&] { transform->GetComponents<Transform>(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassOf(Catch([&] { transform->GetComponentInChildren<Transform>(); })),
              "System.NullReferenceException");
    // A game object is its own game object. The recorded owner is null at this point, so the value
    // cannot have come from the Component native.
    EXPECT_EQ(gameObject->get_gameObject(), gameObject);
}

TEST_F(ManagedObjectTest, AddComponentOfARefusedOrOtherTypeIsNull)
{
    FakeNative goNative, componentNative;
    GameObject* gameObject = Wrapper<GameObject>(&goNative);
    Transform* transform = Wrapper<Transform>(&componentNative);
    // Slot 0 refuses the first add, and slots 1 and 2 both answer with the Transform. In the third
    // call a Behaviour was asked for, so the answer is not a T and becomes null, where
    // GetComponentInParent raises for the same mismatch.
    Rec().refuse = {true, false, false};
    Rec().added = {nullptr, transform, transform};
    EXPECT_EQ(gameObject->AddComponent<Transform>(), nullptr);                // refused
    EXPECT_EQ(gameObject->AddComponent<Transform>(), transform);              // a T
    EXPECT_EQ(gameObject->AddComponent<RazezAraruz::Behaviour>(), nullptr);   // not a T: null, no raise
    // The extra parentheses keep the macro from splitting the braced list at its commas. All three
    // adds must reach the engine, whatever came of them.
    EXPECT_EQ(Rec().calls, (std::vector<std::string>{"Add(Transform)", "Add(Transform)", "Add(Behaviour)"}));
}

TEST_F(ManagedObjectTest, TheComponentListConstructorAddsInOrderSkipsRefusalsAndRaisesForNull)
{
    FakeNative componentNative;
    Transform* transform = Wrapper<Transform>(&componentNative);
    scripting::ClassRecord* typeClass = scripting::ObjectGetClass(
        scripting::ClassGetSystemType(Transform::ManagedClass()));
    scripting::Array* types = scripting::ArrayNew(typeClass, 3, nullptr);
    scripting::ArraySetReference(types, 0, scripting::ClassGetSystemType(Transform::ManagedClass()));
    scripting::ArraySetReference(types, 1, scripting::ClassGetSystemType(RazezAraruz::Behaviour::ManagedClass()));
    scripting::ArraySetReference(types, 2, scripting::ClassGetSystemType(Component::ManagedClass()));
    // The refusal sits in the middle on purpose: the constructor has to go on to the third type
    // after it, and "Add(Component)" at the end of the log shows that it does.
    Rec().refuse = {false, true, false};
    Rec().added = {transform, nullptr, transform};

    // The object is allocated bare and the constructor is called directly, so the creation of the
    // native and the adds appear together in the log.
    auto* made = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    EXPECT_EQ(Catch([&] { made->ConstructWithComponents(scripting::StringNew("made"), types); }), nullptr);
    EXPECT_EQ(Rec().calls, (std::vector<std::string>{"Create(made)", "Add(Transform)", "Add(Behaviour)",
                                                     "Add(Component)"}));

    // An empty list adds nothing; a null one raises once the game object exists.
    Rec().calls.clear();
    auto* bare = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    // The array is empty but not null, so the constructor ends normally after the creation and the
    // log holds that one call.
    bare->ConstructWithComponents(scripting::StringNew("bare"), scripting::ArrayNew(typeClass, 0, nullptr));
    EXPECT_EQ(Rec().calls, std::vector<std::string>{"Create(bare)"});
    Rec().calls.clear();
    auto* unlisted = static_cast<GameObject*>(scripting::ObjectNew(GameObject::ManagedClass()));
    // The game object is created before the list is touched, so the log has "Create(null)" even
    // though the call raises. The null name is no error and is handed on to the engine.
    EXPECT_EQ(ClassOf(Catch([&] { unlisted->ConstructWithComponents(nullptr, nullptr); })),
              "System.NullReferenceException");
    EXPECT_EQ(Rec().calls, std::vector<std::string>{"Create(null)"});
    // The raise does not undo the creation. The wrapper stays bound to its native, and a caller
    // that catches the exception still holds a live game object.
    EXPECT_NE(unlisted->m_CachedPtr, nullptr);
}
} // namespace
} // namespace objecttests
