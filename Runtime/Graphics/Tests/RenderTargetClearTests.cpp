#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTargetClear.h"

namespace
{
// A null device with a settable viewport, target size and scissor that records clears and scissor
// changes as text.
class ClearDevice : public GfxDeviceNull
{
public:
    void Clear(uint32_t flags, const ColorRGBAf&, float, int stencil) override
    {
        calls.push_back("clear " + std::to_string(flags) + " " + std::to_string(stencil));
    }
    RectInt GetViewport() override { return viewport; }
    int GetCurrentTargetWidth() override { return 64; }
    int GetCurrentTargetHeight() override { return 32; }
    void SetScissorRect(const RectInt& rect) override
    {
        scissor = rect;
        scissorOn = true;
        calls.push_back("scissor " + std::to_string(rect.x) + "," + std::to_string(rect.width));
    }
    void DisableScissor() override
    {
        scissorOn = false;
        calls.push_back("no scissor");
    }
    bool IsScissorEnabled() override { return scissorOn; }
    RectInt GetScissorRect() override { return scissor; }
    void ImmediateBegin(GfxPrimitiveType, uint32_t) override { calls.push_back("quad"); }
    int GetStereoActiveEye() const override { return eye; }

    int eye = 0; // the eye setting (3: stereo does not matter)
    RectInt viewport{0, 0, 64, 32};
    RectInt scissor;
    bool scissorOn = false;
    std::vector<std::string> calls;
};

TEST(RenderTargetClear, ThroughTheDeviceWithTheScissorOrDrawn)
{
    const RectInt full{0, 0, 64, 32};
    const RectInt part{8, 4, 16, 16};
    const struct
    {
        const char* label;
        RectInt viewport;
        bool scissorOn, scissoredClears, quadClears;
        int stereoMode;
        std::vector<std::string> calls;
    } kCases[] = {
        {"full", full, false, true, false, 0, {"clear 7 3"}},
        {"part, scissor off", part, false, true, false, 0, {"scissor 8,16", "clear 7 3", "no scissor"}},
        {"part, scissor kept", part, true, true, false, 0, {"scissor 8,16", "clear 7 3", "scissor 1,2"}},
        // Drawn, and without a clear shader nothing happens.
        {"part without scissored clears", part, false, false, false, 0, {}},
        {"the device asks for drawn clears", full, false, true, true, 0, {}},
        {"single-pass stereo", full, false, true, false, 1, {}},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps savedCaps = caps;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        ClearDevice device;
        device.viewport = c.viewport;
        device.scissor = RectInt{1, 1, 2, 2};
        device.scissorOn = c.scissorOn;
        device.SetSinglePassStereo(c.stereoMode);
        caps.hasClearScissored = c.scissoredClears;
        caps.usesQuadClears = c.quadClears;
        ClearRenderTarget(device, 7, ColorRGBAf(), 1.0f, 3);
        EXPECT_EQ(device.calls, c.calls);
    }
    // Eye setting 3: stereo does not matter.
    ClearDevice device;
    device.SetSinglePassStereo(1);
    device.eye = 3;
    caps = savedCaps;
    ClearRenderTarget(device, 1, ColorRGBAf(), 1.0f, 0);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"clear 1 0"}));
    caps = savedCaps;
}

TEST(RenderTargetClear, StripsBecomeListsKeepingTheWinding)
{
    const struct
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> list;
    } kCases[] = {
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}}, // positions 1 and 2 degenerate, 3 odd
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},       {{0, 1}, {}}, {{}, {}}, {{5, 5, 5, 5}, {}},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(CountStripTriangles32(c.strip.data(), c.strip.size()), c.list.size() / 3);
        std::vector<uint32_t> out(c.list.size() + 1, 99u);
        EXPECT_EQ(DestripifyIndices32(c.strip.data(), c.strip.size(), out.data()), c.list.size());
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + ptrdiff_t(c.list.size())), c.list);
        EXPECT_EQ(out.back(), 99u); // nothing past the triangles
        std::vector<uint16_t> strip16(c.strip.begin(), c.strip.end());
        dynamic_array<uint16_t> list16(kMemTempAlloc);
        list16.push_back(7);
        AppendDestripified16(strip16.data(), strip16.size(), list16);
        ASSERT_EQ(list16.size(), c.list.size() + 1);
        EXPECT_EQ(list16[0], 7);
        for (size_t i = 0; i < c.list.size(); ++i)
            EXPECT_EQ(list16[i + 1], c.list[i]);
        EXPECT_EQ(CountStripTriangles16(strip16.data(), strip16.size()), c.list.size() / 3);
    }
}
} // namespace
