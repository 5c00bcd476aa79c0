/*
 * Reads boot settings from text and command-line arguments into a linked list of keys, each with
 * its list of values, and works out the player's data folder. Text is parsed before arguments, so
 * an option replaces the values the file gave its key. Each parse builds a temporary hash index
 * over the keys, while single calls search the list. At player start-up the file is tried first,
 * and the arguments alone are used when it cannot be read.
 */
#include "Runtime/Utilities/BootConfig.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/FileKind.h"
#include "Runtime/Utilities/HashTable.h"

namespace
{
BootConfigData g_BootConfigData;

// Empties the process-wide store at exit.
struct BootConfigExitClear
{
    // Declared after the store, so it is destroyed before it and can still walk the nodes.
    ~BootConfigExitClear() { BootConfigClear(g_BootConfigData); }
} g_BootConfigExitClear;

// Keys by content, so filling from a large file or argument list stays linear.
// The keys borrow the entries' own texts, which live as long as the entries.
using BootConfigKeyIndex = HashMap<core::string, BootConfigKey*>;

// Vertical tab and form feed end a line too, so no key or value read from text can contain one.
bool IsLineEnd(char c)
{
    return c == '\0' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The C locale's space class, plus NUL, which this reader treats as a line end.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || IsLineEnd(c);
}

size_t TrimmedLength(const char* text, size_t length)
{
    while (length > 0 && IsBlank(text[length - 1]))
        --length;
    return length;
}

// Inline texts never hold a NUL: a caller's embedded NUL ends the text there.
size_t TextLength(const char* text, size_t length)
{
    // Without a NUL the whole length counts.
    const void* nul = memchr(text, '\0', length);
    return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length;
}

// A node of `nodeSize` bytes followed by the text and its terminating zero,
// from the C allocator.
void* AllocateNode(size_t nodeSize, const char* text, size_t length, char** textOut)
{
    // Keeps the sum below from wrapping to a small allocation.
    if (length > SIZE_MAX - nodeSize - 1)
        return nullptr;
    // Node and text share one block, so a single free releases both, and the text lives exactly as
    // long as its node.
    char* memory = static_cast<char*>(malloc(nodeSize + length + 1));
    if (memory == nullptr)
    {
        ErrorStringMsg("boot config: out of memory storing %zu bytes", length);
        return nullptr;
    }
    *textOut = memory + nodeSize;
    if (length != 0)
        memcpy(*textOut, text, length);
    (*textOut)[length] = '\0';
    return memory;
}

BootConfigKey* FindKey(const BootConfigData& data, const char* key, size_t length)
{
    for (BootConfigKey* entry = data.head; entry != nullptr; entry = entry->next)
    {
        // The lengths are compared first, so "foo" does not match "foobar" and memcmp stays within
        // both texts.
        if (strlen(entry->text) == length && memcmp(entry->text, key, length) == 0)
            return entry;
    }
    return nullptr;
}

BootConfigKey* CreateKey(BootConfigData& data, const char* key, size_t length)
{
    char* text = nullptr;
    auto* entry = static_cast<BootConfigKey*>(AllocateNode(sizeof(BootConfigKey), key, length, &text));
    if (entry == nullptr)
        return nullptr;
    *entry = BootConfigKey{nullptr, nullptr, text, nullptr};
    // Adding at the tail keeps the keys in the order they were first seen. A null tail means that
    // the list is empty.
    if (data.tail != nullptr)
        data.tail->next = entry;
    else
        data.head = entry;
    data.tail = entry;
    return entry;
}

BootConfigKey* FindOrCreateKey(BootConfigData& data, BootConfigKeyIndex* index, const char* key,
                               size_t length)
{
    // The cut has to come before the lookup: for "a\0b" FindKey would compare length 3 with a
    // stored strlen of 1, never match, and add the key again each time.
    length = TextLength(key, length);
    if (index == nullptr)
    {
        BootConfigKey* found = FindKey(data, key, length);
        return found != nullptr ? found : CreateKey(data, key, length);
    }
    auto it = index->Find(core::string::borrow(key, length));
    if (it != index->end())
        return it->second;
    BootConfigKey* entry = CreateKey(data, key, length);
    // The index borrows the entry's text and not the caller's, which need not outlive this call.
    if (entry != nullptr)
        (*index)[core::string::borrow(entry->text, length)] = entry;
    return entry;
}

bool AddValue(BootConfigKey* entry, const char* value, size_t length)
{
    char* text = nullptr;
    length = TextLength(value, length);
    auto* node = static_cast<BootConfigValue*>(AllocateNode(sizeof(BootConfigValue), value, length, &text));
    if (node == nullptr)
        return false;
    *node = BootConfigValue{nullptr, text};
    // lastValue makes appending constant in time and keeps the order that BootConfigGetValue
    // counts in.
    if (entry->lastValue != nullptr)
        entry->lastValue->next = node;
    else
        entry->values = node;
    entry->lastValue = node;
    return true;
}

void FreeValues(BootConfigKey* entry)
{
    BootConfigValue* value = entry->values;
    while (value != nullptr)
    {
        // Read before the free, which takes the link with it.
        BootConfigValue* next = value->next;
        free(value);
        value = next;
    }
    // Both ends are reset, or the next AddValue would link to a freed node.
    entry->values = nullptr;
    entry->lastValue = nullptr;
}

// Text lines and plain arguments append to a key; a command-line option replaces its values.
enum class ValueUpdate
{
    kAppend,
    kReplace,
};

// Adds the value to the key's list (creating the key), after dropping the old values on kReplace.
bool StoreValue(BootConfigData& data, BootConfigKeyIndex* index, const char* key, size_t keyLength,
                const char* value, size_t valueLength, ValueUpdate update)
{
    // Having no key means there is nothing to store, which does not count as a failure.
    if (key == nullptr)
        return true;
    BootConfigKey* entry = FindOrCreateKey(data, index, key, keyLength);
    if (entry == nullptr)
        return false;
    // The old values go before the new one is allocated, so a null value, or one that cannot be
    // stored, leaves the key present without values.
    if (update == ValueUpdate::kReplace)
        FreeValues(entry);
    return value == nullptr || AddValue(entry, value, valueLength);
}

bool Append(BootConfigData& data, BootConfigKeyIndex* index, const char* key, size_t keyLength,
            const char* value, size_t valueLength)
{
    return StoreValue(data, index, key, keyLength, value, valueLength, ValueUpdate::kAppend);
}

bool Set(BootConfigData& data, BootConfigKeyIndex* index, const char* key, size_t keyLength,
         const char* value, size_t valueLength)
{
    return StoreValue(data, index, key, keyLength, value, valueLength, ValueUpdate::kReplace);
}

void IndexKeys(const BootConfigData& data, BootConfigKeyIndex& index)
{
    // Covers the keys already stored, so that a parse adds to them instead of creating duplicates.
    for (BootConfigKey* entry = data.head; entry != nullptr; entry = entry->next)
        index[core::string::borrow(entry->text)] = entry;
}

// One key[=value] line starting at `pos` (not a separator); returns the
// position of its line end.
size_t ParseLine(BootConfigData& data, BootConfigKeyIndex& index, const char* text, size_t size, size_t pos)
{
    // The key ends at the first '=', so "a=b=c" gives key "a" and value "b=c", and "width = 1024"
    // gives "width" and "1024".
    const size_t keyStart = pos;
    while (pos < size && !IsLineEnd(text[pos]) && text[pos] != '=')
        ++pos;
    const size_t keyLength = TrimmedLength(text + keyStart, pos - keyStart);
    // "a" alone creates a key without values, while "a=" goes on below and stores one empty value.
    if (pos == size || text[pos] != '=')
    {
        Append(data, &index, text + keyStart, keyLength, nullptr, 0);
        return pos;
    }
    ++pos;
    // Only blanks are skipped; skipping line ends as well would make "a=" take the next line as
    // its value.
    while (pos < size && IsBlank(text[pos]))
        ++pos;
    const size_t valueStart = pos;
    while (pos < size && !IsLineEnd(text[pos]))
        ++pos;
    Append(data, &index, text + keyStart, keyLength, text + valueStart,
           TrimmedLength(text + valueStart, pos - valueStart));
    return pos;
}

bool IsArgumentOption(const char* argument)
{
    // "-" alone and numbers such as "-5" are values, while "--x" is an option with the key "-x".
    // The order of the tests keeps an empty argument from being read past its end.
    return argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9');
}

// The file at path opened for reading when it is a regular file; null otherwise (a missing file
// silently, anything else with a warning). It is opened without blocking and checked on the open
// descriptor: opening a named pipe for reading would wait for a writer, and a device may never end.
FILE* OpenRegularFile(const char* path)
{
    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
    // at this path from becoming the controlling one.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
    {
        // ENOTDIR means that a part of the path is not a folder, so it counts as a missing file
        // too.
        if (errno != ENOENT && errno != ENOTDIR)
            WarningStringMsg("boot config: cannot open '%s': %s", path, strerror(errno));
        return nullptr;
    }
    struct stat info;
    const bool examined = fstat(descriptor, &info) == 0;
    if (!examined || !S_ISREG(info.st_mode))
    {
        WarningStringMsg("boot config: '%s' is %s, not a regular file", path,
                         examined ? SpecialFileKindName(info.st_mode) : "of a kind that cannot be told");
        close(descriptor);
        return nullptr;
    }
    // Non-blocking mode was wanted only for the open, so it is removed before the stream reads.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags != -1)
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(descriptor, "rb");
    // On success the stream owns the descriptor and fclose closes it; on failure it still has to
    // be closed here.
    if (file == nullptr)
        close(descriptor);
    return file;
}

// The number of bytes to read: the file size, capped at kBootConfigMaxFileSize.
// -1 when it is unknown.
long ReadableSize(FILE* file, const char* path, bool* truncated)
{
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    // A negative size covers both a failed seek and a failed ftell. The seek back matters as much,
    // since reading would otherwise start at the end.
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0)
    {
        ErrorStringMsg("boot config: cannot determine the size of '%s'", path);
        return -1;
    }
    *truncated = static_cast<unsigned long>(size) > kBootConfigMaxFileSize;
    if (*truncated)
    {
        WarningStringMsg("boot config: '%s' is larger than %zu bytes; only its "
                         "first %zu bytes are read",
                         path, kBootConfigMaxFileSize, kBootConfigMaxFileSize);
        size = static_cast<long>(kBootConfigMaxFileSize);
    }
    return size;
}

