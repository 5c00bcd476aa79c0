// Trigger volumes: an existing box collider kept and made a trigger, a mesh collider made convex, a
// mesh collider added when there is none, the material given to every face of a modelled object or
// to the renderer of another, and the renderer hidden at run start (nothing done without one).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Editing/TriggerVolume.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::EditableMesh;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::TriggerVolume;

// The initializer makes the call at start-up, before any test body adds a collider; nothing reads
// the variable.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

class TriggerVolumeTest : public ModelFixture
{
protected:
    // The object starts without a collider or renderer, so each test adds just the components
    // whose handling it checks.
    RazezAraruz::GameObject* NewObject()
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::GameObject>::Get()));
        object->Construct();
        return object;
    }
    // Adds the component and, for the first volume of a test, passes the script object behind the
    // class to Track. Later volumes share that class, so the flag keeps the same script from being
    // tracked twice.
    TriggerVolume* AddVolume(RazezAraruz::GameObject* object)
    {
        TriggerVolume* volume = object->AddComponent<TriggerVolume>();
        if (!m_ScriptTracked)
        {
            // The lookup follows AddComponent, so the class is already in use by a component when
            // its script is searched for.
            Track(static_cast<::Object*>(FindMonoScriptByClass(TriggerVolume::ManagedClass())));
            m_ScriptTracked = true;
        }
        return volume;
    }
    // Creates the native material and returns its managed counterpart, or null if creation fails.
    // Callers compare against this managed pointer.
    RazezAraruz::Material* NewMaterial()
    {
        auto* material = static_cast<::Material*>(ProduceObjectFromType(
            nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (material == nullptr)
            return nullptr;
        // Registered by instance ID before the managed object is requested, so the native material
        // is cleaned up whatever the test does next.
        DestroyAtTearDown(material->GetInstanceID());
        return reinterpret_cast<RazezAraruz::Material*>(ManagedObjectForNative(material));
    }
    // Asks for the base class, so box and mesh colliders both count; a null array counts as zero.
    static std::size_t CountColliders(RazezAraruz::GameObject* object)
    {
        scripting::Array* all = object->GetComponents<RazezAraruz::Collider>();
        return all != nullptr ? scripting::ArrayLength(all) : 0;
    }
    bool m_ScriptTracked = false;
};

class TriggerVolumeWarmUp : public enginetests::WarmUpRun<TriggerVolumeTest>
{
protected:
    // Covers set-up and run start on a plain object with a box collider, then the material path on
    // a modelled object. A failed creation ends or shortens the run instead of dereferencing null.
    void Exercise() override
    {
        RazezAraruz::GameObject* object = NewObject();
        (void)object->AddComponent<RazezAraruz::BoxCollider>();
        TriggerVolume* volume = AddVolume(object);
        if (volume == nullptr)
            return;
        volume->SetUpEntity();
        volume->OnRunStart();
        (void)CountColliders(object);
        const std::vector<Vector3> points = BoxPoints({0, 0, 0}, {1, 1, 1});
        EditableMesh* model = Keep(ModelConstruction::CreateFromQuadPoints(&points));
        if (model != nullptr)
            AddVolume(model->get_gameObject())->SetMaterial(NewMaterial());
    }
};
void WarmUpTriggerVolume()
{
    TriggerVolumeWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_TriggerVolumeWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpTriggerVolume);

TEST_F(TriggerVolumeTest, ABoxColliderIsKeptAndMadeATrigger)
{
    RazezAraruz::GameObject* object = NewObject();
    // Added before SetUpEntity runs, since set-up decides by the colliders it finds on the object.
    auto* box = object->AddComponent<RazezAraruz::BoxCollider>();
    ASSERT_NE(box, nullptr);
    TriggerVolume* volume = AddVolume(object);
    ASSERT_NE(volume, nullptr);
    volume->SetUpEntity();
    EXPECT_TRUE(box->get_isTrigger());
    // The count catches a second collider of either kind, and the next check rules out that the
    // box was swapped for a mesh collider.
    EXPECT_EQ(CountColliders(object), 1u) << "no mesh collider added";
    EXPECT_EQ(object->GetComponent<RazezAraruz::MeshCollider>(), nullptr);
}

TEST_F(TriggerVolumeTest, AMeshColliderIsMadeConvexOrAddedWhenMissing)
{
    RazezAraruz::GameObject* withMesh = NewObject();
    auto* mesh = withMesh->AddComponent<RazezAraruz::MeshCollider>();
    ASSERT_NE(mesh, nullptr);
    // The collider must start non-convex, or the later check would pass even if set-up changed
    // nothing.
    ASSERT_FALSE(mesh->get_convex());
    AddVolume(withMesh)->SetUpEntity();
    EXPECT_TRUE(mesh->get_convex());
    EXPECT_TRUE(mesh->get_isTrigger());

    // With no collider at all, set-up has to add a mesh collider and then give it the same two
    // settings as an existing one.
    RazezAraruz::GameObject* bare = NewObject();
    AddVolume(bare)->SetUpEntity();
    auto* added = bare->GetComponent<RazezAraruz::MeshCollider>();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->get_convex());
    EXPECT_TRUE(added->get_isTrigger());
    // Exactly one collider shows that set-up added the mesh collider once and nothing beside it.
    EXPECT_EQ(CountColliders(bare), 1u);
}

