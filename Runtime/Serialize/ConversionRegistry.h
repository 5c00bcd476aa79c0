#pragma once
// ConversionRegistry: how the type-checked reader turns a basic value stored under one type name into the
// type the reading class now expects ("int" stored, "float" asked for, and so on). One ordered map from
// (stored type name, expected type name) to a ConversionFunction.
//
// The map is a lazily created runtime static under the Serialization label. It is filled before loading
// threads read objects (RegisterBasicConversions when the persistent manager is created) and is then only
// read; it is not locked. Type names are kept as the callers' pointers: pass literals or other texts that
// outlive the registry.

#include <cstddef>

class TypeTreeReader;

// Reads the stored value of the reader's current field and writes the converted value to destination. Returns
// true when a value was written; false when the stored value could not be read (the destination then keeps
// its value).
using ConversionFunction = bool (*)(void* destination, TypeTreeReader& reader);

// Inserts the entry, or replaces the function of an existing one. Null texts or a null function are refused
// with an error.
void RegisterConversion(const char* storedTypeName, const char* expectedTypeName,
                        ConversionFunction function);
// The function registered for (storedTypeName, expectedTypeName), or null.
ConversionFunction FindConversion(const char* storedTypeName, const char* expectedTypeName);
// Registers the 79 basic conversions between the numeric types, "bool" and "Type*", once per run.
void RegisterBasicConversions();
// Removes every entry; the basic conversions are not registered again afterwards in this run.
void ClearConversionRegistry();
// Back to the state before the first RegisterBasicConversions: empty, and the basic conversions may
// be registered again (an engine brought up a second time in one process, and tests).
void ResetConversionRegistry();

// Number of entries in the registry (diagnostics and tests).
size_t GetConversionCount();
