#pragma once
// The recorded form of a command buffer: the command kinds, the identifier of a render target or
// texture as scripts pass it, and the fixed record that follows each kind in the stream. Recording
// (RenderingCommandBuffer.h) writes these records and execution reads them back, so both sides agree
// through these definitions alone. Plain values.

#include <cstdint>

#include "Runtime/Graphics/RenderTexture.h"

enum class RenderCommandType : int32_t
{
    kDrawRenderer = 0,
    kDrawMesh = 1,
    kDrawProcedural = 2,
    kDrawProceduralIndirect = 3,
    kDrawMeshInstanced = 4,
    kDrawMeshInstancedIndirect = 5,
    kSetComputeValueParam = 6,
    kSetComputeTextureParam = 7,
    kSetComputeBufferParam = 8,
    kDispatchCompute = 9,
    kCopyBufferCounter = 10,
    kSetRenderTarget = 11,
    kSetRenderTargetMulti = 12,
    kSetRandomWriteTarget = 13,
    kSetRandomWriteBuffer = 14,
    kResetRandomWriteTargets = 15,
    kSetViewport = 16,
    kSetScissor = 17,
    kClearScissor = 18,
    kCopyTexture = 19,
    kConvertTexture = 20,
    kBlit = 21,
    kClearRenderTarget = 22,
    kGetTemporaryRT = 23,
    kReleaseTemporaryRT = 24,
    kSetGlobalFloat = 25,
    kSetGlobalVector = 26,
    kSetGlobalMatrix = 27,
    kSetGlobalTexture = 28,
    kSetGlobalBuffer = 29,
    kSetGlobalFloatArray = 30,
    kSetGlobalVectorArray = 31,
    kSetGlobalMatrixArray = 32,
    kSetShaderKeyword = 33,
    kSetViewAndProjection = 34,
    kSetDepthBias = 35,
    kSetShadowSampling = 36,
    kPluginEvent = 37,
    kReserved38 = 38,
    kReserved39 = 39,
    kGPUFenceUpdate = 40,
    kGPUFenceWait = 41,
    kGenerateMips = 42,
    kPluginEventWithData = 43,
    kPluginCustomBlit = 44,
    kPluginTextureUpdate = 45,
    kSetInvertedCulling = 46,
    kReadbackBuffer = 47,
    kReadbackTexture = 48,
};

// Kinds 0 to 48 are the whole set; this value stands for "no command yet" when execution names the
// command before the first one.
inline constexpr int32_t kRenderCommandTypeCount = 49;
// The execution queue of an ordinary buffer (the graphics queue).
inline constexpr int32_t kCommandBufferDefaultQueue = 3;
inline constexpr int kCommandBufferMaxColorTargets = 8;
// The longest global array a buffer records (elements) and the most raw bytes of one compute value.
inline constexpr int32_t kCommandBufferMaxArrayLength = 1023;
inline constexpr int32_t kCommandBufferMaxComputeValueBytes = kCommandBufferMaxArrayLength * 64;

// Built-in render-texture types an identifier may name (other values name a temporary by property
// name ID or an object by instance ID).
enum BuiltinRenderTextureType : int32_t
{
    kBuiltinRTNone = 0,
    kBuiltinRTCurrentActive = 1,
    kBuiltinRTCameraTarget = 2,
    kBuiltinRTDepth = 3,
    kBuiltinRTDepthNormals = 4,
    kBuiltinRTLastBuiltin = 19,
    kBuiltinRTBindableTexture = 20, // a texture given directly (name ID -1)
    kBuiltinRTPropertyName = -1,
};

// A render target or texture argument as scripts give it. The buffer pointer is never recorded.
struct RenderTargetIdentifier
{
    int32_t type = kBuiltinRTNone;
    int32_t nameID = -1;
    int32_t instanceID = 0;
    void* bufferPointer = nullptr;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    int32_t depthSlice = 0;
};

// One draw of a mesh or a renderer: the objects the draw needs resolved before the stream runs.
inline constexpr uint32_t kRenderCommandDrawInstanced = 1;
struct RenderCommandDrawRecord
{
    int32_t rendererInstanceID = 0;
    int32_t meshInstanceID = 0;
    int32_t materialIndex = 0;
    uint32_t flags = 0;
};
static_assert(sizeof(RenderCommandDrawRecord) == 16);

