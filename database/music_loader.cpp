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
  if (g_sources) {
    if (error) error->clear();
    return g_sources;
  }
  return ProgramModuleTable<MusicSources>("velm-music.so", "velm_music_sources", error);
}

}  // namespace velm
