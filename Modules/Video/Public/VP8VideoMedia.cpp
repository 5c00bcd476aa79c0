/*
 * Plays VP8 video with Vorbis audio from a WebM source. Opening builds an index of the blocks,
 * picks the tracks, starts the decoders and fills the attributes; a read then takes the next frame
 * through ReadNextVideoFrame, DecodeFrame and the conversion or plane copy. All reading, seeking
 * and skipping moves one shared cursor, m_Entry with m_FrameInBlock, over the index. Audio has no
 * reader of its own: blocks passed on the way to the next video frame are decoded into their
 * tracks, from which the caller collects samples. m_NextFrameTime tells seeks where the cursor
 * stands.
 */
#include "Modules/Video/Public/VP8VideoMedia.h"

#include <vpx/vp8dx.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>

#include "Modules/Video/Public/VideoYuvConversion.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The most frames read when the rate has to be estimated from their times.
constexpr int kEstimateFrames = 50;
constexpr double kFallbackFrameRate = 30.0;

// A text shorter than the prefix does not match, while a longer one may: "V_VP8" also accepts any
// identifier that goes on after it.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The result points into text, so it holds only while that string lives unchanged. "V_VP9" without
// "V_" reads "VP9".
const char* WithoutPrefix(const std::string& text, const char* prefix)
{
    return StartsWith(text, prefix) ? text.c_str() + std::strlen(prefix) : text.c_str();
}

// Copies a plane flipped (rows bottom-up) into a single-channel image at the column.
void CopyPlaneFlipped(const uint8_t* plane, int stride, int width, int height, VideoImage& image, int column)
{
    // With a height of 4, plane row 0 lands in image row 3. The offsets are widened before
    // multiplying so that a large stride times a row does not overflow an int.
    for (int row = 0; row < height; ++row)
        std::memcpy(image.data + static_cast<std::ptrdiff_t>(height - 1 - row) * image.stride + column,
                    plane + static_cast<std::ptrdiff_t>(row) * stride, static_cast<size_t>(width));
}

// A key frame names its picture size in its header: one that differs from the track's is refused
// before libvpx sizes its buffers after it.
bool KeyFrameSizeMatches(const uint8_t* data, size_t size, int width, int height)
{
    // In VP8 a clear lowest bit in the first byte marks a key frame. An empty buffer also passes
    // here and is left to the decoder's own result.
    if (size < 1 || (data[0] & 1) != 0)
        return true; // an inter frame keeps the size of the key frame before it
    // A key frame has a three-byte tag, the start code 9d 01 2a and then two little-endian 16-bit
    // size fields, ten bytes in all.
    if (size < 10 || data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a)
        return false;
    // The low 14 bits are the size and the top two a scaling hint, which is masked off. Bytes 40
    // 01 and 40 41 both give 320.
    const int w = (data[6] | data[7] << 8) & 0x3fff, h = (data[8] | data[9] << 8) & 0x3fff;
    return w == width && h == height;
}

// The image may be larger than needed. The stride is tested apart from the width because rows are
// addressed by stride when written.
bool ImageHolds(const VideoImage* image, int width, int height, int bytesPerPixel)
{
    return image && image->data && image->width >= width && image->height >= height &&
           image->stride >= width * bytesPerPixel;
}
} // namespace

// Close returns at once for a media that is not opened, so the demuxer is released separately.
// After a full Close the second call finds nothing left to delete.
VP8VideoMedia::~VP8VideoMedia()
{
    Close();
    CloseDemuxer();
}

// Null can also mean an index in range whose track could not be used: such tracks keep an empty
// slot, so callers have to test the result.
WebMVorbisTrack* VP8VideoMedia::GetAudioTrack(int index) const
{
    return index >= 0 && index < GetAudioTrackCount() ? m_AudioTracks[static_cast<size_t>(index)] : nullptr;
}

void VP8VideoMedia::EnableAudioTrack(int index, bool enabled)
{
    if (WebMVorbisTrack* track = GetAudioTrack(index))
        track->SetEnabled(enabled);
}

bool VP8VideoMedia::TakeAudioSamples(int index, dynamic_array<float>& samples)
{
    WebMVorbisTrack* track = m_Opened ? GetAudioTrack(index) : nullptr;
    if (!track)
        return false;
    // The buffers are exchanged rather than copied. The caller's old buffer becomes the track's
    // next one, and is emptied because its former contents must not appear as new samples.
    samples.swap(track->GetSamples());
    track->GetSamples().resize_uninitialized(0);
    return true;
}

