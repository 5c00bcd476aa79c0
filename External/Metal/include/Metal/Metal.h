#pragma once
// The Metal kit: a stand-in for the phone's GPU interface with the same shapes. Objects count
// references; a handle (Texture, Buffer, CommandBuffer ...) is a strong reference, and a message to
// a nil handle does nothing and answers zero. Committed command buffers run in commit order on the
// kit's "GPU" thread, which also runs their completion handlers. Pass load and store actions
// (clears, multisample averaging), blits, replaceRegion and getBytes run on CPU storage; draws and
// dispatches are recorded for tests to read. Libraries "compile" by scanning their vertex, fragment
// and kernel declarations.
//
// Absent by default: CreateSystemDefaultDevice answers nil until a host turns the kit on
// (KitSetEnabled). Every region and copy is checked against its resources; a bad one is refused
// and recorded (KitRefusalCount) instead of touching memory.
//
// Threads: handles may be copied on any thread. An encoder and its command buffer belong to the
// thread that records them until commit; the GPU thread then owns them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Metal/MetalTypes.h"

namespace mtl
{
// ---- Reference counting ----

class Object
{
public:
    virtual ~Object();
    void Retain() { m_Refs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int RetainCount() const { return m_Refs.load(std::memory_order_acquire); }
    std::string label;

protected:
    Object();
    // A copy is a new object with one reference (descriptors' copy).
    Object(const Object& other);
    Object& operator=(const Object&) = delete;

private:
    std::atomic<int> m_Refs{1};
};

// Live kit objects (tests check that everything made was released).
int KitLiveObjectCount();

template <class T>
class Handle
{
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    // Takes over one reference (a freshly made object).
    static Handle Adopt(T* object)
    {
        Handle h;
        h.m = object;
        h.m_Base = object;
        return h;
    }
    // Adds a reference.
    static Handle Wrap(T* object)
    {
        Handle h = Adopt(object);
        if (h.m_Base)
            h.m_Base->Retain();
        return h;
    }
    Handle(const Handle& other) : m(other.m), m_Base(other.m_Base)
    {
        if (m_Base)
            m_Base->Retain();
    }
    Handle(Handle&& other) noexcept : m(other.m), m_Base(other.m_Base)
    {
        other.m = nullptr;
        other.m_Base = nullptr;
    }
    Handle& operator=(const Handle& other)
    {
        if (other.m_Base)
            other.m_Base->Retain();
        if (m_Base)
            m_Base->Release();
        m = other.m;
        m_Base = other.m_Base;
        return *this;
    }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other)
        {
            if (m_Base)
                m_Base->Release();
            m = other.m;
            m_Base = other.m_Base;
            other.m = nullptr;
            other.m_Base = nullptr;
        }
        return *this;
    }
    ~Handle()
    {
        if (m_Base)
            m_Base->Release();
    }
    explicit operator bool() const { return m != nullptr; }
    bool operator==(const Handle& other) const { return m == other.m; }
    bool operator!=(const Handle& other) const { return m != other.m; }
    T* Get() const { return m; }
    int retainCount() const { return m_Base ? m_Base->RetainCount() : 0; }
    std::string label() const { return m_Base ? m_Base->label : std::string(); }
    void setLabel(const std::string& text)
    {
        if (m_Base)
            m_Base->label = text;
    }

protected:
    T* m = nullptr;
    Object* m_Base = nullptr; // the same object, for counting without T's definition
};

// ---- Resources ----

class TextureObject;
class BufferObject;
class HeapObject;

