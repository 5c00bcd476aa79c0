/*
 * Both functions assign a default-built record, so no field keeps an earlier value.
 */
#include "Runtime/Input/InputEvent.h"

void InputEventInit(InputEvent& event, int32_t displayIndex)
{
    event = InputEvent();
    event.displayIndex = displayIndex;
}

void InputEventDestroy(InputEvent& event)
{
    event = InputEvent();
}
