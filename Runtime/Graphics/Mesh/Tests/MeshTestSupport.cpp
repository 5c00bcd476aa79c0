/*
 * Builds and tears down the small runtime each mesh test runs in, and makes the meshes and users
 * the tests work on. SetUp registers the classes, hooks the message callbacks that feed the
 * counters of MeshTestUser and installs the recording device; TearDown undoes this in an order
 * that keeps the device and the message handler working while objects are still being deleted. The
 * produced list is the fixture's ownership record, so a test that deletes an object itself has to
 * take it out of the list first.
 */
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

IMPLEMENT_OBJECT_CLASS(MeshTestUser, 9861, "", kObjectClassNone)

namespace
{
// The cast holds because SetUp registers these callbacks for the MeshTestUser type. The message
// carries the mesh that changed as its object.
void OnModified(Object* receiver, int32_t, MessageData& data)
{
    auto* user = static_cast<MeshTestUser*>(receiver);
    user->modified++;
    user->lastMesh = data.GetObject();
}
void OnBounds(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshTestUser*>(receiver)->boundsChanged++;
}
void OnDeleted(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshTestUser*>(receiver)->deleted++;
}
} // namespace

void MeshTest::SetUp()
{
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    InitializeRuntimeStatics();
    ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
    ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
    ASSERT_TRUE(Component::RegisterClass("Core"));
    ASSERT_TRUE(NamedObject::RegisterClass("Core"));
    ASSERT_TRUE(RegisterMeshClass("Core"));
    ASSERT_TRUE(MeshTestUser::RegisterClass("Core"));
    InitializeAllRuntimeTypes();
    MessageHandler& messages = GetMessageHandler();
    InitializeMessageHandler(messages, Object::GetClassRuntimeType());
    const RuntimeTypeRecord* type = MeshTestUser::GetClassRuntimeType();
    ASSERT_TRUE(RegisterMessageCallback(messages, type, kDidModifyMesh, &OnModified, nullptr));
    ASSERT_TRUE(RegisterMessageCallback(messages, type, kDidModifyMeshBounds, &OnBounds, nullptr));
    ASSERT_TRUE(RegisterMessageCallback(messages, type, kDidModifyMeshDelete, &OnDeleted, nullptr));
    ResolveMessageHandlers(messages);
    // The caps are global state, so a copy is kept and tests may overwrite them without affecting
    // the next test.
    m_SavedCaps = GetGraphicsCaps();
    SetGfxDevice(&device);
}

void MeshTest::TearDown()
{
    // Deleting a mesh returns its buffers to the device and notifies its users, so this runs while
    // both still exist. Going backwards reaches the meshes before the users, which sit at the
    // front.
    for (size_t i = produced.size(); i-- > 0;)
        DeleteObjectInternal(produced[i]);
    // The nodes are freed after the meshes, since a mesh reaches its users through them while it
    // is being deleted.
    for (MeshUserNode* node : nodes)
    {
        node->Unlink();
        delete node;
    }
    SetGfxDevice(nullptr);
    GetGraphicsCaps() = m_SavedCaps;
    CleanupMessageHandler(GetMessageHandler());
    ReleaseRuntimeStatics();
    DestroyObjectTablesAndTypeRegistry();
}

Mesh* MeshTest::MakeMesh(const char* name)
{
    auto* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    produced.push_back(mesh);
    return mesh;
}

MeshTestUser* MeshTest::MakeUser(Mesh& mesh)
{
    auto* user = static_cast<MeshTestUser*>(ProduceObjectFromType(
        nullptr, MeshTestUser::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    // Users go before the meshes they watch: inserted first, deleted last.
    produced.insert(produced.begin(), user);
    auto* node = new MeshUserNode();
    node->user = user;
    nodes.push_back(node);
    MeshAddUser(mesh, *node);
    return user;
}

// Vertex 2, for example, lies at (2, 4, -2), which lets a test recognise a vertex by its value.
// The check is non-fatal because a fatal one cannot be used in a function that returns a value.
Mesh* MeshTest::MakeTriangleMesh(uint32_t count, const std::vector<uint32_t>& indices, MeshTopology topology)
{
    Mesh* mesh = MakeMesh();
    std::vector<Vector3f> positions;
    for (uint32_t i = 0; i < count; ++i)
        positions.push_back(Vector3f(float(i), float(2 * i), -float(i)));
    MeshSetVertices(*mesh, positions.data(), count);
    EXPECT_TRUE(MeshSetTriangles(*mesh, indices.data(), uint32_t(indices.size()), 0, topology, 0, 0));
    return mesh;
}
