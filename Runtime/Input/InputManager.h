#pragma once
// InputManager: the global game manager (context slot 1) that turns key, mouse-button,
// mouse-movement and joystick state into named virtual axes and buttons. It holds the project's
// axes (stored as "m_Axes"), the state of every key code as three bit sets (held, pressed this
// frame, released this frame), the mouse position and deltas, and the joystick axis table. The
// platform input code and the touch-driven mouse write key, mouse and joystick state into it; the
// player loop runs ProcessInput, ResetInputAxis and InputEndFrame; managed code asks by axis or
// button name. Each axis keeps the 32-bit FNV-1a hash of its name; lookups go through a per-manager
// index of name keys (length and first bytes, no per-query hashing) and compare the full text.
//
// Several axes may share a name: GetAxis answers the largest magnitude among them, the buttons
// answer whether any of them is down.
//
// Stored axis parameters are outside input: a NaN gravity, dead zone or sensitivity reads as 0 and
// a dead zone above 0.999 is clamped to it (a dead zone of 1 would divide by zero), each logged.
//
// Main thread only.

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManagerKeyCodes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kInputManagerClassID = 13;
inline constexpr int16_t kInputManagerVersion = 2;
inline constexpr int16_t kInputAxisVersion = 3;
// Dead zones are kept below 1: the joystick mapping divides by 1 - dead.
inline constexpr float kMaximumDeadZone = 0.999f;

// The stored "type" of an axis. Stored data may hold any value; an axis of another type keeps its
// values as they are.
enum class InputAxisType : int32_t
{
    kKeyOrButton = 0,
    kMouseMovement = 1,
    kJoystickAxis = 2,
};

// 32-bit FNV-1a of the bytes, the key by which axes are found.
uint32_t InputAxisNameHash(const char* bytes, size_t length);

class InputManager;

// Counts every change of any axis's name (set, read, copied, moved, assigned); the managers' name
// indexes are made again when it moved. Main thread.
uint32_t GetInputAxisNameGeneration();
void BumpInputAxisNameGeneration();

// A member whose copies and assignments count as renames, so that InputAxis keeps its implicit
// copy and move operations and still reports every way its name can change.
struct InputAxisNameChangeMarker
{
    InputAxisNameChangeMarker() = default;
    InputAxisNameChangeMarker(const InputAxisNameChangeMarker&) { BumpInputAxisNameGeneration(); }
    InputAxisNameChangeMarker& operator=(const InputAxisNameChangeMarker&)
    {
        BumpInputAxisNameGeneration();
        return *this;
    }
};

// One virtual axis: its name, its four key codes, its kind and parameters, and its current value.
class InputAxis
{
public:
    InputAxis();
    explicit InputAxis(const char* name);

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // One frame of the axis (dt in seconds) against the manager's key, mouse and joystick state.
    void Update(const InputManager& input, float dt);
    // Value and raw value back to 0.
    void ResetValue() { m_Value = m_RawValue = 0.0f; }

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name);
    uint32_t GetNameHash() const { return m_NameHash; }
    // Recomputes the name hash (reads and the reference-remapping pass).
    void RehashName();

    const core::string& GetDescriptiveName() const { return m_DescriptiveName; }
    void SetDescriptiveName(const char* text) { m_DescriptiveName = text; }
    const core::string& GetDescriptiveNegativeName() const { return m_DescriptiveNegativeName; }
    void SetDescriptiveNegativeName(const char* text) { m_DescriptiveNegativeName = text; }

    int32_t GetPositiveButton() const { return m_PositiveButton; }
    int32_t GetNegativeButton() const { return m_NegativeButton; }
    int32_t GetAltPositiveButton() const { return m_AltPositiveButton; }
    int32_t GetAltNegativeButton() const { return m_AltNegativeButton; }
    void SetPositiveButton(int32_t code) { m_PositiveButton = code; }
    void SetNegativeButton(int32_t code) { m_NegativeButton = code; }
    void SetAltPositiveButton(int32_t code) { m_AltPositiveButton = code; }
    void SetAltNegativeButton(int32_t code) { m_AltNegativeButton = code; }

    int32_t GetJoyNum() const { return m_JoyNum; }
    void SetJoyNum(int32_t row) { m_JoyNum = row; }
    InputAxisType GetType() const { return m_Type; }
    void SetType(InputAxisType type) { m_Type = type; }
    int32_t GetAxis() const { return m_Axis; }
    void SetAxis(int32_t axis) { m_Axis = axis; }

    float GetGravity() const { return m_Gravity; }
    float GetDeadZone() const { return m_Dead; }
    float GetSensitivity() const { return m_Sensitivity; }
    // NaN is taken as 0; the dead zone is clamped to at most 0.999. Silent: code sets these.
    void SetGravity(float gravity);
    void SetDeadZone(float dead);
    void SetSensitivity(float sensitivity);
    bool GetSnap() const { return m_Snap; }
    void SetSnap(bool snap) { m_Snap = snap; }
    bool GetInvert() const { return m_Invert; }
    void SetInvert(bool invert) { m_Invert = invert; }

    float GetValue() const { return m_Value; }
    float GetRawValue() const { return m_RawValue; }
    // For tests and tools that start an axis from a known state; kept as given.
    void SetValue(float value) { m_Value = value; }

