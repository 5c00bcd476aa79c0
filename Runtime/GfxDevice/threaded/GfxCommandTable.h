/*
 * Expands one macro list into what both ends of a threaded command stream share: the id enum,
 * packed record structs, stream sizes, field offset lists and compile-time checks. A recorder
 * fills a record struct and hands it to GfxCommandWriter, which puts the id and the record's bytes
 * into a ThreadedStreamBuffer. GfxCommandReader takes the id, then the record, then the arrays or
 * data block that belong to it, in that order. Once a record cannot be read, the reader latches
 * into a stopped state, because the position of the next id is lost.
 */
#pragma once
// The command stream between the recording device client and the device worker: one definition per
// command (id, name, flags, fixed fields in write order, and how its two ends are made) from which
// the record types, the writer and the reader are all generated, as are the client's recorder and
// the worker's execution of every command whose record holds just its operation's arguments; and
// the encodings of the data blocks that follow some records.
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

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

// The bits are or-ed together in the flags column of the table and end up in each record's kFlags
// and in GfxCommandInfo::flags. In the writer below only kGfxCmdPublish changes what happens; the
// tail, data and sync bits feed the compile-time row checks further down. The fixed unsigned type
// lets an or-ed expression initialise the uint32_t kFlags without a cast.
enum GfxCommandFlags : uint32_t
{
    // Write does not submit a command with this value. Its bytes go out with a later submission: a
    // SetWorldMatrix (10017) followed by a DrawBufferBatch (10124) is covered by the submission
    // that the draw makes.
    kGfxCmdNone = 0,
    // Write submits directly after the fixed record, when a tail has not been written yet. A
    // command that has both this bit and a tail, such as BeginRenderPass, therefore needs a
    // further submission after its last array, through Publish or through WriteBufferData, which
    // submits by itself.
    kGfxCmdPublish = 1u << 0,
    // The block carries neither its length nor its encoding. The reader has to pass ReadBufferData
    // the same length and the same persistent choice as the writer used, so both must follow from
    // the record, as the length does from dataSize in UploadTextureSubData2D.
    kGfxCmdData = 1u << 1,
    // The rows with this bit all carry kGfxCmdPublish too, and a new one needs the same: waiting
    // for a command that was not submitted could block for good. The bit itself makes neither
    // Write nor WriteRecord wait; the waiting belongs to the hand-written recorder, which is why a
    // generated row may not have it.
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
    // Sits at offset 0 of the slot. GfxCommandConvert fills it with a cast to uint8_t, so a bool
    // arrives as 0 or 1 while a wider integer keeps just its low 8 bits, 256 becoming 0.
    uint8_t value = 0;
    // Makes the slot 4 bytes wide, so the record's size stays a multiple of 4. PresentFrame is 4 +
    // 4 + 4 = 12 bytes this way; with a bare uint8_t the sum would be 9 and the check in
    // RecordSize would fail. The zero initialiser keeps the bytes copied into the stream
    // determinate.
    uint8_t padding[3] = {};
};

// Why a command's two ends are written by hand rather than generated from its row.
enum class GfxHandWritten
{
    // The command table stores this for G, M and K rows alike, so GfxCommandInfo::how is what
    // tells those three apart. An H row that names it does not compile, since GfxHandReasonFits
    // answers false for it.
    Generated,  // not hand-written (rows G, M and K); no H row gives it
    Tail,       // arrays, names or data blocks whose sizes the fixed fields give follow the record
    Sync,       // the client waits for the render thread's answer or signal
    Publishes,  // the command hands over client objects whose real counterparts the render thread
                // makes, fills or frees (or fills client objects with the real device's)
    Unissued,   // no end issues it: the worker reports it as a stream out of step
    // Taken by EndOfStream alone, a command without fields or flags.
    Control,    // it drives the worker's run itself
    // Taken by NextSubPass and EndRenderPass. BeginRenderPass goes through a tail of attachments,
    // sub-passes and indices, so its row gives Tail instead.
    Validated,  // the real device takes it through a checked entry point, not a member
    // A row can give one reason only. ScheduleGeometryJobs and AppendToDynamicBatch deal with
    // geometry jobs and dynamic batching as well, but they are listed as Tail because their
    // trailing lists decide how the two ends must be written.
    BaseDevice, // the real device runs the device base's own implementation (geometry jobs and
                // dynamic batching), while the client keeps the counts callers read back
};
// A hand-written row's reason matches its flags: trailing parts for Tail, a wait or a publication
// point for Sync.
constexpr bool GfxHandReasonFits(GfxHandWritten reason, uint32_t flags)
{
    // Evaluated at compile time by the row check further down, so a mismatch stops the build and
    // costs nothing at run time. The test runs from reason to flags: giving Tail or Sync demands a
    // matching flag, whereas a flag on its own does not demand a particular reason.
    switch (reason)
    {
        case GfxHandWritten::Tail:
            // One of the two bits is enough. SetTextures has just kGfxCmdTail, UploadTexture2D
            // just kGfxCmdData, and UpdateBuffer both.
            return (flags & (kGfxCmdTail | kGfxCmdData)) != 0;
        case GfxHandWritten::Sync:
            // The publish bit alone passes because some of these commands wait on a signal later
            // or under a condition, not for their own execution each time. PresentFrame,
            // InsertCPUFence and UpdateAsyncReadbackData give this reason without kGfxCmdSync.
            return (flags & (kGfxCmdSync | kGfxCmdPublish)) != 0;
        case GfxHandWritten::Generated:
            // Reached only for an H row that claims to be generated; answering false turns that
            // contradiction into a failed static_assert.
            return false;
        default:
            // Covers Publishes, Unissued, Control, Validated and BaseDevice, which put no demand
            // on the flags. An enumerator added later lands here too, so one that implies a flag
            // needs its own case.
            return true;
    }
}

