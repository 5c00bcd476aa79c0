/*
 * Builds and edits the vertex and index arrays of a text mesh and hands them to the engine mesh. A
 * Layout chosen by the volumetric flag fixes how many vertices and indices a character takes, and
 * the construct, resize and capacity code derives its sizes from it. Construction and growth write
 * normals, tangents and indices through FillBlocks, then pass the arrays on with the Upload
 * methods. The reorder methods go through SwapQuads and change the arrays only, so the mesh shows
 * a new order after a later upload. Construct has to run first, since resizing and reordering work
 * on the arrays it allocates.
 */
#include "Managed/TextMesh/Assets/MeshInfo.h"

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilities.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Color32;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

struct Layout
{
    std::int32_t verticesPerCharacter;
    std::int32_t indicesPerCharacter;
    std::int32_t maxCharacters;
};

// The caps keep a full mesh at 16,383 * 4 = 65,532 or 8,191 * 8 = 65,528 vertices.
constexpr Layout kFlat{4, 6, kMaxFlatCharacters};
constexpr Layout kVolumetric{8, 36, kMaxVolumetricCharacters};

// Offsets inside one character's block; FillBlocks adds the character's first vertex to each.
constexpr std::int32_t kFlatPattern[6] = {0, 1, 2, 2, 3, 0};
// Front, left, right, top, bottom, back.
constexpr std::int32_t kVolumetricPattern[36] = {0, 1, 2, 2, 3, 0, 4, 5, 1, 1, 0, 4, 3, 2, 6, 6, 7, 3,
                                                 1, 5, 6, 6, 2, 1, 4, 0, 3, 3, 7, 4, 7, 6, 5, 5, 4, 7};

const Layout& LayoutOf(bool isVolumetric)
{
    return isVolumetric ? kVolumetric : kFlat;
}

// A negative size counts as zero, so lengths computed from the result are never negative. NewArray
// relies on that, because it converts its length to an unsigned type. In the flat layout 20,000
// gives 16,383 and -3 gives 0.
std::int32_t Clamped(std::int32_t size, const Layout& layout)
{
    if (size < 0)
        return 0;
    return size > layout.maxCharacters ? layout.maxCharacters : size;
}

template <class T>
scripting::Array* NewArray(std::int32_t length)
{
    return scripting::collections::NewStorage(scripting::collections::ElementClassOf<T>(),
                                              static_cast<std::size_t>(length));
}

template <class T>
T* Data(scripting::Array* array)
{
    return scripting::ArrayData<T>(array);
}

std::int32_t Length(const scripting::Array* array)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(array));
}

// Normals, tangents and the index block of characters first .. end - 1.
void FillBlocks(TMP_MeshInfo& info, const Layout& layout, std::int32_t first, std::int32_t end)
{
    const std::int32_t* pattern = layout.indicesPerCharacter == 6 ? kFlatPattern : kVolumetricPattern;
    Vector3* normals = Data<Vector3>(info.normals);
    Vector4* tangents = Data<Vector4>(info.tangents);
    std::int32_t* triangles = Data<std::int32_t>(info.triangles);
    for (std::int32_t c = first; c < end; ++c)
    {
        const std::int32_t v = c * layout.verticesPerCharacter;
        for (std::int32_t k = 0; k < layout.verticesPerCharacter; ++k)
        {
            normals[v + k] = TMP_MeshInfo::s_InitialNormal;
            tangents[v + k] = TMP_MeshInfo::s_InitialTangent;
        }
        // Vertices and indices advance by different steps: flat character 2 starts at vertex 8 and
        // index 12, and its block reads 8 9 10 10 11 8.
        std::int32_t* block = triangles + c * layout.indicesPerCharacter;
        for (std::int32_t k = 0; k < layout.indicesPerCharacter; ++k)
            block[k] = v + pattern[k];
    }
}

// Exchanges four consecutive elements. Nothing is tested here, so the caller has to check both
// ranges first.
template <class T>
void SwapRange(scripting::Array* array, std::int32_t a, std::int32_t b)
{
    T* data = Data<T>(array);
    for (std::int32_t k = 0; k < 4; ++k)
    {
        const T held = data[a + k];
        data[a + k] = data[b + k];
        data[b + k] = held;
    }
}

void LogError(const char* message)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(message));
}
} // namespace

void TMP_MeshInfo::Construct(RazezAraruz::Mesh* inMesh, std::int32_t size)
{
    Construct(inMesh, size, false);
}

