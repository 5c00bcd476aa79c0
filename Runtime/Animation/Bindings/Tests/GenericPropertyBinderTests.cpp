/*
 * Tests the path an animated value takes from a description to an object's field. A GenericBinding
 * holds a class, a hashed attribute and a custom type; BindValue or BindObjectReference turns it
 * into a BoundProperty for a game object, and the get and set calls then read and write through
 * that result. Custom type 0 leads to the class's native fields, while the custom kinds used here
 * lead through the interface that the shared registry holds in that slot, so registration has to
 * come before binding. Later tests compile a clip and sample it into a light. The last two build
 * field tables straight from type trees and check their depth and size limits.
 */
#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Bindings/Tests/BindingTestSupport.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/LogCapture.h"

using namespace bindingtests;

namespace
{

// Adds nothing to its base; it gives these tests their own suite name. They rely on child carrying
// the probe component and on root having neither a probe nor a light.
class GenericPropertyBinderTest : public BindingTest
{
};

TEST_F(GenericPropertyBinderTest, TheEngineStartsTheModuleAndItFillsTheRegistry)
{
    // The two getters must yield the same object, because tests register through the interface
    // getter while the engine may use the other.
    ASSERT_NE(GetIAnimation(), nullptr);
    ASSERT_EQ(GetIAnimation(), GetAnimationModule());
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    ASSERT_NE(registry, nullptr);
    CountingBinding binding;
    GetIAnimation()->RegisterBindingInterface(AnimatedProbe::GetClassRuntimeType(), 23, &binding);
    EXPECT_EQ(registry->GetBinding(23), &binding);
    // The lookup runs from class to kind, the reverse of GetBinding. A result of 0 means that no
    // pair was found, which is why 0 cannot itself be registered as a kind.
    EXPECT_EQ(registry->FindCustomType(AnimatedProbe::GetClassRuntimeType()), 23);
    // A subclass finds its base's pair; an unrelated class none.
    EXPECT_EQ(registry->FindCustomType(DerivedProbe::GetClassRuntimeType()), 23);
    EXPECT_EQ(registry->FindCustomType(GameObject::GetClassRuntimeType()), 0);

    // Refused registrations leave kind 20 as the engine's start left it (the skinned renderer's
    // blend shapes hold it).
    const IAnimationBinding* kind20 = registry->GetBinding(20);
    // Capturing starts only now, so the count at the end covers the four refused calls and nothing
    // logged earlier.
    LogCapture log;
    // The count constant is the first value past the valid kinds, so this checks the upper edge of
    // the range; the next call checks the lower edge.
    EXPECT_FALSE(registry->RegisterBindingInterface(AnimatedProbe::GetClassRuntimeType(),
                                                    kCustomBindingTypeCount, &binding));
    EXPECT_FALSE(registry->RegisterBindingInterface(AnimatedProbe::GetClassRuntimeType(), 0, &binding));
    EXPECT_FALSE(registry->RegisterBindingInterface(nullptr, 20, &binding));
    EXPECT_FALSE(registry->RegisterBindingInterface(AnimatedProbe::GetClassRuntimeType(), 20, nullptr));
    EXPECT_EQ(registry->GetBinding(20), kind20);
    // Out-of-range lookups return null instead of indexing outside the slots, and they do not log
    // the registration message: the count below stays at four.
    EXPECT_EQ(registry->GetBinding(-1), nullptr);
    EXPECT_EQ(registry->GetBinding(1000), nullptr);
    EXPECT_EQ(log.Count("cannot be registered"), 4u);
}

TEST_F(GenericPropertyBinderTest, NativeFieldsBindByTheirDottedPathAndKind)
{
    // The expected address is the field itself, so a bound native property points straight into
    // the component. For "m_Color.g" that is the one channel inside the colour, not the start of
    // the colour.
    struct Case
    {
        const char* attribute;
        BoundValueType type;
        void* address;
    } cases[] = {
        {"m_Intensity", BoundValueType::kFloat, &probe->m_Intensity},
        {"m_Color.g", BoundValueType::kFloat, &probe->m_Color.g},
        {"m_Enabled", BoundValueType::kBool, &probe->m_Enabled},
        {"m_Visible", BoundValueType::kBool, &probe->m_Visible},
        {"m_Count", BoundValueType::kInt, &probe->m_Count},
    };
    for (const Case& c : cases)
    {
        BoundProperty bound;
        ASSERT_TRUE(BindValue(*GetGenericBindingRegistry(), PropertyBinding(kProbeClassID, c.attribute),
                              *child, bound))
            << c.attribute;
        EXPECT_EQ(bound.valueType, c.type) << c.attribute;
        EXPECT_EQ(bound.targetObject, probe);
        EXPECT_EQ(bound.targetPtr, c.address) << c.attribute;
    }
}

TEST_F(GenericPropertyBinderTest, FieldsThatCannotBeAnimatedDoNotBind)
{
    // An unanimatable field, a UInt8 not marked as bool, an array's size and elements, a string, an
    // unknown name and a field that is not a value.
    const char* names[] = {"m_Locked",  "m_Raw",  "m_Values.Array.size", "m_Values.Array.data", "m_Label",
                           "m_Missing", "m_Color"};
    for (const char* name : names)
    {
        BoundProperty bound;
        // Starts from a stale target on purpose: a failed bind must clear the result, so a reused
        // BoundProperty cannot keep pointing at the object of an earlier success.
        bound.targetObject = probe;
        EXPECT_FALSE(
            BindValue(*GetGenericBindingRegistry(), PropertyBinding(kProbeClassID, name), *child, bound))
            << name;
        EXPECT_EQ(bound.targetObject, nullptr) << name;
        EXPECT_EQ(bound.valueType, BoundValueType::kNone) << name;
    }
    // A game object without the component, and a humanoid muscle curve.
    BoundProperty bound;
    EXPECT_FALSE(
        BindValue(*GetGenericBindingRegistry(), PropertyBinding(kProbeClassID, "m_Intensity"), *root, bound));
    GenericBinding muscle = PropertyBinding(95, "Spine Front-Back");
    muscle.customType = 8;
    EXPECT_FALSE(BindValue(*GetGenericBindingRegistry(), muscle, *child, bound));
}

TEST_F(GenericPropertyBinderTest, ValuesAreStoredByKindAndReportTheirChanges)
{
    // Returns the property by value, so the lambda uses EXPECT_TRUE: the ASSERT macros return void
    // and do not compile in a function that returns something.
    auto bind = [&](const char* name)
    {
        BoundProperty bound;
        EXPECT_TRUE(
            BindValue(*GetGenericBindingRegistry(), PropertyBinding(kProbeClassID, name), *child, bound));
        return bound;
    };
    const BoundProperty intensity = bind("m_Intensity");
    EXPECT_TRUE(SetFloatValue(intensity, 2.5f));
    // Writing the value already stored reports false, so the result tells a caller whether the
    // field really changed.
    EXPECT_FALSE(SetFloatValue(intensity, 2.5f));
    EXPECT_EQ(probe->m_Intensity, 2.5f);
    EXPECT_EQ(GetFloatValue(intensity), 2.5f);

    const BoundProperty enabled = bind("m_Enabled");
    struct BoolCase
    {
        float value;
        // A value counts as true when its magnitude exceeds 0.001, whatever its sign: -0.002
        // stores true, while 0.001 itself and -0.0009 store false.
        bool stored;
    } bools[] = {{0.0005f, false}, {-0.002f, true}, {0.001f, false}, {1.0f, true}, {-0.0009f, false}};
    for (const BoolCase& c : bools)
    {
        // Has to be read before the write, since the expected result is whether the stored bool
        // flips. The expected states alternate, so from the second case on each write is a change.
        const bool before = probe->m_Enabled;
        EXPECT_EQ(SetFloatValue(enabled, c.value), before != c.stored) << c.value;
        EXPECT_EQ(probe->m_Enabled, c.stored) << c.value;
        // Reading gives exactly 1 or 0, not the float that was written: after -0.002 it returns 1.
        EXPECT_EQ(GetFloatValue(enabled), c.stored ? 1.0f : 0.0f);
    }

    const BoundProperty count = bind("m_Count");
    struct IntCase
    {
        float value;
        // Rounding is to the nearest integer with halves going up, as floor(x + 0.5) does: 2.5
        // gives 3, -2.5 gives floor(-2.0) = -2, and -2.51 gives floor(-2.01) = -3. Values beyond
        // the int32 range clamp to its ends, as with 3e9. The last row, 2147483520, is the largest
        // float below 2^31 and must pass through unclamped.
        int32_t stored;
    } ints[] = {{2.5f, 3},  {-2.5f, -2},       {-2.51f, -3},       {2.49f, 2},  {-0.4f, 0},
                {-0.5f, 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {-1.5f, -1}, {2147483520.0f, 2147483520}};
    for (const IntCase& c : ints)
    {
        // The result is not checked here because neighbouring rows can store the same integer:
        // -0.4 and -0.5 both give 0, so the second is no change.
        SetFloatValue(count, c.value);
        EXPECT_EQ(probe->m_Count, c.stored) << c.value;
    }
    probe->m_Count = 7;
    // Change is judged on the rounded integer, not on the float: 7.2 rounds to the 7 already
    // stored, while 7.6 rounds to 8 and counts as a change.
    EXPECT_FALSE(SetFloatValue(count, 7.2f));
    EXPECT_TRUE(SetFloatValue(count, 7.6f));
    EXPECT_EQ(GetFloatValue(count), 8.0f);
}

TEST_F(GenericPropertyBinderTest, TheActiveStateOfAChildBindsButNotTheRoots)
{
    BoundProperty bound;
    // The object passed is the same child as in the successful bind below; only the third
    // argument, 0, differs. The refusal therefore depends on the binding's path and not on the
    // game object handed in.
    EXPECT_FALSE(BindValue(*GetGenericBindingRegistry(), PropertyBinding(1, "m_IsActive", 0), *child, bound));
    // The active state is special on game objects: another of their fields, the layer, does not
    // bind this way.
    EXPECT_FALSE(BindValue(*GetGenericBindingRegistry(), PropertyBinding(1, "m_Layer"), *child, bound));
    ASSERT_TRUE(BindValue(*GetGenericBindingRegistry(), PropertyBinding(1, "m_IsActive"), *child, bound));
    EXPECT_EQ(bound.valueType, BoundValueType::kGameObjectActive);
    EXPECT_EQ(bound.targetObject, child);
    EXPECT_EQ(GetFloatValue(bound), 1.0f);
    // Returns false although the child does become inactive, as the next line shows. For this kind
    // the result cannot be used to detect a change.
    EXPECT_FALSE(SetFloatValue(bound, 0.0f));
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_EQ(GetFloatValue(bound), 0.0f);
    // A negative value activates the child too, so the test is not "greater than zero".
    SetFloatValue(bound, -1.0f);
    EXPECT_TRUE(child->IsSelfActive());
}

TEST_F(GenericPropertyBinderTest, CustomTypesGoThroughTheirInterface)
{
    CountingBinding binding;
    // Kind 25 is also the light's, and the light test expects to find the light's interface in
    // that slot, so it depends on this registration not lasting beyond this test.
    GetIAnimation()->RegisterBindingInterface(AnimatedProbe::GetClassRuntimeType(), 25, &binding);
    // "m_Intensity" would bind as a native float with custom type 0. Setting the custom type sends
    // the same attribute through the interface, so the result is kCustom and the probe's field
    // address plays no part.
    GenericBinding custom = PropertyBinding(kProbeClassID, "m_Intensity");
    custom.customType = 25;
    BoundProperty bound;
    ASSERT_TRUE(BindValue(*GetGenericBindingRegistry(), custom, *child, bound));
    EXPECT_EQ(bound.valueType, BoundValueType::kCustom);
    EXPECT_EQ(bound.binding, &binding);
    EXPECT_EQ(bound.targetObject, probe);
    EXPECT_EQ(bound.curve.bindingIndex, 3);
    EXPECT_FALSE(SetFloatValue(bound, 4.0f)); // the interface reports no change
    EXPECT_EQ(binding.lastValue, 4.0f);
    EXPECT_EQ(GetFloatValue(bound), 4.0f);

    // The same binding now describes an object-reference curve. Only this flag changes, and the
    // bind goes through the other entry point with the same interface.
    custom.isPPtrCurve = 1;
    ASSERT_TRUE(BindObjectReference(*GetGenericBindingRegistry(), custom, *child, bound));
    EXPECT_FALSE(SetObjectReference(bound, 1234));
    // Object references travel as integer ids, separate from the float value set above.
    EXPECT_EQ(GetObjectReference(bound), 1234);

    // No interface in the slot, or the interface refusing the attribute: not bound.
    custom.customType = 26;
    EXPECT_FALSE(BindValue(*GetGenericBindingRegistry(), custom, *child, bound));
    // Back to the filled slot, so that the refused attribute is the only reason left for the next
    // bind to fail.
    custom.customType = 25;
    custom.attribute = Hash("refused");
    EXPECT_FALSE(BindValue(*GetGenericBindingRegistry(), custom, *child, bound));
    // Object-reference curves bind only through interfaces.
    EXPECT_FALSE(BindObjectReference(*GetGenericBindingRegistry(), PropertyBinding(kProbeClassID, "m_Count"),
                                     *child, bound));
}

// A light registers its properties under its own custom type at start-up: a colour channel curve of
// that type binds through the light's interface and writes through the light's colour setter.
TEST_F(GenericPropertyBinderTest, ALightsColourBindsThroughItsCustomType)
{
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    ASSERT_NE(registry, nullptr);
    // Pins the number because it is stored in each light binding as its custom type; bindings that
    // already carry 25 would no longer reach the light's interface if it moved.
    ASSERT_EQ(kLightAnimationBindingKind, 25);
    const IAnimationBinding* lightBinding = Light::GetAnimationBindingForTests();
    ASSERT_NE(lightBinding, nullptr);
    EXPECT_EQ(registry->GetBinding(kLightAnimationBindingKind), lightBinding);
    EXPECT_EQ(registry->FindCustomType(Light::GetClassRuntimeType()), kLightAnimationBindingKind);

    auto* light = static_cast<Light*>(AddComponentByType(*child, Light::GetClassRuntimeType()));
    ASSERT_NE(light, nullptr);
    struct Case
    {
        const char* attribute;
        float value;
        // Only 0 (red) and 2 (blue) are handled: the check below reads blue for anything but 0, so
        // a green case would need that check extended.
        int channel;
    };
    const std::vector<Case> cases = {{"m_Color.r", 0.25f, 0}, {"m_Color.b", 0.75f, 2}};
    for (const Case& c : cases)
    {
        GenericBinding colour = PropertyBinding(kLightClassID, c.attribute);
        colour.customType = uint8_t(kLightAnimationBindingKind);
        BoundProperty bound;
        ASSERT_TRUE(BindValue(*registry, colour, *child, bound)) << c.attribute;
        EXPECT_EQ(bound.valueType, BoundValueType::kCustom) << c.attribute;
        EXPECT_EQ(bound.binding, lightBinding) << c.attribute;
        EXPECT_EQ(bound.targetObject, light) << c.attribute;
        SetFloatValue(bound, c.value);
        // Taken after the write, because it is a copy of the colour and would not follow later
        // changes. Exact comparison works since 0.25 and 0.75 have exact float forms.
        const ColorRGBAf colourNow = light->GetColor();
        EXPECT_EQ(c.channel == 0 ? colourNow.r : colourNow.b, c.value) << c.attribute;
        EXPECT_EQ(GetFloatValue(bound), c.value) << c.attribute;
    }
    // A game object without a light does not bind the light's curve.
    GenericBinding colour = PropertyBinding(kLightClassID, "m_Color.r");
    colour.customType = uint8_t(kLightAnimationBindingKind);
    BoundProperty bound;
    EXPECT_FALSE(BindValue(*registry, colour, *root, bound));
}

TEST_F(GenericPropertyBinderTest, UnboundPropertiesReadZeroAndChangeNothing)
{
    // A default-constructed property has no target, and both the float and the object calls must
    // accept it without a prior bind.
    const BoundProperty empty;
    EXPECT_EQ(GetFloatValue(empty), 0.0f);
    EXPECT_FALSE(SetFloatValue(empty, 1.0f));
    EXPECT_EQ(GetObjectReference(empty), 0);
    EXPECT_FALSE(SetObjectReference(empty, 5));
}

TEST_F(GenericPropertyBinderTest, NotifyingATargetWakesItForAnimation)
{
    NotifyBoundTarget(*probe);
    // Exactly one awake call is expected per notification; a second entry would mean the component
    // was woken twice.
    ASSERT_EQ(probe->awakeModes.size(), 1u);
    EXPECT_EQ(probe->awakeModes[0], kAwakeFromAnimation);
    // Fixes the numeric value as well as the name, so renumbering the awake modes shows up here.
    EXPECT_EQ(static_cast<int32_t>(kAwakeFromAnimation), 16);
}

// Accepts float curves of the names it is given, setting the attribute and discrete flag it is given;
// with an empty list it refuses everything, after scribbling on the binding.
class GeneratingBinding final : public IAnimationBinding
{
public:
    GeneratingBinding(std::vector<std::string> names, uint32_t attribute, uint8_t discrete)
        : m_Names(std::move(names)), m_Attribute(attribute), m_Discrete(discrete)
    {
    }
    // The value calls are inert: these objects are only used to decide which interface claims a
    // curve, and BindAttribute returns null, so nothing is ever bound through them.
    float GetValue(const BoundCurve&) const override { return 0.0f; }
    void SetValue(const BoundCurve&, float) const override {}
    void SetObjectValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectValue(const BoundCurve&) const override { return 0; }
    bool ResolveAttribute(const char* propertyName, bool objectReference, GenericBinding& out) const override
    {
        // The comparison builds on std::string equality with a C string, so propertyName must not
        // be null.
        const bool known = std::find(m_Names.begin(), m_Names.end(), propertyName) != m_Names.end();
        if (!known || objectReference)
        {
            // Both fields are dirtied before refusing, so the caller has to undo them. For
            // "m_Other" on the probe class two interfaces do this in turn, and the finished
            // binding must still hold the name's hash and discrete flag 0, not 777 and 1.
            out.attribute = 777;
            out.isDiscreteCurve = 1;
            return false;
        }
        out.attribute = m_Attribute;
        out.isDiscreteCurve = m_Discrete;
        return true;
    }
    const AnimationValueType* BindAttribute(Object&, const GenericBinding&, BoundCurve&) const override
    {
        return nullptr;
    }
    core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override
    {
        return core::string();
    }
    core::string CurveAttributeToSerializedPropertyPath(Object&, const GenericBinding&) const override
    {
        return core::string();
    }

private:
    std::vector<std::string> m_Names;
    uint32_t m_Attribute;
    uint8_t m_Discrete;
};

// A curve's property is offered to the interfaces registered for its class or a base of it, in
// registration order; the first that accepts gives the custom type (and may rewrite the attribute and
// the discrete flag), a refusing one leaves no trace, and humanoid names on the animator stay muscles.
TEST_F(GenericPropertyBinderTest, CurvesTakeTheCustomTypeOfTheFirstInterfaceThatAccepts)
{
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    ASSERT_NE(registry, nullptr);
    // An empty name list makes this one refuse every name. It is registered first, so each probe
    // curve meets a dirtying refusal before any interface can accept it.
    GeneratingBinding refuser({}, 0, 0);
    GeneratingBinding probes({"m_Glow", "m_Shared"}, 7, 1);
    // Shares "m_Shared" with the interface registered before it, and answers with a different
    // attribute and flag, so the winner can be told from the result.
    GeneratingBinding derived({"m_Shared", "m_Only"}, 9, 0);
    ASSERT_TRUE(registry->RegisterBindingInterface(AnimatedProbe::GetClassRuntimeType(), 30, &refuser));
    ASSERT_TRUE(registry->RegisterBindingInterface(AnimatedProbe::GetClassRuntimeType(), 31, &probes));
    ASSERT_TRUE(registry->RegisterBindingInterface(DerivedProbe::GetClassRuntimeType(), 32, &derived));

    struct Case
    {
        int32_t classID;
        const char* property;
        bool objectReference;
        uint8_t customType;
        uint32_t attribute; // 0: the hash of the property
        uint8_t discrete;
    };
    // For "m_Shared" on the derived class, kind 30 refuses, kind 31 accepts with attribute 7 and
    // flag 1, and kind 32 is never used even though it belongs to the more derived class. Order of
    // registration decides, not closeness of class. The light rows keep the hash of the name, and
    // "m_DrawHalo" shows the light marking a curve as discrete.
    const Case cases[] = {
        {kProbeClassID, "m_Glow", false, 31, 7, 1},
        {kDerivedProbeClassID, "m_Glow", false, 31, 7, 1},
        {kDerivedProbeClassID, "m_Shared", false, 31, 7, 1}, // the base's pair was registered first
        {kDerivedProbeClassID, "m_Only", false, 32, 9, 0},
        {kProbeClassID, "m_Only", false, 0, 0, 0}, // the subclass's pair is not the base's
        {kProbeClassID, "m_Glow", true, 0, 0, 0},  // refused as an object curve
        {kProbeClassID, "m_Other", false, 0, 0, 0},
        {kLightClassID, "m_Color.r", false, uint8_t(kLightAnimationBindingKind), 0, 0},
        {kLightClassID, "m_DrawHalo", false, uint8_t(kLightAnimationBindingKind), 0, 1},
        {kLightClassID, "m_Unknown", false, 0, 0, 0},
        {kLightClassID, "m_Color.r", true, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.property) + (c.objectReference ? " (object curve)" : ""));
        // A fresh binding for each case, so nothing left over from the previous one can hide or
        // cause a mismatch.
        GenericBinding binding;
        vovoraz::CreateGenericBinding(vovoraz::GetGenericBindingContext(), "Child", c.classID, PPtr<Object>(),
                                      c.property, c.objectReference, binding);
        EXPECT_EQ(binding.customType, c.customType);
        EXPECT_EQ(binding.attribute, c.attribute != 0 ? c.attribute : Hash(c.property));
        EXPECT_EQ(binding.isDiscreteCurve, c.discrete);
        // The flag follows the request even when no interface accepts: a refused object curve has
        // custom type 0 but is still marked as an object curve.
        EXPECT_EQ(binding.isPPtrCurve, c.objectReference ? 1 : 0);
        EXPECT_EQ(binding.typeID, c.classID);
        EXPECT_EQ(binding.path, Hash("Child"));
    }
    GenericBinding muscle;
    vovoraz::CreateGenericBinding(vovoraz::GetGenericBindingContext(), "", vovoraz::kBindingAnimatorClassID,
                                  PPtr<Object>(), "Spine Front-Back", false, muscle);
    EXPECT_TRUE(vovoraz::IsMuscleBinding(muscle));
}

// A clip described with float curves on a light's colour and intensity compiles them under the light's
// custom type; bound on the light, the values the compiled clip samples are written through the light's
// setters.
TEST_F(GenericPropertyBinderTest, ALightCurveCompiledFromAClipAnimatesTheLight)
{
    auto* light = static_cast<Light*>(AddComponentByType(*child, Light::GetClassRuntimeType()));
    ASSERT_NE(light, nullptr);
    auto* clip = static_cast<AnimationClip*>(NewObjectOfType(AnimationClip::GetClassRuntimeType()));
    ASSERT_NE(clip, nullptr);
    struct Curve
    {
        const char* attribute;
        float from, to, atHalf;
    };
    const Curve curves[] = {{"m_Color.r", 0.2f, 0.8f, 0.5f}, {"m_Intensity", 1.0f, 3.0f, 2.0f}};
    for (const Curve& c : curves)
    {
        AnimationCurve keys;
        Keyframe first(0.0f, c.from), last(1.0f, c.to);
        // With every slope equal to the rise over the one-second span, the cubic between the keys
        // becomes a straight line. For red that is 0.6 per second, so at 0.5 s the value is 0.2 +
        // 0.3 = 0.5.
        first.inSlope = first.outSlope = last.inSlope = last.outSlope = c.to - c.from;
        keys.m_Curve.push_back(first);
        keys.m_Curve.push_back(last);
        ASSERT_TRUE(clip->AddFloatCurve(keys, "Child", Light::GetClassRuntimeType(), c.attribute,
                                        MonoScriptReference()));
    }
    // Compiles the curves into the clip; the constant and the bindings read below depend on it.
    vovoraz::EnsureMuscleClip(*clip);
    const vovoraz::ClipMuscleConstant* constant = clip->GetMuscleClip();
    ASSERT_NE(constant, nullptr);
    const dynamic_array<GenericBinding>& bindings = clip->GetClipBindingConstant().genericBindings;
    // One binding for each curve, matching the two output values checked further down. The loop
    // uses one index for both arrays.
    ASSERT_EQ(bindings.size(), 2u);

    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    const vovoraz::Clip& compiled = *constant->m_Clip.Get();
    // The sample memory and the output are both made for this compiled clip, and each must go back
    // to the same allocator at the end.
    vovoraz::ClipMemory* memory = vovoraz::ClipSampleCacheCreate(compiled, allocator);
    vovoraz::ClipOutput* output = vovoraz::ClipOutputCreate(compiled, allocator);
    ASSERT_TRUE(memory != nullptr && output != nullptr);
    ASSERT_EQ(output->m_Count, 2u);
    vovoraz::ClipSample(compiled, *memory, 0.5f, output->m_Values);

    const IAnimationBinding* lightBinding = Light::GetAnimationBindingForTests();
    for (const Curve& c : curves)
    {
        SCOPED_TRACE(c.attribute);
        size_t index = 0;
        // Searches by hash because compilation need not keep the order in which the curves were
        // added. It works because the light leaves the attribute as the hash of the name.
        while (index < bindings.size() && bindings[index].attribute != Hash(c.attribute))
            ++index;
        // Guards the indexing below: a curve that was not found leaves index equal to the size.
        ASSERT_LT(index, bindings.size());
        EXPECT_EQ(bindings[index].customType, kLightAnimationBindingKind);
        EXPECT_EQ(bindings[index].typeID, kLightClassID);
        EXPECT_NEAR(output->m_Values[index], c.atHalf, 1e-5f);

        BoundProperty bound;
        ASSERT_TRUE(BindValue(*GetGenericBindingRegistry(), bindings[index], *child, bound));
        EXPECT_EQ(bound.valueType, BoundValueType::kCustom);
        EXPECT_EQ(bound.binding, lightBinding);
        SetFloatValue(bound, output->m_Values[index]);
        EXPECT_NEAR(GetFloatValue(bound), c.atHalf, 1e-5f);
    }
    // Read after both curves have been written, so this also shows that writing the intensity left
    // the red channel alone.
    EXPECT_NEAR(light->GetColor().r, 0.5f, 1e-5f);
    EXPECT_NEAR(light->GetIntensity(), 2.0f, 1e-5f);
    vovoraz::ClipOutputDestroy(output, allocator);
    vovoraz::ClipSampleCacheDestroy(memory, allocator);
}

} // namespace

