#pragma once
// Connects UI::RectTransform (Runtime/Transform) with the engine areas above it: the cloning seam
// (a placed rect-transform copy is woken and its moves turned into anchored positions), the managed
// "SendReapplyDrivenProperties" call through the core scripting-class table, the player loop's
// "PostLateUpdate/UpdateRectTransform" slot, the sprite read of the defaults operation (the game
// object's sprite renderer, Runtime/Graphics/Sprite.h) and the animation binding
// (RectTransformPropertyBinding.h, made when an animation module is present at start-up). The
// engine class list registers the class through here; the class's initialise callback installs the
// seams and its clean-up removes them.
//
// Threads: main thread (start-up and shut-down).

// Registers the class; its initialise and clean-up also install and remove the engine seams.
bool RegisterRectTransformEngineClass(const char* moduleName);

// The seams alone (the class's initialise and clean-up call these).
void InstallRectTransformEngineSeams();
void RemoveRectTransformEngineSeams();