// The records, field by field in stream order. Every record starts at a 4-byte boundary.
struct RenderCommandDrawRenderer
{
    int32_t materialIndex;
    int16_t subMeshIndex;
    int16_t shaderPass;
    int32_t drawIndex;
};
struct RenderCommandDrawMesh
{
    float matrix[16];
    int32_t materialIndex;
    int16_t subMeshIndex;
    int16_t shaderPass;
    int32_t sheetIndex;
    int32_t drawIndex;
};
struct RenderCommandDrawProcedural
{
    float matrix[16];
    int32_t materialIndex;
    int32_t shaderPass;
    int32_t topology;
    int32_t vertexCount;
    int32_t instanceCount;
    int32_t sheetIndex;
};
struct RenderCommandDrawProceduralIndirect
{
    float matrix[16];
    int32_t materialIndex;
    int32_t shaderPass;
    int32_t topology;
    uint64_t argsBuffer; // native buffer handle
    int32_t argsOffset;
    int32_t sheetIndex;
};
struct RenderCommandDrawMeshInstanced
{
    int32_t materialIndex;
    int16_t subMeshIndex;
    int16_t shaderPass;
    int32_t sheetIndex;
    int32_t drawIndex;
};
struct RenderCommandDrawMeshInstancedIndirect
{
    int32_t materialIndex;
    int16_t subMeshIndex;
    int16_t shaderPass;
    uint64_t argsBuffer;
    int32_t argsOffset;
    int32_t sheetIndex;
    int32_t drawIndex;
};
// Followed by byteCount raw bytes.
struct RenderCommandSetComputeValueParam
{
    int32_t computeShaderInstanceID;
    int32_t nameID;
    int32_t byteCount;
};
struct RenderCommandSetComputeTextureParam
{
    int32_t computeShaderInstanceID;
    int32_t kernelIndex;
    int32_t nameID;
    int32_t textureInstanceID;
    int32_t identifierType;
    int32_t identifierNameID;
};
struct RenderCommandSetComputeBufferParam
{
    int32_t computeShaderInstanceID;
    int32_t kernelIndex;
    int32_t nameID;
    uint64_t buffer;
};
struct RenderCommandDispatchCompute
{
    int32_t computeShaderInstanceID;
    int32_t kernelIndex;
    int32_t threadGroupsX;
    int32_t threadGroupsY;
    int32_t threadGroupsZ;
    uint64_t indirectBuffer; // 0 = direct dispatch
    int32_t indirectOffset;
};
struct RenderCommandCopyBufferCounter
{
    uint64_t sourceBuffer;
    uint64_t destinationBuffer;
    int32_t destinationOffset;
};
struct RenderCommandSetRenderTarget
{
    int32_t targetIndex;
    int32_t identifierType;
    int32_t identifierNameID;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint8_t colorLoadAction;
    uint8_t colorStoreAction;
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};
struct RenderCommandSetRenderTargetMulti
{
    int32_t colorCount;
    int32_t colorTargetIndices[kCommandBufferMaxColorTargets];
    int32_t colorTypes[kCommandBufferMaxColorTargets];
    int32_t colorNameIDs[kCommandBufferMaxColorTargets];
    int32_t depthTargetIndex;
    int32_t depthType;
    int32_t depthNameID;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint8_t colorLoadActions[kCommandBufferMaxColorTargets];
    uint8_t colorStoreActions[kCommandBufferMaxColorTargets];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};
