/*
 * Keeps the three save records in one function-local static, built on first use, that the module's
 * static functions share. InitGameModule and SetDocuments replace the whole set, and the accessors
 * return null while a slot is empty.
 */
#include "framework/core/SaveDataModule.h"

namespace {
struct Documents {
    std::shared_ptr<GameSaveData> game;
    std::shared_ptr<ChannelSaveData> channel;
    std::shared_ptr<SettingSaveData> setting;
};
Documents& Docs() {
    static Documents d;
    return d;
}
}  // namespace

void SaveDataModule::InitGameModule() {
    Docs() = Documents{std::make_shared<GameSaveData>(), std::make_shared<ChannelSaveData>(),
                       std::make_shared<SettingSaveData>()};
}

// A borrowed pointer: after the set is replaced it stays valid only while another owner holds the
// record.
GameSaveData* SaveDataModule::GameSave() { return Docs().game.get(); }
ChannelSaveData* SaveDataModule::ChannelSave() { return Docs().channel.get(); }
SettingSaveData* SaveDataModule::SettingSave() { return Docs().setting.get(); }

void SaveDataModule::SetDocuments(std::shared_ptr<GameSaveData> game, std::shared_ptr<ChannelSaveData> channel,
                                  std::shared_ptr<SettingSaveData> setting) {
    Docs() = Documents{std::move(game), std::move(channel), std::move(setting)};
}
