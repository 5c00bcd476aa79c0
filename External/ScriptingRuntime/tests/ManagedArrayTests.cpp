/*
 * Checks the runtime's arrays at two levels: the raw memory layout, and the calls that create
 * arrays, reach their elements and move their visible length. A creation call that fails returns
 * null and stores an exception through its out pointer, or raises when it has none. Calls without
 * an exception argument, such as storing a reference or setting the visible length, refuse by
 * leaving the array unchanged and logging, which the tests observe through a RuntimeLogCapture.
 * Each test builds its own arrays.
 */
#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace scripting;

TEST(ManagedArray, HeaderLengthAndElementAddresses)
{
    Array* array = ArrayNew(Int32Class(), 5, nullptr);
    ASSERT_NE(array, nullptr);
    // Reads the length straight from memory as a std::size_t, so the offset constant is checked
    // independently of ArrayLength.
    std::size_t rawLength;
    std::memcpy(&rawLength, reinterpret_cast<char*>(array) + kArrayLengthOffset, sizeof(rawLength));
    EXPECT_EQ(rawLength, 5u);
    EXPECT_EQ(ArrayLength(array), 5u);
    EXPECT_EQ(ArrayElementAddress(array, 0), reinterpret_cast<char*>(array) + kArrayHeaderSize);
    // Element 3 of a 4-byte type lies 3 * 4 = 12 bytes past the header.
    EXPECT_EQ(ArrayElementAddress(array, 3), reinterpret_cast<char*>(array) + kArrayHeaderSize + 3 * 4);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ArrayData<std::int32_t>(array)[i], 0) << "elements start zeroed";
    EXPECT_EQ(ObjectGetClass(array), ArrayClassOf(Int32Class(), 1));
    EXPECT_EQ(ArrayLength(nullptr), 0u);

    Array* vectors = ArrayNew(ManagedClassOf<fixture::Vector2>::Get(), 2, nullptr);
    // Structures are stored inline at their full size, whereas the string array below holds one
    // reference per element.
    EXPECT_EQ(ArrayElementSize(vectors), sizeof(fixture::Vector2));
    Array* strings = ArrayNew(StringClass(), 2, nullptr);
    EXPECT_EQ(ArrayElementSize(strings), kReferenceSize);
    EXPECT_NE(ArrayNew(StringClass(), 0, nullptr), nullptr) << "empty arrays are fine";
}

TEST(ManagedArray, NegativeLengthRaisesOverflow)
{
    Exception* exception = nullptr;
    EXPECT_EQ(ArrayNew(Int32Class(), -1, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectGetClass(exception), OverflowException::ManagedClass());
    EXPECT_STREQ(ClassGetNamespace(ObjectGetClass(exception)), "System");
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "Arithmetic operation resulted in an overflow.");

    EXPECT_THROW(ArrayNew(Int32Class(), -5, nullptr), Ra2DizExceptionWrapper)
        << "raised without an out pointer";

    // One negative length is enough to refuse the whole request, even beside a valid one.
    const std::intptr_t lengths[] = {2, -1};
    EXPECT_EQ(ArrayNewMulti(ArrayClassOf(Int32Class(), 2), lengths, &exception), nullptr);
    EXPECT_EQ(ObjectGetClass(exception), OverflowException::ManagedClass());
}

TEST(ManagedArray, OversizedAndMalformedRequestsFail)
{
    Exception* exception = nullptr;
    // The cast comes before the addition, so the sum one past the limit is computed in the signed
    // type that ArrayNew takes.
    EXPECT_EQ(ArrayNew(Int32Class(), static_cast<std::intptr_t>(kMaxArrayLength) + 1, &exception), nullptr);
    EXPECT_EQ(ObjectGetClass(exception), OutOfMemoryException::ManagedClass());
    // The product is 65536 * 65536 = 4294967296 elements, which would wrap to 0 in 32 bits, so the
    // limit has to apply to the true total and not to a truncated one.
    const std::intptr_t huge[] = {0x10000, 0x10000};
    EXPECT_EQ(ArrayNewMulti(ArrayClassOf(Int32Class(), 2), huge, &exception), nullptr);
    EXPECT_EQ(ObjectGetClass(exception), OutOfMemoryException::ManagedClass());
    EXPECT_EQ(ArrayNew(nullptr, 1, &exception), nullptr);
    EXPECT_NE(exception, nullptr);
    const std::intptr_t one[] = {1};
    EXPECT_EQ(ArrayNewMulti(Int32Class(), one, &exception), nullptr) << "not an array class";
    EXPECT_NE(exception, nullptr);
}

