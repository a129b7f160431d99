#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sound/AudioClip.h"

namespace frogjump::audio {

// One note of a written melody: a MIDI note number (60 is middle C), or REST, for a number of
// beats.
struct Note {
    static constexpr int REST = -1;

    int pitch;
    float beats;
};

// One line of notes, mixed at `gain` (0..1).
struct Voice {
    std::vector<Note> notes;
    float gain;
};

// Renders voices of equal length into a mono clip with a soft plucked tone. Every note fades out
// before it ends, so the clip loops without a click. Fails with std::invalid_argument on no
// voices, voices of different lengths, a note that is not positive in length or outside the
// MIDI range, or a tempo or rate that is not positive.
std::shared_ptr<const platform::AudioClip> RenderMelody(std::string name,
                                                        const std::vector<Voice>& voices,
                                                        float beatsPerMinute, int sampleRate);

}  // namespace frogjump::audio
