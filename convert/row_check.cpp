/*
 * Notes what the store does not keep of the rows being converted and hands it to the report from
 * destructors. A RowCheck gathers the items of one row, and passes times of day on to the table's
 * TimesOnDates, which makes one item per column. ListCount decides whether a row counts as stored,
 * and discards the RowCheck of one left out. Scope order matters: each RowCheck has to end before
 * its TimesOnDates, and all of them before the recordset goes and the report's EndPerson is
 * called. Values must be passed as the recordset's own members, because their addresses identify
 * the columns.
 */
#include "convert/row_check.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "convert/conversion_run.h"
#include "convert/convert.h"
#include "platform/ansi_text.h"
#include "source/rfx_date.h"

namespace telvane::convert {
namespace {

// The zero date of the source's date columns: a time of day without a date.
constexpr int kZeroDateYear = 1899;
constexpr int kZeroDateMonth = 12;
constexpr int kZeroDateDay = 30;

// The number as "%02d" writes it (at least two characters, a sign counted),
// without a call of the formatting machinery for each of a row's dates.
void TwoDigits(int number, char (&text)[12]) {
  if (number >= 0 && number < 10) {
    text[0] = '0';
    text[1] = static_cast<char>('0' + number);
    text[2] = '\0';
    return;
  }
  // Takes 10 and above as well as negative numbers: -5 becomes "-5", already two characters. One
  // byte is kept back for the closing NUL.
  const std::to_chars_result end = std::to_chars(text, text + sizeof text - 1, number);
  *end.ptr = '\0';
}

// facts: the field's facts from its fetch, which tell a NULL column without
// a pass over every field; null when the member is no bound field.
bool MakeDateTexts(CRecordset* set, TIMESTAMP_STRUCT& value, const CRecordset::FieldFacts* facts,
                   DateTexts& texts) {
  const bool null = facts != nullptr ? facts->date == CRecordset::FieldFacts::Date::kNull
                                     : set->IsFieldNull(&value) != FALSE;
  // `texts` is left unfilled when this returns false, so callers must not read it then.
  if (null || IsPseudoNullDate(value) || value.year == 0) return false;
  TwoDigits(static_cast<int>(value.month), texts.szMonth);
  TwoDigits(static_cast<int>(value.day), texts.szDay);
  // 1995 gives "95", 2005 gives "105" and 1895 gives "-5".
  const auto year = static_cast<std::int16_t>(value.year - 1900);
  TwoDigits(static_cast<int>(year), texts.szYear);
  return true;
}

// The time of day of a date member: "14:35:00", with the fraction of the
// second when it has one ("14:35:00.25"); empty at midnight.
std::string TimeOfDay(const TIMESTAMP_STRUCT& value) {
  if (value.hour == 0 && value.minute == 0 && value.second == 0 && value.fraction == 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(value.hour),
                static_cast<unsigned>(value.minute), static_cast<unsigned>(value.second));
  std::string time = text;
  if (value.fraction != 0) {
    // The fraction is in billionths of a second: 250000000 prints as ".250000000" and is trimmed
    // to ".25". Being nonzero, it has a digit at which the trimming stops.
    std::snprintf(text, sizeof text, ".%09lu", static_cast<unsigned long>(value.fraction));
    std::string fraction = text;
    while (fraction.back() == '0') fraction.pop_back();
    time += fraction;
  }
  return time;
}

// The name of the column whose member is at pv, as the recordset binds it.
std::string ColumnOf(CRecordset* set, const void* pv) { return set->GetFieldName(pv); }

std::string Quoted(const CString& text) {
  const Windows1252ToUtf8 toUtf8;
  return QuotedSourceText(toUtf8(text.str()));
}

}  // namespace

TimesOnDates::~TimesOnDates() {
  if (report_ == nullptr) return;
  for (auto& [column, dates] : columns_) {
    const bool one = dates.size() == 1;
    ReportItem item;
    item.kind = ReportItem::Kind::kTimeOnDate;
    item.table = set_->GetDefaultSQL().str();
    item.column = column;
    item.what = std::to_string(dates.size()) + (one ? " row holds" : " rows hold") +
                " a time of day beside the date, which the store does not keep";
    std::string list;
    for (auto& [row, date] : dates) {
      // The person's own row has no name, so its date goes into the sentence itself in
      // parentheses; child rows get a line each.
      if (row.empty()) {
        list += (list.empty() ? "" : ", ") + date;
      } else {
        item.rows.push_back(row + ": " + date);
      }
    }
    if (!list.empty()) item.what += " (" + list + ")";
    item.what += std::string("; stored as the ") + (one ? "date" : "dates") + " alone";
    report_->Add(std::move(item));
  }
}

void TimesOnDates::Add(const std::string& column, const std::string& row, std::string date) {
  for (auto& [known, dates] : columns_) {
    if (known == column) {
      dates.emplace_back(row, std::move(date));
      return;
    }
  }
  columns_.push_back({column, {{row, std::move(date)}}});
}

// Table and row name are filled in only here, once for all items. After Discard both lists are
// empty and nothing is added.
RowCheck::~RowCheck() {
  if (report_ == nullptr) return;
  for (ReportItem& item : items_) {
    item.table = set_->GetDefaultSQL().str();
    item.row = row_;
    report_->Add(std::move(item));
  }
  if (times_ != nullptr) {
    for (auto& [column, date] : timesOnDates_) times_->Add(column, row_, std::move(date));
  }
}

const std::string& RowCheck::Name() {
  // The name is made once, and clearing number_ marks it as done. The first call has to come while
  // the recordset is still on this row; later calls return the kept text. Without a report the
  // name stays empty.
  if (number_ != nullptr && report_ != nullptr) {
    row_ = CurrentRowName(*set_, *number_, *name_);
    number_ = nullptr;
  }
  return row_;
}

void RowCheck::Text(const CString& value, const char* stored) {
  const CRecordset::FieldFacts* facts = set_->GetFieldFacts(&value);
  if (facts != nullptr && facts->replacedChars > 0) {
    Add(ReportItem::Kind::kCharsReplaced, &value,
        std::to_string(facts->replacedChars) +
            (facts->replacedChars == 1 ? " character" : " characters") +
            " that Windows-1252 cannot hold, stored as \"?\"");
  }
  const std::string& bytes = value.str();
  // The two losses are measured apart. For 45 bytes with a NUL at offset 40 and a field that keeps
  // 30, `whole` is 40: 4 characters are reported as left out behind the NUL, and the text as cut
  // from 40 to 30.
  const std::size_t whole = std::strlen(bytes.c_str());  // up to a NUL
  const std::size_t kept = std::strlen(stored);
  if (whole < bytes.size()) {
    Add(ReportItem::Kind::kNulDropped, &value,
        "the text behind a NUL byte (" + std::to_string(bytes.size() - whole - 1) +
            " more characters) left out");
  }
  if (kept < whole) {
    Add(ReportItem::Kind::kTextCut, &value,
        "cut from " + std::to_string(whole) + " to " + std::to_string(kept) +
            " characters, all the store's field holds");
  }
}

bool RowCheck::YesNo(const BOOL& value) {
  using Read = CRecordset::FieldFacts::YesNo;
  // The result depends on the member alone; the field's facts only decide whether and how the
  // value is reported.
  const bool yes = value == TRUE;
  const CRecordset::FieldFacts* facts = set_->GetFieldFacts(&value);
  if (facts == nullptr || facts->yesNo == Read::kNone || facts->yesNo == Read::kPlain) return yes;
  const CString text(facts->sourceText.c_str());
  const std::string shown =
      facts->yesNo == Read::kOtherNumber ? Windows1252ToUtf8()(text.str()) : Quoted(text);
  const char* how = facts->yesNo == Read::kWord          ? "read as the word says: stored as "
                    : facts->yesNo == Read::kOtherNumber ? "stored as "
                                                         : "a text that is no number: stored as ";
  Add(ReportItem::Kind::kYesNoValue, &value,
      "the yes/no value " + shown + " is none of 0 (no), 1 and -1 (yes); " + how +
          (yes ? "yes" : "no"));
  return yes;
}

std::uint32_t RowCheck::Date(TIMESTAMP_STRUCT& value) {
  DateTexts texts;
  if (!DateParts(value, texts)) return 0;
  Convert date;
  return static_cast<std::uint32_t>(date.StringDateToNum(texts.szMonth, texts.szDay, texts.szYear));
}

bool RowCheck::DateParts(TIMESTAMP_STRUCT& value, DateTexts& texts) {
  const CRecordset::FieldFacts* facts = set_->GetFieldFacts(&value);
  // This and the next case come first because only the facts still hold the source's text, which
  // the message quotes.
  if (facts != nullptr && facts->date == CRecordset::FieldFacts::Date::kUnreadable) {
    Add(ReportItem::Kind::kDateUnreadable, &value,
        "the date " + Quoted(CString(facts->sourceText.c_str())) +
            " cannot be read; stored as no date");
    return false;
  }
  if (facts != nullptr && facts->date == CRecordset::FieldFacts::Date::kTimeOnly) {
    Add(ReportItem::Kind::kTimeOfDay, &value,
        "the time of day " + Quoted(CString(facts->sourceText.c_str())) +
            " without a date; stored as no date");
    return false;
  }
  const std::string time = TimeOfDay(value);
  // Tested ahead of MakeDateTexts, which reports nothing and would lose the note about the time of
  // day.
  if (value.year == kZeroDateYear && value.month == kZeroDateMonth && value.day == kZeroDateDay) {
    Add(ReportItem::Kind::kZeroDate, &value,
        "the zero date 1899-12-30" +
            (time.empty() ? std::string() : " with the time of day " + time) +
            " (a time of day without a date); stored as no date");
    return false;
  }
  if (!MakeDateTexts(set_, value, facts, texts)) return false;
  // Reached only for a date that is stored, so a NULL column or a year of 0 leaves no entry.
  if (!time.empty() && report_ != nullptr) {
    char day[32];  // room for any 16-bit year, month and day
    std::snprintf(day, sizeof day, "%04d-%02u-%02u", static_cast<int>(value.year),
                  static_cast<unsigned>(value.month), static_cast<unsigned>(value.day));
    // Called for its effect: it fills row_ while the row is current, and the destructor passes
    // that on.
    Name();
    timesOnDates_.emplace_back(ColumnOf(set_, &value), std::string(day) + " " + time);
  }
  return true;
}

void RowCheck::UnknownContactType(const CString& type) {
  Add(ReportItem::Kind::kContactType, &type,
      "the contact type " + Quoted(type) +
          " is none of \"Medical Practitioner\", \"Emergency Contact\" and \"Insurance Info\"; "
          "stored as a medical practitioner");
}

void RowCheck::Comment(const CString& comment) {
  // 127 characters pass and 128 are noted. The counter rises even without a report, so the
  // notice's count does not depend on one; the text is empty because the report words the item
  // itself.
  if (comment.GetLength() <= kLongCommentChars) return;
  ++longComments_;
  Add(ReportItem::Kind::kLongComment, &comment, "");
}

void CountLongComments(const RowCheck& row, std::int16_t* nStrCount) {
  // Call this after ListCount::Stored, whose Discard sets a left-out row's count to 0. From 32766,
  // a row with 3 long comments brings the counter to 32767.
  for (int n = row.LongComments(); n > 0 && *nStrCount < INT16_MAX; --n) ++*nStrCount;
}

void RowCheck::Add(ReportItem::Kind kind, const void* member, std::string what) {
  if (report_ == nullptr) return;
  Name();
  ReportItem item;
  item.kind = kind;
  item.column = ColumnOf(set_, member);
  item.what = std::move(what);
  items_.push_back(std::move(item));
}

ListCount::~ListCount() {
  // Only a list with rows left out is reported, for instance "100 of 120 contacts stored, 20 left
  // out", followed by the names of those 20.
  if (report_ == nullptr || leftOut_.empty()) return;
  ReportItem item;
  item.kind = ReportItem::Kind::kListFull;
  item.table = set_->GetDefaultSQL().str();
  item.what = "the list is full: " + std::to_string(stored_) + " of " + std::to_string(rows_) +
              " " + noun_ + " stored, " + std::to_string(leftOut_.size()) + " left out";
  item.rows = std::move(leftOut_);
  report_->Add(std::move(item));
}

// Call once per row, while the row is current, since a row left out is named here. Its other notes
// are discarded so that the report does not describe changes to data that was not stored. The
// run's counts rise only when there is a report.
bool ListCount::Stored(bool taken, RowCheck& row) {
  ++rows_;
  if (!taken) {
    leftOut_.push_back(row.Name());
    row.Discard();
    return false;
  }
  ++stored_;
  if (report_ != nullptr) ++(report_->Counts().*count_);
  return true;
}

}  // namespace telvane::convert
