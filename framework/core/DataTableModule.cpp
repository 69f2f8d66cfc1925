#include "framework/core/DataTableModule.h"

namespace {
std::shared_ptr<const StandInTables>& Store() {
    static std::shared_ptr<const StandInTables> t;
    return t;
}
}  // namespace

const StandInTables* DataTableModule::Tables() { return Store().get(); }
void DataTableModule::SetTables(std::shared_ptr<const StandInTables> tables) { Store() = std::move(tables); }
