// list: the entries of an order-management file in the order of one of its
// nine keys, walked with get-first / get-next as any host would, each entry
// printed as it is read.
#include "cli.h"
#include "omfile.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string_view>

namespace q6cli {
namespace {

// The columns of the table, as the web view shows them too.
constexpr const auto& kColumns = kOmListColumns;
constexpr size_t kColumnCount = std::size(kOmListColumns);

// Rows go out as they are read, so a list of any length needs the memory of
// one entry. Each column is as wide as its field can be, so the table stays
// aligned without looking ahead.
class TableOut {
 public:
  void row(const std::vector<EntryField>& fields) {
    if (!started_) start(fields);
    // Stored texts reach the terminal escaped (\x1b), through the shared helper.
    shown_.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) shown_[i] = shownText(fields[i].text);
    line([&](size_t i) -> const std::string& { return at_[i] < 0 ? none_ : shown_[size_t(at_[i])]; });
  }
  bool empty() const { return !started_; }

 private:
  void start(const std::vector<EntryField>& fields) {
    started_ = true;
    for (size_t i = 0; i < kColumnCount; ++i) {
      at_[i] = -1;
      width_[i] = displayWidth(kColumns[i].title);
      for (size_t f = 0; f < fields.size(); ++f)
        if (std::string_view(fields[f].name) == kColumns[i].field) {
          at_[i] = int(f);
          width_[i] = std::max(width_[i], size_t(fields[f].width));
        }
    }
    std::string titles[kColumnCount];
    for (size_t i = 0; i < kColumnCount; ++i) titles[i] = kColumns[i].title;
    line([&](size_t i) -> const std::string& { return titles[i]; });
  }
  template <class Cell>
  void line(Cell cell) {
    out_.clear();
    for (size_t i = 0; i < kColumnCount; ++i) {
      const std::string& v = cell(i);
      size_t pad = width_[i] - std::min(width_[i], displayWidth(v));
      if (kColumns[i].right) out_.append(pad, ' ');
      out_ += v;
      if (i + 1 < kColumnCount) {
        if (!kColumns[i].right) out_.append(pad, ' ');
        out_ += "  ";
      }
    }
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    out_ += '\n';
    std::cout.write(out_.data(), std::streamsize(out_.size()));
  }

  bool started_ = false;
  int at_[kColumnCount] = {};
  size_t width_[kColumnCount] = {};
  std::string out_;
  std::vector<std::string> shown_;
  const std::string none_;
};


// The document `{"kind", "key", "by", "entries": [...]}` with two-space
// indents, written entry by entry.
class JsonOut {
 public:
  JsonOut(const std::string& kind, short key) {
    out_ = "{\n  \"kind\": ";
    appendJsonString(kind, out_);
    out_ += ",\n  \"key\": " + std::to_string(key) + ",\n  \"by\": ";
    appendJsonString(omKeys()[static_cast<size_t>(key)].name, out_);
    out_ += ",\n  \"entries\": [";
    flush();
  }
  void row(const std::vector<EntryField>& fields) {
    out_ += first_ ? "\n    {" : ",\n    {";
    first_ = false;
    for (size_t i = 0; i < fields.size(); ++i) {
      out_ += i ? ",\n      " : "\n      ";
      appendJsonString(fields[i].name, out_);
      out_ += ": ";
      appendJsonString(fields[i].text, out_);
    }
    out_ += "\n    }";
    flush();
  }
  void end() {
    out_ += first_ ? "]\n}\n" : "\n  ]\n}\n";
    flush();
  }

 private:
  void flush() {
    std::cout.write(out_.data(), std::streamsize(out_.size()));
    out_.clear();
  }
  std::string out_;
  bool first_ = true;
};

void runList(Session& s, const std::string& kindIn, const std::string& by) {
  std::string kind = checkKind(kindIn);
  short key = parseOmKey(by);
  s.open();
  // Opened before anything is printed: a file that cannot be opened is one
  // error line, not the start of a list.
  std::optional<OmFile> file;
  if (omFileExists(kind)) file.emplace(kind);
  std::vector<EntryField> fields;
  auto walk = [&](auto&& row) {
    if (!file) return;
    file->walk(key, [&](const std::vector<uint8_t>& image) {
      entryFields(image, kind, fields);
      row(fields);
    });
  };
  if (s.opt.json) {
    JsonOut out(kind, key);
    walk([&](const std::vector<EntryField>& f) { out.row(f); });
    out.end();
    return;
  }
  TableOut out;
  walk([&](const std::vector<EntryField>& f) { out.row(f); });
  if (out.empty()) std::cout << "no entries in the order management of kind " << kind << "\n";
}

}  // namespace

void addListCommand(CLI::App& app, Session& s) {
  static std::string kind, by = "number";
  auto* c = app.add_subcommand("list", "List the entries of an order-management file");
  c->add_option("KIND", kind, "Document kind 01 to 06 (02 orders, 05 invoices)")->required();
  c->add_option("--by", by,
                "Order by key 0..8: number, customer, name, date, status, mark1, mark2, name2, week")
      ->type_name("KEY");
  c->add_flag("--json", s.opt.json, "Output as JSON, every head field by name");
  c->footer(
      "Names sort in German order: umlauts with their base letters, case ignored.\n\n"
      "Example:\n  q6aft capture --all 02 && q6aft list 02 --by name\n  q6aft list 05 --json");
  c->callback([&s] { runList(s, kind, by); });
}

}  // namespace q6cli
