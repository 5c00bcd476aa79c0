// The jittered projections against a double-precision model of each (within 1e-6), a zero offset
// leaving the camera's projection as it is, and the format and platform queries.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Runtime/Export/Tests/GraphicsTestState.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace posttests
{
namespace
{
using RazezAraruz::Matrix4x4;
using RazezAraruz::Vector2;
using Vantorel::Post::EffectUtils;

// Builds reference matrices in double from plane positions and compares them element by element
// with what EffectUtils returns. The fixture's cameras render into a 640 x 360 target on a null
// device, so pixel offsets turn into known clip-space shifts; the screen variant takes a matrix
// and a size and needs no camera. Expected values come either from the camera's own projection
// plus a shift, or from planes moved before the matrix is rebuilt. The smallest shift expected of
// a non-zero offset is several hundred times this tolerance, so a dropped or misplaced jitter
// fails.
constexpr double kTolerance = 1e-6;

struct Model
{
    // Row first, then column. The zero start matters: the builders below write just the non-zero
    // elements.
    double m[4][4] = {};
};

// Maps l and r to -1 and 1 in x, and z = -n and z = -f to -1 and 1. The off-centre terms sit in
// column 3 because w stays 1.
Model Ortho(double l, double r, double b, double t, double n, double f)
{
    Model o;
    o.m[0][0] = 2 / (r - l);
    o.m[0][3] = -(r + l) / (r - l);
    o.m[1][1] = 2 / (t - b);
    o.m[1][3] = -(t + b) / (t - b);
    o.m[2][2] = -2 / (f - n);
    o.m[2][3] = -(f + n) / (f - n);
    o.m[3][3] = 1;
    return o;
}

// The off-centre terms sit in column 2 here: row 3 makes w equal to -z, so they survive the divide
// as a constant shift at any depth.
Model Frustum(double l, double r, double b, double t, double n, double f)
{
    Model o;
    o.m[0][0] = 2 * n / (r - l);
    o.m[0][2] = (r + l) / (r - l);
    o.m[1][1] = 2 * n / (t - b);
    o.m[1][2] = (t + b) / (t - b);
    o.m[2][2] = -(f + n) / (f - n);
    o.m[2][3] = -2 * f * n / (f - n);
    o.m[3][2] = -1;
    return o;
}

void ExpectNear(const Matrix4x4& actual, const Model& expected)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.get_Item(row, column), expected.m[row][column], kTolerance)
                << "[" << row << "," << column << "]";
}

// Widens a float matrix to double, so a test can add its shift without float rounding.
Model Of(const Matrix4x4& matrix)
{
    Model o;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            o.m[row][column] = matrix.get_Item(row, column);
    return o;
}

