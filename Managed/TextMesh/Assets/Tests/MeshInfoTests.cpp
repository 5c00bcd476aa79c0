// The text mesh buffers: capacities and initial contents, growth and shrinking with their uploads,
// position resets, quad reordering and the refused reorders and swaps.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Assets/MeshInfo.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color32;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using TextMesh::TMP_MeshInfo;
using TextMesh::VertexSortingOrder;
using TextMeshMeshInfoTest = UITest;

// A typed view of the array's elements. T has to be the array's real element type, as nothing here
// checks it; a wrong one would read with the wrong stride.
template <class T>
T* Data(scripting::Array* array)
{
    return scripting::ArrayData<T>(array);
}

// Signed, so that lengths compare directly with the signed counts in the case tables and with the
// mesh's own counts.
std::int32_t Length(scripting::Array* array)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(array));
}

// Counts errors, asserts and exceptions. Warnings and plain messages are left out, so a result of
// 0 does not mean that nothing was logged.
std::size_t Errors(const LogCapture& logs)
{
    std::size_t count = 0;
    for (const CapturedLogEntry& entry : logs.entries())
        count +=
            entry.type == kLogTypeError || entry.type == kLogTypeAssert || entry.type == kLogTypeException;
    return count;
}

// Vertex v gets position (v, 2v, 3v), UVs (v, -v) and (-v, v) and colour (v, v, v, v), so a moved
// vertex shows where it came from.
void Mark(TMP_MeshInfo& info, std::int32_t count)
{
    // The count must not exceed the vertex arrays' length. Normals and tangents get no mark, since
    // they are the same for every vertex.
    for (std::int32_t v = 0; v < count; ++v)
    {
        const auto f = static_cast<float>(v);
        // A byte holds marks up to 255 and wraps after that. The largest count used here is 40, so
        // the colours stay distinct.
        const auto b = static_cast<std::uint8_t>(v);
        Data<Vector3>(info.vertices)[v] = Vector3{f, 2 * f, 3 * f};
        Data<Vector2>(info.texCoords0)[v] = Vector2{f, -f};
        Data<Vector2>(info.texCoords1)[v] = Vector2{-f, f};
        Data<Color32>(info.vertexColors)[v] = Color32{b, b, b, b};
    }
}

// The mark vertex v carries now, -1 when its four channels disagree.
std::int32_t MarkAt(TMP_MeshInfo& info, std::int32_t v)
{
    const Vector3 p = Data<Vector3>(info.vertices)[v];
    const Vector2 uv0 = Data<Vector2>(info.texCoords0)[v];
    const Vector2 uv1 = Data<Vector2>(info.texCoords1)[v];
    const Color32 c = Data<Color32>(info.vertexColors)[v];
    // The position's x is the reference the other channels are held against. The marks are small
    // whole numbers, which a float holds exactly, so comparing with == is sound.
    const auto m = static_cast<std::int32_t>(p.x);
    // Vertex 0 is written with -0.0 in places, which compares equal to 0. A vertex cleared to
    // zeros also reads as mark 0, so one mark of 0 does not prove that vertex 0 is there;
    // QuadOrder can tell, because it wants 1, 2 and 3 to follow.
    const bool agree = p.y == 2.0f * p.x && p.z == 3.0f * p.x && uv0.x == p.x && uv0.y == -p.x &&
                       uv1.x == -p.x && uv1.y == p.x && c.r == static_cast<std::uint8_t>(m) && c.a == c.r;
    return agree ? m : -1;
}

// The quad (first-vertex mark / 4) at each place of the first `quads` places; -1 for a torn quad.
std::vector<std::int32_t> QuadOrder(TMP_MeshInfo& info, std::int32_t quads)
{
    std::vector<std::int32_t> order;
    for (std::int32_t q = 0; q < quads; ++q)
    {
        const std::int32_t first = MarkAt(info, 4 * q);
        // A quad is whole when it starts on a multiple of 4 and its vertices follow in order:
        // marks 8, 9, 10, 11 give quad 2, while 8, 9, 2, 3 or 9, 10, 11, 12 give -1.
        bool whole = first >= 0 && first % 4 == 0;
        for (std::int32_t k = 1; k < 4 && whole; ++k)
            whole = MarkAt(info, 4 * q + k) == first + k;
        order.push_back(whole ? first / 4 : -1);
    }
    return order;
}

