#pragma once
// The engine calls of the application layer, as one table: by default the platform runtime's entry
// points (DurezStartEngineWithoutGraphics, DurezStartGraphics, DurezRequestFirstScene,
// DurezProcessInput, DurezRunFrame, the pause and focus calls, DurezHandleLowMemory, DurezShutdown).
// A host or a test may put another table in their place (an engine stand-in that records the
// calls); the layer reaches the engine only through these functions.
//
// Threads: main thread only; set the table while no application runs.

#include <cstdint>

struct DurezEngineCalls
{
    void (*startEngineWithoutGraphics)(const char* bundlePath);
    void (*startGraphics)();
    void (*requestFirstScene)();
    void (*processInput)();
    void (*runFrame)();
    void (*pause)(int32_t pause);
    void (*announcePause)();
    void (*announceResume)();
    bool (*queryPaused)();
    void (*setFocus)(bool focused);
    void (*handleLowMemory)();
    void (*shutdown)();
};

// The entry points' table.
const DurezEngineCalls& DurezEntryPointCalls();
// Null puts the entry points back. The table is copied.
void SetDurezEngineCalls(const DurezEngineCalls* calls);
const DurezEngineCalls& GetDurezEngineCalls();

inline void EngineInitNoGraphics(const char* bundlePath)
{
    GetDurezEngineCalls().startEngineWithoutGraphics(bundlePath);
}
inline void EngineInitGraphics()
{
    GetDurezEngineCalls().startGraphics();
}
inline void LoadFirstScene()
{
    GetDurezEngineCalls().requestFirstScene();
}
inline void InputUpdate()
{
    GetDurezEngineCalls().processInput();
}
inline void PlayerLoopStep()
{
    GetDurezEngineCalls().runFrame();
}
inline void PlayerSetPaused(int32_t pause)
{
    GetDurezEngineCalls().pause(pause);
}
inline void PlayerWillPause()
{
    GetDurezEngineCalls().announcePause();
}
inline void PlayerWillResume()
{
    GetDurezEngineCalls().announceResume();
}
inline bool PlayerIsPaused()
{
    return GetDurezEngineCalls().queryPaused();
}
inline void PlayerSetFocus(bool focused)
{
    GetDurezEngineCalls().setFocus(focused);
}
inline void HandleLowMemory()
{
    GetDurezEngineCalls().handleLowMemory();
}
inline void EngineCleanup()
{
    GetDurezEngineCalls().shutdown();
}
