#pragma once

namespace frogjump::scenes {

// Registers the UI overlay templates: the message box at "Prefab/UI/MessageBox" and the loading
// indicator at "Prefab/UI/LoadingIndicator". Call once at start-up, before any scene loads.
void RegisterUiTemplates();

}  // namespace frogjump::scenes
