/*
 * Decodes a WebM track's Vorbis packets to interleaved float samples with libvorbis. Init must
 * succeed first: it splits the codec private data into the three Vorbis headers and builds the
 * decoder from them. DecodePacket then appends to m_Samples, and Restart empties both the
 * decoder's carried-over state and that buffer. m_Ready gates decoding, while m_DspReady records
 * that there is decoder state to restart or release.
 */
#include "Modules/Video/Public/WebMVorbisTrack.h"

#include <cstring>

namespace
{
// The packet points at the caller's bytes without copying them, so they must outlive its use. A
// granule position of -1 means none is known.
ogg_packet Packet(const uint8_t* data, uint64_t size, bool first, int64_t number)
{
    ogg_packet p{};
    p.packet = const_cast<unsigned char*>(data);
    p.bytes = static_cast<long>(size);
    p.b_o_s = first ? 1 : 0;
    p.e_o_s = 0;
    p.granulepos = -1;
    p.packetno = number;
    return p;
}
} // namespace

WebMVorbisTrack::WebMVorbisTrack(int64_t trackNumber, const char* language) : m_TrackNumber(trackNumber)
{
    m_Language = language ? language : "";
    vorbis_info_init(&m_Info);
    vorbis_comment_init(&m_Comment);
    std::memset(&m_Dsp, 0, sizeof(m_Dsp));
    std::memset(&m_Block, 0, sizeof(m_Block));
}

WebMVorbisTrack::~WebMVorbisTrack()
{
    // The info and comment structures are set up in the constructor and always cleared, but the
    // block and decoder state exist only after a full Init. The info goes last because the decoder
    // state refers to it.
    if (m_DspReady)
    {
        vorbis_block_clear(&m_Block);
        vorbis_dsp_clear(&m_Dsp);
    }
    vorbis_comment_clear(&m_Comment);
    vorbis_info_clear(&m_Info);
}

bool WebMVorbisTrack::Init(const uint8_t* codecPrivate, uint64_t size)
{
    m_Ready = false;
    if (!codecPrivate || size < 3 || codecPrivate[0] != 2)
        return false;
    // Xiph lacing: each of the first two sizes is a run of 255s ended by a smaller byte (a header
    // of 255 bytes or more takes more than one byte).
    uint64_t at = 1, sizes[2] = {0, 0};
    // For example, the bytes 30, 255, 45 give sizes 30 and 300; a size of exactly 255 is written
    // as 255, 0.
    for (uint64_t& headerSize : sizes)
    {
        for (;;)
        {
            if (at >= size)
                return false;
            const uint8_t b = codecPrivate[at++];
            headerSize += b;
            if (b != 255)
                break;
        }
    }
    const uint64_t identSize = sizes[0], commentSize = sizes[1];
    // Using >= leaves at least one byte for the setup header, whose size is not stored.
    if (identSize == 0 || commentSize == 0 || identSize > size || commentSize > size ||
        at + identSize + commentSize >= size)
        return false;
    const uint8_t* ident = codecPrivate + at;
    const uint8_t* comment = ident + identSize;
    const uint8_t* setup = comment + commentSize;
    // With 4000 bytes, at = 4 and sizes 30 and 300, the setup header gets the remaining 3666.
    const uint64_t setupSize = size - at - identSize - commentSize;
    ogg_packet p = Packet(ident, identSize, true, 0);
    // libvorbis takes the headers only in the order identification, comment, setup, and the first
    // must carry the beginning-of-stream flag.
    if (vorbis_synthesis_idheader(&p) != 1 || vorbis_synthesis_headerin(&m_Info, &m_Comment, &p) != 0)
        return false;
    p = Packet(comment, commentSize, false, 1);
    if (vorbis_synthesis_headerin(&m_Info, &m_Comment, &p) != 0)
        return false;
    p = Packet(setup, setupSize, false, 2);
    if (vorbis_synthesis_headerin(&m_Info, &m_Comment, &p) != 0)
        return false;
    if (m_Info.channels < 1 || m_Info.channels > 255 || m_Info.rate <= 0)
        return false;
    if (vorbis_synthesis_init(&m_Dsp, &m_Info) != 0)
        return false;
    if (vorbis_block_init(&m_Dsp, &m_Block) != 0)
    {
        // m_DspReady is still false here, so the destructor would not release this state.
        vorbis_dsp_clear(&m_Dsp);
        return false;
    }
    m_DspReady = true;
    m_Ready = true;
    return true;
}

bool WebMVorbisTrack::DecodePacket(const uint8_t* data, uint64_t size)
{
    if (!m_Ready)
        return false;
    ogg_packet p = Packet(data, size, false, m_PacketCounter++);
    // The first packet after Init or Restart yields no samples, since Vorbis overlaps neighbouring
    // blocks; that still counts as success.
    if (vorbis_synthesis(&m_Block, &p) != 0 || vorbis_synthesis_blockin(&m_Dsp, &m_Block) != 0)
        return false;
    float** pcm = nullptr;
    int n = 0;
    const int channels = m_Info.channels;
    while ((n = vorbis_synthesis_pcmout(&m_Dsp, &pcm)) > 0)
    {
        const size_t at = m_Samples.size();
        if (!m_Samples.resize_uninitialized(at + static_cast<size_t>(n) * channels))
            return false;
        float* out = m_Samples.data() + at;
        // libvorbis gives one array per channel; stereo is written out as left 0, right 0, left 1,
        // right 1.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                *out++ = pcm[c][i];
        // Tells the decoder that the n frames are consumed; without it the loop would get the same
        // frames again.
        vorbis_synthesis_read(&m_Dsp, n);
    }
    return true;
}

void WebMVorbisTrack::Restart()
{
    // The codec setup survives, so decoding can go on at another packet without a new Init.
    if (m_DspReady)
        vorbis_synthesis_restart(&m_Dsp);
    m_Samples.resize_uninitialized(0);
}
