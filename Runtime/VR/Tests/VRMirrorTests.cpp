// The mirror's rectangles: where each mirror mode draws the eyes on the destination (side by side,
// one eye fitted keeping its aspect, the left eye over everything, nothing), and which part of each
// eye texture it shows (the eye viewports, or the plug-in's mirror rectangles inside its eye
// rectangle or the scaled viewport; mode 4 always the eye viewports); and where each eye goes when
// the intermediate eye pair is copied into the device's pair, for every pair of layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
using vrtests::Plugin;

std::string Describe(const RectInt& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

// A fitted rectangle computed the long way: the largest scale at which the source fits, centred,
// each edge rounded to the nearest pixel.
RectInt Fitted(double width, double height, double sourceWidth, double sourceHeight)
{
    const double scale = std::min(width / sourceWidth, height / sourceHeight);
    const double w = sourceWidth * scale, h = sourceHeight * scale;
    const double x0 = (width - w) / 2.0, y0 = (height - h) / 2.0;
    const int left = int(std::floor(x0 + 0.5)), bottom = int(std::floor(y0 + 0.5));
    return RectInt{left, bottom, int(std::floor(x0 + w + 0.5)) - left, int(std::floor(y0 + h + 0.5)) - bottom};
}

TEST(VRMirrorRects, EachModePlacesTheEyesOnTheDestination)
{
    const RectInt none{0, 0, 0, 0};
    const struct
    {
        int32_t mode;
        int32_t width, height;
        float sizes[2][2];
        int32_t drawn;
        RectInt left, right;
    } cases[] = {
        // Both eyes side by side, each over its half (an odd width gives the left the middle pixel).
        {3, 750, 1334, {{640, 720}, {640, 720}}, 2, {0, 0, 375, 1334}, {375, 0, 375, 1334}},
        {4, 751, 10, {{640, 720}, {640, 720}}, 2, {0, 0, 376, 10}, {376, 0, 375, 10}},
        // One eye fitted: the left for 1, the right for 2; the other eye is not drawn.
        {1, 750, 1334, {{640, 720}, {1, 1}}, 1, Fitted(750, 1334, 640, 720), none},
        {2, 200, 200, {{640, 720}, {100, 50}}, 1, none, Fitted(200, 200, 100, 50)},
        {1, 1000, 100, {{64, 72}, {1, 1}}, 1, Fitted(1000, 100, 64, 72), none},
        // Any other mode: the left eye over the whole destination.
        {5, 320, 240, {{640, 720}, {640, 720}}, 1, {0, 0, 320, 240}, none},
        {0, 320, 240, {{640, 720}, {640, 720}}, 0, none, none},
        // Nothing to draw into, or nothing to fit.
        {3, 0, 240, {{640, 720}, {640, 720}}, 0, none, none},
        {1, 320, -1, {{640, 720}, {640, 720}}, 0, none, none},
        {1, 320, 240, {{0, 720}, {640, 720}}, 0, none, none},
        {2, 320, 240, {{640, 720}, {640, -3}}, 0, none, none},
    };
    for (const auto& c : cases)
    {
        RectInt rects[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        const std::string what = "mode " + std::to_string(c.mode) + " into " + std::to_string(c.width) + " x " +
                                 std::to_string(c.height);
        EXPECT_EQ(VRMirrorDestinationRects(c.mode, c.width, c.height, c.sizes, rects), c.drawn) << what;
        EXPECT_TRUE(rects[0] == c.left) << what << ": left " << Describe(rects[0]) << ", wanted " << Describe(c.left);
        EXPECT_TRUE(rects[1] == c.right) << what << ": right " << Describe(rects[1]) << ", wanted "
                                         << Describe(c.right);
        // Side by side covers the width exactly: no gap, no overlap.
        if (c.drawn == 2)
        {
            EXPECT_EQ(rects[0].x + rects[0].width, rects[1].x) << what;
            EXPECT_EQ(rects[1].x + rects[1].width, c.width) << what;
        }
    }
}

TEST(VRMirrorRects, AFittedEyeKeepsItsAspectAndStaysInside)
{
    const struct
    {
        int32_t width, height;
        float w, h;
    } cases[] = {{750, 1334, 640, 720}, {1280, 720, 640, 720}, {333, 333, 1000, 10}, {7, 9000, 3, 3}};
    for (const auto& c : cases)
    {
        const float sizes[2][2] = {{c.w, c.h}, {c.w, c.h}};
        RectInt rects[2];
        ASSERT_EQ(VRMirrorDestinationRects(1, c.width, c.height, sizes, rects), 1);
        const RectInt& r = rects[0];
        const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h) + " into " +
                                 std::to_string(c.width) + " x " + std::to_string(c.height) + ": " + Describe(r);
        EXPECT_GE(r.x, 0) << what;
        EXPECT_GE(r.y, 0) << what;
        EXPECT_LE(r.x + r.width, c.width) << what;
        EXPECT_LE(r.y + r.height, c.height) << what;
        // One side fills the destination; the aspect is kept to the rounding of a pixel.
        EXPECT_TRUE(r.width == c.width || r.height == c.height) << what;
        EXPECT_NEAR(double(r.width) / double(r.height), double(c.w) / double(c.h),
                    double(c.w) / double(c.h) * (1.0 / r.width + 1.0 / r.height) + 1e-9)
            << what;
        // Centred: the bars on either side differ by at most a pixel.
        EXPECT_LE(std::abs((c.width - r.x - r.width) - r.x), 1) << what;
        EXPECT_LE(std::abs((c.height - r.y - r.height) - r.y), 1) << what;
    }
}

class VRMirrorTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        vrtests::ResetPlugin();
        definition = vrtests::MakeRecordingDefinition("mirror");
    }
    void TearDown() override
    {
        SetCurrentVRDevice(nullptr);
        vrtests::ResetPlugin();
        EngineTest::TearDown();
    }
    VRDeviceDefinition definition{};
};

