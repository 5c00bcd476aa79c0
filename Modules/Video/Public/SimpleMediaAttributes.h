/*
 * Separates how media properties are accessed from how they are stored. Code that holds a
 * MediaAttributes pointer can read, fill, copy or clone a record without knowing its concrete
 * class. In the plain record, copy construction, assignment and cloning all go through CopyFrom,
 * so a new field has to be added there or copies will silently miss it. The setters store what
 * they are given; only the audio track count and track indices are checked.
 */
#pragma once
// What a video media knows about its picture and sound: MediaAttributes is the interface callers
// read and media fill, SimpleMediaAttributes the plain record behind it. Width and height set the
// crop rectangle to the whole picture; the requested alpha layout is 0 (none), 2 (alpha in the
// picture) or 3 (split alpha). Audio tracks are indexed from 0: an index out of range reads as 0 or
// an empty string and a write to it is ignored. VP8MediaAttributes (the WebM/VP8 media's record)
// answers media type 4; these answer 6.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// Sizes, crops and ratios come back through reference parameters, so one virtual call yields a
// consistent group of values.
class MediaAttributes
{
public:
    // Virtual because Clone hands out base pointers, and deleting through one must run the derived
    // destructor.
    virtual ~MediaAttributes() = default;
    virtual void CopyFrom(const MediaAttributes& other) = 0;
    virtual MediaAttributes* Clone(MemLabelId label) const = 0;
    virtual int GetKind() const = 0;
    virtual void SetKind(int kind) = 0;
    virtual void GetSize(int& width, int& height) const = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void GetCrop(int& x, int& y, int& width, int& height) const = 0;
    virtual void SetCrop(int x, int y, int width, int height) = 0;
    virtual void GetPixelAspectRatio(int& numerator, int& denominator) const = 0;
    virtual void SetPixelAspectRatio(int numerator, int denominator) = 0;
    virtual double GetFrameRate() const = 0;
    // Takes a float although GetFrameRate answers a double, so a rate such as 29.97 set here reads
    // back with float precision.
    virtual void SetFrameRate(float rate) = 0;
    virtual int GetMediaType() const = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual int64_t GetFrameCount() const = 0;
    virtual void SetFrameCount(int64_t count) = 0;
    virtual int GetAlphaLayout() const = 0;
    virtual void SetAlphaLayout(int layout) = 0;
    virtual void SetSplitAlpha(int split) = 0;
    virtual int GetSplitAlpha() const = 0;
    virtual void GetExtra(int& first, int& second) const = 0;
    virtual void SetExtra(int first, int second) = 0;
    virtual void ResizeAudioTracks(int count) = 0;
    virtual int GetAudioTrackCount() const = 0;
    virtual void SetAudioChannelCount(int track, uint16_t channels) = 0;
    virtual uint16_t GetAudioChannelCount(int track) const = 0;
    virtual void SetAudioSampleRate(int track, uint32_t rate) = 0;
    virtual uint32_t GetAudioSampleRate(int track) const = 0;
    virtual void SetAudioLanguage(int track, const char* language) = 0;
    virtual const char* GetAudioLanguage(int track) const = 0;
};

// One audio track's properties; the defaults are what a track newly added by ResizeAudioTracks
// reports until it is filled.
struct MediaAudioTrackAttributes
{
    uint16_t channelCount = 0;
    uint32_t sampleRate = 0;
    core::string language{kMemVideo};
};

class SimpleMediaAttributes : public MediaAttributes
{
public:
    // The most audio tracks a record holds; larger requests are capped.
    static constexpr int kMaxAudioTracks = 64;

    SimpleMediaAttributes() = default;
    // The member defaults are in place before CopyFrom runs. Inside a constructor the virtual call
    // resolves to this class's version, not to one in a derived class.
    SimpleMediaAttributes(const SimpleMediaAttributes& other) : MediaAttributes() { CopyFrom(other); }
    SimpleMediaAttributes& operator=(const SimpleMediaAttributes& other)
    {
        CopyFrom(other);
        return *this;
    }

    void CopyFrom(const MediaAttributes& other) override;
    MediaAttributes* Clone(MemLabelId label) const override;
    int GetKind() const override { return m_Kind; }
    void SetKind(int kind) override { m_Kind = kind; }
    void GetSize(int& width, int& height) const override;
    void SetSize(int width, int height) override;
    void GetCrop(int& x, int& y, int& width, int& height) const override;
    void SetCrop(int x, int y, int width, int height) override;
    void GetPixelAspectRatio(int& numerator, int& denominator) const override;
    void SetPixelAspectRatio(int numerator, int denominator) override;
    double GetFrameRate() const override { return m_FrameRate; }
    void SetFrameRate(float rate) override { m_FrameRate = rate; }
    // Fixed by the class rather than stored, so CopyFrom does not carry it over: a record copied
    // from media of another type still answers 6.
    int GetMediaType() const override { return 6; }
    uint32_t GetFlags() const override { return m_Flags; }
    void SetFlags(uint32_t flags) override { m_Flags = flags; }
    int64_t GetFrameCount() const override { return m_FrameCount; }
    void SetFrameCount(int64_t count) override { m_FrameCount = count; }
    int GetAlphaLayout() const override { return m_AlphaLayout; }
    // Stored without validation; keeping to the listed layouts is up to the caller.
    void SetAlphaLayout(int layout) override { m_AlphaLayout = layout; }
    void SetSplitAlpha(int split) override { m_SplitAlpha = split; }
    int GetSplitAlpha() const override { return m_SplitAlpha; }
    void GetExtra(int& first, int& second) const override;
    void SetExtra(int first, int second) override;
    void ResizeAudioTracks(int count) override;
    int GetAudioTrackCount() const override { return static_cast<int>(m_AudioTracks.size()); }
    void SetAudioChannelCount(int track, uint16_t channels) override;
    uint16_t GetAudioChannelCount(int track) const override;
    void SetAudioSampleRate(int track, uint32_t rate) override;
    uint32_t GetAudioSampleRate(int track) const override;
    void SetAudioLanguage(int track, const char* language) override;
    const char* GetAudioLanguage(int track) const override;

private:
    // The one guard behind every track getter and setter. It compares as signed int, so a negative
    // index is refused before it is cast to size_t.
    bool HasTrack(int track) const { return track >= 0 && track < GetAudioTrackCount(); }

    int m_Kind = 0;
    int m_Width = 0;
    int m_Height = 0;
    // All four crop values stay at -1 until SetSize, SetCrop or a copy writes them, which tells an
    // unset crop from one starting at 0, 0.
    int m_CropX = -1;
    int m_CropY = -1;
    int m_CropWidth = -1;
    int m_CropHeight = -1;
    // A 1:1 ratio, meaning square pixels, so a record whose ratio was never set has a denominator
    // that can be divided by.
    int m_AspectNumerator = 1;
    int m_AspectDenominator = 1;
    double m_FrameRate = 0.0;
    uint32_t m_Flags = 0;
    int64_t m_FrameCount = 0;
    int m_AlphaLayout = 0;
    int m_SplitAlpha = 1;
    // The pair starts at 1 and 2 rather than zero, so a fresh record's GetExtra answers exactly
    // that.
    int m_ExtraFirst = 1;
    int m_ExtraSecond = 2;
    // Its size is the track count; no separate counter has to be kept in step.
    dynamic_array<MediaAudioTrackAttributes> m_AudioTracks{kMemVideo};
};
