#pragma once
// Instance data packing for explicit instanced draws: PackInstancesApi writes one batch of instances
// into the scratch blocks of a pass's instancing constant buffers, walking the layout's properties and
// writing, for each, one value per instance at the property's offset and stride. Values come from the
// call's property block (arrays indexed by instance), the layout's shared sheet, the light-probe values
// passed with the call, the block's object-to-world matrices (and their affine inverses), or a
// default. Each (data kind, component count, source) has its own fixed-stride loop; nothing allocates.
//
// A property whose values would land outside its block (a layout that does not match the blocks) is
// skipped with a warning; int32 values are converted from floats toward zero, NaN giving 0 and values
// beyond the int32 range the nearest end.
//
// Threads: runs on a job worker or the calling thread; it reads the arguments, the sheets and the
// property copy, which must not change until it returns, and writes only the blocks.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/RenderServices/InstancingLayout.h"
#include "Runtime/Jobs/JobTypes.h"

class ShaderPropertySheet;
struct RenderNode;

// Bits of DrawAPIArgs::given.
enum : uint8_t
{
    kDrawAPIGivenProbeBand1 = 1,
    kDrawAPIGivenProbeBand2 = 2,
    kDrawAPIGivenOcclusion = 4,
};

// Values passed with an explicit instanced draw.
struct DrawAPIArgs
{
    // Built-in groups filled property by property: always the sprite (bit 1) and lightmap (bit 11)
    // groups; the first-band (bit 3) and second-band (bit 6) probe groups when their values were not given.
    uint32_t ungroupedMask = 0x802;
    // The call's property block; a record filled by InitDrawAPIArgs or CopyDrawAPIArgs holds one
    // reference on it, dropped by DestroyDrawAPIArgs.
    const ShaderPropertySheet* properties = nullptr;
    float probeBand1[3][4] = {};
    float probeBand2[4][4] = {};
    float probeOcclusion[4] = {};
    int32_t probeSetIndex = -1;
    uint8_t given = 0;
    // Name ID of "durez_ObjectToWorldArray", the block's matrices (resolved by InitDrawAPIArgs).
    int32_t objectToWorldNameId = -1;
};

// Fills args; null light-probe inputs were not given (band values then stay the defaults, zero here).
void InitDrawAPIArgs(DrawAPIArgs& args, const ShaderPropertySheet* properties, const float (*band1)[4],
                     const float (*band2)[4], const float* occlusion, int32_t probeSetIndex);
// target becomes source, giving up target's reference and taking one of its own.
void CopyDrawAPIArgs(DrawAPIArgs& target, const DrawAPIArgs& source);
// Drops the record's reference (the block is destroyed with its last one).
void DestroyDrawAPIArgs(DrawAPIArgs& args);

// The scratch memory of one batch: one block per instancing buffer (index = bufferIndex).
struct InstanceBlocks
{
    uint8_t* const* blocks = nullptr;
    const uint32_t* sizes = nullptr;
    size_t count = 0;
};

void PackInstancesApi(const InstancedProperty* properties, size_t propertyCount, uint32_t contiguousGroupMask,
                      const InstanceBlocks& blocks, uint32_t startInstance, uint32_t instanceCount,
                      const ShaderPropertySheet* sharedProperties, const DrawAPIArgs& args);

// Values of a render-loop instanced draw: per instance, unitsPerInstance 16-byte units, the first
// holding the render-node index and the submesh index (int32 each), then (as the layout's built-ins
// ask) seven light-probe units, one occlusion unit and two lightmap units.
struct RenderLoopArgs
{
    // Built-in groups filled property by property (the render loop passes 0).
    uint32_t ungroupedMask = 0;
    const float (*instanceData)[4] = nullptr;
    uint32_t unitCount = 0;
    int32_t unitsPerInstance = 1;
    int32_t probeUnitOffset = 0;
    int32_t occlusionUnitOffset = 0;
    int32_t lightmapUnitOffset = 0;
    const RenderNode* nodes = nullptr;
    uint32_t nodeCount = 0;
    // When given, DrawInstancedRenderLoop appends each batch's packing-job fence: the jobs read the
    // units and the nodes until their fences complete (a threaded device waits for them later), so
    // the render loop syncs these before it changes or frees either.
    dynamic_array<JobFence>* jobFences = nullptr;
};
// Sets unitsPerInstance and the unit offsets for a layout's built-in mask.
void SetRenderLoopUnitLayout(RenderLoopArgs& args, uint32_t builtinMask);
// The render node and submesh of instance i; null (and submesh 0) when the instance or its node index
// is outside the arguments.
const RenderNode* RenderLoopInstanceNode(const RenderLoopArgs& args, uint32_t instance, int32_t* subMesh);
// The render-loop packer: own values per run of instances with equal sheets, built-ins from the
// nodes (LOD fade, sprite data, matrices) and the instance units (light probes, occlusion, lightmaps).
void PackInstancesRenderLoop(const InstancedProperty* properties, size_t propertyCount,
                             uint32_t contiguousGroupMask, const InstanceBlocks& blocks,
                             uint32_t startInstance, uint32_t instanceCount,
                             const ShaderPropertySheet* sharedProperties, const RenderLoopArgs& args);
// True when the instance's renderer is a sprite renderer; otherwise logs that the sprite values are
// undefined and answers false.
bool CheckSpriteRenderer(uint32_t instance, const RenderLoopArgs& args);

enum class InstanceSheetSource : int
{
    Own = 0,
    Shared = 1,
    None = 2,
};
// Where a property of that name and shape is found: in ownSheet (skipped when null), else in
// sharedSheet, else nowhere. outLanes receives its first element's lanes (null when found nowhere) and
// outCount its element count (0 when found nowhere).
InstanceSheetSource LookupInstanceProperty(int32_t nameId, InstancedShape shape,
                                           const ShaderPropertySheet* ownSheet,
                                           const ShaderPropertySheet* sharedSheet, const uint32_t** outLanes,
                                           int* outCount);

// The int32 a float becomes in an instancing buffer.
int32_t InstanceFloatToInt(float value);
