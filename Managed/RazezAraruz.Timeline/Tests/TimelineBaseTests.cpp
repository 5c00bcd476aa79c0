// The timeline package's base: the hash combiner, tick conversions, unique names and the interval
// tree (its centre split, half-open intervals, lazy rebuild and tags).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.Timeline/IntervalTree.h"
#include "Managed/RazezAraruz.Timeline/RuntimeItems.h"
#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "Managed/RazezAraruz.Timeline/UniqueNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace timelinetests
{
// An entry of the tests' own trees: a fixed interval and the last tag written.
struct TestInterval : scripting::Object
{
    SCRIPTING_OBJECT(TestInterval, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/TestInterval.members.inc"

    static TestInterval* New(std::int64_t start, std::int64_t end)
    {
        auto* entry = static_cast<TestInterval*>(scripting::ObjectNew(ManagedClass()));
        entry->m_Start = start;
        entry->m_End = end;
        entry->m_Bit = -1;
        return entry;
    }
};

std::int64_t TestInterval::get_intervalStart()
{
    return m_Start;
}
std::int64_t TestInterval::get_intervalEnd()
{
    return m_End;
}
void TestInterval::set_intervalBit(std::int32_t bit)
{
    m_Bit = bit;
}

#define SCRIPTING_MEMBERS_DEFINE TestInterval
#include "Managed/RazezAraruz.Timeline/Tests/TestInterval.members.inc"
} // namespace timelinetests

SCRIPTING_CLASS(timelinetests::TestInterval, "TimelineTests", "TestInterval",
                enginetests::kExportTestAssembly)
{
    builder.Implements<RazezAraruz::Timeline::IInterval>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/TestInterval.members.inc"
}

namespace
{
using RazezAraruz::Timeline::HashCombine;
using RazezAraruz::Timeline::TickTime;
using RazezAraruz::Timeline::UniqueNames;
using timelinetests::TestInterval;
using Tree = RazezAraruz::Timeline::IntervalTree<TestInterval>;
using Results = scripting::List<TestInterval*>;

void WarmUpRaise(void (*body)())
{
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
}

// The closed generic classes, their array classes and the raised exceptions' records are made on
// first use and kept for the process: one run through a query and the raises before the first test
// puts them in every test's memory baseline.
[[maybe_unused]] const bool g_WarmUp = enginetests::AddTestWarmUp(
    []
    {
        Tree* tree = Tree::New();
        tree->Add(TestInterval::New(0, 1));
        tree->IntersectsWith(0, 0, Results::New());
        WarmUpRaise([] { (void)TickTime::NearestTick(1e300); });
        WarmUpRaise([] { scripting::RaiseNullReference(); });
    });

// The class name of the exception the body raised ("" when none).
std::string RaisedClass(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    return "";
}

// ---- hash combiner ----

TEST(HashCombineTest, FoldsAsTheFormulaOnWrappingIntegers)
{
    // 2654435769 read as a signed 32-bit value.
    EXPECT_EQ(HashCombine(0, 0), static_cast<std::int32_t>(2654435769u));
    struct Case
    {
        std::int32_t a, b;
    };
    for (const Case& c : {Case{1, 2}, Case{-1, 7}, Case{std::numeric_limits<std::int32_t>::min(), -5},
                          Case{123456789, std::numeric_limits<std::int32_t>::max()}})
    {
        // Independent form of the formula in 64-bit arithmetic, truncated to 32 bits.
        const std::int64_t a = c.a;
        const std::uint32_t expected = static_cast<std::uint32_t>(
            a ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(c.b) +
                                                                     2654435769LL + (a * 64) + (a >> 2))));
        EXPECT_EQ(static_cast<std::uint32_t>(HashCombine(c.a, c.b)), expected) << c.a << ", " << c.b;
    }
    // The longer forms fold from the left.
    EXPECT_EQ(HashCombine(1, 2, 3), HashCombine(HashCombine(1, 2), 3));
    EXPECT_EQ(HashCombine(1, 2, 3, 4, 5, 6), HashCombine(HashCombine(HashCombine(1, 2, 3, 4), 5), 6));
    EXPECT_NE(HashCombine(1, 2), HashCombine(2, 1));
}

