#pragma once
// SDL virtual game controllers for tests and benchmarks that drive the controller layers without a
// device (SDL's joystick subsystem must be running, as the controller source starts it).
#include <SDL.h>

// Attaches a virtual gamepad with every standard axis and button and opens its joystick, which
// drives it (SDL_JoystickSetVirtualButton/Axis); null when SDL refuses (SDL_GetError says why).
inline SDL_Joystick* AttachVirtualGamepad(const char* name)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
}

// Closes an attached pad's joystick and detaches the pad, as a controller unplugged; false when
// the pad is no longer listed or SDL refuses.
inline bool DetachVirtualGamepad(SDL_Joystick* joystick)
{
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance)
            return SDL_JoystickDetachVirtual(i) == 0;
    return false;
}