TEST(ManagedArray, MultiDimensionalLengths)
{
    for (int rank = 2; rank <= kMaxArrayRank; ++rank)
    {
        // Only the first rank entries are read, so the loop relies on kMaxArrayRank being at most
        // 3. Rank 2 gives 3 * 4 = 12 elements and rank 3 gives 60.
        const std::intptr_t lengths[] = {3, 4, 5};
        Exception* exception = nullptr;
        Array* array = ArrayNewMulti(ArrayClassOf(DoubleClass(), rank), lengths, &exception);
        ASSERT_NE(array, nullptr) << rank;
        EXPECT_EQ(ArrayRank(array), rank);
        std::size_t total = 1;
        for (int d = 0; d < rank; ++d)
        {
            EXPECT_EQ(ArrayGetLength(array, d), static_cast<std::size_t>(lengths[d]));
            total *= static_cast<std::size_t>(lengths[d]);
        }
        EXPECT_EQ(ArrayLength(array), total);
        // Dimensions count from 0, so rank itself is the first one out of range and yields 0.
        EXPECT_EQ(ArrayGetLength(array, rank), 0u);
        // Writing every element leaves the bounds intact.
        for (std::size_t i = 0; i < total; ++i)
            ArrayData<double>(array)[i] = -1.0;
        EXPECT_EQ(ArrayGetLength(array, rank - 1), static_cast<std::size_t>(lengths[rank - 1]));
    }
}

TEST(ManagedArray, ReferenceElementsAndCheckedAccess)
{
    Array* array = ArrayNew(StringClass(), 3, nullptr);
    // No local variable keeps the string, so the array element is what must hold it through the
    // collection.
    ArraySetReference(array, 1, StringNew("kept by the array"));
    CollectGarbage();
    EXPECT_EQ(ArrayGetReference(array, 0), nullptr);
    EXPECT_EQ(Utf8(static_cast<String*>(ArrayGetReference(array, 1))), "kept by the array");

    Exception* exception = nullptr;
    // Index 2 is the last valid one; index 3 equals the length and is the first to be refused.
    EXPECT_NE(ArrayElementAddressChecked(array, 2, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(ArrayElementAddressChecked(array, 3, &exception), nullptr);
    EXPECT_EQ(ObjectGetClass(exception), IndexOutOfRangeException::ManagedClass());

    RuntimeLogCapture log;
    Array* numbers = ArrayNew(Int64Class(), 1, nullptr);
    // A 64-bit integer element has room for a pointer, so the refusal has to come from the element
    // type and not from its size.
    ArraySetReference(numbers, 0, array);
    EXPECT_EQ(ArrayData<std::int64_t>(numbers)[0], 0) << "a value array never takes a reference";
    EXPECT_TRUE(log.Contains("does not hold references"));
}

// A lent buffer shows the part in use: shorter and back up to its capacity, the elements past a
// shorter length kept. A length past the capacity, a capacity past the object and other ranks are
// refused with a logged error and leave the length as it was.
TEST(ManagedArray, VisibleLengthMovesWithinTheCapacityOnly)
{
    Array* array = ArrayNew(SingleClass(), 4096, nullptr);
    ASSERT_NE(array, nullptr);
    // Each element holds its own index, which a float represents exactly in this range, so the
    // comparison at the end can be exact.
    for (std::size_t i = 0; i < 4096; ++i)
        ArrayData<float>(array)[i] = float(i);

    struct Case
    {
        std::size_t length;
        std::size_t capacity;
        bool accepted;
    };
    // The order matters, as each case starts from the length the previous one left. After 4097 is
    // refused the length is still 4096; after 1 is accepted, the two refusals with the oversized
    // capacity must leave it at 1, even though a length of 10 would fit the array.
    const Case cases[] = {
        {100, 4096, true}, {0, 4096, true},         {4096, 4096, true},    {4097, 4096, false},
        {1, 4096, true},   {5000, 1u << 20, false}, {10, 1u << 20, false}, {4096, 4096, true},
    };
    std::size_t expected = 4096;
    for (const Case& c : cases)
    {
        // Created anew for each case, so a refusal must account for exactly one entry and an
        // accepted change for none.
        RuntimeLogCapture log;
        EXPECT_EQ(ArraySetVisibleLength(array, c.length, c.capacity), c.accepted)
            << c.length << "/" << c.capacity;
        if (c.accepted)
            expected = c.length;
        EXPECT_EQ(ArrayLength(array), expected) << c.length << "/" << c.capacity;
        EXPECT_EQ(log.Count(), c.accepted ? 0u : 1u) << c.length << "/" << c.capacity;
    }
    // Index 3 lies well inside the storage but equals the visible length, so checked access must
    // refuse it.
    ASSERT_TRUE(ArraySetVisibleLength(array, 3, 4096));
    Exception* exception = nullptr;
    EXPECT_EQ(ArrayElementAddressChecked(array, 3, &exception), nullptr) << "checked access sees the length";
    EXPECT_NE(exception, nullptr);
    ASSERT_TRUE(ArraySetVisibleLength(array, 4096, 4096));
    for (std::size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(ArrayData<float>(array)[i], float(i)) << "kept past a shorter length";

    RuntimeLogCapture log;
    EXPECT_FALSE(ArraySetVisibleLength(nullptr, 0, 0));
    const std::intptr_t lengths[] = {2, 2};
    Array* square = ArrayNewMulti(ArrayClassOf(Int32Class(), 2), lengths, nullptr);
    // Length 2 and capacity 4 both fit the 2 * 2 elements, so the rank alone causes the refusal,
    // and the length stays 4.
    EXPECT_FALSE(ArraySetVisibleLength(square, 2, 4));
    EXPECT_EQ(ArrayLength(square), 4u);
    EXPECT_EQ(log.Count(), 2u);
}
