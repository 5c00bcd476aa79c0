// RazezAraruz.Canvas, RazezAraruz.CanvasGroup, RazezAraruz.CanvasRenderer and
// RazezAraruz.UISystemProfilerApi: one internal call per member (see UIModule.h), and the canvas's
// willRenderCanvases event.

#include "Managed/RazezAraruz.UIModule/UIModule.h"

#include "ScriptingRuntime/VirtualTables.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{

namespace
{
// Holds the canvas module's logic that goes beyond one internal call, and registers its classes
// with the scripting runtime. The willRenderCanvases event lives in a single static field,
// declared here: adding and removing replace it through a compare-and-exchange loop, and sending
// reads it once and invokes what it found. The rectangle helpers build on each other, from screen
// point to ray, to world point on the rect's plane, to local point. The layout helpers rewrite a
// rect and, on request, the rects below it. Member tables are included once to define members and
// again to register them.
struct CanvasStatics
{
    Canvas::WillRenderCanvases* willRenderCanvases;
};

CanvasStatics* CanvasStaticsOf()
{
    return scripting::StaticsOf<Canvas, CanvasStatics>();
}
} // namespace

void Canvas::WillRenderCanvases::Invoke()
{
    scripting::DelegateInvoke(this, nullptr, 0, nullptr);
}

namespace
{
// The lock-free update of the event's static: combine (or remove) against the value read, and store
// only if nobody changed the field meanwhile; else again with the value found.
template <class Update>
void UpdateWillRenderCanvases(Update update)
{
    using Handler = Canvas::WillRenderCanvases;
    // The slot's address is taken once and used for the read and each exchange, so all attempts
    // work on the same field.
    Handler** slot = &CanvasStaticsOf()->willRenderCanvases;
    Handler* current = scripting::InterlockedRead(slot);
    for (;;)
    {
        // This runs again on each retry, so the update passed in must do no more than compute a
        // new delegate from the value it is given.
        scripting::Delegate* combined = update(current);
        // Null is allowed and leaves the event empty. The check stands before both the cast and
        // the exchange, so a delegate of another type raises while the field still holds its
        // previous value.
        if (combined != nullptr && scripting::ObjectIsInstance(combined, Handler::ManagedClass()) == nullptr)
            scripting::Raise(scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(),
                                                     "The combined delegate is not a WillRenderCanvases."));
        auto* next = static_cast<Handler*>(combined);
        // The exchange returns the value it found in the slot. Only when that is the value the
        // update started from has the new delegate been stored.
        Handler* found = scripting::InterlockedCompareExchange(slot, next, current);
        if (found == current)
            return;
        // If two threads add A and B to an empty event and A gets in first, B's exchange finds A,
        // and the next round combines B with A instead of overwriting it.
        current = found;
    }
}
} // namespace

void Canvas::add_willRenderCanvases(scripting::Delegate* handler)
{
    UpdateWillRenderCanvases([handler](scripting::Delegate* current)
                             { return scripting::DelegateCombine(current, handler, nullptr); });
}
void Canvas::remove_willRenderCanvases(scripting::Delegate* handler)
{
    // The field's value is the source and the handler is what gets taken out of it; swapping the
    // arguments would change the meaning.
    UpdateWillRenderCanvases([handler](scripting::Delegate* current)
                             { return scripting::DelegateRemove(current, handler); });
}
void Canvas::SendWillRenderCanvases()
{
    // One read into a local serves both the test and the call, so a removal on another thread
    // cannot turn the handler null in between. A handler removed after the read still runs this
    // time. With no subscribers nothing happens.
    if (WillRenderCanvases* handler = scripting::InterlockedRead(&CanvasStaticsOf()->willRenderCanvases))
        handler->Invoke();
}
void Canvas::ForceWillRenderCanvases()
{
    // Runs the handlers at once by the same path as the regular send, so handlers must cope with
    // being called more than once in a frame.
    SendWillRenderCanvases();
}

