// A chosen relic's script, run over the game's global variables: what the
// battle's relic system runs through its door.
#pragma once

#include <string>

#include "battle/flow/GachaPhases.h"
#include "script/GameModule_GlobalVar.h"
#include "script/QuarnScript.h"

class RelicScript final : public IRelicScript {
public:
    bool Start(const std::string& scriptName) override;
    void Update(float delta) override { m_script.Update(delta); }
    bool End() const override { return m_script.End(); }
    void Clear() override { m_script.Clear(); }

private:
    QuarnScript<GameModule_GlobalVar> m_script;
};
