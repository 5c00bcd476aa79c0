// The arithmetic of the output drawing: quad placement by aspect-ratio mode (with a stereo shift),
// the cube-map layouts chosen by aspect with their face cells and destinations, the decode pass
// chosen for decoded frames, and the source rectangle and eye offset of the 3D layouts.

#include <gtest/gtest.h>

#include <cmath>

#include "Modules/Video/Public/VideoDecodeMaterial.h"
#include "Modules/Video/Public/VideoOutputRendering.h"

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
TEST(VideoQuadPlacement, EachAspectModePlacesTheQuadCentred)
{
    struct Case
    {
        float vw, vh, tw, th;
        int mode;
        float x, y, w, h;
    } cases[] = {
        // 1920 x 1080 fitted vertically into 1000 x 1000: 1778 x 1000, centred and cropped.
        {1920, 1080, 1000, 1000, 1, (1000 - 1920 * 1000 / 1080.0f) / 2, 0, 1920 * 1000 / 1080.0f, 1000},
        // Fitted horizontally: the target width, the height scaled.
        {1920, 1080, 1000, 1000, 2, 0, (1000 - 562.5f) / 2, 1000, 562.5f},
        // Fit inside of 4:3 into 16:9 scales to the target height.
        {640, 480, 1600, 900, 3, (1600 - 1200) / 2.0f, 0, 1200, 900},
        // Fit inside of 21:9 into 16:9 scales to the width.
        {2100, 900, 1600, 900, 3, 0, (900 - 1600 * 900 / 2100.0f) / 2, 1600, 1600 * 900 / 2100.0f},
        // Fit outside of 4:3 into 16:9 scales to the width (and crops the height).
        {640, 480, 1600, 900, 4, 0, (900 - 1200) / 2.0f, 1600, 1200},
        // No scaling: the video's own size; stretch: the whole target.
        {320, 200, 1000, 1000, 0, 340, 400, 320, 200},
        {320, 200, 1000, 500, 5, 0, 0, 1000, 500},
    };
    for (const Case& c : cases)
    {
        const VideoQuadRect quad = PlaceVideoQuad(c.vw, c.vh, c.tw, c.th, c.mode);
        EXPECT_NEAR(quad.x, c.x, 1e-3) << c.mode;
        EXPECT_NEAR(quad.y, c.y, 1e-3) << c.mode;
        EXPECT_NEAR(quad.width, c.w, 1e-3) << c.mode;
        EXPECT_NEAR(quad.height, c.h, 1e-3) << c.mode;
    }
    EXPECT_EQ(std::lround(PlaceVideoQuad(1920, 1080, 1000, 1000, 1).width), 1778);
}

TEST(VideoQuadPlacement, AStereoShiftWidensWidthFittedQuadsAndMovesHeightPlacedOnes)
{
    const float shift = 0.2f;
    const VideoQuadRect wide = PlaceVideoQuad(1600, 900, 1600, 900, 2, shift);
    EXPECT_NEAR(wide.width, 1600 * 1.2f, 1e-3);
    EXPECT_NEAR(wide.height, 900 * 1.2f, 1e-3);
    const VideoQuadRect stretched = PlaceVideoQuad(800, 800, 1600, 900, 5, -shift);
    EXPECT_NEAR(stretched.width, 1600 * 1.2f, 1e-3);
    EXPECT_NEAR(stretched.height, 900, 1e-3);
    const VideoQuadRect tall = PlaceVideoQuad(900, 900, 1600, 900, 1, shift);
    EXPECT_NEAR(tall.x, (1600 - 900) / 2.0f + 0.1f * 1600, 1e-3);
    // Fit inside compares with the target aspect x (1 + |s|): 1.9 is below 1.78 x 1.2, so by height.
    const VideoQuadRect inside = PlaceVideoQuad(1900, 1000, 1600, 900, 3, shift);
    EXPECT_NEAR(inside.height, 900, 1e-3);
    EXPECT_NEAR(PlaceVideoQuad(1900, 1000, 1600, 900, 3, 0.0f).width, 1600, 1e-3);
}

