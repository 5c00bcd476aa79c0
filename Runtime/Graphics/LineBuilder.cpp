/*
 * Turns a polyline into a ribbon of vertex pairs and supplies what that needs: the parameter
 * block, vertex counts, building spaces and bounds. LineGeometryVertexCount tells the caller how
 * much room to provide. BuildLineGeometry checks that room, moves the points into a building
 * space, derives segment perpendiculars and join offsets in a scratch block, then walks the points
 * and writes vertices through the output matrix. Counting and writing must stay in step, pair for
 * pair. Closed lines are handled by padding the point list at both ends. Parameter blocks are
 * reference counted, and MakeLineParametersUnique gives a holder its own copy before a shared one
 * is changed.
 */
#include "Runtime/Graphics/LineBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Allocator/BlockAllocationPlan.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.57079632679490f;
constexpr float kTwoPi = 6.28318530717959f;
// A squared length: segments shorter than 0.001 in the building space have no usable direction.
constexpr float kDegenerateSquared = 1e-6f;
constexpr float kMinTotalLength = 1e-6f;
// Stands in for the infinite slope of a vertical edge, so that two edges can be intersected in
// finite numbers.
constexpr float kMaxJoinSlope = 100000.0f;
// Edges whose slopes differ by less than this count as parallel; dividing by so small a difference
// would throw their meeting point far away.
constexpr float kParallelSlopes = 1e-5f;
constexpr float kMinViewComponent = 0.01f;

float Clamp01(float v)
{
    // NaN goes to 0, so evaluations indexed by it stay in range.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Keeps the sign and raises the magnitude to at least 0.01: 0.003 becomes 0.01, -0.0 becomes
// -0.01. It keeps the view vector from vanishing for a point at the camera, where the cross
// product in PrepareLinePoints would be zero.
float PushFromZero(float v)
{
    return std::copysign(std::max(std::fabs(v), kMinViewComponent), v);
}

// Unit vector along (x, y); a zero length gives (0, 1), a non-finite one leaves it unchanged (NaN
// stays NaN, so a bad point shows in its own vertices only).
void Normalize2(float& x, float& y)
{
    const float len = std::sqrt(x * x + y * y);
    if (len == 0.0f)
    {
        x = 0.0f;
        y = 1.0f;
    }
    else if (len > 0.0f && len < __builtin_inff())
    {
        const float inverse = 1.0f / len;
        x *= inverse;
        y *= inverse;
    }
}

// −x / y clamped to ±kMaxJoinSlope, without dividing by zero; 0/0 (and NaN) gives 0.
float ClampedSlope(float x, float y)
{
    if (y == 0.0f)
    {
        // The sign of a zero y still counts, as it would in the division: x = 1 gives -100000 over
        // +0 and +100000 over -0.
        if (x == 0.0f || std::isnan(x))
            return 0.0f;
        return ((x > 0.0f) != std::signbit(y)) ? -kMaxJoinSlope : kMaxJoinSlope;
    }
    const float s = -x / y;
    if (std::isnan(s))
        return 0.0f;
    return std::clamp(s, -kMaxJoinSlope, kMaxJoinSlope);
}

// a · inverse for the length ratios; a zero divisor (inverse infinite) gives 0 for a zero length.
float RatioOf(float a, float inverse)
{
    return a > 0.0f ? a * inverse : 0.0f;
}

// Rounds to the nearest integer by adding 2^23, from where a float has no fraction bits left, and
// taking it away again: 0.75 becomes 8388609 and then 1. The added number carries the sign of x so
// that negative values round the same way.
float RoundWithSign(float x)
{
    const float big = std::copysign(8388608.0f, x);
    // volatile forces the sum to be rounded to float; folding x + big - big back into x would lose
    // the rounding.
    volatile float shifted = x + big;
    return shifted - big;
}

float SinCosPolynomial(float phase)
{
    const float y = 0.25f - std::fabs(phase - RoundWithSign(phase));
    const float y2 = y * y;
    return y * (6.2831850f + y2 * (-41.34166f + y2 * (81.60182f + y2 * (-76.56862f + y2 * 39.65703f))));
}

// Fits the arctangent for x from 0 to 1; FastAtan brings other arguments into that range.
float AtanPolynomial(float x)
{
    const float x2 = x * x;
    return x * (0.99999946f +
                x2 * (-0.33326459f +
                      x2 * (0.19881524f +
                            x2 * (-0.13487266f +
                                  x2 * (0.083871357f + x2 * (-0.037013143f + x2 * 0.0078625083f))))));
}

float FastAtan(float x)
{
    // Above 1 the identity atan(x) = π/2 - atan(1/x) applies, so x = 4 evaluates the polynomial at
    // 0.25. The sign is taken off first and put back at the end.
    const float ax = std::fabs(x);
    float r = ax > 1.0f ? kHalfPi - AtanPolynomial(1.0f / ax) : AtanPolynomial(ax);
    return std::signbit(x) ? -r : r;
}

// Counting and building both pass the corner and cap counts through here, so a negative count
// means none to both and they still agree on the number of vertices.
int32_t NonNegative(int32_t v)
{
    return v > 0 ? v : 0;
}

bool IsPerPointMode(LineTextureMode mode)
{
    return mode == LineTextureMode::kStretchByPoint || mode == LineTextureMode::kPointIndex;
}

// Saturating arithmetic for the vertex count.
size_t SatAdd(size_t a, size_t b)
{
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}
size_t SatMul(size_t a, size_t b)
{
    // Tested by division, since the product itself could already have wrapped. A saturated count
    // then fails the capacity test in BuildLineGeometry instead of passing as a small number.
    return (b != 0 && a > SIZE_MAX / b) ? SIZE_MAX : a * b;
}

void Rotate(const float p[2], float sine, float cosine, float out[2])
{
    out[0] = p[0] * cosine - p[1] * sine;
    out[1] = p[0] * sine + p[1] * cosine;
}

// Compares the keys exactly, so a true result lets BuildLineGeometry evaluate the gradient once
// for the whole line. A NaN key compares unequal and leads to the evaluation per point, which is
// slower but gives the same kind of result.
bool IsConstantGradient(const Gradient& gradient)
{
    // Colour and alpha keys share the array m_Keys but have separate counts; both are limited to
    // the array's length before they are used as loop bounds.
    const size_t colors = std::min<size_t>(gradient.m_NumColorKeys, kGradientMaxKeys);
    const size_t alphas = std::min<size_t>(gradient.m_NumAlphaKeys, kGradientMaxKeys);
    if (colors == 0 || alphas == 0)
        return false;
    const StoredColorRGBAf& first = gradient.m_Keys[0];
    for (size_t i = 1; i < colors; ++i)
        if (gradient.m_Keys[i].r != first.r || gradient.m_Keys[i].g != first.g ||
            gradient.m_Keys[i].b != first.b)
            return false;
    for (size_t i = 1; i < alphas; ++i)
        if (gradient.m_Keys[i].a != first.a)
            return false;
    return true;
}

// Works on its own copy of the write position; the caller's cursor moves only when
// BuildLineGeometry copies it back. It does no bounds check, so the capacity must be tested before
// the first vertex.
struct Emitter
{
    uint8_t* cursor;
    const Matrix4x4f& output;
    bool lit;

    void Vertex(float x, float y, float z, uint32_t color, float u, float v, const float perpendicular[2])
    {
        if (lit)
            WriteLineVertexLit(cursor, output, x, y, z, color, u, v, perpendicular);
        else
            WriteLineVertex(cursor, output, x, y, z, color, u, v);
    }
};
} // namespace

