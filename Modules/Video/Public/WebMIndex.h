#pragma once
// Our index of a WebM file, built in one pass of libwebm's callback parser over the reader: the
// EBML header, the segment with its info and tracks, every cluster with its block entries (track,
// time, the frames' byte ranges, a block group's first block addition) and the cue points. Readers
// walk and seek in the index and fetch a frame's bytes from the reader only when they decode it.
//
// Every element, frame and cluster is checked against the bytes that remain: an element longer
// than the data, a frame past the end of the data or of its cluster, ends the parse with an error.
// Blocks finished before an error stay in the index (a reader that reaches the end of them sees
// the error); an error before the first cluster fails the segment's load.

#include <cstdint>
#include <string>
#include <vector>

namespace vpx_types
{
class DurezVP8Reader;
}

struct WebMFrameRange
{
    uint64_t position = 0;
    uint64_t size = 0;
};

struct WebMTrack
{
    uint64_t number = 0;
    uint64_t type = 0; // 1 video, 2 audio
    std::string codecId;
    std::vector<uint8_t> codecPrivate;
    std::string language = "eng";
    uint64_t defaultDuration = 0;
    // Video
    uint64_t width = 0, height = 0, displayWidth = 0, displayHeight = 0, alphaMode = 0;
    double frameRate = 0.0;
    // Audio
    double samplingFrequency = 0.0;
    uint64_t channels = 0;
};

struct WebMBlockEntry
{
    uint64_t track = 0;
    int64_t timeNs = 0;
    uint32_t cluster = 0;
    bool blockGroup = false;
    std::vector<WebMFrameRange> frames;
    // The first block addition of a block group when its identifier is 1 (the alpha frame).
    std::vector<uint8_t> alpha;
    bool hasAlpha = false;
};

struct WebMCluster
{
    uint64_t position = 0; // of the cluster element, from the start of the data
    uint32_t firstEntry = 0;
    uint32_t entryCount = 0;
};

struct WebMCue
{
    int64_t timeNs = 0;
    uint64_t track = 0;
    uint64_t clusterPosition = 0; // from the start of the segment's body
    uint64_t blockNumber = 1;
};

enum class WebMIndexResult
{
    kOk,
    kHeaderFailed,
    kSegmentMissing,
    kLoadFailed,
};

class WebMIndex
{
public:
    WebMIndexResult Build(vpx_types::DurezVP8Reader& reader);
    void Clear();

    const std::vector<WebMTrack>& Tracks() const { return m_Tracks; }
    const std::vector<WebMCluster>& Clusters() const { return m_Clusters; }
    const std::vector<WebMBlockEntry>& Entries() const { return m_Entries; }
    const std::vector<WebMCue>& Cues() const { return m_Cues; }
    bool HasCues() const { return m_HasCues; }
    // Whether the parse ended in an error (after the entries it indexed).
    bool EndedInError() const { return m_EndedInError; }
    int64_t DurationNs() const { return m_DurationNs; }
    uint64_t SegmentBodyPosition() const { return m_SegmentBody; }
    // The entry the cue names on its cluster, or -1.
    int64_t EntryOfCue(const WebMCue& cue) const;

private:
    friend class WebMIndexCallback;

    std::vector<WebMTrack> m_Tracks;
    std::vector<WebMCluster> m_Clusters;
    std::vector<WebMBlockEntry> m_Entries;
    std::vector<WebMCue> m_Cues;
    bool m_HasCues = false;
    bool m_EndedInError = false;
    int64_t m_DurationNs = 0;
    uint64_t m_SegmentBody = 0;
    uint64_t m_TimecodeScale = 1000000;
};
