#pragma once
// MonoBehaviourPropertyBinding: the animation module's binding of the "m_Enabled" property of script
// behaviours. A value outside [-0.001, 0.001] enables the behaviour; reading answers exactly 1 or 0.
// Object references are not animated through it.
//
// Ownership: one process-wide instance, made under the Animation label and handed to the animation
// module (binding ID 24) when MonoBehaviour's class starts while an animation module is present,
// destroyed at the class's clean-up. Threads: main thread (enabling moves behaviours between the
// managers and calls scripts).

#include "Runtime/Interfaces/AnimationBinding.h"

class MonoBehaviourPropertyBinding final : public IAnimationBinding
{
public:
    float GetValue(const BoundCurve& bound) const override;
    void SetValue(const BoundCurve& bound, float value) const override;
    void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetObjectValue(const BoundCurve& bound) const override;
    // True exactly for "m_Enabled" when no object reference is asked for.
    bool ResolveAttribute(const char* propertyName, bool objectReference, GenericBinding& out) const override;
    // The "bool" value type, bound to the target behaviour.
    const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                            BoundCurve& out) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    core::string CurveAttributeToSerializedPropertyPath(Object& target,
                                                        const GenericBinding& binding) const override;
};

// Makes and registers the binding; nothing when one exists or no animation module is present. True
// when a binding is registered.
bool CreateMonoBehaviourPropertyBinding();
void DestroyMonoBehaviourPropertyBinding();
// Null while none exists.
MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding();
