// The immediate graphics calls on a device that records what reaches it: procedural draws and their
// limits, render targets from script render buffers with the argument errors a script sees, the GL
// clear and matrix calls, and the blit quad.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGeometry.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImmediateGraphics.h"
#include "Tests/LogCapture.h"

namespace
{
// Holds direct and indirect draws alike. For an indirect draw `count` carries the argument
// buffer's id and `instances` the byte offset, so read those two by the list the entry is in.
struct NullDraw
{
    int topology;
    int count; // vertices, or indices of an indexed draw
    int instances;
    bool indexed;
};

// The draw and clear overrides record and do not call the base, and they never touch the frame
// statistics. So an increment a test sees in GetFrameStats comes from the function under test and
// not from the device.
class RecordingDevice : public GfxDeviceNull
{
public:
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override
    {
        draws.push_back({topology, vertexCount, instanceCount, false});
    }
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int) override
    {
        // The record has no field for the buffer, so a missing index buffer has to be caught here.
        EXPECT_NE(indexBuffer, nullptr);
        draws.push_back({topology, indexCount, instanceCount, true});
    }
    void DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t offset) override
    {
        // The id goes into `count` and the offset into `instances`; an indirect draw has no vertex
        // or instance count on the CPU side to record.
        indirect.push_back({topology, int(arguments), int(offset), false});
    }
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int stencil) override
    {
        clears.push_back(flags);
        clearColor = color;
        clearDepth = depth;
        clearStencil = stencil;
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        targets.push_back(setup);
        // Unlike the draws, this call is passed on after recording, so the base device still gets
        // the setup it would get without the recorder.
        GfxDeviceNull::SetRenderTargets(setup);
    }

    std::vector<NullDraw> draws;
    std::vector<NullDraw> indirect;
    std::vector<uint32_t> clears;
    std::vector<RenderTargetSetup> targets;
    ColorRGBAf clearColor;
    float clearDepth = 0.0f;
    // Starts at -1 so that the 0 the clear test expects can only have come from a Clear call.
    int clearStencil = -1;
};

// The capabilities and the current device are process-wide, so the fixture saves the first and
// installs the second around each test. A test may change capabilities freely, but only through
// GetGraphicsCaps, which is what TearDown puts back.
class ImmediateGraphicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = GetGraphicsCaps();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The quad index buffers belong to this device and must be released while it is still
        // installed and alive; the device member is destroyed only after TearDown returns.
        ReleaseQuadIndexBuffers(device);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = saved;
    }
    // Builds a 64 x 64 surface by value. A ScriptingRenderBuffer keeps only a pointer to its
    // surface, so callers store the result in a local that outlives the call under test.
    RenderSurfaceBase Surface(bool color, bool fromScreen, uint32_t flags = 0)
    {
        RenderSurfaceBase surface;
        surface.width = surface.height = 64;
        surface.isColor = color ? 1 : 0;
        surface.isBackBuffer = fromScreen ? 1 : 0;
        surface.flags = flags;
        return surface;
    }

    GraphicsCaps saved;
    RecordingDevice device;
    LogCapture capture;
};

