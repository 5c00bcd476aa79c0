#pragma once
// The test by which the shadow-caster sorting decides whether a caster may go through the batched
// draw of mesh nodes: the sorting sets bit 30 of the caster's second sort-key word from it (and
// counts it as false while its own batching switch is off). Pure; any thread.

#include <cstdint>

struct RenderNode;

// The caster's pass as the test reads it.
struct ShadowCasterPassRecord
{
    uint8_t batching = 0; // the pass allows batching
};

// True when the pass batches, the node's material entry for the sub-mesh (its own entry, or with
// several materials the one of the sub-mesh counted from the static-batch first sub-mesh) has a
// first word of 0, its light-probe usage is not 4, it is a mesh or an intermediate renderer's node
// and its batched draw is the mesh nodes' (RenderNodeRun). A sub-mesh outside the node's entries
// never batches.
bool ShadowCasterCanBatch(const RenderNode& node, const ShadowCasterPassRecord& pass, int32_t subMeshIndex);
