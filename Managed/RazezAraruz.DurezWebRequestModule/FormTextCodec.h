#pragma once
// RazezAraruzInternal.FormTextCodec: the byte-level escaping of forms and URLs: percent escapes of
// form data (RFC 3986's unreserved bytes kept, a space as '+'), their decoding, and the Q form of
// RFC 2047 encoded words (a space as '_', "=XX" escapes in upper-case hex). The native forms work on
// byte strings; the managed members (FormTextCodec.members.inc) on byte[] and texts as UTF-8.
//
// Threads: the native forms anywhere; the managed members on a thread attached to the runtime.

#include <cstdint>
#include <string>
#include <string_view>

#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Networking
{
// The codec's tables: hex digits, escape and space bytes, and the bytes each form always escapes
// (besides those below 32 and above 126). URL escaping keeps letters, digits and "-_.~"; Q keeps
// letters, digits and "!*+-/".
inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";
inline constexpr std::uint8_t kUrlEscapeByte = '%';
inline constexpr std::string_view kUrlSpaceBytes = "+";
inline constexpr std::string_view kDataSpaceBytes = "+";
inline constexpr std::string_view kUrlReservedBytes = "!\"#$%&'()*+,/:;<=>?@[\\]^`{|}";
inline constexpr std::uint8_t kQpEscapeByte = '=';
inline constexpr std::string_view kQpSpaceBytes = "_";
inline constexpr std::string_view kQpReservedBytes = "\"#$%&'(),.:;<=>?@[\\]^_`{|}~";

std::string EncodeBytes(std::string_view input, std::uint8_t escapeByte, std::string_view spaceBytes,
                        std::string_view reservedBytes, std::string_view hexDigits);
std::string EncodeDataBytes(std::string_view bytes);
// The Q form of UTF-8 bytes.
std::string EncodeQuotedPrintable(std::string_view utf8);
std::string DecodeBytes(std::string_view input, std::uint8_t escapeByte, std::string_view spaceBytes);
std::string DecodeUrlBytes(std::string_view bytes);
// The two bytes at `offset` as hex digits; '?' when either is none. The caller checks the offset.
std::uint8_t HexPairToByte(std::string_view bytes, std::size_t offset);
bool MatchesAt(std::string_view bytes, std::size_t offset, std::string_view prefix);
bool IsSevenBitClean(std::string_view bytes);

// The managed statics, made by the type initializer.
struct FormTextCodecStatics
{
    scripting::Array* qpHexDigits;
    scripting::Array* urlHexDigits;
    std::uint8_t urlEscapeByte;
    scripting::Array* urlSpaceBytes;
    scripting::Array* dataSpaceBytes;
    scripting::Array* urlReservedBytes;
    std::uint8_t qpEscapeByte;
    scripting::Array* qpSpaceBytes;
    scripting::Array* qpReservedBytes;
};

struct FormTextCodec : scripting::Object
{
    SCRIPTING_OBJECT(FormTextCodec, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.members.inc"
    static FormTextCodecStatics* Statics();
};
} // namespace RazezAraruz::Networking
