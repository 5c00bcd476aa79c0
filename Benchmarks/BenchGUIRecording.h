#pragma once
// The managed GUI's benchmarks on the recording device: the OpenGL ES device (750 x 1334, ES 3.0)
// with its entry points recorded and not run (GLCallRecorder, Record mode), so only the engine's side
// of a repaint is measured; the GUI's built-in shaders found by name through the script mapper as the
// player finds them. RecordedRepaint sends one repaint (its layout pass, then its repaint pass) and
// runs the finalizers the pass left, as the player's frame ends (measured), then ends the device frame
// on the driver outside the measured time. Without the finalizers, every object a pass left waiting
// for one stayed in the heap with all it references, and each collection marked more.
//
// Main thread only; the device is kept to the process's end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Benchmarks/BenchDescribedShader.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderTimeValues.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "ScriptingRuntime/Finalizers.h"

struct BenchGUIRecordingDevice
{
    std::unique_ptr<GfxDeviceGLES> device;

    static bool Fail(const char* program, const char* what)
    {
        std::fprintf(stderr, "%s: %s\n", program, what);
        return false;
    }

    // The GUI's built-in shaders, found by name through the script mapper as the player finds them.
    static bool RegisterGUIShaders()
    {
        auto* mapper = static_cast<ScriptMapper*>(ProduceObjectFromType(
            nullptr, ScriptMapper::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (mapper == nullptr)
            return false;
        SetManagerInContext(kManagerScriptMapper, mapper);
        for (bool (*build)(DescribedShaderAsset&, std::string&) :
             {&BuildInternalGUITextureShader, &BuildInternalGUITextureClipShader,
              &BuildInternalGUITextureBlitShader, &BuildInternalGUITextureClipTextShader,
              &BuildInternalGUIRoundedRectShader})
        {
            DescribedShaderAsset asset;
            std::string error;
            Shader* shader = build(asset, error) ? BenchLoadShaderAsset(asset) : nullptr;
            if (shader == nullptr || !shader->IsSupported())
                return false;
            NameToObjectMapInsert(mapper->GetShaders(), PPtr<Shader>(shader),
                                  core::string(shader->GetName()));
        }
        NameToObjectMapRebuild(mapper->GetShaders());
        return true;
    }

    // The device made current with the GUI's shaders; false (the reason printed) without them.
    bool Start(const char* program)
    {
        setenv("LP_NUM_THREADS", "1", 0);
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        if (!device->Init(kGLContextLevelES30, 750, 1334))
            return Fail(program, "no OpenGL ES 3.0 context");
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        SetShaderTimeSource([] { return ShaderTimeInputs{1.0, 1.0f / 60.0f, 1.0f / 60.0f, 1.0}; });
        InitializeBuiltinTextures();
        device->BeginFrame();
        if (!RegisterGUIShaders())
            return Fail(program, "the GUI shaders do not build");
        return true;
    }

    // As the player ends a frame: its drawing ended (the dynamic buffers' frame advanced, so their
    // chunks are counted per frame again), then the device's frame.
    void NextFrame()
    {
        EndFrameDrawingOfDevice(*device);
        device->EndFrame();
        device->BeginFrame();
    }

    // A few repaints on the driver: what a first use makes (programs, buffers, materials) is never
    // made while recording.
    void WarmUp()
    {
        for (int i = 0; i < 3; ++i)
        {
            IMGUIRepaintDisplay(0);
            scripting::FinalizersRun();
            NextFrame();
        }
    }

    // One repaint (its layout pass, then its repaint pass) on the recording device; the draws.
    std::uint64_t RecordedRepaint(benchmark::State& state)
    {
        device->ResetFrameStats();
        {
            GLCallRecorder recorder(device->Api().Entry().gl, GLCallRecorder::Mode::Record, false);
            IMGUIRepaintDisplay(0);
        }
        if (scripting::FinalizersPending())
            scripting::FinalizersRun();
        const std::uint64_t draws = device->GetFrameStats().drawCalls;
        state.PauseTiming();
        device->InvalidateState(); // the device's shadow holds what the driver never saw
        NextFrame();
        state.ResumeTiming();
        return draws;
    }
};
