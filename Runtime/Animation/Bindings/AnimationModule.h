#pragma once
// The animation module as shared code sees it (IAnimation): component classes register their property
// bindings through it, and they land in the generic binding registry the property binder reads.
//
// The animation area starts it when its classes join the engine class list (before any class's
// initialise callback runs, so those callbacks find it) and stops it in the clip class's clean-up.
// Main thread.

class IAnimation;

// Builds the humanoid name tables and stores the module in the IAnimation slot.
void StartAnimationModule();
// Empties the registry, releases the humanoid name tables and clears the slot when it still holds the module.
void StopAnimationModule();
// The module object (whether or not it is started).
IAnimation& GetAnimationModule();
