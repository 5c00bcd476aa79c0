// The modelling package's collection helpers: copies that grow and shrink arrays, searches, text
// forms, and the average and least-squares plane of a point set (checked against a double-precision
// eigenvector of the covariance).

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Support/CollectionHelpers.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector3;
using ZuvEvovado::MeshEdge;
using Ints = std::vector<std::int32_t>;
using Texts = std::vector<std::string>;

// An element ordered by its key alone, so ties can be told apart by the tag.
struct Keyed
{
    int key;
    int tag;
    friend bool operator<(const Keyed& a, const Keyed& b) { return a.key < b.key; }
};

// Each row holds a finished result beside the expected one, so all the helpers run while the table
// is built and the loop only compares. The std::set inputs are walked in ascending order whatever
// order they are written in, which is why {5, 4} followed by {1, 2, 3} is expected as 4, 5, 1, 2,
// 3. The append case passes the same array twice, so reading both inputs from one object must
// work.
TEST(ModellingCollections, CopiesGrowAndShrinkAtTheirFinalLength)
{
    const Ints a = {1, 2, 3};
    const struct
    {
        const char* name;
        Ints actual;
        Ints expected;
    } cases[] = {
        {"add", ZuvEvovado::ArrayAdd<std::int32_t>(Ints{1, 2}, 3), {1, 2, 3}},
        {"add to empty", ZuvEvovado::ArrayAdd<std::int32_t>(Ints{}, 7), {7}},
        {"concat", ZuvEvovado::ArrayConcat<std::int32_t>(a, Ints{4, 5}), {1, 2, 3, 4, 5}},
        {"concat empties", ZuvEvovado::ArrayConcat<std::int32_t>(Ints{}, Ints{}), {}},
        {"append range", ZuvEvovado::ArrayAppendRange(&a, &a), {1, 2, 3, 1, 2, 3}},
        {"remove middle", ZuvEvovado::ArrayRemoveAt<std::int32_t>(a, 1), {1, 3}},
        {"remove first", ZuvEvovado::ArrayRemoveAt<std::int32_t>(a, 0), {2, 3}},
        {"remove last", ZuvEvovado::ArrayRemoveAt<std::int32_t>(a, 2), {1, 2}},
        {"pick", ZuvEvovado::PickByIndices<std::int32_t>(a, Ints{2, 2, 0}), {3, 3, 1}},
        {"fill", ZuvEvovado::ArrayFill<std::int32_t>(9, 3), {9, 9, 9}},
        {"fill none", ZuvEvovado::ArrayFill<std::int32_t>(9, 0), {}},
        {"fill with", ZuvEvovado::ArrayFillWith(4, [](std::int32_t i) { return i * i; }), {0, 1, 4, 9}},
        {"list fill with", ZuvEvovado::ListFillWith([](std::int32_t i) { return 10 - i; }, 3), {10, 9, 8}},
        {"select",
         ZuvEvovado::SelectToList([](std::int32_t x) { return -x; }, std::set<int>{3, 1, 2}),
         {-1, -2, -3}},
        {"concat to array", ZuvEvovado::ConcatToArray<std::int32_t>(std::set<int>{5, 4}, a), {4, 5, 1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.actual, c.expected) << c.name;
        // Comparing values alone would not notice a helper that grows its result step by step.
        // Spare capacity shows it, since a vector grown by push_back usually ends with more room
        // than elements.
        EXPECT_EQ(c.actual.capacity(), c.actual.size()) << c.name << ": allocated at its final length";
    }
    EXPECT_EQ(a, (Ints{1, 2, 3})) << "inputs are never modified";

    // The same helpers again with a struct as element. The last of the four joined points must be
    // the second one of the second copy.
    const std::vector<Vector3> points = {{1, 2, 3}, {4, 5, 6}};
    const std::vector<Vector3> joined = ZuvEvovado::ArrayAppendRange(&points, &points);
    ASSERT_EQ(joined.size(), 4u);
    EXPECT_EQ(joined[3], (Vector3{4, 5, 6}));
    const std::vector<Vector3> picked = ZuvEvovado::PickByIndices<Vector3>(points, Ints{1});
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], (Vector3{4, 5, 6}));
}

