// Rendering a shadow map on a recording null device with the render-texture pool: the texture, the
// clears, the atlas viewports and the one-texel scissor of a single cascade, skipped cascades, the
// light events and their masks, the caster jobs per group, the cube faces' winding, the spot bias
// with reversed depth, and a map with nothing to draw. Also the draw records' keys and order.
#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Colour and stencil are left out because the tests tell clears apart by depth and flags alone:
// the map's own clears use depth 1, those of the event buffers 10 or more.
struct RecordedClear
{
    uint32_t flags;
    float depth;
};

// Stands in for the graphics device and keeps a log of the calls that rendering a map makes. Apart
// from Clear, which is only logged, the overrides pass the call on to the base class, so state
// that the tests read back later, such as the built-in parameters, is still kept there. The logs
// grow until a test clears them, so a test that renders several maps must empty the ones it counts
// before each case.
class ShadowRecordingDevice : public TextureRecordingDevice
{
public:
    void Clear(uint32_t flags, const ColorRGBAf&, float depth, int) override
    {
        clears.push_back({flags, depth});
    }
    void SetViewport(const RectInt& rect) override
    {
        viewports.push_back(rect);
        TextureRecordingDevice::SetViewport(rect);
    }
    void SetScissorRect(const RectInt& rect) override
    {
        scissors.push_back(rect);
        TextureRecordingDevice::SetScissorRect(rect);
    }
    void DisableScissor() override
    {
        ++scissorOffs;
        TextureRecordingDevice::DisableScissor();
    }
    void SetUserBackfaceMode(bool enable) override
    {
        backface.push_back(enable);
        TextureRecordingDevice::SetUserBackfaceMode(enable);
    }
    void ExecuteAsync(int count, GfxAsyncSetupFunc setup, GfxDeviceAsyncCommand** commands, void* userData,
                      JobFence& dependsOn) override
    {
        asyncCounts.push_back(count);
        for (int i = 0; i < count; ++i)
        {
            // The cast holds only while shadow caster jobs are the sole commands sent through this
            // call; another kind of command would be read as the wrong type.
            const auto* scratch = static_cast<ShadowMapJobHeaderScratch*>(commands[i]);
            // Group and callback are handled before the call goes on to the base class, so what is
            // logged does not depend on what the base does with the commands.
            groups.push_back(scratch->m_GroupIndex);
            if (onAsync)
                onAsync(*scratch);
        }
        TextureRecordingDevice::ExecuteAsync(count, setup, commands, userData, dependsOn);
    }
    std::vector<RecordedClear> clears;
    std::vector<RectInt> viewports;
    std::vector<RectInt> scissors;
    int scissorOffs = 0;
    std::vector<bool> backface;
    std::vector<int> asyncCounts;
    std::vector<int32_t> groups;
    // Optional hook that runs once per command at the moment of submission, letting a test look at
    // device state that is restored by the time the render call returns.
    std::function<void(const ShadowMapJobHeaderScratch&)> onAsync;
};

// The depth a light event's buffer clears with, so the device's clears show which events ran.
float EventDepth(int event, uint32_t mask)
{
    // The tens give the event and the fraction its mask: event 4 with mask 0x40 gives 50 + 64/4096
    // = 50.015625, with 0x80 it gives 50.03125. The fraction stays below 1, so two events never
    // share a marker, but masks that differ only above bit 11 do. The sums are short enough in
    // binary for a float to hold exactly, which lets the tests compare with ==.
    return 10.0f * float(event + 1) + float(mask & 0xFFFu) / 4096.0f;
}

