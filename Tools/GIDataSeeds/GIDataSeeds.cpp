// gi-data-seeds <folder>: writes the GI data fuzz target's seeds, made by the GI kit's data writer,
// into an existing folder (the checked-in corpus is Fuzz/corpus/fuzz_gi_data). Exit status 0 when
// every seed was written.
#include <cstdio>
#include <string>

#include "GIKit/GIDataWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gi-data-seeds <folder>\n");
        return 2;
    }
    for (const GIKit::NamedSeed& seed : GIKit::MakeGIDataFuzzSeeds())
    {
        const std::string path = std::string(argv[1]) + "/" + seed.kind + "_" + seed.variant;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool ok = file != nullptr &&
                        std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) == seed.bytes.size();
        if (file == nullptr || std::fclose(file) != 0 || !ok)
        {
            std::fprintf(stderr, "gi-data-seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
