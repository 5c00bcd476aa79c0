#pragma once
// The command stream between the recording device client and the device worker: one definition per
// command (id, name, flags, fixed fields in write order) from which the record types, the writer
// and the reader are all generated, and the encodings of the data blocks that follow some records.
//
// A command is a 32-bit id followed by its record; there is no length field, so both ends must
// issue the same requests in the same sizes. Every request is a multiple of 4 bytes; a byte value
// takes a 4-byte slot. Pointers are in-process pointers of 8 bytes: the stream never leaves the
// process.
//
// Flags: kGfxCmdPublish (P: the writer publishes after the command), kGfxCmdData (D: the record
// ends with a data block), kGfxCmdSync (S: the writer waits for its execution), kGfxCmdThreaded
// (T: recorded whenever the device is threaded), kGfxCmdNotReplayable (N: marks a display list as
// not replayable), kGfxCmdThreadedOrSync (recorded while threaded or serializing) and kGfxCmdTail
// (arrays, names or a data block whose sizes the fixed fields give follow the fixed record; the
// writer and reader of such a command issue those requests themselves).
//
// An id outside the table means both ends are out of step: nothing further of that stream can be
// decoded (GfxCommandReader stops and says so).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

enum GfxCommandFlags : uint32_t
{
    kGfxCmdNone = 0,
    kGfxCmdPublish = 1u << 0,
    kGfxCmdData = 1u << 1,
    kGfxCmdSync = 1u << 2,
    kGfxCmdThreaded = 1u << 3,
    kGfxCmdNotReplayable = 1u << 4,
    // T or S: recorded while threaded or serializing.
    kGfxCmdThreadedOrSync = 1u << 5,
    // Parts whose sizes the fixed fields give follow the record (arrays, names, data blocks).
    kGfxCmdTail = 1u << 6,
};

// A one-byte value in its 4-byte slot.
struct GfxByteSlot
{
    uint8_t value = 0;
    uint8_t padding[3] = {};
};