// Copies from the front and removes what it copied. With 10 floats held and room for 4, it returns
// 4 and leaves 6 for the next call.
size_t VP8VideoMedia::ReadAudioSamples(int index, float* out, size_t maxSamples)
{
    WebMVorbisTrack* track = m_Opened ? GetAudioTrack(index) : nullptr;
    if (!track || !out)
        return 0;
    dynamic_array<float>& samples = track->GetSamples();
    const size_t count = std::min(maxSamples, samples.size());
    std::memcpy(out, samples.data(), count * sizeof(float));
    samples.erase(samples.begin(), samples.begin() + count);
    return count;
}

// The duration follows from the frame count, so it changes when ReadAndConvert meets the end and
// corrects that count.
double VP8VideoMedia::GetDuration() const
{
    const double rate = m_Attributes.GetFrameRate();
    return rate > 0.0 ? static_cast<double>(m_FrameCount) / rate : 0.0;
}

// Adding one half rounds to the nearest frame, which absorbs times stored in whole milliseconds:
// at 30 frames a second, 0.033 s gives 0.99 + 0.5 and so frame 1.
int64_t VP8VideoMedia::FrameOfTime(double time) const
{
    const double f = m_Attributes.GetFrameRate() * time + 0.5;
    // The negated test also catches NaN, which ends up as 0. Values outside the range are replaced
    // before the cast, which would be undefined for them.
    if (!(f > -9.0e18 && f < 9.0e18))
        return f > 0 ? INT64_MAX : 0;
    return static_cast<int64_t>(f);
}

double VP8VideoMedia::TimeOfFrame(int64_t frame) const
{
    const double rate = m_Attributes.GetFrameRate();
    return rate > 0.0 ? static_cast<double>(frame) / rate : 0.0;
}

// Turns the audio tracks off while frames are passed over, so that ReadNextVideoFrame steps across
// their blocks without decoding. It must be paired with PutAudioBack: a second call in between
// would record every track as off.
void VP8VideoMedia::SetAudioAside()
{
    m_AudioEnabledAside.resize(m_AudioTracks.size());
    for (size_t i = 0; i < m_AudioTracks.size(); ++i)
        if (m_AudioTracks[i])
        {
            m_AudioEnabledAside[i] = m_AudioTracks[i]->IsEnabled();
            m_AudioTracks[i]->SetEnabled(false);
        }
}

void VP8VideoMedia::PutAudioBack()
{
    for (size_t i = 0; i < m_AudioTracks.size() && i < m_AudioEnabledAside.size(); ++i)
        if (m_AudioTracks[i])
        {
            m_AudioTracks[i]->SetEnabled(m_AudioEnabledAside[i] != 0);
            // The packets passed over did not reach this track's decoder, so decoding starts
            // afresh instead of continuing from the old position.
            if (m_AudioEnabledAside[i])
                m_AudioTracks[i]->Restart();
        }
}

// Pointers taken from m_Index or m_AudioTracks are invalid after this. The members return to their
// empty state, so calling it again is harmless.
void VP8VideoMedia::CloseDemuxer()
{
    for (WebMVorbisTrack* track : m_AudioTracks)
        if (track)
            DeleteWithLabel(track, kMemVideo);
    m_AudioTracks.clear();
    if (m_Reader)
        DeleteWithLabel(m_Reader, kMemVideo);
    m_Reader = nullptr;
    m_Index.Clear();
    m_Entry = 0;
    m_FrameInBlock = 0;
    m_VideoTrack = 0;
    m_LastFrameTimeNs = 0;
}

bool VP8VideoMedia::OpenRange(const char* path, uint64_t offset, uint64_t size, char mode,
                              const MediaAttributes* request)
{
    // A mode other than reading still closes what was open before it is refused.
    if (mode != 'r')
    {
        Close();
        return false;
    }
    // Both calls are needed, since Close does nothing to a media that was not opened. The old
    // reader has to go before m_Reader is overwritten.
    Close();
    CloseDemuxer();
    m_Path = path ? path : "";
    m_Reader = NEW_WITH_LABEL(vpx_types::DurezVP8Reader, kMemVideo)();
    m_Reader->Open(m_Path.c_str(), offset, size, &m_Cancelled); // a failure shows as a parse failure
    return OpenWithReader(request);
}

