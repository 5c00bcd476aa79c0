// Component look-ups over objects and components, and per-vertex reads through the mesh filter
// (with the renderer's additional vertex streams taking precedence when they fit).

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Support/ComponentHelpers.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
namespace RA = RazezAraruz;
using RA::Vector3;

// Copies the values into a fresh managed array, because the mesh setters take managed arrays and
// not vectors. An empty vector asks for storage of length 0, which the tests pass to set_normals
// to strip a mesh of its normals.
scripting::Array* ArrayOf(const std::vector<Vector3>& values)
{
    scripting::Array* array = scripting::collections::NewStorage(scripting::ManagedClassOf<Vector3>::Get(), values.size());
    std::copy(values.begin(), values.end(), scripting::ArrayData<Vector3>(array));
    return array;
}

// Copies the elements out, so the result stays usable whatever happens to the managed array later.
// Null and zero-length arrays both come back as an empty vector, so a caller cannot tell the two
// apart. T must match the array's element type, since the data is read without a check.
template <class T>
std::vector<T> VectorOf(scripting::Array* array)
{
    if (array == nullptr)
        return {};
    const T* data = scripting::ArrayData<T>(array);
    return std::vector<T>(data, data + scripting::ArrayLength(array));
}

class ComponentHelpersTest : public enginetests::ScriptedEngineTest
{
protected:
    RA::GameObject* NewObject(const char* name)
    {
        return static_cast<RA::GameObject*>(ManagedObjectForNative(NewGameObject(name)));
    }
    // Every vertex sits at the origin, since the tests only look at how many there are. The z of
    // the normals acts as a marker: reading it back tells which mesh supplied the data.
    RA::Mesh* NewMesh(std::size_t vertices, float normalZ)
    {
        // ObjectNew only allocates the object, so Construct has to run before any property is set.
        auto* mesh = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
        mesh->Construct();
        Track(ScriptingObjectPtr(mesh));
        // Vertices go in first, so the vertex count is already in place when the normals, one per
        // vertex, follow.
        mesh->set_vertices(ArrayOf(std::vector<Vector3>(vertices)));
        mesh->set_normals(ArrayOf(std::vector<Vector3>(vertices, Vector3{0, 0, normalZ})));
        return mesh;
    }
};

// Runs inside the same fixture as the tests, which is why Exercise can call NewObject and NewMesh.
class ComponentHelpersWarmUp : public enginetests::WarmUpRun<ComponentHelpersTest>
{
protected:
    // The object gets both a filter with a mesh and a renderer, so the read has a complete object
    // to work on. The results are discarded, as only making the calls matters here.
    void Exercise() override
    {
        RA::GameObject* object = NewObject("warm");
        object->AddComponent<RA::MeshFilter>()->set_sharedMesh(NewMesh(3, 1));
        object->AddComponent<RA::MeshRenderer>();
        (void)ZuvEvovado::GetComponentOfObject<RA::MeshFilter>(object);
        (void)ZuvEvovado::ReadVertexAttribute(object, [](RA::Mesh* m) {
            // Always returns a filled optional, even when the mesh has no normals, unlike the
            // Normals reader used by the tests.
            return std::optional<std::vector<Vector3>>(VectorOf<Vector3>(m->get_normals()));
        });
    }
};
void WarmUpComponentHelpers()
{
    ComponentHelpersWarmUp warm;
    warm.Run();
}
// The variable exists only so that its initializer calls AddTestWarmUp during static
// initialization; nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool g_ComponentHelpersWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpComponentHelpers);

