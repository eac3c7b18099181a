// Loads the music module the first time an import runs.
#include <string>

#include "core/program_module.h"
#include "database/music_sources.h"

namespace velm {

namespace {
const MusicSources* g_sources = nullptr;
}  // namespace

void UseMusicSources(const MusicSources* sources) { g_sources = sources; }

const MusicSources* LoadMusicSources(std::string* error) {
  const MusicSources*& sources = g_sources;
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
