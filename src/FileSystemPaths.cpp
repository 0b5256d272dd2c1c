/*
 * Splits path text into components and resolves them into an absolute list: "." is dropped, the
 * current directory goes in front of a path with no root, and each ".." cancels the component
 * before it. GetAbsolutePath joins the result with the native separator; because the root
 * component may be empty, the text then starts with a separator.
 */
#include <cstddef>
#include <string>
#include <vector>

#include "FileSystem.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsRootComponent(const std::string& component) {
  return component.empty() || component.find(':') != std::string::npos;
}

[[noreturn]] void CannotResolve(const std::string& path) {
  throw KavelException(StringPrintF("GetAbsolutePathComponents - cannot resolve path '%s'\n", path.c_str()));
}

}  // namespace

size_t SkipSeparators(const std::string& text, size_t index) {
  while (index < text.size() && IsSeparator(text[index])) ++index;
  return index;
}

std::vector<std::string> SplitPathComponents(const std::string& path) {
  std::vector<std::string> components;
  size_t index = 0;
  while (index < path.size()) {
    size_t end = index;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    components.push_back(path.substr(index, end - index));
    KavelInfo() << "Component : " << components.back() << std::endl;
    index = SkipSeparators(path, end);
  }
  return components;
}

std::vector<std::string> GetAbsolutePathComponents(const std::string& path) {
  std::vector<std::string> split = SplitPathComponents(path);
  std::vector<std::string> components;
  components.reserve(split.size());
  for (std::string& component : split) {
    if (component != ".") components.push_back(std::move(component));
  }

  const bool rooted = !components.empty() && IsRootComponent(components.front());
  if (!rooted) {
    std::vector<std::string> current = SplitPathComponents(CurrentDirectory());
    components.insert(components.begin(), current.begin(), current.end());
  }

  // Example: {"", "a", "b", "..", "c"} loses "b" and ".." at cursor 2, leaving {"", "a", "c"}. The
  // cursor is not moved back after an erase, so in "a/../.." the second ".." lands at the cursor
  // and throws.
  size_t cursor = 0;
  while (cursor < components.size()) {
    // A ".." at the cursor has nothing left before it to cancel.
    if (components[cursor] == "..") CannotResolve(path);
    if (cursor + 1 < components.size() && components[cursor + 1] == "..") {
      // The root has nothing above it: removing it would turn "/../x" into a path
      // relative to the working directory.
      if (cursor == 0 && IsRootComponent(components[0])) CannotResolve(path);
      components.erase(components.begin() + static_cast<std::ptrdiff_t>(cursor),
                       components.begin() + static_cast<std::ptrdiff_t>(cursor) + 2);
    } else {
      ++cursor;
    }
  }

  // Reached when every component cancels out.
  if (components.empty()) {
    throw KavelException(
        StringPrintF("GetAbsolutePathComponents - path '%s' resolves to no component\n", path.c_str()));
  }
  return components;
}

std::string GetAbsolutePath(const std::string& path) {
  const std::vector<std::string> components = GetAbsolutePathComponents(path);
  const char separator = PathSeparator();
  std::string text;
  for (size_t i = 0; i < components.size(); ++i) {
    // Example: {"", "home", "a"} joined with '/' becomes "/home/a".
    if (i > 0) text += separator;
    text += components[i];
  }
  return text;
}
