// RazezAraruz.CanvasRenderer through its managed members: values cross to the engine renderer, the
// material index check logs and GetMaterial answers null at the count, a renderer outside any canvas
// has depth -1, a destroyed renderer raises, and the vertex-stream helpers split and rebuild UI
// vertices, refusing an index outside the streams without writing anything.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/List.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Color32;
using RazezAraruz::UIVertex;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ManagedRenderer = RazezAraruz::CanvasRenderer;

// Each test builds an engine renderer, takes the managed object bound to it and calls the managed
// members, then reads the effect back from either side. CatchManaged hands a raised managed
// exception back as a value, so a null result means that the call ran to its end.
class CanvasRendererIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
    // The RectTransform goes on before the renderer. Failures are recorded with EXPECT because
    // ASSERT macros need a function returning void, so after a failed add this can still return
    // null to the test.
    UI::CanvasRenderer* NewRenderer(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        EXPECT_NE(AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error),
                  nullptr);
        auto* renderer = static_cast<UI::CanvasRenderer*>(
            AddComponent(*gameObject, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error.c_str();
        return renderer;
    }
    // The downcast is unchecked: it holds only because the argument is an engine CanvasRenderer,
    // whose managed object is of the matching class.
    static ManagedRenderer* Wrap(UI::CanvasRenderer* renderer)
    {
        return static_cast<ManagedRenderer*>(ManagedObjectForNative(renderer));
    }
};

// Three vertices with distinct values in every channel.
std::vector<UIVertex> SampleVertices()
{
    std::vector<UIVertex> out;
    for (int i = 0; i < 3; ++i)
    {
        // Counting from 1 keeps zero out of the scaled channels. For i = 1, f is 2: the position
        // is (2, 4, 6), the tangent (2, 0, 0, -2), the colour (10, 20, 30, 255) and uv3 (-2, 2).
        const float f = float(i + 1);
        // Starting from the stock vertex gives any field that is not assigned below a defined
        // value, the same in all three vertices.
        UIVertex v = UIVertex::get_simpleVert();
        v.position = Vector3{f, 2 * f, 3 * f};
        v.normal = Vector3{0, f, 0};
        v.tangent = Vector4{f, 0, 0, -f};
        v.color = Color32{uint8_t(10 * i), uint8_t(20 * i), uint8_t(30 * i), 255};
        v.uv0 = Vector2{f, 0};
        v.uv1 = Vector2{0, f};
        v.uv2 = Vector2{f, f};
        v.uv3 = Vector2{-f, f};
        out.push_back(v);
    }
    return out;
}

// Holds one list for each parameter of the ten-list split and its inverse, so a test can split,
// alter single streams and rebuild from the same objects. The struct keeps plain pointers and
// releases nothing itself.
struct StreamLists
{
    scripting::List<UIVertex>* verts = scripting::List<UIVertex>::New();
    scripting::List<Vector3>* positions = scripting::List<Vector3>::New();
    scripting::List<Color32>* colors = scripting::List<Color32>::New();
    // The array position is the UV channel: uv[0] is filled from uv0 and uv[3] from uv3.
    scripting::List<Vector2>* uv[4] = {scripting::List<Vector2>::New(), scripting::List<Vector2>::New(),
                                       scripting::List<Vector2>::New(), scripting::List<Vector2>::New()};
    scripting::List<Vector3>* normals = scripting::List<Vector3>::New();
    scripting::List<Vector4>* tangents = scripting::List<Vector4>::New();
    scripting::List<std::int32_t>* indices = scripting::List<std::int32_t>::New();

    // Reads verts and fills the other nine lists. It can be const because only the lists behind
    // the pointers change, not the pointers.
    void Split() const
    {
        ManagedRenderer::SplitUIVertexStreams(verts, positions, colors, uv[0], uv[1], uv[2], uv[3], normals,
                                              tangents, indices);
    }
    // Passes the same lists in the same order as Split, but here verts is the output and the
    // indices choose which stream entries are read.
    void Create() const
    {
        ManagedRenderer::CreateUIVertexStream(verts, positions, colors, uv[0], uv[1], uv[2], uv[3], normals,
                                              tangents, indices);
    }
};

