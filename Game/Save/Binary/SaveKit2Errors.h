#pragma once

// The failures of the tagged binary save kit. Misuse (a missing tag, a type without a handler, a
// header that does not match the requested type) is logged through the engine's log and the
// operation carries on; malformed stored data and platform failures raise `SaveKit2Exception`,
// which the static interface (SaveKit2.h) catches at its boundary, logs once and turns into its
// failure value. `kFormat` is the format exception of damaged targets: a bad entry marker, a bad
// header byte, a length, count or rank that does not fit the bytes left, nesting past the limit.

#include <exception>
#include <string>

enum class SaveKit2ErrorKind
{
    kNone,
    kFormat,             // the stored bytes break the tagged layout
    kEndOfStream,        // a field read past the end of the target
    kNullReference,      // a required value or object is missing
    kInvalidCast,        // a value is not of the type its handler serves
    kArgument,           // a bad argument (a lone surrogate written as a char)
    kArgumentOutOfRange, // a stored date outside the date range
    kDuplicateKey,       // a tag met twice where tags must be unique
    kKeyNotFound,        // a record asked for under a tag the cache lacks
    kIndexOutOfRange,    // an XOR key without characters over non-empty data
    kOverflow,           // a target longer than one read can hold
    kCryptographic,      // a ciphertext that does not decrypt with this key
    kNotSupported,       // a write to a read-only stream
    kFileNotFound,       // the target does not exist
    kIO,                 // the file system refused a step
    kMissingMethod,      // an operation whose engine subsystem is not built into this player
};

const char* SaveKit2ErrorKindName(SaveKit2ErrorKind kind);

class SaveKit2Exception : public std::exception
{
public:
    SaveKit2Exception(SaveKit2ErrorKind kind, std::string message)
        : m_Kind(kind), m_Message(std::move(message))
    {
    }
    SaveKit2ErrorKind Kind() const { return m_Kind; }
    const std::string& Message() const { return m_Message; }
    const char* what() const noexcept override { return m_Message.c_str(); }

private:
    SaveKit2ErrorKind m_Kind;
    std::string m_Message;
};

[[noreturn]] void SaveKit2Raise(SaveKit2ErrorKind kind, std::string message);
// The format exception, with the fixed text and what was wrong.
[[noreturn]] void SaveKit2RaiseFormat(const std::string& detail);

inline constexpr const char* kSaveKit2FormatMessage = "The data is not in the tagged binary save format";

// Logs one misuse error ("Binary save: <message>") and carries on.
void SaveKit2LogError(const std::string& message);

// The last error the static interface reported on this thread (kNone after a success).
struct SaveKit2Error
{
    SaveKit2ErrorKind kind = SaveKit2ErrorKind::kNone;
    std::string message;
};
const SaveKit2Error& SaveKit2LastError();
// Logs "Binary save: <kind>: <message>" and records it as the last error.
void SaveKit2ReportError(SaveKit2ErrorKind kind, const std::string& message);
void SaveKit2ClearError();