class Texture : public Handle<TextureObject>
{
public:
    using Handle::Handle;
    Texture(Handle<TextureObject> h) : Handle(std::move(h)) {}
    // A new reference to the texture behind a native pointer (nil for null), as plug-ins hand them in.
    static Texture FromNative(void* native);
    TextureType textureType() const;
    PixelFormat pixelFormat() const;
    uint32_t width() const;
    uint32_t height() const;
    uint32_t depth() const;
    uint32_t mipmapLevelCount() const;
    uint32_t arrayLength() const;
    uint32_t sampleCount() const;
    StorageMode storageMode() const;
    uint32_t usage() const;
    // True for a drawable of a layer that is framebuffer-only: it can only be rendered to (the CPU
    // cannot read it and blits cannot copy from it).
    bool isFramebufferOnly() const;
    // The texture this one is a view of (nil for a texture with its own storage).
    Texture parentTexture() const;
    // Slices: array length, 6 per cube, 1 otherwise (multiplied for cube arrays).
    uint32_t sliceCount() const;
    void replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes,
                       size_t bytesPerRow, size_t bytesPerImage);
    void replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
    {
        replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    void getBytes(void* out, size_t bytesPerRow, size_t bytesPerImage, const Region& region, uint32_t level,
                  uint32_t slice) const;
    // A view over levels and slices of this texture, sharing its storage (same bytes per pixel).
    Texture newTextureView(PixelFormat format, TextureType type, Range levels, Range slices) const;
    Texture newTextureView(PixelFormat format) const;
};

class Buffer : public Handle<BufferObject>
{
public:
    using Handle::Handle;
    Buffer(Handle<BufferObject> h) : Handle(std::move(h)) {}
    size_t length() const;
    // The CPU address of the contents; null for private storage.
    void* contents() const;
    uint32_t resourceOptions() const;
    bool isAliasable() const;
    void makeAliasable();
    // The heap the buffer came from (nil for a device buffer).
    bool fromHeap() const;
};

// ---- Descriptors ----

class TextureDescriptorObject;
class TextureDescriptor : public Handle<TextureDescriptorObject>
{
public:
    using Handle::Handle;
    TextureDescriptor(Handle<TextureDescriptorObject> h) : Handle(std::move(h)) {}
    static TextureDescriptor texture2DDescriptor(PixelFormat format, uint32_t width, uint32_t height,
                                                 bool mipmapped);
    TextureDescriptor copy() const;
    void setTextureType(TextureType type);
    void setPixelFormat(PixelFormat format);
    void setWidth(uint32_t value);
    void setHeight(uint32_t value);
    void setDepth(uint32_t value);
    void setMipmapLevelCount(uint32_t value);
    void setArrayLength(uint32_t value);
    void setSampleCount(uint32_t value);
    void setUsage(uint32_t value);
    void setStorageMode(StorageMode value);
    TextureType textureType() const;
    PixelFormat pixelFormat() const;
    uint32_t width() const;
    uint32_t height() const;
    uint32_t depth() const;
    uint32_t mipmapLevelCount() const;
    uint32_t arrayLength() const;
    uint32_t sampleCount() const;
    uint32_t usage() const;
    StorageMode storageMode() const;
};

class PassAttachmentObject;
// Colour, depth and stencil attachments of a pass share one shape.
class RenderPassAttachmentDescriptor : public Handle<PassAttachmentObject>
{
public:
    using Handle::Handle;
    RenderPassAttachmentDescriptor(Handle<PassAttachmentObject> h) : Handle(std::move(h)) {}
    static RenderPassAttachmentDescriptor Make();
    RenderPassAttachmentDescriptor copy() const;
    Texture texture() const;
    void setTexture(const Texture& texture);
    Texture resolveTexture() const;
    void setResolveTexture(const Texture& texture);
    uint32_t level() const;
    void setLevel(uint32_t value);
    uint32_t slice() const;
    void setSlice(uint32_t value);
    uint32_t depthPlane() const;
    void setDepthPlane(uint32_t value);
    LoadAction loadAction() const;
    void setLoadAction(LoadAction value);
    StoreAction storeAction() const;
    void setStoreAction(StoreAction value);
    ClearColor clearColor() const;
    void setClearColor(const ClearColor& value);
    double clearDepth() const;
    void setClearDepth(double value);
    uint32_t clearStencil() const;
    void setClearStencil(uint32_t value);
};

