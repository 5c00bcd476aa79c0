#pragma once
// text-run's frame (--out): a laid-out interface text's used mesh buffers drawn on the OpenGL ES
// device into a render texture of the text rectangle's size, each with pass 0 of its material
// through MaterialSetPass (MaterialFrame), over the clear colour, then read back through
// Texture2D.ReadPixels and written as a PNG file with the rectangle's top row first.
//
// Main thread; the OpenGL ES device is the current one.

#include <cstdint>
#include <string>

class GfxDevice;

namespace TextMesh
{
struct TMP_UIText;
}

// False, with the reason on standard error, when a buffer's material or pass is missing, the frame
// cannot be made, drawn or read back, or the file cannot be written.
bool DrawTextFrame(GfxDevice& device, TextMesh::TMP_UIText& text, int width, int height,
                   const std::uint8_t clear[4], const std::string& path);