// Gives each test a fresh type registry, null device, render-texture pool and job header. A test
// fills in the header by hand, as culling would, registers marker buffers with ListenTo, calls
// Render, and then reads the device's logs and the texture. The header and the event list live for
// the whole test, so values set in one loop pass carry over into the next unless they are set
// again.
class ShadowMapRenderingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreatePropertyNameRegistry());
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // Base classes are registered before the classes built on them, and the types are
        // initialized only after the last registration.
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(RegisterRenderTextureClass("Core"));
        InitializeAllRuntimeTypes();
        // Turning on every capability bit keeps format support from deciding a result, so the
        // tests see the choices made by the shadow code.
        for (uint32_t& bits : formats.formatCaps)
            bits = 0xFFFFFFFFu;
        rtCaps.maxRenderTextureSize = 4096;
        rtCaps.npotRT = 2;
        rtCaps.hasDepthRenderTexture = true;
        rtCaps.hasNativeShadowMap = true;
        rtCaps.hasRenderToCubemap = true;
        rtCaps.hasDepthCubemap = true;
        rtCaps.formats = &formats;
        // The override and the device are members of the fixture, so TearDown has to unset both
        // before the fixture is destroyed.
        RenderTexture::SetCapsOverride(&rtCaps);
        SetGfxDevice(&device);
        // The pool comes up after the caps and the device are in place, and TearDown takes it down
        // before it removes them.
        ASSERT_TRUE(InitRenderBufferManager());
        context.keywords = &keywords;
        context.properties = &properties;
        events.events = &eventList;
        events.passContext = &context;
        header = ShadowMapJobHeader::Create(kMemTempJobAlloc, ShadowCullContext(), nullptr, nullptr);
        header->m_ColorFormat = kRTFormatShadowmap;
    }
    // The map goes back to the pool once it is no longer the active target.
    void ReleaseMap()
    {
        RenderTextureSetActive(nullptr);
        GetRenderBufferManager().ReleaseTemporary(texture);
        texture = nullptr;
    }
    void TearDown() override
    {
        // A test that returned early at a failed ASSERT may still hold its map; it must go back
        // before the pool is emptied below.
        if (texture != nullptr)
            ReleaseMap();
        header->Release();
        eventList.ClearAll();
        GetRenderBufferManager().ReleaseEverything();
        CleanupRenderBufferManager();
        RenderTexture::SetCapsOverride(nullptr);
        SetGfxDevice(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
        DestroyPropertyNameRegistry();
    }
    // A buffer at the event that clears with the event's marker depth.
    void ListenTo(int event, uint32_t mask)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
        const float color[4] = {0, 0, 0, 0};
        // Only depth is cleared, so the call leaves a trace in the log through its depth value and
        // cannot match the flags that MapClears looks for.
        buffer->ClearRenderTargetFlags(kGfxClearDepth, color, EventDepth(event, mask), 0);
        ASSERT_TRUE(eventList.Add(event, buffer, mask));
        // Drops the creator's reference. The buffer is played back later, inside Render, so from
        // here on it lives through the reference held by the list.
        buffer->Release();
    }
    // The markers of the events that ran, in order (the map's own clears left out).
    std::vector<float> EventsRun() const
    {
        std::vector<float> run;
        for (const RecordedClear& clear : device.clears)
            if (clear.depth >= 10.0f)
                run.push_back(clear.depth);
        return run;
    }
    int MapClears() const
    {
        int count = 0;
        for (const RecordedClear& clear : device.clears)
            if (clear.depth == 1.0f && clear.flags == 7u)
                ++count;
        return count;
    }
    // Describes an already culled directional light to the renderer. Two columns in one row halve
    // the height so that tiles stay square: size 2048 gives a 2048 x 1024 map with 1024 x 1024
    // tiles. The column and row counts are divisors and must not be 0, even when no cascade is
    // produced.
    void Directional(int32_t size, int32_t produced, int32_t columns, int32_t rows, int32_t ranges)
    {
        header->m_LightType = LightType::kDirectional;
        header->m_Width = size;
        header->m_Height = rows == 1 && columns == 2 ? size / 2 : size;
        header->m_ProducedCascadeCount = produced;
        header->m_CascadeCount = produced;
        header->m_AtlasColumns = columns;
        header->m_AtlasRows = rows;
        // The loops reuse one header, so cascades left valid by an earlier case with more of them
        // have to be switched off first.
        for (ShadowCascadeRecord& cascade : header->m_Cascades)
            cascade.valid = false;
        header->m_TileWidth = header->m_Width / columns;
        header->m_TileHeight = header->m_Height / rows;
        for (int32_t i = 0; i < produced; ++i)
        {
            header->m_Cascades[i].valid = true;
            Matrix4x4fSetIdentity(header->m_Cascades[i].view);
            Matrix4x4fSetIdentity(header->m_Cascades[i].projection);
        }
        // Only the number of ranges matters to these tests: none means that no caster job is
        // issued.
        header->m_CasterRanges.resize(size_t(ranges));
    }
    RenderTexture* Render(const ShadowMapDeviceCaps& caps = ShadowMapDeviceCaps())
    {
        // Keeping the result in the member lets TearDown return it to the pool. Call ReleaseMap
        // before rendering again, or the pointer to the earlier map is overwritten and that map is
        // never handed back.
        texture = RenderShadowMap(*header, pass, 0, ShadowMapSettings(), caps, events);
        return texture;
    }

    GraphicsCaps formats;
    RenderTextureCaps rtCaps;
    ShadowRecordingDevice device;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties{kMemShader};
    CommandBufferPassContext context;
    CommandBufferEventList eventList{kLightEventCount};
    ShadowMapLightEvents events;
    GlobalShaderPassState pass;
    ShadowMapJobHeader* header = nullptr;
    // Not null only while a map is checked out of the pool.
    RenderTexture* texture = nullptr;
};
} // namespace

