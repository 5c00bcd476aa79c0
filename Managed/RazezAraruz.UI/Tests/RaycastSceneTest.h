#pragma once
// The fixture of the raycaster tests: canvases with images, cameras that render into an 800 x 600
// target, pointer casts, and fake physics queries registered in the physics query cache (cleared
// again after every test).
//
// The fakes answer from the fixture's tables of hits (distance, collider, point), in table order,
// less the hits whose collider's layer is not in the mask; each all-hits query returns a new array
// of them, each into-array query writes as many as fit. They record the length, mask and array
// they were asked with.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.UI/Core/GraphicRegistry.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.h"
#include "Managed/RazezAraruz.UI/Tests/CanvasSceneTest.h"
#include "Runtime/Camera/Component/Camera.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uitests
{
namespace raycastscene
{
struct FakeHit
{
    float distance;
    RazezAraruz::Component* collider;
    RazezAraruz::Vector3 point;
};

// What the fakes answer and what they were asked; reset by the fixture.
struct FakePhysics
{
    std::vector<FakeHit> hits3D;
    std::vector<FakeHit> hits2D;
    float lastLength = -1.0f;
    std::int32_t lastMask = 0;
    scripting::Array* lastArray = nullptr;
    int calls = 0;
};
inline FakePhysics g_Physics;

inline void Asked(float length, std::int32_t mask)
{
    g_Physics.lastLength = length;
    g_Physics.lastMask = mask;
    ++g_Physics.calls;
}

// The table's hits on the mask's layers (a hit without a live collider is on every layer).
inline std::vector<FakeHit> OnLayers(const std::vector<FakeHit>& table, std::int32_t mask)
{
    std::vector<FakeHit> hits;
    for (const FakeHit& hit : table)
        if (!RazezAraruz::Object::op_Implicit(hit.collider) ||
            ((mask >> hit.collider->get_gameObject()->get_layer()) & 1) != 0)
            hits.push_back(hit);
    return hits;
}

inline std::int32_t Fill3D(scripting::Array* results, std::int32_t mask)
{
    const std::vector<FakeHit> hits = OnLayers(g_Physics.hits3D, mask);
    const std::size_t count = std::min(scripting::ArrayLength(results), hits.size());
    auto* data = scripting::ArrayData<RazezAraruz::RaycastHit>(results);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = RazezAraruz::RaycastHit{hits[i].point, RazezAraruz::Vector3{0, 0, -1}, hits[i].distance,
                                          hits[i].collider};
    return static_cast<std::int32_t>(count);
}

inline std::int32_t Fill2D(scripting::Array* results, std::int32_t mask)
{
    const std::vector<FakeHit> hits = OnLayers(g_Physics.hits2D, mask);
    const std::size_t count = std::min(scripting::ArrayLength(results), hits.size());
    auto* data = scripting::ArrayData<RazezAraruz::RaycastHit2D>(results);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = RazezAraruz::RaycastHit2D{RazezAraruz::Vector2{hits[i].point.x, hits[i].point.y},
                                            RazezAraruz::Vector2{0, 1}, hits[i].distance, hits[i].collider};
    return static_cast<std::int32_t>(count);
}

inline bool FakeRaycast3D(RazezAraruz::Ray, RazezAraruz::RaycastHit&, float length, std::int32_t mask)
{
    Asked(length, mask);
    return false;
}
inline scripting::Array* FakeRaycastAll3D(RazezAraruz::Ray, float length, std::int32_t mask)
{
    Asked(length, mask);
    scripting::Array* hits =
        RazezAraruz::NewRaycastHitArray(static_cast<std::int32_t>(OnLayers(g_Physics.hits3D, mask).size()));
    Fill3D(hits, mask);
    return hits;
}
inline std::int32_t FakeRaycastInto3D(RazezAraruz::Ray, scripting::Array* results, float length,
                                      std::int32_t mask)
{
    Asked(length, mask);
    g_Physics.lastArray = results;
    return Fill3D(results, mask);
}
inline RazezAraruz::RaycastHit2D FakeRaycast2D(RazezAraruz::Vector2, RazezAraruz::Vector2, float length,
                                               std::int32_t mask)
{
    Asked(length, mask);
    return RazezAraruz::RaycastHit2D{};
}
inline scripting::Array* FakeIntersectAll2D(RazezAraruz::Ray, float length, std::int32_t mask)
{
    Asked(length, mask);
    scripting::Array* hits =
        RazezAraruz::NewRaycastHit2DArray(static_cast<std::int32_t>(OnLayers(g_Physics.hits2D, mask).size()));
    Fill2D(hits, mask);
    return hits;
}
inline std::int32_t FakeIntersectInto2D(RazezAraruz::Ray, scripting::Array* results, float length,
                                        std::int32_t mask)
{
    Asked(length, mask);
    g_Physics.lastArray = results;
    return Fill2D(results, mask);
}
} // namespace raycastscene

class RaycastSceneTest : public CanvasSceneTest
{
protected:
    using Hits = scripting::List<RazezAraruz::EventSystems::RaycastResult>;

    void TearDown() override
    {
        ClearPhysics();
        raycastscene::g_Physics = raycastscene::FakePhysics();
        CanvasSceneTest::TearDown();
    }

    static void RegisterFake3D()
    {
        using namespace raycastscene;
        RazezAraruz::EventSystems::PhysicsQueryCache::RegisterPhysics3DQueries(
            &FakeRaycast3D, &FakeRaycastAll3D, &FakeRaycastInto3D);
    }
    static void RegisterFake2D()
    {
        using namespace raycastscene;
        RazezAraruz::EventSystems::PhysicsQueryCache::RegisterPhysics2DQueries(
            &FakeRaycast2D, &FakeIntersectAll2D, &FakeIntersectInto2D);
    }
    static void ClearPhysics()
    {
        RazezAraruz::EventSystems::PhysicsQueryCache::RegisterPhysics3DQueries(nullptr, nullptr, nullptr);
        RazezAraruz::EventSystems::PhysicsQueryCache::RegisterPhysics2DQueries(nullptr, nullptr, nullptr);
    }

    // A canvas object of the render mode with a graphic raycaster.
    RazezAraruz::UI::GraphicRaycaster* NewRaycastCanvas(const char* name, RazezAraruz::RenderMode mode)
    {
        RazezAraruz::GameObject* gameObject = NewCanvas(name);
        gameObject->GetComponent<RazezAraruz::Canvas>()->set_renderMode(mode);
        return AddScriptTo<RazezAraruz::UI::GraphicRaycaster>(gameObject);
    }
    // A square image of the size with its centre at (x, y) from the parent's centre.
    RazezAraruz::UI::Image* NewImage(const char* name, RazezAraruz::GameObject* parent, float x = 0.0f,
                                     float y = 0.0f, float size = 100.0f)
    {
        RazezAraruz::GameObject* gameObject = NewRect(name, parent, x, y, size);
        EXPECT_NE(gameObject->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
        return AddScriptTo<RazezAraruz::UI::Image>(gameObject);
    }
    // A camera at the position looking along +z, rendering into an 800 x 600 target.
    RazezAraruz::Camera* NewCamera(const char* name, RazezAraruz::Vector3 position)
    {
        RazezAraruz::GameObject* gameObject = NewObject(name);
        auto* camera = gameObject->AddComponent<RazezAraruz::Camera>();
        if (camera == nullptr)
        {
            ADD_FAILURE() << "no camera";
            return nullptr;
        }
        gameObject->get_transform()->set_position(position);
        m_Surface.width = 800;
        m_Surface.height = 600;
        m_Surface.isColor = 1;
        ::RenderSurfaceBase* colors[1] = {&m_Surface};
        ::RenderTexture* textures[1] = {nullptr};
        CameraSetTargetBuffers(*static_cast<::Camera*>(NativePtrFromManagedObject(camera)), nullptr, 1,
                               colors, nullptr, textures);
        return camera;
    }
    // The raycaster's hits for a pointer at the position, cast into `hits` (cleared first unless
    // `keep`).
    void Cast(RazezAraruz::EventSystems::RaycasterBase* raycaster, RazezAraruz::Vector2 position, Hits* hits,
              bool keep = false)
    {
        if (!keep)
            hits->Clear();
        RazezAraruz::EventSystems::EventSystem* system =
            RazezAraruz::EventSystems::EventSystem::get_current();
        auto* record = RazezAraruz::EventSystems::PointerEventData::New(system);
        record->set_position(position);
        raycaster->CastPointer(record, hits);
    }
    static RazezAraruz::Vector2 Centre(RazezAraruz::GameObject* gameObject)
    {
        RazezAraruz::Vector2 inside, outside;
        PointsAround(gameObject, inside, outside);
        return inside;
    }

    ::RenderSurfaceBase m_Surface;
};
} // namespace uitests
