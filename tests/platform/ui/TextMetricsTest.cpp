#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/ui/Text.h"
#include "platform/ui/TextMetrics.h"
#include "tests/platform/ui/UiTree.h"

namespace frogjump::platform {
namespace {

using test::UiTree;

// One pixel per character at any size, lines 10 pixels apart: widths in the cases below are
// counts of characters.
class CharacterCountMetrics : public TextMetrics {
  public:
    float LineWidth(std::string_view utf8, int) override {
        float characters = 0;
        for (unsigned char byte : utf8) {
            characters += (byte & 0xC0) != 0x80 ? 1 : 0;
        }
        return characters;
    }
    float LineHeight(int) override { return 10; }
};

struct BreakCase {
    const char* what;
    std::string text;
    float width;
    std::vector<std::string> lines;
};

class BreakLinesTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakLinesTest, BreaksAsTheCaseSays) {
    CharacterCountMetrics metrics;
    EXPECT_EQ(BreakLines(GetParam().text, GetParam().width, 20, metrics), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakLinesTest,
    ::testing::Values(
        // The line fills up to its width between two Chinese characters rather than ending
        // at the last space.
        BreakCase{"ChineseFillsTheLine", "续给 Ta 意味着…", 7, {"续给 Ta 意", "味着…"}},
        BreakCase{"LatinWordsStayWhole", "给 hello world 吧", 8, {"给 hello", "world 吧"}},
        BreakCase{"AWordWiderThanALineIsCut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        BreakCase{"OneCharacterWiderThanTheLine", "年", 0.5f, {"年"}},
        BreakCase{"ClosingMarksStayWithTheirCharacter", "一二三，四", 3, {"一二", "三，四"}},
        BreakCase{"OpeningMarksStayWithTheNext", "一二“三四”", 3, {"一二", "“三", "四”"}},
        BreakCase{"OwnLineBreaksAndEmptyLinesKept", "一\n\n二三", 10, {"一", "", "二三"}},
        BreakCase{"NoWidthBreaksOnlyAtLineBreaks", "一二三 abc\n四", 0, {"一二三 abc", "四"}},
        BreakCase{"SpacesAtABreakAreDropped", "ab   cd", 3, {"ab", "cd"}},
        BreakCase{"EmptyText", "", 5, {""}}),
    [](const auto& info) { return std::string(info.param.what); });

// Installed while it lives, as a front end's metrics are.
struct InstalledMetrics {
    InstalledMetrics() { TextMetrics::Install(&metrics); }
    ~InstalledMetrics() { TextMetrics::Install(nullptr); }
    CharacterCountMetrics metrics;
};

TEST(TextHeight, CountsTheLinesAtTheCanvasScale) {
    InstalledMetrics installed;
    UiTree tree;
    tree.canvas.SetScaleFactor(2);
    RectTransform& box = UiTree::AddBox(tree.canvasObject, "Label", {0, 0}, {100, 100});
    auto& label = box.GetGameObject().AddComponent<Text>();
    label.text = "一二三四五六七";
    // 3 canvas units are 6 pixels: 6 characters a line, 2 lines of 10 pixels, 10 canvas units.
    EXPECT_EQ(TextHeight(label, 3), 10);
}

TEST(TextHeight, WithoutAFrontEndEstimatesAnEmPerChineseCharacter) {
    UiTree tree;
    RectTransform& box = UiTree::AddBox(tree.canvasObject, "Label", {0, 0}, {100, 100});
    auto& label = box.GetGameObject().AddComponent<Text>();
    label.fontSize = 10;
    label.text = "一二三四五六七八九十";
    float oneLine = TextHeight(label, 100);
    EXPECT_GT(oneLine, 10);
    EXPECT_EQ(TextHeight(label, 50), 2 * oneLine);
}

}  // namespace
}  // namespace frogjump::platform
