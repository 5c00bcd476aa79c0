// RazezAraruz.Renderer through its managed members: the slots are bound to the renderer natives,
// modes are masked to their fields, the sorting order clamps to 16 bits, the lightmap index keeps its
// range rule, the material members hand out shared materials or the renderer's own instances, and a
// receiver of another class is refused.
#include <gtest/gtest.h>

#include <functional>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
namespace RA = RazezAraruz;
using enginetests::EngineTest;

// Builds native renderers and materials and hands out their managed wrappers, so each test can
// drive the managed members and inspect the native state behind them.
class RendererIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records made on first use are kept for the whole process, so the leak check must
        // not count them against the test that happens to trigger them.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    // The error text is not reported here; the tests assert that the result is not null before
    // they use it.
    MeshRenderer* NewRenderer(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        return static_cast<MeshRenderer*>(
            AddComponent(*gameObject, MeshRenderer::GetClassRuntimeType(), nullptr, &error));
    }
    // T is taken on the caller's word and the managed class is not checked. The last test relies
    // on this to make a Renderer pointer to an object that is not a renderer.
    template <class T>
    static T* Wrapper(Object* native)
    {
        return static_cast<T*>(static_cast<scripting::Object*>(ManagedObjectForNative(native)));
    }
    Material* NewNamedMaterial(const char* name)
    {
        Object* material = NewObjectOfType(Material::GetClassRuntimeType());
        material->SetName(name);
        // A material belongs to no game object, so it is registered here for destruction at the
        // end of the test.
        DestroyAtTearDown(material->GetInstanceID());
        return static_cast<Material*>(material);
    }
};

TEST_F(RendererIcalls, EveryMemberTextHasANative)
{
    // Natives are found by their text at run time, so a misspelt or unregistered name would still
    // compile; looking the names up shows the gap directly.
    for (const char* name :
         {"RazezAraruz.Renderer::get_enabled", "RazezAraruz.Renderer::set_sortingLayerName",
          "RazezAraruz.Renderer::get_isPartOfStaticBatch", "RazezAraruz.Renderer::SetMaterialArray",
          "RazezAraruz.Renderer::GetSharedMaterialArray", "RazezAraruz.Renderer::GetLightmapST_Injected",
          "RazezAraruz.Renderer::SetStaticLightmapST_Injected", "RazezAraruz.Renderer::set_probeAnchor"})
        EXPECT_NE(FindIcallFunction(name), nullptr) << name;
}

TEST_F(RendererIcalls, ModesAndSortingReachTheRendererMasked)
{
    MeshRenderer* renderer = NewRenderer("Modes");
    ASSERT_NE(renderer, nullptr);
    RA::Renderer* managed = Wrapper<RA::Renderer>(renderer);
    ASSERT_NE(managed, nullptr);

    // One row writes a value through the managed setter, then reads it back through both the
    // managed getter and the native renderer. Checking both sides shows that the value was changed
    // on its way in, not merely on the way out.
    struct Case
    {
        const char* name;
        std::function<void(int32_t)> set;
        std::function<int32_t()> get;
        std::function<uint32_t()> native;
        // The value handed to the setter, and what both getters must then give.
        int32_t stored, expected;
    };
    // Modes keep just their low bits: 6 is binary 110 and leaves 2, 9 is 1001 and leaves 1, 7 is
    // 111 and leaves 3. The sorting order is clamped instead: 40000 becomes 32767, where cutting
    // it to 16 bits would have given -25536.
    const Case cases[] = {
        {"shadows", [&](int32_t v) { managed->set_shadowCastingMode(RA::Rendering::ShadowCastingMode(v)); },
         [&] { return int32_t(managed->get_shadowCastingMode()); },
         [&] { return renderer->GetCastShadows(); }, 6, 2},
        {"motion vectors",
         [&](int32_t v) { managed->set_motionVectorGenerationMode(RA::MotionVectorGenerationMode(v)); },
         [&] { return int32_t(managed->get_motionVectorGenerationMode()); },
         [&] { return renderer->GetMotionVectors(); }, 2, 2},
        {"light probes", [&](int32_t v) { managed->set_lightProbeUsage(RA::Rendering::LightProbeUsage(v)); },
         [&] { return int32_t(managed->get_lightProbeUsage()); },
         [&] { return renderer->GetLightProbeUsage(); }, 9, 1},
        {"reflection probes",
         [&](int32_t v) { managed->set_reflectionProbeUsage(RA::Rendering::ReflectionProbeUsage(v)); },
         [&] { return int32_t(managed->get_reflectionProbeUsage()); },
         [&] { return renderer->GetReflectionProbeUsage(); }, 7, 3},
        {"sorting order", [&](int32_t v) { managed->set_sortingOrder(v); },
         [&] { return managed->get_sortingOrder(); },
         [&] { return uint32_t(int32_t(renderer->GetSortingOrder())); }, 40000, 32767},
        {"negative sorting order", [&](int32_t v) { managed->set_sortingOrder(v); },
         [&] { return managed->get_sortingOrder(); },
         [&] { return uint32_t(int32_t(renderer->GetSortingOrder())); }, -40000, -32768},
    };
    for (const Case& c : cases)
    {
        c.set(c.stored);
        EXPECT_EQ(c.get(), c.expected) << c.name;
        // The native sorting order is sign-extended before it becomes unsigned, so -32768 is
        // 0xFFFF8000 on both sides of the comparison.
        EXPECT_EQ(c.native(), uint32_t(c.expected)) << c.name;
    }
    EXPECT_EQ(renderer->GetRendererType(), RendererType::kMeshRenderer);
    // Depends on the order of the rows: the last one leaves the sorting order at -32768, and a row
    // added after it that sets the order would change this key.
    EXPECT_EQ(renderer->m_RendererData.sortingKey, 0x80000000u) << "layer 0, order -32768";

    managed->set_receiveShadows(false);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_FALSE(managed->get_receiveShadows());
    managed->set_enabled(false);
    // Disabling takes the renderer out of the scene and enabling puts it back, so the switch does
    // more than store a flag.
    EXPECT_FALSE(renderer->IsInScene());
    EXPECT_FALSE(managed->get_enabled());
    managed->set_enabled(true);
    EXPECT_TRUE(renderer->IsInScene());
}

