#pragma once
// Test inputs for the WebM media: files from the video writer, the packets a file holds as
// libavformat's demuxer reads them (the reference the media's own walk is compared with), and a
// small EBML builder for files with chosen track fields around those packets.

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace webmtest
{
struct Packet
{
    int stream = 0; // 0 video, 1 audio
    int64_t timeMs = 0;
    bool key = false;
    std::vector<uint8_t> data;
    std::vector<uint8_t> alpha; // the block addition of a frame with alpha
};

struct Demuxed
{
    std::vector<Packet> packets;
    std::vector<uint8_t> vorbisPrivate;
    int width = 0, height = 0;
};

// Reads the file's packets in order with libavformat.
Demuxed Demux(const std::vector<uint8_t>& file);

// An EBML element: the identifier's bytes as written, then the size and the body.
std::vector<uint8_t> Element(uint32_t id, const std::vector<uint8_t>& body);
std::vector<uint8_t> Uint(uint32_t id, uint64_t value);
std::vector<uint8_t> Float(uint32_t id, double value);
std::vector<uint8_t> String(uint32_t id, const std::string& value);
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts);

struct BuiltTrack
{
    uint64_t number = 1;
    uint64_t type = 1;
    std::string codecId = "V_VP8";
    uint64_t width = 64, height = 48;
    double frameRate = 0.0;       // written when non-zero
    uint64_t defaultDuration = 0; // written when non-zero
    std::vector<uint8_t> codecPrivate;
    uint64_t alphaMode = 0; // written when non-zero
    double samplingFrequency = 44100.0;
    uint64_t channels = 1;
};

struct BuiltFile
{
    std::vector<BuiltTrack> tracks;
    double durationMs = 0.0; // written when non-zero
    // Video frames as simple blocks of track 1, one cluster per `perCluster` frames.
    std::vector<Packet> packets;
    int perCluster = 4;
    bool cues = true;
    // Makes the first cluster's declared size this many bytes too small (a block past its cluster).
    int shortenFirstCluster = 0;
    std::string docType = "webm";
};

std::vector<uint8_t> Build(const BuiltFile& file);
} // namespace webmtest
