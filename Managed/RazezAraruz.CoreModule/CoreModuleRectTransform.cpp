// RazezAraruz.RectTransform: the rectangle's stored values over their internal calls, the values
// computed from them, the reapply event and the tracker that does nothing in the player.

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{

// Refuses (logged, nothing raised) an array that cannot take four Vector3 corners.
bool IsCornerArray(scripting::Array* corners, const char* message)
{
    // Null is tested first, so the length and class are never taken from a null array. More than
    // four elements are accepted, and the callers then touch the first four only. The element
    // class must be Vector3 itself, because the corners are written through a raw Vector3 pointer.
    if (corners == nullptr || scripting::ArrayLength(corners) < 4 ||
        scripting::ClassGetElementClass(scripting::ObjectGetClass(corners)) !=
            scripting::ManagedClassOf<Vector3>::Get())
    {
        Debug::LogError(scripting::StringNew(message));
        return false;
    }
    return true;
}

// Gives a raw pointer to element 0, with no check of its own. Call it only after IsCornerArray has
// accepted the array, since the callers index 0 to 3 from it.
Vector3* CornersOf(scripting::Array* corners)
{
    return static_cast<Vector3*>(scripting::ArrayElementAddress(corners, 0));
}

// m applied to p as a point, with the projective divide.
Vector3 ProjectPoint(const Matrix4x4& m, Vector3 p)
{
    return m.MultiplyPoint(p);
}

RectTransformStatics* Statics()
{
    return scripting::StaticsOf<RectTransform, RectTransformStatics>();
}

// The lock-free update of the event's static: combine (or remove) against the value read, and store
// only if nobody changed the field meanwhile; else again with the value found.
template <class Update>
void UpdateReapplyEvent(Update update)
{
    ReapplyDrivenProperties** slot = &Statics()->reapplyDrivenProperties;
    ReapplyDrivenProperties* current = scripting::InterlockedRead(slot);
    for (;;)
    {
        // Runs again on every retry, so update must do no more than build a new delegate from the
        // value it is given. Two threads adding A and B may both read null: if A is stored first,
        // the other exchange finds A, and the second pass combines B with A instead of dropping
        // it.
        scripting::Delegate* combined = update(current);
        // Null is a valid result, the event without handlers, so only a non-null delegate is
        // checked. The check comes before the exchange, so a delegate of another class raises with
        // the field unchanged.
        if (combined != nullptr &&
            scripting::ObjectIsInstance(combined, ReapplyDrivenProperties::ManagedClass()) == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(),
                                        "The combined delegate is not a ReapplyDrivenProperties."));
        auto* next = static_cast<ReapplyDrivenProperties*>(combined);
        // The exchange returns what the field held beforehand. If that equals current, next has
        // been stored; otherwise nothing was written and the loop goes on from the value found.
        ReapplyDrivenProperties* found = scripting::InterlockedCompareExchange(slot, next, current);
        if (found == current)
            return;
        current = found;
    }
}
} // namespace

