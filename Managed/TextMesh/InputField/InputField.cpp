/*
 * Keeps the state of an editable text field and shows it through a text component, with a caret
 * object built at run time. A text change stores the string, pulls the string positions back
 * inside it, raises the value event and then rebuilds the label. UpdateLabel turns the stored
 * text, plus any composition in progress, into what the component draws, and MarkGeometryAsDirty
 * queues the caret and selection for a canvas rebuild. Enabling attaches the listeners and adds
 * the field to a static list that one shared text-changed callback walks; disabling undoes this
 * and frees the caret mesh. The end of the file registers the types with the scripting runtime.
 */
#include "Managed/TextMesh/InputField/InputField.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventDispatch.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/InputField/InputFieldDetail.h"
#include "Managed/TextMesh/InputField/SelectionHelpers.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/Utilities/TextMeshTextEvents.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace TextMesh
{
using namespace inputfielddetail;

namespace
{
using FieldList = scripting::List<TMP_InputField*>;

// The list of enabled fields lives in the class's static storage and is made on first demand. With
// create false the result is null until some field has been enabled, so those callers test for it.
FieldList* Listening(bool create)
{
    TMP_InputFieldStatics* statics = scripting::StaticsOf<TMP_InputField, TMP_InputFieldStatics>();
    if (statics->s_Listening == nullptr && create)
        statics->s_Listening = FieldList::New();
    return static_cast<FieldList*>(statics->s_Listening);
}

// The text-changed channel's one callback: every listening field hears about its own component.
void OnAnyTextChanged(RazezAraruz::Object* text)
{
    FieldList* fields = Listening(false);
    if (fields == nullptr)
        return;
    // The count is read again on each pass, so the index stays inside the list even if a callback
    // changes it.
    for (std::int32_t i = 0; i < fields->GetCount(); ++i)
        if (TMP_InputField* field = fields->GetItem(i); field != nullptr)
            field->OnTextComponentChanged(text);
}

// Enabling adds and disabling removes a listener through this same helper, with the same method
// and field, so that the delegate passed to the removal matches the one that was added.
template <auto Method>
RazezAraruz::Events::EngineDelegate<>* Callback(TMP_InputField* field)
{
    return RazezAraruz::Events::HandlerDelegate<RazezAraruz::Events::EngineDelegate<>, Method>(field);
}

RazezAraruz::Events::EngineDelegate<float>* ScrollbarCallback(TMP_InputField* field)
{
    return RazezAraruz::Events::HandlerDelegate<RazezAraruz::Events::EngineDelegate<float>,
                                                &TMP_InputField::OnScrollbarValueChange>(field);
}

// A scrollbar is optional: one that is null or already destroyed is skipped, which lets callers
// pass the field's reference unchecked.
void ListenToScrollbar(TMP_InputField* field, RazezAraruz::UI::Scrollbar* scrollbar, bool add)
{
    if (!Alive(scrollbar))
        return;
    if (add)
        scrollbar->get_onValueChanged()->AddListener(ScrollbarCallback(field));
    else
        scrollbar->get_onValueChanged()->RemoveListener(ScrollbarCallback(field));
}
} // namespace

char16_t TMP_ValidateInputHandler::Invoke(scripting::String* text, std::int32_t index, char16_t added)
{
    // The runtime takes a reference argument as the pointer itself and a value argument by its
    // address. The two addresses point at this call's own parameters, which live until the invoke
    // returns.
    void* arguments[] = {text, &index, &added};
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 3, nullptr);
    // The returned character arrives boxed, so it is unboxed before it is read; a null result
    // becomes the zero character.
    return result != nullptr ? *static_cast<char16_t*>(scripting::ObjectUnbox(result)) : u'\0';
}

