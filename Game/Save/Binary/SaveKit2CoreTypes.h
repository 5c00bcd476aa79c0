#pragma once

// The handlers of this area: the numbers, bool, char, decimal and string (each a direct binary
// read or write), date and time (its 64-bit tick count), enumerations (their int32) and any object
// (the hash of its runtime type's handler, then its record through that handler). The full
// registration of every handler registers these one by one in its table order.

#include "Game/Save/Binary/SaveKit2Type.h"

#include <any>
#include <memory>

namespace scripting
{
struct DateTime;
}

enum class SaveKit2CoreType
{
    kDateTime,
    kEnum,
    kBool,
    kByte,
    kChar,
    kDecimal,
    kDouble,
    kFloat,
    kInt,
    kLong,
    kObject,
    kSbyte,
    kShort,
    kString,
    kUint,
    kUlong,
    kUshort,
};

std::unique_ptr<SaveKit2Type> SaveKit2MakeCoreType(SaveKit2CoreType type);
// Registers one handler of this area in the table.
void SaveKit2RegisterCoreType(SaveKit2CoreType type);

// Ticks of the largest date (9999-12-31 23:59:59.9999999).
inline constexpr std::int64_t kSaveKit2MaxDateTicks = 3155378975999999999LL;
