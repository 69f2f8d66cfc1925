// The asset system: address resolution, loaders, cache, labels, scenes.
#include "engine/assets/Assets.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Turns addresses under a data folder into typed assets, now or through a queue. A queued request
// is stamped with its frame and waits in a list that a system in the Input phase empties; serving
// it means trying the cache, resolving the address to a file, running the loader of the asked kind
// and calling the completion. A test gate can hold matching requests back and decide how they end.
// Scene files and label lists use the same resolution and loaders, and everything shares the one
// state object returned by A().
struct LoaderEntry {
    // Order matters: ResolveFor tries the endings from first to last. An empty ending makes label
    // folders accept files of any name.
    std::vector<std::string> extensions;
    Assets::Loader load;
};
// How a request a gate released ends.
enum class Outcome { Usual, Given, Failed };

// One queued request, for a single asset or, when label is true, for a list; address then holds
// the label name and listDone is called instead of done.
struct Req {
    bool label = false;
    std::type_index kind = typeid(void);
    std::string address;
    // Whether the result goes into the cache. Requests for a label leave it false.
    bool cache = false;
    // The frame in which the request was queued; the pump compares it with the current one.
    int64_t frame = 0;
    Assets::Completion done;
    Assets::ListCompletion listDone;
    // Lets a test tell apart held requests for the same address.
    uint64_t id = 0;
    bool released = false;  // by a gate: served on the next pump whatever its frame
    Outcome outcome = Outcome::Usual;
    // Used only with Outcome::Given, as is givenList; error below is what Outcome::Failed reports.
    std::shared_ptr<Asset> given;
    std::vector<std::shared_ptr<Asset>> givenList;
    std::string error;
};
struct AssetState {
    fs::path root;
    std::unordered_map<std::type_index, LoaderEntry> loaders;
    // Keyed by the address as it was asked for, not by the file found. The same file asked for
    // with and without its extension makes two entries, and one address holds one asset whatever
    // its kind.
    std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
    std::vector<Req> pending;
    int64_t filesRead = 0;
    Engine::SystemId pump = 0;
    uint64_t nextId = 1;
    // Not owned. The gate sets it in its constructor and clears it in its destructor.
    const AssetLoadGate* gate = nullptr;
    std::function<bool(const std::string&)> gateMatch;  // empty: every request
    // Oldest first. These requests are not in pending, so the pump does not see them until a gate
    // releases them.
    std::vector<Req> held;
};

// An empty GAME_DATA_DIR counts as unset and gives the folder "data" under the working directory.
fs::path DefaultRoot() {
    const char* env = std::getenv("GAME_DATA_DIR");
    return (env && *env) ? fs::path(env) : fs::path("data");
}

// Binary mode keeps the bytes as they are, line endings included. An empty file gives an empty
// string, not an error.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError("cannot open " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw AssetError("cannot read " + path.string());
    return ss.str();
}

// Rethrows a parse failure as AssetError with the file's path in front, since the JSON library
// does not know which file the text came from.
nlohmann::json ParseJson(const std::string& text, const fs::path& path) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw AssetError(path.string() + ": malformed JSON: " + e.what());
    }
}

// Built on first use with the built-in loaders. It is never deleted, so code that runs while
// static objects are being destroyed can still use it.
AssetState& A() {
    static AssetState* s = [] {
        auto* st = new AssetState();
        st->root = DefaultRoot();
        st->loaders[typeid(TextAsset)] = {{".txt", ".json", ".csv", ".bytes", ".lua", ""},
                                          [](const std::string&, const fs::path& p) -> std::shared_ptr<Asset> {
                                              return std::make_shared<TextAsset>(ReadWhole(p));
                                          }};
        st->loaders[typeid(JsonAsset)] = {{".json", ".asset.json"},
                                          [](const std::string&, const fs::path& p) -> std::shared_ptr<Asset> {
                                              return std::make_shared<JsonAsset>(ParseJson(ReadWhole(p), p));
                                          }};
        st->loaders[typeid(Template)] = {{".prefab.json", ".json"},
                                         [](const std::string& address, const fs::path& p) -> std::shared_ptr<Asset> {
                                             return std::make_shared<Template>(address, ParseJson(ReadWhole(p), p));
                                         }};
        Engine::AddResetHook("assets", [] { Assets::ResetForTests(); });
        return st;
    }();
    return *s;
}