size_t ReadAll(FILE* file, char* buffer, size_t size, const char* path)
{
    size_t count = 0;
    // fread may deliver less than asked, so it is repeated until the size is reached or nothing
    // more comes.
    while (count < size)
    {
        const size_t got = fread(buffer + count, 1, size - count, file);
        if (got == 0)
            break;
        count += got;
    }
    // An error is only a warning: the bytes read so far are still parsed.
    if (ferror(file))
        WarningStringMsg("boot config: error reading '%s' after %zu bytes", path, count);
    return count;
}

// A cut-off file ends with a partial line; drop it rather than store a
// truncated value.
size_t WholeLinesLength(const char* buffer, size_t count)
{
    // "a=1\nb=2" shrinks to "a=1\n". A text without a line end shrinks to nothing.
    while (count > 0 && !IsLineEnd(buffer[count - 1]))
        --count;
    return count;
}
} // namespace

BootConfigData& GetBootConfigData()
{
    return g_BootConfigData;
}

bool BootConfigAppendValue(BootConfigData& data, const char* key, size_t keyLength, const char* value,
                           size_t valueLength)
{
    // Without an index each call searches the key list, which suits single changes; the parsers
    // pass one.
    return Append(data, nullptr, key, keyLength, value, valueLength);
}

bool BootConfigSetValue(BootConfigData& data, const char* key, size_t keyLength, const char* value,
                        size_t valueLength)
{
    return Set(data, nullptr, key, keyLength, value, valueLength);
}

