// The soundness check of a store file: directory, counts, list blocks and
// blocks that no listed person owns.
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "tools/directory.h"
#include "tools/kinds.h"
#include "tools/qordump.h"
#include "tools/store_reader.h"
#include "tools/text.h"

namespace telvane::qordump {
namespace {

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string Name(const Utf8Converter& utf8, const char* text) { return Quote(utf8(text)); }

std::string EntryText(const Utf8Converter& utf8, const DirectoryEntry& e) {
  return "entry " + std::to_string(e.index) + " (" + Name(utf8, e.names.LastName) + ", " +
         Name(utf8, e.names.FirstName) + ", PersonID " + std::to_string(e.names.PersonID) + ")";
}

// The key of record `i` of a list block, as the store compares it: the bytes
// up to the NUL, or the whole field.
std::string_view KeyOf(const StoredBlock& block, const ListInfo& info, std::size_t i,
                       bool insurance) {
  // Nothing is bounds-checked here, so the caller keeps `i` below the number of whole records in
  // the bytes; CheckList does so by leaving early unless all bytes of the block were read.
  const std::uint8_t* record = block.bytes.data() + i * info.recordSize;
  return insurance ? FieldText(record + kInsuranceKeyOffset, kInsuranceKeyWidth)
                   : FieldText(record + info.keyOffset, info.keyWidth);
}

// The type is stored low byte first, so the bytes 02 01 give 0x0102, and the cast turns FF FF into
// -1. As with KeyOf, the record must lie whole within the bytes.
std::int16_t ContactType(const StoredBlock& block, std::size_t i) {
  const std::uint8_t* record = block.bytes.data() + i * kContactSize + kContactTypeOffset;
  return static_cast<std::int16_t>(record[0] | (record[1] << 8));
}

// A null `block` stands for a list that is not stored and is taken as zero records, so a count of
// 3 without its block is still reported. A null `counts` skips only the comparison with the count.
void CheckList(const StoredBlock* block, const ListInfo& info, const Counts* counts,
               const std::string& who, const Utf8Converter& utf8,
               const std::function<void(const std::string&)>& problem) {
  const std::uint64_t length = block ? block->length : 0;
  const std::uint64_t records = length / info.recordSize;
  const std::string name = std::string("\"") + info.block + "\"";
  // The division above rounds down: 25 bytes of 10-byte records are 2 records, and the 5 bytes
  // left over are reported here and ignored by the later steps.
  if (length % info.recordSize != 0) {
    problem(who + ": " + name + " is " + Bytes(length) + ", not a multiple of its record size " +
            std::to_string(info.recordSize));
  }
  if (counts != nullptr) {
    // DecodeCounts leaves a count unset if its block is too short to hold it, and such a count is
    // not compared. The sign is tested before the cast, so that a negative count is never compared
    // as a huge unsigned number.
    if (const auto count = counts->At(info.countOffset);
        count && (*count < 0 || static_cast<std::uint64_t>(*count) != records)) {
      problem(who + ": " + info.countField + " is " + std::to_string(*count) + ", but " + name +
              " holds " + std::to_string(records) + (records == 1 ? " record" : " records") + " (" +
              Bytes(length) + ")");
    }
  }
  // A block longer than any list is reported on its own (see FindProblems).
  if (block == nullptr || records < 2 || block->bytes.size() != length) return;

  // Contacts of the insurance kind sort by company, the others by first name;
  // a list that mixes the two has no order that could be checked.
  bool insurance = false;
  if (info.list == ListId::kContacts) {
    // Two members in the set mean that both kinds occur. At least two records exist at this point,
    // so the set is not empty when its first member is read below.
    std::set<bool> groups;
    for (std::size_t i = 0; i < records; ++i)
      groups.insert(ContactType(*block, i) == kInsuranceType);
    if (groups.size() > 1) return;
    insurance = *groups.begin();
  }
  // Each record is compared with its direct neighbour only, and equal keys pass. The keys A, C, B,
  // D therefore give one problem, at record 2, and not a second one for D.
  for (std::size_t i = 1; i < records; ++i) {
    const std::string_view before = KeyOf(*block, info, i - 1, insurance);
    const std::string_view key = KeyOf(*block, info, i, insurance);
    if (key < before) {
      problem(who + ": " + name + " record " + std::to_string(i) + " (" + Quote(utf8(key)) +
              ") is out of key order after record " + std::to_string(i - 1) + " (" +
              Quote(utf8(before)) + ")");
    }
  }
}

}  // namespace

// Problems go to `report` one line at a time as they are found, and their number is returned. The
// directory comes first because the later steps need the identifiers gathered from it.
std::size_t FindProblems(BlockSource& source,
                         const std::function<void(const std::string&)>& report) {
  const Utf8Converter utf8;
  std::size_t found = 0;
  // Each finding below, those of CheckList included, must go through this lambda; calling `report`
  // directly would leave it out of the returned number.
  auto problem = [&](const std::string& line) {
    ++found;
    report(line);
  };

  // This stays empty if the directory is missing. No person is then checked, and the blocks of all
  // persons are reported as unlisted further down.
  std::vector<DirectoryEntry> entries;
  if (const auto directory = source.Read(kNamesBlock, kNamesId, kNamesBlockSize); !directory) {
    problem("no directory: the block \"NameArra\" 1 is missing");
  } else {
    // A wrong length does not end the check: DecodeDirectory still gives the entries that lie
    // whole within the bytes.
    if (directory->length != static_cast<std::uint64_t>(kNamesBlockSize)) {
      problem("directory \"NameArra\" 1 is " + Bytes(directory->length) + ", not " +
              std::to_string(kNamesBlockSize));
    }
    entries = DecodeDirectory(*directory);
  }

  // Used entries first, in name order; free entries (PersonID 0) behind them.
  const DirectoryEntry* previous = nullptr;
  bool freeSeen = false;
  std::map<std::uint32_t, int> listed;  // PersonID, its first entry
  for (const DirectoryEntry& entry : entries) {
    if (entry.names.PersonID == 0) {
      freeSeen = true;
      previous = nullptr;
      continue;
    }
    // Once a free entry was seen, a used entry is reported for its place alone and no longer
    // compared by name. With the PersonIDs 5, 0, 7 the entry of 7 is reported here.
    if (freeSeen) {
      problem("directory " + EntryText(utf8, entry) + " stands after a free entry");
    } else if (previous != nullptr && CompareNames(previous->names, entry.names) > 0) {
      problem("directory " + EntryText(utf8, entry) + " is out of name order after " +
              EntryText(utf8, *previous));
    }
    previous = &entry;
    // `emplace` keeps the first entry of a PersonID. If entries 0, 3 and 4 share one, the lines
    // name 0 and 3, then 0 and 4, and the person's blocks are still checked only once below.
    if (const auto [at, added] = listed.emplace(entry.names.PersonID, entry.index); !added) {
      problem("directory entries " + std::to_string(at->second) + " and " +
              std::to_string(entry.index) + " both list PersonID " +
              std::to_string(entry.names.PersonID));
    }
  }

  // The map yields persons by ascending PersonID, not in the name order of the directory.
  for (const auto& [id, index] : listed) {
    const std::string who = "person " + std::to_string(id);
    const auto countsBlock = source.Read(kCountsBlock, id, kItemCountsSize);
    Counts counts;
    if (!countsBlock) {
      problem(who + ": no \"ItmCount\" block");
    } else {
      counts = DecodeCounts(*countsBlock);
      if (countsBlock->length != static_cast<std::uint64_t>(kItemCountsSize)) {
        problem(who + ": \"ItmCount\" is " + Bytes(countsBlock->length) + ", not " +
                std::to_string(kItemCountsSize));
      }
    }
    // Only the length matters here, so no bytes are asked for.
    if (const auto personal = source.Read(kPersonalBlock, id, 0); !personal) {
      problem(who + ": no \"Personal\" block");
    } else if (personal->length != kPersonalSize) {
      problem(who + ": \"Personal\" is " + Bytes(personal->length) + ", not " +
              std::to_string(kPersonalSize));
    }
    for (const ListInfo& info : kLists) {
      const auto list = ReadWhole(source, info.block, id);
      // Without an "ItmCount" block the counts are passed as null; otherwise the one missing
      // block, already reported above, would bring a further problem for each list that has
      // records.
      CheckList(list ? &*list : nullptr, info, countsBlock ? &counts : nullptr, who, utf8, problem);
    }
  }

  // Blocks under identifiers the directory does not list.
  std::set<std::uint32_t> listedIds;
  for (const auto& [id, index] : listed) listedIds.insert(id);
  ForEachUnlisted(source, listedIds, true,
                  [&](std::uint32_t id, const std::vector<std::string>& names, std::size_t more) {
                    std::string line = "blocks under identifier " + std::to_string(id) +
                                       ", which the directory does not list: ";
                    for (std::size_t i = 0; i < names.size(); ++i) {
                      line += (i == 0 ? "" : ", ") + Quote(utf8(names[i]));
                    }
                    // `more` is the number of names that ForEachUnlisted counted but did not keep,
                    // so the line stays bounded however many blocks one identifier has.
                    if (more != 0) line += ", and " + std::to_string(more) + " more";
                    problem(line);
                  });

  // Blocks no store writes: longer than a full list.
  source.Visit(true, [&](const StoredBlock& block) {
    // This looks at blocks of listed and unlisted identifiers alike and makes up for CheckList,
    // which does not look at the keys of such a block. A block of exactly the greatest length
    // passes.
    if (block.length <= kMaxBlockLength) return;
    problem("block " + Quote(utf8(block.name)) + " " + std::to_string(block.id) + " is " +
            Bytes(block.length) + ", longer than the longest block a store holds (" +
            std::to_string(kMaxBlockLength) + " bytes)");
  });
  return found;
}

// A file that can be read but is no store is a finding, so it goes to `out` with kProblems;
// failing to open or read goes to `err` with kUnreadable.
int CheckStore(const std::string& path, std::ostream& out, std::ostream& err) {
  StoreReader reader;
  std::string why;
  if (const Status opened = reader.Open(path, why); opened == kProblems) {
    out << "not a store file: " << why << "\n";
    return kProblems;
  } else if (opened != kOk) {
    err << "qordump: " << why << "\n";
    return kUnreadable;
  }
  try {
    // Lines are written while the check runs, so those found before a read failure stay in the
    // output. "sound" is written only after a complete run without problems.
    const std::size_t problems =
        FindProblems(reader, [&](const std::string& problem) { out << problem << "\n"; });
    if (problems == 0) out << "sound\n";
    return problems == 0 ? kOk : kProblems;
  } catch (const ReadFailure& failure) {
    err << "qordump: " << failure.what() << "\n";
    return kUnreadable;
  }
}

// Findings and read errors share one stream here; the returned status still tells them apart.
int CheckStore(const std::string& path, std::ostream& out) { return CheckStore(path, out, out); }

}  // namespace telvane::qordump
