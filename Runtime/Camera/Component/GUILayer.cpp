/*
 * Keeps the set of live GUI elements by instance ID, draws them for a camera and finds the one
 * under a screen point. Elements do not touch the set when they register or unregister: both calls
 * only queue a change, and Render applies the queue before it draws. Hit tests and
 * GUIElementRegistryContains read the set as the last Render left it, so an element queued since
 * then is not seen yet. Drawing and hit testing share the local z order and the layer test, so the
 * element drawn on top is the one hit.
 */
#include "Runtime/Camera/Component/GUILayer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraConversions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LazyStatic.h"
#include "Runtime/Utilities/MemoryPool.h"

IMPLEMENT_OBJECT_CLASS(GUIElement, kGUIElementClassID, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_CLASS(GUILayer, kGUILayerClassID, "", kObjectClassNone)

namespace
{
// The set's tree nodes come one at a time from a fixed-block pool sized for the node, made on the
// first insertion (the node's size is the library's and only known to the rebound allocator).
struct NodePool
{
    std::optional<MemoryPool> pool;
    char name[32] = {};

    void* Allocate(size_t size, size_t alignment)
    {
        // The first request fixes the block size, so a later, larger request gets null here, which
        // NodeAllocator turns into bad_alloc.
        if (!pool)
        {
            std::snprintf(name, sizeof(name), "FixedSize %d", static_cast<int>(size));
            pool.emplace(kMemPoolAlloc, name, size, 32768, std::max(alignment, kMemoryPoolDefaultAlignment));
        }
        return size <= pool->GetBlockSize() ? pool->Allocate(size) : nullptr;
    }
    void Deallocate(void* block) { pool->Deallocate(block); }
};

template <class T>
struct NodeAllocator
{
    using value_type = T;
    // Shared by every copy and rebound copy of the allocator, so it must outlive the container
    // that uses it.
    NodePool* pool;

    explicit NodeAllocator(NodePool* nodePool) : pool(nodePool) {}
    template <class U>
    NodeAllocator(const NodeAllocator<U>& other) : pool(other.pool)
    {
    }
    T* allocate(size_t count)
    {
        // The pool hands out single blocks, so a request for an array is refused like a failed
        // allocation.
        void* block = count == 1 ? pool->Allocate(sizeof(T), alignof(T)) : nullptr;
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { pool->Deallocate(block); }
    template <class U>
    bool operator==(const NodeAllocator<U>& other) const
    {
        // Equal allocators may free each other's blocks, which holds exactly when both use the
        // same pool.
        return pool == other.pool;
    }
};

struct PendingChange
{
    bool add;
    int32_t instanceID;
};

struct GUIElementRegistry
{
    // Declared first, so the set's nodes go back before the pool does.
    NodePool nodes;
    // The allocator keeps the address of the sibling member, so a registry must stay where it was
    // built: a copied or moved set would still point at the old pool.
    std::set<int32_t, std::less<int32_t>, NodeAllocator<int32_t>> elements{NodeAllocator<int32_t>(&nodes)};
    std::vector<PendingChange> pending;

    // Replays the changes in the order they were queued, which matters when an ID occurs more than
    // once: add 12, remove 12, add 12 leaves 12 listed. Adding a listed ID or removing an absent
    // one changes nothing.
    void Apply()
    {
        for (const PendingChange& change : pending)
        {
            if (!change.add)
                elements.erase(change.instanceID);
            else
            {
                // Caught per change, so one failed insertion loses only that element and the
                // remaining changes are still applied.
                try
                {
                    elements.insert(change.instanceID);
                }
                catch (const std::bad_alloc&)
                {
                    ErrorStringMsg("GUI layer: no memory to list the GUI element %d; it is not drawn",
                                   change.instanceID);
                }
            }
        }
        pending.clear();
    }
};

RuntimeStatic<GUIElementRegistry> s_Registry(kMemPoolAlloc, "GUILayer", "GUIElementRegistry");

void Queue(bool add, const GUIElement* element)
{
    // Stores the ID and not the pointer, because the element may be gone by the time the queue is
    // applied.
    s_Registry->pending.push_back({add, element != nullptr ? element->GetInstanceID() : 0});
}

GUIElement* Resolve(int32_t instanceID)
{
    return PPtr<GUIElement>::FromInstanceID(instanceID).Get();
}

// An element without a game object or transform sorts as if its z were 0.
float LocalZ(const GUIElement& element)
{
    GameObject* gameObject = element.GetGameObjectPtr();
    Component* transform = gameObject != nullptr
                               ? GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType())
                               : nullptr;
    return transform != nullptr ? static_cast<Transform*>(transform)->GetLocalPosition().z : 0.0f;
}

bool LayerIn(const GUIElement& element, uint32_t mask)
{
    GameObject* gameObject = element.GetGameObjectPtr();
    // The range test must come before the shift, since shifting a 32-bit value by 32 or more is
    // undefined. Layer 5, for example, tests bit 0x20.
    return gameObject != nullptr && gameObject->GetLayer() < 32 &&
           (mask & (1u << gameObject->GetLayer())) != 0;
}

bool RegisterGUIElementEngineClass()
{
    return GUIElement::RegisterGUIElementClass();
}
bool RegisterGUILayerEngineClass()
{
    return GUILayer::RegisterGUILayerClass();
}
} // namespace

REGISTER_ENGINE_CLASS("GUIElement", kEngineClassOrderBehaviours, &RegisterGUIElementEngineClass);
REGISTER_ENGINE_CLASS("GUILayer", kEngineClassOrderBehaviours, &RegisterGUILayerEngineClass);

bool GUIElement::RegisterGUIElementClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

bool GUILayer::RegisterGUILayerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

void GUIElement::RegisterWithManagers()
{
    Queue(true, this);
}

void GUIElement::UnregisterFromManagers()
{
    Queue(false, this);
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf rect = GetScreenRect(cameraRect);
    // The left and lower bounds are inclusive and the far ones exclusive: x 10 with width 20
    // accepts 10 up to but not including 30, so two adjoining rectangles never both claim their
    // shared edge.
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y &&
           point.y < rect.y + rect.height;
}

void GUILayer::Render(const Rectf& screenRect, uint32_t cullingMask, const GUIRenderArguments& arguments)
{
    GUIElementRegistry& registry = *s_Registry;
    registry.Apply();
    if (registry.elements.empty())
        return;
    // Drawing runs over this local list, not the set. IDs that no longer resolve to an element are
    // skipped but stay listed until their removal is applied.
    std::vector<GUIElement*> live;
    live.reserve(registry.elements.size());
    for (int32_t instanceID : registry.elements)
        if (GUIElement* element = Resolve(instanceID))
            live.push_back(element);
    std::vector<std::pair<float, GUIElement*>> ordered;
    ordered.reserve(live.size());
    for (GUIElement* element : live)
        ordered.emplace_back(LocalZ(*element), element);
    // Ascending z, so elements with a higher z are drawn later and cover the lower ones. Only z is
    // compared, so equal values have no guaranteed order.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [z, element] : ordered)
        if (LayerIn(*element, cullingMask))
            element->RenderGUIElement(screenRect, arguments);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    GameObject* gameObject = GetGameObjectPtr();
    Component* found = gameObject != nullptr
                           ? GameObjectQueryComponent(*gameObject, Camera::GetClassRuntimeType())
                           : nullptr;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (found == nullptr || screen == nullptr)
        return nullptr;
    Camera& camera = *static_cast<Camera*>(found);
    const Vector3f viewport =
        CameraScreenToViewportPoint(camera, Vector3f(screenPosition.x, screenPosition.y, camera.GetNear()));
    // Written as a negated range test so that a NaN coordinate is rejected as well.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    // Scales the viewport fraction by the whole screen's size: 0.5 on a screen 1920 wide gives x
    // 960.
    const Vector2f point(viewport.x * static_cast<float>(screen->GetWidth()),
                         viewport.y * static_cast<float>(screen->GetHeight()));
    const Rectf cameraRect = camera.GetPixelRect(false, true);
    // Clears layer 2, so elements on it are never hit even though Render still draws them when the
    // culling mask includes that layer.
    const uint32_t mask = camera.GetCullingMask() & ~(1u << 2);
    GUIElement* kept = nullptr;
    float keptZ = 0.0f;
    for (int32_t instanceID : s_Registry->elements)
    {
        GUIElement* element = Resolve(instanceID);
        if (element == nullptr || !LayerIn(*element, mask) || !element->HitTest(point, cameraRect))
            continue;
        const float z = LocalZ(*element);
        // The highest z wins, matching what is drawn last. The comparison is strict and the set
        // runs in ascending ID order, so on a tie the lowest instance ID is kept.
        if (kept == nullptr || z > keptZ)
        {
            kept = element;
            keptZ = z;
        }
    }
    return kept;
}

// Does nothing unless the camera's game object carries an enabled GUI layer.
void RenderCameraGUILayer(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    Component* found = gameObject != nullptr
                           ? GameObjectQueryComponent(*gameObject, GUILayer::GetClassRuntimeType())
                           : nullptr;
    if (found == nullptr || !static_cast<GUILayer*>(found)->GetEnabled())
        return;
    GUIRenderArguments arguments;
    arguments.camera = &camera;
    Rectf rect = camera.GetRenderRectangle();
    // In single-pass stereo the area comes from the viewport currently set on the device, so that
    // must be set before this call.
    if (camera.IsRenderingStereo() && camera.IsSinglePassStereoUsable())
    {
        const RectInt viewport = GetGfxDevice().GetDeviceViewport();
        rect = Rectf(float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
    }
    static_cast<GUILayer*>(found)->Render(rect, camera.GetCullingMask(), arguments);
}

bool GUIElementRegistryContains(int32_t instanceID)
{
    return s_Registry->elements.count(instanceID) != 0;
}

// Counts queued changes, not elements: an add and a remove of one element count as two until the
// next Render empties the queue.
size_t GUIElementRegistryPendingCount()
{
    return s_Registry->pending.size();
}

// The name is written when the first insertion makes the pool, so before that there is none to
// return. The pointer refers to the registry's own buffer and must not be freed.
const char* GUIElementRegistryPoolName()
{
    return s_Registry->nodes.pool ? s_Registry->nodes.name : "";
}