TEST_F(ShadowMapRenderingTest, TwoCascadesDrawSideBySideTilesWithTheirEventsAndJobs)
{
    Directional(2048, 2, 2, 1, 300);
    // This flag is enough to give a map of the shadow map format bilinear filtering, which is
    // checked below.
    header->m_CascadesEnabledForTier = true;
    ListenTo(0, kShadowPassMaskCascades);
    // Masks 0x40 and 0x80 select the first and the second cascade. Event 4 has a listener for
    // both, event 5 only for the second, so a mask that was ignored would show up as extra
    // markers.
    ListenTo(4, 0x40);
    ListenTo(4, 0x80);
    ListenTo(5, 0x80);
    ListenTo(1, kShadowPassMaskCascades);
    ASSERT_NE(Render(), nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 2048);
    EXPECT_EQ(texture->GetDataHeight(), 1024);
    EXPECT_STREQ(texture->GetName(), "Shadowmap");
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(MapClears(), 1);
    // Guards the call to back() below, which is undefined on an empty vector.
    ASSERT_GE(device.viewports.size(), 2u);
    const RectInt first{0, 0, 1024, 1024};
    const RectInt second{1024, 0, 1024, 1024};
    EXPECT_TRUE(std::find(device.viewports.begin(), device.viewports.end(), first) != device.viewports.end());
    EXPECT_EQ(device.viewports.back(), second);
    EXPECT_TRUE(device.scissors.empty()); // several cascades: no scissor
    // The order is that of the rendering, not of the event numbers: event 0 opens the map, event 4
    // comes ahead of event 5 within the second cascade, and event 1 closes the map.
    const std::vector<float> expected = {EventDepth(0, kShadowPassMaskCascades), EventDepth(4, 0x40),
                                         EventDepth(4, 0x80), EventDepth(5, 0x80),
                                         EventDepth(1, kShadowPassMaskCascades)};
    EXPECT_EQ(EventsRun(), expected);
    // One job per cascade (the device answers one parallel job), each for its own cascade.
    EXPECT_EQ(device.asyncCounts, (std::vector<int>{1, 1}));
    EXPECT_EQ(device.groups, (std::vector<int32_t>{0, 1}));
}

