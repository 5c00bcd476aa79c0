/*
 * Decodes one compiled sub-program entry from a byte range into a SerializedSubProgram, or only
 * checks and summarises it. BlobCursor does the bounds-checked reading, EntryWalker knows the
 * layout and its version differences, and a sink receives each item as soon as it is read.
 * RecordSink builds the record and ScanSink notes a few facts, so both accept the same layout.
 * Sinks depend on the order of the calls: a buffer is announced before its parameters, and
 * BuffersEnd comes before the bindings. A walk stops at the first failed read, when the sink may
 * already hold part of the entry.
 */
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
// Two words, source and target.
constexpr size_t kMinChannelBytes = 8;
constexpr size_t kMinBufferBytes = 12;    // name length, size, parameter count
// 4 + 6 * 4 = 28, reached with an empty name. The limits are lower bounds, so longer names are
// still caught by the reads themselves.
constexpr size_t kMinParameterBytes = 28; // name length and six words
constexpr size_t kMinStructBytes = 20;    // name length, three words, member count
constexpr size_t kMinBindingBytes = 16;   // name length, kind, index, extra

// Keeps m_Start <= m_At <= m_End, which makes Remaining valid as an unsigned size. Callers must
// therefore pass an end that is not before the start. Word and Skip do not move when they fail.
class BlobCursor
{
public:
    BlobCursor(const uint8_t* start, const uint8_t* end) : m_Start(start), m_At(start), m_End(end) {}
    bool Word(uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        // Copied rather than read through a cast pointer, since the entry may start at an
        // unaligned address.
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
    // A count whose elements of at least minBytes each fit in what remains.
    bool Count(uint32_t& out, size_t minBytes)
    {
        // The product is formed in 64 bits: a count of 0x40000000 with 4-byte elements gives 2^32,
        // which would wrap to 0 in 32 bits and pass. Rejecting such counts here also bounds the
        // loops and reservations that use them.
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
    // Rounds up to a multiple of four: 0 stays 0, 5 becomes 8, 8 stays 8. The length is widened
    // before the addition, so where size_t has 64 bits a length near the 32-bit maximum does not
    // wrap.
    return (size_t(length) + 3) & ~size_t(3);
}

// One string's bytes at cursor (advanced to the next 4-byte boundary), not copied.
struct BlobText
{
    // Points into the entry itself and has no zero terminator, so it is usable only while the
    // entry's memory lives.
    const char* data = nullptr;
    uint32_t length = 0;
};

// Reads a length word and then that many bytes plus padding. On failure neither the cursor nor the
// output changes. A string of 5 bytes moves the cursor by 4 + 8 = 12.
bool ReadBlobText(const uint8_t*& cursor, const uint8_t* end, BlobText& out)
{
    if (cursor == nullptr || end == nullptr || end < cursor || size_t(end - cursor) < 4)
        return false;
    uint32_t length;
    std::memcpy(&length, cursor, 4);
    const size_t remaining = size_t(end - cursor) - 4;
    // The padding must be present too, even after the last string of an entry; otherwise the
    // cursor would pass the end.
    if (Padded(length) > remaining || length > core::kStringMaxLength)
        return false;
    out.data = reinterpret_cast<const char*>(cursor + 4);
    out.length = length;
    cursor += 4 + Padded(length);
    return true;
}

core::string TextString(const BlobText& text)
{
    return core::string(text.data, text.length);
}

// The keyword registry's index of a keyword read from an entry (the text up to its first zero byte,
// as a C string of it names it); -1 without a look-up.
int KeywordIndexOf(ShaderKeywordIndexLookup lookup, const BlobText& keyword)
{
    if (lookup == nullptr)
        return -1;
    // Keywords of up to 127 bytes are terminated on the stack, which avoids building a string for
    // each; longer ones take the slower path below.
    char small[128];
    if (keyword.length < sizeof(small))
    {
        std::memcpy(small, keyword.data, keyword.length);
        small[keyword.length] = '\0';
        return lookup(small);
    }
    return lookup(TextString(keyword).c_str());
}

// The walk over one entry, shared by the reader that fills a record and the scan that only checks
// and summarises: every count, length and word is checked the same way for both. The sink takes
// what was read (see RecordSink and ScanSink for the calls).
class EntryWalker
{
public:
    explicit EntryWalker(const uint8_t* start, const uint8_t* end) : m_Cursor(start, end) {}

    template <class Sink>
    bool Entry(Sink& sink)
    {
        // The order of the reads below is the format: version, type, four words that are passed
        // over, keywords, code, source map, channels, constant buffers, bindings. A step left out
        // or moved would make the rest read from the wrong offset.
        uint32_t version, type, keywords, codeLength, sourceMap, channels;
        if (!m_Cursor.Word(version) || version < kSubProgramBlobFirstVersion || !m_Cursor.Word(type))
            return false;
        sink.Type(int32_t(type));
        if (!m_Cursor.Skip(16) || !m_Cursor.Count(keywords, kMinKeywordBytes))
            return false;
        // Fetched once per entry, and only for a sink that wants keywords.
        const ShaderKeywordIndexLookup lookup =
            Sink::kWantsKeywords ? GetShaderKeywordIndexLookup() : nullptr;
        for (uint32_t k = 0; k < keywords; ++k)
        {
            BlobText keyword;
            // The text is read even when the sink ignores keywords, since its length decides where
            // the next one starts.
            if (!Text(keyword))
                return false;
            if constexpr (Sink::kWantsKeywords)
            {
                // Keywords that are unknown or have an index above 255 are dropped without failing
                // the entry. The bound also keeps the sinks' words[index / 32] at word 7 or below.
                const int index = KeywordIndexOf(lookup, keyword);
                if (index >= 0 && index < 256)
                    sink.Keyword(index);
            }
        }
        // Checked before the sink is called, so the sink may copy codeLength bytes without a check
        // of its own.
        if (!m_Cursor.Word(codeLength) || Padded(codeLength) > m_Cursor.Remaining())
            return false;
        // The offset is relative to the start of the entry. A sink can end the walk by answering
        // false, as RecordSink does when it has no room for the code.
        if (!sink.Code(uint32_t(m_Cursor.Offset()), m_Cursor.At(), codeLength) ||
            !m_Cursor.Skip(Padded(codeLength)))
            return false;
        if (!m_Cursor.Word(sourceMap) || !m_Cursor.Count(channels, kMinChannelBytes))
            return false;
        for (uint32_t c = 0; c < channels; ++c)
        {
            int32_t source, target;
            if (!m_Cursor.Int(source) || !m_Cursor.Int(target))
                return false;
            sink.Channel(source, target);
        }
        sink.SourceMap(int32_t(sourceMap));
        // Succeeds once the bindings are read; bytes left over after them are not an error.
        return ConstantBuffers(sink, version) && Bindings(sink, version);
    }

private:
    bool Text(BlobText& out)
    {
        // ReadBlobText moves a plain pointer, so the distance it covered is then applied to the
        // cursor through Skip.
        const uint8_t* at = m_Cursor.At();
        if (!ReadBlobText(at, m_Cursor.At() + m_Cursor.Remaining(), out))
            return false;
        return m_Cursor.Skip(size_t(at - m_Cursor.At()));
    }

    // A parameter: its name and six words.
    template <class Sink>
    bool Parameter(Sink& sink, const BlobText* prefix)
    {
        BlobText name;
        uint32_t w[6];
        if (!Text(name))
            return false;
        for (uint32_t& word : w)
        {
            if (!m_Cursor.Word(word))
                return false;
        }
        sink.Parameter(prefix, name, w);
        return true;
    }

    template <class Sink>
    bool ConstantBuffers(Sink& sink, uint32_t version)
    {
        uint32_t count;
        if (!m_Cursor.Count(count, kMinBufferBytes))
            return false;
        for (uint32_t b = 0; b < count; ++b)
        {
            BlobText name;
            uint32_t size, parameters;
            if (!Text(name) || !m_Cursor.Word(size))
                return false;
            // Announced before the parameters, because the record files each parameter under the
            // buffer opened last.
            sink.Buffer(b, name, int32_t(size));
            if (!m_Cursor.Count(parameters, kMinParameterBytes))
                return false;
            sink.ReserveParameters(parameters);
            for (uint32_t p = 0; p < parameters; ++p)
            {
                if (!Parameter(sink, nullptr))
                    return false;
            }
            // Entries before this version have no struct list, not even a zero count, so the next
            // word already belongs to the next buffer.
            if (version < kSubProgramBlobStructsVersion)
                continue;
            uint32_t structs;
            if (!m_Cursor.Count(structs, kMinStructBytes))
                return false;
            for (uint32_t s = 0; s < structs; ++s)
            {
                BlobText structName;
                uint32_t index, arraySize, structSize, members;
                if (!Text(structName) || !m_Cursor.Word(index) || !m_Cursor.Word(arraySize) ||
                    !m_Cursor.Word(structSize))
                    return false;
                // Comes before the members, which are then passed with the struct's name as
                // prefix.
                sink.Struct(structName, int32_t(index), int32_t(arraySize), int32_t(structSize));
                if (!m_Cursor.Count(members, kMinParameterBytes))
                    return false;
                for (uint32_t m = 0; m < members; ++m)
                {
                    if (!Parameter(sink, &structName))
                        return false;
                }
            }
        }
        // Called even when there are no buffers, so that the bindings that follow are never added
        // with a buffer still open.
        sink.BuffersEnd();
        return true;
    }

    template <class Sink>
    bool Bindings(Sink& sink, uint32_t version)
    {
        uint32_t count;
        if (!m_Cursor.Count(count, kMinBindingBytes))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            BlobText name;
            uint32_t kind, index, extra;
            if (!Text(name) || !m_Cursor.Word(kind) || !m_Cursor.Word(index) || !m_Cursor.Word(extra))
                return false;
            bool multisampled = false;
            // The default for entries without the packed word: the low byte of extra, so 0x0104
            // gives 4. For kinds other than textures the sinks do not use it.
            int32_t dimension = int32_t(extra & 0xFF);
            int32_t sampler = 0;
            // Only textures from this version on carry a fourth word. Reading it for another kind,
            // or not reading it here, would shift all later bindings by four bytes.
            if (kind == 0 && version >= kSubProgramBlobMultisampledVersion)
            {
                uint32_t fourth;
                if (!m_Cursor.Word(fourth))
                    return false;
                // The word packs two values: 5 (binary 101) means multisampled with dimension 2.
                // The extra word is then free to hold the sampler index. In the version range
                // before this one, the fourth word is a plain flag.
                if (version >= kSubProgramBlobSamplerIndexVersion)
                {
                    multisampled = (fourth & 1u) != 0;
                    dimension = int32_t((fourth >> 1) & 0x7Fu);
                    sampler = int32_t(extra);
                }
                else
                    multisampled = fourth != 0;
            }
            // Kinds this reader does not know are consumed and skipped by the sinks.
            sink.Binding(kind, name, int32_t(index), extra, sampler, multisampled, dimension);
        }
        return true;
    }

    BlobCursor m_Cursor;
};

// Fills a record as the shader compiler wrote the entry (its keywords looked up when asked).
template <bool kKeywords>
struct RecordSink
{
    // A compile-time switch, so the walker leaves out the look-up code for records read without
    // keywords.
    static constexpr bool kWantsKeywords = kKeywords;
    SerializedSubProgram& program;
    uint32_t codeOffset = 0;