namespace
{
// Adds a float field under parent at the given byte offset.
TypeTreeIterator AddField(TypeTree& tree, TypeTreeIterator parent, const char* type, const char* name,
                          uint32_t offset)
{
    TypeTreeIterator child = TypeTreeAddChild(tree, parent);
    TypeTreeSetTypeName(tree, child, type);
    TypeTreeSetFieldName(tree, child, name);
    // Structs are given kTypeTreeNoByteOffset here, since only the leaf fields stand for a value
    // to be addressed.
    TypeTreeSetByteOffset(tree, child, offset);
    // Returned so that a struct can serve as the parent of the next level.
    return child;
}

uint32_t PathHash(const std::string& path)
{
    // Hashes the whole dotted path without a terminating null, and must match how the table
    // builder hashes its paths for the lookups to succeed.
    return ComputeCrc32(path.data(), path.size());
}

bool HasEntry(const std::vector<NativePropertyEntry>& entries, uint32_t hash)
{
    // A linear scan, so it makes no assumption about how the table is ordered.
    for (const NativePropertyEntry& entry : entries)
        if (entry.hash == hash)
            return true;
    return false;
}
} // namespace

TEST(GenericPropertyTable, FieldsNestedPastTheDepthLimitAreLeftOut)
{
    // A chain of structs "s" down to depth d, each level with a float "v" beside the next struct.
    const struct
    {
        int depth;
        bool deepestBound;
        size_t errors;
    } cases[] = {{kMaxPropertyTableDepth - 1, true, 0}, {kMaxPropertyTableDepth + 5, false, 1}};
    // Depth d yields d + 1 floats, with 0 to d structs above them. Taking the limit as the 64
    // named in the message, depth 63 gives 64 floats and all are kept; depth 69 gives 70, of which
    // the 64 shallowest stay. The cut branch logs one message, not one per lost field.
    for (const auto& c : cases)
    {
        TypeTree tree;
        TypeTreeSetTypeName(tree, TypeTreeIterator(&tree, 0), "Probe");
        TypeTreeIterator parent(&tree, 0);
        std::string path;
        for (int level = 1; level <= c.depth; ++level)
        {
            // Offsets start at 4, leaving 0 free for the deepest float added after the loop, so no
            // two floats share an address.
            AddField(tree, parent, "float", "v", uint32_t(4 * level));
            parent = AddField(tree, parent, "Nested", "s", kTypeTreeNoByteOffset);
            // Joins the names as the table does: after two levels the path is "s.s", and the float
            // inside it is "s.s.v".
            path += level == 1 ? "s" : ".s";
        }
        AddField(tree, parent, "float", "v", 0);
        LogCapture capture;
        // The object size of 4096 is well above the largest offset used, 4 * 69 = 276, so only
        // depth can cause a field to be left out.
        const std::vector<NativePropertyEntry> entries = BuildPropertyTableFromTree(tree, 4096, "Probe");
        EXPECT_EQ(capture.Count("nest deeper than 64 levels"), c.errors) << c.depth;
        EXPECT_EQ(capture.Count("'Probe'"), c.errors) << c.depth;
        EXPECT_TRUE(HasEntry(entries, PathHash("v")));
        EXPECT_TRUE(HasEntry(entries, PathHash("s.s.v")));
        EXPECT_EQ(HasEntry(entries, PathHash(path + ".v")), c.deepestBound) << c.depth;
        EXPECT_EQ(entries.size(),
                  size_t(std::min(c.depth, kMaxPropertyTableDepth)) + (c.deepestBound ? 1 : 0))
            << c.depth;
    }
}

