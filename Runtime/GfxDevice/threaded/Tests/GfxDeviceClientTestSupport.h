/*
 * Runs one piece of work against any GfxDevice, so the same function can drive a
 * RecordingGfxDevice directly or a GfxDeviceClient in front of one, and the call logs can then be
 * compared line by line. ClientRun owns a recording device and the client connected to it. The
 * direct run supplies the expected log. With a render thread the log may be read only after
 * FinishCommands, which is why RunWorkload ends with that call. The sheet helpers supply seeded
 * shader values, so that in a display list a recorded value can be told from one patched in at the
 * call.
 */
#pragma once
// What the device client's tests share: a client over a recording device, the workloads every mode
// must log alike, and the comparison of two call logs.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ComputeShaderKernels.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/BatchSourceMesh.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/threaded/GfxCommandWalker.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxShaderPropertyLanes.h"
#include "Runtime/GfxDevice/threaded/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/BytePattern.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace GfxClientTests
{
// Clears a description in place, spare bytes included.
template <class T>
inline void Zero(T& value)
{
    // The memset also wipes what default member initialisers had set, so a caller that wants the
    // default field values back has to construct the object again in place.
    std::memset(static_cast<void*>(&value), 0, sizeof(value));
}

// Element i is seed + i / 4, so MatrixOf(2) runs from 2 to 5.75. The sixteen elements differ,
// which makes a shifted or swapped one visible.
inline Matrix4x4f MatrixOf(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = seed + float(i) * 0.25f;
    return m;
}

// A made-up address the recording device only names.
template <class T>
T FakePointer(int n)
{
    // Neighbouring values of n lie 64 bytes apart: n = 1 gives 0x10040. Nothing lives there, so
    // the pointer may be compared or overwritten but not dereferenced.
    return reinterpret_cast<T>(static_cast<uintptr_t>(0x10000 + n * 64));
}

inline void PluginCallback(int, void*) {}

// One frame of mixed work; textureBytes picks the upload's size (in place or streamed by the ring).
inline void RunWorkload(GfxDevice& device, int frames, size_t textureBytes)
{
    // These sources live outside the frame loop, so they outlast the recorded calls that take
    // them: FinishCommands at the end comes before their destruction.
    std::vector<uint8_t> texture = BytePattern(textureBytes, 3);
    std::vector<uint8_t> persistent = BytePattern(4096, 5);
    std::vector<uint8_t> constants = BytePattern(96, 9);
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    std::vector<uint8_t> contents = BytePattern(64, 11);
    device.InitializeBuffer(buffer, contents.data(), 0);
    for (int frame = 0; frame < frames; ++frame)
    {
        device.BeginFrame();
        GfxBlendState blend;
        Zero(blend);
        // The factor cycles through 0, 1 and 2, so from the fourth frame on a description repeats
        // and has to give the state object made earlier.
        blend.srcBlend[0] = uint8_t(frame % 3);
        GfxDepthState depth;
        Zero(depth);
        depth.depthWrite = true;
        depth.depthFunc = 4;
        GfxRasterState raster;
        Zero(raster);
        raster.cullMode = 2;
        GfxStencilState stencil;
        Zero(stencil);
        device.SetBlendState(device.CreateBlendState(blend));
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetRasterState(device.CreateRasterState(raster));
        // The description is the same in each frame and only the reference changes, so one state
        // object serves the whole run.
        device.SetStencilState(device.CreateStencilState(stencil), frame);
        device.SetViewport(RectInt{0, 0, 640 + frame, 480});
        device.SetScissorRect(RectInt{1, 2, 3, 4});
        device.Clear(1, ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), 1.0f, 0);
        device.SetWorldMatrix(MatrixOf(float(frame)));
        device.SetViewMatrix(MatrixOf(2.0f));
        device.SetProjectionMatrix(MatrixOf(3.0f));
        device.SetOddNegativeScale(frame % 2 == 1);
        GfxTextureParam textures[2];
        textures[1].textureID = frame;
        device.SetTextures(0, 2, textures);
        GfxTextureSamplerParams sampler;
        sampler.anisoLevel = frame;
        device.SetTextureParams(7, sampler);
        device.UpdateConstantBuffer(5, 96, constants.data(), 96);
        // Null data with size 0 covers the update that brings no bytes, as the upload to texture
        // 201 does below.
        device.UpdateConstantBuffer(6, 16, nullptr, 0);
        device.UploadTexture2D(100 + frame, 2, texture.data(), int(texture.size()), 32, 32, 4, 1, 0);
        device.UploadTexture2D(200, 2, persistent.data(), int(persistent.size()), 32, 32, 4, 1, 1);
        device.UploadTexture2D(201, 2, nullptr, 0, 0, 0, 4, 1, 0);
        // The returned memory has to be filled before EndBufferWrite. Bytes 16 to 47 lie inside
        // the 64-byte buffer.
        void* target = device.BeginBufferWrite(buffer, 16, 32);
        std::memset(target, frame, 32);
        device.EndBufferWrite(buffer, 32);
        device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
        device.ImmediateColor(1, 0, 0, 1);
        device.ImmediateVertex(0, 1, 2);
        device.ImmediateEnd();
        device.DrawNullGeometry(0, 3, 1);
        // This array ends with the loop body, while the render thread may run the callback command
        // later, so the client has to take the bytes during the call.
        uint8_t pluginData[6] = {1, 2, 3, 4, 5, uint8_t(frame)};
        device.InsertCallbackWithData(&PluginCallback, 9, pluginData, sizeof(pluginData));
        device.SetGlobalDepthBias(0.5f, float(frame));
        device.BeginProfileEvent(nullptr, frame);
        device.EndProfileEvent(nullptr, frame);
        // With eight frames this runs at frames 3 and 7. The pixels are read straight after the
        // call, so it has to wait for the render thread in the middle of a stream. Byte i is
        // expected to be i * 7 + frame, which makes shot[5] 38 at frame 3.
        if (frame % 4 == 3)
        {
            std::vector<uint8_t> shot(16 * 4);
            EXPECT_TRUE(device.CaptureScreenshot(frame, 0, 4, 4, shot.data()));
            EXPECT_EQ(shot[5], uint8_t(5 * 7 + frame));
        }
        device.EndFrame();
        device.PresentFrame();
    }
    device.DeleteBuffer(buffer);
    device.FinishCommands();
}

