#pragma once
// The installs of the animation slot (SetIAnimation in ModuleInterfaces.h): what was handed to one
// module must be handed again to the next, even to one made at the address a freed one had, so a
// holder keeps the install it handed things to beside the module's address. Any thread.

#include <cstdint>

// Counts every SetIAnimation with a module other than the one the slot holds.
uint32_t GetIAnimationInstallCount();
