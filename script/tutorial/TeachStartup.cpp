/*
 * Registers the page types, hooks in the module's loading, and leaves a lambda that asks
 * TeachModule afresh on every call.
 */
#include "script/tutorial/TeachStartup.h"

#include "player/save/ProgressNeighbours.h"
#include "script/tutorial/TeachModule.h"
#include "script/tutorial/TeachPages.h"

void TeachStartup::Install() {
    TeachPages::RegisterComponents();
    TeachModule::BindLoading();
    ProgressNeighbours::Get().forceTeach = [] { return TeachModule::ForceTeach(); };
}