private:
    // The stored parameters made safe (NaN to 0, dead zone clamped), logged as warnings.
    void MendStoredParameters();
    void UpdateKeys(const InputManager& input, float dt);
    void UpdateJoystick(const InputManager& input);

    core::string m_Name;
    uint32_t m_NameHash = 0;
    InputAxisNameChangeMarker m_NameChanges;
    core::string m_DescriptiveName;
    core::string m_DescriptiveNegativeName;
    int32_t m_PositiveButton = kKeyCodeNone;
    int32_t m_NegativeButton = kKeyCodeNone;
    int32_t m_AltPositiveButton = kKeyCodeNone;
    int32_t m_AltNegativeButton = kKeyCodeNone;
    int32_t m_JoyNum = 0;
    InputAxisType m_Type = InputAxisType::kKeyOrButton;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int32_t m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;
};

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(InputManager)
public:
    using KeySet = std::bitset<kKeyCodeCount>;

    // The 18 default axes, clear key states, a zero joystick table, text input off, touches
    // simulating the mouse.
    InputManager(MemLabelId label, ObjectCreationMode mode);
    ~InputManager() override;

    // Registers the class (class ID 13) and builds the key-name table. False when either fails.
    static bool RegisterInputManagerClass(const char* moduleName = "Core");

    // ResetInputAxis.
    void CheckConsistency() override;
    // Removes every axis, clears the composition string, then the default axes.
    void Reset() override;

    // ---- Axes ----

    dynamic_array<InputAxis>& GetAxes() { return m_Axes; }
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    // Appends the 15 movement, fire and jump axes, then AddSubmitCancelAxes.
    void MakeDefaultAxes();
    // Appends "Submit" (twice) and "Cancel".
    void AddSubmitCancelAxes();

    // Among the axes of that name, the value of largest magnitude (the first on a tie); 0 when no
    // axis has the name. A null name is no name.
    float GetAxis(const char* name) const;
    // The same over the raw value of key axes and the value of mouse and joystick axes.
    float GetAxisRaw(const char* name) const;
    // Any button code of any axis of that name held or pressed this frame (every type).
    bool GetButton(const char* name) const;
    // Pressed this frame, over key axes (type 0) only.
    bool GetButtonDown(const char* name) const;
    // Released this frame, over key axes (type 0) only.
    bool GetButtonUp(const char* name) const;

    // ---- Keys (codes outside 1-669 are ignored; code 0 is "no key" and never down) ----

    // Down on a key not held: pressed and held. Up on a held key: released, no longer held.
    void SetKeyState(int32_t code, bool down);
    // Held now or pressed this frame.
    bool GetKey(int32_t code) const;
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;

    // ---- Mouse ----

    float GetMousePositionX() const { return m_MousePosition[0]; }
    float GetMousePositionY() const { return m_MousePosition[1]; }
    void SetMousePosition(float x, float y);
    float GetMouseDeltaX() const { return m_MouseDelta[0]; }
    float GetMouseDeltaY() const { return m_MouseDelta[1]; }
    void SetMouseDelta(float x, float y);
    float GetMouseScrollDeltaX() const { return m_ScrollDelta[0]; }
    float GetMouseScrollDeltaY() const { return m_ScrollDelta[1]; }
    void SetMouseScrollDelta(float x, float y);

    // ---- Joysticks ----

    // Stores the value when row and axis lie in the table, else ignores it.
    void SetJoystickAxis(int32_t row, int32_t axis, float value);
    // The stored value; 0 outside the table.
    float GetJoystickAxis(int32_t row, int32_t axis) const;

    // ---- Text input and flags ----

    const core::string& GetInputString() const { return m_InputString; }
    // Characters typed this frame (cleared by InputEndFrame).
    void AppendInputString(const char* text);
    const core::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const char* text) { m_CompositionString = text; }
    float GetCompositionCursorX() const { return m_CompositionCursor[0]; }
    float GetCompositionCursorY() const { return m_CompositionCursor[1]; }
    void SetCompositionCursorPos(float x, float y);
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool on) { m_TextFieldInput = on; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool on) { m_SimulateMouseWithTouches = on; }
    // This host always reports touch support.
    bool IsTouchSupported() const { return true; }
    // Quit request and confirmation are set and cleared together; the platform layer tests them
    // after each player-loop iteration.
    void SetQuitRequested(bool requested) { m_QuitRequested = m_QuitConfirmed = requested; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    bool IsQuitConfirmed() const { return m_QuitConfirmed; }

    // ---- Per frame ----

    // Combines the joystick rows into row 0, then updates every axis with the time manager's
    // deltaTime (0 when there is none).
    void ProcessInput();
    void ProcessInput(float dt);
    // Clears the pressed and released keys, the mouse and scroll deltas and the input string.
    void InputEndFrame();
    // Every axis value, every key set, every joystick value and both deltas back to 0.
    void ResetInputAxis();

    const KeySet& GetHeldKeys() const { return m_HeldKeys; }
    const KeySet& GetPressedKeys() const { return m_PressedKeys; }
    const KeySet& GetReleasedKeys() const { return m_ReleasedKeys; }

private:
    // Calls visit(axis) for every axis with that name, in order.
    template <class Visit>
    void ForEachAxisNamed(const char* name, Visit&& visit) const;
    // One key per distinct name in a contiguous array (the name's length and its first 8 bytes, and
    // where its axes' indices lie in m_NameIndexMembers, in axis order), so a lookup scans 24 bytes
    // per distinct name and compares text only on a key match; made again when the axes moved, were
    // added or removed, or any axis name changed. Answers are those of comparing every axis's name.
    struct NameKey
    {
        uint64_t prefix;
        uint64_t length;
        uint32_t firstMember;
        uint32_t memberCount;
    };
    // False when the index could not be made (logged): lookups then compare every axis's name.
    bool UpdateNameIndex() const;
    [[gnu::noinline]] bool RebuildNameIndex() const;
    bool AnyButtonIn(const InputAxis& axis, const KeySet& keys) const;

    dynamic_array<InputAxis> m_Axes;
    mutable dynamic_array<NameKey> m_NameIndex;
    mutable dynamic_array<uint32_t> m_NameIndexMembers;
    mutable const InputAxis* m_NameIndexData = nullptr;
    mutable size_t m_NameIndexSize = 0;
    mutable uint32_t m_NameIndexGeneration = 0;
    mutable bool m_NameIndexBuilt = false;
    KeySet m_HeldKeys;
    KeySet m_PressedKeys;
    KeySet m_ReleasedKeys;
    float m_MouseDelta[2] = {0.0f, 0.0f};
    float m_ScrollDelta[2] = {0.0f, 0.0f};
    float m_MousePosition[2] = {0.0f, 0.0f};
    float m_JoystickAxes[kJoystickRowCount][kJoystickAxesPerRow] = {};
    core::string m_InputString;
    core::string m_CompositionString;
    float m_CompositionCursor[2] = {0.0f, 0.0f};
    bool m_TextFieldInput = false;
    int32_t m_IMECompositionMode = 0;
    bool m_QuitRequested = false;
    bool m_QuitConfirmed = false;
    bool m_SimulateMouseWithTouches = true;
};

