#include <benchmark/benchmark.h>

#include <ext/stdio_sync_filebuf.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>

#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

// An output that takes every byte and keeps none, so that the figure is the
// logger's own cost: the guard, the filter and the stream calls.
class DiscardingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class DiscardingOutput {
 public:
  DiscardingOutput() : stream(&buffer) {
    TurnLogOn();
    KavelLogger::Instance().RemoveOutput(std::cout);
    KavelLogger::Instance().AddOutput(stream);
  }
  ~DiscardingOutput() {
    KavelLogger::Instance().RemoveOutput(stream);
    KavelLogger::Instance().AddOutput(std::cout);
  }

 private:
  DiscardingBuffer buffer;
  std::ostream stream;
};

// The two outputs of the program, both to /dev/null: the log file (a file stream)
// and the terminal (a stream over standard output's stdio buffer, as std::cout is).
class TwoStreams {
 public:
  TwoStreams() : terminal_file(std::fopen("/dev/null", "w")), terminal_buffer(terminal_file), terminal(&terminal_buffer) {
    TurnLogOn();
    KavelLogger::Instance().RemoveOutput(std::cout);
    KavelLogger::Instance().AddOutput(log_file);
    KavelLogger::Instance().AddOutput(terminal);
  }
  ~TwoStreams() {
    KavelLogger::Instance().RemoveOutput(log_file);
    KavelLogger::Instance().RemoveOutput(terminal);
    KavelLogger::Instance().AddOutput(std::cout);
    terminal.flush();
    std::fclose(terminal_file);
  }

 private:
  std::ofstream log_file{"/dev/null"};
  FILE* terminal_file;
  __gnu_cxx::stdio_sync_filebuf<char> terminal_buffer;
  std::ostream terminal;
};

// Two lines as the image loading writes them, naming the path, on every round.
void WriteTwoLines(benchmark::State& state, const std::string& name) {
  for (auto _ : state) {
    KavelInfo() << "Loaded image " << name << " from file at size " << 1024 << " x " << 100 << "." << std::endl;
    KavelInfo() << StringPrintF("Creating %s object '%s' at %p with eid %d\n", "Allegro5Image", name.c_str(),
                                static_cast<const void*>(&name), 12)
                << std::endl;
  }
  state.SetItemsProcessed(2 * state.iterations());
}

// The lines the system writes most: plain text, a number and a formatted piece,
// which pass the filter with a scan.
void BM_PlainLine(benchmark::State& state) {
  DiscardingOutput output;
  const std::string name = "Data/Cities/Chicago.bmp";
  WriteTwoLines(state, name);
}

// The same lines with a path of control bytes and UTF-8 characters, each of which
// the filter looks at one by one.
void BM_LineToEscape(benchmark::State& state) {
  DiscardingOutput output;
  const std::string name = "Data/Cities/\x1b[31m\x1b]0;title\x07\xc2\x9b" "2J\x9b\xc3\xa9\xc3\xa9" "Chicago.bmp";
  WriteTwoLines(state, name);
}

// The same plain lines to the program's two kinds of output.
void BM_PlainLineToTwoStreams(benchmark::State& state) {
  TwoStreams outputs;
  const std::string name = "Data/Cities/Chicago.bmp";
  WriteTwoLines(state, name);
}

// The plain lines from several threads at once, to a discarding output: what one
// thread's message holds the others up for.
void BM_PlainLineFromThreads(benchmark::State& state) {
  static DiscardingOutput* output = nullptr;
  if (state.thread_index() == 0) output = new DiscardingOutput();
  const std::string name = "Data/Cities/Chicago.bmp";
  WriteTwoLines(state, name);
  if (state.thread_index() == 0) {
    delete output;
    output = nullptr;
  }
}

BENCHMARK(BM_PlainLine);
BENCHMARK(BM_LineToEscape);
BENCHMARK(BM_PlainLineToTwoStreams);
BENCHMARK(BM_PlainLineFromThreads)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
