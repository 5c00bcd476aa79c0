// RazezAraruz.MeshFilter and RazezAraruz.MeshRenderer through their managed members: the shared mesh
// reaches the renderer, MeshFilter.mesh makes one instance of it, the additional streams read back,
// an argument that is no mesh counts as none, and an unbound wrapper raises NullReferenceException.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedFilter = RazezAraruz::MeshFilter;
using ManagedMeshRenderer = RazezAraruz::MeshRenderer;

// The managed module's view of an engine object's wrapper.
RazezAraruz::Object* Wrapper(Object* native)
{
    // The lookup gives a general managed object, and the static cast checks nothing, so this
    // helper fits only engine objects whose wrapper derives from RazezAraruz::Object.
    return static_cast<RazezAraruz::Object*>(ManagedObjectForNative(native));
}

// Each test starts with one game object carrying a filter and a renderer side by side. A mesh set
// on the filter can therefore be checked on the renderer as well.
class MeshFilterIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        gameObject = NewGameObject("drawn");
        filter = Add<::MeshFilter>();
        renderer = Add<::MeshRenderer>();
    }
    // T's runtime type picks the component that AddComponent creates, which is what makes the
    // static cast back to T valid. A failed add is recorded with its error text, but the function
    // still returns, and then with a null pointer.
    template <class T>
    T* Add()
    {
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, T::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<T*>(added);
    }
    ::Mesh* NewMesh(const char* name)
    {
        auto* mesh = static_cast<::Mesh*>(NewObjectOfType(::Mesh::GetClassRuntimeType()));
        mesh->SetName(name);
        // Registered as soon as the mesh exists, so it is destroyed even if a later check in the
        // test fails.
        DestroyAtTearDown(mesh->GetInstanceID());
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        MeshSetVertices(*mesh, positions, 3);
        const uint32_t indices[3] = {0, 1, 2};
        // EXPECT rather than ASSERT, because a fatal gtest assertion can't be used in a function
        // that returns a value.
        EXPECT_TRUE(MeshSetTriangles(*mesh, indices, 3, 0, MeshTopology::kTriangles, 0, 0));
        return mesh;
    }

    GameObject* gameObject = nullptr;
    ::MeshFilter* filter = nullptr;
    ::MeshRenderer* renderer = nullptr;
};

TEST_F(MeshFilterIcalls, TheSharedMeshReachesTheRendererAndReadsBack)
{
    ::Mesh* mesh = NewMesh("Shared");
    auto* wrapper = static_cast<ManagedFilter*>(ManagedObjectForNative(filter));
    ASSERT_NE(wrapper, nullptr);
    RazezAraruz::Object* managedMesh = Wrapper(mesh);
    ASSERT_NE(managedMesh, nullptr);
    // Both setters store the shared mesh.
    for (void (ManagedFilter::*set)(RazezAraruz::Object*) :
         {&ManagedFilter::set_sharedMesh, &ManagedFilter::set_mesh})
    {
        (wrapper->*set)(managedMesh);
        // Three views must agree after each set: the reference stored in the filter, the pointer
        // cached by the renderer, and the managed object read back. The last is compared by
        // identity, so the native mesh must lead back to the same wrapper.
        EXPECT_EQ(filter->GetSharedMesh(), PPtr<::Mesh>(mesh));
        EXPECT_EQ(renderer->GetCachedMesh(), mesh);
        EXPECT_EQ(wrapper->get_sharedMesh(), managedMesh);
        (wrapper->*set)(nullptr);
        // Instance ID 0 is the empty reference.
        EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), 0);
        EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
        EXPECT_EQ(wrapper->get_sharedMesh(), nullptr);
    }
    // An object that is no mesh counts as none.
    wrapper->set_sharedMesh(managedMesh);
    // The mesh set just before matters: without it the filter would already be empty, and the zero
    // below would not show that the game object replaced it with nothing.
    wrapper->set_sharedMesh(Wrapper(gameObject));
    EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), 0);
}

TEST_F(MeshFilterIcalls, MeshMakesOneInstanceOfTheSharedMesh)
{
    ::Mesh* mesh = NewMesh("Rock");
    auto* wrapper = static_cast<ManagedFilter*>(ManagedObjectForNative(filter));
    wrapper->set_sharedMesh(Wrapper(mesh));
    // This read has a side effect: it copies the shared mesh and puts the copy in the filter.
    RazezAraruz::Object* first = wrapper->get_mesh();
    ASSERT_NE(first, nullptr);
    auto* instance = static_cast<::Mesh*>(NativePtrFromManagedObject(first));
    ASSERT_NE(instance, nullptr);
    // The copy did not come from NewMesh, so it has to be registered for destruction here.
    DestroyAtTearDown(instance->GetInstanceID());
    EXPECT_NE(instance, mesh);
    EXPECT_STREQ(instance->GetName(), "Rock Instance");
    // A second read finds the instance already in place and returns it, instead of copying the
    // copy.
    EXPECT_EQ(wrapper->get_mesh(), first);
    // The instance has taken the place of "Rock" in the filter, so the shared mesh and the
    // renderer now show it too.
    EXPECT_EQ(wrapper->get_sharedMesh(), first);
    EXPECT_EQ(renderer->GetCachedMesh(), instance);
}

TEST_F(MeshFilterIcalls, TheAdditionalStreamsReadBack)
{
    ::Mesh* streams = NewMesh("Streams");
    auto* wrapper = static_cast<ManagedMeshRenderer*>(ManagedObjectForNative(renderer));
    ASSERT_NE(wrapper, nullptr);
    wrapper->set_additionalVertexStreams(Wrapper(streams));
    EXPECT_EQ(renderer->GetCachedAdditionalStreams(), streams);
    // Wrapper is asked again for the same native mesh and must give the same managed object for
    // this comparison to hold.
    EXPECT_EQ(wrapper->get_additionalVertexStreams(), Wrapper(streams));
    wrapper->set_additionalVertexStreams(nullptr);
    EXPECT_EQ(renderer->GetCachedAdditionalStreams(), nullptr);
    EXPECT_EQ(wrapper->get_additionalVertexStreams(), nullptr);
}

TEST_F(MeshFilterIcalls, AnUnboundReceiverRaisesNullReference)
{
    // ObjectNew allocates the wrapper without running a constructor, so no native component stands
    // behind it.
    auto* unboundFilter = static_cast<ManagedFilter*>(scripting::ObjectNew(ManagedFilter::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unboundFilter->get_sharedMesh(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unboundFilter->get_mesh(); })),
              "System.NullReferenceException");
    auto* unboundRenderer =
        static_cast<ManagedMeshRenderer*>(scripting::ObjectNew(ManagedMeshRenderer::ManagedClass()));
    // Null is a valid argument for this setter, as the test above shows, so the exception can only
    // come from the receiver.
    EXPECT_EQ(
        ExceptionClassName(CatchManaged([&] { unboundRenderer->set_additionalVertexStreams(nullptr); })),
        "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
