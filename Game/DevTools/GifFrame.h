#pragma once
// One captured frame of a recording: its size and its pixels, row-major with the bottom row first
// (the order a texture read-back gives). The encoder flips it to the top-down order GIF stores.
// A plain value; owned by whoever holds it (the worker owns its frames until it completes).

#include <cstdint>
#include <vector>

#include "Runtime/Math/Color.h"

namespace Game
{
struct GifFrame
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<ColorRGBA32> data;

    GifFrame() = default;
    GifFrame(std::int32_t frameWidth, std::int32_t frameHeight, std::vector<ColorRGBA32> pixels)
        : width(frameWidth), height(frameHeight), data(std::move(pixels))
    {
    }
};
} // namespace Game
