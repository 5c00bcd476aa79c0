/*
 * Pulls one named texture out of a serialized file and saves it as a PNG. RunExtract checks the
 * arguments, starts an ExtractEngine, points streaming at the file's folder, and has
 * LoadNamedTexture load the file's textures and pick one by name. The pixels are then extracted as
 * RGBA8, flipped when the texture is flat, and written. The engine object owns the runtime state
 * and deletes the loaded objects when it goes out of scope, so the texture pointer is usable only
 * while that object lives.
 */
#include "Tools/TextureTool/TextureExtract.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/SlicedTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tools/TextureTool/TextureTool.h"

namespace texturetool
{
namespace
{
const char* KindName(int dimension)
{
    switch (dimension)
    {
        case kTexDim2D: return "2D";
        case kTexDim3D: return "3D";
        case kTexDimCube: return "Cube";
        case kTexDim2DArray: return "2DArray";
        case kTexDimCubeArray: return "CubeArray";
        default: return "unknown";
    }
}

// The engine pieces a texture read needs: the object tables with the texture classes and the
// persistent manager; torn down in reverse.
class ExtractEngine
{
public:
    ExtractEngine()
    {
        InitializeRuntimeStatics();
        // The chain stops at the first step that fails and leaves m_Ready false. The persistent
        // manager then does not get created, so IsReady must be checked before anything that calls
        // GetPersistentManager.
        m_Ready = CreateObjectTablesAndTypeRegistry() && EditorExtension::RegisterClass("Core") &&
                  NamedObject::RegisterClass("Core") && RegisterTextureClasses("Core");
        if (m_Ready)
        {
            InitializeAllRuntimeTypes();
            InitPersistentManager();
        }
    }
    ~ExtractEngine()
    {
        if (m_Ready)
        {
            // Objects go first, while the type tables and the persistent manager still exist. The
            // list is a snapshot, so deleting objects does not disturb the loop.
            dynamic_array<Object*> live(kMemTempAlloc);
            FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kByInstanceID);
            for (size_t i = live.size(); i-- > 0;)
                DeleteObjectInternal(live[i]);
            CleanupPersistentManager();
        }
        // Outside the condition, because the tables may have been created before a later
        // registration failed.
        DestroyObjectTablesAndTypeRegistry();
        ReleaseRuntimeStatics();
    }
    bool IsReady() const { return m_Ready; }

private:
    bool m_Ready = false;
};

// Returns the failure status so that a caller can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "texture-tool: %s\n", message.c_str());
    return 1;
}

// The texture of that name among the file's texture objects (read, then awakened); null when none.
Texture* LoadNamedTexture(const std::string& file, const std::string& name)
{
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    manager.ListPathIDsInFile(file.c_str(), pathIDs);
    std::vector<int64_t> textures;
    for (int64_t pathID : pathIDs)
    {
        // The type comes from the file's records, so other objects are filtered out before
        // anything is loaded. An ID without a known type is skipped.
        const int32_t id = manager.GetInstanceIDFromPathAndPathID(file.c_str(), pathID);
        const RuntimeTypeRecord* type = manager.GetSerializedClassOfInstanceID(id);
        if (type != nullptr && type->IsDerivedFrom(Texture::GetClassRuntimeType()))
            textures.push_back(pathID);
    }
    if (textures.empty())
        return nullptr;
    LoadProgress progress;
    if (LoadFileCompletelyThreaded(manager, file.c_str(), textures.data(), nullptr, int64_t(textures.size()),
                                   LoadFileFlags::kNone, progress, PersistentLockFlags::kLockNone) != 0)
        return nullptr;
    // The threaded load only reads the objects; they must be integrated here before the lookup by
    // instance ID below.
    IntegrateAllThreadedObjects(manager);
    // Names are compared after loading, on the objects themselves. The match is exact, and with
    // duplicate names the first in the file's listing wins.
    for (int64_t pathID : textures)
    {
        Object* object = ObjectFromInstanceID(manager.GetInstanceIDFromPathAndPathID(file.c_str(), pathID));
        if (object != nullptr && object->IsDerivedFrom(Texture::GetClassRuntimeType()) && name == object->GetName())
            return static_cast<Texture*>(object);
    }
    return nullptr;
}

// A texture that is not a Texture2D is taken to be a SlicedTexture, so another texture class
// reaching this point needs its own branch.
int StoredFormat(const Texture& texture)
{
    if (texture.IsDerivedFrom(Texture2D::GetClassRuntimeType()))
        return static_cast<const Texture2D&>(texture).GetTextureFormat();
    return static_cast<const SlicedTexture&>(texture).GetTextureFormat();
}
} // namespace

int RunExtract(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: texture-tool extract <file.assets> <resource path> <out.png>\n");
        return 64;
    }
    const std::string file = argv[2], resourcePath = argv[3], output = argv[4];
    // "ui/icons/star" gives "star". Without a slash rfind returns npos, and npos + 1 wraps to 0,
    // which keeps the whole string. A trailing slash leaves an empty name, refused before the
    // engine starts.
    const std::string name = resourcePath.substr(resourcePath.rfind('/') + 1);
    if (name.empty())
        return Fail("'" + resourcePath + "' names no texture");
    ExtractEngine engine;
    if (!engine.IsReady())
        return Fail("the texture classes could not be registered");
    // Streamed pixels lie beside the serialized file.
    const size_t slash = file.rfind('/');
    // Must precede the load: "data/level.assets" gives "data", and a bare file name gives the
    // current folder.
    SetStreamingDataFolder(slash == std::string::npos ? "." : file.substr(0, slash).c_str());
    Texture* texture = LoadNamedTexture(file, name);
    if (texture == nullptr)
        return Fail("no texture '" + name + "' in " + file);
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    RGBAImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    // The reference points into image.pixels, so the vector must not be resized until ExtractImage
    // has filled it.
    ImageReference destination = ImageReferenceInit(width, height, width * 4, kTexFormatRGBA32, image.pixels.data());
    if (width <= 0 || height <= 0 || !texture->ExtractImage(destination, 0, 0))
        return Fail("'" + name + "' holds no pixels that could be read");
    // A flat texture's rows run from its bottom up; the picture is written upright.
    if (texture->GetDimension() == kTexDim2D)
        FlipRows(image, 0, height);
    std::string error;
    if (!WritePng(output, image, error))
        return Fail(error);
    // Printed only once the PNG is written. The format is the one stored in the file, not the
    // RGBA8 of the picture.
    std::printf("%s %s: %d x %d, format %d, %d mips\n", KindName(texture->GetDimension()), name.c_str(), width,
                height, StoredFormat(*texture), texture->GetMipmapCount());
    return 0;
}
}  // namespace texturetool
