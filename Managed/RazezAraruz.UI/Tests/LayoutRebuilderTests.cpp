// Layout roots and rebuilds: roots through nested and disabled groups, rects that queue nothing or
// are their own root, one rebuilder per root, the pass order, and the size queries' priority,
// unset-value and min-over-preferred rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace uitests
{
namespace
{
using RazezAraruz::RectTransform;
using RazezAraruz::UI::CanvasUpdateRegistry;
using RazezAraruz::UI::LayoutDriverVirtuals;
using RazezAraruz::UI::LayoutProperty;
using RazezAraruz::UI::LayoutQuery;
using RazezAraruz::UI::LayoutRootRebuilder;
using RazezAraruz::UI::LayoutSizeSourceVirtuals;

// The calls the layout components got, as "<name>.<call>" words; a fixed buffer (no allocation
// between a test's memory checks).
struct Call
{
    char name;
    // Two letters and the terminator: C or D for compute or drive, then H or V for the axis.
    char call[3];
};
// The longest recording here comes from the test with 67 drivers on one root: 135 calls per axis,
// 270 in all, so 512 leaves room.
constexpr int kMaxCalls = 512;
Call g_Calls[kMaxCalls];
int g_CallCount = 0;

// `call` must have at least two characters, as the first two are copied without a length check.
// The name is narrowed to a char, so components are named by single letters.
void Record(std::int32_t name, const char* call)
{
    if (g_CallCount < kMaxCalls)
        g_Calls[g_CallCount] = Call{static_cast<char>(name), {call[0], call[1], '\0'}};
    // The count goes on past the end of the buffer though nothing more is stored. A count above
    // kMaxCalls thus shows that calls were dropped, and readers must bound their loops by both
    // numbers.
    ++g_CallCount;
}

// A size source with set values (width properties; heights mirror them).
struct SizeSource : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(SizeSource, RazezAraruz::EventSystems::UIComponent)
    std::int32_t m_Name;
    // A negative value means not set: the queries pass over it and look to sources of lower
    // priority. Zero is a set value.
    float m_Min;
    float m_Preferred;
    float m_Flexible;
    // The highest priority that sets a property wins; among equal priorities the larger value
    // does.
    std::int32_t m_Priority;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/SizeSource.members.inc"
};

// Nothing is computed, since the sizes are fixed fields. The record is there so that a test can
// see when the input pass reached this component.
inline void SizeSource::ComputeHorizontalInput()
{
    Record(m_Name, "CH");
}
inline void SizeSource::ComputeVerticalInput()
{
    Record(m_Name, "CV");
}
inline float SizeSource::Min()
{
    return m_Min;
}
inline float SizeSource::Preferred()
{
    return m_Preferred;
}
inline float SizeSource::Flexible()
{
    return m_Flexible;
}
inline std::int32_t SizeSource::Priority()
{
    return m_Priority;
}

// A group: drives its children and is a size source with nothing set.
struct TestGroup : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(TestGroup, RazezAraruz::EventSystems::UIComponent)
    std::int32_t m_Name;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/TestGroup.members.inc"
};

inline void TestGroup::ComputeHorizontalInput()
{
    Record(m_Name, "CH");
}
inline void TestGroup::ComputeVerticalInput()
{
    Record(m_Name, "CV");
}
// -1 counts as not set, so a group takes its place in the input pass without changing any size
// that a query gives.
inline float TestGroup::Unset()
{
    return -1.0f;
}
inline std::int32_t TestGroup::Priority()
{
    return 0;
}
// No rect is moved. The tests of the pass order look at the recorded sequence, not at positions.
inline void TestGroup::DriveHorizontal()
{
    Record(m_Name, "DH");
}
inline void TestGroup::DriveVertical()
{
    Record(m_Name, "DV");
}

// A fitter: drives its own rect.
struct TestFitter : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(TestFitter, RazezAraruz::EventSystems::UIComponent)
    std::int32_t m_Name;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/TestFitter.members.inc"
};

