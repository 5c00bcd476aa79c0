#pragma once
// The fixed texts of the camera package's core folder: the blend descriptions, the names of blend
// endpoints, and the wildcard label of the custom-blends asset (stored in assets: never changed).
//
// Threads: any (constants).

namespace Vevazuraduz
{
// An entry side holding this label matches any camera.
inline constexpr const char* kAnyCameraLabel = "(any camera)";
// "[B] 40% from [A]": opening and closing of a camera's part, and the separators around the weight.
inline constexpr const char* kBlendNameOpening = "[";
inline constexpr const char* kBlendNameClosing = "]";
inline constexpr const char* kBlendWeightSeparator = " ";
inline constexpr const char* kBlendFromSeparator = "% from ";
// A missing camera's part, and the description of a blend source without a blend.
inline constexpr const char* kNoCameraPlaceholder = "(none)";
// The name a blend in progress shows when it is the source of a new blend.
inline constexpr const char* kBlendSourceName = "Mid-blend";
// The fixed-state endpoints of blends a camera builds.
inline constexpr const char* kSnapshotCameraName = "Snapshot";
inline constexpr const char* kPreviousCameraName = "Previous";
} // namespace Vevazuraduz
