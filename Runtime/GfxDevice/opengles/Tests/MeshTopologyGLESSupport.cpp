/*
 * Builds a device with one tinted program and draws frames with it for callers that see only the
 * GfxDevice interface. Creation installs the device as the current one, compiles the program and
 * records the tint once; each frame then binds the same program and values. Calls go create, begin
 * frame, draw, end frame, and finally destroy. The state lives in one heap object that the caller
 * owns and must destroy.
 */
#include "Runtime/GfxDevice/opengles/Tests/MeshTopologyGLESSupport.h"

#include <memory>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Math/Color.h"

struct MeshTopologyDevice
{
    int size = 0;
    // True only when creation made the registry or the maps itself, so that destruction leaves
    // alone what was there before.
    bool ownsRegistry = false;
    bool ownsMaps = false;
    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<CreateGpuProgramOutput> output;
    std::unique_ptr<GlslGpuProgramGLES> program;
    GfxDeviceGLES::GlslShaderBindGLES bind;
    ValuesBuilder values;
};

MeshTopologyDevice* CreateMeshTopologyDevice(int size)
{
    auto made = std::make_unique<MeshTopologyDevice>();
    made->size = size;
    made->ownsRegistry = CreatePropertyNameRegistry();
    made->ownsMaps = !AreBuiltinParamNameMapsBuilt();
    BuildBuiltinParamNameMaps();
    made->device.reset(new GfxDeviceGLES());
    if (!made->device->Init(DriverLevel(), size, size))
    {
        ADD_FAILURE() << "no OpenGL ES device on the driver";
        // The half-built object goes through the normal destroy path, which copes with a program
        // that was never made.
        DestroyMeshTopologyDevice(made.release());
        return nullptr;
    }
    SetGfxDevice(made->device.get());
    made->output = std::make_unique<CreateGpuProgramOutput>();
    made->program =
        std::make_unique<GlslGpuProgramGLES>(*made->device, kTintedTriangleGlsl, *made->output, "Test");
    const int32_t tint = FastPropertyNameFromString("_Tint");
    // Stays at -1 when the program has no _Tint parameter, which counts as a failed build below.
    int index = -1;
    for (size_t i = 0; i < made->output->parameters.values.size(); ++i)
        if (made->output->parameters.values[i].nameId == tint)
            index = int(i);
    if (!made->program->IsSupported() || index < 0)
    {
        ADD_FAILURE() << "the tinted program cannot be built";
        DestroyMeshTopologyDevice(made.release());
        return nullptr;
    }
    made->values.Record(index, 1);
    made->values.Floats({1.0f, 0.5f, 0.0f, 1.0f});
    made->values.EndSection();
    made->values.Tail();
    return made.release();
}

// The program was built on the device, so it goes first; the device is uninstalled before it is
// deleted. Null is accepted.
void DestroyMeshTopologyDevice(MeshTopologyDevice* device)
{
    if (device == nullptr)
        return;
    device->program.reset();
    SetGfxDevice(nullptr);
    device->device.reset();
    if (device->ownsMaps)
        DestroyBuiltinParamNameMaps();
    if (device->ownsRegistry)
        DestroyPropertyNameRegistry();
    delete device;
}

GfxDevice& MeshTopologyGfxDevice(MeshTopologyDevice& device)
{
    return *device.device;
}

void MeshTopologyBeginFrame(MeshTopologyDevice& device)
{
    device.device->BeginFrame();
    device.device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The bind data points into the MeshTopologyDevice, so it outlives this call and is still
    // valid when the caller draws.
    device.bind.parameters = &device.output->parameters;
    device.bind.values = &device.values.buffer;
    const GpuProgram* programs[1] = {device.program.get()};
    device.device->SetShadersThreadable(programs, &device.bind, 1);
}

bool MeshTopologyEndFrame(MeshTopologyDevice& device, std::vector<uint8_t>& pixels)
{
    // Four bytes a pixel: a size of 64 gives 16384 bytes.
    pixels.assign(size_t(device.size) * size_t(device.size) * 4, 0);
    const bool read = device.device->ReadbackPixels(0, 0, device.size, device.size, pixels.data(),
                                                    device.size, device.size, 0, 0);
    device.device->EndFrame();
    return read;
}