inline void TestFitter::DriveHorizontal()
{
    Record(m_Name, "DH");
}
inline void TestFitter::DriveVertical()
{
    Record(m_Name, "DV");
}

// The fixture keeps its results in process-wide state: the layout queue, the rebuilders' pool and
// the call buffer. SetUp clears what earlier tests left there, and a test that marks roots flushes
// the queue itself before it counts again.
class LayoutRebuilderTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The registry and the rebuilders' pool are the process's: roots an earlier test queued and
        // left (their objects destroyed since) leave the queue here, their rebuilders back in the
        // pool, so each test counts only its own.
        CanvasUpdateRegistry::PerformUpdate();
        // Cleared after the update, not before: rebuilding a leftover root can itself record
        // calls, which would then show up in this test's sequence.
        g_CallCount = 0;
    }
    // A new object with a rect transform, under `parent` when given.
    RectTransform* NewRect(const char* name, RectTransform* parent = nullptr)
    {
        return AddRectTransformTo(NewObject(name, parent != nullptr ? parent->get_gameObject() : nullptr));
    }
    // T must have an m_Name field, which is the letter its calls are recorded under. The result is
    // null when the component could not be added, and callers that go on to use it assert first.
    template <class T>
    T* Add(RectTransform* rect, char name)
    {
        T* component = AddScriptTo<T>(rect->get_gameObject());
        if (component != nullptr)
            component->m_Name = name;
        return component;
    }
    SizeSource* AddSource(RectTransform* rect, float min, float preferred, std::int32_t priority)
    {
        SizeSource* source = Add<SizeSource>(rect, 's');
        if (source != nullptr)
        {
            source->m_Min = min;
            source->m_Preferred = preferred;
            // Flexible is left unset, so FlexibleWidth gives 0 for these sources. A test that
            // needs a flexible size writes the field afterwards.
            source->m_Flexible = -1.0f;
            source->m_Priority = priority;
        }
        return source;
    }
    // The roots waiting in the layout queue.
    static std::int32_t QueuedRoots()
    {
        return CanvasUpdateRegistry::get_instance()->m_LayoutQueue->get_Count();
    }
    // `i` must be below QueuedRoots(), so the tests assert the count before they ask for a root.
    // The cast is unchecked and relies on the layout queue holding nothing but LayoutRootRebuilder
    // elements.
    static RazezAraruz::Transform* QueuedRoot(std::int32_t i)
    {
        scripting::Object* element = CanvasUpdateRegistry::get_instance()->m_LayoutQueue->get_Item(i);
        auto* rebuilder = static_cast<LayoutRootRebuilder*>(element);
        return rebuilder->get_transform();
    }
    // Reading also clears: the words are joined with spaces, as in "g.CH g.DH", and the count goes
    // back to 0, so a second call in a row gives an empty string.
    static std::string Calls()
    {
        std::string out;
        // Both bounds are needed, because g_CallCount can run past the entries that were stored.
        for (int i = 0; i < g_CallCount && i < kMaxCalls; ++i)
        {
            if (i > 0)
                out += ' ';
            out += g_Calls[i].name;
            out += '.';
            out += g_Calls[i].call;
        }
        g_CallCount = 0;
        return out;
    }
};

// The chain is top, middle, low, each with a group, and a leaf without one. Marking the leaf must
// climb to the topmost group that can be reached through active groups.
TEST_F(LayoutRebuilderTest, TheRootIsTheTopOfAnUnbrokenChainOfActiveGroups)
{
    RectTransform* top = NewRect("Top");
    RectTransform* middle = NewRect("Middle", top);
    RectTransform* low = NewRect("Low", middle);
    RectTransform* leaf = NewRect("Leaf", low);
    Add<TestGroup>(top, 't');
    TestGroup* middleGroup = Add<TestGroup>(middle, 'm');
    Add<TestGroup>(low, 'l');
    ASSERT_NE(middleGroup, nullptr);

    LayoutRootRebuilder::MarkForRebuild(leaf);
    ASSERT_EQ(QueuedRoots(), 1);
    EXPECT_EQ(QueuedRoot(0), top);
    // Empties the queue so that the next mark is counted alone.
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(QueuedRoots(), 0);

    // With the middle group disabled the climb stops at low, although top still has an active
    // group above the gap. A search that skipped the gap would queue top again.
    middleGroup->set_enabled(false);
    LayoutRootRebuilder::MarkForRebuild(leaf);
    ASSERT_EQ(QueuedRoots(), 1);
    EXPECT_EQ(QueuedRoot(0), low);
    CanvasUpdateRegistry::PerformUpdate();
}

