#pragma once
// The boot configuration: one process-wide store of keys, each with an ordered
// list of text values, filled before the engine starts from the text file
// "boot.config" in the player's data folder and from the process arguments.
// Start-up options all over the engine read it through typed options
// (BootValues.h).
//
// File format: lines of key=value. Whitespace before a key is skipped; a line
// ends at a NUL byte or at newline, carriage return, vertical tab or form feed.
// Spaces and tabs around key and value are dropped, inner ones kept. A key
// given twice keeps both values in file order; a line without "=" defines its
// key without a value. Keys compare byte for byte.
//
// Arguments: "-name" (a "-" followed by anything but a digit or the end) makes
// name the current key and drops every value it had; any other argument (also
// "-" and "-5") is added as a value of the current key, which starts as the
// empty key "".
//
// Ownership: the store owns its entries, allocated with the C allocator (it is
// filled before the memory manager is set up and emptied after it is gone).
// Threads: filled during single-threaded start-up, read-only while the engine
// runs, cleared at exit.

#include <cstddef>

struct BootConfigValue
{
    BootConfigValue* next;
    const char* text; // points at the characters stored right after the node
};

struct BootConfigKey
{
    BootConfigKey* next;
    BootConfigValue* values;
    const char* text; // points at the characters stored right after the node
    // Last node of `values`, so appending stays constant time on files with many
    // repeats.
    BootConfigValue* lastValue;
};

struct BootConfigData
{
    BootConfigKey* head = nullptr;
    BootConfigKey* tail = nullptr; // last entry, for appending
};

// Largest boot.config read; the rest of a longer file is ignored (logged).
inline constexpr size_t kBootConfigMaxFileSize = 1024 * 1024;
// Files from this size on are read into temporary heap memory, smaller ones on
// the stack.
inline constexpr size_t kBootConfigStackBufferSize = 2000;
// Longest path BootConfigInitFromPathFormat formats.
inline constexpr size_t kBootConfigMaxPathLength = 4096;

BootConfigData& GetBootConfigData();

// Reads the file, then the arguments (those after the program name). Returns 1
// when the file was read and 0 when it could not be opened or is no readable
// regular file; then the store is unchanged and the arguments are not read.
// A named pipe, device or socket is refused (logged) before anything can wait
// on it; a missing file is not logged.
int BootConfigInitFromFile(BootConfigData& data, const char* const* arguments, int argumentCount,
                           const char* path);
// Formats the path (printf style) and reads it into the process-wide store.
// Returns 0 as above, and when the formatted path is longer than
// kBootConfigMaxPathLength.
int BootConfigInitFromPathFormat(const char* const* arguments, int argumentCount, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Clears the process-wide store and reads only the arguments.
void BootConfigInitFromArguments(const char* const* arguments, int argumentCount);

// Clears the store and parses the text (size bytes, NUL bytes end a line) and
// then the arguments.
void BootConfigInitFromText(BootConfigData& data, const char* text, size_t size, const char* const* arguments,
                            int argumentCount);
void BootConfigParseText(BootConfigData& data, const char* text, size_t size);
void BootConfigParseArguments(BootConfigData& data, const char* const* arguments, int argumentCount);

// Finds or creates the key and appends the value; a null value adds the key
// only, a null key does nothing. Returns false when memory ran out (logged).
bool BootConfigAppendValue(BootConfigData& data, const char* key, size_t keyLength, const char* value,
                           size_t valueLength);
// Finds or creates the key, drops all its values, then adds the value when
// there is one.
bool BootConfigSetValue(BootConfigData& data, const char* key, size_t keyLength, const char* value,
                        size_t valueLength);
bool BootConfigHasKey(const BootConfigData& data, const char* key);
// The value at that position of the key's list; null when the key or the
// position does not exist.
const char* BootConfigGetValue(const BootConfigData& data, const char* key, size_t index);
void BootConfigClear(BootConfigData& data);

enum class PlayerDataFolderSource
{
    kOption,           // "--data-dir DIR" or "--data-dir=DIR"
    kBesideExecutable, // "Data" beside the executable
};

// The folder named by the first "--data-dir DIR" or "--data-dir=DIR" among
// argv[1..argc-1]: "" when the option has no folder after it, null when it is
// not given.
const char* PlayerDataFolderArgument(int argc, const char* const* argv);
// The player's data folder: the value of "--data-dir" among the arguments when
// given, else the folder "Data" beside the executable (also, with a warning,
// for a "--data-dir" without a folder). executablePath null means this
// process's executable. Returns false (logged) when the folder does not fit
// folderSize or neither can be determined. *outSource, when given, tells which
// of the two was taken.
bool GetPlayerDataFolder(int argc, const char* const* argv, const char* executablePath, char* folder,
                         size_t folderSize, PlayerDataFolderSource* outSource = nullptr);
// Player start-up: reads dataFolder/boot.config and argv[1..argc-1] into the
// process-wide store; without a readable file logs "no boot config at
// 'DATA/boot.config' - using default values" and reads the arguments only.
// Returns true when the file was read.
bool BootConfigInitForPlayer(int argc, const char* const* argv, const char* dataFolder);