void ReapplyDrivenProperties::Invoke(RectTransform* driven)
{
    // The argument slot holds the object reference itself, not the address of the local variable.
    void* arguments[] = {driven};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

Rect RectTransform::get_rect()
{
    // The internal call returns nothing and fills a local through its address. The Vector2 getters
    // below follow the same pattern.
    Rect value{};
    RazezAraruz::RectTransform::s_get_rect_Injected(this, &value);
    return value;
}
Vector2 RectTransform::get_anchorMin()
{
    Vector2 value{};
    RazezAraruz::RectTransform::s_get_anchorMin_Injected(this, &value);
    return value;
}
void RectTransform::set_anchorMin(Vector2 value)
{
    // The call receives the address of this method's own copy, so the caller's variable is not
    // involved. The other setters do the same.
    RazezAraruz::RectTransform::s_set_anchorMin_Injected(this, &value);
}
Vector2 RectTransform::get_anchorMax()
{
    Vector2 value{};
    RazezAraruz::RectTransform::s_get_anchorMax_Injected(this, &value);
    return value;
}
void RectTransform::set_anchorMax(Vector2 value)
{
    RazezAraruz::RectTransform::s_set_anchorMax_Injected(this, &value);
}
Vector2 RectTransform::get_anchoredPosition()
{
    Vector2 value{};
    RazezAraruz::RectTransform::s_get_anchoredPosition_Injected(this, &value);
    return value;
}
void RectTransform::set_anchoredPosition(Vector2 value)
{
    RazezAraruz::RectTransform::s_set_anchoredPosition_Injected(this, &value);
}
Vector2 RectTransform::get_sizeDelta()
{
    Vector2 value{};
    RazezAraruz::RectTransform::s_get_sizeDelta_Injected(this, &value);
    return value;
}
void RectTransform::set_sizeDelta(Vector2 value)
{
    RazezAraruz::RectTransform::s_set_sizeDelta_Injected(this, &value);
}
Vector2 RectTransform::get_pivot()
{
    Vector2 value{};
    RazezAraruz::RectTransform::s_get_pivot_Injected(this, &value);
    return value;
}
void RectTransform::set_pivot(Vector2 value)
{
    RazezAraruz::RectTransform::s_set_pivot_Injected(this, &value);
}

// Each value is read through its call when needed, in the order written (locals sequence the reads).
Vector2 RectTransform::get_offsetMin()
{
    // The lower-left corner lies pivot times the size before the anchored position. On one axis,
    // position 10, size 100 and pivot 0.25 give 10 - 25 = -15.
    const Vector2 position = get_anchoredPosition();
    const Vector2 size = get_sizeDelta();
    return position - size * get_pivot();
}
void RectTransform::set_offsetMin(Vector2 value)
{
    const Vector2 position = get_anchoredPosition();
    const Vector2 size = get_sizeDelta();
    // How far the corner has to move, worked out before either write because it depends on both
    // the old position and the old size.
    const Vector2 offset = value - (position - size * get_pivot());
    // Moving the lower-left corner by offset shrinks the size by the same amount, and the position
    // then takes the share that keeps offsetMax in place. With position 10, size 100 and pivot
    // 0.25, setting -15 to 5 gives offset 20, size 80 and position 10 + 20 * 0.75 = 25; offsetMax
    // stays 25 + 60 = 85.
    set_sizeDelta(get_sizeDelta() - offset);
    const Vector2 movedFrom = get_anchoredPosition();
    set_anchoredPosition(movedFrom + offset * (Vector2::get_one() - get_pivot()));
}
Vector2 RectTransform::get_offsetMax()
{
    // The upper-right corner lies the remaining share, one minus the pivot, beyond the position:
    // position 10, size 100 and pivot 0.25 give 10 + 75 = 85.
    const Vector2 position = get_anchoredPosition();
    const Vector2 size = get_sizeDelta();
    return position + size * (Vector2::get_one() - get_pivot());
}
void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 position = get_anchoredPosition();
    const Vector2 size = get_sizeDelta();
    const Vector2 offset = value - (position + size * (Vector2::get_one() - get_pivot()));
    // The mirror of set_offsetMin: the size grows by offset and the position moves by the pivot's
    // share, so offsetMin stays. With position 10, size 100 and pivot 0.25, setting 85 to 105
    // gives size 120 and position 15; offsetMin is still 15 - 30 = -15.
    set_sizeDelta(get_sizeDelta() + offset);
    const Vector2 movedFrom = get_anchoredPosition();
    set_anchoredPosition(movedFrom + offset * get_pivot());
}

void RectTransform::GetLocalCorners(scripting::Array* fourCornersArray)
{
    if (!IsCornerArray(fourCornersArray, kLocalCornersArrayMessage))
        return;
    const Rect r = get_rect();
    const float x0 = r.m_XMin;
    const float y0 = r.m_YMin;
    const float x1 = r.m_XMin + r.m_Width;
    const float y1 = r.m_YMin + r.m_Height;
    Vector3* corners = CornersOf(fourCornersArray);
    // Order is lower left, upper left, upper right, lower right, in the transform's own space,
    // where the rectangle lies at z = 0. A minimum of (-50, -25) with size 100 by 50 gives (-50,
    // -25), (-50, 25), (50, 25), (50, -25).
    corners[0] = Vector3{x0, y0, 0.0f};
    corners[1] = Vector3{x0, y1, 0.0f};
    corners[2] = Vector3{x1, y1, 0.0f};
    corners[3] = Vector3{x1, y0, 0.0f};
}
void RectTransform::GetWorldCorners(scripting::Array* fourCornersArray)
{
    // Checked here as well as in GetLocalCorners so that a refused array is logged with the world
    // message, and so that the code below never runs on one.
    if (!IsCornerArray(fourCornersArray, kWorldCornersArrayMessage))
        return;
    // The caller's array doubles as scratch space: it takes the local corners first, and the loop
    // then replaces each with its world position.
    GetLocalCorners(fourCornersArray);
    const Matrix4x4 m = get_localToWorldMatrix();
    Vector3* corners = CornersOf(fourCornersArray);
    for (int i = 0; i < 4; ++i)
        corners[i] = ProjectPoint(m, corners[i]);
}

