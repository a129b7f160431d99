#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace frogjump::platform {

class GameObject;

// A data asset stored under a resource path (the version stamp, for example).
class Asset {
  public:
    virtual ~Asset() = default;
};

// Templates and data assets by resource path. Both are registered in code at start-up; a
// template is built the first time it is loaded into the runtime's template store, where it
// never wakes, and copies are made of it with GameObject::Instantiate.
class Resources {
  public:
    using TemplateBuilder = std::function<void(GameObject& root)>;
    using AssetFactory = std::function<std::unique_ptr<Asset>()>;

    static void RegisterTemplate(const std::string& path, TemplateBuilder builder);
    static void RegisterAsset(const std::string& path, AssetFactory factory);

    // Fail with a clear error when nothing is registered under the path.
    static GameObject& LoadTemplate(const std::string& path);
    template <class T>
    static const T& Load(const std::string& path);

  private:
    static const Asset& LoadAsset(const std::string& path);
};

template <class T>
const T& Resources::Load(const std::string& path) {
    const T* asset = dynamic_cast<const T*>(&LoadAsset(path));
    if (asset == nullptr) {
        throw std::runtime_error("Resource '" + path + "' is not of the requested kind");
    }
    return *asset;
}

}  // namespace frogjump::platform
