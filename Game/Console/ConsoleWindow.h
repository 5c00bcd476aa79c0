#pragma once
// The console's window: the scene component that gives the developer console a face. On its start
// message (or its first use) it loads the console's string table from its text asset, makes the
// console over a storage of its own (files in the persistent data folder, ConsoleFileStorage.h),
// registers the built-in commands when its setting asks for it, makes its panes and registers its
// clear command. It starts hidden; ToggleVisible shows it and asks for the input field's focus.
//
// The window's GUI pass (ConsoleWindowGUI.cpp) draws each pane in a group of its own with the
// immediate-mode GUI, its styles made once from the skin current on the first visible pass. The model
// here holds the five stacked panes' state (the output log's entries and scroll, the input line's
// pending caret and focus request, the hint about the completion under the caret, the first error of
// the line being typed with one formatter per error kind), their layout across the top of the
// screen, and the key bindings. A wheel over the log keeps its offset within the content below the
// view, so a short log never scrolls out of sight. The window keeps the title bar, the log
// and the input line in the top `height` pixels; the hint and error panes hang below them only while
// the autocomplete has candidates or errors.
//
// The log keeps every result until the clear command empties it, up to kMaxLogEntries (the oldest
// go first), so a console fed without end (standard input, a macro) cannot grow it without bound.
//
// Ownership: the panes and the storage belong to the console (DevConsole::Keep), so they go with it,
// together with the listeners they hold on it.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Console/DevConsole.h"
#include "Game/Console/Suggestions.h"
#include "Game/Core/GameBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct TextAsset;
struct GUISkin;
struct GUIStyle;
} // namespace RazezAraruz

namespace Game
{
struct ConsoleRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const ConsoleRect&) const = default;
};

// The rectangle moved in by dx and dy on each side.
ConsoleRect InsetRect(ConsoleRect r, float dx, float dy);

// What the styles measure from the skin: the row of a text field, a label's line, a text field's
// vertical padding and margin, the scrollbar's width.
struct ConsoleMetrics
{
    float rowHeight = 22.0f;
    float lineHeight = 16.0f;
    float verticalPadding = 6.0f;
    float scrollbarWidth = 15.0f;
};

// The measures of a skin: the vertical scroll bar's fixed width, the label's line height, the text
// field's vertical padding plus margin, and its line height plus that.
ConsoleMetrics MeasureConsoleMetrics(RazezAraruz::GUISkin* skin);

// What every pane of the window keeps of where it was last drawn: OnResize runs whenever the whole
// pixels of its size change, Init before its first draw.
struct ConsolePane
{
    std::int32_t lastWidth = -1;
    std::int32_t lastHeight = -1;
    bool initialized = false;
};

struct ConsoleLayout
{
    ConsoleRect title;
    ConsoleRect log;
    ConsoleRect input;
    ConsoleRect hint;
    ConsoleRect errors;
    bool drawTitle = false;
    bool drawHint = false;
    bool drawErrors = false;
};

struct ConsoleLogEntry
{
    CommandStatus status = CommandStatus::Info;
    std::u16string text;
    float height = 0.0f;
    bool dirty = true;
    // "[Status] text".
    std::string Describe() const;
};

class ConsoleLogPane : public ConsolePane
{
public:
    static constexpr std::size_t kMaxLogEntries = 2000;

    void Add(CommandResult* result);
    void Clear() { m_Entries.clear(); }
    const std::vector<ConsoleLogEntry>& Entries() const { return m_Entries; }
    std::vector<ConsoleLogEntry>& MutableEntries() { return m_Entries; }
    // Whether a result arrived since the last call (the log then scrolls to its end).
    bool TakeScrollToEnd();
    // A wheel step of deltaY lines (10 pixels each), the offset kept within the content below the view
    // (0 when the content fits), so a wheel on a short log cannot scroll its lines out of sight.
    void ScrollByWheel(float deltaY, float viewHeight);
    // The sum of the entries' heights, as last measured.
    float ContentHeight() const { return m_ContentHeight; }
    void SetContentHeight(float height) { m_ContentHeight = height; }
    float Offset() const { return m_Offset; }
    void SetOffset(float offset) { m_Offset = offset; }

    ConsoleRect scrollbar;

private:
    std::vector<ConsoleLogEntry> m_Entries;
    bool m_ScrollToEnd = false;
    float m_Offset = 0.0f;
    float m_ContentHeight = 0.0f;
};

class ConsoleInputPane : public ConsolePane
{
public:
    explicit ConsoleInputPane(std::u16string caption) : m_Caption(std::move(caption)) {}
    const std::u16string& Caption() const { return m_Caption; }
    void SetPendingCaret(std::int32_t caret) { m_PendingCaret = caret; }
    std::int32_t PendingCaret() const { return m_PendingCaret; }
    // The caret a console move left for the text field, once; -1 when there is none.
    std::int32_t TakePendingCaret();
    void RequestFocus() { m_FocusRequest = true; }
    bool FocusRequested() const { return m_FocusRequest; }
    // On a repaint: whether focus should move to the field now (the request is then cleared).
    bool TakeFocusRequest();

    ConsoleRect field;
    ConsoleRect button;

private:
    std::u16string m_Caption;
    std::int32_t m_PendingCaret = -1;
    bool m_FocusRequest = false;
};

// One piece of the hint pane's second line: which of the pane's contents it shows and where.
struct HintSegment
{
    std::size_t content = 0;
    ConsoleRect rect;
};
// The segments of the second line: the argument, then the candidate's letters before the typed
// ones, the typed ones and the letters after, each placed right after the one before.
using HintSegmentRow = std::array<HintSegment, 4>;

