/*
 * Collects the parameter records and channel bindings of one sub-program through adder calls whose
 * order matters. Adding a constant buffer makes it current, and vectors, matrices and structs
 * added afterwards are filed by that state until it is ended or another buffer takes over. Vectors
 * and matrices share one filing routine, which tries a struct of the current buffer first, then
 * the buffer itself, then the top level. Channel bindings are separate from this state and keep
 * one pair per target plus a bit mask of sources.
 */
#include "Runtime/Shaders/SerializedSubProgram.h"

#include <string>
#include <utility>

#include "Runtime/Shaders/ShaderErrors.h"

using namespace SerializedShaderTypes;

namespace
{
// The struct of the current constant buffer that a "struct.member" name belongs to; null when the
// name has no "." or its first part names no struct there. memberName gets the part after the ".".
StructParameter* FindStructForMember(dynamic_array<ConstantBuffer>& buffers, int32_t current,
                                     const core::string& name, core::string& memberName)
{
    // The current index is -1 while no buffer is open, so the sign test must come before the cast
    // to size_t.
    if (current < 0 || size_t(current) >= buffers.size())
        return nullptr;
    const size_t dot = name.find('.');
    if (dot == core::string::npos)
        return nullptr;
    // Only the first "." splits: "a.b.c" looks for struct "a" and yields the member name "b.c".
    const core::string structName = name.substr(0, dot);
    // With duplicate struct names the one added first gets the member.
    for (StructParameter& s : buffers[size_t(current)].m_StructParams)
    {
        if (s.m_Name == structName)
        {
            memberName = name.substr(dot + 1);
            return &s;
        }
    }
    return nullptr;
}
} // namespace

// The pointers to members pick the vector or the matrix list, so one body serves both kinds. The
// parameter is moved from, so the caller must not use p afterwards.
template <class Param>
void SerializedSubProgram::FileParameter(Param& p, dynamic_array<Param> StructParameter::*members,
                                         dynamic_array<Param> ConstantBuffer::*bufferList,
                                         dynamic_array<Param>& topLevel)
{
    core::string member;
    // A dotted name that matches no struct falls through and keeps its full name. The returned
    // pointer points into the buffer's struct array, so nothing may be added to that array before
    // the push below.
    if (StructParameter* s =
            FindStructForMember(m_ConstantBuffers, m_CurrentConstantBuffer, p.m_Name, member))
    {
        p.m_Name = std::move(member);
        (s->*members).push_back(std::move(p));
    }
    else if (m_CurrentConstantBuffer >= 0)
        (m_ConstantBuffers[size_t(m_CurrentConstantBuffer)].*bufferList).push_back(std::move(p));
    else
        topLevel.push_back(std::move(p));
}

void SerializedSubProgram::ReserveParameters(uint32_t count)
{
    // Room is made in the buffer's own lists or the top-level ones; members that end up in a
    // struct are not counted separately.
    const bool inBuffer = m_CurrentConstantBuffer >= 0 && size_t(m_CurrentConstantBuffer) < m_ConstantBuffers.size();
    auto& vectors = inBuffer ? m_ConstantBuffers[size_t(m_CurrentConstantBuffer)].m_VectorParams : m_VectorParams;
    auto& matrices = inBuffer ? m_ConstantBuffers[size_t(m_CurrentConstantBuffer)].m_MatrixParams : m_MatrixParams;
    // reserve takes a total, not an increment: with 3 vectors present and a count of 5 it asks for
    // 8. Both lists get the full count because the mix of vectors and matrices is not known here.
    vectors.reserve(vectors.size() + count);
    matrices.reserve(matrices.size() + count);
}

void SerializedSubProgram::AddVectorParam(core::string name, int32_t index, int32_t arraySize,
                                          int32_t type, int32_t dim)
{
    VectorParameter p;
    p.m_Name = std::move(name);
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_Dim = dim;
    FileParameter(p, &StructParameter::m_VectorMembers, &ConstantBuffer::m_VectorParams, m_VectorParams);
}

void SerializedSubProgram::AddMatrixParam(core::string name, int32_t index, int32_t arraySize,
                                          int32_t type, int32_t rowCount)
{
    MatrixParameter p;
    p.m_Name = std::move(name);
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = type;
    p.m_RowCount = rowCount;
    FileParameter(p, &StructParameter::m_MatrixMembers, &ConstantBuffer::m_MatrixParams, m_MatrixParams);
}