TEST_F(ShadowMapRenderingTest, ASingleCascadeDrawsInsideAOneTexelBorderAndSkipsInvalidCascades)
{
    const struct
    {
        int32_t produced, columns, rows;
        // Index of the cascade to mark invalid, or -1 for none.
        int invalid;
        size_t viewports;
        bool scissor;
    } kCases[] = {
        {1, 1, 1, -1, 1, true},
        {4, 2, 2, 2, 3, false},
        {4, 2, 2, -1, 4, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.produced << " cascades, invalid " << c.invalid);
        device.viewports.clear();
        device.scissors.clear();
        device.scissorOffs = 0;
        device.asyncCounts.clear();
        device.groups.clear();
        Directional(512, c.produced, c.columns, c.rows, 10);
        // Cascade 2 of a 2 x 2 atlas is row 1, column 0, so the tile at (0, 256) stays empty. The
        // others keep their places instead of moving up to fill the gap.
        if (c.invalid >= 0)
            header->m_Cascades[c.invalid].valid = false;
        ASSERT_NE(Render(), nullptr);
        // The target binding sets the whole map's viewport first; then one per drawn cascade, in
        // atlas order.
        ASSERT_EQ(device.viewports.size(), c.viewports + 1);
        EXPECT_EQ(device.viewports[0], (RectInt{0, 0, 512, 512}));
        // Row by row, column by column: cascade index = row x columns + column.
        std::vector<RectInt> expected;
        for (int32_t row = 0; row < c.rows; ++row)
            for (int32_t column = 0; column < c.columns; ++column)
                if (row * c.columns + column != c.invalid)
                    expected.push_back(RectInt{column * header->m_TileWidth, row * header->m_TileHeight,
                                               header->m_TileWidth, header->m_TileHeight});
        EXPECT_EQ(std::vector<RectInt>(device.viewports.begin() + 1, device.viewports.end()), expected);
        EXPECT_EQ(device.asyncCounts.size(), c.viewports);
        if (c.scissor)
        {
            ASSERT_EQ(device.scissors.size(), 1u);
            // One texel is kept free on each side: 512 - 2 = 510. The viewport still covers the
            // full tile, so only the writes are cut, not the projection.
            EXPECT_EQ(device.scissors[0], (RectInt{1, 1, 510, 510}));
            EXPECT_EQ(device.scissorOffs, 1);
        }
        else
        {
            EXPECT_TRUE(device.scissors.empty());
        }
        if (c.invalid >= 0)
        {
            for (int32_t group : device.groups)
                EXPECT_NE(group, c.invalid);
        }
        ReleaseMap();
    }
}

TEST_F(ShadowMapRenderingTest, NothingToDrawStillClearsTheMapAndRunsTheEventsWithoutACasterJob)
{
    const struct
    {
        int32_t produced;
        int32_t ranges;
        // Number of cascade passes that run. Only whether it is above 0 counts below, since event
        // 4 has a listener for the first cascade alone: two passes still leave one marker.
        size_t passEvents;
    } kCases[] = {
        {2, 0, 2}, // no caster range
        {0, 5, 0}, // no produced cascade
    };
    ListenTo(0, kShadowPassMaskCascades);
    ListenTo(4, 0x40);
    ListenTo(1, kShadowPassMaskCascades);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.produced << " cascades, " << c.ranges << " ranges");
        device.clears.clear();
        device.asyncCounts.clear();
        // Without cascades the atlas falls back to one column, which keeps the tile width division
        // valid.
        Directional(256, c.produced, c.produced == 0 ? 1 : 2, 1, c.ranges);
        ASSERT_NE(Render(), nullptr);
        ReleaseMap();
        EXPECT_EQ(MapClears(), 1);
        const std::vector<float> run = EventsRun();
        // Events 0 and 1 run in both cases. With two cascades and no ranges the log is event 0,
        // event 4, event 1; with no cascade the middle one is missing.
        ASSERT_EQ(run.size(), 2u + (c.passEvents > 0 ? 1u : 0u));
        EXPECT_EQ(run.front(), EventDepth(0, kShadowPassMaskCascades));
        EXPECT_EQ(run.back(), EventDepth(1, kShadowPassMaskCascades));
        EXPECT_TRUE(device.asyncCounts.empty());
    }
}

