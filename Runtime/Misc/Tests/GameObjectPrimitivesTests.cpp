// Primitives over the stand-in classes (whose mesh filter and renderer keep what they are given),
// with the built-in meshes read from a resource file written into a temporary application folder,
// and a physics module that records the capsule heights.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectPrimitives.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/SceneStandIns.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Records the capsule heights it is asked to set.
class RecordingPhysics : public IPhysics
{
public:
    // Keeps the instance ID and not the address, so a record can be compared with the collider
    // later without holding a pointer to it.
    void SetCapsuleColliderHeight(Component& collider, float height) override
    {
        calls.emplace_back(collider.GetInstanceID(), height);
    }
    std::vector<std::pair<int32_t, float>> calls;
};

// One row of expectations for a kind: the object's name, its collider class, the resource name of
// its mesh, and whether the physics module is asked to set a height.
struct PrimitiveCase
{
    PrimitiveType kind;
    const char* name;
    const char* collider;
    const char* mesh;
    bool capsuleHeight;
};

// The cylinder uses the capsule's collider and so expects a height too; plane and quad take a mesh
// collider.
const PrimitiveCase kPrimitiveCases[] = {
    {PrimitiveType::kSphere, "Sphere", "SphereCollider", "New-Sphere.fbx", false},
    {PrimitiveType::kCapsule, "Capsule", "CapsuleCollider", "New-Capsule.fbx", true},
    {PrimitiveType::kCylinder, "Cylinder", "CapsuleCollider", "New-Cylinder.fbx", true},
    {PrimitiveType::kCube, "Cube", "BoxCollider", "Cube.fbx", false},
    {PrimitiveType::kPlane, "Plane", "MeshCollider", "New-Plane.fbx", false},
    {PrimitiveType::kQuad, "Quad", "MeshCollider", "Quad.fbx", false},
};

// The file identifiers of the primitive meshes, and the name each stored mesh carries.
const std::pair<int64_t, const char*> kStoredMeshes[] = {
    {10202, "stored Cube.fbx"},        {10206, "stored New-Cylinder.fbx"}, {10207, "stored New-Sphere.fbx"},
    {10208, "stored New-Capsule.fbx"}, {10209, "stored New-Plane.fbx"},    {10210, "stored Quad.fbx"},
};