// Sets the defaults a new field starts with. The strings and event objects are created here so
// that the rest of the code finds them present, and the base constructor runs last.
void TMP_InputField::Construct()
{
    m_ScrollSensitivity = 1.0f;
    m_AsteriskChar = u'*';
    m_RegexValue = scripting::StringNew("");
    m_PointSize = 14.0f;
    m_OnEndEdit = TMP_InputSubmitEvent::New();
    m_OnSubmit = TMP_InputSubmitEvent::New();
    m_OnSelect = TMP_InputSelectionEvent::New();
    m_OnDeselect = TMP_InputSelectionEvent::New();
    m_OnTextSelection = TMP_InputTextSelectionEvent::New();
    m_OnEndTextSelection = TMP_InputTextSelectionEvent::New();
    m_OnValueChanged = TMP_InputChangeEvent::New();
    // Colour channels are byte values divided by 255, so 50 becomes about 0.196. This caret colour
    // is only a stored default: get_caretColor ignores it until the custom colour flag is set.
    m_CaretColor = Color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
    m_SelectionColor = Color{168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f};
    m_Text = scripting::StringNew("");
    m_CaretBlinkRate = 0.85f;
    m_CaretWidth = 1;
    m_RichText = true;
    m_OriginalText = scripting::StringNew("");
    m_DoubleClickDelay = 0.5f;
    m_OnFocusSelectAll = true;
    m_ResetOnDeactivation = true;
    m_RestoreOriginalTextOnEscape = true;
    m_RichTextEditingAllowed = true;
    m_ProcessingEvent = RazezAraruz::Event::New(0);
    TMP_InputFieldStatics* statics = scripting::StaticsOf<TMP_InputField, TMP_InputFieldStatics>();
    // The separators are shared by all fields: the first field constructed builds the array, one
    // element per UTF-16 unit, and later ones find it there.
    if (statics->s_WordSeparators == nullptr)
    {
        const std::u16string separators = WordSeparators();
        scripting::Array* array = scripting::ArrayNew(scripting::CharClass(), separators.size(), nullptr);
        for (std::size_t i = 0; i < separators.size(); ++i)
            *static_cast<char16_t*>(scripting::ArrayElementAddress(array, i)) = separators[i];
        statics->s_WordSeparators = array;
    }
    Selectable::Construct();
}

std::int32_t TMP_InputField::RuntimePlatform()
{
    return RazezAraruz::Application::get_platform();
}

// Gives callers an empty string in place of null when the input system reports no composition.
scripting::String* TMP_InputField::CompositionString()
{
    scripting::String* composition = RazezAraruz::Input::get_compositionString();
    return composition != nullptr ? composition : scripting::StringNew("");
}

std::int32_t TMP_InputField::CompositionLength()
{
    return scripting::StringLength(RazezAraruz::Input::get_compositionString());
}

// ---- Properties ----

void TMP_InputField::set_text(scripting::String* value)
{
    // Writing the text the field already holds ends here: no event is raised, the keyboard is not
    // written and the label is not rebuilt.
    if (SameText(value, m_Text))
        return;
    // Null is stored as an empty string, so readers of m_Text need no null test after a write.
    m_Text = value != nullptr ? value : scripting::StringNew("");
    if (m_TouchKeyboard != nullptr)
        m_TouchKeyboard->set_text(m_Text);
    // Both string positions must stay within 0 to length. If the text shrinks to 4 units with the
    // positions at 7 and 2, the first branch puts both at 4 and the selection collapses; with 2
    // and 7, only the second is pulled back to 4, so units 2 to 4 stay selected.
    const std::int32_t length = scripting::StringLength(m_Text);
    if (m_StringPosition > length)
        m_StringPosition = m_StringSelectPosition = length;
    else if (m_StringSelectPosition > length)
        m_StringSelectPosition = length; // a focus past the new end would reach outside the text
    // This comes after the clamp, so the scroll adjustment never sees a position beyond the new
    // text.
    AdjustTextPositionRelativeToViewport(0.0f);
    m_ForceCaretAdjustment = true;
    // Listeners run before the label is rebuilt: they receive the new text while the component
    // still shows the old one. If a listener writes the text again, the UpdateLabel below still
    // draws the latest m_Text.
    SendOnValueChanged();
    UpdateLabel();
}

// The SetPropertyUtility setters report whether the stored value really changed, so here and in
// the setters below an equal value causes no further work. A new rate needs the caret restarted
// only while the field is being edited.
void TMP_InputField::set_caretBlinkRate(float value)
{
    if (RazezAraruz::UI::SetPropertyUtility::SetStruct(m_CaretBlinkRate, value) && m_InputActive)
        SetCaretActive();
}

void TMP_InputField::set_caretWidth(std::int32_t value)
{
    if (RazezAraruz::UI::SetPropertyUtility::SetStruct(m_CaretWidth, value))
        MarkGeometryAsDirty();
}

void TMP_InputField::set_scrollSensitivity(float value)
{
    if (RazezAraruz::UI::SetPropertyUtility::SetStruct(m_ScrollSensitivity, value))
        MarkGeometryAsDirty();
}

void TMP_InputField::set_textViewport(RazezAraruz::RectTransform* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_TextViewport, value);
}

