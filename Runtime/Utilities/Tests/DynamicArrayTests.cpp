/*
 * Checks dynamic_array with plain ints and with Counted, an element type that keeps count of its
 * own construction and destruction. Many tests are tables: each row names an edit, applies it to a
 * fresh array of known contents and lists the values expected afterwards. Values turns an array
 * into a vector for comparison. Counted keeps its counters in static members, so a test resets
 * them before it creates elements and checks them again once the array is gone.
 */
#include "Runtime/Utilities/DynamicArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tests/LogCapture.h"

namespace
{

// Element that tracks its own lifetime: every live object is registered, so a
// double destroy, a destroy of a never-constructed slot, a leak or a use of a
// destroyed element is caught.
struct Counted
{
    // The counters are shared by all Counted objects, so temporaries and local arrays count too
    // until they are destroyed.
    static inline int64_t constructions = 0;
    static inline int64_t destructions = 0;
    static inline int64_t errors = 0;
    // An unusual value, so that memory in which no constructor ran is unlikely to look like a live
    // element.
    static constexpr uint32_t kAlive = 0xA11FE;
    static constexpr uint32_t kDead = 0xDEAD;

    int value;
    uint32_t state;

    Counted() : value(0), state(kAlive) { ++constructions; }
    // The implicit conversion from int lets lists such as {1, 2, 3, 4} initialize arrays of
    // Counted.
    Counted(int v) : value(v), state(kAlive) { ++constructions; }
    Counted(const Counted& o) : value(o.value), state(kAlive)
    {
        o.Check();
        ++constructions;
    }
    Counted(Counted&& o) noexcept : value(o.value), state(kAlive)
    {
        o.Check();
        // The moved-from element stays alive and still needs destroying. Its -1 shows up in Values
        // if an operation leaves it in the array.
        o.value = -1;
        ++constructions;
    }
    // Assignment needs a live target and changes no counts, so assigning into raw memory, where a
    // constructor call is needed, counts as an error.
    Counted& operator=(const Counted& o)
    {
        Check();
        o.Check();
        value = o.value;
        return *this;
    }
    Counted& operator=(Counted&& o) noexcept
    {
        Check();
        o.Check();
        value = o.value;
        // Moving an element onto itself also ends with -1, so an erase that does this gives a
        // visibly wrong value.
        o.value = -1;
        return *this;
    }
    ~Counted()
    {
        Check();
        // The mark makes a second destructor call or a later use fail Check while the memory is
        // still readable.
        state = kDead;
        ++destructions;
    }
    // Errors are only counted, since this also runs in the destructor and in noexcept moves; the
    // tests read the total at the end.
    void Check() const
    {
        if (state != kAlive)
            ++errors;
    }

    static void Reset() { constructions = destructions = errors = 0; }
    // Above the expected number means a leak, below it means too many destructions.
    static int64_t Live() { return constructions - destructions; }
};

template <class T>
std::vector<int> Values(const dynamic_array<T>& a)
{
    std::vector<int> out;
    for (const T& e : a)
        out.push_back(static_cast<int>(e.value));
    return out;
}

// Chosen over the template for int arrays, because an int has no `value` member.
std::vector<int> Values(const dynamic_array<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

TEST(DynamicArray, PushBackDoublesCapacity)
{
    dynamic_array<int> a;
    std::vector<size_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_TRUE(a.push_back(i));
        capacities.push_back(a.capacity());
    }
    // Storage grows only when it is full: the fifth push takes it from 4 to 8 and the ninth from 8
    // to 16.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(a.get_memory_label(), kMemDynamicArray);
}

TEST(DynamicArray, BorrowedStorage)
{
    int foreign[4] = {1, 2, 3, 4};
    dynamic_array<int> a(kMemTest);
    ASSERT_TRUE(a.assign_external(foreign, foreign + 4));
    EXPECT_FALSE(a.owns_data());
    EXPECT_EQ(a.capacity(), 4u);
    EXPECT_EQ(a.data(), foreign);

    a[1] = 20; // element writes go to the borrowed storage
    EXPECT_EQ(foreign[1], 20);
    EXPECT_TRUE(a.reserve(3)); // fits: stays borrowed
    EXPECT_EQ(a.data(), foreign);

    // Clearing frees nothing (the sanitizer would report a free of stack memory)
    // and forgets it.
    a.clear();
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    // An array without storage counts as owning, so later growth follows the normal path.
    EXPECT_TRUE(a.owns_data());

    // Reserving past the borrowed capacity copies into owned storage.
    ASSERT_TRUE(a.assign_external(foreign, foreign + 4));
    ASSERT_TRUE(a.reserve(10));
    EXPECT_TRUE(a.owns_data());
    EXPECT_NE(a.data(), foreign);
    // reserve allocates exactly what was asked for, unlike push_back, which doubles.
    EXPECT_EQ(a.capacity(), 10u);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 20, 3, 4}));
    a[0] = 99;
    // The write of 99 went to the array's own copy.
    EXPECT_EQ(foreign[0], 1);
    EXPECT_EQ(a.get_memory_label(), kMemTest);
}

