#pragma once
// The innermost loops of visibility: given a range of renderer nodes with their world bounds and the
// culling parameters, write the indices of the visible nodes. Every test starts with the base test
// (layer mask, scene mask, a live renderer, not hidden, the LOD level shown), then the per-layer
// distance and the planes. The plane test runs four planes at a time (structure-of-arrays, padded
// with the last plane), with nine specialised loops by plane groups (1, 2, 3) and layer cull mode
// so that the per-node loop carries no branch on either.
//
// A box is outside a plane when s + r < 0, with s = n.c + d and r = |n|.e; touching from inside
// (s + r = 0) is visible.
//
// Threads: pure functions of their arguments; jobs call them on disjoint output lists.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/SceneCullingTypes.h"

// Layer bit, scene mask, renderer, hidden bit (flag 29) and LOD level.
bool IsRecordVisibleBase(const RendererCullRecord& record, const SceneCullingParameters& parameters);
bool PassesLayerDistance(const RendererCullRecord& record, const AABB& bounds,
                         const SceneCullingParameters& parameters);

// Appends every i in [first, end) that passes the base, layer-distance and plane tests. Nothing
// (the list untouched) without planes or with a layer cull mode outside 0 to 2.
void CullRecords(VisibleIndexList& output, const SceneCullingParameters& parameters,
                 const RendererCullRecord* records, const AABB* bounds, size_t first, size_t end);
// Filters of a list in place (the order kept):
// base and layer-distance tests, without nodes that only cast shadows;
void CullRecordsWithoutShadowOnly(const SceneCullingParameters& parameters, const RendererCullRecord* records,
                                  const AABB* bounds, VisibleIndexList& list);
// base and layer-distance tests;
void CullListByLayerDistance(const SceneCullingParameters& parameters, const RendererCullRecord* records,
                             const AABB* bounds, VisibleIndexList& list);
// the planes alone (every plane of the parameters);
void CullListByPlanes(const SceneCullingParameters& parameters, const AABB* bounds, VisibleIndexList& list);
// the layer distance alone.
void FilterListByLayerDistance(VisibleIndexList& list, const RendererCullRecord* records, const AABB* bounds,
                               const SceneCullingParameters& parameters);
// Every i in [first, end) passing the base test that does not only cast shadows; no geometry test.
void CollectRecordsInRange(const SceneCullingParameters& parameters, const RendererCullRecord* records,
                           size_t first, size_t end, VisibleIndexList& output);
// The last filter of a viewer's visible list: drops the nodes that only cast shadows. Such renderers
// are never drawn into the view itself; the shadow-caster culling finds them per light on its own.
void RemoveShadowOnlyRecords(const RendererCullRecord* records, VisibleIndexList& list);
// Keeps the indices whose occlusion-test flag is set; appends the others to second.
void PartitionByFlag(const RendererCullRecord* records, VisibleIndexList& list, VisibleIndexList& second);

// The occlusion-culling module, when the host has one: filters a list of nodes in place.
using OcclusionCullListFunc = void (*)(const RendererCullRecord* records, size_t count,
                                       VisibleIndexList& list);
void SetOcclusionCullListFunc(OcclusionCullListFunc function);
// Hands the list to the module; the list stays as it is without one.
void CullListByOcclusion(const RendererCullRecord* records, size_t count, VisibleIndexList& list);
