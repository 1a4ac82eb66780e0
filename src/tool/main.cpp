// morvane-tool: the process around run_tool, which runs every command (export,
// balances, check, log, statement, carry-forward); here only the standard
// streams, the environment's drives and settings, and the exit status.
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/settings.h"
#include "tool/tool_commands.h"

namespace {

// An output stream's buffer over a C stream. The tool writes through these
// rather than std::cout and std::cerr, whose set-up (the eight standard
// streams and their locales) would be a good part of a short command's run.
class StdioBuffer : public std::streambuf {
 public:
  explicit StdioBuffer(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    return std::fputc(ch, file_) == EOF ? traits_type::eof() : ch;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return static_cast<std::streamsize>(
        std::fwrite(text, 1, static_cast<std::size_t>(count), file_));
  }
  int sync() override { return std::fflush(file_) == 0 && !std::ferror(file_) ? 0 : -1; }

 private:
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
  StdioBuffer out_buffer(stdout);
  StdioBuffer err_buffer(stderr);
  std::ostream out(&out_buffer);
  std::ostream err(&err_buffer);
  const morvane::Drives::Environment environment = morvane::process_environment();
  morvane::Drives drives(morvane::current_directory(), environment);
  const morvane::Settings settings = morvane::read_settings(environment);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = morvane::run_tool(args, drives, settings, out, err);
  err.flush();
  return status;
}
