#pragma once
// The stored form of a compute shader's records, given as SerializeTraits so the records stay plain
// data (ComputeShaderKernels.h). Names are property-name identifiers in memory and their texts in
// files (registered on reading). A resource's counter binding and offset are not stored.
//
// Alignment follows every string, every vector of records, the kernel's code bytes and the
// variant's `resourcesResolved` byte. `threadGroupSize` is a "staticvector" of three unsigned
// values: writing stores exactly three; reading keeps the first three of what is stored (more are
// read and dropped, fewer leave the rest as they were).

#include <algorithm>
#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/ComputeShaderKernels.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr uint32_t kComputeShaderCodeMetaFlag = 1;

template <class TransferFunction>
void TransferComputeName(TransferFunction& transfer, int32_t& name, const char* field)
{
    core::string text(kMemTempAlloc);
    if (name != -1)
        text = FastPropertyNameGetName(FastPropertyName{name});
    transfer.Transfer(text, field);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        name = FastPropertyNameFromString(text.c_str());
}

template <class Record, const char* (*TypeName)()>
struct ComputeShaderRecordTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return TypeName(); }
};

#define COMPUTE_SHADER_RECORD_TRAITS(Record)                                                           \
    inline const char* Record##TypeName() { return #Record; }                                          \
    template <>                                                                                        \
    struct SerializeTraits<Record> : ComputeShaderRecordTraits<Record, &Record##TypeName>              \
    {                                                                                                  \
        template <class TransferFunction>                                                              \
        static void Transfer(Record& data, TransferFunction& transfer);                                \
    };

COMPUTE_SHADER_RECORD_TRAITS(ComputeShaderResource)
COMPUTE_SHADER_RECORD_TRAITS(ComputeShaderBuiltinSampler)
COMPUTE_SHADER_RECORD_TRAITS(ComputeShaderParam)
COMPUTE_SHADER_RECORD_TRAITS(ComputeShaderCB)
COMPUTE_SHADER_RECORD_TRAITS(ComputeShaderKernel)
COMPUTE_SHADER_RECORD_TRAITS(ComputeShaderVariant)

#undef COMPUTE_SHADER_RECORD_TRAITS

template <class TransferFunction>
void SerializeTraits<ComputeShaderResource>::Transfer(ComputeShaderResource& data, TransferFunction& transfer)
{
    TransferComputeName(transfer, data.name, "name");
    TransferComputeName(transfer, data.generatedName, "generatedName");
    transfer.Transfer(data.bindPoint, "bindPoint");
    transfer.Transfer(data.samplerBindPoint, "samplerBindPoint");
    transfer.Transfer(data.texDimension, "texDimension");
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderBuiltinSampler>::Transfer(ComputeShaderBuiltinSampler& data,
                                                            TransferFunction& transfer)
{
    transfer.Transfer(data.sampler, "sampler");
    transfer.Transfer(data.bindPoint, "bindPoint");
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderParam>::Transfer(ComputeShaderParam& data, TransferFunction& transfer)
{
    TransferComputeName(transfer, data.name, "name");
    transfer.Transfer(data.type, "type");
    transfer.Transfer(data.offset, "offset");
    transfer.Transfer(data.arraySize, "arraySize");
    transfer.Transfer(data.rowCount, "rowCount");
    transfer.Transfer(data.colCount, "colCount");
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderCB>::Transfer(ComputeShaderCB& data, TransferFunction& transfer)
{
    TransferComputeName(transfer, data.name, "name");
    transfer.Transfer(data.byteSize, "byteSize");
    transfer.Transfer(data.params, "params");
    transfer.Align();
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderKernel>::Transfer(ComputeShaderKernel& data, TransferFunction& transfer)
{
    TransferComputeName(transfer, data.nameID, "name");
    transfer.Transfer(data.cbs, "cbs");
    transfer.Align();
    transfer.Transfer(data.textures, "textures");
    transfer.Align();
    transfer.Transfer(data.builtinSamplers, "builtinSamplers");
    transfer.Align();
    transfer.Transfer(data.inBuffers, "inBuffers");
    transfer.Align();
    transfer.Transfer(data.outBuffers, "outBuffers");
    transfer.Align();
    transfer.Transfer(data.code, "code", kComputeShaderCodeMetaFlag);
    transfer.Align();
    // A read resizes to the stored count; the values kept start as the current ones.
    dynamic_array<uint32_t> sizes(kMemTempAlloc);
    sizes.assign(data.threadGroupSize, data.threadGroupSize + 3);
    transfer.TransferWithTypeString(sizes, "threadGroupSize", "staticvector");
    if constexpr (TransferFunction::IsReading())
        std::copy(sizes.begin(), sizes.begin() + std::min<size_t>(sizes.size(), 3), data.threadGroupSize);
}

template <class TransferFunction>
void SerializeTraits<ComputeShaderVariant>::Transfer(ComputeShaderVariant& data, TransferFunction& transfer)
{
    transfer.Transfer(data.targetRenderer, "targetRenderer");
    transfer.Transfer(data.targetLevel, "targetLevel");
    transfer.Transfer(data.kernels, "kernels");
    transfer.Align();
    transfer.Transfer(data.constantBuffers, "constantBuffers");
    transfer.Align();
    transfer.Transfer(data.resourcesResolved, "resourcesResolved");
    transfer.Align();
}
