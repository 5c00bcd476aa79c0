#pragma once
// The kit's object records behind the handles, and the pieces the kit's units share: the refusal
// log, the pixel-format table, the GPU thread's queue.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "Metal/Metal.h"

namespace mtl
{
// Records a refused request (the reason is kept as the last one); never touches memory.
void Refuse(const std::string& reason);

struct FormatInfo
{
    uint32_t bytesPerBlock = 0; // 0: the kit has no storage shape for the format
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    uint32_t minWidth = 1; // the smallest level image the format stores (PVRTC pads)
    uint32_t minHeight = 1;
};
FormatInfo GetFormatInfo(PixelFormat format);
bool IsCompressedFormat(PixelFormat format);

// A texture's bytes: every slice, every level in turn, each level image of width x height x depth
// texels (samples of one texel side by side). Views share it.
struct TextureStorage
{
    std::mutex mutex;
    std::vector<uint8_t> bytes;
    PixelFormat format = 0;
    uint32_t width = 0, height = 0, depth = 1, levels = 1, slices = 1, samples = 1;

    size_t LevelSize(uint32_t level) const;
    size_t Offset(uint32_t slice, uint32_t level) const;
    uint32_t LevelWidth(uint32_t level) const { return std::max(1u, width >> level); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(1u, height >> level); }
    uint32_t LevelDepth(uint32_t level) const { return std::max(1u, depth >> level); }
};

class TextureObject : public Object
{
public:
    std::shared_ptr<TextureStorage> storage;
    Handle<TextureObject> parent;
    TextureType type = TextureType2D;
    PixelFormat format = 0;
    uint32_t baseLevel = 0, levelCount = 1, baseSlice = 0, sliceCount = 1;
    uint32_t arrayLength = 1;
    StorageMode storageMode = StorageModeShared;
    uint32_t usage = TextureUsageShaderRead;
    bool framebufferOnly = false;

