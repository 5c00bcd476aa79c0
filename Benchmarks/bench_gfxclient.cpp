// The threaded device client against calling the null device directly.
// Command: main-thread time per recorded command over a mix of matrix, state, viewport and draw
// commands while the render thread drains them into the null device (Engine), against the same
// calls as virtual calls on the null device (DirectVirtual). The main thread's stall total (time it
// waited for ring space) is reported as a counter.
// Upload64K: a 64 KiB texture upload carried in place in the ring (Engine) against copying the same
// 64 KiB (Memcpy).
// DisplayListCall: calling a recorded list of 200 commands with 16 patches (Engine) against recording
// the same 200 commands again (Record), main-thread time per list.
//
// Where Command's time goes (perf samples, Release, the render thread draining at the same time).
// Publication no longer fences: the write position is a release store, and the render thread issues
// the process-wide memory barrier before it sleeps (19% of all samples, the main thread's largest
// share, went to the fenced store before). Now, main thread: the viewport record 49% of its
// samples, the draw record 38%, the world matrix 8%, the blend state 2%, the publication 1%. Nearly
// all of it sits on one store each: the line the store goes to holds the last published record,
// which the render thread has just read, so the store waits for the line to come back from the
// other core. That is the cost of the two rules together: every draw publishes (so the render thread
// reads up to the draw, into the line the next commands fill), and the commands cross to another
// thread through memory. Render thread: its dispatch and the records' copies out of the ring 23%
// (the loads miss: the lines were written on the other core a moment before), waiting for more 23%.
// A direct virtual call on the null device touches only its own state.
// Today (medians of 5, real time, load average about 22): 22.9 us against 2.37 us, 9.6x
// (stall_ms=70: the render thread was starved part of the time). The main thread's own samples are
// again nearly all stores into the ring: the viewport record 46% of them, the world matrix 27%, the
// draw 21%; the render thread waits for data 38% of its samples and dispatches the records 46%.
// The rules that cost it stay every draw publishing its position and the commands crossing to
// another thread through the ring.
// The figure moves with the machine: when the render thread is starved (a loaded machine) the main
// thread waits for ring space (stall_ms); when both run, the line transfers set the pace, and they
// cost more when the two threads' cores are far apart. Measure it with `uptime` beside it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kCommandsPerBatch = 1024;

void CommandMix(GfxDevice& device, DeviceBlendState* blend, int batch)
{
    Matrix4x4f world;
    for (int i = 0; i < 16; ++i)
        world[i] = float(i + batch);
    for (int i = 0; i < kCommandsPerBatch; i += 4)
    {
        world[12] = float(i);
        device.SetWorldMatrix(world);
        device.SetBlendState(blend);
        device.SetViewport(RectInt{0, 0, 640 + (i & 7), 480});
        device.DrawNullGeometry(0, 3, 1);
    }
}

DeviceBlendState* MakeBlend(GfxDevice& device)
{
    GfxBlendState desc;
    std::memset(static_cast<void*>(&desc), 0, sizeof(desc));
    return device.CreateBlendState(desc);
}

struct ClientFixture
{
    GfxDeviceNull real;
    std::unique_ptr<GfxDeviceClient> client;
    ClientFixture()
    {
        client = std::make_unique<GfxDeviceClient>(kMemGfxDevice, true, kGfxClientRingSize);
        client->Connect(&real);
    }
};

void BM_Command_Engine(benchmark::State& state)
{
    ClientFixture fixture;
    GfxDevice& device = *fixture.client;
    DeviceBlendState* blend = MakeBlend(device);
    GfxDeviceClient::ResetMainThreadStallTicks();
    int batch = 0;
    for (auto _ : state)
    {
        CommandMix(device, blend, batch++);
        device.FlushCommands(); // a publication point per batch, as a frame has several
    }
    state.SetItemsProcessed(state.iterations() * kCommandsPerBatch);
    state.counters["stall_ms"] = double(GfxDeviceClient::GetMainThreadStallTicks()) * 1e-6;
    device.FinishCommands();
}

void BM_Command_DirectVirtual(benchmark::State& state)
{
    std::unique_ptr<GfxDevice> device = std::make_unique<GfxDeviceNull>();
    DeviceBlendState* blend = MakeBlend(*device);
    int batch = 0;
    for (auto _ : state)
    {
        CommandMix(*device, blend, batch++);
        device->FlushCommands();
    }
    state.SetItemsProcessed(state.iterations() * kCommandsPerBatch);
}

constexpr size_t kUploadBytes = 64 * 1024;

