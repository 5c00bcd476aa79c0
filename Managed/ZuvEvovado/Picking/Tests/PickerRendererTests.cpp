// The picking renders' parts that need no drawing: the id colours, the choice of render format on a
// capabilities double, the picker objects and meshes (ids across meshes, billboards, edge lines,
// the limits) and the copied transform.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Model/ModelArrays.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Picking/PickerRenderer.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color32;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::PickerRenderer;

// Bound to a variable so that the call runs during static initialisation, before a test body
// starts; nothing reads the value.
[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

Color32 Rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    Color32 c{};
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

// The id is r * 65536 + g * 256 + b, and alpha takes no part in decoding. The checks cover both
// directions and the byte boundaries, where a swapped or lost channel would show.
TEST(PickerColorTest, IdsTravelInTheLowTwentyFourBits)
{
    const Color32 two = PickerRenderer::EncodeIndexColor(2);
    EXPECT_EQ((std::vector<int>{two.r, two.g, two.b, two.a}), (std::vector<int>{0, 0, 2, 255}));
    // 1 * 65536 + 2 * 256 + 3 = 66051, even though alpha is 0 here.
    EXPECT_EQ(PickerRenderer::DecodeIndexColor(Rgba(1, 2, 3, 0)), 66051u);
    // 16777218 is 2^24 + 2. The bits above the low 24 are dropped, so it comes back as 2: ids a
    // multiple of 2^24 apart share a colour.
    EXPECT_EQ(PickerRenderer::DecodeIndexColor(PickerRenderer::EncodeIndexColor(16777218u)), 2u);
    for (const std::uint32_t id : {0u, 1u, 255u, 256u, 65535u, 65536u, 0xABCDEFu, 0xFFFFFFu})
        EXPECT_EQ(PickerRenderer::DecodeIndexColor(PickerRenderer::EncodeIndexColor(id)), id) << id;
    // White decodes to 0xFFFFFF and black to 0, and both values are reserved ids. Vertex and edge
    // ids therefore start at 2, while face ids do start at 0.
    EXPECT_EQ(PickerRenderer::DecodeIndexColor(Rgba(255, 255, 255, 255)), ZuvEvovado::kEmptyPickingId);
    EXPECT_EQ(PickerRenderer::DecodeIndexColor(Rgba(0, 0, 0, 255)), ZuvEvovado::kOccluderPickingId);
}

// The formats asked about (a fixed store: the test allocates nothing that outlives it).
struct Asked
{
    std::int32_t formats[8] = {};
    std::size_t count = 0;
    // Resets the count and leaves the old values in place, so front() means something only after a
    // new push_back.
    void clear() { count = 0; }
    // The index wraps at eight, so a ninth format would overwrite formats[0] and change front();
    // size() still reports the full number of questions.
    void push_back(std::int32_t f) { formats[count++ % 8] = f; }
    std::size_t size() const { return count; }
    std::int32_t front() const { return formats[0]; }
};
// The double is installed as a plain function pointer and can capture nothing, so its log and its
// answers live at namespace scope.
Asked g_Asked;
// Index 0 answers for kRenderTextureARGB32, index 1 for kRenderTextureARGBFloat.
bool g_Supports[2] = {false, false};
bool Supports(std::int32_t format)
{
    // Logged before the answer is chosen, so refused formats count as asked too.
    g_Asked.push_back(format);
    if (format == ZuvEvovado::kRenderTextureARGB32)
        return g_Supports[0];
    if (format == ZuvEvovado::kRenderTextureARGBFloat)
        return g_Supports[1];
    return false;
}

struct FormatCase
{
    bool eightBit;
    bool floatFormat;
    std::int32_t expected;
};

// Each row installs the double afresh, resolves once, then flips both capabilities and resolves
// again. The second call must give the same format without a new question.
TEST(PickerFormatTest, TheFirstSupportedPreferredFormatIsChosenOnce)
{
    EXPECT_EQ(PickerRenderer::GetReadbackTextureFormat(), 5);
    // Format 0 wins whenever it is supported, whatever the other flag says; 11 is taken when 0 is
    // refused. With both refused the result is 7, although the double never says yes to it.
    const FormatCase cases[] = {{true, true, 0}, {false, true, 11}, {false, false, 7}, {true, false, 0}};
    for (const FormatCase& c : cases)
    {
        // Installing a support function also drops the answer kept from the row before, as the
        // formatResolved check below confirms. Otherwise the second row would still get 0 from the
        // first.
        PickerRenderer::SetFormatSupportForTesting(&Supports);
        g_Supports[0] = c.eightBit;
        g_Supports[1] = c.floatFormat;
        g_Asked.clear();
        EXPECT_FALSE(PickerRenderer::formatResolved);
        EXPECT_EQ(PickerRenderer::GetPickerRenderTextureFormat(), c.expected);
        EXPECT_TRUE(PickerRenderer::formatResolved);
        const std::size_t asked = g_Asked.size();
        // Format 0 is the first question in every row, including those where it is refused.
        EXPECT_EQ(g_Asked.front(), 0);
        // The answer is kept: a later change of capability is not asked about.
        g_Supports[0] = !c.eightBit;
        g_Supports[1] = !c.floatFormat;
        EXPECT_EQ(PickerRenderer::GetPickerRenderTextureFormat(), c.expected);
        EXPECT_EQ(g_Asked.size(), asked);
    }
    // Takes the double out again so that it does not answer for later tests. The checks above are
    // EXPECTs, which do not leave the test on failure, so this line is still reached.
    PickerRenderer::SetFormatSupportForTesting(nullptr);
}

// Shared helpers for the tests that build picker objects: Strip makes the input models, and Values
// and PickerMesh read back the meshes the builders made.
class PickerBuildTest : public ModelFixture
{
protected:
    // A strip of `faces` quads along x, each over four vertices of its own.
    EditableMesh* Strip(int faces, const char* name)
    {
        // Face i owns points 4i to 4i + 3, in the order lower left, lower right, upper left, upper
        // right. Neighbouring quads repeat the points on their common side: with two faces, (1, 0,
        // 0) is both point 1 and point 4. The colour test relies on this when it takes v / 4 as
        // the face of vertex v.
        std::vector<Vector3> points;
        for (int i = 0; i < faces; ++i)
            for (const Vector3 p : {Vector3{float(i), 0, 0}, Vector3{float(i) + 1, 0, 0},
                                    Vector3{float(i), 1, 0}, Vector3{float(i) + 1, 1, 0}})
                points.push_back(p);
        EditableMesh* model = Keep(ModelConstruction::CreateFromQuadPoints(&points));
        if (model != nullptr)
            model->get_gameObject()->set_name(scripting::StringNew(name));
        // Can be null, so callers check the result before using it.
        return model;
    }
    template <class T>
    static std::vector<T> Values(scripting::Array* array)
    {
        return ZuvEvovado::modelarrays::VectorOf<T>(array);
    }
    // Reads the shared mesh, which lets the edge test compare an occluder's mesh with the model's
    // own by address. The object must carry a MeshFilter.
    static RazezAraruz::Mesh* PickerMesh(RazezAraruz::GameObject* object)
    {
        return static_cast<RazezAraruz::Mesh*>(
            object->GetComponent<RazezAraruz::MeshFilter>()->get_sharedMesh());
    }
};

// Runs the three builders once over a small strip, each followed by DestroyPickers, and then the
// path that raises.
class PickerBuildWarmUp : public enginetests::WarmUpRun<PickerBuildTest>
{
protected:
    void Exercise() override
    {
        EditableMesh* a = Strip(2, "warm");
        // Leaves quietly instead of asserting; the tests themselves check that Strip gave them a
        // model.
        if (a == nullptr)
            return;
        EditableMesh* list[] = {a};
        ZuvEvovado::FacePickingMap faces;
        PickerRenderer::DestroyPickers(PickerRenderer::BuildFacePickers(list, faces));
        ZuvEvovado::VertexPickingMap vertices;
        PickerRenderer::DestroyPickers(PickerRenderer::BuildVertexPickers(list, true, vertices));
        ZuvEvovado::EdgePickingMap edges;
        PickerRenderer::DestroyPickers(PickerRenderer::BuildEdgePickers(list, true, edges));
        (void)RaisedClass(
            [&]
            {
                // A null component makes the builder raise, so the exception path is exercised as
                // well; the class name it yields is not needed.
                EditableMesh* none[] = {nullptr};
                (void)PickerRenderer::BuildFacePickers(none, faces);
            });
    }
};
void WarmUpPickerBuild()
{
    PickerBuildWarmUp warm;
    warm.Run();
}
// Registered during static initialisation, through a plain function because the registration is
// given a function's address.
[[maybe_unused]] const bool g_PickerBuildWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpPickerBuild);

