// The description's audio clips: read and checked, their sources encoded and the clips made.
#include "Tools/PlayerDataBuilder/PlayerDataAudioClips.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

#include "Modules/Audio/Public/AudioClip.h"
#include "Tools/AudioWriter/AudioEncoders.h"
#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Reads an optional integer member. When it is absent, `out` keeps the value the caller put there
// and the read succeeds, so the defaults in DescribedAudioClip stand.
bool WholeNumber(EntryReader& reader, const char* member, int64_t low, int64_t high, int32_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    // The range is checked on the 64-bit value, before the narrowing below. 4294967296 is
    // therefore refused and cannot wrap to 0. rapidjson holds 2.0 as a double, so a number written
    // with a fraction part is refused too.
    if (!entry[member].IsInt64() || entry[member].GetInt64() < low || entry[member].GetInt64() > high)
        return reader.Fail(member, "must be a whole number from " + std::to_string(low) + " to " +
                                       std::to_string(high));
    out = int32_t(entry[member].GetInt64());
    return true;
}

// Returns the text after the last dot in lower case, without the dot: "sfx/Hit.WAV" gives "wav".
// The result is empty when the last path component has no dot, so the dot in "music.v2/theme" is
// not taken for an extension.
std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string extension = path.substr(dot + 1);
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative for bytes above 127, hence the cast to unsigned char.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Reads one entry's fields and settles whether it is a tracker clip. It opens no file; the
// uniqueness and form of "path" are left to ReadDescribedAudioClips.
bool ReadClip(EntryReader& reader, DescribedAudioClip& clip)
{
    if (!reader.Keys({"path", "name", "source", "compressionFormat", "loadType", "preloadAudioData",
                      "loadInBackground", "ambisonic"}) ||
        !reader.Text("path", clip.path, true) || !reader.Text("source", clip.source, true) ||
        !WholeNumber(reader, "compressionFormat", 0, 9, clip.compressionFormat) ||
        !WholeNumber(reader, "loadType", 0, 2, clip.loadType) ||
        !reader.Bool("preloadAudioData", clip.preloadAudioData) ||
        !reader.Bool("loadInBackground", clip.loadInBackground) || !reader.Bool("ambisonic", clip.ambisonic))
        return false;
    // The default name must be in place before the optional "name" is read over it. For a path
    // without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name.
    clip.name = clip.path.substr(clip.path.rfind('/') + 1);
    if (!reader.Text("name", clip.name, false))
        return false;
    // LoadDescribedAudioClipFiles joins this text to the description's folder, so it is checked
    // here, before it is used in a file name.
    if (!IsContainedRelativePath(clip.source, false))
        return reader.Fail("source", "must be a relative path of plain components beside the description");
    const std::string extension = LowerExtension(clip.source);
    // The extension alone selects the tracker route. Whether the file really holds a module or WAV
    // data is found out in EncodeClip, when it is decoded.
    clip.tracker = extension == "mod" || extension == "xm" || extension == "it" || extension == "s3m";
    if (!clip.tracker && extension != "wav")
        return reader.Fail("source", "must be a WAV file or a tracker module (.mod, .xm, .it, .s3m)");
    return true;
}

// Maps a stored compression format to the encoder that makes its bytes. Only WAV sources come
// here; EncodeClip returns before this for a module.
audiowriter::Encoding EncodingOfFormat(int32_t format)
{
    switch (AudioCompressionFormat(format))
    {
        case AudioCompressionFormat::kVorbis:
            return audiowriter::Encoding::Vorbis;
        case AudioCompressionFormat::kADPCM:
            return audiowriter::Encoding::WavImaAdpcm;
        case AudioCompressionFormat::kMP3:
            return audiowriter::Encoding::Mp3;
        case AudioCompressionFormat::kAAC:
            return audiowriter::Encoding::AacAdts;
        default:
            // PCM, and the formats this platform does not decode (their clips fail to load).
            return audiowriter::Encoding::Wav16;
    }
}

// Reads a regular file of at most kDescriptionMaxAudioSourceBytes into `out`, replacing what it
// held. The size comes from stat, so a larger file is refused without being loaded into memory.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        uint64_t(info.st_size) > kDescriptionMaxAudioSourceBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream that failed to open has its fail bit set and is neither good nor at its end, so
    // that case returns false.
    return in.good() || in.eof();
}