float g_MirrorEyeRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};

void ExpectPart(const float (&r)[4], float x, float y, float w, float h, const std::string& what)
{
    EXPECT_NEAR(r[0], x, 1e-6f) << what << " x";
    EXPECT_NEAR(r[1], y, 1e-6f) << what << " y";
    EXPECT_NEAR(r[2], w, 1e-6f) << what << " width";
    EXPECT_NEAR(r[3], h, 1e-6f) << what << " height";
}

TEST_F(VRMirrorTest, TheSourceIsTheEyeViewportOrThePlugInsMirrorRectangles)
{
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    device.SetViewportScale(0.5f);
    float rects[2][4];
    // Without the plug-in's rectangles: each eye's viewport of the unit rectangle.
    for (int32_t mode : {1, 3, 4})
    {
        device.GetMirrorSourceRects(mode, rects);
        for (int eye = 0; eye < 2; ++eye)
        {
            const Rectf v = device.BuildEyeViewport(Rectf(0, 0, 1, 1), eye, false, device.GetCurrentTargetKind());
            ExpectPart(rects[eye], v.x, v.y, v.width, v.height,
                       "mode " + std::to_string(mode) + " eye " + std::to_string(eye));
        }
    }
    // With them: inside the scaled viewport (0, 0, 0.5, 0.5) ...
    VRDeviceBlock& block = device.GetBlock();
    block.mirrorRectsGiven = 1;
    const float left[4] = {0.1f, 0.2f, 0.5f, 0.6f};
    const float right[4] = {0.5f, 0.0f, 0.5f, 1.0f};
    std::copy(left, left + 4, block.mirrorRects[0]);
    std::copy(right, right + 4, block.mirrorRects[1]);
    device.GetMirrorSourceRects(3, rects);
    ExpectPart(rects[0], 0.05f, 0.1f, 0.25f, 0.3f, "scaled left");
    ExpectPart(rects[1], 0.25f, 0.0f, 0.25f, 0.5f, "scaled right");
    // ... or inside the plug-in's eye rectangle when it gives one.
    block.eyeRect = [](float* rect) { std::copy(g_MirrorEyeRect, g_MirrorEyeRect + 4, rect); };
    const float eye[4] = {0.2f, 0.1f, 0.6f, 0.8f};
    std::copy(eye, eye + 4, g_MirrorEyeRect);
    device.GetMirrorSourceRects(1, rects);
    ExpectPart(rects[0], 0.2f + 0.6f * 0.1f, 0.1f + 0.8f * 0.2f, 0.6f * 0.5f, 0.8f * 0.6f, "eye-rectangle left");
    ExpectPart(rects[1], 0.2f + 0.6f * 0.5f, 0.1f, 0.6f * 0.5f, 0.8f, "eye-rectangle right");
    // Mode 4 keeps to the eye viewports whatever the plug-in gives.
    device.GetMirrorSourceRects(4, rects);
    for (int e = 0; e < 2; ++e)
    {
        const Rectf v = device.BuildEyeViewport(Rectf(0, 0, 1, 1), e, false, device.GetCurrentTargetKind());
        ExpectPart(rects[e], v.x, v.y, v.width, v.height, "mode 4 eye " + std::to_string(e));
    }
    device.Shutdown();
}
TEST_F(VRMirrorTest, AMirrorCaptureTextureTakesBothEyesWidthUnlessGivenASize)
{
    GfxDevice* const previousGfx = GetGfxDevicePtr();
    SetGfxDevice(nullptr); // headless: the capture texture is made as an object only
    vrtests::Plugin().textureCount = 1;
    vrtests::Plugin().layouts = 7;
    {
        VRDevice device(&definition);
        // Without eye textures there is nothing to capture.
        EXPECT_FALSE(device.PrepareMirrorCapture(0, 0, 3));
        ASSERT_TRUE(device.Initialize(true));
        ASSERT_NE(device.GetEyeTexture(0), nullptr);
        const int32_t eyeWidth = device.GetEyeTexture(0)->GetDescriptor().width;
        const int32_t eyeHeight = device.GetEyeTexture(0)->GetDescriptor().height;
        struct Case
        {
            int32_t width, height, mode;
            int32_t wantWidth, wantHeight;
        };
        const Case cases[] = {
            {0, 0, 3, 2 * eyeWidth, eyeHeight},  {-4, -1, 1, 2 * eyeWidth, eyeHeight},
            {300, 0, 2, 300, eyeHeight},        {0, 250, 4, 2 * eyeWidth, 250},
            {64, 32, 5, 64, 32},
        };
        int32_t previous = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
            ASSERT_TRUE(device.PrepareMirrorCapture(c.width, c.height, c.mode));
            const RenderTexture* texture = device.GetMirrorCaptureTexture();
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetDescriptor().width, c.wantWidth);
            EXPECT_EQ(texture->GetDescriptor().height, c.wantHeight);
            EXPECT_EQ(texture->GetDescriptor().antiAliasing, 1);
            EXPECT_EQ(texture->GetDescriptor().dimension, kTexDim2D);
            EXPECT_EQ(texture->GetDescriptor().colorFormat, device.GetEyeTexture(0)->GetDescriptor().colorFormat);
            // A new capture replaces the last one's texture; nothing is left behind.
            if (previous != 0)
            {
                EXPECT_EQ(ObjectFromInstanceID(previous), nullptr);
            }
            previous = texture->GetInstanceID();
        }
        // A size no render texture takes is refused, and the earlier texture is gone all the same.
        {
            LogCapture log;
            EXPECT_FALSE(device.PrepareMirrorCapture(1 << 20, 0, 3));
            EXPECT_EQ(log.Count("VR mirror capture of 1048576 x"), 1u);
        }
        EXPECT_EQ(device.GetMirrorCaptureTexture(), nullptr);
        EXPECT_EQ(ObjectFromInstanceID(previous), nullptr);
        // Nothing can be drawn headless: no image, and the capture texture is destroyed anyway.
        ASSERT_TRUE(device.PrepareMirrorCapture(0, 0, 3));
        previous = device.GetMirrorCaptureTexture()->GetInstanceID();
        EXPECT_EQ(device.CaptureMirrorImage(), nullptr);
        EXPECT_EQ(device.GetMirrorCaptureTexture(), nullptr);
        EXPECT_EQ(ObjectFromInstanceID(previous), nullptr);
        EXPECT_EQ(device.CaptureMirrorImage(), nullptr); // without a capture texture
        // Releasing the eye textures takes a prepared capture with them.
        ASSERT_TRUE(device.PrepareMirrorCapture(0, 0, 3));
        previous = device.GetMirrorCaptureTexture()->GetInstanceID();
        device.SetEnabled(false);
        EXPECT_EQ(device.GetMirrorCaptureTexture(), nullptr);
        EXPECT_EQ(ObjectFromInstanceID(previous), nullptr);
        device.Shutdown();
    }
    SetGfxDevice(previousGfx);
}

