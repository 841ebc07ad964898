// What the per-table conversions note of the rows they store: for one row,
// what the store does not keep of it (RowCheck); for one table of a person,
// the times of day its dates held (TimesOnDates) and how many of its rows
// the person's list took (ListCount). Each adds its items to the report when
// it goes out of scope; given no report, each notes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "convert/report.h"
#include "source/acc_sets.h"

namespace telvane::convert {

// The texts of a source date as the conversion makes them: month and day
// with "%02d", the year part (year - 1900, in 16-bit arithmetic) likewise.
struct DateTexts {
  char szMonth[12];
  char szDay[12];
  char szYear[12];
};

// The times of day that the dates of a person's rows of one table held
// besides the day, which the store does not keep: gathered per column while
// the rows are converted, one item per column when they are done, which
// names each row of a child table with its date and time.
class TimesOnDates {
 public:
  TimesOnDates(ConversionReport* report, CRecordset* set) : report_(report), set_(set) {}
  ~TimesOnDates();
  TimesOnDates(const TimesOnDates&) = delete;
  TimesOnDates& operator=(const TimesOnDates&) = delete;

  // A date of a stored row (SourceRowName; empty for the person's own row),
  // as "1995-10-20 14:35:00".
  void Add(const std::string& column, const std::string& row, std::string date);

 private:
  ConversionReport* report_;
  CRecordset* set_;
  // column -> the rows and their dates and times
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> columns_;
};

// What the store does not keep of one source row, collected while the row is
// converted and added to the report when the row is done; not at all when
// nothing of the row was stored (Discard). Times of day on its dates go to
// the table's TimesOnDates.
class RowCheck {
 public:
  // A row of the person table, which its person names.
  RowCheck(ConversionReport* report, CRecordset* set, TimesOnDates* times = nullptr)
      : report_(report), set_(set), times_(times) {}
  // A row of a child table, named by its row number and its name text.
  // The name is made when something of the row is noted (while the row is
  // current), not for every row read.
  RowCheck(ConversionReport* report, CRecordset* set, std::int32_t& number, const CString& name,
           TimesOnDates* times = nullptr)
      : report_(report), set_(set), times_(times), number_(&number), name_(&name) {}
  ~RowCheck();
  RowCheck(const RowCheck&) = delete;
  RowCheck& operator=(const RowCheck&) = delete;

  void Discard() {
    items_.clear();
    timesOnDates_.clear();
    longComments_ = 0;
  }
  // The row as the report names it; empty for a row of the person table.
  const std::string& Name();

  // The store's field `stored` after its setter took `value`.
  void Text(const CString& value, const char* stored);
  // A yes/no member as the store takes it: yes for TRUE, no for FALSE and
  // for a NULL column. A value other than 0, 1 and -1 is reported with what
  // the source held and how it was read.
  bool YesNo(const BOOL& value);
  // The numeric date of a date member; 0 for no date.
  std::uint32_t Date(TIMESTAMP_STRUCT& value);
  // The date texts of a date member (the birth date is kept so); false for
  // no date: a NULL column, a year of 0, a date that cannot be read, a time
  // of day alone, and the zero date of the source's date columns (30
  // December 1899, a time of day without a date). A date's time of day,
  // which the store does not keep, is reported with the table's others.
  bool DateParts(TIMESTAMP_STRUCT& value, DateTexts& texts);
  // A contact type none of the three the store knows.
  void UnknownContactType(const CString& type);
  // A comment column of the row: one longer than the new edition shows is
  // noted for the report (which counts them per person) and counted for the
  // long-comment notice (CountLongComments).
  void Comment(const CString& comment);
  // The row's comments longer than the new edition shows; none once the row
  // is discarded, since the store does not hold it.
  int LongComments() const { return longComments_; }

 private:
  void Add(ReportItem::Kind kind, const void* member, std::string what);

  ConversionReport* report_;
  CRecordset* set_;
  TimesOnDates* times_;
  // The child row's number and name text until it is named in row_.
  std::int32_t* number_ = nullptr;
  const CString* name_ = nullptr;
  std::string row_;
  std::vector<ReportItem> items_;
  std::vector<std::pair<std::string, std::string>> timesOnDates_;  // column, date and time
  int longComments_ = 0;
};

// Adds a row's long comments to the notice's count once the store has taken
// the row (ListCount::Stored discards a row left out). The counter stops at
// its largest value: wrapping to a negative count would withhold the notice.
void CountLongComments(const RowCheck& row, std::int16_t* nStrCount);

// The rows of one list of a person: how many the store took, added to the
// run's counts; a list that could not take them all is reported with the
// rows it left out.
class ListCount {
 public:
  ListCount(ConversionReport* report, CRecordset* set, const char* noun, long StoredCounts::*count)
      : report_(report), set_(set), noun_(noun), count_(count) {}
  ~ListCount();
  ListCount(const ListCount&) = delete;
  ListCount& operator=(const ListCount&) = delete;

  // Whether the store took the row; what the row check noted of a row left
  // out is dropped, the row itself named among those left out.
  bool Stored(bool taken, RowCheck& row);

 private:
  ConversionReport* report_;
  CRecordset* set_;
  const char* noun_;
  long StoredCounts::*count_;
  long rows_ = 0;
  long stored_ = 0;
  std::vector<std::string> leftOut_;
};

}  // namespace telvane::convert
