// The line preview on the engine: a batch's mesh (line topology, indexes in order, one palette colour
// per segment, zero UVs, hidden), meshes recycled through the pool after ClearLines, the render
// hook's camera filter (mask bits and name), and batches refused before anything is added.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/ZuvEvovado/Behaviours/LinePreview.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
namespace RA = RazezAraruz;
using ZuvEvovado::LinePreview;

// Copies a vector into a new managed array of the matching element class. An empty vector gives an
// array of length zero, not null, and the refused-batch test relies on that difference.
template <typename T>
scripting::Array* ArrayOf(const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<T>(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        scripting::ArrayData<T>(array)[i] = values[i];
    return array;
}

// Copies a managed array out into a vector. A null or empty array gives an empty vector: data then
// stays null and the range is null to null, so no element is read. Callers check the size before
// they index.
template <typename T>
std::vector<T> ValuesOf(scripting::Array* array)
{
    const std::size_t count = array != nullptr ? scripting::ArrayLength(array) : 0;
    const T* data = count != 0 ? scripting::ArrayData<T>(array) : nullptr;
    return std::vector<T>(data, data + count);
}

std::string NameOf(RA::Object* object)
{
    std::string name;
    scripting::StringToUtf8(object->get_name(), name);
    return name;
}

// The two colours differ in red and blue and agree in green and alpha, so comparing r and b is
// enough to tell them apart.
const RA::Color kRed{1, 0, 0, 1};
const RA::Color kBlue{0, 0, 1, 1};

// Makes a zigzag whose x is the point's index and whose y alternates between 0 and 1: point 3 is
// (3, 1, 0). The last x is therefore count - 1, which the vertex check below uses.
std::vector<RA::Vector3> Points(std::size_t count)
{
    std::vector<RA::Vector3> points;
    for (std::size_t i = 0; i < count; ++i)
        points.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0.0f});
    return points;
}

class LinePreviewTest : public enginetests::ScriptedEngineTest
{
protected:
    // Puts the preview on a new object and returns its managed instance, or null if the script
    // could not be added. The component's wake and enable have run by the time it returns, as the
    // first test shows by finding a material state and a pooled mesh.
    LinePreview* AddPreview()
    {
        ::GameObject* object = NewGameObject("preview");
        ::MonoBehaviour* behaviour = AddScript(*object, LinePreview::ManagedClass());
        Track(static_cast<::Object*>(FindMonoScriptByClass(LinePreview::ManagedClass())));
        return behaviour != nullptr ? static_cast<LinePreview*>(behaviour->GetInstance()) : nullptr;
    }

    // Makes a new object with a camera for each call. The flags are set on the game object, not on
    // the camera component, while the name comes from the native object, so DrawsFor is tested
    // against both.
    RA::Camera* AddCamera(const char* name, std::int32_t hideFlags)
    {
        ::GameObject* native = NewGameObject(name);
        auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(native));
        RA::Camera* camera = object->AddComponent<RA::Camera>();
        object->set_hideFlags(static_cast<RA::HideFlags>(hideFlags));
        return camera;
    }
};

// The first preview's script, material, pool and meshes, made before the first test.
class LinePreviewWarmUp : public enginetests::WarmUpRun<LinePreviewTest>
{
protected:
    // The order matters: the first batch takes the pooled mesh, ClearLines gives it back and the
    // second batch takes it again. The two refused batches come last, inside RaisedClass, so their
    // exceptions do not end the run.
    void Exercise() override
    {
        if (LinePreview* preview = AddPreview())
        {
            preview->AddLines(ArrayOf(Points(4)), ArrayOf(std::vector<RA::Color>{kRed}));
            preview->ClearLines();
            preview->AddLines(ArrayOf(Points(2)), ArrayOf(std::vector<RA::Color>{kRed}));
            (void)preview->DrawsFor(AddCamera(ZuvEvovado::kLinePreviewCameraName, 13));
            (void)RaisedClass([&] { preview->AddLines(ArrayOf(Points(2)), nullptr); });
            (void)RaisedClass([&] { preview->AddLines(nullptr, ArrayOf(std::vector<RA::Color>{kRed})); });
        }
    }
};
void WarmUpLinePreview()
{
    LinePreviewWarmUp warm;
    warm.Run();
}
// Registered through a static initialiser, so the warm-up is known before any test starts.
[[maybe_unused]] const bool g_LinePreviewWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpLinePreview);

