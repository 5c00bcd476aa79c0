// The element selections of an editable mesh component and the faces, edges and vertices they derive.

#include "Managed/ZuvEvovado/Model/MeshSelection.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Managed/ZuvEvovado/Records/EdgeQueries.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

namespace ZuvEvovado
{
namespace
{
// With six faces, indexes 0 to 5 pass while -1 and 6 raise. The sign is tested first because a
// negative value cast to size_t would turn into a huge one.
MeshFace* FaceAt(std::span<MeshFace> faces, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= faces.size())
        RaiseIndexError(kSelectedFaceMessage);
    return &faces[static_cast<std::size_t>(index)];
}
} // namespace

// Keeps selection order and repeats: a selection of 2, 0, 2 gives three pointers, the first and
// last equal. The pointers aim into the mesh's own faces, so they must not outlive a replacement
// of those faces.
std::vector<MeshFace*> MeshSelection::FacesInSelection(EditableMesh& mesh)
{
    const std::span<MeshFace> faces = mesh.Faces();
    std::vector<MeshFace*> selected;
    for (std::int32_t index : mesh.SelectedFaces())
        selected.push_back(FaceAt(faces, index));
    return selected;
}

// Counts entries, not distinct faces: a face selected twice counts as two.
std::int32_t MeshSelection::CountSelectedFaces(EditableMesh& mesh)
{
    return static_cast<std::int32_t>(mesh.SelectedFaces().size());
}

std::int32_t MeshSelection::CountSelectedEdges(EditableMesh& mesh)
{
    return static_cast<std::int32_t>(mesh.SelectedEdges().size());
}

std::int32_t MeshSelection::CountSelectedVertices(EditableMesh& mesh)
{
    return static_cast<std::int32_t>(mesh.SelectedVertices().size());
}

// Returns a view, not a copy, so it should not be held across a change of selection.
std::span<const MeshEdge> MeshSelection::EdgesInSelection(EditableMesh& mesh)
{
    return mesh.SelectedEdges();
}

std::span<const std::int32_t> MeshSelection::VerticesInSelection(EditableMesh& mesh)
{
    return mesh.SelectedVertices();
}

// Compares addresses, not contents: a copy of a face, or null, gives -1.
std::int32_t MeshSelection::FaceIndexOf(EditableMesh& mesh, const MeshFace* face)
{
    const std::span<MeshFace> faces = mesh.Faces();
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (&faces[i] == face)
            return static_cast<std::int32_t>(i);
    return -1;
}

void MeshSelection::SelectFaces(EditableMesh& mesh, std::span<const std::int32_t> faceIndexes)
{
    // Every index is read before anything changes, so a bad one leaves the selection as it was.
    const std::span<MeshFace> faces = mesh.Faces();
    std::vector<std::int32_t> vertices;
    std::vector<MeshEdge> edges;
    for (std::int32_t index : faceIndexes)
    {
        MeshFace* face = FaceAt(faces, index);
        const std::span<const std::int32_t> distinct = face->DistinctIndexes();
        vertices.insert(vertices.end(), distinct.begin(), distinct.end());
        const std::span<const MeshEdge> perimeter = face->PerimeterEdges();
        edges.insert(edges.end(), perimeter.begin(), perimeter.end());
    }
    // The new lists are complete before this call, so indexes that view the current selection are
    // not read while it is being replaced.
    mesh.SetSelection(std::vector<std::int32_t>(faceIndexes.begin(), faceIndexes.end()), std::move(edges),
                      std::move(vertices));
}

// When every face is skipped, the empty list still goes through, and the selection is emptied
// rather than kept.
void MeshSelection::SelectFaces(EditableMesh& mesh, const std::vector<MeshFace*>* faces)
{
    if (faces == nullptr)
        RaiseMissingObject();
    std::vector<std::int32_t> indexes;
    for (const MeshFace* face : *faces)
    {
        const std::int32_t index = FaceIndexOf(mesh, face);
        if (index >= 0)
            indexes.push_back(index);
    }
    SelectFaces(mesh, indexes);
}

// Runs the whole selection through SelectFaces again so that edges and vertices are derived
// afresh. After an edge selection the face list is empty, so the result is this face alone and the
// former edges are gone.
void MeshSelection::SelectAnotherFace(EditableMesh& mesh, const MeshFace* face)
{
    const std::int32_t index = FaceIndexOf(mesh, face);
    if (index < 0)
        return;
    const std::span<const std::int32_t> current = mesh.SelectedFaces();
    std::vector<std::int32_t> indexes(current.begin(), current.end());
    indexes.push_back(index);
    SelectFaces(mesh, indexes);
}

// Selection 4, 7, 4 without face 4 becomes 7, 4. A face of the mesh that is not selected still
// leads to a fresh SelectFaces with the same indexes.
void MeshSelection::DeselectFace(EditableMesh& mesh, const MeshFace* face)
{
    const std::int32_t index = FaceIndexOf(mesh, face);
    if (index < 0)
        return;
    const std::span<const std::int32_t> current = mesh.SelectedFaces();
    std::vector<std::int32_t> indexes(current.begin(), current.end());
    const auto first = std::find(indexes.begin(), indexes.end(), index);
    if (first != indexes.end())
        indexes.erase(first);
    SelectFaces(mesh, indexes);
}

// The position counts entries of the selection, not faces of the mesh: with 5, 9 selected,
// position 1 drops face 9.
void MeshSelection::DeselectEntryAt(EditableMesh& mesh, std::int32_t position)
{
    const std::span<const std::int32_t> current = mesh.SelectedFaces();
    if (position < 0 || static_cast<std::size_t>(position) >= current.size())
        RaiseIndexError(kSelectedFaceMessage);
    std::vector<std::int32_t> indexes(current.begin(), current.end());
    indexes.erase(indexes.begin() + position);
    SelectFaces(mesh, indexes);
}

void MeshSelection::SelectEdges(EditableMesh& mesh, std::span<const MeshEdge> edges)
{
    mesh.SetSelection({}, std::vector<MeshEdge>(edges.begin(), edges.end()),
                      EdgeQueries::FlattenEdges(edges));
}

void MeshSelection::SelectVertices(EditableMesh& mesh, const std::vector<std::int32_t>* vertices)
{
    std::vector<std::int32_t> distinct;
    if (vertices != nullptr)
        distinct = DistinctIndexesOf(*vertices);
    mesh.SetSelection({}, {}, std::move(distinct));
}

// Clears the data directly instead of calling SetSelection, which is what the other setters end
// in.
void MeshSelection::DeselectAll(EditableMesh& mesh)
{
    EditableMeshData& data = mesh.Data();
    data.faceSelection.clear();
    data.edgeSelection.clear();
    data.vertexSelection.clear();
}
} // namespace ZuvEvovado
