/*
 * Checks the blend shape binding at three depths: name lookup and value access on a binding object
 * used directly, registration with an animation module, and one curve bound through the real
 * registry. The binding reaches renderers through four access functions, which the fixture points
 * at maps it owns, so box renderers can play the part of skinned ones. SetUp installs those
 * functions and builds a mesh with three named channels; TearDown takes everything out again. A
 * weight written through the binding thus lands in the fake's vectors, where the tests read it
 * back.
 */
#include "Runtime/Graphics/Renderers/BlendshapePropertyBinding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShaping.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
// Stands in for the skinned mesh renderer: the box renderers of the test are the renderers, each
// with a mesh and a weights array.
struct FakeRenderers
{
    // Being a key here is what makes a component count as a renderer for AsRenderer.
    std::map<Component*, Mesh*> meshes;
    std::map<Component*, std::vector<float>> weights;
    std::vector<std::string> log;
};
// The access functions take no context argument, so they find the current test's maps through this
// pointer. SetUp sets it before installing them and TearDown clears it after removing them.
FakeRenderers* s_Fake = nullptr;

// A box renderer passes the cast but still gives null when it has no mesh entry, as "Plain" does.
// The lookup uses count because operator[] would add the missing entry.
Component* AsRenderer(Object& target)
{
    Component* component = dynamic_cast<TestBoxRenderer*>(&target);
    return component != nullptr && s_Fake->meshes.count(component) != 0 ? component : nullptr;
}
Mesh* GetMesh(Component& renderer)
{
    return s_Fake->meshes[&renderer];
}
// A channel past the end of the vector reads as 0, so a weight that was never written needs no
// entry. The sign is tested before the cast to size_t, which would turn -1 into a huge index.
float GetWeight(Component& renderer, int32_t channel)
{
    const std::vector<float>& weights = s_Fake->weights[&renderer];
    return channel >= 0 && size_t(channel) < weights.size() ? weights[size_t(channel)] : 0.0f;
}
// Grows the vector just far enough: writing channel 2 of an empty one gives {0, 0, value}. The log
// entry lets a test count the writes.
void SetWeight(Component& renderer, int32_t channel, float value)
{
    std::vector<float>& weights = s_Fake->weights[&renderer];
    if (weights.size() <= size_t(channel))
        weights.resize(size_t(channel) + 1, 0.0f);
    weights[size_t(channel)] = value;
    s_Fake->log.push_back("set " + std::to_string(channel));
}

// Keeps the arguments of each registration and does nothing else, so a test can tell how often and
// with what the binding was registered.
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

class BlendshapePropertyBindingTest : public RendererTestBase
{
protected:
    void SetUp() override
    {
        RendererTestBase::SetUp();
        // The engine's start made the skinned renderer's binding; these tests make their own.
        DestroyBlendshapePropertyBinding();
        s_Fake = &fake;
        BlendShapeRendererAccess access;
        access.asRenderer = AsRenderer;
        access.getMesh = GetMesh;
        access.getWeight = GetWeight;
        access.setWeight = SetWeight;
        SetBlendShapeRendererAccess(&access);
        mesh = static_cast<Mesh*>(ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0,
                                                        kMemBaseObject, kCreateObjectDefault));
        // The order sets the indexes the tests expect: smile is 0, frown 1 and Blink 2.
        for (const char* name : {"smile", "frown", "Blink"})
        {
            MeshBlendShapeChannel channel;
            channel.name = core::string(name);
            channel.nameHash = BlendShapeNameHash(name, std::strlen(name));
            mesh->m_Shapes.channels.push_back(channel);
        }
        renderer = AddBoxRenderer("Face");
        // Only "Face" gets a mesh entry; "Plain" is left out on purpose.
        fake.meshes[renderer] = mesh;
        other = AddBoxRenderer("Plain"); // not a skinned renderer
    }
    void TearDown() override
    {
        SetBlendShapeRendererAccess(nullptr);
        DestroyBlendshapePropertyBinding();
        // The registration test leaves the address of a local object in this slot, and that object
        // ended with the test body, so the slot is emptied before the base teardown runs.
        SetIAnimation(nullptr);
        DeleteObjectInternal(mesh);
        s_Fake = nullptr;
        RendererTestBase::TearDown();
    }

    FakeRenderers fake;
    // A private instance that is not registered anywhere; the first three tests call it directly.
    BlendshapePropertyBinding binding;
    Mesh* mesh = nullptr;
    TestBoxRenderer* renderer = nullptr;
    TestBoxRenderer* other = nullptr;
};