void BM_Upload64K_Engine(benchmark::State& state)
{
    ClientFixture fixture;
    GfxDevice& device = *fixture.client;
    std::vector<uint8_t> bytes(kUploadBytes, 0x5A);
    for (auto _ : state)
        device.UploadTexture2D(1, 2, bytes.data(), int(bytes.size()), 128, 128, 4, 1, 0);
    state.SetBytesProcessed(state.iterations() * int64_t(kUploadBytes));
    state.counters["stall_ms"] = double(GfxDeviceClient::GetMainThreadStallTicks()) * 1e-6;
    device.FinishCommands();
}

void BM_Upload64K_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> bytes(kUploadBytes, 0x5A);
    std::vector<uint8_t> target(kUploadBytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), bytes.data(), kUploadBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kUploadBytes));
}
constexpr int kListCommands = 200;
constexpr int kListPatches = 16;

// 200 commands in groups of four (matrix, blend, viewport or shader values, draw); 16 of the groups
// apply a sheet of one vector instead of a viewport, so the list holds 16 patches.
void Record200(GfxDevice& device, DeviceBlendState* blend, const ShaderPropertySheet* sheets)
{
    Matrix4x4f world;
    for (int i = 0; i < kListCommands; i += 4)
    {
        world[12] = float(i);
        device.SetWorldMatrix(world);
        device.SetBlendState(blend);
        const int group = i / 4;
        if (group % 3 == 0 && group / 3 < kListPatches)
            device.ApplyShaderPropertiesCopied(sheets[group / 3]);
        else
            device.SetViewport(RectInt{0, 0, 640, 480});
        device.DrawNullGeometry(0, 3, 1);
    }
}

// The recorded sheets (one vector each) and the call's sheet holding all 16 vectors.
struct ListSheets
{
    ShaderPropertySheet recorded[kListPatches];
    ShaderPropertySheet call;
    ListSheets()
    {
        for (int i = 0; i < kListPatches; ++i)
        {
            const float value[1][4] = {{float(i), 1, 2, 3}};
            recorded[i].SetVectors(100 + i, value, 1);
            const float current[1][4] = {{float(i), -1, -2, -3}};
            call.SetVectors(100 + i, current, 1);
        }
    }
};

// Main-thread time only: the render thread's replay of the same 200 commands is the same in both
// rows (recording ends by running the new list once), so each batch of lists is drained with the
// timer paused.
constexpr int kListsPerBatch = 16;

void BM_DisplayListCall_Engine(benchmark::State& state)
{
    ClientFixture fixture;
    GfxDeviceClient& device = *fixture.client;
    DeviceBlendState* blend = MakeBlend(device);
    ListSheets sheets;
    device.BeginRecording();
    Record200(device, blend, sheets.recorded);
    ThreadedDisplayList* list = nullptr;
    device.EndRecording(&list, sheets.call);
    if (list == nullptr || list->GetPatchCount(GfxPatchKind::Vector) != size_t(kListPatches))
    {
        state.SkipWithError("the list does not hold 16 patches");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kListsPerBatch; ++i)
            device.CallDisplayList(list, &sheets.call);
        state.PauseTiming();
        device.FinishCommands();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kListsPerBatch);
    device.FinishCommands();
    list->Release();
}

void BM_DisplayListCall_Record(benchmark::State& state)
{
    ClientFixture fixture;
    GfxDeviceClient& device = *fixture.client;
    DeviceBlendState* blend = MakeBlend(device);
    ListSheets sheets;
    for (auto _ : state)
    {
        for (int i = 0; i < kListsPerBatch; ++i)
        {
            device.BeginRecording();
            Record200(device, blend, sheets.recorded);
            ThreadedDisplayList* list = nullptr;
            device.EndRecording(&list, sheets.call);
            benchmark::DoNotOptimize(list);
            list->Release();
        }
        state.PauseTiming();
        device.FinishCommands();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kListsPerBatch);
    device.FinishCommands();
}
} // namespace

BENCHMARK(BM_Command_Engine)->Name("BM_Command/Engine")->UseRealTime();
BENCHMARK(BM_Command_DirectVirtual)->Name("BM_Command/DirectVirtual")->UseRealTime();
BENCHMARK(BM_Upload64K_Engine)->Name("BM_Upload64K/Engine")->UseRealTime();
BENCHMARK(BM_Upload64K_Memcpy)->Name("BM_Upload64K/Memcpy")->UseRealTime();

BENCHMARK(BM_DisplayListCall_Engine)->Name("BM_DisplayListCall/Engine");
BENCHMARK(BM_DisplayListCall_Record)->Name("BM_DisplayListCall/Record");

BENCHMARK_MAIN();
