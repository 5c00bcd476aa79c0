#include "Managed/RazezAraruz.UI/Core/UIText.h"

#include <algorithm>

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
void UIText::Construct()
{
    MaskableGraphic::Construct();
    m_UseLegacyMeshGeneration = false;
    m_Text = scripting::StringNew("");
}

void UIText::set_text(scripting::String* value)
{
    if (scripting::collections::StringsEqual(m_Text, value))
        return;
    m_Text = value;
    SetVerticesDirty();
}

void UIText::set_font(Font* value)
{
    if (m_Font == value)
        return;
    m_Font = value;
    SetAllDirty();
}

DropdownOptionData* DropdownOptionData::New(scripting::String* text)
{
    auto* option = static_cast<DropdownOptionData*>(scripting::ObjectNew(DropdownOptionData::ManagedClass()));
    if (option == nullptr)
        return nullptr;
    option->ConstructWithText(text);
    return option;
}

void Dropdown::Construct()
{
    Selectable::Construct();
}

Dropdown::OptionList* Dropdown::get_options()
{
    if (m_Options == nullptr)
        m_Options = OptionList::New();
    return m_Options;
}

void Dropdown::set_value(std::int32_t value)
{
    const std::int32_t count = get_options()->GetCount();
    m_Value = count == 0 ? 0 : std::clamp(value, 0, count - 1);
    RefreshShownValue();
}

void Dropdown::RefreshShownValue()
{
    OptionList* options = get_options();
    if (m_CaptionText == nullptr || m_Value < 0 || m_Value >= options->GetCount())
        return;
    DropdownOptionData* option = options->GetItem(m_Value);
    m_CaptionText->set_text(option != nullptr ? option->get_text() : scripting::StringNew(""));
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz::UI;

SCRIPTING_CLASS(UIText, kUINamespace, "Text", kUIFileName)
{
    SCRIPTING_FIELD(m_Font, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Text, scripting::kFieldPrivate);
    builder.Constructor<&UIText::Construct>();
    SCRIPTING_METHOD(get_text);
    SCRIPTING_METHOD(get_font);
    SCRIPTING_METHOD(set_font);
    SCRIPTING_METHOD(set_text, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_OVERRIDE(GraphicVirtuals, OnPopulateMesh, OnPopulateMeshOfText);
}

SCRIPTING_NESTED_CLASS(DropdownOptionData, Dropdown, "OptionData")
{
    SCRIPTING_FIELD(m_Text, scripting::kFieldPrivate);
    builder.Constructor<&DropdownOptionData::Construct>();
    builder.Constructor<&DropdownOptionData::ConstructWithText>();
    SCRIPTING_METHOD(get_text);
    SCRIPTING_METHOD(set_text);
}

SCRIPTING_CLASS(Dropdown, kUINamespace, "Dropdown", kUIFileName)
{
    SCRIPTING_FIELD(m_CaptionText, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Options, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Value, scripting::kFieldPrivate);
    builder.Constructor<&Dropdown::Construct>();
    SCRIPTING_METHOD(get_captionText);
    SCRIPTING_METHOD(set_captionText);
    SCRIPTING_METHOD(get_options);
    SCRIPTING_METHOD(get_value);
    SCRIPTING_METHOD(set_value);
    SCRIPTING_METHOD(RefreshShownValue);
}