bool VP8VideoMedia::OpenProvider(VideoDataProvider* provider, const char* path,
                                 const MediaAttributes* request)
{
    Close();
    CloseDemuxer();
    m_Path = path ? path : "";
    m_Reader = NEW_WITH_LABEL(vpx_types::DurezVP8Reader, kMemVideo)();
    m_Reader->SetProvider(provider);
    return OpenWithReader(request);
}

// Expects m_Reader and m_Path to be set by the caller. On each failure the demuxer is released and
// m_Opened stays or becomes false, so a new open can follow.
bool VP8VideoMedia::OpenWithReader(const MediaAttributes* request)
{
    const char* path = m_Path.c_str();
    switch (m_Index.Build(*m_Reader))
    {
        case WebMIndexResult::kHeaderFailed:
            ErrorStringMsg(
                "Error: Unable to read movie header for %s\n\nmkvparser::EBMLHeader::Parse() failed", path);
            CloseDemuxer();
            return false;
        case WebMIndexResult::kSegmentMissing:
            ErrorStringMsg(
                "Error: Unable to read movie header for %s\n\nmkvparser::Segment::CreateInstance() failed",
                path);
            CloseDemuxer();
            return false;
        case WebMIndexResult::kLoadFailed:
            ErrorStringMsg("Error: Unable to read movie header for %s\n\nmkvparser::Segment::Load() failed",
                           path);
            CloseDemuxer();
            return false;
        case WebMIndexResult::kOk:
            break;
    }
    // These pointers lead into the index and last until CloseDemuxer. The first video track is
    // used and further ones are ignored, while all audio tracks are kept in file order.
    const WebMTrack* video = nullptr;
    std::vector<const WebMTrack*> audio;
    for (const WebMTrack& t : m_Index.Tracks())
    {
        if (t.type == 1 && !video)
            video = &t;
        else if (t.type == 2)
            audio.push_back(&t);
    }
    if (!video)
    {
        ErrorStringMsg("Error: No video tracks were found in %s", path);
        CloseDemuxer();
        return false;
    }
    if (!StartsWith(video->codecId, "V_VP8"))
    {
        // The message quotes the codec name held in the index, so it must be printed before
        // CloseDemuxer clears it.
        ErrorStringMsg("Error: Unsupported video codec '%s' found in %s", WithoutPrefix(video->codecId, "V_"),
                       path);
        CloseDemuxer();
        return false;
    }
    // The upper limit is checked on the 64-bit values, before they are narrowed to int below.
    if (video->width == 0 || video->height == 0 || video->width > kMaxPictureSide ||
        video->height > kMaxPictureSide)
    {
        ErrorStringMsg("Error: Unsupported video size %llux%llu found in %s (at most %d pixels a side)",
                       static_cast<unsigned long long>(video->width),
                       static_cast<unsigned long long>(video->height), path, kMaxPictureSide);
        CloseDemuxer();
        return false;
    }
    m_VideoTrack = video->number;
    m_FrameRate = video->frameRate;
    // The default duration is in nanoseconds per frame: 40,000,000 gives 25 frames a second.
    if (m_FrameRate == 0.0 && video->defaultDuration > 0)
        m_FrameRate = 1e9 / static_cast<double>(video->defaultDuration);
    m_CodedWidth = static_cast<int>(video->width);
    m_CodedHeight = static_cast<int>(video->height);
    m_DisplayWidth = static_cast<int>(std::min<uint64_t>(video->displayWidth, INT32_MAX));
    m_DisplayHeight = static_cast<int>(std::min<uint64_t>(video->displayHeight, INT32_MAX));
    m_HasAlphaMode = video->alphaMode != 0;
    m_DurationNs = m_Index.DurationNs();

    // An audio track that cannot be used is reported but does not fail the open. Its null still
    // goes into the list, so an index keeps meaning the same audio track of the file.
    for (size_t i = 0; i < audio.size(); ++i)
    {
        const WebMTrack& t = *audio[i];
        WebMVorbisTrack* track = nullptr;
        if (!StartsWith(t.codecId, "A_VORBIS"))
            ErrorStringMsg("Error: Unsupported codec '%s' found in audio track %i of %s",
                           WithoutPrefix(t.codecId, "A_"), static_cast<int>(i), path);
        else
        {
            track = NEW_WITH_LABEL(WebMVorbisTrack, kMemVideo)(static_cast<int64_t>(t.number),
                                                               t.language.c_str());
            if (!track->Init(t.codecPrivate.data(), t.codecPrivate.size()))
            {
                ErrorStringMsg("Error: Unable to read the Vorbis headers of audio track %i of %s",
                               static_cast<int>(i), path);
                DeleteWithLabel(track, kMemVideo);
                track = nullptr;
            }
        }
        m_AudioTracks.push_back(track);
    }
    m_Entry = 0;
    m_FrameInBlock = 0;
    m_LastFrameTimeNs = 0;
    // Written as a negation so that NaN is estimated too, along with a missing rate and one above
    // 120. The estimate reads through the index, so the video track and cursor must be set first.
    if (!(m_FrameRate > 0.0 && m_FrameRate <= 120.0))
        EstimateFrameRate();

    m_Config =
        vpx_codec_dec_cfg_t{1, static_cast<unsigned>(m_CodedWidth), static_cast<unsigned>(m_CodedHeight)};
    m_HasDecoder = vpx_codec_dec_init(&m_Decoder, vpx_codec_vp8_dx(), &m_Config, 0) == VPX_CODEC_OK;
    // Alpha is a VP8 stream of its own. It needs a second decoder because each one keeps the
    // reference frames of its own stream.
    if (m_HasDecoder && m_HasAlphaMode)
        m_HasAlphaDecoder =
            vpx_codec_dec_init(&m_AlphaDecoder, vpx_codec_vp8_dx(), &m_Config, 0) == VPX_CODEC_OK;
    if (!m_HasDecoder || (m_HasAlphaMode && !m_HasAlphaDecoder))
    {
        ErrorStringMsg("Error: Unable to start the VP8 decoder for %s", path);
        // Close acts only on an opened media, so it is marked as one here. Close then destroys
        // whichever decoder did start and releases the demuxer.
        m_Mode = 'r';
        m_Opened = true;
        Close();
        return false;
    }

    const bool splitWanted = request && (request->GetAlphaLayout() == 1 || request->GetAlphaLayout() == 3) &&
                             request->GetSplitAlpha() == 1;
    m_OutputWidth = m_CodedWidth;
    m_OutputHeight = m_CodedHeight;
    // Alpha carried by the container takes precedence. Otherwise the picture holds colour on the
    // left and alpha on the right, and a coded width of 640 gives an output of 320.
    if (!m_HasAlphaMode && splitWanted)
        m_OutputWidth = m_CodedWidth / 2;

    const int64_t rate = m_FrameRate > 0.0 && m_FrameRate < 1e9 ? static_cast<int64_t>(m_FrameRate) : 0;
    const int64_t half = m_FrameRate > 0.0 ? static_cast<int64_t>(5e8 / m_FrameRate) : 0;
    // Half a frame is added before the division. At 25 frames a second, 2 s gives 2,020,000,000 *
    // 25 / 1,000,000,000 = 50.5, cut to 50. The product can exceed 64 bits for a long declared
    // duration, hence the wider type.
    const __int128 count = (static_cast<__int128>(m_DurationNs) + half) * rate / 1000000000;
    m_FrameCount = static_cast<int64_t>(std::min<__int128>(count, INT64_MAX / 2));

    m_Attributes = VP8MediaAttributes();
    m_Attributes.SetSize(m_OutputWidth, m_OutputHeight);
    m_Attributes.SetCrop(0, 0, m_OutputWidth, m_OutputHeight);
    m_Attributes.SetFrameRate(static_cast<float>(m_FrameRate));
    int aspectNum = 1, aspectDen = 1;
    if (m_CodedWidth && m_CodedHeight && m_DisplayWidth && m_DisplayHeight)
    {
        // The pixel aspect is the display ratio divided by the coded ratio. For 720x576 shown at
        // 1024x576, 589824 / 414720 reduces to 64:45. A fraction that does not fit in 32 bits
        // leaves 1:1.
        const int64_t n = static_cast<int64_t>(m_DisplayWidth) * m_CodedHeight;
        const int64_t d = static_cast<int64_t>(m_CodedWidth) * m_DisplayHeight;
        const int64_t g = std::gcd(n, d);
        if (g > 0 && n / g <= INT32_MAX && d / g <= INT32_MAX)
        {
            aspectNum = static_cast<int>(n / g);
            aspectDen = static_cast<int>(d / g);
        }
    }
    m_Attributes.SetPixelAspectRatio(aspectNum, aspectDen);
    m_Attributes.SetFrameCount(m_FrameCount);
    // The requested layout is reported when split alpha was asked for; otherwise 1 stands for
    // container alpha and 0 for none.
    m_Attributes.SetAlphaLayout(splitWanted ? request->GetAlphaLayout() : m_HasAlphaMode ? 1 : 0);
    // Unusable tracks keep their entry, with zero channels, a zero rate and an empty language, so
    // that indices match GetAudioTrack.
    m_Attributes.ResizeAudioTracks(GetAudioTrackCount());
    for (int i = 0; i < GetAudioTrackCount(); ++i)
    {
        const WebMVorbisTrack* track = m_AudioTracks[static_cast<size_t>(i)];
        m_Attributes.SetAudioChannelCount(i, track ? static_cast<uint16_t>(track->GetChannelCount()) : 0);
        m_Attributes.SetAudioSampleRate(i, track ? track->GetSampleRate() : 0);
        m_Attributes.SetAudioLanguage(i, track ? track->GetLanguage() : "");
    }
    m_Mode = 'r';
    m_Opened = true;
    m_NextFrameTime = 0.0;
    return true;
}

