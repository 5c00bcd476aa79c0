#pragma once
// GpuParameterLayout: everything one GPU program reads from the engine (single values, textures,
// random-write textures, buffers, stage bindings, constant buffers with their members and struct
// arrays, built-in matrices), built by the program readers with the Add operations and closed by
// FinishParameterLayout; then read-only. The values buffer carries one draw's values for one stage
// from the main thread to the device in the layout's order (WriteParameterValues).
//
// Values buffer, 32-bit little-endian words: the value group of `values`; one group per constant
// buffer (a lone end word 0xFFFF for a buffer of another kind); the texture block (count, then
// 16-byte records); the buffer entries (position, handle) closed by -1; the stage-binding block
// (count, then 8-byte entries). A value group holds scalars, vectors, matrices, each entry a header
// (arraySize << 16 | position) and its elements (4, 16 or 64 bytes each), closed by 0xFFFF.
//
// Threads: layouts are built on the loading thread and read from any thread afterwards; the writers
// run on the thread recording the draw and only append to the buffer they are given.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class ShaderPropertySheet;

enum class ShaderParamType : int32_t
{
    Float = 0,
    Int = 1,
    Bool = 2,
    Half = 3,
    UInt = 5,
};

enum : uint8_t
{
    kValueParameterMatrix = 1 << 0,
    kValueParameterBuiltinFlag = 1 << 1,
};

struct ValueParameter
{
    int32_t nameId = -1;
    int32_t index = 0;
    int32_t arraySize = 0;
    int32_t type = 0;
    uint8_t rowCount = 1;
    uint8_t columnCount = 1;
    uint8_t flags = 0;
};

struct StructMember
{
    int32_t nameId = -1;
    int32_t offset = 0;
    int32_t type = 0;
    uint8_t rowCount = 1;
    uint8_t columnCount = 1;
};

struct StructParameter
{
    int32_t nameId = -1;
    int32_t baseOffset = 0;
    int32_t stride = 0;
    int32_t arraySize = 0;
    dynamic_array<StructMember> members{kMemShader};
};

enum ConstantBufferKind : int32_t
{
    kConstantBufferOrdinary = 0,
    kConstantBufferInstancing = 1,
    kConstantBufferStereoGlobals = 2,
};

struct ConstantBufferLayout
{
    int32_t nameId = -1;
    dynamic_array<ValueParameter> values{kMemShader};
    dynamic_array<StructParameter> structs{kMemShader};
    int32_t size = 0;
    int32_t bindIndex = 0;
    int32_t kind = kConstantBufferOrdinary;
    int32_t scalarCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
};

struct TextureParameter
{
    int32_t nameId = -1;
    int32_t index = 0;
    int32_t samplerIndex = -1;
    uint8_t multisampled = 0;
    int32_t dimension = 1;
};

struct RandomWriteParameter
{
    int32_t nameId = -1;
    int32_t index = 0;
    int32_t third = 0;
};

struct BufferParameter
{
    int32_t nameId = -1;
    int32_t index = 0;
    int32_t extra1 = -1;
    int32_t extra2 = -1;
};

struct BuiltinMatrixSlot
{
    int32_t index = -1;
    int16_t rowCount = 0;
    int16_t columnCount = 0;
    int32_t constantBufferNameId = 0;
    int32_t constantBufferSize = 0;
    bool flag = false;
};

struct GpuStageBinding
{
    uint32_t words[2] = {};
};

struct GpuParameterLayout
{
    int32_t scalarCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
    int32_t valuesSize = 0;
    dynamic_array<ValueParameter> values{kMemShader};
    dynamic_array<TextureParameter> textures{kMemShader};
    dynamic_array<RandomWriteParameter> randomWriteTextures{kMemShader};
    dynamic_array<BufferParameter> buffers{kMemShader};
    dynamic_array<GpuStageBinding> stageBindings{kMemShader};
    dynamic_array<ConstantBufferLayout> constantBuffers{kMemShader};
    dynamic_array<uint8_t> deviceData{kMemShader};
    dynamic_array<int32_t> counterBufferBindings{kMemShader};
    BuiltinMatrixSlot builtinMatrices[6];
    // Set by FinishParameterLayout to a number no other finished layout of the process had, and
    // back to 0 by every Add: the writers key the places they resolved for the layout by it (0: not
    // finished, nothing kept). A layout changed past the Add operations must be finished again.
    uint64_t resolveKey = 0;
};