// X(id, Name, flags, fields, how) with fields made of F(type, name) and A(type, name, count), and
// how the two ends are made:
//   G((parameters), (arguments)): generated. The client's override records the arguments (each
//     converted to its field by GfxCommandConvert) or calls the real device with them; the worker
//     reads the record and calls the device member of the row's name with the fields converted back.
//   M((parameters), (arguments)): as G, the client first keeping the state in its base as well
//     (GfxDevice::Name is called first).
//   K((parameters), (arguments)): as G, with a small hand-written client step around the generated
//     recorder (GfxDeviceClient::RecordOrCall); the worker's execution is generated.
//   H(reason, "why"): both ends written by hand, for the GfxHandWritten reason given.
// A generated row has neither trailing parts nor a wait (checked below); the worker may add its
// own steps around a generated call (GfxDeviceWorker::BeforeReplay and AfterReplay). A consumer
// passes G, M, K and H as it passes F and A (GFX_CMD_TAG_G to _H with GFX_CMD_BY_KIND, or
// GFX_CMD_IGNORE_HOW).
#define GFX_COMMAND_TABLE(X, F, A, G, M, K, H)                                                               \
    X(10001, InvalidateState, kGfxCmdNone, , K((), ()))                                                      \
    X(10002, SetDeviceStateWord, kGfxCmdNone, F(int32_t, value), M((int32_t value), (value)))                \
    X(10003, Clear, kGfxCmdPublish,                                                                          \
      F(uint32_t, clearFlags) A(float, color, 4) F(float, depth) F(int32_t, stencil),                        \
      K((uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil),                            \
        (clearFlags, color, depth, stencil)))                                                                \
    X(10004, SetUserBackfaceMode, kGfxCmdNone, F(int32_t, enable), K((bool enable), (enable)))               \
    X(10005, SetForceCullMode, kGfxCmdNone, F(int32_t, cullMode), K((int mode), (mode)))                     \
    X(10006, SetInvertProjectionMatrix, kGfxCmdNone, F(int32_t, invert), K((bool invert), (invert)))         \
    X(10007, BlendBarrier, kGfxCmdNone, , G((), ()))                                                         \
    X(10008, CreateBlendState, kGfxCmdPublish, F(void*, state),                                              \
      H(Publishes, "the render thread makes the real state behind the client object"))                       \
    X(10009, CreateDepthState, kGfxCmdPublish, F(void*, state),                                              \
      H(Publishes, "the render thread makes the real state behind the client object"))                       \
    X(10010, CreateStencilState, kGfxCmdPublish, F(void*, state),                                            \
      H(Publishes, "the render thread makes the real state behind the client object"))                       \
    X(10011, CreateRasterState, kGfxCmdPublish, F(void*, state),                                             \
      H(Publishes, "the render thread makes the real state behind the client object"))                       \
    X(10012, SetBlendState, kGfxCmdNone, F(void*, state), G((const DeviceBlendState* state), (state)))       \
    X(10013, SetDepthState, kGfxCmdNone, F(void*, state), G((const DeviceDepthState* state), (state)))       \
    X(10014, SetStencilState, kGfxCmdNone, F(void*, state) F(int32_t, stencilRef),                           \
      K((const DeviceStencilState* state, int stencilRef), (state, stencilRef)))                             \
    X(10015, SetRasterState, kGfxCmdNone, F(void*, state), G((const DeviceRasterState* state), (state)))     \
    X(10016, SetSRGBWrite, kGfxCmdNone, F(int32_t, enable), K((bool enable), (enable)))                      \
    X(10017, SetWorldMatrix, kGfxCmdNone, A(float, matrix, 16), M((const Matrix4x4f& matrix), (matrix)))     \
    X(10018, SetViewMatrix, kGfxCmdNone, A(float, matrix, 16), M((const Matrix4x4f& matrix), (matrix)))      \
    X(10019, SetProjectionMatrix, kGfxCmdNone, A(float, matrix, 16),                                         \
      M((const Matrix4x4f& matrix), (matrix)))                                                               \
    X(10020, UpdateViewProjectionMatrix, kGfxCmdNone, , M((), ()))                                           \
    X(10021, SetStereoMatrix, kGfxCmdNone, F(int32_t, eye) F(int32_t, kind) A(float, matrix, 16),            \
      M((int eye, int kind, const Matrix4x4f& matrix), (eye, kind, matrix)))                                 \
    X(10022, UpdateStereoViewProjection, kGfxCmdNone, F(int32_t, eye), M((int eye), (eye)))                  \
    X(10023, SetStereoActiveEye, kGfxCmdNone, F(int32_t, eye), K((int eye), (eye)))                          \
    X(10024, SaveStereoMatrices, kGfxCmdNone, , M((), ()))                                                   \
    X(10025, RestoreStereoMatrices, kGfxCmdNone, , M((), ()))                                                \
    X(10026, SetOddNegativeScale, kGfxCmdNone, F(GfxByteSlot, flip), G((bool odd), (odd)))                   \
    X(10027, SetViewport, kGfxCmdNone, A(int32_t, rect, 4), K((const RectInt& rect), (rect)))                \
    X(10028, SetStereoWorldSpaceCameraPos, kGfxCmdNone, F(int32_t, eye) A(float, position, 4),               \
      M((int eye, const Vector4f& position), (eye, position)))                                               \
    X(10029, SetStereoScaleOffsets, kGfxCmdNone, A(float, offsets, 8),                                       \
      M((const Vector4f offsets[2]), (offsets)))                                                             \
    X(10030, SetScissorRect, kGfxCmdNone, A(int32_t, rect, 4), K((const RectInt& rect), (rect)))             \
    X(10031, DisableScissor, kGfxCmdNone, , K((), ()))                                                       \
    X(10032, SetTextures, kGfxCmdTail, F(int32_t, shaderStage) F(int32_t, count),                            \
      H(Tail, "the texture list follows the record"))                                                        \
    X(10033, SetShaderStageBindings, kGfxCmdTail, F(int32_t, shaderStage) F(int32_t, count),                 \
      H(Tail, "the binding list follows the record"))                                                        \
    X(10034, SetTextureParams, kGfxCmdPublish | kGfxCmdThreadedOrSync,                                       \
      F(uint32_t, textureId) F(GfxTextureSamplerParams, params),                                             \
      G((TextureID texture, const GfxTextureSamplerParams& params), (texture, params)))                      \
    X(10035, ApplyShaderPropertiesCopied, kGfxCmdTail, F(int32_t, size),                                     \
      H(Tail, "the sheet's lanes follow the record"))                                                        \
    X(10036, ApplyShaderPropertiesShared, kGfxCmdNone, F(void*, properties),                                 \
      H(Publishes, "the sheet travels with a reference the render thread drops"))                            \
    X(10037, SetShadersMainThread, kGfxCmdPublish | kGfxCmdTail,                                             \
      A(void*, programs, 6) A(void*, parameters, 6) F(int32_t, stageCount) A(int32_t, valueSizes, 6),        \
      H(Tail, "the stages' values follow the record"))                                                       \
    X(10038, DestroyGpuProgramParameters, kGfxCmdPublish | kGfxCmdNotReplayable, F(void*, parameters),       \
      G((GpuProgramParameters * parameters), (parameters)))                                                  \
    X(10039, UpdateConstantBuffer, kGfxCmdPublish | kGfxCmdData | kGfxCmdTail,                               \
      F(int32_t, name) F(int32_t, size) F(int32_t, dataSize),                                                \
      H(Tail, "the buffer's bytes follow as a data block"))                                                  \
    X(10040, SetConstantBufferBindings, kGfxCmdTail,                                                         \
      F(int32_t, count) F(int32_t, flags) F(int32_t, hasPrevious),                                           \
      H(Tail, "the binding lists follow the record"))                                                        \
    X(10041, UpdateConstantBuffersFromJob, kGfxCmdPublish | kGfxCmdNotReplayable | kGfxCmdTail,              \
      F(JobFence, fence) F(int32_t, count), H(Tail, "the blocks, bindings and sizes follow the record"))     \
    X(10043, EndGeometryJobFrame, kGfxCmdPublish | kGfxCmdThreaded, ,                                        \
      H(BaseDevice, "the render thread ends the real device's jobs of the client's fences"))                 \
    X(10045, EndGeometryJob, kGfxCmdThreaded, F(int32_t, fenceHandle),                                       \
      H(BaseDevice, "the render thread ends the real fence it made for the client's fence"))                 \
    X(10046, ScheduleGeometryJobs, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                           \
      F(void*, jobFunction) F(int32_t, count), H(Tail, "the job instructions follow the record"))            \
    X(10047, ScheduleComputeBufferJobs, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                      \
      F(void*, jobFunction) F(void*, postScheduleFunction) F(int32_t, count),                                \
      H(Tail, "the job instructions follow the record"))                                                     \
    X(10048, ScheduleDynamicVBOGeometryJob, kGfxCmdPublish | kGfxCmdThreaded,                                \
      A(int32_t, arguments, 6) A(uint8_t, fence, 20),                                                        \
      H(Unissued, "no end issues it: the worker reports it as a stream out of step"))                        \
    X(10050, BeginDynamicBatching, kGfxCmdThreaded,                                                          \
      F(uint32_t, channelMask) F(uint32_t, vertexStride) F(void*, declaration) F(uint32_t, vertexCount)      \
          F(uint32_t, indexCount) F(int32_t, topology),                                                      \
      H(BaseDevice, "the real device fills the batch the client counts"))                                    \
    X(10051, AppendToDynamicBatch, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                           \
      A(float, matrix, 16) F(uint32_t, channelMask) F(uint32_t, vertexCount) F(uint32_t, vertexStride)       \
          F(uint32_t, indexCount) F(VertexChannelsInfo, channels),                                           \
      H(Tail, "the mesh's vertices and indices follow the record"))                                          \
    X(10052, EndDynamicBatching, kGfxCmdPublish | kGfxCmdThreaded, F(uint32_t, transformType),               \
      H(BaseDevice, "the real device draws the batch the client counts"))                                    \
    X(10053, CountBatchedDraw, kGfxCmdThreaded, , G((), ()))                                                 \
    X(10054, ReleaseSharedMeshData, kGfxCmdThreaded, F(void*, object), G((SharedMeshData * data), (data)))   \
    X(10055, ReleaseSharedTextureData, kGfxCmdThreaded, F(void*, object),                                    \
      G((SharedTextureData * data), (data)))                                                                 \
    X(10056, ReleaseThreadSharedObject, kGfxCmdThreaded, F(void*, object),                                   \
      G((GfxThreadSharedObject * object), (object)))                                                         \
    X(10057, InitSkinPoseBuffer, kGfxCmdPublish | kGfxCmdThreaded, F(void*, poseBuffer),                     \
      G((GPUSkinPoseBuffer * buffer), (buffer)))                                                             \
    X(10058, DeleteSkinPoseBuffer, kGfxCmdPublish | kGfxCmdThreaded, F(void*, poseBuffer),                   \
      G((GPUSkinPoseBuffer * buffer), (buffer)))                                                             \
    X(10059, UpdateSkinPoseBuffer, kGfxCmdPublish | kGfxCmdThreaded,                                         \
      F(void*, poseBuffer) F(void*, poseData),                                                               \
      G((GPUSkinPoseBuffer * buffer, SkinPoseData * pose), (buffer, pose)))                                  \
    X(10060, SkinMeshOnGPU, kGfxCmdPublish | kGfxCmdThreaded, , G((), ()))                                   \
    X(10061, UpdateSkinBonesBuffer, kGfxCmdPublish | kGfxCmdThreaded, F(void*, buffer) F(void*, boneData),   \
      G((ComputeBuffer * buffer, BoneData * bones), (buffer, bones)))                                        \
    X(10062, CreateColorRenderSurfacePlatform, kGfxCmdPublish,                                               \
      F(int32_t, format) F(void*, surface) F(RenderSurfaceBase, fields),                                     \
      H(Publishes, "the wrapper's fields go to its real record first"))                                      \
    X(10063, CreateDepthRenderSurfacePlatform, kGfxCmdPublish,                                               \
      F(int32_t, depthFormat) F(void*, surface) F(RenderSurfaceBase, fields),                                \
      H(Publishes, "the wrapper's fields go to its real record first"))                                      \
    X(10064, ReleaseColorSurfaceTempMemory, kGfxCmdNone, F(void*, surface) F(int32_t, value),                \
      G((RenderSurfaceBase * surface, int value), (surface, value)))                                         \
    X(10065, ReleaseDepthSurfaceTempMemory, kGfxCmdNone, F(void*, surface) F(int32_t, value),                \
      G((RenderSurfaceBase * surface, int value), (surface, value)))                                         \
    X(10066, AssignColorSurfaceTempMemory, kGfxCmdNone,                                                      \
      F(void*, surface) F(int32_t, a) F(int32_t, b) F(int32_t, c) F(int32_t, d),                             \
      G((RenderSurfaceBase * surface, int a, int b, int c, int d), (surface, a, b, c, d)))                   \
    X(10067, AssignDepthSurfaceTempMemory, kGfxCmdNone,                                                      \
      F(void*, surface) F(int32_t, part) F(int32_t, b) F(int32_t, c) F(int32_t, d) F(int32_t, e),            \
      G((RenderSurfaceBase * surface, int part, int a, int b, int c, int d), (surface, part, a, b, c, d)))   \
    X(10068, SetRenderSurfaceScale, kGfxCmdNone,                                                             \
      F(void*, surface) F(float, widthScale) F(float, heightScale),                                          \
      G((RenderSurfaceBase * surface, float widthScale, float heightScale),                                  \
        (surface, widthScale, heightScale)))                                                                 \
    X(10069, IncrementRenderSurfaceVersion, kGfxCmdNone,                                                     \
      F(void*, surface) F(int32_t, value) F(RenderSurfaceBase, fields),                                      \
      H(Publishes, "the wrapper's fields go to its real record first"))                                      \
    X(10070, DestroyRenderSurfacePlatform, kGfxCmdPublish, F(void*, surface),                                \
      G((RenderSurfaceBase * surface), (surface)))                                                           \
    X(10071, SetDynamicResolutionScale, kGfxCmdNone, F(void*, scale),                                        \
      G((const ScaleRecord* scale), (scale)))                                                                \
    X(10072, DiscardContents, kGfxCmdPublish, F(void*, surface),                                             \
      H(Publishes, "a wrapper whose real record is not made yet is not discarded"))                          \
    X(10073, SetRenderTargets, kGfxCmdPublish, F(RenderTargetSetup, setup),                                  \
      H(Publishes, "the setup's wrappers become real records, or the back buffer, on the render thread"))    \
    X(10074, ResolveColorSurface, kGfxCmdPublish, F(void*, source) F(void*, destination),                    \
      G((RenderSurfaceBase * source, RenderSurfaceBase * destination), (source, destination)))               \
    X(10075, ResolveDepthIntoTexture, kGfxCmdPublish, F(void*, color) F(void*, depth),                       \
      G((RenderSurfaceBase * color, RenderSurfaceBase * depth), (color, depth)))                             \
    X(10076, SetBackBufferColorDepthSurface, kGfxCmdPublish, F(void*, color) F(void*, depth),                \
      K((RenderSurfaceBase * color, RenderSurfaceBase * depth), (color, depth)))                             \
    X(10077, PrepareRenderSurfaceForUse, kGfxCmdNone, F(void*, surface) F(uint32_t, flags),                  \
      G((RenderSurfaceBase * surface, uint32_t flags), (surface, flags)))                                    \
    X(10078, GenerateMips, kGfxCmdPublish, F(void*, surface), G((RenderSurfaceBase * surface), (surface)))   \
    X(10079, RegisterNativeTexture, kGfxCmdPublish,                                                          \
      F(uint32_t, textureId) F(void*, native) F(int32_t, kind),                                              \
      G((TextureID texture, void* native, int kind), (texture, native, kind)))                               \
    X(10080, UnregisterNativeTexture, kGfxCmdPublish, F(uint32_t, textureId),                                \
      G((TextureID texture), (texture)))                                                                     \
    X(10081, UploadTexture2D, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,                    \
      F(uint32_t, textureId) F(int32_t, dimension) F(int32_t, dataSize) F(int32_t, width) F(int32_t, height) \
          F(int32_t, format) F(int32_t, mipCount) F(uint32_t, uploadFlags) F(int32_t, value),                \
      H(Tail, "the pixels follow as a data block"))                                                          \
    X(10082, UploadTextureSubData2D, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,             \
      F(uint32_t, textureId) F(int32_t, dataSize) F(int32_t, mip) F(int32_t, x) F(int32_t, y)                \
          F(int32_t, width) F(int32_t, height) F(int32_t, format),                                           \
      H(Tail, "the pixels follow as a data block"))                                                          \
    X(10083, UploadTextureCube, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,                  \
      F(uint32_t, textureId) F(int32_t, dataSize) F(int32_t, faceDataSize) F(int32_t, size)                  \
          F(int32_t, format) F(int32_t, mipCount) F(uint32_t, uploadFlags),                                  \
      H(Tail, "the pixels follow as a data block"))                                                          \
    X(10084, UploadTexture3D, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,                    \
      F(uint32_t, textureId) F(int32_t, dataSize) F(int32_t, width) F(int32_t, height) F(int32_t, depth)     \
          F(int32_t, format) F(int32_t, mipCount) F(uint32_t, uploadFlags),                                  \
      H(Tail, "the pixels follow as a data block"))                                                          \
    X(10085, UploadTexture2DArray, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,               \
      F(uint32_t, textureId) F(int32_t, elementSize) F(int32_t, width) F(int32_t, height) F(int32_t, depth)  \
          F(int32_t, format) F(int32_t, mipCount) F(uint32_t, uploadFlags),                                  \
      H(Tail, "the pixels follow as a data block"))                                                          \
    X(10086, UploadTextureCubeArray, kGfxCmdData | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,             \
      F(uint32_t, textureId) F(int32_t, elementSize) F(int32_t, size) F(int32_t, count) F(int32_t, format)   \
          F(int32_t, mipCount) F(uint32_t, uploadFlags),                                                     \
      H(Tail, "the pixels follow as a data block"))                                                          \
    X(10087, DeleteTexture, kGfxCmdPublish, F(uint32_t, textureId), G((TextureID texture), (texture)))       \
    X(10088, AllocateTexture2DStorage, kGfxCmdPublish | kGfxCmdSync | kGfxCmdNotReplayable,                  \
      A(int32_t, arguments, 5) F(void*, result), H(Sync, "the client waits for the storage's size"))         \
    X(10089, UploadTexture2DLevelData, kGfxCmdPublish | kGfxCmdData | kGfxCmdNotReplayable,                  \
      A(int32_t, arguments, 4) F(int32_t, dataSize) F(int32_t, value),                                       \
      H(Tail, "the pixels follow as a data block"))                                                          \
    X(10090, CopyTexture, kGfxCmdPublish | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,                     \
      F(uint32_t, source) F(uint32_t, destination),                                                          \
      G((TextureID source, TextureID destination), (source, destination)))                                   \
    X(10091, CopyTextureElement, kGfxCmdPublish | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,              \
      F(uint32_t, source) F(int32_t, sourceElement) F(int32_t, sourceMip) F(uint32_t, destination)           \
          F(int32_t, destinationElement) F(int32_t, destinationMip),                                         \
      G((TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,  \
         int destinationMip),                                                                                \
        (source, sourceElement, sourceMip, destination, destinationElement, destinationMip)))                \
    X(10092, CopyTextureRegion, kGfxCmdPublish | kGfxCmdThreadedOrSync | kGfxCmdNotReplayable,               \
      F(uint32_t, source) F(int32_t, sourceElement) F(int32_t, sourceMip) F(int32_t, x) F(int32_t, y)        \
          F(int32_t, width) F(int32_t, height) F(uint32_t, destination) F(int32_t, destinationElement)       \
              F(int32_t, destinationMip) F(int32_t, destinationX) F(int32_t, destinationY),                  \
      G((TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,            \
         TextureID destination, int destinationElement, int destinationMip, int destinationX,                \
         int destinationY),                                                                                  \
        (source, sourceElement, sourceMip, x, y, width, height, destination, destinationElement,             \
         destinationMip, destinationX, destinationY)))                                                       \
    X(10093, BeginFrame, kGfxCmdNone, , K((), ()))                                                           \
    X(10094, EndFrame, kGfxCmdNone, , K((), ()))                                                             \
    X(10095, PresentFrame, kGfxCmdPublish,                                                                   \
      F(GfxByteSlot, signal) F(int32_t, param) F(int32_t, presentCount),                                     \
      H(Sync, "the next frame waits for the present's signal"))                                              \
    X(10097, FlushCommands, kGfxCmdPublish, , G((), ()))                                                     \
    X(10098, FinishCommands, kGfxCmdPublish | kGfxCmdSync, ,                                                 \
      H(Sync, "the client waits for the render thread"))                                                     \
    X(10099, InsertCPUFence, kGfxCmdPublish | kGfxCmdThreaded, ,                                             \
      H(Sync, "the client waits on the fence the render thread counts"))                                     \
    X(10100, ImmediateVertex, kGfxCmdPublish, F(float, x) F(float, y) F(float, z),                           \
      G((float x, float y, float z), (x, y, z)))                                                             \
    X(10101, ImmediateNormal, kGfxCmdNone, F(float, x) F(float, y) F(float, z),                              \
      G((float x, float y, float z), (x, y, z)))                                                             \
    X(10102, ImmediateColor, kGfxCmdNone, F(float, r) F(float, g) F(float, b) F(float, a),                   \
      G((float r, float g, float b, float a), (r, g, b, a)))                                                 \
    X(10103, ImmediateTexCoordAll, kGfxCmdNone, F(float, x) F(float, y) F(float, z),                         \
      G((float x, float y, float z), (x, y, z)))                                                             \
    X(10104, ImmediateTexCoord, kGfxCmdNone, F(int32_t, unit) F(float, x) F(float, y) F(float, z),           \
      G((int unit, float x, float y, float z), (unit, x, y, z)))                                             \
    X(10105, ImmediateBegin, kGfxCmdPublish, F(int32_t, primitiveType) F(int32_t, value),                    \
      G((GfxPrimitiveType type, uint32_t channelMask), (type, channelMask)))                                 \
    X(10106, ImmediateEnd, kGfxCmdPublish, , K((), ()))                                                      \
    X(10107, CaptureScreenshot, kGfxCmdPublish | kGfxCmdSync,                                                \
      F(int32_t, left) F(int32_t, bottom) F(int32_t, width) F(int32_t, height) F(void*, rgba32)              \
          F(void*, result),                                                                                  \
      H(Sync, "the client waits for the pixels"))                                                            \
    X(10108, ReadbackImage, kGfxCmdPublish | kGfxCmdSync,                                                    \
      F(void*, image) F(int32_t, left) F(int32_t, bottom) F(int32_t, width) F(int32_t, height)               \
          F(int32_t, destX) F(int32_t, destY) F(void*, result),                                              \
      H(Sync, "the client waits for the image"))                                                             \
    X(10109, GrabIntoRenderTexture, kGfxCmdPublish,                                                          \
      F(void*, color) F(void*, depth) F(int32_t, x) F(int32_t, y) F(int32_t, width) F(int32_t, height),      \
      G((RenderSurfaceBase * color, RenderSurfaceBase * depth, int x, int y, int width, int height),         \
        (color, depth, x, y, width, height)))                                                                \
    X(10110, ResetBackBufferSurfaces, kGfxCmdPublish | kGfxCmdSync,                                          \
      F(void*, argument) F(void*, backBufferColor) F(void*, backBufferDepth),                                \
      H(Sync, "the client waits for the new back buffers"))                                                  \
    X(10111, ResetFrameStats, kGfxCmdNone, , M((), ()))                                                      \
    X(10112, BeginFrameStats, kGfxCmdNone, , K((), ()))                                                      \
    X(10113, EndFrameStats, kGfxCmdNone, , M((), ()))                                                        \
    X(10114, SaveDrawStats, kGfxCmdNone, , M((), ()))                                                        \
    X(10115, RestoreDrawStats, kGfxCmdNone, , M((), ()))                                                     \
    X(10116, SynchronizeStats, kGfxCmdThreaded, ,                                                            \
      H(Publishes, "the render thread publishes its statistics copy"))                                       \
    X(10117, SetGlobalDepthBias, kGfxCmdNone, F(float, bias) F(float, slopeBias),                            \
      M((float bias, float slopeBias), (bias, slopeBias)))                                                   \
    X(10118, SetWireframe, kGfxCmdNone, F(int32_t, enable), K((bool wire), (wire)))                          \
    X(10119, Quit, kGfxCmdPublish | kGfxCmdSync, ,                                                           \
      H(Sync, "the client waits for the render thread to leave its loop"))                                   \
    X(10120, InitializeBuffer, kGfxCmdPublish | kGfxCmdData | kGfxCmdTail,                                   \
      F(void*, buffer) F(GfxByteSlot, hasData) F(uint32_t, flags),                                           \
      H(Tail, "the contents follow as a data block"))                                                        \
    X(10121, DeleteBuffer, kGfxCmdPublish, F(void*, buffer), K((GfxBuffer * buffer), (buffer)))              \
    X(10122, UpdateBuffer, kGfxCmdPublish | kGfxCmdData | kGfxCmdTail,                                       \
      F(void*, buffer) F(uint32_t, flags) F(int32_t, hasData),                                               \
      H(Tail, "the contents follow as a data block"))                                                        \
    X(10123, EndBufferWrite, kGfxCmdData, F(void*, buffer) F(int32_t, offset) F(int32_t, bytesWritten),      \
      H(Tail, "the bytes written follow as a data block"))                                                   \
    X(10124, DrawBufferBatch, kGfxCmdPublish, F(GfxBatchDesc, batch),                                        \
      G((const GfxBatchDesc& batch), (batch)))                                                               \
    X(10126, DrawBuffers, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                                    \
      F(void*, indexBuffer) F(int32_t, value) F(int32_t, streamCount) F(int32_t, rangeCount)                 \
          F(void*, vertexDeclaration),                                                                       \
      H(Tail, "the streams and ranges follow the record"))                                                   \
    X(10127, DrawBuffersIndirect, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdTail,                            \
      F(void*, indexBuffer) F(int32_t, streamCount) F(int32_t, topology) F(void*, arguments)                 \
          F(uint32_t, argumentsOffset) F(void*, vertexDeclaration),                                          \
      H(Tail, "the streams follow the record"))                                                              \
    X(10128, DynamicVBOChunk, kGfxCmdPublish | kGfxCmdTail,                                                  \
      F(int32_t, vertexStride) F(int32_t, indexStride) F(int32_t, vertexCount) F(int32_t, indexCount)        \
          F(int32_t, value) F(DynamicVBOChunkHandle, chunk),                                                 \
      H(Tail, "the vertices and indices follow as data blocks"))                                             \
    X(10129, DynamicVBODraw, kGfxCmdPublish | kGfxCmdTail,                                                   \
      F(int32_t, value) F(DynamicVBOChunkHandle, chunk) F(int32_t, count) F(void*, vertexDeclaration),       \
      H(Tail, "the draw ranges follow the record"))                                                          \
    X(10130, EndDynamicVBOFrame, kGfxCmdPublish | kGfxCmdThreaded, F(uint32_t, frameIndex),                  \
      K((uint32_t frameNumber), (frameNumber)))                                                              \
    X(10131, CallDisplayList, kGfxCmdPublish | kGfxCmdTail, F(void*, displayList) F(uint32_t, patchBytes),   \
      H(Tail, "the list's patch values follow the record"))                                                  \
    X(10132, EndOfStream, kGfxCmdNone, , H(Control, "it ends the worker's run of a recorded stream"))        \
    X(10141, AllocRenderSurface, kGfxCmdPublish, F(void*, surface) F(GfxByteSlot, color),                    \
      H(Publishes, "the render thread makes the wrapper's real record"))                                     \
    X(10142, AliasRenderSurfacePlatform, kGfxCmdPublish, F(void*, destination) F(void*, source),             \
      K((RenderSurfaceBase * destination, const RenderSurfaceBase* source), (destination, source)))          \
    X(10143, DeallocRenderSurface, kGfxCmdPublish, F(void*, surface),                                        \
      H(Publishes, "the render thread frees the wrapper"))                                                   \
    X(10144, OwnershipToRenderThread, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdSync, ,                      \
      H(Sync, "the client waits for the hand-over"))                                                         \
    X(10145, OwnershipToMainThread, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdSync, ,                        \
      H(Sync, "the client waits for the hand-over"))                                                         \
    X(10150, BeginGpuSyncRecordUse, kGfxCmdNotReplayable, F(void*, record),                                  \
      G((GpuSyncRecord & record), (record)))                                                                 \
    X(10151, EndGpuSyncRecordUse, kGfxCmdPublish | kGfxCmdNotReplayable, F(void*, record),                   \
      G((GpuSyncRecord & record), (record)))                                                                 \
    X(10152, ReleaseGpuSyncRecordHandle, kGfxCmdNone, F(void*, handle),                                      \
      H(Publishes, "the handle's value travels; the record goes back to its pool at once"))                  \
    X(10156, NotifyPluginsOfDeviceEvent, kGfxCmdPublish, F(int32_t, eventType), G((int event), (event)))     \
    X(10157, UpdateTextureFromPlugin, kGfxCmdPublish, F(void*, callback) F(TextureUpdateParams, update),     \
      K((GfxPluginDataCallback callback, TextureUpdateParams * params), (callback, params)))                 \
    X(10158, InsertPluginDataCallback, kGfxCmdPublish, F(void*, callback) F(void*, data),                    \
      G((GfxPluginDataCallback callback, void* data), (callback, data)))                                     \
    X(10159, InsertCallbackWithData, kGfxCmdPublish | kGfxCmdTail,                                           \
      F(void*, callback) F(int32_t, eventId) F(int32_t, dataSize),                                           \
      H(Tail, "the callback's data follows the record"))                                                     \
    X(10160, InsertPluginEvent, kGfxCmdPublish, F(void*, callback) F(int32_t, eventId),                      \
      G((GfxPluginEventCallback callback, int eventId), (callback, eventId)))                                \
    X(10161, SetComputeBufferData, kGfxCmdData | kGfxCmdNotReplayable,                                       \
      F(void*, buffer) F(int32_t, size) F(int32_t, offset), H(Tail, "the bytes follow as a data block"))     \
    X(10162, GetComputeBufferData, kGfxCmdPublish | kGfxCmdSync,                                             \
      F(void*, buffer) F(int32_t, size) F(int32_t, offset) F(void*, destination),                            \
      H(Sync, "the client waits for the bytes"))                                                             \
    X(10163, SetComputeBufferCounterValue, kGfxCmdNone, F(void*, buffer) F(uint32_t, value),                 \
      G((ComputeBufferID buffer, uint32_t value), (buffer, value)))                                          \
    X(10164, CopyComputeBufferCount, kGfxCmdNone,                                                            \
      F(void*, source) F(void*, destination) F(uint32_t, destinationOffset),                                 \
      G((ComputeBufferID source, ComputeBufferID destination, uint32_t offset),                              \
        (source, destination, offset)))                                                                      \
    X(10165, CreateAsyncReadbackData, kGfxCmdPublish, F(void*, readback),                                    \
      H(Publishes, "the client's read-back proxy holds the real object and its progress"))                   \
    X(10166, DeleteAsyncReadbackData, kGfxCmdPublish, F(void*, readback),                                    \
      H(Publishes, "the client's read-back proxy holds the real object and its progress"))                   \
    X(10167, RequestAsyncReadbackData, kGfxCmdPublish,                                                       \
      F(void*, readback) F(GfxAsyncReadbackRequest, request) F(int32_t, requestNumber),                      \
      H(Publishes, "the client's read-back proxy holds the real object and its progress"))                   \
    X(10168, UpdateAsyncReadbackData, kGfxCmdPublish,                                                        \
      F(void*, readback) F(GfxByteSlot, wait) F(int32_t, requestNumber),                                     \
      H(Sync, "a waiting update waits for the read-back signal"))                                            \
    X(10169, SetRandomWriteTargetTexture, kGfxCmdNone, F(int32_t, index) F(uint32_t, textureId),             \
      G((int index, TextureID texture), (index, texture)))                                                   \
    X(10170, SetRandomWriteTargetBuffer, kGfxCmdNone, F(int32_t, index) F(void*, buffer),                    \
      G((int index, ComputeBuffer* buffer), (index, buffer)))                                                \
    X(10171, ClearRandomWriteTargets, kGfxCmdNone, , G((), ()))                                              \
    X(10172, CreateComputeProgram, kGfxCmdData | kGfxCmdNotReplayable | kGfxCmdTail,                         \
      F(void*, resultCell) F(int32_t, nameLength) F(int32_t, codeSize),                                      \
      H(Tail, "the name and code follow the record"))                                                        \
    X(10173, DestroyComputeProgram, kGfxCmdPublish | kGfxCmdNotReplayable, F(void*, resultCell),             \
      H(Publishes, "the render thread frees the program cell"))                                              \
    X(10174, UpdateComputeResources, kGfxCmdPublish | kGfxCmdTail,                                           \
      F(int32_t, textureCount) F(int32_t, bufferCount) F(int32_t, randomWriteCount),                         \
      H(Tail, "the lists follow the record"))                                                                \
    X(10175, CreateComputeConstantBuffers, kGfxCmdPublish | kGfxCmdNotReplayable | kGfxCmdTail,              \
      F(int32_t, count), H(Tail, "the lists follow the record"))                                             \
    X(10176, DestroyComputeConstantBuffers, kGfxCmdPublish | kGfxCmdNotReplayable | kGfxCmdTail,             \
      F(int32_t, count), H(Tail, "the lists follow the record"))                                             \
    X(10177, UpdateComputeConstantBuffers, kGfxCmdData | kGfxCmdTail,                                        \
      F(int32_t, count) F(uint32_t, dirtyMask) F(int32_t, dataSize), H(Tail, "the lists follow the record")) \
    X(10178, PrepareComputeDispatch, kGfxCmdNone, F(void*, programCell),                                     \
      H(Publishes, "the program travels as its cell, whose real handle the creating thread publishes"))      \
    X(10179, PrepareComputeTextures, kGfxCmdNone, , G((), ()))                                               \
    X(10180, DispatchComputeProgram, kGfxCmdPublish,                                                         \
      F(void*, programCell) F(int32_t, x) F(int32_t, y) F(int32_t, z),                                       \
      H(Publishes, "the program travels as its cell, whose real handle the creating thread publishes"))      \
    X(10181, DispatchComputeProgramIndirect, kGfxCmdPublish,                                                 \
      F(void*, programCell) F(void*, argumentsBuffer) F(uint32_t, offset),                                   \
      H(Publishes, "the program travels as its cell, whose real handle the creating thread publishes"))      \
    X(10182, DrawNullGeometry, kGfxCmdPublish,                                                               \
      F(int32_t, primitiveType) F(int32_t, vertexCount) F(int32_t, instanceCount),                           \
      G((int topology, int vertexCount, int instanceCount), (topology, vertexCount, instanceCount)))         \
    X(10183, DrawNullGeometryIndirect, kGfxCmdPublish,                                                       \
      F(int32_t, primitiveType) F(void*, argumentsBuffer) F(uint32_t, offset),                               \
      G((int topology, ComputeBufferID args, uint32_t offset), (topology, args, offset)))                    \
    X(10184, DrawIndexedNullGeometry, kGfxCmdPublish,                                                        \
      F(int32_t, primitiveType) F(void*, indexBuffer) F(int32_t, indexCount) F(int32_t, instanceCount)       \
          F(int32_t, startIndex),                                                                            \
      G((int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int startIndex),           \
        (topology, indexBuffer, indexCount, instanceCount, startIndex)))                                     \
    X(10185, DrawIndexedNullGeometryIndirect, kGfxCmdPublish,                                                \
      F(int32_t, primitiveType) F(void*, indexBuffer) F(void*, argumentsBuffer) F(uint32_t, offset),         \
      G((int topology, GfxBuffer* indexBuffer, ComputeBufferID args, uint32_t offset),                       \
        (topology, indexBuffer, args, offset)))                                                              \
    X(10187, DestroyGpuProgram, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdNotReplayable, F(void*, program),  \
      K((GpuProgram * program), (program)))                                                                  \
    X(10188, SetStereoTarget, kGfxCmdNone, F(int32_t, eye), G((int eye), (eye)))                             \
    X(10189, ResetStereoTarget, kGfxCmdNone, , G((), ()))                                                    \
    X(10190, SetSinglePassStereo, kGfxCmdNone, F(int32_t, mode), K((int mode), (mode)))                      \
    X(10191, IssueVRDeviceEvent, kGfxCmdPublish, F(int32_t, eventId) F(void*, data),                         \
      G((int eventId, void* data), (eventId, data)))                                                         \
    X(10192, BeginRenderPass, kGfxCmdPublish | kGfxCmdTail,                                                  \
      F(int32_t, attachmentCount) F(int32_t, subPassCount) F(int32_t, depthAttachmentIndex)                  \
          F(int32_t, indexCount),                                                                            \
      H(Tail, "the attachments, sub-passes and indices follow the record"))                                  \
    X(10193, NextSubPass, kGfxCmdPublish, ,                                                                  \
      H(Validated, "the real device takes passes through its checked entry points"))                         \
    X(10194, EndRenderPass, kGfxCmdPublish, ,                                                                \
      H(Validated, "the real device takes passes through its checked entry points"))                         \
    X(10195, SetComputeUniform, kGfxCmdTail,                                                                 \
      F(void*, programCell) F(GfxComputeUniform, uniform) F(int32_t, byteCount),                             \
      H(Tail, "the lists follow the record"))                                                                \
    X(10196, ResolveComputeProgramResources, kGfxCmdPublish | kGfxCmdSync | kGfxCmdNotReplayable,            \
      F(void*, programCell) F(void*, kernel) F(void*, variantBuffers) F(void*, looseUniforms)                \
          F(int32_t, resourcesResolved),                                                                     \
      H(Sync, "the client waits for the reflection"))                                                        \
    X(10198, CreateGpuProgram, kGfxCmdPublish | kGfxCmdThreaded | kGfxCmdSync, ,                             \
      H(Sync, "the client waits for the program"))                                                           \
    X(10199, SetTextureName, kGfxCmdNotReplayable | kGfxCmdTail, F(uint32_t, textureId) F(int32_t, length),  \
      H(Tail, "the name follows the record"))                                                                \
    X(10200, SetRenderSurfaceName, kGfxCmdNotReplayable | kGfxCmdTail, F(void*, surface) F(int32_t, length), \
      H(Tail, "the name follows the record"))                                                                \
    X(10201, SetBufferName, kGfxCmdNotReplayable | kGfxCmdTail, F(void*, buffer) F(int32_t, length),         \
      H(Tail, "the name follows the record"))                                                                \
    X(10202, SetGpuProgramName, kGfxCmdNotReplayable | kGfxCmdTail, F(void*, program) F(int32_t, length),    \
      H(Tail, "the name follows the record"))                                                                \
    X(10203, SetActiveDisplay, kGfxCmdPublish,                                                               \
      F(int32_t, displayIndex) F(void*, backBufferColor) F(void*, backBufferDepth),                          \
      H(Publishes, "the render thread puts the display's back buffers into the client's wrappers"))          \
    X(10204, AsyncResourceUpload, kGfxCmdPublish, F(int32_t, timeSliceMs) F(int32_t, bufferSize),            \
      G((int timeSliceMs, int bufferSizeMB), (timeSliceMs, bufferSizeMB)))                                   \
    X(10205, SyncAsyncResourceUpload, kGfxCmdPublish, F(int32_t, timeSliceMs) F(uint32_t, fence),            \
      G((int timeSliceMs, UploadFence fence), (timeSliceMs, fence)))                                         \
    X(10206, NotifyCommandBufferKind, kGfxCmdNone, F(int32_t, kind), G((int kind), (kind)))                  \
    X(10207, BeginProfileEvent, kGfxCmdPublish, F(void*, marker) F(int32_t, value),                          \
      G((const void* marker, int value), (marker, value)))                                                   \
    X(10208, EndProfileEvent, kGfxCmdNone, F(void*, marker) F(int32_t, value),                               \
      G((const void* marker, int value), (marker, value)))

