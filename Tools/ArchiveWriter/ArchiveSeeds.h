#pragma once
// The seed archives of the archive fuzz target (Fuzz/corpus/fuzz_archive): one small archive per layout
// the archive storage reader takes, each holding a few members spread over several blocks, so that
// fuzzing starts from inputs that reach the block table, the directory and every decoder. The
// archive-seeds tool writes them into a folder; a test checks that every one opens and reads back.

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveSeed
{
    std::string name; // a file name: letters, digits and '_'
    std::vector<uint8_t> bytes;
    bool listsMembers = true; // false: a block table with no directory
    bool oneStream = false;   // the older layouts: the data is one stream, not a table of blocks
};

struct ArchiveSeedMember
{
    std::string path;
    std::string data;
};

// The members every seed holds, in directory order.
std::vector<ArchiveSeedMember> GetArchiveSeedMembers();
// Every seed; false (message on stderr) when one cannot be written.
bool MakeArchiveSeeds(std::vector<ArchiveSeed>& out);
// Writes each seed to folder/name; false when a file cannot be written.
bool WriteArchiveSeeds(const std::string& folder);
