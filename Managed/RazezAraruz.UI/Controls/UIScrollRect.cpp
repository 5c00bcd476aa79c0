#include "Managed/RazezAraruz.UI/Controls/UIScrollRect.h"

#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.UI/Controls/AxisControl.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using axiscontrol::Along;
using axiscontrol::AlongRef;
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;

namespace
{
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

float AlongBox(Vector3 v, std::int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// The engine's vector inequality: a squared distance of at least 1e-10.
bool Differs(Vector2 a, Vector2 b)
{
    return (a - b).get_sqrMagnitude() >= 1e-10f;
}

Bounds BoxOf(Vector3 center, Vector3 size)
{
    Bounds box{};
    box.Construct(center, size);
    return box;
}

// The view rect's own rect as a box.
Bounds ViewBox(RectTransform* view)
{
    const Rect rect = view->get_rect();
    return BoxOf(Vector3{rect.m_XMin + rect.m_Width * 0.5f, rect.m_YMin + rect.m_Height * 0.5f, 0.0f},
                 Vector3{rect.m_Width, rect.m_Height, 0.0f});
}

bool LeftButton(PointerEventRecord* record)
{
    return record != nullptr && record->get_button() == PointerButton::Left;
}

// A delegate over the scroll rect's listener of one scrollbar; removal matches it by target and method.
Events::EngineDelegate<float>* Listener(ScrollRect* rect, bool horizontal)
{
    using Callback = Events::EngineDelegate<float>;
    return horizontal ? Events::HandlerDelegate<Callback, &ScrollRect::SetHorizontalNormalized>(rect)
                      : Events::HandlerDelegate<Callback, &ScrollRect::SetVerticalNormalized>(rect);
}
} // namespace

void ScrollRect::Construct()
{
    m_Horizontal = true;
    m_Vertical = true;
    m_Movement = ScrollMovement::Elastic;
    m_Elasticity = 0.1f;
    m_Inertia = true;
    m_DecelerationRate = 0.135f;
    m_ScrollSensitivity = 1.0f;
    m_OnValueChanged = ScrollPositionEvent::New();
    m_Corners = NewCorners();
}

ScrollPositionEvent* ScrollRect::get_onValueChanged()
{
    if (m_OnValueChanged == nullptr)
        m_OnValueChanged = ScrollPositionEvent::New();
    return m_OnValueChanged;
}

void ScrollRect::ListenTo(Scrollbar* bar, bool horizontal, bool listen)
{
    if (!Alive(bar))
        return;
    if (listen)
        bar->get_onValueChanged()->AddListener(Listener(this, horizontal));
    else
        bar->get_onValueChanged()->RemoveListener(Listener(this, horizontal));
}

void ScrollRect::set_viewport(RectTransform* value)
{
    m_Viewport = value;
    MarkDirtyAndRecache();
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* value)
{
    ListenTo(m_HorizontalScrollbar, true, false);
    m_HorizontalScrollbar = value;
    ListenTo(m_HorizontalScrollbar, true, true);
    MarkDirtyAndRecache();
}

void ScrollRect::set_verticalScrollbar(Scrollbar* value)
{
    ListenTo(m_VerticalScrollbar, false, false);
    m_VerticalScrollbar = value;
    ListenTo(m_VerticalScrollbar, false, true);
    MarkDirtyAndRecache();
}

void ScrollRect::set_horizontalScrollbarMode(ScrollbarMode value)
{
    m_HorizontalScrollbarMode = value;
    MarkDirtyAndRecache();
}

void ScrollRect::set_verticalScrollbarMode(ScrollbarMode value)
{
    m_VerticalScrollbarMode = value;
    MarkDirtyAndRecache();
}

void ScrollRect::set_horizontalScrollbarSpacing(float value)
{
    m_HorizontalScrollbarSpacing = value;
    MarkDirty();
}

void ScrollRect::set_verticalScrollbarSpacing(float value)
{
    m_VerticalScrollbarSpacing = value;
    MarkDirty();
}

RectTransform* ScrollRect::get_viewRect()
{
    if (!Alive(m_ViewRect))
        m_ViewRect = Alive(m_Viewport) ? m_Viewport : static_cast<RectTransform*>(get_transform());
    return m_ViewRect;
}

RectTransform* ScrollRect::get_rectTransform()
{
    if (!Alive(m_Rect))
        m_Rect = static_cast<RectTransform*>(get_transform());
    return m_Rect;
}

Vector2 ScrollRect::get_normalizedPosition()
{
    return Vector2{get_horizontalNormalizedPosition(), get_verticalNormalizedPosition()};
}

void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalized(value.x, 0);
    SetNormalized(value.y, 1);
}