// Builds the object system by hand instead of starting the engine, and gives each test its own
// temporary folder to read resources from.
class GameObjectPrimitivesTest : public ::testing::Test
{
protected:
    // The order matters: the tables come first, then the classes, and only then the steps that
    // work over the whole set of registered types. The persistent manager has to exist before the
    // resource paths can be mapped to the temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(TagManager::RegisterClass("Core"));
        ASSERT_TRUE(RegisterSceneStandInClasses());
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        BuildClassIDRemapTable();
        InitPersistentManager();
        RegisterBuiltinResourceRemaps(GetPersistentManager(), core::string(folder.Path().c_str()));
    }
    void TearDown() override
    {
        for (int32_t id : created)
            DestroyWithComponents(id);
        GetBuiltinResourceManager().UnloadAllBuiltinResources();
        SetIPhysics(nullptr);
        ReleaseComponentRequirementTables();
        CallRuntimeTypeCleanups();
        // Checked while the tables still exist. An object that a test made without Keep, or a mesh
        // that outlived the unloading, shows up here as a count above zero.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        DestroyObjectTablesAndTypeRegistry();
    }

    // Takes components off from the end, so a primitive loses its renderer, collider, mesh filter
    // and transform in that order, and then deletes the object itself. An ID whose object is
    // already gone is ignored.
    static void DestroyWithComponents(int32_t id)
    {
        GameObject* go = static_cast<GameObject*>(InstanceIDMapFind(id));
        if (go == nullptr)
            return;
        while (go->GetComponentCount() != 0)
        {
            // Read before the removal, because the list entry that holds the pointer is gone after
            // it.
            Component* last = go->GetComponentList()[go->GetComponentCount() - 1].component;
            GameObjectRemoveComponentAt(*go, go->GetComponentCount() - 1);
            if (last != nullptr)
                DeleteObjectInternal(last);
        }
        DeleteObjectInternal(go);
    }

    // The resource file with the primitive meshes, leaving out the one whose identifier is `skipped`.
    void WriteMeshFile(int64_t skipped = 0)
    {
        SerializedFileWriter writer;
        // One mesh serves as the model for all entries: it is renamed and added again under the
        // next identifier. AddObject therefore has to take in the data during the call, as the
        // model is deleted before the file is written.
        Object* model = ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject,
                                              kCreateObjectDefault);
        const size_t typeIndex = writer.AddTypeForObject(*model);
        for (const auto& [pathID, name] : kStoredMeshes)
        {
            // No stored identifier is 0, so the default writes all six meshes; passing 10208
            // leaves out New-Capsule.fbx.
            if (pathID == skipped)
                continue;
            model->SetName(name);
            writer.AddObject(pathID, typeIndex, *model);
        }
        // The model counts as a live object, so it must go before a test reads the live count.
        DeleteObjectInternal(model);
        std::filesystem::create_directories(folder.Path() + "/Data");
        ASSERT_TRUE(writer.WriteFile(folder.Path() + "/Data/durez default resources"));
        GetBuiltinResourceManager().RegisterBuiltinResources();
    }

    // Notes the object for TearDown and returns it, so it can wrap a creation call. A null is
    // passed through for the test to assert on, and keeping IDs means an object destroyed earlier
    // does no harm.
    GameObject* Keep(GameObject* go)
    {
        if (go != nullptr)
            created.push_back(go->GetInstanceID());
        return go;
    }

    // Joins the class names in list order, so comparing the string checks the order of the
    // components and the absence of extra ones, not just their presence.
    static std::string ClassList(const GameObject& go)
    {
        std::string out;
        for (const ComponentPair& pair : go.GetComponentList())
            out += (out.empty() ? "" : ",") + std::string(pair.component->GetClassName());
        return out;
    }

    TemporaryDirectory folder{"primitives"};
    std::vector<int32_t> created;
};

TEST_F(GameObjectPrimitivesTest, EachKindBuildsItsComponentsAndMesh)
{
    WriteMeshFile();
    RecordingPhysics physics;
    // Has to be in place before CreatePrimitive, which asks for the height while it builds the
    // object.
    SetIPhysics(&physics);
    for (const PrimitiveCase& c : kPrimitiveCases)
    {
        // Cleared for each kind, so the expected one call or none refers to this primitive alone.
        physics.calls.clear();
        LogCapture capture;
        GameObject* go = Keep(CreatePrimitive(c.kind));
        ASSERT_NE(go, nullptr) << c.name;
        EXPECT_STREQ(go->GetName(), c.name);
        EXPECT_TRUE(go->IsSelfActive()) << c.name;
        EXPECT_EQ(ClassList(*go), std::string("Transform,MeshFilter,") + c.collider + ",MeshRenderer");
        EXPECT_STREQ(GetPrimitiveName(c.kind), c.name);
        EXPECT_STREQ(GetPrimitiveMeshName(c.kind), c.mesh);
        EXPECT_STREQ(GetPrimitiveColliderClassName(c.kind), c.collider);

        // The filter holds the kind's built-in mesh, read from the resource file.
        auto* filter =
            static_cast<MeshFilter*>(GameObjectQueryComponent(*go, MeshFilter::GetClassRuntimeType()));
        ASSERT_NE(filter, nullptr) << c.name;
        const int32_t mesh = filter->sharedMesh;
        EXPECT_NE(mesh, 0) << c.name;
        EXPECT_EQ(mesh, GetBuiltinResourceManager().GetBuiltinResourceInstanceID(Mesh::GetClassRuntimeType(),
                                                                                 c.mesh));
        // An ID could exist without a loaded object. Finding the object under the name "stored
        // Cube.fbx", for example, shows that its data came from the written file.
        Object* meshObject = InstanceIDMapFind(mesh);
        ASSERT_NE(meshObject, nullptr) << c.name;
        EXPECT_EQ(std::string(meshObject->GetName()), std::string("stored ") + c.mesh);

        // Capsules and cylinders get their height from the physics module, the others nothing.
        if (c.capsuleHeight)
        {
            Component* capsule = GameObjectQueryComponent(*go, CapsuleCollider::GetClassRuntimeType());
            ASSERT_EQ(physics.calls.size(), 1u) << c.name;
            EXPECT_EQ(physics.calls[0].first, capsule->GetInstanceID());
            EXPECT_EQ(physics.calls[0].second, 2.0f);
        }
        else
        {
            EXPECT_EQ(physics.calls.size(), 0u) << c.name;
        }

        // There is no default material on this host: the renderer goes without one.
        auto* renderer =
            static_cast<Renderer*>(GameObjectQueryComponent(*go, MeshRenderer::GetClassRuntimeType()));
        ASSERT_NE(renderer, nullptr) << c.name;
        EXPECT_EQ(renderer->materials.size(), 0u) << c.name;
        // Nothing may be logged for a complete primitive, so the missing material has to pass
        // silently.
        EXPECT_EQ(capture.entries().size(), 0u) << c.name;
    }
}

