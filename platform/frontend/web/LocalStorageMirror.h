#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <string>

namespace frogjump::platform {

// Keeps a file of the page's in-memory file system in the browser's localStorage, so that it
// outlives the page: the preferences, with the identity provider's refresh credential among
// them. Restore puts the stored copy back before anything reads the file; Update, called
// every frame, stores the file again whenever it was replaced (the preferences are rewritten
// whole, by renaming a new file over the old one).
class LocalStorageMirror {
  public:
    LocalStorageMirror(std::filesystem::path file, std::string key);

    void Restore();
    void Update();

  private:
    std::filesystem::path _file;
    std::string _key;
    ino_t _storedNode = 0;
    std::time_t _storedTime = 0;
};

}  // namespace frogjump::platform