TEST_F(LinePreviewTest, EachSegmentTakesOnePaletteColourAndThePaletteRepeats)
{
    // Declared outside the block because the preview is used long after the log capture has ended.
    LinePreview* preview = nullptr;
    {
        // The capture must be open before the component is added, since the missing shader is
        // reported during that call.
        LogCapture capture;
        preview = AddPreview();
        EXPECT_EQ(capture.Count("LinePreview: no shader \"ZuvEvovado/Line Preview\""), 1u)
            << "the tests' engine has no such shader";
    }
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->m_Material, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(preview->get_gameObject()->get_hideFlags()), 61);
    EXPECT_EQ(preview->PooledMeshCount(), 1) << "the wake went on to the enable";

    struct Case
    {
        std::size_t points;
        std::vector<RA::Color> expected;
    };
    // Colours are stored per vertex, two for each segment, so vertex i takes palette entry (i / 2)
    // % 2. With 6 points, segments 0, 1 and 2 are red, blue and red again. With 2 points the
    // second palette entry goes unused.
    const Case cases[] = {
        {4, {kRed, kRed, kBlue, kBlue}},
        {6, {kRed, kRed, kBlue, kBlue, kRed, kRed}},
        {2, {kRed, kRed}},
    };
    // All three batches are added before anything is checked. The pool held one mesh, so this also
    // shows that batches beyond the pool's stock get a mesh of their own, and that a later batch
    // does not overwrite an earlier one.
    for (const Case& c : cases)
        preview->AddLines(ArrayOf(Points(c.points)), ArrayOf(std::vector<RA::Color>{kRed, kBlue}));
    ASSERT_EQ(preview->m_ActiveMeshes->GetCount(), 3);
    for (std::int32_t m = 0; m < 3; ++m)
    {
        const Case& c = cases[m];
        RA::Mesh* mesh = preview->m_ActiveMeshes->GetItem(m);
        SCOPED_TRACE(c.points);
        const std::vector<RA::Color> colors = ValuesOf<RA::Color>(mesh->get_colors());
        // Stops the test on a size mismatch, so the loop below cannot index past the shorter
        // vector.
        ASSERT_EQ(colors.size(), c.expected.size());
        for (std::size_t i = 0; i < colors.size(); ++i)
        {
            EXPECT_EQ(colors[i].r, c.expected[i].r) << i;
            EXPECT_EQ(colors[i].b, c.expected[i].b) << i;
        }
        EXPECT_EQ(mesh->GetTopology(0), RA::MeshTopology::Lines);
        // With line topology each pair of indexes is one segment, so 0, 1, 2, 3 draws 0-1 and 2-3
        // and leaves points 1 and 2 unjoined.
        const std::vector<std::int32_t> indexes = ValuesOf<std::int32_t>(mesh->GetIndices(0, true));
        ASSERT_EQ(indexes.size(), c.points);
        for (std::size_t i = 0; i < indexes.size(); ++i)
            EXPECT_EQ(indexes[i], static_cast<std::int32_t>(i));
        const std::vector<RA::Vector2> uvs = ValuesOf<RA::Vector2>(mesh->get_uv());
        // Has to hold before uvs.back() is called, which is undefined on an empty vector.
        ASSERT_EQ(uvs.size(), c.points);
        EXPECT_EQ(uvs.back().x, 0.0f);
        EXPECT_EQ(ValuesOf<RA::Vector3>(mesh->get_vertices()).back().x, static_cast<float>(c.points - 1));
        EXPECT_EQ(static_cast<std::int32_t>(mesh->get_hideFlags()), 15);
        // The instance ID makes the name differ from mesh to mesh, so the expected text has to be
        // built from the mesh itself.
        EXPECT_EQ(NameOf(mesh), ZuvEvovado::kLineMeshNamePrefix + std::to_string(mesh->GetInstanceID()));
    }
}

