#pragma once
// VideoClip (persistent class 329): a video asset of the game's data. The clip holds no pixels; it
// names a byte range of a file of the streaming data folder (its resource), the media type the
// range holds, whether the picture carries its alpha beside the colour (split alpha), and how many
// audio tracks the media has.
//
// Stored form, after the NamedObject fields: "m_Resource" (StreamedResource), "m_MediaType" (int),
// "m_SplitAlpha" (bool), align, "m_AudioTrackCount" (UInt16), align. Values read are outside input:
// a media type outside 0..6 reads as 6 (the type of the resource's path) and a track count above 64
// reads as 64.
//
// Threads: like every object (main thread, or the loading thread that reads it).

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr int32_t kVideoClipClassID = 329;
// The most audio tracks a clip or a URL player controls.
inline constexpr uint16_t kVideoMaxAudioTracks = 64;
// The media type that means "the type of the path".
inline constexpr int32_t kVideoMediaTypeFromPath = 6;

class VideoClip final : public NamedObject
{
    DECLARE_OBJECT_CLASS(VideoClip, NamedObject)
    DECLARE_OBJECT_TRANSFER(VideoClip)
public:
    VideoClip(MemLabelId label, ObjectCreationMode mode);
    ~VideoClip() override = default;

    const StreamedResource& GetResource() const { return m_Resource; }
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
    int32_t GetMediaType() const { return m_MediaType; }
    void SetMediaType(int32_t type) { m_MediaType = type; }
    bool GetSplitAlpha() const { return m_SplitAlpha; }
    void SetSplitAlpha(bool split) { m_SplitAlpha = split; }
    uint16_t GetAudioTrackCount() const { return m_AudioTrackCount; }
    void SetAudioTrackCount(uint16_t count) { m_AudioTrackCount = count; }

    // The absolute path of the file the resource names: its streaming path resolved in the data
    // folder (joined to the working folder when that is relative), or an absolute path as it stands.
    // False for an empty or climbing path.
    bool GetResolvedPath(core::string& path) const;

private:
    StreamedResource m_Resource;
    int32_t m_MediaType = kVideoMediaTypeFromPath;
    bool m_SplitAlpha = false;
    uint16_t m_AudioTrackCount = 0;
};
