#pragma once
// The particle renderer from culling to the draw call: the render node carries a copy of the
// renderer's frame block (ParticleGeometryTypes.h) and one of six batch draws (mesh or quad particles,
// by sprite-mask interaction), which turn the nodes of a batch into byte-based draws of the chunk the
// geometry jobs wrote, waiting for those jobs first. The renderer's bounds follow its system's.
//
// Threads: main thread (or the device's recording thread through the device).

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/ParticleSystem/ParticleGeometryTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystemRenderer;
class RenderNodeQueue;
struct DeviceStencilState;
struct SharedMaterialData;
struct Matrix4x4f;
struct RenderNodeSetup;
struct Vector3f;

// What a node's custom data holds.
struct ParticleRenderNodeData
{
    ParticleNodeData data;
    uint32_t renderMode = 0;
};

// The batch entry material that draws trails; any other draws particles.
inline constexpr int32_t kParticleTrailMaterialIndex = 1;

struct ParticleDrawFunctions
{
    RenderNodeDrawCallback draw = nullptr;
    RenderNodeBatchedDrawCallback drawBatched = nullptr;
};
// The table entry of (render mode 4 ? 0 : 3) + the drawn mask interaction; a stored interaction
// outside 0 to 2 draws as 0.
ParticleDrawFunctions GetParticleDrawFunctions(uint32_t renderMode, int32_t maskInteraction);

// The renderer's node: the base node, then the sorting fudge, the frame block copy, the draw
// functions, the batching key and the draw flags. -1 when no node was made.
int32_t ParticleRendererBuildRenderNode(ParticleSystemRenderer& renderer, RenderNodeQueue& queue,
                                        const RenderNodeSetup& setup);

// The draws of one node's particles: quads in chunks of at most 16384 over the shared index block,
// meshes in one draw; nothing for mode 5, no particles or a mesh set drawing nothing.
void AppendParticleDraws(const ParticleRenderNodeData& node, dynamic_array<DynamicVBODrawParams>& out);

// The pass an instanced draw applies again with its instancing variant: the one the render loop
// set up last (null: the draw keeps the device's current program).
namespace ShaderScript
{
struct Pass;
}
struct ParticleInstancedPass
{
    ShaderScript::Pass* pass = nullptr;
    // The keywords the loop set the pass up with: the instanced variant is chosen with these and
    // "INSTANCING_ON", and the pass is set up again with these alone afterwards.
    ShaderKeywordSet keywords;
    // Set again after each application of the pass: the mask's stencil state (null for none, with
    // its reference 1) and the node's own state.
    DeviceStencilState* stencil = nullptr;
    void (*applyNodeState)(GfxDevice& device, const RenderNode& node, void* userData) = nullptr;
    void* userData = nullptr;
};
ParticleInstancedPass ParticleInstancedPassSource();
// The instanced draw of a node's mesh particles: ends the upload of the frame's instance records,
// applies the pass with the loop's keywords and "INSTANCING_ON" (then again with the loop's alone),
// and draws each cached mesh's first
// sub-mesh instanced, its first record given by "durez_BaseInstanceID" (the records before it +
// 0.5), the buffer as "durez_ParticleInstanceData" beside the sheet shift and the mesh-colour flag.
// Answers the draws made.
uint32_t DrawInstancedMeshParticles(GfxDevice& device, const RenderNode& node, const ParticleRenderNodeData& data,
                                    SharedMaterialData* material, const ParticleInstancedPass& pass);

// The renderer's world and local boxes from its system's bounds (simulation-space minimum and
// maximum): world space simulations keep them as the world box; others place them with
// localToWorld, whose columns alignment 0 rescales by max scale / scale component.
struct ParticleRendererBoxes
{
    AABB world;
    AABB local;
};
ParticleRendererBoxes ComputeParticleRendererBounds(const Vector3f& boundsMin, const Vector3f& boundsMax,
                                                    bool worldSpace, const Matrix4x4f& localToWorld,
                                                    const Matrix4x4f& worldToLocal, int32_t renderAlignment,
                                                    const Vector3f& scale);
