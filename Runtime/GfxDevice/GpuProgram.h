#pragma once
// GPU programs: the device's object for one compiled shader variant, the shared creation by
// program type and renderer, the pre-filter that tells the shader loader which variants to skip,
// and the creation output with its parameter layouts.
//
// Program type codes (int32, as stored in compiled shader data): 2..8 the OpenGL-family programs
// (built when the device lists the type among its supported ones), 23 and 24 the Metal programs,
// 1, 9..12, 15..22 and 25 other platforms' programs (no program, no message); 0, 13, 14, 26 and
// above, and negative codes, are unrecognised (a warning, no program).
//
// The OpenGL ES and Metal devices install the factories that build their programs; until a factory
// is installed those types build nothing. Programs are created on the thread that loads shaders.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuParameterLayout.h"

inline constexpr int kGpuProgramSlotCount = 15;
// The device's kind for a fragment program that cannot be drawn without a vertex program of the
// pass; a pass whose vertex stage found nothing falls back to the error shader instead. The OpenGL
// ES and Metal programs carry kind 0.
inline constexpr int32_t kGpuProgramKindNeedsVertexStage = 6;

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram() = default;
    virtual bool IsSupported() const { return !notSupported; }

    int32_t first = -1;
    bool notSupported = false;
    bool second = false;
    int32_t third = 1;
    int32_t slotIndices[kGpuProgramSlotCount];
    int32_t kind = 0; // set by the device that creates it
    // The stages (bit per GfxProgramStage) this program supplies when it is bound, for a device
    // whose one program covers several stages; 0: the stage of the slot it is bound in (slot s is
    // stage s + 1). Set by the device that creates it.
    uint8_t stageMask = 0;
};

// A Metal program without code.
class GpuProgramDummyMetal final : public GpuProgram
{
};

struct ShaderSource
{
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct CreateGpuProgramOutput
{
    GpuParameterLayout* extraParameters = nullptr;
    uint32_t loaderWord = 0;
    void* pointer = nullptr;
    int32_t slotIndices[kGpuProgramSlotCount] = {};
    GpuParameterLayout parameters;
    uint32_t deviceWords[8] = {};
    uint8_t deviceFlag = 0;

    CreateGpuProgramOutput() { InitCreateGpuProgramOutput(*this); }
    ~CreateGpuProgramOutput() { DestroyCreateGpuProgramOutput(*this); }
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    friend void InitCreateGpuProgramOutput(CreateGpuProgramOutput& output);
    friend void DestroyCreateGpuProgramOutput(CreateGpuProgramOutput& output);
};
void InitCreateGpuProgramOutput(CreateGpuProgramOutput& output);
// Frees extraParameters when present and empties the parameters.
void DestroyCreateGpuProgramOutput(CreateGpuProgramOutput& output);
// A fresh layout in extraParameters (the previous one, if any, is freed first).
GpuParameterLayout& NewGpuParameterLayout(CreateGpuProgramOutput& output);

// The device programs' factories; null removes one.
using GpuProgramFactory = GpuProgram* (*)(int programType, const ShaderSource& source,
                                          CreateGpuProgramOutput& output);
void SetGlesGpuProgramFactory(GpuProgramFactory factory);
void SetMetalGpuProgramFactory(GpuProgramFactory factory);

// The shared creation (the device operation's base behaviour): a new program or null.
GpuProgram* CreateGpuProgram(int programType, const ShaderSource& source, CreateGpuProgramOutput& output);
// True when the shader loader drops the variant without asking the device.
bool IsGpuProgramTypeSkipped(int programType);

inline constexpr char kUnrecognisedGpuProgramTypeText[] =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
    "asset from an old Durez version.";
