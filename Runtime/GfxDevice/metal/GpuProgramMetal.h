#pragma once
// GpuProgramMetal: one shader stage (vertex or fragment) of a compiled variant on the Metal device.
// The shader data hands it shading-language text behind a small header (MetalShaderBlobHeader); the
// program compiles the text into a library and a function on demand, once per input/output remap
// key, keeps the functions and finds the optional tessellation patch kernel. The same library
// routine serves the device's own built-in shaders.
//
// Blobs come from shader data: the header, the entry-name offset and the source offset are checked
// against the blob before anything is read; a blob that does not hold them gives a program that was
// never created (stage -1), with a logged error.
//
// Threads: GetFunction takes no lock of its own; it runs on the loading thread while the program is
// made and on the device thread afterwards.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/MetalPipelines.h"

inline constexpr uint32_t kMetalShaderBlobMagic = 0xF00DCAFEu;
inline constexpr int kGpuProgramTypeMetalVertex = 23;
inline constexpr int kGpuProgramTypeMetalFragment = 24;

struct MetalShaderBlobHeader
{
    uint32_t magic = kMetalShaderBlobMagic;
    uint32_t entryNameOffset = 36;
    uint32_t version = 2;
    uint32_t sourceOffset = 0;
    uint32_t tessPartitionMode = 0;
    uint32_t tessWindingOrder = 0;
    uint32_t maxTessFactor = 0;
    uint32_t patchesPerThreadgroup = 0;
    uint32_t tessBufferIndex = 0;
};

// Eight 4-bit indices per word, entry 0 in the lowest bits; 0x01234567 in both words is no remapping.
struct MetalRemapKey
{
    uint32_t inputRemap = kNoRemap;
    uint32_t outputRemap = kNoRemap;
    static constexpr uint32_t kNoRemap = 0x01234567u;
    bool IsIdentity() const { return inputRemap == kNoRemap && outputRemap == kNoRemap; }
    uint64_t Packed() const { return (uint64_t(inputRemap) << 32) | outputRemap; }
};

// The parts of a blob. False (logged) when the blob does not hold its header, entry name or source:
// the entry name must end with a NUL inside the blob (before the source when it precedes it).
struct MetalShaderBlob
{
    MetalShaderBlobHeader header;
    const char* entryName = nullptr;
    const char* source = nullptr;
    size_t sourceLength = 0;
};
bool MetalParseShaderBlob(const uint8_t* blob, size_t size, MetalShaderBlob& out);
// A blob of the current layout (version 2) around an entry name and a source: what the data builder
// writes, and the seeds of the blob reader's fuzz target.
std::string MetalWriteShaderBlob(const std::string& entryName, const std::string& source,
                                 const MetalShaderBlobHeader& header = MetalShaderBlobHeader());

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal();
    ~GpuProgramMetal() override;

    // Type 23 gives stage 1 (vertex), any other stage 2 (fragment); marks the program not supported
    // when no function could be made.
    void CreateFromShaderScriptSource(int programType, const char* entryName, const char* source,
                                      size_t sourceLength);
    // For callers that know the stage (1 or 2); true when a function was made.
    bool CreateFromSource(int stage, const char* source, size_t sourceLength, const char* entryName);
    // The function for the key, made on first use; nil when the library or entry point is missing.
    mtl::Function GetFunction(const MetalRemapKey& key);
    mtl::Function GetPatchKernel() const { return m_PatchKernel; }
    // The pipeline state for a key whose vertex program this is, built on a miss (any thread; a
    // failed build is kept as nil). FindPipelineState lends the program's own handle (no reference
    // is taken: the lookup path of draws); GetPipelineState answers a reference of its own.
    const mtl::RenderPipelineState& FindPipelineState(const metal::PipeKey& key);
    mtl::RenderPipelineState GetPipelineState(const metal::PipeKey& key) { return FindPipelineState(key); }
    size_t PipelineStateCount() const { return m_PipelineStates.Size(); }

    int Stage() const { return m_Stage; }
    const MetalShaderBlobHeader& Header() const { return m_Header; }
    MetalShaderBlobHeader& Header() { return m_Header; }
    const std::string& Source() const { return m_Source; }
    const std::string& EntryName() const { return m_EntryName; }
    mtl::TessellationFactorStepFunction TessFactorStepFunction() const { return m_TessFactorStepFunction; }
    size_t FunctionCount() const { return m_Functions.size(); }
    std::string name;
    uint32_t controlPointStride = 0;
    uint32_t patchDataStride = 0;
    // Vertex programs: 0 shaded, 1 wireframe, 2 shaded with a wireframe over it.
    int wireframeMode = 0;

private:
    MetalShaderBlobHeader m_Header;
    mtl::TessellationFactorStepFunction m_TessFactorStepFunction =
        mtl::TessellationFactorStepFunctionConstant;
    std::string m_Source;
    std::string m_EntryName;
    std::unordered_map<uint64_t, mtl::Function> m_Functions;
    mtl::Function m_PatchKernel;
    int m_Stage = -1;
    GfxDoubleCache<metal::PipeKey, MetalCachedPipeline> m_PipelineStates;
    // The states the cache points at; appended under the cache's mutex, never moved.
    std::deque<mtl::RenderPipelineState> m_OwnedPipelineStates;
};

// Always a new program; an empty or malformed blob gives one that was never created (stage -1).
GpuProgramMetal* CreateGpuProgramMetal(int programType, const uint8_t* blob, size_t size);
// Compiles text into a library on the application's Metal device: fast math unless the text holds
// "DUREZ_DISABLE_FASTMATH"; a remap key other than the identity puts the two remap defines first.
// A compile error prints its description and the source lines and gives nil.
mtl::Library CreateMetalLibrary(const char* source, size_t sourceLength, const MetalRemapKey& key);
// The remap preamble for a key ("#define XLT_REMAP_I {...}\n#define XLT_REMAP_O {...}").
std::string MetalRemapPreamble(const MetalRemapKey& key);
// The named function of a library, or nil ("Metal: Failed to get shader entry point '%s'").
mtl::Function GetShaderFunction(const mtl::Library& library, const char* name);

// Constant-value conversions of a program's parameters (values arrive as 32-bit floats).
int32_t MetalFloatToInt(float value);     // toward zero, saturating; NaN gives 0
uint8_t MetalFloatToBool(float value);    // 1 unless the value is 0.0 (-0.0 included)
uint16_t MetalFloatToHalf(float value);   // nearest, halfway cases away from zero; NaN stays NaN
uint16_t MetalFloatToUShort(float value); // the low 16 bits of the saturated unsigned 32-bit value

// Installs the device's program factory (types 23 and 24).
void MetalInstallGpuProgramFactory();
