/*
 * Points both printer targets at memory buffers for the length of one test, so that printing code
 * runs without a device and the test reads the bytes back from the same global targets. Set-up
 * follows the database's and tear-down runs before it, in mirror order. Both reset the list
 * printer and the targets, so nothing set there passes from one test to the next.
 */
#pragma once
// Printers that collect their bytes in memory, over a record store and the settings.

#include <string>

#include "print/list_printer.h"
#include "print/printer_target.h"
#include "tests/database/database_fixture.h"

namespace velm::test {

class PrintTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    ResetListPrinterForTesting();
    PrinterTargets& t = printer_targets();
    t = PrinterTargets{};
    t.list.kind = PrinterTargetSpec::MEMORY;
    t.label.kind = PrinterTargetSpec::MEMORY;
  }
  void TearDown() override {
    ResetListPrinterForTesting();
    printer_targets() = PrinterTargets{};
    DatabaseTest::TearDown();
  }
  std::string& Printed() { return printer_targets().memoryList; }
  std::string& Labelled() { return printer_targets().memoryLabel; }
  void Settings(int model, int paper, int lines, int pageBreak = 0) {
    // Starts from the stored settings, so that the fields not set here keep their values.
    PrinterSettings s = LoadPrinterSettings();
    s.model = static_cast<int16_t>(model);
    s.paperLines = static_cast<int16_t>(paper);
    s.linesPerPage = static_cast<int16_t>(lines);
    s.pageBreak = static_cast<int16_t>(pageBreak);
    StorePrinterSettings(s);
  }
  static std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
  }
  static int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    // The search resumes one byte after a hit, so overlapping matches count: "aa" is found twice
    // in "aaa".
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
  }
};

}  // namespace velm::test
