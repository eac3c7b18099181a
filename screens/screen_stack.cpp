/*
 * Copies the console grid into two byte planes of the record store and back. A push fills the
 * planes before the store stacks them; a pop has the store unstack first and touches the grid only
 * when that succeeded, so a failed pop leaves the screen as it was.
 */
#include "screens/screen_stack.h"

#include "core/cd_record.h"
#include "storage/record_store.h"
#include "ui/console.h"

namespace velm {
namespace {

// Both planes hold two bytes a cell; a changed grid size must stop the build before the loops run
// past them.
static_assert(sizeof RecordStoreState::screenCharacters == 2 * SCREEN_ROWS * SCREEN_COLUMNS);
static_assert(sizeof RecordStoreState::screenAttributes == 2 * SCREEN_ROWS * SCREEN_COLUMNS);

void ScreenToPlanes() {
  RecordStoreState& store = record_store();
  const ScreenGrid& g = console_state().screen;
  for (int i = 0; i < SCREEN_ROWS * SCREEN_COLUMNS; ++i) {
    const Cell& c = g.cells[i / SCREEN_COLUMNS][i % SCREEN_COLUMNS];
    PutLe16(store.screenCharacters + 2 * i, static_cast<int16_t>(c.code));
    store.screenAttributes[2 * i] = c.attribute;
    store.screenAttributes[2 * i + 1] = c.half;
  }
}

void PlanesToScreen() {
  const RecordStoreState& store = record_store();
  ScreenGrid& g = console_state().screen;
  for (int i = 0; i < SCREEN_ROWS * SCREEN_COLUMNS; ++i) {
    Cell& c = g.cells[i / SCREEN_COLUMNS][i % SCREEN_COLUMNS];
    c.code = static_cast<uint16_t>(GetLe16(store.screenCharacters + 2 * i));
    c.attribute = store.screenAttributes[2 * i];
    // A byte above RIGHT names no half, so it reads as WHOLE.
    uint8_t half = store.screenAttributes[2 * i + 1];
    c.half = half <= Cell::RIGHT ? static_cast<Cell::Half>(half) : Cell::WHOLE;
  }
}

}  // namespace

int PushScreen() {
  ScreenToPlanes();
  return PushScreenPlanes();
}

int PopScreen() {
  if (PopScreenPlanes() != 0) return -1;
  PlanesToScreen();
  return 0;
}

}  // namespace velm
