/*
 * Lets mesh tests observe an upload from outside: a test edits a mesh, uploads it, and then reads
 * what reached the device. Buffers are numbered in order of creation, and that number is both the
 * index into the records and the one printed in the log, so a log line such as "update 4" leads to
 * a record. Records outlive their buffers, which keeps the numbers stable for the whole test. The
 * fixture owns the device as a member, so it is still there when TearDown deletes the remaining
 * meshes.
 */
#pragma once
// Test support of the mesh tests: a null device that records the buffer operations a mesh upload
// makes (with each buffer's descriptor and bytes), a user component that counts the mesh messages it
// receives, a listener that records its calls, and a fixture that registers the classes, numbers the
// messages and installs the device.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// What is known of one buffer, kept after its deletion. The descriptor is the one given at
// creation, while the bytes and the compute ID are those of the latest write.
struct RecordedBuffer
{
    GfxBufferDesc desc;
    std::vector<uint8_t> bytes;
    ComputeBufferID computeId = 0;
    bool deleted = false;
    int writes = 0;
};

// Forwards buffer creation and deletion to the null device and notes them on the way. The lists
// buffers and records grow together, so the same index means the same buffer in both.
class MeshRecordingDevice : public GfxDeviceNull
{
public:
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        GfxBuffer* buffer = GfxDeviceNull::CreateBuffer(desc);
        buffers.push_back(buffer);
        records.push_back(RecordedBuffer{desc, {}, 0, false, 0});
        log.push_back("create " + std::to_string(records.size() - 1));
        return buffer;
    }
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override
    {
        Write(buffer, data, "initialize ");
        (void)flags;
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override
    {
        Write(buffer, data, "update ");
        (void)flags;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        const int index = IndexOf(buffer);
        if (index >= 0)
        {
            records[size_t(index)].deleted = true;
            // The slot is emptied, not erased: later numbers do not shift, and a new buffer that
            // happens to get the same address is not taken for the deleted one.
            buffers[size_t(index)] = nullptr;
            log.push_back("delete " + std::to_string(index));
        }
        GfxDeviceNull::DeleteBuffer(buffer);
    }
    ComputeBufferID CreateComputeBufferID() override
    {
        const ComputeBufferID id = GfxDeviceNull::CreateComputeBufferID();
        liveComputeIDs.push_back(id);
        return id;
    }
    // An ID has to be live to be freed, so freeing one a second time fails the running test.
    void FreeComputeBufferID(ComputeBufferID id) override
    {
        for (size_t i = 0; i < liveComputeIDs.size(); ++i)
            if (liveComputeIDs[i] == id)
            {
                liveComputeIDs.erase(liveComputeIDs.begin() + long(i));
                return;
            }
        ADD_FAILURE() << "compute ID " << id << " freed twice or never made";
    }
    // Logs each request, including one for channels it has seen before, so tests can count how
    // often the device was asked.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        declarations.push_back(channels);
        return GfxDeviceNull::GetVertexDeclaration(channels);
    }
    // The answer is the same handle whatever the kind and vertex count; tests tell the requests
    // apart by the recorded pairs.
    VertexStreamSource GetDefaultVertexBuffer(int kind, uint32_t vertexCount) override
    {
        defaultStreamRequests.push_back({kind, vertexCount});
        return VertexStreamSource{defaultStream, 16};
    }
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        ++sharedDataReleases;
        GfxDeviceNull::ReleaseSharedMeshData(data);
    }

    // Returns -1 for null as well as for an unknown buffer. The null check matters because the
    // slots of deleted buffers hold null and would otherwise match.
    int IndexOf(const GfxBuffer* buffer) const
    {
        for (size_t i = 0; i < buffers.size(); ++i)
            if (buffers[i] == buffer && buffer != nullptr)
                return int(i);
        return -1;
    }
    // The result points into the records vector, so creating another buffer can invalidate it.
    // Look it up again after an upload that may create buffers.
    const RecordedBuffer* RecordOf(const GfxBuffer* buffer) const
    {
        const int index = IndexOf(buffer);
        return index >= 0 ? &records[size_t(index)] : nullptr;
    }
    size_t LiveBufferCount() const
    {
        size_t live = 0;
        for (const RecordedBuffer& record : records)
            live += record.deleted ? 0u : 1u;
        return live;
    }

    std::vector<GfxBuffer*> buffers;
    std::vector<RecordedBuffer> records;
    std::vector<std::string> log;
    std::vector<ComputeBufferID> liveComputeIDs;
    int sharedDataReleases = 0;
    // Every declaration asked for, and every default stream (kind, vertex count); the default stream
    // is a stand-in handle, never a buffer of this device.
    std::vector<VertexChannelsInfo> declarations;
    std::vector<std::pair<int, uint32_t>> defaultStreamRequests;
    // The address of a member gives a unique non-null value to compare against. It does not point
    // at a real buffer and must not be dereferenced.
    GfxBuffer* defaultStream = reinterpret_cast<GfxBuffer*>(&defaultStreamRequests);

private:
    // Copies as many bytes as the buffer's own descriptor states, so the source has to be at least
    // that long; null data leaves the record with no bytes. Earlier contents are replaced, not
    // appended to.
    void Write(GfxBuffer* buffer, const void* data, const char* what)
    {
        const int index = IndexOf(buffer);
        if (index < 0)
        {
            ADD_FAILURE() << "write into a buffer this device did not make";
            return;
        }
        RecordedBuffer& record = records[size_t(index)];
        record.computeId = buffer->computeId;
        record.writes++;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        record.bytes.assign(bytes, bytes + (data != nullptr ? buffer->desc.size : 0u));
        log.push_back(what + std::to_string(index));
    }
};

// A component that counts the mesh messages delivered to it.
class MeshTestUser : public Component
{
    DECLARE_OBJECT_CLASS(MeshTestUser, Component)
public:
    MeshTestUser(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int modified = 0;
    int boundsChanged = 0;
    int deleted = 0;
    Object* lastMesh = nullptr;
};

// The name is copied into the call text at the time of the call, so the list stays readable after
// the mesh is gone.
class MeshTestListener : public MeshListener
{
public:
    void OnMeshDestroyed(Mesh& mesh) override { calls.push_back("destroyed " + std::string(mesh.GetName())); }
    void OnMeshBoundsChanged(Mesh& mesh) override
    {
        calls.push_back("bounds " + std::string(mesh.GetName()));
    }
    std::vector<std::string> calls;
};

// Each test gets a fresh fixture, so buffer numbers and counters start from zero.
class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Mesh* MakeMesh(const char* name = "mesh");
    MeshTestUser* MakeUser(Mesh& mesh);
    // A mesh of count vertices at (i, 2i, -i) with one triangle-list sub-mesh over indices.
    Mesh* MakeTriangleMesh(uint32_t count, const std::vector<uint32_t>& indices,
                           MeshTopology topology = MeshTopology::kTriangles);

    MeshRecordingDevice device;
    // Deleted from back to front: meshes are appended, users are inserted at the front.
    std::vector<Object*> produced;
    std::vector<MeshUserNode*> nodes;

private:
    GraphicsCaps m_SavedCaps;
};
