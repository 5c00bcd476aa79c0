#pragma once
// The plain records the graphics device's operations take and return: identifiers, rectangles, state
// descriptions, buffer and texture parameters, render surfaces and render-target and render-pass
// setups. Most are owned by the subsystems that fill them (textures, meshes, batching); the device
// only reads them, and the recording client copies them by value. Kept apart from GfxDevice.h so
// that code which only names these records does not parse the device class.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

// Renderer identifiers, the values plug-ins and the capabilities report.
enum class GfxDeviceRenderer : int32_t
{
    Null = 4,
    OpenGLES20 = 8,
    OpenGLES3 = 11,
    Metal = 16,
    OpenGLCore = 17,
};

// 0 is no texture; the device's generator hands out IDs from kFirstTextureID on.
using TextureID = int32_t;
inline constexpr TextureID kNoTextureID = 0;
inline constexpr TextureID kFirstTextureID = 11;
using ComputeBufferID = int32_t;
using TimerQuery = int32_t;
using UploadFence = uint32_t;

struct IntPair
{
    int32_t first = 0;
    int32_t second = 0;
};

struct RectInt
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const RectInt& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Fixed-function state descriptions; the devices cache one state object per distinct description.
// Blending, per render target: factor codes (0 Zero, 1 One, 2 DstColor, 3 SrcColor, 4 OneMinusDstColor,
// 5 SrcAlpha, 6 OneMinusSrcColor, 7 DstAlpha, 8 OneMinusDstAlpha, 9 SrcAlphaSaturate, 10
// OneMinusSrcAlpha), operation codes (0 add, 1 subtract, 2 reverse subtract, 3 min, 4 max, 5-20
// logical, 21-35 advanced) and a write mask (R 8, G 4, B 2, A 1). The alpha channel has factors and an
// operation of its own. The default description is the opaque one: One and Zero for colour and alpha,
// add, every channel written, no alpha to coverage. Only bytes, so its bytes serve as a cache key.
struct GfxBlendState
{
    uint8_t srcBlend[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t destBlend[8] = {};
    uint8_t srcBlendAlpha[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t destBlendAlpha[8] = {};
    uint8_t blendOp[8] = {};
    uint8_t blendOpAlpha[8] = {};
    uint8_t writeMask[8] = {15, 15, 15, 15, 15, 15, 15, 15};
    bool alphaToMask = false; // alpha to coverage (on multisampled targets)
};
static_assert(sizeof(GfxBlendState) == 57, "a blend description has no padding");
struct GfxDepthState
{
    bool depthWrite = true;
    uint8_t reserved[3] = {}; // always zero: keeps the layout free of padding
    int32_t depthFunc = 4;
};
static_assert(sizeof(GfxDepthState) == 8, "a depth description has no padding");
// Stencil test and operations per face: func, passOp, failOp, zFailOp for front faces, the back*
// fields for back faces (compare 8 always, operation 0 keep by default).
struct GfxStencilState
{
    bool enabled = false;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t reserved = 0; // always zero: keeps the layout free of padding
    int32_t func = 8;
    int32_t passOp = 0;
    int32_t failOp = 0;
    int32_t zFailOp = 0;
    int32_t backFunc = 8;
    int32_t backPassOp = 0;
    int32_t backFailOp = 0;
    int32_t backZFailOp = 0;
};
static_assert(sizeof(GfxStencilState) == 36, "a stencil description has no padding");
struct GfxRasterState
{
    int32_t cullMode = 2;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    uint32_t flags = 0;
};
static_assert(sizeof(GfxRasterState) == 16, "a raster description has no padding");
// State caches key on a description's bytes. None of the four has padding, so equal fields mean
// equal bytes once the reserved bytes are zero; a description filled by memset and then field by
// field may still carry other bytes there, so caches key on (and keep) what these return.
inline const GfxBlendState& GfxStateKeyDesc(const GfxBlendState& desc)
{
    return desc;
}
inline GfxDepthState GfxStateKeyDesc(const GfxDepthState& desc)
{
    GfxDepthState key = desc;
    key.reserved[0] = key.reserved[1] = key.reserved[2] = 0;
    return key;
}
inline GfxStencilState GfxStateKeyDesc(const GfxStencilState& desc)
{
    GfxStencilState key = desc;
    key.reserved = 0;
    return key;
}
inline const GfxRasterState& GfxStateKeyDesc(const GfxRasterState& desc)
{
    return desc;
}
// Opaque device state objects, defined by each device.
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

// Buffers. The device's own buffer records extend GfxBuffer.
struct GfxBufferDesc
{
    uint32_t size = 0;
    uint32_t stride = 0;
    uint32_t target = 0; // vertex, index, structured, ... (flags of the buffer layer)
    uint32_t usage = 0;
    // A second usage flag the owner passes through (meshes made by the text-mesh generator set it);
    // the devices keep it with the buffer and otherwise treat such buffers like any other.
    uint32_t secondUsage = 0;

    bool operator==(const GfxBufferDesc&) const = default;
};
// What GfxDevice::Clear clears (its clearFlags bits).
enum : uint32_t
{
    kGfxClearColor = 1u << 0,
    kGfxClearDepth = 1u << 1,
    kGfxClearStencil = 1u << 2,
    kGfxClearColorAndDepth = kGfxClearColor | kGfxClearDepth,
    kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil,
};
// Buffer targets (GfxBufferDesc::target bits).
enum : uint32_t
{
    kGfxBufferTargetVertex = 1u << 0,
    kGfxBufferTargetIndex = 1u << 1,
};
struct GfxBuffer
{
    GfxBufferDesc desc;
    ComputeBufferID computeId = 0;
};
struct ComputeBuffer;

// One texture binding of a values buffer's texture block (16 bytes; the device reads it as is).
struct GfxTextureParam
{
    int32_t index = 0;
    int32_t samplerIndex = -1;
    uint32_t flags = 0; // bit 0: multisampled
    TextureID textureID = kNoTextureID;
};
static_assert(sizeof(GfxTextureParam) == 16, "the texture block's records are 16 bytes");

struct GfxTextureSamplerParams
{
    // The texture's dimension (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array).
    int32_t dimension = 2;
    int32_t filterMode = 1;
    int32_t wrapU = 0;
    int32_t wrapV = 0;
    int32_t wrapW = 0;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    int32_t hasMipMap = 0; // 1 when the texture has mip levels
    // 1 when the texels are sRGB-encoded and the player renders linear.
    int32_t colorSpace = 0;
    int32_t shadowSamplingMode = 2;
};

// Constant-buffer identity: name id and size.
struct CBBinding
{
    int32_t name = 0;
    int32_t size = 0;
};

// Draw ranges and vertex streams of DrawBuffers.
struct DrawBuffersRange
{
    int32_t topology = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 1;
};
struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};
struct GfxBatchDesc
{
    const void* draws = nullptr;
    uint32_t drawCount = 0;
    const void* instanceData = nullptr;
    uint32_t instanceDataSize = 0;
};
// A vertex layout as the device sees it: 14 channels of (stream, offset, format, dimension); the
// low 3 bits of the dimension byte are the component count, 0 when the channel is absent.
struct VertexChannelsInfo
{
    uint8_t channels[14][4] = {};
};

// A chunk of a dynamic vertex buffer: where the caller writes, which chunk, and the frame stamp it
// is valid in (a handle is meaningful only in the frame of its stamp).
struct DynamicVBOChunkHandle
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t chunkId = 0;
    uint32_t frameStamp = 0;
    uint32_t reserved = 0;
};

