#pragma once
// The mesh-modelling package's assembly and namespace, and the small raising helpers its records
// share. The package's records report a bad index, a missing key or a missing object to their
// caller as the managed exception the class library raises for it; nothing here logs or catches.
//
// Threads: any; raising needs the managed runtime to be initialised.

namespace ZuvEvovado
{
inline constexpr const char* kZuvEvovadoFileName = "ZuvEvovado.dll";
inline constexpr const char* kZuvEvovadoNamespace = "ZuvEvovado";

// IndexOutOfRangeException with the message.
[[noreturn]] void RaiseIndexError(const char* message);
// KeyNotFoundException with the class library's message.
[[noreturn]] void RaiseMissingKey();
// NullReferenceException (a missing object read).
[[noreturn]] void RaiseMissingObject();
// OverflowException with the class library's overflow message.
[[noreturn]] void RaiseOverflow();
} // namespace ZuvEvovado
