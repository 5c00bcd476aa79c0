// The rendered picks on the OpenGL ES device (surfaceless EGL, the software rasteriser) with the
// package's picking shaders read from Tools/Shaders and registered by name as the data builder
// registers always-included shaders. The scenes: two quads in full view and a small quad wholly
// behind the first, every element several pixels from another object's outline; and a turned box
// whose hidden edges end at corners on its outline. With hidden elements removed, the vertex, face
// and edge picks of the whole screen equal what rays from the camera reach (computed here in double
// precision against every triangle); without, every element in view is picked. A face is picked
// alone from a small window at its projected centre, and an edge covering one pixel of the window
// is not picked while one covering two is. ctest runs the file at each driver level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/Tests/ModelTestSupport.h"
#include "Managed/ZuvEvovado/Picking/PickerRenderer.h"
#include "Managed/ZuvEvovado/Picking/RectPicker.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasGLES/Tests/CanvasGLESDevice.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color32;
using RazezAraruz::Rect;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::PickerRenderer;
using ZuvEvovado::RectPicker;

[[maybe_unused]] const bool g_PhysicsLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);

constexpr int kWidth = 320;
constexpr int kHeight = 240;

const char* g_ShaderFile = nullptr;

bool DescribePickingShader(DescribedShaderAsset& asset, std::string& error)
{
    const std::string path = std::string(SAMPLE_SHADERS) + "/" + g_ShaderFile;
    std::ifstream in(path, std::ios::binary);
    const std::string json{std::istreambuf_iterator<char>(in), {}};
    return ParseShaderDescription(json, ShaderFileLoaderBeside(path), asset, error);
}

Rect MakeRect(float x, float y, float w, float h)
{
    Rect r{};
    r.m_XMin = x;
    r.m_YMin = y;
    r.m_Width = w;
    r.m_Height = h;
    return r;
}