void TMP_InputField::set_textComponent(TMP_TextBase* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_TextComponent, value);
}

void TMP_InputField::set_placeholder(RazezAraruz::UI::Graphic* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_Placeholder, value);
}

void TMP_InputField::set_verticalScrollbar(RazezAraruz::UI::Scrollbar* value)
{
    // The listener has to leave the old scrollbar before the reference is overwritten, because
    // afterwards nothing here could reach it. Writing the same scrollbar again removes the
    // listener and adds it back, so it does not pile up.
    ListenToScrollbar(this, m_VerticalScrollbar, false);
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_VerticalScrollbar, value);
    ListenToScrollbar(this, m_VerticalScrollbar, true);
}

// Without the custom flag the caret follows the text component's current colour, read on each
// call; with no live component a default-constructed colour is returned.
TMP_InputField::Color TMP_InputField::get_caretColor()
{
    if (m_CustomCaretColor)
        return m_CaretColor;
    return Alive(m_TextComponent) ? m_TextComponent->get_color() : Color{};
}

// The colour is stored even while the custom flag is off and takes effect once
// set_customCaretColor turns it on.
void TMP_InputField::set_caretColor(Color value)
{
    if (RazezAraruz::UI::SetPropertyUtility::SetColor(m_CaretColor, value))
        MarkGeometryAsDirty();
}

void TMP_InputField::set_customCaretColor(bool value)
{
    if (m_CustomCaretColor == value)
        return;
    m_CustomCaretColor = value;
    MarkGeometryAsDirty();
}

void TMP_InputField::set_selectionColor(Color value)
{
    if (RazezAraruz::UI::SetPropertyUtility::SetColor(m_SelectionColor, value))
        MarkGeometryAsDirty();
}

// The event setters swap the whole event object, and listeners on the old one do not move across.
// The senders test for null, so a field without an event object just sends nothing.
void TMP_InputField::set_onEndEdit(TMP_InputSubmitEvent* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_OnEndEdit, value);
}

void TMP_InputField::set_onSubmit(TMP_InputSubmitEvent* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_OnSubmit, value);
}

void TMP_InputField::set_onSelect(TMP_InputSelectionEvent* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_OnSelect, value);
}

void TMP_InputField::set_onDeselect(TMP_InputSelectionEvent* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_OnDeselect, value);
}

void TMP_InputField::set_onTextSelection(TMP_InputTextSelectionEvent* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_OnTextSelection, value);
}

void TMP_InputField::set_onEndTextSelection(TMP_InputTextSelectionEvent* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_OnEndTextSelection, value);
}

void TMP_InputField::set_onValueChanged(TMP_InputChangeEvent* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_OnValueChanged, value);
}

void TMP_InputField::set_onValidateInput(TMP_ValidateInputHandler* value)
{
    RazezAraruz::UI::SetPropertyUtility::SetClass(m_OnValidateInput, value);
}

void TMP_InputField::set_characterLimit(std::int32_t value)
{
    // Negative limits become 0, so -5 and 0 are the same setting. The current text is not
    // shortened here; only the label is rebuilt.
    if (RazezAraruz::UI::SetPropertyUtility::SetStruct(m_CharacterLimit, value > 0 ? value : 0))
        UpdateLabel();
}

void TMP_InputField::set_pointSize(float value)
{
    // Negative sizes become 0, and so does NaN, because its comparison with 0 is false.
    if (RazezAraruz::UI::SetPropertyUtility::SetStruct(m_PointSize, value > 0.0f ? value : 0.0f))
    {
        SetGlobalPointSize(m_PointSize);
        UpdateLabel();
    }
}

void TMP_InputField::set_fontAsset(TMP_FontAsset* value)
{
    // The new font goes to the text component and to a text placeholder before the label is
    // rebuilt, so the rebuild already uses it.
    if (RazezAraruz::UI::SetPropertyUtility::SetClass(m_FontAsset, value))
    {
        SetGlobalFontAsset(m_FontAsset);
        UpdateLabel();
    }
}

void TMP_InputField::set_richText(bool value)
{
    // There is no change test here: each write pushes the mode to the text component, which also
    // brings a component that drifted from the field back in line.
    m_RichText = value;
    SetTextComponentRichTextMode();
}

bool TMP_InputField::get_multiLine()
{
    return m_LineType == TMP_InputLineType::MultiLineSubmit ||
           m_LineType == TMP_InputLineType::MultiLineNewline;
}