// A grid of columns x rows points whose positions and coordinates are given by the caller's rule,
// with the (rows - 1) x (columns x 6 - 6) indices of its quads.
struct Grid
{
    std::vector<float> positions, uvs;
    std::vector<uint16_t> indices;
    Grid(int32_t columns, int32_t rows)
    {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
            {
                const float x = float(c) / float(columns - 1), y = float(r) / float(rows - 1);
                positions.insert(positions.end(), {x, y});
                uvs.insert(uvs.end(), {x * 0.8f + 0.1f, y * y}); // a bend, so u and v tell apart
            }
        for (int32_t r = 0; r + 1 < rows; ++r)
            for (int32_t c = 0; c + 1 < columns; ++c)
            {
                const auto at = [&](int32_t cc, int32_t rr) { return uint16_t(rr * columns + cc); };
                indices.insert(indices.end(), {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c + 1, r + 1),
                                               at(c, r + 1), at(c, r)});
            }
    }
};

TEST(VRDistortionMesh, EachEyeTakesItsHalfOfTheDestinationAndOfADoubleWideTexture)
{
    const Grid grid(3, 4);
    struct Case
    {
        int32_t eye;
        bool doubleWide;
        float xOffset, uScale, uOffset;
    };
    const Case cases[] = {
        {0, false, 0.0f, 1.0f, 0.0f}, {1, false, 0.5f, 1.0f, 0.0f},
        {0, true, 0.0f, 0.5f, 0.0f},  {1, true, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("eye " + std::to_string(c.eye) + (c.doubleWide ? " double wide" : " separate"));
        VRDistortionMesh mesh;
        ASSERT_TRUE(VRBuildDistortionMesh(c.eye, 3, 4, grid.positions.data(), grid.uvs.data(), grid.indices.data(),
                                          c.doubleWide, mesh));
        ASSERT_EQ(mesh.positions.size(), 12u * 3u);
        ASSERT_EQ(mesh.uvs.size(), 12u * 2u);
        EXPECT_EQ(mesh.indices, grid.indices);
        for (size_t i = 0; i < 12; ++i)
        {
            EXPECT_FLOAT_EQ(mesh.positions[i * 3], grid.positions[i * 2] * 0.5f + c.xOffset) << i;
            EXPECT_FLOAT_EQ(mesh.positions[i * 3 + 1], grid.positions[i * 2 + 1]) << i;
            EXPECT_EQ(mesh.positions[i * 3 + 2], 0.0f) << i;
            EXPECT_FLOAT_EQ(mesh.uvs[i * 2], grid.uvs[i * 2] * c.uScale + c.uOffset) << i;
            EXPECT_FLOAT_EQ(mesh.uvs[i * 2 + 1], grid.uvs[i * 2 + 1]) << i;
        }
    }
}

TEST(VRDistortionMesh, BadGridsAndIndicesGiveNoMesh)
{
    Grid grid(3, 3);
    VRDistortionMesh mesh;
    EXPECT_FALSE(VRBuildDistortionMesh(0, 1, 3, grid.positions.data(), grid.uvs.data(), grid.indices.data(), false, mesh));
    EXPECT_FALSE(VRBuildDistortionMesh(0, 3, 257, grid.positions.data(), grid.uvs.data(), grid.indices.data(), false, mesh));
    EXPECT_FALSE(VRBuildDistortionMesh(0, 3, 3, nullptr, grid.uvs.data(), grid.indices.data(), false, mesh));
    Grid past = grid;
    past.indices[5] = 9; // one past the 3 x 3 points
    EXPECT_FALSE(VRBuildDistortionMesh(0, 3, 3, past.positions.data(), past.uvs.data(), past.indices.data(), false, mesh));
    EXPECT_TRUE(mesh.indices.empty() && mesh.positions.empty());
    Grid nan = grid;
    nan.uvs[3] = std::nanf("");
    EXPECT_FALSE(VRBuildDistortionMesh(1, 3, 3, nan.positions.data(), nan.uvs.data(), nan.indices.data(), false, mesh));
    // The grid sides: 0 is the default, anything else must be 2 to 256.
    int32_t columns = 0, rows = 0;
    EXPECT_TRUE(VRDistortionGridSize(0, 0, columns, rows));
    EXPECT_EQ(columns, kVRDistortionDefaultGrid);
    EXPECT_EQ(rows, kVRDistortionDefaultGrid);
    EXPECT_TRUE(VRDistortionGridSize(2, 256, columns, rows));
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 256);
    EXPECT_FALSE(VRDistortionGridSize(1, 10, columns, rows));
    EXPECT_FALSE(VRDistortionGridSize(10, -4, columns, rows));
    EXPECT_FALSE(VRDistortionGridSize(257, 10, columns, rows));
}

