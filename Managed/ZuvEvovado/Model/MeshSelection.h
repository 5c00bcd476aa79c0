#pragma once
// MeshSelection: the face, edge and vertex selections of an editable mesh component. Selecting
// faces derives the edges (each face's perimeter edges, faces in selection order) and the vertices
// (each face's distinct vertices, concatenated); selecting edges derives the vertices (both ends of
// every edge, in order); selecting vertices keeps the distinct ones and clears the rest. Every
// setter raises the component's selection notification once; DeselectAll raises none.
//
// Faces are found in the component's faces by identity; a face that is not one of them is skipped.
// Selections may repeat faces and vertices, and nothing checks them against the mesh until the faces
// are read: a selected face outside the faces is IndexOutOfRangeException, from SelectFaces before
// any selection changes. A missing face list is NullReferenceException.
//
// Threads: the main thread; the notification's add and remove are safe from any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "Managed/ZuvEvovado/Records/MeshEdge.h"

namespace ZuvEvovado
{
struct EditableMesh;
class MeshFace;

inline constexpr const char* kSelectedFaceMessage = "A selected face is not one of the mesh's faces.";

struct MeshSelection
{
    static std::vector<MeshFace*> FacesInSelection(EditableMesh& mesh);
    static std::int32_t CountSelectedFaces(EditableMesh& mesh);
    static std::int32_t CountSelectedEdges(EditableMesh& mesh);
    static std::int32_t CountSelectedVertices(EditableMesh& mesh);
    static std::span<const MeshEdge> EdgesInSelection(EditableMesh& mesh);
    static std::span<const std::int32_t> VerticesInSelection(EditableMesh& mesh);

    static void SelectFaces(EditableMesh& mesh, std::span<const std::int32_t> faceIndexes);
    static void SelectFaces(EditableMesh& mesh, const std::vector<MeshFace*>* faces);
    // Appends the face (again, when it is already selected).
    static void SelectAnotherFace(EditableMesh& mesh, const MeshFace* face);
    // Drops the face's first entry.
    static void DeselectFace(EditableMesh& mesh, const MeshFace* face);
    // Drops the entry at the position; IndexOutOfRangeException outside the face selection.
    static void DeselectEntryAt(EditableMesh& mesh, std::int32_t position);
    static void SelectEdges(EditableMesh& mesh, std::span<const MeshEdge> edges);
    // None clears the vertices as an empty list does.
    static void SelectVertices(EditableMesh& mesh, const std::vector<std::int32_t>* vertices);
    static void DeselectAll(EditableMesh& mesh);

    // The position of the face among the mesh's faces, -1 when it is not one of them.
    static std::int32_t FaceIndexOf(EditableMesh& mesh, const MeshFace* face);
};
} // namespace ZuvEvovado