// Angle of (x, y) in radians, from -π to π. The zero x cases come first because y / x could not be
// formed; (0, 0) gives 0.
float LineFastAtan2(float y, float x)
{
    if (x == 0.0f)
    {
        if (y > 0.0f)
            return kHalfPi;
        if (y < 0.0f)
            return -kHalfPi;
        return 0.0f;
    }
    // The quotient loses the quadrant, so a negative x needs half a turn more: y = 1, x = -1 gives
    // -π/4 + π = 3π/4. A y of -0.0 counts as positive here and gives +π.
    float a = FastAtan(y / x);
    if (x < 0.0f)
        a += (y >= 0.0f) ? kPi : -kPi;
    return a;
}

void LineFastSinCos(float angle, float& sine, float& cosine)
{
    // One pass over four lanes (sine, cosine, sine, cosine); the sine's phase is a quarter turn back.
    const float turns = angle / kTwoPi;
    // SinCosPolynomial is a cosine, and a cosine a quarter turn back is the sine: for π/2, turns
    // is 0.25, so the sine's phase is 0 (result 1) and the cosine's is 0.25 (result 0).
    const float phases[4] = {turns - 0.25f, turns, turns - 0.25f, turns};
    float results[4];
    for (int lane = 0; lane < 4; ++lane)
        results[lane] = SinCosPolynomial(phases[lane]);
    sine = results[0];
    cosine = results[1];
}

LineParameters::LineParameters(MemLabelId label) : ThreadSharedObject(label), widthCurve(label)
{
    Reset();
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    widthCurve.m_Curve.clear();
    // A single key of value 1 makes the width the same along the whole line, so widthMultiplier
    // alone sets it.
    AnimationCurveAddKey(widthCurve, CurveKeyInit(0.0f, 1.0f));
    colorGradient = Gradient();
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = LineAlignment::kView;
    textureMode = LineTextureMode::kStretchByLength;
    generateLightingData = false;
}

void LineParameters::UpgradeFromVersion1(float startWidth, float endWidth, LineStoredColor32 startColor,
                                         LineStoredColor32 endColor)
{
    // The larger width becomes the multiplier, but never less than 1, so the division below cannot
    // be by zero and larger widths are scaled down to keys of at most 1. Widths 4 and 2 give
    // multiplier 4 with keys 1 and 0.5; widths 0.2 and 0.5 keep multiplier 1 and become the keys
    // themselves.
    const float larger = startWidth >= endWidth ? startWidth : endWidth;
    widthMultiplier = larger > 1.0f ? larger : 1.0f;
    widthCurve.m_Curve.clear();
    AnimationCurveAddKey(widthCurve, CurveKeyInit(0.0f, startWidth / widthMultiplier));
    AnimationCurveAddKey(widthCurve, CurveKeyInit(1.0f, endWidth / widthMultiplier));
    widthCurve.InvalidateCaches();

    // Red is the lowest byte and alpha the highest: 0x80FF0000 reads as red 0, green 0, blue 1 and
    // alpha 128/255.
    auto channel = [](uint32_t rgba, int index)
    { return static_cast<float>((rgba >> (8 * index)) & 0xFFu) / 255.0f; };
    GradientColorKey colors[2];
    GradientAlphaKey alphas[2];
    const uint32_t words[2] = {startColor.rgba, endColor.rgba};
    for (int i = 0; i < 2; ++i)
    {
        colors[i].color = ColorRGBAf(channel(words[i], 0), channel(words[i], 1), channel(words[i], 2), 1.0f);
        colors[i].time = static_cast<float>(i);
        alphas[i].alpha = channel(words[i], 3);
        alphas[i].time = static_cast<float>(i);
    }
    GradientSetKeys(colorGradient, colors, 2, alphas, 2);
}

// The base is built from the label and not from the source, so the copy starts with a reference
// count of its own.
LineParameters::LineParameters(MemLabelId label, const LineParameters& source)
    : ThreadSharedObject(label), widthMultiplier(source.widthMultiplier), widthCurve(source.widthCurve),
      colorGradient(source.colorGradient), numCornerVertices(source.numCornerVertices),
      numCapVertices(source.numCapVertices), alignment(source.alignment), textureMode(source.textureMode),
      generateLightingData(source.generateLightingData)
{
    widthCurve.InvalidateCaches();
}

LineParameters* CreateLineParameters(MemLabelId label)
{
    return NEW_WITH_LABEL(LineParameters, label)(label);
}

