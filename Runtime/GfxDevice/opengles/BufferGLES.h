#pragma once
// BufferGLES: the OpenGL ES device's buffer (vertex, index and compute buffers), holding its data in
// pooled DataBufferGLES wrappers whose usage follows the buffer's description; a wrapper still in
// flight is replaced, never rewritten, so writes never wait for the GPU.
//
// ConstantBufferSetGLES: the device's named uniform blocks. Each has a CPU copy that is uploaded
// into a pooled wrapper when dirty and bound at its uniform-buffer binding; with single-pass stereo
// an entry may take per-eye variants (other entries of the same size).
//
// Threads: the thread that owns the GL context.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

// Target bits of GfxBufferDesc::target.
enum : uint32_t
{
    kGfxBufferTargetComputeMask = 0x7Cu,  // bits 2..6, the compute kinds
    kGfxBufferTargetAppend = 1u << 4,
    kGfxBufferTargetCounter = 1u << 5,
};
// Usage modes of GfxBufferDesc::usage.
enum : uint32_t
{
    kGfxBufferModeImmutable = 0,
    kGfxBufferModeDynamic = 1,
    kGfxBufferModeStreamed = 2,
    kGfxBufferModeStreamOut = 3,
};

// The DataBufferGLES usage of a buffer description (-1 for a compute kind without compute support).
int ChooseDataBufferUsage(const GfxBufferDesc& desc, uint32_t shaderCaps);

struct RandomWriteBindingGLES
{
    // The binding and byte offset of the buffer's counter in the device's shared counter buffer
    // (-1: never bound with a counter), and the counter slot it owns there (-1 none; while it owns
    // one, the counter value lives there, else in the buffer's own counter storage).
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
    int32_t slot = -1;
    // The texture id of the buffer's texture-buffer view (0: none made yet).
    uint32_t textureView = 0;
    // Barrier counter value of the last shader write (see GfxDeviceGLES's barrier record).
    uint64_t writeSerial = 0;
};

// The device's compute buffers by identity.
using ComputeBufferMapGLES = std::map<ComputeBufferID, struct BufferGLES*>;

struct BufferGLES : GfxBuffer
{
    BufferGLES(DataBufferPoolGLES& pool, const GfxBufferDesc& description, uint32_t shaderCaps);
    ~BufferGLES();
    BufferGLES(const BufferGLES&) = delete;
    BufferGLES& operator=(const BufferGLES&) = delete;

    // Storage for the description's size, the counter for append and counter kinds, the data when
    // given; compute kinds register under their identity in `computeBuffers` (when given).
    void Initialize(const void* data, ComputeBufferMapGLES* computeBuffers);
    // Keeps the slot's wrapper when it is large enough and not in flight, else releases it and
    // acquires one of `size` bytes.
    void EnsureDataBuffer(DataBufferGLES*& slot, uint32_t size, int dataUsage);
    bool IsCompute() const { return (desc.target & kGfxBufferTargetComputeMask) != 0; }

    DataBufferPoolGLES& pool;
    DataBufferGLES* dataBuffer = nullptr;
    DataBufferGLES* counterBuffer = nullptr;
    int usage = -1;
    std::unique_ptr<RandomWriteBindingGLES> randomWriteBinding;
    ComputeBufferMapGLES* registeredIn = nullptr;
};

class ConstantBufferSetGLES
{
public:
    struct Record
    {
        Record* leftEye = nullptr;
        Record* rightEye = nullptr;
        std::vector<uint8_t> cpu;
        DataBufferGLES* buffer = nullptr;
        int16_t binding = -1;
        bool dirty = true;
    };
    struct Entry
    {
        int32_t identity = 0;
        int32_t size = 0;
        std::unique_ptr<Record> record;
    };

    explicit ConstantBufferSetGLES(DataBufferPoolGLES* pool = nullptr) : m_Pool(pool) {}
    ~ConstantBufferSetGLES() { Clear(); }
    ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
    ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;
    void SetPool(DataBufferPoolGLES* pool) { m_Pool = pool; }

    // The entry of (identity, size), made when missing (zeroed, or from `data`); `dataSize` bytes of
    // `data` (at most the size) go into its CPU copy and mark it dirty. -1 for a negative size.
    int AddOrUpdate(int identity, int size, const void* data, int dataSize);
    int Find(int identity, int size) const;
    void SetBinding(int index, int binding);
    void MoveBinding(int from, int to);
    void ResetBindings();
    // Writes `length` bytes at `offset` when they differ; 1 when changed, 0 when unchanged or refused
    // (an index or range outside the entry).
    int SetConstant(int index, int offset, const void* value, int length);
    void LinkStereo(int identity, int leftIdentity, int rightIdentity, int size);
    // Uploads the dirty records and binds the bound entries; eye 0 left, 1 right, 2 no stereo.
    void UploadAndBind(GLApi& api, int eye, bool skipSharedEyes);
    void MarkAllUsed();
    void Clear();

    size_t Count() const { return m_Entries.size(); }
    const Entry& At(int index) const { return m_Entries[size_t(index)]; }
    Entry& At(int index) { return m_Entries[size_t(index)]; }

private:
    DataBufferPoolGLES* m_Pool;
    std::vector<Entry> m_Entries;
};