struct D3
{
    double x, y, z;
};
D3 Sub(D3 a, D3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 CrossD(D3 a, D3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double DotD(D3 a, D3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 ToD(Vector3 v)
{
    return {v.x, v.y, v.z};
}

// The world triangles of every model, each with its owner.
struct WorldTriangle
{
    D3 a, b, c;
};

std::vector<WorldTriangle> Triangles(EditableMesh& mesh)
{
    std::vector<WorldTriangle> out;
    const auto& positions = mesh.Positions();
    for (MeshFace& face : mesh.Faces())
    {
        const std::vector<std::int32_t>& indexes = *face.Indexes();
        for (std::size_t i = 0; i + 2 < indexes.size(); i += 3)
        {
            const auto at = [&](std::size_t k) {
                return ToD(mesh.get_transform()->TransformPoint(positions[static_cast<std::size_t>(indexes[k])]));
            };
            out.push_back(WorldTriangle{at(i), at(i + 1), at(i + 2)});
        }
    }
    return out;
}

// Whether the segment from the eye to the point crosses a triangle before reaching the point
// (Moller-Trumbore, double precision; hits within the last thousandth of the way are the point's
// own surface).
bool Blocked(const std::vector<WorldTriangle>& triangles, D3 eye, D3 point)
{
    const D3 dir = Sub(point, eye);
    for (const WorldTriangle& t : triangles)
    {
        const D3 e1 = Sub(t.b, t.a);
        const D3 e2 = Sub(t.c, t.a);
        const D3 p = CrossD(dir, e2);
        const double det = DotD(e1, p);
        if (std::abs(det) < 1e-12)
            continue;
        const D3 s = Sub(eye, t.a);
        const double u = DotD(s, p) / det;
        if (u < 0.0 || u > 1.0)
            continue;
        const D3 q = CrossD(s, e1);
        const double v = DotD(dir, q) / det;
        if (v < 0.0 || u + v > 1.0)
            continue;
        const double along = DotD(e2, q) / det;
        if (along > 1e-6 && along < 1.0 - 1e-3)
            return true;
    }
    return false;
}

class PickingOnGLES : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Gles.Install();
        if (HasFatalFailure())
            return;
        // The picks' temporary render textures come from the pool; the tear-down empties it.
        ASSERT_TRUE(InitRenderBufferManager());
        m_Mapper = NewManagerObject<ScriptMapper>();
        ASSERT_NE(m_Mapper, nullptr);
        SetManagerInContext(kManagerScriptMapper, m_Mapper);
        m_Player = NewManagerObject<PlayerSettings>();
        ASSERT_NE(m_Player, nullptr);
        SetManagerInContext(kManagerPlayerSettings, m_Player);
        const struct
        {
            const char* file;
            const char* name;
        } kShaders[] = {{"zuvevovado-picking.json", "ZuvEvovado/Picking"},
                        {"zuvevovado-face-picker.json", "ZuvEvovado/Face Picker"},
                        {"zuvevovado-vertex-picker.json", "ZuvEvovado/Vertex Picker"},
                        {"zuvevovado-edge-picker.json", "ZuvEvovado/Edge Picker"}};
        for (const auto& s : kShaders)
        {
            g_ShaderFile = s.file;
            Shader* shader = m_Gles.ReadBackShader(&DescribePickingShader);
            g_ShaderFile = nullptr;
            ASSERT_NE(shader, nullptr) << s.file;
            EXPECT_STREQ(shader->GetName(), s.name);
            ASSERT_TRUE(shader->IsSupported()) << s.file;
            NameToObjectMapInsert(m_Mapper->GetShaders(), PPtr<Shader>(shader), core::string(s.name));
        }
        NameToObjectMapRebuild(m_Mapper->GetShaders());
    }
    void TearDown() override
    {
        if (auto* camera = static_cast<RazezAraruz::Camera*>(RazezAraruz::Object::FindObjectFromInstanceID(m_Camera)))
            camera->set_targetTexture(nullptr);
        RazezAraruz::Object::DestroyImmediate(RazezAraruz::Object::FindObjectFromInstanceID(m_Target));
        // The package keeps its picking materials for the run; they go with the test's shaders.
        for (RazezAraruz::Material* material :
             {ZuvEvovado::StandardMaterials::FacePickingMaterial(), ZuvEvovado::StandardMaterials::VertexPickingMaterial(),
              ZuvEvovado::StandardMaterials::EdgePickingMaterial()})
            if (RazezAraruz::Object::op_Implicit(material))
                RazezAraruz::Object::DestroyImmediate(material);
        if (m_Mapper != nullptr)
            NameToObjectMapDestroy(m_Mapper->GetShaders());
        SetManagerInContext(kManagerPlayerSettings, nullptr);
        SetManagerInContext(kManagerScriptMapper, nullptr);
        RazezAraruz::RenderTexture::set_active(nullptr);
        CleanupRenderBufferManager();
        ModelFixture::TearDown();
        m_Gles.Uninstall();
    }
    RazezAraruz::Camera* NewCamera()
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::GameObject>::Get()));
        object->Construct();
        object->get_transform()->set_position({0, 0, -8});
        RazezAraruz::Camera* camera = object->AddComponent<RazezAraruz::Camera>();
        camera->set_fieldOfView(60.0f);
        camera->set_nearClipPlane(0.3f);
        camera->set_farClipPlane(100.0f);
        auto* target = static_cast<RazezAraruz::RenderTexture*>(
            scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
        target->ConstructWithDepth(kWidth, kHeight, 0);
        m_Target = target->GetInstanceID();
        camera->set_targetTexture(target);
        camera->set_aspect(float(kWidth) / float(kHeight));
        m_Camera = camera->GetInstanceID();
        return camera;
    }
    // The side of a box facing -z, as one quad face, placed and scaled.
    EditableMesh* Quad(Vector3 centre, Vector3 euler, float scale)
    {
        const std::vector<Vector3> box = BoxPoints({0, 0, 0}, {1, 1, 1});
        const std::vector<Vector3> points(box.end() - 4, box.end());
        EditableMesh* model = Keep(ModelConstruction::CreateFromQuadPoints(&points));
        if (model != nullptr)
        {
            model->get_transform()->set_position(centre);
            model->get_transform()->set_eulerAngles(euler);
            model->get_transform()->set_localScale({scale, scale, scale});
        }
        return model;
    }
    // The scene: A and B in full view, C wholly behind A.
    bool MakeScene()
    {
        m_A = Quad({-1.5f, 0, 0}, {0, 0, 0}, 1.5f);
        m_B = Quad({2.0f, 0.5f, 0}, {0, 25, 10}, 1.0f);
        m_C = Quad({-1.5f, 0, 3}, {0, 0, 0}, 0.5f);
        return m_A != nullptr && m_B != nullptr && m_C != nullptr;
    }
    std::vector<WorldTriangle> AllTriangles()
    {
        std::vector<WorldTriangle> all;
        for (EditableMesh* m : {m_A, m_B, m_C})
        {
            const auto t = Triangles(*m);
            all.insert(all.end(), t.begin(), t.end());
        }
        return all;
    }
    D3 World(EditableMesh& mesh, std::int32_t index)
    {
        return ToD(mesh.get_transform()->TransformPoint(mesh.Positions()[static_cast<std::size_t>(index)]));
    }
    // The screen point (pixels, y up) of a model's vertex.
    Vector3 Screen(RazezAraruz::Camera* camera, EditableMesh& mesh, std::int32_t index)
    {
        return camera->WorldToScreenPoint(
            mesh.get_transform()->TransformPoint(mesh.Positions()[static_cast<std::size_t>(index)]));
    }

    canvasgles::CanvasGLESDevice m_Gles{64};
    ScriptMapper* m_Mapper = nullptr;
    PlayerSettings* m_Player = nullptr;
    std::int32_t m_Camera = 0;
    std::int32_t m_Target = 0;
    EditableMesh* m_A = nullptr;
    EditableMesh* m_B = nullptr;
    EditableMesh* m_C = nullptr;
};