// The calls are wrapped in lambdas because they must raise inside RaisedClass, not while the table
// is built; the name it answers is compared with the expected managed exception. The array has
// three elements, so 3 is the first position past the end and must fail like 5 and -1 do. In the
// repeated and descending rows each index is in range, so the order alone is what raises
// ArgumentException.
TEST(ModellingCollections, BadPositionsLengthsAndMissingArraysRaise)
{
    const Ints a = {1, 2, 3};
    const Ints* none = nullptr;
    const struct
    {
        const char* name;
        std::function<void()> call;
        const char* raised;
    } cases[] = {
        {"remove past the end", [&] { (void)ZuvEvovado::ArrayRemoveAt<std::int32_t>(a, 5); },
         "IndexOutOfRangeException"},
        {"remove at the length", [&] { (void)ZuvEvovado::ArrayRemoveAt<std::int32_t>(a, 3); },
         "IndexOutOfRangeException"},
        {"remove negative", [&] { (void)ZuvEvovado::ArrayRemoveAt<std::int32_t>(a, -1); },
         "IndexOutOfRangeException"},
        {"remove from empty", [&] { (void)ZuvEvovado::ArrayRemoveAt<std::int32_t>(Ints{}, 0); },
         "IndexOutOfRangeException"},
        {"append to none", [&] { (void)ZuvEvovado::ArrayAppendRange(none, &a); }, "ArgumentNullException"},
        {"append none", [&] { (void)ZuvEvovado::ArrayAppendRange(&a, none); }, "ArgumentNullException"},
        {"pick outside",
         [&] {
             (void)ZuvEvovado::PickByIndices<std::int32_t>(a, Ints{0, 3});
         },
         "IndexOutOfRangeException"},
        {"fill negative", [&] { (void)ZuvEvovado::ArrayFill<std::int32_t>(1, -1); }, "OverflowException"},
        {"fill with negative", [&] { (void)ZuvEvovado::ArrayFillWith(-2, [](std::int32_t i) { return i; }); },
         "OverflowException"},
        {"sorted remove outside",
         [&] {
             (void)ZuvEvovado::RemoveSortedIndices<std::int32_t>(a, Ints{0, 3});
         },
         "IndexOutOfRangeException"},
        {"sorted remove repeated",
         [&] {
             (void)ZuvEvovado::RemoveSortedIndices<std::int32_t>(a, Ints{1, 1});
         },
         "ArgumentException"},
        {"sorted remove descending",
         [&] {
             (void)ZuvEvovado::RemoveSortedIndices<std::int32_t>(a, Ints{2, 0});
         },
         "ArgumentException"},
        {"remove indices outside", [&] { (void)ZuvEvovado::ArrayRemoveAtIndices<std::int32_t>(a, Ints{-1}); },
         "IndexOutOfRangeException"},
        {"average outside",
         [&]
         {
             const std::vector<Vector3> p = {{0, 0, 0}};
             // With a single point, index 1 is the first one out of range.
             const Ints i = {1};
             (void)ZuvEvovado::Average<Vector3>(
                 p, [](const Vector3& v) { return v; }, &i);
         },
         "IndexOutOfRangeException"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedClass(c.call), c.raised) << c.name;
    // A repeated index is harmless through the sorting form: it is dropped.
    EXPECT_EQ(ZuvEvovado::ArrayRemoveAtIndices<std::int32_t>(a, Ints{2, 0, 2}), (Ints{2}));
}

// Fixed cases cover removing some, none and all of the elements; random rounds then compare the
// form that takes indices in any order with a plain filter.
TEST(ModellingCollections, RemovingIndicesKeepsExactlyTheOthersInOrder)
{
    const Texts letters = {"a", "b", "c", "d"};
    EXPECT_EQ(ZuvEvovado::RemoveSortedIndices<std::string>(letters, Ints{1, 3}), (Texts{"a", "c"}));
    EXPECT_EQ(ZuvEvovado::RemoveSortedIndices<std::string>(letters, Ints{}), letters);
    EXPECT_EQ(ZuvEvovado::RemoveSortedIndices<std::string>(letters, Ints{0, 1, 2, 3}), Texts{});

    // Against a filter by membership, over random arrays and random (unsorted) index sets.
    std::mt19937 random(213);
    // The generator has a fixed seed, and the round number in the messages points at the failing
    // case. Lengths run from 0 to 11, so empty arrays and empty index lists turn up as well.
    for (int round = 0; round < 300; ++round)
    {
        const int n = static_cast<int>(random() % 12);
        Ints values(static_cast<std::size_t>(n));
        for (int& v : values)
            v = static_cast<int>(random() % 100);
        Ints removed;
        std::unordered_set<int> gone;
        // About a third of the positions are chosen. They go both into the list handed to the
        // helper and into a set, from which the expected result is worked out without any sorting
        // or shifting.
        for (int k = 0; k < n; ++k)
            if (random() % 3 == 0)
            {
                removed.push_back(k);
                gone.insert(k);
            }
        // The positions were collected in ascending order, so without the shuffle the helper's
        // handling of unsorted input would go untested.
        std::shuffle(removed.begin(), removed.end(), random);
        Ints expected;
        for (int k = 0; k < n; ++k)
            if (gone.count(k) == 0)
                expected.push_back(values[static_cast<std::size_t>(k)]);
        const Ints actual = ZuvEvovado::ArrayRemoveAtIndices<std::int32_t>(values, removed);
        ASSERT_EQ(actual, expected) << "round " << round;
        ASSERT_EQ(actual.capacity(), actual.size()) << "round " << round;
    }
}

TEST(ModellingCollections, EqualityAndMembershipSearches)
{
    const Ints empty;
    const Ints one = {1}, two = {2}, oneTwo = {1, 2};
    const Ints* none = nullptr;
    const struct
    {
        const Ints* a;
        const Ints* b;
        // Two missing arrays are equal, but a missing array differs from an empty one in both
        // argument orders. The last rows tell a different value from a different length with the
        // same beginning.
        bool equal;
    } arrays[] = {{none, none, true},     {none, &empty, false},   {&empty, none, false},
                  {&empty, &empty, true}, {&one, &one, true},      {&one, &two, false},
                  {&one, &oneTwo, false}, {&oneTwo, &oneTwo, true}};
    for (const auto& c : arrays)
        EXPECT_EQ(ZuvEvovado::ArraysEqual(c.a, c.b), c.equal)
            << (c.a ? c.a->size() : 99) << " against " << (c.b ? c.b->size() : 99);

    // The order of values decides, not that of candidates: for {4, 7, 9} against {9, 7} the match
    // is 7, at i = 1 and j = 1, although 9 is the first candidate. Without a match i ends at the
    // length of values, 3 or 0 here, and j at -1.
    const struct
    {
        Ints values;
        Ints candidates;
        bool found;
        std::int32_t i;
        std::int32_t j;
    } shared[] = {
        {{4, 7, 9}, {9, 7}, true, 1, 1},   {{4, 7, 9}, {4}, true, 0, 0}, {{4, 7, 9}, {1, 2, 9}, true, 2, 2},
        {{4, 7, 9}, {1, 2}, false, 3, -1}, {{}, {1}, false, 0, -1},
    };
    for (const auto& c : shared)
    {
        // Both start at a number that no row expects, so a call that leaves one of them unassigned
        // is caught.
        std::int32_t i = 99, j = 99;
        EXPECT_EQ(ZuvEvovado::FindFirstShared<std::int32_t>(c.values, c.candidates, i, j), c.found);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.j);
        EXPECT_EQ(ZuvEvovado::ContainsAny<std::int32_t>(c.values, c.candidates), c.found);
    }

    // "b" is in the first and the last list, and the first must win; to find "c" the search has to
    // get past the empty list in the middle.
    const std::vector<Texts> lists = {{"a", "b"}, {}, {"c", "b"}};
    EXPECT_EQ(ZuvEvovado::IndexOfListContaining<std::string>(lists, "b"), 0);
    EXPECT_EQ(ZuvEvovado::IndexOfListContaining<std::string>(lists, "c"), 2);
    EXPECT_EQ(ZuvEvovado::IndexOfListContaining<std::string>(lists, "z"), -1);
}

