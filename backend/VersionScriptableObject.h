#pragma once

#include <string>

#include "platform/engine/Resources.h"

namespace frogjump::backend {

// The build's version stamp as a data asset.
class VersionScriptableObject : public platform::Asset {
  public:
    static constexpr const char* path = "Version";
    std::string version;
};

}  // namespace frogjump::backend