// A missing component is an ordinary result and gives null, while a null or destroyed object
// raises. Both halves of that rule are checked for the look-ups by object, and the null half for
// the look-up by component.
TEST_F(ComponentHelpersTest, ComponentsAreFoundPerObjectAndPerComponent)
{
    RA::GameObject* a = NewObject("a");
    RA::GameObject* b = NewObject("b");
    RA::MeshFilter* filter = a->AddComponent<RA::MeshFilter>();
    RA::MeshRenderer* renderer = a->AddComponent<RA::MeshRenderer>();
    RA::MeshRenderer* other = b->AddComponent<RA::MeshRenderer>();

    // Results run parallel to the input: the repeated object yields its filter twice, and the
    // object without a filter keeps its place as a null. Callers can therefore pair inputs and
    // results by index.
    const std::vector<RA::GameObject*> objects = {a, b, a};
    const std::vector<RA::MeshFilter*> filters = ZuvEvovado::GetComponentsOfObjects<RA::MeshFilter>(objects);
    EXPECT_EQ(filters, (std::vector<RA::MeshFilter*>{filter, nullptr, filter}));
    EXPECT_EQ(ZuvEvovado::GetComponentOfObject<RA::MeshRenderer>(b), other);
    EXPECT_EQ(ZuvEvovado::GetComponentOfObject<RA::MeshFilter>(b), nullptr);

    // The renderer on b comes first, so the null for its missing filter must land in slot 0 and
    // the filter of a in slot 1.
    const std::vector<RA::MeshRenderer*> components = {other, renderer};
    const std::vector<RA::MeshFilter*> fromComponents =
        ZuvEvovado::GetComponentsOfComponents<RA::MeshFilter, RA::MeshRenderer>(components);
    EXPECT_EQ(fromComponents, (std::vector<RA::MeshFilter*>{nullptr, filter}));
    EXPECT_TRUE(ZuvEvovado::GetComponentsOfObjects<RA::MeshFilter>(std::vector<RA::GameObject*>{}).empty());

    // The null follows a valid element, so the call has to raise partway through the list and not
    // just on its first entry.
    const std::vector<RA::GameObject*> withNull = {a, nullptr};
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::GetComponentsOfObjects<RA::MeshFilter>(withNull); }),
              "NullReferenceException");
    const std::vector<RA::MeshRenderer*> componentsWithNull = {renderer, nullptr};
    EXPECT_EQ(RaisedClass([&] {
                  ZuvEvovado::GetComponentsOfComponents<RA::MeshFilter, RA::MeshRenderer>(componentsWithNull);
              }),
              "NullReferenceException");
    // The wrapper itself is not null, but its native object is gone. The look-up treats that like
    // a null reference and does not report it as "no such component".
    RA::GameObject* gone = DestroyedWrapper<RA::GameObject>("gone");
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::GetComponentOfObject<RA::MeshFilter>(gone); }), "NullReferenceException");
}

// Turns an empty channel into nullopt, which is the reader's way of saying that this mesh has
// nothing to offer. ReadVertexAttribute relies on it to move on from the streams to the shared
// mesh.
std::optional<std::vector<Vector3>> Normals(RA::Mesh* mesh)
{
    std::vector<Vector3> normals = VectorOf<Vector3>(mesh->get_normals());
    if (normals.empty())
        return std::nullopt;
    return normals;
}

TEST_F(ComponentHelpersTest, VertexReadsPreferFittingStreamsThenTheSharedMesh)
{
    RA::GameObject* object = NewObject("read");
    // Captures the object by reference and reads afresh on each call, so every component or mesh
    // added below is seen by the next read.
    const auto read = [&] { return ZuvEvovado::ReadVertexAttribute(object, Normals); };
    EXPECT_FALSE(read().has_value()) << "no mesh filter";
    RA::MeshFilter* filter = object->AddComponent<RA::MeshFilter>();
    EXPECT_FALSE(read().has_value()) << "a filter without a mesh";
    filter->set_sharedMesh(NewMesh(4, 1));
    ASSERT_TRUE(read().has_value()) << "the shared mesh without a renderer";
    EXPECT_EQ(*read(), std::vector<Vector3>(4, Vector3{0, 0, 1}));

    RA::MeshRenderer* renderer = object->AddComponent<RA::MeshRenderer>();
    struct Case
    {
        // The shared mesh has 4 vertices with normal z 1 and each stream mesh has z 2, so
        // expectedZ names the source. With 4 stream vertices the counts match and 2 is expected;
        // with 5 or 3 they differ and the read falls back to 1.
        std::size_t streamVertices; // 0: no stream mesh
        bool streamNormals;
        float expectedZ;
    };
    const Case cases[] = {
        {0, true, 1},  // no streams: the shared mesh
        {4, true, 2},  // fitting streams win
        {5, true, 1},  // one too many: the shared mesh
        {3, true, 1},  // one too few: the shared mesh
        {4, false, 1}, // streams without the channel: the shared mesh
    };
    // All cases share one renderer. Each pass overwrites its streams, with null when there are
    // none, so no case sees the mesh of the one before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.streamVertices);
        RA::Mesh* streams = nullptr;
        if (c.streamVertices > 0)
        {
            streams = NewMesh(c.streamVertices, 2);
            if (!c.streamNormals)
                streams->set_normals(ArrayOf(std::vector<Vector3>{}));
        }
        renderer->set_additionalVertexStreams(streams);
        const auto got = read();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, std::vector<Vector3>(4, Vector3{0, 0, c.expectedZ}));
    }

    // Neither fits: none.
    RA::Mesh* shared = NewMesh(4, 1);
    // The shared mesh fits but has no normals, while the stream mesh below has normals but 6
    // vertices against 4. Neither may supply data, so a mismatched stream mesh is not used even as
    // a last resort.
    shared->set_normals(ArrayOf(std::vector<Vector3>{}));
    filter->set_sharedMesh(shared);
    renderer->set_additionalVertexStreams(NewMesh(6, 2));
    EXPECT_FALSE(read().has_value());
    // A null object raises, whereas an object that merely lacks a filter, mesh or channel gives an
    // empty result.
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::ReadVertexAttribute(nullptr, Normals); }), "NullReferenceException");
}
} // namespace
} // namespace zuvevovadotests
