#pragma once

// The input kit: controller input by named actions of numbered players, the last-active controller,
// the click-sound flag and a pointer source, fed once per frame by a source (the headless host's
// scripted source; later a device layer). A kit of its own with no dependency on the engine.
//
// - Actions come from an action map (ActionMap.h): each action is a button (pressed this frame) or
//   an axis (a value in [-1, 1]). An action the map lacks is never pressed and has value 0; the first
//   query of such a name logs one warning.
// - Players: the collection holds kPlayerCount slots; a slot may be empty (player 0 may be null when
//   the configuration has no such player). In the absent mode (the kit not installed) there is no
//   collection at all: Players() answers null and nothing is ready.
// - The last-active controller: its type (ControllerType::kGamepad is 2) and its code
//   (kCodeIgnoreButtons, 20, means "ignore buttons this frame"); listeners hear every change.
// - The pointer source: down, up and drag callbacks with the press's start and current positions.
// - The input module: what an event system reads of the pointer each frame.
//
// Frames: BeginFrame replaces the frame's state with what the source reports; "pressed this frame"
// holds for the frame a button went down in. The kit keeps no state between frames beyond the held
// buttons, the controller and the pointer.
//
// Threads: main thread only (as the engine's script callbacks); no locks.

#include "InputKit/ActionMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace inputkit
{
enum class ControllerType : std::int32_t
{
    kKeyboard = 0,
    kMouse = 1,
    kGamepad = 2,
    kCustom = 3,
};

// The controller code under which readers ignore buttons for the frame.
inline constexpr std::int32_t kCodeIgnoreButtons = 20;
inline constexpr std::size_t kPlayerCount = 4;

struct ControllerState
{
    ControllerType type = ControllerType::kKeyboard;
    std::int32_t code = 0;
};

struct PointerPosition
{
    float x = 0.0f;
    float y = 0.0f;
};

// What a source reports for one frame.
struct FrameInput
{
    // Player 0's actions: the buttons down this frame (held ones included) and the axis values.
    std::vector<std::string> buttonsDown;
    std::vector<std::pair<std::string, float>> axes;
    bool controllerChanged = false;
    ControllerState controller;
    bool suppressClickSound = false;
    // The pointer this frame: pressed, and where (on release, where it was let go).
    bool pointerPressed = false;
    PointerPosition pointer;
};

class Kit;

class Player
{
public:
    Player(Kit& kit, std::int32_t id) : m_Kit(kit), m_Id(id) {}
    std::int32_t Id() const { return m_Id; }
    // True in the frame the button went down; false for an axis or an unknown action.
    bool GetButtonDown(const std::string& action) const;
    // Held this frame (went down now or earlier).
    bool GetButton(const std::string& action) const;
    // The axis value in [-1, 1]; 0 for a button or an unknown action.
    float GetAxis(const std::string& action) const;

private:
    Kit& m_Kit;
    std::int32_t m_Id;
};

class PlayerCollection
{
public:
    // The player, or null for a slot out of range or not configured.
    Player* GetPlayer(std::int32_t id) const;

private:
    friend class Kit;
    std::vector<std::unique_ptr<Player>> m_Players;
};

// The pointer source's callbacks.
struct PointerListener
{
    std::function<void(const PointerPosition& position)> onDown;
    std::function<void(const PointerPosition& start, const PointerPosition& current)> onUp;
    std::function<void(const PointerPosition& start, const PointerPosition& current)> onDrag;
};

// What the event system's input module reads of the pointer for the current frame.
struct PointerFrame
{
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    bool held = false;
    PointerPosition start;
    PointerPosition current;
};

// Listeners by handle, in the order added; the walk runs over a copy, so a listener may add or
// remove listeners while it is called.
template <class Listener>
class ListenerList
{
public:
    std::int32_t Add(Listener listener)
    {
        const std::int32_t handle = m_NextHandle++;
        m_Entries.emplace_back(handle, std::move(listener));
        return handle;
    }
    bool Remove(std::int32_t handle)
    {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (it->first == handle)
            {
                m_Entries.erase(it);
                return true;
            }
        return false;
    }
    template <class Call>
    void ForEach(Call&& call) const
    {
        const auto entries = m_Entries;
        for (const auto& entry : entries)
            call(entry.second);
    }
    void Release() { std::vector<std::pair<std::int32_t, Listener>>().swap(m_Entries); }

private:
    std::int32_t m_NextHandle = 1;
    std::vector<std::pair<std::int32_t, Listener>> m_Entries;
};

class Kit
{
public:
    using ControllerListener = std::function<void(const ControllerState&)>;

    // Installs the kit with the map (the built-in defaults for an empty text); a map that does not
    // parse is refused with its line in the log and the defaults serve. `configuredPlayers` slots of
    // the collection hold a player (0: the collection exists, every player is null).
    void Install(const std::string& actionMapJson, std::size_t configuredPlayers = 1);
    // The absent mode: no collection, nothing ready, no reader acts.
    void Uninstall();

    bool IsReady() const { return m_Installed; }
    // Null in the absent mode.
    PlayerCollection* Players() { return m_Installed ? &m_Players : nullptr; }
    const ActionMap& Map() const { return m_Map; }

    // One frame of input from the source (ignored in the absent mode).
    void BeginFrame(const FrameInput& input);
    std::uint64_t FrameCount() const { return m_Frame; }

    const ControllerState& LastActiveController() const { return m_Controller; }
    // Returns a handle for RemoveControllerListener.
    std::int32_t AddControllerListener(ControllerListener listener);
    bool RemoveControllerListener(std::int32_t handle);

    bool SuppressClickSound() const { return m_SuppressClickSound; }

    std::int32_t AddPointerListener(PointerListener listener);
    bool RemovePointerListener(std::int32_t handle);
    const PointerFrame& Pointer() const { return m_Pointer; }

private:
    friend class Player;
    bool ButtonDown(std::int32_t player, const std::string& action) const;
    bool ButtonHeld(std::int32_t player, const std::string& action) const;
    float Axis(std::int32_t player, const std::string& action) const;
    // The action when the map has it with that kind; logs one warning per unknown name.
    const Action* Find(const std::string& action, ActionKind kind) const;
    void UpdatePointer(const FrameInput& input);

    bool m_Installed = false;
    ActionMap m_Map;
    PlayerCollection m_Players;
    std::uint64_t m_Frame = 0;
    std::unordered_set<std::string> m_Held;
    std::unordered_set<std::string> m_Pressed;
    std::unordered_map<std::string, float> m_Axes;
    ControllerState m_Controller;
    bool m_SuppressClickSound = false;
    PointerFrame m_Pointer;
    ListenerList<ControllerListener> m_ControllerListeners;
    ListenerList<PointerListener> m_PointerListeners;
    mutable std::unordered_set<std::string> m_WarnedNames;
};

// The process's kit (absent until installed).
Kit& GetKit();

// Where the kit's messages go (warnings and errors); stderr until set. Not thread-safe: set once at
// start-up.
using LogSink = void (*)(bool isError, const std::string& message);
void SetLogSink(LogSink sink);
void Log(bool isError, const std::string& message);
} // namespace inputkit