void TMP_InputField::set_asteriskChar(std::uint16_t value)
{
    if (RazezAraruz::UI::SetPropertyUtility::SetStruct(m_AsteriskChar, value))
        UpdateLabel();
}

// The stored setting counts only on the three platform numbers tested here; on any other platform
// the answer is true whatever was set.
bool TMP_InputField::get_shouldHideKeyboardInputLine()
{
    const std::int32_t platform = RuntimePlatform();
    if (platform == 8 || platform == 11 || platform == 31)
        return m_HideKeyboardInputLine;
    return true;
}

void TMP_InputField::set_shouldHideKeyboardInputLine(bool value)
{
    RazezAraruz::UI::SetPropertyUtility::SetStruct(m_HideKeyboardInputLine, value);
}

RazezAraruz::Mesh* TMP_InputField::get_mesh()
{
    // The mesh is made on first use and again after OnDisableOfInputField has destroyed it or
    // something else has. The test is for a live engine object, since a reference to a destroyed
    // one is not null.
    if (!Alive(reinterpret_cast<RazezAraruz::Object*>(m_CaretMesh)))
    {
        m_CaretMesh =
            static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
        m_CaretMesh->Construct();
    }
    return m_CaretMesh;
}

// ---- The label ----

void TMP_InputField::UpdateLabel()
{
    // A component without a font cannot show the text, so the label is left alone. Besides edits,
    // this method also runs when the text component reports dirty vertices.
    if (!Alive(m_TextComponent) || !Alive(m_TextComponent->get_font()))
        return;
    Units full = UnitsOf(m_Text);
    // The composition is inserted for display only and m_Text stays as it was. With the text
    // "abcd", position 2 and composition "xy", the label reads "abxycd".
    if (scripting::String* composition = RazezAraruz::Input::get_compositionString();
        scripting::StringLength(composition) != 0)
    {
        // The position is clamped first because substr throws when its start lies beyond the end
        // of the string.
        const auto at =
            static_cast<std::size_t>(ClampTo(m_StringPosition, 0, static_cast<std::int32_t>(full.size())));
        full = full.substr(0, at) + UnitsOf(composition) + full.substr(at);
    }
    // A password shows one mask character for each UTF-16 unit, composition included, so "abxycd"
    // becomes six of them and indices into the label still line up with the text.
    Units shown = m_InputType == TMP_InputKind::Password
                      ? Units(full.size(), static_cast<char16_t>(m_AsteriskChar))
                      : full;
    // Taken before the suffix is appended, since afterwards the label is never empty. A
    // composition counts as text, so the placeholder disappears as soon as one starts.
    const bool empty = full.empty();
    if (Alive(m_Placeholder))
        m_Placeholder->set_enabled(empty);
    if (!empty)
        SetCaretVisible();
    // The suffix goes only to the component, which therefore holds one unit more than the text;
    // m_Text never contains it.
    shown.push_back(kLabelSuffix);
    m_TextComponent->set_text(NewString(shown));
    MarkGeometryAsDirty();
    m_ScrollbarUpdatePending = true;
}

