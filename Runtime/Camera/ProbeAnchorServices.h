#pragma once
// The seam through which renderers count their probe anchors: the renderer component adds one
// reference for its anchor transform when it enters the renderer scene and drops it when it leaves;
// the reflection-probe anchor cache above installs the table while it exists. Without one the
// references go nowhere. The render-node preparation asks the cache to bring its anchor positions up
// to date before it reads them. Main thread only.

#include <cstdint>

struct ProbeAnchorServices
{
    // The transform's instance ID; 0 is never passed.
    void (*addAnchor)(int32_t anchorID) = nullptr;
    void (*removeAnchor)(int32_t anchorID) = nullptr;
    // Resolves pending anchors and takes the positions of the anchors that moved.
    void (*updateAnchors)() = nullptr;
};

// Null removes the table. The table must outlive its installation.
void SetProbeAnchorServices(const ProbeAnchorServices* services);
const ProbeAnchorServices* GetProbeAnchorServices();

// Forward to the installed table; nothing for anchor 0 or without a table.
void ProbeAnchorAddReference(int32_t anchorID);
void ProbeAnchorRemoveReference(int32_t anchorID);
// Brings the cached anchor positions up to date; nothing without a table or off the main thread.
void ProbeAnchorUpdateAll();