// A value below the whole list gives -1 and one above it the last index. A value equal to an
// element gives the index before it, as 20 gives 1, except at the front: 0 equals the first
// element and gives 0, not -1.
TEST(ModellingCollections, IndexBeforeValueIsTheLastElementBelowTheValue)
{
    const Ints list = {0, 10, 20, 30};
    const struct
    {
        std::int32_t value;
        std::int32_t expected;
    } cases[] = {{25, 2}, {5, 0}, {20, 1}, {-1, -1}, {40, 3}, {10, 0}, {30, 2}, {0, 0}, {29, 2}, {11, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ZuvEvovado::IndexBeforeValue<std::int32_t>(list, c.value), c.expected) << c.value;
    EXPECT_EQ(ZuvEvovado::IndexBeforeValue<std::int32_t>(Ints{}, 3), -1);
    EXPECT_EQ(ZuvEvovado::IndexBeforeValue<std::int32_t>(Ints{5}, 5), 0);
    EXPECT_EQ(ZuvEvovado::IndexBeforeValue<std::int32_t>(Ints{5}, 6), 0);

    // Against the standard library's lower bound, over sorted lists with runs of equal elements.
    std::mt19937 random(45213);
    for (int round = 0; round < 2000; ++round)
    {
        // The length is 1 to 9, so front() and back() below have an element to read. Only eight
        // different values are drawn, which makes runs of equal elements common.
        Ints sorted(1 + random() % 9);
        for (int& v : sorted)
            v = static_cast<int>(random() % 8);
        std::sort(sorted.begin(), sorted.end());
        // The cast comes before the subtraction, since the generator's numbers are unsigned and 0
        // - 1 would wrap. The result runs from -1 to 8, one step beyond the elements' 0 to 7 on
        // either side.
        const int value = static_cast<int>(random() % 10) - 1;
        const int n = static_cast<int>(sorted.size());
        // lower_bound finds the first element not below the value, and the one before it is the
        // answer. For {2, 2, 5} the value 5 gives 2 - 1 = 1, while 2 gives 0 - 1, raised to 0 by
        // max. Only a value truly below the first element may give -1, so that case is settled
        // beforehand.
        int expected;
        if (value < sorted.front())
            expected = -1;
        else if (value > sorted.back())
            expected = n - 1;
        else
            expected = std::max(
                0,
                static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin()) - 1);
        ASSERT_EQ(ZuvEvovado::IndexBeforeValue<std::int32_t>(sorted, value), expected)
            << "round " << round << " value " << value;
    }

    const Texts words = {"apple", "kiwi", "pear"};
    // "lemon" sorts between "kiwi" and "pear", so the answer is the index of "kiwi".
    EXPECT_EQ(ZuvEvovado::IndexBeforeValue<std::string>(words, "lemon"), 1);
}