// Immediate-mode primitive kinds.
enum class GfxPrimitiveType : int32_t
{
    Triangles = 0,
    TriangleStrip = 1,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

// Render surfaces (one colour or depth target). Platform devices extend the record; its size for
// each kind is GetRenderSurfaceRecordSize.
enum : uint32_t
{
    kSurfaceCreateNativeFailed = 0x40,
    kSurfaceCreateDynamicScale = 0x100,
    kSurfaceCreateNoDepthScale = 0x1000,
    kSurfaceCreateMemoryless = 0x2000,
    kSurfaceCreateFlipped = 0x8000,
    // The load and store actions stay set after a binding uses them (otherwise they are cleared).
    kSurfaceKeepActions = 0x10000,
};
enum RenderBufferLoadAction : uint8_t
{
    kLoadActionLoad = 0,
    kLoadActionClear = 1,
    kLoadActionDontCare = 2,
};
enum RenderBufferStoreAction : uint8_t
{
    kStoreActionStore = 0,
    kStoreActionResolve = 1,
    kStoreActionStoreAndResolve = 2,
    kStoreActionDontCare = 3,
};

struct RenderSurfaceBase
{
    TextureID textureID = kNoTextureID;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t samples = 1;
    uint32_t flags = 0;
    int32_t dimension = 0;
    uint8_t loadAction = kLoadActionDontCare;
    uint8_t storeAction = kStoreActionStore;
    uint8_t isColor = 0;
    uint8_t isBackBuffer = 0;
    uint8_t plainTexture = 0;
    RenderSurfaceBase* resolveSurface = nullptr;
};

inline constexpr int kMaxSupportedRenderTargets = 8;

// Program stages as IsShaderActive and the devices' six program slots number them (slot 0 holds
// none): the numbering of a shader pass's programs.
enum GfxProgramStage : int
{
    kGfxProgramStageVertex = 1,
    kGfxProgramStageFragment = 2,
    kGfxProgramStageGeometry = 3,
    kGfxProgramStageHull = 4,
    kGfxProgramStageDomain = 5,
};
inline constexpr int kGfxProgramStageSlots = 6;

enum : uint32_t
{
    kRenderTargetFlagFromRenderPass = 32,
    kRenderTargetFlagReadOnlyDepth = 0x40,
};

struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
    uint8_t colorLoadAction[kMaxSupportedRenderTargets] = {};
    uint8_t colorStoreAction[kMaxSupportedRenderTargets] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthStoreAction = 0;
};

