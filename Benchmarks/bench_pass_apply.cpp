// Pass application and what runs beside it each frame.
// ApplyPassCached: one material pass (vertex and fragment variants; a colour, a float, a built-in
// vector and a texture) re-applied with an unchanged state key on a recording device. Engine:
// PassApply (variant selection, values written from the material's and the global sheet with the
// texture fallbacks, the cached states and stencil reference found by key).
// DirectDeviceCalls: the same programs bound with values written from the same sheets by the same
// writer, then the four state objects (made once) set directly.
// ReadbackUpdate1000: the read-back manager's update over 1,000 finished requests (each asked of the
// device, its callback run, moved to the completed list) against the same work as a loop over a
// vector of records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
constexpr int kRequests = 1000;

// Keeps what it is given as a recording device would: the bound programs, the first byte of each
// stage's values, the states and the reference.
class RecordingPassDevice : public GfxDeviceNull
{
public:
    DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return Token<DeviceBlendState>(1); }
    DeviceDepthState* CreateDepthState(const GfxDepthState&) override { return Token<DeviceDepthState>(2); }
    DeviceRasterState* CreateRasterState(const GfxRasterState&) override
    {
        return Token<DeviceRasterState>(3);
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState&) override
    {
        return Token<DeviceStencilState>(4);
    }
    void SetBlendState(const DeviceBlendState* state) override { last[0] = state; }
    void SetDepthState(const DeviceDepthState* state) override { last[1] = state; }
    void SetRasterState(const DeviceRasterState* state) override { last[2] = state; }
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        last[3] = state;
        stencilRef = ref;
    }
    GpuProgram* CreateGpuProgram(int, const ShaderSource&, CreateGpuProgramOutput&) override
    {
        return new GpuProgram();
    }
    void DestroyGpuProgram(GpuProgram* program) override { delete program; }
    void SetShadersThreadable(const GpuProgram* const* programs, const void* values, int count) override
    {
        const GfxShaderStageBind* binds = static_cast<const GfxShaderStageBind*>(values);
        for (int i = 0; i < count && i < 2; ++i)
        {
            bound[i] = programs[i];
            firstValueByte[i] =
                binds[i].values != nullptr && !binds[i].values->empty() ? (*binds[i].values)[0] : 0;
        }
    }

    const void* last[4] = {};
    const GpuProgram* bound[2] = {};
    uint8_t firstValueByte[2] = {};
    int stencilRef = 0;

private:
    template <typename T>
    static T* Token(uintptr_t value)
    {
        return reinterpret_cast<T*>(value * 16);
    }
};

struct PassFixture
{
    bool Start()
    {
        if (!IsPropertyNameRegistryCreated() && !CreatePropertyNameRegistry())
            return false;
        SetGfxDevice(&device);
        pass = NEW_WITH_LABEL(ShaderScript::Pass, kMemShader)();
        for (int stage : {int(kShaderStageVertex), int(kShaderStageFragment)})
        {
            ShaderScript::Program* program = ShaderScript::Program::Create(kMemShader, 1, stage);
            ShaderScript::SubProgram* sub = NEW_WITH_LABEL(ShaderScript::SubProgram, kMemShader)();
            sub->gpuProgramType = 5;
            sub->vertexInputChannels = 0x9;
            GpuParameterLayout& layout = sub->parameters;
            if (stage == kShaderStageVertex)
                AddValueParameter(layout, "_MainTex_ST", 0, 0, 0, 4, -1, -1, nullptr);
            else
            {
                AddValueParameter(layout, "_Color", 0, 0, 0, 4, -1, -1, nullptr);
                AddValueParameter(layout, "_Fade", 1, 0, 0, 1, -1, -1, nullptr);
                AddValueParameter(layout, "_Time", 2, 0, 0, 4, -1, -1, nullptr);
                AddTextureParameter(layout, "_MainTex", 0, 0, false, 2, nullptr);
            }
            FinishParameterLayout(layout);
            program->AddSubProgram(sub);
            pass->programs.programs[stage] = program;
        }
        pass->state.blend[0].srcBlend = PassStateValue{0.0f, FastPropertyNameFromString("_SrcBlend")};
        pass->state.blend[0].destBlend = PassStateValue{0.0f, FastPropertyNameFromString("_DstBlend")};
        pass->state.stencilRef = PassStateValue{0.0f, FastPropertyNameFromString("_StencilRef")};
        material.SetVector(FastPropertyNameFromString("_Color"), 1, 0.5f, 0.25f, 1);
        material.SetFloat(FastPropertyNameFromString("_Fade"), 0.75f);
        material.SetFloat(FastPropertyNameFromString("_SrcBlend"), 5);
        material.SetFloat(FastPropertyNameFromString("_DstBlend"), 10);
        material.SetFloat(FastPropertyNameFromString("_StencilRef"), 3);
        material.SetVector(FastPropertyNameFromString("_MainTex_ST"), 1, 1, 0, 0);
        material.SetTexture(FastPropertyNameFromString("_MainTex"), 77, 2);
        PassStateFindGlobalDependence(pass->state, material);
        // The direct calls' states and programs, made once as a renderer would keep them.
        blend = device.CreateBlendState(PassStateBlendDesc(pass->state, &material, nullptr));
        depth = device.CreateDepthState(GfxDepthState());
        raster = device.CreateRasterState(GfxRasterState());
        stencil = device.CreateStencilState(GfxStencilState());
        ShaderScript::SubProgram* chosen[kPassProgramSlotCount] = {};
        PassFindSubPrograms(pass->programs, 0, ShaderKeywordSet(), chosen);
        for (int i = 0; i < 2; ++i)
        {
            subs[i] = chosen[i + 1];
            if (subs[i] == nullptr || subs[i]->GetGpuProgram() == nullptr)
                return false;
            programs[i] = subs[i]->GetGpuProgram();
            binds[i].parameters = &subs[i]->parameters;
            binds[i].values = &values[i];
        }
        return true;
    }