// ---- tick time ----

TEST(TickTimeTest, ConvertsSecondsToTheNearestTick)
{
    struct Case
    {
        double seconds;
        std::int64_t ticks;
    };
    for (const Case& c : {Case{1.0, 1000000000000LL}, Case{0.4e-12, 0}, Case{0.6e-12, 1}, Case{0.0, 0},
                          Case{2.5, 2500000000000LL}, Case{1000000.0, 1000000000000000000LL},
                          // Negative times are truncated toward zero after the half-tick offset.
                          Case{-0.4e-12, 0}, Case{-1.6e-12, -1}, Case{-1.0, -999999999999LL}})
        EXPECT_EQ(TickTime::NearestTick(c.seconds), c.ticks) << c.seconds;
    EXPECT_EQ(TickTime(3).m_Ticks, 3000000000000LL);
    EXPECT_DOUBLE_EQ(TickTime(1.5).ToSeconds(), 1.5);
}

TEST(TickTimeTest, TimesOutsideTheTickRangeRaise)
{
    for (double seconds : {1e8, -1e8, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::nan("")})
    {
        EXPECT_EQ(RaisedClass([seconds] { (void)TickTime::NearestTick(seconds); }),
                  "ArgumentOutOfRangeException")
            << seconds;
        EXPECT_EQ(RaisedClass([seconds] { (void)TickTime(seconds); }), "ArgumentOutOfRangeException")
            << seconds;
        std::int64_t ticks = 42;
        EXPECT_FALSE(TickTime::TryNearestTick(seconds, ticks));
        EXPECT_EQ(ticks, 42);
    }
    EXPECT_EQ(RaisedClass([] { (void)TickTime::NearestTick(9.2e6); }), "");
}

TEST(TickTimeTest, ComparesAndStepsByTicks)
{
    const TickTime a = TickTime::FromTicks(10);
    const TickTime b = TickTime::FromTicks(12);
    EXPECT_LT(a, b);
    EXPECT_EQ(a.OneTickAfter().OneTickAfter(), b);
    EXPECT_EQ(b.OneTickBefore().m_Ticks, 11);
    EXPECT_EQ((b - a).m_Ticks, 2);
    EXPECT_EQ(TickTime::Max(a, b), b);
    EXPECT_EQ(a.CompareTo(b), -1);
    EXPECT_EQ(b.CompareTo(a), 1);
    EXPECT_EQ(a.CompareTo(TickTime::FromTicks(10)), 0);
    EXPECT_EQ(TickTime::FromTicks(-7).ToString(), "-7");
    EXPECT_EQ(TickTime::FromTicks(5).GetHashCode(), 5);
}

// ---- unique names ----

TEST(UniqueNamesTest, NumbersTakenNames)
{
    struct Case
    {
        std::vector<std::string> siblings;
        const char* name;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{}, "Track", "Track"},
        {{"Other"}, "Track", "Track"},
        {{"Track"}, "Track", "Track (1)"},
        {{"Track", "Track (1)"}, "Track", "Track (2)"},
        // A taken numbered name continues from the next number.
        {{"Track", "Track (1)"}, "Track (1)", "Track (2)"},
        {{"Track (4)"}, "Track (4)", "Track (5)"},
        // Trailing white space before the number is dropped with the number.
        {{"Track  (1)"}, "Track  (1)", "Track (2)"},
        {{"Track "}, "Track ", "Track (1)"},
        // Ordinal comparison: case matters.
        {{"track"}, "Track", "Track"},
        // A parenthesis at the start or text that is not a number are part of the base.
        {{"(3)"}, "(3)", "(3) (1)"},
        {{"Mix (a)"}, "Mix (a)", "Mix (a) (1)"},
        // A negative number restarts at 1.
        {{"Track (-3)"}, "Track (-3)", "Track (1)"},
        // A number past the last one that may be tried leaves the name as it is.
        {{"Track (2147483000)"}, "Track (2147483000)", "Track (2147483000)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UniqueNames::Make(c.siblings, c.name), c.expected) << c.name;
}

TEST(UniqueNamesTest, AllNumberedFormsTakenKeepsTheName)
{
    // From a plain name the tries are 1 to 4999 (0 is skipped).
    std::vector<std::string> siblings = {"Track"};
    for (std::int32_t i = 1; i <= 4999; ++i)
        siblings.push_back(UniqueNames::Numbered("Track", i));
    EXPECT_EQ(UniqueNames::Make(siblings, "Track"), "Track");
    siblings.pop_back();
    EXPECT_EQ(UniqueNames::Make(siblings, "Track"), "Track (4999)");
    // From "Track (9)" the tries are 10 to 5009.
    siblings.push_back("Track (9)");
    EXPECT_EQ(UniqueNames::Make(siblings, "Track (9)"), "Track (4999)");
}

TEST(UniqueNamesTest, SubAssetsTakeTheOwnersSaveGroup)
{
    struct Case
    {
        std::int32_t child, owner, expected;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{0, 4, 52}, Case{0, 16, 52}, Case{0, 32, 52}, Case{0, 2, 1},
                          Case{8, 1, 9}, Case{8, 61, 60}})
        EXPECT_EQ(UniqueNames::SavedFlags(c.child, c.owner), c.expected) << c.child << ", " << c.owner;
}