// Without native quads, n vertices become n / 4 whole quads of two triangles, which is n / 4 * 6
// indices with integer division: 7 vertices give 1 quad and 6 indices.
TEST_F(ImmediateGraphicsTest, ProceduralQuadsBecomeIndexedTrianglesWithinTheIndexLimits)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasNativeQuad = false;
    // The draws below ask for 3 instances, which would be refused without this capability and hide
    // the index limit being tested.
    caps.hasInstancing = true;
    struct Case
    {
        int vertices;
        bool has32BitIndices;
        int indices; // of the draw; 0: nothing drawn
        const char* error;
    };
    // The limit is on the vertex index and not on the number of indices. 65536 vertices end at
    // index 65535, the last that 16 bits hold; 65540 end at 65539 and need 32 bits, where 16385
    // quads give 98310 indices.
    const Case cases[] = {
        {3, false, 0, nullptr},         // fewer than one quad: nothing, silently
        {4, false, 6, nullptr},         // one quad
        {7, false, 6, nullptr},         // a partial quad is dropped
        {65536, false, 98304, nullptr}, // 16384 quads fit 16-bit indices
        {65540, false, 0,
         "Too much quads for DrawProcedural (platform does not support 32bits index buffer)"},
        {65540, true, 98310, nullptr},
    };
    for (const Case& c : cases)
    {
        caps.has32BitIndexBuffer = c.has32BitIndices;
        device.draws.clear();
        // The device lives through the whole loop and its statistics keep adding up, so they are
        // compared as differences from here.
        const uint64_t drawsBefore = device.GetFrameStats().drawCalls;
        const uint64_t verticesBefore = device.GetFrameStats().vertices;
        // A capture made anew in each turn, so the count of 1 and the empty log below speak of
        // this case alone.
        LogCapture log;
        DrawProcedural(device, GfxPrimitiveType::Quads, c.vertices, 3);
        if (c.indices == 0)
        {
            EXPECT_TRUE(device.draws.empty()) << c.vertices;
            // A refused or empty draw must not be counted as a draw call either.
            EXPECT_EQ(device.GetFrameStats().drawCalls, drawsBefore) << c.vertices;
        }
        else
        {
            ASSERT_EQ(device.draws.size(), 1u) << c.vertices;
            EXPECT_TRUE(device.draws[0].indexed);
            EXPECT_EQ(device.draws[0].topology, int(GfxPrimitiveType::Triangles));
            EXPECT_EQ(device.draws[0].count, c.indices) << c.vertices;
            EXPECT_EQ(device.draws[0].instances, 3);
            EXPECT_EQ(device.GetFrameStats().drawCalls, drawsBefore + 1);
            // The statistic counts the vertices asked for times the instances, not the indices or
            // the whole quads: 7 vertices add 21, although only 4 of them form a quad.
            EXPECT_EQ(device.GetFrameStats().vertices, verticesBefore + uint64_t(c.vertices) * 3u);
        }
        if (c.error != nullptr)
            EXPECT_EQ(log.Count(c.error), 1u) << c.vertices;
        else
            EXPECT_TRUE(log.entries().empty()) << c.vertices;
    }
}

// Covers the paths that need no index buffer, then two refusals: several instances without
// instancing, and a negative count. Both log an error and leave the device untouched.
TEST_F(ImmediateGraphicsTest, ProceduralDrawsOfOtherTopologiesAndTheirRefusals)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // One instance is still allowed with instancing off; only the draw with 2 instances further
    // down is refused.
    caps.hasInstancing = false;
    caps.hasNativeQuad = true;
    DrawProcedural(device, GfxPrimitiveType::Quads, 8, 1);
    DrawProcedural(device, GfxPrimitiveType::Lines, 2, 1);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_FALSE(device.draws[0].indexed) << "native quads draw as they are";
    EXPECT_EQ(device.draws[0].topology, int(GfxPrimitiveType::Quads));
    EXPECT_EQ(device.draws[1].count, 2);

    DrawProcedural(device, GfxPrimitiveType::Triangles, 3, 2);
    EXPECT_EQ(capture.Count("Can't do instanced Graphics.DrawProcedural"), 1u);
    DrawProcedural(device, GfxPrimitiveType::Triangles, -3, 1);
    EXPECT_EQ(capture.Count("Graphics.DrawProcedural: -3 vertices and 1 instances cannot be drawn"), 1u);
    // Still the two draws from the start, so neither refused call reached the device.
    EXPECT_EQ(device.draws.size(), 2u);
}

