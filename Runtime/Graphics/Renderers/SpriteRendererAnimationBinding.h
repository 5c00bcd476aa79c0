#pragma once
// SpriteRendererAnimationBinding: the animation binding (kind 23) through which object-reference
// curves swap a sprite renderer's sprite. Only the attribute "m_Sprite" on an object-reference curve
// binds (index 0); setting a value is SpriteRenderer::SetSprite with the curve's instance ID. Float
// values are not animated through it.
//
// Ownership: one process-wide instance (memory label Animation), made when the sprite renderer class
// starts and freed when it is cleaned up. It is handed to the animation module when one is present;
// without a module it exists unregistered.
// Threads: immutable; the operations run where the animation system evaluates.

#include <cstdint>

#include "Runtime/Interfaces/AnimationBinding.h"

struct RuntimeTypeRecord;

inline constexpr int32_t kSpriteRendererBindingKind = 23;

class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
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
    // The class an object-reference value of the binding must be: Sprite.
    const RuntimeTypeRecord* GetReferencedType() const;
};

// Makes the binding (once) and registers it for the renderer type with the animation module when
// there is one. True when the binding exists afterwards.
bool CreateSpriteRendererAnimationBinding(const RuntimeTypeRecord* spriteRendererType);
void DestroySpriteRendererAnimationBinding();
// Null while none exists.
SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();
