/*
 * Runs a monster chain as the state of its head unit. StartZuma fills a pooled state through Init
 * and installs it; Start turns the road points into road times, and Update moves one clock,
 * tailTime, from which the places of the head and its bodies are derived. The order inside an
 * update matters: dead bodies leave before the count is used, new ones come before the placing,
 * and the life is taken last because its event may release the head. bodies and prevTime are
 * parallel lists and must change together. OnDestroy kills the bodies that are left, and OnRelease
 * resets the state for the pool.
 */
#include "battle/board/ZumaGroupFsm.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/UnitFsm.h"
#include "config/records/UnitConfig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"

using engine::Vector3;

namespace {

const cfg::UnitConfig* BodyRow(const std::string& key) {
    const cfg::Tables* t = DataTableModule::Tables();
    return t ? t->TblUnit.GetByKey(key) : nullptr;
}

float XYDistance(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Counts up before returning, so the first token is 1 and 0 is left for a state that runs no chain
// (OnDestroy and OnRelease set m_token to 0).
uint32_t NextToken() {
    static uint32_t token = 0;
    return ++token;
}

}  // namespace

std::vector<int32_t>& ZumaGroupFsm::removeList() {
    static std::vector<int32_t> list;
    return list;
}

// These raw pointers hold only within the update that filled them; Update is done with them before
// it broadcasts the lost life, which may release units.
std::vector<BattleActor*>& ZumaGroupFsm::memberList() {
    static std::vector<BattleActor*> list;
    return list;
}

// The head stands aliveCount intervals ahead of the tail: tailTime 2, interval 0.5 and 4 bodies
// give 4. A death lowers it by one interval.
float ZumaGroupFsm::HeadTime() const {
    return std::max(tailTime + interval * static_cast<float>(aliveCount), 0.0f);
}

// There is no upper bound: Position holds members past the road's end at its last point.
void ZumaGroupFsm::SetTailTime(float value) { tailTime = std::max(MinTailTime(), value); }

// Has to run before Start, which works from the road, aliveCount and interval set here. A road
// that is not on the map leaves roadLine empty, and with no road times Update never counts an
// arrival.
void ZumaGroupFsm::Init(int32_t path, const std::vector<std::string>& keys, const std::vector<int32_t>& counts,
                        float spacing) {
    m_token = NextToken();
    roadLine.clear();
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    if (map && map->ValidRoad(path)) {
        if (const RoadLine* road = map->GetRoad(path)) roadLine = road->Nodes;
    } else {
        LogUtil::Error("chain: road " + std::to_string(path) + " is not on the map (Path)");
    }
    bodyKeys = keys;
    countList = counts;
    curIndex = 0;
    curCount = countList.empty() ? 0 : countList[0];
    unitCfg = bodyKeys.empty() ? nullptr : BodyRow(bodyKeys[0]);
    aliveCount = 0;
    for (int32_t c : countList) aliveCount += c;
    interval = spacing;
    // Negated so that NaN is caught along with a negative spacing.
    if (!(spacing >= 0.0f)) {
        LogUtil::Error("chain: Interval " + std::to_string(spacing) + " is below 0; the members close up");
        interval = 0.0f;
    }
    allReady = true;
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    // Templates are requested here and awaited in Update. A key without a row is skipped in both
    // places, so it cannot hold the chain up.
    for (const std::string& key : bodyKeys) {
        const cfg::UnitConfig* row = BodyRow(key);
        if (!row) {
            LogUtil::Error("chain: no unit row for body '" + key + "' (ZumaMonsterList)");
            continue;
        }
        if (units && !units->CheckPrefabLoad(row->ResPath)) {
            units->Warmup(key);
            allReady = false;
        }
    }
}

void ZumaGroupFsm::Start(ActorFsmMgr_cmpt<BattleActor>& mgr) {
    BattleActor* head = mgr.Owner();
    float v = head ? head->MoveSpeed() : 0.0f;
    if (!(v > 0.0f)) {
        // A zero speed would put every road point at an infinite road time.
        LogUtil::Error("chain head " + std::string(head && head->config ? head->config->Key : "") +
                       ": move speed is not above 0; the chain runs at speed 1");
        v = 1.0f;
    }
    roadTime.clear();
    float total = 0.0f;
    for (size_t i = 0; i < roadLine.size(); ++i) {
        if (i == 0) {
            roadTime.push_back(0.0f);
            continue;
        }
        const float len = XYDistance(roadLine[i - 1], roadLine[i]);
        total += len;
        // The head's speed is read once, so a later change of speed does not alter the road times.
        // Points 6 apart at speed 2 lie 3 seconds apart.
        roadTime.push_back(roadTime[i - 1] + len / v);
    }
    if (head) head->targetDistance = total;
    // Puts the head at road time 0 with the whole row waiting before the road.
    tailTime = -interval * static_cast<float>(aliveCount);
    headPrevTime = 0.0f;
    arrived = false;
    LogUtil::Info("[ZumaGroupFsm] chain of " + std::string(head && head->config ? head->config->Key : "") + " with " +
                  std::to_string(aliveCount) + " bodies sets off");
}

Vector3 ZumaGroupFsm::Position(float t) const {
    if (roadLine.empty() || roadTime.size() != roadLine.size()) return {};
    // Finds the first road point whose time is not below t and interpolates from the point before
    // it. With road times {0, 2, 5}, t = 3 gives index 2 and f = (3 - 2) / 3, a third of the last
    // stretch.
    const auto it = std::lower_bound(roadTime.begin(), roadTime.end(), t);
    const size_t index = static_cast<size_t>(it - roadTime.begin());
    if (index == 0) return {roadLine[0].x, roadLine[0].y, 0.0f};
    if (index >= roadTime.size()) return {roadLine.back().x, roadLine.back().y, 0.0f};
    const float span = roadTime[index] - roadTime[index - 1];
    const float f = span > 0.0f ? std::clamp((t - roadTime[index - 1]) / span, 0.0f, 1.0f) : 1.0f;
    const Vector3 a = roadLine[index - 1], b = roadLine[index];
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 0.0f};
}

