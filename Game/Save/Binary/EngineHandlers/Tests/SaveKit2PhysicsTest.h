/*
 * Prepares an engine in which colliders can live and supplies the pieces the tests build from.
 * SetUp runs the base fixture first, then puts a 3D manager and a 2D settings object into the
 * manager context, and must finish before a collider is added. AddTo and NewWith attach
 * components, ArrayOf and Values carry elements between C++ vectors and managed arrays, and
 * NewTetrahedron fills a mesh through ArrayOf.
 */
#pragma once
// The binary save tests over physics components: the engine fixture of SaveKit2EngineObjectTest with
// the 3D physics manager and the 2D physics settings in place, so colliders added to game objects
// are live components of both modules, and helpers that make them with settings away from every
// default.

#include "Game/Save/Binary/EngineHandlers/Tests/SaveKit2EngineObjectTest.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "ScriptingRuntime/ManagedArray.h"

#include <vector>

// Runs during static initialisation, before a test starts. An inline variable is one object
// however many sources include the header, so the assembly is added once.
[[maybe_unused]] inline const bool g_SaveKit2PhysicsAssembly =
    enginetests::AddTestAssembly(RazezAraruz::kPhysicsModuleFileName);
[[maybe_unused]] inline const bool g_SaveKit2Physics2DAssembly =
    enginetests::AddTestAssembly(RazezAraruz::kPhysics2DModuleFileName);

class SaveKit2PhysicsTest : public SaveKit2EngineObjectTest
{
protected:
    void SetUp() override
    {
        SaveKit2EngineObjectTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so its failure is checked
        // here before managers are built on a half-made engine.
        if (HasFatalFailure())
            return;
        auto* physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(physics, nullptr);
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
        ASSERT_NE(GetPhysicsManager2DInstance(), nullptr);
        auto* settings2D = NewManagerObject<Physics2DSettings>();
        ASSERT_NE(settings2D, nullptr);
        settings2D->Reset();
        SetManagerInContext(kManagerPhysics2DSettings, settings2D);
        settings2D->AwakeFromLoad(kAwakeFromCode);
    }

    template <typename T>
    T* AddTo(ManagedGameObject* object)
    {
        return object->AddComponent<T>();
    }
    template <typename T>
    T* NewWith(const char* name)
    {
        return AddTo<T>(Made(NewObject(name)));
    }

    // T must have the layout of the managed element, because each value is stored through the
    // element's raw address. An empty vector gives an array of length 0.
    template <typename T>
    static scripting::Array* ArrayOf(const std::vector<T>& values)
    {
        scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<T>::Get(),
                                                      static_cast<std::intptr_t>(values.size()), nullptr);
        for (std::size_t i = 0; i < values.size(); ++i)
            *static_cast<T*>(scripting::ArrayElementAddress(array, i)) = values[i];
        return array;
    }
    template <typename T>
    static std::vector<T> Values(scripting::Array* array)
    {
        std::vector<T> out(scripting::ArrayLength(array));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = *static_cast<const T*>(scripting::ArrayElementAddress(array, i));
        return out;
    }

    // A tetrahedron with tangents, for mesh colliders.
    RazezAraruz::Mesh* NewTetrahedron()
    {
        using RazezAraruz::Vector3;
        using RazezAraruz::Vector4;
        auto* mesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
        mesh->Construct();
        Made(mesh);
        // Vertices come first because the indices 0 to 3 refer to them. Twelve indices make the
        // four faces, and there is one tangent for each vertex.
        mesh->set_vertices(ArrayOf<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
        mesh->set_triangles(ArrayOf<std::int32_t>({0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
        mesh->set_tangents(ArrayOf<Vector4>({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, -1}, {1, 0, 0, -1}}));
        return mesh;
    }
};
