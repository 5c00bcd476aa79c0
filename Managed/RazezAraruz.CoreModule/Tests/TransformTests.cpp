// RazezAraruz.Transform of the core module alone, over recording natives that keep a small fake
// hierarchy: Rotate's angle in radians and its space, Translate, the direction properties, the
// parent rule and the child enumerator.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingNatives.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace transformtests
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Space;
using RazezAraruz::Transform;
using RazezAraruz::Vector3;
using recordingnatives::RaisedClass;

// Gives wrappers a non-null native pointer so that they count as live. All nodes share this one
// address; the fake tells them apart by their handles and never looks at these bytes.
unsigned char g_NativeStandIn[16];

// The fake engine: transforms by strong handle (native memory may hold managed objects only so), the
// children of each by index, and what the natives were asked.
struct Engine
{
    // Parallel to children: the node at index i has its handle here and its child list there. Node
    // adds to both together.
    std::vector<scripting::GCHandle> transforms;
    // The inner numbers are indexes into transforms. A parent made first with three children after
    // it has children[0] = {1, 2, 3}.
    std::vector<std::vector<std::size_t>> children;
    // Rotation and position exist once for the whole fake, not per transform, so tests set and
    // read them without naming a node.
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 position{0.0f, 0.0f, 0.0f};
    // Names of the natives in the order they were called. Tests compare the whole list, so an
    // extra native call fails them just as a missing one does.
    std::vector<std::string> calls;
    Vector3 rotateAxis{};
    float rotateAngle = 0.0f;
    // Only a log of the requests: the fake SetParent leaves children unchanged.
    std::vector<std::pair<Transform*, bool>> setParent;
};
// One engine for the process, reached by natives that are plain functions without context.
// TearDown resets it by assigning a fresh Engine.
Engine& Fake()
{
    static Engine engine;
    return engine;
}
// Finds a node by identity in a linear search. A transform that Node did not create, null
// included, ends in a NullReferenceException, so callers can use the result as an index without a
// check.
std::size_t IndexOf(Transform* transform)
{
    for (std::size_t i = 0; i < Fake().transforms.size(); ++i)
        if (scripting::GCHandleGetTarget(Fake().transforms[i]) == transform)
            return i;
    scripting::RaiseNullReference();
}

// Reads the list afresh on each call, which is what lets the enumerator test remove a child in the
// middle of a walk and see the effect.
std::int32_t ChildCount(scripting::Object* self)
{
    Fake().calls.push_back("get_childCount");
    return static_cast<std::int32_t>(Fake().children[IndexOf(static_cast<Transform*>(self))].size());
}
scripting::Object* GetChild(scripting::Object* self, std::int32_t index)
{
    Fake().calls.push_back("GetChild");
    const std::vector<std::size_t>& kids = Fake().children[IndexOf(static_cast<Transform*>(self))];
    // The sign is tested before the cast, since -1 as a size_t would become a huge number. This
    // raise is also what the enumerator tests meet when they ask for the current child outside the
    // walk.
    if (index < 0 || static_cast<std::size_t>(index) >= kids.size())
        RazezAraruz::RaiseDurezException("Transform child out of bounds");
    // Two lookups: the child's position gives a node index, and that index gives the handle. With
    // children[0] = {1, 2, 3}, child 0 is transforms[1].
    return scripting::GCHandleGetTarget(Fake().transforms[kids[static_cast<std::size_t>(index)]]);
}
// Records the request and turns nothing, so the tests see exactly the axis and angle that Rotate
// passed down.
void RotateAround(scripting::Object*, Vector3* axis, float angle)
{
    Fake().calls.push_back("RotateAroundInternal");
    Fake().rotateAxis = *axis;
    Fake().rotateAngle = angle;
}
// A recognisable turn: (x, y, z) becomes (z, x, y).
void TransformDirection(scripting::Object*, Vector3* direction, Vector3* out)
{
    // Uses neither the transform nor the fake rotation: each node turns a vector in the same way.
    // The result differs from its input, so a test can see whether a conversion happened.
    Fake().calls.push_back("TransformDirection");
    *out = Vector3{direction->z, direction->x, direction->y};
}
void GetRotation(scripting::Object*, Quaternion* out)
{
    Fake().calls.push_back("get_rotation");
    *out = Fake().rotation;
}
void GetPosition(scripting::Object*, Vector3* out)
{
    Fake().calls.push_back("get_position");
    *out = Fake().position;
}
// Overwrites the position that GetPosition reports, so a translation can be checked by reading the
// fake afterwards.
void SetPosition(scripting::Object*, Vector3* value)
{
    Fake().calls.push_back("set_position");
    Fake().position = *value;
}
void SetParent(scripting::Object*, scripting::Object* parent, bool worldPositionStays)
{
    Fake().calls.push_back("SetParent");
    Fake().setParent.emplace_back(static_cast<Transform*>(parent), worldPositionStays);
}

