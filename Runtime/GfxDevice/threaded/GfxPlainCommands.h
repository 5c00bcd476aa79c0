#pragma once
// The plain commands: device operations whose command record holds exactly the operation's
// arguments, in order, and which need nothing of the client beyond recording (or calling the real
// device in pass-through). For each one the client's override, the worker's execution and the
// recording test device's log line are all generated from the one line below and the command table:
// the record's fields are converted from the arguments, and the arguments back from the fields,
// by their types (GfxCommandConvert), so neither end is written by hand.
//
// P(name, (parameters), (argument names)).

#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"

#define GFX_PLAIN_COMMANDS(P)                                                                                \
    P(CountBatchedDraw, (), ())                                                                              \
    P(ReleaseSharedMeshData, (SharedMeshData * data), (data))                                                \
    P(ReleaseSharedTextureData, (SharedTextureData * data), (data))                                          \
    P(ReleaseThreadSharedObject, (GfxThreadSharedObject * object), (object))                                 \
    P(InitGPUSkinPoseBuffer, (GPUSkinPoseBuffer * buffer), (buffer))                                         \
    P(DeleteGPUSkinPoseBuffer, (GPUSkinPoseBuffer * buffer), (buffer))                                       \
    P(UpdateSkinPoseBuffer, (GPUSkinPoseBuffer * buffer, SkinPoseData * pose), (buffer, pose))               \
    P(ReleaseColorSurfaceTempMemory, (RenderSurfaceBase * surface, int value), (surface, value))             \
    P(ReleaseDepthSurfaceTempMemory, (RenderSurfaceBase * surface, int value), (surface, value))             \
    P(AssignColorSurfaceTempMemory, (RenderSurfaceBase * surface, int a, int b, int c, int d),               \
      (surface, a, b, c, d))                                                                                 \
    P(AssignDepthSurfaceTempMemory, (RenderSurfaceBase * surface, int part, int a, int b, int c, int d),     \
      (surface, part, a, b, c, d))                                                                           \
    P(SetRenderSurfaceScale, (RenderSurfaceBase * surface, float widthScale, float heightScale),             \
      (surface, widthScale, heightScale))                                                                    \
    P(SetDynamicResolutionScale, (const ScaleRecord* scale), (scale))                                        \
    P(ResolveDepthIntoTexture, (RenderSurfaceBase * color, RenderSurfaceBase * depth), (color, depth))       \
    P(PrepareRenderSurfaceForUse, (RenderSurfaceBase * surface, uint32_t flags), (surface, flags))           \
    P(GenerateMips, (RenderSurfaceBase * surface), (surface))                                                \
    P(CopyTexture, (TextureID source, TextureID destination), (source, destination))                         \
    P(SetComputeBufferCounterValue, (ComputeBufferID buffer, uint32_t value), (buffer, value))               \
    P(CopyComputeBufferCount, (ComputeBufferID source, ComputeBufferID destination, uint32_t offset),        \
      (source, destination, offset))                                                                         \
    P(SetRandomWriteTargetTexture, (int index, TextureID texture), (index, texture))                         \
    P(SetRandomWriteTargetBuffer, (int index, ComputeBuffer* buffer), (index, buffer))                       \
    P(ClearRandomWriteTargets, (), ())                                                                       \
    P(DrawNullGeometryIndirect, (int topology, ComputeBufferID args, uint32_t offset),                       \
      (topology, args, offset))                                                                              \
    P(DrawIndexedNullGeometry,                                                                               \
      (int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int startIndex),             \
      (topology, indexBuffer, indexCount, instanceCount, startIndex))                                        \
    P(DrawIndexedNullGeometryIndirect,                                                                       \
      (int topology, GfxBuffer* indexBuffer, ComputeBufferID args, uint32_t offset),                         \
      (topology, indexBuffer, args, offset))                                                                 \
    P(DestroyGpuProgram, (GpuProgram * program), (program))                                                  \
    P(IssueVRDeviceEvent, (int eventId, void* data), (eventId, data))                                        \
    P(DrawBufferBatch, (const GfxBatchDesc& batch), (batch))                                                 \
    P(UpdateSkinBonesBuffer, (ComputeBuffer * buffer, BoneData * bones), (buffer, bones))                    \
    P(SkinMeshOnGPU, (), ())                                                                                 \
    P(ResolveColorSurface, (RenderSurfaceBase * source, RenderSurfaceBase * destination),                    \
      (source, destination))                                                                                 \
    P(DestroyRenderSurfacePlatform, (RenderSurfaceBase * surface), (surface))                                \
    P(GrabIntoRenderTexture,                                                                                 \
      (RenderSurfaceBase * color, RenderSurfaceBase * depth, int x, int y, int width, int height),           \
      (color, depth, x, y, width, height))                                                                   \
    P(RegisterNativeTexture, (TextureID texture, void* native, int kind), (texture, native, kind))           \
    P(UnregisterNativeTexture, (TextureID texture), (texture))                                               \
    P(CopyTextureElement,                                                                                    \
      (TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,    \
       int destinationMip),                                                                                  \
      (source, sourceElement, sourceMip, destination, destinationElement, destinationMip))                   \
    P(CopyTextureRegion,                                                                                     \
      (TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,              \
       TextureID destination, int destinationElement, int destinationMip, int destinationX,                  \
       int destinationY),                                                                                    \
      (source, sourceElement, sourceMip, x, y, width, height, destination, destinationElement,               \
       destinationMip, destinationX, destinationY))                                                          \
    P(DestroyGpuProgramParameters, (GpuProgramParameters * parameters), (parameters))                        \
    P(ResetStereoTarget, (), ())                                                                             \
    P(SyncAsyncResourceUpload, (int timeSliceMs, UploadFence fence), (timeSliceMs, fence))                   \
    P(PrepareComputeTextures, (), ())