class RenderPassDescriptorObject;
class RenderPassDescriptor : public Handle<RenderPassDescriptorObject>
{
public:
    static constexpr int kMaxColorAttachments = 8;
    using Handle::Handle;
    RenderPassDescriptor(Handle<RenderPassDescriptorObject> h) : Handle(std::move(h)) {}
    static RenderPassDescriptor Make();
    // A new reference to the descriptor behind a native pointer (nil for null).
    static RenderPassDescriptor FromNative(void* native);
    // A deep copy: changing it leaves this one as it was.
    RenderPassDescriptor copy() const;
    RenderPassAttachmentDescriptor colorAttachment(int index) const;
    void setColorAttachment(int index, const RenderPassAttachmentDescriptor& attachment);
    RenderPassAttachmentDescriptor depthAttachment() const;
    void setDepthAttachment(const RenderPassAttachmentDescriptor& attachment);
    RenderPassAttachmentDescriptor stencilAttachment() const;
    void setStencilAttachment(const RenderPassAttachmentDescriptor& attachment);
};

class SamplerDescriptorObject;
struct SamplerSettings
{
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t maxAnisotropy = 1;
    uint32_t sAddressMode = 0, tAddressMode = 0, rAddressMode = 0;
    std::string label;
};
class SamplerDescriptor : public Handle<SamplerDescriptorObject>
{
public:
    using Handle::Handle;
    SamplerDescriptor(Handle<SamplerDescriptorObject> h) : Handle(std::move(h)) {}
    // Null when nil.
    SamplerSettings* settings() const;
};
class SamplerStateObject;
class SamplerState : public Handle<SamplerStateObject>
{
public:
    using Handle::Handle;
    SamplerState(Handle<SamplerStateObject> h) : Handle(std::move(h)) {}
    SamplerSettings settings() const;
};

class HeapDescriptorObject;
class HeapDescriptor : public Handle<HeapDescriptorObject>
{
public:
    using Handle::Handle;
    HeapDescriptor(Handle<HeapDescriptorObject> h) : Handle(std::move(h)) {}
    void setSize(size_t size);
    size_t size() const;
    void setStorageMode(StorageMode mode);
    StorageMode storageMode() const;
};

class Heap : public Handle<HeapObject>
{
public:
    using Handle::Handle;
    Heap(Handle<HeapObject> h) : Handle(std::move(h)) {}
    size_t size() const;
    size_t usedSize() const;
    // Nil when the heap has no room left for `length` bytes.
    Buffer newBuffer(size_t length, uint32_t options);
    PurgeableState setPurgeableState(PurgeableState state);
};

class FenceObject;
class Fence : public Handle<FenceObject>
{
public:
    using Handle::Handle;
    Fence(Handle<FenceObject> h) : Handle(std::move(h)) {}
};

// ---- Pipeline and depth-stencil states ----

class Function;

// What a render pipeline's colour attachment asks for; the platform's numbers (blend factors and
// operations, the write mask's bits red 8 ... alpha 1 are our colour-mask bits red 1 ... alpha 8).
struct PipelineColorAttachment
{
    PixelFormat pixelFormat = PixelFormatInvalid;
    bool blendingEnabled = false;
    uint32_t rgbBlendOperation = 0;
    uint32_t alphaBlendOperation = 0;
    uint32_t sourceRGBBlendFactor = 1;
    uint32_t sourceAlphaBlendFactor = 1;
    uint32_t destinationRGBBlendFactor = 0;
    uint32_t destinationAlphaBlendFactor = 0;
    uint32_t writeMask = 0xF;
};

struct VertexAttribute
{
    uint32_t format = 0;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};

// Step functions: 0 constant, 1 per vertex, 2 per instance, 3 per patch, 4 per patch control point.
struct VertexBufferLayout
{
    uint32_t stride = 0;
    uint32_t stepFunction = 1;
    uint32_t stepRate = 1;
};

struct VertexDescriptorSettings
{
    static constexpr int kMaxEntries = 31;
    VertexAttribute attributes[kMaxEntries];
    bool hasAttribute[kMaxEntries] = {};
    VertexBufferLayout layouts[kMaxEntries];
    bool hasLayout[kMaxEntries] = {};
};

struct RenderPipelineSettings;
class FunctionObject;

