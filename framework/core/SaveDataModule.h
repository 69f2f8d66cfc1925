// The save module: one persisted document per key, reached through static
// accessors.
// STAND-IN: the player-data issue replaces this file. Here the documents are
// held in memory only: initialisation gives each the fresh record that a
// missing document yields, and nothing is written.
#pragma once

#include <memory>

#include "framework/core/BaseGameModule.h"
#include "framework/core/SaveRecordsStandIn.h"

class SaveDataModule : public BaseGameModule<SaveDataModule>, public IUpdate {
public:
    void InitGameModule() override;
    void ReleaseGameModule() override {}
    bool Enabled() const override { return true; }
    void OnUpdate(float) override {}

    // Null until the document has loaded.
    static GameSaveData* GameSave();
    static ChannelSaveData* ChannelSave();
    static SettingSaveData* SettingSave();

    // Tests: put records in place (null: not loaded).
    static void SetDocuments(std::shared_ptr<GameSaveData> game, std::shared_ptr<ChannelSaveData> channel,
                             std::shared_ptr<SettingSaveData> setting);
};
