#pragma once
// The colour gamut the player outputs in: the first entry of the player settings' colour-gamut list
// that the device supports, 0 (sRGB) when none is. Gamut 0 is always supported; gamut 3 (wide colour)
// only when the operating system can show it and the graphics caps report wide-gamut surfaces
// (hasWideColorGamut); every other gamut never. The platform layer and the Metal device ask whether
// the active gamut is 3.
//
// The answer is kept and recomputed only when the time manager's frame counter has changed since
// the last call (without a frame counter, every call recomputes). The player settings and the time
// manager live above the graphics floor, so the engine's start-up installs what reads them
// (SetColorGamutSettingsSources); the platform layer installs the operating-system check. Either
// left out answers "none": an empty list, no frame counter, no wide colour.
//
// Threads: main thread.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kColorGamutSRGB = 0;
inline constexpr int32_t kColorGamutWide = 3;

// The player settings' list (false when there are none) and the time manager's frame counter (false
// without a time manager).
using ColorGamutListSource = bool (*)(const int32_t*& gamuts, size_t& count);
using ColorGamutFrameSource = bool (*)(int32_t& frame);
void SetColorGamutSettingsSources(ColorGamutListSource list, ColorGamutFrameSource frame);
// Whether the operating system can show wide colour.
using ColorGamutOperatingSystemCheck = bool (*)();
void SetColorGamutOperatingSystemCheck(ColorGamutOperatingSystemCheck check);

bool PlatformSupportsColorGamut(int32_t gamut);
int32_t GetActiveColorGamut();
// Whether the active gamut is 3.
bool IsActiveColorGamutWide();
// Forgets the kept answer (the caps or the sources changed within a frame).
void ResetActiveColorGamutCache();
