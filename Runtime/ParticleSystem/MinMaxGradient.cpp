/*
 * Manages two colours and up to two owned gradients behind a mode that decides which of them
 * count. Setting a mode creates the gradients it uses and leaves the others allocated, so their
 * keys survive a mode change. MinMaxGradientPrepareKeys converts the gradients in use to the form
 * that evaluation reads, so it has to run again after an edit.
 */
#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
// Deep copy that fills an existing gradient in place, so references to it stay valid; a null
// source frees it. The label must match the one destination was allocated under.
void CopyGradient(Gradient*& destination, const Gradient* source, MemLabelId label)
{
    if (source == nullptr)
    {
        DeleteWithLabel(destination, label);
        destination = nullptr;
        return;
    }
    if (destination == nullptr)
        destination = NEW_WITH_LABEL(Gradient, label)();
    *destination = *source;
}

bool ColorEquals(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

MinMaxGradient::MinMaxGradient(MemLabelId inLabel) : label(inLabel) {}

MinMaxGradient::~MinMaxGradient()
{
    MinMaxGradientDestroy(*this);
}

MinMaxGradient::MinMaxGradient(const MinMaxGradient& other) : label(other.label)
{
    *this = other;
}

// The label stays this value's own, since its gradients are allocated and freed under it.
MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    if (this == &other)
        return *this;
    CopyGradient(minGradient, other.minGradient, label);
    CopyGradient(maxGradient, other.maxGradient, label);
    minColor = other.minColor;
    maxColor = other.maxColor;
    minMaxState = other.minMaxState;
    return *this;
}

// The reference stays owned by the value and dies with MinMaxGradientDestroy, or with an
// assignment from a value that has no max gradient.
Gradient& MinMaxGradientEditMaxGradient(MinMaxGradient& gradient)
{
    if (gradient.maxGradient == nullptr)
        gradient.maxGradient = NEW_WITH_LABEL(Gradient, gradient.label)();
    return *gradient.maxGradient;
}

Gradient& MinMaxGradientEditMinGradient(MinMaxGradient& gradient)
{
    if (gradient.minGradient == nullptr)
        gradient.minGradient = NEW_WITH_LABEL(Gradient, gradient.label)();
    return *gradient.minGradient;
}

void MinMaxGradientDestroy(MinMaxGradient& gradient)
{
    DeleteWithLabel(gradient.minGradient, gradient.label);
    gradient.minGradient = nullptr;
    DeleteWithLabel(gradient.maxGradient, gradient.label);
    gradient.maxGradient = nullptr;
}

void MinMaxGradientSetMode(MinMaxGradient& gradient, uint32_t mode)
{
    gradient.minMaxState = mode > kGradientModeRandomFromGradient ? uint16_t(kGradientModeRandomGradients)
                                                                  : uint16_t(mode);
    // Tests the stored mode, not the argument: 5 has become 3 by now and needs both gradients,
    // while 4 needs only the max one.
    if (MinMaxGradientUsesMax(gradient.minMaxState))
        MinMaxGradientEditMaxGradient(gradient);
    if (MinMaxGradientUsesMin(gradient.minMaxState))
        MinMaxGradientEditMinGradient(gradient);
}

void MinMaxGradientInit(MinMaxGradient& gradient, uint32_t mode)
{
    gradient.minColor = StoredColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    gradient.maxColor = StoredColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // Only existing gradients need a reset; those that MinMaxGradientSetMode creates below start
    // out as default ones.
    if (gradient.minGradient != nullptr)
        *gradient.minGradient = Gradient();
    if (gradient.maxGradient != nullptr)
        *gradient.maxGradient = Gradient();
    MinMaxGradientSetMode(gradient, mode);
}

// Creates nothing, as the value is const: an entry whose gradient is unused or missing keeps its
// earlier content.
void MinMaxGradientPrepareKeys(const MinMaxGradient& gradient, OptimizedGradient out[2])
{
    if (MinMaxGradientUsesMax(gradient.minMaxState) && gradient.maxGradient != nullptr)
        OptimizedGradientBuild(*gradient.maxGradient, out[0]);
    if (MinMaxGradientUsesMin(gradient.minMaxState) && gradient.minGradient != nullptr)
        OptimizedGradientBuild(*gradient.minGradient, out[1]);
}

bool GradientEquals(const Gradient& a, const Gradient& b)
{
    // Every key slot is compared, including those past the key counts, so leftover data in an
    // unused slot makes two gradients unequal.
    for (size_t i = 0; i < kGradientMaxKeys; ++i)
        if (!ColorEquals(a.m_Keys[i], b.m_Keys[i]) || a.m_ColorTimes[i] != b.m_ColorTimes[i] ||
            a.m_AlphaTimes[i] != b.m_AlphaTimes[i])
            return false;
    return a.m_NumColorKeys == b.m_NumColorKeys && a.m_NumAlphaKeys == b.m_NumAlphaKeys && a.m_Mode == b.m_Mode;
}

bool MinMaxGradientEquals(const MinMaxGradient& a, const MinMaxGradient& b)
{
    if (a.minMaxState != b.minMaxState || !ColorEquals(a.minColor, b.minColor) || !ColorEquals(a.maxColor, b.maxColor))
        return false;
    // Stands in for a missing gradient. It equals what the MinMaxGradientEdit functions create, so
    // a gradient not yet made matches one made and never edited.
    const Gradient fallback;
    auto side = [&](const Gradient* g) -> const Gradient& { return g != nullptr ? *g : fallback; };
    if (MinMaxGradientUsesMax(a.minMaxState) && !GradientEquals(side(a.maxGradient), side(b.maxGradient)))
        return false;
    if (MinMaxGradientUsesMin(a.minMaxState) && !GradientEquals(side(a.minGradient), side(b.minGradient)))
        return false;
    return true;
}

// A plain function over the transfer template, so callers need only the forward declaration of
// StreamedBinaryWrite in the header.
void GradientTransferWrite(Gradient& gradient, StreamedBinaryWrite& transfer)
{
    gradient.Transfer(transfer);
}
