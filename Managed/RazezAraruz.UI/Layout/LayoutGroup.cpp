// The layout group base (LayoutGroup.h).

#include "Managed/RazezAraruz.UI/Layout/LayoutGroup.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
using ComponentList = scripting::List<Component*>;

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// Waits one frame, then queues the rect (marking from inside a rebuild would queue it into the
// rebuild that is running).
scripting::CoroutineBody MarkAfterThisFrame(RectTransform* rect)
{
    co_yield nullptr;
    LayoutRootRebuilder::MarkForRebuild(rect);
}

// The child as a rect transform whose object is active in the hierarchy, else null.
RectTransform* ActiveRectChild(RectTransform* rect, std::int32_t index)
{
    Transform* child = rect->GetChild(index);
    if (!Alive(child) || child->m_Class != RectTransform::ManagedClass())
        return nullptr;
    GameObject* gameObject = child->get_gameObject();
    return Alive(gameObject) && gameObject->get_activeInHierarchy() ? static_cast<RectTransform*>(child)
                                                                    : nullptr;
}

// Whether the fetched excludable components leave their object out: only when every one asks.
bool EveryOneExcludes(ComponentList* excludables)
{
    if (excludables->m_Size == 0)
        return false;
    for (std::int32_t i = 0; i < excludables->m_Size; ++i)
    {
        Component* component = excludables->Data()[i];
        const LayoutExcludableVirtuals& ops = scripting::VirtualsOf<LayoutExcludableVirtuals>(component);
        if (ops.get_excludeFromLayout == nullptr || !ops.get_excludeFromLayout(component))
            return false;
    }
    return true;
}

RectTransformEdge StartEdge(std::int32_t axis)
{
    return axis == 0 ? RectTransformEdge::Left : RectTransformEdge::Top;
}
} // namespace

void LayoutGroup::Construct()
{
    if (m_Padding == nullptr)
        m_Padding =
            static_cast<RectOffset*>(scripting::ObjectNewConstructed(RectOffset::ManagedClass(), nullptr));
    m_ChildAlignment = TextAnchor::UpperLeft;
    m_LayoutChildren = ChildList::New();
}

RectTransform* LayoutGroup::get_rectTransform()
{
    return CachedRectTransform(this, m_Rect);
}

LayoutGroup::ChildList* LayoutGroup::get_layoutChildren()
{
    if (m_LayoutChildren == nullptr)
        m_LayoutChildren = ChildList::New();
    return m_LayoutChildren;
}

void LayoutGroup::StoreTotals(float totalMin, float totalPreferred, float totalFlexible, std::int32_t axis)
{
    m_TotalMin.set_Item(axis, totalMin);
    m_TotalPreferred.set_Item(axis, totalPreferred);
    m_TotalFlexible.set_Item(axis, totalFlexible);
}

float LayoutGroup::AlignmentFraction(std::int32_t axis)
{
    const auto value = static_cast<std::int32_t>(m_ChildAlignment);
    return axis == 0 ? static_cast<float>(value % 3) * 0.5f : static_cast<float>(value / 3) * 0.5f;
}

float LayoutGroup::PaddingAlong(std::int32_t axis)
{
    if (m_Padding == nullptr)
        return 0.0f;
    return static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
}

float LayoutGroup::PaddingStart(std::int32_t axis)
{
    if (m_Padding == nullptr)
        return 0.0f;
    return static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
}

float LayoutGroup::SizeAlong(std::int32_t axis)
{
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        return 0.0f;
    const Rect r = rect->get_rect();
    return axis == 0 ? r.m_Width : r.m_Height;
}

float LayoutGroup::StartOffset(std::int32_t axis, float requiredSize)
{
    return StartOffsetWithin(axis, SizeAlong(axis), requiredSize);
}

