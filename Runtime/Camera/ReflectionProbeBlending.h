#pragma once
// Choosing and blending reflection probes for render nodes: the culling snapshot of the probe
// records, the probe culling jobs, the list of visible probes, the two-probe blend data of a node
// and the node's indirect-lighting case. The probe records come from the reflection-probe manager
// (above this floor) through the snapshot provider it installs.
//
// Threads: the snapshot is taken on the main thread; culling jobs and the blend computation read it
// under its lock from any thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/ReflectionProbeTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"

struct Plane;
struct RenderNode;

// A copy of the manager's bounds, records and default blend data for one cull.
struct ProbeCullingSnapshot
{
    ProbeCullingSnapshot();
    dynamic_array<ReflectionProbeBounds> bounds;
    dynamic_array<ReflectionProbeRecord> records;
    ReflectionProbeBlendData defaultBlendData;
    mutable Mutex lock;
};

// Fills the snapshot from the probe manager (installed by it; null: no probes).
using ReflectionProbeSnapshotProvider = void (*)(ProbeCullingSnapshot& snapshot);
void SetReflectionProbeSnapshotProvider(ReflectionProbeSnapshotProvider provider);
// The snapshot from the provider; an empty one (no probes, default blend data) without it.
void TakeProbeCullingSnapshot(ProbeCullingSnapshot& snapshot);

// One probe that survived culling.
struct VisibleProbeEntry
{
    ReflectionProbeRecord record;
    AABB box;
    int32_t snapshotIndex = 0;
    // 1 when the index is also in the caller's second index list.
    int32_t inSecondList = 0;
};

// The overlap of a renderer's box with a probe's: the volume of the intersection (at least
// 0.00001) when they meet, -1 when they do not.
float ProbeOverlap(const AABB& renderer, const AABB& probe);

// Probes at least a batch of the probe culling jobs.
inline constexpr size_t kProbeCullMinimumBatch = 16;
// The batch count for n probes: the smallest of ceil(n / 16), the workers and 16, at least 1 (1
// without workers).
int ProbeCullBatchCount(size_t probeCount, int workers);

// Culls the snapshot's probes against the planes in jobs (none without probes): the indices of the
// probes whose boxes meet every plane, in order, into `output` (room for the snapshot's probe count)
// and their number into `outputCount` when `fence` completes. The planes are copied.
void ScheduleProbeCullJobs(JobFence& fence, const Plane* planes, int32_t planeCount,
                           const ProbeCullingSnapshot& snapshot, int32_t* output, int32_t* outputCount);

// One entry per visible index (in order), flagged when the index is in the second list. Indices
// outside the snapshot are skipped.
void BuildVisibleProbes(dynamic_array<VisibleProbeEntry>& out, const ProbeCullingSnapshot& snapshot,
                        const int32_t* visible, size_t visibleCount, const int32_t* second,
                        size_t secondCount);

// What the blend needs of a node.
struct ProbeBlendNode
{
    // The node's reflection probe usage (flags bits 13-14): 0 off, 1 blend probes, 2 blend probes
    // and skybox, 3 simple.
    uint32_t usage = 1;
    // The node's selection box (GetProbeSelectionBox).
    AABB selectionBox;
    // The anchor's own probe: its index in the snapshot (its record index), 0xFFFF for none.
    uint16_t anchorProbe = 0xFFFF;
    int16_t anchorImportance = -1;
};

// The node's blend data from its candidates (indices into `visible`); the default data for usage 0,
// no candidates or no overlapping candidate.
void ComputeProbeBlendData(const ProbeCullingSnapshot& snapshot,
                           const dynamic_array<VisibleProbeEntry>& visible, const int32_t* candidates,
                           size_t candidateCount, const ProbeBlendNode& node, ReflectionProbeBlendData& out);

// The same for a render node: its usage from its flags (bits 13-14), its selection box and its
// anchor's probe as RenderNodeSetProbeData left them.
void GetProbeBlendData(const ProbeCullingSnapshot& snapshot, const dynamic_array<VisibleProbeEntry>& visible,
                       const int32_t* candidates, size_t candidateCount, const RenderNode& node,
                       ReflectionProbeBlendData& out);

// What a render loop reads to pick a node's indirect lighting path (0..5).
struct IndirectLightingInput
{
    // The context's flag byte: bit 0 with light-probe usage 3, bit 1 with usages 1 and 2.
    uint8_t contextFlags = 0;
    uint32_t lightProbeUsage = 0;
    uint16_t staticLightmapIndex = 0xFFFF;
    uint16_t dynamicLightmapIndex = 0xFFFF;
    uint8_t lodFadeMode = 0;
    bool passFlag = false;
};
int32_t NodeIndirectLightingCase(const IndirectLightingInput& input);
