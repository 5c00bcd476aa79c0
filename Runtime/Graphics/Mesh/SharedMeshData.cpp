/*
 * Creates, copies, counts, checks and frees the CPU record of a mesh, and counts holders of the
 * record of its device buffers in the same way. Construct and Clone hand out a record with a count
 * of 1, Retain and Release move that count atomically, and the Release that takes it from 1 to 0
 * deletes the record. Device buffers need a separate step:
 * SharedMeshRenderingDataReleaseDeviceBuffers has to run before the last Release of their record,
 * while the pointers to them still exist.
 */
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

SharedMeshData::SharedMeshData(MemLabelId inLabel)
    : label(inLabel), vertexData(inLabel), indexBuffer(inLabel), subMeshes(inLabel), bindPoses(inLabel)
{
}

// New bytes are left uninitialised for the caller to fill. The format changes only after the
// resize succeeds, so a failure does not relabel the old indices.
bool SharedMeshData::ResizeIndices16(uint32_t count)
{
    if (!indexBuffer.resize_uninitialized(size_t(count) * 2u))
    {
        ErrorString("SharedMeshData: cannot allocate the index buffer");
        return false;
    }
    indexFormat = IndexFormat::kUInt16;
    return true;
}

void SharedMeshData::SetSingleSubMesh(const SubMesh& subMesh)
{
    subMeshes.clear();
    subMeshes.push_back(subMesh);
}

void SharedMeshData::Clear()
{
    vertexData.Clear();
    indexBuffer.clear();
    indexFormat = IndexFormat::kUInt16;
    subMeshes.clear();
    bindPoses.clear();
}

SharedMeshData* SharedMeshDataConstruct(MemLabelId label)
{
    return NEW_WITH_LABEL(SharedMeshData, label)(label);
}

SharedMeshData* SharedMeshDataClone(const SharedMeshData& source, MemLabelId label)
{
    SharedMeshData* copy = SharedMeshDataConstruct(label);
    copy->vertexData = source.vertexData;
    // The indices are plain bytes: one block copy.
    if (copy->indexBuffer.resize_uninitialized(source.indexBuffer.size()) && !source.indexBuffer.empty())
        std::memcpy(copy->indexBuffer.data(), source.indexBuffer.data(), source.indexBuffer.size());
    copy->indexFormat = source.indexFormat;
    copy->subMeshes = source.subMeshes;
    copy->bindPoses = source.bindPoses;
    // No copy step above returns early, so a failed allocation is noticed here as a size that
    // differs from the source. The partial copy has no other holder and is deleted directly.
    if (copy->vertexData.GetDataSize() != source.vertexData.GetDataSize() ||
        copy->indexBuffer.size() != source.indexBuffer.size() ||
        copy->subMeshes.size() != source.subMeshes.size() ||
        copy->bindPoses.size() != source.bindPoses.size())
    {
        ErrorString("SharedMeshData: cannot allocate a copy of the mesh");
        DeleteWithLabel(copy, label);
        return nullptr;
    }
    return copy;
}

void SharedMeshDataRetain(SharedMeshData* data)
{
    // Relaxed order is enough: the caller must already hold a reference, so the record cannot
    // vanish, and adding one publishes no data.
    if (data != nullptr)
        data->refCount.fetch_add(1, std::memory_order_relaxed);
}

void SharedMeshDataRelease(SharedMeshData* data)
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder.
    // Acquire-release order makes what other holders did before their release visible to the
    // thread that deletes.
    if (data != nullptr && data->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(data, data->label);
}

namespace
{
// The device lets go of the blocks it was handed through this release.
[[maybe_unused]] const bool g_DeviceReleaseInstalled = []
{
    // Runs during static initialisation; the bool exists to give the call a place to run.
    SetSharedMeshDataReleaseFunc(&SharedMeshDataRelease);
    return true;
}();
} // namespace

namespace
{
bool Fail(core::string* problem, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(core::string* problem, const char* format, ...)
{
    if (problem != nullptr)
    {
        char text[256];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof(text), format, arguments);
        va_end(arguments);
        *problem = text;
    }
    return false;
}
} // namespace

