/*
 * Collects parse errors per thread and turns a rejected file's record into one line of text. A
 * ParseRejectionScope points the thread at a record, SerializedFileParseError stores the first
 * message there, and SerializedFileRejectionLine later picks the most specific cause that record
 * supports. Under a quiet scope, messages pile up in the record instead of reaching the log, until
 * SerializedFileLogHeldParseErrors writes them out. Both scopes save and restore thread-local
 * state, so they may nest but must end in reverse order on the thread that made them.
 */
#include "Runtime/Serialize/SerializedFileRejection.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileParser.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// The record the current thread's parse fills (SerializedFileParser::Open sets it for its duration).
thread_local SerializedFileRejection* t_Rejection = nullptr;
// SerializedFileQuietParseScope is alive on this thread.
thread_local bool t_QuietParse = false;

// Big-endian whatever the host's byte order: 00 00 00 11 (hex) gives 17. Each byte is widened
// before its shift, so a top byte of 0x80 or more does not overflow a signed int.
uint32_t HeaderWord(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

core::string Quoted(const char* path)
{
    return core::string("'") + path + "'";
}

core::string Decimal(uint64_t value)
{
    core::string text;
    FormatToString(text, "%llu", static_cast<unsigned long long>(value));
    return text;
}
} // namespace

ParseRejectionScope::ParseRejectionScope(SerializedFileRejection& rejection) : m_Previous(t_Rejection)
{
    // Cleared first, because a leftover firstError would keep this parse's own first error from
    // being stored. Only the address is kept, so the record must outlive the scope.
    rejection = SerializedFileRejection();
    t_Rejection = &rejection;
}

ParseRejectionScope::~ParseRejectionScope()
{
    t_Rejection = m_Previous;
}

SerializedFileQuietParseScope::SerializedFileQuietParseScope() : m_Previous(t_QuietParse)
{
    t_QuietParse = true;
}

SerializedFileQuietParseScope::~SerializedFileQuietParseScope()
{
    t_QuietParse = m_Previous;
}

void SerializedFileLogHeldParseErrors(SerializedFileRejection& rejection)
{
    if (rejection.heldErrors.empty())
        return;
    // One entry per held error, each ended by a zero byte.
    size_t start = 0;
    const core::string& held = rejection.heldErrors;
    for (size_t i = 0; i < held.size(); ++i)
    {
        // "a\0b\0" logs "a", then "b"; text after the last zero byte would not be logged.
        if (held[i] != '\0')
            continue;
        const core::string message = held.substr(start, i - start);
        LogStringWithMode(kLogModeError, 0, 0, "%s", message.c_str());
        start = i + 1;
    }
    // Emptied so that a second call logs nothing twice.
    rejection.heldErrors.clear();
}

void SerializedFileParseError(int line, const char* format, ...)
{
    core::string message;
    va_list args;
    va_start(args, format);
    VFormatToString(message, format, args);
    va_end(args);
    if (t_Rejection != nullptr && t_Rejection->firstError.empty())
        t_Rejection->firstError = message;
    // With no record to hold the message, even a quiet thread logs at once, so the error is not
    // lost.
    if (t_QuietParse && t_Rejection != nullptr)
    {
        // Held, each ended by a zero byte, until the parse's result is known.
        t_Rejection->heldErrors += message;
        t_Rejection->heldErrors += '\0';
        return;
    }
    // The finished message goes through "%s", so a percent sign in it, say from a path, is not
    // read as a format again.
    LogStringWithMode(kLogModeError, line, 0, "%s", message.c_str());
}

core::string SerializedFileReasonFromMessage(const char* message, const char* streamPath)
{
    core::string text = message != nullptr ? message : "";
    const core::string leadIn = core::string("The serialized file \"") + streamPath + "\" is invalid: ";
    // Dropped only at the very start and on an exact match; a message naming another path stays
    // whole.
    if (BeginsWith(text.c_str(), leadIn.c_str()))
        text.erase(0, leadIn.size());
    core::string line;
    for (char c : text)
    {
        const bool isBreak = c == '\n' || c == '\r';
        // A run of breaks gives one space and leading breaks give none: "a\r\nb" becomes "a b".
        if (isBreak && !line.empty() && line.back() != ' ')
            line += ' ';
        else if (!isBreak)
            line += c;
    }
    // Strips the whole tail, so "bad. \n" ends as "bad".
    while (!line.empty() && (line.back() == ' ' || line.back() == '.'))
        line.pop_back();
    return line;
}

core::string SerializedFileRejectionLine(const SerializedFileRejection& rejection, const char* path,
                                         const char* streamPath)
{
    const uint8_t* header = rejection.header;
    const size_t size = rejection.size;
    // Without a header these bytes are still the record's zeros, so the version reads as 0.
    const uint32_t version = HeaderWord(header + 8);
    if (rejection.result == kSerializedFileNewerVersion)
        return Quoted(path) + ": the format version " + Decimal(version) + " is newer than " +
               Decimal(kSerializedFileNewestVersion) + ", the newest this reader reads";
    if (!rejection.hasHeader)
        return Quoted(path) + " is not a serialized file: it holds " + Decimal(size) +
               (size == 1 ? " byte" : " bytes") + ", less than the " + Decimal(kSerializedFileHeaderSize) +
               "-byte header";
    if (!rejection.firstError.empty())
        return Quoted(path) + " is not a valid serialized file: " +
               SerializedFileReasonFromMessage(rejection.firstError.c_str(), streamPath);
    // A known version with a bad header is a damaged serialized file; anything else is not one at all.
    const bool knownVersion =
        version >= kSerializedFileOldestVersion && version <= kSerializedFileNewestVersion;
    const uint32_t fileSize = HeaderWord(header + 4);
    // Only a file shorter than its header says counts as cut short; one with extra bytes falls
    // through to the field list below.
    if (knownVersion && fileSize > size)
        return Quoted(path) + " is not a valid serialized file: it is cut short (its header gives " +
               Decimal(fileSize) + " bytes, the file holds " + Decimal(size) + ")";
    core::string fields;
    FormatToString(
        fields,
        "metadata size %u, file size %u, format version %u, data offset %u, byte order %u; the file "
        "holds %zu bytes",
        HeaderWord(header), fileSize, version, HeaderWord(header + 12), unsigned(header[16]), size);
    return Quoted(path) + (knownVersion ? " is not a valid serialized file" : " is not a serialized file") +
           ": its header does not describe it (" + fields + ")";
}