TEST_F(LayoutRebuilderTest, ARectWithoutGroupOrDriverQueuesNothingAndAFitterIsItsOwnRoot)
{
    // Neither this parent nor the plain child has a group or a driver, so there is no root to
    // rebuild and marking must leave the queue as it was.
    RectTransform* parent = NewRect("Parent");
    RectTransform* plain = NewRect("Plain", parent);
    LayoutRootRebuilder::MarkForRebuild(plain);
    EXPECT_EQ(QueuedRoots(), 0);
    LayoutRootRebuilder::MarkForRebuild(nullptr);
    EXPECT_EQ(QueuedRoots(), 0);

    // The parent has no group, so the climb finds nothing above the fitter. The fitter's own self
    // driver is then enough to make its rect the root.
    RectTransform* fitted = NewRect("Fitted", parent);
    Add<TestFitter>(fitted, 'f');
    LayoutRootRebuilder::MarkForRebuild(fitted);
    ASSERT_EQ(QueuedRoots(), 1);
    EXPECT_EQ(QueuedRoot(0), fitted);
    CanvasUpdateRegistry::PerformUpdate();
}

// All three marks lead to the same root, two from the child and one from the root itself. The
// first queues a rebuilder; the later ones must find an equal one waiting and give theirs back.
TEST_F(LayoutRebuilderTest, ARootMarkedTwiceIsQueuedOnceAndItsRebuildersGoBackToThePool)
{
    RectTransform* root = NewRect("Root");
    Add<TestGroup>(root, 'g');
    RectTransform* child = NewRect("Child", root);
    LayoutRootRebuilder::MarkForRebuild(child);
    LayoutRootRebuilder::MarkForRebuild(root);
    LayoutRootRebuilder::MarkForRebuild(child);
    EXPECT_EQ(QueuedRoots(), 1);
    auto* pool = LayoutRootRebuilder::Pool();
    // One outstanding rebuilder, not three: those of the two duplicate marks are already back in
    // the pool. The exact count relies on SetUp having flushed earlier roots.
    EXPECT_EQ(pool->get_outstandingCount(), 1);
    CanvasUpdateRegistry::PerformUpdate();
    EXPECT_EQ(pool->get_outstandingCount(), 0);
    // One rebuild: one Layout stage's worth of passes.
    EXPECT_EQ(Calls(), "g.CH g.DH g.CV g.DV");
}

TEST_F(LayoutRebuilderTest, InputsGoChildrenFirstAndDrivingGoesSelfDriversThenParentsFirst)
{
    RectTransform* root = NewRect("Root");
    Add<TestFitter>(root, 'f');
    Add<TestGroup>(root, 'r');
    RectTransform* child = NewRect("Child", root);
    Add<TestGroup>(child, 'c');
    // A disabled source takes no part; a plain-transform child is skipped.
    SizeSource* off = Add<SizeSource>(child, 'x');
    ASSERT_NE(off, nullptr);
    // The source keeps its letter x, so a call to it would show as "x.CH" or "x.CV" in the
    // sequence below.
    off->set_enabled(false);
    // This object gets a plain Transform and no rect transform. Its source is enabled and named p,
    // so the lack of a p in the sequence shows that the passes skipped the object.
    RazezAraruz::GameObject* plain = NewObject("Plain", root->get_gameObject());
    AddScriptTo<SizeSource>(plain)->m_Name = 'p';

    LayoutRootRebuilder::RebuildNow(root);
    // Horizontal runs to its end before vertical starts. In each axis the inputs go from child to
    // root (c, r), so a parent can use its children's sizes, then driving goes from root to child:
    // the self driver f, the group r, then c.
    EXPECT_EQ(Calls(), "c.CH r.CH f.DH r.DH c.DH c.CV r.CV f.DV r.DV c.DV");
    // RebuildNow takes a rebuilder without going through the queue, and must return it before it
    // ends.
    EXPECT_EQ(LayoutRootRebuilder::Pool()->get_outstandingCount(), 0);
}