void ZumaGroupFsm::Ease(BattleActor& unit, float& shown, float target, float r, float deltaTime) const {
    const float before = shown;
    const float gap = std::fabs(shown - target);
    // Moves by at most r * deltaTime and does not overshoot: shown 3, target 2.5, r 2 and a frame
    // of 0.1 s give the factor 0.2 / 0.5 = 0.4 and shown 2.8. The gap test keeps the division from
    // meeting 0.
    if (gap > 0.0f) shown += (target - shown) * std::clamp(r * deltaTime / gap, 0.0f, 1.0f);
    engine::Transform* t = unit.transform();
    const Vector3 from = t->position();
    const Vector3 to = Position(shown);
    t->SetPosition(to);
    // The road progress the end-of-road search reads: one step per frame in
    // which the member advanced, the distance moved back when it did not.
    if (shown > before) unit.moveDistance += 1.0f;
    else unit.moveDistance -= XYDistance(from, to);
}

bool ZumaGroupFsm::Update(ActorFsmMgr_cmpt<BattleActor>& mgr, float deltaTime) {
    BattleActor* head = mgr.Owner();
    if (!head) return true;
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    // 1. The chain waits for its body templates.
    if (!allReady) {
        for (const std::string& key : bodyKeys) {
            const cfg::UnitConfig* row = BodyRow(key);
            if (row && units && !units->CheckPrefabLoad(row->ResPath)) return false;
        }
        allReady = true;
    }
    // 2. The clock runs while the shown head has caught up.
    if (std::fabs(HeadTime() - headPrevTime) < 0.02f) SetTailTime(tailTime + deltaTime);
    // 3. Dead bodies leave the row.
    std::vector<int32_t>& dead = removeList();
    dead.clear();
    for (size_t i = 0; i < bodies.size(); ++i)
        if (!bodies[i].Alive()) dead.push_back(static_cast<int32_t>(i));
    // Erased from the back, so the indexes still to come stay right.
    for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
        bodies.erase(bodies.begin() + *it);
        prevTime.erase(prevTime.begin() + *it);
    }
    // tailTime stays as it is: bodies behind the dead one keep their rank from the tail and so
    // their road time, while the members ahead drop by one interval.
    aliveCount -= static_cast<int32_t>(dead.size());
    dead.clear();
    // 4. No body left: the head dies.
    if (aliveCount < 1) {
        LogUtil::Info("[ZumaGroupFsm] chain of " + std::string(head->config ? head->config->Key : "") +
                      " broken: every body is down");
        BattleUtil::Kill(head, true);
        return true;
    }
    // 5. The bodies that have entered the road.
    const int32_t before = tailTime >= 0.0f ? 0 : static_cast<int32_t>(std::ceil(-tailTime / interval));
    // Members with a negative road time have not entered yet. With tailTime -1.2, interval 0.5 and
    // 5 bodies, ceil(2.4) = 3 are still before the road and 2 are on it. At interval 0 the tail
    // cannot be below 0, so the division is not reached.
    const int32_t onRoad = aliveCount - before;
    if (static_cast<int32_t>(bodies.size()) < onRoad) {
        // Road time of the rearmost body on the road, in that example -1.2 + 3 * 0.5 = 0.3. It
        // only sets where the body is created; Ease places it afterwards.
        float b = tailTime + static_cast<float>(before) * interval;
        for (int32_t i = static_cast<int32_t>(bodies.size()); i < onRoad; ++i, b += interval) {
            const size_t had = bodies.size();
            SpawnBody(*head, Position(b));
            if (bodies.size() == had) {
                // No body came (its row is missing, or the kinds are spent):
                // the member is given up, so the chain can still end.
                LogUtil::Error("chain head " + std::string(head->config ? head->config->Key : "") +
                               ": a body could not be spawned; it is left out");
                --aliveCount;
                if (aliveCount < 1) {
                    BattleUtil::Kill(head, true);
                    return true;
                }
            }
        }
    }
    // 6. and 7. The shown places ease towards the computed ones.
    const cfg::Tables* tables = DataTableModule::Tables();
    const float r = tables ? tables->TblGlobal.ZumaRebackScale() : 0.0f;
    const float headTime = HeadTime();
    Ease(*head, headPrevTime, headTime, r, deltaTime);
    // The bodies are looked up once: placing them ends none.
    std::vector<BattleActor*>& members = memberList();
    members.clear();
    for (size_t k = 0; k < bodies.size(); ++k) {
        BattleActor* body = bodies[k].Actor();
        members.push_back(body);
        // Body k belongs k + 1 intervals behind the head: a head at 1.3 with interval 0.5 puts the
        // first two bodies at 0.8 and 0.3.
        if (body) Ease(*body, prevTime[k], headTime - static_cast<float>(k + 1) * interval, r, deltaTime);
    }
    // Each body's link line reaches the member ahead of it.
    const BattleActor* ahead = head;
    m_links.resize(bodies.size());
    for (size_t k = 0; k < bodies.size(); ++k) {
        BattleActor* body = members[k];
        if (!body) continue;
        LinkLine& cached = m_links[k];
        if (cached.body != body || !cached.link.IsAlive()) {
            cached.body = body;
            engine::Transform* link = body->transform()->Find("Link");
            cached.link = link;
            cached.line = link ? link->gameObject()->GetComponent<engine::ShapeRenderer>() : nullptr;
        }
        engine::Transform* link = cached.link.Get();
        if (engine::ShapeRenderer* line = link ? cached.line.Get() : nullptr) {
            // The line end is given in the link's own space. This runs after the placing, so both
            // members already stand where this frame shows them.
            const Vector3 to = link->InverseTransformPoint(ahead->Position());
            line->lineEnd = {to.x, to.y};
        }
        ahead = body;
    }
    // 8. The road's end: one life for each arrival, and the chain is pulled
    // back half-way while lives are left.
    const bool atEnd = !roadTime.empty() && headTime >= roadTime.back();
    if (!atEnd) {
        arrived = false;
    } else if (!arrived) {
        arrived = true;
        LogUtil::Info("[ZumaGroupFsm] chain of " + std::string(head->config ? head->config->Key : "") +
                      " reached the road's end: one life lost");
        // Taken before the broadcast, since the head pointer itself may no longer be usable after
        // it.
        const BattleActorUnit self(head);
        EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-1);
        // The loss may have ended the battle and released the head.
        if (!self.IsValid() || mgr.FSM() != this) return false;
        auto& lives = BoardNeighbours::Get().playerLiveNumber;
        if (!lives || lives() > 0) {
            ZumaUtils::ResetZuma(*head, 0.5f);
            // Pulled back: reaching the end again is a new arrival.
            arrived = HeadTime() >= roadTime.back();
        }
    }
    return false;
}