TEST_F(RendererIcalls, LightmapIndexScaleOffsetAnchorsAndStaticBatch)
{
    MeshRenderer* renderer = NewRenderer("Lightmapped");
    ASSERT_NE(renderer, nullptr);
    RA::Renderer* managed = Wrapper<RA::Renderer>(renderer);
    // Created before the first call that logs, and kept to the end of the test, so its counts
    // cover everything logged from here on.
    LogCapture capture;
    // An index out of range is not clamped: it logs one message and leaves the renderer with -1.
    managed->set_lightmapIndex(70000);
    EXPECT_EQ(managed->get_lightmapIndex(), -1);
    EXPECT_EQ(capture.Count("Lightmap index must be less than 65535"), 1u);
    managed->set_realtimeLightmapIndex(3);
    EXPECT_EQ(managed->get_realtimeLightmapIndex(), 3);
    EXPECT_EQ(renderer->m_RendererData.lightmapIndexDynamic, 3u);

    // The baked and realtime values differ in every component, so writing one into the other's
    // field, or mixing up components, would show.
    managed->set_lightmapScaleOffset(RA::Vector4{0.5f, 0.25f, 0.125f, 2.0f});
    managed->set_realtimeLightmapScaleOffset(RA::Vector4{2.0f, 3.0f, 4.0f, 5.0f});
    EXPECT_EQ(renderer->m_RendererData.lightmapST, Vector4f(0.5f, 0.25f, 0.125f, 2.0f));
    EXPECT_EQ(renderer->m_RendererData.lightmapSTDynamic, Vector4f(2.0f, 3.0f, 4.0f, 5.0f));
    const RA::Vector4 read = managed->get_lightmapScaleOffset();
    EXPECT_EQ(read.w, 2.0f);

    GameObject* anchorObject = NewGameObject("Anchor");
    auto* anchor = static_cast<Transform*>(GameObjectGetTransform(*anchorObject));
    managed->set_probeAnchor(Wrapper<RA::Transform>(anchor));
    // The anchor is held as an instance ID and also registered under that ID, so the setter has to
    // bring both up to date.
    EXPECT_EQ(renderer->m_ProbeAnchor.GetInstanceID(), anchor->GetInstanceID());
    EXPECT_EQ(renderer->GetRegisteredProbeAnchorID(), anchor->GetInstanceID());
    // Pointers can be compared because asking again for the wrapper of the same native object
    // gives the same managed object.
    EXPECT_EQ(managed->get_probeAnchor(), Wrapper<RA::Transform>(anchor));
    // Takes the game object itself, unlike the probe anchor, which takes a transform.
    managed->set_lightProbeProxyVolumeOverride(Wrapper<RA::GameObject>(anchorObject));
    EXPECT_EQ(renderer->m_LightProbeVolumeOverride.GetInstanceID(), anchorObject->GetInstanceID());

    EXPECT_FALSE(managed->get_isPartOfStaticBatch());
    renderer->SetStaticBatchInfo(0, 1);
    EXPECT_TRUE(managed->get_isPartOfStaticBatch());

    // A batched renderer keeps a new scale and offset but warns that its batch ignores it.
    const char* batched = "The renderer Lightmapped is a part of a static batch.";
    // The capture also covers the earlier write of the scale and offset, so zero here means that
    // the count of one below comes from the write after batching.
    EXPECT_EQ(capture.Count(batched), 0u) << "no warning before it was batched";
    managed->set_lightmapScaleOffset(RA::Vector4{4.0f, 3.0f, 2.0f, 1.0f});
    EXPECT_EQ(renderer->m_RendererData.lightmapST, Vector4f(4.0f, 3.0f, 2.0f, 1.0f));
    EXPECT_EQ(capture.Count(batched), 1u);
}

