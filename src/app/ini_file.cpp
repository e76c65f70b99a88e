#include "app/ini_file.h"

#include <vector>

#include "client/file_replace.h"

namespace pinlan {

namespace {

struct Line {
  std::size_t begin = 0;  // first byte
  std::size_t end = 0;    // one past the last byte before the line break
  std::size_t next = 0;   // first byte of the next line
};

std::vector<Line> splitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t lf = content.find('\n', at);
    Line line;
    line.begin = at;
    line.next = lf == std::string_view::npos ? content.size() : lf + 1;
    line.end = lf == std::string_view::npos ? content.size() : lf;
    if (line.end > line.begin && content[line.end - 1] == '\r') --line.end;
    lines.push_back(line);
    at = line.next;
  }
  return lines;
}

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The name of a "[name]" line, or nullopt for any other line. The bracket is found as text is
// found everywhere here, so a Chinese character whose second byte is "]" does not end the name.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = trimmed(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const long close = findText(line, "]", 2);
  return trimmed(close < 0 ? line.substr(1) : line.substr(1, static_cast<std::size_t>(close) - 2));
}

struct Entry {
  std::string_view key;
  std::string_view value;
};

std::optional<Entry> entryOf(std::string_view line) {
  const long eq = findText(line, "=");
  if (eq < 0) return std::nullopt;
  const auto at = static_cast<std::size_t>(eq) - 1;
  return Entry{trimmed(line.substr(0, at)), trimmed(line.substr(at + 1))};
}

// Indices [first, last) of the lines of `section`'s body, or nullopt when it has no header.
struct Body {
  std::size_t header = 0, first = 0, last = 0;
};
std::optional<Body> findSection(std::string_view content, const std::vector<Line>& lines,
                                std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = sectionName(content.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (!name || !equalsNoCase(*name, section)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() &&
           !sectionName(content.substr(lines[j].begin, lines[j].end - lines[j].begin)))
      ++j;
    return Body{i, i + 1, j};
  }
  return std::nullopt;
}

}  // namespace

Text iniValueIn(std::string_view content, std::string_view section, std::string_view key,
                std::string_view fallback) {
  const std::vector<Line> lines = splitLines(content);
  const auto body = findSection(content, lines, section);
  if (!body) return Text(fallback);
  for (std::size_t i = body->first; i < body->last; ++i) {
    const auto entry = entryOf(content.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (!entry || !equalsNoCase(entry->key, key)) continue;
    std::string_view value = entry->value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return Text(value);
  }
  return Text(fallback);
}

Text readIniValue(const std::filesystem::path& file, std::string_view section,
                  std::string_view key, std::string_view fallback) {
  const auto content = readWholeFile(file);
  if (!content) return Text(fallback);
  return iniValueIn(*content, section, key, fallback);
}

Text withIniValue(std::string_view content, std::string_view section, std::string_view key,
                  std::string_view value) {
  const Text entry = Text(key) + "=" + Text(value);
  const std::vector<Line> lines = splitLines(content);
  const auto body = findSection(content, lines, section);
  if (!body) {
    Text out(content);
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out + "[" + Text(section) + "]\r\n" + entry + "\r\n";
  }
  std::size_t insertAfter = body->header;
  for (std::size_t i = body->first; i < body->last; ++i) {
    const std::string_view line = content.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (!trimmed(line).empty()) insertAfter = i;
    const auto found = entryOf(line);
    if (found && equalsNoCase(found->key, key)) {
      return Text(content.substr(0, lines[i].begin)) + entry + Text(content.substr(lines[i].end));
    }
  }
  const Line& after = lines[insertAfter];
  Text out(content.substr(0, after.next));
  if (after.next == after.end) out += "\r\n";  // the last line had no line break
  return out + entry + "\r\n" + Text(content.substr(after.next));
}

bool writeIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value) {
  std::error_code error;
  const auto old = readWholeFile(file);
  // A file that is there but cannot be read must not be replaced by one holding only this key.
  if (!old && std::filesystem::exists(file, error)) return false;
  return replaceWholeFile(file, withIniValue(old.value_or(Bytes()), section, key, value));
}

}  // namespace pinlan