// Takes the kinds in order: counts {2, 3} give two bodies of the first key, then three of the
// second. When the kinds are spent it returns without a spawn, which Update notices because the
// list has not grown.
void ZumaGroupFsm::SpawnBody(BattleActor& head, Vector3 pos) {
    if (curCount < 1) {
        ++curIndex;
        if (curIndex >= static_cast<int32_t>(bodyKeys.size()) || curIndex >= static_cast<int32_t>(countList.size()))
            return;
        unitCfg = BodyRow(bodyKeys[static_cast<size_t>(curIndex)]);
        curCount = countList[static_cast<size_t>(curIndex)];
    }
    // Counted before the row is checked, so a kind without a row uses up its places and does not
    // block the kinds after it.
    --curCount;
    BattleSys_Unit* units = BattleSys_Unit::Instance();
    if (!unitCfg || !units) return;
    UnitSpawnArgs args;
    args.Id = unitCfg->Key;
    args.SpawnPos = {pos.x, pos.y, 0.0f};
    args.CampId = 1;
    args.Level = 0;
    const BattleActorUnit headUnit(&head);
    const uint32_t token = m_token;
    ZumaGroupFsm* self = this;
    // Holds a handle to the head, as the callback may run after the head is gone. self is
    // dereferenced only once a living head is known to run it.
    args.callback = [headUnit, token, self](BattleActorUnit u) {
        BattleActor* body = u.Actor();
        if (!body) return;
        BattleActor* h = headUnit.Actor();
        // A late body whose chain has gone (or whose pooled state now runs
        // another chain) is not left standing at the road's start.
        if (!h || !h->fsmMgrCmpt || h->fsmMgrCmpt->FSM() != self || self->m_token != token) {
            BattleUtil::Kill(body, true);
            return;
        }
        body->group = h->group;
        // Both lists grow together. The shown time of 0 makes the body ease in from the road's
        // start.
        self->bodies.push_back(u);
        self->prevTime.push_back(0.0f);
        body->targetDistance = h->targetDistance;
    };
    units->SpawnUnit(args);
}

