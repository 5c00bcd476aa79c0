/*
 * Lets GI tests feed the loaders from memory and checks that they give back what they took. Write
 * turns a hash and a kind into a path through GIFilePath and StoredSuffix, and WriteMemoryFile
 * sends the bytes through the mounted file system. GIDataFixture takes the live allocation counts
 * in SetUp and compares them in TearDown, after the hooks are removed, so a test must have
 * released its GI data when its body ends. TrackingKitAllocator replaces the kit's allocator while
 * it lives and must outlive the blocks it hands out.
 */
#pragma once
// Test support of the GI data tests: a memory file system mounted under a root of its own (and,
// on request, one under "archive:/"), the engine's kit hooks installed, files written where the
// loaders look for them, and a kit allocator that tracks what it holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GIKit/GIDataWriter.h"
#include "GIKit/GeoBase.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitHooks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/LogCapture.h"

inline constexpr char kGITestFolder[] = "gitest:/Scenes/GI/Level";

// Steps of 17 modulo 256 keep the sixteen bytes distinct: first = 20 gives 20, 37, 54 and so on up
// to 19, because 15 * 17 = 255.
inline Hash128 MakeTestHash(uint8_t first)
{
    Hash128 hash;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(first + i * 17);
    std::memcpy(&hash, bytes, 16);
    return hash;
}

inline bool WriteMemoryFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FileAccessor accessor;
    if (!FileAccessorOpenPath(accessor, path.c_str(), FileOpenMode::kWrite, FileOpenFlags::kNone))
        return false;
    uint64_t written = 0;
    // An empty vector counts as written without a write call; a short write counts as a failure.
    const bool ok = bytes.empty() || (FileAccessorWrite(accessor, bytes.size(), bytes.data(), &written) &&
                                      written == bytes.size());
    // The close stands first in the expression so that it also happens when the write has failed.
    return FileAccessorClose(accessor) && ok;
}

// The suffix each kind is stored under in this build.
inline const char* StoredSuffix(const char* kind)
{
    // iws, rsc and rpc get a longer ending; another kind, such as vis, comes back as the caller's
    // own pointer.
    for (const char* withPlatform : {"iws", "rsc", "rpc"})
        if (std::strcmp(kind, withPlatform) == 0)
            return std::strcmp(kind, "iws") == 0   ? "iws.neo"
                   : std::strcmp(kind, "rsc") == 0 ? "rsc.neo"
                                                   : "rpc.neo";
    return kind;
}

inline std::string GIFilePath(const char* folder, const Hash128& hash, const char* kind)
{
    return std::string(folder) + "/" + GetGIFileRelativePath(hash, StoredSuffix(kind)).c_str();
}

class FakeAssetBundle final : public IAssetBundle
{
public:
    bool GetScenePaths(const char*, core::string&, core::string&, core::string&) override { return false; }
};

// A kit allocator over the C library that tracks the bytes it holds and the most it held.
class TrackingKitAllocator
{
public:
    TrackingKitAllocator()
    {
        m_Previous = GIKit::GetGeoAllocator();
        GIKit::GeoAllocator allocator{&Allocate, &Free, this};
        GIKit::SetGeoAllocator(&allocator);
    }
    // Nested trackers must end in reverse order, since each one puts back the allocator it found.
    ~TrackingKitAllocator() { GIKit::SetGeoAllocator(&m_Previous); }

    size_t held = 0;
    size_t peak = 0;
    size_t allocations = 0;
    // Sizes in order of allocation, under the text the kit passed; freeing a block leaves its
    // entry here.
    std::map<std::string, std::vector<size_t>> sizesByText;
    void ResetPeak() { peak = held; }

private:
    static void* Allocate(void* user, size_t size, size_t alignment, const char*, int, const char* text)
    {
        auto* self = static_cast<TrackingKitAllocator*>(user);
        ++self->allocations;
        self->sizesByText[text].push_back(size);
        // aligned_alloc wants a multiple of the alignment: 20 bytes at alignment 16 become 32. The
        // counters keep the requested 20.
        void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        self->m_Sizes[block] = size;
        self->held += size;
        self->peak = std::max(self->peak, self->held);
        return block;
    }
    static void Free(void* user, void* block, const char*, int, const char*)
    {
        auto* self = static_cast<TrackingKitAllocator*>(user);
        // at() throws for a block that is not in the map, so a foreign free does not pass
        // unnoticed.
        self->held -= self->m_Sizes.at(block);
        self->m_Sizes.erase(block);
        std::free(block);
    }

    GIKit::GeoAllocator m_Previous;
    std::map<void*, size_t> m_Sizes;
};

class GIDataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Temp allocations may already be live, so TearDown compares against this count; the GI
        // label has to start at zero.
        m_TempAtStart = GetMemoryManager().GetLiveAllocationCount(kMemTempAlloc);
        ASSERT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), 0);
        InstallGIKitHooks();
        ASSERT_TRUE(GetFileSystem().MountHandler(&m_Memory));
    }
    void TearDown() override
    {
        if (m_ArchiveMounted)
            GetFileSystem().UnmountHandler(&m_Archive);
        GetFileSystem().UnmountHandler(&m_Memory);
        SetIAssetBundle(nullptr);
        RemoveGIKitHooks();
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), 0);
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemTempAlloc), m_TempAtStart);
    }
    void MountArchive()
    {
        ASSERT_TRUE(GetFileSystem().MountHandler(&m_Archive));
        // A failed mount returns at the ASSERT above, which leaves the flag false and keeps
        // TearDown from unmounting.
        m_ArchiveMounted = true;
    }
    void Write(const Hash128& hash, const char* kind, const std::vector<uint8_t>& bytes,
               const char* folder = kGITestFolder)
    {
        ASSERT_TRUE(WriteMemoryFile(GIFilePath(folder, hash, kind), bytes));
    }
    void WriteSystem(const Hash128& hash, const GIKit::SampleSystemFiles& files)
    {
        Write(hash, "iws", files.iws);
        Write(hash, "vis", files.vis);
        Write(hash, "caw", files.caw);
        Write(hash, "rsc", files.rsc);
        Write(hash, "rgb", files.rgb);
        Write(hash, "ecm", files.ecm);
    }
    void WriteProbeSet(const Hash128& hash, const GIKit::SampleSystemFiles& files)
    {
        Write(hash, "rpc", files.rpc);
        Write(hash, "pos", files.pos);
    }

    core::string m_Folder{kGITestFolder};
    LogCapture m_Log;

private:
    MemoryFileSystem m_Memory{"gitest:/"};
    MemoryFileSystem m_Archive{"archive:/"};
    bool m_ArchiveMounted = false;
    int64_t m_TempAtStart = 0;
};
