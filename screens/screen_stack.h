#pragma once
// The screen as it stands, kept on the record store's screen stack and put back.
namespace velm {

// The screen kept on the stack: 0, or -1 after the error box (ten are kept already).
int PushScreen();
// The screen last kept put back: 0, or -1 after the error box (none is left).
int PopScreen();

}  // namespace velm
