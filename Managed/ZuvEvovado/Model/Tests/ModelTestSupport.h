#pragma once
// Shared by the modelled object's engine tests: a fixture with the physics manager in place (the
// colliders' natives need it), objects made by the factories destroyed at tear-down, and small
// geometry: the 24 quad points of a box, a cylinder's sides and caps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace zuvevovadotests
{
using RazezAraruz::Vector3;

class ModelFixture : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(GetIPhysics(), nullptr);
        physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(physics, nullptr);
        physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, physics);
        m_Before = LiveIds();
    }
    // Everything the factories made (game objects, their components and the engine meshes, which
    // outlive their objects) is destroyed before the engine's own tear-down.
    void TearDown() override
    {
        for (const std::int32_t id : LiveIds())
            if (m_Before.count(id) == 0)
                DestroyAtTearDown(id);
        ScriptedEngineTest::TearDown();
    }
    // Destroys the model's game object at tear-down; the model itself.
    ZuvEvovado::EditableMesh* Keep(ZuvEvovado::EditableMesh* model)
    {
        if (model != nullptr)
        {
            Track(reinterpret_cast<ScriptingObjectPtr>(model->get_gameObject()));
            if (!m_ScriptTracked)
            {
                Track(
                    static_cast<::Object*>(FindMonoScriptByClass(ZuvEvovado::EditableMesh::ManagedClass())));
                m_ScriptTracked = true;
            }
        }
        return model;
    }
    static std::size_t LiveModels()
    {
        scripting::Array* found = RazezAraruz::Object::FindObjectsOfType(
            RazezAraruz::Object::TypeOf(ZuvEvovado::EditableMesh::ManagedClass()));
        return found != nullptr ? scripting::ArrayLength(found) : 0;
    }
    static std::string NameOf(RazezAraruz::Object* object)
    {
        std::string name;
        scripting::StringToUtf8(object->get_name(), name);
        return name;
    }

    PhysicsManager* physics = nullptr;

private:
    static std::set<std::int32_t> LiveIds()
    {
        std::set<std::int32_t> ids;
        for (scripting::ClassRecord* klass :
             {RazezAraruz::Mesh::ManagedClass(), RazezAraruz::GameObject::ManagedClass()})
        {
            scripting::Array* found =
                RazezAraruz::Object::FindObjectsOfType(RazezAraruz::Object::TypeOf(klass));
            const std::size_t count = found != nullptr ? scripting::ArrayLength(found) : 0;
            for (std::size_t i = 0; i < count; ++i)
                ids.insert(static_cast<RazezAraruz::Object*>(scripting::ArrayGetReference(found, i))
                               ->GetInstanceID());
        }
        return ids;
    }
    std::set<std::int32_t> m_Before;
    bool m_ScriptTracked = false;
};

// The 24 points of an axis-aligned box (four per side, in the quad order the factory expects).
inline std::vector<Vector3> BoxPoints(Vector3 centre, Vector3 extents)
{
    std::vector<Vector3> points;
    const auto corner = [&](float sx, float sy, float sz) {
        return Vector3{centre.x + sx * extents.x, centre.y + sy * extents.y, centre.z + sz * extents.z};
    };
    // Each side: two edge directions u and v on the side, outward normal n = u x v.
    struct Side
    {
        int axis;
        float sign;
    };
    for (const Side side : {Side{0, 1}, Side{0, -1}, Side{1, 1}, Side{1, -1}, Side{2, 1}, Side{2, -1}})
    {
        float c[4][3];
        const int u = (side.axis + 1) % 3;
        const int v = (side.axis + 2) % 3;
        const float us[4] = {-1, 1, -1, 1};
        const float vs[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k)
        {
            c[k][side.axis] = side.sign;
            c[k][u] = us[k] * side.sign;
            c[k][v] = vs[k];
        }
        for (int k = 0; k < 4; ++k)
            points.push_back(corner(c[k][0], c[k][1], c[k][2]));
    }
    return points;
}

// A closed cylinder about +Y: `sides` side quads (smoothing group 1) over vertices of their own, and
// two caps of triangles (no smoothing group), radius 1 from y = -1 to 1.
struct Cylinder
{
    std::vector<Vector3> positions;
    std::vector<ZuvEvovado::MeshFace> faces;
    std::vector<bool> side; // per vertex
};

inline Cylinder MakeCylinder(int sides)
{
    Cylinder c;
    const auto rim = [&](int i, float y)
    {
        const double a = 2.0 * 3.14159265358979323846 * i / sides;
        return Vector3{static_cast<float>(std::cos(a)), y, static_cast<float>(std::sin(a))};
    };
    for (int i = 0; i < sides; ++i)
    {
        const auto o = static_cast<std::int32_t>(c.positions.size());
        for (const Vector3 p : {rim(i, -1), rim(i + 1, -1), rim(i, 1), rim(i + 1, 1)})
        {
            c.positions.push_back(p);
            c.side.push_back(true);
        }
        ZuvEvovado::MeshFace face(std::make_shared<ZuvEvovado::IndexList>(
            ZuvEvovado::IndexList{o, o + 2, o + 1, o + 1, o + 2, o + 3}));
        face.SetSmoothGroup(1);
        c.faces.push_back(std::move(face));
    }
    for (const float y : {-1.0f, 1.0f})
        for (int i = 0; i < sides; ++i)
        {
            const auto o = static_cast<std::int32_t>(c.positions.size());
            for (const Vector3 p : {Vector3{0, y, 0}, rim(i, y), rim(i + 1, y)})
            {
                c.positions.push_back(p);
                c.side.push_back(false);
            }
            const ZuvEvovado::IndexList indexes =
                y > 0 ? ZuvEvovado::IndexList{o, o + 2, o + 1} : ZuvEvovado::IndexList{o, o + 1, o + 2};
            c.faces.emplace_back(std::make_shared<ZuvEvovado::IndexList>(indexes));
        }
    return c;
}
} // namespace zuvevovadotests