// For a consumer that needs the rows but not their fields: F(void*, state) then expands to nothing
// and the fields column is empty. The table calls F and A by parameter, so something has to be
// passed for both even when the fields are of no interest.
#define GFX_CMD_IGNORE_F(type, field)
// Takes three parameters, as A has a count besides type and name; the F version cannot stand in
// for it.
#define GFX_CMD_IGNORE_A(type, field, count)
// Two parameters suffice for the four kinds. In M((int eye, int kind, const Matrix4x4f& matrix),
// (eye, kind, matrix)) the inner parentheses shield their commas, so each group counts as one
// argument, and H(reason, "why") has two plain ones.
#define GFX_CMD_IGNORE_HOW(a, b)
// The how column as (kind, a, b) for a consumer that makes something of it: pass GFX_CMD_HOW_TAGS
// for G, M, K and H, then GFX_CMD_BY_KIND(prefix, name, how) calls prefix##Gen, prefix##Mirror,
// prefix##Hook or prefix##Hand with (name, a, b).
#define GFX_CMD_TAG_G(a, b) Gen, a, b
// The result is three items with bare commas between them and no parentheses around the whole.
// That is what lets a later macro call see the kind, a and b as separate arguments.
#define GFX_CMD_TAG_M(a, b) Mirror, a, b
// The tag word is the suffix of the macro that GFX_CMD_BY_KIND calls, so a consumer has to define
// a macro ending in Hook, spelled exactly so, and likewise for the other three words.
#define GFX_CMD_TAG_K(a, b) Hook, a, b
// Here a is a GfxHandWritten enumerator without its scope and b a string literal, not
// parenthesised lists. A consumer's Hand macro therefore cannot treat its last two arguments as
// the Gen, Mirror and Hook ones can.
#define GFX_CMD_TAG_H(a, b) Hand, a, b
// The extra level is needed because operands of ## are not macro-expanded. Passing through here
// first expands a and b, and GFX_CMD_CAT_I then joins the results: GFX_CMD_CHECK_ and Gen become
// GFX_CMD_CHECK_Gen, which is then called as a macro.
#define GFX_CMD_CAT(a, b) GFX_CMD_CAT_I(a, b)
// Does the joining and must be reached through GFX_CMD_CAT; called directly with a macro name it
// would paste that name and not its expansion.
#define GFX_CMD_CAT_I(a, b) a##b
// The how column comes in as one argument but expands to three, so it is taken as __VA_ARGS__ and
// split again by the inner macro. For row 10188, G((int eye), (eye)) becomes Gen, (int eye),
// (eye), and the call ends as prefix##Gen(SetStereoTarget, (int eye), (eye)).
#define GFX_CMD_BY_KIND(prefix, name, ...) GFX_CMD_BY_KIND_I(prefix, name, __VA_ARGS__)
// Reads the split arguments by position: the kind picks the macro, and name, a and b are handed
// on. A tag macro that produced more or fewer than three items would fail here with a wrong
// argument count.
#define GFX_CMD_BY_KIND_I(prefix, name, kind, a, b) GFX_CMD_CAT(prefix, kind)(name, a, b)
// Strips one pair of parentheses when placed directly before a list: GFX_CMD_UNPAREN (int eye, int
// kind) leaves int eye, int kind, ready for a parameter list. An empty pair leaves nothing, which
// suits the rows without parameters.
#define GFX_CMD_UNPAREN(...) __VA_ARGS__
// The arguments after a leading comma, nothing for none: f(a GFX_CMD_LEADING_COMMA (b, c)).
#define GFX_CMD_LEADING_COMMA(...) __VA_OPT__(, ) __VA_ARGS__

