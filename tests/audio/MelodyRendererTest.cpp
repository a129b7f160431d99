/*
 * Judges rendered melodies by measuring their samples: the peak level tells sound from silence,
 * and the lag of best self-match gives the pitch. Short voices with round tempos put note borders
 * at known sample positions, and the built-in tune is then held to similar limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/AlohaOe.h"
#include "audio/MelodyRenderer.h"

namespace frogjump::audio::testing {
namespace {

constexpr int RATE = 44100;

// Covers the half-open range from..to and gives 0 when it is empty. As an int, -32768 has the
// magnitude 32768, which int16_t could not hold.
int Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    return peak;
}

// The lag, in samples, at which the signal best matches itself: its period.
int Period(const std::vector<int16_t>& samples, int minLag, int maxLag) {
    int best = minLag;
    double bestScore = -1e300;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double score = 0;
        // Reads the first 8192 samples, so the clip must have at least that many. Longer lags add
        // up fewer products, which favours the period itself over its double, here about 100 over
        // 200.
        for (size_t i = 0; i + lag < 8192; ++i) {
            score += static_cast<double>(samples[i]) * samples[i + lag];
        }
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

TEST(MelodyRenderer, RendersTheWrittenLengthAtTheNotesPitch) {
    // Two beats at 120 beats a minute: one second.
    auto clip = RenderMelody("a", {Voice{{{69, 2}}, 0.5f}}, 120, RATE);
    EXPECT_EQ(clip->Name(), "a");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->SampleRate(), RATE);
    ASSERT_EQ(clip->Samples().size(), static_cast<size_t>(RATE));
    // 44100 / 440 is about 100.2, and lags are whole numbers, so the tolerance admits 100 and 101.
    EXPECT_NEAR(Period(clip->Samples(), 50, 200), RATE / 440.0, 1) << "A4 is 440 Hz";
}

TEST(MelodyRenderer, RestsAreSilentAndNotesFadeOutBeforeTheyEnd) {
    // At 60 beats a minute one beat is RATE samples, so the note, the rest and the second note
    // each fill one such stretch.
    auto clip = RenderMelody("b", {Voice{{{60, 1}, {Note::REST, 1}, {64, 1}}, 0.8f}}, 60, RATE);
    const std::vector<int16_t>& samples = clip->Samples();
    ASSERT_EQ(samples.size(), static_cast<size_t>(3 * RATE));
    EXPECT_GT(Peak(samples, 0, RATE), 10000);
    // Exactly 0, so no tail of the first note may run into the rest.
    EXPECT_EQ(Peak(samples, RATE, 2 * RATE), 0);
    EXPECT_GT(Peak(samples, 2 * RATE, 3 * RATE), 10000);
    // No step at a note's end or at the loop point: the last samples of each note are quiet.
    EXPECT_LT(Peak(samples, RATE - 10, RATE), 300);
    EXPECT_LT(Peak(samples, samples.size() - 10, samples.size()), 300);
    EXPECT_LT(std::abs(samples.front()), 300);
}

TEST(MelodyRenderer, RejectsMelodiesThatCannotBeRendered) {
    struct Case {
        const char* what;
        std::vector<Voice> voices;
        float tempo;
    };
    // Each entry breaks one rule and keeps the others; 128, for example, is one above the highest
    // MIDI pitch.
    const std::vector<Case> cases{
        {"no voice", {}, 90},
        {"voices of different lengths", {Voice{{{60, 1}}, 0.5f}, Voice{{{60, 2}}, 0.5f}}, 90},
        {"a note without length", {Voice{{{60, 0}}, 0.5f}}, 90},
        {"a pitch outside the MIDI range", {Voice{{{128, 1}}, 0.5f}}, 90},
        {"no tempo", {Voice{{{60, 1}}, 0.5f}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(RenderMelody("bad", c.voices, c.tempo, RATE), std::invalid_argument);
    }
}

TEST(AlohaOe, IsAnEightBarLoopThatNeverClipsAndIsRenderedOnce) {
    auto clip = AlohaOe();
    // The pointers are compared: the second call must return the same clip, not an equal one.
    EXPECT_EQ(clip, AlohaOe());
    EXPECT_EQ(clip->Name(), "alohaOe");
    ASSERT_TRUE(clip->LengthSeconds());
    EXPECT_NEAR(*clip->LengthSeconds(), 32 * 60.0 / 84, 0.001) << "32 beats at 84 a minute";
    const std::vector<int16_t>& samples = clip->Samples();
    // A peak below 32767 means that no sample reached the ceiling.
    EXPECT_LT(Peak(samples, 0, samples.size()), 32767);
    EXPECT_GT(Peak(samples, 0, samples.size()), 8000) << "loud enough to hear";
    EXPECT_LT(Peak(samples, samples.size() - 10, samples.size()), 300) << "loops without a click";
}

}  // namespace
}  // namespace frogjump::audio::testing
