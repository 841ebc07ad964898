// The dump of a store: the directory and every person's counts and records,
// for reading or as one JSON document; and the list of raw blocks.
//
// Records are decoded by the store's own record classes (FromImage), so the
// values shown are the ones the new edition loads. Both forms are made from
// one neutral description of each record, a list of named fields.
#include <algorithm>
#include <cstring>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <span>

#include "store/ppstore.h"
#include "store/record_fields.h"
#include "tools/directory.h"
#include "tools/kinds.h"
#include "tools/qordump.h"
#include "tools/store_reader.h"
#include "tools/text.h"

namespace telvane::qordump {
namespace {

// Objects keep their keys in the order of the stored layouts.
using json = nlohmann::ordered_json;

// One field of a record: its stored name and what it holds.
struct Field {
  // The type decides which member counts: `text` for kText, `number` for the other three.
  // RecordJson and FieldValue both switch over it, so a new type needs a case in each, and in
  // MakeRecord, which fills the fields.
  enum Type { kText, kDate, kFlag, kKind };
  const char* name;  // the member's name, e.g. "m_Condition"
  Type type;
  std::string text;         // kText, UTF-8
  std::int64_t number = 0;  // the stored value of the others
};

using Record = std::vector<Field>;

// Copies without checking, so the caller must know that a whole image lies at `offset` within
// `bytes` (the bytes read, not `length`). MakePerson makes that check for the personal record and
// for each list record.
template <typename Image>
Image ImageAt(const StoredBlock& block, std::size_t offset) {
  Image image{};
  std::memcpy(image.data(), block.bytes.data() + offset, image.size());
  return image;
}

// The record's fields as the store's table names them, read from its image
// once the record class has loaded it (FromImage) and given it back.
template <typename Image>
Record MakeRecord(std::span<const store::NamedField> fields, const Image& image,
                  const Utf8Converter& utf8) {
  Record record;
  for (const store::NamedField& f : fields) {
    const std::uint8_t* at = image.data() + f.field.offset;
    switch (f.type) {
      case store::NamedField::kText:
        record.push_back({f.name, Field::kText, utf8(FieldText(at, f.field.width)), 0});
        break;
      case store::NamedField::kDate:
        // Four bytes, lowest first. The top byte is widened to unsigned before its shift, because
        // a value of 128 or more shifted by 24 would not fit an int. Bytes 01 02 03 80 give
        // 0x80030201, which stays positive in the 64-bit `number`.
        record.push_back({f.name,
                          Field::kDate,
                          {},
                          static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16) |
                              static_cast<std::uint32_t>(at[3]) << 24});
        break;
      case store::NamedField::kFlag:
      case store::NamedField::kKind:
        // Two bytes, lowest first, taken as a signed 16-bit value: FF FF gives -1, not 65535.
        // Flags and kinds are read alike and differ only in how they are shown.
        record.push_back(
            {f.name,
             f.type == store::NamedField::kFlag ? Field::kFlag : Field::kKind,
             {},
             static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8))});
        break;
    }
  }
  return record;
}

// As the new edition loads the record: its class reads the image, and its
// own image is shown.
template <typename Class, typename Image>
Record Loaded(std::span<const store::NamedField> fields, const StoredBlock& block,
              std::size_t offset, const Utf8Converter& utf8) {
  // The image shown is the one ToImage writes, not the bytes of the block, so whatever the class
  // changes on loading shows up in the dump. It starts zeroed, so a byte that ToImage leaves alone
  // reads as 0.
  Class r;
  r.FromImage(ImageAt<Image>(block, offset));
  Image image{};
  r.ToImage(image);
  return MakeRecord(fields, image, utf8);
}

// Needs a block with at least one whole personal record in `bytes`; MakePerson calls it only then.
Record PersonalRecord(const StoredBlock& block, const Utf8Converter& utf8) {
  return Loaded<QORProfPersonalInfo, personalInfoLoadType>(store::record_fields::kPersonal, block,
                                                           0, utf8);
}