TEST_F(LinePreviewTest, ClearedMeshesGoBackToThePoolAndAreReused)
{
    LinePreview* preview = AddPreview();
    ASSERT_NE(preview, nullptr);
    const std::int32_t pooled = preview->PooledMeshCount();
    EXPECT_EQ(pooled, 1) << "the enabled behaviour's pool starts with one mesh";
    preview->AddLines(ArrayOf(Points(2)), ArrayOf(std::vector<RA::Color>{kRed}));
    // Kept to compare identity later: reuse is proved by getting the same pointer back.
    RA::Mesh* first = preview->m_ActiveMeshes->GetItem(0);
    // Falls from 1 to 0 because the batch took the mesh out of the pool, so a mesh is either
    // pooled or active.
    EXPECT_EQ(preview->PooledMeshCount(), 0);
    preview->ClearLines();
    EXPECT_EQ(preview->m_ActiveMeshes->GetCount(), 0);
    EXPECT_EQ(preview->PooledMeshCount(), 1);
    EXPECT_TRUE(RA::Object::op_Implicit(first)) << "pooled, not destroyed";
    // The second batch has a different size on purpose: 2 points went in before and 4 go in now.
    preview->AddLines(ArrayOf(Points(4)), ArrayOf(std::vector<RA::Color>{kBlue}));
    EXPECT_EQ(preview->m_ActiveMeshes->GetItem(0), first) << "the pooled mesh is taken again";
    // A count of 4, not 2 or 6, shows that the recycled mesh was refilled and not appended to.
    EXPECT_EQ(first->get_vertexCount(), 4);
}

TEST_F(LinePreviewTest, OnlyTheNamedCameraCarryingTheMaskIsDrawnFor)
{
    LinePreview* preview = AddPreview();
    ASSERT_NE(preview, nullptr);
    // 13 is 8 + 4 + 1 and all three bits must be present. 15 adds bit 2, which does no harm, 12
    // lacks bit 1 and 9 lacks bit 4.
    EXPECT_TRUE(preview->DrawsFor(AddCamera(ZuvEvovado::kLinePreviewCameraName, 13)));
    EXPECT_TRUE(preview->DrawsFor(AddCamera(ZuvEvovado::kLinePreviewCameraName, 15))) << "more flags are fine";
    EXPECT_FALSE(preview->DrawsFor(AddCamera(ZuvEvovado::kLinePreviewCameraName, 12))) << "hide in hierarchy missing";
    EXPECT_FALSE(preview->DrawsFor(AddCamera(ZuvEvovado::kLinePreviewCameraName, 9))) << "do not save missing";
    // The full mask under another name is still refused, so neither condition is enough alone.
    EXPECT_FALSE(preview->DrawsFor(AddCamera("Main Camera", 13)));
    EXPECT_FALSE(preview->DrawsFor(nullptr));
}

TEST_F(LinePreviewTest, BatchesWithoutColoursOrPointsAreRefusedBeforeAnythingIsAdded)
{
    LinePreview* preview = AddPreview();
    ASSERT_NE(preview, nullptr);
    // An empty palette raises the same class as a null one, while null points raise the more
    // specific ArgumentNullException.
    EXPECT_EQ(RaisedClass([&] { preview->AddLines(ArrayOf(Points(2)), ArrayOf(std::vector<RA::Color>{})); }),
              "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { preview->AddLines(ArrayOf(Points(2)), nullptr); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { preview->AddLines(nullptr, ArrayOf(std::vector<RA::Color>{kRed})); }),
              "ArgumentNullException");
    // Checked after all three refusals: an exception raised once a mesh had been taken would show
    // up here or in the pool count.
    EXPECT_EQ(preview->m_ActiveMeshes->GetCount(), 0);
    EXPECT_EQ(preview->PooledMeshCount(), 1) << "no mesh was taken";
}
} // namespace
} // namespace zuvevovadotests
