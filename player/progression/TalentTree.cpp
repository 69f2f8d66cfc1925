/*
 * Runs the buying side of two permanent progressions. For the tree, paid in ledger items, the page
 * model checks the balance, hands the row to TalentTree and then works out its node states again
 * from the new count. That count is both the 0-based position of the waiting node and, plus one,
 * the table key of its row, so the keys have to run from 1 in list order. The chain, paid in Coin,
 * keeps just the index of its last bought row, and the property additions are summed from the
 * table up to it.
 */
#include "player/progression/TalentTree.h"

#include <algorithm>

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/RedPointMgrSystem.h"
#include "player/save/SaveDataModule.h"

void TalentTree::UnLockTalent(TalentData& data, const cfg::TalentTreeConfig& config) {
    AccountUtil::ModifyAccountItemCount(config.CostKey, -config.CostValue, "解锁天赋！");
    // Listeners run before the value and the count below are written, so the record still shows
    // the old totals to them; the bought row comes with the event.
    EventModule::BroadCast<E_GameEvent::TalentUpGrade>(&config);
    // Rows of one type add up: a first row worth 5 and a later one worth 3 leave 8 under that
    // type. A type with no entry yet starts from 0.
    int32_t* v = data.taleantDic.Find(config.TalentTreeType);
    data.taleantDic.Set(config.TalentTreeType, (v ? *v : 0) + config.Value);
    ++data.unLockNum;
    // The payment's ItemUpdate came before the count advanced: the talent dot
    // is computed again against the row that is now next.
    RedPointMgrSystem* redPoints = RedPointMgrSystem::Instance();
    if (redPoints != nullptr && redPoints->GetRoot(E_RedPoint::Talent_Root) != nullptr) redPoints->RefreshTalent();
}

// ---------------------------------------------------------------- page model

void TalentTreePageModel::Build() {
    m_nodes.clear();
    const cfg::Tables* t = PlayerConfig();
    const TalentData* talent = SaveDataModule::TalentSave();
    unLockNum = talent ? talent->unLockNum : 0;
    // A page rebuilt in the middle of an animation must not keep refusing purchases.
    unlocking = false;
    if (t == nullptr) return;
    // The nodes keep pointers to the table's own rows, so the loop variable has to stay a
    // reference and the nodes must be rebuilt if the table is replaced.
    for (const cfg::TalentTreeConfig& row : t->TblTalentTree.DataList()) m_nodes.push_back(Node{&row});
    ApplyStates();
    OnItemUpdate();
}

// With 3 rows bought, positions 0 to 2 are UnLock, 3 is WaitUnLock and the rest are Lock.
void TalentTreePageModel::ApplyStates() {
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        int pos = static_cast<int>(i);
        Node& n = m_nodes[i];
        n.state = pos > unLockNum ? TalentNodeState::Lock
                                  : (pos == unLockNum ? TalentNodeState::WaitUnLock : TalentNodeState::UnLock);
        if (n.state != TalentNodeState::UnLock) n.fill = 0.0f;
        else if (pos >= 2) m_nodes[i - 1].fill = 1.0f;
    }
}

void TalentTreePageModel::OnItemUpdate() {
    for (Node& n : m_nodes)
        n.grey = n.config && AccountUtil::GetAccountItemCountById(n.config->CostKey) < n.config->CostValue;
}

std::string TalentTreePageModel::ShortOfNext() const {
    const cfg::Tables* t = PlayerConfig();
    // The row is null both without tables and once the last row is bought, as no key follows it.
    const cfg::TalentTreeConfig* row = t ? t->TblTalentTree.GetOrDefault(unLockNum + 1) : nullptr;
    if (row == nullptr || unlocking || AccountUtil::GetAccountItemCountById(row->CostKey) >= row->CostValue) return {};
    return row->CostKey;
}