TEST(VideoOutputTarget, OnlyAPlainRenderTextureOfTheVideosSizeTakesFramesDirectly)
{
    constexpr int32_t k2D = kTexDim2D, kCube = kTexDimCube;
    struct Case
    {
        int32_t mode, dimension, width, height;
        bool direct;
    } cases[] = {
        {2, k2D, 128, 96, true},                              // the exact size
        {2, k2D, 128, 97, false},                             // one row more
        {2, k2D, 256, 192, false},                            // the same aspect, larger
        {2, kCube, 128, 96, false}, {3, k2D, 128, 96, false}, // a material override draws from its own output
        {0, k2D, 128, 96, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoTargetTakesFramesDirectly(c.mode, c.dimension, c.width, c.height, 128, 96), c.direct)
            << c.mode << " " << c.dimension << " " << c.width << "x" << c.height;
    EXPECT_FALSE(VideoTargetTakesFramesDirectly(2, k2D, 0, 0, 0, 0)) << "no video size yet";
}

TEST(VideoCubeLayouts, TheAspectChoosesTheLayoutAndItsCells)
{
    struct Case
    {
        float w, h;
        VideoCubeLayout::Kind kind;
        int columns, rows;
        int face5[2];
    } cases[] = {
        {4096, 1024, VideoCubeLayout::kRow, 6, 1, {5, 0}},
        {1536, 1152, VideoCubeLayout::kHorizontalCross, 4, 3, {3, 1}},
        {768, 1024, VideoCubeLayout::kVerticalCross, 3, 4, {1, 0}},
        {512, 3072, VideoCubeLayout::kColumn, 1, 6, {0, 0}},
        // The limits: 0.4583333 is a column, 1.0 a horizontal cross, 3.6666667 a row.
        {0.4583333f, 1, VideoCubeLayout::kColumn, 1, 6, {0, 0}},
        {1, 1, VideoCubeLayout::kHorizontalCross, 4, 3, {3, 1}},
        {3.6666667f, 1, VideoCubeLayout::kRow, 6, 1, {5, 0}},
    };
    for (const Case& c : cases)
    {
        const VideoCubeLayout layout = ChooseVideoCubeLayout(c.w, c.h);
        EXPECT_EQ(layout.kind, c.kind) << c.w << "x" << c.h;
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.cells[5][0], c.face5[0]);
        EXPECT_EQ(layout.cells[5][1], c.face5[1]);
    }
    const VideoCubeLayout cross = ChooseVideoCubeLayout(1536, 1152);
    const int expected[6][2] = {{2, 1}, {0, 1}, {1, 2}, {1, 0}, {1, 1}, {3, 1}};
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(cross.cells[face][0], expected[face][0]);
        EXPECT_EQ(cross.cells[face][1], expected[face][1]);
    }
}

TEST(VideoCubeLayouts, FacesAreFlippedExceptTheVerticalCrossBackFace)
{
    float out[4];
    for (int face = 0; face < 6; ++face)
    {
        VideoCubeFaceDestination(ChooseVideoCubeLayout(1536, 1152), face, out);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 1.0f);
        EXPECT_EQ(out[2], 1.0f);
        EXPECT_EQ(out[3], 0.0f);
    }
    const VideoCubeLayout vertical = ChooseVideoCubeLayout(768, 1024);
    VideoCubeFaceDestination(vertical, 4, out);
    EXPECT_EQ(out[1], 1.0f);
    VideoCubeFaceDestination(vertical, 5, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 1.0f);
}

