#pragma once
// The fixture of the raycaster tests: canvases with images, cameras that render into an 800 x 600
// target, pointer casts, and fake physics queries registered in the physics query cache (cleared
// again after every test).
//
// The fakes answer from the fixture's tables of hits (distance, collider); each all-hits query
// returns a new array of them, each into-array query writes as many as fit. They record the length
// and mask they were asked with.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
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
    int calls = 0;
};
inline FakePhysics g_Physics;

inline void Asked(float length, std::int32_t mask)
{
    g_Physics.lastLength = length;
    g_Physics.lastMask = mask;
    ++g_Physics.calls;
}

inline std::int32_t Fill3D(scripting::Array* results)
{
    const std::size_t count = std::min(scripting::ArrayLength(results), g_Physics.hits3D.size());
    auto* data = scripting::ArrayData<RazezAraruz::RaycastHit>(results);
    for (std::size_t i = 0; i < count; ++i)
    {
        const FakeHit& hit = g_Physics.hits3D[i];
        data[i] =
            RazezAraruz::RaycastHit{hit.point, RazezAraruz::Vector3{0, 0, -1}, hit.distance, hit.collider};
    }
    return static_cast<std::int32_t>(count);
}

inline std::int32_t Fill2D(scripting::Array* results)
{
    const std::size_t count = std::min(scripting::ArrayLength(results), g_Physics.hits2D.size());
    auto* data = scripting::ArrayData<RazezAraruz::RaycastHit2D>(results);
    for (std::size_t i = 0; i < count; ++i)
    {
        const FakeHit& hit = g_Physics.hits2D[i];
        data[i] = RazezAraruz::RaycastHit2D{RazezAraruz::Vector2{hit.point.x, hit.point.y},
                                            RazezAraruz::Vector2{0, 1}, hit.distance, hit.collider};
    }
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
        RazezAraruz::NewRaycastHitArray(static_cast<std::int32_t>(g_Physics.hits3D.size()));
    Fill3D(hits);
    return hits;
}
inline std::int32_t FakeRaycastInto3D(RazezAraruz::Ray, scripting::Array* results, float length,
                                      std::int32_t mask)
{
    Asked(length, mask);
    return Fill3D(results);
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
        RazezAraruz::NewRaycastHit2DArray(static_cast<std::int32_t>(g_Physics.hits2D.size()));
    Fill2D(hits);
    return hits;
}
inline std::int32_t FakeIntersectInto2D(RazezAraruz::Ray, scripting::Array* results, float length,
                                        std::int32_t mask)
{
    Asked(length, mask);
    return Fill2D(results);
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
