#pragma once
// A test fixture with an OpenGL ES device on the driver (64 x 64, at the level the run's driver
// has) and what its programs need: the property-name registry and the built-in parameter name maps,
// each made only when absent and taken down again. Derived fixtures release the GL objects they made
// before calling TearDown. Pixels are read from the device's current target as 0xRRGGBBAA. Also
// the vertex layout of the drawing tests.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Tests/MemoryLabelLeakListener.h"

// Vertices of a float2 position (channel 0) and a float4 colour (channel 3) in one stream.
inline VertexChannelsInfo PositionColorLayout()
{
    VertexChannelsInfo layout;
    const uint8_t position[4] = {0, 0, 0, 2};
    const uint8_t color[4] = {0, 8, 0, 4};
    std::memcpy(layout.channels[0], position, 4);
    std::memcpy(layout.channels[3], color, 4);
    return layout;
}

class GLESDeviceOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ownsRegistry = CreatePropertyNameRegistry();
        ownsMaps = !AreBuiltinParamNameMapsBuilt();
        BuildBuiltinParamNameMaps();
        device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(device->Init(DriverLevel(), 64, 64));
    }
    void TearDown() override
    {
        device.reset();
        if (ownsMaps)
            DestroyBuiltinParamNameMaps();
        if (ownsRegistry)
            DestroyPropertyNameRegistry();
    }
    // 0 when the pixel cannot be read.
    uint32_t Pixel(int x, int y)
    {
        uint8_t p[4] = {};
        if (!device->ReadbackPixels(x, y, 1, 1, p, 1, 1, 0, 0))
            return 0;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    // Every channel within 1.
    static bool Near(uint32_t a, uint32_t b)
    {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 1)
                return false;
        return true;
    }
    // Begins a frame and clears the target to opaque black.
    void ClearBlack()
    {
        device->BeginFrame();
        device->Clear(kGLClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    }

    bool ownsRegistry = false;
    bool ownsMaps = false;
    std::unique_ptr<GfxDeviceGLES> device;
};
