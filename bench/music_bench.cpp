// Reading 1 000 audio files into records against TagLib alone opening the same files and
// reading their tags and properties, in the same run. The files are one FLAC tone copied
// and tagged here, each with its own title and track number, in one folder: the walk, the
// natural sort and the records are what the import adds to TagLib's own work.
#include <benchmark/benchmark.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "database/music_import.h"

namespace {

using velm::bench::Seconds;

std::vector<std::string> MakeFiles(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  const std::string tone = dir + "/tone.flac";
  if (std::system(("sox -n -r 44100 -c 1 -b 16 " + tone + " synth 1 sine 440 >/dev/null 2>&1").c_str()) != 0) return {};
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    const std::string path = dir + "/album/" + std::to_string(i + 1) + " - track.flac";
    std::filesystem::create_directories(dir + "/album");
    std::filesystem::copy_file(tone, path, std::filesystem::copy_options::overwrite_existing);
    TagLib::FileRef f(path.c_str());
    f.tag()->setTitle(("Track " + std::to_string(i + 1)).c_str());
    f.tag()->setArtist("Band");
    f.tag()->setAlbum("Album");
    f.tag()->setTrack(static_cast<unsigned>(i % 99 + 1));
    f.save();
    files.push_back(path);
  }
  std::filesystem::remove(tone);
  return files;
}

void BM_MusicImportAgainstTagLib(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("velm-music-" + std::to_string(getpid()));
  const std::vector<std::string> files = MakeFiles(dir, 1000);
  if (files.size() != 1000) {
    state.SkipWithError("could not make the files");
    return;
  }
  double import = 0, baseline = 0;
  size_t records = 0;
  for (auto _ : state) {
    const double t0 = Seconds();
    velm::MusicImport m;
    velm::ReadAudioFiles(dir + "/album", &m);
    const double t1 = Seconds();
    int seconds = 0;
    for (const std::string& path : files) {
      TagLib::FileRef f(path.c_str(), true, TagLib::AudioProperties::Accurate);
      if (f.isNull() || !f.audioProperties()) continue;
      seconds += f.audioProperties()->lengthInMilliseconds();
      benchmark::DoNotOptimize(f.file()->properties());
    }
    const double t2 = Seconds();
    benchmark::DoNotOptimize(seconds);
    records = m.records.size();
    import += t1 - t0;
    baseline += t2 - t1;
  }
  state.counters["records"] = static_cast<double>(records);
  velm::bench::ReportAgainstBaseline(state, "import", import, "taglib", baseline);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MusicImportAgainstTagLib)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
