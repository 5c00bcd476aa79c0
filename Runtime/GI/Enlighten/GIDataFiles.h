#pragma once
// Where the GI data files of a scene lie and the eight loaders that read them.
//
// A file of a system or probe set with hash H lies at <GI folder>/<dir>/<name>.<suffix>: name is
// H as 32 lowercase hex digits (byte 0 first), dir its first two digits. The kinds "iws", "rsc"
// and "rpc" carry the data platform's word in the suffix (this build reads iws.neo, rsc.neo and
// rpc.neo). A file missing below an archive folder ("archive:/…") is looked for once more below
// "Lightmaps" two folder levels up, while an asset bundle interface is registered.
//
// Each loader opens its file, reads it through a DurezGeoStream with its kind's reader
// (GIDataReaders.h) and closes it. It answers true with the record in out; false when the file
// cannot be opened (logged "Failed opening GI file at relative path: …", out untouched) or read
// (logged "Failed reading from: …", out null). Main thread (each call has its own accessor).

#include <cstdint>

#include "GIKit/Records.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

class FileAccessor;
struct GIImage32;
struct ProbeSetPositions;

namespace GIKit
{
class GeoRGBXTexture;
}

// Platform index of the running build.
inline constexpr int32_t kGIDataPlatformCurrent = -1;

// "ref", "sse", "nil", "nil", "nil", "neo" for 0..5; -1 gives "neo"; anything else "nil".
const char* GetDataPlatformName(int32_t index);
// The word of the record's first block's platform; the word of index 0 for no record.
const char* GetInputWorkspacePlatformName(const GIKit::InputWorkspace* record);
const char* GetRadSystemCorePlatformName(const GIKit::RadSystemCore* record);
const char* GetRadProbeSetCorePlatformName(const GIKit::RadProbeSetCore* record);

core::string GetGIFileRelativePath(const Hash128& hash, const char* suffix);
core::string ResolveGIFilePath(const core::string& folder, const core::string& relativePath);
// Opens the file for reading on the accessor, with the archive retry above.
bool OpenGIFile(FileAccessor& accessor, const core::string& folder, const core::string& relativePath);

bool LoadInputWorkspaceFile(GIKit::InputWorkspace*& out, const core::string& folder, const Hash128& hash,
                            int32_t platform);
bool LoadVisibilityDataFile(GIKit::PrecomputedVisibilityData*& out, const core::string& folder,
                            const Hash128& hash, int32_t platform);
bool LoadClusterAlbedoFile(GIKit::ClusterAlbedoWorkspaceMaterialData*& out, const core::string& folder,
                           const Hash128& hash, int32_t platform);
bool LoadRadSystemCoreFile(GIKit::RadSystemCore*& out, const core::string& folder, const Hash128& hash,
                           int32_t platform);
bool LoadRGBXTextureFile(GIKit::GeoRGBXTexture*& out, const core::string& folder, const Hash128& hash,
                         int32_t platform);
bool LoadEcmImageFile(GIImage32*& out, const core::string& folder, const Hash128& hash, int32_t platform);
bool LoadRadProbeSetCoreFile(GIKit::RadProbeSetCore*& out, const core::string& folder, const Hash128& hash,
                             int32_t platform);
bool LoadProbeSetPositionsFile(ProbeSetPositions*& out, const core::string& folder, const Hash128& hash,
                               int32_t platform);