// Copy-on-write: a block with one reference belongs to this holder alone and is returned as it is.
// Otherwise the holder's pointer is switched to a copy and the other holders keep the old block.
// Pointers to the block taken before the call may therefore no longer be the holder's.
LineParameters* MakeLineParametersUnique(LineParameters*& params)
{
    if (params == nullptr || params->GetRefCount() == 1)
        return params;
    LineParameters* old = params;
    // Everything needed from the old block, its label and its contents, is taken before Release,
    // since other holders may drop their references meanwhile and this one may turn out to be the
    // last.
    const MemLabelId label = old->GetMemoryLabel();
    params = NEW_WITH_LABEL(LineParameters, label)(label, *old);
    old->Release();
    return params;
}

// Brings the parameters into their valid ranges. A valid block is returned untouched, so it stays
// shared; a copy is made only when there is something to correct.
LineParameters* CheckLineParametersConsistency(LineParameters*& params)
{
    if (params == nullptr)
        return nullptr;
    // Refuses negative widths, NaN (both comparisons fail) and -0.0, which the sign bit tells from
    // +0. They all become +0 below.
    const bool widthOk = params->widthMultiplier > 0.0f ||
                         (params->widthMultiplier == 0.0f && !std::signbit(params->widthMultiplier));
    const bool cornersOk =
        params->numCornerVertices >= 0 && params->numCornerVertices <= kLineMaxCornerVertices;
    const bool capsOk = params->numCapVertices >= 0 && params->numCapVertices <= kLineMaxCapVertices;
    if (widthOk && cornersOk && capsOk)
        return params;
    // From here on the returned block must be written, not one remembered from before the call.
    LineParameters* unique = MakeLineParametersUnique(params);
    if (!widthOk)
        unique->widthMultiplier = 0.0f;
    unique->numCornerVertices = std::clamp(unique->numCornerVertices, 0, kLineMaxCornerVertices);
    unique->numCapVertices = std::clamp(unique->numCapVertices, 0, kLineMaxCapVertices);
    return unique;
}

LineRendererVertexCount LineRendererGetVertexCount(const LineParameters& params, uint64_t storedCount,
                                                   bool loop)
{
    LineRendererVertexCount result;
    result.positionCount = storedCount;
    if (storedCount <= 1)
        return result;
    // A closed line repeats its first point at the end. With 3 stored points and no corner
    // vertices, positionCount is 4 and the vertex count is 8, a pair for each.
    if (loop)
        result.positionCount = storedCount + 1;
    // Stored counts are 32-bit, so the given count and the vertex count fit without saturating.
    result.vertexCount = LineGeometryVertexCount(
        params, static_cast<int64_t>(std::min<uint64_t>(result.positionCount, INT64_MAX)), loop);
    return result;
}

bool LineVertexDataWithinBudget(uint64_t vertexCount, size_t stride)
{
    // Dividing the budget avoids the overflow that vertexCount * stride could have; a stride of 0
    // is refused before the division.
    return stride != 0 && vertexCount <= kLineRendererMaxVertexBytes / stride;
}

// Inverts the affine frame with the given axes and origin. Axes that are scaled, skewed or
// flattened are accepted: the matrix is brought to about unit size first, so that the determinant
// test does not depend on how large the frame is.
void LineFrameInverse(const Vector3f& x, const Vector3f& y, const Vector3f& z, const Vector3f& origin,
                      Matrix4x4f& out)
{
    std::memset(out.m_Data, 0, sizeof(out.m_Data));
    out.m_Data[15] = 1.0f;
    const float meanSquared = (Dot(x, x) + Dot(y, y) + Dot(z, z)) / 3.0f;
    // Written as a negated comparison so that NaN axes also stop here. The result then has a zero
    // 3x3 part and no translation, and every point maps to the origin.
    if (!(meanSquared >= 1e-30f))
        return;
    const float scale = 1.0f / std::sqrt(meanSquared);
    Matrix3x3f m;
    m.SetColumn(0, x * scale);
    m.SetColumn(1, y * scale);
    m.SetColumn(2, z * scale);
    Matrix3x3f inverse;
    // These cofactors serve twice: for the determinant and, times 1 / det, as the first column of
    // the inverse.
    const float c00 = m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1);
    const float c01 = m.Get(1, 2) * m.Get(2, 0) - m.Get(1, 0) * m.Get(2, 2);
    const float c02 = m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0);
    const float det = m.Get(0, 0) * c00 + m.Get(0, 1) * c01 + m.Get(0, 2) * c02;
    if (std::fabs(det) > 1e-6f)
    {
        const float d = 1.0f / det;
        inverse.Get(0, 0) = c00 * d;
        inverse.Get(1, 0) = c01 * d;
        inverse.Get(2, 0) = c02 * d;
        inverse.Get(0, 1) = (m.Get(0, 2) * m.Get(2, 1) - m.Get(0, 1) * m.Get(2, 2)) * d;
        inverse.Get(1, 1) = (m.Get(0, 0) * m.Get(2, 2) - m.Get(0, 2) * m.Get(2, 0)) * d;
        inverse.Get(2, 1) = (m.Get(0, 1) * m.Get(2, 0) - m.Get(0, 0) * m.Get(2, 1)) * d;
        inverse.Get(0, 2) = (m.Get(0, 1) * m.Get(1, 2) - m.Get(0, 2) * m.Get(1, 1)) * d;
        inverse.Get(1, 2) = (m.Get(0, 2) * m.Get(1, 0) - m.Get(0, 0) * m.Get(1, 2)) * d;
        inverse.Get(2, 2) = (m.Get(0, 0) * m.Get(1, 1) - m.Get(0, 1) * m.Get(1, 0)) * d;
    }
    else
        Matrix3x3fPseudoInverse(m, inverse);
    // The scale is applied once more, not divided out, because the inverse of A is the inverse of
    // (A · scale) times scale. Perpendicular axes of length 100 give scale 0.01, m the identity
    // and inverse axes of length 0.01.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out.Get(row, column) = inverse.Get(row, column) * scale;
    // The translation is the origin sent through the finished 3x3 part and negated, so the origin
    // itself maps to zero. It must follow the loop that fills that part.
    const Vector3f o =
        -Vector3f(out.Get(0, 0) * origin.x + out.Get(0, 1) * origin.y + out.Get(0, 2) * origin.z,
                  out.Get(1, 0) * origin.x + out.Get(1, 1) * origin.y + out.Get(1, 2) * origin.z,
                  out.Get(2, 0) * origin.x + out.Get(2, 1) * origin.y + out.Get(2, 2) * origin.z);
    out.Get(0, 3) = o.x;
    out.Get(1, 3) = o.y;
    out.Get(2, 3) = o.z;
}

