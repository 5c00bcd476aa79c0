/*
 * Lets animation curves read and write single float components of a rect transform. A table pairs
 * each property name with a getter and a setter; the constructor registers those pairs in the
 * inner binding, and the interface methods forward to it, so a bound curve ends in one of the
 * functions here. Those functions check the component's class first, then work on the live rect
 * transform and keep no values themselves. One instance is shared through s_Binding: it is made
 * and registered by the create function, and must be destroyed by the matching destroy function.
 */
#include "Runtime/Misc/RectTransformPropertyBinding.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/RectTransform.h"

using UI::RectTransform;

namespace
{
// The awake a changed depth runs: not a load, an add, a clone or an activation, so the rect is laid
// out again and the driven properties are re-applied.
constexpr AwakeFromLoadMode kAwakeFromAnimatedDepth = static_cast<AwakeFromLoadMode>(16);

// Owned here, although the animation module is given the same pointer. Non-null means a complete
// binding was made, because a failed creation resets it.
RectTransformPropertyBinding* s_Binding = nullptr;

// The animation module binds by class, so a target of another class is a caller's fault: logged.
RectTransform* AsRect(Component& component)
{
    if (component.Is<RectTransform>())
        return static_cast<RectTransform*>(&component);
    // The getters then answer 0 and the setters change nothing, so a wrongly bound curve costs a
    // log entry per access and not a bad cast.
    ErrorStringObject(component.GetInstanceID(),
                      "RectTransformPropertyBinding: the animated component is not a RectTransform");
    return nullptr;
}

enum class Axis
{
    kX,
    kY
};

float Component2(const Vector2f& v, Axis axis)
{
    return axis == Axis::kX ? v.x : v.y;
}

// The vector comes in by value, so the caller's copy is untouched: (3, 5) with kY and 9 gives (3,
// 9). The conditional yields a reference to the chosen member, which is why it can be assigned to.
Vector2f WithComponent(Vector2f v, Axis axis, float value)
{
    (axis == Axis::kX ? v.x : v.y) = value;
    return v;
}

float GetDepth(Component& c)
{
    RectTransform* rect = AsRect(c);
    return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
}

// Changes z only; x and y are written back as just read, since the anchored position properties
// drive them separately.
void SetDepth(Component& c, float z)
{
    RectTransform* rect = AsRect(c);
    if (rect == nullptr)
        return;
    const Vector3f p = rect->GetLocalPosition();
    // An exact comparison: a curve holding a constant depth would otherwise run the awake on every
    // write. A NaN never compares equal, so it is always written.
    if (p.z == z)
        return;
    // The position must be stored before the awake, which has to see the new depth.
    rect->SetLocalPosition(Vector3f(p.x, p.y, z));
    rect->AwakeFromLoad(kAwakeFromAnimatedDepth);
}

// One getter and setter pair per stored 2-vector and axis.
using Read = Vector2f (*)(RectTransform&);
using Write = void (*)(RectTransform&, const Vector2f&);

// The accessors are template arguments because the inner binding takes plain function pointers
// with no room for extra state. Each combination of read, write and axis thus gets its own pair of
// static functions.
template <Read read, Write write, Axis axis>
struct VectorProperty
{
    static float Get(Component& c)
    {
        RectTransform* rect = AsRect(c);
        return rect != nullptr ? Component2(read(*rect), axis) : 0.0f;
    }
    static void Set(Component& c, float value)
    {
        RectTransform* rect = AsRect(c);
        if (rect == nullptr)
            return;
        // The setters take whole vectors, so the other axis is read back first. Curves for x and y
        // can then be applied one after the other: a pivot of (0.5, 0.5) becomes (0, 0.5) after x
        // = 0 and (0, 1) after y = 1. Unlike the depth, an equal value is still written and still
        // sends the message.
        write(*rect, WithComponent(read(*rect), axis, value));
        UI::SendReapplyDrivenProperties(*rect);
    }
};

Vector2f ReadAnchoredPosition(RectTransform& r)
{
    return UI::RectTransformGetAnchoredPosition(r);
}
Vector2f ReadAnchorMin(RectTransform& r)
{
    return r.GetAnchorMin();
}
Vector2f ReadAnchorMax(RectTransform& r)
{
    return r.GetAnchorMax();
}
Vector2f ReadSizeDelta(RectTransform& r)
{
    return r.GetSizeDelta();
}
Vector2f ReadPivot(RectTransform& r)
{
    return r.GetPivot();
}

struct PropertyEntry
{
    const char* name;
    GenericPropertyGetter get;
    GenericPropertySetter set;
};

// X and Y only spare the table from naming the read and write functions twice per row.
template <Read read, Write write>
constexpr PropertyEntry X(const char* name)
{
    return {name, &VectorProperty<read, write, Axis::kX>::Get, &VectorProperty<read, write, Axis::kX>::Set};
}
template <Read read, Write write>
constexpr PropertyEntry Y(const char* name)
{
    return {name, &VectorProperty<read, write, Axis::kY>::Get, &VectorProperty<read, write, Axis::kY>::Set};
}

// The array size comes from the header's constant: an extra row does not compile, but a missing
// one leaves a zeroed entry that the constructor would register with a null name. All read
// functions share one type, and so do the write functions, so the compiler cannot notice a row
// that pairs the wrong two.
const PropertyEntry kProperties[kRectTransformBoundPropertyCount] = {
    {"m_LocalPosition.z", &GetDepth, &SetDepth},
    X<&ReadAnchoredPosition, &UI::RectTransformSetVector2C>("m_AnchoredPosition.x"),
    Y<&ReadAnchoredPosition, &UI::RectTransformSetVector2C>("m_AnchoredPosition.y"),
    X<&ReadAnchorMin, &UI::RectTransformSetVector2D>("m_AnchorMin.x"),
    Y<&ReadAnchorMin, &UI::RectTransformSetVector2D>("m_AnchorMin.y"),
    X<&ReadAnchorMax, &UI::RectTransformSetVector2E>("m_AnchorMax.x"),
    Y<&ReadAnchorMax, &UI::RectTransformSetVector2E>("m_AnchorMax.y"),
    X<&ReadSizeDelta, &UI::RectTransformSetVector2B>("m_SizeDelta.x"),
    Y<&ReadSizeDelta, &UI::RectTransformSetVector2B>("m_SizeDelta.y"),
    X<&ReadPivot, &UI::RectTransformSetPivot>("m_Pivot.x"),
    Y<&ReadPivot, &UI::RectTransformSetPivot>("m_Pivot.y"),
};
} // namespace