struct RenderCommandSetRandomWriteTarget
{
    int32_t slot;
    int32_t targetIndex;
    int32_t identifierType;
    int32_t identifierNameID;
};
struct RenderCommandSetRandomWriteBuffer
{
    int32_t slot;
    uint8_t keepCounter;
    uint64_t buffer;
};
struct RenderCommandRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
enum class CopyTextureMode : int32_t
{
    kWhole = 1,
    kElement = 2,
    kElementAndMip = 3,
    kRegion = 4,
};
struct RenderCommandCopyTexture
{
    int32_t sourceIndex;
    int32_t sourceType;
    int32_t sourceNameID;
    int32_t sourceElement;
    int32_t sourceMip;
    int32_t sourceX;
    int32_t sourceY;
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t destinationIndex;
    int32_t destinationType;
    int32_t destinationNameID;
    int32_t destinationElement;
    int32_t destinationMip;
    int32_t destinationX;
    int32_t destinationY;
    CopyTextureMode mode;
};
struct RenderCommandConvertTexture
{
    int32_t sourceIndex;
    int32_t sourceElement;
    int32_t destinationIndex;
    int32_t destinationElement;
};
struct RenderCommandBlit
{
    int32_t sourceIndex;
    int32_t sourceType;
    int32_t sourceNameID;
    int32_t destinationIndex;
    int32_t destinationType;
    int32_t destinationNameID;
    int32_t materialIndex;
    int16_t shaderPass;
    float scale[2];
    float offset[2];
};
// Bits of a clear.
inline constexpr uint32_t kRenderCommandClearColor = 1;
inline constexpr uint32_t kRenderCommandClearDepth = 2;
inline constexpr uint32_t kRenderCommandClearStencil = 4;
struct RenderCommandClearRenderTarget
{
    float color[4];
    uint32_t clearFlags;
    float depth;
    uint32_t stencil;
};
struct RenderCommandGetTemporaryRT
{
    int32_t nameID;
    RenderTextureDescriptor descriptor;
    int32_t filterMode;
    uint8_t explicitParameters;
};
struct RenderCommandNameID
{
    int32_t nameID;
};
struct RenderCommandSetGlobalFloat
{
    int32_t nameID;
    float value;
};
struct RenderCommandSetGlobalVector
{
    int32_t nameID;
    float value[4];
};
struct RenderCommandSetGlobalMatrix
{
    int32_t nameID;
    float value[16];
};
struct RenderCommandSetGlobalTexture
{
    int32_t nameID;
    int32_t textureIndex;
    int32_t identifierType;
    int32_t identifierNameID;
};
struct RenderCommandSetGlobalBuffer
{
    int32_t nameID;
    uint64_t buffer;
};
// Followed by count elements of 1, 4 or 16 floats.
struct RenderCommandSetGlobalArray
{
    int32_t nameID;
    int32_t count;
};
struct RenderCommandSetShaderKeyword
{
    int32_t keywordIndex;
    uint8_t enable;
};
struct RenderCommandSetViewAndProjection
{
    float view[16];
    float projection[16];
    uint8_t hasView;
    uint8_t hasProjection;
};
struct RenderCommandSetDepthBias
{
    float bias;
    float slopeBias;
};
struct RenderCommandSetShadowSampling
{
    int32_t targetIndex;
    int32_t identifierType;
    int32_t identifierNameID;
    int32_t mode;
};
// A device plug-in callback: called with the event ID (and data).
using RenderCommandPluginCallback = void (*)(int32_t eventID, void* data);
struct RenderCommandPluginEvent
{
    RenderCommandPluginCallback callback;
    int32_t eventID;
};
struct RenderCommandSkipped
{
    int32_t value;
};
class GPUFence;
struct RenderCommandGPUFence
{
    GPUFence* fence;
    int32_t stage;
};
struct RenderCommandGenerateMips
{
    int32_t renderTextureInstanceID;
};
struct RenderCommandPluginEventWithData
{
    RenderCommandPluginCallback callback;
    int32_t eventID;
    void* data;
};
struct RenderCommandPluginCustomBlit
{
    RenderCommandPluginCallback callback;
    uint32_t command;
    int32_t sourceType;
    int32_t sourceNameID;
    int32_t sourceInstanceID;
    int32_t destinationType;
    int32_t destinationNameID;
    int32_t destinationInstanceID;
    uint32_t commandParam;
    uint32_t commandFlags;
};
struct RenderCommandPluginTextureUpdate
{
    RenderCommandPluginCallback callback;
    intptr_t textureDeviceID;
    uint32_t userData;
};
struct RenderCommandSetInvertedCulling
{
    uint8_t invert;
};
// The completion callback of a readback: called with the request once it is known.
using RenderCommandReadbackCallback = void (*)(void* request, void* userData);
struct RenderCommandReadbackBuffer
{
    uint64_t buffer;
    int32_t size;
    int32_t offset;
    RenderCommandReadbackCallback callback;
};
struct RenderCommandReadbackTexture
{
    int32_t textureInstanceID;
    int32_t mipIndex;
    // destination format, x, width, y, height, z, depth
    int32_t request[7];
    RenderCommandReadbackCallback callback;
};
