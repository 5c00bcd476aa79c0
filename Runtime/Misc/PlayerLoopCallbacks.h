#pragma once
// The callbacks the player loop installs itself (script updates, time, input, rendering of the frame
// and presenting) and the frame-rendering sequence behind "PostLateUpdate/FinishFrameRendering".
// Each callback reaches its manager or service through its getter and does nothing while that is
// absent (a manager slot the data left empty, a device not created yet).
//
// Rendering is on while the frame-rendering flag is set (the host sets it before each iteration);
// the batch flag is the command line's batch mode, the opposite of frame rendering on this host.
//
// Threads: main thread only.

#include <cstdint>

// Installs the loop's own callbacks into their slots; the other slots are left as they are. The
// last step of the engine's initialisation.
void RegisterPlayerLoopCallbacks();

// True while a scripting domain is loaded: the loop's managed calls run only then.
bool IsPlayerLoopScriptingAvailable();

// Frame-rendering flag, initially true.
void SetFrameRenderingEnabled(bool enabled);
bool IsFrameRenderingEnabled();

class GfxDevice;

// A device that reports itself restored but is still lost is asked this many times in one frame,
// then the frame is skipped (rather than asking forever).
inline constexpr int kMaxGfxDeviceRestoreAttempts = 8;

// The first step of rendering a frame: while the device reports itself lost, asks it to restore
// itself. False, with the line "Skipped rendering frame because GfxDevice is in invalid state
// (device lost)", when a restore fails or the device is still lost after a bounded number of
// restores that claimed success.
bool RestoreGfxDeviceForRendering(GfxDevice& device);
// Frames skipped in a row because the device stayed lost (0 once a frame renders again).
uint32_t GetConsecutiveSkippedRenderFrames();

// Renders every active display; with `presentNow` ends the device frame and presents at once. A lost
// device that cannot be restored skips the frame with a log line.
void PlayerRenderFrame(bool presentNow);

// Present notification hook: called with true before and false after each present.
using PresentNotificationHook = void (*)(bool beforePresent);
void SetPresentNotificationHook(PresentNotificationHook hook);

// Presents through the device (with the notification hook around it) and clears the present-pending
// flag.
void PresentFrame();
// With query 1 presents; with query 0 presents only before the first present happened; other values
// do not present. Clears the first-present flag.
void PresentFrameIfNeeded(int presentQuery);

// Set when a frame was rendered, cleared by a present (initially true).
bool IsPresentPending();
// True until the first PresentFrameIfNeeded.
bool IsFirstPresentPending();
// Puts the present state back to the start-up values (engine clean-up and tests).
void ResetPlayerLoopFrameState();
