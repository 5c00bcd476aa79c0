/*
 * Checks the line parameter record and the helpers that consume it: defaults, clamping, vertex
 * counts, stored form, upgrade of version-1 data, line-space matrices and bounds. Each test builds
 * its own records and compares results with expected values, given as tables or worked out on the
 * spot, with SCOPED_TRACE naming the failing row. Records are reference counted, so a test either
 * holds one in a scope guard or releases by hand what a read returns. The serialization tests send
 * a record through bytes plus a type tree, and the upgrade test swaps in a stand-alone type that
 * writes the older field list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// NaN fails ordered comparisons and even equality with itself, which the clamping test relies on
// when it works out whether a row changes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A record released at the end of the test.
struct HeldParameters
{
    // The destructor releases whatever this pointer holds at that moment. The consistency test
    // depends on that, since the checked call may replace the pointer with a copy. Copying the
    // guard is deleted because two guards on one pointer would release it twice.
    LineParameters* params = CreateLineParameters(kMemDefault);
    HeldParameters() = default;
    HeldParameters(const HeldParameters&) = delete;
    HeldParameters& operator=(const HeldParameters&) = delete;
    ~HeldParameters() { params->Release(); }
};

void ExpectDefaults(const LineParameters& params)
{
    EXPECT_EQ(params.widthMultiplier, 1.0f);
    // The ASSERT protects the [0] accesses below. It leaves only this helper on failure; the
    // calling test carries on.
    ASSERT_EQ(params.widthCurve.m_Curve.size(), 1u);
    EXPECT_EQ(params.widthCurve.m_Curve[0].time, 0.0f);
    EXPECT_EQ(params.widthCurve.m_Curve[0].value, 1.0f);
    EXPECT_EQ(params.widthCurve.m_Curve[0].inWeight, kCurveDefaultWeight);
    EXPECT_EQ(params.widthCurve.m_PreInfinity, kCurveInfinityClamp);
    EXPECT_EQ(params.widthCurve.m_RotationOrder, kCurveDefaultRotationOrder);
    EXPECT_EQ(params.colorGradient.m_NumColorKeys, 2);
    EXPECT_EQ(params.colorGradient.m_NumAlphaKeys, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(params.colorGradient.m_Keys[i].r, 1.0f);
        EXPECT_EQ(params.colorGradient.m_Keys[i].b, 1.0f);
        EXPECT_EQ(params.colorGradient.m_Keys[i].a, 1.0f);
    }
    // Key times are 16-bit integers, so 65535 is the end of the gradient, time 1.0.
    EXPECT_EQ(params.colorGradient.m_ColorTimes[1], 65535);
    EXPECT_EQ(params.numCornerVertices, 0);
    EXPECT_EQ(params.numCapVertices, 0);
    EXPECT_EQ(params.alignment, LineAlignment::kView);
    EXPECT_EQ(params.textureMode, LineTextureMode::kStretchByLength);
    EXPECT_FALSE(params.generateLightingData);
}

// Version-1 data: the eight fields without the width curve's meaning, then the legacy fields; a
// flag per legacy field says whether it is stored at all.
struct Version1Line
{
    // Borrowed, not owned. It has to be set before the first Transfer, which dereferences it
    // without a check.
    LineParameters* base = nullptr;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    LineStoredColor32 startColor;
    LineStoredColor32 endColor;
    bool storeWidths = true;
    bool storeColors = true;

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version marks the data as old, which is what lets the reader look for the legacy
        // fields. In the last part of the upgrade test, a record stored at its current version
        // keeps its single-key curve.
        transfer.SetVersion(1);
        transfer.Transfer(base->widthMultiplier, "widthMultiplier");
        transfer.Transfer(base->widthCurve, "widthCurve");
        transfer.Transfer(base->colorGradient, "colorGradient");
        transfer.Transfer(base->numCornerVertices, "numCornerVertices");
        transfer.Transfer(base->numCapVertices, "numCapVertices");
        // Fixed values rather than the base record's. Alignment 1 reads back as kTransformZ, which
        // differs from the default kView, so the upgrade test can tell that the number came from
        // the data.
        int32_t alignment = 1;
        int32_t textureMode = 0;
        transfer.Transfer(alignment, "alignment");
        transfer.Transfer(textureMode, "textureMode");
        transfer.Transfer(base->generateLightingData, "generateLightingData");
        // The bool takes one byte, so padding is needed before the legacy floats to put them on a
        // 4-byte boundary.
        transfer.Align();
        // Writing the bytes and building the type tree both run this function, so a field skipped
        // here is missing from both and the reader finds no such name.
        if (storeWidths)
        {
            transfer.Transfer(startWidth, "startWidth");
            transfer.Transfer(endWidth, "endWidth");
        }
        if (storeColors)
        {
            transfer.Transfer(startColor, "m_StartColor");
            transfer.Transfer(endColor, "m_EndColor");
        }
    }
};

// Reads stored through its own type tree into a fresh record (the caller releases it).
template <class T>
LineParameters* ReadChecked(T& stored)
{
    // The bytes, the tree and the backend are declared before the reader that uses them, so they
    // are destroyed after it.
    dynamic_array<uint8_t> bytes;
    // EXPECT, because ASSERT needs a function returning void. A failed write is reported and the
    // read still goes on.
    EXPECT_TRUE(WriteValueToMemory(stored, bytes));
    TypeTree tree;
    // Building the tree from the same object that wrote the bytes keeps the two in step, including
    // which legacy fields are present.
    BuildTypeTreeOf(stored, "Base", tree, 0);
    LineParameters* read = CreateLineParameters(kMemDefault);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(*read, "Base");
    return read;
}

float EvaluateWidth(LineParameters& params, float t)
{
    return AnimationCurveEvaluate(params.widthCurve, t);
}
} // namespace

// Moves the fields away from their defaults before Reset. The curve grows to two keys and the
// gradient to three colour keys, so Reset has to bring the counts back down to one and two as well
// as restore values.
TEST(LineParametersTest, ConstructionAndResetGiveTheDefaults)
{
    HeldParameters held;
    ExpectDefaults(*held.params);

    LineParameters& p = *held.params;
    p.widthMultiplier = 3.0f;
    AnimationCurveAddKey(p.widthCurve, CurveKeyInit(1.0f, 0.0f));
    const GradientColorKey colors[3] = {
        {ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    GradientSetColorKeys(p.colorGradient, colors, 3);
    p.numCornerVertices = 4;
    p.numCapVertices = 5;
    p.alignment = LineAlignment::kTransformZ;
    p.textureMode = LineTextureMode::kPointIndex;
    p.generateLightingData = true;
    p.Reset();
    ExpectDefaults(p);
}

TEST(LineParametersTest, ConsistencyRuleClampsAndCopiesASharedRecordFirst)
{
    struct Case
    {
        float width;
        int32_t corners, caps;
        float wantWidth;
        int32_t wantCorners, wantCaps;
    };
    // Widths that are negative, NaN or minus zero become plus zero. Corner and cap counts are held
    // to 0..90: 120 becomes 90, -5 becomes 0, while 90 itself stays. The first row is already
    // valid and must come through without a copy.
    const Case cases[] = {
        {1.5f, 3, 2, 1.5f, 3, 2},    {-1.0f, 0, 0, 0.0f, 0, 0},  {kNaN, 0, 0, 0.0f, 0, 0},
        {-0.0f, 0, 0, 0.0f, 0, 0},   {2.0f, -5, 0, 2.0f, 0, 0},  {2.0f, 120, 0, 2.0f, 90, 0},
        {2.0f, 90, -1, 2.0f, 90, 0}, {2.0f, 0, 91, 2.0f, 0, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.corners << " " << c.caps);
        HeldParameters held;
        held.params->widthMultiplier = c.width;
        held.params->numCornerVertices = c.corners;
        held.params->numCapVertices = c.caps;
        LineParameters* job = held.params;
        // With this second reference the record is shared, so the call may not edit it in place.
        // The pointer kept in job is the only way to reach the old record once held.params has
        // been replaced.
        job->Retain(); // a geometry job still holds the record
        const LineParameters* before = held.params;
        LineParameters* result = CheckLineParametersConsistency(held.params);
        // The result and the caller's pointer must name the same record, whether or not a copy was
        // made.
        EXPECT_EQ(result, held.params);
        EXPECT_EQ(held.params->widthMultiplier, c.wantWidth);
        // -0.0f == 0.0f is true, so the comparison above can't see a minus zero that was left in
        // place; the sign bit can.
        EXPECT_FALSE(std::signbit(held.params->widthMultiplier));
        EXPECT_EQ(held.params->numCornerVertices, c.wantCorners);
        EXPECT_EQ(held.params->numCapVertices, c.wantCaps);
        // A NaN or -1 width differs from the wanted 0 and so counts as changed. Minus zero
        // compares equal to 0, hence the extra sign test, which makes that row expect a copy too.
        const bool changed = !(c.width == c.wantWidth && !std::signbit(c.width)) ||
                             c.corners != c.wantCorners || c.caps != c.wantCaps;
        EXPECT_EQ(held.params != before, changed) << "only a record that changes is copied";
        // The job's record keeps what it was scheduled with.
        EXPECT_EQ(job->numCornerVertices, c.corners);
        // Gives back the reference taken above. In the unchanged row this is the same record the
        // guard holds, and the guard's own reference keeps it alive until the end of the loop
        // body.
        job->Release();
    }
}

TEST(LineParametersTest, RendererVertexCountsAndTheVertexBudget)
{
    struct Case
    {
        uint64_t stored;
        bool loop;
        int32_t corners, caps;
        uint64_t positions, vertices;
    };
    // A loop of two or more stored points gains a closing position, and fewer than two positions
    // give no vertices. Each position needs a pair; an interior point adds 2 vertices per corner,
    // a cap adds 2 * (caps + 2). Five open points with 2 corners and 1 cap: 10 + 3 * 4 + 2 * 6 =
    // 34. A loop drops its caps and gives its first point one pair: 4 stored with 2 corners is 2 +
    // 4 * 6 = 26.
    const Case cases[] = {
        {0, false, 0, 0, 0, 0}, {1, true, 2, 3, 1, 0},
        {2, false, 0, 0, 2, 4}, {2, false, 0, 3, 2, 24},
        {4, true, 2, 3, 5, 26}, {4, false, -5, 0, 4, 8},
        {3, false, 1, 0, 3, 8}, {3, true, 0, 0, 4, 8},
        {2, true, 0, 0, 3, 6},  {5, false, 2, 1, 5, 10 + 12 + 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.stored << " loop " << c.loop << " " << c.corners << " " << c.caps);
        HeldParameters held;
        held.params->numCornerVertices = c.corners;
        held.params->numCapVertices = c.caps;
        const LineRendererVertexCount count = LineRendererGetVertexCount(*held.params, c.stored, c.loop);
        EXPECT_EQ(count.positionCount, c.positions);
        EXPECT_EQ(count.vertexCount, c.vertices);
    }

    // Large counts do not wrap: a stored count near the 32-bit limit with 90 corners.
    HeldParameters held;
    held.params->numCornerVertices = 90;
    const uint64_t big = 0x7FFFFFFFu;
    // The corner term alone is about 3.9e11, far beyond 32 bits, so the sums and products have to
    // be done in 64 bits.
    EXPECT_EQ(LineRendererGetVertexCount(*held.params, big, false).vertexCount, 2 * big + 2 * 90 * (big - 2));

    struct Budget
    {
        uint64_t vertices;
        size_t stride;
        bool fits;
    };
    // The rows sit on either side of the limit. With the 24 bytes of a plain vertex, 4369066
    // vertices take 104857584 bytes and fit, while one more makes 104857608 and doesn't. The
    // UINT64_MAX row must be refused even though its product with the stride does not fit in 64
    // bits.
    const Budget budgets[] = {{4369066, kLineVertexBytes, true},     {4369067, kLineVertexBytes, false},
                              {4369068, kLineVertexBytes, false},    {2016492, kLitLineVertexBytes, true},
                              {2016494, kLitLineVertexBytes, false}, {0, kLineVertexBytes, true},
                              {UINT64_MAX, kLineVertexBytes, false}};
    for (const Budget& b : budgets)
        EXPECT_EQ(LineVertexDataWithinBudget(b.vertices, b.stride), b.fits)
            << b.vertices << " × " << b.stride;
}

TEST(LineParametersTest, StoredFormWritesTheFieldsInOrderAndReadsThemBack)
{
    HeldParameters held;
    LineParameters& p = *held.params;
    p.widthMultiplier = 0.75f;
    // Together with the default key this makes two keys, which the byte count below is based on.
    AnimationCurveAddKey(p.widthCurve, CurveKeyInit(1.0f, 0.5f));
    p.numCornerVertices = 3;
    p.numCapVertices = 2;
    p.alignment = LineAlignment::kTransformZ;
    p.textureMode = LineTextureMode::kStretchByPoint;
    p.generateLightingData = true;

    dynamic_array<uint8_t> bytes;
    // An ASSERT, since the code below reads at fixed offsets and needs the bytes to be there.
    ASSERT_TRUE(WriteValueToMemory(p, bytes));
    // The gradient is stored on its own to learn its size, so the test doesn't have to fix that
    // number and can still find the fields behind it.
    dynamic_array<uint8_t> gradientBytes;
    ASSERT_TRUE(WriteValueToMemory(p.colorGradient, gradientBytes));
    // The key count, two keys of 28 bytes and 12 bytes after the keys: 72 in all.
    const size_t curveBytes = 4 + 2 * 28 + 12;
    // The width, the curve, the gradient, four 32-bit integers, then the bool with three bytes of
    // padding. Once this holds, the offsets used below lie inside the buffer.
    ASSERT_EQ(bytes.size(), 4 + curveBytes + gradientBytes.size() + 16 + 4);
    float width;
    std::memcpy(&width, bytes.data(), 4);
    EXPECT_EQ(width, 0.75f);
    int32_t keyCount;
    std::memcpy(&keyCount, bytes.data() + 4, 4);
    EXPECT_EQ(keyCount, 2);
    // Corners, caps, alignment and texture mode follow the gradient back to back. The two enums
    // are stored as plain integers, here 1 and 2.
    int32_t tail[4];
    std::memcpy(tail, bytes.data() + 4 + curveBytes + gradientBytes.size(), sizeof(tail));
    EXPECT_EQ(tail[0], 3);
    EXPECT_EQ(tail[1], 2);
    EXPECT_EQ(tail[2], 1);
    EXPECT_EQ(tail[3], 2);
    EXPECT_EQ(bytes[bytes.size() - 4], 1);
    EXPECT_EQ(bytes[bytes.size() - 3], 0) << "padding after the bool";

    HeldParameters read;
    ASSERT_TRUE(ReadValueFromMemory(*read.params, bytes));
    EXPECT_EQ(read.params->widthMultiplier, 0.75f);
    EXPECT_EQ(read.params->widthCurve.m_Curve.size(), 2u);
    EXPECT_EQ(read.params->numCornerVertices, 3);
    EXPECT_EQ(read.params->alignment, LineAlignment::kTransformZ);
    EXPECT_EQ(read.params->textureMode, LineTextureMode::kStretchByPoint);
    EXPECT_TRUE(read.params->generateLightingData);

    TypeTree tree;
    BuildTypeTreeOf(p, "Base", tree, 0);
    TypeTreeIterator root = TypeTreeRoot(tree);
    EXPECT_EQ(root.GetNode().m_Version, kLineParametersVersion);
    std::string names;
    // Joining name and type of the root's direct children into one string checks order, names,
    // types and count in one comparison. An extra or moved field changes the string.
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        names += std::string(it.Name()) + ":" + it.Type() + " ";
    EXPECT_EQ(names,
              "widthMultiplier:float widthCurve:AnimationCurve colorGradient:Gradient numCornerVertices:int "
              "numCapVertices:int alignment:int textureMode:int generateLightingData:bool ");
    TypeTreeIterator flag = root.FindChild("generateLightingData");
    EXPECT_EQ(flag.GetNode().m_ByteSize, 1);
    // The flag on this one-byte field is what tells a tree-driven reader about the padding seen in
    // the bytes above.
    EXPECT_NE(flag.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
}

TEST(LineParametersTest, Version1WidthsAndColoursBecomeTheCurveAndGradient)
{
    struct Case
    {
        float start, end;
        bool storeWidths;
        float wantMultiplier, wantStart, wantEnd;
    };
    // The multiplier becomes the largest of 1, start and end, and the curve keys are the widths
    // divided by it: 0.5 and 2 give 2 with keys 0.25 and 1. Widths of 0.2 and 0.4 stay below 1, so
    // the multiplier is 1 and the keys keep the widths.
    const Case cases[] = {
        {0.5f, 2.0f, true, 2.0f, 0.25f, 1.0f}, {0.2f, 0.4f, true, 1.0f, 0.2f, 0.4f},
        {3.0f, 3.0f, true, 3.0f, 1.0f, 1.0f},  {4.0f, 1.0f, true, 4.0f, 1.0f, 0.25f},
        {0.5f, 2.0f, false, 1.0f, 1.0f, 1.0f}, // missing widths read 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " stored " << c.storeWidths);
        HeldParameters source;
        // A value that no row expects. If the upgrade kept the stored multiplier instead of
        // computing one, the check would show 9.
        source.params->widthMultiplier = 9.0f;
        Version1Line stored;
        stored.base = source.params;
        stored.startWidth = c.start;
        stored.endWidth = c.end;
        stored.storeWidths = c.storeWidths;
        // Red is in the lowest byte and alpha in the highest, so this is (77, 0, 255, 128). Four
        // different channels expose a swapped order.
        stored.startColor.rgba = 77u | (0u << 8) | (255u << 16) | (128u << 24);
        stored.endColor.rgba = 0u | (255u << 8) | (10u << 16) | (255u << 24);
        LineParameters* read = ReadChecked(stored);
        EXPECT_EQ(read->widthMultiplier, c.wantMultiplier);
        ASSERT_EQ(read->widthCurve.m_Curve.size(), 2u);
        EXPECT_EQ(read->widthCurve.m_Curve[0].time, 0.0f);
        EXPECT_FLOAT_EQ(read->widthCurve.m_Curve[0].value, c.wantStart);
        EXPECT_EQ(read->widthCurve.m_Curve[1].time, 1.0f);
        EXPECT_FLOAT_EQ(read->widthCurve.m_Curve[1].value, c.wantEnd);
        EXPECT_EQ(read->widthCurve.m_Curve[1].inWeight, kCurveDefaultWeight);
        // Sampling at the last key's time must give that key's value, which shows the upgraded
        // curve can be evaluated and not just inspected.
        EXPECT_FLOAT_EQ(EvaluateWidth(*read, 1.0f), c.wantEnd);
        const Gradient& g = read->colorGradient;
        ASSERT_EQ(g.m_NumColorKeys, 2);
        ASSERT_EQ(g.m_NumAlphaKeys, 2);
        EXPECT_EQ(g.m_Keys[0].r, 77.0f / 255.0f);
        EXPECT_EQ(g.m_Keys[0].g, 0.0f);
        EXPECT_EQ(g.m_Keys[0].b, 1.0f);
        EXPECT_EQ(g.m_Keys[0].a, 128.0f / 255.0f);
        EXPECT_EQ(g.m_Keys[1].g, 1.0f);
        EXPECT_EQ(g.m_Keys[1].b, 10.0f / 255.0f);
        EXPECT_EQ(g.m_Keys[1].a, 1.0f);
        EXPECT_EQ(g.m_ColorTimes[0], 0);
        EXPECT_EQ(g.m_ColorTimes[1], 65535);
        EXPECT_EQ(read->alignment, LineAlignment::kTransformZ);
        read->Release();
    }

    // Missing colours read white.
    HeldParameters source;
    Version1Line stored;
    stored.base = source.params;
    stored.storeColors = false;
    LineParameters* read = ReadChecked(stored);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(read->colorGradient.m_Keys[i].r, 1.0f);
        EXPECT_EQ(read->colorGradient.m_Keys[i].g, 1.0f);
        EXPECT_EQ(read->colorGradient.m_Keys[i].b, 1.0f);
        EXPECT_EQ(read->colorGradient.m_Keys[i].a, 1.0f);
    }
    read->Release();

    // Version-2 data keeps its own curve: the legacy fields are not read.
    HeldParameters current;
    current.params->widthMultiplier = 5.0f;
    // Here the helper is instantiated with the record type itself. An upgrade would have left two
    // curve keys; the single default key shows it did not run.
    LineParameters* again = ReadChecked(*current.params);
    EXPECT_EQ(again->widthMultiplier, 5.0f);
    EXPECT_EQ(again->widthCurve.m_Curve.size(), 1u);
    again->Release();
}

TEST(LineParametersTest, LineSpaceMatricesOfBothAlignments)
{
    Matrix4x4f world;
    // A 45 degree turn about Y, an offset and a different scale per axis, so that a mixed-up order
    // of factors or a forgotten scale shows in the round trip.
    Matrix4x4fSetTRS(world, Vector3f(3.0f, -1.0f, 2.0f), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f),
                     Vector3f(2.0f, 0.5f, 1.5f));
    Matrix4x4f view;
    Matrix4x4fSetTR(view, Vector3f(0.5f, 0.0f, -8.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    const Vector3f local(0.3f, -0.7f, 1.1f);
    const Vector3f worldPoint = world.MultiplyPoint3(local);

    for (LineAlignment alignment : {LineAlignment::kView, LineAlignment::kTransformZ})
        for (bool worldSpace : {true, false})
        {
            SCOPED_TRACE(testing::Message() << int(alignment) << " world space " << worldSpace);
            Matrix4x4f toLine, fromLine;
            LineRendererLineSpace(alignment, view, world, 4.0f, worldSpace, toLine, fromLine);
            // A stored position goes into line space and back to the same world point.
            const Vector3f stored = worldSpace ? worldPoint : local;
            const Vector3f back = fromLine.MultiplyPoint3(toLine.MultiplyPoint3(stored));
            EXPECT_NEAR(back.x, worldPoint.x, 1e-4f);
            EXPECT_NEAR(back.y, worldPoint.y, 1e-4f);
            EXPECT_NEAR(back.z, worldPoint.z, 1e-4f);
            if (alignment == LineAlignment::kTransformZ)
            {
                // B: the world axes, origin (1 + e)·Z.
                const Vector3f z = world.GetAxisZ();
                // With e = 4 the factor is 1 + 4 = 5. The world matrix's own translation (3, -1,
                // 2) takes no part in this origin.
                EXPECT_FLOAT_EQ(fromLine.Get(0, 3), 5.0f * z.x);
                EXPECT_FLOAT_EQ(fromLine.Get(2, 3), 5.0f * z.z);
                EXPECT_EQ(fromLine.Get(0, 0), world.Get(0, 0));
                EXPECT_EQ(fromLine.Get(1, 1), world.Get(1, 1));
            }
            else if (worldSpace)
            {
                // For a world-space line facing the view, the matrix must be the view matrix bit
                // for bit, not merely close to it.
                EXPECT_EQ(std::memcmp(toLine.m_Data, view.m_Data, sizeof(view.m_Data)), 0);
            }
        }

    // A collapsed transform puts every point at the line-space origin.
    Matrix4x4f collapsed;
    // A zero scale on all axes has no inverse, and the results must still be exact zeros rather
    // than NaN or infinity.
    Matrix4x4fSetScale(collapsed, Vector3f(0.0f, 0.0f, 0.0f));
    Matrix4x4f toLine, fromLine;
    LineRendererLineSpace(LineAlignment::kTransformZ, view, collapsed, 1.0f, true, toLine, fromLine);
    const Vector3f p = toLine.MultiplyPoint3(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);

    // A flat transform (one axis scaled to 0) inverts through the pseudo-inverse: the other axes keep.
    Matrix4x4f flat;
    Matrix4x4fSetScale(flat, Vector3f(2.0f, 3.0f, 0.0f));
    LineRendererLineSpace(LineAlignment::kTransformZ, view, flat, 0.0f, true, toLine, fromLine);
    // Undoing the scales 2 and 3 takes (4, 6) to (2, 2). The z result isn't checked, as the
    // flattened axis can't be recovered.
    const Vector3f q = toLine.MultiplyPoint3(Vector3f(4.0f, 6.0f, 0.0f));
    EXPECT_NEAR(q.x, 2.0f, 1e-5f);
    EXPECT_NEAR(q.y, 2.0f, 1e-5f);
}

TEST(LineParametersTest, BoundsOfWorldAndLocalLines)
{
    // The points span -1..1, 2..4 and 3..5, so the centre is (0, 3, 4) and the half size is 1 on
    // each axis. These numbers are exact in binary, which allows EXPECT_EQ.
    const Vector3f points[3] = {{1.0f, 2.0f, 3.0f}, {-1.0f, 4.0f, 3.0f}, {0.0f, 3.0f, 5.0f}};
    Matrix4x4f world;
    Matrix4x4fSetTRS(world, Vector3f(10.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                     Vector3f(2.0f, 2.0f, 2.0f));
    struct Case
    {
        bool worldSpace;
        float width;
    };
    for (const Case c : {Case{true, 0.5f}, Case{false, 0.5f}, Case{true, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.worldSpace << " " << c.width);
        AABB worldBox, localBox;
        LineRendererComputeBounds(points, 3, c.width, world, c.worldSpace, worldBox, localBox);
        // The box in the space the points are given in is computed from them directly; the other
        // is derived through the transform.
        const AABB& own = c.worldSpace ? worldBox : localBox;
        const AABB& other = c.worldSpace ? localBox : worldBox;
        EXPECT_EQ(own.m_Center.x, 0.0f);
        EXPECT_EQ(own.m_Center.y, 3.0f);
        EXPECT_EQ(own.m_Center.z, 4.0f);
        // Half the width is added on each side: width 0.5 gives an extent of 1.25.
        EXPECT_EQ(own.m_Extent.x, 1.0f + c.width * 0.5f);
        EXPECT_EQ(own.m_Extent.z, 1.0f + c.width * 0.5f);
        // The other box is the same box through the transform (scale 2, moved 10 on x).
        const float scale = c.worldSpace ? 0.5f : 2.0f;
        // Going back to local space is (x - 10) / 2, that is x * 0.5 - 5.
        const float shift = c.worldSpace ? -5.0f : 10.0f;
        EXPECT_NEAR(other.m_Center.x, own.m_Center.x * scale + shift, 1e-5f);
        EXPECT_NEAR(other.m_Center.y, own.m_Center.y * scale, 1e-5f);
        EXPECT_NEAR(other.m_Extent.x, own.m_Extent.x * scale, 1e-5f);
    }

    AABB worldBox, localBox;
    // With no points both boxes collapse to the object's position, and the width of 1 adds nothing
    // to the extent. The null pointer is acceptable here because the count is 0.
    LineRendererComputeBounds(nullptr, 0, 1.0f, world, true, worldBox, localBox);
    EXPECT_EQ(worldBox.m_Center.x, 10.0f);
    EXPECT_EQ(worldBox.m_Extent.x, 0.0f);
    EXPECT_EQ(localBox.m_Center.x, 0.0f);
    EXPECT_EQ(localBox.m_Extent.y, 0.0f);
}
