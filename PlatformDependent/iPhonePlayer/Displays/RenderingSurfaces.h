#pragma once
// What the application layer asks of the engine about the surfaces it makes for each display: the
// rendering APIs the build allows, the settings that shape a surface (target resolution,
// anti-aliasing, colour space and gamut, depth buffer, framebuffer-only), the optional present hook,
// and the creation, update and destruction of a display's colour and depth render surfaces.
//
// Rendering-API codes: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal (the engine's renderers 8, 11 and 16).
// The settings read the player, build and quality settings when they are loaded and answer their
// defaults otherwise. A wide-colour display is the application layer's to report
// (DurezSetWideColorDisplay); this host has none.
//
// Threads: main thread, like every entry point of the application layer.

#include <cstdint>

struct RenderSurfaceBase;

enum class DurezRenderingAPI : int32_t
{
    kNone = 0,
    kOpenGLES2 = 2,
    kOpenGLES3 = 3,
    kMetal = 4,
};

// The build's graphics-API list as rendering-API codes, in order, at most `capacity` list entries
// considered; unknown codes are skipped; a list that names none of the three gives the single
// code 2. The count written (0 for a capacity below 1 or a null array).
int32_t DurezGetRenderingAPIs(int32_t capacity, int32_t* out);
// The application layer's choice (its source installed by DurezSetSelectedRenderingAPISource); with
// no source, the API of the current device's renderer, kNone without a device.
using DurezSelectedRenderingAPISource = DurezRenderingAPI (*)();
void DurezSetSelectedRenderingAPISource(DurezSelectedRenderingAPISource source);
DurezRenderingAPI DurezGetSelectedRenderingAPI();
// Waits for the current device's GPU work (before the interface rotates); nothing without a device.
void DurezFinishRendering();

// The requested resolution when one was requested (each dimension apart), else the screen's size.
void DurezGetTargetResolution(int32_t* width, int32_t* height);
// The scale for the fixed-DPI resolution mode: with mode 1 and a target density of at least 1, when
// the screen's DPI exceeds density x the quality level's fixed-DPI factor, (target / DPI) x the
// screen's native scale; otherwise -1 (none). The native scale is the application layer's to report
// (DurezSetScreenNativeScale; 1 until it does). The second form is the same for a screen of the given
// native scale (a secondary screen's).
float DurezGetContentScale();
float DurezGetContentScale(float nativeScale);
void DurezSetScreenNativeScale(float scale);
// The current quality level's anti-aliasing, else `fallback`; clamped to 0..4.
int32_t DurezGetAntiAliasing(int32_t fallback);
bool DurezUsesLinearColorSpace();
void DurezSetWideColorDisplay(bool wideColor);
// Gamut 0 always; gamut 3 on a wide-colour display whose device caps allow wide-colour surfaces; any
// other gamut false (the engine's PlatformSupportsColorGamut, with the display as its system check).
bool DurezIsColorGamutSupported(int32_t gamut);
// Whether the engine's active colour gamut (the first supported gamut of the player settings' list,
// kept for a frame) is 3 (wide colour).
bool DurezUsesWideColorGamut();
bool DurezMetalFramebufferOnly();
bool DurezDisableDepthAndStencilBuffers();
// No present hook is ever registered on this platform: false, and running it does nothing.
bool DurezPresentHookActive();
void DurezPresentHookRun();

// What the application layer passes for a display surface.
struct DurezSurfaceDescription
{
    int32_t width = 0;
    int32_t height = 0;
    bool backBuffer = false;
};
inline constexpr uint32_t kDurezSystemSurfaceFlags = 64;

// With null: a new colour or depth surface of the real device. With a surface: its texture, when it
// has one, is deleted on the real device. Either way the description's size and flag are taken and
// the flags become kDurezSystemSurfaceFlags. Null (logged) without a device or for a negative size.
RenderSurfaceBase* DurezCreateOrUpdateSurface(RenderSurfaceBase* surface, bool isColor,
                                              const DurezSurfaceDescription& description);
// Deletes the surface's texture (when it has one) on the real device and frees the surface; null
// does nothing.
void DurezDestroySurface(RenderSurfaceBase* surface);

// ---- The main surface, the back buffer and display changes ----

// Makes the pair the device's back buffer (OpenGL ES: the current context's; null colour restores
// the context's own. Metal and others: the device's back-buffer description). Nothing (logged)
// without a device.
void DurezSetBackBufferTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The main display's rebuilt surfaces: the device's back buffer, their size the current screen size
// (the screen manager's listener told), and the real device's render target (mip 0, face -1). Runs
// with the device's thread ownership, taken for the call when another thread holds it. Refused
// (logged) without a device or a colour surface.
void DurezRecreateMainSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws `source` (the engine's off-screen rendering) over the display's colour and depth before
// presentation, at any size difference, through the screen manager's lower-resolution blit texture:
// that texture takes the source's size and texel size (1/w, 1/h; on Metal -1/h vertically, its rows
// run the other way) and on OpenGL ES its texture ID names the source's GL texture from then on, so
// that materials can sample the source through it. OpenGL ES draws the blit texture with the
// device's blit program; Metal draws the source's texture with the final-blit program, keeping its
// proportions in every full-screen mode. Refused (logged, the display left as it is) without a device
// or colour surface, on a device without a blit of its own, for a source without a size or texture,
// and without a blit texture (no screen manager).
void DurezBlitToBackbuffer(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);
// A display going away: the GPU's work is finished (OpenGL ES), a render target naming either
// surface goes back to the back buffer, and the listener (the cameras' owner, which clears camera
// targets naming them) is told. Null surfaces are ignored.
void DurezDisplayDisconnected(RenderSurfaceBase* color, RenderSurfaceBase* depth);
using DurezDisplayDisconnectedListener = void (*)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void DurezSetDisplayDisconnectedListener(DurezDisplayDisconnectedListener listener);
