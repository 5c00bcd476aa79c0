/*
 * Checks how animation curves reach a renderer: its material slots, its shader property overrides,
 * its receive-shadows flag and its sorting order. The parsing and rounding tests call plain
 * functions. The binding tests take a path through ResolveAttribute and BindAttribute to a bound
 * curve, then read and write through that curve and look at a box renderer and its materials. The
 * bindings and the animation module are global, so TearDown puts the saved module back and makes
 * new bindings for it. The last two tests cover when the bindings are handed to a module.
 */
#include "Runtime/Graphics/Renderers/RendererAnimationBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// An animation module that only writes down each registration, in call order. It keeps the binding
// pointers without owning them, so they are good only until the bindings are destroyed.
class RecordingAnimation : public IAnimation
{
public:
    void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t kind,
                                  IAnimationBinding* binding) override
    {
        registered.push_back({type, kind, binding});
    }
    struct Call
    {
        const RuntimeTypeRecord* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    std::vector<Call> registered;
};

class RendererAnimationBindingsTest : public RendererTestBase
{
protected:
    void SetUp() override
    {
        RendererTestBase::SetUp();
        savedAnimation = GetIAnimation();
        renderer = AddBoxRenderer("Animated");
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override
    {
        for (Material* material : materials)
            DeleteObjectInternal(material);
        // Back to the engine's state: its module, holding bindings made for it.
        SetIAnimation(savedAnimation);
        // The order matters. The saved module is set first, because making bindings registers them
        // at once with the module in place. The old bindings must go before that, since Create on
        // existing ones registers nothing more.
        DestroyRendererAnimationBindings();
        CreateRendererAnimationBindings(Renderer::GetClassRuntimeType());
        RendererTestBase::TearDown();
    }

    Material* NewMaterial()
    {
        auto* material = static_cast<Material*>(ProduceObjectFromType(
            nullptr, Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        materials.push_back(material);
        return material;
    }

    // Takes a path through both steps of binding: ResolveAttribute turns the text into a
    // GenericBinding, and BindAttribute ties that to the renderer and fills the BoundCurve. The
    // checks don't stop the test, so after a failure the returned curve may be unbound.
    template <class Binding>
    BoundCurve Bind(const Binding& binding, const char* path, bool objectReference)
    {
        GenericBinding generic;
        BoundCurve bound;
        EXPECT_TRUE(binding.ResolveAttribute(path, objectReference, generic)) << path;
        EXPECT_NE(binding.BindAttribute(*renderer, generic, bound), nullptr) << path;
        return bound;
    }

    IAnimation* savedAnimation = nullptr;
    TestBoxRenderer* renderer = nullptr;
    std::vector<Material*> materials;
};

constexpr uint32_t kColorHash = 0x0DAF8B71u;      // CRC-32 of "_Color", low 28 bits
constexpr uint32_t kGlossinessHash = 0x03D467DDu; // CRC-32 of "_Glossiness", low 28 bits

TEST(RendererAnimationPaths, MaterialReferencePaths)
{
    struct Case
    {
        const char* path;
        bool objectReference;
        bool binds;
        int32_t index;
    };
    // Only a whole, closed, non-negative index that fits the type is taken, and only for an object
    // reference curve; the same path with false in the third row is refused. 99999999999 is past
    // the largest int32_t, 2147483647.
    const Case cases[] = {
        {"m_Materials.Array.data[2]", true, true, 2},
        {"m_Materials.Array.data[0]", true, true, 0},
        {"m_Materials.Array.data[2]", false, false, 0},
        {"m_Materials.Array.data[]", true, false, 0},
        {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[3", true, false, 0},
        {"m_Materials.Array.data[x]", true, false, 0},
        {"m_Materials.Array.data[99999999999]", true, false, 0},
        {"m_Material.Array.data[1]", true, false, 0},
        {"", true, false, 0},
        {nullptr, true, false, 0},
    };
    for (const Case& c : cases)
    {
        // A value no row expects: a refused path has to leave the output as it was, so -7 must
        // still be there afterwards.
        int32_t index = -7;
        EXPECT_EQ(ParseRendererMaterialReferencePath(c.path, c.objectReference, index), c.binds)
            << (c.path != nullptr ? c.path : "(null)");
        EXPECT_EQ(index, c.binds ? c.index : -7) << (c.path != nullptr ? c.path : "(null)");
    }
}

TEST(RendererAnimationPaths, MaterialPropertyPathsCarryHashComponentAndKind)
{
    struct Case
    {
        const char* path;
        bool objectReference;
        bool binds;
        uint32_t bound;
    };
    // The low 28 bits hold the name hash, bits 28 and 29 the component, bit 30 marks the r, g, b,
    // a spelling and bit 31 a property without a component. So _Color.a is 0x0DAF8B71 with 3 << 28
    // and 1 << 30 added, 0x7DAF8B71, while _Color.w, the same component, is 0x3DAF8B71.
    const Case cases[] = {
        {"material._Color.a", false, true, kColorHash | (3u << 28) | (1u << 30)},
        {"material._Color.r", false, true, kColorHash | (1u << 30)},
        {"material._Color.x", false, true, kColorHash},
        {"material._Color.g", false, true, kColorHash | (1u << 28) | (1u << 30)},
        {"material._Color.z", false, true, kColorHash | (2u << 28)},
        {"material._Color.w", false, true, kColorHash | (3u << 28)},
        {"material._Glossiness", false, true, kGlossinessHash | (1u << 31)},
        {"material._Color.q", false, false, 0},
        {"material._Color.xy", false, false, 0},
        {"material._Color.", false, false, 0},
        {"material..x", false, false, 0},
        {"material.", false, false, 0},
        {"material._Glossiness", true, false, 0},
        {"materials._Color.r", false, false, 0},
        {nullptr, false, false, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t bound = 0xDEADBEEFu;
        EXPECT_EQ(ParseRendererMaterialPropertyPath(c.path, c.objectReference, bound), c.binds)
            << (c.path != nullptr ? c.path : "(null)");
        EXPECT_EQ(bound, c.binds ? c.bound : 0xDEADBEEFu) << (c.path != nullptr ? c.path : "(null)");
    }
}

TEST(RendererAnimationPaths, AnimatedSortingOrderRoundsHalfUpAndStaysDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The results match floor(value + 0.5) cut to 16 bits: -2.5 gives floor(-2.0) = -2 and -2.51
    // gives floor(-2.01) = -3. 65537 wraps to 1, and 32767.6 rounds up to 32768, which wraps to
    // -32768. NaN, the infinities and values as large as 1e20 give 0, because converting those to
    // an integer directly would be undefined.
    const struct
    {
        float value;
        int16_t order;
    } cases[] = {
        {2.5f, 3},     {-2.5f, -2},     {2.49f, 2},         {-2.51f, -3},        {0.0f, 0}, {-0.5f, 0},
        {-0.51f, -1},  {nan, 0},        {1e20f, 0},         {-1e20f, 0},         {inf, 0},  {-inf, 0},
        {65537.0f, 1}, {-65537.0f, -1}, {32767.6f, -32768}, {-32768.0f, -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RendererSortingOrderFromAnimatedFloat(c.value), c.order) << c.value;
}

TEST_F(RendererAnimationBindingsTest, MaterialReferencesPastTheListBindButChangeNothing)
{
    RendererAnimationBinding* binding = GetRendererAnimationBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->GetReferencedType(), Material::GetClassRuntimeType());
    Material* first = NewMaterial();
    Material* second = NewMaterial();
    Material* swapped = NewMaterial();
    renderer->SetMaterialCount(2);
    renderer->SetMaterialAt(PPtr<Material>(first), 0);
    renderer->SetMaterialAt(PPtr<Material>(second), 1);

    const BoundCurve slot1 = Bind(*binding, "m_Materials.Array.data[1]", true);
    EXPECT_EQ(slot1.bindingIndex, 1);
    EXPECT_EQ(binding->GetObjectValue(slot1), second->GetInstanceID());
    binding->SetObjectValue(slot1, swapped->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(1).GetInstanceID(), swapped->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), first->GetInstanceID());

    // A curve may name a slot the renderer doesn't have. Binding still succeeds, reading gives
    // instance ID 0, and writing is dropped without growing the list.
    const BoundCurve slot2 = Bind(*binding, "m_Materials.Array.data[2]", true);
    EXPECT_EQ(slot2.bindingIndex, 2);
    EXPECT_EQ(binding->GetObjectValue(slot2), 0);
    binding->SetObjectValue(slot2, first->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(binding->GetValue(slot2), 0.0f);

    GenericBinding generic;
    generic.attribute = 3;
    EXPECT_STREQ(binding->CurveAttributeToSerializedPropertyPath(*renderer, generic).c_str(),
                 "m_Materials.Array.data[3]");
}

TEST_F(RendererAnimationBindingsTest, MaterialPropertiesReadTheOverridesThenTheFirstMaterialThatHasThem)
{
    RendererMaterialAnimationBinding* binding = GetRendererMaterialAnimationBinding();
    ASSERT_NE(binding, nullptr);
    const int32_t colour = FastPropertyNameFromString("_Color");
    const int32_t glossiness = FastPropertyNameFromString("_Glossiness");
    Material* plain = NewMaterial(); // has neither property
    Material* tinted = NewMaterial();
    MaterialSetColor(*tinted, colour, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    Material* glossy = NewMaterial();
    MaterialSetColor(*glossy, colour, ColorRGBAf(0.9f, 0.9f, 0.9f, 0.9f));
    MaterialSetFloatProperty(*glossy, glossiness, 0.25f);
    // The order is the point: slot 0 has neither property and must be passed over, and slots 1 and
    // 2 both have _Color, so reading 0.4 and not 0.9 shows that the first material with the
    // property wins.
    renderer->SetMaterialCount(3);
    renderer->SetMaterialAt(PPtr<Material>(plain), 0);
    renderer->SetMaterialAt(PPtr<Material>(tinted), 1);
    renderer->SetMaterialAt(PPtr<Material>(glossy), 2);

    const BoundCurve alpha = Bind(*binding, "material._Color.a", false);
    const BoundCurve green = Bind(*binding, "material._Color.y", false);
    const BoundCurve gloss = Bind(*binding, "material._Glossiness", false);
    // Binding replaces the 28-bit hash with the property's ID, here the value
    // FastPropertyNameFromString returned, and keeps the component and kind bits above it.
    EXPECT_EQ(uint32_t(alpha.bindingIndex) & kMaterialBindingIDMask, uint32_t(colour));
    EXPECT_EQ(uint32_t(alpha.bindingIndex) & ~kMaterialBindingIDMask, (3u << 28) | kMaterialBindingColorBit);
    EXPECT_EQ(uint32_t(gloss.bindingIndex), uint32_t(glossiness) | kMaterialBindingScalarBit);

    ASSERT_EQ(renderer->GetCustomProperties(), nullptr);
    EXPECT_FLOAT_EQ(binding->GetValue(alpha), 0.4f);
    EXPECT_FLOAT_EQ(binding->GetValue(green), 0.2f);
    EXPECT_FLOAT_EQ(binding->GetValue(gloss), 0.25f);

    // Writing one component makes the overrides, starting from the material's vector.
    binding->SetValue(alpha, 0.75f);
    ASSERT_NE(renderer->GetCustomProperties(), nullptr);
    EXPECT_FLOAT_EQ(binding->GetValue(alpha), 0.75f);
    // Only alpha was written. Had the new overrides started from zeros, green would now read 0 and
    // not the material's 0.2.
    EXPECT_FLOAT_EQ(binding->GetValue(green), 0.2f);
    // The overrides hold no glossiness: the material still answers.
    EXPECT_FLOAT_EQ(binding->GetValue(gloss), 0.25f);
    binding->SetValue(gloss, 0.5f);
    EXPECT_FLOAT_EQ(binding->GetValue(gloss), 0.5f);
    // The materials themselves are untouched.
    EXPECT_FLOAT_EQ(MaterialGetFloat(*glossy, glossiness), 0.25f);
    EXPECT_FLOAT_EQ(MaterialGetColor(*tinted, colour).a, 0.4f);
    EXPECT_FALSE(MaterialHasProperty(*plain, glossiness));

    // A property no material has reads 0.
    const BoundCurve missing = Bind(*binding, "material._NotOnAnyMaterial", false);
    EXPECT_EQ(binding->GetValue(missing), 0.0f);
}

TEST_F(RendererAnimationBindingsTest, WritingSharedOverridesCopiesThemFirst)
{
    RendererMaterialAnimationBinding* binding = GetRendererMaterialAnimationBinding();
    ASSERT_NE(binding, nullptr);
    const int32_t glossiness = FastPropertyNameFromString("_Glossiness");
    // The test holds the first reference and the renderer takes a second, so the sheet counts as
    // shared when the curve is written.
    ShaderPropertySheet* shared = ShaderPropertySheet::Create(kMemShader);
    ASSERT_NE(shared, nullptr);
    shared->SetFloat(glossiness, 0.125f);
    renderer->SetCustomProperties(shared);
    ASSERT_EQ(shared->GetRefCount(), 2);

    const BoundCurve gloss = Bind(*binding, "material._Glossiness", false);
    EXPECT_FLOAT_EQ(binding->GetValue(gloss), 0.125f);
    binding->SetValue(gloss, 0.875f);
    EXPECT_NE(renderer->GetCustomProperties(), shared);
    EXPECT_FLOAT_EQ(binding->GetValue(gloss), 0.875f);
    // The renderer has let go of the shared sheet for its own copy; only the test's reference is
    // left, and the value in the sheet is still 0.125.
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_FLOAT_EQ(shared->GetFloat(shared->Find(glossiness, ShaderPropertyKind::Float)), 0.125f);
    // Now the renderer's own sheet is changed in place.
    const ShaderPropertySheet* own = renderer->GetCustomProperties();
    binding->SetValue(gloss, 0.5f);
    EXPECT_EQ(renderer->GetCustomProperties(), own);
    shared->Release();
    renderer->SetCustomProperties(nullptr);
    EXPECT_EQ(renderer->GetCustomProperties(), nullptr);
}

// Records the emission colours the realtime GI runtime is handed.
class EmissionRecordingGI : public IEnlighten
{
public:
    void SetRendererEmissionColor(Object& target, const float color[4]) override
    {
        renderers.push_back(target.GetInstanceID());
        colours.push_back({color[0], color[1], color[2], color[3]});
    }
    std::vector<int32_t> renderers;
    std::vector<std::vector<float>> colours;
};

TEST_F(RendererAnimationBindingsTest, TheEmissionColourGoesToTheGIRuntimeOnceItsBlueIsWritten)
{
    RendererMaterialAnimationBinding* binding = GetRendererMaterialAnimationBinding();
    ASSERT_NE(binding, nullptr);
    EmissionRecordingGI gi;
    SetIEnlighten(&gi);
    // 3 stands for a realtime lightmap in use; with 0xFFFE or 0xFFFF, tried further down, nothing
    // is sent.
    renderer->m_RendererData.lightmapIndexDynamic = 3;
    const BoundCurve red = Bind(*binding, "material._EmissionColor.r", false);
    const BoundCurve green = Bind(*binding, "material._EmissionColor.g", false);
    const BoundCurve blue = Bind(*binding, "material._EmissionColor.b", false);
    const BoundCurve colourBlue = Bind(*binding, "material._Color.b", false);
    // Each component is written by its own curve, so sending on each write would send half-changed
    // colours. Blue comes last here, and the one message carries the values of all three writes;
    // alpha was never written and is 0.
    binding->SetValue(red, 0.25f);
    binding->SetValue(green, 0.5f);
    EXPECT_TRUE(gi.renderers.empty()) << "sent with the third component only";
    binding->SetValue(blue, 0.75f);
    binding->SetValue(colourBlue, 1.0f); // another property: nothing
    ASSERT_EQ(gi.renderers, std::vector<int32_t>{renderer->GetInstanceID()});
    EXPECT_EQ(gi.colours[0], (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
    // Without a realtime lightmap (either reserved index) the runtime hears nothing.
    for (uint16_t none : {uint16_t(0xFFFE), uint16_t(0xFFFF)})
    {
        renderer->m_RendererData.lightmapIndexDynamic = none;
        binding->SetValue(blue, 0.125f);
    }
    EXPECT_EQ(gi.renderers.size(), 1u);
    // gi is a local object, so it must be uninstalled before the test returns. The index then goes
    // back to 3, so that the missing runtime is the only reason for nothing to be sent.
    SetIEnlighten(nullptr);
    renderer->m_RendererData.lightmapIndexDynamic = 3;
    binding->SetValue(blue, 0.5f); // no runtime: the value is still written
    EXPECT_FLOAT_EQ(binding->GetValue(blue), 0.5f);
}

TEST_F(RendererAnimationBindingsTest, UnparsedHashesAndOtherObjectsDoNotBind)
{
    RendererMaterialAnimationBinding* binding = GetRendererMaterialAnimationBinding();
    ASSERT_NE(binding, nullptr);
    GenericBinding generic;
    // The hash is made without ResolveAttribute, so its name was never registered and
    // BindAttribute can't turn it into a property ID. The _NotOnAnyMaterial path above binds
    // because it was resolved from text first.
    generic.attribute = FastPropertyNameHash("_NeverRegisteredAnywhere") | kMaterialBindingScalarBit;
    BoundCurve bound;
    EXPECT_EQ(binding->BindAttribute(*renderer, generic, bound), nullptr);
    Material* material = NewMaterial();
    ASSERT_TRUE(binding->ResolveAttribute("material._Glossiness", false, generic));
    EXPECT_EQ(binding->BindAttribute(*material, generic, bound), nullptr);
    EXPECT_EQ(GetRendererAnimationBinding()->BindAttribute(*material, generic, bound), nullptr);
}

TEST_F(RendererAnimationBindingsTest, ReceiveShadowsAndSortingOrderThroughTheGenericBinding)
{
    GenericPropertyBinding* binding = GetRendererGenericBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->GetCount(), 2);
    // The generic binding leaves the target to the animation system, which sets the component.
    BoundCurve shadows = Bind(*binding, "m_ReceiveShadows", false);
    BoundCurve order = Bind(*binding, "m_SortingOrder", false);
    shadows.targetObject = renderer;
    order.targetObject = renderer;

    // The flag counts as set when the value is more than about 0.001 away from zero on either
    // side: -0.002 sets it, -0.0009 doesn't. Reading back gives exactly 1 or 0, not the value
    // written.
    const struct
    {
        float value;
        bool receives;
    } shadowCases[] = {{1.0f, true}, {0.0005f, false}, {-0.002f, true}, {-0.0009f, false}, {0.0011f, true}};
    for (const auto& c : shadowCases)
    {
        binding->SetValue(shadows, c.value);
        EXPECT_EQ(renderer->GetReceiveShadows(), c.receives) << c.value;
        EXPECT_EQ(binding->GetValue(shadows), c.receives ? 1.0f : 0.0f) << c.value;
    }

    // The sorting key changes by the same amount as the order. Both comparisons start from the key
    // at order 0, so after -2.5, which rounds to -2, the key is 2 below the start and not 2 below
    // the previous one.
    const uint32_t keyBefore = uint32_t(renderer->GetSortingData());
    binding->SetValue(order, 2.5f);
    EXPECT_EQ(renderer->GetSortingOrder(), 3);
    EXPECT_EQ(binding->GetValue(order), 3.0f);
    EXPECT_EQ(uint32_t(renderer->GetSortingData()), keyBefore + 3);
    binding->SetValue(order, -2.5f);
    EXPECT_EQ(renderer->GetSortingOrder(), -2);
    EXPECT_EQ(uint32_t(renderer->GetSortingData()), keyBefore - 2);
}

TEST_F(RendererAnimationBindingsTest, BindingsRegisterWhenAModuleIsInstalledLater)
{
    SetIAnimation(nullptr);
    DestroyRendererAnimationBindings();
    EXPECT_EQ(GetRendererAnimationBinding(), nullptr);
    // Without a module the bindings are made but handed to nobody, with no error.
    CreateRendererAnimationBindings(Renderer::GetClassRuntimeType());
    ASSERT_NE(GetRendererAnimationBinding(), nullptr);
    ASSERT_NE(GetRendererMaterialAnimationBinding(), nullptr);
    ASSERT_NE(GetRendererGenericBinding(), nullptr);

    RecordingAnimation animation;
    SetIAnimation(&animation);
    // A renderer awaking after the module arrived hands them over, once.
    ASSERT_NE(AddBoxRenderer("Later"), nullptr);
    ASSERT_NE(AddBoxRenderer("Later still"), nullptr);
    RegisterRendererAnimationBindingsIfNeeded();
    ASSERT_EQ(animation.registered.size(), 3u);
    // expected and kinds go together by position, so this also fixes the order in which the three
    // are registered.
    const IAnimationBinding* expected[] = {
        GetRendererAnimationBinding(), GetRendererMaterialAnimationBinding(), GetRendererGenericBinding()};
    const int32_t kinds[] = {21, 22, 26};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(animation.registered[i].type, Renderer::GetClassRuntimeType());
        EXPECT_EQ(animation.registered[i].kind, kinds[i]);
        EXPECT_EQ(animation.registered[i].binding, expected[i]);
    }

    // Made while a module is present: registered at once.
    RecordingAnimation other;
    // No renderer awakes from here on, so the three registrations can only come from Create
    // itself. The second Create finds bindings in place and adds none.
    SetIAnimation(&other);
    DestroyRendererAnimationBindings();
    CreateRendererAnimationBindings(Renderer::GetClassRuntimeType());
    EXPECT_EQ(other.registered.size(), 3u);
    CreateRendererAnimationBindings(Renderer::GetClassRuntimeType());
    EXPECT_EQ(other.registered.size(), 3u);
}

// A module stopped and started again may be made at the address the stopped one had (its registry
// emptied at the stop): the bindings go to the new module all the same.
TEST_F(RendererAnimationBindingsTest, BindingsRegisterWithAModuleMadeAgainAtTheSameAddress)
{
    // Both modules are built in this one buffer, which makes their addresses equal by
    // construction; two ordinary allocations might or might not land in the same place.
    alignas(RecordingAnimation) unsigned char storage[sizeof(RecordingAnimation)];
    auto* first = new (storage) RecordingAnimation();
    SetIAnimation(first);
    RegisterRendererAnimationBindingsIfNeeded();
    ASSERT_EQ(first->registered.size(), 3u);

    // Stopped and made again in the same place, with no renderer awaking in between.
    SetIAnimation(nullptr);
    first->~RecordingAnimation();
    auto* second = new (storage) RecordingAnimation();
    SetIAnimation(second);
    RegisterRendererAnimationBindingsIfNeeded();
    // Remembering only the module's address would see no change here and register nothing.
    EXPECT_EQ(second->registered.size(), 3u);
    RegisterRendererAnimationBindingsIfNeeded();
    EXPECT_EQ(second->registered.size(), 3u) << "once per module";
    // The saved module goes back before second is destroyed, as TearDown runs only after the
    // storage is gone.
    SetIAnimation(savedAnimation);
    second->~RecordingAnimation();
}
} // namespace