// Builds the managed index array that ReorderQuads takes. An empty vector gives an array of length
// 0, which is a different input from null.
scripting::Array* IntArray(const std::vector<std::int32_t>& values)
{
    scripting::Array* array = scripting::collections::NewStorage(
        scripting::collections::ElementClassOf<std::int32_t>(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        Data<std::int32_t>(array)[i] = values[i];
    return array;
}

// Each case checks the managed arrays and the mesh they were uploaded to, so a size that is right
// in one and wrong in the other is caught.
TEST_F(TextMeshMeshInfoTest, ConstructionCapsTheSizeAndFillsEveryBlock)
{
    struct Case
    {
        const char* name;
        std::int32_t size;
        bool volumetric;
        std::int32_t vertices;
        std::int32_t indices;
    };
    // Flat text takes 4 vertices and 6 indices a character, volumetric text 8 and 36. The caps are
    // 16383 and 8191 characters: 16383 * 4 = 65532 and 16383 * 6 = 98298, 8191 * 8 = 65528 and
    // 8191 * 36 = 294876. One more character would need 65536 vertices in either layout. A
    // negative size counts as 0.
    const Case cases[] = {
        {"flat above the cap", 20000, false, 65532, 98298},
        {"volumetric above the cap", 9000, true, 65528, 294876},
        {"flat, two characters", 2, false, 8, 12},
        {"volumetric, two characters", 2, true, 16, 72},
        {"empty", 0, false, 0, 0},
        {"negative", -3, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        // Given no mesh, Of makes one, which the test then has to destroy at the end of each case.
        TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, c.size, c.volumetric);
        ASSERT_TRUE(RazezAraruz::Object::IsAlive(info.mesh));
        EXPECT_EQ(info.usedVertexCount, 0);
        for (scripting::Array* array : {info.vertices, info.normals, info.tangents, info.texCoords0,
                                        info.texCoords1, info.vertexColors})
            EXPECT_EQ(Length(array), c.vertices);
        EXPECT_EQ(Length(info.triangles), c.indices);
        EXPECT_EQ(info.mesh->get_vertexCount(), c.vertices);
        EXPECT_EQ(Length(info.mesh->get_triangles()), c.indices);
        // All positions are still zero, so a size of 3840 by 2160 cannot have been computed from
        // the vertices: the bounds are set outright, and also for a mesh without vertices.
        const RazezAraruz::Bounds bounds = info.mesh->get_bounds();
        EXPECT_EQ(bounds.get_center().x, 0.0f);
        EXPECT_EQ(bounds.get_size().x, 3840.0f);
        EXPECT_EQ(bounds.get_size().y, 2160.0f);
        EXPECT_EQ(bounds.get_size().z, 0.0f);
        EXPECT_EQ(Errors(logs), 0u);

        const std::int32_t perCharacter = c.volumetric ? 8 : 4;
        // Assertions rather than expectations, as one wrong fill would otherwise be reported up to
        // 65532 times.
        for (std::int32_t v = 0; v < c.vertices; ++v)
        {
            const Color32 color = Data<Color32>(info.vertexColors)[v];
            const Vector3 normal = Data<Vector3>(info.normals)[v];
            const Vector4 tangent = Data<Vector4>(info.tangents)[v];
            const Vector3 position = Data<Vector3>(info.vertices)[v];
            ASSERT_TRUE(color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255) << v;
            ASSERT_TRUE(normal.x == 0 && normal.y == 0 && normal.z == -1) << v;
            ASSERT_TRUE(tangent.x == -1 && tangent.y == 0 && tangent.z == 0 && tangent.w == 1) << v;
            ASSERT_TRUE(position.x == 0 && position.y == 0 && position.z == 0) << v;
        }
        // The last block's indices point at its own vertices in the layout's pattern.
        if (c.indices > 0)
        {
            // With two volumetric characters there are 16 / 8 = 2 blocks, the last one starts at
            // vertex 8, and its indices start at 72 - 36 = 36. Checking the last block shows that
            // the vertex offset was carried through all the blocks before it.
            const std::int32_t blocks = c.vertices / perCharacter;
            const std::int32_t v = (blocks - 1) * perCharacter;
            const std::int32_t* last =
                Data<std::int32_t>(info.triangles) + c.indices - (c.volumetric ? 36 : 6);
            if (c.volumetric)
            {
                // Twelve triangles over the block's eight vertices, two for each of six faces. The
                // first six indices are the flat pattern. The order inside a triangle sets which
                // way it faces, so the comparison is exact and not by set.
                const std::vector<std::int32_t> expected = {0, 1, 2, 2, 3, 0, 4, 5, 1, 1, 0, 4,
                                                            3, 2, 6, 6, 7, 3, 1, 5, 6, 6, 2, 1,
                                                            4, 0, 3, 3, 7, 4, 7, 6, 5, 5, 4, 7};
                for (std::size_t k = 0; k < expected.size(); ++k)
                    EXPECT_EQ(last[k], v + expected[k]) << k;
            }
            else
            {
                const std::int32_t expected[] = {0, 1, 2, 2, 3, 0};
                for (std::size_t k = 0; k < 6; ++k)
                    EXPECT_EQ(last[k], v + expected[k]) << k;
            }
        }
        RazezAraruz::Object::DestroyImmediate(info.mesh);
    }
}

// A vertex takes 12 + 12 + 16 + 8 + 8 + 4 = 60 bytes over its six arrays. Flat: 4 * 60 + 6 * 4 =
// 264. Volumetric: 8 * 60 + 36 * 4 = 624. Adding a vertex channel or changing an element type
// changes both numbers.
TEST_F(TextMeshMeshInfoTest, ACharacterTakesItsBlockOfBytes)
{
    EXPECT_EQ(TextMesh::MeshBytesPerCharacter(false), 264u);
    EXPECT_EQ(TextMesh::MeshBytesPerCharacter(true), 624u);
    for (const bool volumetric : {false, true})
    {
        SCOPED_TRACE(volumetric ? "volumetric" : "flat");
        // Ten characters are well below both caps, so the total is exactly ten times the figure
        // for one character.
        TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, 10, volumetric);
        const std::size_t bytes = scripting::ArrayLength(info.vertices) * sizeof(Vector3) +
                                  scripting::ArrayLength(info.normals) * sizeof(Vector3) +
                                  scripting::ArrayLength(info.tangents) * sizeof(Vector4) +
                                  scripting::ArrayLength(info.texCoords0) * sizeof(Vector2) +
                                  scripting::ArrayLength(info.texCoords1) * sizeof(Vector2) +
                                  scripting::ArrayLength(info.vertexColors) * sizeof(Color32) +
                                  scripting::ArrayLength(info.triangles) * sizeof(std::int32_t);
        EXPECT_EQ(bytes, 10 * TextMesh::MeshBytesPerCharacter(volumetric));
        RazezAraruz::Object::DestroyImmediate(info.mesh);
    }
}

// Both infos share one mesh, which the test made and destroys once. After the second call only the
// second info describes what the mesh holds.
TEST_F(TextMeshMeshInfoTest, AGivenMeshIsClearedAndKept)
{
    auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    mesh->Construct();
    TMP_MeshInfo first = TMP_MeshInfo::Of(mesh, 5);
    EXPECT_EQ(mesh->get_vertexCount(), 20);
    // Going from 20 vertices to 8 needs the clearing: the 30 indices of the first layout point as
    // far as vertex 19 and would not fit the new vertices.
    TMP_MeshInfo second = TMP_MeshInfo::Of(mesh, 2);
    EXPECT_EQ(second.mesh, mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 8);
    EXPECT_EQ(Length(mesh->get_triangles()), 12);
    EXPECT_NE(first.vertices, second.vertices) << "new arrays for the new size";
    RazezAraruz::Object::DestroyImmediate(mesh);
}

// Ten characters are 40 vertices and 60 indices, twelve are 48 and 72. The used count is still 0
// from construction, yet all 40 marks must survive the growth, so what is kept does not depend on
// that count.
TEST_F(TextMeshMeshInfoTest, GrowingKeepsTheUsedPartAndShrinkingUploadsIndicesFirst)
{
    TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, 10);
    Mark(info, 40);
    LogCapture logs;
    info.Resize(12);
    ASSERT_EQ(Length(info.vertices), 48);
    ASSERT_EQ(Length(info.triangles), 72);
    for (std::int32_t v = 0; v < 40; ++v)
        ASSERT_EQ(MarkAt(info, v), v);
    // The added vertices get the standard normals and tangents, but their colours stay at zero,
    // unlike the opaque white that construction gives.
    for (std::int32_t v = 40; v < 48; ++v)
    {
        const Vector3 p = Data<Vector3>(info.vertices)[v];
        const Color32 c = Data<Color32>(info.vertexColors)[v];
        const Vector3 n = Data<Vector3>(info.normals)[v];
        const Vector4 t = Data<Vector4>(info.tangents)[v];
        EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0) << v;
        EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0) << "grown colours are clear: " << v;
        EXPECT_TRUE(n.z == -1 && t.x == -1 && t.w == 1) << v;
    }
    // The two new blocks start at index 10 * 6 = 60 and point at vertices 40 to 43 and 44 to 47.
    const std::int32_t expected[] = {40, 41, 42, 42, 43, 40, 44, 45, 46, 46, 47, 44};
    for (std::int32_t k = 0; k < 12; ++k)
        EXPECT_EQ(Data<std::int32_t>(info.triangles)[60 + k], expected[k]);
    EXPECT_EQ(info.mesh->get_vertexCount(), 48);
    EXPECT_EQ(Length(info.mesh->get_triangles()), 72);

    // The mesh still holds 72 indices reaching up to vertex 47, so the order of the two uploads
    // matters in this direction.
    info.Resize(10);
    EXPECT_EQ(Length(info.vertices), 40);
    EXPECT_EQ(Length(info.triangles), 60);
    EXPECT_EQ(info.mesh->get_vertexCount(), 40);
    EXPECT_EQ(Length(info.mesh->get_triangles()), 60);
    // Positions before indices would have left the 48-vertex indices over 40 vertices for a moment.
    EXPECT_EQ(Errors(logs), 0u);
    RazezAraruz::Object::DestroyImmediate(info.mesh);
}