// The manager in context slot 1. Only where the manager is known to exist (it asserts otherwise);
// code that may run without it uses GetInputManagerPtr.
InputManager& GetInputManager();
// The manager in context slot 1, or null when the slot is empty or holds another class.
InputManager* GetInputManagerPtr();

// ---- Joystick names (the process-wide list, label Input, made on first use) ----

// The joystick number of the name, registering it when new; -1 for null or when the list cannot
// be made.
int32_t JoystickNameToIndex(const char* name);
// One entry per registered joystick name (empty while disconnected); cleared first.
void GetJoystickNames(dynamic_array<core::string>& names);
void SetJoystickConnected(const char* name, bool connected);

// ---- Cursor ----

// The cursor record the player settings set at start-up: mode, texture instance ID and hotspot,
// with a copy as the current cursor and a changed flag.
struct CursorState
{
    int32_t mode = 0;
    int32_t textureInstanceID = 0;
    float hotspotX = 0.0f;
    float hotspotY = 0.0f;
    int32_t currentMode = 0;
    int32_t currentTextureInstanceID = 0;
    float currentHotspotX = 0.0f;
    float currentHotspotY = 0.0f;
    bool changed = false;
};

// Makes the record on first use; with a texture (instance ID not 0) stores mode 0, the texture and
// the hotspot in both copies and sets the changed flag. Without one the record is left as it is.
void SetDefaultCursor(int32_t textureInstanceID, float hotspotX, float hotspotY);
// The record; null before the first SetDefaultCursor.
const CursorState* GetCursorState();
