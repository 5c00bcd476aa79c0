#pragma once
// MeshFace: one polygon of an editable mesh, a list of triangle indexes (three per triangle, in
// winding order) with the per-face settings the mesh compiler and the editing operations read. A
// face keeps two derived caches, its distinct indexes and its perimeter edges; replacing or
// reordering the index array rebuilds them, `ShiftIndexes` alone leaves them as they were, and a
// face whose caches are absent computes them on first use.
//
// FaceUvSettings holds a face's automatic UV projection settings (each face owns its own copy);
// SubmeshRecord is one submesh of the compiled mesh: a material, a topology and its indexes.
//
// Materials are held by the engine object's instance ID (kNoMaterial for none), so a face lives in
// ordinary memory without holding a managed reference; a face without a material counts as the
// default material that `BuildSubmeshes` is given.
//
// A 6-index face counts as a quad only when its four perimeter edges chain around four distinct
// corners: two triangles joined with opposite winding, or a degenerate pair, are triangles, so no
// -1 corner ever reaches an index buffer.
//
// Errors reach the caller as managed exceptions: the smallest index of no indexes is
// IndexOutOfRangeException, copying from a face without indexes NullReferenceException, an
// unsupported topology NotImplementedException.
//
// Threads: the calling thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"

namespace scripting
{
struct String;
} // namespace scripting

namespace RazezAraruz
{
struct Mesh;
} // namespace RazezAraruz

namespace ZuvEvovado
{
// An engine material by instance ID.
using MaterialId = std::int32_t;
inline constexpr MaterialId kNoMaterial = 0;

// The engine mesh topologies a submesh may have (the engine's values).
enum class MeshTopology : std::int32_t
{
    Triangles = 0,
    Quads = 2,
};

inline constexpr const char* kNotTrianglesText = "Index count is not a multiple of 3.";
inline constexpr const char* kUnsupportedTopologyMessage = "Submeshes are built as triangles or quads only.";

// How a face fills its UV bounds: fitted into the unit square keeping proportions, kept as
// projected, or each axis stretched to its size.
enum class UVFitMode : std::int32_t
{
    FitUnit = 0,
    Keep = 1,
    StretchAxes = 2,
};

// Where fitted UV bounds are pinned: horizontal left, centre or right, vertical top, middle or bottom,
// or not at all.
enum class Anchor : std::int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
    None = 9,
};

// A face's automatic UV settings: how its projected coordinates are filled, pinned, scaled,
// rotated (degrees, about the bounds centre), mirrored and offset. `localPivot` records the bounds
// centre the last transform left; a copy starts without it (and without the retired alignment and
// `localSize`, which the runtime only stores). Reset pins to the lower left, where construction
// pins nowhere.
struct FaceUvSettings
{
    bool useWorldSpace = false;
    bool mirrorU = false;
    bool mirrorV = false;
    bool exchangeUV = false;
    UVFitMode fitMode = UVFitMode::Keep;
    RazezAraruz::Vector2 scale{1.0f, 1.0f};
    RazezAraruz::Vector2 offset{0.0f, 0.0f};
    float rotation = 0.0f;
    std::int32_t retiredAlignment = 0;
    RazezAraruz::Vector2 localPivot{0.0f, 0.0f};
    RazezAraruz::Vector2 localSize{0.0f, 0.0f};
    Anchor anchor = Anchor::None;
    RazezAraruz::Vector2 groupVector{0.0f, 0.0f};

    FaceUvSettings() = default;
    FaceUvSettings(const FaceUvSettings& other);
    FaceUvSettings& operator=(const FaceUvSettings&) = default;

    void Reset();
    // "worldSpace: False, mirrorU: ..., localPivot: (0.00, 0.00)}" (labels and closing text ours).
    std::string ToText() const;
};

struct SubmeshRecord
{
    MaterialId m_Material = kNoMaterial;
    MeshTopology m_Topology = MeshTopology::Triangles;
    IndexList m_Indexes;

