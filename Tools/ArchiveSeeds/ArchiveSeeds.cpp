// archive-seeds <folder>: writes the archive fuzz target's seed archives into an existing folder
// (the checked-in corpus is Fuzz/corpus/fuzz_archive). Exit status 0 when every seed was written.
#include <cstdio>

#include "Tools/ArchiveWriter/ArchiveSeeds.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: archive-seeds <folder>\n");
        return 2;
    }
    return WriteArchiveSeeds(argv[1]) ? 0 : 1;
}