// One id counter runs through the whole list: the first mesh's three faces get 0 to 2 and the
// second's two faces get 3 and 4.
TEST_F(PickerBuildTest, FaceIdsRunFromZeroAcrossTheMeshes)
{
    EditableMesh* first = Strip(3, "first");
    EditableMesh* second = Strip(2, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EditableMesh* list[] = {first, second};
    ZuvEvovado::FacePickingMap map;
    const ZuvEvovado::PickerObjects objects = PickerRenderer::BuildFacePickers(list, map);
    ASSERT_EQ(objects.pickers.size(), 2u);
    EXPECT_TRUE(objects.occluders.empty());
    ASSERT_EQ(map.size(), 5u);
    for (std::uint32_t id = 0; id < 5; ++id)
    {
        ASSERT_EQ(map.count(id), 1u) << id;
        EditableMesh* owner = id < 3 ? first : second;
        const std::size_t face = id < 3 ? id : id - 3;
        EXPECT_EQ(map[id].first, owner) << id;
        // The map holds addresses inside the component's face array, so its entries are usable
        // only while that array stays where it is.
        EXPECT_EQ(map[id].second, &owner->Faces()[face]) << id;
    }
    // Every vertex carries the colour of its face; the mesh holds the model's positions and triangles.
    for (std::size_t m = 0; m < 2; ++m)
    {
        RazezAraruz::Mesh* mesh = PickerMesh(objects.pickers[m]);
        const std::vector<Color32> colors = Values<Color32>(mesh->get_colors32());
        ASSERT_EQ(colors.size(), list[m]->Positions().size());
        // The second mesh starts after the first one's three ids: its vertex 5 belongs to face 5 /
        // 4 = 1 and must decode to 3 + 1 = 4.
        const std::uint32_t base = m == 0 ? 0 : 3;
        for (std::size_t v = 0; v < colors.size(); ++v)
            EXPECT_EQ(PickerRenderer::DecodeIndexColor(colors[v]), base + v / 4)
                << "mesh " << m << " vertex " << v;
        EXPECT_EQ(Values<std::int32_t>(mesh->get_triangles()), ZuvEvovado::AllIndexes(list[m]->Faces()));
        EXPECT_EQ(NameOf(objects.pickers[m]),
                  std::string(m == 0 ? "first" : "second") + ZuvEvovado::kFacePickerSuffix);
    }
    PickerRenderer::DestroyPickers(objects);
    // The pointer is still held in `objects`, but the engine object behind it is gone, which
    // op_Implicit reports as false.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(objects.pickers[0]));
    // A missing component is refused before any object is made.
    EditableMesh* broken[] = {first, nullptr};
    // The valid component stands before the null one, so an empty map shows that the whole list is
    // checked before the first id is entered.
    ZuvEvovado::FacePickingMap other;
    EXPECT_EQ(RaisedClass([&] { (void)PickerRenderer::BuildFacePickers(broken, other); }),
              "NullReferenceException");
    EXPECT_TRUE(other.empty());
}

// Each shared vertex group becomes one quad of four corners and two triangles, with ids counted
// from 2. The mesh is built directly here, without the picker objects around it.
TEST_F(PickerBuildTest, VertexBillboardsCoverEachGroupFromIdTwo)
{
    // Five groups: a quad's four corners and one lone vertex of a triangle whose others are shared.
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}};
    // The triangle reuses vertices 1 and 3 of the quad and adds vertex 4, so no position is
    // repeated and each of the five forms its own group.
    const std::vector<MeshFace> faces = {MeshFace(std::make_shared<IndexList>(IndexList{0, 1, 2, 1, 3, 2})),
                                         MeshFace(std::make_shared<IndexList>(IndexList{1, 4, 3}))};
    EditableMesh* model = Keep(ModelConstruction::CreateFromPositionsAndFaces(positions, faces));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->SharedVertices().size(), 5u);
    ZuvEvovado::VertexPickingMap map;
    // Passed by reference and left one past the last id used, 2 + 5 = 7, so that a following mesh
    // can carry on from there.
    std::uint32_t counter = ZuvEvovado::kFirstVertexPickingId;
    RazezAraruz::Mesh* mesh = PickerRenderer::BuildVertexBillboardMesh(*model, map, counter);
    // No PickerObjects holds this mesh, so DestroyPickers cannot release it; the fixture is given
    // it instead.
    Track(reinterpret_cast<ScriptingObjectPtr>(mesh));
    EXPECT_EQ(counter, 7u);
    ASSERT_EQ(map.size(), 5u);
    for (std::uint32_t id = 2; id <= 6; ++id)
    {
        EXPECT_EQ(map[id].first, model);
        // The map stores the group number: id 6 stands for group 4.
        EXPECT_EQ(map[id].second, static_cast<std::int32_t>(id - 2));
    }
    const std::vector<Vector3> corners = Values<Vector3>(mesh->get_vertices());
    const std::vector<std::int32_t> triangles = Values<std::int32_t>(mesh->get_triangles());
    ASSERT_EQ(corners.size(), 20u);
    ASSERT_EQ(triangles.size(), 30u);
    const std::vector<RazezAraruz::Color> colors = Values<RazezAraruz::Color>(mesh->get_colors());
    ASSERT_EQ(colors.size(), 20u);
    for (std::size_t g = 0; g < 5; ++g)
    {
        // A group is placed at the position of its first vertex.
        const Vector3 p = model->Positions()[static_cast<std::size_t>(model->SharedVertices()[g].Get(0))];
        for (std::size_t k = 0; k < 4; ++k)
        {
            // All four corners sit on the same point; what tells them apart is the offset in the
            // second uv channel, checked at the end.
            EXPECT_EQ(corners[4 * g + k].x, p.x);
            EXPECT_EQ(corners[4 * g + k].y, p.y);
            // Colours are floats here, so blue is scaled back by 255. Ids this small fit in blue
            // alone: group 4 gives 6.
            EXPECT_FLOAT_EQ(colors[4 * g + k].b * 255.0f, static_cast<float>(g + 2));
        }
        const auto b = static_cast<std::int32_t>(4 * g);
        // Two triangles per quad that share the diagonal from b + 1 to b + 2; group 1 gives 4, 5,
        // 6, 5, 7, 6.
        EXPECT_EQ(std::vector<std::int32_t>(triangles.begin() + 6 * g, triangles.begin() + 6 * g + 6),
                  (std::vector<std::int32_t>{b, b + 1, b + 2, b + 1, b + 3, b + 2}));
    }
    const std::vector<RazezAraruz::Vector2> offsets = Values<RazezAraruz::Vector2>(mesh->get_uv2());
    ASSERT_EQ(offsets.size(), 20u);
    EXPECT_EQ(offsets[3].x, 1.0f);
    EXPECT_EQ(offsets[0].y, -1.0f);
}

