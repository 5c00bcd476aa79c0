/*
 * Moves the splash-screen and VR records through whichever transfer is passed in, so one body
 * serves both reading and writing. The sequence of calls is the stored layout: moving, adding or
 * dropping one shifts the later fields of a streamed form, while reordering the struct members
 * does not. The splash record transfers its background colour first and upgrades an old default on
 * the spot. The VR record hands over to one nested record per device and pads after each.
 */
#include "Runtime/Misc/PlayerSettingsRecords.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

// 35/255, 31/255, 32/255 and 34/255, 44/255, 54/255, each the single nearest to the fraction.
const ColorRGBAf kSplashScreenBackgroundColorDefault(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);
const ColorRGBAf kSplashScreenBackgroundColorOldDefault(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);

namespace
{
// A colour as its stored form: "ColorRGBA" with four floats.
struct ColorRGBAField
{
    // A reference, so a read lands directly in the caller's colour; the wrapper must not outlive
    // it.
    ColorRGBAf& color;
    static const char* GetTypeString() { return CommonString::kColorRGBA; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r");
        transfer.Transfer(color.g, "g");
        transfer.Transfer(color.b, "b");
        transfer.Transfer(color.a, "a");
    }
};

// Compares with no tolerance: a channel that differs in its last bit already makes another colour.
bool SameColor(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// An enumeration stored as an "int".
template <class TransferFunction, class Enum>
void TransferEnumAsInt(TransferFunction& transfer, Enum& value, const char* name)
{
    // The transfer works on an int copy, which goes back into the member only when reading. A
    // number with no matching enumerator is kept as it is, so writing it again gives the same
    // number.
    int32_t stored = static_cast<int32_t>(value);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
        value = static_cast<Enum>(stored);
}
} // namespace

template <class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(logo, "logo");
    transfer.Transfer(duration, "duration");
    transfer.Align();
}

// Only the logo list takes the label. The full-image UV rectangles and the default background
// colour are not set here; they come from Reset.
SplashScreenSettings::SplashScreenSettings(PlayerSettings* owner, MemLabelId label)
    : m_SplashScreenLogos(label), m_Owner(owner)
{
}

void SplashScreenSettings::Reset()
{
    m_ShowDurezSplashScreen = true;
    m_ShowDurezSplashLogo = true;
    m_SplashScreenLogoStyle = SplashScreenLogoStyle::kLightOnDark;
    m_SplashScreenAnimation = SplashScreenAnimation::kDolly;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenLogos.clear();
    m_SplashScreenBackgroundLandscape = Texture2DReference();
    m_SplashScreenBackgroundPortrait = Texture2DReference();
    m_SplashScreenBackgroundColor = kSplashScreenBackgroundColorDefault;
    m_VirtualRealitySplashScreen = Texture2DReference();
}

// All four channels must match: 34/255, 44/255, 54/255 with alpha 1 becomes 35/255, 31/255,
// 32/255, while the same colour with alpha 0.5 stays. A colour picked by hand that equals the old
// default is replaced as well.
void SplashScreenSettings::ConvertOldBackgroundColor()
{
    if (SameColor(m_SplashScreenBackgroundColor, kSplashScreenBackgroundColorOldDefault))
        m_SplashScreenBackgroundColor = kSplashScreenBackgroundColorDefault;
}

template <class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    ColorRGBAField color{m_SplashScreenBackgroundColor};
    transfer.Transfer(color, "m_SplashScreenBackgroundColor");
    // The owner's stored node is the current frame here: the record has no node of its own.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Has to follow the colour's transfer, since the conversion looks at the member's present
        // value. Data of version 12 is converted, data of version 13 is not.
        if (transfer.StoredVersionAtMost(12))
            ConvertOldBackgroundColor();
    }
    transfer.Transfer(m_ShowDurezSplashScreen, "m_ShowDurezSplashScreen");
    transfer.Transfer(m_ShowDurezSplashLogo, "m_ShowDurezSplashLogo");
    // Two one-byte flags are followed by two bytes of padding, so the float after them starts on a
    // four-byte boundary.
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    TransferEnumAsInt(transfer, m_SplashScreenAnimation, "m_SplashScreenAnimation");
    TransferEnumAsInt(transfer, m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

template <class TransferFunction>
void VRSettings::Cardboard::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Align();
    // The flag ends this record unpadded; VRSettings::Transfer aligns after the whole record.
    transfer.Transfer(enableTransitionView, "enableTransitionView");
}

template <class TransferFunction>
void VRSettings::Daydream::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
    transfer.Transfer(enableVideoLayer, "enableVideoLayer");
    transfer.Transfer(useProtectedVideoMemory, "useProtectedVideoMemory");
    // Three flags take three bytes, and one byte of padding brings the next int back to a
    // four-byte boundary.
    transfer.Align();
    transfer.Transfer(minimumSupportedHeadTracking, "minimumSupportedHeadTracking");
    transfer.Transfer(maximumSupportedHeadTracking, "maximumSupportedHeadTracking");
}

template <class TransferFunction>
void VRSettings::HoloLens::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(depthBufferSharingEnabled, "depthBufferSharingEnabled");
}

template <class TransferFunction>
void VRSettings::Oculus::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sharedDepthBuffer, "sharedDepthBuffer");
    transfer.Transfer(dashSupport, "dashSupport");
    transfer.Align();
}

template <class TransferFunction>
void VRSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(none, "none");
    transfer.Align();
    transfer.Transfer(cardboard, "cardboard");
    transfer.Align();
    transfer.Transfer(daydream, "daydream");
    transfer.Align();
    transfer.Transfer(hololens, "hololens");
    transfer.Align();
    // Stored before enable360StereoCapture although the struct declares it after; the stored order
    // is the one to keep.
    transfer.Transfer(oculus, "oculus");
    transfer.Align();
    transfer.Transfer(enable360StereoCapture, "enable360StereoCapture");
    transfer.Align();
}

// The transfer bodies are templates defined in this source file, so callers elsewhere link against
// the instantiations made here.
INSTANTIATE_TRANSFER(SplashScreenSettings)
INSTANTIATE_TRANSFER(VRSettings)