// Gives the matrix into the space where the line is built and the one out of it. For view
// alignment that space is the camera's, because PrepareLinePoints takes a point's position there
// as its view vector; otherwise it is a frame along the object's own axes.
void LineRendererLineSpace(LineAlignment alignment, const Matrix4x4f& worldToCamera, const Matrix4x4f& world,
                           float largestWorldExtent, bool useWorldSpace, Matrix4x4f& toLine,
                           Matrix4x4f& fromLine)
{
    if (alignment == LineAlignment::kView)
    {
        toLine = worldToCamera;
        Matrix4x4InvertAffine(worldToCamera, fromLine);
    }
    else
    {
        const Vector3f x = world.GetAxisX();
        const Vector3f y = world.GetAxisY();
        const Vector3f z = world.GetAxisZ();
        // The frame sits beyond the line along z, so that points get a negative z in it, and
        // EmitCorner and EmitCap change their turning direction for a positive z. With unit axes
        // and an extent of 9 the origin lies at 10, and a point at 4 along z lands at -6.
        const Vector3f origin = z * (1.0f + largestWorldExtent);
        Matrix4x4fFromAxesAndPosition(fromLine, origin, x, y, z);
        LineFrameInverse(x, y, z, origin, toLine);
    }
    // Positions that are not in world space go through the object's matrix first. fromLine stays
    // as it is, so the built vertices come out in world space either way.
    if (!useWorldSpace)
        Matrix4x4fMultiplyAffine(toLine, world, toLine);
}

// The box is built in the space the positions are given in and then transformed into the other
// one. Without points both boxes have no size: the world box sits at the object's position, the
// local one at zero.
void LineRendererComputeBounds(const Vector3f* positions, size_t count, float widthMultiplier,
                               const Matrix4x4f& world, bool useWorldSpace, AABB& worldBounds,
                               AABB& localBounds)
{
    if (positions == nullptr || count == 0)
    {
        worldBounds = AABB(world.GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    Vector3f low = positions[0];
    Vector3f high = positions[0];
    for (size_t i = 1; i < count; ++i)
    {
        low = Vector3f(std::min(low.x, positions[i].x), std::min(low.y, positions[i].y),
                       std::min(low.z, positions[i].z));
        high = Vector3f(std::max(high.x, positions[i].x), std::max(high.y, positions[i].y),
                        std::max(high.z, positions[i].z));
    }
    // Half the width multiplier is added on each axis, whichever way the line runs: points (0, 0,
    // 0) and (4, 0, 0) with multiplier 2 give centre (2, 0, 0) and extents (3, 1, 1).
    const float grow = widthMultiplier * 0.5f;
    const AABB box((low + high) * 0.5f, (high - low) * 0.5f + Vector3f(grow, grow, grow));
    if (useWorldSpace)
    {
        worldBounds = box;
        Matrix4x4f inverse;
        LineFrameInverse(world.GetAxisX(), world.GetAxisY(), world.GetAxisZ(), world.GetPosition(), inverse);
        TransformAABB(box, inverse, localBounds);
    }
    else
    {
        localBounds = box;
        TransformAABB(box, world, worldBounds);
    }
}

size_t LineStripPointCount(int64_t givenCount, bool loop)
{
    // Fewer than two points make no segment. This also catches negative counts before the
    // conversion to an unsigned type would turn them into huge ones.
    if (givenCount < 2)
        return 0;
    const size_t n = static_cast<size_t>(givenCount);
    // A loop gets one padding point before the first built point and one after the last, so each
    // built point has a neighbour on both sides.
    return loop ? SatAdd(n, 2) : n;
}

// Must match what BuildLineGeometry writes, since buffers are sized and checked by it. A change to
// the number of pairs in EmitCorner, EmitCap or the end points needs the same change here.
size_t LineGeometryVertexCount(const LineParameters& params, int64_t givenCount, bool loop)
{
    const size_t n = LineStripPointCount(givenCount, loop);
    if (n == 0)
        return 0;
    const size_t corners = static_cast<size_t>(NonNegative(params.numCornerVertices));
    const size_t caps = static_cast<size_t>(NonNegative(params.numCapVertices));
    // An interior point with c corner vertices writes c + 1 pairs; without any it writes one.
    const size_t perInterior = corners > 0 ? SatMul(2, SatAdd(corners, 1)) : 2;
    if (loop)
    {
        // Points 1 .. n − 2 are all interior; the first one of a loop writes only its last pair.
        return SatAdd(2, SatMul(n - 3, perInterior));
    }
    // The two end points write a pair each. Three points with 2 corner vertices and 1 cap vertex
    // give 4 + 1 · 6 = 10, and the caps add 4 · 3 = 12, so 22 in all.
    size_t count = SatAdd(4, SatMul(n - 2, perInterior));
    if (caps > 0)
        count = SatAdd(count, SatMul(4, SatAdd(caps, 2)));
    return count;
}

size_t LineVertexStride(const LineParameters& params)
{
    return params.generateLightingData ? kLitLineVertexBytes : kLineVertexBytes;
}

// Lays out all scratch arrays in one block and sets the record's pointers into it; pointCount must
// be set before. The returned block is what FreeLinePreparation takes, and the record's pointers
// are dead after that.
void* AllocateLinePreparation(LinePreparation& prep)
{
    const size_t n = prep.pointCount;
    const size_t joins = n > 2 ? n - 2 : 0;
    BlockAllocationPlan plan;
    BlockAllocationPlanInit(plan);
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&prep.positions), kBlockAllocationNoParent,
                           4 * sizeof(float), n, 16);
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&prep.lengths), kBlockAllocationNoParent,
                           sizeof(float), n, 4);
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&prep.lengthRatios), kBlockAllocationNoParent,
                           sizeof(float), n, 4);
    BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&prep.perpendiculars), kBlockAllocationNoParent,
                           2 * sizeof(float), n, 8);
    // A line of two points has no interior point and so no joins; its pointer is cleared, so that
    // it does not keep an indeterminate value.
    if (joins > 0)
        BlockAllocationPlanAdd(plan, reinterpret_cast<uintptr_t>(&prep.joinOffsets), kBlockAllocationNoParent,
                               2 * sizeof(float), joins, 8);
    else
        prep.joinOffsets = nullptr;
    void* block = BlockAllocationPlanAllocate(plan, kMemTempAlloc);
    if (block == nullptr)
        ErrorStringMsg("Line geometry: cannot allocate the scratch for %zu points", n);
    return block;
}

