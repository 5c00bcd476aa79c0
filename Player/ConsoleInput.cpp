#include "Player/ConsoleInput.h"

#include <string>

#include "ConsoleStrings.h"
#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/ConsoleWindow.h"
#include "Game/Flow/GameRoot.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "PlatformDependent/iPhonePlayer/EntryPoints/DurezEntryPoints.h"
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
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        return nullptr;
    }
}
// The console window of the active scene, or null.
Game::ConsoleWindow* SceneConsoleWindow()
{
    try
    {
        auto* window = RazezAraruz::Object::FindObjectOfType<Game::ConsoleWindow>();
        return RazezAraruz::Object::IsAlive(window) ? window : nullptr;
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        return nullptr;
    }
}

// A window of the player's own, over the data's string table or the one the player carries.
Game::ConsoleWindow* OwnConsoleWindow()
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
    return window;
}
} // namespace

struct PlayerConsoleInput::State
{
    scripting::GCHandle window{};
    StandardInputSource source;
    std::unique_ptr<Game::ConsoleTextFace> face;
    bool started = false;
    bool failed = false;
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
    if (m_State->source.reader == nullptr)
    {
        ErrorString("vantorel: standard input could not be opened for the console");
        m_State->failed = true;
        return false;
    }
    m_State->started = true;
    PrintConsole("vantorel: console reading standard input\n");
    return true;
}

bool PlayerConsoleInput::AttachWindow()
{
    if (m_State->face != nullptr || m_State->failed)
        return m_State->face != nullptr;
    // The scene's window is there once the first scene is active; lines typed before then wait.
    if (DurezIsFirstSceneLoading())
        return false;
    Game::ConsoleWindow* window = SceneConsoleWindow();
    if (window != nullptr && window->EnsureInitialized())
        PrintConsole("vantorel: the console runs in the scene's console window\n");
    else
    {
        if (window != nullptr)
            WarningString("vantorel: the scene's console window could not start: the console uses a window of "
                          "its own");
        window = OwnConsoleWindow();
        if (!window->EnsureInitialized())
        {
            ErrorString("vantorel: the console on standard input could not be made");
            m_State->failed = true;
            return false;
        }
    }
    // Held by a handle: the window and its console stay while standard input feeds them, also when
    // the scene that held the window goes.
    m_State->window = scripting::GCHandleNew(window, false);
    // The game's level sessions take it as their developer console: the level's commands and the
    // ball's register with it as each level scene starts.
    Game::LevelSession::set_HostConsole(window->get_Console());
    m_State->face = std::make_unique<Game::ConsoleTextFace>(window->get_Console(), m_State->source,
                                                            [](const std::string& line)
                                                            { PrintConsole("%s\n", line.c_str()); });
    return true;
}

bool PlayerConsoleInput::Poll()
{
    // Waiting for the window, or without a console after a failure: the run goes on as without one.
    if (!m_State->started || !AttachWindow())
        return true;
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
    return m_State->face != nullptr && m_State->source.reader->Ended();
}