    void Type(int32_t type) { program.m_GpuProgramType = type; }
    // Index 37 sets bit 5 of word 1.
    void Keyword(int index) { program.m_KeywordSet.words[index / 32] |= 1u << (index % 32); }
    bool Code(uint32_t offset, const uint8_t* code, uint32_t length)
    {
        codeOffset = offset;
        // The old contents need not be cleared because the copy below overwrites the full length.
        // A failed resize ends the walk, and SubProgramFromBlob then discards the record.
        if (!program.m_ProgramData.resize_uninitialized(length))
            return false;
        // Empty code is valid; the copy is skipped because data() may be null then.
        if (length != 0)
            std::memcpy(program.m_ProgramData.data(), code, length);
        return true;
    }
    void Channel(int32_t source, int32_t target) { program.BindChannel(source, target); }
    // Merged with OR, so bits already set in the mask are kept.
    void SourceMap(int32_t map) { program.m_Channels.m_SourceMap |= map; }
    void Buffer(uint32_t b, const BlobText& name, int32_t size)
    {
        // The first buffer holds the globals: its parameters land at the top level.
        if (b == 0)
            program.EndConstantBuffer();
        else
            program.AddConstantBuffer(TextString(name), size);
    }
    void ReserveParameters(uint32_t count) { program.ReserveParameters(count); }
    // Files a parameter as a vector or a matrix under prefix + "." + name.
    void Parameter(const BlobText* prefix, const BlobText& name, const uint32_t (&w)[6])
    {
        core::string used;
        if (prefix != nullptr)
        {
            // Members get a qualified name: struct "Light" with member "color" is filed as
            // "Light.color".
            used = TextString(*prefix);
            used += ".";
            used.append(name.data, name.length);
        }
        else
            used = TextString(name);
        // The fourth word tells matrices from vectors: zero means vector. The last argument
        // differs as well, the third word for a vector and the second for a matrix.
        if (w[3] == 0)
            program.AddVectorParam(std::move(used), int32_t(w[5]), int32_t(w[4]), int32_t(w[0]),
                                   int32_t(w[2]));
        else
            program.AddMatrixParam(std::move(used), int32_t(w[5]), int32_t(w[4]), int32_t(w[0]),
                                   int32_t(w[1]));
    }
    void Struct(const BlobText& name, int32_t index, int32_t arraySize, int32_t structSize)
    {
        program.AddStructParam(TextString(name), index, arraySize, structSize);
    }
    void BuffersEnd() { program.EndConstantBuffer(); }
    void Binding(uint32_t kind, const BlobText& name, int32_t index, uint32_t extra, int32_t sampler,
                 bool multisampled, int32_t dimension)
    {
        switch (kind)
        {
            case 0:
                program.AddTextureParam(TextString(name), index, sampler, multisampled, dimension);
                break;
            case 1:
                program.AddConstantBufferBinding(TextString(name), index);
                break;
            case 2:
                program.AddBufferParam(TextString(name), index);
                break;
            case 3:
                program.AddUAVParam(TextString(name), index, int32_t(extra));
                break;
            case 4:
                // Samplers are identified by the extra word, and the name read with them is not
                // used.
                program.AddSampler(extra, index);
                break;
            default:
                break;
        }
    }
};

// Checks an entry and notes what SubProgramBlobSummary tells, copying nothing.
struct ScanSink
{
    // Keywords are looked up here too, so a summary can be matched against a keyword set without
    // building the record.
    static constexpr bool kWantsKeywords = true;
    SubProgramBlobSummary& summary;

