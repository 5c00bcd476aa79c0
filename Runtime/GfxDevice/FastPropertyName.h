#pragma once
// Shader property names: every shader, material and global property is addressed by a 32-bit
// FastPropertyName that stands for its name. A name is converted once (FastPropertyNameInit) and the
// integer is compared from then on; FastPropertyNameGetName turns it back into text for messages.
//
// IDs: -1 is "not initialised" ("<noninit>"); 0 .. 0x3FFFFFFF are dynamic IDs, handed out in order
// of registration ("" is always 0); the three top-bit patterns 01, 10 and 11 mark the graphics
// device's built-in vector, matrix and texture parameters, with the parameter's index in the low 30
// bits. Built-in names are recognised through the graphics device core's built-in name maps, which
// the registry builds when it starts (tests may install other lookups with
// SetBuiltinPropertyNameLookups). IDs are stable for the life of
// the registry; dynamic IDs depend on the registration order, so they are never stored in files.
//
// Life cycle: the registry is a runtime static of order 0 (created by the engine's runtime-static
// walk or by CreatePropertyNameRegistry). Registrations made before it exists are queued (names must
// then be static text) and answered, in their order, when it is created.
//
// Threads: registration and lookups from any thread. A reader-writer spin word guards the tables;
// it is never held while allocating or while asking the built-in lookups.

#include <cstddef>
#include <cstdint>

struct FastPropertyName
{
    int32_t index = -1;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (uint32_t(index) & 0xC0000000u) != 0; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
};

inline constexpr int32_t kFastPropertyNameUninitialized = -1;
inline constexpr char kFastPropertyNameNoninit[] = "<noninit>";
inline constexpr uint32_t kFastPropertyNameBuiltinVector = 0x40000000u;
inline constexpr uint32_t kFastPropertyNameBuiltinMatrix = 0x80000000u;
inline constexpr uint32_t kFastPropertyNameBuiltinTexture = 0xC0000000u;
inline constexpr uint32_t kFastPropertyNameIndexMask = 0x3FFFFFFFu;
// Registrations kept while the registry does not exist; more are refused (logged, the ID stays -1).
inline constexpr size_t kFastPropertyNamePendingCapacity = 500;

// The built-in parameter tables of the graphics device: find gives the parameter index of a name or
// -1; name gives the name of an index, null past the end of the table.
struct BuiltinPropertyNameLookups
{
    int32_t (*findVector)(const char* name) = nullptr;
    int32_t (*findMatrix)(const char* name) = nullptr;
    int32_t (*findTexture)(const char* name) = nullptr;
    const char* (*vectorName)(int32_t index) = nullptr;
    const char* (*matrixName)(int32_t index) = nullptr;
    const char* (*textureName)(int32_t index) = nullptr;
};

// Installs other lookups in place of the device core's name maps; null puts the device's back. A
// record of null functions makes every name dynamic. Call before the first registration: names
// registered earlier keep their IDs.
void SetBuiltinPropertyNameLookups(const BuiltinPropertyNameLookups* lookups);

// Writes the name's ID into out: its existing ID, or a new one. "<noninit>" gives -1. Before the
// registry exists the request is queued and out is written when the registry is created. Null out or
// name is refused (logged).
void FastPropertyNameInit(FastPropertyName* out, const char* name);
// The ID of a name (FastPropertyNameInit from -1). Before the registry exists nothing is queued (the
// answer could not reach the caller): -1, logged.
int32_t FastPropertyNameFromString(const char* name);
// The companion vectors of a texture property: its name followed by "_ST", "_TexelSize" or "_HDR".
enum class FastPropertyCompanion : int32_t
{
    ScaleOffset = 0,
    TexelSize = 1,
    HDR = 2,
};
// The ID of a texture name's companion (registered as FastPropertyNameInit would register the joined
// name). A dynamic texture name's answer is remembered for the registry's life, so a sheet filled
// anew every frame does not join and look up the name each time.
int32_t FastPropertyNameCompanion(int32_t textureName, FastPropertyCompanion which);
// The name of an ID; "<noninit>" for -1 and for IDs that name nothing. The text lives as long as the
// registry.
const char* FastPropertyNameGetName(FastPropertyName name);

// Creates the registry (registers "" as ID 0, then answers the queued requests). False when it
// exists already.
bool CreatePropertyNameRegistry();
// Frees every name; IDs handed out before name nothing afterwards.
void DestroyPropertyNameRegistry();
bool IsPropertyNameRegistryCreated();
// The current registry's number: 0 while none exists, a new one for each registry made. An ID kept
// beside the number it was looked up under holds while the number is unchanged.
uint64_t GetPropertyNameRegistryGeneration();
// Number of dynamic names ("" included); 0 without a registry.
size_t GetPropertyNameCount();

inline constexpr uint32_t kFastPropertyNameHashMask = 0x0FFFFFFFu;
// The stored form of a name in animation bindings: the zlib CRC-32 of its bytes, low 28 bits.
uint32_t FastPropertyNameHash(const char* name);
// Writes the ID of the registered name whose hash equals hash into out (-1 when none); of several,
// the one that sorts last byte-wise wins.
void FastPropertyNameFindByHash(FastPropertyName* out, uint32_t hash);
