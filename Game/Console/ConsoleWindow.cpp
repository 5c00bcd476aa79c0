/*
 * Runs the console window: its panes, key bindings, layout and the command that clears the log.
 * EnsureInitialized loads the string table, then builds the console with its file storage and a
 * ConsoleWindowView, whose listeners carry results to the log, caret moves to the input pane and
 * suggestions to the hint pane. The error pane is not notified; it reads the autocomplete's errors
 * when asked. One-shot requests are read and cleared by the Take methods. Before initialisation
 * succeeds there may be no view, so View() is checked for null.
 */
#include "Game/Console/ConsoleWindow.h"

#include <algorithm>

#include "Game/Console/BuiltInCommands.h"
#include "Game/Console/ConsoleFileStorage.h"
#include "Game/Console/ConsoleInputLine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// The hint's two fixed formats: a command's usage with its help, an argument's name with its type.
constexpr std::u16string_view kCommandHint = u"{0} - {1}";
constexpr std::u16string_view kArgumentHint = u"{0}: {1}";

// The formatter of one kind of line error: the console's text for that error.
template <class E>
SuggestionFormatter FormatterFor(DevConsole* console, std::u16string (DevConsole::*textOf)(const E&))
{
    return [console, textOf](const LineError& error, std::u16string& text)
    {
        const E* found = std::get_if<E>(&error);
        if (found == nullptr)
            return false;
        text = (console->*textOf)(*found);
        return true;
    };
}
} // namespace

// Moves each edge inwards, so sizes shrink by twice the inset: 100 by 20 with insets of 2 becomes
// 96 by 16. A zero height becomes -4, so check Layout's draw flags before using such a rectangle.
ConsoleRect InsetRect(ConsoleRect r, float dx, float dy)
{
    return ConsoleRect{r.x + dx, r.y + dy, r.width - 2.0f * dx, r.height - 2.0f * dy};
}

// ---- panes ----

std::string ConsoleLogEntry::Describe() const
{
    return ConsoleLine{status, text}.Describe();
}

void ConsoleLogPane::Add(CommandResult* result)
{
    if (result == nullptr)
        return;
    // Makes room by dropping the oldest entry, so the append below does not push the log past
    // kMaxLogEntries.
    if (m_Entries.size() >= kMaxLogEntries)
        m_Entries.erase(m_Entries.begin());
    m_Entries.push_back(ConsoleLogEntry{result->m_Status, TextOf(result->m_Text)});
    m_ScrollToEnd = true;
}

bool ConsoleLogPane::TakeScrollToEnd()
{
    const bool requested = m_ScrollToEnd;
    m_ScrollToEnd = false;
    return requested;
}

void ConsoleLogPane::ScrollByWheel(float deltaY, float viewHeight)
{
    // The max keeps the limit from going negative when the content is shorter than the view;
    // std::clamp needs a low bound no greater than the high one. With content 500 and view 200 the
    // limit is 300, so offset 290 and delta 3 give 300, not 320.
    const float limit = std::max(0.0f, m_ContentHeight - viewHeight);
    m_Offset = std::clamp(m_Offset + 10.0f * deltaY, 0.0f, limit);
}

std::int32_t ConsoleInputPane::TakePendingCaret()
{
    const std::int32_t caret = m_PendingCaret;
    m_PendingCaret = -1;
    return caret;
}

bool ConsoleInputPane::TakeFocusRequest()
{
    const bool requested = m_FocusRequest;
    m_FocusRequest = false;
    return requested;
}

// Slot 0 describes the command, slot 1 the argument, and slots 2 to 4 the suggestion in three
// pieces with the typed part in the middle. Without an enumerator nothing changes and the pane is
// not marked dirty.
void ConsoleHintPane::Refresh(const Suggestion* suggestion)
{
    SuggestionEnumerator* enumerator = m_Console->GetAutocomplete().Enumerator();
    if (enumerator == nullptr)
        return;
    const ArgumentToken& token = enumerator->Token();
    if (token.isName)
    {
        const std::u16string candidate = enumerator->Current();
        ConsoleCommand* command = m_Console->FindCommand(candidate);
        m_Contents[0] = command != nullptr
                            ? FormatComposite(kCommandHint, {command->Usage(), TextOf(command->m_Help)})
                            : token.text;
    }
    else if (const ParsedCommand* parsed = enumerator->Command())
        m_Contents[0] = parsed->nameToken.text;
    // Set before the next return, because slot 0 may have changed already.
    m_Dirty = true;
    if (suggestion == nullptr || enumerator->Command() == nullptr)
        return;
    // Without a source there is no type, and the hint then ends after the colon, as in "count: ".
    scripting::ClassRecord* type =
        enumerator->Source() != nullptr ? enumerator->Source()->TargetType() : nullptr;
    m_Contents[1] = FormatComposite(kArgumentHint, {token.name.value_or(std::u16string()),
                                                    type != nullptr ? TypeNameOf(type) : std::u16string()});
    m_Contents[2] = suggestion->candidatePrefix;
    m_Contents[3] = suggestion->typed;
    m_Contents[4] = suggestion->candidateSuffix;
}

