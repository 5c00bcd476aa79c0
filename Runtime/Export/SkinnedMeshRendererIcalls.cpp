// Internal calls of RazezAraruz.SkinnedMeshRenderer: quality, off-screen updates, root bone, bones,
// shared mesh, skinned motion vectors, blend-shape weights and the local bounds. Every call checks
// its receiver first; an argument that is no object of the expected class counts as none.

#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
SkinnedMeshRenderer& Self(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<SkinnedMeshRenderer>(receiver);
}

int32_t Skinned_get_quality(ScriptingObjectPtr self)
{
    return Self(self).GetQuality();
}
void SkinnedMeshRendererSetQuality(SkinnedMeshRenderer& renderer, int32_t quality)
{
    renderer.SetQuality(quality);
}
void Skinned_set_quality(ScriptingObjectPtr self, int32_t quality)
{
    SkinnedMeshRendererSetQuality(Self(self), quality);
}
bool Skinned_get_updateWhenOffscreen(ScriptingObjectPtr self)
{
    return Self(self).GetUpdateWhenOffscreen();
}
void Skinned_set_updateWhenOffscreen(ScriptingObjectPtr self, bool value)
{
    Self(self).SetUpdateWhenOffscreen(value);
}
ScriptingObjectPtr Skinned_get_rootBone(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetRootBone());
}
void Skinned_set_rootBone(ScriptingObjectPtr self, ScriptingObjectPtr bone)
{
    SkinnedMeshRenderer& renderer = Self(self);
    renderer.SetRootBone(ObjectArgumentOfClass<Transform>(bone));
}
ScriptingArrayPtr Skinned_get_bones(ScriptingObjectPtr self)
{
    const dynamic_array<PPtr<Transform>>& bones = Self(self).GetBones();
    ScriptingArrayPtr array =
        NewManagedArray(GetCoreScriptingClasses().transform, sizeof(void*), bones.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < bones.size(); ++i)
        ManagedArraySetReference(array, i, ManagedObjectForNative(PPtrDereference(bones[i])));
    return array;
}
void Skinned_set_bones(ScriptingObjectPtr self, ScriptingArrayPtr bones)
{
    SkinnedMeshRenderer& renderer = Self(self);
    const size_t count = GetArrayLengthSafe(bones);
    dynamic_array<PPtr<Transform>> stored(kMemTempAlloc);
    stored.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto element = *static_cast<ScriptingObjectPtr*>(
            ManagedArrayElementAddress(bones, i, sizeof(ScriptingObjectPtr)));
        stored[i] = PPtr<Transform>(ObjectArgumentOfClass<Transform>(element));
    }
    renderer.SetBones(stored.data(), stored.size());
}
ScriptingObjectPtr Skinned_get_sharedMesh(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetMesh());
}
void SkinnedMeshRendererSetMesh(SkinnedMeshRenderer& renderer, Mesh* mesh)
{
    renderer.SetSharedMesh(PPtr<Mesh>(mesh));
}
void Skinned_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    SkinnedMeshRenderer& renderer = Self(self);
    SkinnedMeshRendererSetMesh(renderer, ObjectArgumentOfClass<Mesh>(mesh));
}
bool Skinned_get_skinnedMotionVectors(ScriptingObjectPtr self)
{
    return Self(self).GetSkinnedMotionVectors();
}
void Skinned_set_skinnedMotionVectors(ScriptingObjectPtr self, bool value)
{
    Self(self).SetSkinnedMotionVectors(value);
}
float Skinned_GetBlendShapeWeight(ScriptingObjectPtr self, int32_t index)
{
    return Self(self).GetBlendShapeWeight(index);
}
void Skinned_SetBlendShapeWeight(ScriptingObjectPtr self, int32_t index, float value)
{
    Self(self).SetBlendShapeWeight(index, value);
}
void Skinned_GetLocalAABB_Injected(ScriptingObjectPtr self, AABB* out)
{
    const AABB box = Self(self).GetLocalAABB();
    if (out != nullptr)
        *out = box;
}
void Skinned_SetLocalAABB_Injected(ScriptingObjectPtr self, AABB* value)
{
    SkinnedMeshRenderer& renderer = Self(self);
    if (value != nullptr)
        renderer.SetLocalAABB(*value);
}
} // namespace


#define SCRIPTING_MEMBERS_ENTRIES CoreModuleSkinnedMeshRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleSkinnedMeshRenderer.members.inc"
