// Loads the music module the first time an import runs.
#include <string>

#include "core/program_module.h"
#include "database/music_sources.h"

namespace velm {

const MusicSources* LoadMusicSources(std::string* error) {
  static const MusicSources* sources = nullptr;
  static std::string failure;
  if (!sources && failure.empty()) {
    using Entry = const MusicSources* (*)();
    if (auto entry = reinterpret_cast<Entry>(ProgramModuleSymbol("velm-music.so", "velm_music_sources", &failure)))
      sources = entry();
  }
  if (error) *error = failure;
  return sources;
}

}  // namespace velm
