// The raycaster of one canvas's graphics (GraphicRaycaster.h).

#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/GraphicRegistry.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.h"
#include "Managed/RazezAraruz.UI/EventSystem/SerializedFields.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using EventSystems::PointerEventRecord;
using EventSystems::RaycastResult;

namespace
{
// Finds the graphics of one canvas under a pointer and appends a hit for each to the caller's
// results. CastPointerOfGraphic checks the event position against the display and viewport,
// measures how far an optional physics blocker lies, has FindGraphicsUnderPoint collect and
// depth-sort the graphics, and then drops the reversed, hidden or blocked ones. The sort uses
// packed 64-bit keys in lists kept in the class statics, which are filled and cleared within one
// call. The sorted graphics stay in the instance's m_HitGraphics until a later cast clears it.
constexpr float kNoBlockingHit = std::numeric_limits<float>::max();
// Screen positions are whole pixels for the display service: keep them in its integer range.
constexpr float kLargestPixel = 1.0e9f;

// Uses the engine's own conversion instead of a pointer test, since a pointer may still be held
// after its object was destroyed.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

GraphicRaycasterStatics* Statics()
{
    return scripting::StaticsOf<GraphicRaycaster, GraphicRaycasterStatics>();
}

scripting::List<Graphic*>* Candidates()
{
    GraphicRaycasterStatics* statics = Statics();
    if (statics->s_Candidates == nullptr)
        statics->s_Candidates = scripting::List<Graphic*>::New();
    return statics->s_Candidates;
}

// Runs parallel to Candidates: the low word of each key is a position in that list, so the two are
// filled and cleared together.
scripting::List<std::int64_t>* DepthOrder()
{
    GraphicRaycasterStatics* statics = Statics();
    if (statics->s_DepthOrder == nullptr)
        statics->s_DepthOrder = scripting::List<std::int64_t>::New();
    return statics->s_DepthOrder;
}

// Takes the high word back out of a sort key: 0x0000000500000002 gives depth 5. The cast to a
// signed 32-bit value restores a negative depth too.
std::int32_t DepthOf(std::int64_t key)
{
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(key) >> 32);
}

Vector3 Forward(Transform* transform)
{
    return transform->get_rotation() * Vector3::get_forward();
}

// The nearest distance among the first `count` hits of an array of T (the largest float for none).
// The count is held to the array's length, and an array of another record size counts as empty.
template <class T>
float NearestDistance(scripting::Array* hits, float nearest)
{
    if (hits == nullptr || scripting::ArrayElementSize(hits) != sizeof(T))
        return nearest;
    const T* data = scripting::ArrayData<T>(hits);
    const std::size_t count = scripting::ArrayLength(hits);
    // Starts from the caller's value, so passes can be chained: 12 from the 3D pass, then 2D hits
    // at 9 and 20, leaves 9.
    for (std::size_t i = 0; i < count; ++i)
        nearest = std::min(nearest, data[i].get_distance());
    return nearest;
}

// The display's size for an event position without a camera: the screen's, or the system size of
// a secondary display that exists.
void ScreenSize(std::int32_t displayIndex, float& width, float& height)
{
    width = static_cast<float>(Screen::get_width());
    height = static_cast<float>(Screen::get_height());
    scripting::Array* displays = Display::get_displays();
    // Index 0 keeps the screen's size. The test for a positive index comes first, so a negative
    // one never reaches the unsigned cast, where it would turn into a huge number.
    if (displayIndex > 0 && static_cast<std::size_t>(displayIndex) < scripting::ArrayLength(displays))
        if (auto* display = static_cast<Display*>(scripting::ArrayGetReference(displays, displayIndex)))
        {
            width = static_cast<float>(display->get_systemWidth());
            height = static_cast<float>(display->get_systemHeight());
        }
}
} // namespace

void GraphicRaycaster::Construct()
{
    m_IgnoreReversedGraphics = true;
    m_BlockingObjects = BlockingObjects::None;
    // All bits set: every layer can block until a mask is chosen.
    m_BlockingMask.m_Mask = -1;
    // Created here because the cast clears and fills this list without testing it for null.
    m_HitGraphics = scripting::List<Graphic*>::New();
}

// Keeps the canvas after the first lookup and searches again only when the kept one is missing or
// destroyed. A destroyed canvas is answered as a plain null, so callers can compare pointers.
Canvas* GraphicRaycaster::get_canvas()
{
    if (!Alive(m_Canvas))
        m_Canvas = GetComponent<Canvas>();
    return Alive(m_Canvas) ? m_Canvas : nullptr;
}