TEST_F(TriggerVolumeTest, TheMaterialGoesToEveryFaceOrToTheRenderer)
{
    const std::vector<Vector3> points = BoxPoints({0, 0, 0}, {1, 1, 1});
    EditableMesh* model = Keep(ModelConstruction::CreateFromQuadPoints(&points));
    ASSERT_NE(model, nullptr);
    RazezAraruz::Material* material = NewMaterial();
    ASSERT_NE(material, nullptr);
    AddVolume(model->get_gameObject())->SetMaterial(material);
    // Faces hold the material's instance ID and not a pointer, so the comparison goes through
    // GetInstanceID.
    for (const ZuvEvovado::MeshFace& face : model->Faces())
        EXPECT_EQ(face.FaceMaterial(), material->GetInstanceID());
    // Checking the renderer as well as the faces shows that the new face material reached what is
    // drawn, not just the model's records.
    auto* renderer = model->get_gameObject()->GetComponent<RazezAraruz::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->get_sharedMaterial(), material) << "the rebuilt mesh draws with it";

    RazezAraruz::GameObject* plain = NewObject();
    // Confirms there is no renderer beforehand, so the one found below must come from SetMaterial.
    ASSERT_EQ(plain->GetComponent<RazezAraruz::Renderer>(), nullptr);
    AddVolume(plain)->SetMaterial(material);
    // Looks for the base class, which leaves open what kind of renderer was added.
    auto* added = plain->GetComponent<RazezAraruz::Renderer>();
    ASSERT_NE(added, nullptr) << "a renderer is added";
    EXPECT_EQ(added->get_sharedMaterial(), material);
}

TEST_F(TriggerVolumeTest, RunStartHidesTheRendererWhenThereIsOne)
{
    RazezAraruz::GameObject* bare = NewObject();
    TriggerVolume* volume = AddVolume(bare);
    // Called without SetUpEntity, so run start must cope with an object that has neither renderer
    // nor collider.
    volume->OnRunStart();
    EXPECT_EQ(bare->GetComponent<RazezAraruz::Renderer>(), nullptr) << "nothing is added";
    RazezAraruz::GameObject* drawn = NewObject();
    auto* renderer = drawn->AddComponent<RazezAraruz::MeshRenderer>();
    // The renderer must start enabled for the later check to prove that run start switched it off.
    ASSERT_TRUE(renderer->get_enabled());
    AddVolume(drawn)->OnRunStart();
    EXPECT_FALSE(renderer->get_enabled());
    EXPECT_EQ(drawn->GetComponent<RazezAraruz::Collider>(), nullptr) << "run start adds no collider";
}
} // namespace
} // namespace zuvevovadotests