// The first line where two call logs part, for a readable failure.
inline std::string FirstDifference(const std::vector<std::string>& got,
                                   const std::vector<std::string>& expected)
{
    for (size_t i = 0; i < got.size() || i < expected.size(); ++i)
    {
        const std::string a = i < got.size() ? got[i] : "(end)";
        const std::string b = i < expected.size() ? expected[i] : "(end)";
        if (a != b)
            return "line " + std::to_string(i) + ": got " + a + ", expected " + b;
    }
    return "none";
}

// One client over its own recording device, so each run starts with an empty log and fresh state
// objects.
struct ClientRun
{
    RecordingGfxDevice device;
    std::unique_ptr<GfxDeviceClient> client;

    ClientRun(bool threaded, size_t ringSize)
    {
        client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, threaded, ringSize);
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(client->Connect(&device));
    }
    // The client has to go before the device: its destructor still runs the commands recorded so
    // far on that device and joins the render thread.
    ~ClientRun() { client.reset(); }
};

// Runs the workload through a client without a thread and through the render thread; each run must
// log what the direct run logged.
template <class Workload>
inline void ExpectTheLogThroughEveryClient(const std::vector<std::string>& expected, Workload workload)
{
    for (const bool threaded : {false, true})
    {
        ClientRun run(threaded, 64 << 10);
        workload(*run.client);
        EXPECT_EQ(run.device.Log(), expected)
            << "threaded=" << threaded << ", " << FirstDifference(run.device.Log(), expected);
    }
}
// The replayable part of a frame: nothing in it is marked as not replayable.
inline void ReplayablePart(GfxDevice& device, int seed)
{
    GfxRasterState raster;
    Zero(raster);
    raster.cullMode = seed;
    // Creating the state comes first, so its line is the first in the log.
    // ARecordedListCalledTwiceLogsItsPartTwice skips exactly that line for the second replay.
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetViewport(RectInt{seed, 0, 320, 240});
    device.Clear(3, ColorRGBAf(0, 0, 0, 1), 1.0f, seed);
    device.SetWorldMatrix(MatrixOf(float(seed)));
    std::vector<uint8_t> constants = BytePattern(40, uint8_t(seed));
    device.UpdateConstantBuffer(2, 40, constants.data(), 40);
    device.ImmediateBegin(GfxPrimitiveType::Triangles, 1);
    device.ImmediateVertex(1, 2, 3);
    device.ImmediateEnd();
    device.DrawNullGeometry(0, 6, 2);
}

