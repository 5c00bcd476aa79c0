#pragma once
// RawImage ("RazezAraruz.UI.RawImage", menu "UI/Raw Image"): a graphic that draws any texture (not a
// sprite) as one quad showing the part of it given by its UV rectangle in normalised texture
// coordinates ((0, 0, 1, 1) unless set). It has no slicing, filling or hit testing of its own.
//
// - texture: a different texture (engine-object equality) marks the vertices and the material.
// - uvRect: a different rect (all four values compared exactly) marks the vertices.
// - mainTexture: the texture while it is alive, else the material's main texture, else white.
// - SetNativeSize: the rect's anchors meet at the anchor min and its size becomes the texture's
//   size times the UV rect's size, rounded half to even; nothing without a texture to draw, and
//   nothing is marked.
// - The quad covers the pixel-adjusted rect; its UVs are the UV rect scaled by the texture's size
//   in texels (1 for an ordinary texture).
//
// Stored data under the former field name "m_Tex" is read into m_Texture.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct RawImage : MaskableGraphic
{
    SCRIPTING_OBJECT(RawImage, MaskableGraphic)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/RawImage.members.inc"
};
} // namespace RazezAraruz::UI
