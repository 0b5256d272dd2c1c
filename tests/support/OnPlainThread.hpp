#ifndef KAVEL_TEST_ON_PLAIN_THREAD_HPP
#define KAVEL_TEST_ON_PLAIN_THREAD_HPP

#include <functional>
#include <sstream>
#include <string>
#include <thread>

// Runs the requests on a plain thread of their own, waits for it, and gives the
// name the framework's log lines give that thread.
inline std::string OnPlainThread(const std::function<void()>& requests) {
  std::string name;
  std::thread plain([&] {
    std::ostringstream id;
    id << "native thread " << std::this_thread::get_id();
    name = id.str();
    requests();
  });
  plain.join();
  return name;
}

#endif
