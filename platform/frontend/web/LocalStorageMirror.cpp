#include "platform/frontend/web/LocalStorageMirror.h"

#include <emscripten/emscripten.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/services/Log.h"

extern "C" {
// LocalStorage.js. The text of the key, or null when it is not stored (or storage is off, as
// in a private window); the writer answers 0 when the browser refused.
char* frogjump_storage_read(const char* key);
int frogjump_storage_write(const char* key, const char* text);
}

namespace frogjump::platform {

LocalStorageMirror::LocalStorageMirror(std::filesystem::path file, std::string key)
    : _file(std::move(file)), _key(std::move(key)) {}

void LocalStorageMirror::Restore() {
    char* stored = frogjump_storage_read(_key.c_str());
    if (stored == nullptr) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(_file.parent_path(), error);
    std::ofstream(_file, std::ios::binary | std::ios::trunc) << stored;
    free(stored);
    Update();
}

void LocalStorageMirror::Update() {
    struct stat status {};
    if (::stat(_file.c_str(), &status) != 0 ||
        (status.st_ino == _storedNode && status.st_mtime == _storedTime)) {
        return;
    }
    std::ifstream in(_file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        return;
    }
    if (frogjump_storage_write(_key.c_str(), text.c_str()) == 0) {
        Log::Warning(fmt::format("The browser did not keep {} (localStorage is full or off)",
                                 _file.string()));
    }
    _storedNode = status.st_ino;
    _storedTime = status.st_mtime;
}

}  // namespace frogjump::platform
