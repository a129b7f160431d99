#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace frogjump::platform {

// A named piece of sound. Either decoded PCM held in memory (generated music, tests) or a
// resource path that the front end decodes itself. Clips never change once made, so channels
// and the front end share them freely.
class AudioClip {
  public:
    // Interleaved signed 16-bit samples; `channels` is 1 (mono) or 2 (stereo). Fails with
    // std::invalid_argument on an empty buffer, a bad rate or channel count, or a partial frame.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name,
                                                        std::vector<int16_t> samples,
                                                        int sampleRate, int channels);
    // A clip the front end loads from the resource path (a WAV or OGG file).
    static std::shared_ptr<const AudioClip> FromResource(std::string name, std::string path);

    const std::string& Name() const { return _name; }
    bool HasSamples() const { return !_samples.empty(); }
    const std::vector<int16_t>& Samples() const { return _samples; }
    int SampleRate() const { return _sampleRate; }
    int Channels() const { return _channels; }
    // Empty for in-memory clips.
    const std::string& ResourcePath() const { return _resourcePath; }
    // Known for in-memory clips only; a resource clip's length is known once decoded.
    std::optional<double> LengthSeconds() const;

  private:
    AudioClip() = default;

    std::string _name;
    std::vector<int16_t> _samples;
    int _sampleRate = 0;
    int _channels = 0;
    std::string _resourcePath;
};

}  // namespace frogjump::platform