// True implies that there is a canvas, which is why the two priority getters use get_canvas()
// after it without another test.
bool GraphicRaycaster::IsOverlay()
{
    Canvas* canvas = get_canvas();
    return canvas != nullptr && canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay;
}

std::int32_t GraphicRaycaster::get_sortOrderPriorityOfGraphic()
{
    return IsOverlay() ? get_canvas()->get_sortingOrder() : EventSystems::kLowestRaycasterPriority;
}

std::int32_t GraphicRaycaster::get_renderOrderPriorityOfGraphic()
{
    if (!IsOverlay())
        return EventSystems::kLowestRaycasterPriority;
    // Nested canvases report the render order of their root; the canvas's own order serves only
    // when no live root is found.
    Canvas* root = get_canvas()->get_rootCanvas();
    return Alive(root) ? root->get_renderOrder() : get_canvas()->get_renderOrder();
}

// Null covers both an overlay canvas, which needs no camera, and a canvas for which none was
// found. The cast tells the two apart by the render mode.
Camera* GraphicRaycaster::get_viewCameraOfGraphic()
{
    Canvas* canvas = get_canvas();
    if (canvas == nullptr)
        return nullptr;
    const RenderMode mode = canvas->get_renderMode();
    if (mode == RenderMode::ScreenSpaceOverlay)
        return nullptr;
    Camera* worldCamera = canvas->get_worldCamera();
    if (Alive(worldCamera))
        return worldCamera;
    if (mode == RenderMode::ScreenSpaceCamera)
        return nullptr;
    Camera* main = Camera::get_main();
    return Alive(main) ? main : nullptr;
}

float GraphicRaycaster::BlockingDistance(Camera* camera, const Ray& ray)
{
    float length = kBlockingDistanceWithoutCamera;
    if (camera != nullptr)
    {
        // A slanted ray needs more length to cover the same depth between the clip planes: near 1,
        // far 101 and z 0.5 give 100 / 0.5 = 200. A z of about zero has no usable quotient and
        // gets an infinite length; fabs keeps the length positive for a ray toward negative z.
        const float z = ray.get_direction().z;
        length = Mathf::Approximately(z, 0.0f)
                     ? std::numeric_limits<float>::infinity()
                     : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
    }
    // Every blocking query that is there counts; the nearest hit of them all blocks.
    EventSystems::PhysicsQueryCache* queries = EventSystems::PhysicsQueryCache::get_instance();
    float nearest = kNoBlockingHit;
    const bool threeD =
        m_BlockingObjects == BlockingObjects::ThreeD || m_BlockingObjects == BlockingObjects::All;
    const bool twoD = m_BlockingObjects == BlockingObjects::TwoD || m_BlockingObjects == BlockingObjects::All;
    // A missing query function means that kind of physics blocks nothing. The 2D pass below starts
    // from this pass's result, so with All the nearer hit of the two decides.
    if (threeD && queries->raycast3D != nullptr && queries->raycastAll3D != nullptr)
        nearest = NearestDistance<EventSystems::RaycastHit>(
            queries->raycastAll3D(ray, length, m_BlockingMask.m_Mask), nearest);
    if (twoD && queries->raycast2D != nullptr && queries->rayIntersectAll2D != nullptr)
        nearest = NearestDistance<RaycastHit2D>(
            queries->rayIntersectAll2D(ray, length, m_BlockingMask.m_Mask), nearest);
    return nearest;
}

