// SubmeshRecord read from an engine mesh (indexes with the base vertex applied, topology) and its
// text form naming the material found by its instance ID.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/Material.h"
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
using ZuvEvovado::IndexList;
using ZuvEvovado::MaterialId;
using ZuvEvovado::MeshTopology;
using ZuvEvovado::SubmeshRecord;

// Not limited to integers: the tests also pass Vector3 values for the vertices. Elements are
// assigned directly, so T has to be a value type that has a managed class.
template <class T>
scripting::Array* Ints(const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::ManagedClassOf<T>::Get(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        scripting::ArrayData<T>(array)[i] = values[i];
    return array;
}

class SubmeshRecordTest : public enginetests::ScriptedEngineTest
{
protected:
    // The mesh starts without vertices or indexes, and each test fills in what it needs.
    RA::Mesh* NewMesh()
    {
        auto* mesh = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
        mesh->Construct();
        Track(ScriptingObjectPtr(mesh));
        return mesh;
    }
    // A live material named `name`; its instance ID.
    MaterialId NewMaterial(const char* name)
    {
        auto* native = static_cast<::Material*>(ProduceObjectFromType(
            nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (native == nullptr)
            return 0;
        // Registered by ID as soon as the native object exists, before the managed side is
        // touched.
        DestroyAtTearDown(native->GetInstanceID());
        auto* material = static_cast<RA::Object*>(ManagedObjectForNative(native));
        material->set_name(scripting::StringNew(name));
        return material->GetInstanceID();
    }
};

class SubmeshRecordWarmUp : public enginetests::WarmUpRun<SubmeshRecordTest>
{
protected:
    // Goes once through what the tests use: building a mesh, reading a submesh, making the text
    // with a material name, and raising the exception for a null mesh.
    void Exercise() override
    {
        RA::Mesh* mesh = NewMesh();
        mesh->set_vertices(Ints(std::vector<RA::Vector3>(3)));
        mesh->SetIndices(Ints(std::vector<std::int32_t>{0, 1, 2}), RA::MeshTopology::Triangles, 0);
        const MaterialId material = NewMaterial("warm");
        (void)SubmeshRecord(mesh, 0, material).ToText();
        (void)RaisedClass([] { SubmeshRecord(nullptr, 0, 0); });
    }
};
void WarmUpSubmeshRecord()
{
    SubmeshRecordWarmUp warm;
    warm.Run();
}
// The initializer is what matters, since it registers the warm-up during static initialization.
// The constant itself is not read, hence the attribute.
[[maybe_unused]] const bool g_SubmeshRecordWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpSubmeshRecord);

TEST_F(SubmeshRecordTest, ReadsEachSubmeshWithItsBaseVertexAndTopology)
{
    RA::Mesh* mesh = NewMesh();
    // Twelve vertices cover the highest index used below, which is 10.
    mesh->set_vertices(Ints(std::vector<RA::Vector3>(12)));
    // The count has to be raised before indexes are set for submeshes 1 and 2, which do not exist
    // until then.
    mesh->set_subMeshCount(3);
    mesh->SetIndices(Ints(std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}), RA::MeshTopology::Triangles, 0);
    // With a base vertex of 4 the stored indexes 0 to 3 stand for vertices 4 to 7, and the record
    // must hold those final numbers. The other two submeshes use the default base vertex, so their
    // indexes come back as given.
    mesh->SetIndices(Ints(std::vector<std::int32_t>{0, 1, 2, 3}), RA::MeshTopology::Quads, 1, true, 4);
    mesh->SetIndices(Ints(std::vector<std::int32_t>{8, 9, 9, 10}), RA::MeshTopology::Lines, 2);
    const MaterialId material = NewMaterial("Stone");
    ASSERT_NE(material, 0);

    struct Case
    {
        std::int32_t submesh;
        IndexList indexes;
        MeshTopology topology;
        std::string text;
    };
    // The line topology is written as the number 3, and the text form must still name it "Lines".
    const Case cases[] = {
        {0, {0, 1, 2, 0, 2, 3}, MeshTopology::Triangles, "Submesh of 'Stone', Triangles, 6 indexes"},
        {1, {4, 5, 6, 7}, MeshTopology::Quads, "Submesh of 'Stone', Quads, 4 indexes"},
        {2, {8, 9, 9, 10}, static_cast<MeshTopology>(3), "Submesh of 'Stone', Lines, 4 indexes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.submesh);
        const SubmeshRecord record(mesh, c.submesh, material);
        EXPECT_EQ(record.m_Indexes, c.indexes) << "the base vertex is applied";
        EXPECT_EQ(record.m_Topology, c.topology);
        EXPECT_EQ(record.m_Material, material);
        EXPECT_EQ(record.ToText(), c.text);
    }
    EXPECT_EQ(RaisedClass([] { SubmeshRecord(nullptr, 0, 0); }), "NullReferenceException");
    // The managed object is still there after its native mesh is destroyed, so the reference is
    // not null. Reading it must raise the same exception as a null reference.
    RA::Mesh* gone = NewMesh();
    RA::Object::DestroyImmediate(gone);
    EXPECT_EQ(RaisedClass([&] { SubmeshRecord(gone, 0, 0); }), "NullReferenceException");
}

TEST_F(SubmeshRecordTest, TextUsesThePlaceholderWithoutALiveMaterial)
{
    RA::Mesh* mesh = NewMesh();
    const MaterialId material = NewMaterial("Brick");
    // An ID that belongs to a live object of another type, so finding an object is not enough: it
    // has to be a material.
    const MaterialId notAMaterial = static_cast<RA::Object*>(mesh)->GetInstanceID();
    struct Case
    {
        MaterialId material;
        std::int32_t topology;
        std::size_t count;
        const char* text;
    };
    // The first three rows fail to find a material in different ways: no ID, the ID of a mesh, and
    // an ID that was not handed out here. The last has a material but a topology without a name,
    // which is printed as its number, 7. A count of 0 shows that an empty record still has a text.
    const Case cases[] = {
        {0, 0, 3, "Submesh of no material, Triangles, 3 indexes"},
        {notAMaterial, 2, 8, "Submesh of no material, Quads, 8 indexes"},
        {987654321, 0, 0, "Submesh of no material, Triangles, 0 indexes"},
        {material, 7, 2, "Submesh of 'Brick', 7, 2 indexes"},
    };
    for (const Case& c : cases)
    {
        // This constructor takes the values directly, without a mesh. The parentheses make a list
        // of count copies of 1; the text gives only the number of indexes, so their values do not
        // matter.
        const SubmeshRecord record(c.material, static_cast<MeshTopology>(c.topology), IndexList(c.count, 1));
        EXPECT_EQ(record.ToText(), c.text);
    }
}
} // namespace
} // namespace zuvevovadotests
