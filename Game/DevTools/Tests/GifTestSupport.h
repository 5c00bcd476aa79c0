#pragma once
// Reads a GIF back through giflib for the encoder's tests: the screen, the global table, the
// looping count and, per frame, its indices, its local table and its delay.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Color.h"

namespace devtoolstests
{
struct DecodedFrame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices; // top row first, as stored
    bool hasLocalTable = false;
    std::vector<ColorRGBA32> localTable;
    int delay = -1; // hundredths of a second, -1 without a graphic control extension
};

struct DecodedGif
{
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    std::vector<ColorRGBA32> globalTable;
    int loopCount = -1; // -1 without a looping extension
    std::vector<DecodedFrame> frames;

    // The colour of frame f's pixel (x, y), y counted from the top, through its table.
    ColorRGBA32 Pixel(std::size_t f, int x, int y) const;
};

DecodedGif DecodeGif(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// A minimal GIF around one frame of LZW data (a 256-entry zero global table), for reading an LZW
// coder's output back alone.
std::vector<std::uint8_t> WrapImageData(int width, int height, const std::vector<std::uint8_t>& imageData);
} // namespace devtoolstests
