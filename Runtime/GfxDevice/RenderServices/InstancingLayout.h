#pragma once
// Instancing: the device's instancing capabilities, decided once after the graphics capabilities exist,
// and the per-pass InstancingLayout that tells the engine what the pass's instancing constant buffers
// (kind kConstantBufferInstancing) look like: which properties are per instance, at which offset and
// stride each instance's value lies, which of them are built-in engine values (light probes, lightmap
// scale-offsets, transforms, LOD fade, sprite data), how many instances fit in one draw, and which
// plain values the pass reads outside those buffers.
//
// Layouts come from shader data: members of unsupported types are dropped, offsets and strides that do
// not fit the record are dropped with a warning, and no instance count comes from a wrapped
// difference (a buffer with no room for one instance makes the pass not instanced, count 0).
//
// Threads: the capabilities are written once on the main thread, then read anywhere; layouts are
// built and read on the main thread (instance-buffer jobs read copies).

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

struct GpuParameterLayout;
class ShaderPropertySheet;

enum InstancingFlags : uint32_t
{
    kInstancingSupported = 1u << 0,
    // Instance arrays are declared with the placeholder size 2 and sized from the buffer limit.
    kInstancingRuntimeArraySize = 1u << 1,
    // Run-time sized counts round up to 32 instances and buffer sizes to 2048 bytes.
    kInstancingRoundedSizes = 1u << 2,
    // Buffer sizes are exact.
    kInstancingExactSizes = 1u << 3,
};
inline constexpr uint32_t kInstancingBufferSizeLimit = 65536;
inline constexpr uint32_t kNoInstancingBuffer = 0xFFFFFFFFu;

// Computes the flags and the buffer limit from the capabilities and the current device's renderer.
void InitInstancingCapabilities();
// Adds InitInstancingCapabilities to the callbacks run once the capabilities are initialised, and
// removes it.
void RegisterInstancingCapabilitiesCallback();
void UnregisterInstancingCapabilitiesCallback();
uint32_t GetInstancingFlags();
uint32_t GetMaxInstancingBufferSize();
bool IsInstancingSupported();
bool IsInstancingArraySizeRounded();
// For tests: set the flags and the limit directly.
void SetInstancingCapabilitiesForTests(uint32_t flags, uint32_t maxBufferSize);

// The instancing mode kept in bits 25 and 26 of a render loop's draw key.
enum class DrawInstancingMode : uint32_t
{
    None = 0,
    Instanced = 1,
    Procedural = 2,
};
void SetDrawInstancingMode(uint32_t& drawKey, DrawInstancingMode mode);

enum class InstancedDataKind : uint8_t
{
    Float32 = 0,
    Float16 = 1,
    Int32 = 2,
};
enum class InstancedShape : uint8_t
{
    Scalar = 0,
    Vector = 1,
    Matrix = 2,
};

inline constexpr uint8_t kNotBuiltinInstanced = 255;
inline constexpr int kInstancingBuiltinCount = 15;
// Built-in per-instance properties (their index is InstancedProperty::builtinIndex).
enum InstancingBuiltin : uint8_t
{
    kInstancingLODFade = 0,
    kInstancingSpriteFlip = 1,
    kInstancingSpriteColor = 2,
    kInstancingSHAr = 3,
    kInstancingSHAg = 4,
    kInstancingSHAb = 5,
    kInstancingSHBr = 6,
    kInstancingSHBg = 7,
    kInstancingSHBb = 8,
    kInstancingSHC = 9,
    kInstancingProbesOcclusion = 10,
    kInstancingLightmapST = 11,
    kInstancingDynamicLightmapST = 12,
    kInstancingObjectToWorld = 13,
    kInstancingWorldToObject = 14,
};
struct InstancingBuiltinInfo
{
    const char* plainName;
    const char* arrayName;
    const char* typeName;
    int groupLength; // non-zero on the first row of a group the packers may fill as one block
};
const InstancingBuiltinInfo& GetInstancingBuiltinInfo(int builtinIndex);

struct InstancedProperty
{
    int32_t nameId = -1;
    uint8_t bufferIndex = 0;
    uint8_t builtinIndex = kNotBuiltinInstanced;
    uint8_t format = 0; // low 4 bits the data kind, bits 4 and 5 the shape
    uint8_t componentCount = 0;
    uint16_t offset = 0;
    uint16_t stride = 0;

    InstancedDataKind Kind() const { return InstancedDataKind(format & 0xF); }
    InstancedShape Shape() const { return InstancedShape((format >> 4) & 3); }
    uint32_t ElementSize() const { return Kind() == InstancedDataKind::Float16 ? 2u : 4u; }
    uint32_t End() const { return uint32_t(offset) + ElementSize() * componentCount; }
};

enum class InstancedUsage : int32_t
{
    Scalar = 0,
    Vector = 1,
    Matrix = 2,
    // A plain value the pass reads outside the instancing buffers.
    Plain = 3,
};
struct InstancedPropertyUsage
{
    int32_t nameId;
    InstancedUsage usage;
};

struct InstancingLayout
{
    InstancingLayout();

    bool runtimeArraySize = false;
    uint32_t maxInstanceCount = kNoInstancingBuffer;
    uint32_t builtinMask = 0;
    // Values an instance's own sheet lacks; set by the layout's owner before drawing (not owned).
    const ShaderPropertySheet* sharedProperties = nullptr;
    dynamic_array<InstancedPropertyUsage> propertyUsage;
    dynamic_array<CBBinding> buffers;
    // Per buffer: the index in properties of the property whose value ends last (-1: none kept).
    dynamic_array<int32_t> lastPropertyIndex;
    dynamic_array<InstancedProperty> properties;
    uint32_t contiguousGroupMask = 0;

    // Instanced when some instancing buffer was found and one instance fits.
    bool IsInstanced() const { return maxInstanceCount != kNoInstancingBuffer && maxInstanceCount != 0; }
};

void InitInstancingLayout(InstancingLayout& layout);
void ResetInstancingLayout(InstancingLayout& layout);
// Builds the layout from the pass's stage programs (null entries are absent stages).
void BuildInstancingLayout(InstancingLayout& layout, const GpuParameterLayout* const* programs,
                           int programCount);
// The pass's six stage programs' parameter layouts (an empty slot is an absent stage).
inline constexpr int kInstancingPassStageCount = 6;
void BuildInstancingLayoutForPass(InstancingLayout& layout,
                                  const GpuParameterLayout* const (&stages)[kInstancingPassStageCount]);
// Whether a renderer's per-object property block can be drawn in an instanced batch with the pass.
bool IsPropertyBlockInstanceable(const InstancingLayout& layout, const ShaderPropertySheet& sheet);
// The usage entry of the name, or null.
const InstancedPropertyUsage* FindPropertyUsage(const InstancingLayout& layout, int32_t nameId);

class MemoryPool;
// The block pools of the render loops' intermediate renderers ("InstancedMeshIntermediateRenderer"
// and "IndirectMeshIntermediateRenderer", label PoolAlloc, 16-byte aligned, one block per renderer
// object of blockSize bytes): made at start-up, freed at shutdown (a second creation keeps the first
// pools). Null outside that time. Main thread.
void CreateIntermediateRendererPools(size_t blockSize);
// The block size the engine's start-up makes them with: room for an intermediate renderer record.
inline constexpr size_t kIntermediateRendererBlockSize = 256;
void DestroyIntermediateRendererPools();
MemoryPool* GetInstancedMeshIntermediateRendererPool();
MemoryPool* GetIndirectMeshIntermediateRendererPool();