    void Type(int32_t type) { summary.gpuProgramType = type; }
    void Keyword(int index) { summary.keywords.words[index / 32] |= 1u << (index % 32); }
    bool Code(uint32_t offset, const uint8_t*, uint32_t length)
    {
        // Position and length are enough for a caller that holds the entry to find the code later.
        summary.codeOffset = offset;
        summary.codeLength = length;
        return true;
    }
    void Channel(int32_t, int32_t) {}
    void SourceMap(int32_t) {}
    void Buffer(uint32_t b, const BlobText&, int32_t)
    {
        // The first buffer, which holds the globals, does not count as a resource table; a second
        // one does.
        if (b != 0)
            summary.holdsResourceTables = true;
    }
    void ReserveParameters(uint32_t) {}
    void Parameter(const BlobText*, const BlobText&, const uint32_t (&)[6]) {}
    void Struct(const BlobText&, int32_t, int32_t, int32_t) {}
    void BuffersEnd() {}
    void Binding(uint32_t kind, const BlobText&, int32_t, uint32_t, int32_t, bool, int32_t)
    {
        // Textures, buffers and random-write resources; constant-buffer bindings and samplers are
        // read by the variant alone.
        if (kind == 0 || kind == 2 || kind == 3)
            summary.holdsResourceTables = true;
    }
};
} // namespace