// The underlying type is the 4-byte integer that Write copies into the stream, so changing it
// would change the stream's layout. The numbers are spelled out in the table and may have gaps
// (10042, 10044 and 10049 are unused), so dropping a row does not renumber the rows after it.
enum class GfxCommand : int32_t
{
// Row 10027 yields SetViewport = 10027, followed by a comma; the comma left after the last
// enumerator is allowed. Two rows with the same name fail here as a redefinition, while two rows
// with the same number pass here and are caught by the order check on kCommandTable.
#define GFX_CMD_ENUM(id, name, flags, fields, how) name = id,
    GFX_COMMAND_TABLE(GFX_CMD_ENUM, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_IGNORE_HOW,
                      GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW)
#undef GFX_CMD_ENUM
};

// The fixed record of every command, packed to the field sizes (no padding between fields).
namespace GfxRecord
{
#pragma pack(push, 4)
// Under the 4-byte packing a pointer may start at any multiple of 4. In SetRandomWriteTargetBuffer
// the int32_t index is at 0 and the pointer at 4, giving 12 bytes; natural alignment would put the
// pointer at 8 and give 16, and the size check in RecordSize would reject the record.
#define GFX_CMD_FIELD(type, field) type field;
// Keeps the elements inline in the record, so a matrix travels by value: A(float, matrix, 16) adds
// 64 bytes and leaves nothing pointing back at the caller's matrix.
#define GFX_CMD_ARRAY(type, field, count) type field[count];
// The leading plus lets the terms follow one another without a separator. A row with an int32_t
// and a pointer gives 0 +sizeof(int32_t) +sizeof(void*), which is 12, and a row with no fields
// leaves the bare 0.
#define GFX_CMD_FIELD_SIZE(type, field) +sizeof(type)
// Multiplies by the count, so SetShadersMainThread adds up to 6 * 8 + 6 * 8 + 4 + 6 * 4 = 124
// bytes. The bytes of its tail are not part of this number.
#define GFX_CMD_ARRAY_SIZE(type, field, count) +sizeof(type) * (count)
// Records: one struct per command with its fields; the generated size counts only the fields.
#define GFX_CMD_RECORD(id, name, flags, fields, how)                                                         \
    struct name                                                                                              \
    {                                                                                                        \
        static constexpr GfxCommand kCommand = GfxCommand::name;                                             \
        static constexpr uint32_t kFlags = (flags);                                                          \
        fields                                                                                               \
    };
// This expansion, not the macro definitions above, has to stand between the pack push and pop,
// because packing applies where a struct is defined. Field types defined elsewhere, such as
// RenderSurfaceBase, keep their own inner layout and are merely placed at 4-byte boundaries. The
// structs have no default member values, so a recorder has to fill each field before writing.
GFX_COMMAND_TABLE(GFX_CMD_RECORD, GFX_CMD_FIELD, GFX_CMD_ARRAY, GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW,
                  GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW)
#undef GFX_CMD_RECORD
#pragma pack(pop)
// Each record's size in the stream: the sum of its fields (0 for a command without fields).
#define GFX_CMD_SIZE(id, name, flags, fields, how) inline constexpr size_t name##Size = 0 fields;
GFX_COMMAND_TABLE(GFX_CMD_SIZE, GFX_CMD_FIELD_SIZE, GFX_CMD_ARRAY_SIZE, GFX_CMD_IGNORE_HOW,
                  GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW)
#undef GFX_CMD_SIZE
} // namespace GfxRecord