// Takes a position read earlier with LogSize; from may equal the log's size, which gives an empty
// result, but must not exceed it.
inline std::vector<std::string> Tail(const std::vector<std::string>& log, size_t from)
{
    return std::vector<std::string>(log.begin() + std::ptrdiff_t(from), log.end());
}

inline constexpr int32_t kPatchFloats = 11, kPatchVector = 12, kPatchMatrix = 13, kPatchTexture = 14,
                         kPatchBuffer = 15;
// The low part is the index in the device's built-in table: this name stands for vectors[5], and a
// two-element value for vectors[5] and vectors[6], the entries SetPatchBuiltins writes.
inline constexpr int32_t kPatchBuiltinVector = int32_t(0x40000000u | 5u);
// Index 2 of the built-in matrices. The top bit is set, so the name is negative as an int32_t.
inline constexpr int32_t kPatchBuiltinMatrix = int32_t(0x80000000u | 2u);

// What a matrix patch is filled with when the call's sheet does not hold the matrix.
inline constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The sheet a list is recorded with: four floats, a vector, a matrix, a texture, a buffer and two
// built-ins (two vectors, one matrix), each value seeded so a stale one shows.
inline ShaderPropertySheet RecordedSheet(float seed)
{
    // Seed 50 gives the floats 50 to 53, the vector (50, -50, 100, 0.5), texture 150 and buffer
    // 0x5032.
    ShaderPropertySheet sheet;
    const float floats[4] = {seed, seed + 1, seed + 2, seed + 3};
    sheet.SetFloats(kPatchFloats, floats, 4);
    const float vector[1][4] = {{seed, -seed, 2 * seed, 0.5f}};
    sheet.SetVectors(kPatchVector, vector, 1);
    const Matrix4x4f matrix = MatrixOf(seed);
    sheet.SetMatrices(kPatchMatrix, reinterpret_cast<const float(*)[16]>(matrix.m_Data), 1);
    sheet.SetTexture(kPatchTexture, int32_t(seed) + 100, 2);
    sheet.SetBuffer(kPatchBuffer, intptr_t(seed) + 0x5000);
    const float builtins[2][4] = {{seed, seed, seed, seed}, {-seed, -seed, -seed, -seed}};
    sheet.SetVectors(kPatchBuiltinVector, builtins, 2);
    sheet.SetMatrices(kPatchBuiltinMatrix, reinterpret_cast<const float(*)[16]>(matrix.m_Data), 1);
    return sheet;
}

inline void SetPatchBuiltins(GfxDevice& device, float seed)
{
    // Writes the table in place and records no command, so a list sees these values only if its
    // call picks them up. PatchCaseSheets repeats the same numbers and has to change with them.
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[5] = Vector4f(seed, 1, 2, 3);
    builtins.vectors[6] = Vector4f(4, seed, 5, 6);
    builtins.matrices[2] = MatrixOf(seed * 3);
}

} // namespace GfxClientTests