void TMP_InputField::MarkGeometryAsDirty()
{
    // The geometry is not rebuilt here: the registry calls back during the canvas update.
    // OnDisableOfInputField cancels a request that is still waiting.
    RazezAraruz::UI::CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void TMP_InputField::SetGlobalPointSize(float size)
{
    // The placeholder may be any graphic. One that is not a text component, such as an image,
    // comes back as null and keeps its look.
    if (TMP_TextBase* placeholder = AsTextComponent(m_Placeholder))
        placeholder->set_fontSize(size);
    if (Alive(m_TextComponent))
        m_TextComponent->set_fontSize(size);
}

void TMP_InputField::SetGlobalFontAsset(TMP_FontAsset* font)
{
    if (TMP_TextBase* placeholder = AsTextComponent(m_Placeholder))
        placeholder->set_font(font);
    if (Alive(m_TextComponent))
        m_TextComponent->set_font(font);
}

void TMP_InputField::SetTextComponentWrapMode()
{
    if (Alive(m_TextComponent))
        m_TextComponent->set_wordWrap(m_LineType != TMP_InputLineType::SingleLine);
}

void TMP_InputField::SetTextComponentRichTextMode()
{
    if (Alive(m_TextComponent))
        m_TextComponent->set_richText(m_RichText);
}

void TMP_InputField::OnTextComponentChanged(RazezAraruz::Object* object)
{
    // The channel reports every text component, so a field must first check that the change
    // concerns its own. Outside play mode the caret is left alone.
    if (!Alive(m_TextComponent) || !RazezAraruz::Object::op_Equality(object, m_TextComponent) ||
        !RazezAraruz::Application::get_isPlaying())
        return;
    // The string indices are the source and the caret indices are derived from them. They are
    // worked out again here because the mapping depends on the component's content, which has just
    // changed, and they are clamped in case the text is now shorter.
    m_CaretPosition = ClampCaretIndex(GetCaretIndexFromStringIndex(get_anchorStringIndex()));
    m_CaretSelectPosition = ClampCaretIndex(GetCaretIndexFromStringIndex(get_focusStringIndex()));
}

// ---- Senders ----

void TMP_InputField::SendOnValueChanged()
{
    if (m_OnValueChanged != nullptr)
        m_OnValueChanged->Invoke(m_Text);
}

void TMP_InputField::SendOnEndEdit()
{
    if (m_OnEndEdit != nullptr)
        m_OnEndEdit->Invoke(m_Text);
}

void TMP_InputField::SendOnSubmit()
{
    if (m_OnSubmit != nullptr)
        m_OnSubmit->Invoke(m_Text);
}

// Gaining focus is announced through the select event, and losing it, below, through the deselect
// event.
void TMP_InputField::SendOnFocus()
{
    if (m_OnSelect != nullptr)
        m_OnSelect->Invoke(m_Text);
}

void TMP_InputField::SendOnFocusLost()
{
    if (m_OnDeselect != nullptr)
        m_OnDeselect->Invoke(m_Text);
}

void TMP_InputField::SendOnTextSelection()
{
    // The flag is set before the listeners run and even when there is no event object, so the
    // matching end message is let through later.
    m_TextSelectionActive = true;
    if (m_OnTextSelection != nullptr)
        m_OnTextSelection->Invoke(m_Text, get_anchorStringIndex(), get_focusStringIndex());
}

void TMP_InputField::SendOnEndTextSelection()
{
    // An end is sent only after a selection was reported. Calling this repeatedly, or with nothing
    // selected, sends nothing more.
    if (!m_TextSelectionActive)
        return;
    if (m_OnEndTextSelection != nullptr)
        m_OnEndTextSelection->Invoke(m_Text, get_anchorStringIndex(), get_focusStringIndex());
    m_TextSelectionActive = false;
}

void TMP_InputField::SendOnValueChangedAndUpdateLabel()
{
    // The event goes first so that a listener that corrects the text is reflected in the label
    // built right after it.
    SendOnValueChanged();
    UpdateLabel();
}

// ---- Enable and disable ----

namespace
{
void SetCaretMaterial(RazezAraruz::CanvasRenderer* renderer)
{
    // The material slot must exist before slot 0 can be filled. The white texture leaves the
    // vertex colours unchanged, so the caret and selection appear in exactly the colours written
    // to the mesh.
    renderer->set_materialCount(1);
    renderer->SetMaterial(RazezAraruz::UI::Graphic::get_defaultGraphicMaterial(), 0);
    renderer->SetTexture(RazezAraruz::Texture2D::get_whiteTexture());
}
} // namespace

void TMP_InputField::OnEnableOfInputField()
{
    // The base part is enabled first and disabled last, so the field's own set-up and tear-down
    // run inside it.
    OnEnableOfSelectable();
    if (m_Text == nullptr)
        m_Text = scripting::StringNew("");
    // The caret object is made once per field and only in play mode. It needs the text component,
    // whose parent becomes the caret's parent; later enables find the renderer alive and skip this
    // block.
    if (RazezAraruz::Application::get_isPlaying() && !Alive(m_CaretRenderer) && Alive(m_TextComponent))
    {
        std::string name;
        scripting::StringToUtf8(get_transform()->get_name(), name);
        name += kCaretObjectSuffix;
        auto* caret = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
        caret->ConstructWithName(scripting::StringNew(name.c_str()));
        auto* rect = caret->AddComponent<RazezAraruz::RectTransform>();
        if (TMP_CaretGraphic* graphic = caret->AddComponent<TMP_CaretGraphic>(); graphic != nullptr)
        {
            // The graphic itself is fully transparent and takes no pointer hits, so clicks on the
            // caret's area reach what lies beneath it.
            graphic->set_color(Color{1.0f, 1.0f, 1.0f, 0.0f});
            graphic->set_raycastTarget(false);
        }
        caret->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kCaretHideFlags));
        caret->get_transform()->SetParent(m_TextComponent->get_transform()->get_parent());
        // Canvas graphics draw in hierarchy order, so as the first sibling the selection highlight
        // lies behind the text instead of covering it.
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRectTransform = rect;
        // No renderer is added explicitly: it comes along with the caret graphic, because UI
        // graphics require one. The lookup therefore has to follow that AddComponent.
        m_CaretRenderer = caret->GetComponent<RazezAraruz::CanvasRenderer>();
        if (Alive(m_CaretRenderer))
            SetCaretMaterial(m_CaretRenderer);
        // Keeps a layout group on the shared parent from giving the caret a place of its own and
        // shifting the text.
        if (auto* element = caret->AddComponent<RazezAraruz::UI::LayoutElement>(); element != nullptr)
            element->set_excludeFromLayout(true);
        AssignPositioningIfNeeded();
    }
    // A kept renderer was cleared when the field was last disabled, so its material and texture
    // are set again on each enable.
    if (Alive(m_CaretRenderer))
        SetCaretMaterial(m_CaretRenderer);
    if (Alive(m_TextComponent))
    {
        m_TextComponent->AddVerticesDirtyListener(Callback<&TMP_InputField::MarkGeometryAsDirty>(this));
        m_TextComponent->AddVerticesDirtyListener(Callback<&TMP_InputField::UpdateLabel>(this));
        m_TextComponent->set_ignoreMaskCulling(true);
        // Remembers where the text rests, as x and y only, each time the field is enabled.
        const RazezAraruz::Vector3 local = m_TextComponent->get_transform()->get_localPosition();
        m_DefaultTextPosition = Vector2{local.x, local.y};
        ListenToScrollbar(this, m_VerticalScrollbar, true);
        UpdateLabel();
    }
    FieldList* fields = Listening(true);
    // A field appears in the list at most once, so the single Remove on disable takes it out
    // completely.
    if (!fields->Contains(this))
        fields->Add(this);
    TMP_TextEvents::TextChanged().Add(&OnAnyTextChanged);
}