class ConsoleHintPane : public ConsolePane
{
public:
    static constexpr std::size_t kContents = 5;

    explicit ConsoleHintPane(DevConsole* console) : m_Console(console) {}
    // From the announced suggestion and the autocomplete's enumerator.
    void Refresh(const Suggestion* suggestion);
    // 0: the command's usage and help (or the name under the caret); 1: the argument's name and type;
    // 2 to 4: the candidate's letters before the typed ones, the typed ones, the letters after.
    const std::u16string& Content(std::size_t index) const { return m_Contents.at(index); }
    bool Dirty() const { return m_Dirty; }
    void MarkDirty() { m_Dirty = true; }
    // Whether the contents changed since the last call (the segments are then laid out again).
    bool TakeDirty();
    float GetHeight(const ConsoleMetrics& metrics) const;

    static constexpr std::size_t kSegments = std::tuple_size_v<HintSegmentRow>;
    ConsoleRect line1;
    ConsoleRect line2;
    HintSegmentRow segments{{{1, {}}, {2, {}}, {3, {}}, {4, {}}}};

private:
    DevConsole* m_Console;
    std::array<std::u16string, kContents> m_Contents;
    bool m_Dirty = true;
};

// Produces the text of one kind of line error; false (and no text) for any other kind.
using SuggestionFormatter = std::function<bool(const LineError& error, std::u16string& text)>;

class ConsoleErrorPane : public ConsolePane
{
public:
    explicit ConsoleErrorPane(DevConsole* console);
    // The text of the autocomplete's first error: the first formatter that accepts it, else the error's
    // own text form; empty without errors.
    std::u16string Text() const;
    float GetHeight(const ConsoleMetrics& metrics) const;
    const std::vector<SuggestionFormatter>& Formatters() const { return m_Formatters; }

    ConsoleRect rect;

private:
    DevConsole* m_Console;
    std::vector<SuggestionFormatter> m_Formatters;
};

struct ConsoleKeyBinding
{
    std::vector<std::int32_t> keys;
    std::function<void()> action;
};

class ConsoleKeys
{
public:
    static constexpr std::int32_t kKeyUpEvent = 5;

    std::vector<std::int32_t> toggleKeys{96};
    std::vector<std::int32_t> submitKeys{13};
    std::vector<std::int32_t> completeKeys{9};
    std::vector<std::int32_t> previousKeys{273};
    std::vector<std::int32_t> nextKeys{274};

    void Bind(std::vector<std::int32_t> keys, std::function<void()> action);
    const std::vector<ConsoleKeyBinding>& Bindings() const { return m_Bindings; }
    // For a key-up event of a bound key: every binding of the key runs, in order; true when one did
    // (the event is then used).
    bool Dispatch(std::int32_t eventType, std::int32_t keyCode);

private:
    std::vector<ConsoleKeyBinding> m_Bindings;
};

// The window's panes and keys, kept by the console.
struct ConsoleWindowView
{
    explicit ConsoleWindowView(DevConsole* console);
    ~ConsoleWindowView();
    ConsoleWindowView(const ConsoleWindowView&) = delete;
    ConsoleWindowView& operator=(const ConsoleWindowView&) = delete;

    DevConsole* console;
    ConsoleKeys keys;
    ConsoleLogPane log;
    ConsoleHintPane hint;
    ConsoleInputPane input;
    ConsoleErrorPane errors;
    ConsolePane titlePane;
    // The panes' rectangles of the last visible pass.
    ConsoleLayout drawnLayout;

private:
    std::size_t m_OutputTicket = 0;
    std::size_t m_CaretTicket = 0;
    std::size_t m_SuggestionTicket = 0;
};

// The window's styles, made from the skin current on the first visible pass: the background a copy
// of the skin's "box", the text a copy of its "label", and the title, input, dim, strong and
// per-status styles copies of the text style in their own colours, font styles and alignments.
struct ConsoleStyles : scripting::Object
{
    SCRIPTING_OBJECT(ConsoleStyles, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/ConsoleStyles.members.inc"

    static ConsoleStyles* New();
    // The styles from the skin; a null skin (none could be made) builds nothing.
    void Build(RazezAraruz::GUISkin* skin);
    ConsoleMetrics Metrics() const;
    // The style of the status (the text style for a value outside the table).
    RazezAraruz::GUIStyle* StatusStyle(CommandStatus status);
};

struct ConsoleWindow : GameBehaviour
{
    SCRIPTING_OBJECT(ConsoleWindow, GameBehaviour)

    static constexpr std::u16string_view kLanguage = u"English";
    static constexpr std::u16string_view kTitle = u"Developer console";
    static constexpr const char* kInputControlName = "ConsoleInput";

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/ConsoleWindow.members.inc"

    // The panes' rectangles on a screen of that width, with the skin's measures.
    ConsoleLayout Layout(float screenWidth, const ConsoleMetrics& metrics);

    // Null before the initialization.
    ConsoleWindowView* View()
    {
        return reinterpret_cast<ConsoleWindowView*>(m_View);
    }
};

inline DevConsole* ConsoleWindow::get_Console()
{
    return m_Console;
}
inline bool ConsoleWindow::get_Visible()
{
    return m_Visible;
}

struct WindowCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(WindowCommand, ConsoleCommand)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/WindowCommand.members.inc"

    void ConstructForWindow(ConsoleWindow* window, ConsoleText name, ConsoleText help);
};

// Empties the window's log; answers nothing.
struct ClearOutputCommand : WindowCommand
{
    SCRIPTING_OBJECT(ClearOutputCommand, WindowCommand)

    static ClearOutputCommand* New(ConsoleWindow* window);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/ClearOutputCommand.members.inc"
};
} // namespace Game