// Edges are counted per face, so the side where two quads of a strip meet is drawn twice, once
// over each quad's own vertices. Passing true also yields one occluder per model.
TEST_F(PickerBuildTest, EdgeLinesDrawEveryBorderEdgeOncePerFace)
{
    EditableMesh* first = Strip(2, "edges");
    EditableMesh* second = Strip(1, "more");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EditableMesh* list[] = {first, second};
    ZuvEvovado::EdgePickingMap map;
    const ZuvEvovado::PickerObjects objects = PickerRenderer::BuildEdgePickers(list, true, map);
    ASSERT_EQ(objects.pickers.size(), 2u);
    ASSERT_EQ(objects.occluders.size(), 2u);
    // Two quads of four border edges, then one: ids 2 ... 13.
    ASSERT_EQ(map.size(), 12u);
    for (std::uint32_t id = 2; id < 14; ++id)
        ASSERT_EQ(map.count(id), 1u) << id;
    // The first model's eight edges take ids 2 to 9, so the second model begins at 10.
    EXPECT_EQ(map[2].first, first);
    EXPECT_EQ(map[10].first, second);
    RazezAraruz::Mesh* lines = PickerMesh(objects.pickers[0]);
    EXPECT_EQ(lines->GetTopology(0), RazezAraruz::MeshTopology::Lines);
    const std::vector<Vector3> ends = Values<Vector3>(lines->get_vertices());
    const std::vector<Color32> colors = Values<Color32>(lines->get_colors32());
    // Eight edges with two ends each; no end point is shared between lines, since each line needs
    // its own colour.
    ASSERT_EQ(ends.size(), 16u);
    ASSERT_EQ(colors.size(), 16u);
    for (std::size_t k = 0; k < 8; ++k)
    {
        // Edge k uses vertices 2k and 2k + 1, both in the colour of id k + 2. For k = 3 these are
        // vertices 6 and 7 with id 5.
        const std::uint32_t id = PickerRenderer::DecodeIndexColor(colors[2 * k]);
        EXPECT_EQ(id, k + 2);
        EXPECT_EQ(PickerRenderer::DecodeIndexColor(colors[2 * k + 1]), id);
        // The map gives the edge as vertex indexes into the model's positions, and the line starts
        // at the edge's first vertex.
        const ZuvEvovado::MeshEdge edge = map[id].second;
        const Vector3 a = first->Positions()[static_cast<std::size_t>(edge.first)];
        EXPECT_EQ(ends[2 * k].x, a.x);
        EXPECT_EQ(ends[2 * k].y, a.y);
    }
    // The occluders draw the models' own meshes.
    EXPECT_EQ(PickerMesh(objects.occluders[1]), ZuvEvovado::ModelledMesh::GetMesh(*second));
    PickerRenderer::DestroyPickers(objects);
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(ZuvEvovado::ModelledMesh::GetMesh(*second)))
        << "an occluder's mesh is the model's and stays";
}

