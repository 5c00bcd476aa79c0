#pragma once
// frame-run --data DIR --text TEXT --font NAME --size N: a text laid out in one of the data folder's
// fonts and drawn with the font's material and glyph texture into a render texture, read back and
// written as a PNG file. The font is looked up in the default resources, then in resources.assets,
// by its name or by the name without its extension (the built-in "Arial.ttf" is the font "Arial").
// Its glyphs are packed at size N when the text is laid out; the run prints the font, its face's
// family and how many characters its texture holds at what size:
//     frame-run: font 'Arial' (DejaVu Sans): 13 characters packed into a 256 x 256 texture
// The frame is the text's bounds with a margin of 8 pixels, white text over opaque black, its top
// row the text's top.
//
// Main thread; the device is current and its frame begun.

#include <string>

class GfxDevice;

// False, with the reason on standard error, when the data folder, the font, its material or texture
// is missing, the text lays out to nothing, a step of the frame fails or the file cannot be written.
// The engine stays up until StopDataFolderEngine (FrameRunShaders.h), which the caller runs.
bool DrawTextFrameOfDataFolder(GfxDevice& device, const std::string& dataFolder, const std::string& text,
                               const std::string& fontName, int size, const std::string& outPath);
