/*
 * Keeps two registries by path, one for object templates and one for data assets, and builds their
 * content on first load. A template lives in the current runtime's template scene and is held by a
 * handle, so it is built again for a later runtime. An asset is owned by its entry and is reused
 * across runtimes. Loading an unregistered path throws.
 */
#include "platform/engine/Resources.h"

#include <map>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace frogjump::platform {

namespace {

struct TemplateEntry {
    Resources::TemplateBuilder builder;
    // The template built in the current runtime; none after that runtime has gone.
    Ref<GameObject> built;
};

struct AssetEntry {
    Resources::AssetFactory factory;
    std::unique_ptr<Asset> loaded;
};

// Function-local statics are created on first use, so registration also works from other static
// initialisers.
std::map<std::string, TemplateEntry>& Templates() {
    static std::map<std::string, TemplateEntry> templates;
    return templates;
}

std::map<std::string, AssetEntry>& Assets() {
    static std::map<std::string, AssetEntry> assets;
    return assets;
}

std::runtime_error NotFound(const std::string& path) {
    return std::runtime_error("Resource not found at path '" + path + "'");
}

std::string LastSegment(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // "ui/dialogs/Win" gives "Win"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void Resources::RegisterTemplate(const std::string& path, TemplateBuilder builder) {
    Templates()[path] = TemplateEntry{std::move(builder), nullptr};
}

void Resources::RegisterAsset(const std::string& path, AssetFactory factory) {
    // Registering a path again replaces the entry and frees an asset already loaded from it, which
    // ends references handed out by Load.
    Assets()[path] = AssetEntry{std::move(factory), nullptr};
}

GameObject& Resources::LoadTemplate(const std::string& path) {
    auto found = Templates().find(path);
    if (found == Templates().end()) {
        throw NotFound(path);
    }
    TemplateEntry& entry = found->second;
    // The handle reads as none both before the first load and after the runtime that held the
    // template has gone.
    if (!entry.built) {
        GameObject& root = Runtime::Current().TemplateScene().CreateObject(LastSegment(path));
        entry.builder(root);
        entry.built = &root;
    }
    return *entry.built;
}

const Asset& Resources::LoadAsset(const std::string& path) {
    auto found = Assets().find(path);
    if (found == Assets().end()) {
        throw NotFound(path);
    }
    AssetEntry& entry = found->second;
    if (!entry.loaded) {
        entry.loaded = entry.factory();
    }
    return *entry.loaded;
}

}  // namespace frogjump::platform
