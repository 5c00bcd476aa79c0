/*
 * Tests game objects: activation through a hierarchy, tags and layers, component lists, messages,
 * repair after loading, and the stored forms. The game object code reaches parents and children
 * through a table of transform services, which the fixture fills with functions over a local
 * Transform class. Components append what happens to them to a shared event list, so the tests can
 * compare the exact order of calls. Most tests build an inactive game object with a transform, add
 * components, act on it, and then read the events, log entries or fields. Teardown deletes by
 * instance ID, because several tests destroy objects on the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// Shared by the components of all game objects in a test, which is what makes the order between
// parent and child visible. Tests clear it just before the step they check.
std::vector<std::string> gEvents;

// Stand-in for the transform unit: a parent link and a child list, exposed through the seam.
class Transform : public Component
{
    DECLARE_OBJECT_CLASS(Transform, Component)
public:
    Transform(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void Deactivate(DeactivationMode) override
    {
        // An attached component reports its game object's name, so the entry tells which object
        // was affected: "Deactivate C Transform" for the child called C.
        gEvents.push_back("Deactivate " + std::string(GetName()) + " Transform");
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The number at the end is the mode cast to int, so the expected texts also pin down how
        // the component was awakened.
        gEvents.push_back("Awake " + std::string(GetName()) + " Transform " + std::to_string(int(mode)));
    }

    // Plain links that own nothing. SetParent fills both directions, and the service functions
    // only read them.
    Transform* m_Parent = nullptr;
    std::vector<Transform*> m_Children;
};

// Derives from Transform, so a query for Transform can match it while an exact query tells the two
// apart. It also inherits the event texts, which say "Transform" for both.
class RectTransform : public Transform
{
    DECLARE_OBJECT_CLASS(RectTransform, Transform)
public:
    RectTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
};

// A component that records what the game object does to it.
class Recorder : public Component
{
    DECLARE_OBJECT_CLASS(Recorder, Component)
public:
    Recorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void Deactivate(DeactivationMode) override
    {
        gEvents.push_back("Deactivate " + std::string(GetName()) + " Recorder");
        // The event is recorded first, then the game object is activated from inside its own
        // deactivation, a nested call that the activation code has to refuse.
        if (m_ReactivateOnDeactivate)
            GameObjectActivate(GetGameObject());
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        gEvents.push_back("Awake " + std::string(GetName()) + " Recorder " + std::to_string(int(mode)));
    }
    // Returns whatever the test put into m_Mask. A change made after attaching shows up on the
    // game object only once its mask is updated again.
    uint32_t GetMessageMask() override { return m_Mask; }
    // Remembers the mask the game object reported last, so a test can see that components already
    // attached are told about a change.
    void OnMessageMaskChanged(uint32_t mask) override { m_SeenMask = mask; }

    uint32_t m_Mask = 0;
    uint32_t m_SeenMask = 0;
    // Counts each message handled by OnPingRecorder, which SetUp registers for the ping, for
    // removed components and for changed layers alike.
    int m_Received = 0;
    Object* m_LastData = nullptr;
    bool m_ReactivateOnDeactivate = false;
};

// Its message handler deletes the whole game object.
class Destroyer : public Component
{
    DECLARE_OBJECT_CLASS(Destroyer, Component)
public:
    Destroyer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

// The layout game objects were stored with up to version 4: (class ID, component) pairs.
class LegacyGameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(LegacyGameObject, EditorExtension)
    DECLARE_OBJECT_TRANSFER(LegacyGameObject)
public:
    LegacyGameObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // Used as the version written to the stream, so this one class can produce data of several old
    // versions.
    int16_t m_Version = 4;
    std::vector<std::pair<int32_t, PPtr<Component>>> m_Component;
    uint32_t m_Layer = 0;
    core::string m_Name;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
};

// Writes the base class part first and then the fields under their stored names; the version is
// set ahead of the fields it describes.
template <class TransferFunction>
void LegacyGameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(m_Version);
    transfer.Transfer(m_Component, "m_Component");
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}

IMPLEMENT_OBJECT_CLASS(LegacyGameObject, 9303, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(LegacyGameObject)
IMPLEMENT_OBJECT_CLASS(Transform, kTransformClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(RectTransform, kRectTransformClassID, "UI", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Recorder, 9301, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Destroyer, 9302, "", kObjectClassNone)

MessageIdentifier gPing;

void OnPingRecorder(Object* receiver, int32_t, MessageData& data)
{
    Recorder* recorder = static_cast<Recorder*>(receiver);
    ++recorder->m_Received;
    // Holds the object carried by the message without owning it.
    recorder->m_LastData = data.GetObject();
}

void OnPingDestroyer(Object* receiver, int32_t, MessageData&)
{
    // The receiver's game object is gone after this call, so the handler does nothing more, and
    // the sending code cannot rely on the object it was looping over.
    DeleteObjectInternal(&static_cast<Component*>(receiver)->GetGameObject());
}

// ---- the transform seam over the stand-in ----
std::vector<std::pair<Component*, Component*>> gMerges;

GameObject* ParentGameObject(Component* transform)
{
    Transform* parent = static_cast<Transform*>(transform)->m_Parent;
    // A transform without a parent gives null, which marks the root of a hierarchy.
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}
size_t ChildCount(Component* transform)
{
    return static_cast<Transform*>(transform)->m_Children.size();
}
GameObject* ChildGameObject(Component* transform, size_t index)
{
    // Does no range check: the index has to be below ChildCount for the same transform.
    return static_cast<Transform*>(transform)->m_Children[index]->GetGameObjectPtr();
}
void Merge(Component* from, Component* into, bool)
{
    // Only notes the pair, moving no children or values, so the tests can check which transform
    // was merged into which.
    gMerges.emplace_back(from, into);
}
// Matched by position: parent, child count, child by index and merge. The other four services are
// left null.
const GameObjectTransformServices kServices = {&ParentGameObject, &ChildCount, &ChildGameObject, &Merge,
                                               nullptr,           nullptr,     nullptr,          nullptr};

dynamic_array<uint8_t> Write(Object& object, uint32_t options)
{
    // The buffer is returned by value even if writing failed; the failed expectation marks the
    // test, which still goes on.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToMemory(object, bytes, options));
    return bytes;
}

void Read(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options)
{
    EXPECT_TRUE(ReadObjectFromMemory(object, bytes, options));
}

class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tables, then classes with each base before its derived classes, then type
        // initialisation. The messages and callbacks below name runtime types, so they can only
        // follow after that.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(RectTransform::RegisterClass("Core"));
        ASSERT_TRUE(Recorder::RegisterClass("Core"));
        ASSERT_TRUE(Destroyer::RegisterClass("Core"));
        ASSERT_TRUE(LegacyGameObject::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();

        gPing.messageName = "OnPing";
        // The ping carries a component, and the callbacks for it are registered with the same
        // type; the layer message is registered with no parameter type.
        gPing.parameterType = Component::GetClassRuntimeType();
        messages = dynamic_array<MessageIdentifier*>{&kLayersChanged, &kCullSceneChanged, &kDidAddComponent,
                                                     &kDidRemoveComponent, &gPing};
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(Object::GetClassRuntimeType(), messages);
        const RuntimeTypeRecord* component = Component::GetClassRuntimeType();
        handler.RegisterCallback(Recorder::GetClassRuntimeType(), gPing, &OnPingRecorder, component);
        handler.RegisterCallback(Recorder::GetClassRuntimeType(), kDidRemoveComponent, &OnPingRecorder,
                                 component);
        handler.RegisterCallback(Recorder::GetClassRuntimeType(), kLayersChanged, &OnPingRecorder, nullptr);
        handler.RegisterCallback(Destroyer::GetClassRuntimeType(), gPing, &OnPingDestroyer, component);
        handler.Resolve();
        // Installed before a test can make a game object, since activation and repair look for
        // parents, children and merges through this table.
        InstallGameObjectTransformServices(&kServices);
        gEvents.clear();
        gMerges.clear();
    }
    void TearDown() override
    {
        // Looks each ID up again, because repairs, replaced transforms and message handlers may
        // already have destroyed the object.
        for (int32_t id : created)
            if (Object* object = ObjectFromInstanceID(id))
                DeleteObjectInternal(object);
        InstallGameObjectTransformServices(nullptr);
        CleanupMessageHandler(GetMessageHandler());
        CallRuntimeTypeCleanups();
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        // The records go with the test.
        std::vector<std::string>().swap(gEvents);
        // Swapping with an empty temporary also frees the memory; clear would keep the capacity
        // allocated past the end of the test.
        std::vector<std::pair<Component*, Component*>>().swap(gMerges);
    }

    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        // The ID is recorded only when production succeeded, and a null result is passed on to the
        // caller.
        if (object != nullptr)
            created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    // An inactive game object made from code, with a transform.
    GameObject* MakeGameObject(const char* name)
    {
        // The transform is made by AddComponentByType and not by Make, so its ID has to be added
        // to created here. It takes index 0, ahead of the components a test adds.
        GameObject* go = Make<GameObject>();
        go->Reset();
        go->SetName(name);
        Component* transform = AddComponentByType(*go, Transform::GetClassRuntimeType());
        created.push_back(transform->GetInstanceID());
        return go;
    }
    template <class T>
    T* AddNew(GameObject& go)
    {
        // The component is recorded for teardown even if attaching it fails.
        T* component = Make<T>();
        EXPECT_TRUE(GameObjectAddComponentInternal(go, component));
        return component;
    }
    static Transform& TransformOf(GameObject& go)
    {
        // Needs a game object that has a transform, and one made from the local class or its
        // subclass; a null result would be dereferenced.
        return *static_cast<Transform*>(GameObjectGetTransform(go));
    }
    static void SetParent(GameObject& child, GameObject& parent)
    {
        // Both links are set before the refresh, because working out the active state goes through
        // the parent service, which reads m_Parent.
        TransformOf(child).m_Parent = &TransformOf(parent);
        TransformOf(parent).m_Children.push_back(&TransformOf(child));
        GameObjectRefreshActiveState(child);
    }
    static bool InActiveList(GameObject& go, size_t list)
    {
        // The list is circular and its head is a node without an entry of its own, so the walk
        // starts at head->next and ends when it is back at the head. An empty list ends at once.
        GameObjectListNode* head = GameObject::GetActiveListHead(list);
        for (GameObjectListNode* node = head->next; node != head; node = node->next)
            if (node->owner == &go)
                return true;
        return false;
    }

    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
    std::vector<int32_t> created;
};

TEST_F(GameObjectTest, DeactivatingAParentNotifiesChildComponentsFirst)
{
    GameObject* parent = MakeGameObject("P");
    GameObject* child = MakeGameObject("C");
    AddNew<Recorder>(*parent);
    AddNew<Recorder>(*child);
    GameObjectActivate(*child);
    // The child was activated on its own first, so only the inactive parent can be what switches
    // it off here.
    SetParent(*child, *parent); // under an inactive parent the child goes inactive
    EXPECT_FALSE(GameObjectIsActiveInHierarchy(*child));
    GameObjectActivate(*parent);
    ASSERT_TRUE(GameObjectIsActiveInHierarchy(*child));

    gEvents.clear();
    GameObjectSetActive(*parent, false);
    // The child's components come before the parent's, and within each game object they follow
    // list order, with the transform first.
    const std::vector<std::string> expected = {"Deactivate C Transform", "Deactivate C Recorder",
                                               "Deactivate P Transform", "Deactivate P Recorder"};
    EXPECT_EQ(gEvents, expected);
    EXPECT_FALSE(GameObjectIsActiveInHierarchy(*child));
    // The child's own flag is left as it was. That is why activating the parent alone brought it
    // back above, without a second call on the child.
    EXPECT_TRUE(child->IsSelfActive());
}

TEST_F(GameObjectTest, ActivationAwakesTransformsBeforeOtherComponentsAndLinksByTag)
{
    GameObject* go = MakeGameObject("G");
    AddNew<Recorder>(*go);
    gEvents.clear();
    GameObjectActivate(*go);
    const std::vector<std::string> expected = {"Awake G Transform 8", "Awake G Recorder 8"};
    EXPECT_EQ(gEvents, expected);
    // List 1 holds active game objects without a tag, list 0 those with one. Setting tag 5 moves
    // the object from 1 to 0, and deactivating it takes it out again.
    EXPECT_TRUE(InActiveList(*go, 1));

    GameObjectSetTag(*go, 5);
    EXPECT_TRUE(InActiveList(*go, 0));
    EXPECT_FALSE(InActiveList(*go, 1));
    GameObjectSetActive(*go, false);
    EXPECT_FALSE(InActiveList(*go, 0));
}

TEST_F(GameObjectTest, DeletedActiveGameObjectLeavesTheActiveList)
{
    GameObject* go = MakeGameObject("G");
    GameObject* other = MakeGameObject("O");
    GameObjectActivate(*go);
    GameObjectActivate(*other);
    // Both objects are in list 1, so deleting one has to join its neighbours before the other can
    // be found by walking.
    DeleteObjectInternal(go);
    // Walking the list must not meet the deleted node (AddressSanitizer reports it otherwise).
    EXPECT_TRUE(InActiveList(*other, 1));
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    GameObject* go = MakeGameObject("Asset");
    SetObjectPersistent(go, true);
    GameObjectActivate(*go);
    // Activation still sets the object's own flag; only the state in the hierarchy stays off, and
    // loading does not change that either.
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(GameObjectIsActiveInHierarchy(*go));
    go->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_FALSE(GameObjectIsActiveInHierarchy(*go));
    // Turned off again so that teardown deletes an ordinary object.
    SetObjectPersistent(go, false);
}

TEST_F(GameObjectTest, LayerOutOfRangeIsRefused)
{
    GameObject* go = MakeGameObject("G");
    Recorder* recorder = AddNew<Recorder>(*go);
    ASSERT_TRUE(GameObjectSetLayer(*go, 31));
    EXPECT_EQ(recorder->m_Received, 1); // OnLayersChanged
    // 32 is the first value past the range, and 0xFFFFFFFF is what -1 becomes as an unsigned
    // number. The layer stays at 31 in both cases.
    for (uint32_t bad : {32u, 0xFFFFFFFFu})
    {
        LogCapture capture;
        EXPECT_FALSE(GameObjectSetLayer(*go, bad));
        EXPECT_EQ(capture.Count("The layer needs to be in the range [0...31]"), 1u);
        EXPECT_EQ(go->GetLayer(), 31u);
    }
    // Still 1: a refused layer must not send the layer message either.
    EXPECT_EQ(recorder->m_Received, 1);
}

TEST_F(GameObjectTest, ComponentQueriesFollowTheTypeRanges)
{
    GameObject* go = MakeGameObject("G");
    Recorder* recorder = AddNew<Recorder>(*go);
    RectTransform* rect = Make<RectTransform>();
    GameObjectAppendComponentPair(*go, rect); // a second transform, as loading might leave it
    // A query returns the first entry whose type fits. Each component fits Component, so the
    // transform at index 0 wins over the recorder and the second transform.
    EXPECT_EQ(GameObjectQueryComponent(*go, Component::GetClassRuntimeType()), GameObjectGetTransform(*go));
    EXPECT_EQ(GameObjectQueryComponent(*go, Recorder::GetClassRuntimeType()), recorder);
    // The exact query skips the plain transform at index 0 and returns the entry at index 2.
    EXPECT_EQ(GameObjectQueryComponentExact(*go, RectTransform::GetClassRuntimeType()), rect);
    EXPECT_EQ(GameObjectQueryComponent(*go, Destroyer::GetClassRuntimeType()), nullptr);
    EXPECT_EQ(GameObjectFindComponentIndex(*go, rect), 2);
    LogCapture capture;
    // The valid indices here are 0 to 2, so 3 gives null and one log entry.
    EXPECT_EQ(GameObjectGetComponentAt(*go, 3), nullptr);
    EXPECT_EQ(capture.Count("out of range"), 1u);
}

TEST_F(GameObjectTest, AddingAComponentOwnedElsewhereIsRefused)
{
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    Recorder* recorder = AddNew<Recorder>(*a);
    LogCapture capture;
    // Refused because a already owns the recorder. The next two calls cover adding it to the same
    // owner twice and adding null, and each of the three logs one entry.
    EXPECT_FALSE(GameObjectAddComponentInternal(*b, recorder));
    EXPECT_FALSE(GameObjectAddComponentInternal(*a, recorder));
    EXPECT_FALSE(GameObjectAddComponentInternal(*a, nullptr));
    EXPECT_EQ(capture.entries().size(), 3u);
    EXPECT_EQ(a->GetComponentCount(), 2u);
    EXPECT_EQ(b->GetComponentCount(), 1u);
    EXPECT_EQ(recorder->GetGameObjectPtr(), a);
}

TEST_F(GameObjectTest, AttachingUpdatesTheMessageMaskAndRemovalNotifiesTheRest)
{
    GameObject* go = MakeGameObject("G");
    Recorder* watcher = AddNew<Recorder>(*go);
    Recorder* masked = Make<Recorder>();
    // Set before attaching, because the game object gathers the mask at that moment. The other
    // components contribute 0, so the result is 0x6.
    masked->m_Mask = 0x6;
    ASSERT_TRUE(GameObjectAddComponentInternal(*go, masked));
    EXPECT_EQ(go->GetMessageMask(), 0x6u);
    EXPECT_EQ(watcher->m_SeenMask, 0x6u);

    // Index 2 is the masked recorder, after the transform at 0 and the watcher at 1.
    ASSERT_TRUE(GameObjectRemoveComponentAt(*go, 2));
    EXPECT_EQ(masked->GetGameObjectPtr(), nullptr);
    // The removal message arrives through the same handler as a ping and carries the removed
    // component. That component is already detached, so its own count stays 0.
    EXPECT_EQ(watcher->m_Received, 1);
    EXPECT_EQ(watcher->m_LastData, masked);
    EXPECT_EQ(masked->m_Received, 0);
    // With the masked recorder gone, the mask is gathered again from the remaining components and
    // drops back to 0.
    EXPECT_EQ(go->GetMessageMask(), 0u);
}

// Loading leaves lists as the file had them; CheckConsistency repairs them.
class GameObjectRepairTest : public GameObjectTest
{
protected:
    GameObject* Loaded(const char* name, std::initializer_list<Component*> components)
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        go->SetName(name);
        for (Component* component : components)
        {
            // Pushed straight into the list, past the checks of the normal add call. This is what
            // lets a test build duplicates, null entries or a list without a transform.
            go->GetComponentList().push_back(ComponentPair::FromComponent(component));
            if (component != nullptr)
                component->SetGameObjectInternal(go);
        }
        return go;
    }
};

TEST_F(GameObjectRepairTest, DuplicateNullAndMissingTransformRepairs)
{
    Recorder* recorder = Make<Recorder>();
    GameObject* go = Loaded("G", {recorder, nullptr, recorder});
    LogCapture capture;
    go->CheckConsistency();
    EXPECT_EQ(
        capture.Count("Object GameObject (named 'G') has multiple entries of the same Recorder component. "
                      "Removing it!"),
        1u);
    EXPECT_EQ(capture.Count("Component could not be loaded when loading game object. Cleaning up!"), 1u);
    EXPECT_EQ(capture.Count("Transform component could not be found on game object. Adding one!"), 1u);
    // Each message has to name the game object being repaired, so that a log entry can be traced
    // back to it.
    for (const CapturedLogEntry& entry : capture.entries())
        EXPECT_EQ(entry.instanceId, go->GetInstanceID()) << entry.message;
    // Of three entries the second recorder and the null go, and a transform is added: one recorder
    // plus one transform leaves two, with the transform in front.
    ASSERT_EQ(go->GetComponentCount(), 2u);
    Component* transform = GameObjectGetTransform(*go);
    ASSERT_NE(transform, nullptr);
    // This transform was created by the repair, so teardown would not know about it otherwise.
    created.push_back(transform->GetInstanceID());
    EXPECT_EQ(transform->GetGameObjectPtr(), go);
    EXPECT_EQ(go->GetComponentList()[1].component, recorder);
    EXPECT_EQ(go->GetComponentList()[1].typeIndex, Recorder::GetClassRuntimeType()->runtimeTypeIndex);
}

TEST_F(GameObjectRepairTest, ForeignComponentIsRemovedAndBrokenReferenceClaimed)
{
    GameObject* owner = MakeGameObject("Owner");
    Recorder* foreign = AddNew<Recorder>(*owner);
    Recorder* orphan = Make<Recorder>();
    Transform* transform = Make<Transform>();
    GameObject* go = Loaded("G", {transform, foreign});
    go->GetComponentList().push_back(ComponentPair::FromComponent(orphan)); // no back pointer
    // Loaded pointed the component at the new game object. Pointing it back makes it foreign:
    // listed by one game object but owned by another.
    foreign->SetGameObjectInternal(owner);

    LogCapture capture;
    go->CheckConsistency();
    EXPECT_EQ(capture.Count("Failed to load component (Recorder)! Removing it!"), 1u);
    EXPECT_EQ(capture.Count("Component (Recorder) has a broken GameObject reference. Fixing!"), 1u);
    EXPECT_EQ(foreign->GetGameObjectPtr(), owner);
    // The foreign component keeps its true owner and is only marked through its hide flags,
    // whereas the orphan, which had no owner, is taken over.
    EXPECT_EQ(foreign->GetHideFlags(), kHideFlagsRemovedForeignComponent);
    EXPECT_EQ(orphan->GetGameObjectPtr(), go);
    ASSERT_EQ(go->GetComponentCount(), 2u);
    EXPECT_EQ(go->GetComponentList()[1].component, orphan);
}

TEST_F(GameObjectRepairTest, TransformMovesToTheFront)
{
    Recorder* recorder = Make<Recorder>();
    Transform* transform = Make<Transform>();
    GameObject* go = Loaded("G", {recorder, transform});
    LogCapture capture;
    go->CheckConsistency();
    // Moving the transform is a silent repair, unlike the ones that drop, add or merge something.
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(GameObjectGetTransform(*go), transform);
    EXPECT_EQ(go->GetComponentList()[1].component, recorder);
}

TEST_F(GameObjectRepairTest, SeveralTransformsAreMergedUnlessPersistent)
{
    Transform* first = Make<Transform>();
    Recorder* recorder = Make<Recorder>();
    Transform* second = Make<Transform>();
    // Taken beforehand, since the repair destroys this transform and the pointer can no longer be
    // used to ask.
    const int32_t secondID = second->GetInstanceID();
    GameObject* go = Loaded("G", {first, recorder, second});
    {
        LogCapture capture;
        go->CheckConsistency();
        EXPECT_EQ(capture.Count("GameObject has multiple Transform components! Merged into single one."), 1u);
    }
    ASSERT_EQ(gMerges.size(), 1u);
    // The transform listed first is the one that is kept; the later one is merged into it and then
    // deleted.
    EXPECT_EQ(gMerges[0].second, first);
    EXPECT_EQ(ObjectFromInstanceID(secondID), nullptr);
    EXPECT_EQ(go->GetComponentCount(), 2u);
    EXPECT_EQ(GameObjectGetTransform(*go), first);

    Transform* a = Make<Transform>();
    Transform* b = Make<Transform>();
    GameObject* asset = Loaded("Asset", {a, b});
    // For a persistent game object the repair must only report the problem: both transforms stay
    // listed, and the merge count is still 1 from the case above.
    SetObjectPersistent(asset, true);
    {
        LogCapture capture;
        asset->CheckConsistency();
        EXPECT_EQ(
            capture.Count("Prefab has multiple Transform components! Removing them automatically would not "
                          "be safe."),
            1u);
    }
    EXPECT_EQ(asset->GetComponentCount(), 2u);
    EXPECT_EQ(gMerges.size(), 1u);
    SetObjectPersistent(asset, false);
}

TEST_F(GameObjectRepairTest, PlainTransformGivesWayToRectTransform)
{
    Transform* plain = Make<Transform>();
    RectTransform* rect = Make<RectTransform>();
    const int32_t plainID = plain->GetInstanceID();
    GameObject* go = Loaded("G", {plain, rect});
    go->CheckConsistency();
    ASSERT_EQ(gMerges.size(), 1u);
    // Here the list order does not decide: the plain transform comes first, yet it is merged into
    // the RectTransform, which then moves to index 0.
    EXPECT_EQ(gMerges[0].first, plain);
    EXPECT_EQ(gMerges[0].second, rect);
    EXPECT_EQ(ObjectFromInstanceID(plainID), nullptr);
    EXPECT_EQ(GameObjectGetTransform(*go), rect);
    EXPECT_EQ(go->GetComponentCount(), 1u);
}

TEST_F(GameObjectTest, HandlerDestroyingTheGameObjectEndsTheSend)
{
    GameObject* go = MakeGameObject("G");
    // The destroyer has to be added before the recorder, so that the game object is already gone
    // when the recorder's turn would come.
    AddNew<Destroyer>(*go);
    Recorder* next = AddNew<Recorder>(*go);
    const int32_t id = go->GetInstanceID();
    MessageData data;
    // No managed wrapper: the send must stop without reading the freed game object.
    GameObjectSendMessage(*go, gPing, data);
    EXPECT_EQ(ObjectFromInstanceID(id), nullptr);
    // A count of 0 proves that the send stopped after the first handler.
    EXPECT_EQ(next->m_Received, 0);
}

TEST_F(GameObjectTest, SendMessageReachesHandlingComponentsAndWarnsWhileAwaking)
{
    GameObject* go = MakeGameObject("G");
    Recorder* first = AddNew<Recorder>(*go);
    Recorder* second = AddNew<Recorder>(*go);
    MessageData data(first, Component::GetClassRuntimeType());
    EXPECT_TRUE(GameObjectWillHandleMessage(*go, gPing));
    // No component here has a callback for this message, although the handler knows it from SetUp.
    EXPECT_FALSE(GameObjectWillHandleMessage(*go, kCullSceneChanged));
    {
        LogCapture capture;
        GameObjectSendMessage(*go, gPing, data);
        EXPECT_TRUE(capture.entries().empty());
    }
    EXPECT_EQ(first->m_Received, 1);
    EXPECT_EQ(second->m_Received, 1);
    EXPECT_EQ(second->m_LastData, first);

    // The call returns the flags that were set before. They are put back before the expectations
    // run, so a failure cannot leave the state changed for later tests.
    const GlobalStateFlags previous = SetGlobalStateFlags(GlobalStateFlags::kAwakingLoadedObjects);
    LogCapture capture;
    GameObjectSendMessage(*go, gPing, data);
    SetGlobalStateFlags(previous);
    EXPECT_EQ(capture.Count("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"),
              1u);
    // The message is only warned about, not blocked: the count goes from 1 to 2.
    EXPECT_EQ(second->m_Received, 2);
}

TEST_F(GameObjectTest, StreamedFormRoundTripsAndCopyStateKeepsTheComponents)
{
    GameObject* source = MakeGameObject("Source");
    Recorder* recorder = AddNew<Recorder>(*source);
    GameObjectSetLayer(*source, 7);
    GameObjectSetTag(*source, 3);
    GameObjectActivate(*source);

    GameObject* copy = Make<GameObject>();
    // The stream holds references to components, not copies of them, so the new game object lists
    // the very recorder that belongs to the source.
    Read(*copy, Write(*source, kNoTransferInstructionFlags), kNoTransferInstructionFlags);
    ASSERT_EQ(copy->GetComponentCount(), 2u);
    EXPECT_EQ(copy->GetComponentList()[1].component, recorder);
    EXPECT_EQ(copy->GetComponentList()[1].typeIndex, Recorder::GetClassRuntimeType()->runtimeTypeIndex);
    EXPECT_STREQ(copy->GetName(), "Source");
    EXPECT_EQ(copy->GetLayer(), 7u);
    EXPECT_EQ(copy->GetTag(), 3u);
    EXPECT_TRUE(copy->IsSelfActive());
    copy->GetComponentList().clear(); // the components belong to the source

    GameObject* target = MakeGameObject("Target");
    Component* targetTransform = GameObjectGetTransform(*target);
    Read(*target, Write(*source, kTransferCopyState), kTransferCopyState);
    // The source has two components but the target still has its one. With this option the
    // component list stays out of the data while name and layer are copied.
    ASSERT_EQ(target->GetComponentCount(), 1u);
    EXPECT_EQ(GameObjectGetTransform(*target), targetTransform);
    EXPECT_STREQ(target->GetName(), "Source");
    EXPECT_EQ(target->GetLayer(), 7u);
}

TEST_F(GameObjectTest, TypeTreeListsTheStoredFields)
{
    GameObject* go = MakeGameObject("G");
    TypeTree tree;
    BuildObjectTypeTree(*go, tree, kNoTransferInstructionFlags);
    TypeTreeIterator root(&tree, 0);
    // The current layout has version 6; OlderStoredFormsAreRead covers data of versions 3 and 4.
    EXPECT_EQ(root.GetNode().m_Version, 6);
    std::vector<std::string> names;
    // Walks the direct children of the root and joins name and type, so a changed order, name or
    // type of a stored field fails the comparison below.
    for (TypeTreeIterator field = root.FirstChild(); !field.IsNull(); field = field.Next())
        names.push_back(std::string(field.Name()) + ":" + field.Type());
    const std::vector<std::string> expected = {"m_Component:vector", "m_Layer:unsigned int", "m_Name:string",
                                               "m_Tag:UInt16", "m_IsActive:bool"};
    EXPECT_EQ(names, expected);
    TypeTreeIterator components = root.FirstChild();
    // Masking and comparing with the same value requires both bits to be set, where a test for
    // non-zero would accept either one.
    EXPECT_EQ(components.GetNode().m_MetaFlag & 0x41u, 0x41u);
    EXPECT_NE(components.FirstChild().GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    // Goes down from the vector to its array node and past that node's first child to the second,
    // which describes one element.
    EXPECT_STREQ(components.FirstChild().FirstChild().Next().Type(), "ComponentPair");

    BuildObjectTypeTree(*go, tree, kTransferCopyState);
    // The tree leaves the component list out as well, matching what the stream does under this
    // option, so the layer becomes the first field.
    EXPECT_STREQ(TypeTreeIterator(&tree, 0).FirstChild().Name(), "m_Layer");
}

TEST_F(GameObjectTest, ActivatingDuringDeactivationIsRefused)
{
    GameObject* go = MakeGameObject("G");
    Recorder* recorder = AddNew<Recorder>(*go);
    GameObjectActivate(*go);
    // Set only after the activation, so that the nested call happens during the deactivation under
    // test.
    recorder->m_ReactivateOnDeactivate = true;
    LogCapture capture;
    GameObjectSetActive(*go, false);
    EXPECT_EQ(capture.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_FALSE(GameObjectIsActiveInHierarchy(*go));
    // The refused call must not leave the game object stuck halfway; being idle again is what
    // allows a later activation.
    EXPECT_EQ(go->GetActivationState(), kGameObjectIdle);
}
TEST_F(GameObjectTest, ReplacingTheTransformAttachesTheNewOneAndDeletesTheOld)
{
    GameObject* go = MakeGameObject("G");
    AddNew<Recorder>(*go);
    const int32_t oldID = GameObjectGetTransform(*go)->GetInstanceID();
    RectTransform* rect = Make<RectTransform>();
    gEvents.clear();
    ASSERT_TRUE(GameObjectReplaceTransform(*go, rect));
    EXPECT_EQ(GameObjectGetTransform(*go), rect);
    EXPECT_EQ(go->GetComponentList()[0].typeIndex, RectTransform::GetClassRuntimeType()->runtimeTypeIndex);
    EXPECT_EQ(rect->GetGameObjectPtr(), go);
    EXPECT_EQ(ObjectFromInstanceID(oldID), nullptr);
    // The replaced transform leaves no deactivation event, as the game object is inactive. The
    // text says "Transform" because RectTransform inherits the function that records it.
    EXPECT_EQ(gEvents, std::vector<std::string>{"Awake G Transform 0"});

    LogCapture capture;
    EXPECT_FALSE(GameObjectReplaceTransform(*go, Make<Recorder>())); // not a transform
    // Passing the transform that is already in place has to be refused: deleting the old one would
    // otherwise delete the new one with it.
    EXPECT_FALSE(GameObjectReplaceTransform(*go, rect));             // already in place
    EXPECT_EQ(capture.entries().size(), 2u);
}

TEST_F(GameObjectTest, GameObjectBeingDestroyedCannotBeActivated)
{
    GameObject* go = MakeGameObject("G");
    Recorder* recorder = AddNew<Recorder>(*go);
    recorder->m_Mask = 1;
    GameObjectUpdateMessageMask(*go);
    ASSERT_EQ(go->GetMessageMask(), 1u);
    // Marks the game object as being destroyed without freeing it, so it can still be examined
    // here and is deleted by teardown.
    GameObjectWillDestroy(*go);
    EXPECT_TRUE(go->IsBeingDestroyed());
    GameObjectUpdateMessageMask(*go);
    // The recorder still asks for mask 1, but a game object being destroyed no longer gathers
    // masks and reports 0.
    EXPECT_EQ(go->GetMessageMask(), 0u);
    LogCapture capture;
    GameObjectActivate(*go);
    EXPECT_EQ(capture.Count("GameObjects can not be made active when they are being destroyed."), 1u);
    EXPECT_FALSE(GameObjectIsActiveInHierarchy(*go));
}
TEST_F(GameObjectTest, OlderStoredFormsAreRead)
{
    Transform* transform = Make<Transform>();
    Recorder* recorder = Make<Recorder>();
    for (int16_t version : {int16_t(3), int16_t(4)})
    {
        LegacyGameObject* stored = Make<LegacyGameObject>();
        stored->m_Version = version;
        // Pairs of class ID and component. The middle entry has no component and is dropped on
        // reading, so three stored pairs become two entries.
        stored->m_Component = {
            {4, PPtr<Component>(transform)}, {0, PPtr<Component>()}, {9301, PPtr<Component>(recorder)}};
        stored->m_Layer = 9;
        stored->m_Name = "Old";
        TypeTree tree;
        // The tree describes the old layout and the bytes hold the values. The reader needs both,
        // built with the same options, to map old fields onto the current class.
        BuildObjectTypeTree(*stored, tree, kNoTransferInstructionFlags);
        const dynamic_array<uint8_t> bytes = Write(*stored, kNoTransferInstructionFlags);
        MemoryCacheReader backend(bytes);

        GameObject* go = Make<GameObject>();
        // Must be set before reading, because the result for the active flag depends on it.
        SetObjectPersistent(go, true);
        TypeTreeReader reader;
        reader.Init(TypeTreeIterator(&tree, 0), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *go);
        SetObjectPersistent(go, false);
        EXPECT_FALSE(reader.IsFailed());
        ASSERT_EQ(go->GetComponentCount(), 2u) << version;
        EXPECT_EQ(go->GetComponentList()[0].component, transform);
        EXPECT_EQ(go->GetComponentList()[1].component, recorder);
        EXPECT_EQ(go->GetComponentList()[1].typeIndex, Recorder::GetClassRuntimeType()->runtimeTypeIndex);
        EXPECT_EQ(go->GetLayer(), 9u);
        EXPECT_STREQ(go->GetName(), "Old");
        // Up to version 3 a persistent game object is stored inactive but reads as active.
        EXPECT_EQ(go->IsSelfActive(), version <= 3) << version;
        // Both passes store the same two components, so this game object gives them up before the
        // next one lists them.
        go->GetComponentList().clear();
    }
}
} // namespace
