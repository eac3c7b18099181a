/*
 * Reads the command line into an Options value, then puts that value into the program's shared
 * state. Parsing leaves the shared settings as it found them, so the same arguments can be parsed
 * more than once; ApplyOptions does the lasting writes to the data file, printer, PDF and settings
 * state. Mistakes are carried back as text in the result, for the caller to print.
 */
#include "app/options.h"

#include <algorithm>
#include <cctype>

#include "core/time_values.h"
#include "storage/data_file.h"
#include "print/pdf_renderer.h"
#include "print/printer_target.h"
#include "storage/system_control.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {

const char PROGRAM_VERSION[] = "1.08";
const char* const PROGRAM_TITLE_LINE = "VELM  ｶｾｯﾄﾃｰﾌﾟ振り分けｼｽﾃﾑ (Linux版)"_sj;

// The loop goes on after an error, so the ignored list still covers the whole command line.
Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  bool zoneGiven = false;
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--help") {
      o.usage = true;
      continue;
    }
    // Compared before the capitals are made, and only with a dash: "/C" falls through to the
    // ignored options.
    if (arg == "-C" || arg == "-c") {
      // A folder must follow: without one velm would quietly work in the current folder.
      if (at + 1 >= args.size() || args[at + 1].empty()) {
        o.error = "velm: -C needs a folder\n";
        ++at;
        continue;
      }
      o.directory = args[++at];
      continue;
    }
    // A plain word or an empty argument is skipped without being named; a lone "-" or "/" gets
    // past here and is named.
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
    std::string option = arg.substr(1);
    for (char& c : option) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Spellings that differ only in case are listed once: "-foo" and "-Foo" both become "-FOO",
    // while "/foo" is kept apart as "/FOO".
    auto ignore = [&] {
      const std::string named = arg.substr(0, 1) + option;
      if (std::find(o.ignored.begin(), o.ignored.end(), named) == o.ignored.end()) o.ignored.push_back(named);
    };
    if (option.empty()) {
      // Only the first letter counts here, so "-help" and "-hello" both ask for the usage text.
      ignore();
    } else if (option[0] == '?' || option[0] == 'H') {
      o.usage = true;
    } else if (option[0] == 'D' && option.size() > 1) {
      long n = 0;
      // Digits stop being added once n reaches 1000, so a long number cannot overflow. Reading
      // ends at the first non-digit: "-D12X" gives 12, and "-DX" gives 0, which is raised to 1.
      for (size_t i = 1; i < option.size() && std::isdigit(static_cast<unsigned char>(option[i])); ++i)
        if (n < 1000) n = n * 10 + (option[i] - '0');
      o.databaseCount = n < 1 ? 1 : n > MOST_DATABASE_COUNT ? MOST_DATABASE_COUNT : static_cast<int>(n);
    } else if (option == "END") {
      o.noExitMessage = true;
    } else if (option == "NOTCIPHER") {
      o.scramble = false;
    } else if (option == "TZ0") {
      o.japanZone = false;
      zoneGiven = true;
    } else if (option.rfind("LP=", 0) == 0) {
      o.listPrinter = arg.substr(4);  // as typed: paths and commands keep their case
    } else if (option.rfind("LABEL=", 0) == 0) {
      // Skips 7 characters, the leading sign and the six of "LABEL=", and takes the rest from arg
      // to keep its case.
      o.labelPrinter = arg.substr(7);
    } else if (option.rfind("PDF-PAPER=", 0) == 0) {
      o.pdfPaper = option.substr(10);  // upper case already
      if (o.pdfPaper != "A4" && o.pdfPaper != "LETTER")
        o.error = "velm: -pdf-paper takes a4 or letter: " + arg.substr(11) + "\n";
    } else if (option.rfind("PDF-OFFSET=", 0) == 0) {
      o.pdfOffset = arg.substr(12);
      // SetPdfOffset serves as the check but also writes the shared PDF options, so they are
      // copied first and put back afterwards.
      PdfOptions probe = pdf_options();
      if (!SetPdfOffset(o.pdfOffset))
        o.error = "velm: -pdf-offset takes X,Y in millimetres (at most 100): " + o.pdfOffset + "\n";
      pdf_options() = probe;
    } else if (option == "R") {
      o.readOnly = true;
    } else if (option == "PDF-NOMARKS") {
      o.pdfMarks = false;
    } else if (option == "TZ1") {
      o.japanZone = true;
      zoneGiven = true;
    } else {
      ignore();
    }
  }
  if (!zoneGiven) o.japanZone = true;
  return o;
}

