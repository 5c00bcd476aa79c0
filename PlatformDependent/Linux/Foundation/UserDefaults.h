#pragma once
// UserDefaults: the application's user-defaults database, the phone's typed key-value store of
// preferences kept on this host as one JSON file. Each key holds one value with its type code:
// integers with their width code ("c" "C" "s" "S" "i" "I" "l" "L" "q" "Q"), floats "f", doubles "d",
// booleans "B" (a code of their own, never an integer) and strings "@".
//
// Storage: Open reads the file once; Synchronize writes a snapshot of the whole store to a temporary
// file beside it, flushes and fsyncs it, renames it over the store and fsyncs the folder, so a
// crash at any point leaves either the old or the new whole file. The file is outside input: it is
// read with every length checked (at most kMaxUserDefaultsFileSize bytes, each value against its
// type code), and a damaged file (unreadable, cut, not JSON, too large, an unknown type code, a
// value that does not match its code) is refused with one logged error naming it, moved aside to
// "<file>.damaged-<UTC>Z" (DamagedCopies.h: the newest three kept) so that the next Synchronize cannot
// overwrite it, and the store starts empty.
//
// Threads: any thread; one mutex guards the table, and Synchronize serialises outside it (a second
// mutex orders concurrent writers of the file).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr size_t kMaxUserDefaultsFileSize = 16u * 1024u * 1024u;

enum class UserDefaultsType : char
{
    kChar = 'c',
    kUnsignedChar = 'C',
    kShort = 's',
    kUnsignedShort = 'S',
    kInt = 'i',
    kUnsignedInt = 'I',
    kLong = 'l',
    kUnsignedLong = 'L',
    kLongLong = 'q',
    kUnsignedLongLong = 'Q',
    kFloat = 'f',
    kDouble = 'd',
    kBool = 'B',
    kString = '@',
};

// The type code's text ("i", "@" ...).
const char* UserDefaultsTypeCode(UserDefaultsType type);
// False for a code that is none of the above.
bool UserDefaultsTypeFromCode(const char* code, UserDefaultsType& out);
bool IsUserDefaultsIntegerType(UserDefaultsType type);
bool IsUserDefaultsSignedType(UserDefaultsType type);

// One stored value. Integers keep their bits in `integer` (unsigned codes as their uint64 bits),
// "f" and "d" in `real`, "B" in `boolean`, "@" in `text`.
struct UserDefaultsValue
{
    UserDefaultsType type = UserDefaultsType::kInt;
    int64_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::string text;

    static UserDefaultsValue Integer(int64_t value, UserDefaultsType type = UserDefaultsType::kLongLong);
    static UserDefaultsValue Float(float value);
    static UserDefaultsValue Double(double value);
    static UserDefaultsValue Bool(bool value);
    static UserDefaultsValue String(std::string value);

    bool operator==(const UserDefaultsValue& other) const;
};

// The table's key hash, which also takes a string view, so a lookup needs no key copy.
struct UserDefaultsKeyHash
{
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
using UserDefaultsTable =
    std::unordered_map<std::string, UserDefaultsValue, UserDefaultsKeyHash, std::equal_to<>>;

enum class UserDefaultsOpenResult
{
    kLoaded,   // the file was read
    kNoFile,   // there was none: the store is empty
    kSetAside, // the file was damaged: logged, moved to "<file>.damaged-<UTC>Z" (DamagedCopies.h: the newest
               // three kept), the store is empty
    kRefused,  // the file was damaged and could not be moved aside: the store is empty and will not
               // write over it (Synchronize fails)
};

class UserDefaults
{
public:
    UserDefaults() = default;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Forgets every value and reads the file at path (which Synchronize then writes).
    UserDefaultsOpenResult Open(const std::string& path);
    const std::string& GetPath() const { return m_Path; }

    void Set(const std::string& key, UserDefaultsValue value);
    // False when the key holds nothing.
    bool Get(std::string_view key, UserDefaultsValue& out) const;
    // The value's type and number ("f" and "d" in real, integers and "B" in integer), copying no
    // string: the typed reads' path. False when the key holds nothing.
    bool GetNumber(std::string_view key, UserDefaultsType& type, int64_t& integer, double& real) const;
    bool HasKey(std::string_view key) const;
    void Remove(std::string_view key);
    // Every key, in the store's dictionary order (byte-wise).
    std::vector<std::string> Keys() const;
    size_t Count() const;
    // Drops every value (the file is untouched until the next Synchronize).
    void Clear();

    // Writes the store as described above; a store unchanged since it was opened or last written
    // writes nothing and answers true. False, with a logged error, when it has no path, when the
    // damaged file it refused is still in the way, or when a step fails (the old file is then kept,
    // and the changes stay to be written by the next call).
    bool Synchronize();

    // The store as the file holds it (keys sorted, so equal stores give equal bytes), and the reader
    // Open uses; both are exposed for the fuzz target and the tests. Parse logs nothing: it answers
    // false with the reason in error.
    std::string Serialize() const;
    // The same, with the change count the snapshot holds.
    std::string Serialize(uint64_t& changes) const;
    static bool Parse(const char* bytes, size_t size, std::map<std::string, UserDefaultsValue>& out,
                      std::string& error);

private:
    mutable std::mutex m_Mutex;
    std::mutex m_WriteMutex;
    UserDefaultsTable m_Values;
    std::string m_Path;
    uint64_t m_Changes = 0;        // counts every change of the table
    uint64_t m_WrittenChanges = 0; // the count the file holds
    bool m_Refused = false;
};

// The process's standard store. Its file is "preferences.json" in the Library/Preferences folder of
// the persistent data folder ($XDG_DATA_HOME/vantorel, default ~/.local/share/vantorel), opened on
// first use; SetStandardUserDefaultsPath points it elsewhere (tests, a host setting) and reopens it
// (false, logged, for an empty path or one above 4096 bytes). The store is a runtime static: the
// engine's release walk frees it with what was not synchronised, and the next use opens the file
// again.
UserDefaults& GetStandardUserDefaults();
bool SetStandardUserDefaultsPath(const std::string& path);
std::string DefaultStandardUserDefaultsPath();
