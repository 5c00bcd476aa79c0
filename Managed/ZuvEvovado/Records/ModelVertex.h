#pragma once
// ModelVertex: one vertex of an editable mesh with every channel an engine mesh can hold (position,
// colour, normal, tangent, four texture channels) and one flag per channel saying whether the
// channel was present where the record came from. The editing code averages a face's vertices,
// blends two when an edge is split, and writes the records back to a mesh.
//
// Equality is approximate: every component of every channel within 0.0001 (strictly), channels
// tested in field order, flags ignored; not-a-number equals nothing. The hash mixes the truncated
// thousandths of position, the first texture channel and normal (VectorHash), so it is cheap and
// coarse: records that compare equal across a thousandth step may hash apart.
//
// The arithmetic touches every component of every channel, flags untouched (a new record keeps
// its left operand's); Mean and Blend return records with every flag false. Division is a true
// float division (by zero: infinities or not-a-number, no failure).
//
// Values are copied; any thread may use them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"

namespace ZuvEvovado
{
// The tolerance of approximate vertex equality.
inline constexpr float kVertexEqualityTolerance = 0.0001f;

// Coarse hashes of floats and vectors: a float hashes as its value times 1000 truncated toward zero
// into an unsigned 64-bit integer, modulo 2147483647 (negative values and not-a-number give 0,
// values past the integer's range its largest value); vectors mix their components as
// h = 27, h = h * 29 + hash(component), in wrapping 32-bit arithmetic.
struct VectorHash
{
    static std::int32_t HashFloat(float x);
    static std::int32_t HashVector2(RazezAraruz::Vector2 v);
    static std::int32_t HashVector3(RazezAraruz::Vector3 v);
    static std::int32_t HashVector4(RazezAraruz::Vector4 v);
};

struct ModelVertex
{
    RazezAraruz::Vector3 position{0.0f, 0.0f, 0.0f};
    RazezAraruz::Color color{0.0f, 0.0f, 0.0f, 0.0f};
    RazezAraruz::Vector3 normal{0.0f, 0.0f, 0.0f};
    RazezAraruz::Vector4 tangent{0.0f, 0.0f, 0.0f, 0.0f};
    RazezAraruz::Vector2 texcoord0{0.0f, 0.0f};
    RazezAraruz::Vector2 texcoord1{0.0f, 0.0f};
    RazezAraruz::Vector4 texcoord2{0.0f, 0.0f, 0.0f, 0.0f};
    RazezAraruz::Vector4 texcoord3{0.0f, 0.0f, 0.0f, 0.0f};
    bool positionPresent = false;
    bool colorPresent = false;
    bool normalPresent = false;
    bool tangentPresent = false;
    bool texcoord0Present = false;
    bool texcoord1Present = false;
    bool texcoord2Present = false;
    bool texcoord3Present = false;

    // Every channel zero, every flag false.
    ModelVertex() = default;
    // Every channel zero, every flag the given value.
    explicit ModelVertex(bool present);

    bool ApproximatelyEquals(const ModelVertex& other) const;
    bool Equals(const ModelVertex& other) const { return ApproximatelyEquals(other); }
    std::int32_t GetHashCode() const;
    // The position's engine text, "(x.xx, y.yy, z.zz)".
    std::string ToText() const;

    void AddInPlace(const ModelVertex& other);
    void SubtractInPlace(const ModelVertex& other);
    void ScaleInPlace(float s);
    void DivideInPlace(float s);
    // Each channel divided by its length, or zero at a length at or below 0.00001.
    void NormalizeAll();

    // The average of the vertices (the listed ones when indices is given): position, colour and
    // first texture channel over all of them, each other channel over the vertices that carry it
    // (zero when none does). IndexOutOfRangeException for an index outside the vertices.
    static ModelVertex Mean(std::span<const ModelVertex> vertices,
                            const std::vector<std::int32_t>* indices = nullptr);
    // x * (1 - weight) + y * weight for position, colour and the first texture channel; each other
    // channel blended when both carry it, else taken from the one that does, else zero.
    static ModelVertex Blend(const ModelVertex& x, const ModelVertex& y, float weight);

    friend bool operator==(const ModelVertex& a, const ModelVertex& b) { return a.Equals(b); }
    friend ModelVertex operator+(ModelVertex a, const ModelVertex& b)
    {
        a.AddInPlace(b);
        return a;
    }
    friend ModelVertex operator-(ModelVertex a, const ModelVertex& b)
    {
        a.SubtractInPlace(b);
        return a;
    }
    friend ModelVertex operator*(ModelVertex a, float s)
    {
        a.ScaleInPlace(s);
        return a;
    }
    friend ModelVertex operator/(ModelVertex a, float s)
    {
        a.DivideInPlace(s);
        return a;
    }
};
} // namespace ZuvEvovado
