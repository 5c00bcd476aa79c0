/*
 * Serializes one program variant by appending its fields to a flat byte vector in a single fixed
 * order. BuildShaderBlobEntry walks the sub-program and decides that order, while EntryWriter owns
 * the growing buffer and turns numbers, strings and parameters into little-endian words. Fields
 * carry no tags, so a reader finds them by position alone, and each variable-length list is
 * preceded by its count. Adding, dropping or moving a write therefore shifts everything after it
 * and has to go along with a change in the reader.
 */
#include "Tools/ShaderWriter/ShaderBlobEntry.h"

#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
using namespace SerializedShaderTypes;

class EntryWriter
{
public:
    void Word(uint32_t value)
    {
        // Low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    void Int(int32_t value) { Word(static_cast<uint32_t>(value)); }
    void Bytes(const char* data, size_t size)
    {
        // The count is the unpadded size, so a reader must skip the padding itself.
        Word(static_cast<uint32_t>(size));
        bytes.insert(bytes.end(), data, data + size);
        // Padding is measured from the start of the whole buffer, which works because every other
        // write adds whole words. Five bytes of text take 4 + 5 + 3 = 12 bytes; an empty text
        // takes just its zero count.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const core::string& text) { Bytes(text.data(), text.size()); }

    // w0 type, w1 rows, w2 dimension, w3 matrix flag, w4 array size, w5 index.
    void Vector(const VectorParameter& p)
    {
        String(p.m_Name);
        Int(p.m_Type);
        Int(1);
        Int(p.m_Dim);
        Int(0);
        Int(p.m_ArraySize);
        Int(p.m_Index);
    }
    void Matrix(const MatrixParameter& p)
    {
        String(p.m_Name);
        Int(p.m_Type);
        Int(p.m_RowCount);
        // A matrix is written with a fixed dimension of 4; just its row count varies.
        Int(4);
        Int(1);
        Int(p.m_ArraySize);
        Int(p.m_Index);
    }
    void Parameters(const dynamic_array<VectorParameter>& vectors, const dynamic_array<MatrixParameter>& matrices)
    {
        // One count covers both lists; the matrix flag in each record tells the two kinds apart.
        Word(static_cast<uint32_t>(vectors.size() + matrices.size()));
        for (const VectorParameter& p : vectors)
            Vector(p);
        for (const MatrixParameter& p : matrices)
            Matrix(p);
    }
    // The use of extra depends on kind: a texture's sampler index, a random-write binding's
    // original index, a sampler's value, and 0 for both buffer kinds.
    void Binding(const core::string& name, int32_t kind, int32_t index, int32_t extra)
    {
        String(name);
        Int(kind);
        Int(index);
        Int(extra);
    }

    std::vector<uint8_t> bytes;
};
} // namespace

std::vector<uint8_t> BuildShaderBlobEntry(const SerializedSubProgram& program, int32_t gpuProgramType,
                                          const std::string& code)
{
    EntryWriter out;
    out.Word(kShaderBlobEntryVersion);
    out.Int(gpuProgramType);
    for (int i = 0; i < 4; ++i)
        out.Word(0);

    std::vector<core::string> keywords;
    ShaderKeywordSetToNames(program.m_KeywordSet, keywords);
    out.Word(static_cast<uint32_t>(keywords.size()));
    for (const core::string& keyword : keywords)
        out.String(keyword);

    out.Bytes(code.data(), code.size());
    out.Int(program.m_Channels.m_SourceMap);
    out.Word(static_cast<uint32_t>(program.m_Channels.m_Channels.size()));
    for (const ShaderBindChannel& channel : program.m_Channels.m_Channels)
    {
        out.Int(channel.source);
        out.Int(channel.target);
    }

    // The globals first, then each constant buffer with its structs.
    out.Word(static_cast<uint32_t>(1 + program.m_ConstantBuffers.size()));
    out.String(core::string("$Globals"));
    out.Word(0);
    out.Parameters(program.m_VectorParams, program.m_MatrixParams);
    out.Word(0);
    for (const ConstantBuffer& buffer : program.m_ConstantBuffers)
    {
        out.String(buffer.m_Name);
        out.Int(buffer.m_Size);
        out.Parameters(buffer.m_VectorParams, buffer.m_MatrixParams);
        out.Word(static_cast<uint32_t>(buffer.m_StructParams.size()));
        for (const StructParameter& s : buffer.m_StructParams)
        {
            out.String(s.m_Name);
            out.Int(s.m_Index);
            out.Int(s.m_ArraySize);
            out.Int(s.m_StructSize);
            out.Parameters(s.m_VectorMembers, s.m_MatrixMembers);
        }
    }

    // One total stands for the five loops below, so a new kind of binding must be added to both.
    const size_t bindings = program.m_TextureParams.size() + program.m_ConstantBufferBindings.size() +
                            program.m_BufferParams.size() + program.m_UAVParams.size() + program.m_Samplers.size();
    out.Word(static_cast<uint32_t>(bindings));
    for (const TextureParameter& t : program.m_TextureParams)
    {
        out.Binding(t.m_Name, 0, t.m_Index, t.m_SamplerIndex);
        // Textures alone carry a further word: bit 0 is the multisample flag and bits 1 to 7 the
        // dimension. Dimension 2 with multisampling gives 1 | 2 << 1 = 5.
        out.Word((t.m_MultiSampled ? 1u : 0u) | (uint32_t(t.m_Dim & 0x7F) << 1));
    }
    for (const BufferBinding& b : program.m_ConstantBufferBindings)
        out.Binding(b.m_Name, 1, b.m_Index, 0);
    for (const BufferBinding& b : program.m_BufferParams)
        out.Binding(b.m_Name, 2, b.m_Index, 0);
    for (const UAVParameter& u : program.m_UAVParams)
        out.Binding(u.m_Name, 3, u.m_Index, u.m_OriginalIndex);
    for (const SamplerParameter& s : program.m_Samplers)
        out.Binding(core::string(""), 4, s.bindPoint, int32_t(s.sampler));
    return out.bytes;
}