// A sorted set of name IDs the adds record into (ids of dynamic names and -1 only).
using UsedNameSet = dynamic_array<int32_t>;

void InitGpuParameterLayout(GpuParameterLayout& layout);
void DestroyGpuParameterLayout(GpuParameterLayout& layout);

// constantBufferIndex -1: outside any buffer; structIndex -1: not a struct member. An index past the
// layout's buffers or structs is refused (logged).
void AddValueParameter(GpuParameterLayout& layout, const char* name, int index, int arraySize, int type,
                       int columnCount, int constantBufferIndex, int structIndex, UsedNameSet* usedNames);
void AddMatrixParameter(GpuParameterLayout& layout, const char* name, int index, int arraySize, int type,
                        int rowCount, int columnCount, int constantBufferIndex, int structIndex,
                        uint32_t flags, UsedNameSet* usedNames);
void AddMatrixParameterDefault(GpuParameterLayout& layout, const char* name, int index, int arraySize,
                               int type, int rowCount, int columnCount, int constantBufferIndex,
                               int structIndex, UsedNameSet* usedNames);
void AddTextureParameter(GpuParameterLayout& layout, const char* name, int index, int samplerIndex,
                         bool multisampled, int dimension, UsedNameSet* usedNames);
void AddRandomWriteParameter(GpuParameterLayout& layout, const char* name, int index, int third,
                             UsedNameSet* usedNames);
void AddBufferParameter(GpuParameterLayout& layout, const char* name, int index, UsedNameSet* usedNames,
                        int extra1 = -1, int extra2 = -1);
void FinishParameterLayout(GpuParameterLayout& layout);

// Patch records of a recorded draw, so a replay can refresh the values that did not come from its
// own first sheet.
struct ValuePatch
{
    int32_t bufferOffset = 0;
    int32_t nameId = -1;
    int32_t sourcePosition = 0;
    int32_t zero0 = 0;
    int32_t zero1 = 0;
    uint16_t availableCount = 0;
    uint16_t arraySize = 1;
};
struct TexturePatch
{
    int32_t bufferOffset = 0;
    int32_t key = -1;
    int32_t sourcePosition = 0;
    int32_t index = 0;
    int32_t samplerIndex = -1;
    uint16_t one0 = 1;
    uint16_t one1 = 1;
};
struct BufferPatch
{
    int32_t bufferOffset = 0;
    int32_t nameId = -1;
    int32_t sourcePosition = 0;
    int32_t zero0 = 0;
    int32_t zero1 = 0;
    uint16_t one0 = 1;
    uint16_t one1 = 1;
};
struct ParameterPatchRecorder
{
    dynamic_array<ValuePatch> values[3] = {dynamic_array<ValuePatch>(kMemShader),
                                           dynamic_array<ValuePatch>(kMemShader),
                                           dynamic_array<ValuePatch>(kMemShader)};
    int32_t valueTotals[3] = {};
    dynamic_array<TexturePatch> textures{kMemShader};
    int32_t textureCount = 0;
    dynamic_array<BufferPatch> buffers{kMemShader};
    int32_t bufferCount = 0;
};

struct ParameterLookup;
// Where a found value came from (the source of a patch record and of the property lookups).
enum ParameterValueSource : int32_t
{
    kParameterSourceFirstSheet = 0,
    kParameterSourceSecondSheet = 1,
    kParameterSourceBuiltin = 2,
    kParameterSourceLiteral = 3, // the name -1: no property at all
    kParameterSourceNotFound = 4,
};
// A texture parameter's binding as a resolver chose it: the record the device gets (its textureID
// and flags filled), where it came from and its position there (a sheet's entry or a built-in slot).
struct ResolvedTextureParameter
{
    GfxTextureParam record;
    ParameterValueSource source = kParameterSourceNotFound;
    int32_t position = 0;
};
// Fills resolved for parameter p (record's index and sampler already set from p).
using TextureParameterResolver = void (*)(const TextureParameter& p, const ParameterLookup& lookup,
                                          ResolvedTextureParameter& resolved);