std::string Text(const core::string& s)
{
    return std::string(s.data(), s.size());
}

// Resolving and binding fail for different reasons. Resolving looks at the text alone, so
// "blendShape.wink" succeeds and yields a hash; binding then searches the renderer's mesh and
// returns null because no channel has that hash.
TEST_F(BlendshapePropertyBindingTest, AttributesBindToTheChannelWithTheNamesCrc)
{
    struct Case
    {
        const char* attribute;
        bool objectReference;
        bool resolves;
        int32_t channel; // -1: does not bind
    } cases[] = {
        {"blendShape.frown", false, true, 1},
        {"blendShape.Blink", false, true, 2},
        {"blendshape.frown", false, false, -1}, // the prefix is case-sensitive
        {"blendShape.frown", true, false, -1},  // object references are not animated
        {"blendShape.wink", false, true, -1},   // no such channel
        {"frown", false, false, -1},
        {"blendShape.", false, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding generic;
        EXPECT_EQ(binding.ResolveAttribute(c.attribute, c.objectReference, generic), c.resolves);
        if (!c.resolves)
            continue;
        // Skips the prefix, so "blendShape.frown" leaves "frown", which is the text SetUp hashed
        // for the channel.
        const char* name = c.attribute + std::strlen(kBlendShapeAttributePrefix);
        EXPECT_EQ(generic.attribute, BlendShapeNameHash(name, std::strlen(name)));
        BoundCurve bound;
        const AnimationValueType* type = binding.BindAttribute(*renderer, generic, bound);
        if (c.channel < 0)
        {
            EXPECT_EQ(type, nullptr);
            continue;
        }
        EXPECT_EQ(type, &kAnimationFloatType);
        EXPECT_EQ(bound.bindingIndex, c.channel);
        EXPECT_EQ(bound.targetObject, renderer);
        // Another component has no mesh to bind to.
        BoundCurve none;
        EXPECT_EQ(binding.BindAttribute(*other, generic, none), nullptr);
    }
}

// The bound curve is filled in by hand, so this covers reading and writing without the name
// lookup.
TEST_F(BlendshapePropertyBindingTest, ValuesGoThroughTheRendererWeights)
{
    BoundCurve bound;
    bound.bindingIndex = 2;
    bound.targetObject = renderer;
    // No weight is stored yet, so the read is out of range and gives 0.
    EXPECT_EQ(binding.GetValue(bound), 0.0f);
    binding.SetValue(bound, 40.0f);
    EXPECT_EQ(binding.GetValue(bound), 40.0f);
    EXPECT_EQ(fake.weights[renderer], (std::vector<float>{0, 0, 40}));
    binding.SetObjectValue(bound, 123);
    EXPECT_EQ(binding.GetObjectValue(bound), 0);
    // A single entry shows that neither the reads nor SetObjectValue wrote a weight.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"set 2"}));
}

TEST_F(BlendshapePropertyBindingTest, PropertyPathsMapToAttributesAndBack)
{
    EXPECT_EQ(
        Text(binding.SerializedPropertyPathToCurveAttribute(*renderer, "m_BlendShapeWeights.Array.data[2]")),
        "blendShape.Blink");
    // None of these names a usable channel: 3 is one past the last of three, the next has no
    // number, -1 is negative, 99999999999 does not fit in 32 bits, and the last two are other
    // properties.
    for (const char* path :
         {"m_BlendShapeWeights.Array.data[3]", "m_BlendShapeWeights.Array.data[]",
          "m_BlendShapeWeights.Array.data[-1]", "m_BlendShapeWeights.Array.data[99999999999]",
          "m_Materials.Array.data[0]", "m_BlendShapeWeights.Array.size"})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(Text(binding.SerializedPropertyPathToCurveAttribute(*renderer, path)), "");
    }
    EXPECT_EQ(
        Text(binding.SerializedPropertyPathToCurveAttribute(*other, "m_BlendShapeWeights.Array.data[0]")),
        "");

    // The way back starts from a hash, so the channel's index has to be found in the renderer's
    // mesh.
    GenericBinding generic;
    ASSERT_TRUE(binding.ResolveAttribute("blendShape.Blink", false, generic));
    EXPECT_EQ(Text(binding.CurveAttributeToSerializedPropertyPath(*renderer, generic)),
              "m_BlendShapeWeights.Array.data[2]");
}