// Key 5 occurs with tags 1 and 3 and key 1 with tags 2 and 4. As the comparison sees only the key,
// the tag shows which of the equals was kept: 3 for the maximum, 2 for the minimum. An empty and a
// missing array both give no value.
TEST(ModellingCollections, ExtremesKeepTheLaterMaximumAndTheEarlierMinimum)
{
    const std::vector<Keyed> values = {{2, 0}, {5, 1}, {1, 2}, {5, 3}, {1, 4}};
    const auto max = ZuvEvovado::ArrayMax(&values);
    const auto min = ZuvEvovado::ArrayMin(&values);
    ASSERT_TRUE(max.has_value());
    ASSERT_TRUE(min.has_value());
    EXPECT_EQ(max->tag, 3);
    EXPECT_EQ(min->tag, 2);
    const std::vector<Keyed> empty;
    const std::vector<Keyed>* none = nullptr;
    EXPECT_FALSE(ZuvEvovado::ArrayMax(&empty).has_value());
    EXPECT_FALSE(ZuvEvovado::ArrayMin(none).has_value());
}

TEST(ModellingCollections, MapsGainListsAndSetsOnFirstUse)
{
    std::unordered_map<std::string, Ints> lists;
    ZuvEvovado::AddToListInMap(lists, std::string("a"), 1);
    ZuvEvovado::AddToListInMap(lists, std::string("a"), 2);
    ZuvEvovado::AddToListInMap(lists, std::string("b"), 3);
    // The size is checked before the look-ups below, because operator[] would itself add a key
    // that is missing.
    EXPECT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists["a"], (Ints{1, 2}));
    EXPECT_EQ(lists["b"], (Ints{3}));

    std::unordered_map<int, std::unordered_set<int>> sets;
    // The answer tells whether the value was new to that key's set, not whether the key was new:
    // 11 under the existing key 1 still gives true, and 10 is new again under key 2.
    EXPECT_TRUE(ZuvEvovado::AddToCollectionInMap(sets, 1, 10));
    EXPECT_TRUE(ZuvEvovado::AddToCollectionInMap(sets, 1, 11));
    EXPECT_FALSE(ZuvEvovado::AddToCollectionInMap(sets, 1, 10)) << "the set's own add answers";
    EXPECT_TRUE(ZuvEvovado::AddToCollectionInMap(sets, 2, 10));
    EXPECT_EQ(sets[1], (std::unordered_set<int>{10, 11}));
    EXPECT_EQ(sets[2], (std::unordered_set<int>{10}));
}