void TMP_MeshInfo::Construct(RazezAraruz::Mesh* inMesh, std::int32_t size, bool isVolumetric)
{
    // A destroyed mesh can still be a non-null pointer, hence a liveness test instead of a null
    // test.
    if (!RazezAraruz::Object::IsAlive(inMesh))
    {
        inMesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
        inMesh->Construct();
    }
    else
        inMesh->Clear();
    mesh = inMesh;

    const Layout& layout = LayoutOf(isVolumetric);
    size = Clamped(size, layout);
    usedVertexCount = 0;
    const std::int32_t vertexCount = size * layout.verticesPerCharacter;
    vertices = NewArray<Vector3>(vertexCount);
    normals = NewArray<Vector3>(vertexCount);
    tangents = NewArray<Vector4>(vertexCount);
    texCoords0 = NewArray<Vector2>(vertexCount);
    texCoords1 = NewArray<Vector2>(vertexCount);
    vertexColors = NewArray<Color32>(vertexCount);
    triangles = NewArray<std::int32_t>(size * layout.indicesPerCharacter);

    Color32* colors = Data<Color32>(vertexColors);
    for (std::int32_t v = 0; v < vertexCount; ++v)
        colors[v] = s_InitialColor;
    FillBlocks(*this, layout, 0, size);

    // Positions go first: the mesh is empty at this point, and the indices refer to vertices it
    // must already hold.
    UploadPositions();
    UploadNormalsAndTangents();
    UploadTriangles();
    // The positions are all still zero and span no area, so the mesh gets a fixed starting extent.
    RazezAraruz::Bounds bounds{};
    bounds.Construct(Vector3{0.0f, 0.0f, 0.0f}, Vector3{kInitialBoundsWidth, kInitialBoundsHeight, 0.0f});
    mesh->set_bounds(bounds);
}

// The layout has to be the one the arrays were built with: blocks that fit are carried over as
// they are, and only added ones are filled.
void TMP_MeshInfo::Resize(std::int32_t size, bool isVolumetric)
{
    const Layout& layout = LayoutOf(isVolumetric);
    size = Clamped(size, layout);
    // Taken before the arrays are replaced; afterwards the length would give the new size and the
    // added blocks would stay unfilled.
    const std::int32_t previous = Length(vertices) / layout.verticesPerCharacter;
    const std::int32_t vertexCount = size * layout.verticesPerCharacter;

    vertices = utilitiesdetail::CopyResized<Vector3>(vertices, vertexCount);
    normals = utilitiesdetail::CopyResized<Vector3>(normals, vertexCount);
    tangents = utilitiesdetail::CopyResized<Vector4>(tangents, vertexCount);
    texCoords0 = utilitiesdetail::CopyResized<Vector2>(texCoords0, vertexCount);
    texCoords1 = utilitiesdetail::CopyResized<Vector2>(texCoords1, vertexCount);
    vertexColors = utilitiesdetail::CopyResized<Color32>(vertexColors, vertexCount);
    triangles = utilitiesdetail::CopyResized<std::int32_t>(triangles, size * layout.indicesPerCharacter);

    // An equal size takes this path too, as there is no new block to fill.
    if (size <= previous)
    {
        // Indices first: the mesh never holds an index past its vertices.
        UploadTriangles();
        UploadPositions();
        UploadNormalsAndTangents();
        return;
    }
    // Growing from 10 to 16 flat characters fills characters 10 to 15: vertices 40 to 63 and
    // indices 60 to 95.
    FillBlocks(*this, layout, previous, size);
    UploadPositions();
    UploadNormalsAndTangents();
    UploadTriangles();
}

// Accepts a record without arrays. The whole vertex array is cleared, not just the used part, and
// the used count returns to 0.
void TMP_MeshInfo::ResetPositions(bool uploadChanges)
{
    if (vertices == nullptr)
        return;
    Vector3* positions = Data<Vector3>(vertices);
    const std::int32_t length = Length(vertices);
    for (std::int32_t v = 0; v < length; ++v)
        positions[v] = Vector3{0.0f, 0.0f, 0.0f};
    usedVertexCount = 0;
    if (uploadChanges)
        UploadPositions();
}

// Collapses the vertices from startIndex to the end: a quad with all corners at one point has no
// area, so leftover characters vanish while the arrays keep their size. A start at or past the end
// does nothing, not even the upload.
void TMP_MeshInfo::ZeroUnusedPositions(std::int32_t startIndex, bool updateMesh)
{
    const std::int32_t length = Length(vertices);
    if (startIndex < 0)
        startIndex = 0;
    if (startIndex >= length)
        return;
    Vector3* positions = Data<Vector3>(vertices);
    for (std::int32_t v = startIndex; v < length; ++v)
        positions[v] = Vector3{0.0f, 0.0f, 0.0f};
    if (updateMesh)
        UploadPositions();
}

void TMP_MeshInfo::ReorderQuads(VertexSortingOrder order)
{
    if (order != VertexSortingOrder::Reversed)
        return;
    // Rounds down: with 22 used vertices 5 quads are reversed and the last 2 vertices stay put.
    const std::int32_t quads = usedVertexCount / 4;
    for (std::int32_t i = 0; i < quads; ++i)
    {
        const std::int32_t src = 4 * i;
        const std::int32_t dst = 4 * (quads - 1 - i);
        // Swapping only in the first half keeps the second half of the loop from undoing it. With
        // 5 quads, vertices 0 and 16 change places, then 4 and 12; the middle quad stays.
        if (src < dst)
            SwapQuads(src, dst);
    }
}