// Addresses stay below the root: no absolute paths, no "..".
bool SafeAddress(const std::string& address) {
    // Must come first, because front() below needs at least one character.
    if (address.empty()) return false;
    fs::path p(address);
    // The leading slash is tested by hand because on Windows a path such as "/x" without a drive
    // does not count as absolute.
    if (p.is_absolute() || address.front() == '/' || address.front() == '\\') return false;
    // Compares whole path parts: "ui/../x" is refused, while "ui/a..b" is accepted.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

const LoaderEntry* LoaderFor(std::type_index kind) {
    auto it = A().loaders.find(kind);
    return it == A().loaders.end() ? nullptr : &it->second;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads the file without looking at the cache or adding to it; both are left to the caller. On
// failure it returns null with the reason in error, and standard exceptions from the loader end up
// there too.
std::shared_ptr<Asset> LoadFresh(std::type_index kind, const std::string& address, std::string& error) {
    const LoaderEntry* loader = LoaderFor(kind);
    if (!loader) {
        error = "no loader for the asset kind asked for \"" + address + "\"";
        return nullptr;
    }
    auto path = Assets::ResolveFor(kind, address);
    if (!path) {
        // ResolveFor gives the same empty answer for a refused address and a missing file, so the
        // address is checked again to choose the message.
        error = SafeAddress(address) ? "no asset at address \"" + address + "\" (under " + A().root.string() + ")"
                                     : "address \"" + address + "\" leaves the data folder";
        return nullptr;
    }
    try {
        // Counted before the loader runs, so a load that fails is included.
        ++A().filesRead;
        std::shared_ptr<Asset> a = loader->load(address, *path);
        if (!a) {
            error = "asset \"" + address + "\" could not be read";
            return nullptr;
        }
        a->SetOrigin(address, *path);
        return a;
    } catch (const std::exception& e) {
        error = "asset \"" + address + "\": " + e.what();
        return nullptr;
    }
}

std::shared_ptr<Asset> FromCache(std::type_index kind, const std::string& address) {
    auto it = A().cache.find(address);
    if (it == A().cache.end() || !it->second) return nullptr;
    // A cached asset of another kind does not count.
    const Asset& cached = *it->second;
    // Compares the exact dynamic type, so an asset of a class derived from the asked kind is not a
    // match either.
    if (std::type_index(typeid(cached)) != kind) return nullptr;
    return it->second;
}

// Asks the engine as well as the stored id, because the system may have been removed since it was
// added. Called whenever a request is queued or released.
void EnsurePump() {
    AssetState& s = A();
    if (s.pump && Engine::HasSystem("assets")) return;
    s.pump = Engine::AddSystem(FramePhase::Input, "assets", [] { Assets::ProcessPending(); }, 100);
}

// Queues a request for the pump, stamped with this frame, or holds it for
// the gate that matches it.
void Enqueue(Req r) {
    AssetState& s = A();
    EnsurePump();
    r.frame = Time::frameCount();
    r.id = s.nextId++;
    // The gate is asked only here, so it holds requests made after it was created, while those
    // already pending go on as usual.
    if (s.gate && (!s.gateMatch || s.gateMatch(r.address))) {
        s.held.push_back(std::move(r));
        return;
    }
    s.pending.push_back(std::move(r));
}

// Moves the oldest held request for `address` to the pump with `outcome`.
bool ReleaseHeld(const std::string& address, Outcome outcome, std::shared_ptr<Asset> given,
                 std::vector<std::shared_ptr<Asset>> givenList, std::string error) {
    AssetState& s = A();
    // Takes the first match only. With two held requests for one address, a second call is needed
    // for the second.
    auto it = std::find_if(s.held.begin(), s.held.end(), [&](const Req& r) { return r.address == address; });
    if (it == s.held.end()) return false;
    Req r = std::move(*it);
    s.held.erase(it);
    // Lets the pump serve the request even if it was queued in the current frame.
    r.released = true;
    r.outcome = outcome;
    r.given = std::move(given);
    r.givenList = std::move(givenList);
    r.error = std::move(error);
    EnsurePump();
    s.pending.push_back(std::move(r));
    return true;
}

// Reads labels.json anew on each call, so a changed file counts from the next label request on.
// These reads are not part of filesRead.
std::shared_ptr<nlohmann::json> ReadLabels(std::string& error) {
    fs::path p = A().root / "labels.json";
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
        error = "no labels file " + p.string();
        return nullptr;
    }
    try {
        auto j = std::make_shared<nlohmann::json>(ParseJson(ReadWhole(p), p));
        if (!j->is_object()) {
            error = p.string() + " must map labels to lists of addresses";
            return nullptr;
        }
        return j;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

// Appends the label's addresses in listed order, replacing an entry that ends in "/" by the files
// below that folder. Duplicates are kept. On failure out may already hold some addresses, so
// callers must not use it then.
bool ExpandLabel(std::type_index kind, const std::string& label, std::vector<std::string>& out, std::string& error) {
    auto labels = ReadLabels(error);
    if (!labels) return false;
    auto it = labels->find(label);
    if (it == labels->end()) {
        error = "unknown label \"" + label + "\"";
        return false;
    }
    if (!it->is_array()) {
        error = "label \"" + label + "\" must list addresses";
        return false;
    }
    const LoaderEntry* loader = LoaderFor(kind);
    for (const auto& e : *it) {
        if (!e.is_string()) {
            error = "label \"" + label + "\" lists a value that is not an address";
            return false;
        }
        std::string entry = e.get<std::string>();
        if (!SafeAddress(entry)) {
            error = "label \"" + label + "\" lists \"" + entry + "\", which leaves the data folder";
            return false;
        }
        // back() is valid here because SafeAddress has refused an empty entry.
        if (entry.back() != '/') {
            out.push_back(entry);
            continue;
        }
        fs::path dir = A().root / entry;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            error = "label \"" + label + "\" lists the missing folder \"" + entry + "\"";
            return false;
        }
        std::vector<std::string> files;
        for (auto f = fs::recursive_directory_iterator(dir, ec); !ec && f != fs::recursive_directory_iterator(); f.increment(ec)) {
            if (!f->is_regular_file()) continue;
            // Made relative to the root, with forward slashes, so the result is an address like
            // those written by hand, extension included.
            std::string rel = fs::relative(f->path(), A().root).generic_string();
            bool accepted = !loader;
            if (loader)
                for (const auto& ext : loader->extensions)
                    if (ext.empty() || EndsWith(rel, ext)) accepted = true;
            if (accepted) files.push_back(rel);
        }
        // Directory iteration has no fixed order; sorting gives the same list on each machine.
        std::sort(files.begin(), files.end());
        out.insert(out.end(), files.begin(), files.end());
    }
    return true;
}

// Logs the failure even when nobody waits for the result. A standard exception from the callback
// is logged and stopped here, so the other requests of the batch are still served.
void Complete(const Req& r, std::shared_ptr<Asset> a, std::string error) {
    if (!a) Log::Error("Asset load failed: " + error);
    if (!r.done) return;
    try {
        r.done(std::move(a), std::move(error));
    } catch (const std::exception& e) {
        Log::Error("Exception in the completion of asset \"" + r.address + "\": " + e.what());
    }
}

void CompleteList(const Req& r, std::vector<std::shared_ptr<Asset>> list, std::string error) {
    // Failure is judged by the error text, not by the list, because a label may rightly be empty.
    if (!error.empty()) Log::Error("Label load failed: " + error);
    if (!r.listDone) return;
    try {
        r.listDone(std::move(list), std::move(error));
    } catch (const std::exception& e) {
        Log::Error("Exception in the completion of label \"" + r.address + "\": " + e.what());
    }
}

// Changes only the fields for which Read returns true; the others keep what the template gave
// them.
void ApplyOverrides(GameObject* go, const nlohmann::json& node, const std::string& context) {
    FieldReader r(node, context);
    std::string name;
    if (r.Read("name", name)) go->SetName(name);
    bool active = true;
    if (r.Read("active", active)) go->SetActive(active);
    Vector3 v;
    if (r.Read("position", v)) go->transform()->SetLocalPosition(v);
    Quaternion q;
    if (r.Read("rotation", q)) go->transform()->SetLocalRotation(q);
    if (r.Read("scale", v)) go->transform()->SetLocalScale(v);
}

// Builds the objects of Scenes/<name>.scene.json in file order. The first bad entry ends the load
// with false and a message naming its place, such as objects[3]; this function does not remove the
// objects built before it.
bool LoadSceneFile(const std::string& name, Scene&, std::string& error) {
    std::string address = "Scenes/" + name + ".scene.json";
    if (name.empty() || !SafeAddress(address)) {
        error = "bad scene name \"" + name + "\"";
        return false;
    }
    auto file = Assets::LoadNowFor(typeid(JsonAsset), address, error);
    auto json = std::dynamic_pointer_cast<JsonAsset>(file);
    if (!json) return false;
    const nlohmann::json& root = json->data();
    // Errors name the scene and its file, then the place in it.
    std::string context = "scene \"" + name + "\" (" + json->path().string() + ")";
    auto objects = root.is_object() ? root.find("objects") : root.end();
    if (!root.is_object() || objects == root.end() || !objects->is_array()) {
        error = context + ": field \"objects\" must be a list";
        return false;
    }
    try {
        for (size_t i = 0; i < objects->size(); ++i) {
            const nlohmann::json& node = (*objects)[i];
            std::string where = context + ", objects[" + std::to_string(i) + "]";
            if (node.is_object() && node.contains("template")) {
                if (!node["template"].is_string()) throw AssetError(where + ", field \"template\" must be an address");
                std::string err;
                auto t = std::dynamic_pointer_cast<Template>(Assets::LoadNowFor(typeid(Template), node["template"].get<std::string>(), err));
                if (!t) throw AssetError(where + ": " + err);
                // Kept unfinished until the overrides are in, so that FinishCreation works with
                // the scene's values rather than the template's.
                GameObject* go = t->InstantiateUnfinished(nullptr);
                try {
                    ApplyOverrides(go, node, where);
                } catch (...) {
                    // A bad override would otherwise leave a half-made object behind. The
                    // exception then goes on to the outer handler, which reports it.
                    DestroyImmediate(go);
                    throw;
                }
                go->FinishCreation();
            } else {
                Template::Build(node, nullptr, where)->FinishCreation();
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

void InstallSceneSource() { SceneManager::SetSceneSource(LoadSceneFile); }
}  // namespace

void Assets::RegisterLoaderFor(std::type_index kind, std::vector<std::string> extensions, Loader loader) {
    // Registering a kind again replaces its earlier loader, the built-in ones included.
    A().loaders[kind] = {std::move(extensions), std::move(loader)};
}

// Also connects scene loading to this file's loader. The cache is kept, so assets loaded under the
// earlier root are still served until they are released.
void Assets::SetRoot(fs::path root) {
    A().root = std::move(root);
    InstallSceneSource();
}

const fs::path& Assets::Root() { return A().root; }

bool Assets::IsSafeAddress(const std::string& address) { return SafeAddress(address); }

// Tries the exact name first, then the loader's endings in order. For a Template, "units/tank" is
// looked up as is, then as "units/tank.prefab.json", then as "units/tank.json".
std::optional<fs::path> Assets::ResolveFor(std::type_index kind, const std::string& address) {
    if (!SafeAddress(address)) return std::nullopt;
    std::error_code ec;
    fs::path exact = A().root / address;
    if (fs::is_regular_file(exact, ec)) return exact;
    if (const LoaderEntry* loader = LoaderFor(kind))
        for (const auto& ext : loader->extensions) {
            // An empty ending would repeat the exact name already tried above.
            if (ext.empty()) continue;
            fs::path p = A().root / (address + ext);
            if (fs::is_regular_file(p, ec)) return p;
        }
    return std::nullopt;
}

// Finds the reasons that can be known without touching the disk; an empty result does not mean
// that the file exists.
std::string Assets::RefusalFor(std::type_index kind, const std::string& address) {
    if (!SafeAddress(address))
        return address.empty() ? std::string("empty asset address") : "address \"" + address + "\" leaves the data folder";
    if (!LoaderFor(kind)) return "no loader for the asset kind asked for \"" + address + "\"";
    return {};
}

void Assets::Request(std::type_index kind, const std::string& address, bool cache, Completion done) {
    Req r;
    r.kind = kind;
    r.address = address;
    r.cache = cache;
    r.done = std::move(done);
    Enqueue(std::move(r));
}

void Assets::RequestLabel(std::type_index kind, const std::string& label, ListCompletion done) {
    Req r;
    r.label = true;
    r.kind = kind;
    r.address = label;
    r.listDone = std::move(done);
    Enqueue(std::move(r));
}

std::vector<std::string> Assets::LabelAddressesFor(std::type_index kind, const std::string& label) {
    std::vector<std::string> out;
    std::string error;
    if (!ExpandLabel(kind, label, out, error)) out.clear();
    return out;
}

// Loads within the call, so neither the queue nor a gate affects it. It uses a cached asset but
// does not cache what it loads.
std::shared_ptr<Asset> Assets::LoadNowFor(std::type_index kind, const std::string& address, std::string& error) {
    if (auto c = FromCache(kind, address)) return c;
    auto a = LoadFresh(kind, address, error);
    if (!a) Log::Error("Asset load failed: " + error);
    return a;
}

void Assets::ProcessPending() {
    AssetState& s = A();
    if (s.pending.empty()) return;
    int64_t frame = Time::frameCount();
    std::vector<Req> now, later;
    // A request made during a frame waits for a later one, so its completion does not run in the
    // frame that asked. One queued in frame 12 is kept by the pump of frame 12 and served in frame
    // 13. Released requests, and any found while no frame is running, are served at once.
    for (auto& r : s.pending) (r.released || r.frame < frame || !Engine::InFrame() ? now : later).push_back(std::move(r));
    // Done before the first completion runs, so a callback can queue new requests without
    // disturbing the loop over now.
    s.pending = std::move(later);
    for (const Req& r : now) {
        if (r.outcome == Outcome::Failed) {
            if (r.label) {
                CompleteList(r, {}, r.error);
            } else {
                Complete(r, nullptr, r.error);
            }
            continue;
        }
        if (r.outcome == Outcome::Given) {
            if (r.label) {
                // A label given one asset gets a list of that one.
                CompleteList(r, r.givenList.empty() && r.given ? std::vector<std::shared_ptr<Asset>>{r.given} : r.givenList, {});
            } else {
                // A given asset is cached just as a loaded one would be, so later requests for
                // that address can find it.
                if (r.given && r.cache) s.cache[r.address] = r.given;
                Complete(r, r.given, r.given ? std::string() : "no asset given for \"" + r.address + "\"");
            }
            continue;
        }
        if (!r.label) {
            std::string error;
            // Looked up at serving time, so a second request in the same batch can use what the
            // first one has just cached.
            std::shared_ptr<Asset> a = FromCache(r.kind, r.address);
            if (!a) {
                a = LoadFresh(r.kind, r.address, error);
                if (a && r.cache) s.cache[r.address] = a;
            }
            Complete(r, std::move(a), std::move(error));
            continue;
        }
        std::vector<std::string> addresses;
        std::string error;
        std::vector<std::shared_ptr<Asset>> list;
        if (ExpandLabel(r.kind, r.address, addresses, error)) {
            for (const auto& addr : addresses) {
                std::shared_ptr<Asset> a = FromCache(r.kind, addr);
                // Assets loaded for a label are not added to the cache.
                if (!a) a = LoadFresh(r.kind, addr, error);
                if (!a) {
                    error = "label \"" + r.address + "\": " + error;
                    // A label succeeds or fails as a whole: one bad address drops the assets
                    // already loaded for it.
                    list.clear();
                    break;
                }
                list.push_back(std::move(a));
            }
        }
        CompleteList(r, error.empty() ? std::move(list) : std::vector<std::shared_ptr<Asset>>{}, std::move(error));
    }
}

// Looks at the address only, so it can be true while a request for another kind still has to read
// the file.
bool Assets::IsCached(const std::string& address) { return A().cache.count(address) > 0; }
void Assets::AddCache(const std::string& address, std::shared_ptr<Asset> asset) { A().cache[address] = std::move(asset); }
// Drops the cache's own reference; the asset lives on while others still hold it.
void Assets::Release(const std::string& address) { A().cache.erase(address); }
void Assets::ClearCache() { A().cache.clear(); }
// Requests held by a gate are not included.
int Assets::pendingCount() { return static_cast<int>(A().pending.size()); }
int64_t Assets::filesRead() { return A().filesRead; }

// Drops waiting requests without calling their completions. Registered loaders stay.
void Assets::ResetForTests() {
    AssetState& s = A();
    s.root = DefaultRoot();
    s.cache.clear();
    s.pending.clear();
    s.held.clear();  // a gate that is still alive keeps holding new requests
    s.filesRead = 0;
    InstallSceneSource();
}

// ---------------------------------------------------------------- test gate

AssetLoadGate::AssetLoadGate(Match match) : m_match(std::move(match)) {
    AssetState& s = A();
    // The state has room for one gate. Throwing before anything is set leaves the first gate as it
    // was.
    if (s.gate) throw std::logic_error("AssetLoadGate: another gate is already holding requests");
    s.gate = this;
    s.gateMatch = m_match;
}

AssetLoadGate::~AssetLoadGate() {
    AssetState& s = A();
    if (s.gate != this) return;
    // Detached first, so requests made from now on go straight to the pump.
    s.gate = nullptr;
    s.gateMatch = nullptr;
    // What is still held is served as usual, after what was released.
    while (!s.held.empty()) ReleaseHeld(s.held.front().address, Outcome::Usual, nullptr, {}, {});
}

std::vector<AssetLoadGate::HeldRequest> AssetLoadGate::Held() const {
    std::vector<HeldRequest> out;
    for (const Req& r : A().held) out.push_back({r.id, r.address, r.label, r.cache});
    return out;
}

std::vector<std::string> AssetLoadGate::HeldAddresses() const {
    std::vector<std::string> out;
    for (const Req& r : A().held) out.push_back(r.address);
    return out;
}

bool AssetLoadGate::IsHeld(const std::string& address) const {
    for (const Req& r : A().held)
        if (r.address == address) return true;
    return false;
}

bool AssetLoadGate::Release(const std::string& address) { return ReleaseHeld(address, Outcome::Usual, nullptr, {}, {}); }

// Gives a hand-made asset the asked address, with an empty path, so it can be identified like a
// loaded one. A null asset makes a single request end in an error.
bool AssetLoadGate::Succeed(const std::string& address, std::shared_ptr<Asset> asset) {
    if (asset && asset->address().empty()) asset->SetOrigin(address, {});
    return ReleaseHeld(address, Outcome::Given, std::move(asset), {}, {});
}

// Meant for label requests; a single-asset request released this way has no asset and ends in an
// error.
bool AssetLoadGate::Succeed(const std::string& address, std::vector<std::shared_ptr<Asset>> labelAssets) {
    return ReleaseHeld(address, Outcome::Given, nullptr, std::move(labelAssets), {});
}

bool AssetLoadGate::Fail(const std::string& address, std::string error) {
    // An empty text would pass for success in a label completion, so a default message takes its
    // place.
    if (error.empty()) error = "asset \"" + address + "\" failed (held and failed by a test)";
    return ReleaseHeld(address, Outcome::Failed, nullptr, {}, std::move(error));
}

// Takes the front request each time, which keeps the order in which they were made. They complete
// on the next pump, not in this call.
int AssetLoadGate::ReleaseAll() {
    int n = 0;
    while (!A().held.empty() && ReleaseHeld(A().held.front().address, Outcome::Usual, nullptr, {}, {})) ++n;
    return n;
}

}  // namespace engine
