// Face UV settings (defaults, reset, copies, text) and the UV fitting steps: fill, anchor, scale
// and rotation about the bounds centre, mirroring, the recorded pivot and the offset.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Uvs/UVFitting.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector2;
using ZuvEvovado::Anchor;
using ZuvEvovado::FaceUvSettings;
using ZuvEvovado::UVFitMode;
using ZuvEvovado::UVFitting;
using Uvs = std::vector<Vector2>;
using Indices = std::vector<std::int32_t>;

// Bounds the indexing below by checking the sizes first. A fatal assertion in a helper leaves only
// the helper, so a calling test carries on after a size mismatch and may report more failures of
// its own.
void ExpectNear(const Uvs& actual, const Uvs& expected, float tolerance, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << what << " uv " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << what << " uv " << i;
    }
}

// One object goes through three states in turn: fresh, filled in and reset. The reset checks
// therefore depend on the values assigned in the middle, since a Reset that did nothing would
// leave them in place.
TEST(FaceUvSettings, DefaultsResetCopiesAndText)
{
    FaceUvSettings s;
    EXPECT_FALSE(s.useWorldSpace || s.mirrorU || s.mirrorV || s.exchangeUV);
    EXPECT_EQ(s.fitMode, UVFitMode::Keep);
    EXPECT_EQ(s.anchor, Anchor::None);
    EXPECT_EQ(s.scale, (Vector2{1, 1}));
    EXPECT_EQ(s.rotation, 0.0f);
    // Vectors print with two decimals and the rotation here without any. The text has no entry for
    // localSize, retiredAlignment or groupVector, so a change to those has to be checked on the
    // fields themselves.
    EXPECT_EQ(s.ToText(),
              "worldSpace: False, mirrorU: False, mirrorV: False, exchangeUV: False, fitMode: Keep, "
              "anchor: None, scale: (1.00, 1.00), offset: (0.00, 0.00), rotation: 0, localPivot: "
              "(0.00, 0.00)}");

    // Every field gets a value different from its default, so one that the copy constructor drops
    // shows up as a default in the copy.
    s.useWorldSpace = s.mirrorU = s.mirrorV = s.exchangeUV = true;
    s.fitMode = UVFitMode::StretchAxes;
    s.scale = {2, 3};
    s.offset = {0.5f, -1};
    s.rotation = 45;
    s.anchor = Anchor::UpperRight;
    s.localPivot = {7, 8};
    s.localSize = {9, 9};
    s.retiredAlignment = 3;
    s.groupVector = {1, 2};
    const FaceUvSettings copy(s);
    EXPECT_TRUE(copy.useWorldSpace && copy.mirrorU && copy.mirrorV && copy.exchangeUV);
    EXPECT_EQ(copy.fitMode, UVFitMode::StretchAxes);
    EXPECT_EQ(copy.scale, (Vector2{2, 3}));
    EXPECT_EQ(copy.offset, (Vector2{0.5f, -1}));
    EXPECT_EQ(copy.rotation, 45.0f);
    EXPECT_EQ(copy.anchor, Anchor::UpperRight);
    EXPECT_EQ(copy.groupVector, (Vector2{1, 2}));
    // The copy constructor is not memberwise: localPivot, localSize and retiredAlignment start
    // again at zero, while groupVector and the visible settings carry over. A defaulted copy
    // constructor would break these three checks.
    EXPECT_EQ(copy.localPivot, (Vector2{0, 0})) << "the recorded pivot is not copied";
    EXPECT_EQ(copy.localSize, (Vector2{0, 0}));
    EXPECT_EQ(copy.retiredAlignment, 0);
    EXPECT_EQ(copy.ToText(), "worldSpace: True, mirrorU: True, mirrorV: True, exchangeUV: True, fitMode: "
                             "StretchAxes, anchor: UpperRight, scale: (2.00, 3.00), offset: (0.50, -1.00), "
                             "rotation: 45, localPivot: (0.00, 0.00)}");

    // Reset does not give the same state as a new object. The anchor becomes LowerLeft where a
    // fresh one has None, and localPivot keeps its {7, 8}.
    s.Reset();
    EXPECT_FALSE(s.useWorldSpace || s.mirrorU || s.mirrorV || s.exchangeUV);
    EXPECT_EQ(s.fitMode, UVFitMode::Keep);
    EXPECT_EQ(s.scale, (Vector2{1, 1}));
    EXPECT_EQ(s.offset, (Vector2{0, 0}));
    EXPECT_EQ(s.rotation, 0.0f);
    EXPECT_EQ(s.anchor, Anchor::LowerLeft) << "reset pins to the lower left";
    EXPECT_EQ(s.localPivot, (Vector2{7, 8})) << "reset leaves the recorded pivot";
}