// The point and the camera are ignored: a group gives the same answer everywhere, taken from its
// blocksRaycasts property.
bool CanvasGroup::AcceptsRaycast(Vector2, Camera*)
{
    return get_blocksRaycasts();
}

UIVertexStatics* UIVertexStaticsOf()
{
    return scripting::StaticsOf<UIVertex, UIVertexStatics>();
}
void UIVertex::StaticConstructor()
{
    UIVertexStatics* statics = UIVertexStaticsOf();
    // Colour and tangent must be set before the default vertex is built, because it copies both
    // from these statics.
    statics->defaultColor = Color32{255, 255, 255, 255};
    statics->defaultTangent = Vector4{1.0f, 0.0f, 0.0f, -1.0f};
    // Members not assigned below, such as the position and the uv sets, keep their
    // value-initialised state.
    UIVertex v{};
    v.normal = Vector3{0.0f, 0.0f, -1.0f};
    v.tangent = statics->defaultTangent;
    v.color = statics->defaultColor;
    statics->defaultVertex = v;
}

UIVertex UIVertex::get_simpleVert()
{
    // Built from constants and not from the statics, so it does not depend on StaticConstructor
    // having run. The numbers repeat those of the default vertex; change both places together.
    UIVertex v{};
    v.normal = Vector3{0.0f, 0.0f, -1.0f};
    v.tangent = Vector4{1.0f, 0.0f, 0.0f, -1.0f};
    v.color = Color32{255, 255, 255, 255};
    return v;
}

void CanvasRenderer::SplitUIVertexStreams(VertexList* verts, scripting::List<Vector3>* positions,
                                          scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                          scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                          scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                          scripting::List<Vector4>* tangents)
{
    s_SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}
Material* CanvasRenderer::GetMaterial()
{
    // Slot 0 is also the slot SetMaterialAndTexture writes, so this reads back a material set
    // there.
    return GetMaterial(0);
}

// The count first (never lowered), then slot 0, then the texture.
void CanvasRenderer::SetMaterialAndTexture(Material* material, Texture* texture)
{
    const std::int32_t count = get_materialCount();
    // Slot 0 has to exist before SetMaterial writes to it. A count of 0 becomes 1; a count of 3
    // stays 3, and slots 1 and 2 are not written here.
    set_materialCount(count > 1 ? count : 1);
    SetMaterial(material, 0);
    SetTexture(texture);
}

void CanvasRenderer::SplitIndicesStreams(VertexList* verts, scripting::List<std::int32_t>* indices)
{
    s_SplitIndicesStreamsInternal(verts, indices);
}
void CanvasRenderer::SplitUIVertexStreams(VertexList* verts, scripting::List<Vector3>* positions,
                                          scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                          scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                          scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                          scripting::List<Vector4>* tangents,
                                          scripting::List<std::int32_t>* indices)
{
    // Two separate internal calls over the same vertex list: the vertex streams first, then the
    // indices. If the first raises, the index list has not been touched.
    s_SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
    s_SplitIndicesStreamsInternal(verts, indices);
}
void CanvasRenderer::CreateUIVertexStream(VertexList* verts, scripting::List<Vector3>* positions,
                                          scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                          scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                          scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                          scripting::List<Vector4>* tangents,
                                          scripting::List<std::int32_t>* indices)
{
    // Unlike the split above, a single internal call takes the vertex streams and the indices
    // together.
    s_CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents,
                                   indices);
}

