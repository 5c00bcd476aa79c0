// Samples.TextControls: the text package's input field and dropdown built by its factory, their
// settled values logged (SampleTextControls.h).

#include "Managed/Samples/Text/SampleTextControls.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/SelectableRecords.h"
#include "Managed/Samples/Samples.h"
#include "Managed/TextMesh/Dropdown/TextMeshDefaultControls.h"
#include "Managed/TextMesh/Dropdown/TextMeshDropdown.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace names = TextMesh::defaultcontrolnames;

using RazezAraruz::GameObject;
using RazezAraruz::RectTransform;
using RazezAraruz::Vector2;
using TextMesh::TMP_DefaultControls;

// The managed string is made from a C string, so a zero byte inside the line would end it early.
void Log(const std::string& line)
{
    RazezAraruz::Debug::Log(scripting::StringNew(line.c_str()));
}

// The cast checks nothing: the object must already have a rect transform. Build tests the holder's
// transform class itself; the other callers pass controls and children made by the factory.
RectTransform* RectOf(GameObject* gameObject)
{
    return static_cast<RectTransform*>(gameObject->get_transform());
}

// The child of that name directly under the object, or null.
GameObject* ChildNamed(GameObject* parent, const char* name)
{
    // Accepting a null parent lets lookups be nested, so a missing level anywhere in the chain
    // comes out as null at the end.
    if (parent == nullptr)
        return nullptr;
    RazezAraruz::Transform* child = parent->get_transform()->Find(scripting::StringNew(name));
    return child != nullptr ? child->get_gameObject() : nullptr;
}

// The control named, under the parent, centred at that height.
void Place(GameObject* control, const char* name, GameObject* parent, float y)
{
    // Position and size are written after the attach, so these values are the ones that stay
    // whatever attaching does to the transform.
    control->set_name(scripting::StringNew(name));
    TMP_DefaultControls::AttachToParent(control, parent);
    RectTransform* rect = RectOf(control);
    rect->set_anchoredPosition(Vector2{0.0f, y});
    rect->set_sizeDelta(Vector2{kTextControlsWidth, kTextControlsHeight});
}

// Every text of the control (the inactive list template's included) at the sample's size, centred
// on its line.
void EnlargeTexts(GameObject* control)
{
    // The true argument includes inactive objects. Without it the hidden list template's texts
    // would be passed over and the opened list would show them at the factory's size.
    scripting::Array* texts = control->GetComponentsInChildren<TextMesh::TMP_UIText>(true);
    const std::size_t count = scripting::ArrayLength(texts);
    for (std::size_t i = 0; i < count; ++i)
    {
        TextMesh::TMP_UIText* text = scripting::ArrayData<TextMesh::TMP_UIText*>(texts)[i];
        text->set_fontSize(kTextControlsFontSize);
        text->set_alignment(TextMesh::kDefaultControlsMiddleLeft);
    }
}

// The arrow, the list and its item grown for a finger.
void ShapeDropdown(GameObject* dropdown)
{
    // Each optional child is shaped if it is found; a missing one is skipped and the rest still
    // get their sizes.
    if (GameObject* arrow = ChildNamed(dropdown, names::kArrow))
    {
        RectOf(arrow)->set_anchoredPosition(Vector2{-30.0f, 0.0f});
        RectOf(arrow)->set_sizeDelta(Vector2{30.0f, 30.0f});
    }
    // offsetMax moves the label's upper right corner 55 units left and 7 down from its anchor, so
    // that the caption leaves room for the larger arrow.
    if (GameObject* label = ChildNamed(dropdown, names::kLabel))
        RectOf(label)->set_offsetMax(Vector2{-55.0f, -7.0f});
    GameObject* listTemplate = ChildNamed(dropdown, names::kTemplate);
    GameObject* content = ChildNamed(ChildNamed(listTemplate, names::kViewport), names::kContent);
    GameObject* item = ChildNamed(content, names::kItem);
    // The list, its content and the item are sized to fit one another, so unless all three are
    // found none is changed.
    if (listTemplate == nullptr || content == nullptr || item == nullptr)
        return;
    // The list is three items high plus 10 units, the content one item plus 8. An item height of
    // 60 would give 190 and 68. A zero x in sizeDelta keeps the width the anchors span.
    RectOf(listTemplate)->set_sizeDelta(Vector2{0.0f, 3.0f * kTextControlsItemHeight + 10.0f});
    RectOf(content)->set_sizeDelta(Vector2{0.0f, kTextControlsItemHeight + 8.0f});
    RectOf(item)->set_sizeDelta(Vector2{0.0f, kTextControlsItemHeight});
    if (GameObject* check = ChildNamed(item, names::kItemCheckmark))
    {
        RectOf(check)->set_anchoredPosition(Vector2{25.0f, 0.0f});
        RectOf(check)->set_sizeDelta(Vector2{30.0f, 30.0f});
    }
    if (GameObject* label = ChildNamed(item, names::kItemLabel))
        RectOf(label)->set_offsetMin(Vector2{55.0f, 1.0f});
}

