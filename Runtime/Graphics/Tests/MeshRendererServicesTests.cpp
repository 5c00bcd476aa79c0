/*
 * Checks the free functions that forward mesh filter and renderer calls to an installed table of
 * functions. Small component classes hold the mesh and material references, and the lambdas in two
 * constant tables read and write those fields. The fixture builds the type registry and makes one
 * filter and one renderer but installs no table, so a test that needs one installs it first.
 * Refusals are checked by the value returned and by the messages a LogCapture collects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Shaders/MaterialServices.h"
#include "Tests/LogCapture.h"

namespace
{
class ServicesTestFilter : public Component
{
    DECLARE_OBJECT_CLASS(ServicesTestFilter, Component)
public:
    ServicesTestFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t mesh = 0;
};

class ServicesTestRenderer : public Component
{
    DECLARE_OBJECT_CLASS(ServicesTestRenderer, Component)
public:
    ServicesTestRenderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    std::vector<int32_t> materials;
};

// The fixture's renderer has this class, so an accepted renderer call also shows that the class
// check takes types derived from the one named in the table.
class ServicesTestSubRenderer : public ServicesTestRenderer
{
    DECLARE_OBJECT_CLASS(ServicesTestSubRenderer, ServicesTestRenderer)
public:
    ServicesTestSubRenderer(MemLabelId label, ObjectCreationMode mode) : ServicesTestRenderer(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(ServicesTestFilter, 9821, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(ServicesTestRenderer, 9822, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(ServicesTestSubRenderer, 9823, "", kObjectClassNone)

const MeshFilterServices kFilterServices = {
    ServicesTestFilter::GetClassRuntimeType(),
    [](const Object& filter) { return static_cast<const ServicesTestFilter&>(filter).mesh; },
    [](Object& filter, int32_t mesh) { static_cast<ServicesTestFilter&>(filter).mesh = mesh; },
};

// The read does no bounds check of its own, so the index must be compared with the count before
// this table is called.
const RendererServices kRendererServices = {
    ServicesTestRenderer::GetClassRuntimeType(),
    [](const Object& r) { return static_cast<const ServicesTestRenderer&>(r).materials.size(); },
    [](const Object& r, size_t i) { return static_cast<const ServicesTestRenderer&>(r).materials[i]; },
    [](Object& r, int32_t material, size_t i)
    {
        std::vector<int32_t>& materials = static_cast<ServicesTestRenderer&>(r).materials;
        // Grows only for an index past the end: setting slot 2 of an empty list resizes it to 3
        // and gives 0, 0, 14.
        if (materials.size() <= i)
            materials.resize(i + 1, 0);
        materials[i] = material;
    },
    [](const Object&, int32_t (&references)[kRendererFurtherReferenceCount])
    { references[0] = references[1] = 0; },
};

// The cast is unchecked and relies on the produced object being a T, so T must be registered and
// the types initialised before this is called.
template <class T>
T* Make()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
}

class MeshRendererServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Base classes are registered ahead of those derived from them, and the objects are made
        // last because producing them needs the initialised types.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(ServicesTestFilter::RegisterClass("Core"));
        ASSERT_TRUE(ServicesTestRenderer::RegisterClass("Core"));
        ASSERT_TRUE(ServicesTestSubRenderer::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        filter = Make<ServicesTestFilter>();
        renderer = Make<ServicesTestSubRenderer>();
    }
    void TearDown() override
    {
        // The installed tables outlive a fixture, so they are taken out here to let the next test
        // start with none. The objects go before the registry and object tables they belong to.
        SetMeshFilterServices(nullptr);
        SetRendererServices(nullptr);
        DeleteObjectInternal(filter);
        DeleteObjectInternal(renderer);
        DestroyObjectTablesAndTypeRegistry();
    }
    ServicesTestFilter* filter = nullptr;
    ServicesTestSubRenderer* renderer = nullptr;
};
} // namespace

TEST_F(MeshRendererServicesTest, WithoutAnImplementationEveryCallFailsWithAnError)
{
    LogCapture capture;
    EXPECT_FALSE(MeshFilterSetSharedMesh(filter, 12));
    EXPECT_EQ(MeshFilterGetSharedMesh(filter), 0);
    EXPECT_FALSE(RendererSetMaterialAt(renderer, 14, 0));
    EXPECT_EQ(RendererGetMaterialCount(renderer), 0u);
    // One setter and one getter failed for each kind, hence two messages each.
    EXPECT_EQ(capture.Count("no mesh filter implementation is installed"), 2u);
    EXPECT_EQ(capture.Count("no renderer implementation is installed"), 2u);
    EXPECT_EQ(filter->mesh, 0);
}

TEST_F(MeshRendererServicesTest, InstalledTablesSetAndReadTheReferences)
{
    ASSERT_TRUE(SetMeshFilterServices(&kFilterServices));
    ASSERT_TRUE(SetRendererServices(&kRendererServices));
    EXPECT_TRUE(MeshFilterSetSharedMesh(filter, 12));
    EXPECT_EQ(MeshFilterGetSharedMesh(filter), 12);
    // Subclasses of the renderer class are renderers; slots up to the index are created empty.
    EXPECT_TRUE(RendererSetMaterialAt(renderer, 14, 2));
    EXPECT_EQ(RendererGetMaterialCount(renderer), 3u);
    EXPECT_EQ(RendererGetMaterialAt(renderer, 0), 0);
    EXPECT_EQ(RendererGetMaterialAt(renderer, 2), 14);
    // Index 3 equals the count, so the answer has to be 0 without reaching the table's unchecked
    // read.
    EXPECT_EQ(RendererGetMaterialAt(renderer, 3), 0);
}

TEST_F(MeshRendererServicesTest, WrongObjectsAndIndicesAreRefused)
{
    ASSERT_TRUE(SetMeshFilterServices(&kFilterServices));
    ASSERT_TRUE(SetRendererServices(&kRendererServices));
    LogCapture capture;
    EXPECT_FALSE(MeshFilterSetSharedMesh(renderer, 12));
    EXPECT_FALSE(MeshFilterSetSharedMesh(nullptr, 12));
    EXPECT_FALSE(RendererSetMaterialAt(filter, 14, 0));
    // The sign has to be checked before the index becomes a size_t: -1 would turn into the largest
    // value, i + 1 would wrap to 0, and the write would land outside the list.
    EXPECT_FALSE(RendererSetMaterialAt(renderer, 14, -1));
    // The limit is 1024, the first index past the accepted range 0..1023.
    EXPECT_FALSE(RendererSetMaterialAt(renderer, 14, kRendererMaxMaterialSlots));
    // A wrong class and a null object give the same message, hence two.
    EXPECT_EQ(capture.Count("the object is not a ServicesTestFilter"), 2u);
    EXPECT_EQ(capture.Count("the object is not a ServicesTestRenderer"), 1u);
    EXPECT_EQ(capture.Count("RendererSetMaterialAt: material index -1 is outside 0..1023"), 1u);
    EXPECT_EQ(capture.Count("RendererSetMaterialAt: material index 1024 is outside 0..1023"), 1u);
    // Refused indices must not reach the table's setter, which would have grown the list.
    EXPECT_TRUE(renderer->materials.empty());
}

TEST_F(MeshRendererServicesTest, IncompleteTablesAreRefused)
{
    MeshFilterServices filterTable = kFilterServices;
    filterTable.setSharedMesh = nullptr;
    RendererServices rendererTable = kRendererServices;
    rendererTable.type = nullptr;
    MaterialServices materialTable;
    LogCapture capture;
    EXPECT_FALSE(SetMeshFilterServices(&filterTable));
    EXPECT_FALSE(SetRendererServices(&rendererTable));
    EXPECT_FALSE(SetMaterialServices(&materialTable));
    EXPECT_EQ(GetMeshFilterServices(), nullptr);
    EXPECT_EQ(GetRendererServices(), nullptr);
    EXPECT_EQ(GetMaterialServices(), nullptr);
    // The filter table has its class and lacks only a function, yet it is refused with the same
    // message as the others.
    EXPECT_EQ(capture.Count("the table needs a class"), 3u);
    EXPECT_EQ(MaterialGetShader(filter), 0);
    // The absent implementation is what gets reported, even though the object passed is a filter
    // and not a material.
    EXPECT_EQ(capture.Count("MaterialGetShader: no material implementation is installed"), 1u);
    EXPECT_EQ(GetBuiltinDefaultMaterial(BuiltinMaterialKind::kDefault), nullptr);
}
