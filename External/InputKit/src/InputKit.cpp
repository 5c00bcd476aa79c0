/*
 * Keeps the state of one controller source and answers queries about it by action name. Each
 * BeginFrame compares the new report with the stored state to work out presses, drags and
 * releases, stores the result and calls the listeners. Player objects hold no input of their own:
 * they pass their id to the kit, which answers for player 0 only. Names from the source and from
 * queries go through the same lookup in the action map, so both follow the same rules for kind and
 * warnings. Install must come before frames, and it resets whatever was there.
 */
#include "InputKit/InputKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace inputkit
{
namespace
{
LogSink g_LogSink = nullptr;

float ClampAxis(float value)
{
    // NaN is handled first because its comparisons are all false, so std::clamp would hand it back
    // unchanged.
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}
} // namespace

void SetLogSink(LogSink sink)
{
    g_LogSink = sink;
}

void Log(bool isError, const std::string& message)
{
    if (g_LogSink != nullptr)
        g_LogSink(isError, message);
    else
        std::fprintf(stderr, "%s: %s\n", isError ? "error" : "warning", message.c_str());
}

Kit& GetKit()
{
    static Kit kit;
    return kit;
}

// ---- Player ----

bool Player::GetButtonDown(const std::string& action) const
{
    return m_Kit.ButtonDown(m_Id, action);
}

bool Player::GetButton(const std::string& action) const
{
    return m_Kit.ButtonHeld(m_Id, action);
}

float Player::GetAxis(const std::string& action) const
{
    return m_Kit.Axis(m_Id, action);
}

Player* PlayerCollection::GetPlayer(std::int32_t id) const
{
    // The sign is tested before the cast to an unsigned type. A slot inside the range can still
    // yield null when no player was configured for it.
    if (id < 0 || static_cast<std::size_t>(id) >= m_Players.size())
        return nullptr;
    return m_Players[static_cast<std::size_t>(id)].get();
}

// ---- Kit ----

void Kit::Install(const std::string& actionMapJson, std::size_t configuredPlayers)
{
    // Installing again starts from nothing: listeners, held buttons and the frame count are
    // dropped, and Player pointers obtained earlier dangle. Listeners therefore have to be added
    // after Install.
    Uninstall();
    // The defaults go in first, so a refused text needs no further step to fall back.
    m_Map = DefaultActionMap();
    if (!actionMapJson.empty())
    {
        std::string error;
        ActionMap parsed;
        if (ParseActionMap(actionMapJson, parsed, error))
            m_Map = std::move(parsed);
        else
            Log(true, "InputKit: the action map was refused (" + error + "); the built-in actions serve.");
    }
    m_Players.m_Players.clear();
    // The collection has kPlayerCount slots whatever was asked for. With 2 configured, slots 0 and
    // 1 hold players and 2 and 3 are null; a larger number than kPlayerCount fills all four.
    for (std::size_t i = 0; i < kPlayerCount; ++i)
        m_Players.m_Players.push_back(i < configuredPlayers ? std::make_unique<Player>(*this, static_cast<std::int32_t>(i))
                                                            : nullptr);
    m_Installed = true;
}

void Kit::Uninstall()
{
    // Everything goes, storage included: the absent kit holds no memory.
    m_Installed = false;
    // Swapping with an empty temporary frees the buffer, which clear() on a vector would keep.
    std::vector<std::unique_ptr<Player>>().swap(m_Players.m_Players);
    m_Map = ActionMap{};
    m_Frame = 0;
    std::unordered_set<std::string>().swap(m_Held);
    std::unordered_set<std::string>().swap(m_Pressed);
    std::unordered_map<std::string, float>().swap(m_Axes);
    m_Controller = ControllerState{};
    m_SuppressClickSound = false;
    m_Pointer = PointerFrame{};
    m_ControllerListeners.Release();
    m_PointerListeners.Release();
    std::unordered_set<std::string>().swap(m_WarnedNames);
}

void Kit::BeginFrame(const FrameInput& input)
{
    if (!m_Installed)
        return;
    ++m_Frame;
    std::unordered_set<std::string> held;
    m_Pressed.clear();
    // m_Held still describes the previous frame here, and a press is a name that is down now but
    // missing from it. Reports of {Confirm} and then {Confirm, Back} give the presses {Confirm}
    // and then {Back}. Replacing m_Held before this loop would lose every press.
    for (const std::string& name : input.buttonsDown)
    {
        const Action* action = Find(name, ActionKind::kButton);
        if (action == nullptr)
            continue;
        held.insert(name);
        if (m_Held.count(name) == 0)
            m_Pressed.insert(name);
    }
    m_Held = std::move(held);
    m_Axes.clear();
    // Axes not reported this frame read 0, since the table was just cleared. If a name is reported
    // twice, the later value wins.
    for (const auto& [name, value] : input.axes)
        if (Find(name, ActionKind::kAxis) != nullptr)
            m_Axes[name] = ClampAxis(value);
    m_SuppressClickSound = input.suppressClickSound;
    // Buttons, axes and the click-sound flag are already those of the new frame when these
    // listeners run, but Pointer() still shows the previous one.
    if (input.controllerChanged)
    {
        m_Controller = input.controller;
        m_ControllerListeners.ForEach([&](const ControllerListener& listener) {
            if (listener)
                listener(m_Controller);
        });
    }
    UpdatePointer(input);
}

void Kit::UpdatePointer(const FrameInput& input)
{
    // Read before m_Pointer is overwritten below; press, release and drag all depend on the
    // previous frame.
    const bool wasHeld = m_Pointer.held;
    PointerFrame frame;
    frame.held = input.pointerPressed;
    frame.current = input.pointer;
    frame.pressedThisFrame = input.pointerPressed && !wasHeld;
    frame.releasedThisFrame = !input.pointerPressed && wasHeld;
    // The start is carried forward until the next press, so a release still knows where its press
    // began.
    frame.start = frame.pressedThisFrame ? input.pointer : m_Pointer.start;
    // A drag needs the pointer down in both frames and a changed position. Moving in the same
    // frame as the release gives only an up.
    const bool moved = wasHeld && input.pointerPressed &&
                       (input.pointer.x != m_Pointer.current.x || input.pointer.y != m_Pointer.current.y);
    // Stored before the callbacks, so a listener that reads Pointer() sees the same frame it is
    // told about.
    m_Pointer = frame;
    m_PointerListeners.ForEach([&](const PointerListener& listener) {
        if (m_Pointer.pressedThisFrame && listener.onDown)
            listener.onDown(m_Pointer.current);
        else if (moved && listener.onDrag)
            listener.onDrag(m_Pointer.start, m_Pointer.current);
        else if (m_Pointer.releasedThisFrame && listener.onUp)
            listener.onUp(m_Pointer.start, m_Pointer.current);
    });
}

std::int32_t Kit::AddControllerListener(ControllerListener listener)
{
    // Both lists number their handles from 1 on their own, so a handle is only meaningful to the
    // list that issued it. Numbers are not reused after an uninstall.
    return m_ControllerListeners.Add(std::move(listener));
}

bool Kit::RemoveControllerListener(std::int32_t handle)
{
    return m_ControllerListeners.Remove(handle);
}

std::int32_t Kit::AddPointerListener(PointerListener listener)
{
    return m_PointerListeners.Add(std::move(listener));
}

bool Kit::RemovePointerListener(std::int32_t handle)
{
    return m_PointerListeners.Remove(handle);
}

const Action* Kit::Find(const std::string& name, ActionKind kind) const
{
    const Action* action = m_Map.Find(name);
    if (action == nullptr)
    {
        // insert reports whether the name was new, which limits the warning to one per name until
        // Uninstall clears the set. A known name of the wrong kind gives null below without a
        // warning.
        if (m_WarnedNames.insert(name).second)
            Log(false, "InputKit: the action map has no action \"" + name + "\"; it is never pressed and reads 0.");
        return nullptr;
    }
    return action->kind == kind ? action : nullptr;
}

bool Kit::ButtonDown(std::int32_t player, const std::string& action) const
{
    // The player test comes before Find, so a query for another player returns false without
    // logging anything about the name.
    return m_Installed && player == 0 && Find(action, ActionKind::kButton) != nullptr && m_Pressed.count(action) != 0;
}

bool Kit::ButtonHeld(std::int32_t player, const std::string& action) const
{
    return m_Installed && player == 0 && Find(action, ActionKind::kButton) != nullptr && m_Held.count(action) != 0;
}

float Kit::Axis(std::int32_t player, const std::string& action) const
{
    if (!m_Installed || player != 0 || Find(action, ActionKind::kAxis) == nullptr)
        return 0.0f;
    const auto it = m_Axes.find(action);
    // An axis that the map has but the source did not report this frame is simply at rest.
    return it != m_Axes.end() ? it->second : 0.0f;
}
} // namespace inputkit
