/*
 * Checks the basics of the runtime: its single initialisation, the collector's settings, boxing,
 * casts, and the creation and raising of exceptions. Failures are reported in different ways, and
 * the tests pin down which applies: some calls return null, checked casts fill in an exception
 * pointer, and raising throws a C++ carrier. The tests expect a runtime that is already
 * initialised on an attached thread, and the one that changes a collector setting puts it back.
 */
#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

using namespace scripting;

TEST(Runtime, InitialisesOnceAndCreatesTheDomain)
{
    EXPECT_TRUE(RuntimeIsInitialized());
    EXPECT_FALSE(RuntimeInitialize(RuntimeOptions{})) << "a second initialisation changes nothing";
    EXPECT_NE(DomainGet(), nullptr);
    EXPECT_EQ(DomainGet(), DomainGet());
    EXPECT_TRUE(ThreadIsAttached());
}

// The collector marks with at most the default number of threads (the markers start with the
// process's second thread), whatever the machine's processor count.
TEST(Runtime, TheCollectorMarksWithAtMostTheDefaultThreads)
{
    // This environment variable overrides the number of markers, so the default limit would not
    // apply.
    if (std::getenv("GC_MARKERS") != nullptr)
        GTEST_SKIP() << "GC_MARKERS sets the markers in this run";
    std::thread([] {}).join();
    // The collector reports its helper threads without the thread that starts the collection, so
    // one is added to get the total.
    EXPECT_LE(unsigned(GC_get_parallel()) + 1, kDefaultMarkerThreads);
}

TEST(Runtime, CollectEveryNthAllocationCollects)
{
    if (!CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    const std::size_t previous = CollectEveryNthAllocation();
    // With a collection at every second allocation, the ten objects below must cause at least 10 /
    // 2 = 5. The check allows more, since other allocations may count as well.
    SetCollectEveryNthAllocation(2);
    const std::size_t before = CollectionCount();
    for (int i = 0; i < 10; ++i)
        ObjectNew(fixture::Collar::ManagedClass());
    EXPECT_GE(CollectionCount(), before + 5);
    // The interval is global state; left at 2, it would make every later test collect at that
    // rate.
    SetCollectEveryNthAllocation(previous);
}

TEST(Runtime, BoxingCopiesTheValueAfterTheHeader)
{
    const fixture::Vector2 value{1.0f, 2.0f};
    Object* box = ValueBox(ManagedClassOf<fixture::Vector2>::Get(), &value);
    ASSERT_NE(box, nullptr);
    // Unboxing gives an address inside the box, just past the object header, not a separate copy.
    EXPECT_EQ(ObjectUnbox(box), reinterpret_cast<char*>(box) + kBoxedDataOffset);
    fixture::Vector2 back;
    std::memcpy(&back, ObjectUnbox(box), sizeof(back));
    EXPECT_EQ(back.y, 2.0f);
    const fixture::Mode mode = fixture::Mode::kRun;
    Object* enumBox = ValueBox(ManagedClassOf<fixture::Mode>::Get(), &mode);
    // An enum is boxed as its underlying integer, so kRun reads back as 7.
    EXPECT_EQ(*static_cast<std::int32_t*>(ObjectUnbox(enumBox)), 7);

    RuntimeLogCapture log;
    // A class that is not a value type is refused with a null result, not an exception.
    EXPECT_EQ(ValueBox(fixture::Dog::ManagedClass(), &value), nullptr) << "not a value type";
    EXPECT_EQ(ObjectUnbox(nullptr), nullptr);
}

TEST(Runtime, InstanceTestsAndCheckedCasts)
{
    Object* dog = ObjectNew(fixture::Dog::ManagedClass());
    EXPECT_EQ(ObjectIsInstance(dog, fixture::Animal::ManagedClass()), dog);
    EXPECT_EQ(ObjectIsInstance(dog, fixture::IShape::ManagedClass()), dog);
    EXPECT_EQ(ObjectIsInstance(dog, StringClass()), nullptr);
    Exception* exception = nullptr;
    EXPECT_EQ(ObjectCastChecked(dog, StringClass(), &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectGetClass(exception), InvalidCastException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)),
              "Unable to cast object of type 'Zoo.Dog' to type 'System.String'.");
    // The pointer still holds the exception of the failed cast above, so this also shows that a
    // successful cast resets it to null.
    EXPECT_EQ(ObjectCastChecked(nullptr, StringClass(), &exception), nullptr);
    EXPECT_EQ(exception, nullptr) << "null casts to anything";
}

TEST(Exceptions, CreationMessagesAndParameterNames)
{
    struct Case
    {
        Exception* exception;
        ClassRecord* klass;
        const char* message;
    };
    // A null message selects the default text of the class, while an empty one is kept as it is.
    // MissingMemberException gets the generic text with its full type name. The parameter name
    // checks below pick rows by index, so the order matters.
    const Case cases[] = {
        {ExceptionNew(NullReferenceException::ManagedClass(), nullptr),
         NullReferenceException::ManagedClass(), "Object reference not set to an instance of an object."},
        {ExceptionNew(NullReferenceException::ManagedClass(), ""), NullReferenceException::ManagedClass(),
         ""},
        {ExceptionFromName(CorlibImage(), "System", "IndexOutOfRangeException",
                           "index (5) is out of bounds (0-3)"),
         IndexOutOfRangeException::ManagedClass(), "index (5) is out of bounds (0-3)"},
        {ExceptionNewArgumentNull("_self"), ArgumentNullException::ManagedClass(), "Value cannot be null."},
        {ExceptionNew(MissingMemberException::ManagedClass(), nullptr),
         MissingMemberException::ManagedClass(),
         "Exception of type 'System.MissingMemberException' was thrown."},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.exception, nullptr) << c.message;
        EXPECT_EQ(ObjectGetClass(c.exception), c.klass);
        EXPECT_EQ(Utf8(ExceptionGetMessage(c.exception)), c.message);
    }
    EXPECT_EQ(Utf8(ExceptionGetParamName(cases[3].exception)), "_self");
    EXPECT_EQ(ExceptionGetParamName(cases[0].exception), nullptr);

    RuntimeLogCapture log;
    EXPECT_EQ(ExceptionFromName(CorlibImage(), "System", "NoSuchException", "x"), nullptr);
    EXPECT_EQ(ExceptionNew(fixture::Dog::ManagedClass(), "x"), nullptr);
    // Each of the two refused creations, an unknown class name and a class that is not an
    // exception, must log exactly once.
    EXPECT_EQ(log.Count(), 2u);
}

TEST(Exceptions, RaisingByNameUnwindsToTheCatcher)
{
    try
    {
        RaiseByName(CorlibImage(), "System", "InvalidOperationException", "not now");
    }
    catch (const Ra2DizExceptionWrapper& carrier)
    {
        EXPECT_EQ(ObjectGetClass(carrier.Get()), InvalidOperationException::ManagedClass());
        // Copying the carrier must not duplicate the managed exception; both carriers refer to the
        // same object.
        Ra2DizExceptionWrapper copy(carrier);
        EXPECT_EQ(copy.Get(), carrier.Get());
        // Returning here marks success, so the failure at the end is reached only if the call came
        // back without throwing.
        return;
    }
    ADD_FAILURE() << "nothing raised";
}
