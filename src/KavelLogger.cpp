#include "KavelLogger.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <vector>

#include "CrashLine.hpp"
#include "KavelException.hpp"
#include "RegularFile.hpp"
#include "StringUtils.hpp"

namespace {

std::atomic<KavelLogger*> logger_instance{nullptr};
std::atomic<bool> logger_retired{false};
std::once_flag logger_once;
// What a message's text is given room for as it starts when the thread's own room
// is lent already: the lines the system writes most are shorter.
const size_t kLineRoom = 240;

const char* const kPrefixes[] = {"KAVEL INFO     : ", "KAVEL WARN     : ", "KAVEL ERROR    : ",
                                 "KAVEL CRITICAL : ", "KAVEL LOG NONE : "};

KavelLogGuard MakeGuard(const char* prefix, KAVEL_LOGGING_LEVEL level) {
  if (logger_retired.load()) return KavelLogGuard(nullptr, prefix, level);
  return KavelLogGuard(&KavelLogger::Instance(), prefix, level);
}

}  // namespace

// A thread's room for its messages' text, lent to one guard at a time: most lines
// would otherwise allocate it anew.
struct KavelLogSpare {
  std::string text;
  bool lent = false;
  KavelLogSpare* previous = nullptr;
  KavelLogSpare* next = nullptr;
};

namespace {

// Every thread's room, listed: a leak checker that reads no thread-local storage
// finds each through the list while its thread lives. A thread's end frees its room
// (the key's destructor); the main thread's stays to the process's end, for the
// exit handlers, which log after the main thread's own objects are gone.
std::mutex spares_mutex;
KavelLogSpare* spares = nullptr;
std::once_flag spare_key_once;
bool spare_key_made = false;
pthread_key_t spare_key;
thread_local KavelLogSpare* thread_spare = nullptr;
// Set once the thread's room is freed: what the thread logs after that, as it
// ends, takes room of its own.
thread_local bool thread_spare_gone = false;

void FreeSpare(void* data) {
  KavelLogSpare* spare = static_cast<KavelLogSpare*>(data);
  {
    std::lock_guard<std::mutex> lock(spares_mutex);
    if (spare->previous) spare->previous->next = spare->next;
    if (spare->next) spare->next->previous = spare->previous;
    if (spares == spare) spares = spare->next;
  }
  delete spare;
  thread_spare = nullptr;
  thread_spare_gone = true;
}

// Once a thread: out of the way of every message's path.
__attribute__((noinline)) void MakeThreadSpare() {
  std::call_once(spare_key_once, [] { spare_key_made = pthread_key_create(&spare_key, &FreeSpare) == 0; });
  if (!spare_key_made) {
    thread_spare_gone = true;
    return;
  }
  KavelLogSpare* made = new KavelLogSpare();
  {
    std::lock_guard<std::mutex> lock(spares_mutex);
    made->next = spares;
    if (spares) spares->previous = made;
    spares = made;
  }
  pthread_setspecific(spare_key, made);
  thread_spare = made;
}

KavelLogSpare* BorrowSpare() {
  if (!thread_spare) {
    if (thread_spare_gone) return nullptr;
    MakeThreadSpare();
    if (!thread_spare) return nullptr;
  }
  if (thread_spare->lent) return nullptr;
  thread_spare->lent = true;
  return thread_spare;
}

}  // namespace

std::ofstream& KavelLogger::LogFile() {
  // Built before the logger (its constructor asks for it), so it is destroyed,
  // and closed, after the logger's exit handler has run.
  static std::ofstream log_file;
  return log_file;
}

// Built at static initialisation so that it outlives every exit handler.
[[maybe_unused]] static std::ofstream& log_file_at_start = KavelLogger::LogFile();

KavelLogger::KavelLogger()
    : mtx("KavelLogMutex", false),
      global_level(KAVEL_LOG_LEVEL_INFO),
      saved_level(KAVEL_LOG_LEVEL_INFO),
      message_level(KAVEL_LOG_LEVEL_INFO) {
  LogFile();
  if (!mtx.Create(true, false)) throw KavelException("Failed to create KavelLogger::mtx mutex");
  outputs.insert(&std::cout);
}

KavelLogger& KavelLogger::Instance() {
  // Building our mutex registers it, which makes the registry when nothing has
  // yet; the registry never asks for the logger while it is made, so nothing
  // re-enters this block.
  std::call_once(logger_once, [] {
    KavelLogger* logger = new KavelLogger();
    logger_instance.store(logger);
    logger->TurnLogOff();
    std::atexit(&KavelLogger::Retire);
  });
  return *logger_instance.load();
}

