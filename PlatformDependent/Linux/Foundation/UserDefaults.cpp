/*
 * Keeps typed preferences in memory and stores them in one JSON file of the form
 * {"format":1,"values":{"key":["type code",value]}}. Opening a store reads the file whole, drives
 * a SAX handler over it and swaps the result in; a damaged file is moved aside, or, if that fails,
 * blocks later writes. Synchronizing takes an ordered snapshot, writes it to a temporary file and
 * renames that over the old one. One mutex guards the table, the path and the change counters,
 * while a second, taken first, lets one writer at a time reach the disk. The process-wide store at
 * the end opens itself on first use, or again when a host sets its path.
 */
#include "PlatformDependent/Linux/Foundation/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "PlatformDependent/iPhonePlayer/BoundedFile.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/DamagedCopies/DamagedCopies.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
constexpr int kFileFormat = 1;
constexpr const char kFormatMember[] = "format";
constexpr const char kValuesMember[] = "values";

// The bounds have different signedness so that one row type can hold both INT64_MIN and
// UINT64_MAX.
struct TypeCodeEntry
{
    UserDefaultsType type;
    const char* code;
    int64_t minimum;
    uint64_t maximum; // integers only
};

// The zero bounds of the last four rows are not read: the range check runs for integer types
// alone.
constexpr TypeCodeEntry kTypeCodes[] = {
    {UserDefaultsType::kChar, "c", INT8_MIN, INT8_MAX},
    {UserDefaultsType::kUnsignedChar, "C", 0, UINT8_MAX},
    {UserDefaultsType::kShort, "s", INT16_MIN, INT16_MAX},
    {UserDefaultsType::kUnsignedShort, "S", 0, UINT16_MAX},
    {UserDefaultsType::kInt, "i", INT32_MIN, INT32_MAX},
    {UserDefaultsType::kUnsignedInt, "I", 0, UINT32_MAX},
    {UserDefaultsType::kLong, "l", INT64_MIN, INT64_MAX},
    {UserDefaultsType::kUnsignedLong, "L", 0, UINT64_MAX},
    {UserDefaultsType::kLongLong, "q", INT64_MIN, INT64_MAX},
    {UserDefaultsType::kUnsignedLongLong, "Q", 0, UINT64_MAX},
    {UserDefaultsType::kFloat, "f", 0, 0},
    {UserDefaultsType::kDouble, "d", 0, 0},
    {UserDefaultsType::kBool, "B", 0, 0},
    {UserDefaultsType::kString, "@", 0, 0},
};

// Null for a value outside the table, which IsUserDefaultsIntegerType turns into "not an integer".
const TypeCodeEntry* FindType(UserDefaultsType type)
{
    for (const TypeCodeEntry& entry : kTypeCodes)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

// Reads errno, so it must be called right after the call that failed, before another one can
// overwrite it.
std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + " '" + path + "': " + std::strerror(errno);
}

