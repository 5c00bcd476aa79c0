#pragma once
// BlendshapePropertyBinding: the animation binding through which curves drive a skinned mesh
// renderer's blend-shape weights. A curve attribute "blendShape.<channel name>" resolves to the
// CRC-32 of the channel name and binds to the first channel of the renderer's mesh with that name
// hash; serialized property paths "m_BlendShapeWeights.Array.data[<i>]" map to and from those
// attributes.
//
// The binding reads and writes the weights through the renderer's own operations, which the skinned
// mesh renderer installs with SetBlendShapeRendererAccess when its class starts (without them no
// target is a renderer and nothing binds). The binding itself holds no state.
//
// Ownership: one process-wide instance, made and handed to the animation module (binding kind 20)
// by CreateBlendshapePropertyBinding, destroyed by DestroyBlendshapePropertyBinding.
// Threads: the operations run where the animation system evaluates; they read the mesh's shapes and
// the renderer's weights without locks.

#include <cstdint>

#include "Runtime/Interfaces/AnimationBinding.h"

class Component;
class Mesh;
class Object;
struct RuntimeTypeRecord;

inline constexpr int32_t kBlendshapeBindingKind = 20;
inline constexpr char kBlendShapeAttributePrefix[] = "blendShape.";
inline constexpr char kBlendShapeWeightsPathPrefix[] = "m_BlendShapeWeights.Array.data[";

// The skinned mesh renderer's side of the binding.
struct BlendShapeRendererAccess
{
    // The target as a skinned mesh renderer; null for any other object.
    Component* (*asRenderer)(Object& target) = nullptr;
    // The renderer's mesh, or null.
    Mesh* (*getMesh)(Component& renderer) = nullptr;
    // The weight of a channel: 0 when the index is not below min(channel count, weights stored).
    float (*getWeight)(Component& renderer, int32_t channel) = nullptr;
    // Stores a weight (the renderer reports an index past its mesh's channels).
    void (*setWeight)(Component& renderer, int32_t channel, float value) = nullptr;
};
// Installs the renderer's operations (copied); null removes them.
void SetBlendShapeRendererAccess(const BlendShapeRendererAccess* access);

class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    float GetValue(const BoundCurve& bound) const override;
    void SetValue(const BoundCurve& bound, float value) const override;
    // Object references are not animated: nothing happens, and none is read.
    void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetObjectValue(const BoundCurve& bound) const override;
    bool ResolveAttribute(const char* propertyName, bool objectReference, GenericBinding& out) const override;
    const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                            BoundCurve& out) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    core::string CurveAttributeToSerializedPropertyPath(Object& target,
                                                        const GenericBinding& binding) const override;
};

// Makes the binding and registers it for the renderer type with the animation module; nothing when
// one exists, no animation module is present or the type is null. True when registered.
bool CreateBlendshapePropertyBinding(const RuntimeTypeRecord* skinnedMeshRendererType);
void DestroyBlendshapePropertyBinding();
// Null while none exists.
BlendshapePropertyBinding* GetBlendshapePropertyBinding();
