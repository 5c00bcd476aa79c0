#pragma once
// A clipboard for GUIUtility.systemCopyBuffer that keeps any UTF-16 as it is (lone surrogates and
// control characters included), for tests and fuzz targets whose program links no host clipboard.
// InstallUtf16Clipboard registers its internal calls; install it before the copy buffer's first use
// in the process (the managed side keeps the function its first call resolves).
//
// Threads: main thread only.

#include <string>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedString.h"

namespace imguitest
{
inline std::u16string g_Utf16ClipboardText;

inline scripting::String* Utf16ClipboardGet()
{
    return scripting::StringNewUtf16(g_Utf16ClipboardText.data(), g_Utf16ClipboardText.size());
}

inline void Utf16ClipboardSet(scripting::String* value)
{
    const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(value));
    g_Utf16ClipboardText.assign(units, units + scripting::StringLength(value));
}

inline void InstallUtf16Clipboard()
{
    scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_get_systemCopyBuffer.Signature(),
                                            &Utf16ClipboardGet);
    scripting::InternalCallRegisterFunction(RazezAraruz::GUIUtility::s_set_systemCopyBuffer.Signature(),
                                            &Utf16ClipboardSet);
}
} // namespace imguitest