TEST(FaceUvFitting, FillModesOfTheTwoPointCase)
{
    const Indices both = {0, 1};
    // The extents are 2 and 1. Fitting moves the minimum to the origin and divides both axes by
    // the larger extent, 2, so (4, 3) becomes (2/2, 1/2) = (1, 0.5) and the proportions are kept.
    Uvs fit = {{2, 2}, {4, 3}};
    UVFitting::FitUnitUVs(fit, both);
    ExpectNear(fit, {{0, 0}, {1, 0.5f}}, 1e-6f, "fit unit");
    // Stretching divides each axis by its own extent and does not move the minimum: x is halved
    // and y is divided by 1, so (2, 2) becomes (1, 2) rather than the origin.
    Uvs stretch = {{2, 2}, {4, 3}};
    UVFitting::StretchAxesUVs(stretch, both);
    ExpectNear(stretch, {{1, 2}, {2, 3}}, 1e-6f, "stretch axes");
    // Here y has the larger extent, 4, which rules out a fit that divides by the width: x ends at
    // 1/4.
    Uvs tall = {{0, 0}, {1, 4}};
    UVFitting::FitUnitUVs(tall, both);
    ExpectNear(tall, {{0, 0}, {0.25f, 1}}, 1e-6f, "the larger extent divides");

    // Both points have y = 5, so the y extent is 0. The division runs in floating point and yields
    // an infinity or a NaN, and the test accepts either.
    Uvs flat = {{1, 5}, {3, 5}};
    UVFitting::StretchAxesUVs(flat, both);
    EXPECT_TRUE(std::isinf(flat[0].y) || std::isnan(flat[0].y))
        << "a zero extent divides by zero, no failure";
}

TEST(FaceUvFitting, EveryAnchorPinsItsEdgesAndCentres)
{
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(45224);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    // Values 0 to 8 are the nine pins; 9, 12 and -1 lie outside them on both sides and exercise
    // the fallback.
    for (std::int32_t anchor : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, -1})
    {
        Uvs uvs = {{value(random), value(random)},
                   {value(random), value(random)},
                   {value(random), value(random)},
                   {42, 42}};
        // The fourth point is left out of the indices on purpose. The bounds below cover the first
        // three only, because (42, 42) would swamp them.
        const Indices face = {0, 1, 2};
        UVFitting::ApplyAnchor(uvs, face, anchor);
        float minX = uvs[0].x, maxX = uvs[0].x, minY = uvs[0].y, maxY = uvs[0].y;
        for (int i = 1; i < 3; ++i)
        {
            minX = std::min(minX, uvs[static_cast<std::size_t>(i)].x);
            maxX = std::max(maxX, uvs[static_cast<std::size_t>(i)].x);
            minY = std::min(minY, uvs[static_cast<std::size_t>(i)].y);
            maxY = std::max(maxY, uvs[static_cast<std::size_t>(i)].y);
        }
        const std::int32_t pin = anchor >= 0 && anchor < 9 ? anchor : 7; // past the pins: centre, bottom
        // The pins form a grid of three columns, left to right, and three rows, top to bottom. Pin
        // 2 gives column 2 and row 0, so the right edge lands on u = 1 and the top on v = 1; the
        // fallback 7 gives column 1 and row 2.
        const int column = pin % 3, row = pin / 3;
        if (column == 0)
            EXPECT_NEAR(minX, 0.0f, 1e-5f) << anchor;
        else if (column == 1)
            EXPECT_NEAR((minX + maxX) / 2, 0.5f, 1e-5f) << anchor;
        else
            EXPECT_NEAR(maxX, 1.0f, 1e-5f) << anchor;
        if (row == 0)
            EXPECT_NEAR(maxY, 1.0f, 1e-5f) << anchor;
        else if (row == 1)
            EXPECT_NEAR((minY + maxY) / 2, 0.5f, 1e-5f) << anchor;
        else
            EXPECT_NEAR(minY, 0.0f, 1e-5f) << anchor;
        EXPECT_EQ(uvs[3], (Vector2{42, 42})) << "an element no index names is untouched";
    }
}