struct DistortionPlugin
{
    int32_t calls = 0;
    int32_t lastColumns = 0;
    int32_t lastRows = 0;
    int32_t changed = 0;
} g_Distortion;

TEST_F(VRMirrorTest, DistortionMeshesAreAskedAgainOnlyWhenThePlugInReportsAChange)
{
    g_Distortion = DistortionPlugin{};
    VRDevice device(&definition);
    ASSERT_TRUE(device.Initialize(true));
    VRDeviceBlock& block = device.GetBlock();
    block.distortionMesh = [](int32_t, int32_t columns, int32_t rows, float* positions, float* uvs, void* indices) {
        ++g_Distortion.calls;
        g_Distortion.lastColumns = columns;
        g_Distortion.lastRows = rows;
        const Grid grid(columns, rows);
        std::copy(grid.positions.begin(), grid.positions.end(), positions);
        std::copy(grid.uvs.begin(), grid.uvs.end(), uvs);
        std::copy(grid.indices.begin(), grid.indices.end(), static_cast<uint16_t*>(indices));
    };
    block.distortionMeshChanged = [](int32_t query) { return query == -1 ? g_Distortion.changed : 0; };
    // The default grid at first, both eyes.
    device.RefreshDistortionMeshes();
    EXPECT_EQ(g_Distortion.calls, 2);
    EXPECT_EQ(g_Distortion.lastColumns, kVRDistortionDefaultGrid);
    EXPECT_EQ(device.GetDistortionMesh(1).indices.size(), size_t(39 * (40 * 6 - 6)));
    EXPECT_FLOAT_EQ(device.GetDistortionMesh(1).positions[0], 0.5f);
    // Kept while nothing changes.
    device.RefreshDistortionMeshes();
    EXPECT_EQ(g_Distortion.calls, 2);
    // Asked again when the plug-in says so, and when the grid changes.
    g_Distortion.changed = 1;
    device.RefreshDistortionMeshes();
    EXPECT_EQ(g_Distortion.calls, 4);
    g_Distortion.changed = 0;
    block.distortionColumns = 5;
    block.distortionRows = 3;
    device.RefreshDistortionMeshes();
    EXPECT_EQ(g_Distortion.calls, 6);
    EXPECT_EQ(g_Distortion.lastColumns, 5);
    EXPECT_EQ(g_Distortion.lastRows, 3);
    EXPECT_EQ(device.GetDistortionMesh(0).indices.size(), size_t(2 * (5 * 6 - 6)));
    // A grid no mesh can have: logged once, no meshes, the plug-in not asked.
    block.distortionColumns = 1;
    {
        LogCapture log;
        device.RefreshDistortionMeshes();
        device.RefreshDistortionMeshes();
        EXPECT_EQ(log.Count("VR distortion grid of 1 x 3 is not 2 to 256 on a side"), 1u);
    }
    EXPECT_EQ(g_Distortion.calls, 6);
    EXPECT_TRUE(device.GetDistortionMesh(0).indices.empty());
    EXPECT_TRUE(device.GetDistortionMesh(1).indices.empty());
    device.Shutdown();
}