bool BootConfigHasKey(const BootConfigData& data, const char* key)
{
    // True for a key without values as well, for which BootConfigGetValue returns null.
    return key != nullptr && FindKey(data, key, strlen(key)) != nullptr;
}

const char* BootConfigGetValue(const BootConfigData& data, const char* key, size_t index)
{
    if (key == nullptr)
        return nullptr;
    const BootConfigKey* entry = FindKey(data, key, strlen(key));
    if (entry == nullptr)
        return nullptr;
    const BootConfigValue* value = entry->values;
    // Index 0 is the first value; an index past the last one ends in null.
    for (; value != nullptr && index > 0; --index)
        value = value->next;
    // The text belongs to the value's node, so the pointer holds until the key's values are
    // replaced or the store is cleared.
    return value != nullptr ? value->text : nullptr;
}

void BootConfigClear(BootConfigData& data)
{
    BootConfigKey* entry = data.head;
    while (entry != nullptr)
    {
        BootConfigKey* next = entry->next;
        FreeValues(entry);
        free(entry);
        entry = next;
    }
    // Both ends are reset so that the store can be filled again.
    data.head = nullptr;
    data.tail = nullptr;
}

void BootConfigParseText(BootConfigData& data, const char* text, size_t size)
{
    if (text == nullptr)
        return;
    BootConfigKeyIndex index;
    IndexKeys(data, index);
    size_t pos = 0;
    while (true)
    {
        while (pos < size && IsSeparator(text[pos]))
            ++pos;
        if (pos >= size)
            break;
        // Each line starts on a non-separator, so the position always advances; the line end it
        // stops at is skipped on the next pass.
        pos = ParseLine(data, index, text, size, pos);
    }
}