// Only appends to the results, so hits already in the list stay; every early return leaves it as
// it was.
void GraphicRaycaster::CastPointerOfGraphic(PointerEventRecord* record,
                                            scripting::List<RaycastResult>* results)
{
    Canvas* canvas = get_canvas();
    if (canvas == nullptr || record == nullptr || results == nullptr)
        return;
    scripting::List<Graphic*>* graphics = GraphicRegistry::GetGraphics(canvas);
    if (graphics->m_Size == 0)
        return;
    Camera* camera = get_viewCamera();
    const bool overlay = canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay;
    // A canvas drawn through a camera appears on that camera's display; the canvas's own setting
    // counts for overlays and when there is no camera.
    const std::int32_t display =
        !overlay && camera != nullptr ? camera->get_targetDisplay() : canvas->get_targetDisplay();

    const Vector2 position = record->get_position();
    // A position no display can hold (not a number, or beyond the pixel range) hits nothing.
    if (!(std::fabs(position.x) < kLargestPixel && std::fabs(position.y) < kLargestPixel))
        return;
    Vector3 eventPosition = Display::RelativeMouseAt(Vector3{position.x, position.y, 0.0f});
    // A zero vector is taken as no answer for the separate displays: the raw position is used and
    // the display is not compared. Otherwise z carries the display index, so z = 1 on a canvas of
    // display 0 ends the cast.
    if (eventPosition == Vector3::get_zero())
        eventPosition = Vector3{position.x, position.y, 0.0f};
    else if (static_cast<std::int32_t>(eventPosition.z) != display)
        return;

    Vector2 viewport;
    if (camera == nullptr)
    {
        float width = 0.0f, height = 0.0f;
        ScreenSize(display, width, height);
        // Pixel 960 on a screen 1920 wide becomes 0.5. The range test below includes both edges, 0
        // and 1.
        viewport = Vector2{eventPosition.x / width, eventPosition.y / height};
    }
    else
    {
        const Vector3 point = camera->ScreenToViewportPoint(eventPosition);
        viewport = Vector2{point.x, point.y};
    }
    // Also refuses a NaN (a screen of no size).
    if (!(viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f))
        return;

    // Stays zero without a camera; the distance to each graphic further down reads it only when
    // there is one.
    Ray ray{};
    if (camera != nullptr)
        ray = camera->ScreenPointToRay(eventPosition);
    float hitDistance = kNoBlockingHit;
    // For an overlay, or with blocking off, hitDistance stays the largest float and no finite
    // distance is held back.
    if (!overlay && m_BlockingObjects != BlockingObjects::None)
        hitDistance = BlockingDistance(camera, ray);

    const Vector2 point{eventPosition.x, eventPosition.y};
    // The list still holds the previous cast's graphics, and FindGraphicsUnderPoint only appends.
    m_HitGraphics->Clear();
    FindGraphicsUnderPoint(camera, point, graphics, m_HitGraphics);
    if (m_HitGraphics->m_Size == 0)
        return;

    const Vector3 reference = camera != nullptr ? Forward(camera->get_transform()) : Vector3::get_forward();
    const std::int32_t sortingLayer = canvas->get_sortingLayerID();
    const std::int32_t sortingOrder = canvas->get_sortingOrder();
    for (std::int32_t i = 0; i < m_HitGraphics->m_Size; ++i)
    {
        Graphic* graphic = m_HitGraphics->Data()[i];
        GameObject* gameObject = graphic->get_gameObject();
        Transform* transform = graphic->get_transform();
        // The dot product is positive while the graphic faces the same way as the reference:
        // turned by 60 degrees it is 0.5 and stays, turned by 180 degrees it is -1 and goes. The
        // negated test also drops 0 and NaN.
        if (m_IgnoreReversedGraphics && !(Vector3::Dot(reference, Forward(transform)) > 0.0f))
            continue;
        float distance = 0.0f;
        if (camera != nullptr && !overlay)
        {
            // Meets the ray with the graphic's plane: forward · (position - origin) / forward ·
            // direction. With the origin at z = -10, the plane at z = 0 and both vectors along +z,
            // this is 10 / 1 = 10. Overlay hits skip this and keep 0.
            const Vector3 forward = transform->get_forward();
            distance = Vector3::Dot(forward, transform->get_position() - ray.get_origin()) /
                       Vector3::Dot(forward, ray.get_direction());
            // Behind the camera, or edge-on to the ray (no single point where it meets the plane).
            if (!(distance >= 0.0f))
                continue;
        }
        // A graphic exactly at the blocker's distance is hidden too. An infinite distance from an
        // edge-on graphic passes the test above but ends here, being larger than the largest
        // float.
        if (distance >= hitDistance)
            continue;
        RaycastResult hit{};
        hit.m_GameObject = gameObject;
        hit.raycaster = this;
        hit.distance = distance;
        hit.screenPosition = point;
        // Numbered over the whole results list, not per canvas: if other raycasters already added
        // three hits, the first one here gets 3.
        hit.index = static_cast<float>(results->m_Size);
        hit.depth = graphic->get_depth();
        hit.sortingLayer = sortingLayer;
        hit.sortingOrder = sortingOrder;
        results->Add(hit);
    }
}

// Compares instead of subtracting, so extreme depths cannot overflow. Depths 7 and 3 give -1,
// which puts the deeper value 7 first.
std::int32_t GraphicRaycaster::CompareDepthDescending(Graphic* a, Graphic* b)
{
    const std::int32_t depthA = a->get_depth();
    const std::int32_t depthB = b->get_depth();
    return depthB < depthA ? -1 : (depthB > depthA ? 1 : 0);
}