#define GFX_PLAIN_UNPAREN(...) __VA_ARGS__
// The arguments after a leading comma, nothing for none: f(a GFX_PLAIN_LEADING_COMMA (b, c)).
#define GFX_PLAIN_LEADING_COMMA(...) __VA_OPT__(, ) __VA_ARGS__

// One value between an argument's type and its record field's type: pointers as the 8-byte pointer
// field (constness is the stream's, not the caller's), integers and enums by value, a byte value
// in its 4-byte slot, identifiers kept in pointer fields widened and narrowed without loss of the
// 32 bits they have, records of the same type copied.
template <class To, class From>
To GfxCommandConvert(const From& value)
{
    using F = std::remove_cv_t<From>;
    if constexpr (std::is_same_v<To, F>)
        return value;
    else if constexpr (std::is_same_v<F, GfxByteSlot>)
        return static_cast<To>(value.value);
    else if constexpr (std::is_same_v<To, GfxByteSlot>)
        return GfxByteSlot{static_cast<uint8_t>(value), {}};
    else if constexpr (std::is_pointer_v<To> && std::is_pointer_v<F>)
        return static_cast<To>(const_cast<void*>(static_cast<const void*>(value)));
    else if constexpr (std::is_pointer_v<To>)
        return reinterpret_cast<To>(static_cast<intptr_t>(value));
    else if constexpr (std::is_pointer_v<F>)
        return static_cast<To>(reinterpret_cast<intptr_t>(value));
    else
        return static_cast<To>(value);
}

// The record of a plain command made from the operation's arguments (aggregate initialisation, so
// no reference ever binds to a packed field).
template <class Record, size_t... I, class... Args>
Record MakeGfxPlainRecordAt(std::index_sequence<I...>, const Args&... args)
{
    using Fields = decltype(GfxRecordFields(std::declval<const Record&>()));
    static_assert(std::tuple_size_v<Fields> == sizeof...(Args),
                  "a plain command's record holds exactly its operation's arguments");
    return Record{GfxCommandConvert<std::tuple_element_t<I, Fields>>(args)...};
}
template <class Record, class... Args>
Record MakeGfxPlainRecord(const Args&... args)
{
    if constexpr (sizeof...(Args) == 0)
        return Record{};
    else
        return MakeGfxPlainRecordAt<Record>(std::index_sequence_for<Args...>{}, args...);
}

// Calls the operation with the arguments converted back from the record's fields, each passed
// through toReal (which turns the client's stand-ins, such as render-surface wrappers, into the real
// device's objects).
template <class Device, class Record, class ToReal, class... Params>
void CallGfxPlainRecord(Device& device, void (Device::*operation)(Params...), const Record& record,
                        ToReal toReal)
{
    if constexpr (sizeof...(Params) == 0)
        (device.*operation)();
    else
    {
        auto fields = GfxRecordFields(record);
        static_assert(std::tuple_size_v<decltype(fields)> == sizeof...(Params),
                      "a plain command's record holds exactly its operation's arguments");
        std::apply([&](const auto&... field)
                   { (device.*operation)(toReal(GfxCommandConvert<std::remove_cvref_t<Params>>(field))...); },
                   fields);
    }
}

// The naming commands: an object, then the name with its terminating zero (length 0: no name).
// N(name, object type).
#define GFX_NAME_COMMANDS(N)                                                                                 \
    N(SetTextureName, TextureID)                                                                             \
    N(SetRenderSurfaceName, RenderSurfaceBase*)                                                              \
    N(SetBufferName, GfxBuffer*)                                                                             \
    N(SetGpuProgramName, GpuProgram*)

// Most streams and draw ranges one DrawBuffers takes.
inline constexpr int kGfxMaxDrawStreams = 4;
// Most attachments, sub-passes and attachment indices (all sub-passes together) one render pass has.
inline constexpr int kGfxMaxPassAttachments = 64;
inline constexpr int kGfxMaxSubPasses = 64;
inline constexpr int kGfxMaxPassIndices = 1024;
// A sub-pass as it travels in the stream; its input, then colour indices follow in one list.
struct GfxSubPassRecord
{
    int32_t inputCount = 0;
    int32_t colorCount = 0;
    int32_t readOnlyDepth = 0;
};
// Most stage bindings and constant-buffer bindings one call sets.
inline constexpr int kGfxMaxStageBindings = 256;
inline constexpr int kGfxMaxConstantBufferBindings = 256;
inline constexpr int kGfxMaxDrawRanges = 65536;