class Transforms : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using recordingnatives::Register;
        // Combined with &= and not &&, so each native is registered even after one has failed.
        bool all = Register("RazezAraruz.Transform::get_childCount", &ChildCount);
        all &= Register("RazezAraruz.Transform::GetChild", &GetChild);
        all &= Register("RazezAraruz.Transform::RotateAroundInternal_Injected", &RotateAround);
        all &= Register("RazezAraruz.Transform::TransformDirection_Injected", &TransformDirection);
        all &= Register("RazezAraruz.Transform::get_rotation_Injected", &GetRotation);
        all &= Register("RazezAraruz.Transform::get_position_Injected", &GetPosition);
        all &= Register("RazezAraruz.Transform::set_position_Injected", &SetPosition);
        all &= Register("RazezAraruz.Transform::SetParent", &SetParent);
        // Kept in a static because the suite setup runs before there is a fixture object; SetUp
        // then checks it for each test.
        s_Registered = all;
        recordingnatives::LogRecorder::Install();
        scripting::EnsureClassDescribed(RazezAraruz::TransformEnumerator::ManagedClass());
    }
    void SetUp() override
    {
        // The fake's records are standard containers kept across the suite: clearing them frees
        // what an earlier test recorded.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Fatal in SetUp, so the test body is skipped when the fake natives are not in place.
        ASSERT_TRUE(s_Registered);
        // Only the call records and the pose are reset here. The nodes and their handles are
        // already gone, because TearDown replaced the whole engine.
        Fake().calls.clear();
        Fake().setParent.clear();
        Fake().rotation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
        Fake().position = Vector3{0.0f, 0.0f, 0.0f};
    }
    // The handles are freed before the engine is replaced, since the assignment drops the only
    // list of them and the nodes would stay alive for good.
    void TearDown() override
    {
        for (scripting::GCHandle handle : Fake().transforms)
            scripting::GCHandleFree(handle);
        // The records' memory goes with the test.
        Fake() = Engine{};
        recordingnatives::LogRecorder::Release();
    }

    // A live transform wrapper known to the fake engine, below parent when given.
    static Transform* Node(Transform* parent = nullptr,
                           scripting::ClassRecord* klass = Transform::ManagedClass())
    {
        // The class is a parameter so that a RectTransform can be made and still be used through a
        // Transform pointer.
        auto* transform = static_cast<Transform*>(scripting::ObjectNew(klass));
        // Without this the wrapper would look like a destroyed object, a state that the Translate
        // test uses on purpose.
        transform->m_CachedPtr = g_NativeStandIn;
        Fake().transforms.push_back(scripting::GCHandleNew(transform, false));
        Fake().children.emplace_back();
        // The new node is already in the list, so its index is size - 1. Children are appended, so
        // the order of creation is the order of the walk.
        if (parent != nullptr)
            Fake().children[IndexOf(parent)].push_back(Fake().transforms.size() - 1);
        return transform;
    }
    // Calls the enumerator's interface member (resolved on its class, as a consumer would).
    static scripting::Object* CallEnumerator(scripting::IEnumerator* enumerator, const char* name)
    {
        // Finds the method on the interface, then asks the object's class for its implementation.
        // An exception raised by the member reaches the caller, which the RaisedClass checks rely
        // on.
        scripting::MethodRecord* declared = scripting::ClassGetMethodFromName(
            scripting::ManagedClassOf<scripting::IEnumerator>::Get(), name, 0);
        return scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(enumerator, declared), enumerator,
                                        nullptr, 0, nullptr);
    }
    // The result comes back as a boxed bool. No box counts as false.
    static bool MoveNext(scripting::IEnumerator* enumerator)
    {
        scripting::Object* box = CallEnumerator(enumerator, "MoveNext");
        return box != nullptr && *static_cast<const bool*>(scripting::ObjectUnbox(box));
    }

    static bool s_Registered;
};
bool Transforms::s_Registered = false;

