#pragma once
// Text operations of the OpenGL-family programs over shader sources and uniform names, both of
// which come from player data: cutting one stage's code out of a combined source, recognising array
// uniforms, and splitting the names of struct-array members. Plain functions of their arguments,
// any thread; they read only inside the texts they are given.

#include <cstddef>

#include "Runtime/Utilities/CoreString.h"

// Appends to outBlock the code of every "#ifdef <name>" block of source (the key must be followed by
// whitespace; nested #if/#ifdef/#ifndef blocks stay inside), from the character after the key up to
// its matching "#endif". outRest (optional) receives the source without those blocks and without
// each block's "#endif" line end; the whole source when no block is found. An unterminated block
// ends the extraction without being extracted. Linear in the source's length.
void ExtractDefineBlock(core::string& outBlock, const char* name, const core::string& source,
                        core::string* outRest);

// True when arraySize is above 1 or the name ends with "[0]" (stored in outEndsWithIndexZero when
// given).
bool IsArrayParameterName(const char* name, size_t nameLength, int arraySize, bool* outEndsWithIndexZero);

// Struct-array member names: "S[3].m" gives struct S, member m, index 3; "SArray.m" gives struct
// SArray, member m, index 0. Nested arrays, and index texts that are not a number or do not fit in
// 32 bits, are reported in outError (the names untouched) and still answer true. False for any
// other name.
bool ParseStructParameterName(const char* name, core::string& outStructName, core::string& outMemberName,
                              int& outIndex, core::string& outError);
