/*
 * Drives the deferred shading loop over a small queue and compares what it does with exact lists.
 * Whole-frame tests fill the fixture's entries and lights, then Run passes them to the loop, whose
 * stages land as text in the recording host. Other tests plan a single light with
 * PlanDeferredLightDraw and check its values, or send one planned draw through
 * ExecuteDeferredLightDraw to a device and a drawer that write to a shared log. The texture
 * pointers are made-up values.
 */
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/RenderLoops/Tests/DeferredQueueFixture.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderSelection.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"

using ShaderScript::IntShader;

namespace
{
// Turns a number into a texture pointer that is fit for comparing but must never be dereferenced,
// since no texture lives there.
RenderTexture* FakeTexture(uintptr_t value)
{
    return reinterpret_cast<RenderTexture*>(value);
}

// Records the stages the loop asks for.
class RecordingHost final : public DeferredLoopHost
{
public:
    bool HasDeferredMaterial() override { return material; }
    bool HasDeferredReflections() override { return reflections; }
    void FireCameraEvent(int32_t event) override { calls.push_back("event " + std::to_string(event)); }
    bool SetupGBuffer(const DeferredGBufferSetup& s) override
    {
        // Keeps the latest setup only, so a test that runs twice must check the first setup before
        // the second run.
        setup = s;
        calls.push_back("gbuffer");
        return targets;
    }
    GfxDevice& Device() override { return device; }
    // Index 0 alone has a texture, 0x10, which differs from the 0x20 of the depth copy, so a test
    // can tell which of the two the loop returned.
    RenderTexture* GBufferTexture(int32_t index) override { return index == 0 ? FakeTexture(0x10) : nullptr; }
    void DrawLeftoverDepth(const dynamic_array<RenderQueueEntry>& leftovers, bool all) override
    {
        calls.push_back("leftover depth " + std::to_string(leftovers.size()) + (all ? " all" : ""));
    }
    RenderTexture* CreateDeferredDepthTexture() override
    {
        calls.push_back("depth copy");
        return FakeTexture(0x20);
    }
    void SetGBufferTextures(bool depth) override
    {
        calls.push_back(depth ? "textures with depth" : "textures");
    }
    void RenderReflections() override { calls.push_back("reflections"); }
    // With the default of ScreenQuad each real volume counts as present; a test names the one mesh
    // to take away.
    bool HasVolumeMesh(DeferredLightVolume volume) override { return volume != missingVolume; }
    void RenderDeferredLight(const DeferredLightDraw& draw) override
    {
        lights.push_back(draw);
        calls.push_back("light " + std::to_string(draw.light->shadowIndex));
    }
    void FinalPass() override { calls.push_back("final"); }
    RenderTexture* CombineDepthNormals() override
    {
        calls.push_back("depth normals");
        return FakeTexture(0x30);
    }
    void RestoreCameraTarget(bool clearStencil) override
    {
        calls.push_back(clearStencil ? "camera target, stencil cleared" : "camera target");
    }
    void ReleaseTemporaries() override { calls.push_back("release"); }

    bool material = true;
    bool reflections = false;
    bool targets = true;
    DeferredLightVolume missingVolume = DeferredLightVolume::ScreenQuad;
    GfxDeviceNull device;
    DeferredGBufferSetup setup;
    std::vector<std::string> calls;
    std::vector<DeferredLightDraw> lights;
};

// The pass callback of the G-buffer stage touches neither the device nor the material and reports
// 1 for each pass.
int32_t ApplyNothing(void*, GfxDevice&, SharedMaterialData&, ShaderScript::Pass&, ShaderKeywordSet&)
{
    return 1;
}

class DeferredRenderLoopTest : public DeferredQueueFixture
{
protected:
    DeferredRenderLoopTest() : DeferredQueueFixture(ShaderPassType::Deferred) {}
    void SetUp() override
    {
        // Must come first: it creates the context that Run dereferences and fills the form that
        // Lookup hands out.
        DeferredQueueFixture::SetUp();
        input.gbuffer.applyPass = &ApplyNothing;
        input.gbuffer.shaderLookup = &Lookup;
        // Lookup is static and casts this pointer back to reach the fixture's form.
        input.gbuffer.shaderLookupUserData = this;
        // Only the address is taken, so lights that a test adds after SetUp are still seen by Run.
        input.lights = &lights;
    }
    DeferredLoopOutput Run() { return RenderDeferredShadingLoop(*context, entries, leftovers, input, host); }