void FreeLinePreparation(void* block)
{
    if (block != nullptr)
        FREE_WITH_LABEL(kMemTempAlloc, block);
}

void PrepareLinePoints(LinePreparation& prep, float& totalLength, const Matrix4x4f& build,
                       const Vector3f* points, float widthMultiplier)
{
    // Entry j of the lengths, ratios and perpendiculars belongs to the segment that ends at point
    // j, and entry 0 repeats the first segment's direction. Join entry k belongs to point k + 1.
    // BuildLineGeometry indexes the arrays by these rules.
    const size_t n = prep.pointCount;
    const bool loop = prep.loop;
    const bool viewAligned = prep.alignment == LineAlignment::kView;
    // The arrays are disjoint parts of one block; held in locals, the stores into them do not make
    // the compiler read the record's pointers again.
    float* __restrict pos = prep.positions;
    float* __restrict lengths = prep.lengths;
    float* __restrict ratios = prep.lengthRatios;
    float* __restrict perpendiculars = prep.perpendiculars;
    float* __restrict joinOffsets = prep.joinOffsets;

    // 1. Positions in the building space.
    auto store = [&](size_t at, const Vector3f& p)
    {
        const Vector3f b = build.MultiplyPoint3(p);
        pos[at * 4 + 0] = b.x;
        pos[at * 4 + 1] = b.y;
        pos[at * 4 + 2] = b.z;
        pos[at * 4 + 3] = 1.0f;
    };
    auto copyPosition = [&](size_t to, size_t from)
    { std::memcpy(pos + to * 4, pos + from * 4, 4 * sizeof(float)); };
    if (!loop)
    {
        for (size_t i = 0; i < n; ++i)
            store(i, points[i]);
    }
    else
    {
        // The last given point of a loop is not read, as it repeats the first. The points A, B, C,
        // A are stored as C, A, B, C, A, B, of which the middle four are built.
        for (size_t i = 1; i + 2 < n; ++i)
            store(i, points[i - 1]);
        copyPosition(0, n - 3);
        // This copy must come before the next one: with two given points n is 4, and point 2,
        // which the next line reads, is first written here.
        copyPosition(n - 2, 1);
        copyPosition(n - 1, 2);
    }

    // 2. Lengths, ratios, directions and perpendiculars.
    const float twoWidth = 2.0f * widthMultiplier;
    // A zero width makes every positive length count as infinitely many widths; RatioOf keeps a
    // zero length at 0, where the product would be NaN.
    const float inverseTwoWidth = twoWidth != 0.0f ? 1.0f / twoWidth : __builtin_inff();
    float lastDir[3] = {1.0f, 0.0f, 0.0f};
    float prevX = 0.0f;
    float prevY = 0.0f;
    for (size_t j = 0; j < n; ++j)
    {
        // Point 0 has no segment before it and uses the one to point 1. The difference runs
        // backwards, from point k to point k - 1, and the signs of the perpendiculars rest on
        // that.
        const size_t k = std::max<size_t>(j, 1);
        float d[3] = {pos[(k - 1) * 4 + 0] - pos[k * 4 + 0], pos[(k - 1) * 4 + 1] - pos[k * 4 + 1],
                      pos[(k - 1) * 4 + 2] - pos[k * 4 + 2]};
        const float segmentSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        lengths[j] = std::sqrt(segmentSquared);
        ratios[j] = RatioOf(std::sqrt(d[0] * d[0] + d[1] * d[1]), inverseTwoWidth);

        // A degenerate segment takes the next one's direction, else the last good one met.
        if (!(segmentSquared >= kDegenerateSquared))
        {
            bool replaced = false;
            if (k + 1 < n)
            {
                const float next[3] = {pos[k * 4 + 0] - pos[(k + 1) * 4 + 0],
                                       pos[k * 4 + 1] - pos[(k + 1) * 4 + 1],
                                       pos[k * 4 + 2] - pos[(k + 1) * 4 + 2]};
                if (next[0] * next[0] + next[1] * next[1] + next[2] * next[2] >= kDegenerateSquared)
                {
                    std::memcpy(d, next, sizeof(d));
                    replaced = true;
                }
            }
            if (replaced)
                std::memcpy(lastDir, d, sizeof(d));
            else
                std::memcpy(d, lastDir, sizeof(d));
        }
        else
            std::memcpy(lastDir, d, sizeof(d));

        float px;
        float py;
        if (viewAligned)
        {
            // The cross product of the view vector and the segment gives a ribbon that faces the
            // camera; only its x and y parts are kept. A line running along +x at z = -5 gives (0,
            // 1), the same as the flat case below.
            const float sx = PushFromZero(pos[j * 4 + 0]);
            const float sy = PushFromZero(pos[j * 4 + 1]);
            const float sz = PushFromZero(pos[j * 4 + 2]);
            px = sy * d[2] - sz * d[1];
            py = sz * d[0] - sx * d[2];
        }
        else
        {
            px = d[1];
            py = -d[0];
        }
        Normalize2(px, py);

        // A short segment pulls the perpendiculars at both of its ends toward their mean; each
        // step sees the previous one's result. The previous perpendicular is carried in locals:
        // reading it back from the array just written stalls on the store.
        const bool shortCandidate = loop ? (j >= 1 && j + 2 < n) : j >= 1;
        if (shortCandidate && lengths[j] < twoWidth)
        {
            const float meanX = 0.5f * (prevX + px);
            const float meanY = 0.5f * (prevY + py);
            // How much of their own direction the perpendiculars keep. With multiplier 1, a flat
            // segment of length 1 or less has a ratio up to 0.5 and gives 0, full averaging;
            // length 1.5 gives ratio 0.75 and 0.5, halfway to the mean. Towards length 2 it
            // reaches 1, so there is no jump where the averaging stops.
            const float f = std::max(ratios[j] - 0.5f, 0.0f) * 2.0f;
            if (f == 0.0f)
            {
                // Full averaging: both ends take the normalised mean.
                float x = meanX;
                float y = meanY;
                Normalize2(x, y);
                prevX = px = x;
                prevY = py = y;
            }
            else
            {
                float ax = meanX + f * (prevX - meanX);
                float ay = meanY + f * (prevY - meanY);
                Normalize2(ax, ay);
                float bx = meanX + f * (px - meanX);
                float by = meanY + f * (py - meanY);
                Normalize2(bx, by);
                prevX = ax;
                prevY = ay;
                px = bx;
                py = by;
            }
            // The entry of the previous point was already stored in the last step and has to be
            // written again with its new value.
            perpendiculars[(j - 1) * 2 + 0] = prevX;
            perpendiculars[(j - 1) * 2 + 1] = prevY;
        }
        perpendiculars[j * 2 + 0] = px;
        perpendiculars[j * 2 + 1] = py;
        prevX = px;
        prevY = py;
    }

    // Lengths that add nothing: the first point's, and for a loop the first two and the last.
    lengths[0] = 0.0f;
    // These entries are cleared only now, because the averaging above needs the true length of the
    // segment that leads into a loop's first point. What stays for A, B, C, A is AB, BC and CA.
    if (loop)
    {
        lengths[1] = 0.0f;
        lengths[n - 1] = 0.0f;
    }
    float total = 0.0f;
    for (size_t j = 0; j < n; ++j)
        total += lengths[j];

    // 3. The total never reaches zero, so the per-length texture coordinates stay finite.
    totalLength = std::isnan(total) ? total : std::max(total, kMinTotalLength);

    // 4. Join offsets of the interior points.
    // The outgoing perpendicular of one join is the incoming one of the next: its slope carries over.
    float nextSlope = n > 2 ? ClampedSlope(perpendiculars[2], perpendiculars[3]) : 0.0f;
    if (n > 2)
        for (size_t k = 0; k + 3 <= n; ++k)
        {
            // b is the perpendicular of the segment arriving at point k + 1 and a that of the one
            // leaving it. The offset runs from the point to where the two ribbon edges on the
            // negative side meet, measured in half widths.
            const float* b = perpendiculars + (k + 1) * 2;
            const float* a = perpendiculars + (k + 2) * 2;
            // An edge runs at right angles to its perpendicular, so for the perpendicular (x, y)
            // its slope is -x / y.
            const float sA = ClampedSlope(a[0], a[1]);
            const float sB = nextSlope;
            nextSlope = sA;
            float ox = -b[0];
            float oy = -b[1];
            if (!(std::fabs(sB - sA) < kParallelSlopes))
            {
                // y = −aᵧ + sA·(x + aₓ) meets y = −bᵧ + sB·(x + bₓ).
                const float x = (a[1] - b[1] + sB * b[0] - sA * a[0]) / (sA - sB);
                const float y = -a[1] + sA * (x + a[0]);
                // Squared distances of the two perpendiculars from being equal and from being
                // opposite. Near either case the intersection is unstable, so m blends back to the
                // plain offset -b; it is 1 once both are at least 0.02. For b = (0, 1) and a =
                // (-1, 0) both are 2, and the offset is about (1, -1).
                const float dm = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
                const float dp = (a[0] + b[0]) * (a[0] + b[0]) + (a[1] + b[1]) * (a[1] + b[1]);
                const float m = std::min(Clamp01(50.0f * dm), Clamp01(50.0f * dp));
                ox = m * (x + b[0]) - b[0];
                oy = m * (y + b[1]) - b[1];
            }
            // Sharp turns push the meeting point far out. Its distance is cut to between one and
            // three half widths, with the direction kept.
            const float limit = std::max(1.0f, 3.0f * Clamp01(ratios[k]));
            const float len = std::sqrt(ox * ox + oy * oy);
            if (len > limit)
            {
                ox *= limit / len;
                oy *= limit / len;
            }
            joinOffsets[k * 2 + 0] = ox;
            joinOffsets[k * 2 + 1] = oy;
        }
}

