#pragma once
// One Vorbis audio track of a WebM file, decoded with libvorbis. The codec private data holds the
// three headers in Xiph lacing (a first byte of 2, then the identification and comment headers'
// sizes in one byte each, the setup header taking the rest); a track whose headers do not decode is
// not ready and its creator leaves it out. Header sizes of 255 bytes or more take several lacing
// bytes, as Xiph lacing has them. Blocks feed packets in order; the decoded samples are
// interleaved floats the caller takes.

#include <vorbis/codec.h>

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class WebMVorbisTrack
{
public:
    WebMVorbisTrack(int64_t trackNumber, const char* language);
    ~WebMVorbisTrack();
    WebMVorbisTrack(const WebMVorbisTrack&) = delete;
    WebMVorbisTrack& operator=(const WebMVorbisTrack&) = delete;

    // Reads the three headers; true when the track is ready to decode.
    bool Init(const uint8_t* codecPrivate, uint64_t size);
    // Feeds one packet; its samples are appended to the decoded samples. False on a decoder error.
    bool DecodePacket(const uint8_t* data, uint64_t size);
    // Restarts the decoder state and drops the decoded samples.
    void Restart();

    int64_t GetTrackNumber() const { return m_TrackNumber; }
    const char* GetLanguage() const { return m_Language.c_str(); }
    bool IsReady() const { return m_Ready; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    int GetChannelCount() const { return m_Ready ? m_Info.channels : 0; }
    uint32_t GetSampleRate() const { return m_Ready ? static_cast<uint32_t>(m_Info.rate) : 0; }
    dynamic_array<float>& GetSamples() { return m_Samples; }
    dynamic_array<uint8_t>& GetPacketBuffer() { return m_Packet; }

private:
    int64_t m_TrackNumber;
    core::string m_Language{kMemVideo};
    int64_t m_PacketCounter = 0;
    bool m_Ready = false;
    bool m_Enabled = true;
    bool m_DspReady = false;
    dynamic_array<uint8_t> m_Packet{kMemVideo};
    dynamic_array<float> m_Samples{kMemVideo};
    vorbis_info m_Info;
    vorbis_comment m_Comment;
    vorbis_dsp_state m_Dsp;
    vorbis_block m_Block;
};
