#pragma once
// MinMaxGradient: every particle colour setting. A colour, a gradient over a normalised input, a
// random colour between two colours, a random blend of two gradients, or a random point of one
// gradient. It owns its gradients, creates them when a mode (or the stored form) needs them and
// frees them only when destroyed, so switching to a colour and back keeps them.
//
// Threads: colour evaluation reads only the keys prepared by MinMaxGradientPrepareKeys; setters
// and transfers run on the main thread while no particle job reads the value.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Gradient.h"

class StreamedBinaryWrite;

enum MinMaxGradientMode : uint16_t
{
    kGradientModeColor = 0,
    kGradientModeGradient = 1,
    kGradientModeRandomColors = 2,
    kGradientModeRandomGradients = 3,
    kGradientModeRandomFromGradient = 4,
};

// A colour stored by old data: four bytes r, g, b, a as one little-endian word.
struct StoredColorRGBA32
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
    // Each byte divided by 255.
    ColorRGBAf ToFloat() const
    {
        return ColorRGBAf(float(rgba & 0xFF) / 255.0f, float((rgba >> 8) & 0xFF) / 255.0f,
                          float((rgba >> 16) & 0xFF) / 255.0f, float(rgba >> 24) / 255.0f);
    }
};

class MinMaxGradient
{
public:
    // Mode colour, white, no gradients.
    explicit MinMaxGradient(MemLabelId label = kMemParticles);
    ~MinMaxGradient();
    // Copies are deep, under the source's label.
    MinMaxGradient(const MinMaxGradient& other);
    MinMaxGradient& operator=(const MinMaxGradient& other);

    static const char* GetTypeString() { return "MinMaxGradient"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    MemLabelId label;
    Gradient* minGradient = nullptr;
    Gradient* maxGradient = nullptr;
    StoredColorRGBAf minColor{1.0f, 1.0f, 1.0f, 1.0f};
    StoredColorRGBAf maxColor{1.0f, 1.0f, 1.0f, 1.0f};
    uint16_t minMaxState = kGradientModeColor;

    MinMaxGradientMode GetMode() const { return MinMaxGradientMode(minMaxState); }
};

// Both colours white, existing gradients back to the default gradient, then MinMaxGradientSetMode.
void MinMaxGradientInit(MinMaxGradient& gradient, uint32_t mode);
// Stores the mode and creates the gradients it uses. A mode above 4 becomes
// kGradientModeRandomGradients with both gradients made.
void MinMaxGradientSetMode(MinMaxGradient& gradient, uint32_t mode);
Gradient& MinMaxGradientEditMaxGradient(MinMaxGradient& gradient);
Gradient& MinMaxGradientEditMinGradient(MinMaxGradient& gradient);
// Frees the gradients (min first); the value may be used again, as one without gradients.
void MinMaxGradientDestroy(MinMaxGradient& gradient);
// The fast form of the gradients of the mode: the max gradient into out[0] in modes 1, 3 and 4, the
// min gradient into out[1] in mode 3. Other modes write nothing.
void MinMaxGradientPrepareKeys(const MinMaxGradient& gradient, OptimizedGradient out[2]);

// Same mode, colours and the gradients the mode uses.
bool MinMaxGradientEquals(const MinMaxGradient& a, const MinMaxGradient& b);
bool GradientEquals(const Gradient& a, const Gradient& b);

// The streamed write of one gradient.
void GradientTransferWrite(Gradient& gradient, StreamedBinaryWrite& transfer);

inline bool MinMaxGradientUsesMax(uint16_t mode)
{
    return mode == kGradientModeGradient || mode == kGradientModeRandomGradients ||
           mode == kGradientModeRandomFromGradient;
}
inline bool MinMaxGradientUsesMin(uint16_t mode)
{
    return mode == kGradientModeRandomGradients;
}

template <class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        MinMaxGradientSetMode(*this, minMaxState);

    bool packedColors = false;
    if constexpr (TransferFunction::IsTypeCheckedRead())
        packedColors = transfer.IsVersionSmallerOrEqual(1);
    if (packedColors)
    {
        StoredColorRGBA32 packedMin, packedMax;
        packedMin.rgba = 0xFFFFFFFFu;
        packedMax.rgba = 0xFFFFFFFFu;
        transfer.Transfer(packedMin, "minColor");
        transfer.Transfer(packedMax, "maxColor");
        static_cast<ColorRGBAf&>(minColor) = packedMin.ToFloat();
        static_cast<ColorRGBAf&>(maxColor) = packedMax.ToFloat();
    }
    else
    {
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }

    // A gradient the mode does not use is written as a default one and read into a temporary.
    Gradient unusedMax, unusedMin;
    const bool usesMax = MinMaxGradientUsesMax(minMaxState);
    const bool usesMin = MinMaxGradientUsesMin(minMaxState);
    if constexpr (TransferFunction::IsWriting())
    {
        transfer.Transfer(usesMax && maxGradient != nullptr ? *maxGradient : unusedMax, "maxGradient");
        transfer.Transfer(usesMin && minGradient != nullptr ? *minGradient : unusedMin, "minGradient");
    }
    else
    {
        transfer.Transfer(usesMax ? MinMaxGradientEditMaxGradient(*this) : unusedMax, "maxGradient");
        transfer.Transfer(usesMin ? MinMaxGradientEditMinGradient(*this) : unusedMin, "minGradient");
    }
}
