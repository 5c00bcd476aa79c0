#pragma once
// The sub-program blob: one entry of a shader's compiled-program blob holds a variant's GPU program
// code with its keywords, vertex channel bindings, constant buffers and parameter, texture, buffer,
// random-write and sampler bindings. SubProgramFromBlob reads one entry into a new SerializedSubProgram
// exactly as the shader compiler wrote it: little-endian 32-bit words, strings as a length and bytes
// padded to 4. Version gates: 201609010 the oldest read, 201703280 adds struct parameters, 201708220 a
// fourth texture word (multisampled), 201802150 that word's dimension and the sampler index.
//
// The entry is outside data: every read checks what remains, a count never reserves more than the
// remaining bytes could hold, and a malformed entry gives null with no partial record (nothing is
// logged here; the loader reports the failure with the shader's name). Any thread; no shared state but
// the keyword look-up.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Utilities/CoreString.h"

struct SerializedSubProgram;

inline constexpr uint32_t kSubProgramBlobFirstVersion = 201609010u;
inline constexpr uint32_t kSubProgramBlobStructsVersion = 201703280u;
inline constexpr uint32_t kSubProgramBlobMultisampledVersion = 201708220u;
inline constexpr uint32_t kSubProgramBlobSamplerIndexVersion = 201802150u;

// Whether a read looks the entry's keywords up (registering new ones) into m_KeywordSet, or leaves
// the set empty (a variant whose keywords were taken at load).
enum class SubProgramBlobKeywords
{
    kLookUp,
    kSkip,
};

// A new record (free with DestroySerializedSubProgram) or null; outCodeOffset (when given) gets the
// offset of the first code byte from the entry's start once the code length has been checked.
SerializedSubProgram* SubProgramFromBlob(const uint8_t* start, const uint8_t* end, uint32_t* outCodeOffset,
                                         SubProgramBlobKeywords keywords = SubProgramBlobKeywords::kLookUp);
void DestroySerializedSubProgram(SerializedSubProgram* program);

// What a load needs of an entry before its variant is built: the checks of SubProgramFromBlob
// without a record (false exactly where it gives null), the entry's program type and keywords (the
// keywords registered as the reader registers them) and whether it holds textures, buffers,
// random-write resources or constant buffers past the globals (the tables a load examines).
struct SubProgramBlobSummary
{
    int32_t gpuProgramType = 0;
    ShaderKeywordSet keywords;
    uint32_t codeOffset = 0;
    uint32_t codeLength = 0;
    bool holdsResourceTables = false;
};
bool ScanSubProgramBlob(const uint8_t* start, const uint8_t* end, SubProgramBlobSummary& out);
// The entry's GPU program type, or 0 when it has fewer than 8 bytes or is older than the first version.
uint32_t GpuProgramTypeOfBlob(const uint8_t* start, const uint8_t* end);
// One string at cursor (advanced to the next 4-byte boundary); false when it does not fit.
bool ReadBlobString(const uint8_t*& cursor, const uint8_t* end, core::string& out);
