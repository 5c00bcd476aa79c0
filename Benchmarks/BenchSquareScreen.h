#pragma once
// The screen a frame benchmark's camera takes its viewport from: the device's square target of
// side x side pixels.
#include <cstdint>

#include "Runtime/Graphics/ScreenManager.h"

class BenchSquareScreen : public ScreenManager
{
public:
    explicit BenchSquareScreen(int32_t side) : m_Side(side) {}
    int32_t GetWidth() const override { return m_Side; }
    int32_t GetHeight() const override { return m_Side; }

private:
    int32_t m_Side;
};
