/*
 * Picks the output colour gamut from a list supplied through callbacks and remembers it for one
 * frame. GetActiveColorGamut returns the remembered answer while the frame counter is unchanged
 * and otherwise walks the list again. The setters drop that answer because it came from the
 * previous callbacks.
 */
#include "Runtime/GfxDevice/ActiveColorGamut.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
struct ColorGamutState
{
    ColorGamutListSource list = nullptr;
    ColorGamutFrameSource frame = nullptr;
    ColorGamutOperatingSystemCheck operatingSystem = nullptr;
    bool kept = false;
    int32_t keptFrame = 0;
    int32_t keptGamut = kColorGamutSRGB;
};
// Constant-initialized, so no later dynamic initialization can undo a setter called early.
constinit ColorGamutState g_State;

int32_t ComputeActiveColorGamut()
{
    const int32_t* gamuts = nullptr;
    size_t count = 0;
    if (g_State.list == nullptr || !g_State.list(gamuts, count) || gamuts == nullptr)
        return kColorGamutSRGB;
    // List order is preference order: {3, 0} gives 3 if wide colour is supported and 0 if not.
    for (size_t i = 0; i < count; ++i)
        if (PlatformSupportsColorGamut(gamuts[i]))
            return gamuts[i];
    return kColorGamutSRGB;
}
} // namespace

void SetColorGamutSettingsSources(ColorGamutListSource list, ColorGamutFrameSource frame)
{
    g_State.list = list;
    g_State.frame = frame;
    ResetActiveColorGamutCache();
}

void SetColorGamutOperatingSystemCheck(ColorGamutOperatingSystemCheck check)
{
    g_State.operatingSystem = check;
    ResetActiveColorGamutCache();
}

bool PlatformSupportsColorGamut(int32_t gamut)
{
    if (gamut == kColorGamutSRGB)
        return true;
    return gamut == kColorGamutWide && g_State.operatingSystem != nullptr && g_State.operatingSystem() &&
           GetGraphicsCaps().hasWideColorGamut;
}

int32_t GetActiveColorGamut()
{
    int32_t frame = 0;
    const bool counted = g_State.frame != nullptr && g_State.frame(frame);
    if (counted && g_State.kept && frame == g_State.keptFrame)
        return g_State.keptGamut;
    g_State.keptGamut = ComputeActiveColorGamut();
    // Without a frame counter this stores false, so the next call recomputes instead of matching
    // frame 0.
    g_State.kept = counted;
    g_State.keptFrame = frame;
    return g_State.keptGamut;
}

bool IsActiveColorGamutWide()
{
    return GetActiveColorGamut() == kColorGamutWide;
}

void ResetActiveColorGamutCache()
{
    g_State.kept = false;
}