// A resize past a layout's character limit stops at the limit without a message, growing or not;
// the grown blocks up to the limit still get their index pattern.
TEST_F(TextMeshMeshInfoTest, ResizingAboveTheCapStopsAtTheCap)
{
    struct Case
    {
        const char* name;
        std::int32_t from;
        std::int32_t to;
        bool volumetric;
        std::int32_t vertices;
        std::int32_t indices;
    };
    // In the second case the size is already at the cap, so 16384 is cut to 16383 and the size
    // stays as it was. The last case asks for exactly the volumetric cap, which must be granted in
    // full.
    const Case cases[] = {
        {"flat, growing past the cap", 4, 20000, false, 65532, 98298},
        {"flat, from the cap to above it", 16383, 16384, false, 65532, 98298},
        {"volumetric, growing past the cap", 4, 9000, true, 65528, 294876},
        {"volumetric, at the cap exactly", 2, 8191, true, 65528, 294876},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, c.from, c.volumetric);
        // The capture starts after construction, so only what Resize logs is counted.
        LogCapture logs;
        info.Resize(c.to, c.volumetric);
        for (scripting::Array* array : {info.vertices, info.normals, info.tangents, info.texCoords0,
                                        info.texCoords1, info.vertexColors})
            EXPECT_EQ(Length(array), c.vertices);
        EXPECT_EQ(Length(info.triangles), c.indices);
        EXPECT_EQ(info.mesh->get_vertexCount(), c.vertices);
        EXPECT_EQ(Length(info.mesh->get_triangles()), c.indices);
        // Stricter than Errors(): a warning or a plain message would fail it too.
        EXPECT_TRUE(logs.entries().empty()) << "the cap is silent";
        const std::int32_t perCharacter = c.volumetric ? 8 : 4;
        const std::int32_t perBlock = c.volumetric ? 36 : 6;
        const std::int32_t lastVertex = c.vertices - perCharacter;
        const std::int32_t* last = Data<std::int32_t>(info.triangles) + c.indices - perBlock;
        // Both index patterns begin 0, 1, 2, so the same two checks serve both layouts. For the
        // flat cap the last block starts at vertex 65532 - 4 = 65528, for the volumetric one at
        // 65528 - 8 = 65520.
        EXPECT_EQ(last[0], lastVertex) << "the last block points at its own vertices";
        EXPECT_EQ(last[2], lastVertex + 2);
        RazezAraruz::Object::DestroyImmediate(info.mesh);
    }
}
// The arrays and the mesh are separate copies of the positions. The test reads both after each
// reset to see which of them changed.
TEST_F(TextMeshMeshInfoTest, ResetsZeroPositionsAndUploadOnlyWhenAsked)
{
    TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, 3);
    Mark(info, 12);
    info.usedVertexCount = 8;
    // Uploads the marked positions, so vertex 5 of the mesh has x = 5 until some reset uploads
    // zeros over it.
    info.mesh->set_vertices(info.vertices);

    // Without arguments the zeroing starts at the used count: vertices 8 to 11 are cleared and 0
    // to 7 keep their marks.
    info.ZeroUnusedPositions();
    for (std::int32_t v = 0; v < 12; ++v)
        EXPECT_EQ(Data<Vector3>(info.vertices)[v].x, v < 8 ? static_cast<float>(v) : 0.0f) << v;
    info.ZeroUnusedPositions(12, true); // at the end: nothing to do

    // Clears the whole array, the used part included, and sets the used count back to 0.
    info.ResetPositions(false);
    EXPECT_EQ(info.usedVertexCount, 0);
    for (std::int32_t v = 0; v < 12; ++v)
        EXPECT_EQ(Data<Vector3>(info.vertices)[v].x, 0.0f) << v;
    scripting::Array* uploaded = info.mesh->get_vertices();
    ASSERT_EQ(Length(uploaded), 12);
    EXPECT_EQ(Data<Vector3>(uploaded)[5].x, 5.0f) << "the mesh is left as it was";

    // The arrays are zero already; what this call adds is the upload, which is the default.
    info.ResetPositions();
    uploaded = info.mesh->get_vertices();
    ASSERT_EQ(Length(uploaded), 12);
    EXPECT_EQ(Data<Vector3>(uploaded)[5].x, 0.0f);

    // A value-initialised info has null arrays and no mesh. The reset must return early and must
    // not create them.
    TMP_MeshInfo none{};
    none.ResetPositions(); // no arrays: nothing happens
    EXPECT_EQ(none.vertices, nullptr);
    RazezAraruz::Object::DestroyImmediate(info.mesh);
}

