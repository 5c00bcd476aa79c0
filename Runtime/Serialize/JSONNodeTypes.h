#pragma once
// The JSON kinds' document node types, named through the tree library's forward declarations so that
// headers can pass nodes around without compiling the library. Sources that touch nodes include
// JSONParser.h (the whole library's document).

#include <cstddef>

#include <rapidjson/fwd.h>

using JSONDocument = rapidjson::Document;
using JSONValue = rapidjson::Value;
using JSONAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;

// The parser's outcome (JSONParser.h).
struct JSONParseResult
{
    int code = 0;      // 0: success
    size_t offset = 0; // where parsing stopped
};
