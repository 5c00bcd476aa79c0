/*
 * Describes, field by field, how a shader variant and the records inside it pass through any
 * transfer, so one routine serves reading, writing and the other passes. Small traits classes give
 * the serializer a type name and a least stored size, and a macro declares a specialisation whose
 * Transfer is defined further down. SerializedSubProgram's routine is the outermost: its lists
 * lead into the parameter and constant buffer routines, and those into the member lists of
 * structs. The order of calls is the stored layout, so moving a field or an Align changes the
 * format.
 */
#pragma once
// The stored form of a variant's records (SerializedSubProgram and its channel and parameter
// records), given as SerializeTraits so that the records stay plain data. Included by
// SerializedShader.h; every transfer of these records goes through it.
//
// Stored sizes: ShaderBindChannel 2 bytes (source, target as SInt8); VectorParameter,
// MatrixParameter and TextureParameter 16 (three ints, two bytes, pad); BufferBinding and
// SamplerParameter 8; UAVParameter 12. In memory the byte fields are 32-bit: a read sign-extends
// the stored byte, a write keeps the low byte. Parameter names are not stored (m_NameIndex stands
// for them, SerializedPassPostRead). SerializedSubProgram is at version 2.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/SerializedSubProgram.h"

// Goes through an int8_t temporary because handing over the int32_t itself would store four bytes.
// The temporary starts from the current value, which is what a write emits; a write leaves the
// field in memory alone. Values outside -128 to 127 do not survive the round trip: 200 is stored
// as 0xC8 and read back as -56.
template <class TransferFunction>
void TransferStoredByte(TransferFunction& transfer, int32_t& value, const char* name)
{
    int8_t stored = static_cast<int8_t>(value);
    transfer.Transfer(stored, name);
    // Only a read copies back, otherwise writing a record would truncate the field it was given.
    if constexpr (TransferFunction::IsReading())
        value = stored;
}

// Records without references: the traits shared by every specialisation below. MinBytes is the
// fewest bytes the record's stored form takes (its fields below, every array empty), so a stored count
// is checked against what that many records need.
template <class Record, const char* (*TypeName)(), size_t MinBytes>
struct SerializedProgramRecordTraits
{
    static constexpr bool kIsBasicType = false;
    // An array of these records cannot be copied as one block, since the memory form differs from
    // the stored one: byte fields are widened to 32 bits and parameter names are held only in
    // memory.
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = false;
    // Counted without the closing pad, so it is a lower bound. With 100 bytes left, 7
    // VectorParameters need at least 98 and pass, while 8 need 112 and do not. A figure above the
    // true minimum would refuse good data, so it has to be lowered when a field is removed.
    static constexpr size_t kMinStoredBytes = MinBytes;
    static const char* GetTypeString() { return TypeName(); }
};

// Namespace may be empty or a qualifier ending in ::, and the type name is the bare record name
// without it. The generated name function lies at the scope of the macro's use, so two records of
// the same name in different namespaces would collide. Transfer is only declared here and needs a
// matching definition below.
#define SERIALIZED_PROGRAM_RECORD_TRAITS(Namespace, Record, MinBytes)                                        \
    inline const char* Record##TypeName() { return #Record; }                                                \
    template <>                                                                                              \
    struct SerializeTraits<Namespace Record>                                                                 \
        : SerializedProgramRecordTraits<Namespace Record, &Record##TypeName, MinBytes>                        \
    {                                                                                                        \
        template <class TransferFunction>                                                                    \
        static void Transfer(Namespace Record& data, TransferFunction& transfer);                            \
    };

