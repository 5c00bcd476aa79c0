// Pass application and what runs beside it each frame. ReadbackUpdate1000: the read-back manager's
// update over 1,000 finished requests (each asked of the device, its callback run, moved to the
// completed list) against the same work as a loop over a vector of records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"

namespace
{
constexpr int kRequests = 1000;

// Every copy has finished by the time the update asks.
class FinishedReadbackDevice : public GfxDeviceNull
{
public:
    void RequestAsyncReadbackData(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest&) override
    {
        data->status = 0;
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData*, bool) override {}
};

int64_t g_Calls = 0;
const AsyncReadbackCallbackHooks kHooks{
    [](void* delegate) -> void* { return delegate; },
    [](void* handle) -> void* { return handle; },
    [](void*) {},
    [](void*, const AsyncGPUReadbackRequest&) { ++g_Calls; },
    [](void*, const AsyncGPUReadbackRequest&) { ++g_Calls; },
};
char kDelegate[] = "callback";

void BM_ReadbackUpdate1000_Engine(benchmark::State& state)
{
    FinishedReadbackDevice device;
    SetGfxDevice(&device);
    SetAsyncReadbackCallbackHooks(&kHooks);
    {
        AsyncReadbackManager manager;
        alignas(16) static uint8_t gpuBuffer[16];
        const AsyncReadbackBufferSource buffer{reinterpret_cast<GfxBuffer*>(gpuBuffer), 1, 64, 4};
        for (auto _ : state)
        {
            state.PauseTiming();
            manager.Update(); // recycles the last round
            for (int i = 0; i < kRequests; ++i)
            {
                const AsyncGPUReadbackRequest request = manager.RequestBuffer(&buffer, 64, 0);
                request.node->callback.handle = kDelegate; // held as an in-flight request would be
            }
            state.ResumeTiming();
            manager.Update();
        }
    }
    SetAsyncReadbackCallbackHooks(nullptr);
    SetGfxDevice(nullptr);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

struct PlainRecord
{
    GfxAsyncReadbackData* data = nullptr;
    void* delegate = nullptr;
};

// The same work over a vector: each record's device data asked of the device, its callback run,
// the record moved to a completed vector. Building the records is outside the timing, as the
// requests are for the engine.
void BM_ReadbackUpdate1000_VectorLoop(benchmark::State& state)
{
    FinishedReadbackDevice device;
    GfxDevice& asDevice = device;
    std::vector<GfxAsyncReadbackData*> datas;
    for (int i = 0; i < kRequests; ++i)
    {
        datas.push_back(device.CreateAsyncReadbackData());
        datas.back()->status = 0;
    }
    std::vector<PlainRecord> active;
    std::vector<PlainRecord> completed;
    active.reserve(kRequests);
    completed.reserve(kRequests);
    void (*invoke)(void*, const AsyncGPUReadbackRequest&) = kHooks.invoke;
    for (auto _ : state)
    {
        state.PauseTiming();
        completed.clear();
        active.clear();
        for (int i = 0; i < kRequests; ++i)
            active.push_back({datas[size_t(i)], kDelegate});
        state.ResumeTiming();
        for (PlainRecord& record : active)
        {
            asDevice.UpdateAsyncReadbackData(record.data, false);
            if (record.data->status != 1)
            {
                invoke(record.delegate, AsyncGPUReadbackRequest());
                completed.push_back(record);
            }
        }
        active.clear();
        benchmark::DoNotOptimize(completed.data());
    }
    for (GfxAsyncReadbackData* data : datas)
        device.DeleteAsyncReadbackData(data);
    state.SetItemsProcessed(state.iterations() * kRequests);
}
} // namespace

BENCHMARK(BM_ReadbackUpdate1000_Engine)->Name("BM_ReadbackUpdate1000/Engine");
BENCHMARK(BM_ReadbackUpdate1000_VectorLoop)->Name("BM_ReadbackUpdate1000/VectorLoop");
BENCHMARK_MAIN();