TEST_F(Transforms, RotatePassesRadiansAboutTheAxisOfItsSpace)
{
    Transform* transform = Node();
    struct Case
    {
        const char* label;
        Space space;
        bool converted;
    };
    // The value 7 lies outside the cases named here and shows that only Self leads to a
    // conversion, with the rest falling through to world space.
    const Case cases[] = {
        {"Self", Space::Self, true},
        {"World", Space::World, false},
        {"any other value is world", static_cast<Space>(7), false},
    };
    // Three different components, so that a changed order is visible.
    const Vector3 axis{1.0f, 2.0f, 3.0f};
    for (const Case& c : cases)
    {
        Fake().calls.clear();
        transform->Rotate(axis, 180.0f, c.space);
        EXPECT_EQ(Fake().rotateAngle, 3.14159274f) << c.label;
        // Turned by the fake, (1, 2, 3) becomes (3, 1, 2). In world space the axis has to arrive
        // untouched.
        const Vector3 expected = c.converted ? Vector3{3.0f, 1.0f, 2.0f} : axis;
        EXPECT_EQ(Fake().rotateAxis.x, expected.x) << c.label;
        EXPECT_EQ(Fake().rotateAxis.y, expected.y) << c.label;
        EXPECT_EQ(Fake().rotateAxis.z, expected.z) << c.label;
        // The list also proves that world space does not call TransformDirection at all.
        const std::vector<std::string> natives =
            c.converted ? std::vector<std::string>{"TransformDirection", "RotateAroundInternal"}
                        : std::vector<std::string>{"RotateAroundInternal"};
        EXPECT_EQ(Fake().calls, natives) << c.label;
    }
    // The two-argument form turns about the local axis.
    transform->Rotate(axis, 90.0f);
    // 3 is the first component after the turn, so the axis was converted; 1 would mean that the
    // short form used world space.
    EXPECT_EQ(Fake().rotateAxis.x, 3.0f);
    EXPECT_EQ(Fake().rotateAngle, 90.0f * 0.0174532924f);
}

TEST_F(Transforms, TranslateMovesInTheGivenSpace)
{
    Transform* transform = Node();
    Transform* other = Node();
    // Created without Node, so it never gets a native pointer and is treated as destroyed although
    // the managed object exists.
    auto* gone = static_cast<Transform*>(scripting::ObjectNew(Transform::ManagedClass()));
    struct Case
    {
        const char* label;
        std::function<void()> call;
        Vector3 expected;
    };
    const Vector3 step{1.0f, 2.0f, 3.0f};
    // From (10, 10, 10) the converted step (3, 1, 2) leads to (13, 11, 12) and the unconverted (1,
    // 2, 3) to (11, 12, 13). The fake turns alike for each transform, so moving relative to other
    // gives the same numbers as Self.
    const Case cases[] = {
        {"Self (the default)", [&] { transform->Translate(step); }, Vector3{13.0f, 11.0f, 12.0f}},
        {"World", [&] { transform->Translate(step, Space::World); }, Vector3{11.0f, 12.0f, 13.0f}},
        {"components, Self", [&] { transform->Translate(1.0f, 2.0f, 3.0f); }, Vector3{13.0f, 11.0f, 12.0f}},
        {"relative to another transform", [&] { transform->Translate(step, other); },
         Vector3{13.0f, 11.0f, 12.0f}},
        {"relative to a destroyed transform: world", [&] { transform->Translate(step, gone); },
         Vector3{11.0f, 12.0f, 13.0f}},
    };
    for (const Case& c : cases)
    {
        // Set again for each case, because the previous one moved the shared position.
        Fake().position = Vector3{10.0f, 10.0f, 10.0f};
        c.call();
        EXPECT_EQ(Fake().position.x, c.expected.x) << c.label;
        EXPECT_EQ(Fake().position.y, c.expected.y) << c.label;
        EXPECT_EQ(Fake().position.z, c.expected.z) << c.label;
    }
}

