// The deferred loop's G-buffer format choice as a device's format table reports what it renders.

#include <algorithm>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "Runtime/Camera/Component/CameraDeferredHost.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int kRGB10A2 = 75;
constexpr int kBGR10A2 = 78;

// The wide format is taken exactly where the device reports rendering into RGB10A2: the table's
// render bit (bit 3), not another usage whose bit number is the render mask's value (8).
TEST(CameraDeferredHost, TheGBufferTakesTheWideFormatWhereTheDeviceRendersIt)
{
    struct Case
    {
        const char* what;
        int format;     // the one format whose usages are set
        uint32_t usage; // its usage bits
        bool wide;
    };
    const Case cases[] = {
        {"nothing reported", kRGB10A2, 0u, false},
        {"rendering only", kRGB10A2, kFormatUsageRender, true},
        {"sampling and rendering", kRGB10A2, kFormatUsageSample | kFormatUsageRender, true},
        {"sampling only", kRGB10A2, kFormatUsageSample, false},
        {"bit 8 only (the render mask read as a bit number)", kRGB10A2, 1u << 8, false},
        {"every usage but rendering", kRGB10A2, ~kFormatUsageRender, false},
        {"rendering of the blue-first format only", kBGR10A2, kFormatUsageRender, false},
    };
    auto caps = std::make_unique<GraphicsCaps>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(caps->formatCaps), std::end(caps->formatCaps), 0u);
        caps->formatCaps[c.format] = c.usage;
        EXPECT_EQ(CameraDeferredGBufferTakesWideFormat(*caps), c.wide);
    }
}
} // namespace
