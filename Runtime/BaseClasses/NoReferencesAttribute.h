#pragma once
// The type registry's one attribute type: the classes whose objects hold no references to other
// objects (textures, meshes, scripts, the tag and resource managers, preload data). The unused-asset
// collector marks their objects and never visits them. A class carries the attribute by registering
// with NoReferencesRegistrationExtras(); InitializeAllRuntimeTypes fills the attribute's bit set.
//
// Threads: registration and the bit set follow the type registry's rules (main thread, start-up).

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

const RegisteredRuntimeTypeAttribute& GetNoReferencesAttribute();

// Registration extras that attach the attribute and nothing else.
ObjectClassRegistrationExtras NoReferencesRegistrationExtras();