// Edges other than the four behave as left.
void RectTransform::SetEdgeInsetAndSize(RectTransformEdge edge, float inset, float size)
{
    const std::int32_t axis = (edge == RectTransformEdge::Top || edge == RectTransformEdge::Bottom) ? 1 : 0;
    const bool atEnd = edge == RectTransformEdge::Top || edge == RectTransformEdge::Right;
    // Both anchors go to the same parent edge on this axis. With no distance between them the
    // parent's size drops out, so sizeDelta below is the size itself.
    const float anchor = atEnd ? 1.0f : 0.0f;
    // Each value is read, changed on one axis and written back, which leaves the other axis as it
    // was.
    Vector2 anchorMin = get_anchorMin();
    anchorMin.set_Item(axis, anchor);
    set_anchorMin(anchorMin);
    Vector2 anchorMax = get_anchorMax();
    anchorMax.set_Item(axis, anchor);
    set_anchorMax(anchorMax);
    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.set_Item(axis, size);
    set_sizeDelta(sizeDelta);
    Vector2 position = get_anchoredPosition();
    const Vector2 pivot = get_pivot();
    // Places the pivot so that the chosen edge ends up inset from the parent's edge. With inset
    // 10, size 100 and pivot 0.25, Left gives 10 + 25 = 35 and Right gives -10 - 75 = -85,
    // negative because it is measured back from the far edge.
    position.set_Item(axis, atEnd ? -inset - (1.0f - pivot.get_Item(axis)) * size
                                  : inset + size * pivot.get_Item(axis));
    set_anchoredPosition(position);
}

void RectTransform::SetSizeKeepingAnchors(RectTransformAxis axis, float size)
{
    // The axis number serves directly as the vector index: Horizontal is 0 for x, Vertical is 1
    // for y.
    const std::int32_t index = static_cast<std::int32_t>(axis);
    Vector2 sizeDelta = get_sizeDelta();
    const Vector2 parentSize = GetParentSize();
    // The indexer raises for a bad axis before the write below.
    const float parentLength = parentSize.get_Item(index);
    const float anchorMax = get_anchorMax().get_Item(index);
    const float anchorMin = get_anchorMin().get_Item(index);
    // The span between the anchors already supplies part of the size, so sizeDelta holds the rest.
    // With parent length 400, anchors 0.25 and 0.75 and size 300, it becomes 300 - 200 = 100. With
    // equal anchors or a zero parent size it is the size itself.
    sizeDelta.set_Item(index, size - parentLength * (anchorMax - anchorMin));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentSize()
{
    Transform* parent = get_parent();
    // The instance test yields null for a parent of another class, so a plain Transform parent is
    // treated as having no size.
    auto* rectParent =
        static_cast<RectTransform*>(scripting::ObjectIsInstance(parent, RectTransform::ManagedClass()));
    if (!Object::IsAlive(rectParent))
        return Vector2::get_zero();
    // The size comes from the computed rectangle, not from sizeDelta, which leaves out the part
    // given by the anchors.
    const Rect r = rectParent->get_rect();
    return Vector2{r.m_Width, r.m_Height};
}

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* value)
{
    UpdateReapplyEvent([value](ReapplyDrivenProperties* current)
                       { return scripting::DelegateCombine(current, value, nullptr); });
}
void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* value)
{
    // Removing the last handler leaves null, which UpdateReapplyEvent stores without the class
    // check.
    UpdateReapplyEvent([value](ReapplyDrivenProperties* current)
                       { return scripting::DelegateRemove(current, value); });
}
void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // The field is read once into a local, so a handler removed on another thread after the null
    // test cannot make the call go through null. Such a handler may still be called this one time.
    ReapplyDrivenProperties* handlers = scripting::InterlockedRead(&Statics()->reapplyDrivenProperties);
    if (handlers != nullptr)
        handlers->Invoke(driven);
}

