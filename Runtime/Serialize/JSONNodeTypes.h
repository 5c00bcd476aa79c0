#pragma once
// The JSON kinds' document node types, named through the tree library's forward declarations so that
// headers can pass nodes around without compiling the library. Sources that touch nodes include
// JSONParser.h (the whole library's document).

#include <cstddef>

#include <rapidjson/fwd.h>

// The base allocator of the documents' pools: the engine memory manager under the temporary label
// (JSONParser.h defines it).
class JSONEngineAllocator;

using JSONAllocator = rapidjson::MemoryPoolAllocator<JSONEngineAllocator>;
using JSONValue = rapidjson::GenericValue<rapidjson::UTF8<char>, JSONAllocator>;
using JSONDocument = rapidjson::GenericDocument<rapidjson::UTF8<char>, JSONAllocator, JSONEngineAllocator>;

// The parser's outcome (JSONParser.h).
struct JSONParseResult
{
    int code = 0;      // 0: success
    size_t offset = 0; // where parsing stopped
};
