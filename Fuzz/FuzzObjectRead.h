#pragma once
// The object readers of the fuzz targets: one mode byte picks the streamed read (bit 0 clear) or
// the type-checked read over the stored form's type tree (bit 0 set; bit 1 reads the bytes as a file
// of the other byte order).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeReader.h"

inline void FuzzReadObject(Object& object, const TypeTree& tree, uint8_t mode, const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data, data + size);
    if ((mode & 1) == 0)
    {
        ReadObjectFromMemory(object, stored, 0);
        return;
    }
    MemoryCacheReader backend(stored);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(stored.size()),
                (mode & 2) != 0 ? uint32_t(kTransferSwapBytes) : 0u, kMemTempAlloc);
    TypeTreeReaderTransferObject(reader, object);
}

// Writes DIR/seed<index>: the mode byte, then the stored bytes. Exits with status 1 when the file
// cannot be written (seed runs are tool runs, not fuzzing).
inline void FuzzWriteSeed(const char* folder, int index, uint8_t mode, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/seed" + std::to_string(index);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::exit(1);
    std::fputc(mode, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}
