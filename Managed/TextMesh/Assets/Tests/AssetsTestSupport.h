#pragma once
// The text-asset tests' fixture: a resource manager in the context for the test, so the assets'
// loads from the resources find what a test lists with AddResource (paths lower case, as the
// resource manager keeps them). Base is the interface fixture the test stands on. NewTestFace makes the
// face the tests' fonts share.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ResourceManager.h"
#include "ScriptingRuntime/ManagedString.h"

namespace uitests
{
// A face "Name" at point size 48: ascender 40, descender -10, atlas 256 x 256, padding 5.
inline TextMesh::TMP_FaceInfo* NewTestFace(const char* name)
{
    TextMesh::TMP_FaceInfo* face = TextMesh::TMP_FaceInfo::New();
    face->name = scripting::StringNew(name);
    face->pointSize = 48;
    face->ascender = 40;
    face->descender = -10;
    face->atlasPadding = 5;
    face->atlasWidth = 256;
    face->atlasHeight = 256;
    return face;
}

template <class Base>
class WithResources : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        m_Resources = this->template NewManagerObject<ResourceManager>();
        ASSERT_NE(m_Resources, nullptr);
        SetManagerInContext(kManagerResourceManager, m_Resources);
    }
    void TearDown() override
    {
        SetManagerInContext(kManagerResourceManager, nullptr);
        Base::TearDown();
    }
    // The native object of a managed engine object at a resource path.
    void AddResource(const char* path, RazezAraruz::Object* object)
    {
        auto* native = static_cast<Object*>(object->m_CachedPtr);
        ASSERT_NE(native, nullptr);
        m_Resources->m_Container.emplace(core::string(path), PPtr<Object>(native));
    }

    ResourceManager* m_Resources = nullptr;
};
} // namespace uitests
