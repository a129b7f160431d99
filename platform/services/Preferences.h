#pragma once

#include <filesystem>
#include <string>

namespace frogjump::platform {

// Persistent key-value preferences for the whole process: floats, ints and strings, each key
// holding one kind (reading a key as another kind gives the default). Kept in a JSON file that
// is rewritten atomically on every change, so a crash leaves either the old or the new file.
// A file that cannot be read is reported, moved aside as "<file>.corrupt" and replaced by an
// empty store; when the file cannot be written the change is reported and kept in memory.
// Opens DefaultFile() at first use unless Open chose another file.
class Preferences {
  public:
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // Fails with std::invalid_argument on a value the file cannot hold (NaN, infinity, text
    // that is not UTF-8) or a key that is not UTF-8, and then changes nothing.
    static void SetFloat(const std::string& key, float value);
    static void SetInt(const std::string& key, int value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);

    // Loads the preferences from `file`, which later changes then rewrite. Fails with
    // std::invalid_argument on an empty name and then keeps the current store.
    static void Open(const std::filesystem::path& file);
    // preferences.json in the user's data folder: $FROGJUMP_DATA_DIR if set, else
    // $XDG_DATA_HOME/frogjump, else ~/.local/share/frogjump. Empty when none of them is set.
    static std::filesystem::path DefaultFile();
};

}  // namespace frogjump::platform
