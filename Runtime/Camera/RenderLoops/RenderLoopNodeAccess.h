#pragma once
// What the render loops read of a queue entry's render node, shared by the forward and deferred
// loops: the entry's material slot, its lightmaps and how it takes its ambient and probe lighting.
//
// Threads: reads only; any thread while the node queue is not changed.

#include <cstdint>

#include "Runtime/Camera/RenderLoops/ObjectLighting.h"

struct RenderNode;
struct SharedMaterialData;

// The node's material at that slot; null when it has none there.
SharedMaterialData* EntryMaterial(const RenderNode& node, uint32_t materialIndex);
// The node has a baked lightmap (a static index below the reserved ones).
bool IsLightmapped(const RenderNode& node);
// Both 16-bit lightmap indices as one value (static low, dynamic high).
uint32_t LightmapIndices(const RenderNode& node);
// The node has a real-time lightmap.
bool HasDynamicLightmap(const RenderNode& node);
// Lightmapped objects take no probes, probe-lit objects the scene's probes when it has any, every
// other object the ambient alone.
// Where the object samples the probes: its node's interpolated sample, else the cell that holds its
// bounds' centre (index -1: none).
void EntryProbeAnchor(const ObjectLightingContext& lighting, const RenderNode& node, ProbeAnchor& anchor);
ObjectProbeMode EntryProbeMode(const ObjectLightingContext& lighting, const RenderNode& node,
                               bool lightmapped);
