#pragma once
// texture-tool render-target: a render texture created on the OpenGL ES device (surfaceless EGL),
// optionally cleared to a colour and read back into a PNG file.
//
//     texture-tool render-target <width> <height> <format> [--clear r,g,b,a] [out.png]
//
// The format is a render-texture format name (ARGB32, Default, ARGBHalf, ...) or number. Exit 0 on
// success, 1 when the device or the render texture cannot be made (the engine's message printed),
// 64 on bad usage.

namespace texturetool
{
int RunRenderTarget(int argc, char** argv);
} // namespace texturetool