    SubmeshRecord(MaterialId material, MeshTopology topology, IndexList indexes)
        : m_Material(material), m_Topology(topology), m_Indexes(std::move(indexes))
    {
    }
    // Submesh `submesh` of an engine mesh: its indexes with the base vertex applied and its
    // topology (the engine's value, which may be one the compiler never builds). A missing mesh is
    // NullReferenceException; a submesh outside the mesh gets the engine mesh's logged errors and
    // reads as no triangles.
    SubmeshRecord(RazezAraruz::Mesh* mesh, std::int32_t submesh, MaterialId material);

    // "Submesh of 'NAME', Triangles, 6 indexes": the material's name, or "no material" when the ID
    // names no live material; the topology's engine name, or its number.
    std::string ToText() const;
};

// The corners of a quad.
using QuadCorners = std::array<std::int32_t, 4>;

class MeshFace
{
public:
    // All fields at their defaults: no indexes, texture group -1.
    MeshFace() = default;
    // Keeps the array; default UV settings, the given material (none by default).
    explicit MeshFace(IndexArray indexes, MaterialId material = kNoMaterial);
    MeshFace(IndexArray indexes, MaterialId material, const FaceUvSettings& uv, std::int32_t smoothGroup,
             std::int32_t textureGroup, std::int32_t elementGroup, bool manualUvs);
    // A face with a copy of the other's indexes; NullReferenceException when it has none.
    static MeshFace CopyOf(const MeshFace& other);

    const IndexArray& Indexes() const { return m_TriangleIndexes; }
    void SetIndexes(IndexArray indexes);
    std::int32_t IndexAt(std::int32_t position) const;
    std::span<const std::int32_t> DistinctIndexes();
    std::span<const MeshEdge> PerimeterEdges();

    std::int32_t SmoothGroup() const { return m_SmoothGroup; }
    void SetSmoothGroup(std::int32_t group) { m_SmoothGroup = group; }
    const FaceUvSettings& UvSettings() const { return m_UvSettings; }
    void SetUvSettings(const FaceUvSettings& uv) { m_UvSettings = uv; }
    MaterialId FaceMaterial() const { return m_FaceMaterial; }
    void SetFaceMaterial(MaterialId material) { m_FaceMaterial = material; }

    bool m_UvIsManual = false;
    std::int32_t m_ElementGroupId = 0;
    std::int32_t m_TextureGroupId = -1;

    // Everything but the texture group; the caches rebuilt.
    void CopyFrom(const MeshFace& other);
    void RefreshCaches();
    bool HasTriangles() const;
    std::vector<MeshEdge> AllTriangleEdges() const;
    void ShiftIndexes(std::int32_t amount);
    std::int32_t SmallestIndex() const;
    void ShiftIndexesToZero();
    void ReverseWinding();
    bool ContainsTriangleOf(std::span<const std::int32_t> indexes) const;
    bool TryGetQuad(QuadCorners& quad);
    // The quad's corners, or an empty list when the face is not one quad.
    std::vector<std::int32_t> ToQuad();
    MeshTopology GetIndexesForTopology(IndexList& indexes);
    std::string ToText() const;
    scripting::String* ToString() const;

private:
    const IndexList& IndexesOrRaise() const;

    IndexArray m_TriangleIndexes;
    std::vector<std::int32_t> m_DistinctIndexCache;
    std::vector<MeshEdge> m_PerimeterEdgeCache;
    bool m_HasCaches = false;
    std::int32_t m_SmoothGroup = 0;
    FaceUvSettings m_UvSettings;
    MaterialId m_FaceMaterial = kNoMaterial;
};

// The distinct values in order of first occurrence.
std::vector<std::int32_t> DistinctIndexesOf(std::span<const std::int32_t> indexes);
// The edges used by exactly one triangle, in first-insertion order, as their first triangle lists them.
std::vector<MeshEdge> PerimeterEdgesOf(std::span<const std::int32_t> indexes);
// Every face's indexes in face order.
IndexList AllIndexes(std::span<const MeshFace> faces);
// One submesh per material: quad submeshes first (when quads are preferred), then triangles, each
// in first-use order; faces without indexes are skipped, faces without a material use the default.
// NotImplementedException for a topology other than triangles or quads.
std::int32_t BuildSubmeshes(std::span<MeshFace> faces, std::vector<SubmeshRecord>& submeshes,
                            MeshTopology preferred, MaterialId defaultMaterial);
} // namespace ZuvEvovado
