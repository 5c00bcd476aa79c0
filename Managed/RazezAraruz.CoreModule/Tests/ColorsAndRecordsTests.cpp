// The colour and geometric records of the core module: Color and Color32 conversions and equality,
// Rect, Bounds, Plane, Ray, RangeInt, LayerMask and BoneWeight arithmetic, and RectOffset over
// recording natives of the test's own.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using namespace RazezAraruz;

// Unequal to everything, itself included, which is what separates the == operators from Equals in
// the tests below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The managed `<<` on an int, as the hash codes use it: bits shifted past bit 31 are dropped.
constexpr std::int32_t ShiftLeft(std::int32_t value, int count)
{
    // Shifting the unsigned bits drops the overflow. The bits of 3.0f are 0x40400000, and shifted
    // by 2 they give 0x01000000. The count has to stay between 0 and 31.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << count);
}

// A failed conversion is reported without stopping the test, and whatever text was produced is
// still returned.
std::string Utf8(scripting::String* text)
{
    std::string out;
    EXPECT_TRUE(scripting::StringToUtf8(text, out));
    return out;
}

// Boxes under T's registered class, so the overloads of Equals that take an object can tell a
// Color from another record with the same floats.
template <class T>
scripting::Object* Box(const T& value)
{
    return scripting::ValueBox(scripting::ManagedClassOf<T>::Get(), &value);
}

// ---- Color and Color32 ----

// The engine's sRGB decoding, registered in place of the engine's call; counts its calls.
int g_GammaCalls = 0;
// A linear piece up to 0.04045, the 2.4 power curve below 1, exactly 1 at 1 and a plain 2.2 power
// above. An input of 0.5 gives (0.555 / 1.055) to the power 2.4, about 0.214. NaN fails each
// comparison and ends in the last line.
float TestGammaToLinear(float v)
{
    ++g_GammaCalls;
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

TEST(Color, ToColor32ClampsTruncatesAndMapsNaNToZero)
{
    struct Case
    {
        Color color;
        Color32 bytes;
    };
    // Each channel is clamped to 0..1, multiplied by 255 and cut off, not rounded: 0.999 gives
    // 254.745 and so 254. The infinities clamp like other values outside the range, while NaN has
    // to become 0.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1.0f}, {127, 127, 127, 255}}, // 127.5 truncates
        {{-1.0f, 2.0f, kNaN, 1.0f}, {0, 255, 0, 255}},
        {{0.999f, 1.0f, 0.0f, -0.0f}, {254, 255, 0, 0}},
        {{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.2f, kNaN},
         {255, 0, 51, 0}},
    };
    for (const Case& c : cases)
    {
        const Color32 bytes = Color::ToColor32(c.color);
        // Compares the four bytes as one integer, so a single wrong channel fails the case.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(bytes), std::bit_cast<std::uint32_t>(c.bytes))
            << c.color.r << " " << c.color.g << " " << c.color.b << " " << c.color.a;
    }
    // The way back divides by 255, so 254 becomes 0.996078432. A channel that was truncated does
    // not return to its old value: 0.5 comes back as 127 / 255.
    const Color back = Color32::ToColor(Color32{255, 0, 128, 254});
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_EQ(back.b, 128.0f / 255.0f);
    EXPECT_EQ(back.b, 0.501960814f);
    EXPECT_EQ(back.a, 0.996078432f);
}