// Each record's fields as (type, offset) pairs in table order, an array field as its array type:
// the generated commands convert between them and an operation's arguments.
template <class T, size_t Offset>
struct GfxFieldAt
{
    using Type = T;
    // Counted in bytes from the start of the record and known at compile time, so loading or
    // storing a field is a copy at a constant position.
    static constexpr size_t kOffset = Offset;
};
// Ignored exists to absorb the void that comes first in the expansion. The layout macros put a
// comma in front of each field, so the list reads void , A , B; with no fields only void is left
// and Type is an empty tuple, where a list beginning with a comma would not compile.
template <class Ignored, class... Fields>
struct GfxFieldListOf
{
    using Type = std::tuple<Fields...>;
};
// Left undefined on purpose of the lookup: a type that is not a record of the table has no
// specialisation, so asking for its fields is a compile error and not an empty list.
template <class Record>
struct GfxRecordLayout;
// Starts with the comma that follows void or the previous field. R is the alias that the
// surrounding specialisation declares, since this macro is given the field but not the name of its
// command.
#define GFX_CMD_LAYOUT_F(type, field) , GfxFieldAt<type, offsetof(R, field)>
// Hands on the type as type[count], so the element count stays part of the type and GfxFieldValue
// can pick its array version from it.
#define GFX_CMD_LAYOUT_A(type, field, count) , GfxFieldAt<type[count], offsetof(R, field)>
// Gives SetStereoMatrix the list int32_t at 0, int32_t at 4 and float[16] at 8, 72 bytes in all.
// The offsets come from offsetof on the packed struct, so they follow the real layout if a row's
// fields are reordered. The alias R has to stay ahead of Fields, whose expansion uses it.
#define GFX_CMD_LAYOUT(id, name, flags, fields, how)                                                         \
    template <>                                                                                              \
    struct GfxRecordLayout<GfxRecord::name>                                                                  \
    {                                                                                                        \
        using R = GfxRecord::name;                                                                           \
        using Fields = GfxFieldListOf<void fields>::Type;                                                    \
    };
