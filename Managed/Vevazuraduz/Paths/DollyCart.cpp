// DollyCart and CartUpdateMethod (see DollyCart.h).

#include "Managed/Vevazuraduz/Paths/DollyCart.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
// Moves a transform along a path by adding speed times frame time to m_Position. FixedUpdate and
// Update both return unless m_UpdateMethod names them, so in play the cart advances in one of the
// two. Both end in SetCartPosition, which wraps the position, stores it and poses the transform
// from the stored value.
void DollyCart::Construct()
{
    m_UpdateMethod = CartUpdateMethod::Update;
    m_PositionUnits = PositionUnits::Distance;
    m_Speed = 0.0f;
    m_Position = 0.0f;
}
void DollyCart::FixedUpdate()
{
    if (m_UpdateMethod != CartUpdateMethod::FixedUpdate)
        return;
    m_Position += m_Speed * RazezAraruz::Time::get_deltaTime();
    SetCartPosition(m_Position);
}
void DollyCart::Update()
{
    // Outside play the cart is placed whichever update method is chosen, and the speed is not
    // applied.
    if (!RazezAraruz::Application::get_isPlaying())
    {
        SetCartPosition(m_Position);
        return;
    }
    if (m_UpdateMethod != CartUpdateMethod::Update)
        return;
    m_Position += m_Speed * RazezAraruz::Time::get_deltaTime();
    SetCartPosition(m_Position);
}
void DollyCart::SetCartPosition(float position)
{
    PathBase* path = m_Path;
    if (path == nullptr || !RazezAraruz::Object::IsAlive(path))
        return;
    // The wrapped value is written back, so a looping cart's position does not grow without end:
    // 12 on a loop of length 10 becomes 2.
    m_Position = path->WrapUnit(position, m_PositionUnits);
    RazezAraruz::Transform* transform = get_transform();
    // Point and orientation are read at the same stored position.
    transform->set_position(path->PositionAtUnit(m_Position, m_PositionUnits));
    transform->set_rotation(path->OrientationAtUnit(m_Position, m_PositionUnits));
}

#define SCRIPTING_MEMBERS_DEFINE DollyCart
#include "Managed/Vevazuraduz/Paths/DollyCart.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::CartUpdateMethod, Vevazuraduz::kVevazuraduzNamespace, "CartUpdateMethod",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // The numbers must match CartUpdateMethod in DollyCart.h.
    builder.Value("Update", 0);
    builder.Value("FixedUpdate", 1);
}
SCRIPTING_CLASS(Vevazuraduz::DollyCart, Vevazuraduz::kVevazuraduzNamespace, "DollyCart",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::DollyCart;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/DollyCart.members.inc"
}