// Reads frames from the current position without decoding them until it has 50 or reaches a time
// of one second, then puts the cursor back at the start.
void VP8VideoMedia::EstimateFrameRate()
{
    SetAudioAside();
    std::vector<int64_t> times;
    while (static_cast<int>(times.size()) < kEstimateFrames && ReadNextVideoFrame() == 0)
    {
        times.push_back(m_LastFrameTimeNs);
        if (m_LastFrameTimeNs >= 1000000000)
            break;
    }
    size_t k = 0;
    while (k < times.size() && times[k] == 0)
        ++k;
    const int64_t n = static_cast<int64_t>(times.size());
    // Fewer than two distinct frame times leave nothing to divide by: the usual rate is assumed.
    m_FrameRate = kFallbackFrameRate;
    // Leading zero times are skipped and the intervals after them averaged. Times of 0, 40, 80 and
    // 120 ms give k = 1 and n = 4, so 2 intervals over 80 ms make 25 frames a second.
    if (k < times.size() && n - static_cast<int64_t>(k) - 1 > 0 && times.back() > times[k])
        m_FrameRate = static_cast<double>(n - static_cast<int64_t>(k) - 1) * 1e9 /
                      static_cast<double>(times.back() - times[k]);
    m_Entry = 0;
    m_FrameInBlock = 0;
    m_LastFrameTimeNs = 0;
    PutAudioBack();
}