bool ReadBlobString(const uint8_t*& cursor, const uint8_t* end, core::string& out)
{
    // The output string is assigned only after a successful read, and it owns its copy of the
    // bytes.
    BlobText text;
    if (!ReadBlobText(cursor, end, text))
        return false;
    out.assign(text.data, text.length);
    return true;
}

// Looks at the first two words only, so a non-zero result does not mean that the rest of the entry
// is well formed. Zero stands for a range that is null or too short, or a version below the first
// supported one.
uint32_t GpuProgramTypeOfBlob(const uint8_t* start, const uint8_t* end)
{
    if (start == nullptr || end == nullptr || end < start || size_t(end - start) < 8)
        return 0;
    uint32_t version, type;
    std::memcpy(&version, start, 4);
    std::memcpy(&type, start + 4, 4);
    return version >= kSubProgramBlobFirstVersion ? type : 0;
}

SerializedSubProgram* SubProgramFromBlob(const uint8_t* start, const uint8_t* end, uint32_t* outCodeOffset,
                                         SubProgramBlobKeywords keywords)
{
    if (start == nullptr || end == nullptr || end < start)
        return nullptr;
    // On success the record passes to the caller, who releases it with
    // DestroySerializedSubProgram.
    SerializedSubProgram* program = NEW_WITH_LABEL(SerializedSubProgram, kMemShader)();
    uint32_t codeOffset = 0;
    bool read;
    // The choice made at run time selects one of two sink types, since the walker needs it as a
    // constant. Without the look-up the record's keyword set stays as constructed.
    if (keywords == SubProgramBlobKeywords::kLookUp)
    {
        RecordSink<true> sink{*program};
        read = EntryWalker(start, end).Entry(sink);
        codeOffset = sink.codeOffset;
    }
    else
    {
        RecordSink<false> sink{*program};
        read = EntryWalker(start, end).Entry(sink);
        codeOffset = sink.codeOffset;
    }
    // A partly filled record is destroyed, so callers get a complete one or null. The code offset
    // is written only on success.
    if (!read)
    {
        DestroySerializedSubProgram(program);
        return nullptr;
    }
    if (outCodeOffset != nullptr)
        *outCodeOffset = codeOffset;
    return program;
}

bool ScanSubProgramBlob(const uint8_t* start, const uint8_t* end, SubProgramBlobSummary& out)
{
    // Reset first, so nothing from an earlier scan remains. After a failed walk it may hold values
    // from the part that was read, so the result must be checked before it is used.
    out = SubProgramBlobSummary();
    if (start == nullptr || end == nullptr || end < start)
        return false;
    ScanSink sink{out};
    return EntryWalker(start, end).Entry(sink);
}

void DestroySerializedSubProgram(SerializedSubProgram* program)
{
    // The label must be the one SubProgramFromBlob allocates with.
    DeleteWithLabel(program, kMemShader);
}
