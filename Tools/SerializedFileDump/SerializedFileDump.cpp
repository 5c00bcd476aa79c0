// serialized-file-dump [--tree] [--objects] FILE
//
// Prints what the player's serialized-file reader sees in a file: header facts, the stored types, the
// object table, the script types and the external references; --tree adds each stored type tree,
// --objects each object's fields read through its stored type tree (ObjectFieldPrinter.h).
//
// A rejected file gets one line on standard error naming it and the reason, and exit status 1: a path
// that cannot be opened (with the system's reason), a special file (refused before anything can
// block, InputFile.h), a file that is not a serialized file, one whose metadata breaks a rule (the
// reason the reader logged), a format newer than the reader. An object whose fields cannot be read is
// reported the same way after the rest has been printed. Bad usage exits 64.
//
// The reader's log is caught while the file is read, so its reasons appear once, in those lines,
// instead of on standard output between the tables. Classes are not registered here, so the class
// column shows stored IDs, and the name column the root type of the stored tree.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileRejection.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "Tools/SerializedFileDump/InputFile.h"
#include "Tools/SerializedFileDump/ObjectFieldPrinter.h"

namespace
{
constexpr int kExitRead = 0;
constexpr int kExitRejected = 1;
constexpr int kExitUsage = 64;

const char kUsage[] = "usage: serialized-file-dump [--tree] [--objects] FILE\n"
                      "       serialized-file-dump --help\n";

const char kHelp[] =
    "Prints what the player's serialized-file reader sees in FILE: the header, the stored types,\n"
    "the object table (path ID, class, type index, offset, size), the script types and the\n"
    "external references.\n"
    "\n"
    "Options:\n"
    "  --tree     also print each stored type tree, one line per node\n"
    "  --objects  also print each object's fields, read through its stored type tree\n"
    "  --help     print this text and exit\n"
    "\n"
    "Exit status:\n"
    "  0   the file was read\n"
    "  1   the file was rejected, or an object's fields could not be read (one line on\n"
    "      standard error names the file and the reason)\n"
    "  64  bad usage\n";

struct Options
{
    const char* path = nullptr;
    bool withTrees = false;
    bool withObjects = false;
    bool help = false;
    std::string error; // set for bad usage
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        const bool isOption = !optionsEnded && argument[0] == '-' && argument[1] != '\0';
        if (isOption && std::strcmp(argument, "--") == 0)
            optionsEnded = true;
        else if (isOption && (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0))
            options.help = true;
        else if (isOption && std::strcmp(argument, "--tree") == 0)
            options.withTrees = true;
        else if (isOption && std::strcmp(argument, "--objects") == 0)
            options.withObjects = true;
        else if (isOption)
        {
            static const char* const kOptionNames[] = {"--help", "--tree", "--objects"};
            if (options.error.empty())
                options.error = UnknownOptionMessage(argument, kOptionNames);
        }
        else if (options.path != nullptr)
        {
            if (options.error.empty())
                options.error = "more than one FILE given";
        }
        else
            options.path = argument;
    }
    if (options.path == nullptr && options.error.empty())
        options.error = "no FILE given";
    return options;
}

// ---- The reader's log ------------------------------------------------------------------------------------

// Errors and warnings logged while the file is read, in order.
struct ReaderLog
{
    std::vector<std::string> messages;

    static void OnEntry(void* userData, const LogEntry& entry, LogType type, bool)
    {
        if (type == kLogTypeLog)
            return;
        static_cast<ReaderLog*>(userData)->messages.emplace_back(entry.message != nullptr ? entry.message
                                                                                          : "");
    }
    static int KeepOffConsole(int, const char*, va_list) { return 0; }
};

class ReaderLogScope
{
public:
    explicit ReaderLogScope(ReaderLog& log) : m_Log(log)
    {
        RegisterLogEntryCallback(&ReaderLog::OnEntry, &m_Log);
        SetConsoleHook(&ReaderLog::KeepOffConsole);
    }
    ~ReaderLogScope()
    {
        SetConsoleHook(nullptr);
        UnregisterLogEntryCallback(&ReaderLog::OnEntry, &m_Log);
    }
    ReaderLogScope(const ReaderLogScope&) = delete;
    ReaderLogScope& operator=(const ReaderLogScope&) = delete;

private:
    ReaderLog& m_Log;
};

std::string Quoted(const char* path)
{
    return std::string("'") + path + "'";
}

// ---- Printing --------------------------------------------------------------------------------------------

