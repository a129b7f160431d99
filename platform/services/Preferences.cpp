/*
 * Keeps the preferences as one JSON object in memory and mirrors it to a file. Access goes through
 * a single locked store that is loaded on first use. A change rewrites the whole file before the
 * call returns, while a read takes a copy of the value and then checks its type and range. Load,
 * EnsureOpen and Save take no lock themselves, so their callers must hold the store's mutex.
 */
#include "platform/services/Preferences.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "platform/services/Log.h"

namespace frogjump::platform {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One per process; `mutex` guards the other fields. `values` stays a JSON object even after a
// failed load, because lookups by key depend on that.
struct Store {
    std::mutex mutex;
    bool opened = false;
    // Empty when there is no file to keep the values in.
    fs::path file;
    json values = json::object();
};

Store& TheStore() {
    static Store store;
    return store;
}

// Reads errno, so it must run before another call can overwrite the failing call's code.
std::string ErrnoText() {
    return std::strerror(errno);
}

// The values stored in `file`, or none with `problem` saying why the file cannot be used.
std::optional<json> ReadValues(const fs::path& file, std::string& problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = ErrnoText();
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        problem = ErrnoText();
        return std::nullopt;
    }
    // With exceptions turned off, bad text gives a discarded value instead of a throw. A file of
    // zero length ends up here too.
    json values = json::parse(text, nullptr, false);
    if (values.is_discarded()) {
        problem = "it is not valid JSON";
        return std::nullopt;
    }
    // Text such as [1, 2] is valid JSON but has no keys to look up.
    if (!values.is_object()) {
        problem = "it does not hold a JSON object";
        return std::nullopt;
    }
    return values;
}

// Moves the unusable file out of the way, since the next save would otherwise write over it. The
// suffix is added to the full name, so preferences.json becomes preferences.json.corrupt,
// replacing an earlier file of that name.
void KeepAside(const fs::path& file, const std::string& problem) {
    fs::path aside = file;
    aside += ".corrupt";
    std::error_code error;
    fs::rename(file, aside, error);
    if (error) {
        Log::Error(fmt::format(
            "Preferences file {} cannot be used ({}) nor moved aside ({}); starting empty",
            file.string(), problem, error.message()));
    } else {
        Log::Error(
            fmt::format("Preferences file {} cannot be used ({}); kept it as {} and "
                        "started empty",
                        file.string(), problem, aside.string()));
    }
}

void Load(Store& store, const fs::path& file) {
    // Set before reading, so an unusable file is reported once and not read again on each access.
    store.opened = true;
    store.file = file;
    store.values = json::object();
    if (file.empty()) {
        Log::Error(
            "No user data folder (set FROGJUMP_DATA_DIR or HOME); preferences are kept "
            "in memory only");
        return;
    }
    std::error_code error;
    // A missing file is a normal first start and is not reported. If the check itself fails,
    // reading goes ahead and supplies the reason.
    if (!fs::exists(file, error) && !error) {
        return;
    }
    std::string problem;
    if (std::optional<json> values = ReadValues(file, problem)) {
        store.values = std::move(*values);
    } else {
        KeepAside(file, problem);
    }
}

void EnsureOpen(Store& store) {
    if (!store.opened) {
        Load(store, Preferences::DefaultFile());
    }
}

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        // May take fewer bytes than asked: if 4 of 10 are written, the next pass writes the other
        // 6 from where this one stopped.
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Replaces `file` by `text` so that readers and crashes see the old or the new content, never
// a mix: write a temporary file in the same folder, flush it to disk, rename it over the file
// and flush the folder. Returns what went wrong, or nothing.
std::optional<std::string> WriteAtomically(const fs::path& file, const std::string& text) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        return fmt::format("cannot create the folder: {}", error.message());
    }
    std::string temporary = file.string() + ".tmp-XXXXXX";
    // Fills in the X characters in place, so `temporary` holds the real name from here on.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return fmt::format("cannot create a temporary file: {}", ErrnoText());
    }
    std::optional<std::string> problem;
    // The data must reach the disk before the rename, or a crash could leave the final name
    // pointing at incomplete content.
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
        problem = fmt::format("cannot write {}: {}", temporary, ErrnoText());
    }
    // The descriptor is closed in either case, but an earlier problem keeps its own message.
    if (::close(fd) != 0 && !problem) {
        problem = fmt::format("cannot write {}: {}", temporary, ErrnoText());
    }
    if (!problem && ::rename(temporary.c_str(), file.c_str()) != 0) {
        problem = fmt::format("cannot replace the file: {}", ErrnoText());
    }
    // On these paths the old file is still in place, so removing the temporary one undoes the
    // attempt.
    if (problem) {
        ::unlink(temporary.c_str());
        return problem;
    }
    // The rename is a change to the folder, which needs its own flush to survive a power loss. If
    // that fails, the new content is already in place.
    int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0 || ::fsync(folder) != 0) {
        problem = fmt::format("written, but the folder could not be flushed: {}", ErrnoText());
    }
    if (folder >= 0) {
        ::close(folder);
    }
    return problem;
}