RectTransformPropertyBinding::RectTransformPropertyBinding() : m_Inner(CreateGenericPropertyBinding())
{
    // The object stays usable without an inner binding: every method tests for null and answers 0,
    // false or null.
    if (m_Inner == nullptr)
        return;
    for (const PropertyEntry& p : kProperties)
        GenericPropertyBindingRegister(*m_Inner, p.name, &kAnimationFloatType, p.get, p.set, false);
}

RectTransformPropertyBinding::~RectTransformPropertyBinding()
{
    if (m_Inner != nullptr)
        DestroyGenericPropertyBinding(m_Inner);
}

float RectTransformPropertyBinding::GetValue(const BoundCurve& bound) const
{
    return m_Inner != nullptr ? m_Inner->GetValue(bound) : 0.0f;
}

void RectTransformPropertyBinding::SetValue(const BoundCurve& bound, float value) const
{
    if (m_Inner != nullptr)
        m_Inner->SetValue(bound, value);
}

void RectTransformPropertyBinding::SetObjectValue(const BoundCurve&, int32_t) const {}

int32_t RectTransformPropertyBinding::GetObjectValue(const BoundCurve& bound) const
{
    return m_Inner != nullptr ? m_Inner->GetObjectValue(bound) : 0;
}

bool RectTransformPropertyBinding::ResolveAttribute(const char* propertyName, bool objectReference,
                                                    GenericBinding& out) const
{
    // Without an inner binding the call is cut short and out is left as the caller passed it.
    return m_Inner != nullptr && m_Inner->ResolveAttribute(propertyName, objectReference, out);
}

const AnimationValueType* RectTransformPropertyBinding::BindAttribute(Object& target,
                                                                      const GenericBinding& binding,
                                                                      BoundCurve& out) const
{
    return m_Inner != nullptr ? m_Inner->BindAttribute(target, binding, out) : nullptr;
}

// Neither path conversion looks at its arguments; both answer an empty string, so callers get no
// mapping between serialized paths and curve attributes from here.
core::string RectTransformPropertyBinding::SerializedPropertyPathToCurveAttribute(Object&, const char*) const
{
    return core::string(kMemString);
}

core::string RectTransformPropertyBinding::CurveAttributeToSerializedPropertyPath(Object&,
                                                                                  const GenericBinding&) const
{
    return core::string(kMemString);
}

bool CreateRectTransformPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    // A second call answers false and leaves the existing binding in place, so false does not mean
    // that none exists.
    if (s_Binding != nullptr || animation == nullptr)
        return false;
    s_Binding = NEW_WITH_LABEL(RectTransformPropertyBinding, kMemAnimation)();
    if (s_Binding == nullptr || s_Binding->GetInner() == nullptr)
    {
        ErrorString("RectTransformPropertyBinding: the binding could not be made; rect transforms are not "
                    "animated through it");
        // Also correct when the allocation itself gave null. Clearing s_Binding lets a later call
        // try again.
        DestroyRectTransformPropertyBinding();
        return false;
    }
    // Registered last, so the module never receives a binding whose inner part is missing.
    animation->RegisterBindingInterface(RectTransform::GetClassRuntimeType(), kRectTransformBindingKind,
                                        s_Binding);
    return true;
}

void DestroyRectTransformPropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    // The destructor takes the inner binding down as well. The label must match the one used at
    // creation.
    DeleteWithLabel(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

RectTransformPropertyBinding* GetRectTransformPropertyBinding()
{
    return s_Binding;
}
