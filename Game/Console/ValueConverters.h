#pragma once
// Argument texts converted to the values of parameter types: text as it is; booleans from "on" and
// "off", else true or false in any letter case; integers of 8-bit unsigned to 64-bit signed width as
// decimal digits with an optional sign and blanks around, in range; 32- and 64-bit floats in the
// invariant number format. 8-bit signed parameters have no converter. Enumerations are converted by
// member name, ignoring case (numbers are refused), through a converter made on first use.
//
// A conversion answers a boxed value (a string for text), or throws ConversionException when the
// converter refuses the text and NoConverterException when the type has none; the console turns both
// into results.
//
// Threads: main thread only.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "Game/TextData/TextTokenizer.h"

namespace scripting
{
struct ClassRecord;
struct Object;
} // namespace scripting

namespace Game
{
struct NoConverterException : std::runtime_error
{
    NoConverterException(std::u16string typeName, std::u16string text);
    std::u16string typeName;
    std::u16string text;
};
struct ConversionException : std::runtime_error
{
    ConversionException(std::u16string typeName, std::u16string text);
    std::u16string typeName;
    std::u16string text;
};

class ValueConverters
{
public:
    // A boxed value, or null when the text does not convert.
    using Converter = scripting::Object* (*)(scripting::ClassRecord* type, std::u16string_view text,
                                             bool& ok);

    static constexpr std::size_t kCapacity = 32;

    ValueConverters();
    // Sets the type's converter, replacing an earlier one; false (and nothing set) when the table of
    // kCapacity types is full.
    bool Register(scripting::ClassRecord* type, Converter converter);
    // The type's converter; for an enumeration without one, the enumeration converter (entered when
    // there is room); null for any other type.
    Converter GetConverter(scripting::ClassRecord* type);
    scripting::Object* Convert(scripting::ClassRecord* type, std::u16string_view text);

    // The console's registry, shared by every console (types are the same for all of them). It holds
    // a fixed table, so it allocates nothing.
    static ValueConverters& Shared();

private:
    struct Entry
    {
        scripting::ClassRecord* type = nullptr;
        Converter converter = nullptr;
    };
    std::array<Entry, kCapacity> m_Entries{};
    std::size_t m_Count = 0;
};

// The converters' number parses: decimal digits with an optional sign and blanks around, in T's
// range (8-bit signed to 64-bit signed); floats in the invariant number format. False, and value
// unchanged, when the text is not a T.
template <class T>
bool ParseInteger(std::u16string_view text, T& value);
template <class T>
bool ParseFloat(std::u16string_view text, T& value);

// The type's name as the console shows it ("Int32", "CommandStatus").
std::u16string TypeNameOf(scripting::ClassRecord* type);
} // namespace Game