TEST_F(BlendshapePropertyBindingTest, RegistrationNeedsTheAnimationModule)
{
    // The engine's start put the animation module in its slot; take it out.
    SetIAnimation(nullptr);
    EXPECT_FALSE(CreateBlendshapePropertyBinding(TestBoxRenderer::GetClassRuntimeType()));
    RecordingAnimation animation;
    SetIAnimation(&animation);
    EXPECT_FALSE(CreateBlendshapePropertyBinding(nullptr));
    EXPECT_TRUE(CreateBlendshapePropertyBinding(TestBoxRenderer::GetClassRuntimeType()));
    // A second creation fails while the first binding exists. The size check below shows that it
    // registered nothing either.
    EXPECT_FALSE(CreateBlendshapePropertyBinding(TestBoxRenderer::GetClassRuntimeType()));
    ASSERT_EQ(animation.registered.size(), 1u);
    EXPECT_EQ(animation.registered[0].kind, 20);
    EXPECT_EQ(animation.registered[0].binding, GetBlendshapePropertyBinding());
    DestroyBlendshapePropertyBinding();
    EXPECT_EQ(GetBlendshapePropertyBinding(), nullptr);
}
TEST_F(BlendshapePropertyBindingTest, RegistersWithTheStartedAnimationModuleForCurvesToBind)
{
    ASSERT_NE(GetIAnimation(), nullptr);
    ASSERT_TRUE(CreateBlendshapePropertyBinding(TestBoxRenderer::GetClassRuntimeType()));
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->GetBinding(kBlendshapeBindingKind), GetBlendshapePropertyBinding());
    // Every renderer class also carries the renderer-wide bindings registered at start, so the
    // class maps to more than one kind; the curve below names the kind it binds through.

    // A curve on "blendShape.Blink" of the renderer's game object binds through it and writes the weight.
    GenericBinding curve;
    ASSERT_TRUE(GetBlendshapePropertyBinding()->ResolveAttribute("blendShape.Blink", false, curve));
    curve.typeID = TestBoxRenderer::GetClassRuntimeType()->persistentTypeID;
    curve.customType = kBlendshapeBindingKind;
    BoundProperty bound;
    // The call gets the game object, not the renderer; the targetObject check shows that the
    // component was found from the curve's type.
    ASSERT_TRUE(BindValue(*registry, curve, *renderer->GetGameObjectPtr(), bound));
    EXPECT_EQ(bound.valueType, BoundValueType::kCustom);
    EXPECT_EQ(bound.targetObject, renderer);
    // The write runs through the registered binding to SetWeight in the fake, and the read returns
    // through GetWeight.
    SetFloatValue(bound, 42.0f);
    EXPECT_EQ(GetFloatValue(bound), 42.0f);
}
} // namespace
