// What paging through the full database list (10 000 records, D = 20) sends to a
// terminal: the bytes of one cursor move against the bytes of repainting just the two rows
// it concerns, and the bytes of one ROLL UP against repainting the whole list window,
// both measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "screens/list_view.h"
#include "storage/data_file.h"
#include "storage/record_store.h"
#include "storage/system_control.h"
#include "ui/console.h"
#include "ui/console/terminal_device.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace {

using velm::bench::Drain;
using velm::bench::Seconds;

// Owns a pseudo-terminal, the device attached to the console and an open list view over 10 000
// filled records, so a benchmark can drive the list and count what reaches the terminal. Member
// order matters: master is copied from pty, so pty must be declared first, and it is also
// destroyed last, after the device that uses its descriptors.
struct FullList {
  velm::bench::Pty pty;
  int master = pty.master;
  std::unique_ptr<velm::terminal::TerminalDevice> device;
  velm::ListView view;

  FullList() {
    device = std::make_unique<velm::terminal::TerminalDevice>(pty.slave, pty.out, "xterm-256color");
    velm::console_attach(device.get());
    device->Start();
    velm::bench::PrepareStore(20, false);
    for (int i = 0; i < 10000; ++i) {
      velm::CdRecord r;
      velm::ClearRecord(&r);
      std::snprintf(r.barcode, sizeof r.barcode, "49%05d", i);
      std::snprintf(r.title, sizeof r.title, "タイトル %05d の曲"_sj, i);
      std::snprintf(r.artist, sizeof r.artist, "アーチスト %d"_sj, i % 97);
      // Times cycle through 180 to 419 seconds: record 250 gets 180 + 10 = 190.
      r.time = 180 + i % 240;
      r.trackCount = 12;
      r.trackPosition = static_cast<int16_t>(1 + i % 12);
      r.inUse = 1;
      velm::PutListRecord(velm::DATA, i, r);
    }
    view = velm::make_list_view(velm::DATA, velm::ROWS_DATABASE_WIDE, 0, 3, 78, 18, "CDﾃﾞｰﾀ"_sj);
    view.count = velm::ListCapacity(velm::DATA);
    velm::list_open(view);
    velm::console_flush();
    // The opening paint is drained and its size dropped, so the first measured step counts only
    // its own bytes.
    Drain(master);
  }
  // The console is detached before the member destructors run, so it never keeps a pointer to a
  // destroyed device.
  ~FullList() {
    device->End();
    velm::console_attach(nullptr);
    velm::ReleaseRecordStore(9);
  }
  // Sends the pending screen changes and returns how many bytes arrived at the master side since
  // the last drain.
  size_t Flush() {
    velm::console_flush();
    return Drain(master);
  }
  // The bytes of painting rows of the list afresh: they are blanked and sent first, then
  // drawn again.
  size_t RepaintRows(int firstVisible, int count) {
    // The blanking needs its own flush, whose size is ignored. Sharing one flush with the redraw,
    // the two could cancel out and leave little to count.
    for (int i = 0; i < count; ++i) velm::clear_rect(1, view.window.row + 2 + firstVisible + i, 76, 1, ' ');
    Flush();
    for (int i = 0; i < count; ++i) velm::list_draw_row(view, firstVisible + i);
    return Flush();
  }
};

void BM_CursorMoveBytes(benchmark::State& state) {
  FullList list;
  size_t moves = 0, repaints = 0, n = 0;
  bool down = true;
  for (auto _ : state) {
    const int from = list.view.window.cursorRow;
    // The direction is turned before the move, at the first and last visible rows, so the cursor
    // bounces inside the window and the list does not have to scroll.
    if (from == 0) down = true;
    if (from == velm::visible_rows(list.view) - 1) down = false;
    velm::list_move(list.view, down ? velm::key::DOWN : velm::key::UP);
    moves += list.Flush();
    const int to = list.view.window.cursorRow;
    // The lower index names the upper of the two rows: a move from 5 to 4 repaints 4 and 5. The
    // same content is redrawn, so the next move starts from a complete screen.
    repaints += list.RepaintRows(std::min(from, to), 2);
    ++n;
  }
  state.counters["move_bytes"] = static_cast<double>(moves) / static_cast<double>(n);
  state.counters["two_row_repaint_bytes"] = static_cast<double>(repaints) / static_cast<double>(n);
  state.counters["ratio"] = repaints ? static_cast<double>(moves) / static_cast<double>(repaints) : 0;
}
BENCHMARK(BM_CursorMoveBytes)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_RollUpBytes(benchmark::State& state) {
  FullList list;
  size_t rolls = 0, repaints = 0, n = 0;
  for (auto _ : state) {
    velm::list_move(list.view, velm::key::ROLL_UP);
    rolls += list.Flush();
    // Runs after the roll's bytes are counted, and repaints the rows now in view.
    repaints += list.RepaintRows(0, velm::visible_rows(list.view));
    ++n;
  }
  state.counters["roll_up_bytes"] = static_cast<double>(rolls) / static_cast<double>(n);
  state.counters["list_repaint_bytes"] = static_cast<double>(repaints) / static_cast<double>(n);
  state.counters["ratio"] = repaints ? static_cast<double>(rolls) / static_cast<double>(repaints) : 0;
}
BENCHMARK(BM_RollUpBytes)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