// X(id, Name, flags, fields) with fields made of F(type, name) and A(type, name, count).
#define GFX_COMMAND_TABLE(X, F, A)                                                                           \
    X(10001, InvalidateState, kGfxCmdNone, )                                                                 \
    X(10002, SetDeviceStateWord, kGfxCmdNone, F(int32_t, value))                                             \
    X(10003, Clear, kGfxCmdPublish,                                                                          \
      F(uint32_t, clearFlags) A(float, color, 4) F(float, depth) F(int32_t, stencil))                        \
    X(10004, SetUserBackfaceMode, kGfxCmdNone, F(int32_t, enable))                                           \
    X(10005, SetForceCullMode, kGfxCmdNone, F(int32_t, cullMode))                                            \
    X(10006, SetInvertProjectionMatrix, kGfxCmdNone, F(int32_t, invert))                                     \
    X(10007, BlendBarrier, kGfxCmdNone, )                                                                    \
    X(10008, CreateBlendState, kGfxCmdPublish, F(void*, state))                                              \
    X(10009, CreateDepthState, kGfxCmdPublish, F(void*, state))                                              \
    X(10010, CreateStencilState, kGfxCmdPublish, F(void*, state))                                            \
    X(10011, CreateRasterState, kGfxCmdPublish, F(void*, state))                                             \
    X(10012, SetBlendState, kGfxCmdNone, F(void*, state))                                                    \
    X(10013, SetDepthState, kGfxCmdNone, F(void*, state))                                                    \
    X(10014, SetStencilState, kGfxCmdNone, F(void*, state) F(int32_t, stencilRef))                           \
    X(10015, SetRasterState, kGfxCmdNone, F(void*, state))                                                   \
    X(10016, SetSRGBWrite, kGfxCmdNone, F(int32_t, enable))                                                  \
    X(10017, SetWorldMatrix, kGfxCmdNone, A(float, matrix, 16))                                              \
    X(10018, SetViewMatrix, kGfxCmdNone, A(float, matrix, 16))                                               \
    X(10019, SetProjectionMatrix, kGfxCmdNone, A(float, matrix, 16))                                         \
    X(10020, UpdateViewProjectionMatrix, kGfxCmdNone, )                                                      \
    X(10021, SetStereoMatrix, kGfxCmdNone, F(int32_t, eye) F(int32_t, kind) A(float, matrix, 16))            \
    X(10022, UpdateStereoViewProjection, kGfxCmdNone, F(int32_t, eye))                                       \
    X(10023, SetStereoActiveEye, kGfxCmdNone, F(int32_t, eye))                                               \
    X(10024, SaveStereoMatrices, kGfxCmdNone, )                                                              \
    X(10025, RestoreStereoMatrices, kGfxCmdNone, )                                                           \
    X(10026, SetOddNegativeScale, kGfxCmdNone, F(GfxByteSlot, flip))                                         \
    X(10027, SetViewport, kGfxCmdNone, A(int32_t, rect, 4))                                                  \
    X(10028, SetStereoWorldSpaceCameraPos, kGfxCmdNone, F(int32_t, eye) A(float, position, 4))               \
    X(10029, SetStereoScaleOffsets, kGfxCmdNone, A(float, left, 4) A(float, right, 4))                       \
    X(10030, SetScissorRect, kGfxCmdNone, A(int32_t, rect, 4))                                               \
    X(10031, DisableScissor, kGfxCmdNone, )                                                                  \
    X(10032, SetTextures, kGfxCmdTail, F(int32_t, shaderStage) F(int32_t, count))                            \
    X(10033, SetShaderStageBindings, kGfxCmdTail, F(int32_t, shaderStage) F(int32_t, count))                 \
    X(10034, SetTextureParams, kGfxCmdPublish | kGfxCmdThreadedOrSync,                                       \
      F(uint32_t, textureId) F(GfxTextureSamplerParams, params))                                             \
    X(10035, ApplyShaderPropertiesCopied, kGfxCmdTail, F(int32_t, size))                                     \
    X(10036, ApplyShaderPropertiesShared, kGfxCmdNone, F(void*, properties))                                 \
    X(10037, SetShadersMainThread, kGfxCmdPublish | kGfxCmdTail,                                             \
      A(void*, programs, 6) A(void*, parameters, 6) F(int32_t, stageCount) A(int32_t, valueSizes, 6))        \
    X(10038, DestroyGpuProgramParameters, kGfxCmdPublish | kGfxCmdNotReplayable, F(void*, parameters))       \
    X(10039, UpdateConstantBuffer, kGfxCmdPublish | kGfxCmdData | kGfxCmdTail,                               \
      F(int32_t, name) F(int32_t, size) F(int32_t, dataSize))                                                \
    X(10040, SetConstantBufferBindings, kGfxCmdTail,                                                         \
      F(int32_t, count) F(int32_t, flags) F(int32_t, hasPrevious))                                           \
    X(10041, UpdateConstantBuffersFromJob, kGfxCmdPublish | kGfxCmdNotReplayable | kGfxCmdTail,              \
      F(JobFence, fence) F(int32_t, count))                                                                  \
    X(10043, EndGeometryJobFrame, kGfxCmdPublish | kGfxCmdThreaded, )                                        \
    X(10045, EndGeometryJob, kGfxCmdThreaded, F(int32_t, fenceHandle))                                       \
    X(10046, ScheduleGeometryJobs, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                           \
      F(int32_t, jobFunction) F(int32_t, count))                                                             \
    X(10047, ScheduleComputeBufferJobs, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                      \
      F(int32_t, jobFunction) F(int32_t, postScheduleFunction) F(int32_t, count))                            \
    X(10048, ScheduleDynamicVBOGeometryJob, kGfxCmdPublish | kGfxCmdThreaded,                                \
      A(int32_t, arguments, 6) A(uint8_t, fence, 20))                                                        \
    X(10050, BeginDynamicBatching, kGfxCmdThreaded, A(int32_t, arguments, 7))                                \
    X(10051, AppendToDynamicBatch, kGfxCmdPublish | kGfxCmdThreaded,                                         \
      A(float, matrix, 16) A(int32_t, arguments, 9))                                                         \
    X(10052, EndDynamicBatching, kGfxCmdPublish | kGfxCmdThreaded, F(uint32_t, transformType))               \
    X(10053, CountBatchedDraw, kGfxCmdThreaded, )                                                            \
    X(10054, ReleaseSharedMeshData, kGfxCmdThreaded, F(void*, object))                                       \
    X(10055, ReleaseSharedTextureData, kGfxCmdThreaded, F(void*, object))                                    \
    X(10056, ReleaseThreadSharedObject, kGfxCmdThreaded, F(void*, object))                                   \
    X(10057, InitGPUSkinPoseBuffer, kGfxCmdPublish | kGfxCmdThreaded, F(void*, poseBuffer))                  \
    X(10058, DeleteGPUSkinPoseBuffer, kGfxCmdPublish | kGfxCmdThreaded, F(void*, poseBuffer))                \
    X(10059, UpdateSkinPoseBuffer, kGfxCmdPublish | kGfxCmdThreaded,                                         \
      F(void*, poseBuffer) F(void*, poseData))                                                               \
    X(10060, SkinMeshOnGPU, kGfxCmdPublish | kGfxCmdThreaded, )                                              \
    X(10061, UpdateSkinBonesBuffer, kGfxCmdPublish | kGfxCmdThreaded, F(void*, buffer) F(void*, boneData))   \
    X(10062, CreateColorRenderSurfacePlatform, kGfxCmdPublish,                                               \
      F(int32_t, format) F(void*, surface) F(RenderSurfaceBase, fields))                                     \
    X(10063, CreateDepthRenderSurfacePlatform, kGfxCmdPublish,                                               \
      F(int32_t, depthFormat) F(void*, surface) F(RenderSurfaceBase, fields))                                \
    X(10064, ReleaseColorSurfaceTempMemory, kGfxCmdNone, F(void*, surface) F(int32_t, value))                \
    X(10065, ReleaseDepthSurfaceTempMemory, kGfxCmdNone, F(void*, surface) F(int32_t, value))                \
    X(10066, AssignColorSurfaceTempMemory, kGfxCmdNone,                                                      \
      F(void*, surface) F(int32_t, a) F(int32_t, b) F(int32_t, c) F(int32_t, d))                             \
    X(10067, AssignDepthSurfaceTempMemory, kGfxCmdNone,                                                      \
      F(void*, surface) F(int32_t, part) F(int32_t, b) F(int32_t, c) F(int32_t, d) F(int32_t, e))            \
    X(10068, SetRenderSurfaceScale, kGfxCmdNone,                                                             \
      F(void*, surface) F(float, widthScale) F(float, heightScale))                                          \
    X(10069, IncrementRenderSurfaceVersion, kGfxCmdNone,                                                     \
      F(void*, surface) F(int32_t, value) F(RenderSurfaceBase, fields))                                      \
    X(10070, DestroyRenderSurfacePlatform, kGfxCmdPublish, F(void*, surface))                                \
    X(10071, SetDynamicResolutionScale, kGfxCmdNone, F(void*, scale))                                        \
    X(10072, DiscardContents, kGfxCmdPublish, F(void*, surface))                                             \
    X(10073, SetRenderTargets, kGfxCmdPublish, F(RenderTargetSetup, setup))                                  \
    X(10074, ResolveColorSurface, kGfxCmdPublish, F(void*, source) F(void*, destination))                    \
    X(10075, ResolveDepthIntoTexture, kGfxCmdPublish, F(void*, color) F(void*, depth))                       \
    X(10076, SetBackBufferColorDepthSurface, kGfxCmdPublish, F(void*, color) F(void*, depth))                \
    X(10077, PrepareRenderSurfaceForUse, kGfxCmdNone, F(void*, surface) F(uint32_t, flags))                  \
    X(10078, GenerateMips, kGfxCmdPublish, F(void*, surface))                                                \
    X(10079, RegisterNativeTexture, kGfxCmdPublish,                                                          \
      F(uint32_t, textureId) F(void*, native) F(int32_t, kind))                                              \
    X(10080, UnregisterNativeTexture, kGfxCmdPublish, F(uint32_t, textureId))                                \
    X(10081, UploadTexture2D, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,                    \
      F(uint32_t, textureId) F(int32_t, dimension) F(int32_t, dataSize) F(int32_t, width) F(int32_t, height) \
          F(int32_t, format) F(int32_t, mipCount) F(uint32_t, uploadFlags) F(int32_t, value))                \
    X(10082, UploadTextureSubData2D, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,             \
      F(uint32_t, textureId) F(int32_t, dataSize) F(int32_t, mip) F(int32_t, x) F(int32_t, y)                \
          F(int32_t, width) F(int32_t, height) F(int32_t, format))                                           \
    X(10083, UploadTextureCube, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,                  \
      F(uint32_t, textureId) F(int32_t, dataSize) F(int32_t, faceDataSize) F(int32_t, size)                  \
          F(int32_t, format) F(int32_t, mipCount) F(uint32_t, uploadFlags))                                  \
    X(10084, UploadTexture3D, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,                    \
      F(uint32_t, textureId) F(int32_t, dataSize) F(int32_t, width) F(int32_t, height) F(int32_t, depth)     \
          F(int32_t, format) F(int32_t, mipCount) F(uint32_t, uploadFlags))                                  \
    X(10085, UploadTexture2DArray, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,               \
      F(uint32_t, textureId) F(int32_t, elementSize) F(int32_t, width) F(int32_t, height) F(int32_t, depth)  \
          F(int32_t, format) F(int32_t, mipCount) F(uint32_t, uploadFlags))                                  \
    X(10086, UploadTextureCubeArray, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,             \
      F(uint32_t, textureId) F(int32_t, elementSize) F(int32_t, size) F(int32_t, count) F(int32_t, format)   \
          F(int32_t, mipCount) F(uint32_t, uploadFlags))                                                     \
    X(10087, DeleteTexture, kGfxCmdPublish, F(uint32_t, textureId))                                          \
    X(10088, AllocateTexture2DStorage, kGfxCmdPublish | kGfxCmdSync | kGfxCmdNotReplayable,                  \
      A(int32_t, arguments, 5) F(void*, result))                                                             \
    X(10089, UploadTexture2DLevelData, kGfxCmdPublish | kGfxCmdData | kGfxCmdNotReplayable,                  \
      A(int32_t, arguments, 4) F(int32_t, dataSize) F(int32_t, value))                                       \
    X(10090, CopyTexture, kGfxCmdPublish | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,                     \
      F(uint32_t, source) F(uint32_t, destination))                                                          \
    X(10091, CopyTextureElement, kGfxCmdPublish | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,              \
      F(uint32_t, source) F(int32_t, sourceElement) F(int32_t, sourceMip) F(uint32_t, destination)           \
          F(int32_t, destinationElement) F(int32_t, destinationMip))                                         \
    X(10092, CopyTextureRegion, kGfxCmdPublish | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,               \
      F(uint32_t, source) F(int32_t, sourceElement) F(int32_t, sourceMip) F(int32_t, x) F(int32_t, y)        \
          F(int32_t, width) F(int32_t, height) F(uint32_t, destination) F(int32_t, destinationElement)       \
              F(int32_t, destinationMip) F(int32_t, destinationX) F(int32_t, destinationY))                  \
    X(10093, BeginFrame, kGfxCmdNone, )                                                                      \
    X(10094, EndFrame, kGfxCmdNone, )                                                                        \
    X(10095, PresentFrame, kGfxCmdPublish,                                                                   \
      F(GfxByteSlot, signal) F(int32_t, param) F(int32_t, presentCount))                                     \
    X(10097, Flush, kGfxCmdPublish, )                                                                        \
    X(10098, FinishRendering, kGfxCmdPublish | kGfxCmdSync, )                                                \
    X(10099, InsertCPUFence, kGfxCmdPublish | kGfxCmdThreaded, )                                             \
    X(10100, ImmediateVertex, kGfxCmdPublish, F(float, x) F(float, y) F(float, z))                           \
    X(10101, ImmediateNormal, kGfxCmdNone, F(float, x) F(float, y) F(float, z))                              \
    X(10102, ImmediateColor, kGfxCmdNone, F(float, r) F(float, g) F(float, b) F(float, a))                   \
    X(10103, ImmediateTexCoordAll, kGfxCmdNone, F(float, x) F(float, y) F(float, z))                         \
    X(10104, ImmediateTexCoord, kGfxCmdNone, F(int32_t, unit) F(float, x) F(float, y) F(float, z))           \
    X(10105, ImmediateBegin, kGfxCmdPublish, F(int32_t, primitiveType) F(int32_t, value))                    \
    X(10106, ImmediateEnd, kGfxCmdPublish, )                                                                 \
    X(10107, CaptureScreenshot, kGfxCmdPublish | kGfxCmdSync,                                                \
      F(int32_t, left) F(int32_t, bottom) F(int32_t, width) F(int32_t, height) F(void*, rgba32)              \
          F(void*, result))                                                                                  \
    X(10108, ReadbackImage, kGfxCmdPublish | kGfxCmdSync,                                                    \
      F(void*, image) F(int32_t, left) F(int32_t, bottom) F(int32_t, width) F(int32_t, height)               \
          F(int32_t, destX) F(int32_t, destY) F(void*, result))                                              \
    X(10109, GrabIntoRenderTexture, kGfxCmdPublish,                                                          \
      F(void*, color) F(void*, depth) F(int32_t, x) F(int32_t, y) F(int32_t, width) F(int32_t, height))      \
    X(10110, ResetBackBufferSurfaces, kGfxCmdPublish | kGfxCmdSync,                                          \
      F(void*, argument) F(void*, backBufferColor) F(void*, backBufferDepth))                                \
    X(10111, ResetFrameStats, kGfxCmdNone, )                                                                 \
    X(10112, BeginFrameStats, kGfxCmdNone, )                                                                 \
    X(10113, EndFrameStats, kGfxCmdNone, )                                                                   \
    X(10114, SaveDrawStats, kGfxCmdNone, )                                                                   \
    X(10115, RestoreDrawStats, kGfxCmdNone, )                                                                \
    X(10116, SynchronizeStats, kGfxCmdThreaded, )                                                            \
    X(10117, SetGlobalDepthBias, kGfxCmdNone, F(float, bias) F(float, slopeBias))                            \
    X(10118, SetWireframe, kGfxCmdNone, F(int32_t, enable))                                                  \
    X(10119, Quit, kGfxCmdPublish | kGfxCmdSync, )                                                           \
    X(10120, InitializeBuffer, kGfxCmdPublish | kGfxCmdData | kGfxCmdTail,                                   \
      F(void*, buffer) F(GfxByteSlot, hasData) F(uint32_t, flags))                                           \
    X(10121, DeleteBuffer, kGfxCmdPublish, F(void*, buffer))                                                 \
    X(10122, UpdateBuffer, kGfxCmdPublish | kGfxCmdData | kGfxCmdTail,                                       \
      F(void*, buffer) F(uint32_t, flags) F(int32_t, hasData))                                               \
    X(10123, EndBufferWrite, kGfxCmdData, F(void*, buffer) F(int32_t, offset) F(int32_t, bytesWritten))      \
    X(10124, DrawBufferBatch, kGfxCmdPublish, F(GfxBatchDesc, batch))                                        \
    X(10126, DrawBuffers, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                                    \
      F(void*, indexBuffer) F(int32_t, value) F(int32_t, streamCount) F(int32_t, rangeCount)                 \
          F(void*, vertexDeclaration))                                                                       \
    X(10127, DrawBuffersIndirect, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                            \
      F(void*, indexBuffer) F(int32_t, streamCount) F(int32_t, topology) F(void*, arguments)                 \
          F(uint32_t, argumentsOffset) F(void*, vertexDeclaration))                                          \
    X(10128, DynamicVBOChunk, kGfxCmdPublish | kGfxCmdTail,                                                  \
      F(int32_t, vertexStride) F(int32_t, indexStride) F(int32_t, vertexCount) F(int32_t, indexCount)        \
          F(int32_t, value) F(DynamicVBOChunkHandle, chunk))                                                 \
    X(10129, DynamicVBODraw, kGfxCmdPublish | kGfxCmdTail,                                                   \
      F(int32_t, value) F(DynamicVBOChunkHandle, chunk) F(int32_t, count) F(void*, vertexDeclaration))       \
    X(10130, EndDynamicVBOFrame, kGfxCmdPublish | kGfxCmdThreaded, F(uint32_t, frameIndex))                  \
    X(10131, CallDisplayList, kGfxCmdPublish | kGfxCmdTail, F(void*, displayList) F(uint32_t, patchBytes))   \
    X(10132, EndOfStream, kGfxCmdNone, )                                                                     \
    X(10141, AllocRenderSurface, kGfxCmdPublish, F(void*, surface) F(GfxByteSlot, color))                    \
    X(10142, AliasRenderSurfacePlatform, kGfxCmdPublish, F(void*, destination) F(void*, source))             \
    X(10143, DeallocRenderSurface, kGfxCmdPublish, F(void*, surface))                                        \
    X(10144, OwnershipToRenderThread, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdSync, )                      \
    X(10145, OwnershipToMainThread, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdSync, )                        \
    X(10150, BeginGpuSyncRecordUse, kGfxCmdNotReplayable, F(void*, record))                                  \
    X(10151, EndGpuSyncRecordUse, kGfxCmdPublish | kGfxCmdNotReplayable, F(void*, record))                   \
    X(10152, ReleaseGpuSyncRecordHandle, kGfxCmdNone, F(void*, handle))                                      \
    X(10156, NotifyPluginsOfDeviceEvent, kGfxCmdPublish, F(int32_t, eventType))                              \
    X(10157, UpdateTextureWithCallback, kGfxCmdPublish, F(void*, callback) F(TextureUpdateParams, update))   \
    X(10158, InsertPluginDataCallback, kGfxCmdPublish, F(void*, callback) F(void*, data))                    \
    X(10159, InsertCallbackWithData, kGfxCmdPublish | kGfxCmdTail,                                           \
      F(void*, callback) F(int32_t, eventId) F(int32_t, dataSize))                                           \
    X(10160, InsertPluginEvent, kGfxCmdPublish, F(void*, callback) F(int32_t, eventId))                      \
    X(10161, SetComputeBufferData, kGfxCmdData | kGfxCmdNotReplayable,                                       \
      F(void*, buffer) F(int32_t, size) F(int32_t, offset))                                                  \
    X(10162, GetComputeBufferData, kGfxCmdPublish | kGfxCmdSync,                                             \
      F(void*, buffer) F(int32_t, size) F(int32_t, offset) F(void*, destination))                            \
    X(10163, SetComputeBufferCounterValue, kGfxCmdNone, F(void*, buffer) F(uint32_t, value))                 \
    X(10164, CopyComputeBufferCount, kGfxCmdNone,                                                            \
      F(void*, source) F(void*, destination) F(uint32_t, destinationOffset))                                 \
    X(10165, CreateAsyncReadbackData, kGfxCmdPublish, F(void*, readback))                                    \
    X(10166, DeleteAsyncReadbackData, kGfxCmdPublish, F(void*, readback))                                    \
    X(10167, RequestAsyncReadbackData, kGfxCmdPublish,                                                       \
      F(void*, readback) F(GfxAsyncReadbackRequest, request) F(int32_t, requestNumber))                      \
    X(10168, UpdateAsyncReadbackData, kGfxCmdPublish,                                                        \
      F(void*, readback) F(GfxByteSlot, wait) F(int32_t, requestNumber))                                     \
    X(10169, SetRandomWriteTargetTexture, kGfxCmdNone, F(int32_t, index) F(uint32_t, textureId))             \
    X(10170, SetRandomWriteTargetBuffer, kGfxCmdNone, F(int32_t, index) F(void*, buffer))                    \
    X(10171, ClearRandomWriteTargets, kGfxCmdNone, )                                                         \
    X(10172, CreateComputeProgram, kGfxCmdData | kGfxCmdNotReplayable | kGfxCmdTail,                         \
      F(void*, resultCell) F(int32_t, nameLength) F(int32_t, codeSize))                                      \
    X(10173, DestroyComputeProgram, kGfxCmdPublish | kGfxCmdNotReplayable, F(void*, resultCell))             \
    X(10174, UpdateComputeResources, kGfxCmdPublish | kGfxCmdTail,                                           \
      F(int32_t, textureCount) F(int32_t, bufferCount) F(int32_t, randomWriteCount))                         \
    X(10175, CreateComputeConstantBuffers, kGfxCmdPublish | kGfxCmdNotReplayable | kGfxCmdTail,              \
      F(int32_t, count))                                                                                     \
    X(10176, DestroyComputeConstantBuffers, kGfxCmdPublish | kGfxCmdNotReplayable | kGfxCmdTail,             \
      F(int32_t, count))                                                                                     \
    X(10177, UpdateComputeConstantBuffers, kGfxCmdData | kGfxCmdTail,                                        \
      F(int32_t, count) F(uint32_t, dirtyMask) F(int32_t, dataSize))                                         \
    X(10178, PrepareComputeDispatch, kGfxCmdNone, F(void*, programCell))                                     \
    X(10179, PrepareComputeTextures, kGfxCmdNone, )                                                          \
    X(10180, DispatchComputeProgram, kGfxCmdPublish,                                                         \
      F(void*, programCell) F(int32_t, x) F(int32_t, y) F(int32_t, z))                                       \
    X(10181, DispatchComputeProgramIndirect, kGfxCmdPublish,                                                 \
      F(void*, programCell) F(void*, argumentsBuffer) F(uint32_t, offset))                                   \
    X(10182, DrawNullGeometry, kGfxCmdPublish,                                                               \
      F(int32_t, primitiveType) F(int32_t, vertexCount) F(int32_t, instanceCount))                           \
    X(10183, DrawNullGeometryIndirect, kGfxCmdPublish,                                                       \
      F(int32_t, primitiveType) F(void*, argumentsBuffer) F(uint32_t, offset))                               \
    X(10184, DrawIndexedNullGeometry, kGfxCmdPublish,                                                        \
      F(int32_t, primitiveType) F(void*, indexBuffer) F(int32_t, indexCount) F(int32_t, instanceCount)       \
          F(int32_t, startIndex))                                                                            \
    X(10185, DrawIndexedNullGeometryIndirect, kGfxCmdPublish,                                                \
      F(int32_t, primitiveType) F(void*, indexBuffer) F(void*, argumentsBuffer) F(uint32_t, offset))         \
    X(10187, DestroyGpuProgram, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdNotReplayable, F(void*, program))  \
    X(10188, SetStereoTarget, kGfxCmdNone, F(int32_t, eye))                                                  \
    X(10189, ResetStereoTarget, kGfxCmdNone, )                                                               \
    X(10190, SetSinglePassStereo, kGfxCmdNone, F(int32_t, mode))                                             \
    X(10191, IssueVRDeviceEvent, kGfxCmdPublish, F(int32_t, eventId) F(void*, data))                         \
    X(10192, BeginRenderPass, kGfxCmdPublish | kGfxCmdTail,                                                  \
      F(int32_t, attachmentCount) F(int32_t, subPassCount) F(int32_t, depthAttachmentIndex)                  \
          F(int32_t, indexCount))                                                                            \
    X(10193, NextSubPass, kGfxCmdPublish, )                                                                  \
    X(10194, EndRenderPass, kGfxCmdPublish, )                                                                \
    X(10195, SetComputeUniform, kGfxCmdTail,                                                                 \
      F(void*, programCell) F(GfxComputeUniform, uniform) F(int32_t, byteCount))                             \
    X(10196, ResolveComputeProgramResources, kGfxCmdPublish | kGfxCmdSync | kGfxCmdNotReplayable,            \
      F(void*, programCell) F(void*, kernel) F(void*, variantBuffers) F(void*, looseUniforms)                \
          F(int32_t, resourcesResolved))                                                                     \
    X(10198, CreateGpuProgram, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdSync, )                             \
    X(10199, SetTextureName, kGfxCmdNotReplayable | kGfxCmdTail, F(uint32_t, textureId) F(int32_t, length))  \
    X(10200, SetRenderSurfaceName, kGfxCmdNotReplayable | kGfxCmdTail, F(void*, surface) F(int32_t, length)) \
    X(10201, SetBufferName, kGfxCmdNotReplayable | kGfxCmdTail, F(void*, buffer) F(int32_t, length))         \
    X(10202, SetGpuProgramName, kGfxCmdNotReplayable | kGfxCmdTail, F(void*, program) F(int32_t, length))    \
    X(10203, SetActiveDisplay, kGfxCmdPublish,                                                               \
      F(int32_t, displayIndex) F(void*, backBufferColor) F(void*, backBufferDepth))                          \
    X(10204, AsyncResourceUpload, kGfxCmdPublish, F(int32_t, timeSliceMs) F(int32_t, bufferSize))            \
    X(10205, SyncAsyncResourceUpload, kGfxCmdPublish, F(int32_t, timeSliceMs) F(uint32_t, fence))            \
    X(10206, NotifyCommandBufferKind, kGfxCmdNone, F(int32_t, kind))                                         \
    X(10207, BeginProfileEvent, kGfxCmdPublish, F(void*, marker) F(int32_t, value))                          \
    X(10208, EndProfileEvent, kGfxCmdNone, F(void*, marker) F(int32_t, value))