TEST(GenericPropertyTable, AClassTakesAtMostTheEntryLimit)
{
    // Runs at the limit exactly and three past it, so both the last accepted count and the first
    // kind of overflow are covered.
    for (const size_t count : {kMaxPropertyTableEntries, kMaxPropertyTableEntries + 3})
    {
        TypeTree tree;
        TypeTreeIterator root(&tree, 0);
        // Each int takes four bytes, so the last one ends exactly at the 4 * count passed as the
        // object size and none falls outside it.
        for (size_t i = 0; i < count; ++i)
            AddField(tree, root, "int", ("f" + std::to_string(i)).c_str(), uint32_t(4 * i));
        LogCapture capture;
        const std::vector<NativePropertyEntry> entries =
            BuildPropertyTableFromTree(tree, int32_t(4 * count), "Wide");
        EXPECT_EQ(entries.size(), kMaxPropertyTableEntries) << count;
        // Three surplus fields still produce a single message, and a class exactly at the limit
        // produces none.
        EXPECT_EQ(capture.Count("more than 65536 animatable fields"),
                  count > kMaxPropertyTableEntries ? 1u : 0u);
        // Names count from 0, so "f65535" is the 65536th field and the last to fit. In the larger
        // tree "f65536" exists but is dropped, which shows that the earliest fields are the ones
        // kept.
        EXPECT_TRUE(HasEntry(entries, PathHash("f65535")));
        EXPECT_FALSE(HasEntry(entries, PathHash("f65536")));
    }
}
