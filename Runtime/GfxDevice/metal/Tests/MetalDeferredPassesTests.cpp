// The deferred shading and legacy deferred passes on the Metal device, read from the kit's
// recording: the G-buffer's four colour targets bound over one depth and stencil surface (made as a
// render texture with 24-bit depth asks for it), the marks the G-buffer and the legacy base pass
// write, the light buffer bound over the same depth and stencil without clearing them, and the
// stencil, depth and cull states of each light's stencil pre-pass and light draw as the light pass
// sets them (ExecuteDeferredLightDraw).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Camera/RenderLoops/DeferredLights.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestSupport.h"

namespace
{
const char kShaders[] = "vertex float4 vert(uint id [[vertex_id]]) { return 0; }\n"
                        "fragment half4 frag(float4 p [[position]]) { return half4(1); }\n";

// The graphics format a render texture with 24-bit depth asks the device for (D24 UNorm S8 UInt).
constexpr int kDepthStencilGraphicsFormat = 92;
constexpr int kTargetSize = 16;
constexpr int kDimension2D = 2;

// Metal's compare functions and stencil operations, as the kit records them.
constexpr uint32_t kMetalEqual = 2;
constexpr uint32_t kMetalLess = 1;
constexpr uint32_t kMetalGreaterEqual = 6;
constexpr uint32_t kMetalNotEqual = 5;
constexpr uint32_t kMetalAlways = 7;
constexpr uint32_t kMetalKeep = 0;
constexpr uint32_t kMetalZero = 1;
constexpr uint32_t kMetalReplace = 2;
constexpr uint32_t kMetalInvert = 5;
// Metal's cull modes: none, front, back.
constexpr int64_t kMetalCullNone = 0;
constexpr int64_t kMetalCullFront = 1;
constexpr int64_t kMetalCullBack = 2;

// One draw's state as the encoder received it.
struct RecordedDraw
{
    mtl::DepthStencilSettings depthStencil;
    int64_t stencilReference = -1;
    int64_t cullMode = -1;
};

class MetalDeferredPasses : public ::testing::Test
{
protected:
    // The first cleared pass over the G-buffer's targets in the process leaves one allocation that
    // outlives the device and the kit's reset (made once, kept for the process); drawing one such
    // pass before the tests puts it in every test's baseline.
    static void SetUpTestSuite()
    {
        MetalDeferredPasses warm;
        warm.SetUp();
        if (warm.device != nullptr && warm.depth != nullptr)
        {
            warm.Bind(warm.GBufferTargets(), false);
            warm.device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
            warm.device->DrawNullGeometry(0, 3, 1);
        }
        warm.TearDown();
    }
    void TestBody() override {}
    void SetUp() override
    {
        device = StartMetalDevice();
        ASSERT_NE(device, nullptr);
        vertex = MakeMetalProgram(kGpuProgramTypeMetalVertex, "vert", kShaders);
        fragment = MakeMetalProgram(kGpuProgramTypeMetalFragment, "frag", kShaders);
        ASSERT_TRUE(vertex && fragment);
        const GpuProgram* programs[2] = {vertex.get(), fragment.get()};
        MetalShaderBind binds[2];
        binds[0].parameters = &vertexLayout;
        binds[1].parameters = &fragmentLayout;
        device->SetShadersThreadable(programs, binds, 2);
        depth = device->CreateRenderDepthSurface(40, kTargetSize, kTargetSize, 1, kDimension2D,
                                                 kDepthStencilGraphicsFormat, 0);
        ASSERT_NE(depth, nullptr);
    }
    void TearDown() override
    {
        for (RenderSurfaceBase*& surface : colors)
            device->DestroyRenderSurface(surface);
        device->DestroyRenderSurface(depth);
        vertex.reset();
        fragment.reset();
        StopMetalDevice(device);
    }

