#pragma once
// frame-run --data DIR --material NAME: one material of the data folder drawn into a render texture
// and read back. The material named NAME is loaded from resources.assets with its shader and the
// 2D texture of its "_MainTex", and pass 0 of the shader's active sub-shader is drawn over a render
// texture of the texture's size and read back through Texture2D.ReadPixels (MaterialFrame.h). The
// pixels are written as a PNG file and compared with those the data builder stored for the texture
// (read a second time from the file, block formats decoded on the CPU): with point filtering every
// pixel equals its texel.
//
// The builder keeps a PNG's rows top first as the texture's rows 0 upwards, and the read-back rows
// come bottom first, so writing them in their own order gives back the source image's layout.
//
// Main thread; the device is current and its frame begun.

#include <string>

class GfxDevice;

// Prints the texture, the material, shader, sub-shader and pass used, where the PNG went and the
// largest channel difference from the stored pixels. False, with the reason on standard error, when
// the data folder, the material, its texture or the pass is missing, a step of the frame fails, the
// file cannot be written or the frame differs from the stored pixels. The engine stays up until
// StopDataFolderEngine (FrameRunShaders.h), which the caller runs whatever the answer.
bool DrawMaterialFrameOfDataFolder(GfxDevice& device, const std::string& dataFolder, const std::string& material,
                                   const std::string& outPath);