TEST_F(LayoutRebuilderTest, QueriesTakeTheHighestPriorityThatSetsTheValue)
{
    struct Source
    {
        float min;
        float preferred;
        std::int32_t priority;
    };
    struct Case
    {
        const char* name;
        Source first;
        Source second;
        float preferredWidth;
        float minWidth;
    };
    // Traced: in the first case the priority 2 source sets nothing, so priority 1 gives 50 and 10.
    // In the third, priority 2 gives 60 and 5 although 90 and 30 are larger. In the fourth, the
    // preferred 100 is raised to the min of 120.
    const Case cases[] = {
        {"unset high priority lets the lower through", {10, 50, 1}, {-1, -1, 2}, 50, 10},
        {"a tie goes to the larger value", {10, 50, 1}, {20, 80, 1}, 80, 20},
        {"the higher priority wins though smaller", {30, 90, 1}, {5, 60, 2}, 60, 5},
        {"preferred is never below min", {120, 100, 1}, {-1, -1, 0}, 120, 120},
        {"nothing set gives 0", {-1, -1, 1}, {-1, -1, 3}, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new rect per case, since sources left on a shared one would join in the later cases.
        RectTransform* rect = NewRect(c.name);
        AddSource(rect, c.first.min, c.first.preferred, c.first.priority);
        AddSource(rect, c.second.min, c.second.preferred, c.second.priority);
        EXPECT_EQ(LayoutQuery::PreferredWidth(rect), c.preferredWidth) << c.name;
        // Axis 1 is the height. The sources report the same values for both axes, so the expected
        // width serves here too.
        EXPECT_EQ(LayoutQuery::PreferredSize(rect, 1), c.preferredWidth) << c.name;
        EXPECT_EQ(LayoutQuery::MinSize(rect, 0), c.minWidth) << c.name;
        EXPECT_EQ(LayoutQuery::FlexibleWidth(rect), 0.0f) << c.name;
    }

    RectTransform* rect = NewRect("Disabled");
    SizeSource* disabled = AddSource(rect, 40, 40, 5);
    AddSource(rect, 10, 10, 0);
    disabled->set_enabled(false);
    RazezAraruz::Object* source = nullptr;
    // The disabled source has the higher priority and the larger min, 40 against 10, so 10 can
    // come out only if it is left out altogether. The last argument receives the source that gave
    // the value.
    EXPECT_EQ(LayoutQuery::ResolveProperty(rect, LayoutProperty::MinWidth, 0.0f,
                                           reinterpret_cast<scripting::Object**>(&source)),
              10.0f);
    EXPECT_NE(source, disabled);
    // A missing rect gives 0 whatever the fallback.
    EXPECT_EQ(LayoutQuery::ResolveProperty(nullptr, LayoutProperty::MinWidth, 7.0f), 0.0f);
    EXPECT_EQ(LayoutQuery::MinHeight(nullptr), 0.0f);
}

// SizesOf resolves the three sizes of an axis in one walk over the sources; each must come out as
// its own query gives it, with its own highest priority that sets it.
TEST_F(LayoutRebuilderTest, TheThreeSizesAtOnceResolveEachPropertyByItsOwnPriority)
{
    struct Source
    {
        float min, preferred, flexible;
        std::int32_t priority;
        bool enabled;
    };
    struct Case
    {
        const char* name;
        Source sources[3];
        RazezAraruz::UI::LayoutSizes expected;
    };
    // In the first case min comes from priority 2 (5), while preferred and flexible come from
    // priority 1 (70 and 2). A walk that kept one highest priority for all three would lose 70 and
    // 2. In the last case priority 1 gives a preferred of 20 over the lower source's 30, and the
    // min of 50 then raises it to 50.
    const Case cases[] = {
        {"a high priority setting only min leaves the others to the lower",
         {{5, -1, -1, 2, true}, {30, 70, 2, 1, true}, {-1, -1, -1, 0, true}},
         {5, 70, 2}},
        {"the same in the other component order",
         {{30, 70, 2, 1, true}, {5, -1, -1, 2, true}, {-1, -1, -1, 0, true}},
         {5, 70, 2}},
        {"each property's tie goes to its own larger value",
         {{10, 90, 1, 1, true}, {20, 60, 3, 1, true}, {-1, 80, -1, 1, true}},
         {20, 90, 3}},
        {"a disabled source of the highest priority takes no part",
         {{100, 100, 100, 9, false}, {10, 40, 1, 1, true}, {12, -1, -1, 0, true}},
         {10, 40, 1}},
        {"preferred is raised to min",
         {{50, 20, -1, 1, true}, {-1, 30, 4, 0, true}, {-1, -1, -1, 0, true}},
         {50, 50, 4}},
    };
    for (const Case& c : cases)
    {
        RectTransform* rect = NewRect(c.name);
        for (const Source& source : c.sources)
        {
            SizeSource* added = AddSource(rect, source.min, source.preferred, source.priority);
            ASSERT_NE(added, nullptr);
            // Replaces the -1 that AddSource wrote.
            added->m_Flexible = source.flexible;
            added->set_enabled(source.enabled);
        }
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            const RazezAraruz::UI::LayoutSizes sizes = LayoutQuery::SizesOf(rect, axis);
            EXPECT_EQ(sizes.min, c.expected.min) << c.name << ", axis " << axis;
            EXPECT_EQ(sizes.preferred, c.expected.preferred) << c.name << ", axis " << axis;
            EXPECT_EQ(sizes.flexible, c.expected.flexible) << c.name << ", axis " << axis;
            // The single queries must agree with the combined walk, so a change to the rules in
            // one of them shows up here even if the table is not touched.
            EXPECT_EQ(sizes.min, LayoutQuery::MinSize(rect, axis)) << c.name;
            EXPECT_EQ(sizes.preferred, LayoutQuery::PreferredSize(rect, axis)) << c.name;
            EXPECT_EQ(sizes.flexible, LayoutQuery::FlexibleSize(rect, axis)) << c.name;
        }
    }
    const RazezAraruz::UI::LayoutSizes missing = LayoutQuery::SizesOf(nullptr, 0);
    EXPECT_EQ(missing.min + missing.preferred + missing.flexible, 0.0f);
}