// ---- interval tree ----

// The fixture lives in native memory, which the collector does not scan: the tree and the list of
// its entries are held through strong handles.
struct TreeFixture : ::testing::Test
{
    Tree* tree = nullptr;
    Results* entries = nullptr;

    void SetUp() override
    {
        tree = Tree::New();
        entries = Results::New();
        m_TreeHandle = scripting::GCHandleNew(tree, false);
        m_EntriesHandle = scripting::GCHandleNew(entries, false);
    }
    void TearDown() override
    {
        scripting::GCHandleFree(m_TreeHandle);
        scripting::GCHandleFree(m_EntriesHandle);
    }

    TestInterval* Entry(std::int32_t index) { return entries->Data()[index]; }
    TestInterval* Add(std::int64_t start, std::int64_t end)
    {
        TestInterval* entry = TestInterval::New(start, end);
        entries->Add(entry);
        tree->Add(entry);
        return entry;
    }
    // The indices (in adding order) of the entries a query reports.
    std::vector<int> Query(std::int64_t value, std::int32_t tag = 1)
    {
        Results* results = Results::New();
        tree->IntersectsWith(value, tag, results);
        std::vector<int> found;
        for (std::int32_t i = 0; i < results->GetCount(); ++i)
            for (std::int32_t j = 0; j < entries->GetCount(); ++j)
                if (Entry(j) == results->Data()[i])
                    found.push_back(j);
        return found;
    }

private:
    scripting::GCHandle m_TreeHandle{};
    scripting::GCHandle m_EntriesHandle{};
};

// The trees are class templates: their tables, read inside the template, make no row records, so
// each closed class is looked up for its rows' members and field types.
TEST_F(TreeFixture, EachTreeInstanceRegistersItsTableRows)
{
    using Node = RazezAraruz::Timeline::IntervalTreeNode<TestInterval>;
    scripting::ClassRecord* treeClass = Tree::ManagedClass();
    EXPECT_NE(scripting::ClassFindMethod(treeClass, "Add", 1, scripting::kFindInstanceOnly), nullptr);
    EXPECT_NE(scripting::ClassFindMethod(treeClass, "IntersectsWith", 3, scripting::kFindInstanceOnly),
              nullptr);
    struct FieldCase
    {
        scripting::ClassRecord* klass;
        const char* name;
        const scripting::TypeRecord* type;
    };
    const FieldCase fields[] = {
        {treeClass, "m_Entries", scripting::detail::TypeOf<Results*>()},
        {treeClass, "m_Dirty", scripting::detail::TypeOf<bool>()},
        {treeClass, "m_Root", scripting::detail::TypeOf<Node*>()},
        {Node::ManagedClass(), "m_Center", scripting::detail::TypeOf<std::int64_t>()},
        {Node::ManagedClass(), "m_Items", scripting::detail::TypeOf<Results*>()},
        {Node::ManagedClass(), "m_Left", scripting::detail::TypeOf<Node*>()},
        {Node::ManagedClass(), "m_Right", scripting::detail::TypeOf<Node*>()},
    };
    for (const FieldCase& c : fields)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(scripting::FieldGetType(field), c.type) << c.name;
    }
}

