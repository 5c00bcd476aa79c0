/*
 * Compares, hashes, averages and blends mesh vertices whose channels are plain float groups, each
 * with a flag saying whether the vertex carries it. In-place arithmetic treats the vertex as one
 * flat run of floats and ignores the flags, while `Mean` and `Blend` consult them for normal,
 * tangent and the later texture coordinates. Position, colour and `texcoord0` are combined
 * whatever their flags say. Equality compares all channels within a tolerance, whereas the hash
 * draws on three of them.
 */
#include "Managed/ZuvEvovado/Records/ModelVertex.h"

#include <array>
#include <cmath>

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

// The sum follows the channel order of `Components`, 26 floats in all. A new channel must be added
// in both places: too small a count fails to compile, too large a one leaves null pointers that
// the loops would dereference.
constexpr std::size_t kComponentCount = 3 + 4 + 3 + 4 + 2 + 2 + 4 + 4;
constexpr std::uint64_t kHashModulus = 2147483647u;
constexpr const char* kVertexIndexMessage = "Index was outside the bounds of the array.";

// Every component of every channel, in field order.
template <class Vertex>
auto Components(Vertex& v)
{
    using F = std::conditional_t<std::is_const_v<Vertex>, const float*, float*>;
    // Pointers rather than values, so the in-place operators can write through them. They are
    // valid only while the vertex lives, and a const vertex yields pointers to const.
    return std::array<F, kComponentCount>{
        &v.position.x,  &v.position.y,  &v.position.z,  &v.color.r,     &v.color.g,     &v.color.b,
        &v.color.a,     &v.normal.x,    &v.normal.y,    &v.normal.z,    &v.tangent.x,   &v.tangent.y,
        &v.tangent.z,   &v.tangent.w,   &v.texcoord0.x, &v.texcoord0.y, &v.texcoord1.x, &v.texcoord1.y,
        &v.texcoord2.x, &v.texcoord2.y, &v.texcoord2.z, &v.texcoord2.w, &v.texcoord3.x, &v.texcoord3.y,
        &v.texcoord3.z, &v.texcoord3.w};
}

std::int32_t Mix(std::initializer_list<float> components)
{
    // Unsigned arithmetic wraps on overflow, where signed would be undefined. Order matters
    // because the running value is multiplied before each addition; a single component hashing to
    // 0 gives 27 * 29 = 783.
    std::uint32_t h = 27;
    for (float c : components)
        h = h * 29u + static_cast<std::uint32_t>(VectorHash::HashFloat(c));
    return static_cast<std::int32_t>(h);
}

bool Near(float a, float b)
{
    // The comparison is strict, and a difference that is not a number is never near, so a vertex
    // holding such a value doesn't even equal itself.
    return std::fabs(a - b) < kVertexEqualityTolerance;
}

bool Near2(Vector2 a, Vector2 b)
{
    return Near(a.x, b.x) && Near(a.y, b.y);
}

bool Near3(Vector3 a, Vector3 b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

bool Near4(Vector4 a, Vector4 b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z) && Near(a.w, b.w);
}

bool NearColor(Color a, Color b)
{
    return Near(a.r, b.r) && Near(a.g, b.g) && Near(a.b, b.b) && Near(a.a, b.a);
}

// The caller supplies both weights, `f` for `a` and `w` for `b`, so `Blend` computes `1 - weight`
// once for all channels.
template <class V>
V Lerp(V a, V b, float f, float w)
{
    return a * f + b * w;
}

Color LerpColor(Color a, Color b, float f, float w)
{
    return Color{a.r * f + b.r * w, a.g * f + b.g * w, a.b * f + b.b * w, a.a * f + b.a * w};
}

// Blend of an optional channel: both carry it, one does, or neither (left at zero).
template <class V>
void BlendOptional(V& out, V x, bool xHas, V y, bool yHas, float f, float w)
{
    // A channel carried by one side is taken whole, whatever the weight. Blending it with the
    // other side's unused value would, for example, shorten a normal.
    if (xHas && yHas)
        out = Lerp(x, y, f, w);
    else if (xHas)
        out = x;
    else if (yHas)
        out = y;
}
} // namespace

