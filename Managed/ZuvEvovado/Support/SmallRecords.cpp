/*
 * Builds the text forms of the small records and carries out the operations on face-and-index sets
 * that need more than a line. A set's index list is optional, and the functions here that read it
 * treat a missing list as an empty one. A missing set raises before anything is read from it,
 * while a missing face is accepted and has a text of its own.
 */
#include "Managed/ZuvEvovado/Support/SmallRecords.h"

#include <functional>

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Support/CollectionHelpers.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"

namespace ZuvEvovado
{
namespace
{
constexpr const char* kRangeOpen = "[";
constexpr const char* kRangeSeparator = ", ";
constexpr const char* kRangeMiddle = "] middle ";

std::string VectorText(RazezAraruz::Vector2 v)
{
    std::string text;
    scripting::StringToUtf8(v.ToString(), text);
    return text;
}
} // namespace

std::string PlanarTransform::ToText() const
{
    std::string angle;
    scripting::FormatSingle(rotation, "", angle);
    return kOffsetLabel + VectorText(offset) + kRotationLabel + angle + kDegreeSign + kScaleLabel +
           VectorText(scale);
}

std::string IndexRange::ToText() const
{
    // Start 3 and end 8 give "[3, 8] middle 5": half of the distance 5 truncates to 2.
    return kRangeOpen + std::to_string(start) + kRangeSeparator + std::to_string(end) + kRangeMiddle +
           std::to_string(Middle());
}

FaceVertexSet FaceVertexSet::ToGroupRepresentatives(const GroupArray& groups) const
{
    const std::span<const std::int32_t> own =
        indices != nullptr ? std::span<const std::int32_t>(*indices) : std::span<const std::int32_t>();
    // The result gets a new list of its own, empty rather than absent when this set has none; the
    // face pointer is shared.
    return FaceVertexSet(face, std::make_shared<IndexList>(GetFirstIndexPerGroup(groups, own)));
}

bool FaceVertexSet::Equals(const FaceVertexSet* other) const
{
    if (other == nullptr)
        RaiseMissingObject();
    return face == other->face;
}

std::size_t FaceVertexSet::GetHashCode() const
{
    return std::hash<const FaceVertexSet*>{}(this);
}

std::string FaceVertexSet::ToText() const
{
    std::string text = face != nullptr ? face->ToText() : std::string(kNullElementText);
    text += kFaceIndicesSeparator;
    if (indices != nullptr)
        text += JoinToText(*indices, kIndicesSeparator);
    return text;
}

MeshFace* FaceOf(const FaceVertexSet* set)
{
    if (set == nullptr)
        RaiseMissingObject();
    return set->face;
}

IndexList AllIndices(std::span<const FaceVertexSet> sets)
{
    // The lengths are summed first so that one allocation suffices: lists of 2, none and 3 reserve
    // 5.
    std::size_t total = 0;
    for (const FaceVertexSet& set : sets)
        total += set.indices != nullptr ? set.indices->size() : 0;
    IndexList all;
    all.reserve(total);
    for (const FaceVertexSet& set : sets)
        if (set.indices != nullptr)
            all.insert(all.end(), set.indices->begin(), set.indices->end());
    return all;
}
} // namespace ZuvEvovado
