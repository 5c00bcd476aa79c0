#pragma once
// The few pieces the fuzz targets' entry points share: the check of a reader's promises, a silent
// console, and the seed run. A target's seed corpus is made by our own writers: a seed run names a
// folder in the target's environment variable, and the target writes its seeds there and ends before
// it reads any input (call FuzzWriteSeedsIfAsked from LLVMFuzzerInitialize, after the set-up the
// writer needs).

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A target's own check of what a reader promises (a round trip, a bound): a broken promise aborts,
// which the fuzzer reports as a crash with the input that broke it.
inline void FuzzRequire(bool condition)
{
    if (!condition)
        std::abort();
}

// A console hook that drops every line, for targets whose inputs make the engine log on every run.
inline int FuzzQuietConsole(int, const char*, va_list)
{
    return 0;
}

// When `variable` names a folder: writes the seeds into it and exits with status 0 (a writer that
// cannot write exits with its own failure status). Otherwise returns at once.
inline void FuzzWriteSeedsIfAsked(const char* variable, void (*writeSeeds)(const char* folder))
{
    if (const char* folder = std::getenv(variable))
    {
        writeSeeds(folder);
        std::exit(0);
    }
}

// The same for a writer that answers whether it wrote every seed: exits with status 0 when it did,
// 1 when it did not.
inline void FuzzWriteSeedsIfAsked(const char* variable, bool (*writeSeeds)(const char* folder))
{
    if (const char* folder = std::getenv(variable))
        std::exit(writeSeeds(folder) ? 0 : 1);
}

// Reads fixed-size values off the front of a fuzz input: false (nothing read) once too few bytes are
// left for the value.
struct FuzzRecordReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    template <class T>
    bool Read(T& out)
    {
        if (size - at < sizeof(T))
            return false;
        std::memcpy(&out, data + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};

// Writes DIR/NAME holding the bytes. Exits with status 1 when the file cannot be written.
inline void FuzzWriteNamedSeed(const char* folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::exit(1);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Writes DIR/seed<index> holding the bytes, as FuzzWriteNamedSeed.
inline void FuzzWriteSeedBytes(const char* folder, int index, const std::vector<uint8_t>& bytes)
{
    FuzzWriteNamedSeed(folder, "seed" + std::to_string(index), bytes);
}

// Writes DIR/seed<index>: the mode byte, then the stored bytes. Exits with status 1 when the file
// cannot be written (seed runs are tool runs, not fuzzing).
inline void FuzzWriteSeed(const char* folder, int index, uint8_t mode, const uint8_t* bytes, size_t size)
{
    const std::string path = std::string(folder) + "/seed" + std::to_string(index);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::exit(1);
    std::fputc(mode, file);
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);
}

// The same for a byte container (std::vector, dynamic_array).
template <class Bytes>
void FuzzWriteSeed(const char* folder, int index, uint8_t mode, const Bytes& bytes)
{
    FuzzWriteSeed(folder, index, mode, bytes.data(), bytes.size());
}