std::int32_t VectorHash::HashFloat(float x)
{
    // The product in single precision, as the record's channels are; a product outside the unsigned
    // 64-bit range would be undefined to convert, so it is clamped (not a number counts as 0).
    const float scaled = x * 1000.0f;
    std::uint64_t truncated = 0;
    // Written as a negated test so that it catches not-a-number as well as zero and negative
    // values; -0.5 therefore hashes to 0, just like 0.
    if (!(scaled > 0.0f))
        truncated = 0;
    else if (scaled >= 18446744073709551616.0f)
        truncated = UINT64_MAX;
    else
        truncated = static_cast<std::uint64_t>(scaled);
    // The remainder is at most 2147483646, so it fits a signed 32-bit integer. An input of 1.5
    // gives 1500; a product clamped to `UINT64_MAX` gives 3.
    return static_cast<std::int32_t>(truncated % kHashModulus);
}

std::int32_t VectorHash::HashVector2(Vector2 v)
{
    return Mix({v.x, v.y});
}

std::int32_t VectorHash::HashVector3(Vector3 v)
{
    return Mix({v.x, v.y, v.z});
}

std::int32_t VectorHash::HashVector4(Vector4 v)
{
    return Mix({v.x, v.y, v.z, v.w});
}

ModelVertex::ModelVertex(bool present)
    : positionPresent(present), colorPresent(present), normalPresent(present), tangentPresent(present),
      texcoord0Present(present), texcoord1Present(present), texcoord2Present(present),
      texcoord3Present(present)
{
}

bool ModelVertex::ApproximatelyEquals(const ModelVertex& other) const
{
    // Presence flags take no part: a channel that is absent on one side is still compared by its
    // stored value.
    return Near3(position, other.position) && NearColor(color, other.color) && Near3(normal, other.normal) &&
           Near4(tangent, other.tangent) && Near2(texcoord0, other.texcoord0) &&
           Near2(texcoord1, other.texcoord1) && Near4(texcoord2, other.texcoord2) &&
           Near4(texcoord3, other.texcoord3);
}

// Vertices that differ only in colour, tangent or the later texture coordinates share a hash, and
// `ApproximatelyEquals` has to tell them apart.
std::int32_t ModelVertex::GetHashCode() const
{
    std::uint32_t h = 27;
    h = h * 29u + static_cast<std::uint32_t>(VectorHash::HashVector3(position));
    h = h * 29u + static_cast<std::uint32_t>(VectorHash::HashVector2(texcoord0));
    // The multiplier differs from the two steps above; changing it would change the hash of every
    // vertex whose running value isn't zero.
    h = h * 31u + static_cast<std::uint32_t>(VectorHash::HashVector3(normal));
    return static_cast<std::int32_t>(h);
}

std::string ModelVertex::ToText() const
{
    std::string text;
    // The text shows the position alone, converted from the managed string that the vector
    // returns.
    scripting::StringToUtf8(position.ToString(), text);
    return text;
}

// Adds all channels, absent ones included, and leaves this vertex's flags as they were.
void ModelVertex::AddInPlace(const ModelVertex& other)
{
    const auto mine = Components(*this);
    const auto theirs = Components(other);
    for (std::size_t i = 0; i < kComponentCount; ++i)
        *mine[i] += *theirs[i];
}

void ModelVertex::SubtractInPlace(const ModelVertex& other)
{
    const auto mine = Components(*this);
    const auto theirs = Components(other);
    for (std::size_t i = 0; i < kComponentCount; ++i)
        *mine[i] -= *theirs[i];
}

void ModelVertex::ScaleInPlace(float s)
{
    for (float* c : Components(*this))
        *c *= s;
}

// Divides each component directly, since multiplying by `1 / s` could round differently.
void ModelVertex::DivideInPlace(float s)
{
    for (float* c : Components(*this))
        *c /= s;
}

void ModelVertex::NormalizeAll()
{
    position = Vector3::Normalize(position);
    // Colour is normalized as a four-part vector, so alpha counts towards the length and is scaled
    // too: opaque white (1, 1, 1, 1) has length 2 and becomes 0.5 in each part.
    const Vector4 c = Vector4::Normalize(Vector4{color.r, color.g, color.b, color.a});
    color = Color{c.x, c.y, c.z, c.w};
    normal = Vector3::Normalize(normal);
    tangent = Vector4::Normalize(tangent);
    texcoord0.Normalize();
    texcoord1.Normalize();
    texcoord2 = Vector4::Normalize(texcoord2);
    texcoord3 = Vector4::Normalize(texcoord3);
}