TEST_F(ShadowMapRenderingTest, CubeFacesAreClearedOneByOneWithInvertedWindingAndTheirOwnJobs)
{
    header->m_LightType = LightType::kPoint;
    header->m_IsCube = true;
    header->m_Width = header->m_Height = 256;
    header->m_LightRange = 10.0f;
    header->m_LightBias = 0.05f;
    header->m_CasterRanges.resize(3);
    for (int f = 0; f < kShadowCubeFaceCount; ++f)
    {
        Matrix4x4fSetIdentity(header->m_FaceViews[f]);
        Matrix4x4fSetIdentity(header->m_FaceProjections[f]);
    }
    ListenTo(0, kShadowPassMaskCube);
    // Bit 3 stands for face 3 alone, so out of six face passes this buffer runs once.
    ListenTo(4, 1u << 3);
    ListenTo(1, kShadowPassMaskCube);
    ShadowMapDeviceCaps caps;
    caps.openGLDepthConvention = true;
    ASSERT_NE(Render(caps), nullptr);
    EXPECT_EQ(texture->GetDimension(), kTexDimCube);
    // An atlas is cleared once for all its cascades, while a cube map needs a clear for each of
    // its six faces.
    EXPECT_EQ(MapClears(), 6);
    EXPECT_EQ(EventsRun(), (std::vector<float>{EventDepth(0, kShadowPassMaskCube), EventDepth(4, 1u << 3),
                                               EventDepth(1, kShadowPassMaskCube)}));
    EXPECT_EQ(device.groups, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_GE(device.backface.size(), 2u);
    // The winding is inverted first and must be put back at the end, or later draws would cull the
    // wrong side.
    EXPECT_TRUE(device.backface.front());
    EXPECT_FALSE(device.backface.back());
    // r' = 10.1, n = max(0, min(0.1, 0.1)) = 0.1.
    const BuiltinShaderParamValues& b = device.GetBuiltinParamValues();
    // Fits 1 / 10, the light's plain range. The extended range would give 1 / 10.1, about 0.099,
    // and fail.
    EXPECT_FLOAT_EQ(b.vectors[kShadowVectorLightPositionRange].w, 0.1f);
    // With these numbers x = 10.1 / -10 = -1.01 and y = 1.01 / -10 = -0.101. For a distance d, -x
    // + y / d is then 0 at the near distance 0.1 and 1 at 10.1, so the pair spans the whole depth
    // range.
    EXPECT_FLOAT_EQ(b.vectors[kShadowVectorLightProjectionParams].x, 10.1f / (0.1f - 10.1f));
    EXPECT_FLOAT_EQ(b.vectors[kShadowVectorLightProjectionParams].y, 10.1f * 0.1f / (0.1f - 10.1f));
    EXPECT_FLOAT_EQ(b.vectors[kShadowVectorLightProjectionParams].w, 0.97f);
    EXPECT_FLOAT_EQ(b.vectors[kShadowVectorLightShadowBias].x, 0.1f);
    // A w of 1 marks the vector as a position; a direction would have 0.
    EXPECT_EQ(b.vectors[kShadowVectorWorldSpaceLightPos0].w, 1.0f);
}

TEST_F(ShadowMapRenderingTest, SpotBiasFollowsTheDepthDirectionAndRange)
{
    const struct
    {
        bool reversed, openGL;
        float expected;
    } kCases[] = {{false, false, 0.05f}, {true, false, -0.05f}, {false, true, 0.1f}, {true, true, -0.1f}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "reversed " << c.reversed << " gl " << c.openGL);
        header->m_LightType = LightType::kSpot;
        header->m_Width = header->m_Height = 128;
        header->m_LightBias = 0.05f;
        header->m_ReversedDepth = c.reversed;
        Matrix4x4fSetIdentity(header->m_SpotView);
        Matrix4x4fSetIdentity(header->m_SpotProjection);
        ShadowMapDeviceCaps caps;
        caps.openGLDepthConvention = c.openGL;
        ASSERT_NE(Render(caps), nullptr);
        ReleaseMap();
        // The device keeps the last values it was given, so they can be read after the map has
        // gone back to the pool.
        EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().vectors[kShadowVectorLightShadowBias].x, c.expected);
    }
}