namespace
{
float NormalizedOnAxis(Bounds content, Bounds view, std::int32_t axis)
{
    const float contentSize = AlongBox(content.get_size(), axis);
    const float viewSize = AlongBox(view.get_size(), axis);
    const float viewMin = AlongBox(view.get_min(), axis);
    const float contentMin = AlongBox(content.get_min(), axis);
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    return (viewMin - contentMin) / (contentSize - viewSize);
}
} // namespace

float ScrollRect::get_horizontalNormalizedPosition()
{
    RefreshBounds();
    return NormalizedOnAxis(m_ContentBounds, m_ViewBounds, 0);
}

float ScrollRect::get_verticalNormalizedPosition()
{
    RefreshBounds();
    return NormalizedOnAxis(m_ContentBounds, m_ViewBounds, 1);
}

bool ScrollRect::IsOperationalOfScrollRect()
{
    return IsOperationalBody() && Alive(m_Content);
}

void ScrollRect::MarkDirty()
{
    if (IsOperational())
        LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void ScrollRect::MarkDirtyAndRecache()
{
    if (!IsOperational())
        return;
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

Bounds ScrollRect::ContentBoundsInView()
{
    if (!Alive(m_Content))
        return Bounds{};
    m_Content->GetWorldCorners(m_Corners);
    const Matrix4x4 toView = get_viewRect()->get_worldToLocalMatrix();
    Vector3* corners = scripting::ArrayData<Vector3>(m_Corners);
    const float big = std::numeric_limits<float>::max();
    Vector3 min{big, big, big};
    Vector3 max{-big, -big, -big};
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 p = toView.MultiplyPoint3x4(corners[i]);
        min = Vector3::Min(p, min);
        max = Vector3::Max(p, max);
    }
    Bounds box = BoxOf(min, Vector3{0.0f, 0.0f, 0.0f});
    box.Encapsulate(max);
    return box;
}

void ScrollRect::RefreshBounds()
{
    m_ViewBounds = ViewBox(get_viewRect());
    m_ContentBounds = ContentBoundsInView();
    if (!Alive(m_Content))
        return;
    GrowContentToView(m_ContentBounds, m_ViewBounds.get_size(), m_Content->get_pivot());
}

void ScrollRect::GrowContentToView(Bounds& content, Vector3 viewSize, Vector2 pivot)
{
    Vector3 size = content.get_size();
    Vector3 center = content.get_center();
    const Vector3 excess{viewSize.x - size.x, viewSize.y - size.y, 0.0f};
    if (excess.x > 0.0f)
    {
        center.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewSize.x;
    }
    if (excess.y > 0.0f)
    {
        center.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewSize.y;
    }
    content.set_size(size);
    content.set_center(center);
}

Vector2 ScrollRect::OffsetToView(Vector2 delta)
{
    Vector2 offset{0.0f, 0.0f};
    if (m_Movement == ScrollMovement::Free)
        return offset;
    Vector3 min = m_ContentBounds.get_min();
    Vector3 max = m_ContentBounds.get_max();
    const Vector3 viewMin = m_ViewBounds.get_min();
    const Vector3 viewMax = m_ViewBounds.get_max();
    if (m_Horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

float ScrollRect::RubberBandOffset(float overStretch, float viewSize)
{
    const float sign = overStretch >= 0.0f ? 1.0f : -1.0f;
    return (1.0f - 1.0f / (std::fabs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

void ScrollRect::HandleDragCandidate(PointerEventRecord* record)
{
    if (LeftButton(record))
        m_Velocity = Vector2{0.0f, 0.0f};
}

void ScrollRect::HandleDragStart(PointerEventRecord* record)
{
    if (!LeftButton(record) || !IsOperational())
        return;
    RefreshBounds();
    m_PointerStartLocalCursor = Vector2{0.0f, 0.0f};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(
        get_viewRect(), record->get_position(), record->get_pressCamera(), m_PointerStartLocalCursor);
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::HandleDragEnd(PointerEventRecord* record)
{
    if (LeftButton(record))
        m_Dragging = false;
}

void ScrollRect::HandleDrag(PointerEventRecord* record)
{
    if (!LeftButton(record) || !IsOperational())
        return;
    Vector2 cursor{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), record->get_position(),
                                                                  record->get_pressCamera(), cursor))
        return;
    RefreshBounds();
    Vector2 position = m_ContentStartPosition + (cursor - m_PointerStartLocalCursor);
    const Vector2 offset = OffsetToView(position - m_Content->get_anchoredPosition());
    position = position + offset;
    if (m_Movement == ScrollMovement::Elastic)
    {
        const Vector3 viewSize = m_ViewBounds.get_size();
        if (offset.x != 0.0f)
            position.x -= RubberBandOffset(offset.x, viewSize.x);
        if (offset.y != 0.0f)
            position.y -= RubberBandOffset(offset.y, viewSize.y);
    }
    SetContentPosition(position);
}

void ScrollRect::HandleScroll(PointerEventRecord* record)
{
    if (record == nullptr || !IsOperational())
        return;
    EnsureLayoutBuilt();
    RefreshBounds();
    Vector2 delta = record->get_scrollDelta();
    delta.y = -delta.y;
    if (m_Vertical && !m_Horizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_Horizontal && !m_Vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vector2 position = m_Content->get_anchoredPosition() + delta * m_ScrollSensitivity;
    if (m_Movement == ScrollMovement::Clamped)
        position = position + OffsetToView(position - m_Content->get_anchoredPosition());
    SetContentPosition(position);
    RefreshBounds();
}

void ScrollRect::SetContentPosition(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    if (Differs(position, current))
    {
        m_Content->set_anchoredPosition(position);
        RefreshBounds();
    }
}

void ScrollRect::SetNormalized(float value, std::int32_t axis)
{
    EnsureLayoutBuilt();
    RefreshBounds();
    const float hidden = AlongBox(m_ContentBounds.get_size(), axis) - AlongBox(m_ViewBounds.get_size(), axis);
    const float wantedMin = AlongBox(m_ViewBounds.get_min(), axis) - value * hidden;
    if (!Alive(m_Content))
        return;
    Vector3 local = m_Content->get_localPosition();
    const float current = axis == 0 ? local.x : local.y;
    const float moved = current + wantedMin - AlongBox(m_ContentBounds.get_min(), axis);
    if (std::fabs(moved - current) > 0.01f)
    {
        (axis == 0 ? local.x : local.y) = moved;
        m_Content->set_localPosition(local);
        AlongRef(m_Velocity, axis) = 0.0f;
        RefreshBounds();
    }
}

void ScrollRect::LateUpdate()
{
    if (!Alive(m_Content))
        return;
    EnsureLayoutBuilt();
    RefreshBounds();
    const float dt = Time::get_unscaledDeltaTime();
    Vector2 offset = OffsetToView(Vector2{0.0f, 0.0f});
    // A frame without time moves nothing and measures nothing: dividing by it would give an
    // infinite or undefined velocity.
    if (dt > 0.0f)
    {
        const bool moving = Differs(offset, Vector2{0.0f, 0.0f}) || Differs(m_Velocity, Vector2{0.0f, 0.0f});
        if (!m_Dragging && moving)
        {
            Vector2 position = m_Content->get_anchoredPosition();
            for (std::int32_t axis = 0; axis < 2; ++axis)
            {
                float& velocity = AlongRef(m_Velocity, axis);
                if (m_Movement == ScrollMovement::Elastic && Along(offset, axis) != 0.0f)
                {
                    float speed = velocity;
                    const float from = Along(m_Content->get_anchoredPosition(), axis);
                    AlongRef(position, axis) =
                        Mathf::SmoothDamp(from, from + Along(offset, axis), speed, m_Elasticity,
                                          std::numeric_limits<float>::infinity(), dt);
                    if (std::fabs(speed) < 1.0f)
                        speed = 0.0f;
                    velocity = speed;
                }
                else if (m_Inertia)
                {
                    velocity *= std::pow(m_DecelerationRate, dt);
                    if (std::fabs(velocity) < 1.0f)
                        velocity = 0.0f;
                    AlongRef(position, axis) += velocity * dt;
                }
                else
                    velocity = 0.0f;
            }
            if (m_Movement == ScrollMovement::Clamped)
            {
                offset = OffsetToView(position - m_Content->get_anchoredPosition());
                position = position + offset;
            }
            SetContentPosition(position);
        }
        if (m_Dragging && m_Inertia)
        {
            const Vector2 measured = (m_Content->get_anchoredPosition() - m_PrevPosition) / dt;
            m_Velocity = Vector2::Lerp(m_Velocity, measured, dt * 10.0f);
        }
    }
    if (Bounds::op_Inequality(m_ViewBounds, m_PrevViewBounds) ||
        Bounds::op_Inequality(m_ContentBounds, m_PrevContentBounds) ||
        Vector2::op_Inequality(m_Content->get_anchoredPosition(), m_PrevPosition))
    {
        SyncScrollbars(offset);
        UISystemProfilerApi::AddMarker(scripting::ConstantString(kScrollRectValueMarkerName), this);
        get_onValueChanged()->Invoke(get_normalizedPosition());
        RememberState();
    }
    UpdateScrollbarVisibility();
}

void ScrollRect::RememberState()
{
    m_PrevPosition = Alive(m_Content) ? m_Content->get_anchoredPosition() : Vector2{0.0f, 0.0f};
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

void ScrollRect::SyncScrollbars(Vector2 offset)
{
    Scrollbar* bars[2] = {m_HorizontalScrollbar, m_VerticalScrollbar};
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        Scrollbar* bar = bars[axis];
        if (!Alive(bar))
            continue;
        const float contentSize = AlongBox(m_ContentBounds.get_size(), axis);
        const float viewSize = AlongBox(m_ViewBounds.get_size(), axis);
        bar->set_size(contentSize > 0.0f
                          ? Mathf::Clamp01((viewSize - std::fabs(Along(offset, axis))) / contentSize)
                          : 1.0f);
        bar->set_value(axis == 0 ? get_horizontalNormalizedPosition() : get_verticalNormalizedPosition());
    }
}

bool ScrollRect::NeedsHorizontalScrolling()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
}

bool ScrollRect::NeedsVerticalScrolling()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
}

void ScrollRect::UpdateScrollbarVisibility()
{
    auto update = [](Scrollbar* bar, ScrollbarMode mode, bool axisEnabled, bool needed)
    {
        if (!Alive(bar))
            return;
        const bool wanted = mode == ScrollbarMode::Always ? axisEnabled : needed;
        GameObject* gameObject = bar->get_gameObject();
        if (gameObject->get_activeSelf() != wanted)
            gameObject->SetActive(wanted);
    };
    update(m_VerticalScrollbar, m_VerticalScrollbarMode, m_Vertical, NeedsVerticalScrolling());
    update(m_HorizontalScrollbar, m_HorizontalScrollbarMode, m_Horizontal, NeedsHorizontalScrolling());
}

void ScrollRect::RefreshCachedData()
{
    Transform* own = get_transform();
    m_HorizontalScrollbarRect = Alive(m_HorizontalScrollbar)
                                    ? static_cast<RectTransform*>(m_HorizontalScrollbar->get_transform())
                                    : nullptr;
    m_VerticalScrollbarRect = Alive(m_VerticalScrollbar)
                                  ? static_cast<RectTransform*>(m_VerticalScrollbar->get_transform())
                                  : nullptr;
    auto isChild = [own](Transform* transform)
    { return transform == nullptr || RazezAraruz::Object::CompareBaseObjects(transform->get_parent(), own); };
    const bool viewIsChild = isChild(get_viewRect());
    const bool horizontalIsChild = isChild(m_HorizontalScrollbarRect);
    const bool verticalIsChild = isChild(m_VerticalScrollbarRect);
    const bool allAreChildren = viewIsChild && horizontalIsChild && verticalIsChild;
    m_ExpandForHorizontalBar = allAreChildren && Alive(m_HorizontalScrollbarRect) &&
                               m_HorizontalScrollbarMode == ScrollbarMode::AutoHideExpandView;
    m_ExpandForVerticalBar = allAreChildren && Alive(m_VerticalScrollbarRect) &&
                             m_VerticalScrollbarMode == ScrollbarMode::AutoHideExpandView;
    m_HorizontalBarHeight =
        Alive(m_HorizontalScrollbarRect) ? m_HorizontalScrollbarRect->get_rect().m_Height : 0.0f;
    m_VerticalBarWidth = Alive(m_VerticalScrollbarRect) ? m_VerticalScrollbarRect->get_rect().m_Width : 0.0f;
}

void ScrollRect::EnsureLayoutBuilt()
{
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        Canvas::ForceWillRenderCanvases();
}

void ScrollRect::Rebuild(CanvasUpdateStage stage)
{
    if (stage == CanvasUpdateStage::BeforeLayout)
        RefreshCachedData();
    if (stage == CanvasUpdateStage::AfterLayout)
    {
        RefreshBounds();
        SyncScrollbars(Vector2{0.0f, 0.0f});
        RememberState();
        m_HasRebuiltLayout = true;
    }
}

void ScrollRect::ViewAndContentBoxes()
{
    m_ViewBounds = ViewBox(get_viewRect());
    m_ContentBounds = ContentBoundsInView();
}

void ScrollRect::DriveHorizontal()
{
    RectTransform* view = get_viewRect();
    if (m_ExpandForHorizontalBar || m_ExpandForVerticalBar)
    {
        view->set_anchorMin(Vector2{0.0f, 0.0f});
        view->set_anchorMax(Vector2{1.0f, 1.0f});
        view->set_sizeDelta(Vector2{0.0f, 0.0f});
        view->set_anchoredPosition(Vector2{0.0f, 0.0f});
        if (Alive(m_Content))
            LayoutRootRebuilder::RebuildNow(m_Content);
        ViewAndContentBoxes();
    }
    const float verticalRoom = -(m_VerticalBarWidth + m_VerticalScrollbarSpacing);
    if (m_ExpandForVerticalBar && NeedsVerticalScrolling())
    {
        view->set_sizeDelta(Vector2{verticalRoom, view->get_sizeDelta().y});
        if (Alive(m_Content))
            LayoutRootRebuilder::RebuildNow(m_Content);
        ViewAndContentBoxes();
    }
    if (m_ExpandForHorizontalBar && NeedsHorizontalScrolling())
    {
        view->set_sizeDelta(
            Vector2{view->get_sizeDelta().x, -(m_HorizontalBarHeight + m_HorizontalScrollbarSpacing)});
        ViewAndContentBoxes();
    }
    if (m_ExpandForVerticalBar && NeedsVerticalScrolling() && view->get_sizeDelta().x == 0.0f &&
        view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2{verticalRoom, view->get_sizeDelta().y});
}

void ScrollRect::LayoutScrollbars()
{
    if (m_ExpandForVerticalBar && Alive(m_HorizontalScrollbarRect))
    {
        RectTransform* bar = m_HorizontalScrollbarRect;
        bar->set_anchorMin(Vector2{0.0f, bar->get_anchorMin().y});
        bar->set_anchorMax(Vector2{1.0f, bar->get_anchorMax().y});
        bar->set_anchoredPosition(Vector2{0.0f, bar->get_anchoredPosition().y});
        const float x = NeedsVerticalScrolling() ? -(m_VerticalBarWidth + m_VerticalScrollbarSpacing) : 0.0f;
        bar->set_sizeDelta(Vector2{x, bar->get_sizeDelta().y});
    }
    if (m_ExpandForHorizontalBar && Alive(m_VerticalScrollbarRect))
    {
        RectTransform* bar = m_VerticalScrollbarRect;
        bar->set_anchorMin(Vector2{bar->get_anchorMin().x, 0.0f});
        bar->set_anchorMax(Vector2{bar->get_anchorMax().x, 1.0f});
        bar->set_anchoredPosition(Vector2{bar->get_anchoredPosition().x, 0.0f});
        const float y =
            NeedsHorizontalScrolling() ? -(m_HorizontalBarHeight + m_HorizontalScrollbarSpacing) : 0.0f;
        bar->set_sizeDelta(Vector2{bar->get_sizeDelta().x, y});
    }
}

void ScrollRect::DriveVertical()
{
    LayoutScrollbars();
    ViewAndContentBoxes();
}

void ScrollRect::OnEnableOfScrollRect()
{
    ListenTo(m_HorizontalScrollbar, true, true);
    ListenTo(m_VerticalScrollbar, false, true);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
    MarkDirty();
}

void ScrollRect::OnDisableOfScrollRect()
{
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    ListenTo(m_HorizontalScrollbar, true, false);
    ListenTo(m_VerticalScrollbar, false, false);
    m_HasRebuiltLayout = false;
    m_Velocity = Vector2{0.0f, 0.0f};
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(ScrollMovement, kUINamespace, "ScrollMovement", kUIFileName) {}
SCRIPTING_VALUE_TYPE(ScrollbarMode, kUINamespace, "ScrollbarMode", kUIFileName) {}

namespace RazezAraruz::UI
{
RectTransform* ScrollRect::get_content()
{
    return m_Content;
}

void ScrollRect::set_content(RectTransform* value)
{
    m_Content = value;
}

bool ScrollRect::get_horizontal()
{
    return m_Horizontal;
}

void ScrollRect::set_horizontal(bool value)
{
    m_Horizontal = value;
}

bool ScrollRect::get_vertical()
{
    return m_Vertical;
}

void ScrollRect::set_vertical(bool value)
{
    m_Vertical = value;
}

ScrollMovement ScrollRect::get_movementType()
{
    return m_Movement;
}

void ScrollRect::set_movementType(ScrollMovement value)
{
    m_Movement = value;
}

float ScrollRect::get_elasticity()
{
    return m_Elasticity;
}

void ScrollRect::set_elasticity(float value)
{
    m_Elasticity = value;
}

bool ScrollRect::get_inertia()
{
    return m_Inertia;
}

void ScrollRect::set_inertia(bool value)
{
    m_Inertia = value;
}

float ScrollRect::get_decelerationRate()
{
    return m_DecelerationRate;
}

void ScrollRect::set_decelerationRate(float value)
{
    m_DecelerationRate = value;
}

float ScrollRect::get_scrollSensitivity()
{
    return m_ScrollSensitivity;
}

void ScrollRect::set_scrollSensitivity(float value)
{
    m_ScrollSensitivity = value;
}

RectTransform* ScrollRect::get_viewport()
{
    return m_Viewport;
}

Scrollbar* ScrollRect::get_horizontalScrollbar()
{
    return m_HorizontalScrollbar;
}

Scrollbar* ScrollRect::get_verticalScrollbar()
{
    return m_VerticalScrollbar;
}

ScrollbarMode ScrollRect::get_horizontalScrollbarMode()
{
    return m_HorizontalScrollbarMode;
}

ScrollbarMode ScrollRect::get_verticalScrollbarMode()
{
    return m_VerticalScrollbarMode;
}

float ScrollRect::get_horizontalScrollbarSpacing()
{
    return m_HorizontalScrollbarSpacing;
}

float ScrollRect::get_verticalScrollbarSpacing()
{
    return m_VerticalScrollbarSpacing;
}

void ScrollRect::set_onValueChanged(ScrollPositionEvent* value)
{
    m_OnValueChanged = value;
}

Vector2 ScrollRect::get_velocity()
{
    return m_Velocity;
}

void ScrollRect::set_velocity(Vector2 value)
{
    m_Velocity = value;
}

void ScrollRect::set_horizontalNormalizedPosition(float value)
{
    SetNormalized(value, 0);
}

void ScrollRect::set_verticalNormalizedPosition(float value)
{
    SetNormalized(value, 1);
}

void ScrollRect::SetHorizontalNormalized(float value)
{
    SetNormalized(value, 0);
}

void ScrollRect::SetVerticalNormalized(float value)
{
    SetNormalized(value, 1);
}

void ScrollRect::StopMovement()
{
    m_Velocity = Vector2{0.0f, 0.0f};
}

void ScrollRect::OnRectTransformDimensionsChangeOfScrollRect()
{
    MarkDirty();
}

#define SCRIPTING_MEMBERS_DEFINE ScrollRect
#include "Managed/RazezAraruz.UI/Controls/ScrollRect.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(ScrollRect, kUINamespace, "ScrollRect", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kScrollRectMenuPath, kScrollRectMenuOrder);
    builder.Implements<IDragCandidateReceiver>();
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragEndReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IScrollReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/ScrollRect.members.inc"
    builder.Implements<ICanvasElement>();
    builder.Implements<ILayoutSizeSource>();
    builder.Implements<ILayoutDriver>();
    builder.Implements<IChildLayoutDriver>();
}
