#pragma once
// The IMGUI module: started with the engine's modules, it makes the GUI states of the eight
// displays and the GUI manager, installs itself as the engine's IIMGUI (so script behaviours with
// OnGUI join the dispatch instead of being reported as stripped), fills the player loop's queued-event
// step and the per-display repaint slot after the cameras, and connects the managed GUI's calls. While
// the managed side is being unloaded no OnGUI runs. When the player stops (the first step of its
// clean-up) the managed GUI releases its statics (GUIUtility.ReleaseStatics), so the styles and
// events they held are collected at shut-down with their native records.
//
// Main thread only.

class GUIManager;

// Start and stop (the module callbacks run them; tests may too). StartIMGUIModule answers false
// when the module is running already.
bool StartIMGUIModule();
void StopIMGUIModule();
// Null while the module is stopped.
GUIManager* GetGUIManager();

// What the GUI's bindings keep per managed class (the content fields), dropped whenever OnGUI stops
// running (skipped for an unload, or the module stopped) because the classes may go away. The
// bindings install it when their code starts; null installs nothing.
using GUIBindingCacheReset = void (*)();
void SetGUIBindingCacheReset(GUIBindingCacheReset reset);

// The player-loop steps.
void IMGUISendQueuedEvents();
void IMGUIRepaintDisplay(int displayIndex);