enum class GfxCommand : int32_t
{
#define GFX_CMD_ENUM(id, name, flags, fields) name = id,
#define GFX_CMD_IGNORE_F(type, field)
#define GFX_CMD_IGNORE_A(type, field, count)
    GFX_COMMAND_TABLE(GFX_CMD_ENUM, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A)
#undef GFX_CMD_ENUM
};

// The fixed record of every command, packed to the field sizes (no padding between fields).
namespace GfxRecord
{
#pragma pack(push, 4)
#define GFX_CMD_FIELD(type, field) type field;
#define GFX_CMD_ARRAY(type, field, count) type field[count];
#define GFX_CMD_FIELD_SIZE(type, field) +sizeof(type)
#define GFX_CMD_ARRAY_SIZE(type, field, count) +sizeof(type) * (count)
// Records: one struct per command with its fields; the generated size counts only the fields.
#define GFX_CMD_RECORD(id, name, flags, fields)                                                              \
    struct name                                                                                              \
    {                                                                                                        \
        static constexpr GfxCommand kCommand = GfxCommand::name;                                             \
        static constexpr uint32_t kFlags = (flags);                                                          \
        fields                                                                                               \
    };
GFX_COMMAND_TABLE(GFX_CMD_RECORD, GFX_CMD_FIELD, GFX_CMD_ARRAY)
#undef GFX_CMD_RECORD
#pragma pack(pop)
// Each record's size in the stream: the sum of its fields (0 for a command without fields).
#define GFX_CMD_SIZE(id, name, flags, fields) inline constexpr size_t name##Size = 0 fields;
GFX_COMMAND_TABLE(GFX_CMD_SIZE, GFX_CMD_FIELD_SIZE, GFX_CMD_ARRAY_SIZE)
#undef GFX_CMD_SIZE
} // namespace GfxRecord

