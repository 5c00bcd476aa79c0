#pragma once
// The humanoid name tables scripts and curves address muscles and bones by: the 95 muscle names (55
// body muscles, then 20 finger muscles of each hand), the 55 bone names in internal order (25 body
// bones, then 15 finger bones of each hand) and in public order, the maps between the two bone orders,
// and the subtree mass of each body bone.
//
// The public order puts the upper chest last: public p is internal p up to 8, p + 1 from 9 to 53 and 9
// at 54.
//
// Lifecycle: the arrays exist (empty, animation label) from static initialisation; InitHumanNameTables
// fills them when the animation module starts and ReleaseHumanNameTables empties them and frees their
// storage when it stops (and at exit). Threads: built and released on the main thread; read-only (any
// thread, no locks) in between.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kHumanTraitMuscleCount = 95;
inline constexpr int32_t kHumanTraitBoneCount = 55;
// The body bones whose subtree mass is computed; the finger bones' entries stay 0.
inline constexpr int32_t kHumanTraitBodyBoneCount = 25;

extern dynamic_array<core::string> HumanTraitMuscleNames;
extern dynamic_array<core::string> HumanTraitBoneNames;       // internal order
extern dynamic_array<core::string> HumanTraitPublicBoneNames; // public order
extern dynamic_array<int32_t> HumanTraitPublicToInternalBone;
extern dynamic_array<int32_t> HumanTraitInternalToPublicBone;
extern dynamic_array<float> HumanTraitBoneSubtreeMass;

// Fills every table (a second call builds them anew).
void InitHumanNameTables();
// Destroys the strings and releases every table's storage.
void ReleaseHumanNameTables();
// Whether the tables are filled.
bool HumanNameTablesBuilt();

// The internal bone of public bone p, -1 outside 0..54 (no table needed).
int32_t HumanPublicToInternalBone(int32_t publicBone);
