#pragma once
// Key codes and their names. Every key state of the input manager, every button of an input axis
// and every stored key name use the codes 0-669; the name table gives each code its text ("a",
// "left ctrl", "joystick 3 button 5", ...; the empty text for unused codes), and the name-to-code
// map answers the reverse lookup the reads of stored axes make.
//
// Ownership: the table is a runtime static (label Input), built on first use; registering the
// input manager class builds it, the runtime-static shutdown walk frees it. Threads: main thread
// (the first use builds the table; afterwards lookups only read).

#include <cstdint>

inline constexpr int32_t kKeyCodeCount = 670;
inline constexpr int32_t kKeyCodeNone = 0;
inline constexpr int32_t kKeyCodeMouse0 = 323;             // "mouse 0"; "mouse 1" ... "mouse 6" follow
inline constexpr int32_t kJoystickButtonKeyCodeBase = 330; // "joystick button 0"
inline constexpr int32_t kJoystickRowCount = 17;           // row 0 is any joystick, rows 1-16 one each
inline constexpr int32_t kJoystickButtonsPerRow = 20;
inline constexpr int32_t kJoystickAxesPerRow = 28;

// The name of a code; the empty text for unused codes and codes outside 0-669.
const char* KeyCodeToName(int32_t code);
// The code of a name (exact case); 0 for null, the empty name and names not in the table.
int32_t KeyNameToCode(const char* name);
// The key code of a joystick row's button: 330 + row x 20 + button for row 0-16 and button 0-19,
// else 0.
int32_t JoystickButtonKeyCode(int32_t row, int32_t button);
// Builds the table now (the input manager's class registration); false when it cannot be made.
bool BuildKeyNameTable();