// Null becomes an empty string, so an end of edit without a text is logged as empty quotes.
std::string Utf8(scripting::String* text)
{
    std::string utf8;
    if (text != nullptr)
        scripting::StringToUtf8(text, utf8);
    return utf8;
}
} // namespace

// A field named Name holding abc gives: input 'Name' end edit 'abc'. Quotes inside the text are
// not escaped.
std::string TextControlsEndEditLine(const std::string& field, const std::string& text)
{
    return "input '" + field + "' end edit '" + text + "'";
}

std::string TextControlsValueLine(const std::string& dropdown, std::int32_t value)
{
    return "dropdown '" + dropdown + "' value " + std::to_string(value);
}

// Build's answer is not needed here, since each of its failures has already logged an error.
void TextControls::Start()
{
    Build();
}

bool TextControls::Build()
{
    // A set m_Field marks the controls as made, so calling Build again adds neither a second pair
    // nor second listeners.
    if (m_Field != nullptr)
        return true;
    GameObject* holder = get_gameObject();
    // Compares the exact class before anything is created, so an object with a plain transform is
    // left without half-built children.
    if (holder->get_transform()->m_Class != RectTransform::ManagedClass())
    {
        RazezAraruz::Debug::LogError(scripting::StringNew("TextControls: its object has no rect transform"));
        return false;
    }
    // The sprites are matched to the struct by position, so their order must follow its members.
    // The fourth is left null.
    const TextMesh::TMP_DefaultControlResources resources{
        m_Standard, m_Background, m_InputFieldBackground, nullptr, m_Checkmark, m_DropdownArrow, m_Mask};

    GameObject* field = TMP_DefaultControls::CreateInputFieldControl(resources);
    // The field's centre lies half of height plus gap above the holder's middle and the dropdown's
    // equally far below. With height 80 and gap 20 the centres are at 50 and -50, which leaves 20
    // units between the two edges.
    Place(field, kTextControlsFieldName, holder, (kTextControlsHeight + kTextControlsGap) / 2.0f);
    EnlargeTexts(field);

    GameObject* dropdown = TMP_DefaultControls::CreateDropdownControl(resources);
    Place(dropdown, kTextControlsDropdownName, holder, -(kTextControlsHeight + kTextControlsGap) / 2.0f);
    ShapeDropdown(dropdown);
    EnlargeTexts(dropdown);

    m_Field = field->GetComponent<TextMesh::TMP_InputField>();
    m_Dropdown = dropdown->GetComponent<TextMesh::TMP_Dropdown>();
    if (m_Field == nullptr || m_Dropdown == nullptr)
    {
        RazezAraruz::Debug::LogError(scripting::StringNew("TextControls: the factory made no controls"));
        return false;
    }
    auto* options = scripting::List<scripting::String*>::New();
    for (const char* option : kTextControlsOptions)
        options->Add(scripting::StringNew(option));
    // Clearing comes first because the next call adds to the list: options the factory had put in
    // would otherwise stay ahead of the sample's and shift their indices.
    m_Dropdown->ClearOptions();
    m_Dropdown->AddOptionTexts(options);

    using RazezAraruz::Events::EngineDelegate;
    using RazezAraruz::Events::HandlerDelegate;
    // The listeners are added last, after the options are filled in, so changes made during the
    // setup are not logged. The delegate's argument type must match what the event passes: a
    // string here, an integer for the dropdown.
    m_Field->get_onEndEdit()->AddListener(
        HandlerDelegate<EngineDelegate<scripting::String*>, &TextControls::FieldEnded>(this));
    m_Dropdown->get_onValueChanged()->AddListener(
        HandlerDelegate<EngineDelegate<std::int32_t>, &TextControls::DropdownChanged>(this));
    return true;
}

void TextControls::FieldEnded(scripting::String* text)
{
    Log(TextControlsEndEditLine(kTextControlsFieldName, Utf8(text)));
}

// The value is the chosen option's index, counted from 0 in the order of kTextControlsOptions.
void TextControls::DropdownChanged(std::int32_t value)
{
    Log(TextControlsValueLine(kTextControlsDropdownName, value));
}
// The member list is read twice in this file, here for the definitions and below inside the class
// registration, so both follow from the same entries.
#define SCRIPTING_MEMBERS_DEFINE TextControls
#include "Managed/Samples/Text/TextControls.members.inc"
} // namespace Samples

// Binds the C++ type to its namespace, class name and image, the names by which a lookup finds the
// script. The body adds the members to that class.
SCRIPTING_CLASS(Samples::TextControls, Samples::kSamplesNamespace, Samples::kTextControlsClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Text/TextControls.members.inc"
}
