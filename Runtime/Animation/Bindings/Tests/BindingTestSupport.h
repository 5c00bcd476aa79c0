#pragma once
// Test support of the binding tests: a component class with animatable and unanimatable serialized
// fields that records how it is woken, a subclass of it, a binding interface that records what it is
// asked, and an engine fixture with a root and a child game object (the child carrying the component).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/Engine/EngineTestEnvironment.h"

class GameObject;

namespace bindingtests
{

inline constexpr int32_t kProbeClassID = 9431;
inline constexpr int32_t kDerivedProbeClassID = 9432;

struct ProbeColor
{
    float r = 0.1f;
    float g = 0.2f;
    float b = 0.3f;

    static const char* GetTypeString() { return "ProbeColor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
    }
};

class AnimatedProbe : public Component
{
    DECLARE_OBJECT_CLASS(AnimatedProbe, Component)
    DECLARE_OBJECT_TRANSFER(AnimatedProbe)
public:
    AnimatedProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    float m_Intensity = 1.0f;
    ProbeColor m_Color;
    bool m_Enabled = false;
    uint8_t m_Visible = 1;
    uint8_t m_Raw = 0;
    int32_t m_Count = 0;
    float m_Locked = 0.0f;
    std::vector<float> m_Values{1.0f, 2.0f};
    core::string m_Label;

    std::vector<AwakeFromLoadMode> awakeModes;
};

class DerivedProbe : public AnimatedProbe
{
    DECLARE_OBJECT_CLASS(DerivedProbe, AnimatedProbe)
public:
    DerivedProbe(MemLabelId label, ObjectCreationMode mode) : AnimatedProbe(label, mode) {}
};

// Binds the attribute "m_Intensity" (index 3) and refuses every other; keeps what is set.
class CountingBinding final : public IAnimationBinding
{
public:
    float GetValue(const BoundCurve&) const override { return lastValue; }
    void SetValue(const BoundCurve&, float value) const override { lastValue = value; }
    void SetObjectValue(const BoundCurve&, int32_t instanceID) const override { lastObject = instanceID; }
    int32_t GetObjectValue(const BoundCurve&) const override { return lastObject; }
    bool ResolveAttribute(const char*, bool, GenericBinding&) const override { return false; }
    const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                            BoundCurve& out) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override
    {
        return core::string();
    }
    core::string CurveAttributeToSerializedPropertyPath(Object&, const GenericBinding&) const override
    {
        return core::string();
    }

    mutable float lastValue = 0.0f;
    mutable int32_t lastObject = 0;
};

inline uint32_t Hash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

inline GenericBinding PropertyBinding(int32_t classID, const char* attribute, uint32_t path = 0x1234)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = Hash(attribute);
    binding.typeID = classID;
    return binding;
}

class BindingTest : public enginetests::EngineTest
{
protected:
    void SetUp() override;

    GameObject* root = nullptr;
    GameObject* child = nullptr;
    AnimatedProbe* probe = nullptr;
};

} // namespace bindingtests