bool KavelLogger::Retired() { return logger_retired.load(); }

bool KavelLogger::Alive() { return logger_instance.load() != nullptr && !logger_retired.load(); }

bool KavelLogger::Writes(KAVEL_LOGGING_LEVEL level) {
  const KavelLogger* logger = logger_instance.load();
  return logger != nullptr && !logger_retired.load() && level >= logger->global_level.load();
}

// The exit handler. The logger is silenced and emptied of its outputs rather than
// freed: a worker thread that is still running during exit may log, and must find
// a harmless logger, not freed memory.
void KavelLogger::Retire() {
  KavelLogger* logger = logger_instance.load();
  if (!logger) return;
  LockMutex(&logger->mtx, "void KavelLogger::Retire()");
  logger_retired.store(true);
  logger->global_level.store(KAVEL_LOG_LEVEL_NONE);
  logger->saved_level = KAVEL_LOG_LEVEL_NONE;
  logger->outputs.clear();
  ++logger->outputs_taken_out;
  logger->log_file_output = nullptr;
  UnLockMutex(&logger->mtx, "void KavelLogger::Retire()");
}

const char* KavelLogger::LevelPrefix(KAVEL_LOGGING_LEVEL level) {
  int index = static_cast<int>(level);
  if (index < 0 || index > 4) index = 4;
  return kPrefixes[index];
}

void KavelLogger::SetGlobalLoggingLevel(KAVEL_LOGGING_LEVEL level) {
  LockMutex(&mtx, "void KavelLogger::SetGlobalLoggingLevel(KAVEL_LOGGING_LEVEL)");
  if (!logger_retired.load()) global_level.store(level);
  UnLockMutex(&mtx, "void KavelLogger::SetGlobalLoggingLevel(KAVEL_LOGGING_LEVEL)");
}

KavelLogger& KavelLogger::SetLocalLoggingLevel(KAVEL_LOGGING_LEVEL level) {
  LockMutex(&mtx, "KavelLogger& KavelLogger::SetLocalLoggingLevel(KAVEL_LOGGING_LEVEL)");
  message_level = (level == KAVEL_LOG_LEVEL_NONE) ? KAVEL_LOG_LEVEL_CRITICAL : level;
  UnLockMutex(&mtx, "KavelLogger& KavelLogger::SetLocalLoggingLevel(KAVEL_LOGGING_LEVEL)");
  return *this;
}

void KavelLogger::TurnLogOff() {
  LockMutex(&mtx, "void KavelLogger::TurnLogOff()");
  saved_level = global_level.load();
  UnLockMutex(&mtx, "void KavelLogger::TurnLogOff()");
  LockMutex(&mtx, "void KavelLogger::TurnLogOff()");
  if (!logger_retired.load()) global_level.store(KAVEL_LOG_LEVEL_NONE);
  UnLockMutex(&mtx, "void KavelLogger::TurnLogOff()");
}

void KavelLogger::TurnLogOn() {
  LockMutex(&mtx, "void KavelLogger::TurnLogOn()");
  if (!logger_retired.load()) global_level.store(saved_level);
  UnLockMutex(&mtx, "void KavelLogger::TurnLogOn()");
}

void KavelLogger::AddOutput(std::ostream& stream) {
  LockMutex(&mtx, "void KavelLogger::AddOutput(std::ostream&)");
  if (!logger_retired.load()) outputs.insert(&stream);
  UnLockMutex(&mtx, "void KavelLogger::AddOutput(std::ostream&)");
}

void KavelLogger::RemoveOutput(std::ostream& stream) {
  LockMutex(&mtx, "void KavelLogger::RemoveOutput(std::ostream&)");
  if (outputs.erase(&stream)) ++outputs_taken_out;
  if (&stream == log_file_output) log_file_output = nullptr;
  UnLockMutex(&mtx, "void KavelLogger::RemoveOutput(std::ostream&)");
}

KavelLogGuard::KavelLogGuard(KavelLogger& logger, const char* prefix)
    : KavelLogGuard(&logger, prefix, logger.message_level.load()) {}

KavelLogGuard::KavelLogGuard(KavelLogger* logger, const char* prefix, KAVEL_LOGGING_LEVEL lvl)
    : log(logger), level(lvl) {
  // The guard carries the level of its own entry point, so no other thread's
  // message can change it; the threshold is read once, so a message is written
  // whole or not at all.
  passes = log != nullptr && level >= log->global_level.load();
  if (!passes) return;
  spare = BorrowSpare();
  if (spare) {
    text = &spare->text;
  } else {
    // Room for a typical line at once, rather than a growth for every few pieces.
    own_text.reserve(kLineRoom);
  }
  if (prefix) Text(prefix, true);
}