TEST_F(RendererIcalls, SharedMaterialsAndTheRenderersOwnInstances)
{
    MeshRenderer* renderer = NewRenderer("Materials");
    ASSERT_NE(renderer, nullptr);
    RA::Renderer* managed = Wrapper<RA::Renderer>(renderer);
    Material* stone = NewNamedMaterial("Stone");
    Material* moss = NewNamedMaterial("Moss");
    // The slots are created first, so that indices 0 and 1 exist when the materials are put in.
    renderer->SetMaterialCount(2);
    renderer->SetMaterialAt(PPtr<Material>(stone), 0);
    renderer->SetMaterialAt(PPtr<Material>(moss), 1);

    scripting::Array* shared = managed->get_sharedMaterials();
    ASSERT_EQ(GetArrayLengthSafe(ScriptingArrayPtr(shared)), 2u);
    // The single shared material is the one in slot 0, handed out as it is and not copied.
    EXPECT_EQ(managed->get_sharedMaterial(), Wrapper<RA::Material>(stone));

    // The array goes onto another renderer slot for slot.
    MeshRenderer* other = NewRenderer("Other");
    ASSERT_NE(other, nullptr);
    Wrapper<RA::Renderer>(other)->set_sharedMaterials(shared);
    ASSERT_EQ(other->GetMaterialCount(), 2);
    // Looking at slot 1 shows that the order was kept as well as the count.
    EXPECT_EQ(other->GetMaterial(1).GetInstanceID(), moss->GetInstanceID());
    // A null array is refused and the slots stay.
    ScriptingExceptionPtr refused =
        enginetests::CatchManaged([&] { Wrapper<RA::Renderer>(other)->set_sharedMaterials(nullptr); });
    EXPECT_EQ(enginetests::ExceptionClassName(refused), "System.ArgumentNullException");
    EXPECT_EQ(enginetests::ExceptionParamName(refused), "m");
    // The null array is refused before any slot is touched, so both materials are still in place.
    EXPECT_EQ(other->GetMaterialCount(), 2);
    // An empty array empties them; a renderer without slots gets one for the material setter.
    Wrapper<RA::Renderer>(other)->set_sharedMaterials(
        NewManagedArray(ClassForNativeType(Material::GetClassRuntimeType()), sizeof(ScriptingObjectPtr), 0));
    EXPECT_EQ(other->GetMaterialCount(), 0);
    // There is no slot 0 to write to at this point, so the setter has to grow the list to one
    // slot.
    Wrapper<RA::Renderer>(other)->set_sharedMaterial(Wrapper<RA::Material>(moss));
    ASSERT_EQ(other->GetMaterialCount(), 1);
    EXPECT_EQ(other->GetMaterial(0).GetInstanceID(), moss->GetInstanceID());

    // The first read of material makes the renderer's own copy and keeps it in the slot.
    RA::Material* own = managed->get_material();
    Object* instance = NativePtrFromManagedObject(ScriptingObjectPtr(own));
    ASSERT_NE(instance, nullptr);
    // The copy was made by the renderer and not by NewNamedMaterial, so the test has to register
    // it for destruction itself.
    DestroyAtTearDown(instance->GetInstanceID());
    EXPECT_STREQ(instance->GetName(), "Stone (Instance)");
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), instance->GetInstanceID());
    // The second read finds the renderer's own instance in the slot and returns it, rather than
    // copying the copy.
    EXPECT_EQ(managed->get_material(), own) << "the copy is made once";
    // Just the first slot is replaced; the material in slot 1 stays shared.
    EXPECT_EQ(renderer->GetMaterial(1).GetInstanceID(), moss->GetInstanceID());
}

TEST_F(RendererIcalls, AReceiverOfAnotherClassIsRefused)
{
    GameObject* gameObject = NewGameObject("NotARenderer");
    // This wraps a Transform but is typed as a Renderer, so the calls compile and the mismatch can
    // be found only when they run.
    auto* wrong = Wrapper<RA::Renderer>(GameObjectGetTransform(*gameObject));
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { wrong->get_enabled(); })),
              "System.NullReferenceException");
    // The setter is tried as well as the getter, and both report the wrong class as a null
    // reference.
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { wrong->set_sortingOrder(3); })),
              "System.NullReferenceException");
}
} // namespace