TEST_F(ShadowMapRenderingTest, FilterModeAndDepthFormat)
{
    const struct
    {
        int32_t colorFormat;
        bool tier, filtered;
        int32_t shadowType;
        // With the shadow map format, any one of the tier flag, filtered sampling or shadow type 2
        // is enough for bilinear filtering. The plain depth format stays at point filtering even
        // with all three.
        int32_t filter;
    } kCases[] = {
        {kRTFormatShadowmap, false, false, 1, kTexFilterPoint},
        {kRTFormatShadowmap, true, false, 1, kTexFilterBilinear},
        {kRTFormatShadowmap, false, true, 1, kTexFilterBilinear},
        {kRTFormatShadowmap, false, false, 2, kTexFilterBilinear},
        {kRTFormatDepth, true, true, 2, kTexFilterPoint},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.colorFormat << c.tier << c.filtered << c.shadowType);
        Directional(64, 1, 1, 1, 0);
        header->m_ColorFormat = c.colorFormat;
        header->m_CascadesEnabledForTier = c.tier;
        header->m_LightShadowType = c.shadowType;
        // This is a preference, not a promise: the map is asked for with 24 bits and comes out
        // with 16.
        header->m_DepthFormat = kShadowDepthFormat24;
        ShadowMapDeviceCaps caps;
        caps.filteredShadowSampling = c.filtered;
        caps.renderer = GfxDeviceRenderer::OpenGLES3;
        ASSERT_NE(Render(caps), nullptr);
        EXPECT_EQ(texture->GetSettings().m_FilterMode, c.filter);
        // No device of this host keeps the preferred depth format.
        EXPECT_EQ(texture->GetDescriptor().depthFormat, kShadowDepthFormat16);
        ReleaseMap();
    }
}

TEST(ShadowDrawRecords, KeysPackDepthSubMeshSortingAndState)
{
    Matrix4x4f viewProjection;
    // With an identity matrix w is 1, so the clip depth equals the z of the node's centre.
    Matrix4x4fSetIdentity(viewProjection);
    const struct
    {
        float centreZ;
        uint16_t staticCount, staticFirst;
        int32_t subMesh;
        uint32_t sorting;
        // The low byte of the sorting key goes on top, then 8 bits of sub-mesh, then 16 bits of
        // depth. Depth 0.5 becomes 16383.5, cut to 16383, so the first key is 0x00033FFF. Depth 2
        // is held to 32767 and depth -1 to 0, and sub-mesh 0x1FF must not spill into the byte
        // above. A static batch has no depth in its key: the last case keeps only 0xAA on top and
        // its first sub-mesh, 7, below.
        uint32_t expected;
    } kCases[] = {
        {0.5f, 0, 0, 3, 0x80008000u, (0u << 24) | (3u << 16) | uint32_t(0.5f * 32767.0f)},
        {2.0f, 0, 0, 0x1FF, 0x80008005u, (5u << 24) | (0xFFu << 16) | 32767u},
        {-1.0f, 0, 0, 1, 0x80008000u, (1u << 16)},
        {0.5f, 2, 7, 3, 0x800080AAu, (0xAAu << 24) | 7u},
    };
    for (const auto& c : kCases)
    {
        RenderNode node;
        node.worldAABB.m_Center = Vector3f(0, 0, c.centreZ);
        node.staticBatchSubMeshCount = c.staticCount;
        node.staticBatchFirstSubMesh = c.staticFirst;
        node.sortingKey = c.sorting;
        EXPECT_EQ(ShadowCasterSortKey(node, c.subMesh, viewProjection), c.expected) << c.centreZ;
    }
    RenderNode node;
    // The state key takes bits 8 to 14 of the sorting key, here 0x7F. Bit 15 is set as well but
    // must not show up, or the low part would be 0xFF.
    node.sortingKey = 0x80008000u | 0x7F00u;
    // Cast mode 2 is what sets the two-sided bit; mode 1 further down leaves it clear.
    node.rendererFlags = 1u | (2u << kRendererFlagsCastShadowsShift);
    node.flags = kRenderNodeNoDynamicBatching;
    SharedMaterialData material;
    // The 1 at the bottom of the hash lands at bit 8, just above the seven sorting bits. The high
    // bits are set to show that they add nothing to the expected key.
    material.stateValuesHash = 0xFFC00001u;
    EXPECT_EQ(ShadowCasterStateKey(node, &material),
              kShadowStateKeyTwoSided | (1u << 8) | kShadowStateKeyNodeFlag | 0x7Fu);
    node.rendererFlags = 1u | (1u << kRendererFlagsCastShadowsShift);
    node.flags = 0;
    // Without a material there is no hash part, and only the sorting bits remain.
    EXPECT_EQ(ShadowCasterStateKey(node, nullptr), 0x7Fu);
}