class RenderPipelineDescriptorObject;
class RenderPipelineDescriptor : public Handle<RenderPipelineDescriptorObject>
{
public:
    static constexpr int kMaxColorAttachments = 8;
    using Handle::Handle;
    RenderPipelineDescriptor(Handle<RenderPipelineDescriptorObject> h) : Handle(std::move(h)) {}
    // Null when nil.
    RenderPipelineSettings* settings() const;
};

class RenderPipelineStateObject;
class RenderPipelineState : public Handle<RenderPipelineStateObject>
{
public:
    using Handle::Handle;
    RenderPipelineState(Handle<RenderPipelineStateObject> h) : Handle(std::move(h)) {}
    // A new reference to the state behind a native pointer, as recordings hold them (nil for null).
    static RenderPipelineState FromNative(const void* native);
    // What the state was made from (default settings for nil).
    const RenderPipelineSettings* settings() const;
};

// Compare functions 0 never ... 7 always; stencil operations 0 keep ... 7 decrement-wrap.
struct StencilSettings
{
    uint32_t stencilCompareFunction = 7;
    uint32_t stencilFailureOperation = 0;
    uint32_t depthFailureOperation = 0;
    uint32_t depthStencilPassOperation = 0;
    uint32_t readMask = 0xFFFFFFFF;
    uint32_t writeMask = 0xFFFFFFFF;
};

struct DepthStencilSettings
{
    uint32_t depthCompareFunction = 7;
    bool depthWriteEnabled = false;
    bool hasFrontStencil = false;
    bool hasBackStencil = false;
    StencilSettings frontFaceStencil;
    StencilSettings backFaceStencil;
    std::string label;
};

class DepthStencilDescriptorObject;
class DepthStencilDescriptor : public Handle<DepthStencilDescriptorObject>
{
public:
    using Handle::Handle;
    DepthStencilDescriptor(Handle<DepthStencilDescriptorObject> h) : Handle(std::move(h)) {}
    DepthStencilSettings* settings() const;
};

class DepthStencilStateObject;
class DepthStencilState : public Handle<DepthStencilStateObject>
{
public:
    using Handle::Handle;
    DepthStencilState(Handle<DepthStencilStateObject> h) : Handle(std::move(h)) {}
    DepthStencilSettings settings() const;
};

// ---- Encoders and command buffers ----

// What an encoder was asked to do, in order: the selector's name and its integer arguments (slots,
// counts, ranges), for tests and tools to read.
struct RecordedCommand
{
    std::string selector;
    std::vector<int64_t> arguments;
    std::vector<const void*> objects;
};

// A vertex-stage buffer as a draw found it: its argument-table slot, the buffer (nil for bytes set
// on the encoder), the offset it was bound at and a copy of what the draw reads: the buffer's bytes
// from that offset to its end, or the set bytes.
struct DrawnBuffer
{
    uint32_t index = 0;
    const void* object = nullptr;
    size_t offset = 0;
    std::vector<uint8_t> bytes;
};

// One draw of a render encoder while the kit records draws (KitSetRecordDraws): its selector, instance
// count and first instance, and the buffers bound to the vertex stage at the time, in slot order.
struct RecordedDraw
{
    std::string_view selector;
    uint32_t instanceCount = 0;
    uint32_t baseInstance = 0;
    std::vector<DrawnBuffer> vertexBuffers;
};

class CommandBufferObject;
class CommandBuffer;
class EncoderObject;