// A write may take fewer bytes than asked, so the loop goes on from where the last one stopped. An
// interrupted call is repeated; a write of 0 bytes counts as a failure, which keeps the loop from
// spinning.
bool WriteAll(int fd, const char* bytes, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// "prefs.json" gives ".", "/prefs.json" gives "/" and "/a/prefs.json" gives "/a".
std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder and its missing parents (0700, the store is the user's own).
bool MakeFolders(const std::string& folder)
{
    struct stat info
    {
    };
    // Something that exists but is not a folder fails here.
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // "/" and "." are their own parents, and that equality ends the recursion.
    const std::string parent = ParentFolder(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    // Another process may make the folder between the stat and this call, so "already exists"
    // counts as success.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Reads the store as SAX events, so that numbers arrive as their text (kParseNumbersAsStringsFlag)
// and are converted here: integers checked against their code's range, floats by strtod, which
// rounds to the nearest double (a store read and written again keeps its values bit for bit), and
// a number is never taken for a string or the reverse.
class StoreHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, StoreHandler>
{
public:
    // Both references are kept, so the table and the error text must outlive the handler.
    StoreHandler(std::map<std::string, UserDefaultsValue>& out, std::string& error)
        : m_Out(out), m_Error(error)
    {
    }

    bool Done() const { return m_State == State::kDone; }

    // Takes the events that have no method of their own here, such as a JSON null.
    bool Default() { return Fail("not a preferences store"); }
    // Two objects are legal, the root and the table of values; a value that is itself an object
    // fails.
    bool StartObject()
    {
        if (m_State == State::kStart)
            return Go(State::kRoot);
        if (m_State == State::kValuesTable)
            return Go(State::kValues);
        return Fail(m_State == State::kFormat ? "an unknown store format" : "not a preferences store");
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        const std::string key(text, length);
        // Inside the table any text is a legal key, even "format" or "values"; those names have a
        // meaning in the root alone.
        if (m_State == State::kValues)
        {
            m_Key = key;
            return Go(State::kEntry);
        }
        if (m_State != State::kRoot)
            return Fail("not a preferences store");
        // The two members may come in either order, but a second copy of one falls through to the
        // failure below.
        if (key == kFormatMember && !m_FormatSeen)
            return Go(State::kFormat);
        if (key == kValuesMember && !m_ValuesSeen)
            return Go(State::kValuesTable);
        return Fail("not a preferences store");
    }
    bool EndObject(rapidjson::SizeType)
    {
        if (m_State == State::kValues)
        {
            m_ValuesSeen = true;
            return Go(State::kRoot);
        }
        // The root may close only after both members were read, so "{}" is refused.
        if (m_State == State::kRoot && m_FormatSeen && m_ValuesSeen)
            return Go(State::kDone);
        return Fail("not a preferences store");
    }
    bool StartArray()
    {
        if (m_State == State::kEntry)
            return Go(State::kCode);
        if (m_State == State::kValuesTable)
            return Fail("its values are not a table");
        return Fail(m_State == State::kFormat ? "an unknown store format"
                                              : "a value is not a [type code, value] pair");
    }
    bool EndArray(rapidjson::SizeType)
    {
        // Only a finished pair may close: [] and ["i"] stop here, while ["i",1,2] already failed
        // at its third element.
        if (m_State != State::kEntryEnd)
            return Fail("a value is not a [type code, value] pair");
        // emplace leaves an existing entry alone, so a repeated key is noticed and fails the file
        // instead of one copy silently winning.
        if (!m_Out.emplace(m_Key, m_Value).second)
            return Fail("a key is stored twice");
        return Go(State::kValues);
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        // The same event brings the type code, the first element of a pair, and the text of an "@"
        // value, its second; the state tells them apart. ["i","5"] is a mismatch, since a string
        // is not converted to a number.
        if (m_State == State::kCode)
            return Code(std::string(text, length));
        if (m_State != State::kValue)
            return Fail(m_State == State::kFormat ? "an unknown store format" : "not a preferences store");
        if (m_Value.type != UserDefaultsType::kString)
            return Mismatch();
        m_Value.text.assign(text, length);
        return Go(State::kEntryEnd);
    }
    bool Bool(bool value)
    {
        if (m_State != State::kValue)
            return Fail("not a preferences store");
        if (m_Value.type != UserDefaultsType::kBool)
            return Mismatch();
        m_Value.boolean = value;
        return Go(State::kEntryEnd);
    }
    // NaN and the infinities arrive as doubles.
    bool Double(double value)
    {
        if (m_State != State::kValue)
            return Fail("not a preferences store");
        if (m_Value.type != UserDefaultsType::kFloat && m_Value.type != UserDefaultsType::kDouble)
            return Mismatch();
        // Narrowing a float here makes the value read equal to one built with
        // UserDefaultsValue::Float, which compares equal only if the held doubles match.
        m_Value.real = m_Value.type == UserDefaultsType::kFloat ? static_cast<float>(value) : value;
        return Go(State::kEntryEnd);
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        const std::string number(text, length);
        if (m_State == State::kFormat)
        {
            // The format is compared as text, so "1" passes while "1.0" and "2" do not.
            if (number != std::to_string(kFileFormat))
                return Fail("an unknown store format");
            m_FormatSeen = true;
            return Go(State::kRoot);
        }
        if (m_State != State::kValue)
            return Fail("not a preferences store");
        // The type code read just before decides the conversion; a number under "B" or "@" is a
        // mismatch.
        if (IsUserDefaultsIntegerType(m_Value.type))
            return Integer(number);
        if (m_Value.type == UserDefaultsType::kFloat || m_Value.type == UserDefaultsType::kDouble)
            return Real(number);
        return Mismatch();
    }

private:
    // What the handler expects next. For {"format":1,"values":{"a":["i",5]}} it goes kStart,
    // kRoot, kFormat, kRoot, kValuesTable, kValues, kEntry, kCode, kValue, kEntryEnd, kValues,
    // kRoot, kDone. An event that does not fit the current state fails the parse.
    enum class State
    {
        kStart,
        kRoot,
        kFormat,
        kValuesTable,
        kValues,
        kEntry,
        kCode,
        kValue,
        kEntryEnd,
        kDone,
    };

    // Returns true, which tells the reader to go on, so that event methods can end with it.
    bool Go(State state)
    {
        m_State = state;
        return true;
    }
    // Returning false stops the reader. The first reason is kept, and the key is added to help
    // find the entry; in the root it is left out, because m_Key then still holds the last entry's
    // key.
    bool Fail(const std::string& reason)
    {
        if (m_Error.empty())
            m_Error = m_Key.empty() || m_State == State::kRoot ? reason : reason + " (key \"" + m_Key + "\")";
        return false;
    }
    bool Mismatch()
    {
        return Fail(std::string("a value does not match its type code \"") +
                    UserDefaultsTypeCode(m_Value.type) + "\"");
    }
    bool Code(const std::string& code)
    {
        UserDefaultsType type;
        // The lookup compares C strings and would stop at an embedded zero byte, taking "i\0x" for
        // "i"; such a code is refused first.
        if (code.find('\0') != std::string::npos || !UserDefaultsTypeFromCode(code.c_str(), type))
            return Fail("unknown type code \"" + code + "\"");
        // Starts from a fresh value, so nothing of the previous entry stays in the members this
        // type does not use.
        m_Value = UserDefaultsValue{};
        m_Value.type = type;
        return Go(State::kValue);
    }
    // Called only for integer types, so the table lookup finds a row.
    bool Integer(const std::string& number)
    {
        const TypeCodeEntry* info = FindType(m_Value.type);
        // JSON also allows 5.0 and 1e3; these are refused even though they stand for whole
        // numbers.
        if (number.find_first_of(".eE") != std::string::npos)
            return Fail(std::string("an integer of code \"") + info->code + "\" is not a whole number");
        // strtoll and strtoull set errno on overflow but do not clear it on success, so an old
        // error would otherwise look like one of theirs.
        errno = 0;
        char* end = nullptr;
        if (IsUserDefaultsSignedType(m_Value.type))
        {
            // The cast of the maximum is lossless, as no signed row goes past INT64_MAX. For
            // example, 200 under "c" parses but exceeds 127 and fails.
            const long long value = std::strtoll(number.c_str(), &end, 10);
            if (errno != 0 || *end != '\0' || value < info->minimum ||
                value > static_cast<int64_t>(info->maximum))
                return Fail(std::string("an integer of code \"") + info->code + "\" is out of its range");
            m_Value.integer = value;
        }
        else
        {
            const unsigned long long value = std::strtoull(number.c_str(), &end, 10);
            // strtoull accepts a minus sign and wraps, turning "-1" into 18446744073709551615, so
            // the sign has to be tested in the text.
            if (number[0] == '-' || errno != 0 || *end != '\0' || value > info->maximum)
                return Fail(std::string("an integer of code \"") + info->code + "\" is out of its range");
            // Unsigned values share the signed member by their bits: 18446744073709551615 is held
            // as -1, and WriteValue casts it back.
            m_Value.integer = static_cast<int64_t>(value);
        }
        return Go(State::kEntryEnd);
    }
    bool Real(const std::string& number)
    {
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (*end != '\0')
            return Fail("a number value is not a number");
        // Tested before the narrowing, since converting a finite double beyond the float range is
        // undefined: 1e39 under "f" fails, as FLT_MAX is about 3.4e38. An infinity passes, because
        // a float can hold it.
        if (m_Value.type == UserDefaultsType::kFloat && std::isfinite(value) && std::fabs(value) > FLT_MAX)
            return Fail("a float value is out of its range");
        m_Value.real = m_Value.type == UserDefaultsType::kFloat ? static_cast<float>(value) : value;
        return Go(State::kEntryEnd);
    }

    std::map<std::string, UserDefaultsValue>& m_Out;
    std::string& m_Error;
    State m_State = State::kStart;
    bool m_FormatSeen = false;
    bool m_ValuesSeen = false;
    // The key of the latest entry, set before its value is read and not cleared when the entry
    // ends.
    std::string m_Key;
    // Built up over one pair: Code sets the type, the value event fills the matching member, and
    // EndArray copies it into the table.
    UserDefaultsValue m_Value;
};

using StoreWriter = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                      rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>;

// Writes the pair that StoreHandler reads, such as ["i",5]. A float goes out as its exact double
// value, so reading and narrowing it gives the same float. The writer's NaN flag matters here:
// without it, a NaN or an infinity would be refused.
void WriteValue(StoreWriter& writer, const UserDefaultsValue& value)
{
    writer.StartArray();
    writer.String(UserDefaultsTypeCode(value.type));
    if (IsUserDefaultsIntegerType(value.type))
    {
        // The member is signed for every integer code, so an unsigned one must be cast back, or a
        // large "Q" value would be written as negative.
        if (IsUserDefaultsSignedType(value.type))
            writer.Int64(value.integer);
        else
            writer.Uint64(static_cast<uint64_t>(value.integer));
    }
    else if (value.type == UserDefaultsType::kFloat || value.type == UserDefaultsType::kDouble)
        writer.Double(value.real);
    else if (value.type == UserDefaultsType::kBool)
        writer.Bool(value.boolean);
    else
        writer.String(value.text.data(), static_cast<rapidjson::SizeType>(value.text.size()), true);
    writer.EndArray();
}

// Keeps an integer within its code's width, as the phone's number object would store it.
int64_t FitInteger(int64_t value, UserDefaultsType type)
{
    // Out-of-range values wrap: 300 as kUnsignedChar becomes 44, and -1 as kUnsignedInt becomes
    // 4294967295. The result lies in the range that StoreHandler checks, so a value fitted here
    // can be read back. The 64-bit types keep their bits as they are.
    switch (type)
    {
        case UserDefaultsType::kChar:
            return static_cast<int8_t>(value);
        case UserDefaultsType::kUnsignedChar:
            return static_cast<uint8_t>(value);
        case UserDefaultsType::kShort:
            return static_cast<int16_t>(value);
        case UserDefaultsType::kUnsignedShort:
            return static_cast<uint16_t>(value);
        case UserDefaultsType::kInt:
            return static_cast<int32_t>(value);
        case UserDefaultsType::kUnsignedInt:
            return static_cast<uint32_t>(value);
        default:
            return value;
    }
}
} // namespace

// An unknown type gives an empty string, not null, so callers can append the result directly.
const char* UserDefaultsTypeCode(UserDefaultsType type)
{
    const TypeCodeEntry* entry = FindType(type);
    return entry != nullptr ? entry->code : "";
}

// The match is exact and case matters: "c" is signed, "C" unsigned. On false, `out` is left
// untouched.
bool UserDefaultsTypeFromCode(const char* code, UserDefaultsType& out)
{
    if (code == nullptr)
        return false;
    for (const TypeCodeEntry& entry : kTypeCodes)
        if (std::strcmp(entry.code, code) == 0)
        {
            out = entry.type;
            return true;
        }
    return false;
}

// The table lookup in the default case keeps a number outside the enum from passing as an integer
// type.
bool IsUserDefaultsIntegerType(UserDefaultsType type)
{
    switch (type)
    {
        case UserDefaultsType::kFloat:
        case UserDefaultsType::kDouble:
        case UserDefaultsType::kBool:
        case UserDefaultsType::kString:
            return false;
        default:
            return FindType(type) != nullptr;
    }
}

// False for kFloat and kDouble too, so the answer says something about integers only; callers test
// IsUserDefaultsIntegerType first.
bool IsUserDefaultsSignedType(UserDefaultsType type)
{
    switch (type)
    {
        case UserDefaultsType::kChar:
        case UserDefaultsType::kShort:
        case UserDefaultsType::kInt:
        case UserDefaultsType::kLong:
        case UserDefaultsType::kLongLong:
            return true;
        default:
            return false;
    }
}

// A type that is not an integer one is replaced by kLongLong, so the number is kept in the member
// that its type makes readers look at.
UserDefaultsValue UserDefaultsValue::Integer(int64_t value, UserDefaultsType type)
{
    UserDefaultsValue result;
    result.type = IsUserDefaultsIntegerType(type) ? type : UserDefaultsType::kLongLong;
    result.integer = FitInteger(value, result.type);
    return result;
}

UserDefaultsValue UserDefaultsValue::Float(float value)
{
    UserDefaultsValue result;
    result.type = UserDefaultsType::kFloat;
    result.real = value;
    return result;
}

UserDefaultsValue UserDefaultsValue::Double(double value)
{
    UserDefaultsValue result;
    result.type = UserDefaultsType::kDouble;
    result.real = value;
    return result;
}

UserDefaultsValue UserDefaultsValue::Bool(bool value)
{
    UserDefaultsValue result;
    result.type = UserDefaultsType::kBool;
    result.boolean = value;
    return result;
}

UserDefaultsValue UserDefaultsValue::String(std::string value)
{
    UserDefaultsValue result;
    result.type = UserDefaultsType::kString;
    result.text = std::move(value);
    return result;
}

// Compares just the member that the type selects, and types must match: 5 as "i" differs from 5 as
// "q". Two NaNs count as equal, so a stored NaN equals its reloaded copy.
bool UserDefaultsValue::operator==(const UserDefaultsValue& other) const
{
    if (type != other.type)
        return false;
    if (IsUserDefaultsIntegerType(type))
        return integer == other.integer;
    if (type == UserDefaultsType::kFloat || type == UserDefaultsType::kDouble)
        return real == other.real || (std::isnan(real) && std::isnan(other.real));
    if (type == UserDefaultsType::kBool)
        return boolean == other.boolean;
    return text == other.text;
}

// All or nothing: on failure `out` is empty and `error` holds the reason, even if entries had been
// read before the bad one.
bool UserDefaults::Parse(const char* bytes, size_t size, std::map<std::string, UserDefaultsValue>& out,
                         std::string& error)
{
    out.clear();
    error.clear();
    if (size > kMaxUserDefaultsFileSize)
    {
        error = "it is larger than " + std::to_string(kMaxUserDefaultsFileSize) + " bytes";
        return false;
    }
    // The memory stream stops at `size`, so the bytes need no terminating zero; the encoded stream
    // around it skips a UTF-8 byte order mark.
    rapidjson::MemoryStream memory(bytes, size);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(memory);
    StoreHandler handler(out, error);
    rapidjson::Reader reader;
    // Iterative parsing: a deeply nested file cannot exhaust the stack.
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag |
                     rapidjson::kParseNumbersAsStringsFlag>(input, handler);
    if (result.IsError() || !handler.Done())
    {
        // When the handler stopped the reader, its own reason is already set and says more than
        // the reader's general "terminated" error.
        if (error.empty())
            error = std::string("not JSON: ") + rapidjson::GetParseError_En(result.Code()) + " at byte " +
                    std::to_string(result.Offset());
        out.clear();
        return false;
    }
    return true;
}

std::string UserDefaults::Serialize() const
{
    uint64_t changes = 0;
    return Serialize(changes);
}

// `changes` receives the change count that belongs to exactly the entries written, which lets
// Synchronize tell what it has saved.
std::string UserDefaults::Serialize(uint64_t& changes) const
{
    // The copy under the lock is a flat list (no table to rebuild); it is ordered outside the lock.
    std::vector<std::pair<std::string, UserDefaultsValue>> entries;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        entries.reserve(m_Values.size());
        for (const auto& entry : m_Values)
            entries.emplace_back(entry.first, entry.second);
        // Must be read under the same lock as the copy; otherwise a Set in between would be
        // counted as written without being in the bytes.
        changes = m_Changes;
    }
    // Keys in byte order, so equal stores give equal bytes.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rapidjson::StringBuffer buffer;
    StoreWriter writer(buffer);
    writer.StartObject();
    writer.Key(kFormatMember);
    writer.Int(kFileFormat);
    writer.Key(kValuesMember);
    writer.StartObject();
    for (const auto& entry : entries)
    {
        // Passing the length keeps a zero byte inside a key.
        writer.Key(entry.first.data(), static_cast<rapidjson::SizeType>(entry.first.size()), true);
        WriteValue(writer, entry.second);
    }
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The file is read and parsed into a local table before the lock is taken, so other threads wait
// only for the swap. A missing file is a normal empty start. Any other read failure, such as a
// file over the size limit, is handled like damaged content.
UserDefaultsOpenResult UserDefaults::Open(const std::string& path)
{
    std::string bytes;
    std::string error;
    std::map<std::string, UserDefaultsValue> values;
    const BoundedFileResult read = ReadBoundedRegularFile(path, kMaxUserDefaultsFileSize, bytes, error);
    UserDefaultsOpenResult result = UserDefaultsOpenResult::kLoaded;
    if (read == BoundedFileResult::kMissing)
        result = UserDefaultsOpenResult::kNoFile;
    else if (read != BoundedFileResult::kRead || !Parse(bytes.data(), bytes.size(), values, error))
    {
        values.clear();
        std::string moveError;
        const std::string aside = SetAsideDamagedFile(path, moveError);
        // An empty name means that the file could not be moved and still lies at the path.
        if (!aside.empty())
        {
            ErrorStringMsg(
                "UserDefaults: the preferences file '%s' is damaged (%s); it was moved to '%s' and "
                "the preferences start empty",
                path.c_str(), error.c_str(), aside.c_str());
            result = UserDefaultsOpenResult::kSetAside;
        }
        else
        {
            ErrorStringMsg(
                "UserDefaults: the preferences file '%s' is damaged (%s) and cannot be moved aside "
                "(%s); the preferences start empty and will not be written over it",
                path.c_str(), error.c_str(), moveError.c_str());
            result = UserDefaultsOpenResult::kRefused;
        }
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.clear();
    for (auto& entry : values)
        m_Values.emplace(entry.first, std::move(entry.second));
    m_Path = path;
    // What was just loaded counts as written, so a Synchronize with no change after it does not
    // touch the disk.
    m_Changes = 0;
    m_WrittenChanges = 0;
    // Makes Synchronize refuse to replace the damaged file until another Open succeeds in loading
    // or moving one.
    m_Refused = result == UserDefaultsOpenResult::kRefused;
    return result;
}

// Counts as a change even when the value is the same as before, so the next Synchronize writes the
// file.
void UserDefaults::Set(const std::string& key, UserDefaultsValue value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.insert_or_assign(key, std::move(value));
    ++m_Changes;
}

// Copies the value out under the lock, so the caller's copy is unaffected by later changes; `out`
// keeps its content when the key is missing.
bool UserDefaults::Get(std::string_view key, UserDefaultsValue& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    out = found->second;
    return true;
}

// Reads a number without copying the value's text. True means only that the key exists, so the
// caller must look at `type` to know whether `integer` or `real` counts, or neither for a string.
// A bool arrives as 0 or 1 in `integer`.
bool UserDefaults::GetNumber(std::string_view key, UserDefaultsType& type, int64_t& integer,
                             double& real) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    const UserDefaultsValue& value = found->second;
    type = value.type;
    integer = value.type == UserDefaultsType::kBool ? int64_t(value.boolean) : value.integer;
    real = value.real;
    return true;
}

bool UserDefaults::HasKey(std::string_view key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.find(key) != m_Values.end();
}

void UserDefaults::Remove(std::string_view key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Values.find(key);
    // Removing a missing key is not a change and causes no write.
    if (found == m_Values.end())
        return;
    m_Values.erase(found);
    ++m_Changes;
}

std::vector<std::string> UserDefaults::Keys() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

size_t UserDefaults::Count() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.size();
}

void UserDefaults::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Tested before the table is emptied, so clearing an empty store does not count as a change.
    if (!m_Values.empty())
        ++m_Changes;
    m_Values.clear();
}

bool UserDefaults::Synchronize()
{
    // Held to the end, because writers share one temporary file name. m_Mutex is taken only
    // briefly inside it, so reads and sets go on during the disk work; taking the two in the
    // opposite order elsewhere could deadlock.
    std::lock_guard<std::mutex> writeLock(m_WriteMutex);
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        path = m_Path;
        // Nothing new is a success, even for a store that has no path or was refused.
        if (m_Changes == m_WrittenChanges)
            return true;
        if (m_Refused)
        {
            ErrorStringMsg("UserDefaults: not writing '%s': the damaged file there was not moved aside",
                           path.c_str());
            return false;
        }
    }
    if (path.empty())
    {
        ErrorString("UserDefaults: the preferences have no file to be written to");
        return false;
    }
    uint64_t changes = 0;
    // Serialize locks m_Mutex itself, and that mutex is not recursive, so the block above has to
    // end first.
    const std::string bytes = Serialize(changes);
    const std::string folder = ParentFolder(path);
    // Lies in the same folder as the target, which keeps the rename within one file system, where
    // it is atomic.
    const std::string temporary = path + ".tmp";
    std::string error;
    if (!MakeFolders(folder))
        error = ErrnoText("cannot make the folder", folder);
    int fd = -1;
    // From here each step runs only while `error` is empty, so the first failure is the one
    // reported. O_TRUNC drops what an interrupted earlier write may have left behind.
    if (error.empty() && (fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) < 0)
        error = ErrnoText("cannot create", temporary);
    if (error.empty() && !WriteAll(fd, bytes.data(), bytes.size()))
        error = ErrnoText("cannot write", temporary);
    // The data and the size the new file needs to be read back; its times may follow later.
    if (error.empty() && ::fdatasync(fd) != 0)
        error = ErrnoText("cannot sync", temporary);
    // Closes even after an earlier failure, so the descriptor does not leak, but reports its own
    // error only if there was none before.
    if (fd >= 0 && ::close(fd) != 0 && error.empty())
        error = ErrnoText("cannot close", temporary);
    // Comes after the sync, so that a power loss cannot leave the final name on data that never
    // reached the disk. Until this succeeds, the old file stays whole.
    if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = ErrnoText("cannot replace", path);
    if (!error.empty())
    {
        // A descriptor means that the temporary file was opened here; if the open failed, there is
        // nothing of ours to remove.
        if (fd >= 0)
            ::unlink(temporary.c_str());
        ErrorStringMsg("UserDefaults: the preferences were not written: %s", error.c_str());
        return false;
    }
    // The rename is durable once the folder's entry is on disk.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Records the snapshot's count, not the current one. If change 6 arrives while change 5 is
    // being written, 5 is stored here and the next Synchronize writes again.
    if (m_WrittenChanges < changes)
        m_WrittenChanges = changes;
    return true;
}

std::string DefaultStandardUserDefaultsPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative path is ignored, as it would depend on the working directory. With neither
    // variable usable, the result is empty and the standard store gets no file.
    if (data != nullptr && data[0] == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return std::string();
    return base + "/vantorel/Library/Preferences/preferences.json";
}

namespace
{
// The standard store is a runtime static, so the engine's release walk (and a test's) frees it; the
// path a host set outlives it in fixed storage, so the store made again opens the same file.
constexpr size_t kMaxStorePathLength = 4096;
// Guards the two path variables below and the opening of the standard store.
std::mutex gStandardMutex;
char gStandardPath[kMaxStorePathLength + 1] = {};
bool gStandardPathSet = false;

struct StandardStore
{
    UserDefaults store;
    // Set with release order once Open is done and read with acquire order, so a thread that sees
    // true also sees the opened store.
    std::atomic<bool> opened{false};
};
RuntimeStatic<StandardStore> gStandard(kMemUtility, "Foundation", "StandardUserDefaults");

// The caller must hold gStandardMutex. It opens even when the store is already open, which
// replaces the table with the file's content; changes not yet synchronized are not carried over.
void OpenStandardLocked(StandardStore& standard)
{
    const std::string path =
        gStandardPathSet ? std::string(gStandardPath) : DefaultStandardUserDefaultsPath();
    if (!path.empty())
        standard.store.Open(path);
    // Set even without a path: the store then works in memory only, and later calls do not look
    // for a path again.
    standard.opened.store(true, std::memory_order_release);
}
} // namespace

