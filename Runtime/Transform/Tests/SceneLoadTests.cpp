// End-to-end scene load: a small scene built in memory is written to a serialized file with
// references stored as (file ID 0, path ID) pairs, the in-memory objects are deleted, and the file is
// read back the way a scene load does it (preallocated, non-persistent IDs; the objects extracted
// into the scene's awake queue, registered, repaired and awakened in class order).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Transform/Tests/TransformTestTree.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
// This test executable is not linked with the writer library, so the writer is compiled in here.
// Once the build links it, this line goes (the library's member is then simply not pulled in).

namespace
{
constexpr int32_t kSceneTransformClassID = 9361;
constexpr int32_t kSceneMarkerClassID = 9362;

struct AwakeEntry
{
    int32_t instanceID;
    AwakeFromLoadMode mode;
    bool gameObjectAwoken; // the owner's active state was already computed
};
// Lives at namespace scope because the component overrides that fill it have no access to the
// fixture. SetUp and LoadScene both empty it.
std::vector<AwakeEntry> g_Awakes;

void RecordAwake(Component& component, AwakeFromLoadMode mode)
{
    GameObject* owner = component.GetGameObjectPtr();
    // One entry is added per call, so a component awakened twice shows up twice in AwakeCount. A
    // component without an owner is recorded as false instead of being dereferenced.
    g_Awakes.push_back({component.GetInstanceID(), mode,
                        owner != nullptr && owner->GetActiveCache() != kGameObjectActiveUnknown});
}

// A transform that records its awakenings.
class SceneTransform : public Transform
{
    DECLARE_OBJECT_CLASS(SceneTransform, Transform)
public:
    SceneTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // The base class runs first, so the owner's state is sampled after the base part of the
        // awakening is done.
        Super::AwakeFromLoad(mode);
        RecordAwake(*this, mode);
    }
};
IMPLEMENT_OBJECT_CLASS(SceneTransform, kSceneTransformClassID, "", kObjectClassNone)

// The second component class: a value and a reference to another object's transform.
class SceneMarker : public Component
{
    DECLARE_OBJECT_CLASS(SceneMarker, Component)
    DECLARE_OBJECT_TRANSFER(SceneMarker)
public:
    SceneMarker(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Super::AwakeFromLoad(mode);
        RecordAwake(*this, mode);
    }
    int32_t m_Value = 0;
    // Compared by instance ID after loading, since a loaded object is a new one and its ID need
    // not match the one it had in memory.
    PPtr<Transform> m_Target;
};

template <class TransferFunction>
void SceneMarker::Transfer(TransferFunction& transfer)
{
    // The base class's data goes first, then the two fields. This one template handles both
    // writing and reading, so a change of order or name here changes both sides together.
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Target, "m_Target");
}
IMPLEMENT_OBJECT_CLASS(SceneMarker, kSceneMarkerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(SceneMarker)

Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    // A unit quaternion holds the axis scaled by sin(angle/2) and cos(angle/2) as w. A quarter
    // turn about Y gives about (0, 0.7071, 0, 0.7071). Normalize is needed because callers pass
    // axes such as (1, 1, 0); a zero axis has no direction and must not be passed.
    const Vector3f a = Normalize(axis) * std::sin(angle * 0.5f);
    return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
}