// Size changes on borrowed storage never write it; the array takes its own copy
// first.
TEST(DynamicArray, SizeChangesOnBorrowedStorageCopyFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(dynamic_array<int>&)> edit;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"push_back", [](dynamic_array<int>& a) { a.push_back(5); }, {1, 2, 3, 4, 5}},
        {"pop_back", [](dynamic_array<int>& a) { a.pop_back(); }, {1, 2, 3}},
        {"resize down", [](dynamic_array<int>& a) { a.resize(2); }, {1, 2}},
        {"erase", [](dynamic_array<int>& a) { a.erase(a.begin()); }, {2, 3, 4}},
        {"erase_swap_back", [](dynamic_array<int>& a) { a.erase_swap_back(a.begin()); }, {4, 2, 3}},
        {"insert", [](dynamic_array<int>& a) { a.insert(a.begin() + 1, 9); }, {1, 9, 2, 3, 4}},
        {"assign", [](dynamic_array<int>& a) { a.assign(a.begin() + 2, a.end()); }, {3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A reference copy, since `foreign` itself is what the edits must leave alone.
        const int original[4] = {1, 2, 3, 4};
        int foreign[4] = {1, 2, 3, 4};
        dynamic_array<int> a;
        a.assign_external(foreign, foreign + 4);
        // Iterators such as a.begin() + 1 point into the borrowed storage here, so the edit must
        // carry their position over to the copy it makes.
        c.edit(a);
        EXPECT_EQ(Values(a), c.expected);
        // Even edits that only shrink the array, such as pop_back, end with owned storage.
        EXPECT_TRUE(a.owns_data());
        EXPECT_TRUE(std::equal(foreign, foreign + 4, original));
    }
}

TEST(DynamicArray, CopyAndMove)
{
    dynamic_array<int> source({1, 2, 3}, kMemTest);
    // A copy-constructed array takes over the label of its source; the assignment below keeps the
    // label of its target.
    dynamic_array<int> copy(source);
    EXPECT_EQ(copy.get_memory_label(), kMemTest);
    EXPECT_NE(copy.data(), source.data());
    EXPECT_EQ(Values(copy), Values(source));

    dynamic_array<int> assigned(kMemDefault);
    assigned = source;
    EXPECT_EQ(assigned.get_memory_label(), kMemDefault);
    EXPECT_EQ(Values(assigned), (std::vector<int>{1, 2, 3}));

    const int* buffer = source.data();
    // Moving hands over the buffer itself, so the address stays the same and the source is left
    // empty with no capacity.
    dynamic_array<int> moved(std::move(source));
    EXPECT_EQ(moved.data(), buffer);
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.capacity(), 0u);

    // Move assignment takes the label along with the buffer, changing kMemDefault to kMemTest; the
    // buffer has to go with the label it was allocated under.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), buffer);
    EXPECT_EQ(assigned.get_memory_label(), kMemTest);

    int foreign[2] = {7, 8};
    dynamic_array<int> borrowed;
    borrowed.assign_external(foreign, foreign + 2);
    // Copying a borrowing array gives an owning one, so the copy does not depend on the lifetime
    // of `foreign`.
    dynamic_array<int> borrowedCopy(borrowed);
    EXPECT_TRUE(borrowedCopy.owns_data());
    EXPECT_EQ(Values(borrowedCopy), (std::vector<int>{7, 8}));
}