// The clip's encoded bytes and its source's shape.
bool EncodeClip(const DescribedAudioClip& clip, std::vector<uint8_t>& bytes, audiowriter::Decoded& shape,
                std::string& error)
{
    const std::string shown = clip.where + ".source: \"" + PrintableDescriptionText(clip.source) + "\" ";
    if (clip.tracker)
    {
        // A module's own bytes are what gets stored. The decode proves that the player can read
        // them and supplies the channels, rate and frames for the clip's settings.
        if (!ReadWhole(clip.resolvedSource, bytes) ||
            !audiowriter::ReferenceDecodeModule(clip.resolvedSource, shape))
        {
            error = shown + "is not a module the tracker player reads";
            return false;
        }
        return true;
    }
    // The size is looked at before the decoder runs. Channels and rate must be positive because
    // MakeDescribedAudioClips divides by both, and a WAV without frames is refused as unreadable.
    struct stat info = {};
    if (::stat(clip.resolvedSource.c_str(), &info) != 0 ||
        uint64_t(info.st_size) > kDescriptionMaxAudioSourceBytes ||
        !audiowriter::ReferenceDecode(audiowriter::Encoding::Wav16, clip.resolvedSource, shape) ||
        shape.channels <= 0 || shape.rate <= 0 || shape.frames.empty())
    {
        // Shifting right by 20 turns bytes into MiB, so the limit of 256 << 20 is shown as 256.
        error = shown + "is not a readable WAV file of at most " +
                std::to_string(kDescriptionMaxAudioSourceBytes >> 20) + " MiB";
        return false;
    }
    // Each WAV is encoded anew from its decoded frames, even for format 0, so the file's own
    // header and extra chunks are not copied into the resource.
    bytes = audiowriter::Encode(EncodingOfFormat(clip.compressionFormat), shape.frames, shape.channels,
                                shape.rate);
    // An empty result is how a failed encoding shows itself here.
    if (bytes.empty())
    {
        error =
            shown + "could not be encoded in compression format " + std::to_string(clip.compressionFormat);
        return false;
    }
    return true;
}
} // namespace

// Stops at the first bad entry. Entries accepted before it are already in `out`, so the result is
// to be used only when this returns true.
bool ReadDescribedAudioClips(const rapidjson::Value& clips, const std::vector<std::string>& usedPaths,
                             std::vector<DescribedAudioClip>& out, std::string& error)
{
    if (!clips.IsArray() || clips.Size() > kDescriptionMaxAudioClips)
    {
        error =
            "audioClips: must be an array of at most " + std::to_string(kDescriptionMaxAudioClips) + " clips";
        return false;
    }
    // One set holds the paths taken elsewhere and those of this array, so a single insert below
    // finds both kinds of clash.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < clips.Size(); ++i)
    {
        EntryReader reader(clips[i], "audioClips[" + std::to_string(i) + "]", error);
        DescribedAudioClip clip;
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

// Must run between ReadDescribedAudioClips and MakeDescribedAudioClips, because EncodeClip opens
// resolvedSource and not the source as written.
bool LoadDescribedAudioClipFiles(std::vector<DescribedAudioClip>& clips, const std::string& folder,
                                 std::string& error)
{
    for (DescribedAudioClip& clip : clips)
    {
        // An entry that already has a resolved path keeps it and is not looked at here.
        if (!clip.resolvedSource.empty())
            continue;
        // Without the ".", an empty folder would turn "a.wav" into "/a.wav", a path from the root
        // of the file system.
        clip.resolvedSource = (folder.empty() ? std::string(".") : folder) + "/" + clip.source;
        struct stat info = {};
        if (::stat(clip.resolvedSource.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        {
            error = clip.where + ".source: \"" + PrintableDescriptionText(clip.source) +
                    "\" is not a regular file beside the description";
            return false;
        }
    }
    return true;
}

// Clips take consecutive path IDs in listed order. nextPathID is a copy, so the caller must itself
// step past clips.size() IDs. On failure, the clips made before the bad one stay in `listed` and
// `resource`.
bool MakeDescribedAudioClips(const std::vector<DescribedAudioClip>& clips, const MakeFileObject& make,
                             int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                             std::vector<uint8_t>& resource, std::string& error)
{
    for (const DescribedAudioClip& described : clips)
    {
        std::vector<uint8_t> bytes;
        audiowriter::Decoded shape;
        // Encoding comes before the object is made, so a source that fails leaves no half-filled
        // clip behind.
        if (!EncodeClip(described, bytes, shape, error))
            return false;
        const int64_t pathID = nextPathID++;
        auto* clip = static_cast<AudioClip*>(make(AudioClip::GetClassRuntimeType(), pathID));
        if (clip == nullptr)
        {
            error = described.where + ": the audio clip could not be made";
            return false;
        }
        AudioClip::StoredSettings settings;
        settings.channels = shape.channels;
        settings.frequency = shape.rate;
        settings.bitsPerSample = 16;
        // `frames` holds one value for each channel of each frame. A stereo sound of 88200 values
        // has 44100 frames, and at 44100 Hz its length is 1 second.
        const size_t frames = shape.frames.size() / size_t(shape.channels);
        settings.length = float(double(frames) / double(shape.rate));
        settings.loadType = AudioClipLoadType(described.loadType);
        settings.compressionFormat = described.compressionFormat;
        settings.isTrackerFormat = described.tracker;
        settings.ambisonic = described.ambisonic;
        settings.preloadAudioData = described.preloadAudioData;
        settings.loadInBackground = described.loadInBackground;
        clip->SetStoredSettings(settings);
        clip->SetName(described.name.c_str());
        // Padding comes before the offset is taken, which keeps the range 16-byte aligned. With 20
        // bytes in the resource, 12 zeros are added and the clip starts at 32.
        while (resource.size() % 16 != 0)
            resource.push_back(0);
        StreamedResource range;
        range.m_Source = kPlayerDataAudioResourceName;
        // The offset is the resource's size before this clip's bytes are appended, so it must be
        // read ahead of the insert below. It counts from the start of the whole resource,
        // including what earlier callers put there.
        range.m_Offset = resource.size();
        range.m_Size = bytes.size();
        clip->SetResource(range);
        resource.insert(resource.end(), bytes.begin(), bytes.end());
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
