/*
 * Finds the font file and face index for Chinese text. A configured file is taken directly;
 * otherwise fontconfig picks the closest match for simplified Chinese, which is accepted only if
 * it has the sample characters. Failures detected here are thrown as runtime errors.
 */
#include "platform/frontend/desktop/FontLocator.h"

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace frogjump::platform {

namespace {

constexpr const char* INSTALL_HINT =
    "install a Chinese font (Debian: fonts-wqy-microhei) or set the font file in the window "
    "options";

// Characters every screen uses: 登录 (sign in), 失败 (failed).
constexpr FcChar32 SAMPLE_CHARACTERS[] = {0x767B, 0x5F55, 0x5931, 0x8D25};

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

FontFace LocateChineseFont(const std::string& configuredFile) {
    if (!configuredFile.empty()) {
        if (!std::filesystem::is_regular_file(configuredFile)) {
            throw std::runtime_error(fmt::format("font file '{}' does not exist", configuredFile));
        }
        // Uses the file's first face and skips the glyph check below.
        return {configuredFile, 0};
    }
    Pattern request(FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn")));
    if (request == nullptr || !FcConfigSubstitute(nullptr, request.get(), FcMatchPattern)) {
        throw std::runtime_error("fontconfig could not be asked for a font");
    }
    // Fontconfig needs both the configured substitutions and these defaults in the request before
    // it matches.
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, request.get(), &result));
    FcChar8* file = nullptr;
    if (match == nullptr || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        throw std::runtime_error(fmt::format("no font found through fontconfig: {}", INSTALL_HINT));
    }
    FcCharSet* characters = nullptr;
    bool hasChinese = FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) == FcResultMatch;
    // Fontconfig returns the closest font even when none covers the language, so one missing
    // character rejects it. The && also keeps a null character set from being queried.
    for (FcChar32 character : SAMPLE_CHARACTERS) {
        hasChinese = hasChinese && FcCharSetHasChar(characters, character);
    }
    // Copied because file points into match, which is freed on return.
    std::string path = reinterpret_cast<const char*>(file);
    if (!hasChinese) {
        throw std::runtime_error(fmt::format(
            "the font fontconfig found ({}) has no Chinese glyphs: {}", path, INSTALL_HINT));
    }
    int index = 0;
    // A collection file holds several faces; without an index in the pattern, 0 stays.
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    return {path, index};
}

}  // namespace frogjump::platform