namespace {

// The outputs as a write to them begins. An output of the program's own runs its
// code while it is written to, on the logging thread, with the logger's mutex
// held; the mutex being recursive, that code may log, or add or take out outputs,
// itself among them. A write goes through this copy and skips each output taken
// out meanwhile: it never follows a set changed under it, nor writes to a stream
// that its owner took out (and may have freed): the logger counts the outputs
// taken out, and looks for each output only once one was.
class OutputSnapshot {
 public:
  explicit OutputSnapshot(const std::unordered_set<std::ostream*>& outputs) : count(outputs.size()) {
    if (count > kFixed) {
      more.assign(outputs.begin(), outputs.end());
    } else {
      std::copy(outputs.begin(), outputs.end(), fixed);
    }
  }
  std::ostream* const* begin() const { return count > kFixed ? more.data() : fixed; }
  std::ostream* const* end() const { return begin() + count; }

 private:
  // Room for the outputs a program has, without an allocation for every line.
  static const size_t kFixed = 8;
  size_t count;
  std::ostream* fixed[kFixed];
  std::vector<std::ostream*> more;
};

}  // namespace

void KavelLogger::WriteMessage(const std::string& text, const std::string* file_text) {
  LockMutex(&mtx, "KavelLogGuard::~KavelLogGuard()");
  const OutputSnapshot snapshot(outputs);
  const unsigned taken_out = outputs_taken_out;
  for (std::ostream* out : snapshot) {
    if (outputs_taken_out != taken_out && !outputs.count(out)) continue;
    if (out != log_file_output) {
      if (text.empty()) continue;
      out->write(text.data(), static_cast<std::streamsize>(text.size()));
      out->flush();
      continue;
    }
    const std::string& mine = file_text ? *file_text : text;
    if (mine.empty()) continue;
    errno = 0;
    out->write(mine.data(), static_cast<std::streamsize>(mine.size()));
    out->flush();
    if (out->fail() && log_file_error < 0) log_file_error = errno;
  }
  ReportLogFileFailure();
  UnLockMutex(&mtx, "KavelLogGuard::~KavelLogGuard()");
}

void KavelLogger::ReportLogFileFailure() {
  if (log_file_error < 0 || !log_file_output) return;
  outputs.erase(log_file_output);
  ++outputs_taken_out;
  log_file_output = nullptr;
  // Written whatever the threshold: the line that failed passed it, and a log that
  // stops must not stop unseen. The path is the caller's, shown as any text is.
  const std::string line = LogLine(kPrefixes[KAVEL_LOG_LEVEL_ERROR], "Failed to write to the log file " + log_file_path +
                                                                        " (" + SystemErrorText(log_file_error) +
                                                                        "); logging goes on without it.");
  const OutputSnapshot snapshot(outputs);
  const unsigned taken_out = outputs_taken_out;
  for (std::ostream* out : snapshot) {
    if (outputs_taken_out != taken_out && !outputs.count(out)) continue;
    out->write(line.data(), static_cast<std::streamsize>(line.size())).flush();
  }
}

void KavelLogGuard::Append(std::string_view shown) {
  text->append(shown.data(), shown.size());
  if (file_differs) file_text.append(shown.data(), shown.size());
}

void KavelLogGuard::Text(std::string_view piece, bool prefix) {
  if (filter.PassesWhole(piece)) {
    filter.Passed(piece, prefix);
    Append(piece);
    return;
  }
  const size_t start = text->size();
  filter.Add(piece, *text, prefix);
  if (file_differs) file_text.append(*text, start, std::string::npos);
}

std::ostream& KavelLogGuard::Formatter() {
  if (!formatter) formatter.reset(new std::ostringstream());
  return *formatter;
}

KavelLogGuard::~KavelLogGuard() {
  if (!log) return;
  if (passes) {
    // A character that no piece completed, or the length of a cut line that did
    // not end.
    const size_t start = text->size();
    filter.Finish(*text);
    if (file_differs) file_text.append(*text, start, std::string::npos);
  }
  // The message ends here: the next one, of whichever thread, starts a line.
  if (!text->empty() && text->back() != '\n') *text += '\n';
  if (file_differs && !file_text.empty() && file_text.back() != '\n') file_text += '\n';
  if (!text->empty() || file_differs) log->WriteMessage(*text, file_differs ? &file_text : nullptr);
  if (spare) {
    text->clear();
    // A line of megabytes leaves no megabytes behind.
    if (text->capacity() > 2 * LogLineFilter::kMaxLineBytes) std::string().swap(*text);
    spare->lent = false;
  }
}