// Returns 0 with a frame, 1 at the end and -1 on an error. Having taken its frame it runs on to
// the next video frame, so the audio stored between the two is decoded by the time the picture is
// returned.
int VP8VideoMedia::ReadNextVideoFrame()
{
    m_ColourFrame.resize_uninitialized(0);
    m_AlphaFrame.resize_uninitialized(0);
    m_HaveColour = m_HaveAlpha = false;
    if (!m_Reader)
        return -1;
    const std::vector<WebMBlockEntry>& entries = m_Index.Entries();
    bool taken = false;
    while (m_Entry < entries.size())
    {
        const WebMBlockEntry& e = entries[m_Entry];
        if (m_FrameInBlock >= e.frames.size())
        {
            ++m_Entry;
            m_FrameInBlock = 0;
            continue;
        }
        if (e.track == m_VideoTrack)
        {
            // The cursor stays on this frame, which the next call will take.
            if (taken)
                return 0;
            const WebMFrameRange& f = e.frames[m_FrameInBlock];
            // A size larger than the whole source is refused before memory is requested for it.
            if (f.size > m_Reader->Size() ||
                !m_ColourFrame.resize_uninitialized(static_cast<size_t>(f.size)) ||
                m_Reader->Read(static_cast<int64_t>(f.position), static_cast<long>(f.size),
                               m_ColourFrame.data()) != 0)
                return -1;
            m_HaveColour = true;
            // Frames sharing one block all get the block's time.
            m_LastFrameTimeNs = e.timeNs;
            // The addition belongs to the block as a whole, so it goes with the block's first
            // frame and later ones have no alpha.
            if (e.blockGroup && e.hasAlpha && m_FrameInBlock == 0)
            {
                if (!m_AlphaFrame.assign(e.alpha.data(), e.alpha.data() + e.alpha.size()))
                    return -1;
                m_HaveAlpha = !e.alpha.empty();
            }
            ++m_FrameInBlock;
            taken = true;
            continue;
        }
        // Another track's block: its frames go to that track's decoder when it has one that is on.
        WebMVorbisTrack* track = nullptr;
        for (WebMVorbisTrack* t : m_AudioTracks)
            if (t && static_cast<uint64_t>(t->GetTrackNumber()) == e.track)
                track = t;
        if (track && track->IsEnabled())
        {
            // A failed read or decode drops the rest of this audio block, and the video goes on
            // regardless.
            for (; m_FrameInBlock < e.frames.size(); ++m_FrameInBlock)
            {
                const WebMFrameRange& f = e.frames[m_FrameInBlock];
                dynamic_array<uint8_t>& packet = track->GetPacketBuffer();
                if (f.size > m_Reader->Size() || !packet.resize_uninitialized(static_cast<size_t>(f.size)) ||
                    m_Reader->Read(static_cast<int64_t>(f.position), static_cast<long>(f.size),
                                   packet.data()) != 0 ||
                    !track->DecodePacket(packet.data(), f.size))
                    break;
            }
        }
        // Marks the block as used up, whether it was decoded, cut short or ignored; the next pass
        // of the loop then moves on.
        m_FrameInBlock = e.frames.size();
    }
    // The last frame of the file is still a success; the end or the index error is reported by the
    // following call.
    if (taken)
        return 0;
    return m_Index.EndedInError() ? -1 : 1;
}

