#pragma once

// The error kinds of the JSON save kit and the one exception its internals raise. Readers, writers
// and serializers raise `SaveKit3Exception` on the first violation; the static interface (SaveKit3.h)
// catches it at its boundary, logs it once through the engine's log and returns its failure value,
// so no exception leaves the kit. Messages are fixed texts with the offending value set into them.

#include <exception>
#include <string>

enum class SaveKit3ErrorKind
{
    kNone,
    kFormat,           // the stored text breaks the layout, or a value does not parse
    kNotSupported,     // the operation does not exist for the target or type
    kNotImplemented,   // a settings value with no meaning (a base folder other than 0 and 1)
    kArgument,         // a bad argument (a resource path without its extension)
    kKeyNotFound,      // a key read without a default is not in the target
    kFileNotFound,     // the target does not exist
    kInvalidCast,      // the stored type is not the type asked for
    kTypeLoad,         // the type registry has no serializer where it must have one
    kMissingMethod,    // an operation whose engine subsystem is not built into this player
    kMissingMember,    // a member named by the caller that the type does not have
    kNullReference,    // a required object (a reference manager, a target) is missing
    kIO,               // the file system refused a step
    kOverflow,         // a length beyond what one read can hold
    kInvalidOperation, // the state forbids the call (two reference managers in one scene)
    kIndexOutOfRange,  // a stored collection longer or shorter than the one it is read into
};

const char* SaveKit3ErrorKindName(SaveKit3ErrorKind kind);

class SaveKit3Exception : public std::exception
{
public:
    SaveKit3Exception(SaveKit3ErrorKind kind, std::string message)
        : m_Kind(kind), m_Message(std::move(message))
    {
    }
    SaveKit3ErrorKind Kind() const { return m_Kind; }
    const std::string& Message() const { return m_Message; }
    const char* what() const noexcept override { return m_Message.c_str(); }

private:
    SaveKit3ErrorKind m_Kind;
    std::string m_Message;
};

[[noreturn]] void SaveKit3Raise(SaveKit3ErrorKind kind, std::string message);

// A stored reference the scene cannot resolve to an object of the kind asked for: an id naming an
// object of another type, a prefab id no reference manager knows, a prefab instance without its
// marker. It reports as a null-reference error.
class EngineReferenceException : public SaveKit3Exception
{
public:
    explicit EngineReferenceException(std::string message)
        : SaveKit3Exception(SaveKit3ErrorKind::kNullReference, std::move(message))
    {
    }
};
[[noreturn]] void SaveKit3RaiseEngineReference(std::string message);

// The last error the static interface logged on this thread (kind kNone after a success). The
// message is kept in place (cut to the buffer), so recording it allocates nothing.
struct SaveKit3Error
{
    SaveKit3ErrorKind kind = SaveKit3ErrorKind::kNone;
    char message[512] = {};
};
const SaveKit3Error& SaveKit3LastError();
// Logs the error ("JSON save: <kind>: <message>") and records it as the last one.
void SaveKit3ReportError(SaveKit3ErrorKind kind, const std::string& message);
void SaveKit3ClearError();
