/*
 * Stores and copies a plain record of picture and audio track properties. Copying reads the source
 * through the MediaAttributes interface alone, so any implementation can be the source. Track
 * accessors share one range check, which is why the track list has to be resized before its values
 * are written.
 */
#include "Modules/Video/Public/SimpleMediaAttributes.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"

void SimpleMediaAttributes::CopyFrom(const MediaAttributes& other)
{
    // Self-assignment arrives here too, through operator=.
    if (&other == this)
        return;
    m_Kind = other.GetKind();
    // Written straight into the fields: SetSize would reset the crop, and SetFrameRate would
    // narrow the rate to float.
    other.GetSize(m_Width, m_Height);
    other.GetCrop(m_CropX, m_CropY, m_CropWidth, m_CropHeight);
    other.GetPixelAspectRatio(m_AspectNumerator, m_AspectDenominator);
    m_FrameRate = other.GetFrameRate();
    m_Flags = other.GetFlags();
    m_FrameCount = other.GetFrameCount();
    m_AlphaLayout = other.GetAlphaLayout();
    m_SplitAlpha = other.GetSplitAlpha();
    other.GetExtra(m_ExtraFirst, m_ExtraSecond);
    ResizeAudioTracks(other.GetAudioTrackCount());
    // Counts this record's own tracks, already capped, so a source with 70 tracks gives its first
    // 64.
    for (int i = 0; i < GetAudioTrackCount(); ++i)
    {
        SetAudioChannelCount(i, other.GetAudioChannelCount(i));
        SetAudioSampleRate(i, other.GetAudioSampleRate(i));
        SetAudioLanguage(i, other.GetAudioLanguage(i));
    }
}

// The caller owns the copy and must delete it under the same label. The label covers the record
// itself; its tracks stay under kMemVideo.
MediaAttributes* SimpleMediaAttributes::Clone(MemLabelId label) const
{
    SimpleMediaAttributes* copy = NEW_WITH_LABEL(SimpleMediaAttributes, label)();
    copy->CopyFrom(*this);
    return copy;
}

void SimpleMediaAttributes::GetSize(int& width, int& height) const
{
    width = m_Width;
    height = m_Height;
}

void SimpleMediaAttributes::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    // Any earlier crop is lost, so a custom crop has to be set after the size.
    SetCrop(0, 0, width, height);
}

void SimpleMediaAttributes::GetCrop(int& x, int& y, int& width, int& height) const
{
    x = m_CropX;
    y = m_CropY;
    width = m_CropWidth;
    height = m_CropHeight;
}

void SimpleMediaAttributes::SetCrop(int x, int y, int width, int height)
{
    m_CropX = x;
    m_CropY = y;
    m_CropWidth = width;
    m_CropHeight = height;
}

void SimpleMediaAttributes::GetPixelAspectRatio(int& numerator, int& denominator) const
{
    numerator = m_AspectNumerator;
    denominator = m_AspectDenominator;
}

void SimpleMediaAttributes::SetPixelAspectRatio(int numerator, int denominator)
{
    m_AspectNumerator = numerator;
    m_AspectDenominator = denominator;
}

void SimpleMediaAttributes::GetExtra(int& first, int& second) const
{
    first = m_ExtraFirst;
    second = m_ExtraSecond;
}

void SimpleMediaAttributes::SetExtra(int first, int second)
{
    m_ExtraFirst = first;
    m_ExtraSecond = second;
}

void SimpleMediaAttributes::ResizeAudioTracks(int count)
{
    // A negative count empties the list and 100 becomes 64; tracks that remain keep their values.
    m_AudioTracks.resize(static_cast<size_t>(std::clamp(count, 0, kMaxAudioTracks)));
}

void SimpleMediaAttributes::SetAudioChannelCount(int track, uint16_t channels)
{
    if (HasTrack(track))
        m_AudioTracks[static_cast<size_t>(track)].channelCount = channels;
}

uint16_t SimpleMediaAttributes::GetAudioChannelCount(int track) const
{
    return HasTrack(track) ? m_AudioTracks[static_cast<size_t>(track)].channelCount : 0;
}

void SimpleMediaAttributes::SetAudioSampleRate(int track, uint32_t rate)
{
    if (HasTrack(track))
        m_AudioTracks[static_cast<size_t>(track)].sampleRate = rate;
}

uint32_t SimpleMediaAttributes::GetAudioSampleRate(int track) const
{
    return HasTrack(track) ? m_AudioTracks[static_cast<size_t>(track)].sampleRate : 0;
}

void SimpleMediaAttributes::SetAudioLanguage(int track, const char* language)
{
    // A null language is stored as an empty string.
    if (HasTrack(track))
        m_AudioTracks[static_cast<size_t>(track)].language = language ? language : "";
}

const char* SimpleMediaAttributes::GetAudioLanguage(int track) const
{
    // The pointer belongs to the track and lasts only until its language or the track list
    // changes.
    return HasTrack(track) ? m_AudioTracks[static_cast<size_t>(track)].language.c_str() : "";
}