TEST_F(Transforms, DirectionsAreTheWorldRotationAppliedToTheAxes)
{
    Transform* transform = Node();
    // 90 degrees about y.
    Fake().rotation = Quaternion{0.0f, 0.707106769f, 0.0f, 0.707106769f};
    struct Case
    {
        const char* label;
        // A pointer to the getter, so one loop can check all three properties.
        Vector3 (Transform::*property)();
        Vector3 expected;
    };
    // A quarter turn about y takes z to x and x to -z and leaves y alone, hence the -1 in the case
    // for right.
    const Case cases[] = {
        {"forward", &Transform::get_forward, Vector3{1.0f, 0.0f, 0.0f}},
        {"up", &Transform::get_up, Vector3{0.0f, 1.0f, 0.0f}},
        {"right", &Transform::get_right, Vector3{0.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        Fake().calls.clear();
        const Vector3 value = (transform->*c.property)();
        // Compared with a tolerance, because the quaternion's 0.707106769 is rounded and the
        // products need not come out at exactly 0 or 1.
        EXPECT_NEAR(value.x, c.expected.x, 1e-6f) << c.label;
        EXPECT_NEAR(value.y, c.expected.y, 1e-6f) << c.label;
        EXPECT_NEAR(value.z, c.expected.z, 1e-6f) << c.label;
        // The rotation is the one thing asked of the engine; the multiplication with the axis
        // happens in the code under test and not through TransformDirection.
        EXPECT_EQ(Fake().calls, std::vector<std::string>{"get_rotation"}) << c.label;
    }
}

TEST_F(Transforms, TheParentSetterKeepsTheWorldPoseAndWarnsForARectTransformOnly)
{
    // Whether this suite's recorder receives the log lines. If not, the parenting itself is still
    // checked and only the warning checks are skipped.
    const bool logged = recordingnatives::LogRecorder::Active();
    Transform* parent = Node();
    Transform* plain = Node();
    Transform* rect = Node(nullptr, RazezAraruz::RectTransform::ManagedClass());
    struct Case
    {
        const char* label;
        std::function<void()> call;
        Transform* context; // the warning's context, null for none
        bool worldPositionStays;
    };
    // Only assigning parent on a RectTransform warns. SetParent and parentInternal on the same
    // object stay silent, and SetParent keeps the world pose unless told otherwise.
    const Case cases[] = {
        {"transform.parent", [&] { plain->set_parent(parent); }, nullptr, true},
        {"rect transform.parent", [&] { rect->set_parent(parent); }, rect, true},
        {"rect transform SetParent(p)", [&] { rect->SetParent(parent); }, nullptr, true},
        {"rect transform SetParent(p, false)", [&] { rect->SetParent(parent, false); }, nullptr, false},
        {"rect transform parentInternal", [&] { rect->set_parentInternal(parent); }, nullptr, true},
    };
    for (const Case& c : cases)
    {
        // Both records are emptied per case, as the checks below count entries and read the first
        // one.
        Fake().setParent.clear();
        recordingnatives::LogRecorder::Lines().clear();
        c.call();
        // Fatal on failure, because front() on an empty vector is undefined.
        ASSERT_EQ(Fake().setParent.size(), 1u) << c.label;
        EXPECT_EQ(Fake().setParent.front().first, parent) << c.label;
        EXPECT_EQ(Fake().setParent.front().second, c.worldPositionStays) << c.label;
        if (!logged)
            continue; // another suite's recorder took the log slot in this process
        const auto& lines = recordingnatives::LogRecorder::Lines();
        // Fatal for the same reason: the lines below read the first entry when a warning is
        // expected.
        ASSERT_EQ(lines.size(), c.context != nullptr ? 1u : 0u) << c.label;
        if (c.context != nullptr)
        {
            EXPECT_EQ(lines.front().type, RazezAraruz::LogType::Warning);
            EXPECT_EQ(lines.front().context, c.context);
            EXPECT_EQ(lines.front().message, RazezAraruz::kRectTransformParentWarning);
        }
    }
}

TEST_F(Transforms, TheEnumeratorWalksTheChildrenReadingTheCountEachStep)
{
    Transform* parent = Node();
    // A braced list is evaluated from left to right, so the children are created, and later
    // visited, in the order of this array.
    Transform* kids[3] = {Node(parent), Node(parent), Node(parent)};
    scripting::IEnumerator* enumerator = parent->GetEnumerator();
    ASSERT_NE(enumerator, nullptr);

    std::string message;
    // Before the first MoveNext the enumerator stands ahead of the first child, and reading the
    // current one is refused by GetChild's range check.
    EXPECT_EQ(RaisedClass([&] { CallEnumerator(enumerator, "get_Current"); }, &message), "DurezException");
    EXPECT_EQ(message, "Transform child out of bounds");

    for (Transform* kid : kids)
    {
        ASSERT_TRUE(MoveNext(enumerator));
        EXPECT_EQ(CallEnumerator(enumerator, "get_Current"), kid);
    }
    EXPECT_FALSE(MoveNext(enumerator));
    // After the last step it stands behind the last child, and reading raises again instead of
    // repeating that child.
    EXPECT_EQ(RaisedClass([&] { CallEnumerator(enumerator, "get_Current"); }), "DurezException");

    // Reset starts over; a child removed during the walk shortens it.
    CallEnumerator(enumerator, "Reset");
    ASSERT_TRUE(MoveNext(enumerator));
    EXPECT_EQ(CallEnumerator(enumerator, "get_Current"), kids[0]);
    // Takes away the third child while the walk stands on the first. One more step succeeds and
    // the next returns false, where a count remembered from the start would have allowed two.
    Fake().children[IndexOf(parent)].pop_back();
    Fake().calls.clear();
    ASSERT_TRUE(MoveNext(enumerator));
    EXPECT_FALSE(MoveNext(enumerator));
    // Two steps, two reads of the count, and no GetChild: the child is fetched only when
    // get_Current asks for it.
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"get_childCount", "get_childCount"}));

    // Without a transform both members raise.
    auto* orphan = reinterpret_cast<RazezAraruz::TransformEnumerator*>(enumerator);
    orphan->m_Transform = nullptr;
    EXPECT_EQ(RaisedClass([&] { orphan->MoveNext(); }), "NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { orphan->get_Current(); }), "NullReferenceException");
}

TEST_F(Transforms, TheEnumeratorIsTheNestedClassOfTransform)
{
    scripting::ClassRecord* nested = RazezAraruz::TransformEnumerator::ManagedClass();
    // The nesting is checked from both ends: here from the enumerator to its declaring class, and
    // at the end by name from Transform.
    EXPECT_EQ(scripting::ClassGetDeclaringType(nested), Transform::ManagedClass());
    EXPECT_STREQ(scripting::ClassGetName(nested), "Enumerator");
    // IEnumerator is an interface, so the last argument has to be true for the check to look at
    // interfaces as well as base classes.
    EXPECT_TRUE(
        scripting::ClassIsSubclassOf(nested, scripting::ManagedClassOf<scripting::IEnumerator>::Get(), true));
    for (const char* field : {"m_Transform", "m_Index"})
        EXPECT_NE(scripting::ClassGetFieldFromName(nested, field), nullptr) << field;
    EXPECT_EQ(scripting::ClassGetNestedTypeByName(Transform::ManagedClass(), "Enumerator"), nested);
}
} // namespace
} // namespace transformtests
