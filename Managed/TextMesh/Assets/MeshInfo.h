#pragma once
// TMP_MeshInfo: the geometry of one text for one material, as parallel arrays (positions, normals,
// tangents, two UV channels, colours, triangle indices) sized for a number of characters, and the
// engine mesh they are uploaded to.
//
// A character owns a fixed block: 4 vertices and 6 indices in the flat layout (corners bottom-left,
// top-left, top-right, bottom-right; triangles 0 1 2 and 2 3 0), 8 vertices and 36 indices in the
// volumetric one (front face, then back face, with the four sides between). At most 16,383 flat or
// 8,191 volumetric characters fit a mesh; larger sizes are reduced to that without a message.
//
// Construction fills every vertex with the initial colour, normal and tangent and uploads positions,
// normals, tangents and triangles. Resize keeps what fits; grown vertices have zero positions, UVs and
// colours. A shrinking resize uploads the triangles before the positions (and a growing one after
// them), so the mesh never holds indices past its vertices. UVs and colours are uploaded by the
// layout pass, never here.
//
// ReorderQuads with a list that is not a permutation of 0 .. count - 1, and SwapQuads with a quad
// outside the arrays, log one error and change nothing.
//
// A value record: copies share the arrays. The arrays live on the collector's heap, so a record is
// kept in a managed object, a managed array or on the stack. The mesh is destroyed by its owner.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
enum class VertexSortingOrder : std::int32_t
{
    AsLaidOut = 0,
    Reversed = 1,
};

inline constexpr std::int32_t kMaxFlatCharacters = 16383;
inline constexpr std::int32_t kMaxVolumetricCharacters = 8191;
// Centre (0, 0, 0), size of a 4K screen: the bounds a new text mesh starts with.
inline constexpr float kInitialBoundsWidth = 3840.0f;
inline constexpr float kInitialBoundsHeight = 2160.0f;

struct TMP_MeshInfo
{
    static constexpr RazezAraruz::Color32 s_InitialColor{255, 255, 255, 255};
    static constexpr RazezAraruz::Vector3 s_InitialNormal{0.0f, 0.0f, -1.0f};
    static constexpr RazezAraruz::Vector4 s_InitialTangent{-1.0f, 0.0f, 0.0f, 1.0f};

    // Flat layout. A null or destroyed mesh is replaced by a new one; a live one is cleared.
    void Construct(RazezAraruz::Mesh* inMesh, std::int32_t size);
    void Construct(RazezAraruz::Mesh* inMesh, std::int32_t size, bool isVolumetric);
    static TMP_MeshInfo Of(RazezAraruz::Mesh* inMesh, std::int32_t size, bool isVolumetric = false)
    {
        TMP_MeshInfo info{};
        info.Construct(inMesh, size, isVolumetric);
        return info;
    }

    void Resize(std::int32_t size) { Resize(size, false); }
    void Resize(std::int32_t size, bool isVolumetric);

    void ResetPositions() { ResetPositions(true); }
    void ResetPositions(bool uploadChanges);

    void ZeroUnusedPositions() { ZeroUnusedPositions(usedVertexCount, false); }
    void ZeroUnusedPositions(std::int32_t startIndex) { ZeroUnusedPositions(startIndex, false); }
    void ZeroUnusedPositions(std::int32_t startIndex, bool updateMesh);

    void ReorderQuads(VertexSortingOrder order);
    // sortingOrder: int[] of quad indices; entry i names the quad that moves to place i.
    void ReorderQuads(scripting::Array* sortingOrder);
    // src, dst: first vertices of two 4-vertex groups.
    void SwapQuads(std::int32_t src, std::int32_t dst);

    // The number of characters the arrays hold in a layout.
    std::int32_t CharacterCapacity(bool isVolumetric) const;

private:
    void UploadPositions();
    void UploadNormalsAndTangents();
    void UploadTriangles();

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_MeshInfo.members.inc"
};

// Bytes of mesh buffer a character takes in a layout (all seven arrays).
std::size_t MeshBytesPerCharacter(bool isVolumetric);
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_MeshInfo)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::VertexSortingOrder)
