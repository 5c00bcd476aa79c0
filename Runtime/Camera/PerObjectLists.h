#pragma once
// Per-object light and reflection-probe lists: after a camera's cull, for every render node of the
// frame's queue, the lights that touch it in decreasing importance and the reflection probes that
// influence it, as one flat list with one offset per node (and a final offset holding the total).
// The forward loop reads a node's pairs from its offset to the next node's.
//
// Work is split by node x light (node x probe) pairs: about 500 light pairs (2,000 probe pairs) a
// job. Each job fills its own list and its slice of the offsets; the completion step merges the
// lists in job order and shifts the offsets.
//
// Which nodes get a light list is decided on the calling thread before the jobs (it reads the nodes'
// materials and shaders): every node on the vertex-lit and forward paths; on the deferred paths only
// the nodes the path leaves to the forward pass (see BuildPerObjectLightLists).
//
// Threads: scheduling on the main thread. The node queue, the lights or probes and the output must
// stay alive and unchanged until the returned fence completes.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class RenderNodeQueue;
struct RenderNode;

// Set in a node's light offset when an off-screen (fading) light reached it.
inline constexpr uint32_t kPerObjectLightsOffScreenBit = 1u << 31;
inline constexpr uint32_t kPerObjectLightsOffsetMask = ~kPerObjectLightsOffScreenBit;
// Node flags any of which sends a node to the forward pass on the deferred paths.
inline constexpr uint32_t kPerObjectLightsForwardNodeFlags = 0x7u << 15;
// Importance bias by light render mode (auto, important, not important, and mode 3).
inline constexpr float kPerObjectLightImportantBias = 1000.0f;
// Pairs per job the work is sized by.
inline constexpr size_t kPerObjectLightPairsPerJob = 500;
inline constexpr size_t kPerObjectProbePairsPerJob = 2000;
// Render queues above this are drawn by the forward pass whatever the path.
inline constexpr int32_t kPerObjectLightsLastOpaqueQueue = 2500;

struct PerObjectLightLists
{
    // {light record index, importance} per pair (8 bytes).
    dynamic_array<ForwardLightPair> pairs{kMemTempJobAlloc};
    // One per node and the total; bit 31 the off-screen flag.
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
};

struct PerObjectProbeLists
{
    // Indices into the visible probes.
    dynamic_array<int32_t> indices{kMemTempJobAlloc};
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
};

// The job count rule of both builders: m = max(1, floor(n / floor((n * k + perJob - 1) / perJob))),
// then min(2 * workers + 2, ceil(n / m), 16), 1 without workers.
int PerObjectListJobCount(size_t nodes, size_t items, size_t pairsPerJob, int workers);

// Whether the node gets a light list on the rendering path (the path values of the graphics settings:
// 0 vertex lit, 1 forward, 2 and 3 the deferred paths). maxRenderTargets is the device's.
bool NodeNeedsPerObjectLights(const RenderNode& node, int32_t renderingPath, const CulledLights& lights,
                              int maxRenderTargets);

// The importance of a light for a box centre: its luminance for a directional light, else luminance /
// (1 + 25 d^2 / range^2); then the render mode's bias.
float PerObjectLightImportance(const CulledLight& light, const Vector3f& centre);

// Builds the light lists of every node of the queue into output (replaced) after the dependency; the
// fence completes when the output is final. Nothing (the output and fence as they were) without
// nodes or without lights.
void BuildPerObjectLightLists(JobFence& fence, int32_t renderingPath, const RenderNodeQueue& queue,
                              const CulledLights& lights, PerObjectLightLists& output, JobFence dependency);

// Builds the probe lists: a node whose probe usage (flags bits 13-14) is 0 gets none; a node whose
// anchor's probe (reflectionProbes[0]) is among the visible probes gets that one alone; any other
// node every visible probe whose box overlaps its bounds, in probe order. Nothing without nodes or
// without probes.
void BuildPerObjectProbeLists(JobFence& fence, const RenderNodeQueue& queue,
                              const dynamic_array<VisibleProbeEntry>& probes, PerObjectProbeLists& output);
