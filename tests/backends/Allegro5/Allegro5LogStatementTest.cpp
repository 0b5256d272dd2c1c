#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "Allegro5System.hpp"
#include "KavelLibrary.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "KavelThread.hpp"
#include "KavelTimer.hpp"
#include "LogCapture.hpp"

namespace {

// Generous: a sanitizer build starts Allegro and a window slowly.
const unsigned kChildSeconds = 60;

// Set by the statement that joins the thread, once it has begun.
std::atomic<bool> join_statement_begun{false};

// A thread's process that logs before it returns, as every worker does: once the
// statement that joins it has begun, so that its line meets that statement.
intptr_t LogsAndReturnsSeven(KavelThread*, void*) {
  while (!join_statement_begun.load()) std::this_thread::yield();
  KavelInfo() << "the thread's own line" << std::endl;
  return 7;
}

struct Statement {
  const char* name;
  // Logs the result of a call of the system's, made inside the statement.
  std::function<void(KavelSystem*)> log;
  const char* line;
  // A line that a call inside the statement logs, which comes whole before the
  // statement's own; nullptr for none.
  const char* before = nullptr;
};

// Logging the result of a call is an everyday line. Each of these calls waits for
// a worker that logs as it starts or ends, or takes the object registry's mutex,
// whose holders log.
const Statement kStatements[] = {
    {"a timer's Close",
     [](KavelSystem* system) {
       KavelTimer* timer = system->CreateTimer("closed in a statement");
       if (!timer || !timer->Create(1.0 / 60.0)) _exit(20);
       timer->Start();
       KavelInfo() << "closed: " << (timer->Close() >= 0 ? "yes" : "no") << std::endl;
     },
     "KAVEL INFO     : closed: yes"},
    {"a timer's Create",
     [](KavelSystem* system) {
       KavelTimer* timer = system->CreateTimer("made in a statement");
       if (!timer) _exit(20);
       KavelInfo() << "created: " << timer->Create(1.0 / 60.0) << std::endl;
     },
     "KAVEL INFO     : created: 1"},
    {"the system's CreateEventHandler",
     [](KavelSystem* system) {
       KavelInfo() << "made: " << (system->CreateEventHandler("made in a statement", false) != nullptr) << std::endl;
     },
     "KAVEL INFO     : made: 1"},
    {"a thread's Join",
     [](KavelSystem* system) {
       KavelThread* thread = system->CreateThread("joined in a statement", &LogsAndReturnsSeven, nullptr);
       if (!thread) _exit(20);
       thread->Start();
       KavelInfo() << "joined: " << (join_statement_begun.store(true), thread->Join()) << std::endl;
     },
     "KAVEL INFO     : joined: 7", "KAVEL INFO     : the thread's own line"},
    {"the system's FreeTimer",
     [](KavelSystem* system) {
       KavelTimer* timer = system->CreateTimer("freed in a statement");
       if (!timer || !timer->Create(1.0 / 60.0)) _exit(20);
       KavelInfo() << "freed: " << (system->FreeTimer(timer), "yes") << std::endl;
     },
     "KAVEL INFO     : freed: yes"},
    {"the system's CreateGraphicsContext",
     [](KavelSystem* system) {
       KavelInfo() << "window: " << (system->CreateGraphicsContext("made in a statement", 64, 64, 5) != nullptr)
                   << std::endl;
     },
     "KAVEL INFO     : window: 1"},
};

// What went wrong in the child, on its standard error, which the test shows.
const int kWrongLog = 30;

[[noreturn]] void RunStatement(const Statement& statement) {
  alarm(kChildSeconds);
  // The log goes to the capture; the terminal keeps only the sanitizers' reports.
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
  LogCapture* log = new LogCapture();
  KavelSystem* system = GetAllegro5System();
  if (!system || !(system->Initialize(2047) & KAVEL_SYSTEM)) _exit(10);
  statement.log(system);
  const std::string text = log->Text();
  // Where the line stands whole, beginning a line of the log; npos when it does not.
  auto WholeAt = [&text](const char* wanted) {
    const std::string line = std::string(wanted) + "\n";
    const std::string::size_type at = text.find(line);
    return at != std::string::npos && (at == 0 || text[at - 1] == '\n') ? at : std::string::npos;
  };
  const std::string::size_type at = WholeAt(statement.line);
  bool whole = at != std::string::npos;
  if (!whole) std::fprintf(stderr, "the line '%s' is not whole in the log:\n", statement.line);
  if (whole && statement.before && !(WholeAt(statement.before) < at)) {
    std::fprintf(stderr, "the line '%s' is not whole before '%s' in the log:\n", statement.before, statement.line);
    whole = false;
  }
  if (!whole) std::fprintf(stderr, "%s\n", text.substr(text.size() > 2000 ? text.size() - 2000 : 0).c_str());
  KavelLibrary::ShutDown();
  delete log;
  std::exit(whole ? 0 : kWrongLog);
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return std::string("died of signal ") + strsignal(signal) + (signal == SIGALRM ? " (the watchdog: a hang)" : "");
  }
  return "status " + std::to_string(status);
}

// The statement's pieces run while nothing of the logger's is held: the worker it
// waits for logs freely, and the registry's mutex, taken inside the statement,
// meets no logger held before it.
TEST(Allegro5LogStatement, ACallInsideALogStatementNeitherHangsNorInvertsTheLockOrder) {
  RequireDisplay();
  for (const Statement& statement : kStatements) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunStatement(statement);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(Describe(status), "exited with status 0") << statement.name;
  }
}

}  // namespace