// The fields of a record copied into a tuple, in table order (the generated commands convert
// between them and an operation's arguments). Copies, never references: the packed fields may be
// misaligned. Instantiated only for the records that use it; a record with an array has none.
template <class T, class R>
T GfxReadPackedField(const R& record, size_t offset)
{
    T value{};
    std::memcpy(static_cast<void*>(&value), reinterpret_cast<const unsigned char*>(&record) + offset,
                sizeof(T));
    return value;
}
#define GFX_CMD_TIE_F(type, field) , std::tuple<type>(GfxReadPackedField<type>(r, offsetof(R, field)))
#define GFX_CMD_TIE_A(type, field, count) , GfxRecordArrayFieldHasNoValue(r)
#define GFX_CMD_FIELDS(id, name, flags, fields)                                                              \
    template <class R>                                                                                       \
    requires std::is_same_v<R, GfxRecord::name>                                                              \
    auto GfxRecordFields([[maybe_unused]] const R& r)                                                        \
    {                                                                                                        \
        return std::tuple_cat(std::tuple<>() fields);                                                        \
    }
GFX_COMMAND_TABLE(GFX_CMD_FIELDS, GFX_CMD_TIE_F, GFX_CMD_TIE_A)
#undef GFX_CMD_FIELDS
#undef GFX_CMD_TIE_F
#undef GFX_CMD_TIE_A