    // A colour surface asked for as a render texture of the format asks for it (its graphics format).
    RenderSurfaceBase* Color(int renderTextureFormat)
    {
        RenderSurfaceBase* surface = device->CreateRenderColorSurface(
            TextureID(int(10 + colors.size())), kTargetSize, kTargetSize, 1, 1, kDimension2D,
            GetGraphicsFormatForRenderTextureFormat(renderTextureFormat, false), 0);
        colors.push_back(surface);
        return surface;
    }
    // The G-buffer's four colour targets in the formats the loop makes them in.
    std::vector<RenderSurfaceBase*> GBufferTargets()
    {
        std::vector<RenderSurfaceBase*> targets;
        for (int i = 0; i < 4; ++i)
            targets.push_back(
                Color(DeferredGBufferTarget(i, false, DeferredShadowMaskMode::None, true).colorFormat));
        return targets;
    }
    // Binds the colour surfaces over the shared depth and stencil surface.
    void Bind(const std::vector<RenderSurfaceBase*>& targets, bool loadDepth)
    {
        RenderTargetSetup setup;
        for (size_t i = 0; i < targets.size(); ++i)
        {
            setup.color[i] = targets[i];
            targets[i]->loadAction = kLoadActionLoad;
        }
        setup.colorCount = int(targets.size());
        setup.depth = depth;
        depth->loadAction = loadDepth ? kLoadActionLoad : kLoadActionDontCare;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
    }
    std::vector<mtl::RecordedCommand> Commands()
    {
        return device->CommandState().renderEncoder.recordedCommands();
    }
    static std::vector<mtl::RecordedCommand> Named(const std::vector<mtl::RecordedCommand>& all,
                                                   const std::string& name)
    {
        return RecordedCommandsNamed(all, name);
    }
    // Draws three vertices and reads back what the encoder was given for them: the depth-stencil
    // state it recorded last (the device's state for its current depth and stencil states), the
    // stencil reference and the cull mode.
    RecordedDraw Draw()
    {
        device->DrawNullGeometry(0, 3, 1);
        RecordedDraw out;
        const std::vector<mtl::RecordedCommand> all = Commands();
        const std::vector<mtl::RecordedCommand> states = Named(all, "setDepthStencilState:");
        const std::vector<mtl::RecordedCommand> refs = Named(all, "setStencilReferenceValue:");
        const std::vector<mtl::RecordedCommand> culls = Named(all, "setCullMode:");
        EXPECT_FALSE(states.empty());
        if (!states.empty() && !states.back().objects.empty())
        {
            const mtl::DepthStencilState current =
                device->MetalDepthStencilStateFor({device->CurrentDepthState(),
                                                   device->CurrentStencilState(),
                                                   uint8_t(device->GetInvertProjectionMatrix() ? 1 : 0),
                                                   0,
                                                   1,
                                                   1,
                                                   {}});
            EXPECT_EQ(states.back().objects[0], static_cast<const void*>(current.Get()))
                << "the encoder received the state of the current depth and stencil states";
            out.depthStencil = current.settings();
        }
        if (!refs.empty() && !refs.back().arguments.empty())
            out.stencilReference = refs.back().arguments[0];
        if (!culls.empty() && !culls.back().arguments.empty())
            out.cullMode = culls.back().arguments[0];
        return out;
    }
    static void ExpectFaces(const mtl::DepthStencilSettings& s, uint32_t compare, uint32_t pass,
                            uint32_t fail, uint32_t depthFail, uint32_t readMask, uint32_t writeMask,
                            const char* what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(s.hasFrontStencil);
        ASSERT_TRUE(s.hasBackStencil);
        for (const mtl::StencilSettings& face : {s.frontFaceStencil, s.backFaceStencil})
        {
            EXPECT_EQ(face.stencilCompareFunction, compare);
            EXPECT_EQ(face.depthStencilPassOperation, pass);
            EXPECT_EQ(face.stencilFailureOperation, fail);
            EXPECT_EQ(face.depthFailureOperation, depthFail);
            EXPECT_EQ(face.readMask, readMask);
            EXPECT_EQ(face.writeMask, writeMask);
        }
    }

    GfxDeviceMetal* device = nullptr;
    std::unique_ptr<GpuProgramMetal> vertex, fragment;
    GpuParameterLayout vertexLayout, fragmentLayout;
    std::vector<RenderSurfaceBase*> colors;
    RenderSurfaceBase* depth = nullptr;
};

// Records the light pass's draws: each drawn volume (or quad) is three vertices.
class RecordingLightDrawer final : public DeferredLightDrawer
{
public:
    explicit RecordingLightDrawer(std::function<void()> draw) : m_Draw(std::move(draw)) {}
    void ApplyStencilPass() override { ++stencilPasses; }
    void ApplyLightPass(const DeferredLightDraw&) override { ++lightPasses; }
    void DrawLightVolume(const DeferredLightDraw&) override { m_Draw(); }