bool TalentTreePageModel::UnLockTalent() {
    const cfg::Tables* t = PlayerConfig();
    TalentData* talent = SaveDataModule::TalentSave();
    const cfg::TalentTreeConfig* row = t ? t->TblTalentTree.GetOrDefault(unLockNum + 1) : nullptr;
    if (talent == nullptr || row == nullptr) {
        LogUtil::Error("talent tree: no row to buy after " + std::to_string(unLockNum));
        return false;
    }
    // TalentTree::UnLockTalent takes the cost without looking at the balance, so this is the check
    // that keeps a purchase within it.
    if (AccountUtil::GetAccountItemCountById(row->CostKey) < row->CostValue || unlocking) {
        LogUtil::Info("资源不足,无法升级！！！");
        return false;
    }
    // Set before the payment, whose events could lead back here; it stays set until
    // FinishAnimation or a new Build.
    unlocking = true;
    {
        // The payment and the bought row are stored together.
        SaveTransaction save;
        TalentTree::UnLockTalent(*talent, *row);
        save.Add(LedgerDoc::Talent);
        save.Commit();
    }
    unLockNum = talent->unLockNum;
    // ApplyStates fills the bar of the node before a bought one, so the newest bought node gets
    // its own here. ApplyStates leaves the fill of bought nodes standing.
    if (unLockNum - 1 >= 0 && unLockNum - 1 < static_cast<int>(m_nodes.size()))
        m_nodes[static_cast<size_t>(unLockNum - 1)].fill = 1.0f;
    ApplyStates();
    OnItemUpdate();
    return true;
}

// With 20 nodes the target stays put up to 3 bought, is 375 lower at 4 and 750 lower at 5. From 18
// bought it rests at the end position, initY + 20 - 374 x 15.
float TalentTreePageModel::ScrollTargetY(float initY) const {
    const int n = static_cast<int>(m_nodes.size());
    const int u = unLockNum;
    if (u < 4) return initY;
    if (u < n - 2) return initY - 375.0f * static_cast<float>(u - 3);
    return initY + 20.0f - 374.0f * static_cast<float>(n - 5);
}

// ---------------------------------------------------------------- chain

bool TalentUtil::UpgradeTalent() {
    GameSaveData* game = SaveDataModule::GameSave();
    const cfg::Tables* t = PlayerConfig();
    if (game == nullptr || t == nullptr) return false;
    const auto& rows = t->TblTalent.DataList();
    // activeIdx is -1 before the first purchase, which makes row 0 the next one.
    int next = game->activeIdx + 1;
    if (next < 0 || next >= static_cast<int>(rows.size())) return false;
    const cfg::TalentConfig& row = rows[static_cast<size_t>(next)];
    if (game->GetCurrency(cfg::E_Currency::Coin) < row.Cost) return false;
    game->AddCurrency(cfg::E_Currency::Coin, -row.Cost);
    game->activeIdx = next;
    EventModule::BroadCast<E_GameEvent::PlayerInfoUI_Refresh>();
    return true;
}

void TalentUtil::GetTalentPropertyAddition(cfg::E_PropertyType type, float& fixedAddition, float& rateAddition) {
    fixedAddition = 0.0f;
    rateAddition = 0.0f;
    const GameSaveData* game = SaveDataModule::GameSave();
    const cfg::Tables* t = PlayerConfig();
    if (game == nullptr || t == nullptr || game->activeIdx < 0) return;
    const auto& rows = t->TblTalent.DataList();
    // Clamped, so an index saved with a longer table cannot read past the rows. An empty table
    // gives -1 and the loop does not run.
    int last = std::min(game->activeIdx, static_cast<int>(rows.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        const cfg::TalentConfig& row = rows[static_cast<size_t>(i)];
        if (row.PropertyType != type) continue;
        // A CritRate row of 5 adds 0.05 as a fixed amount and a BaseHp row of 50 adds 50. Other
        // types add their plain value to the rate, which RefreshPlayerUnitPropertyAddition divides
        // by 100.
        if (type == cfg::E_PropertyType::CritRate) fixedAddition += row.Value / 100.0f;
        else if (type == cfg::E_PropertyType::BaseHp) fixedAddition += row.Value;
        else rateAddition += row.Value;
    }
}

void TalentUtil::RefreshPlayerUnitPropertyAddition() {
    PlayerUnitPropertyAddition.clear();
    for (int p = static_cast<int>(cfg::E_PropertyType::MoveSpeed); p <= static_cast<int>(cfg::E_PropertyType::ReflectDmg);
         ++p) {
        float fixed = 0.0f, rate = 0.0f;
        GetTalentPropertyAddition(static_cast<cfg::E_PropertyType>(p), fixed, rate);
        if (fixed != 0.0f || rate != 0.0f) PlayerUnitPropertyAddition[p] = engine::Vector2{fixed, rate / 100.0f};
    }
    float fixed = 0.0f, rate = 0.0f;
    GetTalentPropertyAddition(cfg::E_PropertyType::BaseHp, fixed, rate);
    // BaseHp is stored even when both parts are 0, unlike the types in the loop, which get an
    // entry just when they have an addition.
    PlayerUnitPropertyAddition[static_cast<int>(cfg::E_PropertyType::BaseHp)] = engine::Vector2{fixed, rate / 100.0f};
}
