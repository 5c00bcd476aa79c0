// The role behaviours of modelled objects on the engine: the visibility base's stored choice and its
// material rule (every face of a modelled object, else the renderer, added when missing), the
// collider volume's collider (an existing one kept and made solid, a mesh collider added) and its
// play-start hiding, the older entity marker's hidden types, and the display defaults.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Behaviours/ColliderVolumeBehaviour.h"
#include "Managed/ZuvEvovado/Behaviours/LegacyEntityMarker.h"
#include "Managed/ZuvEvovado/Behaviours/MeshDisplayDefaults.h"
#include "Managed/ZuvEvovado/Behaviours/PlayModeVisibilityBehaviour.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
namespace RA = RazezAraruz;
using ZuvEvovado::ColliderVolumeBehaviour;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::LegacyEntityMarker;
using ZuvEvovado::MeshDisplayDefaults;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::PlayModeVisibilityBehaviour;

// The collider classes live in the physics assembly, so it is registered for loading while the
// program's statics are initialised, ahead of the fixture's first use of them.
[[maybe_unused]] const bool g_PhysicsLoaded = enginetests::AddTestAssembly(RA::kPhysicsModuleFileName);

class RoleBehavioursTest : public ModelFixture
{
protected:
    // Makes a game object from the managed side. ObjectNew merely allocates, so Construct has to
    // run before a component can be added.
    RA::GameObject* NewObject()
    {
        auto* object = static_cast<RA::GameObject*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RA::GameObject>::Get()));
        object->Construct();
        return object;
    }
    // Adds the role through the managed AddComponent and tracks its script. Tests add one role
    // class to several objects, so tracking goes through TrackScriptOnce.
    template <typename T>
    T* AddRole(RA::GameObject* object)
    {
        T* role = object->AddComponent<T>();
        TrackScriptOnce(T::ManagedClass());
        return role;
    }
    // Tracks the script asset of a class the first time that class is seen in this fixture and
    // returns early afterwards. The list is short, so a linear search will do.
    void TrackScriptOnce(scripting::ClassRecord* klass)
    {
        for (scripting::ClassRecord* seen : m_Tracked)
            if (seen == klass)
                return;
        Track(static_cast<::Object*>(FindMonoScriptByClass(klass)));
        m_Tracked.push_back(klass);
    }
    // Produces a native material and returns its managed object, or null if none could be made. It
    // is registered by instance ID for destruction at tear-down, so tests do not destroy it
    // themselves.
    RA::Material* NewMaterial()
    {
        auto* material = static_cast<::Material*>(ProduceObjectFromType(
            nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (material == nullptr)
            return nullptr;
        DestroyAtTearDown(material->GetInstanceID());
        return reinterpret_cast<RA::Material*>(ManagedObjectForNative(material));
    }
    // A modelled box (filter, renderer and editable mesh) with every face on `material`.
    EditableMesh* NewModelledBox(RA::Material* material)
    {
        const std::vector<Vector3> points = BoxPoints({0, 0, 0}, {1, 1, 1});
        EditableMesh* model = Keep(ModelConstruction::CreateFromQuadPoints(&points));
        // A face stores the material's instance ID, not a pointer. With a null material the loop
        // is skipped and the faces keep what the builder gave them.
        if (model != nullptr && material != nullptr)
            for (ZuvEvovado::MeshFace& face : model->Faces())
                face.SetFaceMaterial(material->GetInstanceID());
        return model;
    }
    // Asks for the base Collider type, so box and mesh colliders both count. A null array counts
    // as none.
    static std::size_t CountColliders(RA::GameObject* object)
    {
        scripting::Array* all = object->GetComponents<RA::Collider>();
        return all != nullptr ? scripting::ArrayLength(all) : 0;
    }
    std::vector<scripting::ClassRecord*> m_Tracked;
};

class RoleBehavioursWarmUp : public enginetests::WarmUpRun<RoleBehavioursTest>
{
protected:
    // Covers each branch the tests depend on: an object that already has a collider, a bare one, a
    // modelled one, and one whose renderer has to be added. It also reads the field tooltips and
    // the default material once.
    void Exercise() override
    {
        RA::GameObject* object = NewObject();
        (void)object->AddComponent<RA::BoxCollider>();
        ColliderVolumeBehaviour* volume = AddRole<ColliderVolumeBehaviour>(object);
        // Without the first role nothing below can work, so the warm-up stops quietly and leaves
        // the reporting to the tests.
        if (volume == nullptr)
            return;
        volume->Initialize();
        volume->OnEnterPlayMode();
        (void)CountColliders(object);
        AddRole<ColliderVolumeBehaviour>(NewObject())->Initialize();
        if (EditableMesh* model = NewModelledBox(NewMaterial()))
        {
            AddRole<ColliderVolumeBehaviour>(model->get_gameObject())->Initialize();
            AddRole<LegacyEntityMarker>(model->get_gameObject())->ApplyPlayVisibility();
        }
        AddRole<ColliderVolumeBehaviour>(NewObject())->SetMaterial(NewMaterial());
        scripting::ClassRecord* base = PlayModeVisibilityBehaviour::ManagedClass();
        for (std::size_t i = 0; i < scripting::ClassGetFieldCount(base); ++i)
            (void)scripting::FieldGetCustomAttributes(scripting::ClassGetField(base, i),
                                                      RA::FieldTooltipAttribute::ManagedClass());
        (void)MeshDisplayDefaults::DefaultMaterial();
    }
};
void WarmUpRoleBehaviours()
{
    RoleBehavioursWarmUp warm;
    warm.Run();
}
// Registered from a static initialiser, like the physics assembly above.
[[maybe_unused]] const bool g_RoleBehavioursWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpRoleBehaviours);

