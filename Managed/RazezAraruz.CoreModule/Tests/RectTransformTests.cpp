// RazezAraruz.RectTransform of the core module alone. Its engine bindings arrive with the interface
// subsystem, so these natives, registered under the same texts, keep the rectangles and record every
// read and write: the edge offsets, the corners, the edge insets, the size keeping anchors and the
// reapply event.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/Tests/RecordingNatives.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace recttransformtests
{
// Checks the managed side of RectTransform against natives that keep one plain state per node and
// log their own names. The suite setup registers those natives once; each test then creates nodes,
// calls the managed members, and compares both the stored state and the logged call order. Nodes
// and states are paired by index, so a native finds its state by looking up the object's position.
// The Listener class stands at the other end of the reapply event and records what it hears in a
// static list. The teardown frees the handles and empties these records, so a test starts with no
// nodes and no heard events.
inline constexpr const char* kAssembly = "CoreModuleRectTransformTests.dll";

// Subscribes to the reapply event; records its id and the driven transform (native records: the
// transform only by identity).
struct Listener : scripting::Object
{
    // The same .members.inc is included three times under different macros: here to declare the
    // members, later to define them and to register them. A member added to it therefore reaches
    // all three places at once.
    SCRIPTING_OBJECT(Listener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/RectTransformTestsListener.members.inc"
    static std::vector<std::pair<std::int32_t, const void*>>& Heard()
    {
        // One list serves every listener, so the order of its entries is the order in which the
        // subscribers were called. It is built on first use.
        static std::vector<std::pair<std::int32_t, const void*>> heard;
        return heard;
    }
};

// Stores the transform's address without reading through it or keeping the object alive. The test
// that compares it must hold the transform itself.
inline void Listener::OnReapply(RazezAraruz::RectTransform* driven)
{
    Heard().emplace_back(m_Id, driven);
}
// Takes no argument and records nothing. It exists so that a delegate of type Action can be made
// over a Listener and offered to the event, which must refuse it.
inline void Listener::Other() {}
} // namespace recttransformtests

namespace recttransformtests
{
// In this mode the macro's value names the class whose members are defined, so the include has to
// come after the Listener struct is complete.
#define SCRIPTING_MEMBERS_DEFINE Listener
#include "Managed/RazezAraruz.CoreModule/Tests/RectTransformTestsListener.members.inc"
} // namespace recttransformtests

// Makes the class known to the runtime under its assembly, namespace and name. The tests look up
// "OnReapply" and "Other" by name, which depends on the member registration in this body.
SCRIPTING_CLASS(recttransformtests::Listener, "RectTransformTests", "Listener", recttransformtests::kAssembly)
{
    using namespace recttransformtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/RectTransformTestsListener.members.inc"
}

namespace recttransformtests
{
namespace
{
using RazezAraruz::Matrix4x4;
using RazezAraruz::Rect;
using RazezAraruz::RectTransform;
using RazezAraruz::RectTransformAxis;
using RazezAraruz::RectTransformEdge;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using recordingnatives::RaisedClass;

// Only the address matters: it gives a node a non-null m_CachedPtr, which makes the node count as
// alive. All nodes share it, and nothing here reads or writes the bytes.
unsigned char g_NativeStandIn[16];

// What the natives answer for one node. The fields are independent: writing sizeDelta or an anchor
// does not recompute rect, so a test that needs a certain rect sets it by hand.
struct RectState
{
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};
    // Position, then size: the default runs from -50 to 50 on both axes, which agrees with the
    // default sizeDelta of 100 and the centred pivot.
    Rect rect{-50.0f, -50.0f, 100.0f, 100.0f};
    Matrix4x4 localToWorld = Matrix4x4::get_identity();
    // An index into Engine::objects, not a pointer, so the parent has to be registered before the
    // child's state is built.
    std::int32_t parent = -1; // index, -1 for none
};
// objects[i] and states[i] describe the same node, so the two vectors must grow together; Node()
// is where that happens.
struct Engine
{
    // Strong handles: they keep the nodes alive through a collection while a test runs, and they
    // must be freed before the vector is dropped.
    std::vector<scripting::GCHandle> objects;
    std::vector<RectState> states;
    // Names of the natives in call order, without the "_Injected" suffix their registered texts
    // carry.
    std::vector<std::string> calls;
};
Engine& Fake()
{
    static Engine engine;
    return engine;
}
// Finds the state by object identity, scanning from the first node. An object that was never
// registered ends in a managed NullReferenceException instead of a made-up state. The returned
// reference points into the vector, so it must not be held across another Node() call, which may
// move the elements.
RectState& StateOf(scripting::Object* self)
{
    for (std::size_t i = 0; i < Fake().objects.size(); ++i)
        if (scripting::GCHandleGetTarget(Fake().objects[i]) == self)
            return Fake().states[i];
    scripting::RaiseNullReference();
}

// Makes the getter and setter for one Vector2 member. Values travel by pointer in both directions,
// as the "_Injected" signatures require. The name is logged before the state is looked up, so a
// call shows in the log even if the lookup raises.
#define RECT_VALUE_NATIVES(Member)                                                                           \
    void Get_##Member(scripting::Object* self, Vector2* out)                                                 \
    {                                                                                                        \
        Fake().calls.push_back("get_" #Member);                                                              \
        *out = StateOf(self).Member;                                                                         \
    }                                                                                                        \
    void Set_##Member(scripting::Object* self, Vector2* value)                                               \
    {                                                                                                        \
        Fake().calls.push_back("set_" #Member);                                                              \
        StateOf(self).Member = *value;                                                                       \
    }
RECT_VALUE_NATIVES(anchorMin)
RECT_VALUE_NATIVES(anchorMax)
RECT_VALUE_NATIVES(anchoredPosition)
RECT_VALUE_NATIVES(sizeDelta)
RECT_VALUE_NATIVES(pivot)
#undef RECT_VALUE_NATIVES

void GetRect(scripting::Object* self, Rect* out)
{
    Fake().calls.push_back("get_rect");
    *out = StateOf(self).rect;
}
// Returns the stored matrix as it is; it is not combined with a parent's matrix, so a test gives
// the full local-to-world matrix itself.
void GetLocalToWorld(scripting::Object* self, Matrix4x4* out)
{
    Fake().calls.push_back("get_localToWorldMatrix");
    *out = StateOf(self).localToWorld;
}
// Yields the parent as a managed object, or null for index -1. The result may be a plain
// Transform, which lets the tests cover parents that have no rectangle.
scripting::Object* GetParent(scripting::Object* self)
{
    Fake().calls.push_back("GetParent");
    const std::int32_t parent = StateOf(self).parent;
    return parent >= 0 ? scripting::GCHandleGetTarget(Fake().objects[static_cast<std::size_t>(parent)])
                       : nullptr;
}

class RectTransforms : public ::testing::Test
{
protected:
    // Runs once before the suite's first test. The registrations stay for the process; only the
    // recorded data is reset between tests.
    static void SetUpTestSuite()
    {
        using recordingnatives::Register;
        // Collects the result with &=, which does not short-circuit, so the remaining natives are
        // still registered after one has failed.
        bool all = true;
#define REGISTER_RECT_VALUE(Member)                                                                          \
    all &= Register("RazezAraruz.RectTransform::get_" #Member "_Injected", &Get_##Member);                   \
    all &= Register("RazezAraruz.RectTransform::set_" #Member "_Injected", &Set_##Member);
        REGISTER_RECT_VALUE(anchorMin)
        REGISTER_RECT_VALUE(anchorMax)
        REGISTER_RECT_VALUE(anchoredPosition)
        REGISTER_RECT_VALUE(sizeDelta)
        REGISTER_RECT_VALUE(pivot)
#undef REGISTER_RECT_VALUE
        all &= Register("RazezAraruz.RectTransform::get_rect_Injected", &GetRect);
        // These two members belong to Transform, the base class, so their texts carry its name
        // although the tests call them through a RectTransform.
        all &= Register("RazezAraruz.Transform::get_localToWorldMatrix_Injected", &GetLocalToWorld);
        all &= Register("RazezAraruz.Transform::GetParent", &GetParent);
        // Kept in a static because the check is made in SetUp, where a failed assertion stops the
        // test from running its body.
        s_Registered = all;
        recordingnatives::LogRecorder::Install();
        // Has to precede the lookup of "OnReapply" and the creation of a listener below, which
        // both work on the described class.
        scripting::EnsureClassDescribed(Listener::ManagedClass());
        // What the runtime keeps for the process once used (the statics block, the invocation
        // list's array class), made before the first test's memory baseline.
        RectTransform::SendReapplyDrivenProperties(nullptr);
        // This listener and the combined delegate are thrown away. Joining two delegates is what
        // makes the runtime build an invocation list, and neither delegate is subscribed to the
        // event, so no test hears from them.
        auto* listener = static_cast<Listener*>(scripting::ObjectNew(Listener::ManagedClass()));
        scripting::MethodRecord* onReapply =
            scripting::ClassGetMethodFromName(Listener::ManagedClass(), "OnReapply", 1);
        scripting::ClassRecord* eventClass = RazezAraruz::ReapplyDrivenProperties::ManagedClass();
        scripting::DelegateCombine(scripting::DelegateNew(eventClass, listener, onReapply, nullptr),
                                   scripting::DelegateNew(eventClass, listener, onReapply, nullptr), nullptr);
    }
    // Clears only the logs. The nodes and states are already empty here, because the teardown
    // replaces the whole Engine.
    void SetUp() override
    {
        ASSERT_TRUE(s_Registered);
        Fake().calls.clear();
        Listener::Heard().clear();
    }
    // The handles are freed first because the assignment that follows destroys the vector holding
    // them, and after that they could no longer be released.
    void TearDown() override
    {
        for (scripting::GCHandle handle : Fake().objects)
            scripting::GCHandleFree(handle);
        // The records' memory goes with the test.
        Fake() = Engine{};
        // Swapping with an empty vector gives the buffer back; clear() would keep the capacity
        // allocated beyond the test.
        std::vector<std::pair<std::int32_t, const void*>>().swap(Listener::Heard());
        recordingnatives::LogRecorder::Release();
    }

    // Creates a node, marks it alive and registers it with a copy of the state. The template
    // argument allows a plain Transform, which then also gets a RectState, so the natives can
    // answer for it. The new node's state is states.back() until the next call.
    template <class T = RectTransform>
    static T* Node(const RectState& state = RectState{})
    {
        auto* node = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
        node->m_CachedPtr = g_NativeStandIn;
        Fake().objects.push_back(scripting::GCHandleNew(node, false));
        Fake().states.push_back(state);
        return node;
    }
    // Gives the position that a child's state stores as its parent. An unregistered node yields
    // -1, the same value that means no parent.
    static std::int32_t IndexOf(scripting::Object* node)
    {
        for (std::size_t i = 0; i < Fake().objects.size(); ++i)
            if (scripting::GCHandleGetTarget(Fake().objects[i]) == node)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    // Makes a Vector3 array whose elements all hold the same fill value, so a test can tell an
    // element that was written from one that was left alone.
    static scripting::Array* Corners(std::size_t count, float fill)
    {
        scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<Vector3>::Get(),
                                                      static_cast<std::intptr_t>(count), nullptr);
        for (std::size_t i = 0; i < count; ++i)
            scripting::ArrayData<Vector3>(array)[i] = Vector3{fill, fill, fill};
        return array;
    }
    // Tells whether a setter native ran at or after the given position in the log. rfind with
    // position 0 can match only at the start of the string, so this is a prefix test.
    static bool SetCalls(std::size_t from = 0)
    {
        for (std::size_t i = from; i < Fake().calls.size(); ++i)
            if (Fake().calls[i].rfind("set_", 0) == 0)
                return true;
        return false;
    }

    static bool s_Registered;
};
bool RectTransforms::s_Registered = false;

// Compares with the float tolerance of a few units in the last place, since the expected values
// come out of arithmetic. The label tells which table row failed.
void ExpectVector(Vector2 actual, float x, float y, const char* label)
{
    EXPECT_FLOAT_EQ(actual.x, x) << label;
    EXPECT_FLOAT_EQ(actual.y, y) << label;
}
void ExpectVector(Vector3 actual, float x, float y, float z, const char* label)
{
    EXPECT_FLOAT_EQ(actual.x, x) << label;
    EXPECT_FLOAT_EQ(actual.y, y) << label;
    EXPECT_FLOAT_EQ(actual.z, z) << label;
}

// The base case for the offset tests. With the pivot in the middle, the lower edge lies at 10 -
// 100 * 0.5 = -40 and 20 - 50 * 0.5 = -5, and the upper edge at 10 + 50 = 60 and 20 + 25 = 45.
RectState Placed()
{
    RectState state;
    state.anchoredPosition = Vector2{10.0f, 20.0f};
    state.sizeDelta = Vector2{100.0f, 50.0f};
    state.pivot = Vector2{0.5f, 0.5f};
    return state;
}

// Covers reading the offsets, writing them, and the order of native calls a write makes. A write
// must move one edge and leave the opposite edge where it was.
TEST_F(RectTransforms, OffsetsAreTheEdgesRelativeToTheAnchors)
{
    RectTransform* element = Node(Placed());
    ExpectVector(element->get_offsetMin(), -40.0f, -5.0f, "offsetMin");
    ExpectVector(element->get_offsetMax(), 60.0f, 45.0f, "offsetMax");

    struct Case
    {
        const char* label;
        bool max;
        Vector2 value;
        Vector2 sizeDelta;
        Vector2 anchoredPosition;
    };
    // Setting an offset changes the size by the distance moved and shifts the position by the
    // pivot's share. Moving offsetMin.x from -40 to -50 widens 100 to 110 and moves the position
    // by -10 * (1 - 0.5), from 10 to 5. Moving offsetMax.y from 45 to 55 grows 50 to 60 and moves
    // the position by 10 * 0.5, from 20 to 25.
    const Case cases[] = {
        {"offsetMin unchanged", false, Vector2{-40.0f, -5.0f}, Vector2{100.0f, 50.0f}, Vector2{10.0f, 20.0f}},
        {"offsetMax unchanged", true, Vector2{60.0f, 45.0f}, Vector2{100.0f, 50.0f}, Vector2{10.0f, 20.0f}},
        {"offsetMin moved left", false, Vector2{-50.0f, -5.0f}, Vector2{110.0f, 50.0f}, Vector2{5.0f, 20.0f}},
        {"offsetMax moved up", true, Vector2{60.0f, 55.0f}, Vector2{100.0f, 60.0f}, Vector2{10.0f, 25.0f}},
    };
    for (const Case& c : cases)
    {
        // Index 0 is the element, the only node of this test. Restoring its state makes the rows
        // independent of each other.
        Fake().states[0] = Placed();
        Fake().calls.clear();
        if (c.max)
            element->set_offsetMax(c.value);
        else
            element->set_offsetMin(c.value);
        ExpectVector(Fake().states[0].sizeDelta, c.sizeDelta.x, c.sizeDelta.y, c.label);
        ExpectVector(Fake().states[0].anchoredPosition, c.anchoredPosition.x, c.anchoredPosition.y, c.label);
        // Reading the offset back runs getters too, and their names land in the log behind the
        // setter's own calls.
        ExpectVector(c.max ? element->get_offsetMax() : element->get_offsetMin(), c.value.x, c.value.y,
                     c.label);
        // sizeDelta is written first; what the second write needs is read after it.
        const std::vector<std::string> expected = {
            "get_anchoredPosition", "get_sizeDelta",        "get_pivot", "get_sizeDelta",
            "set_sizeDelta",        "get_anchoredPosition", "get_pivot", "set_anchoredPosition"};
        // Only the first eight entries belong to the setter; the rest come from the read-back just
        // above. The first three reads work out the current offset, the later ones feed the two
        // writes.
        EXPECT_EQ(std::vector<std::string>(Fake().calls.begin(), Fake().calls.begin() + 8), expected)
            << c.label;
    }
}

TEST_F(RectTransforms, CornersRunBottomLeftTopLeftTopRightBottomRight)
{
    // Rect takes x, y, width and height, so this one spans -50 to 50 across and -25 to 25 upwards.
    RectState state;
    state.rect = Rect{-50.0f, -25.0f, 100.0f, 50.0f};
    // World: scaled by 2, moved by (100, 200, 5), with w = 2 for the projective divide.
    state.localToWorld = Matrix4x4{4.0f, 0.0f, 0.0f, 0.0f, 0.0f,   4.0f,   0.0f,  0.0f,
                                   0.0f, 0.0f, 4.0f, 0.0f, 200.0f, 400.0f, 10.0f, 2.0f};
    RectTransform* element = Node(state);
    // Five elements, one more than needed: the fifth must still hold 7 afterwards, which shows
    // that exactly four are written.
    scripting::Array* local = Corners(5, 7.0f);
    element->GetLocalCorners(local);
    const Vector3* corners = scripting::ArrayData<Vector3>(local);
    ExpectVector(corners[0], -50.0f, -25.0f, 0.0f, "bottom-left");
    ExpectVector(corners[1], -50.0f, 25.0f, 0.0f, "top-left");
    ExpectVector(corners[2], 50.0f, 25.0f, 0.0f, "top-right");
    ExpectVector(corners[3], 50.0f, -25.0f, 0.0f, "bottom-right");
    ExpectVector(corners[4], 7.0f, 7.0f, 7.0f, "past the four");

    scripting::Array* world = Corners(4, 0.0f);
    element->GetWorldCorners(world);
    corners = scripting::ArrayData<Vector3>(world);
    // The matrix is listed column by column. For the bottom-left corner x is (4 * -50 + 200) / 2 =
    // 0, y is (4 * -25 + 400) / 2 = 150 and z is 10 / 2 = 5. Without the division by w they would
    // be 0, 300 and 10.
    ExpectVector(corners[0], 0.0f, 150.0f, 5.0f, "world bottom-left");
    // By the same sum, (4 * 50 + 200) / 2 = 200 and (4 * 25 + 400) / 2 = 250.
    ExpectVector(corners[2], 200.0f, 250.0f, 5.0f, "world top-right");
}

TEST_F(RectTransforms, CornerArraysThatCannotTakeFourCornersAreRefusedWithALoggedError)
{
    // Asked once before the cases, because the probe logs a line of its own and then empties the
    // recorder.
    const bool logged = recordingnatives::LogRecorder::Active();
    RectTransform* element = Node();
    // Long enough with four elements, so only the element type can be the reason for refusing it.
    // A Vector3 is three floats, and writing four of them would run past this array.
    scripting::Array* floats = scripting::ArrayNew(scripting::SingleClass(), 4, nullptr);
    struct Case
    {
        const char* label;
        scripting::Array* array;
        bool world;
    };
    const Case cases[] = {
        {"local, three", Corners(3, 7.0f), false}, {"world, three", Corners(3, 7.0f), true},
        {"local, null", nullptr, false},           {"world, null", nullptr, true},
        {"world, not Vector3", floats, true},
    };
    for (const Case& c : cases)
    {
        Fake().calls.clear();
        recordingnatives::LogRecorder::Lines().clear();
        // An empty class name means nothing was raised: a bad array is reported through the log,
        // not through an exception.
        EXPECT_EQ(
            RaisedClass([&]
                        { c.world ? element->GetWorldCorners(c.array) : element->GetLocalCorners(c.array); }),
            "")
            << c.label;
        // No native ran, so the array is checked before the rectangle or the matrix is fetched.
        EXPECT_TRUE(Fake().calls.empty()) << c.label << ": nothing read";
        // Only the three-element Vector3 arrays can be inspected this way; null has no data and
        // the float array has a different element size. The 7s show that no partial result was
        // written.
        if (c.array != nullptr && c.array != floats)
            for (std::size_t i = 0; i < 3; ++i)
                ExpectVector(scripting::ArrayData<Vector3>(c.array)[i], 7.0f, 7.0f, 7.0f, c.label);
        if (!logged)
            continue; // another suite's recorder took the log slot in this process
        ASSERT_EQ(recordingnatives::LogRecorder::Lines().size(), 1u) << c.label;
        EXPECT_EQ(recordingnatives::LogRecorder::Lines().front().type, RazezAraruz::LogType::Error);
        EXPECT_EQ(recordingnatives::LogRecorder::Lines().front().message,
                  c.world ? RazezAraruz::kWorldCornersArrayMessage : RazezAraruz::kLocalCornersArrayMessage);
    }
}

// Pins an element to one edge of its parent: both anchors of that axis go to the edge, the size is
// set, and the position places the near side at the inset.
TEST_F(RectTransforms, EdgeInsetAndSizeAnchorsToTheEdge)
{
    struct Case
    {
        const char* label;
        RectTransformEdge edge;
        int axis;
        float anchor;
        float position;
    };
    // inset 10, size 30, pivot (0.25, 0.5).
    const Case cases[] = {
        {"top", RectTransformEdge::Top, 1, 1.0f, -25.0f},
        {"bottom", RectTransformEdge::Bottom, 1, 0.0f, 25.0f},
        {"left", RectTransformEdge::Left, 0, 0.0f, 17.5f},
        {"right", RectTransformEdge::Right, 0, 1.0f, -32.5f},
        {"another value acts as left", static_cast<RectTransformEdge>(9), 0, 0.0f, 17.5f},
    };
    for (const Case& c : cases)
    {
        RectState state;
        state.pivot = Vector2{0.25f, 0.5f};
        state.anchoredPosition = Vector2{3.0f, 4.0f};
        state.sizeDelta = Vector2{100.0f, 100.0f};
        RectTransform* element = Node(state);
        element->SetEdgeInsetAndSize(c.edge, 10.0f, 30.0f);
        // Each row adds a node, so the last state is the one just changed. The reference is used
        // up before the next row appends.
        const RectState& after = Fake().states.back();
        // Axes are 0 for x and 1 for y, so 1 - axis names the untouched one.
        const int other = 1 - c.axis;
        EXPECT_EQ(after.anchorMin.get_Item(c.axis), c.anchor) << c.label;
        EXPECT_EQ(after.anchorMax.get_Item(c.axis), c.anchor) << c.label;
        EXPECT_EQ(after.anchorMin.get_Item(other), 0.5f) << c.label << ": the other axis stays";
        EXPECT_EQ(after.sizeDelta.get_Item(c.axis), 30.0f) << c.label;
        EXPECT_EQ(after.sizeDelta.get_Item(other), 100.0f) << c.label;
        EXPECT_FLOAT_EQ(after.anchoredPosition.get_Item(c.axis), c.position) << c.label;
        EXPECT_EQ(after.anchoredPosition.get_Item(other), other == 0 ? 3.0f : 4.0f) << c.label;
    }
}

// The stored sizeDelta must be the wanted size less the part the anchors already span, which is
// the parent's size times (anchorMax - anchorMin).
TEST_F(RectTransforms, SizeKeepingAnchorsSubtractsTheParentsAnchoredSpan)
{
    RectState parentState;
    parentState.rect = Rect{-150.0f, -50.0f, 300.0f, 100.0f};
    RectTransform* rectParent = Node(parentState);
    Transform* plainParent = Node<Transform>();
    RectTransform* goneParent = Node(parentState);
    // The state still holds a 300-wide rectangle, but a null m_CachedPtr marks the object as
    // destroyed. If that were ignored, the row would give -100 instead of 200.
    goneParent->m_CachedPtr = nullptr;
    struct Case
    {
        const char* label;
        scripting::Object* parent;
        RectTransformAxis axis;
        float expected;
    };
    // Horizontally the anchors span 0 to 1, so 200 - 300 * 1 = -100. Vertically both are 0.5, so
    // nothing is subtracted from 200. Where the parent's size counts as (0, 0), the horizontal
    // result is 200 as well.
    const Case cases[] = {
        {"stretched over a 300-wide rect parent", rectParent, RectTransformAxis::Horizontal, -100.0f},
        {"vertical, anchors 0.5..0.5", rectParent, RectTransformAxis::Vertical, 200.0f},
        {"a plain transform parent counts as (0, 0)", plainParent, RectTransformAxis::Horizontal, 200.0f},
        {"a destroyed rect parent counts as (0, 0)", goneParent, RectTransformAxis::Horizontal, 200.0f},
        {"no parent", nullptr, RectTransformAxis::Horizontal, 200.0f},
    };
    for (const Case& c : cases)
    {
        RectState state;
        state.anchorMin = Vector2{0.0f, 0.5f};
        state.anchorMax = Vector2{1.0f, 0.5f};
        state.sizeDelta = Vector2{7.0f, 7.0f};
        // The parents were registered above, so the lookup finds their index; a null parent is
        // turned into -1 here.
        state.parent = c.parent != nullptr ? IndexOf(c.parent) : -1;
        RectTransform* element = Node(state);
        element->SetSizeKeepingAnchors(c.axis, 200.0f);
        const int axis = static_cast<int>(c.axis);
        EXPECT_EQ(Fake().states.back().sizeDelta.get_Item(axis), c.expected) << c.label;
        EXPECT_EQ(Fake().states.back().sizeDelta.get_Item(1 - axis), 7.0f) << c.label;
    }

    // A bad axis raises before anything is written.
    RectTransform* element = Node();
    // The rows above left setter names in the log, and SetCalls() would find those.
    Fake().calls.clear();
    EXPECT_EQ(RaisedClass([&] { element->SetSizeKeepingAnchors(static_cast<RectTransformAxis>(2), 10.0f); }),
              "IndexOutOfRangeException");
    EXPECT_FALSE(SetCalls());
    ExpectVector(Fake().states.back().sizeDelta, 100.0f, 100.0f, "unchanged");
}

// Follows the event through no subscriber, two, one, and a refused one. The event is static, so
// the test also has to leave it without subscribers.
TEST_F(RectTransforms, TheReapplyEventCallsEverySubscriberInOrder)
{
    RectTransform* driven = Node();
    scripting::ClassRecord* eventClass = RazezAraruz::ReapplyDrivenProperties::ManagedClass();
    scripting::MethodRecord* onReapply =
        scripting::ClassGetMethodFromName(Listener::ManagedClass(), "OnReapply", 1);
    // Handles to the delegates hold them, and through them their listeners, while the test still
    // uses the raw pointers.
    std::vector<scripting::GCHandle> kept;
    // Makes a delegate over a new listener with its own id, so that an entry in the heard list
    // tells which subscriber was called.
    auto subscriber = [&](std::int32_t id)
    {
        auto* listener = static_cast<Listener*>(scripting::ObjectNew(Listener::ManagedClass()));
        listener->m_Id = id;
        auto* made = static_cast<RazezAraruz::ReapplyDrivenProperties*>(
            scripting::DelegateNew(eventClass, listener, onReapply, nullptr));
        kept.push_back(scripting::GCHandleNew(made, false));
        return made;
    };
    // Nobody listening: nothing happens.
    RectTransform::SendReapplyDrivenProperties(driven);
    EXPECT_TRUE(Listener::Heard().empty());

    RazezAraruz::ReapplyDrivenProperties* first = subscriber(1);
    RazezAraruz::ReapplyDrivenProperties* second = subscriber(2);
    RectTransform::add_reapplyDrivenProperties(first);
    RectTransform::add_reapplyDrivenProperties(second);
    RectTransform::SendReapplyDrivenProperties(driven);
    using Heard = std::vector<std::pair<std::int32_t, const void*>>;
    EXPECT_EQ(Listener::Heard(), (Heard{{1, driven}, {2, driven}}));

    // Removing the first while the second stays shows that a removal takes out only the matching
    // delegate.
    RectTransform::remove_reapplyDrivenProperties(first);
    Listener::Heard().clear();
    RectTransform::SendReapplyDrivenProperties(driven);
    EXPECT_EQ(Listener::Heard(), (Heard{{2, driven}}));

    // A delegate of another type is refused and the event keeps what it had.
    auto* listener = static_cast<Listener*>(scripting::ObjectNew(Listener::ManagedClass()));
    // A real delegate over the same class, but of type Action, so that its type is the one thing
    // wrong with it.
    scripting::Delegate* action = scripting::DelegateNew(
        scripting::Action::ManagedClass(), listener,
        scripting::ClassGetMethodFromName(Listener::ManagedClass(), "Other", 0), nullptr);
    ASSERT_NE(action, nullptr);
    // Empties the event before the bad add, so that what it has to keep afterwards is an empty
    // list, and the last send must be heard by nobody.
    RectTransform::remove_reapplyDrivenProperties(second);
    EXPECT_EQ(RaisedClass(
                  [&]
                  {
                      // The cast only satisfies the C++ signature. The object's class is still
                      // Action, and the check at run time has to notice it.
                      RectTransform::add_reapplyDrivenProperties(
                          reinterpret_cast<RazezAraruz::ReapplyDrivenProperties*>(action));
                  }),
              "InvalidCastException");
    Listener::Heard().clear();
    RectTransform::SendReapplyDrivenProperties(driven);
    EXPECT_TRUE(Listener::Heard().empty());
    for (scripting::GCHandle handle : kept)
        scripting::GCHandleFree(handle);
}

// No native is registered here for this member, so the call has to end in a managed exception
// whose message holds the signature text that could not be resolved.
TEST_F(RectTransforms, MembersWithoutTheirBindingRaiseMissingMethod)
{
    RectTransform* element = Node();
    std::string message;
    EXPECT_EQ(RaisedClass([&] { element->ForceUpdateRectTransforms(); }, &message), "MissingMethodException");
    EXPECT_NE(message.find("RazezAraruz.RectTransform::ForceUpdateRectTransforms()"), std::string::npos)
        << message;
}

TEST_F(RectTransforms, TheNestedTypesBelongToRectTransform)
{
    scripting::ClassRecord* outer = RectTransform::ManagedClass();
    EXPECT_EQ(scripting::ClassGetParent(outer), Transform::ManagedClass());
    // The nested types are looked up by short name on the outer class, and the declaring type is
    // checked in the other direction too.
    for (const char* name : {"Edge", "Axis", "ReapplyDrivenProperties"})
    {
        scripting::ClassRecord* nested = scripting::ClassGetNestedTypeByName(outer, name);
        ASSERT_NE(nested, nullptr) << name;
        EXPECT_EQ(scripting::ClassGetDeclaringType(nested), outer) << name;
    }
    EXPECT_TRUE(scripting::ClassIsEnum(scripting::ManagedClassOf<RectTransformEdge>::Get()));
    // The field that stores the event's delegate carries the same name as the event.
    EXPECT_NE(scripting::ClassGetFieldFromName(outer, "reapplyDrivenProperties"), nullptr);
}
} // namespace
} // namespace recttransformtests