// Each call removes the obstacle the previous one met: first a missing capability bit, then buffer
// id 0, then quads without native support. The last call has none of them and is drawn.
TEST_F(ImmediateGraphicsTest, IndirectProceduralDrawsNeedTheCapabilitiesAndABuffer)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasNativeQuad = false;
    // This bit alone is not enough. The draw passes only once 0x4000 is set beside it, as the next
    // assignment does.
    caps.shaderCaps = 0x800;
    DrawProceduralIndirect(device, GfxPrimitiveType::Triangles, 5, 0);
    EXPECT_EQ(capture.Count("Can't do indirect Graphics.DrawProcedural"), 1u);
    caps.shaderCaps = 0x800 | 0x4000;
    DrawProceduralIndirect(device, GfxPrimitiveType::Triangles, 0, 0);
    EXPECT_EQ(capture.Count("Graphics.DrawProceduralIndirect with invalid buffer"), 1u);
    // A direct draw would turn quads into indexed triangles, but here the vertex count lies in the
    // argument buffer, so the call is refused.
    DrawProceduralIndirect(device, GfxPrimitiveType::Quads, 5, 0);
    EXPECT_EQ(
        capture.Count("DrawProceduralIndirect can't draw quads if platform does not support quad topology"),
        1u);
    EXPECT_TRUE(device.indirect.empty());
    const uint64_t before = device.GetFrameStats().drawCalls;
    DrawProceduralIndirect(device, GfxPrimitiveType::Triangles, 5, 16);
    ASSERT_EQ(device.indirect.size(), 1u);
    // The buffer id 5 and the offset 16, in the fields where the recording device puts them.
    EXPECT_EQ(device.indirect[0].count, 5);
    EXPECT_EQ(device.indirect[0].instances, 16);
    EXPECT_EQ(device.GetFrameStats().drawCalls, before + 1);
}

