// A game script as the engine sees it: a behaviour-like class found by name, its serialized fields
// found and written through the field records, Update called and a coroutine stepped through the
// method records and the IEnumerator interface, with collections between steps.

#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Invoke.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scripting;

namespace game
{
// Drives a small script class through the runtime's records alone, from class lookup to coroutine
// end. The registration blocks give Spinner's fields and methods their script names; the test then
// looks those names up, writes fields by offset and invokes methods. The fields of the one Spinner
// instance carry state between Update and the coroutine, so the final angle and status depend on
// both having run in order. GC handles hold the spinner and its enumerator while collections run
// between steps.
struct SerializeFieldAttribute : Object
{
    SCRIPTING_OBJECT(SerializeFieldAttribute, Object)
};

struct Spinner : Object
{
    SCRIPTING_OBJECT(Spinner, Object)
    float m_Speed;       // serialized (public)
    std::int32_t m_Laps; // serialized (private, marked)
    float m_Angle;       // state, not serialized
    String* m_Status;    // state, not serialized

    // Leaves m_Angle and m_Status alone; the expected angles hold only if a new object's fields
    // start at zero.
    void Construct()
    {
        m_Speed = 90.0f;
        m_Laps = 2;
    }
    void Update() { m_Angle += m_Speed; }
    IEnumerator* Spin();
};

CoroutineBody SpinLaps(Spinner* self)
{
    // m_Laps is read again on each resume, so a write to the field between steps changes how many
    // laps remain.
    for (std::int32_t lap = 0; lap < self->m_Laps; ++lap)
    {
        self->m_Angle += 360.0f;
        self->m_Status = StringNew(("lap " + std::to_string(lap)).c_str());
        co_yield lap;
    }
    // A null yield is still a step: MoveNext answers true and get_Current gives null, which Step
    // reports as "null" rather than "end".
    co_yield nullptr;
}

IEnumerator* Spinner::Spin()
{
    return CoroutineEnumerator::Start(SpinLaps(this));
}
} // namespace game

SCRIPTING_CLASS(game::SerializeFieldAttribute, "Game", "SerializeField", "Game.dll") {}

SCRIPTING_CLASS(game::Spinner, "Game", "Spinner", "Game.dll")
{
    // No flags are passed here, and the test relies on that default counting as public.
    builder.Field<&game::Spinner::m_Speed>("speed");
    builder.Field<&game::Spinner::m_Laps>("laps", kFieldPrivate)
        .m_Attributes.push_back(game::SerializeFieldAttribute::ManagedClass());
    builder.Field<&game::Spinner::m_Angle>("angle", kFieldPrivate);
    builder.Field<&game::Spinner::m_Status>("status", kFieldPublic | kFieldNotSerialized);
    builder.Constructor<&game::Spinner::Construct>();
    builder.Method<&game::Spinner::Update>("Update", kMethodPrivate);
    builder.Method<&game::Spinner::Spin>("Spin", kMethodPrivate);
}

namespace
{
// Static or not-serialized flags win over everything else, so status is refused although public.
// Otherwise a field needs public access or the marker: laps passes by its attribute, while angle,
// private and unmarked, does not.
bool IsSerialized(FieldRecord* field, ClassRecord* serializeField)
{
    const std::uint16_t flags = FieldGetFlags(field);
    if ((flags & (kFieldStatic | kFieldNotSerialized)) != 0)
        return false;
    return (flags & kFieldPublic) == kFieldPublic || FieldHasAttribute(field, serializeField);
}

// T must match the field's real type, since nothing checks it. The reference points into the
// object and is good only while the object lives.
template <class T>
T& FieldAt(Object* object, FieldRecord* field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + FieldGetOffset(field));
}

bool InvokeBool(MethodRecord* method, Object* target)
{
    Exception* exception = nullptr;
    Object* result = RuntimeInvoke(method, target, nullptr, 0, &exception);
    EXPECT_EQ(exception, nullptr);
    // A null result reads as false, so a MoveNext that throws fails the expectation and also ends
    // the caller's loop.
    return result != nullptr && *static_cast<unsigned char*>(ObjectUnbox(result)) != 0;
}