// The open store is reached without the path lock: the preference reads come here on every call.
UserDefaults& GetStandardUserDefaults()
{
    StandardStore& standard = *gStandard;
    if (standard.opened.load(std::memory_order_acquire))
        return standard.store;
    std::lock_guard<std::mutex> lock(gStandardMutex);
    // Checked again under the lock, since two threads may both have seen false above; the second
    // must not reopen the store and drop what the first has set. Relaxed order is enough, as the
    // mutex already orders the two.
    if (!standard.opened.load(std::memory_order_relaxed))
        OpenStandardLocked(standard);
    return standard.store;
}

bool SetStandardUserDefaultsPath(const std::string& path)
{
    // The length limit leaves room for the terminator in gStandardPath, and an embedded zero byte
    // would cut the path short when it is read back.
    if (path.empty() || path.size() > kMaxStorePathLength || path.find('\0') != std::string::npos)
    {
        ErrorStringMsg("UserDefaults: '%s' cannot be the preferences file", path.c_str());
        return false;
    }
    StandardStore& standard = *gStandard;
    std::lock_guard<std::mutex> lock(gStandardMutex);
    std::memcpy(gStandardPath, path.c_str(), path.size() + 1);
    gStandardPathSet = true;
    // Opens the new file at once instead of on the next access. True means that the path was
    // accepted, not that a file was loaded.
    OpenStandardLocked(standard);
    return true;
}
