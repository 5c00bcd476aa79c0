/*
 * Registers the flare layer class and answers whether a game object has an enabled one, which
 * decides if its camera draws flares.
 */
#include "Runtime/Camera/Component/FlareLayer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClassList.h"

IMPLEMENT_OBJECT_CLASS(FlareLayer, kFlareLayerClassID, "", kObjectClassNone)

namespace
{
bool RegisterFlareLayerEngineClass()
{
    return FlareLayer::RegisterFlareLayerClass();
}
} // namespace

REGISTER_ENGINE_CLASS("FlareLayer", kEngineClassOrderBehaviours, &RegisterFlareLayerEngineClass);

bool FlareLayer::RegisterFlareLayerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

bool GameObjectHasEnabledFlareLayer(GameObject& gameObject)
{
    Component* layer = GameObjectQueryComponent(gameObject, FlareLayer::GetClassRuntimeType());
    // A missing layer counts as disabled. The cast relies on the query having asked for this
    // class.
    return layer != nullptr && static_cast<FlareLayer*>(layer)->GetEnabled();
}
