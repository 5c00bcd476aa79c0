// serialized-file-dump FILE [--tree] [--objects]
//
// Prints what the player's serialized-file reader sees in a file: header facts, the stored types,
// the script types and the external references; --tree adds each stored type tree, --objects the
// object table. Exit status: 0 read, 1 invalid file, 2 format newer than the reader, 64 bad usage.
// Classes are not registered here, so every class ID shows as unregistered unless it is 0.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
int32_t ClassIDOf(const RuntimeTypeRecord* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

void PrintTree(const TypeTree& tree)
{
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = it.GetNode();
        std::printf("      %*s%s %s size %d index %d version %d flags 0x%x%s\n", int(node.m_Level) * 2, "",
                    it.Type(), it.Name(), node.m_ByteSize, node.m_Index, node.m_Version, node.m_MetaFlag,
                    node.m_IsArray != 0 ? " array" : "");
    }
}

void PrintTypes(const SerializedFileReader& reader, bool withTrees)
{
    const auto& types = reader.GetStoredTypes();
    std::printf("Types: %zu\n", types.size());
    for (size_t i = 0; i < types.size(); ++i)
    {
        const StoredTypeEntry& t = types[i];
        std::printf("  [%zu] class %d stripped %d script %d hash %08x%08x%08x%08x%s\n", i, ClassIDOf(t.type),
                    int(t.stripped), int(t.scriptTypeIndex), t.typeHash[0], t.typeHash[1], t.typeHash[2],
                    t.typeHash[3], t.tree != nullptr ? "" : " (no tree)");
        if (withTrees && t.tree != nullptr)
            PrintTree(*t.tree);
    }
}

void PrintObjects(const SerializedFileReader& reader, bool list)
{
    const auto& objects = reader.GetObjects();
    std::printf("Objects: %zu\n", objects.size());
    if (!list)
        return;
    for (const ObjectTableEntry& o : objects)
        std::printf("  path ID %" PRId64 " start %zu size %zu type %zu class %d\n", o.pathID, o.start,
                    o.byteSize, o.typeIndex, ClassIDOf(reader.GetStoredTypes()[o.typeIndex].type));
}

void PrintReferences(const SerializedFileReader& reader)
{
    const auto& scripts = reader.GetScriptTypes();
    std::printf("Script types: %zu\n", scripts.size());
    for (size_t i = 0; i < scripts.size(); ++i)
        std::printf("  [%zu] file %d local ID %" PRId64 "\n", i, scripts[i].fileIndex,
                    scripts[i].localIdentifier);
    std::printf("Externals: %zu\n", reader.GetExternalCount());
    for (size_t i = 0; i < reader.GetExternalCount(); ++i)
    {
        const ExternalReference& e = *reader.GetExternal(i);
        std::printf("  [%zu] \"%s\" type %d GUID %08x%08x%08x%08x\n", i, e.pathName.c_str(), e.type,
                    e.guid[0], e.guid[1], e.guid[2], e.guid[3]);
    }
}

int Dump(const char* path, bool withTrees, bool withObjects)
{
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    const int result =
        SerializedFileInitializeRead(*reader, path, ResourceImageGroup(), kSerializedFileCacheSize, 0);
    if (result == kSerializedFileNewerVersion)
        std::fprintf(stderr, "%s: the format version is newer than %u\n", path, kSerializedFileNewestVersion);
    else if (result != kSerializedFileOK)
        std::fprintf(stderr, "%s: not a valid serialized file\n", path);
    else
    {
        std::printf("File: %s\nFormat version: %u\nByte order: %s\nEngine version: %s\nTarget platform: %d\n"
                    "Type trees: %s\n",
                    path, reader->GetFormatVersion(), reader->IsBigEndian() ? "big-endian" : "little-endian",
                    reader->GetEngineVersion().c_str(), reader->GetTargetPlatform(),
                    reader->HasTypeTrees() ? "yes" : "no");
        PrintTypes(*reader, withTrees);
        PrintObjects(*reader, withObjects);
        PrintReferences(*reader);
    }
    SerializedFileRelease(reader);
    return result == kSerializedFileOK ? 0 : result == kSerializedFileNewerVersion ? 2 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    bool withTrees = false;
    bool withObjects = false;
    bool usage = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--tree") == 0)
            withTrees = true;
        else if (std::strcmp(argv[i], "--objects") == 0)
            withObjects = true;
        else if (path == nullptr && argv[i][0] != '-')
            path = argv[i];
        else
            usage = true;
    }
    if (usage || path == nullptr)
    {
        std::fprintf(stderr, "usage: serialized-file-dump FILE [--tree] [--objects]\n");
        return 64;
    }
    MemoryManagerAttachThread(0x100000);
    CreateObjectTablesAndTypeRegistry();
    InitializeAllRuntimeTypes();
    const int status = Dump(path, withTrees, withObjects);
    DestroyObjectTablesAndTypeRegistry();
    MemoryManagerDetachThread();
    return status;
}