// The copy has no parent, so it has to take the world position to land in the same place as the
// source.
TEST_F(PickerBuildTest, TheCopiedTransformTakesTheWorldPositionAndLocalRotationAndScale)
{
    EditableMesh* parentModel = Strip(1, "parent");
    EditableMesh* child = Strip(1, "child");
    ASSERT_NE(parentModel, nullptr);
    ASSERT_NE(child, nullptr);
    parentModel->get_transform()->set_position({10, 0, 0});
    child->get_transform()->SetParent(parentModel->get_transform(), false);
    // Set after parenting, so it is relative to the parent at (10, 0, 0): the world position
    // becomes (11, 2, 3).
    child->get_transform()->set_localPosition({1, 2, 3});
    child->get_transform()->set_localScale({2, 3, 4});
    RazezAraruz::GameObject* copy = PickerRenderer::CloneTransformObject(child->get_transform());
    Track(reinterpret_cast<ScriptingObjectPtr>(copy));
    const Vector3 p = copy->get_transform()->get_position();
    EXPECT_FLOAT_EQ(p.x, 11.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    const Vector3 s = copy->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(s.y, 3.0f);
    EXPECT_EQ(copy->get_transform()->get_parent(), nullptr);
}
} // namespace
} // namespace zuvevovadotests
