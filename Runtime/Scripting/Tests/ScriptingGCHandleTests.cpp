/*
 * Exercises the links between native engine objects and their managed wrappers, the handle records
 * that keep managed objects alive, and the walk that reports which engine objects managed code can
 * reach. Small native classes and managed fixtures are registered first, and a lookup function
 * pairs the native types with managed classes. One fixture builds the object tables, type registry
 * and links before a test and takes them down afterwards, deleting native objects while the tables
 * still exist. The record tests need none of that and work on handles alone. The class lookup, the
 * object services and the live handle count are shared state, so tests compare counts with a
 * baseline and teardown clears what was installed.
 */
#include "Runtime/Scripting/ScriptingGCHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "Tests/DeadStack.h"
#include "Tests/LogCapture.h"

namespace linktests
{
using scriptingtests::DurezObject;

class LinkNode : public EditorExtension
{
    DECLARE_OBJECT_CLASS(LinkNode, EditorExtension)
public:
    LinkNode(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
// No managed class of its own: its wrapper is of its base's class.
class LinkLeaf : public LinkNode
{
    DECLARE_OBJECT_CLASS(LinkLeaf, LinkNode)
public:
    LinkLeaf(MemLabelId label, ObjectCreationMode mode) : LinkNode(label, mode) {}
};
// Made with its wrapper from a script class.
class LinkScript : public EditorExtension
{
    DECLARE_OBJECT_CLASS(LinkScript, EditorExtension)
public:
    LinkScript(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // Apart from its type, this override is what sets the class apart from LinkNode. The lookup
    // gives both the same managed class, yet no wrapper is made for this one on demand; one has to
    // be bound explicitly.
    bool IsScriptedBehaviour() const override { return true; }
};
// A type with a managed class that references another engine object.
class LinkHolder : public EditorExtension
{
    DECLARE_OBJECT_CLASS(LinkHolder, EditorExtension)
public:
    LinkHolder(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(LinkNode, 9301, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(LinkLeaf, 9302, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(LinkScript, 9303, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(LinkHolder, 9304, "", kObjectClassNone)

struct ManagedHolder : DurezObject
{
    // The member list is included three times under different macros: here to declare the fields,
    // below to define them and last to register them. A field such as m_Other is therefore edited
    // in the list, not here.
    SCRIPTING_OBJECT(ManagedHolder, DurezObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/ManagedHolder.members.inc"
};
struct HolderStatics
{
    // StaticsOf hands out the static storage of StaticHolder through this struct, so its layout
    // has to match the static fields that class registers.
    DurezObject* s_Held;
};
struct StaticHolder : scripting::Object
{
    // Derives from scripting::Object rather than DurezObject, so it has no m_CachedPtr and stands
    // for no engine object. It serves as a static root for the walk.
    SCRIPTING_OBJECT(StaticHolder, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/StaticHolder.members.inc"
};
} // namespace linktests

namespace linktests
{
#define SCRIPTING_MEMBERS_DEFINE ManagedHolder
#include "Runtime/Scripting/Tests/ManagedHolder.members.inc"
} // namespace linktests

// Registration sits outside the namespace, hence the qualified class name here and the using
// directive that lets the shared member list name its types unqualified.
SCRIPTING_CLASS(linktests::ManagedHolder, "Fixture", "ManagedHolder", scriptingtests::kFixtureAssembly)
{
    using namespace linktests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/ManagedHolder.members.inc"
}
namespace linktests
{
#define SCRIPTING_MEMBERS_DEFINE StaticHolder
#include "Runtime/Scripting/Tests/StaticHolder.members.inc"
} // namespace linktests

SCRIPTING_CLASS(linktests::StaticHolder, "Fixture", "StaticHolder", scriptingtests::kFixtureAssembly)
{
    using namespace linktests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/StaticHolder.members.inc"
}

namespace
{
using namespace linktests;

// Compares exact type records and doesn't look at base types itself. LinkNode and LinkScript share
// one managed class, so a difference in how they are wrapped can't come from this lookup.
ScriptingClassPtr ClassForLinkTypes(const RuntimeTypeRecord* type)
{
    if (type == LinkNode::GetClassRuntimeType() || type == LinkScript::GetClassRuntimeType())
        return DurezObject::ManagedClass();
    if (type == LinkHolder::GetClassRuntimeType())
        return ManagedHolder::ManagedClass();
    // Null means the type has no class of its own. LinkLeaf ends up here and still gets a wrapper,
    // because the caller goes on to the base type, LinkNode, and finds DurezObject's class.
    return nullptr;
}

class ObjectLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // Bases are registered before the classes derived from them: EditorExtension first, and
        // LinkNode ahead of LinkLeaf.
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(LinkNode::RegisterClass("Core"));
        ASSERT_TRUE(LinkLeaf::RegisterClass("Core"));
        ASSERT_TRUE(LinkScript::RegisterClass("Core"));
        ASSERT_TRUE(LinkHolder::RegisterClass("Core"));
        // Comes after the registrations so that the types above are all known when the runtime
        // types are initialized.
        InitializeAllRuntimeTypes();
        InstallScriptingObjectLinks();
        SetScriptingClassForRuntimeTypeLookup(&ClassForLinkTypes);
    }
    void TearDown() override
    {
        // Native objects go first, while the tables and links are still in place, because deleting
        // one also detaches its wrapper and releases its handle.
        for (Object* object : m_Created)
            DeleteObjectInternal(object);
        for (ScriptingGCHandle& record : m_Kept)
            ReleaseGCHandle(record);
        // The lookup and the services are global, so they are cleared here; otherwise the next
        // test would start with this one's state.
        SetScriptingClassForRuntimeTypeLookup(nullptr);
        InstallScriptingObjectServices(nullptr);
        DestroyObjectTablesAndTypeRegistry();
    }

    // Produces an object of T's runtime type and records it for TearDown to delete. The downcast
    // holds because T's own type was requested. A null result isn't recorded and is passed on to
    // the caller.
    template <class T>
    T* Make()
    {
        Object* object = ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(), 0,
                                               kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            m_Created.push_back(object);
        return static_cast<T*>(object);
    }
    void Destroy(Object* object)
    {
        // Forgetting the object before deleting it stops TearDown from deleting it a second time.
        m_Created.erase(std::remove(m_Created.begin(), m_Created.end(), object), m_Created.end());
        DeleteObjectInternal(object);
    }
    // Keeps a managed object alive past the stack frame that found it.
    ScriptingObjectPtr Keep(ScriptingObjectPtr object)
    {
        // The record is placed in the vector before the handle is acquired, so the handle lands
        // where TearDown will release it. A null object yields a record without a handle and is
        // returned as null, which lets callers check the result after this call.
        m_Kept.emplace_back();
        AcquireStrongGCHandle(m_Kept.back(), object);
        return object;
    }

    std::vector<Object*> m_Created;
    std::vector<ScriptingGCHandle> m_Kept;
};

TEST_F(ObjectLinksTest, AWrapperIsMadeOnceAndPointsBack)
{
    LinkNode* node = Make<LinkNode>();
    LinkLeaf* leaf = Make<LinkLeaf>();
    ScriptingObjectPtr wrapper = ManagedObjectForNative(node);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ManagedObjectForNative(node), wrapper) << "the same wrapper twice";
    EXPECT_EQ(NativePtrFromManagedObject(wrapper), node);
    // Reads the field directly, so the link is checked in the wrapper's memory as well as through
    // the accessor.
    EXPECT_EQ(static_cast<DurezObject*>(wrapper)->m_CachedPtr, node) << "m_CachedPtr is the first field";
    EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), node->GetInstanceID());
    EXPECT_EQ(ManagedObjectFromInstanceID(node->GetInstanceID()), wrapper);

    // The native side must agree with itself: the cached wrapper pointer and the target of the
    // strong handle have to be the same object.
    const ScriptingObjectReference& record = node->GetScriptingReference();
    EXPECT_EQ(record.kind, uint32_t(kScriptingHandleStrong));
    EXPECT_EQ(record.wrapper, wrapper);
    EXPECT_TRUE(scripting::GCHandleIsValid(static_cast<scripting::GCHandle>(record.gcHandle)));
    EXPECT_EQ(scripting::GCHandleGetTarget(static_cast<scripting::GCHandle>(record.gcHandle)), wrapper);

    // A type without a managed class of its own gets its base type's.
    ScriptingObjectPtr leafWrapper = ManagedObjectForNative(leaf);
    ASSERT_NE(leafWrapper, nullptr);
    EXPECT_NE(leafWrapper, wrapper);
    EXPECT_EQ(ScriptingObjectGetClass(leafWrapper), DurezObject::ManagedClass());
    EXPECT_EQ(ScriptingObjectGetClass(ManagedObjectForNative(Make<LinkHolder>())),
              ManagedHolder::ManagedClass());
}

TEST_F(ObjectLinksTest, ClearingTheWrapperDetachesItAndTheNextUseMakesANewOne)
{
    LinkNode* node = Make<LinkNode>();
    // Clearing the link below frees the object's own handle. Without this second handle the first
    // wrapper could be collected and its address reused, and comparing it with the second would
    // prove nothing.
    ScriptingObjectPtr first = Keep(ManagedObjectForNative(node));
    ASSERT_NE(first, nullptr);
    // Setting null breaks both directions at once: the old wrapper loses its native pointer and
    // the record goes back to holding no handle.
    node->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(NativePtrFromManagedObject(first), nullptr);
    EXPECT_EQ(node->GetScriptingReference().gcHandle, kScriptingNoGCHandle);

    ScriptingObjectPtr second = ManagedObjectForNative(node);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(NativePtrFromManagedObject(second), node);
}

TEST_F(ObjectLinksTest, NoWrapperIsMadeForScriptBehavioursOrTypesWithoutAClass)
{
    LinkScript* script = Make<LinkScript>();
    // The lookup does return a class for this type, so the null below comes from the skip and not
    // from a failed lookup.
    EXPECT_TRUE(script->SkipsAutomaticWrapper());
    EXPECT_EQ(ManagedObjectForNative(script), nullptr);
    EXPECT_EQ(script->GetScriptingReference().gcHandle, kScriptingNoGCHandle);
    EXPECT_EQ(ManagedObjectForNative(nullptr), nullptr);

    // A script behaviour bound elsewhere is found through its record.
    ScriptingObjectPtr bound = NewManagedWrapperObject(DurezObject::ManagedClass(), script);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(ManagedObjectForNative(script), bound);

    // With no lookup installed no class can be found for any type, so even a plain LinkNode gets
    // null.
    SetScriptingClassForRuntimeTypeLookup(nullptr);
    EXPECT_EQ(ManagedObjectForNative(Make<LinkNode>()), nullptr);
}

TEST_F(ObjectLinksTest, BindingKeepsTheWrapperInForce)
{
    LinkNode* node = Make<LinkNode>();
    // The first wrapper needs no Keep because binding gives it the node's strong handle. The
    // second loses, gets no such handle, and must be kept by the test to be inspected.
    ScriptingObjectPtr first = ObjectNewApiStub(DurezObject::ManagedClass());
    ScriptingObjectPtr late = Keep(ObjectNewApiStub(DurezObject::ManagedClass()));
    EXPECT_EQ(BindManagedWrapper(first, node), first);
    // The return value is the wrapper in force, not the one passed in, so callers have to go on
    // with the result.
    EXPECT_EQ(BindManagedWrapper(late, node), first);
    EXPECT_EQ(NativePtrFromManagedObject(late), nullptr) << "the losing wrapper stays unbound";
    EXPECT_EQ(BindManagedWrapper(nullptr, node), nullptr);
    EXPECT_EQ(BindManagedWrapper(late, nullptr), nullptr);
    // Asking for a new wrapper on a bound object gives back the existing one, so this path can't
    // replace a wrapper either.
    EXPECT_EQ(NewManagedWrapperObject(DurezObject::ManagedClass(), node), first);
}

TEST_F(ObjectLinksTest, TwoRacingThreadsAgreeOnOneWrapper)
{
    LinkNode* node = Make<LinkNode>();
    ScriptingObjectPtr results[2] = {};
    std::atomic<int> ready{0};
    auto work = [&](int slot)
    {
        // A new thread has to be attached to the scripting domain before it touches managed
        // objects, and the scope covers the whole body.
        ScriptingThreadAttachScope scope(ScriptingGetDomain());
        // Each thread counts itself in and spins until both have arrived, so that the two first
        // requests for a wrapper come as close together as possible.
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        results[slot] = ManagedObjectForNative(node); // the main thread's stack keeps it
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    // Joining both threads makes their plain writes to the two separate slots visible here, so the
    // array needs no lock.
    a.join();
    b.join();
    ASSERT_NE(results[0], nullptr);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(node->GetScriptingReference().wrapper, results[0]);
}

TEST_F(ObjectLinksTest, ADestroyedObjectLeavesItsWrapperNull)
{
    // The class lookup (the scripting manager's table) is gone before the object: it detaches anyway.
    for (bool lookupInstalled : {true, false})
    {
        LinkNode* node = Make<LinkNode>();
        // Installed again in each round, since the wrapper can't be made without it; the second
        // round removes it once the wrapper exists.
        SetScriptingClassForRuntimeTypeLookup(&ClassForLinkTypes);
        ScriptingObjectPtr wrapper = Keep(ManagedObjectForNative(node));
        ASSERT_NE(wrapper, nullptr);
        // Counted when the wrapper has two handles, the node's own and the one from Keep. If the
        // count is 12 here, destroying the node must leave 11, and the remaining handle keeps the
        // wrapper readable.
        const size_t handles = scripting::GCHandleCount();
        if (!lookupInstalled)
            SetScriptingClassForRuntimeTypeLookup(nullptr);
        Destroy(node);
        EXPECT_EQ(static_cast<DurezObject*>(wrapper)->m_CachedPtr, nullptr) << lookupInstalled;
        EXPECT_EQ(NativePtrFromManagedObject(wrapper), nullptr);
        EXPECT_EQ(ScriptingObjectGetInstanceID(wrapper), 0);
        EXPECT_EQ(scripting::GCHandleCount(), handles - 1) << "the object's handle is released";
    }
    EXPECT_EQ(ScriptingObjectGetInstanceID(nullptr), 0);
}

TEST_F(ObjectLinksTest, BindingInstallsTheObjectServicesWhenNoneAre)
{
    // Takes away what SetUp left, so the services found afterwards must have been installed by
    // making the wrapper. The Destroy below then shows that they work, since the wrapper is
    // detached.
    InstallScriptingObjectServices(nullptr);
    LinkNode* node = Make<LinkNode>();
    ScriptingObjectPtr wrapper = Keep(ManagedObjectForNative(node));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(GetScriptingObjectServices(), nullptr);
    EXPECT_EQ(node->GetScriptingReference().wrapper, wrapper);
    Destroy(node);
    EXPECT_EQ(NativePtrFromManagedObject(wrapper), nullptr);
}

TEST_F(ObjectLinksTest, InstanceIDLookupsCheckTheirInput)
{
    LinkNode* node = Make<LinkNode>();
    const int32_t id = node->GetInstanceID();
    const int32_t none = 0;
    const int32_t unknown = -99999;
    EXPECT_EQ(ObjectFromInstanceID(&id), node);
    EXPECT_EQ(ObjectFromInstanceID(&none), nullptr);
    // A null pointer to an id is accepted and gives null, just like the id 0 and an id that no
    // object has.
    EXPECT_EQ(ObjectFromInstanceID(static_cast<const int32_t*>(nullptr)), nullptr);
    EXPECT_EQ(ObjectFromInstanceID(&unknown), nullptr);
    // The id is valid but the object has the wrong type: the typed lookups answer null rather than
    // hand back a LinkNode under another type.
    EXPECT_EQ(GameObjectFromInstanceID(&id), nullptr) << "not a game object";
    EXPECT_EQ(BehaviourFromInstanceID(&id), nullptr) << "not a behaviour";
    EXPECT_EQ(ManagedObjectFromInstanceID(0), nullptr);
}

// ---- Records ----

class GCHandleRecordTest : public ::testing::Test
{
};

// The check below tolerates three survivors, so with 32 records at least 29 must read null.
constexpr size_t kWeakRecordCount = 32;

// Each object is made in its own frame, so the weak handle is the only reference left.
__attribute__((noinline)) void AcquireWeakOnGarbage(ScriptingGCHandle& record)
{
    AcquireWeakGCHandle(record, ObjectNewApiStub(DurezObject::ManagedClass()));
}

TEST_F(GCHandleRecordTest, AWeakRecordReadsNullOnceCollected)
{
    if (!scripting::CollectionEnabled())
        GTEST_SKIP() << "collection is disabled in this build";
    std::vector<ScriptingGCHandle> weak(kWeakRecordCount);
    for (ScriptingGCHandle& record : weak)
    {
        AcquireWeakOnGarbage(record);
        ASSERT_NE(record.handle, kScriptingNoGCHandle);
        EXPECT_EQ(record.kind, ScriptingGCHandleKind::kWeak);
        // A weak record leaves its raw pointer null, because that pointer would dangle after
        // collection; the target has to be read through the handle. A strong record does cache the
        // pointer, as checked further down.
        EXPECT_EQ(record.object, nullptr);
    }
    ScriptingGCHandle strong;
    AcquireStrongGCHandle(strong, ObjectNewApiStub(DurezObject::ManagedClass()));
    // Words left behind by the finished calls could look like references to a conservative scan,
    // so the dead stack is overwritten before collecting.
    ClobberDeadStack();
    ScriptingCollectGarbage();
    ScriptingCollectGarbage();
    size_t cleared = 0;
    for (ScriptingGCHandle& record : weak)
    {
        // The target is read before the release, which gives up the handle. A weak handle still
        // has to be released after its object is gone.
        cleared += GetGCHandleTarget(record) == nullptr ? 1 : 0;
        ReleaseGCHandle(record);
    }
    // The collector scans conservatively, so a stray word may keep one or two; nearly all must go.
    EXPECT_GE(cleared, kWeakRecordCount - 3);
    EXPECT_NE(GetGCHandleTarget(strong), nullptr) << "a strong record keeps its object";
    EXPECT_EQ(GetGCHandleTarget(strong), strong.object);
    ReleaseGCHandle(strong);
}

TEST_F(GCHandleRecordTest, AcquiringIntoAHeldRecordReleasesTheOldHandle)
{
    struct Case
    {
        ScriptingGCHandleKind first;
        ScriptingGCHandleKind second;
        bool secondHasObject;
    };
    // Covers changes of kind in both directions and, in the last row, acquiring null into a held
    // record, which must act as a plain release.
    const Case cases[] = {
        {ScriptingGCHandleKind::kStrong, ScriptingGCHandleKind::kStrong, true},
        {ScriptingGCHandleKind::kStrong, ScriptingGCHandleKind::kWeak, true},
        {ScriptingGCHandleKind::kWeak, ScriptingGCHandleKind::kStrong, true},
        {ScriptingGCHandleKind::kStrong, ScriptingGCHandleKind::kStrong, false},
    };
    for (const Case& c : cases)
    {
        ScriptingObjectPtr a = ObjectNewApiStub(DurezObject::ManagedClass());
        ScriptingObjectPtr b = ObjectNewApiStub(DurezObject::ManagedClass());
        const size_t before = scripting::GCHandleCount();
        ScriptingGCHandle record;
        AcquireGCHandle(record, a, c.first);
        // Saved because the second acquire overwrites the field, and the old number is needed to
        // check that it was freed.
        const int32_t old = record.handle;
        ASSERT_NE(old, kScriptingNoGCHandle);
        EXPECT_EQ(AcquireGCHandle(record, c.secondHasObject ? b : nullptr, c.second),
                  c.secondHasObject ? c.second : ScriptingGCHandleKind::kNone);
        // The old number must be invalid even while the new handle is live, so the replacement
        // can't be given the same value.
        EXPECT_FALSE(scripting::GCHandleIsValid(static_cast<scripting::GCHandle>(old))) << "old handle freed";
        // Replacing must not add up. From a baseline of 5, the first acquire makes 6 and the
        // second stays at 6, or drops to 5 when the object is null.
        EXPECT_EQ(scripting::GCHandleCount(), before + (c.secondHasObject ? 1 : 0));
        EXPECT_EQ(GetGCHandleTarget(record), c.secondHasObject ? b : nullptr);
        ReleaseGCHandle(record);
        EXPECT_EQ(scripting::GCHandleCount(), before);
    }
}

TEST_F(GCHandleRecordTest, NoHandleIsMinusOneAndReadsNull)
{
    ScriptingGCHandle record;
    // The return value and the record differ here: kNone says that no handle was taken, while the
    // record still notes the weak kind that was asked for.
    EXPECT_EQ(AcquireGCHandle(record, nullptr, ScriptingGCHandleKind::kWeak), ScriptingGCHandleKind::kNone);
    EXPECT_EQ(record.handle, kScriptingNoGCHandle);
    EXPECT_EQ(record.kind, ScriptingGCHandleKind::kWeak);
    EXPECT_EQ(GetGCHandleTarget(record), nullptr);
    // Two values stand for no handle, the record's own marker and the runtime's invalid handle,
    // and both must read as null.
    EXPECT_EQ(GCHandleTarget(kScriptingNoGCHandle), nullptr);
    EXPECT_EQ(GCHandleTarget(static_cast<int32_t>(scripting::kInvalidGCHandle)), nullptr);
    ScriptingObjectReference empty;
    EXPECT_EQ(GetGCHandleTarget(empty), nullptr);

    // FreeGCHandle frees but leaves the record for its owner.
    AcquireStrongGCHandle(record, ObjectNewApiStub(DurezObject::ManagedClass()));
    const int32_t handle = record.handle;
    FreeGCHandle(record);
    // The number left in the record is now stale, so whoever calls FreeGCHandle has to reset or
    // discard the record itself.
    EXPECT_EQ(record.handle, handle);
    EXPECT_FALSE(scripting::GCHandleIsValid(static_cast<scripting::GCHandle>(handle)));
}

TEST_F(GCHandleRecordTest, TrackedReferencesLiveAsLongAsTheirRecord)
{
    LogCapture capture;
    ScriptingGCHandle record;
    ScriptingObjectPtr first = GetOrCreateTrackedReference(record, DurezObject::ManagedClass());
    ASSERT_NE(first, nullptr);
    // The managed object stores the record's address, so the record must stay where it is for as
    // long as the reference is in use.
    EXPECT_EQ(static_cast<DurezObject*>(first)->m_CachedPtr, &record) << "the first field holds the record";
    ScriptingCollectGarbage();
    EXPECT_EQ(GetOrCreateTrackedReference(record, DurezObject::ManagedClass()), first);
    // Releasing the record ends the reference, so the next call has to build a new object instead
    // of returning the first.
    ReleaseGCHandle(record);
    ScriptingObjectPtr fresh = GetOrCreateTrackedReference(record, DurezObject::ManagedClass());
    EXPECT_NE(fresh, nullptr);
    EXPECT_NE(fresh, first);
    ReleaseGCHandle(record);
    // Creating, reusing and releasing must log nothing. Checking that before the null class is
    // passed ties the single message below to that call.
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(GetOrCreateTrackedReference(record, nullptr), nullptr);
    EXPECT_EQ(capture.Count("needs a class"), 1u);
}

// ---- The unused-assets walk ----

struct WalkReport
{
    std::vector<int32_t> ids;
    // The collector argument is the pointer given to ScriptingUnusedAssetsWalkBegin. Ids arrive in
    // batches and are appended without removing duplicates, so a repeated report would show up in
    // an exact comparison.
    static void Collect(void* collector, const int32_t* ids, size_t count)
    {
        auto* self = static_cast<WalkReport*>(collector);
        self->ids.insert(self->ids.end(), ids, ids + count);
    }
    bool Has(int32_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
};

TEST_F(ObjectLinksTest, TheUnusedAssetsWalkReportsTheEngineObjectsManagedObjectsReach)
{
    LinkNode* heldByStatic = Make<LinkNode>();
    LinkNode* heldByHolder = Make<LinkNode>();
    LinkNode* unreferenced = Make<LinkNode>();
    LinkHolder* holder = Make<LinkHolder>();
    // This object gets a wrapper on purpose: its absence from the reports then shows that having a
    // wrapper isn't enough, and that something walked must refer to it.
    ASSERT_NE(ManagedObjectForNative(unreferenced), nullptr);
    auto* statics = scripting::StaticsOf<StaticHolder, HolderStatics>();
    ASSERT_NE(statics, nullptr);
    // The static field refers to the wrapper, not the native object. The walk gets from the
    // wrapper to the engine object's id.
    statics->s_Held = static_cast<DurezObject*>(ManagedObjectForNative(heldByStatic));
    static_cast<ManagedHolder*>(ManagedObjectForNative(holder))->m_Other =
        static_cast<DurezObject*>(ManagedObjectForNative(heldByHolder));

    WalkReport fromStatics;
    void* state = ScriptingUnusedAssetsWalkBegin(m_Created.size(), &WalkReport::Collect, &fromStatics);
    ASSERT_NE(state, nullptr);
    ScriptingUnusedAssetsWalkStatics(state);
    EXPECT_TRUE(fromStatics.Has(heldByStatic->GetInstanceID()));
    EXPECT_FALSE(fromStatics.Has(unreferenced->GetInstanceID()));
    ScriptingUnusedAssetsWalkEnd(state);

    WalkReport fromHolder;
    state = ScriptingUnusedAssetsWalkBegin(m_Created.size(), &WalkReport::Collect, &fromHolder);
    // Starting at the holder reports two ids: its own, since its wrapper points back to it, and
    // that of heldByHolder, reached through m_Other.
    ScriptingUnusedAssetsWalkFromObject(state, *holder);
    ScriptingUnusedAssetsWalkFromObject(state, *Make<LinkNode>()); // no wrapper: nothing to walk
    EXPECT_TRUE(fromHolder.Has(heldByHolder->GetInstanceID()));
    EXPECT_TRUE(fromHolder.Has(holder->GetInstanceID()));
    EXPECT_FALSE(fromHolder.Has(unreferenced->GetInstanceID()));
    // The statics step wasn't run with this state, so the object held by the static field must not
    // appear, although the field is still set.
    EXPECT_FALSE(fromHolder.Has(heldByStatic->GetInstanceID()));
    ScriptingUnusedAssetsWalkEnd(state);
    // Static storage outlives the test, and a leftover value would keep the wrapper reachable for
    // later ones.
    statics->s_Held = nullptr;

    // A destroyed object's wrapper reached by the walk reports nothing.
    Destroy(heldByHolder);
    WalkReport afterDestroy;
    // The holder's m_Other still refers to the wrapper, but that wrapper's native pointer is now
    // null. The walk passes through it and reports the holder's id alone.
    state = ScriptingUnusedAssetsWalkBegin(m_Created.size(), &WalkReport::Collect, &afterDestroy);
    ScriptingUnusedAssetsWalkFromObject(state, *holder);
    EXPECT_EQ(afterDestroy.ids, std::vector<int32_t>{holder->GetInstanceID()});
    ScriptingUnusedAssetsWalkEnd(state);
}

TEST_F(ObjectLinksTest, TheUnusedAssetsWalkRefusesBadUse)
{
    LogCapture capture;
    EXPECT_EQ(ScriptingUnusedAssetsWalkBegin(4, nullptr, nullptr), nullptr);
    EXPECT_EQ(capture.Count("needs a report callback"), 1u);
    // Starts out non-null so that the null checked after the join must have come from the call.
    // The worker is deliberately left unattached, unlike the threads in the racing test.
    void* fromWorker = reinterpret_cast<void*>(1);
    std::thread worker([&]
                       { fromWorker = ScriptingUnusedAssetsWalkBegin(4, &WalkReport::Collect, nullptr); });
    worker.join();
    EXPECT_EQ(fromWorker, nullptr);
    EXPECT_EQ(capture.Count("attached to the scripting runtime"), 1u);
    // The steps accept the null state.
    ScriptingUnusedAssetsWalkStatics(nullptr);
    // Begin returns null when it refuses, so accepting null here lets a caller run the remaining
    // steps without checking. The object is passed by reference and must exist even then.
    ScriptingUnusedAssetsWalkFromObject(nullptr, *Make<LinkNode>());
    ScriptingUnusedAssetsWalkEnd(nullptr);
}
} // namespace