TEST(ShadowDrawRecords, OnlyRangesVisibleInTheGroupAreCollectedAndSortedStateFirst)
{
    RenderNodeQueue queue(kMemRenderer);
    queue.m_Nodes.resize(3);
    queue.GetNode(0).worldAABB.m_Center = Vector3f(0, 0, 0.9f);
    queue.GetNode(1).worldAABB.m_Center = Vector3f(0, 0, 0.1f);
    queue.GetNode(2).worldAABB.m_Center = Vector3f(0, 0, 0.5f);
    dynamic_array<ShadowCasterMaterialEntry> entries(kMemTempJobAlloc);
    entries.resize(4);
    ShadowCasterRange ranges[4];
    // Bit n of a mask means visible in group n. All four ranges are therefore candidates for group
    // 1, but only the first for group 0.
    const uint32_t masks[4] = {0x3, 0x2, 0x2, 0x2};
    const int32_t nodes[4] = {0, 1, 2, 7}; // the last node is outside the queue
    for (int i = 0; i < 4; ++i)
    {
        ranges[i].nodeIndex = nodes[i];
        ranges[i].visibilityMask = masks[i];
        ranges[i].firstMaterialEntry = i;
        ranges[i].endMaterialEntry = i + 1;
    }
    // Range 2 starts at entry 2, and with four entries in total its end of 9 is cut to 4, which
    // leaves entries 2 and 3.
    ranges[2].endMaterialEntry = 9; // past the entries: held to them
    ShadowCullContext context;
    Matrix4x4fSetIdentity(context.camera.cullingWorldToClip);

    dynamic_array<ShadowDrawRecord> records(kMemTempJobAlloc);
    CollectShadowDrawRecords(1, context, ranges, 4, entries, queue, nullptr, records);
    ASSERT_EQ(records.size(), 4u); // ranges 0, 1 and two entries of range 2
    // Equal state keys: by depth.
    EXPECT_EQ(records[0].rangeIndex, 1);
    EXPECT_EQ(records[1].rangeIndex, 2);
    EXPECT_EQ(records[2].rangeIndex, 2);
    EXPECT_EQ(records[3].rangeIndex, 0);

    records.clear();
    CollectShadowDrawRecords(0, context, ranges, 4, entries, queue, nullptr, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].rangeIndex, 0);

    // Per-face words replace the masks.
    const uint32_t words[4] = {0, 1, 0, 1};
    records.clear();
    CollectShadowDrawRecords(0, context, ranges, 4, entries, queue, words, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].rangeIndex, 1);
}

