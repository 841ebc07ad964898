// The conversion report: everything a run stored differently from the
// source or did not store, one item each, naming the person (source key and
// name), the source table and column and what happened; and what the run
// stored, counted by kind. From it come the closing summary, the report
// file beside the store and whether the run ends with status 2.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvane::convert {

// The longest comment the new edition shows whole.
inline constexpr int kLongCommentChars = 127;
// The rows of one item (a full list's rows left out, say) the closing
// summary names; the report file names them all.
inline constexpr std::size_t kRowsShown = 10;

// A text read from the source as every item shows it: in double quotes,
// with line breaks, tabs, the other control characters and what cannot be
// seen written out (ShownText). `utf8` is the text in UTF-8.
std::string QuotedSourceText(std::string_view utf8);

// A row of a child table as the user finds it in the source: by the
// table's own row number and its name text, as `row PPCHNum 7 "Gout"`;
// `row PPCHNum (empty) "Gout"` for a row without a number.
std::string SourceRowName(const std::string& numberColumn, std::optional<long long> number,
                          std::string_view nameUtf8);

struct ReportItem {
  enum class Kind {
    kTextCut,         // a text longer than its field, cut
    kCharsReplaced,   // characters Windows-1252 cannot hold, stored as "?"
    kNulDropped,      // the text behind a NUL byte, not stored
    kDateUnreadable,  // a date that could not be read, stored as no date
    kZeroDate,        // the zero date (a time of day without a date), stored as no date
    kTimeOfDay,       // a time of day without a date, stored as no date
    kTimeOnDate,      // dates with a time of day, stored as the days alone (one item per column)
    kYesNoValue,      // a yes/no value other than 0, 1 and -1
    kContactType,     // a contact type not recognised
    kListFull,        // a list that could not take every row
    kNoRoom,          // a person beyond the directory's places
    kListedAlready,   // a person the store lists already
    kOrphanRows,      // rows whose key matches no person
    kLongComment,     // for information: a person's comments longer than the new edition shows
  };
  Kind kind = Kind::kTextCut;
  std::optional<int> key;  // the person's source key
  std::string name;        // the person's name (UTF-8), when known
  std::string table;
  std::string column;  // empty when the item concerns no one column
  std::string row;     // the row of a child table it concerns (SourceRowName); empty for none
  std::string what;    // what happened, in words
  std::vector<std::string> rows;  // the rows it names, one line each: a full list's rows left out
                                  // (SourceRowName), a column's rows with a time of day

  // Whether this item means that something was stored differently or left
  // out (every kind but the long comment, which is stored whole).
  bool ChangesData() const { return kind != Kind::kLongComment; }
  // The item: "person 3 Ann Lee, PPCorePHTable.PPPHName in row PPPHNum 4
  // "Dr Lee": ...", then the rows it names, one line each, at most
  // `rowsShown` of them and a line that counts the others.
  std::string Line(std::size_t rowsShown = std::numeric_limits<std::size_t>::max()) const;
};

// What a run stored, by kind.
struct StoredCounts {
  long persons = 0;
  long contacts = 0;
  long conditions = 0;
  long allergies = 0;
  long medications = 0;
  long vaccinations = 0;
};

class ConversionReport {
 public:
  // The person whose rows the next items concern (name in UTF-8).
  void BeginPerson(int key, std::string name);
  void EndPerson();

  // An item about the current person (none between persons). A
  // long comment is counted instead: the person gets one item for all of
  // them when EndPerson is called.
  void Add(ReportItem::Kind kind, std::string table, std::string column, std::string what);
  // The same for an item made whole but for the person, which it is given.
  void Add(ReportItem item);

  StoredCounts& Counts() { return counts_; }
  const StoredCounts& Counts() const { return counts_; }
  const std::vector<ReportItem>& Items() const { return items_; }
  // Whether any item says that data was changed or left out.
  bool ChangesData() const;

  // "6 persons converted, with 18 contacts, 48 conditions, ..."; for a dry
  // run "6 persons would be converted, ...".
  std::string CountsText(bool dryRun = false) const;
  // The same with other words after the persons: "6 persons <how>, with ...".
  std::string CountsTextAs(std::string_view how) const;
  // The items, one line each (and the rows they name, at most `rowsShown`
  // of each item's): those that change data under a heading that counts
  // them, then those for information under theirs; "" when none.
  std::string ItemsText(bool dryRun = false,
                        std::size_t rowsShown = std::numeric_limits<std::size_t>::max()) const;

 private:
  std::optional<int> key_;
  std::string name_;
  std::vector<std::pair<std::string, int>>
      longComments_;  // "table.column" -> comments, current person
  StoredCounts counts_;
  std::vector<ReportItem> items_;
};

}  // namespace telvane::convert