const Rect kWholeScreen = MakeRect(0, 0, kWidth, kHeight);

// The first renders through the device make the engine's first-use state (render-surface and
// renderer tables), which then lives for the run: made here, before the first test.
class PickingOnGLESWarmUp : public enginetests::WarmUpRun<PickingOnGLES>
{
protected:
    void Exercise() override
    {
        RazezAraruz::Camera* camera = NewCamera();
        if (!MakeScene())
            return;
        EditableMesh* list[] = {m_A, m_B, m_C};
        (void)RectPicker::RectVerticesRendered(camera, kWholeScreen, list, true, kWidth, kHeight);
        (void)RectPicker::RectFacesRendered(camera, kWholeScreen, list, kWidth, kHeight);
        (void)RectPicker::RectEdgesRendered(camera, kWholeScreen, list, true, kWidth, kHeight);
    }
};
void WarmUpPickingOnGLES()
{
    PickingOnGLESWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_PickingOnGLESWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpPickingOnGLES);

TEST_F(PickingOnGLES, RenderedVertexPicksAreTheVerticesRaysReach)
{
    RazezAraruz::Camera* camera = NewCamera();
    ASSERT_TRUE(MakeScene());
    EditableMesh* list[] = {m_A, m_B, m_C};
    const std::vector<WorldTriangle> triangles = AllTriangles();
    const D3 eye{0, 0, -8};
    const auto picks = RectPicker::RectVerticesRendered(camera, kWholeScreen, list, true, kWidth, kHeight);
    for (EditableMesh* m : list)
    {
        std::set<std::int32_t> expected;
        const auto& groups = m->SharedVertices();
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (!Blocked(triangles, eye, World(*m, groups[g].Indices()[0])))
                expected.insert(static_cast<std::int32_t>(g));
        const auto* found = picks.Find(m);
        const std::set<std::int32_t> got = found != nullptr ? std::set<std::int32_t>(found->begin(), found->end())
                                                            : std::set<std::int32_t>();
        EXPECT_EQ(got, expected) << "model " << (m == m_A ? "A" : m == m_B ? "B" : "C");
    }
    // The scene is what it is meant to be: the quads in view have every corner seen, the one behind none.
    ASSERT_NE(picks.Find(m_A), nullptr);
    EXPECT_EQ(picks.Find(m_A)->size(), m_A->SharedVertices().size());
    EXPECT_EQ(picks.Find(m_C), nullptr);
    // Without hidden elements removed, every corner in view is drawn, the hidden quad's too.
    const auto all = RectPicker::RectVerticesRendered(camera, kWholeScreen, list, false, kWidth, kHeight);
    for (EditableMesh* m : list)
    {
        std::set<std::int32_t> everyGroup;
        for (std::size_t g = 0; g < m->SharedVertices().size(); ++g)
            everyGroup.insert(static_cast<std::int32_t>(g));
        const auto* found = all.Find(m);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::set<std::int32_t>(found->begin(), found->end()), everyGroup);
    }
}

