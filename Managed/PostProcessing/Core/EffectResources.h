#pragma once
// Vantorel.Post.EffectResources ("PostProcessing.dll"): the scriptable asset that carries every
// program, kernel and lookup texture of the stack, so a build keeps them and the passes reach them
// without searching by name; the layer holds one and hands it to the render context each frame.
// Its fields, in stored order: noiseTextures (dithering), noiseTexturesLarge (reflections),
// smaaLookups, shaders and computeShaders. The data's "postprocessing/resources" asset
// (Tools/PostProcessing/stack.json) is one.
// - ShaderRefs: the 23 programs in the positions the passes read (1 bloom; 2 to 4 the engine-blit,
//   triangle and slice copies, 5 a plain copy kept for tools, which the utilities find by name
//   instead; 6 depth of field; 7 the final pass; ... 23 reflections).
// - ComputeShaderRefs: the 12 kernels (exposure, exposure histogram, lookup baker, 3D texture blend,
//   histogram, waveform and vectorscope monitors, the four multi-scale occlusion steps, the
//   reflections' mip chain).
// - SmaaLookups: the area and search lookups.
// Clone of either group is a member-wise copy of the same type that shares the objects; a copy of
// another type raises InvalidCastException.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
inline constexpr const char* kResourcesAssetPath = "postprocessing/resources";

struct ShaderRefs : scripting::Object
{
    SCRIPTING_OBJECT(ShaderRefs, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Core/ShaderRefs.members.inc"
    static ShaderRefs* New();
};

struct ComputeShaderRefs : scripting::Object
{
    SCRIPTING_OBJECT(ComputeShaderRefs, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Core/ComputeShaderRefs.members.inc"
    static ComputeShaderRefs* New();
};

struct SmaaLookups : scripting::Object
{
    SCRIPTING_OBJECT(SmaaLookups, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Core/SmaaLookups.members.inc"
};

struct EffectResources : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(EffectResources, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Core/EffectResources.members.inc"

    // A new asset, made through ScriptableObject.CreateInstance.
    static EffectResources* New();
};
} // namespace Vantorel::Post