// Pairs each list with its record class, image type and field table; the three must belong
// together. A ListId added to kLists without a case here would fall through to the end and give
// records with no fields.
Record ListRecord(ListId list, const StoredBlock& block, std::size_t offset,
                  const Utf8Converter& utf8) {
  namespace fields = store::record_fields;
  switch (list) {
    case ListId::kContacts:
      return Loaded<QORProfPhoneNumbers, phoneNumberLoadType>(fields::kContact, block, offset,
                                                              utf8);
    case ListId::kConditions:
      return Loaded<QORProfConditionHistory, conditionLoadType>(fields::kCondition, block, offset,
                                                                utf8);
    case ListId::kMedications:
      return Loaded<QORProfMedication, medicationLoadType>(fields::kMedication, block, offset,
                                                           utf8);
    case ListId::kDrugAllergies:
      return Loaded<QORProfDrugAllergy, drugAllergyLoadType>(fields::kDrugAllergy, block, offset,
                                                             utf8);
    case ListId::kVaccinations:
      return Loaded<QORProfVaccination, vaccinationLoadType>(fields::kVaccination, block, offset,
                                                             utf8);
  }
  return {};
}

// ---------------------------------------------------------------- the view

struct ListView {
  // Points into kLists, which lasts as long as the program, so a view can be moved or copied
  // freely.
  const ListInfo* info;
  std::optional<StoredBlock> block;   // nullopt when the person has none
  std::optional<std::int16_t> count;  // from "ItmCount"
  std::vector<Record> records;        // every whole record of the block
  std::uint64_t whole = 0;            // how many whole records the block holds
  std::uint64_t trailing = 0;         // bytes behind the last whole record
  bool tooLong = false;               // longer than any block a store holds: not read
};

// Everything the two output forms need about one person, gathered before any of it is written.
// `entry` points into the caller's vector of entries, which must stay unchanged while the view is
// in use.
struct PersonView {
  std::uint32_t id = 0;
  const DirectoryEntry* entry = nullptr;  // null when the directory does not list it
  std::optional<StoredBlock> countsBlock;
  Counts counts;
  std::optional<StoredBlock> personalBlock;  // its first record's bytes at most
  std::optional<Record> personal;            // when the block holds a whole record
  std::vector<ListView> lists;
};

// Does all the reading for one person; PersonJson and WritePerson only format the result. A
// missing block is kept as nullopt and is not an error, while a ReadFailure passes through to the
// caller.
PersonView MakePerson(BlockSource& source, std::uint32_t id, const DirectoryEntry* entry,
                      const Utf8Converter& utf8) {
  PersonView p;
  p.id = id;
  p.entry = entry;
  // Only the prefix that can be decoded is asked for, yet `length` is still that of the whole
  // block, so a wrong size can be reported. Without the block, all five counts stay nullopt.
  p.countsBlock = source.Read(kCountsBlock, id, kItemCountsSize);
  if (p.countsBlock) p.counts = DecodeCounts(*p.countsBlock);
  p.personalBlock = source.Read(kPersonalBlock, id, kPersonalSize);
  // Tests the bytes that were read, since those are what gets decoded. A longer block passes too
  // and is shown by its first record; a shorter one leaves `personal` empty.
  if (p.personalBlock && p.personalBlock->bytes.size() >= kPersonalSize) {
    p.personal = PersonalRecord(*p.personalBlock, utf8);
  }
  for (const ListInfo& info : kLists) {
    ListView list{&info, ReadWhole(source, info.block, id), p.counts.At(info.countOffset), {}, 0, 0,
                  false};
    if (list.block) {
      const std::uint64_t length = list.block->length;
      // Worked out from the stored length, not from the bytes read, so both figures also hold for
      // a block too long to read. With 100-byte records, a length of 250 gives 2 whole records and
      // 50 trailing bytes.
      list.whole = length / info.recordSize;
      list.trailing = length % info.recordSize;
      // ReadWhole leaves `bytes` empty for an overlong block, so the sizes differ exactly then. An
      // empty block has 0 for both and is not too long.
      list.tooLong = list.block->bytes.size() != length;
      const std::size_t read = list.block->bytes.size();
      // The bound admits whole records only. For 250 bytes and 100-byte records, offsets 0 and 100
      // are decoded; at 200 the record would end at 300, so the loop stops and the rest counts as
      // trailing.
      for (std::size_t offset = 0; !list.tooLong && offset + info.recordSize <= read;
           offset += info.recordSize) {
        list.records.push_back(ListRecord(info.list, *list.block, offset, utf8));
      }
    }
    p.lists.push_back(std::move(list));
  }
  return p;
}

