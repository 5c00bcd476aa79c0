/*
 * Checks how runtime types are registered, numbered, looked up and torn down. Tests fill records
 * through Register, call InitializeAllRuntimeTypes to give them indices, and then ask about
 * derivation, names, IDs or attributes. A class and its subclasses occupy one contiguous index
 * range, which is what derivation answers depend on, so registering more classes calls for another
 * numbering. The fixture creates a registry that already holds Object and destroys it afterwards.
 * The last test works without the fixture, because it needs to start with no registry.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Tests/LogCapture.h"

namespace
{
// Kept an aggregate so that a test can write {&base, 5001, "Base", object} and leave the flags
// false. The flags are positional: "false, true" after the base means sealed, and "false, false,
// true" means stripped.
struct TypeSpec
{
    RuntimeTypeRecord* storage;
    int32_t id;
    const char* name;
    const RuntimeTypeRecord* base;
    bool isAbstract = false;
    bool isSealed = false;
    bool isStripped = false;
};

// Passes the registry's answer back, so that a test can also expect a refusal. The storage address
// identifies the class from then on: lookups return it, and subclasses name it as their base.
bool Register(const TypeSpec& spec, RuntimeTypeCallback init = nullptr, RuntimeTypeCallback cleanup = nullptr)
{
    RuntimeTypeRegistration r;
    r.record.base = spec.base;
    r.record.className = spec.name;
    r.record.moduleName = "Core";
    r.record.persistentTypeID = spec.id;
    r.record.size = 16;
    r.record.isAbstract = spec.isAbstract;
    r.record.isSealed = spec.isSealed;
    r.record.isStripped = spec.isStripped;
    r.storage = spec.storage;
    r.initialize = init;
    r.cleanup = cleanup;
    return RegisterRuntimeType(r);
}

std::vector<const char*> Names(const dynamic_array<const RuntimeTypeRecord*>& types)
{
    std::vector<const char*> names;
    for (const RuntimeTypeRecord* t : types)
        names.push_back(t->className);
    return names;
}

class TypeRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // Object is registered when the tables are created, so tests can derive from it at once.
        object = Object::GetClassRuntimeTypeStorage();
    }
    // A test that destroys the registry itself creates another one before it ends, so this call
    // has one to destroy.
    void TearDown() override { DestroyObjectTablesAndTypeRegistry(); }

    // Object <- Base <- {Zebra, Apple (registered after Zebra)}, Object <- Sealed,
    // Object <- LonelyAbstract, Object <- Stripped, and a plain value type root.
    void RegisterHierarchy()
    {
        ASSERT_TRUE(Register({&base, 5001, "Base", object}));
        ASSERT_TRUE(Register({&zebra, 5002, "Zebra", &base}));
        ASSERT_TRUE(Register({&apple, 5003, "Apple", &base}));
        ASSERT_TRUE(Register({&sealed, 5004, "Sealed", object, false, true}));
        ASSERT_TRUE(Register({&lonelyAbstract, 5005, "LonelyAbstract", object, true}));
        ASSERT_TRUE(Register({&stripped, 5006, "Stripped", object, false, false, true}));
        ASSERT_TRUE(RegisterPlainRuntimeType(100000, &plainInt, "int", ""));
        // The records get their indices here. A test that registers more classes afterwards has to
        // call this again.
        InitializeAllRuntimeTypes();
    }

    RuntimeTypeRecord* object = nullptr;
    // The records refer to one another by address, as Zebra does to Base, so they are members that
    // stay in place for the whole test.
    RuntimeTypeRecord base, zebra, apple, sealed, lonelyAbstract, stripped, plainInt;
};

// A type's range starts at its own index and is descendantCount long. Base has index 1 and count
// 3, so it covers 1 to 3: Zebra at 3 is inside, Sealed at 5 is not.
TEST_F(TypeRegistryTest, NumbersSubtreesContiguouslyWithSiblingsByName)
{
    RegisterHierarchy();
    EXPECT_EQ(object->runtimeTypeIndex, 0u);
    // Children of Object sorted by name: Base, LonelyAbstract, Sealed (Stripped takes no index).
    EXPECT_EQ(base.runtimeTypeIndex, 1u);
    EXPECT_EQ(apple.runtimeTypeIndex, 2u) << "Apple sorts before Zebra although registered later";
    EXPECT_EQ(zebra.runtimeTypeIndex, 3u);
    EXPECT_EQ(lonelyAbstract.runtimeTypeIndex, 4u);
    EXPECT_EQ(sealed.runtimeTypeIndex, 5u);
    // The count includes the type itself: Base, Apple and Zebra make 3.
    EXPECT_EQ(base.descendantCount, 3u);
    // Object, Base, Apple, Zebra, LonelyAbstract and Sealed, at indices 0 to 5. The stripped class
    // is not counted.
    EXPECT_EQ(object->descendantCount, 6u);
    // The value type is a root of its own after Object's range.
    EXPECT_EQ(plainInt.runtimeTypeIndex, 6u);
    EXPECT_EQ(plainInt.descendantCount, 1u);
    EXPECT_EQ(GetRuntimeTypeArray().count, 7u);
    // Position in the array and the index stored in the record must agree, or a lookup by index
    // would return a different type.
    for (uint32_t i = 0; i < GetRuntimeTypeArray().count; ++i)
        EXPECT_EQ(GetRuntimeTypeByIndex(i)->runtimeTypeIndex, i);

    EXPECT_TRUE(zebra.IsDerivedFrom(&base));
    EXPECT_TRUE(zebra.IsDerivedFrom(object));
    EXPECT_FALSE(base.IsDerivedFrom(&zebra));
    EXPECT_FALSE(sealed.IsDerivedFrom(&base));
    EXPECT_FALSE(plainInt.IsDerivedFrom(object));
}

// Registering more classes after a numbering and numbering again gives the same layout as registering
// them all first (the earlier indices are not reused as positions).
TEST_F(TypeRegistryTest, NumberingAgainAfterMoreRegistrations)
{
    ASSERT_TRUE(Register({&base, 5001, "Base", object}));
    ASSERT_TRUE(Register({&zebra, 5002, "Zebra", &base}));
    InitializeAllRuntimeTypes();
    // Zebra is at 2 only while Apple is missing; the second numbering puts Apple there by name and
    // moves Zebra to 3.
    EXPECT_EQ(zebra.runtimeTypeIndex, 2u);
    ASSERT_TRUE(Register({&apple, 5003, "Apple", &base}));
    ASSERT_TRUE(Register({&sealed, 5004, "Sealed", object, false, true}));
    InitializeAllRuntimeTypes();
    EXPECT_EQ(object->runtimeTypeIndex, 0u);
    EXPECT_EQ(base.runtimeTypeIndex, 1u);
    EXPECT_EQ(apple.runtimeTypeIndex, 2u);
    EXPECT_EQ(zebra.runtimeTypeIndex, 3u);
    EXPECT_EQ(sealed.runtimeTypeIndex, 4u);
    EXPECT_EQ(base.descendantCount, 3u);
    EXPECT_EQ(object->descendantCount, 5u);
    EXPECT_TRUE(apple.IsDerivedFrom(&base));
    EXPECT_FALSE(sealed.IsDerivedFrom(&base));
    for (uint32_t i = 0; i < GetRuntimeTypeArray().count; ++i)
        EXPECT_EQ(GetRuntimeTypeByIndex(i)->runtimeTypeIndex, i);
}

// The storage records outlive a registry: a class the next registry never registers answers no
// derivation question with its old range, even where that range overlaps the new numbering.
TEST_F(TypeRegistryTest, ClassesOfADestroyedRegistryKeepNoRange)
{
    // Gives Base the old range 1 to 3 that the second half of the test relies on.
    RegisterHierarchy();
    ASSERT_TRUE(sealed.IsDerivedFrom(object));
    ASSERT_GT(base.descendantCount, 1u);
    DestroyObjectTablesAndTypeRegistry();
    EXPECT_STREQ(base.className, "Base") << "the copied values stay";

    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    ASSERT_TRUE(Register({&sealed, 5004, "Sealed", object, false, true}));
    ASSERT_TRUE(Register({&lonelyAbstract, 5005, "LonelyAbstract", object, true}));
    InitializeAllRuntimeTypes();
    // By name, LonelyAbstract now gets index 1 and Sealed gets 2. Against the old range of Base, 2
    // - 1 = 1 is below 3, so a bare range comparison would call Sealed a subclass of Base.
    ASSERT_LT(sealed.runtimeTypeIndex - base.runtimeTypeIndex, base.descendantCount)
        << "the new index lies inside the old range, which is what the check must not trust";
    // Each old record is asked both as the base and as the derived type, and then for its list of
    // derived types, since a leftover range could show up in any of these.
    for (const RuntimeTypeRecord* gone : {&base, &zebra, &apple})
    {
        EXPECT_FALSE(sealed.IsDerivedFrom(gone)) << gone->className;
        EXPECT_FALSE(lonelyAbstract.IsDerivedFrom(gone)) << gone->className;
        EXPECT_FALSE(object->IsDerivedFrom(gone)) << gone->className;
        EXPECT_FALSE(gone->IsDerivedFrom(object)) << gone->className;
        dynamic_array<const RuntimeTypeRecord*> derived;
        FindAllDerivedTypes(gone, derived, kFindDerivedTypesIncludeAbstract);
        EXPECT_TRUE(derived.empty()) << gone->className;
    }
    EXPECT_TRUE(sealed.IsDerivedFrom(object));
    // The record still holds its ID, but the new registry was never given it.
    EXPECT_EQ(FindRuntimeTypeByID(5001), nullptr);
}

// A record displaced by a class ID conflict is left out of the next numbering, and so loses its range.
TEST_F(TypeRegistryTest, DisplacedRecordKeepsNoRangeAfterRenumbering)
{
    RuntimeTypeRecord first, second, other;
    ASSERT_TRUE(Register({&first, 6000, "FirstClass", object}));
    ASSERT_TRUE(Register({&other, 6001, "Other", object}));
    InitializeAllRuntimeTypes();
    // Makes sure there is an index to lose; otherwise the checks after the conflict would prove
    // nothing.
    ASSERT_TRUE(first.HasAssignedIndex());
    {
        LogCapture capture;
        ASSERT_TRUE(Register({&second, 6000, "SecondClass", object}));
        EXPECT_EQ(capture.Count("conflicts"), 1u);
    }
    // The index is gone as soon as the conflicting class is registered, before the next numbering.
    EXPECT_FALSE(first.HasAssignedIndex());
    InitializeAllRuntimeTypes();
    EXPECT_FALSE(first.HasAssignedIndex());
    for (const RuntimeTypeRecord* live : {object, &second, &other})
        EXPECT_FALSE(live->IsDerivedFrom(&first)) << live->className;
    EXPECT_TRUE(second.IsDerivedFrom(object));
    EXPECT_TRUE(other.IsDerivedFrom(object));
}

// Ranges come from numbering only: an index carried in by the registration is not stored.
TEST_F(TypeRegistryTest, RegistrationCarriesNoRange)
{
    RuntimeTypeRecord copied;
    RuntimeTypeRegistration r;
    r.record = *object; // a copy of a numbered record, range and all
    r.record.runtimeTypeIndex = 0;
    // Starting at 0 with this length, the range would cover each possible index, and Object would
    // count as derived from Copied.
    r.record.descendantCount = uint32_t(kMaxRuntimeTypeCount);
    r.record.base = object;
    r.record.className = "Copied";
    r.record.persistentTypeID = 6100;
    r.record.isAbstract = false;
    r.storage = &copied;
    // Object needs an index of its own before the derivation question below, so that a false
    // answer is due to Copied having no range.
    InitializeAllRuntimeTypes();
    ASSERT_TRUE(RegisterRuntimeType(r));
    EXPECT_FALSE(copied.HasAssignedIndex());
    EXPECT_EQ(copied.descendantCount, 0u);
    EXPECT_FALSE(object->IsDerivedFrom(&copied));
    InitializeAllRuntimeTypes();
    // A class without subclasses has a range of one, itself.
    EXPECT_EQ(copied.descendantCount, 1u);
    EXPECT_TRUE(copied.IsDerivedFrom(object));
    EXPECT_FALSE(object->IsDerivedFrom(&copied));
}

// The base is Object, yet IsDerivedFrom answers false, because a class without an index lies in no
// range. Code that meets a stripped class through its ID cannot rely on derivation checks.
TEST_F(TypeRegistryTest, StrippedClassIsFoundByIDOnlyAndGetsNoIndex)
{
    RegisterHierarchy();
    EXPECT_EQ(FindRuntimeTypeByID(5006), &stripped);
    EXPECT_EQ(FindRuntimeTypeByName("Stripped"), nullptr);
    EXPECT_EQ(stripped.runtimeTypeIndex, kRuntimeTypeIndexNotAssigned);
    EXPECT_FALSE(stripped.IsDerivedFrom(object));
}

// The stripped base takes no index, but its subclass must still land inside Object's range and
// leave no gap in the array. Here Object is 0 and Child is 1.
TEST_F(TypeRegistryTest, StrippedBaseLeavesItsSubclassesNumberedInsideTheParentRange)
{
    RuntimeTypeRecord strippedBase, child;
    ASSERT_TRUE(Register({&strippedBase, 5100, "StrippedBase", object, false, false, true}));
    ASSERT_TRUE(Register({&child, 5101, "Child", &strippedBase}));
    InitializeAllRuntimeTypes();
    EXPECT_EQ(strippedBase.runtimeTypeIndex, kRuntimeTypeIndexNotAssigned);
    EXPECT_TRUE(child.IsDerivedFrom(object));
    EXPECT_EQ(GetRuntimeTypeByIndex(child.runtimeTypeIndex), &child);
    for (uint32_t i = 0; i < GetRuntimeTypeArray().count; ++i)
        EXPECT_NE(GetRuntimeTypeByIndex(i), nullptr) << "no hole in the type array at " << i;
}

// CycleA names its base before that base is registered, which is accepted; bases are resolved when
// numbering. Neither class leads back to Object, and still both must get an index, with one
// message for the whole cycle.
TEST_F(TypeRegistryTest, BaseCycleIsLoggedInsteadOfRecursing)
{
    RuntimeTypeRecord a, b;
    ASSERT_TRUE(Register({&a, 5200, "CycleA", &b}));
    ASSERT_TRUE(Register({&b, 5201, "CycleB", &a}));
    LogCapture capture;
    InitializeAllRuntimeTypes();
    EXPECT_EQ(capture.Count("form a cycle"), 1u);
    EXPECT_TRUE(a.HasAssignedIndex());
    EXPECT_TRUE(b.HasAssignedIndex());
    EXPECT_EQ(object->runtimeTypeIndex, 0u);
}

// A class whose base was never registered is refused with one logged error, and so is its
// subclass; the rest is numbered without a hole. The base here carries the index of an earlier,
// larger numbering, which must not be taken for a position of this one.
TEST_F(TypeRegistryTest, ClassWithUnregisteredBaseIsRefusedNotNumbered)
{
    RuntimeTypeRecord orphanBase, orphan, orphanChild, sibling;
    RegisterHierarchy();
    ASSERT_TRUE(Register({&orphanBase, 5300, "OrphanBase", object}));
    InitializeAllRuntimeTypes();
    // The later numbering holds only two types, so an index above 2 is certain to lie past its end
    // if it is taken for a position.
    ASSERT_GT(orphanBase.runtimeTypeIndex, 2u);
    ASSERT_LT(orphanBase.runtimeTypeIndex, kMaxRuntimeTypeCount);
    DestroyObjectTablesAndTypeRegistry();

    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    orphanBase.runtimeTypeIndex = 7; // what a stale record may hold
    ASSERT_TRUE(Register({&orphan, 5301, "Orphan", &orphanBase}));
    ASSERT_TRUE(Register({&orphanChild, 5302, "OrphanChild", &orphan}));
    ASSERT_TRUE(Register({&sibling, 5303, "Sibling", object}));
    // The second run shows that a refusal leaves nothing behind: the same two messages, the same
    // missing indices and the same array. The capture is made anew in each run, so that the counts
    // stay at 1.
    for (int run = 0; run < 2; ++run)
    {
        LogCapture capture;
        InitializeAllRuntimeTypes();
        EXPECT_EQ(
            capture.Count("The class Orphan gets no type index: its base class OrphanBase is not registered"),
            1u);
        // This base is registered but was refused itself, so the message differs from the one
        // above: a refusal passes down to the subclasses.
        EXPECT_EQ(capture.Count("The class OrphanChild gets no type index: its base class Orphan got none"),
                  1u);
        EXPECT_FALSE(orphan.HasAssignedIndex());
        EXPECT_FALSE(orphanChild.HasAssignedIndex());
        EXPECT_EQ(orphan.descendantCount, 0u);
        EXPECT_FALSE(orphanChild.IsDerivedFrom(object));
        EXPECT_TRUE(sibling.IsDerivedFrom(object));
        EXPECT_EQ(object->runtimeTypeIndex, 0u);
        EXPECT_EQ(GetRuntimeTypeArray().count, 2u) << "Object and Sibling only";
        for (uint32_t i = 0; i < GetRuntimeTypeArray().count; ++i)
            EXPECT_EQ(GetRuntimeTypeByIndex(i)->runtimeTypeIndex, i);
    }
    EXPECT_EQ(FindRuntimeTypeByID(5301), &orphan) << "refused for numbering, still registered";
}

// The result starts with the type asked about, unless it is abstract and abstract types are
// skipped, and follows index order. Calls append, so the test clears the list wherever it wants a
// fresh answer.
TEST_F(TypeRegistryTest, FindAllDerivedTypes)
{
    RegisterHierarchy();
    dynamic_array<const RuntimeTypeRecord*> out;
    out.push_back(&plainInt);
    FindAllDerivedTypes(&sealed, out, kFindDerivedTypesSkipAbstract);
    EXPECT_EQ(Names(out), (std::vector<const char*>{"int", "Sealed"})) << "appends, keeps what it held";

    out.clear();
    FindAllDerivedTypes(&lonelyAbstract, out, kFindDerivedTypesSkipAbstract);
    EXPECT_TRUE(out.empty());
    FindAllDerivedTypes(&lonelyAbstract, out, kFindDerivedTypesIncludeAbstract);
    EXPECT_EQ(out.size(), 1u);

    out.clear();
    FindAllDerivedTypes(&base, out, kFindDerivedTypesIncludeAbstract);
    EXPECT_EQ(Names(out), (std::vector<const char*>{"Base", "Apple", "Zebra"}));
    out.clear();
    FindAllDerivedTypes(object, out, kFindDerivedTypesSkipAbstract);
    // The four are Base, Apple, Zebra and Sealed. The stripped class is missing, and the plain int
    // is not under Object.
    EXPECT_EQ(out.size(), 4u) << "Object and LonelyAbstract are abstract";
    out.clear();
    // Without an index there is no range to walk, so the type does not even list itself.
    FindAllDerivedTypes(&stripped, out, kFindDerivedTypesIncludeAbstract);
    EXPECT_TRUE(out.empty());
}

// The ID belongs to the class registered last, while both names can still be found. So after a
// conflict a class may be reachable by name and not by its ID.
TEST_F(TypeRegistryTest, DuplicateClassIDLogsOneConflictAndLaterWins)
{
    RuntimeTypeRecord first, second;
    LogCapture capture;
    ASSERT_TRUE(Register({&first, 6000, "FirstClass", object}));
    ASSERT_TRUE(Register({&second, 6000, "SecondClass", object}));
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(
        capture.entries()[0].message,
        "ClassID 6000 (SecondClass) conflicts with that of another class (FirstClass). Please resolve the "
        "conflict.");
    EXPECT_EQ(capture.entries()[0].mode & kLogModeError, uint32_t(kLogModeError));
    EXPECT_EQ(FindRuntimeTypeByID(6000), &second);
    EXPECT_EQ(FindRuntimeTypeByName("FirstClass"), &first);
    EXPECT_EQ(FindRuntimeTypeByName("SecondClass"), &second);

    capture.Clear();
    // Same storage and same ID as the current holder, so it counts as a replacement.
    ASSERT_TRUE(Register({&second, 6000, "SecondClass", object}));
    EXPECT_EQ(capture.entries().size(), 0u) << "registering the same class again is no conflict";
}

TEST_F(TypeRegistryTest, NameLookupByCaseMode)
{
    RuntimeTypeRecord gameObject;
    ASSERT_TRUE(Register({&gameObject, 1, "GameObject", object}));
    struct Case
    {
        const char* name;
        FindTypeNameMode mode;
        const RuntimeTypeRecord* expected;
    };
    // The cases include a name one letter short, so that a prefix does not pass as a match, and a
    // null and an empty name, which find nothing in either mode used.
    const Case cases[] = {
        {"GameObject", kFindTypeNameExact, &gameObject},
        {"gameobject", kFindTypeNameExact, nullptr},
        {"gameobject", kFindTypeNameCaseInsensitive, &gameObject},
        {"GAMEOBJECT", kFindTypeNameCaseInsensitive, &gameObject},
        {"gameobjec", kFindTypeNameCaseInsensitive, nullptr},
        {"gameobject", FindTypeNameMode(2), nullptr}, // any mode but case-insensitive is exact
        {"Object", kFindTypeNameExact, object},
        {nullptr, kFindTypeNameCaseInsensitive, nullptr},
        {"", kFindTypeNameExact, nullptr},
    };
    // The null name is replaced by text before it goes into the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(FindRuntimeTypeByName(c.name, c.mode), c.expected)
            << (c.name ? c.name : "(null)") << " " << c.mode;
    EXPECT_EQ(FindRuntimeTypeByID(424242), nullptr);
}

// Asking twice for one ID must give the same record, so that the pointers can be compared. The
// call does not look for a registered class: ID 5002 belongs to Zebra and still gets a
// placeholder. Code that wants the real class has to ask FindRuntimeTypeByID first.
TEST_F(TypeRegistryTest, PlaceholderIsStableAndIgnoresRegisteredClasses)
{
    RegisterHierarchy();
    const RuntimeTypeRecord* p = GetOrCreateUnregisteredRuntimeType(777);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetOrCreateUnregisteredRuntimeType(777), p);
    EXPECT_STREQ(p->className, "[UNREGISTERED]");
    EXPECT_STREQ(p->moduleName, "undefined");
    EXPECT_EQ(p->persistentTypeID, 777);
    EXPECT_EQ(p->size, -1);
    EXPECT_EQ(p->runtimeTypeIndex, kRuntimeTypeIndexNotAssigned);
    EXPECT_EQ(p->factory, nullptr);

    const RuntimeTypeRecord* forRegistered = GetOrCreateUnregisteredRuntimeType(5002);
    ASSERT_NE(forRegistered, nullptr);
    EXPECT_NE(forRegistered, &zebra);
    EXPECT_STREQ(forRegistered->className, "[UNREGISTERED]");
    EXPECT_EQ(FindRuntimeTypeByID(5002), &zebra) << "placeholders stay out of the class-ID table";
}

TEST_F(TypeRegistryTest, PlaceholderCreatedOnceUnderEightThreadRace)
{
    constexpr int kThreads = 8;
    constexpr int kIDs = 64;
    std::atomic<int> ready{0};
    // Sized in full before the threads start, and each thread writes only to its own row, so no
    // lock is needed.
    std::vector<std::vector<const RuntimeTypeRecord*>> seen(kThreads,
                                                            std::vector<const RuntimeTypeRecord*>(kIDs));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                ready.fetch_add(1);
                // Threads spin here until all eight have arrived, so that their first calls
                // overlap and really compete to create the records.
                while (ready.load() < kThreads)
                {
                }
                for (int round = 0; round < 20; ++round)
                {
                    for (int i = 0; i < kIDs; ++i)
                    {
                        // 7 and 64 share no factor, so each round visits all 64 IDs once. Thread 0
                        // starts with 0, 7, 14 and thread 1 with 1, 8, 15.
                        const int id = (i * 7 + t) % kIDs; // threads meet on every ID in different orders
                        const RuntimeTypeRecord* r = GetOrCreateUnregisteredRuntimeType(9000 + id);
                        // The first round notes the pointer. If a later round gets another one,
                        // the entry becomes null and stays null, since no valid pointer equals it,
                        // and the checks after the join then fail.
                        if (round == 0)
                            seen[size_t(t)][size_t(id)] = r;
                        else if (seen[size_t(t)][size_t(id)] != r)
                            seen[size_t(t)][size_t(id)] = nullptr;
                    }
                }
            });
    }
    // The results may be read only once the threads have finished writing.
    for (std::thread& th : threads)
        th.join();
    for (int i = 0; i < kIDs; ++i)
    {
        ASSERT_NE(seen[0][size_t(i)], nullptr);
        EXPECT_EQ(seen[0][size_t(i)]->persistentTypeID, 9000 + i);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]) << "thread " << t << " id " << i;
    }
}

TEST_F(TypeRegistryTest, RefusesRegistrationBeyondTheTypeLimit)
{
    // Two more slots than the limit: one for the class that is refused, one for the stripped class
    // added at the end. The name buffers are static like the records that point to them.
    static RuntimeTypeRecord records[kMaxRuntimeTypeCount + 2];
    static char names[kMaxRuntimeTypeCount + 2][16];
    // Object is already registered: kMaxRuntimeTypeCount - 1 more fill the registry.
    for (size_t i = 0; i + 1 < kMaxRuntimeTypeCount; ++i)
    {
        std::snprintf(names[i], sizeof(names[i]), "T%zu", i);
        // The loop runs from 0 to 1022, which is 1023 classes, and Object makes 1024.
        ASSERT_TRUE(Register({&records[i], int32_t(20000 + i), names[i], object})) << i;
    }
    const size_t over = kMaxRuntimeTypeCount - 1;
    std::snprintf(names[over], sizeof(names[over]), "Over");
    LogCapture capture;
    EXPECT_FALSE(Register({&records[over], int32_t(20000 + over), names[over], object}));
    EXPECT_TRUE(capture.Contains("at most 1024 runtime types"));
    // A refused class must leave no trace in either lookup table.
    EXPECT_EQ(FindRuntimeTypeByID(int32_t(20000 + over)), nullptr);
    EXPECT_EQ(FindRuntimeTypeByName("Over"), nullptr);
    // Replacing a registered class and adding a stripped one take no new index, so they are accepted.
    EXPECT_TRUE(Register({&records[0], 20000, names[0], object}));
    EXPECT_TRUE(Register({&records[over + 1], 30000, "StrippedOver", object, false, false, true}));

    InitializeAllRuntimeTypes();
    // The array is exactly full: the replaced class kept its single place, and the stripped one
    // was not counted.
    EXPECT_EQ(GetRuntimeTypeArray().count, uint32_t(kMaxRuntimeTypeCount));
    EXPECT_EQ(object->descendantCount, uint32_t(kMaxRuntimeTypeCount));
}

// The callbacks are plain functions that cannot capture anything, so they reach the test's list
// through this pointer. It is set only while CallbacksRunInClassIDOrder runs. A positive entry
// marks an initializer, a negative one a cleanup, and the number tells the class.
std::vector<int>* gCallOrder = nullptr;
void InitA()
{
    gCallOrder->push_back(1);
}
void InitB()
{
    gCallOrder->push_back(2);
}
void CleanupA()
{
    gCallOrder->push_back(-1);
}
void CleanupB()
{
    gCallOrder->push_back(-2);
}

TEST_F(TypeRegistryTest, CallbacksRunInClassIDOrder)
{
    std::vector<int> order;
    gCallOrder = &order;
    RuntimeTypeRecord a, b, none;
    // Registered in descending ID order; the calls follow the class IDs.
    ASSERT_TRUE(Register({&b, 7002, "B", object}, &InitB, &CleanupB));
    // A class without callbacks, which the calls have to pass over.
    ASSERT_TRUE(Register({&none, 7003, "None", object}));
    ASSERT_TRUE(Register({&a, 7001, "A", object}, &InitA, &CleanupA));
    CallRuntimeTypeInitializers();
    // No class here has a post-initializer, so this must add nothing to the list.
    CallRuntimeTypePostInitializers();
    CallRuntimeTypeCleanups();
    // Initializers go up through the class IDs and cleanups come back down, so what was set up
    // last is cleaned up first.
    EXPECT_EQ(order, (std::vector<int>{1, 2, -2, -1}));
    // The list is a local variable, so the pointer must not outlast it.
    gCallOrder = nullptr;
}

TEST_F(TypeRegistryTest, AttributeBitSetHoldsExactlyTheCarryingTypes)
{
    // An attribute is recognised by the address of its key and not by its value: kOtherKey holds 0
    // as well, yet it is a different key.
    static const int kAttributeKey = 0;
    static RegisteredRuntimeTypeAttribute attributeType;
    attributeType.key = &kAttributeKey;
    RegisterRuntimeTypeAttribute(&attributeType);
    static const int kOtherKey = 0;
    static const RuntimeTypeAttribute withAttribute[] = {{&kAttributeKey, nullptr}};
    static const RuntimeTypeAttribute withOther[] = {{&kOtherKey, nullptr}};

    RuntimeTypeRecord carrier, other, plain;
    RuntimeTypeRegistration r;
    r.record = RuntimeTypeRecord{object, nullptr, "Carrier", "", "Core", 8001, 16};
    r.record.attributes = withAttribute;
    r.record.attributeCount = 1;
    r.storage = &carrier;
    ASSERT_TRUE(RegisterRuntimeType(r));
    // The same registration is reused for the second class. Its record, attributes and storage are
    // changed, and this must not affect Carrier, whose values were copied on registration.
    r.record.className = "Other";
    r.record.persistentTypeID = 8002;
    r.record.attributes = withOther;
    r.storage = &other;
    ASSERT_TRUE(RegisterRuntimeType(r));
    ASSERT_TRUE(Register({&plain, 8003, "Plain", object}));
    InitializeAllRuntimeTypes();

    // Runs over every possible index and not just those in use, so a stray bit past the last type
    // fails as well. The bits go by type index, so they can be asked only after numbering.
    for (uint32_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        EXPECT_EQ(attributeType.HasType(i), i == carrier.runtimeTypeIndex) << i;
    // Undoes the registration above, so that it does not outlast this test.
    UnregisterRuntimeTypeAttribute(&attributeType);
}

TEST(TypeRegistryLifecycle, CallsWithoutRegistryFailSafely)
{
    // Holds only if the tests before this one destroyed their registries.
    ASSERT_FALSE(IsTypeRegistryCreated());
    RuntimeTypeRecord storage;
    LogCapture capture;
    // Without a registry each call must report failure through its result, false or null.
    EXPECT_FALSE(Register({&storage, 1, "X", nullptr}));
    EXPECT_EQ(GetOrCreateUnregisteredRuntimeType(5), nullptr);
    EXPECT_EQ(FindRuntimeTypeByID(0), nullptr);
    EXPECT_EQ(FindRuntimeTypeByName("Object"), nullptr);
    EXPECT_GE(capture.Count("the type registry does not exist"), 2u);
    RuntimeTypeRegistration noStorage;
    ASSERT_TRUE(CreateTypeRegistry());
    // A default registration names no storage for the record, so it is refused even though a
    // registry now exists.
    EXPECT_FALSE(RegisterRuntimeType(noStorage));
    // Only one registry can exist at a time; a second creation is refused.
    EXPECT_FALSE(CreateTypeRegistry());
    DestroyTypeRegistry();
}
} // namespace