KavelLogGuard& KavelLogGuard::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
  if (!Passes()) return *this;
  using Manipulator = std::ostream& (*)(std::ostream&);
  if (manipulator == static_cast<Manipulator>(&std::endl<char, std::char_traits<char>>)) {
    Text("\n");
  } else if (manipulator == static_cast<Manipulator>(&std::flush<char, std::char_traits<char>>)) {
    // Every message is flushed as it is written.
  } else if (manipulator == static_cast<Manipulator>(&std::ends<char, std::char_traits<char>>)) {
    Text(std::string_view("\0", 1));
  } else {
    // A manipulator of the caller's own acts, as std::hex and the other format
    // flags do, on the values formatted after it in this message, and leaves the
    // outputs as they are.
    manipulator(Formatter());
  }
  return *this;
}

void KavelLogGuard::WriteToLogFileAlone(const std::string& alone) {
  if (!log) return;
  if (!file_differs) {
    file_text = *text;
    file_differs = true;
  }
  file_text += LogSafeText(alone);
}

KavelLogGuard KavelInfo() { return MakeGuard(kPrefixes[0], KAVEL_LOG_LEVEL_INFO); }
KavelLogGuard KavelLog() { return MakeGuard(kPrefixes[0], KAVEL_LOG_LEVEL_INFO); }
KavelLogGuard KavelLogInfo() { return MakeGuard(kPrefixes[0], KAVEL_LOG_LEVEL_INFO); }
KavelLogGuard KavelWarn() { return MakeGuard(kPrefixes[1], KAVEL_LOG_LEVEL_WARN); }
KavelLogGuard KavelError() { return MakeGuard(kPrefixes[2], KAVEL_LOG_LEVEL_ERROR); }
KavelLogGuard KavelCritical() { return MakeGuard(kPrefixes[3], KAVEL_LOG_LEVEL_CRITICAL); }
KavelLogGuard KavelLogWithPrefix(const char* prefix) { return MakeGuard(prefix, KAVEL_LOG_LEVEL_CRITICAL); }

void TurnLogOn() {
  if (!logger_retired.load()) KavelLogger::Instance().TurnLogOn();
}

void TurnLogOff() {
  if (!logger_retired.load()) KavelLogger::Instance().TurnLogOff();
}

bool SendLogToFile(const std::string& path, const std::string& header, bool append, std::string* failure) {
  if (logger_retired.load()) {
    if (failure) *failure = "the logger has shut down";
    return false;
  }
  KavelLogger& logger = KavelLogger::Instance();
  std::ofstream& file = KavelLogger::LogFile();
  LockMutex(&logger.mtx, "bool SendLogToFile(const std::string&, const std::string&, bool)");
  if (logger.outputs.erase(&file)) ++logger.outputs_taken_out;
  logger.log_file_output = nullptr;
  logger.log_file_error = -1;
  if (file.is_open()) file.close();
  file.clear();
  // A stream's open waits for ever on a FIFO that nobody reads, and a device or a
  // FIFO would take the log away from where the player looks for it: the file is
  // judged first, without waiting, and the stream writes to the descriptor that was
  // judged, never to the name opened again.
  std::string refusal;
  errno = 0;
  const int judged = OpenRegularFileForWriting(path, &refusal);
  int error = errno;
  const std::string reason = refusal.empty() ? "" : "it is " + refusal;
  bool ok = judged >= 0;
  if (ok) {
    errno = 0;
    ok = PrepareLogDescriptor(judged, append);
    error = errno;
    if (ok) {
      KeepCrashLogFile(judged);
      errno = 0;
      ok = AdoptDescriptor(file, judged, append);
      error = errno;
    } else {
      ::close(judged);
    }
  }
  if (ok) {
    // The header is flushed at once, so a file that takes no byte (a full disk) is
    // refused here rather than found out at the first log line.
    errno = 0;
    file << header << std::endl;
    error = errno;
    ok = file.good();
    if (!ok) file.close();
  }
  if (ok) {
    logger.outputs.insert(&file);
    logger.log_file_output = &file;
    logger.log_file_path = path;
  }
  if (!ok) KeepCrashLogFile(-1);
  UnLockMutex(&logger.mtx, "bool SendLogToFile(const std::string&, const std::string&, bool)");
  if (failure) *failure = ok ? std::string() : !reason.empty() ? reason : SystemErrorText(error);
  return ok;
}