float LayoutGroup::StartOffsetWithin(std::int32_t axis, float size, float requiredSize)
{
    const float surplus = size - (requiredSize + PaddingAlong(axis));
    return PaddingStart(axis) + surplus * AlignmentFraction(axis);
}

void LayoutGroup::PlaceChild(RectTransform* child, std::int32_t axis, float position)
{
    if (child == nullptr)
        return;
    child->SetEdgeInsetAndSize(StartEdge(axis), position, child->get_sizeDelta().get_Item(axis));
}

void LayoutGroup::PlaceChild(RectTransform* child, std::int32_t axis, float position, float size)
{
    if (child == nullptr)
        return;
    child->SetEdgeInsetAndSize(StartEdge(axis), position, size);
}

bool LayoutGroup::get_isLayoutRoot()
{
    Transform* parent = get_transform()->get_parent();
    if (!Alive(parent))
        return true;
    ComponentList* drivers = ListPool<Component*>::Acquire();
    parent->GetComponentsForList(IChildLayoutDriver::ManagedClass(), drivers);
    const bool root = drivers->m_Size == 0;
    ListPool<Component*>::Release(drivers);
    return root;
}

void LayoutGroup::MarkDirty()
{
    if (!IsOperational())
        return;
    if (CanvasUpdateRegistry::IsRebuildingLayout())
    {
        StartCoroutine(scripting::CoroutineEnumerator::Start(MarkAfterThisFrame(get_rectTransform())));
        return;
    }
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void LayoutGroup::SetField(RectOffset*& field, RectOffset* value)
{
    if (field == nullptr && value == nullptr)
        return;
    if (field != nullptr && field == value)
        return;
    field = value;
    MarkDirty();
}

void LayoutGroup::CollectLayoutChildren()
{
    ChildList* children = get_layoutChildren();
    children->Clear();
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        return;
    ComponentList* excludables = ListPool<Component*>::Acquire();
    for (std::int32_t i = 0; i < rect->get_childCount(); ++i)
    {
        RectTransform* child = ActiveRectChild(rect, i);
        if (child == nullptr)
            continue;
        excludables->Clear();
        child->GetComponentsForList(ILayoutExcludable::ManagedClass(), excludables);
        if (!EveryOneExcludes(excludables))
            children->Add(child);
    }
    ListPool<Component*>::Release(excludables);
}

void LayoutGroup::OnEnableOfGroup()
{
    MarkDirty();
}

void LayoutGroup::OnDisableOfGroup()
{
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void LayoutGroup::OnRectTransformDimensionsChangeOfGroup()
{
    if (get_isLayoutRoot())
        MarkDirty();
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

namespace RazezAraruz::UI
{
RectOffset* LayoutGroup::get_padding()
{
    return m_Padding;
}

void LayoutGroup::set_padding(RectOffset* value)
{
    SetField(m_Padding, value);
}

TextAnchor LayoutGroup::get_childAlignment()
{
    return m_ChildAlignment;
}

void LayoutGroup::set_childAlignment(TextAnchor value)
{
    SetField(m_ChildAlignment, value);
}

float LayoutGroup::GetTotalMin(std::int32_t axis)
{
    return m_TotalMin.get_Item(axis);
}

float LayoutGroup::GetTotalPreferred(std::int32_t axis)
{
    return m_TotalPreferred.get_Item(axis);
}

float LayoutGroup::GetTotalFlexible(std::int32_t axis)
{
    return m_TotalFlexible.get_Item(axis);
}

#define SCRIPTING_MEMBERS_DEFINE LayoutGroup
#include "Managed/RazezAraruz.UI/Layout/LayoutGroup.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(LayoutGroup, kUINamespace, "LayoutGroup", kUIFileName)
{
    builder.Flags(builder.Record().m_Flags | scripting::kTypeAbstract);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/LayoutGroup.members.inc"
    builder.Implements<ILayoutSizeSource>();
    builder.Implements<IChildLayoutDriver>();
    builder.Implements<ILayoutDriver>();
}