// Feeds the buffered frame to the decoders. Seeking and skipping pass null for both results and
// call it for the decoder's reference frames alone. The returned pictures belong to the decoders
// and last until the next decode.
bool VP8VideoMedia::DecodeFrame(const vpx_image_t** colour, const vpx_image_t** alpha)
{
    if (colour)
        *colour = nullptr;
    if (alpha)
        *alpha = nullptr;
    if (!m_HasDecoder || !m_HaveColour ||
        !KeyFrameSizeMatches(m_ColourFrame.data(), m_ColourFrame.size(), m_CodedWidth, m_CodedHeight))
        return false;
    if (vpx_codec_decode(&m_Decoder, m_ColourFrame.data(), static_cast<unsigned>(m_ColourFrame.size()),
                         nullptr, 0) != VPX_CODEC_OK)
        return false;
    vpx_codec_iter_t iter = nullptr;
    const vpx_image_t* picture = vpx_codec_get_frame(&m_Decoder, &iter);
    // A picture of another size than the track's (or format) is not copied anywhere.
    if (picture && (picture->fmt != VPX_IMG_FMT_I420 || static_cast<int>(picture->d_w) != m_CodedWidth ||
                    static_cast<int>(picture->d_h) != m_CodedHeight))
        picture = nullptr;
    // This may be null although the function returns true, for instance when the frame yields no
    // picture, so a caller that needs pixels tests it as well.
    if (colour)
        *colour = picture;
    if (m_HasAlphaDecoder && m_HaveAlpha)
    {
        // An alpha failure fails the whole frame, though the colour decoder has already advanced.
        if (!KeyFrameSizeMatches(m_AlphaFrame.data(), m_AlphaFrame.size(), m_CodedWidth, m_CodedHeight) ||
            vpx_codec_decode(&m_AlphaDecoder, m_AlphaFrame.data(), static_cast<unsigned>(m_AlphaFrame.size()),
                             nullptr, 0) != VPX_CODEC_OK)
            return false;
        vpx_codec_iter_t alphaIter = nullptr;
        const vpx_image_t* a = vpx_codec_get_frame(&m_AlphaDecoder, &alphaIter);
        if (a && (a->fmt != VPX_IMG_FMT_I420 || static_cast<int>(a->d_w) != m_CodedWidth ||
                  static_cast<int>(a->d_h) != m_CodedHeight))
            a = nullptr;
        if (alpha)
            *alpha = a;
    }
    return true;
}

