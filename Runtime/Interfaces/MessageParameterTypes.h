#pragma once
// The plain value types that messages carry ("int", "float", "Collision" ...): type-registry
// records without a factory, size 0, empty namespace and module "undefined", each a root of its
// own. Message identifiers point at these records from before main; the engine class list
// registers them ahead of every engine class (RegisterMessageParameterTypes).
//
// Ownership: the records are statics of this unit. Threads: registration on the main thread
// during start-up, like every class registration.

#include <cstdint>

struct RuntimeTypeRecord;

enum class MessageParameterType : int32_t
{
    kInt = 100000,
    kBool = 100001,
    kFloat = 100002,
    kMonoObject = 100003,
    kCollision = 100004,
    kVector3f = 100005,
    kRootMotionData = 100006,
    kCollision2D = 100007,
    kAudioMixerLiveUpdateFloat = 100008,
    kAudioMixerLiveUpdateBool = 100009,
    kPolygon2D = 100010,
    kVoid = 100011,
};

inline constexpr int32_t kFirstMessageParameterTypeID = 100000;
inline constexpr int32_t kMessageParameterTypeCount = 12;

// The record of a plain type (its storage, registered or not); null for a value outside the list.
const RuntimeTypeRecord* GetMessageParameterType(MessageParameterType type);
// Its registered name ("int" ...); null outside the list.
const char* GetMessageParameterTypeName(MessageParameterType type);
// Registers all twelve, in class-ID order. May run again (same records, same IDs). False when the
// registry refused one (logged by the registry).
bool RegisterMessageParameterTypes();