// Must run before the struct's members are added, since they find it by name; its member lists
// start empty.
void SerializedSubProgram::AddStructParam(const core::string& name, int32_t index, int32_t arraySize,
                                          int32_t structSize)
{
    if (m_CurrentConstantBuffer < 0)
        return; // structs live only in constant buffers
    StructParameter s;
    s.m_Name = name;
    s.m_Index = index;
    s.m_ArraySize = arraySize;
    s.m_StructSize = structSize;
    m_ConstantBuffers[size_t(m_CurrentConstantBuffer)].m_StructParams.push_back(s);
}

// Goes to the top level even while a constant buffer is current.
void SerializedSubProgram::AddTextureParam(const core::string& name, int32_t index, int32_t samplerIndex,
                                           bool multiSampled, int32_t dim)
{
    TextureParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_SamplerIndex = samplerIndex;
    p.m_MultiSampled = multiSampled;
    p.m_Dim = dim;
    m_TextureParams.push_back(p);
}

void SerializedSubProgram::AddBufferParam(const core::string& name, int32_t index)
{
    BufferBinding b;
    b.m_Name = name;
    b.m_Index = index;
    m_BufferParams.push_back(b);
}

void SerializedSubProgram::AddConstantBuffer(const core::string& name, int32_t size)
{
    ConstantBuffer cb;
    cb.m_Name = name;
    cb.m_Size = size;
    m_ConstantBuffers.push_back(cb);
    // Kept as an index rather than a pointer, because a later push_back may move the array. The
    // first buffer gets index 0.
    m_CurrentConstantBuffer = int32_t(m_ConstantBuffers.size()) - 1;
}

// Leaves the current constant buffer unchanged, so it does not affect where later parameters are
// filed.
void SerializedSubProgram::AddConstantBufferBinding(const core::string& name, int32_t index)
{
    BufferBinding b;
    b.m_Name = name;
    b.m_Index = index;
    m_ConstantBufferBindings.push_back(b);
}

void SerializedSubProgram::AddUAVParam(const core::string& name, int32_t index, int32_t originalIndex)
{
    UAVParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_OriginalIndex = originalIndex;
    m_UAVParams.push_back(p);
}

void SerializedSubProgram::AddSampler(uint32_t sampler, int32_t bindPoint)
{
    m_Samplers.push_back(SamplerParameter{sampler, bindPoint});
}

bool SerializedSubProgram::IsValidChannelBinding(int32_t source, int32_t target)
{
    // For a target of -1 or 13 to 28 the source is not looked at.
    if ((source == 0 && target == 0) || target == -1 || (target >= 13 && target <= 28))
        return true;
    if (source == target && source >= 1 && source <= 3)
        return true;
    // The two need not be equal here: (5, 9) passes, while (12, 12) fails on its source and (0, 1)
    // fails all three tests.
    return source >= 4 && source <= 11 && target >= 4 && target <= 12;
}

bool SerializedSubProgram::BindChannel(int32_t source, int32_t target, bool validate, ShaderErrors& errors)
{
    // A refused pair returns before the source map or the channel list is touched.
    if (validate && !IsValidChannelBinding(source, target))
    {
        const std::string message =
            "Invalid channel binding (" + std::to_string(source) + " to " + std::to_string(target) + ")";
        errors.Add(message.c_str(), 0, false);
        return false;
    }
    BindChannel(source, target);
    return true;
}

void SerializedSubProgram::BindChannel(int32_t source, int32_t target)
{
    // Runs before the -1 test, so a source without a target is still recorded: source 3 sets bit
    // value 8. The range test keeps the shift defined, and the unsigned 1 allows bit 31.
    if (source >= 0 && source < 32)
        m_Channels.m_SourceMap |= int32_t(1u << source);
    if (target == -1)
        return;
    // Replacing in place keeps targets unique. Binding (4, 4) and then (5, 4) leaves the single
    // pair (5, 4), while the source map holds both bits, 0x30.
    for (ShaderBindChannel& c : m_Channels.m_Channels)
    {
        if (c.target == target)
        {
            c.source = source;
            return;
        }
    }
    m_Channels.m_Channels.push_back(ShaderBindChannel{source, target});
}