// Expanded after the pack pop without harm: the record structs are already complete, so offsetof
// reports their packed positions. It has to come after them, because offsetof needs a complete
// type.
GFX_COMMAND_TABLE(GFX_CMD_LAYOUT, GFX_CMD_LAYOUT_F, GFX_CMD_LAYOUT_A, GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW,
                  GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW)
#undef GFX_CMD_LAYOUT
#undef GFX_CMD_LAYOUT_F
#undef GFX_CMD_LAYOUT_A

// A field's value: an array field as a std::array. Copies, never references: the packed fields may
// be misaligned.
template <class T>
struct GfxFieldValue
{
    using Type = T;
};
// Chosen for array fields, with T and N taken from the type: float[16] becomes std::array<float,
// 16>. A built-in array can be neither returned from a function nor assigned as a whole, and
// GfxLoadField and the tuple of fields need a type that can.
template <class T, size_t N>
struct GfxFieldValue<T[N]>
{
    using Type = std::array<T, N>;
};
// Copies one field out of a record by its offset. Field is named by the caller and R deduced, and
// nothing ties the two together: Field has to come from the layout of this very R, or the copy
// takes bytes that belong to another field or lie past the record.
template <class Field, class R>
typename GfxFieldValue<typename Field::Type>::Type GfxLoadField(const R& record)
{
    // Created first and then overwritten as a whole, so a field type needs a default constructor
    // to be usable here.
    typename GfxFieldValue<typename Field::Type>::Type value{};
    // Guards the copy below for array fields: were std::array larger than the built-in array, the
    // copy would read past the field.
    static_assert(sizeof(value) == sizeof(typename Field::Type));
    // The pointer is turned into a byte pointer before the offset is added; on a pointer to R the
    // addition would step by whole records. Copying bytes avoids forming a reference to a field
    // that may sit at a 4-byte boundary although its type wants 8.
    std::memcpy(static_cast<void*>(&value), reinterpret_cast<const unsigned char*>(&record) + Field::kOffset,
                sizeof(value));
    return value;
}
// The reverse of GfxLoadField, under the same condition that Field belongs to R. The value's type
// is a nested name, so it takes no part in deduction: it is fixed by Field, and an argument of
// another type is converted to it implicitly if it can be. GfxStoreArgument converts explicitly
// beforehand.
template <class Field, class R>
void GfxStoreField(R& record, const typename GfxFieldValue<typename Field::Type>::Type& value)
{
    // Writes exactly the field's bytes and leaves its neighbours untouched, so fields can be
    // stored in any order. A record is complete once each field has been stored.
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + Field::kOffset, static_cast<const void*>(&value),
                sizeof(value));
}
// The fields of a record copied into a tuple, in table order.
template <class R, size_t... I>
auto GfxRecordFieldsAt(const R& r, std::index_sequence<I...>)
{
    using Fields = typename GfxRecordLayout<R>::Fields;
    // Positions in the tuple follow the index sequence, so element 0 is the first field of the row
    // whatever order the loads run in. make_tuple stores values, so the result stays usable after
    // the record is gone, though a pointer field still points at the same object.
    return std::make_tuple(GfxLoadField<std::tuple_element_t<I, Fields>>(r)...);
}
// Meant for the side that replays a command: CallGfxPlainRecord applies the device member to this
// tuple, matching the n-th field with the n-th parameter. Swapping two fields of equal type in a
// row without swapping its parameters would still compile and pass the values the wrong way round.
template <class R>
auto GfxRecordFields(const R& r)
{
    // Makes one index per field of the row: SetStereoScaleOffsets has a single array field and
    // gets index 0 alone, while DrawBufferBatch likewise has one index for its whole batch
    // descriptor. A record without fields gives an empty sequence and an empty tuple.
    return GfxRecordFieldsAt(
        r, std::make_index_sequence<std::tuple_size_v<typename GfxRecordLayout<R>::Fields>>{});
}