void WriteLineVertexLit(uint8_t*& cursor, const Matrix4x4f& output, float x, float y, float z, uint32_t color,
                        float u, float v, const float perpendicular[2])
{
    const Vector3f position = output.MultiplyPoint3(Vector3f(x, y, z));
    // The perpendicular turned by a quarter gives the direction along the line: (0, 1) becomes (1,
    // 0). It goes through the output matrix without the translation.
    const Vector3f tangent = output.MultiplyVector3(Vector3f(perpendicular[1], -perpendicular[0], 0.0f));
    // The normal is the output matrix's z axis, the same for all vertices of the line; neither it
    // nor the tangent is normalised here.
    const LitLineVertex vertex{{position.x, position.y, position.z},
                               {output.m_Data[8], output.m_Data[9], output.m_Data[10]},
                               {tangent.x, tangent.y, tangent.z, 1.0f},
                               color,
                               {u, v}};
    // Copied bytewise, so the cursor needs no particular alignment.
    std::memcpy(cursor, &vertex, sizeof(vertex));
    cursor += sizeof(vertex);
}

void WriteLineVertex(uint8_t*& cursor, const Matrix4x4f& output, float x, float y, float z, uint32_t color,
                     float u, float v)
{
    const Vector3f position = output.MultiplyPoint3(Vector3f(x, y, z));
    const LineVertex vertex{{position.x, position.y, position.z}, color, {u, v}};
    std::memcpy(cursor, &vertex, sizeof(vertex));
    cursor += sizeof(vertex);
}

