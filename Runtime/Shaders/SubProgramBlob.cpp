#include "Runtime/Shaders/SubProgramBlob.h"

#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Shaders/SerializedSubProgram.h"

namespace
{
// The smallest bytes one element of each counted list can take: a count may not promise more.
constexpr size_t kMinKeywordBytes = 4;
constexpr size_t kMinChannelBytes = 8;
constexpr size_t kMinBufferBytes = 12;    // name length, size, parameter count
constexpr size_t kMinParameterBytes = 28; // name length and six words
constexpr size_t kMinStructBytes = 20;    // name length, three words, member count
constexpr size_t kMinBindingBytes = 16;   // name length, kind, index, extra

class BlobCursor
{
public:
    BlobCursor(const uint8_t* start, const uint8_t* end) : m_Start(start), m_At(start), m_End(end) {}
    bool Word(uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        std::memcpy(&out, m_At, 4); // little-endian host
        m_At += 4;
        return true;
    }
    bool Int(int32_t& out)
    {
        uint32_t w;
        if (!Word(w))
            return false;
        out = int32_t(w);
        return true;
    }
    bool String(core::string& out) { return ReadBlobString(m_At, m_End, out); }
    // A count whose elements of at least minBytes each fit in what remains.
    bool Count(uint32_t& out, size_t minBytes)
    {
        return Word(out) && (minBytes == 0 || uint64_t(out) * minBytes <= Remaining());
    }
    bool Skip(size_t bytes)
    {
        if (Remaining() < bytes)
            return false;
        m_At += bytes;
        return true;
    }
    size_t Remaining() const { return size_t(m_End - m_At); }
    size_t Offset() const { return size_t(m_At - m_Start); }
    const uint8_t* At() const { return m_At; }

private:
    const uint8_t* m_Start;
    const uint8_t* m_At;
    const uint8_t* m_End;
};

size_t Padded(uint32_t length)
{
    return (size_t(length) + 3) & ~size_t(3);
}

// Reads a parameter (name and six words) and files it as a vector or a matrix under prefix + name.
bool ReadParameter(BlobCursor& cursor, SerializedSubProgram& program, const core::string* prefix)
{
    core::string name;
    uint32_t w[6];
    if (!cursor.String(name))
        return false;
    for (uint32_t& word : w)
    {
        if (!cursor.Word(word))
            return false;
    }
    core::string full;
    if (prefix != nullptr)
    {
        full = *prefix;
        full += ".";
        full += name;
    }
    core::string& used = prefix != nullptr ? full : name;
    if (w[3] == 0)
        program.AddVectorParam(std::move(used), int32_t(w[5]), int32_t(w[4]), int32_t(w[0]), int32_t(w[2]));
    else
        program.AddMatrixParam(std::move(used), int32_t(w[5]), int32_t(w[4]), int32_t(w[0]), int32_t(w[1]));
    return true;
}

bool ReadConstantBuffers(BlobCursor& cursor, SerializedSubProgram& program, uint32_t version)
{
    uint32_t count;
    if (!cursor.Count(count, kMinBufferBytes))
        return false;
    for (uint32_t b = 0; b < count; ++b)
    {
        core::string name;
        uint32_t size, parameters;
        if (!cursor.String(name) || !cursor.Word(size))
            return false;
        // The first buffer holds the globals: its parameters land at the top level.
        if (b == 0)
            program.EndConstantBuffer();
        else
            program.AddConstantBuffer(name, int32_t(size));
        if (!cursor.Count(parameters, kMinParameterBytes))
            return false;
        program.ReserveParameters(parameters);
        for (uint32_t p = 0; p < parameters; ++p)
        {
            if (!ReadParameter(cursor, program, nullptr))
                return false;
        }
        if (version < kSubProgramBlobStructsVersion)
            continue;
        uint32_t structs;
        if (!cursor.Count(structs, kMinStructBytes))
            return false;
        for (uint32_t s = 0; s < structs; ++s)
        {
            core::string structName;
            uint32_t index, arraySize, structSize, members;
            if (!cursor.String(structName) || !cursor.Word(index) || !cursor.Word(arraySize) ||
                !cursor.Word(structSize))
                return false;
            program.AddStructParam(structName, int32_t(index), int32_t(arraySize), int32_t(structSize));
            if (!cursor.Count(members, kMinParameterBytes))
                return false;
            for (uint32_t m = 0; m < members; ++m)
            {
                if (!ReadParameter(cursor, program, &structName))
                    return false;
            }
        }
    }
    program.EndConstantBuffer();
    return true;
}

bool ReadBindings(BlobCursor& cursor, SerializedSubProgram& program, uint32_t version)
{
    uint32_t count;
    if (!cursor.Count(count, kMinBindingBytes))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        core::string name;
        uint32_t kind, index, extra;
        if (!cursor.String(name) || !cursor.Word(kind) || !cursor.Word(index) || !cursor.Word(extra))
            return false;
        switch (kind)
        {
            case 0:
            {
                bool multisampled = false;
                int32_t dimension = int32_t(extra & 0xFF);
                int32_t sampler = 0;
                if (version >= kSubProgramBlobMultisampledVersion)
                {
                    uint32_t fourth;
                    if (!cursor.Word(fourth))
                        return false;
                    if (version >= kSubProgramBlobSamplerIndexVersion)
                    {
                        multisampled = (fourth & 1u) != 0;
                        dimension = int32_t((fourth >> 1) & 0x7Fu);
                        sampler = int32_t(extra);
                    }
                    else
                        multisampled = fourth != 0;
                }
                program.AddTextureParam(name, int32_t(index), sampler, multisampled, dimension);
                break;
            }
            case 1:
                program.AddConstantBufferBinding(name, int32_t(index));
                break;
            case 2:
                program.AddBufferParam(name, int32_t(index));
                break;
            case 3:
                program.AddUAVParam(name, int32_t(index), int32_t(extra));
                break;
            case 4:
                program.AddSampler(extra, int32_t(index));
                break;
            default:
                break; // kinds this reader does not know are consumed and skipped
        }
    }
    return true;
}