TEST(Color, NamedColoursConstructorsAndLerp)
{
    const Color yellow = Color::get_yellow();
    EXPECT_EQ(yellow.r, 1.0f);
    // This yellow is not the plain (1, 1, 0); its green and blue are 235 and 4 out of 255.
    EXPECT_EQ(yellow.g, 235.0f / 255.0f);
    EXPECT_EQ(yellow.b, 4.0f / 255.0f);
    EXPECT_EQ(yellow.a, 1.0f);
    EXPECT_TRUE(Color::get_gray().Equals(Color::get_grey()));
    EXPECT_EQ(Color::get_clear().a, 0.0f);
    EXPECT_EQ(Color::get_magenta().g, 0.0f);

    // Starts with alpha 0, so the 1 found below was set by the three-argument Construct.
    Color three{};
    three.Construct(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(three.Equals(Color::get_red())) << "alpha defaults to 1";

    // The factor is clamped, so 2 and -1 land exactly on the end colours instead of going past
    // them.
    EXPECT_TRUE(Color::Lerp(Color::get_black(), Color::get_white(), 2.0f).Equals(Color::get_white()));
    EXPECT_TRUE(Color::Lerp(Color::get_black(), Color::get_white(), -1.0f).Equals(Color::get_black()));
    // Clear to white is used because alpha differs between the two; with black and white it would
    // be 1 at any factor.
    const Color half = Color::Lerp(Color::get_clear(), Color::get_white(), 0.5f);
    EXPECT_EQ(half.a, 0.5f) << "alpha is interpolated too";

    const Color sum = Color::op_Addition(Color{0.25f, 0.5f, 0.0f, 1.0f}, Color{0.25f, 0.0f, 1.0f, 1.0f});
    EXPECT_TRUE(sum.Equals(Color{0.5f, 0.5f, 1.0f, 2.0f})) << "alpha included, not clamped";
    EXPECT_TRUE(
        Color::op_Division(Color{1.0f, 2.0f, 4.0f, 8.0f}, 2.0f).Equals(Color{0.5f, 1.0f, 2.0f, 4.0f}));
    EXPECT_TRUE(Color::op_Multiply(Color{1.0f, 2.0f, 3.0f, 4.0f}, Color{2.0f, 2.0f, 2.0f, 0.5f})
                    .Equals(Color{2.0f, 4.0f, 6.0f, 2.0f}));
}

TEST(Color, EqualityIsTolerantAndEqualsExact)
{
    const Color a{1.0f, 0.0f, 0.0f, 1.0f};
    // The pair below brackets the tolerance of ==: a difference of 0.000009 in one channel still
    // counts as equal and 0.00002 does not.
    const Color b{1.0f, 0.000009f, 0.0f, 1.0f};
    EXPECT_TRUE(Color::op_Equality(a, b));
    EXPECT_FALSE(Color::op_Inequality(a, b));
    Color copy = a;
    EXPECT_FALSE(copy.Equals(b));
    EXPECT_FALSE(Color::op_Equality(a, Color{1.0f, 0.00002f, 0.0f, 1.0f}));

    // The tolerant == fails on NaN because a comparison with NaN is false, whatever the limit.
    Color nan{kNaN, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(nan.Equals(nan)) << "Equals lets NaN equal NaN";
    EXPECT_FALSE(Color::op_Equality(nan, nan));

    EXPECT_TRUE(copy.Equals(Box(a)));
    // The four floats match those of a, so only the boxed type can make the answer false.
    EXPECT_FALSE(copy.Equals(Box(Vector4{1.0f, 0.0f, 0.0f, 1.0f}))) << "only a boxed Color";
    EXPECT_FALSE(copy.Equals(static_cast<scripting::Object*>(nullptr)));

    // The channels are mixed as r, g << 2, b >> 2 and a >> 1. For red, 0x3F800000 ^ 0x1FC00000
    // gives 0x20400000.
    const std::int32_t expectedHash =
        std::bit_cast<std::int32_t>(1.0f) ^ ShiftLeft(std::bit_cast<std::int32_t>(0.0f), 2) ^
        (std::bit_cast<std::int32_t>(0.0f) >> 2) ^ (std::bit_cast<std::int32_t>(1.0f) >> 1);
    EXPECT_EQ(copy.GetHashCode(), expectedHash);
    EXPECT_EQ(Utf8(copy.ToString()), "RGBA(1.000, 0.000, 0.000, 1.000)");
    Color32 bytes{255, 0, 128, 7};
    EXPECT_EQ(Utf8(bytes.ToString()), "RGBA(255, 0, 128, 7)");
}

TEST(Color, LinearDecodesTheColourChannelsOnly)
{
    // Registered before the tests start (RegisterTestNatives below).
    ASSERT_EQ(scripting::InternalCallLookup("RazezAraruz.Mathf::GammaToLinearSpace"),
              reinterpret_cast<scripting::InternalCallFunction>(&TestGammaToLinear));
    // The counter is global, so it is zeroed right before the one conversion to be counted. The
    // lookup above makes sure that the function which counts is the one registered.
    g_GammaCalls = 0;
    Color grey{0.5f, 0.5f, 0.5f, 0.5f};
    const Color linear = grey.get_linear();
    // One call for each of red, green and blue; a fourth would mean alpha went through the curve
    // too.
    EXPECT_EQ(g_GammaCalls, 3) << "alpha is not converted";
    EXPECT_NEAR(linear.r, 0.214f, 0.001f);
    EXPECT_EQ(linear.r, linear.g);
    EXPECT_EQ(linear.g, linear.b);
    EXPECT_EQ(linear.a, 0.5f);
}

// ---- Rect ----

Rect MakeRect(float x, float y, float width, float height)
{
    // Negative sizes are stored as given and not turned round; the overlap cases below need such
    // rectangles.
    Rect rect{};
    rect.Construct(x, y, width, height);
    return rect;
}

// Minimum edges belong to the rectangle and maximum edges do not, so rectangles laid side by side
// never share a point.
TEST(Rect, ContainsAndOverlapsAreHalfOpen)
{
    Rect rect = MakeRect(0, 0, 10, 10);
    struct PointCase
    {
        Vector2 point;
        bool inside;
    };
    for (const PointCase& c :
         {PointCase{{10, 5}, false}, PointCase{{0, 0}, true}, PointCase{{9.99f, 9.99f}, true},
          PointCase{{5, 10}, false}, PointCase{{-0.01f, 5}, false}})
        EXPECT_EQ(rect.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
    EXPECT_TRUE(rect.Contains(Vector3{5, 5, 1000})) << "z is ignored";

    struct OverlapCase
    {
        Rect a, b;
        bool plain, inverse;
    };
    // A rectangle at 10 with width -10 has its minimum at 10 and its maximum at 0, so the plain
    // test finds no overlap. With inverses allowed the ends are put in order, it covers 0 to 10
    // and meets the one at 2. The reversed row shows that either side may be the inverted one.
    const OverlapCase cases[] = {
        {MakeRect(0, 0, 10, 10), MakeRect(10, 0, 5, 5), false, false}, // touching edges
        {MakeRect(0, 0, 10, 10), MakeRect(9, 9, 5, 5), true, true},
        {MakeRect(10, 10, -10, -10), MakeRect(2, 2, 1, 1), false, true},
        {MakeRect(2, 2, 1, 1), MakeRect(10, 10, -10, -10), false, true},
        {MakeRect(10, 10, -10, -10), MakeRect(20, 20, 1, 1), false, false},
    };
    for (const OverlapCase& c : cases)
    {
        Rect a = c.a;
        EXPECT_EQ(a.Overlaps(c.b), c.plain);
        // Passing false has to match the overload without the flag.
        EXPECT_EQ(a.Overlaps(c.b, false), c.plain);
        EXPECT_EQ(a.Overlaps(c.b, true), c.inverse);
    }
}

TEST(Rect, EdgeSettersKeepTheOppositeEdge)
{
    struct Case
    {
        const char* what;
        void (Rect::*set)(float);
        float value;
        Rect expected;
    };
    // Moving an edge changes the size: xMin set to 4 on 0..10 leaves a width of 6, and yMin set to
    // -2 gives a height of 12. Setting x is the exception, as it moves the rectangle and keeps its
    // width.
    const Case cases[] = {
        {"xMin", &Rect::set_xMin, 4, {4, 0, 6, 10}},    {"xMax", &Rect::set_xMax, 4, {0, 0, 4, 10}},
        {"yMin", &Rect::set_yMin, -2, {0, -2, 10, 12}}, {"yMax", &Rect::set_yMax, 3, {0, 0, 10, 3}},
        {"x", &Rect::set_x, 7, {7, 0, 10, 10}},
    };
    for (const Case& c : cases)
    {
        Rect rect = MakeRect(0, 0, 10, 10);
        (rect.*c.set)(c.value);
        EXPECT_TRUE(Rect::op_Equality(rect, c.expected))
            << c.what << ": " << rect.m_XMin << " " << rect.m_YMin << " " << rect.m_Width << " "
            << rect.m_Height;
    }
    Rect rect = MakeRect(1, 2, 4, 6);
    EXPECT_EQ(rect.get_xMax(), 5.0f);
    EXPECT_EQ(rect.get_yMax(), 8.0f);
    EXPECT_EQ(rect.get_center().x, 3.0f);
    // Centring keeps the size and moves the minimum corner to minus half of it, here (-2, -3).
    rect.set_center(Vector2{0, 0});
    EXPECT_TRUE(Rect::op_Equality(rect, MakeRect(-2, -3, 4, 6)));
    // MinMaxRect takes both corners, not a size: the width is 4 - 1 = 3 and the height 8 - 2 = 6.
    EXPECT_TRUE(Rect::op_Equality(Rect::MinMaxRect(1, 2, 4, 8), MakeRect(1, 2, 3, 6)));
}

TEST(Rect, EqualityIsExactAndNaNEqualsItselfOnlyThroughEquals)
{
    // A single NaN field is enough to make == fail and != hold for the same rectangle.
    Rect nan = MakeRect(kNaN, 0, 0, 0);
    EXPECT_FALSE(Rect::op_Equality(nan, nan));
    EXPECT_TRUE(Rect::op_Inequality(nan, nan));
    EXPECT_TRUE(nan.Equals(nan));
    EXPECT_TRUE(nan.Equals(Box(nan)));
    Rect near = MakeRect(0, 0, 1, 1);
    EXPECT_FALSE(Rect::op_Equality(near, MakeRect(0, 0, 1, 1.000001f))) << "no tolerance";
    EXPECT_FALSE(near.Equals(Box(Bounds{})));

    // Negative values are used on purpose: the hash shifts signed integers to the right, so the
    // sign bit is copied down, and an unsigned shift would give another result.
    Rect rect = MakeRect(1, -2, 3, -4);
    const auto h = [](float f) { return std::bit_cast<std::int32_t>(f); };
    // Width comes before y in the mixing, so the order of the shifts is not the order of the
    // fields.
    EXPECT_EQ(rect.GetHashCode(), h(1) ^ ShiftLeft(h(3), 2) ^ (h(-2) >> 2) ^ (h(-4) >> 1));
    EXPECT_EQ(Utf8(rect.ToString()), "(x:1.00, y:-2.00, width:3.00, height:-4.00)");
}

// ---- Bounds, Plane, Ray ----

bool SameVector(Vector3 a, Vector3 b)
{
    // An exact comparison, so the tests don't inherit the tolerance of the vector ==. Zero and
    // negative zero count as equal, and NaN never matches.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(Bounds, MinMaxAndEncapsulate)
{
    Bounds bounds{};
    // The second argument is the full size; half of it is stored as the extents.
    bounds.Construct(Vector3{0, 0, 0}, Vector3{2, 4, 6});
    EXPECT_TRUE(SameVector(bounds.get_extents(), Vector3{1, 2, 3}));
    EXPECT_TRUE(SameVector(bounds.get_min(), Vector3{-1, -2, -3}));
    EXPECT_TRUE(SameVector(bounds.get_max(), Vector3{1, 2, 3}));
    EXPECT_TRUE(SameVector(bounds.get_size(), Vector3{2, 4, 6}));
    // The box ran from -1 to 1 in x and now has to reach 5, so its centre moves to 2 and its
    // extent grows to 3. The other axes already contain 0 and stay as they were.
    bounds.Encapsulate(Vector3{5, 0, 0});
    EXPECT_TRUE(SameVector(bounds.get_center(), Vector3{2, 0, 0}));
    EXPECT_TRUE(SameVector(bounds.get_extents(), Vector3{3, 2, 3}));

    Bounds a{};
    a.Construct(Vector3{0, 0, 0}, Vector3{2, 2, 2});
    Bounds b{};
    b.Construct(Vector3{10, 0, 0}, Vector3{2, 2, 2});
    // In x the boxes cover -1 to 1 and 9 to 11. Together they reach from -1 to 11, which is centre
    // 5 and extent 6.
    a.Encapsulate(b);
    EXPECT_TRUE(SameVector(a.get_min(), Vector3{-1, -1, -1}));
    EXPECT_TRUE(SameVector(a.get_max(), Vector3{11, 1, 1}));
    EXPECT_TRUE(SameVector(a.get_center(), Vector3{5, 0, 0}));
    EXPECT_TRUE(SameVector(a.get_extents(), Vector3{6, 1, 1}));

    Bounds close = a;
    // The x of the centre is 5, where neighbouring floats lie about 0.0000005 apart, so this
    // addition does change the stored value. It stays within the tolerance of == but not of
    // Equals.
    close.m_Center.x += 0.000001f;
    EXPECT_TRUE(Bounds::op_Equality(a, close));
    EXPECT_FALSE(a.Equals(close));
    EXPECT_TRUE(a.Equals(Box(a)));
    const auto h = [](Vector3 v)
    {
        return std::bit_cast<std::int32_t>(v.x) ^ ShiftLeft(std::bit_cast<std::int32_t>(v.y), 2) ^
               (std::bit_cast<std::int32_t>(v.z) >> 2);
    };
    // Both vectors are hashed with the same mix, and the hash of the extents is shifted by 2 as a
    // whole before the two are combined.
    EXPECT_EQ(a.GetHashCode(), h(a.m_Center) ^ ShiftLeft(h(a.m_Extents), 2));
}

TEST(Plane, RaycastHitsParallelAndBehind)
{
    Plane plane{};
    // The normal comes first and is brought to length 1. The distance is minus the dot product of
    // the normal and the point: -(0, 1, 0) · (0, 3, 0) = -3.
    plane.Construct(Vector3{0, 2, 0}, Vector3{0, 3, 0});
    EXPECT_TRUE(SameVector(plane.get_normal(), Vector3{0, 1, 0}));
    EXPECT_EQ(plane.m_Distance, -3.0f);
    struct Case
    {
        Vector3 origin, direction;
        bool hit;
        float enter;
    };
    // The distance along the ray is -(n · origin + d) / (n · direction). From y = 10 going down
    // that is -(10 - 3) / -1 = 7, and from y = 0 it is -3, a plane behind the origin: no hit, yet
    // the negative distance is still reported. A parallel ray reports 0.
    const Case cases[] = {
        {{0, 10, 0}, {0, -1, 0}, true, 7.0f},
        {{0, 10, 0}, {1, 0, 0}, false, 0.0f},
        {{0, 0, 0}, {0, -1, 0}, false, -3.0f},
    };
    for (const Case& c : cases)
    {
        Ray ray{};
        ray.Construct(c.origin, c.direction);
        // A value that no case expects, so a Raycast that fails to write it on a miss is noticed.
        float enter = 123.0f;
        EXPECT_EQ(plane.Raycast(ray, enter), c.hit) << c.direction.x << " " << c.direction.y;
        EXPECT_EQ(enter, c.enter);
    }

    Plane degenerate{};
    degenerate.Construct(Vector3{0, 0, 0}, Vector3{1, 2, 3});
    EXPECT_TRUE(SameVector(degenerate.get_normal(), Vector3{0, 0, 0})) << "a zero normal stays zero";
}

TEST(Ray, DirectionIsNormalisedAndZeroBelowTheThreshold)
{
    Ray ray{};
    ray.Construct(Vector3{1, 1, 1}, Vector3{0, 0, 5});
    EXPECT_TRUE(SameVector(ray.get_direction(), Vector3{0, 0, 1}));
    EXPECT_TRUE(SameVector(ray.GetPoint(2), Vector3{1, 1, 3}));
    // Too short to be normalised, so the result is the zero vector instead of a direction made
    // from rounding noise. The length 0.00003 further down is already long enough.
    ray.set_direction(Vector3{0, 0, 1e-6f});
    EXPECT_TRUE(SameVector(ray.get_direction(), Vector3{0, 0, 0}));
    EXPECT_TRUE(SameVector(ray.GetPoint(100), Vector3{1, 1, 1})) << "a zero direction stays at the origin";
    ray.set_direction(Vector3{0, 3e-5f, 0});
    EXPECT_TRUE(SameVector(ray.get_direction(), Vector3{0, 1, 0}));
}

// ---- RangeInt, LayerMask, BoneWeight, Keyframe, Pose ----

TEST(Records, RangeEndWrapsAndMaskBitsPassUnchanged)
{
    struct Case
    {
        std::int32_t start, length, end;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // The end is start plus length in 32 bits with wrap-around: the largest value plus 1 becomes
    // the smallest, and the smallest minus 1 the largest.
    for (const Case& c : {Case{2, 3, 5}, Case{kMax, 1, kMin}, Case{kMin, -1, kMax}, Case{-5, 2, -3}})
    {
        RangeInt range{};
        range.Construct(c.start, c.length);
        EXPECT_EQ(range.get_end(), c.end) << c.start << " + " << c.length;
    }
    // All 32 bits set, the sign bit among them, must come through both conversions.
    EXPECT_EQ(LayerMask::ToInt(LayerMask::FromInt(-1)), -1);
    LayerMask mask = LayerMask::FromInt(0x40000001);
    EXPECT_EQ(mask.get_value(), 0x40000001);
}

TEST(Records, BoneWeightHashAndEquality)
{
    BoneWeight weight{};
    weight.set_boneIndex0(1);
    weight.set_boneIndex1(2);
    weight.set_boneIndex2(8);
    // Negative so that the right shift in the hash shows its sign: -4 >> 1 is -2, where an
    // unsigned shift would give a large positive number.
    weight.set_boneIndex3(-4);
    weight.set_weight0(0.5f);
    weight.set_weight1(0.25f);
    weight.set_weight2(0.125f);
    weight.set_weight3(-0.125f);
    const auto hf = [](float f) { return std::bit_cast<std::int32_t>(f); };
    // The indices are mixed with small shifts and the weights with larger ones. The third and
    // fourth weights shift right, and the negative last one needs the sign-keeping shift again.
    const std::int32_t expected = 1 ^ ShiftLeft(2, 2) ^ (8 >> 2) ^ (-4 >> 1) ^ ShiftLeft(hf(0.5f), 5) ^
                                  ShiftLeft(hf(0.25f), 4) ^ (hf(0.125f) >> 4) ^ (hf(-0.125f) >> 3);
    EXPECT_EQ(weight.GetHashCode(), expected);

    BoneWeight other = weight;
    EXPECT_TRUE(weight.Equals(other));
    EXPECT_TRUE(weight.Equals(Box(other)));
    other.set_boneIndex3(5);
    EXPECT_FALSE(weight.Equals(other));
    // Restored first, so that the weight is the only difference left after the changed index was
    // tested.
    other = weight;
    other.set_weight3(kNaN);
    BoneWeight nan = other;
    EXPECT_TRUE(nan.Equals(other)) << "the weights compare with the exact vector Equals";
    EXPECT_FALSE(weight.Equals(other));
}

TEST(Records, KeyframeConstructorClearsTheWeighting)
{
    // Each field starts with a value other than the expected one, so a field that Construct
    // skipped would keep its 9, 3 or 0.7 and fail.
    Keyframe key{9, 9, 9, 9, 3, 0.7f, 0.7f};
    key.Construct(1, 2, 3, 4);
    EXPECT_EQ(key.get_time(), 1.0f);
    EXPECT_EQ(key.get_value(), 2.0f);
    EXPECT_EQ(key.get_inTangent(), 3.0f);
    EXPECT_EQ(key.get_outTangent(), 4.0f);
    EXPECT_EQ(key.m_WeightedMode, 0);
    EXPECT_EQ(key.m_InWeight, 0.0f);
    EXPECT_EQ(key.m_OutWeight, 0.0f);

    const Pose identity = Pose::get_identity();
    EXPECT_TRUE(SameVector(identity.position, Vector3{0, 0, 0}));
    EXPECT_EQ(identity.rotation.w, 1.0f);
}

// The new records are registered value types with the native sizes and their fields in order.
TEST(Records, NewRecordsAreRegisteredValueTypes)
{
    struct Case
    {
        const char* name;
        std::size_t size;
        const char* lastField;
        std::size_t lastOffset;
    };
    // In each row the last offset plus the size of that field gives the whole size: Pose has its
    // rotation at 12 and 16 bytes of it, 28 in all. Trailing padding or a swapped field would
    // break one of the two numbers.
    const Case cases[] = {
        {"BoundingSphere", 16, "radius", 12}, {"Ray", 24, "m_Direction", 12},
        {"Plane", 16, "m_Distance", 12},      {"Pose", 28, "rotation", 12},
        {"RangeInt", 8, "length", 4},         {"BoneWeight", 32, "m_BoneIndex3", 28},
    };
    scripting::ImageRecord* image = scripting::ImageFind(kCoreModuleFileName);
    ASSERT_NE(image, nullptr);
    for (const Case& c : cases)
    {
        scripting::ClassRecord* klass = scripting::ClassFromName(image, "RazezAraruz", c.name);
        ASSERT_NE(klass, nullptr) << c.name;
        EXPECT_TRUE(scripting::ClassIsValueType(klass));
        EXPECT_EQ(scripting::ClassArrayElementSize(klass), c.size) << c.name;
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, c.lastField);
        ASSERT_NE(field, nullptr) << c.name;
        // Field offsets are counted from the start of a boxed object, so the size of the box
        // header is added to the offset inside the value.
        EXPECT_EQ(scripting::FieldGetOffset(field), scripting::kBoxedDataOffset + c.lastOffset) << c.name;
    }
}

// ---- RectOffset over the test's natives ----

RectOffsetRecord& RecordOf(RectOffset* self)
{
    // All the accessors below come through here, so a destroyed offset raises instead of reading
    // through null. The pointer may lead to the record inside the object or to one that was passed
    // in.
    if (self->m_Ptr == nullptr)
        scripting::RaiseArgumentNull("_durez_self");
    return *self->m_Ptr;
}
std::int32_t GetLeft(RectOffset* self)
{
    return RecordOf(self).m_Left;
}
void SetLeft(RectOffset* self, std::int32_t value)
{
    // Writes through the pointer, so for an offset made from a source it changes that source's
    // record.
    RecordOf(self).m_Left = value;
}
std::int32_t GetRight(RectOffset* self)
{
    return RecordOf(self).m_Right;
}
void SetRight(RectOffset* self, std::int32_t value)
{
    RecordOf(self).m_Right = value;
}
std::int32_t GetTop(RectOffset* self)
{
    return RecordOf(self).m_Top;
}
void SetTop(RectOffset* self, std::int32_t value)
{
    RecordOf(self).m_Top = value;
}
std::int32_t GetBottom(RectOffset* self)
{
    return RecordOf(self).m_Bottom;
}
void SetBottom(RectOffset* self, std::int32_t value)
{
    RecordOf(self).m_Bottom = value;
}
std::int32_t GetHorizontal(RectOffset* self)
{
    // Sums the two sides; with 1 on the left and 2 on the right this is 3.
    return RecordOf(self).m_Left + RecordOf(self).m_Right;
}
std::int32_t GetVertical(RectOffset* self)
{
    return RecordOf(self).m_Top + RecordOf(self).m_Bottom;
}
void Remove(RectOffset* self, const Rect* rect, Rect* out)
{
    // The origin moves in by left and top, and the size shrinks by both sides. With sides 1, 2, 3,
    // 4 the rectangle (0, 0, 10, 20) becomes (1, 3, 7, 13). The record is fetched first, so out is
    // untouched if that raises.
    const RectOffsetRecord& r = RecordOf(self);
    *out = Rect{rect->m_XMin + r.m_Left, rect->m_YMin + r.m_Top, rect->m_Width - (r.m_Left + r.m_Right),
                rect->m_Height - (r.m_Top + r.m_Bottom)};
}
void* g_Destroyed = nullptr;
int g_DestroyCalls = 0;
// Only notes the pointer and frees nothing: the records handed back in these tests are local
// variables.
void Destroy(void* record)
{
    g_Destroyed = record;
    ++g_DestroyCalls;
}

// Registered once, before any test: a registration keeps its table entry for the process, which the
// per-test memory-label check would otherwise count against the first test that registers.
bool RegisterTestNatives()
{
    using scripting::InternalCallRegisterFunction;
    // The results are gathered with &=, which does not short-circuit, so the remaining natives are
    // registered even after a failure.
    bool ok = InternalCallRegisterFunction("RazezAraruz.Mathf::GammaToLinearSpace", &TestGammaToLinear);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::get_left", &GetLeft);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::set_left", &SetLeft);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::get_right", &GetRight);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::set_right", &SetRight);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::get_top", &GetTop);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::set_top", &SetTop);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::get_bottom", &GetBottom);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::set_bottom", &SetBottom);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::get_horizontal", &GetHorizontal);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::get_vertical", &GetVertical);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::Remove_Injected", &Remove);
    ok &= InternalCallRegisterFunction("RazezAraruz.RectOffset::InternalDestroy", &Destroy);
    return ok;
}
// The initialiser runs the registration before main and so before the first test; the fixture and
// the lookup in the colour test rely on that.
const bool g_TestNativesRegistered = RegisterTestNatives();

class RectOffsetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TestNativesRegistered);
        // The natives write to globals, so each test starts with no record seen and a count of
        // zero.
        g_Destroyed = nullptr;
        g_DestroyCalls = 0;
    }
    static RectOffset* NewOffset()
    {
        // The constructor has to run, because it makes m_Ptr refer to the record carried in the
        // object. ObjectNew alone is enough only for the style, whose record is not read.
        scripting::Exception* exception = nullptr;
        auto* offset =
            static_cast<RectOffset*>(scripting::ObjectNewConstructed(RectOffset::ManagedClass(), &exception));
        EXPECT_EQ(exception, nullptr);
        return offset;
    }
};

TEST_F(RectOffsetTest, AccessorsRemoveAndToStringGoThroughTheNatives)
{
    RectOffset* offset = NewOffset();
    ASSERT_NE(offset, nullptr);
    offset->set_left(1);
    offset->set_right(2);
    offset->set_top(3);
    offset->set_bottom(4);
    // Reads the field directly, past the natives, to show that the setter's write landed inside
    // the object and not in a separate allocation.
    EXPECT_EQ(offset->m_Record.m_Left, 1) << "the record carried in the object";
    EXPECT_EQ(offset->get_right(), 2);
    EXPECT_EQ(offset->get_horizontal(), 3);
    EXPECT_EQ(offset->get_vertical(), 7);
    const Rect removed = offset->Remove(Rect{0, 0, 10, 20});
    EXPECT_TRUE(Rect::op_Equality(removed, Rect{1, 3, 7, 13}));
    EXPECT_EQ(Utf8(offset->ToString()), "RectOffset (l:1 r:2 t:3 b:4)");

    // Clears the pointer even though there is nothing for the engine to free, so later use fails
    // cleanly in RecordOf.
    offset->Destroy();
    EXPECT_EQ(offset->m_Ptr, nullptr);
    EXPECT_EQ(g_DestroyCalls, 0) << "the carried record is not the engine's to free";
    scripting::Exception* exception = nullptr;
    scripting::MethodRecord* getLeft =
        scripting::ClassGetMethodFromName(RectOffset::ManagedClass(), "get_left", 0);
    ASSERT_NE(getLeft, nullptr);
    // Invoked through the runtime so that the exception arrives in the variable; the result is
    // null because the call never completed.
    EXPECT_EQ(scripting::RuntimeInvoke(getLeft, offset, nullptr, 0, &exception), nullptr);
    ASSERT_NE(exception, nullptr) << "a destroyed offset raises from the native";
}