void ZumaGroupFsm::OnDestroy(ActorFsmMgr_cmpt<BattleActor>&) {
    // The list is moved out before the kills, so whatever they set off finds this state already
    // empty. With the token at 0, a spawn callback that comes late kills its body.
    const std::vector<BattleActorUnit> left = std::move(bodies);
    bodies.clear();
    prevTime.clear();
    m_links.clear();
    headPrevTime = 0.0f;
    roadLine.clear();
    m_token = 0;
    for (const BattleActorUnit& b : left)
        if (b.IsValid()) BattleUtil::Kill(b.Actor(), true);
}

void ZumaGroupFsm::OnRelease() {
    bodies.clear();
    aliveCount = 0;
    interval = tailTime = 0.0f;
    unitCfg = nullptr;
    curCount = curIndex = 0;
    bodyKeys.clear();
    countList.clear();
    roadTime.clear();
    roadLine.clear();
    allReady = false;
    prevTime.clear();
    m_links.clear();
    headPrevTime = 0.0f;
    arrived = false;
    m_token = 0;
}

ZumaGroupFsm* ZumaUtils::Of(BattleActor& battle) {
    return battle.fsmMgrCmpt ? dynamic_cast<ZumaGroupFsm*>(battle.fsmMgrCmpt->FSM()) : nullptr;
}

void ZumaUtils::ResetZuma(BattleActor& battle, float lerp) {
    ZumaGroupFsm* z = Of(battle);
    if (!z) {
        LogUtil::Error("ResetZuma: unit " + std::to_string(battle.GUID()) + " runs no chain");
        return;
    }
    // At min the head's road time is 0, so scaling the tail's distance from min scales the head's
    // time: min -2, tailTime 8 and lerp 0.5 give tailTime 3, and the head goes from 10 to 5.
    const float min = z->MinTailTime();
    z->SetTailTime(min + std::clamp(lerp, 0.0f, 1.0f) * (z->tailTime - min));
}

void ZumaUtils::BackZuma(BattleActor& battle, float back) {
    if (ZumaGroupFsm* z = Of(battle)) z->SetTailTime(z->tailTime - back);
}

void ZumaUtils::StartZuma(BattleActor& head, int32_t path, const std::vector<std::string>& keys,
                          const std::vector<int32_t>& counts, float interval) {
    if (!head.fsmMgrCmpt) return;
    std::unique_ptr<ZumaGroupFsm> z = Quarn::StaticSimplePool::GetPool<ZumaGroupFsm>().Get();
    // Filled before the state is installed, because Start reads these fields.
    z->Init(path, keys, counts, interval);
    head.fsmMgrCmpt->ChangeFSM(std::move(z), E_FsmInterruptPriority::Always);
}