void ExpectNear(const Vector3f& a, const Vector3f& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Rotations are equal up to sign.
void ExpectNear(const Quaternionf& a, const Quaternionf& b, const std::string& what)
{
    // For unit quaternions the dot product is 1 when they are equal and -1 when one is the negated
    // other, so the absolute value accepts both forms of the same rotation.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-4f) << what;
}

// One game object of the scene as it is built in memory.
struct NodeSpec
{
    const char* name;
    // Must name a node that stands earlier in the list, because the parent's transform is looked
    // up while this node is being built.
    const char* parent; // null for a root
    // Position and rotation are relative to the parent; the world pose is computed once the tree
    // stands.
    Vector3f position;
    Quaternionf rotation;
    bool selfActive;
    bool marker;         // also carries a SceneMarker
    // An unwritten node still exists in memory while the scene is built, so it takes part in the
    // recorded world poses and still uses up path IDs.
    bool written = true; // false: left out of the file
};

// What the scene looked like in memory, by name.
struct Expected
{
    int64_t gameObjectPathID = 0;
    int64_t transformPathID = 0;
    // Zero means the node has no marker, which works because path IDs are handed out from 1.
    int64_t markerPathID = 0;
    std::string parent;
    // Kept in the order the children were attached; the loaded transform must list them in the
    // same order.
    std::vector<std::string> children;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    bool selfActive = true;
    bool activeInHierarchy = true;
};

class SceneLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Awakes.clear();
        // The tables come first because the registrations below go into them, and base classes
        // precede the classes derived from them: Component before Transform, Transform before
        // SceneTransform.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(SceneTransform::RegisterClass("Core"));
        ASSERT_TRUE(SceneMarker::RegisterClass("Core"));
        systems.Register();
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        BuildClassIDRemapTable();
        InitPersistentManager();
        path = dir.Path() + "/scene";
    }
    void TearDown() override
    {
        // Catches objects that a test leaves alive, such as the loaded scene. Components go before
        // game objects, and the persistent manager and type registry are still up while objects
        // are deleted.
        for (const RuntimeTypeRecord* type :
             {Transform::GetClassRuntimeType(), SceneMarker::GetClassRuntimeType(),
              GameObject::GetClassRuntimeType()})
        {
            dynamic_array<Object*> live(kMemTempAlloc);
            FindAllObjectsOfType(type, live, ObjectSortMode::kByInstanceID);
            // The test runs before the decrement, so an empty list is skipped without the unsigned
            // index wrapping, and the last element is deleted first.
            for (size_t i = live.size(); i-- > 0;)
                DeleteObjectInternal(live[i]);
        }
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        CallRuntimeTypeCleanups();
        systems.Unregister();
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        // Swapping with an empty temporary releases the buffer as well; clear() would keep its
        // capacity allocated past the test.
        std::vector<AwakeEntry>().swap(g_Awakes); // the records go with the test
    }

    template <class T>
    T* Produce(int64_t pathID)
    {
        // The instance ID is taken from the manager's mapping for this path and path ID, so the
        // object is tied to its place in the file before it is written. References to it can then
        // be stored as path IDs.
        const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
        return static_cast<T*>(ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), id, kMemBaseObject,
                                                     kCreateObjectDefault));
    }

    // Builds the nodes in memory (parents before children), records what they look like, writes the
    // written ones to the file and deletes them all.
    void BuildWriteAndDelete(const std::vector<NodeSpec>& nodes, const char* markerTarget)
    {
        // Starts at 1 to keep 0 free for "none". Each node takes two IDs, or three with a marker:
        // in the first test Root gets 1 and 2, Left 3, 4 and 5, and Right 6 and 7.
        int64_t nextPathID = 1;
        std::map<std::string, GameObject*> objects;
        std::map<std::string, SceneTransform*> transforms;
        std::map<std::string, SceneMarker*> markers;
        for (const NodeSpec& node : nodes)
        {
            // This reference stays valid when the parent's entry is accessed further down, because
            // inserting into a std::map does not move existing elements.
            Expected& e = expected[node.name];
            e.gameObjectPathID = nextPathID++;
            e.transformPathID = nextPathID++;
            GameObject* go = Produce<GameObject>(e.gameObjectPathID);
            SceneTransform* t = Produce<SceneTransform>(e.transformPathID);
            ASSERT_NE(go, nullptr);
            ASSERT_NE(t, nullptr);
            go->Reset();
            go->SetName(node.name);
            t->Reset();
            t->SetSerializedTRS(node.position, node.rotation, Vector3f(1, 1, 1));
            ASSERT_TRUE(GameObjectAddComponentInternal(*go, t));
            if (node.parent != nullptr)
            {
                // The local values set above must survive the parenting: Left at (2, 0, 0) under
                // Root means an offset from Root, not a world position. at() throws if the parent
                // has not been built yet.
                ASSERT_TRUE(TransformSetParent(*t, transforms.at(node.parent),
                                               TransformSetParentMode::kLocalPositionStays));
                expected[node.parent].children.push_back(node.name);
                e.parent = node.parent;
            }
            if (node.marker)
            {
                e.markerPathID = nextPathID++;
                SceneMarker* m = Produce<SceneMarker>(e.markerPathID);
                ASSERT_NE(m, nullptr);
                // Differs from the default of 0, so a value that was not read back is noticed.
                m->m_Value = 77;
                ASSERT_TRUE(GameObjectAddComponentInternal(*go, m));
                markers[node.name] = m;
            }
            GameObjectSetActive(*go, node.selfActive ? 1 : 0);
            objects[node.name] = go;
            transforms[node.name] = t;
        }
        // Done in a second pass because the target may be built after the marker: Left's marker
        // points to Grand, which comes two nodes later.
        for (auto& [name, m] : markers)
            m->m_Target = PPtr<Transform>(transforms.at(markerTarget));
        // Recorded only after the whole tree exists, since world poses and active states depend on
        // the ancestors.
        for (auto& [name, e] : expected)
        {
            e.worldPosition = transforms[name]->GetPosition();
            e.worldRotation = transforms[name]->GetRotation();
            e.selfActive = objects[name]->IsSelfActive();
            e.activeInHierarchy = GameObjectIsActiveInHierarchy(*objects[name]);
        }

        {
            SerializedFileWriterSettings settings;
            settings.transferOptions = kTransferFileReferences;
            SerializedFileWriter writer(settings);
            // Names the file being written for as long as the writer works, so references between
            // the scene's own objects are recognised as local and stored with file ID 0.
            ActiveWriteFileScope scope(path.c_str());
            // A type is added once per class, using any object of that class as the sample, and
            // its index is shared by the others. The node list must not be empty. The marker index
            // of 0 is never used when there are no markers.
            const size_t goType = writer.AddTypeForObject(*objects.begin()->second);
            const size_t transformType = writer.AddTypeForObject(*transforms.begin()->second);
            const size_t markerType = markers.empty() ? 0 : writer.AddTypeForObject(*markers.begin()->second);
            for (const NodeSpec& node : nodes) // path IDs ascend in node order
            {
                const Expected& e = expected[node.name];
                if (!node.written)
                    continue;
                writer.AddObject(e.gameObjectPathID, goType, *objects[node.name]);
                writer.AddObject(e.transformPathID, transformType, *transforms[node.name]);
                if (node.marker)
                    writer.AddObject(e.markerPathID, markerType, *markers[node.name]);
                // Follows the order of the AddObject calls, markers included. With Lost left out,
                // the second test collects 1, 2, 5, 6, 7.
                writtenPathIDs.push_back(e.gameObjectPathID);
                writtenPathIDs.push_back(e.transformPathID);
                if (node.marker)
                    writtenPathIDs.push_back(e.markerPathID);
            }
            ASSERT_TRUE(writer.WriteFile(path));
        }

        // Walks the nodes backwards so that children go before their parents, and within a node
        // the components go before the game object.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        {
            if (markers.count(it->name))
                DeleteObjectInternal(markers[it->name]);
            DeleteObjectInternal(transforms[it->name]);
            DeleteObjectInternal(objects[it->name]);
        }
        // With nothing left in memory, whatever the load finds must have come from the file.
        ASSERT_EQ(GetLiveObjectCount(), 0u);
    }

    // Reads every written object with preallocated IDs, then brings them up as a scene: extracted into
    // the scene's queue, registered, repaired, awakened in class order.
    void LoadScene()
    {
        // Drops anything recorded while the scene was built, so the counts cover the load alone.
        g_Awakes.clear();
        PersistentManager& pm = GetPersistentManager();
        LoadProgress progress;
        // Sized up front because the loader fills it through a raw pointer. Entry i belongs to
        // writtenPathIDs[i], which LoadedID relies on.
        loadedIDs.assign(writtenPathIDs.size(), 0);
        ASSERT_EQ(LoadFileCompletelyThreaded(pm, path.c_str(), writtenPathIDs.data(), loadedIDs.data(),
                                             int64_t(writtenPathIDs.size()), LoadFileFlags::kPreallocateIDs,
                                             progress, PersistentLockFlags::kLockNone),
                  0);
        AwakeFromLoadQueue queue(kMemTempAlloc);
        ExtractActivationObjects(pm, loadedIDs.data(), loadedIDs.size(), queue,
                                 PersistentLockFlags::kLockNone);
        // The extraction must have moved all pending records into the queue, leaving none behind
        // in the manager.
        EXPECT_EQ(GetActivationRecordCount(pm), 0u);
        queue.RegisterAll();
        // The repair after loading (CheckConsistency) runs inside the queue's awake walk.
        for (const AwakeQueueItem& item : queue.GetList(kAwakeQueueGameObjects))
            queuedGameObjects.push_back(item.instanceID);
        // Runs after registration and after the game-object IDs have been copied out, so
        // queuedGameObjects shows what was queued before the walk began.
        queue.SortAndAwakeAll();
    }

    int32_t LoadedID(int64_t pathID) const
    {
        // A path ID that was not written yields 0, as for Lost's transform (path ID 4) in the
        // second test.
        for (size_t i = 0; i < writtenPathIDs.size(); ++i)
            if (writtenPathIDs[i] == pathID)
                return loadedIDs[i];
        return 0;
    }
    template <class T>
    T* Loaded(int64_t pathID) const
    {
        Object* object = ObjectFromInstanceID(LoadedID(pathID));
        // The type is checked before the cast, so a missing object and one of another class both
        // come back as null.
        return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }
    Transform* LoadedTransform(const std::string& name) const
    {
        return Loaded<Transform>(expected.at(name).transformPathID);
    }
    size_t AwakeCount(int32_t id) const
    {
        size_t n = 0;
        for (const AwakeEntry& a : g_Awakes)
            n += a.instanceID == id ? 1 : 0;
        return n;
    }

    TestChangeSystems systems;
    // Destroyed with the fixture, after TearDown, so the directory outlives the persistent manager
    // that works with the file in it.
    TemporaryDirectory dir{"sceneload"};
    std::string path;
    // Iterates in name order, not node order, so nothing may depend on parents coming first here.
    std::map<std::string, Expected> expected;
    std::vector<int64_t> writtenPathIDs;
    std::vector<int32_t> loadedIDs;
    // LoadScene appends without clearing, so the counts of 1 hold for a single load per test.
    std::vector<int32_t> queuedGameObjects;
};

