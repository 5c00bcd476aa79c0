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
#include <initializer_list>
#include <type_traits>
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

// A few hits kept inside the global itself, where the collector finds the colliders (a vector's
// block on the native heap it does not scan).
struct FakeTable
{
    static constexpr std::size_t kCapacity = 8;
    FakeHit hits[kCapacity]{};
    std::size_t count = 0;

    FakeTable& operator=(std::initializer_list<FakeHit> list)
    {
        clear();
        for (const FakeHit& hit : list)
            push_back(hit);
        return *this;
    }
    void push_back(const FakeHit& hit)
    {
        if (count < kCapacity)
            hits[count++] = hit;
        else
            ADD_FAILURE() << "more fake hits than the table holds";
    }
    void clear() { count = 0; }
    std::size_t size() const { return count; }
    const FakeHit* begin() const { return hits; }
    const FakeHit* end() const { return hits + count; }
};

// What the fakes answer and what they were asked; reset by the fixture.
struct FakePhysics
{
    FakeTable hits3D;
    FakeTable hits2D;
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
inline std::vector<FakeHit> OnLayers(const FakeTable& table, std::int32_t mask)
{
    std::vector<FakeHit> hits;
    for (const FakeHit& hit : table)
        if (!RazezAraruz::Object::op_Implicit(hit.collider) ||
            ((mask >> hit.collider->get_gameObject()->get_layer()) & 1) != 0)
            hits.push_back(hit);
    return hits;
}

// The hit record of a table entry.
template <class Hit>
Hit RecordOf(const FakeHit& hit)
{
    if constexpr (std::is_same_v<Hit, RazezAraruz::EventSystems::RaycastHit>)
        return RazezAraruz::EventSystems::RaycastHit{hit.point, RazezAraruz::Vector3{0, 0, -1}, hit.distance,
                                                     hit.collider};
    else
        return RazezAraruz::RaycastHit2D{RazezAraruz::Vector2{hit.point.x, hit.point.y},
                                         RazezAraruz::Vector2{0, 1}, hit.distance, hit.collider};
}

// The table of the record kind.
template <class Hit>
const FakeTable& TableOf()
{
    return std::is_same_v<Hit, RazezAraruz::EventSystems::RaycastHit> ? g_Physics.hits3D : g_Physics.hits2D;
}

// The table's hits on the mask's layers, as many as the array holds; the number written.
template <class Hit>
std::int32_t Fill(scripting::Array* results, std::int32_t mask)
{
    const std::vector<FakeHit> hits = OnLayers(TableOf<Hit>(), mask);
    const std::size_t count = std::min(scripting::ArrayLength(results), hits.size());
    for (std::size_t i = 0; i < count; ++i)
        scripting::ArrayData<Hit>(results)[i] = RecordOf<Hit>(hits[i]);
    return static_cast<std::int32_t>(count);
}

template <class Hit>
scripting::Array* FakeAll(RazezAraruz::Ray, float length, std::int32_t mask)
{
    Asked(length, mask);
    const auto size = static_cast<std::int32_t>(OnLayers(TableOf<Hit>(), mask).size());
    scripting::Array* hits = std::is_same_v<Hit, RazezAraruz::EventSystems::RaycastHit>
                                 ? RazezAraruz::EventSystems::NewRaycastHitArray(size)
                                 : RazezAraruz::NewRaycastHit2DArray(size);
    Fill<Hit>(hits, mask);
    return hits;
}

template <class Hit>
std::int32_t FakeInto(RazezAraruz::Ray, scripting::Array* results, float length, std::int32_t mask)
{
    Asked(length, mask);
    g_Physics.lastArray = results;
    return Fill<Hit>(results, mask);
}

inline bool FakeRaycast3D(RazezAraruz::Ray, RazezAraruz::EventSystems::RaycastHit&, float length,
                          std::int32_t mask)
{
    Asked(length, mask);
    return false;
}
inline RazezAraruz::RaycastHit2D FakeRaycast2D(RazezAraruz::Vector2, RazezAraruz::Vector2, float length,
                                               std::int32_t mask)
{
    Asked(length, mask);
    return RazezAraruz::RaycastHit2D{};
}
} // namespace raycastscene

class RaycastSceneTest : public CanvasSceneTest
{
protected:
    using Hits = scripting::List<RazezAraruz::EventSystems::RaycastResult>;

    // Every test has an event system (the current one); the fixture keeps no managed reference.
    void SetUp() override
    {
        CanvasSceneTest::SetUp();
        NewEventSystem();
    }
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
            &FakeRaycast3D, &FakeAll<RazezAraruz::EventSystems::RaycastHit>,
            &FakeInto<RazezAraruz::EventSystems::RaycastHit>);
    }
    static void RegisterFake2D()
    {
        using namespace raycastscene;
        RazezAraruz::EventSystems::PhysicsQueryCache::RegisterPhysics2DQueries(
            &FakeRaycast2D, &FakeAll<RazezAraruz::RaycastHit2D>, &FakeInto<RazezAraruz::RaycastHit2D>);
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
        auto* record = RazezAraruz::EventSystems::PointerEventRecord::New(system);
        record->set_position(position);
        raycaster->CastPointer(record, hits);
    }
    static RazezAraruz::EventSystems::EventSystem* System()
    {
        return RazezAraruz::EventSystems::EventSystem::get_current();
    }
    // The hits' objects, front to back.
    static std::vector<RazezAraruz::GameObject*> Objects(Hits* hits)
    {
        std::vector<RazezAraruz::GameObject*> objects;
        for (std::int32_t i = 0; i < hits->m_Size; ++i)
            objects.push_back(hits->Data()[i].m_GameObject);
        return objects;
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