void GraphicRaycaster::FindGraphicsUnderPoint(Camera* camera, Vector2 point,
                                              scripting::List<Graphic*>* graphics,
                                              scripting::List<Graphic*>* output)
{
    if (graphics == nullptr || output == nullptr)
        return;
    scripting::List<Graphic*>* candidates = Candidates();
    // Each candidate's depth (high word) with its position in the candidates (low word), read
    // once: the sort compares these instead of asking the renderers again.
    scripting::List<std::int64_t>* order = DepthOrder();
    order->Clear();
    // The cheap rejections first; the graphic's own raycast (its filters up the hierarchy) last,
    // the ancestors' part of that walk shared by the graphics of this cast.
    SharedRaycastWalk sharedWalk;
    // Each rejected graphic leaves no key and no candidate, so positions in the two lists stay in
    // step.
    for (std::int32_t i = 0; i < graphics->m_Size; ++i)
    {
        Graphic* graphic = graphics->Data()[i];
        if (!Alive(graphic) || !graphic->get_raycastTarget())
            continue;
        const std::int32_t depth = graphic->get_depth();
        if (depth == -1)
            continue;
        CanvasRenderer* renderer = graphic->get_canvasRenderer();
        if (renderer == nullptr || renderer->get_cull())
            continue;
        RectTransform* rect = graphic->get_rectTransform();
        if (!RectTransformUtility::RectangleContainsScreenPoint(rect, point, camera))
            continue;
        // Judged by the rect's position alone, not by its corners: a large tilted graphic is
        // dropped when that one point lies beyond the far plane.
        if (camera != nullptr &&
            camera->WorldToScreenPoint(rect->get_position()).z > camera->get_farClipPlane())
            continue;
        if (!graphic->Raycast(point, camera))
            continue;
        // Depth 5 at position 2 packs to 5 * 2^32 + 2 = 21474836482. The key has to be made before
        // the candidate is added, because the list's size is then the position the candidate is
        // about to take.
        order->Add(
            static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(depth)) << 32 |
                                      static_cast<std::uint32_t>(candidates->m_Size)));
        candidates->Add(graphic);
    }
    // Greatest depth first; graphics of equal depth come in no defined order.
    if (std::int64_t* keys = order->Data(); keys != nullptr && order->m_Size > 1)
        std::sort(keys, keys + order->m_Size,
                  [](std::int64_t a, std::int64_t b) { return DepthOf(a) > DepthOf(b); });
    // The cast to 32 bits keeps just the low word, the candidate's position. Depths 5 and 9 at
    // positions 0 and 1 sort as 9, 5, so candidate 1 is output before candidate 0.
    for (std::int32_t i = 0; i < order->m_Size; ++i)
        output->Add(candidates->Data()[static_cast<std::uint32_t>(order->Data()[i])]);
    // Emptied at the end as well, so the static lists do not hold on to graphics between casts and
    // the next raycaster starts with no candidates.
    candidates->Clear();
    order->Clear();
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::RaycasterVirtuals;

SCRIPTING_VALUE_TYPE(BlockingObjects, kUINamespace, "BlockingObjects", kUIFileName) {}

namespace RazezAraruz::UI
{
bool GraphicRaycaster::get_ignoreReversedGraphics()
{
    return m_IgnoreReversedGraphics;
}

void GraphicRaycaster::set_ignoreReversedGraphics(bool value)
{
    m_IgnoreReversedGraphics = value;
}

BlockingObjects GraphicRaycaster::get_blockingObjects()
{
    return m_BlockingObjects;
}

// Takes effect at the next cast, and only on a canvas that is not an overlay.
void GraphicRaycaster::set_blockingObjects(BlockingObjects value)
{
    m_BlockingObjects = value;
}

// Gives the bits inside the mask structure as a plain integer, the same value that is handed to
// the physics queries.
std::int32_t GraphicRaycaster::get_blockingMask()
{
    return m_BlockingMask.m_Mask;
}

void GraphicRaycaster::set_blockingMask(std::int32_t value)
{
    m_BlockingMask.m_Mask = value;
}

#define SCRIPTING_MEMBERS_DEFINE GraphicRaycaster
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(GraphicRaycaster, kUINamespace, "GraphicRaycaster", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kGraphicRaycasterMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.members.inc"
}
