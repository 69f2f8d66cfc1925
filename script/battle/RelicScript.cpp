/*
 * Start looks a script up by name; when the lookup fails, the previous script stays as it was.
 */
#include "script/battle/RelicScript.h"

#include <memory>

#include "script/ScriptConfig.h"

bool RelicScript::Start(const std::string& scriptName) {
    std::shared_ptr<const ScriptConfig> config;
    if (!ScriptUtil::TryGetConfig(scriptName, config)) return false;
    m_script.Init(config, GameModule_GlobalVar::Instance());
    return true;
}