struct RenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    int32_t loadAction = kLoadActionLoad;
    int32_t storeAction = kStoreActionStore;
    // Colour as four floats, or depth (float) then stencil (int32) for the depth attachment.
    union
    {
        float color[4];
        struct
        {
            float depth;
            int32_t stencil;
        } depthStencil;
    } clearValue = {{0.0f, 0.0f, 0.0f, 0.0f}};
    // Bits 31..28 cubemap face (signed, -1 none), 27..20 mip level, 19..0 depth slice (signed).
    uint32_t target = 0xF0000000u;
};

// Packing of RenderPassAttachment::target.
inline uint32_t PackRenderPassTarget(int face, int mip, int slice)
{
    return (uint32_t(face & 0xF) << 28) | (uint32_t(mip & 0xFF) << 20) | (uint32_t(slice) & 0xFFFFFu);
}
inline int RenderPassTargetFace(uint32_t t)
{
    return int32_t(t) >> 28;
}
inline int RenderPassTargetMip(uint32_t t)
{
    return int((t >> 20) & 0xFF);
}
inline int RenderPassTargetSlice(uint32_t t)
{
    return int32_t(t << 12) >> 12;
}

struct SubPass
{
    dynamic_array<int32_t> inputs;
    dynamic_array<int32_t> colors;
    uint8_t readOnlyDepth = 0;
};

struct RenderPassSetup
{
    dynamic_array<SubPass> subPasses;
    dynamic_array<RenderPassAttachment> attachments;
    int32_t depthAttachmentIndex = -1;
};

