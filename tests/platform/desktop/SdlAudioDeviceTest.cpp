/*
 * Plays generated and missing sounds through the SDL audio device and asks each channel whether
 * its main sound is running. No test waits for a sound to end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/frontend/desktop/SdlAudioDevice.h"

namespace frogjump::platform::test {
namespace {

// Makes a mono sine at 22050 samples a second. A step of 0.1 radians per sample is a tone of about
// 351 Hz, and 30 seconds are 661,500 samples, long enough not to run out during a test.
std::shared_ptr<const AudioClip> Tone(float seconds) {
    std::vector<int16_t> samples(static_cast<size_t>(22050 * seconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(8000 * std::sin(static_cast<float>(i) * 0.1f));
    }
    return AudioClip::FromSamples("tone", std::move(samples), 22050, 1);
}

// Runs on SDL's dummy output (see with-xvfb), which plays in real time without a sound card.
TEST(SdlAudioDeviceTest, ChannelsPlayStopAndReplaceTheirMainSound) {
    SdlAudioDevice device;
    auto clip = Tone(30);
    ChannelSettings looping{0.5f, false, true, 1.5f};
    device.Play(1, clip, looping);
    device.PlayOneShot(2, clip, {});
    EXPECT_TRUE(device.IsPlaying(1));
    EXPECT_FALSE(device.IsPlaying(2)) << "one-shots are not the main sound";
    device.Apply(1, {0.2f, true, true, 1.5f});
    EXPECT_TRUE(device.IsPlaying(1)) << "muting does not stop";
    // The channel is still busy, so this replaces its sound without a stop in between.
    device.Play(1, Tone(30), looping);
    EXPECT_TRUE(device.IsPlaying(1));
    device.Stop(1);
    EXPECT_FALSE(device.IsPlaying(1));
    EXPECT_FALSE(device.IsPlaying(3));
}

TEST(SdlAudioDeviceTest, AMissingSoundFileWarnsAndPlaysNothing) {
    SdlAudioDevice device;
    // Play must return normally here, leaving the channel idle.
    device.Play(1, AudioClip::FromResource("missing", "/no/such/sound.ogg"), {});
    EXPECT_FALSE(device.IsPlaying(1));
}

}  // namespace
}  // namespace frogjump::platform::test
