// audio-writer: encodes a WAV file into every format the sound kit decodes, with fixed settings.
//
//   audio-writer IN.wav OUTDIR          writes OUTDIR/<stem>-<format>.<ext> for each format
//   audio-writer --module OUT.mod       writes the small test module
//
// Prints one line per file written; exits 1 when the input cannot be read or a file not written.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sndfile.h>

#include "Tools/AudioWriter/AudioEncoders.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: audio-writer IN.wav OUTDIR | audio-writer --module OUT.mod\n");
    return 64;
}

std::string Stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = leaf.find_last_of('.');
    return dot == std::string::npos ? leaf : leaf.substr(0, dot);
}
} // namespace

int main(int argc, char** argv)
{
    using namespace audiowriter;
    if (argc == 3 && std::strcmp(argv[1], "--module") == 0)
    {
        if (!WriteFile(argv[2], MakeModule()))
        {
            std::fprintf(stderr, "audio-writer: cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("audio-writer: wrote %s\n", argv[2]);
        return 0;
    }
    if (argc != 3)
        return Usage();
    SF_INFO info{};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (!in || info.channels < 1 || info.channels > 8 || info.frames <= 0 || info.frames > (int64_t(1) << 28))
    {
        std::fprintf(stderr, "audio-writer: cannot read %s as a sound\n", argv[1]);
        if (in)
            sf_close(in);
        return 1;
    }
    std::vector<float> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(in, frames.data(), info.frames);
    sf_close(in);
    frames.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    const std::string stem = Stem(argv[1]);
    int failures = 0;
    for (Encoding encoding : kAllEncodings)
    {
        const std::string out = std::string(argv[2]) + "/" + stem + "-" + EncodingName(encoding) + "." +
                                EncodingExtension(encoding);
        const std::vector<uint8_t> bytes = Encode(encoding, frames, info.channels, info.samplerate);
        if (bytes.empty() || !WriteFile(out, bytes))
        {
            std::fprintf(stderr, "audio-writer: cannot write %s\n", out.c_str());
            ++failures;
            continue;
        }
        std::printf("audio-writer: wrote %s (%zu bytes)\n", out.c_str(), bytes.size());
    }
    return failures ? 1 : 0;
}