// The drive pass tells self drivers from the others once per driver and keeps the answers of the
// first 64 in a mask: on an object with more drivers than that, those past the mask keep the order.
TEST_F(LayoutRebuilderTest, SelfDriversGoFirstAmongMoreDriversThanTheMaskHolds)
{
    RectTransform* root = NewRect("Root");
    // The groups take driver positions 0 to 65. The mask covers 0 to 63, which leaves the last two
    // groups, and the fitter added after them, beyond it.
    constexpr int kGroups = 66;
    for (int i = 0; i < kGroups; ++i)
        ASSERT_NE(Add<TestGroup>(root, i == 0 ? 'a' : i == kGroups - 1 ? 'z' : 'g'), nullptr);
    ASSERT_NE(Add<TestFitter>(root, 'f'), nullptr); // the 67th driver: past the mask
    RectTransform* child = NewRect("Child", root);
    Add<TestGroup>(child, 'c');

    LayoutRootRebuilder::RebuildNow(root);
    std::string horizontal;
    // Keeps the horizontal drive calls alone, whose order is the one under test; the inputs and
    // the vertical pass are recorded in the same buffer.
    for (int i = 0; i < g_CallCount && i < kMaxCalls; ++i)
        if (std::string(g_Calls[i].call) == "DH")
            horizontal += g_Calls[i].name;
    // A full buffer would have dropped calls, and the order read from it could not be relied on.
    ASSERT_LT(g_CallCount, kMaxCalls);
    g_CallCount = 0;
    // The fitter was added last yet drives first. The groups follow in the order they were added:
    // a, 64 times g, then z from past the mask, and the child's c comes after all of the root's
    // drivers.
    EXPECT_EQ(horizontal, "fa" + std::string(kGroups - 2, 'g') + "zc");
}

