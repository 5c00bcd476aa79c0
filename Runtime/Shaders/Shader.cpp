/*
 * Builds the runtime form a Shader draws with from the parsed form and platform blob that a read
 * leaves in it, and lends one shared default form to shaders that cannot be built or whose
 * variants failed. Transfer fills those inputs and sets m_NeedsParse; EnsureParsed then runs
 * PostLoad, which consumes them, and SelectSubShaders. A runtime form is owned by its shader,
 * borrowed from g_DefaultForm (m_UsesDefaultForm set), or is the error shader's own form that also
 * serves as the default, and each release path has to tell these cases apart. Failures noticed
 * later are queued by instance ID and settled together in ShaderProcessPendingErrors.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Utilities/GlobalCallbacks.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/SerializedTransferHelpers.h"
#include "Runtime/Shaders/ShaderRuntime.h"

IMPLEMENT_OBJECT_CLASS(Shader, kShaderClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Shader)

namespace
{
// Allocated with kMemShader because SetParsedForm deletes with that same label.
SerializedShader* NewParsedForm()
{
    return NEW_WITH_LABEL(SerializedShader, kMemShader)();
}

// The form that failed shaders borrow, set by SetErrorShader. While it is null, a shader that
// fails is left with a null runtime form and m_UsesDefaultForm false.
IntShader* g_DefaultForm = nullptr;
// The error shader went while failed shaders stood on its form: the form is the unit's now.
bool g_DefaultFormOrphaned = false;
// Orphaned default forms a later error shader replaced; shaders demoted before may still use them.
dynamic_array<IntShader*> g_RetiredDefaultForms{kMemShader};
int32_t g_ErrorShaderID = 0;
const Shader* g_ErrorShaderObject = nullptr; // identity only, for the destructor
// Both queues hold instance IDs and not pointers, so a shader destroyed between queueing and
// processing is simply not found. An ID queued twice does no harm: once the shader borrows the
// default form, the second entry is skipped.
dynamic_array<int32_t> g_DemotionList{kMemShader};
dynamic_array<int32_t> g_RecheckList{kMemShader};

// Gives null for ID 0, for an ID without an object and for an object that is not a Shader, so the
// queue loops need one null test only.
Shader* ResolveShader(int32_t instanceID)
{
    Object* object = instanceID != 0 ? ObjectFromInstanceID(instanceID) : nullptr;
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

// A pass can be drawn while every stage it has keeps a variant.
bool PassIsDrawable(const ShaderScript::Pass& pass)
{
    // A null entry is a stage the pass does not have and is passed over. A pass with three vertex
    // variants and a fragment program left with none gives false; a pass with no stages at all
    // gives true.
    for (const ShaderScript::Program* program : pass.programs.programs)
        if (program != nullptr && program->GetSubProgramCount() == 0)
            return false;
    return true;
}

// The error shader's first pass's first variants, for passes whose own variants all failed.
bool ErrorShaderPrograms(ShaderScript::SubProgram* out[kPassProgramSlotCount])
{
    // Every slot is cleared first, so a false return and the stages skipped below leave nulls and
    // not old pointers.
    for (int stage = 0; stage < kPassProgramSlotCount; ++stage)
        out[stage] = nullptr;
    const IntShader* form = g_DefaultForm;
    if (form == nullptr || form->subShaders.empty() || form->subShaders[0]->passes.empty())
        return false;
    const ShaderScript::Pass& pass = *form->subShaders[0]->passes[0];
    for (int stage = 0; stage < kPassProgramSlotCount; ++stage)
    {
        ShaderScript::Program* program = pass.programs.programs[stage];
        if (program == nullptr || program->GetSubProgramCount() == 0)
            continue;
        out[stage] = program->GetSubProgram(0);
        SubProgramEnsureGpuProgram(*out[stage]);
    }
    // True says that the first pass exists, not that a slot was filled: a pass whose stages have
    // no variants still returns true with every slot null.
    return true;
}

// Having no device and having a device whose renderer is Null give the same answer, so both count
// as "without device" in the rest of the code.
GfxDeviceRenderer CurrentRenderer()
{
    const GfxDevice* device = RealGfxDevicePtr();
    return device != nullptr ? device->GetRenderer() : GfxDeviceRenderer::Null;
}
} // namespace

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ParsedForm(NewParsedForm())
{
}

Shader::~Shader()
{
    ShaderNoteFormChanged();
    // Has to come before ReleaseRuntimeForm. That call destroys any form not marked as borrowed,
    // and for the error shader this would free the form that demoted shaders still point to.
    LetGoOfOwnSharedForm();
    if (g_ErrorShaderObject == this)
    {
        g_ErrorShaderObject = nullptr;
        g_ErrorShaderID = 0;
    }
    ReleaseRuntimeForm();
    ReleaseVariantSource();
    SetParsedForm(nullptr);
}

// Each step leaves null behind, so the destructor, which repeats most of them, finds nothing left
// to release.
void Shader::MainThreadCleanup()
{
    ShaderNoteFormChanged();
    ImmediateModeForgetShader(GetInstanceID());
    LetGoOfOwnSharedForm();
    ReleaseRuntimeForm();
    SetParsedForm(nullptr);
    m_TableWithoutDevice.reset();
    m_BuiltWithoutDevice = false;
    Super::MainThreadCleanup();
}

void Shader::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    LetGoOfDefaultForm();
}

// Drops a borrowed pointer without destroying anything, and asks for a new build. A form the
// shader owns is left alone here; PostLoad replaces it.
void Shader::LetGoOfDefaultForm()
{
    if (!m_UsesDefaultForm)
        return;
    m_RuntimeForm = nullptr;
    m_UsesDefaultForm = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_NeedsParse = true;
}

// The error shader's own form is the shared default form: the shaders demoted to it keep it, so it
// stays (the unit's now) until ShaderCleanupBuiltins or a new error shader.
void Shader::LetGoOfOwnSharedForm()
{
    // Acts only when this shader owns the form that is currently the default. Afterwards
    // m_RuntimeForm is null, so the ReleaseRuntimeForm that follows destroys nothing, and the
    // orphaned flag records that ShaderCleanupBuiltins or SetErrorShader now has to deal with the
    // form.
    if (m_UsesDefaultForm || m_RuntimeForm == nullptr || m_RuntimeForm != g_DefaultForm)
        return;
    g_DefaultFormOrphaned = true;
    m_RuntimeForm = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// Gives up this shader's hold with Release and not a delete, because variants still pending may
// hold the source as well.
void Shader::ReleaseVariantSource()
{
    if (m_VariantSource == nullptr)
        return;
    m_VariantSource->FinishLoad();
    m_VariantSource->Release();
    m_VariantSource = nullptr;
}

// Callers run LetGoOfOwnSharedForm first: the test here knows borrowed forms by the flag alone and
// would destroy an error shader's shared form.
void Shader::ReleaseRuntimeForm()
{
    if (m_RuntimeForm != nullptr && !m_UsesDefaultForm)
        IntShaderDestroy(m_RuntimeForm);
    m_RuntimeForm = nullptr;
    m_UsesDefaultForm = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    EnsureParsed();
}

IntShader* Shader::EnsureParsed()
{
    // A form built before the device existed is built again for the device's platform.
    if (m_BuiltWithoutDevice && CurrentRenderer() != GfxDeviceRenderer::Null)
        m_NeedsParse = true;
    // A null form is tried again on each call, even with m_NeedsParse clear. A shader that failed
    // before an error shader was set thus picks up the default form at the first call after
    // SetErrorShader: its parsed form is gone, nothing is built, and PostLoad falls through to
    // g_DefaultForm.
    if (!m_NeedsParse && m_RuntimeForm != nullptr)
        return m_RuntimeForm;
    PostLoad();
    SelectSubShaders();
    return m_RuntimeForm;
}

void Shader::PostLoad()
{
    ShaderNoteFormChanged();
    m_NeedsParse = false;
    if (m_RuntimeForm != nullptr && !m_UsesDefaultForm)
        ImmediateModeForgetShader(GetInstanceID());
    LetGoOfOwnSharedForm();
    ReleaseRuntimeForm();
    // The name is copied now because the parsed form is normally deleted further down; from then
    // on GetNameString answers with m_KeptName.
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        m_KeptName = m_ParsedForm->m_Name;
    // With a device now, the kept platforms give its programs; without one the parsed form and the
    // platforms stay for the build that follows the device.
    const GfxDeviceRenderer renderer = CurrentRenderer();
    // The table is there only when the read found no device to choose a platform by. The choice is
    // made again with the present renderer, and the table is dropped once that renderer is a real
    // one.
    if (m_TableWithoutDevice != nullptr)
    {
        ShaderKeepPlatformBlob(*m_TableWithoutDevice, renderer, m_PlatformBlob, GetName());
        if (renderer != GfxDeviceRenderer::Null)
            m_TableWithoutDevice.reset();
    }
    const bool withoutDevice = m_TableWithoutDevice != nullptr;
    m_BuiltWithoutDevice = withoutDevice;
    IntShader* built = nullptr;
    if (m_ParsedForm != nullptr)
    {
        // The variants left pending keep the blob; it goes with the source when none is.
        ReleaseVariantSource();
        if (!m_PlatformBlob.IsEmpty())
        {
            m_VariantSource =
                NEW_WITH_LABEL(ShaderScript::SubProgramBlobSource, kMemShader)(GetName(), GetInstanceID());
            // Swapping hands the bytes over without a copy. The source has to be in place before
            // ShaderCreateRuntimeForm runs, since ShaderGetSubProgramBlob looks there first and
            // m_PlatformBlob no longer has them.
            m_VariantSource->Blob().Bytes().swap(m_PlatformBlob.Bytes());
        }
        built = ShaderCreateRuntimeForm(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, this);
        ReleaseVariantSource();
    }
    if (!withoutDevice)
        SetParsedForm(nullptr);
    m_PlatformBlob.Clear();
    // A form without subshaders counts as a failure just like a null one; the two differ only in
    // the message and in the empty form having to be destroyed.
    if (built != nullptr && !built->subShaders.empty())
    {
        m_RuntimeForm = built;
        IntShaderAnalyzeConstantLayout(*built);
        return;
    }
    if (built != nullptr)
    {
        PrintConsole("ERROR: Shader %s - Has No SubShaders - Setting to default shader.\n",
                     m_KeptName.c_str());
        ErrorStringObject(GetInstanceID(), "No valid subshaders in '%s'.shader", GetNameString().c_str());
        IntShaderDestroy(built);
    }
    else
        PrintConsole("WARNING: Shader Unsupported: '%s' - Setting to default shader.\n", m_KeptName.c_str());
    m_RuntimeForm = g_DefaultForm;
    // Set only when there is a form to borrow, so the flag never goes with a null pointer here.
    m_UsesDefaultForm = m_RuntimeForm != nullptr;
}

void Shader::SelectSubShaders()
{
    if (m_RuntimeForm == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    // A borrowed form is shared, so selecting subshaders on behalf of this shader would change it
    // for its other users. The shadow caster lookup below only reads and runs for both kinds.
    if (!m_UsesDefaultForm)
        IntShaderSelectSubShaders(*m_RuntimeForm, this);
    m_ShadowCasterPass = ShaderFindShadowCasterPass(m_RuntimeForm, m_ShadowCasterPassIndex);
}

// False for a shader on the borrowed default form although it has something to draw with; true for
// the error shader itself, which owns that form.
bool Shader::IsSupported() const
{
    return m_RuntimeForm != nullptr && !m_UsesDefaultForm;
}

int32_t Shader::GetMaximumLOD() const
{
    return m_RuntimeForm != nullptr ? m_RuntimeForm->maximumLOD : -1;
}

// Ignored on a borrowed form, where the new limit would reach every shader that shares it.
void Shader::SetMaximumLOD(int32_t lod)
{
    if (m_RuntimeForm != nullptr && !m_UsesDefaultForm)
        IntShaderSetMaximumLOD(*m_RuntimeForm, lod);
}

IntShader* GetShaderDefaultForm()
{
    return g_DefaultForm;
}

void SetErrorShader(Shader* errorShader)
{
    // Passing null forgets the error shader but leaves g_DefaultForm as it is, so shaders already
    // borrowing it are not affected.
    if (errorShader == nullptr)
    {
        g_ErrorShaderID = 0;
        g_ErrorShaderObject = nullptr;
        return;
    }
    g_ErrorShaderID = errorShader->GetInstanceID();
    g_ErrorShaderObject = errorShader;
    // EnsureParsed can return g_DefaultForm itself, when the same error shader is set again or
    // when the new one failed and borrowed it. The default then stays as it is.
    if (IntShader* form = errorShader->EnsureParsed(); form != nullptr && form != g_DefaultForm)
    {
        // Only an orphaned form is put aside for later destruction. One that is not orphaned still
        // belongs to the earlier error shader, which will destroy it.
        if (g_DefaultFormOrphaned && g_DefaultForm != nullptr)
            g_RetiredDefaultForms.push_back(g_DefaultForm);
        g_DefaultFormOrphaned = false;
        g_DefaultForm = form;
    }
    SetErrorShaderPrograms(&ErrorShaderPrograms);
}

Shader* GetCachedErrorShader()
{
    if (g_ErrorShaderID == 0)
        return nullptr;
    Object* object = InstanceIDMapFind(g_ErrorShaderID);
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

void ShaderCleanupBuiltins()
{
    ShaderNoteFormChanged();
    // The callback reads g_DefaultForm, so it is taken out before the form is destroyed.
    SetErrorShaderPrograms(nullptr);
    // The default form is destroyed through the error shader, whose pointers are cleared first, or
    // directly when it is orphaned. If neither holds, as after SetErrorShader(nullptr), its owner
    // still has it: with g_DefaultForm null the owner's LetGoOfOwnSharedForm does nothing and
    // ReleaseRuntimeForm destroys it.
    if (Shader* errorShader = GetCachedErrorShader();
        errorShader != nullptr && errorShader->m_RuntimeForm == g_DefaultForm)
    {
        errorShader->m_RuntimeForm = nullptr;
        errorShader->m_ShadowCasterPass = nullptr;
        errorShader->m_ShadowCasterPassIndex = 0;
        IntShaderDestroy(g_DefaultForm);
    }
    else if (g_DefaultFormOrphaned && g_DefaultForm != nullptr)
        IntShaderDestroy(g_DefaultForm);
    for (IntShader* retired : g_RetiredDefaultForms)
        IntShaderDestroy(retired);
    g_RetiredDefaultForms.clear();
    g_DefaultFormOrphaned = false;
    g_ErrorShaderID = 0;
    g_ErrorShaderObject = nullptr;
    g_DefaultForm = nullptr;
}

// passIndex counts within the subshader that holds the pass, not across the form: with two
// untagged passes in the first subshader and the match as second pass of the next one, it is 1 and
// not 3. It is 0 both for a first pass and for no match, so callers test the returned pointer.
ShaderScript::Pass* ShaderFindShadowCasterPass(const IntShader* form, int32_t& passIndex)
{
    passIndex = 0;
    if (form == nullptr)
        return nullptr;
    for (const ShaderScript::SubShader* subShader : form->subShaders)
        for (size_t i = 0; i < subShader->passes.size(); ++i)
        {
            const auto found = subShader->passes[i]->tags.find(kShaderTagLightMode);
            if (found != subShader->passes[i]->tags.end() && found->second == kShaderTagShadowCaster)
            {
                passIndex = int32_t(i);
                return subShader->passes[i];
            }
        }
    return nullptr;
}

int32_t ShaderGetActiveSubShaderIndex(const Shader* shader)
{
    const IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    return form != nullptr ? form->activeSubShader : 0;
}

// Searches every subshader in order, not just the active one, and returns the first match; -1
// stands for no match, no form or a null shader.
int32_t ShaderFindSubShaderWithTag(const Shader* shader, int32_t tag, int32_t value)
{
    const IntShader* form = shader != nullptr ? shader->GetCompiledForm() : nullptr;
    for (size_t i = 0; form != nullptr && i < form->subShaders.size(); ++i)
    {
        const auto found = form->subShaders[i]->tags.find(tag);
        if (found != form->subShaders[i]->tags.end() && found->second == value)
            return int32_t(i);
    }
    return -1;
}

namespace
{
// Shaders read and built before the device existed (those the global managers name) build their
// form again from the device's programs once graphics has started.
void RebuildShadersBuiltWithoutDevice()
{
    dynamic_array<Object*> shaders(kMemTempAlloc);
    FindAllObjectsOfType(Shader::GetClassRuntimeType(), shaders, ObjectSortMode::kByInstanceID);
    for (Object* object : shaders)
        static_cast<Shader*>(object)->RebuildIfBuiltWithoutDevice();
}

void RemoveShaderClassHooks()
{
    GlobalCallbacksGet()[kGlobalCallbackEngineGraphicsInitialized].UnregisterWith(
        &RebuildShadersBuiltWithoutDevice);
}
} // namespace

void Shader::RebuildIfBuiltWithoutDevice()
{
    // The test is made here as well as in EnsureParsed so that the graphics hook leaves other
    // shaders alone; EnsureParsed by itself would also parse any that are merely waiting for it.
    if (m_BuiltWithoutDevice && CurrentRenderer() != GfxDeviceRenderer::Null)
        EnsureParsed();
}

bool Shader::RegisterShaderClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.cleanup = &RemoveShaderClassHooks;
    if (!RegisterClass(moduleName, extras))
        return false;
    // One hook whatever the number of registrations: a type registry made again (its cleanups not
    // run) registers the class anew, and every registration used to add one more entry until the
    // array was full.
    CallbackArray& initialized = GlobalCallbacksGet()[kGlobalCallbackEngineGraphicsInitialized];
    initialized.UnregisterWith(&RebuildShadersBuiltWithoutDevice);
    initialized.RegisterWith(&RebuildShadersBuiltWithoutDevice);
    return true;
}

void Shader::SetParsedForm(SerializedShader* parsedForm)
{
    // Takes ownership of the new form. Without this test, setting the form already held would
    // delete it and keep the dangling pointer.
    if (m_ParsedForm == parsedForm)
        return;
    if (m_ParsedForm != nullptr)
        DeleteWithLabel(m_ParsedForm, kMemShader);
    m_ParsedForm = parsedForm;
}

const core::string& Shader::GetNameString() const
{
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        return m_ParsedForm->m_Name;
    return m_KeptName;
}

// The returned pointer leads into the parsed form's name or m_KeptName, so it must not be kept
// across a PostLoad or a rename.
const char* Shader::GetName() const
{
    const core::string& name = GetNameString();
    return name.empty() ? NamedObject::GetName() : name.c_str();
}

void Shader::SetName(const char* name)
{
    m_KeptName = name != nullptr ? name : "";
    NamedObject::SetName(name);
}

template <class TransferFunction>
void Shader::TransferBlobTable(TransferFunction& transfer)
{
    // Nothing fills the table before it is transferred, so a write stores an empty one; only a
    // read has platforms to keep.
    ShaderBlobTable table;
    table.Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        const GfxDeviceRenderer renderer = CurrentRenderer();
        ShaderKeepPlatformBlob(table, renderer, m_PlatformBlob, GetName());
        m_TableWithoutDevice.reset();
        m_BuiltWithoutDevice = false;
        // With a single platform there is nothing to choose later, so the table is not kept,
        // m_BuiltWithoutDevice stays false after the build, and the shader is not built again when
        // graphics starts.
        if (renderer == GfxDeviceRenderer::Null && table.platforms.size() > 1)
            m_TableWithoutDevice = std::make_unique<ShaderBlobTable>(std::move(table));
    }
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping needs only the fields that refer to other objects, so the parsed form and the blob
    // table are passed over.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        TransferMapAsPairs(transfer, m_NonModifiableTextures, "m_NonModifiableTextures");
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsWriting())
        {
            // PostLoad has normally deleted the parsed form by the time a shader is cloned. An
            // empty one is written in its place, so that the fields after it keep their positions
            // in the stored data.
            if (m_ParsedForm == nullptr)
            {
                ErrorStringObject(
                    GetInstanceID(),
                    "Trying to clone shader (%s) at runtime.\nAs we unload shader source data after "
                    "loading it, we cannot create a copy, so error shader will be used instead.",
                    GetName());
                m_ParsedForm = NewParsedForm();
            }
        }
        if (m_ParsedForm == nullptr)
            m_ParsedForm = NewParsedForm();
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        TransferBlobTable(transfer);
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Align();
        TransferMapAsPairs(transfer, m_NonModifiableTextures, "m_NonModifiableTextures");
        // Goes through a local because a write always stores true, while the member of the shader
        // being written has to stay unchanged.
        bool baked = m_ShaderIsBaked;
        if constexpr (TransferFunction::IsWriting())
            baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            m_ShaderIsBaked = baked;
            ShaderNoteFormChanged();
            // Read again: the runtime form is built anew at the next awake (also where the read did
            // not come through the loader's after-read awake).
            LetGoOfDefaultForm();
            m_NeedsParse = true;
        }
    }
}

bool ShaderGetSubProgramBlob(const Shader* shader, uint32_t index, const uint8_t** data, uint32_t* length)
{
    if (shader == nullptr)
    {
        *data = nullptr;
        *length = 0;
        return false;
    }
    // While PostLoad builds the form the bytes sit in the variant source, having been swapped out
    // of m_PlatformBlob, so the source is preferred whenever there is one.
    const ShaderScript::SubProgramBlobSource* source = shader->GetVariantBlobSource();
    return ShaderGetSubProgramBlob(source != nullptr ? source->Blob() : shader->GetPlatformBlob(), index,
                                   data, length, shader->GetName());
}

ShaderScript::SubProgramBlobSource* ShaderGetVariantBlobSource(const Shader* shader)
{
    return shader != nullptr ? shader->GetVariantBlobSource() : nullptr;
}

void ShaderQueueForDemotion(const Shader* shader)
{
    g_DemotionList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void ShaderQueueForRecheck(const Shader* shader)
{
    g_RecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void ShaderProcessPendingErrors()
{
    if (g_DemotionList.empty() && g_RecheckList.empty())
        return;
    ShaderNoteFormChanged();
    // Rechecks run before demotions because a shader that loses its last subshader here is added
    // to g_DemotionList and is then demoted in the same call.
    for (int32_t id : g_RecheckList)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_UsesDefaultForm || shader->m_RuntimeForm == nullptr)
            continue;
        dynamic_array<ShaderScript::SubShader*>& subShaders = shader->m_RuntimeForm->subShaders;
        // Runs from the back so that an erase only moves entries already checked: with three
        // subshaders, erasing index 1 moves the old index 2 down, and index 0 comes next.
        for (size_t i = subShaders.size(); i-- > 0;)
        {
            // One pass with an empty stage is enough to drop the whole subshader, and so is having
            // no passes.
            bool drawable = !subShaders[i]->passes.empty();
            for (const ShaderScript::Pass* pass : subShaders[i]->passes)
                drawable = drawable && PassIsDrawable(*pass);
            if (drawable)
                continue;
            for (ShaderScript::Pass* pass : subShaders[i]->passes)
                PassRelease(pass);
            DeleteWithLabel(subShaders[i], kMemShader);
            subShaders.erase(subShaders.begin() + ptrdiff_t(i));
        }
        // The pass may have belonged to a subshader just deleted, so it is looked up again. A null
        // one needs no search, since removing subshaders cannot bring a shadow caster pass into
        // being.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->m_ShadowCasterPass =
                ShaderFindShadowCasterPass(shader->m_RuntimeForm, shader->m_ShadowCasterPassIndex);
        if (subShaders.empty())
            g_DemotionList.push_back(id);
        else
            IntShaderSelectSubShaders(*shader->m_RuntimeForm, shader);
    }
    g_RecheckList.clear();
    for (int32_t id : g_DemotionList)
    {
        Shader* shader = ResolveShader(id);
        if (shader == nullptr || shader->m_UsesDefaultForm)
            continue;
        ImmediateModeForgetShader(id);
        // If the demoted shader is the error shader itself, its form becomes orphaned here instead
        // of being destroyed, and the shader then borrows it back below like any other.
        shader->LetGoOfOwnSharedForm();
        shader->ReleaseRuntimeForm();
        shader->m_RuntimeForm = g_DefaultForm;
        shader->m_UsesDefaultForm = g_DefaultForm != nullptr;
    }
    g_DemotionList.clear();
}