namespace
{
// The arc of an interior point with c corner vertices; at the first point of a loop only the last
// pair is written.
void EmitCorner(Emitter& out, const LinePreparation& prep, size_t i, const float p[3], float half,
                uint32_t color, float u, bool lastPairOnly)
{
    const int64_t c = NonNegative(prep.numCornerVertices);
    const float* incoming = prep.perpendiculars + i * 2;
    const float* outgoing = prep.perpendiculars + (i + 1) * 2;
    const float* join = prep.joinOffsets + (i - 1) * 2;
    const float theta1 = LineFastAtan2(incoming[1], incoming[0]);
    const float theta2 = LineFastAtan2(outgoing[1], outgoing[0]);
    float delta = theta2 - theta1;
    // Takes the shorter way round: from 170° to -170° the difference is -340°, which becomes 20°.
    if (delta > kPi)
        delta -= kTwoPi;
    else if (delta < -kPi)
        delta += kTwoPi;
    // The arc turns the other way for a point behind the building space's XY plane.
    float sigma = delta >= 0.0f ? 1.0f : -1.0f;
    if (p[2] > 0.0f)
        sigma = -sigma;
    const float qx = p[0] + sigma * join[0] * half;
    const float qy = p[1] + sigma * join[1] * half;
    // Writes c + 1 pairs, with j / c going from the incoming to the outgoing direction. The
    // division needs c above 0, which the caller ensures by coming here only with corner vertices.
    // The last pair alone is enough at a loop's first point, whose full arc is written when the
    // loop closes.
    for (int64_t j = lastPairOnly ? c : 0; j <= c; ++j)
    {
        float sine;
        float cosine;
        LineFastSinCos(static_cast<float>(j) * delta / static_cast<float>(c), sine, cosine);
        float r[2];
        Rotate(incoming, sine, cosine, r);
        const float outerX = qx + sigma * 2.0f * half * r[0];
        const float outerY = qy + sigma * 2.0f * half * r[1];
        // In both orders the vertex with v = 1 comes first, as in the pairs of the end points and
        // the plain joins, so the ribbon's sides do not swap.
        if (sigma > 0.0f)
        {
            out.Vertex(qx, qy, p[2], color, u, 1.0f, outgoing);
            out.Vertex(outerX, outerY, p[2], color, u, 0.0f, outgoing);
        }
        else
        {
            out.Vertex(outerX, outerY, p[2], color, u, 1.0f, outgoing);
            out.Vertex(qx, qy, p[2], color, u, 0.0f, outgoing);
        }
    }
}

// A rounded cap of c arc vertices around end point p: c + 2 pairs.
void EmitCap(Emitter& out, const LinePreparation& prep, const float p[3], const float perpendicular[2],
             float half, uint32_t color, float u, bool endCap)
{
    const int64_t c = NonNegative(prep.numCapVertices);
    bool flag = endCap;
    if (p[2] > 0.0f)
        flag = !flag;
    // The half circle is cut into c + 1 equal steps: with c = 1 the rim lies at 0°, 90° and 180°
    // and its v is 0, 0.5 and 1. It starts at the side where the end pair has v = 0 and ends where
    // that pair has v = 1, so the texture meets there.
    const float step = 1.0f / static_cast<float>(c + 1);
    const float angleStep = (flag ? -kPi : kPi) * step;
    for (int64_t j = 0; j <= c + 1; ++j)
    {
        float sine;
        float cosine;
        LineFastSinCos(static_cast<float>(j) * angleStep, sine, cosine);
        float r[2];
        Rotate(perpendicular, sine, cosine, r);
        const float rimX = p[0] + r[0] * half;
        const float rimY = p[1] + r[1] * half;
        const float rimV = static_cast<float>(j) * step;
        if (flag)
        {
            out.Vertex(p[0], p[1], p[2], color, u, 0.5f, perpendicular);
            out.Vertex(rimX, rimY, p[2], color, u, rimV, perpendicular);
        }
        else
        {
            out.Vertex(rimX, rimY, p[2], color, u, rimV, perpendicular);
            out.Vertex(p[0], p[1], p[2], color, u, 0.5f, perpendicular);
        }
    }
}
} // namespace

