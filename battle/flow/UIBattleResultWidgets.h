// Small helpers that build the result pages' widgets in code: a rectangle, a
// text, a coloured button with a label; the keyed forms show a language key's
// text and follow the language.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace ResultWidgets {
engine::RectTransform* Rect(const std::string& name, engine::GameObject* parent, engine::Vector2 size,
                            engine::Vector2 pos);
engine::Text* Label(const std::string& name, engine::GameObject* parent, engine::Vector2 size, engine::Vector2 pos,
                    int fontSize, engine::Color color);
engine::GameObject* Panel(engine::GameObject* parent, engine::Vector2 size, engine::Color color);
engine::GameObject* ButtonWith(const std::string& name, engine::GameObject* parent, engine::Vector2 size,
                               engine::Vector2 pos, engine::Color color, const std::string& label,
                               std::function<void()> onClick);
engine::GameObject* ButtonWithKey(const std::string& name, engine::GameObject* parent, engine::Vector2 size,
                                  engine::Vector2 pos, engine::Color color, const std::string& key,
                                  std::function<void()> onClick);
engine::Text* KeyLabel(const std::string& name, engine::GameObject* parent, engine::Vector2 size, engine::Vector2 pos,
                       int fontSize, engine::Color color, const std::string& key);
}  // namespace ResultWidgets
