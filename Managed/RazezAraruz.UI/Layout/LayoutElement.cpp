// The layout element (LayoutElement.h).

#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRegistration.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutTexts.h"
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
    if (IsActive())
        LayoutRootRebuilder::MarkForRebuild(RectOfObject());
}

void LayoutElement::OnDisableOfElement()
{
    LayoutRootRebuilder::MarkForRebuild(RectOfObject());
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIBehaviourVirtuals;

SCRIPTING_CLASS(LayoutElement, kUINamespace, "LayoutElement", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kLayoutElementMenuPath);
    scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_ExcludeFromLayout, scripting::kFieldPrivate));
    scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_MinWidth, scripting::kFieldPrivate));
    scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_MinHeight, scripting::kFieldPrivate));
    scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_PreferredWidth, scripting::kFieldPrivate));
    scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_PreferredHeight, scripting::kFieldPrivate));
    scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_FlexibleWidth, scripting::kFieldPrivate));
    scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_FlexibleHeight, scripting::kFieldPrivate));
    scripting::AddAttribute<SerializeField>(SCRIPTING_FIELD(m_Priority, scripting::kFieldPrivate));
    builder.Constructor<&LayoutElement::Construct>();
    SCRIPTING_METHOD(set_excludeFromLayout);
    SCRIPTING_METHOD(set_minWidth);
    SCRIPTING_METHOD(set_minHeight);
    SCRIPTING_METHOD(set_preferredWidth);
    SCRIPTING_METHOD(set_preferredHeight);
    SCRIPTING_METHOD(set_flexibleWidth);
    SCRIPTING_METHOD(set_flexibleHeight);
    SCRIPTING_METHOD(set_priority);
    SCRIPTING_METHOD(MarkDirty);
    DescribeLayoutSizes(builder);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, ComputeHorizontalInput, ComputeHorizontalInput);
    SCRIPTING_OVERRIDE(LayoutSizeSourceVirtuals, ComputeVerticalInput, ComputeVerticalInput);
    builder.Implements<ILayoutExcludable>();
    SCRIPTING_OVERRIDE(LayoutExcludableVirtuals, get_excludeFromLayout, get_excludeFromLayout);
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnEnable, OnEnableOfElement, "OnEnable");
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnDisable, OnDisableOfElement, "OnDisable");
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnTransformParentChanged, OnLayoutContextChanged,
                          "OnTransformParentChanged");
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnBeforeTransformParentChanged, OnLayoutContextChanged,
                          "OnBeforeTransformParentChanged");
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnDidApplyAnimationProperties, OnLayoutContextChanged,
                          "OnDidApplyAnimationProperties");
}