void BootConfigParseArguments(BootConfigData& data, const char* const* arguments, int argumentCount)
{
    if (arguments == nullptr || argumentCount <= 0)
        return;
    BootConfigKeyIndex index;
    IndexKeys(data, index);
    // Arguments before the first option are collected under the empty key.
    const char* key = "";
    for (int i = 0; i < argumentCount; ++i)
    {
        const char* argument = arguments[i];
        if (argument == nullptr)
            continue;
        if (IsArgumentOption(argument))
        {
            key = argument + 1;
            // Setting a null value empties the key, and the arguments that follow append to it.
            // With "mode=a" in the file, "-mode b c" leaves b and c; for "-x 1 -x 2" only 2
            // remains.
            Set(data, &index, key, strlen(key), nullptr, 0);
        }
        else
        {
            Append(data, &index, key, strlen(key), argument, strlen(argument));
        }
    }
}

void BootConfigInitFromText(BootConfigData& data, const char* text, size_t size, const char* const* arguments,
                            int argumentCount)
{
    // Clearing first keeps settings of an earlier initialisation from mixing with the new ones.
    BootConfigClear(data);
    BootConfigParseText(data, text, size);
    BootConfigParseArguments(data, arguments, argumentCount);
}

int BootConfigInitFromFile(BootConfigData& data, const char* const* arguments, int argumentCount,
                           const char* path)
{
    // Each return of 0 comes before the store is touched, so a failed load leaves its contents as
    // they were.
    if (path == nullptr)
        return 0;
    FILE* file = OpenRegularFile(path);
    if (file == nullptr)
        return 0;
    bool truncated = false;
    const long size = ReadableSize(file, path, &truncated);
    if (size < 0)
    {
        fclose(file);
        return 0;
    }
    // One byte more than the file, for the terminating zero.
    const size_t capacity = static_cast<size_t>(size) + 1;
    char stackBuffer[kBootConfigStackBufferSize];
    char* buffer = capacity <= kBootConfigStackBufferSize
                       ? stackBuffer
                       : static_cast<char*>(MALLOC_WITH_LABEL(kMemTempAlloc, capacity));
    if (buffer == nullptr)
    {
        fclose(file);
        return 0;
    }
    size_t count = ReadAll(file, buffer, static_cast<size_t>(size), path);
    fclose(file);
    // Only a cut-off file loses its last partial line; a complete file may end without a line end.
    if (truncated)
        count = WholeLinesLength(buffer, count);
    // count is at most size, so this index is within the capacity.
    buffer[count] = '\0';
    BootConfigInitFromText(data, buffer, count, arguments, argumentCount);
    // The parser has copied the texts into nodes, so the buffer is no longer needed.
    if (buffer != stackBuffer)
        FREE_WITH_LABEL(kMemTempAlloc, buffer);
    return 1;
}