struct ParameterLookup
{
    const ShaderPropertySheet* firstSheet = nullptr;
    const ShaderPropertySheet* secondSheet = nullptr;
    ParameterPatchRecorder* patchRecorder = nullptr;
    int32_t patchBase = 0;
    // Null: a texture is the first sheet's, the second's or a built-in slot's, else texture 0.
    TextureParameterResolver resolveTexture = nullptr;
};

// The value of property nameId for shader parameters: from the local sheet, then the global sheet
// (sources 0 and 1, the entry's array size and value offset), a built-in id (0x40000000 and above)
// from the device's built-in values (source 2, the built-in table's array size, the built-in index);
// name -1 (source 3) and a name found nowhere (source 4) answer a shared constant of zeros with
// offset -1 and array size 1. The values stay valid until the sheet or the built-ins change.
struct PropertyLookupResult
{
    const uint32_t* value = nullptr;
    int32_t offset = -1;
    int32_t arraySize = 1;
    ParameterValueSource source = kParameterSourceNotFound;
};
void PropertyLookupFloat(PropertyLookupResult& result, const ShaderPropertySheet* local,
                         const ShaderPropertySheet* global, int32_t nameId);
void PropertyLookupVector(PropertyLookupResult& result, const ShaderPropertySheet* local,
                          const ShaderPropertySheet* global, int32_t nameId);
void PropertyLookupMatrix(PropertyLookupResult& result, const ShaderPropertySheet* local,
                          const ShaderPropertySheet* global, int32_t nameId);
// A buffer property's handle from the local, then the global sheet; 0 with source 4 when neither
// holds it.
ParameterValueSource PropertyLookupBuffer(intptr_t& handle, const ShaderPropertySheet* local,
                                          const ShaderPropertySheet* global, int32_t nameId);

using GpuValuesBuffer = dynamic_array<uint8_t>;

// What SetShadersMainThread and SetShadersThreadable take as their values: one record per program
// slot given, the slot's parameter layout and this draw's values buffer (either may be null). Both
// are read during the call only; the layouts live as long as their programs.
struct GfxShaderStageBind
{
    const GpuParameterLayout* parameters = nullptr;
    const GpuValuesBuffer* values = nullptr;
};

// The places of a finished layout's values and textures found in the lookup's two sheets are kept
// per thread for that pair of sheet layouts (ShaderPropertySheet::GetLayoutStamp): a later draw with
// the same layout and unchanged sheet layouts copies the current values from the same places
// without looking the names up again; the bytes written are the same either way.
void WriteParameterValues(const GpuParameterLayout& layout, const ParameterLookup& lookup,
                          GpuValuesBuffer& buffer, bool* outUsedDefaultTexture);
void WriteParameterValuesFromSheet(const GpuParameterLayout& layout, const ShaderPropertySheet& sheet,
                                   GpuValuesBuffer& buffer);
// Read a block at position and hand it to the device when its count is not 0; answer the position
// after it. A block that does not fit in the buffer is refused (logged) and answers the buffer's end.
size_t ApplyTextureBlock(const GpuValuesBuffer& buffer, size_t position, GfxDevice& device, int stage);
size_t ApplyStageBindingBlock(const GpuValuesBuffer& buffer, size_t position, GfxDevice& device, int stage);

struct StageParameterBlock
{
    dynamic_array<uint8_t> values{kMemShader};
    dynamic_array<uint8_t> extra{kMemShader};
    int32_t stage = 0;
};
void ResizeStageParameterBlocks(dynamic_array<StageParameterBlock>& list, size_t count);
