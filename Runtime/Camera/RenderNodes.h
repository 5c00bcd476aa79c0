#pragma once
// The operations that fill a RenderNode from its renderer, called by the renderer kinds' node
// callbacks in this order: RenderNodeInitFromRenderer, RenderNodeSetMaterials (or the renderer
// component's own variant), RenderNodeSetProbeData when the frame asks for probe data (or
// RenderNodeClearProbeUsage for transient renderers), RenderNodeSetMaterialData, then the kind's
// own fields and callbacks.
//
// Memory: a node never allocates from the heap; material arrays and per-material data are taken
// from the calling job's page cursor of the queue, in pages of at least 0x8000 bytes. Every
// material record a node points to carries one reference the node owns; the queue releases them
// when it is cleared (RenderNodeReleaseReferences).
//
// Threads: node-building jobs call these at once, each on its own nodes and page cursor; reference
// counts change atomically. They only read the renderer (and write the probe hint through it).

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"

class BaseRenderer;
class Object;
struct PagedBuffer;
struct SharedMaterialData;
class ShaderPropertySheet;
struct Vector3f;

// The smallest page a node takes when its cursor's page lacks room.
inline constexpr size_t kRenderNodePageSize = 0x8000;

// The frame's light-probe state for node preparation. Without probe data (probes null, or no
// interpolation) light-probe samples get tetrahedron -1.
struct LightProbeContext
{
    const void* probes = nullptr;
    // Interpolates at position starting from the tetrahedron hint; true with the sample's weights
    // and the tetrahedron found in hint.
    bool (*interpolate)(const void* probes, const Vector3f& position, int32_t& tetrahedronHint,
                        RenderNodeLightProbeSample& sample) = nullptr;
};

class LightProbeData;
// The context over a scene's probes: their cells are searched from the node's hint. Without probes,
// or with probes but no cells, the context has none (samples get tetrahedron -1).
void LightProbeContextInit(LightProbeContext& context, const LightProbeData* probes);

// bytes from the cursor's page, or from a new page of max(bytes, kRenderNodePageSize) when the page
// lacks room. Null when no page can be had: the queue's page allocator then reports its
// out-of-memory message once (the first failed request) until its pages are released.
void* RenderNodePagesAllocate(PagedBuffer& pages, size_t bytes);

// Sets the node's own words, copies the renderer's blocks, flags and layer mask, the LOD fade, the
// layer and the renderer pointer; the node holds no property sheet yet.
void RenderNodeInitFromRenderer(const BaseRenderer& renderer, float lodFade, RenderNode& node);
// The node's material entry from count records (null entries allowed), each referenced once more.
// Several records take one entry each from the page cursor. False when no page could be had: the
// entry is then zero and no reference was taken.
bool RenderNodeSetMaterials(SharedMaterialData* const* materials, int32_t count, PagedBuffer& pages,
                            RenderNode& node);
// The node's material count and per-material data: for each material of the renderer, its record
// (brought up to date through MaterialAcquireForRendering, referenced) and custom render queue. A
// kind that calls this from a job relies on its materials being prepared already (preparing one
// is a main-thread change); a material that is not loaded gets the
// built-in fallback record and queue -1. True, or false when no page could be had (no per-material
// data; the node is then to be dropped).
bool RenderNodeSetMaterialData(const BaseRenderer& renderer, PagedBuffer& pages, RenderNode& node);
// Probe data: the reflection probes blended at the anchor (anchorID, 0 for none) or the bounds,
// the proxy volume index and the light-probe sample by the node's light-probe usage. probeHint is
// the renderer's remembered tetrahedron (read and written); it may be null.
void RenderNodeSetProbeData(int32_t anchorID, int32_t* probeHint, uint16_t proxyVolumeIndex,
                            const LightProbeContext* context, RenderNode& node);
// Clears both probe usages (flags bits 13-17) and both reflection probes.
void RenderNodeClearProbeUsage(RenderNode& node);

// The node's property overrides: the sheet (null for none), referenced once more (the sheets the
// node held before are released), and its hash as the node's properties key. Draws apply the sheet
// after the material's values.
void RenderNodeSetCustomProperties(const ShaderPropertySheet* sheet, RenderNode& node);
// Per-material overrides: count sheets, one per material (null entries allowed). One (or none) is
// kept as the node's one sheet, as above; more are copied into an array from the page cursor, read
// per submesh through RenderNode::PropertiesFor (material i is submesh i, counted from the first
// submesh of the renderer's static batch), with no properties key. Each non-null sheet is referenced
// once more; the sheets the node held before are released. False when no page could be had: the
// node then holds no sheet.
bool RenderNodeSetCustomProperties(const ShaderPropertySheet* const* sheets, int32_t count,
                                   PagedBuffer& pages, RenderNode& node);
// Releases every reference the node holds (material entry, per-material data, property sheet) and
// forgets them.
void RenderNodeReleaseReferences(RenderNode& node);

// The built-in fallback material's record, used for materials that are not loaded. The installer
// keeps it alive while installed; null (the default) leaves such elements without a record.
void SetRenderNodeFallbackMaterialData(SharedMaterialData* data);
SharedMaterialData* GetRenderNodeFallbackMaterialData();

// How a probe anchor's world position is read (the transform lives above this floor). Without one,
// or when it answers false, the renderer counts as having no anchor.
using RenderNodeAnchorPositionFunc = bool (*)(Object& anchor, Vector3f& position);
void SetRenderNodeAnchorPositionFunction(RenderNodeAnchorPositionFunc function);
// How the reflection probes choose a node's probe box (installed by the probe manager): from the
// anchor (its transform's instance ID, 0 for none) and the world bounds, the selection box and the
// anchor's own probe (its record index and importance, -1 each for none). Without one, the box is
// the node's bounds and no probe is named.
using RenderNodeProbeSelectionFunc = void (*)(int32_t anchorID, const AABB& worldBounds, AABB& selection,
                                              int16_t& anchorProbe, int16_t& anchorImportance);
void SetRenderNodeProbeSelectionFunction(RenderNodeProbeSelectionFunc function);