TEST_F(RectOffsetTest, OnlyAnOwnedEngineRecordIsHandedBack)
{
    RectOffsetRecord engineRecord{};
    // The sides are stored as left, right, top, bottom, so the bottom read below is 8.
    RectOffsetRecord styleRecord{5, 6, 7, 8};
    scripting::Object* style = scripting::ObjectNew(RectOffset::ManagedClass());

    RectOffset* lent = NewOffset();
    // A source that is not null marks the record as borrowed. Neither the finaliser nor the engine
    // call may touch it, and m_Ptr stays set.
    lent->ConstructFromSource(style, &styleRecord);
    EXPECT_EQ(lent->get_bottom(), 8);
    lent->Finalize();
    EXPECT_EQ(g_DestroyCalls, 0) << "a style's record is left to the style";
    EXPECT_EQ(lent->m_Ptr, &styleRecord);

    RectOffset* owned = NewOffset();
    // With no source the offset owns the record, and its finaliser has to hand it to
    // InternalDestroy.
    owned->ConstructFromSource(nullptr, &engineRecord);
    owned->Finalize();
    EXPECT_EQ(g_DestroyCalls, 1);
    EXPECT_EQ(g_Destroyed, &engineRecord);
    EXPECT_EQ(owned->m_Ptr, nullptr);
    // The finaliser already cleared m_Ptr, so an explicit Destroy afterwards has nothing left to
    // hand back.
    owned->Destroy();
    EXPECT_EQ(g_DestroyCalls, 1) << "freed once";
    // Keep style reachable until here.
    EXPECT_NE(style, nullptr);
}
} // namespace