    RecordingHost host;
    DeferredLoopInput input;
};

TEST_F(DeferredRenderLoopTest, AFrameRunsItsStagesInOrderWithTheMainLightLast)
{
    AddEntry(true);
    AddEntry(false);
    AddLight(LightType::kDirectional, 7);
    // The directional light is added first, yet it is logged after light 8 because the main light
    // is drawn last; light 9 is not visible and does not appear.
    lights.hasMainLight = true;
    AddLight(LightType::kPoint, 8);
    AddLight(LightType::kPoint, 9, false);
    input.deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES3);
    // With depth and depth normals requested on OpenGL ES 3, the list has leftover depth, depth
    // copy and depth normals stages. The full OpenGL ES 2 lists below, made without the requests,
    // have none of the three.
    input.depthTextureMode = kDepthTextureModeDepth | kDepthTextureModeDepthNormals;
    const DeferredLoopOutput output = Run();
    const std::vector<std::string> expected = {"gbuffer",       "event 4",
                                               "event 5",       "leftover depth 1 all",
                                               "depth copy",    "textures with depth",
                                               "event 6",       "light 8",
                                               "light 7",       "event 7",
                                               "event 8",       "final",
                                               "event 9",       "depth normals",
                                               "camera target", "release"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(output.depthTexture, FakeTexture(0x20))
        << "\"Deferred Depth\" replaces the first G-buffer target";
    EXPECT_TRUE(output.depthHasOwnBuffer);
    EXPECT_EQ(output.depthNormalsTexture, FakeTexture(0x30));
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].nodeIndex, 1u);
    ASSERT_EQ(host.lights.size(), 2u);
    EXPECT_TRUE(host.lights[1].mainLight);
    EXPECT_EQ(host.lights[1].lightAsQuad, 1.0f);
}

TEST_F(DeferredRenderLoopTest, WithoutTheMaterialNothingIsDrawnOrLeftOver)
{
    AddEntry(false);
    host.material = false;
    const DeferredLoopOutput output = Run();
    // The loop returns before its first stage, so not even the release is logged, and the entry
    // that could not be drawn is not reported as left over.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(leftovers.empty());
    EXPECT_EQ(output.depthTexture, nullptr);
}

TEST_F(DeferredRenderLoopTest, NoDeferredSubShadersLeaveEverythingAndStillLight)
{
    AddEntry(false);
    AddEntry(false);
    AddLight(LightType::kPoint, 3);
    input.deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES20);
    Run();
    // Neither entry can be drawn, so both go to the leftovers, but the frame is not cut short: the
    // events, the light and the final pass keep their places.
    EXPECT_EQ(leftovers.size(), 2u);
    const std::vector<std::string> expected = {"gbuffer", "event 4", "event 5",       "textures with depth",
                                               "event 6", "light 3", "event 7",       "event 8",
                                               "final",   "event 9", "camera target", "release"};
    EXPECT_EQ(host.calls, expected) << "the lights run over an empty G-buffer";
}

TEST_F(DeferredRenderLoopTest, HdrSkipsTheFinalCopyAndReflectionsComeBeforeTheLights)
{
    AddEntry(true);
    input.hdr = true;
    input.deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES20);
    input.clearStencilAfterLighting = true;
    host.reflections = true;
    Run();
    const std::vector<std::string> expected = {"gbuffer",     "event 4",
                                               "event 5",     "textures with depth",
                                               "reflections", "event 6",
                                               "event 7",     "event 8",
                                               "event 9",     "camera target, stencil cleared",
                                               "release"};
    EXPECT_EQ(host.calls, expected);
    // With HDR the fourth target is the camera's own, so the lighting lands there directly and no
    // final copy stands between events 8 and 9.
    EXPECT_TRUE(host.setup.targets[3].isCameraTarget);
}

TEST_F(DeferredRenderLoopTest, ClearFlagsFourClearOnlyColourAndShadowMasksNeedTargets)
{
    AddEntry(true);
    input.cameraClearFlags = 4;
    lights.directionalShadowMask = true;
    input.maxRenderTargets = 8;
    Run();
    // The camera's flag value 4 becomes 1, colour alone; value 2 in the second run becomes 7, the
    // bits 1, 2 and 4 together.
    EXPECT_EQ(host.setup.clear.clearFlags, 1u);
    EXPECT_TRUE(host.setup.targets[4].exists) << "the shadow mask fits in the fifth target";

    host.calls.clear();
    input.cameraClearFlags = 2;
    // The limit of 8 targets stays for the second run, so target 4 disappears because of the mask
    // and not for lack of room.
    lights.directionalShadowMask = false;
    Run();
    EXPECT_EQ(host.setup.clear.clearFlags, 7u);
    EXPECT_FALSE(host.setup.targets[4].exists) << "no target 4 without shadow masks";
}

