#pragma once
// GenericPropertyBinding: an animation binding over up to kMaxGenericProperties named float
// properties of one component class, each read and written through a getter and a setter (camera
// field of view, light intensity ...). Names are compared by their CRC-32, so case matters; entries
// keep registration order and the first of equal names wins.
//
// Ownership: created and destroyed with the functions below (animation memory label); the class that
// fills it owns it and hands it to the animation module with RegisterGenericPropertyBinding.
// Threads: fill it on the main thread before registering; afterwards it is read-only.

#include <cstdint>

#include "Runtime/Interfaces/AnimationBinding.h"

struct RuntimeTypeRecord;

inline constexpr int32_t kMaxGenericProperties = 16;

using GenericPropertyGetter = float (*)(Component& component);
using GenericPropertySetter = void (*)(Component& component, float value);

class GenericPropertyBinding final : public IAnimationBinding
{
public:
    GenericPropertyBinding() = default;
    GenericPropertyBinding(const GenericPropertyBinding&) = delete;
    GenericPropertyBinding& operator=(const GenericPropertyBinding&) = delete;
    ~GenericPropertyBinding() = default;

    float GetValue(const BoundCurve& bound) const override;
    void SetValue(const BoundCurve& bound, float value) const override;
    void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetObjectValue(const BoundCurve& bound) const override;
    bool ResolveAttribute(const char* propertyName, bool objectReference, GenericBinding& out) const override;
    const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                            BoundCurve& out) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    core::string CurveAttributeToSerializedPropertyPath(Object& target,
                                                        const GenericBinding& binding) const override;

    int32_t GetCount() const { return m_Count; }
    uint32_t GetNameHash(int32_t index) const { return m_NameHashes[index]; }

private:
    friend int32_t GenericPropertyBindingRegister(GenericPropertyBinding&, const char*,
                                                  const AnimationValueType*, GenericPropertyGetter,
                                                  GenericPropertySetter, bool);
    int32_t FindIndex(uint32_t hash) const;
    bool IsBound(const BoundCurve& bound) const;

    uint32_t m_NameHashes[kMaxGenericProperties] = {};
    GenericPropertyGetter m_Getters[kMaxGenericProperties] = {};
    GenericPropertySetter m_Setters[kMaxGenericProperties] = {};
    const AnimationValueType* m_ValueTypes[kMaxGenericProperties] = {};
    uint8_t m_Discrete[kMaxGenericProperties] = {};
    int32_t m_Count = 0;
};

GenericPropertyBinding* CreateGenericPropertyBinding();
void DestroyGenericPropertyBinding(GenericPropertyBinding* binding);

// The CRC-32 of the name's bytes up to its terminating zero (the key the binding stores).
uint32_t GenericPropertyNameHash(const char* name);

// Appends a property and returns the new count. Refused with a logged error and -1 (the binding is
// unchanged): a binding that already holds kMaxGenericProperties, a null name, value type, getter or
// setter.
int32_t GenericPropertyBindingRegister(GenericPropertyBinding& binding, const char* propertyName,
                                       const AnimationValueType* valueType, GenericPropertyGetter getter,
                                       GenericPropertySetter setter, bool discrete);

// Hands the binding to the animation module for the class under the binding kind (37 cameras, 28
// rect transforms); false when no animation module is present (the binding then stays unused).
bool RegisterGenericPropertyBinding(const RuntimeTypeRecord* type, int32_t bindingKind,
                                    GenericPropertyBinding* binding);