// Only types with the interface's operations (a start and an end of 64 bits, a tag setter) are
// trees' entries.
static_assert(RazezAraruz::Timeline::IntervalEntry<TestInterval>);
static_assert(RazezAraruz::Timeline::IntervalEntry<RazezAraruz::Timeline::RuntimeItem>);
static_assert(!RazezAraruz::Timeline::IntervalEntry<scripting::Object>);
static_assert(!RazezAraruz::Timeline::IntervalEntry<RazezAraruz::Timeline::IInterval>);

// The entries' interface: its three operations in order, implemented by the tests' entry class, and
// reaching the entry's own members when called through the interface.
TEST_F(TreeFixture, EntriesImplementTheIntervalInterfaceInItsOrder)
{
    scripting::ClassRecord* interval = RazezAraruz::Timeline::IInterval::ManagedClass();
    ASSERT_NE(interval, nullptr);
    EXPECT_TRUE(scripting::ClassIsInterface(interval));
    EXPECT_STREQ(scripting::ClassGetNamespace(interval), "RazezAraruz.Timeline");
    EXPECT_STREQ(scripting::ClassGetName(interval), "IInterval");
    const char* const order[] = {"get_intervalStart", "get_intervalEnd", "set_intervalBit"};
    ASSERT_EQ(scripting::ClassGetMethodCount(interval), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethod(interval, i);
        EXPECT_STREQ(scripting::MethodGetName(method), order[i]) << i;
        EXPECT_NE(scripting::MethodGetFlags(method) & scripting::kMethodAbstract, 0) << order[i];
    }
    scripting::ClassRecord* entryClass = TestInterval::ManagedClass();
    EXPECT_TRUE(scripting::ClassIsSubclassOf(entryClass, interval, true));
    EXPECT_FALSE(scripting::ClassIsSubclassOf(Tree::ManagedClass(), interval, true));

    TestInterval* entry = Add(-4, 9);
    scripting::Exception* failure = nullptr;
    const auto call = [&](const char* name, void** arguments, std::size_t count)
    {
        scripting::MethodRecord* declared = scripting::ClassGetMethodFromName(interval, name, int(count));
        scripting::MethodRecord* method = scripting::ObjectGetVirtualMethod(entry, declared);
        EXPECT_NE(method, declared) << name << ": the entry's own member";
        return scripting::RuntimeInvoke(method, entry, arguments, count, &failure);
    };
    scripting::Object* start = call("get_intervalStart", nullptr, 0);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(*static_cast<std::int64_t*>(scripting::ObjectUnbox(start)), -4);
    scripting::Object* end = call("get_intervalEnd", nullptr, 0);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(*static_cast<std::int64_t*>(scripting::ObjectUnbox(end)), 9);
    std::int32_t tag = 77;
    void* arguments[] = {&tag};
    call("set_intervalBit", arguments, 1);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(entry->m_Bit, 77);
    // The tree writes the same member.
    EXPECT_EQ(Query(0, 5), (std::vector<int>{0}));
    EXPECT_EQ(entry->m_Bit, 5);
}

TEST_F(TreeFixture, HalfOpenIntervalsAtTheirBounds)
{
    Add(10, 20);
    struct Case
    {
        std::int64_t value;
        std::vector<int> found;
    };
    for (const Case& c : {Case{9, {}}, Case{10, {0}}, Case{15, {0}}, Case{19, {0}}, Case{20, {}}})
        EXPECT_EQ(Query(c.value), c.found) << c.value;
}

TEST_F(TreeFixture, AnEntryEndingAtTheCentreStaysInTheNode)
{
    Add(0, 10);
    Add(10, 20);
    tree->IntersectsWith(0, 0, Results::New());
    ASSERT_NE(tree->m_Root, nullptr);
    EXPECT_EQ(tree->m_Root->m_Center, 10);
    ASSERT_NE(tree->m_Root->m_Items, nullptr);
    EXPECT_EQ(tree->m_Root->m_Items->GetCount(), 2);
    EXPECT_EQ(tree->m_Root->m_Left, nullptr);
    EXPECT_EQ(tree->m_Root->m_Right, nullptr);
    EXPECT_EQ(Query(10), std::vector<int>{1});
    EXPECT_EQ(Query(9), std::vector<int>{0});
}