std::vector<VRTextureEventRecord> g_TextureEvents;

TEST_F(VRMirrorTest, APlugInTakingTheTextureEventHearsOfTheMirrorsSource)
{
    // The eye textures made headless (as objects), then a graphics device that draws nothing, so the
    // mirror runs to its draws.
    GfxDeviceNull gfx;
    GfxDevice* const previousGfx = GetGfxDevicePtr();
    SetGfxDevice(nullptr);
    vrtests::Plugin().textureCount = 1;
    vrtests::Plugin().layouts = 7;
    {
        VRDevice device(&definition);
        ASSERT_TRUE(device.Initialize(true));
        ASSERT_NE(device.GetEyeTexture(1), nullptr);
        SetGfxDevice(&gfx);
        ClearRenderingExtPlugins();
        g_TextureEvents.clear();
        AddRenderingExtEventEntry(RenderingExtEventEntry{
            nullptr,
            [](int event, void* data) {
                if (event == kVRTextureEvent && data != nullptr)
                    g_TextureEvents.push_back(*static_cast<const VRTextureEventRecord*>(data));
            },
            [](int query) { return query == kVRTextureEvent; }});
        for (const int32_t mode : {2, 3})
        {
            SCOPED_TRACE(mode);
            g_TextureEvents.clear();
            device.GetBlock().mirrorMode = mode;
            device.RenderMirror();
            ASSERT_EQ(g_TextureEvents.size(), 1u);
            EXPECT_EQ(g_TextureEvents[0].kind, kVRLayoutSeparate);
            EXPECT_EQ(g_TextureEvents[0].rightEyeOnly, mode == 2 ? 1 : 0);
            EXPECT_EQ(g_TextureEvents[0].reserved0, 0);
            EXPECT_EQ(g_TextureEvents[0].reserved1, 0);
        }
        // No plug-in taking the event: nothing is sent.
        ClearRenderingExtPlugins();
        AddRenderingExtEventEntry(RenderingExtEventEntry{
            nullptr,
            [](int event, void* data) {
                if (event == kVRTextureEvent && data != nullptr)
                    g_TextureEvents.push_back(*static_cast<const VRTextureEventRecord*>(data));
            },
            [](int) { return false; }});
        g_TextureEvents.clear();
        device.RenderMirror();
        EXPECT_TRUE(g_TextureEvents.empty());
        ClearRenderingExtPlugins();
        SetGfxDevice(nullptr);
        device.Shutdown();
    }
    SetGfxDevice(previousGfx);
    std::vector<VRTextureEventRecord>().swap(g_TextureEvents);
}