TEST(VideoDecodePasses, TheChoiceFollowsThePlanesAlphaAndMediaType)
{
    struct Case
    {
        bool semiPlanar, splitAlpha;
        int mediaType;
        VideoDecodePass pass;
    } cases[] = {
        {false, false, 4, kVideoPassYCbCrToRGB1},         {false, true, 1, kVideoPassYCbCrAToRGBA},
        {false, true, 4, kVideoPassYCbCrAToRGBAFull},     {true, false, 4, kVideoPassFlipSemiPlanarToRGB1},
        {true, true, 4, kVideoPassFlipSemiPlanarAToRGBA}, {true, true, 0, kVideoPassYCbCrAToRGBAFull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseVideoDecodePass(c.semiPlanar, c.splitAlpha, c.mediaType), c.pass)
            << c.semiPlanar << c.splitAlpha << c.mediaType;
}

TEST(VideoDecodePasses, ThreeDLayoutsDrawOneHalfAndOffsetTheOtherEye)
{
    const VideoCompositeSource side = VideoCompositeSourceForLayout(1, 0, 0, 1, 1);
    EXPECT_EQ(side.s0, 0.0f);
    EXPECT_EQ(side.s1, 0.5f);
    EXPECT_EQ(side.t0, 0.0f);
    EXPECT_EQ(side.t1, 1.0f);
    EXPECT_EQ(side.offset[0], 0.5f);
    EXPECT_EQ(side.offset[1], 0.0f);
    const VideoCompositeSource over = VideoCompositeSourceForLayout(2, 0, 0, 1, 1);
    EXPECT_EQ(over.t0, 0.5f);
    EXPECT_EQ(over.t1, 1.0f);
    EXPECT_EQ(over.s1, 1.0f);
    EXPECT_EQ(over.offset[0], 0.0f);
    EXPECT_EQ(over.offset[1], -0.5f);
    const VideoCompositeSource mono = VideoCompositeSourceForLayout(0, 0.25f, 0.5f, 0.75f, 1);
    EXPECT_EQ(mono.s0, 0.25f);
    EXPECT_EQ(mono.s1, 0.75f);
    EXPECT_EQ(mono.offset[0], 0.0f);
    EXPECT_EQ(mono.offset[1], 0.0f);
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 1e-6f)
            return false;
    return true;
}

// The unit square's matrices: the device's own always; with single-pass stereo on a camera target
// each eye's projection and view in the per-eye block the stereo draw reads as well, else that
// block keeps what it held.
TEST(VideoQuadMatrices, SinglePassStereoSetsBothEyesAndAMonoDrawLeavesThem)
{
    GfxDeviceNull device;
    device.SetSinglePassStereo(2);
    ASSERT_NE(device.GetSinglePassStereoMode(), 0);
    Matrix4x4f expected, identity, marker;
    Matrix4x4SetOrtho(expected, -0.5f, 1.5f, 0.0f, 2.0f, -1.0f, 100.0f);
    Matrix4x4fSetIdentity(identity);
    Matrix4x4fSetIdentity(marker);
    marker.m_Data[12] = 7.0f;
    const SinglePassStereoSupport& stereo = device.GetStereoSupport();
    for (bool eyes : {false, true})
    {
        SCOPED_TRACE(eyes ? "stereo" : "mono");
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixTypeProjection, marker);
            device.SetStereoMatrix(eye, kStereoMatrixTypeView, marker);
        }
        SetVideoUnitSquareMatrices(device, -0.5f, 1.5f, 0.0f, 2.0f, eyes);
        EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), identity));
        const StereoGlobalsBlock& perEye = stereo.GetBlock(1);
        for (int eye = 0; eye < 2; ++eye)
        {
            // Projections are held as the device's shaders take them.
            EXPECT_TRUE(SameMatrix(perEye.matrices[eye], stereo.AdjustedProjection(eyes ? expected : marker)))
                << "eye " << eye;
            EXPECT_TRUE(SameMatrix(perEye.matrices[2 + eye], eyes ? identity : marker)) << "eye " << eye;
        }
    }
    device.SetSinglePassStereo(0);
}
} // namespace
