/*
 * Tests copying of objects, components and whole transform subtrees. Test classes carry a value
 * and references through the transfer functions and note each awake in a shared list, so a test
 * can check the copied data, the redirected references and the order of awakening. Further static
 * records catch script binding, rect transform steps and hierarchy messages. The fixture registers
 * the classes, numbers the messages and builds small scenes. Its tear-down cuts the links between
 * objects before deleting them, then checks that no object is left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformPlacement.h"
#include "Tests/LogCapture.h"

namespace
{
// Mode and hide flags are stored as they were at the moment of the awake, since a later look at
// the object could show other values.
struct AwakeRecord
{
    std::string what;
    AwakeFromLoadMode mode;
    uint32_t hideFlags;
};
std::vector<AwakeRecord> gAwakes;
std::vector<std::string> gMessages;

// A component with a value and two references, recording its awake.
class CloneTestReferrer : public Component
{
    DECLARE_OBJECT_CLASS(CloneTestReferrer, Component)
    DECLARE_OBJECT_TRANSFER(CloneTestReferrer)
public:
    CloneTestReferrer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Super::AwakeFromLoad(mode);
        // The game object's list node is linked only once the game object has become active. The
        // suffix " linked" thus proves that the game object was awake before this component.
        const bool linked =
            GetGameObjectPtr() != nullptr && GetGameObjectPtr()->GetActiveListNode().IsLinked();
        gAwakes.push_back(
            {std::string("referrer ") + GetName() + (linked ? " linked" : ""), mode, GetHideFlags()});
    }
    int32_t value = 0;
    // References are transferred as instance IDs, so a clone can swap them for the IDs of the
    // copies. Tests aim one at something inside the cloned subtree and the other at something
    // outside it.
    PPtr<Object> target;
    PPtr<Object> other;
};
IMPLEMENT_OBJECT_CLASS(CloneTestReferrer, 9801, "", kObjectClassNone)

template <class TransferFunction>
void CloneTestReferrer::Transfer(TransferFunction& transfer)
{
    // Writing and reading both run through this one function, so the order of the fields cannot
    // differ between the two directions. The base class data comes first.
    Super::Transfer(transfer);
    transfer.Transfer(value, "value");
    transfer.Transfer(target, "target");
    transfer.Transfer(other, "other");
}
IMPLEMENT_OBJECT_TRANSFER(CloneTestReferrer)

// An asset; one flagged to destroy itself deletes itself when awoken as a clone.
class CloneTestAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(CloneTestAsset, NamedObject)
    DECLARE_OBJECT_TRANSFER(CloneTestAsset)
public:
    CloneTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // Recorded first, because the object may delete itself two lines further down.
        gAwakes.push_back({std::string("asset ") + GetName(), mode, GetHideFlags()});
        if (destroySelf != 0 && mode == kAwakeAfterAddOrClone)
            DeleteObjectInternal(this); // nothing of this object is touched afterwards
    }
    // Transferred like other data, so the clone inherits it from the source. The source itself
    // survives, as the deletion is tied to the clone's awake mode.
    int32_t destroySelf = 0;
    PPtr<Object> target;
};
IMPLEMENT_OBJECT_CLASS(CloneTestAsset, 9802, "", kObjectClassNone)

template <class TransferFunction>
void CloneTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(destroySelf, "destroySelf");
    transfer.Transfer(target, "target");
}
IMPLEMENT_OBJECT_TRANSFER(CloneTestAsset)

// A script behaviour as the scripting bridge's classes are.
class CloneTestScript : public Component
{
    DECLARE_OBJECT_CLASS(CloneTestScript, Component)
    DECLARE_OBJECT_TRANSFER(CloneTestScript)
public:
    CloneTestScript(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Marks the component as one that needs a script or class bound to its copy, which brings in
    // the installed script services.
    bool IsScriptedBehaviour() const override { return true; }
    int32_t value = 0;
    // Script and class are left out of Transfer, so a copy can have them only from Binding::Bind.
    Object* script = nullptr;
    ScriptingClassPtr klass = nullptr;
};
IMPLEMENT_OBJECT_CLASS(CloneTestScript, 9803, "", kObjectClassNone)

template <class TransferFunction>
void CloneTestScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "value");
}
IMPLEMENT_OBJECT_TRANSFER(CloneTestScript)

// A transform subclass with data of its own (as a rect transform has), recording its awake.
class CloneTestTransformKind : public Transform
{
    DECLARE_OBJECT_CLASS(CloneTestTransformKind, Transform)
    DECLARE_OBJECT_TRANSFER(CloneTestTransformKind)
public:
    CloneTestTransformKind(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Super::AwakeFromLoad(mode);
        gAwakes.push_back({std::string("transform ") + GetName(), mode, GetHideFlags()});
    }
    // Goes through Transfer below, unlike pose and parent links a plain transform also has, so it
    // shows whether a subclass's own data reaches the copy.
    int32_t extra = 0;
};
IMPLEMENT_OBJECT_CLASS(CloneTestTransformKind, 9804, "", kObjectClassNone)

template <class TransferFunction>
void CloneTestTransformKind::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(extra, "extra");
}
IMPLEMENT_OBJECT_TRANSFER(CloneTestTransformKind)

// Classes registered without a factory (as stripped or abstract classes are): an instance exists
// but no copy can be produced.
class CloneTestNoFactory : public Component
{
    DECLARE_OBJECT_CLASS(CloneTestNoFactory, Component)
public:
    CloneTestNoFactory(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(CloneTestNoFactory, 9805, "", kObjectClassAbstract)

class CloneTestNoFactoryTransform : public Transform
{
    DECLARE_OBJECT_CLASS(CloneTestNoFactoryTransform, Transform)
public:
    CloneTestNoFactoryTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(CloneTestNoFactoryTransform, 9806, "", kObjectClassAbstract)

template <class T>
T* MakeWithoutFactory()
{
    // Takes the steps a factory would take: object memory, construction in place, then an instance
    // ID. Without the ID, nothing could refer to the object or find it again.
    void* memory = AllocateObjectMemory(sizeof(T), 16, kMemBaseObject);
    T* object = new (memory) T(kMemBaseObject, kCreateObjectDefault);
    EXPECT_TRUE(AssignNewInstanceID(object));
    return object;
}

// Clones its source below its own transform when its game object deactivates.
class CloneTestCloneOnDeactivate : public Component
{
    DECLARE_OBJECT_CLASS(CloneTestCloneOnDeactivate, Component)
public:
    CloneTestCloneOnDeactivate(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void Deactivate(DeactivationMode) override
    {
        // A null source switches the hook off. The test uses that before it destroys the parent,
        // so no second clone attempt comes from here.
        if (source != nullptr)
            result = CloneObject(source, static_cast<Transform*>(GameObjectGetTransform(GetGameObject())),
                                 CloneWorldPose::kKeepLocal);
        ++calls;
    }
    Object* source = nullptr;
    Object* result = nullptr;
    int calls = 0;
};
IMPLEMENT_OBJECT_CLASS(CloneTestCloneOnDeactivate, 9807, "", kObjectClassNone)

// The scripting bridge's side of binding.
struct Binding
{
    // Static, so it outlives a test. The test that uses it empties it at the end.
    static inline std::vector<std::string> seen;
    static inline CloneTestAsset* script = nullptr;
    static Object* GetScript(Object* behaviour)
    {
        // Only a behaviour with value 1 has a script. A copy still holds 0 when it is bound, so
        // the script is found only if the source is the one asked.
        return static_cast<CloneTestScript*>(behaviour)->value == 1 ? script : nullptr;
    }
    // The address serves as a recognisable non-null mark. Nothing in these tests looks behind it.
    static ScriptingClassPtr GetClass(Object*) { return reinterpret_cast<ScriptingClassPtr>(&seen); }
    static void Bind(Object* copy, Object* boundScript, ScriptingClassPtr klass)
    {
        CloneTestScript* s = static_cast<CloneTestScript*>(copy);
        s->script = boundScript;
        s->klass = klass;
        // The value seen here tells whether the copy's data was already read: 0 means that binding
        // came first.
        seen.push_back("bind value " + std::to_string(s->value));
    }
};

// The rect-transform unit's side.
struct Rects
{
    static inline std::vector<std::string> calls;
    static inline Transform* placed = nullptr;
    // Remembers the copy it is asked about.
    static bool IsRect(const Transform& t)
    {
        if (!t.Is<CloneTestTransformKind>())
            return false;
        // The query is the only moment at which the test gets hold of the copy, whose position
        // Process reads later. The const_cast merely allows storing it.
        placed = const_cast<Transform*>(&t);
        return true;
    }
    static void Process()
    {
        // Reads the position at the time of the call, so the recorded text shows whether the copy
        // had already been placed.
        const Vector3f p = placed != nullptr ? placed->GetPosition() : Vector3f(0, 0, 0);
        calls.push_back("process at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
};

void OnChildrenChanged(Object* receiver, int32_t messageID, MessageData&)
{
    // Gives text such as "OnTransformChildrenChanged Parent", so one comparison covers both the
    // message and its receiver.
    gMessages.push_back(std::string(GetMessageIdentifierByID(messageID)->messageName) + " " +
                        static_cast<Component*>(receiver)->GetName());
}

// Builds a unit quaternion from half the angle. A quarter turn about y gives y and w of about
// 0.7071 each. The axis may have any length but zero, since it is normalized first.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const Vector3f a = Normalize(axis) * std::sin(angle * 0.5f);
    return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
}

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b)
{
    // q and -q are the same rotation.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
}

class CloneObjectTest : public ::testing::Test
{
protected:
    // Registers the classes and runs the type initializers before the message handler is set up,
    // since the handler takes runtime types. The callback is registered between Initialize, which
    // gets the list of messages, and Resolve, which comes last.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(CloneTestReferrer::RegisterClass("Core"));
        ASSERT_TRUE(CloneTestAsset::RegisterClass("Core"));
        ASSERT_TRUE(CloneTestScript::RegisterClass("Core"));
        ASSERT_TRUE(CloneTestTransformKind::RegisterClass("Core"));
        ASSERT_TRUE(CloneTestNoFactory::RegisterClass("Core"));
        ASSERT_TRUE(CloneTestNoFactoryTransform::RegisterClass("Core"));
        ASSERT_TRUE(CloneTestCloneOnDeactivate::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        messages.assign(std::begin(list), std::end(list));
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(Object::GetClassRuntimeType(), messages);
        // Entry 4 of the list is the children-changed message. Only CloneTestReferrer listens, so
        // a node needs that component for a message to be recorded.
        handler.RegisterCallback(CloneTestReferrer::GetClassRuntimeType(), *list[4], &OnChildrenChanged,
                                 nullptr);
        Transform::InitializeClass();
        handler.Resolve();
    }
    void TearDown() override
    {
        // The installed services are global, so they are taken out here and the next test starts
        // without them.
        InstallCloneObjectScriptServices(nullptr);
        InstallCloneRectTransformServices(nullptr);
        DeleteAllObjects();
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        // The identifiers are globals that outlive the handler. Their numbers are reset so that
        // the next set-up can number them afresh.
        for (MessageIdentifier* m : list)
            m->messageID = kMessageIDNotNumbered;
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        std::vector<AwakeRecord>().swap(gAwakes);
        std::vector<std::string>().swap(gMessages);
    }

    // Components first (detached), then game objects and the rest.
    static void DeleteAllObjects()
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindAllObjectsOfType(Object::GetClassRuntimeType(), all, ObjectSortMode::kByInstanceID);
        // Hierarchies are destroyed from their roots while the parent links are still intact. The
        // next loop cuts those links, and roots could not be told apart after it.
        for (Object* o : all)
            if (o->Is<Transform>() && static_cast<Transform*>(o)->GetParent() == nullptr)
                TransformDestroyHierarchy(*static_cast<Transform*>(o));
        for (Object* o : all)
        {
            if (o->Is<Transform>())
            {
                // Slot, parent and children are cleared on each transform, so deleting one object
                // cannot reach another that is already gone.
                Transform* t = static_cast<Transform*>(o);
                t->SetHierarchyInternal(nullptr, -1);
                NoteTransformPlacementChange();
                t->SetParentInternal(nullptr);
                t->GetChildrenInternal().clear();
            }
            if (o->Is<Component>())
                static_cast<Component*>(o)->SetGameObjectInternal(nullptr);
            if (o->Is<GameObject>())
                static_cast<GameObject*>(o)->GetComponentList().clear();
        }
        // With the links cut, the order of deletion no longer matters.
        for (Object* o : all)
            DeleteObjectInternal(o);
    }

    template <class T>
    T* Produce()
    {
        return static_cast<T*>(ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(),
                                                     0, kMemBaseObject, kCreateObjectDefault));
    }
    // An active game object named name with a transform (of the given class) at a local position
    // below parent.
    template <class TransformClass = Transform>
    Transform* Node(const char* name, Transform* parent = nullptr,
                    const Vector3f& position = Vector3f(0, 0, 0))
    {
        // The new object gets its name, transform, pose and parent first and is activated last, so
        // activation finds it complete.
        GameObject* go = Produce<GameObject>();
        go->SetName(name);
        Transform* t = Produce<TransformClass>();
        t->Reset();
        t->SetSerializedTRS(position, Quaternionf::identity(), Vector3f(1, 1, 1));
        EXPECT_TRUE(GameObjectAddComponentInternal(*go, t));
        if (parent != nullptr)
        {
            // Keeps the given position as the local one. Keeping the world position instead would
            // change it under a parent that is moved, turned or scaled.
            EXPECT_TRUE(TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays));
        }
        GameObjectActivate(*go);
        return t;
    }
    template <class T>
    T* Add(Transform* node)
    {
        T* component = Produce<T>();
        EXPECT_TRUE(GameObjectAddComponentInternal(node->GetGameObject(), component));
        return component;
    }
    template <class T>
    static T* Find(GameObject& go)
    {
        // Gives null when the game object has no such component, which one test relies on to show
        // that a component was left out.
        return static_cast<T*>(GameObjectQueryComponent(go, T::GetClassRuntimeType()));
    }
    // Parent indices, subtree sizes and slots agree with the components' links below root.
    static void ExpectConsistent(Transform& root)
    {
        TransformHierarchy* h = root.GetHierarchyInternal();
        ASSERT_NE(h, nullptr);
        int32_t s = 0;
        // Follows the next-index chain from slot 0 for as many steps as the root's subtree size
        // says. The check after the loop wants -1, so the chain must end exactly there, neither
        // short nor long.
        for (uint32_t n = 0; n < h->subtreeSizes[0]; ++n, s = h->nextIndices[s])
        {
            ASSERT_GE(s, 0);
            Transform* t = h->transforms[s];
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->GetHierarchyInternal(), h);
            EXPECT_EQ(t->GetSlotInternal(), s);
            // The root has no parent slot and stores -1.
            EXPECT_EQ(h->parentIndices[s], t->GetParent() ? t->GetParent()->GetSlotInternal() : -1);
            EXPECT_EQ(h->subtreeSizes[s], TransformCountSubtree(*t));
            for (Transform* c : t->GetChildrenInternal())
                EXPECT_EQ(c->GetParent(), t);
        }
        EXPECT_EQ(s, -1);
    }

    // The position matters, as SetUp picks the children-changed message by its index. The
    // const_casts are needed because the handler takes mutable identifiers, whose numbers TearDown
    // resets.
    MessageIdentifier* list[5] = {&kDidAddComponent, &kDidRemoveComponent,
                                  const_cast<MessageIdentifier*>(&GetOnBeforeTransformParentChangedMessage()),
                                  const_cast<MessageIdentifier*>(&GetOnTransformParentChangedMessage()),
                                  const_cast<MessageIdentifier*>(&GetOnTransformChildrenChangedMessage())};
    dynamic_array<MessageIdentifier*> messages{kMemTempAlloc};
};

TEST_F(CloneObjectTest, ReferencesInsideTheSubtreePointAtCopiesAndOutsideOnesStay)
{
    Transform* root = Node("Root");
    Transform* child = Node("Child", root, Vector3f(1, 2, 3));
    Transform* outside = Node("Outside");
    CloneTestAsset* asset = Produce<CloneTestAsset>();
    asset->SetName("Asset");
    CloneTestReferrer* rootRef = Add<CloneTestReferrer>(root);
    rootRef->value = 7;
    // Two references stay inside the subtree, root to child and child to the root's game object.
    // The other two lead out of it, to an asset and to another game object. Only the inside pair
    // may change in the copies.
    rootRef->target = PPtr<Object>(child);
    rootRef->other = PPtr<Object>(asset);
    CloneTestReferrer* childRef = Add<CloneTestReferrer>(child);
    childRef->target = PPtr<Object>(&root->GetGameObject());
    childRef->other = PPtr<Object>(&outside->GetGameObject());

    Object* result = CloneObject(&root->GetGameObject());
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<GameObject>());
    GameObject& copy = *static_cast<GameObject*>(result);
    EXPECT_NE(&copy, &root->GetGameObject());
    EXPECT_STREQ(copy.GetName(), "Root(Clone)");
    EXPECT_STREQ(root->GetGameObject().GetName(), "Root");

    Transform* copyRoot = static_cast<Transform*>(GameObjectGetTransform(copy));
    ASSERT_NE(copyRoot, nullptr);
    EXPECT_EQ(copyRoot->GetParent(), nullptr);
    ASSERT_EQ(copyRoot->GetChildrenCount(), 1u);
    Transform* copyChild = copyRoot->GetChild(0);
    ASSERT_NE(copyChild, child);
    EXPECT_STREQ(copyChild->GetName(), "Child");
    // A clone without a parent gets a hierarchy of its own and does not join the source's.
    EXPECT_NE(copyRoot->GetHierarchyInternal(), root->GetHierarchyInternal());
    ExpectConsistent(*copyRoot);
    // The position is checked twice, as the live local value and as the serialized one, because
    // both have to be right in the copy.
    ExpectNear(copyChild->GetLocalPosition(), Vector3f(1, 2, 3));
    ExpectNear(copyChild->GetSerializedPosition(), Vector3f(1, 2, 3));

    CloneTestReferrer* copyRootRef = Find<CloneTestReferrer>(copy);
    CloneTestReferrer* copyChildRef = Find<CloneTestReferrer>(copyChild->GetGameObject());
    ASSERT_NE(copyRootRef, nullptr);
    ASSERT_NE(copyChildRef, nullptr);
    EXPECT_NE(copyRootRef, rootRef);
    EXPECT_EQ(copyRootRef->value, 7);
    EXPECT_EQ(copyRootRef->GetGameObjectPtr(), &copy);
    EXPECT_EQ(copyRootRef->target.GetInstanceID(), copyChild->GetInstanceID());
    EXPECT_EQ(copyRootRef->other.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(copyChildRef->target.GetInstanceID(), copy.GetInstanceID());
    EXPECT_EQ(copyChildRef->other.GetInstanceID(), outside->GetGameObject().GetInstanceID());
    // The source is untouched.
    EXPECT_EQ(rootRef->target.GetInstanceID(), child->GetInstanceID());
    EXPECT_EQ(childRef->target.GetInstanceID(), root->GetGameObject().GetInstanceID());
    ExpectConsistent(*root);
}

TEST_F(CloneObjectTest, ACloneOfAComponentBringsItsGameObjectsWholeSubtree)
{
    Transform* root = Node("Root");
    Transform* middle = Node("Middle", root);
    Transform* leaf = Node("Leaf", middle);
    Node("Sibling", root);
    CloneTestReferrer* middleRef = Add<CloneTestReferrer>(middle);
    middleRef->target = PPtr<Object>(leaf);

    Object* result = CloneObject(middleRef);
    ASSERT_NE(result, nullptr);
    // The result is the counterpart of what was passed in, here the component and not its game
    // object, though the whole subtree was copied.
    ASSERT_TRUE(result->Is<CloneTestReferrer>());
    CloneTestReferrer* copy = static_cast<CloneTestReferrer*>(result);
    EXPECT_NE(copy, middleRef);
    EXPECT_STREQ(copy->GetName(), "Middle(Clone)");
    Transform* copyMiddle = static_cast<Transform*>(GameObjectGetTransform(copy->GetGameObject()));
    ASSERT_NE(copyMiddle, nullptr);
    EXPECT_EQ(copyMiddle->GetParent(), nullptr); // the subtree below the component's game object only
    ASSERT_EQ(copyMiddle->GetChildrenCount(), 1u);
    EXPECT_STREQ(copyMiddle->GetChild(0)->GetName(), "Leaf");
    EXPECT_EQ(copy->target.GetInstanceID(), copyMiddle->GetChild(0)->GetInstanceID());
    // Middle and Leaf make two. Root and Sibling are not below Middle and stay out.
    EXPECT_EQ(TransformGetHierarchyCount(*copyMiddle), 2u);
    ExpectConsistent(*copyMiddle);

    // A transform asked for gives the copy's transform.
    Object* transformCopy = CloneObject(leaf);
    ASSERT_NE(transformCopy, nullptr);
    ASSERT_TRUE(transformCopy->Is<Transform>());
    EXPECT_NE(transformCopy, leaf);
    EXPECT_STREQ(transformCopy->GetName(), "Leaf(Clone)");
}

TEST_F(CloneObjectTest, EachCloneAppendsTheSuffixOnce)
{
    Transform* node = Node("Crate");
    Object* first = CloneObject(&node->GetGameObject());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "Crate(Clone)");
    Object* second = CloneObject(first);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Crate(Clone)(Clone)");
    EXPECT_STREQ(first->GetName(), "Crate(Clone)");

    // An object outside any game object is copied alone, with its data.
    CloneTestAsset* asset = Produce<CloneTestAsset>();
    asset->SetName("Stone");
    // A self-reference shows that redirecting also works for an object cloned alone, without any
    // hierarchy.
    asset->target = PPtr<Object>(asset);
    Object* assetCopy = CloneObject(asset);
    ASSERT_NE(assetCopy, nullptr);
    ASSERT_TRUE(assetCopy->Is<CloneTestAsset>());
    EXPECT_STREQ(assetCopy->GetName(), "Stone(Clone)");
    // Its reference to itself now names the copy.
    EXPECT_EQ(static_cast<CloneTestAsset*>(assetCopy)->target.GetInstanceID(), assetCopy->GetInstanceID());
}

TEST_F(CloneObjectTest, UnderAParentTheWorldPoseFlagKeepsLocalOrWorldValues)
{
    const Quaternionf sourceRotation = AxisAngle(Vector3f(0, 0, 1), 0.5f);
    struct Case
    {
        CloneWorldPose pose;
        bool keepsWorld;
    };
    // The same scene is built once for each pose mode, and only the expected pose of the copy
    // differs.
    for (const Case& c : {Case{CloneWorldPose::kKeepLocal, false}, Case{CloneWorldPose::kKeepWorld, true}})
    {
        SCOPED_TRACE(static_cast<int>(c.pose));
        Transform* parent = Node("Parent", nullptr, Vector3f(10, 0, 0));
        // Parent and source root are placed so that local and world values differ. The source lies
        // at (1, 2, 3) locally and at (1, 7, 3) in the world, so a copy that keeps the wrong one
        // fails.
        parent->SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 1.5707963f));
        parent->SetLocalScale(Vector3f(2, 2, 2));
        Add<CloneTestReferrer>(parent);
        Transform* existing = Node("Existing", parent);
        Transform* sourceRoot = Node("SourceRoot", nullptr, Vector3f(0, 5, 0));
        Transform* source = Node("Source", sourceRoot, Vector3f(1, 2, 3));
        source->SetLocalRotation(sourceRotation);
        Node("SourceChild", source, Vector3f(0, 1, 0));
        const Vector3f sourceWorld = source->GetPosition();
        const Quaternionf sourceWorldRotation = source->GetRotation();
        // Building the scene may already have sent messages to Parent, so the record starts empty
        // just before the clone.
        gMessages.clear();
        struct ChildrenRecord
        {
            static void OnChange(const TransformAccess* accesses, size_t count,
                                 TransformHierarchyChangeKind kinds, void* userData)
            {
                auto* seen = static_cast<std::vector<std::string>*>(userData);
                for (size_t i = 0; i < count; ++i)
                    seen->push_back(
                        std::string(accesses[i].hierarchy->transforms[accesses[i].index]->GetName()) + " " +
                        std::to_string(static_cast<uint32_t>(kinds)));
            }
        };
        std::vector<std::string> childrenChanges;
        int32_t system = GetTransformHierarchyChangeDispatch().RegisterSystem(
            "children", TransformHierarchyChangeKind::kChildren, &ChildrenRecord::OnChange, &childrenChanges);
        ASSERT_NE(system, kTransformHierarchyChangeSystemNone);
        // Only the parent's slot is marked as of interest to this system, so the record speaks for
        // that one transform.
        TransformHierarchyChangeDispatch::SetSystemInterested(parent->GetHierarchyInternal(),
                                                              parent->GetSlotInternal(), system, true);

        Object* result = CloneObject(&source->GetGameObject(), parent, c.pose);
        ASSERT_NE(result, nullptr);
        Transform* copy = static_cast<Transform*>(GameObjectGetTransform(*static_cast<GameObject*>(result)));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetParent(), parent);
        ASSERT_EQ(parent->GetChildrenCount(), 2u);
        EXPECT_EQ(parent->GetChild(0), existing);
        // The copy comes after the existing child, at the end of the parent's children.
        EXPECT_EQ(parent->GetChild(1), copy);
        EXPECT_EQ(copy->GetHierarchyInternal(), parent->GetHierarchyInternal());
        // Parent, Existing, the copy and its SourceChild share one hierarchy afterwards.
        EXPECT_EQ(TransformGetHierarchyCount(*parent), 4u);
        ExpectConsistent(*parent);
        ASSERT_EQ(copy->GetChildrenCount(), 1u);
        EXPECT_STREQ(copy->GetChild(0)->GetName(), "SourceChild");
        if (c.keepsWorld)
        {
            ExpectNear(copy->GetPosition(), sourceWorld);
            ExpectSameRotation(copy->GetRotation(), sourceWorldRotation);
        }
        else
        {
            ExpectNear(copy->GetLocalPosition(), Vector3f(1, 2, 3));
            ExpectSameRotation(copy->GetLocalRotation(), sourceRotation);
        }
        // The source stays where it was.
        ExpectNear(source->GetPosition(), sourceWorld);
        EXPECT_EQ(sourceRoot->GetChildrenCount(), 1u);
        // The copy brings two transforms, yet the parent hears of one change: one message and one
        // dispatched record.
        ASSERT_EQ(gMessages.size(), 1u);
        EXPECT_EQ(gMessages[0], "OnTransformChildrenChanged Parent");
        EXPECT_EQ(childrenChanges, (std::vector<std::string>{"Parent 2"}));
        // The registered system points at a vector local to this loop round, so it has to go
        // before the round ends.
        GetTransformHierarchyChangeDispatch().UnregisterSystem(&system);
    }
}

TEST_F(CloneObjectTest, CloningIntoTheSourcesOwnHierarchyGrowsIt)
{
    Transform* root = Node("Root");
    Transform* a = Node("A", root);
    Node("A1", a);
    Node("B", root);
    // Taken before the clone so that the check below proves the storage grew. Here the clone reads
    // from the very hierarchy it is added to.
    const size_t before = root->GetHierarchyInternal()->capacity;
    Object* result = CloneObject(&a->GetGameObject(), root, CloneWorldPose::kKeepLocal);
    ASSERT_NE(result, nullptr);
    EXPECT_GT(root->GetHierarchyInternal()->capacity, before);
    // Root, A, A1 and B are four transforms, and the copies of A and A1 make six. The copy of A
    // below itself then adds two more, which shows that the new copy is not taken for part of its
    // own source.
    EXPECT_EQ(TransformGetHierarchyCount(*root), 6u);
    ExpectConsistent(*root);
    ASSERT_EQ(root->GetChildrenCount(), 3u);
    EXPECT_STREQ(root->GetChild(2)->GetName(), "A(Clone)");
    EXPECT_STREQ(root->GetChild(2)->GetChild(0)->GetName(), "A1");
    // A clone below the source itself.
    ASSERT_NE(CloneObject(a, a, CloneWorldPose::kKeepLocal), nullptr);
    EXPECT_EQ(TransformGetHierarchyCount(*root), 8u);
    ExpectConsistent(*root);
}

TEST_F(CloneObjectTest, ALargeHierarchyClonesWithHeapIndexMaps)
{
    // Either of the two sizes reaching the limit is enough to move the maps to the heap. One below
    // it on both sides stays on the stack.
    EXPECT_FALSE(CloneIndexMaps(kCloneIndexMapStackLimit - 1, kCloneIndexMapStackLimit - 1).UsesHeap());
    EXPECT_TRUE(CloneIndexMaps(kCloneIndexMapStackLimit, 1).UsesHeap());
    EXPECT_TRUE(CloneIndexMaps(1, kCloneIndexMapStackLimit).UsesHeap());
    EXPECT_TRUE(CloneIndexMaps(600, 600).IsValid());

    // 600 transforms: a root, one leaf and 23 chains of 26.
    constexpr int kChains = 23;
    constexpr int kDepth = 26;
    Transform* root = Node("Root");
    // The leaf is added before the chains, so chain n is child n + 1 of the root, in the source as
    // in the copy.
    Node("Leaf", root);
    std::vector<Transform*> firsts, lasts;
    for (int chain = 0; chain < kChains; ++chain)
    {
        Transform* parent = root;
        for (int depth = 0; depth < kDepth; ++depth)
        {
            parent = Node(("N" + std::to_string(chain) + "_" + std::to_string(depth)).c_str(), parent,
                          Vector3f(float(chain), float(depth), 0));
            if (depth == 0)
                firsts.push_back(parent);
        }
        lasts.push_back(parent);
    }
    // One root, one leaf and 23 * 26 = 598 chain nodes.
    ASSERT_EQ(TransformGetHierarchyCount(*root), 600u);
    // Each chain's last node refers to the chain's first node.
    for (int chain = 0; chain < kChains; ++chain)
        Add<CloneTestReferrer>(lasts[chain])->target = PPtr<Object>(firsts[chain]);

    Object* result = CloneObject(&root->GetGameObject());
    ASSERT_NE(result, nullptr);
    Transform* copy = static_cast<Transform*>(GameObjectGetTransform(*static_cast<GameObject*>(result)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TransformGetHierarchyCount(*copy), 600u);
    ExpectConsistent(*copy);
    ASSERT_EQ(copy->GetChildrenCount(), size_t(kChains + 1));
    EXPECT_STREQ(copy->GetChild(0)->GetName(), "Leaf");
    for (int chain = 0; chain < kChains; ++chain)
    {
        Transform* first = copy->GetChild(chain + 1);
        Transform* t = first;
        // Starts at depth 0 and takes 25 steps, which ends at the last of the 26 nodes.
        for (int depth = 1; depth < kDepth; ++depth)
            t = t->GetChild(0);
        EXPECT_EQ(t->GetName(), "N" + std::to_string(chain) + "_" + std::to_string(kDepth - 1));
        ExpectNear(t->GetLocalPosition(), Vector3f(float(chain), float(kDepth - 1), 0));
        CloneTestReferrer* ref = Find<CloneTestReferrer>(t->GetGameObject());
        ASSERT_NE(ref, nullptr);
        // The reference leads from the chain's last copy back to its first, so a wrong entry in
        // the index maps would show as a link into another chain or into the source.
        EXPECT_EQ(ref->target.GetInstanceID(), first->GetInstanceID());
        EXPECT_NE(first, firsts[chain]);
    }
}

TEST_F(CloneObjectTest, TheCopiesAwakeInClassOrderWithModeFourAndClearedHideFlags)
{
    Transform* root = Node<CloneTestTransformKind>("Root");
    static_cast<CloneTestTransformKind*>(root)->extra = 42;
    Add<CloneTestReferrer>(root);
    // Has a plain transform, which records nothing. Two records are therefore expected further
    // down and not three.
    Node("Child", root);
    root->GetGameObject().SetHideFlags(1);
    CloneTestAsset* asset = Produce<CloneTestAsset>();
    asset->SetName("Asset");
    asset->SetHideFlags(1);
    // Drops the awakes caused by building the scene, so only those of the clone remain.
    gAwakes.clear();

    Object* result = CloneObject(&root->GetGameObject());
    ASSERT_NE(result, nullptr);
    GameObject& copy = *static_cast<GameObject*>(result);
    EXPECT_EQ(copy.GetHideFlags(), 0u);
    CloneTestTransformKind* copyRoot = static_cast<CloneTestTransformKind*>(GameObjectGetTransform(copy));
    ASSERT_TRUE(copyRoot->Is<CloneTestTransformKind>());
    EXPECT_EQ(copyRoot->extra, 42); // a transform subclass's own data goes through the stream
    ASSERT_EQ(gAwakes.size(), 2u);
    // The transform before the other components; the game object first (its active list is linked
    // when the component wakes).
    EXPECT_EQ(gAwakes[0].what, "transform Root(Clone)");
    EXPECT_EQ(gAwakes[1].what, "referrer Root(Clone) linked");
    for (const AwakeRecord& r : gAwakes)
    {
        EXPECT_EQ(r.mode, kAwakeAfterAddOrClone);
        EXPECT_EQ(r.hideFlags, 0u);
    }

    gAwakes.clear();
    Object* assetCopy = CloneObject(asset);
    ASSERT_NE(assetCopy, nullptr);
    ASSERT_EQ(gAwakes.size(), 1u);
    EXPECT_EQ(gAwakes[0].what, "asset Asset(Clone)");
    EXPECT_EQ(gAwakes[0].mode, kAwakeAfterAddOrClone);
    EXPECT_EQ(gAwakes[0].hideFlags, 0u);
    // The flags are cleared on the copy alone, and the source keeps its own.
    EXPECT_EQ(asset->GetHideFlags(), 1u);
}

TEST_F(CloneObjectTest, ACopyDestroyedDuringItsAwakeGivesNull)
{
    CloneTestAsset* asset = Produce<CloneTestAsset>();
    asset->SetName("Fragile");
    asset->destroySelf = 1;
    // Counted before the clone, so equality afterwards proves that the copy is really gone and not
    // just unreported.
    const size_t live = GetLiveObjectCount();
    EXPECT_EQ(CloneObject(asset), nullptr);
    EXPECT_EQ(GetLiveObjectCount(), live);
}

TEST_F(CloneObjectTest, ScriptBehavioursAreBoundBeforeTheirDataIsRead)
{
    Binding::script = Produce<CloneTestAsset>();
    CloneObjectScriptServices services;
    services.getScript = &Binding::GetScript;
    services.getClass = &Binding::GetClass;
    services.bindCopy = &Binding::Bind;
    InstallCloneObjectScriptServices(&services);

    Transform* node = Node("Scripted");
    // Value 1 has a script in Binding::GetScript. The other behaviour has value 2, gets a null
    // script and is bound by its class instead.
    Add<CloneTestScript>(node)->value = 1;
    Transform* other = Node("NoScript");
    Add<CloneTestScript>(other)->value = 2;

    Object* withScript = CloneObject(&node->GetGameObject());
    Object* withoutScript = CloneObject(&other->GetGameObject());
    ASSERT_NE(withScript, nullptr);
    ASSERT_NE(withoutScript, nullptr);
    CloneTestScript* a = Find<CloneTestScript>(*static_cast<GameObject*>(withScript));
    CloneTestScript* b = Find<CloneTestScript>(*static_cast<GameObject*>(withoutScript));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(a->script, Binding::script);
    // The class stays null when a script was found, as the class is the fallback for a behaviour
    // without one.
    EXPECT_EQ(a->klass, nullptr);
    EXPECT_EQ(b->value, 2);
    EXPECT_EQ(b->script, nullptr);
    EXPECT_EQ(b->klass, reinterpret_cast<ScriptingClassPtr>(&Binding::seen));
    // Both copies still held the default 0 when they were bound, although the sources have 1 and
    // 2. The data was read only after that.
    EXPECT_EQ(Binding::seen, (std::vector<std::string>{"bind value 0", "bind value 0"}));
    std::vector<std::string>().swap(Binding::seen);
}

TEST_F(CloneObjectTest, InstantiatePlacesTheCopyAndRunsTheRectTransformSteps)
{
    CloneRectTransformServices services;
    services.isRectTransform = &Rects::IsRect;
    services.processGlobalChanges = &Rects::Process;
    InstallCloneRectTransformServices(&services);

    const Quaternionf rotation = AxisAngle(Vector3f(1, 0, 0), 0.75f);
    Transform* plain = Node("Plain", nullptr, Vector3f(3, 3, 3));
    Object* result = InstantiateObject(&plain->GetGameObject(), Vector3f(4, 5, 6), rotation);
    ASSERT_NE(result, nullptr);
    Transform* copy = static_cast<Transform*>(GameObjectGetTransform(*static_cast<GameObject*>(result)));
    ExpectNear(copy->GetPosition(), Vector3f(4, 5, 6));
    ExpectSameRotation(copy->GetRotation(), rotation);
    EXPECT_STREQ(copy->GetName(), "Plain(Clone)");
    // The query said no for the plain transform, so the rect transform steps were skipped and
    // nothing was processed.
    EXPECT_TRUE(Rects::calls.empty());
    ExpectNear(plain->GetPosition(), Vector3f(3, 3, 3));

    Transform* rect = Node<CloneTestTransformKind>("Rect");
    gAwakes.clear();
    // Cleared so that the position recorded below can only come from the copy made in the next
    // call.
    Rects::placed = nullptr;
    Object* rectResult =
        InstantiateObject(&rect->GetGameObject(), Vector3f(7, 8, 0), Quaternionf::identity());
    ASSERT_NE(rectResult, nullptr);
    ASSERT_EQ(Rects::calls.size(), 1u);
    EXPECT_EQ(Rects::calls[0], "process at 7,8"); // after both setters
    // A rect transform awakes twice. The first awake comes ahead of the placing and the second is
    // the ordinary clone awake, so at least two records are needed before they are read.
    ASSERT_GE(gAwakes.size(), 2u);
    EXPECT_EQ(gAwakes[0].what, "transform Rect(Clone)");
    EXPECT_EQ(gAwakes[0].mode, kAwakeFromCode); // before the setters and the clone awake
    EXPECT_EQ(gAwakes[1].mode, kAwakeAfterAddOrClone);
    Transform* rectCopy =
        static_cast<Transform*>(GameObjectGetTransform(*static_cast<GameObject*>(rectResult)));
    ExpectNear(rectCopy->GetPosition(), Vector3f(7, 8, 0));
    std::vector<std::string>().swap(Rects::calls);
    Rects::placed = nullptr;
}

TEST_F(CloneObjectTest, NullSourcesAreRefusedWithAnError)
{
    LogCapture capture;
    EXPECT_EQ(CloneObject(nullptr), nullptr);
    EXPECT_EQ(CloneObject(nullptr, nullptr, CloneWorldPose::kKeepWorld), nullptr);
    EXPECT_EQ(InstantiateObject(nullptr, Vector3f(0, 0, 0), Quaternionf::identity()), nullptr);
    EXPECT_EQ(capture.Count("is null"), 3u);
    // The fixture creates no objects itself, so zero shows that a refused call left nothing half
    // made.
    EXPECT_EQ(GetLiveObjectCount(), 0u);
}

TEST_F(CloneObjectTest, AComponentThatCannotBeCopiedIsLeftOutWithAnError)
{
    Transform* root = Node("Root");
    Transform* child = Node("Child", root);
    // Sits on the child, so the error comes from deep inside the subtree while the rest of it is
    // still copied.
    CloneTestNoFactory* odd = MakeWithoutFactory<CloneTestNoFactory>();
    ASSERT_TRUE(GameObjectAddComponentInternal(child->GetGameObject(), odd));
    Add<CloneTestReferrer>(child);

    LogCapture capture;
    Object* result = CloneObject(&root->GetGameObject());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(capture.Count("class 'CloneTestNoFactory' could not be cloned"), 1u);
    Transform* copy = static_cast<Transform*>(GameObjectGetTransform(*static_cast<GameObject*>(result)));
    ASSERT_EQ(copy->GetChildrenCount(), 1u);
    GameObject& copyChild = copy->GetChild(0)->GetGameObject();
    EXPECT_EQ(copyChild.GetComponentCount(), 2u); // the transform and the referrer
    EXPECT_EQ(Find<CloneTestNoFactory>(copyChild), nullptr);
    EXPECT_NE(Find<CloneTestReferrer>(copyChild), nullptr);
}

TEST_F(CloneObjectTest, AFailedHierarchyCloneLeavesNothingBehind)
{
    Transform* parent = Node("Parent");
    Node("Existing", parent);
    Transform* source = Node("Source");
    // A transform that cannot be copied makes the whole clone fail, unlike an ordinary component,
    // which is just left out. Without it, its game object would have no place in the hierarchy.
    Transform* odd = MakeWithoutFactory<CloneTestNoFactoryTransform>();
    GameObject* oddObject = Produce<GameObject>();
    oddObject->SetName("Odd");
    ASSERT_TRUE(GameObjectAddComponentInternal(*oddObject, odd));
    ASSERT_TRUE(TransformSetParent(*odd, source, TransformSetParentMode::kLocalPositionStays));
    Add<CloneTestReferrer>(source);
    // Leaves room for the two source transforms beside the two already present. The clone then has
    // no need to replace the hierarchy, so its pointer and free slots can be compared before and
    // after.
    ASSERT_TRUE(TransformSetHierarchyCapacity(*parent, 8));
    TransformHierarchy* parentHierarchy = parent->GetHierarchyInternal();
    const size_t live = GetLiveObjectCount();
    const size_t freeSlots = TransformHierarchyGetFreeCount(parentHierarchy);

    LogCapture capture;
    EXPECT_EQ(CloneObject(&source->GetGameObject()), nullptr);
    // The second attempt goes under a parent, where the failed clone must also hand back any slots
    // it took in the parent's hierarchy. The checks on free count, transform count and children
    // cover that.
    EXPECT_EQ(CloneObject(&source->GetGameObject(), parent, CloneWorldPose::kKeepWorld), nullptr);
    EXPECT_EQ(capture.Count("Cloning 'Source' failed"), 2u);
    EXPECT_EQ(GetLiveObjectCount(), live);
    EXPECT_EQ(parent->GetHierarchyInternal(), parentHierarchy);
    EXPECT_EQ(TransformHierarchyGetFreeCount(parentHierarchy), freeSlots);
    EXPECT_EQ(TransformGetHierarchyCount(*parent), 2u);
    EXPECT_EQ(parent->GetChildrenCount(), 1u);
    ExpectConsistent(*parent);
    ExpectConsistent(*source);
}

TEST_F(CloneObjectTest, AParentBeingDestroyedOrDeactivatedTakesNoClone)
{
    Transform* source = Node("Source");
    Transform* parent = Node("Parent");
    CloneTestCloneOnDeactivate* hook = Add<CloneTestCloneOnDeactivate>(parent);
    hook->source = &source->GetGameObject();
    const size_t live = GetLiveObjectCount();

    LogCapture capture;
    // Deactivating the parent runs the hook, which tries to clone below that same parent in the
    // middle of the change. The attempt gives null and logs one error.
    GameObjectSetActive(parent->GetGameObject(), false);
    EXPECT_EQ(hook->calls, 1);
    EXPECT_EQ(hook->result, nullptr);
    EXPECT_EQ(capture.Count("while activating or deactivating the parent"), 1u);

    hook->source = nullptr;
    // Begins the parent's destruction without deleting it, so the pointer can still be passed to
    // the clone call that has to refuse it.
    GameObjectWillDestroy(parent->GetGameObject());
    EXPECT_EQ(CloneObject(&source->GetGameObject(), parent, CloneWorldPose::kKeepWorld), nullptr);
    EXPECT_EQ(capture.Count("parent that is being destroyed"), 1u);
    EXPECT_EQ(GetLiveObjectCount(), live);
    EXPECT_EQ(parent->GetChildrenCount(), 0u);
}

TEST_F(CloneObjectTest, AGameObjectWithoutATransformIsCopiedWithItsComponents)
{
    GameObject* go = Produce<GameObject>();
    go->SetName("Loose");
    CloneTestReferrer* ref = Produce<CloneTestReferrer>();
    // The game object gets no transform at all, so the copy has to work without any hierarchy.
    ASSERT_TRUE(GameObjectAppendComponentPair(*go, ref));
    ref->target = PPtr<Object>(go);
    ref->value = 3;

    Object* result = CloneObject(ref);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<CloneTestReferrer>());
    CloneTestReferrer* copy = static_cast<CloneTestReferrer*>(result);
    ASSERT_NE(copy->GetGameObjectPtr(), nullptr);
    EXPECT_NE(copy->GetGameObjectPtr(), go);
    EXPECT_EQ(copy->GetGameObject().GetComponentCount(), 1u);
    EXPECT_STREQ(copy->GetGameObject().GetName(), "Loose(Clone)");
    EXPECT_EQ(copy->value, 3);
    // The reference to the owning game object follows the copy here too, so redirecting does not
    // depend on transforms.
    EXPECT_EQ(copy->target.GetInstanceID(), copy->GetGameObject().GetInstanceID());
    EXPECT_EQ(GameObjectGetTransform(copy->GetGameObject()), nullptr);
}

TEST(CloneRemapTable, FindsCopiesOnlyForSourcesInTheTable)
{
    CloneRemapTable table;
    // Added out of order and with both signs, so the ascending check below says something. A
    // source of -30 gets the copy -30 * 10 + 1 = -299.
    for (int32_t source : {40, -12, 8, -30, 100})
        table.Add(source, source * 10 + 1);
    table.Sort();
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].source, table[i].source);
    struct Case
    {
        int32_t id;
        int32_t copy;
        int32_t remapped;
    };
    RemapFunctorTempRemapTable functor(table);
    // For an ID without an entry FindCopy gives 0 while the functor returns the ID unchanged,
    // which is how outside references survive a clone. The misses lie in a gap (9), below the
    // smallest source (-31) and above the largest (101).
    for (const Case& c :
         {Case{-30, -299, -299}, Case{-12, -119, -119}, Case{8, 81, 81}, Case{100, 1001, 1001}, Case{9, 0, 9},
          Case{-31, 0, -31}, Case{101, 0, 101}, Case{0, 0, 0}})
    {
        EXPECT_EQ(table.FindCopy(c.id), c.copy) << c.id;
        EXPECT_EQ(functor.GenerateInstanceID(c.id, 0), c.remapped) << c.id;
    }
}
} // namespace