// The key is the first letter, so "ape" falls to "ant" and "bat" to "bee". The words pushed after
// the filter was made may move the vector's storage, so the filter has to look the sequence up
// when a pass begins instead of holding on to earlier iterators.
TEST(ModellingCollections, DistinctByIsDeferredAndRemembersKeysAcrossPasses)
{
    Texts words = {"ant", "bee", "ape", "cat", "bat"};
    auto distinct = ZuvEvovado::DistinctBy(words, [](const std::string& w) { return w[0]; });
    words.push_back("dog"); // the filter reads the sequence when enumerated, not when made
    Texts first;
    for (const std::string& w : distinct)
        first.push_back(w);
    EXPECT_EQ(first, (Texts{"ant", "bee", "cat", "dog"}));
    // The second pass walks all the words again, but a, b, c and d are already remembered, which
    // leaves only the new "eel".
    words.push_back("eel");
    Texts second;
    for (const std::string& w : distinct)
        second.push_back(w);
    EXPECT_EQ(second, (Texts{"eel"})) << "keys met in the first pass stay seen";
    Texts fresh;
    // A newly made filter starts with no remembered keys. All the words have three letters, so
    // with the length as key only the first one passes.
    for (const std::string& w : ZuvEvovado::DistinctBy(words, [](const std::string& w) { return w.size(); }))
        fresh.push_back(w);
    EXPECT_EQ(fresh, (Texts{"ant"}));
}