class RenderCommandEncoder : public Handle<EncoderObject>
{
public:
    using Handle::Handle;
    RenderCommandEncoder(Handle<EncoderObject> h) : Handle(std::move(h)) {}
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setVertexTexture(const Texture& texture, uint32_t index);
    void setVertexTextures(const Texture* textures, Range range);
    void setFragmentTexture(const Texture& texture, uint32_t index);
    void setFragmentTextures(const Texture* textures, Range range);
    void setVertexSamplerState(const SamplerState& sampler, uint32_t index);
    void setVertexSamplerStates(const SamplerState* samplers, Range range);
    void setFragmentSamplerState(const SamplerState& sampler, uint32_t index);
    void setFragmentSamplerStates(const SamplerState* samplers, Range range);
    void setVertexBuffer(const Buffer& buffer, size_t offset, uint32_t index);
    void setFragmentBuffer(const Buffer& buffer, size_t offset, uint32_t index);
    void drawPrimitives(uint32_t primitiveType, uint32_t vertexStart, uint32_t vertexCount,
                        uint32_t instanceCount = 1);
    void drawPrimitives(uint32_t primitiveType, uint32_t vertexStart, uint32_t vertexCount,
                        uint32_t instanceCount, uint32_t baseInstance);
    // Index type 0 16-bit, 1 32-bit. The index range is checked against the buffer.
    void drawIndexedPrimitives(uint32_t primitiveType, uint32_t indexCount, uint32_t indexType,
                               const Buffer& indexBuffer, size_t indexBufferOffset, uint32_t instanceCount,
                               int32_t baseVertex, uint32_t baseInstance);
    // Arguments read by the GPU from the buffer (16 bytes plain, 20 indexed), checked against it.
    void drawPrimitivesIndirect(uint32_t primitiveType, const Buffer& indirectBuffer,
                                size_t indirectBufferOffset);
    void drawIndexedPrimitivesIndirect(uint32_t primitiveType, uint32_t indexType, const Buffer& indexBuffer,
                                       size_t indexBufferOffset, const Buffer& indirectBuffer,
                                       size_t indirectBufferOffset);
    void setRenderPipelineState(const RenderPipelineState& state);
    void setDepthStencilState(const DepthStencilState& state);
    void setStencilReferenceValue(uint32_t value);
    // 0 none, 1 front, 2 back.
    void setCullMode(uint32_t mode);
    // 0 clockwise, 1 counter-clockwise.
    void setFrontFacingWinding(uint32_t winding);
    void setDepthBias(float depthBias, float slopeScale, float clamp);
    // 0 fill, 1 lines.
    void setTriangleFillMode(uint32_t mode);
    // 0 clip, 1 clamp; only on encoders that respond to it (the device profile's answer), refused
    // on others.
    bool respondsToSetDepthClipMode() const;
    void setDepthClipMode(uint32_t mode);
    // Tessellation: the factor buffer (its offset checked against it), the factor scale (recorded in
    // thousandths) and the patch draw, refused until a factor buffer was set on the encoder.
    void setTessellationFactorBuffer(const Buffer& buffer, size_t offset, size_t instanceStride);
    void setTessellationFactorScale(float scale);
    void drawPatches(uint32_t controlPoints, uint32_t patchStart, uint32_t patchCount,
                     const Buffer& patchIndexBuffer, size_t patchIndexBufferOffset, uint32_t instanceCount,
                     uint32_t baseInstance);
    void setVertexBufferOffset(size_t offset, uint32_t index);
    void setFragmentBufferOffset(size_t offset, uint32_t index);
    void setVertexBuffers(const Buffer* buffers, const size_t* offsets, Range range);
    void setFragmentBuffers(const Buffer* buffers, const size_t* offsets, Range range);
    void setVertexBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
    // A pass's store actions may be chosen until the encoder ends (deferred store actions).
    void setColorStoreAction(StoreAction action, uint32_t index);
    void setDepthStoreAction(StoreAction action);
    void setStencilStoreAction(StoreAction action);
    void endEncoding();
    bool isEnded() const;
    std::vector<RecordedCommand> recordedCommands() const;
    // The draws recorded while the kit recorded draws, with the vertex stage's bindings each read.
    std::vector<RecordedDraw> recordedDraws() const;
};

