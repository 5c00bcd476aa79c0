/*
 * Finds, opens and reads the GI data files, which are named by a hash and a suffix for their kind.
 * Each loader picks a suffix and a reader and passes them to LoadGIFile, which builds the relative
 * path, opens the file, reads it through a DurezGeoStream and closes it. Kinds that differ by
 * platform carry the platform's word in the suffix as well. A failed open is logged by OpenGIFile
 * and a failed read by LoadGIFile, so a caller that gets false need not log it again.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cstring>

#include "GIKit/GeoRGBXTexture.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/GI/Enlighten/DurezGeoStream.h"
#include "Runtime/GI/Enlighten/GIDataReaders.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Read-only, with the flags the GI files are always opened with.
constexpr FileOpenFlags kGIFileOpenFlags = static_cast<FileOpenFlags>(3);

bool OpenAt(FileAccessor& accessor, const core::string& folder, const core::string& relativePath,
            core::string& absolute)
{
    // The path is written even when the open fails, because OpenGIFile prints it in its error
    // message.
    absolute = ResolveGIFilePath(folder, relativePath);
    return FileAccessorOpenPath(accessor, absolute.c_str(), FileOpenMode::kRead, kGIFileOpenFlags);
}

core::string SuffixWithPlatform(const char* kind, int32_t platform)
{
    // For example, kind "iws" with platform 1 gives "iws.sse".
    core::string suffix(kind);
    suffix += '.';
    suffix += GetDataPlatformName(platform);
    return suffix;
}

// The frame every loader shares: open, read through a stream, report, close.
template <class Record, class Reader>
bool LoadGIFile(Record*& out, const core::string& folder, const Hash128& hash, const core::string& suffix,
                Reader&& read)
{
    const core::string relative = GetGIFileRelativePath(hash, suffix.c_str());
    FileAccessor accessor;
    // On this return out keeps the value the caller gave it; after a failed read it is null.
    if (!OpenGIFile(accessor, folder, relative))
        return false;
    {
        // The inner scope ends the stream before the accessor is closed, since the stream keeps a
        // pointer to the accessor and its destructor may still use it.
        DurezGeoStream stream(accessor);
        out = read(stream);
    }
    FileAccessorClose(accessor);
    if (out == nullptr)
    {
        ErrorStringMsg("Failed reading from: '%s'.\n", relative.c_str());
        return false;
    }
    return true;
}
} // namespace

const char* GetDataPlatformName(int32_t index)
{
    static const char* const kWords[] = {"ref", "sse", "nil", "nil", "nil", "neo"};
    // Tested before the range check, so the special index gets its word whether or not it lies
    // inside the table.
    if (index == kGIDataPlatformCurrent)
        return "neo";
    if (index < 0 || index >= int32_t(sizeof(kWords) / sizeof(kWords[0])))
        return "nil";
    return kWords[index];
}

const char* GetInputWorkspacePlatformName(const GIKit::InputWorkspace* record)
{
    // A null record is treated as platform 0 and answers "ref", not "nil"; the two functions below
    // do the same.
    return GetDataPlatformName(record != nullptr ? record->m_InputWorkspacePrecomp.m_DataPlatform : 0);
}

const char* GetRadSystemCorePlatformName(const GIKit::RadSystemCore* record)
{
    return GetDataPlatformName(record != nullptr ? record->m_RadiosityPrecomp.m_DataPlatform : 0);
}

const char* GetRadProbeSetCorePlatformName(const GIKit::RadProbeSetCore* record)
{
    return GetDataPlatformName(record != nullptr ? record->m_ProbeSetPrecomp.m_DataPlatform : 0);
}

core::string GetGIFileRelativePath(const Hash128& hash, const char* suffix)
{
    // dir "/" name ["." suffix], built in one buffer: every GI file opened asks for its path.
    const core::string name = Hash128ToString(hash);
    const size_t suffixLength = suffix != nullptr ? std::strlen(suffix) : 0;
    core::string path;
    // Room for the two directory characters and the slash (3), the name, the dot (1) and the
    // suffix, so the appends below need not grow the buffer.
    path.reserve(3 + name.size() + 1 + suffixLength);
    // The directory is the first two characters of the name: a hash starting "ab" with suffix
    // "vis" lies at "ab/ab....vis".
    path.append(name.c_str(), 2);
    path += '/';
    path += name;
    // A null or empty suffix adds no dot either.
    if (suffixLength != 0)
    {
        path += '.';
        path.append(suffix, suffixLength);
    }
    return path;
}

core::string ResolveGIFilePath(const core::string& folder, const core::string& relativePath)
{
    const core::string joined = AppendPathName(folder, relativePath);
    FileSystem& fileSystem = GetFileSystem();
    // The folder alone decides whether the joined path is already absolute.
    return fileSystem.IsAbsolute(folder.c_str()) ? joined : fileSystem.ToAbsolute(joined.c_str());
}

bool OpenGIFile(FileAccessor& accessor, const core::string& folder, const core::string& relativePath)
{
    core::string absolute;
    if (OpenAt(accessor, folder, relativePath, absolute))
        return true;
    // The prefix array's size counts its terminator; taking 1 off makes this a prefix test and not
    // a whole-string match.
    if (GetIAssetBundle() != nullptr &&
        std::strncmp(folder.c_str(), kArchivePathPrefix, sizeof(kArchivePathPrefix) - 1) == 0)
    {
        // Two components are dropped and "Lightmaps" is added, so a folder ending in "/a/b" is
        // retried with "/Lightmaps" in place of both.
        const core::string fallback =
            AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
        if (OpenAt(accessor, fallback, relativePath, absolute))
            return true;
    }
    // The absolute path shown is the last one tried, which is the fallback's if that was reached.
    ErrorStringMsg("Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n",
                   relativePath.c_str(), absolute.c_str());
    return false;
}

bool LoadInputWorkspaceFile(GIKit::InputWorkspace*& out, const core::string& folder, const Hash128& hash,
                            int32_t platform)
{
    return LoadGIFile(out, folder, hash, SuffixWithPlatform("iws", platform),
                      [](DurezGeoStream& s) { return ReadInputWorkspace(s, kGIBlockMaskAll); });
}

bool LoadVisibilityDataFile(GIKit::PrecomputedVisibilityData*& out, const core::string& folder,
                            const Hash128& hash, int32_t)
{
    // The suffix has no platform word, so the platform argument is ignored; it only keeps the
    // signature in line with the other loaders.
    return LoadGIFile(out, folder, hash, "vis", [](DurezGeoStream& s) { return ReadVisibilityDataBlob(s); });
}

bool LoadClusterAlbedoFile(GIKit::ClusterAlbedoWorkspaceMaterialData*& out, const core::string& folder,
                           const Hash128& hash, int32_t)
{
    return LoadGIFile(out, folder, hash, "caw",
                      [](DurezGeoStream& s) { return ReadClusterAlbedoWorkspaceMaterialData(s); });
}

bool LoadRadSystemCoreFile(GIKit::RadSystemCore*& out, const core::string& folder, const Hash128& hash,
                           int32_t platform)
{
    // Of the optional blocks the runtime keeps only the one of bit 4.
    return LoadGIFile(out, folder, hash, SuffixWithPlatform("rsc", platform),
                      [](DurezGeoStream& s) { return ReadRadSystemCore(s, 4); });
}

bool LoadRGBXTextureFile(GIKit::GeoRGBXTexture*& out, const core::string& folder, const Hash128& hash,
                         int32_t)
{
    return LoadGIFile(out, folder, hash, "rgb", [](DurezGeoStream& s) { return ReadGeoRGBXTexture(s); });
}

bool LoadEcmImageFile(GIImage32*& out, const core::string& folder, const Hash128& hash, int32_t)
{
    return LoadGIFile(out, folder, hash, "ecm",
                      [](DurezGeoStream& s) -> GIImage32*
                      {
                          GIImage32* image = CreateGIImage32();
                          // The reader fills an image that already exists, so a failed read must
                          // free it here: LoadGIFile sees only the null and has nothing left to
                          // release.
                          if (image != nullptr && !ReadGIImage32(*image, s))
                          {
                              FreeGIImage32(image);
                              return nullptr;
                          }
                          return image;
                      });
}

bool LoadRadProbeSetCoreFile(GIKit::RadProbeSetCore*& out, const core::string& folder, const Hash128& hash,
                             int32_t platform)
{
    // Unlike the system core above, the probe set is read with the mask for all blocks.
    return LoadGIFile(out, folder, hash, SuffixWithPlatform("rpc", platform),
                      [](DurezGeoStream& s) { return ReadRadProbeSetCore(s, kGIBlockMaskAll); });
}

bool LoadProbeSetPositionsFile(ProbeSetPositions*& out, const core::string& folder, const Hash128& hash,
                               int32_t)
{
    return LoadGIFile(out, folder, hash, "pos", [](DurezGeoStream& s) { return ReadProbeSetPositions(s); });
}
