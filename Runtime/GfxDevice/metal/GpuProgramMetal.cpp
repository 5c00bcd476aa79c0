/*
 * Turns shader blobs into Metal functions and pipeline states, and converts float constants to
 * narrower types. A blob is split into header, entry name and source; the program takes the header
 * first, then copies the source and compiles it at once with the default remap key. Further remap
 * keys recompile that kept source on demand, and the functions are cached per key. Pipeline states
 * are cached per program and handed out by reference. The float conversions at the end share no
 * state with the rest.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
constexpr size_t kHeaderWords = 9;

// Assembles the word byte by byte, low byte first, so neither host byte order nor alignment
// matters: 78 56 34 12 reads as 0x12345678. The caller must have checked that four bytes are
// there.
uint32_t ReadWord(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

void PutWord(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}
} // namespace

// On success the name and source pointers in out point into blob, so blob must outlive them. The
// source is not NUL-terminated by this format; use sourceLength. After a failure the header may
// already be partly filled.
bool MetalParseShaderBlob(const uint8_t* blob, size_t size, MetalShaderBlob& out)
{
    out = MetalShaderBlob();
    if (blob == nullptr || size < 4)
    {
        ErrorStringMsg("Metal: shader blob of %zu bytes has no header\n", size);
        return false;
    }
    MetalShaderBlobHeader& h = out.header;
    if (ReadWord(blob) == kMetalShaderBlobMagic)
    {
        // The version word sits at bytes 8 to 11 and decides the full header length, so these 12
        // bytes are checked before it is read.
        if (size < 12)
        {
            ErrorStringMsg("Metal: shader blob of %zu bytes is shorter than its header\n", size);
            return false;
        }
        const uint32_t version = ReadWord(blob + 8);
        // Versions below 2 lack the last word, making the header 32 bytes instead of 36.
        const size_t words = version >= 2 ? kHeaderWords : kHeaderWords - 1;
        if (size < words * 4)
        {
            ErrorStringMsg("Metal: shader blob of %zu bytes is shorter than its header\n", size);
            return false;
        }
        // Zero-filled so that tessBufferIndex, read from fields[8], is 0 for the shorter header.
        uint32_t fields[kHeaderWords] = {};
        for (size_t i = 0; i < words; ++i)
            fields[i] = ReadWord(blob + 4 * i);
        h.entryNameOffset = fields[1];
        h.version = fields[2];
        h.sourceOffset = fields[3];
        h.tessPartitionMode = fields[4];
        h.tessWindingOrder = fields[5];
        h.maxTessFactor = fields[6];
        h.patchesPerThreadgroup = fields[7];
        h.tessBufferIndex = fields[8];
    }
    else
    {
        // The old layout: the source offset first, the entry name at 4, no tessellation fields.
        h = MetalShaderBlobHeader();
        h.sourceOffset = ReadWord(blob);
        h.entryNameOffset = 4;
        h.version = 0;
    }
    h.magic = kMetalShaderBlobMagic;
    // An offset equal to size is refused too, so an accepted blob has at least one byte of source.
    if (h.sourceOffset >= size)
    {
        ErrorStringMsg("Metal: shader blob of %zu bytes has its source at %u\n", size, h.sourceOffset);
        return false;
    }
    // The entry name ends with a NUL inside the blob, and before the source when it precedes it.
    const size_t nameEnd = h.entryNameOffset < h.sourceOffset ? h.sourceOffset : size;
    // The range test must come first: it keeps the subtraction from wrapping and memchr inside the
    // blob. With the name at 36 and the source at 41, the NUL must lie in bytes 36 to 40.
    if (h.entryNameOffset >= nameEnd ||
        std::memchr(blob + h.entryNameOffset, 0, nameEnd - h.entryNameOffset) == nullptr)
    {
        ErrorStringMsg("Metal: shader blob of %zu bytes has no entry name at %u\n", size, h.entryNameOffset);
        return false;
    }
    out.entryName = reinterpret_cast<const char*>(blob + h.entryNameOffset);
    out.source = reinterpret_cast<const char*>(blob + h.sourceOffset);
    out.sourceLength = size - h.sourceOffset;
    return true;
}

// Writes the nine-word layout that MetalParseShaderBlob reads back. Magic, version and both
// offsets in the passed header are overwritten; the tessellation fields are kept. For the entry
// name "main" the source starts at 36 + 4 + 1 = 41. An empty source yields a blob the parser
// refuses.
std::string MetalWriteShaderBlob(const std::string& entryName, const std::string& source,
                                 const MetalShaderBlobHeader& header)
{
    MetalShaderBlobHeader h = header;
    h.magic = kMetalShaderBlobMagic;
    h.version = 2;
    h.entryNameOffset = uint32_t(kHeaderWords * 4);
    h.sourceOffset = uint32_t(kHeaderWords * 4 + entryName.size() + 1);
    std::string out;
    for (uint32_t word : {h.magic, h.entryNameOffset, h.version, h.sourceOffset, h.tessPartitionMode,
                          h.tessWindingOrder, h.maxTessFactor, h.patchesPerThreadgroup, h.tessBufferIndex})
        PutWord(out, word);
    out += entryName;
    out.push_back('\0');
    out += source;
    return out;
}

// ---- Libraries ----

std::string MetalRemapPreamble(const MetalRemapKey& key)
{
    int in[8], outs[8];
    for (int i = 0; i < 8; ++i)
    {
        // An inputRemap of 0x10 gives {0,1,0,0,0,0,0,0}.
        in[i] = int((key.inputRemap >> (4 * i)) & 0xF);
        outs[i] = int((key.outputRemap >> (4 * i)) & 0xF);
    }
    // With two digits in every slot the text takes 91 characters plus the NUL, so it fits.
    char text[160];
    std::snprintf(
        text, sizeof(text),
        "#define XLT_REMAP_I {%d,%d,%d,%d,%d,%d,%d,%d}\n#define XLT_REMAP_O {%d,%d,%d,%d,%d,%d,%d,%d}", in[0],
        in[1], in[2], in[3], in[4], in[5], in[6], in[7], outs[0], outs[1], outs[2], outs[3], outs[4], outs[5],
        outs[6], outs[7]);
    return text;
}

mtl::Library CreateMetalLibrary(const char* source, size_t sourceLength, const MetalRemapKey& key)
{
    const std::string text(source != nullptr ? source : "", source != nullptr ? sourceLength : 0);
    mtl::CompileOptions options;
    // The marker counts wherever it appears in the source, even inside a comment.
    options.fastMathEnabled = text.find("DUREZ_DISABLE_FASTMATH") == std::string::npos;
    // The defines go ahead of the source so that its code can use them. An identity key adds
    // nothing.
    const std::string full = key.IsIdentity() ? text : MetalRemapPreamble(key) + "\n" + text;
    std::string error;
    mtl::Library library = GetAppMetalDevice().newLibraryWithSource(full, options, &error);
    // Error text does not by itself mean failure, so the library is returned either way and the
    // caller tests it. The dump includes the preamble, matching what the compiler saw.
    if (!error.empty())
    {
        PrintConsole("%s\n%s\n\n", error.c_str(), "");
        PrintConsoleLines(full.c_str(), 1023);
    }
    return library;
}

mtl::Function GetShaderFunction(const mtl::Library& library, const char* name)
{
    mtl::Function function = library.newFunction(name != nullptr ? name : "");
    if (!function)
        PrintConsole("Metal: Failed to get shader entry point '%s'\n", name != nullptr ? name : "");
    return function;
}

// ---- Programs ----

GpuProgramMetal::GpuProgramMetal()
{
    third = 2;
}

GpuProgramMetal::~GpuProgramMetal() = default;

// The header must already be set, since GetFunction reads and completes it. Compiling here makes a
// broken shader show up as notSupported at creation instead of at first use.
void GpuProgramMetal::CreateFromShaderScriptSource(int programType, const char* entryName, const char* source,
                                                   size_t sourceLength)
{
    m_Stage = programType == kGpuProgramTypeMetalVertex ? 1 : 2;
    first = m_Stage;
    m_Source.assign(source != nullptr ? source : "", source != nullptr ? sourceLength : 0);
    m_EntryName = entryName != nullptr ? entryName : "";
    if (!GetFunction(MetalRemapKey()))
        notSupported = true;
}

// Reports failure through the return value and leaves notSupported alone. Stages other than 1 are
// kept in m_Stage but set first to 2.
bool GpuProgramMetal::CreateFromSource(int stage, const char* source, size_t sourceLength,
                                       const char* entryName)
{
    m_Stage = stage;
    first = stage == 1 ? 1 : 2;
    m_Source.assign(source != nullptr ? source : "", source != nullptr ? sourceLength : 0);
    m_EntryName = entryName != nullptr ? entryName : "";
    return bool(GetFunction(MetalRemapKey()));
}

// Compiles on a cache miss and stores successes only, so a key that failed is compiled again on
// the next call. For a vertex function that takes patches, it also completes the tessellation
// settings.
mtl::Function GpuProgramMetal::GetFunction(const MetalRemapKey& key)
{
    const auto found = m_Functions.find(key.Packed());
    if (found != m_Functions.end())
        return found->second;
    const mtl::Library library = CreateMetalLibrary(m_Source.data(), m_Source.size(), key);
    if (!library)
        return mtl::Function();
    mtl::Function function = GetShaderFunction(library, m_EntryName.c_str());
    if (function)
        m_Functions.emplace(key.Packed(), function);
    if (function && m_Stage == 1 && GetGraphicsCapsMetal().hasFamily3v2Features3 &&
        function.patchType() != mtl::PatchType::None)
    {
        // Zero means unset: 3 control points give 32 / 3 = 10 patches. The max avoids dividing by
        // zero.
        if (m_Header.patchesPerThreadgroup == 0)
            m_Header.patchesPerThreadgroup = 32 / std::max(1u, function.patchControlPointCount());
        // Unset becomes 64 and odd values are raised to even, 7 to 8. The result is stable when
        // another remap key runs this again.
        if (m_Header.maxTessFactor == 0)
            m_Header.maxTessFactor = 64;
        else if (m_Header.maxTessFactor & 1)
            ++m_Header.maxTessFactor;
        mtl::Function kernel = library.newFunction("patchKernel");
        if (kernel)
        {
            m_TessFactorStepFunction = mtl::TessellationFactorStepFunctionPerPatch;
            m_PatchKernel = kernel;
        }
    }
    return function;
}

const mtl::RenderPipelineState& GpuProgramMetal::FindPipelineState(const metal::PipeKey& key)
{
    // The creator runs under the cache's mutex, so the deque is appended to by one thread at a time.
    return *m_PipelineStates
                .Get(key,
                     [this](const metal::PipeKey& k)
                     {
                         // Appending to a deque does not move its elements, so the cached pointers
                         // and returned references stay valid as more states are added.
                         m_OwnedPipelineStates.push_back(CreateRenderPipelineState(k));
                         return MetalCachedPipeline{&m_OwnedPipelineStates.back(), true};
                     })
                .state;
}

// Returns a program even for an empty or malformed blob; it is then left as constructed, with
// nothing compiled. The caller owns it.
GpuProgramMetal* CreateGpuProgramMetal(int programType, const uint8_t* blob, size_t size)
{
    // The device's DestroyGpuProgram deletes programs with the global allocator.
    GpuProgramMetal* program = new GpuProgramMetal();
    if (blob == nullptr || size == 0)
        return program;
    MetalShaderBlob parts;
    if (!MetalParseShaderBlob(blob, size, parts))
        return program;
    program->Header() = parts.header;
    program->CreateFromShaderScriptSource(programType, parts.entryName, parts.source, parts.sourceLength);
    return program;
}

namespace
{
GpuProgram* MetalProgramFactory(int programType, const ShaderSource& source, CreateGpuProgramOutput&)
{
    return CreateGpuProgramMetal(programType, source.data, source.size);
}
} // namespace

void MetalInstallGpuProgramFactory()
{
    SetMetalGpuProgramFactory(&MetalProgramFactory);
}

// ---- Constant conversions ----

int32_t MetalFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // The float literal rounds to 2147483648, so every value that passes both limits fits the
    // cast, which would otherwise be undefined. The cast truncates toward zero: -2.7 becomes -2.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

uint8_t MetalFloatToBool(float value)
{
    // Negative zero gives 0, and NaN gives 1 because it compares unequal to zero.
    return value != 0.0f ? 1 : 0;
}

// Works on the magnitude and adds the sign at the end, so ties round away from zero on both sides.
// For 1.5, e is 0 and the mantissa 1536, giving 0x3E00.
uint16_t MetalFloatToHalf(float value)
{
    const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    if (std::isnan(value))
        return uint16_t(sign | 0x7E00);
    const double a = std::fabs(double(value));
    if (a >= 65520.0) // the halfway point above the largest half rounds away, to infinity
        return uint16_t(sign | 0x7C00);
    if (a < std::ldexp(1.0, -14))
    {
        // Subnormal: units of 2^-24 (1024 of them reach the smallest normal, which is the same bits).
        const double units = std::floor(std::ldexp(a, 24) + 0.5);
        return uint16_t(sign | uint16_t(units));
    }
    int exponent = 0;
    std::frexp(a, &exponent); // a = f * 2^exponent, f in [0.5, 1)
    int e = exponent - 1;     // a in [2^e, 2^(e+1))
    double mantissa = std::floor(std::ldexp(a, 10 - e) + 0.5);
    // Rounding can carry into the next power of two: 1.9998 scales to 2048, which becomes 1024
    // with e = 1, that is 2.0.
    if (mantissa >= 2048.0)
    {
        mantissa = 1024.0;
        ++e;
    }
    if (e > 15)
        return uint16_t(sign | 0x7C00);
    return uint16_t(sign | uint16_t((e + 15) << 10) | uint16_t(uint32_t(mantissa) - 1024u));
}

uint16_t MetalFloatToUShort(float value)
{
    uint32_t v = 0;
    if (std::isnan(value) || value <= 0.0f)
        v = 0;
    else if (value >= 4294967295.0f)
        v = 0xFFFFFFFFu;
    else
        v = uint32_t(value);
    // Keeps the low 16 bits instead of clamping: 65537 becomes 1. Negatives and NaN give 0, and
    // values from 2^32 up give 65535.
    return uint16_t(v & 0xFFFF);
}
