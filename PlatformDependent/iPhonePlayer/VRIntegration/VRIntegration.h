#pragma once
// The VR devices' look-ups of the SDK integrations an application may link in: each finds its
// integration class by name and messages it only when the class answers the selector. This
// program links neither, so by default the notifications do nothing and the plug-in loads answer
// false. A missing class or selector is no error (nothing is logged).
//
// Threads: main thread.

// "DurezGoogleVRCardboardIntegration" onVRChangedEnableStatus: with the flag.
void NotifyVRChangedEnableStatus(bool enabled);
// "DurezGoogleVRCardboardIntegration" loadPlugin:withName: with both pointers; the answer's boolValue.
bool LoadCardboardPlugin(void* entryTable, const char* const* pluginName);
// "DurezGoogleVRCardboardIntegration" setEnableTransitionView: with the flag.
void SetCardboardTransitionView(bool enabled);
// "DurezVuforiaVRIntegration" loadPlugin:withName: with both pointers; the answer's boolValue.
bool LoadVuforiaPlugin(void* entryTable, const char* const* pluginName);

// The phone VR device's names for the same three messages.
inline bool LoadGoogleVRPlugin(void* entryTable, const char* const* pluginName)
{
    return LoadCardboardPlugin(entryTable, pluginName);
}
inline void SetGoogleVRTransitionView(bool enabled) { SetCardboardTransitionView(enabled); }
inline void NotifyGoogleVREnableStatus(bool enabled) { NotifyVRChangedEnableStatus(enabled); }

inline constexpr char kCardboardIntegrationClass[] = "DurezGoogleVRCardboardIntegration";
inline constexpr char kVuforiaIntegrationClass[] = "DurezVuforiaVRIntegration";