void Save(const Store& store) {
    if (store.file.empty()) {
        return;
    }
    if (std::optional<std::string> problem = WriteAtomically(store.file, store.values.dump(2))) {
        Log::Error(
            fmt::format("Could not save preferences to {} ({}); the change is kept in "
                        "memory only",
                        store.file.string(), *problem));
    }
}

// A trial dump is the check, as the JSON library throws on invalid UTF-8. It has to come before
// the value enters the store, where it would make later saves throw as well.
void RequireUtf8(const std::string& text, const char* what) {
    try {
        (void)json(text).dump();
    } catch (const json::type_error&) {
        throw std::invalid_argument(fmt::format("a preference {} must be UTF-8 text", what));
    }
}

void Set(const std::string& key, json value) {
    RequireUtf8(key, "key");
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    EnsureOpen(store);
    // Replaces a value of another kind too, so a key takes the kind of its last write.
    store.values[key] = std::move(value);
    Save(store);
}

std::optional<json> Find(const std::string& key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    EnsureOpen(store);
    auto found = store.values.find(key);
    if (found == store.values.end()) {
        return std::nullopt;
    }
    // Copied while the lock is held, so the caller can use it after another thread changes the
    // store.
    return *found;
}

// Expects an integer. Unsigned values are compared as such, because 18446744073709551615 read as
// int64_t would become -1 and pass the range test.
bool FitsInt(const json& value) {
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    }
    int64_t number = value.get<int64_t>();
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

// A number written by hand may be beyond what a float holds; it is no value that was ever set.
bool FitsFloat(const json& value) {
    return std::abs(value.get<double>()) <= std::numeric_limits<float>::max();
}

fs::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? fs::path(value) : fs::path();
}

}  // namespace

float Preferences::GetFloat(const std::string& key, float defaultValue) {
    std::optional<json> value = Find(key);
    // A stored 5 is an integer and gives the default here; 5.0 is accepted.
    return value && value->is_number_float() && FitsFloat(*value) ? value->get<float>()
                                                                  : defaultValue;
}

int Preferences::GetInt(const std::string& key, int defaultValue) {
    std::optional<json> value = Find(key);
    return value && value->is_number_integer() && FitsInt(*value) ? value->get<int>()
                                                                  : defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
    std::optional<json> value = Find(key);
    return value && value->is_string() ? value->get<std::string>() : defaultValue;
}

void Preferences::SetFloat(const std::string& key, float value) {
    // JSON has no form for NaN or infinity; they would be written as null and lost.
    if (!std::isfinite(value)) {
        throw std::invalid_argument(fmt::format("preference '{}' cannot hold {}", key, value));
    }
    // Stored as a floating-point number, so a whole value is written as 5.0 and still reads back
    // as a float.
    Set(key, static_cast<double>(value));
}

void Preferences::SetInt(const std::string& key, int value) {
    Set(key, value);
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    RequireUtf8(value, "text");
    Set(key, value);
}

bool Preferences::HasKey(const std::string& key) {
    return Find(key).has_value();
}

void Preferences::DeleteKey(const std::string& key) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    EnsureOpen(store);
    // An absent key changes nothing, so the file is not rewritten.
    if (store.values.erase(key) > 0) {
        Save(store);
    }
}

void Preferences::Open(const fs::path& file) {
    if (file.empty()) {
        throw std::invalid_argument("Preferences::Open needs a file name");
    }
    std::error_code error;
    // Made absolute so that a later change of working directory does not redirect saves. A bare
    // name also gains a parent folder, which WriteAtomically needs.
    fs::path absolute = fs::absolute(file, error);
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    Load(store, error ? file : absolute);
}

fs::path Preferences::DefaultFile() {
    fs::path folder = FromEnvironment("FROGJUMP_DATA_DIR");
    if (folder.empty()) {
        // Relative values of XDG_DATA_HOME are to be ignored.
        if (fs::path xdg = FromEnvironment("XDG_DATA_HOME"); xdg.is_absolute()) {
            folder = xdg / "frogjump";
        } else if (fs::path home = FromEnvironment("HOME"); !home.empty()) {
            folder = home / ".local" / "share" / "frogjump";
        }
    }
    // An empty result tells Load to keep the values in memory only.
    return folder.empty() ? folder : folder / "preferences.json";
}

}  // namespace frogjump::platform
