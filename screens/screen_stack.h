#pragma once
// The screen as it stands, kept on the record store's screen stack and put back.
namespace velm {

// 0, or -1 after the error box (ten screens are kept already, or none is left).
int PushScreen();
int PopScreen();

}  // namespace velm
