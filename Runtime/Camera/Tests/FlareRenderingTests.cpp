// The lens-flare figure: the texture layouts, the brightness and colour rules, where each element's
// quad lies along the flare line (mono and stereo), and the visibility candidate and fade rules.
#include "Runtime/Camera/FlareRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/Quaternion.h"

namespace
{
constexpr float kEps = 1e-5f;

TEST(FlareRendering, TextureLayoutsGiveEachImageItsRectangle)
{
    // Half texels of a 64 x 32 texture.
    const float tx = 0.5f / 64.0f, ty = 0.5f / 32.0f;
    struct Case
    {
        int32_t layout;
        uint32_t index;
        FlareImageRect rect;
    };
    const Case cases[] = {
        // Layout 0: the top half, then 2 columns of quarter-height images below it.
        {0, 0, {tx, 1.0f - tx, 1.0f - ty, 0.5f + ty}},
        {0, 1, {tx, 0.5f - tx, 0.5f - ty, 0.25f + ty}},
        {0, 2, {0.5f + tx, 1.0f - tx, 0.5f - ty, 0.25f + ty}},
        {0, 3, {tx, 0.5f - tx, 0.25f - ty, ty}},
        // A negative layout is layout 0.
        {-4, 2, {0.5f + tx, 1.0f - tx, 0.5f - ty, 0.25f + ty}},
        // Layout 1: not inset at the left and top edges of the large ones.
        {1, 0, {0.0f, 1.0f - tx, 1.0f, 0.5f + ty}},
        {1, 1, {0.0f, 0.5f - tx, 0.5f, 0.25f + ty}},
        {1, 2, {0.0f, 0.5f - tx, 0.25f, ty}},
        {1, 3, {0.5f + tx, 0.75f - tx, 0.5f - ty, 0.375f + ty}},
        {1, 6, {0.75f + tx, 1.0f - tx, 0.375f - ty, 0.25f + ty}},
        // Layout 3: a 2 x 2 grid; image 3 is row 1, column 1.
        {3, 0, {tx, 0.5f - tx, 1.0f - ty, 0.5f + ty}},
        {3, 3, {0.5f + tx, 1.0f - tx, 0.5f - ty, ty}},
        // Layout 4: 3 x 3; image 5 is row 1, column 2.
        {4, 5, {2.0f / 3.0f + tx, 1.0f - tx, 2.0f / 3.0f - ty, 1.0f / 3.0f + ty}},
        // Layout 2: one cell, the whole texture.
        {2, 0, {tx, 1.0f - tx, 1.0f - ty, ty}},
    };
    for (const Case& c : cases)
    {
        const FlareImageRect r = FlareTextureRect(c.layout, c.index, tx, ty);
        EXPECT_NEAR(r.uMin, c.rect.uMin, kEps) << c.layout << " " << c.index;
        EXPECT_NEAR(r.uMax, c.rect.uMax, kEps) << c.layout << " " << c.index;
        EXPECT_NEAR(r.vTop, c.rect.vTop, kEps) << c.layout << " " << c.index;
        EXPECT_NEAR(r.vBottom, c.rect.vBottom, kEps) << c.layout << " " << c.index;
    }
}

TEST(FlareRendering, BrightnessTurnsToGamma)
{
    const struct
    {
        float linear, gamma;
    } cases[] = {
        {0.002f, 0.02584f}, {0.0f, 0.0f},
        {-0.5f, 0.0f},      {0.5f, 1.055f * std::pow(0.5f, 1.0f / 2.4f) - 0.055f},
        {1.0f, 1.0f},       {4.0f, std::pow(4.0f, 1.0f / 2.2f)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FlareBrightnessToGamma(c.linear), c.gamma, 1e-5f) << c.linear;
}

TEST(FlareRendering, ElementColoursFollowTheirFlags)
{
    const ColorRGBAf light(1.0f, 0.5f, 0.0f, 1.0f);
    struct Case
    {
        bool useLight, fade, linear;
        ColorRGBA32 expected;
    };
    // Element colour (0.5, 1, 1, 1); g = 0.5.
    const Case cases[] = {
        {false, false, false, ColorRGBA32(64, 128, 128, 128)},
        {false, true, false, ColorRGBA32(64, 128, 128, 128)}, // fade counts only with the light colour
        {true, true, false, ColorRGBA32(64, 64, 0, 128)},
        {true, false, false, ColorRGBA32(128, 128, 0, 255)},
        // Linear: r, g, b from gamma to linear (128 -> 55, 64 -> 13), alpha kept.
        {false, false, true, ColorRGBA32(13, 55, 55, 128)},
    };
    for (const Case& c : cases)
    {
        FlareElement element;
        element.m_Color = ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f);
        element.m_UseLightColor = c.useLight;
        element.m_Fade = c.fade;
        const ColorRGBA32 got = FlareElementColor(element, light, 0.5f, c.linear);
        EXPECT_EQ(got.r, c.expected.r) << c.useLight << c.fade << c.linear;
        EXPECT_EQ(got.g, c.expected.g) << c.useLight << c.fade << c.linear;
        EXPECT_EQ(got.b, c.expected.b) << c.useLight << c.fade << c.linear;
        EXPECT_EQ(got.a, c.expected.a) << c.useLight << c.fade << c.linear;
    }
    // A stored colour that is not a number packs as 0, as one below 0 does; above 1 packs as 255.
    FlareElement odd;
    odd.m_UseLightColor = false;
    odd.m_Color = ColorRGBAf(std::nanf(""), -3.0f, 7.0f, std::numeric_limits<float>::infinity());
    const ColorRGBA32 packed = FlareElementColor(odd, light, 1.0f, false);
    EXPECT_EQ(packed.r, 0);
    EXPECT_EQ(packed.g, 0);
    EXPECT_EQ(packed.b, 255);
    EXPECT_EQ(packed.a, 255);
}

FlareDrawRecord RecordAt(const Vector3f& position)
{
    FlareDrawRecord record;
    Matrix4x4fSetIdentity(record.viewMatrix);
    Matrix4x4fSetIdentity(record.inverseViewMatrix);
    record.position = position;
    record.brightness = 1.0f;
    record.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    return record;
}

FlareElement PlainElement(float position, float size)
{
    FlareElement element;
    element.m_Position = position;
    element.m_Size = size;
    element.m_Zoom = false;
    element.m_UseLightColor = false;
    element.m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    return element;
}

Vector3f Centre(const FlareVertex* quad)
{
    return (quad[0].position + quad[2].position) * 0.5f;
}

TEST(FlareRendering, ElementsLieAlongTheLineThroughTheScreenCentre)
{
    // A flare at view (2, 1, -10): size 5 hundredths of depth 10 is half a unit.
    FlareDrawRecord record = RecordAt(Vector3f(2.0f, 1.0f, -10.0f));
    const float positions[] = {0.0f, 0.5f, 1.0f, 2.0f};
    for (float p : positions)
        record.elements.push_back(PlainElement(p, 5.0f));
    FlareVertex vertices[16];
    uint16_t indices[24];
    BuildFlareGeometry(record, 4, vertices, indices);
    const Vector3f expected[] = {Vector3f(2.0f, 1.0f, -10.0f), Vector3f(1.0f, 0.5f, -10.0f),
                                 Vector3f(0.0f, 0.0f, -10.0f),
                                 Vector3f(-2.0f, -1.0f, -10.0f)}; // position 2: mirrored through the centre
    for (int e = 0; e < 4; ++e)
    {
        const Vector3f c = Centre(vertices + 4 * e);
        EXPECT_NEAR(c.x, expected[e].x, kEps) << e;
        EXPECT_NEAR(c.y, expected[e].y, kEps) << e;
        EXPECT_NEAR(c.z, expected[e].z, kEps) << e;
        // Bottom left and top right corners, half a unit out.
        EXPECT_NEAR(vertices[4 * e].position.x, expected[e].x - 0.5f, kEps) << e;
        EXPECT_NEAR(vertices[4 * e + 2].position.y, expected[e].y + 0.5f, kEps) << e;
        // Two triangles of the quad's own four vertices.
        const uint16_t base = uint16_t(4 * e);
        const uint16_t want[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                  base, uint16_t(base + 2), uint16_t(base + 3)};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(indices[6 * e + k], want[k]) << e << " " << k;
    }
    // Image 0 of layout 0 without inset: bottom left (0, 0.5), top right (1, 1).
    EXPECT_NEAR(vertices[0].uv.x, 0.0f, kEps);
    EXPECT_NEAR(vertices[0].uv.y, 0.5f, kEps);
    EXPECT_NEAR(vertices[2].uv.x, 1.0f, kEps);
    EXPECT_NEAR(vertices[2].uv.y, 1.0f, kEps);
}

TEST(FlareRendering, SizeZoomRotationFogAndDirection)
{
    struct Case
    {
        const char* what;
        bool zoom, rotate, directional;
        float brightness, fogDensity;
        Vector3f position;
        // The first corner's offset from the centre, and the centre.
        Vector2f corner;
        Vector3f centre;
    };
    const float fogged = 0.5f * std::exp(-(0.1f * 5.0f) * (0.1f * 5.0f));
    const Case cases[] = {
        {"plain", false, false, false, 0.5f, 0.0f, Vector3f(3.0f, 4.0f, -5.0f), Vector2f(-0.5f, -0.5f),
         Vector3f(3.0f, 4.0f, -5.0f)},
        {"zoom", true, false, false, 0.5f, 0.0f, Vector3f(3.0f, 4.0f, -5.0f), Vector2f(-0.25f, -0.25f),
         Vector3f(3.0f, 4.0f, -5.0f)},
        // Rotated: the first corner lies against the line's direction (0.6, 0.8), 1.4 sizes out.
        {"rotate", false, true, false, 0.5f, 0.0f, Vector3f(3.0f, 4.0f, -5.0f),
         Vector2f(-0.5f * 1.4f * 0.6f, -0.5f * 1.4f * 0.8f), Vector3f(3.0f, 4.0f, -5.0f)},
        // Zoom with fog: the brightness dimmed by exp(-(density x depth)^2).
        {"fog", true, false, false, 0.5f, 0.1f, Vector3f(3.0f, 4.0f, -5.0f),
         Vector2f(-0.5f * fogged, -0.5f * fogged), Vector3f(3.0f, 4.0f, -5.0f)},
        // A light shining along +z is seen towards -z, at the near clip distance (0.5).
        {"directional", false, false, true, 0.5f, 0.0f, Vector3f(0.0f, 0.0f, 1.0f), Vector2f(-0.05f, -0.05f),
         Vector3f(0.0f, 0.0f, -0.5f)},
        // At the screen centre the rotation axis is (1, 0).
        {"centred", false, true, false, 0.5f, 0.0f, Vector3f(0.0f, 0.0f, -5.0f), Vector2f(-0.5f * 1.4f, 0.0f),
         Vector3f(0.0f, 0.0f, -5.0f)},
    };
    for (const Case& c : cases)
    {
        FlareDrawRecord record = RecordAt(c.position);
        record.brightness = c.brightness;
        record.directional = c.directional;
        record.nearClip = 0.5f;
        record.useFog = c.fogDensity > 0.0f;
        record.fogDensity = c.fogDensity;
        FlareElement element = PlainElement(0.0f, 10.0f);
        element.m_Zoom = c.zoom;
        element.m_Rotate = c.rotate;
        record.elements.push_back(element);
        FlareVertex v[4];
        uint16_t i[6];
        BuildFlareGeometry(record, 1, v, i);
        const Vector3f centre = Centre(v);
        EXPECT_NEAR(centre.x, c.centre.x, kEps) << c.what;
        EXPECT_NEAR(centre.y, c.centre.y, kEps) << c.what;
        EXPECT_NEAR(centre.z, c.centre.z, kEps) << c.what;
        EXPECT_NEAR(v[0].position.x - centre.x, c.corner.x, kEps) << c.what;
        EXPECT_NEAR(v[0].position.y - centre.y, c.corner.y, kEps) << c.what;
    }
}

TEST(FlareRendering, InStereoTheQuadFacesTheCameraInWorldSpace)
{
    // A camera at (0, 0, 10) looking down -z has the view matrix of a translation by -10 on z.
    FlareDrawRecord record = RecordAt(Vector3f(1.0f, 0.0f, 0.0f));
    record.viewMatrix.Get(2, 3) = -10.0f;
    record.inverseViewMatrix.Get(2, 3) = 10.0f;
    record.stereo = true;
    record.elements.push_back(PlainElement(0.0f, 10.0f));
    FlareVertex v[4];
    uint16_t i[6];
    BuildFlareGeometry(record, 1, v, i);
    // The centre back in world space, the corners in the plane facing the camera (one size is 1).
    const Vector3f centre = Centre(v);
    EXPECT_NEAR(centre.x, 1.0f, kEps);
    EXPECT_NEAR(centre.y, 0.0f, kEps);
    EXPECT_NEAR(centre.z, 0.0f, kEps);
    const Vector3f toCamera = Normalize(Vector3f(0.0f, 0.0f, 10.0f) - centre);
    for (int k = 0; k < 4; ++k)
    {
        const Vector3f offset = v[k].position - centre;
        EXPECT_NEAR(Dot(offset, toCamera), 0.0f, 1e-4f) << k;
        EXPECT_NEAR(Magnitude(offset), std::sqrt(2.0f), 1e-4f) << k;
    }
}

TEST(FlareRendering, OnlyPointsStrictlyInsideTheViewportAreCandidates)
{
    const struct
    {
        Vector3f viewport;
        bool directional;
        bool candidate;
    } cases[] = {
        {Vector3f(0.5f, 0.5f, 10.0f), false, true},
        {Vector3f(0.0f, 0.5f, 10.0f), false, false}, // on the edge
        {Vector3f(1.0f, 0.5f, 10.0f), false, false},
        {Vector3f(0.5f, 0.0f, 10.0f), false, false},
        {Vector3f(0.5f, 1.0f, 10.0f), true, false},
        {Vector3f(0.5f, 0.5f, 100.0f), false, false}, // at the far plane
        {Vector3f(0.5f, 0.5f, 100.0f), true, true},   // a directional flare has no depth limit
        {Vector3f(0.5f, 0.5f, -3.0f), false, false},  // behind the camera
        {Vector3f(0.5f, 0.5f, -3.0f), true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlareIsVisibleCandidate(c.viewport, c.directional, 100.0f), c.candidate)
            << c.viewport.x << " " << c.viewport.y << " " << c.viewport.z << " " << c.directional;
}

TEST(FlareRendering, BrightnessFadesInAtFullAndOutAtHalfTheStep)
{
    const struct
    {
        float current, target, step, result;
    } cases[] = {
        {0.0f, 1.0f, 0.3f, 0.3f}, {0.9f, 1.0f, 0.3f, 1.0f}, {1.0f, 0.0f, 0.3f, 0.85f},
        {0.1f, 0.0f, 0.3f, 0.0f}, {0.4f, 0.4f, 0.3f, 0.4f}, {0.0f, 0.0f, 0.3f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FlareFadeStep(c.current, c.target, c.step), c.result, kEps)
            << c.current << " -> " << c.target;
}
} // namespace
