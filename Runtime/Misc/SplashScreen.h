#pragma once
// The engine's own splash screen, shown while the first scene loads: a background (a colour or an
// image, optionally zooming), each configured logo in turn (fading in and out, optionally zooming),
// optionally the engine logo below each logo, then a fade of the background over the first frames
// of the game. This unit is the state machine, its clock and what each frame draws; the platform
// layer decides when to draw it and when the loaded scene may activate (DurezEntryPoints.cpp), and
// the end of each display's rendering draws it as an overlay (SplashScreenEndOfFrameOverlay).
//
// Every setting comes from the player settings' splash record. Times are the engine clock's seconds
// (GetSecondsSinceFirstCall), so a virtual clock drives the whole sequence in tests.
//
// The engine logo is the built-in resource "DurezSplash-cube.png" (a sprite over a texture of the
// same name). Without it the splash counts as finished at once: nothing is drawn and the first scene
// is not held back.
//
// A frame is composed first (ComposeSplashScreenFrame: the textured rectangles in pixels, origin at
// the bottom left) and then drawn with the GUI-texture material, one immediate-mode quad each, so
// the layout is testable without a device.
//
// Threads: main thread only. One global record.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Misc/PlayerSettingsRecords.h"

class Texture;
class GfxDevice;
class Shader;
class Sprite;

// The sequence's states (the splash-state callbacks receive them as an int).
enum class SplashState : int32_t
{
    kNotStarted = 0,
    kShowingLogos = 1,
    kFadingOut = 2,
    kDone = 3,
};

// The built-in resource of the engine logo (sprite and texture).
inline constexpr char kSplashEngineLogoName[] = "DurezSplash-cube.png";
// The shader the splash material is made from.
inline constexpr char kSplashGUITextureShaderName[] = "Hidden/Internal-GUITexture";
// Each logo shows at least this long, and the logos together too.
inline constexpr double kSplashMinimumLogoSeconds = 2.0;
// The fade of the background at the end.
inline constexpr double kSplashFadeSeconds = 0.5;
// A logo fades in and out over this long.
inline constexpr float kSplashLogoFadeSeconds = 0.8f;

// The unit's colour constants: the drawing colour is white or black by a player setting.
inline constexpr ColorRGBAf kSplashOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
inline constexpr ColorRGBAf kSplashOpaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);
inline constexpr ColorRGBAf kSplashTransparentBlack(0.0f, 0.0f, 0.0f, 0.0f);
// The two static vertex layouts the unit draws its streams with, registered at program load in this
// order: position, colour, texture coordinate 0 (24-byte vertices), then position, normal, tangent,
// colour, texture coordinate 0 (52-byte vertices).
inline constexpr uint32_t kSplashColorVertexChannels = 25;
inline constexpr uint32_t kSplashLitVertexChannels = 31;
inline constexpr uint32_t kSplashColorVertexSize = 24;
inline constexpr uint32_t kSplashLitVertexSize = 52;
struct StaticVertexLayout;
// The layout of a stream of vertexSize-byte vertices; null for any other size.
const StaticVertexLayout* SplashStaticVertexLayoutForVertexSize(uint32_t vertexSize);

// One textured rectangle of a splash frame.
struct SplashQuad
{
    Rectf rect; // pixels, origin at the bottom left
    Rectf uv;   // texture coordinates
    ColorRGBAf color;
    Texture* texture = nullptr; // null: the built-in white texture
};

// Where the splash takes its engine logo and the shader of its material from. By default the
// built-in resource "DurezSplash-cube.png" and the shader registry's "Hidden/Internal-GUITexture";
// a host or a test may install its own (null, or a table lacking either function, restores the
// default). Either answering null makes the splash finish at once. The table must outlive its
// installation.
struct SplashScreenSources
{
    Sprite* (*engineLogo)() = nullptr;
    Shader* (*guiTextureShader)() = nullptr;
};
void SetSplashScreenSources(const SplashScreenSources* sources);

// ---- The sequence ----

// Whether the player settings ask for the splash ("m_ShowDurezSplashScreen"; false without settings).
bool IsSplashScreenEnabled();
// Starts the sequence (state 1, the zoom factors, the engine logo and the first logo). Without the
// engine logo sprite the splash is finished at once.
void BeginSplashScreen();
// Advances the state machine (nothing while paused or done; starts it when not started).
void UpdateSplashScreen();
// Updates first when started; true in state 3, and before the start unless the splash is enabled.
bool IsSplashScreenFinished();
// True past the logo phase (fading or done).
bool IsSplashScreenFading();
// State 2 for 0.5 s from now (the platform layer restarts the fade once the scene may activate).
void BeginSplashScreenFade();
// Holds the clock (true) or resumes it (false), moving the state's start by the paused interval.
void SetSplashScreenPaused(bool paused);
bool IsSplashScreenPaused();
// Draws one frame on the current device; with `clear` the target is cleared to the background colour
// first.
void DrawSplashScreen(bool clear);
// The end of a display's rendering: nothing before the platform layer began the splash; once
// finished, releases the logo resources; otherwise draws, clearing only while the logos show.
void SplashScreenEndOfFrameOverlay();
// Unloads the engine logo's sprite and texture when they were loaded and forgets the sprite.
void ReleaseSplashScreen();
// Back to the state before any start, the GUI-texture material released (engine shut-down and tests).
void ResetSplashScreen();

// ---- What the sequence holds (tests and tools) ----

SplashState GetSplashScreenState();
double GetSplashScreenDuration();
int GetSplashScreenLogoIndex();
float GetSplashScreenBackgroundZoom();
float GetSplashScreenLogoZoom();
double GetSplashScreenTotalLogoTime();
bool IsSplashEngineLogoBelow();
bool IsSplashEngineLogoLoaded();

// ---- Layout ----

// The logo area of a w x h screen: m = min(w, h), ((w - m) / 4, (h - m) / 4, (w + m) / 2, (h + m) / 2).
Rectf SplashLogoArea(float width, float height);
// The background colour for the settings (with alpha 1, before the fade): white under an image,
// else the colour with the overlay darkening (style 1) or lightening (style 0); linear when asked.
ColorRGBAf SplashBackgroundColor(const SplashScreenSettings& settings, bool image, bool linear);
// The quads one frame draws on a w x h screen at the engine clock's now (empty when done or never
// started). `linear`: the project renders in linear colour space.
void ComposeSplashScreenFrame(float width, float height, bool linear, std::vector<SplashQuad>& out);
