// The preview renderable (made, drawn without a material, destroyed with its mesh) and the point
// list behaviour's cached modelling component.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Behaviours/ImmediateRenderable.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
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
using ZuvEvovado::EditableMesh;
using ZuvEvovado::ImmediateRenderable;
using ZuvEvovado::PointListComponent;

// Copies an object's managed name into UTF-8. A null managed string is left unconverted, so the
// result is then the empty string and a name comparison fails normally.
std::string NameOf(RA::Object* object)
{
    std::string name;
    if (scripting::String* text = object->get_name())
        scripting::StringToUtf8(text, name);
    return name;
}

class ImmediateRenderableTest : public enginetests::ScriptedEngineTest
{
protected:
    // Adds T's script to the object and returns the managed instance behind the native behaviour,
    // cast to T. The result is null when the script could not be added, which is why the tests
    // assert on it before use. The script asset of T's class is passed to Track on each call.
    template <class T>
    T* AddBehaviour(::GameObject& object)
    {
        ::MonoBehaviour* behaviour = AddScript(object, T::ManagedClass());
        Track(static_cast<::Object*>(FindMonoScriptByClass(T::ManagedClass())));
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
};

class ImmediateRenderableWarmUp : public enginetests::WarmUpRun<ImmediateRenderableTest>
{
protected:
    // Walks the paths the tests below take, with no expectations of its own. The list is asked for
    // its mesh before an EditableMesh is added, so this run covers the lookup that finds nothing.
    void Exercise() override
    {
        ImmediateRenderable* renderable = ImmediateRenderable::CreateEmpty();
        renderable->Render();
        ImmediateRenderable::DestroyRenderable(renderable);
        ::GameObject* object = NewGameObject("warm");
        if (auto* list = AddBehaviour<PointListComponent>(*object))
            (void)list->GetCachedMesh();
        (void)AddBehaviour<EditableMesh>(*object);
    }
};
void WarmUpImmediateRenderable()
{
    ImmediateRenderableWarmUp warm;
    warm.Run();
}
// The call runs while the program's statics are initialised, which registers the warm-up without
// any test naming it. The bool exists to give that call an initialiser to live in, hence
// maybe_unused.
[[maybe_unused]] const bool g_ImmediateRenderableWarmUpAdded =
    enginetests::AddTestWarmUp(&WarmUpImmediateRenderable);

TEST_F(ImmediateRenderableTest, AnEmptyRenderableIsHiddenAndTakesItsMeshWithIt)
{
    ImmediateRenderable* renderable = ImmediateRenderable::CreateEmpty();
    // op_Implicit asks whether the engine object is alive, which is more than a null check: after
    // a destroy the managed pointer is still non-null but this turns false.
    ASSERT_TRUE(RA::Object::op_Implicit(renderable));
    // Kept in a local because the mesh's state is still checked after its renderable has been
    // destroyed.
    RA::Mesh* mesh = renderable->mesh;
    ASSERT_TRUE(RA::Object::op_Implicit(mesh));
    EXPECT_EQ(renderable->material, nullptr);
    EXPECT_EQ(renderable->transform, nullptr);
    EXPECT_EQ(NameOf(mesh), ZuvEvovado::kPreviewMeshName);
    EXPECT_EQ(static_cast<std::int32_t>(mesh->get_hideFlags()), 52);
    EXPECT_EQ(static_cast<std::int32_t>(renderable->get_hideFlags()), 52);

    // Without a material nothing is drawn (the immediate draw would complain of a missing pass).
    mesh->set_subMeshCount(3);
    {
        // The capture lives in its own block, so the messages counted are those logged around
        // Render and not those of the destruction that follows.
        LogCapture log;
        EXPECT_EQ(RaisedClass([&] { renderable->Render(); }), "");
        EXPECT_EQ(log.Count("SetPass"), 0u);
    }
    ImmediateRenderable::DestroyRenderable(renderable);
    EXPECT_FALSE(RA::Object::op_Implicit(renderable));
    EXPECT_FALSE(RA::Object::op_Implicit(mesh)) << "the mesh goes with its renderable";
}

TEST_F(ImmediateRenderableTest, RenderingWithoutALiveMeshDoesNothing)
{
    // ObjectNew allocates the managed object without running a constructor, so Construct has to
    // follow before the mesh can be used.
    auto* mesh = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
    mesh->Construct();
    ImmediateRenderable* renderable = ImmediateRenderable::Create(mesh, nullptr, nullptr);
    EXPECT_EQ(renderable->mesh, mesh);
    // The renderable still points at the mesh here, so this is the non-null but dead case. Setting
    // the field to null below covers the other one, and Render has to return quietly for both.
    RA::Object::DestroyImmediate(mesh);
    EXPECT_EQ(RaisedClass([&] { renderable->Render(); }), "") << "a destroyed mesh is not drawn";
    renderable->mesh = nullptr;
    EXPECT_EQ(RaisedClass([&] { renderable->Render(); }), "");
    // Destroying it with its mesh already gone is quiet.
    ImmediateRenderable::DestroyRenderable(renderable);
    EXPECT_FALSE(RA::Object::op_Implicit(renderable));
    ImmediateRenderable* plain = ImmediateRenderable::Create(nullptr, nullptr, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(plain->get_hideFlags()), 0) << "only the empty form is hidden";
    ImmediateRenderable::DestroyRenderable(plain);
}

TEST_F(ImmediateRenderableTest, PointListsStartEmptyAndFindTheirModelAgain)
{
    ::GameObject* object = NewGameObject("points");
    PointListComponent* list = AddBehaviour<PointListComponent>(*object);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->points, nullptr);
    EXPECT_EQ(list->points->GetCount(), 0);
    EXPECT_EQ(list->amount, 0.0f);
    EXPECT_EQ(list->mode, 0);
    EXPECT_FALSE(list->flagA);
    // Unlike flagA, this flag starts out true.
    EXPECT_TRUE(list->GetFlagB());
    EXPECT_EQ(list->GetCachedMesh(), nullptr) << "no modelling component yet";

    EditableMesh* first = AddBehaviour<EditableMesh>(*object);
    ASSERT_NE(first, nullptr);
    // The earlier lookup found nothing, and that result was not remembered: the same list finds
    // the component once it exists.
    EXPECT_EQ(list->GetCachedMesh(), first);
    RA::Object::DestroyImmediate(first);
    EXPECT_EQ(list->GetCachedMesh(), nullptr) << "the destroyed component is looked up again";
    EditableMesh* second = AddBehaviour<EditableMesh>(*object);
    EXPECT_EQ(list->GetCachedMesh(), second);

    ::GameObject* elsewhere = NewGameObject("elsewhere");
    EditableMesh* other = AddBehaviour<EditableMesh>(*elsewhere);
    // The stored component sits on another object while the list's own object still has a live
    // one. Getting it back shows that the cache is tested for life, not for which object owns it.
    list->SetCachedMesh(other);
    EXPECT_EQ(list->GetCachedMesh(), other) << "a live stored component is kept";
}
} // namespace
} // namespace zuvevovadotests