// Empty when nothing was ignored, which RunVelm uses to decide whether to print.
std::string IgnoredOptionsText(const Options& options) {
  std::string text;
  for (const std::string& name : options.ignored) text += "velm: ignored option: " + name + "\n";
  return text;
}

void ApplyOptions(const Options& o) {
  data_file_state().databaseCount = o.databaseCount;
  data_file_state().scramble = o.scramble;
  SetTimeZone(o.japanZone);
  // Written only when the option was given, so without it a word loaded from the settings file
  // stays in force.
  if (o.noExitMessage) system_control().SetWord(sysoff::NO_EXIT_MESSAGE, 1);
  if (!o.listPrinter.empty()) printer_targets().list = ParsePrinterTarget(o.listPrinter);
  if (!o.labelPrinter.empty()) printer_targets().label = ParsePrinterTarget(o.labelPrinter);
  if (!o.pdfPaper.empty()) SetPdfPaper(o.pdfPaper);
  // The result needs no test: a value that fails has already set the error in ParseOptions, and
  // the run ends on that before reaching here.
  if (!o.pdfOffset.empty()) SetPdfOffset(o.pdfOffset);
  pdf_options().marks = o.pdfMarks;
}

std::string UsageText() {
  std::string text = "\n";
  text += std::string("VELM Version ") + PROGRAM_VERSION + "\n";
  text += std::string(PROGRAM_TITLE_LINE) + "\n";
  text += "\n";
  text += "Usage : VELM [options]\n";
  text += "            : -end   * 終了メッセージの非表示.\n"_sj;
  // The limit comes from the constant that also caps -D, so the text and the parser agree.
  text += std::string("            : -d??   * CDﾃﾞｰﾀﾍﾞｰｽ管理数( ?? = 1.."_sj) + std::to_string(MOST_DATABASE_COUNT) + " )\n";
  text += "            : -notcipher * ﾃﾞｰﾀﾌｧｲﾙを暗号化しない.\n"_sj;
  text += "            : -tz0 / -tz1 * 時刻をこの機械の時間帯 / 日本時間で扱う.\n"_sj;
  text += "            : -lp=出力先    * 一覧印刷の出力先 (ﾌｧｲﾙ, /dev/..., cmd:ｺﾏﾝﾄﾞ, pdf:ﾌｧｲﾙ)\n"_sj;
  text += "            : -label=出力先 * ﾗﾍﾞﾙ印刷の出力先 (既定 VELM_LP.PRN / VELM_LBL.PRN)\n"_sj;
  text += "            : -pdf-paper=a4|letter * PDFの用紙 (既定 a4)\n"_sj;
  text += "            : -pdf-offset=X,Y * PDFのﾗﾍﾞﾙ位置をずらす (mm)\n"_sj;
  text += "            : -pdf-nomarks * PDFのﾄﾝﾎﾞと折り線を付けない\n"_sj;
  text += "            : -C ﾌｫﾙﾀﾞ   * ﾃﾞｰﾀﾌｫﾙﾀﾞ (既定 起動したﾌｫﾙﾀﾞ. 無いﾌｫﾙﾀﾞは作成しない)\n"_sj;
  text += "            : -r     * 読み出し専用 (保存しない. 他のvelmが使用中のﾌｫﾙﾀﾞも開ける)\n"_sj;
  text += "            : --version  * ﾊﾞｰｼﾞｮﾝ表示.\n"_sj;
  return text;
}

std::string VersionLine() { return std::string("VELM Version ") + PROGRAM_VERSION + "\n"; }

}  // namespace velm