// Each case gives its input, its result and the pivot expected in the settings afterwards.
// ApplyUVTransform writes localPivot back into the settings it is given, so they cannot be passed
// as const.
TEST(FaceUvFitting, TheTransformCasesInOrder)
{
    const Indices face = {0, 1, 2};
    const Uvs square = {{2, 2}, {4, 2}, {4, 3}};
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(FaceUvSettings&);
        Uvs input;
        Uvs expected;
        Vector2 pivot;
    };
    const Case cases[] = {
        {"defaults", [](FaceUvSettings&) {}, square, square, {3, 2.5f}},
        {"fit, anchor 6",
         [](FaceUvSettings& s)
         {
             s.fitMode = UVFitMode::FitUnit;
             s.anchor = Anchor::LowerLeft;
         },
         square,
         {{0, 0}, {1, 0}, {1, 0.5f}},
         {0.5f, 0.25f}},
        {"fit, anchor 2",
         [](FaceUvSettings& s)
         {
             // Fitting leaves y between 0 and 0.5, so pinning the top to 1 lifts each point by
             // 0.5. The pivot (0.5, 0.75) is the centre after that lift, which shows it is
             // recorded after anchoring.
             s.fitMode = UVFitMode::FitUnit;
             s.anchor = Anchor::UpperRight;
         },
         square,
         {{0, 0.5f}, {1, 0.5f}, {1, 1}},
         {0.5f, 0.75f}},
        {"world space skips the anchor",
         [](FaceUvSettings& s)
         {
             // With the anchor applied, y would run from 0.5 to 1 as in the case before; it stays
             // at 0 to 0.5. The fit and the offset still take effect in world space, and the pivot
             // keeps u = 0.5 because the offset comes after it is recorded.
             s.useWorldSpace = true;
             s.anchor = Anchor::UpperRight;
             s.fitMode = UVFitMode::FitUnit;
             s.offset = {0.25f, 0};
         },
         square,
         {{-0.25f, 0}, {0.75f, 0}, {0.75f, 0.5f}},
         {0.5f, 0.25f}},
        {"offset is subtracted",
         [](FaceUvSettings& s) {
             s.offset = {0.25f, 0};
         },
         square,
         {{1.75f, 2}, {3.75f, 2}, {3.75f, 3}},
         {3, 2.5f}},
        {"rotation 90",
         [](FaceUvSettings& s) { s.rotation = 90; },
         {{1, 0}, {-1, 0}, {1, 0}},
         {{0, -1}, {0, 1}, {0, -1}},
         {0, 0}},
        {"scale 2 about the centre",
         [](FaceUvSettings& s) {
             // The centre is (3, 2.5), so (2, 2) lies (-1, -0.5) from it and lands at (3 - 2, 2.5
             // - 1) = (1, 1.5).
             s.scale = {2, 2};
         },
         square,
         {{1, 1.5f}, {5, 1.5f}, {5, 3.5f}},
         {3, 2.5f}},
        {"mirror u",
         [](FaceUvSettings& s) { s.mirrorU = true; },
         square,
         {{-2, 2}, {-4, 2}, {-4, 3}},
         {-3, 2.5f}},
        {"mirror v and exchange",
         [](FaceUvSettings& s)
         {
             // Mirroring negates about zero, not about the centre, and comes before the exchange:
             // (4, 2) becomes (4, -2) and then (-2, 4). Exchanging first would give (2, -4). The
             // pivot is taken after both.
             s.mirrorV = true;
             s.exchangeUV = true;
         },
         square,
         {{-2, 2}, {-2, 4}, {-3, 4}},
         {-2.5f, 3}},
    };
    for (const Case& c : cases)
    {
        // New settings for each case keep one case's options and recorded pivot out of the next.
        FaceUvSettings s;
        c.set(s);
        Uvs uvs = c.input;
        UVFitting::ApplyUVTransform(uvs, face, s);
        ExpectNear(uvs, c.expected, 1e-5f, c.what);
        EXPECT_NEAR(s.localPivot.x, c.pivot.x, 1e-5f) << c.what;
        EXPECT_NEAR(s.localPivot.y, c.pivot.y, 1e-5f) << c.what;
    }
}