// Records of later subsystems the device passes on without reading.
struct GpuProgramParameters;
class ShaderPropertySheet;
struct GPUSkinPoseBuffer;
struct SkinPoseData;
struct BoneData;
struct ImageReference;
// A native plug-in's texture refresh: the device fills format, size and bytes per pixel, the
// plug-in the data pointer (null: nothing to upload).
struct TextureUpdateParams
{
    void* data = nullptr;
    uint32_t userData = 0;
    uint32_t textureID = 0;
    int32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0;
};
struct ScaleRecord;
struct VertexDeclaration;
class DynamicVBO;
class GpuProgram;
struct ShaderSource;
struct CreateGpuProgramOutput;
struct GfxDeviceState;
struct GfxAsyncReadbackRequest;
class GfxDeviceAsyncCommand;

// A reference-counted object shared with a render thread; the last release destroys it.
class GfxThreadSharedObject
{
public:
    virtual ~GfxThreadSharedObject() = default;
    std::atomic<int32_t> refCount{1};
};
// Mesh data shared with a render thread (Runtime/Graphics/Mesh/SharedMeshData.h).
struct SharedMeshData;
// A texture's CPU pixels: imageCount images of completeImageSize bytes each (every mip level of an
// image, largest first), then one spare pixel for uncompressed formats. Shared by copies of a
// texture and with the render thread; writers copy it first while it is shared.
struct SharedTextureData
{
    std::atomic<int32_t> refCount{1};
    dynamic_array<uint8_t> imageData;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0; // TextureFormat
    uint64_t completeImageSize = 0;
    int32_t imageCount = 1;
    int32_t mipCount = 1;
};

using GfxPluginEventCallback = void (*)(int eventId);
using GfxPluginDataCallback = void (*)(int eventId, void* data);
using GfxAsyncSetupFunc = void (*)(GfxDeviceAsyncCommand* command, void* userData);
using ComputeProgramHandle = intptr_t;

// What a compute dispatch binds, in order: sampled textures (bound with the default target of
// `dimension` on `unit`), buffers (read) and random-write targets (a binding below 0 is a texture
// on image unit binding & 0x7FFFFFFF, else a buffer the dispatch writes). The records are plain
// values of fixed size: the threaded client copies them into its command stream.
struct GfxComputeResourceLists
{
    struct Texture
    {
        TextureID texture = kNoTextureID;
        int32_t dimension = 2;
        int32_t unit = 0;
        int32_t samplerKey = -1;
    };
    struct Buffer
    {
        ComputeBufferID buffer = 0;
        int32_t binding = 0;
        int32_t counterBinding = -1;
        int32_t counterOffset = -1;
    };
    struct RandomWrite
    {
        ComputeBufferID buffer = 0;
        TextureID texture = kNoTextureID;
        int32_t binding = 0;
        int32_t counterBinding = -1;
        int32_t counterOffset = -1;
    };
    const Texture* textures = nullptr;
    uint32_t textureCount = 0;
    const Buffer* buffers = nullptr;
    uint32_t bufferCount = 0;
    const RandomWrite* randomWrites = nullptr;
    uint32_t randomWriteCount = 0;

    // The lists over three arrays (each of count records).
    static GfxComputeResourceLists Over(const Texture* t, size_t tCount, const Buffer* b, size_t bCount,
                                        const RandomWrite* w, size_t wCount)
    {
        GfxComputeResourceLists lists;
        lists.textures = t;
        lists.textureCount = uint32_t(tCount);
        lists.buffers = b;
        lists.bufferCount = uint32_t(bCount);
        lists.randomWrites = w;
        lists.randomWriteCount = uint32_t(wCount);
        return lists;
    }
};

// A loose uniform of a compute program (devices without constant buffers): type 0 float, 1 int,
// other unsigned; arraySize 0 for a plain value; rowCount 1 and colCount 1..4 for scalars and
// vectors, 2..4 each for matrices.
struct GfxComputeUniform
{
    int32_t type = 0;
    int32_t location = -1;
    int32_t arraySize = 0;
    int32_t rowCount = 1;
    int32_t colCount = 1;
};

// A loose uniform found in a compute program, by name identifier.
struct GfxComputeLooseUniform : GfxComputeUniform
{
    int32_t name = -1;
};