// Tries values above and below the valid kinds. Both creation functions must return null, log the
// reason and leave no object behind.
TEST_F(GameObjectPrimitivesTest, AKindOutsideTheTableCreatesNothing)
{
    WriteMeshFile();
    // Read after the mesh file is written, so it is the baseline for the creation calls alone.
    const size_t live = GetLiveObjectCount();
    for (int32_t value : {6, -1, 1000})
    {
        LogCapture capture;
        EXPECT_EQ(CreatePrimitive(PrimitiveType(value)), nullptr) << value;
        EXPECT_EQ(CreatePrimitiveWithName("Named", PrimitiveType(value)), nullptr) << value;
        // One message from each of the two creation calls; the name look-up after it is not part
        // of this count.
        EXPECT_EQ(capture.Count("is not a primitive type"), 2u) << value;
        EXPECT_EQ(GetPrimitiveName(PrimitiveType(value)), nullptr);
    }
    // Unchanged, so no half-built game object stays behind when the kind is refused.
    EXPECT_EQ(GetLiveObjectCount(), live);
}

// Neither a missing mesh nor a missing physics module may stop the creation: the object keeps all
// four components, and only the mesh filter is left empty.
TEST_F(GameObjectPrimitivesTest, AMissingMeshOrPhysicsModuleStillMakesThePrimitive)
{
    WriteMeshFile(10208); // no capsule mesh in the file
    // With no module installed, nobody can set the capsule's height, and creation has to go on
    // without it.
    ASSERT_EQ(GetIPhysics(), nullptr);
    LogCapture capture;
    GameObject* go = Keep(CreatePrimitiveWithName("Pill", PrimitiveType::kCapsule));
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), "Pill");
    EXPECT_EQ(ClassList(*go), "Transform,MeshFilter,CapsuleCollider,MeshRenderer");
    EXPECT_EQ(MeshFilterGetSharedMesh(GameObjectQueryComponent(*go, MeshFilter::GetClassRuntimeType())), 0);
    EXPECT_EQ(capture.Count("The resource New-Capsule.fbx could not be loaded from the resource file!"), 1u);
    // The mesh line is the only one: the absent physics module is not reported.
    EXPECT_EQ(capture.entries().size(), 1u);

    // With the table emptied (graphics clean-up) the mesh has no entry: the error line, no mesh.
    GetBuiltinResourceManager().UnloadAllBuiltinResources();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    EXPECT_EQ(manager.GetEntries().size(), 0u);
    // Drops the capsule's message, so the next count belongs to the cube.
    capture.Clear();
    GameObject* cube = Keep(CreatePrimitive(PrimitiveType::kCube));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(MeshFilterGetSharedMesh(GameObjectQueryComponent(*cube, MeshFilter::GetClassRuntimeType())), 0);
    // The cube's mesh is in the file, so here it is the empty table that makes the load fail; the
    // message is the same as for missing data.
    EXPECT_EQ(capture.Count("The resource Cube.fbx could not be loaded from the resource file!"), 1u);
}
} // namespace
