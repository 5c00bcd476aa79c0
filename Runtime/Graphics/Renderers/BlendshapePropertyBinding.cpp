/*
 * Connects animation curves to the blend-shape weights of a skinned mesh renderer.
 * ResolveAttribute turns a property name into a hash without needing a target, BindAttribute looks
 * that hash up in the target's mesh and stores renderer and channel index in the BoundCurve, and
 * GetValue and SetValue then use that pair with no further search. Every contact with the renderer
 * goes through the function table in s_Access, so the table has to be installed before a target
 * can bind.
 */
#include "Runtime/Graphics/Renderers/BlendshapePropertyBinding.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShaping.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
BlendShapeRendererAccess s_Access;
BlendshapePropertyBinding* s_Binding = nullptr;

// sizeof counts the literal's terminating zero, so one is taken off: "blendShape." gives 12 - 1 =
// 11 characters to compare and skip.
constexpr size_t kAttributePrefixLength = sizeof(kBlendShapeAttributePrefix) - 1;
constexpr size_t kPathPrefixLength = sizeof(kBlendShapeWeightsPathPrefix) - 1;

Component* AsRenderer(Object& target)
{
    return s_Access.asRenderer != nullptr ? s_Access.asRenderer(target) : nullptr;
}

Mesh* MeshOf(Object& target)
{
    Component* renderer = AsRenderer(target);
    return renderer != nullptr && s_Access.getMesh != nullptr ? s_Access.getMesh(*renderer) : nullptr;
}

// The decimal index right after the path prefix (digits only, below 2^31); -1 when there is none.
int64_t ParseIndex(const char* at)
{
    int64_t value = 0;
    size_t digits = 0;
    for (; at[digits] >= '0' && at[digits] <= '9'; ++digits)
    {
        // The limit is tested after each digit, so the 64-bit value cannot overflow: "2147483648"
        // is refused at its tenth digit, while "12]" gives 1, then 12, and stops at the bracket.
        value = value * 10 + (at[digits] - '0');
        if (value > INT32_MAX)
            return -1;
    }
    return digits != 0 ? value : -1;
}
} // namespace

void SetBlendShapeRendererAccess(const BlendShapeRendererAccess* access)
{
    // Null installs a table of null pointers, which is why the callers here test a pointer before
    // calling through it.
    s_Access = access != nullptr ? *access : BlendShapeRendererAccess();
}

float BlendshapePropertyBinding::GetValue(const BoundCurve& bound) const
{
    // An unbound curve, or a table without a reader, counts as weight 0.
    if (bound.targetObject == nullptr || s_Access.getWeight == nullptr)
        return 0.0f;
    return s_Access.getWeight(*bound.targetObject, bound.bindingIndex);
}

void BlendshapePropertyBinding::SetValue(const BoundCurve& bound, float value) const
{
    if (bound.targetObject != nullptr && s_Access.setWeight != nullptr)
        s_Access.setWeight(*bound.targetObject, bound.bindingIndex, value);
}

void BlendshapePropertyBinding::SetObjectValue(const BoundCurve&, int32_t) const {}

int32_t BlendshapePropertyBinding::GetObjectValue(const BoundCurve&) const
{
    return 0;
}

bool BlendshapePropertyBinding::ResolveAttribute(const char* propertyName, bool objectReference,
                                                 GenericBinding& out) const
{
    // A weight is a float, so object-reference curves are turned down along with foreign names;
    // out is left untouched then.
    if (objectReference || propertyName == nullptr ||
        std::strncmp(propertyName, kBlendShapeAttributePrefix, kAttributePrefixLength) != 0)
        return false;
    const char* name = propertyName + kAttributePrefixLength;
    // Only the hash is kept. Whether a channel of that name exists is not known until
    // BindAttribute sees a mesh.
    out.attribute = BlendShapeNameHash(name, std::strlen(name));
    return true;
}

const AnimationValueType*
BlendshapePropertyBinding::BindAttribute(Object& target, const GenericBinding& binding, BoundCurve& out) const
{
    const Mesh* mesh = MeshOf(target);
    if (mesh == nullptr)
        return nullptr;
    const int32_t channel = BlendShapeFindChannel(mesh->m_Shapes, binding.attribute);
    if (channel < 0)
        return nullptr;
    // Written only once mesh and channel are both found, so a failed bind leaves out as it was.
    // The index belongs to this mesh's channel order.
    out.bindingIndex = channel;
    out.targetObject = AsRenderer(target);
    return &kAnimationFloatType;
}

core::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target,
                                                                               const char* path) const
{
    core::string result(kMemString);
    if (path == nullptr || std::strncmp(path, kBlendShapeWeightsPathPrefix, kPathPrefixLength) != 0)
        return result;
    const int64_t index = ParseIndex(path + kPathPrefixLength);
    const Mesh* mesh = MeshOf(target);
    // The sign is tested before the cast, which would turn -1 into a huge number. A mesh with 3
    // channels accepts 0 to 2.
    if (index < 0 || mesh == nullptr || uint64_t(index) >= mesh->m_Shapes.channels.size())
        return result;
    result = kBlendShapeAttributePrefix;
    result += BlendShapeChannelName(mesh->m_Shapes, int32_t(index));
    return result;
}

core::string
BlendshapePropertyBinding::CurveAttributeToSerializedPropertyPath(Object& target,
                                                                  const GenericBinding& binding) const
{
    // Binding does the lookup, so channel 2 gives "m_BlendShapeWeights.Array.data[2]". When two
    // channels share a name, the path names the first of them.
    BoundCurve bound;
    if (BindAttribute(target, binding, bound) == nullptr)
        return core::string(kMemString);
    // The 16 extra bytes hold the longest index (10 digits) and the closing bracket; sizeof
    // already has room for the terminating zero.
    char text[sizeof(kBlendShapeWeightsPathPrefix) + 16];
    std::snprintf(text, sizeof(text), "%s%d]", kBlendShapeWeightsPathPrefix, bound.bindingIndex);
    return core::string(text);
}

bool CreateBlendshapePropertyBinding(const RuntimeTypeRecord* skinnedMeshRendererType)
{
    IAnimation* animation = GetIAnimation();
    // A second call returns false and keeps the existing instance, so the binding is registered
    // once per instance.
    if (s_Binding != nullptr || animation == nullptr || skinnedMeshRendererType == nullptr)
        return false;
    s_Binding = NEW_WITH_LABEL(BlendshapePropertyBinding, kMemAnimation)();
    if (s_Binding == nullptr)
        return false;
    animation->RegisterBindingInterface(skinnedMeshRendererType, kBlendshapeBindingKind, s_Binding);
    return true;
}

void DestroyBlendshapePropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    DeleteWithLabel(s_Binding, kMemAnimation);
    // Clearing the pointer lets a later create call make a new instance and turns a repeated
    // destroy into a no-op.
    s_Binding = nullptr;
}

BlendshapePropertyBinding* GetBlendshapePropertyBinding()
{
    return s_Binding;
}