// Compares whole vertices with the comparer of the managed collections, so a rebuilt vertex is
// checked beyond the single components that the split test samples.
bool SameVertex(const UIVertex& a, const UIVertex& b)
{
    return scripting::collections::EqualityComparer<UIVertex>::Equals(a, b);
}

TEST_F(CanvasRendererIcalls, ValuesCrossToTheEngineRenderer)
{
    UI::CanvasRenderer* renderer = NewRenderer("renderer");
    ManagedRenderer* managed = Wrap(renderer);
    ASSERT_NE(managed, nullptr);
    // These fractions are exact in binary floating point, which lets the checks below compare with
    // plain equality.
    RazezAraruz::Color colour{0.25f, 0.5f, 0.75f, 1.0f};
    RazezAraruz::Rect rect{1, 2, 30, 40};
    // The calls are wrapped in lambdas so that each one runs under CatchManaged and a raise is
    // reported with its position in the list.
    const std::vector<std::function<void()>> calls = {
        [&] { managed->SetColor(colour); },     [&] { managed->EnableRectClipping(rect); },
        [&] { managed->set_materialCount(3); }, [&] { managed->set_popMaterialCount(2); },
        [&] { managed->set_cull(true); },       [&] { managed->set_hasPopInstruction(true); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(CatchManaged(calls[i]), nullptr) << "call " << i;
    EXPECT_EQ(renderer->GetColor().g, 0.5f);
    EXPECT_EQ(renderer->GetColor().b, 0.75f);
    const RazezAraruz::Color back = managed->GetColor();
    EXPECT_EQ(back.b, 0.75f);
    EXPECT_TRUE(renderer->GetClipping());
    // The rectangle crosses as x, y, width and height. Had it been turned into corners, the last
    // two values would be 31 and 42.
    EXPECT_EQ(renderer->GetClipRect(), Vector4f(1, 2, 30, 40));
    EXPECT_EQ(managed->get_materialCount(), 3);
    EXPECT_EQ(renderer->GetPopMaterialCount(), 2);
    EXPECT_TRUE(managed->get_cull());
    EXPECT_TRUE(renderer->GetHasPopInstruction());
    EXPECT_EQ(managed->get_absoluteDepth(), -1);
    managed->DisableRectClipping();
    EXPECT_FALSE(renderer->GetClipping());
    // The count was 3 until here, so reading 0 shows that Clear drops the material slots too.
    managed->Clear();
    EXPECT_EQ(managed->get_materialCount(), 0);
}

TEST_F(CanvasRendererIcalls, MaterialsOutsideTheCountAreRefusedAndReadAsNull)
{
    UI::CanvasRenderer* renderer = NewRenderer("renderer");
    ManagedRenderer* managed = Wrap(renderer);
    // Made directly and not handed to the fixture for destruction, so the test has to destroy the
    // material itself.
    auto* material = static_cast<::Material*>(ProduceObjectFromType(
        nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(material, nullptr);
    auto* managedMaterial = static_cast<RazezAraruz::Material*>(ManagedObjectForNative(material));
    managed->set_materialCount(1);
    LogCapture capture;
    // With a count of 1 the only valid index is 0, so 1 is the first index outside. The refusal is
    // a log message, not a managed exception.
    EXPECT_EQ(CatchManaged([&] { managed->SetMaterial(managedMaterial, 1); }), nullptr);
    EXPECT_EQ(capture.Count("Failed setting material. Index is out of bounds."), 1u);
    EXPECT_EQ(managed->GetMaterial(1), nullptr);
    EXPECT_EQ(managed->GetMaterial(0), nullptr);
    managed->SetMaterial(managedMaterial, 0);
    EXPECT_EQ(managed->GetMaterial(0), managedMaterial);
    // The pop materials have a count of their own, which this test leaves unset, so index 0 is
    // refused here although the ordinary slot 0 was just accepted.
    managed->SetPopMaterial(managedMaterial, 0);
    // The capture counts over the whole test: one message from SetMaterial at index 1 and one from
    // SetPopMaterial. The reads and the accepted write in between added none.
    EXPECT_EQ(capture.Count("Failed setting material. Index is out of bounds."), 2u);
    // Slot 0 stays within the count, yet once its material is destroyed the read answers null
    // instead of a stale wrapper.
    DestroyObjectImmediately(material);
    EXPECT_EQ(managed->GetMaterial(0), nullptr);
}

TEST_F(CanvasRendererIcalls, SetMaterialAndTextureKeepsAtLeastOneSlot)
{
    auto* material = static_cast<::Material*>(ProduceObjectFromType(
        nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* texture = static_cast<::Texture2D*>(ProduceObjectFromType(
        nullptr, ::Texture2D::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    auto* managedMaterial = static_cast<RazezAraruz::Material*>(ManagedObjectForNative(material));
    auto* managedTexture = static_cast<RazezAraruz::Texture*>(ManagedObjectForNative(texture));
    struct Case
    {
        std::int32_t countBefore, countAfter;
    };
    // A count of 0 has to grow to 1 to give the material a slot, while a count of 3 has to stay 3
    // instead of being cut to the one slot in use.
    for (const Case& c : {Case{0, 1}, Case{3, 3}})
    {
        SCOPED_TRACE(c.countBefore);
        UI::CanvasRenderer* renderer = NewRenderer("renderer");
        ManagedRenderer* managed = Wrap(renderer);
        managed->set_materialCount(c.countBefore);
        EXPECT_EQ(CatchManaged([&] { managed->SetMaterialAndTexture(managedMaterial, managedTexture); }),
                  nullptr);
        EXPECT_EQ(managed->get_materialCount(), c.countAfter);
        // The overload without an index reads the same slot as index 0.
        EXPECT_EQ(managed->GetMaterial(), managedMaterial);
        EXPECT_EQ(managed->GetMaterial(0), managedMaterial);
        // The engine side is compared by instance ID, since that is how the renderer reports its
        // main texture.
        EXPECT_EQ(renderer->GetMainTextureID(), texture->GetInstanceID());
    }
    DestroyObjectImmediately(texture);
    DestroyObjectImmediately(material);
}

TEST_F(CanvasRendererIcalls, ADestroyedRendererRaisesNullReference)
{
    UI::CanvasRenderer* renderer = NewRenderer("renderer");
    ManagedRenderer* managed = Wrap(renderer);
    // Only the engine object goes away. The managed object can still be called, and every call in
    // the list below has to notice the missing engine side and raise.
    DestroyObjectImmediately(renderer);
    const std::vector<std::function<void()>> calls = {
        [&] { managed->get_materialCount(); }, [&] { managed->Clear(); },
        [&] { managed->get_absoluteDepth(); }, [&] { managed->SetColor(RazezAraruz::Color{1, 1, 1, 1}); },
        [&] { managed->SetMesh(nullptr); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ExceptionClassName(CatchManaged(call)), "System.NullReferenceException");
}

TEST_F(CanvasRendererIcalls, StreamsSplitAndRebuildTheVertices)
{
    StreamLists lists;
    const std::vector<UIVertex> source = SampleVertices();
    for (const UIVertex& v : source)
        lists.verts->Add(v);
    // A list already longer than the vertex count is cut to it.
    for (int i = 0; i < 5; ++i)
        lists.normals->Add(Vector3{9, 9, 9});
    // Managed list enumerators compare m_Version to notice a changed list, so a fill that writes
    // the storage directly must still move it.
    const std::int32_t versionBefore = lists.positions->m_Version;
    ASSERT_EQ(CatchManaged([&] { lists.Split(); }), nullptr);
    EXPECT_EQ(lists.positions->GetCount(), 3);
    EXPECT_EQ(lists.normals->GetCount(), 3);
    EXPECT_NE(lists.positions->m_Version, versionBefore);
    EXPECT_EQ(lists.indices->GetCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // The split writes the identity sequence 0, 1, 2, one index for each vertex.
        EXPECT_EQ(lists.indices->GetItem(i), i);
        EXPECT_EQ(lists.positions->GetItem(i).y, source[size_t(i)].position.y);
        EXPECT_EQ(lists.colors->GetItem(i).g, source[size_t(i)].color.g);
        EXPECT_EQ(lists.uv[3]->GetItem(i).x, source[size_t(i)].uv3.x);
        EXPECT_EQ(lists.tangents->GetItem(i).w, source[size_t(i)].tangent.w);
    }

    // Rebuilt through an index list: one vertex per index, in index order.
    lists.verts->Clear();
    // The split left 0, 1, 2 in this list. Without the clear the rebuild would see seven indices
    // instead of the four added here.
    lists.indices->Clear();
    // A repeat, a changed order and more indices than source vertices tell a real lookup apart
    // from a plain copy of the streams.
    for (std::int32_t index : {2, 0, 0, 1})
        lists.indices->Add(index);
    ASSERT_EQ(CatchManaged([&] { lists.Create(); }), nullptr);
    ASSERT_EQ(lists.verts->GetCount(), 4);
    const int expected[] = {2, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SameVertex(lists.verts->GetItem(i), source[size_t(expected[i])])) << i;
}

TEST_F(CanvasRendererIcalls, AnIndexOutsideTheStreamsRaisesAndBuildsNothing)
{
    StreamLists lists;
    for (const UIVertex& v : SampleVertices())
        lists.verts->Add(v);
    ASSERT_EQ(CatchManaged([&] { lists.Split(); }), nullptr);
    lists.verts->Clear();
    // This single vertex is a marker: after each refused rebuild it must still be the list's only
    // entry.
    lists.verts->Add(UIVertex::get_simpleVert());
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> indices;
        std::function<void()> shorten;
    };
    // Index 0 is valid in two of the cases, so a rebuild that wrote as it went would show up as a
    // changed list. In the last case uv[2] shrinks from 3 entries to 2, which makes index 2 bad
    // for that stream alone. It stays shortened, so the case comes last.
    const std::vector<Case> cases = {
        {"past the end", {0, 3}, nullptr},
        {"negative", {-1}, nullptr},
        {"a shorter parallel list", {0, 2}, [&] { lists.uv[2]->RemoveAt(2); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases without a shorten step hold an empty function, which tests false and must not
        // be called.
        if (c.shorten)
            c.shorten();
        lists.indices->Clear();
        for (std::int32_t index : c.indices)
            lists.indices->Add(index);
        // Taken just before the call, so the comparison below also catches a write that leaves the
        // count at 1.
        const std::int32_t version = lists.verts->m_Version;
        EXPECT_EQ(ExceptionClassName(CatchManaged([&] { lists.Create(); })),
                  "System.IndexOutOfRangeException");
        EXPECT_EQ(lists.verts->GetCount(), 1);
        EXPECT_EQ(lists.verts->m_Version, version);
    }

    // A list of another element kind is refused.
    auto* wrong = scripting::List<Vector3>::New();
    // The cast changes only the C++ type. The object keeps its Vector3 element class at run time,
    // and that mismatch is reported as an argument error, unlike the index error above.
    EXPECT_EQ(ExceptionClassName(CatchManaged(
                  [&]
                  {
                      ManagedRenderer::CreateUIVertexStream(
                          lists.verts, lists.positions, lists.colors, lists.uv[0], lists.uv[1], lists.uv[2],
                          lists.uv[3], lists.normals, lists.tangents,
                          reinterpret_cast<scripting::List<std::int32_t>*>(wrong));
                  })),
              "System.ArgumentException");
}
// Managed code reaches every stream member by its name and parameter count: the nine-list split and
// the index split were declared but not registered, so a managed call found no method.
TEST_F(CanvasRendererIcalls, EveryStreamMemberIsRegisteredWithItsParameterCount)
{
    struct Case
    {
        const char* name;
        int parameters;
    };
    // One name appears with 9 and with 10 parameters, so the count is needed to tell the two
    // overloads apart.
    const Case cases[] = {
        {"SplitUIVertexStreams", 9},
        {"SplitUIVertexStreamsNoIndices", 9},
        {"SplitUIVertexStreams", 10},
        {"SplitIndicesStreams", 2},
        {"CreateUIVertexStream", 10},
    };
    for (const Case& c : cases)
    {
        scripting::MethodRecord* method = scripting::ClassFindMethod(
            ManagedRenderer::ManagedClass(), c.name, c.parameters, scripting::kFindStaticOnly);
        EXPECT_NE(method, nullptr) << c.name << " with " << c.parameters << " parameters";
    }
}
} // namespace
} // namespace enginetests
