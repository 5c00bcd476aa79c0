/*
 * Streams a probe component's fields in a fixed order, records how the probe is woken, and offers
 * a registration function for the probe and its subclass. The fixture's setup adds a probe to the
 * child object and then empties the wake record, so tests count wakes from a known start.
 */
#include "Runtime/Animation/Bindings/Tests/BindingTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace bindingtests
{

// Bit 23 of a field's meta flags keeps it from being animated; bit 8 marks a UInt8 as a bool.
constexpr uint32_t kNotAnimatable = 1u << 23;
constexpr uint32_t kUInt8IsBool = 1u << 8;

IMPLEMENT_OBJECT_CLASS(AnimatedProbe, kProbeClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(DerivedProbe, kDerivedProbeClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(AnimatedProbe)

template <class TransferFunction>
void AnimatedProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_Visible, "m_Visible", kUInt8IsBool);
    transfer.Transfer(m_Raw, "m_Raw");
    // The three one-byte fields before this leave the stream off a four-byte boundary; aligning
    // restores it for m_Count.
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Locked, "m_Locked", kNotAnimatable);
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Label, "m_Label");
}

void AnimatedProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    awakeModes.push_back(mode);
}

const AnimationValueType* CountingBinding::BindAttribute(Object& target, const GenericBinding& binding,
                                                         BoundCurve& out) const
{
    // Hashes are compared, not text; a refused attribute returns null and leaves `out` untouched.
    if (binding.attribute != Hash("m_Intensity"))
        return nullptr;
    out.bindingIndex = 3;
    // The cast is unchecked, so the target must be a Component.
    out.targetObject = static_cast<Component*>(&target);
    return &kAnimationFloatType;
}

namespace
{
bool RegisterProbeClasses()
{
    // The base class goes first; if it fails, && skips the derived class.
    return AnimatedProbe::RegisterClass("AnimationTests") && DerivedProbe::RegisterClass("AnimationTests");
}
} // namespace

REGISTER_ENGINE_CLASS("AnimatedProbe", kEngineClassOrderBehaviours + 40, &RegisterProbeClasses);

void BindingTest::SetUp()
{
    EngineTest::SetUp();
    root = NewGameObject("Root");
    child = NewGameObject("Child");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    probe = static_cast<AnimatedProbe*>(AddComponentByType(*child, AnimatedProbe::GetClassRuntimeType()));
    ASSERT_NE(probe, nullptr);
    // Drops wakes recorded while the component was being added.
    probe->awakeModes.clear();
}

} // namespace bindingtests
