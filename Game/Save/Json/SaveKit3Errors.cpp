/*
 * Turns failures inside the save kit into exceptions, and at the kit's boundary into a log line
 * plus a per-thread record. Internals raise and unwind; the boundary reports, and a caller then
 * reads the last error on the same thread, before a later report or clear there overwrites it.
 */
#include "Game/Save/Json/SaveKit3Errors.h"

#include "Runtime/Logging/LogAssert.h"

#include <cstdio>

namespace
{
thread_local SaveKit3Error t_LastError;
}

const char* SaveKit3ErrorKindName(SaveKit3ErrorKind kind)
{
    switch (kind)
    {
        case SaveKit3ErrorKind::kNone: return "no error";
        case SaveKit3ErrorKind::kFormat: return "format error";
        case SaveKit3ErrorKind::kNotSupported: return "not supported";
        case SaveKit3ErrorKind::kNotImplemented: return "not implemented";
        case SaveKit3ErrorKind::kArgument: return "argument error";
        case SaveKit3ErrorKind::kKeyNotFound: return "key not found";
        case SaveKit3ErrorKind::kFileNotFound: return "file not found";
        case SaveKit3ErrorKind::kInvalidCast: return "invalid cast";
        case SaveKit3ErrorKind::kTypeLoad: return "type load error";
        case SaveKit3ErrorKind::kMissingMethod: return "missing method";
        case SaveKit3ErrorKind::kMissingMember: return "missing member";
        case SaveKit3ErrorKind::kNullReference: return "null reference";
        case SaveKit3ErrorKind::kIO: return "input/output error";
        case SaveKit3ErrorKind::kOverflow: return "overflow";
        case SaveKit3ErrorKind::kInvalidOperation: return "invalid operation";
        case SaveKit3ErrorKind::kIndexOutOfRange: return "index out of range";
    }
    // Reached only by a value outside the listed kinds, such as one cast from an integer, so the
    // result is never null.
    return "error";
}

void SaveKit3Raise(SaveKit3ErrorKind kind, std::string message)
{
    throw SaveKit3Exception(kind, std::move(message));
}

void SaveKit3RaiseEngineReference(std::string message)
{
    throw EngineReferenceException(std::move(message));
}

const SaveKit3Error& SaveKit3LastError()
{
    return t_LastError;
}

void SaveKit3ReportError(SaveKit3ErrorKind kind, const std::string& message)
{
    t_LastError.kind = kind;
    // The "%s" format keeps percent signs in the message literal. A 600-byte message is stored as
    // its first 511 bytes plus the terminator, while the log call below gets it whole.
    std::snprintf(t_LastError.message, sizeof(t_LastError.message), "%s", message.c_str());
    ErrorStringMsg("JSON save: %s: %s", SaveKit3ErrorKindName(kind), message.c_str());
}

void SaveKit3ClearError()
{
    t_LastError = SaveKit3Error();
}