bool ReadEntry(BlobCursor& cursor, SerializedSubProgram& program, uint32_t* outCodeOffset)
{
    uint32_t version, type, keywords, codeLength, sourceMap, channels;
    if (!cursor.Word(version) || version < kSubProgramBlobFirstVersion || !cursor.Word(type))
        return false;
    program.m_GpuProgramType = int32_t(type);
    if (!cursor.Skip(16) || !cursor.Count(keywords, kMinKeywordBytes))
        return false;
    const ShaderKeywordIndexLookup lookup = GetShaderKeywordIndexLookup();
    for (uint32_t k = 0; k < keywords; ++k)
    {
        core::string keyword;
        if (!cursor.String(keyword))
            return false;
        const int index = lookup != nullptr ? lookup(keyword.c_str()) : -1;
        if (index >= 0 && index < 256)
            program.m_KeywordSet.words[index / 32] |= 1u << (index % 32);
    }
    if (!cursor.Word(codeLength) || Padded(codeLength) > cursor.Remaining())
        return false;
    if (outCodeOffset != nullptr)
        *outCodeOffset = uint32_t(cursor.Offset());
    if (!program.m_ProgramData.resize_uninitialized(codeLength))
        return false;
    if (codeLength != 0)
        std::memcpy(program.m_ProgramData.data(), cursor.At(), codeLength);
    if (!cursor.Skip(Padded(codeLength)))
        return false;
    if (!cursor.Word(sourceMap) || !cursor.Count(channels, kMinChannelBytes))
        return false;
    for (uint32_t c = 0; c < channels; ++c)
    {
        int32_t source, target;
        if (!cursor.Int(source) || !cursor.Int(target))
            return false;
        program.BindChannel(source, target);
    }
    program.m_Channels.m_SourceMap |= int32_t(sourceMap);
    return ReadConstantBuffers(cursor, program, version) && ReadBindings(cursor, program, version);
}
} // namespace

bool ReadBlobString(const uint8_t*& cursor, const uint8_t* end, core::string& out)
{
    if (cursor == nullptr || end == nullptr || end < cursor || size_t(end - cursor) < 4)
        return false;
    uint32_t length;
    std::memcpy(&length, cursor, 4);
    const size_t remaining = size_t(end - cursor) - 4;
    if (Padded(length) > remaining || length > core::kStringMaxLength)
        return false;
    out.assign(reinterpret_cast<const char*>(cursor + 4), length);
    cursor += 4 + Padded(length);
    return true;
}

uint32_t GpuProgramTypeOfBlob(const uint8_t* start, const uint8_t* end)
{
    if (start == nullptr || end == nullptr || end < start || size_t(end - start) < 8)
        return 0;
    uint32_t version, type;
    std::memcpy(&version, start, 4);
    std::memcpy(&type, start + 4, 4);
    return version >= kSubProgramBlobFirstVersion ? type : 0;
}

SerializedSubProgram* SubProgramFromBlob(const uint8_t* start, const uint8_t* end, uint32_t* outCodeOffset)
{
    if (start == nullptr || end == nullptr || end < start)
        return nullptr;
    SerializedSubProgram* program = NEW_WITH_LABEL(SerializedSubProgram, kMemShader)();
    BlobCursor cursor(start, end);
    uint32_t codeOffset = 0;
    if (!ReadEntry(cursor, *program, &codeOffset))
    {
        DestroySerializedSubProgram(program);
        return nullptr;
    }
    if (outCodeOffset != nullptr)
        *outCodeOffset = codeOffset;
    return program;
}

void DestroySerializedSubProgram(SerializedSubProgram* program)
{
    DeleteWithLabel(program, kMemShader);
}