TEST(DynamicArray, EditsKeepOrderAndValues)
{
    struct Case
    {
        const char* name;
        std::function<void(dynamic_array<int>&)> edit;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"insert front", [](dynamic_array<int>& a) { a.insert(a.begin(), 0); }, {0, 1, 2, 3, 4}},
        {"insert end", [](dynamic_array<int>& a) { a.insert(a.end(), 5); }, {1, 2, 3, 4, 5}},
        {"insert count", [](dynamic_array<int>& a) { a.insert(a.begin() + 2, 3, 7); }, {1, 2, 7, 7, 7, 3, 4}},
        {"insert own range",
         [](dynamic_array<int>& a) { a.insert(a.begin() + 1, a.begin(), a.end()); },
         {1, 1, 2, 3, 4, 2, 3, 4}},
        {"insert own element", [](dynamic_array<int>& a) { a.insert(a.begin(), a[3]); }, {4, 1, 2, 3, 4}},
        {"push_back own element", [](dynamic_array<int>& a) { a.push_back(a[0]); }, {1, 2, 3, 4, 1}},
        {"erase range", [](dynamic_array<int>& a) { a.erase(a.begin() + 1, a.begin() + 3); }, {1, 4}},
        {"erase empty range",
         [](dynamic_array<int>& a) { a.erase(a.begin() + 1, a.begin() + 1); },
         {1, 2, 3, 4}},
        {"erase last", [](dynamic_array<int>& a) { a.erase(a.end() - 1); }, {1, 2, 3}},
        {"erase_swap_back middle",
         [](dynamic_array<int>& a) { a.erase_swap_back(a.begin() + 1); },
         {1, 4, 3}},
        {"erase_swap_back last", [](dynamic_array<int>& a) { a.erase_swap_back(a.end() - 1); }, {1, 2, 3}},
        {"resize up zeroes", [](dynamic_array<int>& a) { a.resize(6); }, {1, 2, 3, 4, 0, 0}},
        {"resize with own value", [](dynamic_array<int>& a) { a.resize(6, a[1]); }, {1, 2, 3, 4, 2, 2}},
        {"resize_uninitialized down", [](dynamic_array<int>& a) { a.resize_uninitialized(1); }, {1}},
        {"assign own range", [](dynamic_array<int>& a) { a.assign(a.begin() + 1, a.begin() + 3); }, {2, 3}},
        {"clear", [](dynamic_array<int>& a) { a.clear(); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An array built from a list has no spare capacity, so each insertion here must also
        // reallocate. Arguments such as a[3] or a.begin() then refer to storage that is being
        // replaced, and their values must be taken before it goes. Inserting the array's own range
        // at index 1 gives 1, then 1 2 3 4, then 2 3 4.
        dynamic_array<int> a({1, 2, 3, 4});
        c.edit(a);
        EXPECT_EQ(Values(a), c.expected);
    }
}

TEST(DynamicArray, BadRequestsLogAndChangeNothing)
{
    LogCapture capture;
    dynamic_array<int> a({1, 2, 3});
    dynamic_array<int> other({9});
    EXPECT_FALSE(a.reserve(kDynamicArrayMaxSize + 1));
    EXPECT_FALSE(a.resize(static_cast<size_t>(-1)));
    // A failed insert returns null and not an iterator, so callers can test for it.
    EXPECT_EQ(a.insert(a.begin(), static_cast<size_t>(-1), 5), nullptr);
    EXPECT_EQ(capture.Count("exceeds the maximum"), 3u);
    // The position belongs to another array, so it cannot be turned into an index in this one.
    EXPECT_EQ(a.insert(other.begin(), 4), nullptr);
    a.erase(a.begin() + 2, a.begin() + 1);
    a.erase_swap_back(a.end());
    // Three size errors plus three position errors: a foreign iterator, a reversed range and end()
    // as the element to erase.
    EXPECT_EQ(capture.Count("dynamic_array"), 6u);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    // The refused reserve and inserts must not have grown the storage either.
    EXPECT_EQ(a.capacity(), 3u);
}

// Lifetimes through every operation that moves, copies or drops elements.
TEST(DynamicArray, NonTrivialElementLifetimes)
{
    struct Case
    {
        const char* name;
        std::function<void(dynamic_array<Counted>&)> edit;
        std::vector<int> expected;
    };
    // Growing with resize_uninitialized still constructs elements of this type, hence the 0 in its
    // row; the int table only shrinks with it, because new ints would have no defined value.
    const Case cases[] = {
        {"push_back grows",
         [](dynamic_array<Counted>& a)
         {
             for (int i = 5; i < 20; ++i)
                 a.push_back(Counted(i));
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"emplace_back own element",
         [](dynamic_array<Counted>& a) { a.emplace_back(a[0]); },
         {1, 2, 3, 4, 1}},
        {"insert front", [](dynamic_array<Counted>& a) { a.insert(a.begin(), Counted(0)); }, {0, 1, 2, 3, 4}},
        {"insert count",
         [](dynamic_array<Counted>& a) { a.insert(a.begin() + 1, 2, Counted(8)); },
         {1, 8, 8, 2, 3, 4}},
        {"insert own range",
         [](dynamic_array<Counted>& a) { a.insert(a.end(), a.begin(), a.begin() + 2); },
         {1, 2, 3, 4, 1, 2}},
        {"erase range", [](dynamic_array<Counted>& a) { a.erase(a.begin(), a.begin() + 2); }, {3, 4}},
        {"erase_swap_back", [](dynamic_array<Counted>& a) { a.erase_swap_back(a.begin()); }, {4, 2, 3}},
        {"resize up", [](dynamic_array<Counted>& a) { a.resize(6); }, {1, 2, 3, 4, 0, 0}},
        {"resize down", [](dynamic_array<Counted>& a) { a.resize(1); }, {1}},
        {"resize with value", [](dynamic_array<Counted>& a) { a.resize(5, a[2]); }, {1, 2, 3, 4, 3}},
        {"resize_uninitialized",
         [](dynamic_array<Counted>& a) { a.resize_uninitialized(5); },
         {1, 2, 3, 4, 0}},
        {"pop_back", [](dynamic_array<Counted>& a) { a.pop_back(); }, {1, 2, 3}},
        {"copy assign",
         [](dynamic_array<Counted>& a)
         {
             // `b` is destroyed when the lambda returns, before the live count is compared with
             // the size of `a`.
             dynamic_array<Counted> b{Counted(7), Counted(8)};
             a = b;
         },
         {7, 8}},
        {"copy construct",
         [](dynamic_array<Counted>& a)
         {
             dynamic_array<Counted> b(a);
             a.push_back(b[3]);
         },
         {1, 2, 3, 4, 4}},
        {"move assign",
         [](dynamic_array<Counted>& a)
         {
             dynamic_array<Counted> b{Counted(5)};
             // The four old elements of `a` must be destroyed here; otherwise the live count would
             // exceed its size of 1.
             a = std::move(b);
         },
         {5}},
        {"move construct",
         [](dynamic_array<Counted>& a)
         {
             dynamic_array<Counted> b(std::move(a));
             // A moved-from array must remain usable as the target of an assignment.
             a = b;
         },
         {1, 2, 3, 4}},
        {"assign self range", [](dynamic_array<Counted>& a) { a.assign(a.begin() + 1, a.end()); }, {2, 3, 4}},
        {"reserve", [](dynamic_array<Counted>& a) { a.reserve(100); }, {1, 2, 3, 4}},
        {"clear", [](dynamic_array<Counted>& a) { a.clear(); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Counted::Reset();
        {
            // The inner block ends the array's life before the final counts are read. The
            // temporaries of the list are gone by the end of this statement, so four elements are
            // live when the edit starts.
            dynamic_array<Counted> a({1, 2, 3, 4});
            c.edit(a);
            EXPECT_EQ(Values(a), c.expected);
            // Catches leaks and extra destructions while the array is still in use; the check
            // after the block covers its destructor.
            EXPECT_EQ(Counted::Live(), static_cast<int64_t>(a.size()));
        }
        EXPECT_EQ(Counted::Live(), 0);
        EXPECT_EQ(Counted::errors, 0);
    }
}

TEST(DynamicArray, BorrowedNonTrivialElementsStayWithTheirOwner)
{
    Counted::Reset();
    {
        Counted foreign[3] = {1, 2, 3};
        {
            // The array must die before `foreign`, so that the count between the two blocks shows
            // what its destructor did.
            dynamic_array<Counted> a;
            a.assign_external(foreign, foreign + 3);
            a.push_back(Counted(4)); // copies the three, leaving the originals alive
            EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4}));
            EXPECT_EQ(foreign[0].value, 1);
        }
        // Seven elements were live inside the block: three originals and four in the array. A
        // count below 3 would mean that the array had destroyed elements it only borrowed.
        EXPECT_EQ(Counted::Live(), 3); // only the owner's three remain
    }
    EXPECT_EQ(Counted::Live(), 0);
    EXPECT_EQ(Counted::errors, 0);
}

TEST(DynamicArray, AlignedStorage)
{
    // Pushing 33 floats makes the storage grow several times, so the 64-byte alignment has to hold
    // for regrown blocks and not just for the first.
    dynamic_array<float, 64> a;
    for (int i = 0; i < 33; ++i)
        a.push_back(static_cast<float>(i));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 64, 0u);
    EXPECT_EQ(a[32], 32.0f);
}

} // namespace
