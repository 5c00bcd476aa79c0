#pragma once

// Composite formatting for managed code (String.Format and StringBuilder.AppendFormat): items
// "{index[,alignment][:format]}" with "{{" and "}}" as literal braces. A positive alignment pads on
// the left, a negative one on the right. Numbers take their format string (NumberFormat.h), other
// objects their managed ToString (the class's own "ToString" with no parameters when it has one,
// otherwise the type's full name); null arguments give the empty text. Malformed text, an index past
// the arguments or a bad number format raise FormatException; a null format ArgumentNullException.
// Callable from any attached thread.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <initializer_list>
#include <string>

namespace scripting
{
inline constexpr const char* kFormatIndexMessage =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
// Index and alignment values of a format item stay below this.
inline constexpr std::size_t kMaxFormatItemValue = 1000000;

// The managed text of any object, formatted with `format` (may be empty) where its type takes one.
String* ObjectToString(Object* object, const std::u16string& format = std::u16string());
// Appends the object's text to `out`, as ObjectToString does.
void AppendObjectText(std::u16string& out, Object* object, const std::u16string& format);

// Expands a composite format into `out`. `arguments` may be null when count is 0.
void AppendComposite(std::u16string& out, const String* format, Object* const* arguments, std::size_t count);

// String.Format with an object[] argument array (null: no arguments) or a list of objects.
String* StringFormat(String* format, Array* arguments);
String* StringFormat(String* format, std::initializer_list<Object*> arguments);
} // namespace scripting
