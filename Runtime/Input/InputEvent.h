#pragma once
// InputEvent: the immediate-mode GUI's event record as the input code fills it (mouse down, up,
// move, drag and the other kinds). A copy duplicates the command name; destroying frees it.
//
// Main thread.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

enum class InputEventType : int32_t
{
    kMouseDown = 0,
    kMouseUp = 1,
    kMouseMove = 2,
    kMouseDrag = 3,
    kIgnore = 11, // a fresh record
};

struct InputEvent
{
    InputEventType type = InputEventType::kIgnore;
    float mousePositionX = 0.0f;
    float mousePositionY = 0.0f;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    int32_t button = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    int32_t displayIndex = 0;
    core::string commandName; // empty: none
};

// A fresh record for the display: type 11, every other field 0, no command name.
void InputEventInit(InputEvent& event, int32_t displayIndex);
// Frees the command name and leaves a fresh record.
void InputEventDestroy(InputEvent& event);