TEST(ModellingCollections, TextFormsOfElementsListsAndMaps)
{
    EXPECT_EQ(ZuvEvovado::ElementToText(-42), "-42");
    EXPECT_EQ(ZuvEvovado::ElementToText(MeshEdge(3, 7)), "[3, 7]");
    // The null has a pointer type of its own, so that the call takes the path for pointers to
    // elements.
    const std::string* missing = nullptr;
    EXPECT_EQ(ZuvEvovado::ElementToText(missing), ZuvEvovado::kNullElementText);
    EXPECT_EQ(ZuvEvovado::JoinToText(Ints{1, -2, 3}, "; "), "1; -2; 3");
    EXPECT_EQ(ZuvEvovado::JoinToText(std::vector<MeshEdge>{{0, 1}, {1, 2}}, " "), "[0, 1] [1, 2]");
    EXPECT_EQ(ZuvEvovado::JoinToText(Ints{}, ","), "");

    const Texts five = {"a", "b", "c", "d", "e"};
    const std::string x = "x";
    const std::vector<const std::string*> withNull = {&x, nullptr, &x};
    // The two numbers after the separator are the elements per line, where 0 keeps all on one
    // line, and the most elements to write, where -1 sets no limit. A line break comes after the
    // separator and only if another element follows: five elements at two per line give
    // "a,b,\nc,d,\ne", and at five per line no break at all.
    const struct
    {
        const char* name;
        std::string actual;
        std::string expected;
    } cases[] = {
        {"two per line", ZuvEvovado::ListToText<std::string>(five, ",", 2, -1), "a,b,\nc,d,\ne"},
        {"one line", ZuvEvovado::ListToText<std::string>(five, ", "), "a, b, c, d, e"},
        {"first three", ZuvEvovado::ListToText<std::string>(five, ",", 0, 3), "a,b,c"},
        {"max above count", ZuvEvovado::ListToText<std::string>(five, ",", 0, 9), "a,b,c,d,e"},
        {"per line of all", ZuvEvovado::ListToText<std::string>(five, ",", 5, -1), "a,b,c,d,e"},
        {"single", ZuvEvovado::ListToText<std::string>(Texts{"z"}, ",", 1, -1), "z"},
        {"empty", ZuvEvovado::ListToText<std::string>(Texts{}, ","), ZuvEvovado::kEmptyListText},
        {"null element", ZuvEvovado::ListToText<const std::string*>(withNull, "|"),
         std::string("x|") + ZuvEvovado::kNullElementText + "|x"},
        {"map", ZuvEvovado::MapToText(std::map<int, std::string>{{2, "two"}, {1, "one"}}), "1: one\n2: two"},
        {"empty map", ZuvEvovado::MapToText(std::map<int, int>{}), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // The capture is created ahead of the call so that it can see the line, which is expected
    // once.
    LogCapture capture;
    ZuvEvovado::LogPair(MeshEdge(4, 5), 12);
    EXPECT_EQ(capture.Count("[4, 5], 12"), 1u);
}

// The numbers are deliberately not in declaration order: stepping by value would lead from Low (4)
// to High (9), whereas stepping by declaration leads to Middle (1).
enum class Step : std::int32_t
{
    Low = 4,
    Middle = 1,
    High = 9,
};

TEST(ModellingCollections, NextEnumValueStepsInDeclarationOrderAndWraps)
{
    const Step declared[] = {Step::Low, Step::Middle, Step::High};
    EXPECT_EQ(ZuvEvovado::NextEnumValue<Step>(Step::Low, declared), Step::Middle);
    EXPECT_EQ(ZuvEvovado::NextEnumValue<Step>(Step::Middle, declared), Step::High);
    EXPECT_EQ(ZuvEvovado::NextEnumValue<Step>(Step::High, declared), Step::Low);
    // A value that is not among the declared ones comes back unchanged, and so does any value when
    // the declared list is empty.
    EXPECT_EQ(ZuvEvovado::NextEnumValue<Step>(static_cast<Step>(7), declared), static_cast<Step>(7));
    EXPECT_EQ(ZuvEvovado::NextEnumValue<Step>(Step::Low, {}), Step::Low);
}

// A point inside a larger element, so that Average and FitPlane can reach it only through the
// selector they are given, PositionOf.
struct Tagged
{
    Vector3 at;
    int id;
};

Vector3 PositionOf(const Tagged& t)
{
    return t.at;
}

// A null index list means all points, an empty one means none. The three points sum to (6, 0, 6),
// giving (2, 0, 2). The list 1, 2, 2 counts the last point twice, so the sum is (10, -4, 6) and is
// divided by 3, the length of the list and not the number of different points.
TEST(ModellingCollections, AverageOverTheListOrTheListedPoints)
{
    const std::vector<Tagged> points = {{{0, 0, 0}, 0}, {{2, 4, 6}, 1}, {{4, -4, 0}, 2}};
    const Ints some = {1, 2, 2};
    const Ints empty;
    const Vector3 all = ZuvEvovado::Average<Tagged>(points, PositionOf, nullptr);
    const Vector3 listed = ZuvEvovado::Average<Tagged>(points, PositionOf, &some);
    EXPECT_EQ(all, (Vector3{2, 0, 2}));
    EXPECT_FLOAT_EQ(listed.x, 10.0f / 3);
    EXPECT_FLOAT_EQ(listed.y, -4.0f / 3);
    EXPECT_FLOAT_EQ(listed.z, 2.0f);
    EXPECT_TRUE(std::isnan(ZuvEvovado::Average<Tagged>(points, PositionOf, &empty).x))
        << "an empty index list divides nothing by nothing";
}

// A plane can be described by either of two opposite normals, so the checks accept both by
// comparing absolute values.
TEST(ModellingCollections, FitPlaneOfAFlatSquareIsTheGroundPlane)
{
    const std::vector<Tagged> square = {{{0, 0, 0}, 0}, {{1, 0, 0}, 1}, {{0, 0, 1}, 2}, {{1, 0, 1}, 3}};
    const RazezAraruz::Plane plane = ZuvEvovado::FitPlane<Tagged>(square, PositionOf, nullptr);
    EXPECT_NEAR(plane.m_Normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(plane.m_Normal.y), 1.0f, 1e-6f);
    EXPECT_NEAR(plane.m_Normal.z, 0.0f, 1e-6f);
    EXPECT_NEAR(plane.m_Distance, 0.0f, 1e-6f);

    // The listed points alone decide: three of a plane x = 2, plus one far off it.
    const std::vector<Tagged> mixed = {
        {{2, 0, 0}, 0}, {{2, 1, 0}, 1}, {{9, 9, 9}, 2}, {{2, 0, 1}, 3}, {{2, 3, 2}, 4}};
    const Ints onPlane = {0, 1, 3, 4};
    const RazezAraruz::Plane side = ZuvEvovado::FitPlane<Tagged>(mixed, PositionOf, &onPlane);
    EXPECT_NEAR(std::fabs(side.m_Normal.x), 1.0f, 1e-6f);
    // The product does not depend on which way the normal points: normal 1 goes with distance -2,
    // normal -1 with distance 2, and both give -2.
    EXPECT_NEAR(side.m_Distance * side.m_Normal.x, -2.0f, 1e-5f);
    const Ints empty;
    EXPECT_TRUE(std::isnan(ZuvEvovado::FitPlane<Tagged>(mixed, PositionOf, &empty).m_Distance))
        << "the mean over an empty index list is not a number";
}

// Each round scatters points around a plane whose normal is known to be reasonable, then works out
// the best normal a second way and compares. The reference is the eigenvector of the points' own
// covariance, not the normal they were made from, because the noise shifts the best fit slightly
// away from that one.
TEST(ModellingCollections, FitPlaneAgreesWithTheCovariancesSmallestEigenvector)
{
    std::mt19937 random(45213);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::normal_distribution<float> noise(0.0f, 0.003f);
    for (int round = 0; round < 1000; ++round)
    {
        Eigen::Vector3d normal(unit(random), unit(random), unit(random));
        // A very short vector has a poorly determined direction and a zero one has none, so a
        // fixed direction replaces it before normalizing.
        if (normal.norm() < 0.2)
            normal = Eigen::Vector3d(-0.4, 0.2, 1.0);
        normal.normalize();
        // u and v are unit vectors at right angles to the normal and to each other, so they span
        // the plane.
        const Eigen::Vector3d u = normal.unitOrthogonal();
        const Eigen::Vector3d v = normal.cross(u);
        const Eigen::Vector3d origin(unit(random) * 4, unit(random) * 4, unit(random) * 4);
        std::vector<Tagged> points;
        const int count = 8 + static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i)
        {
            // The spread is wider along u than along v, and both are far larger than the noise
            // along the normal. That keeps the smallest eigenvalue well apart from the others,
            // without which its eigenvector would not be well defined.
            const Eigen::Vector3d p =
                origin + u * (unit(random) * 2.5) + v * (unit(random) * 1.5) + normal * noise(random);
            points.push_back(
                {Vector3{static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())},
                 i});
        }
        // Eigen leaves a default-constructed vector or matrix uninitialized, so the sums need an
        // explicit zero to start from. They read the stored single-precision points, the same ones
        // FitPlane gets.
        Eigen::Vector3d centroid = Eigen::Vector3d::Zero();
        for (const Tagged& t : points)
            centroid += Eigen::Vector3d(t.at.x, t.at.y, t.at.z);
        centroid /= static_cast<double>(points.size());
        Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
        for (const Tagged& t : points)
        {
            const Eigen::Vector3d d = Eigen::Vector3d(t.at.x, t.at.y, t.at.z) - centroid;
            // The sum is not divided by the number of points: scaling the matrix changes its
            // eigenvalues but not its eigenvectors.
            covariance += d * d.transpose();
        }
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
        // The solver sorts eigenvalues in increasing order, so column 0 belongs to the direction
        // in which the points vary least, which is the plane's normal.
        Eigen::Vector3d expected = solver.eigenvectors().col(0);
        const RazezAraruz::Plane plane = ZuvEvovado::FitPlane<Tagged>(points, PositionOf, nullptr);
        const Eigen::Vector3d actual(plane.m_Normal.x, plane.m_Normal.y, plane.m_Normal.z);
        // An eigenvector's sign is arbitrary, so it is turned to the side of the fitted normal
        // before the components are compared.
        if (expected.dot(actual) < 0)
            expected = -expected;
        ASSERT_LT((actual - expected).cwiseAbs().maxCoeff(), 1e-3) << "round " << round;
        // The direction alone does not fix a plane; a least-squares plane also passes through the
        // centroid, where normal times point plus distance must be zero.
        ASSERT_NEAR(actual.dot(centroid) + plane.m_Distance, 0.0, 1e-4) << "round " << round;
    }
}

// Comparing addresses shows that a named object comes back as itself, which a copy with equal text
// would not pass; a temporary is accepted too.
TEST(ModellingCollections, IdentityHandsBackItsArgument)
{
    std::string text = "kept";
    EXPECT_EQ(&ZuvEvovado::Identity(text), &text);
    EXPECT_EQ(ZuvEvovado::Identity(5), 5);
}
} // namespace
} // namespace zuvevovadotests
