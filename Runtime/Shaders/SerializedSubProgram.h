#pragma once
// SerializedSubProgram: one compiled variant of one shader stage as the shader asset describes it:
// which platform-blob entry holds its code, the keywords and hardware tier it was compiled for, its
// vertex channel bindings and where each uniform, texture, buffer, constant buffer, random-write
// resource and sampler lives. The blob reader (SubProgramFromBlob) fills one from a blob entry; the
// shader loader builds the run-time sub-program from it.
//
// Parameter records carry their name as a string; m_NameIndex stays -1 until a loader resolves it.
// In memory the tier, program type, channel source and target are 32-bit values.
//
// The parameter records live in namespace SerializedShaderTypes: the device core has run-time
// parameter types of the same names.
//
// Plain data with its adders; one thread at a time.

#include <cstdint>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Metal variants' channel bindings name vertex attributes from this target on (target 13 is the
// program's attribute 0).
inline constexpr int32_t kShaderMetalFirstVertexAttribute = 13;

class ShaderErrors;

struct ShaderBindChannel
{
    int32_t source = -1;
    int32_t target = -1;
};

struct ParserBindChannels
{
    dynamic_array<ShaderBindChannel> m_Channels{kMemShader};
    int32_t m_SourceMap = 0;
};

namespace SerializedShaderTypes
{
struct VectorParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int32_t m_Dim = 0;
};

struct MatrixParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int32_t m_RowCount = 0;
};

struct TextureParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_SamplerIndex = 0;
    bool m_MultiSampled = false;
    int32_t m_Dim = 0;
};

struct BufferBinding
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
};

struct StructParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_ArraySize = 0;
    int32_t m_StructSize = 0;
    dynamic_array<VectorParameter> m_VectorMembers{kMemShader};
    dynamic_array<MatrixParameter> m_MatrixMembers{kMemShader};
};

struct ConstantBuffer
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    dynamic_array<MatrixParameter> m_MatrixParams{kMemShader};
    dynamic_array<VectorParameter> m_VectorParams{kMemShader};
    dynamic_array<StructParameter> m_StructParams{kMemShader};
    int32_t m_Size = 0;
};

struct UAVParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = 0;
    int32_t m_OriginalIndex = 0;
};

struct SamplerParameter
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;
};

} // namespace SerializedShaderTypes

inline constexpr uint32_t kSerializedSubProgramNoBlob = 0xFFFFFFFFu;
inline constexpr int32_t kSerializedSubProgramDefaultTier = 3;

struct SerializedSubProgram
{
    using VectorParameter = SerializedShaderTypes::VectorParameter;
    using MatrixParameter = SerializedShaderTypes::MatrixParameter;
    using TextureParameter = SerializedShaderTypes::TextureParameter;
    using BufferBinding = SerializedShaderTypes::BufferBinding;
    using StructParameter = SerializedShaderTypes::StructParameter;
    using ConstantBuffer = SerializedShaderTypes::ConstantBuffer;
    using UAVParameter = SerializedShaderTypes::UAVParameter;
    using SamplerParameter = SerializedShaderTypes::SamplerParameter;

    uint32_t m_BlobIndex = kSerializedSubProgramNoBlob;
    ParserBindChannels m_Channels;
    dynamic_array<uint16_t> m_KeywordIndices{kMemShader};
    int32_t m_ShaderHardwareTier = kSerializedSubProgramDefaultTier;
    int32_t m_GpuProgramType = 0;
    dynamic_array<VectorParameter> m_VectorParams{kMemShader};
    dynamic_array<MatrixParameter> m_MatrixParams{kMemShader};
    dynamic_array<TextureParameter> m_TextureParams{kMemShader};
    dynamic_array<BufferBinding> m_BufferParams{kMemShader};
    dynamic_array<ConstantBuffer> m_ConstantBuffers{kMemShader};
    dynamic_array<BufferBinding> m_ConstantBufferBindings{kMemShader};
    dynamic_array<UAVParameter> m_UAVParams{kMemShader};
    dynamic_array<SamplerParameter> m_Samplers{kMemShader};
    int32_t m_ShaderRequirements = 0;

    // Filled from a blob entry, not streamed: the variant's keywords as a set and its program code.
    ShaderKeywordSet m_KeywordSet;
    dynamic_array<uint8_t> m_ProgramData{kMemShader};

    // The parameter adders. A vector or matrix whose name's part before the first "." names a struct
    // of the current (last added) constant buffer is filed among that struct's members under the part
    // after the "."; without a current constant buffer parameters go to the top level.
    void AddVectorParam(core::string name, int32_t index, int32_t arraySize, int32_t type,
                        int32_t dim);
    void AddMatrixParam(core::string name, int32_t index, int32_t arraySize, int32_t type,
                        int32_t rowCount);
    void AddStructParam(const core::string& name, int32_t index, int32_t arraySize, int32_t structSize);
    void AddTextureParam(const core::string& name, int32_t index, int32_t samplerIndex, bool multiSampled,
                         int32_t dim);
    void AddBufferParam(const core::string& name, int32_t index);
    // Later vector, matrix and struct parameters go into this constant buffer.
    void AddConstantBuffer(const core::string& name, int32_t size);
    void AddConstantBufferBinding(const core::string& name, int32_t index);
    void AddUAVParam(const core::string& name, int32_t index, int32_t originalIndex);
    void AddSampler(uint32_t sampler, int32_t bindPoint);
    // The channel binder without validation: a target of -1 binds nothing, a target already bound
    // takes the new source, any other pair is appended; bit source (below 32) joins m_SourceMap.
    void BindChannel(int32_t source, int32_t target);
    // The binder with the pair checked first when validate is set: valid are (0, 0), a target of -1,
    // a target 13 to 28, (1, 1), (2, 2), (3, 3) and a source 4 to 11 with a target 4 to 12. An invalid
    // pair adds "Invalid channel binding (%d to %d)" to errors and binds nothing (false).
    bool BindChannel(int32_t source, int32_t target, bool validate, ShaderErrors& errors);
    static bool IsValidChannelBinding(int32_t source, int32_t target);

    // Room for count more vector and matrix parameters where the next ones are filed (a reader that
    // knows how many follow; the count was checked against the bytes left).
    void ReserveParameters(uint32_t count);
    // Stops filing into a constant buffer (the next parameters land at the top level).
    void EndConstantBuffer() { m_CurrentConstantBuffer = -1; }

private:
    // Files a parameter among the current constant buffer's struct members, in that buffer, or at the
    // top level.
    template <class Param>
    void FileParameter(Param& p, dynamic_array<Param> StructParameter::*members,
                       dynamic_array<Param> ConstantBuffer::*bufferList, dynamic_array<Param>& topLevel);

    int32_t m_CurrentConstantBuffer = -1;
};