// ValidateRenderTargets returns the message of the fault it finds, or an empty string when the
// buffers can be set together. The last two cases are the accepted mixes: both from textures, or
// both from the screen.
TEST_F(ImmediateGraphicsTest, RenderTargetValidationGivesTheFirstFaultsMessage)
{
    RenderSurfaceBase screenColor = Surface(true, true), screenDepth = Surface(false, true);
    RenderSurfaceBase textureColor = Surface(true, false), textureDepth = Surface(false, false);
    // The names give the origin and the use: s for screen, t for texture, then c for colour and d
    // for depth. `none` is value-initialised and so has no surface, which is what makes a buffer
    // bad.
    const ScriptingRenderBuffer sc{0, &screenColor}, sd{0, &screenDepth}, tc{12, &textureColor},
        td{12, &textureDepth}, none{};
    struct Case
    {
        std::vector<ScriptingRenderBuffer> colors;
        ScriptingRenderBuffer depth;
        const char* message;
    };
    // The first case passes a count of 0, and data() of an empty vector may be null. The fourth
    // mixes origins within the colour array, while the fifth and sixth mix them between colour and
    // depth.
    const Case cases[] = {
        {{}, td, "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {{tc}, none, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{tc, none}, td, "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {{tc, sc},
         td,
         "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and "
         "from-Screen "
         "RenderBuffers."},
        {{sc},
         td,
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from "
         "RenderTexture"},
        {{tc},
         sd,
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from "
         "RenderTexture"},
        {{tc, tc}, td, ""},
        {{sc}, sd, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            std::string(ValidateRenderTargets(c.colors.data(), int32_t(c.colors.size()), c.depth).c_str()),
            c.message);
    EXPECT_TRUE(device.targets.empty()) << "validation sets nothing";
}

// A memoryless surface has no contents to load. Loading it is refused for colour and for depth,
// while clear and don't-care are accepted.
TEST_F(ImmediateGraphicsTest, RenderTargetsAreSetWithTheirActionsAndMemorylessBuffersNeedNeither)
{
    RenderSurfaceBase color0 = Surface(true, false), color1 = Surface(true, false, kRenderSurfaceMemoryless);
    RenderSurfaceBase depth = Surface(false, false);
    const ScriptingRenderBuffer colors[2] = {{7, &color0}, {7, &color1}};
    const ScriptingRenderBuffer depthBuffer{7, &depth};
    // Index 1 is the memoryless buffer, so its load action is the fault. The depth surface is
    // still an ordinary one in this first call.
    const uint8_t loads[2] = {kLoadActionClear, kLoadActionLoad};
    const uint8_t stores[2] = {kStoreActionStore, kStoreActionDontCare};
    EXPECT_STREQ(SetRenderTargetsWithActions(device, colors, 2, depthBuffer, 0, -1, 0, loads, stores,
                                             kLoadActionDontCare, kStoreActionDontCare)
                     .c_str(),
                 "Memoryless color RenderBuffer with index 1 can't be used with load/store action.");
    EXPECT_TRUE(device.targets.empty());

    // With the second colour no longer loaded, the colours pass, and the check goes on to the
    // depth buffer, which becomes memoryless in the next line.
    const uint8_t memorylessLoads[2] = {kLoadActionClear, kLoadActionDontCare};
    depth.flags = kRenderSurfaceMemoryless;
    EXPECT_STREQ(SetRenderTargetsWithActions(device, colors, 2, depthBuffer, 0, -1, 0, memorylessLoads,
                                             stores, kLoadActionLoad, kStoreActionDontCare)
                     .c_str(),
                 "Memoryless depth RenderBuffer can't be used with load/store action.");
    EXPECT_TRUE(device.targets.empty());

    // The depth load action is now clear, which a memoryless surface allows. Mip 2, face 3 and
    // slice 1 all differ, so swapped arguments would show in the checks below.
    EXPECT_STREQ(SetRenderTargetsWithActions(device, colors, 2, depthBuffer, 2, 3, 1, memorylessLoads, stores,
                                             kLoadActionClear, kStoreActionDontCare)
                     .c_str(),
                 "");
    ASSERT_EQ(device.targets.size(), 1u);
    const RenderTargetSetup& set = device.targets[0];
    EXPECT_EQ(set.colorCount, 2);
    EXPECT_EQ(set.color[1], &color1);
    EXPECT_EQ(set.depth, &depth);
    EXPECT_EQ(set.colorLoadAction[0], kLoadActionClear);
    EXPECT_EQ(set.colorStoreAction[1], kStoreActionDontCare);
    EXPECT_EQ(set.depthLoadAction, kLoadActionClear);
    EXPECT_EQ(set.mipLevel, 2);
    EXPECT_EQ(set.cubemapFace, 3);
    EXPECT_EQ(set.depthSlice, 1);
}

TEST_F(ImmediateGraphicsTest, ColourBuffersPastEightAreDroppedWithAnError)
{
    RenderSurfaceBase surfaces[kMaxSupportedRenderTargets];
    for (RenderSurfaceBase& surface : surfaces)
        surface = Surface(true, false);
    RenderSurfaceBase depth = Surface(false, false);
    // The ninth buffer has no surface: it is dropped before validation and never reaches the setup.
    ScriptingRenderBuffer colors[kMaxSupportedRenderTargets + 1];
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        colors[i] = {3, &surfaces[i]};
    colors[kMaxSupportedRenderTargets] = {};
    // Nine entries, like the colours, so that the arrays match the count passed in the first call.
    uint8_t loads[kMaxSupportedRenderTargets + 1], stores[kMaxSupportedRenderTargets + 1];
    for (int i = 0; i <= kMaxSupportedRenderTargets; ++i)
    {
        loads[i] = uint8_t(kLoadActionClear);
        stores[i] = uint8_t(kStoreActionStore);
    }
    const ScriptingRenderBuffer depthBuffer{3, &depth};
    // Hides the fixture's capture of the same name, so the checks and the Clear below act on this
    // one.
    LogCapture capture;
    EXPECT_STREQ(SetRenderTargetsWithActions(device, colors, kMaxSupportedRenderTargets + 1, depthBuffer, 0,
                                             -1, 0, loads, stores, kLoadActionLoad, kStoreActionStore)
                     .c_str(),
                 "");
    EXPECT_EQ(capture.Count("called with 9 color RenderBuffers; only the first 8 are set"), 1u);
    ASSERT_EQ(device.targets.size(), 1u);
    // Refers into the device's vector. The second call appends to it and may move its elements, so
    // this reference is not used after that.
    const RenderTargetSetup& set = device.targets[0];
    EXPECT_EQ(set.colorCount, kMaxSupportedRenderTargets);
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        EXPECT_EQ(set.color[i], &surfaces[i]) << i;

    // Eight are set without a message.
    capture.Clear();
    // The same arrays with a count of 8: the entry without a surface lies outside the count and
    // plays no part.
    EXPECT_STREQ(SetRenderTargetsWithActions(device, colors, kMaxSupportedRenderTargets, depthBuffer, 0, -1,
                                             0, loads, stores, kLoadActionLoad, kStoreActionStore)
                     .c_str(),
                 "");
    EXPECT_EQ(capture.entries().size(), 0u);
    ASSERT_EQ(device.targets.size(), 2u);
    EXPECT_EQ(device.targets[1].colorCount, kMaxSupportedRenderTargets);
}

// The actions stored on a surface serve one target change: they are copied into the setup, then
// reset to 0 on the surface, so a later change does not repeat them.
TEST_F(ImmediateGraphicsTest, SurfacesHandTheirActionsOverToTheTargetAndKeepNone)
{
    RenderSurfaceBase color = Surface(true, false), depth = Surface(false, false);
    color.loadAction = kLoadActionClear;
    color.storeAction = kStoreActionResolve;
    depth.loadAction = kLoadActionDontCare;
    depth.storeAction = kStoreActionDontCare;
    RenderSurfaceBase* colors[1] = {&color};
    SetRenderTargetsFromSurfaces(device, colors, 1, &depth, 0, -1, 0, 0);
    ASSERT_EQ(device.targets.size(), 1u);
    EXPECT_EQ(device.targets[0].colorLoadAction[0], kLoadActionClear);
    EXPECT_EQ(device.targets[0].colorStoreAction[0], kStoreActionResolve);
    EXPECT_EQ(device.targets[0].depthLoadAction, kLoadActionDontCare);
    EXPECT_EQ(device.targets[0].depthStoreAction, kStoreActionDontCare);
    EXPECT_EQ(color.loadAction, 0);
    EXPECT_EQ(color.storeAction, 0);
    EXPECT_EQ(depth.loadAction, 0);
    EXPECT_EQ(depth.storeAction, 0);

    // Simple setting validates first: a screen colour over a texture depth is refused untouched.
    RenderSurfaceBase screen = Surface(true, true);
    EXPECT_NE(SetRenderTargetSimple(device, {0, &screen}, {3, &depth}, 0, -1, 0), "");
    EXPECT_EQ(device.targets.size(), 1u);
    // Succeeds with the surfaces from above, both now counted as coming from a texture; mip 1 and
    // face 0 reach the setup.
    EXPECT_EQ(SetRenderTargetSimple(device, {3, &color}, {3, &depth}, 1, 0, 0), "");
    ASSERT_EQ(device.targets.size(), 2u);
    EXPECT_EQ(device.targets[1].mipLevel, 1);
    EXPECT_EQ(device.targets[1].cubemapFace, 0);
}

// The colour buffer adds flag 1 and the depth buffer adds 6, so both together give 7. With
// neither, the device is not called at all.
TEST_F(ImmediateGraphicsTest, GLClearChoosesItsBuffers)
{
    struct Case
    {
        bool depth, color;
        uint32_t flags; // 0: no clear
    };
    for (const Case& c :
         {Case{true, true, 7u}, Case{false, true, 1u}, Case{true, false, 6u}, Case{false, false, 0u}})
    {
        device.clears.clear();
        GLClear(device, c.depth, c.color, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 0.5f);
        if (c.flags == 0)
        {
            EXPECT_TRUE(device.clears.empty());
            // Nothing was cleared in this case, so the recorded colour, depth and stencil would be
            // those of an earlier one.
            continue;
        }
        ASSERT_EQ(device.clears.size(), 1u);
        EXPECT_EQ(device.clears[0], c.flags);
        EXPECT_EQ(device.clearColor.g, 0.5f);
        EXPECT_EQ(device.clearDepth, 0.5f);
        EXPECT_EQ(device.clearStencil, 0);
    }
}

TEST_F(ImmediateGraphicsTest, ThePixelMatrixMapsThePixelRectangleOntoClipSpace)
{
    GetGraphicsCaps().usesOpenGLDepthConvention = true;
    GLLoadPixelMatrix(device, 0.0f, 200.0f, 0.0f, 100.0f);
    const Matrix4x4f& projection = device.GetProjectionMatrix();
    // (200, 100) is the top right corner, (0, 0) the bottom left.
    EXPECT_NEAR(projection[0] * 200.0f + projection[12], 1.0f, 1e-6f);
    EXPECT_NEAR(projection[5] * 100.0f + projection[13], 1.0f, 1e-6f);
    EXPECT_NEAR(projection[12], -1.0f, 1e-6f);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // The view matrix must be the identity, or pixel coordinates would be moved before the
    // projection sees them.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetViewMatrix()[i], identity[i]) << i;
}

// The last argument tells whether the target is a texture. Under the OpenGL convention it has no
// effect; otherwise it negates the y scale, and the depth range is remapped for both kinds of
// target.
TEST_F(ImmediateGraphicsTest, TheGPUProjectionFlipsForTexturesOnlyOffTheOpenGLConvention)
{
    Matrix4x4f projection;
    Matrix4x4SetOrtho(projection, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 3.0f);
    GetGraphicsCaps().usesOpenGLDepthConvention = true;
    // Reversed depth is switched off so that the depth terms checked below are the plain mapping
    // into 0..1.
    GetGraphicsCaps().usesReverseZ = false;
    const Matrix4x4f gl = GetGPUProjectionMatrix(device, projection, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gl[i], projection[i]) << i;
    GetGraphicsCaps().usesOpenGLDepthConvention = false;
    const Matrix4x4f screen = GetGPUProjectionMatrix(device, projection, false);
    const Matrix4x4f texture = GetGPUProjectionMatrix(device, projection, true);
    EXPECT_EQ(screen[5], projection[5]);
    EXPECT_EQ(texture[5], -projection[5]);
    // Depth into 0..1: z' = 0.5 z + 0.5 w.
    EXPECT_FLOAT_EQ(screen[10], 0.5f * projection[10]);
    // The added 0.5 is half of the w term, which is 1 for an orthographic projection.
    EXPECT_FLOAT_EQ(screen[14], 0.5f * projection[14] + 0.5f);
}

// Needs no device, as FillBlitQuad only writes four vertices. The source is x, y, width and
// height, so u runs from 0.25 to 0.75 and v from 0.5 to 0.75.
TEST(ImmediateGraphicsBlit, TheBlitQuadSpansTheSourceAndFlipsTopAndBottom)
{
    const float source[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    BlitQuadVertex quad[4];
    FillBlitQuad(source, false, quad);
    const float positions[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // These values are sums of powers of two and exact in a float, which is why the checks can
    // compare with plain equality.
    const float uvs[4][2] = {{0.25f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quad[i].x, positions[i][0]);
        EXPECT_EQ(quad[i].y, positions[i][1]);
        EXPECT_EQ(quad[i].z, 0.1f);
        EXPECT_EQ(quad[i].u, uvs[i][0]);
        EXPECT_EQ(quad[i].v, uvs[i][1]);
    }
    // Flipping swaps the two v values between the corners at y 0 and y 1; u and the order of the
    // corners stay.
    FillBlitQuad(source, true, quad);
    EXPECT_EQ(quad[0].v, 0.75f);
    EXPECT_EQ(quad[1].v, 0.5f);
    EXPECT_EQ(quad[2].u, 0.75f);
}

// Position and size both count. Half the height fails, and so does a viewport of the full 64 x 64
// size that starts one pixel to the right.
TEST_F(ImmediateGraphicsTest, TheViewportCoversTheBackBufferOnlyWhole)
{
    RenderSurfaceBase color = Surface(true, true), depth = Surface(false, true);
    device.SetBackBufferColorDepthSurface(&color, &depth);
    device.SetViewport(RectInt{0, 0, 64, 64});
    EXPECT_TRUE(IsViewportCoveringBackBuffer(device));
    device.SetViewport(RectInt{0, 0, 64, 32});
    EXPECT_FALSE(IsViewportCoveringBackBuffer(device));
    device.SetViewport(RectInt{1, 0, 64, 64});
    EXPECT_FALSE(IsViewportCoveringBackBuffer(device));
    // The two surfaces are locals while the device is a fixture member that outlives them, so its
    // pointers are taken away first.
    device.SetBackBufferColorDepthSurface(nullptr, nullptr);
}
} // namespace