// Stops at the first mismatch. The order matters: a submesh's byte range is checked against the
// index buffer before its indices are read.
bool SharedMeshDataIsValid(const SharedMeshData& data, core::string* problem)
{
    const VertexData& vertices = data.vertexData;
    if (!vertices.IsConsistent())
        return Fail(problem, "the vertex layout does not describe the vertex data");
    const uint32_t indexSize = IndexFormatSize(data.indexFormat);
    // IndexFormatSize answers 2 for an unknown format, so the size alone would not reveal one.
    if (data.indexFormat != IndexFormat::kUInt16 && data.indexFormat != IndexFormat::kUInt32)
        return Fail(problem, "the index format is unknown");
    if (data.indexBuffer.size() % indexSize != 0)
        return Fail(problem, "the index buffer holds %u bytes, not whole %u-byte indices",
                    unsigned(data.indexBuffer.size()), indexSize);
    const uint64_t vertexCount = vertices.GetVertexCount();
    const uint64_t indexBytes = data.indexBuffer.size();
    for (size_t s = 0; s < data.subMeshes.size(); ++s)
    {
        const SubMesh& subMesh = data.subMeshes[s];
        if (int32_t(subMesh.topology) < 0 || int32_t(subMesh.topology) > int32_t(MeshTopology::kPoints))
            return Fail(problem, "submesh %u has the unknown topology %d", unsigned(s),
                        int(subMesh.topology));
        // Computed in 64 bits: 2^31 indices of 4 bytes would wrap to 0 in 32 bits and pass the
        // range check.
        const uint64_t end = uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize;
        if (subMesh.firstByte % indexSize != 0 || end > indexBytes)
            return Fail(problem, "submesh %u reads indices past the index buffer (bytes %u to %llu of %llu)",
                        unsigned(s), subMesh.firstByte, (unsigned long long)end,
                        (unsigned long long)indexBytes);
        if (uint64_t(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            return Fail(problem, "submesh %u names vertices past the %llu vertices", unsigned(s),
                        (unsigned long long)vertexCount);
        const uint8_t* first = data.indexBuffer.data() + subMesh.firstByte;
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint64_t index = 0;
            if (indexSize == 2)
            {
                uint16_t value;
                std::memcpy(&value, first + size_t(i) * 2u, 2);
                index = value;
            }
            else
            {
                uint32_t value;
                std::memcpy(&value, first + size_t(i) * 4u, 4);
                index = value;
            }
            // The sum is 64-bit, so a large baseVertex cannot wrap back into range. With 15
            // vertices, index 5 plus base 10 names vertex 15 and fails, as the last one is 14.
            if (index + subMesh.baseVertex >= vertexCount)
                return Fail(problem, "submesh %u uses vertex %llu of %llu", unsigned(s),
                            (unsigned long long)(index + subMesh.baseVertex),
                            (unsigned long long)vertexCount);
        }
    }
    return true;
}

SharedMeshRenderingData* SharedMeshRenderingDataConstruct(MemLabelId label)
{
    return NEW_WITH_LABEL(SharedMeshRenderingData, label)(label);
}

void SharedMeshRenderingDataRetain(SharedMeshRenderingData* buffers)
{
    if (buffers != nullptr)
        buffers->refCount.fetch_add(1, std::memory_order_relaxed);
}

void SharedMeshRenderingDataRelease(SharedMeshRenderingData* buffers)
{
    if (buffers != nullptr && buffers->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(buffers, buffers->label);
}

void SharedMeshRenderingDataReleaseDeviceBuffers(SharedMeshRenderingData& buffers, GfxDevice* device)
{
    // Holds the addresses of the record's pointers, index buffer first, so the loop can clear the
    // fields themselves.
    GfxBuffer** all[kMaxVertexStreams + 1] = {&buffers.indexBuffer};
    for (int s = 0; s < kMaxVertexStreams; ++s)
        all[s + 1] = &buffers.vertexBuffers[s];
    for (GfxBuffer** buffer : all)
    {
        if (*buffer != nullptr && device != nullptr)
        {
            // The compute ID is read from the buffer, so it has to be given back before the buffer
            // is deleted. Without a device the pointers are cleared and no device call is made.
            if ((*buffer)->computeId != 0)
                device->FreeComputeBufferID((*buffer)->computeId);
            device->DeleteBuffer(*buffer);
        }
        *buffer = nullptr;
    }
    for (uint32_t& stride : buffers.vertexStrides)
        stride = 0;
}