TEST_F(TreeFixture, QueryAtTheCentreVisitsNoChild)
{
    // Two entries ending before the centre, one spanning it.
    Add(0, 2);
    Add(1, 3);
    Add(4, 96);
    Add(98, 100);
    EXPECT_EQ(Query(50), std::vector<int>{2});
    ASSERT_NE(tree->m_Root, nullptr);
    EXPECT_EQ(tree->m_Root->m_Center, 50);
    ASSERT_NE(tree->m_Root->m_Left, nullptr);
    ASSERT_NE(tree->m_Root->m_Right, nullptr);
    EXPECT_EQ(Entry(0)->m_Bit, -1);
    EXPECT_EQ(Entry(1)->m_Bit, -1);
    EXPECT_EQ(Entry(3)->m_Bit, -1);
    EXPECT_EQ(Query(1), (std::vector<int>{0, 1}));
    EXPECT_EQ(Query(99), std::vector<int>{3});
}

TEST_F(TreeFixture, CentresOfNegativeIntervalsRoundTowardZero)
{
    struct Case
    {
        std::int64_t start, end, centre;
    };
    for (const Case& c :
         {Case{-3, -1, -2}, Case{-3, 0, -1}, Case{3, 0 + 6, 4}, Case{-9, 4, -2},
          Case{std::numeric_limits<std::int64_t>::max() - 1, std::numeric_limits<std::int64_t>::max(),
               std::numeric_limits<std::int64_t>::max() - 1}})
    {
        Tree* own = Tree::New();
        own->Add(TestInterval::New(c.start, c.end));
        own->IntersectsWith(0, 0, Results::New());
        EXPECT_EQ(own->m_Root->m_Center, c.centre) << c.start << ", " << c.end;
    }
}

TEST_F(TreeFixture, AddingAfterAQueryRebuilds)
{
    EXPECT_TRUE(Query(5).empty());
    Add(0, 10);
    EXPECT_EQ(Query(5), std::vector<int>{0});
    Add(3, 7);
    EXPECT_EQ(Query(5), (std::vector<int>{0, 1}));
}

TEST_F(TreeFixture, AnEntryAddedTwiceIsReportedTwice)
{
    TestInterval* entry = Add(0, 10);
    tree->Add(entry);
    EXPECT_EQ(Query(4), (std::vector<int>{0, 0}));
}

TEST_F(TreeFixture, ReportedEntriesCarryTheLastTag)
{
    Add(0, 10);
    Add(5, 15);
    Query(7, 1);
    EXPECT_EQ(Entry(0)->m_Bit, 1);
    EXPECT_EQ(Entry(1)->m_Bit, 1);
    Query(12, 0);
    EXPECT_EQ(Entry(0)->m_Bit, 1);
    EXPECT_EQ(Entry(1)->m_Bit, 0);
}

TEST_F(TreeFixture, ManyEntriesMatchALinearScan)
{
    // A deterministic spread of intervals, some nested, some touching.
    std::uint32_t seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 300; ++i)
    {
        const std::int64_t start = static_cast<std::int64_t>(next() % 1000) - 200;
        Add(start, start + 1 + static_cast<std::int64_t>(next() % 120));
    }
    for (std::int64_t value = -250; value <= 1000; value += 7)
    {
        std::vector<int> expected;
        for (std::int32_t j = 0; j < entries->GetCount(); ++j)
            if (Entry(j)->m_Start <= value && value < Entry(j)->m_End)
                expected.push_back(j);
        std::vector<int> found = Query(value);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << value;
    }
}

TEST_F(TreeFixture, NullEntriesAndResultListsRaise)
{
    Add(0, 10);
    EXPECT_EQ(RaisedClass([this] { tree->IntersectsWith(5, 0, nullptr); }), "NullReferenceException");
    // No match, so a null list is never touched.
    EXPECT_EQ(RaisedClass([this] { tree->IntersectsWith(50, 0, nullptr); }), "");
    tree->Add(nullptr);
    EXPECT_EQ(RaisedClass([this] { Query(5); }), "NullReferenceException");
}
} // namespace