bool ConsoleHintPane::TakeDirty()
{
    const bool dirty = m_Dirty;
    m_Dirty = false;
    return dirty;
}

float ConsoleHintPane::GetHeight(const ConsoleMetrics& metrics) const
{
    if (m_Console->GetAutocomplete().Enumerator() == nullptr)
        return 0.0f;
    // Two lines plus padding: a line height of 15 and a padding of 6 give 36. A zero line height
    // gives 0, without padding.
    const float height = 2.0f * metrics.lineHeight;
    return height > 0.0f ? height + metrics.verticalPadding : height;
}

ConsoleErrorPane::ConsoleErrorPane(DevConsole* console) : m_Console(console)
{
    // Each formatter accepts one error type. A type without an entry here falls through to
    // DescribeLineError in Text.
    m_Formatters = {FormatterFor(console, &DevConsole::MissingArgumentsText),
                    FormatterFor(console, &DevConsole::UnknownParameterText),
                    FormatterFor(console, &DevConsole::TooManyArgumentsText),
                    FormatterFor(console, &DevConsole::NoConverterText),
                    FormatterFor(console, &DevConsole::ConversionText),
                    FormatterFor(console, &DevConsole::ParseErrorText)};
}

std::u16string ConsoleErrorPane::Text() const
{
    const std::vector<LineError>& errors = m_Console->GetAutocomplete().Errors();
    if (errors.empty())
        return std::u16string();
    std::u16string text;
    for (const SuggestionFormatter& formatter : m_Formatters)
        if (formatter(errors.front(), text))
            return text;
    return FromUtf8(DescribeLineError(errors.front()));
}

float ConsoleErrorPane::GetHeight(const ConsoleMetrics& metrics) const
{
    return m_Console->GetAutocomplete().Errors().empty() ? 0.0f : metrics.rowHeight;
}

void ConsoleKeys::Bind(std::vector<std::int32_t> keys, std::function<void()> action)
{
    m_Bindings.push_back(ConsoleKeyBinding{std::move(keys), std::move(action)});
}

// Acts on key-up events alone. Each binding that lists the key runs, in the order bound, and the
// answer is true even when the binding has no action.
bool ConsoleKeys::Dispatch(std::int32_t eventType, std::int32_t keyCode)
{
    if (eventType != kKeyUpEvent)
        return false;
    bool used = false;
    // A copy: an action may bind further keys.
    const std::vector<ConsoleKeyBinding> bindings = m_Bindings;
    for (const ConsoleKeyBinding& binding : bindings)
        for (std::int32_t key : binding.keys)
            if (key == keyCode)
            {
                used = true;
                if (binding.action)
                    binding.action();
                // Leaves only the key list: a key listed twice runs its binding once, and later
                // bindings still get their turn.
                break;
            }
    return used;
}

ConsoleWindowView::ConsoleWindowView(DevConsole* console)
    : console(console), hint(console), input(console->Text(ConsoleText::InputLabel)), errors(console)
{
    m_OutputTicket = console->AddOutputListener([this](CommandResult* result) { log.Add(result); });
    m_CaretTicket =
        console->InputLine().CaretMoved().Add([this](std::int32_t caret) { input.SetPendingCaret(caret); });
    Autocomplete& complete = console->GetAutocomplete();
    m_SuggestionTicket = complete.SuggestionChanged().Add([this](const Suggestion* s) { hint.Refresh(s); });
    // The listener hears only later changes, so the current suggestion is fetched here.
    hint.Refresh(complete.Current());
}

// The three listeners capture this, so each is removed by its ticket. The console must still be
// alive here.
ConsoleWindowView::~ConsoleWindowView()
{
    console->RemoveOutputListener(m_OutputTicket);
    console->InputLine().CaretMoved().Remove(m_CaretTicket);
    console->GetAutocomplete().SuggestionChanged().Remove(m_SuggestionTicket);
}

// ---- the window ----

void ConsoleWindow::Construct()
{
    m_Height = 400.0f;
    m_Echo = true;
    m_ShowTitle = true;
    m_ShowHint = true;
    m_ShowErrors = true;
    m_RegisterBuiltIns = true;
    m_Visible = false;
}

void ConsoleWindow::Start()
{
    EnsureInitialized();
}

