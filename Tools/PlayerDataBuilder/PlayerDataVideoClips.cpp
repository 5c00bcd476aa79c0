// The description's video clips: read and checked, their files encoded and the clips made.
#include "Tools/PlayerDataBuilder/PlayerDataVideoClips.h"

#include <set>

#include "Modules/Video/Public/VideoClip.h"
#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace
{
// An absent member leaves `out` as it was, so the default set in DescribedVideoClip stands.
// IsInt64 also turns away text and fractions: 30 is taken for "rate", while 30.5 or "30" fails.
// The ranges ReadClip passes in all fit an int32_t, which is what makes the narrowing cast below
// lossless.
bool WholeNumber(EntryReader& reader, const char* member, int64_t low, int64_t high, int32_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    if (!entry[member].IsInt64() || entry[member].GetInt64() < low || entry[member].GetInt64() > high)
        return reader.Fail(member, "must be a whole number from " + std::to_string(low) + " to " +
                                       std::to_string(high));
    out = int32_t(entry[member].GetInt64());
    return true;
}

// Single fields are read first and the rules that join two of them come after, so those rules see
// values already in range. The chain stops at the first failure, which leaves one error naming one
// field.
bool ReadClip(EntryReader& reader, DescribedVideoClip& clip)
{
    if (!reader.Keys({"path", "name", "width", "height", "frames", "rate", "alpha", "tone", "toneHz", "container",
                      "splitAlpha"}) ||
        !reader.Text("path", clip.path, true) || !WholeNumber(reader, "width", 16, 1920, clip.width) ||
        !WholeNumber(reader, "height", 16, 1080, clip.height) ||
        !WholeNumber(reader, "frames", 1, 1800, clip.frames) ||
        !WholeNumber(reader, "rate", 1, 120, clip.rate) || !reader.Bool("alpha", clip.alpha) ||
        !reader.Bool("tone", clip.tone) || !WholeNumber(reader, "toneHz", 20, 20000, clip.toneHz) ||
        !reader.Text("container", clip.container, false) || !reader.Bool("splitAlpha", clip.splitAlpha))
        return false;
    if (clip.container != "webm" && clip.container != "mp4" && clip.container != "mov")
        return reader.Fail("container", "must be \"webm\", \"mp4\" or \"mov\"");
    if (clip.container == "mp4" && clip.alpha)
        return reader.Fail("alpha", "an MP4 clip has no alpha (use \"splitAlpha\" or \"mov\")");
    if (clip.splitAlpha && clip.container == "webm")
        return reader.Fail("splitAlpha", "applies to MP4 and MOV clips only");
    // The range check lets odd sizes through: 17 lies between 16 and 1920 and is refused only
    // here.
    if (clip.width % 2 != 0)
        return reader.Fail("width", "must be even");
    if (clip.height % 2 != 0)
        return reader.Fail("height", "must be even");
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "intro" stays whole while
    // "videos/intro" gives "intro". The default is set before the optional "name" is read over it.
    clip.name = clip.path.substr(clip.path.rfind('/') + 1);
    return reader.Text("name", clip.name, false);
}
} // namespace

bool ReadDescribedVideoClips(const rapidjson::Value& clips, const std::vector<std::string>& usedPaths,
                             std::vector<DescribedVideoClip>& out, std::string& error)
{
    if (!clips.IsArray() || clips.Size() > kDescriptionMaxVideoClips)
    {
        error =
            "videoClips: must be an array of at most " + std::to_string(kDescriptionMaxVideoClips) + " clips";
        return false;
    }
    // One set catches both kinds of clash: it starts with the paths other parts of the description
    // took, and each accepted clip adds its own through the insert below, which reports a path
    // already present.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < clips.Size(); ++i)
    {
        EntryReader reader(clips[i], "videoClips[" + std::to_string(i) + "]", error);
        DescribedVideoClip clip;
        clip.where = reader.Where();
        if (!ReadClip(reader, clip))
            return false;
        if (!IsContainedRelativePath(clip.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        if (!paths.insert(clip.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(clip.path) +
                                           "\" names a resource, an asset or another listed object already");
        out.push_back(std::move(clip));
    }
    return true;
}

// Each clip is encoded before its object is made, so a failed encoding takes no path ID. The IDs
// run on without gaps: starting at 40, three clips get 40, 41 and 42.
bool MakeDescribedVideoClips(const std::vector<DescribedVideoClip>& clips, const MakeFileObject& make,
                             int64_t nextPathID, const char* resourceName,
                             std::vector<std::pair<std::string, int64_t>>& listed,
                             std::vector<uint8_t>& resource, std::string& error)
{
    for (const DescribedVideoClip& described : clips)
    {
        videowriter::VideoDescription video;
        video.width = described.width;
        video.height = described.height;
        video.frames = described.frames;
        video.rateNumerator = described.rate;
        video.rateDenominator = 1;
        video.alpha = described.alpha;
        video.tone = described.tone;
        video.toneHz = described.toneHz;
        // ReadClip lets three containers through, so whatever is neither "webm" nor "mp4" in the
        // choice below is "mov".
        const bool platform = described.container != "webm";
        const std::vector<uint8_t> bytes =
            !platform ? videowriter::EncodeWebM(video)
                      : videowriter::EncodeVideo(video, described.container == "mp4"
                                                            ? videowriter::VideoContainer::kMp4
                                                            : videowriter::VideoContainer::kMovAlpha);
        if (bytes.empty())
        {
            error = described.where + ": the video could not be encoded";
            return false;
        }
        const int64_t pathID = nextPathID++;
        auto* clip = static_cast<VideoClip*>(make(VideoClip::GetClassRuntimeType(), pathID));
        if (clip == nullptr)
        {
            error = described.where + ": the video clip could not be made";
            return false;
        }
        clip->SetName(described.name.c_str());
        clip->SetMediaType(platform ? kPlayerDataPlatformVideoMediaType : kPlayerDataVideoMediaType);
        clip->SetSplitAlpha(described.splitAlpha);
        clip->SetAudioTrackCount(described.tone ? 1 : 0);
        // The buffer may already hold sounds or earlier clips. With 100 bytes in it, twelve zeros
        // bring it to 112, and 112 becomes the clip's offset. The range must be taken after this
        // padding and before the clip's own bytes are appended.
        while (resource.size() % 16 != 0)
            resource.push_back(0);
        StreamedResource range;
        range.m_Source = resourceName;
        range.m_Offset = resource.size();
        range.m_Size = bytes.size();
        clip->SetResource(range);
        resource.insert(resource.end(), bytes.begin(), bytes.end());
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
