#pragma once
// The interface's text components, in their least form ("RazezAraruz.UI").
//
// - UIText ("Text"): a graphic holding a text and the font it is drawn in; `text` is a managed
//   virtual property; assigning a different text or font asks for a redraw. Layout settings come
//   with the text renderer.
// - Dropdown: its options (each with a settable text), the caption text element showing the
//   selected option, and the selected index (`value`). Opening the list and choosing with the
//   pointer come with the interface's renderer.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/CollectionTypes.h"

namespace RazezAraruz::UI
{
struct UIText : MaskableGraphic
{
    SCRIPTING_OBJECT(UIText, MaskableGraphic)

    Font* m_Font;
    scripting::String* m_Text;

    void Construct();
    scripting::String* get_text() { return m_Text; }
    void set_text(scripting::String* value);
    Font* get_font() { return m_Font; }
    void set_font(Font* value);
    // Text geometry comes with the text renderer: until then a text builds an empty mesh.
    // No glyph geometry yet: the shared helper is left empty.
    void OnPopulateMeshOfText(RazezAraruz::UI::VertexHelper* vh) { vh->Clear(); }
};

// Dropdown.OptionData: one entry of the list.
struct DropdownOptionData : scripting::Object
{
    SCRIPTING_OBJECT(DropdownOptionData, scripting::Object)

    scripting::String* m_Text;

    void Construct() {}
    void ConstructWithText(scripting::String* text) { m_Text = text; }
    scripting::String* get_text() { return m_Text; }
    void set_text(scripting::String* value) { m_Text = value; }
    static DropdownOptionData* New(scripting::String* text);
};

struct Dropdown : Selectable
{
    SCRIPTING_OBJECT(Dropdown, Selectable)

    using OptionList = scripting::List<DropdownOptionData*>;

    UIText* m_CaptionText;
    OptionList* m_Options;
    std::int32_t m_Value;

    void Construct();
    UIText* get_captionText() { return m_CaptionText; }
    void set_captionText(UIText* value) { m_CaptionText = value; }
    // The options, made empty on first use.
    OptionList* get_options();
    std::int32_t get_value() { return m_Value; }
    // The selected index, kept within the options (0 while there are none); the caption shows the
    // option's text.
    void set_value(std::int32_t value);
    void RefreshShownValue();
};
} // namespace RazezAraruz::UI
