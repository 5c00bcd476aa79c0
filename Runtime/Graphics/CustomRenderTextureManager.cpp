/*
 * Collects requests from textures in pointer lists and works them off once per frame. Requests
 * only append; Update drains them in a fixed order of material changes, ticks, initialisations and
 * updates, so a stage can feed the ones after it. Pending initialisations and updates are emptied
 * after a run, while registered and on-demand textures stay until Unregister. The texture calls
 * may append to these lists, so they are walked by index or from a copy.
 */
#include "Runtime/Graphics/CustomRenderTextureManager.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/CustomRenderTextureZones.h"

namespace
{
CustomRenderTextureManager* g_Manager = nullptr;

void RemoveAll(dynamic_array<CustomRenderTextureClient*>& list, const CustomRenderTextureClient* texture)
{
    // Takes out every occurrence, as the pending updates may hold a texture several times, and
    // keeps the order of the rest.
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

bool Contains(const dynamic_array<CustomRenderTextureClient*>& list, const CustomRenderTextureClient* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}

// Entries are indices into the list being ordered.
bool EntryDependsOn(void* userData, int32_t entry, int32_t other)
{
    // userData must be the very list whose indices are being ordered; RunSorted passes both.
    const auto& list = *static_cast<const dynamic_array<CustomRenderTextureClient*>*>(userData);
    return list[size_t(entry)]->DependsOn(list[size_t(other)]->GetInstanceID());
}
} // namespace

void CustomRenderTextureManager::Register(CustomRenderTextureClient* texture)
{
    if (texture != nullptr && !Contains(m_Registered, texture))
        m_Registered.push_back(texture);
}

void CustomRenderTextureManager::Unregister(CustomRenderTextureClient* texture)
{
    // Pointers are only compared here, never called through. A list left out would let a later
    // Update call a texture that is gone.
    for (auto* list : {&m_Registered, &m_PendingInitializations, &m_OnDemand, &m_PendingUpdates,
                       &m_MaterialChanged[0], &m_MaterialChanged[1]})
        RemoveAll(*list, texture);
}

void CustomRenderTextureManager::RequestUpdates(CustomRenderTextureClient* texture, int count)
{
    if (texture == nullptr || texture->GetUpdateMode() == 1)
        return;
    // Duplicates are wanted: a count of 3 queues three RunUpdate calls, and zero or less queues
    // nothing.
    for (int i = 0; i < count; ++i)
        m_PendingUpdates.push_back(texture);
}

void CustomRenderTextureManager::RequestInitialization(CustomRenderTextureClient* texture)
{
    if (texture == nullptr || texture->GetRegistrationMode() == 1 ||
        Contains(m_PendingInitializations, texture))
        return;
    m_PendingInitializations.push_back(texture);
}

void CustomRenderTextureManager::AddOnDemand(CustomRenderTextureClient* texture)
{
    if (texture != nullptr && !Contains(m_OnDemand, texture))
        m_OnDemand.push_back(texture);
}

void CustomRenderTextureManager::NotifyMaterialChanged(CustomRenderTextureClient* texture)
{
    if (texture != nullptr && !Contains(m_MaterialChanged[m_CurrentMaterialList], texture))
        m_MaterialChanged[m_CurrentMaterialList].push_back(texture);
}

void CustomRenderTextureManager::FlushMaterialChanges()
{
    // A change handled here may report further changes; they land on the other list, which is
    // processed next, until one comes back empty.
    while (!m_MaterialChanged[m_CurrentMaterialList].empty())
    {
        dynamic_array<CustomRenderTextureClient*>& current = m_MaterialChanged[m_CurrentMaterialList];
        // Switched before the loop so that NotifyMaterialChanged appends to the other list and
        // current does not grow while it is walked.
        m_CurrentMaterialList = 1 - m_CurrentMaterialList;
        for (size_t i = 0; i < current.size(); ++i)
            current[i]->HandleMaterialChange();
        current.clear();
    }
}

void CustomRenderTextureManager::RunSorted(dynamic_array<CustomRenderTextureClient*>& textures)
{
    // Indices are ordered so that repeated requests map back to their own entries: for {A, B, A}
    // with A reading B, the order is {1, 0, 2}, which runs B, A, A.
    dynamic_array<int32_t> order(kMemTempAlloc);
    for (size_t i = 0; i < textures.size(); ++i)
        order.push_back(int32_t(i));
    CustomRenderTextureOrderByDependencies(order, &EntryDependsOn, &textures);
    dynamic_array<CustomRenderTextureClient*> sorted(kMemTempAlloc);
    for (int32_t index : order)
        sorted.push_back(textures[size_t(index)]);
    for (CustomRenderTextureClient* texture : sorted)
        texture->RunUpdate();
}

void CustomRenderTextureManager::Update(int32_t frameCount, float deltaTime, bool force)
{
    // m_HasRun lets the first call through even when it comes with frame 0, the initial
    // m_LastFrame.
    if (m_HasRun && frameCount == m_LastFrame && !force)
        return;
    m_HasRun = true;
    m_LastFrame = frameCount;
    FlushMaterialChanges();
    for (size_t i = 0; i < m_Registered.size(); ++i)
        m_Registered[i]->Tick(deltaTime);
    // Ticks may queue more (a material change queues one update).
    for (size_t i = 0; i < m_PendingInitializations.size(); ++i)
        m_PendingInitializations[i]->Initialize();
    RunSorted(m_PendingUpdates);
    // On-demand textures run in either case; the flag only decides whether they go by dependency
    // or in the order added.
    if (m_SortNeeded)
        RunSorted(m_OnDemand);
    else
        for (size_t i = 0; i < m_OnDemand.size(); ++i)
            m_OnDemand[i]->RunUpdate();
    m_PendingUpdates.clear();
    m_PendingInitializations.clear();
    m_SortNeeded = false;
}

void CustomRenderTextureManager::ReinitializeAll()
{
    FlushMaterialChanges();
    for (size_t i = 0; i < m_Registered.size(); ++i)
    {
        // These two only queue work, which runs at the next Update that is not skipped as a repeat
        // of the same frame.
        RequestInitialization(m_Registered[i]);
        RequestUpdates(m_Registered[i], 1);
    }
}

CustomRenderTextureManager* GetCustomRenderTextureManager()
{
    return g_Manager;
}

void CreateCustomRenderTextureManager()
{
    if (g_Manager == nullptr)
        g_Manager = NEW_WITH_LABEL(CustomRenderTextureManager, kMemDefault)();
}

void DestroyCustomRenderTextureManager()
{
    if (g_Manager != nullptr)
        DeleteWithLabel(g_Manager, kMemDefault);
    g_Manager = nullptr;
}
