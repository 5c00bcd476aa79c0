#pragma once
// The immediate-mode GUI's built-in materials and the font its styles fall back on. The four
// materials are made on first request from their shaders found by name (hide flags 61); making any
// of them makes the GUI clip texture too. The blit, clip and rounded-rect materials get
// "_ManualTex2SRGB" 1 when the project's colour space is linear, else 0. The runtime statics' clean-up
// forgets every cached material and the clip texture (they are not destroyed).
//
// Fonts are held by instance ID, so a destroyed font is never reached: a style's font, else the
// default font set by script, else the built-in font of the text share.
//
// Main thread only.

#include <cstdint>

class Font;
class Material;

inline constexpr char kGUITextureBlitShaderName[] = "Hidden/Internal-GUITextureBlit";
inline constexpr char kGUITextureClipShaderName[] = "Hidden/Internal-GUITextureClip";
inline constexpr char kGUITextureClipTextShaderName[] = "Hidden/Internal-GUITextureClipText";

// Null while the shader is missing.
Material* GetGUIBlitMaterial();
// The clip material: backgrounds and images.
Material* GetGUIBlendMaterial();
// The drawing routine's rounded-rect material, with the clip texture made and "_ManualTex2SRGB" set.
Material* GetIMGUIRoundedRectMaterial();
// GUI text.
Material* GetGUIClipTextMaterial();
void ForgetGUIMaterials();

// GUIStyle.SetDefaultFont: the font's instance ID, 0 for null.
void SetGUIDefaultFont(Font* font);
// The text share's default font, asked for when the cached one does not resolve; null while the
// text share has none to give (the hook is the text share's to install).
void SetGUIBuiltinFontProvider(Font* (*provider)());
// The cached built-in font, else the provider's; "Couldn't load default font or font material!"
// (once) when there is none.
Font* GetBuiltinFont();
// The style's font if it resolves, else the default font if it resolves, else the built-in font.
Font* GetStyleFont(int32_t styleFontInstanceID);
