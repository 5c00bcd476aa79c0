#pragma once
// What the OpenGL ES device's tests share: the version the driver is held to in this run (ctest
// runs every GL test at ES 3.2, 3.0 and 2.0) and the back buffer as a target setup.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

inline bool DriverHeldToES2()
{
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && override[0] == '2';
}
inline bool DriverIsES32()
{
    return std::getenv("MESA_GLES_VERSION_OVERRIDE") == nullptr;
}
// The level every driver of the run has: ES 2.0 when held to it, else ES 3.0.
inline GLContextLevel DriverLevel()
{
    return DriverHeldToES2() ? kGLContextLevelES20 : kGLContextLevelES30;
}

// The device's back buffer with the given load action for colour and depth.
inline RenderTargetSetup BackBufferTarget(GfxDeviceGLES& device, RenderBufferLoadAction load)
{
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    setup.colorCount = 1;
    setup.colorLoadAction[0] = load;
    setup.depthLoadAction = load;
    return setup;
}

// A values buffer in the layout's order: value records, then the empty texture, buffer and
// stage-binding blocks.
struct ValuesBuilder
{
    GpuValuesBuffer buffer{kMemGfxDevice};
    void Word(uint32_t w)
    {
        const size_t at = buffer.size();
        buffer.resize(at + 4);
        std::memcpy(buffer.data() + at, &w, 4);
    }
    void Floats(std::initializer_list<float> values)
    {
        for (float f : values)
        {
            uint32_t w;
            std::memcpy(&w, &f, 4);
            Word(w);
        }
    }
    void Record(int index, int count) { Word(uint32_t(count) << 16 | uint32_t(index)); }
    void EndSection() { Word(0xFFFF); }
    void Tail()
    {
        Word(0);
        Word(0xFFFFFFFFu);
        Word(0);
    }
};

// One program of both stages: position and colour attributes, the colour times the uniform _Tint.
inline constexpr char kTintedTriangleGlsl[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "varying lowp vec4 vColor;\n"
    "uniform vec4 _Tint;\n"
    "void main() { gl_Position = _glesVertex; vColor = _glesColor * _Tint; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 vColor;\n"
    "void main() { gl_FragColor = vColor; }\n"
    "#endif\n";