int BootConfigInitFromPathFormat(const char* const* arguments, int argumentCount, const char* format, ...)
{
    char path[kBootConfigMaxPathLength];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(path, sizeof(path), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, without its zero, so a length equal to
    // the buffer size already means a cut path.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path))
    {
        ErrorStringMsg("boot config: path longer than %zu bytes", kBootConfigMaxPathLength - 1);
        return 0;
    }
    return BootConfigInitFromFile(g_BootConfigData, arguments, argumentCount, path);
}

void BootConfigInitFromArguments(const char* const* arguments, int argumentCount)
{
    // Cleared first, as BootConfigInitFromText does, so that only the arguments remain.
    BootConfigClear(g_BootConfigData);
    BootConfigParseArguments(g_BootConfigData, arguments, argumentCount);
}

// Returns null when the option is absent and "" when it has no folder, a difference
// GetPlayerDataFolder needs for its warning. The first match wins.
const char* PlayerDataFolderArgument(int argc, const char* const* argv)
{
    static const char kOption[] = "--data-dir";
    constexpr size_t kOptionLength = sizeof(kOption) - 1;
    for (int i = 1; argv != nullptr && i < argc; ++i)
    {
        if (argv[i] == nullptr || strncmp(argv[i], kOption, kOptionLength) != 0)
            continue;
        const char* rest = argv[i] + kOptionLength;
        if (*rest == '=')
            return rest + 1;
        // Another option that merely begins the same way, such as "--data-directory", is passed
        // over.
        if (*rest != '\0')
            continue;
        // The next argument is taken as it stands, even when it begins with '-'.
        return (i + 1 < argc && argv[i + 1] != nullptr) ? argv[i + 1] : "";
    }
    return nullptr;
}

bool GetPlayerDataFolder(int argc, const char* const* argv, const char* executablePath, char* folder,
                         size_t folderSize, PlayerDataFolderSource* outSource)
{
    // Set before any check, so the caller has a defined value even when the call fails.
    if (outSource != nullptr)
        *outSource = PlayerDataFolderSource::kBesideExecutable;
    if (folder == nullptr || folderSize == 0)
        return false;
    const char* given = PlayerDataFolderArgument(argc, argv);
    if (given != nullptr && given[0] != '\0')
    {
        if (outSource != nullptr)
            *outSource = PlayerDataFolderSource::kOption;
        // A relative folder is taken from the working folder now: files the engine opens later by
        // the data folder's path (the sound kit's clip resources among them) must not depend on
        // where they are opened from.
        char working[PATH_MAX];
        const bool relative = given[0] != '/';
        // working is filled only for a relative folder, and is read only in that case.
        if (relative && getcwd(working, sizeof(working)) == nullptr)
        {
            ErrorStringMsg("boot config: the working folder of the relative \"--data-dir\" %s is unknown",
                           given);
            return false;
        }
        const int length = relative ? snprintf(folder, folderSize, "%s/%s", working, given)
                                    : snprintf(folder, folderSize, "%s", given);
        // The length must stay below folderSize to leave room for the zero; otherwise the folder
        // text is cut and the call fails.
        if (length >= 0 && static_cast<size_t>(length) < folderSize)
            return true;
        ErrorStringMsg("boot config: the \"--data-dir\" path is too long (%zu bytes, at most %zu)",
                       strlen(given) + (relative ? strlen(working) + 1 : 0), folderSize - 1);
        return false;
    }
    if (given != nullptr)
        WarningStringMsg("boot config: \"--data-dir\" without a folder; using the "
                         "folder beside the executable");
    char self[PATH_MAX];
    if (executablePath == nullptr)
    {
        // readlink does not terminate its result, so one byte is kept back for the zero added
        // below.
        const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (length <= 0)
        {
            ErrorStringMsg("boot config: cannot determine the executable's path");
            return false;
        }
        self[length] = '\0';
        executablePath = self;
    }
    const char* slash = strrchr(executablePath, '/');
    // "/opt/game/player" has its last slash at 9 and gives "/opt/game/Data"; "player" has none and
    // gives "./Data"; "/player" gives "/Data".
    const int directoryLength = slash != nullptr ? static_cast<int>(slash - executablePath) : 1;
    const char* directory = slash != nullptr ? executablePath : ".";
    const int length = snprintf(folder, folderSize, "%.*s/Data", directoryLength, directory);
    if (length < 0 || static_cast<size_t>(length) >= folderSize)
    {
        ErrorStringMsg("boot config: the data folder path is too long");
        return false;
    }
    return true;
}

bool BootConfigInitForPlayer(int argc, const char* const* argv, const char* dataFolder)
{
    // The program's own name is left out; otherwise it would be stored as a value of the empty
    // key.
    const char* const* arguments = (argv != nullptr && argc > 1) ? argv + 1 : nullptr;
    const int argumentCount = arguments != nullptr ? argc - 1 : 0;
    // The folder is passed as an argument and not as part of the format, so a percent sign in it
    // is kept literally.
    if (dataFolder != nullptr &&
        BootConfigInitFromPathFormat(arguments, argumentCount, "%s/%s", dataFolder, "boot.config") != 0)
        return true;
    if (dataFolder != nullptr)
        LogStringMsg("no boot config at '%s/%s' - using default values", dataFolder, "boot.config");
    else
        LogStringMsg("no boot config - using default values");
    // The failed load left the store untouched, so it is cleared and filled here. The result is
    // false, yet the arguments are available.
    BootConfigInitFromArguments(arguments, argumentCount);
    return false;
}
