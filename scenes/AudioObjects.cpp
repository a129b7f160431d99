/*
 * Builds the audio part of a scene in code: the manager with its two channels, the asset holder,
 * the autoplay object and the mute button. Components are linked by plain pointers to one another,
 * set right after creation. Each function adds new objects on every call and does not look for
 * existing ones.
 */
#include "scenes/AudioObjects.h"

#include "audio/AlohaOe.h"
#include "audio/AudioAsset.h"
#include "audio/AudioAutoPlay.h"
#include "audio/AudioManager.h"
#include "audio/AudioToggle.h"
#include "audio/MusicDucking.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/sound/AudioSource.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Toggle.h"
#include "scenes/AudioToggleIcons.h"
#include "scenes/UiElement.h"

namespace frogjump::scenes {

using namespace platform;

namespace {

// The channel is created in the manager's own scene and then parented to it, so each AudioSource
// sits on a separate child object.
AudioSource& AddChannel(GameObject& manager, std::string name) {
    GameObject& channel = manager.GetScene().CreateObject(std::move(name));
    channel.GetTransform().SetParent(&manager.GetTransform(), false);
    return channel.AddComponent<AudioSource>();
}

}  // namespace

void AddAudioSingletons(Scene& scene) {
    GameObject& managerObject = scene.CreateObject("AudioManager");
    auto& manager = managerObject.AddComponent<audio::AudioManager>();
    AudioSource& music = AddChannel(managerObject, "Music");
    // Only the music channel is told to loop; the sound channel keeps the AudioSource default.
    music.SetLoop(true);
    manager.musicAudioSource = &music;
    manager.soundAudioSource = &AddChannel(managerObject, "Sound");
    managerObject.AddComponent<audio::MusicDucking>();

    scene.CreateObject("AudioAsset").AddComponent<audio::AudioAsset>().alohaOe = audio::AlohaOe();
}

void AddAudioAutoPlay(Scene& scene) {
    scene.CreateObject("AudioAutoPlay").AddComponent<audio::AudioAutoPlay>();
}

GameObject& AddAudioToggle(GameObject& parent) {
    // The offsets run from -160 to -40 on both axes, a 120 by 120 square near the parent's
    // upper-right corner.
    GameObject& object =
        AddUiElement(parent, "AudioToggle", {1, 1}, {1, 1}, {-160, -160}, {-40, -40})
            .GetGameObject();
    object.AddComponent<Image>().color = Color{1, 1, 1, 0.8f};
    RectTransform& speaker = AddUiElement(object, "Speaker", {0, 0}, {1, 1}, {10, 10}, {-10, -10});
    auto& speakerImage = speaker.GetGameObject().AddComponent<Image>();
    speakerImage.sprite = SpeakerIcon();
    speakerImage.color = Color{0.15f, 0.15f, 0.15f, 1};
    // The stroke across the speaker while the sound is off.
    RectTransform& mark = AddUiElement(object, "Muted", {0, 0}, {1, 1}, {10, 10}, {-10, -10});
    // The stroke has the same anchors and offsets as the speaker, so the two images cover the same
    // area.
    auto& markImage = mark.GetGameObject().AddComponent<Image>();
    markImage.sprite = MutedStroke();
    markImage.color = Color{0.85f, 0.15f, 0.15f, 1};
    auto& toggle = object.AddComponent<Toggle>();
    // A Toggle enables its graphic while on, so here on means muted. The graphic belongs to the
    // child, so hiding it leaves the speaker and background drawn.
    toggle.graphic = &markImage;
    object.AddComponent<audio::AudioToggle>();
    return object;
}

}  // namespace frogjump::scenes
