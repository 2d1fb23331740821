/*
 * Stores clips under their names; adding a name again replaces the entry, and an unknown name
 * finds null.
 */
#include "platform/audio/audio_clip.h"

namespace zv {

AudioClipPtr AudioClips::Add(AudioClip clip) {
  // Copied first, because the move below may empty clip.name.
  std::string name = clip.name;
  auto ptr = std::make_shared<const AudioClip>(std::move(clip));
  clips_[name] = ptr;
  return ptr;
}

AudioClipPtr AudioClips::Find(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

}  // namespace zv