TEST(ShadowFaceWords, OnlyTheSidePlanesOfTheFaceAreTested)
{
    Matrix4x4f projection;
    // At 90 degrees and aspect 1 the side planes lie where |x| or |y| equals -z, so at z = -5 the
    // face reaches 5 units to each side. A box centred at x = 5.2 starts at 4.7 and still touches
    // it.
    Matrix4x4SetPerspective(projection, 90.0f, 1.0f, 0.1f, 100.0f);
    const struct
    {
        Vector3f center;
        bool hasBounds;
        uint32_t expected;
    } kCases[] = {
        {Vector3f(0, 0, -5), true, 1u},     {Vector3f(10, 0, -5), true, 0u}, // right of the face
        {Vector3f(0, -10, -5), true, 0u},                                    // below it
        {Vector3f(5.2f, 0, -5), true, 1u},                                   // the box reaches inside
        {Vector3f(0, 0, -0.01f), true, 1u}, // nearer than the near plane: not tested
        {Vector3f(0, 0, -500), true, 1u},   // past the far plane: not tested
        {Vector3f(0, 0, 5), true, 0u},      // behind: outside the side planes
        {Vector3f(0, 0, -5), false, 0u},
    };
    std::vector<AABB> boxes;
    std::vector<ShadowCasterRange> ranges;
    for (const auto& c : kCases)
        boxes.push_back(AABB(c.center, Vector3f(0.5f, 0.5f, 0.5f)));
    // Runs as a second loop because the ranges point into boxes: taking addresses while that
    // vector still grows would leave them dangling after a reallocation.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        ShadowCasterRange range;
        range.nodeBounds = kCases[i].hasBounds ? &boxes[i] : nullptr;
        ranges.push_back(range);
    }
    // The start value 7 is neither of the expected results, so a word that was never written fails
    // the test, including the one for the range without bounds.
    std::vector<uint32_t> words(ranges.size(), 7u);
    ComputeShadowFaceWords(projection, ranges.data(), ranges.size(), words.data());
    for (size_t i = 0; i < ranges.size(); ++i)
        EXPECT_EQ(words[i], kCases[i].expected) << i;
}

TEST_F(ShadowMapRenderingTest, SinglePassStereoIsSwitchedOffForTheMapAndRestored)
{
    for (int mode : {1, 2, 3})
    {
        SCOPED_TRACE(mode);
        device.SetSinglePassStereo(mode);
        // The keywords are rebuilt in each pass so that the check for restored bits does not
        // depend on the previous mode.
        pass.keywords = ShaderKeywordSet();
        pass.keywords.words[0] =
            (1u << kShadowKeywordSinglePassStereo) | (1u << kShadowKeywordStereoInstancing);
        ListenTo(0, kShadowPassMaskSpot);
        header->m_LightType = LightType::kSpot;
        header->m_Width = header->m_Height = 64;
        // At least one range is needed, because a map without casters issues no job and the hook
        // would never run.
        header->m_CasterRanges.resize(1);
        Matrix4x4fSetIdentity(header->m_SpotView);
        Matrix4x4fSetIdentity(header->m_SpotProjection);
        // No valid mode is -1, so the check for 0 cannot succeed unless the hook has really run.
        int modeDuringJob = -1;
        uint32_t keywordsDuringJob = 0;
        // The scratch jobs see the device and the keywords as the map sets them.
        device.asyncCounts.clear();
        // The hook refers to locals of this loop pass, so it must be replaced before the next map
        // is rendered; the next pass does that ahead of its own Render.
        device.onAsync = [&](const ShadowMapJobHeaderScratch& scratch)
        {
            modeDuringJob = device.GetSinglePassStereoMode();
            keywordsDuringJob = scratch.m_PassContext.keywords.words[0];
        };
        ASSERT_NE(Render(), nullptr);
        EXPECT_EQ(device.asyncCounts.size(), 1u);
        EXPECT_EQ(modeDuringJob, 0);
        EXPECT_EQ(keywordsDuringJob &
                      ((1u << kShadowKeywordSinglePassStereo) | (1u << kShadowKeywordStereoInstancing)),
                  0u);
        EXPECT_EQ(device.GetSinglePassStereoMode(), mode);
        EXPECT_EQ(pass.keywords.words[0] & (1u << kShadowKeywordSinglePassStereo),
                  1u << kShadowKeywordSinglePassStereo);
        ReleaseMap();
        // The list outlives the loop pass, so without this the listeners would pile up from mode
        // to mode.
        eventList.ClearAll();
    }
    device.SetSinglePassStereo(0);
}