// One collection-proof step of a coroutine held through a strong handle, as a coroutine record holds
// it; returns the yield as text ("null", a number, or a class name).
std::string Step(GCHandle enumeratorHandle, bool& more)
{
    Object* enumerator = GCHandleGetTarget(enumeratorHandle);
    // The interface's method is only a key; the lookup turns it into the enumerator class's own
    // implementation, which the expectation below confirms.
    MethodRecord* moveNext = ObjectGetVirtualMethod(
        enumerator, ClassGetMethodFromName(IEnumerator::ManagedClass(), "MoveNext", 0));
    MethodRecord* current = ObjectGetVirtualMethod(
        enumerator, ClassGetMethodFromName(IEnumerator::ManagedClass(), "get_Current", 0));
    EXPECT_EQ(MethodGetClass(moveNext), ObjectGetClass(enumerator));
    more = InvokeBool(moveNext, enumerator);
    if (!more)
        return "end";
    Exception* exception = nullptr;
    Object* yielded = RuntimeInvoke(current, enumerator, nullptr, 0, &exception);
    EXPECT_EQ(exception, nullptr);
    if (yielded == nullptr)
        return "null";
    if (ObjectGetClass(yielded) == Int32Class())
        return std::to_string(*static_cast<std::int32_t*>(ObjectUnbox(yielded)));
    return ClassGetName(ObjectGetClass(yielded));
}
} // namespace

TEST(WorkedExample, BehaviourFoundByNameRunsUpdateAndItsCoroutine)
{
    ClassRecord* klass = ClassFromName(ImageFind("Game.dll"), "Game", "Spinner");
    ASSERT_NE(klass, nullptr);
    ClassRecord* serializeField = ClassFromName(ImageFind("Game.dll"), "Game", "SerializeField");

    std::vector<std::string> serialized;
    for (std::size_t i = 0; i < ClassGetFieldCount(klass); ++i)
        if (IsSerialized(ClassGetField(klass, i), serializeField))
            serialized.push_back(FieldGetName(ClassGetField(klass, i)));
    EXPECT_EQ(serialized, (std::vector<std::string>{"speed", "laps"}));

    Exception* exception = nullptr;
    GCHandle behaviour = GCHandleNew(ObjectNewConstructed(klass, &exception), false);
    ASSERT_EQ(exception, nullptr);
    Object* spinner = GCHandleGetTarget(behaviour);
    FieldRecord* speed = ClassGetFieldFromName(klass, "speed");
    FieldRecord* laps = ClassGetFieldFromName(klass, "laps");
    FieldRecord* angle = ClassGetFieldFromName(klass, "angle");
    FieldRecord* status = ClassGetFieldFromName(klass, "status");
    EXPECT_EQ(FieldAt<std::int32_t>(spinner, laps), 2); // from the constructor
    // Replaces the constructor's 90, so two updates give 2 * 45 = 90; had the write been lost, the
    // angle would be 180.
    FieldAt<float>(spinner, speed) = 45.0f;             // as loading a scene would

    MethodRecord* update = ClassFindMethod(klass, "Update", 0, kFindInstanceOnly);
    ASSERT_NE(update, nullptr);
    for (int frame = 0; frame < 2; ++frame)
    {
        RuntimeInvoke(update, spinner, nullptr, 0, &exception);
        ASSERT_EQ(exception, nullptr);
    }
    EXPECT_FLOAT_EQ(FieldAt<float>(spinner, angle), 90.0f);

    MethodRecord* spin = ClassFindMethod(klass, "Spin", 0, kFindInstanceOnly);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(TypeGetClass(MethodGetReturnType(spin)), IEnumerator::ManagedClass());
    Object* enumerator = RuntimeInvoke(spin, spinner, nullptr, 0, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(ObjectIsInstance(enumerator, IEnumerator::ManagedClass()), nullptr);
    GCHandle running = GCHandleNew(enumerator, false);
    // Clearing the raw pointers leaves the handles to keep both objects alive through the
    // collections below.
    enumerator = nullptr;
    spinner = nullptr;

    std::vector<std::string> yields;
    // With two laps Step runs four times; the last call clears more, and its "end" is still
    // recorded.
    for (bool more = true; more;)
    {
        yields.push_back(Step(running, more));
        CollectWithCleanStack();
    }
    EXPECT_EQ(yields, (std::vector<std::string>{"0", "1", "null", "end"}));
    spinner = GCHandleGetTarget(behaviour);
    // 90 from the updates plus 720 from two laps makes 810.
    EXPECT_FLOAT_EQ(FieldAt<float>(spinner, angle), 90.0f + 2 * 360.0f);
    EXPECT_EQ(Utf8(FieldAt<String*>(spinner, status)), "lap 1");
    GCHandleFree(running);
    GCHandleFree(behaviour);
}
