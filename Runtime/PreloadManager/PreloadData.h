#pragma once
// PreloadData: the small asset that lists what a scene (or the global managers' assets file) needs
// loaded before its own objects: `m_Assets` (references), `m_Dependencies` (names handed to the
// asset-bundle module) and `m_ExplicitDataLayout`. It is stored at local identifier 1 of its file
// ("globalgamemanagers.assets", "sharedassets%d.assets").
//
// Its class carries the no-references attribute: the unused-asset collector marks a PreloadData
// without following its references, so the assets it lists are not kept loaded by it. The
// attribute's class set is linked into the type registry by this unit's static initialiser.
//
// Registering the class also fills the game-manager seam's preload-data entry, through which the
// second global-manager load step reads the asset list. Objects of this class are read on the
// loading thread and used on the main thread, never on both at once.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct RegisteredRuntimeTypeAttribute;

inline constexpr int32_t kPreloadDataClassID = 150;

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_TRANSFER(PreloadData)
public:
    PreloadData(MemLabelId label, ObjectCreationMode mode);
    ~PreloadData() override = default;

    // Registers the class with the no-references attribute and installs the preload-data entry of
    // the game-manager seam.
    static bool RegisterPreloadDataClass(const char* moduleName = "Core");

    bool SkipsDependencyTracking() const override { return true; }

    // Appends the instance IDs of m_Assets, null references left out.
    void CollectAssetInstanceIDs(dynamic_array<int32_t>& output) const;

    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<core::string> m_Dependencies;
    bool m_ExplicitDataLayout = false;
};