// The sizes add up the fields, with four bytes for the count of an empty array: ConstantBuffer is
// a name index, three counts and a size, 5 * 4 = 20. SerializedSubProgram is 4 + 8 + 4 + 2 + 8 * 4
// + 4 = 54.
SERIALIZED_PROGRAM_RECORD_TRAITS(, ShaderBindChannel, 2)
SERIALIZED_PROGRAM_RECORD_TRAITS(, ParserBindChannels, 8)
SERIALIZED_PROGRAM_RECORD_TRAITS(SerializedShaderTypes::, VectorParameter, 14)
SERIALIZED_PROGRAM_RECORD_TRAITS(SerializedShaderTypes::, MatrixParameter, 14)
SERIALIZED_PROGRAM_RECORD_TRAITS(SerializedShaderTypes::, TextureParameter, 14)
SERIALIZED_PROGRAM_RECORD_TRAITS(SerializedShaderTypes::, BufferBinding, 8)
SERIALIZED_PROGRAM_RECORD_TRAITS(SerializedShaderTypes::, StructParameter, 24)
SERIALIZED_PROGRAM_RECORD_TRAITS(SerializedShaderTypes::, ConstantBuffer, 20)
SERIALIZED_PROGRAM_RECORD_TRAITS(SerializedShaderTypes::, UAVParameter, 12)
SERIALIZED_PROGRAM_RECORD_TRAITS(SerializedShaderTypes::, SamplerParameter, 8)
// Blob index, channels (count, source map), keyword count, tier and type bytes, eight list counts,
// requirements.
SERIALIZED_PROGRAM_RECORD_TRAITS(, SerializedSubProgram, 54)

#undef SERIALIZED_PROGRAM_RECORD_TRAITS

template <class TransferFunction>
void SerializeTraits<ShaderBindChannel>::Transfer(ShaderBindChannel& data, TransferFunction& transfer)
{
    // No Align follows the two bytes, so channels lie packed in their array and the pad comes
    // once, after the whole list.
    TransferStoredByte(transfer, data.source, "source");
    TransferStoredByte(transfer, data.target, "target");
}

template <class TransferFunction>
void SerializeTraits<ParserBindChannels>::Transfer(ParserBindChannels& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_Channels, "m_Channels");
    // Three channels take 4 + 3 * 2 = 10 bytes, so two bytes of pad bring m_SourceMap to offset
    // 12.
    transfer.Align();
    transfer.Transfer(data.m_SourceMap, "m_SourceMap");
}

template <class TransferFunction>
void SerializeTraits<SerializedShaderTypes::VectorParameter>::Transfer(SerializedShaderTypes::VectorParameter& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_NameIndex, "m_NameIndex");
    transfer.Transfer(data.m_Index, "m_Index");
    transfer.Transfer(data.m_ArraySize, "m_ArraySize");
    TransferStoredByte(transfer, data.m_Type, "m_Type");
    TransferStoredByte(transfer, data.m_Dim, "m_Dim");
    // The fields end at byte 14; the pad to 16 lets the next record in a list start on a multiple
    // of four.
    transfer.Align();
}

template <class TransferFunction>
void SerializeTraits<SerializedShaderTypes::MatrixParameter>::Transfer(SerializedShaderTypes::MatrixParameter& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_NameIndex, "m_NameIndex");
    transfer.Transfer(data.m_Index, "m_Index");
    transfer.Transfer(data.m_ArraySize, "m_ArraySize");
    TransferStoredByte(transfer, data.m_Type, "m_Type");
    TransferStoredByte(transfer, data.m_RowCount, "m_RowCount");
    transfer.Align();
}

template <class TransferFunction>
void SerializeTraits<SerializedShaderTypes::TextureParameter>::Transfer(SerializedShaderTypes::TextureParameter& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_NameIndex, "m_NameIndex");
    transfer.Transfer(data.m_Index, "m_Index");
    transfer.Transfer(data.m_SamplerIndex, "m_SamplerIndex");
    // Goes through directly, not by TransferStoredByte, and shares the last four bytes with m_Dim
    // and the pad.
    transfer.Transfer(data.m_MultiSampled, "m_MultiSampled");
    TransferStoredByte(transfer, data.m_Dim, "m_Dim");
    transfer.Align();
}

