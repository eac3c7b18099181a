// The music and CD path field: HOME/CLR puts back the opening text, CTRL+U clears, TAB
// completes a name from the file system (the list of candidates on a second TAB), and a
// long path shows its end.
#include "ui/path_field.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input_method/input_method.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_dir.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class PathFieldTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fep_reset();
    for (const char* folder : {"music/Album One", "music/Album Two", "music/Beat"})
      std::filesystem::create_directories(folder);
    std::ofstream("music/notes.txt") << "x";
  }
  // The field opened on `text`, the keys typed, then RETURN: the text it gave.
  std::string Edit(const std::string& text, const std::vector<KeyCode>& keys, int columns = 60) {
    for (KeyCode k : keys) device.PushKey(k);
    device.PushKey(key::RETURN);
    std::string edited = text;
    EXPECT_EQ(path_field_utf8(2, 3, columns, 4095, edited), key::RETURN);
    return edited;
  }
  test::TempWorkDir dir;
};

TEST_F(PathFieldTest, TheEditingKeys) {
  struct Case {
    const char* name;
    std::string opened;
    std::vector<KeyCode> keys;
    std::string result;
  };
  const Case cases[] = {
      {"home puts back the opening text", "/dev/cdrom", {key::BS, key::BS, 'x', key::HOME_CLR}, "/dev/cdrom"},
      {"home then typing goes in front", "cdrom", {key::BS, key::HOME_CLR, '/'}, "/cdrom"},
      {"ctrl+u clears", "/dev/cdrom", {key::CTRL_U, 'a'}, "a"},
      {"tab completes the one candidate", "music/B", {key::TAB}, "music/Beat/"},
      {"tab completes the common start", "music/A", {key::TAB}, "music/Album "},
      {"tab on a file", "music/no", {key::TAB}, "music/notes.txt"},
      {"tab with nothing to match", "music/zz", {key::TAB}, "music/zz"},
      {"second tab opens the list", "music/Album ", {key::TAB, key::TAB, key::DOWN, key::RETURN}, "music/Album Two/"},
      {"the list left with esc", "music/Album ", {key::TAB, key::TAB, key::ESC}, "music/Album "},
      {"tab before the end completes at the cursor", "music/B/x", {key::LEFT, key::LEFT, key::TAB}, "music/Beat//x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.script.clear();
    EXPECT_EQ(Edit(c.opened, c.keys), c.result);
  }
  EXPECT_TRUE(Shown("Album Two/"));  // the list showed its candidates
}

TEST_F(PathFieldTest, ALongPathShowsItsEndAndTheCursor) {
  const std::string path = "/a/very/long/folder/name/that/does/not/fit/in/the/field/at/all/disc.cue";
  Edit(path, {}, 20);
  EXPECT_EQ(Text(3, 2, 20), path.substr(path.size() - 19) + " ");
}

}  // namespace
}  // namespace velm
