// The browser's side of WebAudioDevice: one AudioContext, resumed by the player's first
// activation of the page (browsers keep a page silent until then), a gain node per channel,
// buffer sources for the sounds.
mergeInto(LibraryManager.library, {
  $frogjumpAudio: { context: null, buffers: {}, channels: {} },

  $frogjumpAudioContext__deps: ['$frogjumpAudio'],
  $frogjumpAudioContext: function () {
    if (!frogjumpAudio.context) {
      var Context = window.AudioContext || window.webkitAudioContext;
      frogjumpAudio.context = new Context();
      // A touch or a press is no activation until it lifts (a press may become a scroll):
      // the release, the touch's end, the click or a key are.
      var activations = ['pointerup', 'touchend', 'click', 'keydown'];
      var unlock = function () {
        frogjumpAudio.context.resume().then(function () {
          if (frogjumpAudio.context.state !== 'running') return;
          activations.forEach(function (name) {
            window.removeEventListener(name, unlock, true);
          });
        }, function (error) {
          console.warn('The sound stays off until the next touch: ' + error);
        });
      };
      activations.forEach(function (name) { window.addEventListener(name, unlock, true); });
      // For scripts that drive the page, such as its tests.
      Module['audioState'] = function () { return frogjumpAudio.context.state; };
    }
    return frogjumpAudio.context;
  },

  $frogjumpAudioChannel__deps: ['$frogjumpAudio', '$frogjumpAudioContext'],
  $frogjumpAudioChannel: function (id) {
    var channel = frogjumpAudio.channels[id];
    if (!channel) {
      var context = frogjumpAudioContext();
      var gain = context.createGain();
      gain.connect(context.destination);
      channel = { gain: gain, main: null, sources: new Set() };
      frogjumpAudio.channels[id] = channel;
    }
    return channel;
  },

  frogjump_audio_buffer__deps: ['$frogjumpAudio', '$frogjumpAudioContext'],
  frogjump_audio_buffer: function (id, samples, frames, rate, channels) {
    var buffer = frogjumpAudioContext().createBuffer(channels, frames, rate);
    for (var c = 0; c < channels; c++) {
      var data = buffer.getChannelData(c);
      for (var i = 0; i < frames; i++) {
        data[i] = HEAP16[(samples >> 1) + i * channels + c] / 32768;
      }
    }
    frogjumpAudio.buffers[id] = buffer;
  },

  frogjump_audio_start__deps: ['$frogjumpAudio', '$frogjumpAudioChannel'],
  frogjump_audio_start: function (id, buffer, volume, mute, loop, pitch, main) {
    var channel = frogjumpAudioChannel(id);
    channel.gain.gain.value = mute ? 0 : volume;
    var source = channel.gain.context.createBufferSource();
    source.buffer = frogjumpAudio.buffers[buffer];
    source.loop = loop !== 0;
    source.playbackRate.value = pitch;
    source.connect(channel.gain);
    source.onended = function () {
      channel.sources.delete(source);
      if (channel.main === source) channel.main = null;
    };
    if (main) {
      if (channel.main) channel.main.stop();
      channel.main = source;
    }
    channel.sources.add(source);
    source.start();
  },

  frogjump_audio_stop__deps: ['$frogjumpAudio'],
  frogjump_audio_stop: function (id) {
    var channel = frogjumpAudio.channels[id];
    if (!channel) return;
    channel.sources.forEach(function (source) { source.stop(); });
    channel.sources.clear();
    channel.main = null;
  },

  frogjump_audio_apply__deps: ['$frogjumpAudio'],
  frogjump_audio_apply: function (id, volume, mute, loop, pitch) {
    var channel = frogjumpAudio.channels[id];
    if (!channel) return;
    channel.gain.gain.value = mute ? 0 : volume;
    channel.sources.forEach(function (source) { source.playbackRate.value = pitch; });
    if (channel.main) channel.main.loop = loop !== 0;
  },

  frogjump_audio_is_playing__deps: ['$frogjumpAudio'],
  frogjump_audio_is_playing: function (id) {
    var channel = frogjumpAudio.channels[id];
    return channel && channel.main ? 1 : 0;
  },
});
