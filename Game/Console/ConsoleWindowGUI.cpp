// The console window's GUI pass (ConsoleWindow.h): the styles made from the current skin, the five
// panes each drawn in a group of its own, the log's measured entries, wheel and scroll bar, the input
// field with its submit button, the hint's laid-out segments and the first line error.

#include <algorithm>
#include <cctype>
#include <string>

#include "Game/Console/CommandLine.h"
#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/ConsoleWindow.h"
#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Game
{
namespace
{
using RazezAraruz::Event;
using RazezAraruz::EventType;
using RazezAraruz::GUI;
using RazezAraruz::GUIContent;
using RazezAraruz::GUISkin;
using RazezAraruz::GUIStyle;
using RazezAraruz::GUIUtility;
using RazezAraruz::Rect;
using RazezAraruz::TextEditor;

Rect ToRect(const ConsoleRect& r)
{
    return Rect{r.x, r.y, r.width, r.height};
}

// Copies text into a new managed string. The length goes along with the pointer, so the view needs
// no terminating zero.
scripting::String* Managed(std::u16string_view text)
{
    return scripting::StringNewUtf16(text.data(), text.size());
}

// Allocates a new managed style and runs its copy constructor on source, so later changes to the
// copy's colour, font style or alignment are not made on the skin's own style. Null when the
// allocation fails, which callers must check.
GUIStyle* CopyOf(GUIStyle* source)
{
    auto* style = static_cast<GUIStyle*>(scripting::ObjectNew(GUIStyle::ManagedClass()));
    if (style == nullptr)
        return nullptr;
    style->ConstructCopy(source);
    return style;
}

// A copy of the text style in its own colour (the offsets added, opaque), font style and alignment.
GUIStyle* Derived(GUIStyle* text, float dr, float dg, float db, RazezAraruz::FontStyle fontStyle,
                  RazezAraruz::TextAnchor alignment)
{
    GUIStyle* style = CopyOf(text);
    if (style == nullptr)
        return nullptr;
    style->set_fontStyle(fontStyle);
    // The colour is read by value, so it has to be written back with set_textColor to take effect.
    // The offsets are added without clamping here: a text colour of 0.8 with an offset of -0.2
    // becomes 0.6.
    RazezAraruz::Color color = style->get_normal()->get_textColor();
    color.r += dr;
    color.g += dg;
    color.b += db;
    color.a = 1.0f;
    style->get_normal()->set_textColor(color);
    style->set_alignment(alignment);
    return style;
}

// The editing state is looked up by the id of the control holding keyboard focus at the moment of
// the call, so the answer follows the focus and is not tied to the console's own field.
TextEditor* KeyboardEditor()
{
    return static_cast<TextEditor*>(
        GUIUtility::GetControlState(scripting::ClassGetSystemType(RazezAraruz::TextEditor::ManagedClass()),
                                    GUIUtility::get_keyboardControl()));
}

// The advance of the space in the style's font, or the current skin's; 0 without one.
float SpaceWidth(GUIStyle* style)
{
    RazezAraruz::Font* font = style->get_font();
    if (font == nullptr)
    {
        GUISkin* skin = GUI::get_skin();
        font = skin != nullptr ? skin->get_font() : nullptr;
    }
    if (!RazezAraruz::Object::IsAlive(font))
        return 0.0f;
    RazezAraruz::CharacterInfo info{};
    if (!font->GetCharacterInfo(u' ', &info))
        return 0.0f;
    return float(info.get_advance());
}

// Counts the spaces and tabs at both ends of the text. The second loop stops at what the first one
// left, so a text of blanks only is not counted twice: "  a " gives 2 + 1 = 3, and three spaces
// give 3 + 0 = 3.
std::size_t EndBlanks(const std::u16string& text)
{
    std::size_t leading = 0;
    while (leading < text.size() && (text[leading] == u' ' || text[leading] == u'\t'))
        ++leading;
    std::size_t trailing = 0;
    while (trailing < text.size() - leading &&
           (text[text.size() - 1 - trailing] == u' ' || text[text.size() - 1 - trailing] == u'\t'))
        ++trailing;
    return std::min(text.size(), leading + trailing);
}

// A pane's frame: the group in the background style, OnResize when the whole pixels of the size
// changed, then the content in pane-local coordinates.
template <class Resize, class Content>
void DrawPane(ConsolePane& pane, const ConsoleRect& r, GUIStyle* background, Resize&& onResize,
              Content&& drawContent)
{
    pane.initialized = true;
    GUI::BeginGroup(ToRect(r), background);
    const std::int32_t width = std::int32_t(r.width);
    const std::int32_t height = std::int32_t(r.height);
    // The stored sizes start at -1, so the first draw always runs onResize, and content can rely
    // on rectangles set there. Sizes are truncated before comparing: going from 300.2 to 300.7
    // changes nothing, going to 301.0 does. The callback still gets the unrounded size.
    if (width != pane.lastWidth || height != pane.lastHeight)
    {
        pane.lastWidth = width;
        pane.lastHeight = height;
        onResize(r.width, r.height);
    }
    drawContent(r.width, r.height);
    GUI::EndGroup();
}

// Works in a fixed order: measure the entries, follow new output, apply the wheel, let the scroll
// bar adjust the offset, then draw. Both scrolling steps need the content height of this pass, so
// measuring comes first.
void DrawLog(ConsoleLogPane& log, ConsoleStyles* styles, float w, float h)
{
    const float textWidth = w - styles->m_ScrollbarWidth;
    float content = 0.0f;
    for (ConsoleLogEntry& entry : log.MutableEntries())
    {
        // CalcHeight runs only for new entries and after a resize marks all of them dirty;
        // otherwise the stored height is summed again. Code that changes an entry's text must set
        // dirty too, or the old height stays in use.
        if (entry.dirty)
        {
            entry.height = styles->StatusStyle(entry.status)
                               ->CalcHeight(GUIContent::Temp(Managed(entry.text)), textWidth);
            entry.dirty = false;
        }
        content += entry.height;
    }
    log.SetContentHeight(content);
    // TakeScrollToEnd stands first so that the request is consumed even when the content fits.
    // Otherwise it would stay pending and move the view later, when the log outgrows the pane.
    if (log.TakeScrollToEnd() && h < content)
        log.SetOffset(content);
    Event* current = Event::get_current();
    if (current != nullptr && current->get_isScrollWheel())
    {
        // Inside the group the mouse position is relative to the pane's corner, hence the
        // comparison with 0 to w and 0 to h rather than with screen coordinates.
        const RazezAraruz::Vector2 mouse = current->get_mousePosition();
        if (mouse.x >= 0.0f && mouse.x <= w && mouse.y >= 0.0f && mouse.y <= h)
            log.ScrollByWheel(current->get_delta().y, h);
    }
    // The bar appears only when the content overflows. The visible height h is the size of its
    // thumb and 0 to content its range, and the value it returns becomes the new offset.
    if (h < content)
        log.SetOffset(GUI::VerticalScrollbar(ToRect(log.scrollbar), log.Offset(), h, 0.0f, content));
    const float offset = log.Offset();
    float y = 0.0f;
    for (const ConsoleLogEntry& entry : log.Entries())
    {
        // Draws only entries that touch the view. With offset 100 and h 50, an entry at y 90 of
        // height 20 passes (90 < 150 and 100 <= 110) and is drawn at -10, partly cut by the group;
        // one at y 150 is skipped, though y still advances.
        if (y < offset + h && offset <= y + entry.height)
            GUI::Label(Rect{4.0f, y - offset, w - styles->m_ScrollbarWidth - 8.0f, h},
                       GUIContent::Temp(Managed(entry.text)), styles->StatusStyle(entry.status));
        y += entry.height;
    }
}

void DrawInput(DevConsole* console, ConsoleInputPane& pane, ConsoleStyles* styles)
{
    ConsoleInputLine& line = console->InputLine();
    scripting::String* controlName = scripting::StringNew(ConsoleWindow::kInputControlName);
    // The name applies to the next control created, so no other control may come between this call
    // and the text field. FocusControl below finds the field by it.
    GUI::SetNextControlName(controlName);
    const std::int32_t pending = pane.TakePendingCaret();
    if (pending >= 0)
    {
        // A console move has changed the line behind the field's back, so the focused editor is
        // brought up to date before the field is drawn. The text goes in first, because the caret
        // index refers to the new text; equal cursor and select indices leave nothing selected.
        TextEditor* editor = KeyboardEditor();
        editor->set_text(Managed(line.DisplayText()));
        editor->set_cursorIndex(pending);
        editor->set_selectIndex(pending);
    }
    scripting::String* edited =
        GUI::TextField(ToRect(pane.field), Managed(line.DisplayText()), styles->m_InputStyle);
    const std::u16string newText = TextOf(edited);
    Event* current = Event::get_current();
    // The event type is tested before TakeFocusRequest, so a request made during another event
    // survives until the next repaint instead of being cleared unused.
    if (current != nullptr && current->get_rawType() == EventType::Repaint && pane.TakeFocusRequest())
        GUI::FocusControl(controlName);
    if (GUI::Button(ToRect(pane.button), Managed(pane.Caption())))
    {
        try
        {
            // Submit reports a malformed line by throwing. Catching it here logs the message and
            // lets the pane's drawing return normally, so DrawPane still closes its group.
            line.Submit();
        }
        catch (const CommandParseException& error)
        {
            RazezAraruz::Debug::LogError(scripting::StringNew(error.what()));
        }
        // The line is the console's now (cleared after a run): the field's text of this pass is out of
        // date, and the line shows in the field on the next pass. (The button's click marks the pass
        // changed, so going on would put the submitted text back.)
        return;
    }
    // The earlier pending caret was already taken above, so one found here was left since then. It
    // wins over the editor's index, which does not know of it yet.
    const std::int32_t caret =
        pane.PendingCaret() >= 0 ? pane.PendingCaret() : KeyboardEditor()->get_cursorIndex();
    // Without a change in the text only the caret may have moved, by an arrow key or a click, so
    // the line gets the new position and keeps its text.
    if (!GUI::get_changed())
    {
        line.SetCaret(caret, false);
        return;
    }
    Autocomplete& complete = console->GetAutocomplete();
    const Suggestion* shown = complete.Current();
    // While a non-empty candidate is being cycled, only an edit that moves the caret forward is
    // accepted. With the line's caret at 5, a backspace gives 4 and snaps the caret instead of
    // storing the text; a forward delete leaves 5 and is ignored; a typed letter gives 6 and falls
    // through to SetText.
    if (complete.Cycling() && shown != nullptr && !shown->candidate.empty())
    {
        if (pane.PendingCaret() >= 0)
            return;
        if (caret < line.Caret())
        {
            complete.SnapCaret();
            return;
        }
        if (caret == line.Caret())
            return;
    }
    line.SetText(newText, caret);
}

void DrawHint(ConsoleHintPane& hint, ConsoleStyles* styles, bool hasEnumerator)
{
    GUIStyle* label = GUI::get_skin()->get_label();
    GUI::Label(ToRect(hint.line1), GUIContent::Temp(Managed(hint.Content(0))), label);
    if (!hasEnumerator)
        return;
    GUI::Label(ToRect(hint.line2), GUIContent::Temp(Managed(hint.Content(1))), label);
    GUIStyle* segmentStyles[ConsoleHintPane::kSegments] = {styles->m_TextStyle, styles->m_DimStyle,
                                                           styles->m_StrongStyle, styles->m_DimStyle};
    // Positions are recomputed only after the contents or the pane size change. Without an
    // enumerator the function returns earlier, so the dirty flag waits until the second line is
    // really shown.
    if (hint.TakeDirty())
    {
        float x = hint.line2.x;
        const float y = hint.line2.y;
        for (std::size_t i = 0; i < ConsoleHintPane::kSegments; ++i)
        {
            HintSegment& segment = hint.segments[i];
            const std::u16string& text = hint.Content(segment.content);
            RazezAraruz::Vector2 size = segmentStyles[i]->CalcSize(GUIContent::Temp(Managed(text)));
            // Widens the segment by one space advance per blank at its ends, so the next segment
            // starts after them. A measured width of 30 with 2 blanks of 4 pixels becomes 38. A
            // tab counts as one space.
            if (const std::size_t blanks = EndBlanks(text); blanks > 0)
                size.x += float(blanks) * SpaceWidth(segmentStyles[i]);
            segment.rect = ConsoleRect{x, y, size.x, size.y};
            x += size.x;
        }
    }
    for (std::size_t i = 0; i < ConsoleHintPane::kSegments; ++i)
    {
        const HintSegment& segment = hint.segments[i];
        GUI::Label(ToRect(segment.rect), GUIContent::Temp(Managed(hint.Content(segment.content))),
                   segmentStyles[i]);
    }
}
} // namespace

// A null skin yields the struct's default measures. Otherwise a line height of 15 with vertical
// padding of 6 and margin of 8 gives a verticalPadding of 14 and a rowHeight of 29.
ConsoleMetrics MeasureConsoleMetrics(GUISkin* skin)
{
    ConsoleMetrics metrics;
    if (skin == nullptr)
        return metrics;
    GUIStyle* field = skin->get_textField();
    metrics.scrollbarWidth = skin->get_verticalScrollbar()->get_fixedWidth();
    metrics.lineHeight = skin->get_label()->get_lineHeight();
    metrics.verticalPadding =
        float(field->get_padding()->get_vertical()) + float(field->get_margin()->get_vertical());
    metrics.rowHeight = field->get_lineHeight() + metrics.verticalPadding;
    return metrics;
}

ConsoleStyles* ConsoleStyles::New()
{
    return NewObject<ConsoleStyles>();
}

void ConsoleStyles::Build(GUISkin* skin)
{
    if (skin == nullptr)
        return;
    const ConsoleMetrics metrics = MeasureConsoleMetrics(skin);
    m_ScrollbarWidth = metrics.scrollbarWidth;
    m_LineHeight = metrics.lineHeight;
    m_VerticalPadding = metrics.verticalPadding;
    m_RowHeight = metrics.rowHeight;
    m_BackgroundStyle = CopyOf(skin->GetStyle(scripting::StringNew("box")));
    m_TextStyle = CopyOf(skin->GetStyle(scripting::StringNew("label")));
    // Every return before the end leaves m_Built false, so OnGUI draws no panes and tries the
    // build again on its next pass.
    if (m_BackgroundStyle == nullptr || m_TextStyle == nullptr)
        return;
    using RazezAraruz::FontStyle;
    using RazezAraruz::TextAnchor;
    m_StrongStyle = Derived(m_TextStyle, 0, 0, 0, FontStyle::Bold, TextAnchor::UpperLeft);
    m_DimStyle = Derived(m_TextStyle, -0.2f, -0.2f, -0.2f, FontStyle::Normal, TextAnchor::UpperLeft);
    m_TitleStyle = Derived(m_TextStyle, 0, 0, 0, FontStyle::Bold, TextAnchor::MiddleCenter);
    m_InputStyle = Derived(m_TextStyle, 0, 0, 0, FontStyle::Normal, TextAnchor::MiddleLeft);
    struct StatusLook
    {
        float dr, dg, db;
        FontStyle fontStyle;
    };
    // Indexed by the numeric value of CommandStatus, so the rows must stay in the enum's order.
    const StatusLook looks[] = {
        {-0.2f, 0.0f, 0.0f, FontStyle::BoldAndItalic}, {-0.2f, 0.0f, -0.2f, FontStyle::Normal},
        {-0.2f, -0.2f, 0.0f, FontStyle::Normal},       {0.0f, 0.0f, -0.2f, FontStyle::Italic},
        {0.0f, -0.2f, -0.2f, FontStyle::Bold},         {0.0f, 0.0f, 0.0f, FontStyle::Normal},
    };
    // The array is sized by the enum and the loop is also bounded by the table. A status added
    // without a row here gets an empty slot, for which StatusStyle answers the plain text style.
    const std::size_t count = std::size_t(EnumMaxValue<CommandStatus>()) + 1;
    m_StatusStyles = scripting::ArrayNew(GUIStyle::ManagedClass(), std::intptr_t(count), nullptr);
    if (m_StatusStyles == nullptr)
        return;
    for (std::size_t i = 0; i < count && i < std::size(looks); ++i)
        scripting::ArraySetReference(m_StatusStyles, i,
                                     Derived(m_TextStyle, looks[i].dr, looks[i].dg, looks[i].db,
                                             looks[i].fontStyle, TextAnchor::UpperLeft));
    m_Built = true;
}

ConsoleMetrics ConsoleStyles::Metrics() const
{
    // Positional initialization: the order must match the fields of ConsoleMetrics (row, line,
    // padding, scroll bar). All four are floats, so a swap would compile unnoticed.
    return ConsoleMetrics{m_RowHeight, m_LineHeight, m_VerticalPadding, m_ScrollbarWidth};
}

GUIStyle* ConsoleStyles::StatusStyle(CommandStatus status)
{
    // A negative status converts to a huge index and fails the range check, like one past the end.
    const std::size_t index = std::size_t(status);
    if (m_StatusStyles != nullptr && index < scripting::ArrayGetLength(m_StatusStyles, 0))
        if (auto* style = static_cast<GUIStyle*>(scripting::ArrayGetReference(m_StatusStyles, index)))
            return style;
    return m_TextStyle;
}

void ConsoleWindow::OnGUI()
{
    if (!EnsureInitialized())
        return;
    ConsoleWindowView* view = View();
    // Keys are dispatched before the visibility check, so the toggle binding can work while the
    // window is hidden. Using the event keeps a bound key from also reaching the controls drawn
    // later in this pass.
    if (Event* current = Event::get_current())
        if (view->keys.Dispatch(std::int32_t(current->get_type()), std::int32_t(current->get_keyCode())))
            current->Use();
    if (!m_Visible)
        return;
    if (!m_Styles->m_Built)
        m_Styles->Build(GUI::get_skin());
    if (!m_Styles->m_Built)
        return;
    ConsoleStyles* styles = m_Styles;
    // The layout is fixed before the input pane runs. An edit made in this pass can change what
    // the lower panes say, but whether they are drawn and where is decided again only on the next
    // pass.
    const ConsoleLayout layout = Layout(float(RazezAraruz::Screen::get_width()), styles->Metrics());
    view->drawnLayout = layout;
    GUIStyle* background = styles->m_BackgroundStyle;
    const auto noResize = [](float, float) {};
    if (layout.drawTitle)
        DrawPane(view->titlePane, layout.title, background, noResize,
                 [&](float w, float h) {
                     GUI::Label(Rect{0, 0, w, h}, GUIContent::Temp(Managed(kTitle)), styles->m_TitleStyle);
                 });
    // Passed on before the input pane is drawn, so a submit in this pass already runs with the
    // current setting.
    m_Console->set_Echo(m_Echo);
    ConsoleLogPane& log = view->log;
    DrawPane(
        log, layout.log, background,
        [&](float w, float h)
        {
            log.scrollbar = ConsoleRect{w - styles->m_ScrollbarWidth, 0.0f, styles->m_ScrollbarWidth, h};
            // The pane's width decides how the text wraps, so every stored height is out of date
            // after a resize.
            for (ConsoleLogEntry& entry : log.MutableEntries())
                entry.dirty = true;
        },
        [&](float w, float h) { DrawLog(log, styles, w, h); });
    ConsoleInputPane& input = view->input;
    DrawPane(
        input, layout.input, background,
        [&](float w, float h)
        {
            // The field takes the left 80 percent less 6 pixels on each side, the button the rest.
            // At w = 1000 the field spans 6 to 794, and the button, inset by 2, spans 802 to 998.
            input.field = ConsoleRect{6.0f, 0.0f, 0.8f * w - 12.0f, h};
            input.button = InsetRect(ConsoleRect{0.8f * w, 0.0f, w - 0.8f * w, h}, 2.0f, 2.0f);
        },
        [&](float, float) { DrawInput(m_Console, input, styles); });
    ConsoleHintPane& hint = view->hint;
    if (layout.drawHint)
        DrawPane(
            hint, layout.hint, background,
            [&](float w, float h)
            {
                const float lineHeight = styles->m_LineHeight;
                hint.line1 = ConsoleRect{4.0f, 2.0f, w - 8.0f, h - 4.0f};
                hint.line2 = ConsoleRect{4.0f, 2.0f + lineHeight, w - 8.0f, h - 4.0f};
                // The segments are placed from line2, so moving it requires laying them out again
                // even when the contents are the same.
                hint.MarkDirty();
            },
            [&](float, float)
            { DrawHint(hint, styles, m_Console->GetAutocomplete().Enumerator() != nullptr); });
    ConsoleErrorPane& errors = view->errors;
    if (layout.drawErrors)
        DrawPane(
            errors, layout.errors, background,
            [&](float w, float h) {
                errors.rect = InsetRect(ConsoleRect{0.0f, 0.0f, w, h}, 2.0f, 0.0f);
            },
            [&](float, float) {
                GUI::Label(ToRect(errors.rect), GUIContent::Temp(Managed(errors.Text())),
                           GUI::get_skin()->get_label());
            });
}
} // namespace Game

namespace Game
{
// The same member list is included in three modes: declarations in the header, definitions here
// and registration below. A member added to the list therefore reaches all three.
#define SCRIPTING_MEMBERS_DEFINE ConsoleStyles
#include "Game/Console/ConsoleStyles.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ConsoleStyles, Game::kGameNamespace, "ConsoleStyles", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/ConsoleStyles.members.inc"
}