template <class TransferFunction>
void SerializeTraits<SerializedShaderTypes::BufferBinding>::Transfer(SerializedShaderTypes::BufferBinding& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_NameIndex, "m_NameIndex");
    transfer.Transfer(data.m_Index, "m_Index");
}

template <class TransferFunction>
void SerializeTraits<SerializedShaderTypes::StructParameter>::Transfer(SerializedShaderTypes::StructParameter& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_NameIndex, "m_NameIndex");
    transfer.Transfer(data.m_Index, "m_Index");
    transfer.Transfer(data.m_ArraySize, "m_ArraySize");
    transfer.Transfer(data.m_StructSize, "m_StructSize");
    // Vector members come before matrix members here, while ConstantBuffer stores its matrices
    // first. Both element types have the same stored shape, so a swapped order would go unnoticed
    // by a streamed read and fill the wrong list.
    transfer.Transfer(data.m_VectorMembers, "m_VectorMembers");
    transfer.Align();
    transfer.Transfer(data.m_MatrixMembers, "m_MatrixMembers");
    transfer.Align();
}

template <class TransferFunction>
void SerializeTraits<SerializedShaderTypes::ConstantBuffer>::Transfer(SerializedShaderTypes::ConstantBuffer& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_NameIndex, "m_NameIndex");
    transfer.Transfer(data.m_MatrixParams, "m_MatrixParams");
    transfer.Align();
    transfer.Transfer(data.m_VectorParams, "m_VectorParams");
    transfer.Align();
    transfer.Transfer(data.m_StructParams, "m_StructParams");
    transfer.Align();
    transfer.Transfer(data.m_Size, "m_Size");
}

template <class TransferFunction>
void SerializeTraits<SerializedShaderTypes::UAVParameter>::Transfer(SerializedShaderTypes::UAVParameter& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_NameIndex, "m_NameIndex");
    transfer.Transfer(data.m_Index, "m_Index");
    transfer.Transfer(data.m_OriginalIndex, "m_OriginalIndex");
}

template <class TransferFunction>
void SerializeTraits<SerializedShaderTypes::SamplerParameter>::Transfer(SerializedShaderTypes::SamplerParameter& data, TransferFunction& transfer)
{
    transfer.Transfer(data.sampler, "sampler");
    transfer.Transfer(data.bindPoint, "bindPoint");
}

template <class TransferFunction>
void SerializeTraits<SerializedSubProgram>::Transfer(SerializedSubProgram& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(data.m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(data.m_Channels, "m_Channels");
    // The keyword set itself is not transferred; these indices into the pass's name table stand
    // for it. They are 16 bits wide, so an odd count leaves two bytes for the Align to fill.
    transfer.Transfer(data.m_KeywordIndices, "m_KeywordIndices");
    transfer.Align();
    TransferStoredByte(transfer, data.m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferStoredByte(transfer, data.m_GpuProgramType, "m_GpuProgramType");
    // Fills the two bytes after tier and type, so the count of the first list is aligned.
    transfer.Align();
    transfer.Transfer(data.m_VectorParams, "m_VectorParams");
    transfer.Align();
    transfer.Transfer(data.m_MatrixParams, "m_MatrixParams");
    transfer.Align();
    transfer.Transfer(data.m_TextureParams, "m_TextureParams");
    transfer.Align();
    transfer.Transfer(data.m_BufferParams, "m_BufferParams");
    transfer.Align();
    transfer.Transfer(data.m_ConstantBuffers, "m_ConstantBuffers");
    transfer.Align();
    transfer.Transfer(data.m_ConstantBufferBindings, "m_ConstantBufferBindings");
    transfer.Align();
    transfer.Transfer(data.m_UAVParams, "m_UAVParams");
    transfer.Align();
    transfer.Transfer(data.m_Samplers, "m_Samplers");
    transfer.Align();
    transfer.Transfer(data.m_ShaderRequirements, "m_ShaderRequirements");
}
