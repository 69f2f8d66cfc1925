// The configuration tables of the game.
// STAND-IN: the configuration issue replaces this file with the module that
// builds cfg::Tables from the table texts. Here the aggregate holds only the
// global settings the framework reads; it stays null (tables not built) until
// something publishes one with SetTables.
#pragma once

#include <memory>

#include "framework/core/BaseGameModule.h"

struct StandInGlobalConfig {
    int InitialStamina = 0;
    int GameSystemRefreshDate = 0;  // local hour from which the daily reset may run
};

struct StandInTables {
    StandInGlobalConfig TblGlobal;
};

class DataTableModule : public BaseGameModule<DataTableModule> {
public:
    void InitGameModule() override {}
    void ReleaseGameModule() override {}

    // Null before the configuration has loaded.
    static const StandInTables* Tables();
    bool IsReady() const { return Tables() != nullptr; }
    static void SetTables(std::shared_ptr<const StandInTables> tables);
};