bool RectTransformUtility::PointInRectangle(Vector2 screenPoint, RectTransform* rect, Camera* cam)
{
    // The internal call takes the point by address. It is the address of this function's
    // parameter, so it is valid only until the call returns.
    return s_PointInRectangle_Injected(&screenPoint, rect, cam);
}
bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam)
{
    return PointInRectangle(screenPoint, rect, cam);
}
// Without a camera: from 100 in front of the screen plane, straight into it.
Ray RectTransformUtility::ScreenPointToRay(Camera* cam, Vector2 screenPoint)
{
    // The object test, not a plain null check, decides whether there is a camera, so a destroyed
    // one takes the path below instead of being called.
    if (RazezAraruz::Object::op_Implicit(cam))
        return cam->ScreenPointToRay(screenPoint, Camera::kMonoEye);
    Ray ray{};
    // Screen point (200, 50) gives a ray from (200, 50, -100) along +z, so x and y stay the same
    // at any depth.
    ray.Construct(Vector3{screenPoint.x, screenPoint.y, -100.0f}, Vector3{0.0f, 0.0f, 1.0f});
    return ray;
}
// Without a camera the world point's x and y are the screen point.
Vector2 RectTransformUtility::WorldToScreenPoint(Camera* cam, Vector3 worldPoint)
{
    if (!RazezAraruz::Object::op_Implicit(cam))
        return Vector2{worldPoint.x, worldPoint.y};
    const Vector3 screen = cam->WorldToScreenPoint(worldPoint);
    return Vector2{screen.x, screen.y};
}
bool RectTransformUtility::ScreenPointToWorldPointOnRectPlane(RectTransform* rect, Vector2 screenPoint,
                                                              Camera* cam, Vector3& worldPoint)
{
    // How far in front of the plane a ray without a camera starts.
    constexpr float kOverlayRayStart = 100.0f;
    // Written before the first return, so a caller that gets false finds zero and not its own
    // earlier value.
    worldPoint = Vector3{0.0f, 0.0f, 0.0f};
    if (!RazezAraruz::Object::op_Implicit(rect))
        return false;
    Ray ray{};
    // Without a camera the start depends on the rect's depth. An unrotated rect at z 30 gets a ray
    // starting at z -70, which meets its plane after 100 units; a fixed start could lie behind a
    // rect placed far towards the viewer.
    if (RazezAraruz::Object::op_Implicit(cam))
        ray = cam->ScreenPointToRay(screenPoint, Camera::kMonoEye);
    else
        ray.Construct(Vector3{screenPoint.x, screenPoint.y, rect->get_position().z - kOverlayRayStart},
                      Vector3{0.0f, 0.0f, 1.0f});
    Plane plane{};
    // The plane passes through the rect's position, with its normal opposite to the rect's forward
    // direction, so it follows any rotation of the rect.
    plane.Construct(-rect->get_forward(), rect->get_position());
    float enter = 0.0f;
    // The ray can miss, for example when the rect is turned edge-on and its plane runs parallel to
    // the ray. The output then keeps the zero set above.
    if (!plane.Raycast(ray, enter))
        return false;
    // The distance along the ray becomes a point: with the start at z -70 and a distance of 100,
    // the point has z 30, the rect's own depth.
    worldPoint = ray.GetPoint(enter);
    return true;
}
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint,
                                                              Camera* cam, Vector2& localPoint)
{
    localPoint = Vector2{0.0f, 0.0f};
    Vector3 world{};
    // This call also rejects a null or destroyed rect, which is why rect can be used below without
    // a test of its own.
    if (!ScreenPointToWorldPointOnRectPlane(rect, screenPoint, cam, world))
        return false;
    // Converts to the rect's own space, whose origin is the pivot. The point lies in the rect's
    // plane, so the dropped z is zero apart from rounding.
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2{local.x, local.y};
    return true;
}