TEST_F(SceneLoadTest, WrittenSceneLoadsWithLinksPosesStatesAndOneAwakeEach)
{
    const float kPi = 3.14159265f;
    // Left and Grand rotate about different axes, so a wrong order of composition shows up in the
    // world poses. Right is inactive with an active child, which separates an object's own flag
    // from its state in the hierarchy.
    const std::vector<NodeSpec> nodes = {
        {"Root", nullptr, Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 1, 0), kPi / 2), true, false},
        {"Left", "Root", Vector3f(2, 0, 0), AxisAngle(Vector3f(1, 0, 0), kPi / 6), true, true},
        {"Right", "Root", Vector3f(0, 0, -4), AxisAngle(Vector3f(0, 0, 1), kPi / 3), false, false},
        {"Grand", "Left", Vector3f(0, 1.5f, 0), AxisAngle(Vector3f(1, 1, 0), kPi / 4), true, false},
        {"Under", "Right", Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), true, false},
    };
    BuildWriteAndDelete(nodes, "Grand");
    // A failed ASSERT inside a helper only returns from that helper, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    // The in-memory scene is what the checks below compare against: make sure it is not trivial.
    ExpectNear(expected["Root"].worldPosition, Vector3f(1, 2, 3), "root");
    // Root's quarter turn about Y takes the offset (2, 0, 0) to (0, 0, -2); adding Root's position
    // (1, 2, 3) gives (1, 2, 1).
    ExpectNear(expected["Left"].worldPosition, Vector3f(1, 2, 1), "left: root's rotation applies");
    EXPECT_TRUE(expected["Grand"].activeInHierarchy);
    EXPECT_FALSE(expected["Right"].activeInHierarchy);
    EXPECT_FALSE(expected["Under"].activeInHierarchy);
    EXPECT_TRUE(expected["Under"].selfActive);

    // Created after the build, so only messages from the load are captured; an intact scene must
    // produce none.
    LogCapture capture;
    LoadScene();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(capture.entries().size(), 0u);

    for (const auto& [name, e] : expected)
    {
        SCOPED_TRACE(name);
        GameObject* go = Loaded<GameObject>(e.gameObjectPathID);
        Transform* t = LoadedTransform(name);
        ASSERT_NE(go, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::string(go->GetName()), name);
        EXPECT_FALSE(go->IsPersistent());
        EXPECT_FALSE(t->IsPersistent());

        // Links.
        EXPECT_EQ(t->GetGameObjectPtr(), go);
        EXPECT_EQ(t->GetParent(), e.parent.empty() ? nullptr : LoadedTransform(e.parent));
        // An ASSERT, because the loop below indexes children by the expected count and must not
        // run past the real one.
        ASSERT_EQ(t->GetChildrenCount(), e.children.size());
        for (size_t i = 0; i < e.children.size(); ++i)
            EXPECT_EQ(t->GetChild(i), LoadedTransform(e.children[i])) << i;
        // The whole tree must share one hierarchy object, not just have matching parent and child
        // links.
        EXPECT_EQ(t->GetHierarchyInternal(), LoadedTransform("Root")->GetHierarchyInternal());

        // Components: the transform first, the marker after it.
        ASSERT_EQ(go->GetComponentCount(), e.markerPathID != 0 ? 2u : 1u);
        EXPECT_EQ(GameObjectGetComponentAt(*go, 0), t);
        if (e.markerPathID != 0)
        {
            SceneMarker* m = Loaded<SceneMarker>(e.markerPathID);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(GameObjectGetComponentAt(*go, 1), m);
            EXPECT_EQ(m->GetGameObjectPtr(), go);
            EXPECT_EQ(m->m_Value, 77);
            // This is a forward reference: the marker has path ID 5 and its target, Grand's
            // transform, has 9, so it must resolve to an object stored later in the file.
            EXPECT_EQ(m->m_Target.GetInstanceID(), LoadedTransform("Grand")->GetInstanceID());
            EXPECT_EQ(AwakeCount(m->GetInstanceID()), 1u);
        }

        // Pose and states.
        ExpectNear(t->GetPosition(), e.worldPosition, "position");
        ExpectNear(t->GetRotation(), e.worldRotation, "rotation");
        EXPECT_EQ(go->IsSelfActive(), e.selfActive);
        EXPECT_EQ(GameObjectIsActiveInHierarchy(*go), e.activeInHierarchy);
        // Only objects active in the hierarchy belong in the active list, so Under stays unlinked
        // although its own flag is set.
        EXPECT_EQ(go->GetActiveListNode().IsLinked(), e.activeInHierarchy);

        // Awakened once: game objects through the queue's game-object list, components recorded.
        EXPECT_EQ(std::count(queuedGameObjects.begin(), queuedGameObjects.end(), go->GetInstanceID()), 1);
        EXPECT_EQ(AwakeCount(t->GetInstanceID()), 1u);
    }
    for (const AwakeEntry& a : g_Awakes)
    {
        EXPECT_EQ(a.mode, kAwakeAfterLoading);
        EXPECT_TRUE(a.gameObjectAwoken) << "game objects awake before their components";
    }
}