TEST_F(RoleBehavioursTest, StoredFieldsAndTheirDefaults)
{
    scripting::ClassRecord* base =
        scripting::ClassFromName(scripting::ImageFind(ZuvEvovado::kZuvEvovadoFileName),
                                 ZuvEvovado::kZuvEvovadoNamespace, "PlayModeVisibilityBehaviour");
    ASSERT_EQ(base, PlayModeVisibilityBehaviour::ManagedClass());
    // Tests the abstract bit in the class flags. An abstract base cannot be added to an object
    // itself, which is why the tests reach it through ColliderVolumeBehaviour.
    EXPECT_NE(scripting::ClassGetFlags(base) & scripting::kTypeAbstract, 0u) << "the role base is abstract";
    ASSERT_EQ(scripting::ClassGetFieldCount(base), 1u);
    scripting::FieldRecord* manage = scripting::ClassGetField(base, 0);
    EXPECT_STREQ(scripting::FieldGetName(manage), "m_ManageVisibility");
    EXPECT_TRUE(scripting::FieldHasAttribute(manage, RA::SerializeField::ManagedClass()));
    scripting::Array* helps =
        scripting::FieldGetCustomAttributes(manage, RA::FieldTooltipAttribute::ManagedClass());
    // Exactly one tooltip must be there before element 0 is read from the array.
    ASSERT_EQ(scripting::ArrayLength(helps), 1u);
    std::string help;
    scripting::StringToUtf8(
        static_cast<RA::FieldTooltipAttribute*>(scripting::ArrayGetReference(helps, 0))->tooltip, help);
    EXPECT_EQ(help, "Allow ZuvEvovado to automatically hide and show this object when entering or exiting "
                    "play mode.");

    scripting::ClassRecord* volumeClass = ColliderVolumeBehaviour::ManagedClass();
    // The last argument is false here because the base is an ordinary parent class and no
    // interface search is needed.
    EXPECT_TRUE(scripting::ClassIsSubclassOf(volumeClass, base, false));
    // The field count covers what a class declares itself. The volume reports 0 although it
    // inherits m_ManageVisibility, whose default is read through the getter below.
    EXPECT_EQ(scripting::ClassGetFieldCount(volumeClass), 0u) << "no fields of its own";
    ColliderVolumeBehaviour* volume = AddRole<ColliderVolumeBehaviour>(NewObject());
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->ManageVisibility());

    scripting::ClassRecord* markerClass = LegacyEntityMarker::ManagedClass();
    ASSERT_EQ(scripting::ClassGetFieldCount(markerClass), 1u);
    EXPECT_STREQ(scripting::FieldGetName(scripting::ClassGetField(markerClass, 0)), "m_EntityType");
    EXPECT_TRUE(scripting::FieldHasAttribute(scripting::ClassGetField(markerClass, 0),
                                             RA::SerializeField::ManagedClass()));
    LegacyEntityMarker* marker = AddRole<LegacyEntityMarker>(NewObject());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->get_EntityType(), 0);
    marker->set_EntityType(3);
    // Reads the field and not the getter, so the setter is checked by what it stored.
    EXPECT_EQ(marker->m_EntityType, 3);
}

