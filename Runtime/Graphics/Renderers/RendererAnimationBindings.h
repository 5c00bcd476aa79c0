#pragma once
// The animation bindings of every renderer kind:
// - RendererAnimationBinding (kind 21): object-reference curves on "m_Materials.Array.data[i]"
//   swap material slot i (a slot past the list binds but reads 0 and writes nothing);
// - RendererMaterialAnimationBinding (kind 22): float curves on "material.<name>" (a scalar) or
//   "material.<name>.<c>" with one component letter x/r, y/g, z/b, w/a, written into the renderer's
//   own property overrides and read from them, else from the first material that has the property;
// - a generic property binding (kind 26) over "m_ReceiveShadows" and "m_SortingOrder".
//
// Bound values of the material-property binding: bits 0-27 the name's hash when parsed (the shader
// property ID once bound), bits 28-29 the component, bit 30 a colour letter, bit 31 a scalar.
//
// Ownership: the three binding objects are made once when the renderer class starts and freed when
// it is cleaned up (animation memory label); they are handed to the animation module when one is
// present, and without one they exist unregistered (no error) until a module is installed: the
// renderer's awake and frame steps register them with a module that has not had them yet.
//
// Writing the third component of "_EmissionColor" on a renderer with a realtime lightmap hands the
// colour to the realtime GI runtime (IEnlighten) when one is installed; this host installs none.
// Threads: parsing and binding run on the main thread; reads and writes where animation evaluates.

#include <cstdint>

#include "Runtime/Interfaces/AnimationBinding.h"

class Renderer;
class GenericPropertyBinding;
struct RuntimeTypeRecord;

inline constexpr int32_t kRendererMaterialReferenceBindingKind = 21;
inline constexpr int32_t kRendererMaterialPropertyBindingKind = 22;
inline constexpr int32_t kRendererGenericBindingKind = 26;

inline constexpr uint32_t kMaterialBindingIDMask = 0x0FFFFFFFu;
inline constexpr uint32_t kMaterialBindingComponentShift = 28;
inline constexpr uint32_t kMaterialBindingColorBit = 1u << 30;
inline constexpr uint32_t kMaterialBindingScalarBit = 1u << 31;

// "m_Materials.Array.data[i]" on an object-reference curve: true with the slot i.
bool ParseRendererMaterialReferencePath(const char* path, bool objectReference, int32_t& index);
// "material.<name>[.<c>]" on a float curve: true with the bound value (the name's hash in bits
// 0-27); the name is registered as a shader property name.
bool ParseRendererMaterialPropertyPath(const char* path, bool objectReference, uint32_t& bound);
// The animated sorting order: rounded half up, NaN 0, clamped to the 32-bit range, low 16 bits.
int16_t RendererSortingOrderFromAnimatedFloat(float value);

class RendererAnimationBinding final : public IAnimationBinding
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
    // The class an object-reference value must be: Material.
    const RuntimeTypeRecord* GetReferencedType() const;
};

class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    float GetValue(const BoundCurve& bound) const override;
    void SetValue(const BoundCurve& bound, float value) const override;
    void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetObjectValue(const BoundCurve& bound) const override;
    bool ResolveAttribute(const char* propertyName, bool objectReference, GenericBinding& out) const override;
    // Maps the parsed hash back to its shader property ID (only names parsed before bind).
    const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                            BoundCurve& out) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    core::string CurveAttributeToSerializedPropertyPath(Object& target,
                                                        const GenericBinding& binding) const override;
};

// Makes the three bindings (once) and registers them for the renderer class with the animation
// module when there is one; calling again after a module was installed registers them then.
void CreateRendererAnimationBindings(const RuntimeTypeRecord* rendererType);
// Registers the existing bindings with the installed module when it has not had them yet (cheap;
// nothing without bindings or without a module).
void RegisterRendererAnimationBindingsIfNeeded();
void DestroyRendererAnimationBindings();
RendererAnimationBinding* GetRendererAnimationBinding();
RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding();
GenericPropertyBinding* GetRendererGenericBinding();
