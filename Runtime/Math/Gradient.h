#pragma once
// Gradient: a colour over a position in [0, 1], from up to eight colour keys and up to eight alpha
// keys in one fixed-size record (key times quantised to 16 bits). Particle systems, line and trail
// renderers and scripts evaluate it, four positions at a time; particle modules also build an
// optimised form with precomputed colours. A plain value type with no owned memory; a gradient is
// used by one thread at a time (evaluation only reads it).
//
// Invariant kept by every setter and by reading: 2 <= key counts <= kGradientMaxKeys, so the counts
// can index the fixed arrays.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"

inline constexpr size_t kGradientMaxKeys = 8;
// Key times are stored as round(t · kGradientTimeScale).
inline constexpr float kGradientTimeScale = 65535.0f;
inline constexpr size_t kOptimizedGradientMaxKeys = 16;
inline constexpr uint32_t kGradientStoredFieldMetaFlags = 0x1;

enum GradientMode : int32_t
{
    kGradientModeBlend = 0,
    kGradientModeFixed = 1,
};

// The managed key records the setters read.
struct GradientColorKey
{
    ColorRGBAf color; // the alpha is ignored
    float time = 0.0f;
};
struct GradientAlphaKey
{
    float alpha = 0.0f;
    float time = 0.0f;
};

// A ColorRGBAf with its stored form: "ColorRGBA" with "r", "g", "b", "a".
struct StoredColorRGBAf : ColorRGBAf
{
    using ColorRGBAf::ColorRGBAf;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};
static_assert(sizeof(StoredColorRGBAf) == sizeof(ColorRGBAf), "stored colour adds no members");

struct Gradient
{
    // r, g, b of colour key i and a of alpha key i share slot i.
    StoredColorRGBAf m_Keys[kGradientMaxKeys];
    uint16_t m_ColorTimes[kGradientMaxKeys];
    uint16_t m_AlphaTimes[kGradientMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;

    // Two white keys at 0 and 1 for colour and alpha; blend mode.
    Gradient();

    static const char* GetTypeString() { return "Gradient"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Corrects stored counts after a read: above 8 is clamped (logged), below 2 gets the fallback.
    void ValidateKeyCounts();
};

// Precomputed colours for particle lookups.
struct OptimizedGradient
{
    uint32_t colors[kOptimizedGradientMaxKeys];    // packed r | g << 8 | b << 16 | a << 24
    float times[kOptimizedGradientMaxKeys];        // ascending, each group of four filled
    float inverseSpans[kOptimizedGradientMaxKeys]; // entry k >= 1: 1 / (times[k] - times[k-1]), 0 for a zero
                                                   // span
    int32_t count;
};

void GradientInitStub(Gradient& gradient);
// Count limited to kGradientMaxKeys (a negative count counts as 0). Times clamp to [0, 1] (NaN to
// 0), keys are sorted by time (stable), fewer than two keys get the two-key fallback.
void GradientSetColorKeys(Gradient& gradient, const GradientColorKey* keys, int count);
void GradientSetAlphaKeys(Gradient& gradient, const GradientAlphaKey* keys, int count);
void GradientSetKeys(Gradient& gradient, const GradientColorKey* colorKeys, int colorCount,
                     const GradientAlphaKey* alphaKeys, int alphaCount);
void GradientEnsureColorKeys(Gradient& gradient);
void GradientEnsureAlphaKeys(Gradient& gradient);
uint16_t GradientQuantizeTime(float time);

// Four positions at once; out holds four reds, four greens, four blues, four alphas.
void GradientEvaluateBlend4(float out[16], const Gradient& gradient, const float times[4]);
void GradientEvaluateFixed4(float out[16], const Gradient& gradient, const float times[4]);
// Mode-selected evaluation packed into RGBA32 words.
void GradientEvaluate4(const Gradient& gradient, const float times[4], uint32_t out[4]);
void OptimizedGradientBuild(const Gradient& gradient, OptimizedGradient& out);

template <class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static constexpr const char* kKeyNames[kGradientMaxKeys] = {"key0", "key1", "key2", "key3",
                                                                "key4", "key5", "key6", "key7"};
    static constexpr const char* kColorTimeNames[kGradientMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                      "ctime4", "ctime5", "ctime6", "ctime7"};
    static constexpr const char* kAlphaTimeNames[kGradientMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                      "atime4", "atime5", "atime6", "atime7"};
    transfer.SetVersion(2);
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i], kGradientStoredFieldMetaFlags);
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kGradientStoredFieldMetaFlags);
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kGradientStoredFieldMetaFlags);
    transfer.Transfer(m_Mode, "m_Mode", kGradientStoredFieldMetaFlags);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kGradientStoredFieldMetaFlags);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kGradientStoredFieldMetaFlags);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        ValidateKeyCounts();
}