TEST_F(RoleBehavioursTest, InitializeKeepsACollideMakesItSolidOrAddsAMeshCollider)
{
    // A trigger box is kept and turned solid; no mesh collider joins it.
    RA::GameObject* boxed = NewObject();
    auto* box = boxed->AddComponent<RA::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // Starts as a trigger, so the solid state found after Initialize must have been set by it.
    box->set_isTrigger(true);
    AddRole<ColliderVolumeBehaviour>(boxed)->Initialize();
    EXPECT_FALSE(box->get_isTrigger());
    EXPECT_EQ(CountColliders(boxed), 1u);
    // The existing box is enough: a mesh collider is added when the object has no collider of any
    // kind.
    EXPECT_EQ(boxed->GetComponent<RA::MeshCollider>(), nullptr);

    // A trigger mesh collider is kept, solid, its convexity left as it was.
    RA::GameObject* meshed = NewObject();
    auto* mesh = meshed->AddComponent<RA::MeshCollider>();
    ASSERT_NE(mesh, nullptr);
    // Set before the trigger flag, because the physics engine supports a mesh collider as a
    // trigger when it is convex.
    mesh->set_convex(true);
    mesh->set_isTrigger(true);
    AddRole<ColliderVolumeBehaviour>(meshed)->Initialize();
    EXPECT_FALSE(mesh->get_isTrigger());
    // Initialize clears the trigger flag and nothing else: a solid mesh collider could be concave,
    // yet the choice made here is kept.
    EXPECT_TRUE(mesh->get_convex());
    EXPECT_EQ(CountColliders(meshed), 1u);

    // Without a collider a solid mesh collider is added.
    RA::GameObject* bare = NewObject();
    AddRole<ColliderVolumeBehaviour>(bare)->Initialize();
    auto* added = bare->GetComponent<RA::MeshCollider>();
    ASSERT_NE(added, nullptr);
    // The added collider has to end up in the same solid state as one that was kept.
    EXPECT_FALSE(added->get_isTrigger());
    EXPECT_EQ(CountColliders(bare), 1u);
}

TEST_F(RoleBehavioursTest, InitializeOnAModelledObjectFitsTheColliderToItsMesh)
{
    RA::Material* before = NewMaterial();
    ASSERT_NE(before, nullptr);
    // The faces start on a real material, so the change checked at the end cannot pass by chance.
    EditableMesh* model = NewModelledBox(before);
    ASSERT_NE(model, nullptr);
    RA::GameObject* object = model->get_gameObject();
    AddRole<ColliderVolumeBehaviour>(object)->Initialize();
    auto* collider = object->GetComponent<RA::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_FALSE(collider->get_isTrigger());
    // Fetched after Initialize, since the rebuild decides which mesh the model draws with.
    RA::Mesh* drawn = ZuvEvovado::ModelledMesh::GetMesh(*model);
    ASSERT_NE(drawn, nullptr);
    // Compares pointers: the collider must share the drawn mesh itself, not hold an equal copy.
    EXPECT_EQ(collider->get_sharedMesh(), drawn) << "the refreshed colliders take the rebuilt mesh";
    // This engine holds no collider material resource, so the faces are given none.
    ASSERT_EQ(ZuvEvovado::StandardMaterials::ColliderMaterial(), nullptr);
    // The faces began on a material of their own, so finding none shows that a missing collider
    // material is still applied and does not leave the old one in place.
    for (const ZuvEvovado::MeshFace& face : model->Faces())
        EXPECT_EQ(face.FaceMaterial(), ZuvEvovado::kNoMaterial);
}

TEST_F(RoleBehavioursTest, SetMaterialGoesToEveryFaceOrToTheRenderer)
{
    RA::Material* material = NewMaterial();
    ASSERT_NE(material, nullptr);

    // Built without the test's material, so finding it on the faces later is the work of
    // SetMaterial.
    EditableMesh* model = NewModelledBox(nullptr);
    ASSERT_NE(model, nullptr);
    AddRole<ColliderVolumeBehaviour>(model->get_gameObject())->SetMaterial(material);
    // Guards the loop below, which would pass without checking anything on a model with no faces.
    ASSERT_FALSE(model->Faces().empty());
    for (const ZuvEvovado::MeshFace& face : model->Faces())
        EXPECT_EQ(face.FaceMaterial(), material->GetInstanceID());
    auto* modelRenderer = model->get_gameObject()->GetComponent<RA::MeshRenderer>();
    ASSERT_NE(modelRenderer, nullptr);
    // The face material reaches the renderer through the rebuild, so this would fail if the faces
    // were changed and the mesh not refreshed.
    EXPECT_EQ(modelRenderer->get_sharedMaterial(), material) << "the rebuilt mesh draws with it";

    // No editable mesh and no renderer: a mesh renderer is added carrying the material.
    RA::GameObject* plain = NewObject();
    // States the precondition: with a renderer already there, the branch that adds one would not
    // run.
    ASSERT_EQ(plain->GetComponent<RA::Renderer>(), nullptr);
    AddRole<ColliderVolumeBehaviour>(plain)->SetMaterial(material);
    auto* added = plain->GetComponent<RA::MeshRenderer>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->get_sharedMaterial(), material);

    // An existing renderer is kept and given it; none clears it.
    RA::GameObject* drawn = NewObject();
    auto* own = drawn->AddComponent<RA::MeshRenderer>();
    ASSERT_NE(own, nullptr);
    ColliderVolumeBehaviour* role = AddRole<ColliderVolumeBehaviour>(drawn);
    role->SetMaterial(material);
    // Still the same renderer, so the role looked for the base Renderer type before deciding to
    // add one.
    EXPECT_EQ(drawn->GetComponent<RA::Renderer>(), own);
    EXPECT_EQ(own->get_sharedMaterial(), material);
    // Null is a value to assign, not a request to do nothing, so the earlier material must be gone
    // afterwards.
    role->SetMaterial(nullptr);
    EXPECT_EQ(own->get_sharedMaterial(), nullptr);
}

