/*
 * Collects what a conversion run changed or left out and turns it into text. Between BeginPerson
 * and EndPerson, Add stamps each item with the current person; long comments are only tallied per
 * column until EndPerson makes one item of them. EndPerson therefore has to run before the next
 * BeginPerson, or the tally would pass to the wrong person. ItemsText and CountsText then build
 * the closing texts from the items and from the counts that callers raise through Counts().
 */
#include "convert/report.h"

#include <utility>

#include "platform/shown_text.h"

namespace telvane::convert {
namespace {

std::string Count(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string QuotedSourceText(std::string_view utf8) { return "\"" + ShownText(utf8) + "\""; }

// The test is for a number being present, not for its value: 0 is shown as 0, and only a missing
// number as (empty).
std::string SourceRowName(const std::string& numberColumn, std::optional<long long> number,
                          std::string_view nameUtf8) {
  return "row " + numberColumn + " " + (number ? std::to_string(*number) : std::string("(empty)")) +
         " " + QuotedSourceText(nameUtf8);
}

// Parts that are empty drop out with their separators, so an item without a person starts at its
// table, or at its row when there is no table either. A name without a key is not shown.
std::string ReportItem::Line(std::size_t rowsShown) const {
  std::string line;
  if (key) {
    line = "person " + std::to_string(*key);
    if (!name.empty()) line += " " + name;
  }
  if (!table.empty()) {
    if (!line.empty()) line += ", ";
    line += table;
    if (!column.empty()) line += "." + column;
  }
  if (!row.empty()) line += (line.empty() ? "" : " in ") + row;
  if (!line.empty()) line += ": ";
  line += what;
  if (rows.empty()) return line;
  line += ":";
  for (std::size_t i = 0; i < rows.size() && i < rowsShown; ++i) line += "\n    " + rows[i];
  // With 12 rows and rowsShown 10, ten are listed and the last line says "and 2 more".
  if (rows.size() > rowsShown) {
    line +=
        "\n    and " + std::to_string(rows.size() - rowsShown) + " more, all named in the report";
  }
  return line;
}

void ConversionReport::BeginPerson(int key, std::string name) {
  key_ = key;
  name_ = std::move(name);
}

// Two long comments in column T.A and one in T.B give "3 comments longer than the 127 characters
// ... (T.A 2, T.B 1)". The item goes straight into items_, since Add would only tally it again.
void ConversionReport::EndPerson() {
  if (!longComments_.empty()) {
    int all = 0;
    std::string where;
    for (const auto& [column, count] : longComments_) {
      all += count;
      where += (where.empty() ? "" : ", ") + column + " " + std::to_string(count);
    }
    ReportItem item;
    item.kind = ReportItem::Kind::kLongComment;
    item.key = key_;
    item.name = name_;
    item.what = Count(all, "comment", "comments") + " longer than the " +
                std::to_string(kLongCommentChars) + " characters the new Calvendra shows (" +
                where + "), stored whole (\"Print\" in the Personal Profile section shows them)";
    items_.push_back(std::move(item));
    longComments_.clear();
  }
  key_.reset();
  name_.clear();
}

void ConversionReport::Add(ReportItem::Kind kind, std::string table, std::string column,
                           std::string what) {
  // Only the place is counted; `what` is not used for a long comment.
  if (kind == ReportItem::Kind::kLongComment) {
    const std::string where = table + "." + column;
    for (auto& [known, count] : longComments_) {
      if (known == where) {
        ++count;
        return;
      }
    }
    longComments_.emplace_back(where, 1);
    return;
  }
  ReportItem item;
  item.kind = kind;
  item.table = std::move(table);
  item.column = std::move(column);
  item.what = std::move(what);
  Add(std::move(item));
}

// Any key or name already in the item is overwritten. The two Add overloads call each other
// without looping: a long comment goes from here to the other one, which tallies it, and every
// other kind comes from there to here and is stored.
void ConversionReport::Add(ReportItem item) {
  if (item.kind == ReportItem::Kind::kLongComment) {
    Add(item.kind, std::move(item.table), std::move(item.column), std::move(item.what));
    return;
  }
  item.key = key_;
  item.name = name_;
  items_.push_back(std::move(item));
}

bool ConversionReport::ChangesData() const {
  for (const ReportItem& item : items_) {
    if (item.ChangesData()) return true;
  }
  return false;
}

std::string ConversionReport::CountsText(bool dryRun) const {
  return CountsTextAs(dryRun ? "would be converted" : "converted");
}

std::string ConversionReport::CountsTextAs(std::string_view how) const {
  const StoredCounts& c = counts_;
  return Count(c.persons, "person", "persons") + " " + std::string(how) + ", with " +
         Count(c.contacts, "contact", "contacts") + ", " +
         Count(c.conditions, "condition", "conditions") + ", " +
         Count(c.allergies, "drug allergy", "drug allergies") + ", " +
         Count(c.medications, "medication", "medications") + " and " +
         Count(c.vaccinations, "vaccination", "vaccinations") + ".";
}

// One pass sorts the lines into two groups, each in the order the items were added. Only the first
// group is counted, so a run with nothing but long comments gets the information heading alone.
std::string ConversionReport::ItemsText(bool dryRun, std::size_t rowsShown) const {
  std::string changes;
  std::string information;
  std::size_t changed = 0;
  for (const ReportItem& item : items_) {
    (item.ChangesData() ? changes : information) += "  " + item.Line(rowsShown) + "\n";
    changed += item.ChangesData() ? 1 : 0;
  }
  std::string text;
  if (changed > 0) {
    text = std::to_string(changed) +
           (dryRun ? (changed == 1 ? " thing would be" : " things would be")
                   : (changed == 1 ? " thing was" : " things were")) +
           " stored differently from the source or left out:\n" + changes;
  }
  if (!information.empty()) text += "For information:\n" + information;
  return text;
}

}  // namespace telvane::convert
