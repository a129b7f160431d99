/*
 * Checks AudioSource by what it sends to an AudioRecorder, which stands in for a sound device when
 * running headless. A source plays a main clip and overlapping one-shots on its own channel. The
 * tests step the driver to move time on, then look at the recorder's event history or at the
 * sounds still audible. The last few tests cover how AudioClip validates its input and reports its
 * length.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/services/Log.h"
#include "platform/sound/AudioRecorder.h"
#include "platform/sound/AudioSource.h"

namespace frogjump::platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

// At one sample per millisecond the clips stay small and their lengths are easy to work out.
constexpr int SAMPLE_RATE = 1000;

std::shared_ptr<const AudioClip> ClipOfSeconds(const std::string& name, double seconds) {
    // Half a second gives 500 samples. The cast drops any fraction of a sample.
    std::vector<int16_t> samples(static_cast<size_t>(seconds * SAMPLE_RATE), 100);
    return AudioClip::FromSamples(name, std::move(samples), SAMPLE_RATE, 1);
}

std::vector<std::string> ClipNames(const std::vector<RecordedSound>& sounds) {
    std::vector<std::string> names;
    for (const RecordedSound& sound : sounds) {
        names.push_back(sound.clip->Name());
    }
    return names;
}

class AudioSourceTest : public ::testing::Test {
  protected:
    AudioSource& CreateSource(const std::string& name) {
        return GameObject::Create(name).AddComponent<AudioSource>();
    }
    // Copies the history and removes other channels' events, leaving the source's own in the order
    // recorded.
    std::vector<AudioEvent> EventsOf(const AudioSource& source) const {
        std::vector<AudioEvent> events(recorder.Events().begin(), recorder.Events().end());
        std::erase_if(events,
                      [&](const AudioEvent& event) { return event.channel != source.Channel(); });
        return events;
    }

    // Declared first because the driver and the recorder reference are both initialised from it.
    // The cast to a reference throws if the runtime's audio output is of another type.
    Runtime runtime;
    HeadlessDriver driver{runtime};
    // Headless runs play into the recorder unless a front end sets another output.
    AudioRecorder& recorder = dynamic_cast<AudioRecorder&>(runtime.GetAudio());
};

TEST_F(AudioSourceTest, PlayAndStopReachTheDeviceWithTheChannelsSettings) {
    AudioSource& source = CreateSource("music");
    source.SetClip(ClipOfSeconds("theme", 2));
    source.SetVolume(0.4f);
    source.SetMute(true);
    source.SetLoop(true);
    source.SetPitch(1.5f);
    // The settings are made before Play and must arrive with the Play event itself, not in a later
    // update.
    ChannelSettings expected{.volume = 0.4f, .mute = true, .loop = true, .pitch = 1.5f};

    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    driver.StepSeconds(1);
    source.Stop();

    std::vector<AudioEvent> events = EventsOf(source);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AudioEvent::Kind::Play);
    EXPECT_EQ(events[0].clipName, "theme");
    EXPECT_EQ(events[0].settings, expected);
    EXPECT_EQ(events[1].kind, AudioEvent::Kind::Stop);
    // The event carries the stepped time, so Stop is stamped no earlier than the second that was
    // played.
    EXPECT_GE(events[1].time, 1.0);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(recorder.Audible().empty());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndLeaveTheMusicOnAnotherChannelPlaying) {
    AudioSource& music = CreateSource("music");
    music.SetClip(ClipOfSeconds("theme", 1));
    music.SetLoop(true);
    AudioSource& sound = CreateSource("sound");
    sound.SetPitch(1.25f);
    sound.SetVolume(0.5f);
    music.Play();

    sound.PlayOneShot(ClipOfSeconds("jump", 0.5));
    driver.StepSeconds(0.1f);
    sound.PlayOneShot(ClipOfSeconds("land", 0.5));

    // The sounds are listed in the order they started, across channels.
    EXPECT_THAT(ClipNames(recorder.Audible()), ElementsAre("theme", "jump", "land"));
    for (const RecordedSound& shot : recorder.Audible(sound.Channel())) {
        EXPECT_TRUE(shot.oneShot);
        EXPECT_EQ(shot.settings.pitch, 1.25f);
        EXPECT_EQ(shot.settings.volume, 0.5f);
    }
    EXPECT_FALSE(sound.IsPlaying()) << "one-shots are not the channel's main sound";

    // At pitch 1.25 the half-second clips last 0.4 s; the looping theme outlives its length.
    driver.StepSeconds(0.35f);
    // At 0.45 s, jump has ended at 0.4 s, but land began at 0.1 s and lasts until 0.5 s.
    EXPECT_THAT(ClipNames(recorder.Audible()), ElementsAre("theme", "land"));
    driver.StepSeconds(1.5f);
    EXPECT_THAT(ClipNames(recorder.Audible()), ElementsAre("theme"));
    EXPECT_TRUE(music.IsPlaying());
    // Looping happens within one Play event; no new event is recorded when the clip starts over.
    EXPECT_THAT(EventsOf(music), ElementsAre(Field(&AudioEvent::kind, AudioEvent::Kind::Play)));
}

TEST_F(AudioSourceTest, PlayRestartsTheMainSoundButKeepsOneShotsOfTheChannel) {
    AudioSource& source = CreateSource("channel");
    source.SetClip(ClipOfSeconds("theme", 1));
    source.PlayOneShot(ClipOfSeconds("chime", 1));
    source.Play();
    driver.StepSeconds(0.5f);
    source.Play();

    std::vector<RecordedSound> audible = recorder.Audible(source.Channel());
    // The restarted theme now comes after the chime, and the earlier theme is gone rather than
    // overlapping.
    EXPECT_THAT(ClipNames(audible), ElementsAre("chime", "theme"));
    EXPECT_GE(audible[1].startTime, 0.5) << "the second Play starts the clip again";

    // The restarted clip ends one second after the restart, not after the first start.
    driver.StepSeconds(0.6f);
    // The time is now about 1.1 s. Counting from the first start, the clip would have ended at 1.0
    // s; counting from the restart, it ends at 1.5 s.
    EXPECT_TRUE(source.IsPlaying());
    driver.StepSeconds(0.5f);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, StopSilencesTheChannelsOneShotsToo) {
    AudioSource& source = CreateSource("channel");
    AudioSource& other = CreateSource("other");
    source.PlayOneShot(ClipOfSeconds("a", 5));
    source.PlayOneShot(ClipOfSeconds("b", 5));
    other.PlayOneShot(ClipOfSeconds("c", 5));
    // Neither one-shot is the main sound, yet both end, while the other channel is untouched.
    source.Stop();
    EXPECT_THAT(ClipNames(recorder.Audible()), ElementsAre("c"));
}

TEST_F(AudioSourceTest, ChangedSettingsReachSoundsAlreadyPlaying) {
    AudioSource& source = CreateSource("music");
    source.SetClip(ClipOfSeconds("theme", 5));
    source.Play();
    source.PlayOneShot(ClipOfSeconds("chime", 5));
    // Set after both sounds have started, so the values can reach them only through an update to
    // the channel.
    source.SetMute(true);
    source.SetVolume(0.25f);

    for (const RecordedSound& sound : recorder.Audible(source.Channel())) {
        EXPECT_TRUE(sound.settings.mute) << sound.clip->Name();
        EXPECT_EQ(sound.settings.volume, 0.25f) << sound.clip->Name();
    }
    EXPECT_EQ(EventsOf(source).back().kind, AudioEvent::Kind::Apply);
    EXPECT_TRUE(source.IsPlaying()) << "muting does not stop";
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheSourceSilencesIt) {
    AudioSource& disabled = CreateSource("disabled");
    AudioSource& destroyed = CreateSource("destroyed");
    for (AudioSource* source : {&disabled, &destroyed}) {
        source->SetClip(ClipOfSeconds("theme", 5));
        source->Play();
    }
    disabled.SetEnabled(false);
    Destroy(destroyed.GetGameObject());
    // The check follows a full frame, so both sources must be silent by the end of it.
    driver.Step();
    EXPECT_TRUE(recorder.Audible().empty());

    LogCapture log;
    // Playing on a disabled source is reported as a warning and ignored, not thrown as an error.
    disabled.Play();
    EXPECT_TRUE(recorder.Audible().empty());
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning,
                     "AudioSource on 'disabled' cannot play while it is disabled or inactive"));
}

TEST_F(AudioSourceTest, PlayingWithoutAClipWarnsAndPlaysNothing) {
    AudioSource& source = CreateSource("empty");
    LogCapture log;
    source.Play();
    // A null clip is accepted as an argument and handled like the missing main clip: one warning
    // and no event.
    source.PlayOneShot(nullptr);
    EXPECT_TRUE(recorder.Events().empty());
    EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 2u);
}

TEST_F(AudioSourceTest, VolumeIsClampedAndBadValuesChangeNothing) {
    AudioSource& source = CreateSource("channel");
    source.SetVolume(1.5f);
    EXPECT_EQ(source.Volume(), 1.0f);
    source.SetVolume(-0.5f);
    EXPECT_EQ(source.Volume(), 0.0f);

    // Known good values are set first, so the checks at the end can tell a refused call from one
    // that changed something.
    source.SetVolume(0.3f);
    source.SetPitch(0.75f);
    constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
    constexpr float INFINITE = std::numeric_limits<float>::infinity();
    // NaN has no place in an ordering, so it cannot be clamped to either end and is refused
    // instead.
    EXPECT_THROW(source.SetVolume(NOT_A_NUMBER), std::invalid_argument);
    // Playing time is the clip length divided by the pitch, so zero would never finish.
    for (float pitch : {0.0f, -1.0f, NOT_A_NUMBER, INFINITE}) {
        EXPECT_THROW(source.SetPitch(pitch), std::invalid_argument) << pitch;
    }
    EXPECT_EQ(source.Volume(), 0.3f);
    EXPECT_EQ(source.Pitch(), 0.75f);
}

TEST_F(AudioSourceTest, ACopyKeepsTheSettingsOnAChannelOfItsOwn) {
    AudioSource& original = CreateSource("music");
    original.SetClip(ClipOfSeconds("theme", 5));
    original.SetVolume(0.6f);
    original.SetLoop(true);
    // The original is already playing when it is copied, which makes the check on the copy's
    // silence meaningful.
    original.Play();

    AudioSource& copy =
        *GameObject::Instantiate(original.GetGameObject()).GetComponent<AudioSource>();
    EXPECT_EQ(copy.Clip(), original.Clip());
    EXPECT_EQ(copy.GetSettings(), original.GetSettings());
    EXPECT_NE(copy.Channel(), original.Channel());
    EXPECT_FALSE(copy.IsPlaying()) << "a copy does not inherit what the original plays";

    // With a shared channel this would also have stopped the original.
    copy.Stop();
    EXPECT_TRUE(original.IsPlaying());
}

TEST_F(AudioSourceTest, TheRecorderKeepsTheLatestEventsOnly) {
    AudioSource& source = CreateSource("channel");
    source.PlayOneShot(ClipOfSeconds("first", 1));
    // The volume alternates so that consecutive calls never set the same value. With one event for
    // each change, the history overflows and the first one-shot is pushed out.
    for (size_t i = 0; i < AudioRecorder::MAX_EVENTS; ++i) {
        source.SetVolume(i % 2 == 0 ? 0.5f : 1.0f);
    }
    source.PlayOneShot(ClipOfSeconds("last", 1));
    ASSERT_EQ(recorder.Events().size(), AudioRecorder::MAX_EVENTS);
    EXPECT_EQ(recorder.Events().front().kind, AudioEvent::Kind::Apply) << "the oldest went";
    EXPECT_EQ(recorder.Events().back().clipName, "last");
}

TEST(AudioClipTest, InMemoryClipKnowsItsLength) {
    // 44100 samples over two channels make 22050 frames, which at 22050 frames per second last one
    // second.
    auto clip = AudioClip::FromSamples("stereo", std::vector<int16_t>(44100, 0), 22050, 2);
    EXPECT_TRUE(clip->HasSamples());
    EXPECT_EQ(clip->Name(), "stereo");
    EXPECT_DOUBLE_EQ(clip->LengthSeconds().value(), 1.0);
}

TEST(AudioClipTest, MalformedSampleBuffersAreRefused) {
    struct Case {
        const char* why;
        std::vector<int16_t> samples;
        int sampleRate;
        int channels;
    };
    // Apart from the empty buffer, the samples suit the point being tested: five samples form one
    // whole five-channel frame, so the channel count is what gets refused. Three samples do not
    // divide into stereo frames.
    for (const Case& bad :
         {Case{"no samples", {}, 44100, 1}, Case{"zero sample rate", {1, 2}, 0, 1},
          Case{"five channels", {1, 2, 3, 4, 5}, 44100, 5},
          Case{"half a stereo frame", {1, 2, 3}, 44100, 2}}) {
        EXPECT_THROW(AudioClip::FromSamples("bad", bad.samples, bad.sampleRate, bad.channels),
                     std::invalid_argument)
            << bad.why;
    }
    EXPECT_THROW(AudioClip::FromResource("bad", ""), std::invalid_argument);
}

TEST_F(AudioSourceTest, AResourceClipPlaysUntilStoppedHeadless) {
    AudioSource& source = CreateSource("channel");
    // A resource clip is given by path and its length is unknown here, so the recorder cannot work
    // out when it ends.
    source.SetClip(AudioClip::FromResource("theme", "Audio/theme.ogg"));
    source.Play();
    source.PlayOneShot(AudioClip::FromResource("jump", "Audio/jump.wav"));
    // The one-shot is still recorded as an event, even though it is left out of the audible sounds
    // below.
    EXPECT_EQ(recorder.Events().back().clipName, "jump");
    EXPECT_THAT(ClipNames(recorder.Audible()), ElementsAre("theme"))
        << "a one-shot of unknown length would never end";
    driver.StepSeconds(60);
    EXPECT_TRUE(source.IsPlaying()) << "its length is known only once decoded";
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
}

}  // namespace
}  // namespace frogjump::platform::testing