    int stencilPasses = 0;
    int lightPasses = 0;

private:
    std::function<void()> m_Draw;
};

class MetalDeferredLights : public MetalDeferredPasses
{
protected:
    // The light's draws through the light pass's execution over the bound light buffer.
    std::vector<RecordedDraw> DrawLight(const DeferredLightPlanInput& input, int& stencilPasses)
    {
        DeferredLightDraw draw;
        draw.plan = PlanDeferredLight(input);
        draw.prepass = DeferredStencilPrepassStates(input.excludedLayers, draw.plan.prepassReference);
        std::vector<RecordedDraw> draws;
        RecordingLightDrawer drawer([this, &draws] { draws.push_back(Draw()); });
        ExecuteDeferredLightDraw(*device, draw, false, drawer);
        EXPECT_EQ(drawer.lightPasses, 1);
        stencilPasses = drawer.stencilPasses;
        return draws;
    }
};

// The G-buffer: four colour targets in the formats the loop makes them in, over the one depth and
// stencil surface, cleared once; every object's draw writes its marks (0x80, 0x40 when not
// lightmapped, its layer's bit) with compare always and replace, through write mask 0xCF.
TEST_F(MetalDeferredPasses, TheGBufferBindsFourTargetsOverOneDepthAndStencil)
{
    std::vector<uint32_t> pixelFormats;
    for (int i = 0; i < 4; ++i)
    {
        const DeferredGBufferTargetDesc desc =
            DeferredGBufferTarget(i, false, DeferredShadowMaskMode::None, true);
        ASSERT_TRUE(desc.exists) << i;
        pixelFormats.push_back(MetalPixelFormatForRenderTextureFormat(desc.colorFormat, false));
    }
    EXPECT_EQ(pixelFormats[2], pixelFormats[3]);
    EXPECT_NE(pixelFormats[0], pixelFormats[2]) << "the normals and light targets are 10-bit";
    Bind(GBufferTargets(), false);
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    LightLayerStencilTable table;
    BuildLightLayerStencilTable((1u << 5) | (1u << 9), table);
    DeferredEntryInfo info;
    info.hasDeferredSubShader = true;
    info.layer = 9;
    const uint8_t reference = DeferredGBufferStencilRef(info, table, 0);
    device->SetStencilState(device->CreateStencilState(DeferredGBufferStencilState()), reference);
    GfxDepthState depthState;
    depthState.depthFunc = 4;
    depthState.depthWrite = true;
    device->SetDepthState(device->CreateDepthState(depthState));
    const RecordedDraw draw = Draw();

    const mtl::RenderPassDescriptor pass = device->CommandState().passDescriptor;
    ASSERT_TRUE(pass);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pass.colorAttachment(i).texture());
        EXPECT_EQ(pass.colorAttachment(i).texture().pixelFormat(), pixelFormats[size_t(i)]);
    }
    EXPECT_FALSE(pass.colorAttachment(4).texture()) << "no fifth target without shadow masks";
    ASSERT_TRUE(pass.depthAttachment().texture());
    ASSERT_TRUE(pass.stencilAttachment().texture()) << "24-bit depth carries the stencil the marks need";
    EXPECT_EQ(pass.depthAttachment().texture().pixelFormat(),
              MetalDepthPixelFormat(kDepthStencilGraphicsFormat));
    EXPECT_EQ(pass.stencilAttachment().texture().pixelFormat(),
              MetalStencilPixelFormat(kDepthStencilGraphicsFormat));
    EXPECT_EQ(pass.stencilAttachment().loadAction(), mtl::LoadActionClear);
    EXPECT_EQ(pass.stencilAttachment().clearStencil(), 0u);

    // Layer 9 is the second layer a light leaves out: bit 2.
    EXPECT_EQ(draw.stencilReference, 0x80 | 0x40 | 0x04);
    ExpectFaces(draw.depthStencil, kMetalAlways, kMetalReplace, kMetalKeep, kMetalKeep, 0xFF, 0xCF,
                "G-buffer");
    EXPECT_EQ(draw.depthStencil.depthCompareFunction, kMetalGreaterEqual) << "reversed depth";
    EXPECT_TRUE(draw.depthStencil.depthWriteEnabled);
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}

// The legacy path: "Deferred NormalsSpec" alone over the target's depth and stencil, marked by the
// base pass; the light buffer is then bound over the same surfaces, loading the marks rather than
// clearing them, and a mixed light lights only pixels with both 0x80 and 0x40.
TEST_F(MetalDeferredPasses, TheLegacyLightBufferReadsTheBasePassMarks)
{
    RenderSurfaceBase* normalsSpec = Color(0);
    Bind({normalsSpec}, false);
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device->SetStencilState(device->CreateStencilState(DeferredGBufferStencilState()), 0xC0);
    const RecordedDraw base = Draw();
    const mtl::RenderPassDescriptor basePass = device->CommandState().passDescriptor;
    ASSERT_TRUE(basePass);
    ASSERT_TRUE(basePass.colorAttachment(0).texture());
    EXPECT_FALSE(basePass.colorAttachment(1).texture());
    const mtl::Texture stencil = basePass.stencilAttachment().texture();
    ASSERT_TRUE(stencil);
    EXPECT_EQ(base.stencilReference, 0xC0);
    ExpectFaces(base.depthStencil, kMetalAlways, kMetalReplace, kMetalKeep, kMetalKeep, 0xFF, 0xCF,
                "base pass");

    RenderSurfaceBase* lightBuffer = Color(0);
    Bind({lightBuffer}, true);
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    DeferredLightPlanInput mixed;
    mixed.type = LightType::kDirectional;
    mixed.bakeKind = LightBakeKind::kMixedSubtractive;
    const DeferredLightPlan plan = PlanDeferredLight(mixed);
    device->SetStencilState(device->CreateStencilState(plan.stencil), plan.stencilRef);
    const RecordedDraw light = Draw();
    const mtl::RenderPassDescriptor lightPass = device->CommandState().passDescriptor;
    ASSERT_TRUE(lightPass);
    EXPECT_NE(lightPass.colorAttachment(0).texture(), basePass.colorAttachment(0).texture());
    EXPECT_EQ(lightPass.stencilAttachment().texture(), stencil) << "the same stencil surface";
    EXPECT_EQ(lightPass.stencilAttachment().loadAction(), mtl::LoadActionLoad) << "the marks are kept";
    EXPECT_EQ(lightPass.depthAttachment().loadAction(), mtl::LoadActionLoad);
    EXPECT_EQ(light.stencilReference, 0xC0);
    ExpectFaces(light.depthStencil, kMetalEqual, kMetalKeep, kMetalKeep, kMetalKeep, 0xC0, 0xFF,
                "mixed light");
}

