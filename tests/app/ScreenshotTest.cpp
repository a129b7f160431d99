/*
 * Runs the built game as a separate process, has it save a picture of a scene, and counts the
 * picture's distinct colours to tell a drawn scene from a blank one.
 */
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace frogjump::app::testing {
namespace {

// Runs `frogjump --screenshot` for a scene and answers the distinct colours of the picture.
size_t DistinctColoursOfScene(const std::string& scene) {
    // The scene and process id in the name keep parallel runs from overwriting each other's
    // picture.
    std::filesystem::path png = std::filesystem::temp_directory_path() /
                                ("frogjump-" + scene + "-" + std::to_string(getpid()) + ".png");
    pid_t child = fork();
    if (child == 0) {
        execl(FROGJUMP_GAME_BINARY, FROGJUMP_GAME_BINARY, "--screenshot", png.c_str(), "--frames",
              "90", "--scene", scene.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit ends the child at once, so it does not go on running
        // the tests.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "frogjump failed: " << status;

    int width = 0;
    int height = 0;
    int channels = 0;
    // The 3 asks for RGB whatever the file holds, which makes the stride of 3 * i below right.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(png.c_str(), &width, &height, &channels, 3), stbi_image_free);
    std::filesystem::remove(png);
    if (!pixels) {
        ADD_FAILURE() << "no screenshot of " << scene;
        return 0;
    }
    EXPECT_EQ(width, 540);
    EXPECT_EQ(height, 960);
    std::set<int> colours;
    for (int i = 0; i < width * height; ++i) {
        const stbi_uc* p = pixels.get() + 3 * i;
        // Packs the channels into one number: (1, 2, 3) becomes 65536 + 512 + 3 = 66051.
        colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
    return colours.size();
}

TEST(Screenshot, MainAndGameScenesAreNotBlank) {
    for (const char* scene : {"Main", "Game"}) {
        EXPECT_GT(DistinctColoursOfScene(scene), 100u) << scene;
    }
}

}  // namespace
}  // namespace frogjump::app::testing