TEST_F(PickingOnGLES, RenderedFacePicksAreTheFacesRaysReach)
{
    RazezAraruz::Camera* camera = NewCamera();
    ASSERT_TRUE(MakeScene());
    EditableMesh* list[] = {m_A, m_B, m_C};
    const std::vector<WorldTriangle> triangles = AllTriangles();
    const D3 eye{0, 0, -8};
    const auto picks = RectPicker::RectFacesRendered(camera, kWholeScreen, list, kWidth, kHeight);
    for (EditableMesh* m : list)
    {
        std::set<MeshFace*> expected;
        for (MeshFace& face : m->Faces())
        {
            D3 centre{0, 0, 0};
            const auto& ids = face.DistinctIndexes();
            for (const std::int32_t i : ids)
            {
                const D3 w = World(*m, i);
                centre = {centre.x + w.x / double(ids.size()), centre.y + w.y / double(ids.size()),
                          centre.z + w.z / double(ids.size())};
            }
            if (!Blocked(triangles, eye, centre))
                expected.insert(&face);
        }
        const auto* found = picks.Find(m);
        const std::set<MeshFace*> got =
            found != nullptr ? std::set<MeshFace*>(found->begin(), found->end()) : std::set<MeshFace*>();
        EXPECT_EQ(got, expected) << "model " << (m == m_A ? "A" : m == m_B ? "B" : "C");
    }
    EXPECT_EQ(picks.Find(m_C), nullptr);
    // A window of 3 x 3 pixels at each seen face's projected centre picks that face alone.
    for (EditableMesh* m : {m_A, m_B})
    {
        MeshFace* face = &m->Faces()[0];
        double x = 0, y = 0;
        const auto& ids = face->DistinctIndexes();
        for (const std::int32_t i : ids)
        {
            const Vector3 s = Screen(camera, *m, i);
            x += s.x / double(ids.size());
            y += (kHeight - s.y) / double(ids.size());
        }
        const auto window =
            RectPicker::RectFacesRendered(camera, MakeRect(float(x) - 1.5f, float(y) - 1.5f, 3, 3), list, kWidth, kHeight);
        ASSERT_EQ(window.Count(), 1u);
        EXPECT_EQ(window.Entries()[0].first, m);
        EXPECT_EQ(window.Entries()[0].second, std::unordered_set<MeshFace*>{face});
    }
}

// An edge as the pair of shared-vertex groups it joins (copies of one corner are one group).
std::pair<std::int32_t, std::int32_t> GroupEdge(EditableMesh& mesh, MeshEdge edge)
{
    std::int32_t a = -1, b = -1;
    const auto& groups = mesh.SharedVertices();
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const std::int32_t i : groups[g].Indices())
        {
            if (i == edge.first)
                a = static_cast<std::int32_t>(g);
            if (i == edge.second)
                b = static_cast<std::int32_t>(g);
        }
    return {std::min(a, b), std::max(a, b)};
}

TEST_F(PickingOnGLES, RenderedEdgePicksAreTheEdgesRaysReach)
{
    RazezAraruz::Camera* camera = NewCamera();
    ASSERT_TRUE(MakeScene());
    EditableMesh* list[] = {m_A, m_B, m_C};
    const std::vector<WorldTriangle> triangles = AllTriangles();
    const D3 eye{0, 0, -8};
    const auto picks = RectPicker::RectEdgesRendered(camera, kWholeScreen, list, true, kWidth, kHeight);
    for (EditableMesh* m : list)
    {
        std::set<std::pair<std::int32_t, std::int32_t>> expected;
        for (MeshFace& face : m->Faces())
            for (const MeshEdge e : face.PerimeterEdges())
            {
                const D3 a = World(*m, e.first);
                const D3 b = World(*m, e.second);
                if (!Blocked(triangles, eye, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}))
                    expected.insert(GroupEdge(*m, e));
            }
        std::set<std::pair<std::int32_t, std::int32_t>> got;
        if (const auto* found = picks.Find(m))
            for (const MeshEdge e : *found)
                got.insert(GroupEdge(*m, e));
        EXPECT_EQ(got, expected) << "model " << (m == m_A ? "A" : m == m_B ? "B" : "C");
    }
    EXPECT_EQ(picks.Find(m_C), nullptr);
    // Without hidden elements removed, every edge in view is drawn, the hidden quad's too.
    const auto all = RectPicker::RectEdgesRendered(camera, kWholeScreen, list, false, kWidth, kHeight);
    for (EditableMesh* m : list)
    {
        std::set<std::pair<std::int32_t, std::int32_t>> everyEdge;
        for (MeshFace& face : m->Faces())
            for (const MeshEdge e : face.PerimeterEdges())
                everyEdge.insert(GroupEdge(*m, e));
        std::set<std::pair<std::int32_t, std::int32_t>> got;
        if (const auto* found = all.Find(m))
            for (const MeshEdge e : *found)
                got.insert(GroupEdge(*m, e));
        EXPECT_EQ(got, everyEdge);
    }
}