// ---------------------------------------------------------------- JSON

json DateJson(std::int64_t stored) {
  // The stored number is kept beside the readable form, so a value that IsoDate cannot turn into a
  // date is still visible, with "iso" null.
  const auto iso = IsoDate(static_cast<std::uint32_t>(stored));
  return {{"value", stored}, {"iso", iso ? json(*iso) : json(nullptr)}};
}

// Records of a list get their position as the first key; the personal record is passed without
// one.
json RecordJson(const Record& record, std::optional<std::size_t> index = std::nullopt) {
  json out = json::object();
  if (index) out["index"] = *index;
  for (const Field& f : record) {
    switch (f.type) {
      case Field::kText: out[f.name] = f.text; break;
      case Field::kDate: out[f.name] = DateJson(f.number); break;
      case Field::kFlag: out[f.name] = f.number; break;
      case Field::kKind:
        out[f.name] = f.number;
        // A kind gives two keys: the number under the field's own name, and its name under "kind".
        // The second key is fixed, so of two kind fields in one record the later would replace the
        // earlier.
        out["kind"] = KindName(static_cast<std::int16_t>(f.number));
        break;
    }
  }
  return out;
}

// Free entries go through here as well, with PersonID 0, so the JSON directory shows every decoded
// slot, unlike the text form.
json EntryJson(const DirectoryEntry& e, const Utf8Converter& utf8) {
  return {{"index", e.index},
          {"FirstName", utf8(e.names.FirstName)},
          {"LastName", utf8(e.names.LastName)},
          {"PersonID", e.names.PersonID}};
}

// The block keys are present for every person: null means that there is no such block, which
// differs from a block with an empty "records" array. The name keys appear only for a person the
// directory lists, while "index" is null otherwise.
json PersonJson(const PersonView& p, const Utf8Converter& utf8) {
  json out = {{"PersonID", p.id}};
  out["index"] = p.entry ? json(p.entry->index) : json(nullptr);
  if (p.entry) {
    out["FirstName"] = utf8(p.entry->names.FirstName);
    out["LastName"] = utf8(p.entry->names.LastName);
  }
  if (p.countsBlock) {
    json counts = {{"length", p.countsBlock->length}};
    for (const ListInfo& info : kLists) {
      const auto value = p.counts.At(info.countOffset);
      // Null here means that the block exists but is too short to hold this count.
      counts[info.countField] = value ? json(*value) : json(nullptr);
    }
    out[kCountsBlock] = counts;
  } else {
    out[kCountsBlock] = nullptr;
  }
  if (p.personalBlock) {
    out[kPersonalBlock] = {{"length", p.personalBlock->length},
                           {"record", p.personal ? RecordJson(*p.personal) : json(nullptr)}};
  } else {
    out[kPersonalBlock] = nullptr;
  }
  for (const ListView& list : p.lists) {
    if (!list.block) {
      out[list.info->block] = nullptr;
      continue;
    }
    json records = json::array();
    for (std::size_t i = 0; i < list.records.size(); ++i) {
      records.push_back(RecordJson(list.records[i], i));
    }
    // An ordered_json object keeps its members in a vector, so adding another key to `out` can
    // move them and leave this reference dangling. It must be used up before the next list's key
    // is added.
    json& block = out[list.info->block];
    block = {{"length", list.block->length},
             {"records", std::move(records)},
             {"trailingBytes", list.trailing}};
    // Written only when true. "records" is then an empty array, though "length" and
    // "trailingBytes" still describe the stored block.
    if (list.tooLong) block["tooLong"] = true;
  }
  return out;
}

