#pragma once
// What a loaded shader keeps of its sub-shaders and passes on this device, and which it uses.
//
// After the runtime form is built (ShaderRuntime.h) the loader appends the fallback's sub-shaders
// (IntShaderAddFallback), drops what the device cannot run (IntShaderFinish: each sub-shader's
// unsupported passes, with a console warning, and sub-shaders left without passes) and selects
// (IntShaderSelectSubShaders): the active sub-shader for the maximum LOD and render pipeline, the
// sub-shader of each rendering path, the render queue, and the batching and projector flags.
//
// Problems are printed or logged and never fail the load: the shader stays usable with fewer
// sub-shaders or passes; one left without sub-shaders is the loader's (the default form).
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/Shaders/ShaderRuntime.h"

class Shader;
struct SerializedShaderState;

// Pass flags from the tags.
inline constexpr uint32_t kPassFlagSoftVegetation = 1u << 0;
inline constexpr uint32_t kPassFlagOnlyDirectional = 1u << 1;

// Rendering paths (bits of a sub-shader's pathMask, indices of pathSubShader).
inline constexpr int kShaderRenderingPathCount = 6;
// The pass types that serve a rendering path.
inline constexpr uint32_t kContributingPassTypes = 0x14FEu;
// The rendering path of a pass type, -1 for those that serve none.
int ShaderRenderingPathOfPassType(ShaderPassType type);

// "Background" 1000, "Geometry" 2000, "AlphaTest" 2450, "Transparent" 3000, "Overlay" 4000, case-
// insensitively, each optionally followed by a signed decimal offset ("Geometry+1", "Transparent-10").
// False (queue unchanged) for anything else, a bare number included, and for a result outside int32.
bool ParseRenderQueue(const char* text, int32_t& queue);

// Whether the device can blend as the state's literal values ask: separate per-target blending,
// minimum/maximum, logical and advanced operations each need their capability; an advanced colour
// operation needs the same alpha operation.
bool ShaderStateBlendIsSupported(const SerializedShaderState& state);

// The pass type from the tags and the flags ("REQUIREOPTIONS" naming "SOFTVEGETATION", "PASSFLAGS"
// naming "ONLYDIRECTIONAL").
void PassParseTags(ShaderScript::Pass& pass);
// Use-pass entries never; grab passes when the device has a render target; never-executed passes
// always; others need a vertex and a fragment program (else the console warning) and a supported
// blend.
bool PassIsSupported(const ShaderScript::Pass& pass, const char* shaderName);
// Drops the unsupported passes and those of their types and rendering paths; false when the
// sub-shader is unusable (an unsupported pass of no or a vertex-lit light mode, or nothing left).
bool SubShaderRemoveUnsupportedPasses(ShaderScript::SubShader& subShader, const char* shaderName);
// The rendering paths, flags, shadow-caster pass and queue from the passes and tags.
void SubShaderAnalyse(ShaderScript::SubShader& subShader, const Shader* shader);
// Appends, with a new reference each, the passes whose name equals `name` ASCII case-insensitively.
void SubShaderFindPassesByName(const ShaderScript::SubShader& subShader, const char* name,
                               dynamic_array<ShaderScript::Pass*>& out);

// Appends copies of the fallback's sub-shaders (sharing their passes); prints when the fallback is
// missing or has no runtime form.
void IntShaderAddFallback(IntShader& form, dynamic_array<PPtr<Shader>>& dependencies, bool shaderIsBaked);
// Reports missing dependencies, removes the unusable sub-shaders (last to first) and collects the
// remaining passes' state properties into the shader's list.
void IntShaderFinish(IntShader& form, dynamic_array<PPtr<Shader>>& dependencies, bool shaderIsBaked);
// The sub-shader's queue, or the shader's when it has none (or the index is outside).
int32_t IntShaderGetRenderQueue(const IntShader& form, int subShaderIndex);

// The render pipeline whose "RenderPipeline"-tagged sub-shaders are eligible; empty at start.
const core::string& ShaderScriptGetRenderPipelineName();
void ShaderScriptSetRenderPipelineName(const char* name);
