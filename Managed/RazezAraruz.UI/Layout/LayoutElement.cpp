// The layout element (LayoutElement.h).

#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
void LayoutElement::Construct()
{
    m_MinWidth = -1.0f;
    m_MinHeight = -1.0f;
    m_PreferredWidth = -1.0f;
    m_PreferredHeight = -1.0f;
    m_FlexibleWidth = -1.0f;
    m_FlexibleHeight = -1.0f;
    m_Priority = 1;
}

void LayoutElement::Store(bool& field, bool value)
{
    if (SetPropertyUtility::SetStruct(field, value))
        MarkDirty();
}

void LayoutElement::Store(float& field, float value)
{
    if (SetPropertyUtility::SetStruct(field, value))
        MarkDirty();
}

void LayoutElement::Store(std::int32_t& field, std::int32_t value)
{
    if (SetPropertyUtility::SetStruct(field, value))
        MarkDirty();
}

RectTransform* LayoutElement::RectOfObject()
{
    Transform* transform = get_transform();
    return transform != nullptr && transform->m_Class == RectTransform::ManagedClass()
               ? static_cast<RectTransform*>(transform)
               : nullptr;
}

void LayoutElement::MarkDirty()
{
    if (IsOperational())
        LayoutRootRebuilder::MarkForRebuild(RectOfObject());
}

void LayoutElement::OnDisableOfElement()
{
    LayoutRootRebuilder::MarkForRebuild(RectOfObject());
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

namespace RazezAraruz::UI
{
void LayoutElement::set_excludeFromLayout(bool value)
{
    Store(m_ExcludeFromLayout, value);
}

void LayoutElement::set_minWidth(float value)
{
    Store(m_MinWidth, value);
}

void LayoutElement::set_minHeight(float value)
{
    Store(m_MinHeight, value);
}

void LayoutElement::set_preferredWidth(float value)
{
    Store(m_PreferredWidth, value);
}

void LayoutElement::set_preferredHeight(float value)
{
    Store(m_PreferredHeight, value);
}

void LayoutElement::set_flexibleWidth(float value)
{
    Store(m_FlexibleWidth, value);
}

void LayoutElement::set_flexibleHeight(float value)
{
    Store(m_FlexibleHeight, value);
}

void LayoutElement::set_priority(std::int32_t value)
{
    Store(m_Priority, value);
}

#define SCRIPTING_MEMBERS_DEFINE LayoutElement
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(LayoutElement, kUINamespace, "LayoutElement", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kLayoutElementMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.members.inc"
    builder.Implements<ILayoutSizeSource>();
    builder.Implements<ILayoutExcludable>();
}
