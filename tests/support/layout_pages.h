#pragma once
// The layout fixture pages under tests/data/layout (an .html page beside the
// .txt dump of its boxes), as the suites that run them find and read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ht::testing {

// tests/data/layout/Topic in the source tree (the whole folder for "").
inline std::filesystem::path LayoutPagesDir(const std::string& Topic = "") {
  const char* src = std::getenv("TARNWICK_SOURCE_DIR");
  const std::filesystem::path dir = std::filesystem::path(src && *src ? src : ".") / "tests" / "data" / "layout";
  return Topic.empty() ? dir : dir / Topic;
}

// Every page below the topic's folder as "sub/name" without its extension,
// sorted; empty when the folder is missing.
inline std::vector<std::string> LayoutPageNames(const std::string& Topic = "") {
  namespace fs = std::filesystem;
  const fs::path dir = LayoutPagesDir(Topic);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".html")
      names.push_back(it->path().lexically_relative(dir).replace_extension().generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file's whole content; empty when it cannot be read.
inline std::string ReadTextFile(const std::filesystem::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A page name as a test name: anything but letters and digits becomes '_'.
inline std::string PageTestName(const ::testing::TestParamInfo<std::string>& Info) {
  std::string s = Info.param;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

}  // namespace ht::testing
