#pragma once
// Small records that carry data between the modelling package's larger units:
//
// - PlanarTransform: a 2D offset, rotation (degrees) and scale. Applying it to a point adds the
//   offset only; rotation and scale are carried for the UV tools that read them.
// - IndexRange: an integer interval of a binary search, its middle truncated toward zero. The
//   arithmetic is done in 64 bits, so ranges spanning most of the 32-bit values neither overflow
//   nor split wrongly.
// - FaceVertexSet: a face with a list of its vertex indices, for the vertex-connection tools. Sets
//   are equal when they name the same face object (the indices take no part); the hash is the
//   set's own identity, not the face's. A set may have no index list at all.
//
// Text forms: "offset (x, y) rotation R° scale (x, y)", "[start, end] middle M",
// "<face text> : a, b, c".
//
// Errors reach the caller as managed exceptions: a missing set or a missing other set is
// NullReferenceException, an index no shared group holds KeyNotFoundException.
//
// Threads: the calling thread only (the text forms use the managed runtime's number formats).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

namespace ZuvEvovado
{
inline constexpr const char* kOffsetLabel = "offset ";
inline constexpr const char* kRotationLabel = " rotation ";
inline constexpr const char* kDegreeSign = "\xC2\xB0";
inline constexpr const char* kScaleLabel = " scale ";
inline constexpr const char* kFaceIndicesSeparator = " : ";
inline constexpr const char* kIndicesSeparator = ", ";

class PlanarTransform
{
public:
    RazezAraruz::Vector2 offset{0.0f, 0.0f};
    float rotation = 0.0f;
    RazezAraruz::Vector2 scale{1.0f, 1.0f};

    PlanarTransform() = default;
    PlanarTransform(RazezAraruz::Vector2 offsetValue, float rotationValue, RazezAraruz::Vector2 scaleValue)
        : offset(offsetValue), rotation(rotationValue), scale(scaleValue)
    {
    }

    RazezAraruz::Vector2 Apply(RazezAraruz::Vector2 p) const { return p + offset; }
    std::string ToText() const;
};

struct IndexRange
{
    std::int32_t start = 0;
    std::int32_t end = 0;

    constexpr IndexRange() = default;
    constexpr IndexRange(std::int32_t startValue, std::int32_t endValue) : start(startValue), end(endValue) {}

    constexpr bool CanSplit() const { return static_cast<std::int64_t>(end) - start > 1; }
    constexpr std::int32_t Middle() const
    {
        return static_cast<std::int32_t>(start + (static_cast<std::int64_t>(end) - start) / 2);
    }
    std::string ToText() const;
};

class FaceVertexSet
{
public:
    MeshFace* face = nullptr;
    IndexArray indices;

    FaceVertexSet() = default;
    FaceVertexSet(MeshFace* faceValue, IndexArray indicesValue)
        : face(faceValue), indices(std::move(indicesValue))
    {
    }

    bool HasSeveralIndices() const { return indices != nullptr && indices->size() > 1; }
    // The same face and, per shared group the indices reach (first reached first), the group's
    // first index.
    FaceVertexSet ToGroupRepresentatives(const GroupArray& groups) const;
    // Same face object; NullReferenceException for a missing other.
    bool Equals(const FaceVertexSet* other) const;
    std::size_t GetHashCode() const;
    std::string ToText() const;

    friend bool operator==(const FaceVertexSet& a, const FaceVertexSet& b) { return a.face == b.face; }
};

// The set's face; NullReferenceException for a missing set.
MeshFace* FaceOf(const FaceVertexSet* set);
// Every set's indices in list order (a set without a list adds none).
IndexList AllIndices(std::span<const FaceVertexSet> sets);
} // namespace ZuvEvovado
