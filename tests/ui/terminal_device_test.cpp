#include "ui/console/terminal_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "ui/console.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm::terminal {
namespace {

// A TerminalDevice on a pseudo-terminal of 80 x 25, with the other end read here.
class TerminalDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    out = fdopen(dup(slave), "w");
    device = std::make_unique<TerminalDevice>(slave, out, "xterm-256color");
    console_attach(device.get());
    device->Start();
    Drain();
  }
  void TearDown() override {
    device->End();
    console_attach(nullptr);
    device.reset();
    fclose(out);
    close(slave);
    close(master);
  }
  std::string Drain() {
    std::string s;
    char buffer[4096];
    for (;;) {
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      s.append(buffer, static_cast<size_t>(n));
    }
    return s;
  }
  int master = -1, slave = -1;
  std::FILE* out = nullptr;
  std::unique_ptr<TerminalDevice> device;
};

TEST_F(TerminalDeviceTest, OnlyChangedCellsAreWritten) {
  for (int row = 1; row < 24; ++row) {
    set_cursor(0, row);
    put_text("ABCDEFGHIJ 漢字かな ABCDEFGHIJ 漢字かな ABCDEFGHIJ 漢字かな ABCDEFGHIJ"_sj);
  }
  console_flush();
  std::string full = Drain();
  EXPECT_GT(full.size(), 1500u);

  console_flush();
  EXPECT_EQ(Drain().size(), 0u);  // nothing changed: nothing sent

  paint_rect(2, 5, 60, 1, 0xC5);  // a highlight bar moves onto row 5
  console_flush();
  std::string bar = Drain();
  EXPECT_GT(bar.size(), 0u);
  EXPECT_LT(bar.size(), 400u);
  EXPECT_NE(bar.find("\xe6\xbc\xa2"), std::string::npos);  // the row's text is redrawn in UTF-8
}

TEST_F(TerminalDeviceTest, KeysFromTheTerminal) {
  ASSERT_EQ(write(master, "\x1b[A" "\xe6\xbc\xa2" "\x1b[1;2P", 13), 13);
  EXPECT_EQ(read_key(0), key::UP);
  EXPECT_EQ(read_key(0), 0x8A);
  EXPECT_EQ(read_key(0), 0xBF);
  EXPECT_EQ(read_key(0), key::SHIFT_F1);
  EXPECT_EQ(shift_pressed(shift::SHIFT), 1);
  EXPECT_EQ(read_key(1), 0);
  // A lone ESC is the ESC key once the short wait for a sequence is over.
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  EXPECT_EQ(read_key(0), key::ESC);
}

TEST_F(TerminalDeviceTest, TooSmallTerminalShowsANoticeAndDropsKeys) {
  struct winsize ws {};
  ws.ws_row = 20;
  ws.ws_col = 60;
  ioctl(master, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the foreground group
  raise(SIGWINCH);
  ASSERT_EQ(write(master, "a", 1), 1);
  KeyQueue keys;
  EXPECT_FALSE(device->FetchKeys(200, &keys));
  EXPECT_NE(Drain().find("80 x 25"), std::string::npos);
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &ws);
  raise(SIGWINCH);
  ASSERT_EQ(write(master, "b", 1), 1);
  ASSERT_TRUE(device->FetchKeys(1000, &keys));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].byte, 'b');
}

}  // namespace
}  // namespace velm::terminal