// What the table says of one id.
struct GfxCommandInfo
{
    int32_t id;
    const char* name;
    uint32_t flags;
    size_t recordSize;
};
// Null for an id outside the table.
const GfxCommandInfo* FindGfxCommandInfo(int32_t id);
// Every command, in id order.
const GfxCommandInfo* GetGfxCommandTable(size_t& count);

// ---- Writer ----

// Appends commands to a stream. Main thread (the stream's writer side).
class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    // The id, then the fixed record as one request; publishes after a P command. False when the
    // stream refused the space (logged by the stream).
    // Inline: the record's size is a constant here, and the stream's free-space path is inline.
    template <class Record>
    bool Write(const Record& record)
    {
        constexpr size_t size = RecordSize<Record>();
        void* idTarget = m_Stream.GetWriteDataPointer(sizeof(int32_t));
        if (idTarget == nullptr)
            return false;
        const int32_t id = static_cast<int32_t>(Record::kCommand);
        std::memcpy(idTarget, &id, sizeof(id));
        if constexpr (size != 0)
        {
            void* target = m_Stream.GetWriteDataPointer(size);
            if (target == nullptr)
                return false;
            std::memcpy(target, &record, size);
        }
        if constexpr ((Record::kFlags & kGfxCmdPublish) != 0)
            m_Stream.WriteSubmitData();
        return true;
    }
    bool WriteRecord(GfxCommand command, uint32_t flags, const void* record, size_t size);

    // The data block that ends a D record, in the encoding its length and persistence call for:
    // persistent: only the pointer, then publish; longer than the stream's largest in-place block:
    // streamed in chunks of at most kGfxDataChunkSize, publishing after each; otherwise publish,
    // one request of len padded to 4 with the bytes, publish again.
    bool WriteDataBlock(const void* data, size_t len, bool persistent);
    // One request of size bytes padded to 4 (the padding zeroed): an array or a name of a tail.
    // Nothing is written for size 0.
    bool WriteArray(const void* data, size_t size);
    // As WriteArray, the bytes left for the caller to fill before the next write: null (nothing
    // reserved) for size 0 or when the stream refused the space.
    void* ReserveArray(size_t size);
    void Publish() { m_Stream.WriteSubmitData(); }

    template <class Record>
    static constexpr size_t RecordSize();

