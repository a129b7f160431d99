/*
 * Checks the generated sound effects by measuring their samples, without playing anything. Each
 * row gives a clip's maker, its longest allowed length and the direction its pitch should move.
 * Loudness is judged by the peak, clicks by the first and last sample, and the glide by comparing
 * zero crossings in the first and last thirds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "audio/SoundEffects.h"

namespace frogjump::audio::testing {
namespace {

using namespace platform;

enum class Glide { Rises, Falls, Holds };

// Sign changes per second over a stretch of the clip: twice its main frequency.
double CrossingsPerSecond(const AudioClip& clip, size_t from, size_t to) {
    const auto& samples = clip.Samples();
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        // Zero counts as positive, so -3, 0, 4 is one crossing and 5, 0, 5 is none.
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++crossings;
        }
    }
    // For example, 100 crossings in 2205 samples at 22050 Hz take 0.1 seconds, which gives 1000
    // per second, a tone of about 500 Hz.
    return crossings * static_cast<double>(clip.SampleRate()) / static_cast<double>(to - from);
}

TEST(SoundEffects, EachIsShortAudibleClickFreeAndGlidesItsWay) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<const AudioClip>()> make;
        double maxSeconds;
        Glide glide;
    };
    const Case cases[] = {
        {"charge", ChargeSound, 0.08, Glide::Holds},  {"takeOff", TakeOffSound, 0.3, Glide::Rises},
        {"landing", LandingSound, 0.3, Glide::Falls}, {"fall", FallSound, 1.0, Glide::Falls},
        {"score", ScoreSound, 0.8, Glide::Rises},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<const AudioClip> clip = c.make();
        ASSERT_TRUE(clip->HasSamples());
        EXPECT_EQ(clip->Name(), c.name);
        // Compares pointers: a second call must return the same clip, not an equal copy.
        EXPECT_EQ(c.make(), clip) << "rendered once";
        EXPECT_LE(*clip->LengthSeconds(), c.maxSeconds);

        const auto& samples = clip->Samples();
        int peak = 0;
        for (int16_t sample : samples) {
            // Widened to int, a sample of -32768 becomes 32768 and fails the clipping check below.
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GT(peak, 32767 / 10) << "loud enough to hear";
        EXPECT_LT(peak, 32767) << "never clipped";
        // Starting and ending near silence: no click at either end.
        EXPECT_LT(std::abs(samples.front()), 32767 / 50);
        EXPECT_LT(std::abs(samples.back()), 32767 / 50);

        size_t third = samples.size() / 3;
        double early = CrossingsPerSecond(*clip, 0, third);
        // The last stretch also takes the one or two samples left over by the division.
        double late = CrossingsPerSecond(*clip, 2 * third, samples.size());
        switch (c.glide) {
            case Glide::Rises:
                // With 1000 crossings per second early on, a rise needs more than 1200 later, a
                // fall fewer than about 833, and a steady tone 900 to 1100.
                EXPECT_GT(late, early * 1.2);
                break;
            case Glide::Falls:
                EXPECT_LT(late, early / 1.2);
                break;
            case Glide::Holds:
                EXPECT_NEAR(late, early, early * 0.1);
                break;
        }
    }
}

}  // namespace
}  // namespace frogjump::audio::testing