    uint32_t Width() const { return storage->LevelWidth(baseLevel); }
    uint32_t Height() const { return storage->LevelHeight(baseLevel); }
    uint32_t Depth() const { return storage->LevelDepth(baseLevel); }
    // Checks a region of a level and slice of this texture; false (refused) when outside.
    bool CheckRegion(const Region& region, uint32_t level, uint32_t slice, const char* what) const;
};

class BufferObject : public Object
{
public:
    ~BufferObject() override;
    std::vector<uint8_t> bytes;
    uint32_t options = 0;
    bool aliasable = false;
    Handle<HeapObject> heap;
    size_t heapLength = 0;
};

class HeapObject : public Object
{
public:
    std::mutex mutex;
    size_t size = 0;
    size_t used = 0;
    StorageMode storageMode = StorageModePrivate;
    PurgeableState purgeable = PurgeableStateNonVolatile;
};

class FenceObject : public Object
{
};

class TextureDescriptorObject : public Object
{
public:
    TextureType type = TextureType2D;
    PixelFormat format = PixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1, levels = 1, arrayLength = 1, samples = 1;
    uint32_t usage = TextureUsageShaderRead;
    StorageMode storageMode = StorageModeShared;
};

class PassAttachmentObject : public Object
{
public:
    Texture texture;
    Texture resolveTexture;
    uint32_t level = 0, slice = 0, depthPlane = 0;
    LoadAction loadAction = LoadActionDontCare;
    StoreAction storeAction = StoreActionDontCare;
    ClearColor clearColor;
    double clearDepth = 1.0;
    uint32_t clearStencil = 0;
};

class RenderPassDescriptorObject : public Object
{
public:
    RenderPassAttachmentDescriptor colors[RenderPassDescriptor::kMaxColorAttachments];
    RenderPassAttachmentDescriptor depth;
    RenderPassAttachmentDescriptor stencil;
};

class SamplerDescriptorObject : public Object
{
public:
    SamplerSettings settings;
};

class RenderPipelineDescriptorObject : public Object
{
public:
    RenderPipelineSettings settings;
};

class RenderPipelineStateObject : public Object
{
public:
    RenderPipelineSettings settings;
};

class DepthStencilDescriptorObject : public Object
{
public:
    DepthStencilSettings settings;
};

class DepthStencilStateObject : public Object
{
public:
    DepthStencilSettings settings;
};

class ComputePipelineStateObject : public Object
{
public:
    std::string functionName;
};

// The encoder's command buffer while it records (null for nil; an ended encoder refuses).
CommandBufferObject* EncoderRecording(EncoderObject* e, const char* what);
// A draw of a recording render encoder into its draw list, with its vertex-stage bindings.
void RecordDrawBindings(EncoderObject& e, const char* selector, uint32_t instanceCount,
                        uint32_t baseInstance);
// Binds a buffer (nil unbinds), set bytes or moves a bound buffer's offset at a vertex-stage slot.
void BindVertexStageBuffer(EncoderObject& e, uint32_t index, const Buffer& buffer, size_t offset);
void BindVertexStageBytes(EncoderObject& e, uint32_t index, const void* bytes, size_t length);
void SetVertexStageOffset(EncoderObject& e, uint32_t index, size_t offset);

// Formats a pipeline may blend: normalised and float colour formats (not integer ones).
bool IsBlendableFormat(PixelFormat format);

class SamplerStateObject : public Object
{
public:
    SamplerSettings settings;
};

class HeapDescriptorObject : public Object
{
public:
    size_t size = 0;
    StorageMode storageMode = StorageModePrivate;
};

enum class EncoderKind
{
    Render,
    Blit,
    Compute,
};

// What the vertex stage of a render encoder has at one slot: a buffer and its offset, or set bytes
// (kept while the kit records draws).
struct VertexStageBinding
{
    Handle<BufferObject> buffer;
    size_t offset = 0;
    bool setBytes = false;
    std::vector<uint8_t> bytes;
};
// The slots of a stage's buffer argument table.
inline constexpr uint32_t kVertexStageSlots = 31;

class EncoderObject : public Object
{
public:
    ~EncoderObject() override;
    EncoderKind kind = EncoderKind::Render;
    CommandBufferObject* owner = nullptr; // held by `ownerRef`
    Handle<CommandBufferObject> ownerRef;
    RenderPassDescriptor pass; // render encoders: a copy taken at creation
    std::vector<RecordedCommand> commands;
    bool ended = false;
    bool tessellationFactorsSet = false; // render encoders: a factor buffer was given
    // Render encoders: the vertex stage's bindings by slot with the mask of the bound ones (dropped
    // when the encoder ends), and the draws recorded with them.
    VertexStageBinding vertexBindings[kVertexStageSlots];
    uint32_t vertexBound = 0;
    std::vector<RecordedDraw> draws;
    void Record(const char* selector, std::vector<int64_t> arguments = {},
                std::vector<const void*> objects = {})
    {
        commands.push_back({selector, std::move(arguments), std::move(objects)});
    }
};

class CommandBufferObject : public Object
{
public:
    std::mutex mutex;
    std::condition_variable changed;
    CommandBufferStatus status = CommandBufferStatusNotEnqueued;
    std::vector<std::function<void()>> work;
    std::vector<std::function<void(CommandBuffer)>> handlers;
    EncoderObject* openEncoder = nullptr; // not owned: the encoder clears it when it goes

    CommandBufferStatus Status()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return status;
    }
    void SetStatus(CommandBufferStatus value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            status = value;
        }
        changed.notify_all();
    }
    // An open encoder refuses a second one.
    bool CanOpenEncoder(const char* what);
};

class CommandQueueObject : public Object
{
public:
    Handle<DeviceObject> device;
};

class FunctionObject : public Object
{
public:
    std::string name;
    FunctionType type = FunctionType::Vertex;
    PatchType patchType = PatchType::None;
    uint32_t patchControlPointCount = 0;
    std::vector<FunctionAttribute> attributes;
};

class LibraryObject : public Object
{
public:
    std::vector<Function> functions;
    std::string source;
    bool fastMathEnabled = true;
};

class DeviceObject : public Object
{
public:
    DeviceProfile profile;
};

class ClassObject : public Object
{
public:
    std::string name;
};

class BundleObject : public Object
{
};

class LayerObject;
class DrawableObject : public Object
{
public:
    ~DrawableObject() override;
    Handle<LayerObject> layer;
    Texture texture;
    int slot = -1;
};

class LayerObject : public Object
{
public:
    std::mutex mutex;
    Device device;
    PixelFormat format = PixelFormatBGRA8Unorm;
    uint32_t width = 64, height = 64;
    bool framebufferOnly = false;
    Texture textures[CAMetalLayer::kDrawableCount];
    bool busy[CAMetalLayer::kDrawableCount] = {};
    std::function<void(const Texture&)> present;
};

// The GPU thread: buffers run in the order they were enqueued, each once it is committed.
void GpuEnqueue(const CommandBuffer& buffer);
void GpuNotifyCommitted();

// Runs one render pass's load and store actions on the texture storage (GPU thread).
void RunRenderPass(const RenderPassDescriptor& pass);
bool CheckRenderPass(const RenderPassDescriptor& pass);
} // namespace mtl
