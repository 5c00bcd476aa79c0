#include "Runtime/Camera/Component/Camera.h"

#include "Runtime/Misc/EngineClassList.h"

IMPLEMENT_OBJECT_CLASS(Camera, kCameraClassID, "", kObjectClassNone)

namespace
{
bool RegisterCameraEngineClass()
{
    return Camera::RegisterClass("Core");
}
} // namespace

REGISTER_ENGINE_CLASS("Camera", kEngineClassOrderBehaviours, &RegisterCameraEngineClass);

Camera::Camera(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