// colour must point to a variable, since it is dereferenced after decoding; info may be null. At
// the end of the file info receives the last frame's number and time even though the result is
// false.
bool VP8VideoMedia::ReadAndConvert(VideoFrameInfo* info, const vpx_image_t** colour,
                                   const vpx_image_t** alpha)
{
    const int result = ReadNextVideoFrame();
    if (result == 1)
    {
        const double last = static_cast<double>(m_LastFrameTimeNs) / 1e9;
        // The count computed from the duration gives way to what was really read: a last frame at
        // 1.96 s at 25 frames a second is number 49, so the count becomes 50.
        m_FrameCount = FrameOfTime(last) + 1;
        m_Attributes.SetFrameCount(m_FrameCount);
        if (info)
        {
            info->frame = FrameOfTime(last);
            info->time = last;
        }
        return false;
    }
    if (result < 0 || !DecodeFrame(colour, alpha) || !*colour)
        return false;
    m_NextFrameTime = static_cast<double>(m_LastFrameTimeNs) / 1e9;
    if (info)
    {
        info->frame = FrameOfTime(m_NextFrameTime);
        info->time = m_NextFrameTime;
    }
    const double rate = m_Attributes.GetFrameRate();
    // First holds this frame's time for info, then moves one frame on, so that a seek to the
    // following frame finds itself already there.
    m_NextFrameTime += rate > 0.0 ? 1.0 / rate : 0.0;
    return true;
}

bool VP8VideoMedia::ReadFrameRGBA(VideoImage* rgba, VideoFrameInfo* info)
{
    if (!m_Opened || !rgba)
        return false;
    const vpx_image_t* colour = nullptr;
    const vpx_image_t* alpha = nullptr;
    if (!ReadAndConvert(info, &colour, &alpha))
        return false;
    // The frame has been consumed by now, so a call with an image that is too small loses it.
    if (!ImageHolds(rgba, m_OutputWidth, m_OutputHeight, 4))
        return false;
    VideoYuvFrame f;
    f.y = colour->planes[0];
    f.u = colour->planes[1];
    f.v = colour->planes[2];
    f.yStride = colour->stride[0];
    f.uStride = colour->stride[1];
    f.vStride = colour->stride[2];
    if (alpha)
    {
        f.alpha = alpha->planes[0];
        f.alphaStride = alpha->stride[0];
    }
    f.width = m_OutputWidth;
    f.height = m_OutputHeight;
    // Split alpha reads the right half of the picture: only when the picture is twice as wide.
    const int layout = m_Attributes.GetAlphaLayout();
    // Alpha from the container rules this out. The width test keeps the converter from reading
    // beyond the coded picture.
    f.splitAlpha = !alpha && (layout == 1 || layout == 3) && m_OutputWidth * 2 <= m_CodedWidth;
    f.flip = true;
    ConvertYuvToRgba(f, rgba->data, rgba->stride);
    return true;
}

bool VP8VideoMedia::ReadFramePlanes(VideoImage* y, VideoImage* u, VideoImage* v, VideoFrameInfo* info)
{
    if (!m_Opened)
        return false;
    const vpx_image_t* colour = nullptr;
    const vpx_image_t* alpha = nullptr;
    if (!ReadAndConvert(info, &colour, &alpha))
        return false;
    // Leaving out any of the three images still decodes and consumes the frame, and counts as
    // success.
    if (!y || !u || !v)
        return true;
    const int w = static_cast<int>(colour->d_w), h = static_cast<int>(colour->d_h);
    // Chroma sizes round up: a width of 5 with a shift of 1 gives 3.
    const int cw = colour->x_chroma_shift ? (w + 1) >> colour->x_chroma_shift : w;
    const int ch = colour->y_chroma_shift ? (h + 1) >> colour->y_chroma_shift : h;
    // With alpha, the luma image must be twice as wide, because the alpha plane is placed to the
    // right of the luma.
    if (!ImageHolds(y, alpha ? 2 * w : w, h, 1) || !ImageHolds(u, cw, ch, 1) || !ImageHolds(v, cw, ch, 1))
        return false;
    CopyPlaneFlipped(colour->planes[0], colour->stride[0], w, h, *y, 0);
    CopyPlaneFlipped(colour->planes[1], colour->stride[1], cw, ch, *u, 0);
    CopyPlaneFlipped(colour->planes[2], colour->stride[2], cw, ch, *v, 0);
    if (alpha)
        CopyPlaneFlipped(alpha->planes[0], alpha->stride[0], w, h, *y, w);
    return true;
}

