#pragma once
// The description's "videoClips": video clip assets of resources.assets (class 329), listed in the
// resource manager's table by their path. Each clip's WebM file is written by the video writer's
// encoders from the writer's fixed formulas (colour bars, a moving block, a frame-number strip,
// optional alpha and a tone) and stored in resources.assets.resource beside the file, after the
// audio clips' sounds, each range 16-byte aligned; the clip's stored resource names that range, its
// media type is the WebM type and its audio track count 1 with a tone, else 0.
//
// An entry has "path" (required), "name" (the path's last part), "width" and "height" (even, 16 to
// 1920 and 16 to 1080; 64 x 48), "frames" (1 to 1800; 8), "rate" (whole frames per second, 1 to 120;
// 30), "alpha" (false), "tone" (false), "toneHz" (20 to 20000; 440), "container" ("webm", the
// default; "mp4": H.264 with AAC, no alpha; "mov": ProRes 4444 with AAC) and "splitAlpha" (false; the
// picture's right half is its alpha, as the platform playback reads it). MP4 and MOV clips store the
// platform media type (0), played through the platform's media layer.
//
// Threads: the builder's main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

inline constexpr size_t kDescriptionMaxVideoClips = 64;
// The media type the clips store (WebM with VP8).
inline constexpr int32_t kPlayerDataVideoMediaType = 4;
// The media type of MP4 and MOV clips (the platform's).
inline constexpr int32_t kPlayerDataPlatformVideoMediaType = 0;

struct DescribedVideoClip
{
    std::string path;
    std::string name;
    int32_t width = 64;
    int32_t height = 48;
    int32_t frames = 8;
    int32_t rate = 30;
    bool alpha = false;
    bool tone = false;
    int32_t toneHz = 440;
    std::string container = "webm";
    bool splitAlpha = false;
    std::string where; // "videoClips[0]"
};

// Reads "videoClips". Paths are unique and not in `usedPaths`. False with `error` set
// ("videoClips[i].field: what").
bool ReadDescribedVideoClips(const rapidjson::Value& clips, const std::vector<std::string>& usedPaths,
                             std::vector<DescribedVideoClip>& out, std::string& error);

// Makes the clips from nextPathID on, listing (path, path ID) pairs; the encoded files are appended
// to `resource` (named `resourceName` in the data folder). False with `error` set.
bool MakeDescribedVideoClips(const std::vector<DescribedVideoClip>& clips, const MakeFileObject& make,
                             int64_t nextPathID, const char* resourceName,
                             std::vector<std::pair<std::string, int64_t>>& listed,
                             std::vector<uint8_t>& resource, std::string& error);