namespace
{
// The child's rect transform, or null when the child is a plain transform.
RectTransform* ChildRect(RectTransform* rect, std::int32_t index)
{
    return static_cast<RectTransform*>(
        scripting::ObjectIsInstance(rect->GetChild(index), RectTransform::ManagedClass()));
}
Vector2 Swapped(Vector2 v)
{
    return Vector2{v.y, v.x};
}
// Returns a reference so that callers can read and write the component in place. Anything but 0
// selects y, so the axis must be checked beforehand, as MirrorLayoutOnAxis does.
float& OnAxis(Vector2& v, std::int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

void RectTransformUtility::SwapLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (!RazezAraruz::Object::op_Implicit(rect))
        return;
    // Children are swapped in full even when the caller keeps this rect's positioning, as
    // keepPositioning is passed on as false. A child with a plain transform arrives as null and
    // returns at the test above, so nothing beneath it is visited either.
    if (recursive)
        for (std::int32_t i = 0; i < rect->get_childCount(); ++i)
            SwapLayoutAxes(ChildRect(rect, i), false, true);
    // Pivot and size are exchanged in either mode: a size delta of (160, 30) becomes (30, 160),
    // and a pivot of (0, 1) becomes (1, 0).
    rect->set_pivot(Swapped(rect->get_pivot()));
    rect->set_sizeDelta(Swapped(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    // Position and anchors place the rect within its parent, so they are left alone when
    // positioning is kept.
    rect->set_anchoredPosition(Swapped(rect->get_anchoredPosition()));
    rect->set_anchorMin(Swapped(rect->get_anchorMin()));
    rect->set_anchorMax(Swapped(rect->get_anchorMax()));
}

void RectTransformUtility::MirrorLayoutOnAxis(RectTransform* rect, std::int32_t axis, bool keepPositioning,
                                              bool recursive)
{
    // This test comes before the axis check, so a null rect returns quietly even with an invalid
    // axis. It also ends the recursion at children without a rect transform.
    if (!RazezAraruz::Object::op_Implicit(rect))
        return;
    // An axis other than x (0) or y (1) is refused before anything is written, children included.
    if (axis < 0 || axis > 1)
        vectormath::RaiseIndexOutOfRange(vectormath::kVector2IndexMessage);
    // As in SwapLayoutAxes, children are mirrored with their positioning, whatever the caller
    // chose for this rect.
    if (recursive)
        for (std::int32_t i = 0; i < rect->get_childCount(); ++i)
            MirrorLayoutOnAxis(ChildRect(rect, i), axis, false, true);
    Vector2 pivot = rect->get_pivot();
    // Reflects the pivot about the middle of the rect: 0.25 becomes 0.75, and 0.5 stays. The other
    // axis is written back unchanged.
    OnAxis(pivot, axis) = 1.0f - OnAxis(pivot, axis);
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    // The offset is measured from the anchors, which are reflected below, so its sign has to flip
    // with them: 20 becomes -20.
    OnAxis(position, axis) = -OnAxis(position, axis);
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // Saved because the next line overwrites the minimum, which the new maximum still needs.
    const float oldMin = OnAxis(anchorMin, axis);
    // The two anchors trade roles so that the minimum stays the smaller: 0.1 and 0.4 become 0.6
    // and 0.9. Reflecting each in place would give 0.9 and 0.6, in the wrong order.
    OnAxis(anchorMin, axis) = 1.0f - OnAxis(anchorMax, axis);
    OnAxis(anchorMax, axis) = 1.0f - oldMin;
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

// The macro names the class whose table the next include expands into definitions. The include has
// to undefine it again, as the following blocks define it with other class names.
#define SCRIPTING_MEMBERS_DEFINE CanvasGroup
#include "Managed/RazezAraruz.UIModule/CanvasGroup.members.inc"
// The nested delegate's rows, through a name the row records can be spelt with.
using CanvasWillRenderCanvases = Canvas::WillRenderCanvases;
#define SCRIPTING_MEMBERS_DEFINE CanvasWillRenderCanvases
#include "Managed/RazezAraruz.UIModule/WillRenderCanvases.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Canvas
#include "Managed/RazezAraruz.UIModule/Canvas.members.inc"
#define SCRIPTING_MEMBERS_DEFINE UIVertex
#include "Managed/RazezAraruz.UIModule/UIVertex.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CanvasRenderer
#include "Managed/RazezAraruz.UIModule/CanvasRenderer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RectTransformUtility
#include "Managed/RazezAraruz.UIModule/RectTransformUtility.members.inc"
#define SCRIPTING_MEMBERS_DEFINE UISystemProfilerApi
#include "Managed/RazezAraruz.UIModule/UISystemProfilerApi.members.inc"
} // namespace RazezAraruz

using RazezAraruz::Canvas;
using RazezAraruz::CanvasGroup;
using RazezAraruz::CanvasRenderer;
using RazezAraruz::UISystemProfilerApi;
namespace RazezAraruz
{
bool FilterAcceptsRaycast(scripting::Object* filter, Vector2 screenPoint, Camera* eventCamera)
{
    const RaycastFilterVirtuals& ops = scripting::VirtualsOf<RaycastFilterVirtuals>(filter);
    // The empty slot is tested first, so only a filled one is called. A filter class that gives no
    // answer therefore does not block the raycast.
    return ops.AcceptsRaycast == nullptr || ops.AcceptsRaycast(filter, screenPoint, eventCamera);
}
} // namespace RazezAraruz

using RazezAraruz::UIVertex;

// The same file name constant goes to each registration below except the nested delegate's, which
// names Canvas as its enclosing class instead.
SCRIPTING_IMAGE(RazezAraruz::kUIModuleFileName)

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE IRaycastFilter
#include "Managed/RazezAraruz.UIModule/IRaycastFilter.members.inc"
} // namespace RazezAraruz

SCRIPTING_INTERFACE(RazezAraruz::IRaycastFilter, "RazezAraruz", "IRaycastFilter",
                    RazezAraruz::kUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UIModule/IRaycastFilter.members.inc"
}

SCRIPTING_CLASS(CanvasGroup, "RazezAraruz", "CanvasGroup", RazezAraruz::kUIModuleFileName)
{
    // Declares the group a raycast filter on the managed side, so that it counts as an
    // IRaycastFilter there.
    builder.Implements<RazezAraruz::IRaycastFilter>();
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UIModule/CanvasGroup.members.inc"
}
// The body is empty because only the enum's type is registered; its named values are not listed.
// The same holds for the shader channels below.
SCRIPTING_VALUE_TYPE(RazezAraruz::RenderMode, "RazezAraruz", "RenderMode", RazezAraruz::kUIModuleFileName) {}
SCRIPTING_VALUE_TYPE(RazezAraruz::AdditionalCanvasShaderChannels, "RazezAraruz",
                     "AdditionalCanvasShaderChannels", RazezAraruz::kUIModuleFileName)
{
}
SCRIPTING_CLASS(Canvas, "RazezAraruz", "Canvas", RazezAraruz::kUIModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UIModule/Canvas.members.inc"
}
SCRIPTING_NESTED_CLASS(Canvas::WillRenderCanvases, Canvas, "WillRenderCanvases")
{
    // Sealed means no managed class can derive from the delegate, so the type check made when
    // handlers are combined accepts this class alone.
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UIModule/WillRenderCanvases.members.inc"
}
// Registered as a value type, in line with the vertex being a plain record without an object base.
// The using directive in the body ends with it.
SCRIPTING_VALUE_TYPE(RazezAraruz::UIVertex, "RazezAraruz", "UIVertex", RazezAraruz::kUIModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UIModule/UIVertex.members.inc"
}
SCRIPTING_CLASS(CanvasRenderer, "RazezAraruz", "CanvasRenderer", RazezAraruz::kUIModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UIModule/CanvasRenderer.members.inc"
}
SCRIPTING_CLASS(RazezAraruz::RectTransformUtility, "RazezAraruz", "RectTransformUtility",
                RazezAraruz::kUIModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UIModule/RectTransformUtility.members.inc"
}
// No member of this class has a handwritten body above; what it offers comes entirely from its
// table.
SCRIPTING_CLASS(UISystemProfilerApi, "RazezAraruz", "UISystemProfilerApi", RazezAraruz::kUIModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UIModule/UISystemProfilerApi.members.inc"
}