void TMP_InputField::OnDisableOfInputField()
{
    m_BlinkCoroutine = nullptr;
    // Editing ends first, while the text component's listeners and the caret renderer are still in
    // place.
    DeactivateInputField();
    if (Alive(m_TextComponent))
    {
        m_TextComponent->RemoveVerticesDirtyListener(Callback<&TMP_InputField::MarkGeometryAsDirty>(this));
        m_TextComponent->RemoveVerticesDirtyListener(Callback<&TMP_InputField::UpdateLabel>(this));
        ListenToScrollbar(this, m_VerticalScrollbar, false);
    }
    // A rebuild requested earlier in the frame must not reach a field that is no longer enabled.
    RazezAraruz::UI::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (Alive(m_CaretRenderer))
        m_CaretRenderer->Clear();
    // Engine meshes are not freed by dropping the reference, so this one is destroyed explicitly,
    // unless that has already happened. Clearing the pointer makes get_mesh build a new one later;
    // the caret object itself is kept.
    if (m_CaretMesh != nullptr)
    {
        if (Alive(reinterpret_cast<RazezAraruz::Object*>(m_CaretMesh)))
            RazezAraruz::Object::DestroyImmediate(reinterpret_cast<RazezAraruz::Object*>(m_CaretMesh));
        m_CaretMesh = nullptr;
    }
    if (FieldList* fields = Listening(false); fields != nullptr)
    {
        fields->Remove(this);
        // The callback is shared, so it goes only with the last field. With two fields enabled,
        // disabling one leaves a count of 1 and the other still hears about text changes.
        if (fields->GetCount() == 0)
            TMP_TextEvents::TextChanged().Remove(&OnAnyTextChanged);
    }
    OnDisableOfSelectable();
}
// A type's member table is one include file used several ways: this macro turns it into the
// out-of-class definitions, and SCRIPTING_MEMBERS_REGISTER turns the same file into the
// registration below. A member is therefore edited in one place.
#define SCRIPTING_MEMBERS_DEFINE TMP_ValidateInputHandler
#include "Managed/TextMesh/InputField/TMP_ValidateInputHandler.members.inc"
} // namespace TextMesh

using namespace TextMesh;
using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

