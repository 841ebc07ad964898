// The conversion report: everything a run stored differently from the
// source or did not store, one item each, naming the person (source key and
// name), the source table and column and what happened; and what the run
// stored, counted by kind. From it come the closing summary, the report
// file beside the store and whether the run ends with status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace telvane::convert {

// The longest comment the new edition shows whole.
inline constexpr int kLongCommentChars = 127;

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
  std::string column;      // empty when the item concerns no one column
  std::string what;        // what happened, in words

  // Whether this item means that something was stored differently or left
  // out (every kind but the long comment, which is stored whole).
  bool ChangesData() const { return kind != Kind::kLongComment; }
  // One line: "person 3 Ann Lee, PPCorePHTable.PPPHName: ...".
  std::string Line() const;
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

  StoredCounts& Counts() { return counts_; }
  const StoredCounts& Counts() const { return counts_; }
  const std::vector<ReportItem>& Items() const { return items_; }
  // Whether any item says that data was changed or left out.
  bool ChangesData() const;

  // "6 persons converted, with 18 contacts, 48 conditions, ..."; for a dry
  // run "6 persons would be converted, ...".
  std::string CountsText(bool dryRun = false) const;
  // The items, one line each: those that change data under a heading that
  // counts them, then those for information under theirs; "" when none.
  std::string ItemsText(bool dryRun = false) const;

 private:
  std::optional<int> key_;
  std::string name_;
  std::vector<std::pair<std::string, int>> longComments_;  // "table.column" -> comments, current person
  StoredCounts counts_;
  std::vector<ReportItem> items_;
};

}  // namespace telvane::convert
