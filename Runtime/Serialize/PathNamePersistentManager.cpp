/*
 * Gives paths dense file indices by looking up an ASCII-lowered key in a map and, for a new path,
 * appending its spelling to a list and one stream to the base class. The two appends go together,
 * so an index handed out here is valid in the path list and the stream tables alike.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Runtime/File/FileUtilities.h"

core::string ToLowerASCII(const char* text)
{
    core::string lowered(text != nullptr ? text : "");
    for (size_t i = 0; i < lowered.size(); ++i)
    {
        const char c = lowered[i];
        // 'A' is 65 and 'a' is 97, so adding 32 lowers a capital; bytes above 127 fall outside the
        // range and pass through, which leaves UTF-8 sequences whole.
        if (c >= 'A' && c <= 'Z')
            lowered[i] = char(c + 32);
    }
    return lowered;
}

bool EqualsIgnoringASCIICase(const char* a, const char* b)
{
    return ToLowerASCII(a) == ToLowerASCII(b);
}

PathNamePersistentManager::PathNamePersistentManager(MemLabelId label) : PersistentManager(label) {}

PathNamePersistentManager::~PathNamePersistentManager() = default;

int32_t PathNamePersistentManager::InsertExternalReference(const ExternalReference& reference,
                                                           PathInsertMode mode)
{
    return InsertPathName(reference.pathName.c_str(), mode);
}

int32_t PathNamePersistentManager::InsertPathName(const char* path, PathInsertMode mode)
{
    core::string key = ToLowerASCII(path);
    auto found = m_PathIndex.find(key);
    if (found != m_PathIndex.end())
        return found->second;
    if (mode != PathInsertMode::kCreate)
        return -1;
    // The size before the append is the new index: with two paths stored, the third gets 2.
    const int32_t index = int32_t(m_PathNames.size());
    m_PathIndex.emplace(std::move(key), index);
    m_PathNames.emplace_back(path != nullptr ? path : "");
    AddStream();
    return index;
}

core::string PathNamePersistentManager::GetPathName(int32_t fileIndex) const
{
    if (fileIndex < 0 || size_t(fileIndex) >= m_PathNames.size())
        return core::string();
    return m_PathNames[size_t(fileIndex)];
}

ExternalReference PathNamePersistentManager::GetExternalReference(int32_t fileIndex) const
{
    ExternalReference reference;
    reference.pathName = GetPathName(fileIndex);
    return reference;
}

void RegisterBuiltinResourceRemaps(PersistentManager& manager, const core::string& applicationFolder)
{
    const core::string defaults = AppendPathName(applicationFolder, "Data/durez default resources");
    manager.SetPathRemap(kDefaultResourcesPath, defaults.c_str());
    const core::string extra = ToLowerASCII(kBuiltinExtraResourcesPath);
    manager.SetPathRemap(extra.c_str(), kBuiltinExtraResourcesPath);
}
