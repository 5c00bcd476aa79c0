/*
 * Supplies WebM inputs and a reference reading of them for tests. Demux writes the bytes to a
 * temporary file, lets libavformat read it and returns the packets of the first video and first
 * audio stream. Build goes the other way: it nests byte vectors made by Element, Uint, Float,
 * String and Cat into an EBML header and a segment. Elements are assembled from the inside out,
 * since a parent's size is known once its body is complete. The helpers share no state, but Demux
 * changes libav's process-wide log level.
 */
#include "Modules/Video/Public/Tests/WebMTestFiles.h"

#include <cstdio>
#include <cstring>

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

namespace webmtest
{
Demuxed Demux(const std::vector<uint8_t>& file)
{
    Demuxed out;
    av_log_set_level(AV_LOG_QUIET);
    // The address of the local result is part of the name, so calls running at the same time in
    // one process do not share a file.
    const std::string path = std::string(::testing::TempDir()) + "/webm-demux-" +
                             std::to_string(reinterpret_cast<uintptr_t>(&out)) + ".webm";
    if (!videowriter::WriteFile(path, file))
        return out;
    AVFormatContext* fmt = nullptr;
    // On failure avformat_open_input frees the context itself, which leaves just the temporary
    // file to remove.
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
    {
        std::remove(path.c_str());
        return out;
    }
    // This may read packets ahead to learn the stream parameters; libavformat keeps them, and
    // av_read_frame still returns them from the start.
    avformat_find_stream_info(fmt, nullptr);
    int video = -1, audio = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
    {
        const AVCodecParameters* p = fmt->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && video < 0)
        {
            video = static_cast<int>(i);
            out.width = p->width;
            out.height = p->height;
        }
        // For Vorbis in WebM the extradata is the track's codec private block, kept whole for
        // comparison.
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && audio < 0)
        {
            audio = static_cast<int>(i);
            out.vorbisPrivate.assign(p->extradata, p->extradata + p->extradata_size);
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(fmt, packet) >= 0)
    {
        if (packet->stream_index == video || packet->stream_index == audio)
        {
            Packet p;
            p.stream = packet->stream_index == video ? 0 : 1;
            const AVRational tb = fmt->streams[packet->stream_index]->time_base;
            // Stream ticks become milliseconds: a pts of 960 in a time base of 1/48000 gives 20.
            p.timeMs = av_rescale_q(packet->pts, tb, AVRational{1, 1000});
            p.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            p.data.assign(packet->data, packet->data + packet->size);
            size_t sideSize = 0;
            // libavformat puts the addition's eight-byte identifier in front of its data. It is
            // cut off here, and side data of eight bytes or fewer leaves alpha empty.
            if (const uint8_t* side =
                    av_packet_get_side_data(packet, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, &sideSize))
                if (sideSize > 8)
                    p.alpha.assign(side + 8, side + sideSize);
            out.packets.push_back(std::move(p));
        }
        // The packet object is reused, so its buffer has to be released before the next read.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&fmt);
    std::remove(path.c_str());
    return out;
}

namespace
{
// The identifier already contains its length marker, so its bytes go out unchanged, highest first,
// without leading zeros: 0x4286 becomes 42 86 and 0xD7 stays one byte.
void PutId(std::vector<uint8_t>& out, uint32_t id)
{
    int bytes = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(id >> (8 * i)));
}
// Sizes always in eight bytes: simple, and a size can be patched in place.
void PutSize(std::vector<uint8_t>& out, uint64_t size)
{
    // The leading 0x01 announces an eight-byte size whose value fills the other seven bytes. A
    // size of 5 is written as 01 00 00 00 00 00 00 05.
    out.push_back(0x01);
    for (int i = 6; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(size >> (8 * i)));
}
} // namespace

