/*
 * Turns a program type code and shader bytes into a GPU program for the active renderer, or null
 * when that renderer cannot run the type. Creation picks a branch by code range and hands the work
 * to a factory installed beforehand by the OpenGL or Metal side, while the skip test applies the
 * same renderer and capability checks without building anything. The creation output carries slot
 * indices and parameter layouts back to the caller and owns its optional extra layout.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Plain pointers without synchronisation, so installing a factory must not overlap a creation on
// another thread.
GpuProgramFactory g_GlesFactory = nullptr;
GpuProgramFactory g_MetalFactory = nullptr;

bool IsOpenGLFamily(GfxDeviceRenderer renderer)
{
    return renderer == GfxDeviceRenderer::OpenGLES20 || renderer == GfxDeviceRenderer::OpenGLES3 ||
           renderer == GfxDeviceRenderer::OpenGLCore;
}

GfxDeviceRenderer CurrentRenderer()
{
    // The real device takes precedence; the current device is asked only when there is no real
    // one.
    GfxDevice* device = RealGfxDevicePtr();
    if (device == nullptr)
        device = GetGfxDevicePtr();
    return device != nullptr ? device->GetRenderer() : GfxDeviceRenderer::Null;
}

void CopySlots(GpuProgram& program, const CreateGpuProgramOutput& output)
{
    for (int i = 0; i < kGpuProgramSlotCount; ++i)
        program.slotIndices[i] = output.slotIndices[i];
}
} // namespace

GpuProgram::GpuProgram()
{
    for (int32_t& slot : slotIndices)
        slot = -1;
}

// Overwrites extraParameters without freeing it, so an output that already owns a layout must go
// through DestroyCreateGpuProgramOutput first.
void InitCreateGpuProgramOutput(CreateGpuProgramOutput& output)
{
    output.extraParameters = nullptr;
    output.loaderWord = 0;
    output.pointer = nullptr;
    for (int32_t& slot : output.slotIndices)
        slot = 0;
    output.slotIndices[0] = -1;
    InitGpuParameterLayout(output.parameters);
    for (uint32_t& word : output.deviceWords)
        word = 0;
    output.deviceFlag = 0;
}

void DestroyCreateGpuProgramOutput(CreateGpuProgramOutput& output)
{
    if (output.extraParameters != nullptr)
    {
        DestroyGpuParameterLayout(*output.extraParameters);
        delete output.extraParameters;
        // Cleared so that a second destroy, or the destructor after an explicit call, does not
        // delete the layout twice.
        output.extraParameters = nullptr;
    }
    DestroyGpuParameterLayout(output.parameters);
}

// The output keeps ownership, and the returned reference dies with the next call or the output's
// destruction.
GpuParameterLayout& NewGpuParameterLayout(CreateGpuProgramOutput& output)
{
    if (output.extraParameters != nullptr)
    {
        DestroyGpuParameterLayout(*output.extraParameters);
        delete output.extraParameters;
    }
    output.extraParameters = new GpuParameterLayout();
    InitGpuParameterLayout(*output.extraParameters);
    return *output.extraParameters;
}

void SetGlesGpuProgramFactory(GpuProgramFactory factory)
{
    g_GlesFactory = factory;
}

void SetMetalGpuProgramFactory(GpuProgramFactory factory)
{
    g_MetalFactory = factory;
}

GpuProgram* CreateGpuProgram(int programType, const ShaderSource& source, CreateGpuProgramOutput& output)
{
    const GfxDeviceRenderer renderer = CurrentRenderer();
    if (programType >= 2 && programType <= 8)
    {
        // The family test comes first, so capabilities are consulted only under an OpenGL
        // renderer.
        if (!IsOpenGLFamily(renderer) || !GetGraphicsCaps().SupportsProgramType(programType) ||
            g_GlesFactory == nullptr)
            return nullptr;
        return g_GlesFactory(programType, source, output);
    }
    if (programType >= 15 && programType <= 22)
        return nullptr;
    if (programType == 23 || programType == 24)
    {
        if (renderer != GfxDeviceRenderer::Metal)
            return nullptr;
        GpuProgram* program = nullptr;
        // Type 23 with no bytes succeeds even without a factory; type 24 with no bytes still goes
        // to the factory.
        if (programType == 23 && source.size == 0)
            program = new GpuProgramDummyMetal();
        else if (g_MetalFactory != nullptr)
            program = g_MetalFactory(programType, source, output);
        // Replaces the constructor's -1 entries; with an untouched output, slot 0 stays -1 and
        // slots 1 to 14 become 0.
        if (program != nullptr)
            CopySlots(*program, output);
        return program;
    }
    if (programType == 1 || (programType >= 9 && programType <= 12) || programType == 25)
        return nullptr;
    WarningString(kUnrecognisedGpuProgramTypeText);
    return nullptr;
}

bool IsGpuProgramTypeSkipped(int programType)
{
    const GfxDeviceRenderer renderer = CurrentRenderer();
    if (renderer == GfxDeviceRenderer::Null)
        return false;
    // Not skipped, so that creation is reached and logs its warning for these codes.
    if (programType == 0 || programType >= 26 || programType < 0)
        return false;
    if (programType >= 2 && programType <= 8)
        return !(IsOpenGLFamily(renderer) && GetGraphicsCaps().SupportsProgramType(programType));
    // Installed factories are not considered: under Metal, type 24 is kept even if creation then
    // returns null.
    if (programType == 23 || programType == 24)
        return renderer != GfxDeviceRenderer::Metal;
    return true;
}