ModelVertex ModelVertex::Mean(std::span<const ModelVertex> vertices, const std::vector<std::int32_t>* indices)
{
    ModelVertex sum(false);
    // Without an index list each vertex counts once. With one, the list sets the count, so a
    // vertex listed twice weighs double.
    const std::size_t n = indices != nullptr ? indices->size() : vertices.size();
    std::size_t normals = 0, tangents = 0, uv1s = 0, uv2s = 0, uv3s = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        std::size_t at = i;
        if (indices != nullptr)
        {
            const std::int32_t index = (*indices)[i];
            // The sign is tested before the cast, and a bad index raises before the vertex is
            // read.
            if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
                RaiseIndexError(kVertexIndexMessage);
            at = static_cast<std::size_t>(index);
        }
        const ModelVertex& v = vertices[at];
        sum.position = sum.position + v.position;
        sum.color = Color{sum.color.r + v.color.r, sum.color.g + v.color.g, sum.color.b + v.color.b,
                          sum.color.a + v.color.a};
        sum.texcoord0 = sum.texcoord0 + v.texcoord0;
        // Optional channels keep their own counts, so vertices lacking one don't pull its mean
        // towards zero.
        if (v.normalPresent)
        {
            sum.normal = sum.normal + v.normal;
            ++normals;
        }
        if (v.tangentPresent)
        {
            sum.tangent = sum.tangent + v.tangent;
            ++tangents;
        }
        if (v.texcoord1Present)
        {
            sum.texcoord1 = sum.texcoord1 + v.texcoord1;
            ++uv1s;
        }
        if (v.texcoord2Present)
        {
            sum.texcoord2 = sum.texcoord2 + v.texcoord2;
            ++uv2s;
        }
        if (v.texcoord3Present)
        {
            sum.texcoord3 = sum.texcoord3 + v.texcoord3;
            ++uv3s;
        }
    }
    // Position, colour and `texcoord0` are divided by the full count, as they were summed without
    // a flag test.
    const float all = 1.0f / static_cast<float>(n);
    sum.position = sum.position * all;
    sum.color = Color{sum.color.r * all, sum.color.g * all, sum.color.b * all, sum.color.a * all};
    sum.texcoord0 = sum.texcoord0 * all;
    // A channel no vertex carries stays zero (its sum is zero and nothing is divided).
    if (normals > 0)
        sum.normal = sum.normal * (1.0f / static_cast<float>(normals));
    if (tangents > 0)
        sum.tangent = sum.tangent * (1.0f / static_cast<float>(tangents));
    if (uv1s > 0)
        sum.texcoord1 = sum.texcoord1 * (1.0f / static_cast<float>(uv1s));
    if (uv2s > 0)
        sum.texcoord2 = sum.texcoord2 * (1.0f / static_cast<float>(uv2s));
    if (uv3s > 0)
        sum.texcoord3 = sum.texcoord3 * (1.0f / static_cast<float>(uv3s));
    return sum;
}

ModelVertex ModelVertex::Blend(const ModelVertex& x, const ModelVertex& y, float weight)
{
    ModelVertex out(false);
    // A weight of 0 gives `x` and 1 gives `y` for the channels both carry. The weight isn't
    // clamped: 1.5 makes `f` -0.5 and extrapolates past `y`.
    const float f = 1.0f - weight;
    out.position = Lerp(x.position, y.position, f, weight);
    out.color = LerpColor(x.color, y.color, f, weight);
    out.texcoord0 = Lerp(x.texcoord0, y.texcoord0, f, weight);
    BlendOptional(out.normal, x.normal, x.normalPresent, y.normal, y.normalPresent, f, weight);
    BlendOptional(out.tangent, x.tangent, x.tangentPresent, y.tangent, y.tangentPresent, f, weight);
    BlendOptional(out.texcoord1, x.texcoord1, x.texcoord1Present, y.texcoord1, y.texcoord1Present, f, weight);
    BlendOptional(out.texcoord2, x.texcoord2, x.texcoord2Present, y.texcoord2, y.texcoord2Present, f, weight);
    BlendOptional(out.texcoord3, x.texcoord3, x.texcoord3Present, y.texcoord3, y.texcoord3Present, f, weight);
    return out;
}
} // namespace ZuvEvovado
