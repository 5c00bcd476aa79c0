/*
 * Exercises the unused-asset collection on small hand-built object graphs: tests connect objects
 * by references, choose what counts as a root, then check by instance ID or by count what a
 * collection deleted or a dry search listed. The fixture registers the classes before a test and
 * afterwards empties the object table, expecting a live count of zero, so a leftover object fails
 * the test that made it. Managed references are tested first with a fake walk that records its
 * calls, then with the scripting runtime's own walk and a wrapper held by a static field. The
 * installed walk, manager context, callbacks and scripting hooks are shared by the process, so
 * each has to be undone by its test or by TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/MaterialServices.h"
#include "Runtime/Utilities/AssetReference.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/UnusedAssetMarker.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/SceneStandIns.h"

namespace
{
// An asset whose references only its transfer reports; counts how often the collection visits it.
class UnusedAssetTestLink : public NamedObject
{
    DECLARE_OBJECT_CLASS(UnusedAssetTestLink, NamedObject)
    DECLARE_OBJECT_TRANSFER(UnusedAssetTestLink)
public:
    UnusedAssetTestLink(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    PPtr<Object> m_Other;
    dynamic_array<PPtr<Object>> m_List;
    // Rises by one per reference-remap transfer: 0 after a collection means the object was not
    // visited that way, 1 that it was visited a single time.
    int remapVisits = 0;
};

template <class TransferFunction>
void UnusedAssetTestLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Decided at compile time, so transfers of any other kind leave the counter alone and the
    // tests count nothing but visits by the collection's reference pass.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        ++remapVisits;
    // Both fields have to be reported here. A reference left out would be unknown to the
    // collection, and its target could be deleted while this object still points to it.
    transfer.Transfer(m_Other, "m_Other");
    transfer.Transfer(m_List, "m_List");
}

IMPLEMENT_OBJECT_CLASS(UnusedAssetTestLink, 9811, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(UnusedAssetTestLink)

// Declares that it holds no references: marked, never visited.
class UnusedAssetTestLeaf : public UnusedAssetTestLink
{
    DECLARE_OBJECT_CLASS(UnusedAssetTestLeaf, UnusedAssetTestLink)
public:
    UnusedAssetTestLeaf(MemLabelId label, ObjectCreationMode mode) : UnusedAssetTestLink(label, mode) {}
    // The class still inherits m_Other and m_List, so a test can set a reference on a leaf and see
    // that its target is not kept through it.
    bool SkipsDependencyTracking() const override { return true; }
};
IMPLEMENT_OBJECT_CLASS(UnusedAssetTestLeaf, 9812, "", kObjectClassNone)

// Carries the registry's no-references attribute instead of declaring it: marked, never visited.
class UnusedAssetTestMarkedLeaf : public UnusedAssetTestLink
{
    DECLARE_OBJECT_CLASS(UnusedAssetTestMarkedLeaf, UnusedAssetTestLink)
public:
    // Nothing in the class body sets it apart from its base; the attribute comes with the
    // registration extras that SetUp passes.
    UnusedAssetTestMarkedLeaf(MemLabelId label, ObjectCreationMode mode) : UnusedAssetTestLink(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS(UnusedAssetTestMarkedLeaf, 9813, "", kObjectClassNone)

template <class T>
T* Make()
{
    // The cast is unchecked and relies on the factory building exactly the class whose runtime
    // type it gets, so T must be registered by SetUp before Make is called for it.
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The helpers are static and work on the process-wide object tables, not on members of the
// fixture, so objects made by a test need no owner: TearDown finds them through the tables.
class UnusedAssetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables come first, then base classes before derived ones: NamedObject before
        // UnusedAssetTestLink, and that before its two leaf classes. A failed assertion ends
        // SetUp, and googletest then skips the test body but still runs TearDown.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(TagManager::RegisterClass("Core"));
        ASSERT_TRUE(RegisterSceneStandInClasses());
        ASSERT_TRUE(UnusedAssetTestLink::RegisterClass("Core"));
        ASSERT_TRUE(UnusedAssetTestLeaf::RegisterClass("Core"));
        // The sibling leaf is registered without these extras, which is why the attribute test
        // expects HasType to be true for this class and false for the other.
        ASSERT_TRUE(UnusedAssetTestMarkedLeaf::RegisterClass("Core", NoReferencesRegistrationExtras()));
        // Runs after the last registration, so that all the classes above take part in the
        // initialisation; CallRuntimeTypeCleanups in TearDown is the counterpart of the
        // initialisers.
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
    }

    void TearDown() override
    {
        // Reset here so that a test that stopped early leaves nothing installed for the next one.
        // The manager context goes before the objects because it may still hold a TagManager that
        // DeleteEverything is about to delete.
        SetManagedLivenessWalk(nullptr);
        ClearManagerContext();
        DeleteEverything();
        CallRuntimeTypeCleanups();
        // Has to be read before the tables are destroyed. Anything above zero is an object that
        // both passes of DeleteEverything missed or that appeared after them.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
    }

    // Works in two passes: game objects together with their components, then whatever is left. The
    // hide flag test also calls it between cases to start each one with an empty table.
    static void DeleteEverything()
    {
        // The list holds game objects alone, so deleting components inside the loop cannot leave a
        // dead pointer in the part still to be walked.
        dynamic_array<Object*> gameObjects(kMemTempAlloc);
        FindAllObjectsOfType(GameObject::GetClassRuntimeType(), gameObjects, ObjectSortMode::kUnsorted);
        for (Object* object : gameObjects)
        {
            GameObject& go = static_cast<GameObject&>(*object);
            // Takes components from the back and reads the count anew each round: with a transform
            // and a renderer it removes index 1, then index 0, and no remaining entry has to move.
            while (go.GetComponentCount() != 0)
            {
                // Fetched before the removal, because the list entry is gone afterwards. An empty
                // entry is removed too, but leaves nothing to delete.
                Component* last = go.GetComponentList()[go.GetComponentCount() - 1].component;
                // Detaching comes before deleting, so the game object does not hold a pointer to a
                // deleted component in between.
                GameObjectRemoveComponentAt(go, go.GetComponentCount() - 1);
                if (last != nullptr)
                    DeleteObjectInternal(last);
            }
            DeleteObjectInternal(&go);
        }
        // Searched only now, after the first pass, so the list contains none of the game objects
        // and components deleted above.
        dynamic_array<Object*> rest(kMemTempAlloc);
        FindAllObjectsOfType(Object::GetClassRuntimeType(), rest, ObjectSortMode::kUnsorted);
        for (Object* object : rest)
            DeleteObjectInternal(object);
    }

    // A game object with a transform and the given components (persistent ones for assets).
    static GameObject* MakeGameObject(std::initializer_list<const RuntimeTypeRecord*> components,
                                      bool persistent)
    {
        GameObject* go = Make<GameObject>();
        // Collects the game object, the transform and every requested component so that all of
        // them get the same persistence: one requested MeshFilter gives three objects to set.
        std::vector<Object*> made{go};
        Component* transform = static_cast<Component*>(ProduceObjectFromType(
            nullptr, GetTransformRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        GameObjectAddComponentInternal(*go, transform);
        made.push_back(transform);
        for (const RuntimeTypeRecord* type : components)
        {
            Component* component = static_cast<Component*>(
                ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault));
            GameObjectAddComponentInternal(*go, component);
            made.push_back(component);
        }
        // Set explicitly in both directions, since the tests depend on it: a non-persistent game
        // object is a root by itself, a persistent one is an asset that can be unloaded.
        for (Object* object : made)
            SetObjectPersistent(object, persistent);
        return go;
    }

    // Removes the component from its game object before deleting it, so the game object stays
    // usable with its other components. The component must be attached: the index found is cast to
    // an unsigned one without a check for a failed search.
    static void DestroyComponent(Component* component)
    {
        GameObject& go = component->GetGameObject();
        GameObjectRemoveComponentAt(go, size_t(GameObjectFindComponentIndex(go, component)));
        DeleteObjectInternal(component);
    }

    // Looks the ID up in the map and touches no object, so it can be asked about a deleted one,
    // whose pointer must not be read any more. For that reason tests copy IDs into locals before a
    // collection that may delete the objects.
    static bool Alive(int32_t id) { return InstanceIDMapFind(id) != nullptr; }
};
} // namespace

TEST_F(UnusedAssetsTest, TextureMaterialRendererChainLivesWhileTheRendererDoes)
{
    GameObject* go = MakeGameObject({MeshRenderer::GetClassRuntimeType()}, false);
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(GameObjectQueryComponent(*go, MeshRenderer::GetClassRuntimeType()));
    Material* material = Make<Material>();
    Texture2D* texture = Make<Texture2D>();
    Texture2D* unused = Make<Texture2D>();
    // The empty slot sits before the filled one, so a visit that stopped at the first empty
    // property would lose the texture and fail the test.
    material->m_SavedProperties.m_TexEnvs[1].m_Texture = nullptr; // an empty texture property
    material->m_SavedProperties.m_TexEnvs[2].m_Texture = texture;
    ASSERT_TRUE(RendererSetMaterialAt(renderer, material->GetInstanceID(), 0));
    const int32_t ids[] = {go->GetInstanceID(), renderer->GetInstanceID(), material->GetInstanceID(),
                           texture->GetInstanceID()};
    const int32_t unusedID = unused->GetInstanceID();

    UnloadUnusedAssetsResult result = UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    EXPECT_EQ(result.objectsDeleted, 1u);
    // Six objects exist before the collection (game object, transform, renderer, material and two
    // textures) and five after it.
    EXPECT_EQ(result.objectsBefore - result.objectsAfter, 1u);
    EXPECT_FALSE(Alive(unusedID));
    for (int32_t id : ids)
        EXPECT_TRUE(Alive(id)) << id;

    DestroyComponent(renderer);
    result = UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    // The material lost its last reference with the renderer, and the texture was held by the
    // material alone. Both go in the same collection, not one per run.
    EXPECT_EQ(result.objectsDeleted, 2u);
    EXPECT_FALSE(Alive(ids[2]));
    EXPECT_FALSE(Alive(ids[3]));
    // The scene game object and its transform stay although nothing refers to them.
    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_NE(GameObjectGetTransform(*go), nullptr);
}

TEST_F(UnusedAssetsTest, MeshFilterAndRendererFurtherReferencesAreFollowed)
{
    GameObject* go =
        MakeGameObject({MeshFilter::GetClassRuntimeType(), MeshRenderer::GetClassRuntimeType()}, false);
    Object* filter = GameObjectQueryComponent(*go, MeshFilter::GetClassRuntimeType());
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(GameObjectQueryComponent(*go, MeshRenderer::GetClassRuntimeType()));
    // A link object stands in for the mesh. The setter takes an instance ID, so the test needs no
    // real mesh to check that the reference is followed.
    UnusedAssetTestLink* mesh = Make<UnusedAssetTestLink>();
    UnusedAssetTestLink* further = Make<UnusedAssetTestLink>();
    ASSERT_TRUE(MeshFilterSetSharedMesh(filter, mesh->GetInstanceID()));
    // Nothing else refers to this object, so its survival proves the path through the renderer's
    // further references, just as the mesh proves the one through the filter.
    renderer->furtherReferences[1] = further->GetInstanceID();

    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    EXPECT_TRUE(Alive(mesh->GetInstanceID()));
    EXPECT_TRUE(Alive(further->GetInstanceID()));
}

TEST_F(UnusedAssetsTest, DontUnloadHideFlagKeepsTheObjectAndWhatItReferences)
{
    struct Case
    {
        uint32_t hideFlags;
        bool survives;
    };
    // The cases show that the flag is tested as a bit, not by equality: combined with 1 it still
    // keeps the objects, while the five lowest bits together, 31, do not.
    for (const Case& c :
         {Case{kHideFlagDontUnloadUnusedAsset, true}, Case{kHideFlagDontUnloadUnusedAsset | 1, true},
          Case{0, false}, Case{1 | 2 | 4 | 8 | 16, false}})
    {
        Material* material = Make<Material>();
        Texture2D* texture = Make<Texture2D>();
        Shader* shader = Make<Shader>();
        material->m_SavedProperties.m_TexEnvs[1].m_Texture = texture;
        material->m_Shader = shader;
        material->SetHideFlags(c.hideFlags);
        const int32_t ids[] = {material->GetInstanceID(), texture->GetInstanceID(), shader->GetInstanceID()};
        UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
        for (int32_t id : ids)
            EXPECT_EQ(Alive(id), c.survives) << "hide flags " << c.hideFlags;
        // In the first two cases the three objects outlive the collection and would otherwise
        // still be loaded during the next case.
        DeleteEverything();
    }
}

TEST_F(UnusedAssetsTest, KeepRuntimeObjectsMakesEveryNonPersistentObjectARoot)
{
    Material* material = Make<Material>();
    UnusedAssetTestLink* persistentAsset = Make<UnusedAssetTestLink>();
    // Neither object is referenced or flagged, so persistence is the difference that decides which
    // of them the option keeps.
    SetObjectPersistent(persistentAsset, true);
    const int32_t materialID = material->GetInstanceID();
    const int32_t assetID = persistentAsset->GetInstanceID();

    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kKeepRuntimeObjects);
    EXPECT_TRUE(Alive(materialID));
    EXPECT_FALSE(Alive(assetID)); // persistent and unreferenced: not kept by the flag

    // The same material goes once the option is dropped, which shows that nothing but the option
    // had kept it.
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    EXPECT_FALSE(Alive(materialID));
}

TEST_F(UnusedAssetsTest, ReferenceCyclesAreVisitedOnceAndUnreachableCyclesGo)
{
    UnusedAssetTestLink* a = Make<UnusedAssetTestLink>();
    UnusedAssetTestLink* b = Make<UnusedAssetTestLink>();
    a->m_Other = b;
    b->m_Other = a;
    // b also refers to itself and a second time to a. Together with its own flag, a can be reached
    // in three ways, yet each of the two must be visited once.
    b->m_List.push_back(PPtr<Object>(b));
    b->m_List.push_back(PPtr<Object>(a));
    a->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    UnusedAssetTestLink* c = Make<UnusedAssetTestLink>();
    UnusedAssetTestLink* d = Make<UnusedAssetTestLink>();
    // c and d hold each other but no root reaches them, so being referenced is not enough to
    // survive.
    c->m_Other = d;
    d->m_Other = c;
    const int32_t unreachable[] = {c->GetInstanceID(), d->GetInstanceID()};

    UnloadUnusedAssetsResult result = UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    // Reading a and b after the collection is valid because a is flagged and b hangs on a; for c
    // and d just the saved IDs may be used.
    EXPECT_EQ(a->remapVisits, 1);
    EXPECT_EQ(b->remapVisits, 1);
    EXPECT_EQ(result.objectsDeleted, 2u);
    for (int32_t id : unreachable)
        EXPECT_FALSE(Alive(id));
}

TEST_F(UnusedAssetsTest, PersistentPrefabIsFollowedThroughItsGameObject)
{
    GameObject* prefab = MakeGameObject({MeshFilter::GetClassRuntimeType()}, true);
    Object* filter = GameObjectQueryComponent(*prefab, MeshFilter::GetClassRuntimeType());
    UnusedAssetTestLink* mesh = Make<UnusedAssetTestLink>();
    ASSERT_TRUE(MeshFilterSetSharedMesh(filter, mesh->GetInstanceID()));
    const int32_t ids[] = {prefab->GetInstanceID(), GameObjectGetTransform(*prefab)->GetInstanceID(),
                           filter->GetInstanceID(), mesh->GetInstanceID()};

    // Kept through the game object's hide flags: game object -> components -> mesh.
    prefab->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    for (int32_t id : ids)
        EXPECT_TRUE(Alive(id)) << id;

    // Kept through the mesh filter alone: filter -> game object -> transform.
    prefab->SetHideFlags(0);
    filter->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    for (int32_t id : ids)
        EXPECT_TRUE(Alive(id)) << id;

    // Unreferenced persistent game objects are assets like any other.
    filter->SetHideFlags(0);
    const UnloadUnusedAssetsResult result = UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    // The four are the game object, its transform, the filter and the mesh, which was held by the
    // filter alone.
    EXPECT_EQ(result.objectsDeleted, 4u);
    for (int32_t id : ids)
        EXPECT_FALSE(Alive(id)) << id;
}

TEST_F(UnusedAssetsTest, GameManagersAreRoots)
{
    TagManager* tags = Make<TagManager>();
    const int32_t looseID = Make<UnusedAssetTestLink>()->GetInstanceID();
    // The entry in the manager context is what makes the object a root here: it has no hide flag
    // and no object refers to it. TearDown clears the entry again.
    SetManagerInContext(kManagerTagManager, tags);
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    EXPECT_TRUE(Alive(tags->GetInstanceID()));
    EXPECT_FALSE(Alive(looseID));
}

TEST_F(UnusedAssetsTest, AnObjectHeldOnlyByAnAssetReferenceSurvives)
{
    // The storage has to exist before the first AssetReference is made, and is released at the
    // end, after both references have gone.
    RegisterAssetReferenceStorage();
    ASSERT_NE(GetAssetReferenceStorage(), nullptr);
    Texture2D* held = Make<Texture2D>();
    const int32_t looseID = Make<Texture2D>()->GetInstanceID();
    const int32_t heldID = held->GetInstanceID();
    {
        AssetReference reference(heldID);
        // Adds a second holder for the same ID. Both end with this block, so the texture goes in
        // the next collection only if the copy gives up its hold as well.
        AssetReference copy(reference);
        UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
        EXPECT_TRUE(Alive(heldID));
        EXPECT_FALSE(Alive(looseID));
    }
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    EXPECT_FALSE(Alive(heldID));
    ReleaseAssetReferenceStorage();
}

TEST_F(UnusedAssetsTest, TheGarbageCollectionCallbacksMarkObjects)
{
    Texture2D* held = Make<Texture2D>();
    int32_t heldID = held->GetInstanceID();
    UnusedAssetMarkingCallback markHeld = [](void* userData, UnusedAssetMarker* marker)
    {
        // The lambda captures nothing, as the callback type requires a plain function, so the ID
        // travels through the user data pointer.
        marker->MarkInstanceIDAsUsed(*static_cast<int32_t*>(userData));
        marker->MarkInstanceIDAsUsed(0);
        marker->MarkInstanceIDAsUsed(-999999); // not loaded: ignored
    };
    CallbackArray& callbacks = GlobalCallbacksGet()[kGlobalCallbackGarbageCollection];
    ASSERT_TRUE(callbacks.RegisterWith(markHeld, &heldID));
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    // Takes the same function and user data pair as the registration. The array outlives the test,
    // and a callback left in it would be called later with the address of a local that no longer
    // exists.
    callbacks.UnregisterWith(markHeld, &heldID);
    EXPECT_TRUE(Alive(heldID));
}

TEST_F(UnusedAssetsTest, ObjectsLoadingDuringTheCollectionAreReported)
{
    const int32_t looseID = Make<Texture2D>()->GetInstanceID();
    // Creates an object in the middle of the collection, after it has begun, which is the
    // situation the collection has to notice and report.
    UnusedAssetMarkingCallback loadSomething = [](void*, UnusedAssetMarker*) { Make<Texture2D>(); };
    CallbackArray& callbacks = GlobalCallbacksGet()[kGlobalCallbackGarbageCollection];
    ASSERT_TRUE(callbacks.RegisterWith(loadSomething, nullptr));
    LogCapture capture;
    const UnloadUnusedAssetsResult result = UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    callbacks.UnregisterWith(loadSomething, nullptr);
    EXPECT_TRUE(result.objectsLoadedDuringCollection);
    EXPECT_EQ(capture.Count("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause "
                            "deadlocks or crashes."),
              1u);
    // The collection still completes: the loose texture went, the one made meanwhile was not listed.
    EXPECT_FALSE(Alive(looseID));
    EXPECT_EQ(GetLiveObjectCount(), 1u);
}

TEST_F(UnusedAssetsTest, LogsTheCountAndThePhaseTimes)
{
    MakeGameObject({MeshRenderer::GetClassRuntimeType()}, false);
    {
        LogCapture capture;
        const UnloadUnusedAssetsResult result = UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
        EXPECT_EQ(result.objectsDeleted, 0u);
        EXPECT_FALSE(result.objectsLoadedDuringCollection);
        // The three loaded objects are the game object, its transform and the renderer.
        EXPECT_EQ(
            capture.Count("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: 3.\n"),
            1u);
        // The times differ from run to run, so only the labels around them are matched.
        EXPECT_EQ(capture.Count("Total: "), 1u);
        EXPECT_EQ(capture.Count(" ms (FindLiveObjects: "), 1u);
        EXPECT_EQ(capture.Count(" ms  DeleteObjects: "), 1u);
        EXPECT_EQ(capture.Count("incorrect caused some assets to load"), 0u);
    }
    Make<Material>();
    Make<Material>();
    LogCapture capture;
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    // The count in the message is taken after the deletion: five objects were loaded, two
    // materials go, three remain.
    EXPECT_EQ(capture.Count("\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: 3.\n"),
              1u);
}

TEST_F(UnusedAssetsTest, DirectPathsAndTheGenericTransferAgreeOnTransferredReferences)
{
    UnusedAssetTestLink* root = Make<UnusedAssetTestLink>();
    UnusedAssetTestLink* child = Make<UnusedAssetTestLink>();
    // Has no root and no referrer, so it is the one object both modes must list.
    Make<UnusedAssetTestLink>();
    root->m_List.push_back(PPtr<Object>(child));
    root->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    for (UnusedAssetVisitMode mode :
         {UnusedAssetVisitMode::kDirectPaths, UnusedAssetVisitMode::kGenericTransferOnly})
    {
        // A new list for each mode keeps the size check at 1; a shared one could carry the first
        // mode's entry into the second.
        dynamic_array<int32_t> unused(kMemTempAlloc);
        EXPECT_EQ(FindUnusedAssets(UnloadUnusedAssetsOptions::kNone, mode, &unused), 1u);
        ASSERT_EQ(unused.size(), 1u);
        // The ID of the third object was not kept, so it is identified by ruling out the other
        // two.
        EXPECT_NE(unused[0], root->GetInstanceID());
        EXPECT_NE(unused[0], child->GetInstanceID());
    }
    EXPECT_EQ(GetLiveObjectCount(), 3u); // finding deletes nothing
}

TEST_F(UnusedAssetsTest, ClassesOfTheNoReferencesAttributeAreMarkedButNeverVisited)
{
    const RegisteredRuntimeTypeAttribute& attribute = GetNoReferencesAttribute();
    EXPECT_TRUE(attribute.HasType(UnusedAssetTestMarkedLeaf::GetClassRuntimeType()->runtimeTypeIndex));
    EXPECT_FALSE(attribute.HasType(UnusedAssetTestLeaf::GetClassRuntimeType()->runtimeTypeIndex));
    UnusedAssetTestMarkedLeaf* leaf = Make<UnusedAssetTestMarkedLeaf>();
    UnusedAssetTestLink* behindLeaf = Make<UnusedAssetTestLink>();
    UnusedAssetTestLink* root = Make<UnusedAssetTestLink>();
    root->m_Other = leaf;
    // Leads out of an object that is not visited, so the collection does not see it: leaf is kept
    // through root, but behindLeaf is listed as unused.
    leaf->m_Other = behindLeaf;
    root->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    dynamic_array<int32_t> unused(kMemTempAlloc);
    EXPECT_EQ(FindUnusedAssets(UnloadUnusedAssetsOptions::kNone, UnusedAssetVisitMode::kDirectPaths, &unused),
              1u);
    EXPECT_EQ(leaf->remapVisits, 0);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0], behindLeaf->GetInstanceID());
}

TEST_F(UnusedAssetsTest, ClassesWithoutReferencesAreMarkedButNeverVisited)
{
    UnusedAssetTestLeaf* leaf = Make<UnusedAssetTestLeaf>();
    UnusedAssetTestLink* behindLeaf = Make<UnusedAssetTestLink>();
    UnusedAssetTestLink* root = Make<UnusedAssetTestLink>();
    root->m_Other = leaf;
    // Same graph as in the attribute test, this time with the class that opts out through its
    // virtual function.
    leaf->m_Other = behindLeaf;
    root->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    dynamic_array<int32_t> unused(kMemTempAlloc);
    EXPECT_EQ(FindUnusedAssets(UnloadUnusedAssetsOptions::kNone, UnusedAssetVisitMode::kDirectPaths, &unused),
              1u);
    EXPECT_EQ(leaf->remapVisits, 0);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0], behindLeaf->GetInstanceID());
    // The generic baseline visits everything.
    EXPECT_EQ(FindUnusedAssets(UnloadUnusedAssetsOptions::kNone, UnusedAssetVisitMode::kGenericTransferOnly,
                               nullptr),
              0u);
    // The counter was still 0 after the direct pass, so this visit belongs to the generic one. It
    // also reported the leaf's m_Other and so reached behindLeaf, which is why the number of
    // unused objects fell from 1 to 0.
    EXPECT_EQ(leaf->remapVisits, 1);
}

namespace
{
// Holds the IDs the fake is to report, a log of the calls it received, and the report function and
// collector it was given at the start.
struct FakeWalk
{
    int32_t reported = 0;
    int32_t behaviourScript = 0;
    std::vector<std::string> calls;
    ManagedLivenessReport report = nullptr;
    void* collector = nullptr;
};
// The begin function is handed no pointer to the test's data, so it finds it here. Must be set
// before a collection uses the fake walk, and is null outside the test.
FakeWalk* g_FakeWalk = nullptr;

// The functions stand in call order: begin, statics, behaviour, end. What begin returns is handed
// to the other three as their state.
const ManagedLivenessWalk kFakeWalk = {
    [](size_t, ManagedLivenessReport report, void* collector) -> void*
    {
        g_FakeWalk->calls.push_back("begin");
        // Kept because the later functions receive just the state, while the statics step needs
        // both to report anything.
        g_FakeWalk->report = report;
        g_FakeWalk->collector = collector;
        return g_FakeWalk;
    },
    [](void* state)
    {
        FakeWalk* walk = static_cast<FakeWalk*>(state);
        walk->calls.push_back("statics");
        // Reports an array of IDs and its length, here the single ID as an array of one.
        walk->report(walk->collector, &walk->reported, 1);
    },
    [](void* state, Object&, UnusedAssetMarker& marker)
    {
        FakeWalk* walk = static_cast<FakeWalk*>(state);
        walk->calls.push_back("behaviour");
        // Marks through the marker and not through the report function, so the test covers both
        // ways in which a walk can keep an object.
        marker.MarkInstanceIDAsUsed(walk->behaviourScript);
    },
    [](void* state) { static_cast<FakeWalk*>(state)->calls.push_back("end"); },
};
} // namespace

TEST_F(UnusedAssetsTest, ManagedReferencesAreFollowedOnlyWhenAskedAndInstalled)
{
    FakeWalk walk;
    g_FakeWalk = &walk;
    Texture2D* heldByManaged = Make<Texture2D>();
    MonoScript* script = Make<MonoScript>();
    // The behaviour sits on a scene game object and is therefore a live one, which gives the walk
    // one behaviour to be called for.
    MakeGameObject({MonoBehaviour::GetClassRuntimeType()}, false);
    walk.reported = heldByManaged->GetInstanceID();
    walk.behaviourScript = script->GetInstanceID();
    const int32_t ids[] = {heldByManaged->GetInstanceID(), script->GetInstanceID()};

    // Asked for, but no walk installed: managed references are ignored.
    EXPECT_EQ(FindUnusedAssets(UnloadUnusedAssetsOptions::kIncludeManagedReferences,
                               UnusedAssetVisitMode::kDirectPaths, nullptr),
              2u);
    ASSERT_TRUE(SetManagedLivenessWalk(&kFakeWalk));
    // Installed, but not asked for.
    EXPECT_EQ(FindUnusedAssets(UnloadUnusedAssetsOptions::kNone, UnusedAssetVisitMode::kDirectPaths, nullptr),
              2u);
    // Covers both searches above: without the option the installed walk is not even begun.
    EXPECT_TRUE(walk.calls.empty());

    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kIncludeManagedReferences);
    for (int32_t id : ids)
        EXPECT_TRUE(Alive(id));
    // Compared as a whole, so a missing, repeated or misplaced call fails. There is one behaviour,
    // hence one such entry.
    EXPECT_EQ(walk.calls, (std::vector<std::string>{"begin", "statics", "behaviour", "end"}));

    // A copy of the working table that lacks a single function, to show that an incomplete walk is
    // refused and reported.
    ManagedLivenessWalk incomplete = kFakeWalk;
    incomplete.end = nullptr;
    LogCapture capture;
    EXPECT_FALSE(SetManagedLivenessWalk(&incomplete));
    EXPECT_EQ(capture.Count("SetManagedLivenessWalk: the walk needs every function"), 1u);
    // The struct it points to is a local of this test; the walk itself stays installed until
    // TearDown removes it.
    g_FakeWalk = nullptr;
}

namespace bridgewalk
{
// The engine-object wrapper class the bridge's walk reports (m_CachedPtr first), and a class whose
// static field keeps a wrapper.
struct EngineObjectWrapper : scripting::Object
{
    // The member list lives in one include file that is read three times, with a different macro
    // set each time: to declare the members in the struct, to define them, and to register them. A
    // change there reaches all three places.
    SCRIPTING_OBJECT(EngineObjectWrapper, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Misc/Tests/EngineObjectWrapper.members.inc"
};
// StaticsOf gives access to the static storage of Keeper through this struct, so its layout has to
// match the static field registered for that class.
struct KeeperStatics
{
    EngineObjectWrapper* s_Kept;
};
struct Keeper : scripting::Object
{
    SCRIPTING_OBJECT(Keeper, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Misc/Tests/Keeper.members.inc"
};
} // namespace bridgewalk

namespace bridgewalk
{
#define SCRIPTING_MEMBERS_DEFINE EngineObjectWrapper
#include "Runtime/Misc/Tests/EngineObjectWrapper.members.inc"
} // namespace bridgewalk

// The managed name differs from the C++ one: the struct is registered as Object in the core module
// assembly, while Keeper below keeps its name in an assembly of its own.
SCRIPTING_CLASS(bridgewalk::EngineObjectWrapper, "RazezAraruz", "Object", kCoreModuleAssembly)
{
    using namespace bridgewalk;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Misc/Tests/EngineObjectWrapper.members.inc"
}
namespace bridgewalk
{
#define SCRIPTING_MEMBERS_DEFINE Keeper
#include "Runtime/Misc/Tests/Keeper.members.inc"
} // namespace bridgewalk

SCRIPTING_CLASS(bridgewalk::Keeper, "UnusedAssetsFixture", "Keeper", "UnusedAssetsFixture.dll")
{
    using namespace bridgewalk;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Misc/Tests/Keeper.members.inc"
}

namespace
{
// The runtime keeps what it builds on first use (class members, the statics block, handle slots) for
// the process: built before the first test, it stays out of the tests' memory balance.
class BridgeWalkEnvironment : public ::testing::Environment
{
public:
    // Goes once through what the bridge test uses later: both class descriptions, the statics
    // block, one handle and a whole walk. The runtime has to be initialised before any of it.
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        scripting::EnsureClassDescribed(bridgewalk::EngineObjectWrapper::ManagedClass());
        scripting::EnsureClassDescribed(bridgewalk::Keeper::ManagedClass());
        scripting::StaticsOf<bridgewalk::Keeper, bridgewalk::KeeperStatics>();
        ScriptingGCHandle record;
        AcquireStrongGCHandle(record, ObjectNewApiStub(bridgewalk::EngineObjectWrapper::ManagedClass()));
        ReleaseGCHandle(record);
        // Drops whatever is reported, so the null collector passed along with it is not touched.
        auto ignore = [](void*, const int32_t*, size_t) {};
        void* walk = ScriptingUnusedAssetsWalkBegin(1, ignore, nullptr);
        ScriptingUnusedAssetsWalkStatics(walk);
        ScriptingUnusedAssetsWalkEnd(walk);
    }
};
// The initialiser runs before main, so the environment is registered in time for the first test.
// Googletest owns the object from then on, and it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_BridgeWalkEnvironment =
    ::testing::AddGlobalTestEnvironment(new BridgeWalkEnvironment);

// Gives textures the wrapper class and all other types null, so textures are the only native type
// this lookup links to a managed class.
ScriptingClassPtr WrapperClassForTextures(const RuntimeTypeRecord* type)
{
    return type == Texture2D::GetClassRuntimeType() ? bridgewalk::EngineObjectWrapper::ManagedClass()
                                                    : nullptr;
}
} // namespace

TEST_F(UnusedAssetsTest, TheBridgeWalkKeepsWhatManagedStaticsReference)
{
    // The environment has already initialised the runtime, so this call relies on a repeated
    // initialisation being accepted.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    InstallScriptingObjectLinks();
    // Must be in place before ManagedObjectForNative is called, which needs a managed class for
    // the texture.
    SetScriptingClassForRuntimeTypeLookup(&WrapperClassForTextures);
    ASSERT_TRUE(SetManagedLivenessWalk(&GetScriptingLivenessWalk()));

    Texture2D* kept = Make<Texture2D>();
    Texture2D* wrappedOnly = Make<Texture2D>();
    const int32_t keptID = kept->GetInstanceID();
    const int32_t wrappedOnlyID = wrappedOnly->GetInstanceID();
    auto* statics = scripting::StaticsOf<bridgewalk::Keeper, bridgewalk::KeeperStatics>();
    ASSERT_NE(statics, nullptr);
    // Builds the chain under test: static field, wrapper, native texture. The second texture gets
    // a wrapper as well, but no static refers to it.
    statics->s_Kept = static_cast<bridgewalk::EngineObjectWrapper*>(ManagedObjectForNative(kept));
    ASSERT_NE(statics->s_Kept, nullptr);
    ScriptingObjectPtr orphan = ManagedObjectForNative(wrappedOnly); // on this stack only
    ASSERT_NE(orphan, nullptr);

    // Without managed references asked for, both go; with them, the one a static holds stays.
    dynamic_array<int32_t> unused(kMemTempAlloc);
    // Both textures have a wrapper by now and both are still listed: without the option, having a
    // wrapper does not keep a native object.
    EXPECT_EQ(FindUnusedAssets(UnloadUnusedAssetsOptions::kNone, UnusedAssetVisitMode::kDirectPaths, &unused),
              2u);
    LogCapture capture;
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kIncludeManagedReferences);
    EXPECT_TRUE(Alive(keptID));
    EXPECT_FALSE(Alive(wrappedOnlyID));
    // The wrapper outlives its texture, so its native pointer has to be cleared by the deletion,
    // or managed code would reach freed memory through it.
    EXPECT_EQ(NativePtrFromManagedObject(orphan), nullptr) << "the unloaded object's wrapper reads null";
    EXPECT_EQ(capture.Count("managed walk"), 0u);

    // Once the static lets go, the next collection unloads it too.
    statics->s_Kept = nullptr;
    UnloadUnusedAssets(UnloadUnusedAssetsOptions::kIncludeManagedReferences);
    EXPECT_FALSE(Alive(keptID));
    // TearDown does not undo these two hooks, so the test has to do it itself, or later tests
    // would still run with the texture lookup and the links installed.
    SetScriptingClassForRuntimeTypeLookup(nullptr);
    InstallScriptingObjectServices(nullptr);
}

TEST_F(UnusedAssetsTest, UnboundScriptBehavioursAreCollected)
{
    // A script behaviour without a game object is not a root.
    MonoBehaviour* detached = Make<MonoBehaviour>();
    const int32_t id = detached->GetInstanceID();
    const UnloadUnusedAssetsResult result = UnloadUnusedAssets(UnloadUnusedAssetsOptions::kNone);
    // Compare the behaviour made through MakeGameObject in the fake walk test: attached to a scene
    // game object, it is not among the two objects listed there as unused.
    EXPECT_EQ(result.objectsDeleted, 1u);
    EXPECT_FALSE(Alive(id));
}