TEST_F(VRMirrorTest, TheMirrorTargetIsForgottenWhenItsTextureIsDestroyed)
{
    VRDevice device(&definition);
    EXPECT_EQ(device.GetMirrorTarget(), nullptr);
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                           kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    auto* texture = static_cast<RenderTexture*>(object);
    device.SetMirrorTarget(texture);
    EXPECT_EQ(device.GetMirrorTarget(), texture);
    device.SetMirrorTarget(nullptr);
    EXPECT_EQ(device.GetMirrorTarget(), nullptr);
    device.SetMirrorTarget(texture);
    DeleteObjectInternal(texture);
    EXPECT_EQ(device.GetMirrorTarget(), nullptr);
}
} // namespace

namespace
{
TEST(VREyeCopies, EachEyeGoesFromItsPlaceInOneLayoutToItsPlaceInTheOther)
{
    struct Place
    {
        int32_t texture, slice;
        float rect[4];
    };
    // Where each layout keeps eye 0 and eye 1, written out for the table.
    auto placeOf = [](int32_t kind, int eye) -> Place
    {
        if (kind == kVRLayoutDoubleWide)
            return eye == 0 ? Place{0, -1, {0.0f, 0.0f, 0.5f, 1.0f}} : Place{0, -1, {0.5f, 0.0f, 0.5f, 1.0f}};
        if (kind == kVRLayoutArray)
            return Place{0, eye, {0.0f, 0.0f, 1.0f, 1.0f}};
        return Place{eye, -1, {0.0f, 0.0f, 1.0f, 1.0f}};
    };
    const int32_t kinds[] = {kVRLayoutSeparate, kVRLayoutDoubleWide, kVRLayoutArray};
    for (int32_t from : kinds)
        for (int32_t to : kinds)
        {
            VREyeCopyPlan plans[2];
            VRPlanEyeCopies(from, to, plans);
            for (int eye = 0; eye < 2; ++eye)
            {
                const std::string what =
                    "from " + std::to_string(from) + " to " + std::to_string(to) + " eye " + std::to_string(eye);
                const Place source = placeOf(from, eye);
                const Place device = placeOf(to, eye);
                EXPECT_EQ(plans[eye].sourceTexture, source.texture) << what;
                EXPECT_EQ(plans[eye].sourceSlice, source.slice) << what;
                EXPECT_EQ(plans[eye].deviceTexture, device.texture) << what;
                EXPECT_EQ(plans[eye].deviceSlice, device.slice) << what;
                for (int i = 0; i < 4; ++i)
                {
                    EXPECT_FLOAT_EQ(plans[eye].sourceRect[i], source.rect[i]) << what << " source " << i;
                    EXPECT_FLOAT_EQ(plans[eye].deviceRect[i], device.rect[i]) << what << " device " << i;
                }
            }
            // The two eyes never land on the same place of the device's pair.
            const bool apart = plans[0].deviceTexture != plans[1].deviceTexture ||
                               plans[0].deviceSlice != plans[1].deviceSlice ||
                               plans[0].deviceRect[0] + plans[0].deviceRect[2] <= plans[1].deviceRect[0];
            EXPECT_TRUE(apart) << "from " << from << " to " << to;
        }
}
} // namespace
