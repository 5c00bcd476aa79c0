#pragma once
// RectTransformPropertyBinding: the animation binding of UI::RectTransform. Eleven float properties
// ("m_LocalPosition.z", "m_AnchoredPosition.x/y", "m_AnchorMin.x/y", "m_AnchorMax.x/y",
// "m_SizeDelta.x/y", "m_Pivot.x/y") live in an inner GenericPropertyBinding; reads and writes go
// through the rect transform's getters and setters, so an animated value lays the rect out and
// tells the managed driven-property listeners like a script's change would.
//
// Ownership: one process-wide instance, made and handed to the animation module (binding kind 28)
// when the rect transform class starts while an animation module is present, and destroyed when the
// class is cleaned up. Threads: main thread (the setters move transforms and send messages).

#include <cstdint>

#include "Runtime/Interfaces/AnimationBinding.h"

class GenericPropertyBinding;

// The binding kind the animation module files rect transforms under.
inline constexpr int32_t kRectTransformBindingKind = 28;
inline constexpr int32_t kRectTransformBoundPropertyCount = 11;

class RectTransformPropertyBinding final : public IAnimationBinding
{
public:
    // Registers the eleven properties in the inner binding it owns.
    RectTransformPropertyBinding();
    ~RectTransformPropertyBinding();
    RectTransformPropertyBinding(const RectTransformPropertyBinding&) = delete;
    RectTransformPropertyBinding& operator=(const RectTransformPropertyBinding&) = delete;

    float GetValue(const BoundCurve& bound) const override;
    void SetValue(const BoundCurve& bound, float value) const override;
    // Object references are not animated on rect transforms: nothing happens.
    void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetObjectValue(const BoundCurve& bound) const override;
    bool ResolveAttribute(const char* propertyName, bool objectReference, GenericBinding& out) const override;
    const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                            BoundCurve& out) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    core::string CurveAttributeToSerializedPropertyPath(Object& target,
                                                        const GenericBinding& binding) const override;

    // The inner binding; null when it could not be made (then every operation fails softly).
    const GenericPropertyBinding* GetInner() const { return m_Inner; }

private:
    GenericPropertyBinding* m_Inner = nullptr;
};

// Makes the process-wide binding and registers it with the animation module for UI::RectTransform;
// nothing when one exists or no animation module is present. True when a binding is registered.
bool CreateRectTransformPropertyBinding();
// Destroys it (the module must no longer use it); nothing when there is none.
void DestroyRectTransformPropertyBinding();
// Null while none exists.
RectTransformPropertyBinding* GetRectTransformPropertyBinding();
