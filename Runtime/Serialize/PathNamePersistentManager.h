#pragma once
// PathNamePersistentManager: the persistent manager that names serialized files by path. A path gets
// the next dense file index (0, 1, 2, ...) the first time it is named and keeps it for the run;
// paths match ignoring ASCII letter case only (bytes 'A'..'Z'), and the first spelling is kept.
//
// Threads: no lock of its own; every caller holds the persistent manager's main mutex.

#include <map>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(MemLabelId label);
    ~PathNamePersistentManager() override;

    int32_t InsertExternalReference(const ExternalReference& reference, PathInsertMode mode) override;
    int32_t InsertPathName(const char* path, PathInsertMode mode) override;
    core::string GetPathName(int32_t fileIndex) const override;
    ExternalReference GetExternalReference(int32_t fileIndex) const override;

    size_t GetPathCount() const { return m_PathNames.size(); }

private:
    std::map<core::string, int32_t> m_PathIndex; // key: the path with ASCII capitals lowered
    std::vector<core::string> m_PathNames;
};

// ASCII-only lowering of 'A'..'Z'; other bytes unchanged.
core::string ToLowerASCII(const char* text);
bool EqualsIgnoringASCIICase(const char* a, const char* b);

// Start-up remaps of the built-in resource files: the default resources to
// <applicationFolder>/Data/durez default resources, the built-in extra resources to their own path.
void RegisterBuiltinResourceRemaps(PersistentManager& manager, const core::string& applicationFolder);