// Each light's draws as the encoder gets them: a volume wholly between the planes is marked by the
// two-sided pre-pass (depth-fail faces invert 0x10, not-equal where the light leaves layers out),
// then drawn where the mark is, clearing it; one that touches the near plane is drawn once with front
// faces and depth greater (sent as less: the depth range is reversed); a directional light is a quad.
TEST_F(MetalDeferredLights, EachLightRecordsItsPrepassAndLightStates)
{
    RenderSurfaceBase* lightBuffer = Color(0);
    Bind({lightBuffer}, true);
    struct Case
    {
        const char* what;
        LightType type;
        bool crossesNear;
        uint8_t excluded;
        bool twoPass;
        // The pre-pass (when twoPass): compare and reference.
        uint32_t prepassCompare;
        int64_t prepassReference;
        // The light's draw.
        uint32_t lightCompare, lightPass, lightReadMask, lightWriteMask;
        int64_t lightReference;
        uint32_t lightDepth;
        int64_t lightCull;
    };
    const Case cases[] = {
        {"point inside", LightType::kPoint, false, 0, true, kMetalAlways, 0xC0, kMetalEqual, kMetalZero, 0x90,
         0x10, 0x90, kMetalGreaterEqual, kMetalCullBack},
        {"point inside, layers left out", LightType::kPoint, false, 0x0C, true, kMetalNotEqual, 0xCC,
         kMetalEqual, kMetalZero, 0x9C, 0x10, 0x90, kMetalGreaterEqual, kMetalCullBack},
        {"spot touching the near plane", LightType::kSpot, true, 0, false, 0, 0, kMetalEqual, kMetalKeep,
         0x80, 0xFF, 0x80, kMetalLess, kMetalCullFront},
        {"directional", LightType::kDirectional, false, 0x01, false, 0, 0, kMetalEqual, kMetalKeep, 0x81,
         0xFF, 0x80, kMetalGreaterEqual, kMetalCullBack},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeferredLightPlanInput input;
        input.type = c.type;
        input.crossesNear = c.crossesNear;
        input.excludedLayers = c.excluded;
        int stencilPasses = 0;
        const std::vector<RecordedDraw> draws = DrawLight(input, stencilPasses);
        ASSERT_EQ(draws.size(), c.twoPass ? 2u : 1u);
        EXPECT_EQ(stencilPasses, c.twoPass ? 1 : 0);
        if (c.twoPass)
        {
            const RecordedDraw& prepass = draws.front();
            ExpectFaces(prepass.depthStencil, c.prepassCompare, kMetalKeep, kMetalKeep, kMetalInvert, 0xFF,
                        0x10, "pre-pass");
            EXPECT_EQ(prepass.stencilReference, c.prepassReference);
            EXPECT_EQ(prepass.cullMode, kMetalCullNone) << "both faces";
            EXPECT_EQ(prepass.depthStencil.depthCompareFunction, kMetalGreaterEqual);
            EXPECT_FALSE(prepass.depthStencil.depthWriteEnabled);
        }
        const RecordedDraw& light = draws.back();
        ExpectFaces(light.depthStencil, c.lightCompare, c.lightPass, c.lightPass, c.lightPass,
                    c.lightReadMask, c.lightWriteMask, "light");
        EXPECT_EQ(light.stencilReference, c.lightReference);
        EXPECT_EQ(light.depthStencil.depthCompareFunction, c.lightDepth);
        EXPECT_FALSE(light.depthStencil.depthWriteEnabled);
        EXPECT_EQ(light.cullMode, c.lightCull);
    }
    EXPECT_EQ(mtl::KitRefusalCount(), 0) << mtl::KitLastRefusal();
}
} // namespace
