/*
 * Checks the managed collection templates by driving them from C++ and comparing contents,
 * enumeration order, capacities and raised exceptions with fixed expectations. Two small classes
 * are registered with the runtime as key types, one bringing its own equality and one not, so that
 * both ways of comparing object keys are exercised. Tests build their own collections and share
 * none, and several read them back through an enumerator because its order reveals which slot an
 * item landed in. Expected failures are captured as exception objects and matched on their exact
 * class, often also on message or parameter name. Other tests reach the collections through class,
 * field and method records, which ties the recorded names and offsets to the native code.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/StackQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace scripting;

namespace collectiontests
{
// A class that records value equality (Equals/GetHashCode on its coordinates).
struct Point : Object
{
    SCRIPTING_OBJECT(Point, Object)
    std::int32_t m_X;
    std::int32_t m_Y;

    // Takes any object, as a managed Equals must. The instance check comes before the cast is
    // used, so an argument of another class ends as a null point and compares unequal instead of
    // having its memory read as coordinates.
    bool EqualsObject(Object* other)
    {
        auto* point = static_cast<Point*>(ObjectIsInstance(other, ManagedClass()));
        return point != nullptr && point->m_X == m_X && point->m_Y == m_Y;
    }
    // Built from the same two fields that EqualsObject compares, so equal points hash alike, which
    // a hash table depends on. Unequal points may still collide: (1, 0) and (0, 31) both give 31,
    // and equality then has to tell them apart.
    std::int32_t HashCode() { return m_X * 31 + m_Y; }
};

// A class without them: compared by reference.
struct Token : Object
{
    SCRIPTING_OBJECT(Token, Object)
    std::int32_t m_Id;
};
} // namespace collectiontests

SCRIPTING_CLASS(collectiontests::Point, "Tests", "Point", "CollectionTests.dll")
{
    builder.Field<&collectiontests::Point::m_X>("x");
    builder.Field<&collectiontests::Point::m_Y>("y");
    // These two rows make Point a value-compared key. Without them it would be treated like Token,
    // and a second point with the same coordinates would not be found.
    builder.Method<&collectiontests::Point::EqualsObject>("Equals", kMethodPublic | kMethodVirtual);
    builder.Method<&collectiontests::Point::HashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
}

SCRIPTING_CLASS(collectiontests::Token, "Tests", "Token", "CollectionTests.dll")
{
    builder.Field<&collectiontests::Token::m_Id>("id");
}

namespace
{
using collectiontests::Point;
using collectiontests::Token;
using StringMap = Dictionary<String*, std::int32_t>;

// Compares the class record itself, so an exception of a derived class does not pass: an
// ArgumentNullException fails a check for ArgumentException. A null exception, meaning nothing was
// raised, gives false.
bool IsA(Exception* exception, ClassRecord* klass)
{
    return exception != nullptr && ObjectGetClass(exception) == klass;
}

// Writes the entries in enumeration order as "key=value" with a space after every entry, including
// the last. The expected strings therefore end in a space, and an empty map gives an empty string.
std::string KeysInOrder(StringMap* map)
{
    std::string keys;
    // The enumerator starts before the first entry, so MoveNext has to succeed before Key or Value
    // is read.
    for (auto e = map->GetEnumerator(); e.MoveNext();)
        keys += Utf8(e.Key()) + "=" + std::to_string(e.Value()) + " ";
    return keys;
}

// Gives a new object per call, so two points made with the same coordinates are equal by value but
// differ by reference. The lookups by equality rely on that.
Point* NewPoint(std::int32_t x, std::int32_t y)
{
    auto* point = static_cast<Point*>(ObjectNew(Point::ManagedClass()));
    point->m_X = x;
    point->m_Y = y;
    return point;
}

// One step of a dictionary scenario: "+k" adds key k with the step's number as value, "-k" removes it,
// "*" clears.
void Apply(StringMap* map, const std::vector<std::string>& steps)
{
    std::int32_t value = 0;
    for (const std::string& step : steps)
    {
        // Counts every step, removals and clears included, so a value tells which step stored it.
        // For "+a", "+b", "-a", "+a" the second "a" is stored with 4, not 3.
        ++value;
        // Whatever is neither "*" nor starts with '+' is taken as a removal, and its first
        // character is skipped like the sign. Removing a key that is absent fails the expectation,
        // which catches a mistyped scenario.
        if (step == "*")
            map->Clear();
        else if (step[0] == '+')
            map->Add(StringNew(step.c_str() + 1), value);
        else
            EXPECT_TRUE(map->Remove(StringNew(step.c_str() + 1))) << step;
    }
}

// One scenario: the name labels a failure, the steps are run by Apply, and the expected text has
// the form KeysInOrder produces.
struct OrderCase
{
    const char* name;
    std::vector<std::string> steps;
    const char* expected;
};
} // namespace

// A removed entry's slot goes to the next add (most recently removed first), so re-added keys appear
// where the removed ones were, not at the end.
// The bucket index is hash % bucket count, computed with two multiplications: exact for every size the
// dictionary grows through and for hashes across the whole non-negative range.
TEST(Dictionary, BucketIndexIsTheRemainder)
{
    using D = Dictionary<std::int32_t, std::int32_t>;
    // A fixed seed makes the pseudo-random hashes the same on every run, so a failure can be
    // repeated.
    std::uint32_t state = 12345;
    // Adds sizes outside the growth sequence's usual path: 1, where every remainder is 0, a few
    // tiny counts, and the largest 32-bit signed value.
    std::vector<std::int32_t> sizes = {1, 2, 3, 7, 0x7FFFFFFF};
    // Walks the sizes the table itself would grow through, up to 50 million, feeding each size
    // back in to get the next.
    for (std::int32_t size = collections::HashPrimeAtLeast(0); size < 50'000'000;
         size = collections::HashExpandedSize(size))
        sizes.push_back(size);
    for (std::int32_t size : sizes)
    {
        const auto count = static_cast<std::uint32_t>(size);
        // The multiplier depends on the bucket count alone, so it is computed once per size and
        // reused for every hash tried against it.
        const std::uint64_t multiplier = D::BucketMultiplierFor(count);
        // Probes both sides of the wrap point, where a rounding error would show first. For a
        // count of 7, the hashes 6, 7 and 8 must give 6, 0 and 1.
        for (std::uint32_t hash : {0u, 1u, count - 1, count, count + 1, 0x7FFFFFFFu, 0x7FFFFFFEu})
            ASSERT_EQ(D::Modulo(hash, multiplier, count), static_cast<std::int32_t>(hash % count))
                << size << " " << hash;
        for (int i = 0; i < 2000; ++i)
        {
            // A linear congruential step. The unsigned arithmetic wraps modulo 2^32, which is well
            // defined, where a signed product would overflow.
            state = state * 1664525u + 1013904223u;
            // Clears the top bit, since hash codes in the table are kept to 31 bits.
            const std::uint32_t hash = state & 0x7FFFFFFFu;
            ASSERT_EQ(D::Modulo(hash, multiplier, count), static_cast<std::int32_t>(hash % count))
                << size << " " << hash;
        }
    }
}

TEST(Dictionary, EnumerationOrderFollowsSlotReuse)
{
    // The expected texts follow from a last-in, first-out list of free slots. In "last removed is
    // reused first", a to d fill slots 0 to 3; removing b and then d leaves slot 3 ahead of slot
    // 1, so e takes 3 and f takes 1, giving a, f, c, e. In the last case both slots are free with
    // slot 1 in front, so c lands behind d. After a clear the free list is gone, and c and d fill
    // from slot 0 in order.
    const OrderCase cases[] = {
        {"insertion order", {"+a", "+b", "+c"}, "a=1 b=2 c=3 "},
        {"one removal, one add", {"+a", "+b", "+c", "-b", "+d"}, "a=1 d=5 c=3 "},
        {"last removed is reused first",
         {"+a", "+b", "+c", "+d", "-b", "-d", "+e", "+f"},
         "a=1 f=8 c=3 e=7 "},
        {"re-adding a removed key", {"+a", "+b", "-a", "+a"}, "a=4 b=2 "},
        {"free slots are used before growth",
         {"+a", "+b", "+c", "-a", "+d", "+e", "+f"},
         "d=5 b=2 c=3 e=6 f=7 "},
        {"growth keeps order",
         {"+a", "+b", "+c", "+d", "+e", "+f", "+g", "+h", "-c", "+i"},
         "a=1 b=2 i=10 d=4 e=5 f=6 g=7 h=8 "},
        {"clear starts over", {"+a", "+b", "-a", "*", "+c", "+d"}, "c=5 d=6 "},
        {"everything removed, then re-added", {"+a", "+b", "-a", "-b", "+c", "+d"}, "d=6 c=5 "},
    };
    for (const OrderCase& c : cases)
    {
        // A new map per case, so no free slots or grown table carry over from the scenario before.
        StringMap* map = StringMap::New();
        Apply(map, c.steps);
        EXPECT_EQ(KeysInOrder(map), c.expected) << c.name;
    }
}

TEST(Dictionary, LooksUpStringsByContentAndRaisesTheClassLibraryExceptions)
{
    StringMap* map = StringMap::New();
    // Every key below is a newly made string, so a hit shows that content is compared and not the
    // reference.
    map->Add(StringNew("alpha"), 1);
    map->Set(StringNew("beta"), 2);
    map->Set(StringNew("beta"), 3); // replaces
    EXPECT_EQ(map->GetCount(), 2);
    EXPECT_EQ(map->Get(StringNew("beta")), 3);
    // Starts at -1 so that the 0 checked afterwards can only come from TryGetValue, which must
    // overwrite the output on a miss too.
    std::int32_t value = -1;
    EXPECT_FALSE(map->TryGetValue(StringNew("Alpha"), value)); // ordinal: case matters
    EXPECT_EQ(value, 0);

    Exception* duplicate = Caught([&] { map->Add(StringNew("alpha"), 9); });
    ASSERT_TRUE(IsA(duplicate, ArgumentException::ManagedClass()));
    EXPECT_EQ(Utf8(ExceptionGetMessage(duplicate)), "An item with the same key has already been added.");
    // The refused Add must leave the stored value alone: still 1, not 9.
    EXPECT_EQ(map->Get(StringNew("alpha")), 1);

    Exception* missing = Caught([&] { map->Get(StringNew("gamma")); });
    ASSERT_TRUE(IsA(missing, KeyNotFoundException::ManagedClass()));
    EXPECT_EQ(Utf8(ExceptionGetMessage(missing)), "The given key was not present in the dictionary.");

    Exception* nullKey = Caught([&] { map->Add(nullptr, 1); });
    ASSERT_TRUE(IsA(nullKey, ArgumentNullException::ManagedClass()));
    EXPECT_EQ(Utf8(ExceptionGetParamName(nullKey)), "key");

    // A negative capacity is refused while the map is being created, before there is any map to
    // use.
    EXPECT_TRUE(IsA(Caught([] { StringMap::New(-1); }), ArgumentOutOfRangeException::ManagedClass()));
}

TEST(Dictionary, ManyKeysSurviveGrowthRemovalAndCollection)
{
    // The handle keeps the map reachable across the collection below, when no local variable
    // refers to it.
    GCHandle handle = GCHandleNew(Dictionary<std::int32_t, String*>::New(), false);
    auto* map = static_cast<Dictionary<std::int32_t, String*>*>(GCHandleGetTarget(handle));
    constexpr std::int32_t kKeys = 3000;
    // The value strings are referenced from the map's entries and nowhere else, so they survive a
    // collection only if the collector follows the references inside the entry array. Adding 3000
    // of them also takes the table through several growth steps.
    for (std::int32_t i = 0; i < kKeys; ++i)
        map->Add(i * 7, StringNew(std::to_string(i).c_str()));
    // Takes out the even numbers, leaving 1500 entries interleaved with freed slots, so that the
    // later lookups run over chains that have been unlinked in many places.
    for (std::int32_t i = 0; i < kKeys; i += 2)
        ASSERT_TRUE(map->Remove(i * 7));
    // Drops the local reference first, so that the handle is what keeps the map alive, and reads
    // the target again from the handle once the collection is done.
    map = nullptr;
    CollectWithCleanStack();
    map = static_cast<Dictionary<std::int32_t, String*>*>(GCHandleGetTarget(handle));
    EXPECT_EQ(map->GetCount(), kKeys / 2);
    for (std::int32_t i = 0; i < kKeys; ++i)
    {
        String* value = nullptr;
        const bool found = map->TryGetValue(i * 7, value);
        // Odd numbers must be found and even ones must not, which checks survivors and removals in
        // the same pass.
        ASSERT_EQ(found, i % 2 == 1) << i;
        if (found)
        {
            ASSERT_EQ(Utf8(value), std::to_string(i));
        }
    }
    GCHandleFree(handle);
}

// String keys that differ in one code unit, or only in length, spread over a table's buckets: no
// hash repeats, and no bucket of a prime table holds more than a few.
TEST(Dictionary, StringHashesOfSimilarKeysSpreadOverTheBuckets)
{
    constexpr std::int32_t kKeys = 4096;
    constexpr std::int32_t kBuckets = 4099; // prime
    std::vector<std::int32_t> hashes;
    std::vector<std::int32_t> chains(kBuckets);
    for (std::int32_t i = 0; i < kKeys; ++i)
    {
        // Two families of keys share each number: 4 and 5 give "key_2" and "menu.title.2". Within
        // a family, neighbours often differ in one digit.
        const std::string text = (i % 2 == 0 ? "key_" : "menu.title.") + std::to_string(i / 2);
        const std::int32_t hash = collections::HashString(StringNew(text.c_str()));
        hashes.push_back(hash);
        // The hash is made unsigned before the remainder is taken, because a negative remainder
        // could not serve as an index.
        ++chains[static_cast<std::size_t>(static_cast<std::uint32_t>(hash) % kBuckets)];
    }
    // Strings of one repeated letter differ in length alone. They take part in the uniqueness
    // check but are not counted in the chains.
    for (const char* text : {"", "a", "aa", "aaa", "aaaa", "aaaaa"})
        hashes.push_back(collections::HashString(StringNew(text)));
    // Sorting brings equal hashes next to each other, so a single pass over neighbours finds any
    // repeat.
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end()) << "a hash repeats";
    // With 4096 keys in 4099 buckets the average is just under one key per bucket, so a chain
    // above 8 means the hashes cluster.
    EXPECT_LE(*std::max_element(chains.begin(), chains.end()), 8);
}

TEST(Dictionary, ObjectKeysUseRecordedEqualityElseReference)
{
    auto* byValue = Dictionary<Point*, std::int32_t>::New();
    byValue->Add(NewPoint(1, 2), 12);
    // The probe is a different object from the stored key and is found by its coordinates. The
    // swapped point must miss: (1, 2) hashes to 33 and (2, 1) to 64.
    EXPECT_TRUE(byValue->ContainsKey(NewPoint(1, 2)));
    EXPECT_FALSE(byValue->ContainsKey(NewPoint(2, 1)));
    EXPECT_TRUE(IsA(Caught([&] { byValue->Add(NewPoint(1, 2), 0); }), ArgumentException::ManagedClass()));

    auto* byReference = Dictionary<Token*, std::int32_t>::New();
    auto* token = static_cast<Token*>(ObjectNew(Token::ManagedClass()));
    byReference->Add(token, 1);
    EXPECT_TRUE(byReference->ContainsKey(token));
    // A second token is another object, and with no recorded equality that alone makes it a
    // different key.
    EXPECT_FALSE(byReference->ContainsKey(static_cast<Token*>(ObjectNew(Token::ManagedClass()))));
}

// A key's recorded GetHashCode is asked without boxing its result: looking the stored key up again
// and again (an engine object keying a table) allocates nothing on the collected heap (the counter
// moves per refill, so many repetitions).
TEST(Dictionary, LookingUpAKeyWithARecordedHashCodeAllocatesNothing)
{
    auto* byValue = Dictionary<Point*, std::int32_t>::New();
    Point* key = NewPoint(3, 4);
    byValue->Add(key, 34);
    byValue->Add(NewPoint(4, 3), 43);
    // Read after both keys are stored, so the allocations for the table, the points and the class
    // setup are not counted against the lookups.
    const std::size_t before = HeapAllocatedBytes();
    std::int32_t found = 0;
    for (int i = 0; i < 4000; ++i)
        found += byValue->Get(key);
    EXPECT_EQ(HeapAllocatedBytes(), before);
    EXPECT_EQ(found, 4000 * 34);
    // For (3, 4) this is 97. It shows that the hash comes from the recorded method and not from
    // the object's identity.
    EXPECT_EQ(collections::HashObject(key), 3 * 31 + 4) << "the recorded body's own answer";
}

// Integral keys whose hash codes are equal (in one chain): every key finds its own value, a removal
// takes out only its key, and a re-added key takes the freed slot.
template <class K>
void ExpectCollidingKeysStayApart(const std::vector<K>& keys)
{
    using Map = Dictionary<K, std::int32_t>;
    using Comparer = collections::EqualityComparer<K>;
    // Confirms the precondition first: if the masked hashes differed, the keys would not share a
    // chain and the rest would pass without testing collisions. The list needs at least two
    // distinct keys, because the second one is removed and added again below.
    for (const K& key : keys)
        ASSERT_EQ(Comparer::Hash(key) & collections::kHashCodeMask,
                  Comparer::Hash(keys[0]) & collections::kHashCodeMask);
    Map* map = Map::New();
    // Each key is stored with its position as value, so a lookup that stops at the wrong member of
    // the chain returns a wrong number.
    for (std::size_t i = 0; i < keys.size(); ++i)
        map->Add(keys[i], static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(map->Get(keys[i]), static_cast<std::int32_t>(i)) << i;
    EXPECT_TRUE(IsA(Caught([&] { map->Add(keys[1], 0); }), ArgumentException::ManagedClass()));
    ASSERT_TRUE(map->Remove(keys[1]));
    EXPECT_FALSE(map->Remove(keys[1]));
    EXPECT_FALSE(map->ContainsKey(keys[1]));
    // Unlinking one entry must not cut off its neighbours in the chain, so every other key is
    // looked up again.
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        if (i != 1)
        {
            EXPECT_EQ(map->Get(keys[i]), static_cast<std::int32_t>(i)) << i;
        }
    }
    // The freed slot is the second one, so enumeration gives the original key order again. With
    // three or more keys, an append at the end would move this key behind the others and fail the
    // comparison.
    map->Add(keys[1], 100);
    std::vector<K> order;
    for (auto e = map->GetEnumerator(); e.MoveNext();)
        order.push_back(e.Key());
    EXPECT_EQ(order, keys) << "the re-added key took its freed slot";
    EXPECT_EQ(map->Get(keys[1]), 100);
}

// Worked through for 32 bits: -1 is 0xFFFFFFFF and loses its top bit to become 0x7FFFFFFF, which
// is INT32_MAX; INT32_MIN is 0x80000000 and becomes 0.
TEST(Dictionary, IntegralKeysWithEqualHashCodesStayApart)
{
    // Masked to 31 bits, -1 and the largest value hash alike, as do 0 and the smallest value.
    ExpectCollidingKeysStayApart<std::int32_t>({-1, INT32_MAX});
    ExpectCollidingKeysStayApart<std::int32_t>({0, INT32_MIN});
    // 64-bit keys hash as the exclusive or of their halves.
    ExpectCollidingKeysStayApart<std::int64_t>({0, 0x100000001, -1, 0x200000002});
    // The halves combine to 7 for all three keys: 0 ^ 7, 1 ^ 6 and 7 ^ 0. In the signed set above
    // all four give 0, for instance 1 ^ 1 for 0x100000001.
    ExpectCollidingKeysStayApart<std::uint64_t>({7, 0x100000006, 0x700000000});
}

TEST(Dictionary, FloatingPointKeysFollowValueEquality)
{
    auto* map = Dictionary<double, std::int32_t>::New();
    map->Add(0.0, 1);
    map->Add(std::nan(""), 2);
    // Zero and negative zero have different bit patterns but compare equal, so hashing the raw
    // bits would send this lookup to the wrong bucket.
    EXPECT_EQ(map->Get(-0.0), 1);
    // NaN is not equal to itself under the C++ operator ==, so a table that used that operator
    // could store this key and not find it again.
    EXPECT_EQ(map->Get(std::nan("")), 2);
    EXPECT_TRUE(IsA(Caught([&] { map->Add(-0.0, 3); }), ArgumentException::ManagedClass()));
}

TEST(Dictionary, ClosedClassIsFoundThroughItsDefinition)
{
    ClassRecord* klass = StringMap::ManagedClass();
    EXPECT_STREQ(ClassGetName(klass), "Dictionary`2");
    EXPECT_EQ(ClassGetImage(klass), CorlibImage());
    EXPECT_TRUE(ClassIsInflated(klass));
    // The closed class must lead back to the same definition record that a lookup by namespace and
    // name returns, not to a copy of it.
    EXPECT_EQ(ClassGetGenericDefinition(klass),
              ClassFromName(CorlibImage(), "System.Collections.Generic", "Dictionary`2"));
    EXPECT_EQ(ClassGetGenericArgument(klass, 0), StringClass());
    EXPECT_EQ(ClassGetGenericArgument(klass, 1), Int32Class());
    using IntMap = Dictionary<std::int32_t, std::int32_t>;
    // Other type arguments give another class record, even though both come from one definition.
    EXPECT_NE(IntMap::ManagedClass(), klass);
}

TEST(List, GrowsToFourThenDoublesAndKeepsItemsBeforeCount)
{
    auto* list = List<std::int32_t>::New();
    EXPECT_EQ(list->GetCapacity(), 0);
    std::vector<std::int32_t> capacities;
    for (std::int32_t i = 0; i < 17; ++i)
    {
        list->Add(i * i);
        // Entry i holds the capacity after i + 1 items, so indices 0, 4, 8 and 16 are the adds
        // that find the array full: the first, fifth, ninth and seventeenth.
        capacities.push_back(list->GetCapacity());
    }
    EXPECT_EQ(capacities[0], 4);
    EXPECT_EQ(capacities[4], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    // Reads everything back after three regrowths, so an item lost or misplaced while copying
    // would show.
    for (std::int32_t i = 0; i < 17; ++i)
        ASSERT_EQ(list->GetItem(i), i * i);

    ClassRecord* klass = List<std::int32_t>::ManagedClass();
    EXPECT_STREQ(ClassGetName(klass), "List`1");
    FieldRecord* items = ClassGetFieldFromName(klass, "_items");
    FieldRecord* size = ClassGetFieldFromName(klass, "_size");
    ASSERT_NE(items, nullptr);
    ASSERT_NE(size, nullptr);
    // The recorded offsets must describe the real layout: the array reference is the first field
    // and the size follows one reference later.
    EXPECT_EQ(FieldGetOffset(items), kFirstFieldOffset);
    EXPECT_EQ(FieldGetOffset(size), kFirstFieldOffset + kReferenceSize);
    // Reads the array through the recorded offset and compares it with the native member, so
    // record and C++ struct are shown to name the same memory.
    EXPECT_EQ(*reinterpret_cast<Array**>(reinterpret_cast<char*>(list) + FieldGetOffset(items)),
              list->m_Items);
}

TEST(List, EditsAndBadIndices)
{
    // Starts with room for two, so the third item also makes the list grow.
    auto* list = List<String*>::New(2);
    list->Add(StringNew("b"));
    list->Insert(0, StringNew("a"));
    list->Add(StringNew("c"));
    EXPECT_EQ(list->IndexOf(StringNew("c")), 2);
    EXPECT_TRUE(list->Remove(StringNew("b")));
    EXPECT_FALSE(list->Remove(StringNew("b")));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Utf8(list->GetItem(0)) + Utf8(list->GetItem(1)), "ac");
    // A reference left behind the count would keep the removed string alive for the collector
    // although the list no longer contains it.
    EXPECT_EQ(list->Data()[2], nullptr); // the dropped slot no longer holds the reference

    // The two nearest bad indices: one below the start, and the count itself, which is the first
    // index past the last item.
    for (std::int32_t bad : {-1, 2})
    {
        Exception* exception = Caught([&] { list->GetItem(bad); });
        ASSERT_TRUE(IsA(exception, ArgumentOutOfRangeException::ManagedClass())) << bad;
        EXPECT_EQ(Utf8(ExceptionGetParamName(exception)), "index");
    }
    EXPECT_TRUE(IsA(Caught([&] { list->Insert(3, nullptr); }), ArgumentOutOfRangeException::ManagedClass()));
    // The list holds two items, so a capacity of 1 would have to drop one. It is refused instead.
    EXPECT_TRUE(IsA(Caught([&] { list->SetCapacity(1); }), ArgumentOutOfRangeException::ManagedClass()));
}

TEST(List, AddSlotsGrowsOnceAndAppendsZeroedSlotsAfterTheItems)
{
    auto* list = List<std::int32_t>::New();
    list->Add(7);
    const std::int32_t version = list->m_Version;
    std::int32_t* slots = list->AddSlots(6); // 1 + 6 items: capacity 4 grows straight to 8
    ASSERT_EQ(list->GetCount(), 7);
    EXPECT_EQ(list->GetCapacity(), 8);
    // The whole batch counts as one change, where six separate adds would be six.
    EXPECT_EQ(list->m_Version, version + 1);
    EXPECT_EQ(slots, list->Data() + 1);
    for (std::int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(slots[i], 0) << i;
        // Writes straight into the list's storage through the returned pointer. The last write
        // puts 6 into slots[5], which is item 6 of the list, as checked below.
        slots[i] = i + 1;
    }
    EXPECT_EQ(list->GetItem(0), 7);
    EXPECT_EQ(list->GetItem(6), 6);
    // Asking for no slots is allowed: the result points just past the last item and the count
    // stays at 7.
    EXPECT_EQ(list->AddSlots(0), list->Data() + 7);
    EXPECT_EQ(list->GetCount(), 7);
    EXPECT_TRUE(IsA(Caught([&] { list->AddSlots(-1); }), ArgumentOutOfRangeException::ManagedClass()));
    // Seven items plus INT32_MAX more would overflow a signed 32-bit count, so the request must be
    // refused before the sum is used. The count is checked afterwards to show that the refused
    // calls changed nothing.
    EXPECT_TRUE(IsA(Caught([&] { list->AddSlots(INT32_MAX); }), ArgumentOutOfRangeException::ManagedClass()));
    EXPECT_EQ(list->GetCount(), 7);
}

TEST(List, MethodsAreCallableThroughTheRecords)
{
    auto* list = List<std::int32_t>::New();
    MethodRecord* add = ClassGetMethodFromName(List<std::int32_t>::ManagedClass(), "Add", 1);
    MethodRecord* count = ClassGetMethodFromName(List<std::int32_t>::ManagedClass(), "get_Count", 0);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(count, nullptr);
    std::int32_t value = 42;
    // A value-type argument is passed as the address of its storage, so the array holds a pointer
    // to the integer and not the integer itself.
    void* arguments[] = {&value};
    Exception* exception = nullptr;
    RuntimeInvoke(add, list, arguments, 1, &exception);
    ASSERT_EQ(exception, nullptr);
    Object* result = RuntimeInvoke(count, list, nullptr, 0, &exception);
    ASSERT_NE(result, nullptr);
    // The getter's integer comes back boxed in an object and has to be unboxed before it can be
    // read.
    EXPECT_EQ(*static_cast<std::int32_t*>(ObjectUnbox(result)), 1);
    EXPECT_EQ(list->GetItem(0), 42);
}

TEST(HashSet, SlotReuseOrderAndRestartWhenEmptied)
{
    auto* set = HashSet<std::int32_t>::New();
    for (std::int32_t value : {10, 20, 30, 40})
        EXPECT_TRUE(set->Add(value));
    // Adding a value twice reports false and raises nothing, unlike Add on a dictionary.
    EXPECT_FALSE(set->Add(20));
    set->Remove(20);
    set->Remove(40);
    set->Add(50);
    set->Add(60);
    std::vector<std::int32_t> order;
    for (auto e = set->GetEnumerator(); e.MoveNext();)
        order.push_back(e.Current());
    // Removing 20 and then 40 frees slots 1 and 3, with 3 reused first: 50 goes to slot 3 and 60
    // to slot 1.
    EXPECT_EQ(order, (std::vector<std::int32_t>{10, 60, 30, 50}));

    // Emptied by removals, the set fills from its first slot again.
    auto* other = HashSet<std::int32_t>::New();
    other->Add(1);
    other->Add(2);
    other->Remove(1);
    other->Remove(2);
    other->Add(3);
    other->Add(4);
    order.clear();
    for (auto e = other->GetEnumerator(); e.MoveNext();)
        order.push_back(e.Current());
    // This differs from the dictionary, which keeps its free list when emptied by removals. With
    // the list kept, 3 would land in slot 1 and 4 in slot 0, and the order would be 4, 3.
    EXPECT_EQ(order, (std::vector<std::int32_t>{3, 4}));
}

TEST(HashSet, GrowsAndFindsManyValues)
{
    auto* set = HashSet<String*>::New();
    for (std::int32_t i = 0; i < 500; ++i)
        ASSERT_TRUE(set->Add(StringNew(std::to_string(i).c_str())));
    // Null is a legal member of a set, whereas the dictionary refuses it as a key. It counts like
    // any other value, which makes 501.
    EXPECT_TRUE(set->Add(nullptr));
    EXPECT_EQ(set->GetCount(), 501);
    for (std::int32_t i = 0; i < 500; ++i)
        ASSERT_TRUE(set->Contains(StringNew(std::to_string(i).c_str())));
    EXPECT_TRUE(set->Contains(nullptr));
    EXPECT_FALSE(set->Contains(StringNew("500")));
}

TEST(StackAndQueue, OrderGrowthAndEmptyErrors)
{
    auto* stack = Stack<std::int32_t>::New();
    for (std::int32_t i = 1; i <= 5; ++i)
        stack->Push(i);
    std::vector<std::int32_t> seen;
    for (auto e = stack->GetEnumerator(); e.MoveNext();)
        seen.push_back(e.Current());
    // A stack enumerates from the top down, the order in which Pop would return the items.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(stack->Pop(), 5);
    EXPECT_EQ(stack->Peek(), 4);

    // Wrap the ring before it grows, so enumeration has to wrap and growth has to unwrap it.
    auto* queue = Queue<std::int32_t>::New();
    for (std::int32_t i = 1; i <= 4; ++i)
        queue->Enqueue(i);
    EXPECT_EQ(queue->Dequeue(), 1);
    EXPECT_EQ(queue->Dequeue(), 2);
    queue->Enqueue(5);
    queue->Enqueue(6);
    seen.clear();
    for (auto e = queue->GetEnumerator(); e.MoveNext();)
        seen.push_back(e.Current());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{3, 4, 5, 6}));
    // Takes the count from four to seven while the contents are wrapped, so growth must copy the
    // items in queue order, starting from the head.
    for (std::int32_t i = 7; i <= 9; ++i)
        queue->Enqueue(i);
    seen.clear();
    for (auto e = queue->GetEnumerator(); e.MoveNext();)
        seen.push_back(e.Current());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8, 9}));
    seen.clear();
    // Draining must agree with the enumeration above, and it leaves the queue empty for the error
    // check that follows.
    while (queue->GetCount() > 0)
        seen.push_back(queue->Dequeue());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8, 9}));

    Exception* emptyQueue = Caught([&] { queue->Dequeue(); });
    ASSERT_TRUE(IsA(emptyQueue, InvalidOperationException::ManagedClass()));
    EXPECT_EQ(Utf8(ExceptionGetMessage(emptyQueue)), "Queue empty.");
    stack->Clear();
    Exception* emptyStack = Caught([&] { stack->Pop(); });
    ASSERT_TRUE(IsA(emptyStack, InvalidOperationException::ManagedClass()));
    EXPECT_EQ(Utf8(ExceptionGetMessage(emptyStack)), "Stack empty.");
}

// Each collection: its enumerator, after one step, sees a change and raises on the next step.
TEST(Collections, ModificationDuringEnumerationRaises)
{
    // The scenario is a callable that makes its own collection, so Caught can run it later and one
    // loop can check all of them.
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"List.Add",
         []
         {
             auto* list = List<std::int32_t>::New();
             list->Add(1);
             list->Add(2);
             auto e = list->GetEnumerator();
             e.MoveNext();
             list->Add(3);
             e.MoveNext();
         }},
        {"List.set_Item",
         []
         {
             auto* list = List<std::int32_t>::New();
             list->Add(1);
             auto e = list->GetEnumerator();
             e.MoveNext();
             // Replacing an item counts as a change even though the count stays the same. The list
             // has one item, so the next step must notice the change before it reports the end.
             list->SetItem(0, 5);
             e.MoveNext();
         }},
        {"Dictionary.Remove",
         []
         {
             auto* map = Dictionary<std::int32_t, std::int32_t>::New();
             map->Add(1, 1);
             map->Add(2, 2);
             auto e = map->GetEnumerator();
             e.MoveNext();
             // The removed entry is still ahead of the enumerator, so without the check the loop
             // would silently skip it.
             map->Remove(2);
             e.MoveNext();
         }},
        {"Dictionary.set_Item",
         []
         {
             auto* map = Dictionary<std::int32_t, std::int32_t>::New();
             map->Add(1, 1);
             auto e = map->GetEnumerator();
             e.MoveNext();
             // Storing a new value under an existing key adds no entry, yet it invalidates running
             // enumerators too.
             map->Set(1, 7);
             e.MoveNext();
         }},
        {"HashSet.Add",
         []
         {
             auto* set = HashSet<std::int32_t>::New();
             set->Add(1);
             auto e = set->GetEnumerator();
             e.MoveNext();
             set->Add(2);
             e.MoveNext();
         }},
        {"Stack.Push",
         []
         {
             auto* stack = Stack<std::int32_t>::New();
             stack->Push(1);
             auto e = stack->GetEnumerator();
             e.MoveNext();
             stack->Push(2);
             e.MoveNext();
         }},
        {"Queue.Dequeue",
         []
         {
             auto* queue = Queue<std::int32_t>::New();
             queue->Enqueue(1);
             queue->Enqueue(2);
             auto e = queue->GetEnumerator();
             e.MoveNext();
             queue->Dequeue();
             e.MoveNext();
         }},
    };
    for (const Case& c : cases)
    {
        // If a scenario raises nothing, the result is null and the class check fails under that
        // scenario's name.
        Exception* exception = Caught(c.run);
        ASSERT_TRUE(IsA(exception, InvalidOperationException::ManagedClass())) << c.name;
        EXPECT_EQ(Utf8(ExceptionGetMessage(exception)),
                  "Collection was modified; enumeration operation may not execute.")
            << c.name;
    }

    // Reading without changing does not raise.
    auto* map = Dictionary<std::int32_t, std::int32_t>::New();
    map->Add(1, 1);
    map->Add(2, 2);
    std::int32_t sum = 0;
    EXPECT_EQ(Caught(
                  [&]
                  {
                      for (auto e = map->GetEnumerator(); e.MoveNext();)
                          sum += map->Get(e.Key());
                  }),
              nullptr);
    // The values 1 and 2 add up to 3, which shows that the loop visited both entries and did not
    // merely finish without an exception.
    EXPECT_EQ(sum, 3);
}

namespace collectiontests
{
// The generic collections read their member tables inside the template, so each closed class
// registers the rows itself (no row records): look each row up on two closed forms.
template <class Collection>
void ExpectTableRows(const char* what, std::initializer_list<std::pair<const char*, int>> methods,
                     std::initializer_list<const char*> fields)
{
    // Asking for the class record comes first, because the rows are looked up on it. A null record
    // ends the helper at once, as no later check could mean anything.
    ClassRecord* klass = Collection::ManagedClass();
    ASSERT_NE(klass, nullptr) << what;
    // The parameter count is part of the lookup, so a row registered under the right name with a
    // different count is reported as well.
    for (const auto& [name, parameters] : methods)
        EXPECT_NE(ClassFindMethod(klass, name, parameters, kFindInstanceOnly), nullptr)
            << what << "." << name << " with " << parameters << " parameters";
    for (const char* field : fields)
        EXPECT_NE(ClassGetFieldFromName(klass, field), nullptr) << what << "." << field;
}

TEST(GenericCollections, EachClosedFormRegistersItsTableRows)
{
    // Each list is a named local because an initializer_list does not own its elements: the
    // backing array lives as long as this variable, which covers both calls that use it. Every
    // collection is checked with integer and with object elements, one value type and one
    // reference type.
    const std::initializer_list<std::pair<const char*, int>> listMethods = {
        {"get_Count", 0}, {"get_Capacity", 0}, {"set_Capacity", 1}, {"get_Item", 1},
        {"set_Item", 2},  {"Add", 1},          {"Insert", 2},       {"RemoveAt", 1},
        {"Remove", 1},    {"IndexOf", 1},      {"Contains", 1},     {"Clear", 0}};
    ExpectTableRows<List<std::int32_t>>("List<int>", listMethods, {"_items", "_size", "_version"});
    ExpectTableRows<List<Object*>>("List<object>", listMethods, {"_items", "_size", "_version"});
    const std::initializer_list<std::pair<const char*, int>> stackMethods = {
        {"get_Count", 0}, {"Push", 1}, {"Pop", 0}, {"Peek", 0}, {"Clear", 0}};
    ExpectTableRows<Stack<std::int32_t>>("Stack<int>", stackMethods, {"_array", "_size", "_version"});
    ExpectTableRows<Stack<Object*>>("Stack<object>", stackMethods, {"_array", "_size", "_version"});
    const std::initializer_list<std::pair<const char*, int>> queueMethods = {
        {"get_Count", 0}, {"Enqueue", 1}, {"Dequeue", 0}, {"Peek", 0}, {"Clear", 0}};
    const std::initializer_list<const char*> queueFields = {"_array", "_head", "_tail", "_size", "_version"};
    ExpectTableRows<Queue<std::int32_t>>("Queue<int>", queueMethods, queueFields);
    ExpectTableRows<Queue<Object*>>("Queue<object>", queueMethods, queueFields);
    const std::initializer_list<std::pair<const char*, int>> setMethods = {
        {".ctor", 0}, {"get_Count", 0}, {"Add", 1}, {"Remove", 1}, {"Contains", 1}, {"Clear", 0}};
    const std::initializer_list<const char*> setFields = {"m_buckets",   "m_slots",    "m_count",
                                                          "m_lastIndex", "m_freeList", "m_version"};
    ExpectTableRows<HashSet<std::int32_t>>("HashSet<int>", setMethods, setFields);
    ExpectTableRows<HashSet<Object*>>("HashSet<object>", setMethods, setFields);
    const std::initializer_list<std::pair<const char*, int>> dictionaryMethods = {
        {".ctor", 0},       {"get_Count", 0},   {"get_Item", 1}, {"set_Item", 2}, {"Add", 2},
        {"TryGetValue", 2}, {"ContainsKey", 1}, {"Remove", 1},   {"Clear", 0}};
    const std::initializer_list<const char*> dictionaryFields = {"buckets",  "entries",   "count",
                                                                 "freeList", "freeCount", "version"};
    // Key and value swap kinds between the two forms, so the rows are checked with a reference on
    // either side.
    ExpectTableRows<Dictionary<std::int32_t, Object*>>("Dictionary<int, object>", dictionaryMethods,
                                                       dictionaryFields);
    ExpectTableRows<Dictionary<Object*, std::int32_t>>("Dictionary<object, int>", dictionaryMethods,
                                                       dictionaryFields);
    // The slot and entry value types register their declared fields from their tables.
    for (const char* field : {"hashCode", "next", "value"})
    {
        EXPECT_NE(ClassGetFieldFromName(ManagedClassOf<HashSetSlot<std::int32_t>>::Get(), field), nullptr)
            << "HashSet<int>/Slot." << field;
        EXPECT_NE(ClassGetFieldFromName(ManagedClassOf<DictionaryEntry<std::int32_t, Object*>>::Get(), field),
                  nullptr)
            << "Dictionary<int, object>/Entry." << field;
    }
    // Checked apart from the loop because that loop's names are shared with the set's slot type,
    // and the key is looked up on the dictionary entry alone.
    EXPECT_NE(ClassGetFieldFromName(ManagedClassOf<DictionaryEntry<std::int32_t, Object*>>::Get(), "key"),
              nullptr);
    // A name the tables do not hold stays unregistered.
    EXPECT_EQ(ClassFindMethod(List<std::int32_t>::ManagedClass(), "AddSlots", 1, kFindInstanceOnly), nullptr);
}
} // namespace collectiontests