// Only whole quads inside the used part change places; those behind it stay, and the vertices
// within a quad keep their order.
TEST_F(TextMeshMeshInfoTest, ReversingSwapsWholeQuadsOfTheUsedPart)
{
    struct Case
    {
        std::int32_t used;
        std::vector<std::int32_t> order;
    };
    // 12 used vertices are 3 quads: 0 and 2 trade places, 1 is the middle and stays. 16 make 4
    // quads, swapped as two pairs. 3 vertices are no whole quad (3 / 4 = 0), so nothing moves.
    const Case cases[] = {
        {12, {2, 1, 0, 3, 4}},
        {16, {3, 2, 1, 0, 4}},
        {3, {0, 1, 2, 3, 4}},
        {0, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.used);
        TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, 5);
        Mark(info, 20);
        info.usedVertexCount = c.used;
        // The as-laid-out order must leave the quads alone, which also makes sure that the
        // reversal below starts from the original order.
        info.ReorderQuads(VertexSortingOrder::AsLaidOut);
        EXPECT_EQ(QuadOrder(info, 5), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
        info.ReorderQuads(VertexSortingOrder::Reversed);
        EXPECT_EQ(QuadOrder(info, 5), c.order);
        RazezAraruz::Object::DestroyImmediate(info.mesh);
    }
}

