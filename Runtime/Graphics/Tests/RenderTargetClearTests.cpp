/*
 * Checks how a render target clear is carried out, how triangle strips are turned into lists, and
 * how a texture's native pointer is looked up. The clear tests hand ClearRenderTarget or
 * ClearWithQuad a null device that logs calls as text, then compare the whole log, so order counts
 * as much as content. Which route a clear takes depends on the device's viewport and stereo state
 * and on the global graphics caps, which the tests change and put back. The drawn route also needs
 * a shader from the registered query, so the fixture sets that up and clears it again before its
 * device goes away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTargetClear.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// A null device with a settable viewport, target size and scissor that records clears and scissor
// changes as text.
class ClearDevice : public GfxDeviceNull
{
public:
    void Clear(uint32_t flags, const ColorRGBAf&, float, int stencil) override
    {
        // Only flags and stencil are logged; a wrong colour or depth passed to a direct clear
        // would not show in these tests.
        calls.push_back("clear " + std::to_string(flags) + " " + std::to_string(stencil));
    }
    RectInt GetViewport() override { return viewport; }
    // Together with the height this gives the 64 by 32 target that the default viewport covers
    // exactly. A smaller viewport such as 8,4,16,16 counts as a part.
    int GetCurrentTargetWidth() override { return 64; }
    int GetCurrentTargetHeight() override { return 32; }
    void SetScissorRect(const RectInt& rect) override
    {
        scissor = rect;
        scissorOn = true;
        // The log holds x and width only, so {8, 4, 16, 16} reads "scissor 8,16". The full
        // rectangle stays in the field for GetScissorRect.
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
    void ImmediateColor(float r, float g, float b, float a) override
    {
        calls.push_back("colour " + Numbers({r, g, b, a}));
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        calls.push_back("vertex " + Numbers({x, y, z}));
    }
    void ImmediateEnd() override { calls.push_back("end"); }
    void SetRasterState(const DeviceRasterState* state) override
    {
        GfxDeviceNull::SetRasterState(state);
        // The state must come from CreateRasterState below, since the opaque pointer is cast back
        // to the description it really points at.
        calls.push_back("cull " + std::to_string(reinterpret_cast<const GfxRasterState*>(state)->cullMode));
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& desc) override
    {
        rasters.push_back(desc);
        // The handle is the address of the stored copy. Appending to a deque leaves earlier
        // elements in place, so handles given out before stay usable; a vector could move them.
        return reinterpret_cast<DeviceRasterState*>(&rasters.back());
    }
    void SetWireframe(bool on) override
    {
        wireframe = on;
        calls.push_back(on ? "wireframe on" : "wireframe off");
    }
    bool GetWireframe() override { return wireframe; }
    int GetStereoActiveEye() const override { return eye; }

    int eye = 0; // the eye setting (3: stereo does not matter)
    RectInt viewport{0, 0, 64, 32};
    RectInt scissor;
    bool scissorOn = false;
    bool wireframe = false;
    std::vector<std::string> calls;
    std::deque<GfxRasterState> rasters; // stable addresses

private:
    static std::string Numbers(std::initializer_list<float> values)
    {
        // Values are scaled by ten and cut towards zero, which keeps the text free of float
        // formatting: 0.25 becomes 2 and -100 becomes -1000.
        std::string text;
        for (float v : values)
            text += (text.empty() ? "" : ",") + std::to_string(int(v * 10.0f));
        return text;
    }
};

// A direct clear logs "clear"; a partial viewport wraps it in a scissor that is afterwards
// switched off or set back to the caller's. The drawn cases expect an empty log because no clear
// shader query is set here, which also proves that no direct clear was issued instead.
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
    // This is a reference to the global caps, so the cases below change what ClearRenderTarget
    // sees. The copy on the next line is what allows them to be restored.
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps savedCaps = caps;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.label);
        ClearDevice device;
        device.viewport = c.viewport;
        // Differs from both viewports, so "scissor 1,2" in the log can only be the caller's
        // rectangle coming back.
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
    // The same stereo mode made the last table case take the drawn route with eye 0. With eye 3
    // the direct clear is expected again.
    device.SetSinglePassStereo(1);
    device.eye = 3;
    caps = savedCaps;
    ClearRenderTarget(device, 1, ColorRGBAf(), 1.0f, 0);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"clear 1 0"}));
    caps = savedCaps;
}

// Each window of three indices is a triangle, dropped when two indices match. At odd positions the
// first two are swapped to keep the facing: 0,1,2,3 gives 0,1,2 and then 2,1,3 instead of 1,2,3.
// Dropped windows still count for the parity.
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
        // One extra slot holding 99 exposes a write past the end, and keeps the buffer non-empty
        // for strips that yield no triangles.
        std::vector<uint32_t> out(c.list.size() + 1, 99u);
        EXPECT_EQ(DestripifyIndices32(c.strip.data(), c.strip.size(), out.data()), c.list.size());
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + ptrdiff_t(c.list.size())), c.list);
        EXPECT_EQ(out.back(), 99u); // nothing past the triangles
        std::vector<uint16_t> strip16(c.strip.begin(), c.strip.end());
        dynamic_array<uint16_t> list16(kMemTempAlloc);
        // An element already in the list shows that the 16-bit version appends and does not
        // overwrite, hence the offset of one in the checks below.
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

namespace
{
// The query is a plain function without arguments, so the shader a test builds has to reach it
// through this variable.
Shader* g_TestClearShader = nullptr;
Shader* TestClearShader()
{
    return g_TestClearShader;
}

// ClearWithQuad over a clear shader built in the test: eight passes that differ by their cull mode.
class ClearWithQuadTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        CreateShaderTagRegistry();
        SetGfxDevice(&device);
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        // The query goes first so that nothing can reach the shader while it is being destroyed.
        // The device is detached only after the base teardown and the builtin cleanup, and the tag
        // registry, created after the base setup, goes last.
        SetClearShaderQuery(nullptr);
        g_TestClearShader = nullptr;
        GetGraphicsCaps() = m_SavedCaps;
        CallRuntimeTypeCleanups();
        ShaderTest::TearDown();
        ShaderCleanupBuiltins();
        SetGfxDevice(nullptr);
        DestroyShaderTagRegistry();
    }
    Shader* MakeClearShader(int passes)
    {
        Shader* shader = MakeShader("Hidden/Test Clear");
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Hidden/Test Clear";
        SerializedSubShader subShader;
        for (int i = 0; i < passes; ++i)
        {
            SerializedPass pass = MakeVertexFragmentPass();
            // The cull mode cycles 0, 1, 2 with the pass index, which lets the logged "cull" line
            // tell which pass was chosen. Passes 7, 2 and 3 give 1, 2 and 0.
            pass.m_State.culling.val = float(i % 3);
            subShader.m_Passes.push_back(pass);
        }
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeFromLoad(kAwakeFromCode);
        return shader;
    }

    ClearDevice device;

private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(ClearWithQuadTest, APartOfTheTargetWithoutScissoredClearsIsDrawnWithTheClearShader)
{
    g_TestClearShader = MakeClearShader(8);
    ASSERT_NE(g_TestClearShader->GetCompiledForm(), nullptr);
    SetClearShaderQuery(&TestClearShader);
    GetGraphicsCaps().hasClearScissored = false;
    device.viewport = RectInt{8, 4, 16, 16};
    // Starts switched on so that the final "wireframe on" shows the caller's setting being
    // restored.
    device.wireframe = true;
    Matrix4x4f projection;
    // An unusual projection, so that one left behind by the quad drawing would fail the comparison
    // at the end of each case.
    Matrix4x4SetOrtho(projection, -2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 50.0f);
    device.SetProjectionMatrix(projection);
    const struct
    {
        uint32_t flags;
        const char* cull; // of pass (flags & 7)
    } kCases[] = {{7, "cull 1"}, {2, "cull 2"}, {0x0B, "cull 0"}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.flags);
        // One device serves all the cases, so the log is emptied before each.
        device.calls.clear();
        ClearRenderTarget(device, c.flags, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(device.calls,
                  (std::vector<std::string>{c.cull, "wireframe off", "quad", "colour 5,2,10,10",
                                            "vertex 0,0,-1000", "vertex 0,10,-1000", "vertex 10,10,-1000",
                                            "vertex 10,0,-1000", "end", "wireframe on"}));
        // The caller's matrices are back.
        EXPECT_EQ(
            std::memcmp(device.GetProjectionMatrix().m_Data, projection.m_Data, sizeof(projection.m_Data)),
            0);
    }
}

TEST_F(ClearWithQuadTest, AClearShaderWithoutEightPassesDrawsNothing)
{
    g_TestClearShader = MakeClearShader(7);
    // Without this check a shader that failed to build would also give an empty log, and the test
    // would pass for the wrong reason.
    ASSERT_NE(g_TestClearShader->GetCompiledForm(), nullptr);
    SetClearShaderQuery(&TestClearShader);
    // Flags 7 would select pass 7, while seven passes end at index 6. Calling ClearWithQuad
    // directly leaves viewport and caps out of the decision.
    ClearWithQuad(device, 7, ColorRGBAf());
    EXPECT_TRUE(device.calls.empty());
}
} // namespace

namespace
{
// A device with one native texture.
class NativeTextureDevice : public GfxDeviceNull
{
public:
    void* GetNativeTexturePointer(TextureID texture) override
    {
        // Logged before the comparison, so failed lookups are recorded too.
        asked.push_back(texture);
        return texture == known ? &native : nullptr;
    }
    TextureID known = 0;
    int native = 0;
    std::vector<TextureID> asked;
};

class NativeTexturePointerTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        ShaderTest::TearDown();
        // The device is a member of the fixture, so it is unset here before it is destroyed, but
        // after the base teardown has run with it in place.
        SetGfxDevice(nullptr);
    }
    NativeTextureDevice device;
};

TEST_F(NativeTexturePointerTest, TheDeviceAnswersForTheTexturesID)
{
    Object* first = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                          kCreateObjectDefault);
    Object* second = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    produced.push_back(first);
    produced.push_back(second);
    const Texture& a = *static_cast<Texture2D*>(first);
    const Texture& b = *static_cast<Texture2D*>(second);
    // With equal IDs the device would answer for both textures, and the null expected for the
    // first could not hold.
    ASSERT_NE(a.GetTextureID(), b.GetTextureID());
    device.known = b.GetTextureID();
    EXPECT_EQ(GetNativeTexturePointer(a), nullptr);
    EXPECT_EQ(GetNativeTexturePointer(b), &device.native);
    EXPECT_EQ(device.asked, (std::vector<TextureID>{a.GetTextureID(), b.GetTextureID()}));
}
} // namespace