int32_t ClassIDOf(const RuntimeTypeRecord* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

const char* TreeName(const StoredTypeEntry& type)
{
    return type.tree != nullptr && type.tree->NodeCount() != 0 ? TypeTreeRoot(*type.tree).Type() : "-";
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

void PrintHeader(const SerializedFileReader& reader, const char* path)
{
    std::printf("File: %s\nFormat version: %u\nByte order: %s\nEngine version: %s\nTarget platform: %d\n"
                "Type trees: %s\n",
                path, reader.GetFormatVersion(), reader.IsBigEndian() ? "big-endian" : "little-endian",
                reader.GetEngineVersion().c_str(), reader.GetTargetPlatform(),
                reader.HasTypeTrees() ? "yes" : "no");
}

void PrintTypes(const SerializedFileReader& reader, bool withTrees)
{
    const auto& types = reader.GetStoredTypes();
    std::printf("Types: %zu\n", types.size());
    for (size_t i = 0; i < types.size(); ++i)
    {
        const StoredTypeEntry& t = types[i];
        std::printf("  [%zu] class %d stripped %d script %d hash %08x%08x%08x%08x %s\n", i, ClassIDOf(t.type),
                    int(t.stripped), int(t.scriptTypeIndex), t.typeHash[0], t.typeHash[1], t.typeHash[2],
                    t.typeHash[3], t.tree != nullptr ? TreeName(t) : "(no tree)");
        if (withTrees && t.tree != nullptr)
            PrintTree(*t.tree);
    }
}

void PrintObjectTable(const SerializedFileReader& reader)
{
    const auto& objects = reader.GetObjects();
    std::printf("Objects: %zu\n", objects.size());
    if (objects.empty())
        return;
    std::printf("  %20s %11s %5s %12s %10s  %s\n", "path ID", "class", "type", "offset", "size", "name");
    for (const ObjectTableEntry& o : objects)
    {
        const StoredTypeEntry& type = reader.GetStoredTypes()[o.typeIndex];
        std::printf("  %20" PRId64 " %11d %5zu %12zu %10zu  %s\n", o.pathID, ClassIDOf(type.type),
                    o.typeIndex, o.start, o.byteSize, TreeName(type));
    }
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

// Prints every object's fields; returns the lines for the objects that could not be read.
std::vector<std::string> PrintObjectFieldsOfAll(const SerializedFileReader& reader, InputFile& file,
                                                const char* path)
{
    std::vector<std::string> failures;
    // One index per stored type, made when an object first needs it.
    std::vector<std::unique_ptr<StoredTreeIndex>> indexes(reader.GetStoredTypes().size());
    size_t budget = kFieldVisitBudget;
    for (const ObjectTableEntry& o : reader.GetObjects())
    {
        const StoredTypeEntry& type = reader.GetStoredTypes()[o.typeIndex];
        if (type.tree == nullptr)
        {
            std::printf("Object %" PRId64 " (class %d, %zu bytes at %zu): (no type tree)\n", o.pathID,
                        ClassIDOf(type.type), o.byteSize, o.start);
            continue;
        }
        std::printf("Object %" PRId64 " (%s, class %d, %zu bytes at %zu):\n", o.pathID, TreeName(type),
                    ClassIDOf(type.type), o.byteSize, o.start);
        if (indexes[o.typeIndex] == nullptr)
            indexes[o.typeIndex] = std::make_unique<StoredTreeIndex>(*type.tree);
        std::string failure;
        if (!PrintObjectFields(stdout, file, *indexes[o.typeIndex], o.start, o.byteSize, reader.IsBigEndian(),
                               2, &budget, &failure))
        {
            std::printf("  cannot be read further: %s\n", failure.c_str());
            failures.push_back(Quoted(path) + ": object " + std::to_string(o.pathID) +
                               " cannot be read: " + failure);
        }
    }
    return failures;
}

int Dump(const Options& options)
{
    InputFile file;
    std::string reason;
    if (!file.Open(options.path, &reason))
    {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return kExitRejected;
    }
    ReaderLog log;
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    int result;
    {
        ReaderLogScope scope(log);
        result = SerializedFileInitializeReadFromStream(*reader, &file, false, ResourceImageGroup(), 0);
    }
    int status = kExitRead;
    if (result != kSerializedFileOK)
    {
        // The reader's own line (SerializedFileRejection.h), the one the player's loader logs.
        const core::string line = SerializedFileRejectionLine(SerializedFileGetRejection(*reader),
                                                              options.path, reader->GetPathName().c_str());
        std::fprintf(stderr, "%s\n", line.c_str());
        status = kExitRejected;
    }
    else
    {
        for (const std::string& message : log.messages)
            std::fprintf(
                stderr, "%s: %s\n", Quoted(options.path).c_str(),
                SerializedFileReasonFromMessage(message.c_str(), reader->GetPathName().c_str()).c_str());
        PrintHeader(*reader, options.path);
        PrintTypes(*reader, options.withTrees);
        PrintObjectTable(*reader);
        PrintReferences(*reader);
        if (options.withObjects)
        {
            const std::vector<std::string> failures = PrintObjectFieldsOfAll(*reader, file, options.path);
            std::fflush(stdout);
            for (const std::string& line : failures)
                std::fprintf(stderr, "%s\n", line.c_str());
            if (!failures.empty())
                status = kExitRejected;
        }
    }
    SerializedFileRelease(reader);
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    if (options.help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitRead;
    }
    if (!options.error.empty())
    {
        std::fprintf(stderr, "serialized-file-dump: %s\n%sTry 'serialized-file-dump --help'.\n",
                     options.error.c_str(), kUsage);
        return kExitUsage;
    }
    MemoryManagerAttachThread(0x100000);
    CreateObjectTablesAndTypeRegistry();
    InitializeAllRuntimeTypes();
    const int status = Dump(options);
    std::fflush(stdout);
    DestroyObjectTablesAndTypeRegistry();
    MemoryManagerDetachThread();
    return status;
}
