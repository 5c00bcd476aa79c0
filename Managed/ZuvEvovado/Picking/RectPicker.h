#pragma once
// RectPicker: the vertices, faces or edges of modelled objects inside a screen rectangle as a camera
// sees them. The rectangle is in GUI units: origin at the top left, y downwards, the screen's pixels
// divided by `scale`. Containment is half-open (xMin <= x < xMax, yMin <= y < yMax).
//
// The geometric forms project every element and test it against the rectangle; with hidden
// elements removed they hand over to the rendered forms (vertices always, faces and edges when
// touching is enough), which draw the elements in id colours at (camera pixels / scale) and read
// the ids inside the rectangle back. Enclosed faces and edges with hidden elements removed stay
// geometric and drop what the component itself hides from the camera (a ray test).
//
// Results map each component to its picked elements: shared vertex group numbers, faces (by
// address in the component's face array) or edges (unordered vertex pairs). The geometric forms
// give every pickable component an entry, in sequence order; the rendered forms only components
// with something picked. Components whose `pickable` flag is clear never appear.
//
// The rendered forms scan the rectangle clipped to the texture: a rectangle reaching past the
// texture's left or bottom edge loses the part outside, it never shifts over columns or rows that
// lie outside it. A vertex or face id counts once; an edge needs two pixels in the window. A pixel
// nothing wrote (alpha 0: the render never reached the texture) is no id, so an empty picking
// image picks nothing rather than face 0.
//
// Errors reach the caller as managed exceptions: a missing camera, sequence or component is
// NullReferenceException; the same component twice ArgumentException.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/ZuvEvovado/Picking/PickParams.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"

namespace RazezAraruz
{
struct Camera;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct EditableMesh;
class MeshFace;

// A map from component to a set of elements that keeps its components in insertion order.
template <class Element, class Hash = std::hash<Element>>
class PickResult
{
public:
    using Set = std::unordered_set<Element, Hash>;

    // A new entry; ArgumentException when the component already has one.
    Set& Add(EditableMesh* mesh);
    Set& GetOrAdd(EditableMesh* mesh);
    const Set* Find(EditableMesh* mesh) const
    {
        const auto it = m_Positions.find(mesh);
        return it == m_Positions.end() ? nullptr : &m_Entries[it->second].second;
    }
    std::size_t Count() const { return m_Entries.size(); }
    const std::vector<std::pair<EditableMesh*, Set>>& Entries() const { return m_Entries; }

private:
    std::vector<std::pair<EditableMesh*, Set>> m_Entries;
    std::unordered_map<EditableMesh*, std::size_t> m_Positions;
};

using VertexPicks = PickResult<std::int32_t>;
using FacePicks = PickResult<MeshFace*>;
using EdgePicks = PickResult<MeshEdge, MeshEdgeHash>;

using MeshSequence = std::span<EditableMesh* const>;

struct RectPicker
{
    using Rect = RazezAraruz::Rect;

    static const PickParams standardParams;

    static VertexPicks RectVertices(RazezAraruz::Camera* camera, Rect rect, MeshSequence meshes,
                                    PickParams options, float scale);
    static FacePicks RectFaces(RazezAraruz::Camera* camera, Rect rect, MeshSequence meshes,
                               PickParams options, float scale);
    static EdgePicks RectEdges(RazezAraruz::Camera* camera, Rect rect, MeshSequence meshes,
                               PickParams options, float scale);

    static VertexPicks RectVerticesRendered(RazezAraruz::Camera* camera, Rect rect, MeshSequence meshes,
                                            bool depth, std::int32_t width, std::int32_t height);
    static FacePicks RectFacesRendered(RazezAraruz::Camera* camera, Rect rect, MeshSequence meshes,
                                       std::int32_t width, std::int32_t height);
    static EdgePicks RectEdgesRendered(RazezAraruz::Camera* camera, Rect rect, MeshSequence meshes,
                                       bool depth, std::int32_t width, std::int32_t height);

    // The ids inside the rectangle (clipped to the texture) of a picking image (rows bottom-up), in
    // first-seen order: each id once, or (edges) the ids other than black and white that cover more
    // than one pixel. Pixels of alpha 0 (nothing wrote them) carry no id.
    static std::vector<std::uint32_t> ScanIds(std::span<const RazezAraruz::Color32> pixels,
                                              std::int32_t width, std::int32_t height, Rect rect, bool edges);
    // The picking texture's size for a camera at a scale: (pixel width / scale, pixel height / scale).
    static std::pair<std::int32_t, std::int32_t> TextureSize(RazezAraruz::Camera* camera, float scale);
};
} // namespace ZuvEvovado