TEST_F(DeferredRenderLoopTest, TargetsThatCannotBeMadeEndTheFrame)
{
    AddEntry(true);
    host.targets = false;
    Run();
    // A failed setup skips the events, the lights and the final pass, but the temporaries must
    // still be released.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"gbuffer", "release"}));
}

TEST_F(DeferredRenderLoopTest, LeftoverDepthTakesOnlyShadowReceiversWithoutADepthTexture)
{
    AddEntry(false, true);
    AddEntry(false, false);
    CulledLight& sun = AddLight(LightType::kDirectional, 1);
    sun.needsShadows = true;
    lights.hasMainLight = true;
    // This marks the sub-shader of shader 1, while both entries use shader 2, so it cannot qualify
    // either of them.
    form.subShaders[0]->castsShadows = true;
    // Only the receivers whose shader has a shadow caster; shader 2 has no form here, so none.
    input.deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES20);
    Run();
    // A backward search from position 0 can match only at the very start, so this tests for the
    // prefix and catches the call whatever its count or suffix.
    for (const std::string& call : host.calls)
        EXPECT_EQ(call.rfind("leftover depth", 0), std::string::npos) << call;
}

TEST_F(DeferredRenderLoopTest, ALightWithoutItsVolumeMeshIsDrawnAsAQuad)
{
    InitializeRuntimeStatics();
    AddEntry(true);
    AddLight(LightType::kSpot, 4);
    host.missingVolume = DeferredLightVolume::Pyramid;
    input.deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES20);
    {
        LogCapture capture;
        Run();
        EXPECT_EQ(
            capture.Count("Light volume mesh 'pyramid.fbx' is missing; the light is drawn as a screen quad"),
            1u);
    }
    ASSERT_EQ(host.lights.size(), 1u);
    EXPECT_EQ(host.lights[0].volume, DeferredLightVolume::ScreenQuad);
    EXPECT_EQ(host.lights[0].lightAsQuad, 1.0f);
    // The plan must change with the shape: a two-pass plan would first draw a volume to mark the
    // stencil, and that mesh is the missing one.
    EXPECT_FALSE(host.lights[0].plan.twoPass);
    ReleaseRuntimeStatics();
}

TEST_F(DeferredRenderLoopTest, LightDrawsCarryTheirPlanBlendAndShadowType)
{
    CulledLight& point = AddLight(LightType::kPoint, 1);
    point.needsShadows = true;
    point.lightData->m_Shadows.m_Type = 2;
    point.lightData->m_Shadows.m_Strength = 0.25f;
    LightLayerStencilTable table;
    const Vector4f fade(1, 2, 3, 4);
    // The third argument picks the blend and the fourth limits the shadow type. The light's own
    // type is 2: a limit of 2 keeps it, 1 lowers it to 1 and 0 turns shadows off.
    const DeferredLightDraw soft = PlanDeferredLightDraw(point, table, false, 2, fade, host);
    EXPECT_TRUE(soft.plan.twoPass);
    EXPECT_EQ(soft.prepass.stencilRef, 0xC0);
    EXPECT_EQ(soft.volume, DeferredLightVolume::Icosphere);
    EXPECT_EQ(soft.shadowType, 2);
    EXPECT_EQ(soft.blend.src, 2.0f);
    // x is one minus the shadow strength, 1 - 0.25 = 0.75; y, z and w come from fade unchanged.
    EXPECT_EQ(soft.lightShadowData, Vector4f(0.75f, 2, 3, 4));
    const DeferredLightDraw hard = PlanDeferredLightDraw(point, table, true, 1, fade, host);
    EXPECT_EQ(hard.shadowType, 1) << "quality shadows 1: hard keywords";
    EXPECT_EQ(hard.blend.src, 1.0f);
    EXPECT_EQ(hard.blend.dst, 1.0f);
    EXPECT_EQ(PlanDeferredLightDraw(point, table, false, 0, fade, host).shadowType, 0);
    point.shadowIndex = -1;
    EXPECT_EQ(PlanDeferredLightDraw(point, table, false, 2, fade, host).shadowType, 0)
        << "no shadow-caster culling for the light";
    // A light that covers little of the screen's height, here 0.1, gets the coarser of the two
    // round meshes.
    point.screenRects[0].height = 0.1f;
    EXPECT_EQ(PlanDeferredLightDraw(point, table, false, 2, fade, host).volume,
              DeferredLightVolume::Icosahedron);
}
} // namespace

