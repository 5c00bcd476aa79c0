/*
 * Tests how a component depends on the game object that owns it: its name, enabling, repair of a
 * lost list entry, streaming, messages and instance ID collection. The fixture rebuilds the object
 * tables, type registry and message handler for each test, and the tests create their objects
 * through it. A local Transform class fills the slot a game object expects, while Probe records
 * awake modes and received messages in public fields that the tests read back. The instance ID of
 * each object made is kept, so that teardown can delete what is left and check that no object
 * stays alive.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDCollector.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Tests/LogCapture.h"

namespace
{
class Transform : public Component
{
    DECLARE_OBJECT_CLASS(Transform, Component)
public:
    Transform(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

class Probe : public Component
{
    DECLARE_OBJECT_CLASS(Probe, Component)
public:
    Probe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Keeps the modes in call order, so a test can check both how often the component was awakened
    // and with which mode.
    void AwakeFromLoad(AwakeFromLoadMode mode) override { m_AwakeModes.push_back(int(mode)); }

    std::vector<int> m_AwakeModes;
    int m_Received = 0;
};

IMPLEMENT_OBJECT_CLASS(Transform, kTransformClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(Probe, 9311, "", kObjectClassNone)

MessageIdentifier gPoke;
RegisteredRuntimeTypeAttribute gNoFollow;

void OnPoke(Object* receiver, int32_t, MessageData&)
{
    // The cast holds because SetUp registers this callback for Probe's runtime type only.
    ++static_cast<Probe*>(receiver)->m_Received;
}

// Streams `from` out and back into `into` with the given transfer options.
void CopyThroughStream(Object& from, Object& into, uint32_t options)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(from, bytes, options));
    ASSERT_TRUE(ReadObjectFromMemory(into, bytes, options));
}

class ComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: tables first, then base classes before the classes derived from them,
        // then type initialisation over the full set of classes. The message handler comes last
        // because its callbacks are keyed by runtime types.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(Transform::RegisterClass("Core"));
        ASSERT_TRUE(Probe::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        gPoke.messageName = "OnPoke";
        messages.push_back(&gPoke);
        GetMessageHandler().Initialize(Object::GetClassRuntimeType(), messages);
        GetMessageHandler().RegisterCallback(Probe::GetClassRuntimeType(), gPoke, &OnPoke, nullptr);
        GetMessageHandler().Resolve();
    }
    void TearDown() override
    {
        // Goes by ID instead of by pointer, so an object that is already gone is skipped and not
        // deleted twice.
        for (int32_t id : created)
            if (Object* object = ObjectFromInstanceID(id))
                DeleteObjectInternal(object);
        CleanupMessageHandler(GetMessageHandler());
        CallRuntimeTypeCleanups();
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T>
    T* Make()
    {
        // The object is produced from T's own runtime type, which is what makes the static_cast at
        // the end valid.
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }
    GameObject* MakeGameObject(const char* name)
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        go->SetName(name);
        // The transform goes in first and takes index 0, so the first component a test adds lands
        // at index 1.
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, Make<Transform>()));
        return go;
    }

    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
    std::vector<int32_t> created;
};

TEST_F(ComponentTest, NameBelongsToTheGameObject)
{
    Probe* probe = Make<Probe>();
    EXPECT_STREQ(probe->GetName(), "Probe");
    // While detached, the probe reports its class name and the new name is dropped.
    probe->SetName("Ignored");
    EXPECT_STREQ(probe->GetName(), "Probe");

    GameObject* go = MakeGameObject("Owner");
    ASSERT_TRUE(GameObjectAddComponentInternal(*go, probe));
    EXPECT_STREQ(probe->GetName(), "Owner");
    // Once attached, both reading and writing the name go through to the game object.
    probe->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");
}

TEST_F(ComponentTest, SetEnabledOnAPlainComponentWarnsAndChangesNothing)
{
    Transform* transform = Make<Transform>();
    EXPECT_FALSE(transform->CanBeEnabled());
    LogCapture capture;
    transform->SetEnabled(false);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].message, "Component of class 'Transform' does not support SetEnabled "
                                            "calls. Do not call SetEnabled on this class.");
    EXPECT_EQ(capture.entries()[0].type, kLogTypeWarning);
    EXPECT_TRUE(transform->GetEnabled());
}

TEST_F(ComponentTest, CheckConsistencyReattachesAComponentTheListLost)
{
    GameObject* go = MakeGameObject("G");
    Probe* probe = Make<Probe>();
    probe->SetGameObjectInternal(go); // pointer kept, list entry lost
    go->SetHideFlags(2);
    LogCapture capture;
    probe->CheckConsistency();
    EXPECT_EQ(capture.Count("CheckConsistency: GameObject does not reference component Probe. Fixing."), 1u);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].instanceId, go->GetInstanceID());
    // Index 0 is the transform from MakeGameObject, so the reattached probe is appended at 1. It
    // also takes over the game object's hide flags, set to 2 above.
    EXPECT_EQ(GameObjectFindComponentIndex(*go, probe), 1);
    EXPECT_EQ(probe->GetHideFlags(), 2u);
    EXPECT_EQ(probe->m_AwakeModes, std::vector<int>{int(kAwakeFromCode)}); // the game object is inactive

    capture.Clear();
    probe->CheckConsistency(); // now consistent: nothing to do
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(go->GetComponentCount(), 2u);
}

TEST_F(ComponentTest, CopyStateKeepsEachComponentsGameObject)
{
    GameObject* first = MakeGameObject("First");
    GameObject* second = MakeGameObject("Second");
    Probe* a = Make<Probe>();
    Probe* b = Make<Probe>();
    GameObjectAddComponentInternal(*first, a);
    GameObjectAddComponentInternal(*second, b);

    // The stream is written from a probe owned by first. With this option the receiver still
    // belongs to second afterwards, so reading does not move it to another owner.
    CopyThroughStream(*a, *b, kTransferCopyState);
    EXPECT_EQ(b->GetGameObjectPtr(), second);

    // Without the option the owner reference is part of the data.
    Probe* detached = Make<Probe>();
    CopyThroughStream(*a, *detached, kNoTransferInstructionFlags);
    EXPECT_EQ(detached->GetGameObjectPtr(), first);
}

TEST_F(ComponentTest, MessagesReachTheGameObjectOrOneObject)
{
    GameObject* go = MakeGameObject("G");
    Probe* a = Make<Probe>();
    Probe* b = Make<Probe>();
    GameObjectAddComponentInternal(*go, a);
    GameObjectAddComponentInternal(*go, b);
    MessageData data;
    // Sent through a, the message goes to the whole game object, so b's count rises as well. The
    // call to self further down raises only b's, from 1 to 2.
    ComponentSendMessage(a, gPoke, data);
    EXPECT_EQ(a->m_Received, 1);
    EXPECT_EQ(b->m_Received, 1);
    ComponentSendMessageToSelf(b, gPoke, data);
    EXPECT_EQ(a->m_Received, 1);
    EXPECT_EQ(b->m_Received, 2);
    Probe* detached = Make<Probe>();
    ComponentSendMessage(detached, gPoke, data); // detached: nothing to send to
    EXPECT_EQ(detached->m_Received, 0);
}

TEST_F(ComponentTest, CollectionMarksOnceAndFollowsUnlessExcluded)
{
    GameObject* go = MakeGameObject("G");
    Probe* probe = Make<Probe>();
    GameObjectAddComponentInternal(*go, probe);
    Component* transform = GameObjectGetTransform(*go);

    // Sets one bit per type: the index divided by 32 picks the word and the remainder picks the
    // bit. Type index 37, for example, is bit 5 of word 1.
    gNoFollow.typeBits[Transform::GetClassRuntimeType()->runtimeTypeIndex / 32] |=
        1u << (Transform::GetClassRuntimeType()->runtimeTypeIndex % 32);
    InstanceIDCollector collector(kMemTempAlloc);
    collector.SetNoFollowAttribute(&gNoFollow);
    // The collector is told about the loaded objects before it is sealed; an ID that was never
    // added, like -123456 below, is ignored when inserted.
    for (Object* object : std::initializer_list<Object*>{go, probe, transform})
        collector.AddLoadedObject(object->GetInstanceID(), object->GetRuntimeType()->runtimeTypeIndex);
    collector.Seal();

    ComponentCollectGameObject(*probe, collector);
    ComponentCollectGameObject(*probe, collector); // already marked
    GameObjectCollectComponents(*go, collector);
    InstanceIDSetInsert(0, collector);
    InstanceIDSetInsert(-123456, collector); // not loaded
    EXPECT_TRUE(collector.IsMarked(go->GetInstanceID()));
    EXPECT_TRUE(collector.IsMarked(probe->GetInstanceID()));
    EXPECT_TRUE(collector.IsMarked(transform->GetInstanceID()));
    // The transform's class is excluded from following.
    const std::vector<int32_t> queued(collector.GetQueue().begin(), collector.GetQueue().end());
    // Three objects are marked but only two are queued. The game object appears once although the
    // probe passed it twice, and the transform is marked without being queued.
    EXPECT_EQ(queued, (std::vector<int32_t>{go->GetInstanceID(), probe->GetInstanceID()}));

    ComponentCollectGameObject(*Make<Probe>(), collector); // detached: passes 0
    EXPECT_EQ(collector.GetQueue().size(), 2u);
}
} // namespace