// ---------------------------------------------------------------- for reading

std::string Label(const char* name) { return std::strncmp(name, "m_", 2) == 0 ? name + 2 : name; }

// The text form shows only the name of a kind; the JSON form gives its number too.
std::string FieldValue(const Field& f) {
  switch (f.type) {
    case Field::kText: return Quote(f.text);
    case Field::kDate: return ShowDate(static_cast<std::uint32_t>(f.number));
    case Field::kFlag: return ShowFlag(static_cast<std::int16_t>(f.number));
    case Field::kKind: return KindName(static_cast<std::int16_t>(f.number));
  }
  return {};
}

void WriteRecord(std::ostream& out, const Record& record, const std::string& indent) {
  for (const Field& f : record) {
    // The width applies to the label alone, but std::left stays set on the stream, which is why
    // the aligned columns elsewhere set their side explicitly. A label of 16 characters or more is
    // not cut and gets no padding.
    out << indent << std::left << std::setw(16) << Label(f.name) << FieldValue(f) << "\n";
  }
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "2-10, 12" for a sorted list of indexes.
std::string Ranges(const std::vector<int>& indexes) {
  std::string text;
  for (std::size_t i = 0; i < indexes.size();) {
    // Stretches `j` to the end of a run of consecutive indexes. For 5, 6, 9 the first run ends at
    // `j` = 1 and gives "5-6"; the next starts at `i` = 2, stands alone and adds ", 9".
    std::size_t j = i;
    while (j + 1 < indexes.size() && indexes[j + 1] == indexes[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(indexes[i]);
    if (j > i) text += "-" + std::to_string(indexes[j]);
    i = j + 1;
  }
  return text;
}

void WriteDirectory(std::ostream& out, const std::optional<StoredBlock>& block,
                    const std::vector<DirectoryEntry>& entries, const Utf8Converter& utf8) {
  if (!block) {
    out << "Directory: no \"NameArra\" 1 block\n";
    return;
  }
  // PersonID 0 marks a free entry. These are summed up as ranges, which needs the entries to be in
  // index order, and are skipped in the lines below.
  std::vector<int> free;
  for (const DirectoryEntry& e : entries) {
    if (e.names.PersonID == 0) free.push_back(e.index);
  }
  out << "Directory (\"NameArra\" 1, " << block->length
      << " bytes): " << Plural(entries.size() - free.size(), "person", "persons") << ", "
      << Plural(free.size(), "free entry", "free entries");
  if (!free.empty()) out << " (entries " << Ranges(free) << ")";
  out << "\n";
  // Covers both a short and a long block. It is a note only: the entries that could be decoded are
  // still listed.
  if (block->length != static_cast<std::uint64_t>(kNamesBlockSize)) {
    out << "  note: the block should be " << kNamesBlockSize << " bytes; "
        << Plural(entries.size(), "whole entry is", "whole entries are") << " shown\n";
  }
  for (const DirectoryEntry& e : entries) {
    if (e.names.PersonID == 0) continue;
    out << "  " << std::right << std::setw(2) << e.index << "  PersonID " << e.names.PersonID
        << "  " << Quote(utf8(e.names.LastName)) << ", " << Quote(utf8(e.names.FirstName)) << "\n";
  }
}

void WritePerson(std::ostream& out, const PersonView& p, const Utf8Converter& utf8) {
  out << "\nPerson " << p.id;
  if (p.entry) {
    out << ": " << Quote(utf8(p.entry->names.LastName)) << ", "
        << Quote(utf8(p.entry->names.FirstName)) << " (directory entry " << p.entry->index << ")\n";
  } else {
    out << ": not listed in the directory\n";
  }

  if (!p.countsBlock) {
    out << "  Counts: no \"ItmCount\" block\n";
  } else {
    out << "  Counts (\"ItmCount\", " << p.countsBlock->length << " bytes):";
    const char* sep = " ";
    for (const ListInfo& info : kLists) {
      const auto value = p.counts.At(info.countOffset);
      std::string title = info.title;
      // Lowers the first letter for use inside a sentence, "Drug allergies" becoming "drug
      // allergies". The arithmetic works only if every title in kLists begins with a capital ASCII
      // letter.
      title[0] = static_cast<char>(title[0] - 'A' + 'a');
      out << sep << title << " " << (value ? std::to_string(*value) : "missing");
      sep = ", ";
    }
    out << "\n";
  }

  if (!p.personalBlock) {
    out << "  Personal: no \"Personal\" block\n";
  } else {
    out << "  Personal (\"Personal\", " << p.personalBlock->length << " bytes)\n";
    // The two notes exclude each other: a block longer than one record has its first record
    // decoded, so `personal` is set and the second note is not reached.
    if (p.personalBlock->length > kPersonalSize) {
      out << "    note: longer than one record; its first " << kPersonalSize
          << " bytes are shown\n";
    }
    if (p.personal) {
      WriteRecord(out, *p.personal, "    ");
    } else {
      out << "    note: shorter than one record (" << kPersonalSize << " bytes); nothing shown\n";
    }
  }

  for (const ListView& list : p.lists) {
    const ListInfo& info = *list.info;
    if (!list.block) {
      out << "  " << info.title << ": none (no \"" << info.block << "\" block)\n";
    } else if (list.tooLong) {
      out << "  " << info.title << " (\"" << info.block << "\", " << list.block->length
          << " bytes): not read, longer than the longest block a store holds (" << kMaxBlockLength
          << " bytes)\n";
    } else {
      out << "  " << info.title << " (\"" << info.block << "\", " << list.block->length
          << " bytes): " << Plural(list.records.size(), "record", "records") << "\n";
    }
    // A negative count becomes 0 here so that the conversion to unsigned cannot turn it into a
    // huge number; the condition below tests the sign by itself.
    const std::uint64_t count =
        list.count && *list.count > 0 ? static_cast<std::uint64_t>(*list.count) : 0;
    // Speaks up when the stored count and the block disagree. A count of 3 with 2 whole records is
    // noted, and so is 2 with no block, as `whole` is then 0. A count of -1 with no records is
    // caught only by the sign test. A missing count is left to the counts line above.
    if (list.count && (*list.count < 0 || count != list.whole)) {
      out << "    note: " << info.countField << " is " << *list.count << "\n";
    }
    if (list.trailing != 0) {
      out << "    note: " << Plural(list.trailing, "byte", "bytes")
          << " behind the last whole record of " << info.recordSize << " bytes\n";
    }
    // Writes nothing for a list that was too long to read, because its `records` is empty.
    for (std::size_t i = 0; i < list.records.size(); ++i) {
      out << "    [" << i << "]\n";
      WriteRecord(out, list.records[i], "      ");
    }
  }
}

// An object or array inside the document, `depth` levels down, as
// nlohmann::json writes it there.
std::string Nested(const json& value, int depth) {
  // With `replace`, bytes that are not valid UTF-8 come out as the replacement character; the
  // default handler would throw in the middle of the output.
  const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
  const std::string indent = "\n" + std::string(static_cast<std::size_t>(2 * depth), ' ');
  std::string nested;
  // Line breaks inside JSON strings are escaped by dump, so each raw one belongs to the layout and
  // can take the extra indent. At depth 2 every line after the first moves in by 4 spaces; the
  // first stands where the caller has put it.
  for (const char c : text) {
    if (c == '\n') {
      nested += indent;
    } else {
      nested += c;
    }
  }
  return nested;
}

}  // namespace

// Output goes out as it is made, so a ReadFailure thrown part way leaves the earlier persons
// already written. The one refusal made here, for an unknown person, comes before the first
// output.
int DumpSource(BlockSource& source, const DumpOptions& options, std::ostream& out,
               std::ostream& err) {
  const Utf8Converter utf8;
  const std::optional<StoredBlock> directoryBlock =
      source.Read(kNamesBlock, kNamesId, kNamesBlockSize);
  // `persons` and the views made from it hold pointers into this vector, so it must not change
  // once it has been filled.
  std::vector<DirectoryEntry> entries;
  if (directoryBlock) entries = DecodeDirectory(*directoryBlock);

  // The persons: the listed ones in directory order, each once; or the one
  // asked for. Each is read, written and let go before the next.
  std::vector<std::pair<std::uint32_t, const DirectoryEntry*>> persons;
  std::set<std::uint32_t> listed;
  for (const DirectoryEntry& e : entries) {
    // The order of the tests matters: 0 never enters `listed`, and the insert takes place even
    // when one person was asked for. A PersonID that occurs twice fails the insert the second
    // time, so its first entry is the one shown.
    if (e.names.PersonID != 0 && listed.insert(e.names.PersonID).second && !options.person) {
      persons.emplace_back(e.names.PersonID, &e);
    }
  }
  if (options.person) {
    const DirectoryEntry* entry = nullptr;
    for (const DirectoryEntry& e : entries) {
      if (e.names.PersonID == *options.person) {
        entry = &e;
        break;
      }
    }
    // A person in the directory is shown even without any blocks, and one with blocks is shown
    // even if unlisted. Only when both are lacking is the request refused.
    if (entry == nullptr && !source.HasBlocks(*options.person)) {
      err << "qordump: no person " << *options.person
          << " in the file: the directory does not list it and no block has its identifier\n";
      return kProblems;
    }
    persons.emplace_back(*options.person, entry);
  }

  if (options.json) {
    // The outer object is written by hand and only its parts go through Nested, so the document
    // never has to be held whole. The commas and brackets written here must therefore add up to
    // valid JSON by themselves.
    out << "{\n  \"blocks\": " << source.Count();
    if (!options.person) {
      // Stays null when there is no directory block, so the key is there in every full dump.
      // "used" and "free" add up to the entries decoded, not to a fixed number of slots.
      json directory = nullptr;
      if (directoryBlock) {
        json list = json::array();
        std::size_t used = 0;
        for (const DirectoryEntry& e : entries) {
          list.push_back(EntryJson(e, utf8));
          if (e.names.PersonID != 0) ++used;
        }
        directory = {{"length", directoryBlock->length},
                     {"used", used},
                     {"free", entries.size() - used},
                     {"entries", std::move(list)}};
      }
      out << ",\n  \"directory\": " << Nested(directory, 1);
    }
    out << ",\n  \"persons\": [";
    // The first person follows a bare line break, later ones a comma as well. With no persons the
    // closing bracket comes straight after the opening one, giving "[]".
    const char* sep = "\n    ";
    for (const auto& [id, entry] : persons) {
      out << sep << Nested(PersonJson(MakePerson(source, id, entry, utf8), utf8), 2);
      sep = ",\n    ";
    }
    out << (persons.empty() ? "]" : "\n  ]");
    if (!options.person) {
      // Identifiers with blocks that the directory does not list (--person shows them).
      out << ",\n  \"unlisted\": [";
      bool any = false;
      // Names are not asked for, as only the identifiers are written. The visits come in
      // increasing order with no repeats, so nothing needs to be collected here.
      ForEachUnlisted(source, listed, false, [&](std::uint32_t id, const auto&, std::size_t) {
        out << (any ? ",\n    " : "\n    ") << id;
        any = true;
      });
      out << (any ? "\n  ]" : "]");
    }
    out << "\n}\n";
    return kOk;
  }

  out << "Profile store: " << Plural(source.Count(), "block", "blocks") << "\n";
  if (!options.person) WriteDirectory(out, directoryBlock, entries, utf8);
  for (const auto& [id, entry] : persons)
    WritePerson(out, MakePerson(source, id, entry, utf8), utf8);
  if (!options.person) {
    // The heading is written together with the first identifier, so a store without unlisted
    // blocks gets no empty section.
    bool any = false;
    ForEachUnlisted(source, listed, false, [&](std::uint32_t id, const auto&, std::size_t) {
      out << (any ? ", " : "\nBlocks under identifiers the directory does not list: ") << id;
      any = true;
    });
    if (any) out << " (see them with --person ID)\n";
  }
  return kOk;
}

int ListSourceBlocks(BlockSource& source, const DumpOptions& options, std::ostream& out,
                     std::ostream& err) {
  // Checked before the heading or the opening bracket goes out, so a refused request leaves `out`
  // untouched.
  if (options.person && !source.HasBlocks(*options.person)) {
    err << "qordump: no block under identifier " << *options.person << " in the file\n";
    return kProblems;
  }
  const Utf8Converter utf8;
  if (options.json) {
    out << "{\n  \"blocks\": [";
  } else {
    // The widths 10, 12 and 10 are used again for each row below; change them in both places or
    // the columns part.
    out << std::left << std::setw(10) << "name" << std::right << std::setw(12) << "identifier"
        << std::setw(10) << "length"
        << "\n";
  }
  bool any = false;
  // Asks for lengths, because without them every block would be listed with length 0. Rows are
  // written during the visit, in the source's order by name and identifier.
  source.Visit(true, [&](const StoredBlock& b) {
    // Filtered before `any` is set, so skipped blocks do not affect the separators.
    if (options.person && b.id != *options.person) return;
    if (options.json) {
      out << (any ? ",\n    " : "\n    ")
          << Nested(json{{"name", utf8(b.name)}, {"id", b.id}, {"length", b.length}}, 2);
    } else {
      out << std::left << std::setw(10) << Quote(utf8(b.name)) << std::right << std::setw(12)
          << b.id << std::setw(10) << b.length << "\n";
    }
    any = true;
  });
  if (options.json) out << (any ? "\n  ]" : "]") << "\n}\n";
  return kOk;
}

namespace {

// Opens the file for a dump mode and runs `mode` on it; the message and
// kUnreadable when it cannot be dumped or a read fails.
int WithReader(const std::string& path, std::ostream& err,
               const std::function<int(BlockSource&)>& mode) {
  // The reader lives in this function, so `mode` must finish its work with the source before it
  // returns.
  StoreReader reader;
  std::string why;
  // Open tells a readable file that is no store (kProblems) from one that cannot be read. A dump
  // has nothing to show for either, so only the message differs and both give kUnreadable.
  if (const Status opened = reader.Open(path, why); opened != kOk) {
    err << "qordump: " << (opened == kProblems ? "not a store file: " : "") << why << "\n";
    return kUnreadable;
  }
  // Only a failed read is turned into a message and a status; other exceptions, such as lack of
  // memory, go on to the caller. The status of `mode` is passed on unchanged, so kProblems from
  // here means that the person asked for was not found.
  try {
    return mode(reader);
  } catch (const ReadFailure& failure) {
    err << "qordump: " << failure.what() << "\n";
    return kUnreadable;
  }
}

}  // namespace

// The lambda holds its arguments by reference, which works because WithReader runs it before
// returning and does not keep it.
int DumpStore(const std::string& path, const DumpOptions& options, std::ostream& out,
              std::ostream& err) {
  return WithReader(path, err,
                    [&](BlockSource& source) { return DumpSource(source, options, out, err); });
}

int ListBlocks(const std::string& path, const DumpOptions& options, std::ostream& out,
               std::ostream& err) {
  return WithReader(
      path, err, [&](BlockSource& source) { return ListSourceBlocks(source, options, out, err); });
}

}  // namespace telvane::qordump