TEST_F(SceneLoadTest, ChildWhoseFatherIsMissingLoadsAsRootWithErrors)
{
    // Lost takes path IDs 3 and 4 but is not written, so Root's child entry and Orphan's parent
    // entry both refer to an object the file does not contain.
    const std::vector<NodeSpec> nodes = {
        {"Root", nullptr, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), true, false},
        {"Lost", "Root", Vector3f(5, 0, 0), Quaternionf(0, 0, 0, 1), true, false, false},
        {"Orphan", "Lost", Vector3f(0, 3, 0), Quaternionf(0, 0, 0, 1), true, true},
    };
    // The marker points at its own node's transform, which is written, so it adds no broken
    // reference to the two under test.
    BuildWriteAndDelete(nodes, "Orphan");
    ASSERT_FALSE(HasFatalFailure());

    LogCapture capture;
    LoadScene();
    ASSERT_FALSE(HasFatalFailure());
    // The root's stored child is the missing father: the repair drops it with an error, and the
    // orphan says that its stored parent is gone.
    EXPECT_EQ(capture.Count("Transform child can't be loaded"), 1u);
    EXPECT_EQ(capture.Count("Transform's stored parent can't be loaded"), 1u);
    // The total rules out further messages, for example one about the marker.
    EXPECT_EQ(capture.entries().size(), 2u);

    Transform* root = LoadedTransform("Root");
    Transform* orphan = LoadedTransform("Orphan");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(root->GetChildrenCount(), 0u); // its stored child was not written either
    EXPECT_EQ(orphan->GetParent(), nullptr);
    for (const CapturedLogEntry& entry : capture.entries())
    {
        // Picks out the orphan's message by its text, then checks that it is attributed to the
        // orphan's transform.
        if (entry.message.find("stored parent") != std::string::npos)
        {
            EXPECT_EQ(entry.instanceId, orphan->GetInstanceID());
        }
    }
    // In memory the orphan stood at (5, 3, 0) through Lost's offset. As a root its local position
    // is its world position, so the recorded expected pose is deliberately not used here.
    ExpectNear(orphan->GetPosition(), Vector3f(0, 3, 0), "orphan keeps its local values");
    GameObject* go = Loaded<GameObject>(expected["Orphan"].gameObjectPathID);
    ASSERT_NE(go, nullptr);
    // Without a parent only its own flag counts, so the orphan is active.
    EXPECT_TRUE(GameObjectIsActiveInHierarchy(*go));
    EXPECT_EQ(AwakeCount(orphan->GetInstanceID()), 1u);
}
} // namespace