    RecordingPassDevice device;
    ShaderScript::Pass* pass = nullptr;
    ShaderPropertySheet material;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    ShaderScript::SubProgram* subs[2] = {};
    const GpuProgram* programs[2] = {};
    GfxShaderStageBind binds[2];
    GpuValuesBuffer values[2] = {GpuValuesBuffer(kMemShader), GpuValuesBuffer(kMemShader)};
};

void BM_ApplyPassCached_Engine(benchmark::State& state)
{
    PassFixture* f = LazyBenchmarkFixture<PassFixture>(state, "the pass could not be made");
    if (f == nullptr)
        return;
    const ShaderKeywordSet keywords;
    for (auto _ : state)
        benchmark::DoNotOptimize(PassApply(f->device, *f->pass, 7, nullptr, keywords, f->material, nullptr));
    if (f->device.stencilRef != 3 || f->device.bound[1] == nullptr)
        state.SkipWithError("the pass was not applied");
    state.SetItemsProcessed(state.iterations());
}

void BM_ApplyPassCached_DirectDeviceCalls(benchmark::State& state)
{
    PassFixture* f = LazyBenchmarkFixture<PassFixture>(state, "the pass could not be made");
    if (f == nullptr)
        return;
    const ShaderPropertySheet* global = &GetGlobalShaderProperties();
    const ParameterLookup lookup{&f->material, global, nullptr, 0};
    GfxDevice& device = f->device;
    GfxThreadableDevice& threadable = f->device;
    for (auto _ : state)
    {
        for (int i = 0; i < 2; ++i)
        {
            f->values[i].resize_uninitialized(0);
            WriteParameterValues(f->subs[i]->parameters, lookup, f->values[i], nullptr);
        }
        threadable.SetShadersThreadable(f->programs, f->binds, 2);
        device.SetBlendState(f->blend);
        device.SetDepthState(f->depth);
        device.SetRasterState(f->raster);
        device.SetStencilState(f->stencil, 3);
    }
    state.SetItemsProcessed(state.iterations());
}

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

BENCHMARK(BM_ApplyPassCached_Engine)->Name("BM_ApplyPassCached/Engine");
BENCHMARK(BM_ApplyPassCached_DirectDeviceCalls)->Name("BM_ApplyPassCached/DirectDeviceCalls");
BENCHMARK(BM_ReadbackUpdate1000_Engine)->Name("BM_ReadbackUpdate1000/Engine");
BENCHMARK(BM_ReadbackUpdate1000_VectorLoop)->Name("BM_ReadbackUpdate1000/VectorLoop");
BENCHMARK_MAIN();
