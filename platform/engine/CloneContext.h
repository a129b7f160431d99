#pragma once

#include <unordered_map>
#include <vector>

#include "platform/engine/Ref.h"

namespace frogjump::platform {

// Active while an object tree is being copied. Every handle copied meanwhile is remembered;
// once the whole tree exists, handles that point at an original inside the tree are moved to
// its copy, so a copied dialog's button reference names the copy's own button.
class CloneContext {
  public:
    CloneContext();
    ~CloneContext();
    CloneContext(const CloneContext&) = delete;
    CloneContext& operator=(const CloneContext&) = delete;

    static CloneContext* Active();

    void Map(const Object& original, Object& copy);
    void Remember(RefBase& ref);
    void RetargetHandles();

  private:
    std::unordered_map<const Object*, Object*> _copies;
    std::vector<RefBase*> _handles;
    CloneContext* _outer;
};

}  // namespace frogjump::platform
