#pragma once

#include <string>

namespace frogjump::platform {

// A font face inside a file; collections (.ttc) hold several faces.
struct FontFace {
    std::string path;
    int index = 0;
};

// The font every text is drawn with: `configuredFile` when given, otherwise the face that
// fontconfig picks for Chinese. Fails with a message saying what to install or set when there
// is no such file or the face found has no Chinese glyphs (fontconfig always answers with some
// font, often one without them).
FontFace LocateChineseFont(const std::string& configuredFile);

}  // namespace frogjump::platform
