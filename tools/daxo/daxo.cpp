/*
 * Works out how long a piece will play on a machine whose speed is slightly off. RunDaxo parses a
 * reference total, the machine's total and the time to correct, takes the ratio from the first two
 * and applies it to the third. Results and usage go to `out`; `err` only gets the lines naming a
 * refused time.
 */
#include "tools/daxo/daxo.h"

#include <string>

#include "core/correction.h"
#include "core/error_reporter.h"
#include "core/time_values.h"
#include "core/sjis/sjis_literal.h"
using velm::operator""_sj;

namespace velm {
namespace {

class StreamReporter : public ErrorReporter {
 public:
  // The stream is borrowed, so it must stay open as long as the reporter is in use.
  explicit StreamReporter(std::FILE* out) : out_(out) {}
  void Report(const char* line1, const char* line2) override {
    std::fprintf(out_, "%s\n%s\n", line1, line2);
  }

 private:
  std::FILE* out_;
};

int PrintUsage(std::FILE* out) {
  std::fputs("\n"
             "DAXO Version 1.00 for Linux\n"
             "機械誤差補正率計算ツール\n"_sj
             "\n"
             "Usage : DAXO 基準総演奏時間  あなたの機械での総演奏時間  調べたい曲の時間\n"_sj
             "\n"
             "             基準総演奏時間             (63:40) \n"_sj
             "             あなたの機械での総演奏時間 (63:45) \n"_sj
             "             調べたい曲の時間           ( 4:00) \n"_sj
             "\n",
             out);
  // Returned as the exit status by callers that refuse the arguments.
  return 1;
}

}  // namespace

int RunDaxo(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::fputs("DAXO Version 1.00 for Linux\n", out);
    return 0;
  }
  // Arguments after the third time are ignored.
  if (argc < 4) return PrintUsage(out);

  StreamReporter reporter(out);
  // The reporter is a local object, so each way out of the parsing has to unset it before the
  // function returns.
  SetErrorReporter(&reporter);
  PlayingTime times[3];
  for (int i = 0; i < 3; ++i) {
    if (ParseTimeText(argv[i + 1], &times[i]) != 0) {
      SetErrorReporter(nullptr);
      return 1;
    }
  }
  SetErrorReporter(nullptr);

  const PlayingTime r = times[0], m = times[1], t = times[2];
  // A time can parse and still be zero, which gives no usable ratio.
  if (r <= 0 || m <= 0 || t <= 0) {
    // The usage text alone would not say which time was refused.
    for (int i = 0; i < 3 && err; ++i)
      if (times[i] <= 0) std::fprintf(err, "daxo: %d 番目の時間が正しくありません: %s\n"_sj, i + 1, argv[i + 1]);
    return PrintUsage(out);
  }

  std::fprintf(out, "\n");
  std::fprintf(out, "基準ＣＤ時間=[%8s][%8ld]\n"_sj, argv[1], static_cast<long>(r));
  std::fprintf(out, "使用機械時間=[%8s][%8ld]\n"_sj, argv[2], static_cast<long>(m));
  std::fprintf(out, "補正ＣＤ時間=[%8s][%8ld]\n"_sj, argv[3], static_cast<long>(t));

  const double ratio = CorrectionRatio(r, m);
  // The unrounded product is printed beside the clock time from ApplyCorrectionWithRatio, so the
  // two can be compared.
  const double corrected = t * ratio;
  const std::string result = FormatClockTime(ApplyCorrectionWithRatio(ratio, 1, t));

  std::fprintf(out, "\n");
  std::fprintf(out, "補正率  =[%12.6f]\n"_sj, ratio);
  std::fprintf(out, "補正結果=[%12.6f]\n"_sj, corrected);
  std::fprintf(out, "結果    =[%-8s]\n"_sj, result.c_str());
  std::fprintf(out, "\n");
  return 0;
}

}  // namespace velm
