/*
 * Reads and writes an actor's position directly on its transform, keeping no copy.
 */
#include "foundation_extras/patterns/GameInterfaces.h"

#include "engine/core/Transform.h"

namespace Quarn::Game {

engine::Vector3 Actor::Position() const { return transform()->localPosition(); }
void Actor::Position(engine::Vector3 value) { transform()->SetLocalPosition(value); }

}  // namespace Quarn::Game