// The sorting array is checked as a whole before any quad moves: it has to name each quad from 0
// to its length less one exactly once, otherwise the arrays must stay as they were.
TEST_F(TextMeshMeshInfoTest, ASortingOrderPermutesTheQuadsOrIsRefused)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> sorting;
        std::vector<std::int32_t> order;
        std::size_t errors;
    };
    // Entry i names the quad that ends up at place i. The rotation pins this direction down: {2,
    // 0, 1} gives 2, 0, 1, where the opposite reading would give 1, 2, 0; a swap or a reversal
    // looks the same both ways. The allowed range comes from the sorting's length, so 3 is refused
    // in a list of three although the mesh has a quad 3. A list longer than the mesh's quads is
    // ignored without a message.
    const Case cases[] = {
        {"rotation", {2, 0, 1}, {2, 0, 1, 3}, 0},
        {"swap and keep", {1, 0, 2, 3}, {1, 0, 2, 3}, 0},
        {"reversal", {3, 2, 1, 0}, {3, 2, 1, 0}, 0},
        {"identity", {0, 1}, {0, 1, 2, 3}, 0},
        {"empty", {}, {0, 1, 2, 3}, 0},
        {"more quads than vertices", {0, 1, 2, 3, 4}, {0, 1, 2, 3}, 0},
        {"repeated quad", {0, 0, 1}, {0, 1, 2, 3}, 1},
        {"quad past the count", {0, 3, 1}, {0, 1, 2, 3}, 1},
        {"negative quad", {-1, 0, 1}, {0, 1, 2, 3}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, 4);
        Mark(info, 16);
        LogCapture logs;
        info.ReorderQuads(IntArray(c.sorting));
        EXPECT_EQ(QuadOrder(info, 4), c.order);
        // Together the two counts show that a refusal logs this one message, once, and no other
        // error.
        EXPECT_EQ(Errors(logs), c.errors);
        EXPECT_EQ(logs.Count(TextMesh::kReorderNotPermutationMessage), c.errors);
        RazezAraruz::Object::DestroyImmediate(info.mesh);
    }
}