class JitteredProjectionTest : public PostObjectsTest
{
protected:
    void SetUp() override
    {
        PostObjectsTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the device is installed.
        if (HasFatalFailure())
            return;
        m_Graphics.Install(m_Device);
        m_Graphics.AllowRenderTargets();
    }
    RazezAraruz::Camera* NewCamera(bool orthographic)
    {
        auto* object =
            static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Post Camera")));
        // The tests' models repeat these numbers (size 2.5, planes 0.3 and 50, aspect 16:9), so
        // change them together.
        RazezAraruz::Camera* camera = object->AddComponent<RazezAraruz::Camera>();
        camera->set_orthographic(orthographic);
        camera->set_fieldOfView(60.0f);
        camera->set_orthographicSize(2.5f);
        camera->set_nearClipPlane(0.3f);
        camera->set_farClipPlane(50.0f);
        camera->set_aspect(16.0f / 9.0f);
        // A target of its own gives the camera a viewport of 640 x 360 pixels.
        auto* target = static_cast<RazezAraruz::RenderTexture*>(
            scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
        target->ConstructWithDepth(640, 360, 0);
        m_Targets.push_back(target->GetInstanceID());
        camera->set_targetTexture(target);
        m_Cameras.push_back(camera->GetInstanceID());
        return camera;
    }
    void TearDown() override
    {
        // Cameras let go of their targets before those are destroyed, and the graphics state is
        // restored last, while the device member still exists. A camera whose ID no longer
        // resolves is skipped.
        for (std::int32_t id : m_Cameras)
            if (auto* camera =
                    static_cast<RazezAraruz::Camera*>(RazezAraruz::Object::FindObjectFromInstanceID(id)))
                camera->set_targetTexture(nullptr);
        m_Cameras.clear();
        for (std::int32_t id : m_Targets)
            RazezAraruz::Object::DestroyImmediate(RazezAraruz::Object::FindObjectFromInstanceID(id));
        m_Targets.clear();
        PostObjectsTest::TearDown();
        m_Graphics.Restore();
    }
    std::vector<std::int32_t> m_Targets;
    // By instance ID: the fixture keeps no managed reference.
    std::vector<std::int32_t> m_Cameras;
    enginetests::GraphicsTestState m_Graphics;
    GfxDeviceNull m_Device;
};

TEST_F(JitteredProjectionTest, PerspectiveJitterMovesTheCentreByTheOffsetOverHalfTheViewport)
{
    RazezAraruz::Camera* camera = NewCamera(false);
    ASSERT_NE(camera, nullptr);
    const double width = camera->get_pixelWidth();
    const double height = camera->get_pixelHeight();
    ASSERT_EQ(width, 640.0);
    ASSERT_EQ(height, 360.0);
    const Matrix4x4 projection = camera->get_projectionMatrix();
    const Matrix4x4 still = EffectUtils::PerspectiveWithJitter(camera, Vector2{0, 0});
    // Compared exactly, without the tolerance.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(still.get_Item(i), projection.get_Item(i)) << "a zero offset changes nothing: " << i;
    for (const Vector2 offset : {Vector2{0.5f, -0.25f}, Vector2{-0.375f, 0.125f}})
    {
        // ox / horizontal is the offset over half the width, whatever the frustum.
        Model expected = Of(projection);
        // For x = 0.5 this adds 0.5 / 320 = 0.0015625. Since w is -z, a positive offset moves the
        // image towards negative x. No other element may change.
        expected.m[0][2] += offset.x / (0.5 * width);
        expected.m[1][2] += offset.y / (0.5 * height);
        ExpectNear(EffectUtils::PerspectiveWithJitter(camera, offset), expected);
    }
}

TEST_F(JitteredProjectionTest, OrthographicJitterRebuildsTheBoxAroundTheMovedCentre)
{
    RazezAraruz::Camera* camera = NewCamera(true);
    ASSERT_NE(camera, nullptr);
    const double width = camera->get_pixelWidth();
    const double height = camera->get_pixelHeight();
    // Half the box's height, as set in NewCamera; half the width is then 2.5 * 16 / 9, about
    // 4.444.
    const double vertical = 2.5;
    const double horizontal = vertical * (16.0 / 9.0);
    for (const Vector2 offset : {Vector2{0, 0}, Vector2{0.5f, -0.25f}})
    {
        // Pixels to world units: 0.5 * 4.444 / 320 is about 0.00694. The box keeps its size, so
        // only the translation column differs from the unjittered matrix.
        const double ox = offset.x * horizontal / (0.5 * width);
        const double oy = offset.y * vertical / (0.5 * height);
        ExpectNear(EffectUtils::OrthographicWithJitter(camera, offset),
                   Ortho(ox - horizontal, ox + horizontal, oy - vertical, oy + vertical, 0.3f, 50.0f));
    }
}

TEST_F(JitteredProjectionTest, ScreenJitterMovesEveryFrustumPlane)
{
    // Deliberately lopsided, so the off-centre terms start non-zero (0.1 / 0.9 in x) and the
    // jitter must add to them rather than replace them.
    const double l = -0.4, r = 0.5, b = -0.3, t = 0.35, n = 0.3, f = 50.0;
    const Matrix4x4 projection =
        Matrix4x4::Frustum(float(l), float(r), float(b), float(t), float(n), float(f));
    // Checks the input matrix first, so a later mismatch points to the jitter.
    ExpectNear(projection, Frustum(l, r, b, t, n, f));
    struct Case
    {
        Vector2 offset;
        std::int32_t width, height;
    };
    for (const Case& c :
         {Case{{0, 0}, 640, 360}, Case{{0.5f, -0.25f}, 640, 360}, Case{{-0.125f, 0.375f}, 320, 480}})
    {
        // As l < 0 < r, the sum of magnitudes is the near-plane width, 0.9. An offset of 0.5 over
        // 640 pixels gives about 0.000703, added to both l and r, so the scale terms stay put.
        const double jx = c.offset.x * (std::fabs(l) + std::fabs(r)) / c.width;
        const double jy = c.offset.y * (std::fabs(t) + std::fabs(b)) / c.height;
        ExpectNear(EffectUtils::JitterProjectionForScreen(projection, c.offset, c.width, c.height),
                   Frustum(l + jx, r + jx, b + jy, t + jy, n, f));
    }
}

TEST_F(JitteredProjectionTest, FormatAndPlatformQueries)
{
    for (std::int32_t format = -1; format < 30; ++format)
    {
        // The loop also covers -1 and values outside this list, which must give false.
        const bool expected = format == 2 || format == 9 || format == 11 || format == 12 || format == 13 ||
                              format == 14 || format == 15 || format == 22;
        EXPECT_EQ(EffectUtils::IsHalfOrFloatFormat(static_cast<RazezAraruz::RenderTextureFormat>(format)),
                  expected)
            << format;
    }
    // Support depends on the device, so the test asks for it and expects 22 when supported,
    // otherwise 9.
    const bool packed = Vantorel::Post::TextureFormatSupport::IsRenderFormatSupported(
        static_cast<RazezAraruz::RenderTextureFormat>(22));
    EXPECT_EQ(static_cast<std::int32_t>(EffectUtils::get_preferredHdrFormat()), packed ? 22 : 9);
    EXPECT_EQ(EffectUtils::get_linearColorSpaceActive(),
              RazezAraruz::QualitySettings::get_activeColorSpace() == 1);
    EXPECT_FALSE(EffectUtils::get_androidGles()) << "the player reports the phone platform";
    EXPECT_FALSE(EffectUtils::get_customPipelineActive());
    EXPECT_FALSE(EffectUtils::ResolvedDepthReadable(NewCamera(false))) << "a forward camera";
}
} // namespace
} // namespace posttests