// A generated row has no trailing parts and no wait; a hand-written one gives a reason its flags fit.
#define GFX_CMD_CHECK(id, name, flags, fields, how) GFX_CMD_BY_KIND(GFX_CMD_CHECK_, name, how)
// Tests three bits at once: none of tail, data and sync may be set. Giving row 10087 kGfxCmdSync,
// for example, would stop the build until the row becomes an H(Sync, ...) one. Stringising the
// name and joining it to the literal after it puts the offending command into the error message.
#define GFX_CMD_CHECK_GENERATED(name)                                                                        \
    static_assert((GfxRecord::name::kFlags & (kGfxCmdTail | kGfxCmdData | kGfxCmdSync)) == 0,                \
                  #name ": a generated command has no trailing parts and no wait");
// The endings Gen, Mirror, Hook and Hand are the words the tag macros emit, so a renamed tag needs
// the same change here. The parameter and argument lists are dropped, as the check concerns flags
// alone.
#define GFX_CMD_CHECK_Gen(name, a, b) GFX_CMD_CHECK_GENERATED(name)
// Keeping the state in the base first does not change what travels, so the rule for the flags is
// that of a plain generated row.
#define GFX_CMD_CHECK_Mirror(name, a, b) GFX_CMD_CHECK_GENERATED(name)
// The hand-written step of such a row stays on the client; its record and replay are generated, so
// it may have no tail or wait either.
#define GFX_CMD_CHECK_Hook(name, a, b) GFX_CMD_CHECK_GENERATED(name)
// The size of a string literal counts its terminating zero, so an empty explanation has size 1 and
// fails: an H row has to say why. The reason is written without its scope in the table and gets
// GfxHandWritten:: here, which also rejects a misspelt one.
#define GFX_CMD_CHECK_Hand(name, reason, why)                                                                \
    static_assert(GfxHandReasonFits(GfxHandWritten::reason, GfxRecord::name::kFlags) && sizeof(why) > 1,     \
                  #name ": a hand-written command's reason fits its flags");
// Passes the tag macros where the other expansions in this header pass GFX_CMD_IGNORE_HOW, since
// here the kind of each row matters. The result is a run of static_asserts and no code, so a bad
// row is reported in each source that includes the header.
GFX_COMMAND_TABLE(GFX_CMD_CHECK, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_TAG_G, GFX_CMD_TAG_M,
                  GFX_CMD_TAG_K, GFX_CMD_TAG_H)
#undef GFX_CMD_CHECK
#undef GFX_CMD_CHECK_GENERATED
#undef GFX_CMD_CHECK_Gen
#undef GFX_CMD_CHECK_Mirror
#undef GFX_CMD_CHECK_Hook
#undef GFX_CMD_CHECK_Hand

// What the table says of one id.
struct GfxCommandInfo
{
    // The order of these members is fixed by kCommandTable, which initialises them by position:
    // id, name, flags, size, then the letter and reason that one macro supplies together. A member
    // added in between would shift the values after it.
    int32_t id;
    // Points at the string literal made from the row's name, which lives as long as the program
    // and is not to be freed.
    const char* name;
    // The same value as the record's kFlags, for code that knows a command just by its number at
    // run time.
    uint32_t flags;
    // Bytes of the fixed record alone: 16 for SetViewport, 0 for a command without fields. The 4
    // bytes of the id and the bytes of a tail or data block are not included.
    size_t recordSize;
    // 'G', 'M' or 'K' for a generated command (reason Generated), 'H' for a hand-written one with
    // its reason.
    char how;
    GfxHandWritten reason;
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
    // Keeps a reference, so the stream has to outlive the writer. The writer holds no position or
    // other state of its own; where the next request goes is entirely the stream's affair.
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    // The id, then the fixed record as one request; publishes after a P command. False when the
    // stream refused the space (logged by the stream).
    // Inline: the record's size is a constant here, and the stream's free-space path is inline.
    template <class Record>
    bool Write(const Record& record)
    {
        // A constant, so the branches on it below are settled at compile time. It is the sum of
        // the field sizes and not sizeof(Record), which differs for a command without fields.
        constexpr size_t size = RecordSize<Record>();
        // The id is a request of its own, as the reader has to see it before it can know how large
        // the record is. Clear is thus written as a request of 4 bytes and one of 4 + 16 + 4 + 4 =
        // 28, and the reader asks for 4 and then 28.
        void* idTarget = m_Stream.GetWriteDataPointer(sizeof(int32_t));
        if (idTarget == nullptr)
            return false;
        // The id comes from the record's type, so a caller cannot pair a record with the wrong
        // command. WriteRecord, which takes both separately, has no such tie.
        const int32_t id = static_cast<int32_t>(Record::kCommand);
        std::memcpy(idTarget, &id, sizeof(id));
        // An empty struct still has a sizeof of 1, so writing it regardless would put a stray byte
        // into the stream that the reader does not expect. Commands such as BlendBarrier consist
        // of their id alone.
        if constexpr (size != 0)
        {
            // Requested after the id has been filled, which means the id pointer is not used again
            // once a second request has been made.
            void* target = m_Stream.GetWriteDataPointer(size);
            if (target == nullptr)
                return false;
            // Copies the struct as it stands. Objects behind its pointer fields are not copied, so
            // they must live until the command has been executed; a value that may change before
            // then has to travel in the record itself.
            std::memcpy(target, &record, size);
        }
        // Stands after both copies, so the submission covers the id and the complete record.
        // Moving it up would let the reader find a command whose fields are not filled yet.
        if constexpr ((Record::kFlags & kGfxCmdPublish) != 0)
            m_Stream.WriteSubmitData();
        // Means that the stream gave the space and the bytes are in place. It says nothing of
        // execution, nor, for a command without the publish bit, of submission.
        return true;
    }
    // The run-time form of Write, for a caller that has the command as a value and the record as
    // bytes. No check ties its arguments together: flags and size have to be those the table gives
    // for the command, because ReadRecord takes the size from there. For SetScissorRect that is
    // 16; any other size would leave the reader at the wrong position.
    bool WriteRecord(GfxCommand command, uint32_t flags, const void* record, size_t size);

    // The data block that ends a D record, in the encoding its length and persistence call for:
    // persistent: only the pointer, then publish; longer than the stream's largest in-place block:
    // streamed in chunks of at most kGfxDataChunkSize, publishing after each; otherwise publish,
    // one request of len padded to 4 with the bytes, publish again.
    bool WriteBufferData(const void* data, size_t len, bool persistent);
    // One request of size bytes padded to 4 (the padding zeroed): an array or a name of a tail.
    // Nothing is written for size 0.
    bool WriteArray(const void* data, size_t size);
    // As WriteArray, the bytes left for the caller to fill before the next write: null (nothing
    // reserved) for size 0 or when the stream refused the space.
    void* ReserveArray(size_t size);
    // Needed after a tail made with WriteArray or ReserveArray, as neither submits. For
    // DrawBuffers the order is Write, which submits the record, then the streams and the ranges,
    // then this call. Space from ReserveArray has to be filled before it.
    void Publish() { m_Stream.WriteSubmitData(); }

    // Only declared here, as its body needs the size specialisations that stand after both
    // classes. Write and Read may still use it in their bodies, because a member template is
    // instantiated where it is called, and by then the definition has been seen.
    template <class Record>
    static constexpr size_t RecordSize();

private:
    // Not owned; the reader of the same commands has to be built on the same stream object.
    ThreadedStreamBuffer& m_Stream;
};

// Passed to both WriteChunked and ReadChunked, so the two ends agree by sharing this one constant.
// A block of 10000 bytes that is too long to go in place needs at least three pieces, such as
// 4096, 4096 and 1808.
inline constexpr size_t kGfxDataChunkSize = 4096;

// ---- Reader ----

// Reads commands back in the writer's request sizes. Render thread (the stream's reader side).
class GfxCommandReader
{
public:
    // Allocates nothing. The scratch buffer is made when the first block too long for one request
    // arrives, so a reader that meets none stays without it.
    explicit GfxCommandReader(ThreadedStreamBuffer& stream) : m_Stream(stream) {}
    // Frees the scratch buffer, which ends the life of a chunked block that ReadBufferData
    // returned. Data of a persistent block belongs to the writer's side and is not touched.
    ~GfxCommandReader();
    // A copy would hold the same m_Scratch, and both destructors would free it.
    GfxCommandReader(const GfxCommandReader&) = delete;
    // Ruled out for the same reason; besides, the stream reference could not be bound to another
    // stream.
    GfxCommandReader& operator=(const GfxCommandReader&) = delete;

    // The next command id, false when the stream has no more (a fixed or read-only stream at its
    // end) or failed.
    // Inline: it runs once per command on the render thread.
    bool ReadCommandId(int32_t& id)
    {
        // Checked before the stream is touched: after a stop the read position may lie in the
        // middle of a command, and whatever 4 bytes come next would be taken for an id.
        if (m_Stopped)
            return false;
        const void* source = m_Stream.GetReadDataPointer(sizeof(int32_t));
        // Running out of data here is an ordinary end, as no command has been begun, so the reader
        // is not marked as stopped. In Read the same null comes after an id has been consumed and
        // does stop it.
        if (source == nullptr)
            return false;
        // The id is handed out unchecked. Whoever dispatches on it either calls Read with the
        // matching record type or lets ReadRecord look it up, and ReadRecord is where an unknown
        // number is found out.
        std::memcpy(&id, source, sizeof(id));
        return true;
    }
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
        // Leaves out untouched when stopped, so the caller has to test the result before using the
        // record.
        if (m_Stopped)
            return false;
        // Noted before the record is requested, so if that fails LastCommand names the command
        // being read. The id actually found in the stream is not compared with Record: the caller
        // must have chosen the type by the id it got from ReadCommandId.
        m_LastCommand = static_cast<int32_t>(Record::kCommand);
        // The same constant that Write uses for this type, so both sides ask for equal sizes
        // without a run-time look-up.
        constexpr size_t size = GfxCommandWriter::RecordSize<Record>();
        // A command without fields makes no request on either side; out is left as it was and the
        // call succeeds.
        if constexpr (size != 0)
        {
            const void* record = m_Stream.GetReadDataPointer(size);
            if (record == nullptr)
            {
                // The id has been taken but its record has not, so what follows cannot be told
                // apart any more. Stopping makes the later calls fail quickly without reading on.
                m_Stopped = true;
                return false;
            }
            // After the copy out no longer depends on the stream, so ReleaseRead may be called and
            // out still used. The data behind pointer fields is not covered by this and has its
            // own lifetime.
            std::memcpy(static_cast<void*>(&out), record, size);
        }
        return true;
    }
    // A data block of len bytes in the writer's encoding into data (for a persistent block the
    // writer's pointer, which may be null); valid until ReleaseBufferData or the next read. False
    // when the stream failed or the reader is stopped.
    bool ReadBufferData(size_t len, bool persistent, const void*& data);
    // To be called once the data has been used, since the writer may then overwrite it. It acts
    // just for a block read in place, and clears the mark as it does, so a second call does
    // nothing. Blocks from the scratch buffer, persistent ones and empty ones hold no stream space
    // to return.
    void ReleaseBufferData();
    // The writer's WriteArray of size bytes (padded to 4) as a pointer into the stream, valid until
    // the next read. True with null data for size 0.
    bool ReadArray(size_t size, const void*& data);
    // Gives consumed space back to the writer.
    void ReleaseRead() { m_Stream.ReadReleaseData(); }

    // Helps to tell two results of ReadCommandId apart: false with this also false means that the
    // stream gave no further id, while true means that an earlier read went wrong and the rest of
    // the stream is given up.
    bool IsStopped() const { return m_Stopped; }
    // The last id that was recognised, or 0 before the first. ReadRecord updates it only after the
    // look-up succeeds, so its error message shows the unknown id beside the command that came
    // before it, which is the likelier place to search for a size mismatch.
    int32_t LastCommand() const { return m_LastCommand; }

private:
    // Has to outlive the reader, and also the pointers returned by ReadRecord and ReadArray, which
    // lead straight into its memory.
    ThreadedStreamBuffer& m_Stream;
    // Owned. Holds a long block put together from its chunks, since the pieces do not lie side by
    // side in one request. The next such block overwrites it, so its contents must be used or
    // copied before another data block is read.
    uint8_t* m_Scratch = nullptr;
    // The buffer's capacity, not the length of the block in it. It only grows: after chunked
    // blocks of 100000 and then 70000 bytes it is still 100000, and the second one needed no
    // allocation.
    size_t m_ScratchSize = 0;
    // Read and ReadRecord set it, at slightly different moments: Read before the record is
    // fetched, ReadRecord once the id is found in the table.
    int32_t m_LastCommand = 0;
    // Set when an id is unknown or when a record or array cannot be had. No member clears it, so
    // going on after a stop takes a new reader on a stream whose ends are in step.
    bool m_Stopped = false;
    // True from a successful in-place read in ReadBufferData until ReleaseBufferData. Without it,
    // a release after a chunked or persistent block would give back stream space that was not
    // taken for that block.
    bool m_InPlaceBlock = false;
};

// ---- Record sizes ----

namespace GfxRecordSizes
{
// Ties a record's type to the constant called name##Size. Templates cannot build that name from a
// type, so the table is expanded once more to write one specialisation per command.
#define GFX_CMD_SIZE_OF(id, name, flags, fields, how)                                                        \
    template <>                                                                                              \
    constexpr size_t Of<GfxRecord::name>()                                                                   \
    {                                                                                                        \
        return GfxRecord::name##Size;                                                                        \
    }
// Stands before the expansion because specialisations need a declared primary template. It has no
// body, so a type from outside the table cannot give a constant and RecordSize refuses to compile
// for it.
template <class Record>
constexpr size_t Of();
// Must come before the first use of a size, since a specialisation may not follow an implicit
// instantiation of the same template. RecordSize is therefore defined below this point.
GFX_COMMAND_TABLE(GFX_CMD_SIZE_OF, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW,
                  GFX_CMD_IGNORE_HOW, GFX_CMD_IGNORE_HOW)
#undef GFX_CMD_SIZE_OF
} // namespace GfxRecordSizes

// Returns the size used by both Write and Read, after two checks on the row. As they sit in this
// function, they are made for a record type when it is first written or read through the
// templates, not when its row is added.
template <class Record>
constexpr size_t GfxCommandWriter::RecordSize()
{
    // For InsertPluginEvent this is 8 + 4 = 12: a function pointer stored as void* and an int32_t.
    constexpr size_t size = GfxRecordSizes::Of<Record>();
    // Keeps each id and record at a 4-byte boundary. A row with a lone uint8_t field, or with a
    // struct whose size is not a multiple of 4, fails here; single bytes go in a GfxByteSlot, and
    // uint8_t arrays need a fitting count, such as the 20 bytes of fence in row 10048.
    static_assert(size % 4 == 0, "every request is a multiple of 4 bytes");
    // Write copies size bytes from the start of the struct, so a gap between fields would shift
    // the later ones and cut off the end. The exception for 0 is for commands without fields,
    // whose struct still has a sizeof of 1.
    static_assert(size == 0 || sizeof(Record) == size, "a record has no padding");
    return size;
}
