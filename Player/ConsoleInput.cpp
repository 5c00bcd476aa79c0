#include "Player/ConsoleInput.h"

#include <string>

#include "ConsoleStrings.h"
#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/ConsoleWindow.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "PlatformDependent/Linux/HostTextInput.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace
{
class StandardInputSource final : public Game::ConsoleLineSource
{
public:
    bool NextLine(std::u16string& line) override
    {
        HostLineSource::Line next;
        if (!reader->NextLine(next))
            return false;
        m_TooLong = next.tooLong;
        line = m_TooLong ? std::u16string() : Game::FromUtf8(next.text);
        return true;
    }
    bool LastLineTooLong() const override { return m_TooLong; }

    // 64 KiB, the longest line the console's text face takes.
    std::unique_ptr<HostLineSource> reader =
        GetHostTextInput().OpenStandardInput(Game::ConsoleTextFace::kMaxLineLength);

private:
    bool m_TooLong = false;
};
// The string table the data builder stored among the resources, or null.
RazezAraruz::TextAsset* BuiltStringTable()
{
    try
    {
        auto* table = RazezAraruz::Resources::Load<RazezAraruz::TextAsset>(
            scripting::StringNew(kPlayerConsoleStringsResource));
        return RazezAraruz::Object::IsAlive(table) ? table : nullptr;
    }
    catch (const scripting::ExceptionCarrier&)
    {
        return nullptr;
    }
}
} // namespace

struct PlayerConsoleInput::State
{
    scripting::GCHandle window{};
    StandardInputSource source;
    std::unique_ptr<Game::ConsoleTextFace> face;
    bool endReported = false;
};

PlayerConsoleInput::PlayerConsoleInput() : m_State(std::make_unique<State>()) {}

PlayerConsoleInput::~PlayerConsoleInput()
{
    m_State->face.reset();
    if (scripting::GCHandleIsValid(m_State->window))
        scripting::GCHandleFree(m_State->window);
}

bool PlayerConsoleInput::Start()
{
    auto* window = Game::NewObject<Game::ConsoleWindow>();
    window->Construct();
    if (RazezAraruz::TextAsset* table = BuiltStringTable())
        window->m_StringTable = table;
    else
    {
        WarningStringMsg("vantorel: the data holds no console string table ('%s'): the console uses the "
                         "table built into the player",
                         kPlayerConsoleStringsResource);
        window->m_StringTableText = scripting::StringNew(kPlayerConsoleStrings);
    }
    // Held by a handle: nothing else on the managed side refers to the window.
    m_State->window = scripting::GCHandleNew(window, false);
    if (!window->EnsureInitialized())
    {
        ErrorString("vantorel: the console on standard input could not be made");
        return false;
    }
    m_State->face = std::make_unique<Game::ConsoleTextFace>(window->get_Console(), m_State->source,
                                                            [](const std::string& line)
                                                            { PrintConsole("%s\n", line.c_str()); });
    PrintConsole("vantorel: console reading standard input\n");
    return true;
}

bool PlayerConsoleInput::Poll()
{
    if (m_State->face == nullptr)
        return false;
    m_State->source.reader->Poll();
    m_State->face->Poll();
    if (m_State->source.reader->Ended() && !m_State->endReported)
    {
        m_State->endReported = true;
        PrintConsole("vantorel: console input ended\n");
    }
    return !Ended();
}

bool PlayerConsoleInput::Ended() const
{
    return m_State->face == nullptr || m_State->source.reader->Ended();
}
