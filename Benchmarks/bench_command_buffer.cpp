// Replaying a command buffer against making its calls by hand.
//
// CommandBufferRun/Engine: one buffer of 1,000 SetGlobalVector commands (50 property names) and 100
// DrawMesh commands (a cube, one material of the lit sample shader, its first pass, a matrix each)
// executed as a camera event would run it: preparation (objects resolved, the mesh draws built),
// the stream, the device state restored, teardown. It runs on the recording device: the OpenGL ES
// device with its entry points recorded and not run (GLCallRecorder, Record mode), so only the
// engine's side is measured.
// CommandBufferRun/DirectDeviceCalls: the same 1,000 vectors set into the global sheet and the same
// 100 draws (world matrix, the pass applied with the material, the cube's draw) with every object
// already at hand, on the same recording device.
// Items are commands (1,100 per run). Both cases end the device frame on the driver outside the
// measured time after each run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Benchmarks/BenchDescribedShader.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/RuntimeStatic.h"

bool BenchMakeCommandBuffer(Material& material, int vectors, int draws);
void BenchRunCommandBuffer();
void BenchRunDirectCalls(GfxDevice& device);

namespace
{
constexpr int kVectors = 1000;
constexpr int kDraws = 100;
constexpr int kSide = 64;

struct CommandBufferFixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    Material* material = nullptr;

    bool Start()
    {
        setenv("LP_NUM_THREADS", "1", 0);
        InitializeRuntimeStatics();
        if (!InitializeEngineClassList())
            return Fail("the engine classes could not be registered");
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        if (!device->Init(kGLContextLevelES30, kSide, kSide))
            return Fail("no OpenGL ES 3.0 context");
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
        InitializeBuiltinTextures();
        device->BeginFrame();
        Shader* shader = BenchLoadDescribedShader(std::string(SAMPLE_SHADERS) + "/sample-lit.json");
        if (shader == nullptr || !shader->IsSupported())
            return Fail("the lit shader does not build");
        material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
        if (material == nullptr)
            return Fail("no material");
        if (!BenchMakeCommandBuffer(*material, kVectors, kDraws))
            return Fail("the command buffer could not be recorded");
        // A few runs of each side on the driver first: what a first use makes (programs, buffers)
        // is never made while recording.
        for (int i = 0; i < 3; ++i)
        {
            BenchRunCommandBuffer();
            BenchRunDirectCalls(*device);
            NextFrame();
        }
        return true;
    }

    static bool Fail(const char* what)
    {
        std::fprintf(stderr, "bench_command_buffer: %s\n", what);
        return false;
    }

    template <class Body>
    uint64_t Recorded(benchmark::State& state, Body body)
    {
        device->ResetFrameStats();
        {
            GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::Record, false);
            body();
        }
        const uint64_t draws = device->GetFrameStats().drawCalls;
        state.PauseTiming();
        device->InvalidateState(); // the device's shadow holds what the driver never saw
        NextFrame();
        state.ResumeTiming();
        return draws;
    }

    void NextFrame()
    {
        device->EndFrame();
        device->BeginFrame();
    }
};

CommandBufferFixture* Fixture(benchmark::State& state)
{
    return LazyBenchmarkFixture<CommandBufferFixture>(
        state, "the OpenGL ES device or the command buffer could not be made");
}

void BM_CommandBufferRun_Engine(benchmark::State& state)
{
    CommandBufferFixture* f = Fixture(state);
    if (f == nullptr)
        return;
    uint64_t draws = 0;
    for (auto _ : state)
        draws = f->Recorded(state, [] { BenchRunCommandBuffer(); });
    state.counters["draws_per_run"] = double(draws);
    state.SetItemsProcessed(state.iterations() * int64_t(kVectors + kDraws));
}

void BM_CommandBufferRun_DirectDeviceCalls(benchmark::State& state)
{
    CommandBufferFixture* f = Fixture(state);
    if (f == nullptr)
        return;
    uint64_t draws = 0;
    for (auto _ : state)
        draws = f->Recorded(state, [f] { BenchRunDirectCalls(*f->device); });
    state.counters["draws_per_run"] = double(draws);
    state.SetItemsProcessed(state.iterations() * int64_t(kVectors + kDraws));
}
} // namespace

BENCHMARK(BM_CommandBufferRun_Engine)->Name("BM_CommandBufferRun/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandBufferRun_DirectDeviceCalls)
    ->Name("BM_CommandBufferRun/DirectDeviceCalls")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