// Success and failure through fail() are both remembered: later calls return at once, and such a
// failure is logged a single time.
bool ConsoleWindow::EnsureInitialized()
{
    if (m_Initialized)
        return true;
    if (m_InitializationFailed)
        return false;
    auto fail = [this](const std::string& message)
    {
        m_InitializationFailed = true;
        RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
        return false;
    };
    std::u16string tableText;
    if (m_StringTable != nullptr)
        tableText = TextOf(m_StringTable->get_text());
    else if (m_StringTableText != nullptr)
        tableText = TextOf(m_StringTableText);
    else
        return fail("The console window has no string table.");
    ConsoleStringTable strings;
    if (!strings.Load(kLanguage, tableText))
        return fail("The console window's string table does not load.");
    m_Styles = ConsoleStyles::New();
    const std::string folder =
        m_StorageFolder != nullptr ? Utf8Of(m_StorageFolder) : DefaultConsoleStorageFolder();
    auto storage = std::make_shared<FileConsoleStorage>(folder);
    m_Console = DevConsole::New(strings, storage.get());
    // New was given a plain pointer; this gives the console a share in the storage, which would
    // otherwise end with the local.
    m_Console->Keep(storage);
    if (m_RegisterBuiltIns)
        RegisterBuiltInCommands(m_Console);
    auto view = std::make_shared<ConsoleWindowView>(m_Console);
    // Kept as a number, so this field owns nothing: the share passed to Keep is what holds the
    // view after this method returns.
    m_View = reinterpret_cast<std::intptr_t>(view.get());
    m_Console->Keep(view);
    // Must come after m_Console is set, since ConstructForWindow refuses a window without a
    // console.
    m_Console->RegisterCommand(ClearOutputCommand::New(this));
    m_Initialized = true;
    return true;
}

void ConsoleWindow::ToggleVisible()
{
    m_Visible = !m_Visible;
    if (m_Visible && View() != nullptr)
        View()->input.RequestFocus();
}

// m_Height covers title, log and input; hint and errors lie below it. With height 400, rows of 20
// and a title, the log starts at 20 and is 360 high, the input starts at 380 and the hint at 400,
// each before the inset of 2.
ConsoleLayout ConsoleWindow::Layout(float screenWidth, const ConsoleMetrics& metrics)
{
    ConsoleLayout layout;
    ConsoleWindowView* view = View();
    const float h = m_Height;
    const float t = m_ShowTitle ? metrics.rowHeight : 0.0f;
    const float l = h;
    const float i = metrics.rowHeight;
    const float n = m_ShowHint && view != nullptr ? view->hint.GetHeight(metrics) : 0.0f;
    const float e = m_ShowErrors && view != nullptr ? view->errors.GetHeight(metrics) : 0.0f;
    layout.title = InsetRect(ConsoleRect{0.0f, 0.0f, screenWidth, t}, 2.0f, 2.0f);
    layout.log = InsetRect(ConsoleRect{0.0f, t, screenWidth, l - t - i}, 2.0f, 2.0f);
    layout.input = InsetRect(ConsoleRect{0.0f, l - i, screenWidth, i}, 2.0f, 2.0f);
    layout.hint = InsetRect(ConsoleRect{0.0f, l, screenWidth, n}, 2.0f, 2.0f);
    layout.errors = InsetRect(ConsoleRect{0.0f, l + n, screenWidth, e}, 2.0f, 2.0f);
    layout.drawTitle = m_ShowTitle;
    // A pane with nothing to show has height 0 and is not drawn; its inset rectangle has a
    // negative height.
    layout.drawHint = n > 1.0f && m_ShowHint;
    layout.drawErrors = e > 1.0f && m_ShowErrors;
    return layout;
}

void WindowCommand::ConstructForWindow(ConsoleWindow* window, ConsoleText name, ConsoleText help)
{
    if (window == nullptr || window->m_Console == nullptr)
        scripting::RaiseArgumentNull("window");
    ConstructFromTexts(window->m_Console, name, help, false);
    m_Window = window;
}

ClearOutputCommand* ClearOutputCommand::New(ConsoleWindow* window)
{
    ClearOutputCommand* command = NewObject<ClearOutputCommand>();
    command->ConstructForWindow(window, ConsoleText::WindowCommandName, ConsoleText::WindowCommandHelp);
    return command;
}

CommandResult* ClearOutputCommand::Run()
{
    if (m_Window != nullptr && m_Window->View() != nullptr)
        m_Window->View()->log.Clear();
    // ConsoleLogPane::Add skips a null result, so passing this one on would not put a line back
    // into the cleared log.
    return nullptr;
}
} // namespace Game

namespace Game
{
// The member list is included twice, here to define the members and below inside SCRIPTING_CLASS
// to register them, so a change to the .inc reaches both. The two command classes follow the same
// pattern.
#define SCRIPTING_MEMBERS_DEFINE ConsoleWindow
#include "Game/Console/ConsoleWindow.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ConsoleWindow, Game::kGameNamespace, "ConsoleWindow", Game::kGameImageName)
{
    using Game::ConsoleWindow;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/ConsoleWindow.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE WindowCommand
#include "Game/Console/WindowCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::WindowCommand, Game::kGameNamespace, "WindowCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/WindowCommand.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ClearOutputCommand
#include "Game/Console/ClearOutputCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ClearOutputCommand, Game::kGameNamespace, "ClearOutputCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/ClearOutputCommand.members.inc"
}