// Goes once through the paths the tests use: queued and immediate rebuilds, a group, a fitter and
// a size query.
class LayoutWarmUp : public WarmUpRun<LayoutRebuilderTest>
{
protected:
    void Exercise() override
    {
        RectTransform* root = NewRect("Root");
        Add<TestGroup>(root, 'g');
        Add<TestFitter>(root, 'f');
        RectTransform* child = NewRect("Child", root);
        AddSource(child, 1, 2, 0);
        LayoutRootRebuilder::MarkForRebuild(child);
        // The second mark is deliberate: it takes the path of a root that is already queued, where
        // the rebuilder goes straight back to the pool.
        LayoutRootRebuilder::MarkForRebuild(child);
        CanvasUpdateRegistry::PerformUpdate();
        LayoutRootRebuilder::RebuildNow(root);
        LayoutQuery::PreferredWidth(child);
        // The calls recorded here must not be left for a test to read.
        g_CallCount = 0;
    }
};

void RunLayoutWarmUp()
{
    LayoutWarmUp warm;
    warm.Run();
}
// The initializer does the work: it registers the function while the program's statics are set up,
// before any test runs. The bool merely gives the call a place at namespace scope.
const bool g_LayoutWarmUpAdded = enginetests::AddTestWarmUp(&RunLayoutWarmUp);
} // namespace
} // namespace uitests

using namespace RazezAraruz::UI;
using uitests::SizeSource;
using uitests::TestFitter;
using uitests::TestGroup;

namespace uitests
{
namespace
{
// The same member list is included three times per class: to declare inside the struct, to define
// here, and to register in the class block below. A member added to the list therefore reaches all
// three.
#define SCRIPTING_MEMBERS_DEFINE SizeSource
#include "Managed/RazezAraruz.UI/Tests/SizeSource.members.inc"
} // namespace
} // namespace uitests

// Stands outside the uitests namespace, which is why the using declarations above bring the three
// component types into scope.
SCRIPTING_CLASS(SizeSource, "UIFixture", "SizeSource", enginetests::kExportTestAssembly)
{
    builder.Implements<ILayoutSizeSource>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/SizeSource.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE TestGroup
#include "Managed/RazezAraruz.UI/Tests/TestGroup.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(TestGroup, "UIFixture", "TestGroup", enginetests::kExportTestAssembly)
{
    // As a size source the group is called in the input pass, which is where its CH and CV records
    // come from.
    builder.Implements<ILayoutSizeSource>();
    builder.Implements<IChildLayoutDriver>();
    builder.Implements<ILayoutDriver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/TestGroup.members.inc"
}

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE TestFitter
#include "Managed/RazezAraruz.UI/Tests/TestFitter.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(TestFitter, "UIFixture", "TestFitter", enginetests::kExportTestAssembly)
{
    // The self driver interface is what sets a fitter apart from a group and puts it first in the
    // drive pass. It is not registered as a size source, so no "f.CH" or "f.CV" appears in the
    // expected sequences.
    builder.Implements<ISelfLayoutDriver>();
    builder.Implements<ILayoutDriver>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/TestFitter.members.inc"
}