void TMP_MeshInfo::ReorderQuads(scripting::Array* sortingOrder)
{
    const std::int32_t count = Length(sortingOrder);
    // An empty list, or one naming more quads than the arrays hold, is ignored without a message.
    if (count <= 0 || Length(vertices) < count * 4)
        return;
    const std::int32_t* order = Data<std::int32_t>(sortingOrder);
    // Following the chain below is only sound over a permutation.
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::int32_t quad = order[i];
        if (quad < 0 || quad >= count || seen[static_cast<std::size_t>(quad)])
        {
            LogError(kReorderNotPermutationMessage);
            return;
        }
        seen[static_cast<std::size_t>(quad)] = true;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::int32_t src = order[i];
        // Places below i are final, and the quad that once stood there was swapped to the place
        // its entry names, so the chain leads to where it is now. For order {2, 0, 1} over quads A
        // B C: place 0 swaps with 2, giving C B A; place 1 follows 0 to 2 and swaps, giving C A B;
        // place 2 follows 1, 0, 2 and is already right.
        while (src < i)
            src = order[src];
        if (src != i)
            SwapQuads(4 * src, 4 * i);
    }
}

// Normals, tangents and indices stay where they are: FillBlocks writes the same normal and tangent
// to each vertex, and the index pattern depends on the place, not on the character.
void TMP_MeshInfo::SwapQuads(std::int32_t src, std::int32_t dst)
{
    std::int32_t shortest = Length(vertices);
    for (const scripting::Array* array : {texCoords0, texCoords1, vertexColors})
        shortest = Length(array) < shortest ? Length(array) : shortest;
    // Comparing with shortest - 4 avoids adding to src or dst, which could overflow. It also
    // rejects every index when an array has fewer than 4 elements.
    if (src < 0 || dst < 0 || src > shortest - 4 || dst > shortest - 4)
    {
        LogError(kSwapQuadsOutOfRangeMessage);
        return;
    }
    SwapRange<Vector3>(vertices, src, dst);
    SwapRange<Vector2>(texCoords0, src, dst);
    SwapRange<Vector2>(texCoords1, src, dst);
    SwapRange<Color32>(vertexColors, src, dst);
}

// The same 40 vertices count as 10 flat or 5 volumetric characters.
std::int32_t TMP_MeshInfo::CharacterCapacity(bool isVolumetric) const
{
    return Length(vertices) / LayoutOf(isVolumetric).verticesPerCharacter;
}

// The owner may have destroyed the mesh while this record still exists; the arrays stay usable and
// the upload is skipped.
void TMP_MeshInfo::UploadPositions()
{
    if (RazezAraruz::Object::IsAlive(mesh))
        mesh->set_vertices(vertices);
}

void TMP_MeshInfo::UploadNormalsAndTangents()
{
    if (!RazezAraruz::Object::IsAlive(mesh))
        return;
    mesh->set_normals(normals);
    mesh->set_tangents(tangents);
}

void TMP_MeshInfo::UploadTriangles()
{
    if (RazezAraruz::Object::IsAlive(mesh))
        mesh->set_triangles(triangles);
}

std::size_t MeshBytesPerCharacter(bool isVolumetric)
{
    const Layout& layout = LayoutOf(isVolumetric);
    // With 4-byte floats this is 24 + 16 + 16 + 4 = 60 bytes, so a flat character takes 4 * 60 + 6
    // * 4 = 264 bytes and a volumetric one 8 * 60 + 36 * 4 = 624.
    const std::size_t perVertex =
        2 * sizeof(Vector3) + sizeof(Vector4) + 2 * sizeof(Vector2) + sizeof(Color32);
    return static_cast<std::size_t>(layout.verticesPerCharacter) * perVertex +
           static_cast<std::size_t>(layout.indicesPerCharacter) * sizeof(std::int32_t);
}
} // namespace TextMesh

using TextMesh::TMP_MeshInfo;
using TextMesh::VertexSortingOrder;

SCRIPTING_VALUE_TYPE(VertexSortingOrder, TextMesh::kTextMeshUtilityNamespace, "VertexSortingOrder",
                     TextMesh::kTextMeshUtilityFileName)
{
}

namespace TextMesh
{
// The header includes the same member list for the declarations, and the registration below
// includes it again, so a member is added or changed in that one list.
#define SCRIPTING_MEMBERS_DEFINE TMP_MeshInfo
#include "Managed/TextMesh/Assets/TMP_MeshInfo.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(TMP_MeshInfo, TextMesh::kTextMeshUtilityNamespace, "TMP_MeshInfo",
                     TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Assets/TMP_MeshInfo.members.inc"
}