class BlitCommandEncoder : public Handle<EncoderObject>
{
public:
    using Handle::Handle;
    BlitCommandEncoder(Handle<EncoderObject> h) : Handle(std::move(h)) {}
    void copyFromTexture(const Texture& source, uint32_t sourceSlice, uint32_t sourceLevel,
                         Origin sourceOrigin, Size sourceSize, const Texture& destination,
                         uint32_t destinationSlice, uint32_t destinationLevel, Origin destinationOrigin);
    void copyFromBuffer(const Buffer& source, size_t sourceOffset, const Buffer& destination,
                        size_t destinationOffset, size_t size);
    // A region of a texture into a buffer, rows `bytesPerRow` apart and depth slices `bytesPerImage`
    // apart (uncompressed, CPU-readable textures).
    void copyFromTexture(const Texture& source, uint32_t sourceSlice, uint32_t sourceLevel,
                         Origin sourceOrigin, Size sourceSize, const Buffer& destination,
                         size_t destinationOffset, size_t bytesPerRow, size_t bytesPerImage);
    void fillBuffer(const Buffer& buffer, Range range, uint8_t value);
    void generateMipmapsForTexture(const Texture& texture);
    void endEncoding();
    std::vector<RecordedCommand> recordedCommands() const;
};

class ComputeCommandEncoder : public Handle<EncoderObject>
{
public:
    using Handle::Handle;
    ComputeCommandEncoder(Handle<EncoderObject> h) : Handle(std::move(h)) {}
    void setTexture(const Texture& texture, uint32_t index);
    void setTextures(const Texture* textures, Range range);
    void setSamplerState(const SamplerState& sampler, uint32_t index);
    void setSamplerStates(const SamplerState* samplers, Range range);
    void setBuffer(const Buffer& buffer, size_t offset, uint32_t index);
    void setBytes(const void* bytes, size_t length, uint32_t index);
    void setBufferOffset(size_t offset, uint32_t index);
    void setBuffers(const Buffer* buffers, const size_t* offsets, Range range);
    void setComputePipelineState(const class ComputePipelineState& state);
    // The region of the stage-input grid the next dispatch reads.
    void setStageInRegion(Region region);
    void dispatchThreadgroups(Size groups, Size threadsPerGroup);
    // Three 32-bit group counts read by the GPU from the buffer, checked against it.
    void dispatchThreadgroupsIndirect(const Buffer& indirectBuffer, size_t indirectBufferOffset,
                                      Size threadsPerGroup);
    void endEncoding();
    std::vector<RecordedCommand> recordedCommands() const;
};

class Drawable;

class CommandBuffer : public Handle<CommandBufferObject>
{
public:
    using Handle::Handle;
    CommandBuffer(Handle<CommandBufferObject> h) : Handle(std::move(h)) {}
    CommandBufferStatus status() const;
    // Reserves the buffer's place in its queue's order.
    void enqueue();
    // Hands the buffer to the GPU thread (enqueueing it first when it was not).
    void commit();
    void waitUntilScheduled() const;
    void waitUntilCompleted() const;
    // Runs on the GPU thread once the buffer's work is done.
    void addCompletedHandler(std::function<void(CommandBuffer)> handler);
    // Presents the drawable once the buffer's earlier work is done.
    void presentDrawable(const Drawable& drawable);
    RenderCommandEncoder renderCommandEncoder(const RenderPassDescriptor& descriptor);
    BlitCommandEncoder blitCommandEncoder();
    ComputeCommandEncoder computeCommandEncoder();
};

class CommandQueueObject;
class CommandQueue : public Handle<CommandQueueObject>
{
public:
    using Handle::Handle;
    CommandQueue(Handle<CommandQueueObject> h) : Handle(std::move(h)) {}
    CommandBuffer commandBuffer();
};

// ---- Libraries ----

enum class FunctionType : uint32_t
{
    Vertex = 1,
    Fragment = 2,
    Kernel = 3,
};

enum class PatchType : uint32_t
{
    None = 0,
    Triangle = 1,
    Quad = 2,
};

// A vertex function's input attribute (data types: the platform's numbers, float 3 ... float4 6,
// half 16 ... half4 19, int 29 ... int4 32, uint 33 ... uint4 36).
struct FunctionAttribute
{
    uint32_t attributeIndex = 0;
    uint32_t attributeType = 0;
    bool isPatchData = false;
    bool isPatchControlPointData = false;
};