namespace
{
TEST_F(DeferredRenderLoopTest, LightDrawsCarryTheLightsValuesAndVolumeMatrix)
{
    CulledLight& point = AddLight(LightType::kPoint, 1);
    SharedLightData& data = *point.lightData;
    data.m_Range = 4.0f;
    Matrix4x4SetTranslate(data.m_LocalToWorld, Vector3f(1, 2, 3));
    Matrix4x4SetTranslate(data.m_WorldToLocal, Vector3f(-1, -2, -3));
    // The shaders' form of the final colour (gamma-encoded in gamma space), as the forward loop sends.
    data.m_FinalColor = ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f);
    // The two colours differ so that the draw shows which one it took: this one, not the 0.1 of
    // m_FinalColor.
    data.m_GpuLight.color = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
    LightLayerStencilTable table;
    const DeferredLightDraw draw = PlanDeferredLightDraw(point, table, false, 0, Vector4f(), host);
    // xyz is the light's translation and w is one over the range squared, 1 / (4 * 4) = 1/16.
    EXPECT_EQ(draw.lightPos, Vector4f(1, 2, 3, 1.0f / 16.0f));
    EXPECT_EQ(draw.lightDir, Vector4f(0, 0, 1, 0));
    EXPECT_EQ(draw.lightColor, Vector4f(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_TRUE(draw.hasWorldToLight);
    EXPECT_EQ(draw.worldToLight.MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f(0, 0, 0));
    // The mesh point (1, 0, 0) is scaled by the range of 4 and then moved by (1, 2, 3), which
    // gives (5, 2, 3).
    EXPECT_EQ(draw.volumeMatrix.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(5, 2, 3))
        << "the sphere of its range";

    CulledLight& area = AddLight(LightType::kArea, 2);
    EXPECT_FALSE(PlanDeferredLightDraw(area, table, false, 0, Vector4f(), host).hasWorldToLight);
}
} // namespace

namespace
{
// Records the states set, by their descriptions, and the drawer's calls, in one list.
class StateDevice final : public GfxDeviceNull
{
public:
    // State handles are positions in the vector plus one: the first is 1, so a handle is never
    // null, and the setters subtract one to find the description. They point to no memory and must
    // not be dereferenced.
    DeviceBlendState* CreateBlendState(const GfxBlendState& d) override
    {
        blends.push_back(d);
        return reinterpret_cast<DeviceBlendState*>(blends.size());
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& d) override
    {
        rasters.push_back(d);
        return reinterpret_cast<DeviceRasterState*>(rasters.size());
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& d) override
    {
        depths.push_back(d);
        return reinterpret_cast<DeviceDepthState*>(depths.size());
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& d) override
    {
        stencils.push_back(d);
        return reinterpret_cast<DeviceStencilState*>(stencils.size());
    }
    void SetBlendState(const DeviceBlendState* s) override
    {
        const GfxBlendState& d = blends[reinterpret_cast<uintptr_t>(s) - 1];
        // The log shows what the state holds rather than its handle, so the expected lists do not
        // depend on the order in which states are created.
        log->push_back("blend target0 mask " + std::to_string(d.writeMask[0]));
    }
    void SetRasterState(const DeviceRasterState* s) override
    {
        log->push_back("cull " + std::to_string(rasters[reinterpret_cast<uintptr_t>(s) - 1].cullMode));
    }
    void SetDepthState(const DeviceDepthState* s) override
    {
        log->push_back("depth " + std::to_string(depths[reinterpret_cast<uintptr_t>(s) - 1].depthFunc));
    }
    void SetStencilState(const DeviceStencilState* s, int reference) override
    {
        const GfxStencilState& d = stencils[reinterpret_cast<uintptr_t>(s) - 1];
        // The reference comes with the call and not with the state, so one state can be logged
        // with different references.
        log->push_back("stencil write " + std::to_string(d.writeMask) + " ref " + std::to_string(reference));
    }
    void SetForceCullMode(int mode) override { log->push_back("force cull " + std::to_string(mode)); }
    // Must be set before a setter runs, as each of them writes through it; creating states does
    // not need it.
    std::vector<std::string>* log = nullptr;
    std::vector<GfxBlendState> blends;
    std::vector<GfxRasterState> rasters;
    std::vector<GfxDepthState> depths;
    std::vector<GfxStencilState> stencils;
};

// Writes to the list the device also uses, so drawer calls and state changes keep their common
// order. It holds a reference, so the list must outlive it.
class RecordingDrawer final : public DeferredLightDrawer
{
public:
    explicit RecordingDrawer(std::vector<std::string>& log) : m_Log(log) {}
    void ApplyStencilPass() override { m_Log.push_back("stencil pass"); }
    void ApplyLightPass(const DeferredLightDraw&) override { m_Log.push_back("light pass"); }
    void DrawLightVolume(const DeferredLightDraw& draw) override
    {
        m_Log.push_back(draw.volume == DeferredLightVolume::ScreenQuad ? "draw quad" : "draw volume");
    }

private:
    std::vector<std::string>& m_Log;
};

TEST(DeferredLightDevicePass, TwoPassLightsMarkThenLightAndClearTheMark)
{
    std::vector<std::string> log;
    StateDevice device;
    device.log = &log;
    RecordingDrawer drawer(log);
    DeferredLightDraw draw;
    draw.volume = DeferredLightVolume::Icosphere;
    draw.plan = PlanDeferredLight(DeferredLightPlanInput());
    // The pre-pass takes its reference from the plan, so the plan has to be made first.
    draw.prepass = DeferredStencilPrepassStates(0, draw.plan.prepassReference);
    ExecuteDeferredLightDraw(device, draw, false, drawer);
    // The first half draws the volume with colour writes and culling off, under reference 192
    // (0xC0). The blend mask then returns to 15 before the light pass, or the light would write no
    // colour. Both halves may change stencil bit 16 alone: the first sets the mark, and the
    // second, under reference 144 (128 + 16), tests and clears it.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "stencil pass", "blend target0 mask 0", "cull 0", "depth 4",
                       "stencil write 16 ref 192", "draw volume", "blend target0 mask 15", "light pass",
                       "stencil write 16 ref 144", "cull 2", "depth 4", "draw volume"}));
}

