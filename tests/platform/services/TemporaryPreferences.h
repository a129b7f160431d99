#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/services/Preferences.h"

namespace frogjump::platform::testing {

// Points the process-wide preferences at a file in a fresh temporary folder for as long as it
// lives, so that tests never touch the user's own preferences, and removes the folder after.
class TemporaryPreferences {
  public:
    TemporaryPreferences() {
        std::string pattern = (std::filesystem::temp_directory_path() / "frogjump-prefs-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        _folder = pattern;
        Preferences::Open(File());
    }
    ~TemporaryPreferences() {
        std::error_code ignored;
        std::filesystem::permissions(_folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(_folder, ignored);
    }
    TemporaryPreferences(const TemporaryPreferences&) = delete;
    TemporaryPreferences& operator=(const TemporaryPreferences&) = delete;

    const std::filesystem::path& Folder() const { return _folder; }
    std::filesystem::path File() const { return _folder / "preferences.json"; }

  private:
    std::filesystem::path _folder;
};

}  // namespace frogjump::platform::testing