class FunctionObject;
class Function : public Handle<FunctionObject>
{
public:
    using Handle::Handle;
    Function(Handle<FunctionObject> h) : Handle(std::move(h)) {}
    std::string name() const;
    FunctionType functionType() const;
    // From a `[[patch(triangle|quad, N)]]` attribute before a vertex function.
    PatchType patchType() const;
    uint32_t patchControlPointCount() const;
    // The `[[attribute(N)]]` inputs the library declares, for a vertex function without a patch type;
    // a patched one has them as stage-input attributes (control-point data, or patch data when the
    // member's name starts with "patch").
    std::vector<FunctionAttribute> vertexAttributes() const;
    std::vector<FunctionAttribute> stageInputAttributes() const;
};

// Library compile options.
struct CompileOptions
{
    bool fastMathEnabled = true;
};

class LibraryObject;
class Library : public Handle<LibraryObject>
{
public:
    using Handle::Handle;
    Library(Handle<LibraryObject> h) : Handle(std::move(h)) {}
    std::vector<std::string> functionNames() const;
    Function newFunction(const std::string& name) const;
    // The text it was compiled from and its options (tests and tools).
    std::string source() const;
    bool fastMathEnabled() const;
};

struct RenderPipelineSettings
{
    Handle<FunctionObject> vertexFunction;
    Handle<FunctionObject> fragmentFunction;
    std::string label;
    PixelFormat depthAttachmentPixelFormat = PixelFormatInvalid;
    PixelFormat stencilAttachmentPixelFormat = PixelFormatInvalid;
    uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    PipelineColorAttachment colorAttachments[RenderPipelineDescriptor::kMaxColorAttachments];
    VertexDescriptorSettings vertexDescriptor;
    bool hasVertexDescriptor = false;
    uint32_t tessellationPartitionMode = 0;
    uint32_t maxTessellationFactor = 16;
    bool tessellationFactorScaleEnabled = false;
    uint32_t tessellationFactorFormat = 0;
    uint32_t tessellationControlPointIndexType = 0;
    uint32_t tessellationFactorStepFunction = 0;
    uint32_t tessellationOutputWindingOrder = 0;
};

class ComputePipelineStateObject;
class ComputePipelineState : public Handle<ComputePipelineStateObject>
{
public:
    using Handle::Handle;
    ComputePipelineState(Handle<ComputePipelineStateObject> h) : Handle(std::move(h)) {}
    std::string functionName() const;
    uint32_t maxTotalThreadsPerThreadgroup() const;
};

// A source that contains this text fails to compile (test switch).
inline constexpr char kCompileErrorMarker[] = "#error kit-compile-error";

// ---- The device ----

class DeviceObject;
class Device : public Handle<DeviceObject>
{
public:
    using Handle::Handle;
    Device(Handle<DeviceObject> h) : Handle(std::move(h)) {}
    std::string name() const;
    bool supportsFeatureSet(int featureSet) const;
    bool supportsTextureSampleCount(uint32_t count) const;
    const DeviceProfile* profile() const;
    CommandQueue newCommandQueue();
    Texture newTexture(const TextureDescriptor& descriptor);
    Buffer newBuffer(size_t length, uint32_t options);
    Heap newHeap(const HeapDescriptor& descriptor);
    SizeAndAlign heapBufferSizeAndAlign(size_t length, uint32_t options) const;
    SamplerState newSamplerState(const SamplerDescriptor& descriptor);
    Fence newFence();
    // Nil, with the reason in `error`, when a function is missing or of the wrong kind, or an
    // attachment's format cannot be rendered to or blended as asked.
    RenderPipelineState newRenderPipelineState(const RenderPipelineDescriptor& descriptor,
                                               std::string* error);
    DepthStencilState newDepthStencilState(const DepthStencilDescriptor& descriptor);
    // Nil, with the reason in `error`, for a nil function or one that is no kernel.
    class ComputePipelineState newComputePipelineState(const Function& function, std::string* error);
    // Nil, with the reason in `error`, for a source that does not compile.
    Library newLibraryWithSource(const std::string& source, std::string* error);
    Library newLibraryWithSource(const std::string& source, const CompileOptions& options,
                                 std::string* error);
};