// The arguments are first-vertex offsets, not quad numbers, and all four vertices from each offset
// must lie within the arrays.
TEST_F(TextMeshMeshInfoTest, SwappingQuadsOutsideTheArraysIsRefused)
{
    struct Case
    {
        const char* name;
        std::int32_t src;
        std::int32_t dst;
        std::vector<std::int32_t> order;
        std::size_t errors;
    };
    // The mesh has 16 vertices. Offsets 0 and 12 are the first and last quad. 13 lies inside the
    // arrays, but its quad would end at vertex 16, one past the last, so the check has to cover
    // the quad's end and not just its start.
    const Case cases[] = {
        {"first and last", 0, 12, {3, 1, 2, 0}, 0},
        {"past the end", 0, 16, {0, 1, 2, 3}, 1},
        {"overlapping the end", 13, 0, {0, 1, 2, 3}, 1},
        {"negative", -4, 0, {0, 1, 2, 3}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, 4);
        Mark(info, 16);
        LogCapture logs;
        info.SwapQuads(c.src, c.dst);
        EXPECT_EQ(QuadOrder(info, 4), c.order);
        EXPECT_EQ(logs.Count(TextMesh::kSwapQuadsOutOfRangeMessage), c.errors);
        EXPECT_EQ(Errors(logs), c.errors);
        RazezAraruz::Object::DestroyImmediate(info.mesh);
    }
    // With null arrays even offset 0 is out of range, so the call must log the refusal before it
    // reads an array.
    TMP_MeshInfo none{};
    LogCapture logs;
    none.SwapQuads(0, 0);
    EXPECT_EQ(logs.Count(TextMesh::kSwapQuadsOutOfRangeMessage), 1u) << "no arrays at all";
}

// The classes' records and the first meshes stay for the process.
class MeshInfoWarmUp : public WarmUpRun<UITest>
{
protected:
    // Takes the growing path, the change to the volumetric layout, both refusals and the reads
    // back from the mesh.
    void Exercise() override
    {
        TMP_MeshInfo info = TMP_MeshInfo::Of(nullptr, 2);
        info.Resize(3);
        info.Resize(1, true);
        // Opened before the two calls below, as both are meant to log an error.
        LogCapture logs;
        // One volumetric character has 8 vertices, which is two quads, so a list of two is not too
        // long and gets as far as the check for repeats.
        info.ReorderQuads(IntArray({0, 0}));
        info.SwapQuads(-4, 0);
        info.mesh->get_vertices();
        info.mesh->get_triangles();
        RazezAraruz::Object::DestroyImmediate(info.mesh);
    }
};
void RunMeshInfoWarmUp()
{
    MeshInfoWarmUp warm;
    warm.Run();
}
// Runs the registration at static initialisation; the constant itself carries no state the tests
// depend on.
const bool g_MeshInfoWarmUpAdded = enginetests::AddTestWarmUp(&RunMeshInfoWarmUp);
} // namespace
} // namespace uitests