private:
    ThreadedStreamBuffer& m_Stream;
};

inline constexpr size_t kGfxDataChunkSize = 4096;

// ---- Reader ----

// Reads commands back in the writer's request sizes. Render thread (the stream's reader side).
class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream) : m_Stream(stream) {}
    ~GfxCommandReader();
    GfxCommandReader(const GfxCommandReader&) = delete;
    GfxCommandReader& operator=(const GfxCommandReader&) = delete;

    // The next command id, false when the stream has no more (a fixed or read-only stream at its
    // end) or failed.
    bool ReadCommandId(int32_t& id);
    // The fixed record of the id just read; null when the id is outside the table, after which the
    // reader is stopped ("Gfx command not handled: %d (Last command: %d)" is logged) and reads
    // nothing more. size receives the record's size.
    const void* ReadRecord(int32_t id, size_t& size);
    // The record copied out of the stream (records are only 4-byte aligned there). False as for
    // ReadRecord.
    // The record's size is known here, so the table is not searched again.
    template <class Record>
    bool Read(Record& out)
    {
        if (m_Stopped)
            return false;
        m_LastCommand = static_cast<int32_t>(Record::kCommand);
        constexpr size_t size = GfxCommandWriter::RecordSize<Record>();
        if constexpr (size != 0)
        {
            const void* record = m_Stream.GetReadDataPointer(size);
            if (record == nullptr)
            {
                m_Stopped = true;
                return false;
            }
            std::memcpy(static_cast<void*>(&out), record, size);
        }
        return true;
    }
    // A data block of len bytes in the writer's encoding into data (for a persistent block the
    // writer's pointer, which may be null); valid until ReleaseDataBlock or the next read. False
    // when the stream failed or the reader is stopped.
    bool ReadDataBlock(size_t len, bool persistent, const void*& data);
    void ReleaseDataBlock();
    // The writer's WriteArray of size bytes (padded to 4) as a pointer into the stream, valid until
    // the next read. True with null data for size 0.
    bool ReadArray(size_t size, const void*& data);
    // Gives consumed space back to the writer.
    void Release() { m_Stream.ReadReleaseData(); }

    bool IsStopped() const { return m_Stopped; }
    int32_t LastCommand() const { return m_LastCommand; }

private:
    ThreadedStreamBuffer& m_Stream;
    uint8_t* m_Scratch = nullptr;
    size_t m_ScratchSize = 0;
    int32_t m_LastCommand = 0;
    bool m_Stopped = false;
    bool m_InPlaceBlock = false;
};

// ---- Record sizes ----

namespace GfxRecordSizes
{
#define GFX_CMD_SIZE_OF(id, name, flags, fields)                                                             \
    template <>                                                                                              \
    constexpr size_t Of<GfxRecord::name>()                                                                   \
    {                                                                                                        \
        return GfxRecord::name##Size;                                                                        \
    }
template <class Record>
constexpr size_t Of();
GFX_COMMAND_TABLE(GFX_CMD_SIZE_OF, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A)
#undef GFX_CMD_SIZE_OF
} // namespace GfxRecordSizes

template <class Record>
constexpr size_t GfxCommandWriter::RecordSize()
{
    constexpr size_t size = GfxRecordSizes::Of<Record>();
    static_assert(size % 4 == 0, "every request is a multiple of 4 bytes");
    static_assert(size == 0 || sizeof(Record) == size, "a record has no padding");
    return size;
}
