#pragma once
// The rules a request header set by a script must pass before the request keeps it, and the form in
// which a kept value goes on the wire.
//
// A name is a token: printable ASCII (33 to 126) without the separators ( ) < > @ , ; : \ " / [ ] ? =
// { }. A value has no control character (below 32, and 127) except the CR LF of a folded line (CR LF
// followed by a space or a tab); quoted parts may escape a character with a backslash, comments in
// parentheses are allowed except in "Accept-Encoding", "Accept-Language" and "From", and the value
// ends outside quotes with every comment closed. Names the transport sets itself ("Host",
// "Content-Length", ...) and every "Sec-" or "Proxy-" name may not be set.
//
// A folded line's CR LF is replaced by two spaces when the value is kept (ForWireHeaderValue), so
// no accepted value can start a header line of its own.
//
// Threads: pure functions; any thread.

#include <string>

#include "Modules/DurezWebRequest/Public/WebErrorCodes.h"

// kOk, or kHeaderNameContainsInvalidCharacters, kHeaderValueContainsInvalidCharacters or
// kCannotOverrideSystemHeaders, tested in that order.
WebErrorCode CheckRequestHeader(const std::string& name, const std::string& value);
// The value with each folded line's CR LF replaced by two spaces (a value that passed
// CheckRequestHeader has no other CR or LF).
std::string ForWireHeaderValue(const std::string& value);
// ASCII case-insensitive equality of header names.
bool HeaderNamesEqual(const std::string& a, const std::string& b);