// The enumerations are registered as types nested in TMP_InputField, with the slash separating
// outer and inner name. Scripts see the registered name, which can differ from the native one:
// TMP_InputKind is InputType there.
SCRIPTING_VALUE_TYPE(TMP_InputContentType, kTextMeshNamespace, "TMP_InputField/ContentType",
                     kTextMeshFileName)
{
}
SCRIPTING_VALUE_TYPE(TMP_CharacterValidation, kTextMeshNamespace, "TMP_InputField/CharacterValidation",
                     kTextMeshFileName)
{
}
SCRIPTING_VALUE_TYPE(TMP_InputKind, kTextMeshNamespace, "TMP_InputField/InputType", kTextMeshFileName) {}
SCRIPTING_VALUE_TYPE(TMP_InputLineType, kTextMeshNamespace, "TMP_InputField/LineType", kTextMeshFileName) {}
SCRIPTING_VALUE_TYPE(TMP_EditState, kTextMeshNamespace, "TMP_InputField/EditState", kTextMeshFileName) {}

SCRIPTING_CLASS(TMP_ValidateInputHandler, kTextMeshNamespace, "TMP_InputField/OnValidateInput",
                kTextMeshFileName)
{
    builder.Flags(scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/InputField/TMP_ValidateInputHandler.members.inc"
}

namespace TextMesh
{
// The base body leaves the text and the position untouched and returns 0. The type is registered
// as abstract, so a usable validator is a derived type that supplies its own check.
std::uint16_t TMP_InputValidator::ValidateBody(scripting::String*&, std::int32_t&, std::uint16_t)
{
    return 0;
}

#define SCRIPTING_MEMBERS_DEFINE TMP_InputValidator
#include "Managed/TextMesh/InputField/TMP_InputValidator.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_InputValidator, kTextMeshNamespace, "TMP_InputValidator", kTextMeshFileName)
{
    builder.Flags(scripting::kTypeAbstract);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/InputField/TMP_InputValidator.members.inc"
}

// ---- The input field's registration ----
namespace TextMesh
{
// Returns the stored string as it is, without the composition, mask or suffix that UpdateLabel
// adds for display.
scripting::String* TMP_InputField::get_text()
{
    return m_Text;
}

// True while the field is being edited, which is not the same as being the selected object of the
// event system.
bool TMP_InputField::get_isFocused()
{
    return m_InputActive;
}

float TMP_InputField::get_caretBlinkRate()
{
    return m_CaretBlinkRate;
}

std::int32_t TMP_InputField::get_caretWidth()
{
    return m_CaretWidth;
}

RazezAraruz::RectTransform* TMP_InputField::get_textViewport()
{
    return m_TextViewport;
}

TMP_TextBase* TMP_InputField::get_textComponent()
{
    return m_TextComponent;
}

RazezAraruz::UI::Graphic* TMP_InputField::get_placeholder()
{
    return m_Placeholder;
}

RazezAraruz::UI::Scrollbar* TMP_InputField::get_verticalScrollbar()
{
    return m_VerticalScrollbar;
}

bool TMP_InputField::get_customCaretColor()
{
    return m_CustomCaretColor;
}

TMP_InputField::Color TMP_InputField::get_selectionColor()
{
    return m_SelectionColor;
}

TMP_InputSubmitEvent* TMP_InputField::get_onEndEdit()
{
    return m_OnEndEdit;
}

TMP_InputSubmitEvent* TMP_InputField::get_onSubmit()
{
    return m_OnSubmit;
}

TMP_InputSelectionEvent* TMP_InputField::get_onSelect()
{
    return m_OnSelect;
}

TMP_InputSelectionEvent* TMP_InputField::get_onDeselect()
{
    return m_OnDeselect;
}

TMP_InputTextSelectionEvent* TMP_InputField::get_onTextSelection()
{
    return m_OnTextSelection;
}

TMP_InputTextSelectionEvent* TMP_InputField::get_onEndTextSelection()
{
    return m_OnEndTextSelection;
}

TMP_InputChangeEvent* TMP_InputField::get_onValueChanged()
{
    return m_OnValueChanged;
}

TMP_ValidateInputHandler* TMP_InputField::get_onValidateInput()
{
    return m_OnValidateInput;
}

std::int32_t TMP_InputField::get_characterLimit()
{
    return m_CharacterLimit;
}

float TMP_InputField::get_pointSize()
{
    return m_PointSize;
}

TMP_FontAsset* TMP_InputField::get_fontAsset()
{
    return m_FontAsset;
}

bool TMP_InputField::get_onFocusSelectAll()
{
    return m_OnFocusSelectAll;
}

// This and the other plain flag setters below only store the value: they neither test for a change
// nor rebuild the label.
void TMP_InputField::set_onFocusSelectAll(bool value)
{
    m_OnFocusSelectAll = value;
}

bool TMP_InputField::get_resetOnDeactivation()
{
    return m_ResetOnDeactivation;
}

void TMP_InputField::set_resetOnDeactivation(bool value)
{
    m_ResetOnDeactivation = value;
}

bool TMP_InputField::get_restoreOriginalTextOnEscape()
{
    return m_RestoreOriginalTextOnEscape;
}

void TMP_InputField::set_restoreOriginalTextOnEscape(bool value)
{
    m_RestoreOriginalTextOnEscape = value;
}

bool TMP_InputField::get_richTextEditingAllowed()
{
    return m_RichTextEditingAllowed;
}

void TMP_InputField::set_richTextEditingAllowed(bool value)
{
    m_RichTextEditingAllowed = value;
}

bool TMP_InputField::get_readOnly()
{
    return m_ReadOnly;
}

void TMP_InputField::set_readOnly(bool value)
{
    m_ReadOnly = value;
}

bool TMP_InputField::get_richText()
{
    return m_RichText;
}

std::uint16_t TMP_InputField::get_asteriskChar()
{
    return m_AsteriskChar;
}

bool TMP_InputField::get_wasCanceled()
{
    return m_WasCanceled;
}

TMP_InputContentType TMP_InputField::get_contentType()
{
    return m_ContentType;
}

TMP_InputLineType TMP_InputField::get_lineType()
{
    return m_LineType;
}

TMP_InputKind TMP_InputField::get_inputType()
{
    return m_InputType;
}

RazezAraruz::TouchScreenKeyboardType TMP_InputField::get_keyboardType()
{
    return m_KeyboardType;
}

TMP_CharacterValidation TMP_InputField::get_characterValidation()
{
    return m_CharacterValidation;
}

TMP_InputValidator* TMP_InputField::get_inputValidator()
{
    return m_InputValidator;
}

// The caret position is the focus end of the selection, so with the anchor at 2 and the focus at 6
// it is 6, the same as get_selectionFocusPosition.
std::int32_t TMP_InputField::get_caretPosition()
{
    return get_focusCaretIndex();
}

std::int32_t TMP_InputField::get_selectionAnchorPosition()
{
    return get_anchorCaretIndex();
}

std::int32_t TMP_InputField::get_selectionFocusPosition()
{
    return get_focusCaretIndex();
}

// The string positions index m_Text, while the caret positions above are derived from them through
// the text component, so the two can differ and must not be mixed.
std::int32_t TMP_InputField::get_stringPosition()
{
    return get_focusStringIndex();
}

std::int32_t TMP_InputField::get_selectionStringAnchorPosition()
{
    return get_anchorStringIndex();
}

std::int32_t TMP_InputField::get_selectionStringFocusPosition()
{
    return get_focusStringIndex();
}

// Rebuilds the label even though the text has not changed, which set_text would refuse to do.
void TMP_InputField::ForceLabelUpdate()
{
    UpdateLabel();
}

#define SCRIPTING_MEMBERS_DEFINE TMP_InputField
#include "Managed/TextMesh/InputField/TMP_InputField.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_InputField, kTextMeshNamespace, "TMP_InputField", kTextMeshFileName)
{
    // The interfaces listed here are what the event system looks for when it delivers selection
    // updates, drags, clicks, submits and scrolling, so a handler whose interface is not listed
    // would not be called.
    builder.Attribute<ComponentMenuAttribute>(kInputFieldMenuPath);
    builder.Implements<ISelectionUpdateReceiver>();
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IDragEndReceiver>();
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISubmitReceiver>();
    builder.Implements<IScrollReceiver>();

    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/InputField/TMP_InputField.members.inc"
    // The canvas update registry accepts only canvas elements, so MarkGeometryAsDirty depends on
    // this interface.
    builder.Implements<ICanvasElement>();
    // WasDestroyed is a slot both of the canvas element interface and of the UI component base.
    // One method record fills both, so the registry and the base class get the same answer.
    scripting::MethodRecord& isDestroyed =
        SCRIPTING_OVERRIDE_AS(CanvasElementVirtuals, WasDestroyed, WasDestroyedOfElement, "WasDestroyed");
    scripting::AlsoOverride<&EventSystems::UIComponentVirtuals::WasDestroyed,
                            &TMP_InputField::WasDestroyedOfElement>(builder, isDestroyed);
}