TEST_F(RoleBehavioursTest, EnterPlayModeHidesALiveRendererOnly)
{
    RA::GameObject* drawn = NewObject();
    auto* renderer = drawn->AddComponent<RA::MeshRenderer>();
    // Hiding is proved by a change, so the renderer must be enabled to begin with.
    ASSERT_TRUE(renderer->get_enabled());
    AddRole<ColliderVolumeBehaviour>(drawn)->OnEnterPlayMode();
    // The component is switched off, not removed, and stays on the object.
    EXPECT_FALSE(renderer->get_enabled());
    EXPECT_EQ(drawn->GetComponent<RA::Collider>(), nullptr) << "play start adds no collider";

    RA::GameObject* bare = NewObject();
    AddRole<ColliderVolumeBehaviour>(bare)->OnEnterPlayMode();
    EXPECT_EQ(bare->GetComponent<RA::Renderer>(), nullptr) << "nothing is added";

    // A destroyed renderer counts as absent.
    RA::GameObject* gone = NewObject();
    auto* destroyed = gone->AddComponent<RA::MeshRenderer>();
    ColliderVolumeBehaviour* role = AddRole<ColliderVolumeBehaviour>(gone);
    // The role was added while the renderer was alive, so a reference taken then would now be
    // dead. OnEnterPlayMode has to get through this without touching it.
    RA::Object::DestroyImmediate(destroyed);
    role->OnEnterPlayMode();
    EXPECT_EQ(gone->GetComponent<RA::Renderer>(), nullptr);
}

TEST_F(RoleBehavioursTest, TheMarkerHidesTypesTwoAndThreeOnly)
{
    const struct
    {
        std::int32_t type;
        // Types 1 and 4 lie on either side of the hidden pair and pin down both ends of the range.
        // Type -2 shows that a negative value counts as visible.
        bool visible;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}, {-2, true}};
    for (const auto& c : cases)
    {
        // A new object for each case, since a renderer disabled by one case would otherwise spoil
        // the next.
        RA::GameObject* object = NewObject();
        auto* renderer = object->AddComponent<RA::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        LegacyEntityMarker* marker = AddRole<LegacyEntityMarker>(object);
        ASSERT_NE(marker, nullptr);
        // Must come before ApplyPlayVisibility: a new marker has type 0, which leaves the renderer
        // on.
        marker->set_EntityType(c.type);
        marker->ApplyPlayVisibility();
        EXPECT_EQ(renderer->get_enabled(), c.visible) << "type " << c.type;
    }
    // Without a renderer nothing happens.
    RA::GameObject* bare = NewObject();
    LegacyEntityMarker* marker = AddRole<LegacyEntityMarker>(bare);
    // Uses a hidden type, so the call does reach for a renderer and has to cope with finding none.
    marker->set_EntityType(2);
    marker->ApplyPlayVisibility();
    EXPECT_EQ(bare->GetComponent<RA::Renderer>(), nullptr);
}

TEST_F(RoleBehavioursTest, DisplayDefaults)
{
    // The same literals are expected back with exact equality, with no tolerance, as the colours
    // are constants and not computed.
    const RA::Color expected[] = {
        {0, 0, 0, 0}, {0, 0.682f, 0.937f, 1}, {0.35f, 0.35f, 0.35f, 0.4f}, {0.1f, 0.1f, 0.1f, 0.3f}};
    // The bound matches the four expected entries, and their order is checked along with their
    // values.
    for (std::size_t i = 0; i < 4; ++i)
    {
        const RA::Color c = MeshDisplayDefaults::kColors[i];
        EXPECT_EQ(c.r, expected[i].r) << i;
        EXPECT_EQ(c.g, expected[i].g) << i;
        EXPECT_EQ(c.b, expected[i].b) << i;
        EXPECT_EQ(c.a, expected[i].a) << i;
    }
    // Compares the two pointers alone. The test asks for the same answer from both calls and does
    // not require a material to exist.
    EXPECT_EQ(MeshDisplayDefaults::DefaultMaterial(), ZuvEvovado::StandardMaterials::DefaultMaterial());
}
} // namespace
} // namespace zuvevovadotests