void DrivenRectTransformTracker::Add(Object*, RectTransform*, std::int32_t) {}
void DrivenRectTransformTracker::Clear() {}
} // namespace RazezAraruz

using RazezAraruz::DrivenRectTransformTracker;
using RazezAraruz::kCoreModuleFileName;
using RazezAraruz::ReapplyDrivenProperties;
using RazezAraruz::RectTransform;
using RazezAraruz::RectTransformAxis;
using RazezAraruz::RectTransformEdge;
using RazezAraruz::RectTransformStatics;

using namespace RazezAraruz;

namespace RazezAraruz
{
// The same member list is expanded here as definitions and below as registrations, depending on
// the macro set before the include.
#define SCRIPTING_MEMBERS_DEFINE RectTransform
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::RectTransform, "RazezAraruz", "RectTransform", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ReapplyDrivenProperties
#include "Managed/RazezAraruz.CoreModule/CoreModuleReapplyDrivenProperties.members.inc"
} // namespace RazezAraruz

SCRIPTING_NESTED_CLASS(RazezAraruz::ReapplyDrivenProperties, RazezAraruz::RectTransform,
                       "ReapplyDrivenProperties")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleReapplyDrivenProperties.members.inc"
}

namespace
{
// Edge and Axis are enums nested in RectTransform: value-type shells whose declaring type is the
// outer class (the kit's value-type macro makes top-level types only).
template <class T>
scripting::ClassRecord* RegisterNestedEnum(const char* name, scripting::ClassDescriber describe)
{
    scripting::detail::ClassShell shell;
    shell.name = name;
    // The outer record is fetched through its accessor because this code runs during static
    // initialisation.
    shell.declaringType = RectTransform::ManagedClass();
    shell.kind = scripting::ClassKind::kEnum;
    shell.parent = scripting::EnumClass();
    shell.elementType = scripting::ElementType::kValueType;
    shell.flags = scripting::kTypeNestedPublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout;
    // A boxed value is the object header followed by the value, whereas an array element is the
    // bare value.
    shell.instanceSize = scripting::kBoxedDataOffset + sizeof(T);
    shell.elementSize = sizeof(T);
    shell.enumBaseType = scripting::detail::TypeOf<std::underlying_type_t<T>>();
    shell.describe = describe;
    return scripting::detail::RegisterClassShell(shell);
}

void DescribeEdge(scripting::ClassBuilder<RectTransformEdge>& builder)
{
    // These are the names and numbers managed code sees. They must agree with the C++ enumerators,
    // which SetEdgeInsetAndSize compares against.
    builder.Value("Left", 0);
    builder.Value("Right", 1);
    builder.Value("Top", 2);
    builder.Value("Bottom", 3);
}
void DescribeAxis(scripting::ClassBuilder<RectTransformAxis>& builder)
{
    builder.Value("Horizontal", 0);
    builder.Value("Vertical", 1);
}
} // namespace

scripting::ClassRecord* scripting::ManagedClassOf<RectTransformEdge>::Get()
{
    // The function-local static registers the enum once, on the first call, and later calls return
    // the same record.
    static scripting::ClassRecord* const record = RegisterNestedEnum<RectTransformEdge>(
        "Edge", &scripting::ClassBuilder<RectTransformEdge>::DescribeThunk<&DescribeEdge>);
    return record;
}
scripting::ClassRecord* scripting::ManagedClassOf<RectTransformAxis>::Get()
{
    static scripting::ClassRecord* const record = RegisterNestedEnum<RectTransformAxis>(
        "Axis", &scripting::ClassBuilder<RectTransformAxis>::DescribeThunk<&DescribeAxis>);
    return record;
}
// Calls the accessor at start-up so that the enum is registered even if no other code asks for it.
// The variable itself is never read.
[[maybe_unused]] static scripting::ClassRecord* const s_EdgeRegistrar =
    scripting::ManagedClassOf<RectTransformEdge>::Get();
[[maybe_unused]] static scripting::ClassRecord* const s_AxisRegistrar =
    scripting::ManagedClassOf<RectTransformAxis>::Get();

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE DrivenRectTransformTracker
#include "Managed/RazezAraruz.CoreModule/CoreModuleDrivenRectTransformTracker.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::DrivenRectTransformTracker, "RazezAraruz", "DrivenRectTransformTracker",
                     kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleDrivenRectTransformTracker.members.inc"
}