std::vector<uint8_t> Element(uint32_t id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    PutId(out, id);
    PutSize(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Writes the value big-endian in eight bytes whatever its magnitude, so an element with a one-byte
// identifier takes 1 + 8 + 8 = 17 bytes.
std::vector<uint8_t> Uint(uint32_t id, uint64_t value)
{
    std::vector<uint8_t> body;
    for (int i = 7; i >= 0; --i)
        body.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return Element(id, body);
}

std::vector<uint8_t> Float(uint32_t id, double value)
{
    uint64_t bits = 0;
    // Copying the bits gives the IEEE 754 pattern, which is then written highest byte first:
    // 44100.0 becomes 40 E5 88 80 00 00 00 00.
    std::memcpy(&bits, &value, 8);
    std::vector<uint8_t> body;
    for (int i = 7; i >= 0; --i)
        body.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return Element(id, body);
}

std::vector<uint8_t> String(uint32_t id, const std::string& value)
{
    return Element(id, std::vector<uint8_t>(value.begin(), value.end()));
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Of each packet, the time, the key flag and the data are written; its stream and alpha fields are
// not used.
std::vector<uint8_t> Build(const BuiltFile& f)
{
    const std::vector<uint8_t> ebml =
        Element(0x1A45DFA3, Cat({Uint(0x4286, 1), Uint(0x42F7, 1), Uint(0x42F2, 4), Uint(0x42F3, 8),
                                 String(0x4282, f.docType), Uint(0x4287, 2), Uint(0x4285, 2)}));
    // A tick of 1,000,000 ns makes the duration, the cluster times and the block times below plain
    // milliseconds.
    std::vector<uint8_t> info = Uint(0x2AD7B1, 1000000);
    if (f.durationMs > 0)
        info = Cat({info, Float(0x4489, f.durationMs)});
    std::vector<uint8_t> tracks;
    for (const BuiltTrack& t : f.tracks)
    {
        // The track number doubles as the track's unique identifier, so distinct numbers give
        // distinct identifiers.
        std::vector<uint8_t> entry =
            Cat({Uint(0xD7, t.number), Uint(0x73C5, t.number), Uint(0x83, t.type), String(0x86, t.codecId)});
        if (t.defaultDuration)
            entry = Cat({entry, Uint(0x23E383, t.defaultDuration)});
        if (!t.codecPrivate.empty())
            entry = Cat({entry, Element(0x63A2, t.codecPrivate)});
        if (t.type == 1)
        {
            std::vector<uint8_t> video = Cat({Uint(0xB0, t.width), Uint(0xBA, t.height)});
            if (t.frameRate > 0)
                video = Cat({video, Float(0x2383E3, t.frameRate)});
            if (t.alphaMode)
                video = Cat({video, Uint(0x53C0, t.alphaMode)});
            entry = Cat({entry, Element(0xE0, video)});
        }
        else
            entry =
                Cat({entry, Element(0xE1, Cat({Float(0xB5, t.samplingFrequency), Uint(0x9F, t.channels)}))});
        tracks = Cat({tracks, Element(0xAE, entry)});
    }
    const std::vector<uint8_t> head = Cat({Element(0x1549A966, info), Element(0x1654AE6B, tracks)});
    std::vector<uint8_t> clusters;
    std::vector<uint8_t> cues;
    // perCluster is the step of this loop and must be above zero. Ten packets at 4 per cluster
    // give clusters starting at packets 0, 4 and 8, the last holding two.
    for (size_t first = 0; first < f.packets.size(); first += static_cast<size_t>(f.perCluster))
    {
        const int64_t clusterTime = f.packets[first].timeMs;
        std::vector<uint8_t> body = Uint(0xE7, static_cast<uint64_t>(clusterTime));
        for (size_t i = first; i < f.packets.size() && i < first + static_cast<size_t>(f.perCluster); ++i)
        {
            const Packet& p = f.packets[i];
            // A simple block begins with the track number as a one-byte EBML integer, where 0x81
            // is track 1. Two bytes of signed time relative to the cluster and a flags byte
            // follow, with 0x80 marking a key frame.
            std::vector<uint8_t> block = {0x81};
            // A packet at 433 ms in a cluster at 400 ms stores 33, as 00 21. The field has 16
            // bits, so packets must stay within 32767 ms of their cluster's first one.
            const int16_t rel = static_cast<int16_t>(p.timeMs - clusterTime);
            block.push_back(static_cast<uint8_t>(rel >> 8));
            block.push_back(static_cast<uint8_t>(rel));
            block.push_back(p.key ? 0x80 : 0x00);
            block.insert(block.end(), p.data.begin(), p.data.end());
            body = Cat({body, Element(0xA3, block)});
        }
        // Cue positions count from the start of the segment's body, which opens with the info and
        // tracks held in head.
        const uint64_t clusterPosition = head.size() + clusters.size();
        std::vector<uint8_t> cluster = Element(0x1F43B675, body);
        if (first == 0 && f.shortenFirstCluster)
        {
            // Just the declared size changes; the body stays whole. The new header has the same 12
            // bytes as the old, so it can overwrite it in place. A 100-byte body shortened by 3
            // declares 97, and the last block then runs past the cluster's end.
            const uint64_t size = body.size() - static_cast<uint64_t>(f.shortenFirstCluster);
            std::vector<uint8_t> sized;
            PutId(sized, 0x1F43B675);
            PutSize(sized, size);
            std::copy(sized.begin(), sized.end(), cluster.begin());
        }
        clusters = Cat({clusters, cluster});
        cues = Cat(
            {cues, Element(0xBB, Cat({Uint(0xB3, static_cast<uint64_t>(clusterTime)),
                                      Element(0xB7, Cat({Uint(0xF7, 1), Uint(0xF1, clusterPosition)}))}))});
    }
    std::vector<uint8_t> segmentBody = Cat({head, clusters});
    if (f.cues)
        segmentBody = Cat({segmentBody, Element(0x1C53BB6B, cues)});
    return Cat({ebml, Element(0x18538067, segmentBody)});
}
} // namespace webmtest