TEST_F(PickingOnGLES, AnEdgeNeedsTwoPixelsOfTheWindow)
{
    RazezAraruz::Camera* camera = NewCamera();
    ASSERT_TRUE(MakeScene());
    EditableMesh* list[] = {m_A};
    // Where A's top edge lies in the picking image (rows bottom-up): the highest row of an edge
    // colour in the middle column.
    ZuvEvovado::EdgePickingMap map;
    RazezAraruz::Texture2D* texture =
        PickerRenderer::RenderEdgePicker(camera, list, true, map, kWidth, kHeight);
    ASSERT_NE(texture, nullptr);
    // Rows bottom-up, as the picks scan them.
    std::vector<Color32> pixels;
    if (scripting::Array* array = texture->GetPixels32Top())
    {
        const Color32* data = scripting::ArrayData<Color32>(array);
        pixels.assign(data, data + scripting::ArrayLength(array));
    }
    RazezAraruz::Object::DestroyImmediate(texture);
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    const Vector3 left = camera->WorldToScreenPoint(m_A->get_transform()->TransformPoint({-1, 1, -1}));
    const Vector3 right = camera->WorldToScreenPoint(m_A->get_transform()->TransformPoint({1, 1, -1}));
    const int column = int((left.x + right.x) / 2);
    int row = -1;
    for (int y = kHeight - 1; y >= 0 && row < 0; --y)
    {
        const std::uint32_t id = PickerRenderer::DecodeIndexColor(pixels[std::size_t(y * kWidth + column)]);
        if (id != ZuvEvovado::kEmptyPickingId && id != 0)
            row = y;
    }
    ASSERT_GE(row, 0) << "the top edge is not drawn";
    EXPECT_LE(std::abs(row - int(left.y)), 2) << "the first coloured row is the top edge";
    const float guiY = float(kHeight - 1 - row);
    const auto one = RectPicker::RectEdgesRendered(camera, MakeRect(float(column), guiY - 1, 1, 3), list, true,
                                                   kWidth, kHeight);
    EXPECT_EQ(one.Count(), 0u) << "one pixel of the edge in the window";
    const auto two = RectPicker::RectEdgesRendered(camera, MakeRect(float(column), guiY - 1, 2, 3), list, true,
                                                   kWidth, kHeight);
    ASSERT_EQ(two.Count(), 1u) << "two pixels of the edge in the window";
    ASSERT_EQ(two.Entries()[0].second.size(), 1u);
    const MeshEdge edge = *two.Entries()[0].second.begin();
    EXPECT_EQ(World(*m_A, edge.first).y, World(*m_A, edge.second).y) << "the horizontal edge";
    EXPECT_GT(World(*m_A, edge.first).y, 0.0) << "the top one";
}

// A box turned to show three faces hides one corner and the three edges meeting there, two of which
// end at corners on its outline: the rendered picks with hidden elements removed still equal what
// rays reach.
TEST_F(PickingOnGLES, ABoxHidesItsBackCornerAndTheEdgesMeetingThere)
{
    RazezAraruz::Camera* camera = NewCamera();
    const std::vector<Vector3> points = BoxPoints({0, 0, 0}, {1, 1, 1});
    EditableMesh* box = Keep(ModelConstruction::CreateFromQuadPoints(&points));
    ASSERT_NE(box, nullptr);
    box->get_transform()->set_eulerAngles({20, 30, 0});
    EditableMesh* list[] = {box};
    const std::vector<WorldTriangle> triangles = Triangles(*box);
    const D3 eye{0, 0, -8};
    const auto vertices = RectPicker::RectVerticesRendered(camera, kWholeScreen, list, true, kWidth, kHeight);
    std::set<std::int32_t> seenGroups;
    for (std::size_t g = 0; g < box->SharedVertices().size(); ++g)
        if (!Blocked(triangles, eye, World(*box, box->SharedVertices()[g].Indices()[0])))
            seenGroups.insert(static_cast<std::int32_t>(g));
    ASSERT_LT(seenGroups.size(), box->SharedVertices().size()) << "a corner is hidden";
    std::set<std::int32_t> pickedGroups;
    if (const auto* found = vertices.Find(box))
        pickedGroups.insert(found->begin(), found->end());
    EXPECT_EQ(pickedGroups, seenGroups);

    const auto edges = RectPicker::RectEdgesRendered(camera, kWholeScreen, list, true, kWidth, kHeight);
    std::set<std::pair<std::int32_t, std::int32_t>> seenEdges, pickedEdges;
    for (MeshFace& face : box->Faces())
        for (const MeshEdge e : face.PerimeterEdges())
        {
            const D3 a = World(*box, e.first);
            const D3 b = World(*box, e.second);
            if (!Blocked(triangles, eye, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}))
                seenEdges.insert(GroupEdge(*box, e));
        }
    if (const auto* found = edges.Find(box))
        for (const MeshEdge e : *found)
            pickedEdges.insert(GroupEdge(*box, e));
    EXPECT_EQ(pickedEdges, seenEdges);
}
} // namespace
} // namespace zuvevovadotests
