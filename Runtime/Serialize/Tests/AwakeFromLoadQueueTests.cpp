/*
 * Tests the order in which AwakeFromLoadQueue wakes objects and the state each of them sees at
 * that moment. Small recording classes stand in for the engine classes; their AwakeFromLoad and
 * CheckConsistency append to global logs, which a test compares with the expected sequence after
 * running the queue. The fixture builds the object tables and type registry anew for each test and
 * takes them down again, deleting what Make produced. Tests that route classes to other lists or
 * order scripts install a services struct, which TearDown uninstalls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Tests/LogCapture.h"

namespace
{
// One AwakeFromLoad call with the state at the moment it ran. The defaulted comparison covers all
// fields, so an expected value that leaves out watchedLinked demands false.
struct AwakeCall
{
    std::string className;
    int32_t instanceID;
    int mode;
    GlobalStateFlags globalFlags;
    bool watchedLinked = false;
    bool operator==(const AwakeCall&) const = default;
};
// Filled by Record in call order across all queues of a test; a test that runs several passes
// clears it in between.
std::vector<AwakeCall> gCalls;
// "check <id>" and "awake <id>", in call order.
std::vector<std::string> gEvents;
// Instance ID of an object that the next recorded awake deletes; 0 means none.
int32_t gDeleteOnAwake = 0;
// Not owned. SetUp leaves it alone, so the test that sets it puts it back to null itself.
GameObject* gWatched = nullptr;

// Shared body of the fixture classes' AwakeFromLoad. The call is logged before any deletion, so
// the record stands whatever the deletion sets off.
void Record(Object& object, AwakeFromLoadMode mode)
{
    const bool linked = gWatched != nullptr && gWatched->GetActiveListNode().IsLinked();
    gCalls.push_back(
        {object.GetClassName(), object.GetInstanceID(), int(mode), GetGlobalStateFlags(), linked});
    gEvents.push_back("awake " + std::to_string(object.GetInstanceID()));
    if (gDeleteOnAwake != 0)
    {
        Object* victim = ObjectFromInstanceID(gDeleteOnAwake);
        // Cleared before the deletion, so the request is used up by one awake even if the ID finds
        // no object or the deletion leads to another awake.
        gDeleteOnAwake = 0;
        if (victim != nullptr)
            DeleteObjectInternal(victim);
    }
}

// Fixture classes named and numbered like the engine classes the queue orders by.
#define AWAKE_TEST_CLASS(Class, Base)                                                                        \
    class Class : public Base                                                                                \
    {                                                                                                        \
        DECLARE_OBJECT_CLASS(Class, Base)                                                                    \
    public:                                                                                                  \
        Class(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}                              \
        void AwakeFromLoad(AwakeFromLoadMode mode) override { Record(*this, mode); }                         \
        void CheckConsistency() override { gEvents.push_back("check " + std::to_string(GetInstanceID())); } \
    };

// Each base stands before the classes derived from it, as C++ needs a complete base. The bases
// matter to the tests as well: Canvas, Animator and MonoBehaviour share Behaviour but are expected
// in lists of their own.
AWAKE_TEST_CLASS(GameManager, Object)
AWAKE_TEST_CLASS(Transform, Component)
AWAKE_TEST_CLASS(RectTransform, Transform)
AWAKE_TEST_CLASS(Texture, EditorExtension)
AWAKE_TEST_CLASS(Texture2D, Texture)
AWAKE_TEST_CLASS(Shader, EditorExtension)
AWAKE_TEST_CLASS(Material, EditorExtension)
AWAKE_TEST_CLASS(TextAsset, EditorExtension)
AWAKE_TEST_CLASS(Behaviour, Component)
AWAKE_TEST_CLASS(Canvas, Behaviour)
AWAKE_TEST_CLASS(Rigidbody, Component)
AWAKE_TEST_CLASS(Rigidbody2D, Component)
AWAKE_TEST_CLASS(Collider2D, Behaviour)
AWAKE_TEST_CLASS(BoxCollider2D, Collider2D)
AWAKE_TEST_CLASS(CompositeCollider2D, Collider2D)
AWAKE_TEST_CLASS(Animator, Behaviour)
AWAKE_TEST_CLASS(MonoBehaviour, Behaviour)
AWAKE_TEST_CLASS(MeshFilter, Component)

IMPLEMENT_OBJECT_CLASS(GameManager, 9, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Transform, 4, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(RectTransform, 224, "UI", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Texture, 27, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Texture2D, 28, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Shader, 48, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Material, 21, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(TextAsset, 49, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Behaviour, 8, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Canvas, 223, "UI", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Rigidbody, 54, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Rigidbody2D, 50, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Collider2D, 53, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(BoxCollider2D, 61, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(CompositeCollider2D, 66, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Animator, 95, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(MonoBehaviour, 114, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(MeshFilter, 33, "", kObjectClassNone)

int32_t ScriptOrder(Object* object)
{
    // IDs below -100 run early; all others share order 0.
    return object->GetInstanceID() < -100 ? -5 : 0;
}
// Leaves each class in its default list, for tests that only want to supply a script order.
size_t NoOverrides(uint32_t)
{
    return kAwakeQueueNoOverride;
}

class AwakeQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables and registry come first because the registrations below go into them. ASSERT
        // ends SetUp at the first failure.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameManager::RegisterClass("Core"));
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(RectTransform::RegisterClass("Core"));
        ASSERT_TRUE(Texture::RegisterClass("Core"));
        ASSERT_TRUE(Texture2D::RegisterClass("Core"));
        ASSERT_TRUE(Shader::RegisterClass("Core"));
        ASSERT_TRUE(Material::RegisterClass("Core"));
        ASSERT_TRUE(TextAsset::RegisterClass("Core"));
        ASSERT_TRUE(Behaviour::RegisterClass("Core"));
        ASSERT_TRUE(Canvas::RegisterClass("Core"));
        ASSERT_TRUE(Rigidbody::RegisterClass("Core"));
        ASSERT_TRUE(Rigidbody2D::RegisterClass("Core"));
        ASSERT_TRUE(Collider2D::RegisterClass("Core"));
        ASSERT_TRUE(BoxCollider2D::RegisterClass("Core"));
        ASSERT_TRUE(CompositeCollider2D::RegisterClass("Core"));
        ASSERT_TRUE(Animator::RegisterClass("Core"));
        ASSERT_TRUE(MonoBehaviour::RegisterClass("Core"));
        ASSERT_TRUE(MeshFilter::RegisterClass("Core"));
        // Both calls follow the last registration, so they cover all classes above; register a new
        // fixture class before this line.
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        // The logs and the pending deletion are globals that outlive a test, so leftovers of an
        // earlier one are dropped here.
        gCalls.clear();
        gEvents.clear();
        gDeleteOnAwake = 0;
    }
    void TearDown() override
    {
        // The installed struct is a local of the test body and is gone by now, so the pointer is
        // dropped before the deletions below.
        InstallAwakeFromLoadQueueScriptingServices(nullptr);
        // Objects are looked up by ID rather than kept as pointers: one that the test or an
        // earlier pass of this loop destroyed is not found, and so is not deleted twice.
        for (int32_t id : created)
            if (Object* object = ObjectFromInstanceID(id))
                DeleteObjectInternal(object);
        CallRuntimeTypeCleanups();
        // Catches objects left alive by a test, and has to run while the tables still exist.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty temporary also gives up the vector's storage, which clear() would
        // keep.
        std::vector<AwakeCall>().swap(gCalls); // the records go with the test
        std::vector<std::string>().swap(gEvents);
    }
    // Produces a T through its runtime type and notes the ID for TearDown. The result can be null,
    // which is why tests that pass a fixed ID check it. Tests that pass no ID read it from the
    // object afterwards.
    template <class T>
    T* Make(int32_t instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), instanceID, kMemBaseObject, mode);
        if (object != nullptr)
            created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    std::vector<std::string> CalledClasses() const
    {
        std::vector<std::string> names;
        for (const AwakeCall& call : gCalls)
            names.push_back(call.className);
        return names;
    }
    std::vector<int32_t> CalledIDs() const
    {
        std::vector<int32_t> ids;
        for (const AwakeCall& call : gCalls)
            ids.push_back(call.instanceID);
        return ids;
    }

    std::vector<int32_t> created;
};

// Checks the class-to-list table, then a scripting override of it. A lower list number awakes
// earlier, so these numbers are the class order the later tests rely on.
TEST_F(AwakeQueueTest, ClassesGoToTheirLists)
{
    struct Case
    {
        const RuntimeTypeRecord* type;
        size_t list;
    };
    // RectTransform shares list 2 with its base Transform, while MonoBehaviour goes to 17 although
    // its base Behaviour goes to 14: a class's own entry wins over that of its base.
    const Case cases[] = {
        {GameManager::GetClassRuntimeType(), 0},    {GameObject::GetClassRuntimeType(), 1},
        {Transform::GetClassRuntimeType(), 2},      {RectTransform::GetClassRuntimeType(), 2},
        {Texture2D::GetClassRuntimeType(), 3},      {Shader::GetClassRuntimeType(), 4},
        {Material::GetClassRuntimeType(), 5},       {TextAsset::GetClassRuntimeType(), 7},
        {Canvas::GetClassRuntimeType(), 8},         {Rigidbody::GetClassRuntimeType(), 11},
        {Rigidbody2D::GetClassRuntimeType(), 11},   {CompositeCollider2D::GetClassRuntimeType(), 12},
        {BoxCollider2D::GetClassRuntimeType(), 13}, {Behaviour::GetClassRuntimeType(), 14},
        {MeshFilter::GetClassRuntimeType(), 14},    {Animator::GetClassRuntimeType(), 15},
        {MonoBehaviour::GetClassRuntimeType(), 17},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed type name tells which
    // row failed.
    for (const Case& c : cases)
        EXPECT_EQ(AwakeQueueIndexForType(c.type), c.list) << c.type->GetName();

    // Moves MeshFilter alone to list 16. The type index is read on each call, not once, so it
    // stays right when the test is repeated with a newly built registry.
    static size_t (*const override)(uint32_t) = [](uint32_t index) {
        return index == MeshFilter::GetClassRuntimeType()->runtimeTypeIndex ? size_t(16)
                                                                            : kAwakeQueueNoOverride;
    };
    // The second callback, the script order, is left null as this test wakes nothing. The struct
    // must outlive its installation, hence the uninstall at the end of the test.
    const AwakeFromLoadQueueScriptingServices services{override, nullptr};
    InstallAwakeFromLoadQueueScriptingServices(&services);
    EXPECT_EQ(AwakeQueueIndexForType(MeshFilter::GetClassRuntimeType()), 16u);
    // Behaviour shares list 14 with MeshFilter by default, so this shows that the override moves a
    // type and not the whole list.
    EXPECT_EQ(AwakeQueueIndexForType(Behaviour::GetClassRuntimeType()), 14u);
    InstallAwakeFromLoadQueueScriptingServices(nullptr);
}

// Across lists the class decides the order, and within one list an activation run keeps the order
// of the Add calls.
TEST_F(AwakeQueueTest, ActivationOrderFollowsClassesThenInsertion)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    Material* material = Make<Material>();
    Texture2D* texture = Make<Texture2D>();
    Transform* transform = Make<Transform>();
    MonoBehaviour* script = Make<MonoBehaviour>();
    MeshFilter* filter = Make<MeshFilter>();
    Transform* secondTransform = Make<Transform>();
    for (Object* object :
         std::initializer_list<Object*>{material, script, filter, texture, secondTransform, transform})
        ASSERT_TRUE(queue.Add(object));
    LogCapture capture;
    // Null is refused with a single log entry, and the run below shows that nothing was queued for
    // it.
    EXPECT_FALSE(queue.Add(nullptr));
    EXPECT_EQ(capture.entries().size(), 1u);

    queue.AwakeAll(kAwakeOnActivation);
    // The objects were added to lists 5, 17, 14, 3, 2 and 2, and awake as 2, 2, 3, 5, 14, 17. Of
    // the two transforms, the second one made comes first because it was added first.
    const std::vector<int32_t> expected = {secondTransform->GetInstanceID(), transform->GetInstanceID(),
                                           texture->GetInstanceID(),         material->GetInstanceID(),
                                           filter->GetInstanceID(),          script->GetInstanceID()};
    EXPECT_EQ(CalledIDs(), expected);
    for (const AwakeCall& call : gCalls)
        EXPECT_EQ(call.mode, int(kAwakeOnActivation));
}

TEST_F(AwakeQueueTest, LoadedBatchAwakesGameObjectTransformTextureMaterial)
{
    // The game object's own AwakeFromLoad links it into the active lists; the later calls see it.
    GameObject* source = Make<GameObject>();
    GameObjectActivate(*source);
    GameObject* go = Make<GameObject>();
    go->Reset();
    GameObjectCopyFrom(*source, *go); // own flag on, not yet linked
    // If the object were linked already, the watchedLinked checks below would prove nothing.
    ASSERT_FALSE(go->GetActiveListNode().IsLinked());
    gWatched = go;
    Material* material = Make<Material>();
    Texture2D* texture = Make<Texture2D>();
    Transform* transform = Make<Transform>();
    // Loaded game objects carry their transform (the load check would add one otherwise).
    ASSERT_TRUE(GameObjectAddComponentInternal(*go, transform));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Added in the reverse of the expected order, so only the queue's lists can bring the game
    // object to the front.
    for (Object* object : std::initializer_list<Object*>{material, texture, transform, go})
        queue.Add(object);
    EXPECT_EQ(queue.GetList(kAwakeQueueGameObjects).size(), 1u);
    queue.SortAndAwakeAll();
    gWatched = nullptr;
    // The game object's activation also reaches its transform; the queue's own calls follow.
    std::vector<AwakeCall> loadCalls;
    // Keeps the queue's own calls, which carry the loading mode, and drops those that came through
    // the game object's activation.
    for (const AwakeCall& call : gCalls)
        if (call.mode == int(kAwakeAfterLoading))
            loadCalls.push_back(call);
    std::vector<std::string> loadClasses;
    for (const AwakeCall& call : loadCalls)
        loadClasses.push_back(call.className);
    // The game object has no entry because GameObject is the engine's class and does not call
    // Record.
    EXPECT_EQ(loadClasses, (std::vector<std::string>{"Transform", "Texture2D", "Material"}));
    // A true flag on every call shows that list 1 was finished before lists 2, 3 and 5 began.
    for (const AwakeCall& call : loadCalls)
        EXPECT_TRUE(call.watchedLinked) << call.className;
    EXPECT_TRUE(go->GetActiveListNode().IsLinked());
}

TEST_F(AwakeQueueTest, ScriptsWithEqualOrderAwakeInCreationOrderOnActivation)
{
    // The IDs stand for age here: -20 counts as older than -22, although -22 is made first. The
    // expected order thus comes from the IDs, not from the calls to Make.
    MonoBehaviour* newer = Make<MonoBehaviour>(-22);
    MonoBehaviour* older = Make<MonoBehaviour>(-20);
    MonoBehaviour* early = Make<MonoBehaviour>(-200);
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(older, nullptr);
    const AwakeFromLoadQueueScriptingServices services{&NoOverrides, &ScriptOrder};
    InstallAwakeFromLoadQueueScriptingServices(&services);

    AwakeFromLoadQueue activation(kMemTempAlloc);
    activation.Add(newer);
    activation.Add(older);
    activation.Add(early);
    activation.AwakeAll(kAwakeAfterAddOrClone);
    // -200 lies below -100 and gets order -5, so it leads. The other two share order 0 and awake
    // from the higher ID down, although -22 was added before -20.
    EXPECT_EQ(CalledIDs(), (std::vector<int32_t>{-200, -20, -22}));

    gCalls.clear();
    AwakeFromLoadQueue loading(kMemTempAlloc);
    loading.Add(older);
    loading.Add(newer);
    loading.SortAndAwakeAll();
    // The sorted run puts the lower ID first among equal orders, the opposite of the run above,
    // even though -20 was added first.
    EXPECT_EQ(CalledIDs(), (std::vector<int32_t>{-22, -20}));
}

// The killer is a Transform in list 2 and the victim a MeshFilter in list 14, so the deletion
// happens before the victim's turn and the queue meets an entry whose object is gone.
TEST_F(AwakeQueueTest, ObjectDestroyedEarlierInTheRunIsSkipped)
{
    Transform* killer = Make<Transform>();
    MeshFilter* victim = Make<MeshFilter>();
    MeshFilter* survivor = Make<MeshFilter>();
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(survivor);
    queue.Add(victim);
    queue.Add(killer);
    // Set after all objects exist; the victim pointer must not be used once the queue has run.
    gDeleteOnAwake = victim->GetInstanceID();
    queue.AwakeAll(kAwakeOnActivation);
    EXPECT_EQ(CalledIDs(), (std::vector<int32_t>{killer->GetInstanceID(), survivor->GetInstanceID()}));
}

TEST_F(AwakeQueueTest, GameObjectListAwakesWithTheGlobalFlagsReading4)
{
    // Route a recording class into the game-object list to see the flags there.
    static size_t (*const override)(uint32_t) = [](uint32_t index)
    {
        // MeshFilter is used because a real GameObject leaves no record of the flags it saw.
        return index == MeshFilter::GetClassRuntimeType()->runtimeTypeIndex ? kAwakeQueueGameObjects
                                                                            : kAwakeQueueNoOverride;
    };
    const AwakeFromLoadQueueScriptingServices services{override, nullptr};
    InstallAwakeFromLoadQueueScriptingServices(&services);
    MeshFilter* inGameObjectList = Make<MeshFilter>();
    Transform* transform = Make<Transform>();
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(transform);
    queue.Add(inGameObjectList);
    // A flag other than the queue's own is set beforehand, to show that the run restores the
    // former value and does not merely clear it.
    const GlobalStateFlags before = SetGlobalStateFlags(GlobalStateFlags::kForbidImmediateDestroy);
    queue.SortAndAwakeAll();
    // The setter returns the previous flags, so this one call reads the state after the run and
    // puts the original back.
    const GlobalStateFlags after = SetGlobalStateFlags(before);
    EXPECT_EQ(after, GlobalStateFlags::kForbidImmediateDestroy);
    // During list 1 the queue's flag replaces the outer one instead of being added to it. The
    // Transform in list 2, though added first, awakes second and already sees the outer flag
    // again.
    const std::vector<AwakeCall> expected = {
        {"MeshFilter", inGameObjectList->GetInstanceID(), int(kAwakeAfterLoading),
         GlobalStateFlags::kAwakingLoadedObjects},
        {"Transform", transform->GetInstanceID(), int(kAwakeAfterLoading),
         GlobalStateFlags::kForbidImmediateDestroy}};
    EXPECT_EQ(gCalls, expected);
}

TEST_F(AwakeQueueTest, RegisterAllEntersObjectsMadeOffTheMainThread)
{
    Transform* transform = Make<Transform>(-900, kCreateObjectFromNonMainThread);
    Material* material = Make<Material>(-902, kCreateObjectFromNonMainThread);
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(material, nullptr);
    // Made this way, an object cannot be found by its ID until it is registered.
    EXPECT_EQ(ObjectFromInstanceID(-900), nullptr);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(transform);
    queue.Add(material);
    // Needed before the run, and for TearDown too, which finds objects only by ID.
    queue.RegisterAll();
    EXPECT_EQ(ObjectFromInstanceID(-900), transform);
    EXPECT_EQ(ObjectFromInstanceID(-902), material);
    queue.SortAndAwakeAll();
    EXPECT_EQ(CalledIDs(), (std::vector<int32_t>{-900, -902}));
    // Empties the queue only; the objects live on until TearDown deletes them.
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
}
TEST_F(AwakeQueueTest, LoadedObjectsAreCheckedRightBeforeTheirAwake)
{
    Transform* transform = Make<Transform>(-300);
    Material* material = Make<Material>(-302);
    MonoBehaviour* script = Make<MonoBehaviour>(-304);
    ASSERT_NE(script, nullptr);
    AwakeFromLoadQueue loading(kMemTempAlloc);
    loading.Add(script);
    loading.Add(material);
    loading.Add(transform);
    loading.SortAndAwakeAll();
    // Check and awake alternate object by object, so no object is checked ahead of another one's
    // awake. The order is again that of the lists 2, 5 and 17, the reverse of the Add calls.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"check -300", "awake -300", "check -302", "awake -302",
                                                 "check -304", "awake -304"}));

    // A single object integrated after loading takes the same path.
    gEvents.clear();
    AwakeObjectFromLoad(material, kAwakeAfterLoading);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"check -302", "awake -302"}));
}

TEST_F(AwakeQueueTest, ActivationAndCloningAwakeWithoutTheLoadCheck)
{
    Transform* transform = Make<Transform>(-310);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(transform);
    // One queue serves both modes: AwakeAll keeps its entries, so the second pass wakes the same
    // transform again.
    for (AwakeFromLoadMode mode : {kAwakeOnActivation, kAwakeAfterAddOrClone})
    {
        gEvents.clear();
        queue.AwakeAll(mode);
        EXPECT_EQ(gEvents, (std::vector<std::string>{"awake -310"})) << int(mode);
    }
    gEvents.clear();
    // Without a queue the mode decides as well: kAwakeFromCode brings no check, whereas
    // kAwakeAfterLoading did in the test above.
    AwakeObjectFromLoad(transform, kAwakeFromCode);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"awake -310"}));
}
} // namespace
