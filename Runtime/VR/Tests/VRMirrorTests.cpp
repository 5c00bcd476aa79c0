// The mirror's rectangles: where each mirror mode draws the eyes on the destination (side by side,
// one eye fitted keeping its aspect, the left eye over everything, nothing), and which part of each
// eye texture it shows (the eye viewports, or the plug-in's mirror rectangles inside its eye
// rectangle or the scaled viewport; mode 4 always the eye viewports); and where each eye goes when
// the intermediate eye pair is copied into the device's pair, for every pair of layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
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