// Nil unless the kit is on.
Device CreateSystemDefaultDevice();

// ---- Classes by name ----

class ClassObject;
// A class object from the framework's bundle; `Make<T>` is alloc/init (nil for a nil class or a
// class of another kind).
class Class : public Handle<ClassObject>
{
public:
    using Handle::Handle;
    Class(Handle<ClassObject> h) : Handle(std::move(h)) {}
    std::string name() const;
    TextureDescriptor makeTextureDescriptor() const;
    RenderPassDescriptor makeRenderPassDescriptor() const;
    RenderPassAttachmentDescriptor makeAttachmentDescriptor() const;
    SamplerDescriptor makeSamplerDescriptor() const;
    RenderPipelineDescriptor makeRenderPipelineDescriptor() const;
    DepthStencilDescriptor makeDepthStencilDescriptor() const;
    HeapDescriptor makeHeapDescriptor() const;
    // For the descriptor classes this kit has no shapes for: a plain object of the class.
    bool isKnown() const;
};

class BundleObject;
class Bundle : public Handle<BundleObject>
{
public:
    using Handle::Handle;
    Bundle(Handle<BundleObject> h) : Handle(std::move(h)) {}
    // Nil for a class the bundle does not have (or one a test switched off).
    Class classNamed(const std::string& name) const;
};
// The framework bundle (nil while the kit is off).
Bundle LoadFrameworkBundle();

// ---- Drawables and the layer ----

class DrawableObject;
class Drawable : public Handle<DrawableObject>
{
public:
    using Handle::Handle;
    Drawable(Handle<DrawableObject> h) : Handle(std::move(h)) {}
    Texture texture() const;
};

class LayerObject;
// A layer hands out up to 3 drawables at a time (nil when none is free); a drawable returns to the
// pool once it was presented and its last reference went away, or when it goes unpresented.
class CAMetalLayer : public Handle<LayerObject>
{
public:
    static constexpr int kDrawableCount = 3;
    using Handle::Handle;
    CAMetalLayer(Handle<LayerObject> h) : Handle(std::move(h)) {}
    static CAMetalLayer Make();
    void setDevice(const Device& device);
    void setPixelFormat(PixelFormat format);
    PixelFormat pixelFormat() const;
    void setDrawableSize(uint32_t width, uint32_t height);
    Size drawableSize() const;
    Drawable nextDrawable();
    int drawablesInUse() const;
    // Whether the drawables are framebuffer-only (false for a new layer on this host, so that what is
    // presented can be read back); a change applies to the drawables made after it.
    void setFramebufferOnly(bool framebufferOnly);
    bool framebufferOnly() const;
    // Called on the GPU thread with each presented drawable's texture.
    void setPresentHandler(std::function<void(const Texture&)> handler);
};

// ---- The kit's host switches ----

void KitSetEnabled(bool enabled);
bool KitIsEnabled();
// The profile the next device is made with.
void KitSetDeviceProfile(const DeviceProfile& profile);
DeviceProfile KitGetDeviceProfile();
// Classes the bundle pretends not to have (test switch).
void KitSetMissingClasses(const std::vector<std::string>& names);
// Layers hand out no drawable (test switch).
void KitSetNoDrawable(bool none);
// Render encoders list their draws with a copy of the vertex-stage buffers each reads (test
// switch, off at start and after KitReset; a listed draw copies every bound buffer from its offset
// on).
void KitSetRecordDraws(bool record);
bool KitRecordsDraws();
// While held, the GPU thread starts no committed buffer (test switch).
void KitHoldGPU(bool hold);
// Blocks until every committed buffer has run (a bound in milliseconds; false when it passed).
bool KitWaitIdle(int timeoutMs = 10000);
// Refused requests (bad regions, copies out of range ...) since the last reset, with the last reason.
int KitRefusalCount();
std::string KitLastRefusal();
void KitResetRefusals();
// Back to the start-up state: off, the default profile, no switches (no command buffer may be in
// flight).
void KitReset();
} // namespace mtl