TEST(DeferredLightDevicePass, QuadsOnAnInvertedFrontFaceDrawWithCullingOff)
{
    std::vector<std::string> log;
    StateDevice device;
    device.log = &log;
    RecordingDrawer drawer(log);
    DeferredLightDraw draw;
    DeferredLightPlanInput input;
    input.type = LightType::kDirectional;
    draw.plan = PlanDeferredLight(input);
    ExecuteDeferredLightDraw(device, draw, true, drawer);
    // The final -1 ends the override; left at 0 it would switch culling off for later draws too.
    EXPECT_EQ(log, (std::vector<std::string>{"light pass", "stencil write 255 ref 128", "cull 2", "depth 4",
                                             "force cull 0", "draw quad", "force cull -1"}));
    // Without this the count below would still find the entry of the first run.
    log.clear();
    ExecuteDeferredLightDraw(device, draw, false, drawer);
    EXPECT_EQ(std::count(log.begin(), log.end(), "force cull 0"), 0);

    // A light touching the near plane: back faces of its volume, depth greater, no pre-pass.
    log.clear();
    DeferredLightDraw inside;
    inside.volume = DeferredLightVolume::Pyramid;
    DeferredLightPlanInput nearInput;
    nearInput.type = LightType::kSpot;
    nearInput.crossesNear = true;
    inside.plan = PlanDeferredLight(nearInput);
    // The front face is inverted here too, yet no forced cull mode is logged: a volume draw keeps
    // the cull mode of its plan.
    ExecuteDeferredLightDraw(device, inside, true, drawer);
    EXPECT_EQ(log, (std::vector<std::string>{"light pass", "stencil write 255 ref 128", "cull 1", "depth 5",
                                             "draw volume"}));
}
} // namespace

namespace
{
// Only the deferred layers some visible light leaves out take stencil bits.
TEST_F(DeferredRenderLoopTest, TheLayerBitsGoToTheLayersAVisibleLightLeavesOut)
{
    AddEntry(true);
    AddEntry(true);
    queue.m_Nodes[0].layer = 3;
    queue.m_Nodes[1].layer = 5;
    // This light reaches every layer except 5, so layer 5 needs a stencil bit. Layer 3 would need
    // one too if the hidden light below counted.
    AddLight(LightType::kPoint, 1).cullingMask = ~(1u << 5);
    AddLight(LightType::kPoint, 2, false).cullingMask = ~(1u << 3); // not visible: no say
    input.deviceRenderer = int32_t(GfxDeviceRenderer::OpenGLES20);
    Run();
    ASSERT_EQ(host.lights.size(), 1u);
    // Here 1u << 3 is a stencil bit, not layer 3: it is the first of the layer bits and was given
    // to layer 5. With the bit in its read mask, the light can tell that layer's pixels from the
    // rest.
    EXPECT_EQ(host.lights[0].plan.stencil.readMask & kDeferredStencilLayerBits, 1u << 3)
        << "layer 5 holds the table's first bit, which the light excludes";
}
} // namespace