// Returns the number of vertices written and moves the cursor past them. On failure, or with fewer
// than two points, it returns 0 and leaves the cursor where it was. When widths are given there
// must be one for each given point, including the closing point of a loop.
size_t BuildLineGeometry(uint8_t*& cursor, size_t capacityBytes, const LineParameters& params,
                         const Matrix4x4f& build, const Matrix4x4f& output, const Vector3f* points,
                         const float* widths, int64_t givenCount, bool loop)
{
    if (givenCount < 0)
    {
        ErrorStringMsg("Line geometry: negative point count %lld", static_cast<long long>(givenCount));
        return 0;
    }
    const size_t vertexCount = LineGeometryVertexCount(params, givenCount, loop);
    if (vertexCount == 0)
        return 0;
    const size_t stride = LineVertexStride(params);
    // The one bounds check for all vertex writes below; it divides the capacity so that a
    // saturated count fails too.
    if (points == nullptr || cursor == nullptr || vertexCount > capacityBytes / stride)
    {
        ErrorStringMsg("Line geometry: %zu vertices of %zu bytes do not fit the %zu bytes given", vertexCount,
                       stride, points == nullptr || cursor == nullptr ? size_t(0) : capacityBytes);
        return 0;
    }

    LinePreparation prep;
    prep.numCornerVertices = NonNegative(params.numCornerVertices);
    prep.numCapVertices = NonNegative(params.numCapVertices);
    // Must be set before AllocateLinePreparation, which sizes the arrays from it.
    prep.pointCount = LineStripPointCount(givenCount, loop);
    prep.alignment = params.alignment;
    prep.loop = loop;
    void* scratch = AllocateLinePreparation(prep);
    if (scratch == nullptr)
        return 0;
    float total = 0.0f;
    PrepareLinePoints(prep, total, build, points, params.widthMultiplier);

    const size_t n = prep.pointCount;
    const size_t first = loop ? 1 : 0;
    // Leaves out a loop's padding points. In an open line the first and last points are 0 and n -
    // 1; in a loop they are 1 and n - 2, so the end-point branch below is not taken.
    const size_t last = loop ? n - 2 : n - 1;
    const bool perPoint = IsPerPointMode(params.textureMode);
    // Per-point modes number the built points from 0 (the loop's padding point before the first
    // built one is not counted).
    const float lastBuilt = static_cast<float>(last - first);
    AnimationCurveCache widthCache;
    Emitter out{cursor, output, params.generateLightingData};
    uint8_t* const start = cursor;

    // A gradient whose keys all hold one colour gives it everywhere: evaluate it once.
    const bool constantColor = IsConstantGradient(params.colorGradient);
    uint32_t onlyColor = 0;
    if (constantColor)
    {
        // The evaluation takes four times at once; all are 0 here and one result is kept.
        const float zeros[4] = {};
        uint32_t packed[4];
        GradientEvaluate4(params.colorGradient, zeros, packed);
        onlyColor = packed[0];
    }

    float running = 0.0f;
    size_t widthIndex = 0;
    for (size_t group = first; group <= last; group += 4)
    {
        // t, u and colour for up to four points at once.
        float t[4] = {};
        float u[4] = {};
        float tc[4] = {};
        uint32_t colors[4];
        const size_t lanes = std::min<size_t>(4, last - group + 1);
        for (size_t lane = 0; lane < lanes; ++lane)
        {
            const size_t i = group + lane;
            // There are at least two built points, so lastBuilt is at least 1. Four built points
            // get t = 0, 1/3, 2/3 and 1 whatever their distances.
            if (perPoint)
                t[lane] = static_cast<float>(i - first) / lastBuilt;
            else
            {
                // The length of the first built point was cleared, so t starts at 0 and reaches
                // about 1 at the last one. The sum carries over from group to group, so points
                // must be visited in order.
                running += prep.lengths[i];
                t[lane] = running / total;
            }
            switch (params.textureMode)
            {
                case LineTextureMode::kDistance:
                    u[lane] = t[lane] * total;
                    break;
                case LineTextureMode::kPointIndex:
                    u[lane] = static_cast<float>(i - first);
                    break;
                default:
                    u[lane] = t[lane];
                    break;
            }
            // Rounding can take the running sum slightly past the total, so curve and gradient get
            // a clamped time while u keeps the unclamped value. Lanes past the last point stay 0
            // and are evaluated but not used.
            tc[lane] = Clamp01(t[lane]);
        }
        if (constantColor)
            colors[0] = colors[1] = colors[2] = colors[3] = onlyColor;
        else
            GradientEvaluate4(params.colorGradient, tc, colors);

        for (size_t lane = 0; lane < lanes; ++lane)
        {
            const size_t i = group + lane;
            // Counted separately from i, because a loop's built points start at index 1 while the
            // widths start at 0.
            const float factor = widths != nullptr ? widths[widthIndex] : 1.0f;
            ++widthIndex;
            AnimationCurve& curve = const_cast<AnimationCurve&>(params.widthCurve);
            const float width =
                AnimationCurveEvaluate(curve, tc[lane], &widthCache) * params.widthMultiplier * factor;
            const float half = width * 0.5f;
            const float* p = prep.positions + i * 4;
            const uint32_t color = colors[lane];
            if (i == 0 || i == n - 1)
            {
                // The first point takes the perpendicular of the segment leaving it (entry 1), the
                // last that of the segment arriving. The start cap is written before the end pair
                // and the end cap after it, so the vertices follow the line from end to end.
                const float* perpendicular = prep.perpendiculars + std::min(i + 1, n - 1) * 2;
                const float qx = perpendicular[0] * half;
                const float qy = perpendicular[1] * half;
                if (i == 0 && prep.numCapVertices > 0)
                    EmitCap(out, prep, p, perpendicular, half, color, u[lane], false);
                out.Vertex(p[0] - qx, p[1] - qy, p[2], color, u[lane], 1.0f, perpendicular);
                out.Vertex(p[0] + qx, p[1] + qy, p[2], color, u[lane], 0.0f, perpendicular);
                if (i == n - 1 && prep.numCapVertices > 0)
                    EmitCap(out, prep, p, perpendicular, half, color, u[lane], true);
            }
            else if (prep.numCornerVertices > 0)
                EmitCorner(out, prep, i, p, half, color, u[lane], loop && i == 1);
            else
            {
                // The tangent follows the segment after the point.
                const float* join = prep.joinOffsets + (i - 1) * 2;
                const float* perpendicular = prep.perpendiculars + (i + 1) * 2;
                out.Vertex(p[0] + join[0] * half, p[1] + join[1] * half, p[2], color, u[lane], 1.0f,
                           perpendicular);
                out.Vertex(p[0] - join[0] * half, p[1] - join[1] * half, p[2], color, u[lane], 0.0f,
                           perpendicular);
            }
        }
    }
    FreeLinePreparation(scratch);

    const size_t written = static_cast<size_t>(out.cursor - start) / stride;
    // Catches a drift between LineGeometryVertexCount and the emitters; the capacity was tested
    // with the counted number, not with the written one.
    AssertMsg(written == vertexCount, "line geometry wrote %zu of %zu vertices", written, vertexCount);
    cursor = out.cursor;
    return written;
}
