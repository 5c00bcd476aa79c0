// The content size fitter and the aspect ratio fitter (LayoutFitters.h).

#include "Managed/RazezAraruz.UI/Layout/LayoutFitters.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
void ContentSizeFitter::set_widthFit(FitTarget value)
{
    if (SetPropertyUtility::SetStruct(m_WidthFit, value))
        MarkDirty();
}

void ContentSizeFitter::set_heightFit(FitTarget value)
{
    if (SetPropertyUtility::SetStruct(m_HeightFit, value))
        MarkDirty();
}

RectTransform* ContentSizeFitter::get_rectTransform()
{
    return CachedRectTransform(this, m_Rect);
}

void ContentSizeFitter::MarkDirty()
{
    if (IsOperational())
        LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void ContentSizeFitter::OnDisableOfFitter()
{
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void ContentSizeFitter::FitAxis(std::int32_t axis)
{
    const FitTarget fit = axis == 0 ? m_WidthFit : m_HeightFit;
    RectTransform* rect = get_rectTransform();
    if (fit == FitTarget::None || rect == nullptr)
        return;
    const float size =
        fit == FitTarget::Min ? LayoutQuery::MinSize(rect, axis) : LayoutQuery::PreferredSize(rect, axis);
    rect->SetSizeKeepingAnchors(static_cast<RectTransformAxis>(axis), size);
}

void AspectRatioFitter::Construct()
{
    m_AspectRatio = 1.0f;
}

void AspectRatioFitter::set_aspectRule(AspectRule value)
{
    if (SetPropertyUtility::SetStruct(m_AspectRule, value))
        ApplyRule();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (SetPropertyUtility::SetStruct(m_AspectRatio, value))
        ApplyRule();
}

RectTransform* AspectRatioFitter::get_rectTransform()
{
    return CachedRectTransform(this, m_Rect);
}

void AspectRatioFitter::Update()
{
    if (!m_PendingUpdate)
        return;
    m_PendingUpdate = false;
    ApplyRule();
}

void AspectRatioFitter::OnDisableOfFitter()
{
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

Vector2 AspectRatioFitter::ParentSize()
{
    RectTransform* rect = get_rectTransform();
    return rect != nullptr ? rect->GetParentSize() : Vector2{0.0f, 0.0f};
}

float AspectRatioFitter::SizeDeltaFor(float size, std::int32_t axis)
{
    RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        return size;
    const float anchorMax = rect->get_anchorMax().get_Item(axis);
    const float anchorMin = rect->get_anchorMin().get_Item(axis);
    return size - ParentSize().get_Item(axis) * (anchorMax - anchorMin);
}

void AspectRatioFitter::ApplyRule()
{
    RectTransform* rect = get_rectTransform();
    if (!IsOperational() || rect == nullptr)
        return;
    switch (m_AspectRule)
    {
        case AspectRule::HeightDrivesWidth:
            rect->SetSizeKeepingAnchors(RectTransformAxis::Horizontal,
                                        rect->get_rect().m_Height * m_AspectRatio);
            break;
        case AspectRule::WidthDrivesHeight:
            rect->SetSizeKeepingAnchors(RectTransformAxis::Vertical,
                                        rect->get_rect().m_Width / m_AspectRatio);
            break;
        case AspectRule::FitInsideParent:
        case AspectRule::CoverParent:
            FitToParent();
            break;
        default:
            break;
    }
}

void AspectRatioFitter::FitToParent()
{
    RectTransform* rect = get_rectTransform();
    rect->set_anchorMin(Vector2{0.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
    rect->set_anchoredPosition(Vector2{0.0f, 0.0f});
    Vector2 sizeDelta{0.0f, 0.0f};
    const Vector2 parent = ParentSize();
    // Full parent width with the height from it, or full parent height with the width from it:
    // fitting inside takes the smaller of the two rects, covering the larger.
    if ((parent.y * m_AspectRatio < parent.x) != (m_AspectRule == AspectRule::FitInsideParent))
        sizeDelta.y = SizeDeltaFor(parent.x / m_AspectRatio, 1);
    else
        sizeDelta.x = SizeDeltaFor(parent.y * m_AspectRatio, 0);
    rect->set_sizeDelta(sizeDelta);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

SCRIPTING_VALUE_TYPE(FitTarget, kUINamespace, "FitTarget", kUIFileName) {}
SCRIPTING_VALUE_TYPE(AspectRule, kUINamespace, "AspectRule", kUIFileName) {}

namespace RazezAraruz::UI
{
FitTarget ContentSizeFitter::get_widthFit()
{
    return m_WidthFit;
}

FitTarget ContentSizeFitter::get_heightFit()
{
    return m_HeightFit;
}

#define SCRIPTING_MEMBERS_DEFINE ContentSizeFitter
#include "Managed/RazezAraruz.UI/Layout/ContentSizeFitter.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(ContentSizeFitter, kUINamespace, "ContentSizeFitter", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kContentSizeFitterMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/ContentSizeFitter.members.inc"
    builder.Implements<ISelfLayoutDriver>();
    builder.Implements<ILayoutDriver>();
}

namespace RazezAraruz::UI
{
AspectRule AspectRatioFitter::get_aspectRule()
{
    return m_AspectRule;
}

float AspectRatioFitter::get_aspectRatio()
{
    return m_AspectRatio;
}

void AspectRatioFitter::MarkDirty()
{
    ApplyRule();
}

#define SCRIPTING_MEMBERS_DEFINE AspectRatioFitter
#include "Managed/RazezAraruz.UI/Layout/AspectRatioFitter.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(AspectRatioFitter, kUINamespace, "AspectRatioFitter", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kAspectRatioFitterMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/AspectRatioFitter.members.inc"
    builder.Implements<ISelfLayoutDriver>();
    builder.Implements<ILayoutDriver>();
}