TEST(FaceUvFitting, ScaleAndRotationKeepTheCentreAndScaleDistances)
{
    std::mt19937 random(2241);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::uniform_real_distribution<float> angle(-360.0f, 360.0f);
    for (int round = 0; round < 300; ++round)
    {
        Uvs uvs(5);
        for (Vector2& uv : uvs)
            uv = {value(random), value(random)};
        // A shuffled index list naming all five points once; the order of the indices must not
        // affect the result.
        const Indices face = {4, 0, 2, 1, 3};
        double cx = 0, cy = 0;
        {
            float minX = uvs[0].x, maxX = uvs[0].x, minY = uvs[0].y, maxY = uvs[0].y;
            for (const Vector2& uv : uvs)
            {
                minX = std::min(minX, uv.x), maxX = std::max(maxX, uv.x);
                minY = std::min(minY, uv.y), maxY = std::max(maxY, uv.y);
            }
            // The centre is the midpoint of the bounds, not the mean of the points, and the two
            // generally differ for random points.
            cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0;
        }
        FaceUvSettings s;
        const float k = std::uniform_real_distribution<float>(0.25f, 3.0f)(random);
        // Equal factors on both axes make the order of scaling and rotating irrelevant, so this
        // test does not fix that order.
        s.scale = {k, k};
        s.rotation = angle(random);
        // The transform works in place, so the starting points are saved for the expected values.
        const Uvs before = uvs;
        UVFitting::ApplyUVTransform(uvs, face, s);
        const double radians = s.rotation * 3.14159265358979323846 / 180.0;
        for (std::size_t i = 0; i < uvs.size(); ++i)
        {
            // Clockwise by the angle about the centre, in double.
            const double dx = (before[i].x - cx) * k, dy = (before[i].y - cy) * k;
            // At 90 degrees and k = 1, an offset of (1, 0) gives (0, -1), matching the rotation
            // case in the table above.
            const double ex = dx * std::cos(radians) + dy * std::sin(radians) + cx;
            const double ey = dy * std::cos(radians) - dx * std::sin(radians) + cy;
            ASSERT_NEAR(uvs[i].x, ex, 1e-4) << "round " << round;
            ASSERT_NEAR(uvs[i].y, ey, 1e-4) << "round " << round;
        }
    }
}

// Even default settings need the bounds, for the pivot, so ApplyUVTransform raises on an empty
// index list instead of doing nothing.
TEST(FaceUvFitting, BoundsOverNoIndicesOrOutsideTheUvsRaise)
{
    Uvs uvs = {{0, 0}, {1, 1}};
    FaceUvSettings s;
    const Indices none;
    // The first index is valid and the second is one past the end, so the failure comes partway
    // through the list.
    const Indices outside = {0, 2};
    const Indices negative = {-1};
    EXPECT_EQ(RaisedClass([&] { UVFitting::ApplyUVTransform(uvs, none, s); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { UVFitting::ApplyUVTransform(uvs, outside, s); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { UVFitting::FitUnitUVs(uvs, negative); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { UVFitting::ApplyAnchor(uvs, none, 4); }), "IndexOutOfRangeException");
    // All four failing calls shared this array. It must be unchanged, so the bounds have to be
    // complete before anything is written.
    EXPECT_EQ(uvs, (Uvs{{0, 0}, {1, 1}}));
}

TEST(FaceUvFitting, AlignShiftsTheWholeArrayByJustification)
{
    const Uvs base = {{1, 2}, {3, 6}, {2, 1}};
    // The base spans x 1 to 3 and y 1 to 6. Values 0 and 2 bring the right and top edges to 1 (3 -
    // 1 = 2, 6 - 1 = 5), while 1 and 4 bring the left and bottom edges to 0. Value 3 brings the
    // mean (2, 3) to (0.5, 0.5), a shift of (1.5, 2.5); the bounds centre would have given 3 for
    // y. Value 7 moves nothing.
    const struct
    {
        std::int32_t justification;
        Vector2 shift;
    } cases[] = {{0, {2, 0}}, {1, {1, 0}}, {2, {0, 5}}, {3, {1.5f, 2.5f}}, {4, {0, 1}}, {7, {0, 0}}};
    for (const auto& c : cases)
    {
        Uvs uvs = base;
        // The result is a view of the caller's array, so it is valid only as long as that vector
        // keeps its storage.
        const std::span<Vector2> returned = UVFitting::AlignUVs(uvs, c.justification);
        EXPECT_EQ(returned.data(), uvs.data()) << "the array itself";
        Uvs expected;
        for (const Vector2& uv : base)
            expected.push_back({uv.x - c.shift.x, uv.y - c.shift.y});
        ExpectNear(uvs, expected, 1e-6f, "align");
    }
    // Justification 3 uses the mean, which no points can supply, so an empty array has to come
    // back empty.
    Uvs empty;
    EXPECT_TRUE(UVFitting::AlignUVs(empty, 3).empty());
}
} // namespace
} // namespace zuvevovadotests
