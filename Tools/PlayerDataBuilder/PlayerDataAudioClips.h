#pragma once
// The description's "audioClips": audio clip assets of resources.assets (class 83), listed in the
// resource manager's table by their path (so Resources.Load and audio-run --clip find them). The
// encoded sounds go to resources.assets.resource beside the file, each clip's range 16-byte aligned,
// and the clip's stored resource names that range.
//
// An entry has "path" (required), "name" (the path's last part), "source" (a WAV file, or a tracker
// module: .mod, .xm, .it or .s3m; relative to the description's folder), "compressionFormat" (0 to
// 9: 0 PCM, 1 Vorbis, 2 ADPCM, 3 MP3, 7 AAC are encoded from the WAV by the audio writer's
// encoders; 4, 5, 6, 8 and 9 are console formats this platform does not decode: the WAV's PCM is
// stored under that number and the clip fails to load), "loadType" (0 DecompressOnLoad, 1
// CompressedInMemory, 2 Streaming), "preloadAudioData" (true), "loadInBackground" (false) and
// "ambisonic" (false). A module is stored as it is and its clip is a tracker clip; the format is
// then not used. The clip's channels, rate and length are the source's.
//
// Threads: the builder's main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

inline constexpr size_t kDescriptionMaxAudioClips = 1000;
inline constexpr char kPlayerDataAudioResourceName[] = "resources.assets.resource";
// A source larger than this is refused before it is read.
inline constexpr uint64_t kDescriptionMaxAudioSourceBytes = uint64_t(256) << 20;

struct DescribedAudioClip
{
    std::string path;
    std::string name;
    std::string source;         // as written (relative to the description's folder)
    std::string resolvedSource; // joined to the folder (LoadDescribedAudioClipFiles)
    int32_t compressionFormat = 0;
    int32_t loadType = 0;
    bool preloadAudioData = true;
    bool loadInBackground = false;
    bool ambisonic = false;
    bool tracker = false; // the source is a module
    std::string where;    // "audioClips[0]"
};

// Reads "audioClips". Paths are unique and not in `usedPaths`; sources are contained relative
// paths. False with `error` set ("audioClips[i].field: what").
bool ReadDescribedAudioClips(const rapidjson::Value& clips, const std::vector<std::string>& usedPaths,
                             std::vector<DescribedAudioClip>& out, std::string& error);

// Joins each source not resolved yet to `folder` and checks that it is a regular file.
bool LoadDescribedAudioClipFiles(std::vector<DescribedAudioClip>& clips, const std::string& folder,
                                 std::string& error);

// Makes the clips from nextPathID on, listing (path, path ID) pairs; the encoded sounds are
// appended to `resource`. False with `error` set.
bool MakeDescribedAudioClips(const std::vector<DescribedAudioClip>& clips, const MakeFileObject& make,
                             int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                             std::vector<uint8_t>& resource, std::string& error);