// Finds the latest cue at or before the target, then decodes forward through the first frame at or
// past it. The frame that would be read next needs no work; other targets fail without cues.
bool VP8VideoMedia::SeekToFrame(int64_t frame)
{
    if (!m_Opened || frame < 0 || frame >= m_FrameCount)
        return false;
    if (frame == FrameOfTime(m_NextFrameTime))
        return true;
    if (!m_Index.HasCues())
        return false;
    const double rate = m_Attributes.GetFrameRate();
    if (!(rate > 0.0))
        return false;
    const double targetNs = static_cast<double>(frame) / rate * 1e9;
    const int64_t t = targetNs < 9.0e18 ? static_cast<int64_t>(targetNs) : INT64_MAX;
    const WebMCue* best = nullptr;
    for (const WebMCue& cue : m_Index.Cues())
        if (cue.track == m_VideoTrack && cue.timeNs <= t && (!best || cue.timeNs >= best->timeNs))
            best = &cue;
    const int64_t entry = best ? m_Index.EntryOfCue(*best) : -1;
    if (entry < 0 || static_cast<size_t>(entry) >= m_Index.Entries().size())
        return false;
    const double currentNs = m_NextFrameTime * 1e9;
    // The cursor jumps for a target behind it or a cue ahead of it. Going from frame 100 to 120, a
    // cue at 110 is taken, while one at 90 is ignored and reading simply continues.
    if (frame < FrameOfTime(m_NextFrameTime) ||
        static_cast<double>(m_Index.Entries()[static_cast<size_t>(entry)].timeNs) > currentNs)
    {
        m_Entry = static_cast<size_t>(entry);
        m_FrameInBlock = 0;
    }
    SetAudioAside();
    while (ReadNextVideoFrame() == 0)
    {
        // Inter frames build on the ones before them, so the frames passed over must be decoded
        // even though their pictures are dropped.
        DecodeFrame(nullptr, nullptr);
        if (FrameOfTime(static_cast<double>(m_LastFrameTimeNs) / 1e9) >= frame)
            break;
    }
    m_NextFrameTime = static_cast<double>(m_LastFrameTimeNs) / 1e9;
    PutAudioBack();
    return true;
}

// A count of zero or less succeeds even on a closed media. Reaching the end early is also a
// success, while a read error gives false; failures to decode are not reported.
bool VP8VideoMedia::SkipFrames(int64_t count)
{
    if (count <= 0)
        return true;
    if (!m_Opened)
        return false;
    SetAudioAside();
    bool ok = true;
    const double rate = m_Attributes.GetFrameRate();
    for (int64_t i = 0; i < count; ++i)
    {
        const int result = ReadNextVideoFrame();
        if (result < 0)
        {
            ok = false;
            break;
        }
        if (result == 0)
            DecodeFrame(nullptr, nullptr);
        m_NextFrameTime = static_cast<double>(m_LastFrameTimeNs) / 1e9 + (rate > 0.0 ? 1.0 / rate : 0.0);
        if (result == 1)
            break; // nothing more to skip
    }
    PutAudioBack();
    return ok;
}

bool VP8VideoMedia::Rewind()
{
    if (!m_Opened || m_VideoTrack == 0)
        return false;
    const std::vector<WebMBlockEntry>& entries = m_Index.Entries();
    m_Entry = 0;
    // Blocks of other tracks ahead of the first video block are stepped over.
    while (m_Entry < entries.size() && entries[m_Entry].track != m_VideoTrack)
        ++m_Entry;
    m_FrameInBlock = 0;
    m_LastFrameTimeNs = 0;
    m_NextFrameTime = 0.0;
    for (WebMVorbisTrack* track : m_AudioTracks)
        if (track)
            track->Restart();
    return true;
}

// Returns true in every case, and a second call does nothing. The decoders are destroyed only if
// they were started, and their flags are cleared so that a later open begins clean.
bool VP8VideoMedia::Close()
{
    if (!m_Opened)
        return true;
    if (m_Mode == 'r')
    {
        if (m_HasDecoder)
            vpx_codec_destroy(&m_Decoder);
        if (m_HasAlphaDecoder)
            vpx_codec_destroy(&m_AlphaDecoder);
        m_HasDecoder = m_HasAlphaDecoder = false;
        CloseDemuxer();
    }
    m_Attributes = VP8MediaAttributes();
    m_NextFrameTime = 0.0;
    m_FrameCount = -1;
    m_Opened = false;
    return true;
}
