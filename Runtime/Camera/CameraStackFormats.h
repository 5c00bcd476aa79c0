#pragma once
// What camera stacks and image filters choose their textures by: the multi-sample count of the
// current quality level, the graphics tier's settings and the colour format of intermediate
// textures. Read on each call from the quality settings, the graphics settings and the device's
// capabilities. Threads: main thread only.

struct TierGraphicsSettings;

// The current quality level's anti-aliasing clamped to 1..8; 1 without multi-sampling support or
// without quality settings.
int GetQualityMSAASamples();
// The graphics settings' row for the device's active tier (all zero without graphics settings).
const TierGraphicsSettings& GetCurrentTierGraphicsSettings();
// The colour format of intermediate textures: a half-float (or packed-float, tier HDR mode 2)
// format when HDR is asked for and allowed by the tier; else the 10-bit format unless `skip8`;
// else the default format.
int ChooseIntermediateColorFormat(bool hdr, bool deferred, bool skip8);
